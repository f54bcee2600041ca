// Saving the edited product headless: Save and Save as with a scripted save dialog, the free
// space check, the cart's copy of the file, the folder that cannot be written, loading a saved
// book back, the photo book page's leave and cart questions, and the repair of a book's last
// double page.
#include "editor/photobook/photobook_editor.h"

#include "scripted_editor.h"

#include "app/cart/cart.h"
#include "app/cart/cart_commands.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/active_product.h"
#include "app/core/direct_print_port.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "common/scripted_dialogs.h"
#include "editor/photobook/editor_actions.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/xml/stored_data.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/server/image_server.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include <tuple>

namespace woc::test {
namespace {

// Appends a page (-1 means at the end) and returns a pointer into the document, which owns it. The
// pointer is good only as long as the page stays in that document.
TPageDef* AddPage(TMultiPageDef& document, double width, double height)
{
    auto page = std::make_unique<TPageDef>(&document);
    page->HSize = width;
    page->VSize = height;
    return document.Pages.GetItem(document.InsertPage(std::move(page), -1));
}

// Adds an area over the full page height. In these tests an area across a double page carries tag
// 4, and the left and right single pages carry 1 and 2.
TPrintDef* AddPrintArea(TPageDef& page, double centerX, double width, int tag)
{
    auto area = std::make_unique<TPrintDef>(&page);
    area->HCenter = centerX;
    area->VCenter = page.VSize / 2;
    area->HSize = width;
    area->VSize = page.VSize;
    area->Tag = tag;
    return page.PrintDefs.GetItem(page.InsertPrintDef(std::move(area), -1));
}

// Without a file name the frame gets no photo here, which makes a book that holds no photos. The
// photo's Valid switch is not touched, so a test that needs a valid photo sets it itself.
TPictureDef* AddPicture(TPrintDef& area, double centerX, const QString& photoFile = {})
{
    auto frame = std::make_unique<TPictureDef>(&area);
    frame->HCenter = centerX;
    frame->VCenter = 20;
    frame->HSize = 30;
    frame->VSize = 20;
    if (!photoFile.isEmpty()) {
        frame->Photo = std::make_unique<TPhotoDef>(frame.get());
        frame->Photo->File = photoFile;
    }
    return area.PictureDefs.GetItem(area.InsertPictureDef(std::move(frame), -1));
}

// Like AddPicture, it takes the centre relative to the print area, so the repair tests can compare
// positions before and after.
TLabelDef* AddLabel(TPrintDef& area, double centerX)
{
    auto label = std::make_unique<TLabelDef>(&area);
    label->HCenter = centerX;
    label->VCenter = 40;
    label->HSize = 20;
    label->VSize = 10;
    return area.LabelDefs.GetItem(area.InsertLabelDef(std::move(label), -1));
}

// Returns an empty array when the file cannot be opened. Callers that compare contents check first
// that the array is not empty, or two failed reads would look equal.
QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A data folder with the editor's warning mark, the application with scripted message dialogs
// and a scripted save dialog, a book in a new editor, and a folder to save into.
class PhotoBookSaveTest : public ::testing::Test {
protected:
    // The editor is built last, on top of the finished resources and dialogs. The book has one
    // double page of 200 x 100 and is marked as changed only once it is in place, so each test
    // starts with something to save.
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(m_target.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        // Book files are written protected.
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Editor test words"));
        Answers({1});
        ActiveProductInfo().Clear();
        // Counts each run, also a cancelled one. Answers are used from the front. An empty list or
        // an empty name means that the customer cancelled, so a test without DialogAnswers cancels
        // by default.
        SetProductSaveDialog([this](const TProductItem*, bool, bool, QString& fileName) {
            ++DialogRuns;
            if (DialogAnswers.empty())
                return false;
            fileName = DialogAnswers.front();
            DialogAnswers.erase(DialogAnswers.begin());
            return !fileName.isEmpty();
        });
        Editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        Editor->Version = 1.40;
        auto book = std::make_unique<TPhotoBookDef>();
        AddPrintArea(*AddPage(*book, 200, 100), 100, 200, 4);
        Editor->FDocument = std::move(book);
        Editor->SetModified(true);
    }
    void TearDown() override
    {
        // The editor is destroyed while the cart, the resources and the hooks it may use still
        // exist.
        Editor.reset();
        // The hook is not owned by the fixture and its lambda captures this, so it must not stay
        // installed after the fixture is gone.
        SetProductSaveDialog({});
        SetDiskFreeBytesSource({});
        App.Cart.reset();
        ActiveProductInfo().Clear();
        App.Resources = nullptr;
        // A save flushes the image server's caches, which makes the server and its workers.
        FreeServers();
        // The key this fixture gave the installation is not left to later fixtures.
        ResetInstallConfig();
        ClearPassphrases();
    }

    // Also empties Asked, so the counts in a test refer to the time since the last call of
    // Answers.
    void Answers(std::vector<int> answers)
    {
        Asked.clear();
        InstallScriptedDialogs(App, Asked, std::move(answers));
    }
    QString Target(const QString& name) const { return m_target.filePath(name); }
    // The cart is optional: tests run without one unless they call this. The unique_ptr gives up
    // the cart because TOwnedPtr brings its own deleter.
    void WithCart()
    {
        App.Cart = TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
    }
    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const TAskedDialog& d : Asked)
            texts << d.Text;
        return texts;
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::vector<QString> DialogAnswers;
    int DialogRuns = 0;
    std::unique_ptr<TScriptedEditor> Editor;

private:
    QTemporaryDir m_program;
    QTemporaryDir m_target;
    TECResourceManager m_resources;
};

// Follows one book through its first save with the dialog, a second save in place and a reload
// from the file.
TEST_F(PhotoBookSaveTest, ANewBookIsSavedThroughTheDialogOnceAndThenInPlace)
{
    TActiveProductInfo& active = ActiveProductInfo();
    active.NewDocument = true;
    DialogAnswers = {Target("Summer.pbf")};
    Editor->SavePhotoBook(false, false);
    EXPECT_EQ(DialogRuns, 1);
    EXPECT_TRUE(QFileInfo::exists(Target("Summer.pbf")));
    EXPECT_FALSE(Editor->GetModified());
    EXPECT_FALSE(active.NewDocument);
    EXPECT_EQ(active.DocumentFile, Target("Summer.pbf"));
    EXPECT_FALSE(active.TemporaryDocument); // the user chose the name
    EXPECT_EQ(active.OriginalFileName, Target("Summer.pbf"));
    EXPECT_TRUE(Editor->AutoSaveTimer()->isActive()); // a photo book's auto-save runs again

    // Deletes the file between the saves, so that finding it again proves the second save wrote
    // it.
    ASSERT_TRUE(QFile::remove(Target("Summer.pbf")));
    Editor->SetModified(true);
    Editor->SavePhotoBook(false, false);
    EXPECT_EQ(DialogRuns, 1); // no second question
    EXPECT_TRUE(QFileInfo::exists(Target("Summer.pbf")));
    EXPECT_FALSE(Editor->GetModified());
    EXPECT_TRUE(Asked.empty());

    // The saved book loads back as the active product's document.
    Editor->FDocument.reset();
    Editor->LoadDocument();
    ASSERT_NE(Editor->GetPhotoBookDef(), nullptr);
    EXPECT_EQ(Editor->FDocument->Pages.Count(), 1);
}

TEST_F(PhotoBookSaveTest, TheSaveActionsRunTheirSaves)
{
    // The actions do nothing for the editor until they are bound, so this precedes the triggers.
    Editor->BindActions();
    ActiveProductInfo().NewDocument = true;
    DialogAnswers = {Target("A.pbf")};
    Editor->Actions().Action(TEditorAction::ActionSave)->trigger();
    EXPECT_EQ(DialogRuns, 1);
    EXPECT_TRUE(QFileInfo::exists(Target("A.pbf")));
    // Save as asks even for a named book.
    Editor->Actions().Action(TEditorAction::ActionSaveAs)->trigger();
    // The only answer was used by the first save, so this second dialog is cancelled. The checks
    // show that the dialog ran and that the name stayed as it was.
    EXPECT_EQ(DialogRuns, 2);
    EXPECT_EQ(ActiveProductInfo().DocumentFile, Target("A.pbf"));
}

TEST_F(PhotoBookSaveTest, AnInternalFileAsksForAPlaceUnlessSavedInPlace)
{
    TActiveProductInfo& active = ActiveProductInfo();
    active.DocumentFile = Target("cart-internal.pbf");
    // Marks the file name as an internal one which the customer did not choose. That is why a
    // plain save asks for a place although a name is known.
    active.TemporaryDocument = true;
    Editor->SavePhotoBook(false, false); // the dialog is cancelled
    EXPECT_EQ(DialogRuns, 1);
    EXPECT_FALSE(QFileInfo::exists(Target("cart-internal.pbf")));
    EXPECT_TRUE(Editor->GetModified());
    EXPECT_EQ(active.DocumentFile, Target("cart-internal.pbf"));

    // The second argument asks for saving in place: the internal name is accepted and the dialog
    // count stays at 1.
    Editor->SavePhotoBook(false, true);
    EXPECT_EQ(DialogRuns, 1);
    EXPECT_TRUE(QFileInfo::exists(Target("cart-internal.pbf")));
    EXPECT_FALSE(Editor->GetModified());
}

TEST_F(PhotoBookSaveTest, ACancelledOrFailedSaveAsKeepsTheNameTheSwitchesAndTheChanges)
{
    TActiveProductInfo& active = ActiveProductInfo();
    active.DocumentFile = Target("Old.pbf");
    active.NewDocument = true;
    // No answers are set, so the dialog is cancelled at once, and neither the name nor the
    // switches may have changed.
    EXPECT_FALSE(Editor->SavePhotoBookAs(false, {}));
    EXPECT_TRUE(Editor->GetModified());
    EXPECT_EQ(active.DocumentFile, Target("Old.pbf"));
    EXPECT_TRUE(active.NewDocument);

    // A chosen place without room: the drive message, the dialog again (cancelled), and the old
    // name, new-document switch and internal-file switch come back.
    active.TemporaryDocument = true;
    SetDiskFreeBytesSource([](const QString&) { return int64_t(0); });
    DialogAnswers = {Target("Full.pbf")};
    EXPECT_FALSE(Editor->SavePhotoBookAs(false, {}));
    // The count runs through the whole test: one run for the first call, one that chose Full.pbf,
    // and one more after the space message.
    EXPECT_EQ(DialogRuns, 3);
    EXPECT_FALSE(QFileInfo::exists(Target("Full.pbf")));
    EXPECT_TRUE(Editor->GetModified());
    EXPECT_EQ(active.DocumentFile, Target("Old.pbf"));
    EXPECT_TRUE(active.NewDocument);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("does not have enough free space to save your photo album"));
}

TEST_F(PhotoBookSaveTest, TooLittleSpaceNamesTheDriveThenOffersAnotherPlace)
{
    TActiveProductInfo& active = ActiveProductInfo();
    active.DocumentFile = Target("Summer.pbf");
    QStringList asked;
    // Records the paths it is asked about and reports one free byte, which is too little for any
    // book file.
    SetDiskFreeBytesSource([&](const QString& path) {
        asked << path;
        return int64_t(1);
    });
    Editor->SavePhotoBook(false, false);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith("The drive "));
    // The placeholder must have been replaced by the drive's name before the message is shown.
    EXPECT_FALSE(Asked[0].Text.contains("%s"));
    EXPECT_EQ(Asked[0].Params.Width, 350);
    EXPECT_EQ(Asked[0].Params.Height, 260);
    EXPECT_EQ(DialogRuns, 1); // then Save as
    EXPECT_FALSE(QFileInfo::exists(Target("Summer.pbf")));
    EXPECT_TRUE(Editor->GetModified());
    ASSERT_FALSE(asked.isEmpty());
    // The space is looked up for the folder and not for the file, which need not exist yet.
    EXPECT_EQ(QFileInfo(asked.first()).absoluteFilePath(), QFileInfo(Target("Summer.pbf")).absolutePath());

    // A product that is no photo book says so.
    Answers({1});
    Editor->FDocument = std::make_unique<TMultiPageDef>();
    Editor->SavePhotoBook(false, false);
    ASSERT_FALSE(Asked.empty());
    EXPECT_TRUE(Asked[0].Text.contains("to save your product."));
}

// The item in the cart refers to the same file under another original name. Overwriting the file
// would change what the cart holds, so the customer decides.
TEST_F(PhotoBookSaveTest, OverwritingABookTheCartHoldsAsksAndNoLeavesFileAndItem)
{
    WithCart();
    TActiveProductInfo& active = ActiveProductInfo();
    active.DocumentFile = Target("Summer.pbf");
    active.OriginalFileName = QStringLiteral("My summer");
    // The book as the cart knows it; then the editor changes it.
    Editor->SavePhotoBook(false, true);
    const QByteArray cartCopy = ReadFile(Target("Summer.pbf"));
    ASSERT_FALSE(cartCopy.isEmpty());
    // An extra page makes the next save differ from the first, so equal or different bytes tell
    // whether the file was written.
    AddPage(*Editor->FDocument, 200, 100);
    Editor->SetModified(true);
    auto item = std::make_unique<TPhotoBookRefCartItemData>();
    item->DocumentFileName = Target("Summer.pbf");
    item->OriginalFileName = QStringLiteral("Another book");
    // AddItem takes a reference to a unique_ptr of the base type, so the item is moved into a
    // variable of exactly that type first.
    std::unique_ptr<TCartItemData> owned = std::move(item);
    App.Cart->AddItem(owned, false);
    ASSERT_EQ(App.Cart->Count(), 1);

    // Answering no must leave three things alone: the item, the bytes on disk and the editor's
    // changed state.
    Answers({kMrNo});
    Editor->SavePhotoBook(false, false);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("Do you really want to over-write the file?"));
    EXPECT_EQ(App.Cart->Count(), 1);
    EXPECT_EQ(ReadFile(Target("Summer.pbf")), cartCopy);
    EXPECT_TRUE(Editor->GetModified());

    Answers({kMrYes});
    Editor->SavePhotoBook(false, false);
    // Answering yes takes the item out of the cart as well as writing the file, so no item is left
    // pointing to content it was not made from.
    EXPECT_EQ(App.Cart->Count(), 0);
    EXPECT_FALSE(Editor->GetModified());
    EXPECT_NE(ReadFile(Target("Summer.pbf")), cartCopy);

    // The same book under its own name in the cart is no other copy: nothing is asked.
    auto same = std::make_unique<TPhotoBookRefCartItemData>();
    same->DocumentFileName = Target("Summer.pbf");
    // Differs from "My summer" only in case and still counts as the same name, so the comparison
    // ignores case.
    same->OriginalFileName = QStringLiteral("MY SUMMER");
    owned = std::move(same);
    App.Cart->AddItem(owned, false);
    // If the question did come up, this no would stop the save and the changed state would remain,
    // so the last check would fail too.
    Answers({kMrNo});
    Editor->SetModified(true);
    Editor->SavePhotoBook(false, false);
    EXPECT_TRUE(Asked.empty());
    EXPECT_FALSE(Editor->GetModified());
}

TEST_F(PhotoBookSaveTest, AGivenNameInAFolderThatCannotBeWrittenShowsOneMessageAndReturns)
{
    // The folder is never created, so writing there has to fail.
    const QString folder = Target("missing/deeper");
    EXPECT_FALSE(Editor->SavePhotoBookAs(false, folder + "/Book.pbf"));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith("Cannot copy to this file path ("));
    EXPECT_TRUE(Asked[0].Text.contains(QDir::toNativeSeparators(folder)));
    EXPECT_EQ(Asked[0].Params.Width, 340);
    EXPECT_EQ(Asked[0].Params.Height, 290);
    // With a name given by the caller, a failure ends in one message and a false result. The
    // dialog is not offered as a way out.
    EXPECT_EQ(DialogRuns, 0);
    EXPECT_TRUE(Editor->GetModified());

    // From the dialog the same folder makes it ask again.
    DialogAnswers = {folder + "/Book.pbf", Target("Book.pbf")};
    Answers({1});
    EXPECT_TRUE(Editor->SavePhotoBookAs(false, {}));
    EXPECT_EQ(DialogRuns, 2);
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(Target("Book.pbf")));
    // A name chosen in the dialog is the customer's own file, in contrast to the name passed in by
    // the caller further down.
    EXPECT_FALSE(ActiveProductInfo().TemporaryDocument);

    // A name the caller gives in a writable folder makes it the internal file.
    Editor->SetModified(true);
    EXPECT_TRUE(Editor->SavePhotoBookAs(false, Target("Internal.pbf")));
    EXPECT_TRUE(ActiveProductInfo().TemporaryDocument);
}

// The failure is reported twice: as a message to the customer and as an exception with a code and
// a source tag for the calling code.
TEST_F(PhotoBookSaveTest, AMissingDocumentIsReportedAndRaised)
{
    ActiveProductInfo().DocumentFile = Target("Gone.pbf");
    try {
        Editor->LoadDocument();
        // Reached only if LoadDocument returns normally. It fails the test and leaves it, so the
        // checks on the messages are not run on a wrong state.
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().Code, kErrorGeneral);
        EXPECT_EQ(e.Error().SourceTag, "PPLFD");
    }
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, "Opening the file " + Target("Gone.pbf") + " failed.");
}

TEST_F(PhotoBookSaveTest, ADamagedBookNamesItsFileAndItsFaultAndMayBeKeptAside)
{
    // Cut short in the middle of an element: the reader's words reach the customer.
    const QByteArray damaged("<?xml version=\"1.0\"?><photobook_def><page width=\"200\"");
    // No comes before yes on purpose: both rounds use the same file name, and a copy left by yes
    // would make the check for no fail.
    for (const int answer : {kMrNo, kMrYes}) {
        SCOPED_TRACE(answer);
        const QString file = Target(QStringLiteral("Damaged.pbf"));
        {
            // The stream lives in its own block, so the content is written out and the file closed
            // before the book is loaded.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(damaged);
        }
        Answers({answer});
        ActiveProductInfo().DocumentFile = file;
        // The load fails whichever answer is given. The answer decides only about the copy.
        EXPECT_THROW(Editor->LoadDocument(), std::exception);
        ASSERT_EQ(Asked.size(), 1u);
        const QString text = Asked[0].Shown();
        const QString head = QStringLiteral("The photo book \"%1\" could not be loaded (").arg(file);
        EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
        // The search starts behind the opening bracket, so a bracket in the path cannot match. The
        // closing one must come at least two characters later; if it is not found, the result is
        // -1 and the check fails as well.
        EXPECT_GT(text.indexOf(QStringLiteral(")."), head.size()), head.size() + 1) << "a reason is given";
        EXPECT_TRUE(text.endsWith(QStringLiteral("Keep a copy of the damaged file as \"Damaged.pbf.damaged\"? The file "
                                                 "itself stays unchanged.")))
            << text.toStdString();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), damaged);
        // Only yes leaves a copy beside the original, with ".damaged" added to the full name.
        EXPECT_EQ(QFileInfo::exists(file + QStringLiteral(".damaged")), answer == kMrYes);
    }
}

// ---- The photo book page's questions ----

TEST_F(PhotoBookSaveTest, LeavingThePageAsksOnlyAboutChangesAndOnlyOnce)
{
    struct Case {
        const char* Name;
        bool Modified;
        bool HoldsPhotos;
        bool AskToSave;
        intptr_t Reason;
        int Answer;          // of the save-changes question
        bool Asked;
        intptr_t Result;
    };
    // A result of 0 lets the customer leave and 1 keeps the page. The question's answer 2 means
    // cancel, so the third case gives 1, while the cases that ask nothing give 0 whatever their
    // Answer column says.
    const Case cases[] = {
        {"unchanged with photos", false, true, true, 1, 2, false, 0},
        {"unchanged without photos", false, false, true, 1, 2, false, 0},
        {"changed, cancelled", true, true, true, 1, 2, true, 1},
        {"changed, saved", true, true, true, 1, 6, true, 0},
        {"changed, not to be asked", true, true, false, 1, 2, false, 0},
        {"changed, leaving for reason 8", true, true, true, 8, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto book = std::make_unique<TPhotoBookDef>();
        TPrintDef* area = AddPrintArea(*AddPage(*book, 200, 100), 100, 200, 4);
        // The frame is there in both variants. Only a photo in it makes the book one that holds
        // photos.
        AddPicture(*area, 50, c.HoldsPhotos ? QStringLiteral("/pictures/a.jpg") : QString());
        Editor->FDocument = std::move(book);
        Editor->SetModified(c.Modified);
        Editor->FAskToSave = c.AskToSave;
        std::vector<int> modes;
        // Keeps the modes instead of a plain flag, so that both a second question and a wrong mode
        // would be noticed.
        Editor->OnAskSaveChanges = [&](int mode) {
            modes.push_back(mode);
            return c.Answer;
        };
        EXPECT_EQ(SendWOCMessage(Editor.get(), kCanLeavePageMessage, c.Reason, 0), c.Result);
        EXPECT_EQ(modes, c.Asked ? std::vector<int>{0} : std::vector<int>{});
        // The switch is set again even if it was off before: the case "changed, not to be asked"
        // starts with false and ends with true. The remaining cases leave it unchecked.
        if (c.Reason != 8 && (c.Modified || !c.HoldsPhotos)) {
            EXPECT_TRUE(Editor->FAskToSave); // asked again next time
        }
    }

    // A cart item marked for removal leaves without a question.
    WithCart();
    auto item = std::make_unique<TPhotoBookRefCartItemData>();
    // The mark alone decides here: the book is changed and asking is switched on, so the question
    // would come up otherwise.
    item->MarkForRemoval();
    ActiveProductInfo().CartItem = item.get();
    Editor->SetModified(true);
    Editor->FAskToSave = true;
    bool asked = false;
    Editor->OnAskSaveChanges = [&](int) {
        asked = true;
        // The answer is cancel, so an unexpected question would also change the result from 0 to
        // 1.
        return 2;
    };
    EXPECT_EQ(SendWOCMessage(Editor.get(), kCanLeavePageMessage, 1, 0), 0);
    EXPECT_FALSE(asked);
    // The active product only borrows the item, which is destroyed at the end of the test.
    ActiveProductInfo().CartItem = nullptr;
}

TEST_F(PhotoBookSaveTest, GoingToTheCartPutsAnUnchangedSavedBookInOnceOrRefuses)
{
    WithCart();
    // A saved book with a photo, unchanged, not yet in the cart: a reference item is made for its
    // file. Without a catalogue holding its product, making it fails and nothing is added.
    struct Case {
        const char* Name;
        bool Modified;
        int Answer;
        intptr_t Result;
        bool AskToSaveAfter;
    };
    // Cancelling keeps the customer on the page and leaves the question open for the next time.
    // Another answer lets them go on and switches the question off.
    const Case cases[] = {
        {"changed, cancelled", true, 2, 1, true},
        {"changed, answered", true, 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editor->SetModified(c.Modified);
        Editor->FAskToSave = true;
        Editor->OnAskSaveChanges = [&](int mode) {
            // Going to the cart asks with mode 1, while leaving the page asks with mode 0.
            EXPECT_EQ(mode, 1);
            return c.Answer;
        };
        EXPECT_EQ(SendWOCMessage(Editor.get(), kGoToCartQueryMessage, 0, 0), c.Result);
        EXPECT_EQ(Editor->FAskToSave, c.AskToSaveAfter);
        EXPECT_EQ(App.Cart->Count(), 0);
    }

    // Another product goes in through the products module's item, with the internal-file switch.
    Editor->FDocument = std::make_unique<TMultiPageDef>();
    Editor->SetModified(false);
    ActiveProductInfo().TemporaryDocument = true;
    // When no item is delivered, the way to the cart is refused and the cart stays empty.
    Editor->OnTakeCartItem = []() -> std::unique_ptr<TCartItemData> { return nullptr; };
    EXPECT_EQ(SendWOCMessage(Editor.get(), kGoToCartQueryMessage, 0, 0), 1); // not valid
    EXPECT_EQ(App.Cart->Count(), 0);
    Editor->OnTakeCartItem = []() -> std::unique_ptr<TCartItemData> {
        return std::make_unique<TPhotoBookRefCartItemData>();
    };
    EXPECT_EQ(SendWOCMessage(Editor.get(), kGoToCartQueryMessage, 0, 0), 0);
    ASSERT_EQ(App.Cart->Count(), 1);
    // The switch is copied from the active product onto the new item, so the cart knows that the
    // file is an internal one.
    EXPECT_TRUE(App.Cart->GetItem(0)->TemporaryDocument);
    EXPECT_FALSE(Editor->FAskToSave);

    // A cart item opened for editing is in the cart already: it stays there, once, and is not
    // asked of the products module. It still has to pass the add-to-cart check: this bare item
    // (no file) passes only once the lab lets every error through.
    ActiveProductInfo().CartItem = App.Cart->GetItem(0);
    // Changed from true, so that the later check can tell whether the item already in the cart was
    // brought up to date.
    ActiveProductInfo().TemporaryDocument = false;
    Editor->OnTakeCartItem = []() -> std::unique_ptr<TCartItemData> {
        // Being called at all is the error, whatever the function returns.
        ADD_FAILURE() << "the item in the cart was asked for again";
        return nullptr;
    };
    Editor->FAskToSave = true;
    // The refused item stays in the cart and asking stays switched on, so the customer can come
    // back and try again.
    EXPECT_EQ(SendWOCMessage(Editor.get(), kGoToCartQueryMessage, 0, 0), 1);
    EXPECT_EQ(App.Cart->Count(), 1);
    EXPECT_TRUE(Editor->FAskToSave);
    // Raises the threshold at which an error blocks the item. The same call then succeeds without
    // a second item being added.
    App.Settings.SetValue("add_item_to_cart_blocking_threshold", "1000");
    EXPECT_EQ(SendWOCMessage(Editor.get(), kGoToCartQueryMessage, 0, 0), 0);
    ASSERT_EQ(App.Cart->Count(), 1);
    EXPECT_FALSE(App.Cart->GetItem(0)->TemporaryDocument);
    EXPECT_FALSE(Editor->FAskToSave);
    ActiveProductInfo().CartItem = nullptr;
}

TEST_F(PhotoBookSaveTest, TheSavedMarkerGivesTheBooksCartItemItsFileAndPageCount)
{
    // The services object is local, so App.Services is cleared at the end of the test before it
    // goes out of scope.
    TAppServices services(App);
    App.Services = &services;
    Editor->InstallInApplication(App);
    const QString file = Target(QStringLiteral("book.pbf"));
    // The file only has to exist; its content plays no part in refreshing the item.
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.close();
    TPhotoBookRefCartItemData item;
    item.DocumentFileName = QStringLiteral("old.pbf");
    item.BookPageCount = 24;
    TActiveProductInfo& active = ActiveProductInfo();
    // The item lives on the stack and the active product merely points to it, so the pointer is
    // cleared below.
    active.CartItem = &item;
    active.DocumentFile = file;
    active.PageCount = 28;
    // Another parameter is no save; the saved marker refreshes the item.
    for (const auto& [marker, pages, name] :
         {std::tuple{intptr_t(1), 24, QStringLiteral("old.pbf")}, std::tuple{intptr_t(kPhotoBookSavedMarker), 28, file}}) {
        SCOPED_TRACE(marker);
        SendWOCMessage(Editor.get(), kPhotoBookSavedMessage, marker, 0);
        EXPECT_EQ(item.BookPageCount, pages);
        EXPECT_EQ(item.DocumentFileName, name);
    }
    EXPECT_EQ(item.GetPageCount(), 28);
    // The cart hears of every save into a cart item.
    int cartChanged = 0;
    App.CartChangedCallback = [&] { ++cartChanged; };
    // Here the editor sends the message itself, and the way through the services ends in the
    // cart's callback and its modified switch.
    Editor->NotifySaved();
    EXPECT_EQ(cartChanged, 1);
    EXPECT_TRUE(App.CartModified);
    // The order matters: first the pointer to the local item, then the editor, then the services
    // the editor may still use.
    active.CartItem = nullptr;
    Editor.reset();
    App.Services = nullptr;
}

// ---- The last double page ----

TEST(RepairLastDoublePageTest, ContentRightOfTheMiddleMovesLeftOnADoublePage)
{
    TPhotoBookDef book;
    AddPage(book, 200, 100);
    TPageDef* last = AddPage(book, 200, 100);
    // One area of width 200 has its middle at 100. Content centred beyond that is shifted left by
    // 100.
    TPrintDef* area = AddPrintArea(*last, 100, 200, 4);
    TPictureDef* right = AddPicture(*area, 150);
    TPictureDef* left = AddPicture(*area, 40);
    // The comparison is strict, so a centre exactly on the middle is not moved.
    TPictureDef* middle = AddPicture(*area, 100); // exactly half: stays
    TLabelDef* text = AddLabel(*area, 120);
    bool modified = false;
    EXPECT_TRUE(RepairLastDoublePage(book, &modified));
    // The repair reports success by its result, while the modified switch is left alone when
    // content is merely shifted within the area.
    EXPECT_FALSE(modified);
    // The picture goes from 150 to 50 and the label from 120 to 20; the picture at 40 already was
    // on the left half.
    EXPECT_DOUBLE_EQ(right->HCenter, 50);
    EXPECT_DOUBLE_EQ(left->HCenter, 40);
    EXPECT_DOUBLE_EQ(middle->HCenter, 100);
    EXPECT_DOUBLE_EQ(text->HCenter, 20);
}

TEST(RepairLastDoublePageTest, TwoSinglePagesBecomeTheLeftHalfWithAllTheContent)
{
    TPhotoBookDef book;
    AddPage(book, 200, 100);
    TPageDef* last = AddPage(book, 200, 100);
    // The left page is centred at 50 and the right one at 150, each 100 wide, so together they
    // cover the double page.
    TPrintDef* first = AddPrintArea(*last, 50, 100, 1);
    TPrintDef* second = AddPrintArea(*last, 150, 100, 2);
    AddPicture(*first, 30);
    AddPicture(*second, 60, QStringLiteral("/pictures/b.jpg"));
    AddLabel(*second, 70);
    first->HSize = 180; // the damage: the first area spans the page
    first->HCenter = 100;
    bool modified = false;
    // Afterwards the areas have to be fetched from the page again, since the repair leaves one
    // area where there were two.
    EXPECT_TRUE(RepairLastDoublePage(book, &modified));
    EXPECT_TRUE(modified);
    ASSERT_EQ(last->PrintDefs.Count(), 1);
    TPrintDef* joined = last->PrintDefs.GetItem(0);
    // The damaged width of 180 is back to half the page, 200 / 2 = 100, with its centre at 50.
    EXPECT_DOUBLE_EQ(joined->HSize, 100);
    EXPECT_DOUBLE_EQ(joined->HCenter, 50);
    // Only the low three bits are compared, so other bits of the tag may be set without failing
    // the test.
    EXPECT_EQ(joined->Tag & 0x7, 1);
    ASSERT_EQ(joined->PictureDefs.Count(), 2);
    ASSERT_EQ(joined->LabelDefs.Count(), 1);
    // The copied picture follows the one the left area already had, so it is at index 1.
    const TPictureDef* copied = joined->PictureDefs.GetItem(1);
    ASSERT_TRUE(copied->Photo);
    EXPECT_EQ(copied->Photo->File, "/pictures/b.jpg");
    // Positions are relative to the area, so the picture keeps 60 although its area was the right
    // one.
    EXPECT_DOUBLE_EQ(copied->HCenter, 60);
}

// Each block has content that would be moved in another book, or no page at all. The result must
// be false and the positions unchanged.
TEST(RepairLastDoublePageTest, OtherBooksStayAsTheyAre)
{
    {
        SCOPED_TRACE("one single page");
        TPhotoBookDef book;
        TPrintDef* area = AddPrintArea(*AddPage(book, 200, 100), 50, 100, 1);
        // Its centre at 80 is right of the middle of the 100 wide area, so only the rule for a
        // single page keeps it in place.
        TPictureDef* picture = AddPicture(*area, 80);
        EXPECT_FALSE(RepairLastDoublePage(book));
        EXPECT_DOUBLE_EQ(picture->HCenter, 80);
    }
    {
        SCOPED_TRACE("editable inner back cover");
        TPhotoBookDef book;
        // The page is built like the one whose picture moves from 150 to 50 in the first repair
        // test. This switch alone makes the difference.
        book.EditableInnerCoverBack = true;
        TPrintDef* area = AddPrintArea(*AddPage(book, 200, 100), 100, 200, 4);
        TPictureDef* picture = AddPicture(*area, 150);
        EXPECT_FALSE(RepairLastDoublePage(book));
        EXPECT_DOUBLE_EQ(picture->HCenter, 150);
    }
    {
        SCOPED_TRACE("no pages");
        TPhotoBookDef book;
        // Besides the empty page list, this covers leaving out the second argument, which is
        // optional.
        EXPECT_FALSE(RepairLastDoublePage(book));
    }
}

} // namespace
} // namespace woc::test

namespace woc::test {
namespace {

// The result tells the caller what to do next: 0 means saved, 1 means discard the changes, 2 means
// stay. Yes alone does not decide it, because the save dialog that follows can still be cancelled
// and turns the result into 2.
TEST_F(PhotoBookSaveTest, SaveChangesOffersTheButtonsTheSettingAllowsAndAnswersWithTheResult)
{
    const std::vector<TAppMsgDlgBtn> all{TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo, TAppMsgDlgBtn::bCancel};
    const std::vector<TAppMsgDlgBtn> withoutNo{TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bCancel};
    struct TCase {
        const char* name;
        bool hideNo;
        int answer;
        QString saveAs; // the save dialog's answer, empty: cancelled
        int result;
        bool saved;
    };
    const TCase cases[] = {
        {"no discards", false, kMrNo, {}, 1, false},
        {"cancel", false, kMrCancel, {}, 2, false},
        {"yes saves", true, kMrYes, QStringLiteral("Saved.pbf"), 0, true},
        {"yes but the save dialog is cancelled", true, kMrYes, {}, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        App.Settings.SetValue("hide_no_button_from_save_photobook_dialog", c.hideNo ? "true" : "false");
        // The case that saves leaves a file name in the active product. It is cleared and marked
        // as new again, so that the next case has to go through the dialog.
        ActiveProductInfo().Clear();
        ActiveProductInfo().NewDocument = true;
        Editor->SetModified(true);
        DialogAnswers.clear();
        if (!c.saveAs.isEmpty())
            DialogAnswers.push_back(Target(c.saveAs));
        // Removes what an earlier case may have written, or the last case would find a file it did
        // not save.
        QFile::remove(Target(QStringLiteral("Saved.pbf")));
        Answers({c.answer});

        EXPECT_EQ(Editor->SaveChanges(false), c.result);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].Text, QStringLiteral("Do you want to keep the changes made to the product?"));
        // The buttons offered are compared as a whole, so their order counts too.
        EXPECT_EQ(Asked[0].Params.Buttons, c.hideNo ? withoutNo : all);
        EXPECT_EQ(QFileInfo::exists(Target(QStringLiteral("Saved.pbf"))), c.saved);
    }
}

// The argument true stands for saving because the next step needs a file. The setting then decides
// whether that step is called the cart or printing.
TEST_F(PhotoBookSaveTest, SaveChangesNamesWhyTheBookMustBeSaved)
{
    ActiveProductInfo().NewDocument = true;
    Answers({kMrCancel});
    EXPECT_EQ(Editor->SaveChanges(true), 2);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text,
              QStringLiteral("Before your Photobook can be put into the cart it needs to be saved. Do you want to save it now?"));

    App.Settings.SetValue("directprinting_enabled", "true");
    // Starts a fresh record, so the single question counted below is the one about printing.
    Answers({kMrCancel});
    Editor->SaveChanges(true);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text,
              QStringLiteral("Before your Photobook can be printed it needs to be saved. Do you want to save it now?"));
}

// In silent mode nobody can answer, so the book is saved as if yes had been chosen. It already has
// a file name and is not new, so no save dialog is needed either.
TEST_F(PhotoBookSaveTest, SaveChangesInSilentModeAsksNothingAndSaves)
{
    TActiveProductInfo& active = ActiveProductInfo();
    active.NewDocument = false;
    active.DocumentFile = Target(QStringLiteral("Silent.pbf"));
    active.OriginalFileName = active.DocumentFile;
    App.Settings.SetValue("hide_no_button_from_save_photobook_dialog", "true");
    App.IsSilent = true;
    // No is prepared as a counter-check: if the question were asked, it would show up in Asked.
    Answers({kMrNo});
    const int result = Editor->SaveChanges(false);
    // Switched back before the checks, so the rest of the test and TearDown run in the normal
    // mode.
    App.IsSilent = false;
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Asked.empty());
    EXPECT_TRUE(QFileInfo::exists(Target(QStringLiteral("Silent.pbf"))));
    EXPECT_FALSE(Editor->GetModified());
}

TEST_F(PhotoBookSaveTest, HomePrintingABookWithoutPhotosWarnsAndPrintsNothing)
{
    int prints = 0;
    // Counts the requests for a print dialog and returns none, so the test sees that printing was
    // reached without printing anything.
    App.MakeDirectPrintDialog = [&]() -> std::unique_ptr<IDirectPrintDialog> {
        ++prints;
        return nullptr;
    };
    App.Settings.SetValue("directprinting_enabled", "true");
    ActiveProductInfo().DocumentFile = Target(QStringLiteral("Book.pbf"));
    Answers({1});
    Editor->ActionHomePrintExecute();
    EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral("In order to print your photobook, you need to add a picture!")});
    // The missing picture is noticed before a print dialog is even requested.
    EXPECT_EQ(prints, 0);

    // With a photo the saved book goes to printing without a question.
    AddPicture(*Editor->FDocument->Pages.GetItem(0)->PrintDefs.GetItem(0), 50, QStringLiteral("/photos/a.jpg"))
        ->Photo->Valid = true;
    // The photo added above does not count as a change, so there is nothing to save before
    // printing.
    Editor->SetModified(false);
    Answers({1});
    Editor->ActionHomePrintExecute();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(prints, 1);
}

// Records the window messages it receives.
class TMessageSink : public QObject {
public:
    // Kept as plain numbers, so they can be compared with the message constants.
    QList<int> Types;

protected:
    // Takes in each event and reports it as handled, without passing it to QObject. Events of
    // other kinds would be listed as well and make the comparison fail.
    bool event(QEvent* e) override
    {
        Types << int(e->type());
        return true;
    }
};

TEST_F(PhotoBookSaveTest, AProductThatLeftTheCatalogueClosesTheEditor)
{
    TMessageSink page;
    // An id that no catalogue entry answers to, which is how the editor notices that its product
    // is gone.
    ActiveProductInfo().ProductId = "NoSuchProduct";
    Editor->SetModified(true);
    Editor->FDocument->RendererVersion = 2;
    Answers({1});
    EXPECT_FALSE(Editor->ProductDataChanged(&page));
    // The message to the page is posted and not sent directly, so it arrives only once the queue
    // is worked off here.
    QCoreApplication::sendPostedEvents(&page);
    EXPECT_EQ(page.Types, QList<int>{kEditedProductRemovedMessage});
    EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral(
                                "The currently edited product has been removed from the portfolio and the Editor will now close.")});
    // The changes are given up together with the product, so closing the editor does not raise the
    // question about saving them.
    EXPECT_FALSE(Editor->GetModified());

    // Silent: nothing is asked, the page is still told.
    App.IsSilent = true;
    Answers({1});
    // The message from the first pass is removed, so the list below shows the silent pass alone.
    page.Types.clear();
    EXPECT_FALSE(Editor->ProductDataChanged(&page));
    App.IsSilent = false;
    QCoreApplication::sendPostedEvents(&page);
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(page.Types, QList<int>{kEditedProductRemovedMessage});
}

TEST_F(PhotoBookSaveTest, AnOlderRendererVersionIsRaisedAndMarksTheBookChanged)
{
    // Without a product id there is no product to look for, so the check for a removed product
    // does not get in the way and the call returns true.
    ActiveProductInfo().ProductId.clear();
    Editor->SetModified(false);
    Editor->FDocument->RendererVersion = 1;
    EXPECT_TRUE(Editor->ProductDataChanged(nullptr));
    // The version rises from 1 to 2, and the book counts as changed so that the new version gets
    // saved with it.
    EXPECT_EQ(Editor->FDocument->RendererVersion, 2);
    EXPECT_TRUE(Editor->GetModified());
}

} // namespace
} // namespace woc::test
