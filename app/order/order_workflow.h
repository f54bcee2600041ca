#pragma once
// The order workflow: the application's side of every exchange with the lab's servers. A starter
// records two step codes (the operation a retry starts again, the step taken on success) and
// starts the order-interface operation; the operation's completion (main thread) takes the next
// step: a page through an action, the next operation, a retry question or an error message.
//
//   starter --(RetryStep, NextStep)--> IOrderInterface::Operation(..., completion)
//   completion(error) --> OrderInterfaceActionDone --> ProceedWorkflow(retry?) --> next starter/page
//
// Each started exchange keeps its own step codes: the completion acts on the codes of the
// exchange that it ends, also when the customer started another exchange in between.
//
// Besides the state machine the workflow holds the order and customer records and the lists the
// order interface filled, prepares the order before it is sent and cleans up after it, checks the
// connection, offers the resume of an interrupted upload, keeps the store location of a store
// installation and offers the order pages their payment checks and address HTML.
//
// What the workflow needs of units that are not below it (the cart, the online update, the image
// server, the disc recorder, the connect test) it reaches through IOrderWorkflowHost, which the
// program installs; tests install fakes.
//
// Main thread only.

#include "app/order/order_records.h"
#include "app/order/order_resume.h"
#include "foundation/errors/woc_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;

namespace woc {

class IOrderInterface;
class TOrderTotals;
class TRegionalSettings;
class TWOCApp;
struct TProtocolFeatures;

// Step codes: as RetryStep the operation a retry starts again, as NextStep what follows success.
enum TOrderStep : int32_t {
    osNone = 0,
    osCountryList = 100,
    osCouponAndLogin = 101,
    osLogin = 102,
    osRegister = 103,
    osOrderData = 104,
    osOrderDataAfterRegistration = 105,
    osAfterOrderData = 106,
    osUpdateUserData = 107,
    osCloseUserData = 108,
    osOnlineOrder = 109,
    osCDOrder = 110,
    osOfflineOrder = 111,
    osOrderConfirmation = 112,
    osProductUpdate = 113,
    osProductUpdateDone = 114,
    osCDOrderDone = 115,
    osSecurityQuestion = 116,
    osOpenPasswordRecovery = 117,
    osNewPasswordSent = 118,
    osNewPassword = 119,
    osResume = 120,
    osSecondPageMessage = 121,
    osMainWindowMessage1139 = 122,
    osOrderOverview = 123,
    osMainWindowMessage1138 = 124,
    osStoresFound = 125,
    osRefreshCurrentPage = 127,
    osDeliveryData = 128,
    osPickupStores = 129,
    osComplexCoupon = 130,
    osOrderDataThenUpdate = 132,
};

// What the workflow reaches above itself. The program implements it over the cart, the online
// update, the image server and the disc recorder.
class IOrderWorkflowHost {
public:
    virtual ~IOrderWorkflowHost() = default;
    // ---- Cart ----
    virtual int CartItemCount() const = 0;
    // The product id of the first cart item; empty when the cart is empty.
    virtual QByteArray FirstCartItemProductId() const = 0;
    // The cart notes its items' order data before an order.
    virtual void NoteCartOrderData() = 0;
    virtual void RecalculateCart() = 0;
    virtual float CalcOrderTotal() = 0;
    // ---- Online update ----
    // Brings the cart in line with updated products.
    virtual void UpdateDone(bool silent, bool productUpdate) = 0;
    virtual void StartUpdate(uint32_t flags) = 0;
    virtual bool IsUpdateBusy() const = 0;
    // The order interface runs a product update now.
    virtual bool IsProductUpdateRunning() const = 0;
    // The catalogue and exchange settings read again before a product update.
    virtual void ReadProductData() = 0;
    // ---- Pictures and disc ----
    // Forgets which cart view was filled last and empties the image server's caches.
    virtual void ReleaseImageCaches() = 0;
    virtual void FreeDiscRecorder() = 0;
    // ---- Network ----
    // A TCP connect to the host (to the proxy when one is set), at most 3 seconds.
    virtual bool ConnectTest(const QByteArray& host) = 0;
    virtual void SetProxy(const QByteArray& host, int32_t port, const QByteArray& login,
                          const QByteArray& password) = 0;
    virtual void ClearProxy() = 0;
};

// The wait cursor while the main thread blocks (the connect tests); the cursor before it comes
// back when the guard goes, also on an exception. Without a GUI application nothing is shown.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool m_set = false;
};
// The default cursor again: every wait cursor still shown goes (an order operation has ended).
void RestoreDefaultCursor();

// Card check results (their messages are in the error table).
constexpr int32_t kCardOk = 0;
constexpr int32_t kCardNumberTooShort = 150;
constexpr int32_t kCardExpired = 151;
constexpr int32_t kCardCodeTooShort = 152;
constexpr int32_t kCardDataMissing = 153;
constexpr int32_t kCardBirthDateInvalid = 180;

// The plausibility check of card data against today's date; the first failing rule counts.
int32_t CheckCreditCard(const TWOCCreditCardData& card, const QDate& today);
// True when holder, account number, bank name and bank code are all given.
bool CheckDebitData(const TWOCDebitData& debit);
// Whether the fields the mask asks for (bits from 1: last name, first name, street, zip, city,
// country, e-mail, the order's coupon code, state, phone) are filled in the first address, and in
// the second when the user has a separate shipping address and two addresses.
bool HasRequiredOrderFields(const TWOCUser& user, const TWOCOrder& order, uint32_t mask);

class TOrderWorkflow {
public:
    TOrderWorkflow(TWOCApp& app, IOrderWorkflowHost& host);
    ~TOrderWorkflow();
    TOrderWorkflow(const TOrderWorkflow&) = delete;
    TOrderWorkflow& operator=(const TOrderWorkflow&) = delete;

    // ---- Starters ----
    void RequestCountryList();
    void CheckCouponAndLogin();
    void Login(int32_t next);
    void Register();
    void LoadOrderData(int32_t step, int32_t next, bool withProducts);
    void StartProductUpdate(int32_t next, bool flag);
    void UpdateUserData();
    void StartOnlineOrder();
    void StartCDOrder(uint8_t mode, const QString& folder);
    void StartOfflineOrder(uint8_t mode, const QString& folder);
    void WriteOrderToFolder(const QString& folder);
    // The folder the in-house production page chose for the next in-house order (empty: none).
    QString InhouseOutputFolder;
    void RequestSecurityQuestion(const QByteArray& login);
    void RequestNewPassword(const QByteArray& answer);
    void FindStores(TWOCPickupStoreList& list, const QByteArray& zipCode, const QByteArray& locationId,
                    const QByteArray& externalId, const QByteArray& shopId, const QByteArray& city);
    // A login for an account update: the caller's completion instead of the workflow's.
    void LoginForAccountUpdate(std::function<void(TWOCError&)> completion);
    // Hands over to the online update's login: it restores the order interface's sequence
    // callback, clears the last error and logs in with next step 132.
    void StartUpdateLogin();

    // ---- Completions ----
    // The completion of the exchange started last (the codes in RetryStep and NextStep).
    void OrderInterfaceActionDone(TWOCError& error);
    void ProceedWorkflow(bool retry);
    void AfterOrderData();
    void ConfirmCancel(int32_t reason);
    void CancelCompleted(TWOCError& error);

    // ---- Order preparation ----
    // An order's folder is named in the registry for a resume at the next start; a cart
    // calculation prepares the order too, but must not make it forget the folder of an upload
    // that broke off.
    enum class TPreparation { Order, Calculation };
    void PrepareOrder(const QString& folder, TPreparation purpose = TPreparation::Order);
    void PrepareOrderFiles(const QString& folder);
    // The host's release of the image caches, before order files are made.
    void ReleaseImageCaches();
    void CleanupOrderFolder();
    // Ends a CD or offline order, with success or failure: its order files are no longer made.
    void CDOrderEnded();
    bool HasRequiredOrderFields(uint32_t mask) const;
    uint32_t GetRequiredRegistrationFields() const;
    uint32_t GetDeliveryInfoRequiredFields() const;
    TRegionalSettings* GetRegionalSettings(int countryIndex) const;
    QByteArray CountryNameOf(const QByteArray& isoCode) const;
    void FillCountryNames();
    void ShowAfterCDBurnSummary();
    QString TempStoresFile() const;

    // ---- Connection, proxy, resume ----
    void ApplyProxySettings();
    bool CheckInternetConnection(bool silent);
    // Offers to go on with an upload that broke off; an order that ended unfinished and cannot be
    // taken up again (the protocol does not resume, or it left no resume file) is told instead.
    void OfferResume();
    // The folder the registry names for the last order when it holds a resume file (an upload
    // that broke off), else empty.
    QString InterruptedOrderFolder() const;
    void ResumeOrder();
    // The last order's folder is still there at start (the program ended while the order was
    // sent or written) and no resume is offered: the customer is told the order was not placed
    // and what to do; the program's own folder of it goes.
    void ReportUnfinishedOrder();
    bool IsAutoDisconnect();
    void SetAutoDisconnect(bool on);
    void HangUpModem();
    // Deletes the temporary order files except `keptFolder` (the folder of a broken-off upload,
    // InterruptedOrderFolder, asked while the registry is still there).
    void CleanTempOrderFiles(const QString& keptFolder);

    // ---- Store location ----
    void ReadShopIni();
    void SetStoreLocation(const TWOCPickupStore& store);
    void WriteStoreLocation();
    bool IsStoreChoiceNeeded() const;
    // The store search comes before the overview only for an order picked up at a store.
    bool IsStoreSearchNeeded() const;
    // Without a choice to make, the only store on offer becomes the order's store.
    void TakeOfferedStore();

    // ---- Customer record and payment ----
    void LoadUserData();
    void ClearUserData();
    void ClearUserAddresses();
    void SaveLoginData();
    void ForgetUserData();
    int32_t CheckCreditCard(const TWOCCreditCardData& card) const;
    void FillPaymentTypes(QComboBox& box);
    uint8_t PaymentTypeByName(const QByteArray& name) const;
    bool SupportsShippingAddress(TDeliveryType deliveryType);
    void FetchShippingCharges();
    void SelectShippingCharges();

    // ---- Address HTML ----
    QByteArray BuildShippingInfoHtml(bool withBilling);
    QByteArray BuildAddressHtml(bool withBilling);

    // ---- Fields ----
    int32_t RetryStep = 0;
    int32_t NextStep = 0;
    int32_t DefaultNextStep = 0; // set to 106 by the main window
    TWOCOrder Order;
    TWOCUser User;
    TWOCCountryList Countries;
    TWOCPaymentInfoList PaymentInfos;
    TWOCCreditCardTypeList CreditCardTypes;
    TWOCPickupStoreList PickupStores;
    TWOCShippingChargesList ShippingCharges;
    // The store of a store installation or the customer's choice; its first two fields are the
    // store id and the external store id ("-1": none).
    TWOCPickupStore StoreLocation;
    bool IsStoreInstallation = false;
    uint8_t CDOrderMode = 0;
    bool OrderFilesMade = false;
    bool UploadRunning = false;
    std::unique_ptr<TWOCOrderResume> Resume;
    QStringList PaymentTypeCodes;
    // The order sums the customer was last shown (the cart page and the overview remember them):
    // the overview announces a change of prices that happened in between, for instance when the
    // lab's current prices arrived with the login.
    const std::unique_ptr<TOrderTotals> ShownTotals;
    // The page that gets the messages of next steps 121 and 125 and of cancelled order data:
    // the main window's current page unless set (nullptr: unset again).
    void SetSecondPageWindow(QObject* page) { m_secondPageWindow = page; }

private:
    // Sets the step codes and gives the completion that restores them for this exchange.
    std::function<void(TWOCError&)> Begin(int32_t retry, int32_t next);
    // Makes the order files of a CD or offline order and starts its operation with `start`.
    void StartWithOrderFiles(const QString& folder, std::function<void(TWOCError&)> completion,
                             const std::function<void(IOrderInterface&, std::function<void(TWOCError&)>)>& start);
    void ShowNewPasswordMessage();
    IOrderInterface* Interface() const;
    TProtocolFeatures Features() const;
    bool CouponInCart() const;
    QObject* SecondPage() const;
    void HideProgress();

    QString ShopIniPath() const;

    TWOCApp& m_app;
    IOrderWorkflowHost& m_host;
    TWOCOrderResume* m_resumeHandle = nullptr; // what the order interface gets of Resume
    TComplexCouponCheck m_couponCheck;         // alive until the check's completion
    QObject* m_secondPageWindow = nullptr;
    QString m_discardedOrderFolder; // the folder of an interrupted order the customer declined
    bool m_accountUpdateLogin = false; // the last login was started for an account update
};

// The running program's order workflow: the application object's, none without one or before
// the program installs it (pages made in tests without an order).
TOrderWorkflow* AppOrderWorkflow();

} // namespace woc
