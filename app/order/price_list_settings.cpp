/*
 * Merges the stored price list settings into a copy of the caller's parameters, falls back to the
 * application's catalogue when they name no products, and lets the order interface write the HTML;
 * the width-only entry goes through the same path.
 */
#include "app/order/price_list_settings.h"

#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "foundation/text/utf8_text.h"

namespace woc {

void ApplyPriceListSettings(const TSettingsList& settings, TPriceListParams& params)
{
    params.StyleSheet = Utf8ToWide(settings.Value("pricelist_style"));
    params.ShowKeyAccountInfo = ReadBoolSetting(settings, "pricelist_show_ka_info", false);
    params.SeparateShippingInfo = ReadBoolSetting(settings, "pricelist_seperate_shippinginfo", false);
    params.ShowShippingInfoHeader = ReadBoolSetting(settings, "pricelist_show_shippinginfo_header", false);
    params.SortedDeliveryCharges = ReadBoolSetting(settings, "sorteddeliverycharges", false);
    params.CollapseShippingLevels = ReadBoolSetting(settings, "collapse_shipping_discount_levels", false);
}

void GeneratePriceList(const TWOCApp& app, const TPriceListParams& params, QString& html)
{
    // Cleared before the interface check, so a reused string cannot keep an earlier list.
    html.clear();
    if (!app.OrderInterface)
        return;
    // The settings overwrite the style sheet and the five flags the caller set; Width and
    // GroupFilter pass through unchanged.
    TPriceListParams filled = params;
    ApplyPriceListSettings(app.Settings, filled);
    // The protocols list the products of the parameters: a list nobody named would give a
    // price list without a single product.
    if (!filled.Products)
        filled.Products = app.Products.get();
    app.OrderInterface->GeneratePriceList(filled, html);
}

void GeneratePriceListFor(const TWOCApp& app, int32_t width, QString& html)
{
    TPriceListParams params;
    params.Width = width;
    GeneratePriceList(app, params, html);
}

} // namespace woc
