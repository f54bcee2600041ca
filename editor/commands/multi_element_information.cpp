/*
 * Turns a graphic element into its position in the document and keeps owning lists of such
 * positions. Describe reads the position from the element and its parents, and the constructor
 * relies on it; Assign and CreateCopy take over an existing description without looking at the
 * element again.
 */
#include "editor/commands/multi_element_information.h"

#include "model/elements/area_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>

namespace woc {

TMultiElementInformation::TMultiElementInformation(TGraphicDef* element)
{
    Describe(element);
}

std::unique_ptr<TMultiElementInformation> TMultiElementInformation::CreateCopy(const TMultiElementInformation& other)
{
    auto copy = std::make_unique<TMultiElementInformation>();
    copy->Assign(&other);
    return copy;
}

void TMultiElementInformation::Assign(const TMultiElementInformation* other)
{
    if (other == nullptr)
        return;
    Element = other->Element;
    PageIndex = other->PageIndex;
    PrintIndex = other->PrintIndex;
    ElementIndex = other->ElementIndex;
    Kind = other->Kind;
}

void TMultiElementInformation::Describe(TGraphicDef* element)
{
    Element = element;
    // Reset first, so an element without a print area or page ends with -1 there and not with
    // values from an earlier call.
    PageIndex = PrintIndex = ElementIndex = -1;
    Kind = kTextLabel;
    if (element == nullptr)
        return;
    ElementIndex = element->GetListIndex();
    if (const TPrintDef* print = element->GetPrintDef()) {
        PrintIndex = print->GetIndex();
        if (const TPageDef* page = print->GetPageDef())
            PageIndex = page->GetListIndex();
    }
    // Whatever matches neither class stays kTextLabel, and so does a null element.
    if (dynamic_cast<const TPictureDef*>(element))
        Kind = kPictureFrame;
    else if (dynamic_cast<const TVectorPanelDef*>(element))
        Kind = kVectorPanel;
}

TMultiElementInformation* TMultiElementInformationList::GetItem(int index) const
{
    // An index outside the list gives null and does not raise, so the caller has to check the
    // result.
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

void TMultiElementInformationList::Add(std::unique_ptr<TMultiElementInformation> item)
{
    Items.push_back(std::move(item));
}

void TMultiElementInformationList::SortByElementIndex(bool ascending)
{
    std::stable_sort(Items.begin(), Items.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a->ElementIndex < b->ElementIndex : a->ElementIndex > b->ElementIndex;
    });
}

} // namespace woc
