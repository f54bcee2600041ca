/*
 * Signs a customer in to the lab's shop and carries the cart straight through to an order.
 * UserLogin drives the path: SendRequest posts the shop login, the answer fills User, Session and
 * CartInfo, a dummy account built from User logs into WIPE, and a copy of the order host's record
 * goes out under that account. The session and order ids then complete the cart address kept in
 * WebCartURL. CheckAborted stands between the steps and turns a cancel into an exception.
 */
#include "ordering/wipe/merlo_wipe.h"

#include "app/core/settings_source.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/ui/url_opener.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/shared/protocol_log_mask.h"
#include "ordering/wipe/wipe_protocol_config.h"

#include <QBuffer>
#include <QUrl>

namespace woc {

namespace {

constexpr char kUserLoginTag[] = "MerloProtocol.UserLogin";
constexpr uint8_t kAppProgressWaitForServer = 3;

// The values every installation of the lab shares; an installation without them cannot order.
QByteArray InstallValue(const char* name)
{
    const QByteArray value = GetInstallConfigValue(QString::fromLatin1(name)).toUtf8();
    if (value.isEmpty())
        throw EWOCException::CreateCode(kErrorGeneral, kUserLoginTag,
                                        QByteArray("The installation names no ") + name);
    return value;
}

QByteArray DummyMailDomain()
{
    QByteArray domain = InstallValue("MerloDummyMailDomain");
    // The entry may be written with or without the '@': shop.example and @shop.example both give
    // @shop.example.
    if (!domain.startsWith('@'))
        domain.prepend('@');
    return domain;
}

} // namespace

void MakeMerloDummyUser(const TMerloUser& merloUser, const QByteArray& countryIsoCode, TWOCUser& user)
{
    // Starts from an empty user: UserLogin also passes order.User, and the customer data copied
    // from the application's record must not stay in it.
    user = TWOCUser();
    user.UserId = merloUser.Name;
    user.Login = merloUser.Name + DummyMailDomain();
    user.EMailAddress = user.Login;
    user.Password = InstallValue("MerloDummyPassword");
    TWOCUserAddress address;
    address.CountryIsoCode = countryIsoCode;
    address.FirstName = "Dummy";
    address.LastName = "Dummy";
    address.Street = "Dummy";
    address.City = "Dummy";
    address.Country = "Dummy";
    address.ZipCode = "00000";
    // TOrderXMLGenerator::Generate refuses a user without an address and reads the first one, so
    // this entry is needed even though it holds placeholders.
    user.Addresses.push_back(address);
}

TMerloWIPE::TMerloWIPE() = default;
TMerloWIPE::TMerloWIPE(const TProtocolContext& context) : TWIPE(context) {}
TMerloWIPE::~TMerloWIPE() = default;

void TMerloWIPE::GetWebCartURL(QByteArray& url) { url = WebCartURL; }

void TMerloWIPE::GetUserData(TWOCUser& user, void*)
{
    // Before a shop login the caller's user stays as it was passed in.
    if (!User)
        return;
    user.UserId = User->Name;
    user.Login = User->Name;
    user.Password = User->Password;
}

void TMerloWIPE::CheckAborted()
{
    if (IsAborted())
        throw EWOCException::CreateCode(kErrorCancelledByUser, kUserLoginTag);
}

std::unique_ptr<TMerloResponse> TMerloWIPE::SendRequest(TMerloRequest& request, const QByteArray& address,
                                                        const TMerloResponseFactory& makeAnswer, bool showProgress)
{
    try {
        if (showProgress)
            PostAppProgress(kAppProgressWaitForServer, {}, [this](QObject*) {
                // OnCancel is looked at when the user cancels, not when the progress is posted, so
                // a handler set or removed in between counts.
                if (OnCancel)
                    OnCancel(0);
            }, -1);
        QByteArray url = address;
        if (url.isEmpty())
            GetServerURL(url);
        const QByteArray text = request.GetXMLLines().join('\n');
        // The request carries the shop password: the log sees it masked.
        LogProtocolMasked(text);
        // Last look before anything is sent. The caller gets an empty pointer instead of an
        // exception and has to tell an abort from an answer itself.
        if (IsAborted())
            return {};
        TINA* transport = Transport ? Transport : GetINA();
        const std::unique_ptr<QBuffer> stream = transport->PostXML(url, text);
        // No stream is treated as an empty answer, which the factory still gets to read.
        const QByteArray answerText = stream ? stream->data() : QByteArray();
        LogProtocolMasked(answerText);
        std::unique_ptr<TMerloResponse> answer =
            makeAnswer ? makeAnswer(answerText) : std::make_unique<TMerloResponse>(answerText);
        // A factory must return an object: the error code is read without a test for none.
        if (answer->Error.Code != 0) {
            const QByteArray message = answer->Error.Message;
            throw EWOCException::CreateFromError(
                MakeWOCError(kErrorServerText, "MerloProtocol", message, QString::fromUtf8(message)));
        }
        return answer;
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "MerloWipe.SendRequest");
    }
}

void TMerloWIPE::UserLogin(const QByteArray& login, const QByteArray& password, bool)
{
    const IProtocolHost* host = Host();
    TMerloLoginRequest request;
    request.OperatorID = GetOperatorID();
    request.User.Name = login;
    request.User.Password = password;
    request.Locale.Country = host ? host->CountryISO() : QByteArray();
    request.Locale.Language = host ? host->LanguageISO() : QByteArray();
    request.Build();

    std::unique_ptr<TMerloResponse> answer = SendRequest(
        request, Settings().SettingValue("merlo_login_url"),
        [](const QByteArray& text) { return std::make_unique<TMerloLoginResponse>(text); }, true);
    // Comes before the cast: after an abort the answer is empty, and the cancel would otherwise be
    // reported as "No login answer".
    CheckAborted();
    auto* loginAnswer = dynamic_cast<TMerloLoginResponse*>(answer.get());
    if (!loginAnswer)
        throw EWOCException::CreateCode(kErrorGeneral, kUserLoginTag, "No login answer");
    loginAnswer->Parse();
    // Stored only now, so a login that failed earlier leaves the previous user, session and cart
    // data in place.
    User = std::make_unique<TMerloUser>(request.User);
    Session = std::make_unique<TMerloSession>(loginAnswer->Session);
    CartInfo = std::make_unique<TMerloCartInfo>(loginAnswer->CartInfo);

    // The WIPE side: the shop user's dummy account, made the first time.
    TWOCUser dummy;
    MakeMerloDummyUser(*User, Host() ? Host()->CountryISO() : QByteArray(), dummy);
    try {
        TWIPE::UserLogin(dummy.Login, dummy.Password, false);
        CheckAborted();
    } catch (const EWOCException& e) {
        // Only an unknown user leads to registration. Other errors, and the cancel raised by
        // CheckAborted inside the try, go on to the caller.
        if (e.Code() != kErrorUnknownUser)
            throw;
        TWIPE::UserRegistration(dummy);
        CheckAborted();
        TWIPE::UserLogin(dummy.Login, dummy.Password, false);
        CheckAborted();
    }

    // The whole cart becomes one WIPE order paid by invoice; the shop settles the rest.
    if (!OrderHost)
        throw EWOCException::CreateCode(kErrorGeneral, kUserLoginTag, "No order host installed");
    // Has to run before the shipping charges are read below, because it renews that list.
    OrderHost->RecalculateCart();
    TWOCOrder& applicationOrder = OrderHost->ApplicationOrder();
    if (applicationOrder.ShippingChargesList.empty())
        throw EWOCException::CreateCode(kErrorIncompleteProduct, kUserLoginTag,
                                        "The shop offers no shipping charges for the cart");
    applicationOrder.ShippingCharges = applicationOrder.ShippingChargesList.front();
    applicationOrder.PaymentInfo.PaymentType = kPaymentBill;
    applicationOrder.OnlineOrder = true;
    OrderHost->ReleaseImageCaches();
    OrderHost->PrepareOrder();
    // The dummy user goes into this copy, so the application's record keeps its own user. The
    // order id for the cart address is read from the copy too.
    TWOCOrder order = applicationOrder;
    MakeMerloDummyUser(*User, Host() ? Host()->CountryISO() : QByteArray(), order.User);
    PostAppProgress(kAppProgressHide, {}, {}, -1);
    OrderHost->SetOrderFilesMade(true);
    try {
        TWIPE::CreateOnlineOrder(order);
    } catch (...) {
        // Cleared on the failing path as well; otherwise the program could no longer be closed.
        OrderHost->SetOrderFilesMade(false);
        throw;
    }
    OrderHost->SetOrderFilesMade(false);
    CheckAborted();

    // The ids go into the address percent-encoded: they cannot change what it points at.
    QByteArray url = CartInfo->URL;
    // A session id "a&b" becomes "a%26b". An id holding the text %OrderID% becomes %25OrderID%25,
    // so the second replacement does not find a placeholder inside it.
    url.replace("%SessionID%", QUrl::toPercentEncoding(QString::fromUtf8(Session->ID)));
    url.replace("%OrderID%", QUrl::toPercentEncoding(QString::fromUtf8(order.OrderId)));
    WebCartURL = url;
    const QUrl page = ToOpenableUrl(QString::fromUtf8(WebCartURL));
    // A refused address raises nothing: the order has been created by now, WebCartURL keeps the
    // text, and the log notes it.
    if (page.isValid() && (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https")))
        OpenUrlWithShell(QString::fromUtf8(WebCartURL));
    else
        LogMessage("MerloProtocol.UserLogin -> the cart page address is no web address; not opened");
}

} // namespace woc
