// The order workflow's host over the application object: the cart and order sums it reads, the
// online update it reaches through the installed controller, a catalogue read again that leaves
// the replaced one alive, and the proxy and connect test of the process-wide transport.
#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/print_items.h"
#include "app/core/update_controller.h"
#include "app/main/order_workflow_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/net/ina.h"
#include "order_app_support.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace woc {
namespace {

// Writes each StartUpdate and UpdateDone with its arguments as text into Calls, so that one
// comparison checks order and values. A test sets Running to play a busy update; the other members
// do nothing or give fixed answers.
class TRecordingUpdate : public IUpdateController {
public:
    QStringList Calls;
    bool Running = false;
    void StartUpdate(uint8_t flags, bool wait) override
    {
        Calls << QStringLiteral("StartUpdate %1 %2").arg(flags).arg(wait);
    }
    void StartPriceListUpdate(QPointer<QWidget>) override {}
    void StartPriceUpdateRun() override {}
    void LoginAndUpdate() override {}
    void UpdateDone(bool silent, bool afterProductUpdate) override
    {
        Calls << QStringLiteral("UpdateDone %1 %2").arg(silent).arg(afterProductUpdate);
    }
    bool CanPlaceOrder() override { return true; }
    bool IsRunning() const override { return Running; }
    int GetCustomUpdateAtStartupMode() const override { return 0; }
};

// Drops all rows: the test needs only the return value of FillPrintItemsBox and the group the
// factory remembers.
class TNoRowsBox : public IPrintItemsBox {
public:
    void BeginElementUpdate() override {}
    void EndElementUpdate() override {}
    void ClearElements() override {}
    void AddElement(TCartItemData*) override {}
};

// Offered with any cart, once the customer switches it on.
class TSelectableFixedItem : public TFixedManagedCartItemData {
public:
    QByteArray GetClassName() const override { return "TSelectableFixedTestItem"; }
    // Only an empty list refuses the item, which leaves SetSelected as the one thing the test
    // varies.
    bool CheckOrderCondition(const std::vector<TCartItemData*>& items) override { return !items.empty(); }
};

class OrderWorkflowHostTest : public ::testing::Test {
protected:
    // The getter is process-wide and may hold a reference to a controller local to the test; left
    // installed, it would hand a dead object to the next test.
    void TearDown() override { SetUpdateControllerGetter({}); }

    test::TOrderTestApp m_app;
};

TEST_F(OrderWorkflowHostTest, CartAndOrderSumsComeFromTheApplication)
{
    TOrderWorkflowHost host(m_app.App, {});
    EXPECT_EQ(host.CartItemCount(), 0);
    // An empty cart has no first item, and the answer is an empty id, not an error.
    EXPECT_TRUE(host.FirstCartItemProductId().isEmpty());

    // Items 10.00, shipping 5.00, payment fee 2.00: the whole order is 17.00.
    m_app.AddItem("Prints.10", 10, 1.0f);
    m_app.Cart().SequenceCount = 1;
    m_app.Order().OnlineOrder = true;
    m_app.Order().DeliveryType = dtPostalDelivery;
    m_app.Order().Cart = &m_app.Cart();
    m_app.Order().ShippingChargesList = {test::ShippingEntry(5.0f)};
    m_app.Orders->PaymentFee = 2.0;
    EXPECT_NEAR(host.CalcOrderTotal(), 17.0f, 1e-5);

    // Comes from another group and stands second, so a host that answered with the last item's
    // group would be caught.
    m_app.AddItem("Books.A4", 1, 0.0f);
    EXPECT_EQ(host.CartItemCount(), 2);
    // The order interface takes it as the product group to update: the first item's group.
    EXPECT_EQ(host.FirstCartItemProductId(), "Prints");

    // After the order data the cart is calculated by the protocol, not locally.
    m_app.App.MainWindowReady = true;
    // Drops what was recorded so far; the comparison below has to see just the calls of
    // RecalculateCart.
    m_app.Orders->Calls.clear();
    host.RecalculateCart();
    EXPECT_EQ(m_app.Orders->Calls, QStringList{QStringLiteral("CalculateCart")});
    m_app.App.MainWindowReady = false;
}

TEST_F(OrderWorkflowHostTest, ThePreparedOrderCarriesTheFixedItemsTheCustomerSwitchedOn)
{
    TOrderWorkflowHost host(m_app.App, {});
    TFixedManagedCartItemList fixed;
    fixed.push_back(std::make_unique<TSelectableFixedItem>());
    // Taken before the list moves into the cart. The move hands over ownership, not the object, so
    // the pointer stays good.
    TFixedManagedCartItemData* dvd = fixed.front().get();
    m_app.Cart().SetFixedItemList(std::move(fixed));
    m_app.AddItem("Prints.10", 2, 1.0f);

    // Brings the fixed items in the cart in line with their selection, adding and removing them:
    // the count goes 1, 2, 1. It has to be called after each change of the selection.
    host.NoteCartOrderData();
    EXPECT_EQ(host.CartItemCount(), 1) << "not switched on";
    dvd->SetSelected(true);
    host.NoteCartOrderData();
    ASSERT_EQ(host.CartItemCount(), 2);
    // The cart holds the object of the fixed list itself, not a copy of it.
    EXPECT_EQ(m_app.Cart().GetItem(1), dvd);
    dvd->SetSelected(false);
    host.NoteCartOrderData();
    EXPECT_EQ(host.CartItemCount(), 1);
}

TEST_F(OrderWorkflowHostTest, UpdateCallsGoToTheInstalledController)
{
    TOrderWorkflowHost host(m_app.App, {});
    // Without a controller nothing runs and nothing is busy.
    host.UpdateDone(false, true);
    host.StartUpdate(2);
    EXPECT_FALSE(host.IsUpdateBusy());

    TRecordingUpdate update;
    // The host was built before the controller was installed and still reaches it: the getter has
    // to be asked at each call, not once in the constructor.
    SetUpdateControllerGetter([&update]() -> IUpdateController* { return &update; });
    host.UpdateDone(false, true);
    host.UpdateDone(true, false);
    host.StartUpdate(2);
    // The last 0 shows that the host starts the update without waiting for it.
    EXPECT_EQ(update.Calls, (QStringList{QStringLiteral("UpdateDone 0 1"), QStringLiteral("UpdateDone 1 0"),
                                         QStringLiteral("StartUpdate 2 0")}));
    EXPECT_FALSE(host.IsUpdateBusy());
    update.Running = true;
    EXPECT_TRUE(host.IsUpdateBusy());
}

TEST_F(OrderWorkflowHostTest, AReadCatalogueKeepsTheReplacedOneAndAFailedReadKeepsTheCurrent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString catalogue = dir.filePath(QStringLiteral("Products.dat"));
    {
        // The inner block closes the file, and so writes it out, before the hook reads it.
        QFile file(catalogue);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::kCartCatalogue);
    }
    int reads = 0;
    bool fail = false;
    TOrderWorkflowHost::THooks hooks;
    // Assigning App.Products frees the list it holds, so the host must have taken the old one
    // aside before it calls this hook.
    hooks.ReadProductData = [this, &reads, &fail, catalogue] {
        ++reads;
        // Fails before the assignment. The host must not let the exception out and has to leave
        // the current catalogue in App.Products.
        if (fail)
            throw std::runtime_error("Products.dat is damaged");
        auto list = ReadProductsXML(catalogue);
        // TOwnedPtr carries its own deleter, so the reader's pointer gives up the list and a
        // matching delete goes with it.
        m_app.App.Products = TOwnedPtr<TProductItemList>(list.release(), [](TProductItemList* l) { delete l; });
    };
    TOrderWorkflowHost host(m_app.App, std::move(hooks));

    // A cart item still points into the old catalogue until the update brings the cart in line.
    TCartItemData* item = m_app.AddItem("Prints.10", 1, 0.2f);
    const TProductItemList* before = m_app.App.Products.get();
    host.ReadProductData();
    EXPECT_EQ(reads, 1);
    ASSERT_NE(m_app.App.Products, nullptr);
    // Comparing addresses works because the old list still exists; a freed one could have its
    // address used again.
    EXPECT_NE(m_app.App.Products.get(), before);
    EXPECT_EQ(item->Product->GetFullId(), "Prints.10"); // freed memory fails under the sanitizer

    const TProductItemList* current = m_app.App.Products.get();
    fail = true;
    ClearLastWOCError();
    host.ReadProductData();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(m_app.App.Products.get(), current);
    EXPECT_NE(GetLastWOCError().Code, 0);
}

TEST_F(OrderWorkflowHostTest, HooksAndCachesPassThroughAndEmptyHooksAnswerNo)
{
    {
        TOrderWorkflowHost host(m_app.App, {});
        EXPECT_FALSE(host.IsProductUpdateRunning());
        host.FreeDiscRecorder();
        host.ReadProductData(); // no hook: the catalogue stays
        EXPECT_NE(m_app.App.Products, nullptr);
    }
    bool running = true;
    int freed = 0;
    TOrderWorkflowHost::THooks hooks;
    // Captured by reference, so the change to false further down shows that the host asks the hook
    // each time.
    hooks.IsProductUpdateRunning = [&running] { return running; };
    hooks.FreeDiscRecorder = [&freed] { ++freed; };
    // Declared before the host, which gets only a pointer to it, so it is destroyed after the
    // host.
    TPrintItemFactory prints(m_app.App);
    hooks.PrintItems = &prints;
    TOrderWorkflowHost host(m_app.App, std::move(hooks));
    EXPECT_TRUE(host.IsProductUpdateRunning());
    running = false;
    EXPECT_FALSE(host.IsProductUpdateRunning());
    host.FreeDiscRecorder();
    EXPECT_EQ(freed, 1);

    // The prints list is filled again at its next display.
    TNoRowsBox box;
    m_app.AddItem("Prints.10", 1, 0.1f);
    // True means the box was filled, false that the same group was still up to date.
    // ReleaseImageCaches forgets the group, so the third call fills again.
    EXPECT_TRUE(prints.FillPrintItemsBox(box, m_app.Find("Prints"), true));
    EXPECT_EQ(prints.LastFilledGroup(), m_app.Find("Prints"));
    EXPECT_FALSE(prints.FillPrintItemsBox(box, m_app.Find("Prints"), true)); // nothing changed
    host.ReleaseImageCaches();
    EXPECT_EQ(prints.LastFilledGroup(), nullptr);
    EXPECT_TRUE(prints.FillPrintItemsBox(box, m_app.Find("Prints"), true));
}

TEST_F(OrderWorkflowHostTest, TheProxyGoesToTheTransportAndTheConnectTestUsesIt)
{
    QTcpServer proxy;
    // Without a port number the system picks a free one, which keeps parallel test runs apart.
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    const int32_t port = proxy.serverPort();
    TOrderWorkflowHost host(m_app.App, {});

    host.SetProxy("127.0.0.1", port, "customer", "secret");
    // Read from the process-wide transport itself, to prove that the settings arrived there.
    const std::optional<TProxyParams> params = GetINA()->GetProxyParams();
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->Host, "127.0.0.1");
    EXPECT_EQ(params->Port, port);
    EXPECT_EQ(params->User, "customer");
    EXPECT_EQ(params->Password, "secret");
    // With a proxy the test reaches the proxy, whatever the host.
    EXPECT_TRUE(host.ConnectTest("lab.invalid"));
    proxy.close();
    // Nothing listens on the port any more, so the same call now fails.
    EXPECT_FALSE(host.ConnectTest("lab.invalid"));

    // The transport outlives this host; a proxy left set would reach into later tests of the
    // process.
    host.ClearProxy();
    EXPECT_FALSE(GetINA()->HasProxy());
    EXPECT_FALSE(host.ConnectTest(QByteArray()));
}

} // namespace
} // namespace woc
