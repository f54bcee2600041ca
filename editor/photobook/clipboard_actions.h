#pragma once
// The editor's copy, cut and paste of the selected elements: the selection list they travel in
// and the undo steps around the clipboard command.
//
// Main thread.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace woc {

class IClipboard;
class TGraphicDef;
class TMultiPageDef;
class TPrintDef;
class TUndoBuffer;
class TXMLDocument;

// The selection list of the print area's selected frames and labels, in selection order; vector
// panels are not listed. Its root carries the area's size and sides.
std::unique_ptr<TXMLDocument> BuildCopyList(const TPrintDef& area, const std::vector<TGraphicDef*>& selected);

inline constexpr char kTooManyPastedElements[] =
    "There would be too many elements on this page. No elements were pasted.";

// What the actions need of the editor around them.
struct TClipboardActionEnv {
    TMultiPageDef* Document = nullptr;
    TUndoBuffer* UndoBuffer = nullptr;
    // The editor's clipboard, its application's (none: nothing is copied or pasted).
    IClipboard* Clipboard = nullptr;
    // `max_copypaste_elements`.
    int MaxElements = 100;
    // Re-arranges the print area when its automatic layout is on (may be empty); runs inside the
    // action's undo step.
    std::function<void(TPrintDef* area)> ApplyAutoLayout;
    // Takes a pasted element into the editor (a frame's mask joins the editor's mask list and
    // takes the variant that suits the frame); inside the paste's undo step (may be empty).
    std::function<void(TGraphicDef* element)> AdoptPasted;
    // Shows a warning through the application's dialog (may be empty).
    std::function<void(const QString& text)> Warn;
};

// Copies the selection; false when the clipboard did not take it.
bool CopySelectedElements(const TClipboardActionEnv& env, TPrintDef* area, const std::vector<TGraphicDef*>& selected);
// One undo step "Cut out element.": the selection goes onto the clipboard and, only when it got
// there, is removed and the area laid out again. False when nothing was cut.
bool CutSelectedElements(const TClipboardActionEnv& env, TPrintDef* area, const std::vector<TGraphicDef*>& selected);
// Whether the clipboard holds elements to paste (a selection list, a frame or a text; a page is
// pasted by the page action only).
bool ClipboardHoldsElements(const IClipboard* clipboard);
// One undo step: the clipboard's elements into the print area, then the area's automatic layout.
// A pasted text switches the area's automatic layout off within the same step. Returns the
// pasted elements as the document holds them after the step (valid until it changes); none with
// the warning when the area would hold too many, and no step without elements on the clipboard.
std::vector<TGraphicDef*> PasteElements(const TClipboardActionEnv& env, TPrintDef* area);

} // namespace woc
