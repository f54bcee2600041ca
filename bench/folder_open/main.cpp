// Opening a folder of photos in the folder view, the way the pages do it: the folder is handed to
// the view (as the folder tree does on a click), which asks the directory server for the folder's
// image source; the scan lists the files and reads their size, keywords and metadata; the view
// shows the pictures as they arrive and the image server's preload threads bring their
// thumbnails. Measured from the moment the folder is handed over:
//   - first screen: every cell of the first screen shows its thumbnail;
//   - all thumbnails: every picture is in the view with its thumbnail in the cache;
//   - the peak resident memory of the process during the opening;
//   - then the resident memory with every thumbnail in (and the preloads of the opening done),
//     after scrolling the grid down to its end a screen at a time (each screen painted with its
//     thumbnails and looked at for a moment), and after scrolling back up: memory that grows while
//     scrolling is what the caches keep beyond the opening.
// Beside it the reference: a reader of the same EXIF thumbnails on 8 threads (find the thumbnail
// in the EXIF data, decode it, fit it into 96 pixels).
//
// The machine is shared, so the contestants take turns (reference, view, reference, view, ...,
// reference), each round in a fresh process of its own (cold caches, an empty metadata database,
// its own peak memory); each view round is set against the mean of the reference rounds beside it,
// and the rounds' median, least and greatest ratio are printed.
//
// The folder is made as cameras make their photos: 12-megapixel JPEGs with camera, date,
// orientation, XP keywords, every fourth with IPTC keywords, a 160 x 120 EXIF thumbnail of the
// photo's own noisy detail (10 to 15 kB, not a flat colour that packs to nothing), a maker note, and
// a maker's segment after the EXIF data, so that the head before the pixels holds 64 to 100 kB. It
// is made once by this program, on three threads, in "bench_photos/folder_open-camera-N" of the
// build folder (out of the sources) and used again by later runs.
//
//   bench_folder_open [pictures [rounds [scroll]]]   (default 1000 pictures, 3 rounds; 10000 for
//                                                    the full figure; scroll 0 leaves out the
//                                                    scrolling and its memory figures)

#include "browser/folders/folder_image_view.h"
#include "imaging/files/gp_bitmap.h"
#include "imaging/files/property_item_io.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QStringList>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kReferenceThreads = 8;
constexpr int kThumbnailBox = 96;
constexpr uint32_t kMakerNoteTag = 0x927C;

QByteArray JpegBytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// A photo-like picture: broad gradients with fine grain.
QImage MakePicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 7) - 3;
            line[x] = qRgb(std::clamp(x * 255 / kWidth + grain, 0, 255), std::clamp(y * 255 / kHeight + grain, 0, 255),
                           std::clamp((x + y) * 255 / (kWidth + kHeight) - grain, 0, 255));
        }
    }
    return image;
}

QString FileOf(const QString& folder, int i)
{
    return folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QChar('0'));
}

QByteArray Utf16Zero(const QString& text)
{
    QByteArray bytes((text.size() + 1) * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

// The photo's thumbnail as a camera writes it: the scene small, with the sensor's noise.
QImage MakeThumbnail(int i)
{
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    quint32 state = quint32(i) * 2654435761u + 7;
    const int phase = i * 37 % 256;
    for (int y = 0; y < thumbnail.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(thumbnail.scanLine(y));
        for (int x = 0; x < thumbnail.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int((state >> 24) % 41) - 20;
            line[x] = qRgb(std::clamp((x * 255 / 160 + phase) % 256 + noise, 0, 255),
                           std::clamp(y * 255 / 120 + noise, 0, 255), std::clamp((x + y + phase) % 256 - noise, 0, 255));
        }
    }
    return thumbnail;
}

QByteArray NoiseBytes(int count, quint32 seed)
{
    QByteArray bytes(count, '\0');
    quint32 state = seed * 747796405u + 2891336453u;
    for (int k = 0; k < count; ++k) {
        state = state * 1664525u + 1013904223u;
        bytes[k] = char(state >> 24);
    }
    return bytes;
}

// The bytes before the pixels: the segments up to and with the scan header.
qsizetype HeadSize(const QByteArray& jpeg)
{
    const auto* p = reinterpret_cast<const uchar*>(jpeg.constData());
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && p[at] == 0xFF) {
        const uchar marker = p[at + 1];
        at += 2 + qFromBigEndian<quint16>(p + at + 2);
        if (marker == 0xDA)
            break;
    }
    return at;
}

// The file with a maker's own segment (APP4, which picture readers step over) after its EXIF
// segment, of `size` bytes in all.
QByteArray WithMakerSegment(const QByteArray& jpeg, int size, quint32 seed)
{
    // Behind the start marker and the segments up to the EXIF one (APP0, APP1).
    qsizetype at = 2;
    const auto* p = reinterpret_cast<const uchar*>(jpeg.constData());
    while (at + 4 <= jpeg.size() && p[at] == 0xFF && (p[at + 1] == 0xE0 || p[at + 1] == 0xE1))
        at += 2 + qFromBigEndian<quint16>(p + at + 2);
    QByteArray segment("\xFF\xE4", 2);
    const int length = std::clamp(size, 16, 65535);
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(NoiseBytes(length - 2, seed));
    return jpeg.left(at) + segment + jpeg.mid(at);
}

// Each photo: the same full picture, its own thumbnail, maker note, date and keywords.
bool MakeFolder(const QString& folder, int pictures)
{
    const QByteArray picture = JpegBytes(MakePicture(), 85);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) // the machine is shared: three writers
        workers.emplace_back([&] {
            for (int i = next++; i < pictures && !failed; i = next++) {
                const QImage thumbnail = MakeThumbnail(i);
                woc::TPropertyItemList items;
                items.push_back(woc::MakeAsciiItem(271, "BenchCam", true));
                items.push_back(woc::MakeAsciiItem(272, QByteArray("Model ") + QByteArray::number(i % 7), true));
                items.push_back(woc::MakeShortItem(woc::PropertyTagOrientation, 1));
                items.push_back(woc::MakeAsciiItem(woc::PropertyTagDateTimeOriginal,
                                                   QStringLiteral("2024:05:%1 10:%2:%3")
                                                       .arg(i % 28 + 1, 2, 10, QChar('0'))
                                                       .arg(i / 60 % 60, 2, 10, QChar('0'))
                                                       .arg(i % 60, 2, 10, QChar('0'))
                                                       .toLatin1(),
                                                   true));
                items.push_back(woc::MakeBytesItem(woc::PropertyTagXPKeywords, woc::PropertyTypeByte,
                                                   Utf16Zero(QStringLiteral("Urlaub,Strand %1").arg(i % 5))));
                // The maker note: 20 to 30 kB of the maker's own data.
                items.push_back(woc::MakeBytesItem(kMakerNoteTag, woc::PropertyTypeUndefined,
                                                   NoiseBytes(20000 + i * 7919 % 10000, quint32(i))));
                items.push_back(
                    woc::MakeBytesItem(woc::PropertyTagThumbnailData, woc::PropertyTypeByte, JpegBytes(thumbnail, 92)));
                try {
                    const QByteArray exif = woc::EmbedPropertyItemsInJpeg(picture, items);
                    // The head before the pixels: 64 to 100 kB.
                    const qsizetype plainHead = HeadSize(exif);
                    const int wanted = 64 * 1024 + i * 104729 % (36 * 1024);
                    const QByteArray bytes =
                        wanted > plainHead + 16 ? WithMakerSegment(exif, int(wanted - plainHead), quint32(i) + 99) : exif;
                    QFile file(FileOf(folder, i));
                    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                        failed = true;
                        continue;
                    }
                    file.close();
                    if (i % 4 == 0)
                        woc::WriteIptcKeywords(FileOf(folder, i), {"Familie", QByteArray("Tag ") + QByteArray::number(i)});
                } catch (const std::exception&) {
                    failed = true;
                }
            }
        });
    for (auto& worker : workers)
        worker.join();
    return !failed;
}

// --- memory --------------------------------------------------------------------------------

long long StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = key;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atoll(line.c_str() + prefix.size()) * 1024;
    return -1;
}

// Starts a new peak: the peak resident size is set back to the present one.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string LoadAverage()
{
    std::ifstream load("/proc/loadavg");
    std::string a, b, c;
    load >> a >> b >> c;
    return a + " " + b + " " + c;
}

// --- the reference -------------------------------------------------------------------------

// The EXIF thumbnail's JPEG bytes out of the file's first APP1 segment; empty when it has none.
QByteArray ExifThumbnail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(64 * 1024);
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const qsizetype n = head.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return {};
    qsizetype at = 2;
    while (at + 4 <= n && p[at] == 0xFF) {
        const uchar marker = p[at + 1];
        const int length = qFromBigEndian<quint16>(p + at + 2);
        if (marker == 0xE1 && at + 10 <= n && std::memcmp(p + at + 4, "Exif\0\0", 6) == 0) {
            const qsizetype tiff = at + 10;
            const qsizetype end = std::min<qsizetype>(n, at + 2 + length);
            const bool little = p[tiff] == 'I';
            const auto u16 = [&](qsizetype o) -> quint32 {
                if (tiff + o + 2 > end)
                    return 0;
                return little ? qFromLittleEndian<quint16>(p + tiff + o) : qFromBigEndian<quint16>(p + tiff + o);
            };
            const auto u32 = [&](qsizetype o) -> quint32 {
                if (tiff + o + 4 > end)
                    return 0;
                return little ? qFromLittleEndian<quint32>(p + tiff + o) : qFromBigEndian<quint32>(p + tiff + o);
            };
            const quint32 ifd0 = u32(4);
            const quint32 ifd1 = u32(ifd0 + 2 + 12 * u16(ifd0));
            if (ifd1 == 0)
                return {};
            quint32 offset = 0;
            quint32 size = 0;
            for (quint32 e = 0, count = u16(ifd1); e < count; ++e) {
                const quint32 entry = ifd1 + 2 + 12 * e;
                if (u16(entry) == 0x0201)
                    offset = u32(entry + 8);
                else if (u16(entry) == 0x0202)
                    size = u32(entry + 8);
            }
            if (offset == 0 || size == 0 || tiff + offset + size > end)
                return {};
            return head.mid(tiff + offset, size);
        }
        at += 2 + length;
    }
    return {};
}

struct TReferenceResult {
    double Ms = 0;
    int Read = 0;
    long long PeakGrowth = 0;
};

TReferenceResult RunReference(const QString& folder, int pictures)
{
    ResetPeak();
    const long long before = StatusBytes("VmRSS:");
    std::atomic<int> next{0};
    std::atomic<int> read{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < kReferenceThreads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < pictures; i = next++) {
                QImage thumbnail;
                if (thumbnail.loadFromData(ExifThumbnail(FileOf(folder, i)), "JPEG")
                    && !thumbnail.scaled(kThumbnailBox, kThumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation).isNull())
                    ++read;
            }
        });
    for (auto& worker : workers)
        worker.join();
    TReferenceResult result;
    result.Ms = double(timer.nsecsElapsed()) / 1e6;
    result.Read = read;
    result.PeakGrowth = StatusBytes("VmHWM:") - before;
    return result;
}

// --- the folder view -----------------------------------------------------------------------

// Every cell of the last paint has its thumbnail: delivered to it, or in the cache for the paint to
// take (a cell painted again after the view regrouped takes it from there).
bool ScreenDelivered(woc::TImageView& view, woc::TPreloadFSBMCache* cache)
{
    int visible = 0;
    woc::TImageInfoList& cells = view.CellList();
    for (int i = 0; i < cells.Count(); ++i) {
        const woc::TImageInfo* cell = cells.Get(i);
        if (cell == nullptr || !cell->Visible)
            continue;
        ++visible;
        if (cell->Delivered)
            continue;
        const auto* image = dynamic_cast<const woc::TAbstractFileImage*>(cell->GetImageObject());
        if (image == nullptr || cache == nullptr || !cache->Contains(image->GetFileName(), kThumbnailBox))
            return false;
    }
    return visible > 0;
}

bool Busy(woc::TPreloadFSBMCache* cache)
{
    if (cache == nullptr)
        return false;
    woc::TPreloadThread* thread = cache->GetPreloadThread();
    int queued = thread->WorkCount();
    for (int p = 0; p < woc::TPreloadThread::kPriorityCount; ++p)
        queued += thread->QueueLength(p);
    return queued > 0;
}

// Where the resident memory of the view's process is: the caches' bytes by class and the heap as
// the allocator sees it, so that a figure is explained and not only read.
struct TMemory {
    long long Resident = 0;
    long long Thumbnails = 0;      // the thumbnail cache (packed bytes)
    long long ThumbnailCopies = 0; // its decoded copies of the entries looked up last
    long long Previews = 0;        // the preview cache's bitmaps at its edge
    long long PreviewCopies = 0;
    long long LargePreviews = 0;   // its bitmaps of the large class
    int PreviewCount = 0;
    long long HeapInUse = 0;       // allocated from the heap's arenas
    long long HeapFree = 0;        // free in the arenas, kept by the allocator
    long long HeapMapped = 0;      // allocated in mappings of their own
};

TMemory SampleMemory(woc::TImageServer* server)
{
    TMemory m;
    m.Resident = StatusBytes("VmRSS:");
    if (woc::TPreloadFSBMCache* small = server->GetSmallCache()) {
        m.Thumbnails = small->TotalBytes();
        m.ThumbnailCopies = small->UnpackedBytes();
    }
    if (woc::TPreloadFSBMCache* large = server->GetLargeCache()) {
        m.Previews = large->BytesOfClass(false);
        m.LargePreviews = large->BytesOfClass(true);
        m.PreviewCopies = large->UnpackedBytes();
        m.PreviewCount = large->Count();
    }
    const struct mallinfo2 heap = mallinfo2();
    m.HeapInUse = static_cast<long long>(heap.uordblks);
    m.HeapFree = static_cast<long long>(heap.fordblks);
    m.HeapMapped = static_cast<long long>(heap.hblkhd);
    return m;
}

std::string MemoryFields(const char* prefix, const TMemory& m)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  " %s=%lld %s_thumbs=%lld %s_thumbcopies=%lld %s_previews=%lld %s_previewcopies=%lld "
                  "%s_large=%lld %s_previewcount=%d %s_heapused=%lld %s_heapfree=%lld %s_heapmapped=%lld",
                  prefix, m.Resident, prefix, m.Thumbnails, prefix, m.ThumbnailCopies, prefix, m.Previews, prefix,
                  m.PreviewCopies, prefix, m.LargePreviews, prefix, m.PreviewCount, prefix, m.HeapInUse, prefix,
                  m.HeapFree, prefix, m.HeapMapped);
    return line;
}

struct TViewResult {
    double FirstShownMs = -1; // the first pictures reached the view
    double FirstScreenMs = -1;
    double AllMs = -1;
    double ScanMs = -1;
    int Shown = 0;
    int Thumbnails = 0;
    long long Before = 0;
    long long Peak = 0;
    TMemory Open;           // the folder open: every picture shown, the first screen painted
    TMemory AtEnd;          // after scrolling to the end
    TMemory BackUp;         // after scrolling back up
    int Screens = 0;        // screens scrolled down
    int ScreenCells = 0;    // cells on a screen
    int ScreenHeight = 0;
};

int VisibleCells(woc::TImageView& view)
{
    int visible = 0;
    woc::TImageInfoList& cells = view.CellList();
    for (int i = 0; i < cells.Count(); ++i)
        if (const woc::TImageInfo* cell = cells.Get(i); cell != nullptr && cell->Visible)
            ++visible;
    return visible;
}

// Scrolls a screen at a time until the grid stops moving, at a customer's pace: each screen
// shown with its thumbnails, then looked at for a moment (kDwellMs) while the event loop runs and
// the preloads it started go on; the screens passed.
constexpr int kDwellMs = 150;

int ScrollThrough(woc::TImageView& view, woc::TImageServer* server, bool down)
{
    int screens = 0;
    const int page = std::max(1, view.height() - 40);
    for (;;) {
        const int before = view.VertOffset();
        view.ScrollVertBy(down ? page : -page);
        view.repaint();
        if (view.VertOffset() == before)
            return screens;
        ++screens;
        QElapsedTimer wait;
        wait.start();
        while (!ScreenDelivered(view, server->GetSmallCache()) && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QElapsedTimer dwell;
        dwell.start();
        while (dwell.elapsed() < kDwellMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

TViewResult RunView(const QString& folder, int pictures, bool scroll)
{
    TViewResult result;
    woc::TImageServer* server = woc::GetImageServer();
    woc::TPreloadFSBMCache* small = server->GetSmallCache();
    woc::TImageViewEx view;
    view.resize(1024, 768);
    // As the pages show a folder: as many columns of 128-pixel pictures as fit (the look of a grid
    // without a style of its own), 16 pixels apart (the demo design's grids).
    view.SetArrangement(2);
    view.SetImageSpacingX(16);
    view.SetImageSpacingY(16);
    view.SetFormatSet(QStringLiteral(".jpg,.jpeg"));
    view.show();
    QCoreApplication::processEvents();
    ResetPeak();
    result.Before = StatusBytes("VmRSS:");

    QElapsedTimer timer;
    timer.start();
    view.SetFolder(folder);
    QTimer heartbeat;
    heartbeat.start(10);
    const qint64 limit = 60000 + 30 * qint64(pictures);
    while (timer.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (result.FirstShownMs < 0 && view.GetImageCount() > 0)
            result.FirstShownMs = double(timer.nsecsElapsed()) / 1e6;
        if (result.FirstScreenMs < 0 && ScreenDelivered(view, small))
            result.FirstScreenMs = double(timer.nsecsElapsed()) / 1e6;
        if (result.ScanMs < 0 && view.ScanFinished())
            result.ScanMs = double(timer.nsecsElapsed()) / 1e6;
        if (result.FirstScreenMs >= 0 && view.ScanFinished() && view.GetImageCount() >= pictures
            && (small->Count() >= pictures || (!Busy(small) && !Busy(server->GetLargeCache()))))
            break;
    }
    result.AllMs = double(timer.nsecsElapsed()) / 1e6;
    result.Shown = view.GetImageCount();
    result.Thumbnails = small->Count();
    result.Peak = StatusBytes("VmHWM:");
    if (scroll) {
        // Open as the customer sees it, the background preloads still running; then a screen at
        // a time as a customer pages through the folder.
        result.Open = SampleMemory(server);
        result.ScreenCells = VisibleCells(view);
        result.ScreenHeight = view.height();
        result.Screens = ScrollThrough(view, server, true);
        result.AtEnd = SampleMemory(server);
        ScrollThrough(view, server, false);
        result.BackUp = SampleMemory(server);
    }
    view.StopScan(true);
    return result;
}

// --- the rounds ----------------------------------------------------------------------------

// In the build folder, out of the sources, and out of the program's folder, whose pictures are
// read as the program's own (whole, to undo their cipher).
QString FixtureFolder(int pictures)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../../bench_photos/folder_open-camera-%1").arg(pictures));
}

// The folder of photos, made when an earlier run did not finish it.
bool EnsureFolder(const QString& folder, int pictures)
{
    const QString marker = folder + QStringLiteral(".complete");
    if (QFile::exists(marker) && QDir(folder).exists())
        return true;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    QElapsedTimer making;
    making.start();
    if (!MakeFolder(folder, pictures))
        return false;
    std::printf("folder of %d 12-megapixel JPEGs with EXIF thumbnails made in %.1f s (%s)\n", pictures,
                double(making.elapsed()) / 1000.0, qPrintable(folder));
    QFile done(marker);
    return done.open(QIODevice::WriteOnly);
}

using TFigures = QHash<QString, double>;

// One contestant's round in a process of its own; its figures, none when it failed.
TFigures RunRound(const QString& kind, const QString& folder, int pictures, bool scroll = false)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {kind, folder, QString::number(pictures), QString::number(scroll ? 1 : 0)});
    TFigures figures;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        for (const QByteArray& pair : line.mid(7).split(' ')) {
            const qsizetype at = pair.indexOf('=');
            if (at > 0)
                figures.insert(QString::fromLatin1(pair.left(at)), pair.mid(at + 1).toDouble());
        }
    }
    return figures;
}

struct TSpread {
    double Median = 0;
    double Least = 0;
    double Greatest = 0;
};

TSpread SpreadOf(std::vector<double> values)
{
    TSpread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    spread.Median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.Least = values.front();
    spread.Greatest = values.back();
    return spread;
}

int RunReferenceChild(const QString& folder, int pictures)
{
    const TReferenceResult result = RunReference(folder, pictures);
    std::printf("RESULT ms=%.3f read=%d growth=%lld peak=%lld\n", result.Ms, result.Read, result.PeakGrowth,
                StatusBytes("VmHWM:"));
    return 0;
}

int RunViewChild(const QString& folder, int pictures, bool scroll)
{
    QTemporaryDir database; // the metadata database starts empty
    if (!database.isValid())
        return 1;
    woc::SetMetaDataFolder(database.path());
    const TViewResult view = RunView(folder, pictures, scroll);
    std::printf("RESULT shown1=%.3f first=%.3f all=%.3f scan=%.3f shown=%d thumbs=%d peak=%lld before=%lld "
                "screens=%d screencells=%d screenheight=%d%s%s%s\n",
                view.FirstShownMs, view.FirstScreenMs, view.AllMs, view.ScanMs, view.Shown, view.Thumbnails, view.Peak,
                view.Before, view.Screens, view.ScreenCells, view.ScreenHeight, MemoryFields("open", view.Open).c_str(),
                MemoryFields("end", view.AtEnd).c_str(), MemoryFields("back", view.BackUp).c_str());
    // The servers and the database go before the statics they log through and before the
    // temporary folder.
    woc::FreeMetaDataSource();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 4 && std::strcmp(argv[1], "--reference") == 0) {
        QCoreApplication app(argc, argv);
        return RunReferenceChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    if (argc >= 4 && std::strcmp(argv[1], "--view") == 0) {
        QApplication app(argc, argv);
        return RunViewChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), argc > 4 && std::atoi(argv[4]) == 1);
    }

    QCoreApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool scroll = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    const QString folder = FixtureFolder(pictures);
    if (!EnsureFolder(folder, pictures)) {
        std::printf("could not write the pictures into %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("%d pictures, %d rounds; load average %s; cores %u\n", pictures, rounds, LoadAverage().c_str(),
                std::thread::hardware_concurrency());
    RunRound(QStringLiteral("--reference"), folder, pictures); // brings the files into the page cache

    std::vector<double> references{RunRound(QStringLiteral("--reference"), folder, pictures).value("ms", -1)};
    std::vector<TFigures> views;
    for (int r = 0; r < rounds; ++r) {
        views.push_back(RunRound(QStringLiteral("--view"), folder, pictures, scroll));
        references.push_back(RunRound(QStringLiteral("--reference"), folder, pictures).value("ms", -1));
    }

    std::vector<double> firsts, alls, ratios, peaks, growths, opens, ends, backs, endGrowths, backGrowths;
    bool failed = false;
    for (int r = 0; r < rounds; ++r) {
        const TFigures& view = views[size_t(r)];
        const double reference = (references[size_t(r)] + references[size_t(r) + 1]) / 2;
        if (view.isEmpty() || references[size_t(r)] < 0 || references[size_t(r) + 1] < 0) {
            std::printf("round %d: a contestant failed\n", r + 1);
            failed = true;
            continue;
        }
        std::printf("round %d: reference %.1f / %.1f ms; view first pictures %.1f ms, first screen %.1f ms, all %.1f ms (scan done %.1f ms; "
                    "%d shown, %d thumbnails) = %.2fx; peak %.1f MB (%.1f MB before)\n",
                    r + 1, references[size_t(r)], references[size_t(r) + 1], view.value("shown1"), view.value("first"), view.value("all"),
                    view.value("scan"), int(view.value("shown")), int(view.value("thumbs")),
                    view.value("all") / reference, view.value("peak") / 1e6, view.value("before") / 1e6);
        if (int(view.value("shown")) != pictures || int(view.value("thumbs")) < pictures)
            failed = true;
        firsts.push_back(view.value("first"));
        alls.push_back(view.value("all"));
        ratios.push_back(view.value("all") / reference);
        peaks.push_back(view.value("peak") / 1e6);
        growths.push_back((view.value("peak") - view.value("before")) / 1e6);
        if (scroll) {
            std::printf("round %d: resident memory with the folder open %.1f MB, after scrolling %d screens to the end "
                        "%.1f MB, back up %.1f MB (%d cells on a screen %d pixels high)\n",
                        r + 1, view.value("open") / 1e6, int(view.value("screens")), view.value("end") / 1e6,
                        view.value("back") / 1e6, int(view.value("screencells")), int(view.value("screenheight")));
            for (const char* at : {"open", "end", "back"}) {
                const auto mb = [&](const char* field) {
                    return view.value(QStringLiteral("%1_%2").arg(QLatin1String(at), QLatin1String(field))) / 1e6;
                };
                std::printf("round %d:   %-4s thumbnails %.1f MB (+%.1f MB decoded copies), previews %.1f MB in %d "
                            "(+%.1f MB copies, %.1f MB large), heap %.1f MB in use, %.1f MB free in its arenas, "
                            "%.1f MB in mappings of their own\n",
                            r + 1, at, mb("thumbs"), mb("thumbcopies"), mb("previews"),
                            int(view.value(QStringLiteral("%1_previewcount").arg(QLatin1String(at)))), mb("previewcopies"),
                            mb("large"), mb("heapused"), mb("heapfree"), mb("heapmapped"));
            }
            opens.push_back(view.value("open") / 1e6);
            ends.push_back(view.value("end") / 1e6);
            backs.push_back(view.value("back") / 1e6);
            endGrowths.push_back(view.value("end") / view.value("open") - 1);
            backGrowths.push_back(view.value("back") / view.value("open") - 1);
        }
    }
    const TSpread reference = SpreadOf(references);
    const TSpread first = SpreadOf(firsts);
    const TSpread all = SpreadOf(alls);
    const TSpread ratio = SpreadOf(ratios);
    const TSpread peak = SpreadOf(peaks);
    const TSpread growth = SpreadOf(growths);
    std::printf("reference, %d threads reading the EXIF thumbnails: median %.1f ms (%.1f-%.1f)\n", kReferenceThreads,
                reference.Median, reference.Least, reference.Greatest);
    std::printf("folder view, first screen of thumbnails: median %.1f ms (%.1f-%.1f) after the folder was handed over "
                "(goal 300 ms)\n",
                first.Median, first.Least, first.Greatest);
    std::printf("folder view, all %d thumbnails: median %.1f ms (%.1f-%.1f), %.2fx the reference beside it "
                "(%.2f-%.2f; goal 2x)\n",
                pictures, all.Median, all.Least, all.Greatest, ratio.Median, ratio.Least, ratio.Greatest);
    std::printf("folder view, peak resident memory: median %.1f MB (%.1f-%.1f), %.1f MB (%.1f-%.1f) over the "
                "process's before the folder was handed over\n",
                peak.Median, peak.Least, peak.Greatest, growth.Median, growth.Least, growth.Greatest);
    if (scroll) {
        const TSpread open = SpreadOf(opens);
        const TSpread end = SpreadOf(ends);
        const TSpread back = SpreadOf(backs);
        const TSpread endGrowth = SpreadOf(endGrowths);
        const TSpread backGrowth = SpreadOf(backGrowths);
        std::printf("folder view, resident memory open / scrolled to the end / back up: median %.1f (%.1f-%.1f) / "
                    "%.1f (%.1f-%.1f) / %.1f (%.1f-%.1f) MB; growth over open %+.0f%% (%+.0f%% to %+.0f%%) at the end, "
                    "%+.0f%% (%+.0f%% to %+.0f%%) back up (goal: within 10%%)\n",
                    open.Median, open.Least, open.Greatest, end.Median, end.Least, end.Greatest, back.Median,
                    back.Least, back.Greatest, endGrowth.Median * 100, endGrowth.Least * 100,
                    endGrowth.Greatest * 100, backGrowth.Median * 100, backGrowth.Least * 100,
                    backGrowth.Greatest * 100);
    }
    std::printf("load average after the run: %s\n", LoadAverage().c_str());
    return failed ? 1 : 0;
}
