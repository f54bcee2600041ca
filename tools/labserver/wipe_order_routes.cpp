// The WIPE side's orders: "startOrder" declares an order on a session (of a logged-in customer,
// or naming separate account data of the customer itself), "getPaymentStatus" reports
// the payment on the lab's own small payment page, "getOrderResumeInfo" lists the files still
// missing, the upload address takes them one by one, and "finishOrder" closes a complete, paid
// order with an order number. A declared file must be a plain relative name; an order with a
// file missing or an open payment is not finished. A disc order (priced under "wipe_cd") brings
// its files to the store on the disc: it is finished without upload.
//
//   POST /wipe/upload                               multipart: WIPESession, FileName, filename, dummy
//   GET  /wipe/payment/<session>                    the payment page; its form posts to .../pay
//   POST /wipe/payment/<session>/pay                settles the payment of the session's order
//   POST /wipe/control/payment?statuses=203,203,0   body: the message; the next status answers
//   POST /wipe/control/resume_extra                 body: a name the next resume answer lists first
//   POST /wipe/control/upload_gate?open=0|1         0: uploads wait at the lab until it is 1 again
//   GET  /wipe/control/upload_gate                  the number of uploads waiting at the gate now
//   GET  /wipe/control/uploads                      "<session> <FileName> <bytes>" a line
//   GET  /wipe/control/orders                       "<session> <order id> <positions> <files> <received>"
//                                                   a line: the order id once finished, the declared
//                                                   files and how many of them arrived
//   POST /wipe/control/orders/reset                 forgets orders, scripts and uploads
//
// Threads: httplib's pool; one lock guards the side's state. The WIPE side calls the actions
// under its own lock; this side never waits for that one.
#include "lab_server.h"
#include "routes.h"
#include "wipe_actions.h"
#include "wipe_wire.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace woc::labserver {

namespace {

constexpr char kWIPEVersion[] = "1.4";
constexpr long kOperatorID = 4711;

struct TDeclaredFile {
    std::string Name;
    long Size = 0;
};

struct TOrderState {
    std::string Customer;
    std::vector<TDeclaredFile> Files;
    std::set<std::string> Received;
    size_t Positions = 0;
    bool WebPayment = false;
    bool Paid = false;
    bool Disc = false; // priced for a disc: the files go to the store on the disc
    std::string OrderID;
    std::string ClientLogInfo;
};

// A name the lab stores under the order: plain relative parts with "/" between.
bool IsPlainRelativeName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos)
        return false;
    std::stringstream parts(name);
    std::string part;
    size_t count = 0;
    while (std::getline(parts, part, '/')) {
        ++count;
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return count > 0 && name.back() != '/';
}

// WIPE payment ids paid on the provider's page.
bool IsWebPaymentID(long id) { return id == 9 || id == 10 || id == 13 || id == 17; }

class TWIPEOrderSide {
public:
    explicit TWIPEOrderSide(TLabServer& server, bool https) : m_server(server), m_https(https) {}

    void Reset()
    {
        std::lock_guard guard(m_lock);
        m_orders.clear();
        m_statusScript.clear();
        m_statusMessage.clear();
        m_resumeExtra.clear();
        m_uploads.clear();
        SetUploadGate(true);
    }

    std::string StartOrder(const TWireNode& order, const std::string& sessionID, const std::string& customer,
                           const std::string& host)
    {
        if (!EqualIgnoringCase(order.Name, "TOrder"))
            return WIPEErrorAnswer(6, "startOrder reads a TOrder");
        // An operator with separate account data takes orders without a login: the order names
        // the account it belongs to itself.
        std::string owner = customer;
        if (owner.empty()) {
            if (const TWireNode* alt = order.Child("userAccAltData");
                alt && !alt->ChildText("GUID").empty() && !alt->ChildText("eMailAddress").empty())
                owner = alt->ChildText("eMailAddress");
        }
        if (owner.empty())
            return WIPEErrorAnswer(6, "Not logged in");
        if (order.ChildInt("opID", -1) != kOperatorID)
            return WIPEErrorAnswer(6, "Unknown operator");
        const std::vector<const TWireNode*> positions = order.ChildrenNamed("positions");
        if (positions.empty())
            return WIPEErrorAnswer(500, "The order has no positions");
        if (!order.Child("billingAddress"))
            return WIPEErrorAnswer(6, "The order has no billing address");
        if (order.ChildText("priceModelID").empty())
            return WIPEErrorAnswer(6, "The order names no price model");
        TOrderState state;
        state.Customer = owner;
        state.Positions = positions.size();
        state.WebPayment = IsWebPaymentID(order.ChildInt("paymentID", 0));
        state.Disc = order.ChildText("priceModelID") == "wipe_cd";
        std::set<std::string> names;
        for (const TWireNode* position : positions) {
            if (position->ChildInt("productID", 0) <= 0 || position->ChildInt("quantity", 0) <= 0)
                return WIPEErrorAnswer(500, "A position without product or quantity");
            std::vector<const TWireNode*> files = position->ChildrenNamed("pictures");
            // An empty element stands for no definition file.
            if (const TWireNode* meta = position->Child("metaInfFile"); meta && !meta->Children.empty())
                files.insert(files.begin(), meta);
            for (const TWireNode* file : files) {
                const std::string name = file->ChildText("name");
                if (!IsPlainRelativeName(name))
                    return WIPEErrorAnswer(500, "A file name the lab cannot store: " + name);
                if (!names.insert(name).second)
                    return WIPEErrorAnswer(500, "A file declared twice: " + name);
                state.Files.push_back({name, file->ChildInt("filesize", 0)});
            }
        }
        (void)host;
        std::lock_guard guard(m_lock);
        m_orders[sessionID] = std::move(state);
        return SessionAnswer("TSession", 0, "", sessionID);
    }

    std::string PaymentStatus(const std::string& sessionID, const std::string& host)
    {
        std::lock_guard guard(m_lock);
        const auto order = m_orders.find(sessionID);
        if (order == m_orders.end())
            return WIPEErrorAnswer(305, "No order declared");
        long code = 0;
        std::string message;
        if (!m_statusScript.empty()) {
            code = m_statusScript.front();
            m_statusScript.pop_front();
            message = m_statusMessage;
            if (code == 0)
                order->second.Paid = true;
        } else if (order->second.WebPayment && !order->second.Paid) {
            code = 203;
        }
        TWireWriter out;
        out.Open("wipeResponse").Open("TPaymentStatus");
        out.Field("errorCode", code).Field("errorMessage", message).Field("wipeVersion", kWIPEVersion);
        out.Field("formBasedPaymentURL", PageAddress(host, "/wipe/payment/" + sessionID));
        out.Close().Close();
        return out.Text();
    }

    std::string ResumeInfo(const std::string& sessionID)
    {
        std::lock_guard guard(m_lock);
        const auto order = m_orders.find(sessionID);
        if (order == m_orders.end())
            return WIPEErrorAnswer(305, "No order declared");
        TWireWriter out;
        out.Open("wipeResponse").Open("TOrderResumeInfo");
        WriteSessionFields(out, 0, "", sessionID);
        if (!m_resumeExtra.empty()) {
            out.Open("files").Field("name", m_resumeExtra).Field("filesize", 1L).Flag("optimize", false);
            out.Flag("intoAlbum", false).Field("orgFilename", "").Close();
            m_resumeExtra.clear();
        }
        for (const TDeclaredFile& file : order->second.Files) {
            if (order->second.Received.count(file.Name))
                continue;
            out.Open("files").Field("name", file.Name).Field("filesize", file.Size).Flag("optimize", false);
            out.Flag("intoAlbum", false).Field("orgFilename", "").Close();
        }
        out.Close().Close();
        return out.Text();
    }

    std::string FinishOrder(const TWireNode& session, const std::string& sessionID)
    {
        std::lock_guard guard(m_lock);
        const auto order = m_orders.find(sessionID);
        if (order == m_orders.end())
            return WIPEErrorAnswer(305, "No order declared");
        TOrderState& state = order->second;
        if (!state.OrderID.empty())
            return WIPEErrorAnswer(6, "The order is finished already");
        for (const TDeclaredFile& file : state.Files)
            if (!state.Disc && !state.Received.count(file.Name))
                return WIPEErrorAnswer(6, "File missing: " + file.Name);
        if (state.WebPayment && !state.Paid)
            return WIPEErrorAnswer(6, "The order is not paid");
        char id[32];
        std::snprintf(id, sizeof id, "%ld-%04d", kOperatorID, ++m_orderCount);
        state.OrderID = id;
        state.ClientLogInfo = session.ChildText("clientLogInfo");
        TWireWriter out;
        out.Open("wipeResponse").Open("TOrderConfirmation");
        WriteSessionFields(out, 0, "", sessionID);
        out.Field("orderID", state.OrderID);
        out.Close().Close();
        return out.Text();
    }

    // The upload address: 200 with "ok", or 400 with the reason.
    void Upload(const httplib::Request& request, httplib::Response& response)
    {
        m_server.Log(request);
        const auto fail = [&](const std::string& reason) {
            response.status = 400;
            response.set_content(reason, "text/plain");
        };
        if (!request.is_multipart_form_data() || !request.has_file("WIPESession") || !request.has_file("FileName") ||
            !request.has_file("filename"))
            return fail("Not a WIPE upload");
        const std::string sessionID = request.get_file_value("WIPESession").content;
        const std::string name = request.get_file_value("FileName").content;
        const std::string content = request.get_file_value("filename").content;
        if (!PassUploadGate()) {
            response.status = 503;
            return;
        }
        std::lock_guard guard(m_lock);
        const auto order = m_orders.find(sessionID);
        if (order == m_orders.end())
            return fail("No order declared on the session");
        bool declared = false;
        for (const TDeclaredFile& file : order->second.Files)
            declared = declared || file.Name == name;
        if (!declared)
            return fail("Not a file of the order: " + name);
        if (content.empty())
            return fail("Empty file: " + name);
        order->second.Received.insert(name);
        m_uploads += sessionID + " " + name + " " + std::to_string(content.size()) + "\n";
        response.status = 200;
        response.set_content("ok", "text/plain");
    }

    std::string PaymentPage(const std::string& sessionID)
    {
        std::lock_guard guard(m_lock);
        const auto order = m_orders.find(sessionID);
        if (order == m_orders.end())
            return "<html><body><p>No order on this session.</p></body></html>";
        if (order->second.Paid)
            return "<html><body><p>The order is paid. You may close this page.</p></body></html>";
        return "<html><head><title>Demo lab payment</title></head><body><h1>Demo lab payment</h1>"
               "<p>This is the demo lab's payment page. No money changes hands.</p>"
               "<form method=\"post\" action=\"/wipe/payment/" +
               sessionID + "/pay\"><button type=\"submit\">Pay now</button></form></body></html>";
    }

    bool Pay(const std::string& sessionID)
    {
        std::lock_guard guard(m_lock);
        const auto order = m_orders.find(sessionID);
        if (order == m_orders.end())
            return false;
        order->second.Paid = true;
        return true;
    }

    void ScriptStatuses(const std::string& list, const std::string& message)
    {
        std::lock_guard guard(m_lock);
        m_statusScript.clear();
        std::stringstream parts(list);
        std::string part;
        while (std::getline(parts, part, ','))
            if (!part.empty())
                m_statusScript.push_back(std::atol(part.c_str()));
        m_statusMessage = message;
    }
    void SetResumeExtra(const std::string& name)
    {
        std::lock_guard guard(m_lock);
        m_resumeExtra = name;
    }
    // A closed gate holds every upload until it opens (or the server stops): a test can act
    // while a file is on its way.
    void SetUploadGate(bool open)
    {
        {
            std::lock_guard guard(m_gateLock);
            m_gateOpen = open;
        }
        m_gateChanged.notify_all();
    }
    bool PassUploadGate()
    {
        std::unique_lock guard(m_gateLock);
        ++m_gateWaiting;
        while (!m_gateOpen) {
            if (m_server.Stopping()) {
                --m_gateWaiting;
                return false;
            }
            m_gateChanged.wait_for(guard, std::chrono::milliseconds(100));
        }
        --m_gateWaiting;
        return true;
    }
    // Uploads that arrived and wait for the gate: a test knows a file is on its way.
    int WaitingAtGate()
    {
        std::lock_guard guard(m_gateLock);
        return m_gateOpen ? 0 : m_gateWaiting;
    }
    std::string Uploads() const
    {
        std::lock_guard guard(m_lock);
        return m_uploads;
    }
    std::string Orders() const
    {
        std::lock_guard guard(m_lock);
        std::string text;
        for (const auto& [session, state] : m_orders)
            text += session + " " + (state.OrderID.empty() ? "-" : state.OrderID) + " " +
                    std::to_string(state.Positions) + " " + std::to_string(state.Files.size()) + " " +
                    std::to_string(ReceivedDeclared(state)) + "\n";
        return text;
    }

private:
    static size_t ReceivedDeclared(const TOrderState& state)
    {
        size_t count = 0;
        for (const TDeclaredFile& file : state.Files)
            count += state.Received.count(file.Name);
        return count;
    }
    static void WriteSessionFields(TWireWriter& out, long code, const std::string& message, const std::string& sessionID)
    {
        out.Field("errorCode", code).Field("errorMessage", message).Field("wipeVersion", kWIPEVersion);
        out.Field("opID", kOperatorID).Field("clientName", "").Field("clientVersion", "");
        out.Field("localeID", "de_DE").Field("sessionID", sessionID).Field("clientLogInfo", "");
    }
    static std::string SessionAnswer(const char* className, long code, const std::string& message,
                                     const std::string& sessionID)
    {
        TWireWriter out;
        out.Open("wipeResponse").Open(className);
        WriteSessionFields(out, code, message, sessionID);
        out.Close().Close();
        return out.Text();
    }
    std::string PageAddress(const std::string& host, const std::string& path) const
    {
        return std::string(m_https ? "https://" : "http://") + (host.empty() ? "127.0.0.1" : host) + path;
    }

    TLabServer& m_server;
    const bool m_https;
    mutable std::mutex m_lock;
    std::map<std::string, TOrderState> m_orders; // by session id
    std::deque<long> m_statusScript;
    std::string m_statusMessage;
    std::string m_resumeExtra;
    std::string m_uploads;
    int m_orderCount = 0;
    std::mutex m_gateLock;
    std::condition_variable m_gateChanged;
    bool m_gateOpen = true;
    int m_gateWaiting = 0;
};

// The host the client reached the server under (for addresses in answers).
thread_local std::string t_requestHost;

} // namespace

void RegisterWIPEOrderRoutes(TLabServer& server)
{
    httplib::Server& http = server.Http();
    const bool https = dynamic_cast<httplib::SSLServer*>(&http) != nullptr;
    static std::unique_ptr<TWIPEOrderSide> owner;
    owner = std::make_unique<TWIPEOrderSide>(server, https);
    TWIPEOrderSide* side = owner.get();

    // The WIPE side dispatches in the thread that serves the request: the host of that request.
    http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        t_requestHost = request.get_header_value("Host");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    RegisterWIPEAction("startOrder", [side](const TWireNode& payload, const std::string& session,
                                            const std::string& customer) {
        return side->StartOrder(payload, session, customer, t_requestHost);
    });
    RegisterWIPEAction("getPaymentStatus", [side](const TWireNode&, const std::string& session, const std::string&) {
        return side->PaymentStatus(session, t_requestHost);
    });
    RegisterWIPEAction("getOrderResumeInfo", [side](const TWireNode&, const std::string& session, const std::string&) {
        return side->ResumeInfo(session);
    });
    RegisterWIPEAction("finishOrder", [side](const TWireNode& payload, const std::string& session, const std::string&) {
        return side->FinishOrder(payload, session);
    });

    http.Post("/wipe/upload", [side](const httplib::Request& request, httplib::Response& response) {
        side->Upload(request, response);
    });
    http.Get(R"(/wipe/payment/([0-9A-Za-z]+))", [side, &server](const httplib::Request& request, httplib::Response& response) {
        server.Log(request);
        response.set_content(side->PaymentPage(request.matches[1].str()), "text/html; charset=UTF-8");
    });
    http.Post(R"(/wipe/payment/([0-9A-Za-z]+)/pay)", [side, &server](const httplib::Request& request,
                                                                     httplib::Response& response) {
        server.Log(request);
        const bool paid = side->Pay(request.matches[1].str());
        response.status = paid ? 200 : 404;
        response.set_content(paid ? "<html><body><p>Thank you. The payment is done; you may close this page.</p>"
                                    "</body></html>"
                                  : "<html><body><p>No order on this session.</p></body></html>",
                             "text/html; charset=UTF-8");
    });
    http.Post("/wipe/control/payment", [side](const httplib::Request& request, httplib::Response& response) {
        side->ScriptStatuses(request.has_param("statuses") ? request.get_param_value("statuses") : std::string(),
                             request.body);
        response.set_content("ok", "text/plain");
    });
    http.Post("/wipe/control/resume_extra", [side](const httplib::Request& request, httplib::Response& response) {
        side->SetResumeExtra(request.body);
        response.set_content("ok", "text/plain");
    });
    http.Post("/wipe/control/upload_gate", [side](const httplib::Request& request, httplib::Response& response) {
        side->SetUploadGate(!request.has_param("open") || request.get_param_value("open") != "0");
        response.set_content("ok", "text/plain");
    });
    http.Get("/wipe/control/upload_gate", [side](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::to_string(side->WaitingAtGate()), "text/plain");
    });
    http.Get("/wipe/control/uploads", [side](const httplib::Request&, httplib::Response& response) {
        response.set_content(side->Uploads(), "text/plain");
    });
    http.Get("/wipe/control/orders", [side](const httplib::Request&, httplib::Response& response) {
        response.set_content(side->Orders(), "text/plain");
    });
    http.Post("/wipe/control/orders/reset", [side](const httplib::Request&, httplib::Response& response) {
        side->Reset();
        response.set_content("ok", "text/plain");
    });
}

} // namespace woc::labserver
