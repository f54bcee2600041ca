// The controller's own answers for the work that needs nothing of the page: the layout library,
// the layout cache, the save question, the products module's cart item, the cover backgrounds,
// the picture preview and the transfer actions. A test editor overrides them.
#include "editor/photobook/photobook_editor.h"

#include "app/cart/cart_item_data.h"
#include "app/cart/product_cart_item.h"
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

double TPhotoBookBase::LayoutLibraryVersion() const
{
    return QuillmarGetVersion();
}

void TPhotoBookBase::StopLayoutCalculations()
{
    QuillmarStopAllCalculations();
}

// The cache knows layouts by their objects: those of a document going away must not answer for
// the next one's.
void TPhotoBookBase::ForgetCachedLayouts()
{
    ClearLayoutCacheIfMade();
}

// The save question: leaving the page (0) or going to the cart (1); its "not saved" answer (2)
// is the one that cancels.
int TPhotoBookBase::AskSaveChanges(int mode)
{
    const int answer = SaveChanges(mode == 1);
    // A cart item's changes declined: the editor changed its document in place, which takes back
    // the copy taken when its edit began. The views let go of the pages that go; the page binds
    // the item again when it shows it next.
    TBaseProducts& panel = ProductPanel();
    if (answer == 1 && panel.CanRestoreDocument() && ActiveProductInfo().CartItem == panel.Item) {
        if (FDocument)
            DisconnectViews();
        panel.RestoreDocument();
    }
    return answer;
}

std::unique_ptr<TCartItemData> TPhotoBookBase::TakeProductCartItem()
{
    return ProductPanel().TakeCartItem(ActiveProductInfo().CartItem);
}

// A designed product's cart document prints with its product's photo properties; a calendar
// draws its grids for the product's months.
void TPhotoBookBase::CartDocumentBound()
{
    if (!FDocument)
        return;
    if (const TProductItem* product = ActiveProductInfo().Product)
        FDocument->SetPhotoProductProperties(MakePhotoProductProperties(*product, 2));
    if (auto* calendar = dynamic_cast<TCalendarDocument*>(FDocument.get()))
        calendar->RebuildCalendarGrids();
}

bool TPhotoBookBase::BookWizardDone()
{
    return m_wizardRan && GetPhotoBookDef() != nullptr;
}

// The product wizards run as modal windows: while one is open the folder tree stays with it.
bool TPhotoBookBase::ProductWizardRuns()
{
    return IsModalDialogOpen();
}

void TPhotoBookBase::MatchCoverInnerBackgrounds()
{
    if (FDocument)
        SyncCoverInnerBackgrounds(*FDocument, IsCoverEditable());
}

// The large picture preview: Alt and a click open it on the picture source's picture; any change
// of the page closes it.
void TPhotoBookBase::OpenPicturePreview(QObject* pictureSource)
{
    if (IEditorApplication* app = Application(); app != nullptr && pictureSource != nullptr)
        app->ShowPicturePreview(pictureSource, true);
}

void TPhotoBookBase::UpdateImagePreview()
{
    if (IEditorApplication* app = Application(); app != nullptr && FPictureSource != nullptr)
        app->UpdatePicturePreview(FPictureSource, false);
}

void TPhotoBookBase::ClosePicturePreview()
{
    if (IEditorApplication* app = Application())
        app->HidePicturePreview();
}

void TPhotoBookBase::RefreshTransferActionVisibility()
{
    TEditorActions& actions = Actions();
    TActionStates states = actions.States();
    UpdateTransferActionVisibility(MakeSnapshot(), states);
    actions.ApplyStates(states);
}

void TPhotoBookBase::PrepareCover(TPhotoBookDef& book)
{
    TPageDef* cover = book.Pages.GetItem(0);
    TPrintDef* area = cover != nullptr && cover->IsCover ? cover->PrintDefs.GetItem(0) : nullptr;
    if (area == nullptr)
        return;
    area->UpdateAutoTexts(QDate::currentDate());
    cover->FitBackgroundPhotos();
}

// The picture source is a browser view: its selection as file names.
QStringList TPhotoBookBase::SelectedPictureFiles()
{
    auto* view = dynamic_cast<IImageViewEx*>(FPictureSource);
    return view != nullptr ? view->GetFileNames(false) : QStringList();
}

} // namespace woc
