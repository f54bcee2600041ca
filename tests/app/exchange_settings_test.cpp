// The exchange settings file and the demo lab's catalogue with its articles.
#include "app/catalogue/app_catalogue.h"
#include "app/catalogue/catalogue_price_source.h"
#include "app/catalogue/exchange_settings.h"
#include "app/core/woc_app.h"
#include "app/catalogue/product_item.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Checks how exchange articles are read and joined to the product catalogue. The fixture builds a
// temporary program folder and a resource manager resolved against it, so ReadExchangeSettings
// finds the data file a test writes there. The demo test reads the real data folder instead and
// attaches its articles to the catalogue, which drops a product without one. The last test has an
// application hold that catalogue and serve it as the price source.
class ExchangeSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkdir(QStringLiteral("Data")));
        test::LoadDebugConfigText(m_program.path(), "DebugMode=0\n");
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
    }
    void TearDown() override { ResetDebugConfig(); }

    QString DataFile() const { return m_program.filePath(QStringLiteral("Data/XChg.dat")); }

    // Declared first and so destroyed last: the folder outlives the resource manager that was
    // pointed at it.
    QTemporaryDir m_program;
    TECResourceManager m_resources;
    test::TTestXchgRegistration m_registration;
};

TEST_F(ExchangeSettingsTest, ReadsArticlesUpToTheFirstBadOne)
{
    // Element names and types match in either case, so XCHG and XTCI are accepted, and
    // protocol_config is passed over. Prints.Pano has no type and ends the reading, so the valid
    // Prints.15 after it is not reached and two articles remain.
    ASSERT_TRUE(test::WriteText(DataFile(), R"(<exchange>
        <XCHG id="Prints.10" type="xtci"/>
        <protocol_config type="xtci"/>
        <xchg id="Prints.13" type="XTCI"/>
        <xchg id="Prints.Pano"/>
        <xchg id="Prints.15" type="xtci"/>
      </exchange>)"));
    TExchangeSettings settings;
    ReadExchangeSettings(settings, m_resources);
    ASSERT_EQ(settings.Articles.size(), 2u);
    EXPECT_EQ(settings.Articles[0]->Id, "Prints.10");
    EXPECT_EQ(settings.Articles[1]->Id, "Prints.13");
    ASSERT_NE(settings.Document, nullptr);

    // Gone on the next read: the document read before serves again.
    ASSERT_TRUE(QFile::remove(DataFile()));
    // The address shows that the same document object is kept. The articles are cleared first, so
    // the two counted below must have been built again from it.
    const TXMLDocument* before = settings.Document.get();
    settings.Articles.clear();
    ReadExchangeSettings(settings, m_resources);
    EXPECT_EQ(settings.Document.get(), before);
    EXPECT_EQ(settings.Articles.size(), 2u);
}

TEST_F(ExchangeSettingsTest, NoFileAtFirstIsAnError)
{
    TExchangeSettings settings;
    try {
        // With neither a file nor a document from an earlier read to fall back on, reading throws.
        ReadExchangeSettings(settings, m_resources);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "could not read from Xchg.dat");
    }
}

TEST_F(ExchangeSettingsTest, DemoArticlesKeepEveryOrderableProduct)
{
    TECResourceManager resources;
    const QString demo = QDir::cleanPath(test::FixturePath(QStringLiteral("../../data")));
    // The link makes the real data folder appear inside the temporary program folder, where the
    // resource manager looks for it.
    ASSERT_TRUE(QFile::link(demo, m_program.filePath(QStringLiteral("Demo"))));
    resources.SetProjectDirectory(m_program.path() + u'/');
    resources.SetDataFolder(QStringLiteral("Demo"));
    resources.ResolveRoots();
    TExchangeSettings settings;
    ReadExchangeSettings(settings, resources);

    std::unique_ptr<TProductItemList> catalogue = ReadProductsXML(demo + QStringLiteral("/Products.dat"));
    QStringList leaves;
    // A std::function is used because the lambda has to call itself through the captured
    // reference.
    std::function<void(const TProductItemList&)> collect = [&](const TProductItemList& list) {
        for (int i = 0; i < list.GetCount(); ++i) {
            const TProductItem* item = list.GetItem(i);
            if (item->HasChildren())
                collect(*item->Children);
            else
                leaves.append(QString::fromUtf8(item->GetFullId()));
        }
    };
    collect(*catalogue);
    // The pocket prints come in packs, which only the WIPE shop prices: they have no article of
    // the first protocol, whose articles are the ones read here, and leave its catalogue.
    const QString packs = QStringLiteral("Prints.pocket");
    // Without this check a renamed product would go unnoticed, as removeAll does nothing when the
    // id is absent.
    ASSERT_TRUE(leaves.contains(packs));
    QStringList articles;
    for (const std::shared_ptr<TXchg>& article : settings.Articles)
        articles << QString::fromUtf8(article->Id);
    QStringList expected = leaves;
    expected.removeAll(packs);
    articles.sort();
    expected.sort();
    ASSERT_EQ(articles, expected);

    // This changes the catalogue itself. The ids in leaves were copied before, so they can still
    // name the packs product that must now be gone.
    AttachXchgData(*catalogue, settings.Articles);
    for (const QString& id : leaves) {
        SCOPED_TRACE(id.toStdString());
        TProductItem* product = nullptr;
        EXPECT_EQ(catalogue->FindByFullId(id.toUtf8(), product), id != packs);
    }
    EXPECT_EQ(catalogue->GetCount(), 7); // the groups, the DVD slide shows among them
    TProductItem* book = nullptr;
    ASSERT_TRUE(catalogue->FindByFullId("PhotoBooks.Square21", book));
    EXPECT_EQ(FindBookProductForPageCount(*book, 80)->GetFullId(), "PhotoBooks.Square21.P62");
    TProductItem* desk = nullptr;
    ASSERT_TRUE(catalogue->FindByFullId("Calendars.Desk", desk));
    EXPECT_EQ(desk->ExtOptions->FindOption("startmonth")->size(), 22);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(AppCatalogueTest, TheApplicationHoldsTheDemoCatalogue)
{
    TWOCApp app;
    app.DataFolder = QDir::cleanPath(test::FixturePath(QStringLiteral("../../data")));
    ReadAppCatalogue(app);
    ASSERT_TRUE(app.Products);
    EXPECT_EQ(GetPriceSource(), &GetCataloguePriceSource());
    EXPECT_NE(GetPriceSource()->FindByFullId("Prints.11.glossy"), nullptr);
    const TProductItemList* before = app.Products.get();
    app.DataFolder = QStringLiteral("/nonexistent");
    // The failed read must leave the old list in place, so a new one may replace it only after
    // reading has succeeded.
    EXPECT_ANY_THROW(ReadAppCatalogue(app));
    EXPECT_EQ(app.Products.get(), before);
    // Taking the catalogue away also clears the price source, which would otherwise stay set after
    // the local app is destroyed.
    SetAppCatalogue(app, nullptr);
    EXPECT_EQ(GetPriceSource(), nullptr);
}

} // namespace
} // namespace woc
