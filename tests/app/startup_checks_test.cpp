/*
 * Tests what is checked and loaded at program start: product sizes, the effect file, the deco
 * inventory, the design texts and the picture marks. The product tests read a small catalogue
 * through a minimal page builder, attach articles by hand and compare the complete warning text.
 * Where a check talks to the user, a recording dialog callback shows what would be said, and the
 * return value shows whether the start goes on. Page builder, installation file, passphrases,
 * language texts and resource manager are process-wide, so the tests that change them also put
 * them back.
 */
#include "app/main/startup_checks.h"
#include "app/main/startup_steps.h"

#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "foundation/files/install_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/effects/effect_library.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "model/pages/page_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <vector>

namespace woc {
namespace {

// Pages of one print area each, sized by the template's "w" and "h" (millimetres).
struct TAreaDocument {
    // The document owns its pages; GetPage hands out plain pointers into this list.
    std::vector<std::unique_ptr<TPageDef>> Pages;
};
// Turns a handle back into the TAreaDocument that NewDocument allocated. The declared handle type
// is a disguise, so this is valid only for documents made by TAreaPages. The const is cast away so
// that one function serves both the reading and the changing overrides.
TAreaDocument& Doc(const TProductMultiPageDef& handle)
{
    return *reinterpret_cast<TAreaDocument*>(const_cast<TProductMultiPageDef*>(&handle));
}

// Gives the catalogue code just enough of a page builder for size checks: documents, pages and one
// print area per page. The overrides that have no bearing on sizes do nothing or return a neutral
// value.
class TAreaPages : public ICataloguePages {
public:
    TProductMultiPageDef* NewDocument() override { return reinterpret_cast<TProductMultiPageDef*>(new TAreaDocument); }
    // Deletes through the real type, so that the pages are freed along with their document.
    void FreeDocument(TProductMultiPageDef* document) override { delete &Doc(*document); }
    // The copy starts without pages; nothing is carried over from the source.
    TProductMultiPageDef* CopyDocument(const TProductMultiPageDef&) override { return NewDocument(); }
    // Appends one page with one print area, sized by the "page" template of the configuration:
    // product "Small" with w="100" and h="150" gets an area of 100 x 150 mm. A missing attribute
    // counts as 0, and the "pages" attribute is not read.
    void AddConfPages(TProductMultiPageDef& document, const TXMLNode& conf, const QString&, const QByteArray&, int,
                      const QByteArray&) override
    {
        const TXMLNode tmpl = conf.FindChild("page");
        auto page = std::make_unique<TPageDef>(nullptr);
        auto area = std::make_unique<TPrintDef>(page.get());
        area->HSize = GetAttrFloatDef(tmpl, "w", 0);
        area->VSize = GetAttrFloatDef(tmpl, "h", 0);
        page->PrintDefs.Insert(std::move(area));
        Doc(document).Pages.push_back(std::move(page));
    }
    int GetPageCount(const TProductMultiPageDef& document) override { return int(Doc(document).Pages.size()); }
    TPageDef* GetPage(const TProductMultiPageDef& document, int index) override
    {
        // An index out of range throws instead of returning null; a negative one turns into a huge
        // size_t and throws as well.
        return Doc(document).Pages.at(size_t(index)).get();
    }
    bool IsCalendarPage(const TPageDef&) override { return false; }
    QByteArray GetDefaultBackgroundColor(const TPageDef&) override { return {}; }
    void SetFitInLayout(TPageDef&, bool) override {}
    void SetFillInLayout(TPageDef&, bool) override {}
    bool ReplaceInPhotoFileNames(TAreaDef&, const QString&, const QString&, int32_t, int32_t, bool) override
    {
        return false;
    }
    void SetPhotoFile(TAreaDef&, const QString&, bool) override {}
};

// Partial-definition products (cards) and complete-definition products (posters); the articles
// give sizes and resolutions.
const QByteArray kCatalogue = R"(<productsdef version="1.0">
  <group id="Cards" dispname="Greeting cards">
    <subgroup defchild="Small"/>
    <product id="Small" dimension_calculation_mode="1"><conf pages="1"><page w="100" h="150"/></conf></product>
    <product id="Huge" dimension_calculation_mode="1"><conf pages="1"><page w="400" h="300"/></conf></product>
    <product id="Wide" dimension_calculation_mode="2"><conf pages="1"><page w="10" h="10"/></conf></product>
    <product id="Huge2" dimension_calculation_mode="1"><conf pages="1"><page w="500" h="500"/></conf></product>
  </group>
  <group id="Posters" dispname="Posters" transfer_complete_def_file="1">
    <subgroup defchild="Fits"/>
    <product id="Fits" dimension_calculation_mode="1"><conf pages="1"><page w="200" h="300"/></conf></product>
    <product id="Turned" dimension_calculation_mode="1"><conf pages="1"><page w="300" h="200"/></conf></product>
    <product id="Mode2" dimension_calculation_mode="2"><conf pages="1"><page w="200" h="300"/></conf></product>
  </group>
  <group id="Canvas" dispname="Canvas" transfer_complete_def_file="1">
    <subgroup defchild="Other"/>
    <product id="Other" dimension_calculation_mode="1"><conf pages="1"><page w="210" h="297"/></conf></product>
  </group>
</productsdef>)";

// Builds the catalogue with its articles for every test, so that a test only has to run the check
// and look at the result.
class StartupChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the catalogue is read and removed after the catalogue is gone, so that a
        // builder is there for as long as product documents may need one.
        SetCataloguePages(&pages);
        auto document = TXMLDocument::Parse(kCatalogue);
        catalogue = ReadProductsDocument(*document, QStringLiteral("Products.dat"));
        // "Small" needs 1000 + 1500 dots; "Huge" (8000 + 6000) and "Huge2" exceed 12000 at 20
        // dots per mm; "Wide" takes the article's 900 x 400 mm (13000 dots at 10): three
        // products of one group, listed once. Of the complete definitions "Fits" and "Turned"
        // match their area, "Mode2" has the wrong mode and "Other" the wrong size.
        Attach("Cards.Small", R"(<xchg id="Cards.Small" type="xtci" width_mm="100" height_mm="150" dots_per_mm="10"/>)");
        Attach("Cards.Huge", R"(<xchg id="Cards.Huge" type="xtci" width_mm="400" height_mm="300" dots_per_mm="20"/>)");
        // 500 * 20 + 500 * 20 = 20000 dots, well above the limit of 12000.
        Attach("Cards.Huge2", R"(<xchg id="Cards.Huge2" type="xtci" width_mm="500" height_mm="500" dots_per_mm="20"/>)");
        Attach("Cards.Wide", R"(<xchg id="Cards.Wide" type="xtci" width_mm="900" height_mm="400" dots_per_mm="10"/>)");
        Attach("Posters.Fits", R"(<xchg id="Posters.Fits" type="xtci" width_mm="200" height_mm="300" dots_per_mm="10"/>)");
        // The catalogue gives this area as 300 x 200 and the article as 200 x 300: swapped sides
        // still count as a match.
        Attach("Posters.Turned", R"(<xchg id="Posters.Turned" type="xtci" width_mm="200" height_mm="300" dots_per_mm="10"/>)");
        // Size and area agree here, so the calculation mode alone makes this product wrong.
        Attach("Posters.Mode2", R"(<xchg id="Posters.Mode2" type="xtci" width_mm="200" height_mm="300" dots_per_mm="10"/>)");
        // The mode is right here, but 300 x 400 does not match the area of 210 x 297 in either
        // direction.
        Attach("Canvas.Other", R"(<xchg id="Canvas.Other" type="xtci" width_mm="300" height_mm="400" dots_per_mm="10"/>)");
    }
    void TearDown() override
    {
        // The products go first, while the articles they point to and the page builder still
        // exist.
        catalogue.reset();
        SetCataloguePages(nullptr);
    }
    // Looks a product up by "group.product" and links an article to it. The product gets a plain
    // pointer while the articles vector keeps ownership; growing the vector moves the owning
    // pointers but not the articles, so earlier links stay valid. A failed lookup leaves this
    // function only, and SetUp goes on with the next product.
    void Attach(const QByteArray& id, const QByteArray& xml)
    {
        TProductItem* product = nullptr;
        ASSERT_TRUE(catalogue->FindByFullId(id, product)) << id.constData();
        articles.push_back(test::MakeArticle(xml));
        product->Xchg = articles.back().get();
    }

    TAreaPages pages;
    std::unique_ptr<TProductItemList> catalogue;
    std::vector<std::unique_ptr<TXchg>> articles;
};

TEST_F(StartupChecksTest, TooBigAreasAndWrongCompleteDefinitionsAreListedOnce)
{
    // The lists name groups by their display name, not single products. Three oversized cards
    // collapse into one "Greeting cards", and "Posters" appears because of "Mode2" alone, although
    // "Fits" and "Turned" are in order.
    EXPECT_EQ(ProductConfigurationWarning(*catalogue),
              QStringLiteral("Product configuration error:<br/>"
                             "The print areas of the following products are too big to be rendered by the client:<br/>"
                             "Greeting cards<br><br>"
                             "The following \"transfer complete def file\" products use an erroneous dimension "
                             "calculation mode or have invalid sizes:<br>Posters<br>Canvas<br>"));
}

TEST_F(StartupChecksTest, TheWarningIsShownOutsideDebugModeUnlessTheSettingKeepsItThere)
{
    TWOCApp app;
    std::vector<QString> shown;
    app.DialogCallbackW = [&](const QString& text, const TMessageDialogParams& params) {
        shown.push_back(text);
        EXPECT_EQ(params.Kind, mkWarning);
        return 1;
    };
    CheckProductConfiguration(app, *catalogue);
    EXPECT_EQ(shown.size(), 1u);
    // Nothing in this test switches debug mode on, so with the setting in place the second check
    // stays silent and the count remains 1.
    app.Settings.SetValue("show_product_configuration_error_message_only_in_debug_mode", "true");
    CheckProductConfiguration(app, *catalogue);
    EXPECT_EQ(shown.size(), 1u);
}

TEST(DecoInventoryTest, VersionsBelowOnePointOneAreTooOld)
{
    struct Case {
        const char* xml;
        bool current;
    };
    // The version is compared as one decimal number, not part by part: 1.09 is below 1.1 although
    // 9 is greater than 1. A comma serves as decimal point too. A mask_inventory without a version
    // is too old, while a document with another root element passes whatever its version says.
    const Case cases[] = {
        {R"(<mask_inventory version="1.1"/>)", true},
        {R"(<mask_inventory version="1.2"/>)", true},
        {R"(<mask_inventory version="2"/>)", true},
        {R"(<mask_inventory version="1,1"/>)", true},
        {R"(<mask_inventory version="1.0"/>)", false},
        {R"(<mask_inventory version="1.09"/>)", false},
        {R"(<mask_inventory/>)", false},
        {R"(<other version="0.5"/>)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto document = TXMLDocument::Parse(c.xml);
        EXPECT_EQ(IsDecoInventoryCurrent(*document), c.current);
    }
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(ImageEffectsTest, AMissingEffectFileEndsTheStartWithItsMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TWOCApp app;
    std::vector<std::pair<QString, TMessageDialogParams>> shown;
    app.DialogCallback = [&](const QByteArray& text, const TMessageDialogParams& params) {
        shown.emplace_back(QString::fromUtf8(text), params);
        return 11;
    };
    // The temporary folder is empty, so the effect file is missing. One box with a single Close
    // button is expected, and false tells the caller to end the start.
    EXPECT_FALSE(LoadImageEffects(app, dir.path()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringLiteral("The image effect file is either missing or is invalid. Please "
                                             "re-install the application."));
    EXPECT_EQ(shown[0].second.Kind, mkError);
    EXPECT_EQ(shown[0].second.Buttons, std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bClose});
    EXPECT_EQ(shown[0].second.Width, 300);
    EXPECT_EQ(shown[0].second.Height, 360);

    // The shipped file (protected with the key of the data folder's installation file) loads
    // without a word.
    shown.clear();
    // The installation file is set first and the kept passphrases are cleared after it, so that
    // the key is worked out from this file and not from one used earlier.
    SetInstallConfigFileForTests(test::DemoDataPath(QStringLiteral("Install.cfg")));
    ClearPassphrases();
    EXPECT_TRUE(LoadImageEffects(app, test::DemoDataPath()));
    EXPECT_TRUE(shown.empty());
    // Back to the usual installation file, with nothing kept that was derived from the one used
    // here.
    SetInstallConfigFileForTests({});
    ResetInstallConfig();
    ClearPassphrases();
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(DesignTextHooksTest, ResourcesAndEffectsExpandLanguageTexts)
{
    TWOCApp app;
    SetTextOverride("Greeting", QStringLiteral("Hallo"));
    InstallDesignTextHooks(app);
    // Both spellings, with and without the [lang] prefix, lead to the same text, and the
    // characters around the braces stay as they are.
    EXPECT_EQ(GetResourceManager().TranslateText("{Greeting}, {[lang]Greeting}!"), QStringLiteral("Hallo, Hallo!"));
    EXPECT_EQ(GetEffectLibrary().Translate("{Greeting}"), QStringLiteral("Hallo"));
    // The hooks sit in process-wide objects while the application they were installed for is a
    // local, so they are removed before it goes away.
    GetResourceManager().OnTranslate = nullptr;
    GetEffectLibrary().OnTranslate = nullptr;
    ClearLanguageTexts();
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// The process-wide resources pointed at a data folder for one test.
class DemoResourcesTest : public ::testing::Test {
protected:
    // Sets the project folder and, below it, the data folder "Data". With a temporary folder as
    // project, the inventory is therefore looked for in Data/DecoInventory inside it.
    void Point(const QString& projectFolder)
    {
        GetResourceManager().SetProjectDirectory(projectFolder);
        GetResourceManager().SetDataFolder(QStringLiteral("Data"));
    }
    void TearDown() override
    {
        GetResourceManager().SetDataFolder(QString());
        GetResourceManager().SetProjectDirectory(QString());
    }
};

TEST_F(DemoResourcesTest, TheShippedDecoInventoryIsCurrentAndAnOldOneEndsTheStart)
{
    TWOCApp app;
    std::vector<QByteArray> shown;
    app.DialogCallback = [&](const QByteArray& text, const TMessageDialogParams& params) {
        shown.push_back(text);
        EXPECT_EQ(params.Kind, mkError);
        return 1;
    };
    SetInstallConfigFileForTests(test::DemoDataPath(QStringLiteral("Install.cfg")));
    ClearPassphrases();
    Point(test::SourcePath(QStringLiteral(".")));
    EXPECT_TRUE(CheckDecoInventory(app));
    EXPECT_TRUE(shown.empty());
    // The second half uses an inventory written as plain XML, so the installation file is no
    // longer needed.
    SetInstallConfigFileForTests({});
    ResetInstallConfig();
    ClearPassphrases();

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data/DecoInventory")));
    ASSERT_TRUE(test::WriteText(dir.filePath(QStringLiteral("Data/DecoInventory/DecoInventory.dat")),
                                R"(<mask_inventory version="1.0"/>)"));
    Point(dir.path());
    EXPECT_FALSE(CheckDecoInventory(app));
    // The recorder was still empty after the first half, so this one text comes from the old
    // inventory.
    EXPECT_EQ(shown, std::vector<QByteArray>{"A newer version of the deco inventory is required!"});

    // No inventory at all: nothing to check.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Data/DecoInventory/DecoInventory.dat"))));
    Point(dir.path());
    EXPECT_TRUE(CheckDecoInventory(app));
}

TEST_F(DemoResourcesTest, ThePictureMarksComeFromTheDesignResources)
{
    TWOCApp app;
    Point(test::SourcePath(QStringLiteral(".")));
    LoadPictureMarks(app);
    EXPECT_FALSE(app.PictureAddedMark.isNull());
    EXPECT_FALSE(app.WarningMark.isNull());

    // The warning mark is required; the other is not.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data")));
    Point(dir.path());
    EXPECT_THROW(LoadPictureMarks(app), EResourceNotFoundException);
    // The mark loaded in the first half is gone: the call had already replaced it with a null one
    // before the missing warning mark made it throw.
    EXPECT_TRUE(app.PictureAddedMark.isNull());
}

} // namespace
} // namespace woc
