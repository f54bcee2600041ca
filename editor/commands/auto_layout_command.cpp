/*
 * Lays out the photos of a print area, together with photos from a list, by asking the Quillmar
 * library and rebuilding the area from its answer. A run stops the previous calculation, packs
 * filled frames and list photos into one request and reads the answer from that same request.
 * Photos are matched by identifier alone: the new frames carry the identifiers sent, and the files
 * come from the old area or from the list. List entries that got a frame are tagged and then leave
 * the list. The command at the end runs this on a copy of its own list.
 */
#include "editor/commands/auto_layout_command.h"

#include "foundation/errors/woc_error.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/server/meta_data_source.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace woc {

namespace {

namespace L = quillmar_layout;

// Set in the Tag of a list entry once its photo sits in a frame. BuildLayoutRequest skips such
// entries, and ApplyAnswer takes them off the list.
constexpr int32_t kPlacedBit = 0x1;
constexpr uint32_t kTemplateCopy = 3;

// Identifier of the calculation started last, -1 before the first. It is shared by the whole
// process, so a run for one area also stops a calculation started for another.
std::atomic<int32_t> g_lastCalculationId{-1};

// A fresh identifier from the model's element numbering, so it never equals the identifier of a
// photo in a frame, nor of an element made later.
int32_t NewPhotoIdentifier()
{
    // Making a photo draws the next number; the object itself is dropped at once.
    const TPhotoDef numbering(nullptr);
    return numbering.Serial;
}

// Aspect ratio and date of a list photo from the metadata database: 4:3 and no date when the
// database knows nothing of the picture; false when the file is not there.
bool ReadListPhotoInfo(const QString& file, float& aspect, double& date)
{
    if (!QFileInfo(file).isFile())
        return false;
    aspect = 4.0f / 3.0f;
    date = 0;
    const TMetaDataRef entry = GetMetaDataSource()->GetMetaData(file, true, false);
    if (!entry)
        return true;
    // Both sides must be positive, which also rules out a division by zero. A picture of 6000 by
    // 4000 gives 1.5.
    if (entry->Width > 0 && entry->Height > 0)
        aspect = float(entry->Width) / float(entry->Height);
    date = entry->ExifDate != 0 ? entry->ExifDate : entry->FileDate;
    return true;
}

TPictureDef* FindFrameByPhotoId(const TPrintDef* area, int32_t id)
{
    // Relies on each frame having a Photo object, even when no file is set in it.
    for (int i = 0; i < area->PictureDefs.Count(); ++i) {
        TPictureDef* frame = area->PictureDefs.GetItem(i);
        if (frame->Photo->Serial == id)
            return frame;
    }
    return nullptr;
}

TPhotoFileData* FindListPhoto(TPhotoFileList* photos, int32_t id)
{
    // The numbers compared are those BuildLayoutRequest gave the entries for the current request.
    // Without a list nothing is found.
    for (int i = 0; photos && i < photos->Count(); ++i) {
        if (photos->GetItem(i)->PhotoNumber == id)
            return photos->GetItem(i);
    }
    return nullptr;
}

// The lab's image optimisation as the document asks, but never for pictures the user edited.
void SetOptimisation(TPictureDef* frame, const QString& file)
{
    // A frame outside a print area or a document gets no optimisation.
    const TMultiPageDef* document = frame->GetPrintDef() ? frame->GetPrintDef()->GetDocument() : nullptr;
    bool on = document && document->DefaultImageOptimization;
    // The file is examined only when the document wants the optimisation at all.
    if (on && GetEXIFManipulatorDataOfFile(file) == kManipulatorEdited)
        on = false;
    frame->SetBackendImageOptimization(on);
}

// A photo whose picture cannot be read is no placed photo: the frame stays empty instead of
// naming a file that shows nothing.
void RequireReadable(const TPictureDef* frame)
{
    // The exception ends in AssignLayoutPhotos, which clears the frame and counts an error.
    if (!frame->Photo->Valid)
        throw std::runtime_error("unreadable picture: " + frame->Photo->File.toStdString());
}

// What a run needs, handed on as it is when Run calls itself; only ApplyAnswer changes it,
// pointing PrintArea at the area that took the old one's place. The pointers are borrowed from the
// caller of LayoutPrintArea and hold just for that call.
struct TRunParameters {
    TPrintDef* PrintArea;
    const TPictureMask* Mask;
    int LayoutIndex;
    TLayoutPreferences Preferences;
    bool FillFromList;
    bool Apply;
    bool Force;
    const TLayoutParamBlocks* Blocks;
    const QString* DatabaseName;
};

// The print area rebuilt from the answer replaces the old one at its index.
void ApplyAnswer(TRunParameters& run, TPhotoFileList* photos, const TQuillmarRequest& request,
                 TLayoutOutcome& outcome)
{
    // The new area is built aside, because photos, masks and labels are still read from the old
    // one until the swap.
    TPrintDef* old = run.PrintArea;
    TPageDef* page = old->GetPageDef();
    // The new area keeps what the old one says of itself (side, cuts, switches), not its content.
    auto built = std::make_unique<TPrintDef>(page);
    built->Assign(old, kTemplateCopy);
    built->ClearPictureDefs(false);
    built->ClearLabelDefs();
    // Without a layout the new area stays without frames, which is how an empty list handed in on
    // purpose clears the area.
    if (request.HasLayout())
        built->LoadFromLayoutRecord(request.LayoutRecord());
    // Put back after the record is loaded, so the area stays in its place whatever the record
    // brought.
    built->SetHCenter(old->HCenter);
    built->SetVCenter(old->VCenter);
    try {
        AssignLayoutPhotos(old, built.get(), request, outcome.Errors, outcome.Remaining, run.Mask, false, photos);
        CopyLayoutLabels(old, built.get());
    } catch (const std::exception&) {
        // A photo that cannot be put back leaves its frame empty; the layout stands.
    }
    if (photos) {
        TPhotoFileList kept;
        // Names are collected from last to first, while the entries kept below hold their order:
        // of A, B and C with A and C placed, UsedFiles gets C, A and the list keeps B.
        for (int i = photos->Count() - 1; i >= 0; --i) {
            const TPhotoFileData* entry = photos->GetItem(i);
            if (entry->Tag & kPlacedBit)
                outcome.UsedFiles << entry->FileName;
        }
        for (int i = 0; i < photos->Count(); ++i) {
            if (!(photos->GetItem(i)->Tag & kPlacedBit))
                kept.AddCopy(*photos->GetItem(i));
        }
        photos->Assign(kept);
    }
    if (!old->Photo->File.isEmpty())
        built->Photo->Assign(old->Photo.get(), kTemplateCopy);

    TPrintDef* placed = nullptr;
    if (page) {
        // The index is read before the deletion. After it the old area must not be used, and the
        // copy goes in at the same index.
        const int index = old->GetIndex();
        auto copy = std::make_unique<TPrintDef>(page);
        copy->Assign(built.get(), 0);
        page->DeletePrintDef(index);
        placed = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(copy), index));
    } else {
        // An area without a page is changed in place, so here the caller's pointer stays good.
        old->Assign(built.get(), 0);
        placed = old;
    }
    for (int i = 0; placed && i < placed->PictureDefs.Count(); ++i)
        placed->PictureDefs.GetItem(i)->MakeBackup();
    run.PrintArea = placed;
    outcome.Applied = true;
}

// Decides whether to calculate, asks the library and applies the answer. False with TooMany set
// means that there is no layout for so many photos; false without it means that nothing was
// calculated. It may call itself with another list, and the outcome is then that of the inner
// call.
bool Run(TRunParameters& run, TPhotoFileList* photos, TLayoutOutcome& outcome, bool rerun)
{
    outcome.TooMany = false;
    outcome.Applied = false;
    outcome.Errors = 0;
    outcome.UsedFiles.clear();
    TPrintDef* area = run.PrintArea;
    if (!area)
        return false;

    // With LayoutIndex -1 the area's own switch decides; another index counts as wanted.
    const bool wanted = run.LayoutIndex == -1 ? area->IsOstrevoEnabled() : true;
    // The stop is asked for first: a calculation still running for this area is out of date.
    const bool loaded = StopPreviousCalculation();
    if (!((loaded && wanted) || run.Force))
        return false;

    // Empty frames and list entries that will be skipped count too, so this is an upper bound of
    // what the request will hold. Exactly the maximum still passes.
    const int pictures = area->PictureDefs.Count() + (photos ? photos->Count() : 0);
    if (pictures > L::kMaxPictures) {
        outcome.TooMany = true;
        return false;
    }
    const bool doublePage = area->IsDoublePage();
    // Taken before the area can change, because the decisions at the end are about the area as it
    // came in.
    const bool noFilledFrames = area->CountFilledPictureDefs() == 0;

    TQuillmarRequest request;
    BuildLayoutRequest(area, photos, request, outcome.Errors, run.Preferences);
    // A name the request does not take ends the run with an exception before the library is
    // called.
    if (!request.SetDatabaseName(*run.DatabaseName))
        throw EWOCException::CreateCode(kErrorLayoutLibrary, kLayoutRequestNameTag);
    request.SetCalculateOnly(!run.Apply);
    for (int block = 0; block < 3; ++block)
        request.SetParamBlock(block, (*run.Blocks)[size_t(block)]);
    QuillmarStartLayoutCalculation(request);
    g_lastCalculationId.store(request.CalculationId());
    outcome.ResultValue = request.ResultValue();

    // A run that only calculates ends here: the result value is its answer, the area is unchanged,
    // and the list entries have merely got their numbers.
    if (!run.Apply)
        return true;

    // Without a layout the area is emptied only when the caller handed an empty list on purpose,
    // never on the re-run this function makes itself for an area with photos.
    if (request.HasLayout() || (!rerun && photos && photos->Count() == 0)) {
        ApplyAnswer(run, photos, request, outcome);
        return true;
    }

    // A second try is made only while the request held fewer pictures than the library takes for
    // this database and kind of page.
    if (run.FillFromList && request.PictureCount() < QuillmarMaxPictureCount(*run.DatabaseName, doublePage)) {
        if (!photos) {
            // With photos in the frames and no list the run is repeated once with an empty list.
            // It cannot go on repeating, since the inner run has a list, and an empty one leads to
            // no further call.
            if (!noFilledFrames) {
                TPhotoFileList empty;
                return Run(run, &empty, outcome, true);
            }
            area->ClearPictureDefs(false);
        } else if (photos->Count() > 0) {
            // Each repeat has a shorter list than the one before, so the calls come to an end.
            const int before = photos->Count();
            photos->RemoveEmptyEntries();
            // Only a list that got shorter can give another answer.
            if (photos->Count() < before)
                return Run(run, photos, outcome, rerun);
        }
    }
    // When no frame held a photo to begin with, a missing layout counts as success with nothing
    // applied.
    if (noFilledFrames) {
        outcome.TooMany = false;
        return true;
    }
    // The area holds photos and no layout was found for them; they stay as they were.
    outcome.TooMany = true;
    return false;
}

} // namespace

void BuildLayoutRequest(TPrintDef* printArea, TPhotoFileList* photos, TQuillmarRequest& request, int& errors,
                        const TLayoutPreferences& preferences)
{
    // All of it: bytes left from an earlier request would reach the library and come back.
    request.Clear();
    request.SetAreaSize(float(printArea->HSize), float(printArea->VSize));
    // Only the side flags go to the library; the other bits of Tag are masked out.
    request.SetPageFlags(printArea->Tag & (L::kSideLeft | L::kSideRight | L::kSideDouble));
    int count = 0;
    // Frames go in before list photos, so when the places run out the list is cut first. A photo
    // left out counts as an error.
    for (int i = 0; i < printArea->PictureDefs.Count(); ++i) {
        const TPictureDef* frame = printArea->PictureDefs.GetItem(i);
        if (frame->Photo->File.isEmpty())
            continue;
        if (count >= L::kMaxPictures) {
            ++errors;
            continue;
        }
        TQuillmarPicture picture;
        // The answer carries this number back, and AssignLayoutPhotos finds the photo by it.
        picture.Id = frame->Photo->Serial;
        // The shape of the frame, not of the picture file: a frame of 15 by 10 gives 1.5, and one
        // without height gives 1 instead of a division by zero.
        picture.Aspect = frame->VSize != 0 ? float(frame->HSize / frame->VSize) : 1.0f;
        picture.HasPosition = true;
        picture.HCenter = float(frame->HCenter);
        picture.VCenter = float(frame->VCenter);
        picture.HasSize = true;
        picture.Width = float(frame->HSize);
        picture.Height = float(frame->VSize);
        request.SetPicture(count++, picture);
    }
    // Position and size hold only in pairs: HCenter 5 with VCenter -1 is no position. Zero is a
    // valid centre but not a valid size.
    const bool position = preferences.HCenter >= 0 && preferences.VCenter >= 0;
    const bool size = preferences.Width > 0 && preferences.Height > 0;
    for (int i = 0; photos && i < photos->Count(); ++i) {
        TPhotoFileData* entry = photos->GetItem(i);
        if (entry->FileName.isEmpty() || (entry->Tag & kPlacedBit))
            continue;
        if (count >= L::kMaxPictures) {
            ++errors;
            continue;
        }
        TQuillmarPicture picture;
        // A missing file counts as an error and takes no place in the request.
        if (!ReadListPhotoInfo(entry->FileName, picture.Aspect, picture.Date)) {
            ++errors;
            continue;
        }
        // Written into the caller's list, since FindListPhoto later searches it for this number.
        // Each request draws new ones.
        entry->PhotoNumber = NewPhotoIdentifier();
        picture.Id = entry->PhotoNumber;
        picture.HasPosition = position;
        picture.HCenter = position ? preferences.HCenter : -1;
        picture.VCenter = position ? preferences.VCenter : -1;
        picture.HasSize = size;
        picture.Width = size ? preferences.Width : -1;
        picture.Height = size ? preferences.Height : -1;
        request.SetPicture(count++, picture);
    }
    // Known only now, because entries were skipped on the way.
    request.SetPictureCount(count);
}

void AssignLayoutPhotos(TPrintDef* oldArea, TPrintDef* newArea, const TQuillmarRequest& request, int& errors,
                        int& remaining, const TPictureMask* mask, bool semiTransparent, TPhotoFileList* photos)
{
    // A copy: nothing here may change what the caller reads afterwards.
    const TQuillmarRequest answer = request;
    errors = 0;
    remaining = photos ? photos->Count() : 0;
    // The count comes back from the library, so it is limited before it serves as the bound of an
    // index.
    const int count = std::clamp(answer.PictureCount(), 0, L::kMaxPictures);
    for (int i = 0; i < count; ++i) {
        const int32_t id = answer.Picture(i).Id;
        // An identifier for which the new area has no frame is passed over.
        TPictureDef* target = FindFrameByPhotoId(newArea, id);
        if (!target)
            continue;
        // The old area is asked first, so a photo that was already in a frame comes from there and
        // only the others are looked up in the list.
        TPictureDef* source = FindFrameByPhotoId(oldArea, id);
        if (source && !source->Photo->File.isEmpty()) {
            try {
                const TPhotoDef* photo = source->Photo.get();
                target->Photo->SetPhotoFile(photo->File, photo->OriginalFileName, photo->IsTempFile, QString(),
                                            paOutsideDefault, false);
                RequireReadable(target);
                SetOptimisation(target, photo->File);
                if (source->PictureMask)
                    target->SetPictureMask(source->PictureMask.get());
            } catch (const std::exception&) {
                // A failure costs just this frame: the half-set photo is cleared and the loop goes
                // on with the next picture.
                target->Photo->ClearPhoto();
                ++errors;
                --remaining;
            }
            target->SetPictureMask(source->PictureMask.get());
            continue;
        }
        TPhotoFileData* entry = FindListPhoto(photos, id);
        if (!entry || entry->FileName.isEmpty())
            continue;
        try {
            target->Photo->SetPhotoFile(entry->FileName, entry->OriginalName, entry->IsTemporary != 0,
                                        entry->TransferName, paOutsideDefault, false);
            RequireReadable(target);
            SetOptimisation(target, entry->FileName);
            if (semiTransparent)
                target->SetTransparency(50);
            // The caller's mask is for photos from the list only; those from old frames bring
            // their own.
            if (mask)
                target->SetPictureMask(mask);
            // Set after the steps that can raise, so an entry that failed stays untagged and
            // remains on the list.
            entry->Tag |= kPlacedBit;
        } catch (const std::exception&) {
            target->Photo->ClearPhoto();
            ++errors;
            --remaining;
        }
    }
}

void CopyLayoutLabels(const TPrintDef* oldArea, TPrintDef* newArea)
{
    // Clearing first keeps a repeated call from doubling the labels. The two areas must be
    // different objects, or the labels would be gone before they are copied.
    newArea->ClearLabelDefs();
    for (int i = 0; i < oldArea->LabelDefs.Count(); ++i) {
        auto label = std::make_unique<TLabelDef>(newArea);
        label->Assign(oldArea->LabelDefs.GetItem(i), kTemplateCopy);
        newArea->InsertLabelDef(std::move(label), -1);
    }
}

bool StopPreviousCalculation()
{
    // False means that the library could not be loaded, not that nothing was running; Run uses the
    // result as its test for the library. Before the first calculation the identifier passed on is
    // -1.
    if (!QuillmarLoad())
        return false;
    QuillmarStopCalculation(g_lastCalculationId.load());
    return true;
}

int32_t GetLastCalculationId()
{
    return g_lastCalculationId.load();
}

// Changes what the caller hands in: list entries get numbers, and placed ones leave the list when
// a layout is applied. An area on a page is then replaced by a new object at its index, so after
// outcome.Applied the caller has to fetch it again.
bool LayoutPrintArea(TPhotoFileList* photos, TPrintDef* printArea, const TPictureMask* mask, int layoutIndex,
                     const TLayoutPreferences& preferences, bool fillFromList, bool apply, bool force,
                     TLayoutOutcome& outcome, const TLayoutParamBlocks& blocks, const QString& databaseName)
{
    TRunParameters run{printArea, mask, layoutIndex, preferences, fillFromList, apply, force, &blocks, &databaseName};
    return Run(run, photos, outcome, false);
}

bool LayoutPrintAreaCalculateOnly(TPhotoFileList* photos, TPrintDef* printArea, const TLayoutPreferences& preferences,
                                  bool fillFromList, bool force, TLayoutOutcome& outcome,
                                  const TLayoutParamBlocks& blocks, const QString& databaseName)
{
    // No mask is passed, since no photo is placed, and with index -1 the area's own switch decides
    // unless force is set.
    return LayoutPrintArea(photos, printArea, nullptr, -1, preferences, fillFromList, false, force, outcome, blocks,
                           databaseName);
}

// ---- TOstrevoLayoutCommand ----

TOstrevoLayoutCommand::TOstrevoLayoutCommand(TMultiPageDef* document, int layoutIndex,
                                             const TLayoutPreferences& preferences, bool fillFromList, bool force,
                                             const TLayoutParamBlocks& blocks, const QString& databaseName,
                                             const TPictureMask* mask, TPrintDef* printArea,
                                             const TPhotoFileList* photos, TUndoBuffer* undoBuffer,
                                             std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QStringLiteral("Arrange objects using Auto-Layout"),
                           printArea ? printArea->GetIndex() : -1,
                           printArea && printArea->GetPageDef() ? printArea->GetPageDef()->GetListIndex() : -1,
                           undoBuffer, std::move(undoContext)),
      Mask(mask ? mask->Clone(true) : nullptr),
      Photos(photos ? photos->Clone() : nullptr),
      DatabaseName(databaseName),
      Blocks(blocks),
      Force(force),
      FillFromList(fillFromList),
      Preferences(preferences),
      LayoutIndex(layoutIndex)
{
}

TOstrevoLayoutCommand::~TOstrevoLayoutCommand() = default;

// Frees what the last run left for the caller to read. Photos is kept, so the command can still be
// executed again.
void TOstrevoLayoutCommand::ReleaseResults()
{
    Outcome.UsedFiles.clear();
    WorkList.reset();
}

void TOstrevoLayoutCommand::DoExecute()
{
    TPageChangingCommand::DoExecute();
    // The run takes placed entries off its list, so it gets a clone; executing again starts from
    // the full list.
    WorkList = Photos ? Photos->Clone() : nullptr;
    Outcome = TLayoutOutcome();
    // The area is looked up by its indexes each time, because an applied layout replaces the
    // object and a pointer kept from the constructor would no longer hold.
    Result = LayoutPrintArea(WorkList.get(), PrintAt(PageIndex, PrintIndex), Mask.get(), LayoutIndex, Preferences,
                             FillFromList, true, Force, Outcome, Blocks, DatabaseName);
}

} // namespace woc
