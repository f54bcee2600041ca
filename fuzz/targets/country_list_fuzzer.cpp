// The delivery page's country list (countries.xml of the lab's installation): parsed, read into
// entries and searched for a country's code.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "ui/pages/delivery_data_page.h"

#include <exception>

WOC_FUZZ_TARGET(country_list)
{
    woc::fuzz::EnsureFuzzEnvironment();
    try {
        const std::unique_ptr<woc::TXMLDocument> document =
            woc::TXMLDocument::Parse(woc::fuzz::InputBytes(data, size));
        if (!document || document->IsEmpty())
            return 0;
        const std::vector<woc::TCountryEntry> list = woc::ReadCountryList(*document);
        for (const woc::TCountryEntry& entry : list)
            (void)woc::CountryIsoCode(list, entry.Description.toUpper(), "DE");
        (void)woc::CountryIsoCode(list, QStringLiteral("Nowhere"), "DE");
    } catch (const std::exception&) {
        // parse errors
    }
    return 0;
}
