#pragma once
// The prints wizard's crop zone: the part of a photo that a cut print keeps, shown as a zone on
// the photo fitted into the preview, moved by the customer with buttons or the mouse, converted
// back to image pixels and cut out into a new JPEG for the print.
//
// Zones are in pixels of the fitted preview bitmap, edges exclusive on the right and bottom.
// Window-free, so the geometry is tested in tables; the wizard's dialog draws and moves it.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace woc {

struct TCropZone {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TCropZone&) const = default;
};

// The photo fitted into the preview and the zone of its visible part.
struct TCropLayout {
    QSize Bitmap;
    TCropZone Zone;
};

// The photo (imageWidth × imageHeight pixels) fitted into the preview, at most at its own size,
// and the zone of a centred visible part that starts `visibleLeft`, `visibleTop` image pixels in.
TCropLayout InitCropZone(int imageWidth, int imageHeight, double visibleLeft, double visibleTop, int previewWidth,
                         int previewHeight);

// The saved zone moved by (dx, dy), each reduced so that the zone stays on the bitmap; false,
// and `zone` unchanged, when nothing is left of the move.
bool MoveCropZone(const TCropZone& saved, int dx, int dy, const QSize& bitmap, TCropZone& zone);

// Which one-pixel moves are possible from the zone.
struct TCropMoves {
    bool Left = false, Right = false, Up = false, Down = false;
    bool operator==(const TCropMoves&) const = default;
};
TCropMoves PossibleCropMoves(const TCropZone& zone, const QSize& bitmap);
// The zone is less high than the bitmap: it moves up and down; otherwise left and right.
bool CropMovesVertically(const TCropZone& zone, const QSize& bitmap);

// The darkened bands outside the zone (above and below, or left and right) and the lines along
// its moving edges (each a rectangle one pixel thick).
struct TCropOverlay {
    std::vector<QRect> Bands;
    std::vector<QRect> Lines;
};
TCropOverlay CropOverlay(const TCropZone& zone, const QSize& bitmap);
// The overlay drawn on the bitmap: bands in the colour (0xAARRGGBB), lines solid white, then
// dashed black.
void DrawCropOverlay(QImage& bitmap, const TCropZone& zone, uint32_t argb);

// The zone in image pixels, rounded up, and kept inside the image (rounding both the edge and
// the width up would reach one pixel past it).
QRect CropZoneToImagePixels(const TCropZone& zone, const QSize& bitmap, int imageWidth, int imageHeight);

// Cuts the rectangle out of the picture file into a new JPEG (quality 100) created exclusively
// in the program's temporary folder and answers its name. Raises EWOCException 601 tagged
// "PWBase.Apply" when the picture cannot be read, the rectangle is empty or the JPEG not written.
QString CropPictureToTempJpeg(const QString& pictureFile, const QRect& pixels);

} // namespace woc
