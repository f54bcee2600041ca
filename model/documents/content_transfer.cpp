// Content transfer between print areas: a positional phase, then a packing phase.

#include "model/documents/content_transfer.h"

#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"

namespace woc {

// Two counters steer the plan: a, the contents still to place, and r, the slots still free.
// Sources go to the slot of their own index while a < r; after that the remaining contents fill
// the free slots in order. With contents at sources 0, 3 and 4 and four slots, the positional loop
// gives (0,0) and (1,1), then the packing loop gives (3,2) and (4,3).
std::vector<std::pair<int, int>> PlanContentTransfer(const std::vector<bool>& sourceHasContent, int slotCount)
{
    std::vector<std::pair<int, int>> moves;
    std::vector<int> content;
    for (int i = 0; i < static_cast<int>(sourceHasContent.size()); ++i) {
        if (sourceHasContent[size_t(i)])
            content.push_back(i);
    }
    int a = static_cast<int>(content.size());
    int r = slotCount;
    const int sources = static_cast<int>(sourceHasContent.size());
    // An empty source uses up its slot here too, so r drops at each step but a only for a source
    // with content. The gap narrows by at most one per step, so the loop ends at a == r at the
    // latest, when every free slot is needed.
    for (int i = 0; a < r && i < sources && i < slotCount; ++i) {
        moves.emplace_back(i, i);
        --r;
        // The slot now holds what the source held.
        if (sourceHasContent[size_t(i)])
            --a;
    }
    while (r > 0 && a > 0) {
        // The last a entries of content are those not yet placed, and slotCount - r is the first
        // free slot. Contents beyond the slots get no move: with three contents and two slots the
        // third stays at its source.
        moves.emplace_back(content[content.size() - size_t(a)], slotCount - r);
        --r;
        --a;
    }
    return moves;
}

namespace {

bool FrameHasContent(const TPictureDef* frame) { return frame->Photo && frame->Photo->Valid; }

bool LabelHasContent(const TLabelDef* label) { return label->Text && label->Text->Count() > 0; }

void MoveFrame(const TPictureDef* source, TPictureDef* slot)
{
    // Setting and then clearing one and the same frame would lose its photo.
    if (source == slot)
        return;
    const TPhotoDef* photo = source->Photo.get();
    slot->Photo->SetPhotoFile(photo->File, photo->OriginalFileName, photo->IsTempFile, {}, paDefault, false);
    // Must come last, because photo points to the source's own object and its file names are read
    // above.
    source->Photo->ClearPhoto();
}

void MoveLabel(TLabelDef* source, TLabelDef* slot)
{
    if (source == slot)
        return;
    if (source->Text) {
        if (!slot->Text)
            slot->Text = std::make_unique<TUTF8StringList>();
        slot->Text->Assign(*source->Text);
        source->Text->Clear();
    }
    // The font is copied rather than moved, and only between labels that both have one.
    if (source->Font && slot->Font)
        slot->Font->CopyFrom(*source->Font);
    slot->Alignment = source->Alignment;
    slot->VAlignment = source->VAlignment;
    slot->Relayout();
    source->Relayout();
}

template <class T, class Has, class Move>
void Transfer(const std::vector<T*>& sources, const std::vector<T*>& slots, Has has, Move move)
{
    std::vector<bool> content;
    for (T* source : sources)
        content.push_back(has(source));
    const auto moves = PlanContentTransfer(content, static_cast<int>(slots.size()));
    for (const auto& [from, to] : moves) {
        // The plan also pairs empty sources with slots; skipping those leaves what the slot holds
        // alone instead of clearing it.
        if (has(sources[size_t(from)]))
            move(sources[size_t(from)], slots[size_t(to)]);
    }
}

} // namespace

void CopyPhotoIfEmpty(TPrintDef* target, const TPrintDef* source)
{
    if (!target || !source || !target->Photo || !source->Photo)
        return;
    if (target->Photo->Valid || !source->Photo->Valid)
        return;
    const TPhotoDef* photo = source->Photo.get();
    // Unlike MoveFrame, this leaves the source its photo.
    target->Photo->SetPhotoFile(photo->File, photo->OriginalFileName, photo->IsTempFile, {}, paOutsideDefault, false);
}

void TransferPicturesFrom(TPrintDef* target, const std::vector<TPrintDef*>& sources)
{
    if (!target)
        return;
    std::vector<TPictureDef*> from, slots;
    // The frames of all areas form one list, so positions count across areas: with two frames in
    // each, the second area's first frame is source 2. A null area adds nothing.
    for (const TPrintDef* area : sources) {
        for (int i = 0; area && i < area->PictureDefs.Count(); ++i)
            from.push_back(area->PictureDefs.GetItem(i));
    }
    for (int i = 0; i < target->PictureDefs.Count(); ++i)
        slots.push_back(target->PictureDefs.GetItem(i));
    Transfer(from, slots, FrameHasContent, MoveFrame);
}

void TransferLabelsFrom(TPrintDef* target, const std::vector<TPrintDef*>& sources)
{
    if (!target || sources.empty() || !sources.front())
        return;
    TLabelDef* sourceAuto = sources.front()->GetFirstAutoTextLabel();
    TLabelDef* targetAuto = target->GetFirstAutoTextLabel();
    if (!sourceAuto || !targetAuto)
        return;
    targetAuto->Assign(sourceAuto, 3);
    // The spine label keeps its text: it belongs to the cover, not to the layout.
    auto takesPart = [](const TLabelDef* label, const TLabelDef* automatic) {
        return label != automatic && !label->Fixed && !label->IsSpineLabel();
    };
    std::vector<TLabelDef*> from, slots;
    for (const TPrintDef* area : sources) {
        for (int i = 0; area && i < area->LabelDefs.Count(); ++i) {
            TLabelDef* label = area->LabelDefs.GetItem(i);
            if (takesPart(label, sourceAuto))
                from.push_back(label);
        }
    }
    for (int i = 0; i < target->LabelDefs.Count(); ++i) {
        TLabelDef* label = target->LabelDefs.GetItem(i);
        if (takesPart(label, targetAuto))
            slots.push_back(label);
    }
    Transfer(from, slots, LabelHasContent, MoveLabel);
}

void TransferPicturesFromPair(TPrintDef* target, TPrintDef* first, TPrintDef* second)
{
    std::vector<TPrintDef*> sources{first};
    if (second)
        sources.push_back(second);
    TransferPicturesFrom(target, sources);
}

void TransferLabelsFromPair(TPrintDef* target, TPrintDef* first, TPrintDef* second)
{
    // A null first area stops the label transfer even when second has labels, whereas the picture
    // transfer just skips it.
    std::vector<TPrintDef*> sources{first};
    if (second)
        sources.push_back(second);
    TransferLabelsFrom(target, sources);
}

} // namespace woc
