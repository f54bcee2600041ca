#pragma once
// The geometry of an edit frame: its handle codes, the resize cursor a handle shows at the
// element's angle, the margin around the element and the hit map that tells which handle lies
// under a pixel. Pure functions of the element's corners, so they run without a window.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace woc {

// Handle codes, as stored in the hit map and as the frame's active handle.
namespace EditHandle {
constexpr uint8_t Outside = 0;
constexpr uint8_t Margin = 1;
constexpr uint8_t Interior = 2;
constexpr uint8_t Move = 4;
constexpr uint8_t TopLeft = 8;
constexpr uint8_t TopRight = 9;
constexpr uint8_t BottomLeft = 10;
constexpr uint8_t BottomRight = 11;
constexpr uint8_t Left = 12;
constexpr uint8_t Right = 13;
constexpr uint8_t Top = 14;
constexpr uint8_t Bottom = 15;
constexpr uint8_t Rotate = 16;
}  // namespace EditHandle

// Screen cursor ids of the designer (filled into the drag cursor table at start).
namespace ScreenCursor {
constexpr int OpenHand = 25;
constexpr int ClosedHand = 26;
constexpr int PointingHand = 27;
constexpr int SizeHorizontal = 30;
constexpr int SizeVertical = 31;
constexpr int Size45 = 32;
constexpr int Size135 = 33;
constexpr int Size22 = 34;
constexpr int Size67 = 35;
constexpr int Size112 = 36;
constexpr int Size157 = 37;
constexpr int Move = 38;
constexpr int Rotate = 39;
constexpr int NoEntry = 40;
constexpr int ArrowCopy = 41;
}  // namespace ScreenCursor

// Cursor id meaning "the default arrow" for codes that have no cursor of their own.
constexpr int DefaultCursorId = 0;

// The base direction (radians) of a resize handle 8..15; 0 for any other code.
double ResizeHandleBase(uint8_t code);

// The resize cursor for an element turned by `angle` radians and a handle of base direction
// `base`: the sum in eighths of a half turn, rounded, picks one of eight double arrows.
int GetResizeCursor(double angle, double base);

// The cursor a handle code shows: move (unless the element is fixed in place), resize, rotate,
// or DefaultCursorId. Returns -1 for a move code on a fixed element: the cursor stays as it is.
int CursorForHandle(uint8_t code, double angle, bool fixedPos);

// Pixels by which an edit frame exceeds its element on every side: room for the handles, and
// for the rotation handle when the element may be turned.
int EditFrameMargin(int frameWidth, bool canRotate);

// The element's corners in frame pixels, in the order top-left, top-right, bottom-right,
// bottom-left, plus its angle (radians, clockwise on screen).
struct TFrameCorners {
    std::array<QPointF, 4> Points;
    double Angle = 0;
};

// Centre of the rotation handle circle: 20 px beyond the top side's middle in the element's
// upward direction, then half a handle further.
QPointF RotationHandleCentre(const TFrameCorners& corners, int frameWidth);

// One byte per frame pixel, rasterised without antialiasing so edge pixels never mix codes.
class TEditFrameHitMap {
public:
    TEditFrameHitMap() = default;
    TEditFrameHitMap(int width, int height, std::vector<uint8_t> codes);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The code at a pixel; column 0, row 0 and anything outside the map give 0.
    uint8_t GetHitCode(int x, int y) const;
    // Handles catch the mouse; the interior and the margin let it through.
    bool CatchesMouse(int x, int y) const { return (GetHitCode(x, y) & 0x7F) > 3; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_codes;
};

// Builds the hit map: margin 1, the element's polygon 2, then the handle squares (side
// `frameWidth`, in the element's axes) in the order 8, 9, 11, 10, 12, 13, 14, 15 and, when the
// element may be turned, 16; later squares cover earlier ones.
TEditFrameHitMap BuildEditFrameHitMap(const TFrameCorners& corners, QSize frameSize,
                                      int frameWidth, bool canRotate);

// The corner triangles of a select frame: at each corner (top-left, top-right, bottom-right,
// bottom-left) a right triangle whose legs run along the two edges meeting there. The legs are
// `frameWidth` long, but at most half the element's pixel width and height, rounded to whole
// pixels along the element's axes.
std::array<QPolygonF, 4> SelectFrameTriangles(const TFrameCorners& corners, int frameWidth,
                                              double pixelWidth, double pixelHeight);

// A select frame: the corner triangles filled in the corner colour with their hypotenuses in
// the border colour, and the element's outline.
void PaintSelectFrame(QPainter& painter, const TFrameCorners& corners, int frameWidth,
                      double pixelWidth, double pixelHeight, const QColor& borderColor,
                      const QColor& cornerColor);

// The cached picture of an edit frame (transparent ARGB of the frame's size): the element's
// outline, the rotation handle on its stalk when the element may be turned, and the eight
// handle circles, each pushed outward a little along the element's axes.
QImage PaintEditFramePicture(const TFrameCorners& corners, QSize frameSize, int frameWidth,
                             bool canRotate, const QColor& borderColor, const QColor& cornerColor);

}  // namespace woc
