// The hostile inputs of the program, each measured in a child process of its own: wall time and
// peak memory (the child's maximum resident set), as the program meets them now ("guarded") and
// as they were handed to the text layout or the decoder before ("unguarded", what the earlier
// nesting count and decode checks let through). A child that runs past the limit is ended and
// reported as such. One line per measure.
//
//   bench_hostile_input [limit seconds]     (default 60)

#include "app/core/html_layout_guard.h"
#include "foundation/net/ina.h"
#include "imaging/files/bitmap_wrapper.h"
#include "imaging/formats/jpeg_decoder.h"

#include <httplib.h>
#include <turbojpeg.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextDocument>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace woc;

QString Repeat(const char* piece, int times)
{
    return QString::fromLatin1(piece).repeated(times);
}

// Each level builds its subtree once and copies it, so the recursion is only depth calls long
// while the tables multiply: depth 7 and breadth 2 give 1 + 2 + 4 + ... + 64 = 127 tables.
QString TableTree(int depth, int breadth)
{
    if (depth == 0)
        return QStringLiteral("x");
    return QStringLiteral("<table><tr><td>") + TableTree(depth - 1, breadth).repeated(breadth)
        + QStringLiteral("</td></tr></table>");
}

// A document that loads nothing, laid out whole at the width of a message box.
void LayOut(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    // QTextDocument can put off part of its layout; asking for the size after setting the width
    // makes it finish, so the whole cost falls inside the measure.
    document.setTextWidth(400);
    (void)document.size();
}

// Runs the work in a child process; prints its wall time and peak memory, or that it ran past
// the limit.
void Measure(const char* name, const char* mode, int limitSeconds, const std::function<std::string()>& work)
{
    // Empties the stdio buffer before the fork, so the child does not inherit a copy of unwritten
    // lines, and earlier results show while a long measure runs.
    std::fflush(stdout);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        int argc = 1;
        char arg0[] = "bench";
        char* argv[] = {arg0, nullptr};
        // Made in the child because the parent has no application object; text layout needs one
        // for its fonts. Its start-up counts in the wall time, as the clock starts before the
        // fork.
        QGuiApplication app(argc, argv);
        // The text must stay short: the parent reads the pipe once, after the child has ended, and
        // takes at most 511 bytes.
        const std::string seen = work();
        (void)!write(pipeFds[1], seen.data(), seen.size());
        // Leaves without running the exit handlers or flushing the stdio buffers copied from the
        // parent.
        _exit(0);
    }
    // Without this the parent would itself hold a write end, and the read below would block
    // forever when a child ended without writing.
    close(pipeFds[1]);
    bool ended = false;
    int status = 0;
    rusage usage{};
    // WNOHANG makes wait4 return 0 while the child runs, so the limit is checked about every 5 ms.
    // The usage it fills in belongs to this child alone, so one measure's peak does not carry into
    // the next.
    while (!ended) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limitSeconds)) {
            kill(child, SIGKILL);
            // Waits for the killed child to be gone, which reaps it and fills in its peak memory
            // up to that point.
            wait4(child, &status, 0, &usage);
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char buffer[512] = {};
    const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer) - 1);
    close(pipeFds[0]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string seen = got > 0 ? std::string(buffer, size_t(got)) : std::string();
    // ru_maxrss is in kilobytes on Linux, so 204800 prints as 200 MB.
    if (ended)
        std::printf("%s, %s: more than %d s (ended), peak %ld MB\n", name, mode, limitSeconds, usage.ru_maxrss / 1024);
    else
        std::printf("%s, %s: %.2f s, peak %ld MB%s%s\n", name, mode, seconds, usage.ru_maxrss / 1024,
                    seen.empty() ? "" : "; shows: ", seen.c_str());
}

// Lays out the page as it is, then what HtmlForTextLayout returns for it. Unchanged text means the
// guard let the page through; otherwise the plain text of the replacement is reported. The guard's
// own work is part of the second time.
void MeasurePage(const char* name, const QString& page, int limit)
{
    Measure(name, "unguarded layout", limit, [page] {
        LayOut(page);
        return std::string("the page");
    });
    Measure(name, "guarded", limit, [page] {
        const QString shown = HtmlForTextLayout(page);
        LayOut(shown);
        if (shown == page)
            return std::string("the page");
        QTextDocument notice;
        notice.setHtml(shown);
        return notice.toPlainText().toStdString();
    });
}

// The decode the earlier checks let through: the reduced-size decode of the whole stream.
std::string UnguardedThumbnail(const QByteArray& data)
{
    tjhandle handle = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (tjDecompressHeader3(handle, bytes, (unsigned long)data.size(), &width, &height, &subsampling, &colourspace) != 0)
        return "no header";
    // tjDecompress2 picks its scale from the width and height it is given, so the buffer and the
    // call must use the same size. The pitch comes from the image, and BGRA matches the byte order
    // of Format_RGB32 on a little-endian machine.
    const QSize scaled = JpegScaledSize(width, height, 160, 120);
    QImage image(scaled, QImage::Format_RGB32);
    tjDecompress2(handle, bytes, (unsigned long)data.size(), image.bits(), scaled.width(), int(image.bytesPerLine()),
                  scaled.height(), TJPF_BGRA, 0);
    tjDestroy(handle);
    return "a striped " + std::to_string(scaled.width()) + " x " + std::to_string(scaled.height()) + " thumbnail";
}

void MeasurePicture(const char* name, const QString& file, int limit)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        std::printf("%s: fixture %s not found\n", name, qPrintable(file));
        return;
    }
    const QByteArray data = input.readAll();
    // FF D8 opens every JPEG stream, so the content and not the file name picks the unguarded
    // path.
    if (data.startsWith("\xFF\xD8")) {
        Measure(name, "unguarded thumbnail", limit, [data] { return UnguardedThumbnail(data); });
    } else {
        Measure(name, "unguarded decode", limit, [file] {
            // Read, then made the 32-bit picture the program works on.
            const QImage image = QImageReader(file).read().convertToFormat(QImage::Format_RGB32);
            return image.isNull() ? std::string("nothing")
                                  : "a " + std::to_string(image.width()) + " x " + std::to_string(image.height()) + " picture";
        });
    }
    // An exception and a null thumbnail are both reported as damaged.
    Measure(name, "guarded thumbnail", limit, [file] {
        try {
            TBitmapWrapper wrapper(file, false);
            return wrapper.GetThumbnail(160, 120).isNull() ? std::string("damaged") : std::string("a thumbnail");
        } catch (const std::exception&) {
            return std::string("damaged");
        }
    });
}

// A post to another server while the lab's server trickles its answer.
void MeasurePosts(int limit)
{
    Measure("a post to another server while the lab trickles", "guarded", limit, [] {
        httplib::Server lab;
        httplib::Server other;
        std::atomic<bool> release{false};
        std::atomic<bool> reached{false};
        // Once reached, the answer trickles one space every 200 ms, so the connection stays busy
        // without completing until release is set; then the provider sends the 7 bytes of the
        // element and ends.
        lab.Post("/hold", [&](const httplib::Request&, httplib::Response& res) {
            reached = true;
            res.set_chunked_content_provider("text/xml", [&](size_t, httplib::DataSink& sink) {
                if (release) {
                    sink.write("<held/>", 7);
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return sink.write(" ", 1);
            });
        });
        other.Post("/post", [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
        const int labPort = lab.bind_to_any_port("127.0.0.1");
        const int otherPort = other.bind_to_any_port("127.0.0.1");
        std::thread labThread([&] { lab.listen_after_bind(); });
        std::thread otherThread([&] { other.listen_after_bind(); });
        TINA ina;
        // The exceptions are swallowed because one that left the thread function would terminate
        // the process.
        std::thread held([&] {
            try {
                ina.PostXML("http://127.0.0.1:" + QByteArray::number(labPort) + "/hold", "<a/>");
            } catch (...) {
            }
        });
        // Makes sure the first post is being held before the second is timed.
        while (!reached)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QElapsedTimer clock;
        clock.start();
        // Uses the same TINA as the held post. release is set only after this returns, so if one
        // post had to wait for the other, the lab would keep trickling and the wait would show
        // here.
        ina.PostXML("http://127.0.0.1:" + QByteArray::number(otherPort) + "/post", "<b/>");
        const qint64 waited = clock.elapsed();
        // The held post must finish before the servers stop, and all threads must be joined before
        // the locals their handlers refer to go away.
        release = true;
        held.join();
        lab.stop();
        other.stop();
        labThread.join();
        otherThread.join();
        return "the other post answered after " + std::to_string(waited) + " ms";
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The limit applies to each measure separately, not to the whole run.
    const int limit = argc > 1 ? std::atoi(argv[1]) : 60;
    const QString fixtures = QStringLiteral(WOC_BENCH_FIXTURES);
    // Each title holds the text of an end tag. A count that took it for a real one would fall back
    // to zero after every opening, though 30 tables are nested.
    MeasurePage("30 tables nested behind end tags in attribute values (1.5 kB)",
                Repeat("<table title=\"</table>\"><tr><td>", 30) + QStringLiteral("Login failed")
                    + Repeat("</td></tr></table>", 30),
                limit);
    MeasurePage("ten levels, two tables a cell (44 kB)", TableTree(10, 2), limit);
    MeasurePage("seven levels, three tables a cell", TableTree(7, 3), limit);
    MeasurePage("seven levels, two tables a cell (4.3 kB), near the most the guard lets through", TableTree(7, 2), limit);
    MeasurePage("ten levels, three tables a cell (1 MB)", TableTree(10, 3), limit);
    // One table is opened against 20 end tags, so counting openings alone would see a depth of 1.
    MeasurePage("tables outside the cells, 20 deep", QStringLiteral("<table><tr><td>a</td></tr>") + Repeat("<td>b</table>", 20),
                limit);
    // Each cell reaches down past the last row, so row 3 is already covered by two cells and its
    // own goes into the third column; the grid grows towards 1000 x 1000.
    MeasurePage("1000 rows of one cell spanning the rows below (31 kB)",
                QStringLiteral("<table>") + Repeat("<tr><td rowspan=1000>x</td></tr>", 1000), limit);
    // 17000 x 17000 is 289 million pixels. A progressive decode keeps the coefficients of the
    // whole picture, so a small output size does not spare that memory.
    MeasurePicture("126-byte progressive arithmetic JPEG of 17000 x 17000",
                   fixtures + QStringLiteral("/damaged-input/jpeg-arith-progressive-17000-126b.jpg"), limit);
    // 25 million pixels take about 3 MB at one bit each, but 100 MB once converted to 32 bits.
    MeasurePicture("8.8-kB one-bit PNG of 5000 x 5000", fixtures + QStringLiteral("/damaged-input/png-5000x5000-1bit-8779b.png"),
                   limit);
    MeasurePosts(limit);
    return 0;
}
