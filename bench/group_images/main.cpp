// Thumbnail grouping of a generated folder: every group criterion (with the file-name sort the
// folder view starts with) and every sort criterion alone, each a full regroup of the pictures
// from a shuffled order. The metadata is generated in memory (dates over a year, three cameras,
// five picture sizes, sizes from 200 bytes to 12 MB, some rotated, some without an entry), so
// the figures are the engine's own. One line per measure.
//
//   bench_group_images [pictures]     (default: 5000)

#include "browser/folders/group_images_engine.h"
#include "foundation/text/date_format.h"
#include "imaging/server/abstract_image.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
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
    return 0;
}
