#pragma once
// The photo book editor's operations on the designer's selection and on whole pages that need
// more than one command: moving the selection by key steps, the decoration transfer onto
// several frames, the fit rules of a pasted page, and the brightness rule of the picture
// improvement switch. The controller (TPhotoBookBase) binds them to its designer, undo buffer
// and editing contexts; each operation that changes the document is one undo step.
//
// Main thread.

#include <QByteArray>
#include <QList>
#include <QSizeF>

#include <functional>
#include <memory>

namespace woc {

class TEditingContext;
class TGraphicArea;
class TGraphicDef;
class TPrintDef;
class TProductDesigner;
class TUndoBuffer;
class IEditorApplication;

// What an operation works on: the designer showing the page, the buffer that records the steps
// and the maker of the view state stored with every command.
struct TOperationTarget {
    TProductDesigner* Designer = nullptr;
    TUndoBuffer* Buffer = nullptr;
    std::function<std::unique_ptr<TEditingContext>()> MakeContext;
    // What the operation's questions and messages go through (none: nothing is shown, No).
    IEditorApplication* Application = nullptr;
};

// The step of the move actions, in product millimetres.
constexpr double kElementMoveStep = 5;

// Moves the selection by (dx, dy) steps (each -1..1) as one "Move multiple objects" group: every
// selected element may shorten the offset so that it stays inside its bounds, in selection order.
// Nothing is recorded when the offset left is zero. True when the move was recorded.
bool MoveSelectedElements(const TOperationTarget& target, int dx, int dy);

// The decoration transfer onto picture frames: mode 1 the selected frames (the first frame of the
// current print area when none is selected), 2 every frame of the current print area, 3 every frame
// of the page. `drop` gives the decoration to one frame and says whether it took it; without
// `continueAfterDrop` the first frame that took it ends the run. Everything is one "Assign effect
// to multiple pictures." group, recorded also when nothing took the decoration. Another mode
// raises EWOCException code 1 "invalid transfermode" tagged "PB.TD" (the group is closed).
void TransferDecoToFrames(const TOperationTarget& target, int mode, bool continueAfterDrop,
                          const std::function<bool(TGraphicArea* frame)>& drop);

// ---- Text size ----

// The size `step` places from `current` (points) in a font's size list; the current size when
// it is not in the list, when the step leaves the list, or when the font has no list (none).
int NextFontSize(const QList<int>* sizes, int current, int step);

// The text size actions: every selected text label takes the next size of its font's list in the
// direction (+1 or -1), as one "Increase font size" or "Reduce font size" step. `sizesOf` gives
// the size list of a font name (none when the font has none). False without a selection.
bool ChangeSelectedTextSizes(const TOperationTarget& target, int direction,
                             const std::function<const QList<int>*(const QByteArray& fontName)>& sizesOf);

// ---- Automatic layout ----

// Switches the print area's automatic layout to the other state as one "Auto-Layout on/off" step.
// When it is on now, `layOut` arranges the area inside the same step; a failure of the layout is
// ignored and the switch stays. Returns the new state.
bool ToggleAutoLayout(TPrintDef& print, const TOperationTarget& target, const std::function<void()>& layOut);

// ---- Page paste ----

// The largest page format data read from the clipboard; more is not looked at.
constexpr qsizetype kMaxPastedPageBytes = 16 * 1024 * 1024;

// Whether a copied print area of size `pasted` fits onto the current print area of size
// `current` on a page with `currentPageAreaCount` print areas: the same size; or the current one
// is twice as wide; or the pasted one is twice as wide and the page has exactly two print areas.
bool PastedPrintAreaFits(QSizeF current, QSizeF pasted, int currentPageAreaCount);

// The print area in the page format data of the clipboard (UTF-16LE XML text whose top element
// holds a "print_def" child), read with no picture file checked. None when the data is larger
// than kMaxPastedPageBytes, does not parse or holds no print area: another program may have put
// anything there.
std::unique_ptr<TPrintDef> ReadPastedPrintArea(const QByteArray& clipboardData);

// The paste check as a whole: empty data (no page format on the clipboard) is allowed; data that
// cannot be read does not fit.
bool PastedPageFits(const QByteArray& clipboardData, QSizeF current, int currentPageAreaCount);

// The message of a page that does not fit.
inline const char* PageDoesNotFitMessage()
{
    return "The page you are trying to paste doesn't fit into the destination page";
}

// ---- Brightness ----

// The picture improvement switch a brightness factor leaves: on only for the factor 1 ("Normal")
// when the product improves pictures by default.
bool BrightnessLeavesBIOOn(double factor, bool productDefaultBio);

// The brightness actions on a print area: its photo's improvement switch follows the factor (not
// undoable, as the switch of the product), then a photo's brightness changes as one undo step.
// Nothing without a print area.
void SetPrintAreaBrightness(TPrintDef* print, double factor, bool productDefaultBio, const TOperationTarget& target);

// ---- Picture and area actions ----

// Whether the area action empties the selected areas (else it removes them): on a page of fixed
// layout, unless only text areas are selected and the product always allows texts.
bool AreaHandlingEmpties(bool fixedLayoutPage, bool onlyLabels, bool labelsAllowed);

// Before a picture is edited: a frame whose photo file is gone cannot be. The user is warned
// through `app` (none: not warned) ("The file \"%s\" does not exist!") and the frame's photo is
// removed. True when the frame holds a photo whose file is there.
bool PictureFileReadyForEditing(TGraphicDef& frame, IEditorApplication* app);

// The designer's question after a rotation ended on a multiple of 90 degrees: whether the rotation
// is locked (the answer, 6 Yes or 7 No; No without asking when `pb_disable_auto_rotate_pictures_msg`
// is on). The user may turn the question off ("AutoRotatePhotosDialogInEditor").
int AskLockRotation(IEditorApplication& app);

} // namespace woc
