// The Merlo lab's web shop: its login service, which checks a shop customer and answers a shop
// session and the address of the shop's cart page, and that cart page, on which the customer
// settles payment and delivery of the order the program placed through WIPE.
//
//   POST /merlo/login                           body: a "login_request"; answers "login_response"
//   GET  /merlo/cart/<session>?order=<id>       the cart page of the session
//   POST /merlo/control/error?code=N            body: the message; the next login answers so
//   GET  /merlo/control/log                     "login <name> <session> operator=<id|none> password=<yes|no>" a line
//   POST /merlo/control/reset                   demo customers, no error, empty log
//
// Threads: httplib's pool; one lock guards the side's state.
#include "lab_server.h"
#include "routes.h"
#include "wipe_wire.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace woc::labserver {

namespace {

// The shop's customers: login name and password.
std::map<std::string, std::string> DemoShopCustomers()
{
    return {{"jdoe", "Kiefer77"}, {"mmeier", "Rhein2026"}};
}

// Handles each source character once, so the ampersand of an inserted entity is not escaped again:
// a&b<c becomes a&amp;b&lt;c. Apostrophes pass through, so the result fits element text and
// attributes in double quotes, not those in single quotes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The handlers run in several threads and share one object of this class. The customers, the
// pending error, the log and the session counter are touched under m_lock only; m_server and
// m_https are set once and read without it.
class TMerloSide {
public:
    explicit TMerloSide(TLabServer& server, bool https) : m_server(server), m_https(https) { Reset(); }

    // Also gives the constructor its first state. The session counter stays as it is, so a session
    // id is not handed out twice: when MS3 was the last one, the first login after a reset gets
    // MS4.
    void Reset()
    {
        std::lock_guard guard(m_lock);
        m_customers = DemoShopCustomers();
        m_errorCode = 0;
        m_errorMessage.clear();
        m_log.clear();
    }
    // Arms an error for one login. A later call replaces an error still waiting, and code 0 takes
    // it back, since Login reads 0 as no error.
    void SetError(long code, const std::string& message)
    {
        std::lock_guard guard(m_lock);
        m_errorCode = code;
        m_errorMessage = message;
    }
    std::string LogText() const
    {
        std::lock_guard guard(m_lock);
        return m_log;
    }

    // Checks in a fixed order: the form of the request, then the armed error, then the account.
    // The request goes into the server's log first, so malformed ones appear there too, while
    // m_log gets a line for successful logins only.
    std::string Login(const httplib::Request& request)
    {
        m_server.Log(request);
        std::unique_ptr<TWireNode> root;
        try {
            root = ParseWireXML(request.body);
        } catch (const TWireError& e) {
            // Returns before the armed error is looked at, so a malformed request does not use it
            // up.
            return Answer(1, std::string("Malformed request: ") + e.what(), {}, {});
        }
        // rfind with position 0 can match at the start only, which makes it a prefix test: any
        // text may follow the prefix in client_id.
        if (root->Name != "login_request" || root->Attribute("protocol_version") != "1" ||
            root->Attribute("client_id").rfind("quelmo QRW", 0) != 0)
            return Answer(1, "Not a login request of this protocol", {}, {});
        const TWireNode* user = root->Child("user");
        // A request without a user element goes on with an empty name and password and fails at
        // the customer lookup below.
        const std::string name = user ? user->Attribute("name") : std::string();
        const std::string password = user ? user->Attribute("password") : std::string();
        std::lock_guard guard(m_lock);
        const std::string operatorID = root->Attribute("operator_id");
        if (m_errorCode != 0) {
            const long code = m_errorCode;
            // Cleared before the answer, so exactly one login gets the error, whether or not its
            // account is right.
            m_errorCode = 0;
            return Answer(code, m_errorMessage, {}, {});
        }
        const auto customer = m_customers.find(name);
        if (customer == m_customers.end() || customer->second != password)
            return Answer(7, "Unknown account", {}, {});
        // Counted under the lock, so two logins at once get different ids. The first is MS1; a
        // refused login takes no number.
        const std::string session = "MS" + std::to_string(++m_sessionCount);
        m_log += "login " + name + " " + session + " operator=" + (operatorID.empty() ? "none" : operatorID) +
                 " password=" + (password.empty() ? "no" : "yes") + "\n";
        const std::string host = request.get_header_value("Host");
        const std::string cart = std::string(m_https ? "https://" : "http://") + (host.empty() ? "127.0.0.1" : host) +
                                 "/merlo/cart/%SessionID%?sid=%SessionID%&order=%OrderID%";
        return Answer(0, "", session, cart);
    }

    // Uses no member, so it needs no lock. Both values come from the requested address and are
    // escaped to show as plain text.
    std::string CartPage(const std::string& session, const std::string& order)
    {
        return "<html><head><title>Merlo cart</title></head><body><h1>Your cart</h1><p>Session " + Escape(session) +
               "</p><p>Order " + Escape(order) +
               "</p><p>Choose delivery and payment here to complete the order.</p></body></html>";
    }

private:
    // Only code 0 brings the cartinfo and session elements; callers with another code pass empty
    // strings for them. It takes no lock, because Login calls it while holding m_lock, which is
    // not recursive.
    static std::string Answer(long code, const std::string& message, const std::string& session, const std::string& cart)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<login_response>";
        text += "<error code=\"" + std::to_string(code) + "\" message=\"" + Escape(message) + "\"/>";
        if (code == 0) {
            text += "<cartinfo url=\"" + Escape(cart) + "\"/>";
            text += "<session id=\"" + Escape(session) + "\"/>";
        }
        text += "</login_response>";
        return text;
    }

    TLabServer& m_server;
    const bool m_https;
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_customers;
    long m_errorCode = 0;
    std::string m_errorMessage;
    std::string m_log;
    int m_sessionCount = 0;
};

} // namespace

void RegisterMerloRoutes(TLabServer& server)
{
    httplib::Server& http = server.Http();
    // The handlers keep a plain pointer to the side, so it has to outlive this call. Another call
    // destroys the former side, so handlers registered earlier must no longer run by then.
    static std::unique_ptr<TMerloSide> owner;
    // The scheme of the cart address follows the real type of the server object, which is an
    // SSLServer only when a certificate was given.
    owner = std::make_unique<TMerloSide>(server, dynamic_cast<httplib::SSLServer*>(&http) != nullptr);
    TMerloSide* side = owner.get();
    http.Post("/merlo/login", [side](const httplib::Request& request, httplib::Response& response) {
        response.set_content(side->Login(request), "text/xml; charset=UTF-8");
    });
    // The session must be letters and digits, as in MS1. A request without the order parameter
    // gives an empty order on the page.
    http.Get(R"(/merlo/cart/([0-9A-Za-z]+))", [side, &server](const httplib::Request& request,
                                                             httplib::Response& response) {
        server.Log(request);
        response.set_content(side->CartPage(request.matches[1].str(), request.get_param_value("order")),
                             "text/html; charset=UTF-8");
    });
    http.Post("/merlo/control/error", [side](const httplib::Request& request, httplib::Response& response) {
        // Without a code parameter the error is 1. Text that is no number becomes 0 in atol and so
        // disarms the error.
        side->SetError(request.has_param("code") ? std::atol(request.get_param_value("code").c_str()) : 1,
                       request.body);
        response.set_content("ok", "text/plain");
    });
    http.Get("/merlo/control/log", [side](const httplib::Request&, httplib::Response& response) {
        response.set_content(side->LogText(), "text/plain");
    });
    http.Post("/merlo/control/reset", [side](const httplib::Request&, httplib::Response& response) {
        side->Reset();
        response.set_content("ok", "text/plain");
    });
}

} // namespace woc::labserver
