#pragma once
// The photo book editor's actions as one constant table: name, category, caption, hint, shortcut,
// the handler it runs and where its shortcut applies. Everything else about the actions (the
// QAction objects, the enabling rules) is made from this table, so a name, caption or shortcut is
// written exactly once.
//
// Handlers are named, not bound: several actions may share one handler (`ActionLayoutFixed` runs
// the free-layout handler), and the controller fills each handler hook when it has it. An action
// whose handler is empty has none in the editor (another page binds it).
//
// Shortcut scopes: every shortcut acts only inside its own view (Ctrl+A, F5 and Ctrl+O in the
// picture view, the second F5 in the folder tree, the clipboard keys in the designer), so two
// actions never share a key within one focus chain, a text edit keeps its own clipboard keys, and
// the editor takes no key from the main window.

#include <array>
#include <cstddef>
#include <cstdint>

namespace woc {

enum class TActionShortcutScope : uint8_t {
    None,          // no shortcut
    Window,        // anywhere in the editor's window
    PictureView,   // the picture source view (the user's or the imported pictures)
    FolderTree,    // the folder tree beside the picture view
    Designer,      // the designer showing the page
};

// Flags of a table entry.
enum TEditorActionFlag : uint8_t {
    eafNone = 0,
    eafHidden = 0x1,      // starts invisible
    eafChecked = 0x2,     // starts checked
    eafCheckable = 0x4,   // has a checked state
    eafBrightness = 0x8,  // one of the exclusive brightness actions (group index 1)
};

// X(name, category, caption, hint, shortcut, handler, scope, flags)
// clang-format off
#define WOC_EDITOR_ACTIONS(X) \
    /* Page and book */ \
    X(ActionPageAdd, "", "Insert doublepage", "", "", "ActionPageAddExecute", None, eafNone) \
    X(ActionPageRemove, "", "Delete doublepage", "", "", "ActionPageRemoveExecute", None, eafNone) \
    X(ActionPageNext, "", "", "", "", "ActionPageNextExecute", None, eafNone) \
    X(ActionPagePrevious, "", "", "", "", "ActionPagePreviousExecute", None, eafNone) \
    X(ActionPageCountOptimization, "", "Delete all empty doublepages", "", "", "ActionPageCountOptimizationExecute", None, eafNone) \
    X(ActionEmptyLeftPageContent, "", "Delete left page contents", "", "", "ActionEmptyLeftPageContentExecute", None, eafNone) \
    X(ActionEmptyRightPageContent, "", "Delete right page contents", "", "", "ActionEmptyRightPageContentExecute", None, eafNone) \
    X(ActionSwapPages, "", "Exchange pages", "", "", "ActionSwapPagesExecute", None, eafNone) \
    X(ActionSeparatePages, "", "Separate pages", "", "", "ActionSeparatePagesExecute", None, eafNone) \
    X(ActionJoinPages, "", "Link pages", "", "", "ActionJoinPagesExecute", None, eafNone) \
    X(ActionCopyPage, "", "Copy page", "", "", "ActionCopyPageExecute", None, eafNone) \
    X(ActionCutPage, "", "Cut page", "", "", "ActionCutPageExecute", None, eafNone) \
    X(ActionPastePage, "", "Paste page", "", "", "ActionPastePageExecute", None, eafNone) \
    X(ActionLayoutFree, "", "Free layout", "Activate free layout of photos and text here", "", "ActionLayoutFreeExecute", None, eafHidden | eafCheckable) \
    X(ActionLayoutFixed, "", "Fix template", "Disable fixed layout in order to rearrange the page or to add further pages", "", "ActionLayoutFreeExecute", None, eafCheckable) \
    X(ActionToggleCollageMode, "", "Collage", "Enable/disable collage mode. In collage mode, you can add multiple photos and add text fields.", "", "ActionToggleCollageModeExecute", None, eafCheckable) \
    /* Picture source and insertion */ \
    X(ActionAddPictures, "", "Add pictures", "", "", "ActionAddPicturesExecute", None, eafNone) \
    X(ActionInsertSelectedPictures, "", "Add selection", "", "", "ActionInsertSelectedPicturesExecute", None, eafNone) \
    X(ActionInsertAllPictures, "", "Add all", "", "", "ActionInsertAllPicturesExecute", None, eafNone) \
    X(ActionSelectAllThumbs, "", "Select all", "", "Ctrl+A", "ActionSelectAllThumbsExecute", PictureView, eafNone) \
    X(ActionRefreshThumbs, "", "Refresh", "", "F5", "ActionRefreshThumbsExecute", PictureView, eafNone) \
    X(ActionRefreshFileSystemViews, "", "Refresh", "", "F5", "ActionRefreshFileSystemViewsExecute", FolderTree, eafNone) \
    X(ActionTVShowPreview, "", "Show preview", "", "Ctrl+O", "ActionTVShowPreviewExecute", PictureView, eafNone) \
    /* Element, picture and text */ \
    X(ActionGraphicEdit, "", "Edit...", "", "", "ActionGraphicEditExecute", None, eafNone) \
    X(ActionGraphicRemove, "", "Delete", "", "", "ActionGraphicRemoveExecute", None, eafNone) \
    X(ActionPictureAreaHandling, "", "Delete", "", "", "ActionPictureAreaHandlingExecute", None, eafNone) \
    X(ActionPictureEmpty, "Picture", "Delete content", "", "", "ActionPictureEmptyExecute", None, eafNone) \
    X(ActionPictureFitToPhoto, "Picture", "Show full picture", "", "", "ActionPictureFitToPhotoExecute", None, eafNone) \
    X(ActionPictureReset, "Picture", "Reset zoom", "", "", "ActionPictureResetExecute", None, eafNone) \
    X(ActionPictureToFront, "Picture", "In the foreground", "", "", "ActionPictureToFrontExecute", None, eafNone) \
    X(ActionPictureToBack, "Picture", "In the background", "", "", "ActionPictureToBackExecute", None, eafNone) \
    X(ActionPictureLevelUp, "Picture", "One layer forward", "", "", "ActionPictureLevelUpExecute", None, eafNone) \
    X(ActionPictureLevelDown, "Picture", "One layer behind", "", "", "ActionPictureLevelDownExecute", None, eafNone) \
    X(ActionPictureMoveUp, "Picture", "", "", "", "ActionPictureMoveUpExecute", None, eafNone) \
    X(ActionPictureMoveDown, "Picture", "", "", "", "ActionPictureMoveDownExecute", None, eafNone) \
    X(ActionPictureMoveLeft, "Picture", "", "", "", "ActionPictureMoveLeftExecute", None, eafNone) \
    X(ActionPictureMoveRight, "Picture", "", "", "", "ActionPictureMoveRightExecute", None, eafNone) \
    X(ActionPictureZoomIn, "Picture", "", "", "", "ActionPictureZoomInExecute", None, eafNone) \
    X(ActionPictureZoomOut, "Picture", "", "", "", "ActionPictureZoomOutExecute", None, eafNone) \
    X(ActionPictureRotateLeft, "Picture", "Rotate Left", "", "", "ActionPictureRotateLeftExecute", None, eafNone) \
    X(ActionPictureRotateRight, "Picture", "Rotate Right", "", "", "ActionPictureRotateRightExecute", None, eafNone) \
    X(ActionPictureAreaInsertFromPopup, "Picture", "Insert photo field", "", "", "ActionPictureAreaInsertFromPopupExecute", None, eafNone) \
    X(ActionTextInsert, "Text", "Create text frame", "", "", "ActionTextInsertExecute", None, eafNone) \
    X(ActionTextInsertFromPopup, "Text", "Insert text field", "", "", "ActionTextInsertFromPopupExecute", None, eafNone) \
    X(ActionTextEmpty, "Text", "Delete content", "", "", "ActionTextEmptyExecute", None, eafNone) \
    X(ActionTextSizeBigger, "Text", "", "", "", "ActionTextSizeBiggerExecute", None, eafNone) \
    X(ActionTextSizeSmaller, "Text", "", "", "", "ActionTextSizeSmallerExecute", None, eafNone) \
    X(ActionLabelSetDefaultFont, "Label", "Use standard font", "", "", "ActionLabelSetDefaultFontExecute", None, eafNone) \
    X(ActionElementMoveUp, "Element", "", "", "", "ActionElementMoveUpExecute", None, eafNone) \
    X(ActionElementMoveDown, "Element", "", "", "", "ActionElementMoveDownExecute", None, eafNone) \
    X(ActionElementMoveLeft, "Element", "", "", "", "ActionElementMoveLeftExecute", None, eafNone) \
    X(ActionElementMoveRight, "Element", "", "", "", "ActionElementMoveRightExecute", None, eafNone) \
    X(ActionElementBigger, "Element", "", "", "", "ActionElementBiggerExecute", None, eafNone) \
    X(ActionElementSmaller, "Element", "", "", "", "ActionElementSmallerExecute", None, eafNone) \
    X(ActionBrightnessMinus75, "", "-75%", "", "", "ActionBrightnessMinus75Execute", None, eafCheckable | eafBrightness) \
    X(ActionBrightnessMinus50, "", "-50%", "", "", "ActionBrightnessMinus50Execute", None, eafCheckable | eafBrightness) \
    X(ActionBrightnessMinus25, "", "-25%", "", "", "ActionBrightnessMinus25Execute", None, eafCheckable | eafBrightness) \
    X(ActionBrightnessNormal, "", "Normal", "", "", "ActionBrightnessNormalExecute", None, eafCheckable | eafBrightness) \
    X(ActionBrightnessPlus25, "", "+25%", "", "", "ActionBrightnessPlus25Execute", None, eafCheckable | eafBrightness) \
    X(ActionBrightnessPlus50, "", "+50%", "", "", "ActionBrightnessPlus50Execute", None, eafCheckable | eafBrightness) \
    X(ActionBrightnessPlus75, "", "+75%", "", "", "ActionBrightnessPlus75Execute", None, eafCheckable | eafBrightness) \
    X(ActionActivateBIO, "BIO", "On", "", "", "ActionActivateBIOExecute", None, eafCheckable) \
    X(ActionDeactivateBIO, "BIO", "Off", "", "", "ActionDeactivateBIOExecute", None, eafCheckable) \
    X(ActionActivateBIOForAll, "BIO", "For all on", "", "", "ActionActivateBIOForAllExecute", None, eafNone) \
    X(ActionDeactivateBIOForAll, "BIO", "For all off", "", "", "ActionDeactivateBIOForAllExecute", None, eafNone) \
    /* Layout, background, cover and decoration */ \
    X(ActionTransferLayout, "", "Apply layout", "", "", "ActionTransferLayoutExecute", None, eafNone) \
    X(ActionTransferLayoutToAll, "", "Apply to all following pages", "", "", "ActionTransferLayoutToAllExecute", None, eafNone) \
    X(ActionAssignLayoutLeft, "", "Insert left", "", "", "ActionAssignLayoutLeftExecute", None, eafNone) \
    X(ActionAssignLayoutRight, "", "Insert right", "", "", "ActionAssignLayoutRightExecute", None, eafNone) \
    X(ActionAssignLayoutBothSides, "", "Double-sided", "", "", "ActionAssignLayoutBothSidesExecute", None, eafNone) \
    X(ActionTransferBkGnd, "", "Apply background", "", "", "ActionTransferBkGndExecute", None, eafNone) \
    X(ActionTransferBkGndToAll, "", "Apply to all pages", "", "", "ActionTransferBkGndToAllExecute", None, eafNone) \
    X(ActionAssignBackgroundLeft, "", "Insert left", "", "", "ActionAssignBackgroundLeftExecute", None, eafNone) \
    X(ActionAssignBackgroundRight, "", "Insert right", "", "", "ActionAssignBackgroundRightExecute", None, eafNone) \
    X(ActionAssignBackgroundBothSides, "", "Double-sided", "", "", "ActionAssignBackgroundBothSidesExecute", None, eafNone) \
    X(ActionTransferPicToBkGnd, "", "Insert picture as background", "", "", "ActionTransferPicToBkGndExecute", None, eafNone) \
    X(ActionTransferPicToBkGndToAll, "", "Insert picture as background for all pages", "", "", "ActionTransferPicToBkGndToAllExecute", None, eafNone) \
    X(ActionBkgndRemove, "", "Remove background picture", "", "", "ActionBkgndRemoveExecute", None, eafNone) \
    X(ActionTransferCoverLayout, "", "Insert cover layout", "", "", "ActionTransferCoverLayoutExecute", None, eafNone) \
    X(ActionTransferCoverColor, "", "Apply cover color", "", "", "ActionTransferCoverColorExecute", None, eafNone) \
    X(ActionTransferDeco, "DecoEffect", "Apply Deco", "", "", "ActionTransferDecoExecute", None, eafNone) \
    X(ActionTransferDecoToPage, "DecoEffect", "Apply Deco to all photos of page", "", "", "ActionTransferDecoToPageExecute", None, eafNone) \
    X(ActionRemoveDeco, "DecoEffect", "Remove effect", "", "", "ActionRemoveDecoExecute", None, eafNone) \
    /* Clipboard, automatic layout and document */ \
    X(ActionClipboardCopy, "Clipboard", "Copy", "", "Ctrl+C", "ActionClipboardCopyExecute", Designer, eafNone) \
    X(ActionClipboardCut, "Clipboard", "Cut", "", "Ctrl+X", "ActionClipboardCutExecute", Designer, eafNone) \
    X(ActionClipboardPaste, "Clipboard", "Paste", "", "Ctrl+V", "ActionClipboardPasteExecute", Designer, eafNone) \
    X(ActionToggleOstrevoMode, "Ostrevo", "Auto-Layout", "If the Auto-Layout function is enabled pictures you drop on the page will be adequately arranged. To manually arrange the pictures you can deactivate this function by pressing the 'Auto-Layout' button.", "", "ActionToggleOstrevoModeExecute", None, eafChecked | eafCheckable) \
    X(ActionToggleQuillmarProductsMode, "Ostrevo", "Auto-Layout", "", "", "ActionToggleQuillmarProductsModeExecute", None, eafHidden | eafCheckable) \
    X(ActionActivateOstrevoForAllPages, "Ostrevo", "Enable for all pages", "", "", "ActionActivateOstrevoForAllPagesExecute", None, eafNone) \
    X(ActionDeactivateOstrevoForAllPages, "Ostrevo", "Disable for all pages", "", "", "ActionDeactivateOstrevoForAllPagesExecute", None, eafNone) \
    X(ActionUndo, "", "Undo", "", "", "ActionUndoExecute", None, eafNone) \
    X(ActionRedo, "", "Redo", "", "", "ActionRedoExecute", None, eafNone) \
    X(ActionSave, "", "Save", "", "", "ActionSaveExecute", None, eafNone) \
    X(ActionSaveAs, "", "Save as...", "", "", "ActionSaveAsExecute", None, eafNone) \
    X(ActionSaveAsReduced, "", "Save[RED.]", "", "", "ActionSaveAsReducedExecute", None, eafNone) \
    X(ActionLoad, "", "Load...", "", "", "ActionLoadExecute", None, eafNone) \
    X(ActionCart, "", "Order", "", "", "ActionCartExecute", None, eafNone) \
    X(ActionHomePrint, "", "Print", "", "", "ActionHomePrintExecute", None, eafHidden) \
    X(ActionINTERNALQSRenderToBitmap, "", "QS/DEBUG: RenderToBitmap", "", "", "ActionINTERNALQSRenderToBitmapExecute", None, eafNone) \
    X(ActionDVDImageUp, "DVD", "Move up", "", "", "", None, eafNone) \
    X(ActionDVDImageDown, "DVD", "Move down", "", "", "", None, eafNone)
// clang-format on

enum class TEditorAction : int {
#define WOC_EDITOR_ACTION_ENUM(name, category, caption, hint, shortcut, handler, scope, flags) name,
    WOC_EDITOR_ACTIONS(WOC_EDITOR_ACTION_ENUM)
#undef WOC_EDITOR_ACTION_ENUM
        Count
};

inline constexpr int kEditorActionCount = int(TEditorAction::Count);

struct TEditorActionSpec {
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* Hint;
    const char* Shortcut; // portable key sequence text, empty for none
    const char* Handler;  // handler hook name, empty when the editor has none
    TActionShortcutScope Scope;
    uint8_t Flags;        // TEditorActionFlag
};

extern const std::array<TEditorActionSpec, kEditorActionCount> kEditorActionTable;

inline const TEditorActionSpec& EditorActionSpec(TEditorAction action)
{
    return kEditorActionTable[size_t(action)];
}

// Handlers the photo book page binds to menu items of its own; they have no action.
inline constexpr std::array<const char*, 4> kEditorMenuOnlyHandlers = {
    "ActionSetCircularShapeExecute",
    "ActionSetSquareShapeExecute",
    "ActionSetEllipticShapeExecute",
    "ActionSetRectangularShapeExecute",
};

// The group index of the exclusive brightness actions.
inline constexpr int kBrightnessGroupIndex = 1;

} // namespace woc
