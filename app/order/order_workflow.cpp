/*
 * Drives ordering as a chain of steps. A starter notes a retry code and a next code through Begin,
 * hands the order interface the completion it got back, and returns. When the completion runs,
 * OrderInterfaceActionDone looks at the error and lets ProceedWorkflow go to the next step or
 * repeat the failed one. RetryStep and NextStep thus tie starters and completions together, while
 * Order, User and the lists hold the data. PrepareOrder gathers customer, cart and settings into
 * Order before it is sent or written; CleanupOrderFolder clears up afterwards.
 */
#include "app/order/order_workflow.h"

#include "app/cart/cart.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/update_controller.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "app/order/order_totals.h"
#include "app/order/price_list_types.h"
#include "app/order/regional_settings.h"
#include "app/order/store_location.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

namespace woc {

namespace {

constexpr char kActionDoneTag[] = "WOC_Cls_2_0.WOCApp.OrderInterfaceActionDone";

// Days since 1899-12-30, as the order records carry dates.
double ToOrderDate(const QDateTime& time)
{
    static const QDate kEpoch(1899, 12, 30);
    // Whole days plus the elapsed part of the day in milliseconds: 1900-01-01 at 06:00 is two days
    // after the epoch and gives 2.25.
    return double(kEpoch.daysTo(time.date())) + double(time.time().msecsSinceStartOfDay()) / 86400000.0;
}

QString WithTrailingSeparator(const QString& folder)
{
    // Either kind of slash counts as an ending. An empty text would become "/", so PrepareOrder
    // calls this only for a folder that is not empty.
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

bool Filled(const QByteArray& text)
{
    // A text of blanks counts as not filled.
    return !Utf8ToWide(text).trimmed().isEmpty();
}

bool AddressHasFields(const TWOCUserAddress& address, uint32_t mask)
{
    // The position in this array is the bit number: LastName is bit 0 and Phone bit 9. The nullptr
    // holds the place of bit 7, the coupon code, which HasRequiredOrderFields tests itself.
    // Without it StateProvince and Phone would move to the wrong bits.
    const QByteArray* fields[] = {&address.LastName, &address.FirstName, &address.Street, &address.ZipCode,
                                  &address.City,     &address.Country,   &address.EMail,  nullptr,
                                  &address.StateProvince, &address.Phone};
    // Mask bits above the tenth are ignored.
    for (int bit = 1; bit <= 10; ++bit) {
        const QByteArray* field = fields[bit - 1];
        if (field && (mask & (1u << (bit - 1))) && !Filled(*field))
            return false;
    }
    return true;
}

} // namespace

TWaitCursor::TWaitCursor()
{
    // Without a GUI application there is no cursor to change. m_set remembers whether this object
    // pushed one, so that the destructor takes back only its own.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

TWaitCursor::~TWaitCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

void RestoreDefaultCursor()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Qt stacks override cursors, so nested wait cursors need several restores. A TWaitCursor that
    // is still alive restores once more later, which does nothing on an empty stack.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool HasRequiredOrderFields(const TWOCUser& user, const TWOCOrder& order, uint32_t mask)
{
    // With nothing required, even a user without an address passes.
    if (mask == 0)
        return true;
    if (user.Addresses.empty())
        return false;
    if (!AddressHasFields(user.Addresses[0], mask))
        return false;
    // The second address is held to the same mask, but only when the customer ships elsewhere and
    // the entry exists.
    if (user.SeparateShippingAddress && user.Addresses.size() >= 2 && !AddressHasFields(user.Addresses[1], mask))
        return false;
    // Bit 7 asks for a coupon code, which belongs to the order and not to an address.
    return !(mask & (1u << 7)) || Filled(order.Coupon.Code);
}

TOrderWorkflow::TOrderWorkflow(TWOCApp& app, IOrderWorkflowHost& host)
    : ShownTotals(std::make_unique<TOrderTotals>(app)), m_app(app), m_host(host)
{
    // "-1" stands for no chosen store; the delivery data step compares against it.
    StoreLocation.locationID = "-1";
    StoreLocation.externalBranchID = "-1";
    PublishStoreExternalBranchID(StoreLocation.externalBranchID);
}

TOrderWorkflow::~TOrderWorkflow()
{
    // Takes the published store id back to "no store", so that it does not outlive the workflow.
    PublishStoreExternalBranchID("-1");
}

IOrderInterface* TOrderWorkflow::Interface() const
{
    return m_app.OrderInterface.get();
}

TProtocolFeatures TOrderWorkflow::Features() const
{
    // Without an interface the caller gets a default record, so it can read the features without a
    // null check.
    return Interface() ? Interface()->GetProtocolFeatures() : TProtocolFeatures();
}

bool TOrderWorkflow::CouponInCart() const
{
    // True when the coupon is to be checked together with the cart. Login and Register then go to
    // osComplexCoupon next.
    return !Order.Coupon.Code.trimmed().isEmpty() && Features().CouponInCartCalculation;
}

QObject* TOrderWorkflow::SecondPage() const
{
    if (m_secondPageWindow)
        return m_secondPageWindow;
    return m_app.CurrentPage;
}

void TOrderWorkflow::HideProgress()
{
    PostAppProgress(1, QByteArray(), TNotifyEvent(), -1.0f);
}

std::function<void(TWOCError&)> TOrderWorkflow::Begin(int32_t retry, int32_t next)
{
    // Stored at once, because CancelCompleted goes by RetryStep while the exchange is still
    // running, and stored again when the completion runs. The completion holds a bare pointer to
    // this object, so the workflow must outlive the exchange.
    RetryStep = retry;
    NextStep = next;
    // The exchange keeps its own codes: a later starter must not redirect this completion.
    return [this, retry, next](TWOCError& error) {
        RetryStep = retry;
        NextStep = next;
        OrderInterfaceActionDone(error);
    };
}

// ---- Starters ----

void TOrderWorkflow::RequestCountryList()
{
    if (IOrderInterface* oi = Interface())
        oi->GetCountryList(Countries, Begin(RetryStep, osCountryList));
}

void TOrderWorkflow::CheckCouponAndLogin()
{
    // Begin comes before the test, so both codes are set even when the login page is opened
    // straight away.
    auto completion = Begin(osCouponAndLogin, osCouponAndLogin);
    // No check is made here without a code, or when the protocol checks coupons with the cart; in
    // that case Login leads to the complex check later.
    if (Order.Coupon.Code.trimmed().isEmpty() || Features().CouponInCartCalculation || !Interface()) {
        m_app.ExecuteAction(kActLogin, QString());
        return;
    }
    Interface()->CheckCoupon(Order.Coupon, completion);
}

void TOrderWorkflow::Login(int32_t next)
{
    // A coupon that needs the cart replaces the wanted step by osComplexCoupon, which itself leads
    // on to osOrderDataThenUpdate. A program without an order overview overrides both and goes to
    // the confirmation.
    int32_t step = CouponInCart() ? int32_t(osComplexCoupon) : next;
    if (!ReadBoolSetting(m_app.Settings, "supports_order_overview", true))
        step = osOrderConfirmation;
    auto completion = Begin(osLogin, step);
    // Marks an ordinary login, as opposed to the one LoginForAccountUpdate makes.
    m_accountUpdateLogin = false;
    if (IOrderInterface* oi = Interface())
        oi->UserLogin(User, PickupStores, StoreLocation.externalBranchID, completion);
}

void TOrderWorkflow::Register()
{
    auto completion = Begin(osRegister, CouponInCart() ? osComplexCoupon : osOrderDataAfterRegistration);
    if (IOrderInterface* oi = Interface())
        oi->UserRegistration(User, completion);
}

void TOrderWorkflow::LoadOrderData(int32_t step, int32_t next, bool withProducts)
{
    // Only -1 stands for DefaultNextStep; any other value, 0 included, is taken as it is. The
    // codes are set even when there is no interface or catalogue, but then nothing starts and no
    // completion follows.
    auto completion = Begin(step, next == -1 ? DefaultNextStep : next);
    IOrderInterface* oi = Interface();
    if (!oi || !m_app.Products)
        return;
    oi->LoadOrderData(Countries, PaymentInfos, withProducts, m_host.FirstCartItemProductId(), StoreLocation.locationID,
                      StoreLocation.externalBranchID, PickupStores, Order, *m_app.Products, CreditCardTypes,
                      completion);
}

void TOrderWorkflow::StartProductUpdate(int32_t next, bool flag)
{
    auto completion = Begin(osProductUpdate, next);
    IOrderInterface* oi = Interface();
    if (!oi)
        return;
    // An online update may have replaced the catalogue and the exchange settings: both are read
    // again before the update joins them (not under a product update that is still running).
    if (!m_host.IsProductUpdateRunning()) {
        m_host.ReadProductData();
        oi->ReadExchangeSettings();
    }
    if (m_app.Products)
        oi->UpdateProducts(*m_app.Products, true, flag, QByteArray(), completion);
}

void TOrderWorkflow::UpdateUserData()
{
    auto completion = Begin(osUpdateUserData, osCloseUserData);
    if (IOrderInterface* oi = Interface())
        oi->UpdateUserData(User, completion);
}

void TOrderWorkflow::StartOnlineOrder()
{
    auto completion = Begin(osOnlineOrder, osOrderConfirmation);
    // A file reported missing belongs to an earlier order.
    m_app.SetMissingFileReported(false);
    // Tested before the caches are released and the order is prepared, so a refusal leaves the
    // order record untouched.
    if (!Interface() || !CheckInternetConnection(false))
        return; // the check has told the customer why
    m_host.ReleaseImageCaches();
    // Must be set before PrepareOrder, which asks for the order total: CalcShippingCharges picks
    // online or disc prices by this flag.
    Order.OnlineOrder = true;
    PrepareOrder(QString());
    Interface()->CreateOnlineOrder(Order, completion);
}

void TOrderWorkflow::StartCDOrder(uint8_t mode, const QString& folder)
{
    auto completion = Begin(osCDOrder, osCDOrderDone);
    m_app.SetMissingFileReported(false);
    // Remembered for CleanupOrderFolder, which leaves the folder of a disc order alone when the
    // mode is 1.
    CDOrderMode = mode;
    Order.OnlineOrder = false;
    StartWithOrderFiles(folder, std::move(completion), [this, mode](IOrderInterface& oi, TOrderCompletion done) {
        oi.WriteOrderOnCD(Order, mode != 0, std::move(done));
    });
}

void TOrderWorkflow::StartOfflineOrder(uint8_t mode, const QString& folder)
{
    // Runs like StartCDOrder but has its own retry code, so that Retry writes the offline order
    // again and not a disc.
    auto completion = Begin(osOfflineOrder, osCDOrderDone);
    m_app.SetMissingFileReported(false);
    CDOrderMode = mode;
    Order.OnlineOrder = false;
    StartWithOrderFiles(folder, std::move(completion), [this, mode](IOrderInterface& oi, TOrderCompletion done) {
        oi.CreateOPTOrderOffline(Order, mode != 0, true, std::move(done));
    });
}

void TOrderWorkflow::StartWithOrderFiles(const QString& folder, std::function<void(TWOCError&)> completion,
                                         const std::function<void(IOrderInterface&, TOrderCompletion)>& start)
{
    // The order interface drops the completion of an order it refuses (the online update's check
    // said no) and never reports; nor does an order that failed before it started. Its files are
    // no longer being made then, or the program could never be closed again.
    auto ran = std::make_shared<bool>(false);
    // The completion carries a copy of this token. Once the local reference is released, the weak
    // pointer expires when the last copy of the completion is gone, which shows that no report can
    // come any more.
    auto token = std::make_shared<char>();
    const std::weak_ptr<char> kept = token;
    try {
        PrepareOrderFiles(folder);
        if (IOrderInterface* oi = Interface())
            start(*oi, [completion = std::move(completion), ran, token](TWOCError& error) {
                *ran = true;
                completion(error);
            });
    } catch (...) {
        // PrepareOrderFiles marks the files as being made before it prepares them, so an exception
        // from there or from the start has to take the mark back.
        CDOrderEnded();
        throw;
    }
    token.reset();
    // If the completion is still held, the order is running and will report. If it has run, it has
    // already dealt with the mark, and a retry started from it may have set the mark again, so it
    // must not be cleared here. If it is gone without running, or there was no interface, the mark
    // is cleared.
    if (kept.expired() && !*ran)
        CDOrderEnded();
}

void TOrderWorkflow::WriteOrderToFolder(const QString& folder)
{
    // The codes already noted are passed on, so this write adds no step of its own to the chain.
    auto completion = Begin(RetryStep, NextStep);
    PrepareOrder(QString());
    // Set after the preparation, because PrepareOrder would append the translated word "order" and
    // an underscore to a folder given to it.
    if (!folder.isEmpty())
        Order.OrderFolder = folder;
    if (IOrderInterface* oi = Interface())
        oi->CreateOPTOrderOffline(Order, false, false, completion);
}

void TOrderWorkflow::RequestSecurityQuestion(const QByteArray& login)
{
    auto completion = Begin(osSecurityQuestion, osOpenPasswordRecovery);
    // The login is kept in User because a retry, RequestNewPassword and the closing notice read it
    // from there.
    User.EMailAddress = login;
    if (IOrderInterface* oi = Interface())
        oi->GetUserSecurityQuestion(User, completion);
}

void TOrderWorkflow::RequestNewPassword(const QByteArray& answer)
{
    auto completion = Begin(osNewPassword, osNewPasswordSent);
    // Kept so that a retry can send the same answer again.
    User.SecurityAnswer = answer;
    if (IOrderInterface* oi = Interface())
        oi->RequestNewUserPassword(User.EMailAddress, answer, completion);
}

void TOrderWorkflow::FindStores(TWOCPickupStoreList& list, const QByteArray& zipCode, const QByteArray& locationId,
                                const QByteArray& externalId, const QByteArray& shopId, const QByteArray& city)
{
    // The list is passed on by reference, so it must live until the completion has run.
    auto completion = Begin(RetryStep, osStoresFound);
    if (IOrderInterface* oi = Interface())
        oi->GetPickupStoreList(list, zipCode, locationId, externalId, shopId, city, completion);
}

void TOrderWorkflow::LoginForAccountUpdate(std::function<void(TWOCError&)> completion)
{
    // The caller's completion is used instead of one from Begin, so the step codes stay as they
    // are and the chain does not move on by itself.
    m_accountUpdateLogin = true;
    if (IOrderInterface* oi = Interface())
        oi->UserLogin(User, PickupStores, StoreLocation.externalBranchID, std::move(completion));
}

void TOrderWorkflow::StartUpdateLogin()
{
    // The update's login refuses while the editor holds an article, clears the last error and
    // the order interface's swapped completion before it logs in; without it the login goes alone.
    if (IUpdateController* update = GetUpdateController())
        update->LoginAndUpdate();
    else
        Login(osOrderDataThenUpdate);
}

// ---- Completions ----

void TOrderWorkflow::OrderInterfaceActionDone(TWOCError& error)
{
    // A step started from here can throw, for example while an order is prepared. The error is
    // shown to the customer and does not travel into the order interface that called the
    // completion.
    try {
        RestoreDefaultCursor();
        // A CD or offline order has ended, whatever its outcome; a retry makes its files again.
        if (RetryStep == osCDOrder || RetryStep == osOfflineOrder)
            CDOrderEnded();
        // After a success the progress display stays, since the next step may carry on with it;
        // steps that end the chain hide it themselves.
        if (error.Code != 0)
            HideProgress();
        switch (error.Code) {
        case 0:
            ProceedWorkflow(false);
            break;
        case 40:
        case 41:
        case 48:
            // While the host reports a busy update, a failed product update is dropped without a
            // dialog.
            if (RetryStep == osProductUpdate && m_host.IsUpdateBusy())
                break;
            // Retry goes by RetryStep, which the completion has just set again; Abort simply ends
            // the chain.
            if (ShowAppMessageDlg(error, GetWOCErrorText(error), {TAppMsgDlgBtn::bAbort, TAppMsgDlgBtn::bRetry})
                == kMrRetry)
                ProceedWorkflow(true);
            break;
        case 49:
            if (ShowAppMessageDlg(error, GetWOCErrorText(error), {TAppMsgDlgBtn::bAbort, TAppMsgDlgBtn::bRetry})
                == kMrRetry) {
                ProceedWorkflow(true);
            } else {
                // Unlike the group above, declining a retry has a follow-up: the overview opens
                // and the main window is told.
                m_app.ExecuteAction(kActOrderOverview, QString());
                PostWOCMessage(m_app.MainWindowHandle, kOrderNotRetriedMessage);
            }
            break;
        case 109:
            m_app.ExecuteAction(kActOrderMain, QString());
            ShowWOCError(error);
            break;
        case 140: {
            const QString stores = TempStoresFile();
            if (QFile::exists(stores))
                QFile::remove(stores);
            ShowWOCError(error);
            break;
        }
        case 143:
            // Shows the detail text of the error itself, not the text belonging to its code.
            ShowAppMessageDlg(error, error.Detail, {TAppMsgDlgBtn::bOK});
            break;
        // No dialog appears for this code. If the chain was about to finish a product update, the
        // update is closed just as after a success.
        case kErrorDefaultChildMissing:
            if (NextStep == osProductUpdateDone)
                m_host.UpdateDone(false, true);
            break;
        default:
            ShowWOCError(error);
            break;
        }
    } catch (const std::exception& e) {
        ShowWOCError(SetLastWOCErrorFromException(e, kActionDoneTag));
    }
}

void TOrderWorkflow::ProceedWorkflow(bool retry)
{
    if (retry) {
        // Each starter is called anew and so notes its codes again. Arguments come from kept
        // state, such as User.EMailAddress and User.SecurityAnswer, or are the fixed ones given
        // here. An unlisted code does nothing.
        switch (RetryStep) {
        case osCountryList: RequestCountryList(); break;
        case osCouponAndLogin: CheckCouponAndLogin(); break;
        case osLogin: Login(osOrderData); break;
        case osRegister: Register(); break;
        case osOrderData: LoadOrderData(osOrderData, -1, true); break;
        case osOrderDataAfterRegistration: LoadOrderData(osOrderDataAfterRegistration, -1, true); break;
        case osUpdateUserData: UpdateUserData(); break;
        case osOnlineOrder: StartOnlineOrder(); break;
        case osCDOrder: StartCDOrder(0, QString()); break;
        case osOfflineOrder: StartOfflineOrder(0, QString()); break;
        case osProductUpdate: StartProductUpdate(osProductUpdateDone, true); break;
        case osSecurityQuestion: RequestSecurityQuestion(User.EMailAddress); break;
        case osNewPassword: RequestNewPassword(User.SecurityAnswer); break;
        case osResume: ResumeOrder(); break;
        case osOrderDataThenUpdate:
            LoadOrderData(osOrderDataThenUpdate, 0, false);
            m_host.StartUpdate(2);
            break;
        default: break;
        }
        return;
    }
    switch (NextStep) {
    case osCountryList: m_app.ExecuteAction(kActRegister, QString()); break;
    case osCouponAndLogin: m_app.ExecuteAction(kActLogin, QString()); break;
    case osOrderData:
        // This step follows a successful login, so the data of a refused one is not stored.
        if (User.AutoLogin && m_app.RegConfig)
            m_app.RegConfig->SaveUserData(User);
        LoadOrderData(osOrderData, -1, true);
        break;
    case osOrderDataAfterRegistration: LoadOrderData(osOrderDataAfterRegistration, -1, true); break;
    case osAfterOrderData: AfterOrderData(); break;
    case osCloseUserData: m_app.ExecuteAction(kActEditUserData, QStringLiteral("Close")); break;
    case osOrderConfirmation:
        HideProgress();
        m_app.ExecuteAction(kActOrderConfirmation, QString());
        // Comes after the confirmation action, so the order's files are still there while that
        // runs.
        CleanupOrderFolder();
        break;
    case osProductUpdateDone: m_host.UpdateDone(false, true); break;
    case osCDOrderDone:
        m_host.FreeDiscRecorder();
        m_app.ExecuteAction(kActCDOrder, QString());
        break;
    case osOpenPasswordRecovery: m_app.ExecuteAction(kActForgottenPassword, QStringLiteral("Open")); break;
    case osNewPasswordSent:
        m_app.ExecuteAction(kActForgottenPassword, QStringLiteral("Close"));
        ShowNewPasswordMessage();
        break;
    case osSecondPageMessage: PostWOCMessage(SecondPage(), kOrderPageStepMessage); break;
    case osMainWindowMessage1139: PostWOCMessage(m_app.MainWindowHandle, kOrderDataStepMessage); break;
    case osOrderOverview: m_app.ExecuteAction(kActOrderOverview, QString()); break;
    case osMainWindowMessage1138: PostWOCMessage(m_app.MainWindowHandle, kOrderPageStepMessage); break;
    case osStoresFound:
        PostWOCMessage(m_app.CurrentPage, kStoresFoundMessage);
        // The comparison keeps a window that is also the current page from getting the message
        // twice.
        if (m_secondPageWindow && m_secondPageWindow != m_app.CurrentPage)
            PostWOCMessage(m_secondPageWindow, kStoresFoundMessage);
        break;
    case osRefreshCurrentPage: SendWOCMessage(m_app.CurrentPage, kPageRefreshMessage); break;
    case osDeliveryData:
        // Only a customer who already had a store gets the first one of the new list. The test for
        // an empty list must come before front().
        if (StoreLocation.externalBranchID != "-1" && !PickupStores.empty())
            SetStoreLocation(PickupStores.front());
        m_app.ExecuteAction(kActDeliveryData, QString());
        break;
    case osPickupStores: {
        // A step that starts another exchange has to call Begin again. Here the retry code is
        // kept, and AfterOrderData runs once the stores have arrived.
        auto completion = Begin(RetryStep, osAfterOrderData);
        if (IOrderInterface* oi = Interface())
            oi->GetPickupStoreList(PickupStores, {}, {}, {}, {}, "bo", completion);
        break;
    }
    case osComplexCoupon: {
        auto completion = Begin(RetryStep, osOrderDataThenUpdate);
        // The check record is a member, so it still exists if the exchange ends after this
        // function has returned. It points at Order.Coupon, so the result lands in the order
        // itself.
        m_couponCheck.Coupon = &Order.Coupon;
        m_couponCheck.Cart = m_app.Cart.get();
        m_couponCheck.DeliveryType = Order.DeliveryType;
        if (IOrderInterface* oi = Interface())
            oi->CheckComplexCoupon(m_couponCheck, completion);
        break;
    }
    case osOrderDataThenUpdate:
        // The 0 keeps DefaultNextStep out of this load. StartUpdate is called in the same pass and
        // not from the completion of the load.
        LoadOrderData(osOrderDataThenUpdate, 0, false);
        m_host.StartUpdate(2);
        break;
    default: break;
    }
}

void TOrderWorkflow::AfterOrderData()
{
    HideProgress();
    // Counted before UpdateDone, which can take items out of the cart; the comparison with the
    // count afterwards is how the removal is noticed.
    const int before = m_host.CartItemCount();
    ClearLastWOCError();
    m_host.UpdateDone(false, false);
    const int after = m_host.CartItemCount();
    const QString removed = TranslateText(
        "<b>One or more items had to be removed from the cart, because they are no longer available.</b>");
    if (after < before) {
        // An emptied cart ends the order here, with no recalculation and no overview.
        if (after == 0) {
            m_app.ShowMessageDialogW(
                TranslateText("There are no items in your cart. An order-placement is not possible.")
                    + QStringLiteral("<br><br>") + removed,
                mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 300, 350);
            m_app.ExecuteAction(kActBrowse, QStringLiteral("{Data}\\Overview.xnf"));
            return;
        }
        m_app.ShowMessageDialogW(removed, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 290, 350);
    }
    // Done after the removal, so the figures belong to the items that are left.
    m_host.RecalculateCart();
    if (ReadBoolSetting(m_app.Settings, "skip_order_overview", false)) {
        // Without the overview the customer cannot choose a payment type, so it comes from the
        // settings. It must be set before the order starts, because PrepareOrder looks up the
        // payment name by this type.
        Order.PaymentInfo.PaymentType = uint8_t(ReadIntSetting(m_app.Settings, "payment_type_default", 0));
        StartOnlineOrder();
    } else {
        m_app.ExecuteAction(kActOrderOverview, QStringLiteral("AfterLogin"));
    }
}

void TOrderWorkflow::ShowNewPasswordMessage()
{
    // The notice says what happened: only a protocol that recovers passwords by a security
    // question has asked one; the others send the new password on the login name alone.
    const bool questionAsked = Features().SecurityQuestion;
    const QString first =
        questionAsked ? TranslateText("You have correctly answered your security password.") : QString();
    const QString second =
        questionAsked ? TranslateText("You have correctly answered your personal security question. In a few moments "
                                      "we will send a new password to use with your login to your email address. "
                                      "After logging in, you can create a new password. ")
                      : TranslateText("In a few moments we will send a new password for your login to your email "
                                      "address. After logging in, you can create a new password.");
    // The message is HTML, so the address is escaped to keep characters such as "<" from being
    // read as markup. All four texts go into one arg call, which leaves a "%1" inside one of them
    // alone.
    const QString text = QStringLiteral("<br><br>%1 %2<br><br><b>%3</b> %4")
                             .arg(first, second, TranslateText("Your email address:"),
                                  Utf8ToWide(User.EMailAddress).toHtmlEscaped());
    m_app.ShowMessageDialogW(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 340, 380);
}

void TOrderWorkflow::ConfirmCancel(int32_t reason)
{
    const int answer = m_app.ShowMessageDialogW(TranslateText("Do you really want to terminate the connection?"),
                                                mlLeft, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo},
                                                270, 310);
    // UploadRunning is read after the answer, because the upload may have ended while the question
    // was open; then there is nothing to cancel.
    if (answer != kMrYes || !UploadRunning)
        return;
    if (IOrderInterface* oi = Interface())
        oi->CancelAll(reason);
    m_app.ExecuteAction(m_host.CartItemCount() > 0 ? kActOrderMain : kActBrowse, QString());
    // The resume file lives in the order folder and goes with it, so the Resume object is dropped
    // as well.
    CleanupOrderFolder();
    Resume.reset();
    m_resumeHandle = nullptr;
    PostUploadProgress(1, TUploadProgressData());
}

void TOrderWorkflow::CancelCompleted(TWOCError& error)
{
    // The progress goes in either case; the rest applies only to an exchange that the interface
    // reports as aborted.
    HideProgress();
    if (!Interface() || !Interface()->IsAborted())
        return;
    switch (RetryStep) {
    case osOrderData:
    case osOrderDataAfterRegistration:
    case osProductUpdate:
        // The first argument is true here and false wherever the update ends normally.
        m_host.UpdateDone(true, true);
        break;
    case osAfterOrderData:
    case osMainWindowMessage1139:
        PostWOCMessage(SecondPage(), kAppMessageDlgMessage, error.Code);
        break;
    case osCDOrder:
    case osOfflineOrder:
        // This path does not pass through OrderInterfaceActionDone, so the mark for files being
        // made is cleared here.
        CDOrderEnded();
        PostWOCMessage(m_app.CurrentPage, kPageRefreshMessage);
        break;
    default:
        break;
    }
}

// ---- Order preparation ----

void TOrderWorkflow::PrepareOrder(const QString& folder, TPreparation purpose)
{
    // Needed first, because the fallback for the delivery type below reads the first entry of this
    // list.
    if (ShippingCharges.empty())
        FetchShippingCharges();
    m_host.NoteCartOrderData();
    Order.ResolutionLimitation =
        m_app.RegConfig ? m_app.RegConfig->GetBoolValue("UseResolutionLimitation", false) : false;
    const QDateTime now = m_app.Now();
    Order.OrderDate = ToOrderDate(now);
    // A given folder is only the start of the name: with the English text, "D:/out" gives
    // "D:/out/order_". Without one, a time stamp to the second names a folder in the temporary
    // directory.
    if (!folder.isEmpty())
        Order.OrderFolder = WithTrailingSeparator(folder) + TranslateText("order") + QLatin1Char('_');
    else
        Order.OrderFolder = GetTempFolder() + QStringLiteral("tmp_order_") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    Order.User = User;
    Order.Cart = m_app.Cart.get();
    Order.OrderValue = m_host.CalcOrderTotal();
    // The pieces ordered, as the confirmation counts them: eleven prints in nine rows are eleven.
    Order.ItemCount = m_app.Cart ? m_app.Cart->GetTotalQuantity() : 0;
    // Notes the folder of a real order; CleanupOrderFolder empties the entry again. A preparation
    // for another purpose leaves it alone.
    if (m_app.RegConfig && purpose == TPreparation::Order)
        m_app.RegConfig->SaveLastTmpOrderDir(Order.OrderFolder);
    // An undefined type is filled in from the first shipping option, but only in ShippingCharges;
    // Order.DeliveryType stays undefined.
    Order.ShippingCharges.DeliveryType = Order.DeliveryType;
    if (Order.ShippingCharges.DeliveryType == dtUndefined && !ShippingCharges.empty())
        Order.ShippingCharges.DeliveryType = ShippingCharges.front().DeliveryType;
    // Prints added before the order page was ever shown have a delivery type but no channel yet;
    // the protocol prices under the channel's price model, so the order takes the channel the
    // order page offers first.
    if (Order.ShippingCharges.DeliveryType != dtUndefined && Order.ShippingCharges.PriceModelKind == 0)
        Order.ShippingCharges.PriceModelKind =
            m_app.GetBoolSetting("support_online_order", true) ? kPriceModelOnline : kPriceModelCD;
    // The loop does not stop at a match, so the last entry of the type gives the name. Without a
    // match the earlier name stays.
    for (const TWOCPaymentInfo& info : PaymentInfos)
        if (info.PaymentType == Order.PaymentInfo.PaymentType)
            Order.PaymentInfo.Name = info.Name;
    Order.FirmId = m_app.Settings.Value("firmid");
    Order.DealerNumber = m_app.Settings.Value("dealernumber");
    Order.SoftwareId = m_app.Settings.Value("softwareid");
    Order.PlumevarLanguage = m_app.Settings.Value("plumevar_language");
    // Only the order's copy of the user gets the program's language; User keeps its own.
    if (!Order.User.Addresses.empty())
        Order.User.Addresses.front().Language = m_app.LanguageISO;
}

void TOrderWorkflow::PrepareOrderFiles(const QString& folder)
{
    m_host.ReleaseImageCaches();
    // Set before the preparation starts and taken back by CDOrderEnded when the order ends, is
    // cancelled or fails to start.
    OrderFilesMade = true;
    PrepareOrder(folder);
}

void TOrderWorkflow::ReleaseImageCaches()
{
    m_host.ReleaseImageCaches();
}

void TOrderWorkflow::CDOrderEnded()
{
    OrderFilesMade = false;
}

void TOrderWorkflow::CleanupOrderFolder()
{
    // The noted path is emptied even when the folder stays. The folder is deleted for an online
    // order, and for a disc order unless its mode is 1.
    if (m_app.RegConfig)
        m_app.RegConfig->SaveLastTmpOrderDir(QString());
    // An empty folder text would name the current folder: never delete that.
    if ((Order.OnlineOrder || CDOrderMode != 1) && !Order.OrderFolder.trimmed().isEmpty()
        && QDir(Order.OrderFolder).exists())
        DeleteFolderTree(Order.OrderFolder, true, true);
}

bool TOrderWorkflow::HasRequiredOrderFields(uint32_t mask) const
{
    return woc::HasRequiredOrderFields(User, Order, mask);
}

uint32_t TOrderWorkflow::GetRequiredRegistrationFields() const
{
    // The default 63 sets bits 0 to 5, which ask for everything from last name to country.
    return uint32_t(ReadIntSetting(m_app.Settings, "onlineregistration_requiredfields", 63));
}

uint32_t TOrderWorkflow::GetDeliveryInfoRequiredFields() const
{
    // The default 255 sets bits 0 to 7, so it also asks for the e-mail address and the coupon
    // code.
    return uint32_t(ReadIntSetting(m_app.Settings, "editdeliveryinfo_requiredfields", 255));
}

TRegionalSettings* TOrderWorkflow::GetRegionalSettings(int countryIndex) const
{
    if (!m_app.RegionalSettings)
        return nullptr;
    // An index outside the list leaves the code empty. If no region is found for the code, the
    // program's own country is tried, and a caller must still be ready for null.
    QByteArray iso;
    if (countryIndex >= 0 && size_t(countryIndex) < Countries.size())
        iso = Countries[size_t(countryIndex)].IsoCode;
    if (TRegionalSettings* region = m_app.RegionalSettings->FindByCountryCode(iso))
        return region;
    if (IsDebugMode())
        m_app.ShowMessageDialogW(QStringLiteral("Debug: No region for country ISO %1 found").arg(Utf8ToWide(iso)),
                                 mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    return m_app.RegionalSettings->FindByCountryCode(m_app.CountryISO);
}

QByteArray TOrderWorkflow::CountryNameOf(const QByteArray& isoCode) const
{
    // Letter case does not matter, so "de" finds "DE". An unknown code gives an empty name.
    for (const TWOCCountry& country : Countries)
        if (QString::fromLatin1(country.IsoCode).compare(QString::fromLatin1(isoCode), Qt::CaseInsensitive) == 0)
            return country.Name;
    return QByteArray();
}

void TOrderWorkflow::FillCountryNames()
{
    // Overwrites each name, so with an unloaded country list every name would become empty. Call
    // it after the countries have arrived.
    for (TWOCUserAddress& address : User.Addresses)
        address.Country = CountryNameOf(address.CountryIsoCode);
}

void TOrderWorkflow::ShowAfterCDBurnSummary()
{
    if (ReadIntSetting(m_app.Settings, "show_summary_after_cd_burn", 0) == 1)
        m_app.ExecuteAction(kActOrderConfirmation, QString());
}

QString TOrderWorkflow::TempStoresFile() const
{
    // The client id in the file name keeps the files of different clients in this folder apart.
    const QString folder = WithTrailingSeparator(GetAppDataSubFolder(Utf8ToWide(m_app.AppTitle), true));
    return folder + Utf8ToWide(m_app.ClientID) + QStringLiteral("MyBranchesTemp.dat");
}

TOrderWorkflow* AppOrderWorkflow()
{
    TWOCApp* app = GetWOCApp();
    // Null before the application object exists or while it has no workflow, so callers have to
    // test the result.
    return app ? app->OrderWorkflow : nullptr;
}

} // namespace woc
