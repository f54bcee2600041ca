// The photo book editor's controller without any view: creation and the one current controller,
// the layout library's version gate, thumbnail widths, the clean-up of old frame shapes, the
// notice about a changed page count, the slide show's two page editors and the application's
// view of the editor.
#include "editor/photobook/photobook_editor.h"

#include "fake_photobook_page.h"
#include "scripted_editor.h"

#include "app/catalogue/active_product.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "common/scripted_dialogs.h"
#include "editor/commands/undo_buffer.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

namespace woc::test {
namespace {

// A data folder with the one picture the editor cannot do without, the application object on it
// and the scripted dialogs.
class PhotoBookEditorTest : public ::testing::Test {
protected:
    // The picture is on disk and both folder names are set before the roots are resolved.
    // App.Resources points at the manager before a test builds an editor, because the constructor
    // throws when it cannot find the warning mark.
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        // From here a dialog raised through App is recorded in Asked instead of waiting for a
        // user, so tests check notices by reading that list.
        InstallScriptedDialogs(App, Asked, {1});
        // The active product is reached without going through App, so it outlives the fixture. It
        // is cleared before and after each test so that a NewDocument or CartItem set by one test
        // does not reach the next.
        ActiveProductInfo().Clear();
    }
    void TearDown() override
    {
        ActiveProductInfo().Clear();
        // App keeps a bare pointer to m_resources. Members are destroyed in reverse order of
        // declaration, so the manager goes before App, and App must not hold its address by then.
        App.Resources = nullptr;
    }

    // A controller whose layout library reports `version`.
    std::unique_ptr<TScriptedEditor> MakeEditor(double version = 1.40)
    {
        // Each editor owns its own application wrapper, and all of them lead to the same App, its
        // settings and its dialogs.
        auto editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        // The version can be set after construction because it is first checked in Init; an editor
        // with a refused version can still be built. The default of 1.40 passes that check.
        editor->Version = version;
        return editor;
    }

    // The document takes ownership and the local pointer is empty after the move, so the page is
    // fetched again by the index InsertPage returns. The result is a borrowed pointer, valid while
    // the document keeps the page. Tests count on pages standing in the order of the calls.
    static TPageDef* AddPage(TMultiPageDef& document, double width, double height)
    {
        auto page = std::make_unique<TPageDef>(&document);
        page->HSize = width;
        page->VSize = height;
        return document.Pages.GetItem(document.InsertPage(std::move(page), -1));
    }

    // In a chained call such as Editor()->CutAreaLegend() the controller is destroyed at the end
    // of the whole expression, so nothing that refers into it may be kept.
    std::unique_ptr<TScriptedEditor> Editor() { return MakeEditor(); }
    QString DataFolder() const { return m_program.filePath(QStringLiteral("Data")); }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;

private:
    // Declared before the manager, so the folder is deleted only after the manager that reads from
    // it is gone.
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(PhotoBookEditorTest, CreationNeedsTheWarningMarkAndSetsUpUndoAndAutoSave)
{
    {
        // The inner block ends this controller's life before the failing construction below, so
        // the later check for a current controller cannot see this one.
        auto editor = MakeEditor();
        EXPECT_FALSE(editor->WarningPicture().isNull());
        EXPECT_TRUE(editor->FPageThumbWarning.isNull()); // optional, absent here
        EXPECT_TRUE(editor->CutAreaLegend().isNull());
        ASSERT_TRUE(editor->FUndoBuffer);
        EXPECT_EQ(editor->FUndoBuffer->GetCapacity(), 100);
        EXPECT_EQ(editor->FUndoBuffer->DefaultRedoCaption, "command");
        EXPECT_EQ(editor->FUndoBuffer->DefaultUndoCaption, "last command");
        EXPECT_EQ(editor->AutoSaveTimer()->interval(), 15000);
        // QTimer intervals are in milliseconds, so auto-save is prepared for every 15 seconds, but
        // construction alone does not start it.
        EXPECT_FALSE(editor->AutoSaveTimer()->isActive());
        EXPECT_EQ(editor->GetCurrentPageIndex(), -1);
        EXPECT_FALSE(editor->FInitialized);
    }
    // Without a resource manager the required mark cannot be loaded and the constructor throws.
    // The null check after it makes sure that a construction that failed leaves no current
    // controller behind.
    App.Resources = nullptr;
    EXPECT_THROW(TPhotoBookBase{std::make_unique<TEditorApplication>(App)}, EResourceNotFoundException);
    EXPECT_EQ(CurrentPhotoBookBase(), nullptr);
}

TEST_F(PhotoBookEditorTest, AHatchedCutAreaHasItsOwnLegend)
{
    struct Case {
        const char* Setting;
        int Style;
        int LegendWidth; // 0: none loaded
    };
    // The mixed spellings pin down that upper and lower case do not matter. The bare word
    // "diagonal" is not a style and gives 0, just like an empty setting.
    const Case cases[] = {
        {"", 0, 10},
        {"ForwardDiagonal", 1, 20},
        {"backwarddiagonal", 2, 20},
        {"DOWNWARDDIAGONAL", 3, 20},
        {"upwardDiagonal", 4, 20},
        {"diagonal", 0, 10},
    };
    // The first pass runs before the legend pictures exist. It checks the mapping from setting to
    // style and that a missing legend leaves an empty picture instead of raising an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setting);
        EXPECT_EQ(CutAreaHatchStyle(c.Setting), c.Style);
        EXPECT_TRUE(Editor()->CutAreaLegend().isNull()); // no legend in the data folder
    }
    // QImage::save does not create folders, so the path must exist before the pictures are
    // written.
    ASSERT_TRUE(QDir(DataFolder()).mkpath(QStringLiteral("Images/PhotoBook")));
    const auto picture = [](int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    };
    // The two legends differ in width so that the loaded picture's width tells which file was
    // chosen: style 0 gives 10 from the plain legend, and styles 1 to 4 all give 20 from the
    // forward one.
    for (const auto& [name, width] : {std::pair{"CutAreaLegend.png", 10}, std::pair{"CutAreaLegendForward.png", 20}})
        ASSERT_TRUE(picture(width, 4).save(DataFolder() + "/Images/PhotoBook/" + name));
    ASSERT_TRUE(picture(16, 16).save(DataFolder() + "/Images/PageThumbWarning.bmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setting);
        // The setting is stored before the editor is made, and Init is not called, so the legend
        // has to be available from construction alone.
        App.Settings.SetValue("pb_cutarea_style", c.Setting);
        auto editor = Editor();
        EXPECT_EQ(editor->CutAreaLegend().width(), c.LegendWidth);
        EXPECT_EQ(editor->FPageThumbWarning.width(), 16);
    }
}

TEST_F(PhotoBookEditorTest, EveryCreatorSharesTheCurrentControllerUntilItsOwnerFreesIt)
{
    QObject frame;
    bool made = false;
    TPhotoBookBase* first = EnsurePhotoBookBase(&App, &frame, &made);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(made);
    EXPECT_EQ(first->parent(), &frame);
    EXPECT_EQ(App.PhotoBookEditor, first);
    QObject mainWindow;
    // Asking with another parent returns the existing controller and writes false to the flag,
    // which still held true from the first call.
    EXPECT_EQ(EnsurePhotoBookBase(&App, &mainWindow, &made), first);
    EXPECT_FALSE(made);
    // Deleting a QObject also takes it out of its parent's child list, so frame does not delete it
    // a second time. The controller must also withdraw itself from both places that point to it.
    delete first;
    EXPECT_EQ(CurrentPhotoBookBase(), nullptr);
    EXPECT_EQ(App.PhotoBookEditor, nullptr);
    // This second controller is not deleted by hand: mainWindow is its parent and frees it when
    // the test ends, while App still exists.
    TPhotoBookBase* second = EnsurePhotoBookBase(&App, &mainWindow, &made);
    EXPECT_TRUE(made);
    EXPECT_EQ(second->parent(), &mainWindow);
}

// The program's application with its messages and silent mode of the test's own: what the editor
// shows must reach the application it was handed, never the process-wide one.
class TRecordingApplication : public TEditorApplication {
public:
    using TEditorApplication::TEditorApplication;
    bool IsSilent() const override { return Silent; }
    // Keeps only the text and answers yes at once, so the code that asked continues without a
    // window.
    int ShowMessageDialogW(const QString& text, uint8_t, uint8_t, std::vector<TAppMsgDlgBtn>, int32_t, int32_t,
                           const QByteArray&, const QByteArray&) override
    {
        Shown << text;
        return kMrYes;
    }
    bool Silent = false;
    QStringList Shown;
};

TEST_F(PhotoBookEditorTest, TheEditorTellsTheApplicationItWasHanded)
{
    App.Settings.SetValue("directprinting_enabled", "1");
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "asking");
        auto handed = std::make_unique<TRecordingApplication>(App);
        handed->Silent = silent;
        // The reference is taken before the pointer is moved into the editor. The object itself
        // stays where it is, so it can still be read afterwards, as long as the editor lives.
        TRecordingApplication& application = *handed;
        TPhotoBookBase editor(std::move(handed));
        EXPECT_EQ(editor.Application(), &application);
        editor.FDocument = std::make_unique<TPhotoBookDef>();
        Asked.clear();
        // A book without photos cannot be printed at home: the customer is told.
        editor.ActionHomePrintExecute();
        // Asked is filled only through App's own dialogs, so an entry here would mean that the
        // editor bypassed the application it owns. In silent mode the handed application must not
        // show the text either.
        EXPECT_TRUE(Asked.empty()) << "the process-wide application was asked";
        EXPECT_EQ(application.Shown.size(), silent ? 0 : 1);
    }
    App.Settings.SetValue("directprinting_enabled", "");
}

TEST_F(PhotoBookEditorTest, TheLayoutLibraryMustBeAtLeastVersion136)
{
    struct Case {
        double Version;
        const char* Detail; // none: binds
    };
    // 1.3591 is below 1.36 but reads as 1.36 to two decimals, and it is accepted; 1.35 is refused.
    // The error detail also carries two decimals, so -1.0 is reported as "-1.00".
    const Case cases[] = {{1.35, "1.35"}, {-1.0, "-1.00"}, {1.3591, nullptr}, {1.36, nullptr}, {2.0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        auto editor = MakeEditor(c.Version);
        bool loaded = false;
        // The flag shows the order inside Init: the version is checked before the document is
        // loaded, so a refused library leaves the document untouched.
        editor->OnLoadDocument = [&](TPhotoBookBase&) { loaded = true; };
        if (c.Detail == nullptr) {
            editor->Init(false, true);
            EXPECT_TRUE(editor->FInitialized);
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(editor->FDesignerAttached);
            continue;
        }
        try {
            editor->Init(false, true);
            // Reached only if Init returns although the version is too old; without this line such
            // a case would pass the catch block unnoticed.
            ADD_FAILURE() << "bound";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), 701);
            EXPECT_EQ(e.Error().Detail, c.Detail);
            EXPECT_EQ(e.Error().SourceTag, "PBBInit");
        }
        EXPECT_FALSE(editor->FInitialized);
        EXPECT_FALSE(loaded);
    }
}

TEST_F(PhotoBookEditorTest, ThumbnailWidthFollowsTheShapeOfTheRightPage)
{
    struct Case {
        const char* Name;
        std::vector<QSizeF> Pages;
        int32_t Tag;         // of the first page
        QSizeF FirstArea;    // empty: none
        int32_t Width;
    };
    // The expected widths fit a thumbnail 40 high: 60 x 30 gives 40 * 60 / 30 = 80, and 20 x 40
    // gives 20. In the second case the first page would have given 120, so 20 proves that the
    // second one was measured. The tags 0x64 and 0x24 differ only in bit 0x40; without it the 15 x
    // 30 area is ignored and the width stays 80 instead of 20.
    const Case cases[] = {
        {"single 60 x 30 mm page", {{60, 30}}, 0, {}, 80},
        {"the second page counts", {{300, 100}, {20, 40}}, 0, {}, 20},
        {"a double page with both usage flags uses its first area", {{60, 30}}, 0x64, {15, 30}, 20},
        {"one flag is not enough", {{60, 30}}, 0x24, {15, 30}, 80},
        {"no pages: a square", {}, 0, {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto editor = MakeEditor();
        editor->FDocument = std::make_unique<TMultiPageDef>();
        for (const QSizeF& size : c.Pages)
            AddPage(*editor->FDocument, size.width(), size.height());
        if (!c.Pages.empty()) {
            TPageDef* first = editor->FDocument->Pages.GetItem(0);
            first->Tag = c.Tag;
            // A default QSizeF has negative sides and therefore counts as empty, which is how the
            // table says that the page gets no area.
            if (!c.FirstArea.isEmpty()) {
                auto area = std::make_unique<TPrintDef>(first);
                area->HSize = c.FirstArea.width();
                area->VSize = c.FirstArea.height();
                first->InsertPrintDef(std::move(area), -1);
            }
        }
        EXPECT_EQ(editor->CalcThumbWidth(), c.Width);
    }
}

TEST_F(PhotoBookEditorTest, OldRoundFramesTakeTheS001MaskWhenTheProductHasIt)
{
    for (const bool withMask : {true, false}) {
        SCOPED_TRACE(withMask);
        auto editor = MakeEditor();
        if (withMask) {
            // In the other round FMasks stays unset, which stands for a product without masks; the
            // clean-up has to cope with that too.
            editor->FMasks = std::make_unique<TPictureMaskList>();
            // S001 is deliberately not the first entry, so the test fails if the first mask is
            // taken instead of the one with the right id.
            for (const char* id : {"R010", "S001"}) {
                auto mask = std::make_shared<TPictureMask>();
                mask->Id = id;
                mask->SetOwnerList(editor->FMasks.get());
                editor->FMasks->Add(mask);
            }
        }
        TMultiPageDef document;
        TPageDef* page = AddPage(document, 200, 100);
        auto area = std::make_unique<TPrintDef>(page);
        area->HSize = 200;
        area->VSize = 100;
        TPrintDef* print = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
        // Passing null makes the area create the frame itself; the index it returns is then used
        // to fetch the frame.
        TPictureDef* round = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        TPictureDef* square = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        // Both frames start with the same ratio and the same rectangle, so the shape set below is
        // the only difference between them.
        for (TPictureDef* frame : {round, square}) {
            frame->SetRect(10, 10, 40, 30);
            frame->AllowMaskOnEmptyPhoto = true;
            frame->FixedImageRatio = 7500;
        }
        round->CalculatedShape = 1;
        square->CalculatedShape = 2;

        // Shape 1 is reset to 0 whether or not the mask exists, and only its frame may receive
        // S001. Shape 2 keeps its value and gets no mask. The fixed ratio is cleared on both, so
        // that step does not depend on the shape.
        editor->ExchangeOldShapes(&document);

        EXPECT_EQ(round->CalculatedShape, 0);
        EXPECT_EQ(square->CalculatedShape, 2);
        EXPECT_EQ(round->FixedImageRatio, 0);
        EXPECT_EQ(square->FixedImageRatio, 0);
        EXPECT_EQ(square->PictureMask, nullptr);
        if (withMask) {
            ASSERT_NE(round->PictureMask, nullptr);
            EXPECT_EQ(round->PictureMask->Id, "S001");
        } else {
            EXPECT_EQ(round->PictureMask, nullptr);
        }
    }
}

TEST_F(PhotoBookEditorTest, ABookWhosePageCountChangedOnLoadingIsAnnounced)
{
    struct Case {
        const char* Name;
        int OldCount;
        bool NewDocument;
        const char* Expected; // part of the text; none: no notice
    };
    const Case cases[] = {
        {"100 pages shortened", 100, false, "the last pages of your photobook were removed"},
        {"padded", 30, false, "empty pages were added at the end of the book"},
        {"unchanged", 4, false, nullptr},
        {"a new book says nothing", 30, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Asked.clear();
        // Set before Init, which decides about the notice. With the same old count of 30, a new
        // document stays quiet and a loaded one is announced.
        ActiveProductInfo().NewDocument = c.NewDocument;
        auto editor = MakeEditor();
        // Every case loads the same four-page book, so an old count of 4 means that nothing
        // changed.
        editor->OnLoadDocument = [&](TPhotoBookBase& e) {
            auto book = std::make_unique<TPhotoBookDef>();
            for (int i = 0; i < 4; ++i)
                AddPage(*book, 100, 100);
            e.FDocument = std::move(book);
        };
        // Supplies the page count remembered from earlier, which Init holds against the loaded
        // book.
        editor->OnLoadSettings = [&] { return c.OldCount; };
        editor->Init(false, true);
        if (c.Expected == nullptr) {
            EXPECT_TRUE(Asked.empty());
            continue;
        }
        // Exactly one notice is expected, and the test stops here otherwise, because the next
        // lines read Asked[0].
        ASSERT_EQ(Asked.size(), 1u);
        // The opening and the closing sentence are the same for both kinds of change; only the
        // part between them depends on the case.
        EXPECT_TRUE(Asked[0].Text.startsWith(
            "You just loaded a photobook that was created with an older version of this software.<br><br>"));
        EXPECT_TRUE(Asked[0].Text.contains(QString::fromUtf8(c.Expected))) << Asked[0].Text.toStdString();
        EXPECT_TRUE(Asked[0].Text.endsWith("Please verify your photobook before ordering."));
    }
}

TEST_F(PhotoBookEditorTest, ForwardedPageMessagesCarryTheHandlersResult)
{
    auto editor = MakeEditor();
    EXPECT_EQ(SendWOCMessage(editor.get(), kCanLeavePageMessage, 1, 0), 0); // no handler: no objection
    QList<int> seen;
    // Returning true means that the message was handled and its Result goes back to the sender:
    // WParam 1 gives 1 + 40 = 41. Returning false leaves the result at 0, as the page-created
    // message shows below.
    editor->OnPageMessage = [&](TWOCMessage& message) {
        seen << message.Msg();
        if (message.Msg() == kPageCreatedMessage)
            return false;
        message.Result = message.WParam + 40;
        return true;
    };
    EXPECT_EQ(SendWOCMessage(editor.get(), kCanLeavePageMessage, 1, 0), 41);
    EXPECT_EQ(SendWOCMessage(editor.get(), kGoToCartQueryMessage, 2, 0), 42);
    EXPECT_EQ(SendWOCMessage(editor.get(), kPhotoFileChangedMessage, 3, 0), 43);
    EXPECT_EQ(SendWOCMessage(editor.get(), kPageCreatedMessage, 4, 0), 0);
    EXPECT_EQ(SendWOCMessage(editor.get(), kPageRefreshMessage, 5, 0), 0); // not forwarded
    // The list proves both the order of the calls and that the refresh message never reached the
    // handler; its result of 0 alone would not show that.
    EXPECT_EQ(seen, QList<int>({kCanLeavePageMessage, kGoToCartQueryMessage, kPhotoFileChangedMessage,
                                kPageCreatedMessage}));
    // A failing handler is reported, not passed into the event loop.
    editor->OnPageMessage = [](TWOCMessage&) -> bool { throw std::runtime_error("gone"); };
    EXPECT_NO_THROW(SendWOCMessage(editor.get(), kCanLeavePageMessage, 1, 0));
}

// ---- Page editors ----

QStringList& EditorCalls()
{
    // One list shared by both fake editor types and all tests in the process, which is why the
    // fixture empties it in SetUp.
    static QStringList calls;
    return calls;
}

class TFakeData : public TPageEditorData {
public:
    void ReadXML(const TXMLNode&, int64_t) override {}
    void WriteXML(const TXMLNode&) override {}
};

// The number only serves to make two distinct types from one body, so that each can be registered
// under its own class name; 0 logs as "theme" and 1 as "content".
template <int N>
class TFakeEditor : public TPageEditor {
public:
    explicit TFakeEditor(TPageDef* page) : TPageEditor(page) { EditorCalls() << Name() + " made"; }
    TDataFactory GetDataClass() const override
    {
        // The controller calls this factory when the editor's page brings no data of its own.
        return [] { return std::make_shared<TFakeData>(); };
    }
    bool SaveToDocument(TLeave) override
    {
        EditorCalls() << Name() + " saved";
        return false;
    }
    void Activate(int reason) override { EditorCalls() << Name() + " activated " + QString::number(reason); }
    static QString Name() { return N == 0 ? QStringLiteral("theme") : QStringLiteral("content"); }
};

class PhotoBookPageEditorTest : public PhotoBookEditorTest {
protected:
    // The base fixture comes first here and last in TearDown. Registrations belong to the process
    // and not to App, so they must be taken back or later tests would still find the fakes.
    void SetUp() override
    {
        PhotoBookEditorTest::SetUp();
        EditorCalls().clear();
        RegisterPageEditor<TFakeEditor<0>, TFakeData>("TDVDThemeEditor", "TFakeThemeData");
        RegisterPageEditor<TFakeEditor<1>, TFakeData>("TDVDContentEditor", "TFakeContentData");
    }
    void TearDown() override
    {
        UnregisterPageEditorClass("TDVDThemeEditor");
        UnregisterPageEditorClass("TDVDContentEditor");
        PhotoBookEditorTest::TearDown();
    }
};

TEST_F(PhotoBookPageEditorTest, TheThemePageMakesTheThemeAndTheContentEditorOnce)
{
    auto editor = MakeEditor();
    editor->FDocument = std::make_unique<TMultiPageDef>();
    TPageDef* theme = AddPage(*editor->FDocument, 100, 100);
    TPageDef* content = AddPage(*editor->FDocument, 100, 100);
    TPageDef* plain = AddPage(*editor->FDocument, 100, 100);
    // Only the first page names an editor. The second gets its editor through the theme page, and
    // the third has none at all.
    theme->PageEditor = "TDVDThemeEditor";
    QWidget box;
    editor->AttachPageControls({.ScrollBox = &box});
    QStringList framesMade;
    TFakePhotoBookPage page(&framesMade);
    page.FrameParent = &box;
    editor->SetPage(&page);

    EXPECT_EQ(editor->GetPageEditor(plain), nullptr);
    TPageEditor* themeEditor = editor->GetPageEditor(theme);
    ASSERT_NE(themeEditor, nullptr);
    EXPECT_EQ(editor->PageEditorCount(), 2);
    TPageEditor* contentEditor = editor->FindPageEditor("TDVDContentEditor");
    ASSERT_NE(contentEditor, nullptr);
    // The content editor is tied to the page after the theme page, although that page's own
    // PageEditor is empty.
    EXPECT_EQ(contentEditor->Page, content);
    EXPECT_NE(contentEditor->Data, nullptr); // a new one: the page has none
    EXPECT_NE(themeEditor->Data, nullptr);   // made by its data class
    // The content editor's frame is made first, before the frame of the theme editor that was
    // actually asked for.
    EXPECT_EQ(framesMade, QStringList({"frame TDVDContentEditor", "frame TDVDThemeEditor"}));
    // A repeated request must return the same editor and leave the count at 2; a second one would
    // split the page's edits between two objects.
    EXPECT_EQ(editor->GetPageEditor(theme), themeEditor);
    EXPECT_EQ(editor->PageEditorCount(), 2);

    // Drops the two "made" entries so that the final comparison covers only showing and leaving.
    EditorCalls().clear();
    editor->ShowPageEditor(0);
    EXPECT_EQ(editor->ShownPageEditor(), themeEditor);
    // Page 2 has no editor, so showing it only closes the theme editor, which is saved on leaving.
    // The content editor does not appear in the log, since it was made but never shown.
    editor->ShowPageEditor(2);
    EXPECT_EQ(editor->ShownPageEditor(), nullptr);
    EXPECT_EQ(EditorCalls(), QStringList({"theme activated 10", "theme saved"}));
}

TEST_F(PhotoBookPageEditorTest, AnUnregisteredEditorNameRaises)
{
    auto editor = MakeEditor();
    editor->FDocument = std::make_unique<TMultiPageDef>();
    TPageDef* page = AddPage(*editor->FDocument, 100, 100);
    page->PageEditor = "TNoSuchEditor";
    // The two fakes are registered in this fixture, so the failure comes from the unknown name.
    // The count of 0 afterwards shows that nothing half made stays in the controller.
    EXPECT_THROW(editor->GetPageEditor(page), EWOCException);
    EXPECT_EQ(editor->PageEditorCount(), 0);
}

// ---- The application's view ----

TEST_F(PhotoBookEditorTest, OnceInstalledTheApplicationReachesTheEditor)
{
    TAppServices services(App);
    App.Services = &services;
    int someItem = 0;
    // The item is only compared by address and never read, so the address of any local variable
    // will do.
    auto* item = reinterpret_cast<TCartItemData*>(&someItem);
    {
        auto editor = MakeEditor();
        editor->InstallInApplication(App);
        EXPECT_EQ(App.PhotoBookEditor, editor.get());

        ActiveProductInfo().CartItem = item;
        // The active cart item already matches, yet the answer is no until Init has run.
        // Afterwards the item asked about must also be the active one, so a null item and a
        // cleared CartItem both give false.
        EXPECT_FALSE(services.IsEditedInPhotobookEditor(item)); // nothing bound yet
        editor->Init(false, false);
        EXPECT_TRUE(services.IsEditedInPhotobookEditor(item));
        EXPECT_FALSE(services.IsEditedInPhotobookEditor(nullptr));
        ActiveProductInfo().CartItem = nullptr;
        EXPECT_FALSE(services.IsEditedInPhotobookEditor(item));
    }
    // The editor withdrew itself from App when the block ended. Services is a bare pointer to a
    // local object and is cleared before that object goes out of scope.
    EXPECT_EQ(App.PhotoBookEditor, nullptr);
    App.Services = nullptr;
}

} // namespace
} // namespace woc::test
