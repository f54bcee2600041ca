/*
 * Places a list of photos in a document one command at a time and takes each placed photo out of
 * the list, so the list is both input and progress. InsertPictures opens one undo group and loops
 * over the print areas in book order. The first round may ask the customer and honours the drop
 * target, and later rounds go on from the area after the last one used. Classic areas get photos
 * frame by frame, automatic ones through an arrangement of one area or a run of areas. What is
 * left when the areas run out goes onto newly grown pages, or is reported as not inserted.
 */
#include "editor/photobook/picture_filling.h"

#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/commands/auto_layout_command.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/ostrevo_fill.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace woc {

namespace {

// A frame whose photo object exists but has an empty file name counts as empty, so it can still be
// filled.
bool HasPhoto(const TPictureDef* frame)
{
    return frame && frame->Photo && !frame->Photo->File.isEmpty();
}

int Filled(const TPrintDef* area)
{
    int n = 0;
    for (int i = 0; i < area->PictureDefs.Count(); ++i)
        n += HasPhoto(area->PictureDefs.GetItem(i)) ? 1 : 0;
    return n;
}

int Empty(const TPrintDef* area)
{
    return area->PictureDefs.Count() - Filled(area);
}

bool HasFramesOrLabels(const TPrintDef* area)
{
    return area->PictureDefs.Count() > 0 || area->LabelDefs.Count() > 0;
}

// Compares pointers only and never dereferences `frame`, so a frame of another area simply gives
// false, and so does null because the loop then never starts.
bool Holds(const TPrintDef* area, const TPictureDef* frame)
{
    for (int i = 0; frame && i < area->PictureDefs.Count(); ++i) {
        if (area->PictureDefs.GetItem(i) == frame)
            return true;
    }
    return false;
}

// The same default of 36 applies without an application as with one that lacks the setting.
int MaxPerPrintArea(const IEditorApplication* app)
{
    return app ? app->GetIntSetting("pb_max_pictures_per_printdef", 36) : 36;
}

// Copies all entries but the first into a second list and assigns that back. Placing photos one by
// one therefore copies the shrinking remainder each time: for 4 photos 3, 2, 1 and 0 entries. On
// an empty list or a single photo the result is an empty list.
void RemoveFirst(TPhotoFileList& photos)
{
    auto rest = std::make_unique<TPhotoFileList>();
    for (int i = 1; i < photos.Count(); ++i)
        rest->AddCopy(*photos.GetItem(i));
    photos.Assign(*rest);
}

// Pictures per page of the book at its current density; (1, 1) when it has no page size yet.
void PicturesPerPage(const TPhotoBookDef* book, int& minimum, int& maximum)
{
    minimum = maximum = 1;
    if (!book)
        return;
    try {
        book->EstimatePicturesPerPage(book->DensityIndex, minimum, maximum);
    } catch (const std::exception&) {
        // Both values are set again because the estimate takes them by reference and may have
        // written one of them before it threw.
        minimum = maximum = 1;
    }
}

} // namespace

// The order is that of BookPrintAreas, which is asked anew on each call, so pages added in the
// meantime are found. An area that is last or not in the list gives none; the test against the end
// must come first, as `it + 1` is not valid there.
TPrintDef* TPictureFiller::NextArea(const TPrintDef* area) const
{
    const std::vector<TPrintDef*> all = BookPrintAreas(m_base);
    auto it = std::find(all.begin(), all.end(), area);
    return it == all.end() || it + 1 == all.end() ? nullptr : *(it + 1);
}

// `full` means that the current page could take all the photos; the dialog expects the opposite
// sense, hence the negation. Without a photo book the answer is a default one.
TDragDropAnswer TPictureFiller::QueryDistribution(bool full)
{
    TPhotoBookDef* book = m_base.GetPhotoBookDef();
    if (!book)
        return {};
    TPhotoBookDensitySource source(*book);
    return QueryDragDrop(!full, source, Config, m_base.Application(), QueryRunner);
}

// Without an application nobody can agree, so the answer is no, which FirstRound turns into a
// cancelled insertion.
bool TPictureFiller::AskAllOnThisPage()
{
    IEditorApplication* app = m_base.Application();
    return app
           && app->ShowMessageDialogW(TranslateText(kAllOnThisPageQuestion), mlLeft, mkConfirmation,
                                      {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0)
                  == kMrYes;
}

void TPictureFiller::SelectCreatedFrames()
{
    TProductDesigner* designer = m_base.PageControls().ProductDesigner;
    if (designer == nullptr)
        return;
    // The old selection goes first because the loop below adds to what is selected. Frames on
    // pages the designer does not show have no area there and are passed over.
    designer->ClearSelection();
    for (const TPictureDef* frame : Created)
        if (IDesignerArea* area = designer->FindArea(frame))
            designer->SelectArea(area, true);
}

// Inserts each photo as a new frame through its own undoable command. Photos beyond the limit stay
// in the list for the caller. With `mark`, the new frames are found afterwards by comparing the
// area's frames with a snapshot taken before the first command.
void TPictureFiller::AddPictureFrames(TPrintDef* area, double x, double y, bool firstPass, bool mark,
                                      TPhotoFileList& photos)
{
    Q_UNUSED(firstPass);
    const std::vector<const TPictureDef*> existing = [area] {
        std::vector<const TPictureDef*> frames;
        for (int i = 0; i < area->PictureDefs.Count(); ++i)
            frames.push_back(area->PictureDefs.GetItem(i));
        return frames;
    }();
    // The indexes are taken before any command runs, and both the commands and the lookup at the
    // end address the area through them instead of through the pointer.
    const int pageIndex = area->GetPageDef()->GetListIndex();
    const int printIndex = area->GetListIndex();
    // Zero for both coordinates means that no position was given. This is decided once before the
    // loop: the offsets added there would otherwise make the second frame look as if it had been
    // dropped at (10, 10).
    const bool atPoint = x != 0 || y != 0;
    const int width = int(std::lround(area->HSize * Zoom));
    const int height = int(std::lround(area->VSize * Zoom));
    // At most this many new frames per call, however many photos came.
    for (int added = 0; photos.Count() > 0 && added < MaxPerPrintArea(m_base.Application()); ++added) {
        ExecuteCommand(std::make_unique<TPictureInsertCommand>(
            m_base.FDocument.get(), pageIndex, printIndex, *photos.GetItem(0), false, false, atPoint, x, y, width,
            height, m_base.FUndoBuffer.get(), m_base.CreateEditingContext()));
        // The next frame lands a little further down and right.
        x += 10;
        // A drop at (100, 50) puts three photos at (100, 50), (110, 60) and (120, 70).
        y += 10;
        ++m_inserted;
        RemoveFirst(photos);
    }
    if (!mark)
        return;
    TPrintDef* now = m_base.FDocument->Pages.GetItem(pageIndex)->PrintDefs.GetItem(printIndex);
    for (int i = 0; i < now->PictureDefs.Count(); ++i) {
        TPictureDef* frame = now->PictureDefs.GetItem(i);
        if (std::find(existing.begin(), existing.end(), frame) == existing.end())
            Created.push_back(frame);
    }
}

// Walks classic areas from `area` on and uses up photos in a fixed order: the target frame, the
// other selected frames, empty frames, then new frames where allowed. It stops at an automatic
// area, at an area without any photo, or after the first area with `onThisPage`. The result is the
// last area visited, from which the caller continues; if the loop never runs, that is `area`
// itself.
TPrintDef* TPictureFiller::FillPictureFrames(TPhotoFileList& photos, TPrintDef* area, bool addToEmptyPage,
                                             bool firstPass, bool collect, TPictureDef* targetFrame,
                                             const std::vector<TPictureDef*>& selected, bool onThisPage, double x,
                                             double y)
{
    TMultiPageDef* document = m_base.FDocument.get();
    TPrintDef* last = area;
    // Counts over the whole call, not per area. On pages that take a single photo this means one
    // photo per call, wherever it landed.
    int insertedHere = 0;
    auto setPhoto = [&](TPictureDef* frame, bool keep) {
        ExecuteCommand(std::make_unique<TPictureSetPhotoCommand>(document, frame, *photos.GetItem(0), false,
                                                                 std::array<double, 4>{}, m_base.FUndoBuffer.get(),
                                                                 m_base.CreateEditingContext()));
        // Created gets the frame only on the first area, as `firstPass` is switched off before the
        // walk moves on.
        if (keep && collect && firstPass)
            Created.push_back(frame);
        RemoveFirst(photos);
        ++m_inserted;
        ++insertedHere;
    };
    while (area && photos.Count() > 0 && !area->IsOstrevoEnabled()) {
        last = area;
        const TPageDef* page = area->GetPageDef();
        // Such an area takes one photo per call. A document with one page that holds several print
        // areas is excepted: there the empty frames are filled as on a free page.
        const bool singleFrame = page->HasFixedLayoutMode() && !(document->Pages.Count() == 1 && page->PrintDefs.Count() > 1);
        const bool targetHere = Holds(area, targetFrame);
        // The target frame is set even if it already holds a photo, so dropping onto a filled
        // frame replaces its photo.
        if (targetHere)
            setPhoto(targetFrame, true);
        const bool targetSelected = std::find(selected.begin(), selected.end(), targetFrame) != selected.end();
        // The other selected frames are replaced too, but only if the target belongs to the
        // selection; a drop on an unselected frame leaves them alone. On a single-photo area the
        // target has already raised the count, so this step does not run there.
        if ((!singleFrame || insertedHere == 0) && targetHere && targetSelected) {
            for (TPictureDef* frame : selected) {
                if (photos.Count() == 0)
                    break;
                if (frame != targetFrame && Holds(area, frame))
                    setPhoto(frame, true);
            }
        }
        if (!singleFrame) {
            for (int i = 0; i < area->PictureDefs.Count() && photos.Count() > 0; ++i) {
                if (!HasPhoto(area->PictureDefs.GetItem(i)))
                    setPhoto(area->PictureDefs.GetItem(i), true);
            }
        } else if (insertedHere == 0 && area->PictureDefs.Count() == 1 && photos.Count() > 0) {
            // The only frame takes the photo even if it was filled. It is not entered in Created,
            // unlike the frames set above.
            setPhoto(area->PictureDefs.GetItem(0), false);
        }
        if (onThisPage && photos.Count() > 0 && !singleFrame && !page->FixedLayout)
            AddPictureFrames(area, x, y, firstPass, true, photos);
        // The area must still be without frames, so this does not add a second batch after the
        // step above has created some.
        if (addToEmptyPage && firstPass && photos.Count() > 0 && !page->FixedLayout && area->PictureDefs.Count() == 0) {
            AddPictureFrames(area, x, y, firstPass, collect, photos);
        }
        if (onThisPage)
            break;
        TPrintDef* next = NextArea(area);
        // Only an area that already has a photo continues the walk. An empty one ends it, and the
        // caller decides how that area is to be filled.
        if (!next || next->IsOstrevoEnabled() || Filled(next) < 1)
            break;
        area = next;
        // The target belongs to the first area. Without it the selected frames are not touched on
        // later areas either.
        targetFrame = nullptr;
        firstPass = false;
    }
    return last;
}

// Has two modes. With `singlePage` a layout command arranges the area itself and hands back the
// photos it could not take; otherwise FollowingPagesRun spreads them over a run of areas. A
// classic area that has frames or labels, or cannot be switched over, is returned unchanged with
// no photo used. `photos` may be null to arrange the area again without new ones.
TPrintDef* TPictureFiller::FillOstrevoRun(TPhotoFileList* photos, TPrintDef* area, bool switchOffOnFailure,
                                          bool collect, bool singlePage, double x, double y)
{
    if (!area)
        throw EWOCException::CreateCode(702, "DDIP-NDDDD");
    TMultiPageDef* document = m_base.FDocument.get();
    if (!area->IsOstrevoEnabled() && (HasFramesOrLabels(area) || !area->CanEnableOstrevo()))
        return area;
    const int pageIndex = area->GetPageDef()->GetListIndex();
    const int printIndex = area->GetListIndex();
    // The names are noted before the run because placed photos leave the list, and the new frames
    // are recognised by them at the end.
    const QStringList names = photos ? photos->GetFileNames() : QStringList();
    if (!area->IsOstrevoEnabled() && !singlePage)
        ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(document, pageIndex, printIndex, true,
                                                               m_base.FUndoBuffer.get(), m_base.CreateEditingContext()));
    TPrintDef* last = area;
    if (singlePage) {
        TLayoutPreferences preferences;
        if (x != 0 || y != 0) {
            // Drop coordinates are in zoomed units and are divided back to those of the area: 300
            // at a zoom of 1.5 becomes 200. Without a position the preferences keep their
            // defaults.
            preferences.HCenter = float(x / Zoom);
            preferences.VCenter = float(y / Zoom);
            preferences.Width = preferences.Height = float(area->GetDefaultElementSize());
        }
        const TPhotoBookDef* book = m_base.GetPhotoBookDef();
        auto command = std::make_unique<TOstrevoLayoutCommand>(
            document, -1, preferences, true, false, TLayoutParamBlocks{}, book ? book->LayoutDatabasePath : QString(),
            m_base.DefaultDeco(), area, photos, m_base.FUndoBuffer.get(), m_base.CreateEditingContext());
        // Ownership has passed to ExecuteCommand; the pointer is only borrowed to read the results
        // and may be null, in which case there are none to take over.
        auto* raw = static_cast<TOstrevoLayoutCommand*>(ExecuteCommand(std::move(command)));
        if (raw) {
            const TLayoutOutcome outcome = raw->GetOutcome();
            if (switchOffOnFailure && outcome.TooMany)
                ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(document, pageIndex, printIndex, false,
                                                                       m_base.FUndoBuffer.get(),
                                                                       m_base.CreateEditingContext()));
            if (photos) {
                // The command's work list holds what is left over. Of 5 photos with 2 left, 3 are
                // counted as inserted; the lower bound of zero keeps a longer list from reducing
                // the count.
                const int before = photos->Count();
                if (raw->GetWorkList())
                    photos->Assign(*raw->GetWorkList());
                photos->RemoveEmptyEntries();
                m_inserted += std::max(0, before - photos->Count());
            }
            m_notes.NoteOstrevoResult(outcome.Applied, outcome.TooMany, collect);
            // Comes last because the outcome and the work list must be read before the command
            // lets its results go.
            raw->ReleaseResults();
        }
        last = document->Pages.GetItem(pageIndex)->PrintDefs.GetItem(printIndex);
    } else if (photos) {
        last = FollowingPagesRun(*photos, document->Pages.GetItem(pageIndex)->PrintDefs.GetItem(printIndex));
    }
    if (photos && !names.isEmpty()) {
        TPrintDef* now = document->Pages.GetItem(pageIndex)->PrintDefs.GetItem(printIndex);
        // Only frames of the starting area are recorded, even after a run over several areas. If
        // one file appears in several frames, just the first of them is taken.
        std::set<QString> seen;
        for (int i = 0; i < now->PictureDefs.Count(); ++i) {
            TPictureDef* frame = now->PictureDefs.GetItem(i);
            if (HasPhoto(frame) && names.contains(frame->Photo->File) && seen.insert(frame->Photo->File).second)
                Created.push_back(frame);
        }
    }
    return last;
}

// Rearranges a run of neighbouring automatic areas together with the new photos: the photos
// already there are gathered, the areas cleared, and everything is laid out again. Photos that
// find no place are tried on the next run by recursion. Returns the last area used, or none if no
// automatic area with room for the run is met from `start` on.
TPrintDef* TPictureFiller::FollowingPagesRun(TPhotoFileList& photos, TPrintDef* start)
{
    TPhotoBookDef* book = m_base.GetPhotoBookDef();
    int minimum = 1, maximum = 1;
    PicturesPerPage(book, minimum, maximum);
    // An area above the density's maximum is left as it is: with a maximum of 6, an area with 7
    // photos is skipped at the start and ends the run later, while one with exactly 6 takes part.
    auto tooFull = [maximum](const TPrintDef* area) { return Filled(area) > maximum; };
    while (start && start->IsOstrevoEnabled() && tooFull(start))
        start = NextArea(start);
    if (!start || !start->IsOstrevoEnabled())
        return nullptr;
    TPrintDef* end = start;
    for (TPrintDef* next = NextArea(end); next; next = NextArea(end)) {
        // The run does not reach past a gap. With 3, 2, 0 and 4 photos on successive areas it ends
        // at the empty third one, so the photos of the fourth stay where they are.
        if (next->IsOstrevoEnabled() && !tooFull(next) && !(Filled(next) > 0 && Filled(end) == 0)) {
            end = next;
            continue;
        }
        // One plain empty area directly behind the run may still join it as its last area.
        if (IsPlainEmptyArea(next))
            end = next;
        break;
    }

    // The run's areas as they are now: a failing arrangement puts them back.
    std::vector<TPrintDef*> run;
    const std::vector<TPrintDef*> all = BookPrintAreas(m_base);
    for (auto it = std::find(all.begin(), all.end(), start); it != all.end(); ++it) {
        run.push_back(*it);
        if (*it == end)
            break;
    }
    std::vector<std::unique_ptr<TPrintDef>> copies;
    for (TPrintDef* area : run) {
        std::unique_ptr<TSizeDef> copy = area->Create(area->GetPageDef());
        copies.emplace_back(static_cast<TPrintDef*>(copy.release()));
        copies.back()->Assign(area, 0);
    }
    // Positions are kept beside the copies, entry for entry, so that the restore can find the
    // areas by index after the document has changed.
    std::vector<std::pair<int, int>> positions;
    for (TPrintDef* area : run)
        positions.emplace_back(area->GetPageDef()->GetListIndex(), area->GetListIndex());

    TMultiPageDef* document = m_base.FDocument.get();
    try {
        for (TPrintDef* area : run) {
            if (area != end && !area->IsOstrevoEnabled())
                ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(
                    document, area->GetPageDef()->GetListIndex(), area->GetListIndex(), true,
                    m_base.FUndoBuffer.get(), m_base.CreateEditingContext()));
        }
        // The names must be collected before the frames are cleared, since they are read from the
        // frames. Existing photos come first in page order, the new ones after them: areas with A,
        // B and C plus a new D give A, B, C, D.
        QStringList names;
        for (TPrintDef* area : run) {
            for (int i = 0; i < area->PictureDefs.Count(); ++i) {
                if (HasPhoto(area->PictureDefs.GetItem(i)))
                    names << area->PictureDefs.GetItem(i)->Photo->File;
            }
        }
        for (auto it = run.rbegin(); it != run.rend(); ++it)
            (*it)->ClearPictureDefs(false);
        names << photos.GetFileNames();

        TOstrevoFillRequest request;
        request.Names = names;
        request.FirstPage = start;
        request.LastPage = end;
        request.MaxPictures = maximum;
        request.MinPictures = minimum;
        request.RefreshThumbs = true;
        request.PostProgress = true;
        // Progress runs over the whole insertion: with 5 photos placed and 10 to go it starts at 5
        // of 15.
        request.ProgressOffset = m_inserted;
        request.ProgressTotal = m_inserted + photos.Count();
        request.ScorePage = ScorePage;
        request.MetaData = MetaData;
        // Tells the fill how many print areas were gained, found by counting before and after; 0
        // means the book did not grow.
        request.GrowBook = [this] {
            const int before = int(BookPrintAreas(m_base).size());
            return GrowBook() ? int(BookPrintAreas(m_base).size()) - before : 0;
        };
        const TOstrevoFillResult result = FillOstrevoPages(m_base, request);
        // Read back from the request, so that the next run and the return value follow the last
        // page as it stands after the fill.
        end = request.LastPage;

        auto rest = std::make_unique<TPhotoFileList>();
        for (int i = 0; i < photos.Count(); ++i) {
            // Matched by file name, so entries with the same name leave the list together. The
            // others keep their order.
            if (!result.Placed.contains(photos.GetItem(i)->FileName))
                rest->AddCopy(*photos.GetItem(i));
        }
        m_inserted += photos.Count() - rest->Count();
        photos.Assign(*rest);
        if (photos.Count() > 0 && end) {
            // The recursion is inside the try block on purpose: an error in a later run also
            // restores the areas of this one. If no further run is found, `end` keeps its value.
            if (TPrintDef* after = FollowingPagesRun(photos, NextArea(end)))
                end = after;
        }
    } catch (...) {
        // Nothing of a failed run stays: its areas get back what they held.
        for (size_t k = 0; k < positions.size(); ++k) {
            const auto [page, index] = positions[k];
            // A position that no longer exists is passed over, so the restore cannot itself fail
            // on a missing index and hide the original error.
            if (page < document->Pages.Count() && index < document->Pages.GetItem(page)->PrintDefs.Count())
                document->Pages.GetItem(page)->PrintDefs.GetItem(index)->Assign(copies[k].get(), 0);
        }
        throw;
    }
    return end;
}

// The search includes `area` itself. An automatic area has room only while it holds no photo, a
// classic one if it has no frames or an empty frame: 3 of 4 frames filled is room, one photo on an
// automatic area is not. Null gives false.
bool TPictureFiller::RoomAfter(const TPrintDef* area) const
{
    for (; area; area = NextArea(area)) {
        const int frames = area->PictureDefs.Count();
        if (area->IsOstrevoEnabled() ? Filled(area) == 0 : (frames == 0 || Filled(area) < frames))
            return true;
    }
    return false;
}

// Handles the area the photos were dropped on. It works out whether they exceed the book's
// density, asks through `decide` if so, and then chooses between filling frames, adding frames,
// arranging this one area or spreading over a run. On `cancel` nothing has been placed and the
// returned area is of no use to the caller.
TPrintDef* TPictureFiller::FirstRound(TPhotoFileList& photos, TPrintDef* area, const TInsertTarget& target,
                                      bool& cancel, double x, double y)
{
    TMultiPageDef* document = m_base.FDocument.get();
    TPhotoBookDef* book = m_base.GetPhotoBookDef();
    int minimum = 1, maximum = 1;
    PicturesPerPage(book, minimum, maximum);
    const int n = photos.Count();
    TPictureDef* frame = Holds(area, target.Frame) ? target.Frame : nullptr;
    const std::vector<TPictureDef*>& selected = target.Selected;
    // Counts the filled frames that the new photos would replace, the drop frame once even if it
    // is also selected. These do not add to the page's number of photos.
    int targets = 0;
    if (target.Shown) {
        for (const TPictureDef* s : selected)
            targets += Holds(area, s) && HasPhoto(s) ? 1 : 0;
        if (frame && HasPhoto(frame) && std::find(selected.begin(), selected.end(), frame) == selected.end())
            ++targets;
    }
    TPrintDef* next = NextArea(area);
    // Growth matters only when no area follows, so it is asked only then, without changing the
    // book.
    const int growable = !next && book ? GrowableAreas() : 0;
    bool onThis = false;
    if (!book && document->Pages.Count() > 1)
        onThis = false;
    else if (!m_base.IsDesignedProduct())
        onThis = true;
    else
        onThis = area->GetPageDef()->PrintDefs.Count() < 2;
    const int filled = Filled(area);

    // Asks how the photos go: the distribution dialog when the following pages have room, else
    // whether all go onto this page.
    auto decide = [&](bool full) {
        // In effect true when the book can grow or an area from `next` on has room.
        const bool room = (next || growable > 0) && (RoomAfter(next) || growable > 0);
        if (room) {
            if (book) {
                const TDragDropAnswer answer = QueryDistribution(full);
                cancel = answer.Cancelled != 0;
                onThis = answer.AllOnOnePage != 0;
            } else {
                // Other products are not asked here: the photos simply go on to the following
                // areas.
                cancel = onThis = false;
            }
        } else if (targets < n) {
            onThis = AskAllOnThisPage();
            cancel = !onThis;
        } else {
            // The photos only replace others on frames that were chosen for it, so there is
            // nothing to ask.
            onThis = true;
        }
        // The pages must exist before the filling starts, as the runs look for following areas.
        // Nothing grows after a cancel or when all photos stay here.
        if (!cancel && !onThis && growable > 0)
            GrowBook();
    };

    if (area->IsOstrevoEnabled()) {
        const int limit = book ? QuillmarMaxPictureCount(book->LayoutDatabasePath, area->IsDoublePage()) : 0;
        // With a maximum of 6 and 4 filled frames, 3 more photos make 7 and lead to the question.
        // A single photo is never asked about.
        const bool tooMany = book && maximum < filled + n;
        if (tooMany && n > 1) {
            decide(MaxPerPrintArea(m_base.Application()) >= filled + n);
            if (cancel)
                return area;
            if (!onThis)
                return FillOstrevoRun(&photos, area, false, false, false, x, y);
            if (filled >= limit) {
                AddPictureFrames(area, x, y, true, true, photos);
                return area;
            }
            TPhotoFileList first;
            // Only as many photos as the layout still takes go into the first batch: with a limit
            // of 10 and 7 filled frames, 5 photos split into 3 and 2.
            while (photos.Count() > 0 && filled + first.Count() < limit) {
                first.AddCopy(*photos.GetItem(0));
                RemoveFirst(photos);
            }
            TPrintDef* laid = FillOstrevoRun(&first, area, false, false, true, x, y);
            // What the layout could not take joins the rest as new frames.
            TPhotoFileList rest;
            // The leftovers of the first batch go in front so that the photos keep their original
            // order.
            for (int i = 0; i < first.Count(); ++i)
                rest.AddCopy(*first.GetItem(i));
            for (int i = 0; i < photos.Count(); ++i)
                rest.AddCopy(*photos.GetItem(i));
            photos.Assign(rest);
            if (photos.Count() > 0)
                AddPictureFrames(laid, x, y, true, true, photos);
            return laid;
        }
        // A single photo that exceeds the layout's limit becomes a frame of its own instead of
        // starting a new arrangement. Without a book the limit is 0, so this then applies to every
        // single photo.
        if (n < 2 && limit < filled + n) {
            AddPictureFrames(area, x, y, true, true, photos);
            return area;
        }
        return FillOstrevoRun(&photos, area, false, false, true, x, y);
    }

    // Replaced photos are subtracted only if there is a target frame, since FillPictureFrames
    // reaches the selected frames only through it. With 6 filled frames of which 2 are replaced, 3
    // new photos give 4 + 3 = 7.
    const int remaining = filled - (frame ? targets : 0);
    if (remaining < 0)
        throw EWOCException::CreateCode(1, "DDU", "less than zero filled pictures");
    const bool tooMany = book && maximum < remaining + n;
    if (tooMany && n != 1) {
        const int capacity = !area->GetPageDef()->FixedLayout ? MaxPerPrintArea(m_base.Application())
                                                              : Empty(area) + (frame && HasPhoto(frame) ? 1 : 0);
        decide(capacity >= remaining + n);
        if (cancel)
            return area;
        // An empty area of a book is the one case left for the automatic arrangement; existing
        // frames or labels keep the area classic.
        if (!book || HasFramesOrLabels(area) || onThis)
            return FillPictureFrames(photos, area, false, true, true, frame, selected, onThis, x, y);
        return FillOstrevoRun(&photos, area, false, false, false, x, y);
    }
    // A single photo in a document of several pages that is not a book stays on the chosen area
    // instead of moving on.
    if (!book && n == 1 && document->Pages.Count() > 1)
        onThis = true;
    if (onThis || !book || HasFramesOrLabels(area))
        return FillPictureFrames(photos, area, false, true, true, frame, selected, onThis, x, y);
    return FillOstrevoRun(&photos, area, false, false, false, x, y);
}

bool TPictureFiller::InsertPictures(TPhotoFileList& photos, const TInsertTarget& target, bool select,
                                    bool noQuestion, double x, double y)
{
    TPrintDef* area = target.PrintArea;
    Cancelled = false;
    if (!m_base.FDocument || !m_base.FUndoBuffer)
        return true;
    // With no photos, an automatic area is just arranged again from what it holds.
    if (photos.Count() == 0) {
        if (area && area->IsOstrevoEnabled()) {
            try {
                FillOstrevoRun(nullptr, area, false, false, true, 0, 0);
            } catch (const std::exception&) {
            }
        }
        return true;
    }
    TMultiPageDef* document = m_base.FDocument.get();
    TPhotoBookDef* book = m_base.GetPhotoBookDef();
    m_inserted = 0;
    Created.clear();
    const int n = photos.Count();
    bool ok = true;
    {
        // The group lives until the end of this block, so the commands of all rounds, including
        // those on grown pages, become one step. It is declared outside the try block and thus
        // also closes after an error was reported.
        TUndoGroup group(*m_base.FUndoBuffer,
                         std::make_unique<TBookChangingCommand>(
                             document, n == 1 ? QStringLiteral("Insert picture") : QStringLiteral("Insert more pictures"),
                             m_base.FUndoBuffer.get(), m_base.CreateEditingContext()));
        try {
            bool cancel = false;
            bool firstRound = !noQuestion;
            bool addToEmpty = true;
            while (area && photos.Count() > 0 && !cancel) {
                TPrintDef* last = nullptr;
                if (firstRound) {
                    last = FirstRound(photos, area, target, cancel, x, y);
                    firstRound = false;
                } else if (area->IsOstrevoEnabled() || (book && !HasFramesOrLabels(area))) {
                    last = FillOstrevoRun(&photos, area, false, false, false, 0, 0);
                } else {
                    // With `firstPass` off, later rounds set photos into existing frames only;
                    // they add no frames and record none in Created.
                    last = FillPictureFrames(photos, area, addToEmpty, false, false, nullptr, {}, false, 0, 0);
                }
                if (cancel) {
                    Cancelled = true;
                    break;
                }
                // Tested before NextArea, which would turn a missing area into a normal end of the
                // loop.
                if (!last)
                    throw EWOCException::CreateCode(1, "DDU", "LastContentPrintDef not assigned");
                area = NextArea(last);
            }
            if (photos.Count() > 0 && !cancel) {
                TPrintDef* grown = GrowBook();
                if (grown) {
                    TInsertTarget rest;
                    rest.PrintArea = grown;
                    rest.Shown = false;
                    // Runs the insertion again on the first new area without a question. It grows
                    // the book in turn if needed, so the recursion ends when the photos are used
                    // up or the book cannot grow, and the latter reports the number left.
                    InsertPictures(photos, rest, true, true, 0, 0);
                } else if (IEditorApplication* app = m_base.Application()) {
                    app->ShowMessageDialogW(TranslateText(kNotInsertedMessage).replace(QStringLiteral("%d"),
                                                                                       QString::number(photos.Count())),
                                            mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
                }
            }
            // Must precede the clearing of Created, from which the selection is made.
            if (select && (x != 0 || y != 0))
                SelectCreatedFrames();
            Created.clear();
        } catch (const std::exception& e) {
            ok = false;
            if (IEditorApplication* app = m_base.Application())
                app->ShowMessageDialogW(QString::fromUtf8(e.what()), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        }
    }
    // Posted after the undo group has closed, on success, cancel and error alike.
    PostWOCMessage(QByteArray(kMainWindowReceiverName), kFocusMainWindowMessage);
    return ok;
}

// The growth reports the first new area through its reference argument; it is passed on only if
// pages were really added.
TPrintDef* TPictureFiller::GrowBook()
{
    TPrintDef* first = nullptr;
    return m_base.AddPagesForContent(first, false, false) > 0 ? first : nullptr;
}

int TPictureFiller::GrowableAreas()
{
    TPrintDef* unchanged = nullptr;
    return m_base.AddPagesForContent(unchanged, true, true);
}

} // namespace woc
