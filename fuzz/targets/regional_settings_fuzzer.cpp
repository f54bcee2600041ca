// The regional settings "AppRgn.dat" in any stored form: regions, their locales and rule elements.
#include "fuzz/fuzz_target.h"

#include "app/order/regional_settings.h"
#include "foundation/xml/xml_dom.h"

WOC_FUZZ_TARGET(regional_settings)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    // Read at start: a damaged value takes its default, never an exception that ends the start.
    woc::TRegionalSettingsList list;
    list.Read(*document);
    for (int i = 0; i < list.Count(); ++i)
        (void)list.FindByCountryCode(list.Item(i)->Country);
    return 0;
}
