// Keeping the cart's items in step with what they refer to: saved photo book files, the
// catalogue after an online update, and the fixed items the catalogue adds by order conditions.
// Main thread.
#include "app/cart/cart.h"

#include "app/cart/base_cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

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

} // namespace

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
    RemoveManagedItems();
    const std::vector<TCartItemData*> items = Items();
    for (const auto& fixed : FixedItems) {
        if (fixed->EvaluateOrderCondition(items))
            AddFixedItem(fixed.get());
    }
}

void TCart::SetFixedItemList(TFixedManagedCartItemList list)
{
    RemoveManagedItems();
    FixedItems = std::move(list);
}

QMenu* TCart::GetCartMenu()
{
    if (!CartModule)
        // Deleted later: a load started from the menu replaces the cart while the menu's action
        // is still being handled.
        CartModule = std::shared_ptr<TBaseCart>(std::make_unique<TBaseCart>().release(),
                                                [](TBaseCart* module) { module->deleteLater(); });
    return CartModule->CartMenu;
}

} // namespace woc
