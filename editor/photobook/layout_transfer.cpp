/*
 * Picks layouts out of lists and changes backgrounds and page sizes directly in the document.
 * Setting a background on all pages runs through commands and can be undone as one group; the
 * inner cover sync and the trimming write straight to the pages. For trimming, BookTrimGeometry
 * has to read the sizes before TrimPagesToCutMargins shrinks the pages. Page sizes are set from
 * that geometry, but print areas and elements change relative to where they are, so a second run
 * on the same book would move and shrink them again.
 */
#include "editor/photobook/layout_transfer.h"

#include "editor/commands/designer_commands.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/undo_buffer.h"
#include "foundation/log/log.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFileInfo>

#include <algorithm>

namespace woc {

int CycledLayoutIndex(int current, int step, int count)
{
    if (count <= 0)
        return -1;
    // A step past an end lands on the opposite end whatever its length: with 5 entries, current 4
    // and step 3 give 0, not 2.
    const int next = current + step;
    if (next < 0)
        return count - 1;
    if (next >= count)
        return 0;
    return next;
}

TPrintDef* DefaultLayout(const std::vector<std::unique_ptr<TPrintDef>>& layouts)
{
    // The mark is looked for in the whole list first, so a marked double-page layout still wins;
    // the double-page test applies to the fallback alone.
    for (const auto& layout : layouts)
        if (layout && layout->IsDefaultLayout)
            return layout.get();
    for (const auto& layout : layouts)
        if (layout && !layout->IsDoublePage())
            return layout.get();
    return nullptr;
}

TPrintDef* DefaultCoverLayout(const std::vector<std::unique_ptr<TPageDef>>& covers)
{
    // Keeps the fallback while the search for a mark goes on, so one pass is enough. Null covers
    // and covers without a first print area are skipped.
    TPrintDef* first = nullptr;
    for (const auto& cover : covers) {
        TPrintDef* candidate = cover ? cover->PrintDefs.GetItem(0) : nullptr;
        if (candidate == nullptr)
            continue;
        if (candidate->IsDefaultLayout)
            return candidate;
        if (first == nullptr)
            first = candidate;
    }
    return first;
}

int FindLayoutIndexByQuillmarId(const std::vector<TPrintDef*>& layouts, int32_t id)
{
    for (int i = 0; i < static_cast<int>(layouts.size()); ++i) {
        const TPrintDef* layout = layouts[static_cast<size_t>(i)];
        if (layout && layout->LayoutIndex == id) {
            LogMessage(QString::asprintf("Layout with QuillmarID 0x%.8X found at Position %d in FilteredLayouts",
                                         static_cast<unsigned>(id), i)
                           .toUtf8());
            return i;
        }
    }
    return -1;
}

int FindLayoutIndexByKey(const std::vector<TPrintDef*>& layouts, int32_t key)
{
    for (size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i] != nullptr && layouts[i]->LayoutId == key)
            return int(i);
    return -1;
}

int FindCoverLayoutIndex(const std::vector<std::unique_ptr<TPageDef>>& covers, int32_t key)
{
    for (size_t i = 0; i < covers.size(); ++i) {
        const TPrintDef* first = covers[i] ? covers[i]->PrintDefs.GetItem(0) : nullptr;
        if (first != nullptr && first->LayoutId == key)
            return int(i);
    }
    return -1;
}

void ApplyBackgroundToAllPages(TMultiPageDef& document, bool photoBook, const QString& fileName,
                               TUndoBuffer& buffer, const std::function<std::unique_ptr<TEditingContext>()>& makeContext)
{
    if (fileName.isEmpty())
        return;
    // Each command takes ownership of its context, so a new one is made every time; without a
    // factory the commands get a null context.
    auto context = [&makeContext]() { return makeContext ? makeContext() : std::unique_ptr<TEditingContext>(); };
    // Has to live until the end of the function: the commands executed in the loop are gathered
    // under this one caption.
    TUndoGroup group(buffer, std::make_unique<TBookChangingCommand>(
                                 &document, QStringLiteral("Adopt background for all pages."), &buffer, context()));
    for (int p = photoBook ? 1 : 0; p < document.Pages.Count(); ++p) {
        TPageDef* page = document.Pages.GetItem(p);
        for (int a = 0; page && a < page->PrintDefs.Count(); ++a)
            ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(&document, p, a, fileName, &buffer, context()));
        if (page)
            page->FitBackgroundPhotos();
    }
}

QString InnerLeftBackgroundName(const QString& coverBackground)
{
    if (coverBackground.isEmpty())
        return {};
    // Shipped names use backslashes, files of the user slashes.
    const qsizetype nameStart =
        std::max(coverBackground.lastIndexOf(u'/'), coverBackground.lastIndexOf(u'\\')) + 1;
    // A dot in front of the last separator belongs to a folder, so the suffix then goes to the
    // very end: "a.b/cover" becomes "a.b/cover_InnerLeft", while "x/cover.jpg" becomes
    // "x/cover_InnerLeft.jpg".
    qsizetype dot = coverBackground.lastIndexOf(u'.');
    if (dot < nameStart)
        dot = coverBackground.size();
    return coverBackground.left(dot) + QStringLiteral("_InnerLeft") + coverBackground.mid(dot);
}

void SyncCoverInnerBackgrounds(TMultiPageDef& book, bool coverEditable, const std::function<bool(const QString&)>& exists)
{
    // Page 0 only supplies the file name, so there must be at least one page behind it to receive
    // the inner variant.
    const int count = book.Pages.Count();
    if (coverEditable || count < 2)
        return;
    const QString inner = InnerLeftBackgroundName(book.Pages.GetItem(0)->Photo->File);
    const bool found = !inner.isEmpty() && (exists ? exists(inner) : QFileInfo::exists(inner));
    // With exactly two pages both entries are page 1, which is then handled twice.
    for (int index : {1, count - 1}) {
        TPageDef* page = book.Pages.GetItem(index);
        if (found)
            page->Photo->SetPhotoFile(inner, inner, false, QString(), paOutsideDefault, false);
        else
            page->Photo->ClearPhoto();
    }
}

TCutMargins PageCutMargins(const TMultiPageDef& book, bool cover, bool coverEditable)
{
    TCutMargins margins;
    if (cover && !coverEditable)
        return margins;
    const TCutRect* first = book.GetCutRect(cover ? ctCoverBack : ctInnerLeft);
    const TCutRect* second = book.GetCutRect(cover ? ctCoverFront : ctInnerRight);
    // Horizontal adds up the cuts of both halves, Vertical those of one rectangle: cuts of 3 on
    // every side give 12 and 6. The trimming divides them accordingly.
    for (const TCutRect* rect : {first, second})
        if (rect)
            margins.Horizontal += double(rect->CutLeft) + double(rect->CutRight);
    if (second)
        margins.Vertical = double(second->CutTop) + double(second->CutBottom);
    return margins;
}

namespace {

void ShiftCentre(TSizeDef& element, double dx, double dy)
{
    element.SetHCenter(element.HCenter + dx);
    element.SetVCenter(element.VCenter + dy);
}

} // namespace

TTrimGeometry BookTrimGeometry(const TMultiPageDef& book)
{
    TTrimGeometry geometry;
    const TPageDef* first = book.Pages.GetItem(0);
    if (first == nullptr)
        return geometry;
    const TPageDef* inner = first->IsCover && book.Pages.Count() > 1 ? book.Pages.GetItem(1) : first;
    geometry.PageWidth = inner->GetHSize();
    geometry.PageHeight = inner->GetVSize();
    geometry.CoverWidth = first->GetHSize();
    geometry.CoverHeight = first->GetVSize();
    return geometry;
}

void TrimPagesToCutMargins(TMultiPageDef& book, bool coverEditable, const TTrimGeometry& geometry)
{
    for (int p = 0; p < book.Pages.Count(); ++p) {
        TPageDef* page = book.Pages.GetItem(p);
        const bool cover = p == 0 && page->IsCover;
        const TCutMargins m = PageCutMargins(book, cover, coverEditable);
        // Horizontal holds four cuts and Vertical two, so with equal cuts of 3 both shifts are -3:
        // the content follows the left and top edges that fall away.
        const double dx = -m.Horizontal / 4;
        const double dy = -m.Vertical / 2;
        if (!cover) {
            page->SetHSize(geometry.PageWidth - m.Horizontal);
            page->SetVSize(geometry.PageHeight - m.Vertical);
        } else if (coverEditable) {
            page->SetHSize(geometry.CoverWidth - m.Horizontal / 2);
            page->SetVSize((geometry.CoverHeight > 0 ? geometry.CoverHeight : geometry.PageHeight) - m.Vertical);
        }
        ShiftCentre(*page->Photo, dx, dy);
        // Read after the resizing, so the threshold and the new centres refer to the trimmed page.
        // A cover that is not editable has zero margins and keeps its size, but its large areas
        // are centred again all the same.
        const double width = page->GetHSize();
        const double height = page->GetVSize();
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* print = page->PrintDefs.GetItem(a);
            // On a page of 300 x 200 an area narrower than 225 or lower than 150 stays as it is,
            // elements included.
            if (print->GetHSize() < 0.75 * width || print->GetVSize() < 0.75 * height)
                continue;
            for (int i = 0; i < print->PictureDefs.Count(); ++i)
                ShiftCentre(*print->PictureDefs.GetItem(i), dx, dy);
            for (int i = 0; i < print->LabelDefs.Count(); ++i)
                ShiftCentre(*print->LabelDefs.GetItem(i), dx, dy);
            if (print->VectorPanel)
                ShiftCentre(*print->VectorPanel, dx, dy);
            ShiftCentre(*print->Photo, dx, dy);
            print->SetHSize(print->HSize - m.Horizontal / 2);
            print->SetVSize(print->VSize - m.Vertical);
            // An area that reports both sides, or neither, goes to the middle of the page.
            const double share = print->IsLeftPage() && !print->IsRightPage() ? 0.25
                                 : print->IsRightPage() && !print->IsLeftPage() ? 0.75
                                                                                : 0.5;
            print->SetHCenter(share * width);
            print->SetVCenter(height / 2);
        }
        // Comes last, when the page and its areas have their final sizes.
        page->FitBackgroundPhotos();
    }
}

} // namespace woc
