// The XTCI request texts, exactly as the server receives them.
#include "ordering/xtci/xtci_request.h"

#include <gtest/gtest.h>

#include <functional>

namespace woc {
namespace {

// The trailing slash is part of the value. The expected DOCTYPE shows the folder, the root
// element's name and ".dtd" joined with nothing between them, so "D/" and login_request give
// "D/login_request.dtd".
const QByteArray kDtd = "https://lab.example/dtd/";

// Builds the text for both session cases, which differ in the affiliate alone. With an empty
// affiliate neither statistics setter is called, and the expected text then has no statistics
// element at all, not even an empty one. With "partner-7" both values appear nested one level
// deeper.
QByteArray SessionText(const QString& affiliate)
{
    TXTCISessionRequest request(kDtd);
    request.SetKeyaccId(QStringLiteral("100"));
    request.SetClientName(QStringLiteral("quelmo QRW"));
    request.SetClientVersion(QStringLiteral("3.2.0.118"));
    // Passed as a number, unlike the keyacc id above, and expected as plain decimal digits without
    // grouping.
    request.SetClientId(4711);
    request.SetServerProtocol(QStringLiteral("2.1"));
    if (!affiliate.isEmpty()) {
        request.SetSoftwareSource(QStringLiteral("DL"));
        request.SetDistributionChannel(affiliate);
    }
    return request.GetXMLText();
}

// Takes the useradd type by reference so that a userchange request can be filled here too. Both
// cases therefore start from the same data, and any difference between their expected texts comes
// from the request class, not from the input.
void FillUser(TXTCIUseraddRequest& request)
{
    request.SetOcsid(QStringLiteral("S-1"));
    request.SetEmail(QStringLiteral("eva@example.org"));
    request.SetPwd(QStringLiteral("geheim"));
    request.SetSecQuestion(QStringLiteral("Hund?"));
    request.SetSecAnswer(QStringLiteral("Bello"));
    request.SetSalutation(QStringLiteral("Frau"));
    // This and the other setters given {} decide what sets the two user cases apart: useradd must
    // write such a field as an empty element, here <title/>, while userchange must leave it out. A
    // value put in here changes both expected texts.
    request.SetTitle({});
    request.SetFirstname(QStringLiteral("Eva"));
    // The one character outside ASCII in this data. It has to arrive as the two UTF-8 bytes C3 BC,
    // which the expected texts spell out as escapes.
    request.SetLastname(QStringLiteral("J\u00fcrgens"));
    request.SetStreet(QStringLiteral("Jungfernstieg 7"));
    request.SetZip(QStringLiteral("20095"));
    request.SetCity(QStringLiteral("Hamburg"));
    request.SetCityPart({});
    request.SetCountry(QStringLiteral("Deutschland"));
    request.SetIsoCountry(QStringLiteral("DE"));
    request.SetPhone(QStringLiteral("040 123"));
    request.SetCellularphone({});
    request.SetCompanyName({});
    request.SetStateProvince({});
    request.SetCustomerCard({});
    request.SetFax({});
    request.SetImei({});
    request.SetFavoriteLocId(QStringLiteral("12"));
    // False is a value, not an empty field: it is written as "no", and userchange keeps the
    // element although it drops the empty ones.
    request.SetAcceptNewsLetter(false);
}

// Compares whole texts byte by byte, so the order of elements, the two-space indent, the line ends
// and the final newline all count. A new element in a request needs its line added here at the
// exact place where it is written.
TEST(XTCIRequest, GoldenTexts)
{
    struct Case {
        const char* name;
        // A function rather than a finished text, so that each request is built inside the loop
        // below, under the trace that names its case.
        std::function<QByteArray()> build;
        QByteArray expected;
    };
    const Case cases[] = {
        {"session without affiliate id", [] { return SessionText({}); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE session_request SYSTEM \"https://lab.example/dtd/session_request.dtd\">\n"
         "<session_request>\n"
         "  <keyacc_id>100</keyacc_id>\n"
         "  <client_name>quelmo QRW</client_name>\n"
         "  <client_version>3.2.0.118</client_version>\n"
         "  <client_id>4711</client_id>\n"
         "  <server_protocol>2.1</server_protocol>\n"
         "</session_request>\n"},
        {"session with affiliate id", [] { return SessionText(QStringLiteral("partner-7")); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE session_request SYSTEM \"https://lab.example/dtd/session_request.dtd\">\n"
         "<session_request>\n"
         "  <keyacc_id>100</keyacc_id>\n"
         "  <client_name>quelmo QRW</client_name>\n"
         "  <client_version>3.2.0.118</client_version>\n"
         "  <client_id>4711</client_id>\n"
         "  <server_protocol>2.1</server_protocol>\n"
         "  <statistics>\n"
         "    <software_source>DL</software_source>\n"
         "    <distribution_channel>partner-7</distribution_channel>\n"
         "  </statistics>\n"
         "</session_request>\n"},
        {"useradd writes every element",
         [] {
             // Expects every field set by FillUser to appear, the empty ones as self-closed
             // elements.
             TXTCIUseraddRequest request(kDtd);
             FillUser(request);
             return request.GetXMLText();
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE useradd_request SYSTEM \"https://lab.example/dtd/useradd_request.dtd\">\n"
         "<useradd_request>\n"
         "  <ocsid>S-1</ocsid>\n"
         "  <email>eva@example.org</email>\n"
         "  <pwd>geheim</pwd>\n"
         "  <sec_question>Hund?</sec_question>\n"
         "  <sec_answer>Bello</sec_answer>\n"
         "  <salutation>Frau</salutation>\n"
         "  <title/>\n"
         "  <firstname>Eva</firstname>\n"
         "  <lastname>J\xC3\xBCrgens</lastname>\n"
         "  <street>Jungfernstieg 7</street>\n"
         "  <zip>20095</zip>\n"
         "  <city>Hamburg</city>\n"
         "  <city_part/>\n"
         "  <country>Deutschland</country>\n"
         "  <iso_country>DE</iso_country>\n"
         "  <phone>040 123</phone>\n"
         "  <cellularphone/>\n"
         "  <company_name/>\n"
         "  <state_province/>\n"
         "  <customer_card/>\n"
         "  <fax/>\n"
         "  <imei/>\n"
         "  <favorite_loc_id>12</favorite_loc_id>\n"
         "  <accept_news_letter>no</accept_news_letter>\n"
         "</useradd_request>\n"},
        {"userchange leaves out empty elements",
         [] {
             // Same input as the case before. The eight empty fields vanish without leaving a
             // blank line, and the rest keep their order.
             TXTCIUserchangeRequest request(kDtd);
             FillUser(request);
             return request.GetXMLText();
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE userchange_request SYSTEM \"https://lab.example/dtd/userchange_request.dtd\">\n"
         "<userchange_request>\n"
         "  <ocsid>S-1</ocsid>\n"
         "  <email>eva@example.org</email>\n"
         "  <pwd>geheim</pwd>\n"
         "  <sec_question>Hund?</sec_question>\n"
         "  <sec_answer>Bello</sec_answer>\n"
         "  <salutation>Frau</salutation>\n"
         "  <firstname>Eva</firstname>\n"
         "  <lastname>J\xC3\xBCrgens</lastname>\n"
         "  <street>Jungfernstieg 7</street>\n"
         "  <zip>20095</zip>\n"
         "  <city>Hamburg</city>\n"
         "  <country>Deutschland</country>\n"
         "  <iso_country>DE</iso_country>\n"
         "  <phone>040 123</phone>\n"
         "  <favorite_loc_id>12</favorite_loc_id>\n"
         "  <accept_news_letter>no</accept_news_letter>\n"
         "</userchange_request>\n"},
        {"login to DTD folder D",
         [] {
             // A short relative folder shows that the DTD prefix is taken as given and not
             // replaced by a fixed address.
             TXTCILoginRequest request("D/");
             request.SetOcsid(QStringLiteral("S-1"));
             request.SetLogin(QStringLiteral("eva"));
             // Holds two characters that XML reserves. They must come out as &lt; and &amp;, each
             // escaped once; escaping the ampersand last would turn &lt; into &amp;lt;.
             request.SetPwd(QStringLiteral("a<b&c"));
             return request.GetXMLText();
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE login_request SYSTEM \"D/login_request.dtd\">\n"
         "<login_request>\n"
         "  <ocsid>S-1</ocsid>\n"
         "  <login>eva</login>\n"
         "  <pwd>a&lt;b&amp;c</pwd>\n"
         "</login_request>\n"},
        {"attributes of the root",
         [] {
             // The three flags belong to the root element as attributes with the value "yes",
             // while the ocsid stays a child element. The attributes are expected in the order
             // ordertxt, advanced, nonprint.
             TXTCIArticleListRequest request(kDtd);
             request.SetOcsid(QStringLiteral("S-1"));
             request.SetOrderTxt(true);
             request.SetAdvanced(true);
             request.SetNonPrint(true);
             return request.GetXMLText();
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE articlelist_request SYSTEM \"https://lab.example/dtd/articlelist_request.dtd\">\n"
         "<articlelist_request ordertxt=\"yes\" advanced=\"yes\" nonprint=\"yes\">\n"
         "  <ocsid>S-1</ocsid>\n"
         "</articlelist_request>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A wrong text is recorded and the loop goes on, so one run shows all the cases that
        // differ.
        EXPECT_EQ(c.build(), c.expected);
    }
}

// The program marks some of its own UTF-8 texts with a byte order mark, but a request must not
// carry one, neither before the XML declaration nor inside a value.
TEST(XTCIRequest, TextHasNoByteOrderMark)
{
    TXTCILoginRequest request(kDtd);
    request.SetLogin(QStringLiteral("\u00e9va"));
    const QByteArray text = request.GetXMLText();
    EXPECT_TRUE(text.startsWith("<?xml"));
    // Searches the whole text, since a marked value copied into an element would put the three
    // bytes in the middle, where the check of the start cannot see them.
    EXPECT_FALSE(text.contains("\xEF\xBB\xBF"));
    EXPECT_TRUE(text.contains("<login>\xC3\xA9va</login>"));
}

} // namespace
} // namespace woc
