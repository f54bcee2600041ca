#pragma once
// The skin of the picture grid: the "imageview" style copied into the grid's look, the wheel
// step and the painted group headers. The grid itself lives with the browser and implements
// IThumbnailLookView; it owns one TECImageViewStyler and hands it its Style name, its wheel
// events and its header painting.

#include "app/core/app_utils.h"
#include "controls/styles/control_styles.h"

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;
class QWidget;

namespace woc {

class TECPictureResource;

// The grid's look from a style; the style value 0, 1, 2 of the arrangement is the grid's 2, 1, 0.
TThumbnailLook ImageViewLookFromStyle(const TECImageViewStyle& style);
// Pixels the grid scrolls for a wheel delta (120 per notch gives 20; towards the top positive).
int ImageViewWheelPixels(int wheelDelta);

// The caption elided to `width`: grouped by file name (criterion 1) the middle of the path goes
// and its last component stays as long as it fits; otherwise the end goes.
QString ElideGroupCaption(const QFontMetrics& metrics, const QString& caption, int width, int groupingCriterion);

class TECImageViewStyler {
public:
    // `view` and `widget` are the grid (either may be null in tests); not owned.
    TECImageViewStyler(IThumbnailLookView* view, QWidget* widget);
    ~TECImageViewStyler();
    TECImageViewStyler(const TECImageViewStyler&) = delete;
    TECImageViewStyler& operator=(const TECImageViewStyler&) = delete;

    const QByteArray& Style() const { return m_styleName; }
    // A changed name applies the style.
    void SetStyle(const QByteArray& name);
    // With a name the style's values go into the grid; always the header picture is reloaded
    // (without a name the skin's standard grid style's).
    void ApplyStyle();

    // Scrolls the grid for the wheel delta; the event counts as handled.
    bool WheelEvent(int wheelDelta);

    // Left, top, right, bottom of the header picture's fixed edges.
    QMargins HeaderBorders() const { return m_headerBorders; }
    TECPictureResource* HeaderPicture() const { return m_headerPicture; }
    // Paints a group's header with its UTF-8 caption into `rect`.
    void PaintGroupHeader(QPainter& painter, const QRect& rect, const QByteArray& caption, int groupingCriterion);

private:
    // The style the group headers are painted with: the grid's own, else the skin's standard one.
    const TECImageViewStyle& HeaderStyle() const;

    IThumbnailLookView* m_view;
    QWidget* m_widget;
    QByteArray m_styleName;
    const TECImageViewStyle* m_style = nullptr;
    QMargins m_headerBorders;
    TECPictureResource* m_headerPicture = nullptr;
};

} // namespace woc
