#pragma once
// The XTCI order protocol (protocol number 0): server discovery, one session per key account,
// the account operations, the price lists cached per key account and the price queries answered
// from the article models built of them, the server's list queries and coupon check, and the
// orders: declared, uploaded as the server asks and finished online (or resumed), or written
// with their order text onto a disc or into the order folder.
//
// Every exchange is one XML request posted to the controller and one XML answer. Requests and
// answers go to the protocol log through the one masking filter, so passwords, security
// answers and payment data never reach it.
//
// Transport security: with `use_ssl` every request, discovery included, goes over HTTPS with the
// certificate checked; without it discovery may only name the hosts the exchange settings
// configure (an answer naming another host is refused), since it redirects every later request.
//
// Threads: the operations run on the order interface's workers, several at a time. Lock (a
// recursive mutex) guards the discovered servers, the session list and the current key account;
// the cart calculation takes it too, because it writes the articles' current price rows. It is
// never held over a server request, so the main thread's calls that take it never wait for a
// server; discovery and session creation run one at a time under a lock of their own.

#include "ordering/base/protocol.h"
#include "ordering/xtci/xtci_article.h"
#include "ordering/xtci/xtci_config.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace woc {

class TXTCIRequest;
class TXTCIResponse;
struct TXTCIUploadctrlResponseInfo;

struct TXTCISession {
    QByteArray SessionId; // the server's ocsid
    QByteArray KeyAccountId;
};
using TXTCISessionList = std::vector<TXTCISession>;

inline constexpr uint8_t kXTCIProtocolNumber = 0;

// Registers the protocol class under number 0 and the article class "xtci" where they are not
// registered. The program calls it at start-up.
void RegisterXTCIClasses();

class TXTCI : public TProtocol {
public:
    TXTCI();
    explicit TXTCI(const TProtocolContext& context);
    ~TXTCI() override;

    // ---- Slots ----
    void Initialize(const TXMLDocument* exchangeSettings) override;
    void GetServerURL(QByteArray& url) override;
    int32_t GetOperatorID() override;
    // Aborted, with the application's abort request taken over.
    bool IsAborted() override;
    double GetPaymentFee(uint8_t paymentType, double orderValue) override;
    void ResetCoupon(TWOCCoupon& coupon) override;
    bool HasMixedOrderGroups(TWOCOrder& order) override;
    void CreateSession(bool renew, bool showProgress) override;
    void CloseSession(bool normal) override;
    void UserLogin(const QByteArray& login, const QByteArray& password, bool requestTrackingInfo) override;
    void UserRegistration(TWOCUser& user) override;
    void GetUserData(TWOCUser& user, void* spare) override;
    void UpdateUserData(TWOCUser& user) override;
    bool IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB) override;
    void GetCountryList(TWOCCountryList& countries) override;
    void GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode, const QByteArray& locationId,
                            const QByteArray& externalId, const QByteArray& shopId, const QByteArray& city) override;
    void GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder& order) override;
    void GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes) override;
    void CheckCoupon(TWOCCoupon& coupon) override;
    void CheckComplexCoupon(TComplexCouponCheck& check) override;
    void CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message,
                                const QByteArray& presetMessage) override;
    void CheckCartPictureLimit(TCart& cart, bool adding, QByteArray& message) override;
    void CalculateCart(TWOCOrder& order) override;
    void GetCartPriceHint(TCart& cart, QString& hint) override;
    void GetPriceList(const TProductItem* product, TPriceList& list) override;
    void GetProductPrices(const TProductItem* product, TPrices& prices) override;
    void GetShippingChargesList(TWOCShippingChargesList& list) override;
    void GetUserSecurityQuestion(TWOCUser& user) override;
    void RequestNewUserPassword(const QByteArray& loginName, const QByteArray& answer) override;
    void GetDiscountLevels(const QByteArray& productGroupId, TDiscountLevelList& levels) override;
    void SetExpoModeFolder(const QString& folder) override;
    bool SupportsShippingAddress(TDeliveryType deliveryType) override;
    bool UsesShippingAddress(TWOCOrder order) override;
    void GetProtocolFeatures(TProtocolFeatures& features) override;
    bool IsPaymentAllowedForDelivery(uint8_t paymentType, TDeliveryType deliveryType) override;
    float GetBaseFee(int32_t value, const QByteArray& productGroupId) override;

    // ---- Slots: price data (xtci_price_data.cpp) ----
    void DownloadPriceData(bool download, const QByteArray& productGroupId, bool progress) override;
    void GetArticleList(TXchgList& articles, bool reload, bool progress, const QByteArray& productGroupId) override;
    void GetArticleModel(TWOCShippingCharges& shipping, const QByteArray& productGroupId, bool reload) override;
    const TProductItem* GetProductForArticleID(const QByteArray& articleId, const TProductItemList& products,
                                               bool specialOfferOnly, const TXchgList& articles) override;
    void GetEffectivePriceList(const TProductItem* product, TPriceList& list) override;
    void GetShippingCostPrices(const QByteArray& productGroupId, TPriceList& list) override;
    bool HasPriceDiscount(const QByteArray& productGroupId) override;
    bool HasShippingCostDiscount(const QByteArray& productGroupId) override;
    bool GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price) override;
    void GetShippingCostThresholds(const QByteArray& productGroupId, TPriceList& list) override;
    void GeneratePriceList(const TPriceListParams& params, QString& html) override;
    double GetPriceDataDate() override;

    // ---- Slots: orders (xtci_order.cpp) ----
    void CreateOnlineOrder(TWOCOrder& order) override;
    // The order declared on the server, then onto the disc, or with `toMemoryCard` its order text
    // into the order folder (the card's).
    void WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard) override;
    // The order onto the disc (`toDisc`), or its order text into the order folder: so also for
    // a memory card (`toMemoryCard`), whose folder is the order folder.
    void CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc) override;
    // The application's resume record stays its own: the protocol works on it during the call
    // and never frees it.
    void ResumeOnlineOrderCreation(TWOCOrder& order, TWOCOrderResume*& resume) override;
    void Upload(TWOCOrder& order) override;

    // ---- Fields ----
    std::recursive_mutex Lock;
    std::unique_ptr<TXTCIProtocolConfig> XtciConfig;
    TXTCISessionList Sessions;
    TWOCOrderResume* Resume = nullptr; // the order being uploaded; not owned here
    QByteArray ExpoFolder;

    // ---- Internal operations (public for the other XTCI units) ----
    // Price data: downloads into the cache files "{Data}/al<K>.dat" and "{Data}/tl<K>.dat" and
    // the article models built from them.
    void DownloadKeyAccPriceLists(bool onlyCurrent, bool showProgress);
    void DownloadTransferList(bool showProgress);
    void DownloadArticleList(bool showProgress);
    void LoadArticleList(TXTCIArticleModel& model);
    void LoadTransferList(TXTCIArticleModel& model);
    // One group's model (replacing it), or with an empty id every key account's.
    void InitializeArticleModel(const QByteArray& productGroupId);
    void ReloadPriceData(bool download, const QByteArray& productGroupId, bool showProgress);
    // Orders.
    void OrderDeclaration(TWOCOrder& order);
    void PrepareResume(TWOCOrder& order);
    // False when nothing is left to upload (server code 53) or the protocol was aborted.
    bool UploadControl(TXTCIUploadctrlResponseInfo& info);
    void OrderFinish(TWOCOrder& order);
    void RestoreFromResume(TWOCOrder& order, TWOCOrderResume* resume);
    void CDOrderDeclaration(TWOCOrder& order);
    void BurnOrderCD(TWOCOrder& order);

    QByteArray GetSessionId();
    void SetSessionId(const QByteArray& keyAccountId, const QByteArray& sessionId); // Lock held
    void ClearSession();
    void InitXtciServers(bool showProgress);
    void NewSession(bool showProgress);
    // The answer, or none when the protocol was aborted. The caller owns the answer.
    std::unique_ptr<TXTCIResponse> SendXTCIRequest(bool useSSL, const TXTCIRequest& request, bool showProgress,
                                                   const QByteArray& url = {});
    // The DTD folder of the current server.
    QByteArray DtdBase() const;
    // The model of the group's key account; raises "Can not find XTCIArticleModel for
    // ProductGroupID: <id>".
    TXTCIArticleModel& ModelOfGroup(const QByteArray& productGroupId) const;

    // Step of the cart calculation: whether every item has the first item's format, and the
    // discount level the summed quantity reaches then (0 otherwise).
    void ComputeEqualFormatLevel(const TXTCIArticleModel& model, const TCart& cart, int32_t& level, bool& equalFormats);

private:
    // Held by the one discovery and session creation under way (over its requests; Lock is not).
    std::mutex m_sessionCreation;
    // The encoding the order text of the running CD or offline order is written in (order.txt).
    bool m_orderTextUtf8 = true;
    // Without TLS, discovery may only name the hosts (host:port) the settings configure.
    bool HostAllowed(const QByteArray& controllerUrl) const;
    QByteArrayList m_configuredHosts;
    std::vector<std::unique_ptr<TXTCIArticle>> m_couponArticles; // the articles checked coupons refer to
    std::unique_ptr<TWOCOrderResume> m_ownResume; // the resume data of an upload this protocol began
    double m_priceDataDate = 0;                   // the oldest cache file read (days since 1899-12-30)
};

// Writes the order text of an offline order into the order's OrderTextLines (UTF-8 text) and
// prepares its pictures: (protocol, order, progress counter, with progress, progress total).
// The order.txt generator (TOrderTXTGenerator) unless another is set; an empty one restores it.
// Tests stand in their own.
using TXTCIOrderTextMaker = std::function<void(TXTCI& protocol, TWOCOrder& order, float& progressCounter,
                                               bool withProgress, float progressTotal)>;
void SetXTCIOrderTextMaker(TXTCIOrderTextMaker maker);

// The order text of a CD order's answer (standard Base64): its lines, decoded as UTF-8 when the
// bytes are UTF-8 (`utf8` true), else as Windows-1252; CR LF, CR and LF all end a line.
QStringList DecodeXTCIOrderText(const QByteArray& encoded, bool& utf8);

// The text the price list shows when prices may change.
QString XTCIPriceChangeNotice();

} // namespace woc
