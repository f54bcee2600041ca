#pragma once
// The logic of one of the image grid's two scroll bars: it keeps the scroll range in step with
// the content, turns scroll actions into new positions (in smooth steps when asked), and moves
// the content when its position changes. It drives a QScrollBar of the view (range, page,
// value, single and page step); the appearance fields (style, colour, button, thumb and bar
// sizes) are kept and applied where Qt's scroll bar allows (thickness and colour).
//
// The bar reaches its view only through IGraphScrollBarHost, so it can be driven headless.
// Main thread.

#include "imaging/files/image_utils.h"

#include <cstdint>

class QScrollBar;

namespace woc {

class IGraphScrollBarHost;

class TGraphScrollBar {
public:
    enum TKind : uint8_t { sbHorizontal = 0, sbVertical = 1 };
    enum TScrollBarStyle : uint8_t { ssRegular = 0, ssFlat = 1, ssHotTrack = 2 };
    // The scroll codes of a scroll message.
    enum TScrollCode : int {
        scLineUp = 0,
        scLineDown = 1,
        scPageUp = 2,
        scPageDown = 3,
        scThumbPosition = 4,
        scThumbTrack = 5,
        scTop = 6,
        scBottom = 7,
        scEndScroll = 8,
    };
    // A scrollable range from this size on is beyond a message's 16-bit position.
    static constexpr int kLargeRange = 32768;
    static constexpr TColor kBtnHighlight = 0xFFFFFF;

    TGraphScrollBar(IGraphScrollBarHost& host, TKind kind);

    TKind Kind() const { return KindValue; }
    int Position() const { return PositionValue; }
    // Limited to 0 and the scrollable range; the content scrolls by the actual change.
    void SetPosition(int value);
    // Sets the field alone (the view has scrolled already).
    void SetPositionField(int value) { PositionValue = value; }
    // A scroll action; `position` is the message's 16-bit thumb position.
    void ScrollMessage(int code, int position = 0);
    // Writes range, page, position and appearance to the platform bar.
    void Update(bool controlled, bool assume);
    void UpdateRange();
    // The client size along the bar, corrected for the other bar (see the .cpp).
    int ControlSize(bool controlled, bool assume) const;
    bool NeedsScrollBarVisible() const { return Range > ControlSize(false, false); }
    bool IsScrollBarVisible() const;
    // Copies Visible, Position, Increment and the range.
    void Assign(const TGraphScrollBar& source);

    int GetRange() const { return Range; }
    int ScrollableRange() const { return Scrollable; }
    int PageIncrement() const { return PageIncrementValue; }

    uint16_t Increment = 8;
    uint16_t Margin = 0;
    bool Tracking = false;
    bool Smooth = false;
    int Delay = 10; // ms between smooth steps

    bool Visible() const { return VisibleValue; }
    void SetVisible(bool visible);
    int ButtonSize() const { return ButtonSizeValue; }
    void SetButtonSize(int size);
    TColor Color() const { return ColorValue; }
    void SetColor(TColor color);
    bool ParentColor() const { return ParentColorValue; }
    void SetParentColor(bool parent);
    int Size() const { return SizeValue; }
    void SetSize(int size);
    TScrollBarStyle Style() const { return StyleValue; }
    void SetStyle(TScrollBarStyle style);
    int ThumbSize() const { return ThumbSizeValue; }
    void SetThumbSize(int size);

private:
    void AppearanceChanged();
    void WriteAppearance(QScrollBar& bar);
    void SmoothMove(int steps, int step, int remainder, int sign);

    IGraphScrollBarHost& Host;
    TKind KindValue;
    uint16_t PageIncrementValue = 80;
    int PositionValue = 0;
    int Range = 0;
    int Scrollable = 0;
    bool VisibleValue = true;
    int ButtonSizeValue = 0;
    TColor ColorValue = kBtnHighlight;
    bool ParentColorValue = true;
    int SizeValue = 0;
    TScrollBarStyle StyleValue = ssRegular;
    int ThumbSizeValue = 0;
    static constexpr int kPageDivisor = 12;
    static constexpr int kLineDivisor = 4;
    bool UpdateNeeded = true;
};

// What a bar needs of its view.
class IGraphScrollBarHost {
public:
    virtual ~IGraphScrollBarHost() = default;
    // Content width or height (group header bands included).
    virtual int ScrollContentSize(TGraphScrollBar::TKind kind) const = 0;
    // The client width or height as it is now.
    virtual int ScrollClientSize(TGraphScrollBar::TKind kind) const = 0;
    // Scrolls the content by pixels (horizontal for kind 0).
    virtual void ScrollContentBy(TGraphScrollBar::TKind kind, int delta) = 0;
    // Paints now (between smooth steps).
    virtual void ScrollRepaintNow() = 0;
    // The platform thickness of a bar of the kind.
    virtual int ScrollBarExtent(TGraphScrollBar::TKind kind) const = 0;
    // The bar of the kind is shown on the window now.
    virtual bool ScrollBarShown(TGraphScrollBar::TKind kind) const = 0;
    // A bar's appearance or visibility changed: update both.
    virtual void ScrollBarsChanged() = 0;
    // The platform bar of the kind; nullptr when there is none.
    virtual QScrollBar* ScrollBarWidget(TGraphScrollBar::TKind kind) const = 0;
    // The window has a border that the bar's thickness overlaps (1) or not (0).
    virtual int ScrollBorderAdjustment() const { return 0; }
};

} // namespace woc
