// The store location file "ShopIni.dat" in any stored form.
#include "fuzz/fuzz_target.h"

#include "app/order/store_location.h"
#include "foundation/xml/xml_dom.h"

// Reads the document into a pickup store, then builds a new document from that store and saves it,
// so writing meets whatever values reading let through.
WOC_FUZZ_TARGET(store_location)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    woc::TWOCPickupStore store;
    woc::ReadStoreLocation(*document, store);
    (void)woc::MakeStoreLocationDocument(store)->Save(true);
    return 0;
}
