#pragma once
// An application object set up as the order pages meet it: the cart catalogue, a cart, an order
// interface that answers from tables (order groups, payment fee, compatibility message, price
// hint) and records what it was asked, and an order workflow over a quiet host.

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/order/order_workflow.h"
#include "cart_support.h"
#include "fake_order_interface.h"
#include "quiet_workflow_host.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace woc::test {

class TOrderPagesInterface : public TFakeOrderInterface {
public:
    // Pairs (a, b) that are one order group.
    QList<QPair<QByteArray, QByteArray>> SameGroups;
    double PaymentFee = 0;
    QByteArray CompatibilityMessage;
    QByteArray PresetMessageSeen;
    QString PriceHint;
    bool UsesShipping = false;
    QStringList Calls;

    bool IsSameOrderGroup(const QByteArray& a, const QByteArray& b) override
    {
        return SameGroups.contains({a, b});
    }
    double GetPaymentFee(uint8_t, double) override { return PaymentFee; }
    void CheckCartCompatibility(TCart&, TCartItemData*, QByteArray& message, const QByteArray& preset) override
    {
        PresetMessageSeen = preset;
        message = CompatibilityMessage;
    }
    void GetCartPriceHint(TCart&, QString& hint) override { hint = PriceHint; }
    void CalculateCart(TWOCOrder&) override { Calls << QStringLiteral("CalculateCart"); }
    void CalculateCartLocal(TWOCOrder&) override { Calls << QStringLiteral("CalculateCartLocal"); }
    bool UsesShippingAddress(TWOCOrder) override { return UsesShipping; }
};

// The application object with cart, order interface and workflow installed.
class TOrderTestApp : public TCartTestApp {
public:
    explicit TOrderTestApp(const QByteArray& catalogue = kCartCatalogue, const QByteArray& articles = kCartArticles)
        : TCartTestApp(catalogue, articles)
    {
        App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
        auto orders = std::make_unique<TOrderPagesInterface>();
        Orders = orders.get();
        App.OrderInterface =
            TOwnedPtr<IOrderInterface>(orders.release(), [](IOrderInterface* o) { delete o; });
        Workflow = std::make_unique<TOrderWorkflow>(App, Host);
        App.OrderWorkflow = Workflow.get();
    }
    ~TOrderTestApp()
    {
        App.OrderWorkflow = nullptr;
        Workflow.reset();
        App.Cart.reset();
    }

    TCart& Cart() { return *App.Cart; }
    TWOCOrder& Order() { return Workflow->Order; }

    // A print item of the product in the cart.
    TCartItemData* AddItem(const QByteArray& productId, int quantity, float unitPrice, int32_t sequence = 0)
    {
        std::unique_ptr<TCartItemData> item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(Find(productId));
        item->Quantity = quantity;
        item->UnitPrice = unitPrice;
        item->OrderSequence = sequence;
        TCartItemData* raw = item.get();
        Cart().AddItem(item, false);
        return raw;
    }

    TQuietHost Host;
    TOrderPagesInterface* Orders = nullptr;
    std::unique_ptr<TOrderWorkflow> Workflow;
};

inline TWOCShippingCharges ShippingEntry(float price, TDeliveryType type = dtPostalDelivery,
                                         int32_t priceModel = kPriceModelOnline, const QByteArray& group = {})
{
    TWOCShippingCharges entry;
    entry.Price = price;
    entry.DeliveryType = type;
    entry.PriceModelKind = priceModel;
    entry.ProductGroupId = group;
    return entry;
}

} // namespace woc::test
