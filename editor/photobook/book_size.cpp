/*
 * Changes the page count of a photo book to fit a product size, and carries out the page actions
 * around it: insert, remove, step, and drop empty double pages. Size changes from these actions
 * end in ResizeBook, which settles the new count, checks what a shrink would delete, asks the user
 * if needed, fetches the geometry and runs one resize command. The size list, the size selection
 * and the geometry come through optional callbacks, so each is tested before it is called.
 * Document edits run as commands between BeginDocumentChange and FinishDocumentChange;
 * ApplyOrientation is the exception and writes to the first page directly.
 */
#include "editor/photobook/book_size.h"

#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/model_helpers.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>

namespace woc {

// The price in ten-thousandths, so 12.345 gives 123450. An empty lookup, a price that is infinite
// or not a number, and a lookup that throws a std::exception all give -1; any other thrown type
// passes through to the caller.
int64_t ProductPriceValue(const std::function<float()>& lookup)
{
    if (!lookup)
        return -1;
    try {
        const float price = lookup();
        if (!std::isfinite(price))
            return -1;
        // 12.345f is 12.3449993...: the nearest ten-thousandth is the shop's 12.345.
        return Round64(double(price) * 10000.0);
    } catch (const std::exception&) {
        return -1;
    }
}

// Price model 1 ignores the request and takes the size's maximum; model 0 keeps the request within
// minPages to maxPages; any other model gives -1, which ResizeBook treats as "do not resize". With
// 26 to 50 pages in model 0, a request of 60 gives 50, and a request of -1 gives 26, which is how
// ApplySelectedSize asks for the minimum.
int ResizedPageCount(int priceModel, int minPages, int maxPages, int requested)
{
    if (priceModel == 1)
        return maxPages;
    if (priceModel != 0)
        return -1;
    if (requested > maxPages)
        return maxPages;
    if (requested < minPages)
        return minPages;
    return requested;
}

TShrinkCheck CheckShrink(const TMultiPageDef& document, int newCount, int maxPages)
{
    TShrinkCheck check;
    const int last = document.Pages.Count() - 1;
    // A document whose last entry index is below maxPages / 2 + 1 is refused: for a maximum of 40
    // the last index must be at least 21. FirstDeleted is not worked out in that case, so callers
    // must test Refused first.
    if (last < maxPages / 2 + 1) {
        check.Refused = true;
        return check;
    }
    // Every entry the resize deletes counts, not only those beyond the size's maximum.
    const int first = newCount / 2 + 1;
    check.FirstDeleted = first;
    // In the first deleted entry only the second print area counts as edited content; an entry
    // with fewer than two areas does not count. Later entries are checked whole. For newCount 26
    // the first entry is 26 / 2 + 1 = 14, so entry 14 gets this narrower test and entries from 15
    // on the full one.
    if (first >= 0 && first <= last) {
        const TPageDef* page = document.Pages.GetItem(first);
        if (page && page->PrintDefs.Count() >= 2 && page->PrintDefs.GetItem(1)->HasContent())
            check.Edited = true;
    }
    // The lower bound of 0 keeps a negative newCount from giving a negative index, and the loop
    // stops at the first entry with content.
    for (int i = std::max(first + 1, 0); i <= last && !check.Edited; ++i) {
        const TPageDef* page = document.Pages.GetItem(i);
        check.Edited = page && page->HasContent();
    }
    return check;
}

int SteppedPageIndex(int current, int count, int step)
{
    if (count <= 0)
        return -1;
    // The remainder is taken twice because % keeps the sign of a negative left side in C++.
    // Stepping back from page 0 of 5 gives -1, then 4 after adding the count; stepping on from
    // page 4 gives 0.
    return ((current + step) % count + count) % count;
}

// True only when the resize command was run; an unchanged page count still runs it. Growing skips
// the shrink check and the question.
bool ResizeBook(TPhotoBookBase& base, const TPhotobookSize& size, int requested, const TBookSizeLinks& links)
{
    if (!base.IsPhotoBook() || !base.FDocument)
        return false;
    TMultiPageDef& document = *base.FDocument;
    const int newCount = ResizedPageCount(base.PriceModel(), size.MinPageCount, size.MaxPageCount, requested);
    if (newCount < 0)
        return false;
    // For the two ways a shrink is given up: the size selection is matched to the page count the
    // document still has, and the price is shown again. The other false returns leave both as they
    // are.
    auto keepCurrentSize = [&] {
        if (links.SelectSizeForPageCount)
            links.SelectSizeForPageCount();
        if (IPhotoBookPage* page = base.Page())
            page->UpdatePriceDisplay();
    };
    if (newCount < document.GetPageCount()) {
        const TShrinkCheck check = CheckShrink(document, newCount, size.MaxPageCount);
        if (check.Refused) {
            keepCurrentSize();
            return false;
        }
        // The current page is moved before the question is asked, and answering No does not move
        // it back.
        if (base.GetCurrentPageIndex() >= check.FirstDeleted)
            base.SetCurrentPageIndex(check.FirstDeleted);
        if (check.Edited) {
            IEditorApplication* app = base.Application();
            // Without an application nobody can be asked, so the answer stays 0 and a shrink that
            // would delete edited pages is not done.
            const int answer = app ? app->ShowMessageDialog(kShrinkQuestion, mlLeft, mkConfirmation,
                                                            {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0)
                                   : 0;
            if (answer != kMrYes) {
                keepCurrentSize();
                return false;
            }
        }
    }
    // The geometry is fetched before BeginDocumentChange, so a size without geometry returns with
    // no document change left open.
    TBookSizeGeometry geometry;
    if (!links.Geometry || !links.Geometry(size, geometry))
        return false;
    auto command = std::make_unique<TResizePhotoBookCommand>(
        &document, newCount, geometry.SpineTextSize, geometry.CoverAreaWidth, geometry.CoverPageWidth,
        geometry.SpineWidth, base.FUndoBuffer.get(), base.CreateEditingContext());
    base.BeginDocumentChange();
    ExecuteCommand(std::move(command));
    base.FinishDocumentChange();
    return true;
}

void StepPage(TPhotoBookBase& base, int step)
{
    IEditorPageThumbs* thumbs = base.PageThumbsLink();
    if (!thumbs)
        return;
    const int index = SteppedPageIndex(base.GetCurrentPageIndex(), thumbs->Count(), step);
    if (index < 0)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor takes the wait cursor away on every way out, including an exception from
    // Select. It runs after processEvents, so the events caused by the page change are handled
    // under the wait cursor.
    struct TRestore {
        ~TRestore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    thumbs->Select(index);
    QCoreApplication::processEvents();
}

// The handlers hold a reference to base, so base must outlive their use in actions.
void InstallPageStepHandlers(TEditorActions& actions, TPhotoBookBase& base)
{
    actions.SetHandler("ActionPageNextExecute", [&base] { StepPage(base, 1); });
    actions.SetHandler("ActionPagePreviousExecute", [&base] { StepPage(base, -1); });
}

bool CanOptimizePageCount(TPhotoBookBase& base, const TBookSizeLinks& links)
{
    TPhotoBookDef* book = base.GetPhotoBookDef();
    if (!book)
        return false;
    // Pages per entry, used to turn the counts of empty entries into pages. With f = 2, n = 40,
    // inner = 2 and trailing = 3, the size looked for must hold 40 - 4 - 6 = 30 pages.
    const int f = book->SinglePrintDef ? 1 : 2;
    const int inner = book->RemoveInnerEmptyPages(false);
    const int n = book->GetPageCount();
    const int trailing = book->CountTrailingEmptyPages();
    const TPhotobookSizeList* sizes = links.Sizes ? links.Sizes() : nullptr;
    const TPhotobookSize* smallest = sizes ? sizes->FindSmallestForPages(n - f * inner - f * trailing) : nullptr;
    // Inner empty pages are enough by themselves; trailing ones count only if a size with a
    // smaller maximum than the present page count would do. Without a size list only the inner
    // ones can give true.
    return f * inner > 0 || (smallest && smallest->MaxPageCount < n);
}

// Picks the smallest size that holds the book without its trailing empty pages: 40 pages with 3
// empty double pages at the end look for a size for 34. Empty pages further in still count, which
// is why DeleteAllEmptyDoublePages removes those first.
void FitSizeToContent(TPhotoBookBase& base, const TBookSizeLinks& links)
{
    TPhotoBookDef* book = base.GetPhotoBookDef();
    const TPhotobookSizeList* sizes = links.Sizes ? links.Sizes() : nullptr;
    if (!book || !sizes)
        return;
    const int pages = book->GetPageCount();
    const int trailing = book->CountTrailingEmptyPages() * (book->SinglePrintDef ? 1 : 2);
    const TPhotobookSize* size = sizes->FindSmallestForPages(pages - trailing);
    // A copy: resizing may rebuild the size list.
    if (size && size->MaxPageCount != pages) {
        const TPhotobookSize chosen = *size;
        // Asking for the size's own maximum gives the same page count in price models 0 and 1.
        ResizeBook(base, chosen, chosen.MaxPageCount, links);
    }
    // The book may have fewer entries now, so the current page is brought back to the last one.
    // This and the size selection below are done whether or not a resize took place.
    const int last = base.FDocument->Pages.Count() - 1;
    if (base.GetCurrentPageIndex() > last)
        base.SetCurrentPageIndex(last);
    if (links.SelectSizeForPageCount)
        links.SelectSizeForPageCount();
}

void DeleteAllEmptyDoublePages(TPhotoBookBase& base, const TBookSizeLinks& links)
{
    if (!base.GetPhotoBookDef() || !base.FUndoBuffer)
        return;
    TMultiPageDef* document = base.FDocument.get();
    {
        // The braces end the group before FitSizeToContent, so the resize command runs outside it.
        // The document change begun inside the braces stays open until the end of the function,
        // and the Begin and Finish calls of ResizeBook nest within it.
        TUndoGroup group(*base.FUndoBuffer,
                         std::make_unique<TBookChangingCommand>(document, QStringLiteral("Delete all empty doublepages"),
                                                                base.FUndoBuffer.get(), base.CreateEditingContext()));
        base.BeginDocumentChange();
        ExecuteCommand(std::make_unique<TRemoveAllInnerEmptyDoublePagesCommand>(document, base.FUndoBuffer.get(),
                                                                                base.CreateEditingContext()));
    }
    FitSizeToContent(base, links);
    base.FinishDocumentChange();
}

void PageCountOptimization(TPhotoBookBase& base, const TBookSizeLinks& links)
{
    IEditorApplication* app = base.Application();
    if (!app)
        return;
    const int answer = app->ShowMessageDialog(kDeleteEmptyPagesQuestion, mlLeft, mkConfirmation,
                                              {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0, {},
                                              "PageCountOptimizationQuestionToRemoveAllEmptyDblPages");
    if (answer == kMrYes)
        DeleteAllEmptyDoublePages(base, links);
}

namespace {

// The right-hand area of the entry, else its left one, else its double one.
TPrintDef* SideArea(const TPageDef* page, bool right)
{
    if (!page)
        return nullptr;
    static constexpr uint32_t kRightFirst[] = {0x2, 0x1, 0x4};
    static constexpr uint32_t kLeftFirst[] = {0x1, 0x2, 0x4};
    // The side is the outer loop, so a preferred area wins wherever it stands in the entry. Both
    // arrays must have the same length, otherwise the conditional expression turns them into
    // pointers and the range loop does not compile. If no area has any of the tags, the first area
    // is taken; an entry without areas gives none.
    for (uint32_t tag : right ? kRightFirst : kLeftFirst) {
        for (int i = 0; i < page->PrintDefs.Count(); ++i) {
            if (page->PrintDefs.GetItem(i)->Tag & tag)
                return page->PrintDefs.GetItem(i);
        }
    }
    return page->PrintDefs.Count() > 0 ? page->PrintDefs.GetItem(0) : nullptr;
}

} // namespace

// Looks at the last entry if it is a double page, else at the one before it, so a book ending in a
// single page is judged by its last but one entry. Fewer than two entries give false.
bool TBookPageActions::LastDoublePageEmpty() const
{
    const TMultiPageDef* document = m_base.FDocument.get();
    if (!document || document->Pages.Count() < 2)
        return false;
    const TPageDef* last = document->Pages.GetItem(document->Pages.Count() - 1);
    const TPageDef* page = last->IsDoublePage() ? last : document->Pages.GetItem(document->Pages.Count() - 2);
    return page->IsEmpty(true);
}

void TBookPageActions::ApplySelectedSize()
{
    const TPhotobookSizeList* sizes = m_links.Sizes ? m_links.Sizes() : nullptr;
    const int index = SizeIndex ? SizeIndex() : -1;
    if (sizes && index >= 0 && index < sizes->Count()) {
        const TPhotobookSize size = *sizes->GetItem(index);
        // The request of -1 lies below any real minimum, so ResizedPageCount gives the size's
        // minimum in price model 0 and its maximum in model 1.
        ResizeBook(m_base, size, -1, m_links);
    }
    if (IPhotoBookPage* page = m_base.Page())
        page->UpdatePriceDisplay();
}

// With `ask` false this is a pure test: nothing is shown or changed.
bool TBookPageActions::EnsureRoomForNewPage(bool ask)
{
    if (LastDoublePageEmpty())
        return true;
    IEditorApplication* app = m_base.Application();
    if (!ask || !app)
        return false;
    if (app->ShowMessageDialog(kResizeForNewPageQuestion, mlLeft, mkConfirmation,
                               {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0, {},
                               "ResizePBQuestionAtAddDoublePage")
        != kMrYes)
        return false;
    // The selection has to move first, because ApplySelectedSize reads the index back through
    // SizeIndex.
    if (SelectSizeIndex && SizeIndex)
        SelectSizeIndex(SizeIndex() + 1);
    ApplySelectedSize();
    return true;
}

// Gives the planned growth in pages and points `target` at the area where new content goes. With
// `noResize` the book stays as it is and only the plan is returned. With `keepTarget` a successful
// call hands back the area passed in.
int TBookPageActions::AddPagesForContent(TPrintDef*& target, bool noResize, bool keepTarget)
{
    TPhotoBookDef* book = m_base.GetPhotoBookDef();
    const TPhotobookSizeList* sizes = m_links.Sizes ? m_links.Sizes() : nullptr;
    if (!book)
        return 0;
    const int count = book->GetPageCount();
    int next = count;
    // Model 0 grows by one double page. Otherwise the first size in the list whose minimum lies
    // above the present count is taken at its maximum: at 26 pages, with a next size of 28 to 40,
    // next is 40 and the result 14. This relies on the list running from small to large.
    if (m_base.PriceModel() == 0) {
        next = count + 2;
    } else if (sizes) {
        for (int i = 0; i < sizes->Count(); ++i) {
            if (sizes->GetItem(i)->MinPageCount > count) {
                next = sizes->GetItem(i)->MaxPageCount;
                break;
            }
        }
    }
    TPrintDef* remembered = target;
    const int oldEntries = book->Pages.Count();
    // Set before the limit test below, so a book already at the last size's maximum returns 0 with
    // the right-hand area of its last entry as the target.
    target = SideArea(book->Pages.GetItem(oldEntries - 1), true);
    if (!sizes || sizes->Count() == 0 || count >= sizes->GetItem(sizes->Count() - 1)->MaxPageCount)
        return 0;
    if (!noResize) {
        if (const TPhotobookSize* size = sizes->FindSmallestForPages(next)) {
            const TPhotobookSize chosen = *size;
            ResizeBook(m_base, chosen, next, m_links);
        }
        // A resize that did not happen (no geometry for the size, a refusal) added nothing: the
        // caller must not take the old last page for a new one.
        if (book->GetPageCount() <= count) {
            target = remembered;
            return 0;
        }
        // The first new entry is where the old last entry stood.
        if (!keepTarget && oldEntries - 1 < book->Pages.Count())
            target = SideArea(book->Pages.GetItem(oldEntries - 1), false);
    }
    if (keepTarget)
        target = remembered;
    return next - count;
}

// Inserts behind the current page by moving the empty double page at the book's end there, after
// adding pages if the end is not empty. Nothing happens when there is no following entry or it has
// a fixed layout.
void TBookPageActions::ActionPageAddExecute()
{
    TMultiPageDef* document = m_base.FDocument.get();
    const int current = m_base.GetCurrentPageIndex();
    if (!document || !m_base.FUndoBuffer || current + 1 >= document->Pages.Count()
        || document->Pages.GetItem(current + 1)->FixedLayout)
        return;
    {
        TUndoGroup group(*m_base.FUndoBuffer,
                         std::make_unique<TBookChangingCommand>(document, QStringLiteral("Insert page."),
                                                                m_base.FUndoBuffer.get(), m_base.CreateEditingContext()));
        m_base.BeginDocumentChange();
        if (!LastDoublePageEmpty()) {
            TPrintDef* ignored = nullptr;
            AddPagesForContent(ignored, false, false);
        }
        // Tested again because the resize may have been refused or declined; without an empty
        // double page at the end there is nothing to move.
        if (LastDoublePageEmpty())
            ExecuteCommand(std::make_unique<TMoveEmptyDoublePageCommand>(document, current, true, m_base.FUndoBuffer.get(),
                                                                         m_base.CreateEditingContext()));
    }
    m_base.FinishDocumentChange();
}

void TBookPageActions::ActionPageRemoveExecute()
{
    TMultiPageDef* document = m_base.FDocument.get();
    const int current = m_base.GetCurrentPageIndex();
    if (!document || current < 0 || current >= document->Pages.Count() || document->Pages.GetItem(current)->FixedLayout)
        return;
    m_base.BeginDocumentChange();
    ExecuteCommand(std::make_unique<TDoublePageDeleteCommand>(document, current, m_base.FUndoBuffer.get(),
                                                              m_base.CreateEditingContext()));
    const TPhotobookSizeList* sizes = m_links.Sizes ? m_links.Sizes() : nullptr;
    const int index = SizeIndex ? SizeIndex() : -1;
    // Read after the delete command, so this is the new page count. If the selected size needs at
    // least 40 pages and 38 are left, the selection goes down one entry; the first entry has none
    // below it. As in EnsureRoomForNewPage, the selection is set before ApplySelectedSize reads
    // it.
    if (sizes && index > 0 && index < sizes->Count() && document->GetPageCount() < sizes->GetItem(index)->MinPageCount
        && SelectSizeIndex) {
        SelectSizeIndex(index - 1);
        ApplySelectedSize();
    }
    m_base.FinishDocumentChange();
}

// The handlers keep `this`, so the object must outlive their use in actions.
void TBookPageActions::Install(TEditorActions& actions)
{
    actions.SetHandler("ActionPageAddExecute", [this] { ActionPageAddExecute(); });
    actions.SetHandler("ActionPageRemoveExecute", [this] { ActionPageRemoveExecute(); });
    actions.SetHandler("ActionPageCountOptimizationExecute", [this] { PageCountOptimization(m_base, m_links); });
    InstallPageStepHandlers(actions, m_base);
}

// Entry 0 is horizontal and entry 1 vertical; a square page counts as vertical. Refilling changes
// the combo box's current index, so a slot connected to that signal runs during the call unless
// signals are blocked.
void FillOrientationCombo(QComboBox* combo, const TMultiPageDef& document)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItem(TranslateText("Horizontal"));
    combo->addItem(TranslateText("Vertical"));
    const TPageDef* first = document.Pages.GetItem(0);
    if (first)
        combo->setCurrentIndex(first->VSize >= first->HSize ? 1 : 0);
}

// Turns the first page by swapping its sides: 300 x 200 becomes 200 x 300 with its centre at 100,
// 150. The chosen entry only has to exist and is not compared with the page's shape, so a second
// call swaps the sides back.
void ApplyOrientation(QComboBox* combo, TMultiPageDef& document)
{
    TPageDef* first = document.Pages.GetItem(0);
    if (!combo || combo->currentIndex() < 0 || !first)
        return;
    std::swap(first->HSize, first->VSize);
    first->HCenter = first->HSize / 2;
    first->VCenter = first->VSize / 2;
    // The swap has to come first, since the area and its elements are resized to the page's new
    // sides. Only the page's first area is changed.
    if (TPrintDef* area = first->PrintDefs.GetItem(0)) {
        area->ResizeWithElements(true, esmPerAxis, first->HSize, first->VSize, false, -2);
        area->HCenter = first->HCenter;
        area->VCenter = first->VCenter;
    }
}

} // namespace woc
