// The XTCI price data: article models built from cache files the test writes, the price queries
// answered from them, the matching of the exchange articles, the age check, and the download of
// the lists from the demo lab server (a real process on 127.0.0.1).
#include "ordering/xtci/xtci_protocol.h"

#include "app/catalogue/exchange_settings.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/net/ina.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_dom.h"
#include "lab_server_process.h"
#include "ordering/shared/price_list_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The index in levelCents is the discount level and the value a price in cents. Prices(1010, {19,
// 15, 12}) gives levels 0, 1 and 2 with the art_ids 10100, 10101 and 10102, all under art_no 1010.
// With more than ten levels an art_id would run into those of the next format.
QByteArray Prices(int format, const std::vector<int>& levelCents)
{
    QByteArray rows;
    for (size_t level = 0; level < levelCents.size(); ++level)
        rows += "<price input_source=\"0\" delivery_type=\"1\" discount_level=\"" + QByteArray::number(qint64(level))
                + "\" art_id=\"" + QByteArray::number(format * 10 + int(level)) + "\" price=\""
                + QByteArray::number(levelCents[level]) + "\" art_no=\"" + QByteArray::number(format) + "\"/>";
    return rows;
}

// Each format gets the same size of 102 x 152, so a test can tell formats apart only by format_id,
// name or prices. The name goes in unescaped.
QByteArray Article(int format, const std::vector<int>& levelCents, const char* name = "A")
{
    return "<article visible_name=\"" + QByteArray(name) + "\" format_id=\"" + QByteArray::number(format)
           + "\"><size width=\"102\" height=\"152\" dots_per_mm=\"12\"/><prices>" + Prices(format, levelCents)
           + "</prices></article>";
}

// Wraps the content in the envelope of a successful answer, errorcode 0. The content is pasted in
// as it stands and must be well-formed XML, as the caches are parsed as whole documents.
QByteArray Answer(const char* root, const QByteArray& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + QByteArray(root)
           + "><head><errorcode>0</errorcode><errortext/></head><content>" + content + "</content></" + root + ">\n";
}

// A test writes the caches first, then calls Make, then loads the models, either with
// InitializeArticleModel or through GetArticleList. The protocol object is a local of the test
// body, so it is gone before the members here are destroyed.
class XTCIPriceDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        RegisterXTCIClasses();
        // Kept before the next line overwrites it, so that TearDown can put it back.
        m_passphrase = GetDefaultPassphrase();
        SetDefaultPassphrase("price cache test key"); // the caches are stored scrambled
        QString folder;
        // Points {Data} at the temporary folder, so the caches the tests write are the ones the
        // protocol reads, and downloads land there too.
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_data.path());
        ClearLastWOCError();
    }
    // Passphrase, article models, path macros, last error and trusted certificates live outside
    // the fixture. Left as they are, they would leak into the next test of the process.
    void TearDown() override
    {
        SetDefaultPassphrase(m_passphrase);
        ClearArticleModels();
        ClearPathMacros();
        ClearLastWOCError();
        SetINATrustedCertificates({});
    }

    // Writes the text as plain XML. With daysOld above 0 the file's modification time is moved
    // back by that many days, which is what the age check is tested with.
    void Write(const QString& name, const QByteArray& text, int daysOld = 0)
    {
        QFile file(m_data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        if (daysOld > 0) {
            // The time is set only after the content has been written and closed, as a later write
            // would renew it. ReadWrite matters: opening with WriteOnly again would truncate the
            // file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime));
        }
    }

    // Key account 100 with quantity levels (1 from 50, 2 from 100) and an order-value threshold of
    // 25.00; key account 200 the special offer of 30 prints.
    void WriteFixtures(int daysOld = 0)
    {
        // Five articles but four formats: 1010 comes twice, the second at 99 cents, to show which
        // one is kept. 1013 stops at level 1 although the account has a level 2.
        Write("al100.dat",
              Answer("articlelist_response", Article(1010, {19, 15, 12}) + Article(1010, {99}, "Second")
                                                 + Article(1013, {35, 29}) + Article(1011, {22, 18, 15})
                                                 + Article(1012, {22, 18, 15})),
              daysOld);
        // Amounts are in cents: postage 3.95 at level 0 and 1.95 at level 1, with the threshold at
        // 25.00. The homog_min rows give the quantity from which a level applies.
        Write("tl100.dat",
              Answer("transferlist_response",
                     "<transfers discounted=\"yes\"><transfer input_source=\"0\" delivery_type=\"1\" discount_level=\"0\" "
                     "art_id=\"9101\" price=\"395\" art_no=\"91\"/><transfer input_source=\"0\" delivery_type=\"1\" "
                     "discount_level=\"1\" art_id=\"9102\" price=\"195\" art_no=\"91\"/></transfers>"
                     "<threshold>2500</threshold><homog_min level=\"1\">50</homog_min><homog_min level=\"2\">100</homog_min>"),
              daysOld);
        Write("al200.dat", Answer("articlelist_response", Article(1900, {19})), daysOld);
        // No threshold and a single postage price, so this account has no shipping discount. Its
        // level 0 starts at 9999, far above the 30 items an order may hold.
        Write("tl200.dat",
              Answer("transferlist_response",
                     "<transfers discounted=\"no\"><transfer input_source=\"0\" delivery_type=\"1\" discount_level=\"0\" "
                     "art_id=\"9200\" price=\"195\" art_no=\"92\"/></transfers><homog_min level=\"0\">9999</homog_min>"),
              daysOld);
    }

    // Builds a protocol with two key accounts, each tied to its product groups by groupids,
    // separated by a bar. The server address carries no scheme, as use_ssl is given apart. The
    // default address is for tests that work from the caches alone.
    std::unique_ptr<TXTCI> Make(const QByteArray& server = "127.0.0.1:1/xtci")
    {
        const QByteArray text =
            "<xchgdef><protocol_config type=\"xtci\" version=\"2.1\" client_id=\"4711\"><servers use_ssl=\"1\">"
            "<server controller_url=\"" + server + "\" dtd_url=\"https://lab.example/dtd\"/></servers>"
            "<keyaccounts master_key_account_id=\"100\"><ka id=\"100\" groupids=\"Prints|PrintsPanorama\" "
            "maxorderitems=\"999\"/><ka id=\"200\" groupids=\"Teaser\" maxorderitems=\"30\"/></keyaccounts>"
            "</protocol_config></xchgdef>";
        // Initialize gets a plain pointer, so the document is held in a member for the whole test.
        // A second Make in the same test frees the document the first protocol was initialized
        // with.
        m_settings = TXMLDocument::Parse(text);
        auto xtci = std::make_unique<TXTCI>();
        xtci->Initialize(m_settings.get());
        return xtci;
    }

    // The demo catalogue with the exchange articles matched to the models.
    void AttachCatalogue(TXTCI& xtci)
    {
        m_catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
        ASSERT_TRUE(m_catalogue);
        const auto exchange = ReadXMLDocumentFromFile(test::DemoDataPath(QStringLiteral("XChg.dat")));
        ReadExchangeArticles(*exchange, m_articles);
        // The order counts: the articles are read, then matched to the models and priced, and only
        // then attached to the products. The call works without an earlier InitializeArticleModel,
        // but the caches must have been written.
        xtci.GetArticleList(m_articles, true, false, {});
        AttachXchgData(*m_catalogue, m_articles);
    }
    // m_catalogue must be loaded before. An unknown id records a failure and returns what the
    // lookup left in the pointer, so callers that use the product themselves check it for null
    // first.
    TProductItem* Product(const QByteArray& fullId)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(m_catalogue->FindByFullId(fullId, product)) << fullId.constData();
        return product;
    }

    QTemporaryDir m_data;
    QByteArray m_passphrase;
    std::unique_ptr<TXMLDocument> m_settings;
    std::unique_ptr<TProductItemList> m_catalogue;
    TXchgList m_articles;
};

// Account 100 has the threshold, account 200 does not, so the two groups give opposite answers to
// the same queries.
TEST_F(XTCIPriceDataTest, ModelsFromTheCachesAnswerTheShippingQueriesOfAThresholdAccount)
{
    WriteFixtures();
    auto xtci = Make();
    xtci->InitializeArticleModel({});
    const TXTCIArticleModel* model = FindArticleModel("100");
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->OrderValueThreshold, 25.0f);
    EXPECT_TRUE(xtci->HasShippingCostDiscount("Prints"));
    EXPECT_TRUE(xtci->HasShippingCostDiscount({})); // any account
    EXPECT_FALSE(xtci->HasShippingCostDiscount("Teaser"));
    EXPECT_TRUE(xtci->HasPriceDiscount("Prints"));
    EXPECT_FALSE(xtci->HasPriceDiscount("Teaser")); // its first level starts at 9999

    TPriceList thresholds;
    xtci->GetShippingCostThresholds("Prints", thresholds);
    // The 2500 cents of the cache come out as 25.00, and the two postage prices below in the order
    // of their levels.
    EXPECT_EQ(thresholds, TPriceList({25.0f}));
    TPriceList shipping;
    xtci->GetShippingCostPrices("Prints", shipping);
    EXPECT_EQ(shipping, TPriceList({3.95f, 1.95f}));

    // A second article of a format keeps the first.
    EXPECT_EQ(model->Articles.Count(), 4);
    EXPECT_EQ(model->FindArticleByFormatId(1010)->VisibleName, QByteArray("A"));

    TDiscountLevelList levels;
    xtci->GetDiscountLevels("Prints", levels);
    // Level 0 has no homog_min row and is not listed. A group that belongs to no key account
    // raises instead of returning an empty list.
    EXPECT_EQ(levels, TDiscountLevelList({{1, 50}, {2, 100}}));
    EXPECT_THROW(xtci->GetDiscountLevels("Nowhere", levels), EWOCException);
}

TEST_F(XTCIPriceDataTest, QuantityPricesFollowTheDiscountLevelsAndTheTeaserIsAPackage)
{
    WriteFixtures();
    auto xtci = Make();
    AttachCatalogue(*xtci);
    TProductItem* p10 = Product("Prints.10");
    ASSERT_NE(p10, nullptr);
    struct Case {
        int32_t quantity;
        float price;
    };
    // The quantities sit on both sides of the level borders: 49 is the last at level 0, 50 the
    // first at level 1, 100 the first at level 2.
    for (const Case& c : {Case{10, 0.19f}, Case{49, 0.19f}, Case{50, 0.15f}, Case{75, 0.15f}, Case{100, 0.12f}}) {
        SCOPED_TRACE(c.quantity);
        // Starts at a value no price can have, so a query that returns true without setting the
        // price fails.
        float price = -1;
        EXPECT_TRUE(xtci->GetQuantityPrice(p10, c.quantity, price));
        EXPECT_FLOAT_EQ(price, c.price);
    }
    // The 13 x 18 has no row of level 2: the level repeats the last price found.
    TPrices prices;
    xtci->GetProductPrices(Product("Prints.13"), prices);
    // The flag is false for the base level and true for the discount levels, the repeated one
    // included.
    EXPECT_EQ(prices, TPrices({{0.35f, false}, {0.29f, true}, {0.29f, true}}));

    // 30 prints at 0.19 and postage 1.95.
    TPriceList package;
    xtci->GetEffectivePriceList(Product("Teaser.Trial20"), package);
    ASSERT_EQ(package.size(), 1u);
    // 30 x 0.19 = 5.70, plus 1.95 makes 7.65. The sum is built from floats, hence the tolerance.
    EXPECT_NEAR(package[0], 7.65, 1e-5);
}

// The 11 x 15 is offered in two papers: the size itself is no article, its papers are. Asking
// for its prices (the "from" price of a page does) gives none instead of failing.
TEST_F(XTCIPriceDataTest, AProductThatGroupsItsPapersHasNoPricesOfItsOwn)
{
    WriteFixtures();
    auto xtci = Make();
    AttachCatalogue(*xtci);
    TProductItem* size = Product("Prints.11");
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->HasChildren());
    // Filled beforehand, as is the list below, so the test shows that the call empties its output
    // and does not just leave it alone.
    TPrices prices{{1.0f, false}};
    EXPECT_NO_THROW(xtci->GetProductPrices(size, prices));
    EXPECT_TRUE(prices.empty());
    TPriceList list{1.0f};
    EXPECT_NO_THROW(xtci->GetEffectivePriceList(size, list));
    EXPECT_TRUE(list.empty());
}

TEST_F(XTCIPriceDataTest, ExchangeArticlesAreMatchedByFormatAndKeyAccount)
{
    WriteFixtures();
    auto xtci = Make();
    TXchgList articles;
    const auto exchange = TXMLDocument::Parse(
        "<xchgdef><xchg id=\"Prints.10\" type=\"xtci\" formatid=\"1010\"/>"
        "<xchg id=\"Nowhere.10\" type=\"xtci\" formatid=\"1010\"/>"  // no key account sells the group
        "<xchg id=\"Prints.13\" type=\"xtci\" formatid=\"1013\"/>"
        "<xchg id=\"Prints.99\" type=\"xtci\" formatid=\"1099\"/>"   // the server has no such format
        "<xchg id=\"Teaser.Trial20\" type=\"xtci\" formatid=\"1900\"/></xchgdef>");
    ReadExchangeArticles(*exchange, articles);
    // Drops the entries without a key account or a known format and keeps the order of the rest:
    // three of the five stay.
    xtci->GetArticleList(articles, true, false, {});
    QByteArrayList ids;
    for (const auto& article : articles)
        ids << article->Id;
    EXPECT_EQ(ids, QByteArrayList({"Prints.10", "Prints.13", "Teaser.Trial20"}));
    const auto* p10 = dynamic_cast<const TXTCIArticle*>(articles.front().get());
    ASSERT_NE(p10, nullptr);
    EXPECT_EQ(p10->KeyAccountId, QByteArray("100"));
    EXPECT_FLOAT_EQ(p10->Width, 102.0f); // the server's size stays
    // The current price is that of level 0, 19 cents, taken from the first article of format 1010.
    EXPECT_FLOAT_EQ(p10->CurrentPriceInfo.Price, 0.19f);

    m_catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
    // The catalogue has no exchange data attached here. The format number leads to an article in
    // the list, and that article's id, Prints.13, to the product.
    const TProductItem* found = xtci->GetProductForArticleID("1013", *m_catalogue, false, articles);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetFullId(), QByteArray("Prints.13"));
    EXPECT_EQ(xtci->GetProductForArticleID("1013", *m_catalogue, true, articles), nullptr); // not a teaser account
    EXPECT_NE(xtci->GetProductForArticleID("1900", *m_catalogue, true, articles), nullptr);
    // An id that matches no format gives null, not an exception.
    EXPECT_EQ(xtci->GetProductForArticleID("x", *m_catalogue, false, articles), nullptr);
}

TEST_F(XTCIPriceDataTest, PriceListHasRowsPerGroupWithDeliveryRows)
{
    WriteFixtures();
    auto xtci = Make();
    AttachCatalogue(*xtci);
    // Only the two groups the fixtures price.
    TProductItemList groups;
    for (const char* id : {"Prints", "Teaser"}) {
        TProductItem* group = nullptr;
        ASSERT_TRUE(m_catalogue->FindByFullId(id, group));
        // The list gets copies without a parent, so m_catalogue keeps its own products untouched.
        groups.Add(TProductItem::CreateCopy(nullptr, *group));
    }
    xtci->GetArticleList(m_articles, false, false, {});
    // AttachCatalogue served the products of m_catalogue. The copies are separate objects and get
    // their exchange data here, before the list is generated.
    AttachXchgData(groups, m_articles);
    TPriceListParams params;
    params.Products = &groups;
    QString html;
    xtci->GeneratePriceList(params, html);
    EXPECT_TRUE(html.contains(QStringLiteral("10 x 15"))) << html.toStdString();
    for (const char* price : {"0.19", "0.15", "0.12", "3.95", "1.95"}) // prices, levels, shipping
        EXPECT_TRUE(html.contains(QLatin1String(price))) << price;
    // The package row: the offer's 20 prints at 0.19 and the postage of 1.95.
    EXPECT_TRUE(html.contains(QStringLiteral("5.75")));
    // With no texts set, the list carries its built-in notice.
    EXPECT_TRUE(html.contains(XTCIPriceChangeNotice()));

    // The prices page's texts stand in for the notice and the empty bottom text.
    SetPriceListTexts(QStringLiteral("Prices of 12/12/2026"), QStringLiteral("All prices incl. VAT"));
    // Reuses the same string. That the notice is gone afterwards also shows that the output is
    // replaced, not appended to.
    xtci->GeneratePriceList(params, html);
    // Reset before the checks, because the texts outlive the call and TearDown does not reset
    // them.
    ResetPriceListTexts();
    EXPECT_FALSE(html.contains(XTCIPriceChangeNotice()));
    EXPECT_TRUE(html.contains(QStringLiteral("Prices of 12/12/2026")));
    EXPECT_TRUE(html.contains(QStringLiteral("All prices incl. VAT")));
}

TEST_F(XTCIPriceDataTest, OldCachesReportCode214UntilADownloadRenewsThem)
{
    test::TLabServerProcess server(true);
    ASSERT_TRUE(server.Started());
    // The protocol connects with SSL, so the lab server's own certificate has to be trusted before
    // the download.
    SetINATrustedCertificates(server.CertificatePem());
    WriteFixtures(40);
    auto xtci = Make(server.Url("/xtci").mid(8));
    // Has to be set before the load, which compares the age with it: 40 days against a limit of
    // 30.
    xtci->PriceCheckDays = 30;
    xtci->InitializeArticleModel({});
    // Outdated prices do not make the load throw. They are reported through the last error, and
    // the price date stays readable.
    EXPECT_EQ(GetLastWOCError().Code, kErrorPricesOutdated);
    // Dates are counted in days. Files 40 days old must lie before now minus 39, which leaves a
    // day of margin for the time the test takes.
    EXPECT_LT(xtci->GetPriceDataDate(), DateTimeToDays(QDateTime::currentDateTime()) - 39);

    xtci->ReloadPriceData(true, {}, false);
    EXPECT_EQ(GetLastWOCError().Code, 0);
    EXPECT_GT(xtci->GetPriceDataDate(), DateTimeToDays(QDateTime::currentDateTime()) - 1);
    // The lab's lists replaced the fixtures: its 13 x 18 has three levels.
    ASSERT_NE(FindArticleModel("100"), nullptr);
    // The fixtures wrote two price rows for 1013 and one for 1900, so 12 and 4 can only come from
    // the downloaded lists. The models are looked up anew after the reload, not held from before
    // it.
    EXPECT_EQ(FindArticleModel("100")->FindArticleByFormatId(1013)->PriceInfos.size(), 12u);
    EXPECT_EQ(FindArticleModel("200")->FindArticleByFormatId(1900)->PriceInfos.size(), 4u);
}

// No fixtures are written, so the four files can only come from the download. The shipped demo
// caches and the lab server's lists have to be changed together, or this test fails.
TEST_F(XTCIPriceDataTest, TheDemoCachesAreTheLabServersLists)
{
    test::TLabServerProcess server(true);
    ASSERT_TRUE(server.Started());
    SetINATrustedCertificates(server.CertificatePem());
    auto xtci = Make(server.Url("/xtci").mid(8));
    xtci->DownloadPriceData(true, {}, false);
    for (const char* name : {"al100.dat", "tl100.dat", "al200.dat", "tl200.dat"}) {
        SCOPED_TRACE(name);
        const auto downloaded = ReadXMLDocumentFromFile(m_data.filePath(QString::fromLatin1(name)));
        const auto shipped = ReadXMLDocumentFromFile(test::DemoDataPath(QString::fromLatin1(name)));
        // Both sides are parsed and saved again in the same way, so the content is compared and
        // not the bytes on disk.
        EXPECT_EQ(shipped->Save(false), downloaded->Save(false));
    }
}

// Writes no caches on purpose: the load has nothing to read, and no model is there for the query
// that follows.
TEST_F(XTCIPriceDataTest, MissingCacheFailsTheLoadAndQueriesWithoutModelRaise)
{
    auto xtci = Make();
    EXPECT_THROW(xtci->InitializeArticleModel({}), std::exception);
    TPriceList list;
    // Caught by hand, because EXPECT_THROW would not let the test look at the detail text. The
    // text names the product group asked for, not the key account.
    try {
        xtci->GetShippingCostPrices("Prints", list);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().Detail, QByteArray("Can not find XTCIArticleModel for ProductGroupID: Prints"));
    }
}

} // namespace
} // namespace woc
