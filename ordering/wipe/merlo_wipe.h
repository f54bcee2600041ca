#pragma once
// The order protocol of installations for the Merlo lab (protocol number 6): WIPE with the lab's
// own web shop in front. The customer signs in with the shop account through the shop's login
// service; the program then logs into WIPE with a dummy account made from the shop login
// (registering it the first time), sends the whole cart as one WIPE order paid by invoice, and
// opens the shop's cart page, where the customer settles payment and delivery.
//
// The dummy account's password and e-mail domain are the same for every installation of the
// lab (a second installation must reach the same account), so they come from the installation
// file (Install.cfg: MerloDummyPassword, MerloDummyMailDomain), never from code, and are never
// logged. The cart page address comes from the login service's answer: only a web address
// (http or https) is opened, through the program's one URL opener, with the ids percent-encoded.
//
// Threads: the login runs in an order interface worker; the application's order record is
// reached through the order host the program installs.

#include "ordering/wipe/merlo_messages.h"
#include "ordering/wipe/wipe_protocol.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace woc {

inline constexpr uint8_t kMerloProtocolNumber = 6;

// What the Merlo login does with the application's order: the program wires it to the order
// workflow and the cart, tests install a fake.
class IMerloOrderHost {
public:
    virtual ~IMerloOrderHost() = default;
    // The cart priced again (its shipping charges list included).
    virtual void RecalculateCart() = 0;
    // The application's order record.
    virtual TWOCOrder& ApplicationOrder() = 0;
    virtual void ReleaseImageCaches() = 0;
    // Fills the order record for an order (no folder given).
    virtual void PrepareOrder() = 0;
    // While set, the program may not be closed.
    virtual void SetOrderFilesMade(bool made) = 0;
};

// The dummy account of a shop user: UserId := Name; Login and EMailAddress := Name + the mail
// domain (the WIPE login of the account, so registration and later logins name it the same
// whichever login setting is on); Password := the dummy password; one address whose names,
// street, city and country are "Dummy", zip code "00000", country code the given one (the
// application's).
void MakeMerloDummyUser(const TMerloUser& merloUser, const QByteArray& countryIsoCode, TWOCUser& user);

class TMerloWIPE : public TWIPE {
public:
    TMerloWIPE();
    explicit TMerloWIPE(const TProtocolContext& context);
    ~TMerloWIPE() override;

    // The cart page address of the last order.
    void GetWebCartURL(QByteArray& url) override;
    // Shop login, WIPE login of the dummy account (registered on "unknown user"), the cart as
    // one WIPE order, then the shop's cart page opened. Raises 112 "MerloProtocol.UserLogin"
    // when cancelled between the steps.
    void UserLogin(const QByteArray& login, const QByteArray& password, bool requestTrackingInfo) override;
    // The shop login's name and password; nothing before a login.
    void GetUserData(TWOCUser& user, void* spare) override;

    // Posts the request (the WIPE service address for an empty address), logs it masked, reads
    // the answer with the factory; an answer code other than 0 raises 8888 with the service's
    // message, source and tag "MerloProtocol". Failures are re-tagged "MerloWipe.SendRequest".
    // None after an abort.
    using TMerloResponseFactory = std::function<std::unique_ptr<TMerloResponse>(const QByteArray& answer)>;
    std::unique_ptr<TMerloResponse> SendRequest(TMerloRequest& request, const QByteArray& address,
                                                const TMerloResponseFactory& makeAnswer, bool showProgress);

    std::unique_ptr<TMerloSession> Session;
    std::unique_ptr<TMerloCartInfo> CartInfo;
    std::unique_ptr<TMerloUser> User;
    QByteArray WebCartURL;
    // Not owned; installed by the program.
    IMerloOrderHost* OrderHost = nullptr;

private:
    void CheckAborted();
};

} // namespace woc
