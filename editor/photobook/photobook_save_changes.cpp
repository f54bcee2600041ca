// The save-changes question asked before the editor is left, before the cart and before printing.
#include "editor/photobook/photobook_editor.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/product_lists.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/photobook/editor_actions.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "model/documents/multi_page_def.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace woc {

namespace {

// Asks whether edits are to be kept, carries out the answer, and handles the product reload and
// print steps around it. SaveChanges puts its question through Ask, then saves to a file or into
// the cart item, and returns one of these three codes. ActionHomePrintExecute runs SaveChanges
// before it opens the print dialog. The methods share the active product record and the FModified
// flag, which stands for edits not yet stored.
constexpr int kSaved = 0;
constexpr int kDiscarded = 1;
constexpr int kNotSaved = 2;

// Without an application nobody can answer, so the result is cancel and nothing is saved or
// dropped. A silent run answers yes without a dialog, so it takes the saving path.
int Ask(IEditorApplication* app, const QByteArray& title, const QString& text, std::vector<TAppMsgDlgBtn> buttons)
{
    if (app == nullptr)
        return kMrCancel;
    if (app->IsSilent())
        return kMrYes;
    return app->ShowTitledMessageDialogW(title, text, mlLeft, mkConfirmation, std::move(buttons));
}

} // namespace

int TPhotoBookBase::SaveChanges(bool forCart)
{
    IEditorApplication* app = Application();
    TActiveProductInfo& active = ActiveProductInfo();
    const bool silent = app && app->IsSilent();
    // Used only for a new document in a silent run, where the proposed name stands in for one
    // chosen by a user.
    const auto saveNewSilently = [&] {
        const TProductSaveProposal proposal = ProposeProductSave(active.Product, active.DocumentFile, true, false);
        // The proposal is a bare name: it goes into the user's documents, never the working folder.
        QString file = proposal.FileName;
        if (QFileInfo(file).isRelative())
            file = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(file);
        SavePhotoBookAs(false, file);
    };

    // Decides which of two flows runs. A print product that is neither a photo book nor a custom
    // multi-page document fails all three tests and goes to the shorter flow below.
    const bool bookLike = IsPhotoBook() || (!IsPrintProduct() && !IsDesignedProduct()) || IsCustomMultiPageDocument();
    if (bookLike) {
        if (FDocument)
            active.SetPageCount(FDocument->Pages.Count());
        // A new document never counts as being in the cart, whatever its file name matches.
        const bool inCart = !active.NewDocument && app && app->Cart()
                            && app->Cart()->FindItemByDocument(active.DocumentFile) != nullptr;
        // The first match wins: an album already in the cart gets the cart wording even when
        // direct printing is enabled or forCart is set.
        QByteArray question;
        if (inCart)
            question = "Would you like to save changes made to your photo album?";
        else if (app && app->IsDirectPrintingEnabled())
            question = "Before your Photobook can be printed it needs to be saved. Do you want to save it now?";
        else if (forCart)
            question = "Before your Photobook can be put into the cart it needs to be saved. Do you want to save it now?";
        else
            question = "Do you want to keep the changes made to the product?";
        // With the setting on, only Yes and Cancel are offered.
        const bool hideNo = app && ReadBoolSetting(app->Settings(), "hide_no_button_from_save_photobook_dialog", false);
        std::vector<TAppMsgDlgBtn> buttons{TAppMsgDlgBtn::bYes};
        if (!hideNo)
            buttons.push_back(TAppMsgDlgBtn::bNo);
        buttons.push_back(TAppMsgDlgBtn::bCancel);
        const int answer = Ask(app, LanguageTextOrKey("Photo album").toUtf8(), TranslateText(question), buttons);
        if (answer == kMrYes) {
            try {
                if (active.NewDocument && silent)
                    saveNewSilently();
                else
                    SavePhotoBook(false, false);
            } catch (const std::exception& e) {
                throw EWOCException::CreateFromException(e, "Base_PhotoBook_2_0.TPhotoBookBase.SaveChanges");
            }
            // The save calls' outcome is read from FModified: if it is still set after them, the
            // changes count as not saved although the answer was yes.
            return FModified ? kNotSaved : kSaved;
        }
        return answer == kMrNo ? kDiscarded : kNotSaved;
    }

    const bool noFile = active.DocumentFile.isEmpty();
    int answer = kMrYes;
    // A document without a file that is on its way to the cart skips the question; the preset yes
    // leads straight to storing it in the cart item.
    if (!(noFile && forCart))
        answer = Ask(app, TranslateText("Product").toUtf8(), TranslateText("Do you want to keep the changes made to the product?"),
                     {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo, TAppMsgDlgBtn::bCancel});
    if (answer == kMrYes) {
        if (noFile && forCart) {
            StoreDocumentInCartItem();
        } else if (active.NewDocument && silent) {
            saveNewSilently();
        } else {
            SavePhotoBook(false, false);
        }
        return kSaved;
    }
    // Only this flow cleans up on No. The cart item is marked for removal just for a new
    // multi-page product, so the item of an existing document stays.
    if (answer == kMrNo) {
        if (m_designer)
            m_designer->DetachPage();
        if (active.CartItem != nullptr && IsMultiPageProduct() && active.NewDocument)
            active.CartItem->MarkForRemoval();
        return kDiscarded;
    }
    return kNotSaved;
}

// Returns false when the product can no longer be refreshed because of an invalid format; other
// exceptions pass through to the caller. The page, price and action updates at the end run in both
// cases.
bool TPhotoBookBase::ProductDataChanged(QObject* productPage, int reloadKind, bool frameBound)
{
    IEditorApplication* app = Application();
    TActiveProductInfo& active = ActiveProductInfo();
    if (FInitialized)
        ClearEditor(frameBound);
    bool stays = true;
    try {
        active.RefreshProduct();
    } catch (const EInvalidFormatException&) {
        stays = false;
        if (app && !app->IsSilent())
            app->ShowMessageDialogW(
                TranslateText("The currently edited product has been removed from the portfolio and the Editor will now close."),
                mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        if (app && app->Cart() && active.CartItem) {
            app->Cart()->RemoveItem(active.CartItem);
            // Cleared right after the removal so that later code testing CartItem, such as
            // StoreDocumentInCartItem, doesn't reach for the removed item.
            active.CartItem = nullptr;
        }
        FModified = false;
        if (m_actions)
            m_actions->Action(TEditorAction::ActionCart)->setEnabled(false);
        if (productPage)
            PostWOCMessage(productPage, kEditedProductRemovedMessage);
    }
    if (m_page != nullptr) {
        if (reloadKind == 4)
            m_page->ApplyImageFormatSet();
        m_page->UpdatePriceDisplay();
    }
    if (FPageEditor)
        FPageEditor->Activate(TPageEditor::kActivateRefresh);
    RefreshTransferActionVisibility();
    // Raising the version alters the document, so it counts as modified even without a user edit:
    // version 1 becomes 2 and sets the flag, while version 2 leaves the flag as it was.
    if (FDocument && FDocument->RendererVersion != 2) {
        FDocument->RendererVersion = 2;
        FModified = true;
    }
    return stays;
}

// Every condition must hold; a finished wizard, or one that can change the format, prevents the
// automatic start.
bool WizardStartsByItself(const TWizardAutostartInput& in)
{
    return in.PhotoBook && in.AutostartSetting && in.NewBook && in.ProductSupportsWizard && !in.WizardDone
           && !in.WizardCanChangeFormat && in.ShowPhotobookWizard;
}

void TPhotoBookBase::ActionHomePrintExecute()
{
    IEditorApplication* app = Application();
    if (app == nullptr || !app->IsDirectPrintingEnabled() || !FDocument)
        return;
    if (FDocument->HasNoPhotos(true, true)) {
        if (!app->IsSilent())
            app->ShowMessageDialogW(TranslateText("In order to print your photobook, you need to add a picture!"), mlLeft,
                                    mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }
    TActiveProductInfo& active = ActiveProductInfo();
    if (FModified || active.NewDocument)
        SaveChanges(false);
    // The answer itself isn't looked at. A document that is still new stops here, while for any
    // other the print dialog opens on its file.
    if (active.NewDocument)
        return;
    const double dotsPerMM = active.Product ? active.Product->GetDotsPerMM() : 0;
    app->ShowDirectPrintDialog(active.DocumentFile, FCurrentPageIndex, dotsPerMM);
}

void TPhotoBookBase::StoreDocumentInCartItem()
{
    TCartItemData* item = ActiveProductInfo().CartItem;
    // With no cart item nothing is stored and FModified keeps its value.
    if (item == nullptr)
        return;
    // A designed product edits its cart item's own document; another one is copied over.
    if (!IsDesignedProduct() && FDocument && item->Document && item->Document.get() != FDocument.get())
        item->Document->Assign(FDocument.get(), 0);
    // Rendered after the copy, so the preview is made from the content just stored.
    item->RenderPreview();
    if (IEditorApplication* app = Application())
        app->CartChanged(false);
    FModified = false;
}

} // namespace woc
