/*
 * Turns each price question into a call on the application's order interface and converts the
 * answer into the records the price texts work with. The interface is looked up in each call, so
 * one that is installed or removed later needs no notice here. Without it a single price comes
 * back as no value, a list as empty and the base fee as 0.
 */
#include "app/main/order_price_source.h"

#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "app/order/order_records.h"
#include "app/order/price_list_types.h"

namespace woc {

namespace {

TPriceListEntries Entries(const TPriceList& prices)
{
    TPriceListEntries entries;
    // The place in the list becomes the entry's first field, counted from 1: the prices 0.29 and
    // 0.25 give {1, 0.29} and {2, 0.25}.
    for (size_t i = 0; i < prices.size(); ++i)
        entries.push_back(TPriceListEntry{int32_t(i + 1), prices[i]});
    return entries;
}

} // namespace

std::optional<float> TOrderInterfacePriceSource::GetQuantityPrice(const TProductItem* product, int32_t count)
{
    float price = 0;
    // The tests run from left to right, so the interface is not asked about a null product. No
    // value keeps "no answer" apart from a price of 0.
    if (!m_app.OrderInterface || product == nullptr || !m_app.OrderInterface->GetQuantityPrice(product, count, price))
        return std::nullopt;
    return price;
}

TPriceListEntries TOrderInterfacePriceSource::GetPriceList(const TProductItem* product)
{
    TPriceList prices;
    if (m_app.OrderInterface && product != nullptr)
        m_app.OrderInterface->GetPriceList(product, prices);
    return Entries(prices);
}

TPriceListEntries TOrderInterfacePriceSource::GetEffectivePriceList(const TProductItem* product)
{
    TPriceList prices;
    if (m_app.OrderInterface && product != nullptr)
        m_app.OrderInterface->GetEffectivePriceList(product, prices);
    return Entries(prices);
}

std::vector<TShippingChargeEntry> TOrderInterfacePriceSource::GetShippingChargesList()
{
    std::vector<TShippingChargeEntry> entries;
    if (!m_app.OrderInterface)
        return entries;
    TWOCShippingChargesList charges;
    m_app.OrderInterface->GetShippingChargesList(charges);
    for (const TWOCShippingCharges& charge : charges) {
        TShippingChargeEntry entry;
        entry.DeliveryType = uint8_t(charge.DeliveryType);
        entry.PriceModelKind = charge.PriceModelKind;
        entry.ProductGroupId = charge.ProductGroupId;
        entry.DiscountLevel = charge.DiscountLevel;
        entry.Price = charge.Price;
        entries.push_back(entry);
    }
    return entries;
}

double TOrderInterfacePriceSource::GetBaseFee(int32_t orderKind, const QByteArray& productGroup)
{
    return m_app.OrderInterface ? m_app.OrderInterface->GetBaseFee(orderKind, productGroup) : 0;
}

} // namespace woc
