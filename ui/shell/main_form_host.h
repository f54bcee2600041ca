#pragma once
// The main window's reach into the application: products, documents and the cart, as its
// action dispatcher uses them. The defaults go to the application object, its cart and the
// photo book editor. Tests derive and record.
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <cstdint>

class QWidget;

namespace woc {

class TWOCApp;

// How the catalogue handles a product key.
enum TShellProductType : uint8_t {
    ptUnknown = 0,   // the catalogue holds no such product
    ptPrints = 1,    // the prints set-up page
    ptProduct = 2,   // the products' own page
    ptCartItem = 3,  // edits the active cart item
};

class TMainFormHost {
public:
    explicit TMainFormHost(TWOCApp& app) : m_app(app) {}
    virtual ~TMainFormHost() = default;
    TMainFormHost(const TMainFormHost&) = delete;
    TMainFormHost& operator=(const TMainFormHost&) = delete;

    TWOCApp& App() const { return m_app; }

    // ---- Products (a refusal is told by the application object) ----
    virtual bool CheckProductAllowed(const QByteArray& key);
    virtual bool IsProductAllowed(const QByteArray& key);
    virtual TShellProductType ProductType(const QByteArray& key);
    // The main item of the key's product becomes the current product (the prints group shown).
    virtual void SetCurrentProduct(const QByteArray& key);
    // Forgets the cart item remembered for a product page.
    virtual void ClearActiveCartItem();
    // Edits the remembered cart item, which is forgotten; nothing without one.
    virtual void EditActiveCartItem();
    // The main item of the active cart item's product becomes the current product.
    virtual void SelectActiveItemProduct();
    virtual void OpenProductPage(int32_t action, const QByteArray& key);

    // ---- Documents ----
    // The product id a document file names; empty when it cannot be read.
    virtual QByteArray DocumentProductId(const QString& fileName);
    virtual bool CatalogueHolds(const QByteArray& productId);
    // The file the photo book editor has open; empty when none.
    virtual QString EditedDocumentFile();
    // A changed document in the photo book editor is offered for saving before another takes
    // its place; false when the customer keeps it (cancelled).
    virtual bool SaveAndCloseEditedDocument();
    virtual void ClearSkipMark();
    virtual void OpenPhotobookFile(const QString& fileName, bool templateFile);
    virtual void OpenPhotobookWithDialog(QWidget* owner);
    virtual void OpenCollageFile(const QString& fileName);
    virtual void OpenPhotoProductFile(const QString& fileName);
    // A reference item for the file, added unless the cart holds an equal one, then edited.
    virtual void AddAndEditPhotobookRef(const QString& fileName);
    // Edits the cart item of the file through the prints action; false when none holds it.
    virtual bool EditCartItemOfFile(const QString& fileName);
    // The photo book wizard; false when it ended without a book.
    virtual bool RunPhotobookWizard(bool implicitMode);
    virtual void GenerateBook(const QString& definition);
    // "Cart" or "Preview" in the photo book page.
    virtual void PhotobookJump(const QString& target);

    // ---- Cart ----
    virtual bool IsCartEmpty();
    virtual void RemoveMarkedCartItems();
    virtual void ClearCartRemovalMarks();
    virtual bool QuerySaveCart();
    virtual bool QueryCloseCart();
    virtual void LoadCart(const QString& fileName);
    virtual void EmptyCart();
    virtual QString InhouseOutputFolder();
    virtual void WriteOrderToFolder(const QString& folder);
    // Whether the order must pass the store search before the overview; when not, the only
    // store on offer becomes the order's store.
    virtual bool NeedsStoreChoice();
    virtual void TakeOfferedStore();

    // ---- Files ----
    // The open-file dialog with a name filter ("Photo album file (*.pbf)"); empty: cancelled.
    virtual QString ChooseFile(QWidget* owner, const QString& filter);

private:
    TWOCApp& m_app;
};

} // namespace woc
