/*
 * Fills a run of a photo book's print areas with photos and collects the file names placed.
 * FillOstrevoPages builds and clusters the photo list and passes it to TOstrevoArranger, which
 * questions the book through TBookRun; the k-th resulting page then goes to the k-th area of the
 * run. The request is input and output alike: growth moves its LastPage, and both ends are set
 * again before returning. Since growth and layout commands can change the document, the run is
 * read afresh from it when needed, and its ends are kept as positions across the commands.
 */
#include "editor/photobook/ostrevo_fill.h"

#include "editor/commands/auto_layout_command.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/messages/progress.h"
#include "foundation/text/small_helpers.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// A place in the document by index, which stays usable when the print area object there is
// replaced; -1 means no place.
struct TPosition {
    int Page = -1;
    int Area = -1;
};

TPosition PositionOf(const TPrintDef* area)
{
    if (!area || !area->GetPageDef())
        return {};
    return {area->GetPageDef()->GetListIndex(), area->GetListIndex()};
}

// The run as the arrangement sees it, over the book's document.
class TBookRun : public IArrangementTarget {
public:
    TBookRun(const TOstrevoFillBook& book, TOstrevoFillRequest& request) : m_book(book), m_request(request) {}

    // The run with both ends included, computed anew on every call because GrowBook changes the
    // document and LastPage. It is empty when FirstPage is not in the document.
    std::vector<TPrintDef*> Run() const
    {
        const std::vector<TPrintDef*> all = DocumentPrintAreas(m_book.Document);
        auto first = std::find(all.begin(), all.end(), m_request.FirstPage);
        if (first == all.end())
            return {};
        // The search starts at the first area, so a LastPage lying before it is not found and the
        // run reaches the book's end, just as with a null LastPage. Stepping back from end() is
        // valid because the first area was found.
        auto last = m_request.LastPage ? std::find(first, all.end(), m_request.LastPage) : all.end() - 1;
        if (last == all.end())
            last = all.end() - 1;
        return std::vector<TPrintDef*>(first, last + 1);
    }

    int RunAreaCount() const override { return int(Run().size()); }
    int AreasOutsideRun() const override { return int(DocumentPrintAreas(m_book.Document).size()) - RunAreaCount(); }
    bool RunEndsTheBook() const override
    {
        const std::vector<TPrintDef*> all = DocumentPrintAreas(m_book.Document);
        return !m_request.LastPage || (!all.empty() && all.back() == m_request.LastPage);
    }
    int GrowBook() override
    {
        // A set LastPage must follow the new end, or Run() would leave the added areas out and
        // RunEndsTheBook() would turn false. A null one already means an open end and stays null.
        const int added = m_request.GrowBook ? m_request.GrowBook() : 0;
        if (added > 0) {
            const std::vector<TPrintDef*> all = DocumentPrintAreas(m_book.Document);
            if (!all.empty() && m_request.LastPage)
                m_request.LastPage = all.back();
        }
        return added;
    }
    int SidesOf(int areas) const override
    {
        const std::vector<TPrintDef*> run = Run();
        int sides = 0;
        // Areas past the run's end count as one side each: with three areas of which the second is
        // double, SidesOf(5) gives 1+2+1+1+1 = 6.
        for (int i = 0; i < areas; ++i)
            sides += i < int(run.size()) && run[size_t(i)]->IsDoublePage() ? 2 : 1;
        return sides;
    }
    bool ScorePage(const TPhotoFileListEx& photos, float& score) override
    {
        // A scorer in the request replaces the layout engine altogether, and no scratch area is
        // built.
        if (m_request.ScorePage)
            return m_request.ScorePage(photos, score);
        // Built at the first rating and reused for the later ones. Without a FirstPage it stays
        // null and the page counts as having no layout.
        if (!m_scratch)
            MakeScratch();
        if (!m_scratch)
            return false;
        TPhotoFileList list;
        list.Assign(photos);
        TLayoutOutcome outcome;
        const bool ok = LayoutPrintAreaCalculateOnly(&list, m_scratch.get(), TLayoutPreferences(), false, true,
                                                     outcome, TLayoutParamBlocks{}, m_book.Database);
        // The scratch area takes nothing: it stays empty for the next page.
        if (!ok)
            return false;
        score = float(outcome.ResultValue);
        return true;
    }
    std::vector<std::pair<int, int>> BookSizes() const override { return m_request.BookSizes; }
    void Progress(int done, int expected, int unplaced, bool final) override
    {
        if (m_request.Progress)
            m_request.Progress(done, expected, unplaced, final);
    }
    void PostProgress(int placed) override
    {
        // The total must be above 0 because it is the divisor: offset 20 and 30 placed out of 100
        // post 0.5.
        if (m_request.PostProgress && m_request.ProgressTotal > 0)
            PostAppProgress(kAppProgressUpdate, QByteArray(), {},
                            float(m_request.ProgressOffset + placed) / float(m_request.ProgressTotal));
    }

private:
    void MakeScratch()
    {
        TPrintDef* first = m_request.FirstPage;
        if (!first)
            return;
        // Create returns the base type, so ownership is released and taken over again after the
        // cast.
        std::unique_ptr<TSizeDef> copy = first->Create(first->GetPageDef());
        m_scratch.reset(static_cast<TPrintDef*>(copy.release()));
        m_scratch->Assign(first, 3);
        // Assign comes first and may bring the content of the real page along; clearing afterwards
        // makes the ratings start from an empty area.
        m_scratch->ClearPictureDefs(false);
        m_scratch->ClearLabelDefs();
    }

    const TOstrevoFillBook& m_book;
    // A reference, so a LastPage moved by GrowBook reaches the caller's request.
    TOstrevoFillRequest& m_request;
    std::unique_ptr<TPrintDef> m_scratch;
};

} // namespace

std::vector<TPrintDef*> DocumentPrintAreas(const TMultiPageDef* document)
{
    // Page order, then area order within the page: this sequence defines what a run is and which
    // area is the k-th.
    std::vector<TPrintDef*> areas;
    if (!document)
        return areas;
    for (int p = 0; p < document->Pages.Count(); ++p) {
        const TPageDef* page = document->Pages.GetItem(p);
        for (int a = 0; page && a < page->PrintDefs.Count(); ++a)
            areas.push_back(page->PrintDefs.GetItem(a));
    }
    return areas;
}

std::vector<TPrintDef*> BookPrintAreas(const TPhotoBookBase& base)
{
    return DocumentPrintAreas(base.FDocument.get());
}

TOstrevoFillResult FillOstrevoPages(TPhotoBookBase& base, TOstrevoFillRequest& request)
{
    TOstrevoFillBook book;
    book.Document = base.FDocument.get();
    const TPhotoBookDef* photoBook = base.GetPhotoBookDef();
    book.Database = photoBook ? photoBook->LayoutDatabasePath : QString();
    book.DefaultDeco = base.DefaultDeco();
    book.UndoBuffer = base.FUndoBuffer.get();
    // Called once for each layout command, so each gets its own editing context.
    book.Context = [&base] { return base.CreateEditingContext(); };
    book.Thumbs = base.PageThumbsLink();
    return FillOstrevoPages(book, request);
}

TOstrevoFillResult FillOstrevoPages(const TOstrevoFillBook& book, TOstrevoFillRequest& request)
{
    TOstrevoFillResult result;
    const int total = request.ProgressTotal > 0 ? request.ProgressTotal : int(request.Names.size());
    if (request.PostProgress && request.ProgressTotal > 0)
        PostAppProgress(kAppProgressUpdate, QByteArray(), {}, float(request.ProgressOffset) / float(request.ProgressTotal));
    const TPosition firstAt = PositionOf(request.FirstPage);
    const TPosition lastAt = PositionOf(request.LastPage);

    TBookRun run(book, request);
    TPhotoFileListEx photos(request.MetaData);
    for (const QString& name : request.Names)
        photos.AddFile(name);
    if (request.Progress) {
        // The expected areas are capped by the run: 48 photos at a minimum of 4 give 12, but a run
        // of 10 reports 10. The max avoids dividing by zero.
        const int estimate = RoundToInt(double(photos.Count()) / std::max(request.MinPictures, 1));
        request.Progress(0, std::min(run.RunAreaCount(), estimate), -1, true);
    }

    TPhotoFileListEx clustered(nullptr);
    if (photos.Count() > 0) {
        TOstrevoClustering clustering(photos, 0, request.Cluster, 1.0L, 0);
        // Copied out here because the clustering object ends with this block.
        clustered.CopyFrom(*clustering.Execute());
    }
    for (int i = 0; i < request.PlaceholderCount; ++i) {
        TPhotoFileDataEx placeholder;
        placeholder.FileName = request.PlaceholderName;
        placeholder.OriginalName = request.PlaceholderName;
        // Placeholders form a cluster of their own after the photos.
        placeholder.ClusterNumber = clustered.Count() > 0 ? clustered.GetItem(clustered.Count() - 1)->ClusterNumber + 1 : 0;
        placeholder.Reserved = 1;
        clustered.AddCopy(placeholder);
    }
    for (int i = 0; i < clustered.Count(); ++i) {
        TPhotoFileDataEx* entry = clustered.GetItem(i);
        // Numbered only after the placeholders have joined, so the indices run on without gaps or
        // repeats over both.
        entry->ListIndex = i;
        // Photos of the same instant have no gap at all (its logarithm is undefined): they are as
        // close as photos get, not unrated, so their pages are not priced as a gap-free page.
        if (!std::isfinite(double(entry->GapRatio)))
            entry->GapRatio = 0;
    }

    TOstrevoArranger arranger(run, request.MinPictures, request.MaxPictures);
    // An exception from here leaves the function before any layout command has run.
    arranger.Arrange(clustered, request.ChooseBookSize, total);
    result.BookSizeChosen = arranger.BookSizeChosen;
    // Growth moved the last page to the book's end; the layout commands below may replace areas.
    const TPosition lastAfterGrowth = request.LastPage ? PositionOf(request.LastPage) : lastAt;

    // Apply: the k-th print area of the run takes the k-th page; areas beyond the pages are laid
    // out empty.
    const std::vector<TPrintDef*> areas = run.Run();
    for (size_t k = 0; k < areas.size(); ++k) {
        const TPhotoBookArrangementItem* page = int(k) < arranger.Result.Count() ? arranger.Result.Item(int(k)) : nullptr;
        const bool filled = page && page->Count() > 0;
        // Without commands the document gets no layout: the names of the planned photos are
        // collected and PlacedCount stays 0.
        if (!request.CreateCommands) {
            if (filled)
                result.Placed << page->Photos.GetFileNames();
            continue;
        }
        TPhotoFileList list;
        if (filled)
            list.Assign(page->Photos);
        auto command = std::make_unique<TOstrevoLayoutCommand>(
            book.Document, -1, TLayoutPreferences(), false, true, TLayoutParamBlocks{}, book.Database,
            book.DefaultDeco, areas[k], &list, book.UndoBuffer, book.Context ? book.Context() : nullptr);
        auto* raw = static_cast<TOstrevoLayoutCommand*>(ExecuteCommand(std::move(command)));
        if (!raw)
            continue;
        if (request.RefreshThumbs && book.Thumbs)
            book.Thumbs->RefreshAll();
        if (filled) {
            // Counts the files the layout really used, not the photos planned for the page.
            result.PlacedCount += int(raw->GetOutcome().UsedFiles.size());
            result.Placed << raw->GetOutcome().UsedFiles;
        }
        raw->ReleaseResults();
    }

    if (request.PostProgress && request.EndProgress)
        PostAppProgress(kAppProgressHide, QByteArray(), {}, 0);

    // The run's ends again by position: pages may have been added or replaced.
    const std::vector<TPrintDef*> all = DocumentPrintAreas(book.Document);
    // Turns a position back into the area now standing there, or null when the indices no longer
    // fit the document.
    auto at = [&book](const TPosition& position) -> TPrintDef* {
        if (!book.Document || position.Page < 0 || position.Page >= book.Document->Pages.Count())
            return nullptr;
        const TPageDef* page = book.Document->Pages.GetItem(position.Page);
        return position.Area >= 0 && position.Area < page->PrintDefs.Count() ? page->PrintDefs.GetItem(position.Area)
                                                                            : nullptr;
    };
    request.FirstPage = at(firstAt);
    // A request that came without a LastPage keeps it null. Otherwise the position after growth
    // wins: a run that ended on page index 9 and grew to 13 ends at 13. Should that page no longer
    // exist, the book's last area is taken.
    if (lastAt.Page >= 0) {
        const TPosition wanted = lastAfterGrowth.Page >= 0 ? lastAfterGrowth : lastAt;
        request.LastPage = at(wanted);
        if (!request.LastPage && book.Document && wanted.Page >= book.Document->Pages.Count() && !all.empty())
            request.LastPage = all.back();
    }
    return result;
}

} // namespace woc
