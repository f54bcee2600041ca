#pragma once
// The rules that decide which editor actions are enabled, checked and visible, written as pure
// functions from a snapshot of the editor to the action states. The controller fills the snapshot
// from its document, designer and views once per idle pass and applies the states to the
// QActions; the tests feed snapshots directly.
//
// The rules read the states they change (a rule may leave an action as it was, or follow another
// action's outcome), so each routine updates a TActionStates in place. Side effects the rules ask
// of the controller (select the next book size, run the tool tab update, switch off the current
// print area's automatic layout) come back in TActionUpdateEffects.
//
// Usage bits of pages and print areas: bit 0 (1) left page, bit 1 (2) right page, bit 2 (4)
// double page.

#include "editor/commands/clipboard_port.h"
#include "editor/photobook/editor_action_list.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace woc {

// The private clipboard formats the editor's clipboard actions test for are those the clipboard
// commands write (kClipboardFormat*, editor/commands/clipboard_port.h).

// Whether the default font of a slot has glyphs for every character of every selected text. The
// rules ask it only when the other conditions of the default-font action hold: it reads glyphs.
class ISelectedTextsFontCheck {
public:
    virtual ~ISelectedTextsFontCheck() = default;
    // `clientRendering`: the slot of documents the lab renders from their definition.
    virtual bool DefaultFontCoversSelectedTexts(bool clientRendering) const = 0;
};

struct TActionState {
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    QString Hint;
    bool operator==(const TActionState&) const = default;
};

struct TActionStates {
    std::array<TActionState, kEditorActionCount> Items;

    // The states the actions start with (the table's flags).
    static TActionStates Initial();

    TActionState& operator[](TEditorAction action) { return Items[size_t(action)]; }
    const TActionState& operator[](TEditorAction action) const { return Items[size_t(action)]; }
    bool operator==(const TActionStates&) const = default;
};

enum class TEditorAreaKind : uint8_t { Picture, Text, Panel };

// One entry of the document's page list.
struct TPageFacts {
    bool Collage = false;
    bool FixedLayout = false;
    int FixedLayoutMode = 0;
    bool Fixed = false;       // the page cannot be moved or deleted
    bool Cover = false;       // the first page of a photo book
    int UsageBits = 0;        // the page's own usage bits (bit 2: double page)
    std::vector<int> PrintAreaUsage; // the usage bits of each print area
    bool HasContent = false;  // some print area holds a photo, picture or text
    bool Empty = true;        // the model's emptiness test, background photos counted

    bool IsDouble() const { return (UsageBits & 4) != 0; }
};

// The designer's current print area.
struct TPrintAreaFacts {
    int UsageBits = 0;
    bool Fixed = false;
    bool OstrevoEnabled = false;
    int PictureFrameCount = 0;
    bool OnPage = true;       // the print area lies on a page
    bool HasContent = false;
};

// The designer's current element.
struct TElementFacts {
    TEditorAreaKind Kind = TEditorAreaKind::Picture;
    bool HasPhoto = false;        // picture: its frame holds a photo
    bool LabelEditable = false;   // text: the designer allows editing it
    int TextLineCount = 0;        // text
    bool FixedFont = false;       // text
    bool HasDecoMask = false;     // picture
    bool BioOn = false;           // picture: backend image optimisation
};

// One entry of the book's size list.
struct TBookSizeFacts {
    int MinPageCount = 0;
    int MaxPageCount = 0;
};

// The backend image optimisation support of the product (the catalogue's reading of it).
enum class TBioSupport : uint8_t { Off, Indiv, All };

struct TEditorSnapshot {
    // ---- The editor ----
    bool DesignerBound = false;     // a designer is bound to the controller
    bool DesignerShowsPage = false; // the designer shows a page
    bool DesignerVisible = false;
    bool DesignerAttached = false;  // the designer is attached to the current page
    int CurrentPageIndex = -1;      // I
    int ThumbCount = 0;             // T: items of the page thumbnail view

    // ---- The document ----
    bool IsPhotoBook = false;
    bool CoverEditable = false;
    bool ReadingRightToLeft = false;
    int DocumentPageCount = 0;      // the book's page count (not the entries of its page list)
    int BookMaxPageCount = 0;       // the page-list entries the book's max_page_count allows
    std::vector<TPageFacts> Pages;  // the page list (N entries); P is Pages[I]
    TPageFacts Shown;               // D: the page the designer shows
    bool HasPrintArea = false;      // A exists
    TPrintAreaFacts PrintArea;      // A
    bool HasElement = false;        // E exists
    TElementFacts Element;          // E
    std::vector<TEditorAreaKind> Selection; // S, the kinds of the selected areas
    bool NamedFrameInSelection = false;

    // ---- The designer's movement tests ----
    bool PictureCanMoveUp = false, PictureCanMoveDown = false, PictureCanMoveLeft = false,
         PictureCanMoveRight = false, PictureCanZoomIn = false, PictureCanZoomOut = false;
    bool ElementCanMoveUp = false, ElementCanMoveDown = false, ElementCanMoveLeft = false,
         ElementCanMoveRight = false, ElementCanGrow = false, ElementCanShrink = false;

    // ---- Book size ----
    std::vector<TBookSizeFacts> Sizes; // the size list
    bool CanOptimizePageCount = false;
    int SizeComboIndex = -1;          // selection of PageCountSelectCB, -1 none
    int SizeComboCount = 0;
    bool SizeComboDropped = false;
    int SelectedSizeMaxPageCount = 0; // of the selected size entry
    bool RoomForNewPage = false;      // the book has an empty last double page

    // ---- Views ----
    int SourcePictureCount = 0;       // pictures of the picture source view
    int SourceSelectedCount = 0;
    bool SourceMultiSelect = true;
    bool BackgroundSelected = false;  // BKImageView
    int LayoutSelectedCount = 0;      // LayoutImageView
    bool SelectedLayoutIsDouble = false;
    QRectF SelectedLayoutInnerLeft;   // the selected layout's inner cut rectangles, mm
    QRectF SelectedLayoutInnerRight;
    int CoverLayoutSelectedCount = 0; // CoverLayoutImageView
    bool LayoutFilterLastChecked = false; // the automatic-layout entry of the layout filter
    bool DecoListNotEmpty = false;
    bool HasOstrevoDropDown = false;

    // ---- Product, settings and registry ----
    bool PartialTransfer = false;
    bool KeepDecoNamed = false;
    bool LabelsAllowed = false;
    bool OstrevoAvailable = false;
    bool FixedLayoutSupport = false;
    bool FreeLayoutSupport = false;
    bool OwnPicturesAsBackgrounds = false;
    bool BioUiActivated = false;      // setting backend_img_opt_ui_activated
    TBioSupport BioSupport = TBioSupport::Off;
    bool FontCompatibilityCheck = false;
    // The stored default fonts as the registry configuration holds them (empty: none).
    QString DefaultPBFont;
    QString DefaultPBFontClientRendering;
    const ISelectedTextsFontCheck* TextFontCheck = nullptr;

    // ---- Page clipboard ----
    bool CopiedDouble = false;        // the last copied or cut page was a whole double page
    // The editor's clipboard (none: it holds nothing).
    const IClipboard* Clipboard = nullptr;
};

// What the rules ask of the controller after an update.
struct TActionUpdateEffects {
    bool Handled = false;             // the page actions were updated
    bool RunSelectionCaptions = false; // refresh the picture source's selection captions
    int SelectSizeIndex = -1;         // select this entry of the size combo and refresh the price
    bool RunToolTabUpdate = false;
    bool SwitchOffAreaOstrevo = false; // switch the current print area's automatic layout off
    bool SyncOstrevoDropDown = false;  // the drop-down button follows the automatic-layout button
};

// The rule set run at every idle pass.
TActionUpdateEffects UpdateEditorActions(const TEditorSnapshot& s, TActionStates& states);
// The element clipboard actions and the choice between element and page paste.
void UpdateClipboardActions(const TEditorSnapshot& s, TActionStates& states);
// Visibility of the layout and background transfer actions for the document kind.
void UpdateTransferActionVisibility(const TEditorSnapshot& s, TActionStates& states);
// Undo and redo: `position` is the undo buffer's position, `count` its command count; the hint
// formats ("Undo %s", "Redo %s") take the buffer's captions.
void UpdateUndoRedoActions(int position, int count, const QString& undoFormat, const QString& undoCaption,
                           const QString& redoFormat, const QString& redoCaption, TActionStates& states);
// The automatic-layout state over all print areas: 0 none on, 1 all on, 2 mixed.
void UpdateOstrevoAllPagesActions(int state, TActionStates& states);
// Only with a current print area.
void UpdateTextSizeActions(bool hasPrintArea, bool canBigger, bool canSmaller, TActionStates& states);
// When a document is bound: the local print action follows the direct printing setting.
void UpdateHomePrintAction(bool directPrintingEnabled, TActionStates& states);
// The two debug actions are visible in debug mode only.
void UpdateDebugActions(bool debugMode, TActionStates& states);

} // namespace woc
