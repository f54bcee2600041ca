#include "browser/grid/graph_scroll_bar.h"

#include "imaging/fonts/woc_font.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <thread>

namespace woc {

TGraphScrollBar::TGraphScrollBar(IGraphScrollBarHost& host, TKind kind) : Host(host), KindValue(kind)
{
}

void TGraphScrollBar::SetPosition(int value)
{
    if (value == PositionValue)
        return;
    const int old = PositionValue;
    const int next = std::clamp(value, 0, std::max(0, Scrollable));
    if (next != old) {
        PositionValue = next;
        Host.ScrollContentBy(KindValue, next - old);
    }
    if (VisibleValue) {
        if (QScrollBar* bar = Host.ScrollBarWidget(KindValue); bar != nullptr && bar->value() != PositionValue) {
            const QSignalBlocker quiet(bar);
            bar->setValue(PositionValue);
        }
    }
}

void TGraphScrollBar::SmoothMove(int steps, int step, int remainder, int sign)
{
    // Each step waits for the delay since the previous one and is painted at once.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < steps; ++i) {
        if (i > 0) {
            const int left = Delay - static_cast<int>(clock.elapsed());
            if (left > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(left));
            clock.restart();
        }
        SetPosition(PositionValue + sign * step);
        Host.ScrollRepaintNow();
    }
    if (remainder >= 1)
        SetPosition(PositionValue + sign * remainder);
}

void TGraphScrollBar::ScrollMessage(int code, int position)
{
    const bool up = code == scLineUp || code == scPageUp;
    if (Smooth && code >= scLineUp && code <= scPageDown) {
        const int sign = up ? -1 : 1;
        if (code == scLineUp || code == scLineDown)
            SmoothMove(kLineDivisor, Increment / kLineDivisor, Increment % kLineDivisor, sign);
        else
            SmoothMove(kPageDivisor, PageIncrementValue / kPageDivisor, PageIncrementValue % kPageDivisor, sign);
        return;
    }
    switch (code) {
    case scLineUp: SetPosition(PositionValue - Increment); break;
    case scLineDown: SetPosition(PositionValue + Increment); break;
    case scPageUp: SetPosition(PositionValue - ControlSize(true, false)); break;
    case scPageDown: SetPosition(PositionValue + ControlSize(true, false)); break;
    case scThumbTrack:
        if (!Tracking)
            break;
        [[fallthrough]];
    case scThumbPosition: {
        // A message carries 16 bits of position; beyond them the bar's own track position counts.
        int target = position;
        if (Scrollable >= kLargeRange)
            if (const QScrollBar* bar = Host.ScrollBarWidget(KindValue))
                target = bar->sliderPosition();
        SetPosition(target);
        break;
    }
    case scTop: SetPosition(0); break;
    case scBottom: SetPosition(Scrollable); break;
    default: break;
    }
}

// The client size along the bar, corrected for the other bar: none when the other bar is
// controlled; when the other bar is assumed but not shown, less its thickness; when it is shown
// but not assumed, plus its thickness (a border overlapping the bar by one pixel).
int TGraphScrollBar::ControlSize(bool controlled, bool assume) const
{
    const TKind other = KindValue == sbHorizontal ? sbVertical : sbHorizontal;
    int size = Host.ScrollClientSize(KindValue);
    if (controlled)
        return size;
    const bool shown = Host.ScrollBarShown(other);
    const int thickness = Host.ScrollBarExtent(other) - Host.ScrollBorderAdjustment();
    if (assume && !shown)
        size -= thickness;
    else if (shown && !assume)
        size += thickness;
    return size;
}

bool TGraphScrollBar::IsScrollBarVisible() const
{
    return VisibleValue && Host.ScrollBarShown(KindValue);
}

void TGraphScrollBar::UpdateRange()
{
    Range = std::max(0, Host.ScrollContentSize(KindValue) + Margin);
}

void TGraphScrollBar::WriteAppearance(QScrollBar& bar)
{
    // Qt's bar has no flat or hot-track modes nor button and thumb lengths: those fields are
    // kept for the stored forms; the thickness and the background colour are applied.
    if (!UpdateNeeded)
        return;
    UpdateNeeded = false;
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, ColorToQColor(ColorValue));
    palette.setColor(QPalette::Button, ColorToQColor(ColorValue));
    bar.setPalette(palette);
    bar.update();
}

void TGraphScrollBar::Update(bool controlled, bool assume)
{
    const int page = ControlSize(controlled, assume);
    Scrollable = VisibleValue ? std::max(0, Range - page) : 0;
    if (QScrollBar* bar = Host.ScrollBarWidget(KindValue)) {
        WriteAppearance(*bar);
        const QSignalBlocker quiet(bar);
        bar->setRange(0, Scrollable < 1 ? 0 : Scrollable);
        bar->setPageStep(std::max(1, page + 1));
        bar->setValue(std::min(PositionValue, std::max(0, Scrollable)));
    }
    // The position stays: a view may stand one gap beyond the range (ScrollTo), and the view's
    // own steps pull it back where content shrank (RefreshScrollBars, the resize in
    // arrangement 2).
    PageIncrementValue = static_cast<uint16_t>(std::clamp(ControlSize(true, false) * 9 / 10, 0, 0xFFFF));
    if (Smooth)
        Increment = static_cast<uint16_t>(PageIncrementValue / 10);
    if (QScrollBar* bar = Host.ScrollBarWidget(KindValue)) {
        const QSignalBlocker quiet(bar);
        bar->setSingleStep(std::max<int>(1, Increment));
    }
}

void TGraphScrollBar::Assign(const TGraphScrollBar& source)
{
    VisibleValue = source.VisibleValue;
    PositionValue = source.PositionValue;
    Increment = source.Increment;
    Range = std::max(0, source.Range);
}

void TGraphScrollBar::AppearanceChanged()
{
    UpdateNeeded = true;
    Host.ScrollBarsChanged();
}

void TGraphScrollBar::SetVisible(bool visible)
{
    VisibleValue = visible;
    Host.ScrollBarsChanged();
}

void TGraphScrollBar::SetButtonSize(int size)
{
    ButtonSizeValue = std::max(0, size);
    AppearanceChanged();
}

void TGraphScrollBar::SetColor(TColor color)
{
    ColorValue = color;
    ParentColorValue = false;
    AppearanceChanged();
}

void TGraphScrollBar::SetParentColor(bool parent)
{
    if (parent) {
        SetColor(kBtnHighlight);
        // The colour setter clears the flag again only when the colour changed; the default
        // colour stays the parent's.
    }
    ParentColorValue = parent;
}

void TGraphScrollBar::SetSize(int size)
{
    SizeValue = std::max(0, size);
    AppearanceChanged();
}

void TGraphScrollBar::SetStyle(TScrollBarStyle style)
{
    StyleValue = style;
    AppearanceChanged();
}

void TGraphScrollBar::SetThumbSize(int size)
{
    ThumbSizeValue = std::max(0, size);
    AppearanceChanged();
}

} // namespace woc
