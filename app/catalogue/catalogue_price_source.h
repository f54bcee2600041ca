#pragma once
// The price source of the price texts, answered in two halves: the products (lookup by full id,
// top group, sub-products) from the catalogue, the prices from the order protocol's source once
// the protocol exists. Without a price side every price is unavailable.

#include "app/core/price_texts.h"

namespace woc {

class TProductItemList;

class TCataloguePriceSource : public IPriceSource {
public:
    // Neither is owned; either may be none.
    explicit TCataloguePriceSource(const TProductItemList* catalogue = nullptr, IPriceSource* prices = nullptr);

    void SetCatalogue(const TProductItemList* catalogue) { m_catalogue = catalogue; }
    void SetPrices(IPriceSource* prices) { m_prices = prices; }

    bool HasCatalogue() const override;
    const TProductItem* FindByFullId(const QByteArray& fullId) const override;
    // The level-1 ancestor.
    const TProductItem* GetTopGroup(const TProductItem* product) const override;
    std::vector<const TProductItem*> GetChildList(const TProductItem* product) const override;
    std::optional<float> GetQuantityPrice(const TProductItem* product, int32_t count) override;
    TPriceListEntries GetPriceList(const TProductItem* product) override;
    TPriceListEntries GetEffectivePriceList(const TProductItem* product) override;
    std::vector<TShippingChargeEntry> GetShippingChargesList() override;
    double GetBaseFee(int32_t orderKind, const QByteArray& productGroup) override;

private:
    const TProductItemList* m_catalogue;
    IPriceSource* m_prices;
};

} // namespace woc
