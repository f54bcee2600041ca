// The WIPE protocol object against the demo lab server's WIPE side (a real process on 127.0.0.1,
// over TLS): answer codes, sessions and the server's notice, logins, the dummy-account login,
// the user data on the wire, the country list and what the protocol log keeps.
#include "app/core/woc_app.h"
#include "app/main/order_workflow_host.h"
#include "app/order/order_workflow.h"
#include "app/order/store_location.h"
#include "foundation/files/path_macros.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/base/woc_order_interface.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_unit.h"
#include "tests/common/test_util.h"
#include "tests/ordering/lab_server_process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace woc {
namespace {

// Drives the protocol object through real requests and checks both what the caller gets and what
// the server saw. One server process serves the whole suite, and SetUp resets it and clears the
// client's process-wide objects, so no test depends on an earlier one. Tests steer the server
// through its /wipe/control addresses, which set faults and notices and report the served actions,
// or through canned answers. Failures arrive as EWOCException, where the code tells what went
// wrong and the source tag which method raised it. Login, user data and country calls depend on
// the session that CreateSession or a login stores.
constexpr char kCustomer[] = "anna.berg@example.com";
// Belongs to the account the lab server already has; the login tests expect success with this
// pair, so it must match the server's demo data.
constexpr char kCustomerPassword[] = "Sommer2026";
// Stands in the dummy_account_password setting, and the log test searches for it by value.
constexpr char kSharedPassword[] = "Demo-Shared-7Q";

// Collects the server notices the main window is sent (message 1190).
class TNoticeSpy : public QObject {
public:
    // Takes the notice message itself and hands all other events to QObject, so normal event
    // handling goes on.
    bool event(QEvent* e) override
    {
        if (TWOCMessage* message = AsWOCMessage(e, kServerNoticeMessage)) {
            // WParam carries the address of a QByteArray that belongs to the sender, so the text
            // is copied here and the pointer is not kept.
            Notices.push_back(*reinterpret_cast<const QByteArray*>(message->WParam));
            // Once false, the flag stays false: a single delivery on a thread other than the spy's
            // own is enough to fail the check.
            OnMainThread = OnMainThread && QThread::currentThread() == thread();
            return true;
        }
        return QObject::event(e);
    }
    std::vector<QByteArray> Notices;
    bool OnMainThread = true;
};

// Builds a record with one billing address and no mark for a separate shipping address. The umlaut
// in the last name sends a non-ASCII value through the requests, and the house number is part of
// the street, as a customer would type it.
TWOCUser NewCustomer(const QByteArray& address)
{
    TWOCUser user;
    user.Login = address;
    user.Password = "Fruehling!9";
    TWOCUserAddress billing;
    billing.Salutation = "Herr";
    billing.FirstName = "Jonas";
    billing.LastName = WideToUtf8(QStringLiteral("Kr\u00e4mer"));
    billing.Street = "Am Markt 3a";
    billing.ZipCode = "20095";
    billing.City = "Hamburg";
    billing.CountryIsoCode = "DE";
    billing.Phone = "040 555";
    user.Addresses.push_back(billing);
    return user;
}

class WIPEProtocolTest : public ::testing::Test {
protected:
    // The certificate has to be known before the first request, since the server is reached over
    // TLS with a certificate of its own. If the process did not start, nothing is asserted here;
    // SetUp then fails for each test.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<test::TLabServerProcess>(true);
        if (s_server->Started())
            SetINATrustedCertificates(s_server->CertificatePem());
        InitializeWIPEUnit();
    }
    static void TearDownTestSuite()
    {
        // Undoes the set-up before the server goes: the unit is finalised and the list of trusted
        // certificates emptied, so later suites in the same process do not inherit them.
        FinalizeWIPEUnit();
        SetINATrustedCertificates({});
        s_server.reset();
    }

    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, so no test runs against a server that
        // is not there.
        ASSERT_TRUE(s_server->Started());
        ASSERT_TRUE(m_temp.isValid());
        m_tempOverride = std::make_unique<test::TTempFolderOverride>(m_temp.path());
        // Makes the server drop its sessions and begin a new list of actions, which the tests
        // comparing whole action sequences rely on.
        Control("/wipe/control/reset");
        // The current session and user data belong to the process and not to m_wipe. Left over
        // from an earlier test, they would let CreateSession(false, ...) keep a session the reset
        // server no longer knows.
        ClearWIPEProcessObjects();
        SetNamedReceiver(kMainWindowReceiverName, &m_mainWindow);
        m_app.ClientID = "C0FFEE42";
        // Service and upload address are put together at run time because the server listens on a
        // free port. Operator 4711 and locale de_DE are the values the first test reads back from
        // the protocol object.
        m_settings = TXMLDocument::Parse("<xchgdef><protocol_config type=\"wipe\" version=\"1.4\"><servers>"
                                         "<server service_url=\"" + s_server->Url("/wipe/service") +
                                         "\" upload_url=\"" + s_server->Url("/wipe/upload") +
                                         "\"/></servers><operator id=\"4711\" locale=\"de_DE\"/>"
                                         "</protocol_config></xchgdef>");
        m_wipe.Initialize(m_settings.get());
    }
    void TearDown() override
    {
        // The receiver is a member of this fixture and must be unregistered before it is
        // destroyed, or the name would lead to a dead object.
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
        ClearWIPEProcessObjects();
        // Log switches and path macros also outlive the test. A macro left behind would point into
        // the temporary folder that is removed with m_temp.
        ResetDebugConfig();
        ClearPathMacros();
    }

    // Posts to a control address of the server and ignores the reply, so a mistyped path shows up
    // as a failing expectation later in the test and not here.
    static void Control(const QByteArray& path, const QByteArray& body = {})
    {
        GetINA()->PostXML(s_server->Url(path), body);
    }
    // The code travels in the query and the text in the body. Fault("login", 3, "x") posts "x" to
    // /wipe/control/fault/login?code=3.
    static void Fault(const QByteArray& action, int code, const QByteArray& message)
    {
        Control("/wipe/control/fault/" + action + "?code=" + QByteArray::number(code), message);
    }
    // The actions the server served since the reset, one a line.
    static QByteArray Actions()
    {
        const std::unique_ptr<QBuffer> answer =
            GetINA()->DownloadToStream(s_server->Url("/wipe/control/actions"), true);
        // A failed download gives "(none)", which keeps it apart from an empty list of served
        // actions.
        return answer ? answer->data() : QByteArray("(none)");
    }
    // The demo lab's exchange settings, naming the test's server.
    static QByteArray DemoExchangeSettings()
    {
        QFile file(test::DemoDataPath(QStringLiteral("XChg.dat")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray text = file.readAll();
        // The demo names the lab server's usual port; the test's server runs on a free one.
        text.replace("https://127.0.0.1:8443/", s_server->Url("/"));
        return text;
    }
    // Gives an empty array when there is no log file. Tests that look for missing text therefore
    // also check that some expected text is present.
    static QByteArray ProtocolLog()
    {
        QFile file(GetProtocolLogFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Shared by all tests of the suite: created in SetUpTestSuite and released in
    // TearDownTestSuite.
    static inline std::unique_ptr<test::TLabServerProcess> s_server;
    QTemporaryDir m_temp;
    std::unique_ptr<test::TTempFolderOverride> m_tempOverride;
    TWOCApp m_app;
    TNoticeSpy m_mainWindow;
    // Declared before m_wipe and so destroyed after it; the protocol object is given a bare
    // pointer to this document.
    std::unique_ptr<TXMLDocument> m_settings;
    TWIPE m_wipe;
};

TEST_F(WIPEProtocolTest, IsProtocolNumberFiveOfTheRegistry)
{
    // The registry gives a factory and not an object, so the test makes a protocol and checks its
    // real type.
    const TProtocolClass make = FindProtocolClass(kWIPEProtocolNumber);
    ASSERT_TRUE(make);
    const std::unique_ptr<TProtocol> protocol = make(TProtocolContext{});
    EXPECT_NE(dynamic_cast<TWIPE*>(protocol.get()), nullptr);
    // Initialising twice (a second start-up in the tests) registers nothing twice.
    EXPECT_NO_THROW(InitializeWIPEUnit());

    QByteArray url;
    m_wipe.GetServerURL(url);
    EXPECT_EQ(url, s_server->Url("/wipe/service"));
    EXPECT_EQ(m_wipe.GetOperatorID(), 4711);
    EXPECT_EQ(m_wipe.Locale, "de_DE");
    TWOCUser user;
    try {
        m_wipe.GetUserSecurityQuestion(user);
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorNotSupported);
        EXPECT_EQ(e.Error().SourceTag, "WIPE.GUSQ");
    }
}

TEST_F(WIPEProtocolTest, TheDemoSettingsNameTheLabServersServiceAndOperator)
{
    const QByteArray text = DemoExchangeSettings();
    ASSERT_FALSE(text.isEmpty());
    const std::unique_ptr<TXMLDocument> settings = TXMLDocument::Parse(text);
    // Uses an object of its own instead of m_wipe, so the values can come from nowhere but the
    // demo file.
    TWIPE wipe;
    wipe.Initialize(settings.get());
    EXPECT_EQ(wipe.GetOperatorID(), 4711);
    EXPECT_EQ(wipe.Locale, "de_DE");
    ASSERT_NO_THROW(wipe.CreateSession(true, false));
    const auto session = GetCurrentWIPESession();
    ASSERT_TRUE(session);
    // The session repeats the operator and the version from the settings, which shows that they
    // went to the server and back.
    EXPECT_EQ(session->opID, 4711);
    EXPECT_EQ(session->wipeVersion, "1.4");
    EXPECT_FALSE(session->sessionID.isEmpty());
}

TEST_F(WIPEProtocolTest, TheOrderInterfaceLogsInThroughProtocolFiveInItsWorkers)
{
    // The order interface finds its settings through the resource manager, so the test builds a
    // small program folder with Data/XChg.dat in it.
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("Data")));
    QFile file(program.filePath(QStringLiteral("Data/XChg.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DemoExchangeSettings());
    // Closing writes the buffered text to disk before the order interface reads the file.
    file.close();
    TECResourceManager resources;
    resources.SetProjectDirectory(program.path() + u'/');
    resources.SetDataFolder(QStringLiteral("Data"));
    // The roots are worked out from the project directory and the data folder, so both are set
    // before this call.
    resources.ResolveRoots();
    TWOCOrderInterface orders(kWIPEProtocolNumber, 0, {}, "de", resources);
    ASSERT_NE(dynamic_cast<TWIPE*>(&orders.Protocol()), nullptr);
    // Set before the login because the server hands out the notice when the session starts.
    Control("/wipe/control/notice", "Willkommen im Demo-Labor.");

    TWOCUser user;
    user.Login = kCustomer;
    user.Password = kCustomerPassword;
    TWOCPickupStoreList stores;
    std::vector<int32_t> codes;
    orders.UserLogin(user, stores, "-1", [&](TWOCError& error) { codes.push_back(error.Code); });
    // Waits for the callback and for the end of the worker threads. The callbacks capture codes by
    // reference and the request fills user and stores, so these must not go out of scope while a
    // worker is running.
    ASSERT_TRUE(test::WaitUntil([&] { return !codes.empty() && orders.ThreadCount() == 0; }, 60000));
    // Comparing the whole list checks two things at once: the callback came exactly once, and with
    // code 0.
    EXPECT_EQ(codes, std::vector<int32_t>{0});
    EXPECT_TRUE(user.LoggedIn);
    EXPECT_EQ(user.CustomerCardId, "CC-1001");
    ASSERT_EQ(m_mainWindow.Notices.size(), 1u);
    EXPECT_TRUE(m_mainWindow.OnMainThread);

    TWOCCountryList countries;
    // Emptied before the next request, as the old entry would satisfy the wait at once.
    codes.clear();
    orders.GetCountryList(countries, [&](TWOCError& error) { codes.push_back(error.Code); });
    ASSERT_TRUE(test::WaitUntil([&] { return !codes.empty() && orders.ThreadCount() == 0; }, 60000));
    EXPECT_EQ(codes, std::vector<int32_t>{0});
    EXPECT_EQ(countries.size(), 3u);
}

TEST(WIPEErrorMapping, EveryListedCodeHasItsProgramCode)
{
    // Needs no server, since the mapping is a plain function. withDetail tells whether the
    // server's text is kept: that holds for 6, for 5555 and for codes without an entry, such as 1
    // and 42, which also keep their number. Several codes may share a program code, as 103 and 104
    // do, and 203, 300 and 302 become 0, so they raise nothing.
    struct Case {
        int wipeCode;
        int32_t programCode;
        bool withDetail;
    };
    const Case cases[] = {
        {0, 0, false},       {3, 47, false},      {6, 143, true},      {102, 110, false},   {103, 103, false},
        {104, 103, false},   {105, 104, false},   {106, 104, false},   {200, 132, false},   {201, 133, false},
        {202, 130, false},   {203, 0, false},     {204, 185, false},   {205, 186, false},   {206, 187, false},
        {300, 0, false},     {301, 140, false},   {302, 0, false},     {303, 115, false},   {304, 162, false},
        {305, 188, false},   {500, 141, false},   {5555, 8888, true},  {1, 1, true},        {42, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wipeCode);
        const TWOCError error = MapWIPEError(c.wipeCode, "Text vom Server");
        EXPECT_EQ(error.Code, c.programCode);
        EXPECT_EQ(error.Detail, c.withDetail ? QByteArray("Text vom Server") : QByteArray());
        EXPECT_EQ(error.WideDetail, c.withDetail ? QStringLiteral("Text vom Server") : QString());
    }
    // A missing container counts as no error and must not be dereferenced.
    EXPECT_NO_THROW(CheckWIPEError(nullptr));
}

TEST_F(WIPEProtocolTest, ServerAnswerCodesBecomeTheProgramsErrors)
{
    struct Case {
        int wipeCode;
        QByteArray message;
        int32_t programCode; // 0: nothing raised
        QByteArray detail;
    };
    // Runs part of the mapping through a real request. For 104 the text "locked" is dropped and
    // the program's own login error stands, while the unlisted 777 arrives with its number and its
    // text.
    const Case cases[] = {
        {0, "", 0, ""},
        {3, "session expired", kErrorNoSession, ""},
        {6, "Anfrage abgelehnt", kErrorServerRefused, "Anfrage abgelehnt"},
        {102, "unknown", kErrorUnknownUser, ""},
        {104, "locked", kErrorLoginFailed, ""},
        {203, "form pending", 0, ""},
        {300, "coupon unknown", 0, ""},
        {5555, "Bitte aktualisieren Sie Ihr Programm.", kErrorServerText, "Bitte aktualisieren Sie Ihr Programm."},
        {777, "Wartung", 777, "Wartung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wipeCode);
        Fault("requestNewPassword", c.wipeCode, c.message);
        try {
            m_wipe.RequestNewUserPassword(kCustomer, {});
            // Reached when the call returns normally, which is right for the rows with program
            // code 0, namely 0, 203 and 300.
            EXPECT_EQ(c.programCode, 0) << "nothing raised";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.programCode);
            EXPECT_EQ(e.Error().Detail, c.detail);
            // The tag names the method the caller used, whatever code the server sent.
            EXPECT_EQ(e.Error().SourceTag, "WIPE.TWIPE.RequestNewUserPassword");
            // For 5555 the message shown to the user begins with the server's own words, so the
            // server can address the user directly.
            if (c.wipeCode == 5555) {
                EXPECT_TRUE(e.Message().startsWith(c.message)) << e.Message().constData();
            }
        }
    }
}

TEST_F(WIPEProtocolTest, OnlyAStartSessionNoticeOtherThanOKReachesTheMainWindow)
{
    struct Case {
        QByteArray notice;
        bool shown;
    };
    const Case cases[] = {{"OK", false}, {"", false}, {"Heute ab 22 Uhr Wartungsarbeiten.", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.constData());
        m_mainWindow.Notices.clear();
        Control("/wipe/control/notice", c.notice);
        m_wipe.CreateSession(true, false);
        ASSERT_TRUE(GetCurrentWIPESession());
        // Checked right after the call without waiting for events: on the main thread the notice
        // is delivered before CreateSession returns.
        EXPECT_EQ(m_mainWindow.Notices.size(), c.shown ? 1u : 0u);
        if (c.shown && !m_mainWindow.Notices.empty()) {
            EXPECT_EQ(m_mainWindow.Notices.front(), c.notice);
        }
    }
    // A session is kept unless renewed.
    const auto session = GetCurrentWIPESession();
    m_wipe.CreateSession(false, false);
    // Compares the shared pointers, so it must be the same session object and not merely an equal
    // one.
    EXPECT_EQ(GetCurrentWIPESession(), session);
}

TEST_F(WIPEProtocolTest, AWorkerThreadsNoticeIsShownOnTheMainThreadWhileTheWorkerWaits)
{
    Control("/wipe/control/notice", "Neue Preise ab Montag.");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            // An exception leaving a std::thread function would end the whole test process. It is
            // swallowed here, and done is set in either case so the main thread stops waiting.
            m_wipe.CreateSession(true, false);
        } catch (...) {
        }
        done = true;
    });
    EXPECT_TRUE(test::WaitUntil([&] { return done.load(); }, 60000));
    // The worker waits until the main thread has shown the notice, so the main thread must go on
    // serving messages while it joins; a plain join() could leave both waiting for each other.
    test::JoinServing(worker, [&] { return done.load(); });
    ASSERT_EQ(m_mainWindow.Notices.size(), 1u);
    EXPECT_EQ(m_mainWindow.Notices.front(), "Neue Preise ab Montag.");
    EXPECT_TRUE(m_mainWindow.OnMainThread);
}

TEST_F(WIPEProtocolTest, LoginSendsTheLoginNameOrTheAddressAsTheSettingSays)
{
    // separate is the value of use_separate_login_name. The name "aberg" opens the account with
    // "1" and is an unknown user with "0", where the address is expected.
    struct Case {
        const char* separate;
        QByteArray login;
        QByteArray password;
        int32_t expected;
        QByteArray recordLogin;
    };
    const Case cases[] = {
        {"0", kCustomer, kCustomerPassword, 0, kCustomer},
        {"1", "aberg", kCustomerPassword, 0, "aberg"},
        {"0", "aberg", kCustomerPassword, kErrorUnknownUser, ""},
        {"0", kCustomer, "falsch", kErrorLoginFailed, ""},
        {"0", "niemand@example.com", "x", kErrorUnknownUser, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login.constData());
        m_app.Settings.SetValue("use_separate_login_name", c.separate);
        try {
            m_wipe.UserLogin(c.login, c.password, false);
            // A login that succeeds in a row expecting an error fails here, because expected is
            // then not 0.
            EXPECT_EQ(c.expected, 0);
            TWOCUser user;
            m_wipe.GetUserData(user, nullptr);
            EXPECT_EQ(user.Login, c.recordLogin);
            // The address gets its own field just when login names are separate. Otherwise Login
            // already holds the address and EMailAddress stays empty.
            EXPECT_EQ(user.EMailAddress, c.separate[0] == '1' ? QByteArray(kCustomer) : QByteArray());
            ASSERT_FALSE(user.Addresses.empty());
            EXPECT_EQ(Utf8ToWide(user.Addresses[0].City), QStringLiteral("K\u00f6ln"));
            // The house number comes back as a field of its own, split off the street "Lindenweg
            // 12".
            EXPECT_EQ(user.Addresses[0].HouseNumber, "12");
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.expected);
            EXPECT_EQ(e.Error().SourceTag, "WIPE.TWIPE.UserLogin");
        }
    }
}

TEST_F(WIPEProtocolTest, UserDataWithAShippingAddressComeBackAsTheyWereSent)
{
    m_wipe.UserLogin(kCustomer, kCustomerPassword, false);
    TWOCUser user;
    m_wipe.GetUserData(user, nullptr);
    user.Password.clear(); // the account keeps its password
    // Without this mark the second address would not be sent, as the test after this one shows.
    user.SeparateShippingAddress = true;
    user.AcceptPromotion = true;
    user.PaybackId = "PB-77";
    // The position decides the role: index 0 is the billing address, index 1 the shipping address.
    user.Addresses.resize(2);
    TWOCUserAddress& shipping = user.Addresses[1];
    shipping.FirstName = "Anna";
    shipping.LastName = "Berg";
    // The ampersand and the umlaut check XML escaping and UTF-8 on the way out and back.
    shipping.CompanyName = WideToUtf8(QStringLiteral("Berg & S\u00f6hne"));
    shipping.Street = WideToUtf8(QStringLiteral("Hafenstra\u00dfe 5 b"));
    shipping.ZipCode = "28195";
    shipping.City = "Bremen";
    shipping.StateProvince = "HB";
    shipping.CountryIsoCode = "DE";
    m_wipe.UpdateUserData(user);

    TWOCUser read;
    // Reads into a fresh record, so nothing compared below can be left over from the one that was
    // sent.
    m_wipe.GetUserDataEx(read, true);
    EXPECT_EQ(read.Login, kCustomer);
    EXPECT_TRUE(read.AcceptPromotion);
    EXPECT_EQ(read.PaybackId, "PB-77");
    ASSERT_EQ(read.Addresses.size(), 2u);
    EXPECT_EQ(read.Addresses[0].Kind, 0);
    // The billing address was not touched and must survive an update that adds the second one.
    EXPECT_EQ(read.Addresses[0].Street, "Lindenweg 12");
    const TWOCUserAddress& back = read.Addresses[1];
    EXPECT_EQ(back.Kind, 1);
    EXPECT_EQ(back.CompanyName, shipping.CompanyName);
    EXPECT_EQ(back.Street, shipping.Street);
    // The split takes the part after the last blank as the house number: "5 b" is torn apart,
    // leaving "5" with the street name and "b" as the number. Street itself still holds the full
    // text.
    EXPECT_EQ(Utf8ToWide(back.StreetName), QStringLiteral("Hafenstra\u00dfe 5"));
    EXPECT_EQ(back.HouseNumber, "b");
    EXPECT_EQ(back.ZipCode, "28195");
    EXPECT_EQ(back.City, "Bremen");
    EXPECT_EQ(back.StateProvince, "HB");
    EXPECT_EQ(back.CountryIsoCode, "DE");
    // The password still opens the account.
    EXPECT_NO_THROW(m_wipe.UserLogin(kCustomer, kCustomerPassword, false));
}

TEST_F(WIPEProtocolTest, ARecordWithoutAddressesSendsNoAddressesAndNoNames)
{
    TWOCUser user;
    user.Login = "x@example.com";
    user.RequestTrackingInfo = true;
    wipe::TUser container;
    // Fills the container directly and sends nothing, so the test sees the fields before they
    // become XML.
    m_wipe.FillUserContainer(user, container, false, true);
    EXPECT_TRUE(container.addresses.empty());
    // The names in the container come from the first address, as "Jonas" further down shows.
    // Without an address there is nothing to take them from, and the record must not be read past
    // its end.
    EXPECT_TRUE(container.firstname.isEmpty());
    EXPECT_TRUE(container.lastname.isEmpty());
    ASSERT_TRUE(container.orderTrackingInfo);
    EXPECT_TRUE(container.orderTrackingInfo->requestInfo);

    // One address without the shipping mark: only "B" travels.
    user = NewCustomer("y@example.com");
    // A second address alone is not enough: SeparateShippingAddress is still false, so it has to
    // stay behind.
    user.Addresses.push_back(user.Addresses[0]);
    m_wipe.FillUserContainer(user, container, false, true);
    ASSERT_EQ(container.addresses.size(), 1u);
    EXPECT_EQ(container.addresses[0]->addressType, "B");
    EXPECT_EQ(container.firstname, "Jonas");
}

TEST_F(WIPEProtocolTest, ANewCustomersDummyLoginRegistersThenLogsIn)
{
    // The first setting turns the dummy login on; the second holds the password shared by accounts
    // made this way.
    m_app.Settings.SetValue("login_with_dummyaccount", "1");
    m_app.Settings.SetValue("dummy_account_password", kSharedPassword);
    TWOCUser user = NewCustomer("jonas@example.com");
    m_wipe.LoginWithDummyAccount(user);
    // The first login fails because the address is unknown, the registration follows, and a second
    // login opens the new account. Each of the three steps begins with a session of its own.
    EXPECT_EQ(Actions(), "startSession\nlogin\nstartSession\nregisterUser\nstartSession\nlogin\n");
    EXPECT_EQ(m_app.LoginName, "jonas@example.com");

    // The next login finds the account: the customer's data are sent and read back with the
    // customer's own address.
    TWOCUser second = NewCustomer("jonas@example.com");
    // A city that differs from the stored one, so the check below can tell whether the update
    // reached the server or the old record came back.
    second.Addresses[0].City = WideToUtf8(QStringLiteral("L\u00fcbeck"));
    m_wipe.LoginWithDummyAccount(second);
    EXPECT_TRUE(Actions().endsWith("startSession\nlogin\nupdateUser\ngetUserInfo\n")) << Actions().constData();
    EXPECT_EQ(second.Login, "jonas@example.com");
    ASSERT_FALSE(second.Addresses.empty());
    EXPECT_EQ(Utf8ToWide(second.Addresses[0].City), QStringLiteral("L\u00fcbeck"));
    // The login also leaves the account's data in the process-wide user data, where other code can
    // find them without a further request.
    const auto stored = GetCurrentWIPEUserData();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->eMailAddress, "jonas@example.com");

    // The update sent the shared password and the account's own address: a third login finds
    // the account as it was made, without registering again.
    TWOCUser third = NewCustomer("jonas@example.com");
    m_wipe.LoginWithDummyAccount(third);
    // Counts over all three logins, since the list of actions was last reset in SetUp.
    EXPECT_EQ(Actions().count("registerUser"), 1) << Actions().constData();
}

TEST_F(WIPEProtocolTest, ADummyLoginKeepsFailuresOtherThanATakenAddressAsThemselves)
{
    m_app.Settings.SetValue("login_with_dummyaccount", "1");
    m_app.Settings.SetValue("dummy_account_password", kSharedPassword);
    struct Case {
        const char* action;
        QByteArray query;
        int32_t expected;
        QByteArray tag;
    };
    // In the first three rows the login fails as unknown and the fault hits the registration that
    // follows. A taken address is reported under the tag of the dummy login itself, while a
    // dropped connection and a refusal keep the tag of the inner registration. In the last row the
    // login fails for a reason other than an unknown user, so that error is raised as it is.
    const Case cases[] = {
        {"registerUser", "drop=1", kErrorCommunication, "W.TW.IUR"},
        {"registerUser", "code=105", kErrorUserExists, "W.TW.DLWDA"},
        {"registerUser", "code=6", kErrorServerRefused, "W.TW.IUR"},
        {"login", "code=103", kErrorLoginFailed, "WIPE.TWIPE.UserLogin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + "?" + c.query.toStdString());
        // Clears what the previous row set, so that a fault on registerUser does not reach the row
        // that tests login.
        Control("/wipe/control/reset");
        // Written out instead of calling Fault, because the drop=1 row needs a query without a
        // code.
        Control(QByteArray("/wipe/control/fault/") + c.action + "?" + c.query, "refused");
        TWOCUser user = NewCustomer("lena@example.com");
        try {
            m_wipe.LoginWithDummyAccount(user);
            ADD_FAILURE() << "nothing raised";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.expected);
            EXPECT_EQ(e.Error().SourceTag, c.tag);
        }
    }
}

TEST_F(WIPEProtocolTest, TheProtocolLogHoldsNoPassword)
{
    // The protocol log is switched on by the debug configuration, which TearDown resets.
    test::LoadDebugConfigText(m_temp.path(), "EnableProtocolLog=1\n");
    ASSERT_TRUE(IsProtocolLogEnabled());
    m_app.Settings.SetValue("login_with_dummyaccount", "1");
    m_app.Settings.SetValue("dummy_account_password", kSharedPassword);
    TWOCUser user = NewCustomer("mia@example.com");
    m_wipe.LoginWithDummyAccount(user);
    // A normal login follows, so that both ways of sending a password, the registration with the
    // shared one and the plain login, are in the log.
    m_app.Settings.SetValue("login_with_dummyaccount", "0");
    m_wipe.UserLogin(kCustomer, kCustomerPassword, false);

    const QByteArray log = ProtocolLog();
    // Shows that the log was written at all; in an empty log the searches for the passwords would
    // prove nothing.
    EXPECT_TRUE(log.contains("action=\"registerUser\"")) << "the requests are logged";
    EXPECT_TRUE(log.contains("<password>***</password>"));
    for (const QByteArray& secret : {QByteArray(kSharedPassword), QByteArray(kCustomerPassword), user.Password}) {
        SCOPED_TRACE(secret.constData());
        EXPECT_FALSE(log.contains(secret));
    }
}

TEST_F(WIPEProtocolTest, EverySecretOfARequestIsMaskedInTheProtocolLog)
{
    test::LoadDebugConfigText(m_temp.path(), "EnableProtocolLog=1\n");
    ASSERT_TRUE(IsProtocolLogEnabled());
    // The order brings the payment fields and the user the password, so two requests cover all the
    // masked names.
    wipe::TOrder order;
    order.paymentInfo = std::make_shared<wipe::TPaymentInfo>();
    order.paymentInfo->holder = "Anna Berg";
    order.paymentInfo->number = "4111111111111111";
    order.paymentInfo->ccCode = "737";
    order.paymentInfo->bankName = "Demobank Nord";
    order.paymentInfo->bankCode = "37040044";
    wipe::TUser user;
    user.eMailAddress = kCustomer;
    user.password = "Geheim-42";
    // The server refuses the action; request and answer are in the log by then.
    for (const TWIPEContainer* request : std::initializer_list<const TWIPEContainer*>{&order, &user}) {
        SCOPED_TRACE(request->ClassName().constData());
        try {
            // The container is written out whole even though the action does not exist, so the
            // secrets travel without placing a real order.
            m_wipe.InvokeRemoteMethod("noSuchAction", *request, {}, false);
            ADD_FAILURE() << "nothing raised";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorServerRefused);
        }
    }

    const QByteArray log = ProtocolLog();
    // Checks that the element is there with its value replaced, and so was masked and not left
    // out.
    for (const char* name : {"number", "ccCode", "bankCode", "password"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(log.contains(QByteArray("<" + QByteArray(name) + ">***</" + name + ">")));
    }
    // The card code is searched together with its brackets, since three digits alone might occur
    // by chance elsewhere in the log.
    for (const char* secret : {"4111111111111111", ">737<", "37040044", "Geheim-42"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(log.contains(secret));
    }
    // The rest stays readable, the answers included.
    EXPECT_TRUE(log.contains("<holder>Anna Berg</holder>"));
    EXPECT_TRUE(log.contains("<bankName>Demobank Nord</bankName>"));
    // One answer for each of the two requests: masking must not keep the answers out of the log.
    EXPECT_EQ(log.count("Unknown action: noSuchAction"), 2);
}

TEST_F(WIPEProtocolTest, TheSessionNamesTheClientWithTheStoreOfTheStoreLocationFile)
{
    const QString data = m_temp.filePath(QStringLiteral("Data"));
    ASSERT_TRUE(QDir().mkpath(data));
    QString folder;
    // Lets the workflow find the store location file in this test's folder through the {Data}
    // macro.
    RegisterPathMacro(folder, QStringLiteral("{Data}"), data);
    const QString storeFile = data + u'/' + QLatin1String(kShopIniFile);
    struct Case {
        const char* name;
        QByteArray storeLocation; // the file's text; none without
        QByteArray affiliate;
        QByteArray clientName;
    };
    // The name ends in affiliate and branch, "QRW_A1_4711" for affiliate A1 and branch 4711. An
    // unknown branch becomes -1, and an empty affiliate disappears together with its underscore,
    // giving "QRW_-1". The number is the externalBranchID; a file with nothing but locationID 12
    // counts as naming no branch.
    const Case cases[] = {
        {"no store location file: no store", {}, {}, "quelmo QRW_-1"},
        {"the store of the store location file",
         "<Tlocations><locations><locationID>12</locationID><externalBranchID>4711</externalBranchID>"
         "</locations></Tlocations>",
         "A1", "quelmo QRW_A1_4711"},
        {"a store file naming no branch", "<Tlocations><locations><locationID>12</locationID></locations></Tlocations>",
         "A1", "quelmo QRW_A1_-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous row, so a row without text really runs without a file.
        QFile::remove(storeFile);
        if (!c.storeLocation.isEmpty()) {
            // The file object lives in this block and closes at its end, so the text is on disk
            // before ReadShopIni runs.
            QFile file(storeFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.storeLocation);
        }
        m_app.AffiliateID = c.affiliate;
        TOrderWorkflowHost host(m_app, {});
        TOrderWorkflow workflow(m_app, host);
        // The store must be read before the session starts, because the client name is sent with
        // the session request. The true below forces a new session; otherwise the name from the
        // previous row would remain.
        workflow.ReadShopIni();
        m_wipe.CreateSession(true, false);
        const auto session = GetCurrentWIPESession();
        ASSERT_TRUE(session);
        // The server gives the session the name the client introduced itself with.
        EXPECT_EQ(session->clientName, c.clientName);
    }
}

TEST_F(WIPEProtocolTest, UserDataStayWhenTheFetchIsAborted)
{
    m_wipe.UserLogin(kCustomer, kCustomerPassword, false);
    const auto before = GetCurrentWIPEUserData();
    ASSERT_TRUE(before);
    // From here on the fetch has to give up quietly: no exception, no change to the caller's
    // record, and the stored user data stay the same object.
    m_wipe.Aborted = true;
    TWOCUser user;
    user.Login = "unchanged";
    EXPECT_NO_THROW(m_wipe.GetUserDataEx(user, true));
    EXPECT_EQ(user.Login, "unchanged");
    EXPECT_EQ(GetCurrentWIPEUserData(), before);
    // No getUserInfo in the list: the aborted fetch did not reach the server.
    EXPECT_EQ(Actions(), "startSession\nlogin\n");
}

TEST_F(WIPEProtocolTest, AStaleSessionIsRefusedAsNoSession)
{
    m_wipe.UserLogin(kCustomer, kCustomerPassword, false);
    // Makes the server forget its sessions while the client still holds the old one. The next
    // request therefore carries a session ID the server no longer knows.
    Control("/wipe/control/reset");
    TWOCUser user;
    try {
        m_wipe.GetUserDataEx(user, true);
        ADD_FAILURE() << "nothing raised";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorNoSession);
        // GetUserDataEx reports under the tag of GetUserData, so callers cannot tell the two apart
        // by the tag.
        EXPECT_EQ(e.Error().SourceTag, "WIPE.TWIPE.GetUserData");
    }
    // Closing forgets the session once the server answered.
    m_wipe.CreateSession(true, false);
    m_wipe.CloseSession(true);
    EXPECT_FALSE(GetCurrentWIPESession());
}

TEST_F(WIPEProtocolTest, AnAnswerThatHoldsNoFittingContainerFailsTheRequestAndKeepsNoSession)
{
    test::LoadDebugConfigText(m_temp.path(), "EnableProtocolLog=1\n");
    ASSERT_TRUE(IsProtocolLogEnabled());
    // The service address answers what each case sets, whatever is asked.
    const std::unique_ptr<TXMLDocument> settings = TXMLDocument::Parse(
        "<xchgdef><protocol_config type=\"wipe\" version=\"1.4\"><servers><server service_url=\"" +
        s_server->Url("/canned/wipe_service") + "\" upload_url=\"" + s_server->Url("/canned/wipe_upload") +
        "\"/></servers><operator id=\"4711\" locale=\"de_DE\"/></protocol_config></xchgdef>");
    // Has settings of its own that lead to the canned addresses; m_wipe keeps talking to the
    // normal service.
    TWIPE wipe;
    wipe.Initialize(settings.get());
    struct Case {
        const char* name;
        QByteArray answer;
        int32_t code;
        QByteArray detailPart;
    };
    // The rows fail at different stages: parsing the XML, finding a container, finding its class,
    // matching the expected type and reading a value. Something well-formed but unfitting counts
    // as a communication error, while text, classes or values that cannot be read are unexpected
    // errors.
    const Case cases[] = {
        {"not well-formed", "<wipeResponse><TSession><errorCode>0</errorCode></TSession", kErrorUnexpected, ""},
        {"no container", "<wipeResponse/>", kErrorCommunication, "no container"},
        {"an unknown container", "<wipeResponse><TNoSuchThing/></wipeResponse>", kErrorUnexpected,
         "No class for WIPE container found: TNoSuchThing. Probably this class was not registered."},
        {"another container", "<wipeResponse><TError><errorCode>0</errorCode></TError></wipeResponse>",
         kErrorCommunication, "Unexpected answer container TError"},
        {"an unreadable value", "<wipeResponse><TSession><opID>viele</opID></TSession></wipeResponse>",
         kErrorUnexpected, "Could not set value for property: TSession.opID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_server->SetAnswer("wipe_service", c.answer);
        try {
            wipe.CreateSession(true, false);
            ADD_FAILURE() << "nothing raised";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Error().SourceTag, "WIPE.TWIPE.CreateSession");
            EXPECT_TRUE(e.Error().Detail.contains(c.detailPart)) << e.Error().Detail.constData();
        }
        // A half-read session must not become the current one, or later requests would go out with
        // it.
        EXPECT_FALSE(GetCurrentWIPESession());
    }
    // An answer that is no XML is logged as it came.
    EXPECT_TRUE(ProtocolLog().contains(cases[0].answer));

    // Requests whose answer is not read further: only a main container carries an answer code,
    // so a part of one fails the request instead of passing unchecked.
    s_server->SetAnswer("wipe_service", "<wipeResponse><TSession><sessionID>S1</sessionID></TSession></wipeResponse>");
    // The canned session has a sessionID and no errorCode, and it is accepted. A session is needed
    // here so that the next request fails because of its own answer.
    ASSERT_NO_THROW(wipe.CreateSession(true, false));
    s_server->SetAnswer("wipe_service", "<wipeResponse><TOpCountry><isoCode>DE</isoCode></TOpCountry></wipeResponse>");
    try {
        wipe.RequestNewUserPassword(kCustomer, {});
        ADD_FAILURE() << "nothing raised";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorCommunication);
        EXPECT_EQ(e.Error().SourceTag, "WIPE.TWIPE.RequestNewUserPassword");
        EXPECT_TRUE(e.Error().Detail.contains("Unexpected answer container TOpCountry")) << e.Error().Detail.constData();
    }
}

TEST_F(WIPEProtocolTest, TheCountryListComesFromTheOperatorConfigurationFetchedOnce)
{
    TWOCCountryList countries;
    m_wipe.GetCountryList(countries);
    // The repeated call must neither double the list, which still has three entries, nor ask the
    // server again.
    m_wipe.GetCountryList(countries);
    ASSERT_EQ(countries.size(), 3u);
    EXPECT_EQ(countries[0].IsoCode, "DE");
    EXPECT_EQ(countries[1].Name, QByteArray("Austria"));
    EXPECT_EQ(Actions().count("getOpConfiguration"), 1);
}

TEST_F(WIPEProtocolTest, ANewPasswordIsAskedForAKnownAddressOnly)
{
    // The server answers a known address without an error, so the call returns normally; there is
    // no result to check beyond that.
    EXPECT_NO_THROW(m_wipe.RequestNewUserPassword(kCustomer, {}));
    try {
        m_wipe.RequestNewUserPassword("niemand@example.com", {});
        ADD_FAILURE() << "nothing raised";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUnknownUser);
    }
}

TEST_F(WIPEProtocolTest, RegisteringATakenAddressIsRefused)
{
    // The address of the existing demo account with otherwise new data, so the address is what the
    // server objects to.
    TWOCUser user = NewCustomer(kCustomer);
    try {
        m_wipe.UserRegistration(user);
        ADD_FAILURE() << "nothing raised";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUserExists);
        // Called directly, the registration reports under its own tag, unlike the dummy login,
        // which reports a taken address under W.TW.DLWDA.
        EXPECT_EQ(e.Error().SourceTag, "WIPE.TWIPE.UserRegistration");
    }
    TWOCUser fresh = NewCustomer("paul@example.com");
    EXPECT_NO_THROW(m_wipe.UserRegistration(fresh));
    // Logging in shows that the registration really created the account with the password that was
    // sent.
    EXPECT_NO_THROW(m_wipe.UserLogin("paul@example.com", fresh.Password, false));
}

} // namespace
} // namespace woc
