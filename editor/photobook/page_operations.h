#pragma once
// The photo book editor's page copy and paste through the editor's clipboard, and the
// decoration transfer of the decoration view's item onto the designer's frames. Each change is
// one undo step.
//
// Main thread.

#include "editor/photobook/element_operations.h"

namespace woc {

class TPictureMask;
class TPrintDef;

// Copies (or cuts) the print area onto the clipboard in the print-area format. `copiedDouble`
// receives whether the area is the page's one print area spanning the double page (a paste
// looks at it). False when the clipboard did not take it.
bool CopyPage(const TOperationTarget& target, TPrintDef& area, bool cut, bool* copiedDouble = nullptr);

// Pastes the editor clipboard's print area onto `area` when it fits (PastedPageFits): then one step.
// Data that does not fit or cannot be read shows "The page you are trying to paste doesn't fit
// into the destination page" and changes nothing. No print-area data on the clipboard: the
// paste runs and pastes nothing. True when the paste ran.
bool PastePage(const TOperationTarget& target, TPrintDef& area);

// The decoration transfer of one decoration (none removes the frames' decorations) onto the
// designer's frames in `mode` (see TransferDecoToFrames): a frame takes it when it can hold a
// mask. Another mode raises code 1 "PB.TD".
void TransferDeco(const TOperationTarget& target, const TPictureMask* deco, int mode, bool continueAfterDrop);

} // namespace woc
