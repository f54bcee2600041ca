// The thumbnail view's generator over a folder of generated 12-megapixel JPEGs: the time from
// setting the folder until the last thumbnail is in the view, with the decoding on one thread and
// on one thread per core, beside libjpeg-turbo's own decode of the same files at 1/8 size on one
// thread (in-process, the reference). Also the memory the view holds per photo after a pass. One
// line per measure.
//
//   bench_thumb_view [pictures] [box ...]     (defaults: 200 pictures, boxes 128 and 96)

#include "imaging/server/thumb_view.h"

#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <turbojpeg.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kWidth = 4000;
const int kHeight = 3000;

// A photo-like picture: broad gradients with fine grain, so the JPEG carries as much detail as
// a camera's does.
QImage MakePicture(quint32 seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    const int phase = int(seed * 37 % 256);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 25) - 12;
            const int r = (x * 255 / kWidth + phase) % 256 + grain;
            const int g = (y * 255 / kHeight) + grain;
            const int b = ((x + y) * 255 / (kWidth + kHeight)) - grain;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Fills the folder with the pictures, on every core; the size of all files in bytes, or -1.
qint64 MakeFolder(const QString& folder, int pictures)
{
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < cores; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < pictures && !failed; i = next++) {
                const QString file = folder + QStringLiteral("/photo_%1.jpg").arg(i, 3, 10, QChar('0'));
                if (!MakePicture(quint32(i + 1)).save(file, "JPEG", 90))
                    failed = true;
            }
        });
    for (auto& worker : workers)
        worker.join();
    if (failed)
        return -1;
    qint64 bytes = 0;
    for (int i = 0; i < pictures; ++i)
        bytes += QFileInfo(folder + QStringLiteral("/photo_%1.jpg").arg(i, 3, 10, QChar('0'))).size();
    return bytes;
}

long long CurrentRss()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

// libjpeg-turbo's decode of every file at 1/8 size on this thread: pictures per second.
double ReferencePerSecond(const QString& folder, int pictures)
{
    tjhandle handle = tjInitDecompress();
    tjscalingfactor eighth{1, 8};
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pictures; ++i) {
        QFile file(folder + QStringLiteral("/photo_%1.jpg").arg(i, 3, 10, QChar('0')));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray data = file.readAll();
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
        int w = 0, h = 0, sub = 0, cs = 0;
        tjDecompressHeader3(handle, bytes, data.size(), &w, &h, &sub, &cs);
        QImage image(TJSCALED(w, eighth), TJSCALED(h, eighth), QImage::Format_RGB32);
        tjDecompress2(handle, bytes, data.size(), image.bits(), image.width(), int(image.bytesPerLine()),
                      image.height(), TJPF_BGRA, 0);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    tjDestroy(handle);
    return pictures / seconds;
}

// One pass of a new view over the folder with `workers` decoding threads (0: one per core):
// thumbnails per second, or 0 when it did not show every picture.
double RunPass(const QString& folder, int pictures, int box, int workers)
{
    woc::SetThumbGenWorkers(workers);
    malloc_trim(0); // freed decoding buffers go back, so that the view's own memory shows
    const long long rssBefore = CurrentRss();
    woc::TThumbView view;
    view.resize(1024, 768);
    view.SetThumbWidth(box);
    view.SetThumbHeight(box);
    QEventLoop loop;
    view.OnAdded = [&](woc::TCustomListViewEx*, QListWidgetItem*, int index) {
        if (index + 1 == pictures)
            loop.quit();
    };
    view.OnFilenamesSet = [&](woc::TThumbView* sender) {
        if (sender->GetFileNames().size() < pictures)
            loop.quit();
    };
    QTimer::singleShot(30 * 60 * 1000, &loop, &QEventLoop::quit);

    QElapsedTimer timer;
    const double cpu = CpuSeconds();
    timer.start();
    view.SetDirectory(folder);
    loop.exec();
    const qint64 elapsed = timer.nsecsElapsed();
    const double cpuSeconds = CpuSeconds() - cpu;
    if (view.count() != pictures) {
        std::fprintf(stderr, "box %d: %d of %d thumbnails\n", box, view.count(), pictures);
        return 0;
    }
    const double seconds = double(elapsed) / 1e9;
    malloc_trim(0);
    const long long grown = CurrentRss() - rssBefore;
    std::printf("thumbnail view pass, %dx%d box, %d decoding threads: %.2f thumbnails per second (%d in %.2f s; "
                "%.2f per CPU second, %.1f cores busy); memory %+.3f MB a photo, a thumbnail is %.3f MB\n",
                box, box, woc::GetThumbGenWorkers(), pictures / seconds, pictures, seconds, pictures / cpuSeconds,
                cpuSeconds / seconds,
                double(grown) / pictures / 1e6, double(box) * box * 4 / 1e6);
    return pictures / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::vector<int> boxes;
    for (int i = 2; i < argc; ++i)
        boxes.push_back(std::max(8, std::atoi(argv[i])));
    if (boxes.empty())
        boxes = {128, 96};

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const qint64 bytes = MakeFolder(folder.path(), pictures);
    if (bytes < 0)
        return 1;
    std::printf("pictures: %d JPEGs of %dx%d, %.1f MB each on average\n", pictures, kWidth, kHeight,
                double(bytes) / pictures / 1e6);
    // Interleaved, best of two: the reference, one decoding thread, one per core.
    for (int box : boxes) {
        double reference = 0, one = 0, all = 0;
        for (int round = 0; round < 2; ++round) {
            reference = std::max(reference, ReferencePerSecond(folder.path(), pictures));
            const double single = RunPass(folder.path(), pictures, box, 1);
            const double pooled = RunPass(folder.path(), pictures, box, 0);
            if (single == 0 || pooled == 0)
                return 2;
            one = std::max(one, single);
            all = std::max(all, pooled);
        }
        std::printf("box %d: %.2f per second on all cores, %.2f on one thread: %.2fx; libjpeg-turbo 1/8 decode on "
                    "one thread %.2f per second: one-thread view at %.2f of it\n",
                    box, all, one, all / one, reference, one / reference);
    }
    return 0;
}
