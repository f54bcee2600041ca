#pragma once
// The cart commands as the customer meets them: the save questions before the cart is replaced,
// deleted or the program ends, new/open/save/delete/discard, the checks whether a product may
// join the cart, the recalculation after a change, the upselling hint, the end of an order, and
// opening saved product files by the editor they need.
//
// A service over the application object: it keeps nothing of its own, so any caller makes one
// where it needs it (TCartHandling(app).SaveCart()). Main thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace woc {

class TCart;
class TCartItemData;
class TProductItem;
class TWOCApp;

// The cart commands of CartHandling.
enum TCartHandlingKind : int { chNew = 1, chOpen = 2, chSave = 3, chDelete = 4, chDiscard = 5 };

class TCartHandling {
public:
    explicit TCartHandling(TWOCApp& app) : m_app(app) {}

    // Kinds of TCartHandlingKind; true when the cart was changed. A failure is recorded as error
    // 206 and raised with that text and the failure's message.
    bool CartHandling(int kind);
    // False means stop (the customer cancelled, or saving failed).
    bool QuerySaveCart(bool afterOrder);
    // May the program end: never while order files are made; else the save question and the
    // question about the cart's temporary documents.
    bool QueryCloseCart();
    bool SaveCart();
    bool LoadCart(const QString& fileName);
    // A cart the customer kept in a file (saved, nothing changed since; the closing question's
    // "Save" does that) comes back at the next start: the end names its file in the registry,
    // the start reads it again. True when a cart was read.
    void RememberCartAtEnd();
    bool RestoreCartOfLastRun();
    // The given cart, else the application's; the ordered counts of the top-level groups go to 0.
    void EmptyCart(TCart* cart = nullptr);
    int64_t CartSizeOnDisk();
    void NotifyCartChanged(const std::function<void()>& callback = {});
    void RecalculateCart(bool live);
    bool CheckCartCompatibility(TCartItemData* newItem, TProductItem* product);
    bool CanAddProduct(const QByteArray& productId);
    // The catalogue node of the id becomes the current group for ordering when the cart accepts it.
    bool SelectProductByFullId(const QByteArray& fullId, TProductItem*& product);
    bool ShowUpselling();
    bool AfterOrderCompleted(const QString& page);
    void RemoveCartItem(TCartItemData* item, std::unique_ptr<QObject> object = {});
    TCartItemData* GetCartItem(int index) const;
    void OpenPhotoProductFile(const QString& fileName);
    // A saved single product file opened for editing by the cart (false: told why, or no cart).
    bool OpenProductFile(const QString& fileName);
    // `chooseFile` is the open dialog: true with the chosen file.
    void OpenPhotobookWithDialog(const std::function<bool(QString& fileName)>& chooseFile);
    void DeletePhotobookFiles(const QString& fileName);

private:
    TWOCApp& m_app;
};

} // namespace woc
