#include "app/main/cart_services.h"

#include "app/cart/base_cart.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "app/order/cart_handling.h"
#include "app/order/order_totals.h"
#include "app/order/order_workflow.h"

namespace woc {

void InstallCartServices(TWOCApp& app, TAppServices& services)
{
    services.Hooks.CartHandling = [&app](int kind) { return TCartHandling(app).CartHandling(kind); };
    services.Hooks.CheckCartCompatibility = [&app](const QByteArray& fullId) {
        return TCartHandling(app).CanAddProduct(fullId);
    };
    SetCartHandlingHandler([&app](int32_t mode) { return TCartHandling(app).CartHandling(mode); });
    // A total that cannot be had does not pass the order value check.
    app.OrderTotalFunc = [&app](double& total) {
        float value = 0;
        bool valid = false;
        TOrderTotals(app).CalcOrderTotal(value, true, true, false, &valid);
        total = value;
        return valid;
    };
    // The connection check (the online update asks for it) is the order workflow's, looked up
    // when asked: the workflow is made and goes with the start-up.
    services.Hooks.CheckInternetConnection = [&app](bool silent) {
        return app.OrderWorkflow != nullptr && app.OrderWorkflow->CheckInternetConnection(silent);
    };
}

void UninstallCartServices(TWOCApp& app, TAppServices& services)
{
    services.Hooks.CartHandling = nullptr;
    services.Hooks.CheckCartCompatibility = nullptr;
    services.Hooks.CheckInternetConnection = nullptr;
    SetCartHandlingHandler({});
    app.OrderTotalFunc = nullptr;
}

} // namespace woc
