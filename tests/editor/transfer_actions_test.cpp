// The photo book editor's transfer actions, run through their handlers with the selections of
// fake template views: a background for every page, a background for the current element's
// area, a layout for one side of the shown page, a layout for the following pages after the
// question, a cover layout and a cover colour (with the inner cover backgrounds that follow it).
#include "editor/photobook/photobook_editor.h"

#include "fake_template_views.h"

#include "app/catalogue/active_product.h"
#include "app/core/woc_app.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/picture_area.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/picture_actions.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/server/image_server.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

namespace woc {
namespace {

// The answers the dialog callback gives back: with kMrOk the handler goes on, with kMrCancel it
// stops before it changes a page.
constexpr int kMrOk = 1;
constexpr int kMrCancel = 2;

template <class Area>
void Place(Area* area, double hcenter, double vcenter, double hsize, double vsize)
{
    area->HCenter = hcenter;
    area->VCenter = vcenter;
    area->HSize = hsize;
    area->VSize = vsize;
}

TPrintDef* AddArea(TPageDef* page, double centre, double width, int32_t tag)
{
    auto area = std::make_unique<TPrintDef>(page);
    Place(area.get(), centre, 100, width, 200);
    area->Tag = tag;
    return page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
}

// A photo book of five double pages of 400 x 200 mm: the cover and pages 1, 3 and 4 with one
// area over the spread, page 2 with a left and a right half. The designer shows pages offscreen.
// The editor with its list re-reads counted instead of read from files the test has not.
class TCountingEditor : public TPhotoBookBase {
public:
    using TPhotoBookBase::TPhotoBookBase;
    // The handlers cross over: a new cover layout has the cover backgrounds read again, a new
    // cover colour the cover layouts. The counters show that a handler asked for this, and a run
    // without a selection must leave them at 0.
    void LoadCoverLayouts() override { ++CoverLayoutReloads; }
    void LoadCoverBackgrounds() override { ++CoverColourReloads; }
    QStringList SelectedPictureFiles() override { return PictureFiles; }
    QStringList PictureFiles;
    int CoverLayoutReloads = 0;
    int CoverColourReloads = 0;
};

// A test puts its choice into Views or PictureFiles, shows a page if the handler needs one, runs
// the handler by name and then reads the editor's document and undo buffer. App and Views are
// declared before the editor that uses them and so outlive it.
class TransferActionsTest : public ::testing::Test {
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
        // The active product isn't part of the fixture, so it is cleared here and again in
        // TearDown to keep one test's product out of the next.
        ActiveProductInfo().Clear();

        Editor = std::make_unique<TCountingEditor>(std::make_unique<TEditorApplication>(App));
        Editor->SetTemplateViews(&Views);
        auto book = std::make_unique<TPhotoBookDef>();
        // Page 0 gets tag 0x4 and the cover flag, the others 0x7. Page 2 alone gets halves, 0 to
        // 200 and 200 to 400 mm, so tests can pick either kind of spread.
        for (int p = 0; p < 5; ++p) {
            auto page = std::make_unique<TPageDef>(book.get());
            Place(page.get(), 200, 100, 400, 200);
            page->Tag = p == 0 ? 0x4 : 0x7;
            page->IsCover = p == 0;
            TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
            if (p == 2) {
                AddArea(raw, 100, 200, 0x1);
                AddArea(raw, 300, 200, 0x2);
            } else {
                AddArea(raw, 200, 400, 0x4);
            }
        }
        Editor->FDocument = std::move(book);
        Editor->BindActions();
    }
    void TearDown() override
    {
        // The designer points at a page of the editor's document, so it has to let go before the
        // editor and its document are destroyed.
        Designer.SetPageDef(nullptr);
        Editor.reset();
        ActiveProductInfo().Clear();
        // m_resources is declared after App and so destroyed before it; clearing the pointer keeps
        // App from holding on to a destroyed manager.
        App.Resources = nullptr;
        FreeServers();
    }

    QString Picture(const QString& name)
    {
        const QString file = m_program.filePath(name);
        if (!QFileInfo::exists(file)) {
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            EXPECT_TRUE(image.save(file));
        }
        return file;
    }
    // Page and Print read the document anew on each call, which matters after Undo and Redo, when
    // an earlier pointer may belong to a replaced page.
    TPageDef* Page(int index) const { return Editor->FDocument->Pages.GetItem(index); }
    TPrintDef* Print(int page, int area = 0) const { return Page(page)->PrintDefs.GetItem(area); }
    // Takes the base type so that it works for a page's own background as well as a print area's,
    // and gives an empty string when there is none.
    static std::string Background(const TAreaDef* area)
    {
        return QFileInfo(area->Photo->File).fileName().toStdString();
    }
    TPictureDef* AddFrame(TPrintDef* print, double x)
    {
        TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        frame->SetRect(x, 100, 40, 30);
        return frame;
    }
    void ShowPage(int index)
    {
        // The factory and the undo buffer are in place before the page is set, so that the areas
        // shown for it come from this factory and changes land in the editor's buffer. The
        // editor's index and the designer's page are set separately and must name the same page.
        Designer.AreaFactory = PictureAreaFactory();
        Designer.resize(440, 240);
        Designer.show();
        Designer.UndoBuffer = Editor->FUndoBuffer.get();
        Editor->AttachPageControls({.ProductDesigner = &Designer});
        Editor->SetCurrentPageIndex(index);
        Designer.SetPageDef(Page(index));
    }
    // True doesn't mean that the handler changed anything: runs without a usable selection return
    // true as well, so the tests also look at the document or the undo buffer.
    bool Run(const char* handler) { return Editor->Actions().RunHandler(handler); }
    // Undo and redo replace pages by copies: the designer lets go of its page first.
    void Undo()
    {
        // The designer stays without a page afterwards, so a test calls ShowPage again before the
        // next handler that works on the shown page.
        Designer.SetPageDef(nullptr);
        Editor->FUndoBuffer->Undo();
    }
    void Redo()
    {
        Designer.SetPageDef(nullptr);
        Editor->FUndoBuffer->Redo();
    }
    // A layout the layout view offers: `width` mm wide, usage `tag`, empty frames at the centres.
    TPrintDef* Layout(double width, int32_t tag, const std::vector<double>& frames)
    {
        auto layout = std::make_unique<TPrintDef>(nullptr);
        Place(layout.get(), width / 2, 100, width, 200);
        layout->Tag = tag;
        for (double x : frames)
            AddFrame(layout.get(), x);
        // The editor owns the layout. When FLayouts grows, only the unique_ptrs move, so pointers
        // returned earlier stay valid.
        Editor->FLayouts.push_back(std::move(layout));
        return Editor->FLayouts.back().get();
    }

    TWOCApp App;
    test::TFakeTemplateViews Views;
    std::unique_ptr<TCountingEditor> Editor;
    TProductDesigner Designer;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(TransferActionsTest, ABackgroundForAllPagesLeavesTheCoverAndIsOneStep)
{
    // Both views' selections: the stock backgrounds and the picture source.
    struct Case {
        const char* Handler;
        bool FromPictures;
    } cases[] = {{"ActionTransferBkGndToAllExecute", false}, {"ActionTransferPicToBkGndToAllExecute", true}};
    const QString stock = Picture("stock.png");
    const QString cover = Picture("cover.png");
    Print(0)->SetBackgroundPhoto(cover);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Handler);
        // One of the two sources has a selection in each case, so a handler reading the wrong one
        // would find nothing. With two stock files selected the first is used: stock.png arrives
        // on the pages, not other.png.
        Views.BackgroundFiles = c.FromPictures ? QStringList() : QStringList{stock, Picture("other.png")};
        Editor->PictureFiles = c.FromPictures ? QStringList{stock} : QStringList();
        ASSERT_TRUE(Run(c.Handler));
        EXPECT_EQ(Background(Print(0)), "cover.png") << "the cover keeps its own";
        for (int p = 1; p < 5; ++p)
            for (int a = 0; a < Page(p)->PrintDefs.Count(); ++a)
                EXPECT_EQ(Background(Print(p, a)), "stock.png") << "page " << p << " area " << a;
        // Positions count from 0, so 0 after changing five areas on four pages means that a single
        // step was recorded.
        ASSERT_EQ(Editor->FUndoBuffer->GetPosition(), 0);
        EXPECT_EQ(Editor->FUndoBuffer->GetUndoCaption(), QStringLiteral("Adopt background for all pages."));
        Undo();
        for (int p = 1; p < 5; ++p)
            for (int a = 0; a < Page(p)->PrintDefs.Count(); ++a)
                EXPECT_EQ(Background(Print(p, a)), "") << "page " << p << " area " << a;
        EXPECT_EQ(Background(Print(0)), "cover.png");
        // Undo leaves the step available for redo; clearing the buffer lets the next case expect
        // position 0 again.
        Editor->FUndoBuffer->Clear();
    }

    // A selection that is no file does nothing.
    Views.BackgroundFiles = QStringList{QString()};
    ASSERT_TRUE(Run("ActionTransferBkGndToAllExecute"));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0);
}

TEST_F(TransferActionsTest, ABackgroundForTheCurrentElementGoesToTheNextAreaWithoutOne)
{
    const QString old = Picture("old.png");
    const QString stock = Picture("stock.png");
    Print(2, 0)->SetBackgroundPhoto(old);
    // The frame makes the left half the current element's area, which already has a background.
    // The right half has none and is therefore the first choice.
    TPictureDef* frame = AddFrame(Print(2, 0), 50);
    ShowPage(2);
    Designer.SelectArea(Designer.FindArea(frame), false);
    ASSERT_NE(Designer.GetCurrentElement(), nullptr);
    QStringList& selected = Views.BackgroundFiles;
    selected = QStringList{stock, Picture("other.png")};

    // Two selected backgrounds: none is meant.
    ASSERT_TRUE(Run("ActionTransferBkGndExecute"));
    // Unlike the handler for all pages, which takes the first of several files, this one wants
    // exactly one.
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0);

    selected = QStringList{stock};
    ASSERT_TRUE(Run("ActionTransferBkGndExecute"));
    EXPECT_EQ(Background(Print(2, 0)), "old.png") << "the element's area keeps its background";
    EXPECT_EQ(Background(Print(2, 1)), "stock.png");
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);

    // Every area has one now: the element's own area takes it.
    selected = QStringList{Picture("next.png")};
    ASSERT_TRUE(Run("ActionTransferBkGndExecute"));
    EXPECT_EQ(Background(Print(2, 0)), "next.png");
    EXPECT_EQ(Background(Print(2, 1)), "stock.png");
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 2);
}

TEST_F(TransferActionsTest, ABackgroundForBothSidesIsOneStepPerArea)
{
    const QString stock = Picture("stock.png");
    Views.BackgroundFiles = QStringList{stock};
    // Steps follows the number of different areas: the halves of page 2 take one step each, while
    // on page 3 both sides lead to area 0, which is written once.
    struct Case {
        const char* Name;
        int Page;
        int Steps;
    } cases[] = {{"a left and a right half", 2, 2}, {"one area: no second step for the same area", 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowPage(c.Page);
        Editor->FUndoBuffer->Clear();
        ASSERT_TRUE(Run("ActionAssignBackgroundBothSidesExecute"));
        EXPECT_EQ(Editor->FUndoBuffer->GetCount(), c.Steps);
        for (int a = 0; a < Page(c.Page)->PrintDefs.Count(); ++a)
            EXPECT_EQ(Background(Print(c.Page, a)), "stock.png") << "area " << a;
    }
}

TEST_F(TransferActionsTest, ALayoutForTheRightSideGoesToTheOnlyAreaOfAPage)
{
    // Target is the index of the area that should receive the layout: 0 where one area serves both
    // sides, 1 for the right half of page 2.
    struct Case {
        const char* Name;
        int Page;
        double Width;
        int32_t Tag;
        int Target;
    } cases[] = {
        {"one area over the spread", 3, 400, 0x4, 0},
        {"a left and a right half", 2, 200, 0x2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrintDef* layout = Layout(c.Width, c.Tag, {40, 100, 160});
        Views.Layouts = {layout};
        // Marked on all areas beforehand, so that the cleared flag on the target can be told from
        // the kept one on the other half.
        for (int a = 0; a < Page(c.Page)->PrintDefs.Count(); ++a)
            Print(c.Page, a)->FinishedInFreePageMode = true;
        ShowPage(c.Page);
        // The buffer isn't cleared between the cases, so the new step is counted from this
        // starting value.
        const int before = Editor->FUndoBuffer->GetCount();
        ASSERT_TRUE(Run("ActionAssignLayoutRightExecute"));
        EXPECT_EQ(Editor->FUndoBuffer->GetCount(), before + 1);
        ASSERT_GT(Page(c.Page)->PrintDefs.Count(), c.Target);
        EXPECT_EQ(Print(c.Page, c.Target)->PictureDefs.Count(), 3) << "the layout's frames";
        EXPECT_FALSE(Print(c.Page, c.Target)->FinishedInFreePageMode);
        if (c.Target == 1) {
            EXPECT_EQ(Print(c.Page, 0)->PictureDefs.Count(), 0) << "the left half stays as it was";
            EXPECT_TRUE(Print(c.Page, 0)->FinishedInFreePageMode);
        }
    }
}

TEST_F(TransferActionsTest, ALayoutGoesToTheCurrentPrintArea)
{
    struct Case {
        const char* Name;
        int Current;
        int32_t Tag;
        int Other;
    } cases[] = {{"the right half current", 1, 0x2, 0}, {"the left half current", 0, 0x1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrintDef* layout = Layout(200, c.Tag, {60, 140});
        Views.Layouts = {layout};
        ShowPage(2);
        Designer.SetCurrentPrintAreaIndex(c.Current);
        ASSERT_TRUE(Run("ActionTransferLayoutExecute"));
        ASSERT_EQ(Page(2)->PrintDefs.Count(), 2);
        EXPECT_EQ(Print(2, c.Current)->PictureDefs.Count(), 2);
        EXPECT_EQ(Print(2, c.Other)->PictureDefs.Count(), 0);
        // Leaves both halves without frames for the next case, in which the other half must stay
        // at 0.
        Undo();
    }
}

TEST_F(TransferActionsTest, TheBackgroundOfThePopupsPrintAreaIsRemoved)
{
    Print(2, 0)->SetBackgroundPhoto(Picture("left.png"));
    Print(2, 1)->SetBackgroundPhoto(Picture("right.png"));
    ShowPage(2);
    QMenu menu;
    // The remove action belongs to the menu whose popup point is remembered further down. Until
    // then the handler has no print area to work on and records no step.
    menu.addAction(Editor->Actions().Action(TEditorAction::ActionBkgndRemove));
    ASSERT_TRUE(Run("ActionBkgndRemoveExecute"));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0) << "no popup was opened";

    // Index 1 is the right half, so right.png goes and left.png stays. The area comes from the
    // page the designer shows, so ShowPage has to run first.
    Editor->PopupPoints().Remember(&menu, Designer.GetPageArea()->PrintAreas()[1].get(), {10, 10});
    ASSERT_TRUE(Run("ActionBkgndRemoveExecute"));
    EXPECT_EQ(Background(Print(2, 0)), "left.png");
    EXPECT_EQ(Background(Print(2, 1)), "");
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    Undo();
    EXPECT_EQ(Background(Print(2, 1)), "right.png");
}

TEST_F(TransferActionsTest, ALayoutForTheFollowingPagesAsksAndIsOneStep)
{
    TPrintDef* layout = Layout(400, 0x4, {100, 300});
    Views.Layouts = {layout};
    QByteArray asked;
    std::vector<TAppMsgDlgBtn> buttons;
    int answer = kMrCancel;
    // The callback captures by reference: answer can change between runs without a new callback,
    // and asked and buttons hold the latest question.
    App.DialogCallback = [&](const QByteArray& text, const TMessageDialogParams& params) {
        asked = text;
        buttons = params.Buttons;
        return answer;
    };
    // No page is shown in the designer here; the handler works from the current page index, so
    // pages 2, 3 and 4 change and page 1 does not.
    Editor->SetCurrentPageIndex(2);
    ASSERT_TRUE(Run("ActionTransferLayoutToAllExecute"));
    EXPECT_EQ(asked.toStdString(),
              "The selected layout is taken over for all album pages starting from the indicated double page. "
              "Please note that possibly surplus picture/texts cannot be carried over. Would you like to continue?");
    EXPECT_EQ(buttons, (std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bOK, TAppMsgDlgBtn::bCancel}));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0) << "cancelled";

    answer = kMrOk;
    ASSERT_TRUE(Run("ActionTransferLayoutToAllExecute"));
    ASSERT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    EXPECT_EQ(Editor->FUndoBuffer->GetUndoCaption(),
              QStringLiteral("Adopt template for this and every page thereafter."));
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 0) << "a page before the current one";
    for (int p = 2; p < 5; ++p)
        EXPECT_EQ(Print(p)->PictureDefs.Count(), 2) << "page " << p;
    Undo();
    for (int p = 2; p < 5; ++p)
        EXPECT_EQ(Print(p)->PictureDefs.Count(), 0) << "page " << p;

    // Another document speaks of pages.
    answer = kMrCancel;
    // Cleared before the document is replaced, because the recorded step was made for the old one.
    // The answer is back to Cancel, as this part looks at the wording alone.
    Editor->FUndoBuffer->Clear();
    Editor->FDocument = std::make_unique<TMultiPageDef>();
    ASSERT_TRUE(Run("ActionTransferLayoutToAllExecute"));
    EXPECT_EQ(asked.toStdString(),
              "The selected layout is applied to all pages starting with the currently active page. Please note "
              "that possibly surplus pictures/texts cannot be carried over. Would you like to continue?");

    // Without one selected layout nothing is asked.
    asked.clear();
    Views.Layouts.clear();
    ASSERT_TRUE(Run("ActionTransferLayoutToAllExecute"));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(TransferActionsTest, ACoverLayoutIsOneStepAndTheCoverColoursAreReadAgain)
{
    // The page has the document as parent but is not inserted into it. The test owns it and the
    // selection is a plain pointer, so it has to live until the handler has run.
    auto coverLayout = std::make_unique<TPageDef>(Editor->FDocument.get());
    Place(coverLayout.get(), 200, 100, 400, 200);
    TPrintDef* layout = AddArea(coverLayout.get(), 200, 400, 0x4);
    for (double x : {50.0, 200.0, 350.0})
        AddFrame(layout, x);
    std::vector<TPageDef*>& selected = Views.CoverLayouts;
    const int& reloads = Editor->CoverColourReloads;
    ShowPage(0);

    ASSERT_TRUE(Run("ActionTransferCoverLayoutExecute"));
    EXPECT_EQ(reloads, 0) << "nothing selected, nothing done";

    selected = {coverLayout.get()};
    ASSERT_TRUE(Run("ActionTransferCoverLayoutExecute"));
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 3);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(layout->PictureDefs.Count(), 3) << "the offered layout stays as it is";
    Undo();
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 0);
}

TEST_F(TransferActionsTest, ACoverColourChangesTheCoverAndItsInnerPagesAsOneStep)
{
    // Cover colours with and without an inner variant beside them.
    const QString blue = Picture("blue.png");
    // The inner variant is found by its name: blue.png goes with blue_InnerLeft.png in the same
    // folder. red.png gets no such file, which makes the second case.
    Picture("blue_InnerLeft.png");
    const QString red = Picture("red.png");
    for (const QString& file : {blue, red}) {
        auto colour = std::make_unique<TPageDef>(Editor->FDocument.get());
        Place(colour.get(), 200, 100, 400, 200);
        colour->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        Editor->FCoverBackgrounds.push_back(std::move(colour));
    }
    const QString grey = Picture("grey.png");
    const QString inner = Picture("inner.png");
    // These are the pages' own backgrounds, not those of their print areas. Page 2 gets the same
    // inner.png as pages 1 and 4, so it can show that a page between them is left alone.
    for (int p : {0, 1, 2, 4})
        Page(p)->Photo->SetPhotoFile(p == 0 ? grey : inner, p == 0 ? grey : inner, false, QString(), paOutsideDefault,
                                     false);
    int& selected = Views.CoverColor;
    const int& reloads = Editor->CoverLayoutReloads;
    ShowPage(1);

    // The view's initial value stands for no colour. The selection is an index into
    // FCoverBackgrounds, where 0 is blue and 1 is red, so 0 is already a real choice.
    ASSERT_TRUE(Run("ActionTransferCoverColorExecute"));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0) << "no colour selected";
    EXPECT_EQ(reloads, 0);

    selected = 0;
    ASSERT_TRUE(Run("ActionTransferCoverColorExecute"));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(Background(Page(0)), "blue.png");
    // With five pages the inner cover pages are 1 and 4, the first after the cover and the last.
    EXPECT_EQ(Background(Page(1)), "blue_InnerLeft.png");
    EXPECT_EQ(Background(Page(4)), "blue_InnerLeft.png");
    EXPECT_EQ(Background(Page(2)), "inner.png") << "an inner page in between";
    // The cover and both inner pages share one step, so a single undo restores grey.png and
    // inner.png together.
    ASSERT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    EXPECT_EQ(Editor->FUndoBuffer->GetUndoCaption(), QStringLiteral("Adopt cover color"));
    Undo();
    EXPECT_EQ(Background(Page(0)), "grey.png");
    EXPECT_EQ(Background(Page(1)), "inner.png");
    EXPECT_EQ(Background(Page(4)), "inner.png");
    Redo();
    EXPECT_EQ(Background(Page(0)), "blue.png");
    EXPECT_EQ(Background(Page(1)), "blue_InnerLeft.png");

    // A colour without an inner variant leaves the inner cover pages without a background.
    ShowPage(1);
    selected = 1;
    ASSERT_TRUE(Run("ActionTransferCoverColorExecute"));
    EXPECT_EQ(Background(Page(0)), "red.png");
    EXPECT_EQ(Background(Page(1)), "");
    EXPECT_EQ(Background(Page(4)), "");
}

} // namespace
} // namespace woc
