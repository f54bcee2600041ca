// The operations of the element classes that need the print area's class, which lives above
// the elements.

#include "model/elements/area_def.h"
#include "model/pages/print_def.h"

namespace woc {

bool TSizeDef::IntersectsPrintArea() const
{
    const auto* area = dynamic_cast<const TAreaDef*>(this);
    const TPrintDef* printArea = area ? area->GetPrintDef() : nullptr;
    if (!printArea)
        return false;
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
