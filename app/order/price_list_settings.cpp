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

void TWOCApp::GeneratePriceList(const TPriceListParams& params, QString& html) const
{
    html.clear();
    if (!OrderInterface)
        return;
    TPriceListParams filled = params;
    ApplyPriceListSettings(Settings, filled);
    // The protocols list the products of the parameters: a list nobody named would give a
    // price list without a single product.
    if (!filled.Products)
        filled.Products = Products.get();
    OrderInterface->GeneratePriceList(filled, html);
}

void TWOCApp::GeneratePriceListFor(int32_t width, QString& html) const
{
    TPriceListParams params;
    params.Width = width;
    GeneratePriceList(params, html);
}

} // namespace woc
