/*
 * Builds the layout alternatives for a print area by sending its pictures and the dropped photos
 * to the Quillmar library and turning each distinct result into a print area. The work is done on
 * a copy of the area: the request is made from it, cut down to the database's limit or padded with
 * empty pictures, and then calculated. The request holds one selected result at a time, so a
 * result must be selected before it is read or applied. Photos that found no room in the request
 * are added afterwards as frames of their own.
 */
#include "editor/photobook/quillmar_alternatives.h"

#include "editor/commands/auto_layout_command.h"
#include "editor/commands/photobook_commands.h"
#include "editor/photobook/layout_alternatives.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "imaging/server/photo_file_data.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <vector>

namespace woc {

namespace {

// The copy mode that keeps what an area says of itself (side, cuts, switches) for a new layout.
constexpr uint32_t kTemplateCopy = 3;

// The identifiers of the empty pictures that stand in for a count the database has no layout
// for: negative, so no photo's identifier meets them.
int32_t DummyId(int index) { return -1 - index; }

// Copies at most count entries from first on and stops at the end of the list: with 5 entries,
// first 3 and count 4 give entries 3 and 4. A start at or past the end gives an empty list, never
// null.
std::unique_ptr<TPhotoFileList> CopyOfEntries(const TPhotoFileList& source, int first, int count)
{
    auto copy = std::make_unique<TPhotoFileList>();
    for (int i = first; i < first + count && i < source.Count(); ++i)
        copy->AddCopy(*source.GetItem(i));
    return copy;
}

// An area of the work copy's kind, laid out by the library's selected result: the work copy's
// own photo, its frames' photos, the photos set aside and its texts.
void ApplyResult(const TQuillmarRequest& request, const TPrintDef& work, TPrintDef& built,
                 const TPhotoFileList& requested, const TPhotoFileList& rest, const TPhotoFileList& extra,
                 const TPictureMask* mask)
{
    built.ClearPictureDefs(false);
    built.ClearLabelDefs();
    // The record belongs to the result selected last, so the caller has to call
    // QuillmarSelectResult before coming here.
    if (request.HasLayout())
        built.LoadFromLayoutRecord(request.LayoutRecord());
    // The centre is set after the record is loaded, so the new area sits where the work copy sits
    // whatever the record brought along.
    built.SetHCenter(work.HCenter);
    built.SetVCenter(work.VCenter);
    if (!work.Photo->File.isEmpty() && work.Photo->Valid)
        built.Photo->Assign(work.Photo.get(), kTemplateCopy);
    // Every result marks the photos it placed: each works on its own copy of the list.
    const std::unique_ptr<TPhotoFileList> photos = requested.Clone();
    int errors = 0;
    int remaining = 0;
    try {
        // The function takes a pointer to a non-const source, hence the cast. The two counters are
        // required by the call and not read afterwards.
        AssignLayoutPhotos(const_cast<TPrintDef*>(&work), &built, request, errors, remaining, mask, false,
                           photos.get());
    } catch (const std::exception& e) {
        // A photo that cannot be put back leaves its frame empty; the layout stands.
        LogMessage(QByteArray("A layout alternative left a frame empty: ") + e.what());
    }
    // Both lists become free frames once the layout's own photos are in place. Only the dropped
    // surplus gets the tag; photos of frames taken out of the area stay untagged.
    AddPhotoFrames(built, rest, mask, false);
    AddPhotoFrames(built, extra, mask, true);
    CopyLayoutLabels(&work, &built);
}

} // namespace

void AddPhotoFrames(TPrintDef& area, const TPhotoFileList& photos, const TPictureMask* mask, bool extra)
{
    const double size = area.GetDefaultElementSize();
    for (int i = 0; i < photos.Count(); ++i) {
        const TPhotoFileData* entry = photos.GetItem(i);
        if (entry->FileName.isEmpty())
            continue;
        auto frame = std::make_unique<TPictureDef>(&area);
        frame->Photo->SetPhotoFile(entry->FileName, entry->OriginalName, entry->IsTemporary != 0,
                                   entry->TransferName, paOutsideDefault, false);
        double width = 0;
        double height = 0;
        TPictureInsertCommand::FrameSize(frame->Photo->PixelWidth, frame->Photo->PixelHeight, size, width, height);
        // The largest frame of that ratio the area holds.
        const double fit = std::min({1.0, area.HSize > 0 ? area.HSize / width : 1.0,
                                     area.VSize > 0 ? area.VSize / height : 1.0});
        // Both sides shrink by one factor, which keeps the ratio. A frame of 9 by 6 in an area 6
        // wide and 5 high gets min(1, 0.67, 0.83) = 0.67 and becomes 6 by 4. The 1.0 in the list
        // keeps small frames from growing.
        width *= fit;
        height *= fit;
        frame->SetHSize(width);
        frame->SetVSize(height);
        QPointF topLeft;
        // The search gives a top left corner while frames are stored by their centre, so half the
        // size is added below.
        area.FindFreePlacement(topLeft, width, height, 0, 0);
        frame->SetHCenter(topLeft.x() + width / 2);
        frame->SetVCenter(topLeft.y() + height / 2);
        frame->Photo->ApplyPosAlign(paOutsideDefault);
        if (extra)
            frame->Tag = kExtraPhotoFrameTag;
        // The area owns the frame from here on and the local pointer is empty, so the frame is
        // fetched again by the index it was inserted at.
        TPictureDef* placed = area.PictureDefs.GetItem(area.InsertPictureDef(std::move(frame), -1));
        if (mask != nullptr && placed->CanApplyMask())
            placed->SetPictureMask(mask);
        // The backup comes last so that it includes the position, the tag and the mask.
        placed->MakeBackup();
    }
}

TAlternativesOutcome BuildQuillmarLayouts(const TPrintDef& area, TPrintDef* target, const TPhotoFileList* photos,
                                          const QString& database, const TPictureMask* mask,
                                          TPrintDefList& alternatives)
{
    TAlternativesOutcome outcome;
    const bool doublePage = area.IsDoublePage();
    const int limit = QuillmarMaxPictureCount(database, doublePage);

    // The work copy: what the area holds now, on its page.
    auto work = std::make_unique<TPrintDef>(area.GetPageDef());
    work->Assign(&area, 0);
    // Read before any result is applied, so it is the layout the area showed when the call began.
    outcome.CurrentLayoutIndex = work->LayoutIndex;
    TPhotoFileList dropped;
    if (photos != nullptr)
        dropped.Assign(*photos);
    // Entries without a file must go before the counting below, or they would use up places within
    // the limit.
    dropped.RemoveEmptyEntries();

    QuillmarStopAllCalculations();
    LogMessage("Calling Quillmar for new Layouts!");
    TQuillmarRequest request;
    std::unique_ptr<TPhotoFileList> requested = CopyOfEntries(dropped, 0, dropped.Count());
    TPhotoFileList rest;
    std::unique_ptr<TPhotoFileList> extra = std::make_unique<TPhotoFileList>();
    // Captures by reference, so a second call builds the request anew from whatever work and
    // requested hold by then.
    const auto prepare = [&] {
        int errors = 0;
        BuildLayoutRequest(work.get(), requested.get(), request, errors, TLayoutPreferences{});
        if (!request.SetDatabaseName(database))
            throw EWOCException::CreateCode(kErrorLayoutLibrary, kLayoutRequestNameTag);
    };
    prepare();

    if (request.PictureCount() > limit) {
        LogMessage("Maximum PictureCount of " + QByteArray::number(limit) + " reached");
        const int filled = work->CountFilledPictureDefs();
        const TPictureLimitSplit split = SplitAtPictureLimit(limit, filled, dropped.Count());
        if (split.RemovedFrames > 0) {
            // The filled frames beyond the limit leave the work copy; their photos come back as
            // frames beside the layout.
            int seen = 0;
            for (int i = 0; i < work->PictureDefs.Count();) {
                TPictureDef* frame = work->PictureDefs.GetItem(i);
                // Empty frames are kept and not counted. With a limit of 3 and 5 filled frames,
                // seen is 0, 1 and 2 for the three that stay, and the other two are removed. The
                // index stands still after a removal because the next frame moves into its place.
                if (frame->Photo->File.isEmpty() || seen++ < limit) {
                    ++i;
                    continue;
                }
                rest.Add(frame->Photo->File, frame->Photo->File, QString(), 0, 1, 0, 0, 0);
                work->DeletePictureDef(i);
            }
        }
        requested = CopyOfEntries(dropped, 0, split.Requested);
        extra = CopyOfEntries(dropped, split.Requested, dropped.Count() - split.Requested);
        outcome.Rest = rest.Count();
        // The work copy and the photo list have both changed, so the first request no longer
        // matches them.
        prepare();
    } else {
        int count = request.PictureCount();
        // Pads the request until the database knows a layout for the count or the limit is
        // reached. With 5 pictures, a limit of 8 and the next layout at 7, two dummies with the
        // ids -1 and -2 are added.
        while (count < limit && QuillmarHasLayoutFor(database, count, doublePage) == 0) {
            LogMessage("NO Layout for " + QByteArray::number(count) + " Images found! Adding dummy Item!");
            TQuillmarPicture dummy;
            dummy.Id = DummyId(outcome.Dummies++);
            dummy.Aspect = 1.5f;
            request.SetPicture(count, dummy);
            request.SetPictureCount(++count);
        }
        LogMessage("Layout for " + QByteArray::number(count) + " Images found");
    }
    outcome.Requested = requested->Count();
    outcome.Extra = extra->Count();

    QuillmarStartLayoutCalculation(request);
    const int results = QuillmarResultCount(request);

    // The preview uses the first result, whether or not its layout id turns up again further on.
    if (target != nullptr && results > 0) {
        QuillmarSelectResult(request, 0);
        ApplyResult(request, *work, *target, *requested, rest, *extra, mask);
    }

    std::vector<int32_t> ids;
    ids.reserve(size_t(std::max(0, results)));
    for (int i = 0; i < results; ++i) {
        QuillmarSelectResult(request, i);
        ids.push_back(request.HasLayout() ? request.LayoutRecord().LayoutIndex() : 0);
    }
    // Yields positions in the result list, not layout ids. The loop above left the last result
    // selected, so each one is selected again before it is applied.
    for (const int i : DistinctLayoutResults(ids)) {
        QuillmarSelectResult(request, i);
        auto built = std::make_unique<TPrintDef>(area.GetPageDef());
        built->Assign(work.get(), kTemplateCopy);
        // CycleLayout only steps through layouts on an area with this switch on, so the
        // alternative has to carry it; it is set again after the layout has been applied.
        built->SetOstrevoEnabled(true);
        ApplyResult(request, *work, *built, *requested, rest, *extra, mask);
        built->SetOstrevoEnabled(true);
        alternatives.Insert(std::move(built), -1);
        ++outcome.Added;
    }
    return outcome;
}

} // namespace woc
