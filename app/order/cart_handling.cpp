// The application object's cart commands as the customer meets them: the save questions before
// the cart is replaced, deleted or the program ends, new/open/save/delete/discard, the checks
// whether a product may join the cart, the recalculation after a change, the upselling hint, the
// end of an order, and opening saved product files by the editor they need.
//
// Main thread.

#include "app/cart/cart.h"
#include "app/cart/cart_commands.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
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

bool TWOCApp::QuerySaveCart(bool afterOrder)
{
    if (!CartModified || !Cart || Cart->IsEmpty())
        return true;
    // Only a cart whose items still belong to the catalogue's top-level groups is worth keeping.
    bool belongs = false;
    for (int i = 0; Products && i < Products->GetCount() && !belongs; ++i) {
        const QByteArray groupId = Products->GetItem(i)->GetFullId();
        for (const TCartItemData* item : Cart->Items()) {
            if (item->ProductFullId.compare(groupId, Qt::CaseInsensitive) == 0
                || item->OrderSequenceKey.compare(groupId, Qt::CaseInsensitive) == 0) {
                belongs = true;
                break;
            }
        }
    }
    if (!belongs)
        return true;
    int answer = kMrDontSave;
    if (!GetBoolSetting("default_save_cart_question_to_no", false)) {
        if (afterOrder)
            answer = ShowMessageDialogW(TranslateText(kSaveCartAfterOrderQuestion), mlLeft, mkConfirmation,
                                        {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave}, 266, 360);
        else
            answer = ShowMessageDialogW(TranslateText(kSaveCartQuestion), mlLeft, mkConfirmation,
                                        {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave, TAppMsgDlgBtn::bCancel},
                                        266, 360);
    }
    if (answer == kMrSave)
        return SaveCartWithDialog(*Cart);
    return answer == kMrDontSave;
}

bool TWOCApp::QueryCloseCart()
{
    if (OrderWorkflow && OrderWorkflow->OrderFilesMade)
        return false;
    if (!CartModified || !Cart || Cart->IsEmpty())
        return true;
    int answer = kMrDontSave;
    if (!GetBoolSetting("default_save_cart_question_to_no", false))
        answer = ShowMessageDialogW(TranslateText(kSaveCartQuestion), mlLeft, mkConfirmation,
                                    {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave, TAppMsgDlgBtn::bCancel}, 266,
                                    360);
    if (answer == kMrSave)
        return SaveCartWithDialog(*Cart);
    if (answer != kMrDontSave)
        return false;
    const int temporary = AskSaveTemporaryFiles(*Cart);
    if (temporary == 3 || temporary == 4)
        return false;
    DiscardTemporaryFiles(*Cart);
    return true;
}

// ---- Cart commands ----

bool TWOCApp::SaveCart()
{
    const bool saved = Cart && SaveCartWithDialog(*Cart);
    CartModified = !saved;
    return saved;
}

bool TWOCApp::LoadCart(const QString& fileName)
{
    const bool loaded = LoadCartWithDialog(Cart, fileName);
    CartModified = !loaded;
    return loaded;
}

void TWOCApp::EmptyCart(TCart* cart)
{
    TCart* target = cart ? cart : Cart.get();
    if (target)
        target->Clear();
    for (int i = 0; Products && i < Products->GetCount(); ++i) {
        TProductItem* group = Products->GetItem(i);
        if (group->OrderedCount > 0)
            group->OrderedCount = 0;
    }
}

int64_t TWOCApp::CartSizeOnDisk()
{
    return Cart ? Cart->Save(true, csfCount, -1) : 0;
}

bool TWOCApp::CartHandling(int kind)
{
    try {
        if (!Cart)
            throw EWOCException::CreateCode(kErrorGeneral, kCartHandlingTag, "no cart");
        switch (kind) {
        case 1:
            if (!QuerySaveCart(false))
                return false;
            Cart->FileName.clear();
            EmptyCart();
            CartModified = false;
            return true;
        case 2:
            if (!QuerySaveCart(false) || !LoadCartWithDialog(Cart, QString()))
                return false;
            if (Products)
                Cart->RefreshPhotoBookRefs(*Products);
            RecalculateCart(true);
            CartModified = false;
            return true;
        case 3:
            if (SaveCartWithDialog(*Cart))
                CartModified = false;
            return false;
        case 4: {
            if (!Cart || Cart->IsEmpty())
                return false;
            if (ShowMessageDialogW(TranslateText("Are you sure you want to delete this shopping cart?"), mlLeft,
                                   mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 250, 390)
                != kMrYes)
                return false;
            SendWOCMessage(CurrentPage, kCartDeletingMessage);
            // The page hears the end of the deletion also when it failed.
            struct TDeletedNotice {
                QObject* Page;
                ~TDeletedNotice() { SendWOCMessage(Page, kCartDeletedMessage); }
            } notice{CurrentPage};
            const QString fileName = Cart->FileName;
            EmptyCart();
            if (!fileName.isEmpty()) {
                const QString question =
                    TranslateText("Do you want to delete the shopping cart file \"%s\" and all associated items?")
                        .replace(QStringLiteral("%s"), fileName);
                const bool deleteFiles = ShowMessageDialogW(question, mlLeft, mkConfirmation,
                                                            {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 250, 390)
                                         == kMrYes;
                Cart->DeleteCartFiles(!deleteFiles);
            }
            Cart->FileName.clear();
            CartModified = false;
            return true;
        }
        case 5:
            EmptyCart();
            Cart->DeleteCartFiles(false);
            Cart->FileName.clear();
            CartModified = false;
            return true;
        default:
            return false;
        }
    } catch (const std::exception& e) {
        const QString caught = MessageOf(e);
        const TWOCError error = SetLastWOCError(kErrorCartHandling, kCartHandlingTag, WideToUtf8(caught));
        throw ECartHandlingException(error, WideToUtf8(Utf8ToWide(GetErrorCodeText(kErrorCartHandling)) + caught));
    }
}

void TWOCApp::NotifyCartChanged(const std::function<void()>& callback)
{
    CartModified = true;
    RecalculateCart(true);
    if (CartChangedCallback)
        CartChangedCallback();
    if (callback)
        callback();
}

void TWOCApp::RecalculateCart(bool live)
{
    if (!OrderWorkflow)
        return;
    OrderWorkflow->PrepareOrder(QString());
    if (!OrderInterface)
        return;
    if (MainWindowReady && live)
        OrderInterface->CalculateCart(OrderWorkflow->Order);
    else
        OrderInterface->CalculateCartLocal(OrderWorkflow->Order);
}

// ---- What may join the cart ----

bool TWOCApp::CheckCartCompatibility(TCartItemData* newItem, TProductItem* product)
{
    if (!Cart || !newItem)
        return false;
    if (Cart->CheckFormatConflict(*newItem))
        return false;
    if (Cart->CompoundOrders != 1) {
        const bool suppress = GetBoolSetting("surpress_savecart_incompability", false);
        QByteArray message;
        if (OrderInterface)
            OrderInterface->CheckCartCompatibility(
                *Cart, newItem, message, suppress ? WideToUtf8(TranslateText(kIncompatibleCartText)) : QByteArray());
        if (!message.isEmpty()) {
            std::vector<TAppMsgDlgBtn> buttons = {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNext, TAppMsgDlgBtn::bCancel};
            if (suppress)
                buttons = {TAppMsgDlgBtn::bNext, TAppMsgDlgBtn::bCancel};
            const int answer = ShowMessageDialog(message, mlLeft, mkWarning, buttons, 320, 390);
            if (answer == kMrCancel)
                return false;
            if (!suppress && answer == kMrSave && !SaveCartWithDialog(*Cart))
                return false;
            Cart->MarkAllForRemoval();
        }
    }
    QString refusal;
    if (!Cart->CheckMaxCartItemCount(product, refusal)) {
        ShowMessageDialogW(refusal, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        return false;
    }
    return true;
}

bool TWOCApp::CanAddProduct(const QByteArray& productId)
{
    TProductItem* product = nullptr;
    if (!Products || !Products->FindByFullId(productId, product))
        return true;
    TProductItem* top = product;
    while (top->Parent)
        top = top->Parent;
    TCartItemData temporary;
    temporary.SetProduct(top);
    return CheckCartCompatibility(&temporary, product);
}

bool TWOCApp::SelectProductByFullId(const QByteArray& fullId, TProductItem*& product)
{
    product = nullptr;
    if (!Products || !Products->FindByFullId(fullId, product))
        return false;
    return woc::SelectProductByFullId(Products.get(), fullId, [this](TProductItem& found) {
        TProductItem* top = &found;
        while (top->Parent)
            top = top->Parent;
        TCartItemData temporary;
        temporary.SetProduct(found.Root ? found.Root : &found);
        temporary.OrderSequenceKey = top->GetFullId();
        return CheckCartCompatibility(&temporary, &found);
    });
}

bool TWOCApp::ShowUpselling()
{
    if (!RegConfig || !RegConfig->GetBoolValue("ShowUpselling", false))
        return true;
    QString hint;
    if (OrderInterface && Cart)
        OrderInterface->GetCartPriceHint(*Cart, hint);
    if (hint.isEmpty())
        return true;
    if (ActionCallback)
        ActionCallback(kActUpselling, {QStringLiteral("Open"), hint});
    return false;
}

bool TWOCApp::AfterOrderCompleted(const QString& page)
{
    if (GetBoolSetting("EmptyCartAfterOrder", false)) {
        if (!QuerySaveCart(true))
            return false;
        EmptyCart();
    }
    if (OrderWorkflow)
        OrderWorkflow->CleanupOrderFolder();
    ExecuteAction(kActBrowse, page);
    return true;
}

void TWOCApp::RemoveCartItem(TCartItemData* item, std::unique_ptr<QObject> object)
{
    object.reset();
    if (Cart)
        Cart->RemoveItem(item);
}

TCartItemData* TWOCApp::GetCartItem(int index) const
{
    return Cart ? Cart->GetItem(index) : nullptr;
}

// ---- Product files ----

bool TWOCApp::OpenProductFile(const QString& fileName)
{
    return Cart && Cart->OpenProductFile(fileName);
}

void TWOCApp::OpenPhotoProductFile(const QString& fileName)
{
    int32_t kind = 0;
    try {
        if (QFileInfo(fileName).isFile()) {
            std::unique_ptr<TXMLDocument> document;
            try {
                document = ReadXMLDocumentFromFile(fileName);
            } catch (const std::exception& e) {
                throw EWOCException::CreateFromException(e, "TWA.OPPF.GEWT");
            }
            const TXMLNode definition = document ? FindElement(document->DocumentNode(), "product_def") : TXMLNode();
            if (!definition.IsNull()) {
                const QByteArray id = GetAttrStrDef(definition, "product_id", {});
                TProductItem* product = nullptr;
                if (!Products || !Products->FindByFullId(id, product))
                    throw EUnknownProductFormat(
                        WideToUtf8(TranslateText(kInvalidFormatText).replace(QStringLiteral("%s"), Utf8ToWide(id)))
                            .toStdString());
                kind = product->EditKind;
            } else {
                // Documents without a product definition say what they are by their root.
                try {
                    document = ReadXMLDocumentFromFile(fileName);
                    const TXMLNode root = document ? document->DocumentNode() : TXMLNode();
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
        ShowMessageDialogW(Utf8ToWide(QByteArray(e.what())), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 290, 340);
        return;
    }
    switch (kind) {
    case ekProducts:
        OpenProductFile(fileName);
        return;
    case ekBooks:
        OpenPhotobookFile(fileName, false);
        return;
    case 0:
        ShowMessageDialogW(TranslateText(kInvalidProductFileText), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 290, 340);
        return;
    default:
        return;
    }
}

void TWOCApp::OpenPhotobookWithDialog(const std::function<bool(QString& fileName)>& chooseFile)
{
    QString fileName;
    if (!chooseFile || !chooseFile(fileName))
        return;
    const TProductIdResult result = GetProductID(fileName, TXMLNode());
    if (CanAddProduct(result.Infos.ProductId))
        OpenPhotobookFile(fileName, false);
}

void TWOCApp::DeletePhotobookFiles(const QString& fileName)
{
    QFile::remove(fileName);
    const QString folder = GetDocumentFilesFolder(fileName, false);
    // The folder beside the book, never an empty name (the current folder).
    if (!folder.trimmed().isEmpty() && QDir(folder).exists())
        DeleteFolderTree(folder, true, true);
}

} // namespace woc
