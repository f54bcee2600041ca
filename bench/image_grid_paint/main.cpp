// The image grid over a folder of generated JPEGs (400 x 300, photo-like gradients with grain),
// its thumbnails loaded by the image server's preload threads: the time from handing the grid its
// pictures until every cell of the first screen shows its thumbnail; the paint time of every frame
// while scrolling 20 pixels a frame through the first rows once their thumbnails are cached; and,
// before the scrolling, the memory the process gained per picture once every background preload has
// finished, against the bytes of one thumbnail's pixels (the bound: at most that per picture).
// One line per measure.
//
//   bench_image_grid_paint [pictures] [frames] [plain]   (defaults: 10000 pictures, 600 frames;
//                                                        "plain" keeps the thumbnails unpacked)

#include "browser/grid/image_view.h"
#include "imaging/server/image_server.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

QImage MakePicture(quint32 seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    const int phase = int(seed * 37 % 256);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 9) - 4;
            line[x] = qRgb(std::clamp((x * 255 / kWidth + phase) % 256 + grain, 0, 255),
                           std::clamp(y * 255 / kHeight + grain, 0, 255),
                           std::clamp((x + y) * 255 / (kWidth + kHeight) - grain, 0, 255));
        }
    }
    return image;
}

QString FileOf(const QString& folder, int i)
{
    return folder + QStringLiteral("/photo_%1.jpg").arg(i, 5, 10, QChar('0'));
}

bool MakeFolder(const QString& folder, int pictures)
{
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    const unsigned threads = 2; // the machine is shared: two writers
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < pictures && !failed; i = next++)
                if (!MakePicture(quint32(i + 1)).save(FileOf(folder, i), "JPEG", 85))
                    failed = true;
        });
    for (auto& worker : workers)
        worker.join();
    return !failed;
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

// Every cell drawn in the last paint has its thumbnail.
bool ScreenDelivered(woc::TImageView& view)
{
    int visible = 0;
    for (int i = 0; i < view.GetImageCount(); ++i) {
        const woc::TImageInfo* cell = view.GetCellAt(i / std::max(1, view.ColumnCount()), i % std::max(1, view.ColumnCount()));
        if (cell == nullptr || !cell->Visible)
            continue;
        ++visible;
        if (!cell->Delivered)
            return false;
    }
    return visible > 0;
}

int Run(int count, int frames, bool plain, const QString& folderPath);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    QTemporaryDir folder;
    if (!folder.isValid() || !MakeFolder(folder.path(), count)) {
        std::printf("could not write the pictures\n");
        return 1;
    }

    const bool plain = argc > 3 && std::string(argv[3]) == "plain";
    const int result = Run(count, frames, plain, folder.path());
    // The servers go before the statics they log through.
    woc::FreeServers();
    return result;
}

namespace {

int Run(int count, int frames, bool plain, const QString& folderPath)
{
    woc::TImageServer* server = woc::GetImageServer();
    if (plain)
        server->GetSmallCache()->SetPackSmallBitmaps(false);
    // Requests queued or in hand in the cache's preload thread.
    const auto busy = [](woc::TPreloadFSBMCache* cache) {
        if (cache == nullptr)
            return false;
        woc::TPreloadThread* thread = cache->GetPreloadThread();
        int queued = thread->WorkCount();
        for (int p = 0; p < woc::TPreloadThread::kPriorityCount; ++p)
            queued += thread->QueueLength(p);
        return queued > 0;
    };
    malloc_trim(0);
    const long long rssBefore = CurrentRss();
    woc::TAbstractImageList pictures;
    for (int i = 0; i < count; ++i) {
        auto picture = std::make_unique<woc::TISImage>(server);
        picture->SetFileName(FileOf(folderPath, i));
        picture->Width = kWidth;
        picture->Height = kHeight;
        pictures.Add(std::move(picture));
    }

    woc::TImageView view;
    view.resize(1024, 768);
    view.show();
    QElapsedTimer timer;
    timer.start();
    view.SetImages(pictures, true);
    view.SetArrangement(2);
    view.UpdateCounts();
    const double setImages = double(timer.nsecsElapsed()) / 1e6;
    // The event loop as the program runs it: paints come from the view's own updates.
    QTimer heartbeat;
    heartbeat.start(20);
    while (!ScreenDelivered(view) && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double firstScreen = double(timer.nsecsElapsed()) / 1e6;
    std::printf("first screen of thumbnails, %d pictures: %.1f ms (handing over the pictures and laying them out: "
                "%.1f ms)\n",
                count, firstScreen, setImages);

    // Let the background preloads of every picture finish, then count the memory.
    woc::TPreloadFSBMCache* small = server->GetSmallCache();
    // The main thread waits as the program's event loop does, woken by every call the preload
    // threads make into it (the heartbeat looks at the queues): put to sleep, it would hold up
    // each question they ask.
    while ((busy(small) || busy(server->GetLargeCache())) && timer.elapsed() < 1800000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    malloc_trim(0);
    const long long grown = CurrentRss() - rssBefore;
    const int edge = small->GetEdgeSize();
    const long long thumbnail = static_cast<long long>(edge) * (edge * kHeight / kWidth) * 3;
    woc::TPreloadFSBMCache* large = server->GetLargeCache();
    const double perPicture = double(grown) / count;
    // The bound: the process may grow by at most one thumbnail's pixel bytes per picture.
    std::printf("memory growth per picture after all preloads: %.0f bytes against one %dx%d thumbnail's %lld "
                "bytes (%.2f of it: %s); resident growth %.1f MB for %d pictures\n",
                perPicture, edge, edge * kHeight / kWidth, thumbnail, perPicture / double(thumbnail),
                perPicture <= double(thumbnail) ? "within" : "OVER", double(grown) / 1e6, count);
    std::printf("  small cache %d entries, %lld bytes (%s, %.0f bytes each; %d decoded copies kept, %lld bytes); "
                "large cache %d entries, %lld bytes\n",
                small->Count(), static_cast<long long>(small->TotalBytes()),
                small->GetPackSmallBitmaps() ? "packed" : "plain",
                small->Count() > 0 ? double(small->TotalBytes()) / small->Count() : 0.0, small->UnpackedCount(),
                static_cast<long long>(small->UnpackedBytes()), large ? large->Count() : 0,
                static_cast<long long>(large ? large->TotalBytes() : 0));
    // Warm the rows the frames will pass, then measure.
    const int step = 20;
    for (int f = 0; f < frames; ++f) {
        view.ScrollVertBy(step);
        view.repaint();
        // Until the bitmaps of the size the cells ask for are loaded, not only the first notice.
        while ((!ScreenDelivered(view) || busy(server->GetSmallCache()) || busy(server->GetLargeCache()))
               && timer.elapsed() < 1800000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    view.ScrollTo(0, 0);
    view.repaint();
    std::vector<double> times;
    for (int f = 0; f < frames; ++f) {
        QElapsedTimer frame;
        frame.start();
        view.ScrollVertBy(step);
        view.repaint();
        times.push_back(double(frame.nsecsElapsed()) / 1e6);
        // Between frames the event loop runs: the idle pass may repaint in full quality.
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("scrolling %d frames of %d px, thumbnails cached: mean %.2f ms, median %.2f ms, 99th %.2f ms, "
                "worst %.2f ms, frames over 16 ms %ld\n",
                frames, step, sum / frames, times[times.size() / 2], times[times.size() * 99 / 100], times.back(),
                static_cast<long>(std::count_if(times.begin(), times.end(), [](double t) { return t > 16.0; })));

    return 0;
}

} // namespace
