// The Merlo login's order host over the application object: the cart priced live, the order
// workflow's record prepared and marked while its files are made, each step on the main thread
// even when the login's worker asks; and only the Merlo protocol takes the host.
#include "app/cart/cart.h"
#include "app/cart_file_support.h"
#include "app/fake_order_interface.h"
#include "app/quiet_workflow_host.h"
#include "app/order/order_workflow.h"
#include "foundation/errors/woc_error.h"
#include "ordering/wipe/merlo_order_host.h"
#include "ordering/wipe/merlo_wipe.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>

namespace woc {
namespace {

// The workflow's host: counts the cache releases and where they ran.
class TCountingHost : public test::TQuietHost {
public:
    void ReleaseImageCaches() override
    {
        ++Releases;
        OnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    int Releases = 0;
    bool OnMainThread = false;
};

// Records which cart calculation the application asked for.
class TCalculatingOrders : public test::TFakeOrderInterface {
public:
    void CalculateCart(TWOCOrder&) override { Calls << QStringLiteral("CalculateCart"); }
    void CalculateCartLocal(TWOCOrder&) override { Calls << QStringLiteral("CalculateCartLocal"); }
    QStringList Calls;
};

class MerloOrderHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TWOCApp& app = m_app.App;
        app.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
        auto orders = std::make_unique<TCalculatingOrders>();
        m_orders = orders.get();
        app.OrderInterface = TOwnedPtr<IOrderInterface>(orders.release(), [](IOrderInterface* o) { delete o; });
        m_workflow = std::make_unique<TOrderWorkflow>(app, m_host);
        app.OrderWorkflow = m_workflow.get();
        app.MainWindowReady = true;
        app.Settings.SetValue("firmid", "F-17");
    }
    void TearDown() override
    {
        m_app.App.OrderWorkflow = nullptr;
        m_workflow.reset();
        m_app.App.OrderInterface.reset();
        m_app.App.Cart.reset();
    }

    test::TCartTestApp m_app;
    TCountingHost m_host;
    TCalculatingOrders* m_orders = nullptr;
    std::unique_ptr<TOrderWorkflow> m_workflow;
};

TEST_F(MerloOrderHostTest, TheStepsWorkOnTheWorkflowsOrder)
{
    TMerloAppOrderHost host(m_app.App);
    EXPECT_EQ(&host.ApplicationOrder(), &m_workflow->Order);

    host.RecalculateCart();
    EXPECT_TRUE(m_orders->Calls.contains(QStringLiteral("CalculateCart"))) << "the live calculation";

    host.ReleaseImageCaches();
    EXPECT_EQ(m_host.Releases, 1);

    host.PrepareOrder();
    EXPECT_EQ(m_workflow->Order.FirmId, QByteArray("F-17"));

    host.SetOrderFilesMade(true);
    EXPECT_TRUE(m_workflow->OrderFilesMade);
    host.SetOrderFilesMade(false);
    EXPECT_FALSE(m_workflow->OrderFilesMade);

    // Without a workflow the login learns why instead of touching nothing.
    m_app.App.OrderWorkflow = nullptr;
    EXPECT_THROW(host.ApplicationOrder(), EWOCException);
    EXPECT_THROW(host.PrepareOrder(), EWOCException);
}

TEST_F(MerloOrderHostTest, AWorkersStepsRunOnTheMainThread)
{
    TMerloAppOrderHost host(m_app.App);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        host.ReleaseImageCaches();
        host.PrepareOrder();
        host.SetOrderFilesMade(true);
        done = true;
    });
    const bool finished = test::WaitUntil([&] { return done.load(); });
    test::JoinServing(worker, [&] { return done.load(); });
    ASSERT_TRUE(finished);
    EXPECT_EQ(m_host.Releases, 1);
    EXPECT_TRUE(m_host.OnMainThread);
    EXPECT_EQ(m_workflow->Order.FirmId, QByteArray("F-17"));
    EXPECT_TRUE(m_workflow->OrderFilesMade);
}

TEST(MerloOrderHostInstall, OnlyTheMerloProtocolTakesTheHost)
{
    test::TCartTestApp app;
    TMerloAppOrderHost host(app.App);
    TMerloWIPE merlo;
    InstallMerloOrderHost(merlo, &host);
    EXPECT_EQ(merlo.OrderHost, &host);
    TWIPE wipe;
    InstallMerloOrderHost(wipe, &host); // nothing to set, nothing broken
    InstallMerloOrderHost(merlo, nullptr);
    EXPECT_EQ(merlo.OrderHost, nullptr);
}

} // namespace
} // namespace woc
