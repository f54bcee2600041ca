// The catalogue's work on the pages of its products: pages read from "conf" templates in the
// product's layout mode, overrides and copies of calendar and card products, the months of
// calendar pages renumbered with their pictures, and calendar pictures named after the product.
// A small page service stands in for the product model's documents.
#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "catalogue_support.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Carries the two values that the page service is asked for beyond the base class. Pages travel
// through the interface as TPageDef and are cast back with static_cast, which holds because every
// page in a TFakeDocument is created as a TFakePage.
class TFakePage : public TPageDef {
public:
    TFakePage() : TPageDef(nullptr) {}
    bool Calendar = false;
    QByteArray Colour;
};

// A document is a list of pages; the catalogue only passes its handle back.
struct TFakeDocument {
    // Held by pointer, so a page keeps its address when the vector grows or the list is moved.
    std::vector<std::unique_ptr<TFakePage>> Pages;
};

// Turns the opaque handle back into the list it really points to. It is valid only for handles
// made by NewDocument or CopyDocument; nothing may read such a handle as a real
// TProductMultiPageDef.
TFakeDocument& Doc(const TProductMultiPageDef& handle)
{
    return *reinterpret_cast<TFakeDocument*>(const_cast<TProductMultiPageDef*>(&handle));
}

void AddArea(TPageDef& page, int32_t tag, const QString& file)
{
    auto area = std::make_unique<TPrintDef>(&page);
    area->Tag = tag;
    area->Photo->File = file;
    page.PrintDefs.Insert(std::move(area));
}

class TFakePages : public ICataloguePages {
public:
    TProductMultiPageDef* NewDocument() override
    {
        return reinterpret_cast<TProductMultiPageDef*>(new TFakeDocument);
    }
    // The cast back comes before the delete, so the destructor that runs is TFakeDocument's and
    // the pages go with it. The handle is dereferenced and must not be null.
    void FreeDocument(TProductMultiPageDef* document) override { delete &Doc(*document); }
    // Builds new pages and new print areas in the same order, so renumbering or renaming the copy
    // cannot reach the source. Of an area only the tag and the picture name are carried over.
    TProductMultiPageDef* CopyDocument(const TProductMultiPageDef& source) override
    {
        auto* copy = new TFakeDocument;
        for (const auto& page : Doc(source).Pages) {
            auto twin = std::make_unique<TFakePage>();
            twin->Calendar = page->Calendar;
            twin->Colour = page->Colour;
            twin->Photo->File = page->Photo->File;
            twin->FixedLayoutMode = page->FixedLayoutMode;
            for (int i = 0; i < page->PrintDefs.Count(); ++i)
                AddArea(*twin, page->PrintDefs.GetItem(i)->Tag, page->PrintDefs.GetItem(i)->Photo->File);
            copy->Pages.push_back(std::move(twin));
        }
        return reinterpret_cast<TProductMultiPageDef*>(copy);
    }
    // The template: <page calendar colour photo title months>; a title area (usage 100) first
    // when asked, then one area per month named after the colour.
    void AddConfPages(TProductMultiPageDef& document, const TXMLNode& conf, const QString&, const QByteArray& maskFile,
                      int pageCount, const QByteArray& fullId) override
    {
        const TXMLNode tmpl = conf.FindChild("page");
        // One entry per call, not per page: the two pages of "Cards.Red" leave a single mask file
        // and a single id. The lists therefore also show which products read a template at all.
        MaskFiles.append(QString::fromUtf8(maskFile));
        FullIds.append(QString::fromUtf8(fullId));
        for (int p = 0; p < pageCount; ++p) {
            auto page = std::make_unique<TFakePage>();
            page->Calendar = GetAttrBoolDef(tmpl, "calendar", false);
            page->Colour = GetAttrStrDef(tmpl, "colour", {});
            page->Photo->File = GetAttrWideStrDef(tmpl, "photo", {});
            // The title area has to go in before the months: the tests expect it at index 0 and
            // the month areas at 1 to 12.
            if (GetAttrBoolDef(tmpl, "title", false))
                AddArea(*page, 100, QStringLiteral("title.jpg"));
            for (int m = 1; m <= GetAttrIntDef(tmpl, "months", 0); ++m)
                AddArea(*page, m, QStringLiteral("%1_month_%2.jpg").arg(QString::fromUtf8(page->Colour)).arg(m));
            Doc(document).Pages.push_back(std::move(page));
        }
    }
    int GetPageCount(const TProductMultiPageDef& document) override { return int(Doc(document).Pages.size()); }
    TPageDef* GetPage(const TProductMultiPageDef& document, int index) override
    {
        return Doc(document).Pages.at(size_t(index)).get();
    }
    bool IsCalendarPage(const TPageDef& page) override { return static_cast<const TFakePage&>(page).Calendar; }
    QByteArray GetDefaultBackgroundColor(const TPageDef& page) override
    {
        return static_cast<const TFakePage&>(page).Colour;
    }
    // Fit-in is stored as 2 and fill-in as 1 in the same field, so the later of the two calls wins
    // and switching either off leaves 0.
    void SetFitInLayout(TPageDef& page, bool on) override { page.FixedLayoutMode = on ? 2 : 0; }
    void SetFillInLayout(TPageDef& page, bool on) override { page.FixedLayoutMode = on ? 1 : 0; }
    // Given a page, it replaces the text in each print area and then in the page's own picture;
    // given a plain area, in that area's picture only. The result is true when at least one name
    // really differs afterwards, so replacing a text by itself reports no change.
    bool ReplaceInPhotoFileNames(TAreaDef& area, const QString& oldText, const QString& newText, int32_t, int32_t,
                                 bool) override
    {
        bool changed = false;
        auto replace = [&](TAreaDef& a) {
            const QString before = a.Photo->File;
            a.Photo->File.replace(oldText, newText);
            changed = changed || before != a.Photo->File;
        };
        // The cast gives null for an area that is not a page, which skips the loop.
        if (TPageDef* page = dynamic_cast<TPageDef*>(&area)) {
            for (int i = 0; i < page->PrintDefs.Count(); ++i)
                replace(*page->PrintDefs.GetItem(i));
        }
        replace(area);
        return changed;
    }
    void SetPhotoFile(TAreaDef& area, const QString& fileName, bool fitIn) override
    {
        area.Photo->File = fileName;
        FittedIn += fitIn ? 1 : 0;
    }

    QStringList MaskFiles;
    QStringList FullIds;
    int FittedIn = 0;
};

const QByteArray kCatalogue = R"(<productsdef version="1.0">
  <group id="Cal" fit_in_support="1">
    <subgroup defchild="Wall"/>
    <product id="Wall" calyear="2027" calmonth="3">
      <subgroup defchild="white"/>
      <item id="white">
        <conf pages="1" maskfile="wall.png"><page calendar="1" colour="white" title="1" months="12"/></conf>
      </item>
      <override copy="true" id="black" calmonth="5" cal_title_image="black_title.jpg"/>
    </product>
  </group>
  <group id="Cards" fixed_layout_support="FILL_IN">
    <subgroup defchild="Red"/>
    <product id="Red"><conf pages="2"><page photo="card_red.jpg"/></conf></product>
    <copyitem copyfrom="Red" id="Blue" oldpattern="_red" newpattern="_blue"/>
  </group>
</productsdef>)";

class CataloguePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDebugConfig();
        // The service must be in place before the catalogue is read, because the conf pages are
        // built during the reading.
        SetCataloguePages(&m_pages);
        ASSERT_TRUE(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("Products.dat"));
        ASSERT_TRUE(test::WriteText(file, kCatalogue));
        m_list = ReadProductsXML(file);
    }
    void TearDown() override
    {
        // The catalogue goes while the page service is still installed, so items being destroyed
        // can still reach it.
        m_list.reset();
        SetCataloguePages(nullptr);
    }

    TProductItem* Find(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(m_list->FindByFullId(id, product)) << id.constData();
        return product;
    }
    // (usage, picture) of the print areas of the product's first page.
    std::vector<std::pair<int32_t, QString>> Areas(const QByteArray& id)
    {
        std::vector<std::pair<int32_t, QString>> areas;
        TPageDef* page = Find(id)->GetFirstConfPage();
        // A product without a page yields an empty list instead of a null access.
        for (int i = 0; page != nullptr && i < page->PrintDefs.Count(); ++i)
            areas.emplace_back(page->PrintDefs.GetItem(i)->Tag, page->PrintDefs.GetItem(i)->Photo->File);
        return areas;
    }

    TFakePages m_pages;
    QTemporaryDir m_dir;
    std::unique_ptr<TProductItemList> m_list;
};

TEST_F(CataloguePagesTest, PagesComeFromTheTemplatesInTheProductsLayoutMode)
{
    // Two entries for four products with pages: "black" and "Blue" get theirs without a template
    // being read. Red's conf names no mask file, hence the empty second entry.
    EXPECT_EQ(m_pages.MaskFiles, QStringList({QStringLiteral("wall.png"), QString()}));
    EXPECT_EQ(m_pages.FullIds, QStringList({QStringLiteral("Cal.Wall.white"), QStringLiteral("Cards.Red")}));
    EXPECT_EQ(Find("Cal.Wall.white")->GetFirstConfPage()->FixedLayoutMode, 2);
    EXPECT_EQ(Find("Cards.Red")->GetFirstConfPage()->FixedLayoutMode, 1);
    // Red's conf asks for two pages, while the calendar's asks for one.
    EXPECT_TRUE(Find("Cards")->HasMultiPageConf());
    EXPECT_FALSE(Find("Cal")->HasMultiPageConf());
}

TEST_F(CataloguePagesTest, CalendarMonthsStartAtTheProductsMonthAndKeepTheirPictures)
{
    const auto white = Areas("Cal.Wall.white");
    // One title area and twelve months. With calmonth 3, the area at index i shows month (i + 1) %
    // 12 + 1: index 1 gives 3, index 10 gives 12 and index 11 wraps to 1. The title keeps its tag
    // 100.
    ASSERT_EQ(white.size(), 13u);
    EXPECT_EQ(white[0], std::make_pair(100, QStringLiteral("title.jpg")));
    // The first month area shows March, with March's picture; the months wrap after December.
    EXPECT_EQ(white[1], std::make_pair(3, QStringLiteral("white_month_3.jpg")));
    EXPECT_EQ(white[10], std::make_pair(12, QStringLiteral("white_month_12.jpg")));
    EXPECT_EQ(white[11], std::make_pair(1, QStringLiteral("white_month_1.jpg")));
}

TEST_F(CataloguePagesTest, OverrideRenamesRenumbersAndSetsTheTitlePicture)
{
    const TProductItem* black = Find("Cal.Wall.black");
    EXPECT_EQ(black->CalMonth, 5);
    const auto areas = Areas("Cal.Wall.black");
    ASSERT_EQ(areas.size(), 13u);
    // The title area (usage 100) takes the title picture; the page's own picture stays.
    EXPECT_EQ(areas[0], std::make_pair(100, QStringLiteral("black_title.jpg")));
    // Starting from May, index 8 reaches 12 and index 9 wraps to 1.
    EXPECT_EQ(areas[1].first, 5);
    EXPECT_EQ(areas[8].first, 12);
    EXPECT_EQ(areas[9].first, 1);
    // The source keeps its own months.
    EXPECT_EQ(Areas("Cal.Wall.white")[1].first, 3);
}

TEST_F(CataloguePagesTest, CopyItemReplacesThePatternInTheCopysPictures)
{
    // The pattern "_red" sits in the page's own picture, as these pages have no print areas:
    // "card_red.jpg" becomes "card_blue.jpg".
    EXPECT_EQ(Find("Cards.Blue")->GetFirstConfPage()->Photo->File, u"card_blue.jpg");
    EXPECT_EQ(Find("Cards.Red")->GetFirstConfPage()->Photo->File, u"card_red.jpg");
}

TEST_F(CataloguePagesTest, ResolvingACalendarNamesItsPicturesAfterTheProduct)
{
    TProductItem* resolved = TProductItem::ResolveProduct(Find("Cal.Wall"), "Cal.Wall.black");
    // Resolving returns the catalogue's own item and not a copy, so the pictures read through
    // Areas are the ones that were renamed.
    ASSERT_EQ(resolved, Find("Cal.Wall.black"));
    const auto areas = Areas("Cal.Wall.black");
    // The override moved the months without their pictures: May shows the first picture.
    EXPECT_EQ(areas[1].second, u"black_month_1.jpg");
    // Names that already carry the id stay as they are.
    EXPECT_EQ(areas[0].second, u"black_title.jpg");
    // Resolving again must leave the names alone: "black_month_1.jpg" already carries the id.
    TProductItem::ResolveProduct(Find("Cal.Wall"), "Cal.Wall.black");
    EXPECT_EQ(Areas("Cal.Wall.black")[1].second, u"black_month_1.jpg");
}

} // namespace
} // namespace woc
