// The order interface against the demo lab server: a test protocol posts each operation to
// the server's canned routes, the server answers as the test set it (an error code in the
// answer, a delay), and the interface runs every request in a worker and reports in the main
// thread.
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/settings_source.h"
#include "app/core/woc_app.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/threads/woc_thread.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "lab_server_process.h"
#include "ordering/base/protocol.h"
#include "ordering/base/woc_order_interface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace woc {
namespace {

constexpr uint8_t kLabProtocolNumber = 7;

// Where the test protocol sends its requests ("http://127.0.0.1:port").
std::mutex g_baseLock;
QByteArray g_labBase;

QByteArray LabBase()
{
    std::lock_guard guard(g_baseLock);
    return g_labBase;
}

// Holds the country request back while closed, so a test decides which request ends last.
class TGate {
public:
    void Close()
    {
        std::lock_guard guard(m_lock);
        m_open.store(false);
    }
    void Open()
    {
        {
            std::lock_guard guard(m_lock);
            m_open.store(true);
        }
        m_opened.notify_all();
    }
    void Pass()
    {
        std::unique_lock guard(m_lock);
        m_opened.wait(guard, [this] { return m_open.load(); });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    std::atomic<bool> m_open{true}; // atomic as well: the thread tools do not see through every wait
};
TGate g_countryGate;
TGate g_articleGate;
TGate g_cardsGate;
TGate g_pricesGate;

// Posts every operation to /canned/<operation>; an answer with a "code" attribute is that
// error. Slots it does not override stay abstract.
class TLabProtocol : public TProtocol {
public:
    using TProtocol::TProtocol;
    void UserLogin(const QByteArray&, const QByteArray&, bool) override { Ask("login"); }
    void GetUserData(TWOCUser& user, void*) override
    {
        Ask("userdata");
        user.UserId = "u1";
    }
    void GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray&, const QByteArray&,
                            const QByteArray& externalId, const QByteArray&, const QByteArray&) override
    {
        Ask("stores");
        TWOCPickupStore store;
        store.externalBranchID = externalId;
        stores.push_back(store);
    }
    void GetCountryList(TWOCCountryList& countries) override
    {
        g_countryGate.Pass();
        const auto document = Ask("countries");
        for (const TXMLNode& node : document->DocumentElement().ChildNodes()) {
            if (node.IsElement() && node.NodeName() == "country")
                countries.push_back({GetAttrStrSafe(node, "name", {}), GetAttrStrSafe(node, "iso", {})});
        }
    }
    void GetPaymentInfoList(TWOCPaymentInfoList&, const TWOCOrder&) override { Ask("payments"); }
    void GetCreditCardTypeList(TWOCCreditCardTypeList&) override
    {
        g_cardsGate.Pass();
        Ask("cards");
    }
    void DownloadPriceData(bool, const QByteArray&, bool) override
    {
        g_pricesGate.Pass();
        Ask("prices");
    }
    void GetArticleList(TXchgList& articles, bool, bool, const QByteArray& productGroupId) override
    {
        ArticleCalls.fetch_add(1);
        g_articleGate.Pass();
        // In the main thread the rebuild may run pending events, as a progress display does;
        // the group is read after that, as the real protocols read it.
        if (QThread::currentThread() == QCoreApplication::instance()->thread() && OnMainThreadRebuild) {
            std::exchange(OnMainThreadRebuild, nullptr)();
            MainThreadRebuildGroup = productGroupId;
        }
        articles.clear();
    }
    static inline std::atomic<int> ArticleCalls{0};
    static inline std::function<void()> OnMainThreadRebuild;
    static inline QByteArray MainThreadRebuildGroup;
    void CheckCoupon(TWOCCoupon&) override { RaiseNotSupported("LAB.CC"); }
    // Throws something that is no exception object.
    void CheckComplexCoupon(TComplexCouponCheck&) override { throw 7; }
    // Runs until the interface is being destroyed, then needs the main thread once.
    void GetUserSecurityQuestion(TWOCUser& user) override
    {
        QuestionAsked.store(true);
        while (!Aborted.load())
            std::this_thread::yield();
        TWOCThread::Synchronize([&user] { user.SecurityQuestion = "asked in the main thread"; });
    }
    static inline std::atomic<bool> QuestionAsked{false};
    void CreateOnlineOrder(TWOCOrder&) override { Ask("order"); }

private:
    std::unique_ptr<TXMLDocument> Ask(const char* operation)
    {
        const std::unique_ptr<QBuffer> answer = Transport->PostXML(LabBase() + "/canned/" + operation, "<request/>");
        std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(answer->data());
        const TXMLNode root = document->DocumentElement();
        if (root && root.HasAttribute("code")) {
            throw EWOCException::CreateCode(GetAttrIntDef(root, "code", 1), QByteArray("LAB.") + operation,
                                            GetAttrStrSafe(root, "detail", {}));
        }
        return document;
    }
};

// Counts the cancelled messages the main window gets.
class TMainWindowSpy : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kOrderCancelledMessage)) {
            ++Cancelled;
            return true;
        }
        return QObject::event(e);
    }
    int Cancelled = 0;
};

// The application's progress display: runs a hook when it is told to hide.
class TProgressWindowSpy : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (TWOCMessage* message = AsWOCMessage(e, kAppProgressMessage)) {
            if (message->LParam == kAppProgressHide && OnHide)
                std::exchange(OnHide, nullptr)();
            return true;
        }
        return QObject::event(e);
    }
    std::function<void()> OnHide;
};

// Counts the reports of one callback and checks they come in the main thread.
struct TReports {
    TOrderCompletion Callback()
    {
        return [this](TWOCError& error) {
            ++Count;
            Codes.push_back(error.Code);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++OffMainThread;
        };
    }
    int Count = 0;
    int OffMainThread = 0;
    std::vector<int32_t> Codes;
};

// The lists one order-data sequence fills.
struct TOrderDataLists {
    void Load(TWOCOrderInterface& oi, TReports& reports, const QByteArray& locationId = "-1",
              const QByteArray& externalId = "-1")
    {
        oi.LoadOrderData(countries, payments, false, {}, locationId, externalId, stores, order, products, cards,
                         reports.Callback());
    }
    TWOCCountryList countries;
    TWOCPaymentInfoList payments;
    TWOCPickupStoreList stores;
    TWOCCreditCardTypeList cards;
    TWOCOrder order;
    TProductItemList products;
};

class OrderInterfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_http = std::make_unique<test::TLabServerProcess>(false);
        s_https = std::make_unique<test::TLabServerProcess>(true);
        if (s_https->Started())
            SetINATrustedCertificates(s_https->CertificatePem());
        static const bool registered = [] {
            RegisterProtocolClass(kLabProtocolNumber, [](const TProtocolContext& context) { return std::make_unique<TLabProtocol>(context); });
            return true;
        }();
        (void)registered;
    }
    static void TearDownTestSuite()
    {
        SetINATrustedCertificates({});
        s_https.reset();
        s_http.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_http->Started());
        ASSERT_TRUE(s_https->Started());
        s_http->Reset();
        s_https->Reset();
        UseServer(*s_http);
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data")));
        QFile file(m_program.filePath(QStringLiteral("Data/XChg.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<xchgdef version=\"1.0\"/>");
        file.close();
        test::LoadDebugConfigText(m_program.path(), "DebugMode=0\n");
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        SetNamedReceiver(kMainWindowReceiverName, &m_mainWindow);
        Make({});
    }
    void TearDown() override
    {
        g_countryGate.Open();
        g_articleGate.Open();
        g_cardsGate.Open();
        g_pricesGate.Open();
        TLabProtocol::OnMainThreadRebuild = nullptr;
        SetAppProgressWindow(nullptr);
        m_progress.OnHide = nullptr;
        m_oi.reset();
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
        ResetDebugConfig();
    }

    void Make(TWOCOrderInterface::THooks hooks)
    {
        m_oi.reset();
        m_oi = std::make_unique<TWOCOrderInterface>(kLabProtocolNumber, 0, "de_DE", "de", m_resources,
                                                    std::move(hooks));
        m_oi->SetCancelCompletion(m_cancelled.Callback());
    }

    static void UseServer(const test::TLabServerProcess& server)
    {
        std::lock_guard guard(g_baseLock);
        g_labBase = server.Url({});
    }

    // Waits until no worker runs and every posted end was handled.
    void Settle()
    {
        ASSERT_TRUE(test::WaitUntil([this] { return m_oi->ThreadCount() == 0; }, 60000));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    static int Requests(const QByteArray& log, const QByteArray& operation)
    {
        const QByteArray line = "POST /canned/" + operation + "\n";
        return static_cast<int>(log.count(line));
    }

    static inline std::unique_ptr<test::TLabServerProcess> s_http;
    static inline std::unique_ptr<test::TLabServerProcess> s_https;
    TWOCApp m_app;
    QTemporaryDir m_program;
    TECResourceManager m_resources;
    TMainWindowSpy m_mainWindow;
    TProgressWindowSpy m_progress;
    TReports m_cancelled;
    std::unique_ptr<TWOCOrderInterface> m_oi;
};

TEST_F(OrderInterfaceTest, LoginReportsInTheMainThreadOverHttpAndHttps)
{
    for (test::TLabServerProcess* server : {s_http.get(), s_https.get()}) {
        SCOPED_TRACE(server->Url({}).toStdString());
        UseServer(*server);
        TWOCUser user;
        user.Login = "anna@example.org";
        TWOCPickupStoreList stores;
        TReports login;
        m_oi->UserLogin(user, stores, "B7", login.Callback());
        ASSERT_TRUE(test::WaitUntil([&] { return login.Count > 0; }, 60000));
        Settle();
        EXPECT_EQ(login.Count, 1);
        EXPECT_EQ(login.OffMainThread, 0);
        EXPECT_EQ(login.Codes, std::vector<int32_t>{0});
        EXPECT_TRUE(user.LoggedIn);
        EXPECT_EQ(user.UserId, "u1");
        ASSERT_EQ(stores.size(), 1u);
        EXPECT_EQ(stores[0].externalBranchID, "B7");
        const QByteArray log = server->Log();
        EXPECT_EQ(Requests(log, "login"), 1) << log.toStdString();
        EXPECT_EQ(Requests(log, "userdata"), 1);
        EXPECT_EQ(Requests(log, "stores"), 1);
        EXPECT_TRUE(log.startsWith("POST /canned/login\n")) << log.toStdString();
        EXPECT_EQ(server->Body(0), "<request/>");
        EXPECT_EQ(server->Body(3), "(no body)");
    }
}

TEST_F(OrderInterfaceTest, ExternalIdMinusOneAsksForNoStores)
{
    TWOCUser user;
    TWOCPickupStoreList stores;
    TReports login;
    m_oi->UserLogin(user, stores, "-1", login.Callback());
    ASSERT_TRUE(test::WaitUntil([&] { return login.Count > 0; }, 60000));
    Settle();
    EXPECT_EQ(login.Codes, std::vector<int32_t>{0});
    const QByteArray log = s_http->Log();
    EXPECT_EQ(Requests(log, "login"), 1) << log.toStdString();
    EXPECT_EQ(Requests(log, "userdata"), 1);
    EXPECT_EQ(Requests(log, "stores"), 0);
    EXPECT_TRUE(stores.empty());
}

TEST_F(OrderInterfaceTest, WorkerErrorsReachTheCallbackAndNeverReadAsSuccess)
{
    // A server error carrying code 0 becomes code 1; the failed login stops the chain.
    s_http->SetAnswer("login", R"(<answer code="0" detail="odd answer"/>)");
    TWOCUser user;
    TWOCPickupStoreList stores;
    TReports login;
    m_oi->UserLogin(user, stores, "B7", login.Callback());
    // An operation the protocol leaves out is code 2, one it refuses code 3.
    TReports update;
    m_oi->UpdateUserData(user, update.Callback());
    TWOCCoupon coupon;
    TReports coupons;
    m_oi->CheckCoupon(coupon, coupons.Callback());
    // Something thrown that is no exception object fails as well.
    TComplexCouponCheck check;
    TReports complex;
    m_oi->CheckComplexCoupon(check, complex.Callback());
    Settle();
    EXPECT_EQ(login.Codes, std::vector<int32_t>{kErrorGeneral});
    EXPECT_FALSE(user.LoggedIn);
    EXPECT_EQ(update.Codes, std::vector<int32_t>{kErrorUnexpected});
    EXPECT_EQ(coupons.Codes, std::vector<int32_t>{kErrorNotSupported});
    EXPECT_EQ(complex.Codes, std::vector<int32_t>{kErrorUnexpected});
    EXPECT_EQ(Requests(s_http->Log(), "userdata"), 0);
}

TEST_F(OrderInterfaceTest, AServerThatFailsOrBreaksOffFailsTheOperation)
{
    struct Case {
        const char* query;
        int32_t expected;
    };
    // The test protocol passes the transport's failure on unwrapped: a foreign exception.
    const Case cases[] = {
        {"status=500", kErrorUnexpected},
        {"drop=1", kErrorUnexpected},
        {"status=200", kErrorNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        s_http->SetAnswer("countries", "<answer/>", c.query);
        TWOCCountryList countries;
        TReports reports;
        m_oi->GetCountryList(countries, reports.Callback());
        Settle();
        EXPECT_EQ(reports.Codes, std::vector<int32_t>{c.expected});
        EXPECT_EQ(m_oi->GetLastError().Code, c.expected);
    }
}

TEST_F(OrderInterfaceTest, LoadOrderDataReportsOnceAtTheFirstFailure)
{
    s_http->SetAnswer("payments", R"(<answer code="143" detail="no payment today"/>)");
    s_http->SetAnswer("countries", R"(<answer><country name="Schweiz" iso="CH"/></answer>)");
    TOrderDataLists lists;
    TReports sequence;
    // The failure is reported while the country request still runs; its later end, the last
    // of the sequence, reports nothing more.
    g_countryGate.Close();
    lists.Load(*m_oi, sequence);
    EXPECT_EQ(m_oi->ThreadCount(), 3);
    ASSERT_TRUE(test::WaitUntil([&] { return sequence.Count > 0; }, 60000));
    EXPECT_GE(m_oi->ThreadCount(), 1);
    g_countryGate.Open();
    Settle();
    EXPECT_EQ(sequence.Codes, std::vector<int32_t>{143});
    ASSERT_EQ(lists.countries.size(), 1u);
    EXPECT_EQ(lists.countries[0].IsoCode, "CH");

    // A sequence without failure reports once, at its end.
    s_http->Reset();
    TReports clean;
    lists.countries.clear();
    lists.Load(*m_oi, clean);
    Settle();
    EXPECT_EQ(clean.Codes, std::vector<int32_t>{0});
    EXPECT_EQ(sequence.Count, 1);
}

TEST_F(OrderInterfaceTest, ASequenceReportsItsFailureWhenAnotherEndIsHandledWhileTheProgressHides)
{
    // Hiding the progress lets the main thread run pending events: the end of another request
    // of the sequence can be handled in the middle of the failure's own end.
    s_http->SetAnswer("payments", R"(<answer code="143" detail="no payment today"/>)");
    SetAppProgressWindow(&m_progress);
    bool cardsEndedMeanwhile = false;
    m_progress.OnHide = [&] {
        g_cardsGate.Open();
        cardsEndedMeanwhile = test::WaitUntil([&] { return m_oi->ThreadCount() == 1; }, 60000);
    };
    TOrderDataLists lists;
    TReports sequence;
    g_countryGate.Close();
    g_cardsGate.Close();
    lists.Load(*m_oi, sequence);
    ASSERT_TRUE(test::WaitUntil([&] { return sequence.Count > 0; }, 60000));
    EXPECT_TRUE(cardsEndedMeanwhile);
    EXPECT_EQ(sequence.Codes, std::vector<int32_t>{143});
    EXPECT_EQ(m_oi->GetLastError().Code, 143);
    g_countryGate.Open();
    Settle();
    EXPECT_EQ(sequence.Count, 1);
}

TEST_F(OrderInterfaceTest, LoadOrderDataStartsBesideOneRunningRequestButNotBesideTwo)
{
    for (int running : {1, 2}) {
        SCOPED_TRACE(running);
        g_countryGate.Close();
        std::vector<TWOCCountryList> held(static_cast<size_t>(running));
        TReports own;
        for (TWOCCountryList& list : held)
            m_oi->GetCountryList(list, own.Callback());
        TOrderDataLists lists;
        TReports sequence;
        lists.Load(*m_oi, sequence);
        EXPECT_EQ(m_oi->ThreadCount(), running == 1 ? 4 : 2);
        g_countryGate.Open();
        Settle();
        EXPECT_EQ(sequence.Count, running == 1 ? 1 : 0);
    }
}

TEST_F(OrderInterfaceTest, AProductUpdateBesideASequenceReportsToItsOwnCallbackWhicheverEndsLast)
{
    // The online update starts a product update while the order data loads: the sequence reports
    // once at the end of its own requests, the product update to its own callback, in either
    // order of their ends (ended last, the update once took the sequence's report and the
    // order road waited for its own for ever).
    for (bool updateEndsLast : {true, false}) {
        SCOPED_TRACE(updateEndsLast);
        TOrderDataLists lists;
        TReports sequence;
        TReports update;
        TProductItemList products;
        (updateEndsLast ? g_pricesGate : g_countryGate).Close();
        lists.Load(*m_oi, sequence);
        m_oi->UpdateProducts(products, true, false, {}, update.Callback());
        EXPECT_EQ(m_oi->ThreadCount(), 4);
        if (updateEndsLast) {
            ASSERT_TRUE(test::WaitUntil([&] {
                QCoreApplication::processEvents();
                return sequence.Count > 0;
            }, 60000));
            EXPECT_EQ(update.Count, 0);
            g_pricesGate.Open();
        } else {
            ASSERT_TRUE(test::WaitUntil([&] {
                QCoreApplication::processEvents();
                return update.Count > 0;
            }, 60000));
            EXPECT_EQ(sequence.Count, 0);
            g_countryGate.Open();
        }
        Settle();
        EXPECT_EQ(sequence.Codes, std::vector<int32_t>{0});
        EXPECT_EQ(update.Codes, std::vector<int32_t>{0});
    }
}

TEST_F(OrderInterfaceTest, LoadOrderDataAsksForStoresOnlyWithStoreLocationsAndAnEmptyList)
{
    struct Case {
        bool hasLocations;
        const char* locationId;
        const char* externalId;
        bool storeKnown;
        int storeRequests;
    };
    const Case cases[] = {
        {true, "L1", "-1", false, 1}, {true, "-1", "B7", false, 1}, {true, "-1", "-1", false, 0},
        {false, "L1", "B7", false, 0}, {true, "L1", "B7", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locationId) + "/" + c.externalId);
        s_http->Reset();
        TWOCOrderInterface::THooks hooks;
        hooks.HasStoreLocations = [&] { return c.hasLocations; };
        Make(hooks);
        TOrderDataLists lists;
        if (c.storeKnown)
            lists.stores.emplace_back();
        TReports sequence;
        lists.Load(*m_oi, sequence, c.locationId, c.externalId);
        Settle();
        EXPECT_EQ(sequence.Count, 1);
        EXPECT_EQ(Requests(s_http->Log(), "stores"), c.storeRequests);
    }
}

TEST_F(OrderInterfaceTest, CancelAllReroutesTheSequenceOnceAndTellsTheMainWindow)
{
    TOrderDataLists lists;
    TReports sequence;
    lists.Load(*m_oi, sequence);
    m_oi->CancelAll(1);
    EXPECT_TRUE(m_oi->IsAborted());
    Settle();
    // However late the workers began, the cancel stands when the cancel completion asks.
    EXPECT_TRUE(m_oi->IsAborted());
    EXPECT_EQ(sequence.Count, 0);
    EXPECT_EQ(m_cancelled.Count, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return m_mainWindow.Cancelled == 1; }));

    // The sequence is over: the next single operation reports to its own callback.
    TReports single;
    m_oi->GetCountryList(lists.countries, single.Callback());
    Settle();
    EXPECT_EQ(single.Count, 1);
    EXPECT_EQ(m_cancelled.Count, 1);
    EXPECT_EQ(sequence.Count, 0);
}

TEST_F(OrderInterfaceTest, RestoringTheSequenceCallbackUndoesTheCancelsRerouting)
{
    TOrderDataLists lists;
    TReports sequence;
    g_countryGate.Close();
    lists.Load(*m_oi, sequence);
    m_oi->CancelAll(1);
    m_oi->RestoreSequenceCallback();
    g_countryGate.Open();
    Settle();
    EXPECT_EQ(sequence.Count, 1);
    EXPECT_EQ(m_cancelled.Count, 0);

    // With nothing rerouted there is nothing to restore: the next operation keeps its own.
    m_oi->RestoreSequenceCallback();
    TReports single;
    m_oi->GetCountryList(lists.countries, single.Callback());
    Settle();
    EXPECT_EQ(single.Count, 1);
    EXPECT_EQ(sequence.Count, 1);
}

TEST_F(OrderInterfaceTest, CancelAllWithoutFlagLeavesTheReportToTheSequenceAndSilencesSingleOperations)
{
    TOrderDataLists lists;
    TReports sequence;
    lists.Load(*m_oi, sequence);
    m_oi->CancelAll(0);
    Settle();
    EXPECT_EQ(sequence.Count, 1);
    EXPECT_EQ(m_cancelled.Count, 0);

    TReports single;
    m_oi->GetCountryList(lists.countries, single.Callback());
    m_oi->CancelAll(0);
    Settle();
    EXPECT_EQ(single.Count, 0);
    EXPECT_EQ(m_cancelled.Count, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return m_mainWindow.Cancelled == 2; }));
}

TEST_F(OrderInterfaceTest, ACancelWithNothingRunningLeavesTheNextOperationItsCallback)
{
    m_oi->CancelAll(1);
    TWOCCountryList countries;
    TReports single;
    m_oi->GetCountryList(countries, single.Callback());
    Settle();
    EXPECT_EQ(single.Codes, std::vector<int32_t>{0});
    EXPECT_EQ(m_cancelled.Count, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return m_mainWindow.Cancelled == 1; }));
}

TEST_F(OrderInterfaceTest, ASecondProductUpdateWhileOneRunsStartsNothing)
{
    TProductItemList products;
    TReports first;
    TReports second;
    m_oi->UpdateProducts(products, true, false, {}, first.Callback());
    m_oi->UpdateProducts(products, true, false, {}, second.Callback());
    EXPECT_EQ(m_oi->ThreadCount(), 1);
    Settle();
    EXPECT_EQ(first.Codes, std::vector<int32_t>{0});
    EXPECT_EQ(second.Count, 0);
    EXPECT_FALSE(m_oi->ProductUpdateBusy());
    EXPECT_EQ(Requests(s_http->Log(), "prices"), 1);

    // Without download it runs at once in the caller's thread.
    TReports local;
    m_oi->UpdateProducts(products, false, false, {}, local.Callback());
    EXPECT_EQ(local.Codes, std::vector<int32_t>{0});
    EXPECT_EQ(m_oi->ThreadCount(), 0);
}

TEST_F(OrderInterfaceTest, ACancelDuringTheListRebuildLeavesTheRebuildToTheWorker)
{
    TProductItemList products;
    TReports update;
    TLabProtocol::ArticleCalls.store(0);
    g_articleGate.Close();
    m_oi->UpdateProducts(products, true, false, {}, update.Callback());
    ASSERT_TRUE(test::WaitUntil([] { return TLabProtocol::ArticleCalls.load() == 1; }, 60000));
    // The worker is rebuilding the list: the cancel does not start a second rebuild of the
    // same lists beside it (nor wait for it).
    m_oi->CancelAll(0);
    EXPECT_EQ(TLabProtocol::ArticleCalls.load(), 1);
    g_articleGate.Open();
    Settle();
    EXPECT_EQ(TLabProtocol::ArticleCalls.load(), 1);
    EXPECT_EQ(update.Count, 0); // the cancel cleared its callback
    EXPECT_FALSE(m_oi->ProductUpdateBusy());
}

TEST_F(OrderInterfaceTest, EndsHandledWhileTheCancelRebuildsTheProductListLeaveTheCancelSound)
{
    // The cancel rebuilds the product list in the main thread while the worker still downloads;
    // the rebuild may run pending events, and an end handled then removes and frees its thread:
    // another request's, or the product update's own.
    struct Case {
        const char* name;
        bool updateEndsMeanwhile;
    };
    const Case cases[] = {{"another request ends", false}, {"the product update ends", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pricesGate.Close();
        TProductItemList products;
        TReports update;
        m_oi->UpdateProducts(products, true, false, "G7", update.Callback());
        TWOCCountryList countries;
        TReports country;
        m_oi->GetCountryList(countries, country.Callback());
        bool endedMeanwhile = false;
        TLabProtocol::MainThreadRebuildGroup.clear();
        TLabProtocol::OnMainThreadRebuild = [&] {
            if (c.updateEndsMeanwhile) {
                g_pricesGate.Open();
                endedMeanwhile = test::WaitUntil([&] { return !m_oi->ProductUpdateBusy(); }, 60000);
            } else {
                endedMeanwhile = test::WaitUntil([&] { return country.Count > 0; }, 60000);
            }
        };
        m_oi->CancelAll(0);
        EXPECT_TRUE(endedMeanwhile);
        EXPECT_EQ(TLabProtocol::MainThreadRebuildGroup, "G7");
        g_pricesGate.Open();
        Settle();
        EXPECT_EQ(update.Count, 0);
        EXPECT_FALSE(m_oi->ProductUpdateBusy());
        ASSERT_TRUE(test::WaitUntil([&] { return m_mainWindow.Cancelled == 1; }));
        m_mainWindow.Cancelled = 0;
    }
}

TEST_F(OrderInterfaceTest, AFailingListRebuildInTheCancelStillCancelsEveryRequest)
{
    // The cancel comes from event handlers, which cannot take a failure: a rebuild that fails
    // is noted, and the request listed after the product update is cancelled all the same.
    g_pricesGate.Close();
    g_countryGate.Close();
    TProductItemList products;
    TReports update;
    m_oi->UpdateProducts(products, true, false, {}, update.Callback());
    TWOCCountryList countries;
    TReports country;
    m_oi->GetCountryList(countries, country.Callback());
    TLabProtocol::OnMainThreadRebuild = [] {
        throw EWOCException::CreateCode(kErrorIncompleteProduct, "LAB.Articles", "price model unreadable");
    };
    EXPECT_NO_THROW(m_oi->CancelAll(0));
    EXPECT_EQ(GetLastWOCError().Code, kErrorIncompleteProduct);
    g_pricesGate.Open();
    g_countryGate.Open();
    Settle();
    EXPECT_EQ(update.Count, 0);
    EXPECT_EQ(country.Count, 0);
    EXPECT_FALSE(m_oi->ProductUpdateBusy());
    ASSERT_TRUE(test::WaitUntil([&] { return m_mainWindow.Cancelled == 1; }));
}

TEST_F(OrderInterfaceTest, AnUpdatedExchangeSettingsFileIsReadAgainAndTheProtocolKeepsItsOwn)
{
    if (!IsXchgClassRegistered("oitest"))
        RegisterXchgClass("oitest", [] { return std::make_unique<TXchg>(); });
    const QString file = m_program.filePath(QStringLiteral("Data/XChg.dat"));
    const auto ids = [this] {
        QByteArrayList list;
        for (const std::shared_ptr<TXchg>& article : m_oi->Articles())
            list << article->Id;
        return list;
    };
    test::WriteFile(file, "<xchgdef><xchg type=\"oitest\" id=\"Prints.10\"/></xchgdef>");
    Make({});
    ASSERT_EQ(ids(), QByteArrayList({"Prints.10"}));
    const TXMLDocument* protocolDocument = m_oi->Protocol().Config;
    ASSERT_NE(protocolDocument, nullptr);

    // The online update brought a new file.
    test::WriteFile(file, "<xchgdef><xchg type=\"oitest\" id=\"Prints.10\"/><xchg type=\"oitest\" id=\"Prints.13\"/>"
                          "</xchgdef>");
    m_oi->ReadExchangeSettings();
    EXPECT_EQ(ids(), QByteArrayList({"Prints.10", "Prints.13"}));
    EXPECT_EQ(m_oi->ExchangeSettings()->DocumentElement().ChildCount(), 2);
    // The protocol was made with the first document, and it is still there to be read.
    EXPECT_EQ(m_oi->Protocol().Config, protocolDocument);
    EXPECT_EQ(protocolDocument->DocumentElement().ChildCount(), 1);

    // A file that is gone or no XML: the settings read before stay.
    for (const QByteArray& content : {QByteArray("<xchgdef><xchg"), QByteArray()}) {
        SCOPED_TRACE(content.isEmpty() ? "gone" : "broken");
        if (content.isEmpty())
            ASSERT_TRUE(QFile::remove(file));
        else
            test::WriteFile(file, content);
        m_oi->ReadExchangeSettings();
        EXPECT_EQ(ids(), QByteArrayList({"Prints.10", "Prints.13"}));
    }
}

TEST_F(OrderInterfaceTest, ARefusedOrderStartsNothing)
{
    int cleared = 0;
    TWOCOrderInterface::THooks hooks;
    hooks.CanPlaceOrder = [] { return false; };
    hooks.ClearCDOrderMark = [&] { ++cleared; };
    Make(hooks);
    TWOCOrder order;
    TReports reports;
    m_oi->CreateOnlineOrder(order, reports.Callback());
    m_oi->WriteOrderOnCD(order, false, reports.Callback());
    m_oi->CreateOPTOrderOffline(order, false, true, reports.Callback());
    EXPECT_EQ(m_oi->ThreadCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.Count, 0);
    EXPECT_EQ(cleared, 3);
    EXPECT_EQ(Requests(s_http->Log(), "order"), 0);
}

TEST_F(OrderInterfaceTest, DestroyingTheInterfaceDuringALongRequestReturnsAtOnce)
{
    // Ten minutes: far beyond the hang guard, so only a broken-off transfer lets the test end.
    s_http->SetAnswer("login", "<answer/>", "delay_ms=600000");
    TWOCUser user;
    TWOCPickupStoreList stores;
    TReports login;
    m_oi->UserLogin(user, stores, "-1", login.Callback());
    ASSERT_TRUE(test::WaitUntil([] { return Requests(s_http->Log(), "login") == 1; }, 60000));
    m_oi.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(login.Count, 0);
    EXPECT_FALSE(user.LoggedIn);
}

TEST_F(OrderInterfaceTest, DestroyingTheInterfaceServesTheMainThreadCallsOfItsWorkers)
{
    TWOCUser user;
    TReports question;
    TLabProtocol::QuestionAsked.store(false);
    m_oi->GetUserSecurityQuestion(user, question.Callback());
    ASSERT_TRUE(test::WaitUntil([] { return TLabProtocol::QuestionAsked.load(); }, 60000));
    m_oi.reset();
    EXPECT_EQ(user.SecurityQuestion, "asked in the main thread");
    QCoreApplication::processEvents();
    EXPECT_EQ(question.Count, 0);
}

TEST_F(OrderInterfaceTest, TheOrderTrackerGetsTheEncodedIdAndValue)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const TSettingsListSource settings(m_app.Settings);
    m_app.Settings.SetValue("order_tracker_url", s_http->Url("/tracker?id=ORDERID&value=ORDERVALUE"));
    NotifyOrderTracker(settings, "A 1&x=2", 12.5);
    QLocale::setDefault(before);
    const QByteArray log = s_http->Log();
    EXPECT_TRUE(log.contains("GET /tracker?id=A%201%26x%3D2&value=12%2C5\n")) << log.toStdString();

    // No address set: nothing is sent.
    s_http->Reset();
    m_app.Settings.SetValue("order_tracker_url", {});
    NotifyOrderTracker(settings, "A1", 1);
    EXPECT_FALSE(s_http->Log().contains("/tracker"));
}

} // namespace
} // namespace woc
