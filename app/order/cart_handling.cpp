/*
 * Carries out the commands on the application's cart, decides what may join it, and opens product
 * and photo book files. The state shared by nearly all of it is m_app.CartModified: changes set
 * it, completed commands clear it, and the save questions pass at once while it is false. For that
 * reason a question has to run before the flag is cleared. Prices follow a change through the
 * order workflow, which prepares the order that the order interface then calculates. Products are
 * tested against the cart with temporary items that never join it.
 */
#include "app/order/cart_handling.h"

#include "app/cart/cart.h"
#include "app/cart/cart_commands.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "foundation/files/file_utils.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace woc {

namespace {

constexpr char kCartHandlingTag[] = "WOC_Class_2_0.TWOCApp.CartHandling";
// The registry value naming the cart file the program ended with.
constexpr char kCartAtEndValue[] = "CartFileAtEnd";
constexpr char kSaveCartQuestion[] = "Changes made to the shopping cart have not been saved and will be lost. Do you "
                                     "want to save the shopping cart contents?";
constexpr char kSaveCartAfterOrderQuestion[] = "The shopping cart will now be deleted. Changes have not been saved "
                                               "and will be lost. Would you like to save the shopping cart?";
constexpr char kIncompatibleCartText[] =
    "In your shopping cart are %s, which cannot be ordered together with %s. \r\nYou can click on Next, delete the "
    "current shopping cart and continue. ";
constexpr char kInvalidProductFileText[] = "The photo product file is not valid and could not be loaded.";
constexpr char kInvalidFormatText[] = "Format '%s' invalid or incompatible with argument";

// The failure of a cart command: error 206 followed by what went wrong.
class ECartHandlingException : public EWOCException {
public:
    // Fills the base class's fields directly, since CartHandling has already recorded the error
    // and composed the whole text.
    ECartHandlingException(const TWOCError& error, const QByteArray& message)
    {
        m_error = error;
        m_message = message;
    }
};

QString MessageOf(const std::exception& e)
{
    if (const auto* woc = dynamic_cast<const EWOCException*>(&e))
        return woc->WideMessage();
    return QString::fromUtf8(e.what());
}

// The first element of the name at or below the node.
TXMLNode FindElement(const TXMLNode& node, const QByteArray& name)
{
    // Searches depth first in document order, so a match deep inside the first child wins over a
    // later sibling. A document node is no element itself and only passes the search on to its
    // children. A null node means not found.
    if (node.IsNull())
        return {};
    if (node.IsElement() && node.NodeName() == name)
        return node;
    for (const TXMLNode& child : node.ChildNodes()) {
        if (!child.IsElement())
            continue;
        if (TXMLNode found = FindElement(child, name); !found.IsNull())
            return found;
    }
    return {};
}

// A product of a catalogue failure: the message shown as the invalid product file is.
class EUnknownProductFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// ---- Save questions ----

bool TCartHandling::QuerySaveCart(bool afterOrder)
{
    // True tells the caller to go on and drop the contents, false to leave everything as it is. An
    // unmodified or empty cart needs no question.
    if (!m_app.CartModified || !m_app.Cart || m_app.Cart->IsEmpty())
        return true;
    // Only a cart whose items still belong to the catalogue's top-level groups is worth keeping.
    bool belongs = false;
    // The inner break leaves only the item loop; !belongs then ends the outer one. Without a
    // catalogue nothing can match, so the method answers true without asking.
    for (int i = 0; m_app.Products && i < m_app.Products->GetCount() && !belongs; ++i) {
        const QByteArray groupId = m_app.Products->GetItem(i)->GetFullId();
        for (const TCartItemData* item : m_app.Cart->Items()) {
            if (item->ProductFullId.compare(groupId, Qt::CaseInsensitive) == 0
                || item->OrderSequenceKey.compare(groupId, Qt::CaseInsensitive) == 0) {
                belongs = true;
                break;
            }
        }
    }
    if (!belongs)
        return true;
    // Preset for the case that the setting suppresses the dialog: the answer then counts as "don't
    // save" and the method returns true.
    int answer = kMrDontSave;
    if (!m_app.GetBoolSetting("default_save_cart_question_to_no", false)) {
        if (afterOrder)
            answer = m_app.ShowMessageDialogW(TranslateText(kSaveCartAfterOrderQuestion), mlLeft, mkConfirmation,
                                        {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave}, 266, 360);
        else
            answer = m_app.ShowMessageDialogW(TranslateText(kSaveCartQuestion), mlLeft, mkConfirmation,
                                        {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave, TAppMsgDlgBtn::bCancel},
                                        266, 360);
    }
    if (answer == kMrSave)
        return SaveCartWithDialog(*m_app.Cart);
    // Any answer other than saving or not saving, such as Cancel, stops the caller.
    return answer == kMrDontSave;
}

bool TCartHandling::QueryCloseCart()
{
    // Once the order files are made the cart may not be closed, whatever its state, so this comes
    // before the shortcut for unmodified carts.
    if (m_app.OrderWorkflow && m_app.OrderWorkflow->OrderFilesMade)
        return false;
    if (!m_app.CartModified || !m_app.Cart || m_app.Cart->IsEmpty())
        return true;
    int answer = kMrDontSave;
    if (!m_app.GetBoolSetting("default_save_cart_question_to_no", false))
        answer = m_app.ShowMessageDialogW(TranslateText(kSaveCartQuestion), mlLeft, mkConfirmation,
                                    {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave, TAppMsgDlgBtn::bCancel}, 266,
                                    360);
    if (answer == kMrSave) {
        // Saved, the cart is its file's again: the next start brings it back.
        const bool saved = SaveCartWithDialog(*m_app.Cart);
        if (saved)
            m_app.CartModified = false;
        return saved;
    }
    // CartModified stays true on this path. RememberCartAtEnd then stores no file name, so the
    // next start does not bring back a cart whose changes were given up.
    if (answer != kMrDontSave)
        return false;
    // Results 3 and 4 keep the cart open; after any other the temporary files are discarded and
    // the close goes on.
    const int temporary = AskSaveTemporaryFiles(*m_app.Cart);
    if (temporary == 3 || temporary == 4)
        return false;
    DiscardTemporaryFiles(*m_app.Cart);
    return true;
}

// ---- Cart commands ----

bool TCartHandling::SaveCart()
{
    const bool saved = m_app.Cart && SaveCartWithDialog(*m_app.Cart);
    // The flag follows the result both ways: a cancelled or failed save marks the cart as changed,
    // so a later command can still ask about it.
    m_app.CartModified = !saved;
    return saved;
}

bool TCartHandling::LoadCart(const QString& fileName)
{
    // A cart read whole from the file it came by (a double-click, a second start) is as saved.
    bool read = false;
    // The left side of || runs first, so read already has its final value when it is tested. A
    // cart that was read whole counts as loaded even when the call itself answers false.
    const bool loaded = LoadCartWithDialog(m_app.Cart, fileName, &read) || read;
    m_app.CartModified = !loaded;
    return loaded;
}

void TCartHandling::RememberCartAtEnd()
{
    if (!m_app.RegConfig)
        return;
    // Only a filled, named and unmodified cart is remembered. In every other case an empty value
    // is written, which overwrites the name left by an earlier run.
    const bool kept = m_app.Cart && !m_app.Cart->IsEmpty() && !m_app.Cart->FileName.isEmpty() && !m_app.CartModified;
    m_app.RegConfig->WriteElement(kCartAtEndValue, kept ? WideToUtf8(m_app.Cart->FileName) : QByteArray());
}

bool TCartHandling::RestoreCartOfLastRun()
{
    // Restores only into an empty cart, so contents that arrived earlier in the start, for example
    // from a file on the command line, are not replaced.
    if (!m_app.RegConfig || !m_app.Cart || !m_app.Cart->IsEmpty())
        return false;
    const QString fileName = Utf8ToWide(m_app.RegConfig->GetElement(kCartAtEndValue, QByteArray())).trimmed();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    if (!LoadCart(fileName))
        return false;
    if (m_app.Products)
        m_app.Cart->RefreshPhotoBookRefs(*m_app.Products);
    m_app.CartModified = false;
    return true;
}

void TCartHandling::EmptyCart(TCart* cart)
{
    TCart* target = cart ? cart : m_app.Cart.get();
    if (target)
        target->Clear();
    // The ordered counts live in the catalogue's groups, not in the cart, so clearing the items
    // alone would leave them standing.
    for (int i = 0; m_app.Products && i < m_app.Products->GetCount(); ++i) {
        TProductItem* group = m_app.Products->GetItem(i);
        if (group->OrderedCount > 0)
            group->OrderedCount = 0;
    }
}

int64_t TCartHandling::CartSizeOnDisk()
{
    return m_app.Cart ? m_app.Cart->Save(true, csfCount, -1) : 0;
}

// True means that the cart was replaced or emptied. chSave therefore answers false even after a
// successful save; its outcome shows only in CartModified.
bool TCartHandling::CartHandling(int kind)
{
    try {
        // Thrown inside the try block so that a missing cart reaches the caller as the same
        // exception type as any other failed command.
        if (!m_app.Cart)
            throw EWOCException::CreateCode(kErrorGeneral, kCartHandlingTag, "no cart");
        switch (kind) {
        case chNew:
            if (!QuerySaveCart(false))
                return false;
            m_app.Cart->FileName.clear();
            EmptyCart();
            m_app.CartModified = false;
            return true;
        case chOpen:
            // The order matters: the file dialog opens only after the question about the present
            // cart has been passed, and a refusal at either point leaves the flag untouched.
            if (!QuerySaveCart(false) || !LoadCartWithDialog(m_app.Cart, QString()))
                return false;
            if (m_app.Products)
                m_app.Cart->RefreshPhotoBookRefs(*m_app.Products);
            RecalculateCart(true);
            // Cleared last, so that nothing done while refreshing and recalculating leaves a
            // freshly opened cart marked as changed.
            m_app.CartModified = false;
            return true;
        case chSave:
            if (SaveCartWithDialog(*m_app.Cart))
                m_app.CartModified = false;
            return false;
        case chDelete: {
            if (!m_app.Cart || m_app.Cart->IsEmpty())
                return false;
            if (m_app.ShowMessageDialogW(TranslateText("Are you sure you want to delete this shopping cart?"), mlLeft,
                                   mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 250, 390)
                != kMrYes)
                return false;
            SendWOCMessage(m_app.CurrentPage, kCartDeletingMessage);
            // The page hears the end of the deletion also when it failed.
            struct TDeletedNotice {
                // Being a local object, the notice is sent when the block is left. On success that
                // is after the name and the flag are cleared, so the page finds the finished
                // state; on an exception it is before the handler below runs.
                QObject* Page;
                ~TDeletedNotice() { SendWOCMessage(Page, kCartDeletedMessage); }
            } notice{m_app.CurrentPage};
            // Copied before the cart is emptied, because the question below still has to show the
            // name.
            const QString fileName = m_app.Cart->FileName;
            EmptyCart();
            // A cart without a file name has no file to ask about, so the second question and the
            // file deletion are skipped.
            if (!fileName.isEmpty()) {
                const QString question =
                    TranslateText("Do you want to delete the shopping cart file \"%s\" and all associated items?")
                        .replace(QStringLiteral("%s"), fileName);
                const bool deleteFiles = m_app.ShowMessageDialogW(question, mlLeft, mkConfirmation,
                                                            {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 250, 390)
                                         == kMrYes;
                // The argument is the negated answer: Yes passes false, No passes true. The call
                // is made in both cases.
                m_app.Cart->DeleteCartFiles(!deleteFiles);
            }
            m_app.Cart->FileName.clear();
            m_app.CartModified = false;
            return true;
        }
        case chDiscard:
            // Discarding asks nothing and passes the same false to DeleteCartFiles that a Yes
            // gives when deleting.
            EmptyCart();
            m_app.Cart->DeleteCartFiles(false);
            m_app.Cart->FileName.clear();
            m_app.CartModified = false;
            return true;
        default:
            return false;
        }
    } catch (const std::exception& e) {
        // The text is taken from the caught exception before the new error is recorded. The
        // original type is lost here: callers see ECartHandlingException, whose message is the
        // general cart error text followed by the cause.
        const QString caught = MessageOf(e);
        const TWOCError error = SetLastWOCError(kErrorCartHandling, kCartHandlingTag, WideToUtf8(caught));
        throw ECartHandlingException(error, WideToUtf8(Utf8ToWide(GetErrorCodeText(kErrorCartHandling)) + caught));
    }
}

void TCartHandling::NotifyCartChanged(const std::function<void()>& callback)
{
    // The flag and the prices come first, so that both callbacks already find the cart marked and,
    // where an order workflow exists, recalculated. The application's callback runs before the
    // caller's.
    m_app.CartModified = true;
    RecalculateCart(true);
    if (m_app.CartChangedCallback)
        m_app.CartChangedCallback();
    if (callback)
        callback();
}

void TCartHandling::RecalculateCart(bool live)
{
    if (!m_app.OrderWorkflow)
        return;
    // Prepares the workflow's order for calculation only; both calculations below take that order,
    // so this has to run first.
    m_app.OrderWorkflow->PrepareOrder(QString(), TOrderWorkflow::TPreparation::Calculation);
    if (!m_app.OrderInterface)
        return;
    // Until the main window is ready even a live request is calculated locally.
    if (m_app.MainWindowReady && live)
        m_app.OrderInterface->CalculateCart(m_app.OrderWorkflow->Order);
    else
        m_app.OrderInterface->CalculateCartLocal(m_app.OrderWorkflow->Order);
}

// ---- What may join the cart ----

bool TCartHandling::CheckCartCompatibility(TCartItemData* newItem, TProductItem* product)
{
    if (!m_app.Cart || !newItem)
        return false;
    if (m_app.Cart->CheckFormatConflict(*newItem))
        return false;
    // With CompoundOrders at 1 the question of what can be ordered together is skipped; the format
    // conflict above and the item limit below still count.
    if (m_app.Cart->CompoundOrders != 1) {
        const bool suppress = m_app.GetBoolSetting("surpress_savecart_incompability", false);
        // An empty message means compatible. It also stays empty without an order interface, so
        // the product then passes this test.
        QByteArray message;
        if (m_app.OrderInterface)
            m_app.OrderInterface->CheckCartCompatibility(
                *m_app.Cart, newItem, message, suppress ? WideToUtf8(TranslateText(kIncompatibleCartText)) : QByteArray());
        if (!message.isEmpty()) {
            std::vector<TAppMsgDlgBtn> buttons = {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNext, TAppMsgDlgBtn::bCancel};
            // The setting removes the Save button and hands the interface another text, one that
            // offers only to delete the cart and continue.
            if (suppress)
                buttons = {TAppMsgDlgBtn::bNext, TAppMsgDlgBtn::bCancel};
            const int answer = m_app.ShowMessageDialog(message, mlLeft, mkWarning, buttons, 320, 390);
            if (answer == kMrCancel)
                return false;
            // A save that fails or is cancelled keeps the old contents and refuses the new
            // product.
            if (!suppress && answer == kMrSave && !SaveCartWithDialog(*m_app.Cart))
                return false;
            // Reached by Save and by Next. The items are only marked here, not removed, so the
            // cart still holds them when this method returns.
            m_app.Cart->MarkAllForRemoval();
        }
    }
    QString refusal;
    if (!m_app.Cart->CheckMaxCartItemCount(product, refusal)) {
        m_app.ShowMessageDialogW(refusal, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        return false;
    }
    return true;
}

bool TCartHandling::CanAddProduct(const QByteArray& productId)
{
    TProductItem* product = nullptr;
    // An id the catalogue does not know gives nothing to compare and is let through.
    if (!m_app.Products || !m_app.Products->FindByFullId(productId, product))
        return true;
    TProductItem* top = product;
    while (top->Parent)
        top = top->Parent;
    TCartItemData temporary;
    // The item carries the top-level group, while the product itself goes along separately for the
    // item limit. For C below B below A, the item is set to A and the limit is checked for C.
    temporary.SetProduct(top);
    return CheckCartCompatibility(&temporary, product);
}

bool TCartHandling::SelectProductByFullId(const QByteArray& fullId, TProductItem*& product)
{
    // Set to null first and then filled by the lookup, so the caller can hold a product even when
    // the selection itself answers false.
    product = nullptr;
    if (!m_app.Products || !m_app.Products->FindByFullId(fullId, product))
        return false;
    // The woc:: prefix is needed: the member of the same name hides the free function. The lambda
    // is the check it is given for the product found.
    return woc::SelectProductByFullId(m_app.Products.get(), fullId, [this](TProductItem& found) {
        TProductItem* top = &found;
        while (top->Parent)
            top = top->Parent;
        TCartItemData temporary;
        temporary.SetProduct(found.Root ? found.Root : &found);
        // Set after SetProduct so that this value stands. The item is built from the product's
        // root, but its key is the id of the topmost parent, the same kind of id that
        // QuerySaveCart compares.
        temporary.OrderSequenceKey = top->GetFullId();
        return CheckCartCompatibility(&temporary, &found);
    });
}

bool TCartHandling::ShowUpselling()
{
    // True lets the caller go on. False means that a price hint exists and the upselling action
    // was called for.
    if (!m_app.RegConfig || !m_app.RegConfig->GetBoolValue("ShowUpselling", kShowUpsellingDefault))
        return true;
    QString hint;
    if (m_app.OrderInterface && m_app.Cart)
        m_app.OrderInterface->GetCartPriceHint(*m_app.Cart, hint);
    if (hint.isEmpty())
        return true;
    if (m_app.ActionCallback)
        m_app.ActionCallback(kActUpselling, {QStringLiteral("Open"), hint});
    return false;
}

bool TCartHandling::AfterOrderCompleted(const QString& page)
{
    if (m_app.GetBoolSetting("EmptyCartAfterOrder", false)) {
        // Has to come before the flag is cleared below, because QuerySaveCart passes an unmodified
        // cart without asking. If the save fails, the cart, the order folder and the current page
        // stay as they are.
        if (!QuerySaveCart(true))
            return false;
        EmptyCart();
    }
    // What the cart holds has been ordered: it is no change the customer could lose, so opening
    // another cart or ending the program asks nothing about it.
    m_app.CartModified = false;
    if (m_app.OrderWorkflow)
        m_app.OrderWorkflow->CleanupOrderFolder();
    m_app.ExecuteAction(kActBrowse, page);
    return true;
}

void TCartHandling::RemoveCartItem(TCartItemData* item, std::unique_ptr<QObject> object)
{
    // Takes ownership of the object and destroys it before the item goes, so that its destructor
    // never meets a removed item.
    object.reset();
    if (m_app.Cart)
        m_app.Cart->RemoveItem(item);
}

TCartItemData* TCartHandling::GetCartItem(int index) const
{
    return m_app.Cart ? m_app.Cart->GetItem(index) : nullptr;
}

// ---- Product files ----

bool TCartHandling::OpenProductFile(const QString& fileName)
{
    return m_app.Cart && m_app.Cart->OpenProductFile(fileName);
}

void TCartHandling::OpenPhotoProductFile(const QString& fileName)
{
    // Stays 0 when the file does not exist or nothing in it is recognised, and 0 leads to the
    // message about an invalid file.
    int32_t kind = 0;
    try {
        if (QFileInfo(fileName).isFile()) {
            std::unique_ptr<TXMLDocument> document;
            try {
                document = ReadXMLDocumentFromFile(fileName);
            } catch (const std::exception& e) {
                // This leaves the method: the outer handler takes only EUnknownProductFormat, so a
                // file that cannot be parsed reaches the caller as an exception.
                throw EWOCException::CreateFromException(e, "TWA.OPPF.GEWT");
            }
            const TXMLNode definition = document ? FindElement(document->DocumentNode(), "product_def") : TXMLNode();
            // A product definition decides alone: its id must be in the catalogue, and the
            // product's EditKind picks the way to open it. The root elements are looked at only
            // when there is none.
            if (!definition.IsNull()) {
                const QByteArray id = GetAttrStrDef(definition, "product_id", {});
                TProductItem* product = nullptr;
                if (!m_app.Products || !m_app.Products->FindByFullId(id, product))
                    throw EUnknownProductFormat(
                        WideToUtf8(TranslateText(kInvalidFormatText).replace(QStringLiteral("%s"), Utf8ToWide(id)))
                            .toStdString());
                kind = product->EditKind;
            } else {
                // Documents without a product definition say what they are by their root.
                try {
                    document = ReadXMLDocumentFromFile(fileName);
                    const TXMLNode root = document ? document->DocumentNode() : TXMLNode();
                    // The order decides for a document that holds both elements: multi_page_def
                    // wins.
                    if (!FindElement(root, "multi_page_def").IsNull())
                        kind = ekProducts;
                    else if (!FindElement(root, "photobook_def").IsNull())
                        kind = ekBooks;
                } catch (const std::exception&) {
                    // "TWA.OPPF.GEWTD": such a file is reported as invalid below.
                }
            }
        }
    } catch (const EUnknownProductFormat& e) {
        // what() carries the UTF-8 bytes stored at the throw, so they are decoded the same way
        // here.
        m_app.ShowMessageDialogW(Utf8ToWide(QByteArray(e.what())), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 290, 340);
        return;
    }
    switch (kind) {
    case ekProducts:
        OpenProductFile(fileName);
        return;
    case ekBooks:
        m_app.OpenPhotobookFile(fileName, false);
        return;
    case 0:
        m_app.ShowMessageDialogW(TranslateText(kInvalidProductFileText), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 290, 340);
        return;
    // Products with another edit kind open nothing and show no message.
    default:
        return;
    }
}

void TCartHandling::OpenPhotobookWithDialog(const std::function<bool(QString& fileName)>& chooseFile)
{
    QString fileName;
    // False from the chooser means that no file was chosen; otherwise it has filled in the name.
    if (!chooseFile || !chooseFile(fileName))
        return;
    QByteArray productId;
    try {
        // Read before anything opens, so that a damaged book is reported by name and never reaches
        // the cart check.
        productId = GetProductID(fileName, TXMLNode()).Infos.ProductId;
    } catch (const std::exception& e) {
        ReportDamagedFile(LanguageTextOrKey("photo book"), fileName, DamagedFileReason(e));
        return;
    }
    // This check can show dialogs and mark the cart's items for removal, so it runs only once the
    // file has proved readable.
    if (CanAddProduct(productId))
        m_app.OpenPhotobookFile(fileName, false);
}

void TCartHandling::DeletePhotobookFiles(const QString& fileName)
{
    // The result is not examined, so a book file that is already gone does not keep its folder
    // from being deleted.
    QFile::remove(fileName);
    const QString folder = GetDocumentFilesFolder(fileName, false);
    // The folder beside the book, never an empty name (the current folder).
    if (!folder.trimmed().isEmpty() && QDir(folder).exists())
        DeleteFolderTree(folder, true, true);
}

} // namespace woc
