// Thumbnail grouping. First in memory: every group criterion (with the file-name sort the
// folder view starts with) and every sort criterion alone, each a full regroup of the pictures
// from a shuffled order. The metadata is generated (dates over a year, three cameras, five
// picture sizes, sizes from 200 bytes to 12 MB, some rotated, some without an entry), so the
// figures are the engine's own. Then on disk: a generated folder of small JPEGs with camera
// fields is scanned by the folder view, and its pictures are grouped by every criterion through
// the metadata database (the first regroup reads every picture's fields). One line per measure.
//
//   bench_group_images [pictures] [folder pictures]     (defaults: 5000 and 5000)

#include "browser/folders/folder_image_view.h"
#include "browser/folders/group_images_engine.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "tools/make_sample_pictures/sample_pictures.h"
#include "foundation/text/date_format.h"
#include "imaging/server/abstract_image.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <vector>

namespace {

class Picture : public woc::TAbstractFileImage {
public:
    Picture(const QString& path, int width, int height, double date)
    {
        SetFileName(path);
        SetFileDate(date);
        Width = width;
        Height = height;
    }
    QImage GetBitmap(int32_t) override { return {}; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override { return {}; }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    std::unique_ptr<woc::TAbstractImage> Clone() const override
    {
        return std::make_unique<Picture>(FileName, Width, Height, FileDate);
    }
};

class Item : public woc::TGroupedObject {
public:
    explicit Item(woc::TAbstractImage* image) : Image(image) {}
    woc::TAbstractImage* GetImageData() const override { return Image; }
    woc::TAbstractImage* Image;
};

class Meta : public woc::IGroupingMetaSource {
public:
    std::optional<woc::TGroupingMetaData> GetMetaData(const QString& fileName, double) override
    {
        const auto it = Entries.constFind(fileName);
        if (it == Entries.constEnd())
            return std::nullopt;
        return *it;
    }
    QHash<QString, woc::TGroupingMetaData> Entries;
};

// Scans a generated folder with the folder view and groups what it shows; false when the folder
// cannot be written or the scan does not end.
bool MeasureFolder(int count)
{
    QTemporaryDir root;
    if (!root.isValid())
        return false;
    const QString folder = root.filePath(QStringLiteral("photos"));
    QElapsedTimer timer;
    timer.start();
    for (const woc::samples::TSamplePicture& picture : woc::samples::BulkPictures(count, QSize(160, 120))) {
        QString error;
        if (!woc::samples::WritePicture(folder, picture, &error)) {
            std::printf("%s\n", qPrintable(error));
            return false;
        }
    }
    std::printf("wrote %d JPEGs with camera fields: %.0f ms\n", count, double(timer.elapsed()));
    QDir(root.path()).mkpath(QStringLiteral("meta"));
    woc::SetMetaDataFolder(root.filePath(QStringLiteral("meta")));
    bool ownUtils = false;
    try {
        woc::GetImageUtils();
    } catch (const std::exception&) {
        woc::RegisterImageUtils(std::make_unique<woc::TImageUtilsGDIPlus>());
        ownUtils = true;
    }
    bool done = false;
    {
        woc::TImageViewEx view;
        view.resize(1024, 768);
        view.SetFormatSet(QStringLiteral(".jpg,.jpeg"));
        timer.restart();
        view.SetFolder(folder);
        while (!(view.ScanFinished() && view.GetImageCount() == count) && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        done = view.GetImageCount() == count;
        std::printf("scan of a folder of %d pictures by the folder view: %.1f ms (%d pictures shown)\n", count,
                    double(timer.nsecsElapsed()) / 1e6, view.GetImageCount());
        if (done) {
            woc::TImageInfoListItems items(view.CellList());
            woc::TGroupImagesEngine engine;
            engine.SetImages(&items);
            const auto measure = [&](const char* what, int group, int sort) {
                engine.SetGroupCriterion(group);
                engine.SetSortCriterion(sort);
                QElapsedTimer regroup;
                regroup.start();
                engine.Regroup();
                std::printf("%s %d scanned pictures, group criterion %2d, sort criterion %d: %8.2f ms, %4d groups\n",
                            what, count, group, sort, double(regroup.nsecsElapsed()) / 1e6, engine.GroupCount());
            };
            measure("first regroup (every picture's fields read),", 6, 3);
            for (int group = 0; group <= 14; ++group)
                measure("regroup", group, 3);
        }
    }
    woc::FreeMetaDataSource();
    woc::SetMetaDataFolder(QString());
    if (ownUtils)
        woc::FreeImageUtils();
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int folderCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
    std::mt19937 random(59);
    const QSize sizes[] = {{4000, 3000}, {3000, 4000}, {6000, 4000}, {1920, 1080}, {2000, 2000}};
    const char* cameras[] = {"Canon EOS 80D", "NIKON D750", ""};
    const double start = woc::DateTimeToDays(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));

    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<std::unique_ptr<Item>> items;
    Meta meta;
    for (int i = 0; i < count; ++i) {
        const QSize size = sizes[random() % 5];
        const double date = start + double(random() % 365) + double(random() % 1440) / 1440.0;
        const QString path = QStringLiteral("/photos/%1/IMG_%2.jpg").arg(i % 7).arg(i, 5, 10, QLatin1Char('0'));
        pictures.push_back(std::make_unique<Picture>(path, size.width(), size.height(), date));
        items.push_back(std::make_unique<Item>(pictures.back().get()));
        if (i % 50 == 49)
            continue; // a picture the metadata database does not know
        woc::TGroupingMetaData m;
        m.FileDate = date;
        m.ExifDate = i % 10 == 0 ? 0 : date;
        m.Camera = cameras[random() % 3];
        m.Width = size.width();
        m.Height = size.height();
        m.FileSize = 200 + int64_t(random() % 12000000);
        m.Orientation = i % 9 == 0 ? 6 : 1;
        m.Rating = float(random() % 6);
        meta.Entries.insert(path, m);
    }
    std::vector<woc::TGroupedObject*> shuffled;
    for (const auto& item : items)
        shuffled.push_back(item.get());
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    woc::TGroupedItemVector list;
    woc::TGroupImagesEngine engine;
    engine.SetImages(&list);
    engine.SetMetaSource(&meta);
    const auto measure = [&](int group, int sort) {
        list.Items = shuffled;
        engine.SetGroupCriterion(group);
        engine.SetSortCriterion(sort);
        QElapsedTimer timer;
        timer.start();
        engine.Regroup();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("regroup %d pictures, group criterion %2d, sort criterion %d: %8.2f ms, %4d groups\n", count,
                    group, sort, ms, engine.GroupCount());
    };
    for (int group = 0; group <= 14; ++group)
        measure(group, 3);
    for (int sort = 1; sort <= 8; ++sort)
        measure(0, sort);

    const bool folderDone = MeasureFolder(folderCount);
    // The servers go before the statics they log through.
    woc::FreeServers();
    return folderDone ? 0 : 1;
}
