#pragma once
// The price side of the price texts' source: what the order interface's protocol answers about
// prices, shipping charges and base fees, for the catalogue's source to hand on (the products
// themselves come from the catalogue). Installed once the order interface exists; until then
// every price text reads "???".
//
// Main thread.

#include "app/core/price_texts.h"

namespace woc {

class TWOCApp;

class TOrderInterfacePriceSource : public IPriceSource {
public:
    // Asks the application's order interface at each call; none answers no prices.
    explicit TOrderInterfacePriceSource(TWOCApp& app) : m_app(app) {}

    // The product side is the catalogue's: none here.
    bool HasCatalogue() const override { return false; }
    const TProductItem* FindByFullId(const QByteArray&) const override { return nullptr; }
    const TProductItem* GetTopGroup(const TProductItem*) const override { return nullptr; }
    std::vector<const TProductItem*> GetChildList(const TProductItem*) const override { return {}; }

    std::optional<float> GetQuantityPrice(const TProductItem* product, int32_t count) override;
    // One entry per discount level, the normal price first; the level's place stands for its
    // quantity (the protocols name the levels' quantities only in their own price pages).
    TPriceListEntries GetPriceList(const TProductItem* product) override;
    TPriceListEntries GetEffectivePriceList(const TProductItem* product) override;
    std::vector<TShippingChargeEntry> GetShippingChargesList() override;
    double GetBaseFee(int32_t orderKind, const QByteArray& productGroup) override;

private:
    TWOCApp& m_app;
};

} // namespace woc
