// An XTCI server answer (and the cached article and transfer lists, which keep one): the error
// record and every reader of the content.
#include "fuzz/fuzz_target.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/xtci/xtci_response.h"

#include <exception>

WOC_FUZZ_TARGET(xtci_answer)
{
    woc::fuzz::EnsureFuzzEnvironment();
    std::unique_ptr<woc::TXTCIResponse> response;
    try {
        response = woc::TXTCIResponse::CreateFromStream(woc::fuzz::InputBytes(data, size));
    } catch (const std::exception&) {
        return 0; // empty or not XML
    }
    // Each reader on its own: a failing one must not hide the others.
    const auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const std::exception&) {
            // refused content (missing element, no integer, unknown type)
        }
    };
    woc::TWOCError error;
    attempt([&] { response->ReadErrorRecord(error); });
    attempt([&] { (void)response->IsServerError(); });
    woc::TXTCIServer server;
    woc::TXTCIServerList servers;
    attempt([&] { response->ReadServerInfo(server); });
    attempt([&] { response->ReadServerList(servers); });
    attempt([&] { (void)response->ReadOcsid(); });
    attempt([&] { (void)response->ReadArticles(); });
    attempt([&] { (void)response->ReadTransferArticle(); });
    attempt([&] { (void)response->ReadTransferDiscounted(); });
    attempt([&] { (void)response->ReadThreshold(); });
    woc::TXTCIHomogMinList levels;
    attempt([&] { response->ReadHomogMinList(levels); });
    woc::TWOCCountryList countries;
    attempt([&] { response->ReadCountryList(countries); });
    woc::TWOCPickupStoreList stores;
    attempt([&] { response->ReadPickupStoreList(stores); });
    woc::TWOCPickupStore store;
    attempt([&] { response->ReadMailOrderLocation(store); });
    woc::TWOCPaymentInfoList payments;
    attempt([&] { response->ReadPaymentInfoList(payments); });
    woc::TWOCCreditCardTypeList cards;
    attempt([&] { response->ReadCreditCardTypeList(cards); });
    attempt([&] { (void)response->ReadCoupons(); });
    attempt([&] { (void)response->ReadOrderId(); });
    (void)response->ReadOrderTxt();
    woc::TXTCIUploadctrlResponseInfo upload;
    attempt([&] { response->ReadUploadInfo(upload); });
    attempt([&] { (void)response->ReadUserAcceptNewsLetter(); });
    attempt([&] { (void)response->ReadUserText("email"); });
    (void)response->ReadAddressText("city");
    return 0;
}
