// The WIPE settings of XChg.dat, the WIPE exchange articles, the code tables and the helpers the
// WIPE operations share; and the demo lab's WIPE settings.

#include "wipe_support.h"

#include "app/catalogue/exchange_settings.h"
#include "app/catalogue/product_options.h"
#include "app/core/woc_app.h"
#include "app/main/order_workflow_host.h"
#include "app/order/order_workflow.h"
#include "app/order/protocol_host.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/value_types.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_unit.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "ordering/xtci/xtci_protocol.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

namespace woc {
namespace {

using namespace wipe;

// Checks how the WIPE settings and articles are read from exchange XML, and the small conversions
// that the WIPE operations build on. Most tests feed XML text or plain values to one function and
// compare the result, including the error text and codes for bad input. A few need more around
// them: the client name depends on a live order workflow, and the demo test needs the article
// classes registered before it reads the file. Doc wraps a fragment in the root element that the
// settings reader expects.
std::unique_ptr<TXMLDocument> Doc(const QByteArray& body)
{
    return TXMLDocument::Parse("<xchgdef>" + body + "</xchgdef>");
}

// The type is written "Wipe" and other cases use "wipe", so the match has to ignore letter case.
// The empty comment element before the servers is there to be skipped, and the first server listed
// becomes the current one.
const QByteArray kWipeConfig = R"(<protocol_config type="Wipe" version="1.4">
  <servers><comment/><server service_url="https://a.example/s" upload_url="https://a.example/u"/>
  <server service_url="https://b.example/s" upload_url="https://b.example/u"/></servers>
  <operator id="4711" locale="de_DE" supports_useracc_alt_data="true"/></protocol_config>)";

// ---- Configuration ----

struct ConfigCase {
    const char* name;
    QByteArray body;
    // Runs on the finished configuration, so each case states only what matters to it.
    std::function<void(const TWIPEProtocolConfig&)> check;
};

TEST(WIPEProtocolConfigTest, ReadsTheWipeSettings)
{
    // The address without its filling has 18 characters, which makes 300 in all. Cut to 255 it
    // keeps those 18 and 237 of the filling.
    const QByteArray longURL = "https://c.example/" + QByteArray(300 - 18, 'x');
    const std::vector<ConfigCase> cases{
        {"an XTCI config before the WIPE one is passed over",
         R"(<protocol_config type="XTCI" version="9"><servers><server service_url="x"/></servers><operator id="1"/></protocol_config>)"
             + kWipeConfig + R"(<product_group_xchg><group id="Prints" product_class_id="1"/></product_group_xchg>)",
         [](const TWIPEProtocolConfig& c) {
             EXPECT_EQ(c.WIPEVersion, "1.4");
             ASSERT_EQ(c.Servers.size(), 2u);
             EXPECT_EQ(c.CurrentServer.ServiceURL, "https://a.example/s");
             EXPECT_EQ(c.CurrentServer.UploadURL, "https://a.example/u");
             EXPECT_EQ(c.Servers[1].ServiceURL, "https://b.example/s");
             EXPECT_EQ(c.Operator.ID, 4711);
             EXPECT_EQ(c.Operator.Locale, "de_DE");
             EXPECT_TRUE(c.Operator.SupportsUserAccAltData);
             ASSERT_EQ(c.ProductGroups.size(), 1u);
         }},
        {"groups placed first end the reading",
         R"(<PRODUCT_GROUP_XCHG><group id="Prints" product_class_id="1"/><other/><group id="Books" product_class_id="4"/></PRODUCT_GROUP_XCHG>)"
             + kWipeConfig,
         [](const TWIPEProtocolConfig& c) {
             // The product groups stand before the protocol_config here, so reading stops without
             // reaching it and the defaults remain. The upper-case element name still matches, and
             // the foreign element between the two groups is passed over.
             EXPECT_TRUE(c.WIPEVersion.isEmpty());
             EXPECT_TRUE(c.Servers.empty());
             EXPECT_TRUE(c.CurrentServer.ServiceURL.isEmpty());
             EXPECT_EQ(c.Operator.ID, 0);
             ASSERT_EQ(c.ProductGroups.size(), 2u);
             EXPECT_EQ(c.ProductGroups[1].GroupID, "Books");
             EXPECT_EQ(c.ProductGroups[1].ProductClassID, 4);
         }},
        {"long addresses are cut, only lower-case true switches alternative data on",
         R"(<protocol_config type="wipe"><servers><server service_url=")" + longURL
             + R"(" upload_url="u"/></servers><operator id="2" supports_useracc_alt_data="TRUE"/></protocol_config>)",
         [&longURL](const TWIPEProtocolConfig& c) {
             EXPECT_EQ(c.CurrentServer.ServiceURL, longURL.left(255));
             EXPECT_FALSE(c.Operator.SupportsUserAccAltData);
         }},
        {"a later WIPE config replaces an earlier one",
         kWipeConfig
             + R"(<protocol_config type="wipe" version="2.0"><servers><server service_url="https://n.example/s"/></servers><operator id="9"/></protocol_config>)",
         [](const TWIPEProtocolConfig& c) {
             // The second configuration replaces the first as a whole: one server instead of
             // three, and an empty upload address and locale where the first one's values would
             // otherwise show through.
             EXPECT_EQ(c.WIPEVersion, "2.0");
             ASSERT_EQ(c.Servers.size(), 1u);
             EXPECT_EQ(c.CurrentServer.ServiceURL, "https://n.example/s");
             EXPECT_TRUE(c.CurrentServer.UploadURL.isEmpty());
             EXPECT_EQ(c.Operator.ID, 9);
             EXPECT_TRUE(c.Operator.Locale.isEmpty());
         }},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = Doc(c.body);
        const TWIPEProtocolConfig config(document.get());
        // Not one of the cases names a client, so this value does not depend on the XML.
        EXPECT_EQ(config.ClientName, "quelmo QRW");
        c.check(config);
    }
}

TEST(WIPEProtocolConfigTest, AWipeConfigWithoutServerOrOperatorFailsClearly)
{
    // A missing servers element and an empty one give the same message, since what the reader asks
    // for is at least one server.
    const std::vector<std::pair<QByteArray, QString>> cases{
        {R"(<protocol_config type="wipe"><operator id="1"/></protocol_config>)",
         QStringLiteral("\"servers/server\" not defined for WIPE protocol_config")},
        {R"(<protocol_config type="wipe"><servers/><operator id="1"/></protocol_config>)",
         QStringLiteral("\"servers/server\" not defined for WIPE protocol_config")},
        {R"(<protocol_config type="wipe"><servers><server service_url="s"/></servers></protocol_config>)",
         QStringLiteral("\"operator\" not defined for WIPE protocol_config")},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body.toStdString());
        const auto document = Doc(body);
        try {
            TWIPEProtocolConfig config(document.get());
            ADD_FAILURE() << "read without error";
        } catch (const EAppException& e) {
            EXPECT_EQ(e.Message, message);
            EXPECT_EQ(e.ErrorCode, 102);
            EXPECT_EQ(e.Category, 3);
        }
    }
}

TEST(WIPEProtocolConfigTest, NamesAndProductGroups)
{
    // A null document is accepted and yields the defaults, which lets the name rules be tested
    // without any XML.
    const TWIPEProtocolConfig none(nullptr);
    EXPECT_EQ(none.ClientName, "quelmo QRW");
    EXPECT_FALSE(none.ClientVersion.isEmpty());
    EXPECT_TRUE(none.Servers.empty());

    // Each part that is not empty is added with an underscore before it, so an empty affiliate
    // leaves no double underscore. At this level "-1" is an ordinary text like any other.
    EXPECT_EQ(none.GetClientName({}, "-1"), "quelmo QRW_-1");
    EXPECT_EQ(none.GetClientName("A1", {}), "quelmo QRW_A1");
    EXPECT_EQ(none.GetClientName("A1", "B7"), "quelmo QRW_A1_B7");
    EXPECT_EQ(none.GetClientName({}, {}), "quelmo QRW");

    // The session's client name names the store of the program's store location.
    {
        // The block bounds the life of the workflow: inside it the application's host answers with
        // the affiliate and the store, and once the workflow is gone the name falls back to the
        // bare "-1".
        TWOCApp app;
        app.AffiliateID = "A1";
        TOrderWorkflowHost host(app, {});
        TOrderWorkflow workflow(app, host);
        // No store has been set yet, so its place is taken by "-1".
        EXPECT_EQ(none.GetClientName(ApplicationProtocolHost()), "quelmo QRW_A1_-1");
        TWOCPickupStore store;
        store.locationID = "12";
        store.externalBranchID = "4711";
        workflow.SetStoreLocation(store);
        EXPECT_EQ(none.GetClientName(ApplicationProtocolHost()), "quelmo QRW_A1_4711");
    }
    EXPECT_EQ(none.GetClientName(ApplicationProtocolHost()), "quelmo QRW_-1");

    const auto document = Doc(R"(<product_group_xchg><group id="Prints" product_class_id="1"/>
        <group id="Teaser" product_class_id="1"/><group id="Books" product_class_id="5"/>
        <group id="Prints" product_class_id="7"/></product_group_xchg>)");
    const TWIPEProtocolConfig config(document.get());
    // Prints is listed twice, for class 1 and later for class 7, and the first entry wins.
    EXPECT_EQ(config.GetProductClassID("Prints"), 1);
    // Group names are compared with letter case, and a group that is not found gives this number
    // instead of an error.
    EXPECT_EQ(config.GetProductClassID("prints"), -1234567890);
    EXPECT_EQ(config.GetProductClassID("Books"), 5);
    // The groups come in the order of the document.
    EXPECT_EQ(config.GetProductGroups(1), (QList<QByteArray>{"Prints", "Teaser"}));
    EXPECT_TRUE(config.GetProductGroups(3).isEmpty());
}

// ---- Exchange articles ----

std::unique_ptr<TWIPEXchgArticle> LoadArticle(const QByteArray& xml)
{
    // The document is gone when this function returns, so the tests see only what LoadFromXml has
    // stored in the article itself.
    const auto document = TXMLDocument::Parse(xml);
    auto article = std::make_unique<TWIPEXchgArticle>();
    article->LoadFromXml(document->DocumentElement());
    return article;
}

TEST(WIPEXchgArticleTest, ReadsItsElement)
{
    // The spine width uses a decimal comma and the range a decimal point, and both must be read.
    // BOOK_PAGES stands twice with different letter case; both match and the later one wins,
    // giving 62 to 100 and not 20 to 40.
    const auto book = LoadArticle(R"(<xchg id="PhotoBooks.Square21.P62" type="wipe" spine_width="1,1" width_range_max_mm="310.5">
        <product_id>4011</product_id><cd_article_id>PB21L</cd_article_id><max_spine_font_height>14</max_spine_font_height>
        <params><BOOK_PAGES min="20" max="40"/><book_pages min="62" max="100"/></params></xchg>)");
    EXPECT_EQ(book->Id, "PhotoBooks.Square21.P62");
    EXPECT_EQ(book->GroupId, "PhotoBooks");
    EXPECT_EQ(book->Type, "wipe");
    EXPECT_EQ(book->ProductID, 4011);
    EXPECT_EQ(book->CDArticleID, "PB21L");
    EXPECT_DOUBLE_EQ(book->SpineWidth, 1.1);
    EXPECT_FLOAT_EQ(book->WidthRangeMax, 310.5f);
    EXPECT_EQ(book->MaxSpineFontHeight, 14);
    EXPECT_EQ(book->MinBookPages, 62);
    EXPECT_EQ(book->MaxBookPages, 100);

    // Only product_id is required; the other values fall back to empty or 0.
    const auto print = LoadArticle(R"(<xchg id="Prints.10" type="wipe"><product_id>1010</product_id></xchg>)");
    EXPECT_TRUE(print->CDArticleID.isEmpty());
    EXPECT_EQ(print->MaxSpineFontHeight, 0);
    EXPECT_EQ(print->SpineWidth, 0);
    EXPECT_EQ(print->MaxBookPages, 0);

    try {
        // The number is given as an attribute here, which does not count: it has to be a child
        // element.
        LoadArticle(R"(<xchg id="Prints.10" type="wipe" product_id="1010"/>)");
        ADD_FAILURE() << "read without product_id";
    } catch (const EAppException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("\"product_id\" not defined for xchg"));
        EXPECT_EQ(e.ErrorCode, 102);
        EXPECT_EQ(e.Category, 3);
    }
    // A product_id that is present but not a number fails in the conversion, with another
    // exception type than a missing one.
    EXPECT_THROW(LoadArticle(R"(<xchg id="P.1" type="wipe"><product_id>ten</product_id></xchg>)"), EConvertError);
}

TEST(WIPEXchgArticleTest, JoinsAShopModelProduct)
{
    TWIPEXchgArticle article;
    // A value from the exchange file is set first to show that joining a product replaces it with
    // the product's abstractName.
    article.CDArticleID = "from-file";
    auto product = std::make_shared<TProduct>();
    product->productID = 1010;
    product->abstractName = "P10";
    product->printWidth = 152;
    product->printHeight = 102;
    product->printDotsPerMM = 12;
    product->deliveryPeriod = 48;
    article.SetProduct(product);
    EXPECT_EQ(article.Product, product);
    EXPECT_EQ(article.ProductID, 1010);
    EXPECT_EQ(article.CDArticleID, "P10");
    EXPECT_EQ(article.Width, 152.0f);
    EXPECT_EQ(article.Height, 102.0f);
    EXPECT_EQ(article.DotsPerMM, 12.0f);
    EXPECT_EQ(article.DeliveryPeriod, 48);

    try {
        // Null is refused before anything is changed, as the last line of this test confirms: the
        // article still holds the product joined above.
        article.SetProduct(nullptr);
        ADD_FAILURE() << "joined to no product";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 217);
        EXPECT_EQ(e.Error().SourceTag, "TWXA.SP");
        EXPECT_EQ(e.Error().Detail, "Produktdaten sind fehlerhaft");
    }
    EXPECT_EQ(article.Product, product);
}

// ---- Code tables ----

TEST(WIPEHelpersTest, CodeTables)
{
    // Each pair is checked in both directions, so the table has to be one to one. The two number
    // ranges overlap without agreeing: WIPE id 1 is type 4, while type 1 is WIPE id 3.
    const std::vector<std::pair<int32_t, int32_t>> payments{{1, 4},  {2, 3},  {3, 1},   {4, 2},   {6, 5},
                                                            {9, 7},  {10, 8}, {13, 9}, {17, 10}, {100, 11}};
    for (const auto& [wipeID, type] : payments) {
        SCOPED_TRACE(wipeID);
        EXPECT_EQ(WIPEPaymentIDToPaymentType(wipeID), type);
        EXPECT_EQ(PaymentTypeToWIPEPaymentID(type), wipeID);
    }
    try {
        // WIPE id 6 exists, but it maps to type 5, and no id leads to type 6; passing a WIPE id
        // where a type is expected therefore fails here.
        PaymentTypeToWIPEPaymentID(6);
        ADD_FAILURE() << "payment type 6 has a WIPE id";
    } catch (const EWIPEMappingError& e) {
        EXPECT_STREQ(e.what(), "Unknown CommonPaymentType");
    }
    try {
        WIPEPaymentIDToPaymentType(5);
        ADD_FAILURE() << "WIPE payment id 5 is known";
    } catch (const EWIPEMappingError& e) {
        EXPECT_STREQ(e.what(), "Unknown WIPEPaymentID: 5");
    }

    // Two ids share kind 1, so the way back from a kind to an id is not unique.
    EXPECT_EQ(PriceModelKind("default"), 1);
    EXPECT_EQ(PriceModelKind("wipe"), 1);
    EXPECT_EQ(PriceModelKind("wipe_cd"), 2);
    try {
        PriceModelKind("WIPE");
        ADD_FAILURE() << "price model ids ignore letter case";
    } catch (const EWIPEMappingError& e) {
        EXPECT_STREQ(e.what(), "Unsupported WIPE PriceModelID: WIPE");
    }

    const std::pair<int32_t, TDeliveryType> shipping[] = {
        {1, dtPostalDelivery}, {2, dtPickupAtStore}, {3, dtDHL}, {4, dtDHLExpress}};
    for (const auto& [id, type] : shipping) {
        EXPECT_EQ(ShippingIDToDeliveryType(id), type);
        EXPECT_EQ(DeliveryTypeToShippingID(type), id);
    }
    // Unlike the payment and price model lookups, an unknown shipping id does not throw but gives
    // dtUnknown.
    EXPECT_EQ(ShippingIDToDeliveryType(0), dtUnknown);
    EXPECT_EQ(ShippingIDToDeliveryType(7), dtUnknown);
    // Neither of these delivery types has a shipping id, and both give the same out-of-range
    // number, which callers have to check for.
    EXPECT_EQ(DeliveryTypeToShippingID(dtUndefined), -999999);
    EXPECT_EQ(DeliveryTypeToShippingID(dtUnknown), -999999);
}

// ---- Helpers ----

TEST(WIPEHelpersTest, NextPriceTierWalksTiersAscending)
{
    TProductPriceArray tiers;
    // The quantities are out of order and 10 occurs twice, since the function must not rely on a
    // sorted list.
    for (int32_t quantity : {10, 1, 50, 10}) {
        tiers.push_back(std::make_shared<TProductPrice>());
        tiers.back()->quantity = quantity;
    }
    std::vector<TProductPrice*> walk;
    // Each step asks for the smallest quantity strictly above the last one, so -1 starts the walk
    // and a null ends it. It visits 1, 10 and 50; the second tier with 10 is skipped because the
    // first one found has already covered that quantity.
    for (auto tier = NextPriceTier(-1, tiers); tier; tier = NextPriceTier(tier->quantity, tiers))
        walk.push_back(tier.get());
    EXPECT_EQ(walk, (std::vector<TProductPrice*>{tiers[1].get(), tiers[0].get(), tiers[2].get()}));
    EXPECT_FALSE(NextPriceTier(50, tiers));
    EXPECT_FALSE(NextPriceTier(0, {}));
}

TEST(WIPEHelpersTest, FreeItemConfNameTakesTheFirstGap)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(FreeItemConfName(folder.path()), QStringLiteral("ItemConf_0.pcf"));
    // With 0 and 2 taken, the answer must be 1: the function looks for the first free number and
    // not for the one after the highest. Opening a file for writing is enough to create it.
    for (const char* name : {"ItemConf_0.pcf", "ItemConf_2.pcf"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FreeItemConfName(folder.path()), QStringLiteral("ItemConf_1.pcf"));
    // A closing slash on the folder makes no difference.
    EXPECT_EQ(FreeItemConfName(folder.path() + QLatin1Char('/')), QStringLiteral("ItemConf_1.pcf"));
}

TEST(WIPEHelpersTest, AngleAddressesAndDummyAccounts)
{
    // The umlaut checks that the address passes through both functions as UTF-8 bytes without
    // being altered.
    const QByteArray address = WideToUtf8(QStringLiteral("jürgen.brandt@example.org"));
    const QByteArray dummy = MakeDummyMailAddress(address, "C-0042");
    EXPECT_EQ(Utf8ToWide(dummy), QStringLiteral("UserC-0042<jürgen.brandt@example.org>"));
    EXPECT_EQ(ExtractAngleAddress(dummy), address);
    EXPECT_EQ(ExtractAngleAddress(MakeDummyMailAddress("eva@example.org", "7")), "eva@example.org");

    // A text without a "<" followed later by a ">" comes back as it is. In "a>b<c" both signs are
    // present but in the wrong order.
    const std::vector<QByteArray> unchanged{"eva@example.org", "a>b<c", "open<only", ""};
    for (const QByteArray& text : unchanged)
        EXPECT_EQ(ExtractAngleAddress(text), text) << text.toStdString();
    // The closing sign is looked for after the opening one, so the early ">" is ignored.
    EXPECT_EQ(ExtractAngleAddress("x>y<z>w"), "z");
    // An empty pair of brackets counts as found, so the result is empty and not the text itself.
    EXPECT_EQ(ExtractAngleAddress("<>"), "");
}

TEST(WIPEHelpersTest, SmallHelpers)
{
    const QByteArray guid = NewGUIDText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(QString::fromLatin1(guid))
                    .hasMatch())
        << guid.toStdString();
    EXPECT_NE(NewGUIDText(), guid);

    EXPECT_EQ(PictureFileName(0, false), QStringLiteral("File_0.jpg"));
    EXPECT_EQ(PictureFileName(17, true), QStringLiteral("File_17.jp2"));

    // The text starts with a leftover value so that a call which fails to set it would be noticed.
    // Mode 2 gives "true", mode 1 gives "false", and any other mode tested returns false and
    // empties the text.
    QByteArray text = "stale";
    EXPECT_TRUE(CropFlagText(2, text));
    EXPECT_EQ(text, "true");
    EXPECT_TRUE(CropFlagText(1, text));
    EXPECT_EQ(text, "false");
    for (int mode : {0, 3}) {
        EXPECT_FALSE(CropFlagText(mode, text));
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(WIPEHelpersTest, OptionsBecomeNodesAndParameters)
{
    // The list is given the addresses of these two local objects, so they are declared before it
    // and outlive it.
    TOption cover("cover", WideToUtf8(QStringLiteral("Leinen grün")));
    TOption empty("finish", {});
    TOptionList options;
    options.Add(&cover);
    options.Add(&empty);

    const auto document = TXMLDocument::Parse("<position/>");
    AddOptionNodes(document->DocumentElement(), options);
    // An option without a value is still written, with an empty attribute, so the receiver can see
    // that the option exists. The two escaped bytes are the UTF-8 form of the umlaut.
    EXPECT_EQ(GetNodeXML(document->DocumentElement()).toStdString(),
              "<position><option name=\"cover\" value=\"Leinen gr\xC3\xBCn\"/><option name=\"finish\" value=\"\"/></position>");

    TOrderPosition position;
    // One parameter is added first to show that AddOptionParams appends to the existing ones: 1
    // and 2 options make 3, in the order of the calls.
    AddAdditionalParam(position, "paper", "glossy");
    AddOptionParams(position, options);
    ASSERT_EQ(position.additionalParams.size(), 3u);
    EXPECT_EQ(position.additionalParams[0]->name, "paper");
    EXPECT_EQ(position.additionalParams[1]->value, cover.Value);
    EXPECT_EQ(position.additionalParams[2]->name, "finish");
    EXPECT_TRUE(position.additionalParams[2]->value.isEmpty());
}

// ---- The demo lab's settings ----

TEST(WIPEDemoDataTest, ExchangeSettingsHoldTheWipeSideOfEveryProduct)
{
    // Articles are created through the registered classes, so both protocols must be registered
    // before ReadExchangeArticles runs below.
    InitializeWIPEUnit();
    InitializeWIPEUnit(); // a second start-up registration changes nothing
    // The demo settings hold both protocols' articles; the real XTCI class, since the class
    // registry outlives this test in the process.
    RegisterXTCIClasses();

    QFile file(test::DemoDataPath(QStringLiteral("XChg.dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto document = TXMLDocument::Parse(file.readAll());

    const TWIPEProtocolConfig config(document.get());
    EXPECT_TRUE(config.CurrentServer.ServiceURL.startsWith("https://127.0.0.1:"));
    EXPECT_TRUE(config.CurrentServer.UploadURL.startsWith("https://127.0.0.1:"));
    EXPECT_GT(config.Operator.ID, 0);
    EXPECT_FALSE(config.WIPEVersion.isEmpty());

    TXchgList articles;
    ReadExchangeArticles(*document, articles);
    QSet<QByteArray> xtci;
    QSet<QByteArray> wipe;
    for (const auto& article : articles) {
        // The XTCI articles are only collected for the comparison at the end; their contents are
        // not looked at here.
        if (article->Type == "xtci") {
            xtci << article->Id;
            continue;
        }
        ASSERT_EQ(article->Type, "wipe");
        const auto* wipeArticle = dynamic_cast<const TWIPEXchgArticle*>(article.get());
        ASSERT_NE(wipeArticle, nullptr);
        SCOPED_TRACE(article->Id.toStdString());
        EXPECT_GT(wipeArticle->ProductID, 0);
        // Each WIPE article needs a class for its group in the same file, because class lookups go
        // by group name.
        EXPECT_NE(config.GetProductClassID(article->GroupId), kWIPEUnknownProductClassID);
        wipe << article->Id;
    }
    // Without this, a comparison further down would say less about a file from which no WIPE
    // article was read.
    EXPECT_FALSE(wipe.isEmpty());
    // Every product has both sides but the pocket prints: packs only the WIPE shop prices.
    EXPECT_EQ(wipe, xtci + QSet<QByteArray>{"Prints.pocket"});
    // The union above would hide a pocket print that also had an XTCI article, since adding an
    // element already present changes nothing; this line rules that out.
    EXPECT_FALSE(xtci.contains("Prints.pocket"));
}

} // namespace
} // namespace woc
