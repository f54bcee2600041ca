// Panels and pages: the slice edges, the tiling, the painted pieces of a synthetic skin, the
// disabled picture, a design reload, and page switching with and without slides.
#include "controls/base/ec_panel.h"

#include "foundation/messages/message_numbers.h"
#include "skin_fixture.h"

#include <QDir>
#include <QTest>

namespace woc::test {
namespace {

TEST(PanelSlices, EdgesOfColumnsAndRows)
{
    using A6 = std::array<int, 6>;
    // With a centre of 4 in a picture of 30, (30 - 20 - 4) / 2 = 3 pixels lie on either side,
    // giving edges at 13 and 17; in a panel of 100 they are 38, giving 48 and 52. Widths 31 and 33
    // leave 3.5 and 4.5, both rounded to 4. In a panel of 50 the centre of 40 is cut to the 30
    // left between the borders, in the picture as well: 35 to 65. Without a centre the inner edges
    // fall together.
    struct Case {
        const char* name;
        int pw, w, l, r, c;
        A6 s, d;
    } cases[] = {
        {"no centre", 30, 100, 10, 10, 0, {0, 10, 20, 20, 20, 30}, {0, 10, 90, 90, 90, 100}},
        {"fixed centre", 30, 100, 10, 10, 4, {0, 10, 13, 17, 20, 30}, {0, 10, 48, 52, 90, 100}},
        {"half 3.5 to even", 31, 100, 10, 10, 4, {0, 10, 14, 18, 21, 31}, {0, 10, 48, 52, 90, 100}},
        {"half 4.5 to even", 33, 100, 10, 10, 4, {0, 10, 14, 18, 23, 33}, {0, 10, 48, 52, 90, 100}},
        {"panel narrower than borders and centre", 100, 50, 10, 10, 40, {0, 10, 35, 65, 90, 100}, {0, 10, 10, 40, 40, 50}},
        {"picture narrower than the borders", 8, 100, 10, 10, 0, {0, 8, 8, 8, 8, 8}, {0, 10, 90, 90, 90, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The heights 30 and 60 and the borders 5 and 7 are the same in each case, so the row
        // edges do not change: 30 - 7 = 23 in the picture and 60 - 7 = 53 in the panel. Rows have
        // no centre piece and need four edges instead of six.
        const TSliceEdges e = ComputeSliceEdges(QSize(c.pw, 30), QSize(c.w, 60), c.l, 5, c.r, 7, c.c);
        EXPECT_EQ(e.S, c.s);
        EXPECT_EQ(e.D, c.d);
        EXPECT_EQ(e.R, (std::array<int, 4>{0, 5, 23, 30}));
        EXPECT_EQ(e.E, (std::array<int, 4>{0, 5, 53, 60}));
    }
    // Borders of 6 and 6 do not fit into a height of 10. The lower one would begin at 4, above the
    // end of the upper one, and is held at 6 so that the edges never run backwards.
    const TSliceEdges low = ComputeSliceEdges(QSize(30, 10), QSize(30, 10), 0, 6, 0, 6, 0);
    EXPECT_EQ(low.R, (std::array<int, 4>{0, 6, 6, 10}));
}

TEST(PanelSlices, TilesByFillMode)
{
    using Tiles = std::vector<std::pair<int, int>>;
    // Tiles are listed from the side where the pattern is anchored and are not cut: from the left
    // the last one ends at 12, past the end at 10, and from the right it begins at -2. The painter
    // has to clip them. A range of 8 takes two tiles of 4 with no third. Size 0 gives no tiles in
    // any mode, as a step of 0 would never reach the end.
    struct Case {
        TFillMode mode;
        int d0, d1, size;
        Tiles tiles;
    } cases[] = {
        {fmStretch, 0, 10, 3, {{0, 10}}},
        {fmTileLeftTop, 0, 10, 4, {{0, 4}, {4, 8}, {8, 12}}},
        {fmTileRightBottom, 0, 10, 4, {{6, 10}, {2, 6}, {-2, 2}}},
        {fmTileLeftTop, 5, 13, 4, {{5, 9}, {9, 13}}},
        {fmStretch, 0, 10, 0, {}},
        {fmTileLeftTop, 0, 10, 0, {}},
        {fmTileRightBottom, 0, 10, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.d0 << ".." << c.d1 << " by " << c.size);
        EXPECT_EQ(FillTiles(c.mode, c.d0, c.d1, c.size), c.tiles);
    }
    // Mirroring swaps the anchored side; a stretched piece has none and stays as it is.
    EXPECT_EQ(MirroredFillMode(fmTileLeftTop), fmTileRightBottom);
    EXPECT_EQ(MirroredFillMode(fmTileRightBottom), fmTileLeftTop);
    EXPECT_EQ(MirroredFillMode(fmStretch), fmStretch);
}

// The pieces of the test picture have different colours, so one sampled pixel tells which part of
// the picture was drawn there.
const QRgb kCorner = qRgb(255, 0, 0);
const QRgb kEdgeA = qRgb(0, 200, 0);
const QRgb kEdgeB = qRgb(0, 80, 0);
const QRgb kSide = qRgb(0, 0, 255);
const QRgb kCentre = qRgb(255, 255, 0);
const QRgb kGrey = qRgb(128, 128, 128);

class PanelTest : public SkinTest {
protected:
    // 30 x 30 with borders of 10: red corners, blue left and right edges, top and bottom edges
    // whose left half is light and right half dark green, a yellow centre.
    void WriteSkin()
    {
        WritePicture("panel.png", QSize(30, 30), [](int x, int y) {
            const bool midX = x >= 10 && x < 20;
            const bool midY = y >= 10 && y < 20;
            if (midX && midY)
                return kCentre;
            if (midX)
                return x < 15 ? kEdgeA : kEdgeB;
            if (midY)
                return kSide;
            return kCorner;
        });
        WritePicture("panel_dis.png", QSize(30, 30), [](int, int) { return kGrey; });
    }
    // The extra attributes are appended to the element after a blank, so callers pass them without
    // one. The white fill colour differs from each colour in the picture and shows where no
    // picture piece was drawn.
    void ReadPanelSheet(const QByteArray& extra)
    {
        ReadSheet(R"(<panel style="P" back_image_id="panel.png" dis_back_image_id="panel_dis.png" border_left="10"
                      border_top="10" border_right="10" border_bottom="10" back_painting="fillcolor" color="#FFFFFF" )"
                  + extra + "/>");
    }
};

TEST_F(PanelTest, CornersStayEdgesFollowTheFillModeCentreOnlyWithFillCenter)
{
    WriteSkin();
    // The top edge runs from x = 10 to 85. Stretched, its light half ends near 47, so 16 is light
    // and 58 and 82 are dark. Tiled from the left, tiles begin at 10, 50 and 80: 16 and 58 fall
    // into dark halves, 82 into a light one. Tiled from the right, tiles begin at 15, 55 and 75,
    // which turns all three round.
    struct Case {
        const char* name;
        QByteArray attributes;
        bool fillCenter;
        QRgb at16, at58, at82; // on the top edge
        QRgb centre;
    } cases[] = {
        {"stretch", "", false, kEdgeA, kEdgeB, kEdgeB, qRgb(255, 255, 255)},
        {"tile from the left", R"(fill_mode_x="TileLeftTop")", false, kEdgeB, kEdgeB, kEdgeA, qRgb(255, 255, 255)},
        {"tile from the right", R"(fill_mode_x="TileRightBottom")", false, kEdgeA, kEdgeA, kEdgeB, qRgb(255, 255, 255)},
        {"centre of the picture", R"(fill_style="image")", true, kEdgeA, kEdgeB, kEdgeB, kCentre},
        {"centre in the colour", R"(fill_style="color" )", true, kEdgeA, kEdgeB, kEdgeB, qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadPanelSheet(c.attributes);
        TECPanel panel;
        panel.SetStyle("P");
        panel.SetFillCenter(c.fillCenter);
        // A width of 95 leaves 75 between the corners, which is not a multiple of the 10-pixel
        // tile. With a multiple, tiling from the left and from the right would look the same.
        panel.resize(95, 60);
        panel.show();
        const QImage image = Render(panel);
        for (QPoint corner : {QPoint(0, 0), QPoint(9, 9), QPoint(85, 0), QPoint(94, 59), QPoint(0, 50)})
            EXPECT_EQ(image.pixel(corner), kCorner) << corner.x() << "," << corner.y();
        EXPECT_EQ(image.pixel(16, 5), c.at16);
        EXPECT_EQ(image.pixel(58, 5), c.at58);
        EXPECT_EQ(image.pixel(82, 5), c.at82);
        EXPECT_EQ(image.pixel(82, 55), c.at82); // the bottom edge alike
        EXPECT_EQ(image.pixel(5, 30), kSide);
        EXPECT_EQ(image.pixel(90, 30), kSide);
        // Without FillCenter the middle shows the panel's own fill colour. With it, fill_style
        // decides between the centre of the picture and the colour.
        EXPECT_EQ(image.pixel(40, 30), c.centre);
    }
}

// The picture follows the enabled state at each drawing, without setting the style again, and the
// way back is checked too. The disabled picture is one flat grey, so the corner pixel is enough to
// tell them apart.
TEST_F(PanelTest, DisabledPanelShowsTheDisabledPicture)
{
    WriteSkin();
    ReadPanelSheet("");
    TECPanel panel;
    panel.SetStyle("P");
    panel.resize(60, 60);
    panel.show();
    EXPECT_EQ(Render(panel).pixel(0, 0), kCorner);
    panel.setEnabled(false);
    EXPECT_EQ(Render(panel).pixel(0, 0), kGrey);
    panel.setEnabled(true);
    EXPECT_EQ(Render(panel).pixel(0, 0), kCorner);
}

// A picture that cannot be found leaves CurrentPicture null and is not an error for the caller;
// the fill colour is painted all the same.
TEST_F(PanelTest, MissingPictureWarnsAndThePanelDrawsWithout)
{
    ReadSheet(R"(<panel style="P" back_image_id="none.png" back_painting="fillcolor" color="#00FF00"/>)");
    TECPanel panel;
    panel.SetStyle("P");
    panel.resize(40, 40);
    panel.show();
    EXPECT_EQ(panel.CurrentPicture(), nullptr);
    EXPECT_EQ(Render(panel).pixel(20, 20), qRgb(0, 255, 0));
}

TEST_F(PanelTest, DesignReloadRestylesThePanel)
{
    ReadSheet(R"(<panel style="P" back_painting="fillcolor" color="#0000FF"/>)");
    QWidget form; // the reload reaches the controls of every window
    auto& panel = *new TECPanel(&form);
    panel.SetStyle("P");
    panel.resize(40, 40);
    form.show();
    EXPECT_EQ(Render(panel).pixel(20, 20), qRgb(0, 0, 255));
    // SetStyle is not called again. Reading a new sheet has to make the existing panel pick up the
    // changed values of its style by itself.
    ReadSheet(R"(<panel style="P" back_painting="fillcolor" color="#FF8000" client_border_left="7"/>)");
    EXPECT_EQ(Render(panel).pixel(20, 20), qRgb(255, 128, 0));
    // The rectangle is changed in place: a left client border of 7 moves its left side to 7 and
    // takes the width from 40 to 33.
    QRect client(0, 0, 40, 40);
    panel.AdjustClientRect(client);
    EXPECT_EQ(client, QRect(7, 0, 33, 40));
}

// The pages are children of the panel, which deletes them; the array merely points to them. They
// are created in order, so pages[2] starts out on top.
class PagesTest : public SkinTest {
protected:
    PagesTest()
    {
        panel.resize(200, 100);
        for (TECPage*& page : pages)
            page = new TECPage(&panel);
        // A child is visible only while its parent is, so the panel has to be shown for the
        // isVisible checks in the tests to mean anything.
        panel.show();
    }
    TECPanel panel;
    TECPage* pages[3] = {};
};

TEST_F(PagesTest, SwitchingWithoutSlidesIsImmediate)
{
    panel.SetActivePage(pages[0]);
    EXPECT_EQ(panel.ActivePage(), pages[0]);
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_EQ(pages[0]->geometry(), QRect(0, 0, 200, 100));
    pages[1]->ControlMoveOnEnabling.MoveDirection = mdLeftRight; // no AnimatePages: ignored
    panel.SetActivePage(pages[1]);
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(pages[1]->isVisible());
    EXPECT_EQ(pages[1]->geometry(), QRect(0, 0, 200, 100));
    EXPECT_FALSE(pages[2]->isVisible());
    // Raising moves this page to the end of the panel's children, so the call with nullptr finds
    // it last. Without this line pages[2] would be the last one.
    pages[0]->raise();
    panel.SetActivePage(nullptr); // none: the last page in z-order
    EXPECT_EQ(panel.ActivePage(), pages[0]);
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(pages[1]->isVisible());
    TECPage stranger;
    panel.SetActivePage(&stranger); // not a child: nothing
    EXPECT_EQ(panel.ActivePage(), pages[0]);
}

// The switch also works from the other end: showing a page directly makes the panel adopt it and
// hide the page shown before, so two pages are not left visible together.
TEST_F(PagesTest, ShowingAPageMakesItActive)
{
    panel.SetActivePage(pages[0]);
    pages[1]->show();
    EXPECT_EQ(panel.ActivePage(), pages[1]);
    EXPECT_FALSE(pages[0]->isVisible());
}

// Everything needed for a slide is set, the panel's switch as well as a direction on both pages.
// Loading overrides it, so the new page is in place when SetActivePage returns.
TEST_F(PagesTest, LoadingSwitchesAtOnceEvenWithSlides)
{
    panel.SetActivePage(pages[0]);
    panel.SetAnimatePages(true);
    panel.SetLoading(true);
    pages[0]->ControlMoveOnDisabling.MoveDirection = mdTopDown;
    pages[1]->ControlMoveOnEnabling.MoveDirection = mdRightLeft;
    panel.SetActivePage(pages[1]);
    EXPECT_FALSE(panel.IsSliding());
    EXPECT_EQ(panel.ActivePage(), pages[1]);
    EXPECT_EQ(pages[1]->geometry(), QRect(0, 0, 200, 100));
}

TEST_F(PagesTest, SlidingPagesEndClientAlignedAndEnabled)
{
    // Chosen while animation is still off, so the first page is there at once and the slide begins
    // from a settled state.
    panel.SetActivePage(pages[0]);
    panel.SetAnimatePages(true);
    for (TECPage* page : pages) {
        page->ControlMoveOnDisabling.MoveDirection = mdTopDown;
        page->ControlMoveOnDisabling.MovePixelPerMilliSecond = 20;
        page->ControlMoveOnEnabling.MoveDirection = mdRightLeft;
        page->ControlMoveOnEnabling.MovePixelPerMilliSecond = 20;
    }
    panel.SetActivePage(pages[1]);
    // SetActivePage merely starts the slide. No events have been handled since, so the panel must
    // still be sliding at this point.
    EXPECT_TRUE(panel.IsSliding());
    EXPECT_EQ(panel.ActivePage(), pages[0]); // still sliding out
    // The macro handles events while it waits, which the slide needs in order to advance. The 20
    // seconds are an upper bound; the wait ends as soon as both conditions hold.
    QTRY_VERIFY_WITH_TIMEOUT(panel.ActivePage() == pages[1] && !panel.IsSliding(), 20000);
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(pages[1]->isVisible());
    // After the slide the page has to be usable and aligned to the client area, otherwise it would
    // ignore input or keep its old size when the panel changes.
    EXPECT_TRUE(pages[1]->isEnabled());
    EXPECT_EQ(GetAlign(pages[1]), alClient);
    EXPECT_EQ(pages[1]->geometry(), QRect(0, 0, 200, 100));
    panel.resize(300, 120); // aligned again: follows the panel
    EXPECT_EQ(pages[1]->geometry(), QRect(0, 0, 300, 120));
}

} // namespace
} // namespace woc::test
