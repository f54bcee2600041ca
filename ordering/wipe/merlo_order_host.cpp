/*
 * Passes the login's steps on the order to the application's workflow and cart through
 * Synchronize, while ApplicationOrder returns its reference directly in the calling thread.
 */
#include "ordering/wipe/merlo_order_host.h"

#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_workflow.h"
#include "foundation/errors/woc_error.h"
#include "foundation/threads/woc_thread.h"

namespace woc {

namespace {

constexpr char kHostTag[] = "MerloWipe.OrderHost";

TOrderWorkflow& Workflow(TWOCApp& app)
{
    // Looked up on each call, so a workflow installed after this host was made is found.
    if (!app.OrderWorkflow)
        throw EWOCException::CreateCode(kErrorGeneral, kHostTag, "The program has no order workflow");
    return *app.OrderWorkflow;
}

} // namespace

TMerloAppOrderHost::TMerloAppOrderHost(TWOCApp& app) : m_app(app) {}

void TMerloAppOrderHost::RecalculateCart()
{
    TWOCThread::Synchronize([this] { TCartHandling(m_app).RecalculateCart(true); });
}

TWOCOrder& TMerloAppOrderHost::ApplicationOrder()
{
    return Workflow(m_app).Order;
}

void TMerloAppOrderHost::ReleaseImageCaches()
{
    TWOCThread::Synchronize([this] { Workflow(m_app).ReleaseImageCaches(); });
}

void TMerloAppOrderHost::PrepareOrder()
{
    TWOCThread::Synchronize([this] { Workflow(m_app).PrepareOrder(QString()); });
}

void TMerloAppOrderHost::SetOrderFilesMade(bool made)
{
    TWOCThread::Synchronize([this, made] { Workflow(m_app).OrderFilesMade = made; });
}

void InstallMerloOrderHost(TProtocol& protocol, IMerloOrderHost* host)
{
    // A failed cast leaves other protocols untouched. Only the pointer is stored: the host must
    // outlive its use by the protocol, and null detaches it.
    if (auto* merlo = dynamic_cast<TMerloWIPE*>(&protocol))
        merlo->OrderHost = host;
}

} // namespace woc
