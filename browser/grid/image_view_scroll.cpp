// TImageView: scrolling by pixels through its two scroll bars, scrolling to a place, automatic
// scrolling during a drag, and the bookkeeping of the bars when the client size changes.

#include "browser/grid/image_view.h"

#include "controls/base/ec_control.h"

#include <QAbstractSlider>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

namespace woc {

namespace {

// Near the top or bottom edge a drag scrolls: a line within this many pixels, ...
constexpr int kAutoScrollZone = 15;
// ... a page within this many.
constexpr int kAutoScrollPageZone = 4;

} // namespace

// Scrolls the picture view by pixels and keeps the scroll bars in step with it. Each axis has a
// TGraphScrollBar for the logic and a QScrollBar for the display. A user action goes from the Qt
// widget through ScrollBarAction to the logical bar, which reaches the view through the host
// methods such as ScrollContentBy. The offsets in Layout say what is drawn, and the bar positions
// are brought into line with them. SyncClientSize comes before any clamping, since the limits
// depend on the client size. CreateScrollBars must run first, because several methods use the bars
// without testing them.
void TImageView::CreateScrollBars()
{
    IGraphScrollBarHost& host = *this;
    HorzBar = std::make_unique<TGraphScrollBar>(host, TGraphScrollBar::sbHorizontal);
    VertBar = std::make_unique<TGraphScrollBar>(host, TGraphScrollBar::sbVertical);
    HorzBarWidget = new QScrollBar(Qt::Horizontal, this);
    VertBarWidget = new QScrollBar(Qt::Vertical, this);
    HorzBarWidget->setObjectName(QStringLiteral("HorzScrollBar"));
    VertBarWidget->setObjectName(QStringLiteral("VertScrollBar"));
    for (QScrollBar* bar : {HorzBarWidget, VertBarWidget}) {
        const TGraphScrollBar::TKind kind =
            bar == HorzBarWidget ? TGraphScrollBar::sbHorizontal : TGraphScrollBar::sbVertical;
        // The explicit hide keeps Qt from showing the bar along with its parent, so ScrollBarShown
        // stays false until UpdateScrollBars decides otherwise.
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, kind](int action) { ScrollBarAction(kind, action); });
        // The release arrives as SliderNoAction, so one handler serves both signals.
        connect(bar, &QAbstractSlider::sliderReleased, this,
                [this, kind] { ScrollBarAction(kind, QAbstractSlider::SliderNoAction); });
    }
}

void TImageView::ScrollBarAction(TGraphScrollBar::TKind kind, int action)
{
    try {
        // While the view is frozen or works without bars, the action is dropped before either bar
        // is touched.
        if (Frozen || !UseScrollBars)
            return;
        TGraphScrollBar& bar = kind == TGraphScrollBar::sbHorizontal ? *HorzBar : *VertBar;
        QScrollBar* widget = ScrollBarWidget(kind);
        // Qt emits actionTriggered when the slider position has moved but value() has not yet
        // followed, so the new place must be read from sliderPosition().
        const int thumb = widget->sliderPosition();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: bar.ScrollMessage(TGraphScrollBar::scLineUp); break;
        case QAbstractSlider::SliderSingleStepAdd: bar.ScrollMessage(TGraphScrollBar::scLineDown); break;
        case QAbstractSlider::SliderPageStepSub: bar.ScrollMessage(TGraphScrollBar::scPageUp); break;
        case QAbstractSlider::SliderPageStepAdd: bar.ScrollMessage(TGraphScrollBar::scPageDown); break;
        case QAbstractSlider::SliderToMinimum: bar.ScrollMessage(TGraphScrollBar::scTop); break;
        case QAbstractSlider::SliderToMaximum: bar.ScrollMessage(TGraphScrollBar::scBottom); break;
        case QAbstractSlider::SliderMove:
            bar.ScrollMessage(TGraphScrollBar::scThumbTrack, thumb & 0xFFFF);
            // Without tracking the thumb follows the mouse and the content waits for the release.
            if (!bar.Tracking)
                return;
            break;
        case QAbstractSlider::SliderNoAction: // the thumb was released
            bar.ScrollMessage(TGraphScrollBar::scThumbPosition, thumb & 0xFFFF);
            break;
        default: return;
        }
        // The logical bar has the last word: the position it arrived at replaces the one Qt
        // proposed, and after actionTriggered Qt takes it over as the value.
        widget->setSliderPosition(bar.Position());
    } catch (...) {
        // Qt does not support exceptions passing through its signal delivery, so they end here.
        ReportHandlerException("TImageView");
    }
}

// ---------------------------------------------------------------------------------------------
// The bars' view of the widget

int TImageView::ScrollContentSize(TGraphScrollBar::TKind kind) const
{
    return kind == TGraphScrollBar::sbHorizontal ? Layout.GetContentWidth() : Layout.GetContentHeight();
}

int TImageView::ScrollClientSize(TGraphScrollBar::TKind kind) const
{
    // The room taken by the other bar is subtracted, and only while that bar is shown: 800 pixels
    // of width with a vertical bar of 16 leave 784.
    if (kind == TGraphScrollBar::sbHorizontal)
        return width() - (ScrollBarShown(TGraphScrollBar::sbVertical) ? ScrollBarExtent(TGraphScrollBar::sbVertical) : 0);
    return height() - (ScrollBarShown(TGraphScrollBar::sbHorizontal) ? ScrollBarExtent(TGraphScrollBar::sbHorizontal) : 0);
}

void TImageView::ScrollContentBy(TGraphScrollBar::TKind kind, int delta)
{
    if (kind == TGraphScrollBar::sbHorizontal)
        ScrollHorzBy(delta);
    else
        ScrollVertBy(delta);
}

void TImageView::ScrollRepaintNow()
{
    // repaint() paints before it returns, whereas update() leaves the painting to the event loop.
    repaint();
}

int TImageView::ScrollBarExtent(TGraphScrollBar::TKind kind) const
{
    // A positive Size() of the logical bar wins over the style's extent. The null test lets this
    // work before the bars are made.
    const TGraphScrollBar* bar = kind == TGraphScrollBar::sbHorizontal ? HorzBar.get() : VertBar.get();
    if (bar != nullptr && bar->Size() > 0)
        return bar->Size();
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

bool TImageView::ScrollBarShown(TGraphScrollBar::TKind kind) const
{
    const QScrollBar* bar = ScrollBarWidget(kind);
    // isHidden() tells the bar's own state. isVisible() would also be false whenever the view
    // itself is not on screen, and the client size would then be computed as if there were no
    // bars.
    return bar != nullptr && !bar->isHidden();
}

QScrollBar* TImageView::ScrollBarWidget(TGraphScrollBar::TKind kind) const
{
    return kind == TGraphScrollBar::sbHorizontal ? HorzBarWidget : VertBarWidget;
}

void TImageView::PlaceScrollBars()
{
    const int horzExtent = ScrollBarExtent(TGraphScrollBar::sbHorizontal);
    const int vertExtent = ScrollBarExtent(TGraphScrollBar::sbVertical);
    const bool horz = ScrollBarShown(TGraphScrollBar::sbHorizontal);
    const bool vert = ScrollBarShown(TGraphScrollBar::sbVertical);
    // With both bars shown the corner stays free: in a view of 800 x 600 with extents of 16, the
    // vertical bar gets 584 pixels of height and the horizontal one 784 of width. Hidden bars are
    // placed too, so they are in position when shown.
    VertBarWidget->setGeometry(width() - vertExtent, 0, vertExtent, height() - (horz ? horzExtent : 0));
    HorzBarWidget->setGeometry(0, height() - horzExtent, width() - (vert ? vertExtent : 0), horzExtent);
}

// ---------------------------------------------------------------------------------------------
// Bar bookkeeping

void TImageView::UpdateScrollBars()
{
    // UpdatingScrollBars turns a nested call into a no-op while the passes below run.
    if (!UseScrollBars || UpdatingScrollBars || !HorzBar || !VertBar)
        return;
    UpdatingScrollBars = true;
    try {
        // Twice at most: showing or hiding a bar changes the client size the first pass used.
        for (int pass = 0; pass < 2; ++pass) {
            // The vertical bar's need decides the order of the two updates; the bar updated last
            // gets (true, false).
            if (VertBar->NeedsScrollBarVisible()) {
                HorzBar->Update(false, true);
                VertBar->Update(true, false);
            } else {
                VertBar->Update(false, HorzBar->NeedsScrollBarVisible());
                HorzBar->Update(true, false);
            }
            // A row of pictures never scrolls vertically, and pictures flowing into the width
            // scroll sideways only where the layout asks for it (one column wider than the view).
            const int arrangement = Layout.Arrangement();
            // A bar is shown only if its logical bar is visible and there is at least one pixel to
            // scroll. In arrangement 2 the horizontal bar needs HorzBarWanted as well.
            const bool horz = HorzBar->Visible() && HorzBar->ScrollableRange() >= 1 && (arrangement != 2 || HorzBarWanted);
            const bool vert = VertBar->Visible() && VertBar->ScrollableRange() >= 1 && arrangement != 1;
            // Once the widgets already match the decision, the client size used for it still holds
            // and no further pass is needed.
            if (horz == ScrollBarShown(TGraphScrollBar::sbHorizontal)
                && vert == ScrollBarShown(TGraphScrollBar::sbVertical))
                break;
            HorzBarWidget->setVisible(horz);
            VertBarWidget->setVisible(vert);
            PlaceScrollBars();
            // The client changed size: counts and rows follow it as on a resize.
            SyncClientSize();
            UpdateCounts();
            if (Layout.Arrangement() != 0)
                Layout.RecomputeRowHeights();
            HorzBar->UpdateRange();
            VertBar->UpdateRange();
        }
    } catch (...) {
        // Without this reset every later call would return at the guard and the bars would stay as
        // they are.
        UpdatingScrollBars = false;
        throw;
    }
    UpdatingScrollBars = false;
}

void TImageView::RefreshScrollBars()
{
    if (!UseScrollBars || !HorzBar || !VertBar)
        return;
    // The layout steps (zoom, new content, a new arrangement) move the offsets themselves.
    HorzBar->SetPositionField(Layout.HorzOffset);
    VertBar->SetPositionField(Layout.VertOffset);
    // The positions are remembered before the ranges are recomputed and set again at the end.
    const int horz = HorzBar->Position();
    const int vert = VertBar->Position();
    HorzBar->UpdateRange();
    VertBar->UpdateRange();
    UpdateScrollBars();
    // A position beyond the new range goes back to the start, not to the end: with a range of 300,
    // 500 becomes 0 while 300 is kept.
    HorzBar->SetPosition(HorzBar->GetRange() < horz ? 0 : horz);
    VertBar->SetPosition(VertBar->GetRange() < vert ? 0 : vert);
}

void TImageView::ResetScrollBars()
{
    HorzBar->SetVisible(UseScrollBars);
    VertBar->SetVisible(UseScrollBars);
    HorzBar->Update(UseScrollBars, UseScrollBars);
    VertBar->Update(UseScrollBars, UseScrollBars);
    if (UseScrollBars) {
        // This only hides the bar that the arrangement normally does without; showing one is left
        // to UpdateScrollBars.
        if (Layout.Arrangement() == 1)
            VertBarWidget->hide();
        else if (Layout.Arrangement() == 2)
            HorzBarWidget->hide();
        PlaceScrollBars();
        SyncClientSize();
    }
    FullRedraw();
}

// ---------------------------------------------------------------------------------------------
// Scrolling the content

void TImageView::SetFastQuality()
{
    FastQualityFlag = true;
}

void TImageView::ScrollVertBy(int delta)
{
    if (Layout.Cols() <= 0 || Layout.Rows() <= 0)
        return;
    SyncClientSize();
    SnapshotValid = false;
    SetFastQuality();
    const int old = Layout.VertOffset;
    // The inner min stops at the end of the content, the outer max at 0. With 1000 pixels of
    // content, 600 of client and an offset of 350, a delta of 100 gives 400. Content shorter than
    // the client makes the limit negative, so the result is 0.
    const int next = std::max(0, std::min(old + delta, Layout.GetContentHeight() - Layout.ClientHeight));
    Layout.VertOffset = next;
    // The bar gets the clamped offset, not the requested one, so both agree when the limit cuts
    // the delta short.
    if (VertBar && VertBar->IsScrollBarVisible())
        VertBar->SetPositionField(next);
    // Header controls that moved far out are dropped; the engine makes them again when drawn.
    if (next != old && GroupCount() > 0)
        GroupLayout->RemoveHeaderControls();
    // The redraw is only marked here and done at the next paint, so several scroll steps can share
    // one.
    FullRedrawPending = true;
    update();
}

void TImageView::ScrollHorzBy(int delta)
{
    if (Layout.Cols() <= 0 || Layout.Rows() <= 0)
        return;
    SyncClientSize();
    SnapshotValid = false;
    SetFastQuality();
    // While Frozen is set, ScrollBarAction and showEvent leave the bars alone, so neither acts on
    // a half-changed offset.
    Frozen = true;
    const int next =
        std::max(0, std::min(Layout.HorzOffset + delta, Layout.GetContentWidth() - Layout.ClientWidth));
    Layout.HorzOffset = next;
    if (HorzBar && HorzBar->IsScrollBarVisible())
        HorzBar->SetPositionField(next);
    Frozen = false;
    FullRedrawPending = true;
    update();
}

void TImageView::ScrollTo(int horz, int vert)
{
    SyncClientSize();
    // Unlike the scrolling by a delta, the limit here includes one gap: with 1000 pixels of
    // content, a gap of 10 and a client of 600, the offset may reach 410 instead of 400.
    Layout.HorzOffset =
        std::max(0, std::min(horz, Layout.GetContentWidth() + Layout.GapX() - Layout.ClientWidth));
    Layout.VertOffset =
        std::max(0, std::min(vert, Layout.GetContentHeight() + Layout.GapY() - Layout.ClientHeight));
    if (UseScrollBars && HorzBar && VertBar) {
        HorzBar->SetPositionField(Layout.HorzOffset);
        VertBar->SetPositionField(Layout.VertOffset);
        // setValue would emit valueChanged; the blockers keep both widgets silent until the end of
        // this block, as the offsets are already in place.
        const QSignalBlocker quietHorz(HorzBarWidget);
        const QSignalBlocker quietVert(VertBarWidget);
        HorzBarWidget->setValue(Layout.HorzOffset);
        VertBarWidget->setValue(Layout.VertOffset);
    }
    FullRedraw();
}

void TImageView::AutoScrollForDrag(int /*x*/, int y)
{
    int code = -1;
    // In a view 600 high, y = 10 scrolls a line up and y = 4 a page up; y = 590 scrolls a line
    // down and y = 597 a page down. Anywhere between the zones code stays -1 and nothing happens.
    // The top is tested first, so it wins where a low view makes the zones overlap.
    if (y < kAutoScrollZone) {
        code = y > kAutoScrollPageZone ? TGraphScrollBar::scLineUp : TGraphScrollBar::scPageUp;
    } else if (height() - y < kAutoScrollZone) {
        code = height() - y > kAutoScrollPageZone ? TGraphScrollBar::scLineDown : TGraphScrollBar::scPageDown;
    }
    if (code < 0)
        return;
    VertBar->ScrollMessage(code);
    update();
}

// ---------------------------------------------------------------------------------------------
// Size and showing

void TImageView::ClientResized()
{
    // The order matters: the counts are worked out for the new client size, and the row heights
    // follow the counts.
    SyncClientSize();
    UpdateCounts();
    if (Layout.Arrangement() != 0)
        Layout.RecomputeRowHeights();
    FullRedrawPending = true;
    // Only this arrangement refreshes its bars here. A position too near the end is then pulled
    // back: with a range of 1000 and a page of 300, position 800 becomes 700.
    if (Layout.Arrangement() == 2) {
        RefreshScrollBars();
        // A page must still fit into the range.
        for (TGraphScrollBar* bar : {HorzBar.get(), VertBar.get()})
            if (bar->Position() + bar->PageIncrement() > bar->GetRange())
                bar->SetPosition(std::max(0, bar->GetRange() - bar->PageIncrement()));
    }
    FullRedraw();
}

void TImageView::resizeEvent(QResizeEvent* e)
{
    try {
        // Header controls are made again for the new size; the last picture stays meanwhile.
        if (GroupCount() > 0)
            GroupLayout->RemoveHeaderControls();
        Freeze();
        Unfreeze();
        QWidget::resizeEvent(e);
        // The bars move to the new edges before ClientResized works out the layout and redraws.
        PlaceScrollBars();
        ClientResized();
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

void TImageView::showEvent(QShowEvent* e)
{
    try {
        QWidget::showEvent(e);
        // A frozen view keeps its bars as they are when it is shown.
        if (!Frozen)
            RefreshScrollBars();
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

void TImageView::hideEvent(QHideEvent* e)
{
    try {
        QWidget::hideEvent(e);
        // A page out of sight holds no screen in the caches; its next paint tells it again.
        ForgetScreenDemand();
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

} // namespace woc
