// The paths a user waits on in the photo editor, on a generated 12-megapixel photo (JPEG quality
// 92), each beside a reference made in the same run:
//   - full-size load as the editor's loader makes it (the 24-bit picture and the 32-bit bitmap,
//     both kept) beside libjpeg-turbo's full decode into 32-bit pixels, and beside it the 24-bit
//     load followed by its conversion;
//   - JPEG save at quality 90 beside libjpeg-turbo's encode of the same pixels at quality 90 with
//     the accurate DCT (cjpeg's default, and the one the save uses: the same work, the same file),
//     written plainly, and written as the program writes a file (synced, then renamed);
//   - the Gaussian blur (sigma 10) on all cores beside one core, with the peak memory it adds and
//     a hash of its result (to compare the pixels of two builds), each beside libvips's
//     vips_gaussblur of the same picture at the same sigma in float precision (the blur's own),
//     on as many threads, written out as 8-bit pixels, and of its integer and approximate
//     precisions for comparison (when the bench was built with libvips);
//   - the first blur of a process (its threads and memory made afresh, as when the customer
//     first blurs a photo in the editor) beside libvips's first blur in a process of its own, on
//     all cores: the two take turns, each round a fresh process, and the rounds' median and
//     range of the ratio are printed.
// The former way of the load and the save (full-size copies drawn into cleared bitmaps) is
// repeated step by step beside them. Each figure is the best of the rounds. One line a measure.
//
//   bench_editor_paths [rounds [first-rounds]]    (default 5 and 6)
//   bench_editor_paths --once <measure>           one run of one measure, for instruction
//        counters such as valgrind --tool=callgrind --toggle-collect='*Measure*'; measures:
//        load, load-converted, load-former, load-reference, save, save-former, save-reference, blur,
//        blur-reference
//   bench_editor_paths --first <measure>          the time of one run of one measure, in a process
//        of its own (blur or blur-reference)

// libvips first: its GLib headers use names that Qt's keywords would replace.
#ifdef WOC_BENCH_VIPS
#include <vips/vips.h>
#endif

#include "imaging/files/bitmap_wrapper.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/pixlib/is_image_lib.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

const int kWidth = 4000;
const int kHeight = 3000;

QImage MakePicture(quint32 seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 25) - 12;
            const int r = (x * 255 / kWidth) + grain;
            const int g = (y * 255 / kHeight) + grain;
            const int b = ((x + y) * 255 / (kWidth + kHeight)) - grain;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Peak resident memory of the process in bytes, and its reset (Linux).
long long PeakRss()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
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

void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// --- the measures (not inlined, so that an instruction counter can pick them out) ---

QString g_file;
QString g_target;
QImage g_picture;
woc::TImageUtilsGDIPlus* g_utils = nullptr;

// As the editor's loader: the 24-bit picture and the 32-bit bitmap, both kept until the end.
[[gnu::noinline]] QImage MeasureLoad()
{
    QImage bitmap;
    const woc::TGPBitmap loaded = g_utils->LoadGPBitmapWithBitmap(g_file, bitmap);
    return loaded.IsNull() ? QImage() : bitmap;
}

// The load before both pictures came from one decode: the 24-bit picture, then its conversion.
[[gnu::noinline]] QImage MeasureLoadConverted()
{
    const woc::TGPBitmap loaded = g_utils->LoadGPBitmapFromFile(g_file, woc::GPPixelFormat24bppRGB);
    return woc::TImageUtilsGDIPlus::GPBitmapToBitmap(loaded.Image);
}

// The load as it was first built: the decoded picture drawn into a cleared 24-bit bitmap, that
// one drawn over white into a cleared 32-bit bitmap.
[[gnu::noinline]] QImage MeasureLoadFormer()
{
    woc::TBitmapWrapper wrapper(g_file, false);
    const QImage& opened = wrapper.AsGPBitmap();
    QImage rgb24(opened.size(), QImage::Format_RGB888);
    rgb24.fill(0);
    {
        QPainter painter(&rgb24);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), opened);
    }
    QImage bitmap(rgb24.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter(&bitmap).drawImage(QRect(0, 0, rgb24.width(), rgb24.height()), rgb24);
    return bitmap;
}

[[gnu::noinline]] QImage MeasureLoadReference()
{
    const QByteArray data = ReadAll(g_file);
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(data.constData()), data.size(), &w, &h, &sub,
                        &cs);
    QImage image(w, h, QImage::Format_RGB32);
    tjDecompress2(handle, reinterpret_cast<const unsigned char*>(data.constData()), data.size(), image.bits(), w,
                  int(image.bytesPerLine()), h, TJPF_BGRA, 0);
    tjDestroy(handle);
    return image;
}

[[gnu::noinline]] bool MeasureSave()
{
    return g_utils->SaveBitmapAsJPG(g_picture, g_target, 90, 0, 0);
}

// The save as it was first built: three full copies of the opaque picture before the encode.
[[gnu::noinline]] bool MeasureSaveFormer()
{
    QImage argb = g_picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    const QImage first = argb.convertToFormat(QImage::Format_RGB32);
    QImage second(first.size(), QImage::Format_RGB32);
    second.fill(0);
    QPainter(&second).drawImage(QPoint(0, 0), first);
    return woc::TImageUtilsGDIPlus::SaveAsJPG(woc::TGPBitmap(second), g_target, 90, false, 0, 0);
}

[[gnu::noinline]] bool MeasureSaveReference(bool atomically = false)
{
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle, g_picture.constBits(), g_picture.width(), int(g_picture.bytesPerLine()),
                                   g_picture.height(), TJPF_BGRX, &jpeg, &size, TJSAMP_420, 90, TJFLAG_ACCURATEDCT);
    bool written = false;
    if (result == 0 && atomically) {
        // As the program writes a picture: a temporary file, synced, renamed over the target.
        QSaveFile file(g_target);
        written = file.open(QIODevice::WriteOnly)
            && file.write(reinterpret_cast<const char*>(jpeg), qint64(size)) == qint64(size) && file.commit();
    } else if (result == 0) {
        QFile file(g_target);
        written = file.open(QIODevice::WriteOnly)
            && file.write(reinterpret_cast<const char*>(jpeg), qint64(size)) == qint64(size);
    }
    tjFree(jpeg);
    tjDestroy(handle);
    return written;
}

std::vector<uint8_t> g_rgb;
std::vector<uint8_t> g_blurred;

[[gnu::noinline]] bool MeasureBlur()
{
    return woc::RgbGaussianBlurImage(g_rgb.data(), kWidth, kHeight, 3, kWidth * 3, g_blurred.data(), kWidth * 3,
                                     10.0, woc::RgbAllChannels);
}

#ifdef WOC_BENCH_VIPS
// libvips's blur of the same pixels, computed whole into memory (its operation cache is off).
VipsPrecision g_referencePrecision = VIPS_PRECISION_FLOAT;

[[gnu::noinline]] bool MeasureBlurReference()
{
    VipsImage* in = vips_image_new_from_memory(g_rgb.data(), g_rgb.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
    VipsImage* blurred = nullptr;
    VipsImage* bytes = nullptr;
    bool done = in && vips_gaussblur(in, &blurred, 10.0, "precision", g_referencePrecision, nullptr) == 0
        && vips_cast_uchar(blurred, &bytes, nullptr) == 0;
    size_t size = 0;
    void* memory = done ? vips_image_write_to_memory(bytes, &size) : nullptr;
    done = memory && size == g_rgb.size();
    g_free(memory);
    for (VipsImage* image : {in, blurred, bytes})
        if (image)
            g_object_unref(image);
    return done;
}
#endif

unsigned long long Hash(const std::vector<uint8_t>& bytes)
{
    unsigned long long hash = 14695981039346656037ull;
    for (const uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Best wall-clock time of the rounds in seconds; false results stop the benchmark.
double Best(int rounds, const std::function<bool()>& run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run()) {
            std::fprintf(stderr, "a measure failed\n");
            std::exit(2);
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

#ifdef WOC_BENCH_VIPS
// One measure's first run in a process of its own, in ms; negative when it failed.
double FirstRun(const char* measure)
{
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first"), QString::fromLatin1(measure)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("FIRST ms=");
    return at < 0 ? -1 : out.mid(at + 9).trimmed().toDouble();
}

// The first blur of a process beside libvips's, taking turns: reference, blur, reference, ...
void FirstBlurs(int rounds)
{
    std::vector<double> references{FirstRun("blur-reference")};
    std::vector<double> blurs;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        blurs.push_back(FirstRun("blur"));
        references.push_back(FirstRun("blur-reference"));
        const double reference = (references[size_t(r)] + references[size_t(r) + 1]) / 2;
        if (blurs.back() > 0 && references[size_t(r)] > 0 && references[size_t(r) + 1] > 0)
            ratios.push_back(blurs.back() / reference);
    }
    const auto spread = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        const double median = n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        return std::array<double, 3>{median, n ? values.front() : 0, n ? values.back() : 0};
    };
    const auto blur = spread(blurs);
    const auto reference = spread(references);
    const auto ratio = spread(ratios);
    std::printf("first Gaussian blur sigma 10 of a process, %d threads: %.1f ms (%.1f-%.1f), vips_gaussblur's first "
                "(float precision) %.1f ms (%.1f-%.1f): ratio %.2f (%.2f-%.2f) over %zu rounds\n",
                woc::RgbKernelThreads(), blur[0], blur[1], blur[2], reference[0], reference[1], reference[2],
                ratio[0], ratio[1], ratio[2], ratios.size());
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#ifdef WOC_BENCH_VIPS
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    vips_cache_set_max(0);
#endif
    const bool first = argc > 2 && std::strcmp(argv[1], "--first") == 0;
    const bool once = first || (argc > 2 && std::strcmp(argv[1], "--once") == 0);
    const std::string only = once ? argv[2] : std::string();
    const int rounds = once ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
    const int firstRounds = !once && argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    g_file = folder.filePath(QStringLiteral("photo.jpg"));
    g_target = folder.filePath(QStringLiteral("saved.jpg"));
    if (!MakePicture(7).save(g_file, "JPEG", 92))
        return 1;
    woc::TImageUtilsGDIPlus utils;
    g_utils = &utils;
    g_picture = MeasureLoadReference();
    g_rgb.resize(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(g_picture.constScanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = g_rgb.data() + (size_t(y) * kWidth + x) * 3;
            p[0] = uint8_t(qRed(line[x]));
            p[1] = uint8_t(qGreen(line[x]));
            p[2] = uint8_t(qBlue(line[x]));
        }
    }
    g_blurred.resize(g_rgb.size());

    if (first) {
#ifdef WOC_BENCH_VIPS
        vips_concurrency_set(woc::RgbKernelThreads());
#endif
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        if (only == "blur")
            done = MeasureBlur();
#ifdef WOC_BENCH_VIPS
        else if (only == "blur-reference")
            done = MeasureBlurReference();
#endif
        if (!done)
            return 2;
        std::printf("FIRST ms=%.3f\n", double(timer.nsecsElapsed()) / 1e6);
        return 0;
    }
    if (once) {
        if (only == "load")
            return MeasureLoad().isNull() ? 2 : 0;
        if (only == "load-converted")
            return MeasureLoadConverted().isNull() ? 2 : 0;
        if (only == "load-former")
            return MeasureLoadFormer().isNull() ? 2 : 0;
        if (only == "load-reference")
            return MeasureLoadReference().isNull() ? 2 : 0;
        if (only == "save")
            return MeasureSave() ? 0 : 2;
        if (only == "save-former")
            return MeasureSaveFormer() ? 0 : 2;
        if (only == "save-reference")
            return MeasureSaveReference() ? 0 : 2;
        if (only == "blur")
            return MeasureBlur() ? 0 : 2;
#ifdef WOC_BENCH_VIPS
        if (only == "blur-reference")
            return MeasureBlurReference() ? 0 : 2;
#endif
        std::fprintf(stderr, "unknown measure %s\n", only.c_str());
        return 1;
    }

    std::printf("picture: %dx%d JPEG quality 92, %.2f MB; best of %d rounds, measures interleaved\n", kWidth,
                kHeight, double(QFileInfo(g_file).size()) / 1e6, rounds);

    // Interleaved: each round runs every variant once, so that load from other work falls on all.
    double load = 1e9, loadConverted = 1e9, loadFormer = 1e9, loadReference = 1e9;
    double save = 1e9, saveFormer = 1e9, saveReference = 1e9, saveReferenceAtomic = 1e9;
    qint64 savedBytes = 0, referenceBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        loadReference = std::min(loadReference, Best(1, [] { return !MeasureLoadReference().isNull(); }));
        load = std::min(load, Best(1, [] { return !MeasureLoad().isNull(); }));
        loadConverted = std::min(loadConverted, Best(1, [] { return !MeasureLoadConverted().isNull(); }));
        loadFormer = std::min(loadFormer, Best(1, [] { return !MeasureLoadFormer().isNull(); }));
        saveReference = std::min(saveReference, Best(1, [] { return MeasureSaveReference(); }));
        referenceBytes = QFileInfo(g_target).size();
        save = std::min(save, Best(1, [] { return MeasureSave(); }));
        savedBytes = QFileInfo(g_target).size();
        saveFormer = std::min(saveFormer, Best(1, [] { return MeasureSaveFormer(); }));
        saveReferenceAtomic = std::min(saveReferenceAtomic, Best(1, [] { return MeasureSaveReference(true); }));
    }
    std::printf("full-size load: %.1f ms, libjpeg-turbo full decode %.1f ms: ratio %.2f (24-bit load then "
                "conversion %.1f ms, ratio %.2f; former way %.1f ms, ratio %.2f)\n",
                load * 1e3, loadReference * 1e3, load / loadReference, loadConverted * 1e3,
                loadConverted / loadReference, loadFormer * 1e3, loadFormer / loadReference);
    std::printf("JPEG save q90: %.1f ms (%.2f MB), libjpeg-turbo encode q90 %.1f ms (%.2f MB): ratio %.2f (former "
                "way %.1f ms, ratio %.2f)\n",
                save * 1e3, double(savedBytes) / 1e6, saveReference * 1e3, double(referenceBytes) / 1e6,
                save / saveReference, saveFormer * 1e3, saveFormer / saveReference);
    std::printf("JPEG save q90 beside libjpeg-turbo's encode written as the program writes files (temporary file, "
                "synced, renamed) %.1f ms: ratio %.2f\n",
                saveReferenceAtomic * 1e3, save / saveReferenceAtomic);

    double blurAll = 1e9, blurOne = 1e9, blurCpu = 0;
    double referenceAll = 1e9, referenceOne = 1e9;
    long long peakAll = 0;
    const long long picture = static_cast<long long>(g_rgb.size());
    const int threads = woc::RgbKernelThreads();
#ifdef WOC_BENCH_VIPS
    // Float first: the precision the blur computes in; then libvips's own default for 8-bit
    // pictures (integer) and its box approximation, for comparison.
    const VipsPrecision precisions[] = {VIPS_PRECISION_FLOAT, VIPS_PRECISION_INTEGER, VIPS_PRECISION_APPROXIMATE};
    double otherAll[3] = {1e9, 1e9, 1e9};
    double otherOne[3] = {1e9, 1e9, 1e9};
#endif
    for (int round = 0; round < std::max(1, rounds / 2); ++round) {
        woc::RgbSetKernelThreads(1);
        blurOne = std::min(blurOne, Best(1, MeasureBlur));
#ifdef WOC_BENCH_VIPS
        for (size_t p = 0; p < std::size(precisions); ++p) {
            g_referencePrecision = precisions[p];
            vips_concurrency_set(1);
            otherOne[p] = std::min(otherOne[p], Best(1, MeasureBlurReference));
            vips_concurrency_set(threads);
            otherAll[p] = std::min(otherAll[p], Best(1, MeasureBlurReference));
        }
        referenceOne = otherOne[0];
        referenceAll = otherAll[0];
#endif
        woc::RgbSetKernelThreads(0);
        const long long before = CurrentRss();
        ResetPeakRss();
        const double cpu = CpuSeconds();
        const double all = Best(1, MeasureBlur);
        if (all < blurAll) {
            blurAll = all;
            blurCpu = CpuSeconds() - cpu;
        }
        peakAll = std::max(peakAll, PeakRss() - before);
    }
    std::printf("Gaussian blur sigma 10: %.1f ms on %d threads (%.1f cores busy), %.1f ms on one: %.2fx; adds %.0f "
                "MB at its peak (%.1f pictures of %.0f MB); result hash %016llx\n",
                blurAll * 1e3, threads, blurCpu / blurAll, blurOne * 1e3, blurOne / blurAll,
                double(peakAll) / 1e6, double(peakAll) / double(picture), double(picture) / 1e6, Hash(g_blurred));
#ifdef WOC_BENCH_VIPS
    std::printf("Gaussian blur sigma 10 beside vips_gaussblur (float precision): %d threads %.1f ms, vips %.1f ms: "
                "ratio %.2f; one thread %.1f ms, vips %.1f ms: ratio %.2f\n",
                threads, blurAll * 1e3, referenceAll * 1e3, blurAll / referenceAll, blurOne * 1e3,
                referenceOne * 1e3, blurOne / referenceOne);
    std::printf("  vips_gaussblur in integer precision (its default for 8-bit pictures): %.1f ms, ratio %.2f; one "
                "thread %.1f ms, ratio %.2f; approximate: %.1f ms, ratio %.2f; one thread %.1f ms, ratio %.2f\n",
                otherAll[1] * 1e3, blurAll / otherAll[1], otherOne[1] * 1e3, blurOne / otherOne[1], otherAll[2] * 1e3,
                blurAll / otherAll[2], otherOne[2] * 1e3, blurOne / otherOne[2]);
    FirstBlurs(firstRounds);
#else
    std::printf("Gaussian blur: no libvips in this build, no reference\n");
#endif
    return 0;
}
