/*
 * Runs TINA, the HTTP transport, against small servers on this machine and checks posts, uploads,
 * downloads, cookies, progress messages, proxies, connection probes and TLS. The INATest fixture
 * registers its routes before its server starts; the handlers run on server threads, so what they
 * record for a test is atomic or guarded by a mutex. Where a request has to stay open, its handler
 * waits on a gate that the test or TearDown opens. Progress reaches a window object as posted
 * events, so tests pump the event loop before they look at what arrived. Proxy settings and
 * cookies belong to one TINA object, while progress windows, time-outs, trusted certificates and
 * the SSL method are set globally and have to be put back after use.
 */
#include "foundation/net/ina.h"

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/http_test_server.h"
#include "foundation/ui/form_utils.h"
#include "foundation/messages/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <thread>

namespace woc {
namespace {

using test::TGate;
using test::TTestCertificate;
using test::TTestHttpServer;
using test::TWatchdog;

// Records the progress messages that reach the main window.
class ProgressWindow : public QObject {
public:
    // One delivered message together with the upload state that could be read at the moment of its
    // delivery.
    struct Received {
        int Msg = 0;
        intptr_t WParam = 0;
        intptr_t LParam = 0;
        TUploadProgressData Upload;
    };
    std::vector<Received> Messages;

    // Keeps the order of arrival, so front() and back() of the result are the first and last
    // message of that kind.
    std::vector<Received> Of(int msg) const
    {
        std::vector<Received> result;
        for (const Received& r : Messages)
            if (r.Msg == msg)
                result.push_back(r);
        return result;
    }

protected:
    bool event(QEvent* e) override
    {
        if (auto* m = AsWOCMessage(e)) {
            if (m->Msg() == kUploadProgressMessage || m->Msg() == kAppProgressMessage) {
                // The message carries only two numbers; the upload state is fetched from the
                // shared data now, at delivery. With several messages waiting in the queue, an
                // early entry may therefore already show a later state, which is why tests check
                // the order by WParam and not by Upload.
                Messages.push_back({m->Msg(), m->WParam, m->LParam, GetUploadProgressData()});
                return true;
            }
        }
        // Whatever is not one of the two progress messages goes on to Qt, which needs its own
        // events handled.
        return QObject::event(e);
    }
};

// No event loop runs during a test, so posted messages stay in the queue until this is called on
// the window's thread. Several rounds also deliver what is posted while earlier events are being
// handled.
void ProcessPendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The lab server the transport talks to.
class INATest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& s = server.Server();
        // The answer wraps the request's body, so a test can see from it that the body arrived,
        // even after a redirect.
        s.Post("/xml", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(seenLock);
                seenContentType = req.get_header_value("Content-Type");
                seenUserAgent = req.get_header_value("User-Agent");
            }
            res.set_content("<answer>" + req.body + "</answer>", "text/xml");
        });
        s.Post("/redirect1", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/xml"); });
        // Two hops lead from here to the echo: /redirect2 to /redirect1 to /xml. The transport
        // should give up at the second.
        s.Post("/redirect2", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/redirect1"); });
        s.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        s.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            // Counts the parts of the multipart body, form fields included, not only real files.
            uploadedParts = static_cast<int>(req.files.size());
            res.set_content("stored", "text/plain");
        });
        s.Post("/serial", [this](const httplib::Request&, httplib::Response& res) {
            // Raises maxInFlight to the number of requests inside this handler, without a lock.
            // With now = 2 and a maximum of 1, the exchange stores 2. If another thread has stored
            // 3 in the meantime, the failed exchange loads 3 into seen and the loop ends, because
            // 2 > 3 is false.
            const int now = ++inFlight;
            int seen = maxInFlight;
            while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
            }
            // Keeps the request in flight long enough for a parallel post to overlap with it; an
            // instant answer could hide that two posts ran together.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --inFlight;
            res.set_content("<ok/>", "text/xml");
        });
        s.Get("/download", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(downloadContent.toStdString(), "application/octet-stream");
        });
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test that sees the number knows that the request has
            // arrived and is being held.
            ++held;
            release.Wait(20);
            res.set_content("released", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Stays silent well past the one-second read time-out that
            // ReadTimeOutEndsASilentServer sets.
            release.Wait(8);
            res.set_content("late", "text/plain");
        });
        s.Get("/setcookie", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/");
            res.set_content("ok", "text/plain");
        });
        s.Get("/echocookie", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/getredirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/download"); });
        ASSERT_TRUE(server.Start());

        // 307200 random bytes, with zeros and line breaks among them, so a transfer that treats
        // the content as text or stops early shows up in the comparison. The handler reads the
        // member when it is asked, and requests come only after SetUp.
        QByteArray content(300 * 1024, '\0');
        for (char& c : content)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        downloadContent = content;
    }

    void TearDown() override
    {
        // The gate opens first, so that no handler is still waiting on it when the server is told
        // to stop.
        release.Open();
        server.Stop();
        // The registered windows are locals of the test bodies, so their registration must not
        // carry over into the next test.
        SetUploadProgressWindow(nullptr);
        SetAppProgressWindow(nullptr);
    }

    // Writes random bytes into the fixture's temporary folder and returns the full path. The file
    // is closed when the local QFile goes out of scope, so the content is on disk for whoever
    // opens the path next.
    QString MakeFile(const QString& name, qsizetype size)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns a QString does not allow.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        file.write(bytes);
        return path;
    }

    // Declared before the members its handlers use, and so destroyed after them. TearDown
    // therefore has to stop the server while they still exist.
    TTestHttpServer server;
    QTemporaryDir dir;
    TGate release;
    // Guards the two strings below, which the /xml handler writes on a server thread.
    std::mutex seenLock;
    std::string seenContentType;
    std::string seenUserAgent;
    std::atomic<int> uploadedParts{0};
    QByteArray downloadContent;
    // Requests that have reached /hold so far; the number never goes down, not even when they are
    // answered.
    std::atomic<int> held{0};
    std::atomic<int> inFlight{0};
    // The highest number of /serial requests seen at the same time.
    std::atomic<int> maxInFlight{0};
};

TEST_F(INATest, PostXMLSendsTextXmlAndReturnsTheAnswerAtPositionZero)
{
    TINA ina;
    auto answer = ina.PostXML(server.Url("/xml"), "<order id=\"1\"/>", "WOC-Client/1.0");
    ASSERT_TRUE(answer);
    // The caller can read at once, without a seek to the start.
    EXPECT_EQ(answer->pos(), 0);
    EXPECT_EQ(answer->readAll(), "<answer><order id=\"1\"/></answer>");
    {
        std::lock_guard lock(seenLock); // written by the server's thread
        EXPECT_EQ(seenContentType, "text/xml");
        EXPECT_EQ(seenUserAgent, "WOC-Client/1.0");
    }
    // The client goes back to the pool when the call ends, although the answer is still held here.
    EXPECT_EQ(ina.BusyClientCount(), 0);
}

TEST_F(INATest, PostFollowsOneRedirectButNotASecond)
{
    TINA ina;
    auto answer = ina.PostXML(server.Url("/redirect1"), "<a/>");
    EXPECT_EQ(answer->readAll(), "<answer><a/></answer>"); // the body went along to the new address

    try {
        // The redirect to /redirect1 is followed; the answer from there is another redirect, and
        // its status 302 is what the exception reports.
        ina.PostXML(server.Url("/redirect2"), "<a/>");
        FAIL() << "a second redirect was followed";
    } catch (const EINAException& e) {
        EXPECT_EQ(e.HttpStatus(), 302);
    }
    // The call that threw has to give its client back as well.
    EXPECT_EQ(ina.BusyClientCount(), 0);
}

TEST_F(INATest, RedirectHandlerSeesAndCanRefuseTheRedirect)
{
    QByteArray seenDest;
    int seenNumber = 0;
    bool follow = true;
    // The handler gets its arguments by reference and decides through handled: true lets the post
    // go on to dest, false makes it fail.
    TINA ina([&](QByteArray& dest, int& number, bool& handled, QByteArray& method) {
        seenDest = dest;
        seenNumber = number;
        EXPECT_EQ(method, "POST");
        handled = follow;
    });
    EXPECT_EQ(ina.PostXML(server.Url("/redirect1"), "<b/>")->readAll(), "<answer><b/></answer>");
    // The server sent only "/xml"; the handler sees it already completed to a full address.
    EXPECT_EQ(seenDest, server.Url("/xml"));
    // Redirects are counted from 1.
    EXPECT_EQ(seenNumber, 1);

    follow = false;
    EXPECT_THROW(ina.PostXML(server.Url("/redirect1"), "<b/>"), EINAException);
}

TEST_F(INATest, PostFailuresReachTheCallerAsTheTransportsException)
{
    TINA ina;
    try {
        ina.PostXML(server.Url("/fail"), "<a/>");
        FAIL() << "an error status counted as success";
    } catch (const EINAException& e) {
        EXPECT_EQ(e.HttpStatus(), 500);
        EXPECT_TRUE(e.Message().contains("500"));
    }
    // Nothing listens on this port, so the failure comes before there is any HTTP status, and
    // still arrives as the same exception type.
    const QByteArray closed = "http://127.0.0.1:" + QByteArray::number(test::ClosedLocalPort()) + "/xml";
    EXPECT_THROW(ina.PostXML(closed, "<a/>"), EINAException);
}

TEST_F(INATest, XMLPostsRunOneAtATime)
{
    TWatchdog watchdog(30, "parallel posts");
    TINA ina;
    std::vector<std::thread> posters;
    std::atomic<int> ok{0};
    // All four threads share one TINA, since the order of posts is kept inside it. The result is
    // counted in an atomic and checked after the join.
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            if (ina.PostXML(server.Url("/serial"), "<a/>")->readAll() == "<ok/>")
                ++ok;
        });
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(ok, 4);
    // Exactly 1 means that posts did reach the server and that no two of them overlapped there.
    EXPECT_EQ(maxInFlight, 1);
}

// Splits a multipart body into (headers, content) parts.
std::vector<std::pair<QByteArray, QByteArray>> MultipartParts(const QByteArray& body, const QByteArray& boundary,
                                                              bool* closedProperly)
{
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    *closedProperly = false;
    while (at >= 0) {
        at += delimiter.size();
        // Only the last delimiter is followed by "--". The body counts as properly closed if these
        // four bytes are also its end, with nothing after them.
        if (body.mid(at, 4) == "--\r\n") {
            *closedProperly = at + 4 == body.size();
            break;
        }
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter and not to the content, so it
        // is part of the search text. Otherwise each content would come out two bytes too long.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), headEnd);
        // A part without the end of its headers or without a following delimiter is cut off: the
        // loop ends and closedProperly stays false.
        if (headEnd < 0 || next < 0)
            break;
        // Here at is just behind the delimiter. For boundary B and the body "--B\r\nH:
        // 1\r\n\r\nabc\r\n--B--\r\n", at is 3, headEnd 9 and next 16. The headers are the 4 bytes
        // from 5, "H: 1", and the content the 3 bytes from 13, "abc".
        parts.emplace_back(body.mid(at + 2, headEnd - at - 2), body.mid(headEnd + 4, next - headEnd - 4));
        // Skips the line break, so at points to the next delimiter, as the top of the loop
        // expects; 18 in the example above.
        at = next + 2;
    }
    return parts;
}

TEST_F(INATest, UploadSendsFieldsFileAndClosingFieldInOrder)
{
    // Keeps the head and body as they came over the wire, so that the exact framing and the order
    // of the parts can be compared, which a parsed request would not show.
    test::TRawHttpServer lab(false);
    TINA ina;
    const QString path = MakeFile(QStringLiteral("IMG_0001.jpg"), 150 * 1024);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fileBytes = file.readAll();

    TWOCUploadInfo info;
    info.URL = lab.Url("/upload");
    info.FileName = path;
    info.ContentType = "image/jpeg";
    info.TotalBytes = static_cast<uint32_t>(fileBytes.size());
    info.Fields = {{"WIPESession", "s-77"}, {"uplid", "42"}};
    auto answer = ina.UploadFile(info);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->pos(), 0);
    EXPECT_EQ(answer->readAll(), "stored");

    const QByteArray head = lab.LastHead();
    EXPECT_TRUE(head.startsWith("POST /upload HTTP/1.1\r\n"));
    const QByteArray marker = "Content-Type: multipart/form-data; boundary=";
    const qsizetype at = head.indexOf(marker);
    ASSERT_GE(at, 0);
    const qsizetype end = head.indexOf("\r\n", at);
    // If the header is the last one in the head, no line break follows and -1 takes the rest.
    const QByteArray boundary = head.mid(at + marker.size(), end < 0 ? -1 : end - at - marker.size());
    bool closed = false;
    const auto parts = MultipartParts(lab.LastBody(), boundary, &closed);
    EXPECT_TRUE(closed);
    // Two fields from info, the file, and the closing "dummy" field, which the transport adds by
    // itself.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].first, "Content-Disposition: form-data; name=\"WIPESession\"");
    EXPECT_EQ(parts[0].second, "s-77");
    EXPECT_EQ(parts[1].first, "Content-Disposition: form-data; name=\"uplid\"");
    EXPECT_EQ(parts[1].second, "42");
    EXPECT_EQ(parts[2].first, "Content-Disposition: form-data; name=\"filename\"; filename=\"IMG_0001.jpg\"\r\n"
                              "Content-Type: image/jpeg");
    // Compared inside EXPECT_TRUE so that a difference does not print 150 kB of binary data.
    EXPECT_TRUE(parts[2].second == fileBytes);
    EXPECT_EQ(parts[3].first, "Content-Disposition: form-data; name=\"dummy\"");
    EXPECT_EQ(parts[3].second, "eof");
}

TEST(INAProgress, UploadFractions)
{
    struct Case {
        uint64_t requestSize, sent, before, total;
        float file, overall;
    };
    // The first row: 500 of 1000 bytes give 0.5 for the file, and (1000 + 500) / 3000 gives 0.5
    // for the series. In the third, the file is capped at 1 while the series counts all 1200
    // bytes, 1200 / 3000 = 0.4. In the last, 3100 / 3000 is capped at 1. A size of zero gives 0
    // instead of a division.
    const Case cases[] = {
        {1000, 500, 1000, 3000, 0.5f, 0.5f}, // the second 1000-byte file of a 3000-byte series
        {1000, 0, 0, 3000, 0.0f, 0.0f},
        {1000, 1200, 0, 3000, 1.0f, 0.4f},   // more sent than announced: the file is full
        {0, 500, 0, 0, 0.0f, 0.0f},          // nothing announced yet
        {1000, 1100, 2000, 3000, 1.0f, 1.0f} // framing bytes do not push a series past its end
    };
    for (const Case& c : cases) {
        const TUploadProgressFractions f = ComputeUploadProgress(c.requestSize, c.sent, c.before, c.total);
        EXPECT_FLOAT_EQ(f.FileProgress, c.file) << c.requestSize << "/" << c.sent;
        EXPECT_FLOAT_EQ(f.TotalProgress, c.overall) << c.requestSize << "/" << c.sent;
    }
}

TEST_F(INATest, AnUploadSeriesReachesTheMainWindowAsStartUpdatesAndEnd)
{
    TWatchdog watchdog(30, "upload with progress");
    ProgressWindow window;
    SetUploadProgressWindow(&window);
    TINA ina;
    const QString path = MakeFile(QStringLiteral("second.jpg"), 400 * 1024);

    // The order protocol's part: start, its counters and cancel handler, the file, end.
    std::atomic<bool> done{false};
    // The upload runs on its own thread, while the window lives on the test's thread and gets its
    // messages there.
    std::thread protocol([&] {
        TUploadProgressData start;
        start.FilesDone = 1;
        start.FileNumber = 2;
        PostUploadProgress(kUploadProgressStart, start);
        ina.SetUploadCallerCounts(7, 9);
        ina.SetUploadCancelHandler([](QObject*) {});
        TWOCUploadInfo info;
        info.URL = server.Url("/upload");
        info.FileName = path;
        info.ContentType = "image/jpeg";
        // Two files of 409600 bytes, the first of them already sent. The form data around the
        // second pushes the count slightly past the total, and the fraction still has to end at
        // exactly 1.
        info.TotalBytes = 2 * 400 * 1024;
        info.BytesBefore = 400 * 1024;
        info.FilesDone = 1;
        info.FileNumber = 2;
        ina.UploadFile(info);
        done = true;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return done.load(); }, 20000));
    protocol.join();
    ProcessPendingEvents();
    EXPECT_EQ(uploadedParts, 2); // the file and "dummy"

    const auto messages = window.Of(kUploadProgressMessage);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front().WParam, kUploadProgressStart);
    // UploadFile posts updates only; start and end are the business of the protocol around it.
    for (size_t i = 1; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].WParam, kUploadProgressUpdate);
    for (const auto& m : messages)
        EXPECT_EQ(m.LParam, 0);

    // The last state the window reads: the whole file and the whole series sent.
    const TUploadProgressData last = GetUploadProgressData();
    EXPECT_TRUE(last.IsNew);
    EXPECT_FLOAT_EQ(last.FileProgress, 1.0f);
    EXPECT_FLOAT_EQ(last.TotalProgress, 1.0f);
    EXPECT_EQ(last.FileName, path);
    EXPECT_EQ(last.TotalBytes, 2u * 400 * 1024);
    EXPECT_EQ(last.FilesDone, 1u);
    EXPECT_EQ(last.FileNumber, 2u);
    // The counts and the cancel handler were set on the TINA object and not in info, and must
    // still appear in the state the window reads.
    EXPECT_EQ(last.CallerCount1, 7u);
    EXPECT_EQ(last.CallerCount2, 9u);
    EXPECT_TRUE(static_cast<bool>(last.OnCancel));
    // The request is larger than the file because it includes the form fields and delimiters;
    // progress is measured against the whole request.
    EXPECT_GT(ina.RequestSize(), 400u * 1024);
    EXPECT_EQ(ina.FileBytesSent(), ina.RequestSize());

    PostUploadProgress(kUploadProgressEnd, ina.UploadProgress());
    ProcessPendingEvents();
    ASSERT_EQ(window.Of(kUploadProgressMessage).back().WParam, kUploadProgressEnd);
    // The end message empties the shared state, even though the full data was passed along with
    // it.
    const TUploadProgressData cleared = GetUploadProgressData();
    EXPECT_TRUE(cleared.FileName.isEmpty());
    EXPECT_EQ(cleared.TotalBytes, 0u);
    EXPECT_EQ(cleared.FileProgress, 0.0f);

    ina.ResetTransferProgress();
    EXPECT_EQ(ina.RequestSize(), 0u);
    EXPECT_EQ(ina.FileBytesSent(), 0u);
    EXPECT_EQ(ina.TransferTotal(), 0u);
}

TEST_F(INATest, AFailedUploadRaisesCode52WithTheFilesName)
{
    TINA ina;
    const QString path = MakeFile(QStringLiteral("photo.jpg"), 1024);
    struct Case {
        QByteArray url;
        QString file;
    };
    // One failure from each stage: connecting, opening the file, and the server's answer. All
    // three have to look the same to the caller apart from the detail.
    const Case cases[] = {
        {"http://127.0.0.1:" + QByteArray::number(test::ClosedLocalPort()) + "/upload", path}, // no server
        {server.Url("/upload"), dir.filePath(QStringLiteral("missing.jpg"))},                   // no file
        {server.Url("/nothing-here"), path},                                                     // 404
    };
    for (const Case& c : cases) {
        TWOCUploadInfo info;
        info.URL = c.url;
        info.FileName = c.file;
        info.ContentType = "image/jpeg";
        try {
            ina.UploadFile(info);
            ADD_FAILURE() << "upload to " << c.url.constData() << " succeeded";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), 52);
            EXPECT_EQ(e.Error().SourceTag, "INA.TINA.UploadFile");
            // The file as the order names it, never the program's temporary folder.
            EXPECT_EQ(e.Error().WideDetail, QFileInfo(c.file).fileName());
            EXPECT_FALSE(e.WideMessage().contains(dir.path())) << e.WideMessage().toStdString();
            EXPECT_FALSE(e.Error().Detail.isEmpty());
        }
    }
    EXPECT_EQ(ina.BusyClientCount(), 0);
}

TEST_F(INATest, ASixthRequestWhileFiveAreRunningRaisesCode1)
{
    TWatchdog watchdog(60, "pool limit");
    TINA ina;
    std::vector<std::future<bool>> running;
    for (int i = 0; i < TINA::kPoolSize; ++i)
        running.push_back(std::async(std::launch::async, [&] { return ina.DownloadToStream(server.Url("/hold"), true) != nullptr; }));
    // Only when the server holds all five requests is every client of the pool surely in use.
    ASSERT_TRUE(test::WaitUntil([&] { return held.load() == TINA::kPoolSize; }, 20000));
    EXPECT_EQ(ina.BusyClientCount(), TINA::kPoolSize);
    try {
        // Refused before anything is sent: the pool has no client left, and the call throws
        // instead of waiting for one.
        ina.PostXML(server.Url("/xml"), "<a/>");
        ADD_FAILURE() << "a sixth client was handed out";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Error().Detail, "max number of http connections (5) was reached");
        EXPECT_EQ(e.Error().SourceTag, "INA.THTTPClientPool.GetHTTPClient");
    }
    release.Open();
    for (auto& r : running)
        EXPECT_TRUE(r.get());
    EXPECT_EQ(ina.BusyClientCount(), 0);
    // With the five clients returned, the same object works again.
    EXPECT_EQ(ina.PostXML(server.Url("/xml"), "<a/>")->readAll(), "<answer><a/></answer>");
}

TEST_F(INATest, AbortTransfersBreaksOffARunningDownload)
{
    TWatchdog watchdog(30, "abort");
    TINA ina;
    auto download = std::async(std::launch::async, [&] { return ina.DownloadToStream(server.Url("/hold"), true) != nullptr; });
    // An abort before the request has reached the server might find nothing to break off.
    ASSERT_TRUE(test::WaitUntil([&] { return held.load() == 1; }, 20000));
    ina.AbortTransfers();
    // Nobody has opened the gate, so it is the abort that ends the download.
    EXPECT_EQ(download.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // An aborted download returns null and does not throw; get() would pass an exception on to the
    // test.
    EXPECT_FALSE(download.get());
    EXPECT_EQ(ina.BusyClientCount(), 0);
}

TEST_F(INATest, DownloadWritesTheContentAndFailsQuietly)
{
    TINA ina;
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    ASSERT_TRUE(ina.DownloadFile(server.Url("/download"), &target, true));
    // Rewound after writing, like the answer of a post.
    EXPECT_EQ(target.pos(), 0);
    EXPECT_TRUE(target.data() == downloadContent);

    auto redirected = ina.DownloadToStream(server.Url("/getredirect"), true);
    ASSERT_TRUE(redirected);
    EXPECT_TRUE(redirected->data() == downloadContent);

    // Downloads report failure through their result, unlike posts and uploads, which throw.
    EXPECT_EQ(ina.DownloadToStream(server.Url("/nothing-here"), true), nullptr);
    EXPECT_EQ(ina.DownloadToStream("http://127.0.0.1:" + QByteArray::number(test::ClosedLocalPort()) + "/", true),
              nullptr);
}

TEST_F(INATest, DownloadWithAnEmptyAddressLeavesTheStreamAlone)
{
    TINA ina;
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    target.write("keep");
    EXPECT_FALSE(ina.DownloadFile("", &target, false));
    EXPECT_EQ(target.data(), "keep");
    // The position is still behind the four bytes of "keep": the stream was neither emptied nor
    // rewound.
    EXPECT_EQ(target.pos(), 4);
    EXPECT_EQ(ina.DownloadToStream("", true), nullptr);
}

TEST_F(INATest, DownloadProgressIsKind14AndKeepsTheCaption)
{
    ProgressWindow window;
    SetAppProgressWindow(&window);
    // Sets a caption and a cancel handler first, as a caller would before its download. The
    // messages of this step are cleared, so that only those of the download are examined.
    PostAppProgress(9, "Loading catalogue", [](QObject*) {}, 0.0f);
    ProcessPendingEvents();
    window.Messages.clear();

    TINA ina;
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    ASSERT_TRUE(ina.DownloadFile(server.Url("/download"), &target, false));
    ProcessPendingEvents();
    const auto messages = window.Of(kAppProgressMessage);
    // At least the two ends of the scale, 0 at the start and 1 when everything has arrived.
    ASSERT_GE(messages.size(), 2u);
    for (const auto& m : messages)
        EXPECT_EQ(m.LParam, kAppProgressTransfer);
    EXPECT_FLOAT_EQ(AppProgressValueFromWParam(messages.front().WParam), 0.0f);
    EXPECT_FLOAT_EQ(AppProgressValueFromWParam(messages.back().WParam), 1.0f);
    EXPECT_EQ(ina.TransferTotal(), static_cast<uint64_t>(downloadContent.size()));
    // The transfer replaces kind and value only; the caller's caption and cancel handler stay.
    EXPECT_EQ(GetAppProgressData().Caption, "Loading catalogue");
    EXPECT_TRUE(static_cast<bool>(GetAppProgressData().OnCancel));

    window.Messages.clear();
    // The last argument asks for quiet: the content arrives, but the window hears nothing.
    ASSERT_TRUE(ina.DownloadFile(server.Url("/download"), &target, true));
    ProcessPendingEvents();
    EXPECT_TRUE(window.Messages.empty()); // quiet
}

TEST(INAClosedConnection, AConnectionClosedWithoutAnswerIsAFailure)
{
    // This server accepts connections and closes them without an answer.
    test::TRawHttpServer silent(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();

    TINA ina;
    EXPECT_THROW(ina.PostXML(silent.Url("/xml"), "<a/>"), EINAException);
    TWOCUploadInfo info;
    info.URL = silent.Url("/upload");
    info.FileName = path;
    info.ContentType = "image/jpeg";
    try {
        ina.UploadFile(info);
        ADD_FAILURE() << "an upload without answer succeeded";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 52);
    }
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    EXPECT_FALSE(ina.DownloadFile(silent.Url("/file"), &target, true));
    EXPECT_FALSE(ina.CheckURL(silent.Url("/")));
    // The post, the upload, the download and the check each needed a connection of their own;
    // further attempts would be allowed.
    EXPECT_GE(silent.Accepted(), 4);
}

TEST_F(INATest, ReadTimeOutEndsASilentServer)
{
    TWatchdog watchdog(30, "read time-out");
    // The time-out is global, so the old value is put back before the test ends.
    const int before = GetINAReadTimeout();
    SetINAReadTimeout(1000);
    TINA ina;
    EXPECT_EQ(ina.DownloadToStream(server.Url("/slow"), true), nullptr);
    SetINAReadTimeout(before);
    EXPECT_EQ(GetINAReadTimeout(), 120000);
}

TEST_F(INATest, CookiesOfOneAnswerGoWithTheNextRequests)
{
    TINA ina;
    ASSERT_TRUE(ina.DownloadToStream(server.Url("/setcookie"), true));
    auto echoed = ina.DownloadToStream(server.Url("/echocookie"), true);
    ASSERT_TRUE(echoed);
    // The cookie comes back as name and value only; its Path attribute is for the client. Both
    // requests use one TINA, which is where the cookie is kept.
    EXPECT_EQ(echoed->data(), "session=abc123");
}

TEST_F(INATest, CheckURLWantsStatus200)
{
    TINA ina;
    EXPECT_TRUE(ina.CheckURL(server.Url("/download")));
    // The redirect is followed, and the status of the final answer counts.
    EXPECT_TRUE(ina.CheckURL(server.Url("/getredirect")));
    EXPECT_FALSE(ina.CheckURL(server.Url("/nothing-here")));
    EXPECT_FALSE(ina.CheckURL(""));
    EXPECT_FALSE(ina.CheckURL("http://127.0.0.1:" + QByteArray::number(test::ClosedLocalPort()) + "/"));
}

TEST(INAProxy, SettingsAndTheirEdgeCases)
{
    TINA ina;
    EXPECT_FALSE(ina.HasProxy());
    EXPECT_FALSE(ina.GetProxyParams());

    ina.SetProxy("proxy.lab", 8080, "", "");
    ASSERT_TRUE(ina.GetProxyParams());
    EXPECT_EQ(ina.GetProxyParams()->Host, "proxy.lab");
    EXPECT_EQ(ina.GetProxyParams()->Port, 8080);
    // Without a user name, no authentication is set up.
    EXPECT_FALSE(ina.GetProxyParams()->BasicAuthentication);

    // The port decides even when host, user and password are given, and the settings made before
    // are gone as well.
    ina.SetProxy("proxy.lab", 0, "secret", "user"); // port 0 clears
    EXPECT_FALSE(ina.HasProxy());
    EXPECT_FALSE(ina.GetProxyParams());

    // The password comes before the user name in this call.
    ina.SetProxy("proxy.lab", 3128, "secret", "user");
    ASSERT_TRUE(ina.HasProxy());
    const TProxyParams params = *ina.GetProxyParams();
    EXPECT_EQ(params.User, "user");
    EXPECT_EQ(params.Password, "secret");
    EXPECT_TRUE(params.BasicAuthentication);

    // An empty host means no proxy, just like port 0.
    ina.SetProxy("", 3128, "", "");
    EXPECT_FALSE(ina.HasProxy());
    ina.SetProxy("proxy.lab", 3128, "", "");
    ina.ClearProxy();
    EXPECT_FALSE(ina.HasProxy());
}

TEST(INAProxy, RequestsGoThroughTheProxyWithBasicAuthentication)
{
    TTestHttpServer proxy;
    std::mutex lock;
    std::string target, authorization;
    // Matches every path, since a request sent through a proxy names the full address and not just
    // a path.
    proxy.Server().Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard guard(lock);
        target = req.target;
        authorization = req.get_header_value("Proxy-Authorization");
        res.set_content("<via-proxy/>", "text/xml");
    });
    ASSERT_TRUE(proxy.Start());

    TINA ina;
    ina.SetProxy("127.0.0.1", proxy.Port(), "secret", "user");
    // Names under .invalid never resolve, so the answer can only have come through the proxy.
    EXPECT_EQ(ina.PostXML("http://lab.invalid/order", "<a/>")->readAll(), "<via-proxy/>");
    std::lock_guard guard(lock); // written by the proxy's thread
    EXPECT_EQ(target, "http://lab.invalid/order");
    // Basic authentication is the Base64 form of user, colon, password: here "user:secret".
    EXPECT_EQ(authorization, "Basic " + QByteArray("user:secret").toBase64().toStdString());
}

TEST(INAConnectTest, ConnectsToTheProxyWhenOneIsSet)
{
    TTestHttpServer open;
    ASSERT_TRUE(open.Start());
    TINA ina;
    EXPECT_FALSE(ina.ConnectTest(""));

    // The result follows the proxy's port alone: the host stays the same in both calls, and only
    // the port changes from closed to open.
    ina.SetProxy("127.0.0.1", test::ClosedLocalPort(), "", "");
    EXPECT_FALSE(ina.ConnectTest("www.lab.invalid"));
    ina.SetProxy("127.0.0.1", open.Port(), "", "");
    EXPECT_TRUE(ina.ConnectTest("www.lab.invalid"));
    EXPECT_TRUE(ina.ConnectTestHost().isEmpty()); // with a proxy the host is not the target

    ina.ClearProxy();
    ina.ConnectTest("127.0.0.1"); // port 80 of this machine: open or closed, either is an answer
    EXPECT_EQ(ina.ConnectTestHost(), "127.0.0.1");
    // A slash or an at sign cannot be part of a host name, so this is refused as a host.
    EXPECT_FALSE(ina.ConnectTest("evil/path@host"));
}

// A host that names its port, as the hosts of the order and update addresses do, is tried on
// that port; a malformed port is no host.
TEST(INAConnectTest, AHostWithAPortIsTriedOnThatPort)
{
    TTestHttpServer open;
    ASSERT_TRUE(open.Start());
    const QByteArray port = QByteArray::number(open.Port());
    const QByteArray closed = QByteArray::number(test::ClosedLocalPort());
    // The refused ports are an empty one, 0, one above 65535 and one with a letter behind the
    // digits. The last row has text between the closing bracket and the port.
    const struct {
        QByteArray host;
        bool connects;
    } cases[] = {
        {"127.0.0.1:" + port, true},
        {"localhost:" + port, true},
        {"127.0.0.1:" + closed, false},
        {"127.0.0.1:", false},
        {"127.0.0.1:0", false},
        {"127.0.0.1:70000", false},
        {"127.0.0.1:80x", false},
        {"[127.0.0.1]x" + port, false},
    };
    TINA ina;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        EXPECT_EQ(ina.ConnectTest(c.host), c.connects);
        // The host is remembered as it was given, port included, even when it was refused.
        EXPECT_EQ(ina.ConnectTestHost(), c.host);
    }
}

// ---- HTTPS -------------------------------------------------------------------------------

class INAHttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        https.Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello over TLS", "text/plain");
        });
        https.Server().Post("/xml", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("<tls>" + req.body + "</tls>", "text/xml");
        });
        http.Server().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("plain text", "text/plain");
        });
        http.Server().Post("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<plain/>", "text/xml");
        });
        // Started before the last HTTPS routes are added, because they redirect to its address and
        // the port is known only now.
        ASSERT_TRUE(http.Start());
        const std::string down = http.Url("/plain").toStdString();
        // Captures the address by value: the local string is gone by the time a request arrives.
        https.Server().Get("/tohttp", [down](const httplib::Request&, httplib::Response& res) { res.set_redirect(down); });
        https.Server().Post("/tohttp", [down](const httplib::Request&, httplib::Response& res) { res.set_redirect(down); });
        ASSERT_TRUE(https.Start());
    }
    // Trust is global; left in place, it would let later tests connect that expect a refusal.
    void TearDown() override { SetINATrustedCertificates({}); }

    // Declared before the server that takes its address, and so destroyed after it.
    TTestCertificate certificate{"IP:127.0.0.1,DNS:localhost"};
    TTestHttpServer https{&certificate};
    TTestHttpServer http;
};

TEST_F(INAHttpsTest, AnUntrustedCertificateFailsAndATrustedOneSucceeds)
{
    TINA ina;
    // The test's certificate is not known to the transport yet, so download, post and check all
    // fail, each in its own way.
    EXPECT_EQ(ina.DownloadToStream(https.Url("/hello"), true), nullptr);
    EXPECT_THROW(ina.PostXML(https.Url("/xml"), "<a/>"), EINAException);
    EXPECT_FALSE(ina.CheckURL(https.Url("/hello")));

    // Takes effect on the same TINA object, without creating a new one.
    SetINATrustedCertificates(certificate.Pem());
    auto answer = ina.DownloadToStream(https.Url("/hello"), true);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data(), "hello over TLS");
    EXPECT_EQ(ina.PostXML(https.Url("/xml"), "<a/>")->readAll(), "<tls><a/></tls>");
}

TEST_F(INAHttpsTest, EverySSLSettingGivesVerifiedTLS)
{
    const TINASSLMethod before = GetINASSLMethod();
    const struct {
        const char* setting;
        TINASSLMethod method;
    } cases[] = {{"2", TINASSLMethod::SSLv2}, {"23", TINASSLMethod::SSLv23}, {"3", TINASSLMethod::SSLv3}};
    SetINATrustedCertificates(certificate.Pem());
    // Whatever protocol the setting names, the connection to the test server has to succeed.
    for (const auto& c : cases) {
        SetINASSLMethodFromSetting(c.setting);
        EXPECT_EQ(GetINASSLMethod(), c.method);
        TINA ina;
        EXPECT_TRUE(ina.CheckURL(https.Url("/hello"))) << c.setting;
    }
    SetINASSLMethodFromSetting("tls");
    EXPECT_EQ(GetINASSLMethod(), TINASSLMethod::SSLv3);
    // The method is global too, and TearDown resets only the certificates.
    SetINASSLMethod(before);
}

TEST_F(INAHttpsTest, AHostNameThatTheCertificateDoesNotNameFails)
{
    TTestCertificate other("DNS:other.invalid");
    TTestHttpServer wrongHost(&other);
    wrongHost.Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    ASSERT_TRUE(wrongHost.Start());
    // The certificate itself is trusted, so the only reason left for a failure is that it names
    // another host.
    SetINATrustedCertificates(other.Pem());
    TINA ina;
    EXPECT_EQ(ina.DownloadToStream(wrongHost.Url("/hello"), true), nullptr);
}

TEST_F(INAHttpsTest, ARedirectFromHttpsToHttpIsRefused)
{
    SetINATrustedCertificates(certificate.Pem());
    TINA ina;
    // Applies to downloads too, although nothing is posted there: a transfer that began over TLS
    // must not go on in plain text.
    EXPECT_EQ(ina.DownloadToStream(https.Url("/tohttp"), true), nullptr);
    try {
        ina.PostXML(https.Url("/tohttp"), "<a/>");
        FAIL() << "the post went on over HTTP";
    } catch (const EINAException& e) {
        EXPECT_TRUE(e.Message().contains("refused"));
    }
    // The plain server itself is fine.
    EXPECT_TRUE(ina.DownloadToStream(http.Url("/plain"), true));
}

} // namespace
} // namespace woc
