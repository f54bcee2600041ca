#pragma once
// The WIPE protocol object (protocol number 5): one remote call per request, the session with
// the server, and the customer account operations.
//
// Every request is one container serialized into a "wipeRequest" envelope and posted to the
// configured service address; the answer's container is read back by the wire rules and its
// errorCode mapped onto the program's codes (MapWIPEError). Requests and answers go to the
// protocol log with passwords, card, bank and account numbers masked.
//
// Process-wide objects: the current session (the "startSession" answer), the current user data
// and the operator configuration are one each for the whole program, shared by every protocol
// object. One lock guards the three pointers; a reader takes a shared copy and keeps it alive
// for its own use. SessionLock serializes the making of the session, so two workers never start
// two sessions at once. Lock order: SessionLock before the objects' lock; no lock is held while
// the main window shows a server's notice.
//
// Threads: the operations run in the order interface's worker threads (some in the main
// thread); message 1190 goes through the message layer (direct in the main thread, blocking
// from a worker).

#include "foundation/errors/woc_error.h"
#include "ordering/base/protocol.h"
#include "ordering/wipe/wipe_containers.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QObject;

namespace woc {

class TCartItemData;
class TPrintCartItemData;
class TProductCartItemData;
class TSWPRequest;
class TWIPEUploadctrlInfo;
class TSWPResponse;
class TWIPEProtocolConfig;
class TWIPEXchgShopModel;

// The registry number of the protocol.
inline constexpr uint8_t kWIPEProtocolNumber = 5;

// What a WIPE answer code becomes: the program's code and, for 6, 5555 and codes the table does
// not list, the server's message as detail. Code 0 for success and for the codes the callers
// read themselves (203 payment form pending, 300 unknown coupon, 302 coupon invalid).
TWOCError MapWIPEError(int32_t wipeCode, const QByteArray& serverMessage);
// Raises EWOCException with the mapped record when its code is not 0; nothing for no answer.
void CheckWIPEError(const wipe::TWIPEMainContainer* answer);

// The process-wide WIPE objects (shared copies; none while there is none).
std::shared_ptr<wipe::TSession> GetCurrentWIPESession();
std::shared_ptr<wipe::TUser> GetCurrentWIPEUserData();
std::shared_ptr<wipe::TOpConfiguration> GetWIPEOperatorConfig();
// The current session; raises 47 under the tag when there is none.
std::shared_ptr<wipe::TSession> RequireWIPESession(const char* tag);

// The remote call's answer as the class the caller expects (none for no answer); a server that
// answers with another container (an error container, say) has had its code checked already, so
// a mismatch is a fault of the server and raises kErrorCommunication under the tag.
template <class T>
std::shared_ptr<T> WIPEAnswerAs(const TWIPEContainerPtr& answer, const char* tag)
{
    if (!answer)
        return {};
    auto typed = std::dynamic_pointer_cast<T>(answer);
    if (!typed)
        throw EWOCException::CreateCode(kErrorCommunication, tag,
                                        "Unexpected answer container " + answer->ClassInfo().ClassName);
    return typed;
}
// Forgets the session, the user data, the operator configuration and the shop model (start
// and end of the program, tests).
void ClearWIPEProcessObjects();

class TWIPE : public TProtocol {
public:
    TWIPE();
    explicit TWIPE(const TProtocolContext& context);
    ~TWIPE() override;

    // ---- Fields ----
    int32_t PhotoBookCount = 0;  // running numbers of the order's photo book files
    int32_t CalendarCount = 0;   // and calendar files
    std::shared_ptr<TWOCOrderResume> Resume; // the resume data of the running upload
    float ProgressCounter = 0;   // handed to picture preparation
    // Of the shop model cache file; written by the worker that reads the file, read by the pages.
    std::atomic<double> PriceDataDate{0};
    bool WritingCD = false;      // true while an order is written to a disc
    // The WIPE settings of the exchange settings file; made by Initialize. (The base's Config is
    // the document they were read from.)
    std::unique_ptr<TWIPEProtocolConfig> ProtocolConfig;

    // ---- Slots ----
    // Keeps the document, reads the WIPE settings from it; an empty Locale takes the operator's.
    void Initialize(const TXMLDocument* exchangeSettings) override;
    void GetServerURL(QByteArray& url) override;
    int32_t GetOperatorID() override;
    // Takes over the application's one-shot abort request; aborted or cancelled.
    bool IsAborted() override;
    // Starts a session unless there is one (renew: always a new one). A notice of the server in
    // the answer other than "OK" is shown to the customer (message 1190).
    void CreateSession(bool renew, bool showProgress) override;
    // Ends the current session at the server; it is forgotten once the server answered.
    void CloseSession(bool normal) override;
    // The login is the login name when the setting `use_separate_login_name` is on, else the
    // e-mail address.
    void UserLogin(const QByteArray& login, const QByteArray& password, bool requestTrackingInfo) override;
    void UserRegistration(TWOCUser& user) override;
    // A non-null spare fetches the data again even when there are some (GetUserDataEx).
    void GetUserData(TWOCUser& user, void* spare) override;
    void UpdateUserData(TWOCUser& user) override;
    void GetCountryList(TWOCCountryList& countries) override;
    // Logs the customer in through the server account made from the installation's client id
    // and the customer's e-mail address, with the password of the setting
    // `dummy_account_password`; makes that account when the server does not know it.
    void LoginWithDummyAccount(TWOCUser& user) override;
    [[noreturn]] void GetUserSecurityQuestion(TWOCUser& user) override;
    void RequestNewUserPassword(const QByteArray& eMailAddress, const QByteArray& unused) override;

    // ---- Shop model, prices, cart, coupons, stores and payments ----
    // Every query that needs prices and finds no current shop model reads the cache file first
    // (GetShopModel without download); a missing or unreadable file raises.

    // Downloads the shop model (download flag); the group id is not used. A failed download is
    // swallowed: the cache file stays, and the price age check of the next read tells.
    void DownloadPriceData(bool download, const QByteArray& productGroupId, bool progress) override;
    // The cache file's last-write time (local, days since 1899-12-30) noted by the last read;
    // 0 before.
    double GetPriceDataDate() override;
    // The catalogue's "wipe" articles joined to the shop model's products under
    // DefaultPriceModel (reload: read the cache file again). Articles whose product the shop
    // does not offer are dropped; two articles of one product become one shared article whose
    // id is their common beginning ("PRINTS.10x15_glossy" + "PRINTS.10x15_matt" ->
    // "PRINTS.10x15"), standing twice in the list.
    void GetArticleList(TXchgList& articles, bool reload, bool progress, const QByteArray& productGroupId) override;
    void GetArticleModel(TWOCShippingCharges& shipping, const QByteArray& productGroupId, bool reload) override;
    // Both groups map to the same product class.
    bool IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB) override;
    // Two successive items of different product classes.
    bool HasMixedOrderGroups(TWOCOrder& order) override;
    // Numbers the order sequences by class mix (and partial delivery id); with assign each item
    // gets its number and the cart the count. A cart item whose group maps to no product class
    // raises code 217 naming the group.
    int32_t CalculateOrderSequences(TWOCOrder& order, bool assign) override;
    // Prices the cart from the shop model: unit prices, print items' price steps and marks, the
    // chosen shipping fee and the offered shipping charges. Failures raise tagged
    // "WIPE.TWIPE.CalculateCart" (217 for a product the order's price model does not offer).
    void CalculateCart(TWOCOrder& order) override;
    // The message (marked UTF-8) when the item's class mix differs from the cart's; else empty.
    void CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message,
                                const QByteArray& presetMessage) override;
    void CheckCartPictureLimit(TCart& cart, bool adding, QByteArray& message) override;
    void GetCartPriceHint(TCart& cart, QString& hint) override;
    // Every shipping fee of a known price model, per product group of its class and per tier.
    void GetShippingChargesList(TWOCShippingChargesList& list) override;

    const TProductItem* GetProductForArticleID(const QByteArray& articleId,
                                               const TProductItemList& products, bool specialOfferOnly,
                                               const TXchgList& articles) override;
    void GetPriceList(const TProductItem* product, TPriceList& list) override;
    void GetProductPrices(const TProductItem* product, TPrices& prices) override;
    void GetEffectivePriceList(const TProductItem* product, TPriceList& list) override;
    [[noreturn]] void GetShippingCostPrices(const QByteArray& productGroupId, TPriceList& list) override;
    bool HasPriceDiscount(const QByteArray& productGroupId) override;
    bool HasShippingCostDiscount(const QByteArray& productGroupId) override;
    void GetDiscountLevels(const QByteArray& productGroupId, TDiscountLevelList& levels) override;
    bool GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price) override;
    void GetShippingCostThresholds(const QByteArray& productGroupId, TPriceList& list) override;
    void GeneratePriceList(const TPriceListParams& params, QString& html) override;
    void SetExpoModeFolder(const QString& folder) override;
    void GetPackPrice(const TXchg* article, int32_t printCount, TPackPrice& pack) override;
    // One level per distinct tier quantity of the product's own article, ascending.
    void ProductDiscountLevels(const TProductItem* product, TDiscountLevelList& levels);
    // The product rows GeneratePriceList hands to the HTML generator, and the number of
    // discount columns they need.
    void BuildPriceListRows(const TPriceListParams& params, TPriceListProducts& rows, int32_t& levelColumns);

    void ResetCoupon(TWOCCoupon& coupon) override;
    [[noreturn]] void CheckCoupon(TWOCCoupon& coupon) override;
    // "checkCoupon": the coupon's targets and value from the answer; answer codes 300 and 302
    // raise 109 and 160 with the server's message.
    void CheckComplexCoupon(TComplexCouponCheck& check) override;
    // "getLocationList2" with one criterion (zip and city count as one); more raise code 1
    // before any request; an external id that finds nothing raises 142.
    void GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode, const QByteArray& locationId,
                            const QByteArray& externalId, const QByteArray& shopId,
                            const QByteArray& city) override;
    void GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder& order) override;
    void GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes) override;
    double GetPaymentFee(uint8_t paymentType, double orderValue) override;
    // In cents (the callers divide by 100).
    float GetBaseFee(int32_t value, const QByteArray& productGroupId) override;
    // WIPE reads the value as a payment type: the first payment method of its WIPE id tells
    // whether a deviating shipping address is allowed.
    bool SupportsShippingAddress(TDeliveryType paymentType) override;
    // The customer asked for a separate shipping address, the payment allows one, the order is
    // not picked up at the store, and the address has every required field.
    bool UsesShippingAddress(TWOCOrder order) override;
    bool IsPaymentAllowedForDelivery(uint8_t paymentType, TDeliveryType deliveryType) override;
    void GetProtocolFeatures(TProtocolFeatures& features) override;

    // Fetches the shop model ("getShopModel") and writes the cache file; failures of the remote
    // call are swallowed and keep the file.
    void DownloadShopModelFromServerToLocalFiles(bool showProgress);
    // Optionally downloads (unless DisableOnlineUpdate), then reads the cache file.
    void GetShopModel(bool download, bool showProgress);
    // Reads the cache file into the current shop model, notes its date and sets or clears the
    // last error 214 by the price age check (PriceCheckDays).
    void ReadShopModelFile();
    // The current shop model, read from the cache file when there is none.
    std::shared_ptr<const TWIPEXchgShopModel> RequireShopModel();

    // ---- The remote call ----
    // Serializes the container, posts it with the action, reads and checks the answer. None
    // after an abort (nothing is sent). Failures of the transfer or of the answer's XML raise
    // EWOCException tagged "WIPE.TWIPE.InvokeRemoteMethod.SendRequest"; a mapped server code
    // raises through CheckWIPEError.
    TWIPEContainerPtr InvokeRemoteMethod(const QByteArray& action, const TWIPEContainer& request,
                                         const QByteArray& progressText, bool showProgress);
    // Posts the request and parses the answer, logging both (masked).
    std::unique_ptr<TSWPResponse> SendRequest(const TSWPRequest& request, const QByteArray& progressText,
                                              bool showProgress);

    // Reads the user data into the record; with force, or when there are none, from the server.
    void GetUserDataEx(TWOCUser& user, bool force);
    // Fetches the operator configuration (the countries).
    void InitializeWIPEOpConfig();
    // The remote call "registerUser".
    void RegisterUser(const wipe::TUser& user);

    // ---- Offline orders: a disc, a memory card or a folder (wipe_offline.cpp) ----
    // Slot 40: the order goes onto a disc (or a memory card) and is declared and finished on the
    // server; WritingCD is set for the run.
    void WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard) override;
    // Slot 41: target 1 for a memory card, else the order folder.
    void CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc) override;
    // The same with the target of wipe_offline.h.
    void CreateOPTOrderOfflineTo(TWOCOrder& order, uint8_t target, bool writeDisc);
    void CreateOrderDataOnDisk(uint8_t target, TWOCOrder& order);
    void PrepareOrderFolder(uint8_t target, TWOCOrder& order);
    // Adds `id` to each sequence's order.xml whose root has none.
    void StampOrderID(const QByteArray& orderId, TWOCOrder& order);
    int32_t BurnOrderCD(TWOCOrder& order);
    void AddFolderToDisc(const QString& base, const QString& sub, const QString& discBase, bool recursive,
                         const QString& extension);
    void RenameSequenceFolders(const QString& orderFolder);

    // The mapping between the program's user record and the wire's TUser (the login name's
    // place follows the protocol's settings).
    void FillUserContainer(const TWOCUser& user, wipe::TUser& container, bool withTracedOrders,
                           bool withAddresses) const;
    void ReadUserContainer(const wipe::TUser& container, TWOCUser& user, bool withAddresses) const;

    // ---- Orders (wipe_order_files.cpp, wipe_online_order.cpp) ----
    // Sends the order, sequence by sequence: cart calculation, "startOrder", the payment page
    // when the payment type asks for it, the upload (not while WritingCD), "finishOrder", and a
    // new login between sequences. Ends with EWOCException code 5 whenever it was cancelled.
    void CreateOnlineOrder(TWOCOrder& order) override;
    // Uploads what the server lists as missing until it lists nothing more.
    void Upload(TWOCOrder& order) override;
    // WIPE offers no resume of an order.
    void ResumeOnlineOrderCreation(TWOCOrder& order, TWOCOrderResume*& resume) override;

    // Builds the positions of the current order sequence and prepares their files in the order
    // folder. Pass 0 checks the items and counts the work into the counter; pass 1 builds the
    // positions and writes the files. While WritingCD only pass 0 runs and builds the
    // positions from the files on the disc: the order file writer has already put them into
    // the sequence folder, so what this pass prepares goes to a scratch folder that is removed
    // afterwards (in the order folder it would go onto the disc a second time).
    void CreateCartOrder(wipe::TOrderPositionArray& positions, TWOCOrder& order, int pass, float& counter);
    // One cart item each; the position stays empty when the step makes none.
    void ProcessPrintOrderItem(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                               float& counter, int32_t& fileNumber, TPrintCartItemData& item);
    void ProcessProductOrderItem(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                                 float& counter, int32_t& fileNumber, TProductCartItemData& item);
    void ProcessProductOrderCalendar(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                                     float& counter, int32_t& fileNumber, TProductCartItemData& item);
    void ProcessPbRefOrderItem(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                               float& counter, int32_t& fileNumber, TCartItemData& item);

    // The dearest qualifying shipping charges of the sequence's top groups; the current ones
    // when none is dearer.
    void SelectSequenceCharges(TWOCOrder& order);
    // Builds the order container with its positions and sends "startOrder".
    void StartOrder(TWOCOrder& order);
    // The payment page step: true when the payment is settled or not needed. Payment status
    // codes other than 0 and 203 (300, 302) fail with that code and the server's message.
    bool FormBased(TWOCOrder& order);
    // One "getPaymentStatus"; none after an abort.
    std::shared_ptr<wipe::TPaymentStatus> GetPaymentStatus();
    // Sends "finishOrder" and stores the order number.
    void FinishOrder(TWOCOrder& order);
    void PrepareResume(TWOCOrder& order);
    // Refills the list from "getOrderResumeInfo" when it is used up; false when the server
    // lists no more files (or after an abort).
    bool FetchMissingFiles(TWIPEUploadctrlInfo& list);
    // The cancel handler of progress displays and picture preparation; the cancel query of
    // documents being saved.
    void CancelOrderCallback(QObject* sender);
    bool IsOrderCancelled();

    // Time between two payment status requests; a cancel is noticed within a second.
    int PaymentPollIntervalMs = 9000;

private:
    // A TUser carrying the current session's id and protocol version.
    std::shared_ptr<wipe::TUser> NewSessionUser() const;

    // The folder the running CreateCartOrder prepares its files in: the order folder, or the
    // scratch folder while WritingCD.
    QString PreparedFolder(const TWOCOrder& order) const;

    std::mutex SessionLock;
    QString m_scratchFolder; // set only during a CreateCartOrder while WritingCD
    // The fitting modes of the prints of the running CreateCartOrder.
    std::unique_ptr<wipe::TPrintFittingStatistics> m_fittingStatistics;
};

} // namespace woc
