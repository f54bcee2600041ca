// The order road's pages against the demo lab server (a real process on 127.0.0.1, over HTTPS)
// with the real order interface of both protocols: the demo account logs in through the login
// page, the store search page lists the demo stores of a zip code, and the overview offers the
// server's methods of payment for the delivery.
#include "ui/pages/login_pages.h"
#include "ui/pages/overview_page.h"
#include "ui/pages/store_search.h"

#include "app/app_services_fake.h"
#include "app/cart/cart.h"
#include "app/order/order_workflow.h"
#include "app/quiet_workflow_host.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/errors/woc_error.h"
#include "foundation/net/ina.h"
#include "ordering/base/woc_order_interface.h"
#include "ordering/lab_server_process.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_unit.h"
#include "ordering/xtci/xtci_protocol.h"
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QFile>

#include <set>

namespace woc::test {
namespace {

constexpr char kDemoLogin[] = "anna.berg@example.com";
constexpr char kDemoPassword[] = "Sommer2026";

// The lab is reachable: the login and the store search check the connection first.
class TOnlineHost : public TQuietHost {
public:
    bool ConnectTest(const QByteArray&) override { return true; }
};

struct TSide {
    const char* Name;
    uint8_t Protocol;
    const char* Zip;                   // the demo stores' zip code
    std::set<QString> Stores;          // the names listed for it
    std::set<QString> MailPayments;    // the combo's entries for mail delivery
    std::set<QString> PickupPayments;  // the entries for pickup at a store (paid there: none)
};

class DemoLabRoadTest : public UiTest, public ::testing::WithParamInterface<TSide> {
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<TLabServerProcess>(true);
        if (s_server->Started())
            SetINATrustedCertificates(s_server->CertificatePem());
        InitializeWIPEUnit();
        RegisterXTCIClasses();
    }
    static void TearDownTestSuite()
    {
        FinalizeWIPEUnit();
        SetINATrustedCertificates({});
        s_server.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_server->Started());
        // The demo data names the lab server's usual port; this one runs on a free port.
        const QString xchg = TempPath(QStringLiteral("Data/XChg.dat"));
        QFile demo(DemoDataPath(QStringLiteral("XChg.dat")));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        QByteArray text = demo.readAll();
        text.replace("https://127.0.0.1:8443/", s_server->Url("/"));
        const QByteArray host = QByteArray("\"") + s_server->Url("/").mid(8);
        text.replace(QByteArray("\"127.0.0.1:8443/"), host);
        QFile::remove(xchg);
        QFile out(xchg);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        Manager.ResolveRoots();

        App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
        App.Services = &Services; // online: the search text is looked at
        App.OrderInterface = TOwnedPtr<IOrderInterface>(
            new TWOCOrderInterface(GetParam().Protocol, 0, {}, "de", Manager),
            [](IOrderInterface* o) { delete o; });
        Workflow = std::make_unique<TOrderWorkflow>(App, Host);
        App.OrderWorkflow = Workflow.get();
        App.ActionCallback = [this](int32_t action, const QStringList& arguments) {
            Actions << QString::number(action) + (arguments.isEmpty() ? QString() : ":" + arguments.join(','));
            return true;
        };
    }
    void TearDown() override
    {
        // The workers end before the records they fill go.
        if (App.OrderInterface) {
            ASSERT_TRUE(WaitUntil([this] { return App.OrderInterface->ThreadCount() == 0; }, 60000));
        }
        App.CurrentPage = nullptr;
        App.ActionCallback = {};
        App.OrderWorkflow = nullptr;
        Workflow.reset();
        App.OrderInterface.reset();
        App.Cart.reset();
        App.Services = nullptr;
        UiTest::TearDown();
    }

    // Runs the events until the condition holds or a minute passed.
    static bool Await(const std::function<bool()>& condition) { return WaitUntil(condition, 60000); }

    void LogIn(const char* password)
    {
        TFrameLogin login(App);
        SendWOCMessage(&login, kPageRefreshMessage);
        App.CurrentPage = &login;
        // The main window hands the workflow's messages to the current page.
        SetAppMessageWindow(&login);
        login.EMailEdit->SetText(kDemoLogin);
        login.PasswordEdit->SetText(password);
        login.LoginButtonClick();
        // The login thread writes the user: it is read once the workers have ended.
        ASSERT_TRUE(Await([&] {
            return App.OrderInterface->ThreadCount() == 0
                   && (Workflow->User.LoggedIn || login.LoginErrorLabel->isVisibleTo(&login) || !Asked.empty());
        }));
        LoginError = login.LoginErrorLabel->isVisibleTo(&login) ? login.LoginErrorLabel->WideCaption()
                                                                   : QString();
        SetAppMessageWindow(nullptr);
        App.CurrentPage = nullptr;
    }

    static inline std::unique_ptr<TLabServerProcess> s_server;
    TOnlineHost Host;
    TFakeAppServices Services;
    std::unique_ptr<TOrderWorkflow> Workflow;
    QStringList Actions;
    QString LoginError;
};

TEST_P(DemoLabRoadTest, TheDemoAccountLogsInThroughTheLoginPageAndAWrongPasswordIsRefused)
{
    LogIn("falsch");
    EXPECT_FALSE(Workflow->User.LoggedIn);
    // The server's refusal shows in the page's error label.
    EXPECT_FALSE(LoginError.isEmpty());
    EXPECT_TRUE(Asked.empty());

    LogIn(kDemoPassword);
    EXPECT_TRUE(Workflow->User.LoggedIn);
    EXPECT_TRUE(LoginError.isEmpty());
    EXPECT_TRUE(Asked.empty());
}

TEST_P(DemoLabRoadTest, TheStoreSearchPageListsTheDemoStoresOfAZipCode)
{
    LogIn(kDemoPassword);
    ASSERT_TRUE(Workflow->User.LoggedIn);
    // Only what this search finds: no stores of the login, no cache of an earlier search.
    Workflow->PickupStores.clear();
    QFile::remove(Workflow->TempStoresFile());
    TFrameStoreSearch page(App);
    SendWOCMessage(&page, kPageRefreshMessage);
    App.CurrentPage = &page;
    page.SearchEdit->setText(QString::fromLatin1(GetParam().Zip));
    page.BtnSearchClick();
    ASSERT_TRUE(Await([&] { return !page.ListedStoreIds().isEmpty() || !Asked.empty(); }));
    std::set<QString> names;
    for (const TWOCPickupStore& store : Workflow->PickupStores)
        names.insert(QString::fromUtf8(store.locationName));
    EXPECT_EQ(names, GetParam().Stores);
    EXPECT_EQ(page.ListedStoreIds().size(), qsizetype(GetParam().Stores.size()));
    EXPECT_TRUE(Asked.empty());
    QFile::remove(Workflow->TempStoresFile());
}

TEST_P(DemoLabRoadTest, TheOverviewOffersTheServersMethodsOfPaymentForTheDelivery)
{
    LogIn(kDemoPassword);
    ASSERT_TRUE(Workflow->User.LoggedIn);
    TFrameOrderOverview page(App);
    page.show();
    for (const TDeliveryType delivery : {dtPostalDelivery, dtPickupAtStore}) {
        SCOPED_TRACE(int(delivery));
        TWOCOrder& order = Workflow->Order;
        order.OnlineOrder = true;
        order.DeliveryType = delivery;
        order.ShippingCharges.DeliveryType = delivery;
        Workflow->PaymentInfos.clear();
        bool done = false;
        int32_t code = -1;
        App.OrderInterface->GetPaymentInfoList(Workflow->PaymentInfos, order, [&](TWOCError& error) {
            code = error.Code;
            done = true;
        });
        ASSERT_TRUE(Await([&] { return done; }));
        ASSERT_EQ(code, 0);
        SendWOCMessage(&page, kPageRefreshMessage);
        QCoreApplication::processEvents();
        // The combo holds the methods of the delivery (also while an empty cart needs none).
        std::set<QString> offered;
        for (int i = 0; i < page.PaymentTypeCombo->count(); ++i)
            offered.insert(page.PaymentTypeCombo->itemText(i));
        if (delivery == dtPickupAtStore) {
            // Paid at the store: no choice, the note says so.
            ASSERT_TRUE(page.PaymentNoteLabel->isVisibleTo(&page));
            EXPECT_EQ(page.PaymentNoteLabel->WideCaption(), QStringLiteral("Method of payment: Pickup"));
        }
        EXPECT_EQ(offered, delivery == dtPostalDelivery ? GetParam().MailPayments : GetParam().PickupPayments);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothProtocols, DemoLabRoadTest,
    ::testing::Values(TSide{"WIPE", kWIPEProtocolNumber, "5", {"Fotostudio am Dom", "Foto Ehrenfeld"},
                            {"Credit card", "Invoice", "Cash on delivery", "Online payment"}, {}},
                      TSide{"XTCI", kXTCIProtocolNumber, "2009", {"Foto Hafen", "Foto Alster"},
                            {"Credit card", "Debit", "Invoice"}, {}}),
    [](const ::testing::TestParamInfo<TSide>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace woc::test
