// The editor snapshot's model facts: usage bits, fixed and cover flags and print area counts read
// from a small book, and the enabling rules run on them.
#include "editor/photobook/editor_snapshot.h"

#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// Cover (one area across the spread), an inner spread with a left and a right area, and a fixed
// back spread.
class EditorSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tag 0x4 stands for the whole spread, 0x1 for the left and 0x2 for the right area.
        AddPage(0x4, {0x4}).IsCover = true;
        TPageDef& inner = AddPage(0x4, {0x1, 0x2});
        inner.Collage = true;
        // Two frames go into the right area alone, so the spread has content while the back
        // spread, with areas but no frames, counts as empty.
        inner.PrintDefs.GetItem(1)->InsertPictureDef(nullptr, -1);
        inner.PrintDefs.GetItem(1)->InsertPictureDef(nullptr, -1);
        inner.PrintDefs.GetItem(1)->SetOstrevoEnabled(false);
        AddPage(0x4, {0x1, 0x2}).Fixed = true;
    }

    // Appends a page with one area per tag. The book takes ownership, so the pointer is fetched
    // again by the index InsertPage returns, and the reference lives as long as the page stays in
    // Book.
    TPageDef& AddPage(int tag, std::initializer_list<int> areas)
    {
        auto page = std::make_unique<TPageDef>(&Book);
        page->HSize = 420;
        page->VSize = 210;
        page->Tag = tag;
        TPageDef* raw = Book.Pages.GetItem(Book.InsertPage(std::move(page), -1));
        for (const int areaTag : areas) {
            auto area = std::make_unique<TPrintDef>(raw);
            // A whole-spread area takes the page's full 420, a side takes half of it.
            area->HSize = areaTag == 0x4 ? 420 : 210;
            area->VSize = 210;
            area->Tag = areaTag;
            raw->InsertPrintDef(std::move(area), -1);
        }
        return *raw;
    }

    TPhotoBookDef Book;
};

TEST_F(EditorSnapshotTest, FactsOfPagesAndPrintAreas)
{
    const std::vector<TPageFacts> pages = PageListFactsOf(Book);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0].Cover);
    EXPECT_EQ(pages[0].PrintAreaUsage, (std::vector<int>{4}));
    EXPECT_TRUE(pages[1].Collage);
    EXPECT_TRUE(pages[1].IsDouble());
    EXPECT_EQ(pages[1].PrintAreaUsage, (std::vector<int>{1, 2}));
    EXPECT_FALSE(pages[1].Fixed);
    EXPECT_TRUE(pages[2].Fixed);
    // Areas alone do not make content: this spread has two, both without pictures.
    EXPECT_TRUE(pages[2].Empty);
    EXPECT_FALSE(pages[2].HasContent);

    const TPrintAreaFacts right = PrintAreaFactsOf(*Book.Pages.GetItem(1)->PrintDefs.GetItem(1));
    // The right area's tag 0x2, read back as a number.
    EXPECT_EQ(right.UsageBits, 2);
    EXPECT_EQ(right.PictureFrameCount, 2);
    EXPECT_FALSE(right.OstrevoEnabled);
    EXPECT_TRUE(right.OnPage);
}

TEST_F(EditorSnapshotTest, RulesOnTheModelsFacts)
{
    TEditorSnapshot s;
    s.DesignerBound = s.DesignerShowsPage = s.DesignerAttached = true;
    s.IsPhotoBook = true;
    s.Pages = PageListFactsOf(Book);
    s.ThumbCount = 3;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        s.CurrentPageIndex = page;
        // Shown has to describe the same page as CurrentPageIndex, so both move together.
        s.Shown = s.Pages[size_t(page)];
        // Fresh states for each page, so no flag carries over from the page before.
        TActionStates states = TActionStates::Initial();
        UpdateEditorActions(s, states);
        EXPECT_FALSE(states[TEditorAction::ActionPageRemove].Enabled); // three entries: never
        // Page 1 is the one collage spread. Swapping is refused for the cover, page 0, and allowed
        // even on the fixed spread.
        EXPECT_EQ(states[TEditorAction::ActionLayoutFree].Checked, page == 1);
        EXPECT_EQ(states[TEditorAction::ActionSwapPages].Enabled, page != 0);
    }
}

} // namespace
} // namespace woc::test
