// The WIPE online order: per order sequence the cart calculation, "startOrder" with the positions,
// the payment page when the payment type asks for it, the upload of the files the server lists
// as missing, and "finishOrder" with the order number. Runs in an order interface worker; the
// main window hears of it only through posted messages (1185, 1224, 1225).
#include "ordering/wipe/wipe_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_utils.h"
#include "app/order/order_totals.h"
#include "app/order/order_resume.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"
#include "ordering/shared/upload_name.h"
#include "ordering/wipe/payment_page_message.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_shop_model.h"
#include "ordering/wipe/wipe_uploadctrl_info.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace woc {

namespace {

constexpr uint8_t kAppProgressOrder = 6;
// The server's code for a payment still open. FormBased keeps asking while it gets this one, takes
// 0 as paid and treats other codes as failure.
constexpr int32_t kPaymentPending = 203;
constexpr char kCreateOnlineOrderTag[] = "WIPE.TWIPE.CreateOnlineOrder";

// The type is "B" for the billing address and "S" for the shipping address, as StartOrder passes
// them. Each call makes a new object, so the request shares nothing with the order's own address.
std::shared_ptr<wipe::TUserAddress> WireAddress(const TWOCUserAddress& address, const char* type)
{
    auto wire = std::make_shared<wipe::TUserAddress>();
    wire->addressType = type;
    wire->salutation = address.Salutation;
    wire->firstName = address.FirstName;
    wire->lastName = address.LastName;
    wire->companyName = address.CompanyName;
    wire->street = address.Street;
    wire->zipCode = address.ZipCode;
    wire->city = address.City;
    wire->stateProvince = address.StateProvince;
    wire->countryISOCode = address.CountryIsoCode;
    wire->phoneNumber = address.Phone;
    return wire;
}

QByteArray ShortDateText(double orderDate)
{
    // The date counts days from 30 December 1899, with the time of day as the fraction. The cast
    // drops the fraction: 45000.75 gives day 45000, which is 15 March 2023.
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(orderDate));
    // The text follows the regional settings of the machine, so the same day can read differently
    // elsewhere.
    return QLocale::system().toString(date, QLocale::ShortFormat).toUtf8();
}

} // namespace

void PostPaymentPageMessage(bool show, const QByteArray& url)
{
    // Without a registered main window the message is dropped silently, so the order code may call
    // this at any time.
    QObject* receiver = GetNamedReceiver(kMainWindowReceiverName);
    if (!receiver)
        return;
    PostWOCMessage(receiver, NewPostedEvent<TPaymentPageMessage>(show, url));
}

// ---- The order ----

void TWIPE::CancelOrderCallback(QObject*) { SetCancelled(true); }

// Two sources count as a cancel: the flag set by the callback and the general abort state.
bool TWIPE::IsOrderCancelled() { return Cancelled.load() || IsAborted(); }

void TWIPE::ResumeOnlineOrderCreation(TWOCOrder&, TWOCOrderResume*&) {}

void TWIPE::CreateOnlineOrder(TWOCOrder& order)
{
    const auto cancelled = [this] { return IsAborted() || Cancelled.load(); };
    try {
        // The work sits in a lambda called on the spot, so that each early return inside it still
        // reaches the check at the end of the method. A return caused by an abort thus becomes a
        // cancel error and does not pass for a finished order.
        [&] {
            if (IsAborted())
                return;
            if (!QDir(order.OrderFolder).exists() && !QDir().mkdir(order.OrderFolder))
                throw EWOCException::CreateCode(kErrorGeneral, kCreateOnlineOrderTag, {},
                                                QStringLiteral("Can't create order directory."));
            // FinishOrder appends one id per sequence, so ids of an earlier run have to go first.
            order.OrderIdList.clear();
            // A cart the calculation did not split is one sequence: an order without any
            // sequence would end as a success with nothing sent.
            const int32_t count = std::max<int32_t>(1, order.Cart ? order.Cart->SequenceCount : 1);
            for (int32_t i = 0; i < count; ++i) {
                CalculateCart(order);
                if (IsAborted())
                    return;
                // Set before StartOrder, whose choice of charges looks at the items of this
                // sequence only.
                order.SequenceIndex = i;
                StartOrder(order);
                if (IsAborted())
                    return;
                // Location 0 asks for the payment before the upload, location 1 after it but
                // before finishOrder. With any other value there is no web payment step.
                if (FormBasedPaymentPopupLocation == 0 && !FormBased(order))
                    return;
                // In this mode the order ends after startOrder: the folder is shown, the session
                // closed, and nothing is uploaded or finished.
                if (IsShowTmpFolderNoUpload()) {
                    OpenWithShell(QDir(order.OrderFolder).absolutePath());
                    CloseSession(true);
                    return;
                }
                // The files of a disc order travel on the disc, so the server gets only the order
                // itself.
                if (!WritingCD)
                    Upload(order);
                if (FormBasedPaymentPopupLocation == 1 && !FormBased(order))
                    return;
                // The files are through, so the resume record is dropped. PrepareResume keeps a
                // record that is in use, and one left here could pass its counts on to the next
                // sequence.
                Resume.reset();
                if (IsAborted())
                    return;
                // In debug mode finishOrder is sent only when the log flag was set; otherwise
                // placeholders stand in for the id. The flag is not touched outside debug mode,
                // because the first condition already decides.
                if (!IsDebugMode() || TakeClientInfoLogFlag()) {
                    FinishOrder(order);
                } else {
                    order.OrderId = "Debug mode is on!";
                    order.OrderIdList << QStringLiteral("Debug");
                }
                // Each further sequence gets a session of its own, which needs a new login first.
                // After the last one nothing is reopened.
                if (i != count - 1) {
                    CloseSession(true);
                    if (IsAborted())
                        return;
                    // The WIPE login itself: a variant's own login (a web shop's) is not repeated.
                    TWIPE::UserLogin(order.User.Login, order.User.Password, false);
                    if (IsAborted())
                        return;
                    CreateSession(false, true);
                }
            }
            if (order.ShippingCharges.PriceModelKind == kPriceModelOnline)
                CloseSession(true);
        }();
    } catch (const std::exception& e) {
        // Once a cancel is requested, any failure is reported as the cancel, since stopping the
        // work can itself make a running call fail.
        if (cancelled())
            throw EWOCException::CreateCode(kErrorOrderCancelled, "TWIPE.CreateOnlineOrder");
        throw EWOCException::CreateFromException(e, kCreateOnlineOrderTag);
    }
    if (cancelled())
        throw EWOCException::CreateCode(kErrorOrderCancelled, "TWIPE.CreateOnlineOrder");
}

// Picks the dearest matching charge among the product groups of the current sequence and writes it
// back to the order. SequenceIndex must be set before. Used for online orders and for offline
// files alike, so both carry the charge chosen by the same rule.
void TWIPE::SelectSequenceCharges(TWOCOrder& order)
{
    QList<QByteArray> groups;
    if (order.Cart) {
        for (int i = 0; i < order.Cart->Count(); ++i) {
            const TCartItemData* item = order.Cart->GetItem(i);
            if (!item || item->OrderSequence != order.SequenceIndex || !item->GetProduct())
                continue;
            // The root of the product's tree: the top-level group of the catalogue.
            const TProductItem* root = item->GetProduct()->Root;
            // Several items of one group count once, so each group's charges are searched a single
            // time.
            if (root && !groups.contains(root->Id))
                groups << root->Id;
        }
    }
    // The charge the order already holds is the lower bound. With 2.50 there, and 3.90 and 4.90
    // for two groups, 4.90 wins; if nothing matches or nothing is dearer, 2.50 stays. At equal
    // prices the one found first is kept.
    TWOCShippingCharges best = order.ShippingCharges;
    const int32_t kind = order.OnlineOrder ? kPriceModelOnline : kPriceModelCD;
    for (const QByteArray& group : groups) {
        for (const TWOCShippingCharges& charges : order.ShippingChargesList) {
            if (charges.DeliveryType == order.DeliveryType && charges.PriceModelKind == kind &&
                charges.ProductGroupId == group && charges.Price > best.Price)
                best = charges;
        }
    }
    order.ShippingCharges = best;
}

void TWIPE::StartOrder(TWOCOrder& order)
{
    RunTagged("WIPE.TWIPE.CreateOnlineOrder.StartOrder", [&] {
        // Comes first because the shipping id, the price model and the pickup location below are
        // all read from the chosen charges.
        SelectSequenceCharges(order);
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TSession> session = RequireWIPESession("WIPE.TWIPE.CreateOnlineOrder.StartOrder");
        auto request = std::make_shared<wipe::TOrder>();
        request->clientName = session->clientName;
        request->sessionID = session->sessionID;
        request->wipeVersion = session->wipeVersion;
        request->opID = session->opID;
        request->shippingID = DeliveryTypeToShippingID(order.ShippingCharges.DeliveryType);
        TWIPEShopModelPtr shop = GetCurrentWIPEShopModel();
        // The shop model is loaded on demand and then looked up again; if it is still missing, the
        // order stops before anything is sent.
        if (!shop) {
            GetShopModel(false, false);
            shop = GetCurrentWIPEShopModel();
        }
        if (!shop)
            throw EWOCException::CreateCode(kErrorIncompleteProduct, "WIPE.TWIPE.CreateOnlineOrder.StartOrder",
                                            "No shop model");
        request->priceModelID = shop->PriceModelFor(order.ShippingCharges.PriceModelKind);
        const uint8_t paymentType = order.PaymentInfo.PaymentType;
        request->paymentID = PaymentTypeToWIPEPaymentID(paymentType);
        if (paymentType == kPaymentCreditCard) {
            auto info = std::make_shared<wipe::TPaymentInfo>();
            info->holder = order.CreditCardData.Holder;
            info->number = order.CreditCardData.Number;
            bool ok = false;
            // The brand has to be a decimal number as text. " 4 " is trimmed and gives 4, while an
            // empty text or a name fails and raises the card type error.
            const int32_t brand = order.CreditCardData.Brand.trimmed().toInt(&ok, 10);
            if (!ok)
                throw EWOCException::CreateCode(kErrorCardTypeUnsupported, "WIPE.TWIPE.CreateOnlineOrder.StartOrder",
                                                "'" + order.CreditCardData.Brand + "' is not a valid integer value");
            info->ccBrand = std::make_shared<wipe::TCreditCardBrand>();
            info->ccBrand->ID = brand;
            info->ccMonth = order.CreditCardData.ValidMonth;
            info->ccYear = order.CreditCardData.ValidYear;
            info->ccCode = order.CreditCardData.ValidationCode;
            request->paymentInfo = std::move(info);
        } else if (paymentType == kPaymentDebit) {
            auto info = std::make_shared<wipe::TPaymentInfo>();
            info->holder = order.DebitData.Holder;
            info->number = order.DebitData.AccountNumber;
            info->bankName = order.DebitData.BankName;
            info->bankCode = order.DebitData.BankCode;
            request->paymentInfo = std::move(info);
        }
        if (!order.Coupon.Code.isEmpty())
            request->couponCode = order.Coupon.Code;
        if (order.ShippingCharges.DeliveryType == dtPickupAtStore)
            request->locationID = order.PickupStore.locationID;
        // The first address is the billing address and is read right below, so an empty list has
        // to stop here.
        if (order.User.Addresses.empty())
            throw EWOCException::CreateCode(kErrorGeneral, "WIPE.TWIPE.CreateOnlineOrder.StartOrder",
                                            "The customer has no address");
        request->billingAddress = WireAddress(order.User.Addresses[0], "B");
        // The second address is the shipping address. It is sent only if it exists and the order
        // uses one; otherwise the field stays unset.
        if (order.User.Addresses.size() > 1 && UsesShippingAddress(order))
            request->shippingAddress = WireAddress(order.User.Addresses[1], "S");
        request->indexTitle = order.IndexTitle;
        if (ProtocolConfig && ProtocolConfig->Operator.SupportsUserAccAltData && !order.AccountAltData.GUID.isEmpty()) {
            request->userAccAltData = std::make_shared<wipe::TUserAccountAltData>();
            request->userAccAltData->GUID = order.AccountAltData.GUID;
            request->userAccAltData->eMailAddress = order.AccountAltData.EMailAddress;
        }

        // The cancel action captures this object, which must therefore live as long as the
        // progress display can still call it.
        PostAppProgress(kAppProgressOrder, {}, [this](QObject* sender) { CancelOrderCallback(sender); }, 0);
        SetCancelled(false);
        ProgressCounter = 0.001f;
        if (IsAborted())
            return;
        // The first pass counts the work, the second reports against that total.
        CreateCartOrder(request->positions, order, 0, ProgressCounter);
        if (IsAborted())
            return;
        float counter = 0.001f;
        CreateCartOrder(request->positions, order, 1, counter);
        if (IsAborted())
            return;
        InvokeRemoteMethod("startOrder", *request, "Transmitting your order.", true);
    });
}

// Returns null when the order was aborted, which FormBased takes as the end of its polling. The
// session object itself serves as the request.
std::shared_ptr<wipe::TPaymentStatus> TWIPE::GetPaymentStatus()
{
    return RunTagged("WIPE.TWIPE.GetPaymentStatus", [&]() -> std::shared_ptr<wipe::TPaymentStatus> {
        if (IsAborted())
            return {};
        const std::shared_ptr<wipe::TSession> session = RequireWIPESession("WIPE.TWIPE.GetPaymentStatus");
        return WIPEAnswerAs<wipe::TPaymentStatus>(InvokeRemoteMethod("getPaymentStatus", *session, {}, false),
                                              "WIPE.TWIPE.GetPaymentStatus");
    });
}

// Waits until the server reports the payment as done. It returns true for a completed payment and
// for payment types without a web page; a failed, refused or abandoned payment leaves as an
// exception.
bool TWIPE::FormBased(TWOCOrder& order)
{
    if (!IsWebPaymentType(order.PaymentInfo.PaymentType))
        return true;
    PostAppProgress(kAppProgressHide, {}, {}, -1);
    bool pending = true;
    bool result = true;
    // A negative setting counts as 0, and then each round asks again without a pause.
    const int interval = std::max(0, PaymentPollIntervalMs);
    int waited = interval; // the first request goes at once
    while (!IsAborted() && pending) {
        if (waited >= interval) {
            std::shared_ptr<wipe::TPaymentStatus> status;
            try {
                status = GetPaymentStatus();
            } catch (const EWOCException&) {
                // The payment page is taken down before the error goes on; the same is done on the
                // other ways out of the loop.
                PostPaymentPageMessage(false, {});
                throw;
            }
            // The loop runs only while pending is true, so leaving here ends in the cancelled
            // error below.
            if (!status)
                break;
            // Code 203 gives pending and another round, 0 ends the loop with true, and any other
            // code, such as 302, throws below.
            pending = status->errorCode == kPaymentPending;
            result = status->errorCode == 0;
            if (!pending && !result) {
                // 300 and 302 pass the error mapping; here they mean the payment failed.
                PostPaymentPageMessage(false, {});
                throw EWOCException::CreateCode(status->errorCode, "WIPE.FormBased", status->errorMessage,
                                                Utf8ToWide(status->errorMessage));
            }
            if (pending) {
                const QUrl url = ToOpenableUrl(QString::fromUtf8(status->formBasedPaymentURL));
                // The address comes from the server and is meant for opening, so anything but http
                // and https, for example a file address, is refused before the main window hears
                // of it.
                if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
                    PostPaymentPageMessage(false, {});
                    throw EWOCException::CreateCode(kErrorCommunication, "WIPE.FormBased",
                                                    "The payment page address is no web address");
                }
                // Sent again on every pending answer, so the receiver has to cope with the same
                // address arriving repeatedly.
                PostPaymentPageMessage(true, status->formBasedPaymentURL);
            }
            waited = 0;
        } else {
            // The pause is cut into steps of at most a second so that an abort is noticed soon. An
            // interval of 2500 ms sleeps 1000, 1000 and 500 and then asks again.
            const int step = std::min(1000, interval - waited);
            QThread::msleep(static_cast<unsigned long>(step));
            waited += step;
        }
    }
    PostPaymentPageMessage(false, {});
    if (pending)
        throw EWOCException::CreateCode(kErrorCancelledByUser, "WIPE.FormBased");
    return result;
}

void TWIPE::FinishOrder(TWOCOrder& order)
{
    RunTagged("WIPE.TWIPE.CreateOnlineOrder.FinishOrder", [&] {
        if (IsAborted())
            return;
        // A copy carries the log text: the session object is shared with other workers.
        wipe::TSession request = *RequireWIPESession("WIPE.TWIPE.CreateOnlineOrder.FinishOrder");
        request.clientLogInfo = order.PictureErrors;
        // Emptied once copied into the request, so the next sequence does not send the same
        // picture errors again.
        order.PictureErrors.clear();
        const auto answer = WIPEAnswerAs<wipe::TOrderConfirmation>(
            InvokeRemoteMethod("finishOrder", request, "Completing the order.", true),
            "WIPE.TWIPE.CreateOnlineOrder.FinishOrder");
        // After an abort the id is not recorded; CreateOnlineOrder then ends with the cancel
        // error.
        if (answer && !IsAborted()) {
            order.OrderId = answer->orderID;
            order.OrderIdList << QString::fromUtf8(answer->orderID);
        }
    });
}

void TWIPE::PrepareResume(TWOCOrder& order)
{
    // A record in use belongs to an upload being continued. Its counts must survive, or the
    // progress would start again from zero.
    if (Resume && Resume->InUse)
        return;
    auto resume = std::make_shared<TWOCOrderResume>();
    resume->Folder = QDir(order.OrderFolder).absolutePath() + QLatin1Char('/');
    resume->TotalQuantity = GetSequencePageCount(order);
    resume->DoneQuantity = 0;
    if (const std::shared_ptr<wipe::TSession> session = GetCurrentWIPESession())
        resume->SessionId = session->sessionID;
    resume->Date = ShortDateText(order.OrderDate);
    resume->TotalPrice = order.OrderValue;
    resume->ItemQuantity = order.Cart ? order.Cart->GetTotalQuantity() : 0;
    resume->PaymentType = order.PaymentInfo.PaymentType;
    resume->DeliveryType = order.ShippingCharges.DeliveryType;
    // Set first as the fallback: if the calculation below throws, this value simply stays.
    resume->ShippingFee = order.ShippingCharges.Price;
    // The fee the order pages showed: the charges of all the order's sequences, with this
    // protocol's product groups; the charge the cart calculation chose when they cannot be had.
    if (order.Cart) {
        try {
            resume->ShippingFee = CalcShippingCharges(*order.Cart, order, [this](const QByteArray& a, const QByteArray& b) {
                return IsSameOrderGroup(a, b);
            });
        } catch (const std::exception&) {
        }
    }
    Resume = std::move(resume);
    // Saved before the first file goes out, so the record already exists if the upload breaks off
    // early.
    Resume->Save();
}

// Tells whether there is a file left to send. The server is asked only when the current list is
// used up, so after three listed files the fourth call fetches a new list. The upload ends when
// that list is empty, which leaves it to the server to say what is still missing.
bool TWIPE::FetchMissingFiles(TWIPEUploadctrlInfo& list)
{
    if (list.HasMoreFiles())
        return true;
    const std::shared_ptr<wipe::TSession> session = RequireWIPESession("WIPE.TWIPE.Upload");
    const auto answer = WIPEAnswerAs<wipe::TOrderResumeInfo>(
        InvokeRemoteMethod("getOrderResumeInfo", *session, {}, false), "WIPE.TWIPE.Upload");
    if (IsAborted() || !answer)
        return false;
    list.AssignFiles(answer->files);
    return list.HasMoreFiles();
}

void TWIPE::Upload(TWOCOrder& order)
{
    // A transport set on the object takes precedence over the shared one. The choice is made
    // outside the try block because the error path needs it too.
    TINA* transport = Transport ? Transport : GetINA();
    try {
        RunTagged("WIPE.TWIPE.Upload", [&] {
            // Has to run first: the lines below read Resume without checking it.
            PrepareResume(order);
            PostAppProgress(kAppProgressHide, {}, {}, -1);
            const TNotifyEvent onCancel = [this](QObject*) { AskToCancelTransfer(); };
            TUploadProgressData progress;
            // Despite its name, FilesDone carries the total, and FileNumber the count already
            // done. Negative values are raised to 0, as the cast to unsigned would turn them into
            // huge numbers.
            progress.FilesDone = static_cast<uint32_t>(std::max(0, Resume->TotalQuantity));
            progress.FileNumber = static_cast<uint32_t>(std::max(0, Resume->DoneQuantity));
            progress.OnCancel = onCancel;
            PostUploadProgress(kUploadProgressStart, progress);
            transport->SetUploadCancelHandler(onCancel);

            TWIPEUploadctrlInfo list;
            uint32_t fileNumber = 0;
            while (FetchMissingFiles(list) && !IsAborted()) {
                // A cancel question holds the upload here until it is answered.
                WaitWhileTransfersHeld();
                if (IsAborted())
                    break;
                const std::shared_ptr<wipe::TFile> file = list.NextFile();
                if (!file)
                    break;
                QString localFile;
                // The name comes from the server and is resolved against the order folder before
                // it reaches the transport. A name that does not resolve ends the whole upload,
                // not just this file.
                if (!ResolveUploadName(order.OrderFolder, file->name, localFile))
                    throw EWOCException::CreateCode(kErrorUploadFailed, "WIPE.TWIPE.Upload",
                                                    "The server asks for a file outside the order: " +
                                                        file->name.toUtf8(),
                                                    file->name);
                const QString extension = QLatin1Char('.') + QFileInfo(file->name).suffix().toLower();
                // The suffix is compared in lower case with its dot, so "P01.JPG" is looked up as
                // ".jpg". A name without a suffix never counts as a picture.
                const bool picture = !QFileInfo(file->name).suffix().isEmpty() && IsExtendedImageFormat(Settings(), extension);
                // Only pictures move the displayed number. With four done, the next picture shows
                // 5, and an order.xml sent after it still shows 5.
                if (picture)
                    fileNumber = static_cast<uint32_t>(Resume->DoneQuantity + 1);
                TWOCUploadInfo info;
                info.URL = ProtocolConfig ? ProtocolConfig->CurrentServer.UploadURL : QByteArray();
                info.FileName = localFile;
                info.ContentType = "image/jpeg";
                info.TotalBytes = list.TotalBytes;
                info.BytesBefore = list.DoneBytes;
                // The session is looked up again for each file, so an upload always carries the id
                // of the session current at that moment.
                info.Fields = {{"WIPESession", RequireWIPESession("WIPE.TWIPE.Upload")->sessionID},
                               {"FileName", WideToUtf8(file->name)}};
                info.FilesDone = static_cast<uint32_t>(std::max(0, Resume->TotalQuantity));
                info.FileNumber = fileNumber;
                LogProtocolWide(QStringLiteral("Start uploading file: ") + localFile);
                transport->UploadFile(info);
                LogProtocolWide(QStringLiteral("Uploading file done: ") + localFile);
                // The size given in the server's list is added, and the next file starts its
                // progress from this sum.
                list.DoneBytes += file->filesize;
                if (picture)
                    ++Resume->DoneQuantity;
                // Saved after every file, so after a break the record lags by no more than the
                // file that was under way.
                Resume->Save();
            }
            // Asked during the last file: the order is finished only after the answer.
            WaitWhileTransfersHeld();
        });
    } catch (...) {
        // The transport's progress state is reset on failure as well as on success, and the
        // exception goes on unchanged.
        transport->ResetTransferProgress();
        throw;
    }
    transport->ResetTransferProgress();
}

} // namespace woc
