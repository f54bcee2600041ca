#pragma once
// The cart's menu: load a cart file, save the cart, empty the cart. The pages that show the cart
// ask the cart for it (TCart::GetCartMenu) and open it from a button. After loading the main
// window always hears that the cart was replaced; after emptying only when it was emptied.
//
// Main thread.

#include <QObject>

#include <cstdint>
#include <functional>

class QAction;

namespace woc {

class TECMenuItem;
class TECPopupMenu;

// The application's cart handling: 2 load (after the save question), 4 empty (after asking);
// true when done.
using TCartHandlingHandler = std::function<bool(int32_t mode)>;
// Installed by the application object; none: loading uses the load command on the
// application's cart, emptying does nothing.
void SetCartHandlingHandler(TCartHandlingHandler handler);

class TBaseCart : public QObject {
    Q_OBJECT
public:
    explicit TBaseCart(QObject* parent = nullptr);
    ~TBaseCart() override;

    // Opened from a button by the pages, sliding open upwards; each item bound to the action of the
    // same name (caption, state and execution).
    TECPopupMenu* CartMenu = nullptr;
    TECMenuItem* MenuItemLoadCart = nullptr;
    TECMenuItem* MenuItemSaveCart = nullptr;
    TECMenuItem* MenuItemEmptyCart = nullptr;
    QAction* ActionSaveCart = nullptr;
    QAction* ActionLoadCart = nullptr;
    QAction* ActionEmptyCart = nullptr;

    void ActionSaveCartExecute(QObject* sender);
    void ActionLoadCartExecute(QObject* sender);
    void ActionEmptyCartExecute(QObject* sender);
};

} // namespace woc
