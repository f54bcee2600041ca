// The controller's own handlers for the work that needs nothing of the page: a creator (the photo
// book page, a test) may put others in their place.
#include "editor/photobook/photobook_editor.h"

#include "app/cart/cart_item_data.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/modal_dialogs.h"
#include "app/core/picture_views.h"
#include "app/core/woc_app.h"
#include "editor/photobook/base_products.h"
#include "editor/photobook/editor_action_rules.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/layout_cache.h"
#include "editor/photobook/layout_transfer.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_product_properties.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDate>

namespace woc {

void TPhotoBookBase::InstallDefaultHooks()
{
    Hooks.LayoutLibraryVersion = [] { return QuillmarGetVersion(); };
    Hooks.StopAllCalculations = [] { QuillmarStopAllCalculations(); };
    // The cache knows layouts by their objects: those of a document going away must not answer
    // for the next one's.
    Hooks.ClearLayoutCache = [] { ClearLayoutCacheIfMade(); };
    // The save question: leaving the page (0) or going to the cart (1); its "not saved" answer
    // (2) is the one that cancels.
    Hooks.AskSaveChanges = [](TPhotoBookBase& editor, int mode) { return editor.SaveChanges(mode == 1); };
    Hooks.TakeProductCartItem = [](TPhotoBookBase&) {
        return ProductPanel().TakeCartItem(ActiveProductInfo().CartItem);
    };
    // A designed product's cart document prints with its product's photo properties; a calendar
    // draws its grids for the product's months.
    Hooks.CartDocumentBound = [](TPhotoBookBase& editor) {
        if (!editor.FDocument)
            return;
        if (const TProductItem* product = ActiveProductInfo().Product)
            editor.FDocument->SetPhotoProductProperties(MakePhotoProductProperties(*product, 2));
        if (auto* calendar = dynamic_cast<TCalendarDocument*>(editor.FDocument.get()))
            calendar->RebuildCalendarGrids();
    };
    Hooks.BookWizardDone = [](TPhotoBookBase& editor) {
        return editor.m_wizardRan && editor.GetPhotoBookDef() != nullptr;
    };
    // The product wizards run as modal windows: while one is open the folder tree stays with it.
    Hooks.ProductWizardRuns = [] { return IsModalDialogOpen(); };
    Hooks.SyncCoverInnerBackgrounds = [](TPhotoBookBase& editor) {
        if (editor.FDocument)
            SyncCoverInnerBackgrounds(*editor.FDocument, editor.IsCoverEditable());
    };
    // The large picture preview: Alt and a click open it on the picture source's picture; any
    // change of the page closes it.
    Hooks.OpenPreview = [](TPhotoBookBase&, QObject* pictureSource) {
        if (TWOCApp* app = GetWOCApp(); app != nullptr && pictureSource != nullptr)
            app->ShowPicturePreview(pictureSource, true);
    };
    Hooks.ClosePreview = [](TPhotoBookBase&) {
        if (TWOCApp* app = GetWOCApp())
            app->HidePicturePreview();
    };
    Hooks.UpdateTransferActionVisibility = [](TPhotoBookBase& editor) {
        TEditorActions& actions = editor.Actions();
        TActionStates states = actions.States();
        UpdateTransferActionVisibility(editor.MakeSnapshot(), states);
        actions.ApplyStates(states);
    };
    // The tool panel shows the page for the element the user works on.
    Hooks.FollowCurrentElement = [](TPhotoBookBase& editor) { editor.UpdateToolPanels(); };
    // A new book's cover: its automatic texts take today's date and its backgrounds cover it.
    Hooks.PrepareCover = [](TPhotoBookBase&, TPhotoBookDef& book) {
        TPageDef* cover = book.Pages.GetItem(0);
        TPrintDef* area = cover != nullptr && cover->IsCover ? cover->PrintDefs.GetItem(0) : nullptr;
        if (area == nullptr)
            return;
        area->UpdateAutoTexts(QDate::currentDate());
        cover->FitBackgroundPhotos();
    };
    // The picture source is a browser view: its selection as file names.
    Hooks.SelectedPictureFiles = [](TPhotoBookBase& editor) -> QStringList {
        auto* view = dynamic_cast<IImageViewEx*>(editor.FPictureSource);
        return view != nullptr ? view->GetFileNames(false) : QStringList();
    };
}

} // namespace woc
