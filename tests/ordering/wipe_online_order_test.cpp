// The WIPE online order against the demo lab server (a real process on 127.0.0.1, over TLS),
// which checks each declared order, lists the files it lacks and finishes only a complete, paid
// order: sequences with a login between them, the upload driven by the server's list with the
// resume file kept, the payment page messages, a refused payment, a cancel while the payment
// page waits, and a listed name outside the order folder. Also the names the upload accepts and
// the choice of a sequence's shipping charges.
#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/cart_file_support.h"
#include "app/order/order_resume.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "ordering/wipe/payment_page_message.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_shop_model.h"
#include "ordering/wipe/wipe_unit.h"
#include "ordering/wipe/wipe_uploadctrl_info.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "tests/common/test_util.h"
#include "tests/ordering/lab_server_process.h"
#include "tests/ordering/wipe_order_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace woc {
namespace {

// The same account goes into the order's user record in SetUp, is sent by LogIn() and serves as
// the e-mail address of the separate account data, so a change here keeps the three in step.
constexpr char kCustomer[] = "anna.berg@example.com";
constexpr char kCustomerPassword[] = "Sommer2026";

// Collects message 1185; with a cancel target it cancels when the page is first shown.
class TPaymentPageSpy : public QObject {
public:
    // Runs when Qt dispatches a posted message on the thread this object lives in, not when the
    // order code posts it. Whatever is not a payment page message goes on to QObject::event, so
    // Qt's own events keep working.
    bool event(QEvent* e) override
    {
        if (auto* message = dynamic_cast<TPaymentPageMessage*>(AsWOCMessage(e, kPaymentPageMessage))) {
            // Arrival order is kept because the tests compare sequences. They read a first member
            // of 1 as "page shown" and 0 as "page closed"; the second member is the address of the
            // page.
            Messages.push_back({message->WParam, message->URL});
            // The cancel comes from the thread that serves the events while CreateOnlineOrder
            // waits on another one, as when a customer closes the page.
            if (CancelTarget && message->WParam == 1)
                CancelTarget->SetCancelled(true);
            return true;
        }
        return QObject::event(e);
    }
    std::vector<std::pair<intptr_t, QByteArray>> Messages;
    // Not owned; null means the spy records and does not cancel.
    TProtocol* CancelTarget = nullptr;
};

// Runs one order per test through m_wipe and then asks the server, over its control addresses,
// what it saw: the actions, the uploads and the orders. The server object is static, so SetUp has
// to bring it back to a known state before a test counts anything.
class WIPEOnlineOrderTest : public test::TWIPEServerTest {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, so TearDown
        // has to cope with members that were not set up yet.
        ASSERT_TRUE(s_server->Started());
        ASSERT_TRUE(m_dir.isValid());
        // The tests compare exact counts of actions and uploads, so entries left by an earlier
        // test would make them fail.
        Control("/wipe/control/reset");
        Control("/wipe/control/orders/reset");
        ClearWIPEProcessObjects();
        // The order code finds its receiver by name, so registering the spy under the main
        // window's name brings the payment page messages to it. The registration is a plain
        // pointer to a member and has to be withdrawn in TearDown.
        SetNamedReceiver(kMainWindowReceiverName, &m_mainWindow);
        SetPicturePreparer(&m_preparer);
        m_app = std::make_unique<test::TCartTestApp>();
        m_app->App.ClientID = "C0FFEE42";
        TProductItem* product = m_app->Find("Prints.10");
        m_article.Width = 152;
        m_article.Height = 102;
        m_article.ProductID = 1010;
        // The product gets a plain pointer to a fixture member. m_article is declared after m_app
        // and would be destroyed before it, which is why TearDown resets m_app explicitly.
        product->Xchg = &m_article;
        m_settings = TXMLDocument::Parse("<xchgdef><protocol_config type=\"wipe\" version=\"1.4\"><servers>"
                                         "<server service_url=\"" + s_server->Url("/wipe/service") +
                                         "\" upload_url=\"" + s_server->Url("/wipe/upload") +
                                         "\"/></servers><operator id=\"4711\" locale=\"de_DE\"/>"
                                         "</protocol_config></xchgdef>");
        // The document is a member declared before m_wipe, so it is still there for as long as
        // m_wipe is.
        m_wipe.Initialize(m_settings.get());
        // Keeps the payment tests short: the answers 203, 203, 0 need two waits, about 40 ms
        // together.
        m_wipe.PaymentPollIntervalMs = 20;
        // A shop without "wipe" prices: its orders go under "default".
        SetCurrentWIPEShopModel(std::make_shared<TWIPEXchgShopModel>(std::make_shared<wipe::TShopModel>()));

        // The order points at the fixture's cart, so items that AddPrints adds after SetUp are
        // part of it.
        m_order.Cart = &m_cart;
        m_order.OnlineOrder = true;
        m_order.OrderFolder = m_dir.filePath(QStringLiteral("order"));
        // The value counts days from 30.12.1899: 1.1.2026 is 46023, and 345 days more give 46368.
        m_order.OrderDate = 46368; // 12.12.2026
        m_order.DeliveryType = dtPostalDelivery;
        m_order.ShippingCharges.DeliveryType = dtPostalDelivery;
        // Goes together with OnlineOrder above; the disc test changes both.
        m_order.ShippingCharges.PriceModelKind = kPriceModelOnline;
        // Payment by bill is the default of the fixture; the payment page and card tests replace
        // it before they order.
        m_order.PaymentInfo.PaymentType = kPaymentBill;
        m_order.User.Login = kCustomer;
        m_order.User.Password = kCustomerPassword;
        TWOCUserAddress billing;
        billing.FirstName = "Anna";
        billing.LastName = "Berg";
        billing.Street = "Lindenweg 12";
        billing.ZipCode = "50667";
        billing.City = "Koeln";
        billing.CountryIsoCode = "DE";
        m_order.User.Addresses.push_back(billing);
    }
    void TearDown() override
    {
        // The hooks are process-wide and hold pointers to members of this fixture, so they are
        // withdrawn before those members are destroyed.
        SetPicturePreparer(nullptr);
        SetCurrentWIPEShopModel({});
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
        ClearWIPEProcessObjects();
        m_app.reset();
    }

    // The text ends with a line break, so the list ends with an empty entry: "login\nstartOrder\n"
    // gives three entries. Counting or searching for a name is not affected, but last() is not the
    // last action.
    static QList<QByteArray> Actions() { return Get("/wipe/control/actions").split('\n'); }
    // The body of the last logged WIPE request of the action.
    static QByteArray RequestBody(const QByteArray& action)
    {
        // Takes one log line per request, with the body stored under the same index: three lines
        // give the indices 2, 1, 0, searched from the newest. An empty log starts at -1 and skips
        // the loop.
        const int count = static_cast<int>(s_server->Log().count('\n'));
        for (int i = count - 1; i >= 0; --i) {
            const QByteArray body = s_server->Body(i);
            // The quotes belong to the search, so an action whose name merely begins with the
            // wanted one does not match.
            if (body.contains(QByteArray("action=\"" + action + "\"")))
                return body;
        }
        // No such request gives an empty body, so a test that looks for content in it fails.
        return {};
    }

    // Adds one print item per picture, all in the given sequence. Calls add up, so a test can fill
    // several sequences one after the other.
    void AddPrints(int count, int32_t sequence = 0)
    {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<TPrintCartItemData>();
            item->SetProduct(m_app->Find("Prints.10"));
            // The number comes from the cart and not from i, so a second call does not overwrite
            // the pictures of the first: one print and then two give p0, p1 and p2.
            const QString picture =
                test::WriteJpeg(m_dir.filePath(QStringLiteral("p%1.jpg").arg(m_cart.Count())));
            item->GetFirstPictureDef()->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault,
                                                            false);
            item->SetFitting(pfoCut);
            item->Quantity = 1;
            item->OrderSequence = sequence;
            // AddItem takes a reference to a pointer of the base type, and a unique_ptr of the
            // derived type does not bind to that, so ownership moves through this variable first.
            std::unique_ptr<TCartItemData> owned = std::move(item);
            m_cart.AddItem(owned, false);
        }
    }
    void LogIn() { m_wipe.UserLogin(kCustomer, kCustomerPassword, false); }
    // Lets the posted messages arrive.
    void Deliver() { QCoreApplication::sendPostedEvents(&m_mainWindow); }

    // Declared first and so destroyed last: the pictures and the order folder are there until the
    // other members are gone.
    QTemporaryDir m_dir;
    test::TPagesInstalled m_pages;
    std::unique_ptr<test::TCartTestApp> m_app;
    TWIPEXchgArticle m_article;
    std::unique_ptr<TXMLDocument> m_settings;
    test::TStubPreparer m_preparer;
    TPaymentPageSpy m_mainWindow;
    TCart m_cart{nullptr, 1, 0, false};
    TWOCOrder m_order;
    // Declared last and so destroyed first, while the settings, the cart and the order it was
    // given still exist.
    test::TSequenceWIPE m_wipe;
};


// Sequence 0 has one picture and sequence 1 has two. The server's action list has to show start to
// finish of the first order, then a login, then the second order, and a closed session at the end.
TEST_F(WIPEOnlineOrderTest, EachSequenceIsStartedUploadedAndFinishedWithALoginBetween)
{
    m_cart.CompoundOrders = 1;
    m_cart.SequenceCount = 2; // as the order pages' cart calculation left it
    // The protocol object is told the count as well as the cart, since no order page does either
    // here.
    m_wipe.Sequences = 2;
    AddPrints(1, 0);
    AddPrints(2, 1);
    LogIn();
    m_wipe.CreateOnlineOrder(m_order);

    ASSERT_EQ(m_order.OrderIdList.size(), 2);
    EXPECT_NE(m_order.OrderIdList[0], m_order.OrderIdList[1]);
    // After several sequences OrderId holds the ID of the last one; the complete set is in
    // OrderIdList.
    EXPECT_EQ(QString::fromUtf8(m_order.OrderId), m_order.OrderIdList[1]);

    const QList<QByteArray> actions = Actions();
    const qsizetype firstFinish = actions.indexOf("finishOrder");
    const qsizetype secondStart = actions.lastIndexOf("startOrder");
    // indexOf gives -1 for a missing entry, which would make the range taken by mid() below
    // meaningless, so the test stops here.
    ASSERT_GE(firstFinish, 0);
    EXPECT_EQ(actions.count("startOrder"), 2);
    EXPECT_EQ(actions.count("finishOrder"), 2);
    EXPECT_GT(secondStart, firstFinish);
    // The range runs from the first finish up to, but not including, the second start. With the
    // finish at 5 and the start at 8 it covers the entries 5 to 7.
    EXPECT_TRUE(actions.mid(firstFinish, secondStart - firstFinish).contains("login"));
    EXPECT_EQ(actions.last(), QByteArray()); // the list ends with a line break
    // The last entry is the empty one, so the last action stands one place before it.
    EXPECT_EQ(actions[actions.size() - 2], QByteArray("closeSession"));

    // Each sequence sent its own pictures on its own session.
    const QList<QByteArray> uploads = Get("/wipe/control/uploads").trimmed().split('\n');
    // One line per received file, "<session> <name> <size>". The first line is the picture of
    // sequence 0, the next two are those of sequence 1.
    ASSERT_EQ(uploads.size(), 3);
    EXPECT_NE(uploads[0].split(' ')[0], uploads[1].split(' ')[0]);
    EXPECT_EQ(uploads[1].split(' ')[0], uploads[2].split(' ')[0]);
    EXPECT_TRUE(m_order.PictureErrors.isEmpty()); // sent with finishOrder
}

// Follows three files through one order: the server names them, they arrive in that order, and the
// resume file ends with the same session and a full count.
TEST_F(WIPEOnlineOrderTest, TheServerListDrivesTheUploadAndTheResumeFileFollowsIt)
{
    AddPrints(3);
    // The resume file keeps the shipping fee the order pages showed, not the single charge the
    // cart calculation chose.
    m_order.ShippingCharges.Price = 1.5f;
    TWOCShippingCharges postal;
    postal.PriceModelKind = kPriceModelOnline;
    postal.DeliveryType = dtPostalDelivery;
    postal.Price = 4.9f;
    // A copy that differs in delivery type and price, so the resume fee can match by delivery type
    // alone. The order is postal, which makes 4.9 the expected fee rather than 0.5 from the list
    // or 1.5 from the single charge.
    TWOCShippingCharges pickup = postal;
    pickup.DeliveryType = dtPickupAtStore;
    pickup.Price = 0.5f;
    m_order.ShippingChargesList = {pickup, postal};
    LogIn();
    m_wipe.CreateOnlineOrder(m_order);
    ASSERT_EQ(m_order.OrderIdList.size(), 1);

    const QList<QByteArray> actions = Actions();
    EXPECT_EQ(actions.count("getOrderResumeInfo"), 2); // three files, then none
    const QList<QByteArray> uploads = Get("/wipe/control/uploads").trimmed().split('\n');
    ASSERT_EQ(uploads.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QList<QByteArray> fields = uploads[i].split(' ');
        ASSERT_EQ(fields.size(), 3);
        EXPECT_EQ(fields[0].size(), 32); // the session
        EXPECT_EQ(fields[1], "File_" + QByteArray::number(i) + ".jpg");
        // The stub preparation writes files of one fixed size, so a truncated upload would show as
        // a different number.
        EXPECT_EQ(fields[2], QByteArray::number(test::TStubPreparer::kSize));
    }
    const TWOCOrderResume resume = TWOCOrderResume::CreateFromFolder(m_order.OrderFolder + QLatin1Char('/'));
    // Done and total agree because the resume file was brought up to date through the last file.
    EXPECT_EQ(resume.DoneQuantity, 3);
    EXPECT_EQ(resume.TotalQuantity, 3);
    EXPECT_EQ(resume.SessionId, uploads[0].split(' ')[0]);
    EXPECT_FLOAT_EQ(resume.ShippingFee, 4.9f);
}

// The server answers the status question with 203 twice and then with 0. Each 203 shows the page
// and the 0 closes it, which gives the three messages 1, 1, 0.
TEST_F(WIPEOnlineOrderTest, APendingPaymentShowsThePageUntilTheStatusIsSettled)
{
    AddPrints(1);
    m_order.PaymentInfo.PaymentType = 8; // paid on the provider's page
    Control("/wipe/control/payment?statuses=203,203,0");
    LogIn();
    m_wipe.CreateOnlineOrder(m_order);
    // The messages are posted to the spy, so those still queued when the order returns have to be
    // dispatched before they are counted.
    Deliver();
    ASSERT_EQ(m_mainWindow.Messages.size(), 3u);
    EXPECT_EQ(m_mainWindow.Messages[0].first, 1);
    EXPECT_EQ(m_mainWindow.Messages[1].first, 1);
    EXPECT_EQ(m_mainWindow.Messages[2].first, 0);
    EXPECT_TRUE(m_mainWindow.Messages[0].second.startsWith(s_server->Url("/wipe/payment/")));
    EXPECT_EQ(m_order.OrderIdList.size(), 1);
    // The page comes before the upload (popup location 0).
    const QList<QByteArray> actions = Actions();
    // Compares the last status question with the first request for the file list, so no part of
    // the upload may start while the payment is open. A missing getOrderResumeInfo gives -1 and
    // fails as well.
    EXPECT_LT(actions.lastIndexOf("getPaymentStatus"), actions.indexOf("getOrderResumeInfo"));
}

// The code and the text the server gives for the refusal have to reach the caller unchanged.
TEST_F(WIPEOnlineOrderTest, ARefusedPaymentFailsTheOrderWithTheServersCodeAndText)
{
    AddPrints(1);
    m_order.PaymentInfo.PaymentType = 8;
    Control("/wipe/control/payment?statuses=302", "Payment refused by the provider");
    LogIn();
    try {
        m_wipe.CreateOnlineOrder(m_order);
        // Without this an order that went through would skip the catch block and its checks.
        FAIL() << "the order succeeded";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 302);
        EXPECT_EQ(e.Error().Detail, QByteArray("Payment refused by the provider"));
    }
    EXPECT_FALSE(Actions().contains("finishOrder"));
    // An ID enters the list for a finished order, so a refused one leaves it empty.
    EXPECT_TRUE(m_order.OrderIdList.isEmpty());
    Deliver();
    ASSERT_FALSE(m_mainWindow.Messages.empty());
    // The page must not stay open after a failure, so the last message is the closing one on this
    // path too.
    EXPECT_EQ(m_mainWindow.Messages.back().first, 0); // the page is closed
}

// The order runs on a worker thread because the cancel has to come in while CreateOnlineOrder is
// still waiting for the payment.
TEST_F(WIPEOnlineOrderTest, ACancelWhileThePaymentPageWaitsEndsTheOrderWithCodeFive)
{
    AddPrints(1);
    m_order.PaymentInfo.PaymentType = 8; // the server answers 203 until paid
    LogIn();
    m_mainWindow.CancelTarget = &m_wipe;
    std::atomic<bool> done{false};
    int32_t code = 0;
    std::thread worker([&] {
        try {
            m_wipe.CreateOnlineOrder(m_order);
        } catch (const EWOCException& e) {
            // Caught inside the thread, since an exception that leaves a thread function ends the
            // process. The plain integer is read after the join, which makes the value visible to
            // the test's thread.
            code = e.Code();
        }
        done = true;
    });
    // The wait has to serve this thread's events: the spy lives here, and its event() is what sets
    // the cancel.
    const bool ended = test::WaitUntil([&] { return done.load(); }, 60000);
    // Joined before the first assertion: an ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    test::JoinServing(worker, [&] { return done.load(); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, kErrorOrderCancelled);
    Deliver();
    ASSERT_FALSE(m_mainWindow.Messages.empty());
    EXPECT_EQ(m_mainWindow.Messages.back().first, 0);
    EXPECT_FALSE(Actions().contains("finishOrder"));
}

// Holds the first of three files at the server, opens the cancel question, lets that file arrive
// and answers "Yes". One file at the server and no finished order is the expected end.
TEST_F(WIPEOnlineOrderTest, TheCancelQuestionHoldsTheUploadAndYesLeavesNoFinishedOrder)
{
    AddPrints(3);
    LogIn();
    PostUploadProgress(kUploadProgressEnd, {}); // no record of an earlier upload
    // The first file waits at the lab until the question is open.
    Control("/wipe/control/upload_gate?open=0");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            m_wipe.CreateOnlineOrder(m_order);
        } catch (const EWOCException&) {
            // an aborted order may end with its code; what counts is what the lab has
        }
        done = true;
    });
    // The upload page's Cancel button calls the upload's cancel from its progress record.
    ASSERT_TRUE(test::WaitUntil([] { return bool(GetUploadProgressData().OnCancel); }, 60000));
    // The customer cancels while the first file is on its way, not before it left.
    ASSERT_TRUE(test::WaitUntil([] { return Get("/wipe/control/upload_gate").trimmed() == "1"; }, 60000));
    bool held = false;
    // Starts at -1, a count the server cannot give, so a question that was never asked fails the
    // comparison with 1 below.
    qsizetype uploadsAtAnswer = -1;
    m_wipe.OnConfirmCancel = [&](int32_t) {
        // While the customer reads the question the file on its way arrives; then the upload
        // waits for the answer instead of going on behind the question.
        Control("/wipe/control/upload_gate?open=1");
        // Held means that the upload has reached the point of going on and waits there for the
        // answer.
        held = test::WaitUntil([&] { return m_wipe.HeldTransfers() == 1; }, 60000);
        uploadsAtAnswer = Get("/wipe/control/uploads").count('\n');
        m_wipe.Aborted.store(true); // "Yes": the order interface cancels everything
    };
    GetUploadProgressData().OnCancel(nullptr);
    const bool ended = test::WaitUntil([&] { return done.load(); }, 60000);
    test::JoinServing(worker, [&] { return done.load(); });
    ASSERT_TRUE(ended);
    EXPECT_TRUE(held);
    EXPECT_EQ(uploadsAtAnswer, 1);
    // Read after the worker has ended, when nothing more can be sent: still one file of the three.
    EXPECT_EQ(Get("/wipe/control/uploads").count('\n'), uploadsAtAnswer) << "nothing was sent after the answer";
    EXPECT_FALSE(Actions().contains("finishOrder"));
    EXPECT_TRUE(m_order.OrderIdList.isEmpty());
}

// From the order folder "../../x" leads two levels up, out of the test's own folder as well. The
// list also names two proper files, and neither may be sent, so the names are checked before the
// first upload.
TEST_F(WIPEOnlineOrderTest, AListedNameOutsideTheOrderFailsBeforeAnythingIsSent)
{
    AddPrints(2);
    Control("/wipe/control/resume_extra", "../../x");
    LogIn();
    try {
        m_wipe.CreateOnlineOrder(m_order);
        FAIL() << "the order succeeded";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUploadFailed);
    }
    EXPECT_EQ(Get("/wipe/control/uploads"), QByteArray());
    EXPECT_FALSE(Actions().contains("finishOrder"));
}

// An operator with separate account data takes an order without a login when the order names
// the account; without that data the lab still refuses an order nobody logged in for.
TEST_F(WIPEOnlineOrderTest, SeparateAccountDataStandInForTheLoginOfAnOperatorThatSupportsThem)
{
    // Same settings as in SetUp except for supports_useracc_alt_data, which lets the order name
    // its account itself.
    m_settings = TXMLDocument::Parse("<xchgdef><protocol_config type=\"wipe\" version=\"1.4\"><servers>"
                                     "<server service_url=\"" + s_server->Url("/wipe/service") +
                                     "\" upload_url=\"" + s_server->Url("/wipe/upload") +
                                     "\"/></servers><operator id=\"4711\" locale=\"de_DE\" "
                                     "supports_useracc_alt_data=\"true\"/></protocol_config></xchgdef>");
    m_wipe.Initialize(m_settings.get());
    AddPrints(2);
    m_order.User.Login.clear();
    m_order.User.Password.clear();
    m_wipe.CreateSession(false, false); // a session nobody logged in on
    // First attempt, with neither a login nor account data. It has to fail and leave no ID, so the
    // single ID after the second attempt belongs to that one.
    EXPECT_ANY_THROW(m_wipe.CreateOnlineOrder(m_order));
    EXPECT_TRUE(m_order.OrderIdList.isEmpty());

    m_order.AccountAltData.GUID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    m_order.AccountAltData.EMailAddress = kCustomer;
    m_wipe.CreateOnlineOrder(m_order);
    ASSERT_EQ(m_order.OrderIdList.size(), 1);
    // "<session> <order id> <positions> <files> <received>": finished with both files there.
    const QList<QByteArray> orders = Get("/wipe/control/orders").trimmed().split('\n');
    // The last line is taken because the refused attempt may have left a line of its own before
    // it.
    const QList<QByteArray> finished = orders.last().split(' ');
    ASSERT_EQ(finished.size(), 5);
    EXPECT_EQ(QString::fromUtf8(finished[1]), m_order.OrderIdList[0]);
    EXPECT_EQ(finished[3], "2");
    EXPECT_EQ(finished[4], "2");
}

TEST_F(WIPEOnlineOrderTest, CardDataGoToTheServerButNotIntoTheProtocolLog)
{
    QTemporaryDir logFolder;
    // Points the temporary folder at logFolder, so the debug settings and the log of this test
    // stay apart from others. It is declared after logFolder and so ends before the folder is
    // removed.
    const test::TTempFolderOverride temp(logFolder.path());
    test::LoadDebugConfigText(logFolder.path(), "EnableProtocolLog=1\n");
    ASSERT_TRUE(IsProtocolLogEnabled());
    AddPrints(1);
    m_order.PaymentInfo.PaymentType = kPaymentCreditCard;
    m_order.CreditCardData.Brand = "7";
    m_order.CreditCardData.Holder = "Anna Berg";
    m_order.CreditCardData.Number = "4111111111111111";
    m_order.CreditCardData.ValidationCode = "737";
    m_order.CreditCardData.ValidMonth = "03";
    m_order.CreditCardData.ValidYear = "2029";
    LogIn();
    m_wipe.CreateOnlineOrder(m_order);
    EXPECT_EQ(m_order.OrderIdList.size(), 1);

    QFile file(GetProtocolLogFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // The debug settings are process-wide; they are put back as soon as the log has been read,
    // before the checks.
    ResetDebugConfig();
    // Shows that the log really holds this order; without it the two checks for absent card data
    // would also pass on an empty file.
    EXPECT_TRUE(log.contains("action=\"startOrder\""));
    EXPECT_TRUE(log.contains("<ccCode>***</ccCode>"));
    EXPECT_FALSE(log.contains("4111111111111111"));
    // Searched with the brackets around it, since three digits alone could turn up by chance in a
    // size or a session.
    EXPECT_FALSE(log.contains(">737<"));
}

// The brand is sent as a number, such as "7" in the test above. A word cannot be converted, and
// that has to come out before startOrder, so that the server holds no declared order without a
// payment.
TEST_F(WIPEOnlineOrderTest, ACardBrandThatIsNoNumberFailsBeforeTheOrderIsDeclared)
{
    AddPrints(1);
    m_order.PaymentInfo.PaymentType = kPaymentCreditCard;
    m_order.CreditCardData.Brand = "Visa";
    LogIn();
    EXPECT_THROW(m_wipe.CreateOnlineOrder(m_order), EWOCException);
    EXPECT_FALSE(Actions().contains("startOrder"));
}

TEST_F(WIPEOnlineOrderTest, ADiscOrderIsDeclaredAndFinishedWithoutUploadAndKeepsItsSession)
{
    AddPrints(2);
    // A disc order needs three settings together: the order's flag, the price model of its charges
    // and WritingCD of the protocol object.
    m_order.OnlineOrder = false;
    m_order.ShippingCharges.PriceModelKind = kPriceModelCD;
    m_wipe.WritingCD = true;
    LogIn();
    m_wipe.CreateOnlineOrder(m_order);
    m_wipe.WritingCD = false;
    EXPECT_EQ(m_order.OrderIdList.size(), 1);
    QList<QByteArray> actions = Actions();
    // Drops the empty entry after the final line break, so that last() below is a real action.
    actions.removeAll(QByteArray());
    EXPECT_FALSE(actions.contains("getOrderResumeInfo"));
    EXPECT_EQ(actions.last(), QByteArray("finishOrder")); // the disc writer goes on on the session
    EXPECT_EQ(Get("/wipe/control/uploads"), QByteArray());
    EXPECT_TRUE(RequestBody("startOrder").contains("<priceModelID>wipe_cd</priceModelID>"));
}

// The upload list shares the file records of the server's answer and hands them out in order. It
// works without a server.
TEST(WIPEUploadList, SharesTheAnswersFilesAndCountsTheirBytes)
{
    wipe::TFileArray files;
    for (uint32_t size : {100u, 250u}) {
        auto file = std::make_shared<wipe::TFile>();
        file->filesize = size;
        files.push_back(file);
    }
    TWIPEUploadctrlInfo list;
    // Set before the files are assigned, to show that a new list counts its total afresh and
    // leaves the bytes already sent alone.
    list.DoneBytes = 7;
    list.AssignFiles(files);
    files.clear(); // the answer goes; the list keeps the records
    // 100 + 250 bytes.
    EXPECT_EQ(list.TotalBytes, 350u);
    EXPECT_EQ(list.DoneBytes, 7u);
    ASSERT_TRUE(list.HasMoreFiles());
    EXPECT_EQ(list.NextFile()->filesize, 100u);
    EXPECT_EQ(list.NextFile()->filesize, 250u);
    EXPECT_FALSE(list.HasMoreFiles());
    // Reading past the end gives null rather than starting again.
    EXPECT_EQ(list.NextFile(), nullptr);
    list.AssignFiles({});
    EXPECT_FALSE(list.HasMoreFiles());
}

// One print in the cart makes "Prints" the only product group whose charges count. The table runs
// the choice once with a candidate dearer than the current charge and once without.
TEST(WIPESequenceCharges, TheDearestQualifyingChargeOfTheSequencesGroupsWins)
{
    test::TPagesInstalled pages;
    test::TCartTestApp app;
    TCart cart(nullptr, 1, 0, false);
    auto item = std::make_unique<TPrintCartItemData>();
    item->SetProduct(app.Find("Prints.10"));
    std::unique_ptr<TCartItemData> owned = std::move(item);
    cart.AddItem(owned, false);

    const auto charge = [](const char* group, float price, TDeliveryType delivery = dtPostalDelivery,
                           int32_t kind = kPriceModelOnline) {
        TWOCShippingCharges charges;
        charges.ProductGroupId = group;
        charges.Price = price;
        charges.DeliveryType = delivery;
        charges.PriceModelKind = kind;
        return charges;
    };
    struct Case {
        float Current;
        float Expected;
    };
    // From 5.00 the choice rises to 5.90, the dearest charge that fits. From 6.00 it stays,
    // because a cheaper candidate does not replace a dearer current charge.
    for (const Case c : {Case{5.00f, 5.90f}, Case{6.00f, 6.00f}}) {
        SCOPED_TRACE(c.Current);
        TWOCOrder order;
        order.Cart = &cart;
        order.OnlineOrder = true;
        order.DeliveryType = dtPostalDelivery;
        order.ShippingCharges = charge("Prints", c.Current);
        // 4.90 and 5.90 qualify. The dearer ones each miss one condition: 9.90 has another product
        // group, 7.50 another delivery type and 8.00 another price model, so ignoring any
        // condition would change the result.
        order.ShippingChargesList = {charge("Prints", 4.90f), charge("Prints", 5.90f), charge("Books", 9.90f),
                                     charge("Prints", 7.50f, dtPickupAtStore), charge("Prints", 8.00f,
                                                                                       dtPostalDelivery, kPriceModelCD)};
        TWIPE wipe;
        wipe.SelectSequenceCharges(order);
        EXPECT_FLOAT_EQ(order.ShippingCharges.Price, c.Expected);
    }
}

} // namespace
} // namespace woc
