// Layout and background transfer on the document: the wrap-around walk through a layout list,
// the default layouts, a background for every page as one undo step, and the names of the inner
// cover backgrounds.
#include "editor/photobook/layout_transfer.h"

#include "editor/commands/undo_buffer.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace woc {
namespace {

TEST(CycleLayoutTest, StepsWrapAroundTheList)
{
    // Stepping wraps at both ends: 0 - 1 in a list of 5 gives 4, and 4 + 1 gives 0. A current
    // index of -1 means no entry, so a forward step lands on 0. An empty list has nothing to
    // select and answers -1, which a caller must check before indexing.
    struct Case {
        const char* name;
        int current, step, count, next;
    } cases[] = {
        {"back from the first selects the last", 0, -1, 5, 4},
        {"on from the last selects the first", 4, 1, 5, 0},
        {"in the middle", 2, 1, 5, 3},
        {"back in the middle", 2, -1, 5, 1},
        {"no current entry and a step forward", -1, 1, 5, 0},
        {"a single entry", 0, 1, 1, 0},
        {"an empty list", 0, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CycledLayoutIndex(c.current, c.step, c.count), c.next);
    }
}

// Builds a layout without a parent. Tag is what makes it a double-page (0x4) or single-page (0x1)
// layout for the search below.
std::unique_ptr<TPrintDef> Layout(bool doublePage, bool isDefault)
{
    auto layout = std::make_unique<TPrintDef>(nullptr);
    layout->Tag = doublePage ? 0x4 : 0x1;
    layout->IsDefaultLayout = isDefault;
    return layout;
}

TEST(DefaultLayoutTest, TheMarkedLayoutElseTheFirstSinglePageOne)
{
    // The list grows from step to step, so the order of the checks matters: entry 0 is
    // double-page, entries 1 and 2 are single-page, and the marks set later stay in force.
    std::vector<std::unique_ptr<TPrintDef>> layouts;
    EXPECT_EQ(DefaultLayout(layouts), nullptr);
    layouts.push_back(Layout(true, false));
    EXPECT_EQ(DefaultLayout(layouts), nullptr) << "only a double-page layout";
    layouts.push_back(Layout(false, false));
    layouts.push_back(Layout(false, false));
    EXPECT_EQ(DefaultLayout(layouts), layouts[1].get()) << "a leading double-page layout is passed over";
    layouts[2]->IsDefaultLayout = true;
    EXPECT_EQ(DefaultLayout(layouts), layouts[2].get());
    // Entry 2 is still marked here, so this also shows that the first marked layout wins.
    layouts[0]->IsDefaultLayout = true;
    EXPECT_EQ(DefaultLayout(layouts), layouts[0].get()) << "a marked double-page layout counts";

    // Covers follow another fallback: with no mark the first cover's layout is taken although it
    // is double-page. The result is the print area inside the cover page, not the page.
    std::vector<std::unique_ptr<TPageDef>> covers;
    EXPECT_EQ(DefaultCoverLayout(covers), nullptr);
    for (int i = 0; i < 2; ++i) {
        covers.push_back(std::make_unique<TPageDef>(nullptr));
        covers.back()->InsertPrintDef(Layout(true, false), -1);
    }
    EXPECT_EQ(DefaultCoverLayout(covers), covers[0]->PrintDefs.GetItem(0));
    covers[1]->PrintDefs.GetItem(0)->IsDefaultLayout = true;
    EXPECT_EQ(DefaultCoverLayout(covers), covers[1]->PrintDefs.GetItem(0));
}

// Positions are centres, not corners: a centre of 150 with a width of 100 covers 100 to 200.
void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
{
    def.HCenter = hcenter;
    def.VCenter = vcenter;
    def.HSize = hsize;
    def.VSize = vsize;
}

TEST(QuillmarIdTest, TheFirstLayoutWithTheIdElseNone)
{
    // `owned` keeps the layouts alive while `layouts` holds the plain pointers the search takes,
    // so both must last until the final lookup.
    std::vector<std::unique_ptr<TPrintDef>> owned;
    std::vector<TPrintDef*> layouts;
    for (int32_t id : {0x10, 0x2A, 0x2A, -1}) {
        owned.push_back(Layout(false, false));
        owned.back()->LayoutIndex = id;
        owned.back()->LayoutId = 0x2A; // the key the alternatives of one area share
        layouts.push_back(owned.back().get());
    }
    // Entries 1 and 2 both carry 0x2A as LayoutIndex, and the first is returned. Since every entry
    // has 0x2A as LayoutId, a search by that field would answer 0 here and find nothing for 0x10.
    EXPECT_EQ(FindLayoutIndexByQuillmarId(layouts, 0x2A), 1);
    EXPECT_EQ(FindLayoutIndexByQuillmarId(layouts, 0x10), 0);
    EXPECT_EQ(FindLayoutIndexByQuillmarId(layouts, 0x99), -1);
    EXPECT_EQ(FindLayoutIndexByQuillmarId({}, 0x10), -1);
}

// Three pages of 200 × 100, each with two areas side by side (0 to 100 and 100 to 200), all
// without a background at the start. A failed ASSERT in SetUp keeps the test body from running.
class BackgroundForAllPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Picture = Folder.filePath("paper.png");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(Picture));
        for (int p = 0; p < 3; ++p) {
            auto page = std::make_unique<TPageDef>(&Document);
            Place(*page, 100, 50, 200, 100);
            // The page is moved into the document, so the usable pointer comes back through the
            // index InsertPage returns. The areas then take this stored page as their parent.
            TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
            for (int a = 0; a < 2; ++a) {
                auto area = std::make_unique<TPrintDef>(raw);
                Place(*area, 50 + 100 * a, 50, 100, 100);
                raw->InsertPrintDef(std::move(area), -1);
            }
        }
    }

    QString Background(int page, int area)
    {
        return Document.Pages.GetItem(page)->PrintDefs.GetItem(area)->Photo->File;
    }

    QTemporaryDir Folder;
    QString Picture;
    TMultiPageDef Document;
    // Declared after Document and therefore destroyed before it; its undo steps act on that
    // document.
    TUndoBuffer Buffer{10};
};

TEST_F(BackgroundForAllPagesTest, APhotoBookKeepsItsCoverAndUndoesInOneStep)
{
    ApplyBackgroundToAllPages(Document, true, Picture, Buffer, {});
    // Four areas on two pages change, yet the buffer holds one entry; that is why the single Undo
    // below must clear them all and the single Redo must bring them back.
    EXPECT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Adopt background for all pages.");
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(Background(0, a).isEmpty()) << "the cover";
        EXPECT_EQ(Background(1, a), Picture);
        EXPECT_EQ(Background(2, a), Picture);
    }
    Buffer.Undo();
    for (int p = 0; p < 3; ++p)
        for (int a = 0; a < 2; ++a)
            EXPECT_TRUE(Background(p, a).isEmpty()) << p << a;
    Buffer.Redo();
    EXPECT_EQ(Background(2, 1), Picture);
    EXPECT_TRUE(Background(0, 0).isEmpty());
}

TEST_F(BackgroundForAllPagesTest, OtherDocumentsIncludeTheirFirstPageAndAnEmptyNameDoesNothing)
{
    // The empty name comes first, while the buffer is still empty, so a count of 0 proves that the
    // call recorded no step.
    ApplyBackgroundToAllPages(Document, false, QString(), Buffer, {});
    EXPECT_EQ(Buffer.GetCount(), 0);
    ApplyBackgroundToAllPages(Document, false, Picture, Buffer, {});
    EXPECT_EQ(Background(0, 0), Picture);
    EXPECT_EQ(Buffer.GetCount(), 1);
}

std::unique_ptr<TCutRect> Cut(uint8_t type, float left, float right, float top, float bottom)
{
    auto rect = std::make_unique<TCutRect>(type);
    rect->CutLeft = left;
    rect->CutRight = right;
    rect->CutTop = top;
    rect->CutBottom = bottom;
    return rect;
}

// A cover and one inner double page of 420 x 210 mm; the inner page holds one double-page print
// area with a frame at (100, 80) and a left-page area of 210 x 210.
class TrimToCutMarginsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The outer side of each rectangle carries the margin and the side towards the middle of
        // the spread is 0, so a horizontal sum over the two halves counts each outer edge once.
        Book.SetCutRect(ctCoverFront, Cut(ctCoverFront, 0, 15, 15, 15));
        Book.SetCutRect(ctCoverBack, Cut(ctCoverBack, 15, 0, 15, 15));
        Book.SetCutRect(ctInnerLeft, Cut(ctInnerLeft, 3, 0, 3, 3));
        Book.SetCutRect(ctInnerRight, Cut(ctInnerRight, 0, 3, 2, 4));
        for (int p = 0; p < 2; ++p) {
            auto page = std::make_unique<TPageDef>(&Book);
            Place(*page, 210, 105, 420, 210);
            page->IsCover = p == 0;
            TPageDef* raw = Book.Pages.GetItem(Book.InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            Place(*area, 210, 105, 420, 210);
            area->Tag = 0x4;
            TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
            Place(*print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1)), 100, 80, 40, 30);
        }
    }

    TMultiPageDef Book;
};

TEST_F(TrimToCutMarginsTest, MarginsFollowTheCutRectanglesOfThePageKind)
{
    // The horizontal margin adds left and right of both rectangles of the page kind. The editable
    // flag matters for covers only: the inner page has it false and still gets 6, while a cover
    // that is not editable gets 0.
    struct Case {
        const char* name;
        bool cover, editable;
        double horizontal, vertical;
    } cases[] = {
        // 3 + 0 of the inner left one, 0 + 3 of the inner right one; 2 + 4 of the inner right one.
        {"inner page", false, false, 6, 6},
        // 15 + 0 of the back, 0 + 15 of the front; 15 + 15 of the front.
        {"editable cover", true, true, 30, 30},
        {"fixed cover", true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCutMargins m = PageCutMargins(Book, c.cover, c.editable);
        EXPECT_DOUBLE_EQ(m.Horizontal, c.horizontal);
        EXPECT_DOUBLE_EQ(m.Vertical, c.vertical);
    }
    TMultiPageDef uncut;
    EXPECT_DOUBLE_EQ(PageCutMargins(uncut, false, false).Horizontal, 0) << "no rectangles, no margins";
}

TEST_F(TrimToCutMarginsTest, PagesShrinkAndTheirElementsMoveByHandComputedAmounts)
{
    // The cover width of 440 differs from the 420 the cover page was built with, so the expected
    // 425 shows that the trimmed width starts from this value and not from the page.
    TTrimGeometry geometry;
    geometry.PageWidth = 420;
    geometry.PageHeight = 210;
    geometry.CoverWidth = 440;
    TrimPagesToCutMargins(Book, true, geometry);

    // Inner page: H = 6, V = 6. 420 - 6 by 210 - 6; the area shrinks by 3 and 6, sits at the
    // middle; the frame moves by (-1.5, -3).
    TPageDef* inner = Book.Pages.GetItem(1);
    EXPECT_DOUBLE_EQ(inner->GetHSize(), 414);
    EXPECT_DOUBLE_EQ(inner->GetVSize(), 204);
    TPrintDef* area = inner->PrintDefs.GetItem(0);
    // The area loses half of H but all of V: 420 - 3 and 210 - 6. Its centre goes to the middle of
    // the trimmed page, 414 / 2 and 204 / 2.
    EXPECT_DOUBLE_EQ(area->HSize, 417);
    EXPECT_DOUBLE_EQ(area->VSize, 204);
    EXPECT_DOUBLE_EQ(area->HCenter, 207);
    EXPECT_DOUBLE_EQ(area->VCenter, 102);
    // The frame moves by half of what its area lost, 3 / 2 and 6 / 2, and so keeps its distance
    // from the area's centre: 100 - 210 and 98.5 - 208.5 are both -110.
    EXPECT_DOUBLE_EQ(area->PictureDefs.GetItem(0)->HCenter, 98.5);
    EXPECT_DOUBLE_EQ(area->PictureDefs.GetItem(0)->VCenter, 77);

    // Editable cover: H = 30, V = 30. 440 - 15 by 210 - 30; the frame moves by (-7.5, -15).
    TPageDef* cover = Book.Pages.GetItem(0);
    EXPECT_DOUBLE_EQ(cover->GetHSize(), 425);
    EXPECT_DOUBLE_EQ(cover->GetVSize(), 180);
    TPrintDef* coverArea = cover->PrintDefs.GetItem(0);
    // The area starts from its own width of 420, not from the cover's 440, and loses 15; the frame
    // again moves by half the loss, 15 / 2 across and 30 / 2 down.
    EXPECT_DOUBLE_EQ(coverArea->HSize, 405);
    EXPECT_DOUBLE_EQ(coverArea->VSize, 180);
    EXPECT_DOUBLE_EQ(coverArea->PictureDefs.GetItem(0)->HCenter, 92.5);
    EXPECT_DOUBLE_EQ(coverArea->PictureDefs.GetItem(0)->VCenter, 65);
}

TEST_F(TrimToCutMarginsTest, SmallAreasAndAFixedCoverStayAsTheyAre)
{
    TPageDef* inner = Book.Pages.GetItem(1);
    // Added for this test beside the full-width area from SetUp: 210 of 420 is 50 %, under the 75
    // % an area needs to be trimmed.
    auto half = std::make_unique<TPrintDef>(inner);
    Place(*half, 105, 105, 210, 210);
    half->Tag = 0x1;
    TPrintDef* left = inner->PrintDefs.GetItem(inner->InsertPrintDef(std::move(half), -1));
    TTrimGeometry geometry;
    geometry.PageWidth = 420;
    geometry.PageHeight = 210;
    geometry.CoverWidth = 440;
    TrimPagesToCutMargins(Book, false, geometry);
    EXPECT_DOUBLE_EQ(left->HSize, 210) << "half the page is less than 75 %";
    EXPECT_DOUBLE_EQ(left->HCenter, 105);
    // With the cover not editable its margins are 0 and the given CoverWidth of 440 is not applied
    // either: the page keeps 420 and its frame stays at 100.
    TPageDef* cover = Book.Pages.GetItem(0);
    EXPECT_DOUBLE_EQ(cover->GetHSize(), 420);
    EXPECT_DOUBLE_EQ(cover->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->HCenter, 100);
}

TEST_F(BackgroundForAllPagesTest, TheFirstAndLastPageTakeTheInnerVariantOfTheCoverBackground)
{
    // The inner variant is found by name next to the cover picture, so it has to exist on disk
    // before the first call: paper.png leads to paper_InnerLeft.png.
    const QString inner = Folder.filePath("paper_InnerLeft.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(inner));
    // Reads the background of the page itself, whereas Background() reads that of a print area.
    auto photoOf = [this](int page) { return Document.Pages.GetItem(page)->Photo->File; };
    Document.Pages.GetItem(0)->Photo->SetPhotoFile(Picture, Picture, false, QString(), paOutsideDefault, false);

    // This call has to come before the one with false, since the pages are still empty and any
    // change would show.
    SyncCoverInnerBackgrounds(Document, true);
    EXPECT_TRUE(photoOf(1).isEmpty()) << "an editable cover leaves the pages alone";

    SyncCoverInnerBackgrounds(Document, false);
    EXPECT_EQ(photoOf(1), inner);
    EXPECT_EQ(photoOf(2), inner);

    // A cover background without an inner variant takes the pages' backgrounds away.
    const QString plain = Folder.filePath("plain.png");
    ASSERT_TRUE(image.save(plain));
    Document.Pages.GetItem(0)->Photo->SetPhotoFile(plain, plain, false, QString(), paOutsideDefault, false);
    SyncCoverInnerBackgrounds(Document, false);
    EXPECT_TRUE(photoOf(1).isEmpty());
    EXPECT_TRUE(photoOf(2).isEmpty());
}

TEST(InnerCoverBackgroundTest, NameFollowsTheCoverBackground)
{
    // The suffix goes before the last dot of the file name, so paper.v2.png keeps its .v2. A dot
    // in a folder name does not count: dir.d/plain has no extension and gets the suffix at its
    // end. An empty name stays empty instead of becoming a bare suffix.
    struct Case {
        const char* cover;
        const char* inner;
    } cases[] = {
        {"Images\\Backgrounds\\Linen\\sand.jpg", "Images\\Backgrounds\\Linen\\sand_InnerLeft.jpg"},
        {"/home/anna/paper.v2.png", "/home/anna/paper.v2_InnerLeft.png"},
        {"dir.d/plain", "dir.d/plain_InnerLeft"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        EXPECT_EQ(InnerLeftBackgroundName(QString::fromLatin1(c.cover)), QString::fromLatin1(c.inner));
    }
}

} // namespace
} // namespace woc
