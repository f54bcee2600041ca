#include "browser/disc/disc_recorder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <set>
#include <string>
#include <sys/types.h>

extern "C" {
#include <libisofs/libisofs.h>
}

namespace woc {
namespace {

// Every path of the image's tree ("A/", "A/B/a.jpg"), read back through libisofs.
std::set<std::string> ReadIsoTree(const QString& file)
{
    std::set<std::string> paths;
    IsoImage* image = nullptr;
    IsoDataSource* source = nullptr;
    IsoReadOpts* opts = nullptr;
    if (iso_image_new("check", &image) < 0 || iso_data_source_new_from_file(QFile::encodeName(file).constData(), &source) < 0 ||
        iso_read_opts_new(&opts, 0) < 0) {
        ADD_FAILURE() << "libisofs could not be set up";
        return paths;
    }
    const int imported = iso_image_import(image, source, opts, nullptr);
    EXPECT_GE(imported, 0) << "the image does not read back";
    std::function<void(IsoDir*, const std::string&)> walk = [&](IsoDir* dir, const std::string& prefix) {
        IsoDirIter* iter = nullptr;
        if (iso_dir_get_children(dir, &iter) < 0)
            return;
        IsoNode* node = nullptr;
        while (iso_dir_iter_next(iter, &node) == 1) {
            const std::string name = prefix + iso_node_get_name(node);
            if (ISO_NODE_IS_DIR(node)) {
                paths.insert(name + "/");
                walk(reinterpret_cast<IsoDir*>(node), name + "/");
            } else {
                paths.insert(name);
            }
        }
        iso_dir_iter_free(iter);
    };
    if (imported >= 0)
        walk(iso_image_get_root(image), "");
    iso_read_opts_free(opts);
    iso_data_source_unref(source);
    iso_image_unref(image);
    return paths;
}

// A file that stops taking bytes after the first block, as a full or failing disk does.
class TFailingFile : public QFile {
public:
    using QFile::QFile;

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        if (pos() >= 2048)
            return -1;
        return QFile::writeData(data, len);
    }
};

class DiscRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile picture(dir.filePath(QStringLiteral("a.jpg")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(5000, 'x'));
        picture.close();
        recorder.AskIsoPath = [this] {
            ++asked;
            return chosen;
        };
        recorder.FreeBytes = [this](const QString&) { return freeBytes; };
        recorder.ReportError = [this](int32_t code) {
            errors.push_back(code);
            chosen.clear(); // the user gives up after the message
        };
        QObject::connect(&recorder, &TDiscRecorder::Finished, [this](const QString&, int32_t code) { finished.push_back(code); });
    }
    QTemporaryDir dir;
    TDiscRecorder recorder;
    QString chosen;
    int64_t freeBytes = int64_t(1) << 40;
    int asked = 0;
    std::vector<int32_t> errors;
    std::vector<int32_t> finished;
};

TEST(DiscRecorderRules, SpaceAndWriteErrorMapping)
{
    EXPECT_TRUE(HasSpaceForBlocks(204800, 100));
    EXPECT_FALSE(HasSpaceForBlocks(204799, 100));
    const struct {
        uint32_t sense;
        int32_t code;
    } cases[] = {{0x3A00, -4}, {0x3A04, -4}, {0x3A05, -3}, {0x2C00, -5}, {0x3000, -5}, {0x3001, -3}, {0, -3}};
    for (const auto& c : cases) {
        QString text;
        EXPECT_EQ(WriteErrorCode(c.sense, QStringLiteral("drive says no"), text), c.code) << std::hex << c.sense;
        if (c.code == -3)
            EXPECT_TRUE(text.endsWith(QStringLiteral("\r\ndrive says no")));
    }
}

TEST_F(DiscRecorderTest, WithoutDrivesOnlyTheIsoEntryIsOffered)
{
    EXPECT_EQ(recorder.Recorders(), QStringList{QString::fromLatin1(kIsoImageEntry)});
    EXPECT_EQ(recorder.RecorderCount(), 0);
    EXPECT_TRUE(recorder.IsIsoImageMode());
    EXPECT_FALSE(recorder.HasUsableWriter());
}

TEST_F(DiscRecorderTest, AnIsoImageHoldsTheFoldersAndReplacesAnExistingChosenFile)
{
    chosen = dir.filePath(QStringLiteral("order.iso"));
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older image");
    old.close();
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("A\\B\\C\\a.jpg"));
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("../order.xml"));
    QStringList names;
    recorder.GetContentNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("order.xml")}));

    EXPECT_EQ(recorder.StartWrite(true, false, QStringLiteral("ORDER")), kDiscDone);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscDone});
    EXPECT_GT(QFileInfo(chosen).size(), 2048 * 16) << "the older file was replaced";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("iso_burn_0.iso"))));
    EXPECT_EQ(ReadIsoTree(chosen),
              (std::set<std::string>{"A/", "A/B/", "A/B/C/", "A/B/C/a.jpg", "order.xml"}));
}

TEST_F(DiscRecorderTest, AFailedWriteLeavesNothingUnderTheChosenName)
{
    chosen = dir.filePath(QStringLiteral("order.iso"));
    recorder.OpenImageFile = [](const QString& path) -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<TFailingFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return nullptr;
        return file;
    };
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("A/a.jpg"));
    EXPECT_EQ(recorder.StartWrite(true, false, {}), kDiscWriteError);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscWriteError});
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.jpg")}) << "no temporary left";
}

TEST_F(DiscRecorderTest, TooLittleSpaceReportsTheErrorAndAsksAgainCancelEnds)
{
    chosen = dir.filePath(QStringLiteral("order.iso"));
    freeBytes = 2048;
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(recorder.StartWrite(true, false, {}), kDiscCancelled);
    EXPECT_EQ(errors, std::vector<int32_t>{kErrorDiscSpace});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscCancelled});
    EXPECT_FALSE(QFile::exists(chosen));
}

TEST_F(DiscRecorderTest, TheOrderThreadFillsAndWritesWhileThePageReads)
{
    chosen = dir.filePath(QStringLiteral("thread.iso"));
    int32_t result = 99;
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 50; ++i)
            recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("F/%1.jpg").arg(i));
        result = recorder.StartWrite(true, false, {});
    });
    worker->start();
    for (int i = 0; i < 200 && !worker->isFinished(); ++i) {
        QStringList names;
        recorder.GetContentNames(names);
        (void)recorder.IsIsoImageMode();
        (void)recorder.Files().size();
    }
    worker->wait();
    delete worker;
    EXPECT_EQ(result, kDiscDone);
    EXPECT_EQ(ReadIsoTree(chosen).size(), 51u);
}

} // namespace
} // namespace woc
