// Layout thumbnails through the layout cache: the print areas of the demo photo book, each asked
// for by several windows (every window has its own picture), drawn by the cache's render thread
// with the render engine; the time from the first request until the last picture is there. One
// line per measure.
//
//   bench_layout_thumbs [windows] [size ...]     (defaults: 20 windows, sizes 100 and 200)

#include "editor/photobook/layout_cache.h"
#include "foundation/files/path_macros.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/bitmap_cache.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

using namespace woc;

namespace {

// Answers "still wanted" and counts the pictures it was told about.
class TWindow : public QObject, public IPreloadRequester {
public:
    bool IsPreloadWanted(intptr_t, const TPreloadQuery&) override { return true; }
    void PreloadReady(intptr_t, int32_t) override { ++Ready; }
    bool event(QEvent* e) override { return DispatchPreloadMessage(e, *this) || QObject::event(e); }
    int Ready = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    QString macroFolder;
    RegisterPathMacro(macroFolder, QStringLiteral("{Data}"), QStringLiteral(WOC_DEMO_DATA_FOLDER));
    const int windowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(8, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {100, 200};

    const QString file = QStringLiteral(WOC_DEMO_DATA_FOLDER "/Documents/DemoPhotoBook.pbf");
    TPhotoBookDef book;
    int64_t version = 10000;
    if (!book.LoadFromFile(file, file, version, -1, -1, {})) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return 1;
    }
    std::vector<TPrintDef*> layouts;
    for (int p = 0; p < book.Pages.Count(); ++p)
        for (int a = 0; a < book.Pages.GetItem(p)->PrintDefs.Count(); ++a)
            layouts.push_back(book.Pages.GetItem(p)->PrintDefs.GetItem(a));
    if (layouts.empty())
        return 1;
    std::printf("layouts %zu, windows %d, cores %d\n", layouts.size(), windowCount, QThread::idealThreadCount());

    TRenderInfo info = GetSharedRenderInfo(0);
    for (int size : sizes) {
        TLayoutCache cache;
        std::vector<std::unique_ptr<TWindow>> windows;
        for (int w = 0; w < windowCount; ++w)
            windows.push_back(std::make_unique<TWindow>());
        QElapsedTimer timer;
        timer.start();
        int requests = 0;
        for (auto& window : windows)
            for (TPrintDef* layout : layouts) {
                cache.Lookup(layout, size, &info, window.get(), requests, requests, true);
                ++requests;
            }
        const bool done = cache.WaitUntilRendered(600000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // The ready messages: queued calls first, then the messages they post.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        int ready = 0;
        for (auto& window : windows)
            ready += window->Ready;
        std::printf("cache thumbnails size %d: %d in %.3f s = %.1f per second (ready messages %d%s), memory %.1f MiB\n",
                    size, requests, seconds, requests / seconds, ready, done ? "" : ", NOT DONE",
                    cache.MemoryUsage() / 1048576.0);
    }
    return 0;
}
