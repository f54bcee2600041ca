/*
 * Talks to the WIPE server: opens and closes the session, logs customers in, registers and updates
 * them, and fetches the operator's configuration. A request container is put into an envelope,
 * posted as XML, read back as a container and checked for the server's error code, so a refusal
 * reaches the caller as an exception, while an abort before sending gives an empty answer. The
 * session comes first, because its ID is copied into later requests. Session, user data and
 * operator configuration are held once per process as shared pointers behind one lock and are
 * replaced as a whole.
 */
#include "ordering/wipe/wipe_protocol.h"

#include "app/core/app_settings.h"
#include "app/core/settings_source.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/shared/protocol_log_mask.h"
#include "ordering/wipe/swp_serializer.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_shop_model.h"

#include <QBuffer>

namespace woc {

namespace {

// ---- The process-wide objects ----

std::mutex g_objectsLock;
// Shared by all protocol objects of the process and accessed under g_objectsLock. Several holders
// may use the object behind a pointer at once, so changes are made on a copy or before the object
// is stored.
std::shared_ptr<wipe::TSession> g_currentSession;
std::shared_ptr<wipe::TUser> g_currentUserData;
std::shared_ptr<wipe::TOpConfiguration> g_operatorConfig;

// Returns a pointer copied under the lock, so the caller's object stays alive even if another
// thread replaces or clears the global right after.
template <class T>
std::shared_ptr<T> Load(const std::shared_ptr<T>& object)
{
    std::lock_guard guard(g_objectsLock);
    return object;
}

template <class T>
void Store(std::shared_ptr<T>& object, std::shared_ptr<T> value)
{
    std::lock_guard guard(g_objectsLock);
    object = std::move(value);
}

// ---- Settings ----

bool UseSeparateLoginName(const ISettingsSource& settings)
{
    return settings.BoolSetting("use_separate_login_name", false);
}
bool LoginWithDummyAccountSetting(const ISettingsSource& settings)
{
    return settings.BoolSetting("login_with_dummyaccount", false);
}
// No default: an installation that logs in through dummy accounts supplies it. Never logged.
QByteArray DummyAccountPassword(const ISettingsSource& settings)
{
    return settings.SettingValue("dummy_account_password");
}

// ---- Errors ----

struct TCodeMapping {
    int32_t WIPECode;
    int32_t ProgramCode;
    bool WithDetail;
};

// Searched from the top by MapWIPEError. Several server codes may share one program code, as 103
// and 104 do, and 203, 300 and 302 count as success just like 0. The last column tells whether the
// server's own text goes into the error.
constexpr TCodeMapping kCodeTable[] = {
    {0, kErrorNone, false},
    {3, kErrorNoSession, false},
    {6, kErrorServerRefused, true},
    {102, kErrorUnknownUser, false},
    {103, kErrorLoginFailed, false},
    {104, kErrorLoginFailed, false},
    {105, kErrorUserExists, false},
    {106, kErrorUserExists, false},
    {200, kErrorCardDataInvalid, false},
    {201, kErrorCardTypeUnsupported, false},
    {202, kErrorDebitDataInvalid, false},
    {203, kErrorNone, false},
    {204, kErrorPaymentDeclined, false},
    {205, kErrorPaymentCancelled, false},
    {206, kErrorPaymentProvider, false},
    {300, kErrorNone, false},
    {301, kErrorStoreInvalid, false},
    {302, kErrorNone, false},
    {303, kErrorCouponUsed, false},
    {304, kErrorCouponReserved, false},
    {305, kErrorNoOrderDeclared, false},
    {500, kErrorOrderNotProcessed, false},
    {5555, kErrorServerText, true},
};

// Progress kind of a request waiting for the server's answer.
constexpr uint8_t kAppProgressWaitForServer = 3;

constexpr char kCheckTag[] = "WIPE.TWIPE.CheckWIPEError";
constexpr char kSendRequestTag[] = "WIPE.TWIPE.InvokeRemoteMethod.SendRequest";

void CopyAddressToWire(const TWOCUserAddress& address, wipe::TUserAddress& wire)
{
    wire.salutation = address.Salutation;
    wire.firstName = address.FirstName;
    wire.lastName = address.LastName;
    wire.companyName = address.CompanyName;
    wire.street = address.Street;
    wire.zipCode = address.ZipCode;
    wire.city = address.City;
    wire.stateProvince = address.StateProvince;
    wire.countryISOCode = address.CountryIsoCode;
    wire.phoneNumber = address.Phone;
}

void CopyAddressFromWire(const wipe::TUserAddress& wire, TWOCUserAddress& address, bool shipping)
{
    address.Kind = shipping ? 1 : 0;
    address.Salutation = wire.salutation;
    address.FirstName = wire.firstName;
    address.LastName = wire.lastName;
    address.CompanyName = wire.companyName;
    address.Street = wire.street;
    // The server sends street and house number as one string, so the two separate fields are cut
    // out of it here.
    address.StreetName = ExtractStreetName(wire.street);
    address.HouseNumber = ExtractHouseNumber(wire.street);
    address.ZipCode = wire.zipCode;
    address.City = wire.city;
    address.CountryIsoCode = wire.countryISOCode;
    address.Phone = wire.phoneNumber;
    address.StateProvince = wire.stateProvince;
}

} // namespace

// ---- Free functions ----

TWOCError MapWIPEError(int32_t wipeCode, const QByteArray& serverMessage)
{
    // Success gives an empty error, a listed code gives the program's code, and an unknown code
    // keeps its number and the server's text. So 204 becomes kErrorPaymentDeclined without the
    // text, and 999 stays 999 with it.
    for (const TCodeMapping& mapping : kCodeTable) {
        if (mapping.WIPECode != wipeCode)
            continue;
        if (mapping.ProgramCode == kErrorNone)
            return {};
        if (mapping.WithDetail)
            return MakeWOCError(mapping.ProgramCode, kCheckTag, serverMessage, Utf8ToWide(serverMessage));
        return MakeWOCError(mapping.ProgramCode, kCheckTag);
    }
    return MakeWOCError(wipeCode, kCheckTag, serverMessage, Utf8ToWide(serverMessage));
}

void CheckWIPEError(const wipe::TWIPEMainContainer* answer)
{
    if (!answer)
        return;
    const TWOCError error = MapWIPEError(answer->errorCode, answer->errorMessage);
    if (error.Code != kErrorNone)
        throw EWOCException::CreateFromError(error);
}

std::shared_ptr<wipe::TSession> GetCurrentWIPESession() { return Load(g_currentSession); }
std::shared_ptr<wipe::TUser> GetCurrentWIPEUserData() { return Load(g_currentUserData); }
std::shared_ptr<wipe::TOpConfiguration> GetWIPEOperatorConfig() { return Load(g_operatorConfig); }

std::shared_ptr<wipe::TSession> RequireWIPESession(const char* tag)
{
    std::shared_ptr<wipe::TSession> session = GetCurrentWIPESession();
    if (!session)
        throw EWOCException::CreateCode(kErrorNoSession, tag);
    return session;
}

void ClearWIPEProcessObjects()
{
    {
        // The inner block ends the lock before the shop model is cleared, so that call runs
        // without it. The mutex is not recursive: code that holds it must not call Load or Store.
        std::lock_guard guard(g_objectsLock);
        g_currentSession.reset();
        g_currentUserData.reset();
        g_operatorConfig.reset();
    }
    SetCurrentWIPEShopModel({});
}

// ---- TWIPE ----

TWIPE::TWIPE() = default;
TWIPE::TWIPE(const TProtocolContext& context) : TProtocol(context) {}
TWIPE::~TWIPE() = default;

void TWIPE::Initialize(const TXMLDocument* exchangeSettings)
{
    TProtocol::Initialize(exchangeSettings);
    ProtocolConfig = std::make_unique<TWIPEProtocolConfig>(exchangeSettings);
    // The operator's locale is only a fallback for when none is set after the base class has run,
    // hence the order of these steps.
    if (Locale.isEmpty())
        Locale = ProtocolConfig->Operator.Locale;
}

void TWIPE::GetServerURL(QByteArray& url)
{
    url = ProtocolConfig ? ProtocolConfig->CurrentServer.ServiceURL : QByteArray();
}

int32_t TWIPE::GetOperatorID() { return ProtocolConfig ? ProtocolConfig->Operator.ID : 0; }

bool TWIPE::IsAborted()
{
    // Comes before the flags are read, so whatever this call sets already counts in the same
    // check.
    TakeAbortRequest();
    return Aborted.load() || Cancelled.load();
}

std::unique_ptr<TSWPResponse> TWIPE::SendRequest(const TSWPRequest& request, const QByteArray& progressText,
                                                 bool showProgress)
{
    return RunTagged(kSendRequestTag, [&] {
        if (showProgress) {
            // The callback is copied into the progress handler, so the handler does not depend on
            // this protocol object still existing when the user cancels.
            const auto onCancel = OnCancel;
            PostAppProgress(kAppProgressWaitForServer, progressText,
                            [onCancel](QObject*) {
                                if (onCancel)
                                    onCancel(0);
                            },
                            -1);
        }
        if (!ProtocolConfig)
            throw EWOCException::CreateCode(kErrorGeneral, kSendRequestTag, "The WIPE protocol has no settings");
        const QByteArray text = request.XMLText();
        // The indented copies are made for the log only: not while it is off.
        LogProtocolMasked([&text] { return FormatXMLUtf8(text); });
        TINA* transport = Transport ? Transport : GetINA();
        const std::unique_ptr<QBuffer> answer = transport->PostXML(ProtocolConfig->CurrentServer.ServiceURL, text);
        const QByteArray answerText = answer ? answer->data() : QByteArray();
        LogProtocolMasked([&answerText] {
            try {
                return FormatXMLUtf8(answerText);
            } catch (...) {
                return answerText; // no XML: logged as it came, and refused just below
            }
        });
        return std::make_unique<TSWPResponse>(answerText);
    });
}

TWIPEContainerPtr TWIPE::InvokeRemoteMethod(const QByteArray& action, const TWIPEContainer& request,
                                            const QByteArray& progressText, bool showProgress)
{
    // After an abort the result is an empty pointer, not an exception, so a caller that uses the
    // answer must test it first.
    if (IsAborted())
        return {};
    const TSWPSerializer payload(request);
    const TSWPRequest envelope(action, payload);
    const std::unique_ptr<TSWPResponse> response = SendRequest(envelope, progressText, showProgress);
    TWIPEContainerPtr answer = RunTagged(kSendRequestTag, [&] {
        if (response->Payload.IsNull())
            throw EWOCException::CreateCode(kErrorCommunication, kSendRequestTag, "The answer holds no container");
        return TSWPDeserializer(response->Payload).Result;
    });
    // Only a main container carries the server's answer code: any other answer would pass
    // every request unchecked as a success.
    const auto* checked = dynamic_cast<const wipe::TWIPEMainContainer*>(answer.get());
    if (!checked)
        throw EWOCException::CreateCode(kErrorCommunication, kSendRequestTag,
                                        "Unexpected answer container " + answer->ClassInfo().ClassName);
    // Runs before the answer is handed out, so a refused request ends in an exception and its
    // container reaches no caller.
    CheckWIPEError(checked);
    return answer;
}

// With renew, the stored session is dropped and a new one requested; without it, an existing
// session is kept and nothing is sent. An abort makes it return quietly, so the callers check
// IsAborted themselves afterwards.
void TWIPE::CreateSession(bool renew, bool showProgress)
{
    RunTagged("WIPE.TWIPE.CreateSession", [&] {
        if (IsAborted())
            return;
        std::shared_ptr<wipe::TSession> session;
        {
            // Held during the whole request, so a second caller waiting here with renew off finds
            // the finished session and returns instead of starting another. Where both locks are
            // taken, SessionLock comes before g_objectsLock; the opposite order could deadlock.
            std::lock_guard sessionGuard(SessionLock);
            if (renew)
                Store(g_currentSession, {});
            if (GetCurrentWIPESession())
                return;
            if (!ProtocolConfig)
                throw EWOCException::CreateCode(kErrorNoSession, "WIPE.TWIPE.CreateSession",
                                                "The WIPE protocol has no settings");
            wipe::TSession request;
            request.opID = ProtocolConfig->Operator.ID;
            request.localeID = ProtocolConfig->Operator.Locale;
            request.wipeVersion = ProtocolConfig->WIPEVersion;
            request.clientName = ProtocolConfig->GetClientName(Host());
            request.clientVersion = ProtocolConfig->ClientVersion;
            session = WIPEAnswerAs<wipe::TSession>(
                InvokeRemoteMethod("startSession", request, "Connecting to server.", showProgress),
                "WIPE.TWIPE.CreateSession");
            if (!session)
                return;
            Store(g_currentSession, session);
        }
        // The lock is left before the main window shows the notice: the customer may take time.
        if (session->errorCode == 0 && !session->errorMessage.isEmpty() && session->errorMessage != "OK") {
            // A text other than "OK" in a successful answer is a notice for the customer. The
            // message carries the address of this local copy, which is valid only until the call
            // returns, so a receiver that needs the text longer has to copy it.
            QByteArray notice = session->errorMessage;
            SendWOCMessage(kMainWindowReceiverName, kServerNoticeMessage, reinterpret_cast<intptr_t>(&notice));
        }
    });
}

void TWIPE::CloseSession(bool)
{
    RunTagged("WIPE.TWIPE.CloseSession", [&] {
        const std::shared_ptr<wipe::TSession> session = GetCurrentWIPESession();
        if (!session)
            return;
        // An abort gives no answer, and the stored session then stays.
        if (!InvokeRemoteMethod("closeSession", *session, {}, true))
            return;
        std::lock_guard sessionGuard(SessionLock);
        // Comparing and clearing are one step under the lock: a new session stored by another
        // thread while the request was under way must survive. Store cannot be used here, since it
        // would lock the same non-recursive mutex again.
        std::lock_guard guard(g_objectsLock);
        if (g_currentSession == session)
            g_currentSession.reset();
    });
}

std::shared_ptr<wipe::TUser> TWIPE::NewSessionUser() const
{
    auto user = std::make_shared<wipe::TUser>();
    if (const std::shared_ptr<wipe::TSession> session = GetCurrentWIPESession()) {
        user->sessionID = session->sessionID;
        user->wipeVersion = session->wipeVersion;
    }
    return user;
}

void TWIPE::UserLogin(const QByteArray& login, const QByteArray& password, bool requestTrackingInfo)
{
    RunTagged("WIPE.TWIPE.UserLogin", [&] {
        // A login starts a new session even if one is stored. The stored user data are replaced
        // only once the server has accepted the login; after a refusal or an abort the earlier
        // data remain.
        CreateSession(true, true);
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TUser> request = NewSessionUser();
        if (UseSeparateLoginName(Settings()))
            request->name = login;
        else
            request->eMailAddress = login;
        request->password = password;
        request->orderTrackingInfo = std::make_shared<wipe::TOrderTrackingInfo>(requestTrackingInfo);
        auto answer = WIPEAnswerAs<wipe::TUser>(
            InvokeRemoteMethod("login", *request, "Verfifying your login information.", true), "WIPE.TWIPE.UserLogin");
        if (answer)
            Store(g_currentUserData, std::move(answer));
    });
}

void TWIPE::RegisterUser(const wipe::TUser& user)
{
    // The answer is not used, because a refusal arrives as an exception from InvokeRemoteMethod.
    RunTagged("W.TW.IUR", [&] {
        if (!IsAborted())
            InvokeRemoteMethod("registerUser", user, "Performing user registration.", true);
    });
}

// Only registers: no login follows and no user data are stored, so the caller has to log in
// separately.
void TWIPE::UserRegistration(TWOCUser& user)
{
    RunTagged("WIPE.TWIPE.UserRegistration", [&] {
        CreateSession(true, true);
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TUser> request = NewSessionUser();
        FillUserContainer(user, *request, false, true);
        RegisterUser(*request);
    });
}

// The pointer is never read through; a non-null value merely asks for a fresh fetch from the
// server.
void TWIPE::GetUserData(TWOCUser& user, void* spare) { GetUserDataEx(user, spare != nullptr); }

void TWIPE::GetUserDataEx(TWOCUser& user, bool force)
{
    RunTagged("WIPE.TWIPE.GetUserData", [&] {
        if (IsAborted())
            return;
        std::shared_ptr<wipe::TUser> data = GetCurrentWIPEUserData();
        if (force || !data) {
            const std::shared_ptr<wipe::TSession> session = GetCurrentWIPESession();
            if (!session)
                throw EWOCException::CreateCode(kErrorNoSession, "WIPE.TWIPE.GetUserData");
            auto answer = WIPEAnswerAs<wipe::TUser>(
                InvokeRemoteMethod("getUserInfo", *session, "Requesting user data from the server.", true),
                "WIPE.TWIPE.GetUserData");
            // After an abort there is no answer: the data fetched before stay.
            if (!answer)
                return;
            // Done before Store, so the shared object already holds the customer's own address and
            // need not change once others can see it.
            if (LoginWithDummyAccountSetting(Settings()))
                answer->eMailAddress = ExtractAngleAddress(answer->eMailAddress);
            Store(g_currentUserData, answer);
            data = std::move(answer);
        } else if (LoginWithDummyAccountSetting(Settings())) {
            // The stored answer of the login still names the dummy account; the record gets the
            // customer's own address, the shared answer stays as it came.
            auto copy = std::make_shared<wipe::TUser>(*data);
            copy->eMailAddress = ExtractAngleAddress(copy->eMailAddress);
            data = std::move(copy);
        }
        ReadUserContainer(*data, user, true);
    });
}

void TWIPE::UpdateUserData(TWOCUser& user)
{
    RunTagged("WIPE.TWIPE.UpdateUserData", [&] {
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TUser> request = NewSessionUser();
        FillUserContainer(user, *request, false, true);
        if (LoginWithDummyAccountSetting(Settings())) {
            // Must come after FillUserContainer, which has written the customer's password and
            // login into these two fields; the dummy account's values replace them.
            request->password = DummyAccountPassword(Settings());
            request->eMailAddress = MakeDummyMailAddress(user.Login, Host() ? Host()->ClientID() : QByteArray());
        }
        // The stored user data do not change here. GetUserDataEx with force brings them up to
        // date, as LoginWithDummyAccount does.
        InvokeRemoteMethod("updateUser", *request, "Updateing your user data.", true);
    });
}

void TWIPE::LoginWithDummyAccount(TWOCUser& user)
{
    IProtocolHost* host = Host();
    const QByteArray storedLogin = host ? host->LoginName() : QByteArray();
    // The login name stored by the host goes first; the one in the user record counts only when
    // there is no host or its name is empty.
    const QByteArray login =
        MakeDummyMailAddress(storedLogin.isEmpty() ? user.Login : storedLogin, host ? host->ClientID() : QByteArray());
    const QByteArray password = DummyAccountPassword(Settings());
    try {
        // For a known account the order matters: log in, send the local record, then read it back
        // with force, because the data stored at login are older than the update.
        UserLogin(login, password, user.RequestTrackingInfo);
        UpdateUserData(user);
        GetUserDataEx(user, true);
        if (host)
            host->SetLoginName(user.Login);
        return;
    } catch (const EWOCException& e) {
        if (e.Code() != kErrorUnknownUser)
            throw;
    }
    // The server does not know the account yet: make it, then log in.
    try {
        CreateSession(true, true);
        const std::shared_ptr<wipe::TUser> request = NewSessionUser();
        FillUserContainer(user, *request, false, true);
        // These two lines again have to follow FillUserContainer, so that the account is
        // registered under the same address and password that the login below uses.
        request->eMailAddress = login;
        request->password = password;
        RegisterUser(*request);
        if (host)
            host->SetLoginName(ExtractAngleAddress(request->eMailAddress));
    } catch (const EWOCException& e) {
        // Only the server's "user exists" is that; a broken connection or another refusal
        // keeps its own code, so the customer is not told to pick another address.
        if (e.Code() == kErrorUserExists)
            throw EWOCException::CreateFromException(e, "W.TW.DLWDA");
        throw;
    }
    // Stands outside the try blocks, so a refusal of this second login goes straight to the caller
    // and does not lead to another registration. It opens one more session.
    UserLogin(login, password, false);
}

void TWIPE::GetUserSecurityQuestion(TWOCUser&) { RaiseNotSupported("WIPE.GUSQ"); }

void TWIPE::RequestNewUserPassword(const QByteArray& eMailAddress, const QByteArray&)
{
    RunTagged("WIPE.TWIPE.RequestNewUserPassword", [&] {
        CreateSession(false, true);
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TUser> request = NewSessionUser();
        request->eMailAddress = eMailAddress;
        InvokeRemoteMethod("requestNewPassword", *request, "Asking for new password.", true);
    });
}

void TWIPE::InitializeWIPEOpConfig()
{
    RunTagged("WIPE.TWIPE.InitializeWIPEOpConfig", [&] {
        CreateSession(false, true);
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TSession> session = GetCurrentWIPESession();
        if (!session)
            throw EWOCException::CreateCode(kErrorNoSession, "WIPE.TWIPE.InitializeWIPEOpConfig");
        auto answer = WIPEAnswerAs<wipe::TOpConfiguration>(InvokeRemoteMethod("getOpConfiguration", *session, {}, true),
                                                       "WIPE.TWIPE.InitializeWIPEOpConfig");
        if (answer)
            Store(g_operatorConfig, std::move(answer));
    });
}

void TWIPE::GetCountryList(TWOCCountryList& countries)
{
    RunTagged("WIPE.TWIPE.GetCountryList", [&] {
        // Fetched on first need and then kept, so later calls send no request. The caller's list
        // is cleared only once a configuration is there, so an abort leaves it as it was.
        if (!GetWIPEOperatorConfig())
            InitializeWIPEOpConfig();
        const std::shared_ptr<wipe::TOpConfiguration> config = GetWIPEOperatorConfig();
        if (!config)
            return; // aborted
        countries.clear();
        for (const auto& country : config->countries)
            if (country)
                countries.push_back({country->internationalizedName, country->isoCode});
    });
}

// ---- The user record on the wire ----

void TWIPE::FillUserContainer(const TWOCUser& user, wipe::TUser& container, bool withTracedOrders,
                              bool withAddresses) const
{
    // With separate login names both values are sent. Otherwise the login is itself the e-mail
    // address, and EMailAddress of the record is ignored. ReadUserContainer mirrors this choice,
    // and the two must stay in step.
    if (UseSeparateLoginName(Settings())) {
        container.eMailAddress = user.EMailAddress;
        container.name = user.Login;
    } else {
        container.eMailAddress = user.Login;
    }
    container.password = user.Password;
    // One that the caller has set is kept; otherwise it is created, because requestInfo is written
    // in any case.
    if (!container.orderTrackingInfo)
        container.orderTrackingInfo = std::make_shared<wipe::TOrderTrackingInfo>();
    container.orderTrackingInfo->requestInfo = user.RequestTrackingInfo;
    container.acceptNewsletter = user.AcceptNewsletter;
    container.acceptPromotion = user.AcceptPromotion;
    container.customerCardID = user.CustomerCardId;
    container.paybackID = user.PaybackId;
    container.loyaltyID = user.LoyaltyId;
    if (withTracedOrders && !user.TracedOrders.empty()) {
        wipe::TTracedOrderArray orders;
        for (const TWOCTracedOrder& traced : user.TracedOrders) {
            auto order = std::make_shared<wipe::TTracedOrder>();
            order->orderID = traced.OrderId;
            order->orderDate = traced.OrderDate;
            order->numberOfProducts = traced.NumberOfProducts;
            order->totalOrderValue = traced.TotalOrderValue;
            order->paymentID = traced.PaymentId;
            order->shippingID = traced.ShippingId;
            order->orderStatus = traced.OrderStatus;
            orders.push_back(std::move(order));
        }
        container.orderTrackingInfo->tracedOrders = std::move(orders);
    }
    // The address list goes by position: index 0 is billing, which also supplies the customer's
    // name, and index 1 is shipping. An empty list leaves the container's names and addresses
    // alone.
    if (withAddresses && !user.Addresses.empty()) {
        const TWOCUserAddress& billing = user.Addresses.front();
        container.firstname = billing.FirstName;
        container.lastname = billing.LastName;
        container.addresses.clear();
        auto wireBilling = std::make_shared<wipe::TUserAddress>();
        wireBilling->addressType = "B";
        CopyAddressToWire(billing, *wireBilling);
        container.addresses.push_back(std::move(wireBilling));
        // Both conditions are needed: the flag alone does not prove that a second entry exists,
        // and a second entry without the flag is not sent.
        if (user.SeparateShippingAddress && user.Addresses.size() > 1) {
            auto wireShipping = std::make_shared<wipe::TUserAddress>();
            wireShipping->addressType = "S";
            CopyAddressToWire(user.Addresses[1], *wireShipping);
            container.addresses.push_back(std::move(wireShipping));
        }
    }
}

void TWIPE::ReadUserContainer(const wipe::TUser& container, TWOCUser& user, bool withAddresses) const
{
    if (UseSeparateLoginName(Settings())) {
        user.Login = container.name;
        user.EMailAddress = container.eMailAddress;
    } else {
        user.Login = container.eMailAddress;
    }
    // An answer without a password must not wipe the one already in the record. Traced orders
    // below are treated the same way: an empty list from the server keeps the local one.
    if (!container.password.isEmpty())
        user.Password = container.password;
    if (container.orderTrackingInfo) {
        user.RequestTrackingInfo = container.orderTrackingInfo->requestInfo;
        if (!container.orderTrackingInfo->tracedOrders.empty()) {
            user.TracedOrders.clear();
            for (const auto& order : container.orderTrackingInfo->tracedOrders) {
                if (!order)
                    continue;
                user.TracedOrders.push_back({order->orderID, order->orderDate, order->numberOfProducts,
                                             order->totalOrderValue, order->paymentID, order->shippingID,
                                             order->orderStatus});
            }
        }
    }
    // Copied as they come, so an empty ID from the server clears the local one.
    user.AcceptNewsletter = container.acceptNewsletter;
    user.AcceptPromotion = container.acceptPromotion;
    user.CustomerCardId = container.customerCardID;
    user.PaybackId = container.paybackID;
    user.LoyaltyId = container.loyaltyID;
    // The local addresses are cleared only when the server has sent some.
    if (!withAddresses || container.addresses.empty())
        return;
    ClearUserAddresses(user);
    for (const auto& wire : container.addresses) {
        if (!wire)
            continue;
        // Any type other than "S" counts as billing; with several of one kind, the last one wins.
        if (wire->addressType != "S") {
            if (user.Addresses.empty())
                user.Addresses.resize(1);
            CopyAddressFromWire(*wire, user.Addresses[0], false);
        } else {
            // If the shipping address comes first, the resize also creates an empty billing entry
            // at index 0, which a later billing address fills. The positions thus do not depend on
            // the order in the answer.
            if (user.Addresses.size() < 2)
                user.Addresses.resize(2);
            CopyAddressFromWire(*wire, user.Addresses[1], true);
        }
    }
}

} // namespace woc
