#pragma once
// What the customer is designing at the moment: the one TActiveProductInfo record that the
// action dispatcher fills before it opens an editor, that the cart fills when an item is opened
// for editing, and that the editors and product pages read and update while they work.
//
// The record holds references only (the catalogue owns the product, the cart the item). The
// cart item's class lives in the cart, above the catalogue: the cart installs the few accessors
// the record needs (SetCartItemAccess) when it is made.
//
// Beside it: the process-wide current product and product order information.
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace woc {

class TCartItemData;
class TMultiPageDef;
class TProductItem;
class TProductItemList;

// A file whose product the catalogue does not know.
class EInvalidFormatException : public std::runtime_error {
public:
    explicit EInvalidFormatException(const QString& message);
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// What the record needs of a cart item; installed by the cart.
struct TCartItemAccess {
    std::function<TProductItem*(const TCartItemData*)> Product;
    std::function<QString(const TCartItemData*)> DocumentFileName;
    std::function<bool(const TCartItemData*)> TemporaryDocument;
    // Clearing the flag discards the item's temporary file.
    std::function<void(TCartItemData*, bool)> SetTemporaryDocument;
    std::function<bool(const TCartItemData*)> IsPrintItem;
    std::function<bool(const TCartItemData*)> IsProductItem;
};
void SetCartItemAccess(TCartItemAccess access);

class TActiveProductInfo {
public:
    TActiveProductInfo() = default;
    TActiveProductInfo(const TActiveProductInfo&) = delete;
    TActiveProductInfo& operator=(const TActiveProductInfo&) = delete;

    void Clear();
    void InitWithProductId(const QByteArray& id);
    void InitWithNewProduct(const QByteArray& id);
    void InitWithCartItem(TCartItemData* cartItem);
    // A document file that belongs to no cart item.
    void InitWithDocumentFile(const QString& file, bool newDocument);
    void SetProductId(const QByteArray& id);
    // Raises EInvalidFormatException (after closing the progress display) when the catalogue
    // holds no product of ProductId.
    void LookUpProduct();
    void RefreshProduct();
    // Moves to the product's top group when that is another node.
    void UseTopGroup();
    // Exact comparison of the document's product id with ProductId; a document without one
    // takes ProductId.
    void SyncWithDocument(TMultiPageDef& document);
    void SetDocumentFile(const QString& file, bool newDocument);
    // For a new document, the product's template "Default.pbd" when its resource folder holds
    // one; the original file name is emptied.
    void SetNewDocument(bool newDocument);
    void SetPageCount(int32_t count) { PageCount = count; }
    void SetOriginalFileName(const QString& file) { OriginalFileName = file; }
    void SetTemporaryDocument(bool temporary);
    // Attaching another item without InitWithCartItem raises in debug mode; otherwise it is
    // logged and repaired.
    void SetCartItem(TCartItemData* cartItem);
    QString GetDocumentFile() const { return DocumentFile; }
    bool IsPrintCartItem() const;
    bool IsProductCartItem() const;

    QByteArray ProductId;
    TProductItem* Product = nullptr; // the catalogue's
    QString DocumentFile;
    QString OriginalFileName;
    int32_t PageCount = 0;
    bool NewDocument = false;
    bool TemporaryDocument = false;
    TCartItemData* CartItem = nullptr; // the cart's

private:
    void ApplyDefaultDocument();
};

// The one record.
TActiveProductInfo& ActiveProductInfo();

// The process-wide current product and product order information, each with the product's
// full id beside it.
struct TProductOrderInfo {
    TProductItem* Product = nullptr;
    QByteArray FullId;
};
void SetCurrentProduct(TProductItem* product);
TProductItem* GetCurrentProduct();
QByteArray GetCurrentProductId();
void SetProductOrderInfo(TProductItem* product);
const TProductOrderInfo& GetProductOrderInfo();

// The organizing view's print order: the product of the id, when the catalogue has it and the
// cart accepts a temporary item of it (the check may ask the customer), selects its top-level
// group: as the current product for prints (edit kind 1), as the product order information for
// products and books (2, 3). False when nothing was selected.
bool SelectProductByFullId(const TProductItemList* catalogue, const QByteArray& fullId,
                           const std::function<bool(TProductItem&)>& checkCartCompatibility);

} // namespace woc
