// The order workflow against a fake order interface, scripted dialogs and a fake host: which
// operation or page follows each completion, the order preparation, the connection check and the
// resume offer.
#include "app/order/order_workflow.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_clock.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "app/order/price_list_types.h"
#include "foundation/files/install_config.h"
#include "foundation/files/registry.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/stored_data.h"
#include "tests/common/test_util.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace woc;
using B = TAppMsgDlgBtn;

namespace {

// SetUp installs this under RegistryScrambleKey before it creates the registry configuration, and
// ResetInstallConfig in TearDown takes it away again.
const QByteArray kScrambleKey = "Mk4r!vQe9Zt2LwPb7Hs0Nd5Xy3Jc8Fg1Ua6Ro_Ti-E";

// Records every started operation and keeps its completion until the test ends it.
class TFakeOrderInterface : public IOrderInterface {
public:
    struct TStarted {
        QString Name;
        // Nothing ends by itself: the completion waits here until Complete() calls it. A test can
        // therefore look at the workflow in between, or end exchanges in another order than they
        // began.
        TOrderCompletion Completion;
    };
    std::vector<TStarted> Started;
    // Handed out at each GetProtocolFeatures call, so a test may change it up to the step that
    // asks.
    TProtocolFeatures Features;
    // The connection check tests the host part, order.lab.example; that is the name to put into
    // Reachable or to look for in Tested.
    QByteArray ServerUrl = "https://order.lab.example/xtci";
    bool Aborted = false;
    int Cancelled = 0;
    int Restored = 0;

    QStringList Names() const
    {
        QStringList names;
        for (const TStarted& s : Started)
            names << s.Name;
        return names;
    }
    // Ends the operation started as number `index` (-1: the last) with the code.
    void Complete(int32_t code, int index = -1)
    {
        // In a helper, ASSERT leaves only the helper: the test reports the failure and goes on.
        ASSERT_FALSE(Started.empty());
        // Copied out of the vector before the call: the completion may start the next operation,
        // and the push into Started could move the elements away under a reference.
        TOrderCompletion completion = Started.at(index < 0 ? Started.size() - 1 : size_t(index)).Completion;
        TWOCError error;
        error.Code = code;
        completion(error);
    }

    uint8_t GetProtocolNumber() const override { return 0; }
    void SetConfirmCancelHandler(TConfirmCancelHandler) override {}
    void SetCancelCompletion(TOrderCompletion) override {}
    int ThreadCount() const override { return 0; }
    TWOCError GetLastError() const override { return {}; }
    QByteArrayList LoginStoreIds; // the store id each login was given
    void UserLogin(TWOCUser&, TWOCPickupStoreList&, const QByteArray& externalBranchId, TOrderCompletion c) override
    {
        // Recorded apart from the name, because the store id is the only argument of a login that
        // a test checks.
        LoginStoreIds << externalBranchId;
        Add("UserLogin", c);
    }
    void UserRegistration(TWOCUser&, TOrderCompletion c) override { Add("UserRegistration", c); }
    void UpdateUserData(TWOCUser&, TOrderCompletion c) override { Add("UpdateUserData", c); }
    void GetUserSecurityQuestion(TWOCUser&, TOrderCompletion c) override { Add("GetUserSecurityQuestion", c); }
    void RequestNewUserPassword(const QByteArray&, const QByteArray&, TOrderCompletion c) override
    {
        Add("RequestNewUserPassword", c);
    }
    void ResumeOnlineOrderCreation(TWOCOrderResume*&, TWOCOrder&, TOrderCompletion c) override
    {
        Add("ResumeOnlineOrderCreation", c);
    }
    void GetCountryList(TWOCCountryList&, TOrderCompletion c) override { Add("GetCountryList", c); }
    void GetPickupStoreList(TWOCPickupStoreList&, const QByteArray&, const QByteArray&, const QByteArray&,
                            const QByteArray&, const QByteArray&, TOrderCompletion c) override
    {
        Add("GetPickupStoreList", c);
    }
    void GetPaymentInfoList(TWOCPaymentInfoList&, const TWOCOrder&, TOrderCompletion c) override
    {
        Add("GetPaymentInfoList", c);
    }
    void GetCreditCardTypeList(TWOCCreditCardTypeList&, TOrderCompletion c) override { Add("GetCreditCardTypeList", c); }
    void CheckCoupon(TWOCCoupon&, TOrderCompletion c) override { Add("CheckCoupon", c); }
    void CheckComplexCoupon(TComplexCouponCheck&, TOrderCompletion c) override { Add("CheckComplexCoupon", c); }
    void CreateOnlineOrder(TWOCOrder&, TOrderCompletion c) override { Add("CreateOnlineOrder", c); }
    // The online update refuses orders: the interface drops the completion, as the real one does.
    bool RefuseOrders = false;
    void WriteOrderOnCD(TWOCOrder&, bool, TOrderCompletion c) override
    {
        // On a refusal c is destroyed without being called, so the workflow has to notice that no
        // completion will ever come.
        if (!RefuseOrders)
            Add("WriteOrderOnCD", c);
    }
    void CreateOPTOrderOffline(TWOCOrder&, bool, bool, TOrderCompletion c) override
    {
        if (!RefuseOrders)
            Add("CreateOPTOrderOffline", c);
    }
    // This operation takes no completion, so an empty one is stored; Complete() must not be aimed
    // at this entry.
    void ReadExchangeSettings() override { Add("ReadExchangeSettings", {}); }
    void UpdateProducts(TProductItemList&, bool, bool, const QByteArray&, TOrderCompletion c) override
    {
        Add("UpdateProducts", c);
    }
    void LoadProducts(TProductItemList&, bool) override {}
    void LoadOrderData(TWOCCountryList&, TWOCPaymentInfoList&, bool, const QByteArray&, const QByteArray&,
                       const QByteArray&, TWOCPickupStoreList&, TWOCOrder&, TProductItemList&, TWOCCreditCardTypeList&,
                       TOrderCompletion c) override
    {
        Add("LoadOrderData", c);
    }
    void CancelAll(int32_t) override { ++Cancelled; }
    void RestoreSequenceCallback() override { ++Restored; }
    int32_t CalculateOrderSequences(TWOCOrder&, bool) override { return 1; }
    void ResetCoupon(TWOCCoupon&) override {}
    void CalculateCart(TWOCOrder&) override {}
    void CalculateCartLocal(TWOCOrder&) override {}
    void CheckCartCompatibility(TCart&, TCartItemData*, QByteArray&, const QByteArray&) override {}
    void GetCartPriceHint(TCart&, QString&) override {}
    void GetPriceList(const TProductItem*, TPriceList&) override {}
    void GetEffectivePriceList(const TProductItem*, TPriceList&) override {}
    bool GetQuantityPrice(const TProductItem*, int32_t, float&) override { return false; }
    // PrepareOrder finds what the test has put into ShippingList; an empty list means that no
    // delivery type is offered.
    void GetShippingChargesList(TWOCShippingChargesList& list) override { list = ShippingList; }
    void GeneratePriceList(const TPriceListParams&, QString&) override {}
    void SetExpoModeFolder(const QByteArray&) override {}
    TProtocolFeatures GetProtocolFeatures() override { return Features; }
    double GetPriceDataDate() override { return 0; }
    float GetBaseFee(int32_t, const QByteArray&) override { return 0; }
    void GetPackPrice(const TXchg*, int32_t, TPackPrice&) override {}
    double GetPaymentFee(uint8_t, double) override { return 0; }
    bool IsSameOrderGroup(const QByteArray&, const QByteArray&) override { return false; }
    void GetWebCartURL(QByteArray&) override {}
    void GetServerURL(QByteArray& url) override { url = ServerUrl; }
    int32_t GetOperatorID() override { return 0; }
    bool IsAborted() override { return Aborted; }
    bool SupportsShippingAddress(TDeliveryType) override { return true; }
    bool UsesShippingAddress(TWOCOrder) override { return true; }

    TWOCShippingChargesList ShippingList;

private:
    // Appends in call order, so Names() shows the sequence of the operations as well as their
    // names.
    void Add(const char* name, TOrderCompletion c) { Started.push_back({QString::fromLatin1(name), std::move(c)}); }
};

// Answers the workflow from plain fields and records what it is told. Assigning a fresh TFakeHost
// resets all of it at the same address, so a workflow that refers to the host keeps a good
// reference.
class TFakeHost : public IOrderWorkflowHost {
public:
    int Items = 2;
    int ItemsAfterUpdate = -1; // -1: unchanged
    std::vector<uint32_t> UpdatesStarted;
    // Pairs of silent and productUpdate, one for each UpdateDone, in call order.
    std::vector<std::pair<bool, bool>> UpdatesDone;
    // Host names that answer the connect test.
    QStringList Reachable;
    QStringList Tested;
    bool UpdateBusy = false;
    int CachesReleased = 0;

    int CartItemCount() const override { return Items; }
    // Follows Items, so the id is empty as soon as the cart is.
    QByteArray FirstCartItemProductId() const override { return Items > 0 ? "Prints.10" : QByteArray(); }
    void NoteCartOrderData() override {}
    void RecalculateCart() override {}
    float CalcOrderTotal() override { return 19.9f; }
    void UpdateDone(bool silent, bool productUpdate) override
    {
        UpdatesDone.emplace_back(silent, productUpdate);
        // The new count takes effect only here. The workflow sees the old number before the update
        // and the new one after it, which is how it can tell that items were lost.
        if (ItemsAfterUpdate >= 0)
            Items = ItemsAfterUpdate;
    }
    void StartUpdate(uint32_t flags) override { UpdatesStarted.push_back(flags); }
    bool IsUpdateBusy() const override { return UpdateBusy; }
    bool ProductUpdateRunning = false;
    int ProductDataReads = 0;
    bool IsProductUpdateRunning() const override { return ProductUpdateRunning; }
    void ReadProductData() override { ++ProductDataReads; }
    void ReleaseImageCaches() override { ++CachesReleased; }
    void FreeDiscRecorder() override {}
    bool ConnectTest(const QByteArray& host) override
    {
        Tested << QString::fromLatin1(host);
        // The cursor has to be looked at during the connect test, since the workflow takes it back
        // afterwards. The pointer is null when no override is set.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        WaitCursor.push_back(cursor && cursor->shape() == Qt::WaitCursor);
        // Thrown only after the host name and the cursor were recorded, so a failed test still
        // leaves its traces.
        if (ConnectFails)
            throw std::runtime_error("no network stack");
        return Reachable.contains(QString::fromLatin1(host));
    }
    // Whether each connect test ran under the wait cursor.
    std::vector<bool> WaitCursor;
    bool ConnectFails = false;
    // The proxy the transport was given: host, port, login, password; empty after ClearProxy.
    QStringList Proxy;
    void SetProxy(const QByteArray& host, int32_t port, const QByteArray& login, const QByteArray& password) override
    {
        Proxy = {QString::fromLatin1(host), QString::number(port), QString::fromLatin1(login),
                 QString::fromLatin1(password)};
    }
    void ClearProxy() override { Proxy.clear(); }
};

// Answers message 1398 with scripted results and records the requests.
class TMessageWindow : public QObject, public IAppMessageReceiver {
public:
    std::deque<int> Answers;
    std::vector<int32_t> Codes;
    int ShowAppMessage(int32_t code, const TErrorMsgParams&) override
    {
        // Recorded before the answer is looked up, so Codes also lists the messages for which no
        // answer was scripted; those get 1.
        Codes.push_back(code);
        if (Answers.empty())
            return 1;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }

protected:
    // Events that are no application message have to go on to QObject, or the object would lose
    // its normal event handling.
    bool event(QEvent* e) override { return DispatchAppMessage(e, *this) || QObject::event(e); }
};

// Records the window messages posted or sent to it.
class TRecordingPage : public QWidget {
public:
    std::vector<int> Messages;

protected:
    bool event(QEvent* e) override
    {
        // Only user events that carry a workflow message are swallowed; Qt's own events still have
        // to reach QWidget.
        if (e->type() >= QEvent::User && AsWOCMessage(e)) {
            Messages.push_back(int(e->type()));
            return true;
        }
        return QWidget::event(e);
    }
};

// Sets a real TOrderWorkflow between a fake order interface, a fake host and recording windows.
// Each step then shows as a started operation, a page action, a dialog text or a window message,
// and nothing outside the temporary directory is meant to be touched.
class OrderWorkflowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Leads the registry into a file of the temporary directory. It comes before
        // TRegConfiguration is made, so the user's own settings are neither read nor changed.
        SetRegistryFileNameForTests(m_dir.path() + QStringLiteral("/config/registry.ini"));
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), QString::fromLatin1(kScrambleKey));
        QDir().mkpath(TempPath());
        // The cleanup tests delete by name in the temp folder, so that folder has to lie inside
        // m_dir.
        m_temp = std::make_unique<test::TTempFolderOverride>(TempPath());
        app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                            "Software\\DemoLab\\Account\\", QByteArray(), &app.Settings);
        // oi is a member of the fixture, so the deleter does nothing. app is declared before oi
        // and outlives it, one more reason why it must not touch the pointer at its end.
        app.OrderInterface = TOwnedPtr<IOrderInterface>(&oi, [](IOrderInterface*) {});
        app.Products = TOwnedPtr<TProductItemList>(std::make_unique<TProductItemList>().release(),
                                                   [](TProductItemList* p) { delete p; });
        // Page changes arrive here as a number with arguments: "14(AfterLogin)" is action 14 with
        // one argument, "12()" is action 12 without any.
        app.ActionCallback = [this](int32_t action, const QStringList& args) {
            actions << QStringLiteral("%1(%2)").arg(action).arg(args.join(QLatin1Char(';')));
            return true;
        };
        // The wide and the UTF-8 dialog both end in Answer(), so dialogs holds the texts of the
        // two kinds in the order shown.
        app.DialogCallbackW = [this](const QString& text, const TMessageDialogParams&) { return Answer(text); };
        app.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams&) {
            return Answer(Utf8ToWide(text));
        };
        app.MainWindowHandle = &mainWindow;
        app.CurrentPage = &page;
        SetAppMessageWindow(&messageWindow);
        // A fixed clock makes the folder names with a time stamp predictable: 09:05:02 ends the
        // name in 090502.
        SetAppClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)); });
        // Made last, when the callbacks, windows and settings of app are in place.
        flow = std::make_unique<TOrderWorkflow>(app, host);
        flow->DefaultNextStep = osAfterOrderData;
    }
    void TearDown() override
    {
        // The workflow goes first, while the message window, the clock and the folders are still
        // there for it.
        flow.reset();
        SetAppMessageWindow(nullptr);
        SetAppClock({});
        m_temp.reset();
        // The overrides undone here and above hold for the whole process and would otherwise reach
        // into the tests that follow.
        SetRegistryFileNameForTests({});
        ResetInstallConfig();
    }
    int Answer(const QString& text)
    {
        dialogs << text;
        // Without a scripted answer the result is 0. The connection check takes it as a dialog
        // that could not be shown and ends, instead of asking for ever.
        if (dialogAnswers.empty())
            return 0;
        const int a = dialogAnswers.front();
        dialogAnswers.pop_front();
        return a;
    }
    QString TempPath() const { return m_dir.path() + QStringLiteral("/tmp"); }

public:
    // Public because the set-up functions of the table test change these members through a
    // reference to the fixture, which protected access would not allow.
    QTemporaryDir m_dir;
    std::unique_ptr<test::TTempFolderOverride> m_temp;
    TWOCApp app;
    TFakeOrderInterface oi;
    TFakeHost host;
    TMessageWindow messageWindow;
    TRecordingPage mainWindow;
    TRecordingPage page;
    // A pointer, so that a row of a table test can begin with a new workflow.
    std::unique_ptr<TOrderWorkflow> flow;
    QStringList actions;
    QStringList dialogs;
    std::deque<int> dialogAnswers;
};

} // namespace

TEST_F(OrderWorkflowTest, TheLoginGetsTheChosenStoresExternalBranchId)
{
    // The login looks the store up by its external branch id: a location id finds no store, and
    // after a pickup order every later login of the run failed.
    flow->Login(osOrderData);
    TWOCPickupStore store;
    // The two ids differ, so a login with the wrong one shows in LoginStoreIds.
    store.locationID = "L100";
    store.externalBranchID = "F-0815";
    flow->SetStoreLocation(store);
    flow->Login(osOrderData);
    // The login for the account update takes another way through the workflow and needs the same
    // store id.
    flow->LoginForAccountUpdate([](TWOCError&) {});
    EXPECT_EQ(oi.LoginStoreIds, (QByteArrayList{"-1", "F-0815", "F-0815"}));
}

TEST_F(OrderWorkflowTest, CompletionsLeadToTheirNextOperationOrPage)
{
    struct Case {
        const char* name;
        std::function<void(OrderWorkflowTest&)> setUp;
        std::function<void(TOrderWorkflow&)> start;
        std::vector<int32_t> codes; // completions of the operation started last, in turn
        // Answers for the message window, which shows the error messages; the dialogs of the
        // callbacks take theirs from dialogAnswers.
        std::deque<int> errorAnswers;
        // The whole sequence expected, with the last operation often still open at the end of the
        // row.
        QStringList operations;
        QStringList pages;
    };
    // In the first row code 0 ends the login, which starts the coupon check, and the next 0 ends
    // that, which starts the order data. Among the errors, 40 answered with retry loads the order
    // data a second time, 48 declined stops without a page, and 49 declined goes on to the
    // overview.
    const Case cases[] = {
        {"coupon in the cart calculation: login, complex coupon, order data, update",
         [](OrderWorkflowTest& t) {
             t.oi.Features.CouponInCartCalculation = true;
             t.flow->Order.Coupon.Code = "SUMMER";
         },
         [](TOrderWorkflow& f) { f.Login(osOrderData); }, {0, 0}, {},
         {"UserLogin", "CheckComplexCoupon", "LoadOrderData"}, {}},
        {"without order overview a login goes to the confirmation",
         [](OrderWorkflowTest& t) { t.app.Settings.SetValue("supports_order_overview", "0"); },
         [](TOrderWorkflow& f) { f.Login(osOrderData); }, {0}, {}, {"UserLogin"}, {"24()"}},
        {"login, then the order data, then the overview",
         {}, [](TOrderWorkflow& f) { f.Login(osOrderData); }, {0, 0}, {},
         {"UserLogin", "LoadOrderData"}, {"14(AfterLogin)"}},
        {"a communication error of the order data retried",
         {}, [](TOrderWorkflow& f) { f.LoadOrderData(osOrderData, -1, true); }, {40}, {kMrRetry},
         {"LoadOrderData", "LoadOrderData"}, {}},
        {"a communication error of the order data not retried",
         {}, [](TOrderWorkflow& f) { f.LoadOrderData(osOrderData, -1, true); }, {48}, {3},
         {"LoadOrderData"}, {}},
        {"error 49 declined: the overview",
         {}, [](TOrderWorkflow& f) { f.LoadOrderData(osOrderData, -1, true); }, {49}, {3},
         {"LoadOrderData"}, {"14()"}},
        {"an unknown coupon leads back to the cart",
         [](OrderWorkflowTest& t) { t.flow->Order.Coupon.Code = "NOPE"; },
         [](TOrderWorkflow& f) { f.CheckCouponAndLogin(); }, {109}, {}, {"CheckCoupon"}, {"12()"}},
        {"an empty coupon opens the login at once",
         {}, [](TOrderWorkflow& f) { f.CheckCouponAndLogin(); }, {}, {}, {}, {"13()"}},
        {"registration, then the order data",
         {}, [](TOrderWorkflow& f) { f.Register(); }, {0}, {}, {"UserRegistration", "LoadOrderData"}, {}},
        {"password recovery",
         {}, [](TOrderWorkflow& f) { f.RequestSecurityQuestion("anna@example.com"); }, {0}, {},
         {"GetUserSecurityQuestion"}, {"27(Open)"}},
        {"skip the overview: the online order starts with the default payment",
         [](OrderWorkflowTest& t) {
             t.app.Settings.SetValue("skip_order_overview", "1");
             t.app.Settings.SetValue("payment_type_default", "3");
             // Lets the protocol server answer, so that a connection check on the way to the
             // online order passes.
             t.host.Reachable << QStringLiteral("order.lab.example");
         },
         [](TOrderWorkflow& f) { f.LoadOrderData(osOrderData, -1, true); }, {0}, {},
         {"LoadOrderData", "CreateOnlineOrder"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings belong to app, which the rows share; an empty value takes back what a row
        // before has set.
        for (const char* key : {"supports_order_overview", "skip_order_overview", "payment_type_default"})
            app.Settings.SetValue(key, QByteArray());
        oi.Started.clear();
        oi.Features = {};
        host = TFakeHost();
        actions.clear();
        // A new workflow forgets the order, the coupon and the step codes of the row before.
        flow = std::make_unique<TOrderWorkflow>(app, host);
        flow->DefaultNextStep = osAfterOrderData;
        // Calling an empty std::function would throw, and some rows need no preparation.
        if (c.setUp)
            c.setUp(*this);
        messageWindow.Answers = c.errorAnswers;
        c.start(*flow);
        for (int32_t code : c.codes)
            oi.Complete(code);
        EXPECT_EQ(oi.Names(), c.operations);
        EXPECT_EQ(actions, c.pages);
    }
}

TEST_F(OrderWorkflowTest, AProductUpdateReadsTheCatalogueAndTheExchangeSettingsAgainFirst)
{
    flow->StartProductUpdate(osProductUpdateDone, true);
    // The comparison covers the order too: the exchange settings have to be read before the
    // products are updated.
    EXPECT_EQ(oi.Names(), QStringList({QStringLiteral("ReadExchangeSettings"), QStringLiteral("UpdateProducts")}));
    EXPECT_EQ(host.ProductDataReads, 1);

    // Under a product update still running nothing is read again.
    oi.Started.clear();
    host.ProductUpdateRunning = true;
    flow->StartProductUpdate(osProductUpdateDone, true);
    EXPECT_EQ(oi.Names(), QStringList({QStringLiteral("UpdateProducts")}));
    EXPECT_EQ(host.ProductDataReads, 1);
}

TEST_F(OrderWorkflowTest, CouponPathStartsTheUpdateWithFlagsTwo)
{
    oi.Features.CouponInCartCalculation = true;
    flow->Order.Coupon.Code = "SUMMER";
    flow->Login(osOrderData);
    // NextStep already names what follows while the login is still open; the completion only
    // carries it out.
    EXPECT_EQ(flow->NextStep, osComplexCoupon);
    oi.Complete(0);
    EXPECT_EQ(flow->NextStep, osOrderDataThenUpdate);
    oi.Complete(0);
    // Exactly one entry: the update starts after the coupon check and is not started a second
    // time.
    EXPECT_EQ(host.UpdatesStarted, std::vector<uint32_t>{2});
}

TEST_F(OrderWorkflowTest, TheNewPasswordNoticeSpeaksOfAQuestionOnlyWhenOneWasAsked)
{
    const QString question = QStringLiteral("personal security question");
    const QString sent = QStringLiteral("we will send a new password");
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "the protocol asks a security question" : "the protocol sends on the login alone");
        // Both runs use the same workflow, so the records of the first must go before the second
        // is judged.
        oi.Started.clear();
        oi.Features = {};
        oi.Features.SecurityQuestion = asked;
        dialogs.clear();
        actions.clear();
        flow->User.EMailAddress = "anna@example.com";
        flow->RequestNewPassword("Berger");
        oi.Complete(0);
        // Stops here if no dialog came up, as the lines below read dialogs[0].
        ASSERT_EQ(dialogs.size(), 1);
        // Checks both directions: the question must be mentioned when one was asked and must not
        // be when none was.
        EXPECT_EQ(dialogs[0].contains(question), asked) << dialogs[0].toStdString();
        EXPECT_TRUE(dialogs[0].contains(sent, Qt::CaseInsensitive)) << dialogs[0].toStdString();
        EXPECT_TRUE(dialogs[0].contains(QStringLiteral("anna@example.com")));
        // Closes the page that the password recovery opens with "27(Open)".
        EXPECT_EQ(actions, QStringList{QStringLiteral("27(Close)")});
    }
}

TEST_F(OrderWorkflowTest, DeclinedError49PostsTheNotRetriedMessage)
{
    messageWindow.Answers = {3};
    flow->LoadOrderData(osOrderData, -1, true);
    oi.Complete(49);
    // The message is posted, not sent, so it arrives only when the event queue runs; without this
    // line the list would still be empty.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(mainWindow.Messages, std::vector<int>{kOrderNotRetriedMessage});
}

TEST_F(OrderWorkflowTest, AnEarlierCompletionActsOnItsOwnStepCodes)
{
    flow->Login(osOrderData);   // exchange 0
    flow->RequestCountryList(); // exchange 1, started before 0 answered
    // Ends the login although the country list began after it. The completion has to use the steps
    // that were valid when the login started, which load the order data, and not those
    // RequestCountryList has set since.
    oi.Complete(0, 0);
    EXPECT_EQ(oi.Names(), (QStringList{"UserLogin", "GetCountryList", "LoadOrderData"}));
    // The page of the country list must not open on the completion of the login.
    EXPECT_TRUE(actions.isEmpty()) << actions.join(QLatin1Char(' ')).toStdString();
    // Exchange 1 still has its own step and now opens page 15, although the order data were
    // started in the meantime.
    oi.Complete(0, 1);
    EXPECT_EQ(actions, QStringList{"15()"});
}

TEST_F(OrderWorkflowTest, ACartEmptiedByTheUpdateShowsTheMessageAndTheStartPage)
{
    // The cart has two items until UpdateDone sets this count, so the workflow finds it empty only
    // after the update.
    host.ItemsAfterUpdate = 0;
    flow->LoadOrderData(osOrderData, -1, true);
    oi.Complete(0);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral("There are no items in your cart.")));
    EXPECT_EQ(actions, QStringList{QStringLiteral("2({Data}\\Overview.xnf)")});

    // Fewer items, not none: the note, then the overview.
    host.Items = 3;
    // Takes effect in the UpdateDone that AfterOrderData calls: 3 items before, 1 after.
    host.ItemsAfterUpdate = 1;
    dialogs.clear();
    actions.clear();
    // Called directly this time; it is the step that the completion of the order data leads to by
    // default.
    flow->AfterOrderData();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral("<b>One or more items")));
    EXPECT_EQ(actions, QStringList{"14(AfterLogin)"});
}

TEST_F(OrderWorkflowTest, PageStepsReachTheCurrentPage)
{
    // Set by hand, as ProceedWorkflow carries out whatever NextStep holds.
    flow->NextStep = osSecondPageMessage;
    flow->ProceedWorkflow(false);
    TWOCPickupStoreList stores;
    flow->FindStores(stores, "10115", {}, {}, {}, {});
    oi.Complete(0);
    // Both page messages wait in the event queue until here, and they arrive in the order they
    // were posted.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page.Messages, (std::vector<int>{kOrderPageStepMessage, kStoresFoundMessage}));
}

TEST_F(OrderWorkflowTest, CDOrdersClearTheirOrderFilesMarkWhenTheyEnd)
{
    // Once with success and once with an error: the mark has to go in both cases, or it would
    // outlast its order.
    for (int32_t code : {0, 52}) {
        SCOPED_TRACE(code);
        flow->StartCDOrder(1, m_dir.path());
        EXPECT_TRUE(flow->OrderFilesMade);
        oi.Complete(code);
        EXPECT_FALSE(flow->OrderFilesMade);
    }
    flow->StartOfflineOrder(0, QString());
    EXPECT_TRUE(flow->OrderFilesMade);
    oi.Complete(0);
    EXPECT_FALSE(flow->OrderFilesMade);
    // Three orders ended, but only the two with code 0 show page 16; the one with code 52 does
    // not.
    EXPECT_EQ(actions.count(QStringLiteral("16()")), 2);
}

TEST_F(OrderWorkflowTest, EachOrderForgetsTheMissingFileOfTheOrderBefore)
{
    // Only a missing file of this order may mean that its disc was taken out of the drive.
    const std::function<void()> starts[] = {
        [this] { flow->StartCDOrder(0, m_dir.path()); },
        [this] { flow->StartOfflineOrder(0, m_dir.path()); },
        [this] { flow->StartOnlineOrder(); },
    };
    for (const auto& start : starts) {
        // Set again for each kind of order, as the start before has cleared it.
        app.SetMissingFileReported(true);
        start();
        EXPECT_FALSE(app.MissingFileReported);
        // Ends the order, so that the next start does not meet one that is still running.
        oi.Complete(0);
    }
}

TEST_F(OrderWorkflowTest, ACDOrderThatNeverStartsLeavesNoOrderFilesMark)
{
    struct Case {
        const char* name;
        bool withInterface;
        bool offline;
    };
    // The row without an interface has to stand last: it takes the interface out of app, and only
    // the lines after the loop put it back.
    const Case cases[] = {
        {"CD order refused by the update", true, false},
        {"offline order refused by the update", true, true},
        {"no order interface", false, false},
    };
    oi.RefuseOrders = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only app loses the interface; oi itself stays alive, because the deleter does nothing.
        if (!c.withInterface)
            app.OrderInterface.reset();
        if (c.offline)
            flow->StartOfflineOrder(0, m_dir.path());
        else
            flow->StartCDOrder(0, m_dir.path());
        // Nothing was started, so no completion will come to clear the mark. The start itself has
        // to take it back.
        EXPECT_TRUE(oi.Started.empty());
        EXPECT_FALSE(flow->OrderFilesMade);
    }
    // A started order keeps the mark until it reports.
    app.OrderInterface = TOwnedPtr<IOrderInterface>(&oi, [](IOrderInterface*) {});
    // Together with the interface put back above, this shows that the mark is not simply cleared
    // at the end of each start.
    oi.RefuseOrders = false;
    flow->StartCDOrder(0, m_dir.path());
    EXPECT_TRUE(flow->OrderFilesMade);
}

TEST_F(OrderWorkflowTest, Error140DeletesTheTemporaryStoresFile)
{
    const QString stores = flow->TempStoresFile();
    {
        // An empty file is enough, since only its existence is checked. The block closes it before
        // the workflow deletes it, which some platforms demand.
        QFile file(stores);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    flow->LoadOrderData(osOrderData, -1, true);
    oi.Complete(140);
    EXPECT_FALSE(QFile::exists(stores));
    EXPECT_EQ(messageWindow.Codes, std::vector<int32_t>{140});
}

TEST_F(OrderWorkflowTest, OnlyAPickupOrderWithAStoreToChoosePassesTheStoreSearch)
{
    TWOCPickupStore first;
    first.locationID = "A-1";
    TWOCPickupStore second;
    second.locationID = "B-2";
    struct TCase {
        const char* Name;
        TDeliveryType Delivery;
        // Together with a single offered store this makes the choice unnecessary; one store
        // without it still needs the search.
        bool StoreInstallation;
        TWOCPickupStoreList Stores;
        bool Search;
        // Empty where TakeOfferedStore has to leave the order's store alone.
        QByteArray OrderStore; // after the store taken without a choice
    };
    // The search depends on pickup, but taking the only store does not: in the last row a mail
    // order gets store A-1 as well. With two stores nothing is taken, whatever the delivery.
    const TCase cases[] = {
        {"mail, no store installation", dtPostalDelivery, false, {}, false, ""},
        {"mail, several stores", dtPostalDelivery, true, {first, second}, false, ""},
        {"DHL, no store installation", dtDHL, false, {}, false, ""},
        {"pickup, no store installation", dtPickupAtStore, false, {first}, true, ""},
        {"pickup, a store installation with several stores", dtPickupAtStore, true, {first, second}, true, ""},
        {"pickup, a store installation with one store", dtPickupAtStore, true, {second}, false, "B-2"},
        {"mail, a store installation with one store", dtPostalDelivery, true, {first}, false, "A-1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        flow->Order.DeliveryType = c.Delivery;
        // Cleared, so that a store taken in the row before cannot pass for one taken in this row.
        flow->Order.PickupStore = TWOCPickupStore{};
        flow->IsStoreInstallation = c.StoreInstallation;
        flow->PickupStores = c.Stores;
        // Asked before TakeOfferedStore, so the answer cannot rest on a store that is already in
        // the order.
        EXPECT_EQ(flow->IsStoreSearchNeeded(), c.Search);
        flow->TakeOfferedStore();
        EXPECT_EQ(flow->Order.PickupStore.locationID, c.OrderStore);
    }
}

TEST(OrderRequiredFields, EachBitAsksForItsField)
{
    TWOCUser user;
    TWOCUserAddress full;
    full.LastName = "Berger";
    full.FirstName = "Anna";
    full.Street = "Hauptstr. 5";
    full.ZipCode = "10115";
    full.City = "Berlin";
    full.Country = "Deutschland";
    full.EMail = "anna@example.com";
    full.StateProvince = "BE";
    full.Phone = "030 123";
    TWOCOrder order;
    // One of the ten bits asks for the coupon code, which belongs to the order and not to an
    // address.
    order.Coupon.Code = "SUMMER";

    // The user has no address yet: a mask of 0 asks for nothing and passes, while bit 1 cannot be
    // met and fails without reading an address that is not there.
    EXPECT_TRUE(HasRequiredOrderFields(user, order, 0));
    EXPECT_FALSE(HasRequiredOrderFields(user, order, 1));
    user.Addresses = {full, full};
    // 0x3FF has the ten lowest bits set, so each field is asked for at once.
    EXPECT_TRUE(HasRequiredOrderFields(user, order, 0x3FF));

    // The index is the bit number minus one: bit 1 is LastName, bit 10 is Phone. Bit 8 has no
    // address field, so its null pointer must not be used to reach one.
    QByteArray TWOCUserAddress::*fields[] = {&TWOCUserAddress::LastName, &TWOCUserAddress::FirstName,
                                              &TWOCUserAddress::Street,   &TWOCUserAddress::ZipCode,
                                              &TWOCUserAddress::City,     &TWOCUserAddress::Country,
                                              &TWOCUserAddress::EMail,    nullptr,
                                              &TWOCUserAddress::StateProvince, &TWOCUserAddress::Phone};
    for (int bit = 1; bit <= 10; ++bit) {
        SCOPED_TRACE(bit);
        // Bit 3, for example, gives 1 << 2 = 4 and asks for Street.
        const uint32_t mask = 1u << (bit - 1);
        TWOCUser u = user;
        TWOCOrder o = order;
        if (bit == 8) {
            o.Coupon.Code = "  ";
        } else {
            // A blank has to count as missing, just like an empty field.
            u.Addresses[0].*fields[bit - 1] = " ";
        }
        EXPECT_FALSE(HasRequiredOrderFields(u, o, mask));
        // Asks for all fields but the blank one, which shows that no other bit looks at it.
        EXPECT_TRUE(HasRequiredOrderFields(u, o, ~mask & 0x3FF));
        if (bit != 8) {
            // The second address counts only as a separate shipping address.
            TWOCUser second = user;
            // Copied from user and not from u, so the first address is complete and only the
            // second has a gap.
            second.Addresses[1].*fields[bit - 1] = "";
            EXPECT_TRUE(HasRequiredOrderFields(second, o, mask));
            second.SeparateShippingAddress = true;
            EXPECT_FALSE(HasRequiredOrderFields(second, o, mask));
        }
    }
}

TEST_F(OrderWorkflowTest, PrepareOrderNamesTheOrderFolder)
{
    // Both entries fit the payment type and the delivery. The name expected below is that of the
    // second, so the first match is not the one that stays.
    flow->PaymentInfos = {{"a", "Rechnung", 3, {dtPostalDelivery}}, {"b", "Auf Rechnung", 3, {dtPostalDelivery}}};
    flow->Order.PaymentInfo.PaymentType = 3;
    // The order has chosen no shipping, so PrepareOrder has to take the delivery type from this
    // only entry.
    oi.ShippingList = {{nullptr, dtDHL, 0, {}, 1, 4.9f, 0, 0}};
    app.Settings.SetValue("firmid", "F12");
    app.LanguageISO = "de";
    // Without an address there would be nothing to write the language into.
    flow->User.Addresses.resize(1);
    // Eleven pieces in two rows: the order counts pieces, as its confirmation says.
    app.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
    // 3 + 8 = 11 pieces, while counting the rows would give 2.
    for (int quantity : {3, 8}) {
        auto item = std::make_unique<TCartItemData>();
        item->Quantity = quantity;
        app.Cart->AddItem(item, false);
    }

    flow->PrepareOrder(QString());
    // An empty argument puts the folder into the temp folder, with the clock's time in its name.
    // GetTempFolder() already ends with a separator.
    EXPECT_EQ(flow->Order.OrderFolder, GetTempFolder() + QStringLiteral("tmp_order_20260307090502"));
    // The registry keeps the name, so that the next start can find the folder if the order breaks
    // off.
    EXPECT_EQ(Utf8ToWide(app.RegConfig->GetElement("LastTmpOrderDir", {})), flow->Order.OrderFolder);
    EXPECT_EQ(flow->Order.PaymentInfo.Name, "Auf Rechnung");
    EXPECT_EQ(flow->Order.ShippingCharges.DeliveryType, dtDHL);
    EXPECT_EQ(flow->Order.FirmId, "F12");
    EXPECT_EQ(flow->Order.User.Addresses[0].Language, "de");
    EXPECT_FLOAT_EQ(flow->Order.OrderValue, 19.9f);
    EXPECT_EQ(flow->Order.ItemCount, 11);

    flow->PrepareOrder(QStringLiteral("/media/stick"));
    // A folder given by the caller gets the fixed name "order_" without a time stamp.
    EXPECT_EQ(flow->Order.OrderFolder, QStringLiteral("/media/stick/order_"));
}

// Prints added right after a fresh start are priced before the order page ever chose a channel:
// the delivery type the preparation takes must come with the channel the page offers first, or
// the protocol looks for a price model the lab does not have.
TEST_F(OrderWorkflowTest, PrepareOrderGivesADeliveryTypeWithoutChannelTheFirstOfferedChannel)
{
    struct Case {
        const char* online;
        // The channel already in the order before the preparation; 0 means that none was chosen.
        int32_t chosenKind;
        int32_t expected;
    };
    // An empty setting counts as switched on. The last row shows that the offered channel only
    // fills a gap: the disc channel stays although online orders are offered.
    const Case cases[] = {
        {"", 0, kPriceModelOnline},   // online offered by default
        {"1", 0, kPriceModelOnline},
        {"0", 0, kPriceModelCD},      // only the disc order is offered
        {"1", kPriceModelCD, kPriceModelCD}, // a channel the page chose stays
    };
    oi.ShippingList = {{nullptr, dtPostalDelivery, 0, {}, 0, 4.9f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("support_online_order=") + c.online + " kind " + std::to_string(c.chosenKind));
        app.Settings.SetValue("support_online_order", c.online);
        flow->Order.DeliveryType = dtUndefined;
        // Emptied, so that the delivery type has to come from the shipping list in each row and
        // not from the row before.
        flow->Order.ShippingCharges = {};
        flow->Order.ShippingCharges.PriceModelKind = c.chosenKind;
        flow->PrepareOrder(QString());
        EXPECT_EQ(flow->Order.ShippingCharges.DeliveryType, dtPostalDelivery);
        EXPECT_EQ(flow->Order.ShippingCharges.PriceModelKind, c.expected);
    }
    // No delivery type at all: nothing to give a channel to.
    oi.ShippingList.clear();
    // The workflow has a list of its own from the preparations above; emptying only that of the
    // interface would not be enough.
    flow->ShippingCharges.clear();
    flow->Order.ShippingCharges = {};
    flow->PrepareOrder(QString());
    EXPECT_EQ(flow->Order.ShippingCharges.DeliveryType, dtUndefined);
    EXPECT_EQ(flow->Order.ShippingCharges.PriceModelKind, 0);
}

TEST_F(OrderWorkflowTest, CleanupNeverDeletesWithAnEmptyFolder)
{
    flow->Order.OnlineOrder = true;
    // An empty path means the current directory to QDir, so a recursive removal that did not check
    // for it would delete the working directory.
    flow->Order.OrderFolder.clear();
    flow->CleanupOrderFolder();
    EXPECT_TRUE(QDir::current().exists());

    const QString folder = m_dir.path() + QStringLiteral("/tmp/tmp_order_1");
    // The subfolder makes sure that the removal goes down into the tree; a plain rmdir would fail
    // on a folder with content.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    flow->Order.OrderFolder = folder;
    flow->CleanupOrderFolder();
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(OrderWorkflowTest, AnOrderWrittenToDiscKeepsItsFolder)
{
    // The folder of an order for a memory card or disc is what the customer takes to the lab.
    struct Row {
        const char* name;
        bool online;
        uint8_t cdMode;
        // True only for an order that is both offline and in a disc mode; either condition alone
        // does not keep the folder.
        bool kept;
    };
    const Row rows[] = {
        {"memory card", false, 1, true},
        {"online order in memory-card mode", true, 1, false},
        {"offline order without memory card", false, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = m_dir.path() + QStringLiteral("/order_cd");
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/pictures")));
        flow->Order.OnlineOrder = row.online;
        flow->CDOrderMode = row.cdMode;
        flow->Order.OrderFolder = folder;
        flow->CleanupOrderFolder();
        EXPECT_EQ(QDir(folder).exists(), row.kept);
        // Removes the folder that was kept, so the next row begins with a new one.
        QDir(folder).removeRecursively();
    }
}

TEST_F(OrderWorkflowTest, ConnectionCheckPasses)
{
    struct Case {
        const char* name;
        QStringList reachable;
        bool proxy;
        bool silent;
        std::deque<int> answers;
        bool ok;
        int32_t error;
        int passes; // connect tests of the protocol server
        // Counts the texts from the dialog callbacks; errors shown through the message window are
        // listed in errorDialogs instead.
        int dialogs;
        std::vector<int32_t> errorDialogs;
    };
    app.Settings.SetValue("updateurl", "http://update.lab.example/check");
    app.Settings.SetValue("connection_check_url", "http://www.example.org/");
    // The protocol server is tried first, then the update server; one answer is enough. If only
    // the general address answers the error is 53, and if nothing does it is 46. With a proxy it
    // is 45. Two retries and a cancel make three passes with three dialogs.
    const Case cases[] = {
        {"server down, update server up", {"update.lab.example"}, false, false, {}, true, 0, 1, 0, {}},
        {"proxy: 45 with OK only", {"www.example.org"}, true, false, {}, false, 45, 1, 0, {45}},
        {"retry twice, then cancel", {"www.example.org"}, false, false, {kMrRetry, kMrRetry, kMrCancel}, false, 53, 3,
         3, {}},
        {"no internet at all", {}, false, false, {kMrCancel}, false, 46, 1, 1, {}},
        {"silent: one pass, no dialog", {}, false, true, {}, false, 46, 1, 0, {}},
        {"silent behind a proxy: 45 without a dialog", {"www.example.org"}, true, true, {}, false, 45, 1, 0, {}},
        {"a dialog that cannot be shown ends the check", {}, false, false, {}, false, 46, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Reachable = c.reachable;
        host.Tested.clear();
        dialogs.clear();
        messageWindow.Codes.clear();
        dialogAnswers = c.answers;
        app.RegConfig->WriteElementBool("UseProxyServer", c.proxy);
        // A check that passes has to leave code 0, so an error of the row before must not remain.
        ClearLastWOCError();
        EXPECT_EQ(flow->CheckInternetConnection(c.silent), c.ok);
        EXPECT_EQ(GetLastWOCError().Code, c.error);
        EXPECT_EQ(host.Tested.count(QStringLiteral("order.lab.example")), c.passes);
        EXPECT_EQ(dialogs.size(), c.dialogs);
        EXPECT_EQ(messageWindow.Codes, c.errorDialogs);
        // Through a proxy each test reaches only the proxy, whatever the host, so a test of the
        // general address would tell nothing.
        if (c.proxy) {
            EXPECT_FALSE(host.Tested.contains(QStringLiteral("www.example.org")));
        }
    }
}

TEST_F(OrderWorkflowTest, TheTransportGetsTheStoredProxyOrNone)
{
    TRegConfiguration& reg = *app.RegConfig;
    reg.WriteElement("ProxyHostname", "proxy.lab.example");
    reg.WriteElementInt("ProxyPort", 3128);
    reg.WriteElement("ProxyLogin", "customer");
    // Stored through its own method, unlike the other elements, and it has to reach the transport
    // just as it was entered.
    reg.SaveProxyPassword("s3cret");
    struct Case {
        bool on;
        QStringList proxy;
    };
    // In the second row the proxy data are still stored; only the switch decides whether the
    // transport gets them.
    const Case cases[] = {
        {true, {"proxy.lab.example", "3128", "customer", "s3cret"}},
        {false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        reg.WriteElementBool("UseProxyServer", c.on);
        // Would still be there if ApplyProxySettings did nothing, so an empty list proves that the
        // proxy was really cleared.
        host.Proxy = {"stale"};
        flow->ApplyProxySettings();
        EXPECT_EQ(host.Proxy, c.proxy);
    }
}

TEST_F(OrderWorkflowTest, TheConnectTestsRunUnderTheWaitCursorWhichAlwaysComesBack)
{
    app.Settings.SetValue("updateurl", "http://update.lab.example/check");
    app.Settings.SetValue("connection_check_url", "http://www.example.org/");
    // The lab's and the update server's tests wait under the cursor; the general test after them
    // does not.
    EXPECT_FALSE(flow->CheckInternetConnection(true));
    // No host answers, so the check goes through all three connect tests and leaves one entry for
    // each.
    EXPECT_EQ(host.WaitCursor, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    host.WaitCursor.clear();
    // The first connect test now throws in the middle of the wait, before the workflow reaches its
    // normal way out.
    host.ConnectFails = true;
    EXPECT_FALSE(flow->CheckInternetConnection(false));
    EXPECT_EQ(GetLastWOCError().Code, 46);
    // A single entry: the exception ends the check at once, and it is reported as 46 like a
    // missing connection.
    EXPECT_EQ(host.WaitCursor, std::vector<bool>{true});
    // Qt keeps override cursors until they are restored, so one left over would show in the whole
    // program from then on.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(OrderWorkflowTest, AnEndedOperationGivesTheDefaultCursorBack)
{
    for (int32_t code : {0, 52}) {
        SCOPED_TRACE(code);
        // The page that started the exchange showed the wait cursor, perhaps more than once.
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // Each call puts another cursor on Qt's stack and needs a restore of its own. The
        // completion therefore has to empty the stack, not take one cursor off.
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        flow->UpdateUserData();
        oi.Complete(code);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(OrderWorkflowTest, ResumeIsOfferedOnlyForAReadableFileOfAResumingProtocol)
{
    // Holds for the whole process, so the last line of the test takes it back.
    SetDefaultPassphrase("resume test key");
    const QString folder = TempPath() + QStringLiteral("/tmp_order_20260306120000/");
    ASSERT_TRUE(QDir().mkpath(folder));
    TWOCOrderResume saved;
    saved.Folder = folder;
    saved.SessionId = "S1";
    saved.TotalQuantity = 9;
    saved.Date = "06.03.2026";
    saved.ItemQuantity = 3;
    saved.PaymentType = 1;
    saved.TotalPrice = 12.5f;
    saved.Save();
    // OfferResume finds the folder only through this registry entry.
    app.RegConfig->SaveLastTmpOrderDir(folder);

    // No feature: no question to go on; the customer is told the order was not placed (see
    // AnUnfinishedOrderThatCannotBeResumedIsToldAtTheNextStart).
    flow->OfferResume();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].contains(QStringLiteral("Your last order was not completed.")));
    dialogs.clear();
    // Telling the customer has removed the folder and cleared the entry, so folder, file and entry
    // are made again.
    ASSERT_TRUE(QDir().mkpath(folder));
    saved.Save();
    app.RegConfig->SaveLastTmpOrderDir(folder);

    oi.Features.OrderResume = true;
    dialogAnswers = {kMrYes};
    flow->OfferResume();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].contains(QStringLiteral("06.03.2026 with 3 products"))) << dialogs[0].toStdString();
    EXPECT_EQ(oi.Names(), QStringList{"ResumeOnlineOrderCreation"});
    ASSERT_TRUE(flow->Resume);
    EXPECT_TRUE(flow->Resume->InUse);
    // While the resume runs, a retry repeats the resume itself and a success leads to the
    // confirmation; the normal steps of an order are not gone through again.
    EXPECT_EQ(flow->RetryStep, osResume);
    EXPECT_EQ(flow->NextStep, osOrderConfirmation);

    // An incompatible file: no question.
    {
        QFile file(folder + QLatin1String(kResumeFileName));
        // Truncate replaces the saved file, so that nothing of the readable one is left behind the
        // new text.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<order_resume version=\"2.0\"/>");
    }
    dialogs.clear();
    flow->OfferResume();
    EXPECT_TRUE(dialogs.isEmpty());

    // Declined: the interrupted order's folder goes.
    saved.Save();
    dialogAnswers = {kMrNo};
    flow->OfferResume();
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_FALSE(QDir(folder).exists());

    // A removed folder: no question.
    dialogs.clear();
    // The entry names a folder that is no longer there, as after an order that ended properly.
    app.RegConfig->SaveLastTmpOrderDir(folder);
    flow->OfferResume();
    EXPECT_TRUE(dialogs.isEmpty());
    SetDefaultPassphrase({});
}

// The program ended while an order was sent with a protocol that does not resume (WIPE), or
// before a resume file was written: at the next start the customer learns that the lab has not
// received it and what to do, once; the program's own folder of it goes, one elsewhere stays.
TEST_F(OrderWorkflowTest, AnUnfinishedOrderThatCannotBeResumedIsToldAtTheNextStart)
{
    struct Case {
        const char* name;
        bool resumes;
        QString folder;
        // True only for folders inside the program's own temp folder; one in another place may be
        // the customer's.
        bool deleted;
    };
    const Case cases[] = {
        {"a protocol without resume", false, GetTempFolder() + QStringLiteral("tmp_order_20260306120000"), true},
        {"a resuming protocol, no resume file yet", true, GetTempFolder() + QStringLiteral("tmp_order_20260306130000"), true},
        {"an order written to a folder elsewhere", false, m_dir.path() + QStringLiteral("/stick/order_"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(c.folder + QStringLiteral("/pictures")));
        // Stands for the program's sudden end: the entry was written and nothing came to clear it.
        app.RegConfig->SaveLastTmpOrderDir(c.folder);
        oi.Features.OrderResume = c.resumes;
        dialogs.clear();
        flow->OfferResume();
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_TRUE(dialogs[0].contains(QStringLiteral("Your last order was not completed.")));
        EXPECT_TRUE(dialogs[0].contains(QStringLiteral("the lab has not received it")));
        // No resume may be started, not even with the protocol that could do it, since there is no
        // file to resume from.
        EXPECT_TRUE(oi.Names().isEmpty());
        EXPECT_EQ(QDir(c.folder).exists(), !c.deleted);
        // Clearing the entry is what makes the message come only once; the second OfferResume has
        // nothing to look up.
        EXPECT_TRUE(app.RegConfig->GetElement("LastTmpOrderDir", {}).isEmpty());
        // Told once: the next start finds nothing.
        dialogs.clear();
        flow->OfferResume();
        EXPECT_TRUE(dialogs.isEmpty());
    }
    // A finished order left no folder: nothing to tell.
    app.RegConfig->SaveLastTmpOrderDir(TempPath() + QStringLiteral("/tmp_order_20260306140000"));
    flow->OfferResume();
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(OrderWorkflowTest, TemporaryOrderFilesAreCleanedUnlessTheDebugSwitchKeepsThem)
{
    const QString temp = GetTempFolder();
    // Makes one order folder and one .dec file, which the cleanup has to find, and a file with
    // another name, which it has to leave.
    auto make = [&] {
        QDir().mkpath(temp + QStringLiteral("tmp_order_20260101000000/x"));
        QFile f(temp + QStringLiteral("WOC12.dec"));
        (void)f.open(QIODevice::WriteOnly);
        QFile keep(temp + QStringLiteral("other.dat"));
        (void)keep.open(QIODevice::WriteOnly);
    };
    // Called only once: the first cleanup must leave the files, so the second one works on the
    // same set.
    make();
    test::LoadDebugConfigText(m_dir.path(), "GDIP_ShowTmpFolderNoUpload=1\n");
    flow->CleanTempOrderFiles(QString());
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("WOC12.dec")));
    EXPECT_TRUE(QDir(temp + QStringLiteral("tmp_order_20260101000000")).exists());

    test::LoadDebugConfigText(m_dir.path(), "GDIP_ShowTmpFolderNoUpload=0\n");
    // An empty argument names no folder to be spared.
    flow->CleanTempOrderFiles(QString());
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("WOC12.dec")));
    EXPECT_FALSE(QDir(temp + QStringLiteral("tmp_order_20260101000000")).exists());
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("other.dat")));
    // Empties the debug configuration, so that the switch does not stay set for later tests.
    test::LoadDebugConfigText(m_dir.path(), "");
}

// An upload that broke off leaves its folder with the resume file; the cart is calculated again
// when the customer returns to the overview, and the program is closed: the next start must
// still find the folder, named in the registry, with its files.
TEST_F(OrderWorkflowTest, TheFolderOfABrokenUploadSurvivesCartCalculationsAndTheEnd)
{
    const QString temp = GetTempFolder();
    flow->PrepareOrder(QString());
    const QString interrupted = flow->Order.OrderFolder;
    ASSERT_TRUE(QDir().mkpath(interrupted));
    {
        // Only the presence of the resume file matters here, so it stays empty.
        QFile resume(interrupted + QLatin1Char('/') + QLatin1String(kResumeFileName));
        ASSERT_TRUE(resume.open(QIODevice::WriteOnly));
    }
    // An older folder without a claim in the registry, to show that the cleanup spares one folder
    // and not all.
    const QString other = temp + QStringLiteral("tmp_order_20250101000000");
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/x")));

    // The clock has to move on: at the same second both preparations would give the same folder
    // name, and the comparison below would fail.
    SetAppClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 30, 0)); });
    // A preparation for a calculation names a folder for the order but must not write it to the
    // registry, where the interrupted order still stands.
    flow->PrepareOrder(QString(), TOrderWorkflow::TPreparation::Calculation);
    EXPECT_NE(flow->Order.OrderFolder, interrupted);
    EXPECT_EQ(Utf8ToWide(app.RegConfig->GetElement("LastTmpOrderDir", {})), interrupted);
    // The workflow gives the path in its cleaned form, so the expected value is cleaned as well.
    EXPECT_EQ(flow->InterruptedOrderFolder(), QDir::cleanPath(interrupted));

    // The argument is the one folder the cleanup leaves alone, together with its files.
    flow->CleanTempOrderFiles(flow->InterruptedOrderFolder());
    EXPECT_TRUE(QFile::exists(interrupted + QLatin1Char('/') + QLatin1String(kResumeFileName)));
    EXPECT_FALSE(QDir(other).exists());

    // A new order names its own folder: the old one is no longer kept.
    flow->PrepareOrder(QString());
    // The registry entry now belongs to the new order, so the cleanup below gets an empty path and
    // removes the old folder too.
    EXPECT_EQ(flow->InterruptedOrderFolder(), QString());
    flow->CleanTempOrderFiles(flow->InterruptedOrderFolder());
    EXPECT_FALSE(QDir(interrupted).exists());
}

TEST_F(OrderWorkflowTest, CancellingARunningUploadEndsTheOrder)
{
    const QString folder = TempPath() + QStringLiteral("/tmp_order_20260307090000");
    ASSERT_TRUE(QDir().mkpath(folder));
    flow->Order.OnlineOrder = true;
    flow->Order.OrderFolder = folder;

    // No upload running: the question changes nothing.
    dialogAnswers = {kMrYes};
    // Even a scripted Yes has no effect as long as UploadRunning is false.
    flow->ConfirmCancel(1);
    EXPECT_EQ(oi.Cancelled, 0);

    flow->UploadRunning = true;
    // Assigned, not appended, so a Yes that the call before may have left unused cannot answer
    // this question.
    dialogAnswers = {kMrNo};
    flow->ConfirmCancel(1);
    EXPECT_EQ(oi.Cancelled, 0);

    dialogAnswers = {kMrYes};
    flow->ConfirmCancel(1);
    EXPECT_EQ(oi.Cancelled, 1);
    // Page 12 is the cart, where an unknown coupon leads as well.
    EXPECT_EQ(actions, QStringList{"12()"});
    EXPECT_FALSE(QDir(folder).exists());

    // A cancelled order data exchange lets the update bring the cart in line.
    oi.Aborted = true;
    // Tells CancelCompleted which exchange was cut off; for the order data the host still has to
    // be told that the update is done.
    flow->RetryStep = osOrderData;
    TWOCError error;
    flow->CancelCompleted(error);
    ASSERT_EQ(host.UpdatesDone.size(), 1u);
    // Silent and marked as a product update, so the cart can be brought in line without a message
    // to a customer who has just cancelled.
    EXPECT_EQ(host.UpdatesDone[0], std::make_pair(true, true));
}
