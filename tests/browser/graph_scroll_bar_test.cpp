/*
 * Drives the graph scroll bar through a fake host that answers with fixed sizes and records every
 * content move and repaint. The tests send scroll codes or set positions, then compare the
 * recorded moves, the repaints and the resulting position. They cover smooth scrolling in timed
 * steps, plain scrolling with clamping, the sizes worked out on an update, and thumb positions too
 * large for 16 bits.
 */
#include "browser/grid/graph_scroll_bar.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace woc {
namespace {

// A view as the bar sees it: sizes to answer, and a sink for the content moves and repaints.
class FakeHost : public IGraphScrollBarHost {
public:
    // The size and visibility answers ignore the kind asked for, so OtherShown also stands for the
    // opposite bar. Moves are only recorded; nothing is really scrolled.
    int ScrollContentSize(TGraphScrollBar::TKind) const override { return Content; }
    int ScrollClientSize(TGraphScrollBar::TKind) const override { return Client; }
    void ScrollContentBy(TGraphScrollBar::TKind, int delta) override { Moves.push_back(delta); }
    void ScrollRepaintNow() override { ++Repaints; }
    int ScrollBarExtent(TGraphScrollBar::TKind) const override { return 16; }
    bool ScrollBarShown(TGraphScrollBar::TKind) const override { return OtherShown; }
    void ScrollBarsChanged() override {}
    QScrollBar* ScrollBarWidget(TGraphScrollBar::TKind) const override { return Widget; }

    int Content = 10000;
    int Client = 89; // a page increment of 80
    bool OtherShown = false;
    // Stays null except in the 16-bit test, so the other tests run the bar's logic without a real
    // widget.
    QScrollBar* Widget = nullptr;
    std::vector<int> Moves;
    int Repaints = 0;
};

// A vertical bar over the host's content, at the position.
void Prepare(TGraphScrollBar& bar, FakeHost& host, int position)
{
    // The range has to be known before the position is set, because positions are clamped to it.
    // Setting the position moves the content too, so the records are cleared last.
    bar.UpdateRange();
    bar.Update(true, false);
    bar.SetPosition(position);
    host.Moves.clear();
    host.Repaints = 0;
}

// Repeat(12, 6, {8}) gives twelve sixes and then an 8, together the 80 of one page.
std::vector<int> Repeat(int count, int step, std::vector<int> tail = {})
{
    std::vector<int> moves(static_cast<size_t>(count), step);
    moves.insert(moves.end(), tail.begin(), tail.end());
    return moves;
}

TEST(GraphScrollBarTest, SmoothScrollsStepByStepWithTheRemainderLast)
{
    // A line takes 4 steps and a page 12, each of the distance divided by that number and rounded
    // down. A line of 10 moves 4 times by 2 and then by the remaining 2, which gets no repaint of
    // its own: five moves, four repaints. From 30 a page up reaches 0 after five steps of 6, yet
    // all 12 repaints still happen.
    const struct {
        const char* what;
        uint16_t increment;
        int start;
        int code;
        std::vector<int> moves;
        int repaints;
    } cases[] = {
        {"line of 8", 8, 100, TGraphScrollBar::scLineDown, Repeat(4, 2), 4},
        {"line of 10", 10, 100, TGraphScrollBar::scLineDown, Repeat(4, 2, {2}), 4},
        {"line up", 8, 100, TGraphScrollBar::scLineUp, Repeat(4, -2), 4},
        {"page of 80", 8, 100, TGraphScrollBar::scPageDown, Repeat(12, 6, {8}), 12},
        // Near the top only the actual change moves the content.
        {"page up at 30", 8, 30, TGraphScrollBar::scPageUp, Repeat(5, -6), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        TGraphScrollBar bar(host, TGraphScrollBar::sbVertical);
        Prepare(bar, host, c.start);
        ASSERT_EQ(bar.PageIncrement(), 80);
        // Set after Prepare, since an update with Smooth on works out Increment itself and would
        // replace the row's value.
        bar.Increment = c.increment;
        bar.Smooth = true;
        QElapsedTimer clock;
        clock.start();
        bar.ScrollMessage(c.code);
        EXPECT_EQ(host.Moves, c.moves);
        EXPECT_EQ(host.Repaints, c.repaints);
        // Every step after the first waits the delay (10 ms) since the one before.
        EXPECT_GE(clock.elapsed(), qint64(c.repaints - 1) * bar.Delay);
    }
}

TEST(GraphScrollBarTest, PlainScrollCodesAndClamping)
{
    // The largest position, 9911: the content less the part in view.
    const int scrollable = 10000 - 89;
    // The position matters only to the thumb codes; the other rows pass 0 and still move relative
    // to the start at 1000. Without Smooth a page is the full client size of 89, not the page
    // increment of 80.
    const struct {
        const char* what;
        int code;
        int position;
        bool tracking;
        int move; // 0: none
    } cases[] = {
        {"line down", TGraphScrollBar::scLineDown, 0, false, 8},
        {"line up", TGraphScrollBar::scLineUp, 0, false, -8},
        {"page down: the client size", TGraphScrollBar::scPageDown, 0, false, 89},
        {"page up", TGraphScrollBar::scPageUp, 0, false, -89},
        {"top", TGraphScrollBar::scTop, 0, false, -1000},
        {"bottom", TGraphScrollBar::scBottom, 0, false, scrollable - 1000},
        {"thumb released", TGraphScrollBar::scThumbPosition, 500, false, -500},
        {"thumb dragged, no tracking", TGraphScrollBar::scThumbTrack, 500, false, 0},
        {"thumb dragged, tracking", TGraphScrollBar::scThumbTrack, 500, true, -500},
        {"end of scrolling", TGraphScrollBar::scEndScroll, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        TGraphScrollBar bar(host, TGraphScrollBar::sbVertical);
        Prepare(bar, host, 1000);
        bar.Tracking = c.tracking;
        bar.ScrollMessage(c.code, c.position);
        // A row with 0 expects no call to the host at all, not a move by zero.
        EXPECT_EQ(host.Moves, c.move == 0 ? std::vector<int>{} : std::vector<int>{c.move});
        EXPECT_EQ(bar.Position(), 1000 + c.move);
    }

    FakeHost host;
    TGraphScrollBar bar(host, TGraphScrollBar::sbVertical);
    Prepare(bar, host, 0);
    // One bar runs through all rows, so each starts where the last ended: -5 stays at 0, 20000
    // stops at 9911, 9912 changes nothing, and 100 moves back by 9811.
    const struct {
        int value;
        int position;
        std::vector<int> moves;
    } limits[] = {{-5, 0, {}}, {20000, scrollable, {scrollable}}, {scrollable + 1, scrollable, {}}, {100, 100, {100 - scrollable}}};
    for (const auto& l : limits) {
        SCOPED_TRACE(l.value);
        host.Moves.clear();
        bar.SetPosition(l.value);
        EXPECT_EQ(bar.Position(), l.position);
        EXPECT_EQ(host.Moves, l.moves);
    }
}

TEST(GraphScrollBarTest, UpdateSizesPageAndSmoothIncrementAndCorrectsForTheOtherBar)
{
    FakeHost host;
    host.Client = 200;
    TGraphScrollBar bar(host, TGraphScrollBar::sbVertical);
    // Smooth is on before the update, which then also sets Increment: 18, a tenth of the page of
    // 180.
    bar.Smooth = true;
    bar.UpdateRange();
    bar.Update(true, false);
    EXPECT_EQ(bar.PageIncrement(), 180);
    EXPECT_EQ(bar.Increment, 18);
    EXPECT_EQ(bar.ScrollableRange(), 10000 - 200);

    // The other bar assumed but hidden takes its thickness; shown but not assumed gives it back.
    const struct {
        bool shown;
        bool controlled;
        bool assume;
        int size;
    } sizes[] = {{false, false, true, 184}, {true, false, false, 216}, {true, true, false, 200},
                 {false, false, false, 200}, {true, false, true, 200}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.shown << s.controlled << s.assume);
        host.OtherShown = s.shown;
        EXPECT_EQ(bar.ControlSize(s.controlled, s.assume), s.size);
    }
    host.OtherShown = false;
    // A bar made invisible has no range after the next update, although the content is still
    // larger than the client.
    bar.SetVisible(false);
    bar.Update(true, false);
    EXPECT_EQ(bar.ScrollableRange(), 0);
}

TEST(GraphScrollBarTest, BeyondSixteenBitsTheThumbPositionComesFromTheBar)
{
    // The message carries just the low 16 bits, so 70000 arrives as 4464. With a range of 99911
    // the bar takes 70000 from the widget's slider; with 29911 the range fits in 16 bits and the
    // message's 4464 is used.
    for (const auto& [content, expected] : {std::pair{100000, 70000}, std::pair{30000, 4464}}) {
        SCOPED_TRACE(content);
        FakeHost host;
        QScrollBar widget(Qt::Vertical);
        host.Widget = &widget;
        host.Content = content;
        TGraphScrollBar bar(host, TGraphScrollBar::sbVertical);
        Prepare(bar, host, 0);
        EXPECT_EQ(widget.maximum(), content - 89);
        // The slider is set apart from the message value, to 70000 or 29911, so the final position
        // tells which of the two sources was read.
        widget.setSliderPosition(std::min(70000, content - 89));
        bar.ScrollMessage(TGraphScrollBar::scThumbPosition, 70000 & 0xFFFF);
        EXPECT_EQ(bar.Position(), expected);
        EXPECT_EQ(widget.value(), expected);
    }
}

} // namespace
} // namespace woc
