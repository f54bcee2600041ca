/*
 * Turns a snapshot of the photo book editor into the enabled, visible and checked states of its
 * actions. A table built from the action list gives the starting states, and UpdateEditorActions
 * then runs the rule groups one after another on the same TActionStates. The groups share the
 * terms that ComputeTerms derives from the snapshot. Their order matters, because later rules read
 * earlier results: the clipboard rules read the page paste state, and picture area handling copies
 * the outcome of the remove or the empty action. Requests that a state cannot express go out
 * through TActionUpdateEffects. The smaller update functions at the end set a few actions from
 * their arguments alone.
 */
#include "editor/photobook/editor_action_rules.h"

#include <algorithm>
#include <cmath>

namespace woc {

// Each list entry becomes one table row: the action name is turned into a string, and the scope is
// completed to an enumerator of TActionShortcutScope. The rows keep the order of the list.
#define WOC_EDITOR_ACTION_SPEC(name, category, caption, hint, shortcut, handler, scope, flags) \
    TEditorActionSpec{#name, category, caption, hint, shortcut, handler, TActionShortcutScope::scope, uint8_t(flags)},
const std::array<TEditorActionSpec, kEditorActionCount> kEditorActionTable = {{WOC_EDITOR_ACTIONS(WOC_EDITOR_ACTION_SPEC)}};
#undef WOC_EDITOR_ACTION_SPEC

// A change in the number of actions stops the build here until the figure is adjusted too.
static_assert(kEditorActionCount == 101, "the editor has 101 actions");

// Enabled is not set from the table, so an action starts enabled through the default in
// TActionState. Table and states are walked with the same index, so row i must describe the action
// whose enumerator has the value i.
TActionStates TActionStates::Initial()
{
    TActionStates states;
    for (size_t i = 0; i < states.Items.size(); ++i) {
        const TEditorActionSpec& spec = kEditorActionTable[i];
        states.Items[i].Visible = (spec.Flags & eafHidden) == 0;
        states.Items[i].Checked = (spec.Flags & eafChecked) != 0;
        states.Items[i].Hint = QString::fromUtf8(spec.Hint);
    }
    return states;
}

namespace {

using A = TEditorAction;

// True as soon as one print area carries the bit; a page without print areas gives false.
bool HasAreaWithBit(const TPageFacts& page, int bit)
{
    return std::any_of(page.PrintAreaUsage.begin(), page.PrintAreaUsage.end(), [bit](int usage) { return (usage & bit) != 0; });
}

// The terms every rule group reads, computed once per update.
struct TTerms {
    // Points into the snapshot's page list, so the terms must not outlive the snapshot or a change
    // to its Pages.
    const TPageFacts* P = nullptr;
    bool FreeLayout = false;
    bool SingleAreaFixed = false;
    bool PictureSelected = false;
    bool MultiSelect = false;
    bool SameKind = true;
    bool SideLocked = false;
    bool PanelInSel = false;
    bool OnlyLabels = true;
};

// The caller must have checked that CurrentPageIndex lies inside Pages, since the index is used
// here without a test.
TTerms ComputeTerms(const TEditorSnapshot& s)
{
    TTerms t;
    t.P = &s.Pages[size_t(s.CurrentPageIndex)];
    const TPageFacts& d = s.Shown;
    // Collage comes from the page list entry, while both fixed layout values come from the page
    // the designer shows.
    t.FreeLayout = t.P->Collage && d.FixedLayoutMode == 0 && !d.FixedLayout;
    t.SingleAreaFixed = t.P->PrintAreaUsage.size() == 1 && s.FixedLayoutSupport;
    t.PictureSelected = s.HasElement && s.Element.Kind == TEditorAreaKind::Picture;
    t.MultiSelect = s.Selection.size() > 1;
    // Without a current element, or with an empty selection, this stays true, so rules that use it
    // test for the element themselves.
    t.SameKind = !s.HasElement ||
                 std::all_of(s.Selection.begin(), s.Selection.end(), [&](TEditorAreaKind k) { return k == s.Element.Kind; });
    const int usage = s.PrintArea.UsageBits;
    // Usage 1 is a plain left page and does not lock. Usage 2 (right) locks, and so does 5,
    // because the double page bit is set. Usage 0 never locks.
    const bool plainLeftPage = (usage & 1) != 0 && (usage & 4) == 0;
    t.SideLocked = s.DesignerVisible && s.HasPrintArea && usage != 0 && !plainLeftPage;
    for (const TEditorAreaKind kind : s.Selection) {
        if (kind == TEditorAreaKind::Panel)
            t.PanelInSel = true;
        if (kind != TEditorAreaKind::Text)
            t.OnlyLabels = false;
    }
    return t;
}

// The entry of the size list that fits `pages` with the smallest minimum (the first on a tie).
const TBookSizeFacts* SmallestSizeFor(const std::vector<TBookSizeFacts>& sizes, int pages)
{
    const TBookSizeFacts* best = nullptr;
    for (const TBookSizeFacts& size : sizes)
        if (size.MaxPageCount >= pages && (best == nullptr || size.MinPageCount < best->MinPageCount))
            best = &size;
    return best;
}

// Shrinking makes sense in two cases: an empty page lies before a page with content, or dropping
// the empty pages at the end lets the book fit a smaller size. Documents that are not photo books
// leave early with the optimisation disabled.
void UpdatePageCountOptimization(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const int n = int(s.Pages.size());
    if (!s.IsPhotoBook) {
        states[A::ActionPageCountOptimization].Enabled = false;
        // A fixed layout with at most one print area can take all pictures only when
        // OstrevoAvailable is set; otherwise the action stays enabled.
        const bool restricted = t.P->FixedLayoutMode != 0 && t.P->PrintAreaUsage.size() <= 1;
        states[A::ActionInsertAllPictures].Enabled = restricted ? s.OstrevoAvailable : true;
        return;
    }
    // During the walk below this comes to mean that some later page has content, which is what
    // makes an empty page an inner one.
    bool lastHasContent = n >= 1 && s.Pages[size_t(n - 1)].HasContent;
    int trailingEmpty = 0;
    bool innerEmpty = false;
    if (n - 2 > 1) {
        // Walks backwards from the entry before the last and leaves out entries 0 and 1. With 8
        // entries, content on 2 to 4 and nothing on 5 to 7, entries 6 and 5 are counted, so
        // trailingEmpty is 2. Had entry 7 held content, entry 6 would be an inner gap and the walk
        // would stop there.
        for (int j = n - 2; j >= 2; --j) {
            if (!s.Pages[size_t(j)].HasContent) {
                if (lastHasContent) {
                    innerEmpty = true;
                    break;
                }
                ++trailingEmpty;
            } else {
                lastHasContent = true;
            }
        }
    }
    // An empty entry at the end stands for two book pages. A 30-page book with two of them needs
    // room for 26, and a size with a maximum of 26 then counts as a real reduction, because 26 is
    // below 30.
    const TBookSizeFacts* smallest = SmallestSizeFor(s.Sizes, s.DocumentPageCount - 2 * trailingEmpty);
    const bool canShrink =
        !s.Sizes.empty() && (innerEmpty || (smallest != nullptr && smallest->MaxPageCount < s.DocumentPageCount));
    states[A::ActionPageCountOptimization].Enabled = canShrink && s.CanOptimizePageCount;
    states[A::ActionInsertAllPictures].Enabled = t.P->FixedLayoutMode == 0 && !t.P->FixedLayout;
}

// The two layout mode actions are always checked as opposites. For the background transfer actions
// only the visibility is set here; UpdatePictureAsBackground decides whether they are enabled.
void UpdateLayoutModeActions(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const int i = s.CurrentPageIndex;
    const int n = int(s.Pages.size());
    states[A::ActionTransferBkGnd].Visible = !s.IsPhotoBook;
    states[A::ActionTransferBkGndToAll].Visible = n >= 2 && !(s.IsPhotoBook && t.P->Cover);

    states[A::ActionLayoutFixed].Checked = !t.FreeLayout;
    states[A::ActionLayoutFixed].Enabled = i > 0 || (s.IsPhotoBook && s.CoverEditable);

    states[A::ActionLayoutFree].Checked = t.FreeLayout;
    // For a photo book the free layout needs a page without FixedLayout, and on the first page an
    // editable cover as well. Other document types end up enabled through either branch.
    if ((i == 0 && s.IsPhotoBook && s.CoverEditable && !t.P->FixedLayout) || (i >= 1 && !t.P->FixedLayout))
        states[A::ActionLayoutFree].Enabled = true;
    else
        states[A::ActionLayoutFree].Enabled = !s.IsPhotoBook;
}

// Works out which sides of the current page can take the selected background or layout. The left
// and right actions need a print area on that side and are ruled out when a single area fills the
// double page.
void UpdateAssignActions(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const TPageFacts& p = *t.P;
    const int i = s.CurrentPageIndex;
    const int n = int(s.Pages.size());
    const bool bgSel = s.BackgroundSelected;
    const bool layoutSel = s.LayoutSelectedCount == 1;
    const bool layoutIsDouble = layoutSel && s.SelectedLayoutIsDouble;
    const QRectF& l = s.SelectedLayoutInnerLeft;
    const QRectF& r = s.SelectedLayoutInnerRight;
    // The inner rectangles count as equal while no edge is more than 1 mm apart: left edges at
    // 10.0 and 10.8 match, 10.0 and 11.5 do not. A layout whose sides differ cannot be transferred
    // to all pages.
    const bool sidesDiffer = layoutSel && (std::abs(l.left() - r.left()) > 1 || std::abs(l.top() - r.top()) > 1 ||
                                           std::abs(l.right() - r.right()) > 1 || std::abs(l.bottom() - r.bottom()) > 1);
    // One area over the whole double page has no separate halves, so only the action for both
    // sides can serve it.
    const bool pageSingleDouble = p.IsDouble() && p.PrintAreaUsage.size() == 1;
    const bool hasLeft = HasAreaWithBit(p, 1);
    const bool hasRight = HasAreaWithBit(p, 2);
    const bool filterNotLast = !s.LayoutFilterLastChecked;
    const bool areaLeft = s.HasPrintArea && (s.PrintArea.UsageBits & 1) != 0;
    const bool areaRight = s.HasPrintArea && (s.PrintArea.UsageBits & 2) != 0;

    states[A::ActionAssignBackgroundLeft].Enabled = bgSel && !pageSingleDouble && hasLeft;
    states[A::ActionAssignBackgroundRight].Enabled = bgSel && !pageSingleDouble && hasRight;
    states[A::ActionAssignBackgroundBothSides].Enabled = (bgSel && ((hasLeft && hasRight) || pageSingleDouble)) || p.Cover;

    const bool layoutBase = layoutSel && !p.FixedLayout;
    // While the last filter entry is checked, a side can be assigned only if the current print
    // area covers it.
    states[A::ActionAssignLayoutLeft].Enabled = layoutBase && i >= 1 && hasLeft && !layoutIsDouble && !pageSingleDouble &&
                                                (filterNotLast || areaLeft);
    states[A::ActionAssignLayoutRight].Enabled = layoutBase && i <= n - 1 && hasRight && !layoutIsDouble &&
                                                 !pageSingleDouble && (filterNotLast || areaRight);
    // With the last filter entry checked, both sides can be filled only from a layout that is
    // itself double.
    states[A::ActionAssignLayoutBothSides].Enabled = layoutBase && p.IsDouble() && (filterNotLast || layoutIsDouble);
    states[A::ActionTransferLayoutToAll].Enabled = layoutSel && filterNotLast && !sidesDiffer;
    states[A::ActionTransferCoverLayout].Enabled = s.CoverLayoutSelectedCount == 1;
}

// The caption refresh is requested on each run, whatever the states turn out to be. Inserting the
// selected pictures copies the result for adding pictures, so that one has to be set first.
void UpdatePictureSourceActions(const TEditorSnapshot& s, const TTerms& t, TActionStates& states,
                                TActionUpdateEffects& effects)
{
    states[A::ActionSelectAllThumbs].Enabled = s.SourcePictureCount >= 1 && s.SourceMultiSelect;
    effects.RunSelectionCaptions = true;
    states[A::ActionAddPictures].Enabled = s.SourcePictureCount >= 1 && !t.SideLocked;
    states[A::ActionInsertSelectedPictures].Enabled = states[A::ActionAddPictures].Enabled;
}

// The tests run from cheap to costly. A font name of nothing but spaces counts as none, and when
// the compatibility check is on but no checker was supplied, the answer is no.
bool DefaultFontApplies(const TEditorSnapshot& s)
{
    const QString font = (s.PartialTransfer ? s.DefaultPBFontClientRendering : s.DefaultPBFont).trimmed();
    if (font.isEmpty())
        return false;
    if (!s.FontCompatibilityCheck)
        return true;
    return s.TextFontCheck != nullptr && s.TextFontCheck->DefaultFontCoversSelectedTexts(s.PartialTransfer);
}

// The kind of the current element decides most of these actions, and the selection then narrows
// them. The move and zoom actions combine the designer's own test results with the rule that only
// one area may be selected.
void UpdateElementActions(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const TElementFacts& e = s.Element;
    const bool isPicture = s.HasElement && e.Kind == TEditorAreaKind::Picture;
    const bool isText = s.HasElement && e.Kind == TEditorAreaKind::Text;
    // The whole selection must consist of pictures, but the photo is looked for only in the
    // current element.
    const bool pictureFilled = isPicture && e.HasPhoto && t.SameKind;
    const bool labelEditable = isText && e.LabelEditable;
    const bool panelSel = s.HasElement && e.Kind == TEditorAreaKind::Panel;

    states[A::ActionGraphicEdit].Enabled = (labelEditable || pictureFilled || panelSel) && !t.MultiSelect;
    states[A::ActionPictureReset].Enabled = pictureFilled;
    states[A::ActionPictureEmpty].Enabled = pictureFilled;
    states[A::ActionPictureFitToPhoto].Enabled = pictureFilled && t.FreeLayout;
    states[A::ActionTextEmpty].Enabled = isText && t.SameKind && e.TextLineCount >= 1;
    // The glyph check is the costly one: it runs last, and only for a selected text.
    states[A::ActionLabelSetDefaultFont].Enabled = isText && t.SameKind && !e.FixedFont && DefaultFontApplies(s);

    const bool textInsert = (t.FreeLayout || s.LabelsAllowed) && !t.P->FixedLayout && !t.SideLocked;
    states[A::ActionTextInsert].Enabled = textInsert;
    states[A::ActionTextInsertFromPopup].Enabled = textInsert;

    const bool any = !s.Selection.empty();
    // In a free layout anything but panels can be removed. In other layouts only a selection made
    // up of texts can go, and only if the product allows labels.
    states[A::ActionGraphicRemove].Enabled = any && !t.PanelInSel && (t.FreeLayout || (s.LabelsAllowed && t.OnlyLabels));
    for (const A action : {A::ActionPictureToFront, A::ActionPictureToBack, A::ActionPictureLevelUp, A::ActionPictureLevelDown})
        states[action].Enabled = any && t.FreeLayout;
    states[A::ActionPictureAreaInsertFromPopup].Enabled = t.FreeLayout && !t.SideLocked;

    states[A::ActionPictureMoveUp].Enabled = s.PictureCanMoveUp && !t.MultiSelect;
    states[A::ActionPictureMoveDown].Enabled = s.PictureCanMoveDown && !t.MultiSelect;
    states[A::ActionPictureMoveLeft].Enabled = s.PictureCanMoveLeft && !t.MultiSelect;
    states[A::ActionPictureMoveRight].Enabled = s.PictureCanMoveRight && !t.MultiSelect;
    states[A::ActionPictureZoomIn].Enabled = s.PictureCanZoomIn && !t.MultiSelect;
    states[A::ActionPictureZoomOut].Enabled = s.PictureCanZoomOut && !t.MultiSelect;
}

// Moves on by one entry per update, so a larger gap is closed over several passes. With entry 1 of
// 4 selected, a maximum of 26 and a book of 30 pages, entry 2 is requested. An open list is left
// alone, and the last entry has no successor.
void FollowBookSize(const TEditorSnapshot& s, TActionUpdateEffects& effects)
{
    if (s.SizeComboIndex >= 0 && !s.SizeComboDropped && s.SizeComboCount > 0 &&
        s.SelectedSizeMaxPageCount < s.DocumentPageCount && s.SizeComboIndex < s.SizeComboCount - 1)
        effects.SelectSizeIndex = s.SizeComboIndex + 1;
}

// Decides for the position after the current page, and only for photo books. The first page and
// indexes outside the thumbnail view are refused at once.
bool PageAddEnabled(const TEditorSnapshot& s, const TTerms& t)
{
    const int i = s.CurrentPageIndex;
    const int n = int(s.Pages.size());
    if (!s.IsPhotoBook || i < 1 || i >= s.ThumbCount)
        return false;
    const bool atMax = n >= s.BookMaxPageCount;
    const bool lastIsDouble = s.Pages[size_t(n - 1)].IsDouble();
    // The last double page is the final entry, or the one before it when the book ends on a single
    // page. In a full book a page can be added only while that double page is empty.
    const int lastDouble = lastIsDouble ? n - 1 : n - 2;
    if (atMax && lastDouble >= 0 && !s.Pages[size_t(lastDouble)].Empty)
        return false;
    // With 10 entries, a full book and a single last page, entry 8 is refused because only the
    // single page follows, while entry 7 can still pass. The last test also keeps i + 1 inside the
    // list for the return below.
    if ((i == n - 1 && !lastIsDouble) || (i == n - 2 && !lastIsDouble && atMax) || i >= n - 1)
        return false;
    (void)t;
    return !s.Pages[size_t(i + 1)].Fixed;
}

void UpdatePageActions(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const int i = s.CurrentPageIndex;
    // The first two entries and the last thumbnail can never be removed.
    states[A::ActionPageRemove].Enabled = s.IsPhotoBook && i > 1 && i < s.ThumbCount - 1 && !t.P->Fixed;
    // Without a selected book size the add action keeps the state it had before.
    if (s.SizeComboIndex >= 0)
        states[A::ActionPageAdd].Enabled = PageAddEnabled(s, t);
    states[A::ActionPagePrevious].Enabled = i > 0;
    states[A::ActionPageNext].Enabled = i >= 0 && i < s.ThumbCount - 1;
}

// Needs exactly one selected source picture. Besides the free layout, a page with a single print
// area qualifies when the product supports fixed layouts. The two background transfer actions
// depend only on a selected background.
void UpdatePictureAsBackground(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const bool lockedCover = s.IsPhotoBook && !s.CoverEditable && s.CurrentPageIndex < 1;
    const bool enabled = !lockedCover && (t.FreeLayout || t.SingleAreaFixed) && s.SourceSelectedCount == 1 &&
                         !t.P->FixedLayout && !t.SideLocked;
    states[A::ActionTransferPicToBkGnd].Enabled = enabled;
    states[A::ActionTransferPicToBkGndToAll].Enabled = enabled;
    states[A::ActionTransferBkGnd].Enabled = s.BackgroundSelected;
    states[A::ActionTransferBkGndToAll].Enabled = s.BackgroundSelected;
}

// The actions for a single picture appear only with individual support, while those for all
// pictures appear with any support other than Off. With a picture selected exactly one of the
// single actions is checked; without one, neither is.
void UpdateBioActions(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const bool bioUi = (t.FreeLayout || t.PictureSelected) && s.BioUiActivated && s.BioSupport != TBioSupport::Off;
    const bool bioIndiv = s.BioSupport == TBioSupport::Indiv;
    const bool single = bioUi && bioIndiv && !(s.PartialTransfer && t.FreeLayout) && s.HasElement;
    states[A::ActionActivateBIO].Visible = single;
    states[A::ActionDeactivateBIO].Visible = single;
    states[A::ActionActivateBIOForAll].Visible = bioUi;
    states[A::ActionDeactivateBIOForAll].Visible = bioUi;
    states[A::ActionActivateBIO].Checked = t.PictureSelected && s.Element.BioOn;
    states[A::ActionDeactivateBIO].Checked = t.PictureSelected && !states[A::ActionActivateBIO].Checked;
}

void UpdateDecoAction(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    // With KeepDecoNamed set, a named frame anywhere in the selection keeps the decoration from
    // being removed.
    states[A::ActionRemoveDeco].Enabled =
        t.PictureSelected && s.Element.HasDecoMask && (!s.KeepDecoNamed || !s.NamedFrameInSelection);
    states[A::ActionRemoveDeco].Visible = s.DecoListNotEmpty;
}

// Photo books and other documents use different toggles, so the first branch returns before the
// book rules. Without an attached designer and a current print area, the toggles that depend on
// the area keep their earlier state.
void UpdateLayoutToggles(const TEditorSnapshot& s, TActionStates& states, TActionUpdateEffects& effects)
{
    const TPageFacts& d = s.Shown;
    if (!s.IsPhotoBook) {
        TActionState& collage = states[A::ActionToggleCollageMode];
        // The comparison holds when the old check mark disagrees with the shown page, so it must
        // come before the new value is stored. Mode 0 with an unchecked action gives false ==
        // false and requests the tool tab update; mode 0 with a checked one does not.
        if ((d.FixedLayoutMode != 0) == collage.Checked)
            effects.RunToolTabUpdate = true;
        collage.Checked = d.FixedLayoutMode == 0;
        if (s.DesignerAttached && s.HasPrintArea) {
            TActionState& quillmar = states[A::ActionToggleQuillmarProductsMode];
            quillmar.Enabled = s.OstrevoAvailable && s.PrintArea.PictureFrameCount > 1;
            quillmar.Checked = s.PrintArea.OstrevoEnabled || s.PrintArea.PictureFrameCount < 2;
        }
        return;
    }
    if (!s.DesignerAttached || !s.HasPrintArea || !s.PrintArea.OnPage)
        return;
    TActionState& ostrevo = states[A::ActionToggleOstrevoMode];
    // Covers and fixed pages do not allow this mode, so besides the disabled button the controller
    // is asked to switch it off in the area itself.
    if (d.Cover || d.FixedLayout) {
        ostrevo.Enabled = false;
        effects.SwitchOffAreaOstrevo = true;
        ostrevo.Checked = false;
    } else {
        // Only an area that spans a double page depends on OstrevoAvailable.
        ostrevo.Enabled = (s.PrintArea.UsageBits & 4) == 0 || s.OstrevoAvailable;
        ostrevo.Checked = s.PrintArea.OstrevoEnabled;
    }
}

// Pasting needs page data on the clipboard and a target other than the first page. An occupied
// target is accepted only when the book has room for a new page, and the last page only when it is
// empty.
bool PastePageEnabled(const TEditorSnapshot& s, const TPageFacts& p)
{
    const int i = s.CurrentPageIndex;
    const int n = int(s.Pages.size());
    if (s.Clipboard == nullptr || i == 0 || !s.Clipboard->HasFormat(QLatin1String(kClipboardFormatPrintDef)))
        return false;
    // A copied double page is measured against the whole target page, a copied single page only
    // against the current print area.
    const bool targetHasContent = s.CopiedDouble ? p.HasContent : (s.HasPrintArea && s.PrintArea.HasContent);
    bool enabled;
    if (targetHasContent && !s.RoomForNewPage)
        enabled = false;
    else if (p.FixedLayout)
        enabled = false;
    else if (i == n - 1)
        enabled = p.Empty;
    else
        enabled = true;
    // Runs after the chain above so that it can overrule it: a whole double page does not fit a
    // page whose only area is one side, such as usage 1, but does fit usage 4.
    if (s.CopiedDouble && p.PrintAreaUsage.size() == 1 && (p.PrintAreaUsage.front() & 4) == 0)
        enabled = false;
    return enabled;
}

void UpdateBookPageActions(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    if (!s.IsPhotoBook)
        return;
    const TPageFacts& p = *t.P;
    const bool first = s.CurrentPageIndex == 0;
    // Right-to-left books swap the two side bits, so the action for the left page then tests bit
    // value 2.
    const int leftBit = s.ReadingRightToLeft ? 2 : 1;
    const int rightBit = s.ReadingRightToLeft ? 1 : 2;
    states[A::ActionEmptyLeftPageContent].Enabled = !p.FixedLayout && (p.IsDouble() || (p.UsageBits & leftBit) != 0);
    states[A::ActionEmptyRightPageContent].Enabled = !p.FixedLayout && (p.IsDouble() || (p.UsageBits & rightBit) != 0);

    // Separating needs one area across the double page and joining needs two areas, so both are
    // never enabled together.
    const bool oneSpanningArea = p.PrintAreaUsage.size() == 1 && (p.PrintAreaUsage.front() & 4) != 0;
    states[A::ActionSeparatePages].Enabled = !first && oneSpanningArea;
    states[A::ActionJoinPages].Enabled =
        !first && !states[A::ActionSeparatePages].Enabled && p.PrintAreaUsage.size() == 2;
    states[A::ActionSwapPages].Enabled = !first && p.IsDouble();
    states[A::ActionCutPage].Enabled = !first && !p.FixedLayout;
    states[A::ActionCopyPage].Enabled = !first && !p.FixedLayout;
    // UpdateClipboardActions reads this result, so it has to be set before that function runs. In
    // other documents the state stays as it was.
    states[A::ActionPastePage].Enabled = PastePageEnabled(s, p);
}

void UpdateElementSizing(const TEditorSnapshot& s, const TTerms& t, TActionStates& states)
{
    const bool free = s.Shown.FixedLayoutMode == 0 && !t.P->FixedLayout;
    states[A::ActionElementSmaller].Enabled = s.ElementCanShrink && free;
    states[A::ActionElementBigger].Enabled = s.ElementCanGrow && free;
    states[A::ActionElementMoveUp].Enabled = s.ElementCanMoveUp && free;
    states[A::ActionElementMoveDown].Enabled = s.ElementCanMoveDown && free;
    states[A::ActionElementMoveLeft].Enabled = s.ElementCanMoveLeft && free;
    states[A::ActionElementMoveRight].Enabled = s.ElementCanMoveRight && free;
}

} // namespace

// Without a bound designer, a shown page or a valid page index, the states stay untouched and the
// returned effects hold only their defaults, with Handled false. This test also guards the
// unchecked page access in ComputeTerms.
TActionUpdateEffects UpdateEditorActions(const TEditorSnapshot& s, TActionStates& states)
{
    TActionUpdateEffects effects;
    const int i = s.CurrentPageIndex;
    if (i < 0 || !s.DesignerBound || !s.DesignerShowsPage || i >= int(s.Pages.size()))
        return effects;
    const TTerms t = ComputeTerms(s);
    UpdatePageCountOptimization(s, t, states);
    UpdateLayoutModeActions(s, t, states);
    UpdateAssignActions(s, t, states);
    UpdatePictureSourceActions(s, t, states, effects);
    UpdateElementActions(s, t, states);
    FollowBookSize(s, effects);
    UpdatePageActions(s, t, states);
    effects.Handled = true;
    UpdatePictureAsBackground(s, t, states);
    UpdateBioActions(s, t, states);
    UpdateDecoAction(s, t, states);
    UpdateLayoutToggles(s, states, effects);
    effects.SyncOstrevoDropDown = s.HasOstrevoDropDown;
    UpdateBookPageActions(s, t, states);
    UpdateElementSizing(s, t, states);
    // Copies a result from UpdateElementActions, so it must follow that call. Where elements may
    // be removed the action follows removal, otherwise it follows emptying the picture.
    if (s.Shown.FixedLayoutMode == 0 || (s.LabelsAllowed && t.OnlyLabels))
        states[A::ActionPictureAreaHandling].Enabled = states[A::ActionGraphicRemove].Enabled;
    else
        states[A::ActionPictureAreaHandling].Enabled = states[A::ActionPictureEmpty].Enabled;
    const bool rotate =
        t.PictureSelected && !t.P->FixedLayout && s.Element.HasPhoto && s.Shown.FixedLayoutMode == 0;
    states[A::ActionPictureRotateLeft].Enabled = rotate;
    states[A::ActionPictureRotateRight].Enabled = rotate;
    // Comes after UpdateBookPageActions, because the choice between the two paste actions needs
    // the current page paste state.
    UpdateClipboardActions(s, states);
    return effects;
}

// Uses the shown page and the selection instead of the shared terms, so it can run without a valid
// page index. It does rely on the enabled state of the page paste action from an earlier update.
void UpdateClipboardActions(const TEditorSnapshot& s, TActionStates& states)
{
    const TPageFacts& d = s.Shown;
    const bool lockedCover = s.IsPhotoBook && d.Cover && !s.CoverEditable;
    const bool blocked = d.FixedLayoutMode != 0 || lockedCover || (s.HasPrintArea && s.PrintArea.Fixed);
    const bool panelInSel =
        std::any_of(s.Selection.begin(), s.Selection.end(), [](TEditorAreaKind k) { return k == TEditorAreaKind::Panel; });
    const bool copy = !blocked && !s.Selection.empty() && !panelInSel && !d.FixedLayout;
    states[A::ActionClipboardCopy].Enabled = copy;
    states[A::ActionClipboardCut].Enabled = copy;

    bool elementsOnClipboard = false;
    // The clipboard is asked only if the page could accept elements at all; a missing clipboard
    // counts as empty.
    if (!blocked && !d.FixedLayout && s.Clipboard != nullptr)
        elementsOnClipboard = s.Clipboard->HasFormat(QLatin1String(kClipboardFormatMulti)) ||
                              s.Clipboard->HasFormat(QLatin1String(kClipboardFormatPicture)) ||
                              s.Clipboard->HasFormat(QLatin1String(kClipboardFormatLabel));
    TActionState& paste = states[A::ActionClipboardPaste];
    TActionState& pastePage = states[A::ActionPastePage];
    paste.Enabled = elementsOnClipboard;

    const bool noSelection = s.Selection.empty();
    // At most one paste action is visible, and elements win over pages. When neither can be used,
    // a photo book without a selection shows page paste. Both stay hidden if, for example, an area
    // is selected on a cover that is not editable.
    if (paste.Enabled && d.FixedLayoutMode == 0) {
        paste.Visible = true;
        pastePage.Visible = false;
    } else if (pastePage.Enabled && s.IsPhotoBook) {
        paste.Visible = false;
        pastePage.Visible = true;
    } else {
        pastePage.Visible = s.IsPhotoBook && noSelection;
        paste.Visible = !(d.FixedLayoutMode != 0 || lockedCover || (s.IsPhotoBook && noSelection));
    }
}

// Touches visibility only; whether these actions are enabled is left to other rules. Transfers to
// all pages are shown only with more than one page.
void UpdateTransferActionVisibility(const TEditorSnapshot& s, TActionStates& states)
{
    for (const A action : {A::ActionAssignLayoutLeft, A::ActionAssignLayoutRight, A::ActionAssignLayoutBothSides,
                           A::ActionAssignBackgroundLeft, A::ActionAssignBackgroundRight, A::ActionAssignBackgroundBothSides})
        states[action].Visible = s.IsPhotoBook;
    const int n = int(s.Pages.size());
    states[A::ActionTransferLayout].Visible = !s.IsPhotoBook;
    states[A::ActionTransferLayoutToAll].Visible = n > 1;
    const bool ownPictures = s.OwnPicturesAsBackgrounds && s.FreeLayoutSupport;
    states[A::ActionTransferPicToBkGnd].Visible = ownPictures;
    states[A::ActionTransferPicToBkGndToAll].Visible = ownPictures && n > 1;
}

// The position is the index of the last applied command, with -1 for none. With 3 commands,
// position 2 allows only undo and -1 only redo; an empty buffer gives -1 < -1, so both are
// disabled. A disabled action keeps its previous hint.
void UpdateUndoRedoActions(int position, int count, const QString& undoFormat, const QString& undoCaption,
                           const QString& redoFormat, const QString& redoCaption, TActionStates& states)
{
    TActionState& undo = states[A::ActionUndo];
    TActionState& redo = states[A::ActionRedo];
    undo.Enabled = position >= 0;
    redo.Enabled = position < count - 1;
    // The formats are resource texts; arg() keeps a '%' inside a caption as it is.
    if (undo.Enabled)
        undo.Hint = QString(undoFormat).replace(QLatin1String("%s"), QLatin1String("%1")).arg(undoCaption);
    if (redo.Enabled)
        redo.Hint = QString(redoFormat).replace(QLatin1String("%s"), QLatin1String("%1")).arg(redoCaption);
}

// A mixed state enables both actions, since each still has areas to change. Values other than 0, 1
// and 2 disable both.
void UpdateOstrevoAllPagesActions(int state, TActionStates& states)
{
    states[A::ActionActivateOstrevoForAllPages].Enabled = state == 0 || state == 2;
    states[A::ActionDeactivateOstrevoForAllPages].Enabled = state == 1 || state == 2;
}

void UpdateTextSizeActions(bool hasPrintArea, bool canBigger, bool canSmaller, TActionStates& states)
{
    // The early return leaves both actions as they were instead of disabling them.
    if (!hasPrintArea)
        return;
    states[A::ActionTextSizeBigger].Enabled = canBigger;
    states[A::ActionTextSizeSmaller].Enabled = canSmaller;
}

void UpdateHomePrintAction(bool directPrintingEnabled, TActionStates& states)
{
    states[A::ActionHomePrint].Enabled = directPrintingEnabled;
    states[A::ActionHomePrint].Visible = directPrintingEnabled;
}

void UpdateDebugActions(bool debugMode, TActionStates& states)
{
    states[A::ActionSaveAsReduced].Visible = debugMode;
    states[A::ActionINTERNALQSRenderToBitmap].Visible = debugMode;
}

} // namespace woc
