// The exchange settings "XChg.dat" in any stored form: the articles read by the class
// registered for their type.
#include "fuzz/fuzz_target.h"

#include "app/catalogue/exchange_settings.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"


#include <exception>

WOC_FUZZ_TARGET(exchange_settings)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const bool prepared = [] {
        woc::RegisterXchgClass("xtci", [] { return std::make_unique<woc::TXchg>(); });
        return true;
    }();
    (void)prepared;
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    try {
        woc::TXchgList articles;
        woc::ReadExchangeArticles(*document, articles);
    } catch (const std::exception&) {
        // parse errors and undecodable stored forms
    }
    return 0;
}
