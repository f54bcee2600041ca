// Document files of cart items: the companion folder's name, which class a document file loads
// as, the save with its keep-mark cleanup (only the writer's own unused files go), the size
// estimate, and the report of missing pictures.
#include "app/cart/document_files.h"
#include "app/core/language_texts.h"
#include "cart_support.h"
#include "common/test_util.h"
#include "app/catalogue/stock_background.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/install_config.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/server/meta_data_source.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Checks document file handling against real files in a temporary folder. A document is built in
// memory, written through its own SaveTo or through SaveMultiPageDef, and then judged by what is
// read back, by the files left in the companion folder or by the message the test application
// recorded. Several tests change settings that would outlive them, such as a text override, a
// document factory or the stock background finder, and put them back at their end.
TEST(DocumentFilesTest, CompanionFolderNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("pics")));
    ASSERT_TRUE(test::WriteText(base + QStringLiteral("/plain"), "a file, not a folder"));
    struct Row {
        QString file;
        bool fixed;
        QString preferred;
        QString folder;
    };
    // The extension is cut, the suffix added and backslashes become slashes, so
    // C:\Books\Summer.pbd gives C:/Books/Summer-files. A preferred name is taken when a folder of
    // that name lies beside the document, as pics does; gone does not exist and plain is a file,
    // so both fall back to cart-files.
    const std::vector<Row> rows = {
        {QStringLiteral("/Orders/photobook1.pbf"), true, {}, QStringLiteral("/Orders/photobook1-files")},
        {QStringLiteral("a.pbd"), true, {}, QStringLiteral("a-files")},
        {QStringLiteral("C:\\Books\\Summer.pbd"), false, {}, QStringLiteral("C:/Books/Summer-files")},
        {base + QStringLiteral("/cart.psc"), false, QStringLiteral("pics"), base + QStringLiteral("/pics")},
        {base + QStringLiteral("/cart.psc"), false, QStringLiteral("gone"), base + QStringLiteral("/cart-files")},
        {base + QStringLiteral("/cart.psc"), false, QStringLiteral("plain"), base + QStringLiteral("/cart-files")},
        // A preferred name is one plain name: nothing that leads out of the folder.
        {base + QStringLiteral("/pics/cart.psc"), false, QStringLiteral(".."), base + QStringLiteral("/pics/cart-files")},
        {base + QStringLiteral("/pics/cart.psc"), false, QStringLiteral("../pics"),
         base + QStringLiteral("/pics/cart-files")},
        {base + QStringLiteral("/cart.psc"), false, base + QStringLiteral("/pics"), base + QStringLiteral("/cart-files")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString(row.file + QStringLiteral(" | ") + row.preferred).toStdString());
        EXPECT_EQ(GetDocumentFilesFolder(row.file, row.fixed, row.preferred), row.folder);
    }
    // The language form follows the translation; the fixed form, used for orders, never does.
    SetTextOverride("%s-files", QStringLiteral("%s-Dateien"));
    EXPECT_EQ(GetDocumentFilesFolder(QStringLiteral("/Books/Sommer.pbf"), false),
              QStringLiteral("/Books/Sommer-Dateien"));
    EXPECT_EQ(GetDocumentFilesFolder(QStringLiteral("/Books/Sommer.pbf"), true), QStringLiteral("/Books/Sommer-files"));
    // No object here undoes the override when the test ends, so it is taken back by hand;
    // otherwise later tests would build folder names with the translated suffix.
    SetTextOverride("%s-files", QString());
}

// The qualified calls go straight to TMultiPageDef and pass over whatever TCalendarDocument does
// in these two methods. The class identity is still inherited, so a file written by this type
// reports TCalendarDocument.
class TPlainCalendar : public TCalendarDocument {
public:
    void ReadXML(const TXMLNode& node, int64_t& version) override { TMultiPageDef::ReadXML(node, version); }
    void WriteXML(const TXMLNode& node, bool writeVersion) override { TMultiPageDef::WriteXML(node, writeVersion); }
};

class DocumentFilesFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ResetDebugConfig();
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Cart test words"));
        SetMetaDataFolder(m_dir.path());
    }
    void TearDown() override
    {
        // The source is freed while its folder still exists: m_dir removes the folder in its
        // destructor, which runs after TearDown.
        FreeMetaDataSource();
        SetMetaDataFolder(QString());
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // A second call with the same name overwrites the first file. The check is an EXPECT because
    // ASSERT macros do not compile in a function that returns a value.
    QString WritePicture(const QString& name)
    {
        const QString file = Path(name);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        EXPECT_TRUE(picture.save(file, "JPG"));
        return file;
    }

    QTemporaryDir m_dir;
};

TEST_F(DocumentFilesFolderTest, ACalendarProductLoadsAsCalendarWhereABookWasAsked)
{
    // A calendar that reads and writes no calendar settings of its own: what is tested here is
    // which class the loader picks.
    RegisterDocumentFactory(TDocumentClass::CalendarDocument, [] { return std::make_unique<TPlainCalendar>(); });
    test::TCartTestApp app;
    TPlainCalendar calendar;
    calendar.ProductId = "Calendars.Wall";
    calendar.InsertPage(std::make_unique<TPageDef>(&calendar), -1);
    const QString file = Path(QStringLiteral("calendar.ppd"));
    ASSERT_TRUE(calendar.SaveTo(file, TSaveParams(), false));

    TProductIdResult infos = GetProductID(file, TXMLNode());
    EXPECT_EQ(infos.Infos.ProductId, QByteArray("Calendars.Wall"));
    EXPECT_EQ(infos.Infos.DocumentClass, QByteArray("TCalendarDocument"));
    EXPECT_EQ(GetProductID(Path(QStringLiteral("none.ppd")), TXMLNode()).Document, nullptr);

    // The caller asks for a photo book, but the file holds a calendar and the loader returns that
    // class without an error. Callers must therefore look at the class before they cast the
    // result.
    auto loaded = LoadMultiPageDef(file, TXMLNode(), TDocumentClass::PhotoBookDef, -1, -1, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDocumentClass(), QByteArray("TCalendarDocument"));
    EXPECT_EQ(loaded->LanguageCode, QByteArray("en"));
    EXPECT_EQ(loaded->Pages.Count(), 1);
    // By document class the file's own class decides too.
    EXPECT_EQ(LoadMultiPageDef(file, TXMLNode(), TDocumentClass::MultiPageDef, -1, -1, true)->GetDocumentClass(),
              QByteArray("TCalendarDocument"));
    try {
        // Unlike LoadMultiPageDef, this loader refuses a calendar. ADD_FAILURE covers the case
        // where nothing is thrown, and the source tag ties the exception to this loader.
        LoadPhotoBookDef(file, TXMLNode(), false, -1, -1);
        ADD_FAILURE() << "loaded as a photo book";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().SourceTag, QByteArray("WOCProdCls_2_0.LoadPhotoBookDef"));
    }
    RegisterDocumentFactory(TDocumentClass::CalendarDocument, {});
    EXPECT_NE(dynamic_cast<TCalendarDocument*>(NewDocumentOfClass(TDocumentClass::CalendarDocument).get()), nullptr);
    EXPECT_EQ(LoadMultiPageDef(Path(QStringLiteral("none.ppd")), TXMLNode(), TDocumentClass::PhotoBookDef, -1, -1,
                               false),
              nullptr);
}

TEST_F(DocumentFilesFolderTest, MissingPicturesAreReportedOnceAndEscaped)
{
    test::TCartTestApp app;
    TPhotoBookDef book;
    for (const QString& name : {QStringLiteral("<b>one&two</b>.jpg"), QStringLiteral("second.jpg")}) {
        const QString picture = WritePicture(QStringLiteral("picture.jpg"));
        auto page = std::make_unique<TPageDef>(&book);
        // SetPhotoFile gets a picture that exists, and only then is File pointed at a path that
        // was never written. Saving keeps that path, so both pictures are missing on loading.
        page->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
        page->Photo->File = Path(name);
        book.InsertPage(std::move(page), -1);
    }
    const QString file = Path(QStringLiteral("book.pbf"));
    ASSERT_TRUE(book.SaveTo(file, TSaveParams(), false));

    auto loaded = LoadPhotoBookDef(file, TXMLNode(), false, -1, -1);
    ASSERT_NE(loaded, nullptr);
    // Two pictures are missing but one message is expected, listing both. The ASSERT also guards
    // the index access below.
    ASSERT_EQ(app.Asked.size(), 1u);
    const QString& text = app.Asked[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("<html><body>The following image files are missing: <ul><li>")));
    // The file name holds angle brackets and an ampersand on purpose. The message uses the HTML
    // layout, where an unescaped name would be read as markup and not be shown as written.
    EXPECT_TRUE(text.contains(QStringLiteral("&lt;b&gt;one&amp;two&lt;/b&gt;.jpg")));
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(text.contains(QStringLiteral("second.jpg")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</ul></body></html>")));
    EXPECT_EQ(app.Asked[0].Params.Layout, mlHtml);
    EXPECT_EQ(app.Asked[0].Params.Kind, mkError);
}

TEST_F(DocumentFilesFolderTest, StockBackgroundsAreRelinkedByTheirFileName)
{
    const QString stock = WritePicture(QStringLiteral("stock.jpg"));
    // The finder captures the local stock by reference, so it must not stay installed after this
    // test returns; the last line removes it. It gives a path for names ending in old/stock.jpg
    // and a null string for the rest, which leaves the photo's File as it was.
    SetStockBackgroundFinder([&](const QString& fileName) {
        return fileName.endsWith(QStringLiteral("old/stock.jpg")) ? stock : QString();
    });
    TMultiPageDef document;
    auto page = std::make_unique<TPageDef>(&document);
    page->Photo->File = QStringLiteral("/old/stock.jpg");
    page->Photo->OriginalFileName = QStringLiteral("chosen.jpg");
    // The raw page pointer stays valid when the page later goes into the document, since moving a
    // unique_ptr does not move the object. The area must be inserted before that move, as page is
    // null afterwards.
    auto area = std::make_unique<TPrintDef>(page.get());
    area->Photo->File = QStringLiteral("/elsewhere/other.jpg");
    page->InsertPrintDef(std::move(area), -1);
    document.InsertPage(std::move(page), -1);
    RelinkStockBackgrounds(document);
    EXPECT_EQ(document.Pages.GetItem(0)->Photo->File, stock);
    EXPECT_EQ(document.Pages.GetItem(0)->Photo->OriginalFileName, QStringLiteral("chosen.jpg"));
    EXPECT_EQ(document.Pages.GetItem(0)->PrintDefs.GetItem(0)->Photo->File, QStringLiteral("/elsewhere/other.jpg"));
    SetStockBackgroundFinder({});
}

TEST_F(DocumentFilesFolderTest, TheApplicationsStockBackgroundsRelinkAGonePicture)
{
    test::TCartTestApp app;
    const QString stock = WritePicture(QStringLiteral("sand.jpg"));
    const QByteArray inventory = "<background_inventory><group><background file=\"" + stock.toUtf8()
                                 + "\"><thumb file=\"sand_thumb.jpg\"/></background></group></background_inventory>";
    auto parsed = TXMLDocument::Parse(inventory);
    app.App.Backgrounds = TOwnedPtr<TBackgroundList>(std::make_unique<TBackgroundList>(*parsed, nullptr, QByteArray()).release(),
                                                     [](TBackgroundList* list) { std::unique_ptr<TBackgroundList> owned(list); });
    EXPECT_TRUE(BackgroundListContainsFile(*app.App.Backgrounds, stock.toUpper()));
    EXPECT_FALSE(BackgroundListContainsFile(*app.App.Backgrounds, Path(QStringLiteral("other.jpg"))));
    TMultiPageDef document;
    auto page = std::make_unique<TPageDef>(&document);
    // This matches the thumbnail sand_thumb.jpg by file name, whatever the folder and the case.
    // The photo is relinked to the background's full picture sand.jpg, not to the thumbnail.
    page->Photo->File = QStringLiteral("/gone/SAND_THUMB.jpg");
    document.InsertPage(std::move(page), -1);
    RelinkStockBackgrounds(document);
    EXPECT_EQ(document.Pages.GetItem(0)->Photo->File, stock);
}

TEST_F(DocumentFilesFolderTest, SaveKeepsUsedPicturesAndRemovesOnlyTheWritersUnusedFiles)
{
    test::TCartTestApp app;
    const QString file = Path(QStringLiteral("Summer.pbf"));
    const QString folder = GetDocumentFilesFolder(file, false);
    ASSERT_TRUE(QDir().mkdir(folder));
    // Left over from an earlier save, no longer used; and files that are not the writer's.
    ASSERT_TRUE(test::WriteText(folder + QStringLiteral("/File_007.jpg"), "old picture"));
    ASSERT_TRUE(test::WriteText(folder + QStringLiteral("/File_007_tmb.jpg"), "old thumbnail"));
    ASSERT_TRUE(test::WriteText(folder + QStringLiteral("/holiday notes.txt"), "the user's own"));
    ASSERT_TRUE(test::WriteText(folder + QStringLiteral("/IMG_0001.JPG"), "the user's own"));

    TPhotoBookDef book;
    auto page = std::make_unique<TPageDef>(&book);
    page->SetHSize(200);
    page->SetVSize(100);
    const QString beach = WritePicture(QStringLiteral("beach.jpg"));
    page->Photo->SetPhotoFile(beach, beach, false, QString(), paOutsideDefault, false);
    book.InsertPage(std::move(page), -1);

    // The last four arguments are width, height, own dimension mode and default mode; the own mode
    // 0 leaves the choice to the default 1. The true before them asks for the pictures to be saved
    // along.
    SaveMultiPageDef(&book, file, TXMLNode(), 12, {}, -1, -1, false, false, false, true, 0, 0, 0, 1);
    ASSERT_TRUE(QFileInfo::exists(file));
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("CoverPreview.jpg"))) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("File_007.jpg")));
    EXPECT_FALSE(names.contains(QStringLiteral("File_007_tmb.jpg")));
    EXPECT_TRUE(names.contains(QStringLiteral("holiday notes.txt")));
    EXPECT_TRUE(names.contains(QStringLiteral("IMG_0001.JPG")));
    // The picture in use was copied in and is kept write-protected, as is the cover preview.
    const QString used = book.Pages.GetItem(0)->Photo->File;
    // The save rewrites File in the document in memory, so it now names the copy in the folder and
    // no longer beach.jpg. The variable holds that name by value for the check after the next
    // save.
    EXPECT_TRUE(used.startsWith(folder)) << used.toStdString();
    EXPECT_TRUE(GetFileAttributesWide(used) & kFaReadOnly);
    EXPECT_TRUE(GetFileAttributesWide(folder + QStringLiteral("/CoverPreview.jpg")) & kFaReadOnly);

    // The photo changes: on the next save the unused copy goes, the new one stays.
    const QString forest = WritePicture(QStringLiteral("forest.jpg"));
    book.Pages.GetItem(0)->Photo->SetPhotoFile(forest, forest, false, QString(), paOutsideDefault, false);
    SaveMultiPageDef(&book, file, TXMLNode(), 12, {}, -1, -1, false, false, false, true, 0, 0, 0, 1);
    // The old copy was write-protected, so the cleanup has to remove it in spite of its read-only
    // attribute.
    EXPECT_FALSE(QFileInfo::exists(used));
    EXPECT_TRUE(QFileInfo::exists(book.Pages.GetItem(0)->Photo->File));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/holiday notes.txt")));

    EXPECT_THROW(SaveMultiPageDef(nullptr, file, TXMLNode(), 12, {}, -1, -1, false, false, false, true, 0, 0, 0, 1),
                 EWOCException);
    // Missing parent folders are not created for the document: neither no nor no/such exists, so
    // the save throws.
    EXPECT_THROW(SaveMultiPageDef(&book, Path(QStringLiteral("no/such/book.pbf")), TXMLNode(), 12, {}, -1, -1, false,
                                  false, false, true, 0, 0, 0, 1),
                 EWOCException);
}

// Records the values its writer was given.
class TRecordingBook : public TPhotoBookDef {
public:
    // Both vectors get an entry for each call, whichever branch follows. With Padding set, only
    // the pad attribute is written, which lets a test control the text size to the byte. The
    // copied node still refers to the same element, so the attribute lands in the caller's
    // document.
    void SaveTo(const TXMLNode& node, const TSaveParams& params) override
    {
        Modes.push_back(params.DimensionCalculationMode);
        Flags.push_back(params.TransferFlags);
        if (!Padding.isEmpty())
            TXMLNode(node).SetAttribute("pad", Padding);
        else
            TPhotoBookDef::SaveTo(node, params);
    }
    using TPhotoBookDef::SaveTo;
    std::vector<uint8_t> Modes;
    std::vector<uint8_t> Flags;
    QString Padding;
};

TEST_F(DocumentFilesFolderTest, DimensionModeAndSaveFlags)
{
    struct Row {
        const char* name;
        uint8_t mode, defaultMode;
        double w, h;
        bool forOrder, jpeg2000, pictures;
        uint8_t savedMode, flags;
    };
    // Mode 0 hands over to the default mode. Modes 2 and 3 fall back to 1 when an extent is 0,
    // while 2 with 150 by 100 stays. In the flags, 1 stands for pictures saved along and 2 for
    // none; an order adds 4 and JPEG 2000 adds 8, so an order without pictures gives 2 | 4 = 6.
    const std::vector<Row> rows = {
        {"default 2 with width 0 falls back to 1", 0, 2, 0, 100, false, false, true, 1, 1},
        {"default 2 with extents stays", 0, 2, 150, 100, false, false, true, 2, 1},
        {"own mode 3 with height 0", 3, 1, 150, 0, true, false, false, 1, 2 | 4},
        {"own mode 1", 1, 2, 0, 0, false, true, true, 1, 1 | 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRecordingBook book;
        SaveMultiPageDef(&book, Path(QStringLiteral("b.pbf")), TXMLNode(), 10, {}, -1, -1, row.forOrder,
                         row.jpeg2000, false, row.pictures, row.w, row.h, row.mode, row.defaultMode);
        ASSERT_EQ(book.Modes.size(), 1u);
        EXPECT_EQ(book.Modes[0], row.savedMode);
        EXPECT_EQ(book.Flags[0], row.flags);
    }
    // Into a node: the document becomes a child named by its class.
    TXMLDocument cart;
    const TXMLNode item = cart.AddChild("item");
    TRecordingBook book;
    SaveMultiPageDef(&book, Path(QStringLiteral("n.pbf")), item, 10, {}, -1, -1, false, false, false, true, 0, 0, 1,
                     1);
    EXPECT_FALSE(item.FindChild(book.GetRootNodeName()).IsNull());
}

TEST_F(DocumentFilesFolderTest, EstimateRoundsTheXMLTextUpToWholeBlocks)
{
    const QString folder = Path(QStringLiteral("est-files"));
    TRecordingBook book;
    // Find the padding that makes the formatted XML text exactly 512 KB long.
    const auto textSize = [](const QString& padding) {
        TXMLDocument xml;
        xml.AddChild(TPhotoBookDef().GetRootNodeName()).SetAttribute("pad", padding);
        return FormatXMLUtf8(xml.Save(false)).size();
    };
    const qsizetype overhead = textSize(QString());
    book.Padding = QString(524288 - overhead, QLatin1Char('x'));
    ASSERT_EQ(textSize(book.Padding), 524288);
    {
        // The estimate below runs on the book and not on the lambda, so the book's own writer must
        // be shown to give the same size.
        TXMLDocument xml;
        TXMLNode root = xml.AddChild(book.GetRootNodeName());
        book.SaveTo(root, TSaveParams());
        ASSERT_EQ(FormatXMLUtf8(xml.Save(false)).size(), 524288);
    }
    // A text of exactly one block of 524288 bytes counts as two blocks, 1048576, and one byte less
    // as a single block. In both cases the estimate is larger than the text.
    EXPECT_EQ(EstimateDocumentSaveSize(&book, folder, false, 10, 0, 0, 1), 1048576);
    book.Padding = QString(524287 - overhead, QLatin1Char('x'));
    EXPECT_EQ(EstimateDocumentSaveSize(&book, folder, false, 10, 0, 0, 1), 524288);
    // The direct SaveTo call above has already left an entry, so the estimate's flags are the last
    // ones, not the first.
    EXPECT_EQ(book.Flags.back(), 2);
    EstimateDocumentSaveSize(&book, folder, true, 10, 0, 0, 1);
    EXPECT_EQ(book.Flags.back(), 2 | 4);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(DocumentFilesFolderTest, PhotobookProductIdAndPageCount)
{
    TPhotoBookDef book;
    book.ProductId = "Books.A4";
    for (int i = 0; i < 3; ++i)
        book.InsertPage(std::make_unique<TPageDef>(&book), -1);
    const QString file = Path(QStringLiteral("b.pbf"));
    ASSERT_TRUE(book.SaveTo(file, TSaveParams(), false));
    QByteArray id;
    // No real count is negative, so a call that leaves pages untouched would show.
    int32_t pages = -1;
    GetPhotobookProductID(file, id, pages);
    EXPECT_EQ(id, QByteArray("Books.A4"));
    EXPECT_EQ(pages, book.GetPageCount());
    // The variables still hold the first call's results, so this shows that a missing file resets
    // both and does not throw.
    GetPhotobookProductID(Path(QStringLiteral("missing.pbf")), id, pages);
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(pages, 0);
    // The unfinished tag cannot be parsed. A file that exists but cannot be read as XML is an
    // error, unlike a missing one.
    ASSERT_TRUE(test::WriteText(Path(QStringLiteral("broken.pbf")), "<photobook_def"));
    EXPECT_THROW(GetPhotobookProductID(Path(QStringLiteral("broken.pbf")), id, pages), EWOCException);
}

} // namespace
} // namespace woc
