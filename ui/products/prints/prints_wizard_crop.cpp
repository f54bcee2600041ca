/*
 * Fits a photo into a preview, keeps a crop zone on the fitted bitmap, draws it and cuts it out of
 * the picture file. The functions hold no state: the caller keeps the layout from InitCropZone,
 * passes its zone and bitmap to MoveCropZone and DrawCropOverlay, and has CropZoneToImagePixels
 * turn the result into the rectangle for CropPictureToTempJpeg. The zone stays in preview pixels
 * until that conversion, so rounding does not add up over several moves.
 */
#include "ui/products/prints/prints_wizard_crop.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "model/elements/model_helpers.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

constexpr char kApplyTag[] = "PWBase.Apply";

int Ceil(double value)
{
    return int(std::ceil(value));
}

} // namespace

TCropLayout InitCropZone(int imageWidth, int imageHeight, double visibleLeft, double visibleTop, int previewWidth,
                         int previewHeight)
{
    TCropLayout layout;
    if (imageWidth <= 0 || imageHeight <= 0 || previewWidth <= 0 || previewHeight <= 0)
        return layout;
    const float x = float(imageWidth) / float(imageHeight);
    int w = 0, h = 0;
    // The side that fills the preview first is set, the other follows from the ratio. A 3000 by
    // 2000 photo (1.5) in a 400 by 300 preview (1.33) takes the other branch: w = 400, h = 267.
    if (double(previewWidth) / previewHeight >= double(x)) {
        h = std::min(previewHeight, imageHeight);
        w = Round(double(x) * h);
    } else {
        w = std::min(previewWidth, imageWidth);
        h = Round(w / double(x));
    }
    layout.Bitmap = QSize(w, h);
    layout.Zone.Left = Round(visibleLeft / imageWidth * w);
    // Right and Bottom mirror Left and Top. With visibleTop 250 of 2000 and h = 267, Top becomes
    // 33 and Bottom 267 * 1750 / 2000 = 234.
    layout.Zone.Right = Round(w * (imageWidth - visibleLeft) / imageWidth);
    layout.Zone.Top = Round(visibleTop / imageHeight * h);
    layout.Zone.Bottom = Round(h * (imageHeight - visibleTop) / imageHeight);
    return layout;
}

bool MoveCropZone(const TCropZone& saved, int dx, int dy, const QSize& bitmap, TCropZone& zone)
{
    if (saved.Left + dx < 0)
        dx = -saved.Left;
    // A zone from 50 to 350 on a 400 wide bitmap, moved by 80, would end at 430; dx shrinks to 50.
    // A zone as wide as the bitmap ends with dx = 0 here.
    if (saved.Right + dx > bitmap.width())
        dx = bitmap.width() - saved.Right;
    if (saved.Top + dy < 0)
        dy = -saved.Top;
    if (saved.Bottom + dy > bitmap.height())
        dy = bitmap.height() - saved.Bottom;
    if (dx == 0 && dy == 0)
        return false;
    zone = {saved.Left + dx, saved.Top + dy, saved.Right + dx, saved.Bottom + dy};
    return true;
}

TCropMoves PossibleCropMoves(const TCropZone& zone, const QSize& bitmap)
{
    return {zone.Left > 0, zone.Right < bitmap.width(), zone.Top > 0, zone.Bottom < bitmap.height()};
}

bool CropMovesVertically(const TCropZone& zone, const QSize& bitmap)
{
    return zone.Bottom - zone.Top < bitmap.height();
}

TCropOverlay CropOverlay(const TCropZone& zone, const QSize& bitmap)
{
    TCropOverlay overlay;
    const int bw = bitmap.width(), bh = bitmap.height();
    if (CropMovesVertically(zone, bitmap)) {
        overlay.Bands = {QRect(0, 0, bw, zone.Top), QRect(0, zone.Bottom, bw, bh - zone.Bottom)};
        overlay.Lines = {QRect(0, zone.Top, bw, 1), QRect(0, zone.Bottom, bw, 1)};
    } else {
        overlay.Bands = {QRect(0, 0, zone.Left, bh), QRect(zone.Right, 0, bw - zone.Right, bh)};
        overlay.Lines = {QRect(zone.Left, 0, 1, bh), QRect(zone.Right, 0, 1, bh)};
    }
    return overlay;
}

void DrawCropOverlay(QImage& bitmap, const TCropZone& zone, uint32_t argb)
{
    const TCropOverlay overlay = CropOverlay(zone, bitmap.size());
    QPainter painter(&bitmap);
    const QColor colour = QColor::fromRgba(argb);
    for (const QRect& band : overlay.Bands) {
        if (!band.isEmpty())
            painter.fillRect(band, colour);
    }
    // Black dashes over a solid white line leave both colours visible, so the edge shows on dark
    // and on light pictures.
    for (const Qt::PenStyle style : {Qt::SolidLine, Qt::DashLine}) {
        QPen pen(style == Qt::SolidLine ? Qt::white : Qt::black);
        pen.setStyle(style);
        pen.setWidth(1);
        painter.setPen(pen);
        for (const QRect& line : overlay.Lines) {
            if (line.height() == 1)
                painter.drawLine(line.left(), line.top(), line.right(), line.top());
            else
                painter.drawLine(line.left(), line.top(), line.left(), line.bottom());
        }
    }
}

QRect CropZoneToImagePixels(const TCropZone& zone, const QSize& bitmap, int imageWidth, int imageHeight)
{
    const double bw = bitmap.width(), bh = bitmap.height();
    if (bw <= 0 || bh <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return {};
    const int left = std::clamp(Ceil(zone.Left / bw * imageWidth), 0, imageWidth);
    const int top = std::clamp(Ceil(zone.Top / bh * imageHeight), 0, imageHeight);
    // Zone rows 66 to 267 of a 267 high bitmap on a 2000 high image give top 495 and a height of
    // 1506, together 2001; the clamps cut such a height to 1505.
    const int width = std::clamp(Ceil(imageWidth * (zone.Right - zone.Left) / bw), 0, imageWidth - left);
    const int height = std::clamp(Ceil(imageHeight * (zone.Bottom - zone.Top) / bh), 0, imageHeight - top);
    return QRect(left, top, width, height);
}

QString CropPictureToTempJpeg(const QString& pictureFile, const QRect& pixels)
{
    QImageReader reader(pictureFile);
    const QImage image = reader.read();
    if (image.isNull())
        throw EWOCException::CreateCode(kErrorCropFailed, kApplyTag, reader.errorString().toUtf8());
    // A rectangle that reaches past the decoded picture is refused, not trimmed, so the print
    // cannot silently get a smaller part than was chosen.
    const QRect area = pixels.intersected(image.rect());
    if (area.isEmpty() || area != pixels)
        throw EWOCException::CreateCode(kErrorCropFailed, kApplyTag, "the zone lies outside the picture");
    const QImage cropped = image.copy(area);
    // The name is taken by creating the file, so no other process writes it meanwhile.
    const QString target = MakeUniqueTempFileName(ReplaceStarWithGuid(QStringLiteral("*.jpg")));
    // The target file exists already from the naming step, so a failed save has to remove it.
    // After success the file stays and belongs to the caller.
    if (!cropped.save(target, "JPG", 100)) {
        QFile::remove(target);
        throw EWOCException::CreateCode(kErrorCropFailed, kApplyTag, "the cropped picture could not be written");
    }
    return target;
}

} // namespace woc
