// The image grid under the mouse and the keys (offscreen QTest): clicks with and without Shift,
// Ctrl and the right button against the selection, the current cell and the anchor; the rubber
// band; the drag threshold; the key table; group header clicks; hints; and that each gesture
// announces a changed selection once and an unchanged one never.
#include "browser/grid/image_view.h"
#include "controls/dragdrop/drag_controller.h"
#include "grid_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace woc {
namespace {

using test::FakePicture;

// 11 landscape pictures (400 x 300) in arrangement 2 on a 500 x 250 client: three columns of 128
// at x 29, 186, 343 (gap 29); rows 96 high at y 10, 116, 222, 328 (gap 10); the last row holds
// pictures 9 and 10 only. Two rows show whole.
constexpr int kColumnLeft[] = {29, 186, 343};
// The height of a row plus the gap below it: 96 + 10.
constexpr int kRowStep = 106;

// Shows a view of known size and layout, so that the tests can aim at pictures by index and work
// out the expected cells by hand. Cells are looked up as (row, column), while CurrentCell and
// AnchorCell give a QPoint of (column, row).
class ImageViewInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto list = std::make_unique<TAbstractImageList>();
        for (int i = 0; i < 11; ++i)
            list->Add(std::make_unique<FakePicture>(QStringLiteral("/p/%1.jpg").arg(i), 400, 300));
        // The pixel positions used throughout depend on this width: three columns of 128 leave 116
        // pixels, which make four gaps of 29.
        view.resize(500, 250);
        // With true, the pictures the view accepts pass from the list to the view, so the list may
        // end with this function.
        view.SetImages(*list, true);
        view.SetArrangement(2);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Hooked up after the view is filled, so the count starts at zero for the test itself.
        view.OnSelectionChanged = [this](TImageView*) { ++announced; };
        // Confirms the assumed layout: picture 10 is in row 3, column 1, and the place after it is
        // empty.
        ASSERT_NE(view.GetCellAt(3, 1), nullptr);
        ASSERT_EQ(view.GetCellAt(3, 2), nullptr);
    }
    void TearDown() override
    {
        // The drag controller and the mouse grab are shared by the whole process. A test that
        // stops halfway through a gesture would otherwise hand a running drag or a captured mouse
        // to the next one.
        if (TDragController::Instance().IsActive())
            TDragController::Instance().CancelDrag();
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }

    // The middle of a picture, in client coordinates.
    QPoint Picture(int index) const
    {
        // The scroll offset is taken off, so the point stays right after the view has scrolled. It
        // may lie outside the client: unscrolled, picture 7 gives x 186 + 64 = 250 and y 10 + 212
        // + 48 = 270, below the 250 high client.
        return {kColumnLeft[index % 3] + 64, 10 + (index / 3) * kRowStep + 48 - view.VertOffset()};
    }
    // In the gap left of a picture's place.
    QPoint GapBefore(int column, int row) const
    {
        return {kColumnLeft[column] - 10, 10 + row * kRowStep + 48 - view.VertOffset()};
    }
    // The selected pictures' indices (before any grouping, cell i is at row i / 3, column i % 3).
    std::vector<int> Marked()
    {
        // Gathered in ascending index order, so the expected lists do not depend on the order of
        // clicking. The lookup uses each cell without a null check and holds just for three
        // ungrouped columns.
        std::vector<int> indices;
        for (int i = 0; i < view.GetImageCount(); ++i)
            if (view.GetCellAt(i / 3, i % 3)->Selected)
                indices.push_back(i);
        return indices;
    }
    void Click(const QPoint& at, Qt::KeyboardModifiers keys = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&view, button, keys, at);
    }

    TImageView view;
    int announced = 0;
};

// Runs a series of clicks per case and checks where it ends. Selection, current cell and anchor
// are compared separately because they can part: a click beside a picture moves the anchor but
// leaves the current cell, and a Shift click does the reverse.
TEST_F(ImageViewInputTest, ClicksSetSelectionCurrentCellAndAnchor)
{
    enum Kind { Plain, Shift, Ctrl, Right, Gap };
    struct Step {
        Kind kind;
        int index; // a picture, or for Gap the place (index % 3, index / 3)
    };
    // A Shift range follows the list, not a rectangle: from 1 to 7 it takes 1 to 7, though both
    // ends are in column 1. A right click on a selected picture also leaves the current cell
    // alone, so after Ctrl on 3 and a right click on 1 it is still (0, 1).
    const struct {
        const char* name;
        bool multiSelect;
        std::vector<Step> steps;
        std::vector<int> selected;
        QPoint current;
        QPoint anchor;
        int lastAnnouncements;
    } cases[] = {
        {"click", true, {{Plain, 4}}, {4}, {1, 1}, {1, 1}, 1},
        {"click the selected one again", true, {{Plain, 4}, {Plain, 4}}, {4}, {1, 1}, {1, 1}, 0},
        {"click beside a picture", true, {{Plain, 1}, {Gap, 5}}, {}, {1, 0}, {2, 1}, 1},
        {"shift range in list order", true, {{Plain, 1}, {Shift, 7}}, {1, 2, 3, 4, 5, 6, 7}, {1, 2}, {1, 0}, 1},
        {"shift backwards", true, {{Plain, 7}, {Shift, 2}}, {2, 3, 4, 5, 6, 7}, {2, 0}, {1, 2}, 1},
        {"shift without multi-select", false, {{Plain, 1}, {Shift, 7}}, {7}, {1, 2}, {1, 0}, 1},
        {"ctrl adds and toggles", true, {{Plain, 1}, {Ctrl, 3}, {Ctrl, 1}}, {3}, {1, 0}, {1, 0}, 1},
        {"right click keeps a selection", true, {{Plain, 1}, {Ctrl, 3}, {Right, 1}}, {1, 3}, {0, 1}, {0, 1}, 0},
        {"right click elsewhere selects one", true, {{Plain, 1}, {Ctrl, 3}, {Right, 5}}, {5}, {2, 1}, {2, 1}, 1},
        // The anchor's column has no picture in its row: the row's last picture stands for it.
        {"shift from an empty place", true, {{Gap, 11}, {Shift, 4}}, {4, 5, 6, 7, 8, 9, 10}, {1, 1}, {2, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.ClearSelection();
        view.SetMultiSelect(c.multiSelect);
        for (const Step& step : c.steps) {
            // Reset before each step, so that the final check covers the last click alone.
            announced = 0;
            switch (step.kind) {
            case Plain: Click(Picture(step.index)); break;
            case Shift: Click(Picture(step.index), Qt::ShiftModifier); break;
            case Ctrl: Click(Picture(step.index), Qt::ControlModifier); break;
            case Right: Click(Picture(step.index), Qt::NoModifier, Qt::RightButton); break;
            // Gap 11 gives column 2 of row 3, a place without a picture. It still becomes the
            // anchor (2, 3), and a range from it counts from picture 10.
            case Gap: Click(GapBefore(step.index % 3, step.index / 3)); break;
            }
        }
        EXPECT_EQ(Marked(), c.selected);
        EXPECT_EQ(view.CurrentCell(), c.current);
        EXPECT_EQ(view.AnchorCell(), c.anchor);
        EXPECT_EQ(announced, c.lastAnnouncements);
        EXPECT_EQ(view.MouseState(), 0);
    }
}

TEST_F(ImageViewInputTest, RememberingModeGivesAnEmptiedSelectionBackSilently)
{
    // Nothing has been selected yet, so switching the mode on has to pick the first picture by
    // itself.
    view.SetRememberSelection(true);
    EXPECT_EQ(Marked(), std::vector<int>{0}); // never empty while there are pictures
    Click(Picture(1));
    Click(Picture(2), Qt::ControlModifier);
    announced = 0;
    // A click into a gap would normally empty the selection; here the two pictures come back
    // without the handler hearing of it.
    Click(GapBefore(0, 2));
    EXPECT_EQ(Marked(), (std::vector<int>{1, 2}));
    EXPECT_EQ(announced, 0);
}

TEST_F(ImageViewInputTest, RubberBandSelectsExactlyThePicturesItMeets)
{
    // The points are client coordinates that fit the boxes at scroll offset 0. In the first case
    // the band ends at x 180 and y 110, short of column 1 at 186 and row 1 at 116, so just picture
    // 0 is met.
    const struct {
        const char* name;
        QPoint from;
        QPoint to;
        std::vector<int> selected;
    } cases[] = {
        // Picture boxes: columns 29-157, 186-314, 343-471; rows 10-106, 116-212.
        {"corners in four cells, one box met", {15, 50}, {180, 110}, {0}},
        {"across a gap into the next boxes", {15, 50}, {200, 130}, {0, 1, 3, 4}},
        {"dragged up and left", {320, 200}, {300, 100}, {1, 4}},
        {"only gaps", {160, 20}, {180, 240}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetMultiSelect(true);
        // Picture 8 is outside every band below, so its absence from the results shows that the
        // band replaces the earlier selection.
        Click(Picture(8));
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, c.from);
        QTest::mouseMove(&view, (c.from + c.to) / 2);
        QTest::mouseMove(&view, c.to);
        // State 2 lasts while the band is drawn; the release returns it to 0 and removes the band,
        // but keeps what it selected.
        EXPECT_EQ(view.MouseState(), 2);
        EXPECT_FALSE(view.BandRect().isNull());
        EXPECT_EQ(Marked(), c.selected);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, c.to);
        EXPECT_EQ(Marked(), c.selected);
        EXPECT_EQ(view.MouseState(), 0);
        EXPECT_TRUE(view.BandRect().isNull());
    }

    // Without multi-select the same gesture draws no band and selects nothing.
    view.SetMultiSelect(false);
    // Selecting a picture first gives the closing check its meaning: the press beside the pictures
    // has to clear it even though no band follows.
    Click(Picture(8));
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {15, 50});
    QTest::mouseMove(&view, {200, 130});
    EXPECT_EQ(view.MouseState(), 0);
    EXPECT_TRUE(view.BandRect().isNull());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, {200, 130});
    EXPECT_TRUE(Marked().empty());
}

TEST_F(ImageViewInputTest, ARubberBandPastTheEdgeScrollsAlongItsShownBar)
{
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {15, 50});
    QTest::mouseMove(&view, {100, 120});
    // Below the client: the vertical bar follows; right of it: there is no horizontal bar.
    QTest::mouseMove(&view, {600, 300});
    // The pointer is 50 pixels below the 250 high client, and the view scrolls by that distance.
    EXPECT_EQ(view.VertOffset(), 50);
    EXPECT_EQ(view.HorzOffset(), 0);
    // QRect takes its second point as the last pixel inside, so a pointer at (600, 300) ends the
    // band at (599, 299).
    EXPECT_EQ(view.BandRect(), QRect(QPoint(15, 50), QPoint(599, 299))); // the pointer before the scroll
    // The band down to 300 meets the rows starting at 10, 116 and 222. Row 3 starts at 328 and
    // stays out; it would be met if the 50 pixels of scrolling were added to the pointer.
    EXPECT_EQ(Marked(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, {600, 300});
}

TEST_F(ImageViewInputTest, AutomaticDragKeepsTheSelectionAndStartsPastFivePixels)
{
    view.DragMode = TImageView::dmAutomatic;
    // Each axis is measured on its own and has to exceed 5: (5, 5) does not start a drag although
    // the pointer has gone about 7 pixels, while (-6, 2) does through its x alone.
    const struct {
        int dx;
        int dy;
        bool starts;
    } cases[] = {{5, 0, false}, {0, -5, false}, {5, 5, false}, {6, 0, true}, {0, 6, true}, {-6, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Click(Picture(0));
        Click(Picture(4), Qt::ControlModifier);
        announced = 0;
        const QPoint press = Picture(4);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, press);
        EXPECT_EQ(Marked(), (std::vector<int>{0, 4})); // the press keeps both for the drag
        QTest::mouseMove(&view, press + QPoint(c.dx, c.dy));
        EXPECT_EQ(view.IsDragStarted(), c.starts);
        EXPECT_EQ(TDragController::Instance().IsActive(), c.starts);
        EXPECT_EQ(view.MouseState(), 0); // a press on a picture never draws a band here
        // Cancelled before the button comes up, so the release that follows counts as a click in
        // these cases too.
        if (c.starts)
            TDragController::Instance().CancelDrag();
        EXPECT_FALSE(view.IsDragStarted());
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, press + QPoint(c.dx, c.dy));
        // A release that was no drag is a click: the selection comes down to that picture.
        EXPECT_EQ(Marked(), (std::vector<int>{4}));
        // The press left both pictures selected and announced nothing, so the one announcement
        // comes from the release.
        EXPECT_EQ(announced, 1);
    }
}

TEST_F(ImageViewInputTest, OneMovePastBothDragDistancesRunsTheDrag)
{
    // A busy program gets a quick drag's moves merged into one before the release: that move
    // alone must carry the drag past the platform's distance too.
    view.DragMode = TImageView::dmAutomatic;
    const QPoint press = Picture(4);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, press);
    // The distance is made from the platform's own setting, so one move passes both that and the
    // view's 5 pixels whatever the setting is.
    QTest::mouseMove(&view, press + QPoint(QApplication::startDragDistance() + 20, 0));
    EXPECT_TRUE(view.IsDragStarted());
    // IsDragging asks for more than IsActive, which is already true once the view's shorter
    // distance is passed.
    EXPECT_TRUE(TDragController::Instance().IsDragging());
    TDragController::Instance().CancelDrag();
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, press);
}

// Each case clicks a picture, sends its keys and checks the end state. Shift keeps the anchor in
// place, so 4 with Shift+Down gives the range 4 to 7. With Ctrl or Alt an arrow key takes the
// anchor along but leaves the selection.
TEST_F(ImageViewInputTest, KeysMoveTheCurrentCellAndSelect)
{
    struct KeyPress {
        int key;
        Qt::KeyboardModifiers keys = Qt::NoModifier;
    };
    // A page is the two rows that show whole: from row 0 to row 2, then held at row 3 instead of
    // going to 4. Home and End stay within the row, so End from 3 gives 5. The second Space finds
    // picture 7 already selected and announces nothing, whereas the second Ctrl+Space takes it out
    // again.
    const struct {
        const char* name;
        int start; // a clicked picture
        std::vector<KeyPress> keys;
        QPoint current;
        std::vector<int> selected;
        QPoint anchor;
        int lastAnnouncements;
    } cases[] = {
        {"down", 4, {{Qt::Key_Down}}, {1, 2}, {7}, {1, 2}, 1},
        {"shift+down extends", 4, {{Qt::Key_Down, Qt::ShiftModifier}}, {1, 2}, {4, 5, 6, 7}, {1, 1}, 1},
        {"ctrl+down moves the focus only", 4, {{Qt::Key_Down, Qt::ControlModifier}}, {1, 2}, {4}, {1, 2}, 0},
        {"alt+right moves the focus only", 4, {{Qt::Key_Right, Qt::AltModifier}}, {2, 1}, {4}, {2, 1}, 0},
        {"space adds", 4, {{Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_Space}, {Qt::Key_Space}}, {1, 2}, {4, 7},
         {1, 2}, 0},
        {"ctrl+space toggles",
         4,
         {{Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_Space, Qt::ControlModifier}, {Qt::Key_Space, Qt::ControlModifier}},
         {1, 2},
         {4},
         {1, 2},
         1},
        {"page down by the two whole rows", 1, {{Qt::Key_PageDown}}, {1, 2}, {7}, {1, 2}, 1},
        {"page down again stops at the last row", 1, {{Qt::Key_PageDown}, {Qt::Key_PageDown}}, {1, 3}, {10}, {1, 3}, 1},
        {"page up", 10, {{Qt::Key_PageUp}}, {1, 1}, {4}, {1, 1}, 1},
        {"end and home", 3, {{Qt::Key_End}}, {2, 1}, {5}, {2, 1}, 1},
        {"home", 5, {{Qt::Key_Home}}, {0, 1}, {3}, {0, 1}, 1},
        {"left at the edge does nothing", 3, {{Qt::Key_Left}}, {0, 1}, {3}, {0, 1}, 0},
        // Below is no picture in that column: the last one of the row becomes current.
        {"down into a short row", 8, {{Qt::Key_Down}}, {1, 3}, {10}, {1, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys of the case before may have scrolled the view, so every case starts from the
        // top.
        view.ScrollTo(0, 0);
        Click(Picture(c.start));
        for (const KeyPress& press : c.keys) {
            announced = 0;
            QTest::keyClick(&view, static_cast<Qt::Key>(press.key), press.keys);
        }
        EXPECT_EQ(view.CurrentCell(), c.current);
        EXPECT_EQ(Marked(), c.selected);
        EXPECT_EQ(view.AnchorCell(), c.anchor);
        EXPECT_EQ(announced, c.lastAnnouncements);
        // The current row is in view whole.
        const int row = c.current.y();
        // The top of the current row in client coordinates. Row 3 starts at 328 and ends at 424,
        // so the 250 high view must have scrolled by at least 174 to show it whole.
        const int top = 10 + row * kRowStep - view.VertOffset();
        EXPECT_GE(top, 0);
        EXPECT_LE(top + 96, view.height());
    }
}

TEST_F(ImageViewInputTest, ShiftKeysSelectARangeUntilShiftIsReleased)
{
    // Sent one by one: QTest would release Shift after every key.
    const auto send = [this](QEvent::Type type, int key) {
        // Qt reports the modifiers as they are just after the event, so pressing Shift already
        // carries the flag and releasing it no longer does.
        QKeyEvent event(type, key, type == QEvent::KeyPress ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    Click(Picture(1));
    send(QEvent::KeyPress, Qt::Key_Shift);
    send(QEvent::KeyPress, Qt::Key_Right);
    send(QEvent::KeyPress, Qt::Key_Down);
    // State 1 lasts as long as Shift is held after a key range has begun. Right and Down lead from
    // 1 over 2 to 5, and the range still counts from the anchor at picture 1.
    EXPECT_EQ(view.MouseState(), 1);
    EXPECT_EQ(Marked(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(view.AnchorCell(), QPoint(1, 0));
    send(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(view.MouseState(), 0);
}

TEST_F(ImageViewInputTest, DoubleClickReportsThePictureUnderThePointer)
{
    std::vector<TImageInfo*> opened;
    int doubleClicks = 0;
    view.OnImageDblClick = [&opened](TImageView*, TImageInfo* cell) { opened.push_back(cell); };
    view.OnDblClick = [&doubleClicks](TImageView*) { ++doubleClicks; };
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, Picture(5));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, Picture(5));
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, GapBefore(2, 1));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, GapBefore(2, 1));
    // The double click in the gap reaches OnDblClick but not OnImageDblClick, which needs a
    // picture under the pointer.
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], view.GetCellAt(1, 2));
    EXPECT_EQ(doubleClicks, 2);
}

TEST_F(ImageViewInputTest, SwitchingMultiSelectOffEmptiesTheSelectionOnce)
{
    Click(Picture(0));
    Click(Picture(1), Qt::ControlModifier);
    Click(Picture(2), Qt::ControlModifier);
    announced = 0;
    view.SetMultiSelect(false);
    EXPECT_TRUE(Marked().empty());
    // Three pictures leave the selection together in one announcement; setting the same value
    // again adds none.
    EXPECT_EQ(announced, 1);
    view.SetMultiSelect(false);
    EXPECT_EQ(announced, 1);
}

TEST_F(ImageViewInputTest, TheHintFollowsThePictureUnderThePointer)
{
    view.OnGetImageHint = [](TImageView*, TImageInfo* cell) { cell->SetHint(cell->Caption + " (hint)"); };
    const auto moveTo = [this](const QPoint& at) {
        // Sent directly and with no button down, so the view takes it as hovering and not as part
        // of a drag.
        QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    };
    moveTo(Picture(4));
    EXPECT_EQ(view.toolTip(), QStringLiteral("4.jpg (hint)"));
    moveTo(GapBefore(1, 1));
    EXPECT_TRUE(view.toolTip().isEmpty());
    // The gap has already emptied the tool tip, so the last check shows that no new one is set
    // over a picture while hints are off.
    view.ShowHint = false;
    moveTo(Picture(4));
    EXPECT_TRUE(view.toolTip().isEmpty());
}

TEST_F(ImageViewInputTest, ACancelledDragClearsTheDropTarget)
{
    view.SetDropTargetAt(Picture(2).x(), Picture(2).y());
    ASSERT_EQ(view.GetDropTarget(), view.GetCellAt(0, 2));
    view.EndDrag(&view, {});
    EXPECT_NE(view.GetDropTarget(), nullptr); // dropped: the target handles its own marker
    // A null target stands for a cancelled drag; no target is there to remove the marker, so the
    // view does it.
    view.EndDrag(nullptr, {});
    EXPECT_EQ(view.GetDropTarget(), nullptr);
}

// Two groups over the view's 11 cells (4 and 7), headers 24 high; records the header clicks.
class TwoGroups : public IGroupImagesEngine, public IImageViewGrouping {
public:
    int32_t GroupCriterion() const override { return 1; }
    int32_t GroupOrder() const override { return 0; }
    int32_t SortCriterion() const override { return 0; }
    int32_t SortOrder() const override { return 0; }
    void SetGroupCriterion(int32_t) override {}
    void SetGroupOrder(int32_t) override {}
    void SetSortCriterion(int32_t) override {}
    void SetSortOrder(int32_t) override {}
    void MarkForRegroup() override {}
    // Does nothing, as do the setters above: the groups are put together by the test and have to
    // stay as they are.
    void Regroup() override {}

    bool GroupingActive() const override { return true; }
    int GroupCount() const override { return static_cast<int>(Groups.size()); }
    TGroup* GetGroup(int index) const override { return Groups.at(static_cast<size_t>(index)).get(); }
    int HeaderHeight() const override { return 24; }
    void DrawHeader(QPainter&, int, const QRect&) override {}
    void RemoveHeaderControls() override {}
    void GroupClicked(Qt::MouseButton, Qt::KeyboardModifiers, int group, int y, int) override
    {
        Clicks.emplace_back(group, y);
    }

    // The groups belong to this object, while the cells in their Items belong to the view.
    std::vector<std::unique_ptr<TGroup>> Groups;
    std::vector<std::pair<int, int>> Clicks;
};

TEST_F(ImageViewInputTest, GroupHeaderClicksSelectTheirGroup)
{
    TwoGroups grouping;
    std::vector<TImageInfo*> cells; // in list order
    for (int i = 0; i < view.GetImageCount(); ++i)
        cells.push_back(view.GetCellAt(i / 3, i % 3)); // still ungrouped
    // Runs on across both groups, giving cells 0 to 3 to the first and 4 to 10 to the second. Each
    // cell and its group are linked in both directions.
    size_t next = 0;
    for (int size : {4, 7}) {
        auto group = std::make_unique<TGroup>();
        for (int i = 0; i < size; ++i, ++next) {
            cells[next]->Group = group.get();
            group->Items.push_back(cells[next]);
        }
        grouping.Groups.push_back(std::move(group));
    }
    // High enough to show everything without scrolling: the last of the five rows starts at 290 +
    // 2 * 106 = 502 and ends at 598. The header positions below rely on that.
    view.resize(500, 600);
    view.SetGroupEngine(&grouping);
    // Band 0 at 10-34, rows 0 and 1 at 44 and 150; band 1 at 256-280, its rows from 290.
    const QPoint header0(100, 20);
    const QPoint header1(100, 268);

    // With Ctrl the group's first picture decides for the whole group. With 0, 4 and 6 selected,
    // picture 4 is the second group's first, so that group is deselected and 0 stays; with just 5
    // selected, picture 0 is not, so the first group is added.
    const struct {
        const char* name;
        bool multiSelect;
        std::vector<int> before;
        QPoint header;
        Qt::KeyboardModifiers keys;
        std::vector<int> selected;
    } cases[] = {
        {"plain click selects the group", true, {0}, header1, Qt::NoModifier, {4, 5, 6, 7, 8, 9, 10}},
        {"ctrl with the first selected deselects", true, {0, 4, 6}, header1, Qt::ControlModifier, {0}},
        {"ctrl with the first unselected adds", true, {5}, header0, Qt::ControlModifier, {0, 1, 2, 3, 5}},
        {"single selection takes the first", false, {}, header1, Qt::NoModifier, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetMultiSelect(c.multiSelect);
        view.ClearSelection();
        for (int i : c.before)
            view.SelectImage(i, true);
        // Choosing the starting selection can announce changes of its own, so both records are
        // emptied just before the click.
        grouping.Clicks.clear();
        announced = 0;
        Click(c.header, c.keys);
        std::vector<int> selected;
        // Read from the saved cells, since a row and column no longer follow from the index once
        // the view is grouped.
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i]->Selected)
                selected.push_back(static_cast<int>(i));
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(announced, 1);
        ASSERT_EQ(grouping.Clicks.size(), 1U);
        const bool second = c.header == header1;
        EXPECT_EQ(grouping.Clicks[0].first, second ? 1 : 0);
        EXPECT_EQ(grouping.Clicks[0].second, second ? 268 - 256 : 20 - 10); // inside the band
    }

    // Keys in the grouped view keep the current row in view below the header bands.
    Click({kColumnLeft[0] + 64, 44 + 48});
    // Now the rows no longer fit, so the keys have to scroll.
    view.resize(500, 300);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&view, Qt::Key_Down);
    // Row numbers run on through the groups: the first has rows 0 and 1, the second rows 2 to 4.
    // Row 4 holds picture 10 alone, which is why that cell is checked next.
    EXPECT_EQ(view.CurrentCell(), QPoint(0, 4));
    view.grab(); // the paint records where the cells were drawn
    const TImageInfo* current = cells[10];
    EXPECT_TRUE(current->Visible);
    EXPECT_GE(current->CellRect.Top, 0);
    EXPECT_LE(current->CellRect.Bottom, view.height());
}

} // namespace
} // namespace woc
