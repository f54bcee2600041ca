// The cart item base: the version attribute of item nodes, the thresholds that decide whether an
// item may go into the cart or be ordered, the product and its minimum count, the preview size,
// and the temporary documents (discarded only where temporary documents live; saved for good on
// the user's word).
#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "cart_support.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/program_folders.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Callers keep the returned document in a variable for as long as they work with its root element.
std::unique_ptr<TXMLDocument> ItemNode(const QByteArray& xml)
{
    return TXMLDocument::Parse(xml);
}

// The version is held as a whole number, the written value times 10000, so 2.25 becomes 22500 and
// 1.1 becomes 11000. Blanks around the number are accepted. A missing attribute counts as 1.0, but
// one that is present and empty is an error, just like text.
TEST(CartItemDataTest, CartFileVersionReadsPointOrCommaAndDefaultsToOne)
{
    struct Row {
        QByteArray xml;
        int32_t version;
    };
    for (const Row& row : std::vector<Row>{{"<item/>", 10000},
                                           {R"(<item psc_version="1,1"/>)", 11000},
                                           {R"(<item psc_version="1.1"/>)", 11000},
                                           {R"(<item psc_version=" 1.0 "/>)", 10000},
                                           {R"(<item psc_version="2.25"/>)", 22500}}) {
        SCOPED_TRACE(row.xml.constData());
        auto document = ItemNode(row.xml);
        EXPECT_EQ(TCartItemData::ReadCartFileVersion(document->DocumentElement()), row.version);
    }
    for (const QByteArray& bad : {QByteArray(R"(<item psc_version="one"/>)"), QByteArray(R"(<item psc_version=""/>)")}) {
        SCOPED_TRACE(bad.constData());
        auto document = ItemNode(bad);
        try {
            TCartItemData::ReadCartFileVersion(document->DocumentElement());
            // Reaching this line means that the bad value was accepted, so the test fails here
            // explicitly.
            ADD_FAILURE() << "read";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().SourceTag, QByteArray("CartItemData.ReadXMLCartFileVersion"));
        }
    }
    // What is written reads back as the current version.
    TXMLDocument written;
    // Written with a point, although the reader also takes a comma, so a file does not depend on
    // the language of the machine that wrote it.
    const TXMLNode item = written.AddChild("item");
    TCartItemData::WriteCartFileVersion(item);
    EXPECT_EQ(item.GetAttribute("psc_version"), QStringLiteral("1.1"));
    EXPECT_EQ(TCartItemData::ReadCartFileVersion(item), 11000);
}

// An item whose validation finds the errors it was given.
class TErrorItem : public TCartItemData {
public:
    // The base runs first and the given codes are added after it, so they join whatever the base
    // found.
    void Validate() override
    {
        TCartItemData::Validate();
        for (int32_t code : Codes)
            Errors->Add(code);
    }
    std::vector<int32_t> Codes;
};

TEST(CartItemDataTest, ThresholdsDecideAndShowTheMessageOnlyWhenAdding)
{
    // Adding and ordering are judged separately, each with a blocking threshold of its own, and a
    // further threshold decides whether adding shows its message. The row therefore needs three
    // results.
    struct Row {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> settings;
        std::vector<int32_t> errors;
        bool addPasses;
        bool addShowsMessage;
        bool orderPasses;
    };
    // By default one error blocks both ways and shows a message. Raising the blocking threshold
    // for adding to 2 lets error 3005 through but does not silence the message, which has its own
    // setting. The last row shows that a threshold of 0 blocks errors, not items that have none.
    const std::vector<Row> rows = {
        {"defaults, no errors", {}, {}, true, false, true},
        {"defaults, an error", {}, {3001}, false, true, false},
        {"ordering allowed up to level 2", {{"order_item_blocking_threshold", "2"}}, {3008}, false, true, true},
        {"adding allowed, message still shown", {{"add_item_to_cart_blocking_threshold", "2"}}, {3005}, true, true,
         false},
        {"message threshold 2 hides the message", {{"add_item_to_cart_message_threshold", "2"}}, {3006}, false,
         false, false},
        {"blocking 0 still passes an item without errors", {{"add_item_to_cart_blocking_threshold", "0"},
                                                                         {"order_item_blocking_threshold", "0"}},
         {}, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new application for each row, so the settings of one row cannot affect the next.
        test::TCartTestApp app;
        for (const auto& [key, value] : row.settings)
            app.App.Settings.SetValue(key, value);
        TErrorItem item;
        item.SetProduct(app.Find("Books.A4"));
        item.Codes = row.errors;
        EXPECT_EQ(item.CheckAddToCartThreshold(true), row.addPasses);
        // The message is tied to its threshold and not to the result: it may appear when adding
        // passes and stay away when adding is refused.
        EXPECT_EQ(app.Asked.size(), row.addShowsMessage ? 1u : 0u);
        if (row.addShowsMessage) {
            EXPECT_TRUE(app.Asked[0].Text.startsWith(QStringLiteral("One or more errors")));
            EXPECT_TRUE(app.Asked[0].Text.contains(QStringLiteral("<ul>")));
            EXPECT_EQ(app.Asked[0].Params.Title, QByteArray("Demo Lab"));
        }
        app.Asked.clear();
        QString text;
        // The order check shows no dialog. It hands its findings back as text headed by the
        // product name, and does so in every row, even where the order passes, so a caller must go
        // by the return value and not by whether there is text.
        EXPECT_EQ(item.CheckOrderThreshold(text, true), row.orderPasses);
        EXPECT_TRUE(app.Asked.empty());
        EXPECT_TRUE(text.startsWith(QStringLiteral("<b>A4 book</b><br/><ul>"))) << text.toStdString();
    }
}

TEST(CartItemDataTest, SetProductRaisesTheQuantityToTheMinimumCount)
{
    test::TCartTestApp app;
    struct Row {
        int32_t before;
        int32_t after;
    };
    // The folded card has a minimum count of 10. A quantity of 1 is raised to it, 12 is left alone
    // because the minimum is no upper limit, and 10 is the boundary.
    for (const Row& row : std::vector<Row>{{1, 10}, {12, 12}, {10, 10}}) {
        SCOPED_TRACE(row.before);
        TCartItemData item;
        EXPECT_EQ(item.Quantity, 1);
        item.Quantity = row.before;
        item.SetProduct(app.Find("Cards.Folded"));
        EXPECT_EQ(item.Quantity, row.after);
        EXPECT_EQ(item.ProductFullId, QByteArray("Cards.Folded"));
        EXPECT_EQ(item.OrderSequenceKey, QByteArray("Cards"));
        EXPECT_EQ(item.DisplayName, QStringLiteral("Folded card"));
    }
    TCartItemData item;
    // A product that asks for no larger count leaves the quantity at 1. The page count of -1 is
    // the value an item has before it is given one.
    item.SetProduct(app.Find("Prints.10"));
    EXPECT_EQ(item.Quantity, 1);
    EXPECT_EQ(item.PageCount, -1);
    EXPECT_FALSE(item.IsMarkedForRemoval());
    item.MarkForRemoval();
    EXPECT_TRUE(item.IsMarkedForRemoval());
}

TEST(CartItemDataTest, PreviewIsScaledInto500By80)
{
    struct Row {
        double w, h;
        QSize size;
    };
    // The smaller of the two factors 500/width and 80/height is used, so the page keeps its
    // proportions. For 150 x 100 that is 0.8, giving 120 x 80; for 300 x 20 it is 1.67, giving 500
    // x 33. The 40 x 40 page shows that small pages are enlarged.
    for (const Row& row : std::vector<Row>{{150, 100, {120, 80}}, {300, 20, {500, 33}}, {40, 40, {80, 80}}}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(row.w).arg(row.h).toStdString());
        TCartItemData item;
        // No preview can be made without a document, nor from a document that has no page yet;
        // both give false and not an error.
        EXPECT_FALSE(item.RenderPreview());
        item.Document = std::make_unique<TMultiPageDef>();
        EXPECT_FALSE(item.RenderPreview());
        auto page = std::make_unique<TPageDef>(item.Document.get());
        page->SetHSize(row.w);
        page->SetVSize(row.h);
        // The document takes over the page, so the size has to be set before this call; the local
        // pointer is empty afterwards.
        item.Document->InsertPage(std::move(page), -1);
        ASSERT_TRUE(item.RenderPreview());
        EXPECT_EQ(item.GetPreviewBitmap()->size(), row.size);
    }
}

// A temporary document written by the model's writer, with a picture in its companion folder.
QString WriteTemporaryDocument(const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name;
    TPhotoBookDef book;
    book.InsertPage(std::make_unique<TPageDef>(&book), -1);
    EXPECT_TRUE(book.SaveTo(file, TSaveParams(), false));
    // The book has one empty page and no pictures, so the companion folder and a file in it are
    // made by hand. Tests can then see whether the folder shares the fate of the document.
    QDir().mkpath(GetDocumentFilesFolder(file, false));
    EXPECT_TRUE(test::WriteText(GetDocumentFilesFolder(file, false) + QStringLiteral("/File_001.jpg"), "jpeg"));
    return file;
}

// Moves the home, data and temporary folders into a directory of the test's own, because deletion
// depends on where a document lies. The old environment values are kept and put back at the end.
class TemporaryDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/.local/share")));
        // In test mode QStandardPaths would use its own locations and ignore the data folder set
        // above.
        QStandardPaths::setTestModeEnabled(false);
        m_temp = std::make_unique<test::TTempFolderOverride>(m_home.path() + QStringLiteral("/tmp"));
        QDir().mkpath(m_home.path() + QStringLiteral("/tmp"));
    }
    void TearDown() override
    {
        // The dialog functions set by the tests refer to their local variables, so they must not
        // remain installed once a test is over.
        SetProductSaveDialog({});
        m_temp.reset();
        qputenv("HOME", m_oldHome);
        qputenv("XDG_DATA_HOME", m_oldData);
    }

    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldData;
    std::unique_ptr<test::TTempFolderOverride> m_temp;
};

TEST_F(TemporaryDocumentTest, DiscardDeletesOnlyWhereTemporaryDocumentsLive)
{
    test::TCartTestApp app;
    struct Row {
        const char* name;
        QString folder;
        bool deleted;
    };
    const std::vector<Row> rows = {
        {"virtual-save folder", GetCartVirtualSaveFolder() + QStringLiteral("sub"), true},
        {"program temporary folder", GetTempFolder() + QStringLiteral("docs"), true},
        {"the user's own folder", m_home.path() + QStringLiteral("/Documents"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = WriteTemporaryDocument(row.folder, QStringLiteral("Summer.pbf"));
        const QString companion = GetDocumentFilesFolder(file, false);
        {
            TCartItemData item;
            item.SetProduct(app.Find("Books.A4"));
            // The existing file is the original one, and the document name points to a file that
            // was not written. The test thus shows that the discard reaches the original file and
            // its companion folder.
            item.OriginalFileName = file;
            item.DocumentFileName = row.folder + QStringLiteral("/other.pbf");
            item.SetTemporaryDocument(true);
            // Switching the flag from true to false is what triggers the discard. In the user's
            // own folder the flag is cleared as well, but the files stay.
            item.SetTemporaryDocument(false);
            EXPECT_FALSE(item.TemporaryDocument);
        }
        EXPECT_EQ(QFileInfo::exists(file), !row.deleted);
        EXPECT_EQ(QFileInfo::exists(companion), !row.deleted);
    }
}

TEST_F(TemporaryDocumentTest, SessionModeDiscardsWhenTheItemGoesNoneKeeps)
{
    // The third mode is spelt with blanks and a capital letter and must act like "session".
    for (const QByteArray& mode : {QByteArray("session"), QByteArray("none"), QByteArray(" Session ")}) {
        SCOPED_TRACE(mode.constData());
        test::TCartTestApp app;
        app.App.SetVirtualSaveMode(mode);
        const QString file = WriteTemporaryDocument(GetCartVirtualSaveFolder(), QStringLiteral("{A}.pbf"));
        {
            // The inner block ends the item's life before the check: in session mode its
            // destructor removes the temporary file, without a question.
            TCartItemData item;
            item.DocumentFileName = file;
            item.SetTemporaryDocument(true);
        }
        EXPECT_EQ(QFileInfo::exists(file), mode == "none");
        EXPECT_TRUE(app.Asked.empty());
    }
}

TEST_F(TemporaryDocumentTest, OptionModeAsksWhenTheItemGoes)
{
    struct Row {
        const char* name;
        int answer;
        bool kept;
    };
    // Cancelling has to keep the file, since the item is already going and cannot be held back;
    // deleting is done only on the explicit answer.
    for (const Row& row : {Row{"discard", kMrDontSave, false}, Row{"cancel keeps it", kMrCancel, true}}) {
        SCOPED_TRACE(row.name);
        test::TCartTestApp app;
        app.App.SetVirtualSaveMode("option");
        app.Answers = {row.answer};
        const QString file = WriteTemporaryDocument(GetCartVirtualSaveFolder(), QStringLiteral("{D}.pbf"));
        {
            TCartItemData item;
            item.SetProduct(app.Find("Books.A4"));
            item.DocumentFileName = file;
            item.SetTemporaryDocument(true);
        }
        ASSERT_EQ(app.Asked.size(), 1u);
        EXPECT_EQ(app.Asked[0].Text, QStringLiteral("Save A4 book permanently?"));
        EXPECT_EQ(QFileInfo::exists(file), row.kept);
        // Clears away what the cancel row leaves, so that no file remains in the folder.
        QFile::remove(file);
    }
}

TEST_F(TemporaryDocumentTest, SaveTemporaryPermanentlyAnswersByTheUsersChoice)
{
    const QString saved = m_home.path() + QStringLiteral("/Documents/Book.pbf");
    QDir().mkpath(m_home.path() + QStringLiteral("/Documents"));
    struct Row {
        const char* name;
        std::deque<int> answers;
        bool dialogConfirms;
        int result;
        bool savedExists;
        bool temporaryExists;
    };
    // The result tells the caller what happened: 0 saved, 1 the user does not want to keep it, 3
    // not saved because a dialog was closed or cancelled, 4 cancelled. A fifth value, 2, means
    // there was nothing temporary and is checked in the loop. With 1 the temporary file still
    // exists: this method does not delete it.
    const std::vector<Row> rows = {
        {"keep and confirm", {kMrSave}, true, 0, true, false},
        {"discard", {kMrDontSave}, true, 1, false, true},
        {"keep, dialog cancelled", {kMrSave}, false, 3, false, true},
        {"question closed", {0}, true, 3, false, true},
        {"cancel", {kMrCancel}, true, 4, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The target and its folder are removed first, so a file found later was written by this
        // row.
        QFile::remove(saved);
        DeleteFolderTree(GetDocumentFilesFolder(saved, false), true, true);
        test::TCartTestApp app;
        app.Answers = row.answers;
        int dialogCalls = 0;
        SetProductSaveDialog([&](const TProductItem* product, bool first, bool second, QString& fileName) {
            ++dialogCalls;
            EXPECT_NE(product, nullptr);
            EXPECT_FALSE(first);
            EXPECT_TRUE(second);
            // The name is filled in even when the dialog is then cancelled, which shows that the
            // return value decides and not the name.
            fileName = saved;
            return row.dialogConfirms;
        });
        const QString file = WriteTemporaryDocument(GetCartVirtualSaveFolder(), QStringLiteral("{B}.pbf"));
        TCartItemData item;
        item.SetProduct(app.Find("Books.A4"));
        // Asked before a document is set, so there is nothing to save, and the scripted answer is
        // left for the real call below.
        EXPECT_EQ(item.SaveTemporaryPermanently(), 2);
        item.DocumentFileName = file;
        item.SetTemporaryDocument(true);
        EXPECT_EQ(item.SaveTemporaryPermanently(), row.result);
        ASSERT_FALSE(app.Asked.empty());
        EXPECT_EQ(app.Asked[0].Text, QStringLiteral("Save A4 book permanently?"));
        EXPECT_EQ(app.Asked[0].Params.Buttons.size(), 3u);
        // The file dialog belongs to the "Save" answer; after the others it must not open.
        EXPECT_EQ(dialogCalls, row.answers.front() == kMrSave ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(saved), row.savedExists);
        EXPECT_EQ(QFileInfo::exists(file), row.temporaryExists);
        if (row.result == 0) {
            // After a save the item points to the new file and is no longer temporary, so its end
            // cannot discard the document the user just kept.
            EXPECT_EQ(item.DocumentFileName, saved);
            EXPECT_FALSE(item.TemporaryDocument);
            // The picture went along into the new companion folder.
            EXPECT_TRUE(QDir(GetDocumentFilesFolder(saved, false)).exists());
        }
        // The field is cleared directly and not through SetTemporaryDocument, so the item can go
        // at the end of the row without another discard or question.
        item.TemporaryDocument = false;
    }
}

TEST_F(TemporaryDocumentTest, SavingUnderTheTemporaryFilesOwnNameKeepsIt)
{
    test::TCartTestApp app;
    app.Answers = {kMrSave};
    const QString file = WriteTemporaryDocument(GetCartVirtualSaveFolder(), QStringLiteral("{E}.pbf"));
    SetProductSaveDialog([&](const TProductItem*, bool, bool, QString& fileName) {
        // The same file, spelt through its folder's "." entry.
        fileName = QFileInfo(file).absolutePath() + QStringLiteral("/./") + QFileInfo(file).fileName();
        return true;
    });
    TCartItemData item;
    item.SetProduct(app.Find("Books.A4"));
    item.DocumentFileName = file;
    item.SetTemporaryDocument(true);
    EXPECT_EQ(item.SaveTemporaryPermanently(), 0);
    EXPECT_FALSE(item.TemporaryDocument);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(GetDocumentFilesFolder(file, false)).exists());
}

TEST_F(TemporaryDocumentTest, AFailedPermanentSaveIsReportedAndKeepsTheTemporaryFile)
{
    test::TCartTestApp app;
    // The first answer is for the save question, the second closes the error message that follows.
    app.Answers = {kMrSave, 1};
    SetProductSaveDialog([&](const TProductItem*, bool, bool, QString& fileName) {
        fileName = m_home.path() + QStringLiteral("/no/such/folder/Book.pbf");
        return true;
    });
    const QString file = WriteTemporaryDocument(GetCartVirtualSaveFolder(), QStringLiteral("{C}.pbf"));
    TCartItemData item;
    item.SetProduct(app.Find("Books.A4"));
    item.DocumentFileName = file;
    item.SetTemporaryDocument(true);
    // A failed save gives the same result as a cancelled dialog; the difference for the user is
    // the message. The item stays temporary, so another attempt is possible.
    EXPECT_EQ(item.SaveTemporaryPermanently(), 3);
    ASSERT_EQ(app.Asked.size(), 2u);
    EXPECT_EQ(app.Asked[1].Text, QStringLiteral("Temporary file for A4 book could not be saved permanently."));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(item.TemporaryDocument);
    item.TemporaryDocument = false;
}

} // namespace
} // namespace woc
