// The demo data's folder of sample photos: what the folder view, the grouping and the rotation
// tools are shown with. Read through the program's own picture readers.

#include "common/test_util.h"
#include "imaging/files/image_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

#include <map>
#include <numeric>
#include <set>

namespace woc {
namespace {

QString SamplesFolder()
{
    // cleanPath folds the two parent steps out of the text without asking the disk, so a folder
    // that is not there shows up only later, as an empty result.
    return QDir::cleanPath(test::FixturePath(QStringLiteral("../../data/Samples/Pictures")));
}

struct TFound {
    QSize Size;
    QString Orientation;
    QString Camera;
    QString Taken;
    QStringList Keywords;
};

// Keyed by the path relative to the samples folder, so equal file names in different subfolders
// stay apart. Files that end in .jpg but cannot be read as pictures go to notPictures instead.
std::map<QString, TFound> ReadFolder(QStringList& notPictures)
{
    std::map<QString, TFound> found;
    const QDir root(SamplesFolder());
    QDirIterator it(root.path(), {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        QImageReader reader(path);
        if (!reader.canRead()) {
            notPictures << relative;
            continue;
        }
        TFound entry;
        // Taken from the header without decoding the picture, and not turned by the orientation: a
        // photo to be shown upright still reports its stored width and height.
        entry.Size = reader.size();
        entry.Orientation = TImageUtils::GetEXIFText(path, 5).trimmed();
        // With both fields empty the joined text is a single blank; trimming makes it empty, which
        // the test below relies on to tell pictures without a camera.
        entry.Camera = QString(TImageUtils::GetEXIFText(path, 1) + u' ' + TImageUtils::GetEXIFText(path, 2)).trimmed();
        entry.Taken = TImageUtils::GetEXIFText(path, 4).trimmed();
        entry.Keywords = TImageUtils::GetIPTCKeywords(path).value_or(QStringList());
        found[relative] = entry;
    }
    return found;
}

TEST(DemoSamplePicturesTest, TheFolderShowsEveryKindOfPictureTheViewsGroup)
{
    QStringList notPictures;
    const std::map<QString, TFound> pictures = ReadFolder(notPictures);
    ASSERT_GE(pictures.size(), 8u) << SamplesFolder().toStdString();
    EXPECT_EQ(notPictures, QStringList{QStringLiteral("Readme.jpg")});

    std::set<QString> orientations;
    std::set<QString> cameras;
    std::set<QString> days;
    std::set<QString> folders;
    std::set<std::pair<int, int>> sizes;
    std::set<std::pair<int, int>> ratios;
    int withKeywords = 0;
    for (const auto& [name, entry] : pictures) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(entry.Size.isValid());
        orientations.insert(entry.Orientation);
        if (!entry.Camera.isEmpty())
            cameras.insert(entry.Camera);
        if (!entry.Taken.isEmpty())
            days.insert(entry.Taken.left(10));
        // A file directly in the samples folder has the path ".", so that folder counts as one of
        // the three.
        folders.insert(QFileInfo(name).path());
        sizes.insert({entry.Size.width(), entry.Size.height()});
        const int w = entry.Size.width();
        const int h = entry.Size.height();
        // Dividing by the greatest common divisor gives the ratio in lowest terms: 6000x4000 has
        // 2000 and becomes 3:2, while 3872x2592 has 32 and becomes 121:81, so it does not count as
        // 3:2.
        const int g = std::gcd(w, h);
        ratios.insert({w / g, h / g});
        if (!entry.Keywords.isEmpty())
            ++withKeywords;
    }
    EXPECT_TRUE(orientations.count(QStringLiteral("1")) == 1 && orientations.count(QStringLiteral("6")) == 1);
    EXPECT_EQ(cameras.size(), 2u);
    EXPECT_GE(days.size(), 3u);
    EXPECT_GE(folders.size(), 3u); // the folder and two levels of subfolders
    EXPECT_EQ(sizes.count({3872, 2592}), 1u);
    EXPECT_EQ(sizes.count({6000, 4000}), 1u);
    for (const std::pair<int, int>& ratio : {std::pair{4, 3}, std::pair{16, 9}, std::pair{1, 1}, std::pair{3, 2}})
        EXPECT_EQ(ratios.count(ratio), 1u) << ratio.first << ":" << ratio.second;
    EXPECT_GE(withKeywords, 3);
    // A picture without any camera fields, as a scanner leaves it.
    EXPECT_TRUE(orientations.count(QString()) == 1);
}

} // namespace
} // namespace woc
