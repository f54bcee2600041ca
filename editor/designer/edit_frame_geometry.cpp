/*
 * Computes and draws the selection decoration of an element that may be turned, from its four
 * corners and its angle. BuildEditFrameHitMap paints one code per pixel for the interior and the
 * handles, and PaintEditFramePicture draws what the user sees; both need the same corners, size
 * and frame width, or the handles seen and the handles hit drift apart. A code read from the map
 * can be given to CursorForHandle, which picks the arrow by the element's angle.
 * SelectFrameTriangles and PaintSelectFrame make the simpler frame, with corner triangles instead
 * of handles.
 */
#include "editor/designer/edit_frame_geometry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace woc {

// The direction, in radians, in which a handle resizes an element that is not turned. Opposite
// handles share a value because a two-headed arrow looks the same after a half turn; left, right
// and unknown codes give 0.
double ResizeHandleBase(uint8_t code)
{
    constexpr double pi = std::numbers::pi;
    switch (code) {
    case EditHandle::TopLeft:
    case EditHandle::BottomRight:
        return 3 * pi / 4;
    case EditHandle::TopRight:
    case EditHandle::BottomLeft:
        return pi / 4;
    case EditHandle::Top:
    case EditHandle::Bottom:
        return pi / 2;
    default:
        return 0;
    }
}

int GetResizeCursor(double angle, double base)
{
    static constexpr std::array<int, 8> cursors{
        ScreenCursor::SizeHorizontal, ScreenCursor::Size22,  ScreenCursor::Size45,
        ScreenCursor::Size67,         ScreenCursor::SizeVertical, ScreenCursor::Size112,
        ScreenCursor::Size135,        ScreenCursor::Size157};
    // The sum in single precision and rounding half to even keep the arrow of an element
    // turned exactly between two arrows stable.
    const float sum = static_cast<float>(angle) + static_cast<float>(base);
    // One step is an eighth of a half turn, or 22.5 degrees. A top handle (pi/2) on an element
    // turned by pi/4 gives 6, which is Size135.
    const float eighths = sum / std::numbers::pi_v<float> * 8.0F;
    // An infinite or NaN angle cannot become an index, so it gets the horizontal arrow.
    if (!std::isfinite(eighths))
        return cursors[0];
    long k = std::lrint(std::fmod(static_cast<double>(std::nearbyint(eighths)), 8.0));
    k %= 8;
    // fmod keeps the sign: an angle of -pi/2 with base 0 gives -4, which becomes 4, the vertical
    // arrow.
    if (k < 0)
        k += 8;
    return cursors[static_cast<size_t>(k)];
}

int CursorForHandle(uint8_t code, double angle, bool fixedPos)
{
    // Tested before the range below, so codes 4 to 7 never get a resize arrow; with a fixed
    // position the answer is -1 instead of the move cursor.
    if (code >= 4 && code <= 7)
        return fixedPos ? -1 : ScreenCursor::Move;
    if (code >= EditHandle::TopLeft && code <= EditHandle::Bottom)
        return GetResizeCursor(angle, ResizeHandleBase(code));
    if (code == EditHandle::Rotate)
        return ScreenCursor::Rotate;
    return DefaultCursorId;
}

int EditFrameMargin(int frameWidth, bool canRotate)
{
    // The rotation handle reaches 20 + frameWidth above the top edge. For a width of 8 that is 28,
    // more than the plain margin of 16, hence the minimum of 50; from a width of 25 on, the
    // doubled width is enough.
    const int margin = 2 * frameWidth;
    return canRotate && margin < 50 ? 50 : margin;
}

namespace {

struct TAxes {
    QPointF X;  // frameWidth along the element's x axis, whole pixels
    QPointF Y;  // frameWidth along the element's y axis, whole pixels
};

// Y is X turned by a quarter turn. For a width of 10 at 30 degrees, X is (9, 5) and Y is (-5, 9).
TAxes AxesOf(double angle, int frameWidth)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {QPointF(std::round(frameWidth * c), std::round(frameWidth * s)),
            QPointF(std::round(-frameWidth * s), std::round(frameWidth * c))};
}

QPointF UpDirection(const TFrameCorners& corners)
{
    // Opposite to the way from the top-left to the bottom-left corner; the angle serves for
    // an element without height.
    QPointF down = corners.Points[3] - corners.Points[0];
    const double length = std::hypot(down.x(), down.y());
    if (length < 1e-9)
        down = QPointF(-std::sin(corners.Angle), std::cos(corners.Angle));
    else
        down /= length;
    return -down;
}

// Half of each axis goes either way from the centre, so the sides are about frameWidth long and
// turn with the element.
QPolygonF SquareAround(QPointF centre, const TAxes& axes)
{
    const QPointF hx = axes.X / 2;
    const QPointF hy = axes.Y / 2;
    return QPolygonF({centre - hx - hy, centre + hx - hy, centre + hx + hy, centre - hx + hy});
}

}  // namespace

QPointF RotationHandleCentre(const TFrameCorners& corners, int frameWidth)
{
    // The 20 pixels are the stalk that PaintEditFramePicture draws, and half a frame width more
    // puts the circle's edge on the stalk's end: for a width of 10 the centre lies 25 above the
    // middle of the top edge. The 20 must stay the same in both places.
    const QPointF topMiddle = (corners.Points[0] + corners.Points[1]) / 2;
    return topMiddle + UpDirection(corners) * (20.0 + frameWidth / 2.0);
}

TEditFrameHitMap::TEditFrameHitMap(int width, int height, std::vector<uint8_t> codes)
    : m_width(width), m_height(height), m_codes(std::move(codes))
{
    // Negative sizes are ruled out before the casts to size_t. A wrong number of codes leaves an
    // empty map, so an index that GetHitCode accepts is inside the vector.
    if (m_width < 0 || m_height < 0 ||
        m_codes.size() != static_cast<size_t>(m_width) * static_cast<size_t>(m_height)) {
        m_width = 0;
        m_height = 0;
        m_codes.clear();
    }
}

uint8_t TEditFrameHitMap::GetHitCode(int x, int y) const
{
    // Row 0 and column 0 count as outside too, and an empty map answers Outside everywhere.
    if (x <= 0 || y <= 0 || x >= m_width || y >= m_height)
        return EditHandle::Outside;
    return m_codes[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

TEditFrameHitMap BuildEditFrameHitMap(const TFrameCorners& corners, QSize frameSize,
                                      int frameWidth, bool canRotate)
{
    if (frameSize.width() <= 0 || frameSize.height() <= 0)
        return {};
    QImage image(frameSize, QImage::Format_RGB32);
    image.fill(QColor(EditHandle::Margin, 0, 0));
    {
        // The inner block ends the painter before the pixels are read back.
        QPainter painter(&image);
        // Smoothed edges would blend two codes into a red value that means something else.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const auto fill = [&painter](const QPolygonF& polygon, uint8_t code) {
            const QColor colour(code, 0, 0);
            // The outline carries the code as well; width 0 gives a pen of one pixel.
            painter.setPen(QPen(colour, 0));
            painter.setBrush(colour);
            painter.drawPolygon(polygon);
        };
        const auto& p = corners.Points;
        fill(QPolygonF({p[0], p[1], p[2], p[3]}), EditHandle::Interior);

        const TAxes axes = AxesOf(corners.Angle, frameWidth);
        const struct {
            uint8_t Code;
            QPointF Centre;
        } handles[] = {
            {EditHandle::TopLeft, p[0]},
            {EditHandle::TopRight, p[1]},
            {EditHandle::BottomRight, p[2]},
            {EditHandle::BottomLeft, p[3]},
            {EditHandle::Left, (p[0] + p[3]) / 2},
            {EditHandle::Right, (p[1] + p[2]) / 2},
            {EditHandle::Top, (p[0] + p[1]) / 2},
            {EditHandle::Bottom, (p[3] + p[2]) / 2},
        };
        // Later shapes overwrite earlier ones: where handles overlap on a small element, the edge
        // handles win over the corner handles, and the rotation handle wins over both.
        for (const auto& handle : handles)
            fill(SquareAround(handle.Centre, axes), handle.Code);
        if (canRotate)
            fill(SquareAround(RotationHandleCentre(corners, frameWidth), axes), EditHandle::Rotate);
    }
    std::vector<uint8_t> codes(static_cast<size_t>(frameSize.width()) *
                               static_cast<size_t>(frameSize.height()));
    for (int y = 0; y < frameSize.height(); ++y) {
        // An RGB32 pixel is one QRgb, and its red part is the code painted there.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < frameSize.width(); ++x)
            codes[static_cast<size_t>(y) * static_cast<size_t>(frameSize.width()) +
                  static_cast<size_t>(x)] = static_cast<uint8_t>(qRed(line[x]));
    }
    return TEditFrameHitMap(frameSize.width(), frameSize.height(), std::move(codes));
}

QImage PaintEditFramePicture(const TFrameCorners& corners, QSize frameSize, int frameWidth,
                             bool canRotate, const QColor& borderColor, const QColor& cornerColor)
{
    if (frameSize.width() <= 0 || frameSize.height() <= 0)
        return {};
    QImage image(frameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const auto& p = corners.Points;

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(borderColor, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF({p[0], p[1], p[2], p[3]}));

    painter.setRenderHint(QPainter::Antialiasing, true);
    const double radius = frameWidth / 2.0;
    if (canRotate) {
        const QPointF topMiddle = (p[0] + p[1]) / 2;
        const QPointF stalkEnd = topMiddle + UpDirection(corners) * 20.0;
        painter.setPen(QPen(borderColor, 1));
        painter.drawLine(topMiddle, stalkEnd);
    }
    const double c = std::cos(corners.Angle);
    const double s = std::sin(corners.Angle);
    const QPointF ux(c, s);
    const QPointF uy(-s, c);
    // Moves the circles slightly outwards: for a width of 16, by 1 pixel at an edge handle and by
    // 1 along both axes at a corner. The hit map uses the unshifted centres.
    const double push = frameWidth / 16.0;
    const struct {
        QPointF Centre;
        QPointF Outward;
    } handles[] = {
        {p[0], -ux - uy}, {p[1], ux - uy}, {p[2], ux + uy}, {p[3], -ux + uy},
        {(p[0] + p[3]) / 2, -ux}, {(p[1] + p[2]) / 2, ux},
        {(p[0] + p[1]) / 2, -uy}, {(p[3] + p[2]) / 2, uy},
    };
    painter.setPen(QPen(cornerColor, 1));
    painter.setBrush(cornerColor);
    for (const auto& handle : handles)
        painter.drawEllipse(handle.Centre + handle.Outward * push, radius, radius);
    if (canRotate)
        painter.drawEllipse(RotationHandleCentre(corners, frameWidth), radius, radius);
    return image;
}

std::array<QPolygonF, 4> SelectFrameTriangles(const TFrameCorners& corners, int frameWidth,
                                              double pixelWidth, double pixelHeight)
{
    // Legs of at most half a side keep neighbouring triangles from overlapping: a width of 12 on
    // an element of 100 by 16 pixels gives 8.
    const double leg = std::min({static_cast<double>(frameWidth), pixelWidth / 2, pixelHeight / 2});
    const double c = std::cos(corners.Angle);
    const double s = std::sin(corners.Angle);
    const QPointF x(std::round(leg * c), std::round(leg * s));
    const QPointF y(std::round(-leg * s), std::round(leg * c));
    const auto& p = corners.Points;
    // Point 0 is the element's corner, and points 1 and 2 end the two legs; PaintSelectFrame
    // relies on this order to find the slanted side.
    return {QPolygonF({p[0], p[0] + x, p[0] + y}), QPolygonF({p[1], p[1] + y, p[1] - x}),
            QPolygonF({p[2], p[2] - x, p[2] - y}), QPolygonF({p[3], p[3] - y, p[3] + x})};
}

void PaintSelectFrame(QPainter& painter, const TFrameCorners& corners, int frameWidth,
                      double pixelWidth, double pixelHeight, const QColor& borderColor,
                      const QColor& cornerColor)
{
    painter.save();
    for (const QPolygonF& triangle :
         SelectFrameTriangles(corners, frameWidth, pixelWidth, pixelHeight)) {
        // Filling without a pen leaves the legs unlined, so only the slanted side gets a line
        // here; the legs lie on the element's border, which is drawn last, over the triangles.
        painter.setPen(Qt::NoPen);
        painter.setBrush(cornerColor);
        painter.drawPolygon(triangle);
        painter.setPen(QPen(borderColor, 0));
        painter.drawLine(triangle[1], triangle[2]);
    }
    painter.setPen(QPen(borderColor, 0));
    painter.setBrush(Qt::NoBrush);
    const auto& p = corners.Points;
    painter.drawPolygon(QPolygonF({p[0], p[1], p[2], p[3]}));
    painter.restore();
}

}  // namespace woc
