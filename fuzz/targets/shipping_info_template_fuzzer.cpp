// The lab's shipping-information template as the order pages fill it: display-text tags
// expanded, then the addresses, the pickup store and the note filled for every kind of delivery.
// Filling adds no markup of its own: every value goes in escaped, so the result never holds more
// "<" than the template did.
#include "fuzz/fuzz_target.h"

#include "app/core/language_texts.h"
#include "app/order/shipping_info_html.h"
#include "foundation/text/utf8_text.h"

#include <cstdlib>

WOC_FUZZ_TARGET(shipping_info_template)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString htmlTemplate =
        woc::ExpandTextTags(woc::Utf8ToWide(woc::fuzz::InputBytes(data, size)), woc::ttFile);
    woc::TWOCUser user;
    user.Addresses.resize(2);
    user.Addresses[0].FirstName = "<x-typed>";
    user.Addresses[0].CompanyName = "%SHIPPINGADDRESS_FIRSTNAME%";
    user.Addresses[1].LastName = "<x-typed>%PICKUPSTORE%";
    woc::TWOCPickupStore store;
    store.locationName = "<x-typed>";
    for (const woc::TDeliveryType delivery : {woc::dtPostalDelivery, woc::dtPickupAtStore}) {
        for (int flags = 0; flags < 8; ++flags) {
            user.SeparateShippingAddress = (flags & 1) != 0;
            const woc::TShippingInfoSource source{&user, delivery, &store, (flags & 2) != 0, (flags & 4) != 0};
            const QString html = woc::FillShippingInfoTemplate(htmlTemplate, source);
            if (html.count(QLatin1Char('<')) > htmlTemplate.count(QLatin1Char('<')))
                std::abort();
            (void)woc::WideToUtf8(html);
        }
    }
    return 0;
}
