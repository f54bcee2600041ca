// Shipped data the start-up checks: the decoration inventory's version and the catalogue's
// print areas and definition sizes.
#include "fuzz/fuzz_target.h"

#include "app/catalogue/product_item.h"
#include "app/main/startup_checks.h"
#include "foundation/xml/xml_doc.h"

#include <exception>

WOC_FUZZ_TARGET(startup_data)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    (void)woc::IsDecoInventoryCurrent(*document);
    try {
        const auto catalogue = woc::ReadProductsDocument(*document, QStringLiteral("Products.dat"));
        (void)woc::ProductConfigurationWarning(*catalogue);
    } catch (const std::exception&) {
        // a catalogue the reader refuses raises
    }
    return 0;
}
