// The XTCI protocol against the demo lab server, a real process on 127.0.0.1: discovery,
// sessions, the account operations, the list queries and the coupon check.
#include "ordering/xtci/xtci_protocol.h"

#include "app/cart/cart.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/net/ina.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "lab_server_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace woc {
namespace {

// A port nothing listens on: the connection is refused at once.
const QByteArray kDeadServer = "127.0.0.1:1/xtci";

// An answer with the error code 0 around `content`.
QByteArray Answered(const QByteArray& content)
{
    // The content goes in unescaped, so callers pass finished XML elements. Answers that need a
    // broken or refusing envelope are written out in full by their tests instead.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><head><errorcode>0</errorcode><errortext/></head>"
           "<content>" + content + "</content></a>";
}

// Each test starts the lab server if it needs one, then builds its protocol with Make and drives
// it through TXTCI's own calls. What went over the wire is checked through the server's log, and
// the server's behaviour is steered by Control or by canned answers set with SetAnswer.
class XTCIProtocolTest : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE needs that: on failure it records the error and returns
    // from this function. It has to run before m_lab, Control or XtciLog is used, as all three
    // depend on m_server.
    void Start(bool https)
    {
        m_server = std::make_unique<test::TLabServerProcess>(https);
        ASSERT_TRUE(m_server->Started());
        // The trusted certificates are set through a free function, outside the fixture object.
        // They have to be in place before the first HTTPS request to this server.
        if (https)
            SetINATrustedCertificates(m_server->CertificatePem());
        m_lab = m_server->Url("/xtci").mid(https ? 8 : 7); // without scheme
    }
    // Runs after each test, passed or failed, and also after tests that never called Start.
    // Without it the certificate of one test's server would stay set for the next test.
    void TearDown() override { SetINATrustedCertificates({}); }

    // Builds the smallest settings document a test needs: one protocol with the given servers in
    // the given order, which matters for the fallback, and two key accounts with 100 as the
    // master. The server strings are pasted into XML attributes, so they must not contain quotes
    // or ampersands.
    std::unique_ptr<TXTCI> Make(const QByteArrayList& servers, bool useSSL)
    {
        QByteArray text = "<xchgdef><protocol_config type=\"xtci\" version=\"2.1\" client_id=\"4711\"><servers use_ssl=\""
                          + QByteArray(useSSL ? "1" : "0") + "\">";
        for (const QByteArray& server : servers)
            text += "<server controller_url=\"" + server + "\" dtd_url=\"https://lab.example/dtd\"/>";
        text += "</servers><keyaccounts master_key_account_id=\"100\"><ka id=\"100\" groupids=\"Prints\" "
                "maxorderitems=\"999\"/><ka id=\"200\" groupids=\"Teaser\" maxorderitems=\"20\"/></keyaccounts>"
                "</protocol_config></xchgdef>";
        // Initialize gets a plain pointer, so the fixture keeps ownership of the document and it
        // stays alive after Make returns. A second Make in the same test destroys the document of
        // the first.
        m_settings = TXMLDocument::Parse(text);
        auto protocol = std::make_unique<TXTCI>();
        protocol->Initialize(m_settings.get());
        return protocol;
    }

    // A protocol with a session whose later requests all get the canned answer "main".
    std::unique_ptr<TXTCI> CannedSession()
    {
        // The last part of a /canned/ address is the key given to SetAnswer: a post to
        // /canned/xtci2 gets the answer stored as "xtci2". Cutting 8 characters presumes that the
        // server was started with Start(true).
        const QByteArray canned = m_server->Url("/canned/").mid(8); // without scheme
        m_server->SetAnswer("xtci2", Answered("<url>" + canned + "main</url><dtd_url>d</dtd_url><xtci_servers/>"));
        m_server->SetAnswer("main", Answered("<ocsid>S-1</ocsid>"));
        auto xtci = Make({canned + "xtci2"}, true);
        // Uses up both canned answers in one call: discovery reads "xtci2" and is sent on to
        // "main", which gives the session id S-1. The test then overwrites "main", so the requests
        // that follow get the new answer without another discovery.
        xtci->CreateSession(false, false);
        return xtci;
    }

    // Changes the server's behaviour by a post to its control path, for example
    // "error/login_request" with the body "49". It uses the same PostXML as the protocol's XML
    // requests, so it cannot be used while a worker thread is stuck in a held post.
    void Control(const QByteArray& path, const QByteArray& body = {})
    {
        GetINA()->PostXML(m_server->Url("/control/xtci/" + path), body);
    }
    // The fallback text keeps a failed download apart from an empty log. A test that expects no
    // requests compares with an empty array and would otherwise pass when the log could not be
    // read.
    QByteArray XtciLog()
    {
        const auto answer = GetINA()->DownloadToStream(m_server->Url("/control/xtci/log"), true);
        return answer ? answer->data() : QByteArray("(no log)");
    }

    // Empty until Start. Members are destroyed in reverse order, so the settings go before the
    // server, and a test's own protocol object is gone before either.
    std::unique_ptr<test::TLabServerProcess> m_server;
    QByteArray m_lab;
    std::unique_ptr<TXMLDocument> m_settings;
};

TEST_F(XTCIProtocolTest, DiscoveryFallsBackToTheSecondServerAndEveryRequestIsHttps)
{
    Start(true); // the server speaks TLS only
    // The first server refuses the connection, so only the second can answer. The refused attempt
    // leaves no trace in the log, which is why exactly two requests are expected below.
    auto xtci = Make({kDeadServer, m_lab}, true);
    xtci->CreateSession(false, false);
    EXPECT_FALSE(xtci->GetSessionId().isEmpty());
    EXPECT_EQ(xtci->XtciConfig->CurrentServer.ControllerURL, m_lab);
    EXPECT_EQ(XtciLog(), QByteArray("xtci2_request\nsession_request\n"));
}

TEST_F(XTCIProtocolTest, BothServersDownFailsTheSession)
{
    // Both ports refuse, so this test needs no lab server and does not call Start.
    auto xtci = Make({kDeadServer, "127.0.0.1:2/xtci"}, true);
    try {
        xtci->CreateSession(false, false);
        // FAIL records the failure and returns from the test; it throws nothing, so the catch
        // below cannot swallow it.
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        // The tag names the operation the caller asked for. Here that is CreateSession itself;
        // when a login opens the session on its own, the same kind of failure carries the tag of
        // UserLogin.
        EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCI.CreateSession"));
        EXPECT_EQ(e.Code(), kErrorCommunication);
    }
    EXPECT_TRUE(xtci->GetSessionId().isEmpty());
}

TEST_F(XTCIProtocolTest, PlainDiscoveryRefusesAForeignHost)
{
    Start(false);
    // Makes the server's discovery answer name another host than the one that was asked.
    Control("discovery_host", "evil.example:80");
    auto xtci = Make({m_lab}, false);
    EXPECT_THROW(xtci->CreateSession(false, false), EWOCException);
    // The refused address must not be kept as the current server, or the next attempt would go
    // straight to it.
    EXPECT_TRUE(xtci->XtciConfig->CurrentServer.ControllerURL.isEmpty());
    EXPECT_EQ(XtciLog(), QByteArray("xtci2_request\n")); // no session request went to the foreign host

    // Takes back the foreign host and empties the server's log. The same protocol object is used
    // again, so this also shows that a refused discovery does not block a later one.
    Control("reset");
    xtci->CreateSession(false, false); // its own host is fine
    EXPECT_FALSE(xtci->GetSessionId().isEmpty());
}

// For each broken answer the test checks three things: the session fails, nothing from the answer
// is taken over, and the same object recovers once the answer is good.
TEST_F(XTCIProtocolTest, ADiscoveryAnswerThatDoesNotReadKeepsTheConfiguredServers)
{
    Start(true);
    const QByteArray canned = m_server->Url("/canned/").mid(8); // without scheme
    const QByteArray servers = "<xtci_servers><s><url>" + canned + "main</url><dtd_url>d</dtd_url></s></xtci_servers>";
    struct Case {
        const char* name;
        QByteArray answer;
    };
    // Each case breaks one thing. An empty server list is accepted elsewhere when a url is given,
    // so the first case fails for lack of any server, while the second lacks the list element
    // itself. The third is complete except for the error code, which shows that a missing code
    // does not count as 0.
    const Case cases[] = {
        {"names no server", Answered("<dtd_url>d</dtd_url><xtci_servers/>")},
        {"no server list", Answered("<url>" + canned + "main</url><dtd_url>d</dtd_url>")},
        {"no error code", "<a><head/><content><url>" + canned + "main</url>" + servers + "</content></a>"},
        {"not XML", "<a><head><errorcode>0</errorcode>"},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new protocol for each case, so that the server learnt at the end of one round is not
        // already known in the next.
        auto xtci = Make({canned + "xtci2"}, true);
        m_server->SetAnswer("xtci2", c.answer);
        try {
            xtci->CreateSession(false, false);
            FAIL() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCI.CreateSession"));
        }
        EXPECT_TRUE(xtci->XtciConfig->CurrentServer.ControllerURL.isEmpty());
        // Still exactly the one configured server: the list in the third case's answer was
        // readable, yet it must not replace or extend this one.
        ASSERT_EQ(xtci->XtciConfig->Servers.size(), 1u);
        EXPECT_EQ(xtci->XtciConfig->Servers[0].ControllerURL, canned + "xtci2");

        // Once the server answers properly, discovery runs again from the configured server.
        m_server->SetAnswer("xtci2", Answered("<url>" + canned + "main</url><dtd_url>d</dtd_url>" + servers));
        // Has to be set before the call, because one CreateSession runs discovery and then posts
        // the session request to "main".
        m_server->SetAnswer("main", Answered("<ocsid>S-1</ocsid>"));
        xtci->CreateSession(false, false);
        EXPECT_EQ(xtci->GetSessionId(), QByteArray("S-1"));
    }
}

// UserLogin opens the missing session by itself before it sends the login. Each case spoils that
// inner step, so the login must stop there.
TEST_F(XTCIProtocolTest, ASessionAnswerWithoutASessionIdFailsAndNoLoginIsSent)
{
    Start(true);
    const QByteArray canned = m_server->Url("/canned/").mid(8);
    const QByteArray discovery = Answered("<url>" + canned + "main</url><dtd_url>d</dtd_url><xtci_servers/>");
    struct Case {
        const char* name;
        QByteArray answer;
    };
    const Case cases[] = {
        {"no session id", Answered("<other>1</other>")},
        {"empty session id", Answered("<ocsid/>")},
        {"no content", "<a><head><errorcode>0</errorcode></head></a>"},
        {"refused", "<a><head><errorcode>1</errorcode><errortext>busy</errortext></head><content/></a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes first in each round because the number of posts is counted from the log: without
        // it the second case would count 2 instead of 1. The canned answers are set after it.
        m_server->Reset();
        m_server->SetAnswer("xtci2", discovery);
        m_server->SetAnswer("main", c.answer);
        auto xtci = Make({canned + "xtci2"}, true);
        try {
            xtci->UserLogin("eva@example.org", "Sommer2026", false);
            FAIL() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCI.UserLogin"));
        }
        // The login would go to the same /canned/main address as the session request, so the log
        // can tell them apart only by number: 1 is the session request alone, 2 would mean the
        // login followed. Discovery goes to /canned/xtci2 and is not counted.
        EXPECT_TRUE(xtci->GetSessionId().isEmpty());
        // discovery and the session request; the login was not posted
        EXPECT_EQ(m_server->Log().count("POST /canned/main"), 1);
    }
}

// GetUserData must change the customer completely or not at all: after a failed read each field
// set beforehand has to be found again.
TEST_F(XTCIProtocolTest, AUserDataAnswerThatDoesNotReadLeavesTheCustomerAsHeWas)
{
    Start(true);
    auto xtci = CannedSession();

    struct Case {
        const char* name;
        QByteArray answer;
    };
    const Case cases[] = {
        {"no content", "<a><head><errorcode>0</errorcode></head></a>"},
        {"no error code", "<a><content><email>x@example.org</email></content></a>"},
        {"not XML", "<a><head><errorcode>0</errorcode></head><content><email>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWOCUser user;
        user.Login = "eva@example.org";
        user.SecurityQuestion = "Name des Hundes?";
        user.CustomerCardId = "K-7";
        // The first address is the customer's own, the second the shipping address. Both get a
        // different city so that a cleared or swapped entry shows.
        user.Addresses.resize(2);
        user.Addresses[0].City = "Hamburg";
        user.Addresses[1].City = "Altona";
        m_server->SetAnswer("main", c.answer);
        try {
            xtci->GetUserData(user, nullptr);
            FAIL() << "no exception";
        } catch (const EWOCException& e) {
            // The tag has one more part than that of the other operations. It names the step
            // inside GetUserData that failed, here the request for the customer's data.
            EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCI.GetUserData.UserInfoRequest"));
        }
        EXPECT_EQ(user.Login, QByteArray("eva@example.org"));
        EXPECT_EQ(user.SecurityQuestion, QByteArray("Name des Hundes?"));
        EXPECT_EQ(user.CustomerCardId, QByteArray("K-7"));
        ASSERT_EQ(user.Addresses.size(), 2u);
        EXPECT_EQ(user.Addresses[0].City, QByteArray("Hamburg"));
        EXPECT_EQ(user.Addresses[1].City, QByteArray("Altona"));
    }
}

// The shipping address has name, street and zip but no city. It is dropped as a whole rather than
// filled in part.
TEST_F(XTCIProtocolTest, AShippingAddressLackingACityLeavesTheSecondAddressEmpty)
{
    Start(true);
    auto xtci = CannedSession();
    // One answer serves both requests: the customer's data and the shipping address.
    m_server->SetAnswer("main", Answered("<email>eva@example.org</email><firstname>Eva</firstname><city>Hamburg</city>"
                                         "<addresses><address><address_data firstname=\"Jan\" lastname=\"Berg\" "
                                         "street=\"Am Kai 2\" zip=\"20457\"/></address></addresses>"));
    TWOCUser user;
    user.Addresses.resize(2);
    // An old value in the second address, so that the check for empty proves it was cleared and
    // not merely left untouched.
    user.Addresses[1].FirstName = "alt";
    xtci->GetUserData(user, nullptr);
    ASSERT_EQ(user.Addresses.size(), 2u);
    EXPECT_EQ(user.Addresses[0].City, QByteArray("Hamburg"));
    EXPECT_EQ(user.Addresses[0].FirstName, QByteArray("Eva"));
    EXPECT_TRUE(user.Addresses[1].FirstName.isEmpty());
    EXPECT_TRUE(user.Addresses[1].Street.isEmpty());
    EXPECT_TRUE(user.Addresses[1].ZipCode.isEmpty());
}

TEST_F(XTCIProtocolTest, LoginAnswers)
{
    Start(true);
    auto xtci = Make({m_lab}, true);
    EXPECT_NO_THROW(xtci->UserLogin("eva@example.org", "Sommer2026", false));
    // A wrong password has to reach the caller as an exception with the code 103, tagged with the
    // login.
    try {
        xtci->UserLogin("eva@example.org", "falsch", false);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 103);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCI.UserLogin"));
    }
    // Forces the error 49 on the next login. The wrong password is used again on purpose: success
    // can then only come from the handling of that code, not from a password that fits.
    Control("error/login_request", "49");
    EXPECT_NO_THROW(xtci->UserLogin("eva@example.org", "falsch", false)); // "already logged in" counts as success
}

TEST_F(XTCIProtocolTest, RegistrationLoginAndUserDataRoundTripWithoutSecretsInTheLog)
{
    QTemporaryDir temp;
    // Declared after the temporary directory, so it is destroyed first and the override ends
    // before the directory is removed.
    test::TTempFolderOverride folder(temp.path());
    // Switched on before the server starts and the protocol is made, so that the log covers the
    // registration and the login, the two requests that carry the password.
    test::LoadDebugConfigText(temp.path(), "EnableProtocolLog=1\n");
    Start(true);
    auto xtci = Make({m_lab}, true);

    TWOCUser user;
    user.Login = "neu@example.org";
    user.Password = "Kennwort-42";
    user.SecurityQuestion = "Lieblingsfarbe?";
    // A hex escape in C++ takes in all hex digits that follow. It ends here because G and n are
    // none; a text going on with a letter from A to F would need a split literal.
    user.SecurityAnswer = "\xEF\xBB\xBFGr\xC3\xBCn-7";
    user.AcceptNewsletter = true;
    TWOCUserAddress address;
    address.FirstName = "Jan";
    address.LastName = "\xEF\xBB\xBFM\xC3\xBCller"; // the program's marked UTF-8
    address.Street = "Lange Reihe 3";
    address.ZipCode = "20099";
    address.City = "Hamburg";
    address.CountryIsoCode = "DE";
    user.Addresses = {address};
    xtci->UserRegistration(user);
    xtci->UserLogin(user.Login, user.Password, false);

    TWOCUser read;
    xtci->GetUserData(read, nullptr);
    // Read into a fresh object, so each value found here came back from the server and none is
    // left over from the registration.
    EXPECT_EQ(read.Login, user.Login);
    ASSERT_EQ(read.Addresses.size(), 2u);
    EXPECT_EQ(Utf8ToWide(read.Addresses[0].LastName), QStringLiteral("M\u00fcller"));
    // The street was sent as the single text "Lange Reihe 3" and comes back split into the name
    // and the house number "3".
    EXPECT_EQ(read.Addresses[0].StreetName, QByteArray("Lange Reihe"));
    EXPECT_EQ(read.Addresses[0].HouseNumber, QByteArray("3"));
    EXPECT_TRUE(read.AcceptNewsletter);
    EXPECT_EQ(read.Addresses[1].City, QByteArray("Hamburg")); // the server's shipping address

    // Changes one field of the data just read and sends the whole back. The second read uses
    // another fresh object, so "Altona" can only come from the server.
    read.Addresses[0].City = "Altona";
    xtci->UpdateUserData(read);
    TWOCUser again;
    xtci->GetUserData(again, nullptr);
    EXPECT_EQ(again.Addresses[0].City, QByteArray("Altona"));

    QFile log(GetProtocolLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Proves that the protocol log was written at all. Without this line the two checks for
    // missing secrets would also pass on an empty log.
    EXPECT_TRUE(text.contains("login_request"));
    EXPECT_FALSE(text.contains("Kennwort-42"));
    // Searched without the three leading bytes of the UTF-8 mark, so the answer would be found
    // whether it was logged with the mark or without.
    EXPECT_FALSE(text.contains("Gr\xC3\xBCn-7"));
    // Loads an empty configuration so that protocol logging does not stay on for later tests.
    test::LoadDebugConfigText(temp.path(), {});
}

// GetUserData treats the customer's fields in two ways: those the server keeps are replaced, even
// by nothing, and those known only to the program stay.
TEST_F(XTCIProtocolTest, UserDataReplacesTheServersFieldsAndKeepsTheCustomersOwn)
{
    Start(true);
    auto xtci = Make({m_lab}, true);
    TWOCUser user;
    user.Login = "eva@example.org";
    user.Password = "Sommer2026";
    user.AutoLogin = true;
    user.SaveAddressLocally = true;
    user.SeparateShippingAddress = true;
    user.AcceptPromotion = true;
    user.PaybackId = "PB-9";
    user.RequestTrackingInfo = true;
    user.CustomerCardId = "K-alt"; // the server holds none for her
    // Three addresses go in and two must come out, so the list is cut back and a surplus entry
    // like "Altona" does not survive.
    user.Addresses.resize(3);
    user.Addresses[2].City = "Altona";
    xtci->UserLogin(user.Login, user.Password, false);
    xtci->GetUserData(user, nullptr);

    EXPECT_EQ(user.Addresses[0].City, QByteArray("Hamburg"));
    // The server has no card for this customer, so the old value must go. An empty field in the
    // answer counts as a value, not as a gap to leave alone.
    EXPECT_TRUE(user.CustomerCardId.isEmpty());
    EXPECT_EQ(user.Addresses.size(), 2u);
    // what only the program keeps for the customer survives the login
    EXPECT_EQ(user.Password, QByteArray("Sommer2026"));
    EXPECT_TRUE(user.AutoLogin);
    EXPECT_TRUE(user.SaveAddressLocally);
    EXPECT_TRUE(user.SeparateShippingAddress);
    EXPECT_TRUE(user.AcceptPromotion);
    EXPECT_EQ(user.PaybackId, QByteArray("PB-9"));
    EXPECT_TRUE(user.RequestTrackingInfo);
}

// The session exists, so the failure comes from the update itself and must carry its tag instead
// of that of CreateSession.
TEST_F(XTCIProtocolTest, UpdateUserDataRaisesItsFailure)
{
    Start(true);
    auto xtci = Make({m_lab}, true);
    xtci->CreateSession(false, false); // a session, but nobody logged in
    TWOCUser user;
    user.Login = "eva@example.org";
    try {
        xtci->UpdateUserData(user);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCI.UpdateUserData"));
    }
}

TEST_F(XTCIProtocolTest, ACancelDuringTheSessionRequestSendsNoLogin)
{
    Start(true);
    auto xtci = Make({m_lab}, true);
    // The server logs the session request but keeps back its answer. That gives the test a moment
    // in which the request is surely under way.
    Control("hold/session_request");
    // A plain bool is enough: only the worker writes it, and it is read after join, which orders
    // the two accesses.
    bool failed = false;
    std::thread worker([&] {
        try {
            xtci->UserLogin("eva@example.org", "Sommer2026", false);
        } catch (const std::exception&) {
            failed = true;
        }
    });
    // EXPECT goes on after a failure, so the release and the join below are reached even when the
    // request never shows up in the log.
    EXPECT_TRUE(test::WaitUntil([&] { return XtciLog().contains("session_request"); }, 30000));
    xtci->Aborted = true; // the customer cancels while the session request is under way
    // The worker holds the program's one XML post: the release goes as a GET.
    GetINA()->DownloadToStream(m_server->Url("/control/xtci/release"), true);
    worker.join();
    // A cancel is no error: UserLogin returns without an exception, and the session answer that
    // still arrives is not kept.
    EXPECT_FALSE(failed);
    EXPECT_TRUE(xtci->GetSessionId().isEmpty());
    EXPECT_EQ(XtciLog(), QByteArray("xtci2_request\nsession_request\n"));
}

TEST_F(XTCIProtocolTest, TheCartIsCalculatedWhileTheServerHoldsTheSessionAnswer)
{
    Start(true);
    auto xtci = Make({m_lab}, true);
    Control("hold/session_request");
    std::thread worker([&] {
        try {
            // The outcome is not judged in the worker. An exception must not leave the thread, as
            // that would end the program, and a failed session shows at the end as an empty id.
            xtci->CreateSession(false, false);
        } catch (const std::exception&) {
        }
    });
    ASSERT_TRUE(test::WaitUntil([&] { return XtciLog().contains("session_request"); }, 30000));

    // Should the calculation wait for the session, only this watchdog would end the wait: the
    // test then fails instead of hanging.
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    // Atomic because the test reads it while the watchdog thread is still running.
    std::atomic<bool> releasedByWatchdog{false};
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        // Returns the value of done: true once the calculation has finished, false after 60
        // seconds. The predicate also covers a wake-up without cause and a notify that comes
        // before the wait has begun.
        if (!finished.wait_for(guard, std::chrono::seconds(60), [&] { return done; })) {
            releasedByWatchdog = true;
            GetINA()->DownloadToStream(m_server->Url("/control/xtci/release"), true);
        }
    });

    TCart cart(nullptr, 1, 0, false);
    TWOCOrder order;
    order.Cart = &cart;
    // A charge other than zero, so that the 0.0 expected after the calculation shows that
    // CalculateCart really set it.
    order.ShippingCharges.Price = 3.9f;
    xtci->CalculateCart(order);
    // Copied before done is set, so the value tells whether the watchdog had to step in by the
    // time the calculation returned.
    const bool waited = releasedByWatchdog.load();
    {
        std::lock_guard guard(lock);
        done = true;
    }
    finished.notify_all();
    // The watchdog uses local variables of this test by reference, so it has to end before they go
    // out of scope.
    watchdog.join();
    EXPECT_FALSE(waited) << "the cart calculation waited for the server's session answer";
    EXPECT_FLOAT_EQ(order.ShippingCharges.Price, 0.0f);

    // The worker holds the program's one XML post: the release goes as a GET.
    GetINA()->DownloadToStream(m_server->Url("/control/xtci/release"), true);
    worker.join();
    EXPECT_FALSE(xtci->GetSessionId().isEmpty()) << "the session was made all the same";
}

TEST_F(XTCIProtocolTest, ListQueriesAndCoupons)
{
    Start(true);
    auto xtci = Make({m_lab}, true);

    TWOCCountryList countries;
    xtci->GetCountryList(countries);
    ASSERT_EQ(countries.size(), 3u);
    EXPECT_EQ(countries[2].IsoCode, QByteArray("CH"));

    TWOCPickupStoreList stores;
    xtci->GetPickupStoreList(stores, "2009", {}, {}, {}, "K\xC3\xB6ln"); // the zip wins
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].locationID, QByteArray("12"));

    // Empties the server's log, so that the check below can show that the query without zip and
    // country was refused before anything was sent.
    Control("reset");
    try {
        xtci->GetPickupStoreList(stores, {}, {}, {}, {}, {});
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("\"Zip\" or \"Country\" Empty"));
    }
    // The two stores of the earlier query are still there: a refused query leaves the caller's
    // list alone.
    EXPECT_EQ(stores.size(), 2u);
    EXPECT_EQ(GetLastWOCError().WideDetail, QStringLiteral("\"Zip\" or \"Country\" Empty"));
    EXPECT_EQ(XtciLog(), QByteArray()); // nothing sent

    TWOCPaymentInfoList payments;
    xtci->GetPaymentInfoList(payments, TWOCOrder{});
    ASSERT_EQ(payments.size(), 4u);
    EXPECT_EQ(payments[3].PaymentType, 4);
    EXPECT_TRUE(xtci->IsPaymentAllowedForDelivery(4, dtPickupAtStore));
    EXPECT_FALSE(xtci->IsPaymentAllowedForDelivery(4, dtPostalDelivery));

    TWOCCreditCardTypeList cards;
    xtci->GetCreditCardTypeList(cards);
    ASSERT_EQ(cards.size(), 2u);
    // The code 617 on the card query means an empty list, not a failure: the call does not throw,
    // and the two entries read before are removed. The code 1 on the payment query below does
    // throw.
    Control("error/creditcards_request", "617");
    xtci->GetCreditCardTypeList(cards);
    EXPECT_TRUE(cards.empty());
    Control("error/paymentinfo_request", "1");
    EXPECT_THROW(xtci->GetPaymentInfoList(payments, TWOCOrder{}), EWOCException);

    TWOCCoupon coupon;
    coupon.Code = "SOMMER5";
    xtci->CheckCoupon(coupon);
    EXPECT_TRUE(coupon.Validated);
    EXPECT_TRUE(coupon.PlainValue);
    EXPECT_DOUBLE_EQ(coupon.Value, 5.0);
    ASSERT_NE(coupon.Article, nullptr);
    // Starts from an empty coupon, so that the value, the article and the flags of the first one
    // cannot pass for results of the second check.
    coupon = TWOCCoupon{};
    coupon.Code = "PROZENT10";
    xtci->CheckCoupon(coupon);
    EXPECT_FALSE(coupon.PlainValue);
    coupon.Code = "UNBEKANNT";
    try {
        xtci->CheckCoupon(coupon);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorCouponUnknown);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCI.CheckCoupon"));
    }

    // Needs only the login name; nobody has logged in during this test.
    TWOCUser user;
    user.Login = "eva@example.org";
    xtci->GetUserSecurityQuestion(user);
    EXPECT_EQ(user.SecurityQuestion, QByteArray("Name des Hundes?"));
    // The second argument is the answer to the security question. The first one fits and is
    // accepted, the other must raise an exception.
    EXPECT_NO_THROW(xtci->RequestNewUserPassword("eva@example.org", "Bello"));
    EXPECT_THROW(xtci->RequestNewUserPassword("eva@example.org", "Rex"), EWOCException);
    // every request the server saw was well-formed and in order
    EXPECT_FALSE(XtciLog().contains('!'));
}

} // namespace
} // namespace woc
