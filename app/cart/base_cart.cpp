/*
 * Builds the cart's popup menu and carries out its three commands. A click runs from the menu item
 * to its QAction and from there to the matching Execute method, while caption and state flow the
 * other way, from action to item. Loading and emptying go to one process-wide handler with a mode
 * number; saving works directly on the application's cart.
 */
#include "app/cart/base_cart.h"

#include "app/cart/cart.h"
#include "app/cart/cart_commands.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/unicode_menus.h"

#include <QAction>

namespace woc {

namespace {

TCartHandlingHandler& Handler()
{
    // Created at the first call, so the handler can be installed or asked for at any point of the
    // program's start.
    static TCartHandlingHandler handler;
    return handler;
}

// A menu item that shows the action's caption and state and runs it when clicked.
TECMenuItem* BindMenuItem(QAction* action, const char* name, TECPopupMenu* menu)
{
    auto* item = new TECMenuItem();
    item->setObjectName(QString::fromLatin1(name));
    const auto follow = [item, action] {
        item->SetWideCaption(action->text());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
    };
    // The changed signal reports later changes only, so the first state has to be copied by hand.
    follow();
    // The item is the connection's context object: Qt drops the connection when the item is
    // destroyed, and the captured pointer is not used after that.
    QObject::connect(action, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    menu->Add(item);
    return item;
}

} // namespace

void SetCartHandlingHandler(TCartHandlingHandler handler)
{
    Handler() = std::move(handler);
}

TBaseCart::TBaseCart(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("BaseCart"));
    CartMenu = new TECPopupMenu();
    CartMenu->setObjectName(QStringLiteral("CartMenu"));
    CartMenu->MenuAnimation = maBottomToTop;
    const auto make = [this](const char* name, const QByteArray& caption, void (TBaseCart::*handler)(QObject*)) {
        auto* action = new QAction(LanguageTextOrKey(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        // The action passes itself as the sender argument, as a direct call from a button could do
        // with its own object.
        connect(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
        return action;
    };
    ActionSaveCart = make("ActionSaveCart", "Save...", &TBaseCart::ActionSaveCartExecute);
    ActionLoadCart = make("ActionLoadCart", "Load...", &TBaseCart::ActionLoadCartExecute);
    ActionEmptyCart = make("ActionEmptyCart", "Empty...", &TBaseCart::ActionEmptyCartExecute);
    // The menu's order: load, save, empty.
    MenuItemLoadCart = BindMenuItem(ActionLoadCart, "MenuItemLoadCart", CartMenu);
    MenuItemSaveCart = BindMenuItem(ActionSaveCart, "MenuItemSaveCart", CartMenu);
    MenuItemEmptyCart = BindMenuItem(ActionEmptyCart, "MenuItemEmptyCart", CartMenu);
}

TBaseCart::~TBaseCart()
{
    // The menu was created without a parent. It goes here, before the QObject base class deletes
    // the actions its items are bound to.
    delete CartMenu;
}

void TBaseCart::ActionSaveCartExecute(QObject*)
{
    TWOCApp* app = GetWOCApp();
    if (app && app->Cart)
        app->CartModified = !SaveCartWithDialog(*app->Cart);
}

void TBaseCart::ActionLoadCartExecute(QObject*)
{
    // The load replaces the cart and with it this module: it stays until the handler is done.
    TWOCApp* current = GetWOCApp();
    const std::shared_ptr<TBaseCart> keep = current && current->Cart ? current->Cart->CartMenuModule() : nullptr;
    if (Handler()) {
        Handler()(2);
    } else if (TWOCApp* app = GetWOCApp(); app && app->Cart) {
        LoadCartWithDialog(app->Cart, QString());
        // The load command may have exchanged the cart, so the pointer is read again from the
        // application and not kept from before the call.
        if (app->Cart && app->Products)
            app->Cart->RefreshPhotoBookRefs(*app->Products);
    }
    SendWOCMessage(QByteArray(kMainWindowReceiverName), kPageRefreshMessage, 2, 0);
}

void TBaseCart::ActionEmptyCartExecute(QObject*)
{
    if (Handler() && Handler()(4))
        SendWOCMessage(QByteArray(kMainWindowReceiverName), kPageRefreshMessage, 1, 0);
}

} // namespace woc
