// /xtci: the XTCI side of the demo lab. It reads each posted request as the client writes it
// (declaration, DOCTYPE naming the root, the root's items in the order of the protocol, a known
// session id), and answers from its demo data: key accounts 100 (prints, wall decor, calendars,
// books) and 200 (the special offer), customers, pickup stores, payment and card types, coupons
// and the two price lists. A request it refuses is answered with a server_error (code 5555,
// the reason as its text).
//
// What the tests set (not logged):
//   POST /control/xtci/error/<root>   body: a server error code the answers to <root> carry
//   POST /control/xtci/hold/<root>    requests <root> wait until /control/xtci/release
//   POST or GET /control/xtci/release
//   POST /control/xtci/discovery_host body: the host:port the discovery answer names
//   POST /control/xtci/reset          all of the above cleared, sessions and new customers kept
//   GET  /control/xtci/log            one received root name a line ("!" in front: refused)
#include "lab_server.h"
#include "routes.h"
#include "xtci_document.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace woc::labserver {

namespace {

struct TXtciCustomer {
    std::map<std::string, std::string> Fields; // element names of the registration
};

struct TXtciSide {
    std::mutex Lock;
    std::condition_variable Released;
    bool Holding = false;
    std::set<std::string> HoldRoots;
    std::map<std::string, std::string> Errors;
    std::string DiscoveryHost;
    std::vector<std::string> Log;
    int NextSession = 1;
    std::map<std::string, std::string> Sessions; // ocsid -> key account
    std::map<std::string, std::string> LoggedIn; // ocsid -> e-mail
    std::map<std::string, TXtciCustomer> Customers;
};

const std::vector<std::string> kUserItems = {
    "email", "pwd", "sec_question", "sec_answer", "salutation", "title", "firstname", "lastname",
    "street", "zip", "city", "city_part", "country", "iso_country", "phone", "cellularphone",
    "company_name", "state_province", "customer_card", "fax", "imei", "favorite_loc_id", "accept_news_letter",
};

// The items of each request after ocsid, in order; '?' marks items of which the protocol sends one.
const std::map<std::string, std::vector<std::string>>& Vocabulary()
{
    static const std::map<std::string, std::vector<std::string>> v = {
        {"endsession_request", {}},     {"login_request", {"login", "pwd"}},
        {"userinfo_request", {}},       {"addressinfo_request", {}},
        {"articlelist_request", {}},    {"transferlist_request", {}},
        {"countrylist_request", {}},    {"mailorderlocation_request", {}},
        {"paymentinfo_request", {}},    {"creditcards_request", {}},
        {"couponcheck_request", {"couponid"}},
        {"secquestion_request", {"login"}},
        {"secanswer_request", {"login", "sec_answer"}},
    };
    return v;
}

std::string Answer(const std::string& root, const std::string& content, const std::string& code = "0",
                   const std::string& text = {})
{
    const std::string name = root.substr(0, root.rfind("_request")) + "_response";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + name + "><head><errorcode>" + code
           + "</errorcode><errortext>" + XmlEscape(text) + "</errortext></head><content>" + content + "</content></"
           + name + ">\n";
}

std::string ServerError(const std::string& why)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<server_error><head><errorcode>5555</errorcode><errortext>"
           + XmlEscape(why) + "</errortext></head></server_error>\n";
}

std::string Tag(const std::string& name, const std::string& value)
{
    return "<" + name + ">" + XmlEscape(value) + "</" + name + ">";
}

void AddDemoCustomer(TXtciSide& side)
{
    TXtciCustomer eva;
    eva.Fields = {{"email", "eva@example.org"},     {"pwd", "Sommer2026"},       {"sec_question", "Name des Hundes?"},
                  {"sec_answer", "Bello"},          {"salutation", "Frau"},       {"firstname", "Eva"},
                  {"lastname", "J\xC3\xBCrgens"},   {"street", "Jungfernstieg 7"}, {"zip", "20095"},
                  {"city", "Hamburg"},              {"country", "Deutschland"},   {"iso_country", "DE"},
                  {"phone", "040 1234567"},         {"favorite_loc_id", "12"},    {"accept_news_letter", "yes"}};
    side.Customers["eva@example.org"] = eva;
}

std::string UserContent(const TXtciCustomer& customer, const std::string& id)
{
    std::string content;
    for (const std::string& item : kUserItems) {
        if (item == "pwd" || item == "title" || item == "city_part")
            continue;
        const auto it = customer.Fields.find(item);
        content += Tag(item, it == customer.Fields.end() ? std::string() : it->second);
    }
    return content + Tag("user_id", id);
}

std::string AddressContent(const TXtciCustomer& customer)
{
    std::string attrs;
    for (const char* name : {"salutation", "firstname", "lastname", "street", "zip", "city", "country",
                             "iso_country", "phone", "cellularphone", "company_name", "state_province", "fax"}) {
        const auto it = customer.Fields.find(name);
        attrs += std::string(" ") + name + "=\"" + XmlEscape(it == customer.Fields.end() ? "" : it->second) + "\"";
    }
    return "<addresses><address><address_data" + attrs + "/></address></addresses>";
}

std::string PriceRows(int artId, const std::vector<std::pair<int, int>>& levelCents)
{
    std::string rows;
    for (int input = 0; input <= 1; ++input)
        for (int delivery = 0; delivery <= 1; ++delivery)
            for (const auto& [level, cents] : levelCents)
                rows += "<price input_source=\"" + std::to_string(input) + "\" delivery_type=\""
                        + std::to_string(delivery) + "\" discount_level=\"" + std::to_string(level) + "\" art_id=\""
                        + std::to_string(artId + level) + "\" price=\"" + std::to_string(cents) + "\" art_no=\""
                        + std::to_string(artId) + "\"/>";
    return rows;
}

std::string ArticleList(const std::string& account)
{
    struct A {
        int Format;
        const char* Name;
        int W, H;
        std::vector<std::pair<int, int>> Prices;
    };
    // The format ids of the demo data's exchange settings.
    std::vector<A> articles;
    if (account == "200")
        articles = {{1900, "Probierpaket 20 Abz\xC3\xBCge", 102, 152, {{0, 9}}}};
    else
        articles = {{1010, "Abz\xC3\xBCge 10x15", 102, 152, {{0, 19}, {1, 15}, {2, 12}}},
                    {1011, "Abz\xC3\xBCge 11x15 gl\xC3\xA4nzend", 110, 152, {{0, 22}, {1, 18}, {2, 15}}},
                    {1012, "Abz\xC3\xBCge 11x15 matt", 110, 152, {{0, 22}, {1, 18}, {2, 15}}},
                    {1013, "Abz\xC3\xBCge 13x18", 127, 178, {{0, 35}, {1, 29}, {2, 25}}},
                    {1020, "Pocket-Abz\xC3\xBCge", 51, 89, {{0, 15}, {1, 12}, {2, 10}}},
                    {1090, "Bilder-DVD", 0, 0, {{0, 990}}},
                    {1030, "Panorama 10x30", 102, 305, {{0, 149}}},
                    {1031, "Panorama-Banner", 300, 1200, {{0, 1490}}},
                    {2040, "Leinwand 30x40", 300, 400, {{0, 3990}}},
                    {2041, "Leinwand 40x60", 400, 600, {{0, 5490}}},
                    {2042, "Leinwand 50x70", 500, 700, {{0, 6990}}},
                    {2050, "Geburtstagskarte", 148, 105, {{0, 199}}},
                    {2051, "Geburtstagskarte blau", 148, 105, {{0, 199}}},
                    {3010, "Wandkalender A4 wei\xC3\x9F", 297, 210, {{0, 1995}}},
                    {3011, "Wandkalender A4 schwarz", 297, 210, {{0, 1995}}},
                    {3020, "Tischkalender", 210, 100, {{0, 1295}}},
                    {4010, "Fotobuch 21x21, 24 Seiten", 210, 210, {{0, 2495}}},
                    {4011, "Fotobuch 21x21, 62 Seiten", 210, 210, {{0, 3995}}},
                    {4020, "Fotobuch A4 quer, 24 Seiten", 297, 210, {{0, 2995}}},
                    {4021, "Fotobuch A4 quer, 62 Seiten", 297, 210, {{0, 4495}}},
                    {4030, "Fotobuch A4 hoch, 24 Seiten", 210, 297, {{0, 2995}}}};
    std::string content;
    for (const A& a : articles)
        content += "<article visible_name=\"" + XmlEscape(a.Name) + "\" art_description=\"" + XmlEscape(a.Name)
                   + "\" format_id=\"" + std::to_string(a.Format) + "\"><size width=\"" + std::to_string(a.W)
                   + "\" height=\"" + std::to_string(a.H) + "\" dots_per_mm=\"12\"/><prices>"
                   + PriceRows(a.Format * 10, a.Prices) + "</prices><order_txt_lines head=\"["
                   + std::to_string(a.Format) + "]\"><line>Format=" + std::to_string(a.Format)
                   + "</line></order_txt_lines></article>";
    return content;
}

std::string TransferList(const std::string& account)
{
    if (account == "200")
        return "<transfers discounted=\"no\">" + PriceRows(9000, {{0, 0}}) + "</transfers><homog_min level=\"0\">9999"
                                                                              "</homog_min>";
    std::string rows;
    for (int input = 0; input <= 1; ++input) {
        rows += "<transfer art_description=\"Versand\" input_source=\"" + std::to_string(input)
                + "\" delivery_type=\"0\" discount_level=\"0\" art_id=\"9100\" price=\"0\" art_no=\"91\"/>";
        rows += "<transfer art_description=\"Versand\" input_source=\"" + std::to_string(input)
                + "\" delivery_type=\"1\" discount_level=\"0\" art_id=\"9101\" price=\"395\" art_no=\"91\"/>";
        rows += "<transfer art_description=\"Versand\" input_source=\"" + std::to_string(input)
                + "\" delivery_type=\"1\" discount_level=\"1\" art_id=\"9102\" price=\"195\" art_no=\"91\"/>";
    }
    return "<transfers discounted=\"yes\">" + rows
           + "</transfers><threshold>2500</threshold><homog_min level=\"1\">50</homog_min>"
             "<homog_min level=\"2\">100</homog_min>";
}

const char* const kStores[][6] = {
    {"12", "Foto Hafen", "Jungfernstieg 12", "20095", "Hamburg", "040 555100"},
    {"13", "Foto Alster", "Lange Reihe 3", "20099", "Hamburg", "040 555200"},
    {"31", "Foto am Dom", "Domplatz 1", "50667", "K\xC3\xB6ln", "0221 555300"},
};

std::string StoreContent(const std::string& zip, const std::string& city, bool all)
{
    std::string content;
    for (const auto& s : kStores) {
        const std::string storeZip = s[3];
        if (all || (!zip.empty() && storeZip.compare(0, zip.size(), zip) == 0) || (!city.empty() && city == s[4]))
            content += "<location>" + Tag("loc_id", s[0]) + Tag("name", s[1]) + Tag("street", s[2]) + Tag("zip", s[3])
                       + Tag("city", s[4]) + Tag("phone", s[5]) + Tag("fax", "") + "</location>";
    }
    return content;
}

// Checks the items after ocsid; empty when they are as the protocol writes them.
std::string CheckItems(const TXtciDocument& doc)
{
    const std::string& root = doc.Root.Name;
    std::vector<std::string> names = doc.Root.ChildNames();
    if (root == "xtci2_request") {
        if (names != std::vector<std::string>{"client_name", "client_version", "server_protocol"})
            return "xtci2_request items out of order";
        return {};
    }
    if (root == "session_request") {
        const std::vector<std::string> base = {"keyacc_id", "client_name", "client_version", "client_id",
                                               "server_protocol"};
        if (names.size() == 6 && names.back() == "statistics") {
            if (doc.Root.Children.back().ChildNames()
                != std::vector<std::string>{"software_source", "distribution_channel"})
                return "statistics items out of order";
            names.pop_back();
        }
        if (names != base)
            return "session_request items out of order";
        return {};
    }
    if (names.empty() || names.front() != "ocsid")
        return root + " does not begin with ocsid";
    names.erase(names.begin());
    if (root == "useradd_request") {
        if (names != kUserItems)
            return "useradd_request items out of order";
        return {};
    }
    if (root == "userchange_request") {
        // A subsequence of the registration's items, the newsletter flag always last.
        size_t at = 0;
        for (const std::string& name : names) {
            while (at < kUserItems.size() && kUserItems[at] != name)
                ++at;
            if (at == kUserItems.size())
                return "userchange_request items out of order";
            ++at;
        }
        if (names.empty() || names.back() != "accept_news_letter")
            return "userchange_request without accept_news_letter";
        for (const TXtciNode& child : doc.Root.Children)
            if (child.Text.empty() && child.Name != "ocsid")
                return "userchange_request with an empty " + child.Name;
        return {};
    }
    if (root == "locationlist_request") {
        const bool all = doc.Root.Attributes.count("all") != 0;
        if (names.size() + (all ? 1 : 0) != 1 || (!names.empty() && names[0] != "zip" && names[0] != "city"))
            return "locationlist_request must search for one of zip, city or all";
        return {};
    }
    const auto it = Vocabulary().find(root);
    if (it == Vocabulary().end())
        return "unknown request " + root;
    if (names != it->second)
        return root + " items out of order";
    return {};
}

} // namespace

void RegisterXtciRoutes(TLabServer& server)
{
    auto side = std::make_shared<TXtciSide>();
    AddDemoCustomer(*side);
    httplib::Server& http = server.Http();

    http.Post(R"(/control/xtci/error/([a-z0-9_]+))", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        side->Errors[request.matches[1].str()] = request.body;
        response.set_content("ok", "text/plain");
    });
    http.Post(R"(/control/xtci/hold/([a-z0-9_]+))", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        side->HoldRoots.insert(request.matches[1].str());
        side->Holding = true;
        response.set_content("ok", "text/plain");
    });
    // A GET too: a client whose one XML post is being held cannot post the release.
    const auto release = [side](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard guard(side->Lock);
            side->Holding = false;
            side->HoldRoots.clear();
        }
        side->Released.notify_all();
        response.set_content("ok", "text/plain");
    };
    http.Post("/control/xtci/release", release);
    http.Get("/control/xtci/release", release);
    http.Post("/control/xtci/discovery_host", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        side->DiscoveryHost = request.body;
        response.set_content("ok", "text/plain");
    });
    http.Post("/control/xtci/reset", [side](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard guard(side->Lock);
            side->Errors.clear();
            side->HoldRoots.clear();
            side->Holding = false;
            side->DiscoveryHost.clear();
            side->Log.clear();
        }
        side->Released.notify_all();
        response.set_content("ok", "text/plain");
    });
    http.Get("/control/xtci/log", [side](const httplib::Request&, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        std::string text;
        for (const std::string& line : side->Log)
            text += line + "\n";
        response.set_content(text, "text/plain");
    });

    http.Post("/xtci", [&server, side](const httplib::Request& request, httplib::Response& response) {
        server.Log(request);
        TXtciDocument doc;
        std::string reason;
        if (!ReadXtciDocument(request.body, doc, reason)) {
            std::lock_guard guard(side->Lock);
            side->Log.push_back("!" + (doc.Root.Name.empty() ? std::string("?") : doc.Root.Name));
            response.set_content(ServerError(reason), "text/xml");
            return;
        }
        const std::string& root = doc.Root.Name;
        if (reason = CheckItems(doc); !reason.empty()) {
            std::lock_guard guard(side->Lock);
            side->Log.push_back("!" + root);
            response.set_content(ServerError(reason), "text/xml");
            return;
        }
        std::unique_lock guard(side->Lock);
        side->Log.push_back(root);
        // A held request waits for the test's release (or the end of the server).
        side->Released.wait(guard, [&] { return !side->Holding || !side->HoldRoots.count(root) || server.Stopping(); });
        if (const auto forced = side->Errors.find(root); forced != side->Errors.end()) {
            response.set_content(Answer(root, {}, forced->second, "Fehler " + forced->second), "text/xml");
            return;
        }
        std::string ocsid;
        std::string account;
        if (root != "xtci2_request" && root != "session_request") {
            ocsid = doc.Root.ChildText("ocsid");
            const auto session = side->Sessions.find(ocsid);
            if (session == side->Sessions.end()) {
                side->Log.back() = "!" + root;
                response.set_content(ServerError("unknown session " + ocsid), "text/xml");
                return;
            }
            account = session->second;
        }
        const std::string user = side->LoggedIn.count(ocsid) ? side->LoggedIn[ocsid] : std::string();
        std::string content;
        std::string code = "0";
        if (root == "xtci2_request") {
            const std::string host = side->DiscoveryHost.empty() ? request.get_header_value("Host") : side->DiscoveryHost;
            const std::string dtd = "https://" + host + "/xtci/dtd"; // named in DOCTYPE lines only
            content = Tag("url", host + "/xtci") + Tag("dtd_url", dtd) + "<xtci_servers><server>"
                      + Tag("url", host + "/xtci") + Tag("dtd_url", dtd) + "</server></xtci_servers>";
        } else if (root == "session_request") {
            account = doc.Root.ChildText("keyacc_id");
            if (account != "100" && account != "200") {
                code = "87";
            } else {
                ocsid = "S-" + std::to_string(side->NextSession++);
                side->Sessions[ocsid] = account;
                content = Tag("ocsid", ocsid);
            }
        } else if (root == "endsession_request") {
            side->Sessions.erase(ocsid);
            side->LoggedIn.erase(ocsid);
        } else if (root == "login_request") {
            const auto customer = side->Customers.find(doc.Root.ChildText("login"));
            if (customer == side->Customers.end())
                code = "81";
            else if (customer->second.Fields["pwd"] != doc.Root.ChildText("pwd"))
                code = "2";
            else
                side->LoggedIn[ocsid] = customer->first;
        } else if (root == "useradd_request") {
            const std::string email = doc.Root.ChildText("email");
            if (side->Customers.count(email)) {
                code = "68";
            } else {
                TXtciCustomer customer;
                for (const TXtciNode& child : doc.Root.Children)
                    if (child.Name != "ocsid")
                        customer.Fields[child.Name] = child.Text;
                side->Customers[email] = customer;
            }
        } else if (root == "userchange_request" || root == "userinfo_request" || root == "addressinfo_request") {
            if (user.empty()) {
                code = "2";
            } else if (root == "userchange_request") {
                TXtciCustomer& customer = side->Customers[user];
                for (const TXtciNode& child : doc.Root.Children)
                    if (child.Name != "ocsid" && child.Name != "email")
                        customer.Fields[child.Name] = child.Text;
            } else if (root == "userinfo_request") {
                content = UserContent(side->Customers[user], std::to_string(1000 + side->Customers.size()));
            } else {
                content = AddressContent(side->Customers[user]);
            }
        } else if (root == "secquestion_request" || root == "secanswer_request") {
            const auto customer = side->Customers.find(doc.Root.ChildText("login"));
            if (customer == side->Customers.end())
                code = "81";
            else if (root == "secquestion_request")
                content = Tag("question", customer->second.Fields["sec_question"]);
            else if (customer->second.Fields["sec_answer"] != doc.Root.ChildText("sec_answer"))
                code = "80";
        } else if (root == "countrylist_request") {
            content = "<country>" + Tag("name", "Deutschland") + Tag("iso_code", "DE") + "</country><country>"
                      + Tag("name", "\xC3\x96sterreich") + Tag("iso_code", "AT") + "</country><country>"
                      + Tag("name", "Schweiz") + Tag("iso_code", "CH") + "</country>";
        } else if (root == "locationlist_request") {
            content = StoreContent(doc.Root.ChildText("zip"), doc.Root.ChildText("city"),
                                   doc.Root.Attributes.count("all") != 0);
        } else if (root == "mailorderlocation_request") {
            content = "<location>" + Tag("loc_id", "99") + Tag("name", "Versand Hamburg") + Tag("customer_id", "4711")
                      + "</location>";
        } else if (root == "paymentinfo_request") {
            content = "<paymentlist><payment>" + Tag("id", "1") + Tag("name", "Kreditkarte") + "</payment><payment>"
                      + Tag("id", "2") + Tag("name", "Lastschrift") + "</payment><payment>" + Tag("id", "3")
                      + Tag("name", "Rechnung") + "</payment><payment>" + Tag("id", "0")
                      + Tag("name", "Bezahlung in der Filiale") + "</payment></paymentlist>";
        } else if (root == "creditcards_request") {
            content = "<card>" + Tag("brand", "1") + Tag("display_string", "VISA") + "</card><card>"
                      + Tag("brand", "2") + Tag("display_string", "Mastercard") + "</card>";
        } else if (root == "couponcheck_request") {
            const std::string id = doc.Root.ChildText("couponid");
            if (id == "SOMMER5")
                content = "<coupons><coupon campaign_no=\"501\" price=\"500\" type=\"value\"/></coupons>";
            else if (id == "PROZENT10")
                content = "<coupons><coupon campaign_no=\"502\" price=\"1000\" type=\"percent\"/></coupons>";
            else if (id == "FOTO50")
                content = "<coupons><coupon campaign_no=\"503\" price=\"300\" type=\"value\" minimum_quantity=\"50\">"
                          "<condition art_id=\"10100\"/></coupon></coupons>";
            else
                code = "70";
        } else if (root == "articlelist_request") {
            content = ArticleList(account);
        } else if (root == "transferlist_request") {
            content = TransferList(account);
        }
        response.set_content(Answer(root, content, code), "text/xml");
    });
}

} // namespace woc::labserver
