// The photo book editor's answers about what is edited, its current page, the editing contexts
// of its commands, the document-change bracket and the saved copy of a book.
#include "editor/photobook/editor_state.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "editor/commands/multi_element_information.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/layout_transfer.h"
#include "foundation/log/debug_config.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"


#include <algorithm>

namespace woc {

namespace {

// Forwards the editor's requests to the real designer. It holds a plain pointer and does not own
// the designer, which must therefore outlive the link.
class TDesignerLink final : public IEditorDesigner {
public:
    explicit TDesignerLink(TProductDesigner* designer) : m_designer(designer) {}

    int CurrentPrintAreaIndex() const override
    {
        TPrintArea* area = m_designer->GetCurrentPrintArea();
        // An area that is being torn down, or that has no definition, counts as no area, so
        // callers get -1 instead of an index read from a dying object.
        if (area == nullptr || area->IsBeingDestroyed() || area->GetPrintDef() == nullptr)
            return -1;
        return area->GetPrintDef()->GetListIndex();
    }
    TGraphicDef* CurrentElementDef() const override
    {
        TGraphicArea* element = m_designer->GetCurrentElement();
        if (element == nullptr)
            return nullptr;
        const uint8_t kind = element->GetKind();
        // Elements of other kinds are reported as no element, so an editing context made from this
        // link describes picture frames and text labels only.
        if (kind != TMultiElementInformation::kPictureFrame && kind != TMultiElementInformation::kTextLabel)
            return nullptr;
        return element->GetDef();
    }
    bool CurrentElementIsPicture() const override
    {
        TGraphicArea* element = m_designer->GetCurrentElement();
        return element != nullptr && element->GetKind() == TMultiElementInformation::kPictureFrame;
    }
    void DetachPage() override { m_designer->SetPageDef(nullptr); }
    void SelectPrintArea(int index) override { m_designer->SetCurrentPrintAreaIndex(index); }
    void RememberSelection(TEditingContext* context) override { m_designer->SetEditingContext(context); }
    void RestoreSelection() override { m_designer->RestoreSelection(); }

private:
    TProductDesigner* m_designer;
};

// Does the same for the thumbnail list, whose rows stand for the pages; the view is not owned here
// either.
class TPageThumbsLink final : public IEditorPageThumbs {
public:
    explicit TPageThumbsLink(TAreaThumbView* view) : m_view(view) {}

    int Count() const override { return m_view->count(); }
    void Rebuild(bool clear) override { m_view->Rebuild(clear); }
    void RefreshAll() override
    {
        for (int i = 0; i < m_view->count(); ++i)
            m_view->RefreshItem(i, false);
    }
    void Select(int index) override { m_view->SetSelectedIndex(index); }
    void ClearStateImage(int index) override
    {
        // The mark is the item's selected state; an index without an item is ignored.
        if (QListWidgetItem* item = m_view->item(index))
            item->setSelected(false);
    }

private:
    TAreaThumbView* m_view;
};

bool IsProductCartItem()
{
    return ActiveProductInfo().IsProductCartItem();
}

} // namespace

// A null designer gives a null link rather than a link around null, which is why the editor
// methods below test m_designer before using it.
std::unique_ptr<IEditorDesigner> MakeEditorDesigner(TProductDesigner* designer)
{
    return designer ? std::make_unique<TDesignerLink>(designer) : nullptr;
}

std::unique_ptr<IEditorPageThumbs> MakeEditorPageThumbs(TAreaThumbView* view)
{
    return view ? std::make_unique<TPageThumbsLink>(view) : nullptr;
}

int32_t PageUsageNumber(int pageIndex, uint32_t usageFlags)
{
    // Index 0 gives -2 and so returns 0. Index 3 gives 4, or 5 when bit 1 of the flags is set;
    // index 1 gives 0 or 1. The 64-bit step keeps the doubling from overflowing before the sign is
    // tested.
    const int64_t base = 2 * (int64_t(pageIndex) - 1);
    if (base < 0)
        return 0;
    return int32_t(base + ((usageFlags >> 1) & 1));
}

int32_t GetActiveProductHelpId()
{
    const TProductItem* product = ActiveProductInfo().Product;
    return product ? product->HelpId : -1;
}

QString OldPageCountNoticeText(int oldPageCount)
{
    QString text = QStringLiteral(
        "You just loaded a photobook that was created with an older version of this software.<br><br>Photobooks "
        "with that page-count are not produced any more. ");
    // A former count of exactly 100 selects the text about removed pages; other counts get the
    // text about empty pages added at the end.
    if (oldPageCount == 100)
        text += QStringLiteral("Therefore it can be, that the last pages of your photobook were removed.<br><br>Please "
                               "verify your photobook before ordering.");
    else
        text += QStringLiteral("Therefore it can be, that empty pages were added at the end of the book, which you "
                               "will be able to edit.<br><br>Please verify your photobook before ordering.");
    return text;
}

// ---- Kind of document and product ----

bool TPhotoBookBase::IsPhotoBook() const
{
    return GetPhotoBookDef() != nullptr;
}

TPhotoBookDef* TPhotoBookBase::GetPhotoBookDef() const
{
    return dynamic_cast<TPhotoBookDef*>(FDocument.get());
}

// The open document decides first: while it is a photo book this is false, whatever the active
// cart item says.
bool TPhotoBookBase::IsDesignedProduct() const
{
    return !IsPhotoBook() && IsProductCartItem();
}

bool TPhotoBookBase::IsPrintProduct() const
{
    return !IsPhotoBook() && ActiveProductInfo().IsPrintCartItem();
}

bool TPhotoBookBase::IsMultiPageDesignedProduct() const
{
    return !IsPhotoBook() && FDocument && FDocument->Pages.Count() >= 2 && IsProductCartItem();
}

bool TPhotoBookBase::IsDesignedCalendar() const
{
    if (!IsDesignedProduct())
        return false;
    const TProductItem* product = ActiveProductInfo().Product;
    return product && product->IsCalendar() && !product->IsCalendarDocument();
}

// Asks the active product for its document class, so it can answer before a document exists.
// IsCustomMultiPageDocument tests the open document instead, and the two may differ.
bool TPhotoBookBase::IsMultiPageProduct() const
{
    const TProductItem* product = ActiveProductInfo().Product;
    return product
           && DocumentClassInheritsFrom(product->GetDocumentClass(), TDocumentClass::CustomMultiPageDocument);
}

bool TPhotoBookBase::IsCustomMultiPageDocument() const
{
    return dynamic_cast<TCustomMultiPageDocument*>(FDocument.get()) != nullptr;
}

bool TPhotoBookBase::IsCoverEditable() const
{
    if (IsPhotoBook())
        return FFreeCover;
    return IsDesignedProduct();
}

// Looks for the child product whose page range holds the count and returns the upper end of that
// range. With children for 20 to 40 and 41 to 80 pages, a count of 50 gives 80. Where ranges
// overlap the first child in the list wins. Without a match the result is the open document's own
// page count, not the argument, or 0 without a document.
int32_t TPhotoBookBase::GetMaxPagesForPageCount(int32_t pageCount) const
{
    TProductItem* product = ActiveProductInfo().Product;
    if (product && product->Children) {
        for (int i = 0; i < product->Children->GetCount(); ++i) {
            const TProductItem* child = product->Children->GetItem(i);
            if (child && pageCount >= child->GetMinBookPages() && pageCount <= child->GetMaxBookPages())
                return child->GetMaxBookPages();
        }
    }
    return FDocument ? FDocument->GetPageCount() : 0;
}

// ---- Page state ----

void TPhotoBookBase::SetCurrentPageIndex(int32_t index)
{
    // Choosing the current page again does nothing, so running layout calculations go on and the
    // page is not notified a second time.
    if (index == FCurrentPageIndex)
        return;
    StopLayoutCalculations();
    // The old index is checked against the strip because the strip may have been rebuilt with
    // fewer items since that page became current.
    if (m_thumbs && FCurrentPageIndex >= 0 && FCurrentPageIndex < m_thumbs->Count())
        m_thumbs->ClearStateImage(FCurrentPageIndex);
    FCurrentPageIndex = index;
    // A picture changed beside the designer was not the shown page's change.
    RememberLinkedPictures();
    // While the designer is detached, the notification is held back as a flag that
    // FinishDocumentChange delivers. Several page changes inside one bracket therefore lead to a
    // single late notification.
    if (m_page != nullptr) {
        if (FDesignerAttached)
            m_page->CurrentPageChanged();
        else
            FPageChangePending = true;
    }
}

// Reports whether the current page, or with areaOnly its current print area, is empty. A missing
// document, page, designer or area counts as empty, so callers need no checks of their own.
bool TPhotoBookBase::IsCurrentEmpty(bool areaOnly) const
{
    if (!FDocument || !FDocument->IsValidPageIndex(FCurrentPageIndex))
        return true;
    const TPageDef* page = FDocument->Pages.GetItem(FCurrentPageIndex);
    if (!areaOnly)
        return page->IsEmpty(true);
    const int area = m_designer ? m_designer->CurrentPrintAreaIndex() : -1;
    if (area < 0 || area >= page->PrintDefs.Count())
        return true;
    return page->PrintDefs.GetItem(area)->IsEmpty(true);
}

// True when the selected picture is one of the book's two linked pictures. Both links must exist
// and the current page must be one of the two linked pages; the match is by object identity, so a
// copy of a linked picture does not count.
bool TPhotoBookBase::IsLinkedCoverPictureSelected() const
{
    const TPhotoBookDef* book = GetPhotoBookDef();
    if (book == nullptr || !book->LinkedPicture1 || !book->LinkedPicture2 || !m_designer
        || !m_designer->CurrentElementIsPicture())
        return false;
    if (FCurrentPageIndex != book->LinkedPage1 && FCurrentPageIndex != book->LinkedPage2)
        return false;
    const TGraphicDef* element = m_designer->CurrentElementDef();
    return element != nullptr
           && (element == book->LinkedPicture1->GetPicture() || element == book->LinkedPicture2->GetPicture());
}

// Converts the page width from millimetres to screen pixels, with 25.4 mm to the inch: 254 mm at
// 96 pixels per inch gives 960. Without a valid page the result is 1 rather than 0, so it can
// still serve as a divisor.
float TPhotoBookBase::GetPageWidthPixels() const
{
    if (!FDocument || !FDocument->IsValidPageIndex(FCurrentPageIndex))
        return 1.0f;
    const double ppi = ScreenPixelsPerInch();
    return float(FDocument->Pages.GetItem(FCurrentPageIndex)->HSize * ppi / 25.4);
}

float TPhotoBookBase::GetPageHeightPixels() const
{
    if (!FDocument || !FDocument->IsValidPageIndex(FCurrentPageIndex))
        return 1.0f;
    const double ppi = ScreenPixelsPerInch();
    return float(FDocument->Pages.GetItem(FCurrentPageIndex)->VSize * ppi / 25.4);
}

// ---- Editing contexts ----

std::unique_ptr<TPhotoBookEditingContext> TPhotoBookBase::CreateEditingContext() const
{
    auto context = std::make_unique<TPhotoBookEditingContext>();
    context->PageIndex = FCurrentPageIndex;
    context->Modified = FModified;
    context->Product = ActiveProductInfo().Product;
    // A selected picture or text element takes precedence and supplies its own print area.
    // Otherwise the designer's current area is used, but only while the designer is attached, as a
    // detached one shows no page.
    if (TGraphicDef* element = m_designer ? m_designer->CurrentElementDef() : nullptr) {
        context->Element = element;
        const TPrintDef* area = element->GetPrintDef();
        context->AreaIndex = area ? area->GetListIndex() : -1;
        // Described by position, so the designer selects it again after the step's pages were
        // replaced by copies.
        context->Elements.Add(std::make_unique<TMultiElementInformation>(element));
    } else if (m_designer && FDesignerAttached) {
        context->AreaIndex = m_designer->CurrentPrintAreaIndex();
    }
    context->SelectedPrintIndex = context->AreaIndex;
    return context;
}

void TPhotoBookBase::StoreEditingContext()
{
    if (!FUndoBuffer)
        return;
    // A view captured before the undo is preferred, since the current one may already have
    // changed. Moving it out empties the member, so the next call builds a fresh context unless
    // another view was captured.
    FUndoBuffer->StoreRedoContext(m_viewBeforeUndo ? std::move(m_viewBeforeUndo) : CreateEditingContext());
}

// Brings back the page, then the size or product, then the modified flag, and last hands the
// context to the designer. The two casts are tested separately, so a context that fits only one of
// them is applied in part.
void TPhotoBookBase::RestoreEditingContext(TUndoBuffer* /*buffer*/, TEditingContext* context)
{
    auto* designerContext = dynamic_cast<TProductDesignerEditingContext*>(context);
    if (designerContext && FDocument) {
        const int last = FDocument->Pages.Count() - 1;
        // The stored page may no longer exist: page 7 in a document of 6 pages becomes 5, and a
        // document without pages gives -1.
        SetCurrentPageIndex(std::min(designerContext->PageIndex, last));
    }
    if (auto* bookContext = dynamic_cast<TPhotoBookEditingContext*>(context)) {
        if (IsPhotoBook()) {
            // Undoing a resize gives the book its former size back in the size box too.
            SelectSizeForPageCount();
        } else if (bookContext->Product) {
            SetCurrentProduct(bookContext->Product);
        }
        // Set after the size or product was selected, so the stored value stands whatever those
        // calls do to the flag.
        FModified = bookContext->Modified;
    }
    // The designer selects the step's elements again once the page shows anew.
    if (designerContext && m_designer)
        m_designer->RememberSelection(context);
}

// ---- The document-change bracket ----

bool TPhotoBookBase::BeginDocumentChange()
{
    if (FChangeLocked || !m_designer)
        return false;
    // A nested call finds the designer already detached and keeps the area remembered by the outer
    // one. An index of -1 does not overwrite the remembered area either.
    if (FDesignerAttached) {
        const int area = m_designer->CurrentPrintAreaIndex();
        if (area >= 0)
            FRememberedAreaIndex = area;
    }
    m_designer->DetachPage();
    FDesignerAttached = false;
    return true;
}

void TPhotoBookBase::EndDocumentChange(bool rebuildThumbs)
{
    if (FChangeLocked || !m_thumbs)
        return;
    // Set before the page index is touched, so that a correction of the index below notifies the
    // page at once instead of leaving the change pending.
    FDesignerAttached = true;
    RefreshPageAreaList();
    m_thumbs->Rebuild(rebuildThumbs);
    m_thumbs->RefreshAll();
    const int pages = FDocument ? FDocument->Pages.Count() : 0;
    // After pages were removed the index moves to the last one: index 9 with 8 pages left becomes
    // 7. This has to precede Select, which would otherwise be given a row that is gone.
    if (FCurrentPageIndex >= pages)
        SetCurrentPageIndex(pages - 1);
    m_thumbs->Select(FCurrentPageIndex);
    UpdateAllPageThumbStates();
}

void TPhotoBookBase::FinishDocumentChange()
{
    if (FChangeLocked)
        return;
    EndDocumentChange(true);
    // Without a page strip EndDocumentChange returns early and leaves the designer detached. It is
    // attached here instead, and the area that BeginDocumentChange remembered is selected.
    if (!FDesignerAttached) {
        FDesignerAttached = true;
        if (m_designer)
            m_designer->SelectPrintArea(FRememberedAreaIndex);
    }
    if (m_page != nullptr && FPageChangePending) {
        // Cleared before the call, so a page change that becomes pending during the notification
        // is not lost.
        FPageChangePending = false;
        m_page->CurrentPageChanged();
    }
}

// ---- Saved copy ----

void TPhotoBookBase::SaveCopyOfPhotoBook(const TPhotoBookDef* book)
{
    if (book != nullptr) {
        if (!FSavedBook)
            FSavedBook = std::make_unique<TPhotoBookDef>();
        FSavedBook->Assign(book, 0);
        return;
    }
    if (FSavedBook && IsDebugMode())
        if (IEditorApplication* app = Application())
            app->ShowMessageDialog("Saved object was not restored - TPBB.SSOPB.", mlLeft, mkInformation,
                                   {TAppMsgDlgBtn::bOK}, 0, 0);
    FSavedBook.reset();
}

void TPhotoBookBase::RestoreSavedPhotoBook()
{
    BeginDocumentChange();
    if (FSavedBook && FDocument) {
        FDocument->Assign(FSavedBook.get(), 0);
        // The copy is used up by the restore, so a second call leaves the document's contents as
        // they are until a new copy is saved.
        FSavedBook.reset();
    }
    // Runs after Assign has replaced the book's contents, because references bound earlier belong
    // to the former contents.
    if (TPhotoBookDef* book = GetPhotoBookDef())
        book->BindPictureReferences();
    EndDocumentChange(false);
}

void TPhotoBookBase::TrimPagesToCutMargins()
{
    if (TPhotoBookDef* book = GetPhotoBookDef())
        woc::TrimPagesToCutMargins(*book, IsCoverEditable(), BookTrimGeometry(*book));
}

// ---- File usage ----

void TPhotoBookBase::SetFileUsageGroup()
{
    const TProductItem* product = ActiveProductInfo().Product;
    if (product == nullptr)
        GetFileUsageDB()->ClearCurrentGroup();
    else
        GetFileUsageDB()->SetCurrentGroup(product->GetFullId());
}

// A null page gives 0, the number the cover has too.
int32_t TPhotoBookBase::GetPageUsageNumber(const TPageDef* page) const
{
    return page ? PageUsageNumber(page->GetPageIndex(), uint32_t(page->Tag)) : 0;
}

// Has the document's pages report their file usage anew, one entry per page. Photo book pages are
// told apart by their usage number; pages of other products share the id -1 and carry a product
// name instead.
void TPhotoBookBase::WMFileUsageListUpdate(TFileUsageDB* /*registry*/)
{
    TProductItem* product = ActiveProductInfo().Product;
    if (product == nullptr || !FDocument)
        return;
    const bool photoBook = IsPhotoBook();
    for (int p = 0; p < FDocument->Pages.Count(); ++p) {
        TPageDef* page = FDocument->Pages.GetItem(p);
        TFileUsageEntry entry;
        entry.Group = product->GetFullId();
        if (photoBook) {
            entry.Id = GetPageUsageNumber(page);
        } else {
            const TProductItem* top = product->GetAtLevel(1);
            // Takes the name from the product's ancestor at level 1, or from the product itself
            // when there is none.
            entry.Product = (top ? top : product)->DisplayName;
            entry.Id = -1;
        }
        entry.Count = 1;
        page->FileUsageChanged(entry);
    }
}

} // namespace woc
