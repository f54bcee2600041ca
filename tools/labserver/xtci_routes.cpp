// /xtci: the XTCI side of the demo lab. It reads each posted request as the client writes it
// (declaration, DOCTYPE naming the root, the root's items in the order of the protocol, the flags
// and modes on the root, a known session id), and answers from its demo data: key accounts 100 (prints, wall decor, calendars,
// books) and 200 (the special offer), customers, pickup stores, payment and card types, coupons
// and the two price lists. A request it refuses is answered with a server_error (code 5555,
// the reason as its text).
//
// What the tests set (not logged):
//   POST /control/xtci/error/<root>   body: a server error code the answers to <root> carry
//   POST /control/xtci/hold/<root>    requests <root> wait until /control/xtci/release
//   POST or GET /control/xtci/release  every request held so far goes on, also under a new hold
//   POST /control/xtci/discovery_host body: the host:port the discovery answer names
//   POST /control/xtci/upload_fail_after  body: N; uploads after the N-th of the server's life fail
//   POST /control/xtci/upload_name    body: a file name the next upload control answer names
//   POST /control/xtci/upload_url     body: the upload address the next upload control answer names
//   POST /control/xtci/mailorder_customer body: the customer id of the mail-order location
//   POST /control/xtci/reset          all of the above cleared, sessions and new customers kept
//   GET  /control/xtci/log            one received root name a line ("!" in front: refused),
//                                     "upload <file>" for each file received
//   GET  /control/xtci/orders         one order a line: "<ord_id> <finished 0/1> <declared> <received>"
//   GET  /control/xtci/last/<root>    the last request text of that root
//
// Orders: a declaration is checked (items in order, positions and parts numbered from 0,
// transfer files named File_1, File_2, ... in order, "archive" only online); the upload control
// then asks for every declared file the server lacks, one at a time (code 53 when none is left),
// the upload (POST /xtci/upload, multipart: "uplid" and the file) must bring the file asked for,
// and the order is finished only when every declared file came. A CD order's declaration is
// answered with its order text (Base64).
#include "lab_server.h"
#include "routes.h"
#include "xtci_document.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace woc::labserver {

namespace {

// Registration stores the items as they come, under their element names. A later change overwrites
// just the items it sends, and the others keep their values.
struct TXtciCustomer {
    std::map<std::string, std::string> Fields; // element names of the registration
};

// One session has one order at a time. The declared names are unique, because CheckDeclaration
// numbers them through, and Received is a set, so a file sent twice counts once when the order is
// finished.
struct TXtciOrder {
    std::string OrderId;
    std::vector<std::string> Files; // declared transfer files, in order
    std::set<std::string> Received;
    // Sum of the sizes of all accepted uploads; the next upload control answer reports it as
    // submitted_bytes.
    size_t ReceivedBytes = 0;
    bool Finished = false;
};

// Ties an upload id to the session and the one file name it may bring. The entry is made by the
// upload control answer and removed by the accepted upload; a refused upload leaves it, so the
// same id can be tried again.
struct TXtciUpload {
    std::string Session;
    std::string File;
};

// The state shared by all routes. The handlers run on the HTTP server's threads, so each of them
// takes Lock before touching a field. Only the demo customers are added without it, before the
// first route is registered.
struct TXtciSide {
    std::mutex Lock;
    std::condition_variable Released;
    // A request waits only while this is true and its root is also in HoldRoots.
    bool Holding = false;
    std::set<std::string> HoldRoots;
    // Counts the releases: a request held before a release goes on even when the test holds
    // again before the request's thread wakes.
    uint64_t Releases = 0;
    // Request root to error code. An entry stays in force for every later request of that root
    // until the reset.
    std::map<std::string, std::string> Errors;
    std::string DiscoveryHost;
    std::vector<std::string> Log;
    int NextSession = 1;
    std::map<std::string, std::string> Sessions; // ocsid -> key account
    std::map<std::string, std::string> LoggedIn; // ocsid -> e-mail
    std::map<std::string, TXtciCustomer> Customers;
    std::map<std::string, TXtciOrder> Orders; // ocsid -> the order declared in the session
    std::vector<std::string> OrderIds;        // finished and CD orders, in order
    std::map<std::string, TXtciUpload> Uploads; // uplid -> what it may bring
    std::map<std::string, std::string> LastBodies;
    // Online and CD orders draw from the same counter: after CD-1 the next finished online order
    // is ORD-2.
    int NextOrder = 1;
    int NextUpload = 1;
    // Counts accepted uploads over all sessions. The reset leaves it alone, so a test that sets a
    // limit afterwards must reckon with the uploads already made.
    int UploadsReceived = 0;
    // Negative means no limit; 0 refuses every upload.
    int UploadFailAfter = -1;
    // Used for one upload control answer and then cleared, as is ForcedUploadURL.
    std::string ForcedUploadName;
    std::string ForcedUploadURL;
    std::string MailOrderCustomer = "4711";
};

// The order is part of the protocol check: a registration must bring exactly this list, a change a
// subsequence of it, and the user info answer is written in the same order. Inserting or moving a
// name changes all three.
const std::vector<std::string> kUserItems = {
    "email", "pwd", "sec_question", "sec_answer", "salutation", "title", "firstname", "lastname",
    "street", "zip", "city", "city_part", "country", "iso_country", "phone", "cellularphone",
    "company_name", "state_province", "customer_card", "fax", "imei", "favorite_loc_id", "accept_news_letter",
};

// The items of each request after ocsid, in order; '?' marks items of which the protocol sends one.
const std::map<std::string, std::vector<std::string>>& Vocabulary()
{
    // CheckItems reads this before the side's lock is taken, so several threads may arrive at
    // once. A static local is initialised only once even then, and the map is constant afterwards.
    static const std::map<std::string, std::vector<std::string>> v = {
        {"endsession_request", {}},     {"login_request", {"login", "pwd"}},
        {"userinfo_request", {}},       {"addressinfo_request", {}},
        {"articlelist_request", {}},    {"transferlist_request", {}},
        {"countrylist_request", {}},    {"mailorderlocation_request", {}},
        {"paymentinfo_request", {}},    {"creditcards_request", {}},
        {"uploadctrl_request", {}},     {"orderfinish_request", {}},
        {"couponcheck_request", {"couponid"}},
        {"secquestion_request", {"login"}},
        {"secanswer_request", {"login", "sec_answer"}},
    };
    return v;
}

// The attributes each request carries on its root and the values they may take; a request named
// here carries no other attribute.
const std::map<std::string, std::map<std::string, std::set<std::string>>>& RootAttributes()
{
    static const std::set<std::string> flag = {"yes", "no"};
    // Roots missing from this table get no attribute check in CheckItems. The "action" of
    // uploadctrl_request and the "mode" of orderfinish_request are looked at later, where the
    // request is answered, and lead to a protocol code instead of a server_error.
    static const std::map<std::string, std::map<std::string, std::set<std::string>>> a = {
        {"endsession_request", {{"mode", {"normal", "abort"}}}},
        {"userinfo_request", {{"ordertxt", flag}}},
        {"addressinfo_request", {{"type", {"billing", "shipping"}}}},
        {"articlelist_request", {{"ordertxt", flag}, {"advanced", flag}, {"nonprint", flag}}},
        {"transferlist_request", {{"ordertxt", flag}, {"discountWanted", flag}}},
        {"couponcheck_request", {{"condition", flag}}},
    };
    return a;
}

// Derives the answer's root from the request's: login_request gives login_response. The content
// goes in as finished markup, so callers must have escaped their values, as Tag does; the error
// text is escaped here.
std::string Answer(const std::string& root, const std::string& content, const std::string& code = "0",
                   const std::string& text = {})
{
    const std::string name = root.substr(0, root.rfind("_request")) + "_response";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + name + "><head><errorcode>" + code
           + "</errorcode><errortext>" + XmlEscape(text) + "</errortext></head><content>" + content + "</content></"
           + name + ">\n";
}

// Unlike Answer this has a fixed root and no content element, so it also serves when the request's
// root could not be read.
std::string ServerError(const std::string& why)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<server_error><head><errorcode>5555</errorcode><errortext>"
           + XmlEscape(why) + "</errortext></head></server_error>\n";
}

// Escapes the value, so markup cannot be nested through it; the containers around several tags are
// therefore written out by the callers.
std::string Tag(const std::string& name, const std::string& value)
{
    return "<" + name + ">" + XmlEscape(value) + "</" + name + ">";
}

// The map key must equal the "email" item: login, question and answer requests look customers up
// by the key, while the user info answer shows the item.
void AddDemoCustomer(TXtciSide& side)
{
    TXtciCustomer eva;
    // Umlauts are spelled as UTF-8 bytes to match the encoding the answers declare. A hex escape
    // swallows every hex digit that follows, so a name with a digit or a letter from a to f right
    // after one needs its literal split in two.
    eva.Fields = {{"email", "eva@example.org"},     {"pwd", "Sommer2026"},       {"sec_question", "Name des Hundes?"},
                  {"sec_answer", "Bello"},          {"salutation", "Frau"},       {"firstname", "Eva"},
                  {"lastname", "J\xC3\xBCrgens"},   {"street", "Jungfernstieg 7"}, {"zip", "20095"},
                  {"city", "Hamburg"},              {"country", "Deutschland"},   {"iso_country", "DE"},
                  {"phone", "040 1234567"},         {"favorite_loc_id", "12"},    {"accept_news_letter", "yes"}};
    side.Customers["eva@example.org"] = eva;
    // The demo account, the same on the WIPE side (wipe_routes.cpp): one login for both protocols.
    TXtciCustomer anna;
    // The demo speaks the customer's language: the title as the program's own list offers it.
    anna.Fields = {{"email", "anna.berg@example.com"}, {"pwd", "Sommer2026"},    {"sec_question", "Favourite colour?"},
                   {"sec_answer", "Blue"},             {"salutation", "Mrs."},    {"firstname", "Anna"},
                   {"lastname", "Berg"},               {"street", "Lindenweg 12"}, {"zip", "50667"},
                   {"city", "K\xC3\xB6ln"},            {"country", "Germany"},     {"iso_country", "DE"},
                   {"phone", "0221 123456"},           {"favorite_loc_id", "31"}, {"accept_news_letter", "yes"}};
    side.Customers["anna.berg@example.com"] = anna;
}

// Walks kUserItems and not the stored fields, so the order is fixed and an item the customer never
// gave is still sent, as an empty element.
std::string UserContent(const TXtciCustomer& customer, const std::string& id)
{
    std::string content;
    for (const std::string& item : kUserItems) {
        // The password never goes back to the client, and the other two are left out of this
        // answer as well.
        if (item == "pwd" || item == "title" || item == "city_part")
            continue;
        const auto it = customer.Fields.find(item);
        content += Tag(item, it == customer.Fields.end() ? std::string() : it->second);
    }
    return content + Tag("user_id", id);
}

// Here the values are attributes of a single element, not child elements as in UserContent.
// Missing ones are written as empty attributes.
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

// Writes one row for each pairing of input source, delivery type and discount level, so three
// levels make 2 * 2 * 3 = 12 rows. The level is added to the article id: 10100 at level 1 gives
// art_id 10101, while art_no stays 10100.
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

// Account 200 gets the single offer and any other account the full list. The session request lets
// in only 100 and 200, so the second branch means 100.
std::string ArticleList(const std::string& account)
{
    struct A {
        int Format;
        const char* Name;
        int W, H;
        // Pairs of discount level and price in cents.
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
                    {2060, "Poster 30x40 matt", 300, 400, {{0, 1490}}},
                    {2061, "Poster 30x40 gl\xC3\xA4nzend", 300, 400, {{0, 1490}}},
                    {2062, "Poster 40x60 matt", 400, 600, {{0, 1990}}},
                    {2063, "Poster 40x60 gl\xC3\xA4nzend", 400, 600, {{0, 1990}}},
                    {2050, "Geburtstagskarte", 148, 105, {{0, 199}}},
                    {2051, "Geburtstagskarte blau", 148, 105, {{0, 199}}},
                    {3010, "Wandkalender A4 wei\xC3\x9F", 297, 210, {{0, 1995}}},
                    {3011, "Wandkalender A4 schwarz", 297, 210, {{0, 1995}}},
                    {3020, "Tischkalender", 210, 100, {{0, 1295}}},
                    {4010, "Fotobuch 21x21, 24 Seiten", 210, 210, {{0, 2495}}},
                    {4011, "Fotobuch 21x21, 62 Seiten", 210, 210, {{0, 3995}}},
                    {4020, "Fotobuch A4 quer, 24 Seiten", 297, 210, {{0, 2995}}},
                    {4021, "Fotobuch A4 quer, 62 Seiten", 297, 210, {{0, 4495}}},
                    {4030, "Fotobuch A4 hoch, 24 Seiten", 210, 297, {{0, 2995}}},
                    {5010, "DVD-Diashow", 0, 0, {{0, 1490}}}};
    // The article id is the format id times ten, which leaves ten ids for the levels: format 1010
    // covers 10100 to 10102 and format 1011 starts at 10110. An eleventh level would run into the
    // next format's ids. The visible name and the description are the same text.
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

// For account 200 the rows come from PriceRows with a single level at price 0, which gives four
// free transfers.
std::string TransferList(const std::string& account)
{
    if (account == "200")
        return "<transfers discounted=\"no\">" + PriceRows(9000, {{0, 0}}) + "</transfers><homog_min level=\"0\">9999"
                                                                              "</homog_min>";
    std::string rows;
    // Both input sources get the same three rows: delivery type 0 is free, delivery type 1 costs
    // 395 at level 0 and 195 at level 1. These ids are written out, as the levels differ between
    // the delivery types and PriceRows would give each type the same ones.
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

// The columns are id, name, street, zip, city and phone; StoreContent picks them by index. The
// demo customers' favorite_loc_id values 12 and 31 are ids from this table.
const char* const kStores[][6] = {
    {"12", "Foto Hafen", "Jungfernstieg 12", "20095", "Hamburg", "040 555100"},
    {"13", "Foto Alster", "Lange Reihe 3", "20099", "Hamburg", "040 555200"},
    {"31", "Foto am Dom", "Domplatz 1", "50667", "K\xC3\xB6ln", "0221 555300"},
};

// Finds stores by the beginning of the zip or by the exact city name, with letter case: zip "200"
// gives stores 12 and 13, zip "5" gives store 31. No match yields an empty text and no error.
std::string StoreContent(const std::string& zip, const std::string& city, bool all)
{
    std::string content;
    for (const auto& s : kStores) {
        const std::string storeZip = s[3];
        // The tests for empty matter: comparing zero characters succeeds, so without them a search
        // by city would return every store through its missing zip.
        if (all || (!zip.empty() && storeZip.compare(0, zip.size(), zip) == 0) || (!city.empty() && city == s[4]))
            content += "<location>" + Tag("loc_id", s[0]) + Tag("name", s[1]) + Tag("street", s[2]) + Tag("zip", s[3])
                       + Tag("city", s[4]) + Tag("phone", s[5]) + Tag("fax", "") + "</location>";
    }
    return content;
}

// Packs three bytes into 24 bits and writes them as four characters of six bits each; "Man"
// becomes "TWFu".
std::string Base64(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 on, such as those of umlauts, from being widened as
        // negative numbers and setting the higher bits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8)
                           | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes are left over here. The missing bits count as zero and '=' fills up to four
    // characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Digits only: a sign, a blank or a line break at the end makes the text no number, and so does an
// empty text.
bool IsNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A missing attribute and an empty one look the same here. Where the difference counts, as with
// "archive", the callers ask the attribute map itself.
std::string Attr(const TXtciNode& node, const std::string& name)
{
    const auto it = node.Attributes.find(name);
    return it == node.Attributes.end() ? std::string() : it->second;
}

// Checks an order declaration as the client writes it; fills the declared files. Empty when fine.
std::string CheckDeclaration(const TXtciDocument& doc, TXtciOrder& order)
{
    const TXtciNode& root = doc.Root;
    const std::vector<std::string> names = root.ChildNames();
    size_t at = 0;
    // A cursor over the item names. It moves on only when the next name is the wanted one, so a
    // failed call changes nothing and an optional item can simply be tried.
    auto take = [&](const std::string& name) {
        if (at < names.size() && names[at] == name) {
            ++at;
            return true;
        }
        return false;
    };
    if (!take("ocsid"))
        return "declaration does not begin with ocsid";
    // These five must follow each other without a gap; the first one missing or misplaced is named
    // in the reason.
    for (const char* name : {"input_source", "delivery_type", "loc_id", "transfer_id", "transfer_discount"})
        if (!take(name))
            return std::string("declaration without ") + name + " in its place";
    // The coupon is optional, but when it is there its campaign number must come directly after
    // it.
    if (take("couponid") && !take("campaign_no"))
        return "couponid without campaign_no";
    if (!take("payment_id") || !take("title"))
        return "declaration without payment_id and title in their place";
    // Both are optional, so the results are ignored; when an item is absent the cursor stays where
    // it was.
    take("shipping_address");
    take("title");
    const std::string input = root.ChildText("input_source");
    if (input != "0" && input != "1")
        return "input_source " + input;
    // Input source 0 is an online order and 1 an order on CD. The value decides below whether each
    // position must or must not carry "archive".
    const bool online = input == "0";
    int pos = 0;
    while (at < names.size() && names[at] == "orderposition") {
        // ChildNames gives one name per child in the same order, so the cursor is also the index
        // into Children.
        const TXtciNode& position = root.Children[at++];
        // Compared as text, so "00" or " 0" is refused even though it would read as the same
        // number.
        if (Attr(position, "pos") != std::to_string(pos))
            return "orderposition pos " + Attr(position, "pos") + ", expected " + std::to_string(pos);
        ++pos;
        if (!IsNumber(Attr(position, "quantity")) || Attr(position, "ignore_image_size") != "1")
            return "orderposition without quantity or ignore_image_size";
        // Only the presence of the attribute is tested, not its value.
        const bool archive = position.Attributes.count("archive") != 0;
        if (archive != online)
            return online ? "online orderposition without archive" : "CD orderposition with archive";
        const TXtciNode* parts = position.Child("parts");
        if (!parts)
            return "orderposition without parts";
        int partId = 0;
        // Every child of "parts" must be a "part". Their ids start again at 0 in each position,
        // unlike the file numbers below.
        for (const TXtciNode& part : parts->Children) {
            if (part.Name != "part" || Attr(part, "order_part_id") != std::to_string(partId))
                return "part " + Attr(part, "order_part_id") + " out of order";
            ++partId;
            const std::string type = Attr(part, "type");
            const std::string file = Attr(part, "filename");
            if (type == "file") {
                // The number comes from the files gathered so far over all positions: if position
                // 0 declares File_1 and File_2, the first new file of position 1 must be File_3.
                // Either of the two endings will do.
                const std::string n = std::to_string(order.Files.size() + 1);
                if (file != "File_" + n + ".jpg" && file != "File_" + n + ".jp2")
                    return "part names " + file + ", expected File_" + n;
                order.Files.push_back(file);
            } else if (type == "cdfile") {
                // A cdfile refers to a file declared earlier in the document, in this or a former
                // position. It is not added to Files, so the file is uploaded only once however
                // often it is used.
                if (std::find(order.Files.begin(), order.Files.end(), file) == order.Files.end())
                    return "cdfile names an undeclared file " + file;
            } else if (type != "track" && type != "bg" && type != "layer" && type != "text") {
                return "part of unknown type " + type;
            }
        }
    }
    if (pos == 0)
        return "declaration without orderposition";
    // At most one of the two payment blocks may come, and only after the last position.
    if (at < names.size() && (names[at] == "cc_info" || names[at] == "debit_info"))
        ++at;
    // Whatever the cursor has not reached is unknown, repeated or out of place. As the cursor
    // never passes the end, a name to report exists here.
    if (at != names.size())
        return "unexpected " + names[at] + " in the declaration";
    if (root.Name == "cdorderdeclaration_request" && Attr(root, "ordertxt") != "yes")
        return "CD declaration without ordertxt=\"yes\"";
    return {};
}

// The order text the lab gives a CD order: its id, the customer and every declared file.
std::string OrderText(const TXtciDocument& doc, const TXtciOrder& order, const std::string& customer)
{
    // Sections in brackets and NAME=value lines, each ended by carriage return and line feed. The
    // order id must be set before the call.
    std::string text = "[MAIN]\r\nORDERID=" + order.OrderId + "\r\nCUSTOMERID=" + customer + "\r\n";
    // Counts just the order positions among the root's children. CheckDeclaration has already
    // required the same numbering from 0, so [POS0] is the position declared with pos="0".
    int pos = 0;
    for (const TXtciNode& position : doc.Root.Children) {
        if (position.Name != "orderposition")
            continue;
        text += "\r\n[POS" + std::to_string(pos++) + "]\r\nQTY=" + Attr(position, "quantity") + "\r\n";
        // Files and references to files are both listed, so a file used in two positions appears
        // under each of them.
        if (const TXtciNode* parts = position.Child("parts"))
            for (const TXtciNode& part : parts->Children)
                if (Attr(part, "type") == "file" || Attr(part, "type") == "cdfile")
                    text += "FILE=" + Attr(part, "filename") + "\r\n";
    }
    return text;
}

// Checks the items after ocsid; empty when they are as the protocol writes them.
std::string CheckItems(const TXtciDocument& doc)
{
    // Looks only at the document and at constant tables, which lets the caller run it before
    // taking the side's lock. The order of the branches counts: the two requests without a session
    // come first, and the generic table is the last resort.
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
        // The statistics block is optional and must be last. Once its own two items are checked it
        // is dropped, so that both forms are compared with the same list.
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
    if (root == "orderdeclaration_request" || root == "cdorderdeclaration_request")
        return {}; // checked with the session's order
    // The lists used from here on do not contain ocsid.
    names.erase(names.begin());
    if (root == "useradd_request") {
        if (names != kUserItems)
            return "useradd_request items out of order";
        return {};
    }
    if (root == "userchange_request") {
        // A subsequence of the registration's items, the newsletter flag always last.
        size_t at = 0;
        // Both lists are walked forward together. "zip", "city" passes; "city", "zip" fails,
        // because the search for "zip" starts behind "city" and runs off the end. Stepping on
        // after a match refuses a repeated item as well.
        for (const std::string& name : names) {
            while (at < kUserItems.size() && kUserItems[at] != name)
                ++at;
            if (at == kUserItems.size())
                return "userchange_request items out of order";
            ++at;
        }
        if (names.empty() || names.back() != "accept_news_letter")
            return "userchange_request without accept_news_letter";
        // A change may not blank an item. An empty ocsid is let through here and is refused later
        // as an unknown session.
        for (const TXtciNode& child : doc.Root.Children)
            if (child.Text.empty() && child.Name != "ocsid")
                return "userchange_request with an empty " + child.Name;
        return {};
    }
    if (root == "locationlist_request") {
        // The criteria must add up to exactly one: either a single item or the "all" attribute
        // without items. The value of "all" is not looked at.
        const bool all = doc.Root.Attributes.count("all") != 0;
        if (names.size() + (all ? 1 : 0) != 1 || (!names.empty() && names[0] != "zip" && names[0] != "city"))
            return "locationlist_request must search for one of zip, city or all";
        return {};
    }
    // A root that none of the branches above handled and the table does not list ends here, so the
    // code answering requests sees known roots only.
    const auto it = Vocabulary().find(root);
    if (it == Vocabulary().end())
        return "unknown request " + root;
    if (names != it->second)
        return root + " items out of order";
    if (const auto attrs = RootAttributes().find(root); attrs != RootAttributes().end()) {
        // Two passes are needed: this one refuses attributes the table does not name, the next one
        // demands each named attribute with an allowed value. An articlelist_request must
        // therefore carry ordertxt, advanced and nonprint, each with "yes" or "no".
        for (const auto& [name, value] : doc.Root.Attributes)
            if (!attrs->second.count(name))
                return root + " with the attribute " + name;
        for (const auto& [name, allowed] : attrs->second) {
            const auto value = doc.Root.Attributes.find(name);
            if (value == doc.Root.Attributes.end() || !allowed.count(value->second))
                return root + " without a valid " + name;
        }
    }
    return {};
}

} // namespace

void RegisterXtciRoutes(TLabServer& server)
{
    // Each handler captures its own copy of the shared pointer, so the state lives on after this
    // function returns, for as long as a handler exists.
    auto side = std::make_shared<TXtciSide>();
    AddDemoCustomer(*side);
    httplib::Server& http = server.Http();

    http.Post(R"(/control/xtci/error/([a-z0-9_]+))", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        // The code is stored as sent; a second post for the same root replaces the first.
        side->Errors[request.matches[1].str()] = request.body;
        response.set_content("ok", "text/plain");
    });
    http.Post(R"(/control/xtci/hold/([a-z0-9_]+))", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        // Holds add up: each post adds a root, and a release clears them all together.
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
            // Raised under the same lock as the flags, so a waiting request sees the whole release
            // or nothing of it.
            ++side->Releases;
        }
        // Notified after the lock is given back, so that the woken threads can take it at once.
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
    http.Post("/control/xtci/upload_fail_after", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        // Any body that is not a plain number switches the limit off.
        side->UploadFailAfter = IsNumber(request.body) ? std::stoi(request.body) : -1;
        response.set_content("ok", "text/plain");
    });
    http.Post("/control/xtci/upload_name", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        side->ForcedUploadName = request.body;
        response.set_content("ok", "text/plain");
    });
    http.Post("/control/xtci/upload_url", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        side->ForcedUploadURL = request.body;
        response.set_content("ok", "text/plain");
    });
    http.Post("/control/xtci/mailorder_customer", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        side->MailOrderCustomer = request.body;
        response.set_content("ok", "text/plain");
    });
    http.Get("/control/xtci/orders", [side](const httplib::Request&, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        std::string text;
        // An order without an id yet shows "-", which keeps four columns in each line. The lines
        // follow the session ids as text, so S-10 comes before S-2.
        for (const auto& [session, order] : side->Orders)
            text += (order.OrderId.empty() ? std::string("-") : order.OrderId) + " " + (order.Finished ? "1" : "0")
                    + " " + std::to_string(order.Files.size()) + " " + std::to_string(order.Received.size()) + "\n";
        response.set_content(text, "text/plain");
    });
    http.Get(R"(/control/xtci/last/([a-z0-9_]+))", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        // A root not received yet gives an empty answer, not an error status.
        const auto it = side->LastBodies.find(request.matches[1].str());
        response.set_content(it == side->LastBodies.end() ? std::string() : it->second, "text/xml");
    });
    // The upload of one file the upload control asked for.
    http.Post("/xtci/upload", [&server, side](const httplib::Request& request, httplib::Response& response) {
        // The server is captured by reference, so it must outlive the registered handlers.
        server.Log(request);
        std::lock_guard guard(side->Lock);
        // A missing id becomes an empty text, which finds no upload since the ids handed out begin
        // with "U-".
        const std::string id = request.has_file("uplid") ? request.get_file_value("uplid").content : std::string();
        const auto upload = side->Uploads.find(id);
        if (upload == side->Uploads.end() || !request.has_file("filename")) {
            side->Log.push_back("!upload");
            response.status = 400;
            response.set_content("unknown upload", "text/plain");
            return;
        }
        const httplib::MultipartFormData& file = request.get_file_value("filename");
        // The name in the multipart header must equal the one handed out with this id, including
        // letter case.
        if (file.filename != upload->second.File) {
            side->Log.push_back("!upload " + file.filename);
            response.status = 400;
            response.set_content("not the file asked for", "text/plain");
            return;
        }
        // With a limit of 2 the first two uploads pass and the third gets status 503. Refused
        // uploads are not counted, and the id stays valid, so the same upload succeeds once the
        // limit is lifted.
        if (side->UploadFailAfter >= 0 && side->UploadsReceived >= side->UploadFailAfter) {
            side->Log.push_back("!upload " + file.filename);
            response.status = 503;
            response.set_content("upload refused", "text/plain");
            return;
        }
        ++side->UploadsReceived;
        // Found through the upload's session and not through anything the client sends. The
        // declaration created this entry, and ending the session does not remove it.
        TXtciOrder& order = side->Orders[upload->second.Session];
        order.Received.insert(file.filename);
        order.ReceivedBytes += file.content.size();
        // Uses up the id: a second upload under it is answered with status 400. It must come after
        // the last use of the iterator above.
        side->Uploads.erase(upload);
        side->Log.push_back("upload " + file.filename);
        response.set_content("ok", "text/plain");
    });
    http.Post("/control/xtci/reset", [side](const httplib::Request&, httplib::Response& response) {
        {
            // Orders, open upload ids, last request texts and the running numbers stay as they
            // are, so ids handed out later do not repeat earlier ones.
            std::lock_guard guard(side->Lock);
            side->UploadFailAfter = -1;
            side->ForcedUploadName.clear();
            side->ForcedUploadURL.clear();
            side->MailOrderCustomer = "4711";
            side->Errors.clear();
            side->HoldRoots.clear();
            side->Holding = false;
            side->DiscoveryHost.clear();
            side->Log.clear();
        }
        // Holding is off by now, so requests waiting for a release can go on.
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
        // The request passes through fixed stages: parse, check the items, record, wait if held,
        // apply a forced error, look up the session, answer by root. The first two need no shared
        // state and run without the lock. Each stage may end the request, and later ones rely on
        // the earlier: a branch below can take for granted that its items are there and in order.
        server.Log(request);
        TXtciDocument doc;
        std::string reason;
        if (!ReadXtciDocument(request.body, doc, reason)) {
            std::lock_guard guard(side->Lock);
            // The reader fills in the root's name before it goes deeper, so a request that breaks
            // off inside is still logged by name; "?" stands for one that failed earlier.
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
        // A unique_lock, because the wait below must be able to give it up. Otherwise it is held
        // until the answer is built, so requests change the state one after the other.
        std::unique_lock guard(side->Lock);
        side->Log.push_back(root);
        // Recorded before the wait, so a test can see through the log or the last text that the
        // held request has arrived.
        side->LastBodies[root] = request.body;
        // A held request waits for the test's release (or the end of the server).
        const uint64_t releases = side->Releases;
        // The lock is free while the thread sleeps, which lets other requests and the control
        // routes through. The condition is tested before sleeping too, so a request that is not
        // held passes straight on.
        side->Released.wait(guard, [&] {
            return !side->Holding || !side->HoldRoots.count(root) || side->Releases != releases || server.Stopping();
        });
        // Comes before the session lookup and the branches, so a forced error changes no state: a
        // session_request answered this way opens no session, and an unknown session id goes
        // unnoticed.
        if (const auto forced = side->Errors.find(root); forced != side->Errors.end()) {
            response.set_content(Answer(root, {}, forced->second, "Fehler " + forced->second), "text/xml");
            return;
        }
        std::string ocsid;
        std::string account;
        // These two are sent before a session exists, so they have no ocsid to look up.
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
        // Empty when nobody is logged in. The count comes first because the index operator would
        // add an empty entry for the session.
        const std::string user = side->LoggedIn.count(ocsid) ? side->LoggedIn[ocsid] : std::string();
        std::string content;
        std::string code = "0";
        if (root == "xtci2_request") {
            // Without a set host the answer repeats the address the client itself used, so it fits
            // whatever port the server listens on.
            const std::string host = side->DiscoveryHost.empty() ? request.get_header_value("Host") : side->DiscoveryHost;
            const std::string dtd = "https://" + host + "/xtci/dtd"; // named in DOCTYPE lines only
            // The addresses in "url" carry no scheme; only the DTD address does. The same server
            // is named twice, once directly and once as the single entry of the list.
            content = Tag("url", host + "/xtci") + Tag("dtd_url", dtd) + "<xtci_servers><server>"
                      + Tag("url", host + "/xtci") + Tag("dtd_url", dtd) + "</server></xtci_servers>";
        } else if (root == "session_request") {
            // An unknown key account is answered with code 87 and opens nothing. Otherwise the ids
            // run S-1, S-2 and so on, and the account is remembered for the price lists.
            account = doc.Root.ChildText("keyacc_id");
            if (account != "100" && account != "200") {
                code = "87";
            } else {
                ocsid = "S-" + std::to_string(side->NextSession++);
                side->Sessions[ocsid] = account;
                content = Tag("ocsid", ocsid);
            }
        } else if (root == "endsession_request") {
            // Session and login go, while the order stays and still appears in the list of orders.
            side->Sessions.erase(ocsid);
            side->LoggedIn.erase(ocsid);
        } else if (root == "login_request") {
            // An unknown login gives 81, a wrong password 2. On success the session is tied to the
            // customer's key, and a later login in the same session replaces it.
            const auto customer = side->Customers.find(doc.Root.ChildText("login"));
            if (customer == side->Customers.end())
                code = "81";
            else if (customer->second.Fields["pwd"] != doc.Root.ChildText("pwd"))
                code = "2";
            else
                side->LoggedIn[ocsid] = customer->first;
        } else if (root == "useradd_request") {
            // An e-mail address already in use gives 68 and leaves the existing customer
            // untouched. Registering does not log the session in; that takes a login_request.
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
            // All three need a login and share code 2 with the wrong password.
            if (user.empty()) {
                code = "2";
            } else if (root == "userchange_request") {
                // The e-mail address is skipped because it is the key of the customer map and of
                // the session's login; the other items replace the stored ones.
                TXtciCustomer& customer = side->Customers[user];
                for (const TXtciNode& child : doc.Root.Children)
                    if (child.Name != "ocsid" && child.Name != "email")
                        customer.Fields[child.Name] = child.Text;
            } else if (root == "userinfo_request") {
                // The id is 1000 plus the number of customers: 1002 while there are just the two
                // demo accounts.
                content = UserContent(side->Customers[user], std::to_string(1000 + side->Customers.size()));
            } else {
                content = AddressContent(side->Customers[user]);
            }
        } else if (root == "secquestion_request" || root == "secanswer_request") {
            // No login is needed here, only a session. The question request returns the stored
            // question; the answer request returns no content, just code 0 when the answer matches
            // exactly or 80 when it does not.
            const auto customer = side->Customers.find(doc.Root.ChildText("login"));
            if (customer == side->Customers.end())
                code = "81";
            else if (root == "secquestion_request")
                content = Tag("question", customer->second.Fields["sec_question"]);
            else if (customer->second.Fields["sec_answer"] != doc.Root.ChildText("sec_answer"))
                code = "80";
        } else if (root == "countrylist_request") {
            content = "<country>" + Tag("name", "Germany") + Tag("iso_code", "DE") + "</country><country>"
                      + Tag("name", "Austria") + Tag("iso_code", "AT") + "</country><country>"
                      + Tag("name", "Switzerland") + Tag("iso_code", "CH") + "</country>";
        } else if (root == "locationlist_request") {
            content = StoreContent(doc.Root.ChildText("zip"), doc.Root.ChildText("city"),
                                   doc.Root.Attributes.count("all") != 0);
        } else if (root == "mailorderlocation_request") {
            // The same customer id goes into the text of a CD order, so a test that sets it
            // changes both.
            content = "<location>" + Tag("loc_id", "99") + Tag("name", "Versand Hamburg") + Tag("customer_id", side->MailOrderCustomer)
                      + "</location>";
        } else if (root == "paymentinfo_request") {
            content = "<paymentlist><payment>" + Tag("id", "1") + Tag("name", "Credit card") + "</payment><payment>"
                      + Tag("id", "2") + Tag("name", "Debit") + "</payment><payment>" + Tag("id", "3")
                      + Tag("name", "Invoice") + "</payment><payment>" + Tag("id", "0")
                      + Tag("name", "Payment at pickup") + "</payment></paymentlist>";
        } else if (root == "creditcards_request") {
            content = "<card>" + Tag("brand", "1") + Tag("display_string", "VISA") + "</card><card>"
                      + Tag("brand", "2") + Tag("display_string", "Mastercard") + "</card>";
        } else if (root == "couponcheck_request") {
            // The third coupon's condition names article 10100, which is the level 0 id of format
            // 1010 in ArticleList; the two must be changed together. Any other id, also one in
            // different letter case, gives 70.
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
        } else if (root == "orderdeclaration_request" || root == "cdorderdeclaration_request") {
            // Filled as a local copy and stored only at the end of the branch, so a refused
            // declaration leaves the session's former order as it was.
            TXtciOrder order;
            const std::string why = CheckDeclaration(doc, order);
            if (!why.empty()) {
                side->Log.back() = "!" + root;
                response.set_content(ServerError(why), "text/xml");
                return;
            }
            if (root == "cdorderdeclaration_request") {
                // A CD order gets its id now, not when it is finished, and before OrderText is
                // called, which writes the id into the text.
                order.OrderId = "CD-" + std::to_string(side->NextOrder++);
                side->OrderIds.push_back(order.OrderId);
                content = Tag("ordertxt", Base64(OrderText(doc, order, side->MailOrderCustomer)))
                          + Tag("pay_no", "P-" + order.OrderId) + Tag("ord_id", order.OrderId);
            }
            // Replaces an order declared earlier in the session, including its list of received
            // files, so the uploads start from the beginning.
            side->Orders[ocsid] = order;
        } else if (root == "uploadctrl_request") {
            // Code 3 covers both a wrong action and a session that has declared nothing.
            const auto order = side->Orders.find(ocsid);
            if (Attr(doc.Root, "action") != "start" || order == side->Orders.end()) {
                code = "3";
            } else {
                // A forced name goes ahead of the search and is used once. It need not be among
                // the declared files.
                std::string next = side->ForcedUploadName;
                side->ForcedUploadName.clear();
                // Picks the first declared file not received yet: with File_1 to File_3 declared
                // and File_1 received, File_2 is next. A client that asks again without uploading
                // is sent for the same file under a new id.
                if (next.empty())
                    for (const std::string& file : order->second.Files)
                        if (!order->second.Received.count(file)) {
                            next = file;
                            break;
                        }
                if (next.empty()) {
                    code = "53";
                } else {
                    const std::string id = "U-" + std::to_string(side->NextUpload++);
                    // Remembers what was promised, so the upload route can check the file name and
                    // find the order.
                    side->Uploads[id] = TXtciUpload{ocsid, next};
                    std::string url = side->ForcedUploadURL;
                    side->ForcedUploadURL.clear();
                    if (url.empty())
                        url = request.get_header_value("Host") + "/xtci/upload";
                    content = "<upload>" + Tag("uplid", id) + Tag("uplurl", url)
                              + Tag("filename", next) + Tag("submitted_bytes", std::to_string(order->second.ReceivedBytes))
                              + Tag("total_bytes", "0") + "</upload>";
                }
            }
        } else if (root == "orderfinish_request") {
            const auto order = side->Orders.find(ocsid);
            // Compares counts, not names. An order that declares no files passes at once, as both
            // counts are 0.
            if (order == side->Orders.end() || Attr(doc.Root, "mode") != "normal"
                || order->second.Received.size() != order->second.Files.size()) {
                code = "3"; // nothing declared, or files missing: the order is not complete
            } else {
                // The id is given once, so finishing again returns the same one, and a CD order
                // keeps the id from its declaration.
                if (order->second.OrderId.empty()) {
                    order->second.OrderId = "ORD-" + std::to_string(side->NextOrder++);
                    side->OrderIds.push_back(order->second.OrderId);
                }
                order->second.Finished = true;
                content = Tag("ord_id", order->second.OrderId);
            }
        } else if (root == "articlelist_request") {
            content = ArticleList(account);
        } else if (root == "transferlist_request") {
            content = TransferList(account);
        }
        // Protocol errors also travel with HTTP status 200; the client sees them only in the
        // errorcode of the head, and the branches that set one leave the content empty.
        response.set_content(Answer(root, content, code), "text/xml");
    });
}

} // namespace woc::labserver
