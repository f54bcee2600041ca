/*
 * Holds the base of the order protocols and the helpers around it. Most operations of TProtocol
 * raise EAbstractError until a derived protocol overrides them, while a few have a harmless
 * default. The base itself keeps the abort flag and the hold that stops transfer workers while the
 * user is asked about cancelling. Protocol classes are found by number in a process-wide registry,
 * and CalculatePicture sends picture work to the one installed IPicturePreparer, records failures
 * in the order and raises them again.
 */
#include "ordering/base/protocol.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/core/app_settings.h"
#include "app/core/settings_source.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/net/ina.h"
#include "foundation/text/name_registry.h"
#include "foundation/xml/value_types.h"
#include "model/elements/area_def.h"

#include <QLocale>
#include <QUrl>

#include <mutex>

namespace woc {

namespace {

// Being noreturn, it lets the operations with a return value end in this call without a return
// statement.
[[noreturn]] void Abstract()
{
    throw EAbstractError();
}

// The registry: names are the numbers as decimal text. Whether anything was ever registered
// decides what a lookup of a missing number does.
TNameRegistry<TProtocolClass>& Registry()
{
    // Built on the first call, so a registration made during static initialisation of another unit
    // finds it ready.
    static TNameRegistry<TProtocolClass> registry;
    return registry;
}
// Set by the first registration and not reset by UnregisterProtocolClass, so an emptied registry
// still counts as used.
std::atomic<bool> g_everRegistered{false};

// Atomic because order threads read it while another thread may install a preparer. It does not
// own the object.
std::atomic<IPicturePreparer*> g_preparer{nullptr};

} // namespace

void RaiseNotSupported(const QByteArray& sourceTag)
{
    throw EWOCException::CreateCode(kErrorNotSupported, sourceTag);
}

TProtocol::TProtocol() : TProtocol(TProtocolContext{}) {}

TProtocol::TProtocol(const TProtocolContext& context)
    : Transport(context.Transport),
      m_settings(context.Settings ? context.Settings : &ApplicationSettingsSource()),
      m_host(context.Host)
{
}

// Looked up at each call instead of in the constructor, so a protocol made without a host follows
// the application's current one. The result can be null, and callers have to test it.
IProtocolHost* TProtocol::Host() const
{
    return m_host ? m_host : ApplicationProtocolHost();
}

TProtocol::~TProtocol() = default;

void TProtocol::Initialize(const TXMLDocument* exchangeSettings)
{
    Config = exchangeSettings;
}
void TProtocol::GetServerURL(QByteArray&) { Abstract(); }
int32_t TProtocol::GetOperatorID() { Abstract(); }
bool TProtocol::IsAborted()
{
    return Aborted.load();
}
// Copies a pending request of the host into Aborted. It only sets the flag: without a request an
// earlier abort stays in force.
void TProtocol::TakeAbortRequest()
{
    IProtocolHost* host = Host();
    if (host && host->TakeAbortRequest())
        Aborted.store(true);
}

// Stops the workers at their next WaitWhileTransfersHeld while OnConfirmCancel runs. The answer
// does not come back through this method, so the handler itself has to act on it.
void TProtocol::AskToCancelTransfer()
{
    // Released however the question ends: a held worker must never wait for good.
    ChangeTransferHold(+1);
    try {
        if (OnConfirmCancel)
            OnConfirmCancel(0);
    } catch (...) {
        ChangeTransferHold(-1);
        throw;
    }
    ChangeTransferHold(-1);
}

// The hold is a count, so overlapping questions work: two of them raise it to 2, the first answer
// lowers it to 1 and the workers go on only at 0. Each +1 therefore needs its -1.
void TProtocol::ChangeTransferHold(int delta)
{
    {
        std::lock_guard lock(m_holdLock);
        m_holdCount += delta;
    }
    // Notified after the lock is released, so a woken worker need not wait for it again. Waking on
    // a raise does no harm, because the waiters test the count themselves.
    m_holdChanged.notify_all();
}

// Returns at once when nothing is held. Otherwise the worker sleeps until the count is 0; an abort
// alone does not wake it, so callers should look at the abort state after this returns.
void TProtocol::WaitWhileTransfersHeld()
{
    std::unique_lock lock(m_holdLock);
    ++m_heldWorkers;
    m_holdChanged.wait(lock, [this] { return m_holdCount == 0; });
    --m_heldWorkers;
}

// Counts the workers sleeping in WaitWhileTransfersHeld. One that passes straight through is never
// seen here, since it raises and lowers the number under the same lock.
int TProtocol::HeldTransfers() const
{
    std::lock_guard lock(m_holdLock);
    return m_heldWorkers;
}

double TProtocol::GetPaymentFee(uint8_t, double) { Abstract(); }
int32_t TProtocol::CalculateOrderSequences(TWOCOrder&, bool) { Abstract(); }
void TProtocol::ResetCoupon(TWOCCoupon&) { Abstract(); }
bool TProtocol::HasMixedOrderGroups(TWOCOrder&) { Abstract(); }
void TProtocol::CreateSession(bool, bool) { Abstract(); }
void TProtocol::CloseSession(bool) { Abstract(); }
// An empty address is the default, so a protocol without a web cart need not override this.
void TProtocol::GetWebCartURL(QByteArray& url)
{
    url.clear();
}
void TProtocol::UserLogin(const QByteArray&, const QByteArray&, bool) { Abstract(); }
void TProtocol::UserRegistration(TWOCUser&) { Abstract(); }
void TProtocol::GetUserData(TWOCUser&, void*) { Abstract(); }
void TProtocol::UpdateUserData(TWOCUser&) { Abstract(); }
// Does nothing by default, so the product list thread can call it on a protocol that has no price
// data to load.
void TProtocol::DownloadPriceData(bool, const QByteArray&, bool) {}
void TProtocol::GetArticleList(TXchgList&, bool, bool, const QByteArray&) { Abstract(); }
bool TProtocol::IsSameOrderGroup(const QByteArray&, const QByteArray&) { Abstract(); }
void TProtocol::GetArticleModel(TWOCShippingCharges&, const QByteArray&, bool) { Abstract(); }
void TProtocol::GetCountryList(TWOCCountryList&) { Abstract(); }
void TProtocol::GetPickupStoreList(TWOCPickupStoreList&, const QByteArray&, const QByteArray&, const QByteArray&,
                                   const QByteArray&, const QByteArray&)
{
    Abstract();
}
void TProtocol::GetPaymentInfoList(TWOCPaymentInfoList&, const TWOCOrder&) { Abstract(); }
void TProtocol::GetCreditCardTypeList(TWOCCreditCardTypeList&) { Abstract(); }
void TProtocol::CheckCoupon(TWOCCoupon&) { Abstract(); }
void TProtocol::CheckComplexCoupon(TComplexCouponCheck&) { Abstract(); }
void TProtocol::CheckCartCompatibility(TCart&, TCartItemData*, QByteArray&, const QByteArray&) { Abstract(); }
void TProtocol::CheckCartPictureLimit(TCart&, bool, QByteArray&) { Abstract(); }
void TProtocol::CalculateCart(TWOCOrder&) { Abstract(); }
// An optional step: a protocol without a local calculation leaves the order as it is, whereas
// CalculateCart must be overridden.
void TProtocol::CalculateCartLocal(TWOCOrder&) {}
void TProtocol::GetCartPriceHint(TCart&, QString&) { Abstract(); }
const TProductItem* TProtocol::GetProductForArticleID(const QByteArray&, const TProductItemList&, bool,
                                                      const TXchgList&)
{
    Abstract();
}
void TProtocol::GetPriceList(const TProductItem*, TPriceList&) { Abstract(); }
void TProtocol::GetProductPrices(const TProductItem*, TPrices&) { Abstract(); }
void TProtocol::GetEffectivePriceList(const TProductItem*, TPriceList&) { Abstract(); }
void TProtocol::GetShippingCostPrices(const QByteArray&, TPriceList&) { Abstract(); }
void TProtocol::GetShippingChargesList(TWOCShippingChargesList&) { Abstract(); }
void TProtocol::CreateOnlineOrder(TWOCOrder&) { Abstract(); }
void TProtocol::LoginWithDummyAccount(TWOCUser&) { Abstract(); }
void TProtocol::WriteOrderOnCD(TWOCOrder&, bool) { Abstract(); }
void TProtocol::CreateOPTOrderOffline(TWOCOrder&, bool, bool) { Abstract(); }
void TProtocol::GetUserSecurityQuestion(TWOCUser&) { Abstract(); }
void TProtocol::RequestNewUserPassword(const QByteArray&, const QByteArray&) { Abstract(); }
bool TProtocol::HasPriceDiscount(const QByteArray&) { Abstract(); }
bool TProtocol::HasShippingCostDiscount(const QByteArray&) { Abstract(); }
void TProtocol::GetDiscountLevels(const QByteArray&, TDiscountLevelList&) { Abstract(); }
bool TProtocol::GetQuantityPrice(const TProductItem*, int32_t, float&) { Abstract(); }
void TProtocol::GetShippingCostThresholds(const QByteArray&, TPriceList&) { Abstract(); }
void TProtocol::ResumeOnlineOrderCreation(TWOCOrder&, TWOCOrderResume*&) { Abstract(); }
void TProtocol::Upload(TWOCOrder&) { Abstract(); }
void TProtocol::GeneratePriceList(const TPriceListParams&, QString&) { Abstract(); }
void TProtocol::SetExpoModeFolder(const QString&) { Abstract(); }
bool TProtocol::SupportsShippingAddress(TDeliveryType) { Abstract(); }
bool TProtocol::UsesShippingAddress(TWOCOrder) { Abstract(); }
void TProtocol::GetProtocolFeatures(TProtocolFeatures&) { Abstract(); }
double TProtocol::GetPriceDataDate() { Abstract(); }
bool TProtocol::IsPaymentAllowedForDelivery(uint8_t, TDeliveryType) { Abstract(); }
float TProtocol::GetBaseFee(int32_t, const QByteArray&) { Abstract(); }
void TProtocol::GetPackPrice(const TXchg*, int32_t, TPackPrice&) { Abstract(); }

// ---- Registry ----

void RegisterProtocolClass(uint8_t number, TProtocolClass protocolClass)
{
    // Set before the insertion, so even a registration refused as a duplicate makes later lookups
    // of missing numbers raise.
    g_everRegistered = true;
    if (!Registry().Add(QByteArray::number(number), std::move(protocolClass)))
        throw EListError("String list does not allow duplicates");
}

// Gives the class stored for the number. A missing one yields an empty class while nothing was
// ever registered, and raises EAppException with the number as text afterwards, so callers must be
// ready for both.
TProtocolClass FindProtocolClass(uint8_t number)
{
    const QByteArray name = QByteArray::number(number);
    std::optional<TProtocolClass> found = Registry().Find(name);
    if (found)
        return std::move(*found);
    if (!g_everRegistered)
        return {};
    throw EAppException(1, 2, QString::fromLatin1(name));
}

bool IsProtocolClassRegistered(uint8_t number)
{
    const std::optional<TProtocolClass> found = Registry().Find(QByteArray::number(number));
    // An entry that holds an empty class counts as not registered, although FindProtocolClass
    // would return it.
    return found && *found;
}

void UnregisterProtocolClass(uint8_t number) { Registry().Remove(QByteArray::number(number)); }

// ---- Order tracker ----

QByteArray MakeOrderTrackerURL(const QByteArray& templateUrl, const QByteArray& orderId, double orderValue)
{
    if (templateUrl.isEmpty())
        return {};
    // The value is written in the default locale without group separators and with up to 15
    // significant digits. With a decimal comma 1234.5 becomes "1234,5", and the encoding below
    // makes it "1234%2C5".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QByteArray value = locale.toString(orderValue, 'g', 15).toUtf8();
    // The server's order id goes into an address: encoded, so it cannot add path parts or
    // parameters of its own.
    QByteArray url = templateUrl;
    url.replace("ORDERID", QUrl::toPercentEncoding(QString::fromUtf8(orderId)));
    url.replace("ORDERVALUE", QUrl::toPercentEncoding(QString::fromUtf8(value)));
    return url;
}

// Without the setting the address is empty and no request is made. A failing request is only
// logged, so it cannot make the finished order look failed.
void NotifyOrderTracker(const ISettingsSource& settings, const QByteArray& orderId, double orderValue)
{
    try {
        const QByteArray url = MakeOrderTrackerURL(settings.SettingValue("order_tracker_url"), orderId, orderValue);
        if (url.isEmpty())
            return;
        // The reply is dropped; the request itself is the notification.
        GetINA()->DownloadToStream(url, true);
    } catch (const std::exception& e) {
        LogMessage("Protocol.NotifyOrderTracker -> " + QByteArray(e.what()));
    }
}

// ---- Order sequences ----

int32_t GetSequencePageCount(const TWOCOrder& order)
{
    if (!order.Cart)
        return 0;
    int32_t count = 0;
    // Adds up the pages of the items in the order's current sequence. With SequenceIndex 1 and
    // items of sequences 1, 2 and 1 having 20, 30 and 4 pages, the result is 24. Null entries are
    // skipped.
    for (TCartItemData* item : order.Cart->Items()) {
        if (item && item->OrderSequence == order.SequenceIndex)
            count += item->GetPageCount();
    }
    return count;
}

// ---- Picture formats ----

bool IsExtendedImageFormat(const ISettingsSource& settings, const QString& extension)
{
    // A configured list replaces the built-in one instead of adding to it; a value shorter than
    // two characters counts as not configured. Both sides are lowered, so ".JPG" matches ".jpg".
    QString formats = QString::fromUtf8(settings.SettingValue("img_format_set_extended"));
    if (formats.size() < 2)
        formats = QStringLiteral(".jpg,.jpeg,.bmp,.tif,.tiff,.png,.jp2,.gif");
    return formats.toLower().contains(extension.toLower());
}

// ---- Picture preparation ----

void SetPicturePreparer(IPicturePreparer* preparer)
{
    // The caller keeps ownership and must keep the object alive as long as a picture may be in
    // work.
    g_preparer.store(preparer);
}

IPicturePreparer* GetPicturePreparer()
{
    return g_preparer.load();
}

// Modes 2 and 3 need both sizes, so they fall back to 1 when either is zero. Fit mode 0 takes the
// default: with default 3 and sizes 100 and 150 the result is 3, with 100 and 0 it is 1. Other
// modes pass whatever the sizes are.
uint8_t ChoosePictureFitMode(uint8_t fitMode, uint8_t defaultFitMode, double size1MM, double size2MM)
{
    uint8_t mode = fitMode != 0 ? fitMode : defaultFitMode;
    if ((size1MM == 0 || size2MM == 0) && (mode == 2 || mode == 3)) {
        mode = 1;
        if (IsDebugMode())
            LogMessage("data inconsistency error - print area extents are zero");
    }
    return mode;
}

// Writes one picture of the order and returns the name of the file really written, which can
// differ from targetFile. An EWOCException from the work goes three ways: its detail into the
// order's PictureErrors, its record into error, and on to the caller under this function's tag.
// Exceptions of other types pass through unrecorded.
QString CalculatePicture(TProtocol& protocol, TWOCOrder& order, TAreaDef& area, const QString& targetFile,
                         TWOCError& error, const TCalculatePictureParams& params)
{
    static const QByteArray tag = "Protocol.CalculatePicture";
    // Tested outside the try block, so a cancel found here is not added to the order's picture
    // errors.
    if (protocol.Cancelled.load())
        throw EWOCException::CreateCode(kErrorCancelledByUser, tag);
    try {
        IPicturePreparer* preparer = GetPicturePreparer();
        if (!preparer)
            throw EWOCException::CreateCode(kErrorGeneral, tag, "no picture preparation installed");

        IPicturePreparer::TRequest request;
        request.TargetFile = targetFile;
        request.FitMode = ChoosePictureFitMode(params.FitMode, params.DefaultFitMode, params.Size1MM, params.Size2MM);
        request.Size1MM = params.Size1MM;
        request.Size2MM = params.Size2MM;
        request.Optimize = params.Optimize;
        request.Jpeg2000 = order.Jpeg2000Transfer;
        request.Flag = params.Flag;
        request.Spare = params.Spare;
        request.ProgressCounter = params.ProgressCounter;
        request.Value = params.Value;
        request.Real = params.Real;
        // The preparer says which file it wrote: the caller's record, else one of our own.
        TPictureResult ownResult;
        TPictureResult* result = params.Result ? params.Result : &ownResult;
        *result = TPictureResult{};
        request.Result = result;

        // Decides between rendering and extraction: kPictureRenderAsArea leaves it to the area,
        // kPictureRender forces rendering, and any other choice extracts the photo.
        bool render = false;
        if (params.RenderChoice == kPictureRenderAsArea)
            render = preparer->IsRenderedWhole(area);
        else if (params.RenderChoice == kPictureRender)
            render = true;

        if (render) {
            preparer->RenderToJpegFile(area, request);
        } else {
            // The area's extraction makes its own three attempts (and raises at once in debug
            // mode); retrying it here would multiply them and swallow its deliberate test error.
            preparer->ExtractPictureTo(area, request, 0xFFFFFF);
        }

        // The record was reset above, so an empty name or a negative width means that the preparer
        // did not fill it in. The target name and the area's own width then stand in.
        if (result->FileName.isEmpty())
            result->FileName = targetFile;
        if (result->WidthMM < 0)
            result->WidthMM = area.GetHSize();

        // The total is tested first because it is the divisor. Counter 3 of total 12 posts 0.25.
        if (params.ReportProgress && params.ProgressTotal != 0) {
            PostAppProgress(kAppProgressUpdate, {}, params.OnCancel,
                            static_cast<float>(params.ProgressCounter) / static_cast<float>(params.ProgressTotal));
        }
        return result->FileName;
    } catch (const EWOCException& e) {
        order.PictureErrors += e.Error().Detail;
        error = e.Error();
        // The error-report test swallows one failure; taking the switch arms its one-shot
        // flag only when it was on, so a real failure never does.
        if (TakeClientInfoLogTest(true))
            return targetFile;
        throw EWOCException::CreateFromException(e, tag);
    }
}

} // namespace woc
