// The photo book definition another program writes for "-GenerateBook", in any stored form.
#include "fuzz/fuzz_target.h"

#include "app/core/external_photobook_definition.h"
#include "foundation/xml/xml_doc.h"

#include <exception>

WOC_FUZZ_TARGET(photobook_definition)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    try {
        woc::TExternalPhotobookDefinition definition;
        definition.LoadFromDocument(*document);
    } catch (const std::exception&) {
        // attribute conversion failures
    }
    return 0;
}
