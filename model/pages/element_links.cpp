// The operations of the element classes that need the print area's class, which lives above
// the elements.

#include "model/elements/area_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

namespace woc {

bool TSizeDef::IntersectsPrintArea() const
{
    // An element that is no area, or that lies in no print area, counts as not intersecting.
    const auto* area = dynamic_cast<const TAreaDef*>(this);
    const TPrintDef* printArea = area ? area->GetPrintDef() : nullptr;
    if (!printArea)
        return false;
    // The rectangle is compared with 0 to HSize and 0 to VSize, so it has to be in the print
    // area's own coordinates. One reaching from -10 to 0 is outside, one from -10 to 1 is inside.
    const QRectF rect = GetRect();
    // Touching edges do not count.
    return rect.left() < printArea->GetHSize() && rect.right() > 0 && rect.top() < printArea->GetVSize()
           && rect.bottom() > 0;
}

TSizeDef* TAreaDef::GetReferenceArea() const
{
    return GetPrintDef();
}

} // namespace woc

namespace woc {

TPrintDef* TPhotoDef::BackendPictureUnitOf() const
{
    if (!Owner)
        return nullptr;
    // The photo may belong directly to a print area, as its background, or to an element inside
    // one, so the search goes up one more step in the second case.
    TPrintDef* printArea = Owner->AsPrintDef();
    if (!printArea) {
        if (const auto* graphic = dynamic_cast<const TGraphicDef*>(Owner))
            printArea = graphic->GetPrintDef();
    }
    // Only an area marked as one picture unit is returned. For other areas the null result makes
    // the two methods below use the photo's own flag.
    return printArea && printArea->BackendPictureUnit ? printArea : nullptr;
}

bool TPhotoDef::GetBackendImageOptimization() const
{
    if (const TPrintDef* unit = BackendPictureUnitOf())
        return unit->SharedImageOptimization;
    return BackendImageOptimization;
}

void TPhotoDef::SetBackendImageOptimization(bool value)
{
    // Writes to the same place the getter reads from. Within a picture unit the photo's own flag
    // stays untouched, and the change applies to all photos of that area.
    if (TPrintDef* unit = BackendPictureUnitOf())
        unit->SharedImageOptimization = value;
    else
        BackendImageOptimization = value;
}

bool TPhotoDef::OnFitInsidePage() const
{
    const TPageDef* page = GetOwnerPage();
    // Mode 2 is the one set by TPageDef::SetSinglePictureFitIn; the filling mode 1 does not count
    // here.
    return page && page->FixedLayoutMode == 2;
}

bool TGraphicDef::IsOnCollagePage() const
{
    const TPrintDef* printArea = GetPrintDef();
    const TPageDef* page = printArea ? printArea->GetPageDef() : nullptr;
    // An element marked Fixed is left out even when its page is a collage.
    return page && page->Collage && !Fixed;
}

bool TGraphicDef::PageHasFixedLayoutMode() const
{
    const TPrintDef* printArea = GetPrintDef();
    const TPageDef* page = printArea ? printArea->GetPageDef() : nullptr;
    return page && page->FixedLayoutMode != 0;
}

TPrintDef* TGraphicDef::GetPrintDefOf(TAreaDef* area)
{
    if (!area)
        return nullptr;
    // The checks run from the nearest to the farthest: the area itself, then the print area around
    // a picture frame, then the first print area of a page. A page with two areas therefore
    // answers with the one at index 0.
    if (TPrintDef* printArea = area->AsPrintDef())
        return printArea;
    if (auto* frame = dynamic_cast<TPictureDef*>(area))
        return frame->GetPrintDef();
    if (TPageDef* page = area->AsPageDef())
        return page->PrintDefs.GetItem(0);
    return nullptr;
}

} // namespace woc

namespace woc {

std::unique_ptr<TPhotoProductProperties> TVectorPanelDef::GetPhotoProductProperties() const
{
    // Only the direct owner is asked; a panel without an owner, or owned by something other than a
    // print area, has no properties.
    const TPrintDef* area = Owner ? Owner->AsPrintDef() : nullptr;
    return area ? area->GetPhotoProductProperties() : nullptr;
}

} // namespace woc
