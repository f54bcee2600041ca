// The demo photo book (13 pages) rendered for an order: every page at 300 dpi into a JPEG file,
// as the order's picture preparation renders it (RenderToJpegFile: the photos read whole from
// their files, composed, encoded), the pages shared out to one thread per core. The demo book's
// empty frames get generated 12-megapixel photos (four, in turn).
//
// The reference does the same job the shortest way, in the same run and on as many threads:
// each frame's photo decoded by libjpeg-turbo at the smallest DCT scale that still covers the
// frame, its visible part scaled into the frame on a white page, the page encoded by
// libjpeg-turbo at the same quality and written. Its pictures (the page, the decoded photos) are
// in mappings of their own backed by 2 MB pages where the system allows it, as the program's big
// pictures are: fresh 4 kB pages cost more than the decode here, and with plain allocations the
// reference's speed depended on what the contestant before it had freed (the C library's mapping
// threshold grows with the blocks freed). The contestants alternate round by round, the
// reference first and last; each program round is set against the mean of the reference rounds
// beside it, and the median and range of these ratios are printed. One line per measure: the
// book's wall time, the mean time a page took, their ratio to the reference; with a third
// argument of 1 also each contestant on one thread. A last line gives a digest of the program's
// page files, so that two builds can be seen to write the same pages.
//
//   bench_book_order [threads, default: the cores this process may use] [rounds, default 3] [1]

#include "foundation/files/md5.h"
#include "foundation/files/path_macros.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace woc;

namespace {

const double kDotsPerMM = 300 / 25.4;

// A photo-like picture: broad gradients with fine grain, so the JPEG carries as much detail as
// a camera's does.
QImage MakePicture(quint32 seed)
{
    const int width = 4000, height = 3000;
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    const int phase = int(seed * 37 % 256);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 25) - 12;
            const int r = (x * 255 / width + phase) % 256 + grain;
            const int g = (y * 255 / height) + grain;
            const int b = ((x + y) * 255 / (width + height)) - grain;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

std::unique_ptr<TPhotoBookDef> LoadBook(const QStringList& photos)
{
    auto book = std::make_unique<TPhotoBookDef>();
    const QString file = QStringLiteral(WOC_DEMO_DATA_FOLDER "/Documents/DemoPhotoBook.pbf");
    int64_t version = 10000;
    if (!book->LoadFromFile(file, file, version, -1, -1, {}))
        return nullptr;
    int next = 0;
    for (int i = 0; i < book->Pages.Count(); ++i) {
        TPageDef* page = book->Pages.GetItem(i);
        for (int j = 0; j < page->PrintDefs.Count(); ++j) {
            TPrintDef* area = page->PrintDefs.GetItem(j);
            for (int k = 0; k < area->PictureDefs.Count(); ++k) {
                TPhotoDef& photo = *area->PictureDefs.GetItem(k)->Photo;
                if (photo.File.isEmpty()) {
                    const QString& picture = photos.at(next++ % photos.size());
                    photo.SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
                }
            }
        }
    }
    return book;
}

// What a page holds for the reference: its size and each photo frame's place on it.
struct TFrameJob {
    QString File;
    QRectF Target;   // page pixels
    double VisibleX; // the frame's share of the photo, centred (the photo covers its frame)
    double VisibleY;
};
struct TPageJob {
    QSize Size;
    std::vector<TFrameJob> Frames;
};

std::vector<TPageJob> PlanPages(TPhotoBookDef& book)
{
    std::vector<TPageJob> jobs;
    for (int i = 0; i < book.Pages.Count(); ++i) {
        TPageDef* page = book.Pages.GetItem(i);
        TPageJob job;
        job.Size = RenderJpegPixelSize(page, kDotsPerMM, 1, 1, 0, 0);
        const double s = job.Size.width() / page->GetHSize();
        for (int j = 0; j < page->PrintDefs.Count(); ++j) {
            TPrintDef* area = page->PrintDefs.GetItem(j);
            const double areaLeft = area->GetHCenter() - area->GetHSize() / 2;
            const double areaTop = area->GetVCenter() - area->GetVSize() / 2;
            for (int k = 0; k < area->PictureDefs.Count(); ++k) {
                TPictureDef* frame = area->PictureDefs.GetItem(k);
                const TPhotoDef& photo = *frame->Photo;
                if (photo.File.isEmpty() || photo.HSize <= 0 || photo.VSize <= 0)
                    continue;
                TFrameJob f;
                f.File = ExpandPathMacros(photo.File);
                f.Target = QRectF((areaLeft + frame->GetHCenter() - frame->GetHSize() / 2) * s,
                                  (areaTop + frame->GetVCenter() - frame->GetVSize() / 2) * s, frame->GetHSize() * s,
                                  frame->GetVSize() * s);
                f.VisibleX = std::min(1.0, frame->GetHSize() / photo.HSize);
                f.VisibleY = std::min(1.0, frame->GetVSize() / photo.VSize);
                job.Frames.push_back(f);
            }
        }
        jobs.push_back(job);
    }
    return jobs;
}

// A 32-bit picture in a mapping of its own, aligned to 2 MB and offered large pages.
QImage MappedPicture(int width, int height)
{
    const size_t large = size_t(2) << 20;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const size_t length = (bytes + large - 1) / large * large;
    void* raw = mmap(nullptr, length + large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return QImage(width, height, QImage::Format_RGB32);
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + large - 1) / large * large;
    if (aligned > start)
        munmap(raw, aligned - start);
    if (start + large > aligned)
        munmap(reinterpret_cast<void*>(aligned + length), start + large - aligned);
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    auto* info = new std::pair<void*, size_t>(reinterpret_cast<void*>(aligned), length);
    return QImage(
        static_cast<uchar*>(info->first), width, height, qsizetype(width) * 4, QImage::Format_RGB32,
        [](void* p) {
            auto* mapping = static_cast<std::pair<void*, size_t>*>(p);
            munmap(mapping->first, mapping->second);
            delete mapping;
        },
        info);
}

QByteArray ReadAll(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Decodes at the smallest scale whose picture still covers want x want2 pixels.
QImage DecodeReduced(tjhandle handle, const QByteArray& jpeg, double wantWidth, double wantHeight)
{
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    if (tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling, &colourspace) != 0)
        return {};
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    int bestWidth = width, bestHeight = height;
    for (int i = 0; i < count; ++i) {
        const int w = TJSCALED(width, factors[i]);
        const int h = TJSCALED(height, factors[i]);
        if (w >= wantWidth && h >= wantHeight && w * int64_t(h) < bestWidth * int64_t(bestHeight)) {
            bestWidth = w;
            bestHeight = h;
        }
    }
    QImage image = MappedPicture(bestWidth, bestHeight);
    if (tjDecompress2(handle, data, jpeg.size(), image.bits(), bestWidth, int(image.bytesPerLine()), bestHeight,
                      TJPF_BGRX, 0)
        != 0)
        return {};
    return image;
}

void ReferencePage(const TPageJob& job, const QString& fileName)
{
    std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    QImage page = MappedPicture(job.Size.width(), job.Size.height());
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const TFrameJob& frame : job.Frames) {
            const QImage picture = DecodeReduced(decoder.get(), ReadAll(frame.File), frame.Target.width() / frame.VisibleX,
                                                 frame.Target.height() / frame.VisibleY);
            if (picture.isNull())
                continue;
            const double w = picture.width() * frame.VisibleX, h = picture.height() * frame.VisibleY;
            painter.drawImage(frame.Target, picture,
                              QRectF((picture.width() - w) / 2, (picture.height() - h) / 2, w, h));
        }
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder.get(), page.constBits(), page.width(), int(page.bytesPerLine()), page.height(), TJPF_BGRX,
                    &jpeg, &size, TJSAMP_420, GetOrderFilesJpgQuality(), 0)
        == 0) {
        QFile out(fileName);
        if (out.open(QIODevice::WriteOnly))
            out.write(reinterpret_cast<const char*>(jpeg), qint64(size));
    }
    tjFree(jpeg);
}

struct TTimes {
    double WallMs = 0;
    double PageMs = 0; // summed over pages
    int Failures = 0;
};

// Runs `page(thread, index)` for every page on `threads` threads that take the next page in turn.
template <typename F>
TTimes RunPages(int threads, int pages, F page)
{
    std::atomic<int> next{0};
    std::atomic<int64_t> pageNs{0};
    std::atomic<int> failures{0};
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = next++; i < pages; i = next++) {
                QElapsedTimer timer;
                timer.start();
                try {
                    page(t, i);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "page %d: %s\n", i + 1, e.what());
                    ++failures;
                }
                pageNs += timer.nsecsElapsed();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    TTimes times;
    times.WallMs = wall.nsecsElapsed() / 1e6;
    times.PageMs = pageNs.load() / 1e6;
    times.Failures = failures.load();
    return times;
}

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int threads = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : UsableCores();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool single = argc > 3 && std::atoi(argv[3]) == 1;
    try {
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    QString dataFolder;
    RegisterPathMacro(dataFolder, QStringLiteral("{Data}"), QStringLiteral(WOC_DEMO_DATA_FOLDER));
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    QStringList photos;
    for (quint32 i = 0; i < 4; ++i) {
        const QString file = folder.filePath(QStringLiteral("photo%1.jpg").arg(i));
        if (!MakePicture(i + 1).save(file, "JPEG", 90))
            return 1;
        photos << file;
    }
    // A book per thread: an engine and its document belong to one thread.
    std::vector<std::unique_ptr<TPhotoBookDef>> books;
    for (int t = 0; t < threads; ++t) {
        books.push_back(LoadBook(photos));
        if (!books.back())
            return 1;
    }
    const std::vector<TPageJob> jobs = PlanPages(*books.front());
    const int pages = int(jobs.size());
    int frames = 0;
    for (const TPageJob& job : jobs)
        frames += int(job.Frames.size());
    std::printf("book_order pages=%d photo_frames=%d threads=%d rounds=%d\n", pages, frames, threads, rounds);

    auto project = [&](int thread, int index) {
        TRenderJpegParams params;
        params.Resolution = kDotsPerMM;
        QString file = folder.filePath(QStringLiteral("project_%1.jpg").arg(index + 1));
        float work = 0;
        const TRenderInfo info;
        RenderToJpegFile(books[size_t(thread)]->Pages.GetItem(index), file, params, info, work);
    };
    auto reference = [&](int, int index) {
        ReferencePage(jobs[size_t(index)], folder.filePath(QStringLiteral("reference_%1.jpg").arg(index + 1)));
    };

    struct TTotals {
        double Wall = 0, Page = 0;
        int Failures = 0;
        void Add(const TTimes& t)
        {
            Wall += t.WallMs;
            Page += t.PageMs;
            Failures += t.Failures;
        }
    };
    TTotals projectAll, referenceAll, projectOne, referenceOne;
    // The reference first and last, each program round between two reference rounds and set
    // against their mean: the load of the shared machine falls on both alike.
    std::vector<double> referenceWalls{RunPages(threads, pages, reference).WallMs};
    std::vector<double> projectWalls;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        const TTimes projectTimes = RunPages(threads, pages, project);
        const TTimes referenceTimes = RunPages(threads, pages, reference);
        projectAll.Add(projectTimes);
        referenceAll.Add(referenceTimes);
        projectWalls.push_back(projectTimes.WallMs);
        referenceWalls.push_back(referenceTimes.WallMs);
        ratios.push_back(projectTimes.WallMs / ((referenceWalls[size_t(r)] + referenceWalls[size_t(r) + 1]) / 2));
        if (single) {
            projectOne.Add(RunPages(1, pages, project));
            referenceOne.Add(RunPages(1, pages, reference));
        }
    }
    const auto line = [&](const char* name, int count, const TTotals& t) {
        std::printf("%s threads=%d book_ms=%.0f page_ms=%.0f failures=%d\n", name, count, t.Wall / rounds,
                    t.Page / rounds / pages, t.Failures);
    };
    line("book_order_project", threads, projectAll);
    line("book_order_reference", threads, referenceAll);
    std::printf("book_order_ratio threads=%d book=%.2f page=%.2f\n", threads, projectAll.Wall / referenceAll.Wall,
                projectAll.Page / referenceAll.Page);
    const auto spread = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        return std::array<double, 3>{median, values.front(), values.back()};
    };
    const auto projectSpread = spread(projectWalls);
    const auto referenceSpread = spread(referenceWalls);
    const auto ratioSpread = spread(ratios);
    std::printf("book_order_rounds threads=%d project_ms=%.0f (%.0f-%.0f) reference_ms=%.0f (%.0f-%.0f) ratio=%.2f "
                "(%.2f-%.2f) over %d rounds (goal 1.3)\n",
                threads, projectSpread[0], projectSpread[1], projectSpread[2], referenceSpread[0], referenceSpread[1],
                referenceSpread[2], ratioSpread[0], ratioSpread[1], ratioSpread[2], rounds);
    std::FILE* load = std::fopen("/proc/loadavg", "r");
    char loadText[64] = {};
    if (load != nullptr) {
        if (std::fgets(loadText, sizeof loadText, load) == nullptr)
            loadText[0] = 0;
        std::fclose(load);
    }
    std::printf("book_order_load %s", loadText);
    if (single) {
        line("book_order_project", 1, projectOne);
        line("book_order_reference", 1, referenceOne);
        std::printf("book_order_ratio threads=1 book=%.2f page=%.2f\n", projectOne.Wall / referenceOne.Wall,
                    projectOne.Page / referenceOne.Page);
        std::printf("book_order_speedup project=%.2f reference=%.2f\n", projectOne.Wall / projectAll.Wall,
                    referenceOne.Wall / referenceAll.Wall);
    }
    QByteArray digests;
    for (int i = 0; i < pages; ++i)
        digests += MD5DigestToHex(MD5OfBuffer(ReadAll(folder.filePath(QStringLiteral("project_%1.jpg").arg(i + 1)))));
    std::printf("book_order_pages md5=%s\n", MD5DigestToHex(MD5OfBuffer(digests)).constData());
    books.clear();
    FreeServers();
    // The metadata database saves on release, before the program's statics go.
    FreeMetaDataSource();
    return projectAll.Failures + referenceAll.Failures == 0 ? 0 : 2;
}
