#pragma once
// The marking of the border a page may lose in production: the part of a print area outside the
// rectangles that survive cutting is covered with a translucent overlay or a hatch, and the
// surviving rectangles can be outlined.
//
// Main thread (painting).

#include <QBrush>
#include <QColor>
#include <QRectF>

#include <QImage>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPainter;

namespace woc {

class TMultiPageDef;
class TPrintDef;

// What the caller's settings give: colours 0x00BBGGRR with alphas 0-255, the separator width
// in millimetres (0: no outlines) and a hatch style of CutAreaHatchStyle.
struct TCutOverlayStyle {
    uint32_t OverlayColor = 0;
    int OverlayAlpha = 128;
    uint32_t SeparatorColor = 0;
    int SeparatorAlpha = 255;
    double SeparatorWidth = 0;
    int HatchStyle = 0;
};

QColor ColorFromBGR(uint32_t bgr, int alpha);
// Style 0 solid; 1 forward and 2 backward diagonal; 3 light downward and 4 light upward
// diagonal (thin lines further apart, as small texture brushes: Qt has no such patterns).
QBrush CutAreaBrush(int style, const QColor& color);
// The hatches' background, painted under the pattern.
QColor CutAreaHatchBackground();

// The rectangles that survive cutting, in millimetres of the print area (its top-left corner
// at 0, 0): the area's own for the half painted, on the cover both cover halves, and the spine
// only when all four of its margins are set. Empty when the document has no cut rectangle for
// the half painted.
std::vector<QRectF> KeptCutRectangles(const TMultiPageDef& document, TPrintDef& area, bool isCover, bool isLeft);

// Covers `rect` (pixels) except the kept rectangles (millimetres x `scale` pixels per
// millimetre from the print area's corner, the painter's origin, wherever `rect` lies: the
// right half of a double page keeps its own half); outlines them, grown by half the separator
// width, unless that width is 0.
void PaintCutOverlay(QPainter& painter, const QRectF& rect, const std::vector<QRectF>& kept, double scale,
                     const TCutOverlayStyle& style);

// The captions under the cover's two halves, left first: "Back side", "Front side"; the other way
// round in a book read right to left (its front cover is on the left).
QStringList CoverFooterCaptions(bool rightToLeft);

// The designer's footer below a page `pageAreaWidth` pixels wide: on a photo book's cover the
// halves' captions; then, when there is a legend picture and the cover may be edited, the
// picture and "The marked border areas can be shortened during production." centred below.
void PaintDesignerFooter(QPainter& painter, const QRect& rect, int pageAreaWidth, bool photoBookCover,
                         bool rightToLeft, const QImage& legend, bool coverEditable);

} // namespace woc
