// Keeping the cart's items in step with what they refer to: saved photo book files, the
// catalogue after an online update, and the fixed items the catalogue adds by order conditions;
// opening saved product files and cart items in their editors. Main thread.
#include "app/cart/cart.h"

#include "app/cart/base_cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/product_file_modules.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/unicode_menus.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"

#include <QDir>
#include <QFileInfo>

namespace woc {

namespace {

// The full id of the product's level-1 ancestor.
QByteArray LevelOneFullId(const TProductItem* product)
{
    const TProductItem* node = product;
    while (node && node->Level > 1 && node->Parent)
        node = node->Parent;
    return node ? node->GetFullId() : QByteArray();
}

IPrintsDocumentEditor*& PrintsDocumentEditor()
{
    static IPrintsDocumentEditor* editor = nullptr;
    return editor;
}

IProductPanelDocumentEditor*& ProductPanelDocumentEditor()
{
    static IProductPanelDocumentEditor* editor = nullptr;
    return editor;
}

} // namespace

void SetPrintsDocumentEditor(IPrintsDocumentEditor* editor)
{
    PrintsDocumentEditor() = editor;
}

void SetProductPanelDocumentEditor(IProductPanelDocumentEditor* editor)
{
    ProductPanelDocumentEditor() = editor;
}

IPrintsDocumentEditor* GetPrintsDocumentEditor()
{
    return PrintsDocumentEditor();
}

IProductPanelDocumentEditor* GetProductPanelDocumentEditor()
{
    return ProductPanelDocumentEditor();
}

bool TCart::OpenProductFile(const QString& fileName)
{
    TWOCApp* app = GetWOCApp();
    PostAppProgress(5, WideToUtf8(LanguageTextOrKey("Editor is loading\r\n\r\nPlease wait a minute...")), {}, 0);
    // The progress goes with the failure message: no editor comes to close it.
    const auto refuse = [app](const QByteArray& key) {
        PostAppProgress(kAppProgressHide, {}, {}, -1);
        if (app)
            app->ShowMessageDialogW(LanguageTextOrKey(key), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        return false;
    };
    // As a multi-page document: of the class its product names (a collage, a calendar), so a
    // file of a product the catalogue lost still reads and can be reported as such.
    std::unique_ptr<TMultiPageDef> document;
    try {
        document = LoadDocumentDef(fileName, TXMLNode(), 0, 1);
    } catch (const std::exception& e) {
        LogMessage("TCart.OpenProductFile -> " + QByteArray(e.what()));
        document.reset();
    }
    if (!document)
        return refuse("The collage file is not valid and could not be loaded.");
    TProductItem* product = nullptr;
    if (!app || !app->Products || !app->Products->FindByFullId(document->ProductId, product) || !product)
        return refuse("The article, for which this collage has been placed, cannot be found. The collage could not "
                      "be loaded.");
    document->SetPhotoProductProperties(MakePhotoProductProperties(*product, 2));
    if (product->EditKind == ekPrints) {
        if (IPrintsDocumentEditor* editor = GetPrintsDocumentEditor()) {
            editor->EditPrintProductDocument(product, fileName, std::move(document));
            return true;
        }
    } else if (IProductPanelDocumentEditor* editor = GetProductPanelDocumentEditor()) {
        editor->OpenProductDocument(product, fileName, std::move(document));
        return true;
    }
    LogMessage("TCart.OpenProductFile -> no editor module for " + product->GetFullId());
    PostAppProgress(kAppProgressHide, {}, {}, -1);
    return false;
}

void TCart::OpenCartItem(TCartItemData* item, TProductItem* product)
{
    TWOCApp* app = GetWOCApp();
    if (!app)
        return;
    if (!product && item)
        product = item->Product;
    if (!product)
        return;
    switch (product->EditKind) {
    case ekPrints:
        // A prints line of the cart stands for the product, not for one item: it has none.
        app->ExecuteAction(kActViewGroup, QString::fromUtf8(product->GetFullId()));
        break;
    case ekProducts:
        if (!item)
            break;
        m_itemToShow = item;
        app->ExecuteAction(kActViewGroup, QString::fromUtf8(product->GetFullId()) + QStringLiteral(" GoToCartItem"));
        break;
    case ekBooks: {
        if (!dynamic_cast<TPhotoBookRefCartItemData*>(item))
            break;
        const QFileInfo file(item->DocumentFileName);
        if (file.exists()) {
            ActiveProductInfo().InitWithCartItem(item);
            app->EditCartItem(item, false);
            break;
        }
        // The names go into HTML: escaped.
        const QString missing =
            LanguageTextOrKey("The photo album file \r\n\r\n'%s'\r\n\r\ncannot be found. Please check the file path or delete the "
                 "photo album from the shopping cart.")
                .replace(QLatin1String("%s"), file.fileName().toHtmlEscaped());
        const QString move = LanguageTextOrKey("Move the Photobook file into this directory, using the file manager: \"%s\"<br><br>The "
                                  "Photobook will than be loaded and can be edited. If the file can not be found please "
                                  "delete the Photobook from your cart.")
                                 .replace(QLatin1String("%s"), QDir::toNativeSeparators(file.absolutePath()).toHtmlEscaped());
        QString text = missing;
        if (!move.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + move;
        app->ShowMessageDialogW(text, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        break;
    }
    default:
        break;
    }
}

bool TCart::RefreshPhotoBookRefs(const TProductItemList& catalogue)
{
    bool rebuilt = false;
    for (int i = 0; i < Count(); ++i) {
        auto* ref = dynamic_cast<TPhotoBookRefCartItemData*>(GetItem(i));
        if (!ref)
            continue;
        QByteArray productId;
        int32_t pages = 0;
        GetPhotobookProductID(ref->DocumentFileName, productId, pages);
        const bool otherProduct = !productId.trimmed().isEmpty() &&
                                  productId.compare(LevelOneFullId(ref->Product), Qt::CaseInsensitive) != 0;
        const bool otherPages = pages > 0 && pages != ref->BookPageCount;
        if (!otherProduct && !otherPages)
            continue;
        std::unique_ptr<TPhotoBookRefCartItemData> fresh =
            CreatePhotoBookRefItem(ref->DocumentFileName, QByteArray(), catalogue);
        fresh->Quantity = ref->Quantity;
        ReplaceItem(i, std::move(fresh));
        rebuilt = true;
    }
    return rebuilt;
}

bool TCart::RefreshProducts(const TProductItemList& catalogue, QStringList& removed)
{
    bool anyRemoved = false;
    bool editorLeft = false;
    TWOCApp* app = GetWOCApp();
    for (int i = Count() - 1; i >= 0; --i) {
        TCartItemData* item = GetItem(i);
        TProductItem* product = nullptr;
        if (catalogue.FindByFullId(item->ProductFullId, product) && product) {
            item->SetProduct(product);
            continue;
        }
        // An item open in the editor must leave it before it goes.
        if (!editorLeft && app)
            editorLeft = app->NoCartRefreshDueToUpdate(item);
        removed.append(item->DisplayName);
        RemoveItem(item);
        anyRemoved = true;
    }
    if (!removed.isEmpty() && app)
        app->ShowMessageDialogW(FormatRemovedItemsList(removed), mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    PostWOCMessage(QByteArray(kMainWindowReceiverName), kPageRefreshMessage, 2, 0);
    return anyRemoved;
}

void TCart::RemoveManagedItems()
{
    for (int i = Count() - 1; i >= 0; --i) {
        TCartItemData* item = GetItem(i);
        if (dynamic_cast<TManagedCartItemData*>(item))
            RemoveItem(item); // fixed ones stay with FixedItems
    }
}

void TCart::ReevaluateFixedItems()
{
    const std::vector<TCartItemData*> before = Items();
    const bool changed = Changed;
    RemoveManagedItems();
    const std::vector<TCartItemData*> items = Items();
    for (const auto& fixed : FixedItems) {
        if (fixed->EvaluateOrderCondition(items))
            AddFixedItem(fixed.get());
    }
    // Every cart calculation re-evaluates: the same items again are no change a page refills for.
    if (Items() == before)
        Changed = changed;
}

void TCart::SetFixedItemList(TFixedManagedCartItemList list)
{
    RemoveManagedItems();
    FixedItems = std::move(list);
}

QMenu* TCart::GetCartMenu()
{
    if (!m_cartModule)
        // Deleted later: a load started from the menu replaces the cart while the menu's action
        // is still being handled.
        m_cartModule = std::shared_ptr<TBaseCart>(std::make_unique<TBaseCart>().release(),
                                                [](TBaseCart* module) { module->deleteLater(); });
    return m_cartModule->CartMenu;
}

} // namespace woc
