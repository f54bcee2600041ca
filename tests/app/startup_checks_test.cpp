#include "app/main/startup_checks.h"

#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "catalogue_support.h"
#include "foundation/xml/xml_doc.h"
#include "model/pages/page_def.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace woc {
namespace {

// Pages of one print area each, sized by the template's "w" and "h" (millimetres).
struct TAreaDocument {
    std::vector<std::unique_ptr<TPageDef>> Pages;
};
TAreaDocument& Doc(const TProductMultiPageDef& handle)
{
    return *reinterpret_cast<TAreaDocument*>(const_cast<TProductMultiPageDef*>(&handle));
}

class TAreaPages : public ICataloguePages {
public:
    TProductMultiPageDef* NewDocument() override { return reinterpret_cast<TProductMultiPageDef*>(new TAreaDocument); }
    void FreeDocument(TProductMultiPageDef* document) override { delete &Doc(*document); }
    TProductMultiPageDef* CopyDocument(const TProductMultiPageDef&) override { return NewDocument(); }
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

class StartupChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCataloguePages(&pages);
        auto document = TXMLDocument::Parse(kCatalogue);
        catalogue = ReadProductsDocument(*document, QStringLiteral("Products.dat"));
        // "Small" needs 1000 + 1500 dots; "Huge" (8000 + 6000) and "Huge2" exceed 12000 at 20
        // dots per mm; "Wide" takes the article's 900 x 400 mm (13000 dots at 10): three
        // products of one group, listed once. Of the complete definitions "Fits" and "Turned"
        // match their area, "Mode2" has the wrong mode and "Other" the wrong size.
        Attach("Cards.Small", R"(<xchg id="Cards.Small" type="xtci" width_mm="100" height_mm="150" dots_per_mm="10"/>)");
        Attach("Cards.Huge", R"(<xchg id="Cards.Huge" type="xtci" width_mm="400" height_mm="300" dots_per_mm="20"/>)");
        Attach("Cards.Huge2", R"(<xchg id="Cards.Huge2" type="xtci" width_mm="500" height_mm="500" dots_per_mm="20"/>)");
        Attach("Cards.Wide", R"(<xchg id="Cards.Wide" type="xtci" width_mm="900" height_mm="400" dots_per_mm="10"/>)");
        Attach("Posters.Fits", R"(<xchg id="Posters.Fits" type="xtci" width_mm="200" height_mm="300" dots_per_mm="10"/>)");
        Attach("Posters.Turned", R"(<xchg id="Posters.Turned" type="xtci" width_mm="200" height_mm="300" dots_per_mm="10"/>)");
        Attach("Posters.Mode2", R"(<xchg id="Posters.Mode2" type="xtci" width_mm="200" height_mm="300" dots_per_mm="10"/>)");
        Attach("Canvas.Other", R"(<xchg id="Canvas.Other" type="xtci" width_mm="300" height_mm="400" dots_per_mm="10"/>)");
    }
    void TearDown() override
    {
        catalogue.reset();
        SetCataloguePages(nullptr);
    }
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
