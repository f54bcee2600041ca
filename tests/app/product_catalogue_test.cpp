// The catalogue file: inheritance down the tree, layout modes, keywords, calendar options,
// the construction devices, and the files it refuses.
#include "app/catalogue/product_item.h"
#include "app/cart/document_files.h"
#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/render/area_render.h"
#include "model/render/render_engine.h"

#include <QColor>
#include <QFileInfo>

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Writes catalogue texts to a file, reads them with ReadProductsXML and checks the resulting tree
// of groups, products and items by their dotted full ids. The text below feeds most of the reading
// tests; the refusal and fallback tests bring small texts of their own, each built around one
// mistake. Debug mode, the passphrases, the path macros and the page provider are process-wide, so
// a test that sets one also puts it back. The last two tests read the demo data instead: one
// matches documents to products, the other follows a canvas mask from the catalogue to rendered
// pixels.
const QByteArray kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<productsdef version="1.0">
  <master mid="m" orgname="item" teaser="true" size="9x13"/>
  <group id="Books" edit="books" keywords="a, b" fill_in_support="false" maxproducts="7">
    <subgroup name="Books" defchild="Square"/>
    <product id="Square" edit="prints" mincount="2">
      <subgroup name="Pages" defchild="P24"/>
      <item id="P24"/>
      <item id="P62" keywords="own"/>
      <link mref="m" id="Linked"/>
    </product>
    <product id="Fit" fit_in_support="1" fixed_layout_support="NONE" fill_in_support="true"/>
    <product id="Labels" always_allow_labeldefs="true"/>
    <product id="Whole" always_allow_labeldefs="true" transfer_complete_def_file="true" dimension_calculation_mode="2"/>
  </group>
  <group id="Cal" calyear="2010" calmonth="5" cal_int_start_year="2010" cal_int_start_month="3" cal_int_end_year="2011">
    <subgroup name="Kinds" defchild="Wall"/>
    <product id="Wall"/>
    <override copy="true" id="Wall2" calmonth="4"/>
    <product id="Desk" dispname="Desk"/>
    <copyitem copyfrom="Desk" id="Desk2" dispname="Second desk"/>
  </group>
  <group id="Years" cal_int_start_year="2011" cal_int_end_year="2013" option_name="frame">
    <tabs><Effects overridename="Looks" selected="true"/><Text/></tabs>
    <subgroup name="PaperType" select="radio" defchild="glossy" MaskWildCard="m_*.png"/>
    <product id="glossy" dispname="Glossy"/>
    <product id="matt" dispname="Matt" InsideDefault="false" viewcolor="255"/>
  </group>
</productsdef>
)";

// Gives each test a directory of its own and debug mode off at the start. Read turns a text into a
// list, and Find then looks up the nodes in it.
class ProductCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The month options are compared as text, such as "March 2010", so the language must not
        // depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(m_dir.isValid());
        // Debug mode turns tolerated mistakes into exceptions, so a setting left over from
        // elsewhere would change what a read does.
        ResetDebugConfig();
    }
    // Ends the debug mode that some tests load in their second half, also when such a test stops
    // early.
    void TearDown() override { ResetDebugConfig(); }

    // Overwrites the same file on each call, so a test can read several texts in turn. Exceptions
    // from the reader go on to the caller. The file name matters: one refusal message is expected
    // to contain it.
    std::unique_ptr<TProductItemList> Read(const QByteArray& text)
    {
        const QString file = m_dir.filePath(QStringLiteral("Products.dat"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(test::WriteText(file, text));
        return ReadProductsXML(file);
    }

    // An unknown id records a failure but does not end the test, and the result is then null
    // unless the look-up set it; callers that go on to use the node check it first where they can.
    TProductItem* Find(const TProductItemList& list, const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(list.FindByFullId(id, product)) << id.constData();
        return product;
    }

    QTemporaryDir m_dir;
};

TEST_F(ProductCatalogueTest, InheritanceAndModesByFullId)
{
    const auto list = Read(kCatalogue);
    // Only the three groups count; the master above them serves as the source for links and is no
    // entry of the list.
    ASSERT_EQ(list->GetCount(), 3);
    struct Row {
        const char* id;
        std::function<bool(const TProductItem&)> check;
        const char* what;
    };
    // Each row asks one question of one node. Square says "prints" but lies below a group of
    // books, so it is a book. Labels gives no dimension mode and gets 3, while Whole, which
    // transfers its complete definition file, keeps its 2. P24 takes its maximum of 7 from the
    // group two levels up and its minimum of 2 from Square. For matt, InsideDefault="false" still
    // gives true, since the attribute's presence decides and not its value.
    const std::vector<Row> rows = {
        {"Books.Square", [](const TProductItem& p) { return p.EditKind == ekBooks; }, "the top group's books win"},
        {"Books.Square.P24", [](const TProductItem& p) { return p.EditKind == ekBooks && p.IsPhotoBook(); }, "deeper too"},
        {"Books.Square", [](const TProductItem& p) { return !p.FillInSupport; }, "fill-in inherited false"},
        {"Cal.Wall", [](const TProductItem& p) { return p.FillInSupport; }, "fill-in defaults to true"},
        {"Books.Fit", [](const TProductItem& p) { return p.FixedLayoutMode == flmFitIn; }, "fit_in_support beats NONE"},
        {"Books.Square", [](const TProductItem& p) { return p.FixedLayoutMode == flmFillIn; }, "layout default fill-in"},
        {"Books.Labels", [](const TProductItem& p) { return p.DimensionCalculationMode == 3; }, "labels need mode 3"},
        {"Books.Whole", [](const TProductItem& p) { return p.DimensionCalculationMode == 2; }, "complete definitions keep theirs"},
        {"Books.Square.P24",
         [](const TProductItem& p) {
             // P24 has no keywords of its own, so "a, b" comes down from the group through Square,
             // and its own id follows with a #. Square's "#Square" does not come along. P62 has a
             // keyword of its own and therefore takes none from above.
             return p.Keywords == QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("#P24")});
         },
         "keywords down the tree"},
        {"Books.Square",
         [](const TProductItem& p) {
             // The same rule one level higher: the group's two words, then this node's own id.
             return p.Keywords == QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("#Square")});
         },
         "the group's own # entry is not copied"},
        {"Books.Square.P62",
         [](const TProductItem& p) { return p.Keywords == QStringList({QStringLiteral("own"), QStringLiteral("#P62")}); },
         "own keywords"},
        {"Books.Square.P24", [](const TProductItem& p) { return p.GetMaxProducts() == 7 && p.GetMinCount() == 2; },
         "counts up the tree"},
        {"Books.Square.Linked", [](const TProductItem& p) { return p.Teaser && p.Size == "9x13"; }, "link to master"},
        {"Books", [](const TProductItem& p) { return p.DefaultChild && p.DefaultChild->Id == "Square"; }, "default child"},
        {"Cal.Wall2",
         [](const TProductItem& p) {
             // Only the month is given on the override; the year 2010 comes from the group.
             // Without a display name it gets the "Entry missing" text, and it has no options
             // object of its own.
             return p.CalMonth == 4 && p.CalYear == 2010 && p.DisplayName == u"Entry missing" && !p.ExtOptions;
         },
         "override of a copy"},
        {"Cal.Wall", [](const TProductItem& p) { return p.CalMonth == 5; }, "the override's source stays"},
        {"Cal.Desk2",
         [](const TProductItem& p) { return p.DisplayName == u"Second desk" && p.DisplayNamePlural == u"Second desk"; },
         "copyitem"},
        {"Cal.Wall", [](const TProductItem& p) { return p.IsCalendar() && p.GetCalStartMonth() == 3; }, "calendar node"},
        {"Years.matt", [](const TProductItem& p) { return p.InsideDefault && p.GetViewColor() == 255; }, "present is true"},
        {"Years.glossy",
         [](const TProductItem& p) { return p.MaskWildCard == "m_*.png" && p.GetTabOverrides().size() == 2; },
         "wild card and tabs from the group"},
        {"Years.glossy",
         [](const TProductItem& p) {
             // The option is set on the group, and glossy has none itself, so collecting has to
             // climb the tree. A name without a value still makes an entry, with an empty value.
             const auto options = p.CollectOptions();
             return options->Count() == 1 && options->GetItem(0)->Name == "frame" && options->GetItem(0)->Value.isEmpty();
         },
         "an option without value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id) + ": " + row.what);
        const TProductItem* product = Find(*list, row.id);
        // The row's check takes a reference, so a null product has to stop the test here.
        ASSERT_NE(product, nullptr);
        EXPECT_TRUE(row.check(*product));
    }
    // The group's own list, in file order. The second tab gives neither a new name nor a
    // selection, and selection is off by default.
    const TProductItem* years = Find(*list, "Years");
    ASSERT_EQ(years->TabOverrides.size(), 2u);
    EXPECT_EQ(years->TabOverrides[0].Name, "Effects");
    EXPECT_EQ(years->TabOverrides[0].OverrideName, u"Looks");
    EXPECT_TRUE(years->TabOverrides[0].Selected);
    EXPECT_FALSE(years->TabOverrides[1].Selected);
}

// The copies made by override and copyitem are included because they too must hang below the group
// in which they stand, or the climb to the top would end elsewhere.
TEST_F(ProductCatalogueTest, EveryNodeFindsItsTopLevelGroup)
{
    const auto list = Read(kCatalogue);
    const std::pair<const char*, const char*> cases[] = {
        {"Books", "Books"}, {"Books.Square", "Books"}, {"Books.Square.P24", "Books"},
        {"Books.Square.Linked", "Books"}, {"Cal.Desk2", "Cal"}, {"Cal.Wall2", "Cal"}, // copies
    };
    for (const auto& [id, top] : cases) {
        SCOPED_TRACE(id);
        TProductItem* product = Find(*list, id);
        ASSERT_NE(product, nullptr);
        // Both the variable and the constant pointer are tried, and both must give the very node
        // that the list finds for the group's id.
        EXPECT_EQ(RootOf(product), Find(*list, top));
        EXPECT_EQ(RootOf(static_cast<const TProductItem*>(product)), Find(*list, top));
    }
    // A null start gives null. The cast gives the null pointer a type, so that the call is clear.
    EXPECT_EQ(RootOf(static_cast<TProductItem*>(nullptr)), nullptr);
}

TEST_F(ProductCatalogueTest, CalendarStartOptions)
{
    const auto list = Read(kCatalogue);
    const TProductItem* cal = Find(*list, "Cal");
    // Option names are found whatever their case: written "StartMonth" here and "startmonth" in
    // the next look-up.
    ASSERT_TRUE(cal->ExtOptions->HasOption("StartMonth"));
    const QStringList* months = cal->ExtOptions->FindOption("startmonth");
    ASSERT_NE(months, nullptr);
    // From March 2010 to the end of 2011: ten months of the first year and twelve of the second.
    // The file gives no end month, so the last year runs to December.
    ASSERT_EQ(months->size(), 22);
    EXPECT_EQ(months->first(), u"March 2010");
    EXPECT_EQ(months->last(), u"December 2011");
    // A product with no options of its own answers its group's.
    EXPECT_EQ(Find(*list, "Cal.Wall")->GetExtOptions(), cal->ExtOptions.get());

    // This group gives years but no start month, so the choice is one of whole years, with both
    // ends included: 2011 to 2013 makes three.
    const TProductItem* years = Find(*list, "Years");
    const QStringList* values = years->ExtOptions->FindOption("startyear");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(*values, QStringList({QStringLiteral("2011"), QStringLiteral("2012"), QStringLiteral("2013")}));
}

TEST_F(ProductCatalogueTest, PaperTypesComeFromThePaperTypeSubgroup)
{
    const auto list = Read(kCatalogue);
    // The children of a node whose subgroup is named "PaperType" are the paper types, in file
    // order, so matt has index 1. Books has a subgroup of another name and answers null.
    const auto paper = Find(*list, "Years")->GetPaperTypes();
    ASSERT_NE(paper, nullptr);
    ASSERT_EQ(paper->Count(), 2);
    EXPECT_EQ(paper->GetItem(1)->Id, "matt");
    EXPECT_EQ(paper->GetItem(1)->DisplayName, u"Matt");
    EXPECT_EQ(Find(*list, "Books")->GetPaperTypes(), nullptr);
}

TEST_F(ProductCatalogueTest, RefusedFilesLeaveNoCatalogue)
{
    struct Row {
        const char* name;
        QByteArray text;
        // A part of the expected message, looked for anywhere in the exception's text; the version
        // row therefore stops at the opening bracket.
        const char* message;
    };
    // Each text breaks one rule. A group with children needs a subgroup element; an override needs
    // a calendar product before it to copy; a copyitem needs a source. In the start month row the
    // calendar begins in February 2010, one month before the interval that opens in March.
    const std::vector<Row> rows = {
        {"version", R"(<productsdef version="2.0"/>)", "wrong file format ("},
        {"root", R"(<products version="1.0"/>)", "wrong content (Products.dat)"},
        {"subgroup", R"(<productsdef version="1.0"><group id="g"><product id="p"/></group></productsdef>)",
         "subgroup info required for parents"},
        {"select",
         R"(<productsdef version="1.0"><group id="g"><subgroup select="list"/><product id="p"/></group></productsdef>)",
         "Invalid select mode"},
        {"override", R"(<productsdef version="1.0"><group id="g"><override id="x"/></group></productsdef>)",
         "No calendar-product found to override"},
        {"edit", R"(<productsdef version="1.0"><group id="g" edit="posters"/></productsdef>)", "Invalid edit type"},
        {"copyitem", R"(<productsdef version="1.0"><group id="g"><copyitem id="x"/></group></productsdef>)",
         "No photocard product selected to copy from"},
        {"startmonth",
         R"(<productsdef version="1.0"><group id="g" calyear="2010" calmonth="2" cal_int_start_year="2010" cal_int_start_month="3"/></productsdef>)",
         "Startmonth invalid"},
        {"number", R"(<productsdef version="1.0"><group id="g" maxproducts="many"/></productsdef>)", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            Read(row.text);
            // Reached only if the reader accepted the text. It records the failure and lets the
            // remaining rows run.
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            // indexOf gives -1 when the expected part is absent; any other position will do.
            EXPECT_NE(QByteArray(e.what()).indexOf(row.message), -1) << e.what();
        }
    }
}

TEST_F(ProductCatalogueTest, DefaultChildMissingFailsOnlyInDebugMode)
{
    // The group asks for "zz", which it does not have, while its product p names its child
    // correctly. Only the group's choice is wrong.
    const QByteArray text = R"(<productsdef version="1.0"><group id="g"><subgroup defchild="zz"/>
        <product id="p"><subgroup defchild="i"/><item id="i"/></product><product id="q"/></group></productsdef>)";
    auto list = Read(text);
    // The fallback is the end of the first-child chain and not the first child itself: from g to
    // p, and from p to i, which has no children.
    EXPECT_EQ(Find(*list, "g")->DefaultChild, Find(*list, "g.p.i"));
    // The same text is read again after the switch, so debug mode alone makes the difference
    // between a fallback and an exception.
    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\n");
    try {
        Read(text);
        ADD_FAILURE() << "read";
    } catch (const EWOCException& e) {
        // The code tells this error from others the reader can raise, and the detail names both
        // the id that was sought and the node that asked for it.
        EXPECT_EQ(e.Code(), kErrorDefaultChildMissing);
        EXPECT_EQ(e.Error().Detail, "DefaultChild zz for g not found");
    }
}

// The replacement must lie below the node that asked. In the second row q follows its sibling a
// and must get its own q1, not a1. In the third the chain goes two steps down, from i by way of j
// to j1.
TEST_F(ProductCatalogueTest, AMissingDefaultChildBelowAGroupGivesTheFirstChildChainBelowTheNode)
{
    struct Row {
        const char* name;
        QByteArray text;
        // Full ids of the item with the wrong default child and of the childless item it should
        // end at.
        QByteArray node, leaf;
    };
    // Groups are level 0 and products level 1; the items below a product are what can miss.
    const Row rows[] = {
        {"an item that is its product's first child",
         R"(<productsdef version="1.0"><group id="g"><subgroup defchild="p"/>
            <product id="p"><subgroup defchild="i"/>
              <item id="i"><subgroup defchild="typo"/><item id="i1"/><item id="i2"/></item></product></group></productsdef>)",
         "g.p.i", "g.p.i.i1"},
        {"an item after a sibling",
         R"(<productsdef version="1.0"><group id="g"><subgroup defchild="p"/>
            <product id="p"><subgroup defchild="a"/>
              <item id="a"><subgroup defchild="a1"/><item id="a1"/></item>
              <item id="q"><subgroup defchild="typo"/><item id="q1"/><item id="q2"/></item></product></group></productsdef>)",
         "g.p.q", "g.p.q.q1"},
        {"an item whose first child has children",
         R"(<productsdef version="1.0"><group id="g"><subgroup defchild="p"/>
            <product id="p"><subgroup defchild="i"/>
              <item id="i"><subgroup defchild="typo"/>
                <item id="j"><subgroup defchild="j1"/><item id="j1"/></item></item></product></group></productsdef>)",
         "g.p.i", "g.p.i.j.j1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto list = Read(row.text);
        // The list is dereferenced next, so a null one stops the test.
        ASSERT_TRUE(list);
        TProductItem* node = Find(*list, row.node);
        const TProductItem* leaf = Find(*list, row.leaf);
        ASSERT_NE(node, nullptr);
        // Checked before any walk: a default child above the node would make the walks go round.
        ASSERT_EQ(node->DefaultChild, leaf);
        // Three ways to the same leaf must agree: the stored default child, the walk down from the
        // node, and resolving the node's own full id.
        EXPECT_EQ(node->GetFirstLeafProduct(), leaf);
        EXPECT_EQ(TProductItem::ResolveProduct(node, node->GetFullId()), leaf);
    }
}

TEST_F(ProductCatalogueTest, UnknownLayoutTextsFailOnlyInDebugMode)
{
    const QByteArray text =
        R"(<productsdef version="1.0"><group id="g" fixed_layout_support="SIDEWAYS" free_layout_support="x"/></productsdef>)";
    auto list = Read(text);
    // An unknown text gives no fixed layout at all, unlike a missing attribute, for which the
    // inheritance test expects the fill-in mode.
    EXPECT_EQ(Find(*list, "g")->FixedLayoutMode, flmNone);
    EXPECT_FALSE(Find(*list, "g")->FreeLayoutMode);
    // Loaded only after the tolerant read above has been checked; TearDown switches it off again.
    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\n");
    try {
        Read(text);
        ADD_FAILURE() << "read";
    } catch (const EWOCException& e) {
        // Only part of the message is compared, as either of the two wrong attributes may be the
        // one reported.
        EXPECT_NE(e.Message().indexOf("Data inconsistency error: invalid layout attribute"), -1) << e.what();
    }
}

TEST_F(ProductCatalogueTest, ReadsTheProtectedForm)
{
    // Saving and reading both take place while this passphrase is set, so it must come before the
    // save and may be cleared only after the read.
    SetDefaultPassphrase("catalogue test key");
    auto document = TXMLDocument::Parse(kCatalogue);
    const QString file = m_dir.filePath(QStringLiteral("Protected.dat"));
    SaveXMLDocument(*document, file, true, false, false);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The root element's name would stand in the file if it had been written as plain XML.
    EXPECT_FALSE(raw.readAll().contains("productsdef"));
    // The same function reads both forms; the caller does not say which one the file has.
    const auto list = ReadProductsXML(file);
    ClearPassphrases();
    // Three groups, as when the plain text is read, so the tree has come through the protected
    // form.
    EXPECT_EQ(list->GetCount(), 3);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// The shipped documents and book templates open on their product only when the catalogue has the
// product they name.
TEST(DemoCatalogueTest, ShippedDocumentsNameProductsOfTheCatalogue)
{
    const auto catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
    ASSERT_TRUE(catalogue);
    // Photo book, calendar, greeting card and slide show documents, and one book template from a
    // product's folder.
    const char* const files[] = {"Documents/DemoPhotoBook.pbf", "Documents/DemoCalendar.pcf",
                                 "Documents/DemoGreetingCard.ppd", "Documents/DemoSlideShow.ppd",
                                 "Products/PhotoBookA4Landscape/Default.pbd"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        // The id is taken from the document itself and must be a full id, since the list looks it
        // up as one.
        const QByteArray id = GetProductID(test::DemoDataPath(QString::fromLatin1(name)), TXMLNode()).Infos.ProductId;
        // Keeps a document that names no product apart from one whose product the catalogue does
        // not know.
        ASSERT_FALSE(id.isEmpty());
        TProductItem* product = nullptr;
        EXPECT_TRUE(catalogue->FindByFullId(id, product)) << id.constData();
        EXPECT_NE(product, nullptr);
    }
}

// Each canvas size's page takes its mask as its ground when the size is chosen: a picture of the
// page's proportions, one pixel a millimetre, clear over the front and shaded over the band that
// wraps round the stretcher frame.
TEST(DemoCatalogueTest, EachCanvasSizesPageTakesItsMaskAsGround)
{
    // Declared before the pages object below, so it still exists when that object's destructor
    // clears the macros.
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), test::DemoDataPath());
    try {
        // An exception is taken to mean that no image functions are registered yet. Those already
        // in place are kept, so the test works alone as well as after others.
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    // The products' pages are documents of the product model, as at the program's start.
    struct TPages {
        // Initialised before the constructor's body runs, so it holds the provider from before the
        // installation.
        ICataloguePages* const Before = GetCataloguePages();
        TPages() { InstallModelCataloguePages(); }
        // A destructor and not code at the end of the test, because a failed ASSERT returns from
        // the middle.
        ~TPages()
        {
            SetCataloguePages(Before);
            ClearPathMacros();
        }
    } pages;
    // Read only after the provider and the macro are in place, as the pages and their mask paths
    // need them. Declared after the pages object, the catalogue also goes before the provider is
    // put back.
    const auto catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
    ASSERT_TRUE(catalogue);
    // The id has the short side first and in centimetres, the page is landscape and in
    // millimetres: "30x40" is 400 wide and 300 high.
    const struct { const char* id; int width, height; } sizes[] = {
        {"Mirelune.Canvas.30x40", 400, 300}, {"Mirelune.Canvas.40x60", 600, 400}, {"Mirelune.Canvas.50x70", 700, 500}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.id);
        TProductItem* product = nullptr;
        ASSERT_TRUE(catalogue->FindByFullId(size.id, product));
        EXPECT_EQ(product->MaskWildCard, QByteArray("canvas_*.png"));
        // The page that comes with the product. Its photo is the mask, and both are needed below,
        // hence the ASSERTs.
        const TPageDef* conf = product->GetFirstConfPage();
        ASSERT_NE(conf, nullptr);
        ASSERT_TRUE(conf->Photo);
        // The page's ground is the mask, and a size choice, which sets the page's mask name as its
        // picture again, keeps it over the whole page.
        std::unique_ptr<TPageDef> page = conf->CreateCopy(nullptr);
        // The original name may hold a path macro, and the photo's File is that name expanded; the
        // next line checks the pair before the name is used again.
        const QString original = page->Photo->OriginalFileName;
        EXPECT_EQ(page->Photo->File, ExpandPathMacros(original));
        page->Photo->SetPhotoFile(ExpandPathMacros(original), original, false, QString(),
                                  page->Photo->DeterminePosAlign(), false);
        // Loading the picture must have worked before its size means anything.
        ASSERT_TRUE(page->Photo->Valid) << qPrintable(original);
        EXPECT_EQ(page->Photo->PixelWidth, size.width);
        EXPECT_EQ(page->Photo->PixelHeight, size.height);
        // Page size and pixel size are the same numbers, so the picture covers the page without a
        // change of proportions.
        EXPECT_EQ(QSizeF(page->Photo->GetHSize(), page->Photo->GetVSize()), QSizeF(size.width, size.height));
        // An upper limit of 8192 bytes for each mask.
        EXPECT_LT(QFileInfo(page->Photo->File).size(), 8 * 1024);

        TRenderInfo info;
        // A white page, so that the clear middle of the mask shows as white and any shade comes
        // from the mask.
        info.PageColor = 0x00FFFFFF;
        float work = 0;
        // Rendered with as many pixels as the page has millimetres, so the points sampled below
        // can be read as distances on the page.
        const QImage shown = RenderToBitmap(page.get(), size.width, size.height, true, 0, true, info, work);
        ASSERT_EQ(shown.size(), QSize(size.width, size.height));
        const QColor front = QColor::fromRgb(shown.pixel(size.width / 2, size.height / 2));
        // Exactly white: even a faint tint of the mask over the front would fail.
        EXPECT_EQ(front, QColor(Qt::white)) << qPrintable(front.name());
        // The wrap band on every side, darker at the corners that fold behind.
        const QPoint band[] = {{size.width / 2, 10}, {size.width / 2, size.height - 10}, {10, size.height / 2},
                               {size.width - 10, size.height / 2}};
        // The sample near the corner, 5 from the left and 14 from the top, is what the sides are
        // measured against.
        const int cornerLightness = QColor::fromRgb(shown.pixel(5, 14)).lightness();
        // The middle of each side, 10 pixels in: on the 400 by 300 page these are (200,10),
        // (200,290), (10,150) and (390,150).
        for (const QPoint& at : band) {
            const int lightness = QColor::fromRgb(shown.pixel(at)).lightness();
            // Together the two limits ask for a shade between white and the corner. With a corner
            // lightness of 150, for example, a side would have to lie from 171 to 224.
            EXPECT_LT(lightness, 225) << at.x() << "," << at.y();
            EXPECT_GT(lightness, cornerLightness + 20) << at.x() << "," << at.y();
        }
    }
}

} // namespace
} // namespace woc
