// Placement of a photo in its fit area: the relative position a frame keeps while its mask
// changes, pulling the photo back over the fit area, the fit-mode reading and putting a new file
// in. The fuller editing operations of the photo (zoom, move, limits) build on these.

#include "model/elements/area_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/picture_def.h"
#include "model/elements/temp_file_manager.h"

#include <cmath>

namespace woc {

namespace {

// Edges and size of the rectangle the photo is placed in, in the same unrotated area coordinates
// as the photo's own centre and size.
struct TFitArea {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    double CentreX() const { return Left + Width / 2; }
    double CentreY() const { return Top + Height / 2; }
};

// A frame's mask supplies the client area, here turned from centre and size into left and top: a
// centre of 50 with a size of 80 starts at 10. An area without one is taken whole, from its
// origin.
TFitArea FitAreaOf(const TAreaDef& area)
{
    if (const TPositionData* client = area.GetClientArea())
        return {client->HCenter - client->HSize / 2, client->VCenter - client->VSize / 2, client->HSize, client->VSize};
    return {0, 0, area.HSize, area.VSize};
}

// Hundredths of a millimetre; a fraction within 0.01 of one half counts as one half.
int32_t EdgeOffset(double value)
{
    const double scaled = value * 100;
    // Two offsets that differ only by arithmetic noise around a half must not round apart: 0.12495
    // and 0.12505 scale to 12.495 and 12.505, and both reach Round as 12.5.
    const double fraction = std::fabs(scaled - std::trunc(scaled));
    if (std::fabs(fraction - 0.5) <= 0.01)
        return Round(std::trunc(scaled) + (scaled < 0 ? -0.5 : 0.5));
    return Round(scaled);
}

} // namespace

void TPhotoDef::StoreRelativePosition()
{
    const TAreaDef* area = GetAreaDef();
    if (!Valid || !dynamic_cast<const TPictureDef*>(area) || HSize <= 0 || VSize <= 0)
        return;
    const TFitArea fit = FitAreaOf(*area);
    if (!RelativePosition)
        RelativePosition = std::make_unique<TRelativePositionData>();
    // The ratios are taken against the photo's size, so they outlive a change of the fit area. A
    // photo 200 wide with its left edge at -50 over a fit area from 0 to 100 stores (50 + 50) /
    // 200 = 0.5 as centre and 100 / 200 = 0.5 as size.
    RelativePosition->HCenterRatio = (fit.CentreX() - GetLeft()) / HSize;
    RelativePosition->VCenterRatio = (fit.CentreY() - GetTop()) / VSize;
    RelativePosition->HSizeRatio = fit.Width / HSize;
    RelativePosition->VSizeRatio = fit.Height / VSize;
}

void TPhotoDef::ApplyRelativePosition()
{
    const TAreaDef* area = GetAreaDef();
    if (!dynamic_cast<const TPictureDef*>(area))
        return;
    const TRelativePositionData* rel = RelativePosition.get();
    // Without usable ratios the photo keeps its placement and is only clamped below. With them the
    // width follows from the fit area and the height from the pixel ratio; the stored height ratio
    // is not used.
    if (rel && rel->HSizeRatio > 0 && rel->HCenterRatio > 0 && rel->VCenterRatio > 0 && PixelWidth > 0) {
        const TFitArea fit = FitAreaOf(*area);
        const double width = fit.Width / rel->HSizeRatio;
        const double height = width * PixelHeight / PixelWidth;
        HSize = width;
        VSize = height;
        HCenter = width / 2 + fit.CentreX() - width * rel->HCenterRatio;
        VCenter = height / 2 + fit.CentreY() - height * rel->VCenterRatio;
    }
    ClampToFitArea();
}

void TPhotoDef::ClampToFitArea()
{
    const TAreaDef* area = GetAreaDef();
    if (!Valid || !area || PixelWidth <= 0 || PixelHeight <= 0)
        return;
    const TFitArea fit = FitAreaOf(*area);
    // The photo is only enlarged here, first by width, then by height. A 90 x 60 photo of 300 x
    // 200 pixels over a 100 x 100 area becomes 100 x 66.7 and then 150 x 100.
    if (HSize < fit.Width) {
        HSize = fit.Width;
        VSize = HSize * PixelHeight / PixelWidth;
    }
    if (VSize < fit.Height) {
        VSize = fit.Height;
        HSize = VSize * PixelWidth / PixelHeight;
    }
    // Shifting comes after sizing: a photo at least as large as the fit area then needs at most
    // one shift per axis.
    if (GetLeft() > fit.Left)
        HCenter = fit.Left + HSize / 2;
    if (GetTop() > fit.Top)
        VCenter = fit.Top + VSize / 2;
    if (GetLeft() + HSize < fit.Left + fit.Width)
        HCenter = fit.Left + fit.Width - HSize / 2;
    if (GetTop() + VSize < fit.Top + fit.Height)
        VCenter = fit.Top + fit.Height - VSize / 2;
}

TPosAlign TPhotoDef::DeterminePosAlign() const
{
    const TAreaDef* area = GetAreaDef();
    if (!area)
        return paNone;
    const TFitArea fit = FitAreaOf(*area);
    // Left and top are negative, right and bottom positive, where the photo reaches beyond the fit
    // area.
    const int32_t l = EdgeOffset(GetLeft() - fit.Left);
    const int32_t o = EdgeOffset(GetTop() - fit.Top);
    const int32_t r = EdgeOffset(GetLeft() + HSize - (fit.Left + fit.Width));
    const int32_t t = EdgeOffset(GetTop() + VSize - (fit.Top + fit.Height));
    const bool covers = l <= 0 && r >= 0 && o <= 0 && t >= 0;
    const bool inside = l >= 0 && r <= 0 && o >= 0 && t <= 0;
    const bool flush = (l == 0 && r == 0) || (o == 0 && t == 0);
    // A 150 x 100 photo centred over 100 x 100 gives -2500 and 2500 across and 0 down, so
    // paOutsideDefault; moved 5 to the right it gives -2000 and 3000, so paOutsideFit.
    const bool centred = flush && l + r == 0 && o + t == 0;
    if (covers && inside)
        return paExact;
    if (covers)
        return centred ? paOutsideDefault : flush ? paOutsideFit : paOutside;
    if (inside)
        return centred ? paInsideDefault : flush ? paInsideFit : paInside;
    return paFree;
}

void TPhotoDef::SetPhotoFile(const QString& file, const QString& chosenName, bool isTemporary,
                             const QString& sourceFile, TPosAlign fitMode, bool keepPlacement)
{
    // The old file is released while File and IsTempFile still describe it, so this must precede
    // the assignments below.
    if (file != File) {
        ReleaseTempFile();
        if (isTemporary && !file.isEmpty())
            GetTempFileManager().AddReference(file);
    }
    LoadImageInfo(file);
    File = file;
    OriginalFileName = chosenName;
    SourceFileName = sourceFile;
    IsTempFile = isTemporary;
    // With keepPlacement set, fitMode is ignored and size and centre stay as they were.
    if (!keepPlacement)
        ApplyPosAlign(fitMode);
    InvalidateZoomInfo();
    FireChange(true);
}

} // namespace woc
