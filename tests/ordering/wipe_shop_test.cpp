// The WIPE shop model: its lookups and shipping rules on models built in code, the cache file
// written from the demo lab server's answer and read back, the price age check, the demo data's
// copy of the server's model, and snapshots replaced while another thread prices.
#include "app/catalogue/product_item.h"
#include "foundation/errors/woc_error.h"
#include "foundation/net/ina.h"
#include "foundation/text/date_format.h"
#include "foundation/xml/xml_doc.h"
#include "ordering/wipe/swp_serializer.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "tests/ordering/lab_server_process.h"
#include "tests/ordering/wipe_shop_support.h"
#include "tests/ordering/wipe_support.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

namespace woc {
namespace {

using test::MakeShippingFee;
using test::MakeShopProduct;

// Fills the assortment alone; fees, payments and classes stay empty.
std::shared_ptr<wipe::TShopModel> ModelOf(std::initializer_list<std::shared_ptr<wipe::TProduct>> products)
{
    auto model = std::make_shared<wipe::TShopModel>();
    model->assortment.assign(products.begin(), products.end());
    return model;
}

// The shop model container of a cache or demo file (any stored form).
std::shared_ptr<wipe::TShopModel> ReadModelFile(const QString& fileName)
{
    // Reads the file without a TWIPE object, so the result can be compared with the current
    // snapshot. The local variable keeps the document alive until the model has been built from
    // it.
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    return TSWPDeserializer(document->DocumentElement()).ResultAs<wipe::TShopModel>();
}

// The folder is the one registered as {Data}, so tests can inspect, plant or age the very file
// that the protocol object uses.
QString CacheFile(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("WSM.dat")); }

// Separates two choices that are easily confused. DefaultPriceModel depends on what the assortment
// holds, while PriceModelFor(1) answers "wipe" if it is there and otherwise "default": with
// "wipe_cd" alone the first gives "wipe_cd", the second "default". The answers for 2 and 0 are the
// same in every case.
TEST(WIPEShopModel, DefaultPriceModelPrefersWipeThenDefaultThenWipeCD)
{
    struct Case {
        std::vector<QByteArray> models;
        const char* expected;
        const char* online; // PriceModelFor(1)
    };
    // The first case lists "wipe_cd" before "wipe" to show that assortment order does not decide.
    // An unknown ID such as "foo" gives the same result as an empty assortment.
    const Case cases[] = {
        {{"wipe_cd", "wipe"}, "wipe", "wipe"},
        {{"wipe_cd"}, "wipe_cd", "default"},
        {{"wipe_cd", "default"}, "default", "default"},
        {{"foo"}, "default", "default"},
        {{}, "default", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto model = std::make_shared<wipe::TShopModel>();
        for (const QByteArray& id : c.models)
            model->assortment.push_back(MakeShopProduct(id, 1, 1, {{1, 10}}));
        const TWIPEXchgShopModel shop(model);
        EXPECT_EQ(shop.DefaultPriceModel, c.expected);
        EXPECT_EQ(shop.PriceModelFor(1), c.online);
        EXPECT_EQ(shop.PriceModelFor(2), "wipe_cd");
        EXPECT_EQ(shop.PriceModelFor(0), "default");
    }
    EXPECT_TRUE(TWIPEXchgShopModel::IsKnownPriceModel("wipe_cd"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(TWIPEXchgShopModel::IsKnownPriceModel("Wipe"));
}

// A later tier replaces an earlier one once its quantity is reached. In the ladder, 199 reaches
// the tiers from 1 and 50 but not 200, so the price is 15. In the unsorted product, 60 reaches
// both tiers and the last in the array, 19, wins over 15.
TEST(WIPEShopModel, GetPriceTakesTheLastTierReachedAndExclusiveTiersOnlyForOneProduct)
{
    const auto exclusive = MakeShopProduct("wipe", 1, 1, {{1, 50}, {10, 40, true}});
    const auto ladder = MakeShopProduct("wipe", 1, 2, {{1, 19}, {50, 15}, {200, 12}});
    const auto unsorted = MakeShopProduct("wipe", 1, 3, {{50, 15}, {1, 19}});
    struct Case {
        const char* name;
        // Refers to the products above, whose shared pointers must outlive the table.
        const wipe::TProduct& product;
        int32_t quantity;
        bool single;
        int32_t price;
    };
    // For 12 pieces the exclusive tier from 10 gives 40 with one product; with several it is
    // skipped and the tier from 1 gives 50. Quantity 0 reaches no tier, yet the first one's 50 is
    // answered rather than null.
    const Case cases[] = {
        {"exclusive, one product", *exclusive, 12, true, 40},
        {"exclusive, several products", *exclusive, 12, false, 50},
        {"below the first tier", *exclusive, 0, true, 50},
        {"highest tier", *ladder, 200, false, 12},
        {"plain tiers for one product", *ladder, 60, true, 15},
        {"just below a tier", *ladder, 199, false, 15},
        {"last in array order wins", *unsorted, 60, false, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tier = TWIPEXchgShopModel::GetPrice(c.product, c.quantity, c.single);
        ASSERT_TRUE(tier);
        EXPECT_EQ(tier->price, c.price);
    }
    // Null comes back when the product has no tiers at all, so callers must check before reading
    // the price.
    EXPECT_FALSE(TWIPEXchgShopModel::GetPrice(*MakeShopProduct("wipe", 1, 4, {}), 5, true));
}

TEST(WIPEShopModel, ShippingFeeTiersMatchByOrderValueOrByQuantity)
{
    auto model = std::make_shared<wipe::TShopModel>();
    // Free from 50.00; a second fee of the same keys is only asked when the first has no match.
    model->shippingFees = {MakeShippingFee("wipe", 1, 1, {{0, 490, 0}, {5000, 0, 0}}),
                           MakeShippingFee("wipe", 1, 3, {{0, 0, 100}, {0, 900, 500}}),
                           MakeShippingFee("wipe", 1, 3, {{2000, 700, 0}}),
                           MakeShippingFee("wipe", 1, 4, {{0, 0, 10}})};
    const TWIPEXchgShopModel shop(model);
    struct Case {
        const char* name;
        // Index into shippingFees, in the order of the list above.
        int fee;
        int32_t quantity;
        // In whole currency units, whereas the tier sums are in cents: 49.99 stays below the tier
        // at 5000, 50.00 reaches it.
        double amount;
        int32_t price; // -1: no tier
    };
    // Quantity 600 reaches the tiers from 100 and 500, and the later one gives 900. Quantity 99
    // misses both, so the next fee with the same keys is asked, where 25.00 passes 2000 and gives
    // 700. In the last case 9 is below 10 and no other fee has shipping ID 4, so the lookup
    // throws.
    const Case cases[] = {
        {"below the free value", 0, 0, 49.99, 490},
        {"at the free value", 0, 0, 50.00, 0},
        {"quantity tiers, the last reached", 1, 600, 0, 900},
        {"quantity below every tier: the next fee", 1, 99, 25.00, 700},
        {"nothing matches", 3, 9, 1000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.price < 0) {
            // Caught by hand rather than with EXPECT_THROW because the message text is checked
            // too.
            try {
                shop.FindShippingFeePrice(*model->shippingFees[size_t(c.fee)], c.quantity, c.amount);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "No shipping fee defined.");
            }
            continue;
        }
        EXPECT_EQ(shop.FindShippingFeePrice(*model->shippingFees[size_t(c.fee)], c.quantity, c.amount)->price, c.price);
    }
    // Two fees have these keys, and the first in the list is answered.
    EXPECT_EQ(shop.FindShippingFee("wipe", 1, 3), model->shippingFees[1]);
    // No fee carries this shipping ID, yet the lookup answers the fee with ID 4 instead of null.
    EXPECT_EQ(shop.FindShippingFee("wipe", 1, -999999), model->shippingFees[3]);
    EXPECT_FALSE(shop.FindShippingFee("wipe_cd", 1, 3));
}

// Needs no lab server; it works on m_wipe and models built in code.
class WIPEShippingChargesTest : public test::TWIPEShopTest {};

TEST_F(WIPEShippingChargesTest, PossibleFeesOfferTheSharedFeesTheExpressChoiceAndTheDearest)
{
    auto model = std::make_shared<wipe::TShopModel>();
    model->shippingFees = {
        MakeShippingFee("wipe", 1, 1, {{0, 390, 0}, {5000, 0, 0}}), // shared with class 3
        MakeShippingFee("wipe", 1, 3, {{0, 590, 0}}),               // express
        MakeShippingFee("wipe_cd", 1, 3, {{0, 490, 0}}),            // its counterpart
        MakeShippingFee("wipe", 1, 4, {{0, 1290, 0}}),              // the dearest
        MakeShippingFee("foo", 1, 1, {{0, 9999, 0}}),               // unknown price model
        MakeShippingFee("wipe", 3, 1, {{0, 490, 0}}),
        MakeShippingFee("wipe", 3, 2, {{0, 0, 0}}),
    };
    const TWIPEXchgShopModel shop(model);
    // Each product stands for its class and needs no price tiers, because the order amounts are
    // passed separately, in the same order as this list.
    const std::vector<std::shared_ptr<wipe::TProduct>> classes = {MakeShopProduct("wipe", 1, 1010, {}),
                                                                  MakeShopProduct("wipe", 3, 2040, {})};
    // The setting takes effect at the call, so the same snapshot is priced under both rules by
    // changing it in between. With "1" the shared fee is chosen by the cart total: 20.00 + 29.99 =
    // 49.99 stays below 50.00, so it costs 3.90.
    m_app.Settings.SetValue("possible_shippingfees_tarvenholm_mode", "1");
    TWOCShippingChargesList charges;
    shop.CalcShippingCharges(classes, {20.0, 29.99}, charges, *m_wipe.ProtocolConfig, {30, 1}, m_wipe.Settings());

    struct Expected {
        TDeliveryType type;
        const char* group;
        int32_t kind;
        float price;
    };
    // The postal and the dearest fee appear for both groups of class 1, the express choice for
    // "Prints" alone, with kind 1 for "wipe" and 2 for "wipe_cd". The fee of 99.99 under the
    // unknown price model "foo" must not win as the dearest.
    const Expected expected[] = {
        // The shared fee for the cart's total of 49.99: not free yet.
        {dtPostalDelivery, "Prints", 1, 3.90f},
        {dtPostalDelivery, "Teaser", 1, 3.90f},
        {dtDHL, "Prints", 1, 5.90f},
        {dtDHL, "Prints", 2, 4.90f},
        {dtDHLExpress, "Prints", 1, 12.90f},
        {dtDHLExpress, "Teaser", 1, 12.90f},
    };
    // Has to be fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(charges.size(), std::size(expected));
    for (size_t i = 0; i < charges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(charges[i].DeliveryType, expected[i].type);
        EXPECT_EQ(charges[i].ProductGroupId, expected[i].group);
        EXPECT_EQ(charges[i].PriceModelKind, expected[i].kind);
        EXPECT_FLOAT_EQ(charges[i].Price, expected[i].price);
        // The charge must lead back to the fee it was priced from; the delivery type's numeric
        // value equals that fee's shipping ID.
        const auto* article = dynamic_cast<const TWIPEXchgShippingFee*>(charges[i].Article);
        ASSERT_TRUE(article);
        EXPECT_EQ(article->ShippingFee->shippingID, int32_t(expected[i].type));
    }

    // The normal rule: every fee of each class, priced for that class.
    m_app.Settings.SetValue("possible_shippingfees_tarvenholm_mode", "0");
    // The list is passed in still filled, and six entries afterwards show that it is replaced, not
    // extended. Four come from class 1, with "foo" left out, and two from class 3, so index 4 is
    // the first fee of "Mirelune".
    shop.CalcShippingCharges(classes, {60.0, 29.99}, charges, *m_wipe.ProtocolConfig, {30, 1}, m_wipe.Settings());
    ASSERT_EQ(charges.size(), 6u);
    EXPECT_FLOAT_EQ(charges[0].Price, 0.0f); // class 1 alone is above 50.00
    EXPECT_EQ(charges[4].ProductGroupId, "Mirelune");
    EXPECT_FLOAT_EQ(charges[4].Price, 4.90f);

    // An empty cart must also clear the entries of the previous call.
    shop.CalcShippingCharges({}, {}, charges, *m_wipe.ProtocolConfig, {}, m_wipe.Settings());
    EXPECT_TRUE(charges.empty());
}

// ---- The cache file ----

class WIPEShopModelFileTest : public test::TWIPEShopServerTest {};

TEST_F(WIPEShopModelFileTest, TheServersModelIsCachedProtectedAndReadBackAsTheDemoDataHoldIt)
{
    // Downloading writes the cache file; the ReadShopModelFile call further down turns it into the
    // current snapshot.
    m_online.DownloadPriceData(true, "Prints", false);
    QFile file(CacheFile(m_dataDir));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();
    EXPECT_FALSE(stored.contains("TShopModel")) << "the cache file is protected";

    m_online.ReadShopModelFile();
    const TWIPEShopModelPtr current = GetCurrentWIPEShopModel();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->DefaultPriceModel, "wipe");
    EXPECT_TRUE(current->HasWipe && current->HasWipeCD);
    // The price date is the file's modification time in days, so the tolerance of 1e-6 is just
    // under a tenth of a second. This must be compared before the second download below rewrites
    // the file.
    EXPECT_NEAR(m_online.GetPriceDataDate(), DateTimeToDays(QFileInfo(file).lastModified()), 1e-6);

    // The demo data's file is plain and holds the very same model.
    QFile demo(test::DemoDataPath(QStringLiteral("WSM.dat")));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(demo.readAll().startsWith("<?xml"));
    const auto demoModel = ReadModelFile(demo.fileName());
    ASSERT_TRUE(demoModel);
    EXPECT_EQ(test::ContainerDifference(demoModel.get(), current->Model.get(), "TShopModel"), "");

    // Without encryption the file is plain XML.
    test::LoadDebugConfigText(m_dataDir.path(), "DisableEncrypting=1\n");
    // The debug setting affects how the file is written, so a new download is needed before its
    // content can change.
    m_online.DownloadPriceData(true, {}, false);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<TShopModel>"));
}

TEST_F(WIPEShopModelFileTest, APriceTheLabChangedComesWithTheNextDownloadOnly)
{
    // A missing model, product or tier gives -1, so absent data shows up as a failed comparison
    // instead of a null access.
    const auto firstPrice = [](const char* model, int32_t product) {
        const TWIPEShopModelPtr current = GetCurrentWIPEShopModel();
        const auto found = current ? current->FindProduct(model, 1, product) : nullptr;
        const auto tier = found ? TWIPEXchgShopModel::GetPrice(*found, 1, false) : nullptr;
        return tier ? tier->price : -1;
    };
    m_online.DownloadPriceData(true, {}, false);
    m_online.ReadShopModelFile();
    ASSERT_EQ(firstPrice("wipe", 1010), 19);

    GetINA()->PostXML(s_server->Url("/wipe/control/price/1010?cents=29"), {});
    // Reading again goes to the cache file and not to the server, so the price is still 19
    // although the server already has 29.
    m_online.ReadShopModelFile();
    EXPECT_EQ(firstPrice("wipe", 1010), 19) << "the cache file keeps what was downloaded";
    m_online.DownloadPriceData(true, {}, false);
    m_online.ReadShopModelFile();
    struct Case {
        const char* model;
        int32_t product;
        int32_t price;
    };
    // Both price models of the changed product, the others as they were.
    const Case cases[] = {{"wipe", 1010, 29}, {"wipe_cd", 1010, 29}, {"wipe", 1013, 39}, {"wipe_cd", 1013, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.product));
        EXPECT_EQ(firstPrice(c.model, c.product), c.price);
    }
}

TEST_F(WIPEShopModelFileTest, AFailedDownloadKeepsTheCacheFile)
{
    // QFile::copy does not overwrite, which works here because the temporary folder is new. The
    // demo file is plain XML while a download is stored protected, so the "<?xml" check at the end
    // can tell whether the file was replaced.
    ASSERT_TRUE(QFile::copy(test::DemoDataPath(QStringLiteral("WSM.dat")), CacheFile(m_dataDir)));
    GetINA()->PostXML(s_server->Url("/wipe/control/fault/getShopModel?code=6"), "Maintenance");
    // A server fault does not reach the caller as an exception.
    EXPECT_NO_THROW(m_online.DownloadPriceData(true, {}, false));
    QFile file(CacheFile(m_dataDir));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml")) << "still the copied file";
}

// An outdated price file is recorded as the last error and does not throw. With a limit of 30
// days, an age of 31 sets the error and 29 clears it.
TEST_F(WIPEShopModelFileTest, StalePricesSetError214AndAFreshFileClearsIt)
{
    const QString name = CacheFile(m_dataDir);
    ASSERT_TRUE(QFile::copy(test::DemoDataPath(QStringLiteral("WSM.dat")), name));
    m_wipe.PriceCheckDays = 30;
    // Qt requires an open file for setFileTime. A failed ASSERT here leaves just the lambda, and
    // the test goes on.
    const auto setAge = [&name](int days) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
    };

    setAge(31);
    m_wipe.ReadShopModelFile();
    EXPECT_EQ(GetLastWOCError().Code, kErrorPricesOutdated);
    EXPECT_EQ(GetLastWOCError().SourceTag, "WIPE.TWIPE.ReadShopModelFile");
    // A second read of the unchanged file must keep the error and not clear it.
    m_wipe.ReadShopModelFile();
    EXPECT_EQ(GetLastWOCError().Code, kErrorPricesOutdated);

    setAge(29);
    m_wipe.ReadShopModelFile();
    EXPECT_EQ(GetLastWOCError().Code, 0);

    // Without a check period the age does not count.
    setAge(31);
    m_wipe.PriceCheckDays = 0;
    m_wipe.ReadShopModelFile();
    EXPECT_EQ(GetLastWOCError().Code, 0);
}

// SetUp leaves an empty folder and no current model, so the query has nothing to price with. It
// must throw and must not leave a snapshot behind.
TEST_F(WIPEShopModelFileTest, AMissingCacheFileFailsThePriceQueries)
{
    TWOCShippingChargesList list;
    EXPECT_ANY_THROW(m_wipe.GetShippingChargesList(list));
    EXPECT_FALSE(GetCurrentWIPEShopModel());
}

// ---- Snapshots ----

TEST_F(WIPEShippingChargesTest, ModelsReplacedWhileAnotherThreadPricesAreNeverFreedUnderIt)
{
    // Builds new objects on every call, so a replaced snapshot's products are really freed once
    // its last owner lets go.
    const auto makeModel = [] {
        return ModelOf({MakeShopProduct("wipe", 1, 1010, {{1, 19}, {50, 15}}),
                        MakeShopProduct("wipe", 1, 1013, {{1, 39}})});
    };
    // Must happen before the article is joined and the thread starts, because the code below uses
    // the current model without a null check.
    test::InstallShopModel(makeModel());
    TWIPEXchgArticle article;
    article.SetProduct(GetCurrentWIPEShopModel()->FindProduct("wipe", 1, 1010));

    std::atomic<bool> stop{false};
    // Replaces the snapshot without a pause to make collisions likely. It captures locals by
    // reference, so it has to be joined before they go out of scope.
    std::thread replacer([&] {
        while (!stop.load())
            SetCurrentWIPEShopModel(std::make_shared<const TWIPEXchgShopModel>(makeModel()));
    });
    int64_t sum = 0;
    for (int i = 0; i < 2000; ++i) {
        // This local copy keeps the whole snapshot alive for one pass, even if the other thread
        // replaces it in the middle. Asking for the current model again inside the pass could give
        // a different one.
        const TWIPEShopModelPtr model = GetCurrentWIPEShopModel();
        for (const auto& product : model->Model->assortment)
            sum += TWIPEXchgShopModel::GetPrice(*product, i % 60, true)->price;
        // The article keeps the snapshot it was joined to, whichever is current now.
        sum += TWIPEXchgShopModel::GetPrice(*article.GetProduct(), 50, true)->price;
        // Rejoining on every seventh pass leaves the article on an older snapshot in between,
        // which is the situation under test.
        if (i % 7 == 0)
            article.SetProduct(model->FindProduct("wipe", 1, 1010));
    }
    // The flag must be set before join, or the replacer would loop forever; destroying a thread
    // that is still joinable would end the process.
    stop = true;
    replacer.join();
    // Uses the prices that were read; the real check is that the loop gets through without
    // touching freed memory.
    EXPECT_GT(sum, 0);
}

} // namespace
} // namespace woc
