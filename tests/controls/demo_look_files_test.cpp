// The demo lab's look files: the committed Design.dat, Forms.dat and skin pictures are the look
// tool's output, and they hold what the program's controls ask for.
#include "common/child_process.h"
#include "common/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace woc::test {
namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every element of an XML file, start tags only, in document order.
void ForEachElement(const QString& path, const std::function<void(const QXmlStreamReader&)>& visit)
{
    QXmlStreamReader reader(ReadAll(path));
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            visit(reader);
    ASSERT_FALSE(reader.hasError()) << path.toStdString() << ": " << reader.errorString().toStdString();
}

// Relative paths of the files under a folder.
QSet<QString> FilesUnder(const QString& folder)
{
    QSet<QString> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(folder).relativeFilePath(it.next()));
    return files;
}

QString DataFile(const QString& resourceName)
{
    return DemoDataPath(QString(resourceName).replace('\\', '/'));
}

// A picture the tool drew is the committed one when its pixels are, within the rounding of the
// rasterizer's antialiasing, which differs a little between processors (its vector paths); the
// bytes of the compressed form depend on the machine's PNG and zlib versions as well.
void ExpectSamePicture(const QByteArray& made, const QString& committedPath)
{
    const QImage a = QImage::fromData(made).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(committedPath).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((rowA[x] >> shift) & 0xFF) - int((rowB[x] >> shift) & 0xFF)));
    }
    EXPECT_LE(worst, 6);
}

TEST(DemoLookFiles, CommittedFilesAreTheLookToolsOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Its error output goes to the test's. The wait is only a bound below the test's own time
    // limit: on a busy machine the sanitizer build of the tool takes several times its usual time.
    TChildProcess tool(WOC_MAKE_LOOK, {QFile::encodeName(dir.path()).toStdString()});
    ASSERT_EQ(tool.Wait(std::chrono::seconds(240)), 0);

    const QSet<QString> generated = FilesUnder(dir.path());
    EXPECT_TRUE(generated.contains(QStringLiteral("Design.dat")));
    EXPECT_TRUE(generated.contains(QStringLiteral("Forms.dat")));
    qint64 total = 0;
    for (const QString& name : generated) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray made = ReadAll(dir.filePath(name));
        if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
            ExpectSamePicture(made, DemoDataPath(name));
        else
            EXPECT_EQ(made, ReadAll(DemoDataPath(name)));
        total += made.size();
    }
    // Small enough to ship: every page adds its styles and pictures, each a few hundred bytes.
    EXPECT_LT(total, 128 * 1024);
    // No committed skin picture is left over from an earlier look.
    for (const QString& name : FilesUnder(DemoDataPath(QStringLiteral("Skins"))))
        EXPECT_TRUE(generated.contains(QStringLiteral("Skins/") + name)) << name.toStdString();
}

TEST(DemoLookFiles, EveryPictureTheStylesNameIsThereAndButtonStatesDiffer)
{
    QStringList states;
    QStringList masks, pictures, indivPaths;
    ForEachElement(DemoDataPath(QStringLiteral("Design.dat")), [&](const QXmlStreamReader& r) {
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == QLatin1String("button_state_ids")) {
            for (const char* key : {"up", "up_focused", "up_highlight", "up_pressed", "down", "disabled"})
                states << a.value(QLatin1String(key)).toString();
            return;
        }
        if (a.hasAttribute(QLatin1String("image_id_mask")))
            masks << a.value(QLatin1String("image_id_mask")).toString();
        if (a.hasAttribute(QLatin1String("indiv_path")))
            indivPaths << a.value(QLatin1String("indiv_path")).toString();
        for (const char* key : {"back_image_id", "dis_back_image_id", "fore_image_id"})
            if (a.hasAttribute(QLatin1String(key)))
                pictures << a.value(QLatin1String(key)).toString();
    });
    EXPECT_EQ(states, (QStringList{"Up", "Focus", "High", "Press", "Down", "Dis"}));
    ASSERT_FALSE(masks.isEmpty());
    ASSERT_FALSE(pictures.isEmpty());

    for (const QString& mask : masks) {
        SCOPED_TRACE(mask.toStdString());
        std::map<QString, QImage> byState;
        for (const QString& state : states) {
            const QImage image(DataFile(QString(mask).replace(QLatin1String("%s"), state)));
            ASSERT_FALSE(image.isNull()) << state.toStdString();
            byState[state] = image;
        }
        // Every state looks different from every other, at the same size.
        for (const auto& [a, imageA] : byState)
            for (const auto& [b, imageB] : byState)
                if (a < b) {
                    EXPECT_EQ(imageA.size(), imageB.size()) << a.toStdString() << " " << b.toStdString();
                    EXPECT_NE(imageA, imageB) << a.toStdString() << " " << b.toStdString();
                }
    }
    for (const QString& picture : pictures)
        EXPECT_FALSE(QImage(DataFile(picture)).isNull()) << picture.toStdString();

    // The individual pictures of the buttons Forms.dat gives an IndivImageID.
    QStringList ids;
    ForEachElement(DemoDataPath(QStringLiteral("Forms.dat")), [&](const QXmlStreamReader& r) {
        if (r.attributes().hasAttribute(QLatin1String("IndivImageID")))
            ids << r.attributes().value(QLatin1String("IndivImageID")).toString();
    });
    ASSERT_FALSE(ids.isEmpty());
    for (const QString& path : indivPaths)
        for (const QString& id : ids)
            for (const QString& state : states) {
                QString expanded = path;
                expanded.replace(expanded.indexOf(QLatin1String("%s")), 2, id);
                expanded.replace(expanded.indexOf(QLatin1String("%s")), 2, state);
                EXPECT_FALSE(QImage(DataFile(expanded)).isNull()) << expanded.toStdString();
            }
}

TEST(DemoLookFiles, FontsAreArialOfAtLeastNinePoints)
{
    int fonts = 0;
    ForEachElement(DemoDataPath(QStringLiteral("Design.dat")), [&](const QXmlStreamReader& r) {
        if (r.name() != QLatin1String("font"))
            return;
        ++fonts;
        const QXmlStreamAttributes a = r.attributes();
        const QString style = a.value(QLatin1String("style")).toString();
        if (a.hasAttribute(QLatin1String("name"))) {
            EXPECT_EQ(a.value(QLatin1String("name")).toString(), QStringLiteral("Arial")) << style.toStdString();
        }
        if (a.hasAttribute(QLatin1String("size"))) {
            EXPECT_GE(a.value(QLatin1String("size")).toInt(), 9) << style.toStdString();
        } else {
            EXPECT_TRUE(a.hasAttribute(QLatin1String("master"))) << style.toStdString();
        }
    });
    EXPECT_GT(fonts, 0);
}

TEST(DemoLookFiles, CreatedLabelsShowTextsOfTheLanguageFile)
{
    QSet<QString> keys;
    ForEachElement(DemoDataPath(QStringLiteral("Texts.dat")), [&](const QXmlStreamReader& r) {
        if (r.name() == QLatin1String("text"))
            keys.insert(r.attributes().value(QLatin1String("id")).toString());
    });
    int created = 0;
    ForEachElement(DemoDataPath(QStringLiteral("Forms.dat")), [&](const QXmlStreamReader& r) {
        const QXmlStreamAttributes a = r.attributes();
        if (a.value(QLatin1String("CreateControlClass")) != QLatin1String("TECLabel"))
            return;
        ++created;
        // The program expands "{key}" to the language text of the key.
        static const QRegularExpression tag(QStringLiteral("^\\{([^{}]+)\\}$"));
        const QString text = a.value(QLatin1String("Text")).toString();
        const QRegularExpressionMatch m = tag.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_TRUE(keys.contains(m.captured(1))) << text.toStdString();
        EXPECT_FALSE(a.value(QLatin1String("ParentName")).isEmpty());
    });
    EXPECT_GT(created, 0);
}

} // namespace
} // namespace woc::test
