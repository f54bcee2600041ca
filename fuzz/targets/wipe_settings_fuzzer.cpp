// The WIPE side of the exchange settings "XChg.dat" in any stored form: the protocol
// configuration and the "wipe" articles.
#include "fuzz/fuzz_target.h"

#include "app/catalogue/exchange_settings.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_unit.h"

#include <exception>

WOC_FUZZ_TARGET(wipe_settings)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const bool prepared = [] {
        woc::InitializeWIPEUnit();
        return true;
    }();
    (void)prepared;
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    try {
        const woc::TWIPEProtocolConfig config(document.get());
        (void)config.GetClientName("A1", "-1");
        (void)config.GetProductClassID("Prints");
    } catch (const woc::EAppException&) {
        // a WIPE configuration without server or operator
    } catch (const woc::EConvertError&) {
        // an operator id or product class that is no number
    }
    woc::TXchgList articles;
    woc::ReadExchangeArticles(*document, articles);
    return 0;
}
