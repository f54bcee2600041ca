#pragma once
// The price list's settings: the application fills these fields of the parameters before it
// asks the order interface for the HTML price list. Main thread.

#include "app/core/app_settings.h"
#include "app/order/price_list_types.h"

namespace woc {

// "pricelist_style" (the style sheet), "pricelist_show_ka_info",
// "pricelist_seperate_shippinginfo", "pricelist_show_shippinginfo_header",
// "sorteddeliverycharges" and "collapse_shipping_discount_levels" (Booleans, default false);
// the other fields stay as the caller set them.
void ApplyPriceListSettings(const TSettingsList& settings, TPriceListParams& params);

} // namespace woc
