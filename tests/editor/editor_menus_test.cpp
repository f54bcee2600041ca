// The layout filter menu (entries by picture count, the hidden automatic-layout entry, the
// choice after a selection change) and the designer's popup menu with and without a selection.
#include "editor/photobook/editor_menus.h"

#include "editor/photobook/editor_actions.h"
#include "foundation/ui/unicode_menus.h"

#include <QAction>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

using A = TEditorAction;

// Counts arrive unsorted and with repeats: of {3, 1, 12, 3, 0} the two 3s become one entry, 1
// sorts ahead of it, 12 falls under the closing "8 and more" entry, and 0 yields nothing. With
// "All " in front and the hidden entry behind, that makes five.
TEST(LayoutFilterTest, EntriesForLayoutsOfOneThreeAndTwelvePictures)
{
    const std::vector<TLayoutFilterEntry> entries = BuildLayoutFilterEntries({3, 1, 12, 3, 0}, 8);
    const struct {
        // The blank after "All" is part of the caption and is compared along with it.
        const char* Caption;
        int Minimum, Maximum;
        bool Visible;
    } expected[] = {
        {"All ", 0, 1000, true},
        {"1 Picture", 1, 1, true},
        {"3 Pictures", 3, 3, true},
        {"8 and more pictures", 8, 1000, true},
        {"Quillmar (0 Pictures)", 1001, 1001, false},
    };
    // Sizes must agree before the loop, which runs to entries.size() but indexes expected as well;
    // the ASSERT ends the test instead of reading past that array.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].Caption.toStdString(), std::string(expected[i].Caption));
        EXPECT_EQ(entries[i].Range.Minimum, expected[i].Minimum);
        EXPECT_EQ(entries[i].Range.Maximum, expected[i].Maximum);
        EXPECT_EQ(entries[i].Visible, expected[i].Visible);
    }
    // Exactly the maximum counts as "and more"; layouts without pictures add nothing.
    const std::vector<TLayoutFilterEntry> eight = BuildLayoutFilterEntries({8, 0}, 8);
    // "All ", the "and more" entry and the hidden automatic one: 8 gets no "8 Pictures" entry of
    // its own, and 0 leaves no trace.
    ASSERT_EQ(eight.size(), 3u);
    EXPECT_EQ(eight[1].Caption, QStringLiteral("8 and more pictures"));
}

// Both ends of a range belong to it, since {3, 3} still finds the layout with three pictures.
// Results are positions in the input list, in its order. Index 2, whose flag is true, is left out
// even where its count fits.
TEST(LayoutFilterTest, LayoutsOfARange)
{
    const std::vector<TFilterLayoutFacts> layouts = {{1, false}, {3, false}, {3, true}, {9, false}, {12, false}};
    EXPECT_EQ(FilterLayoutIndexes(layouts, {3, 3}), (std::vector<int>{1}));
    EXPECT_EQ(FilterLayoutIndexes(layouts, {8, 1000}), (std::vector<int>{3, 4}));
    EXPECT_EQ(FilterLayoutIndexes(layouts, {0, 1000}), (std::vector<int>{0, 1, 3, 4}));
}

class LayoutFilterMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One call fills both lists, so Clicked[n] and Ranges[n] describe the same choice. Tests
        // read them to see whether a choice was reported or the tick merely moved.
        Menu.OnFilter = [this](int index, TLayoutFilterRange range) {
            Clicked.push_back(index);
            Ranges.push_back(range);
        };
    }
    TLayoutFilterMenu Menu;
    std::vector<int> Clicked;
    std::vector<TLayoutFilterRange> Ranges;
};

TEST_F(LayoutFilterMenuTest, BuildMakesRadioItemsWithTheFirstChecked)
{
    // The result tells whether there is anything to filter by. {1, 3, 12} with a maximum of 8
    // gives "All ", 1, 3, "8 and more" and the hidden entry, so index 4 is the hidden one.
    EXPECT_TRUE(Menu.Build({1, 3, 12}, 8));
    EXPECT_EQ(Menu.Count(), 5);
    EXPECT_EQ(Menu.CheckedIndex(), 0);
    EXPECT_FALSE(Menu.Item(4)->isVisible());
    // An item carries its own index as data, the same number that OnFilter receives when it is
    // triggered.
    EXPECT_EQ(Menu.Item(2)->data().toInt(), 2);
    Menu.Item(2)->trigger();
    EXPECT_EQ(Menu.CheckedIndex(), 2);
    // The single 2 comes from the trigger above; ticking the first item during Build reported
    // nothing.
    EXPECT_EQ(Clicked, (std::vector<int>{2}));
    // Rebuilding replaces the items.
    EXPECT_FALSE(Menu.Build({}, 8)); // only "All ": no filter button
    // "All " and the hidden entry remain even without layouts. The action count of the underlying
    // menu proves that the five earlier items are gone and were not just added to.
    EXPECT_EQ(Menu.Count(), 2);
    EXPECT_EQ(Menu.Menu()->actions().size(), 2);
}

// Sync looks for the entry whose range holds the picture count and falls back to "All ". With {1,
// 3, 5, 12} the entry for five stands at index 3; with {1, 3, 12} index 3 is "8 and more", which
// takes nine pictures, while five has no entry and ends at 0.
TEST_F(LayoutFilterMenuTest, SyncChoosesThePictureCountsItemOrAll)
{
    const struct {
        const char* Name;
        std::vector<int> Layouts;
        int Pictures;
        int Checked;
        // Expected reports to OnFilter: empty where the right item was ticked already, because
        // Sync reports a change of choice and not a confirmation.
        std::vector<int> Clicks;
    } cases[] = {
        {"five pictures with a five item", {1, 3, 5, 12}, 5, 3, {3}},
        {"five pictures without one", {1, 3, 12}, 5, 0, {}}, // "All " is already ticked
        {"nine pictures", {1, 3, 12}, 9, 3, {3}},
        {"empty print area", {1, 3, 12}, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Building anew puts the tick back on "All ", so a case does not inherit the choice of the
        // one before. Clicked is emptied after it, leaving just what Sync reports.
        Menu.Build(c.Layouts, 8);
        Clicked.clear();
        Menu.Sync(1, c.Pictures, c.Pictures, true, false);
        EXPECT_EQ(Menu.CheckedIndex(), c.Checked);
        EXPECT_EQ(Clicked, c.Clicks);
        // The automatic-layout entry sits last and shows as soon as there is a picture to arrange.
        EXPECT_EQ(Menu.Item(Menu.Count() - 1)->isVisible(), c.Pictures > 0);
    }
}

TEST_F(LayoutFilterMenuTest, AutomaticLayoutAreasShowTheirProposals)
{
    Menu.Build({1, 3, 12}, 8);
    // The caption's number is the third argument, 4, and not the 0 before it.
    Menu.Sync(2, 0, 4, true, true);
    const TECMenuItem* last = Menu.Item(Menu.Count() - 1);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->text(), QStringLiteral("Quillmar (4 Pictures)"));
    EXPECT_TRUE(Menu.LastChecked());
    // Build reported nothing and Sync reported once, so a single range is recorded.
    ASSERT_EQ(Ranges.size(), 1u);
    // 1001 lies above the 1000 that closes "All " and "and more", so this range cannot be confused
    // with an ordinary picture count.
    EXPECT_EQ(Ranges[0], (TLayoutFilterRange{1001, 1001}));

    // Without pictures the first item is chosen; without product support the entry stays hidden.
    Menu.Sync(2, 0, 0, true, true);
    EXPECT_EQ(Menu.CheckedIndex(), 0);
    Menu.Sync(2, 0, 4, false, false);
    EXPECT_FALSE(Menu.Item(Menu.Count() - 1)->isVisible());
}

// With a stock list the entries are its groups, narrowed by the groups the product names; without
// one they are the editor's local groups. The stock group made of '#' and the product id is not
// offered as an entry in any of the cases.
TEST(BackgroundFilterTest, EntriesFromTheStockListOrTheEditorsGroups)
{
    TBackgroundFilterSource base;
    base.ProductId = "PB_A4";
    base.HasStockList = true;
    base.StockGroups = {QStringLiteral("Nature"), QStringLiteral("#PB_A4"), QStringLiteral("Kids"), QStringLiteral("Travel")};
    // Upper case makes visible which captions went through DisplayName: group names do, "All "
    // does not.
    base.DisplayName = [](const QString& group) { return group.toUpper(); };
    // Flattens the entries to "caption/tag" pairs, so one string comparison covers captions, tags
    // and order.
    const auto captions = [](const std::vector<TBackgroundFilterEntry>& entries) {
        QStringList list;
        for (const TBackgroundFilterEntry& e : entries)
            list << e.Caption + u'/' + QString::number(e.Tag);
        return list.join(u',').toStdString();
    };
    const struct {
        const char* Name;
        // The first name decides about "All ": the product's own group brings it, another known
        // group drops it. Names match whatever their case ("#pb_a4", "kids"). Order follows the
        // stock list, so Travel, Nature comes out as Nature, Travel. If no usable name is left, as
        // with Winter, all other stock groups are offered.
        QStringList ProductGroups;
        bool Stock;
        const char* Expected;
    } cases[] = {
        {"product names none", {}, true, "All /0,NATURE/0,KIDS/0,TRAVEL/0"},
        {"product's own group first", {QStringLiteral("#pb_a4"), QStringLiteral("kids")}, true, "All /0,KIDS/0"},
        {"another group first: no All", {QStringLiteral("Travel"), QStringLiteral("Nature")}, true, "NATURE/0,TRAVEL/0"},
        {"product names only unknown groups", {QStringLiteral("#PB_A4"), QStringLiteral("Winter")}, true,
         "All /0,NATURE/0,KIDS/0,TRAVEL/0"},
        {"no stock list", {}, false, "All /0,SPRING/0,AUTUMN/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case keeps one row's groups and stock flag out of the next.
        TBackgroundFilterSource source = base;
        source.ProductGroups = c.ProductGroups;
        source.HasStockList = c.Stock;
        // Filled in for every case, so the stock rows also prove that local groups are ignored
        // there. In the last row the tag is the group's position in this list: Spring 0, Autumn 1.
        source.LocalGroups = {QStringLiteral("Spring"), QStringLiteral("Autumn")};
        EXPECT_EQ(captions(BuildBackgroundFilterEntries(source)), std::string(c.Expected));
    }
}

// The designer's popup with the editor's actions and the two separators.
class DesignerPopupTest : public ::testing::Test {
protected:
    // The popup shows the very actions held by Actions, so a state applied there appears in the
    // menu without another step. The order of insertion is the order in which VisibleItems lists
    // them.
    void SetUp() override
    {
        for (const A action : {A::ActionClipboardCut, A::ActionClipboardCopy})
            Popup.addAction(Actions.Action(action));
        ClipboardSeparator = Popup.addSeparator();
        for (const A action : {A::ActionCutPage, A::ActionCopyPage, A::ActionBrightnessNormal, A::ActionBrightnessPlus25})
            Popup.addAction(Actions.Action(action));
        RemoveBGSeparator = Popup.addSeparator();
        Popup.addAction(Actions.Action(A::ActionBkgndRemove));
    }
    // Runs the steps of opening the popup: read the states, let the rules change them, write them
    // back, then set the separators. Separators are not editor actions, so ApplyStates does not
    // reach them and their visibility travels in the return value.
    TPopupSeparators Open(const TPopupSnapshot& s)
    {
        // Starts from the states the actions have now, so a second call builds on what the first
        // one left.
        TActionStates states = Actions.States();
        const TPopupSeparators separators = UpdatePopupActions(s, states);
        Actions.ApplyStates(states);
        ClipboardSeparator->setVisible(separators.Clipboard);
        RemoveBGSeparator->setVisible(separators.RemoveBackground);
        return separators;
    }
    // Menu order is kept and a separator appears as "-", so a stray separator shows up in the
    // comparison.
    QStringList VisibleItems() const
    {
        QStringList names;
        for (const QAction* action : Popup.actions())
            if (action->isVisible())
                names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return names;
    }

    TEditorActions Actions;
    TECPopupMenu Popup;
    QAction* ClipboardSeparator = nullptr;
    QAction* RemoveBGSeparator = nullptr;
};

// Selecting an element swaps the page commands for the element clipboard commands; the brightness
// steps stay in both cases. Each separator goes with the group it sets apart, so none is left at
// the edge of the menu.
TEST_F(DesignerPopupTest, ItemsWithAndWithoutASelection)
{
    TPopupSnapshot s;
    s.OnPrintArea = true;
    s.IsPhotoBook = true;
    s.PageCollage = true;
    s.BackgroundRemovable = true;
    const struct {
        const char* Name;
        bool Selected;
        bool Stock;
        const char* Items;
    } cases[] = {
        {"no selection", false, false,
         "ActionCutPage,ActionCopyPage,ActionBrightnessNormal,ActionBrightnessPlus25,-,ActionBkgndRemove"},
        {"an element selected", true, false,
         "ActionClipboardCut,ActionClipboardCopy,-,ActionBrightnessNormal,ActionBrightnessPlus25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        s.ElementSelected = c.Selected;
        Open(s);
        EXPECT_EQ(VisibleItems().join(QLatin1Char(',')).toStdString(), std::string(c.Items));
        // Checks the enabled state when nothing is selected; with a selection the item is hidden
        // and the condition holds regardless.
        EXPECT_TRUE(Actions.Action(A::ActionBkgndRemove)->isEnabled() || c.Selected);
    }
    // No selection hides the element clipboard items, and with them their separator.
    s.ElementSelected = false;
    Open(s);
    EXPECT_FALSE(ClipboardSeparator->isVisible());
}

// The steps show on a print area when the page is a collage without a fixed layout, or when it has
// a single area and the product supports free layouts. A stock background leaves them visible but
// disabled. The double page fails on its two areas, in spite of the free-layout support.
TEST_F(DesignerPopupTest, BrightnessOnlyWhereThePageIsFreelyArranged)
{
    const struct {
        const char* Name;
        bool OnPrintArea, Collage, FixedLayout;
        int Areas;
        bool FreeSupport, Stock;
        bool Visible, Enabled;
    } cases[] = {
        {"collage page", true, true, false, 2, false, false, true, true},
        {"collage page, stock background", true, true, false, 2, false, true, true, false},
        {"fixed collage page", true, true, true, 2, false, false, false, false},
        {"single area of a free-layout product", true, false, false, 1, true, false, true, true},
        {"not on a print area", false, true, false, 2, false, false, false, false},
        {"a book's double page", true, false, false, 2, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPopupSnapshot s;
        s.OnPrintArea = c.OnPrintArea;
        s.PageCollage = c.Collage;
        s.PageFixedLayout = c.FixedLayout;
        s.PagePrintAreaCount = c.Areas;
        s.FreeLayoutSupport = c.FreeSupport;
        s.BackgroundIsStock = c.Stock;
        // The submenu holding the steps shows exactly when they do.
        EXPECT_EQ(Open(s).Brightness, c.Visible);
        EXPECT_EQ(Actions.Action(A::ActionBrightnessPlus25)->isVisible(), c.Visible);
        // A hidden action's enabled state does not matter, so the last column is compared for
        // visible rows alone.
        if (c.Visible) {
            EXPECT_EQ(Actions.Action(A::ActionBrightnessPlus25)->isEnabled(), c.Enabled);
        }
    }
}

// The owning menu is found from an item put in with Add, from a plain action put in with
// addAction, and from the menu itself. An unrelated object and a null pointer both give null.
TEST(PopupMenuTest, MenuBehindAPopupAction)
{
    TECPopupMenu menu;
    auto* item = new TECMenuItem;
    menu.Add(item);
    QAction shared;
    menu.addAction(&shared);
    QObject other;
    EXPECT_EQ(GetPopupMenu(item), &menu);
    EXPECT_EQ(GetPopupMenu(&menu), &menu);
    EXPECT_EQ(GetPopupMenu(&shared), &menu);
    EXPECT_EQ(GetPopupMenu(&other), nullptr);
    EXPECT_EQ(GetPopupMenu(nullptr), nullptr);
}

} // namespace
} // namespace woc::test
