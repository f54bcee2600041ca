// The mask inventory and a frame's "picture_mask": masks read, filtered, measured, looked up for
// variants, copied and written back, and a frame reading its mask and laying out its areas.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"


#include <exception>

WOC_FUZZ_TARGET(mask_inventory)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    try {
        woc::TPictureMaskList list(document.get(), {"classic", "#anyproduct"}, "PB30");
        for (int i = 0; i < list.Count(); ++i) {
            const auto mask = list.GetItem(i);
            (void)list.FindVariant(*mask, mask->GetMaxWidth(), mask->GetMinHeight() + 1);
            (void)list.FindVariant(*mask, 100, 0);
            const auto copy = mask->Clone(true);
            auto out = woc::TXMLDocument::Parse("<root/>");
            copy->WriteXML(out->DocumentElement());
        }
    } catch (const std::exception&) {
        // attribute texts that do not convert raise the conversion error
    }
    try {
        // The same node as a frame's child in a product file.
        woc::TPictureDef frame(nullptr);
        frame.HSize = 80;
        frame.VSize = 60;
        frame.AllowMaskOnEmptyPhoto = true;
        int64_t version = 11000;
        frame.ReadXML(document->DocumentElement(), version);
        (void)frame.GetClientArea();
        frame.ComputeSizeLimits();
        frame.ApplySizeLimits();
        auto out = woc::TXMLDocument::Parse("<picture_def/>");
        frame.WriteXML(out->DocumentElement(), true);
    } catch (const std::exception&) {
    }
    return 0;
}
