/*
 * Connects the catalogue, the cart and the active product record to the hooks as plain callbacks,
 * so code that calls the hooks needs none of the concrete classes. The hooks look up the
 * application's cart and products, or the process-wide record, at the moment of each call.
 * Installing fills both the hooks and the process-wide cart item accessors; uninstalling empties
 * them and clears the record.
 */
#include "app/main/product_services.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"

namespace woc {

// Several lambdas keep a reference to app, so app must live until UninstallProductServices has
// dropped them.
void InstallProductServices(TWOCApp& app, TAppServices& services)
{
    // The entries are matched by position: the last two have the same signature, so swapping them
    // would compile and mix up print and product items. Those two answer false for a null item;
    // the others dereference it.
    SetCartItemAccess({
        [](const TCartItemData* item) { return item->Product; },
        [](const TCartItemData* item) { return item->DocumentFileName; },
        [](const TCartItemData* item) { return item->TemporaryDocument; },
        [](TCartItemData* item, bool flag) { item->SetTemporaryDocument(flag); },
        [](const TCartItemData* item) { return dynamic_cast<const TPrintCartItemData*>(item) != nullptr; },
        [](const TCartItemData* item) { return dynamic_cast<const TProductCartItemData*>(item) != nullptr; },
    });
    services.Hooks.UseStaticPriceListPage = [&app] { return app.UseStaticPriceListPage(); };
    // The product limit counts the cart's items of the product's top-level group, fixed ones aside.
    services.Hooks.GetGroupQuantity = [&app](const QByteArray& fullId) -> int32_t {
        TProductItem* product = nullptr;
        if (app.Products == nullptr || app.Cart == nullptr || !app.Products->FindByFullId(fullId, product)
            || product == nullptr)
            return 0;
        return app.Cart->GetGroupQuantity(product->Root != nullptr ? product->Root : product, true);
    };
    services.Hooks.LastGroupId = [&app] { return app.Cart != nullptr ? app.Cart->LastGroupId : QByteArray(); };
    // A new design of a product starts from its template "Default.pbd" when its folder has one.
    services.Hooks.NewActiveProduct = [](const QByteArray& fullId) {
        TActiveProductInfo& active = ActiveProductInfo();
        active.InitWithProductId(fullId);
        active.SetDocumentFile(QString(), true);
    };
    services.Hooks.SetActiveProductFile = [](const QString& fileName, bool newDocument) {
        ActiveProductInfo().InitWithDocumentFile(fileName, newDocument);
    };
    services.Hooks.MakeActiveProduct = [](TCartItemData* item, bool newDocument) {
        TActiveProductInfo& active = ActiveProductInfo();
        // A null item is accepted and gives an empty original file name.
        active.SetCartItem(item);
        active.SetOriginalFileName(item != nullptr ? item->DocumentFileName : QString());
        active.SetNewDocument(newDocument);
    };
}

void UninstallProductServices(TAppServices& services)
{
    services.Hooks.UseStaticPriceListPage = nullptr;
    services.Hooks.GetGroupQuantity = nullptr;
    services.Hooks.LastGroupId = nullptr;
    services.Hooks.NewActiveProduct = nullptr;
    services.Hooks.SetActiveProductFile = nullptr;
    services.Hooks.MakeActiveProduct = nullptr;
    ActiveProductInfo().Clear();
    // Comes last, so Clear() still runs with the accessors in place.
    SetCartItemAccess({});
}

} // namespace woc
