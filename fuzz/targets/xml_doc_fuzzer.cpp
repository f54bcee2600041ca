// XML documents in any stored form, then master links resolved and empty nodes dropped, as the
// product and layout readers do.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"


#include <exception>

WOC_FUZZ_TARGET(xml_doc)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    try {
        const woc::TXMLNode top = document->DocumentElement();
        if (top.IsNull())
            return 0;
        woc::ResolveMasterLinks(top);
        woc::RemoveEmptyXMLNodes(top);
        (void)woc::GetXMLText(*document);
    } catch (const std::exception&) {
        // parse errors, missing masters, the link budget: all documented errors
    }
    return 0;
}
