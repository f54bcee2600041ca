// Cut rectangles of product files ("cut_area" elements).
#include "fuzz/fuzz_target.h"

#include "model/pages/cut_rect.h"

#include <exception>

WOC_FUZZ_TARGET(cut_rect)
{
    woc::fuzz::EnsureFuzzEnvironment();
    try {
        std::unique_ptr<woc::TXMLDocument> document = woc::TXMLDocument::Parse(woc::fuzz::InputBytes(data, size));
        if (!document || document->IsEmpty() || document->DocumentElement().IsNull())
            return 0;
        woc::TCutRect rect(0);
        rect.FromXML(document->DocumentElement());
        rect.ToXML(document->DocumentElement());
    } catch (const std::exception&) {
        // a parse error or an unknown cut type
    }
    return 0;
}
