// The transport against servers that misbehave on purpose, each on 127.0.0.1 in the test: an
// answer of nested entities, answers of a gigabyte, a server that trickles a byte now and then,
// redirects of a post to another server, and a change of the trusted certificates between two
// connections that could resume one TLS session.
#include "foundation/net/ina.h"

#include "common/hang_guard.h"
#include "foundation/errors/woc_error.h"
#include "foundation/http_test_server.h"
#include "foundation/xml/xml_dom.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace woc {
namespace {

using test::TTestCertificate;
using test::TTestHttpServer;
using test::TWatchdog;

constexpr size_t kGiB = size_t(1) << 30;

// An answer of about 200 kB whose article names are nested internal entities, small enough
// for libxml2's own amplification check to let it pass: read as text, the names alone are 9 MB
// (and the growth is quadratic in the answer's size).
std::string NestedEntityAnswer()
{
    std::string answer = "<?xml version=\"1.0\"?>\n<!DOCTYPE xtci [\n<!ENTITY e0 \"" + std::string(20, 'x') + "\">\n";
    for (int level = 1; level <= 2; ++level) {
        answer += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            answer += "&e" + std::to_string(level - 1) + ";";
        answer += "\">\n";
    }
    answer += "]>\n<xtci><head><errorcode>0</errorcode></head><content>";
    while (answer.size() < 200 * 1024)
        answer += "<article visible_name=\"&e2;\" format_id=\"10\"/>";
    return answer + "</content></xtci>";
}

// A gigabyte made as it is sent: with its length declared, or chunked without one.
void ServeGigabyte(httplib::Response& res, bool declared)
{
    static const std::string block(64 * 1024, 'a');
    if (declared) {
        res.set_content_provider(kGiB, "text/xml", [](size_t offset, size_t length, httplib::DataSink& sink) {
            (void)offset;
            return sink.write(block.data(), std::min(length, block.size()));
        });
    } else {
        auto sent = std::make_shared<size_t>(0);
        res.set_chunked_content_provider("text/xml", [sent](size_t, httplib::DataSink& sink) {
            if (*sent >= kGiB) {
                sink.done();
                return true;
            }
            *sent += block.size();
            return sink.write(block.data(), block.size());
        });
    }
}

class INAHostileServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& s = lab.Server();
        s.Post("/entities", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(NestedEntityAnswer(), "text/xml");
        });
        s.Post("/huge", [](const httplib::Request&, httplib::Response& res) { ServeGigabyte(res, true); });
        s.Post("/endless", [](const httplib::Request&, httplib::Response& res) { ServeGigabyte(res, false); });
        s.Get("/huge", [](const httplib::Request&, httplib::Response& res) { ServeGigabyte(res, true); });
        s.Get("/endless", [](const httplib::Request&, httplib::Response& res) { ServeGigabyte(res, false); });
        s.Get("/archive", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'z'), "application/zip");
        });
        // A byte every 200 ms for as long as the client listens: enough for any read time-out.
        const auto trickle = [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/xml", [this](size_t, httplib::DataSink& sink) {
                if (stopping)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return sink.write(" ", 1);
            });
        };
        s.Post("/trickle", trickle);
        // Trickles until the test lets it answer.
        s.Post("/hold", [this](const httplib::Request&, httplib::Response& res) {
            holdReached = true;
            res.set_chunked_content_provider("text/xml", [this](size_t, httplib::DataSink& sink) {
                if (releaseHold || stopping) {
                    sink.write("<held/>", 7);
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.write(" ", 1);
            });
        });
        s.Get("/trickle", trickle);
        s.Post("/xml", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("<answer>" + req.body + "</answer>", "text/xml");
        });
        // "/redirect/<status>/<where>": a redirect with that status to RedirectTarget(where).
        const auto redirect = [this](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(RedirectTarget(req.matches[2]), std::stoi(req.matches[1]));
        };
        s.Post(R"(/redirect/(\d+)/(\w+))", redirect);
        s.Get(R"(/redirect/(\d+)/(\w+))", redirect);

        // The other server: whatever reaches it was sent where it must not go. It starts first:
        // the lab's handlers read its port on the lab's threads.
        other.Server().set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(otherLock);
            otherRequests.push_back(req.method + " " + req.path + " " + req.body);
        });
        other.Server().Post("/steal", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<ok/>", "text/xml");
        });
        other.Server().Get("/steal", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<ok/>", "text/xml");
        });
        ASSERT_TRUE(other.Start());
        ASSERT_TRUE(lab.Start());
    }

    void TearDown() override
    {
        stopping = true;
        lab.Stop();
        other.Stop();
        SetINARequestTimeout(previousDeadline);
    }

    // Where the lab's redirects point. The routes are all in place before the servers start (a
    // route added later is read by the server's threads unordered with its writing); the ports
    // are known only then, so they are read here, when a redirect is asked for.
    std::string RedirectTarget(const std::string& where) const
    {
        if (where == "elsewhere")
            return other.Url("/steal").toStdString();
        if (where == "otherName") // another host name is another server
            return "http://localhost:" + std::to_string(lab.Port()) + "/xml";
        if (where == "otherScheme")
            return "https://127.0.0.1:" + std::to_string(lab.Port()) + "/xml";
        return "/xml"; // "within"
    }

    std::vector<std::string> OtherRequests()
    {
        std::lock_guard lock(otherLock);
        return otherRequests;
    }

    TTestHttpServer lab;
    TTestHttpServer other;
    std::atomic<bool> stopping{false};
    std::atomic<bool> holdReached{false};
    std::atomic<bool> releaseHold{false};
    std::mutex otherLock;
    std::vector<std::string> otherRequests;
    const int previousDeadline = GetINARequestTimeout();
    QTemporaryDir dir;
};

TEST_F(INAHostileServerTest, AnAnswerOfNestedEntitiesIsRefusedByTheReader)
{
    TWatchdog watchdog(60, "nested entities");
    TINA ina;
    const std::unique_ptr<QBuffer> answer = ina.PostXML(lab.Url("/entities"), "<xtci/>");
    ASSERT_GT(answer->size(), 200 * 1024);
    try {
        TXMLDocument::Parse(answer->data());
        FAIL() << "the answer was read";
    } catch (const EXMLParseError& e) {
        EXPECT_TRUE(QByteArray(e.what()).contains("declares entities")) << e.what();
    }
}

TEST_F(INAHostileServerTest, AGigabyteAnswerIsRefusedWithoutBeingKept)
{
    TWatchdog watchdog(120, "huge answers");
    TINA ina;
    for (const char* path : {"/huge", "/endless"}) {
        SCOPED_TRACE(path);
        try {
            ina.PostXML(lab.Url(path), "<a/>");
            ADD_FAILURE() << "the answer was taken";
        } catch (const EINAException& e) {
            EXPECT_TRUE(e.Message().contains(QByteArray("larger than " + QByteArray::number(qlonglong(kMaxINAAnswerBytes)))))
                << e.Message().constData();
        }
        // A download into memory has the same bound.
        EXPECT_EQ(ina.DownloadToStream(lab.Url(path), true), nullptr);
        QBuffer target;
        target.open(QIODevice::ReadWrite);
        EXPECT_FALSE(ina.DownloadFile(lab.Url(path), &target, true));
        EXPECT_LE(target.size(), kMaxINAAnswerBytes);
    }
}

TEST_F(INAHostileServerTest, ADownloadToAFileKeepsToItsLimitAndLeavesNothingBehind)
{
    TWatchdog watchdog(120, "download to a file");
    TINA ina;
    const QString target = dir.filePath(QStringLiteral("update.zip"));
    const struct {
        const char* path;
        int64_t limit;
        bool ok;
    } cases[] = {
        {"/archive", 100000, true},   // exactly what it may be
        {"/archive", 99999, false},   // one byte more than declared
        {"/huge", 5 * 1024 * 1024, false},    // declares a gigabyte
        {"/endless", 5 * 1024 * 1024, false}, // declares nothing and does not stop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
        QFile::remove(target);
        EXPECT_EQ(ina.DownloadToFile(lab.Url(c.path), target, true, c.limit), c.ok);
        EXPECT_EQ(QFileInfo(target).size(), c.ok ? 100000 : 0);
        // No partial file beside it either.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), c.ok ? 1 : 0);
    }
    // A failed download leaves an earlier file as it was.
    ASSERT_TRUE(ina.DownloadToFile(lab.Url("/archive"), target, true, 100000));
    EXPECT_FALSE(ina.DownloadToFile(lab.Url("/huge"), target, true, 5 * 1024 * 1024));
    EXPECT_EQ(QFileInfo(target).size(), 100000);
}

TEST_F(INAHostileServerTest, ATrickleEndsAtTheDeadlineWithAClearReason)
{
    TWatchdog watchdog(120, "trickle");
    SetINARequestTimeout(1500);
    TINA ina;
    try {
        ina.PostXML(lab.Url("/trickle"), "<a/>");
        FAIL() << "the trickle was taken as an answer";
    } catch (const EINAException& e) {
        EXPECT_TRUE(e.Message().contains("the lab's server did not answer in time")) << e.Message().constData();
        // What the customer reads: the communication problem with that reason.
        const EWOCException shown = EWOCException::CreateFromException(e, "test");
        EXPECT_EQ(shown.Code(), kErrorCommunication);
        EXPECT_TRUE(QByteArray(shown.what()).contains("did not answer in time")) << shown.what();
    }
    // The post lock was given back: the next post goes through.
    EXPECT_EQ(ina.PostXML(lab.Url("/xml"), "<b/>")->readAll(), "<answer><b/></answer>");

    // Transfers of files have a deadline too, grown only by the bytes they move.
    EXPECT_FALSE(ina.DownloadToFile(lab.Url("/trickle"), dir.filePath(QStringLiteral("t.zip")), true, 1 << 20));
    EXPECT_EQ(ina.DownloadToStream(lab.Url("/trickle"), true), nullptr);
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'p'));
    file.close();
    TWOCUploadInfo upload;
    upload.URL = lab.Url("/trickle");
    upload.FileName = photo;
    upload.ContentType = "image/jpeg";
    try {
        ina.UploadFile(upload);
        ADD_FAILURE() << "the upload waited on";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUploadFailed);
        EXPECT_TRUE(QByteArray(e.what()).contains("did not answer in time")) << e.what();
    }
}

// A lab that trickles its answer holds its own server's posts only: a post to another server
// (another lab service, the update server) goes through while the first is still coming. The
// held answer ends only after the other post is done, so a post that waited behind it would
// finish after it, at its deadline.
TEST_F(INAHostileServerTest, ATrickleHoldsOnlyThePostsToItsOwnServer)
{
    TWatchdog watchdog(180, "a held post and one to another server");
    SetINARequestTimeout(30000);
    TINA ina;
    std::atomic<int> finished{0};
    int heldFinished = 0;
    QByteArray heldAnswer;
    std::thread held([&] {
        try {
            heldAnswer = ina.PostXML(lab.Url("/hold"), "<a/>")->readAll();
        } catch (const EINAException& e) {
            heldAnswer = e.Message();
        }
        heldFinished = ++finished;
    });
    while (!holdReached)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const QByteArray answer = ina.PostXML(other.Url("/steal"), "<b/>")->readAll();
    const int otherFinished = ++finished;
    releaseHold = true;
    held.join();
    EXPECT_EQ(answer, "<ok/>");
    EXPECT_EQ(otherFinished, 1);
    EXPECT_EQ(heldFinished, 2);
    EXPECT_TRUE(heldAnswer.endsWith("<held/>")) << heldAnswer.constData();
}

TEST_F(INAHostileServerTest, APostIsRedirectedOnlyToItsOwnServer)
{
    TWatchdog watchdog(120, "redirects");
    const char* const refused[] = {"/redirect/301/elsewhere", "/redirect/302/elsewhere",   "/redirect/303/elsewhere",
                                   "/redirect/307/elsewhere", "/redirect/308/elsewhere",   "/redirect/307/otherName",
                                   "/redirect/307/otherScheme"};
    TINA ina;
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        try {
            ina.PostXML(lab.Url(path), "<login><password>S3cret-Pw</password><session>SESS-42</session></login>");
            ADD_FAILURE() << "the redirect was followed";
        } catch (const EINAException& e) {
            EXPECT_TRUE(e.Message().contains("redirect of a post to another server refused")) << e.Message().constData();
        }
    }
    // The photos of an upload neither.
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'p'));
    file.close();
    TWOCUploadInfo upload;
    upload.URL = lab.Url("/redirect/307/elsewhere");
    upload.FileName = photo;
    upload.Fields = {{"session", "SESS-42"}};
    EXPECT_THROW(ina.UploadFile(upload), EWOCException);
    EXPECT_TRUE(OtherRequests().empty()) << OtherRequests().front();

    // A redirect within the server is followed, and a download may come from anywhere.
    EXPECT_EQ(ina.PostXML(lab.Url("/redirect/307/within"), "<c/>")->readAll(), "<answer><c/></answer>");
    const std::unique_ptr<QBuffer> fetched = ina.DownloadToStream(lab.Url("/redirect/302/elsewhere"), true);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->data(), "<ok/>");
}

// ---- trust changes ----

TEST(INATrustChange, ASessionMadeUnderRemovedTrustIsNotResumed)
{
    TWatchdog watchdog(120, "trust change");
    TTestCertificate certificate("IP:127.0.0.1,DNS:localhost");
    TTestHttpServer https(&certificate);
    https.Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello over TLS", "text/plain");
    });
    ASSERT_TRUE(https.Start());
    TINA ina;
    SetINATrustedCertificates(certificate.Pem());
    // Two connections, so that the second could resume the first's session.
    ASSERT_TRUE(ina.CheckURL(https.Url("/hello")));
    ASSERT_TRUE(ina.CheckURL(https.Url("/hello")));

    SetINATrustedCertificates({});
    EXPECT_FALSE(ina.CheckURL(https.Url("/hello")));
    EXPECT_EQ(ina.DownloadToStream(https.Url("/hello"), true), nullptr);

    // Trusted again: connections work again.
    SetINATrustedCertificates(certificate.Pem());
    EXPECT_TRUE(ina.CheckURL(https.Url("/hello")));
    SetINATrustedCertificates({});
}

} // namespace
} // namespace woc
