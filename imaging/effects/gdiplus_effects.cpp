#include "imaging/effects/gdiplus_effects.h"

#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/files/pixel_effects.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// The pixel effects report progress in their own record; the effect's relay speaks the image
// progress record. Hands the cancel answer back the other way.
TEffectProgressHandler PixelProgress(TImageProgressEvent relay)
{
    if (!relay)
        return {};
    return [relay = std::move(relay)](TEffectProgress& progress) {
        TImageProgress record;
        record.Percent = progress.Percent;
        record.Cancel = progress.Cancel;
        relay(record);
        progress.Cancel = record.Cancel;
    };
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TGdiPlusEffectNegative::Apply()
{
    Status = InvertGPBitmap(Image);
}

void TGdiPlusEffectGrayScale::Apply()
{
    Status = GreyscaleGPBitmap(Image);
}

void TGdiPlusEffectColorize::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QStringLiteral("Farbe"), 255, 0, 255, 127);
    AddOption(QStringLiteral("Intensität"), 255, 0, 255, 127);
}

void TGdiPlusEffectColorize::Apply()
{
    Status = ColorizeGPBitmap(Image, Options[0].ValueAsByte(), Options[1].ValueAsByte());
}

void TGdiPlusEffectMosaic::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QStringLiteral("Größe"), 255, 1, 50, 8).PreviewValue = 2;
}

int32_t TGdiPlusEffectMosaic::CellSize() const
{
    const int32_t value = Options[0].Value;
    if (Image.isNull() || ReferenceHeight <= 0 || Image.height() >= ReferenceHeight)
        return value;
    // At least 1: on a small copy (a preview tile) the mosaic must still show.
    const double scaled = std::nearbyint(static_cast<double>(value) * Image.height() / ReferenceHeight);
    return std::max(1, static_cast<int32_t>(scaled));
}

void TGdiPlusEffectMosaic::Apply()
{
    Status = MosaicEffect(Image, CellSize());
}

void TGdiPlusEffectMedianCut::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QStringLiteral("Stärke"), 10, 1, 10, 1).PreviewValue = 8;
}

void TGdiPlusEffectMedianCut::Apply()
{
    const int32_t radius = std::max(1, static_cast<int32_t>(std::nearbyint(Options[0].Value * GetScale())));
    Status = MedianCut(Image, radius, PixelProgress(ProgressRelay())) ? TGPStatus::Ok : TGPStatus::InvalidParameter;
}

void TGdiPlusEffectRotateFlip::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QString(), 1, 1, 1, 1).Choice = 0;
}

void TGdiPlusEffectRotateFlip::Apply()
{
    const uint8_t choice = Options.Count() > 0 ? Options[0].Choice : 255;
    if (choice > 1) {
        Status = TGPStatus::Ok;
        return;
    }
    // With y pointing down, a positive angle turns clockwise on screen.
    QImage turned = Image.transformed(QTransform().rotate(choice == 0 ? 90 : -90));
    if (turned.isNull()) {
        Status = TGPStatus::OutOfMemory;
        return;
    }
    Image = std::move(turned);
    Status = TGPStatus::Ok;
}

void TGdiPlusEffectCropSelection::Apply()
{
    QImage cropped =
        TImageUtilsGDIPlus::CropQuadrilateral(Image, Corners, false, CropReferenceWidth, CropReferenceHeight);
    if (cropped.isNull()) {
        // Nothing to cut (no four corners, nothing left of the picture): a failure, not a success
        // with the uncut picture.
        Status = TGPStatus::InvalidParameter;
        return;
    }
    Image = std::move(cropped);
    Status = TGPStatus::Ok;
}

void TGdiPlusEffectAutoContrast::Apply()
{
    Status = AutoLevels(Image, PixelProgress(ProgressRelay()));
}

} // namespace woc
