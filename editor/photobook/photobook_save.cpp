// The photo book editor's document: loading it for the active product, saving it into its file
// and its cart item, the free-space check, and the photo book page's questions before it is left
// or before the cart page is shown.
//
// Save states: FModified is cleared only by a save that wrote the file; a cancelled, refused or
// failed save leaves it set, and Save as then restores the file name and switches it changed.
// The auto-save timer is stopped while a save runs and started again with a fresh FLastSaveTime.

#include "editor/photobook/photobook_editor.h"

#include "app/cart/cart.h"
#include "app/cart/cart_commands.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/designer/product_designer.h"
#include "foundation/errors/woc_error.h"
#include "foundation/errors/cart_item_errors.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/server/image_server.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"
#include "model/render/render_engine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

namespace woc {

namespace {

// The English texts below are also the keys handed to LanguageTextOrKey, so a change of wording,
// spacing or line breaks changes the key that is looked up.
constexpr char kOptimizedWarning[] =
    "The file you are trying to load has already been optimized for printing.  Cut-Out and Resolution of your "
    "pictures differ from the Original. It's strongly recommended that you edit the original file.";
constexpr char kRepairedNotice[] = "The Photobook you just opened had an Error. This has been automatically corrected. "
                                   "Please make sure to check the Photobook before ordering it.";
constexpr char kOpenFailed[] = "Opening the file %s failed.";
constexpr char kSavingProgress[] = "Saving changes. \r\n\r\nPlease wait a moment...";
constexpr char kNoSpaceBook[] = "The drive %s does not have enough free space to save your photo album. Please "
                                "choose an alternative storage medium.";
constexpr char kNoSpaceProduct[] = "The drive %s does not have enough free space to save your product. Please choose "
                                   "an alternative storage medium.";
constexpr char kOverwriteCartCopy[] = "The existing file currently exits in the shopping cart. If you over-write it "
                                      "you will delete the copy in the shopping cart. Do you really want to over-write "
                                      "the file?";
constexpr char kSaveFailed[] = "Failure saving the file %s.";
constexpr char kFolderNotWritable[] = "Cannot copy to this file path (%s). Please choose another location. ";

// Compared without regard to case in LoadDocument; a reopened book of this product goes through
// RepairLastDoublePage.
constexpr char kRepairedProductId[] = "Photobooks.IWA4";
// The save-changes question's answer that cancels.
constexpr int kAnswerCancel = 2;

// A null argument, the default, leaves the text as it is, while an empty but non-null one replaces
// %s with nothing. Each %s in the text gets the same argument.
QString Text(const char* key, const QString& argument = {})
{
    QString text = LanguageTextOrKey(key);
    if (!argument.isNull())
        text.replace(QLatin1String("%s"), argument);
    return text;
}

// Without an application nothing is shown and the result is 0, so callers that only inform need no
// check of their own.
int ShowDialog(IEditorApplication* app, const QString& text, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
               int width = 350, int height = 260)
{
    return app ? app->ShowMessageDialogW(text, mlLeft, kind, std::move(buttons), width, height) : 0;
}

bool HasGui()
{
    // The cast gives null for a plain QCoreApplication and for no application at all.
    // SavePhotoBook then leaves out the wait cursor, which needs a GUI application.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

double Now()
{
    // Milliseconds since the epoch; a double holds whole numbers of this size exactly, so nothing
    // is lost against the integer.
    return double(QDateTime::currentMSecsSinceEpoch());
}

// The volume a file lies on, as the user knows it.
QString DriveName(const QString& path)
{
    // The folder is asked rather than the file, because the file may not exist yet when a document
    // is saved for the first time.
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (!volume.isValid())
        return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QString name = volume.displayName();
    return name.isEmpty() ? volume.rootPath() : name;
}

uint8_t DimensionMode(const TProductItem* product)
{
    return product ? product->DimensionCalculationMode : 0;
}

float DotsPerMM(const TProductItem* product)
{
    // 0 stands for an unknown resolution. The debug rendering replaces it with 10 dots per mm, and
    // 10 * 25.4 gives the 254 dots per inch named there.
    return product ? product->GetDotsPerMM() : 0.0f;
}

// The copy is created for its new owner and the source stays untouched, so the print it came from
// can be deleted afterwards. The caller passes the returned pointer on to the print's insert
// method.
template <class T>
std::unique_ptr<T> CopyElement(const T& source, TPrintDef* owner)
{
    auto copy = std::make_unique<T>(owner);
    copy->Assign(&source, afKeepPhotoPlacement);
    return copy;
}

} // namespace

// ---- The last double page ----

bool RepairLastDoublePage(TPhotoBookDef& book, bool* modified)
{
    // A true result means the last page had one of the two layouts handled here, and LoadDocument
    // then shows its notice. `modified` is set only when two prints were joined into one; it may
    // be null.
    if (book.EditableInnerCoverBack || book.Pages.Count() == 0)
        return false;
    TPageDef* page = book.Pages.GetItem(book.Pages.Count() - 1);
    if (page->PrintDefs.Count() == 0)
        return false;
    // Half the width of the double page, which is also the line between its left and right side.
    // On a page 600 wide it is 300.
    const double half = page->HSize / 2;
    TPrintDef* first = page->PrintDefs.GetItem(0);
    if (first->IsDoublePage()) {
        // Elements centred on the right side move by half a page to the same place on the left:
        // with half = 300, a centre at 450 goes to 150. One at 300 or less stays where it is.
        const auto moveLeft = [half](TSizeDef* element) {
            if (element->HCenter > half)
                element->SetHCenter(element->HCenter - half);
        };
        for (int i = 0; i < first->PictureDefs.Count(); ++i)
            moveLeft(first->PictureDefs.GetItem(i));
        for (int i = 0; i < first->LabelDefs.Count(); ++i)
            moveLeft(first->LabelDefs.GetItem(i));
        return true;
    }
    // Joining is defined for exactly two prints side by side; with a single ordinary print or more
    // than two the page is left alone.
    if (page->PrintDefs.Count() != 2)
        return false;
    const TPrintDef* second = page->PrintDefs.GetItem(1);
    for (int i = 0; i < second->PictureDefs.Count(); ++i)
        first->InsertPictureDef(CopyElement(*second->PictureDefs.GetItem(i), first), -1);
    for (int i = 0; i < second->LabelDefs.Count(); ++i)
        first->InsertLabelDef(CopyElement(*second->LabelDefs.GetItem(i), first), -1);
    // The second print goes only after its pictures and labels were copied, since `second` points
    // into it. That pointer must not be used below this line.
    page->DeletePrintDef(1);
    // The remaining print now covers just the left half: on a page 600 wide it becomes 300 wide
    // with its centre at 150, so it reaches from 0 to 300.
    first->SetHSize(half);
    first->SetHCenter(page->HSize / 4);
    // Replaces the lowest three bits with 1 and keeps the others: 0x1E becomes 0x19.
    first->Tag = (first->Tag & ~0x7) | 0x1;
    if (modified)
        *modified = true;
    return true;
}

// ---- Loading ----

void TPhotoBookBase::LoadDocument()
{
    TActiveProductInfo& active = ActiveProductInfo();
    try {
        // Calculations, cached layouts and page editors are dropped while the old document still
        // exists, as it is freed a few lines below.
        StopLayoutCalculations();
        ForgetCachedLayouts();
        DropPageEditors();
        // Saving the old page may have asked a question, and a file opened meanwhile made
        // another product the active one: the product is read after it.
        TProductItem* product = active.Product;
        // The undo steps hold pages of the document that goes: they go before it.
        if (FUndoBuffer)
            FUndoBuffer->Clear();
        // A borrowed document belongs to the cart item, so the pointer is let go without deleting
        // it. The reset below then finds nothing to free; for a document of the editor's own it
        // does the deleting.
        if (FDocumentOwnedByCartItem)
            (void)FDocument.release();
        FDocument.reset();
        FDocumentOwnedByCartItem = false;
        m_wizardRan = false;

        TCartItemData* item = active.CartItem;
        // A print item is edited as a copy, so changes do not reach the item's own document by
        // themselves. An item without a document starts with an empty one.
        if (active.IsPrintCartItem() && item != nullptr) {
            auto document = std::make_unique<TMultiPageDef>();
            if (item->Document)
                document->Assign(item->Document.get(), 0);
            FDocument = std::move(document);
            if (product)
                FDocument->DefaultImageOptimization = product->DefaultBackendImageOptimization;
        } else if (active.IsProductCartItem() && item != nullptr) {
            const TDocumentClass productClass = product ? product->GetDocumentClass() : TDocumentClass::None;
            const TDocumentClass cls = productClass == TDocumentClass::None ? TDocumentClass::MultiPageDef : productClass;
            // The file is read when one is named and the product is a calendar, the document is
            // new, or the product's class is MultiPageDef itself. In the other cases the document
            // the cart item holds in memory is used.
            const bool fromFile = !active.DocumentFile.isEmpty()
                                  && ((product && product->IsCalendar()) || active.NewDocument
                                      || productClass == TDocumentClass::MultiPageDef);
            if (fromFile) {
                FDocument = LoadMultiPageDef(active.DocumentFile, TXMLNode(), cls, 0, 0.8f, false);
            } else if (item->Document) {
                // Editor and cart item now point to the same document, and edits act on the item
                // directly. The flag must be set together with the pointer; without it the next
                // load would delete a document the item still owns.
                FDocument.reset(item->Document.get());
                FDocumentOwnedByCartItem = true;
            }
            // Also reached when no file is to be read and the item holds no document.
            if (!FDocument)
                throw EWOCException::CreateCode(kErrorGeneral, "PPLFD", {}, active.DocumentFile);
            BeginDocumentChange();
            CartDocumentBound();
            if (product)
                FDocument->DefaultImageOptimization = product->DefaultBackendImageOptimization;
        } else {
            // A missing product, or one whose class is None, is loaded as a photo book here,
            // whereas the cart item branch above falls back to MultiPageDef.
            const TDocumentClass productClass = product ? product->GetDocumentClass() : TDocumentClass::PhotoBookDef;
            const TDocumentClass cls = productClass == TDocumentClass::None ? TDocumentClass::PhotoBookDef : productClass;
            FDocument = LoadMultiPageDef(active.DocumentFile, TXMLNode(), cls, 0, 0.8f, false);
            if (!FDocument)
                throw EWOCException::CreateCode(kErrorGeneral, "PPLFD", {}, active.DocumentFile);
            // The warning does not stop the load; the optimized document is opened all the same.
            if (FDocument->PrintReady)
                ShowDialog(Application(), Text(kOptimizedWarning), mkWarning, {TAppMsgDlgBtn::bOK});
            if (!IsCoverEditable())
                MatchCoverInnerBackgrounds();
            TPhotoBookDef* book = GetPhotoBookDef();
            if (!active.NewDocument && book != nullptr
                && QString::fromUtf8(active.ProductId).compare(QLatin1String(kRepairedProductId), Qt::CaseInsensitive) == 0) {
                // Kept apart from the result because the notice is shown for both layouts, but
                // only a join marks the book as changed.
                bool joined = false;
                if (RepairLastDoublePage(*book, &joined)) {
                    if (joined)
                        FModified = true;
                    ShowDialog(Application(), Text(kRepairedNotice), mkInformation, {TAppMsgDlgBtn::bOK});
                }
            }
        }
        // Only a new document is stamped with the running version; a reopened one keeps the
        // version that created it.
        if (active.NewDocument && FDocument)
            FDocument->CreatedByVersion = GetAppInfo().FileVersion;
    } catch (const std::exception& e) {
        // A file that is there but cannot be read is named with what is wrong with it, and may be
        // kept aside before a save replaces it; a missing one only fails to open.
        if (QFileInfo(active.DocumentFile).isFile()) {
            // The product is read again from the active record, as the local one ended with the
            // try block. With no class known the file is called a photo book, unless a product
            // cart item is active.
            const TDocumentClass cls = active.Product ? active.Product->GetDocumentClass() : TDocumentClass::None;
            const bool book = cls == TDocumentClass::PhotoBookDef
                              || (cls == TDocumentClass::None && !active.IsProductCartItem());
            ReportDamagedFile(LanguageTextOrKey(book ? "photo book" : "product"), active.DocumentFile,
                              DamagedFileReason(e));
        } else
            ShowDialog(Application(), Text(kOpenFailed, active.DocumentFile), mkWarning, {TAppMsgDlgBtn::bOK});
        // Reporting does not settle the failure: the old document may already be gone and
        // FDocument empty, so the caller has to learn of it.
        throw;
    }
}

// ---- Saving ----

bool TPhotoBookBase::HasEnoughDiskSpace(bool reduced) const
{
    // Measures the volume of the target's folder, or of the program's folder while the document
    // has no file name. An estimate exactly equal to the free space still counts as enough.
    const TActiveProductInfo& active = ActiveProductInfo();
    const QString target = active.DocumentFile;
    const QString folder = GetDocumentFilesFolder(target, false);
    const QString drive = target.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(target).absolutePath();
    const TProductItem* product = active.Product;
    const int64_t need = EstimateDocumentSaveSize(FDocument.get(), folder, reduced, DotsPerMM(product),
                                                  product ? product->GetWidthMM() : 0,
                                                  product ? product->GetHeightMM() : 0, DimensionMode(product));
    return need <= DiskFreeBytes(drive);
}

// Saves to the active record's file, or hands over to SavePhotoBookAs when there is no usable
// name. Failures while writing are shown and not thrown, so callers read FModified to see how it
// went. `forceInPlace` is set by SavePhotoBookAs, so that a temporary document is written to the
// name just chosen instead of being sent back there.
void TPhotoBookBase::SavePhotoBook(bool reduced, bool forceInPlace)
{
    TActiveProductInfo& active = ActiveProductInfo();
    // Remembered before the stop, because only a timer that was running is started again at the
    // end. The redirect below skips that end; SavePhotoBookAs starts the timer itself for photo
    // books.
    const bool timerRan = FAutoSaveTimer->isActive();
    FAutoSaveTimer->stop();
    if (active.NewDocument || active.DocumentFile.isEmpty() || (active.TemporaryDocument && !forceInPlace)) {
        SavePhotoBookAs(false, {});
        return;
    }
    const bool gui = HasGui();
    // Override cursors form a stack, so this push needs the one matching restore further down.
    if (gui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    PostAppProgress(5, kSavingProgress, {}, -1.0f);

    const bool photoBook = IsPhotoBook();
    const QString file = active.DocumentFile;
    // Checked before anything is touched. Without enough room the writing is skipped, and the user
    // is asked for another place once the progress message and the cursor are reset.
    const bool enoughSpace = HasEnoughDiskSpace(reduced);
    if (!enoughSpace) {
        ShowDialog(Application(), Text(photoBook ? kNoSpaceBook : kNoSpaceProduct, DriveName(file)), mkWarning, {TAppMsgDlgBtn::bOK});
    } else {
        bool cancelled = false;
        IEditorApplication* app = Application();
        TCart* cart = app ? app->Cart() : nullptr;
        if (cart != nullptr && QFileInfo::exists(file)) {
            // A photo book is looked for among the cart's book references, another product among
            // the items by file.
            TCartItemData* other = photoBook ? cart->FindPhotoBookRefByFile(file, active.OriginalFileName, false)
                                             : cart->FindItemByFile(file, active.OriginalFileName, false);
            // For other products the item being edited may well own this file, and that is no
            // conflict. For a photo book a reference found always leads to the question.
            if (other != nullptr && (photoBook || other != active.CartItem)) {
                const int answer = ShowDialog(Application(), Text(kOverwriteCartCopy), mkWarning,
                                              {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo});
                // Only Yes removes the cart's copy and goes on. Any other answer leaves file, cart
                // and FModified as they were.
                if (answer == kMrYes)
                    cart->RemoveItem(other);
                else
                    cancelled = true;
            }
        }
        if (!cancelled) {
            try {
                FDocument->ProductId = active.ProductId;
                const TProductItem* product = active.Product;
                SaveMultiPageDef(FDocument.get(), file, TXMLNode(), DotsPerMM(product), {}, 0, 1, reduced, false,
                                 false, true, 0, 0, DimensionMode(product), photoBook ? 1 : 2);
                // The item follows the file on each save, but its original name is filled only
                // while empty: saved first as A and later as B, it keeps A as the original and has
                // B as its file.
                if (TCartItemData* item = active.CartItem) {
                    item->DocumentFileName = file;
                    if (item->OriginalFileName.isEmpty())
                        item->OriginalFileName = file;
                    if (photoBook) {
                        // The cart item takes the saved book's page count from the record.
                        if (const TPhotoBookDef* book = GetPhotoBookDef())
                            active.SetPageCount(book->GetPageCount());
                        // Comes after the page count was set, so that whoever reacts to the
                        // message or to the cart change finds the new count.
                        NotifySaved();
                    }
                }
                if (active.OriginalFileName.isEmpty())
                    active.OriginalFileName = file;
                // Reached only when writing did not throw. SavePhotoBookAs reads this flag to
                // decide whether the new name stays.
                FModified = false;
                if (app != nullptr)
                    GetImageServer()->ClearCaches();
            } catch (const std::exception& e) {
                // The exception ends here so that the progress message, the cursor and the timer
                // below are still put right.
                LogMessage(QByteArray("Saving the edited product failed: ") + e.what());
                ShowDialog(Application(), Text(kSaveFailed, file), mkWarning, {TAppMsgDlgBtn::bOK});
            }
        }
    }
    PostAppProgress(1, QByteArray(), {}, -1.0f);
    FLastSaveTime = Now();
    if (gui)
        QApplication::restoreOverrideCursor();
    // Runs after the wait cursor is gone, because it opens the save dialog. The new target is
    // checked for space in turn, so the question can repeat until a place with room is chosen or
    // the dialog is cancelled.
    if (!enoughSpace)
        SavePhotoBookAs(false, {});
    if (timerRan) {
        FLastSaveTime = Now();
        FAutoSaveTimer->start();
    }
}

// With a name from the caller no dialog is shown; with an empty one the user is asked. The loop
// asks again only after a write-protected folder; each other outcome leaves it.
bool TPhotoBookBase::SavePhotoBookAs(bool reduced, const QString& fileName)
{
    TActiveProductInfo& active = ActiveProductInfo();
    FAutoSaveTimer->stop();
    const bool givenName = !fileName.isEmpty();
    bool saved = false;
    // Runs on each way out, exceptions included, because the timer was stopped above. A document
    // saved under a name from the caller counts as temporary, one named through the dialog does
    // not.
    const auto finish = [&] {
        active.SetTemporaryDocument(givenName);
        if (IsPhotoBook()) {
            FLastSaveTime = Now();
            FAutoSaveTimer->start();
        }
    };
    try {
        for (;;) {
            const bool oldInternal = active.TemporaryDocument;
            QString chosen = fileName;
            if (!givenName) {
                // The dialog starts from the current file. Cancelling it or coming back with an
                // empty name leaves the active record's file untouched.
                chosen = active.DocumentFile;
                if (!RunProductSaveDialog(active.Product, active.NewDocument, active.TemporaryDocument, chosen)
                    || chosen.isEmpty())
                    break;
            }
            const QString folder = QFileInfo(chosen).absolutePath();
            // Tested before the active record is changed, so there is nothing to put back when the
            // folder is refused.
            if (IsFolderWriteProtected(folder)) {
                ShowDialog(Application(), Text(kFolderNotWritable, QDir::toNativeSeparators(folder)), mkWarning,
                           {TAppMsgDlgBtn::bOK}, 340, 290);
                // A name the caller gave cannot change: asking again would repeat the same message.
                if (givenName)
                    break;
                continue;
            }
            // SavePhotoBook takes its target from the active record, so the record is switched
            // before the call and the old values are kept for a refusal. NewDocument has to be
            // false by then, or SavePhotoBook would call this method again.
            const QString oldFile = active.DocumentFile;
            const bool oldNew = active.NewDocument;
            active.DocumentFile = chosen;
            active.NewDocument = false;
            try {
                SavePhotoBook(reduced, true);
            } catch (const std::exception& e) {
                // The exception skipped the closing progress message in SavePhotoBook, so it is
                // sent here before the error is passed on with this method's name.
                PostAppProgress(1, QByteArray(), {}, -1.0f);
                throw EWOCException::CreateFromException(e, "Base_PhotoBook_2_0.TPhotoBookBase.SavePhotoBookAs");
            }
            // SavePhotoBook returns nothing; a flag still set tells that the file was refused,
            // cancelled or not written, and the old name comes back.
            saved = !FModified;
            if (!saved) {
                active.DocumentFile = oldFile;
                active.NewDocument = oldNew;
                active.SetTemporaryDocument(oldInternal);
            }
            // Needed after both outcomes, as the caption shows the file name that now holds.
            if (m_page != nullptr)
                m_page->UpdateProductCaption();
            break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return saved;
}

void TPhotoBookBase::NotifySaved()
{
    // The frame gets the message only for a photo book with a product and a page; its marker is
    // what DocumentSaved looks for before it runs the store action. The application hears of the
    // cart change in any case.
    const TActiveProductInfo& active = ActiveProductInfo();
    if (active.Product != nullptr && IsPhotoBook() && m_controls.Frame != nullptr)
        SendWOCMessage(m_controls.Frame, kPhotoBookSavedMessage, kPhotoBookSavedMarker);
    if (IEditorApplication* app = Application())
        app->CartChanged(true);
}

// ---- The photo book page's messages ----

void TPhotoBookBase::DocumentSaved(TWOCMessage& message)
{
    // Other values in WParam are ignored, so only a message carrying the marker starts the store
    // action.
    if (message.WParam == kPhotoBookSavedMarker)
        if (IEditorApplication* app = Application())
            app->ExecuteAction(kActStorePhotobook, {});
}

void TPhotoBookBase::QueryLeave(TWOCMessage& message)
{
    // 0 lets the page be left, 1 keeps it. The early returns below leave FAskToSave as it is; only
    // the full path to the end sets it again.
    message.Result = 0;
    const TActiveProductInfo& active = ActiveProductInfo();
    // An item about to be removed has nothing worth saving, so no question is asked.
    if (active.CartItem != nullptr && active.CartItem->IsMarkedForRemoval())
        return;
    if (message.WParam == 8)
        return;
    if ((IsPhotoBook() || IsMultiPageProduct()) && !FModified && FDocument && !FDocument->HasNoPhotos(false, true))
        return;
    // FAskToSave suppresses a single question. After PutIntoCart succeeds it is false, so this
    // leave asks nothing even with changes pending; the line below sets it again, and the next
    // leave asks as usual.
    if (FModified && FAskToSave && AskSaveChanges(0) == kAnswerCancel)
        message.Result = 1;
    FAskToSave = true;
}

bool TPhotoBookBase::SaveAndClose()
{
    // Cancelling keeps the changes and both flags. After any other answer the document counts as
    // unchanged, whether it was saved or not, and the following QueryLeave does not ask again.
    if (FDocument && FModified && AskSaveChanges(0) == kAnswerCancel)
        return false;
    FModified = false;
    FAskToSave = false;
    return true;
}

bool TPhotoBookBase::AddBaseProductToCart()
{
    IEditorApplication* app = Application();
    TActiveProductInfo& active = ActiveProductInfo();
    // A cart item opened for editing is in the cart already: it only has to pass the check.
    if (app != nullptr && app->Cart() && active.CartItem != nullptr) {
        // The item is recognised by its pointer, not by its file, so another item with the same
        // file does not count as this one.
        const std::vector<TCartItemData*> items = app->Cart()->Items();
        if (std::find(items.begin(), items.end(), active.CartItem) != items.end()) {
            if (!active.CartItem->CheckAddToCartThreshold(true))
                return false;
            active.CartItem->TemporaryDocument = active.TemporaryDocument;
            return true;
        }
    }
    // For a product not yet in the cart the item is taken over with its ownership. The temporary
    // mark is set before it is handed to the cart.
    std::unique_ptr<TCartItemData> item = TakeProductCartItem();
    if (!item || app == nullptr || !app->Cart())
        return false;
    item->TemporaryDocument = active.TemporaryDocument;
    app->Cart()->AddItem(item, true);
    return true;
}

void TPhotoBookBase::PutIntoCart(TWOCMessage& message)
{
    TActiveProductInfo& active = ActiveProductInfo();
    // The question comes only for unsaved changes. It may save the document, so the flags and the
    // file name are read after it, not before.
    const bool cancelled = FModified && AskSaveChanges(1) == kAnswerCancel;
    const bool multiPage = IsMultiPageProduct();
    // SavePhotoBookAs clears NewDocument when it succeeds, so this meets a new product without
    // changes that was not saved. QueryLeave lets a marked item go without a question.
    if (active.NewDocument && multiPage && !FModified && active.CartItem != nullptr)
        active.CartItem->MarkForRemoval();
    intptr_t result = 0;
    IEditorApplication* app = Application();
    if (IsPhotoBook() || multiPage) {
        TCart* cart = app ? app->Cart() : nullptr;
        // A new document cannot be in the cart under its file yet, so the search is left out for
        // it.
        const bool inCart = !active.NewDocument && cart != nullptr
                            && cart->FindItemByDocument(active.DocumentFile) != nullptr;
        const bool holdsPhotos = FDocument && !FDocument->HasNoPhotos(false, true);
        // Photo books always take this branch. Other multi-page products take it only when they
        // are in the cart already, are still changed or hold no photos; a saved one with photos
        // goes to AddBaseProductToCart.
        if (!multiPage || inCart || FModified || !holdsPhotos) {
            // Only cancelling holds the user back here. If the question was answered without
            // saving, FModified is still set, no item is made and the result 0 shows the cart
            // without this document.
            result = cancelled ? 1 : 0;
            if (!FModified && !inCart && holdsPhotos && cart != nullptr && app->Products()) {
                std::unique_ptr<TPhotoBookRefCartItemData> item =
                    cart->CreatePhotoBookRefItem(active.DocumentFile, active.ProductId, *app->Products());
                item->TemporaryDocument = active.TemporaryDocument;
                item->Validate();
                // An item with errors is not added: it is freed at the end of this block, and the
                // result 1 keeps the user in the editor.
                if (item->Errors && item->Errors->Count() > 0) {
                    result = 1;
                } else {
                    // AddItem takes a reference to a pointer of the base type, which a pointer to
                    // the derived item cannot bind to, so ownership moves into a base pointer
                    // first.
                    std::unique_ptr<TCartItemData> owned = std::move(item);
                    cart->AddItem(owned, true);
                }
            }
        } else if (!AddBaseProductToCart()) {
            result = 1;
        }
    } else if (!AddBaseProductToCart()) {
        result = 1;
    }
    message.Result = result;
    // The changes were just asked about, so the QueryLeave that follows must not ask a second
    // time. After a refusal the flag stays as it was.
    if (result == 0)
        FAskToSave = false;
}

void TPhotoBookBase::PageCreated(TWOCMessage& message)
{
    message.Result = 0;
    if (!IsPhotoBook() && m_page != nullptr)
        m_page->RefreshProductControls();
}

void TPhotoBookBase::ActionINTERNALQSRenderToBitmapExecute()
{
    // Available in debug mode only, and for products other than photo books.
    if (!IsDebugMode() || IsPhotoBook() || !FDocument || m_page == nullptr)
        return;
    // The page the designer shows comes first; the document's page at the current index stands in
    // when there is no designer or it has no page.
    TPageDef* page = m_controls.ProductDesigner != nullptr ? m_controls.ProductDesigner->GetCurrentPageDef() : nullptr;
    if (page == nullptr)
        page = FDocument->Pages.GetItem(FCurrentPageIndex);
    if (page == nullptr || page->PrintDefs.Count() == 0)
        return;
    const QString chosen = m_page->AskRenderFileName();
    if (chosen.isEmpty())
        return;
    const TProductItem* product = ActiveProductInfo().Product;
    TRenderJpegParams params;
    // Without the product's resolution the pages come out at about 254 dots per inch.
    params.Resolution = DotsPerMM(product) > 0 ? DotsPerMM(product) : 10.0;
    params.DimensionMode = DimensionMode(product);
    params.DefaultDimensionMode = 1;
    params.FirstValue = product != nullptr ? product->GetWidthMM() : 0;
    const QFileInfo target(chosen);
    const int count = page->PrintDefs.Count();
    for (int i = 0; i < count; ++i) {
        // A single print uses the chosen name as it is. Several are numbered from 0 before the
        // suffix: "page.jpg" with two prints gives "page0.jpg" and "page1.jpg", and a name without
        // a suffix gets just the number.
        QString file = count == 1 ? chosen
                                  : target.dir().filePath(target.completeBaseName() + QString::number(i)
                                                          + (target.suffix().isEmpty() ? QString()
                                                                                       : u'.' + target.suffix()));
        float work = 0;
        RenderToJpegFile(page->PrintDefs.GetItem(i), file, params, GetSharedRenderInfo(0), work);
    }
}

void TPhotoBookBase::PrepareNewBookCover()
{
    // In debug mode a call for a reopened document raises an error, as this is meant for new
    // books.
    if (IsDebugMode() && !ActiveProductInfo().NewDocument)
        throw EWOCException::CreateCode(kErrorGeneral, "BP20.PBB.EPBC");
    TPhotoBookDef* book = GetPhotoBookDef();
    if (book == nullptr)
        return;
    // With no designer showing the book there is no change to announce, so the cover is prepared
    // directly.
    if (!FDesignerAttached || !DesignerLink()) {
        PrepareCover(*book);
        return;
    }
    // When the change is refused the cover is left as it is.
    if (!BeginDocumentChange())
        return;
    // The lock holds only while the cover is prepared. Both ways out clear it before
    // FinishDocumentChange; an exception that skipped this would leave the lock set and the change
    // open.
    FChangeLocked = true;
    try {
        PrepareCover(*book);
    } catch (...) {
        FChangeLocked = false;
        FinishDocumentChange();
        throw;
    }
    FChangeLocked = false;
    FinishDocumentChange();
}

} // namespace woc
