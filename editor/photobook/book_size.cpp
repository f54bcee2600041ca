#include "editor/photobook/book_size.h"

#include "app/core/woc_app.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/photobook_commands2.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QCoreApplication>
#include <QGuiApplication>

namespace woc {

int64_t RoundHalfEven64(double value)
{
    const double low = std::floor(value);
    const double diff = value - low;
    const auto base = int64_t(low);
    if (diff > 0.5)
        return base + 1;
    if (diff < 0.5)
        return base;
    return base % 2 == 0 ? base : base + 1;
}

int64_t ProductPriceValue(const std::function<float()>& lookup)
{
    if (!lookup)
        return -1;
    try {
        const float price = lookup();
        if (!std::isfinite(price))
            return -1;
        // 12.345f is 12.3449993...: the nearest ten-thousandth is the shop's 12.345.
        return RoundHalfEven64(double(price) * 10000.0);
    } catch (const std::exception&) {
        return -1;
    }
}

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
    if (last < maxPages / 2 + 1) {
        check.Refused = true;
        return check;
    }
    // Every entry the resize deletes counts, not only those beyond the size's maximum.
    const int first = newCount / 2 + 1;
    check.FirstDeleted = first;
    if (first >= 0 && first <= last) {
        const TPageDef* page = document.Pages.GetItem(first);
        if (page && page->PrintDefs.Count() >= 2 && page->PrintDefs.GetItem(1)->HasContent())
            check.Edited = true;
    }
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
    return ((current + step) % count + count) % count;
}

bool ResizeBook(TPhotoBookBase& base, const TPhotobookSize& size, int requested, const TBookSizeLinks& links)
{
    if (!base.IsPhotoBook() || !base.FDocument)
        return false;
    TMultiPageDef& document = *base.FDocument;
    const int newCount = ResizedPageCount(base.FPriceModel, size.MinPageCount, size.MaxPageCount, requested);
    if (newCount < 0)
        return false;
    auto keepCurrentSize = [&] {
        if (links.SelectSizeForPageCount)
            links.SelectSizeForPageCount();
        if (base.Hooks.RefreshPriceDisplay)
            base.Hooks.RefreshPriceDisplay(base);
    };
    if (newCount < document.GetPageCount()) {
        const TShrinkCheck check = CheckShrink(document, newCount, size.MaxPageCount);
        if (check.Refused) {
            keepCurrentSize();
            return false;
        }
        if (base.GetCurrentPageIndex() >= check.FirstDeleted)
            base.SetCurrentPageIndex(check.FirstDeleted);
        if (check.Edited) {
            TWOCApp* app = GetWOCApp();
            const int answer = app ? app->ShowMessageDialog(kShrinkQuestion, mlLeft, mkConfirmation,
                                                            {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0)
                                   : 0;
            if (answer != kMrYes) {
                keepCurrentSize();
                return false;
            }
        }
    }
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
    struct TRestore {
        ~TRestore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    thumbs->Select(index);
    QCoreApplication::processEvents();
}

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
    const int f = book->SinglePrintDef ? 1 : 2;
    const int inner = book->RemoveInnerEmptyPages(false);
    const int n = book->GetPageCount();
    const int trailing = book->CountTrailingEmptyPages();
    const TPhotobookSizeList* sizes = links.Sizes ? links.Sizes() : nullptr;
    const TPhotobookSize* smallest = sizes ? sizes->FindSmallestForPages(n - f * inner - f * trailing) : nullptr;
    return f * inner > 0 || (smallest && smallest->MaxPageCount < n);
}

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
        ResizeBook(base, chosen, chosen.MaxPageCount, links);
    }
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
    TWOCApp* app = GetWOCApp();
    if (!app)
        return;
    const int answer = app->ShowMessageDialog(kDeleteEmptyPagesQuestion, mlLeft, mkConfirmation,
                                              {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0, {},
                                              "PageCountOptimizationQuestionToRemoveAllEmptyDblPages");
    if (answer == kMrYes)
        DeleteAllEmptyDoublePages(base, links);
}

} // namespace woc
