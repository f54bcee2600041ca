#pragma once
// The base of the order protocols and the protocol registry.
//
// Every conversation with the lab's servers, and every order written to a disc instead, goes
// through one object of a class derived from TProtocol. TProtocol fixes the operations the order
// interface and the application call; each protocol implements them. An operation the base
// declares but a protocol leaves out raises EAbstractError (the worker threads report it as
// code 2); an operation a protocol refuses raises EWOCException code 3 through
// RaiseNotSupported with a short tag ("WIPE.CC").
//
// Threads: the operations run in the order interface's worker threads, several at a time, and
// the quick queries in the main thread. Aborted and Cancelled are written by the main thread
// (cancel) and read by the workers. Each protocol guards its own session and configuration.

#include "app/catalogue/xchg.h"
#include "app/order/order_interface.h"
#include "app/order/order_records.h"
#include "app/order/price_list_types.h"
#include "foundation/messages/progress.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace woc {

class TAreaDef;
class TCart;
class TCartItemData;
class TINA;
class IProtocolHost;
class ISettingsSource;
class TProductItem;
class TProductItemList;
class TWOCOrderResume;
class TXMLDocument;

// An operation the protocol does not implement.
// What a protocol reads and talks through, handed to it when it is made. Both outlive it.
struct TProtocolContext {
    // The settings it reads; none: the installed application object's at each read.
    const ISettingsSource* Settings = nullptr;
    TINA* Transport = nullptr;
    // What it reads of the application; none: the installed application object's at each read.
    IProtocolHost* Host = nullptr;
};

class EAbstractError : public std::runtime_error {
public:
    EAbstractError() : std::runtime_error("Abstract Error") {}
};

// Raises EWOCException code 3 (not supported in this program version) with the tag.
[[noreturn]] void RaiseNotSupported(const QByteArray& sourceTag);

class TProtocol {
public:
    // Reads the installed application object's settings; no transport.
    TProtocol();
    explicit TProtocol(const TProtocolContext& context);
    virtual ~TProtocol();
    TProtocol(const TProtocol&) = delete;
    TProtocol& operator=(const TProtocol&) = delete;

    // ---- Fields ----
    TINA* Transport = nullptr;         // the transport it was made with; not owned
    const TXMLDocument* Config = nullptr; // the exchange settings; the order interface's
    std::function<void(int32_t)> OnCancel;        // the order interface's CancelAll
    std::function<void(int32_t)> OnConfirmCancel; // asks the customer, then cancels
    QByteArray LanguageCode;
    QByteArray Locale;
    int32_t PriceCheckDays = 0;
    std::atomic<bool> Cancelled{false};
    uint8_t FormBasedPaymentPopupLocation = 0; // 0 before the upload, 1 after it, else never
    std::atomic<bool> Aborted{false};

    // The settings the protocol was made with.
    const ISettingsSource& Settings() const { return *m_settings; }
    // The application it was made for; none while no application object is installed and the
    // protocol was made without a host.
    IProtocolHost* Host() const;

    // Called by the cancel callbacks of long steps (with true) and by each worker (with false).
    void SetCancelled(bool flag) { Cancelled.store(flag); }
    // Takes the application's one-shot abort request over into Aborted and clears the request;
    // the protocols' IsAborted calls it, so Aborted stays set until the next worker starts.
    void TakeAbortRequest();

    // The upload's cancel button: while the customer is asked whether to end the connection,
    // the upload holds before its next file and before the order is finished, so that "Yes"
    // finds the order incomplete and "No" lets it go on. Called in the main thread; the
    // question runs in between (OnConfirmCancel).
    void AskToCancelTransfer();
    // Worker side of the hold: returns when no question is open (at once when none is).
    void WaitWhileTransfersHeld();
    // The workers waiting in the hold now.
    int HeldTransfers() const;

    // ---- Operations, in the order of the protocols' table ----
    virtual void Initialize(const TXMLDocument* exchangeSettings);
    virtual void GetServerURL(QByteArray& url);
    virtual int32_t GetOperatorID();
    virtual bool IsAborted();
    virtual double GetPaymentFee(uint8_t paymentType, double orderValue);
    virtual int32_t CalculateOrderSequences(TWOCOrder& order, bool assign);
    virtual void ResetCoupon(TWOCCoupon& coupon);
    virtual bool HasMixedOrderGroups(TWOCOrder& order);
    virtual void CreateSession(bool renew, bool second);
    virtual void CloseSession(bool normal);
    virtual void GetWebCartURL(QByteArray& url);
    virtual void UserLogin(const QByteArray& login, const QByteArray& password, bool requestTrackingInfo);
    virtual void UserRegistration(TWOCUser& user);
    virtual void GetUserData(TWOCUser& user, void* spare);
    virtual void UpdateUserData(TWOCUser& user);
    virtual void DownloadPriceData(bool download, const QByteArray& productGroupId, bool progress);
    virtual void GetArticleList(TXchgList& articles, bool reload, bool progress, const QByteArray& productGroupId);
    virtual bool IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB);
    virtual void GetArticleModel(TWOCShippingCharges& shipping, const QByteArray& productGroupId, bool reload);
    virtual void GetCountryList(TWOCCountryList& countries);
    virtual void GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode,
                                    const QByteArray& locationId, const QByteArray& externalId,
                                    const QByteArray& shopId, const QByteArray& city);
    virtual void GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder& order);
    virtual void GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes);
    virtual void CheckCoupon(TWOCCoupon& coupon);
    virtual void CheckComplexCoupon(TComplexCouponCheck& check);
    virtual void CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message,
                                        const QByteArray& presetMessage);
    virtual void CheckCartPictureLimit(TCart& cart, bool adding, QByteArray& message);
    virtual void CalculateCart(TWOCOrder& order);
    // No protocol computes anything here; the application calls it before live calculation
    // is on, so the base leaves the order unchanged.
    virtual void CalculateCartLocal(TWOCOrder& order);
    virtual void GetCartPriceHint(TCart& cart, QString& hint);
    virtual const TProductItem* GetProductForArticleID(const QByteArray& articleId, const TProductItemList& products,
                                                       bool specialOfferOnly, const TXchgList& articles);
    virtual void GetPriceList(const TProductItem* product, TPriceList& list);
    virtual void GetProductPrices(const TProductItem* product, TPrices& prices);
    virtual void GetEffectivePriceList(const TProductItem* product, TPriceList& list);
    virtual void GetShippingCostPrices(const QByteArray& productGroupId, TPriceList& list);
    virtual void GetShippingChargesList(TWOCShippingChargesList& list);
    virtual void CreateOnlineOrder(TWOCOrder& order);
    virtual void LoginWithDummyAccount(TWOCUser& user);
    virtual void WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard);
    virtual void CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc);
    virtual void GetUserSecurityQuestion(TWOCUser& user);
    virtual void RequestNewUserPassword(const QByteArray& loginName, const QByteArray& answer);
    virtual bool HasPriceDiscount(const QByteArray& productGroupId);
    virtual bool HasShippingCostDiscount(const QByteArray& productGroupId);
    virtual void GetDiscountLevels(const QByteArray& productGroupId, TDiscountLevelList& levels);
    virtual bool GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price);
    virtual void GetShippingCostThresholds(const QByteArray& productGroupId, TPriceList& list);
    virtual void ResumeOnlineOrderCreation(TWOCOrder& order, TWOCOrderResume*& resume);
    virtual void Upload(TWOCOrder& order);
    virtual void GeneratePriceList(const TPriceListParams& params, QString& html);
    virtual void SetExpoModeFolder(const QString& folder);
    virtual bool SupportsShippingAddress(TDeliveryType deliveryType);
    virtual bool UsesShippingAddress(TWOCOrder order);
    virtual void GetProtocolFeatures(TProtocolFeatures& features);
    virtual double GetPriceDataDate();
    virtual bool IsPaymentAllowedForDelivery(uint8_t paymentType, TDeliveryType deliveryType);
    virtual float GetBaseFee(int32_t value, const QByteArray& productGroupId);
    virtual void GetPackPrice(const TXchg* article, int32_t printCount, TPackPrice& pack);

private:
    const ISettingsSource* m_settings;
    IProtocolHost* m_host;
    void ChangeTransferHold(int delta);
    mutable std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    int m_holdCount = 0;   // open cancel questions
    int m_heldWorkers = 0; // workers waiting for the answer
};

// ---- The registry ----

// Makes a new protocol object of one class with what it reads and talks through.
using TProtocolClass = std::function<std::unique_ptr<TProtocol>(const TProtocolContext&)>;

// Registers the class under the decimal text of the number. A second registration of the
// number raises EListError.
void RegisterProtocolClass(uint8_t number, TProtocolClass protocolClass);
// The class of the number; an empty function while nothing was ever registered; raises
// EAppException for a number never registered.
TProtocolClass FindProtocolClass(uint8_t number);
// Whether a class is registered under the number (never raises).
bool IsProtocolClassRegistered(uint8_t number);
// Forgets a registration (tests).
void UnregisterProtocolClass(uint8_t number);

// ---- Helpers the protocols and order file writers share ----

// Reports a placed order to the setting `order_tracker_url`: every "ORDERID" and "ORDERVALUE"
// in it is replaced (percent-encoded) by the order id and the value in the system's number
// format; the answer is not read and failures are ignored.
void NotifyOrderTracker(const ISettingsSource& settings, const QByteArray& orderId, double orderValue);
// The address NotifyOrderTracker requests; empty when no tracker is set.
QByteArray MakeOrderTrackerURL(const QByteArray& templateUrl, const QByteArray& orderId, double orderValue);

// The sum of the page counts of the order cart's items whose order sequence is the order's
// current one; 0 without a cart.
int32_t GetSequencePageCount(const TWOCOrder& order);

// Whether the extension (".jpg") is one of the enabled picture formats (setting
// `img_format_set_extended`, a substring test).
bool IsExtendedImageFormat(const ISettingsSource& settings, const QString& extension);

// What a preparation reports back: the file it wrote (it may change the extension) and where the
// picture lies in its element, in mm (a width of 0: nothing was drawn).
struct TPictureResult {
    QString FileName;
    double LeftMM = 0;
    double TopMM = 0;
    double WidthMM = -1; // below 0: the preparer did not say; the element's width counts
};

// What prepares a picture file of a print: the model's render engine and picture extraction.
// The program installs one; the preparation is a worker-thread call.
class IPicturePreparer {
public:
    struct TRequest {
        QString TargetFile;
        uint8_t FitMode = 0;
        double Size1MM = 0; // the print area's height
        double Size2MM = 0; // the print area's width
        bool Optimize = false;
        bool Jpeg2000 = false;
        bool Flag = false;
        void* Spare = nullptr;
        int32_t ProgressCounter = 0;
        int32_t Value = 0;
        double Real = 0;
        TPictureResult* Result = nullptr; // the preparer fills it when set
    };
    virtual ~IPicturePreparer() = default;
    virtual bool IsRenderedWhole(TAreaDef& area) = 0;
    virtual void RenderToJpegFile(TAreaDef& area, const TRequest& request) = 0;
    // Cuts the area's photo out onto the background colour (0x00BBGGRR).
    virtual void ExtractPictureTo(TAreaDef& area, const TRequest& request, uint32_t background) = 0;
};
void SetPicturePreparer(IPicturePreparer* preparer);
IPicturePreparer* GetPicturePreparer();

// Render choices of CalculatePicture.
constexpr uint8_t kPictureRenderAsArea = 0; // ask the area
constexpr uint8_t kPictureExtract = 1;
constexpr uint8_t kPictureRender = 2;

struct TCalculatePictureParams {
    uint8_t RenderChoice = kPictureRenderAsArea;
    bool Optimize = false;
    uint8_t DefaultFitMode = 0;
    uint8_t FitMode = 0;
    double Size1MM = 0; // the print area's height
    double Size2MM = 0; // the print area's width
    bool Flag = false;
    void* Spare = nullptr;
    TNotifyEvent OnCancel; // handed to the progress display
    bool ReportProgress = false;
    int32_t ProgressCounter = 0;
    int32_t ProgressTotal = 0;
    int32_t Value = 0;
    double Real = 0;
    TPictureResult* Result = nullptr; // when set: the file written and the picture's placement
};

// The fit mode a preparation uses: the given one, else the default; fit modes 2 and 3 fall back
// to 1 when a size is 0.
uint8_t ChoosePictureFitMode(uint8_t fitMode, uint8_t defaultFitMode, double size1MM, double size2MM);

// Prepares the image file of one print of an order through the installed preparer. Raises
// code 112 before anything is touched when the protocol's Cancelled is set. A failure appends
// its detail to the order's PictureErrors and is raised again tagged "Protocol.CalculatePicture".
// Returns the file the preparation wrote: the target, or the target under another extension
// (a photo copied as it is keeps its own; a JPEG 2000 file that could not be saved becomes JPEG).
QString CalculatePicture(TProtocol& protocol, TWOCOrder& order, TAreaDef& area, const QString& targetFile,
                         TWOCError& error, const TCalculatePictureParams& params);

} // namespace woc
