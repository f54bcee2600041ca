#include "app/order/price_list_settings.h"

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

} // namespace woc
