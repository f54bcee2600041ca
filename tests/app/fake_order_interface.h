#pragma once
// An order interface that answers only what the cart's values ask of the protocol: pack prices,
// base fees, features and the number of order sequences, each from a table the test sets, and
// records the pack-price and price-list questions.

#include "app/catalogue/product_item.h"
#include "app/order/order_interface.h"

#include <QHash>

#include <functional>

#include <vector>

namespace woc::test {

class TFakeOrderInterface : public IOrderInterface {
public:
    // Pack price per piece count asked.
    QHash<int32_t, float> PackPrices;
    std::vector<int32_t> PackCountsAsked;
    // Attaches the protocol's articles to the catalogue; none: every product goes unpriced.
    std::function<void(TProductItemList&)> OnLoadProducts;
    // Prices per discount level by the product's full id.
    QHash<QByteArray, TPriceList> Prices;
    // Base fee per product group, in cents.
    QHash<QByteArray, float> BaseFees;
    TProtocolFeatures Features;
    int32_t SequenceCount = 1;
    // The price lists asked for, and the answer.
    std::vector<TPriceListParams> PriceListsAsked;
    QString PriceListHtml;
    // Logins started and sequence callbacks restored.
    int Logins = 0;
    int Restored = 0;
    // The exchange-settings reads and product updates asked for, in order.
    std::vector<QByteArray> Calls;
    // Called when the interface goes.
    std::function<void()> OnDestroy;

    ~TFakeOrderInterface() override
    {
        if (OnDestroy)
            OnDestroy();
    }

    float GetBaseFee(int32_t, const QByteArray& productGroupId) override { return BaseFees.value(productGroupId); }
    void GetPackPrice(const TXchg*, int32_t printCount, TPackPrice& pack) override
    {
        PackCountsAsked.push_back(printCount);
        pack.PackSize = printCount;
        pack.PackPrice = PackPrices.value(printCount);
    }
    TProtocolFeatures GetProtocolFeatures() override { return Features; }
    int32_t CalculateOrderSequences(TWOCOrder&, bool) override { return SequenceCount; }

    uint8_t GetProtocolNumber() const override { return {}; }
    void SetConfirmCancelHandler(TConfirmCancelHandler) override {}
    void SetCancelCompletion(TOrderCompletion) override {}
    int ThreadCount() const override { return {}; }
    TWOCError GetLastError() const override { return {}; }
    void UserLogin(TWOCUser&, TWOCPickupStoreList&, const QByteArray&, TOrderCompletion) override { ++Logins; }
    void UserRegistration(TWOCUser&, TOrderCompletion) override {}
    void UpdateUserData(TWOCUser&, TOrderCompletion) override {}
    void GetUserSecurityQuestion(TWOCUser&, TOrderCompletion) override {}
    void RequestNewUserPassword(const QByteArray&, const QByteArray&, TOrderCompletion) override {}
    void ResumeOnlineOrderCreation(TWOCOrderResume*&, TWOCOrder&, TOrderCompletion) override {}
    void GetCountryList(TWOCCountryList&, TOrderCompletion) override {}
    void GetPickupStoreList(TWOCPickupStoreList&, const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&, TOrderCompletion) override {}
    void GetPaymentInfoList(TWOCPaymentInfoList&, const TWOCOrder&, TOrderCompletion) override {}
    void GetCreditCardTypeList(TWOCCreditCardTypeList&, TOrderCompletion) override {}
    void CheckCoupon(TWOCCoupon&, TOrderCompletion) override {}
    void CheckComplexCoupon(TComplexCouponCheck&, TOrderCompletion) override {}
    void CreateOnlineOrder(TWOCOrder&, TOrderCompletion) override {}
    void WriteOrderOnCD(TWOCOrder&, bool, TOrderCompletion) override {}
    void CreateOPTOrderOffline(TWOCOrder&, bool, bool, TOrderCompletion) override {}
    void ReadExchangeSettings() override { Calls.push_back("ReadExchangeSettings"); }
    void UpdateProducts(TProductItemList&, bool, bool, const QByteArray&, TOrderCompletion) override
    {
        Calls.push_back("UpdateProducts");
    }
    void LoadProducts(TProductItemList& products, bool) override
    {
        if (OnLoadProducts)
            OnLoadProducts(products);
    }
    void LoadOrderData(TWOCCountryList&, TWOCPaymentInfoList&, bool, const QByteArray&, const QByteArray&, const QByteArray&, TWOCPickupStoreList&, TWOCOrder&, TProductItemList&, TWOCCreditCardTypeList&, TOrderCompletion) override {}
    void CancelAll(int32_t) override {}
    void RestoreSequenceCallback() override { ++Restored; }
    void ResetCoupon(TWOCCoupon&) override {}
    void CalculateCart(TWOCOrder&) override {}
    void CalculateCartLocal(TWOCOrder&) override {}
    void CheckCartCompatibility(TCart&, TCartItemData*, QByteArray&, const QByteArray&) override {}
    void GetCartPriceHint(TCart&, QString&) override {}
    void GetPriceList(const TProductItem* product, TPriceList& list) override
    {
        list = Prices.value(product->GetFullId());
    }
    void GetEffectivePriceList(const TProductItem* product, TPriceList& list) override { GetPriceList(product, list); }
    bool GetQuantityPrice(const TProductItem*, int32_t, float&) override { return false; }
    void GetShippingChargesList(TWOCShippingChargesList&) override {}
    void GeneratePriceList(const TPriceListParams& params, QString& html) override
    {
        PriceListsAsked.push_back(params);
        html = PriceListHtml;
    }
    void SetExpoModeFolder(const QByteArray&) override {}
    double GetPriceDataDate() override { return 0; }
    double GetPaymentFee(uint8_t, double) override { return 0; }
    bool IsSameOrderGroup(const QByteArray&, const QByteArray&) override { return false; }
    void GetWebCartURL(QByteArray&) override {}
    void GetServerURL(QByteArray&) override {}
    int32_t GetOperatorID() override { return {}; }
    bool IsAborted() override { return false; }
    bool SupportsShippingAddress(TDeliveryType) override { return false; }
    bool UsesShippingAddress(TWOCOrder) override { return false; }
};

} // namespace woc::test
