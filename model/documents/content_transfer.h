#pragma once
// Moving photos and texts from the frames and labels of old print areas into a new layout's
// frames and labels when the user switches a page to another layout.

#include <utility>
#include <vector>

namespace woc {

class TPrintDef;

// The moves of sources (those flagged hold content) into `slotCount` slots: pairs of (source
// index, slot index). Sources keep their positions while there are more free slots than
// remaining contents; the remaining contents are packed into the last slots when space runs
// short.
std::vector<std::pair<int, int>> PlanContentTransfer(const std::vector<bool>& sourceHasContent, int slotCount);

// The target's own photo takes the source's when the target's is not valid and the source's is.
void CopyPhotoIfEmpty(TPrintDef* target, const TPrintDef* source);
void TransferPicturesFrom(TPrintDef* target, const std::vector<TPrintDef*>& sources);
// Only when the first source and the target each have an automatic-text label.
void TransferLabelsFrom(TPrintDef* target, const std::vector<TPrintDef*>& sources);
void TransferPicturesFromPair(TPrintDef* target, TPrintDef* first, TPrintDef* second);
void TransferLabelsFromPair(TPrintDef* target, TPrintDef* first, TPrintDef* second);

} // namespace woc
