#pragma once
// The base of the skinned controls: a QWidget that paints its whole look itself with QPainter
// from its style's pictures (no QStyle, no style sheets), optionally through an owned back
// buffer that child controls in "alphaparent" mode copy their background from.
//
// Stale flags decide when the buffer is redrawn: bit 1 the content, bit 2 the size. Any change
// that alters the look calls RefreshAll (both) or RefreshContent (content only); the flags reach
// every skinned control below, also those sitting under plain widgets.
//
// Subclasses follow one protocol: the constructor calls ApplyStyle; ApplyStyle calls
// ReleaseSkinPictures, LoadSkinPictures, then the setters (back painting, buffer method,
// colours, flags), then RefreshAll; the destructor gives the pictures back.
//
// No exception leaves an event handler of a skinned control: event() catches, logs and shows it
// through the dialog service (ReportHandlerException).
//
// Main thread only.

#include "foundation/messages/progress.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/resources/style_attr_parsers.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace woc {

// The colour "parent" of the panel styles: take the parent's colour.
constexpr uint32_t kParentColorValue = 0x20000000;

// A 0x00BBGGRR value as a drawing colour; kNoColor (and the parent marker) give an invalid one.
QColor SkinColor(uint32_t color);
uint32_t SkinColorValue(const QColor& color);

// The design resources skin pictures come from: the application's, else the process-wide
// manager.
TECResourceManager& ControlResources();
// A picture resource by name, or nullptr for an empty name or a missing picture (the manager
// shows its warning); give it back with ReleaseSkinPicture.
TECPictureResource* TakeSkinPicture(const QByteArray& name);
void ReleaseSkinPicture(TECPictureResource*& picture);

// Inside a catch block of an event handler: logs what is being handled under `where` and shows
// it through the application's dialog service (only logged while there is no application).
void ReportHandlerException(const char* where);

// Keeps a new style name and re-applies the style; the same name again changes nothing.
template <class Apply>
void ChangeStyleName(QByteArray& current, const QByteArray& name, Apply&& apply)
{
    if (name == current)
        return;
    current = name;
    apply();
}

// Whether the event is the design-changed broadcast a styled control re-reads its style on.
bool IsDesignChanged(const QEvent* event);

// The event() of a styled control: the design-changed broadcast runs `reload` and is taken;
// any other event goes to `pass`. An exception from either is reported under `where` and the
// event counted as handled, so none runs into the event loop.
template <class Reload, class Pass>
bool StyledControlEvent(QEvent* event, const char* where, Reload&& reload, Pass&& pass)
{
    try {
        if (IsDesignChanged(event)) {
            reload();
            return true;
        }
        return pass();
    } catch (...) {
        ReportHandlerException(where);
        return true;
    }
}

class TBorderedECControl;

// Four sides clamped to Minimum..Maximum; changes through SetSide notify the owner before and
// after, SetRect notifies nobody.
class TPropertyRect {
public:
    explicit TPropertyRect(TBorderedECControl* owner = nullptr) : m_owner(owner) {}
    virtual ~TPropertyRect() = default;

    int Left() const { return m_sides[0]; }
    int Top() const { return m_sides[1]; }
    int Right() const { return m_sides[2]; }
    int Bottom() const { return m_sides[3]; }
    // Index 0..3 = Left, Top, Right, Bottom; 0 outside.
    int Side(int index) const;
    // Clamps; when the value differs, BordersChanged(false), store, BordersChanged(true). An index
    // outside 0..3 is ignored.
    void SetSide(int index, int value);
    void SetRect(int left, int top, int right, int bottom);
    // Copies the four sides between the destination owner's two notifications.
    void AssignTo(TPropertyRect& destination) const;

    int32_t Minimum = -2147483647;
    int32_t Maximum = 2147483647;

private:
    TBorderedECControl* m_owner;
    int32_t m_sides[4] = {0, 0, 0, 0};
};

// Border sides: never negative.
class TBordersRect : public TPropertyRect {
public:
    explicit TBordersRect(TBorderedECControl* owner = nullptr) : TPropertyRect(owner) { Minimum = 0; }
};

class TECControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool AvailableInDesignMode READ AvailableInDesignMode WRITE SetAvailableInDesignMode)

public:
    enum TStaleFlag : uint32_t { sfContent = 0x1, sfSize = 0x2 };

    explicit TECControl(QWidget* parent = nullptr);
    ~TECControl() override;

    // ---- The subclass protocol ----
    // Looks the style up by kind and name and applies it.
    virtual void ApplyStyle() = 0;
    virtual void LoadSkinPictures() {}
    virtual void ReleaseSkinPictures() {}
    // Paints the background by the back painting mode over the control's rectangle.
    virtual void PaintBackground(QPainter& painter);

    // ---- Staleness ----
    void InvalidateLayers(uint32_t flags);
    void RefreshAll() { InvalidateLayers(sfContent | sfSize); }
    void RefreshContent() { InvalidateLayers(sfContent); }
    uint32_t StaleFlags() const { return m_staleFlags; }

    // ---- Settings ----
    TBackPainting BackPainting() const { return m_backPainting; }
    void SetBackPainting(TBackPainting mode);
    TBufferMethod BufferMethod() const { return m_bufferMethod; }
    // Nothing when unchanged; else the buffer goes, method 1 only sets DoubleBuffered, method 2
    // makes a buffer of the control's size.
    void SetBufferMethod(TBufferMethod method);
    bool DoubleBuffered() const { return m_doubleBuffered; }
    bool HasAlphaPicture() const { return m_hasAlphaPicture; }
    void SetHasAlphaPicture(bool value);
    // The control's colour (0x00BBGGRR); with ParentColor the parent's.
    uint32_t Color() const;
    void SetColor(uint32_t color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool value);
    bool AvailableInDesignMode() const { return m_availableInDesignMode; }
    void SetAvailableInDesignMode(bool value) { m_availableInDesignMode = value; }

    // The back buffer (null without one) and how often it was (re)made, for its users and tests.
    const QImage& BufferImage() const { return m_buffer; }
    bool HasBuffer() const { return !m_buffer.isNull(); }
    QSize BufferSize() const { return m_buffer.size(); }
    int BufferResizeCount() const { return m_bufferResizes; }

    // Called with the control as sender.
    TNotifyEvent OnClick;

    // True when the picture exists and is a PNG with transparency.
    static bool PictureHasAlpha(const TECPictureResource* picture);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The colour the parent fills with: a skinned parent's colour, else its palette's.
    QColor ParentBrushColor() const;
    // Brings the buffer up to date (the first step of painting with method 2).
    void UpdateBuffer();

private:
    void InvalidateDescendants(QWidget* widget, uint32_t flags);

    QImage m_buffer;
    uint32_t m_staleFlags = sfContent;
    bool m_hasAlphaPicture = false;
    TBackPainting m_backPainting = bpNone;
    TBufferMethod m_bufferMethod = bmBuffer;
    bool m_doubleBuffered = false;
    bool m_parentColor = false;
    bool m_availableInDesignMode = true;
    uint32_t m_color = 0xFFFFFF;
    int m_bufferResizes = 0;
};

// A skinned control with borders and a transparent colour, drawing its picture in three slices.
class TBorderedECControl : public TECControl {
    Q_OBJECT

public:
    explicit TBorderedECControl(QWidget* parent = nullptr);

    TBordersRect& Borders() { return m_borders; }
    const TBordersRect& Borders() const { return m_borders; }
    uint32_t TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(uint32_t color) { m_transparentColor = color; }

    // After a change: RefreshAll.
    virtual void BordersChanged(TPropertyRect* sender, bool after);

    // Left and right ends unscaled (blended for an alpha PNG, else from the bitmap), the middle
    // stretched to the control's width; nothing without a picture.
    void DrawSkinPicture(QPainter& painter, const QRect& rect, TECPictureResource* picture);

private:
    TBordersRect m_borders;
    uint32_t m_transparentColor = kNoColor;
};

} // namespace woc
