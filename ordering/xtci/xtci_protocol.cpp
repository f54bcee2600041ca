/*
 * Carries out the account, list and coupon exchanges of the XTCI protocol and works out product
 * prices from the loaded article models. Initialize has to come first, since it creates the
 * XtciConfig that the operations read. An operation gives XTCIExchange a function that fills the
 * request and one that reads the answer; SendXTCIRequest does the sending, and CreateSession finds
 * a server and opens a session for the current key account. Sessions are kept per key account
 * under Lock, which is not held while a session request is under way.
 */
#include "ordering/xtci/xtci_protocol.h"

#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "app/core/settings_source.h"
#include "app/order/order_resume.h"
#include "app/order/protocol_host.h"
#include "app/order/registration_fields.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/shared/protocol_log_mask.h"
#include "ordering/xtci/order_txt_generator.h"
#include "ordering/xtci/xtci_exchange.h"
#include "ordering/xtci/xtci_request.h"
#include "ordering/xtci/xtci_response.h"

#include <QBuffer>

#include <exception>

namespace woc {

namespace {

constexpr uint8_t kProgressShowRequest = 3;

// The records and settings hold UTF-8 bytes while the request setters take wide text, so texts
// pass through here on their way into a request.
QString W(const QByteArray& text)
{
    return Utf8ToWide(text);
}

// host[:port] of an address given with or without scheme, lower case.
QByteArray Authority(const QByteArray& url)
{
    QByteArray rest = url;
    const qsizetype scheme = rest.indexOf("//");
    if (scheme >= 0)
        rest = rest.mid(scheme + 2);
    // Path, query and fragment are cut off whichever comes first, so "Host:8080/ctl?x=1" becomes
    // "host:8080". The port stays part of the result.
    for (const char end : {'/', '?', '#'}) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0)
            rest = rest.left(at);
    }
    return rest.toLower();
}

// The topmost product's id is the product group id by which ModelOfGroup finds the key account.
// The product must not be null.
const QByteArray& GroupIdOf(const TProductItem* product)
{
    const TProductItem* root = product;
    while (root->Parent)
        root = root->Parent;
    return root->Id;
}

// Gives the product's article as an XTCI article and throws when it is of another kind, so the
// price code can use the result without a check.
const TXTCIArticle& XtciArticleOf(const TProductItem* product)
{
    const auto* article = dynamic_cast<const TXTCIArticle*>(&product->GetXchg());
    if (!article)
        throw EWOCException::CreateCode(kErrorGeneral, "XTCI.TXTCI.GetProductPrices",
                                        "no XTCI article for product " + product->GetFullId());
    return *article;
}

} // namespace

// The heading GeneratePriceList starts with before the prices page may replace it.
QString XTCIPriceChangeNotice()
{
    return TranslateText("If prices have changed, price list will be automatically updated upon next successful login.");
}

// Makes the protocol available by its number and its articles by the type name "xtci". It may be
// called repeatedly: what is registered already is left alone.
void RegisterXTCIClasses()
{
    // Checked each time rather than once per process: tests clear the registries between runs.
    if (!IsProtocolClassRegistered(kXTCIProtocolNumber))
        RegisterProtocolClass(kXTCIProtocolNumber, [](const TProtocolContext& context) { return std::make_unique<TXTCI>(context); });
    if (!IsXchgClassRegistered("xtci"))
        RegisterXchgClass("xtci", [] { return std::make_unique<TXTCIArticle>(); });
    // Offline orders write their order text with the generator.
    InstallXTCIOrderTextGenerator();
}

TXTCI::TXTCI() = default;
TXTCI::TXTCI(const TProtocolContext& context) : TProtocol(context) {}
TXTCI::~TXTCI() = default;

// ---- Slots: configuration ----

void TXTCI::Initialize(const TXMLDocument* exchangeSettings)
{
    TProtocol::Initialize(exchangeSettings);
    // Replaces the whole configuration, so what an earlier discovery stored in it, such as the
    // current server, is gone and the next session looks for a server again.
    XtciConfig = std::make_unique<TXTCIProtocolConfig>(exchangeSettings);
    // The hosts are noted now, because InitXtciServers later overwrites XtciConfig->Servers with
    // the list from the answer. HostAllowed needs the addresses of the settings and not those a
    // server has named.
    m_configuredHosts.clear();
    for (const TXTCIServer& server : XtciConfig->Servers)
        m_configuredHosts << Authority(server.ControllerURL);
}

void TXTCI::GetServerURL(QByteArray& url)
{
    // The first server of the list, which is the configured one until a discovery replaces the
    // list. Before Initialize the address is empty.
    url = XtciConfig && !XtciConfig->Servers.empty() ? XtciConfig->Servers.front().ControllerURL : QByteArray();
}

int32_t TXTCI::GetOperatorID()
{
    // Before Initialize there is no configuration, and -1 says so.
    return XtciConfig ? XtciConfig->MasterKeyAccountId : -1;
}

bool TXTCI::IsAborted()
{
    // A pending cancel is taken in before the flag is read, so the checks inside the download
    // loops notice one that came meanwhile.
    TakeAbortRequest();
    return Aborted.load();
}

void TXTCI::SetExpoModeFolder(const QString& folder)
{
    ExpoFolder = WideToUtf8(folder);
}

// Depends on a current server having been found. InitXtciServers runs before that and passes the
// address of the server it is trying instead.
QByteArray TXTCI::DtdBase() const
{
    return XtciConfig->CurrentServer.DtdURL;
}

// Host and port must both agree with a configured address; upper and lower case make no
// difference. The comparison is by text: "host" and "host:80" count as different.
bool TXTCI::HostAllowed(const QByteArray& controllerUrl) const
{
    return m_configuredHosts.contains(Authority(controllerUrl));
}

// ---- Sessions ----

QByteArray TXTCI::GetSessionId()
{
    // An empty result means that the current key account has no session; CreateSession goes by
    // that when it decides whether to open one.
    std::lock_guard guard(Lock);
    for (const TXTCISession& session : Sessions)
        if (session.KeyAccountId == XtciConfig->CurrentKeyAccount.Id)
            return session.SessionId;
    return {};
}

// Keeps one entry per key account by overwriting an existing one. It takes no lock itself:
// NewSession calls it while holding Lock, and another caller has to do the same.
void TXTCI::SetSessionId(const QByteArray& keyAccountId, const QByteArray& sessionId)
{
    for (TXTCISession& session : Sessions)
        if (session.KeyAccountId == keyAccountId) {
            session.SessionId = sessionId;
            return;
        }
    Sessions.push_back(TXTCISession{sessionId, keyAccountId});
}

void TXTCI::ClearSession()
{
    std::lock_guard guard(Lock);
    for (TXTCISession& session : Sessions)
        if (session.KeyAccountId == XtciConfig->CurrentKeyAccount.Id) {
            // The key account id is emptied along with the session id, so the entry no longer
            // matches the account and the next SetSessionId adds a new one.
            session.SessionId.clear();
            session.KeyAccountId.clear();
            return;
        }
}

// Sends one request and returns the parsed answer. Null means the user cancelled, before sending
// or while waiting, and callers must test for it. An error reported by the server is raised as an
// exception. The url parameter serves the discovery, which has no current server yet.
std::unique_ptr<TXTCIResponse> TXTCI::SendXTCIRequest(bool useSSL, const TXTCIRequest& request, bool showProgress,
                                                      const QByteArray& url)
{
    try {
        if (showProgress)
            PostAppProgress(kProgressShowRequest, {}, [this](QObject*) {
                if (OnCancel)
                    OnCancel(0);
            }, -1);
        const QByteArray text = request.GetXMLText();
        LogProtocolMasked(text);
        // The scheme is put in front here, so the addresses are expected without one: a
        // ControllerURL "host/ctl" is sent to over https or http depending on useSSL.
        const QByteArray target = (useSSL ? "https://" : "http://")
                                  + (url.isEmpty() ? XtciConfig->CurrentServer.ControllerURL : url);
        if (IsAborted())
            return nullptr;
        // A transport set on the protocol takes precedence over the common one.
        TINA* transport = Transport ? Transport : GetINA();
        const std::unique_ptr<QBuffer> answer = transport->PostXML(target, text);
        // No answer at all is treated as an empty one and goes through the same parsing.
        const QByteArray data = answer ? answer->data() : QByteArray();
        LogProtocolMasked(data);
        // A cancel while the request was under way: the answer is not used.
        if (IsAborted())
            return nullptr;
        auto response = TXTCIResponse::CreateFromStream(data);
        if (response->IsServerError()) {
            TWOCError error;
            response->ReadErrorRecord(error);
            // Code 0 stands for "no error" elsewhere, for example in CreateSession. A server error
            // without a code therefore gets a general communication error, so that it cannot pass
            // for success.
            if (error.Code == 0)
                error = MakeWOCError(kErrorServerCommunication, "XTCI.TXTCIResponse", "server_error");
            response.reset();
            throw EWOCException::CreateFromError(error);
        }
        return response;
    } catch (...) {
        ReraiseTagged("XTCI.TXTCI.SendXTCIRequest");
    }
}

// Asks the configured servers in turn which server to use and stores the answer as the current
// server and the new list. A failure is not raised but kept as the last error; CreateSession
// notices it by the current server still being empty and raises it from there.
void TXTCI::InitXtciServers(bool showProgress)
{
    try {
        // Over TLS when the settings ask for it; over plain HTTP the answer may only name the
        // configured hosts, since it redirects every later request (the login included).
        bool useSSL = false;
        TXTCIServerList servers;
        {
            // Copied under the lock, so the loop can wait for servers without holding it and is
            // not disturbed when the list is replaced.
            std::lock_guard guard(Lock);
            useSSL = XtciConfig->UseSSL;
            servers = XtciConfig->Servers;
        }
        for (size_t i = 0; i < servers.size(); ++i) {
            TXTCIXtci2Request request(servers[i].DtdURL);
            request.SetClientName(W(XtciConfig->SoftwareName));
            request.SetClientVersion(W(XtciConfig->SoftwareVersion));
            request.SetServerProtocol(W(XtciConfig->ProtocolVersion));
            std::unique_ptr<TXTCIResponse> response;
            try {
                response = SendXTCIRequest(useSSL, request, showProgress, servers[i].ControllerURL);
            } catch (const std::exception&) {
                // A server that cannot be reached is passed over as long as another follows. With
                // three servers, failures of the first two are dropped and that of the third is
                // reported.
                if (i + 1 == servers.size())
                    throw;
                continue;
            }
            // Null is a cancel and no failure, so nothing is raised for it.
            if (!response)
                continue;
            // This stands outside the inner try: a server that answers with an error ends the
            // discovery, and the servers after it are not asked.
            response->CheckError();
            TXTCIServer current;
            TXTCIServerList list;
            response->ReadServerInfo(current);
            response->ReadServerList(list);
            // An answer naming no server would leave nothing to send to, and its list would
            // replace the configured servers for every later discovery.
            if (current.ControllerURL.isEmpty())
                throw EWOCException::CreateCode(kErrorCommunication, "XTCI.TXTCI.InitXtciServers",
                                                "the discovery answer names no server");
            if (!useSSL) {
                // The current server and the whole list are checked before anything is stored, so
                // a single host outside the configuration rejects the complete answer and leaves
                // the settings as they were.
                QByteArrayList named{current.ControllerURL};
                for (const TXTCIServer& server : list)
                    named << server.ControllerURL;
                for (const QByteArray& address : named)
                    if (!HostAllowed(address))
                        throw EWOCException::CreateCode(kErrorGeneral, "XTCI.TXTCI.InitXtciServers",
                                                        "the server list names a host not configured: " + address);
            }
            // Both are stored under one lock, so another thread holding it cannot see the new
            // server together with the old list.
            std::lock_guard guard(Lock);
            XtciConfig->CurrentServer = current;
            XtciConfig->Servers = list;
            return;
        }
    } catch (...) {
        SetLastWOCErrorFromException(std::current_exception(), "XTCI.TXTCI.InitXtciServers");
    }
}

void TXTCI::NewSession(bool showProgress)
{
    // The session is the key account's that is current now; the cart calculation may select
    // another while the request is under way.
    QByteArray keyAccountId;
    {
        std::lock_guard guard(Lock);
        keyAccountId = XtciConfig->CurrentKeyAccount.Id;
    }
    TXTCISessionRequest request(DtdBase());
    request.SetKeyaccId(W(keyAccountId));
    request.SetClientName(W(XtciConfig->SoftwareName));
    request.SetClientVersion(W(XtciConfig->SoftwareVersion));
    request.SetClientId(XtciConfig->ClientId);
    request.SetServerProtocol(W(XtciConfig->ProtocolVersion));
    // The host may be missing, in which case the request goes out without the affiliate's details.
    const IProtocolHost* host = Host();
    const QByteArray affiliate = host ? host->AffiliateID() : QByteArray();
    if (!affiliate.isEmpty()) {
        request.SetSoftwareSource(QStringLiteral("DL"));
        request.SetDistributionChannel(W(affiliate));
    }
    const auto response = SendXTCIRequest(XtciConfig->UseSSL, request, showProgress);
    // After a cancel the account simply stays without a session; no error is raised.
    if (!response)
        return;
    response->CheckError();
    // Without an id no session was opened: every later request would go out without one.
    const QByteArray sessionId = response->ReadOcsid();
    if (sessionId.isEmpty())
        throw EWOCException::CreateCode(kErrorCommunication, "XTCI.TXTCI.NewSession",
                                        "the session answer holds no session id");
    std::lock_guard guard(Lock);
    SetSessionId(keyAccountId, sessionId);
}

// Makes sure that a server is known and that the current key account has a session, in this order,
// because the session request is sent to the current server. With renew the existing session id is
// dropped first. After a cancel it returns without an error and possibly without a session.
void TXTCI::CreateSession(bool renew, bool showProgress)
{
    try {
        if (renew)
            ClearSession();
        // One creation at a time; Lock itself is taken only around the state, never over a
        // request: the main thread's cart calculation takes it and must not wait for a server.
        std::lock_guard creating(m_sessionCreation);
        // Holds Lock just for reading the address. It is asked twice, before the discovery and
        // after it, to see whether one was found.
        const auto noServer = [this] {
            std::lock_guard guard(Lock);
            return XtciConfig->CurrentServer.ControllerURL.isEmpty();
        };
        if (noServer()) {
            // Cleared so that the last error read after the discovery comes from this attempt and
            // not from something earlier.
            ClearLastWOCError();
            InitXtciServers(showProgress);
            // No server answered: its failure is the session's.
            if (noServer() && !IsAborted()) {
                TWOCError error = GetLastWOCError();
                if (error.Code == 0)
                    error = MakeWOCError(kErrorCommunication, "XTCI.TXTCI.InitXtciServers", "no XTCI server answered");
                throw EWOCException::CreateFromError(error);
            }
        }
        // Tested while m_sessionCreation is held: a second thread that waited there finds the id
        // the first one has stored and does not open another session.
        if (GetSessionId().isEmpty() && !IsAborted())
            NewSession(showProgress);
    } catch (...) {
        ReraiseTagged("XTCI.TXTCI.CreateSession");
    }
}

// The session id is dropped when the server's answer has been read. In the other cases it stays,
// and later requests of this key account go on using it.
void TXTCI::CloseSession(bool normal)
{
    const TXTCIAnswer answer = XTCIExchange<TXTCIEndSessionRequest>(
        *this, {"XTCI.TXTCI.CloseSession", TXTCISessionUse::Current, true, 0, TXTCIFailure::KeepOnly},
        [&](TXTCIEndSessionRequest& request) { request.SetMode(normal); }, [](TXTCIResponse&) {});
    if (answer == TXTCIAnswer::Read)
        ClearSession();
}

// ---- Account operations ----

void TXTCI::UserLogin(const QByteArray& login, const QByteArray& password, bool)
{
    // A customer already logged in is no failure.
    XTCIExchange<TXTCILoginRequest>(
        *this, {"XTCI.TXTCI.UserLogin", TXTCISessionUse::Renew, true, kErrorAlreadyLoggedIn},
        [&](TXTCILoginRequest& request) {
            request.SetLogin(W(login));
            request.SetPwd(W(password));
        },
        [](TXTCIResponse&) {});
}

namespace {

// Shared by registration and data change, so both send the same set of fields. The customer's
// login goes out as the e-mail address.
void FillUserRequest(TXTCIUseraddRequest& request, const TWOCUser& user)
{
    // The first address is the one sent; a customer without addresses gives empty address fields.
    const TWOCUserAddress address = user.Addresses.empty() ? TWOCUserAddress{} : user.Addresses.front();
    request.SetEmail(W(user.Login));
    request.SetPwd(W(user.Password));
    request.SetSecQuestion(W(user.SecurityQuestion));
    request.SetSecAnswer(W(user.SecurityAnswer));
    request.SetSalutation(W(address.Salutation));
    request.SetTitle(W(address.Title));
    request.SetFirstname(W(address.FirstName));
    request.SetLastname(W(address.LastName));
    request.SetStreet(W(address.Street));
    request.SetZip(W(address.ZipCode));
    request.SetCity(W(address.City));
    request.SetCityPart(W(address.CityPart));
    request.SetCountry(W(address.Country));
    request.SetIsoCountry(W(address.CountryIsoCode));
    request.SetPhone(W(address.Phone));
    request.SetCellularphone(W(address.MobilePhone));
    request.SetCompanyName(W(address.CompanyName));
    request.SetStateProvince(W(address.StateProvince));
    request.SetCustomerCard(W(user.CustomerCardId));
    request.SetFax(W(address.Fax));
    request.SetImei(W(user.Imei));
    request.SetFavoriteLocId(W(user.FavoriteLocationId));
    request.SetAcceptNewsLetter(user.AcceptNewsletter);
}

// Empties what the user-data answer fills in. The password the customer logged in with and the
// customer's choices kept by the program (automatic login, addresses stored locally, separate
// shipping address, promotion consent, tracking, payback and loyalty ids) are no server data: a
// login followed by a saved settings page would otherwise forget the stored login.
void ClearServerUserData(TWOCUser& user)
{
    user.UserId.clear();
    user.EMailAddress.clear();
    user.Login.clear();
    user.SecurityQuestion.clear();
    user.SecurityAnswer.clear();
    user.AcceptNewsletter = false;
    user.CustomerCardId.clear();
    user.Imei.clear();
    user.FavoriteLocationId.clear();
    user.Addresses.clear();
}

// Appends addresses until there are at least count and leaves existing ones alone. The kind of a
// new address is its position: an empty list filled to 2 gets the kinds 0 and 1. GetUserData and
// UsesShippingAddress take position 1 as the shipping address.
void EnsureAddresses(TWOCUser& user, size_t count)
{
    while (user.Addresses.size() < count) {
        TWOCUserAddress address;
        address.Kind = static_cast<int32_t>(user.Addresses.size());
        user.Addresses.push_back(address);
    }
}

} // namespace

// Runs in a renewed session, whereas UpdateUserData stays in the current one.
void TXTCI::UserRegistration(TWOCUser& user)
{
    XTCIExchange<TXTCIUseraddRequest>(
        *this, {"XTCI.TXTCI.UserRegistration", TXTCISessionUse::Renew},
        [&](TXTCIUseraddRequest& request) { FillUserRequest(request, user); }, [](TXTCIResponse&) {});
}

void TXTCI::UpdateUserData(TWOCUser& user)
{
    // A failed change is raised: the customer must not believe the data were stored.
    XTCIExchange<TXTCIUserchangeRequest>(
        *this, {"XTCI.TXTCI.UpdateUserData", TXTCISessionUse::Current},
        [&](TXTCIUserchangeRequest& request) { FillUserRequest(request, user); }, [](TXTCIResponse&) {});
}

void TXTCI::GetUserData(TWOCUser& user, void*)
{
    // Two requests in sequence: the first brings the customer's data with the billing address, the
    // second the shipping address. The second is sent only if the first was read.
    const TXTCIAnswer info = XTCIExchange<TXTCIUserInfoRequest>(
        *this, {"XTCI.TXTCI.GetUserData.UserInfoRequest", TXTCISessionUse::Current},
        [](TXTCIUserInfoRequest& request) { request.SetOrderTxt(true); },
        [&](TXTCIResponse& response) {
            // Filled in a copy: an answer that fails half-way leaves the customer's record as it was.
            TWOCUser read = user;
            // Emptied before reading, so values of the customer who was loaded before cannot
            // remain beside the new ones.
            ClearServerUserData(read);
            read.Login = response.ReadUserText("email");
            read.SecurityQuestion = response.ReadUserText("sec_question");
            read.SecurityAnswer = response.ReadUserText("sec_answer");
            // The address list has just been emptied, so both entries are new. They are created
            // together, before the reference to the first is taken, since a growing list could
            // move its elements and leave the reference dangling.
            EnsureAddresses(read, 2);
            TWOCUserAddress& a = read.Addresses[0];
            a.Salutation = response.ReadUserText("salutation");
            a.FirstName = response.ReadUserText("firstname");
            a.LastName = response.ReadUserText("lastname");
            a.CompanyName = response.ReadUserText("company_name");
            a.Street = response.ReadUserText("street");
            // The answer has the street as one text; name and house number are split from it here,
            // and the full text is kept beside them.
            a.StreetName = ExtractStreetName(a.Street);
            a.HouseNumber = ExtractHouseNumber(a.Street);
            a.ZipCode = response.ReadUserText("zip");
            a.City = response.ReadUserText("city");
            a.Country = response.ReadUserText("country");
            a.CountryIsoCode = response.ReadUserText("iso_country");
            a.EMail = response.ReadUserText("email");
            a.Phone = response.ReadUserText("phone");
            a.MobilePhone = response.ReadUserText("cellularphone");
            a.Fax = response.ReadUserText("fax");
            a.StateProvince = response.ReadUserText("state_province");
            read.AcceptNewsletter = response.ReadUserAcceptNewsLetter();
            read.CustomerCardId = response.ReadUserText("customer_card");
            read.Imei = response.ReadUserText("imei");
            read.FavoriteLocationId = response.ReadUserText("favorite_loc_id");
            read.UserId = response.ReadUserText("user_id");
            user = read;
        });
    if (info != TXTCIAnswer::Read)
        return;
    EnsureAddresses(user, 2);
    XTCIExchange<TXTCIAddressInfoRequest>(
        *this, {"XTCI.TXTCI.GetUserData.AddressInfoRequest", TXTCISessionUse::Current},
        [](TXTCIAddressInfoRequest& request) { request.SetType(true); },
        [&](TXTCIResponse& response) {
            const QByteArray first = response.ReadAddressText("firstname");
            const QByteArray last = response.ReadAddressText("lastname");
            const QByteArray street = response.ReadAddressText("street");
            const QByteArray city = response.ReadAddressText("city");
            // Without a first name, last name, street and city there is no usable shipping
            // address. The second entry then stays as the first step left it, empty, and is not
            // filled in part.
            if (first.isEmpty() || last.isEmpty() || street.isEmpty() || city.isEmpty())
                return;
            TWOCUserAddress& a = user.Addresses[1];
            a.Salutation = response.ReadAddressText("salutation");
            a.FirstName = first;
            a.LastName = last;
            a.CompanyName = response.ReadAddressText("company_name");
            a.Street = street;
            a.StreetName = ExtractStreetName(street);
            a.HouseNumber = ExtractHouseNumber(street);
            a.ZipCode = response.ReadAddressText("zip");
            a.City = city;
            a.Country = response.ReadAddressText("country");
            a.CountryIsoCode = response.ReadAddressText("iso_country");
            a.Phone = response.ReadAddressText("phone");
            a.MobilePhone = response.ReadAddressText("cellularphone");
            a.Fax = response.ReadAddressText("fax");
            a.StateProvince = response.ReadAddressText("state_province");
        });
}

void TXTCI::GetUserSecurityQuestion(TWOCUser& user)
{
    // Works from the login name in the record alone and changes nothing but the security question.
    XTCIExchange<TXTCISecQuestionRequest>(
        *this, {"XTCI.TXTCI.GetUserSecurityQuestion", TXTCISessionUse::Open},
        [&](TXTCISecQuestionRequest& request) { request.SetLogin(W(user.Login)); },
        [&](TXTCIResponse& response) { user.SecurityQuestion = response.ReadSecurityQuestion(); });
}

void TXTCI::RequestNewUserPassword(const QByteArray& loginName, const QByteArray& answer)
{
    // Sends the customer's answer to the security question for the given login, in a renewed
    // session. The exchange returns no password; the caller learns of a refusal through the
    // exception.
    XTCIExchange<TXTCISecAnswerRequest>(
        *this, {"XTCI.TXTCI.RequestNewUserPassword", TXTCISessionUse::Renew},
        [&](TXTCISecAnswerRequest& request) {
            request.SetLogin(W(loginName));
            request.SetSecAnswer(W(answer));
        },
        [](TXTCIResponse&) {});
}

// ---- List queries and the coupon check ----

void TXTCI::GetCountryList(TWOCCountryList& countries)
{
    XTCIExchange<TXTCICountryListRequest>(
        *this, {"XTCI.TXTCI.GetCountryList", TXTCISessionUse::Open},
        [](TXTCICountryListRequest&) {},
        [&](TXTCIResponse& response) {
            // Read into a local list and assigned at the end, so an answer that fails half-way
            // leaves the caller's list unchanged. The store, payment and card lists below are read
            // the same way.
            TWOCCountryList list;
            response.ReadCountryList(list);
            countries = list;
        });
}

void TXTCI::GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode, const QByteArray&,
                               const QByteArray&, const QByteArray&, const QByteArray& city)
{
    // A failure is raised (and kept as the last error): an empty list is no answer.
    static const char tag[] = "XTCI.TXTCI.GetPickupStoreList";
    // A search without zip code and city asks for the complete store list, which the settings have
    // to permit.
    const bool allowEmpty = Settings().BoolSetting("storesearch_allow_empty_searchstring", false);
    if (zipCode.isEmpty() && city.isEmpty() && !allowEmpty) {
        // The failure is recorded first and the recorded error is then thrown, so the exception
        // and the last error say the same.
        const TWOCError error = SetLastWOCErrorFromException(
            EWOCException::CreateCode(kErrorGeneral, tag, {}, QStringLiteral("\"Zip\" or \"Country\" Empty")), tag);
        throw EWOCException::CreateFromError(error);
    }
    XTCIExchange<TXTCILocationListRequest>(
        *this, {tag, TXTCISessionUse::Open, true, 0, TXTCIFailure::RaiseAndKeep},
        [&](TXTCILocationListRequest& request) {
            // One criterion is sent: with a zip code and a city both given, the zip code decides
            // and the city is left out. The last branch is reached just when the settings allow an
            // empty search.
            if (!zipCode.isEmpty())
                request.SetZip(W(zipCode));
            else if (!city.isEmpty())
                request.SetCity(W(city));
            else
                request.SetAll(true);
        },
        [&](TXTCIResponse& response) {
            TWOCPickupStoreList list;
            response.ReadPickupStoreList(list);
            stores = list;
        });
}

// The order is not looked at, which is why IsPaymentAllowedForDelivery can pass an empty one.
void TXTCI::GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder&)
{
    XTCIExchange<TXTCIPaymentinfoRequest>(
        *this, {"XTCI.TXTCI.GetPaymentInfoList", TXTCISessionUse::Open, true, 0, TXTCIFailure::RaiseAndKeep},
        [](TXTCIPaymentinfoRequest&) {},
        [&](TXTCIResponse& response) {
            TWOCPaymentInfoList list;
            response.ReadPaymentInfoList(list);
            payments = list;
        });
}

void TXTCI::GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes)
{
    // "No credit cards" is an answer: the list is empty.
    const TXTCIAnswer answer = XTCIExchange<TXTCICreditcardsRequest>(
        *this,
        {"XTCI.TXTCI.GetCreditCardTypeList", TXTCISessionUse::Open, true, kErrorNoCreditCards,
         TXTCIFailure::RaiseAndKeep},
        [](TXTCICreditcardsRequest&) {},
        [&](TXTCIResponse& response) {
            TWOCCreditCardTypeList list;
            response.ReadCreditCardTypeList(list);
            cardTypes = list;
        });
    // A tolerated error brings no list to read, so cards left from an earlier call are removed
    // here.
    if (answer == TXTCIAnswer::Tolerated)
        cardTypes.clear();
}

void TXTCI::CheckCoupon(TWOCCoupon& coupon)
{
    XTCIExchange<TXTCICouponcheckRequest>(
        *this, {"XTCI.TXTCI.CheckCoupon"},
        [&](TXTCICouponcheckRequest& request) {
            request.SetCouponId(W(coupon.Code));
            request.SetCondition(true);
        },
        [&](TXTCIResponse& response) {
            // Checks the code with the server and, on success, enters value, article and
            // validation in the coupon. An answer without an article or without a price row counts
            // as an unknown coupon and is raised before the coupon has been changed.
            std::unique_ptr<TXTCIArticle> article = response.ReadCoupons();
            if (!article || article->PriceInfos.empty())
                throw EWOCException::CreateCode(kErrorCouponUnknown, "XTCI.TXTCI.CheckCoupon", "no article");
            article->CurrentPriceInfo = article->PriceInfos.front();
            coupon.Value = article->CurrentPriceInfo.Price;
            coupon.ResetMark = false;
            coupon.Validated = true;
            // A coupon article without properties is worth a plain amount; with properties,
            // further conditions belong to it.
            coupon.PlainValue = article->CouponProperties == nullptr;
            std::lock_guard guard(Lock);
            // The plain pointer is taken before the article is moved into the list. It stays valid
            // because the move passes on the ownership and not the object.
            coupon.Article = article.get();
            m_couponArticles.push_back(std::move(article)); // the coupon refers to it while the protocol lives
        });
}

void TXTCI::CheckComplexCoupon(TComplexCouponCheck&)
{
    RaiseNotSupported("XTCI.CCC");
}

// ---- Price queries ----

TXTCIArticleModel& TXTCI::ModelOfGroup(const QByteArray& productGroupId) const
{
    // Finds the group's key account and then that account's model. An unloaded model raises an
    // error, so callers need no null check. The reference is good until the models are rebuilt.
    TXTCIArticleModel* model = FindArticleModel(XtciConfig->GetKeyAccountIdOfGroup(productGroupId));
    if (!model)
        throw EWOCException::CreateCode(kErrorGeneral, "XTCI.TXTCI",
                                        "Can not find XTCIArticleModel for ProductGroupID: " + productGroupId);
    return *model;
}

// Gives the normal price first and then one price per discount level of the group's key account.
// An empty list is returned for a product that just groups others; a product without a normal
// price raises an error.
void TXTCI::GetProductPrices(const TProductItem* product, TPrices& prices)
{
    std::lock_guard guard(Lock);
    const TXTCIArticleModel& model = ModelOfGroup(GroupIdOf(product));
    // A product that only groups its sub-products (a print size offered in several papers) has
    // no article of its own or of a group above it: its sub-products carry the prices.
    if (dynamic_cast<const TXTCIArticle*>(&product->GetXchg()) == nullptr && product->HasChildren()) {
        prices.clear();
        return;
    }
    const TXTCIArticle& article = XtciArticleOf(product);
    TXTCIArtPriceInfo row;
    row.DiscountLevel = -1; // tells a missing row
    article.FindPriceInfoForLevel(0, row);
    // Without a normal price the product cannot be priced: 0 would sell it for nothing.
    if (row.DiscountLevel != 0)
        throw EWOCException::CreateCode(kErrorIncompleteProduct, "XTCI.TXTCI.GetProductPrices",
                                        "no price for level 0: " + product->GetFullId());
    TPrices result{TPriceEntry{row.Price, false}};
    // With a normal price of 0.19 and levels 1 and 2 at 0.15 and 0.12 the result is 0.19, 0.15,
    // 0.12, the last two marked as discount prices. If level 2 is missing, 0.15 appears twice. The
    // list thus stays one longer than the levels, which GetQuantityPrice depends on when it uses
    // the level as index.
    if (model.HasDiscountLevels())
        for (const TXTCIHomogMin& level : model.DiscountLevels) {
            article.FindPriceInfoForLevel(level.Level, row); // a missing level repeats the last price
            result.push_back(TPriceEntry{row.Price, true});
        }
    // Assigned last, so an error on the way leaves the caller's prices as they were.
    prices = result;
}

// The prices of GetProductPrices without the discount mark, in the same order, so index 0 is still
// the normal price.
void TXTCI::GetPriceList(const TProductItem* product, TPriceList& list)
{
    TPrices prices;
    GetProductPrices(product, prices);
    list.clear();
    for (const TPriceEntry& entry : prices)
        list.push_back(entry.Price);
}

// Lists the quantity steps without the normal price: two levels here belong to three prices in
// GetPriceList. The same HasDiscountLevels test is used in GetProductPrices, so the two lists fit
// together.
void TXTCI::GetDiscountLevels(const QByteArray& productGroupId, TDiscountLevelList& levels)
{
    const TXTCIArticleModel& model = ModelOfGroup(productGroupId);
    levels.clear();
    if (model.HasDiscountLevels())
        for (const TXTCIHomogMin& level : model.DiscountLevels)
            levels.push_back(TDiscountLevel{level.Level, level.MinQuantity});
}

// ---- Fixed answers ----

double TXTCI::GetPaymentFee(uint8_t, double)
{
    return 0;
}

// Only the reference to the article is given up; the object stays in m_couponArticles, where other
// copies of the coupon may still refer to it. ResetMark and Validated are not changed.
void TXTCI::ResetCoupon(TWOCCoupon& coupon)
{
    coupon.Article = nullptr;
    coupon.Code.clear();
    coupon.Value = 0;
    coupon.PlainValue = true;
}

bool TXTCI::HasMixedOrderGroups(TWOCOrder&)
{
    return false;
}

bool TXTCI::IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB)
{
    // Letter case is ignored, so "Prints" and "prints" are the same order group.
    return QString::localeAwareCompare(W(groupA).toLower(), W(groupB).toLower()) == 0;
}

// Leaves the caller's list as it is.
void TXTCI::GetShippingChargesList(TWOCShippingChargesList&)
{
}

bool TXTCI::SupportsShippingAddress(TDeliveryType deliveryType)
{
    return deliveryType == dtPostalDelivery || deliveryType == dtPickupAtStore;
}

// Tells whether the order goes to a separate shipping address. The customer must have asked for
// one, the payment must be by credit card or debit, and the fields required at registration must
// be filled in for the second address.
bool TXTCI::UsesShippingAddress(TWOCOrder order)
{
    const TWOCUser& user = order.User;
    if (!user.SeparateShippingAddress)
        return false;
    if (order.PaymentInfo.PaymentType != kPaymentCreditCard && order.PaymentInfo.PaymentType != kPaymentDebit)
        return false;
    // A missing second address is treated as an empty one, so it fails as soon as one of the five
    // fields is required.
    const TWOCUserAddress address = user.Addresses.size() > 1 ? user.Addresses[1] : TWOCUserAddress{};
    const uint32_t required = GetRequiredRegistrationFields();
    // The position in this array is the bit number in the mask of required fields, so the order
    // must not be changed. With a mask of 4 (bit 2) an empty street gives false, while an empty
    // city is accepted.
    const QByteArray* fields[] = {&address.LastName, &address.FirstName, &address.Street, &address.ZipCode,
                                  &address.City};
    for (int bit = 0; bit < 5; ++bit)
        if (fields[bit]->isEmpty() && (required & (1u << bit)))
            return false;
    return true;
}

// Starts from the defaults, so features not set here keep the default value whatever the caller
// passed in.
void TXTCI::GetProtocolFeatures(TProtocolFeatures& features)
{
    features = TProtocolFeatures{};
    features.SecurityQuestion = true;
    features.BillingAddress = true;
    features.OrderResume = true;
}

// Asks the server for the payment list on each call, so it takes a request and can raise that
// request's errors. A payment type may occur in several entries; one of them naming the delivery
// type is enough.
bool TXTCI::IsPaymentAllowedForDelivery(uint8_t paymentType, TDeliveryType deliveryType)
{
    TWOCPaymentInfoList payments;
    GetPaymentInfoList(payments, TWOCOrder{});
    for (const TWOCPaymentInfo& info : payments)
        if (info.PaymentType == paymentType)
            for (const TDeliveryType type : info.DeliveryTypes)
                if (type == deliveryType)
                    return true;
    return false;
}

float TXTCI::GetBaseFee(int32_t, const QByteArray&)
{
    return 0;
}

} // namespace woc
