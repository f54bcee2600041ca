/*
 * Keeps the record of the product being designed and, apart from it, the current product and the
 * product order information. Setting an id in the record looks it up in the application's
 * catalogue at once and raises when it is unknown, while the template step for new documents uses
 * the same lookup without raising. Cart items are reached only through installed accessors, each
 * tested before its call. SelectProductByFullId touches the two process-wide selections and leaves
 * the record alone.
 */
#include "app/catalogue/active_product.h"

#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/progress.h"
#include "model/documents/multi_page_def.h"

#include <QDir>
#include <QFileInfo>

namespace woc {

namespace {

// The static is made on first use, with empty functions until the cart installs its own.
TCartItemAccess& CartItemAccess()
{
    static TCartItemAccess access;
    return access;
}

TProductItem* g_currentProduct = nullptr;
QByteArray g_currentProductId;
TProductOrderInfo g_productOrderInfo;

bool FindProduct(const QByteArray& id, TProductItem*& product)
{
    // Emptied first, so that the early exits (no application, no catalogue, empty id) leave no old
    // pointer with the caller.
    product = nullptr;
    const TWOCApp* app = GetWOCApp();
    return app != nullptr && app->Products && !id.isEmpty() && app->Products->FindByFullId(id, product);
}

} // namespace

EInvalidFormatException::EInvalidFormatException(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

void SetCartItemAccess(TCartItemAccess access)
{
    CartItemAccess() = std::move(access);
}

TActiveProductInfo& ActiveProductInfo()
{
    static TActiveProductInfo info;
    return info;
}

// Resets the temporary flag directly rather than through SetTemporaryDocument: an attached cart
// item is not told, so its temporary file is not discarded by this.
void TActiveProductInfo::Clear()
{
    ProductId.clear();
    Product = nullptr;
    DocumentFile.clear();
    OriginalFileName.clear();
    PageCount = 0;
    NewDocument = false;
    TemporaryDocument = false;
    CartItem = nullptr;
}

void TActiveProductInfo::InitWithProductId(const QByteArray& id)
{
    Clear();
    SetProductId(id);
}

void TActiveProductInfo::InitWithNewProduct(const QByteArray& id)
{
    InitWithProductId(id);
    // Comes after the id is set, because the template is looked up through ProductId. An unknown
    // id raises before this line is reached.
    SetNewDocument(true);
}

void TActiveProductInfo::InitWithCartItem(TCartItemData* cartItem)
{
    // Detaches the old item first; otherwise SetCartItem would take the new one for a missing
    // initialization.
    Clear();
    SetCartItem(cartItem);
}

void TActiveProductInfo::InitWithDocumentFile(const QString& file, bool newDocument)
{
    DocumentFile = file;
    // Set directly and not through SetNewDocument: ProductId still holds the previous product
    // here, whose template could replace the given file.
    NewDocument = newDocument;
    if (!newDocument)
        OriginalFileName = file;
    CartItem = nullptr;
    ProductId.clear();
    Product = nullptr;
}

void TActiveProductInfo::SetProductId(const QByteArray& id)
{
    ProductId = id;
    LookUpProduct();
}

void TActiveProductInfo::LookUpProduct()
{
    // On failure ProductId keeps the unknown id, which the message quotes.
    if (FindProduct(ProductId, Product))
        return;
    PostAppProgress(kAppProgressHide, {}, {}, -1);
    throw EInvalidFormatException(
        QStringLiteral("The file cannot be opened because it has an unknown file format (%1).")
            .arg(QString::fromUtf8(ProductId)));
}

void TActiveProductInfo::RefreshProduct()
{
    // An empty id is never found, so looking it up would raise for a record that simply has no
    // product.
    if (!ProductId.isEmpty())
        LookUpProduct();
}

void TActiveProductInfo::UseTopGroup()
{
    if (Product == nullptr)
        return;
    TProductItem* top = Product->GetTopGroup();
    if (top == nullptr || top == Product)
        return;
    ProductId = top->GetFullId();
    // Product is taken from the catalogue's own lookup of the new id, so it and ProductId stay a
    // pair.
    LookUpProduct();
}

void TActiveProductInfo::SyncWithDocument(TMultiPageDef& document)
{
    if (document.ProductId == ProductId)
        return;
    // When both ids are set and differ, the document's wins and is looked up, which may raise.
    if (!document.ProductId.isEmpty())
        SetProductId(document.ProductId);
    else
        document.ProductId = ProductId;
}

void TActiveProductInfo::SetDocumentFile(const QString& file, bool newDocument)
{
    // The file goes in before the flag: for a new document a template that exists then overwrites
    // it, and without one the given file stays.
    DocumentFile = file;
    SetNewDocument(newDocument);
}

void TActiveProductInfo::SetNewDocument(bool newDocument)
{
    NewDocument = newDocument;
    ApplyDefaultDocument();
}

void TActiveProductInfo::ApplyDefaultDocument()
{
    if (!NewDocument)
        return;
    TProductItem* product = nullptr;
    const bool found = FindProduct(ProductId, product);
    // An unknown id leaves Product null without raising; DocumentFile and OriginalFileName then
    // keep their values.
    Product = product;
    if (!found)
        return;
    if (!product->ResourceFolder.isEmpty()) {
        QString folder = ExpandPathMacros(product->ResourceFolder);
        // Either kind of separator is accepted, so "x/" and "x" both lead to "x/Default.pbd".
        if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
            folder += u'/';
        const QString candidate = folder + QStringLiteral("Default.pbd");
        if (QFileInfo(candidate).isFile())
            DocumentFile = candidate;
    }
    OriginalFileName.clear();
}

void TActiveProductInfo::SetTemporaryDocument(bool temporary)
{
    TemporaryDocument = temporary;
    // Passes the flag on to the attached item; without an item only the record changes.
    if (CartItem != nullptr && CartItemAccess().SetTemporaryDocument)
        CartItemAccess().SetTemporaryDocument(CartItem, temporary);
}

void TActiveProductInfo::SetCartItem(TCartItemData* cartItem)
{
    // Attaching the same item again is allowed and reads its values anew. Passing null while an
    // item is attached counts as a change to another item.
    if (CartItem != nullptr && CartItem != cartItem) {
        if (IsDebugMode())
            throw std::logic_error("PhotoBookData was already initialized with an other cart item.");
        LogMessage("Error condition 'missing InitWithCartItem' fixed internally.");
        // Clears the record; the item is attached below.
        Clear();
    }
    CartItem = cartItem;
    if (cartItem == nullptr)
        return;
    const TCartItemAccess& access = CartItemAccess();
    // A missing accessor gives no product, an empty file name or a false flag.
    Product = access.Product ? access.Product(cartItem) : nullptr;
    DocumentFile = access.DocumentFileName ? access.DocumentFileName(cartItem) : QString();
    // Without a product the id from before stays.
    if (Product != nullptr)
        ProductId = Product->GetFullId();
    TemporaryDocument = access.TemporaryDocument && access.TemporaryDocument(cartItem);
}

bool TActiveProductInfo::IsPrintCartItem() const
{
    return CartItem != nullptr && CartItemAccess().IsPrintItem && CartItemAccess().IsPrintItem(CartItem);
}

bool TActiveProductInfo::IsProductCartItem() const
{
    return CartItem != nullptr && CartItemAccess().IsProductItem && CartItemAccess().IsProductItem(CartItem);
}

void SetCurrentProduct(TProductItem* product)
{
    g_currentProduct = product;
    // The id is copied beside the pointer, so GetCurrentProductId never has to read the product.
    g_currentProductId = product != nullptr ? product->GetFullId() : QByteArray();
}

TProductItem* GetCurrentProduct()
{
    return g_currentProduct;
}

QByteArray GetCurrentProductId()
{
    return g_currentProductId;
}

void SetProductOrderInfo(TProductItem* product)
{
    g_productOrderInfo.Product = product;
    g_productOrderInfo.FullId = product != nullptr ? product->GetFullId() : QByteArray();
}

const TProductOrderInfo& GetProductOrderInfo()
{
    return g_productOrderInfo;
}

bool SelectProductByFullId(const TProductItemList* catalogue, const QByteArray& fullId,
                           const std::function<bool(TProductItem&)>& checkCartCompatibility)
{
    TProductItem* product = nullptr;
    if (catalogue == nullptr || !catalogue->FindByFullId(fullId, product))
        return false;
    // Asked before anything is selected, so a refusal leaves the earlier selection as it was.
    if (checkCartCompatibility && !checkCartCompatibility(*product))
        return false;
    TProductItem* group = RootOf(product);
    // The kind of the product found decides, but its top-level group is what gets selected.
    switch (product->EditKind) {
    case ekPrints:
        SetCurrentProduct(group);
        return true;
    case ekProducts:
    case ekBooks:
        SetProductOrderInfo(group);
        return true;
    default:
        return false;
    }
}

} // namespace woc
