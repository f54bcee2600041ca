// Resizing the edited photo book and stepping through its pages, on a controller without views.
#include "editor/photobook/book_size.h"

#include "app/core/woc_app.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/editor_action_rules.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "scripted_editor.h"
#include "fake_photobook_page.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_string_list.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "tests/common/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// Takes the place of the thumbnail strip: Count answers a fixed number and Select appends the
// index to the caller's vector, in call order. The vector is held by reference, so it must outlive
// the last Select call.
class TRecordingThumbs : public IEditorPageThumbs {
public:
    explicit TRecordingThumbs(int count, std::vector<int>& selected) : m_count(count), m_selected(selected) {}
    int Count() const override { return m_count; }
    void Rebuild(bool) override {}
    void RefreshAll() override {}
    void Select(int index) override { m_selected.push_back(index); }
    void ClearStateImage(int) override {}

private:
    int m_count;
    std::vector<int>& m_selected;
};

// Runs the actions on a scripted editor in a temporary project folder; the link callbacks only
// count calls or report success.
class BookSizeActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_dir.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        Editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        Editor->FUndoBuffer = std::make_unique<TUndoBuffer>(100);
        Editor->SetPage(&Page);
        Links.SelectSizeForPageCount = [this] { ++Reselections; };
        Links.Geometry = [](const TPhotobookSize&, TBookSizeGeometry&) { return true; };
    }
    void TearDown() override
    {
        // Page is declared after Editor, so it would be destroyed first. Resetting the editor here
        // drops it while the page it was given by address still exists.
        Editor.reset();
        App.Resources = nullptr;
    }

    // A double-page photo book of `pages` pages; `filledPage` gets a label on its side.
    void MakeBook(int pages, int filledPage = -1) { MakeBook(pages, std::vector<int>{filledPage}); }
    // Builds pages / 2 + 2 entries, so 30 pages give 17 entries, 0 to 16. Each holds a left area
    // tagged 0x1 and a right one tagged 0x2. The new book replaces the editor's document, so
    // pointers into the previous book must not be used afterwards.
    void MakeBook(int pages, const std::vector<int>& filledPages)
    {
        auto book = std::make_unique<TPhotoBookDef>();
        for (int e = 0; e < pages / 2 + 2; ++e) {
            auto page = std::make_unique<TPageDef>(book.get());
            page->HSize = 420;
            page->VSize = 210;
            TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
            for (int side = 0; side < 2; ++side) {
                auto area = std::make_unique<TPrintDef>(raw);
                area->HSize = area->VSize = 210;
                area->Tag = side == 0 ? 0x1 : 0x2;
                raw->InsertPrintDef(std::move(area), -1);
            }
        }
        for (int filledPage : filledPages) {
            if (filledPage < 0)
                continue;
            // Page 7 goes to entry 7 / 2 + 1 = 4 and area 7 % 2 = 1, the right side. Entry 0 is
            // never filled this way, because page 0 already lands on entry 1.
            TPrintDef* area = book->Pages.GetItem(filledPage / 2 + 1)->PrintDefs.GetItem(filledPage % 2);
            auto label = std::make_unique<TLabelDef>(area);
            label->Text->AddWide(QStringLiteral("Holiday"));
            area->InsertLabelDef(std::move(label), -1);
        }
        Editor->FDocument = std::move(book);
    }

    int Pages() const { return Editor->FDocument->GetPageCount(); }

    QTemporaryDir m_dir;
    TECResourceManager m_resources;
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TScriptedEditor> Editor;
    TBookSizeLinks Links;
    test::TFakePhotoBookPage Page;
    int PriceRefreshes() const { return Page.Count(QStringLiteral("price")); }
    int Reselections = 0;
};

// With price model 0 and no requested count (-1), the size 24-40 asks for its minimum of 24. The
// book's 30 pages already fit under 40, so the shrink is refused without a dialog or an undo step;
// the size selection is put back once and the price refreshed once.
TEST_F(BookSizeActionsTest, ARefusedShrinkKeepsTheBookAndPutsTheSizeBack)
{
    InstallScriptedDialogs(App, Asked, {kMrYes});
    MakeBook(30);
    Editor->FPriceModel = 0;
    const TPhotobookSize size(24, 0, 0, QStringLiteral("24-40"), 0, 40);
    EXPECT_FALSE(ResizeBook(*Editor, size, -1, Links));
    EXPECT_EQ(Pages(), 30);
    EXPECT_EQ(Reselections, 1);
    EXPECT_EQ(PriceRefreshes(), 1);
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0);
}

// Price model 1 aims at the maximum instead, so 30 pages become 40. The added pages must form one
// undo step, or the single Undo would not get back to 30.
TEST_F(BookSizeActionsTest, PriceModelOneGrowsAFullBookAsOneUndoStep)
{
    InstallScriptedDialogs(App, Asked, {kMrYes});
    MakeBook(30);
    Editor->FPriceModel = 1;
    const TPhotobookSize size(24, 0, 0, QStringLiteral("24-40"), 0, 40);
    ASSERT_TRUE(ResizeBook(*Editor, size, -1, Links));
    EXPECT_EQ(Pages(), 40);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Pages(), 30);
}

// 50 pages exceed the size's maximum of 40, so this shrink to 24 is not refused, but the label on
// page 30 lies beyond page 24 and brings up the question.
TEST_F(BookSizeActionsTest, ShrinkingOverEditedPagesAsksAndNoKeepsTheBook)
{
    struct TCase {
        int Answer;
        int Pages;
    };
    for (const TCase& c : {TCase{kMrNo, 50}, TCase{kMrYes, 24}}) {
        SCOPED_TRACE(c.Answer);
        Asked.clear();
        InstallScriptedDialogs(App, Asked, {c.Answer});
        MakeBook(50, 30);
        Editor->SetCurrentPageIndex(20);
        Editor->FPriceModel = 0;
        const TPhotobookSize size(24, 0, 0, QStringLiteral("24-40"), 0, 40);
        ResizeBook(*Editor, size, -1, Links);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].Text, QString::fromLatin1(kShrinkQuestion));
        EXPECT_EQ(Pages(), c.Pages);
        // The current page moved to the last page the shrink keeps.
        EXPECT_EQ(Editor->GetCurrentPageIndex(), 13);
    }
}

// Six pages make 6 / 2 + 2 = 5 entries, matching the five thumbnails, so index 4 is the last. The
// recorder does not move the current page, so the test places it before each step.
TEST_F(BookSizeActionsTest, NextOnTheLastPageShowsTheFirstAndPreviousWrapsBack)
{
    std::vector<int> selected;
    MakeBook(6);
    Editor->SetPageThumbsLink(std::make_unique<TRecordingThumbs>(5, selected));
    Editor->SetCurrentPageIndex(4);
    StepPage(*Editor, 1);
    Editor->SetCurrentPageIndex(0);
    StepPage(*Editor, -1);
    Editor->SetCurrentPageIndex(2);
    StepPage(*Editor, 1);
    EXPECT_EQ(selected, (std::vector<int>{0, 4, 3}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is restored";
}

TEST_F(BookSizeActionsTest, DeletingAllEmptyDoublePagesShrinksToTheSmallerSize)
{
    InstallScriptedDialogs(App, Asked, {kMrYes});
    // Content on pages 1-6 and 11-12: the double page of pages 8-9 is an inner empty one.
    MakeBook(50, std::vector<int>{1, 2, 3, 4, 5, 6, 11, 12});
    Editor->FPriceModel = 0;
    TPhotobookSizeList sizes;
    sizes.Add(std::make_unique<TPhotobookSize>(24, 0, 0, QStringLiteral("24-40"), 0, 40));
    sizes.Add(std::make_unique<TPhotobookSize>(42, 0, 0, QStringLiteral("42-60"), 0, 60));
    Links.Sizes = [&sizes] { return &sizes; };
    EXPECT_TRUE(CanOptimizePageCount(*Editor, Links));

    PageCountOptimization(*Editor, Links);
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked[0].Text, QString::fromLatin1(kDeleteEmptyPagesQuestion));
    EXPECT_EQ(Asked[0].Params.DontShowKey, QByteArray("PageCountOptimizationQuestionToRemoveAllEmptyDblPages"));
    EXPECT_EQ(Pages(), 40);
    EXPECT_FALSE(CanOptimizePageCount(*Editor, Links));
    // The content moved up over the empty double page.
    const TPhotoBookDef* book = Editor->GetPhotoBookDef();
    // Pages 11 and 12 began on entries 11 / 2 + 1 = 6 and 12 / 2 + 1 = 7, behind the empty entry
    // 5. Removing that entry shifts them to 5 and 6, which leaves entry 7 empty.
    EXPECT_TRUE(book->Pages.GetItem(5)->HasContent());
    EXPECT_FALSE(book->Pages.GetItem(7)->HasContent());

    // Undoing until nothing is left keeps the test independent of how many steps the optimisation
    // records. The book pointer is read again afterwards, so the same document object has to be
    // edited in place.
    while (Editor->FUndoBuffer->CanUndo())
        Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Pages(), 50);
    EXPECT_FALSE(book->Pages.GetItem(5)->HasContent());
}

// At 30 pages the end of the book is empty, so a double page can be moved and the count stays. The
// full cases fill pages 2 to 39 and leave no spare double page: model 1 grows to the next size's
// maximum of 60, model 0 adds two pages and gets 42.
TEST_F(BookSizeActionsTest, InsertingADoublePageUsesTheEmptyLastOneOrGrowsTheBookFirst)
{
    struct TCase {
        const char* Name;
        int Pages;
        int Model;
        bool FullBook;
        int PagesAfter;
    };
    const TCase cases[] = {
        {"the empty last double page moves behind the current one", 30, 0, false, 30},
        {"a full book grows to the next size first", 40, 1, true, 60},
        {"price model 0 grows by one double page", 40, 0, true, 42},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        InstallScriptedDialogs(App, Asked, {kMrYes});
        std::vector<int> filled{2, 3};
        if (c.FullBook)
            for (int p = 4; p < c.Pages; ++p)  // up to the last double page; the back page stays empty
                filled.push_back(p);
        MakeBook(c.Pages, filled);
        Editor->FUndoBuffer->Clear();
        Editor->FPriceModel = c.Model;
        TPhotobookSizeList sizes;
        sizes.Add(std::make_unique<TPhotobookSize>(24, 0, 0, QStringLiteral("24-40"), 0, 40));
        sizes.Add(std::make_unique<TPhotobookSize>(42, 0, 0, QStringLiteral("42-60"), 0, 60));
        Links.Sizes = [&sizes] { return &sizes; };
        int sizeIndex = c.Pages > 40 ? 1 : 0;
        TBookPageActions page(*Editor, Links);
        // One local integer plays the size box. Reading and selecting share it, so a size chosen
        // during the action is what the next read returns.
        page.SizeIndex = [&sizeIndex] { return sizeIndex; };
        page.SelectSizeIndex = [&sizeIndex](int index) { sizeIndex = index; };
        TEditorActions actions;
        page.Install(actions);
        Editor->SetCurrentPageIndex(1);

        ASSERT_TRUE(actions.RunHandler("ActionPageAddExecute"));
        EXPECT_EQ(Pages(), c.PagesAfter);
        // The new empty double page stands behind page entry 1; the content moved one on.
        const TPhotoBookDef* book = Editor->GetPhotoBookDef();
        EXPECT_TRUE(book->Pages.GetItem(2)->IsEmpty(true));
        EXPECT_TRUE(book->Pages.GetItem(3)->HasContent());
        // Growing and inserting count as one step, so in the second case a single Undo goes from
        // 60 pages back to 40 and also returns the content to entry 2.
        EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
        Editor->FUndoBuffer->Undo();
        EXPECT_EQ(Pages(), c.Pages);
        EXPECT_TRUE(book->Pages.GetItem(2)->HasContent());
    }
}

// Pages 2 to 39 are filled, so no empty double page is left at the end to move, and the two cases
// differ only in MaxPageCount.
TEST_F(BookSizeActionsTest, AFullBookOffersInsertingUntilItsMaximumPageCount)
{
    // The rules count the book's maximum in page-list entries, as they count the list.
    struct TCase {
        const char* Name;
        int MaxPages;
        bool Enabled;
    };
    const TCase cases[] = {
        {"room up to 120 pages", 120, true},
        {"at its 40 pages", 40, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> filled;
        for (int p = 2; p < 40; ++p)
            filled.push_back(p);
        MakeBook(40, filled);
        Editor->GetPhotoBookDef()->MaxPageCount = c.MaxPages;
        Editor->SetCurrentPageIndex(2);
        // UpdateEditorActions gets this snapshot and not the editor, so the maximum and the
        // current page have to be set before it is taken.
        TEditorSnapshot s = Editor->MakeSnapshot();
        ASSERT_TRUE(s.IsPhotoBook);
        // What the page's views would add: a designer showing the page, the strip, a chosen size.
        s.DesignerBound = s.DesignerShowsPage = s.DesignerVisible = s.DesignerAttached = true;
        s.ThumbCount = int(s.Pages.size());
        s.SizeComboIndex = 0;
        s.SizeComboCount = 2;
        TActionStates states = TActionStates::Initial();
        UpdateEditorActions(s, states);
        EXPECT_EQ(states[TEditorAction::ActionPageAdd].Enabled, c.Enabled);
    }
}

} // namespace
} // namespace woc::test
