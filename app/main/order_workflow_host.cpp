#include "app/main/order_workflow_host.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/print_items.h"
#include "app/catalogue/product_item.h"
#include "app/core/update_controller.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_totals.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/net/ina.h"
#include "imaging/server/image_server.h"

#include <exception>
#include <vector>

namespace woc {

namespace {

constexpr char kReadProductDataTag[] = "WOC_Cls_2_0.TWOCApp.ReadProductData";

} // namespace

struct TOrderWorkflowHost::Private {
    TWOCApp& App;
    THooks Hooks;
    // Catalogues replaced by ReadProductData, kept for whatever still points into them.
    std::vector<TOwnedPtr<TProductItemList>> Retired;

    Private(TWOCApp& app, THooks hooks) : App(app), Hooks(std::move(hooks)) {}
};

TOrderWorkflowHost::TOrderWorkflowHost(TWOCApp& app, THooks hooks) : d(std::make_unique<Private>(app, std::move(hooks)))
{
}

TOrderWorkflowHost::~TOrderWorkflowHost() = default;

int TOrderWorkflowHost::CartItemCount() const
{
    return d->App.Cart ? d->App.Cart->Count() : 0;
}

QByteArray TOrderWorkflowHost::FirstCartItemProductId() const
{
    // The order interface takes it as the product group to update: the item's group id.
    if (!d->App.Cart || d->App.Cart->IsEmpty())
        return QByteArray();
    const TCartItemData* item = d->App.Cart->GetItem(0);
    return item ? item->OrderSequenceKey : QByteArray();
}

void TOrderWorkflowHost::NoteCartOrderData()
{
    // The items carry what the order reads of them (group, sequence, quantity, price); the fixed
    // items the catalogue offers (the image DVD) join the cart when their condition holds.
    if (d->App.Cart)
        d->App.Cart->ReevaluateFixedItems();
}

void TOrderWorkflowHost::RecalculateCart()
{
    TCartHandling(d->App).RecalculateCart(true);
}

float TOrderWorkflowHost::CalcOrderTotal()
{
    // The value of the whole order, as the customer pays it.
    float total = 0;
    TOrderTotals(d->App).CalcOrderTotal(total, true, true, false);
    return total;
}

void TOrderWorkflowHost::UpdateDone(bool silent, bool productUpdate)
{
    if (IUpdateController* update = GetUpdateController())
        update->UpdateDone(silent, productUpdate);
}

void TOrderWorkflowHost::StartUpdate(uint32_t flags)
{
    if (IUpdateController* update = GetUpdateController())
        update->StartUpdate(static_cast<uint8_t>(flags), false);
}

bool TOrderWorkflowHost::IsUpdateBusy() const
{
    const IUpdateController* update = GetUpdateController();
    return update != nullptr && update->IsRunning();
}

bool TOrderWorkflowHost::IsProductUpdateRunning() const
{
    return d->Hooks.IsProductUpdateRunning && d->Hooks.IsProductUpdateRunning();
}

void TOrderWorkflowHost::ReadProductData()
{
    if (!d->Hooks.ReadProductData)
        return;
    TWOCApp& app = d->App;
    if (app.Products)
        d->Retired.push_back(std::move(app.Products));
    try {
        d->Hooks.ReadProductData();
    } catch (const std::exception& e) {
        // The product update goes on with the catalogue the program has.
        SetLastWOCErrorFromException(e, kReadProductDataTag);
        LogMessage(QByteArray("The product data could not be read again: ") + e.what());
        if (!app.Products && !d->Retired.empty()) {
            app.Products = std::move(d->Retired.back());
            d->Retired.pop_back();
        }
    }
}

void TOrderWorkflowHost::ReleaseImageCaches()
{
    if (d->Hooks.PrintItems)
        d->Hooks.PrintItems->ForgetFilledGroup();
    GetImageServer()->ClearCaches();
}

void TOrderWorkflowHost::FreeDiscRecorder()
{
    if (d->Hooks.FreeDiscRecorder)
        d->Hooks.FreeDiscRecorder();
}

bool TOrderWorkflowHost::ConnectTest(const QByteArray& host)
{
    return GetINA()->ConnectTest(host);
}

void TOrderWorkflowHost::SetProxy(const QByteArray& host, int32_t port, const QByteArray& login,
                                  const QByteArray& password)
{
    // The transport takes the password before the login.
    GetINA()->SetProxy(host, port, password, login);
}

void TOrderWorkflowHost::ClearProxy()
{
    GetINA()->ClearProxy();
}

} // namespace woc
