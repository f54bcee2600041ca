/*
 * Answers product questions from the catalogue and passes price questions to a second source,
 * joining both behind one interface. Either side may be missing: products are then not found, and
 * prices come back empty or, for the base fee, as 0. Both pointers are borrowed, so their owners
 * have to detach them before freeing the objects.
 */
#include "app/catalogue/catalogue_price_source.h"

#include "app/catalogue/product_item.h"

namespace woc {

TCataloguePriceSource::TCataloguePriceSource(const TProductItemList* catalogue, IPriceSource* prices)
    : m_catalogue(catalogue), m_prices(prices)
{
}

bool TCataloguePriceSource::HasCatalogue() const
{
    return m_catalogue != nullptr;
}

const TProductItem* TCataloguePriceSource::FindByFullId(const QByteArray& fullId) const
{
    TProductItem* product = nullptr;
    // The result of the search decides; the pointer is used only after a success.
    if (m_catalogue == nullptr || !m_catalogue->FindByFullId(fullId, product))
        return nullptr;
    return product;
}

const TProductItem* TCataloguePriceSource::GetTopGroup(const TProductItem* product) const
{
    return product != nullptr ? product->GetTopGroup() : nullptr;
}

std::vector<const TProductItem*> TCataloguePriceSource::GetChildList(const TProductItem* product) const
{
    // The list is the caller's, the products in it stay the catalogue's; their order is that of
    // Children.
    std::vector<const TProductItem*> children;
    if (product != nullptr && product->Children) {
        for (int i = 0; i < product->Children->GetCount(); ++i)
            children.push_back(product->Children->GetItem(i));
    }
    return children;
}

std::optional<float> TCataloguePriceSource::GetQuantityPrice(const TProductItem* product, int32_t count)
{
    // No value means the price is unavailable, which differs from a price of 0.
    return m_prices != nullptr ? m_prices->GetQuantityPrice(product, count) : std::nullopt;
}

TPriceListEntries TCataloguePriceSource::GetPriceList(const TProductItem* product)
{
    return m_prices != nullptr ? m_prices->GetPriceList(product) : TPriceListEntries{};
}

TPriceListEntries TCataloguePriceSource::GetEffectivePriceList(const TProductItem* product)
{
    return m_prices != nullptr ? m_prices->GetEffectivePriceList(product) : TPriceListEntries{};
}

std::vector<TShippingChargeEntry> TCataloguePriceSource::GetShippingChargesList()
{
    return m_prices != nullptr ? m_prices->GetShippingChargesList() : std::vector<TShippingChargeEntry>{};
}

double TCataloguePriceSource::GetBaseFee(int32_t orderKind, const QByteArray& productGroup)
{
    return m_prices != nullptr ? m_prices->GetBaseFee(orderKind, productGroup) : 0;
}

} // namespace woc
