// The editor's enabling rules as tables over snapshots: the page removal and insertion limits,
// layout modes on a locked cover, the assign actions with the automatic-layout filter entry,
// mixed selections, the default font's glyph check, the page paste after a copied double page,
// the size combo follow-up, the clipboard paste choice and the small update routines.
#include "editor/photobook/editor_action_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace woc::test {
namespace {

using A = TEditorAction;

// The rules only ask which formats the clipboard offers.
class TFakeClipboard : public IClipboard {
public:
    std::set<QByteArray> Formats;
    mutable int Queries = 0;
    // Formats is keyed by raw bytes, so the name asked for is turned into Latin-1 before the
    // lookup; tests fill the set straight from the format constants.
    bool HasFormat(const QString& format) const override
    {
        ++Queries;
        return Formats.count(format.toLatin1()) != 0;
    }
    // Reading yields nothing and putting is refused, so a result that differs between tests can
    // come from the offered formats but not from clipboard data.
    QByteArray Data(const QString&) const override { return {}; }
    bool Put(const TClipboardContent&) override { return false; }
};

// The cover has one print area with usage 4, the value the tests also use for one area across a
// spread. Content flags keep their defaults here, unlike in Spread().
TPageFacts Cover()
{
    TPageFacts page;
    page.Cover = true;
    page.UsageBits = 4;
    page.PrintAreaUsage = {4};
    return page;
}

// An inner double page with a left and a right print area.
TPageFacts Spread(bool content = false)
{
    TPageFacts page;
    page.UsageBits = 4;
    // Usage 1 marks the left area and 2 the right one; the layout, join and paste tests below rely
    // on these values.
    page.PrintAreaUsage = {1, 2};
    page.HasContent = content;
    // Both flags are written as opposites here. Tests that later change one of them leave the
    // other as it was, so the outcome shows which of the two a rule goes by.
    page.Empty = !content;
    return page;
}

// A photo book of `entries` page-list entries (cover first), page `current` shown, its left print
// area current.
TEditorSnapshot Book(int entries, int current)
{
    // All four designer flags are needed as a base: the first test switches off DesignerBound or
    // DesignerShowsPage and expects the whole update to be skipped.
    TEditorSnapshot s;
    s.DesignerBound = s.DesignerShowsPage = s.DesignerVisible = s.DesignerAttached = true;
    s.IsPhotoBook = true;
    s.CoverEditable = true;
    s.Pages.push_back(Cover());
    for (int i = 1; i < entries; ++i)
        s.Pages.push_back(Spread());
    s.ThumbCount = entries;
    s.CurrentPageIndex = current;
    // Shown is a copy taken now. A test that later edits Pages[current] does not change Shown, and
    // the other way round, so each test picks the one its rule is meant to read. `current` must
    // lie in 0..entries-1, or the index runs out of the list.
    s.Shown = s.Pages[size_t(current)];
    s.HasPrintArea = true;
    // On the cover the current area is the single one with usage 4; on an inner page it is the
    // left one with usage 1.
    s.PrintArea.UsageBits = current == 0 ? 4 : 1;
    // The cover adds no pages and each entry after it counts two: Book(6, ...) has 10 pages and
    // Book(14, ...) has 26.
    s.DocumentPageCount = 2 * (entries - 1);
    s.BookMaxPageCount = 100;
    // One size, selected, with room for 100 pages: neither the page limit nor the change to a
    // larger size comes into play unless a test lowers a maximum or adds sizes.
    s.SizeComboIndex = 0;
    s.SizeComboCount = 1;
    s.SelectedSizeMaxPageCount = 100;
    return s;
}

// A designed product of `entries` single pages.
TEditorSnapshot Product(int entries, int current)
{
    // IsPhotoBook and HasPrintArea keep their defaults, so a test that needs a current print area
    // has to switch it on itself, as the collage toggle test does.
    TEditorSnapshot s;
    s.DesignerBound = s.DesignerShowsPage = s.DesignerVisible = s.DesignerAttached = true;
    TPageFacts page;
    page.PrintAreaUsage = {0};
    s.Pages.assign(size_t(entries), page);
    s.ThumbCount = entries;
    s.CurrentPageIndex = current;
    s.Shown = page;
    return s;
}

// Runs the rules on fresh initial states, so an action the rules leave alone shows its initial
// value and nothing carries over between two calls. The returned effects are dropped; tests that
// need them, or need states kept from one run to the next, call UpdateEditorActions directly.
TActionStates Computed(const TEditorSnapshot& s)
{
    TActionStates states = TActionStates::Initial();
    UpdateEditorActions(s, states);
    return states;
}

TEST(EditorActionRulesTest, NoCurrentPageOrDesignerChangesNothing)
{
    TActionStates states = TActionStates::Initial();
    // The removal table below shows that Book(5, 2) enables this action. Starting it disabled
    // makes an update that ran in spite of a cleared designer flag visible in the comparison.
    states[A::ActionPageRemove].Enabled = false;
    const TActionStates before = states;
    TEditorSnapshot noPage = Book(5, 2);
    noPage.CurrentPageIndex = -1;
    TEditorSnapshot noDesigner = Book(5, 2);
    noDesigner.DesignerBound = false;
    TEditorSnapshot nothingShown = Book(5, 2);
    nothingShown.DesignerShowsPage = false;
    // All three snapshots run on the same states object, so a change made by one of them would
    // also fail the comparisons that follow.
    for (const TEditorSnapshot* s : {&noPage, &noDesigner, &nothingShown}) {
        const TActionUpdateEffects effects = UpdateEditorActions(*s, states);
        EXPECT_FALSE(effects.Handled);
        EXPECT_EQ(states, before);
    }
}

// With 5 entries the cover is 0, the first inner page 1 and the last entry 4, which leaves 2 and 3
// removable. With 3 entries, page 1 is the first inner and page 2 the last, so nothing can be
// removed.
TEST(EditorActionRulesTest, PageRemoveNeedsAnInnerPageBetweenTheFirstInnerAndTheLast)
{
    struct TCase {
        int Entries;
        int Current;
        bool Fixed;
        bool Enabled;
    };
    const TCase cases[] = {
        {3, 0, false, false}, {3, 1, false, false}, {3, 2, false, false}, // cover, one spread, back
        {5, 1, false, false}, {5, 2, false, true},  {5, 3, false, true},  {5, 4, false, false},
        {5, 2, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Entries << " entries, page " << c.Current << (c.Fixed ? " fixed" : ""));
        TEditorSnapshot s = Book(c.Entries, c.Current);
        // The flag goes to the list entry after Shown was copied, so the rule has to look at the
        // page list to see it.
        s.Pages[size_t(c.Current)].Fixed = c.Fixed;
        EXPECT_EQ(Computed(s)[A::ActionPageRemove].Enabled, c.Enabled);
    }
}

// The position in the list, the next page's Fixed flag and the book's maximum each can block the
// insertion. A full book still accepts it while its last double page is empty.
TEST(EditorActionRulesTest, PageAddStopsAtTheLastEntryAndAtAFullBook)
{
    struct TCase {
        const char* Name;
        int Current;
        int MaxPages;         // of the book; the list has 6 entries
        bool LastSpreadFull;  // the last double page has content
        bool NextFixed;
        bool Enabled;
    };
    const TCase cases[] = {
        {"inner page", 2, 100, false, false, true},
        {"cover", 0, 100, false, false, false},
        {"second to last", 4, 100, false, false, true},
        {"last entry", 5, 100, false, false, false},
        {"next page fixed", 2, 100, false, true, false},
        {"at the maximum, last spread full", 2, 6, true, false, false},
        {"at the maximum, last spread empty", 2, 6, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = Book(6, c.Current);
        // Book(6, ...) has 6 entries and 10 document pages. By either number a maximum of 6 is
        // reached, while 100 leaves room.
        s.BookMaxPageCount = c.MaxPages;
        // Empty alone decides here whether the last spread counts as full; HasContent stays false
        // in every case.
        s.Pages[5].Empty = !c.LastSpreadFull;
        // The index is clamped to 5 because the last entry has no successor. For current 2 the
        // flag lands on entry 3; for current 5 it lands on entry 5 itself, where the table passes
        // false.
        s.Pages[size_t(c.Current + 1 < 6 ? c.Current + 1 : 5)].Fixed = c.NextFixed;
        EXPECT_EQ(Computed(s)[A::ActionPageAdd].Enabled, c.Enabled);
    }
    // Without a size selection the action keeps its state.
    TEditorSnapshot s = Book(6, 5);
    // Entry 5 is the last one and would be disabled according to the table, so the enabled result
    // can only be the initial state left untouched.
    s.SizeComboIndex = -1;
    EXPECT_TRUE(Computed(s)[A::ActionPageAdd].Enabled);
}

// A locked cover offers neither mode and an editable one both. The first page of a designed
// product keeps the free mode.
TEST(EditorActionRulesTest, LayoutModesOnTheFirstPage)
{
    struct TCase {
        const char* Name;
        bool PhotoBook;
        bool CoverEditable;
        bool FixedEnabled;
        bool FreeEnabled;
    };
    const TCase cases[] = {
        {"locked cover", true, false, false, false},
        {"editable cover", true, true, true, true},
        {"designed product's first page", false, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = c.PhotoBook ? Book(4, 0) : Product(3, 0);
        // This is also set to false for the designed product, whose free mode stays enabled: the
        // flag locks the first page of a photo book but not that of a product.
        s.CoverEditable = c.CoverEditable;
        const TActionStates states = Computed(s);
        EXPECT_EQ(states[A::ActionLayoutFixed].Enabled, c.FixedEnabled);
        EXPECT_EQ(states[A::ActionLayoutFree].Enabled, c.FreeEnabled);
    }
}

TEST(EditorActionRulesTest, FreeLayoutFollowsTheCollageFlagAndTheShownPage)
{
    TEditorSnapshot s = Book(4, 1);
    // Set on the list entry, after Shown was copied. The two modes are checked as opposites:
    // collage means free.
    s.Pages[1].Collage = true;
    EXPECT_TRUE(Computed(s)[A::ActionLayoutFree].Checked);
    EXPECT_FALSE(Computed(s)[A::ActionLayoutFixed].Checked);
    // A fixed layout mode on the shown page outweighs the collage flag, which is still set on the
    // list entry, so both check marks swap.
    s.Shown.FixedLayoutMode = 1;
    EXPECT_FALSE(Computed(s)[A::ActionLayoutFree].Checked);
    EXPECT_TRUE(Computed(s)[A::ActionLayoutFixed].Checked);
}

TEST(EditorActionRulesTest, BackgroundBothSidesIsAlwaysOfferedOnTheCover)
{
    // No background is selected here, and the cover offers the action all the same. The inner page
    // has to wait for BackgroundSelected, which then enables the left and right variants as well.
    TEditorSnapshot cover = Book(4, 0);
    EXPECT_TRUE(Computed(cover)[A::ActionAssignBackgroundBothSides].Enabled);
    TEditorSnapshot inner = Book(4, 1);
    EXPECT_FALSE(Computed(inner)[A::ActionAssignBackgroundBothSides].Enabled);
    inner.BackgroundSelected = true;
    const TActionStates states = Computed(inner);
    EXPECT_TRUE(states[A::ActionAssignBackgroundBothSides].Enabled);
    EXPECT_TRUE(states[A::ActionAssignBackgroundLeft].Enabled);
    EXPECT_TRUE(states[A::ActionAssignBackgroundRight].Enabled);
}

// While the last filter entry is checked, a layout can go to the side of the current print area
// alone: usage 2 leaves Right enabled and turns off Left and the transfer to all pages. With
// another filter the side does not matter.
TEST(EditorActionRulesTest, TheAutomaticLayoutFilterEntryTiesLayoutsToTheCurrentSide)
{
    struct TCase {
        const char* Name;
        bool LastChecked;
        int AreaUsage;
        bool Left;
        bool Right;
        bool ToAll;
    };
    const TCase cases[] = {
        {"plain filter, left area", false, 1, true, true, true},
        {"automatic entry, left area", true, 1, true, false, false},
        {"automatic entry, right area", true, 2, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = Book(4, 1);
        // One layout is selected in every case, so the differences come from the filter entry and
        // the area.
        s.LayoutSelectedCount = 1;
        s.LayoutFilterLastChecked = c.LastChecked;
        s.PrintArea.UsageBits = c.AreaUsage;
        const TActionStates states = Computed(s);
        EXPECT_EQ(states[A::ActionAssignLayoutLeft].Enabled, c.Left);
        EXPECT_EQ(states[A::ActionAssignLayoutRight].Enabled, c.Right);
        EXPECT_EQ(states[A::ActionTransferLayoutToAll].Enabled, c.ToAll);
    }
}

TEST(EditorActionRulesTest, LayoutToAllNeedsSidesWithinOneMillimetre)
{
    TEditorSnapshot s = Book(4, 1);
    s.LayoutSelectedCount = 1;
    s.SelectedLayoutInnerLeft = QRectF(10, 10, 100, 200);
    // The right edge is x plus width, 111 against 110, and the left edge 11 against 10. A distance
    // of exactly 1 is therefore still accepted.
    s.SelectedLayoutInnerRight = QRectF(11, 10, 100, 200); // left and right edges 1 mm apart
    EXPECT_TRUE(Computed(s)[A::ActionTransferLayoutToAll].Enabled);
    // The bottom edges are now at 211.5 and 210. This 1.5 is over the limit although the other
    // three edges agree.
    s.SelectedLayoutInnerRight = QRectF(10, 10, 100, 201.5);
    EXPECT_FALSE(Computed(s)[A::ActionTransferLayoutToAll].Enabled);
}

// Editing takes exactly one selected element. Emptying and resetting pictures also works on
// several pictures, but a text among them blocks it, whichever element is current.
TEST(EditorActionRulesTest, MixedSelectionsDisableSingleElementActions)
{
    struct TCase {
        const char* Name;
        TEditorAreaKind Current;
        std::vector<TEditorAreaKind> Selection;
        bool Edit;
        bool TextEmpty;
        bool PictureEmptyAndReset;
    };
    const TCase cases[] = {
        {"one picture", TEditorAreaKind::Picture, {TEditorAreaKind::Picture}, true, false, true},
        {"one text", TEditorAreaKind::Text, {TEditorAreaKind::Text}, true, true, false},
        {"text and picture, picture current", TEditorAreaKind::Picture, {TEditorAreaKind::Text, TEditorAreaKind::Picture}, false, false, false},
        {"text and picture, text current", TEditorAreaKind::Text, {TEditorAreaKind::Picture, TEditorAreaKind::Text}, false, false, false},
        {"two pictures", TEditorAreaKind::Picture, {TEditorAreaKind::Picture, TEditorAreaKind::Picture}, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = Book(4, 1);
        s.HasElement = true;
        s.Element.Kind = c.Current;
        // The photo, the editable label and the text line are given to every case, whatever its
        // kind, so that an action is disabled because of the selection and not because the element
        // lacks something.
        s.Element.HasPhoto = true;
        s.Element.LabelEditable = true;
        s.Element.TextLineCount = 1;
        s.Selection = c.Selection;
        const TActionStates states = Computed(s);
        EXPECT_EQ(states[A::ActionGraphicEdit].Enabled, c.Edit);
        EXPECT_EQ(states[A::ActionTextEmpty].Enabled, c.TextEmpty);
        EXPECT_EQ(states[A::ActionPictureEmpty].Enabled, c.PictureEmptyAndReset);
        EXPECT_EQ(states[A::ActionPictureReset].Enabled, c.PictureEmptyAndReset);
    }
}

// The check of the selected texts against a slot's default font, counting its questions.
class TCountingFontCheck : public ISelectedTextsFontCheck {
public:
    // The method is const, hence the mutable counters. Each question adds one entry to Slots, so
    // its length equals Asked and its values tell which font slot the rule asked about, in order.
    bool DefaultFontCoversSelectedTexts(bool clientRendering) const override
    {
        ++Asked;
        Slots.push_back(clientRendering);
        return Covered;
    }
    // The answer handed back to the rule; a test sets it before the update runs.
    bool Covered = false;
    mutable int Asked = 0;
    mutable std::vector<bool> Slots;
};

// With the check off, the font is accepted without a question even though Covered is false. With
// it on, exactly one question is asked, and the partial transfer decides about which slot.
TEST(EditorActionRulesTest, DefaultFontNeedsGlyphsForTheSelectedTextsOnlyWhenChecked)
{
    struct TCase {
        const char* Name;
        bool Check;
        bool Covered;
        bool Partial;
        bool Enabled;
        std::vector<bool> SlotsAsked; // true: the client-rendering slot
    };
    const TCase cases[] = {
        {"check off", false, false, false, true, {}},
        {"check on, glyph missing", true, false, false, false, {false}},
        {"check on, all glyphs", true, true, false, true, {false}},
        {"partial transfer uses the client-rendering font", true, true, true, true, {true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = Book(4, 1);
        s.HasElement = true;
        s.Element.Kind = TEditorAreaKind::Text;
        s.Selection = {TEditorAreaKind::Text};
        // The blanks around the tag are deliberate test input: they must not keep the action from
        // being enabled. A value made of blanks alone counts as no font, as the next test shows.
        s.DefaultPBFont = QStringLiteral(" <font name=\"Arial\"/> ");
        s.DefaultPBFontClientRendering = QStringLiteral("<font name=\"Tahoma\"/>");
        s.PartialTransfer = c.Partial;
        s.FontCompatibilityCheck = c.Check;
        // A new check for each case, so Slots starts empty. The snapshot gets a plain pointer to
        // this local, which therefore has to live until Computed returns.
        TCountingFontCheck check;
        check.Covered = c.Covered;
        s.TextFontCheck = &check;
        EXPECT_EQ(Computed(s)[A::ActionLabelSetDefaultFont].Enabled, c.Enabled);
        // Comparing the whole list catches a second question as well as one about the wrong slot.
        EXPECT_EQ(check.Slots, c.SlotsAsked);
    }
}

TEST(EditorActionRulesTest, DefaultFontCheckNeverRunsWithoutASelectedText)
{
    TEditorSnapshot s = Book(4, 1);
    s.DefaultPBFont = QStringLiteral("<font name=\"Arial\"/>");
    s.FontCompatibilityCheck = true;
    TCountingFontCheck check;
    // The check would say yes, so each disabled result below must come from the lack of a selected
    // text or of a font.
    check.Covered = true;
    s.TextFontCheck = &check;
    EXPECT_FALSE(Computed(s)[A::ActionLabelSetDefaultFont].Enabled);
    s.HasElement = true; // a picture
    // The snapshot is changed step by step: first no element, then a picture, then a text with a
    // blank font. Each step keeps what the earlier ones set.
    s.Selection = {TEditorAreaKind::Picture};
    EXPECT_FALSE(Computed(s)[A::ActionLabelSetDefaultFont].Enabled);
    s.Element.Kind = TEditorAreaKind::Text;
    s.Selection = {TEditorAreaKind::Text};
    s.DefaultPBFont = QStringLiteral("   ");
    EXPECT_FALSE(Computed(s)[A::ActionLabelSetDefaultFont].Enabled);
    // Counts over all three updates above, since they share one check object.
    EXPECT_EQ(check.Asked, 0);
}

// A copied double page needs a target that covers both sides, either two areas {1, 2} or one area
// {4}. A copied print area also fits a single page.
TEST(EditorActionRulesTest, PastePageAfterACopiedDoublePage)
{
    TFakeClipboard clipboard;
    clipboard.Formats = {kClipboardFormatPrintDef};
    struct TCase {
        const char* Name;
        bool CopiedDouble;
        std::vector<int> Areas;
        int PageUsage;
        bool Enabled;
    };
    const TCase cases[] = {
        {"double page copied onto a spread", true, {1, 2}, 4, true},
        {"double page copied onto one double area", true, {4}, 4, true},
        {"double page copied onto a single page", true, {1}, 1, false},
        {"print area copied onto a single page", false, {1}, 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Page 2 of 5 is neither the cover nor the last entry, two positions with paste rules of
        // their own that are tested separately below.
        TEditorSnapshot s = Book(5, 2);
        s.Clipboard = &clipboard;
        s.CopiedDouble = c.CopiedDouble;
        s.Pages[2].PrintAreaUsage = c.Areas;
        s.Pages[2].UsageBits = c.PageUsage;
        EXPECT_EQ(Computed(s)[A::ActionPastePage].Enabled, c.Enabled);
    }
}

// The steps build on one snapshot, each adding a condition that flips the result: the format,
// content in the target, room for a new page, and a fixed layout, which blocks even when there is
// room.
TEST(EditorActionRulesTest, PastePageNeedsRoomAndTheFormat)
{
    TFakeClipboard clipboard;
    TEditorSnapshot s = Book(5, 2);
    s.Clipboard = &clipboard;
    EXPECT_FALSE(Computed(s)[A::ActionPastePage].Enabled); // no page on the clipboard
    clipboard.Formats = {kClipboardFormatPrintDef};
    EXPECT_TRUE(Computed(s)[A::ActionPastePage].Enabled);
    s.PrintArea.HasContent = true; // the target has content and the book no empty last spread
    EXPECT_FALSE(Computed(s)[A::ActionPastePage].Enabled);
    s.RoomForNewPage = true;
    EXPECT_TRUE(Computed(s)[A::ActionPastePage].Enabled);
    s.Pages[2].FixedLayout = true;
    EXPECT_FALSE(Computed(s)[A::ActionPastePage].Enabled);
    // A new snapshot, because the one above now carries a fixed layout that would hide the rule
    // for the last entry.
    TEditorSnapshot last = Book(5, 4);
    last.Clipboard = &clipboard;
    last.Pages[4].Empty = false;
    EXPECT_FALSE(Computed(last)[A::ActionPastePage].Enabled); // the last entry takes a page only when empty
    // The format is still on the clipboard, so here it is the cover that refuses the page.
    TEditorSnapshot cover = Book(5, 0);
    cover.Clipboard = &clipboard;
    EXPECT_FALSE(Computed(cover)[A::ActionPastePage].Enabled);
}

// The rules move the selection one entry up when the book has more pages than the selected size
// allows. Expected is -1 when no move is asked for: for a book that fits, at the last size, while
// the list is open, or with nothing selected.
TEST(EditorActionRulesTest, TheSizeComboMovesToTheNextSizeWhenTheBookOutgrowsIt)
{
    struct TCase {
        const char* Name;
        int Index;
        int Count;
        bool Dropped;
        int SelectedMax;
        int Expected;
    };
    const TCase cases[] = {
        {"outgrown", 0, 3, false, 24, 1},
        {"fits", 0, 3, false, 26, -1},
        {"last size", 2, 3, false, 24, -1},
        {"dropped down", 0, 3, true, 24, -1},
        {"no selection", -1, 3, false, 24, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // 26 against a maximum of 24 asks for index 1, while a maximum of exactly 26 still fits.
        TEditorSnapshot s = Book(14, 1); // 26 pages
        s.SizeComboIndex = c.Index;
        s.SizeComboCount = c.Count;
        s.SizeComboDropped = c.Dropped;
        s.SelectedSizeMaxPageCount = c.SelectedMax;
        TActionStates states = TActionStates::Initial();
        // The new index comes back in the effects. The snapshot is passed as const, so the rules
        // can only ask for the change and leave it to the caller.
        EXPECT_EQ(UpdateEditorActions(s, states).SelectSizeIndex, c.Expected);
    }
}

// The last spread stays out of the count. With 3 and 4 empty, 10 - 4 = 6 pages reach the smaller
// size. With 4 alone, 10 - 2 = 8 pages still need the larger one, so there is nothing to gain. An
// empty spread between full ones enables the action even though 8 pages remain.
TEST(EditorActionRulesTest, PageCountOptimisationFindsInnerAndTrailingEmptyPages)
{
    // Six entries: cover, spreads 1-4, last spread 5; 10 pages. Sizes: up to 6 and up to 12 pages.
    struct TCase {
        const char* Name;
        std::vector<bool> Content; // entries 1..5
        bool Enabled;
    };
    const TCase cases[] = {
        {"all full", {true, true, true, true, true}, false},
        {"an inner empty spread", {true, true, false, true, true}, true},
        {"two trailing empty spreads fit the small size", {true, true, false, false, false}, true},
        {"one trailing empty spread does not", {true, true, true, false, false}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = Book(6, 1);
        // The offset skips the cover. Only HasContent changes; Empty stays true from Spread(), so
        // the outcomes follow from HasContent.
        for (size_t i = 0; i < c.Content.size(); ++i)
            s.Pages[i + 1].HasContent = c.Content[i];
        s.Sizes = {{2, 6}, {8, 12}};
        s.CanOptimizePageCount = true;
        EXPECT_EQ(Computed(s)[A::ActionPageCountOptimization].Enabled, c.Enabled);
        // Repeated for every case: without this permission the action is off, whatever the pages
        // look like.
        s.CanOptimizePageCount = false;
        EXPECT_FALSE(Computed(s)[A::ActionPageCountOptimization].Enabled);
    }
}

// Usage 0 and 1 leave insertion open, 2 and 4 lock it. 5 contains both 1 and 4, and the 4 is
// enough to lock.
TEST(EditorActionRulesTest, ARightPageAreaLocksInsertion)
{
    struct TCase {
        int Usage;
        bool Locked;
    };
    const TCase cases[] = {{0, false}, {1, false}, {2, true}, {4, true}, {5, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Usage);
        TEditorSnapshot s = Book(4, 1);
        // The collage page and the three source pictures are the same in every case, so the usage
        // alone makes the difference.
        s.Pages[1].Collage = true;
        s.SourcePictureCount = 3;
        s.PrintArea.UsageBits = c.Usage;
        const TActionStates states = Computed(s);
        EXPECT_EQ(states[A::ActionAddPictures].Enabled, !c.Locked);
        EXPECT_EQ(states[A::ActionInsertSelectedPictures].Enabled, !c.Locked);
        EXPECT_EQ(states[A::ActionTextInsert].Enabled, !c.Locked);
        EXPECT_EQ(states[A::ActionPictureAreaInsertFromPopup].Enabled, !c.Locked);
    }
}

// The cover cannot use the mode, so the check mark is cleared and the caller is asked to switch it
// off in the area too. On a spread the check mark keeps showing the area's state even while the
// action is disabled.
TEST(EditorActionRulesTest, AutomaticLayoutToggleOnCoverAndInnerPages)
{
    TEditorSnapshot cover = Book(4, 0);
    cover.PrintArea.OstrevoEnabled = true;
    TActionStates states = TActionStates::Initial();
    TActionUpdateEffects effects = UpdateEditorActions(cover, states);
    EXPECT_FALSE(states[A::ActionToggleOstrevoMode].Enabled);
    EXPECT_FALSE(states[A::ActionToggleOstrevoMode].Checked);
    // The rules report this as an effect because they cannot write to the const snapshot; the
    // caller has to act on it, or the area would disagree with the action.
    EXPECT_TRUE(effects.SwitchOffAreaOstrevo);

    TEditorSnapshot spread = Book(4, 1);
    spread.PrintArea.UsageBits = 4; // one area across the spread
    spread.PrintArea.OstrevoEnabled = true;
    states = TActionStates::Initial();
    effects = UpdateEditorActions(spread, states);
    EXPECT_FALSE(states[A::ActionToggleOstrevoMode].Enabled);
    EXPECT_TRUE(states[A::ActionToggleOstrevoMode].Checked);
    EXPECT_FALSE(effects.SwitchOffAreaOstrevo);
    // Computed starts from fresh states, so this one flag is all that separates the enabled result
    // from the disabled one above.
    spread.OstrevoAvailable = true;
    EXPECT_TRUE(Computed(spread)[A::ActionToggleOstrevoMode].Enabled);
}

TEST(EditorActionRulesTest, CollageToggleOfDesignedProductsAsksForTheToolTabsOnChange)
{
    TEditorSnapshot s = Product(2, 1);
    // Product() leaves this unset, and the frame count below belongs to the print area.
    s.HasPrintArea = true;
    s.PrintArea.PictureFrameCount = 1;
    TActionStates states = TActionStates::Initial();
    states[A::ActionToggleCollageMode].Checked = false; // not yet following a free page
    // The order counts. The first run corrects the check mark and asks for the tab update; the
    // second starts from the corrected states and must not ask again, which keeps repeated updates
    // from running the tab update each time.
    EXPECT_TRUE(UpdateEditorActions(s, states).RunToolTabUpdate);
    EXPECT_TRUE(states[A::ActionToggleCollageMode].Checked);
    EXPECT_FALSE(UpdateEditorActions(s, states).RunToolTabUpdate); // in step now
    EXPECT_FALSE(states[A::ActionToggleQuillmarProductsMode].Enabled);
    EXPECT_TRUE(states[A::ActionToggleQuillmarProductsMode].Checked); // fewer than two frames
}

// In each case exactly one of the two actions is visible. What the clipboard offers decides first;
// if it offers nothing, a selection brings up the element paste and no selection the page paste.
TEST(EditorActionRulesTest, ClipboardPasteChoosesBetweenElementsAndPages)
{
    struct TCase {
        const char* Name;
        QByteArray Format;
        bool Selection;
        bool PasteVisible;
        bool PastePageVisible;
    };
    const TCase cases[] = {
        {"elements on the clipboard", kClipboardFormatLabel, false, true, false},
        {"a page on the clipboard", kClipboardFormatPrintDef, false, false, true},
        {"nothing, no selection", "", false, false, true},
        {"nothing, a selection", "", true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeClipboard clipboard;
        // A case without a format leaves the set empty, so every HasFormat question is answered
        // with no.
        if (!c.Format.isEmpty())
            clipboard.Formats = {c.Format};
        TEditorSnapshot s = Book(5, 2);
        s.Clipboard = &clipboard;
        if (c.Selection) {
            s.HasElement = true;
            s.Selection = {TEditorAreaKind::Picture};
        }
        const TActionStates states = Computed(s);
        EXPECT_EQ(states[A::ActionClipboardPaste].Visible, c.PasteVisible);
        EXPECT_EQ(states[A::ActionPastePage].Visible, c.PastePageVisible);
    }
}

TEST(EditorActionRulesTest, ClipboardActionsAreBlockedOnLockedPages)
{
    TFakeClipboard clipboard;
    clipboard.Formats = {kClipboardFormatMulti};
    struct TCase {
        const char* Name;
        // Lambdas without captures convert to a plain function pointer, so each row can carry its
        // own change to the snapshot.
        void (*Change)(TEditorSnapshot&);
        bool Enabled;
    };
    const TCase cases[] = {
        {"free page", [](TEditorSnapshot&) {}, true},
        {"fixed layout mode", [](TEditorSnapshot& s) { s.Shown.FixedLayoutMode = 2; }, false},
        {"fixed print area", [](TEditorSnapshot& s) { s.PrintArea.Fixed = true; }, false},
        {"locked cover", [](TEditorSnapshot& s) { s.Shown.Cover = true; s.CoverEditable = false; }, false},
        {"fixed layout", [](TEditorSnapshot& s) { s.Shown.FixedLayout = true; }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = Book(5, 2);
        s.Clipboard = &clipboard;
        s.HasElement = true;
        s.Selection = {TEditorAreaKind::Picture};
        // Applied last, so it overrides the usable defaults set above. The changes go to Shown,
        // the print area or the cover flag, not to the page list.
        c.Change(s);
        TActionStates states = TActionStates::Initial();
        // Called directly instead of through Computed, so no other rule of the full update can
        // influence the result.
        UpdateClipboardActions(s, states);
        EXPECT_EQ(states[A::ActionClipboardCopy].Enabled, c.Enabled);
        EXPECT_EQ(states[A::ActionClipboardPaste].Enabled, c.Enabled);
    }
    // A vector panel in the selection cannot be copied.
    TEditorSnapshot s = Book(5, 2);
    // One Panel is enough to block cutting, although the Picture beside it could be cut.
    s.Selection = {TEditorAreaKind::Picture, TEditorAreaKind::Panel};
    TActionStates states = TActionStates::Initial();
    UpdateClipboardActions(s, states);
    EXPECT_FALSE(states[A::ActionClipboardCut].Enabled);
}

TEST(EditorActionRulesTest, EmptyLeftAndRightSwapForRightToLeftBooks)
{
    TEditorSnapshot s = Book(4, 1);
    s.Pages[1].UsageBits = 1; // a single left page
    s.Pages[1].PrintAreaUsage = {1};
    TActionStates states = Computed(s);
    EXPECT_TRUE(states[A::ActionEmptyLeftPageContent].Enabled);
    EXPECT_FALSE(states[A::ActionEmptyRightPageContent].Enabled);
    // Only the reading direction changes. The same area with usage 1 now counts as the right page,
    // so the two actions trade places.
    s.ReadingRightToLeft = true;
    states = Computed(s);
    EXPECT_FALSE(states[A::ActionEmptyLeftPageContent].Enabled);
    EXPECT_TRUE(states[A::ActionEmptyRightPageContent].Enabled);
}

// One area across the spread can be separated and exactly one left and one right area can be
// joined. A single left page and a list of three areas allow neither.
TEST(EditorActionRulesTest, SeparateAndJoinExcludeEachOther)
{
    struct TCase {
        std::vector<int> Areas;
        bool Separate;
        bool Join;
    };
    const TCase cases[] = {{{4}, true, false}, {{1, 2}, false, true}, {{1}, false, false}, {{1, 2, 2}, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Areas.size());
        TEditorSnapshot s = Book(4, 1);
        s.Pages[1].PrintAreaUsage = c.Areas;
        const TActionStates states = Computed(s);
        EXPECT_EQ(states[A::ActionSeparatePages].Enabled, c.Separate);
        EXPECT_EQ(states[A::ActionJoinPages].Enabled, c.Join);
    }
}

// The first two arguments are the position and the number of commands. -1 of 0 allows nothing, 0
// of 2 has one command behind it to undo and one ahead to redo, and 1 of 2 is the end, so redo is
// off.
TEST(EditorActionRulesTest, UndoRedoStatesAndHints)
{
    TActionStates states = TActionStates::Initial();
    UpdateUndoRedoActions(-1, 0, "Undo %s", "last command", "Redo %s", "command", states);
    EXPECT_FALSE(states[A::ActionUndo].Enabled);
    EXPECT_FALSE(states[A::ActionRedo].Enabled);
    // The percent sign in the command name must survive, so the name has to be inserted as plain
    // text and not read as part of the %s pattern.
    UpdateUndoRedoActions(0, 2, "Undo %s", "Move 50% up", "Redo %s", "Delete", states);
    EXPECT_TRUE(states[A::ActionUndo].Enabled);
    EXPECT_EQ(states[A::ActionUndo].Hint, QStringLiteral("Undo Move 50% up"));
    EXPECT_TRUE(states[A::ActionRedo].Enabled);
    EXPECT_EQ(states[A::ActionRedo].Hint, QStringLiteral("Redo Delete"));
    UpdateUndoRedoActions(1, 2, "Undo %s", "Delete", "Redo %s", "x", states);
    EXPECT_FALSE(states[A::ActionRedo].Enabled);
    EXPECT_EQ(states[A::ActionRedo].Hint, QStringLiteral("Redo Delete")); // a disabled action keeps its hint
}

TEST(EditorActionRulesTest, SmallUpdateRoutines)
{
    // State 0 offers activation, 1 deactivation and 2 both.
    const struct {
        int State;
        bool Activate;
        bool Deactivate;
    } ostrevo[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    for (const auto& c : ostrevo) {
        SCOPED_TRACE(c.State);
        TActionStates states = TActionStates::Initial();
        UpdateOstrevoAllPagesActions(c.State, states);
        EXPECT_EQ(states[A::ActionActivateOstrevoForAllPages].Enabled, c.Activate);
        EXPECT_EQ(states[A::ActionDeactivateOstrevoForAllPages].Enabled, c.Deactivate);
    }

    TActionStates states = TActionStates::Initial();
    UpdateTextSizeActions(false, false, false, states);
    EXPECT_TRUE(states[A::ActionTextSizeBigger].Enabled); // no print area: unchanged
    // With a print area the other two flags are passed on, the second argument to Bigger and the
    // third to Smaller.
    UpdateTextSizeActions(true, false, true, states);
    EXPECT_FALSE(states[A::ActionTextSizeBigger].Enabled);
    EXPECT_TRUE(states[A::ActionTextSizeSmaller].Enabled);

    TEditorSnapshot book = Book(2, 1);
    book.OwnPicturesAsBackgrounds = book.FreeLayoutSupport = true;
    UpdateTransferActionVisibility(book, states);
    EXPECT_TRUE(states[A::ActionAssignLayoutLeft].Visible);
    EXPECT_FALSE(states[A::ActionTransferLayout].Visible);
    EXPECT_TRUE(states[A::ActionTransferPicToBkGnd].Visible);
    EXPECT_TRUE(states[A::ActionTransferPicToBkGndToAll].Visible);
    TEditorSnapshot single = Product(1, 0);
    single.OwnPicturesAsBackgrounds = true;
    // Uses the states left by the book above, where the picture-to-background action became
    // visible, so the checks below also prove that an update hides actions again.
    UpdateTransferActionVisibility(single, states);
    EXPECT_FALSE(states[A::ActionAssignBackgroundBothSides].Visible);
    EXPECT_TRUE(states[A::ActionTransferLayout].Visible);
    EXPECT_FALSE(states[A::ActionTransferLayoutToAll].Visible);
    EXPECT_FALSE(states[A::ActionTransferPicToBkGnd].Visible); // no free layout support
}

// Individual support shows both the single action and the one for all, whole-book support just the
// latter. With the interface off both are hidden, whatever is supported.
TEST(EditorActionRulesTest, BackendImageOptimisationActions)
{
    struct TCase {
        const char* Name;
        TBioSupport Support;
        bool Ui;
        bool Single;
        bool ForAll;
    };
    const TCase cases[] = {
        {"individual", TBioSupport::Indiv, true, true, true},
        {"whole book only", TBioSupport::All, true, false, true},
        {"unsupported", TBioSupport::Off, true, false, false},
        {"interface off", TBioSupport::Indiv, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorSnapshot s = Book(4, 1);
        s.HasElement = true;
        s.Selection = {TEditorAreaKind::Picture};
        s.Element.BioOn = true;
        s.BioSupport = c.Support;
        s.BioUiActivated = c.Ui;
        const TActionStates states = Computed(s);
        EXPECT_EQ(states[A::ActionActivateBIO].Visible, c.Single);
        EXPECT_EQ(states[A::ActionActivateBIOForAll].Visible, c.ForAll);
        // The check marks follow the element's BioOn flag in all four cases, even where the
        // actions are hidden.
        EXPECT_TRUE(states[A::ActionActivateBIO].Checked);
        EXPECT_FALSE(states[A::ActionDeactivateBIO].Checked);
    }
}

} // namespace
} // namespace woc::test
