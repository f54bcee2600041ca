#pragma once
// Sliders: a skinned panel with one skinned-button thumb dragged along the panel's client
// area, the position running from Min to Max. The slider is vertical when its track is narrower
// than high. A dragged thumb posts its position to the slider (kSliderThumbMovedMessage), so the
// slider takes it when the event loop runs; releasing the thumb snaps it to the position.
//
// TECZoomSlider drives the zoom of a picture view on an exponential scale; the view is any
// object implementing IECZoomView, usually a TECZoomTarget through which a page passes the zoom
// to the views it shows. Main thread only.

#include "controls/base/ec_button.h"
#include "controls/base/ec_panel.h"
#include "imaging/editor/ec_slider_port.h"

#include <QPointer>

#include <functional>

namespace woc {

class TCustomECSlider;

// What the zoom slider needs of a picture view.
class IECZoomView {
public:
    virtual ~IECZoomView() = default;
    virtual void SetZoom(double zoom) = 0;
};

} // namespace woc

// Declared here already: the slider finds the interface by qobject_cast.
Q_DECLARE_INTERFACE(woc::IECZoomView, "woc.IECZoomView")

namespace woc {

// The zoom slider's view on a page: hands each zoom to the page, which passes it to the picture
// views it shows (these change with the page's state, the target stays).
class TECZoomTarget : public QObject, public IECZoomView {
    Q_OBJECT
    Q_INTERFACES(woc::IECZoomView)

public:
    TECZoomTarget(QObject* parent, std::function<void(double zoom)> setZoom);
    void SetZoom(double zoom) override;

private:
    std::function<void(double)> m_setZoom;
};

// The thumb of a slider.
class TECSlideButton : public TECButton {
    Q_OBJECT

public:
    explicit TECSlideButton(TCustomECSlider* slider);

    bool Dragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TCustomECSlider* Slider() const;

    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_thumbStart;
    int m_draggedPosition = 0;
};

// The thumb's place on the track for a position; with Min = Max the track's start. Rounds half
// to even; the centring divides truncating.
QPoint ThumbPlace(const QRect& track, QSize thumb, int min, int max, int position);
// The position a click at `at` on the track gives (the slider's own rule), or nullopt when the
// track is exactly as long as the thumb.
std::optional<int> TrackClickPosition(const QRect& track, QSize thumb, int min, int max, QPoint at);

class TCustomECSlider : public TECPanel, public IECSlider {
    Q_OBJECT
    Q_INTERFACES(woc::IECSlider)

public:
    // Without a parent no thumb is made, and the position never changes.
    explicit TCustomECSlider(QWidget* parent = nullptr);
    ~TCustomECSlider() override;

    TECSlideButton* Thumb() const { return m_thumb; }
    // Remembers the thumb (the thumb calls it when the slider becomes its parent).
    void SetThumb(TECSlideButton* thumb) { m_thumb = thumb; }

    // Clamps to Min..Max; false without a thumb or when the position stays. Else stores it,
    // places the thumb when asked, calls OnChange.
    virtual bool ChangePosition(int position, bool placeThumb);
    void PlaceThumb();
    void ResetToDefault() { SetPosition(m_defaultPosition); }
    // The client area the thumb moves in.
    QRect Track() const;
    bool Vertical() const;

    QByteArray ButtonStyle() const;
    // The thumb's style and its size (the style's minimum size, 30 x 30 without a style).
    void SetButtonStyle(const QByteArray& name);
    bool SetToDefaultOnDblClickValue() const { return m_setToDefaultOnDblClick; }

    // ---- IECSlider ----
    void BeginUpdate() override { m_updateLock = true; }
    void EndUpdate() override;
    int Min() const override { return m_min; }
    void SetMin(int value) override;
    int Max() const override { return m_max; }
    void SetMax(int value) override;
    int Position() const override { return m_position; }
    // Only while enabled.
    void SetPosition(int value) override;
    int DefaultPosition() const override { return m_defaultPosition; }
    void SetDefaultPosition(int value) override { m_defaultPosition = value; }
    void SetToDefaultOnDblClick(bool value) override { m_setToDefaultOnDblClick = value; }
    void SetStyle(const QByteArray& styleName) override { TECPanel::SetStyle(styleName); }
    void SetHint(const QString& hint) override;
    bool Enabled() const override { return isEnabled(); }
    void SetEnabled(bool value) override { setEnabled(value); }
    int Tag() const override;
    void SetTag(int value) override;
    void SetOnChange(TChangeEvent handler) override { OnChange = std::move(handler); }

    TChangeEvent OnChange;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;

private:
    QPointer<TECSlideButton> m_thumb;
    int m_defaultPosition = 0;
    bool m_setToDefaultOnDblClick = false;
    bool m_updateLock = false;
};

class TECSlider : public TCustomECSlider {
    Q_OBJECT
    Q_PROPERTY(QByteArray ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int DefaultPosition READ DefaultPosition WRITE SetDefaultPosition)
    Q_PROPERTY(bool SetToDefaultOnDblClick READ SetToDefaultOnDblClickValue WRITE SetToDefaultOnDblClick)

public:
    explicit TECSlider(QWidget* parent = nullptr) : TCustomECSlider(parent) {}
};

// exp(position / 100) * 500 / 300.
double ZoomForSliderPosition(int position);

class TECZoomSlider : public TCustomECSlider {
    Q_OBJECT

public:
    // -170..60, at -70.
    explicit TECZoomSlider(QWidget* parent = nullptr);

    QObject* ImageViewer() const { return m_view.data(); }
    // An object implementing IECZoomView (others are kept but never zoomed); applies the zoom.
    // Forgotten when it is destroyed.
    void SetImageViewer(QObject* view);
    void ApplyZoom();

    bool ChangePosition(int position, bool placeThumb) override;

private:
    QPointer<QObject> m_view;
};

} // namespace woc
