// Fitted loads of 160-pixel thumbnails from a folder of generated 12-megapixel JPEGs, on one
// thread, next to full decodes of the same files for comparison. One line per measure.
//
//   bench_fitted_load [pictures] [rounds]     (defaults: 8 pictures, 3 rounds)

#include "imaging/files/image_utils_gdiplus.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const int kWidth = 4000;
const int kHeight = 3000;
const int kBox = 160;

// A photo-like picture: broad gradients with fine grain, so the JPEG carries as much detail as
// a camera's does.
QImage MakePicture(quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const int phase = int(random.bounded(256));
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int grain = int(random.bounded(25)) - 12;
            const int r = (x * 255 / kWidth + phase) % 256 + grain;
            const int g = (y * 255 / kHeight) + grain;
            const int b = ((x + y) * 255 / (kWidth + kHeight)) - grain;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

// CPU time of the process: the figure that holds when other work shares the machine.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void Report(const char* measure, int count, qint64 nanoseconds, double cpuSeconds)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("%s: %.1f per second (%d in %.2f s; %.1f per CPU second)\n", measure, count / seconds, count,
                seconds, count / cpuSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < pictures; ++i) {
        const QString file = folder.filePath(QStringLiteral("photo_%1.jpg").arg(i));
        if (!MakePicture(quint32(i + 1)).save(file, "JPEG", 90))
            return 1;
        bytes += QFileInfo(file).size();
        files << file;
    }
    std::printf("pictures: %d JPEGs of %dx%d, %.1f MB each on average\n", pictures, kWidth, kHeight,
                double(bytes) / pictures / 1e6);

    woc::TImageUtilsGDIPlus utils;
    int width = 0;
    int height = 0;
    utils.LoadFittedBitmap(files.front(), kBox, kBox, width, height);   // warm-up

    QElapsedTimer timer;
    timer.start();
    double cpu = CpuSeconds();
    int loads = 0;
    for (int round = 0; round < rounds; ++round)
        for (const QString& file : files) {
            const QImage thumbnail = utils.LoadFittedBitmap(file, kBox, kBox, width, height);
            if (thumbnail.width() != kBox)
                return 2;
            ++loads;
        }
    Report("fitted loads of 160-pixel thumbnails, one thread", loads, timer.nsecsElapsed(), CpuSeconds() - cpu);

    timer.restart();
    cpu = CpuSeconds();
    int decodes = 0;
    for (const QString& file : files) {
        QImageReader reader(file);
        if (reader.read().isNull())
            return 3;
        ++decodes;
    }
    Report("full decodes of the same JPEGs, for comparison", decodes, timer.nsecsElapsed(), CpuSeconds() - cpu);
    return 0;
}
