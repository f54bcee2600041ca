// The photo book page's rules: tab visibility over the kind of document and its cover, the tab
// row's order and places, tab selection with its fallbacks, the starting tab, the text dialog's
// mode per element kind, the picture clipboard and the editing-mode panel's shift.
#include "ui/products/photobook/photobook_page_rules.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// A photo book on its cover page (page 0, a cover page) with layouts, cover layouts and
// backgrounds, effects allowed.
TPBTabInputs BookOnCover()
{
    TPBTabInputs in;
    in.PhotoBook = true;
    in.CurrentPageIndex = 0;
    in.ValidPageIndex = true;
    in.CurrentIsCoverPage = true;
    in.FirstIsCoverPage = true;
    in.CoverColorCount = 2;
    in.CoverLayoutCount = 3;
    in.HasLayouts = true;
    in.BackgroundTemplateCount = 5;
    in.HasEffects = true;
    in.ProductActive = true;
    return in;
}

// Only the page changes: the two cover colours and three cover layouts stay set, so the inside
// cases also show that these counts have no effect away from the cover.
TPBTabInputs BookInside()
{
    TPBTabInputs in = BookOnCover();
    in.CurrentPageIndex = 2;
    in.CurrentIsCoverPage = false;
    return in;
}

// Turns the flags into a comma-separated list in button order, so that a failed comparison reads
// as tab names.
QString Shown(const TPBTabVisibility& v)
{
    // The position in this array is the pbb value of the button, so the names must keep the order
    // of that enumeration.
    static const char* names[] = {"Photos", "Backgrounds", "Colors", "Effects", "Layouts", "CoverLayouts"};
    QStringList list;
    for (int i = 0; i < pbbCount; ++i)
        if (v[size_t(i)])
            list << QString::fromLatin1(names[i]);
    return list.join(u',');
}

TEST(PhotoBookPageRulesTest, TabVisibilityFollowsTheDocumentAndItsCover)
{
    struct Case {
        const char* Name;
        TPBTabInputs In;
        const char* Expected;
    };
    std::vector<Case> cases;
    cases.push_back({"fixed cover, two colours", BookOnCover(), "Photos,Colors,Effects,CoverLayouts"});
    TPBTabInputs oneColour = BookOnCover();
    // Colors needs more than one colour: the tab shows with two and goes with one.
    oneColour.CoverColorCount = 1;
    cases.push_back({"fixed cover, one colour", oneColour, "Photos,Effects,CoverLayouts"});
    TPBTabInputs freeCover = BookOnCover();
    // Backgrounds take the place of Colors here, although two colours are still set.
    freeCover.CoverEditable = true;
    cases.push_back({"freely editable cover", freeCover, "Photos,Backgrounds,Effects,CoverLayouts"});
    TPBTabInputs fixedLayout = BookOnCover();
    // The fixed layout removes Effects and CoverLayouts even though effects are allowed and three
    // cover layouts exist.
    fixedLayout.CurrentFixedLayout = true;
    cases.push_back({"fixed_layout cover", fixedLayout, "Photos,Colors"});
    TPBTabInputs exchange = fixedLayout;
    // This brings back the cover layouts alone; Effects stay hidden.
    exchange.AllowLayoutExchangeOnFixedCovers = true;
    cases.push_back({"fixed_layout cover, exchange allowed", exchange, "Photos,Colors,CoverLayouts"});
    cases.push_back({"inside the book", BookInside(), "Photos,Backgrounds,Effects,Layouts"});
    TPBTabInputs noStatic = BookInside();
    noStatic.DisableStaticLayouts = true;
    cases.push_back({"static layouts disabled", noStatic, "Photos,Backgrounds,Effects"});
    TPBTabInputs noStaticCover = BookOnCover();
    noStaticCover.DisableStaticLayouts = true;
    cases.push_back({"static layouts disabled on the cover", noStaticCover, "Photos,Colors,Effects"});
    TPBTabInputs noLayouts = BookInside();
    noLayouts.HasLayouts = false;
    noLayouts.BackgroundTemplateCount = 0;
    cases.push_back({"no layouts, no templates", noLayouts, "Photos,Effects"});
    TPBTabInputs calendar;
    calendar.Calendar = true;
    calendar.DesignedProduct = true;
    calendar.CurrentPageIndex = 0;
    calendar.ValidPageIndex = true;
    calendar.HasLayouts = true;
    calendar.BackgroundTemplateCount = 1;
    calendar.NoBackgroundsShown = true; // a calendar shows backgrounds regardless
    cases.push_back({"calendar", calendar, "Photos,Backgrounds,Layouts"});
    TPBTabInputs product = calendar;
    // With the same inputs but no calendar, NoBackgroundsShown takes effect and the Backgrounds
    // tab goes.
    product.Calendar = false;
    cases.push_back({"designed product without backgrounds", product, "Photos,Layouts"});
    product.NoBackgroundsShown = false;
    product.HasEffects = true;
    product.ProductActive = true;
    product.ProductAllowsEffects = true;
    cases.push_back({"designed product", product, "Photos,Backgrounds,Effects,Layouts"});
    // A cover without colours, cover layouts or print areas counts as an inner page.
    TPBTabInputs bare = BookOnCover();
    // The page index stays 0 and FirstIsCoverPage stays true, so neither of them alone makes a
    // page count as the cover.
    bare.CoverColorCount = 0;
    bare.CoverLayoutCount = 0;
    bare.FirstHasPrintAreas = false;
    bare.CurrentIsCoverPage = false;
    EXPECT_FALSE(IsOnCover(bare));
    cases.push_back({"bare cover", bare, "Photos,Backgrounds,Effects,Layouts"});

    for (const Case& c : cases)
        EXPECT_EQ(Shown(ComputeTabVisibility(c.In)), QString::fromLatin1(c.Expected)) << c.Name;
}

TEST(PhotoBookPageRulesTest, TabRowTakesTheSlotsInOrder)
{
    const std::array<int, pbbCount> widths{60, 90, 70, 50, 80, 85};
    TPBTabVisibility cover = ComputeTabVisibility(BookOnCover());
    // The row starts at 5 with a gap of 1 between buttons. Widths are looked up by pbb value, and
    // hidden buttons take no room: 5 + 60 + 1 = 66, 66 + 70 + 1 = 137, 137 + 50 + 1 = 188. The 90
    // of Backgrounds and the 80 of Layouts are not counted.
    const QList<TPBTabPlace> row = ArrangeTabButtons(cover, widths, 5, 1);
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0].Button, pbbPictures);
    EXPECT_EQ(row[0].Left, 5);
    EXPECT_EQ(row[1].Button, pbbCoverBkgnd);
    EXPECT_EQ(row[1].Left, 66);
    EXPECT_EQ(row[2].Button, pbbDeco);
    EXPECT_EQ(row[2].Left, 137);
    EXPECT_EQ(row[3].Button, pbbCoverLayout);
    EXPECT_EQ(row[3].Left, 188);
}

TEST(PhotoBookPageRulesTest, TabSelectionFallsBackInTurn)
{
    // Requested and Index are tab indexes, while Shown is a pbb button. Index 0 means backgrounds
    // or cover colours, 1 the layouts, 2 the photos, 4 and above the effects; 3 shows no tab, for
    // which Shown is pbbCount.
    struct Case {
        const char* Name;
        TPBTabInputs In;
        int Requested;
        int Shown, Index;
    };
    TPBTabInputs oneColour = BookOnCover();
    oneColour.CoverColorCount = 1;
    TPBTabInputs freeCover = BookOnCover();
    freeCover.CoverEditable = true;
    // A fixed page inside the book hides backgrounds, layouts and effects, so requests for 0 and
    // for 4 both end at the photos, index 2.
    TPBTabInputs fixedInside = BookInside();
    fixedInside.CurrentFixedLayout = true;
    const Case cases[] = {
        {"cover colours on a fixed cover", BookOnCover(), 0, pbbCoverBkgnd, 0},
        {"one colour: on to the cover layouts", oneColour, 0, pbbCoverLayout, 1},
        {"backgrounds on a free cover", freeCover, 0, pbbBackGnd, 0},
        {"layouts inside", BookInside(), 1, pbbLayout, 1},
        {"fixed page: backgrounds fall to the photos", fixedInside, 0, pbbPictures, 2},
        {"effects", BookInside(), 4, pbbDeco, 4},
        {"hidden effects fall to the photos", fixedInside, 4, pbbPictures, 2},
        {"a large index means effects", BookInside(), 9, pbbDeco, 9},
        {"none", BookInside(), 3, pbbCount, 3},
    };
    for (const Case& c : cases) {
        const TPBTabSelection s = SelectTab(c.Requested, c.In, ComputeTabVisibility(c.In));
        EXPECT_EQ(s.Shown, c.Shown) << c.Name;
        // The index can differ from the request only through a fallback: a request of 9 shows the
        // effects and stays 9.
        EXPECT_EQ(s.Index, c.Index) << c.Name;
    }
    // Starting indexes above 3 are cut to 3; the smaller ones tried here pass unchanged.
    EXPECT_EQ(DefaultTabIndex(7), 3);
    EXPECT_EQ(DefaultTabIndex(3), 3);
    EXPECT_EQ(DefaultTabIndex(2), 2);
    EXPECT_EQ(DefaultTabIndex(0), 0);
}

TEST(PhotoBookPageRulesTest, OverrideKeysAndTextModes)
{
    EXPECT_EQ(TabButtonOfOverrideKey("backgrounds"), pbbBackGnd);
    // Mixed case in a key is accepted. A key that names no button, such as "colors" below, gives
    // pbbCount.
    EXPECT_EQ(TabButtonOfOverrideKey("Cover_Layouts"), pbbCoverLayout);
    EXPECT_EQ(TabButtonOfOverrideKey("images"), pbbPictures);
    EXPECT_EQ(TabButtonOfOverrideKey("effects"), pbbDeco);
    EXPECT_EQ(TabButtonOfOverrideKey("colors"), pbbCount);

    struct Mode {
        bool AutoText, FixedFont;
        int Mode, Options;
    };
    // AutoText decides first: with it the mode is 2 and the options 19 whatever FixedFont says.
    // Without it FixedFont chooses between modes 1 and 0, and the options stay 31.
    const Mode modes[] = {{true, false, 2, 19}, {true, true, 2, 19}, {false, true, 1, 31}, {false, false, 0, 31}};
    for (const Mode& m : modes) {
        const TTextEditMapping mapping = TextElementMapping(m.AutoText, m.FixedFont);
        EXPECT_EQ(mapping.Mode, m.Mode);
        EXPECT_EQ(mapping.OptionSet, m.Options);
    }
    EXPECT_EQ(VectorPanelMapping().Mode, 2);
    EXPECT_EQ(VectorPanelMapping().OptionSet, 3);
    EXPECT_EQ(UnknownEditorText("TFoo"), QStringLiteral("Unknown editor:TFoo"));
}

} // namespace
} // namespace woc::test
