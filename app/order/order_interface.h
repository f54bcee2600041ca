#pragma once
// The order interface as the application sees it: the one object through which the application
// object and the order and account pages reach the order protocol. The ordering library
// implements it (one worker thread per server request, completion on the main thread) and the
// program installs that implementation; the application never sees a protocol object.
//
// Every call is made from the main thread. The records handed to a worker operation are filled
// in place by the worker: the caller keeps them alive and unchanged until the completion
// callback ran (or, for an operation the caller cancelled, until ThreadCount() is 0).

#include "app/catalogue/xchg.h"
#include "app/order/order_records.h"
#include "app/order/price_list_types.h"
#include "foundation/errors/woc_error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace woc {

class TCart;
class TCartItemData;
class TProductItem;
class TProductItemList;
class TWOCOrderResume;

// Runs in the main thread with the operation's error record (code 0: success).
using TOrderCompletion = std::function<void(TWOCError& error)>;
// The application's handler that asks whether the connection is to be terminated.
using TConfirmCancelHandler = std::function<void(int32_t flag)>;

// The price of a pack of prints.
struct TPackPrice {
    int32_t PackSize = 0;
    float PackPrice = 0;
};

class IOrderInterface {
public:
    virtual ~IOrderInterface() = default;

    virtual uint8_t GetProtocolNumber() const = 0;
    virtual void SetConfirmCancelHandler(TConfirmCancelHandler handler) = 0;
    // Replaces the sequence callback after a cancel.
    virtual void SetCancelCompletion(TOrderCompletion completion) = 0;
    // Worker threads running now.
    virtual int ThreadCount() const = 0;
    // The error of the thread that ended last.
    virtual TWOCError GetLastError() const = 0;

    // ---- Operations in a worker thread (the completion runs in the main thread) ----
    virtual void UserLogin(TWOCUser& user, TWOCPickupStoreList& stores, const QByteArray& externalBranchId,
                           TOrderCompletion completion) = 0;
    virtual void UserRegistration(TWOCUser& user, TOrderCompletion completion) = 0;
    virtual void UpdateUserData(TWOCUser& user, TOrderCompletion completion) = 0;
    virtual void GetUserSecurityQuestion(TWOCUser& user, TOrderCompletion completion) = 0;
    virtual void RequestNewUserPassword(const QByteArray& loginName, const QByteArray& answer,
                                        TOrderCompletion completion) = 0;
    virtual void ResumeOnlineOrderCreation(TWOCOrderResume*& resume, TWOCOrder& order,
                                           TOrderCompletion completion) = 0;
    virtual void GetCountryList(TWOCCountryList& countries, TOrderCompletion completion) = 0;
    virtual void GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode,
                                    const QByteArray& locationId, const QByteArray& externalId,
                                    const QByteArray& shopId, const QByteArray& city,
                                    TOrderCompletion completion) = 0;
    virtual void GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder& order,
                                    TOrderCompletion completion) = 0;
    virtual void GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes, TOrderCompletion completion) = 0;
    virtual void CheckCoupon(TWOCCoupon& coupon, TOrderCompletion completion) = 0;
    virtual void CheckComplexCoupon(TComplexCouponCheck& check, TOrderCompletion completion) = 0;
    // The order operations ask the online update first; when it refuses nothing starts.
    virtual void CreateOnlineOrder(TWOCOrder& order, TOrderCompletion completion) = 0;
    virtual void WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard, TOrderCompletion completion) = 0;
    // Without `toDisc` it runs in the caller's thread and reports nothing: the caller reads the
    // order record and the last error.
    virtual void CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc,
                                       TOrderCompletion completion) = 0;
    // Reads the exchange settings file again (an online update may have replaced it): the
    // articles the next product update joins to the catalogue come from it. When the file is
    // gone the settings read before stay. Not while a product update runs.
    virtual void ReadExchangeSettings() = 0;
    // Dropped without a callback while a product update runs. Without `download` it runs in
    // the caller's thread.
    virtual void UpdateProducts(TProductItemList& products, bool download, bool progress,
                                const QByteArray& productGroupId, TOrderCompletion completion) = 0;
    virtual void LoadProducts(TProductItemList& products, bool download) = 0;
    // The data of the order pages; reports once, at the first failure or when all its requests
    // are done. Dropped while two or more requests run.
    virtual void LoadOrderData(TWOCCountryList& countries, TWOCPaymentInfoList& payments, bool reloadProducts,
                               const QByteArray& productGroupId, const QByteArray& locationId,
                               const QByteArray& externalBranchId, TWOCPickupStoreList& stores, TWOCOrder& order,
                               TProductItemList& products, TWOCCreditCardTypeList& cardTypes,
                               TOrderCompletion completion) = 0;
    // Stops every request; with a flag other than 0 the running sequence reports to the cancel
    // completion. Posts the cancelled message to the main window.
    virtual void CancelAll(int32_t flag) = 0;
    // Undoes a cancel's rerouting: the running sequence reports to its own callback again.
    virtual void RestoreSequenceCallback() = 0;

    // ---- Synchronous queries of the protocol ----
    virtual int32_t CalculateOrderSequences(TWOCOrder& order, bool assign) = 0;
    virtual void ResetCoupon(TWOCCoupon& coupon) = 0;
    virtual void CalculateCart(TWOCOrder& order) = 0;
    virtual void CalculateCartLocal(TWOCOrder& order) = 0;
    virtual void CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message,
                                        const QByteArray& presetMessage) = 0;
    virtual void GetCartPriceHint(TCart& cart, QString& hint) = 0;
    virtual void GetPriceList(const TProductItem* product, TPriceList& list) = 0;
    virtual void GetEffectivePriceList(const TProductItem* product, TPriceList& list) = 0;
    virtual bool GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price) = 0;
    virtual void GetShippingChargesList(TWOCShippingChargesList& list) = 0;
    virtual void GeneratePriceList(const TPriceListParams& params, QString& html) = 0;
    virtual void SetExpoModeFolder(const QByteArray& folder) = 0;
    virtual TProtocolFeatures GetProtocolFeatures() = 0;
    virtual double GetPriceDataDate() = 0;
    virtual float GetBaseFee(int32_t value, const QByteArray& productGroupId) = 0;
    virtual void GetPackPrice(const TXchg* article, int32_t printCount, TPackPrice& pack) = 0;
    virtual double GetPaymentFee(uint8_t paymentType, double orderValue) = 0;
    virtual bool IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB) = 0;
    virtual void GetWebCartURL(QByteArray& url) = 0;
    // The queries the application and the online update make of the protocol itself.
    virtual void GetServerURL(QByteArray& url) = 0;
    virtual int32_t GetOperatorID() = 0;
    virtual bool IsAborted() = 0;
    virtual bool SupportsShippingAddress(TDeliveryType deliveryType) = 0;
    virtual bool UsesShippingAddress(TWOCOrder order) = 0;
};

} // namespace woc
