// Reading XTCI answers: the error map and the readers of the content.
#include "ordering/xtci/xtci_response.h"

#include "foundation/xml/xml_doc.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Wraps the given fragments in a complete answer. They are inserted as raw XML, so they must be
// well formed and already escaped. The head always carries the error text, even with code 0, and
// replacing the head argument replaces the errorcode element as a whole.
std::unique_ptr<TXTCIResponse> Answer(const QByteArray& content, const QByteArray& head = "<errorcode>0</errorcode>")
{
    return TXTCIResponse::CreateFromStream("<?xml version=\"1.0\" encoding=\"UTF-8\"?><answer><head>" + head
                                           + "<errortext>Text vom Server</errortext></head><content>" + content
                                           + "</content></answer>");
}

TEST(XTCIResponse, ErrorMap)
{
    // The server's code as sent, the program's code it must turn into, and the detail, which keeps
    // the server's number as text.
    struct Case {
        const char* code;
        int32_t program;
        const char* detail;
    };
    // Different server codes may share one program code: 70 and 71 both become 109, and only the
    // detail tells them apart. The row " 2 " shows that blanks around the number are dropped, from
    // the detail too.
    const Case cases[] = {
        {"0", 0, ""},      {"1", 116, "1"},   {"4", 118, "4"},       {"49", 119, "49"},
        {"70", 109, "70"}, {"71", 109, "71"}, {"617", 131, "617"},   {"5555", 8888, "5555"},
        {" 2 ", 103, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto response = Answer({}, QByteArray("<errorcode>") + c.code + "</errorcode>");
        TWOCError error;
        // No row expects -1, so the row for code 0 also proves that a successful answer overwrites
        // the record instead of leaving it as it was.
        error.Code = -1;
        response->ReadErrorRecord(error);
        EXPECT_EQ(error.Code, c.program);
        EXPECT_EQ(error.Detail, QByteArray(c.detail));
        // Success is decided by the mapped code alone. The answer for code 0 contains the error
        // text as well, and CheckError must still not throw.
        if (c.program != 0) {
            EXPECT_EQ(error.SourceTag, QByteArray("XTCI.TXTCIResponse"));
            EXPECT_EQ(error.WideDetail, QStringLiteral("Text vom Server"));
            EXPECT_THROW(response->CheckError(), EWOCException);
        } else {
            EXPECT_NO_THROW(response->CheckError());
        }
    }
    // A code that is no number, an empty element and a missing element all have to fail in the
    // conversion. Reading any of them as 0 would pass a broken answer off as a success.
    for (const QByteArray& head : {QByteArray("<errorcode>abc</errorcode>"), QByteArray("<errorcode/>"), QByteArray()}) {
        SCOPED_TRACE(head.constData());
        TWOCError error;
        EXPECT_THROW(Answer({}, head)->ReadErrorRecord(error), EConvertError);
    }
}

TEST(XTCIResponse, EmptyAnswerFailsWithCodeOne)
{
    // Caught by hand because the code and the source tag are compared, which EXPECT_THROW alone
    // cannot do.
    try {
        TXTCIResponse::CreateFromStream({});
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("TXTCIResponse.Create"));
    }
}

TEST(XTCIResponse, DoctypeIsNotResolved)
{
    // An external subset is never fetched; an answer that declares entities is refused whole.
    const auto response = TXTCIResponse::CreateFromStream(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\">"
        "<a><head><errorcode>0</errorcode></head><content><ocsid>42</ocsid></content></a>");
    // The content can be read although the file named in the DOCTYPE was never loaded.
    EXPECT_EQ(response->ReadOcsid(), QByteArray("42"));
    // The refusal comes while the answer is being created, before any reader could hand out an
    // expanded entity.
    EXPECT_THROW(TXTCIResponse::CreateFromStream(
                     "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                     "<a><head><errorcode>0</errorcode></head><content><ocsid>&e;</ocsid></content></a>"),
                 EXMLParseError);
}

// One answer holds the normal and the odd forms together: three prices of which one is dropped,
// order lines in mixed case with a foreign element between them, and a second article with nothing
// but its format id.
TEST(XTCIResponse, ArticleRule)
{
    const auto response = Answer(
        "<article visible_name=\"Abz\xC3\xBCge 10\" art_description=\"10x15\" format_id=\"10\">"
        "<size width=\"152\" height=\"102\" dots_per_mm=\"12\"/>"
        "<prices><p input_source=\"0\" delivery_type=\"0\" discount_level=\"0\" art_id=\"501\" price=\"19\" art_no=\"7\"/>"
        "<p input_source=\"2\" price=\"1\"/><p input_source=\"1\" delivery_type=\"1\" discount_level=\"2\" price=\"1250\"/>"
        "</prices><order_txt_lines head=\"[10]\"><line>a</line><line/><other>x</other><LINE>c</LINE></order_txt_lines>"
        "<plumevar_info type=\"print\"/></article><article format_id=\"9\"/>");
    const auto articles = response->ReadArticles();
    // Fatal on purpose, because the next line takes the first element.
    ASSERT_EQ(articles.size(), 2u);
    const TXTCIArticle& a = *articles[0];
    // The literal is split after the mark because a hex escape runs on while hex digits follow,
    // and the A of "Abz" would be read as one.
    EXPECT_EQ(a.VisibleName, QByteArray("\xEF\xBB\xBF" "Abz\xC3\xBCge 10")); // the program's marked UTF-8
    EXPECT_EQ(a.FormatId, 10);
    EXPECT_EQ(a.Width, 152.0f);
    EXPECT_EQ(a.DotsPerMM, 12.0f);
    ASSERT_EQ(a.PriceInfos.size(), 2u); // input source 2 dropped
    // Prices arrive in hundredths: 19 becomes 0.19 and 1250 becomes 12.5. The comparison allows
    // for rounding, since 0.19 has no exact float value.
    EXPECT_FLOAT_EQ(a.PriceInfos[0].Price, 0.19f);
    EXPECT_EQ(a.PriceInfos[0].ArticleId, 501);
    // This is the third price of the input; it moved up to index 1 when the second was dropped.
    EXPECT_FLOAT_EQ(a.PriceInfos[1].Price, 12.5f);
    EXPECT_EQ(a.OrderTxtInfo.Head, QByteArray("[10]"));
    // An empty line is kept as an empty string, the element "other" is skipped, and "LINE" counts
    // although it is in capitals. The extra parentheses keep the macro from splitting the list at
    // its commas.
    EXPECT_EQ(a.OrderTxtInfo.Lines, (QStringList{"a", "", "c"}));
    EXPECT_EQ(a.PlumevarInfo.Type, QByteArray("print"));
    // A format id that is no number fails the reading; it does not fall back to a default.
    EXPECT_THROW(Answer("<article format_id=\"x\"/>")->ReadArticles(), EConvertError);
}

TEST(XTCIResponse, CouponRule)
{
    // Here extended means that the coupon gets a properties object, and hasList that this object
    // also has a conditions list. The list stays null when the coupon has no condition elements.
    struct Case {
        const char* coupon;
        bool extended;
        QStringList conditions;
        bool hasList;
    };
    // A percent type or a condition is enough for the properties, while a plain "Value" coupon has
    // none. In the second row the condition with an empty art_id is dropped, so the list holds
    // just "501".
    const Case cases[] = {
        {"<c campaign_no=\"3\" price=\"250\" type=\"percent\"/>", true, {}, false},
        {"<c campaign_no=\"3\" price=\"250\"><condition art_id=\"501\"/><condition art_id=\"\"/></c>", true, {"501"}, true},
        {"<c campaign_no=\"3\" price=\"250\" type=\"Value\"/>", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coupon);
        const auto article = Answer(QByteArray("<coupons>") + c.coupon + "</coupons>")->ReadCoupons();
        ASSERT_EQ(article->PriceInfos.size(), 1u);
        EXPECT_EQ(article->PriceInfos[0].CampaignNo, 3);
        EXPECT_FLOAT_EQ(article->PriceInfos[0].Price, 2.5f);
        EXPECT_EQ(article->CouponProperties != nullptr, c.extended);
        if (article->CouponProperties) {
            // No row gives a minimum quantity, and -1 is what stands for that.
            EXPECT_EQ(article->CouponProperties->MinimumQuantity, -1);
            EXPECT_EQ(article->CouponProperties->Conditions != nullptr, c.hasList);
            if (c.hasList) {
                EXPECT_EQ(*article->CouponProperties->Conditions, c.conditions);
            }
        }
    }
    try {
        // An unknown type is an error, not a coupon without properties, and the detail names the
        // type that was found.
        Answer("<coupons><c type=\"gift\"/></coupons>")->ReadCoupons();
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Error().Detail, QByteArray("coupon type=gift"));
        EXPECT_EQ(e.Error().SourceTag, QByteArray("GCT"));
    }
}

TEST(XTCIResponse, PaymentListWithUnknownIdFailsWithTheExactText)
{
    TWOCPaymentInfoList payments;
    // The input has no delivery types, so the reader has to add them: id 1 stays payment type 1
    // with postal delivery, while id 0 becomes type 4 with pickup at the store.
    Answer("<paymentlist><p><id>1</id><name>Karte</name></p><p><id>0</id><name>Filiale</name></p></paymentlist>")
        ->ReadPaymentInfoList(payments);
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].PaymentType, 1);
    EXPECT_EQ(payments[0].DeliveryTypes, TDeliveryTypeList{dtPostalDelivery});
    EXPECT_EQ(payments[1].PaymentType, 4);
    EXPECT_EQ(payments[1].DeliveryTypes, TDeliveryTypeList{dtPickupAtStore});
    try {
        Answer("<paymentlist><p><id>9</id></p></paymentlist>")->ReadPaymentInfoList(payments);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        // Compared as a whole text, with the offending id at its end, so a reworded message fails
        // here.
        EXPECT_STREQ(e.what(), "GetCommonPaymentType(): unknown XtciPaymentType: 9");
    }
}

TEST(XTCIResponse, ServerListAndLists)
{
    const auto response = Answer("<url>127.0.0.1:1/xtci</url><dtd_url>https://d/</dtd_url><xtci_servers>"
                                 "<s><url>a</url><dtd_url>da</dtd_url></s><s><url>b</url></s></xtci_servers>"
                                 "<threshold>2500</threshold><homog_min level=\"1\">50</homog_min>"
                                 "<HOMOG_MIN level=\"2\">100</HOMOG_MIN>");
    TXTCIServer server;
    // The content also holds url elements inside the server list; the expected values are those
    // directly below content.
    response->ReadServerInfo(server);
    EXPECT_EQ(server.ControllerURL, QByteArray("127.0.0.1:1/xtci"));
    EXPECT_EQ(server.DtdURL, QByteArray("https://d//")); // the servers expect the doubled slash
    TXTCIServerList servers;
    response->ReadServerList(servers);
    ASSERT_EQ(servers.size(), 2u);
    // The second server has no dtd_url. The slash is still appended, so the result is "/" and not
    // an empty text.
    EXPECT_EQ(servers[1].DtdURL, QByteArray("/"));
    // Sent in hundredths like the prices: 2500 is 25.
    EXPECT_FLOAT_EQ(response->ReadThreshold(), 25.0f);
    TXTCIHomogMinList levels;
    response->ReadHomogMinList(levels);
    // Both levels are found although the second element's name is in capitals.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1].Level, 2);
    EXPECT_EQ(levels[1].MinQuantity, 100);

    TWOCCountryList countries;
    Answer("<c><name>A</name><iso_code>AT</iso_code></c><c><name>B</name></c><c/>")->ReadCountryList(countries);
    // A country without a code, and even an empty element, still makes an entry in the list.
    ASSERT_EQ(countries.size(), 3u);
    EXPECT_TRUE(countries[1].IsoCode.isEmpty());
    EXPECT_EQ(Answer({})->ReadAddressText("city"), QByteArray());
    // A missing address field reads as empty, but a missing server list is an error.
    EXPECT_THROW(Answer({})->ReadServerList(servers), std::runtime_error);
}

} // namespace
} // namespace woc
