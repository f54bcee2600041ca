// The XTCI configuration, its articles and models, and the code mappings.
#include "ordering/xtci/xtci_article.h"
#include "ordering/xtci/xtci_config.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The caller owns the document and has to keep it while its nodes are being read.
std::unique_ptr<TXMLDocument> Doc(const QByteArray& text)
{
    return TXMLDocument::Parse(text);
}

TEST(XTCIConfig, ReadsTheFirstXtciProtocolConfig)
{
    // The first block has another type and must be skipped, the second matches "xtci" despite its
    // capitals, and the third must not be reached: the client id is 4711, not 1.
    const auto doc = Doc(
        "<xchgdef><protocol_config type=\"WIPE\" version=\"1\"/>"
        "<protocol_config type=\"XTCI\" version=\"2.1\" client_id=\"4711\"><servers><x/>"
        "<server controller_url=\"a/xtci\" dtd_url=\"https://a/dtd\"/><SERVER controller_url=\"b\" dtd_url=\"d/\"/>"
        "</servers><keyaccounts master_key_account_id=\"x\"><ka id=\"KA1\" groupids=\"A|B|\" maxorderitems=\"20\"/>"
        "<ka id=\"2\" groupids=\"C\" maxorderitems=\"5\"/></keyaccounts></protocol_config>"
        "<protocol_config type=\"xtci\" client_id=\"1\"><servers/><keyaccounts/></protocol_config></xchgdef>");
    TXTCIProtocolConfig config(doc.get());
    EXPECT_EQ(config.SoftwareName, QByteArray("quelmo QRW"));
    EXPECT_EQ(config.ProtocolVersion, QByteArray("2.1"));
    EXPECT_EQ(config.ClientId, 4711);
    EXPECT_TRUE(config.UseSSL); // absent: on
    // The master id "x" is no number; unlike a bad client_id, which is refused in the next test,
    // it is tolerated and becomes -1.
    EXPECT_EQ(config.MasterKeyAccountId, -1);
    // Element names are matched without regard to case, so SERVER counts, while the unknown x
    // element in front of it does not.
    ASSERT_EQ(config.Servers.size(), 2u);
    EXPECT_EQ(config.Servers[0].DtdURL, QByteArray("https://a/dtd/"));
    // The slash is appended without looking at the end of the address, so "d/" becomes "d//".
    EXPECT_EQ(config.Servers[1].DtdURL, QByteArray("d//"));
    ASSERT_EQ(config.KeyAccounts.size(), 2u);
    // The separator at the end of "A|B|" yields a third, empty group id.
    EXPECT_EQ(config.KeyAccounts[0].GroupIds, (QByteArrayList{"A", "B", ""}));
    EXPECT_EQ(config.CurrentKeyAccount.Id, QByteArray("KA1"));
    EXPECT_TRUE(config.CurrentServer.ControllerURL.isEmpty());

    // Groups are found whatever their case, in contrast to the account ids further down. A group
    // that belongs to no account gives an empty id.
    EXPECT_EQ(config.GetKeyAccountIdOfGroup("a"), QByteArray("KA1"));
    EXPECT_EQ(config.GetKeyAccountIdOfGroup("c"), QByteArray("2"));
    EXPECT_EQ(config.GetKeyAccountIdOfGroup("D"), QByteArray());
    config.SelectKeyAccount("ka1"); // ids are compared exactly
    config.SelectKeyAccount("2");
    EXPECT_EQ(config.CurrentKeyAccount.Id, QByteArray("2"));
    // "ka1" matches neither "KA1" nor "2", so the call changes nothing and the account chosen
    // before stays current.
    config.SelectKeyAccount("ka1");
    EXPECT_EQ(config.CurrentKeyAccount.Id, QByteArray("2"));
}

TEST(XTCIConfig, UseSslAndRefusedSettings)
{
    struct Case {
        const char* servers;
        bool useSSL;
    };
    // Both "0" and "False" turn SSL off. A value that cannot be read, such as "maybe", leaves it
    // on, the same as a missing attribute.
    for (const Case& c : {Case{"<servers use_ssl=\"0\"/>", false}, Case{"<servers use_ssl=\"False\"/>", false},
                          Case{"<servers use_ssl=\"1\"/>", true}, Case{"<servers use_ssl=\"maybe\"/>", true}}) {
        SCOPED_TRACE(c.servers);
        const auto doc = Doc(QByteArray("<x><protocol_config type=\"xtci\" client_id=\"1\">") + c.servers
                             + "<keyaccounts/></protocol_config></x>");
        EXPECT_EQ(TXTCIProtocolConfig(doc.get()).UseSSL, c.useSSL);
    }
    // Each entry breaks one thing: no client id, a client id that is no number, no servers
    // element, and an item limit that is no number. The constructor has to throw for all four, so
    // no half-read configuration comes into being.
    for (const char* bad : {"<protocol_config type=\"xtci\"><servers/><keyaccounts/></protocol_config>",
                            "<protocol_config type=\"xtci\" client_id=\"z\"><servers/><keyaccounts/></protocol_config>",
                            "<protocol_config type=\"xtci\" client_id=\"1\"><keyaccounts/></protocol_config>",
                            "<protocol_config type=\"xtci\" client_id=\"1\"><servers/><keyaccounts><ka id=\"1\" "
                            "maxorderitems=\"many\"/></keyaccounts></protocol_config>"}) {
        SCOPED_TRACE(bad);
        const auto doc = Doc(QByteArray("<x>") + bad + "</x>");
        EXPECT_ANY_THROW(TXTCIProtocolConfig config(doc.get()));
    }
}

TEST(XTCIArticle, ReadsTheExchangeSettingsElementWhateverTheLocale)
{
    // A default-constructed QLocale is the current default, so this keeps the setting that is
    // restored right after loading. German writes decimals with a comma; the element mixes "600.5"
    // and "1200,25" to show that both forms are read under it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto doc = Doc("<xchg id=\"PhotoBooks.A4.P24\" type=\"xtci\" formatid=\"4010\" width_range_min_mm=\"600.5\" "
                         "width_range_max_mm=\"1200,25\" spine_width=\"0,6\" max_spine_font_height=\"8\"><params>"
                         "<book_pages min=\"2\" max=\"4\"/><BOOK_PAGES min=\"24\" max=\"60\"/></params></xchg>");
    TXTCIArticle article;
    article.LoadFromXml(doc->DocumentElement());
    QLocale::setDefault(previous);
    // The group is the part of the id before the first dot: "PhotoBooks.A4.P24" gives
    // "PhotoBooks".
    EXPECT_EQ(article.GroupId, QByteArray("PhotoBooks"));
    EXPECT_EQ(article.FormatId, 4010);
    EXPECT_FLOAT_EQ(article.WidthRangeMin, 600.5f);
    EXPECT_FLOAT_EQ(article.WidthRangeMax, 1200.25f);
    EXPECT_DOUBLE_EQ(article.SpineWidth, 0.6);
    // Two page ranges are given, the second in capitals. The later one wins, so 24 to 60 replaces
    // 2 to 4.
    EXPECT_EQ(article.MinBookPages, 24);
    EXPECT_EQ(article.MaxBookPages, 60);

    TXTCIArticle missing;
    try {
        // The temporary document lives until the end of this full expression, which is long enough
        // for LoadFromXml to read the element.
        missing.LoadFromXml(Doc("<xchg id=\"a\" type=\"xtci\"/>")->DocumentElement());
        FAIL() << "no exception";
    } catch (const EAppException& e) {
        EXPECT_EQ(e.ErrorCode, 102);
        EXPECT_EQ(e.Message, QStringLiteral("\"formatid\" not defined for xchg"));
    }
}

// Rows go through AddPriceInfo one by one rather than straight into PriceInfos, so its filter
// applies and an article can end up with fewer rows than it was given.
std::unique_ptr<TXTCIArticle> Article(int formatId, std::vector<TXTCIArtPriceInfo> rows)
{
    auto article = std::make_unique<TXTCIArticle>();
    article->FormatId = formatId;
    for (const TXTCIArtPriceInfo& row : rows)
        article->AddPriceInfo(row);
    return article;
}

TEST(XTCIArticleModel, KeyOrderTransferRowAndRegistry)
{
    auto model = std::make_unique<TXTCIArticleModel>();
    model->KeyAccountId = "100";
    model->AddArticle(Article(9, {{0, 0, 0, 91, 0.19f, 1, 0}}));
    model->AddArticle(Article(10, {{0, 0, 0, 101, 0.22f, 1, 0}, {2, 0, 0, 0, 1, 0, 0}}));
    model->AddArticle(Article(10, {{0, 0, 0, 999, 9, 1, 0}})); // a second 10 is dropped
    const TXTCIArticleList articles = model->GetArticles();
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(articles[0]->FormatId, 10); // "10" before "9"
    EXPECT_EQ(articles[0]->PriceInfos.size(), 1u); // input source 2 dropped
    // Number 101 proves that the first article of format 10 was kept; the dropped duplicate would
    // have given 999.
    EXPECT_EQ(articles[0]->GetArticleNumber(), 101);
    // The helper never sets a key account, so the article has it from the model it was added to.
    EXPECT_EQ(articles[1]->KeyAccountId, QByteArray("100"));

    model->SetTransferArticle(Article(0, {{1, 1, 0, 1, 3.95f, 0, 0}, {1, 0, 0, 2, 0, 0, 0}, {0, 0, 0, 3, 0, 0, 0},
                                          {0, 1, 1, 4, 1.95f, 0, 0}}));
    // The current row becomes the one for input source 0, delivery 0 and level 0, here id 3,
    // although it stands third in the list.
    EXPECT_EQ(model->TransferArticle->CurrentPriceInfo.ArticleId, 3);
    // Each code is listed once, in the order the rows first name it: the deliveries run 1, 0, 0, 1
    // and give "1", "0".
    EXPECT_EQ(model->DeliveryTypes, (QByteArrayList{"1", "0"}));
    EXPECT_EQ(model->InputSources, (QByteArrayList{"1", "0"}));

    // A single level that carries the no-discount quantity counts as having no levels at all.
    model->DiscountLevels = {{0, kXTCINoDiscountQuantity}};
    EXPECT_FALSE(model->HasDiscountLevels());
    model->DiscountLevels = {{1, 50}, {2, 100}};
    EXPECT_TRUE(model->HasDiscountLevels());

    // The registry is shared by the whole process, so it is emptied before the lookups. The plain
    // pointer taken next is what the later checks compare with after the model has moved away.
    ClearArticleModels();
    TXTCIArticleModel* raw = model.get();
    RegisterArticleModel(std::move(model));
    EXPECT_EQ(FindArticleModel("100"), raw);
    auto second = std::make_unique<TXTCIArticleModel>();
    second->KeyAccountId = "100";
    RegisterArticleModel(std::move(second)); // keeps the old one
    EXPECT_EQ(FindArticleModel("100"), raw);
    auto third = std::make_unique<TXTCIArticleModel>();
    third->KeyAccountId = "100";
    TXTCIArticleModel* replacement = third.get();
    ReplaceArticleModel(std::move(third));
    EXPECT_EQ(FindArticleModel("100"), replacement);
    EXPECT_EQ(raw->GetArticles().size(), 2u); // the replaced model stays valid until the registry is cleared
    EXPECT_EQ(FindArticleModel("200"), nullptr);
    ClearArticleModels();
    EXPECT_EQ(FindArticleModel("100"), nullptr);
}

TEST(XTCIArticle, PriceRowSelection)
{
    auto article = Article(10, {{0, 0, 0, 1, 0.19f, 0, 0}, {0, 0, 2, 2, 0.12f, 0, 0}, {1, 1, 0, 3, 0.25f, 0, 0}});
    // The current row is the fallback for a lookup that finds nothing, so it has to be set before
    // the searches below.
    article->CurrentPriceInfo = article->PriceInfos[0];
    TXTCIArtPriceInfo row;
    EXPECT_TRUE(article->FindPriceInfo(0, 0, 2, row));
    EXPECT_EQ(row.ArticleId, 2);
    EXPECT_FALSE(article->FindPriceInfo(0, 1, 2, row));
    // FindPriceInfo needs input source, delivery and level to match. On a miss it returns false
    // but still writes to the output, so a caller must not expect its old row back.
    EXPECT_EQ(row.ArticleId, 1); // the current row
    row = TXTCIArtPriceInfo{};
    // FindPriceInfoForLevel behaves differently on a miss: it leaves the row alone. The id 77
    // occurs in no row and would show an overwrite.
    row.ArticleId = 77;
    article->FindPriceInfoForLevel(1, row);
    EXPECT_EQ(row.ArticleId, 77); // unchanged
    article->FindPriceInfoForLevel(2, row);
    EXPECT_EQ(row.ArticleId, 2);

    TWOCOrder order;
    // An order that is not online searches input source 1, and postal delivery is code 1, so row
    // (1, 1, 0) with id 3 matches.
    order.OnlineOrder = false;
    order.ShippingCharges.DeliveryType = dtPostalDelivery;
    article->SelectPriceInfo(order, row);
    EXPECT_EQ(row.ArticleId, 3);
    order.OnlineOrder = true;
    article->SelectPriceInfo(order, row); // no (0, 1, 0) row: the current one
    EXPECT_EQ(row.ArticleId, 1);
}

TEST(XTCIMappings, Tables)
{
    EXPECT_EQ(PaperTypeCode("Glossy"), QByteArray("1"));
    EXPECT_EQ(PaperTypeCode("MATT"), QByteArray("2"));
    EXPECT_EQ(PaperTypeCode("silk"), QByteArray("3"));
    EXPECT_EQ(PaperTypeCode("canvas"), QByteArray());
    EXPECT_EQ(XtciToDeliveryType(0), dtPickupAtStore);
    EXPECT_EQ(XtciToDeliveryType(1), dtPostalDelivery);
    EXPECT_EQ(XtciToDeliveryType(7), dtUnknown);
    EXPECT_EQ(DeliveryTypeToXtci(dtPickupAtStore), 0);
    EXPECT_EQ(DeliveryTypeToXtci(dtPostalDelivery), 1);
    EXPECT_EQ(DeliveryTypeToXtci(dtDHL), -1);
    // The mapping is not reversible: ids "0" and "4" both give type 4, and type 4 goes back to
    // "0". Type 5 has no id and throws.
    const std::pair<const char*, uint8_t> payments[] = {{"0", 4}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 6}};
    for (const auto& [id, type] : payments) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GetCommonPaymentType(id), type);
    }
    const std::pair<uint8_t, const char*> back[] = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "0"}, {6, "5"}};
    for (const auto& [type, id] : back)
        EXPECT_EQ(GetXtciPaymentID(type), QByteArray(id));
    EXPECT_THROW(GetXtciPaymentID(5), std::runtime_error);
    EXPECT_EQ(GetCouponType(QStringLiteral("Quantity")), kCouponTypeQuantity);
    EXPECT_EQ(BoolToDigit(true), QByteArray("1"));

    struct Background {
        float x;
        const char* id;
    };
    // The leading digit follows the position: with 200 as the last argument, 125 gives 1, 110 and
    // 81 give 2, and 80 and 75 give 3. The boundary value 80 thus belongs to the last group. The
    // digits 117 come from the file name.
    for (const Background& b : {Background{125, "1117"}, Background{75, "3117"}, Background{110, "2117"},
                                Background{80, "3117"}, Background{81, "2117"}}) {
        SCOPED_TRACE(b.x);
        EXPECT_EQ(BackgroundIdOf(true, QStringLiteral("/pics/117.jpg"), b.x, 200), QByteArray(b.id));
    }
    // A file name that is no number contributes 000, so just the digit for the position remains.
    // Without the flag in the first argument the id is empty.
    EXPECT_EQ(BackgroundIdOf(true, QStringLiteral("/pics/beach.jpg"), 100, 200), QByteArray("2000"));
    EXPECT_EQ(BackgroundIdOf(false, QStringLiteral("/pics/117.jpg"), 100, 200), QByteArray());

    // Lines are trimmed and joined by a backslash and an n as two characters, not by a real line
    // break. A backslash inside a line is doubled, so it cannot be mistaken for such a separator.
    EXPECT_EQ(JoinLabelLines({QStringLiteral("a"), QStringLiteral("\\b "), QStringLiteral(" c")}),
              QStringLiteral("a\\n\\\\b\\nc"));
}

} // namespace
} // namespace woc
