#pragma once
// The order interface: reads the exchange settings, creates the protocol through the registry,
// runs every server request in a worker thread of its own, keeps the running threads in a list
// under a lock, delivers each result to a completion callback in the main thread, forwards the
// quick queries to the protocol and cancels everything on request.
//
// Threads: every public call comes from the main thread. Workers end by posting their end to
// the main thread (never by waiting for it); the end handler routes the error record and then
// deletes the thread. Destruction clears the callbacks, cancels, breaks off running transfers
// and waits for every thread, serving the calls workers make into the main thread meanwhile, so
// no thread outlives the interface or its protocol.
//
// Reporting: a single operation reports to its own callback. A sequence (LoadOrderData)
// reports once, to the sequence callback: at its first failure or when its last thread ended;
// after that the sequence is over and no callback of it stays set. After CancelAll with a flag
// the cancel completion stands in for the sequence callback, once.

#include "app/catalogue/xchg.h"
#include "app/order/order_interface.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class IProtocolHost;
class ISettingsSource;
class TECResourceManager;
class TINA;
class TOIThread;
class TProtocol;
class TXMLDocument;

class TWOCOrderInterface : public IOrderInterface {
public:
    // What the order interface asks of the rest of the program; the program installs them.
    struct THooks {
        // The online update's consent to an order (it shows its own message when it refuses);
        // empty: allowed.
        std::function<bool()> CanPlaceOrder;
        // Clears the application's CD-order mark before an order operation.
        std::function<void()> ClearCDOrderMark;
        // The application has store locations from its store file.
        std::function<bool()> HasStoreLocations;
        // The settings the interface and its protocol read (outliving both); none: the
        // installed application object's.
        const ISettingsSource* Settings = nullptr;
        // What the protocol reads of the application (outliving both); none: the installed
        // application object's.
        IProtocolHost* Host = nullptr;
    };

    // Reads "XChg.dat" through the resource manager and creates the protocol of the number.
    // Raises std::runtime_error "Invalid protocol type. Protocol is not implemented!" for a
    // number without a class, "Error creating protocol!" when its construction fails, and
    // "could not read from Xchg.dat" without exchange settings.
    TWOCOrderInterface(uint8_t protocolNumber, int32_t priceCheckDays, const QByteArray& locale,
                       const QByteArray& languageCode, TECResourceManager& resources, THooks hooks);
    // No hooks.
    TWOCOrderInterface(uint8_t protocolNumber, int32_t priceCheckDays, const QByteArray& locale,
                       const QByteArray& languageCode, TECResourceManager& resources);
    ~TWOCOrderInterface() override;
    TWOCOrderInterface(const TWOCOrderInterface&) = delete;
    TWOCOrderInterface& operator=(const TWOCOrderInterface&) = delete;

    TProtocol& Protocol() const;
    TINA* Transport() const;
    const TXMLDocument* ExchangeSettings() const;
    const TXchgList& Articles() const;
    // The setting `login_with_dummyaccount` (read from the application's settings when made).
    void SetLoginWithDummyAccount(bool value);
    bool ProductUpdateBusy() const;

    // ---- IOrderInterface ----
    uint8_t GetProtocolNumber() const override;
    void ReadExchangeSettings() override;
    void SetConfirmCancelHandler(TConfirmCancelHandler handler) override;
    void SetCancelCompletion(TOrderCompletion completion) override;
    int ThreadCount() const override;
    TWOCError GetLastError() const override;

    void UserLogin(TWOCUser& user, TWOCPickupStoreList& stores, const QByteArray& externalBranchId,
                   TOrderCompletion completion) override;
    void UserRegistration(TWOCUser& user, TOrderCompletion completion) override;
    void UpdateUserData(TWOCUser& user, TOrderCompletion completion) override;
    void GetUserSecurityQuestion(TWOCUser& user, TOrderCompletion completion) override;
    void RequestNewUserPassword(const QByteArray& loginName, const QByteArray& answer,
                                TOrderCompletion completion) override;
    void ResumeOnlineOrderCreation(TWOCOrderResume*& resume, TWOCOrder& order, TOrderCompletion completion) override;
    void GetCountryList(TWOCCountryList& countries, TOrderCompletion completion) override;
    void GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode, const QByteArray& locationId,
                            const QByteArray& externalId, const QByteArray& shopId, const QByteArray& city,
                            TOrderCompletion completion) override;
    void GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder& order,
                            TOrderCompletion completion) override;
    void GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes, TOrderCompletion completion) override;
    void CheckCoupon(TWOCCoupon& coupon, TOrderCompletion completion) override;
    void CheckComplexCoupon(TComplexCouponCheck& check, TOrderCompletion completion) override;
    void CreateOnlineOrder(TWOCOrder& order, TOrderCompletion completion) override;
    void WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard, TOrderCompletion completion) override;
    void CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc,
                               TOrderCompletion completion) override;
    void UpdateProducts(TProductItemList& products, bool download, bool progress, const QByteArray& productGroupId,
                        TOrderCompletion completion) override;
    void LoadProducts(TProductItemList& products, bool download) override;
    void LoadOrderData(TWOCCountryList& countries, TWOCPaymentInfoList& payments, bool reloadProducts,
                       const QByteArray& productGroupId, const QByteArray& locationId,
                       const QByteArray& externalBranchId, TWOCPickupStoreList& stores, TWOCOrder& order,
                       TProductItemList& products, TWOCCreditCardTypeList& cardTypes,
                       TOrderCompletion completion) override;
    void CancelAll(int32_t flag) override;
    void RestoreSequenceCallback() override;

    int32_t CalculateOrderSequences(TWOCOrder& order, bool assign) override;
    void ResetCoupon(TWOCCoupon& coupon) override;
    void CalculateCart(TWOCOrder& order) override;
    void CalculateCartLocal(TWOCOrder& order) override;
    void CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message,
                                const QByteArray& presetMessage) override;
    void GetCartPriceHint(TCart& cart, QString& hint) override;
    void GetPriceList(const TProductItem* product, TPriceList& list) override;
    void GetEffectivePriceList(const TProductItem* product, TPriceList& list) override;
    bool GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price) override;
    void GetShippingChargesList(TWOCShippingChargesList& list) override;
    void GeneratePriceList(const TPriceListParams& params, QString& html) override;
    void SetExpoModeFolder(const QByteArray& folder) override;
    TProtocolFeatures GetProtocolFeatures() override;
    double GetPriceDataDate() override;
    float GetBaseFee(int32_t value, const QByteArray& productGroupId) override;
    void GetPackPrice(const TXchg* article, int32_t printCount, TPackPrice& pack) override;
    double GetPaymentFee(uint8_t paymentType, double orderValue) override;
    bool IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB) override;
    void GetWebCartURL(QByteArray& url) override;
    void GetServerURL(QByteArray& url) override;
    int32_t GetOperatorID() override;
    bool IsAborted() override;
    bool SupportsShippingAddress(TDeliveryType deliveryType) override;
    bool UsesShippingAddress(TWOCOrder order) override;

private:
    struct Private;
    const std::unique_ptr<Private> d;

    void StartThread(TOIThread* thread, TOrderCompletion completion, bool productUpdate = false);
    // The threads of the running sequence: those started without a callback of their own.
    int SequenceThreadCount() const;
    void AddThread(TOIThread* thread);
    void RemoveThread(TOIThread* thread);
    void ThreadEnded(TOIThread* thread, bool productUpdate);
    void OnThreadDone(TOIThread* thread);
    void OnProductListDone(TOIThread* thread);
    void BuildProductList(TProductItemList& products, bool download, bool progress, const QByteArray& groupId);
    bool MayPlaceOrder();
    void Report(const TOrderCompletion& completion, TWOCError& error);
};

} // namespace woc
