// Undo and redo through the editor (inside the document-change bracket, the linked pictures kept
// in step) and the auto-save interval and tick.
#include "app/core/app_clock.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/photobook_editor.h"
#include "fake_template_views.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

namespace woc::test {
namespace {

struct TRecorder {
    QStringList Calls;
};

// The editor whose cover colour list is re-read as the test says (the test has no colour file) and
// whose auto-saves are counted.
class TColourReadingEditor : public TPhotoBookBase {
public:
    using TPhotoBookBase::TPhotoBookBase;
    using TPhotoBookBase::FChangeLocked;
    using TPhotoBookBase::FDesignerAttached;
    void LoadCoverBackgrounds() override
    {
        if (ReadColours)
            ReadColours();
    }
    void AutoSave() override { ++AutoSaves; }
    std::function<void()> ReadColours;
    int AutoSaves = 0;
};

class TFakeDesigner : public IEditorDesigner {
public:
    explicit TFakeDesigner(TRecorder& r) : m_r(r) {}
    int CurrentPrintAreaIndex() const override { return 0; }
    TGraphicDef* CurrentElementDef() const override { return nullptr; }
    bool CurrentElementIsPicture() const override { return false; }
    void DetachPage() override { m_r.Calls << QStringLiteral("detach"); }
    void SelectPrintArea(int index) override { m_r.Calls << QStringLiteral("select area %1").arg(index); }
    void RememberSelection(TEditingContext* context) override
    {
        const auto* designer = dynamic_cast<TProductDesignerEditingContext*>(context);
        m_r.Calls << QStringLiteral("remember page %1").arg(designer ? designer->PageIndex : -1);
    }
    void RestoreSelection() override { m_r.Calls << QStringLiteral("restore selection"); }

private:
    TRecorder& m_r;
};

class TFakeThumbs : public IEditorPageThumbs {
public:
    explicit TFakeThumbs(TRecorder& r) : m_r(r) {}
    int Count() const override { return 3; }
    void Rebuild(bool) override { m_r.Calls << QStringLiteral("rebuild"); }
    void RefreshAll() override {}
    void Select(int) override {}
    void ClearStateImage(int) override {}

private:
    TRecorder& m_r;
};

// Sets the frame's photo file; undo puts the previous one back. Its context names the page.
class TSetFileCommand : public TCommand {
public:
    TSetFileCommand(TUndoBuffer* buffer, TRecorder& r, TPictureDef* frame, const QString& file, int pageIndex)
        : TCommand(buffer, MakeContext(pageIndex)), m_r(r), m_frame(frame), m_file(file)
    {
    }
    // Runs in the first run once the file is set, as the designer reports a change of its page.
    std::function<void()> Reported;

protected:
    void AfterExecute() override {}
    void DoExecute() override
    {
        m_r.Calls << QStringLiteral("do");
        m_previous = m_frame->Photo->File;
        m_frame->Photo->File = m_file;
        if (Reported && !GetIsRedo())
            Reported();
    }
    void DoUndo() override
    {
        m_r.Calls << QStringLiteral("undo");
        m_frame->Photo->File = m_previous;
    }

private:
    static std::unique_ptr<TEditingContext> MakeContext(int pageIndex)
    {
        auto context = std::make_unique<TProductDesignerEditingContext>();
        context->PageIndex = pageIndex;
        return context;
    }
    TRecorder& m_r;
    TPictureDef* m_frame;
    QString m_file;
    QString m_previous;
};

class PhotoBookUndoTest : public ::testing::Test {
protected:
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
        InstallScriptedDialogs(App, Asked, {1});
        Editor = std::make_unique<TColourReadingEditor>(std::make_unique<TEditorApplication>(App));
        Editor->FDocument = std::make_unique<TPhotoBookDef>();
        for (int i = 0; i < 3; ++i) {
            auto page = std::make_unique<TPageDef>(Editor->FDocument.get());
            page->HCenter = 127;
        page->VCenter = 63.5;
        page->HSize = 254;
        page->VSize = 127;
            TPageDef* raw = Editor->FDocument->Pages.GetItem(Editor->FDocument->InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HCenter = 127;
        area->VCenter = 63.5;
        area->HSize = 254;
        area->VSize = 127;
            TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
            print->InsertPictureDef(nullptr, -1);
        }
        Editor->FDesignerAttached = true;
        Editor->SetDesignerLink(std::make_unique<TFakeDesigner>(Recorder));
        Editor->SetPageThumbsLink(std::make_unique<TFakeThumbs>(Recorder));
    }
    void TearDown() override
    {
        Editor.reset();
        App.Resources = nullptr;
        SetAppClock({});
    }

    TPictureDef* Frame(int page) { return Editor->FDocument->Pages.GetItem(page)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0); }

    // Links the frame of page 1 (A) with the cover's frame (B).
    void LinkPictures()
    {
        auto a = std::make_shared<TPictureReference>(Editor->FDocument.get());
        a->SetPicture(Frame(1));
        a->PageIndex = 1;
        auto b = std::make_shared<TPictureReference>(Editor->FDocument.get());
        b->SetPicture(Frame(0));
        b->PageIndex = 0;
        Editor->FDocument->SetLinkedPicture1(a);
        Editor->FDocument->SetLinkedPicture2(b);
    }

    void Run(TPictureDef* frame, const QString& file, int pageIndex)
    {
        ExecuteCommand(std::make_unique<TSetFileCommand>(Editor->FUndoBuffer.get(), Recorder, frame, file, pageIndex));
    }
    // The step as the customer makes it in the designer on the shown page: the designer reports
    // the change while the step runs.
    void Change(TPictureDef* frame, const QString& file, int pageIndex)
    {
        Editor->SetCurrentPageIndex(pageIndex);
        auto step = std::make_unique<TSetFileCommand>(Editor->FUndoBuffer.get(), Recorder, frame, file, pageIndex);
        step->Reported = [this] { Editor->DesignerChange(nullptr); };
        ExecuteCommand(std::move(step));
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    TRecorder Recorder;
    std::unique_ptr<TColourReadingEditor> Editor;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(PhotoBookUndoTest, UndoAndRedoRunInsideTheDocumentChangeBracket)
{
    Run(Frame(2), QStringLiteral("/photos/new.jpg"), 2);
    Recorder.Calls.clear();
    Editor->SetModified(false);

    Editor->ActionUndoExecute();
    ASSERT_GE(Recorder.Calls.size(), 3);
    EXPECT_EQ(Recorder.Calls.indexOf(QStringLiteral("detach")), 0);
    EXPECT_EQ(Recorder.Calls.indexOf(QStringLiteral("undo")), 1);
    EXPECT_GT(Recorder.Calls.indexOf(QStringLiteral("rebuild")), 1);
    EXPECT_TRUE(Frame(2)->Photo->File.isEmpty());
    // The step's selection is kept while the page is away and selected once it shows again.
    EXPECT_GT(Recorder.Calls.indexOf(QStringLiteral("remember page 2")), 0);
    EXPECT_EQ(Recorder.Calls.last(), QStringLiteral("restore selection"));

    Recorder.Calls.clear();
    Editor->ActionRedoExecute();
    EXPECT_EQ(Recorder.Calls.indexOf(QStringLiteral("detach")), 0);
    EXPECT_EQ(Recorder.Calls.indexOf(QStringLiteral("do")), 1);
    EXPECT_GT(Recorder.Calls.indexOf(QStringLiteral("rebuild")), 1);
    EXPECT_EQ(Recorder.Calls.last(), QStringLiteral("restore selection"));
    EXPECT_EQ(Frame(2)->Photo->File, QStringLiteral("/photos/new.jpg"));
    EXPECT_TRUE(Editor->GetModified());
}

TEST_F(PhotoBookUndoTest, NothingIsUndoneWhileAChangeHoldsTheDocument)
{
    Run(Frame(2), QStringLiteral("/photos/new.jpg"), 2);
    Editor->FChangeLocked = true;
    Editor->ActionUndoExecute();
    EXPECT_EQ(Frame(2)->Photo->File, QStringLiteral("/photos/new.jpg"));
    Editor->FChangeLocked = false;
}

// A change of a linked frame reaches the other one as a part of the same step: undo gives back
// both frames as they were before the step (also a pair that was not in step then), redo both as
// the step left them. A step on the page of linked picture B refreshes the cover colour view
// without losing its selection, when it is made and when it is undone or redone.
TEST_F(PhotoBookUndoTest, AChangeOfALinkedPictureReachesTheOtherAndItsUndoGivesBothBack)
{
    LinkPictures();
    Frame(0)->Photo->File = QStringLiteral("/photos/cover.jpg");
    TFakeTemplateViews views{&Recorder.Calls};
    views.CoverColor = 2;
    Editor->SetTemplateViews(&views);
    Editor->ReadColours = [&] {
        Recorder.Calls << QStringLiteral("load colours");
        views.CoverColor = -1; // re-reading loses the selection
    };
    const auto coloursReadAgain = [&] {
        const bool read = Recorder.Calls.contains(QStringLiteral("load colours"))
                          && Recorder.Calls.contains(QStringLiteral("select colour 2")) && views.CoverColor == 2;
        Recorder.Calls.clear();
        return read;
    };
    Change(Frame(0), QStringLiteral("/photos/other.jpg"), 0);
    EXPECT_EQ(Frame(1)->Photo->File, QStringLiteral("/photos/other.jpg"));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1) << "the copy is no step of its own";
    EXPECT_TRUE(coloursReadAgain());

    // A was empty before the step (a book whose pair was never brought in step).
    Editor->ActionUndoExecute();
    EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/photos/cover.jpg"));
    EXPECT_TRUE(Frame(1)->Photo->File.isEmpty());
    EXPECT_TRUE(coloursReadAgain());
    Editor->ActionRedoExecute();
    EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/photos/other.jpg"));
    EXPECT_EQ(Frame(1)->Photo->File, QStringLiteral("/photos/other.jpg"));
    EXPECT_TRUE(coloursReadAgain());

    // A change of A reaches B and leaves the cover colours alone.
    Change(Frame(1), QStringLiteral("/photos/inner.jpg"), 1);
    EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/photos/inner.jpg"));
    Editor->ActionUndoExecute();
    EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/photos/other.jpg"));
    EXPECT_EQ(Frame(1)->Photo->File, QStringLiteral("/photos/other.jpg"));
    Editor->ActionRedoExecute();
    EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/photos/inner.jpg"));
    EXPECT_EQ(Frame(1)->Photo->File, QStringLiteral("/photos/inner.jpg"));
    EXPECT_FALSE(Recorder.Calls.contains(QStringLiteral("load colours")));

    // Emptying a linked frame leaves the other one's picture; its undo fills only the emptied one.
    Change(Frame(1), QString(), 1);
    EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/photos/inner.jpg"));
    Editor->ActionUndoExecute();
    EXPECT_EQ(Frame(1)->Photo->File, QStringLiteral("/photos/inner.jpg"));
    EXPECT_EQ(Editor->FUndoBuffer->GetPosition(), 1);
}

// The linked frames show the same picture, each placed in its own frame: an undo of a step on
// either page that left the picture as it was keeps the other frame's placement, and an empty
// linked frame stays empty.
TEST_F(PhotoBookUndoTest, UndoNextToALinkedPictureKeepsTheOtherFramesPlacement)
{
    LinkPictures();
    for (int page : {0, 1})
        Frame(page)->Photo->File = QStringLiteral("/photos/shared.jpg");
    Frame(0)->Photo->SetHCenter(123);
    Frame(1)->Photo->SetHCenter(45);
    struct TCase {
        const char* Name;
        int StepPage;
    } cases[] = {{"a step on A's page", 1}, {"a step on B's page", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Run(Frame(2), QStringLiteral("/photos/new.jpg"), c.StepPage);
        Editor->ActionUndoExecute();
        EXPECT_EQ(Frame(0)->Photo->GetHCenter(), 123);
        EXPECT_EQ(Frame(1)->Photo->GetHCenter(), 45);
        Editor->ActionRedoExecute();
        EXPECT_EQ(Frame(0)->Photo->GetHCenter(), 123);
        EXPECT_EQ(Frame(1)->Photo->GetHCenter(), 45);
    }
    // An empty cover stays empty when the undone step left A's picture alone.
    Frame(0)->Photo->File.clear();
    Run(Frame(2), QStringLiteral("/photos/newer.jpg"), 1);
    Editor->ActionUndoExecute();
    EXPECT_TRUE(Frame(0)->Photo->File.isEmpty());
    Editor->ActionRedoExecute();
    EXPECT_TRUE(Frame(0)->Photo->File.isEmpty());
}

// A saved book holds a copy of the picture for each linked frame: a change on one page that
// leaves both linked pictures as they were brings nothing across, each frame keeps its own copy
// and placement (the change's undo step holds that page only). A new picture in a linked frame
// still reaches its partner.
TEST_F(PhotoBookUndoTest, AChangeBesideALinkedPictureLeavesItsPartnerAlone)
{
    LinkPictures();
    Frame(0)->Photo->File = QStringLiteral("/book-files/File_001.jpg");
    Frame(1)->Photo->File = QStringLiteral("/book-files/File_002.jpg");
    Frame(0)->Photo->SetHCenter(123);
    Frame(1)->Photo->SetHCenter(45);
    struct TCase {
        const char* Name;
        int Page;
    } cases[] = {{"on A's page", 1}, {"on B's page (the cover)", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Editor->SetCurrentPageIndex(c.Page);
        Run(Frame(2), QStringLiteral("/photos/new.jpg"), c.Page);
        Editor->DesignerChange(nullptr);
        EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/book-files/File_001.jpg"));
        EXPECT_EQ(Frame(1)->Photo->File, QStringLiteral("/book-files/File_002.jpg"));
        EXPECT_EQ(Frame(0)->Photo->GetHCenter(), 123);
        EXPECT_EQ(Frame(1)->Photo->GetHCenter(), 45);
    }

    // The customer gives A another picture on its page: the cover shows it too.
    Editor->SetCurrentPageIndex(1);
    Run(Frame(1), QStringLiteral("/photos/inner.jpg"), 1);
    Editor->DesignerChange(nullptr);
    EXPECT_EQ(Frame(0)->Photo->File, QStringLiteral("/photos/inner.jpg"));
}

TEST(AutoSaveIntervalTest, RegistryThenSettingThenFifteenMinutes)
{
    struct TCase {
        const char* name;
        std::optional<QByteArray> registry;
        std::optional<QByteArray> setting;
        int minutes;
    };
    const TCase cases[] = {
        {"registry 0 disables", QByteArray("0"), QByteArray("15"), 0},
        {"registry wins", QByteArray(" 5 "), QByteArray("30"), 5},
        {"registry absent", std::nullopt, QByteArray("30"), 30},
        {"registry garbage", QByteArray("soon"), QByteArray("30"), 30},
        {"registry empty", QByteArray(""), QByteArray("7"), 7},
        {"both absent", std::nullopt, std::nullopt, 15},
        {"setting garbage", std::nullopt, QByteArray("x"), 15},
        {"negative", QByteArray("-3"), std::nullopt, -3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutoSaveIntervalMinutes(c.registry, c.setting), c.minutes);
    }
    const qint64 minute = 60000;
    EXPECT_TRUE(AutoSaveDue(true, 5, 0, 5 * minute));
    EXPECT_FALSE(AutoSaveDue(true, 5, 0, 5 * minute - 1));
    EXPECT_FALSE(AutoSaveDue(false, 5, 0, 50 * minute));
    EXPECT_FALSE(AutoSaveDue(true, 0, 0, 50 * minute));
    EXPECT_FALSE(AutoSaveDue(true, -3, 0, 50 * minute));
}

TEST_F(PhotoBookUndoTest, AutoSaveTickSavesOnceTheIntervalPassed)
{
    const int& saves = Editor->AutoSaves;
    const QDateTime start = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00"), Qt::ISODate);
    QDateTime now = start;
    SetAppClock([&] { return now; });
    Editor->RestartAutoSaveTimer();
    EXPECT_TRUE(Editor->AutoSaveTimer()->isActive());
    Editor->SetModified(true);

    now = start.addSecs(14 * 60);
    Editor->AutoSaveTimerTick();
    EXPECT_EQ(saves, 0);
    now = start.addSecs(15 * 60);
    Editor->AutoSaveTimerTick();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(Editor->AutoSaveTimer()->isActive());
    // The interval starts again from the save.
    Editor->AutoSaveTimerTick();
    EXPECT_EQ(saves, 1);

    Editor->SetModified(false);
    now = start.addSecs(60 * 60);
    Editor->AutoSaveTimerTick();
    EXPECT_EQ(saves, 1);
}

} // namespace
} // namespace woc::test

namespace woc::test {
namespace {

TEST(WizardAutostartTest, FollowsTheOneFormatSettingAndEveryCondition)
{
    TWizardAutostartInput base;
    base.PhotoBook = true;
    base.AutostartSetting = true;
    base.NewBook = true;
    base.ProductSupportsWizard = true;
    base.WizardCanChangeFormat = false;
    EXPECT_TRUE(WizardStartsByItself(base));

    struct TCase {
        const char* name;
        void (*change)(TWizardAutostartInput&);
    };
    const TCase cases[] = {
        {"wizard can change the format", [](TWizardAutostartInput& i) { i.WizardCanChangeFormat = true; }},
        {"not a photo book", [](TWizardAutostartInput& i) { i.PhotoBook = false; }},
        {"autostart off", [](TWizardAutostartInput& i) { i.AutostartSetting = false; }},
        {"saved book", [](TWizardAutostartInput& i) { i.NewBook = false; }},
        {"product without wizard", [](TWizardAutostartInput& i) { i.ProductSupportsWizard = false; }},
        {"made by the wizard", [](TWizardAutostartInput& i) { i.WizardDone = true; }},
        {"registry off", [](TWizardAutostartInput& i) { i.ShowPhotobookWizard = false; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWizardAutostartInput input = base;
        c.change(input);
        EXPECT_FALSE(WizardStartsByItself(input));
    }
}

} // namespace
} // namespace woc::test
