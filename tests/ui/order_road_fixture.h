#pragma once
// The order road's pages on the demo design, with an order workflow over a quiet host and an
// order interface that records what the pages started.

#include "app/fake_order_interface.h"
#include "app/quiet_workflow_host.h"
#include "app/order/order_workflow.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/url_opener.h"
#include "ui_fixture.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace woc::test {

class TRoadOrderInterface : public TFakeOrderInterface {
public:
    QStringList Calls;
    // The separate-address flag as the login found it.
    bool SeparateAddressAtLogin = false;
    QByteArray LoginAtLogin;

    void UserLogin(TWOCUser& user, TWOCPickupStoreList&, const QByteArray&, TOrderCompletion) override
    {
        // The completion is dropped here as in the other overrides that take one, so no answer
        // arrives through it; the user's values are copied as they stand at the call.
        Calls << QStringLiteral("UserLogin");
        SeparateAddressAtLogin = user.SeparateShippingAddress;
        LoginAtLogin = user.Login;
    }
    void GetUserSecurityQuestion(TWOCUser&, TOrderCompletion) override { Calls << QStringLiteral("SecurityQuestion"); }
    void UpdateUserData(TWOCUser&, TOrderCompletion) override { Calls << QStringLiteral("UpdateUserData"); }
    void CancelAll(int32_t) override { Calls << QStringLiteral("CancelAll"); }
    // The payment kinds with a separate delivery address; like the WIPE protocol, it knows no
    // kind 0 (none chosen yet).
    std::vector<int> ShippingAddressKinds;
    bool SupportsShippingAddress(TDeliveryType kind) override
    {
        if (kind == 0)
            throw std::runtime_error("Unknown payment kind");
        // With ShippingAddressKinds left empty, every non-zero kind answers false.
        return std::find(ShippingAddressKinds.begin(), ShippingAddressKinds.end(), int(kind)) != ShippingAddressKinds.end();
    }
    void RequestNewUserPassword(const QByteArray& email, const QByteArray& answer, TOrderCompletion) override
    {
        Calls << QStringLiteral("NewPassword:") + QString::fromUtf8(email + "/" + answer);
    }
};

class OrderRoadTest : public UiTest {
protected:
    OrderRoadTest()
    {
        auto orders = std::make_unique<TRoadOrderInterface>();
        Orders = orders.get();
        // App owns the interface from here; Orders is a plain pointer to it and dangles once
        // App.OrderInterface is reset.
        App.OrderInterface = TOwnedPtr<IOrderInterface>(orders.release(), [](IOrderInterface* o) { delete o; });
        Workflow = std::make_unique<TOrderWorkflow>(App, Host);
        App.OrderWorkflow = Workflow.get();
        App.ActionCallback = [this](int32_t action, const QStringList& arguments) {
            // Action 48 without arguments is recorded as "48", with arguments a and b as "48:a,b".
            Actions << QString::number(action) + (arguments.isEmpty() ? QString() : ":" + arguments.join(','));
            return true;
        };
        SetUrlOpener([this](const QUrl& url) {
            // Fully encoded, so a space in the link must be expected as %20.
            Opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
    }
    ~OrderRoadTest() override
    {
        // Both callbacks capture this, so they go first; App's pointer is cleared before the
        // workflow it refers to is destroyed, and the interface goes last.
        SetUrlOpener({});
        App.ActionCallback = {};
        App.OrderWorkflow = nullptr;
        Workflow.reset();
        App.OrderInterface.reset();
    }

    void Set(const QByteArray& name, const QByteArray& value) { App.Settings.SetValue(name, value); }

    TWOCUser& User() { return Workflow->User; }

    static intptr_t Send(QObject* page, int msg, intptr_t wParam = 0, intptr_t lParam = 0)
    {
        return SendWOCMessage(page, msg, wParam, lParam);
    }

    TQuietHost Host;
    TRoadOrderInterface* Orders = nullptr;
    std::unique_ptr<TOrderWorkflow> Workflow;
    QStringList Actions;
    QStringList Opened;
};

} // namespace woc::test
