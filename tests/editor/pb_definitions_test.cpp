// The photo book editor's definition files read from a scratch data folder: which layouts suit a
// product, the fonts offered, the cover colours, the binding picture lookup and the page count a
// book is brought to.
#include "editor/photobook/pb_definitions.h"

#include "app/core/patent_restrictions.h"
#include "common/demo_book.h"
#include "common/test_util.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "imaging/server/image_server.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace woc {
namespace {

// Creates the missing parent folders first, so a test can name a nested path at once. ASSERT_TRUE
// needs a function returning void, and on failure it leaves only this helper, not the calling
// test. The QFile closes when the function returns, so the content is on disk before the caller
// reads it.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Builds one print_def element of 300 x 210 centred at 150,105. Empty keywords or exclusive ids
// leave the whole attribute out, so those cases exercise a missing attribute and not an empty one.
QByteArray Layout(const char* id, const char* keywords, const char* exclusive = "")
{
    // The raw string ends just after the opening quote of layout_id; the id and the closing quote
    // are appended below.
    QByteArray xml = R"(<print_def client_h_center="150" client_v_center="105" client_h_size="300" client_v_size="210" tag="2" layout_id=")";
    xml += id;
    xml += '"';
    if (*keywords)
        xml += QByteArray(" keywords=\"") + keywords + '"';
    if (*exclusive)
        xml += QByteArray(" exclusive_product_ids=\"") + exclusive + '"';
    xml += "/>";
    return xml;
}

// Keeps the order of the result, so comparing the ids checks the selection, the order and the
// absence of duplicates in one go.
QList<int> LayoutIds(const std::vector<std::unique_ptr<TPrintDef>>& layouts)
{
    QList<int> ids;
    for (const auto& layout : layouts)
        ids.append(layout->LayoutId);
    return ids;
}

TEST(PhotoBookLayoutFiles, KeywordsDecideWhichLayoutsSuitTheProduct)
{
    // One layout per case, each with its own id; the table says which stay for which product.
    const QByteArray file = "<pb_layouts>" + Layout("1", "") + Layout("2", "#lfsquare,#lfwide")
                            + Layout("3", "#lfsquare,cards") + Layout("4", "cards") + Layout("5", "#anyproduct")
                            + Layout("6", "", "A4") + Layout("7", "#lfx", "square") + "<label_def/></pb_layouts>";
    // The document is parsed once and shared by all the cases, so a read that changed it would
    // upset the cases after it. The label_def in the list is no layout and must not add an entry.
    auto document = TXMLDocument::Parse(file);
    struct Case {
        const char* name;
        TLayoutFilter filter;
        QList<int> ids;
    };
    // Layout 3 shows the foreign keyword: "#lfsquare,cards" is left out for the group "books" and
    // comes in once the group names "cards". Layout 7 needs "square" in the product id, which
    // "Square21" has when case is ignored. With "#anyproduct" every keyword passes, but layout 6
    // stays out because "A4" is not part of "Square21".
    const Case cases[] = {
        // Without keywords and with only "#lf" ones the product's own keyword is added; a foreign
        // keyword keeps "#lf" layouts from the product unless the group names it.
        {"book group", {"A4Landscape", {"#A4Landscape", "books"}}, {1, 2, 5, 6}},
        {"group naming cards", {"A4Landscape", {"#A4Landscape", "cards"}}, {1, 2, 3, 4, 5, 6}},
        {"exclusive ids are substrings of the id", {"Square21", {"#Square21"}}, {1, 2, 5, 7}},
        {"group for any product", {"Square21", {"#anyproduct"}}, {1, 2, 3, 4, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutIds(ReadProductLayouts(*document, "pb_layouts", c.filter)), c.ids);
    }

    // The same layouts as cover layouts: only one without keywords gets the product's keyword.
    TLayoutFilter cover{"A4Landscape", {"#A4Landscape"}, true};
    // Layout 2 drops out here although the page filter kept it, because "#lf" keywords earn a
    // cover layout nothing. Layout 7 fails on its exclusive id as well.
    EXPECT_EQ(LayoutIds(ReadProductLayouts(*document, "pb_layouts", cover)), (QList<int>{1, 5, 6}));
    auto layouts = ReadProductLayouts(*document, "pb_layouts", cover);
    // The first entry is layout 1, which has no keywords in the file. The added product keyword is
    // stored in the returned layout and not just used for the comparison.
    EXPECT_EQ(layouts.front()->Keywords, QStringList{"#A4Landscape"});
    // A file whose list has another name holds no layouts for the asked list.
    EXPECT_TRUE(ReadProductLayouts(*document, "pb_cover_layouts", cover).empty());
}

TEST(PhotoBookLayoutFiles, FilesAreReadOnlyWhenPresentAndStaticLayoutsAllowed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Layouts.pbl");
    // The list sits one level below the root here, while in the test above it is the root itself;
    // both forms are read.
    WriteFile(path, "<?xml version=\"1.0\"?><root><pb_layouts>" + Layout("8", "") + "</pb_layouts></root>");
    const TLayoutFilter filter{"P", {"#P"}};
    // The switch comes from the settings through the restrictions; the Japanese market sets it too.
    struct Row {
        const char* setting;
        const char* value;
        QList<int> ids;
    };
    const Row rows[] = {
        {"", "", {8}},
        {"disable_static_layouts", "true", {}},
        {"disable_static_layouts", "false", {8}},
        {"japanese_market", "1", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        TSettingsList settings;
        // The row with an empty name sets nothing and so checks the default, which allows static
        // layouts.
        if (*row.setting)
            settings.SetValue(row.setting, row.value);
        const TPatentRestrictions restrictions(settings);
        EXPECT_EQ(LayoutIds(LoadProductLayoutsFile(path, "pb_layouts", filter, restrictions.DisableStaticLayouts)), row.ids);
    }
    // That switch outlives the restrictions objects of the loop, so it is put back for the tests
    // that run after this one.
    SetOneResolutionCache(false); // the restrictions set the image server's switch as well
    // The last argument is false, so the empty result comes from the missing file and not from the
    // switch.
    EXPECT_TRUE(LoadProductLayoutsFile(folder.filePath("none.pbl"), "pb_layouts", filter, false).empty());
    // A file that is there but damaged stops the caller.
    WriteFile(path, "<pb_layouts><print_def");
    // The tag is cut off in the middle, so the text is no valid XML. Throwing keeps this case
    // apart from a missing file, which gives an empty list.
    EXPECT_ANY_THROW(LoadProductLayoutsFile(path, "pb_layouts", filter, false));
}

TEST(PhotoBookLayoutFiles, DemoProductLayoutsSuitTheDemoProduct)
{
    const QString folder = test::DemoDataPath("Products/PhotoBookA4Landscape") + u'/';
    const TLayoutFilter filter{"A4Landscape", {"books", "#A4Landscape"}};
    const auto pages = LoadProductLayoutsFile(folder + "Layouts.pbl", "pb_layouts", filter, false);
    EXPECT_EQ(LayoutIds(pages), (QList<int>{1, 2, 3, 4})) << "the card layout is not the book's";
    const auto covers =
        LoadProductLayoutsFile(folder + "CoverLayouts.pbl", "pb_cover_layouts", TLayoutFilter{"A4Landscape", {"books", "#A4Landscape"}, true}, false);
    ASSERT_EQ(LayoutIds(covers), (QList<int>{101, 102}));
    EXPECT_TRUE(std::any_of(covers.begin(), covers.end(), [](const auto& l) { return l->IsDefaultLayout; }));
    // The product's own binding and overlay pictures come before any of the shared ones.
    for (const char* name : {"BookBinding.png", "CoverBinding.png", "PageOverlay.png", "CoverOverlay.png"}) {
        SCOPED_TRACE(name);
        // The folder ends in a slash here, while the binding lookup test passes a product folder
        // without one; neither form may double or lose the separator.
        const QString path = ResolveBindingImage(test::DemoDataPath("Images/PhotoBook"), {}, name, folder);
        EXPECT_EQ(path, folder + name);
        // A null QImage has no alpha channel, so this also fails when the picture cannot be
        // loaded.
        EXPECT_TRUE(QImage(path).hasAlphaChannel());
    }
    // The default book the editor checks a loaded book against.
    const auto definition = test::LoadDemoBook(folder + "Default.pbd");
    EXPECT_EQ(definition->MinPageCount, 24);
    EXPECT_EQ(definition->MaxPageCount, 100);
    EXPECT_EQ(definition->SpineWidth, 6.5);
    // A thicker book widens the cover page and its print area by the difference of the spines.
    struct Spine {
        double width;
        double page;
        double print;
    };
    // The definition's own spine is 6.5 for a width of 632. A spine of 10 adds 3.5 and gives
    // 635.5, one of 4.5 takes away 2 and gives 630.
    for (const Spine& spine : {Spine{6.5, 632, 632}, Spine{10, 635.5, 635.5}, Spine{4.5, 630, 630}}) {
        SCOPED_TRACE(spine.width);
        // Both outputs start at zero, so the expected widths can only come from the call.
        double page = 0;
        double print = 0;
        ASSERT_TRUE(CoverWidthsForSpine(*definition, spine.width, page, print));
        EXPECT_DOUBLE_EQ(page, spine.page);
        EXPECT_DOUBLE_EQ(print, spine.print);
    }
    TPhotoBookDef empty;
    double page = 1;
    double print = 1;
    EXPECT_FALSE(CoverWidthsForSpine(empty, 10, page, print)) << "a definition without a cover";
    const auto collages = LoadProductLayoutsFile(test::DemoDataPath("CollageLayouts.pbl"), "pb_layouts",
                                                 TLayoutFilter{"Poster", {"#Poster"}}, false);
    // Only a lower bound, so further collage layouts in the demo data do not break the test.
    EXPECT_GE(collages.size(), 2u);
}

TEST(PhotoBookFonts, FontsFileKeepsInstalledFamiliesWithTheirSizes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("PBFonts.dat");
    // Two entries are expected from the four elements: the unknown family is refused by the
    // callback and the family element is not a font. The note between the sizes must be skipped
    // without ending the size list.
    WriteFile(path, R"(<fonts>
  <font name="DejaVu Sans" can_italic="false"><size value="10"/><note/><size value="14"/></font>
  <font name="Liberation Serif"/>
  <font name="Not Installed Anywhere"><size value="12"/></font>
  <family name="DejaVu Serif"/>
</fonts>)");
    TFontAttrList list;
    list.Add(std::make_unique<TFontAttr>()); // cleared by the load
    // The callback stands in for the machine's installed fonts, so this test does not depend on
    // them. A family for which it returns false is left out.
    LoadPBFontsFile(path, [](const QString& family) { return family != u"Not Installed Anywhere"; }, list);
    ASSERT_EQ(list.Count(), 2);
    // The lookup by name ignores case.
    const TFontAttr* sans = list.FindByName("dejavu SANS");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->Sizes, (QList<int>{10, 14}));
    EXPECT_EQ(sans->GetSize(1), 14);
    // Sizes are fetched by index. The list holds 10 and 14, so index 2 lies past its end and gives
    // 0.
    EXPECT_EQ(sans->GetSize(2), 0);
    // The element has no can_bold attribute, so this is the default; can_italic is read from the
    // file.
    EXPECT_TRUE(sans->CanBold);
    EXPECT_FALSE(sans->CanItalic);
    const TFontAttr* serif = list.FindByName("Liberation Serif");
    ASSERT_NE(serif, nullptr);
    EXPECT_TRUE(serif->Sizes.isEmpty()) << "no size children: no sizes";
    EXPECT_EQ(list.FindByName("Not Installed Anywhere"), nullptr);

    // A missing file gives no fonts; a damaged switch stops the reading.
    LoadPBFontsFile(folder.filePath("missing.dat"), {}, list);
    EXPECT_EQ(list.Count(), 0);
    WriteFile(path, R"(<fonts><font name="DejaVu Sans" can_bold="maybe"/></fonts>)");
    EXPECT_ANY_THROW(LoadPBFontsFile(path, {}, list));
}

TEST(PhotoBookFonts, ShippedFontsAreInstalledAndSystemFontsGetTheDefaultSizes)
{
    TFontAttrList shipped;
    // Loaded once without a filter and once with the real font check; the two counts are compared
    // below.
    LoadPBFontsFile(test::DemoDataPath("PBFonts.dat"), {}, shipped);
    ASSERT_GE(shipped.Count(), 3);
    TFontAttrList installed;
    LoadPBFontsFile(test::DemoDataPath("PBFonts.dat"), &IsGPFontFamilyAvailable, installed);
    // The demo lab lists Georgia, which the desktops it is tested on lack (fontconfig only
    // offers a stand-in): every other shipped font is installed here.
    EXPECT_EQ(installed.FindByName("Georgia"), nullptr);
    EXPECT_EQ(installed.Count(), shipped.Count() - 1) << "every other shipped font is installed here";

    // Entries are trimmed, and whatever is not a positive number is dropped: "x", "0", "-3" and
    // the empty piece after the last comma go, 8 and 72 stay.
    EXPECT_EQ(ParseFontSizeList(" 8,x,0,-3,72 ,"), (QList<int>{8, 72}));
    TFontAttrList system;
    LoadSystemFonts(system);
    ASSERT_GT(system.Count(), 0);
    // This needs DejaVu Sans on the machine that runs the test.
    const TFontAttr* sans = system.FindByName("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    // Index 0 holds the smallest size, 8, and index 16 the last of the 17, 72.
    EXPECT_EQ(sans->Count(), 17);
    EXPECT_EQ(sans->GetSize(0), 8);
    EXPECT_EQ(sans->GetSize(16), 72);
}

TEST(PhotoBookCoverColours, MissingFileFreesTheCoverAndEachColourCopiesTheCover)
{
    auto book = test::LoadDemoBook();
    // A reference into the book, which owns the page; the book has to live as long as the cover is
    // used.
    const TPageDef& cover = *book->Pages.GetItem(0);
    QTemporaryDir folder;
    std::vector<std::unique_ptr<TPageDef>> pages;
    // The list starts with one page, so the check below proves that a missing file empties it and
    // does not just leave it alone.
    pages.push_back(cover.CreateCopy(nullptr));
    EXPECT_FALSE(LoadCoverBackgroundPages(folder.filePath("CoverBkgnds.pbc"), cover, pages));
    EXPECT_TRUE(pages.empty());

    const QString path = folder.filePath("CoverBkgnds.pbc");
    // The print_def between the two photo_defs is no colour and must not become a page, which
    // leaves two pages.
    WriteFile(path, R"(<pb_cover_bkgnds>
  <photo_def client_h_center="1" client_v_center="2" client_h_size="3" client_v_size="4"><file name="red.jpg"/></photo_def>
  <print_def/>
  <photo_def client_h_center="5" client_v_center="6" client_h_size="7" client_v_size="8"/>
</pb_cover_bkgnds>)");
    ASSERT_TRUE(LoadCoverBackgroundPages(path, cover, pages));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->PrintDefs.Count(), cover.PrintDefs.Count());
    // The width 7 belongs to the third element of the file, so the second page got its own photo
    // and the skipped element did not shift the order.
    EXPECT_EQ(pages[1]->Photo->HSize, 7);

    ASSERT_TRUE(LoadCoverBackgroundPages(test::DemoDataPath("Products/PhotoBookA4Landscape/CoverBkgnds.pbc"), cover, pages));
    EXPECT_GE(pages.size(), 3u);
}

TEST(PhotoBookBinding, PicturesAreLookedUpProductFirstThenBindingTypeThenBase)
{
    QTemporaryDir root;
    const QString base = root.filePath("Images/PhotoBook/");
    const QString product = root.filePath("Products/P");
    // The pictures hold a single letter each because only their presence matters; the lookup
    // returns a path and the test compares paths.
    WriteFile(base + "BookBinding.png", "b");
    WriteFile(base + "HC/BookBinding.png", "h");
    WriteFile(base + "SC/BookBinding.png", "s");
    WriteFile(base + "HC/CoverBinding.png", "h");
    // HC has a CoverBinding.png too, but the product's own picture is looked for first.
    WriteFile(product + "/CoverBinding.png", "p");
    struct Case {
        const char* type;
        const char* file;
        QString expected;
    };
    // Surrounding spaces are trimmed and an empty type counts as "HC". "LF" is a proper folder
    // name, but no such folder exists here, so the lookup falls back to the base folder.
    const Case cases[] = {
        {"SC", "BookBinding.png", base + "SC/BookBinding.png"},
        {" SC ", "BookBinding.png", base + "SC/BookBinding.png"},
        {"", "BookBinding.png", base + "HC/BookBinding.png"},
        {"LF", "BookBinding.png", base + "BookBinding.png"},
        {"SC", "CoverBinding.png", product + "/CoverBinding.png"},
        // Not a single folder name: read as "HC", never outside the picture folder.
        {"../HC", "BookBinding.png", base + "HC/BookBinding.png"},
        {"..", "BookBinding.png", base + "HC/BookBinding.png"},
        {"SC/../..", "BookBinding.png", base + "HC/BookBinding.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ResolveBindingImage(base, c.type, c.file, product), c.expected);
    }
    // Without a product folder the lookup starts at the binding type.
    EXPECT_EQ(ResolveBindingImage(base, "SC", "BookBinding.png", {}), base + "SC/BookBinding.png");
}

TEST(PhotoBookPageCount, PlanFollowsTheGroupAndTheProductsOwnVariant)
{
    struct Case {
        const char* name;
        std::vector<TPageCountRange> group;
        std::vector<TPageCountRange> own;
        int count;
        // Filled in the order Minimum, Maximum, TargetMinimum. The first two span the whole group,
        // the third is the page count the book should at least reach.
        TPageCountPlan plan;
    };
    // The ranges leave a gap at 41, yet the span of the group runs from 24 to 100.
    const std::vector<TPageCountRange> group{{24, 40}, {42, 100}};
    // A count of 30 lies in the own range 24 to 40 and is raised to its top, 40. A count of 41 is
    // inside the span but in no own range, so it stays. At exactly 24 the book is not raised to 40
    // either. Outside the group, below or above, the target is the minimum 24. Without any ranges
    // the count itself serves as all three values.
    const Case cases[] = {
        {"inside the own variant: its top", group, {{24, 40}}, 30, {24, 100, 40}},
        {"inside, no own variant holds it", group, {{24, 40}}, 41, {24, 100, 41}},
        {"at the group's minimum", group, {{24, 40}}, 24, {24, 100, 24}},
        {"below the group", group, {{24, 40}}, 10, {24, 100, 24}},
        {"above the group", group, {{24, 40}}, 120, {24, 100, 24}},
        {"no variants", {}, {}, 30, {30, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPageCountPlan plan = PlanPageCount(c.group, c.own, c.count);
        EXPECT_EQ(plan.Minimum, c.plan.Minimum);
        EXPECT_EQ(plan.Maximum, c.plan.Maximum);
        EXPECT_EQ(plan.TargetMinimum, c.plan.TargetMinimum);
    }
}

TEST(PhotoBookPageCount, ThirtyPagesInATwentyFourToFortyVariantBecomeForty)
{
    auto book = test::LoadDemoBook();
    // The lower limit of 30 brings the demo book to 30 pages, which the next line confirms before
    // the plan is made from it.
    book->SetPageCountLimits(30, 120, true, false);
    ASSERT_EQ(PrintedPageCount(*book), 30);
    // The count 30 lies in the own range, so the plan is 24, 100 and the target 40.
    const TPageCountPlan plan = PlanPageCount({{24, 40}, {42, 100}}, {{24, 40}}, PrintedPageCount(*book));
    EXPECT_EQ(ApplyPageCountPlan(*book, plan), 30) << "the count before";
    EXPECT_EQ(PrintedPageCount(*book), 40);
    EXPECT_EQ(book->MinPageCount, 24) << "the limits go back to the group's span";
    EXPECT_EQ(book->MaxPageCount, 100);

    // Too long a book is cut from the end down to the group's maximum.
    book->SetPageCountLimits(110, 120, true, false);
    // 110 lies above the group, so the plan's target is 24. That target is only a lower bound: the
    // book is cut to the maximum of 100 and not down to 24.
    EXPECT_EQ(ApplyPageCountPlan(*book, PlanPageCount({{24, 40}, {42, 100}}, {{24, 40}}, PrintedPageCount(*book))), 110);
    EXPECT_EQ(PrintedPageCount(*book), 100);
}

} // namespace
} // namespace woc
