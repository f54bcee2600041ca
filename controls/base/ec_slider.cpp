/*
 * Converts between positions and pixel places on a slider's track and carries changes on to
 * whoever listens. A click on the track goes through SetPosition, while a dragged thumb moves
 * itself at once and posts its position, which event() takes up later; both end in the virtual
 * ChangePosition. That method clamps and stores the position, places the thumb if asked and calls
 * OnChange; the zoom slider extends it to pass the zoom to its view. The thumb registers itself
 * with the slider while it is constructed, so the slider can size and place it right after.
 */
#include "controls/base/ec_slider.h"

#include "controls/styles/style_registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/small_helpers.h"
#include "foundation/ui/form_utils.h"

#include <QMouseEvent>

#include <cmath>

namespace woc {

namespace {

// Makes each thumb's object name unique, as the stored form layouts find controls by name.
int NextThumbNumber()
{
    // One counter serves the thumbs of all sliders and is not reset, so a number is not used twice
    // in a run; the first thumb is Btn1.
    static int number = 0;
    return ++number;
}

} // namespace

QPoint ThumbPlace(const QRect& track, QSize thumb, int min, int max, int position)
{
    const bool vertical = track.width() < track.height();
    // Equal limits would divide by zero, so the fraction is 0 then. Otherwise the thumb's leading
    // edge runs over the track less the thumb's own length: with a 300 pixel track and a 30 pixel
    // thumb, position 50 of 0..100 gives 0.5 * 270 = 135.
    const double f = max == min ? 0.0 : double(position - min) / double(max - min);
    if (vertical)
        return {track.left() + (track.width() - thumb.width()) / 2,
                track.top() + RoundToInt(f * (track.height() - thumb.height()))};
    return {track.left() + RoundToInt(f * (track.width() - thumb.width())),
            track.top() + (track.height() - thumb.height()) / 2};
}

std::optional<int> TrackClickPosition(const QRect& track, QSize thumb, int min, int max, QPoint at)
{
    const bool vertical = track.width() < track.height();
    const int p = vertical ? at.y() : at.x();
    const int start = vertical ? track.top() : track.left();
    const int length = vertical ? track.height() : track.width();
    const int thumbLength = vertical ? thumb.height() : thumb.width();
    if (p < start)
        return min;
    if (p >= start + length)
        return max;
    if (length == thumbLength)
        return std::nullopt;
    // The click is taken as the thumb's leading edge, so near the far end the result can pass max
    // and relies on ChangePosition to clamp it: 285 on a 300 pixel track with a 30 pixel thumb and
    // 0..100 gives 106.
    return RoundToInt(double(p - start) / double(length - thumbLength) * (max - min)) + min;
}

// ---------------------------------------------------------------------------------------------
// The thumb

TECSlideButton::TECSlideButton(TCustomECSlider* slider) : TECButton(slider)
{
    setObjectName(QStringLiteral("Btn%1").arg(NextThumbNumber()));
    slider->SetThumb(this);
}

TCustomECSlider* TECSlideButton::Slider() const
{
    return qobject_cast<TCustomECSlider*>(parentWidget());
}

void TECSlideButton::mousePressEvent(QMouseEvent* event)
{
    TECButton::mousePressEvent(event);
    // MouseState() is read after the base handler has dealt with the press, so the order of these
    // two lines matters.
    m_dragging = event->button() == Qt::LeftButton && MouseState() == 2;
    if (m_dragging) {
        // Adding pos() turns the thumb's own coordinates into the slider's, which stay put while
        // the thumb moves under the pointer.
        m_dragStart = event->position().toPoint() + pos();
        m_thumbStart = pos();
    }
}

void TECSlideButton::mouseMoveEvent(QMouseEvent* event)
{
    TCustomECSlider* slider = Slider();
    if (!m_dragging || !slider) {
        TECButton::mouseMoveEvent(event);
        return;
    }
    const QRect track = slider->Track();
    const QPoint at = event->position().toPoint() + pos();
    const bool vertical = slider->Vertical();
    const int trackStart = vertical ? track.top() : track.left();
    const int trackLength = vertical ? track.height() : track.width();
    const int thumbLength = vertical ? height() : width();
    // Start place plus pointer travel keeps the grabbed point of the thumb under the pointer.
    int place = vertical ? m_thumbStart.y() + (at.y() - m_dragStart.y()) : m_thumbStart.x() + (at.x() - m_dragStart.x());
    place = std::max(trackStart, std::min(place, trackStart + trackLength - thumbLength));
    if (vertical)
        move(x(), place);
    else
        move(place, y());
    const int offset = place - trackStart;
    // A track no longer than the thumb leaves no way to travel and would make the divisor zero or
    // negative, so it gives Min.
    m_draggedPosition = trackLength <= thumbLength
                            ? slider->Min()
                            : RoundToInt(double(offset) / double(trackLength - thumbLength) * (slider->Max() - slider->Min())) +
                                  slider->Min();
    RefreshAll();
    // Handled in TCustomECSlider::event, which leaves the thumb where the pointer put it.
    PostWOCMessage(slider, kSliderThumbMovedMessage, m_draggedPosition);
    event->accept();
}

void TECSlideButton::mouseReleaseEvent(QMouseEvent* event)
{
    TECButton::mouseReleaseEvent(event);
    if (m_dragging) {
        // Moves the thumb from where it was dropped to the exact place of the stored position:
        // with 0..10 over 270 pixels of travel, a drop at 140 gives position 5, and the thumb goes
        // to 135.
        if (TCustomECSlider* slider = Slider())
            slider->PlaceThumb();
        m_dragging = false;
    }
}

void TECSlideButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click arrives here and not in mousePressEvent, so it starts no
    // drag.
    TCustomECSlider* slider = Slider();
    if (slider && slider->SetToDefaultOnDblClickValue())
        slider->ResetToDefault();
    event->accept();
}

void TECSlideButton::leaveEvent(QEvent* event)
{
    // While dragging the thumb stays pressed when the pointer leaves it.
    if (m_dragging)
        return;
    TECButton::leaveEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The slider

TCustomECSlider::TCustomECSlider(QWidget* parent) : TECPanel(parent)
{
    if (parent) {
        // The result needs no storing: the constructor sets m_thumb through SetThumb, and as a Qt
        // child the thumb is deleted with the slider.
        new TECSlideButton(this);
        m_thumb->resize(30, 30);
        PlaceThumb();
    }
}

TCustomECSlider::~TCustomECSlider() = default;

QRect TCustomECSlider::Track() const
{
    QRect track(0, 0, width(), height());
    AdjustClientRect(track);
    return track;
}

bool TCustomECSlider::Vertical() const
{
    // The same test as in ThumbPlace and TrackClickPosition; if one changes, all must, or dragging
    // and placing would use different axes. A square track counts as horizontal.
    const QRect track = Track();
    return track.width() < track.height();
}

bool TCustomECSlider::ChangePosition(int position, bool placeThumb)
{
    if (!m_thumb)
        return false;
    // Clamped before the comparison, so asking for 120 when already at a Max of 100 changes
    // nothing and does not call OnChange.
    position = std::max(m_min, std::min(position, m_max));
    if (position == m_position)
        return false;
    // Stored first, because PlaceThumb and the OnChange handler read the position from the slider.
    m_position = position;
    if (placeThumb)
        PlaceThumb();
    if (OnChange)
        OnChange(*this);
    return true;
}

void TCustomECSlider::PlaceThumb()
{
    // The lock holds back only the thumb's movement; positions are still stored and OnChange still
    // called. It is a plain flag, so one EndUpdate ends any number of BeginUpdate calls.
    if (m_updateLock || !m_thumb)
        return;
    m_thumb->move(ThumbPlace(Track(), m_thumb->size(), m_min, m_max, m_position));
}

void TCustomECSlider::EndUpdate()
{
    m_updateLock = false;
    PlaceThumb();
}

void TCustomECSlider::SetMin(int value)
{
    m_min = value;
    // Max is pushed up so that the limits never cross, which the clamp in ChangePosition needs. On
    // an enabled slider at 20 of 0..100, SetMin(120) makes both Max and the position 120 and calls
    // OnChange.
    if (m_max < value)
        m_max = value;
    SetPosition(m_position);
}

void TCustomECSlider::SetMax(int value)
{
    m_max = value;
    if (value < m_min)
        m_min = value;
    SetPosition(m_position);
}

void TCustomECSlider::SetPosition(int value)
{
    if (isEnabled())
        ChangePosition(value, true);
}

QByteArray TCustomECSlider::ButtonStyle() const
{
    return m_thumb ? m_thumb->Style() : QByteArray();
}

void TCustomECSlider::SetButtonStyle(const QByteArray& name)
{
    if (!m_thumb)
        return;
    m_thumb->SetStyle(name);
    const auto* style = GetStyleDataAs<TButtonStyle>("button", name);
    if (style)
        m_thumb->resize(style->MinimumWidth, style->MinimumHeight);
    else
        m_thumb->resize(30, 30);
    // The thumb's size enters into its place, so it is placed again after the resize.
    PlaceThumb();
}

void TCustomECSlider::SetHint(const QString& hint)
{
    if (!hint.isEmpty())
        setToolTip(hint);
}

int TCustomECSlider::Tag() const
{
    return GetControlTag(this);
}

void TCustomECSlider::SetTag(int value)
{
    SetControlTag(this, value);
}

bool TCustomECSlider::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event, kSliderThumbMovedMessage)) {
        // Keeps an exception from an OnChange handler from passing through Qt's event dispatch.
        try {
            ChangePosition(int(message->WParam), false);
        } catch (...) {
            ReportHandlerException("TCustomECSlider");
        }
        return true;
    }
    return TECPanel::event(event);
}

void TCustomECSlider::changeEvent(QEvent* event)
{
    // The thumb follows the slider's state (copied, so they cannot get out of step).
    if (event->type() == QEvent::EnabledChange && m_thumb)
        m_thumb->setEnabled(isEnabled());
    TECPanel::changeEvent(event);
}

void TCustomECSlider::resizeEvent(QResizeEvent* event)
{
    TECPanel::resizeEvent(event);
    PlaceThumb();
}

void TCustomECSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_thumb) {
        TECPanel::mousePressEvent(event);
        return;
    }
    const std::optional<int> position =
        TrackClickPosition(Track(), m_thumb->size(), m_min, m_max, event->position().toPoint());
    // Without a value the click changes nothing, but it is still accepted below.
    if (position)
        SetPosition(*position);
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// The zoom slider

double ZoomForSliderPosition(int position)
{
    // Equal steps multiply the zoom by an equal factor, about 1.105 for every 10. Position 0 gives
    // about 1.67, -70 about 0.83, and the zoom slider's ends -170 and 60 about 0.30 and 3.04.
    return std::exp(position / 100.0) * 500.0 / 300.0;
}

TECZoomTarget::TECZoomTarget(QObject* parent, std::function<void(double zoom)> setZoom)
    : QObject(parent)
    , m_setZoom(std::move(setZoom))
{
}

void TECZoomTarget::SetZoom(double zoom)
{
    // Calling an empty std::function would throw.
    if (m_setZoom)
        m_setZoom(zoom);
}

TECZoomSlider::TECZoomSlider(QWidget* parent) : TCustomECSlider(parent)
{
    // Set directly, so neither OnChange nor a zoom is triggered. The base constructor placed the
    // thumb for 0 of 0..100, hence the new PlaceThumb: with 230 pixels of travel it lands at 100.
    m_min = -170;
    m_max = 60;
    m_position = -70;
    PlaceThumb();
}

void TECZoomSlider::SetImageViewer(QObject* view)
{
    m_view = view;
    // A new view takes the slider's current zoom at once instead of waiting for the next change.
    if (view)
        ApplyZoom();
}

void TECZoomSlider::ApplyZoom()
{
    if (auto* view = qobject_cast<IECZoomView*>(m_view.data()))
        view->SetZoom(ZoomForSliderPosition(m_position));
}

bool TECZoomSlider::ChangePosition(int position, bool placeThumb)
{
    // The base call must come first, as ApplyZoom reads the stored position; OnChange therefore
    // runs before the view is zoomed.
    const bool changed = TCustomECSlider::ChangePosition(position, placeThumb);
    if (changed)
        ApplyZoom();
    return changed;
}

} // namespace woc
