#pragma once
// The price list's settings: the application fills these fields of the parameters before it
// asks the order interface for the HTML price list. Main thread.

#include "app/core/app_settings.h"
#include "app/order/price_list_types.h"

#include <QString>

#include <cstdint>

namespace woc {

class TWOCApp;

// "pricelist_style" (the style sheet), "pricelist_show_ka_info",
// "pricelist_seperate_shippinginfo", "pricelist_show_shippinginfo_header",
// "sorteddeliverycharges" and "collapse_shipping_discount_levels" (Booleans, default false);
// the other fields stay as the caller set them.
void ApplyPriceListSettings(const TSettingsList& settings, TPriceListParams& params);

// The caller's parameters with the price list settings and, when they name no product list, the
// application's catalogue, handed to its order interface; empty without one.
void GeneratePriceList(const TWOCApp& app, const TPriceListParams& params, QString& html);
// The price list of a page `width` pixels wide.
void GeneratePriceListFor(const TWOCApp& app, int32_t width, QString& html);

} // namespace woc
