#include "browser/devices/file_copy_thread.h"
#include "browser/devices/system_acquisition.h"
#include "common/test_util.h"
#include "fake_acquisition.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A memory card: the same name in two folders, other types, a folder deeper than the import
// looks, and a link to a file outside the card.
class FileCopyThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        Write(Card("DCIM/100/IMG_0001.JPG"), "one");
        Write(Card("DCIM/101/IMG_0001.JPG"), "two");
        Write(Card("DCIM/101/scan.tif"), "tif");
        Write(Card("DCIM/101/a/b/deep.jpg"), "deep");
        Write(Temp.path() + "/outside/secret.jpg", "secret");
        ASSERT_TRUE(QFile::link(Temp.path() + "/outside/secret.jpg", Card("DCIM/100/link.jpg")));
    }
    QString Card(const QString& relative = {}) const { return Temp.path() + "/card/" + relative; }
    QString Target() const { return Temp.path() + "/target/imported"; }

    // Runs one import to its end; the result.
    bool Run(const TFileCopyInfo& info, const TDevCheckRecord& record, bool cancelFirst = false)
    {
        bool ended = false;
        bool result = false;
        TFileCopyThread thread(info, record, [&](IFileCopyThread* done) {
            ended = true;
            result = done->GetResult();
        });
        if (cancelFirst)
            thread.Cancel();
        thread.start();
        EXPECT_TRUE(test::WaitUntil([&] { return ended; }, 20000));
        return result;
    }

    QTemporaryDir Temp;
};

TEST_F(FileCopyThreadTest, ADriveGivesItsPicturesOfTheWantedTypesUnderFreeNames)
{
    struct Case {
        const char* name;
        QStringList masks;
        int depth;
        int operation;
        QStringList expected;
        bool sourcesStay;
    };
    const Case cases[] = {
        {"copy, one level below", {"JPG"}, 1, 2, {"IMG_0001 (1).JPG", "IMG_0001.JPG"}, true},
        {"no types: JPG", {}, 1, 2, {"IMG_0001 (1).JPG", "IMG_0001.JPG"}, true},
        {"all levels, two types", {"jpg", "TIF"}, 99, 2, {"IMG_0001 (1).JPG", "IMG_0001.JPG", "deep.jpg", "scan.tif"}, true},
        {"move", {"JPG"}, 1, 1, {"IMG_0001 (1).JPG", "IMG_0001.JPG"}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir(Temp.path() + "/target").removeRecursively());
        TFileCopyInfo info;
        info.Target = Target() + "/";
        info.Masks = c.masks;
        info.Depth = c.depth;
        info.Operation = c.operation;
        TDevCheckRecord record;
        record.DrivePath = Card().toUtf8();
        EXPECT_TRUE(Run(info, record)) << c.name;
        EXPECT_EQ(Names(Target()), c.expected) << c.name;
        EXPECT_EQ(QFile::exists(Card("DCIM/100/IMG_0001.JPG")), c.sourcesStay) << c.name;
        // The link's target never comes in.
        EXPECT_FALSE(QFile::exists(Target() + "/link.jpg")) << c.name;
        EXPECT_TRUE(QFile::exists(Temp.path() + "/outside/secret.jpg")) << c.name;
    }
}

TEST_F(FileCopyThreadTest, NothingIsCopiedWithoutTargetOrSource)
{
    TFileCopyInfo info;
    TDevCheckRecord record;
    record.DrivePath = Card().toUtf8();
    EXPECT_FALSE(Run(info, record)) << "no target";
    info.Target = Target();
    EXPECT_FALSE(Run(info, TDevCheckRecord())) << "no source";
    Write(Temp.path() + "/file", "x");
    info.Target = Temp.path() + "/file/sub";
    EXPECT_FALSE(Run(info, record)) << "a target that cannot be made";
}

TEST_F(FileCopyThreadTest, ACameraGivesEveryPictureAndACancelBeforeTheFirstGivesNothing)
{
    std::vector<test::FakeDevice> devices{test::FakeCamera(
        "gphoto2:usb:001,004:Canon", {test::FakeFolder("DCIM", {test::FakePicture("IMG_1", "a"), test::FakePicture("IMG_2", "b")})})};
    SetAcquisitionBackendFactory([&] { return std::make_unique<test::FakeBackend>(devices); });
    TFileCopyInfo info;
    info.Target = Target();
    info.Operation = 1; // a camera's pictures are copied all the same
    TDevCheckRecord record;
    // No device holds this id: the first device is used.
    record.DeviceID = "nikon";
    EXPECT_TRUE(Run(info, record));
    EXPECT_EQ(Names(Target()), (QStringList{"IMG_1.jpg", "IMG_2.jpg"}));

    ASSERT_TRUE(QDir(Target()).removeRecursively());
    record.DeviceID = "001,004";
    EXPECT_FALSE(Run(info, record, true));
    EXPECT_TRUE(Names(Target()).isEmpty());

    devices.clear();
    EXPECT_FALSE(Run(info, record)) << "no device";
    SetAcquisitionBackendFactory({});
}

TEST_F(FileCopyThreadTest, TheHandlersFactoryStartsTheThreadAndReportsItsEnd)
{
    TFileCopyInfo info;
    info.Target = Target();
    info.Masks = {"JPG"};
    info.Depth = 0;
    info.Operation = 2;
    TDevCheckRecord record;
    record.DrivePath = Card("DCIM").toUtf8();
    bool ended = false;
    bool result = false;
    std::unique_ptr<IFileCopyThread> thread =
        MakeFileCopyThreadFactory()(info, record, nullptr, [&](IFileCopyThread* done) {
            ended = true;
            result = done->GetResult();
        });
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return ended; }, 20000));
    EXPECT_TRUE(result);
    EXPECT_EQ(Names(Target()), (QStringList{"IMG_0001 (1).JPG", "IMG_0001.JPG"}));
}

} // namespace
} // namespace woc
