// The operations of picture frames and text labels that need the print area's class, which lives
// above the elements.

#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"

#include <algorithm>

namespace woc {

namespace {

constexpr int kMaxPixelsPerSide = 5000;

} // namespace

int TPictureDef::GetListIndex() const
{
    const TPrintDef* area = GetPrintDef();
    return area ? area->PictureDefs.IndexOf(this) : -1;
}

std::unique_ptr<TPhotoProductProperties> TPictureDef::GetPhotoProductProperties() const
{
    const TPrintDef* area = GetPrintDef();
    return area ? area->GetPhotoProductProperties() : nullptr;
}

void TPictureDef::ComputePrintAreaSizeLimits()
{
    const TPrintDef* area = GetPrintDef();
    const auto properties = GetPhotoProductProperties();
    if (!area || !properties || properties->DotsPerMM <= 0)
        return;
    // The printed width of the print area, by the product's way of converting sizes (its fixed
    // output size, or the area scaled to it); the area's own width when that gives none.
    double printed = 0, printedHeight = 0;
    properties->GetOutputSize(area, area->HSize, area->VSize, printed, printedHeight);
    if (printed <= 0)
        printed = area->HSize;
    if (printed <= 0)
        return;
    // The size that 5000 pixels cover at the product's resolution, but never below the area.
    const double limit = kMaxPixelsPerSide * area->HSize / (printed * properties->DotsPerMM);
    MaxHSize = std::max(limit, area->HSize);
    MaxVSize = std::max(limit, area->VSize);
}

// The photo answers for itself: in an area sent as one picture it uses the area's shared flag,
// so the frame, its photo, the saved file and the order agree.
bool TPictureDef::GetBackendImageOptimization() const
{
    return Photo->GetBackendImageOptimization();
}

void TPictureDef::SetBackendImageOptimization(bool value)
{
    Photo->SetBackendImageOptimization(value);
}

void TPictureDef::FillPrintArea()
{
    const TPrintDef* area = GetPrintDef();
    if (!area)
        return;
    SetHSize(area->HSize);
    SetVSize(area->VSize);
    SetHCenter(area->HSize / 2);
    SetVCenter(area->VSize / 2);
}

int TLabelDef::GetListIndex() const
{
    const TPrintDef* area = GetPrintDef();
    return area ? area->LabelDefs.IndexOf(this) : -1;
}

std::unique_ptr<TPhotoProductProperties> TLabelDef::GetPhotoProductProperties() const
{
    const TPrintDef* area = GetPrintDef();
    return area ? area->GetPhotoProductProperties() : nullptr;
}

double TLabelDef::GetFontScale() const
{
    const TPrintDef* area = GetPrintDef();
    const auto properties = GetPhotoProductProperties();
    if (!area || !properties || properties->DimensionCalculationMode == 1 || properties->OutputWidth <= 0
        || properties->OutputHeight <= 0)
        return 1.0;
    // The area's width over the width it is printed at, the output turned to the area's
    // orientation first.
    double outputWidth = properties->OutputWidth;
    const double outputHeight = properties->OutputHeight;
    if ((outputWidth > outputHeight) != (area->HSize > area->VSize))
        outputWidth = outputHeight;
    return area->HSize / outputWidth;
}

void TLabelDef::MakeBackup()
{
    if (!Backup)
        Backup = std::make_unique<TLabelDef>(Owner);
    Backup->Assign(this, 3);
}

} // namespace woc
