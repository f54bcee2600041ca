// /wipe/service: the WIPE side of the demo lab (the service address of data/XChg.dat). Every request is one "wipeRequest" envelope whose action
// names the remote method and whose only child is the request container; the answer is the
// answer container under "wipeResponse". The side keeps demo customers and the operator's
// configuration and the demo shop (demo_wipe_shop.h: its shop model, coupons and stores), checks the
// operator, the session and the customer, and answers faults with
// WIPE's codes: 3 no session, 6 a refused request, 102 unknown user, 103 wrong password,
// 105 e-mail address taken.
//
//   POST /wipe/service                                  the service address
//   POST /wipe/control/fault/<action>?code=N&drop=1     body: the message; the action answers so
//   POST /wipe/control/notice                           body: the startSession answer's message
//   GET  /wipe/control/actions                          the actions served, one a line
//   POST /wipe/control/reset                            demo customers, no faults, no sessions
//   POST /wipe/control/hold/<action>                    the action's requests wait until the release
//   POST /wipe/control/release                          every held request goes on; nothing is held
//   POST /wipe/control/price/<productID>?cents=N        the product's first price from now on
//
// Threads: httplib's pool; one lock guards the side's state.
#include "lab_server.h"
#include "routes.h"
#include "demo_wipe_shop.h"
#include "wipe_actions.h"
#include "wipe_wire.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace woc::labserver {

namespace {

// The demo lab's operator and protocol version (data/XChg.dat).
constexpr long kOperatorID = 4711;
// Compared as plain text in startSession, so a client that sends "1.40" is refused just like one
// that sends nothing.
constexpr char kWIPEVersion[] = "1.4";

// The "B" default holds for addresses built in code, such as the demo customer's. ReadCustomer
// overwrites it with whatever the request says, even with an empty text.
struct TAddress {
    std::string Type = "B"; // "B" billing, "S" shipping
    std::string Salutation, FirstName, LastName, CompanyName, Street, ZipCode, City, StateProvince, CountryISOCode,
        PhoneNumber;
};

// EMailAddress is the key of a customer: sessions store it and FindByEMail looks it up ignoring
// case. Name is a second way to log in and is matched exactly.
struct TCustomer {
    std::string Name; // the separate login name
    std::string Password;
    std::string EMailAddress;
    std::string FirstName, LastName, Sex;
    std::vector<TAddress> Addresses;
    bool AcceptNewsletter = false;
    bool AcceptPromotion = false;
    std::string PaybackID, LoyaltyID, CustomerCardID;
};

// What a faulted action answers instead of being run. With Drop set, Code and Message are not
// used.
struct TFault {
    long Code = 0;
    std::string Message;
    bool Drop = false;
};

// Builds a fresh list on each call, so Reset undoes registrations and account changes made since
// the last one.
std::vector<TCustomer> DemoCustomers()
{
    TCustomer anna;
    anna.Name = "aberg";
    anna.Password = "Sommer2026";
    anna.EMailAddress = "anna.berg@example.com";
    anna.FirstName = "Anna";
    anna.LastName = "Berg";
    anna.Sex = "F";
    anna.AcceptNewsletter = true;
    anna.CustomerCardID = "CC-1001";
    TAddress billing;
    billing.Salutation = "Mrs.";
    billing.FirstName = "Anna";
    billing.LastName = "Berg";
    billing.Street = "Lindenweg 12";
    billing.ZipCode = "50667";
    // The two escaped bytes are UTF-8, the charset the answers declare. A hex escape runs on as
    // long as hex digits follow; it ends here because "l" is none. A letter from a to f in that
    // place would need a split literal.
    billing.City = "K\xC3\xB6ln";
    billing.CountryISOCode = "DE";
    billing.PhoneNumber = "0221 123456";
    anna.Addresses.push_back(billing);
    return {anna};
}

struct TCountry {
    const char* ISOCode;
    const char* Name;
};
// Sent by getOpConfiguration in this order, one "countries" element per row.
constexpr TCountry kCountries[] = {
    {"DE", "Germany"},
    {"AT", "Austria"},
    {"CH", "Switzerland"},
};

// What a request container reads like, by the wire rules.
TCustomer ReadCustomer(const TWireNode& user)
{
    // A missing child reads as an empty text or false, so the result cannot tell "not sent" from
    // "sent empty". registerUser and updateUser build on that: they test the fields for emptiness,
    // not for presence.
    TCustomer customer;
    customer.Name = user.ChildText("name");
    customer.Password = user.ChildText("password");
    customer.EMailAddress = user.ChildText("eMailAddress");
    customer.FirstName = user.ChildText("firstname");
    customer.LastName = user.ChildText("lastname");
    customer.Sex = user.ChildText("sex");
    // The addresses are repeated siblings without a list element around them. Their order on the
    // wire is kept and written back the same way by UserAnswer.
    for (const TWireNode* wire : user.ChildrenNamed("addresses")) {
        TAddress address;
        address.Type = wire->ChildText("addressType");
        address.Salutation = wire->ChildText("salutation");
        address.FirstName = wire->ChildText("firstName");
        address.LastName = wire->ChildText("lastName");
        address.CompanyName = wire->ChildText("companyName");
        address.Street = wire->ChildText("street");
        address.ZipCode = wire->ChildText("zipCode");
        address.City = wire->ChildText("city");
        address.StateProvince = wire->ChildText("stateProvince");
        address.CountryISOCode = wire->ChildText("countryISOCode");
        address.PhoneNumber = wire->ChildText("phoneNumber");
        customer.Addresses.push_back(address);
    }
    customer.AcceptNewsletter = user.ChildBool("acceptNewsletter");
    customer.AcceptPromotion = user.ChildBool("acceptPromotion");
    customer.PaybackID = user.ChildText("paybackID");
    customer.LoyaltyID = user.ChildText("loyaltyID");
    customer.CustomerCardID = user.ChildText("customerCardID");
    return customer;
}

class TWIPESide {
public:
    // Reset fills in the demo customers here, so the side is ready before a route can reach it.
    explicit TWIPESide(TLabServer& server) : m_server(server) { Reset(); }

    // Puts customers, sessions, faults, notice, action list and prices back to their start. Held
    // actions are not touched; Release is what ends a hold.
    void Reset()
    {
        std::lock_guard guard(m_lock);
        m_customers = DemoCustomers();
        m_sessions.clear();
        m_faults.clear();
        m_notice = "OK";
        m_actions.clear();
        m_firstPrices.clear();
    }
    // The lab changes a price: the shop models served from now on carry it.
    void SetFirstPrice(long productID, long cents)
    {
        std::lock_guard guard(m_lock);
        // Setting the same product again replaces the earlier price. The id is not checked against
        // the shop, and the entry lasts until Reset.
        m_firstPrices[productID] = cents;
    }
    // The fault stays in force for each later request of that action, since Serve reads it without
    // removing it. A second call for the same action replaces it, and Reset clears it.
    void SetFault(const std::string& action, const TFault& fault)
    {
        std::lock_guard guard(m_lock);
        m_faults[action] = fault;
    }
    // The held actions form a set, so holding one twice still takes a single Release. The action
    // need not have been requested yet.
    void Hold(const std::string& action)
    {
        std::lock_guard guard(m_lock);
        m_held.insert(action);
    }
    // The inner block gives the lock back before the wake-up, so the woken requests can take it at
    // once instead of waiting for this thread.
    void Release()
    {
        {
            std::lock_guard guard(m_lock);
            m_held.clear();
        }
        // Waiters for different actions share one condition variable, and a release ends all
        // holds, so waking a single one would leave the others to their timeout.
        m_released.notify_all();
    }
    void SetNotice(const std::string& text)
    {
        std::lock_guard guard(m_lock);
        m_notice = text;
    }
    // Lists the actions in order of arrival, repeats included. Held and faulted requests are in it
    // as well, because Serve records them first; requests refused as malformed are not.
    std::string Actions() const
    {
        std::lock_guard guard(m_lock);
        std::string text;
        for (const std::string& action : m_actions)
            text += action + "\n";
        return text;
    }

    // Takes a request through its stages: log, parse, envelope check, record, hold, fault,
    // Dispatch. Parsing and the envelope check run before the lock is taken, as they touch none of
    // the shared state.
    void Serve(const httplib::Request& request, httplib::Response& response)
    {
        m_server.Log(request);
        std::unique_ptr<TWireNode> envelope;
        try {
            envelope = ParseWireXML(request.body);
        } catch (const TWireError& e) {
            Answer(response, ErrorAnswer(6, std::string("Malformed request: ") + e.what()));
            return;
        }
        // A missing attribute reads as an empty text, which the next check refuses together with a
        // wrong envelope.
        const std::string action = envelope->Attribute("action");
        // The envelope's name must match in case, unlike the names of the containers and fields.
        // The count of exactly one child is also what allows front() below.
        if (envelope->Name != "wipeRequest" || action.empty() || envelope->Children.size() != 1) {
            Answer(response, ErrorAnswer(6, "Not a wipeRequest with one container"));
            return;
        }
        const TWireNode& payload = *envelope->Children.front();

        // A unique_lock rather than a lock_guard, because the wait has to give the lock up while
        // it sleeps and the fault branch unlocks early.
        std::unique_lock guard(m_lock);
        // Recorded before the hold, so a test can see in the action list that a request has
        // arrived and is waiting. The wait gives up the lock, which lets the control routes and
        // other requests in; the timeout of 100 ms makes the loop look at Stopping() again even if
        // nobody calls Release.
        m_actions.push_back(action);
        // A slow lab, as the customer waits for it: the held request goes on at the release or
        // when the server stops.
        while (m_held.count(action) != 0 && !m_server.Stopping())
            m_released.wait_for(guard, std::chrono::milliseconds(100));
        // Looked up after the wait, so a fault set while the request was held still applies to it.
        if (const auto fault = m_faults.find(action); fault != m_faults.end()) {
            // Copied because, once the lock is gone, SetFault or Reset may change or remove the
            // map's entry.
            const TFault copy = fault->second;
            guard.unlock();
            if (copy.Drop) {
                TCannedAnswer dropped;
                dropped.Drop = true;
                m_server.Serve(dropped, response);
            } else {
                Answer(response, ErrorAnswer(copy.Code, copy.Message));
            }
            return;
        }
        // The lock is still held here, so Dispatch calls run one at a time and may keep pointers
        // into the customers and sessions.
        Answer(response, Dispatch(action, payload));
    }

private:
    // WIPE faults travel with HTTP status 200 too; the client finds the outcome in the errorCode
    // of the body.
    static void Answer(httplib::Response& response, const std::string& body)
    {
        response.status = 200;
        response.set_content(body, "text/xml; charset=UTF-8");
    }

    // Builds the TError container, which carries code, message and version but none of the session
    // fields that the other answers begin with.
    static std::string ErrorAnswer(long code, const std::string& message)
    {
        TWireWriter out;
        out.Open("wipeResponse").Open("TError");
        out.Field("errorCode", code).Field("errorMessage", message).Field("wipeVersion", kWIPEVersion);
        out.Close().Close();
        return out.Text();
    }

    // Writes the fields that open each session-based answer. The caller has to open the container
    // first and add its own fields afterwards. Code is 0 for success; checkCoupon passes the
    // coupon's own code instead.
    static void WriteSessionFields(TWireWriter& out, long code, const std::string& message, const std::string& sessionID,
                                   const std::string& clientName = {}, const std::string& clientVersion = {})
    {
        out.Field("errorCode", code).Field("errorMessage", message).Field("wipeVersion", kWIPEVersion);
        out.Field("opID", kOperatorID).Field("clientName", clientName).Field("clientVersion", clientVersion);
        out.Field("localeID", "de_DE").Field("sessionID", sessionID).Field("clientLogInfo", "");
    }

    // Answers for login, registerUser, getUserInfo and updateUser. Because the password goes out
    // empty and updateUser takes an empty one as "unchanged", a client can send this container
    // back without losing the account's password.
    static std::string UserAnswer(const TCustomer& customer, const std::string& sessionID)
    {
        TWireWriter out;
        out.Open("wipeResponse").Open("TUser");
        WriteSessionFields(out, 0, "", sessionID);
        // The password never goes back to the client.
        out.Field("name", customer.Name).Field("password", "").Field("eMailAddress", customer.EMailAddress);
        out.Field("firstname", customer.FirstName).Field("lastname", customer.LastName).Field("sex", customer.Sex);
        // A customer without addresses gets no "addresses" element at all, not an empty one.
        for (const TAddress& address : customer.Addresses) {
            out.Open("addresses");
            out.Field("addressType", address.Type).Field("salutation", address.Salutation);
            out.Field("firstName", address.FirstName).Field("lastName", address.LastName);
            out.Field("companyName", address.CompanyName).Field("street", address.Street);
            out.Field("zipCode", address.ZipCode).Field("city", address.City);
            out.Field("stateProvince", address.StateProvince).Field("countryISOCode", address.CountryISOCode);
            out.Field("phoneNumber", address.PhoneNumber);
            out.Close();
        }
        out.Flag("acceptNewsletter", customer.AcceptNewsletter).Flag("acceptPromotion", customer.AcceptPromotion);
        out.Field("paybackID", customer.PaybackID).Field("loyaltyID", customer.LoyaltyID);
        out.Field("customerCardID", customer.CustomerCardID);
        out.Open("orderTrackingInfo").Flag("requestInfo", false).Close();
        out.Close().Close();
        return out.Text();
    }

    // className becomes the container's element name: "TUser" for requestNewPassword, "TSession"
    // for starting and closing a session.
    static std::string SessionAnswer(const char* className, const std::string& message, const std::string& sessionID,
                                     const std::string& clientName = {}, const std::string& clientVersion = {})
    {
        TWireWriter out;
        out.Open("wipeResponse").Open(className);
        WriteSessionFields(out, 0, message, sessionID, clientName, clientVersion);
        out.Close().Close();
        return out.Text();
    }

    // Makes 32 hex digits, one draw from 0 to 15 for each; a draw of 11, for example, adds "B". It
    // advances the shared m_random, so the caller must hold the lock.
    std::string NewSessionID()
    {
        static const char digits[] = "0123456789ABCDEF";
        std::uniform_int_distribution<int> pick(0, 15);
        std::string id;
        for (int i = 0; i < 32; ++i)
            id += digits[pick(m_random)];
        return id;
    }

    // An empty address finds nobody, which is how a session without a login ends up with no
    // customer. The pointer leads into m_customers and is good until that vector grows or is
    // reset, so use it under the same lock and do not store it.
    TCustomer* FindByEMail(const std::string& address)
    {
        for (TCustomer& customer : m_customers)
            if (!address.empty() && EqualIgnoringCase(customer.EMailAddress, address))
                return &customer;
        return nullptr;
    }
    // Compares exactly, so "Aberg" does not find "aberg". Names are not checked for being unique;
    // the first customer in the list wins. The pointer has the same limits as the one from
    // FindByEMail.
    TCustomer* FindByName(const std::string& name)
    {
        for (TCustomer& customer : m_customers)
            if (!name.empty() && customer.Name == name)
                return &customer;
        return nullptr;
    }

    // The class the action reads, compared ignoring case as the wire rules do.
    static const char* RequestClass(const std::string& action)
    {
        // An action handled in Dispatch itself needs an entry here, or it is answered as unknown.
        // It needs its own branch there too: updateUser is the fall-through at the end, so a
        // listed action without a branch would run as an update of the account.
        static const std::map<std::string, const char*> classes = {
            {"startSession", "TSession"},   {"closeSession", "TSession"},       {"login", "TUser"},
            {"registerUser", "TUser"},      {"getUserInfo", "TSession"},        {"updateUser", "TUser"},
            {"requestNewPassword", "TUser"}, {"getOpConfiguration", "TSession"},
            {"getShopModel", "TSession"},    {"checkCoupon", "TCouponValidationData"},
            {"getLocationList2", "TLocationSearch"},
        };
        const auto it = classes.find(action);
        return it == classes.end() ? nullptr : it->second;
    }

    // Under the lock.
    std::string Dispatch(const std::string& action, const TWireNode& payload)
    {
        // Actions of other files (orders): a valid session first, then their own checks.
        if (const TWIPEAction* extension = FindWIPEAction(action)) {
            // Only the session is checked here. Its second part is the customer's address and is
            // empty while nobody has logged in, so an action that needs a customer has to test for
            // that itself.
            const auto session = m_sessions.find(payload.ChildText("sessionID"));
            if (session == m_sessions.end())
                return ErrorAnswer(3, "No session");
            return (*extension)(payload, session->first, session->second);
        }
        const char* expected = RequestClass(action);
        if (!expected)
            return ErrorAnswer(6, "Unknown action: " + action);
        // TUser derives from TSession: a session request may come as either.
        if (!EqualIgnoringCase(payload.Name, expected) &&
            !(EqualIgnoringCase(expected, "TSession") && EqualIgnoringCase(payload.Name, "TUser")))
            return ErrorAnswer(6, "Action " + action + " does not read " + payload.Name);

        // Has to come before the session lookup, as the caller has no session yet.
        if (action == "startSession") {
            // The default of -1 covers both a missing opID and one that is not a whole number, so
            // "4711x" is refused like any foreign operator.
            if (payload.ChildInt("opID", -1) != kOperatorID)
                return ErrorAnswer(6, "Unknown operator");
            if (payload.ChildText("wipeVersion") != kWIPEVersion)
                return ErrorAnswer(6, "Unsupported WIPE version");
            const std::string id = NewSessionID();
            // The empty text marks a session in which nobody has logged in; login fills in the
            // address later.
            m_sessions[id] = std::string();
            // The session names the client as it introduced itself (program, affiliate, store);
            // the client's orders carry the session's name on.
            return SessionAnswer("TSession", m_notice, id, payload.ChildText("clientName"),
                                 payload.ChildText("clientVersion"));
        }

        // From here on each action needs a known session, login and registerUser included, so a
        // client starts one first.
        const std::string sessionID = payload.ChildText("sessionID");
        // The iterator is kept because login and updateUser write the customer's address through
        // it.
        const auto session = m_sessions.find(sessionID);
        if (session == m_sessions.end())
            return ErrorAnswer(3, "No session");

        if (action == "closeSession") {
            // This ends the use of the iterator. The answer names no session, since the one it
            // came from is gone.
            m_sessions.erase(session);
            return SessionAnswer("TSession", "", "");
        }
        if (action == "getOpConfiguration") {
            TWireWriter out;
            out.Open("wipeResponse").Open("TOpConfiguration");
            WriteSessionFields(out, 0, "", sessionID);
            for (const TCountry& country : kCountries)
                out.Open("countries").Field("isoCode", country.ISOCode).Field("internationalizedName", country.Name).Close();
            out.Close().Close();
            return out.Text();
        }
        if (action == "getShopModel") {
            // The shop model is the same for every session: the answer carries none, so the
            // client's cache file is the same whichever session fetched it.
            TWireWriter out;
            out.Open("wipeResponse").Open("TShopModel");
            WriteSessionFields(out, 0, "", "");
            // The prices set over the control route go in here, so a change shows from the next
            // getShopModel on without a reset.
            WriteDemoShopModel(out, m_firstPrices);
            out.Close().Close();
            return out.Text();
        }
        if (action == "checkCoupon") {
            // The outcome of the lookup is sent further down; an order without positions is
            // refused first, whatever the code was.
            const TDemoCoupon coupon = FindDemoCoupon(payload.ChildText("couponCode"));
            if (payload.ChildrenNamed("orderPositions").empty())
                return ErrorAnswer(6, "A coupon is checked for an order with positions");
            TWireWriter out;
            out.Open("wipeResponse").Open("TCoupon");
            // A coupon that is turned down still comes back as a TCoupon, not as a TError: its
            // code stands in the usual errorCode and its message appears twice, here and in
            // internationalizedErrorMessage.
            WriteSessionFields(out, coupon.ErrorCode, coupon.Message, sessionID);
            out.Field("code", coupon.Code).Field("value", coupon.Value);
            out.Field("internationalizedErrorMessage", coupon.Message).Field("reductionType", coupon.ReductionType);
            out.Close().Close();
            return out.Text();
        }
        if (action == "getLocationList2") {
            // The five texts make four criteria. Zip "50667" with city "Berlin" counts 1 and is
            // searched; the same zip with a shopID counts 2 and is refused. A request without any
            // criterion counts 0 and goes on to the search.
            const std::string zip = payload.ChildText("zip");
            const std::string city = payload.ChildText("city");
            const std::string shopID = payload.ChildText("shopID");
            const std::string externalID = payload.ChildText("externalID");
            const std::string locationID = payload.ChildText("locationID");
            // The client sends one criterion (zip and city count as one).
            if (int(!zip.empty() || !city.empty()) + int(!shopID.empty()) + int(!externalID.empty()) +
                    int(!locationID.empty()) > 1)
                return ErrorAnswer(6, "Only one search criterion");
            TWireWriter out;
            out.Open("wipeResponse").Open("TLocationSearch");
            WriteSessionFields(out, 0, "", sessionID);
            // The criteria are sent back as received, ahead of the stores found. If there are
            // none, the answer is still a success and simply has no "locations" elements.
            out.Field("locationID", locationID).Field("externalID", externalID).Field("shopID", shopID);
            out.Field("zip", zip).Field("city", city);
            for (const TDemoStore& store : FindDemoStores(zip, city, shopID, externalID, locationID)) {
                out.Open("locations").Field("locationID", store.LocationID).Field("locationName", store.Name);
                out.Field("street", store.Street).Field("zipCode", store.ZipCode).Field("city", store.City);
                out.Field("country", store.Country).Field("eMailAddress", store.EMail);
                out.Field("phoneNumber", store.Phone).Field("faxNumber", store.Fax);
                out.Field("externalID", store.ExternalID).Close();
            }
            out.Close().Close();
            return out.Text();
        }
        if (action == "login") {
            const std::string address = payload.ChildText("eMailAddress");
            // The e-mail address wins when both are sent: an unknown address answers 102 even if
            // the name next to it is right.
            TCustomer* customer = address.empty() ? FindByName(payload.ChildText("name")) : FindByEMail(address);
            if (!customer)
                return ErrorAnswer(102, "Unknown user");
            // Compared exactly, unlike the address. A failed login leaves the session as it was,
            // including an earlier login.
            if (customer->Password != payload.ChildText("password"))
                return ErrorAnswer(103, "Login failed");
            // Keeps the address and not the pointer, because a later registerUser can move the
            // customers in memory. A second login in the same session simply replaces it.
            session->second = customer->EMailAddress;
            return UserAnswer(*customer, sessionID);
        }
        // Creates the account but does not log the session in; until a login follows, getUserInfo
        // in a fresh session answers "Not logged in".
        if (action == "registerUser") {
            TCustomer customer = ReadCustomer(payload);
            if (customer.EMailAddress.empty() || customer.Password.empty())
                return ErrorAnswer(6, "E-mail address and password are required");
            if (FindByEMail(customer.EMailAddress))
                return ErrorAnswer(105, "User exists");
            m_customers.push_back(customer);
            // Answers from the local copy, which stays valid however the vector stores its own.
            return UserAnswer(customer, sessionID);
        }
        // Tells a known address from an unknown one and changes nothing; the stored password stays
        // in force. No login is needed.
        if (action == "requestNewPassword") {
            if (!FindByEMail(payload.ChildText("eMailAddress")))
                return ErrorAnswer(102, "Unknown user");
            return SessionAnswer("TUser", "", sessionID);
        }

        // The rest needs a logged-in customer.
        TCustomer* customer = FindByEMail(session->second);
        // This is the normal case for a session that has not logged in: its address is empty, and
        // FindByEMail finds nobody for that.
        if (!customer)
            return ErrorAnswer(6, "Not logged in");
        if (action == "getUserInfo")
            return UserAnswer(*customer, sessionID);
        // updateUser: the account keeps its password unless a new one comes, and its address
        // unless a free one comes.
        TCustomer update = ReadCustomer(payload);
        // An address that differs only in case counts as the same one, so the stored spelling
        // stays. Without this test the customer's own entry would be found below and the update
        // refused with 105.
        if (!update.EMailAddress.empty() && !EqualIgnoringCase(update.EMailAddress, customer->EMailAddress)) {
            // Checked before anything is written, so a refused update leaves the account
            // untouched.
            if (FindByEMail(update.EMailAddress))
                return ErrorAnswer(105, "User exists");
            // The account and the session have to change together: the session finds its customer
            // by this address, and with the old one the next request would be "Not logged in".
            customer->EMailAddress = update.EMailAddress;
            session->second = update.EMailAddress;
        }
        if (!update.Password.empty())
            customer->Password = update.Password;
        if (!update.Name.empty())
            customer->Name = update.Name;
        // Unlike the three fields above, these are taken over even when empty. A container without
        // "firstname" clears the first name, and one without "addresses" removes the addresses, so
        // a client sends the full record.
        customer->FirstName = update.FirstName;
        customer->LastName = update.LastName;
        customer->Addresses = update.Addresses;
        customer->AcceptNewsletter = update.AcceptNewsletter;
        customer->AcceptPromotion = update.AcceptPromotion;
        customer->PaybackID = update.PaybackID;
        customer->LoyaltyID = update.LoyaltyID;
        customer->CustomerCardID = update.CustomerCardID;
        return UserAnswer(*customer, sessionID);
    }

    // Held by reference, so the server has to outlive this object's use.
    TLabServer& m_server;
    // Guards the members below, the random generator included. It is mutable so that the const
    // Actions() can take it.
    mutable std::mutex m_lock;
    std::vector<TCustomer> m_customers;
    std::map<std::string, std::string> m_sessions; // session id -> the logged-in customer's address
    // Action name to its fault; an action without an entry is served normally.
    std::map<std::string, TFault> m_faults;
    // Names of the actions whose requests wait in Serve.
    std::set<std::string> m_held;
    // Waited on with m_lock; the condition behind it is that m_held no longer names the action.
    std::condition_variable m_released;
    // The message that startSession answers carry.
    std::string m_notice;
    // Grows by one entry for each well-formed request until Reset empties it.
    std::vector<std::string> m_actions;
    std::map<long, long> m_firstPrices; // product id -> cents
    // Seeded once when the object is made and not by Reset, so session ids go on differing after a
    // reset.
    std::mt19937 m_random{std::random_device{}()};
};

} // namespace

// Creates the side and binds the service and control addresses to it. Call it once: the handlers
// hold the bare pointer, and a second call destroys the object that earlier handlers still point
// to.
void RegisterWIPERoutes(TLabServer& server)
{
    // Lives as long as the process: the server's handlers keep a reference.
    static std::unique_ptr<TWIPESide> owner;
    owner = std::make_unique<TWIPESide>(server);
    TWIPESide* side = owner.get();
    httplib::Server& http = server.Http();
    http.Post("/wipe/service", [side](const httplib::Request& request, httplib::Response& response) {
        side->Serve(request, response);
    });
    http.Post(R"(/wipe/control/fault/([A-Za-z]+))", [side](const httplib::Request& request, httplib::Response& response) {
        TFault fault;
        // Without a code the fault is 6, a refused request.
        fault.Code = request.has_param("code") ? std::atol(request.get_param_value("code").c_str()) : 6;
        fault.Message = request.body;
        // Exactly "1" asks for a drop; any other value leaves the fault an ordinary error answer.
        fault.Drop = request.has_param("drop") && request.get_param_value("drop") == "1";
        // matches[1] is the action from the path, as matches[0] would be the whole path. The name
        // is not checked against the served actions.
        side->SetFault(request.matches[1].str(), fault);
        response.set_content("ok", "text/plain");
    });
    http.Post("/wipe/control/notice", [side](const httplib::Request& request, httplib::Response& response) {
        // The body is taken as it is, so an empty one gives an empty message.
        side->SetNotice(request.body);
        response.set_content("ok", "text/plain");
    });
    http.Get("/wipe/control/actions", [side](const httplib::Request&, httplib::Response& response) {
        response.set_content(side->Actions(), "text/plain");
    });
    http.Post(R"(/wipe/control/hold/([A-Za-z0-9]+))", [side](const httplib::Request& request, httplib::Response& response) {
        // Answers at once; what waits is the service request, not this control call.
        side->Hold(request.matches[1].str());
        response.set_content("ok", "text/plain");
    });
    http.Post("/wipe/control/release", [side](const httplib::Request&, httplib::Response& response) {
        side->Release();
        response.set_content("ok", "text/plain");
    });
    http.Post(R"(/wipe/control/price/([0-9]+))", [side](const httplib::Request& request, httplib::Response& response) {
        // Refused instead of read as 0, so a forgotten parameter cannot turn the product's price
        // into nothing.
        if (!request.has_param("cents")) {
            response.status = 400;
            return;
        }
        // For example, price/12?cents=1999 stores 1999 under product 12.
        side->SetFirstPrice(std::atol(request.matches[1].str().c_str()),
                            std::atol(request.get_param_value("cents").c_str()));
        response.set_content("ok", "text/plain");
    });
    http.Post("/wipe/control/reset", [side](const httplib::Request&, httplib::Response& response) {
        side->Reset();
        response.set_content("ok", "text/plain");
    });
}

} // namespace woc::labserver
