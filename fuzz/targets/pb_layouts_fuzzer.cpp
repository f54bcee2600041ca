// The page and cover layout files of a product's data ("Layouts.pbl", "CoverLayouts.pbl",
// "CollageLayouts.pbl") in any stored form: every suitable layout read with its frames, labels
// and keywords, under the page and the cover rule.
#include "fuzz/fuzz_target.h"

#include "editor/photobook/pb_definitions.h"
#include "foundation/xml/xml_dom.h"
#include "model/pages/print_def.h"

#include <exception>

WOC_FUZZ_TARGET(pb_layouts)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    const woc::TLayoutFilter filters[] = {
        {QStringLiteral("A4Landscape"), {QStringLiteral("books")}, false},
        {QStringLiteral("A4Landscape"), {QStringLiteral("#anyproduct")}, true},
    };
    for (const woc::TLayoutFilter& filter : filters) {
        for (const QByteArray& list : {QByteArray("pb_layouts"), QByteArray("pb_cover_layouts")}) {
            try {
                for (const auto& layout : woc::ReadProductLayouts(*document, list, filter))
                    (void)layout->IsEmpty(false);
            } catch (const std::exception&) {
                // unreadable attributes are the element readers' documented errors
            }
        }
    }
    return 0;
}
