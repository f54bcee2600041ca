/*
 * Exercises the disc recorder from its space, medium and error rules up to whole writes.
 * Image-file tests inject the path question, the free space and the file opening through the
 * recorder's function members. Drive tests give it either a fake kit, whose shared state sets the
 * medium and outcomes and records what was asked, or libburn's pseudo-drive on a file. Files are
 * added first, StartWrite runs the write and returns a code, and the Finished signal carries that
 * code with a message. Images are read back through libisofs, so a test judges the tree written
 * and not only the code returned.
 */
#include "browser/disc/disc_recorder.h"

#include "common/test_util.h"
#include "foundation/threads/program_end.h"
#include "foundation/threads/woc_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <sys/types.h>

// libisofs then declares the image source the fake kit reads (as the recorder does).
#define LIBISOFS_WITHOUT_LIBBURN 1
extern "C" {
#include <libisofs/libisofs.h>
}

namespace woc {
namespace {

// Every path of the image's tree ("A/", "A/B/a.jpg"), read back through libisofs.
std::set<std::string> ReadIsoTree(const QString& file)
{
    // A sorted set makes the comparison independent of the order in which the image stores its
    // folder entries.
    std::set<std::string> paths;
    IsoImage* image = nullptr;
    IsoDataSource* source = nullptr;
    IsoReadOpts* opts = nullptr;
    if (iso_image_new("check", &image) < 0 || iso_data_source_new_from_file(QFile::encodeName(file).constData(), &source) < 0 ||
        iso_read_opts_new(&opts, 0) < 0) {
        // The caller gets an empty set here, and the added failure keeps a setup problem from
        // passing for an image without files.
        ADD_FAILURE() << "libisofs could not be set up";
        return paths;
    }
    // A failed import is recorded but does not leave the function: the walk is skipped and the
    // three libisofs objects are still released below.
    const int imported = iso_image_import(image, source, opts, nullptr);
    EXPECT_GE(imported, 0) << "the image does not read back";
    // The lambda calls itself through this std::function, captured by reference, so it needs a
    // named variable of a declared type; auto could not be used inside its own initializer.
    std::function<void(IsoDir*, const std::string&)> walk = [&](IsoDir* dir, const std::string& prefix) {
        IsoDirIter* iter = nullptr;
        if (iso_dir_get_children(dir, &iter) < 0)
            return;
        IsoNode* node = nullptr;
        // iso_dir_iter_next gives 1 for a node, 0 at the end and a negative value on an error, so
        // comparing with 1 ends the loop in both other cases.
        while (iso_dir_iter_next(iter, &node) == 1) {
            const std::string name = prefix + iso_node_get_name(node);
            if (ISO_NODE_IS_DIR(node)) {
                // The trailing slash tells a folder from a file and becomes the prefix of its
                // children. An image with a.jpg inside A and B yields "A/", "A/B/" and
                // "A/B/a.jpg", so an empty folder shows up too.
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
    // The position is tested where a write begins, not where it would end. A first write at 0 goes
    // through at its full length; once 2048 bytes or more are behind it, the next write returns
    // -1, which QIODevice::write reports as an error. A partly written file therefore exists when
    // the failure comes.
    qint64 writeData(const char* data, qint64 len) override
    {
        if (pos() >= 2048)
            return -1;
        return QFile::writeData(data, len);
    }
};

// Fixture for writes into an image file. The recorder is built without a kit, and its questions
// are answered from the members below, so no dialog opens and the real disk's free space plays no
// part.
class DiscRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile picture(dir.filePath(QStringLiteral("a.jpg")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        // The 5000 bytes take three blocks of 2048, the last one partly filled, so the picture
        // does not end on a block boundary.
        picture.write(QByteArray(5000, 'x'));
        picture.close();
        recorder.AskIsoPath = [this] {
            // Counts each question, since a write may ask for the path more than once before it
            // ends.
            ++asked;
            return chosen;
        };
        recorder.FreeBytes = [this](const QString&) { return freeBytes; };
        recorder.ReportError = [this](int32_t code) {
            errors.push_back(code);
            chosen.clear(); // the user gives up after the message
        };
        // Connected without a context object, the lambda runs in whichever thread emits the
        // signal. In a test that writes from a worker, the vector is filled there and may be read
        // only after the join.
        QObject::connect(&recorder, &TDiscRecorder::Finished, [this](const QString&, int32_t code) { finished.push_back(code); });
    }
    QTemporaryDir dir;
    TDiscRecorder recorder;
    // The path given to the next question. Left empty it stands for a closed dialog, and the write
    // ends as cancelled.
    QString chosen;
    // One tebibyte, far more than these images need, so the space check passes unless a test
    // lowers the figure.
    int64_t freeBytes = int64_t(1) << 40;
    int asked = 0;
    std::vector<int32_t> errors;
    std::vector<int32_t> finished;
};

TEST(DiscRecorderRules, SpaceAndWriteErrorMapping)
{
    // 100 blocks of 2048 bytes are exactly 204800, and an exact fit is enough; one byte less is
    // refused.
    EXPECT_TRUE(HasSpaceForBlocks(204800, 100));
    EXPECT_FALSE(HasSpaceForBlocks(204799, 100));
    // The sense value holds the additional sense code in its high byte and the qualifier in its
    // low byte. The qualifier counts: 0x3A04 still means a missing medium while 0x3A05 falls back
    // to the general error, and 0x3000 means a locked one while 0x3001 does not. Zero, for no
    // sense data, is a general error too.
    const struct {
        uint32_t sense;
        int32_t code;
    } cases[] = {{0x3A00, -4}, {0x3A04, -4}, {0x3A05, -3}, {0x2C00, -5}, {0x3000, -5}, {0x3001, -3}, {0, -3}};
    for (const auto& c : cases) {
        QString text;
        EXPECT_EQ(WriteErrorCode(c.sense, QStringLiteral("drive says no"), text), c.code) << std::hex << c.sense;
        // The general error is the one whose text must end with the drive's own message, because
        // its code alone tells the user nothing about the cause.
        if (c.code == -3) {
            EXPECT_TRUE(text.endsWith(QStringLiteral("\r\ndrive says no")));
        }
    }
}

TEST_F(DiscRecorderTest, WithoutDrivesOnlyTheIsoEntryIsOffered)
{
    // The image entry is offered in the list but not counted as a recorder, so the count stays 0
    // while the list has one element.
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
    // Backslashes separate folders in a target path, just as slashes do, and the next line's
    // leading ".." is dropped so that the file lands in the image's root instead of outside it.
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("A\\B\\C\\a.jpg"));
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("../order.xml"));
    QStringList names;
    recorder.GetContentNames(names);
    // GetContentNames lists the root level alone: the nested picture appears as its topmost folder
    // "A", in the order of adding.
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("order.xml")}));

    EXPECT_EQ(recorder.StartWrite(true, false, QStringLiteral("ORDER")), kDiscDone);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscDone});
    // An ISO 9660 image keeps its first 16 blocks, 32768 bytes, ahead of the first volume
    // descriptor, so a real image is larger than this. The old content was 14 bytes long.
    EXPECT_GT(QFileInfo(chosen).size(), 2048 * 16) << "the older file was replaced";
    // The image is built under a temporary name in the chosen folder, and that name must be gone
    // once the write has succeeded.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("iso_burn_0.iso"))));
    EXPECT_EQ(ReadIsoTree(chosen),
              (std::set<std::string>{"A/", "A/B/", "A/B/C/", "A/B/C/a.jpg", "order.xml"}));
}

TEST_F(DiscRecorderTest, AFailedWriteLeavesNothingUnderTheChosenName)
{
    chosen = dir.filePath(QStringLiteral("order.iso"));
    // Replaces the way the recorder opens its output, so the write fails midway after a successful
    // start. A null result would stand for a file that cannot be opened, which is a different
    // failure.
    recorder.OpenImageFile = [](const QString& path) -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<TFailingFile>(path);
        // Unbuffered, so the accepted bytes go straight to the file and are not held back in Qt's
        // buffer until the file is closed.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return nullptr;
        return file;
    };
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("A/a.jpg"));
    EXPECT_EQ(recorder.StartWrite(true, false, {}), kDiscWriteError);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscWriteError});
    EXPECT_FALSE(QFile::exists(chosen));
    // Checks the whole folder and not one temporary name, so a leftover is found whatever it is
    // called. The source picture is the only file that may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.jpg")}) << "no temporary left";
}

// The customer chose a folder the image cannot be made in: the message names the image, its
// folder and the system's reason (it said only "The image file could not be written.").
TEST_F(DiscRecorderTest, AnImageThatCannotBeMadeInTheChosenFolderIsToldWithItsReason)
{
    QString text;
    // A second slot beside the fixture's: that one keeps the codes, this one the message.
    QObject::connect(&recorder, &TDiscRecorder::Finished, [&text](const QString& told, int32_t) { text = told; });
    chosen = dir.filePath(QStringLiteral("Gone/Photos.iso")); // the folder went after the choice
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(recorder.StartWrite(true, false, {}), kDiscWriteError);
    // The message has two parts joined by a line break: the general write error and the sentence
    // that IsoFailureText builds, with the system's reason at its end.
    EXPECT_EQ(text, QStringLiteral("An error was encountered when writing to CD.\r\n"
                                   "The ISO image \"Photos.iso\" could not be saved in the folder \"Gone\": "
                                   "No such file or directory."));

    // The folder is shown by its last name alone, so /home/anna/Shared becomes "Shared", while the
    // root has no name and is shown as "/". With an empty reason the colon goes as well, leaving a
    // complete sentence.
    const struct {
        const char* target;
        const char* reason;
        const char* text;
    } cases[] = {
        {"/home/anna/Shared/Photos.iso", "Permission denied",
         "The ISO image \"Photos.iso\" could not be saved in the folder \"Shared\": Permission denied."},
        {"/Photos.iso", "Read-only file system",
         "The ISO image \"Photos.iso\" could not be saved in the folder \"/\": Read-only file system."},
        {"/home/anna/Photos.iso", "", "The ISO image \"Photos.iso\" could not be saved in the folder \"anna\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(IsoFailureText(QString::fromUtf8(c.target), QString::fromUtf8(c.reason)), QString::fromUtf8(c.text));
    }
}

TEST_F(DiscRecorderTest, TooLittleSpaceReportsTheErrorAndAsksAgainCancelEnds)
{
    chosen = dir.filePath(QStringLiteral("order.iso"));
    // One block of free space cannot hold an image, whose first 16 blocks come before any content.
    freeBytes = 2048;
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(recorder.StartWrite(true, false, {}), kDiscCancelled);
    EXPECT_EQ(errors, std::vector<int32_t>{kErrorDiscSpace});
    // The first question gives order.iso, which fails the space check. ReportError then empties
    // the path, so the second question is answered with nothing and the write ends. Finished is
    // emitted once for the whole exchange, not once per attempt.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscCancelled});
    EXPECT_FALSE(QFile::exists(chosen));
}

// The customer closes the save dialog once, then writes the image after all: the second write
// makes the whole image.
TEST_F(DiscRecorderTest, AWriteAfterACancelledOneMakesTheImage)
{
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("A/a.jpg"));
    // No path was chosen yet, so the question returns an empty string and the write ends before an
    // image is made.
    EXPECT_EQ(recorder.StartWrite(true, false, {}), kDiscCancelled);
    chosen = dir.filePath(QStringLiteral("order.iso"));
    // The same source and target as before: the finished image must hold the file once, complete,
    // after the cancelled attempt.
    recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("A/a.jpg"));
    EXPECT_EQ(recorder.StartWrite(true, false, {}), kDiscDone);
    EXPECT_EQ(finished, (std::vector<int32_t>{kDiscCancelled, kDiscDone}));
    EXPECT_EQ(ReadIsoTree(chosen), (std::set<std::string>{"A/", "A/a.jpg"}));
}

TEST_F(DiscRecorderTest, TheOrderThreadFillsAndWritesWhileThePageReads)
{
    chosen = dir.filePath(QStringLiteral("thread.iso"));
    int32_t result = 99;
    // The lambda uses the test's locals by reference from another thread, so they must live until
    // JoinThread below has returned.
    QThread* worker = CreateJoinableThread([&] {
        for (int i = 0; i < 50; ++i)
            recorder.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("F/%1.jpg").arg(i));
        result = recorder.StartWrite(true, false, {});
    });
    worker->start();
    // The reads overlap the worker's adds and its write. Their results are not checked, since the
    // worker may be at any point; what counts is that they do not disturb it. The loop ends after
    // 200 rounds or with the worker.
    for (int i = 0; i < 200 && !worker->isFinished(); ++i) {
        QStringList names;
        recorder.GetContentNames(names);
        (void)recorder.IsIsoImageMode();
        (void)recorder.Files().size();
    }
    // The join must come first: it makes the worker's result visible here, and deleting a QThread
    // that still runs aborts the program.
    JoinThread(worker);
    delete worker;
    EXPECT_EQ(result, kDiscDone);
    // 50 pictures plus the entry of the folder "F/" make 51.
    EXPECT_EQ(ReadIsoTree(chosen).size(), 51u);
}

// The program ends while the order thread waits for the customer to name the image file (the
// save dialog runs on the main thread, which now waits for the order thread and runs its queued
// call): the dialog is not opened, which held the end for ever; the order ends cancelled and the
// wait ends.
TEST_F(DiscRecorderTest, TheProgramsEndCancelsTheOrderThreadsPendingQuestion)
{
    // A recorder of its own, because the fixture's AskIsoPath was already replaced by a direct
    // answer and would never go through the main thread.
    TDiscRecorder ending;
    std::atomic<bool> asking{false};
    // The recorder's own question is copied before it is replaced. The wrapper only raises a flag
    // and then calls the copy, so the real path through the main thread is still what runs.
    const std::function<QString()> saveDialog = ending.AskIsoPath;
    ending.AskIsoPath = [&] {
        asking = true;
        return saveDialog();
    };
    ending.AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    std::atomic<bool> done{false};
    int32_t result = 99;
    std::thread order([&] {
        result = ending.StartWrite(true, false, {});
        // Set after the result, as the sign for the serving loop below that the order thread has
        // nothing more to ask.
        done = true;
    });
    // The question is on its way to the main thread, which runs no event before the end begins.
    while (!asking)
        std::this_thread::yield();
    // Comes after the flag was seen, so the end begins with the question under way. Marked
    // earlier, the end could have met an order that had not asked yet.
    MarkProgramEnding();
    test::JoinServing(order, [&] { return done.load(); });
    // The mark would otherwise outlast this test and be seen by those that follow in the same
    // process.
    ClearProgramEndingForTests();
    EXPECT_EQ(result, kDiscCancelled);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// A burner kit whose drive and medium the test sets; writes and erases report the set outcome.
class TFakeKit : public IDiscBurnerKit {
public:
    // Lives in the fixture and is only referred to by the kit, because the recorder takes
    // ownership of the kit itself. The test can thus change the medium or an outcome between two
    // writes and read the records afterwards.
    struct State {
        QStringList drives{QStringLiteral("Lab Writer (/dev/sr0)")};
        TDiscMediumInfo medium;
        TBurnOutcome write{true, 0, {}};
        TBurnOutcome erase{true, 0, {}};
        int selected = -1;
        int writes = 0;
        bool finalized = false;
        int reloads = 0;
        TBurnPlacement placement;
        bool readImage = false; // the written image is kept in `image`
        QByteArray image;
    };
    explicit TFakeKit(State& state) : s(state) {}
    QStringList WritableDrives() override { return s.drives; }
    bool SelectDrive(int index) override
    {
        s.selected = index;
        return true;
    }
    TDiscMediumInfo Medium() override { return s.medium; }
    void Reload() override { ++s.reloads; }
    // Records the call and returns the outcome set by the test. The source is drained only when
    // the test wants the image; otherwise the write ends without reading a byte. The progress
    // callback may be empty, so it is tested before its single call.
    TBurnOutcome WriteImage(burn_source* source, bool finalize, const TBurnPlacement& placement,
                            const TBurnProgress& progress) override
    {
        ++s.writes;
        s.placement = placement;
        s.image.clear();
        char block[2048];
        int n = 0;
        // read_xt returns the number of bytes delivered, 0 at the end and a negative value on an
        // error, so the loop stops on both. Appending by that count keeps a short last read exact.
        while (s.readImage && (n = source->read_xt(source, reinterpret_cast<unsigned char*>(block), sizeof block)) > 0)
            s.image.append(block, n);
        s.finalized = finalize;
        if (progress)
            progress(1);
        return s.write;
    }
    TBurnOutcome Erase() override { return s.erase; }
    // Reading back always fails here, which is how a medium with an unreadable session is played.
    bool ReadBlocks(int64_t, int, unsigned char*) override { return false; }
    State& s;
};

TDiscMediumInfo Medium(bool ready, bool writable, int sessions, int type, int64_t freeBlocks, bool erasable = false)
{
    TDiscMediumInfo m;
    m.Ready = ready;
    m.Writable = writable;
    m.Sessions = sessions;
    m.Type = type;
    m.FreeBlocks = freeBlocks;
    m.Erasable = erasable;
    return m;
}

// Runs the medium check as a pure function over its inputs. The rows also fix the precedence:
// image mode wins over a missing medium and too little space, and a closed medium is reported as
// locked even though it holds data.
TEST(DiscMediumRules, TheVerdictTable)
{
    const TDiscMediumInfo blankCD = Medium(true, true, 0, 2, 300000);
    const TDiscMediumInfo withData = Medium(true, true, 1, 2, 300000);
    const TDiscMediumInfo blankDVD = Medium(true, true, 0, 5, 2000000);
    const struct {
        const char* what;
        bool iso;
        TDiscMediumInfo medium;
        bool enough;
        int64_t neededKB;
        // In the rows, mode 0 goes by the "enough" flag. Mode 1 ignores it and compares the needed
        // kilobytes plus a reserve of 100 with the free ones: 300000 blocks are 600000 KB, so
        // 599900 fits exactly and 599901 is one too many. The free figure in the text is 600000 /
        // 1024, or 585.9 MB.
        int mode;
        // Matters once the medium has a session: 1 asks the user, 2 and 3 refuse with different
        // texts, and 0 takes the medium as if it were blank.
        uint8_t multisession;
        bool allowDVD;
        TMediumVerdict verdict;
        const char* text;
    } cases[] = {
        {"ISO mode needs no medium", true, {}, false, 0, 0, 1, true, TMediumVerdict::Yes,
         "The order has been saved as an ISO-Image."},
        {"no medium", false, {}, true, 0, 0, 1, true, TMediumVerdict::NoMedium, "There is no blank CD inserted. "},
        {"closed medium", false, Medium(true, false, 1, 2, 0), true, 0, 0, 1, true, TMediumVerdict::No,
         "The current medium is locked. It cannot be overwritten."},
        {"order: too little space", false, blankCD, false, 0, 0, 1, true, TMediumVerdict::No,
         "There is not enough storage space on the inserted medium to save your pictures. "},
        {"backup: needed plus 100 KB", false, blankCD, false, 600000 - 100, 1, 0, true, TMediumVerdict::Yes,
         "The inserted blank CD can be used (585.9 MB free)."},
        {"backup: one KB short", false, blankCD, false, 600000 - 99, 1, 0, true, TMediumVerdict::No,
         "There is not enough storage space on the inserted medium to save your pictures. "},
        {"data, multisession asked", false, withData, true, 0, 0, 1, true, TMediumVerdict::Ask,
         "WARNING: There is currently data on the selected medium. "},
        {"data, multisession off", false, withData, true, 0, 0, 2, true, TMediumVerdict::No,
         "WARNING: There is currently data on the selected medium. It cannot be overwritten. "},
        {"data, other mode", false, withData, true, 0, 0, 3, true, TMediumVerdict::No,
         "WARNING: There is currently data on the selected medium. This data will be deleted when copying. "},
        {"data, backup does not look", false, withData, true, 0, 0, 0, true, TMediumVerdict::Yes,
         "The inserted blank CD can be used."},
        {"DVD refused", false, blankDVD, true, 0, 0, 1, false, TMediumVerdict::No, "Burning onto DVD is not supported."},
        {"DVD allowed", false, blankDVD, true, 0, 0, 1, true, TMediumVerdict::Yes, "The inserted blank CD can be used."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TMediumCheck check = CheckMediumRules(c.iso, c.medium, c.enough, c.neededKB, c.mode, c.multisession, c.allowDVD);
        EXPECT_EQ(check.Verdict, c.verdict);
        EXPECT_EQ(check.Text, QString::fromLatin1(c.text));
    }
}

TEST(DiscMediumRules, ProfilesSenseCodesAndDiscSpace)
{
    const struct {
        int profile;
        bool dvd;
    } profiles[] = {{0x09, false}, {0x0A, false}, {0x10, true}, {0x11, true}, {0x1A, true},
                    {0x1B, true},  {0x2B, true},  {0x43, false}, {0xFFFF, false}, {0x00, false}};
    for (const auto& p : profiles)
        EXPECT_EQ(IsDVDMediumType(MediumTypeOfProfile(p.profile)), p.dvd) << std::hex << p.profile;
    EXPECT_EQ(MediumTypeOfProfile(0xFFFF), kMediumImageFile);

    // The bracket holds the sense key, the code and its qualifier. The key 5 is left out and the
    // other two are joined, 3A and 02 giving 0x3A02. A message without a bracket gives 0, which
    // WriteErrorCode turns into the general error.
    EXPECT_EQ(SenseCodeOfMessage(QStringLiteral("SCSI error on WRITE(10): [5 3A 02] Medium not present")), 0x3A02u);
    EXPECT_EQ(SenseCodeOfMessage(QStringLiteral("Drive offers no suitable write mode with this job")), 0u);
    QString text;
    EXPECT_EQ(WriteErrorCode(SenseCodeOfMessage(QStringLiteral("[2 3A 02]")), {}, text), kDiscNoBlankMedium);
    EXPECT_EQ(text, QStringLiteral("There is no blank CD inserted. "));

    // 512 blocks are 1 MB: the free megabytes are rounded before they are compared.
    EXPECT_TRUE(HasDiscSpaceForBlocks(512, 512));
    EXPECT_FALSE(HasDiscSpaceForBlocks(256, 1)) << "0.5 MB free round to 0 (half to even)";
    // 1024 blocks are 2 MB and pass, although 768 free blocks are really 1.5 MB. The needed side
    // is not rounded down: 1100 blocks are about 2.15 MB and fail against the rounded 2.
    EXPECT_TRUE(HasDiscSpaceForBlocks(768, 1024)) << "1.5 MB free round to 2";
    EXPECT_FALSE(HasDiscSpaceForBlocks(768, 1100)) << "2.15 MB needed";
}

// Fixture for writes through the fake kit, with a blank, erasable medium and one file already
// added. The state is declared before the recorder, so on destruction the recorder and its kit go
// first, while what they refer to still exists.
class FakeKitRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile picture(dir.filePath(QStringLiteral("a.jpg")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(5000, 'x'));
        picture.close();
        kit.medium = Medium(true, true, 0, 2, 300000, true);
        recorder = std::make_unique<TDiscRecorder>(std::make_unique<TFakeKit>(kit));
        recorder->TellMedium = [this](const QString& text) { told << text; };
        recorder->AskMedium = [this](const QString& text) {
            asked << text;
            return answer;
        };
        QObject::connect(recorder.get(), &TDiscRecorder::Finished,
                         [this](const QString& text, int32_t code) { finished.push_back({text, code}); });
        // Must come before the AddFile below, because selecting a recorder starts a new, empty
        // file set.
        recorder->SelectRecorder(QStringLiteral("Lab Writer (/dev/sr0)"));
        recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("order/a.jpg"));
    }
    QTemporaryDir dir;
    TFakeKit::State kit;
    std::unique_ptr<TDiscRecorder> recorder;
    QStringList told, asked;
    bool answer = false;
    std::vector<std::pair<QString, int32_t>> finished;
};

TEST_F(FakeKitRecorderTest, ADriveIsListedBeforeTheIsoEntryAndSelectingItLeavesIsoMode)
{
    EXPECT_EQ(recorder->Recorders(),
              (QStringList{QStringLiteral("Lab Writer (/dev/sr0)"), QString::fromLatin1(kIsoImageEntry)}));
    EXPECT_FALSE(recorder->IsIsoImageMode());
    EXPECT_EQ(recorder->RecorderCount(), 1);
    EXPECT_EQ(kit.selected, 0);
    // An unknown name gives the index of the image entry, here 1 behind the single drive, and not
    // an error value.
    EXPECT_EQ(recorder->IndexOfRecorder(QStringLiteral("nothing")), 1);
    EXPECT_EQ(recorder->GetRecorderName(0), QStringLiteral("Lab Writer (/dev/sr0)"));
    EXPECT_EQ(recorder->GetMediumState(), kDiscMediumBlank);
    EXPECT_TRUE(recorder->HasBlankMedium());

    recorder->SelectRecorder(QString::fromLatin1(kIsoImageEntry));
    EXPECT_TRUE(recorder->IsIsoImageMode());
    EXPECT_EQ(recorder->RecorderCount(), 0);
    EXPECT_EQ(recorder->FreeKB(), -1);
    EXPECT_FALSE(recorder->MediumReady());
    EXPECT_TRUE(recorder->Files().isEmpty()) << "a new recorder starts a new file set";
}

TEST_F(FakeKitRecorderTest, TheInteractiveCheckTellsAMissingMediumAndAsksAboutData)
{
    kit.medium = {};
    QString label;
    // Starts as true so that the false expected below proves the call wrote it.
    bool erasable = true;
    EXPECT_FALSE(recorder->CheckMediumStatus(false, &label, &erasable));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(erasable);
    EXPECT_FALSE(recorder->CheckMediumStatus(true, &label, &erasable));
    EXPECT_EQ(told, QStringList{QStringLiteral("There is no blank CD inserted. \r\nPlease insert a blank CD.")});

    kit.medium = Medium(true, true, 1, 3, 300000, true);
    // Without interaction, data on the medium does not make the check fail and no question is
    // asked. Interactive, the result is the user's answer, so the two calls below differ only in
    // that answer.
    EXPECT_TRUE(recorder->CheckMediumStatus(false, &label, &erasable)) << "not interactive: the data is no obstacle";
    EXPECT_TRUE(erasable);
    EXPECT_FALSE(recorder->CheckMediumStatus(true, &label, &erasable));
    answer = true;
    EXPECT_TRUE(recorder->CheckMediumStatus(true, &label, &erasable));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("WARNING: There is currently data on the selected medium. \r\n"
                                       "Would you really like to continue?"));
    EXPECT_EQ(recorder->GetMediumState(), kDiscMediumAppendable);
}

TEST_F(FakeKitRecorderTest, DiscWritesMapTheKitsOutcome)
{
    EXPECT_EQ(recorder->StartWrite(true, true, QStringLiteral("ORDER")), kDiscDone);
    EXPECT_TRUE(kit.finalized);
    // The medium is reloaded once for this write, after which the drive reports the disc anew.
    EXPECT_EQ(kit.reloads, 1);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(QStringLiteral("The copy procedure has completed successfully."), kDiscDone));

    // From here only the kit's outcome changes between writes. The first two codes come from the
    // sense value; the third outcome has none, so the general error carries the drive's message.
    kit.write = {false, 0x3A02, QStringLiteral("Medium not present")};
    EXPECT_EQ(recorder->StartWrite(false, false, {}), kDiscNoBlankMedium);
    kit.write = {false, 0x2C00, {}};
    EXPECT_EQ(recorder->StartWrite(false, false, {}), kDiscLocked);
    kit.write = {false, 0, QStringLiteral("Drive offers no suitable write mode with this job")};
    EXPECT_EQ(recorder->StartWrite(false, false, {}), kDiscWriteError);
    EXPECT_EQ(finished.back().first,
              QStringLiteral("An error was encountered when writing to CD.\r\nDrive offers no suitable write mode with this job"));

    // Ten blocks are fewer than the 16 that precede an image's first descriptor, so no image can
    // fit. The write counter, taken just before, shows that the kit was never called.
    kit.medium.FreeBlocks = 10;
    const int writes = kit.writes;
    EXPECT_EQ(recorder->StartWrite(true, false, {}), kDiscNoSpace);
    EXPECT_EQ(kit.writes, writes) << "nothing is written onto a medium too small";
    EXPECT_EQ(finished.back().second, kDiscNoSpace);
}

// The block of the image's root folder, from its primary volume descriptor.
uint32_t RootFolderBlock(const QByteArray& image)
{
    // The primary volume descriptor is block 16, so 17 blocks must be present to read it. The 0
    // returned for a shorter image cannot be a real answer, as the root folder lies behind the
    // descriptors.
    if (image.size() < 17 * 2048)
        return 0;
    // The root's directory record starts at byte 156 of the descriptor, and its block number is
    // stored from byte 2 of the record, lowest byte first. For 20000, or 0x4E20, the bytes are 20
    // 4E 00 00. Each is widened to unsigned before the shift, so a high top byte cannot overflow
    // an int.
    const auto* root = reinterpret_cast<const unsigned char*>(image.constData()) + 16 * 2048 + 156;
    return uint32_t(root[2]) | uint32_t(root[3]) << 8 | uint32_t(root[4]) << 16 | uint32_t(root[5]) << 24;
}

TEST_F(FakeKitRecorderTest, ASessionAfterOthersIsLaidOutForItsPlaceOnTheDisc)
{
    // A CD-R with a session: the drive writes the next one at block 20000, so the image's own
    // addresses must count from there or the new session cannot be read.
    kit.medium = Medium(true, true, 1, 2, 300000);
    kit.medium.NextWritable = 20000;
    kit.readImage = true;
    EXPECT_EQ(recorder->StartWrite(false, true, {}), kDiscDone);
    EXPECT_GE(RootFolderBlock(kit.image), 20000u);
    EXPECT_EQ(kit.placement.StartBlock, 0) << "the drive places a session on such a disc itself";

    // A blank one takes the image from its start.
    kit.medium = Medium(true, true, 0, 2, 300000);
    EXPECT_EQ(recorder->StartWrite(false, true, {}), kDiscDone);
    EXPECT_GT(RootFolderBlock(kit.image), 0u);
    // Without an earlier session nothing is added to the addresses, so the root folder stays close
    // behind the descriptors.
    EXPECT_LT(RootFolderBlock(kit.image), 100u);
}

TEST_F(FakeKitRecorderTest, AnUnreadableSessionToKeepFailsTheWriteInsteadOfOverwritingIt)
{
    // The kit reads nothing: the overwritable medium's image cannot be carried over.
    kit.medium = Medium(true, true, 1, 11, 300000);
    kit.medium.Overwritable = true;
    kit.medium.NextWritable = 64;
    // Starting the set again is what tries to take over the medium's last session. The failed read
    // is not reported here; it makes the StartWrite below fail before the kit is asked to write,
    // so the old data stays.
    recorder->ClearFiles();
    recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("order/a.jpg"));
    EXPECT_EQ(recorder->StartWrite(false, true, {}), kDiscWriteError);
    EXPECT_EQ(kit.writes, 0);
    EXPECT_EQ(finished.back().first,
              QStringLiteral("An error was encountered when writing to CD.\r\nThe data on the medium could not be read."));

    // Not asked to keep it, the medium is written from its start.
    recorder->ResetFileSet();
    recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("order/a.jpg"));
    EXPECT_EQ(recorder->StartWrite(false, true, {}), kDiscDone);
    EXPECT_EQ(kit.placement.StartBlock, 0);
    EXPECT_EQ(kit.placement.Head, nullptr);
}

TEST_F(FakeKitRecorderTest, EraseEndsThroughItsSignal)
{
    std::vector<int32_t> codes;
    // The end comes from the erase thread: taken queued, in this thread.
    QObject::connect(recorder.get(), &TDiscRecorder::EraseFinished, recorder.get(),
                     [&](const QString&, int32_t code) { codes.push_back(code); });
    QString status;
    QObject::connect(recorder.get(), &TDiscRecorder::Status, [&](const QString& text, int32_t) { status = text; });
    recorder->EraseMedium();
    // Checked right after the call, before any event is processed: the first progress text is
    // emitted before EraseMedium returns.
    EXPECT_EQ(status, QStringLiteral("Deleting CD ...\r\nProgress: 0 %"));
    while (codes.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(codes, std::vector<int32_t>{kEraseDone});
    // Changed only after the first erase has reported its end, so the erase thread is not reading
    // the outcome at that moment.
    kit.erase = {false, 0, QStringLiteral("no")};
    recorder->EraseMedium();
    while (codes.size() < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(codes, (std::vector<int32_t>{kEraseDone, kEraseFailed}));
}

TEST_F(FakeKitRecorderTest, AVolumeChangeReportsAMediumChange)
{
    int changes = 0;
    QObject::connect(recorder.get(), &TDiscRecorder::MediumChanged, [&] { ++changes; });
    TDeviceChangeHeader volume;
    volume.DeviceType = DBT_DEVTYP_VOLUME;
    TDeviceChangeHeader port;
    port.DeviceType = DBT_DEVTYP_PORT;
    recorder->DeviceChanged(DBT_DEVICEARRIVAL, volume);
    recorder->DeviceChanged(DBT_DEVICEREMOVECOMPLETE, volume);
    recorder->DeviceChanged(DBT_DEVICEARRIVAL, port);
    recorder->DeviceChanged(0x8001, volume);
    // The arrival and the removal of a volume count. A port's arrival and another event code for
    // the volume are ignored, so four calls give two signals.
    EXPECT_EQ(changes, 2);
}

TEST_F(FakeKitRecorderTest, TheOrderThreadWritesWhileThePageChecksTheMedium)
{
    int32_t result = 99;
    // Adds files and writes in the worker while this thread queries the same recorder and, through
    // it, the same kit. The medium checks are not interactive, so no question can be raised
    // meanwhile.
    QThread* worker = CreateJoinableThread([&] {
        for (int i = 0; i < 20; ++i)
            recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("F/%1.jpg").arg(i));
        result = recorder->StartWrite(true, true, {});
    });
    worker->start();
    for (int i = 0; i < 200 && !worker->isFinished(); ++i) {
        QString label;
        bool erasable = false;
        (void)recorder->CheckMediumStatus(false, &label, &erasable);
        (void)recorder->MediumReady();
    }
    JoinThread(worker);
    delete worker;
    EXPECT_EQ(result, kDiscDone);
}

// libburn's pseudo-drive: a file written as if it were a disc.
class PseudoDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile picture(dir.filePath(QStringLiteral("a.jpg")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(5000, 'x'));
        picture.close();
        disc = dir.filePath(QStringLiteral("disc.img"));
        // The "stdio:" prefix is libburn's address form for a file used as a drive. The file does
        // not exist yet, which the tests see as a blank medium.
        drive = QStringLiteral("stdio:") + disc;
        recorder = std::make_unique<TDiscRecorder>(MakeLibburnKit(false, {drive}));
        QObject::connect(recorder.get(), &TDiscRecorder::Finished, [this](const QString&, int32_t code) { finished.push_back(code); });
    }
    QTemporaryDir dir;
    QString disc, drive;
    std::unique_ptr<TDiscRecorder> recorder;
    std::vector<int32_t> finished;
};

TEST_F(PseudoDriveTest, AnOrderIsWrittenOntoTheDiscAndReadsBack)
{
    recorder->SelectRecorder(drive);
    // A name that is not listed falls back to the image entry, so this guards the rest of the test
    // against writing to something other than the pseudo-drive.
    ASSERT_FALSE(recorder->IsIsoImageMode());
    QString label;
    bool erasable = true;
    EXPECT_TRUE(recorder->CheckMediumStatus(false, &label, &erasable));
    EXPECT_EQ(label, QStringLiteral("The inserted blank CD can be used."));
    EXPECT_FALSE(erasable);
    recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("A\\B\\C\\a.jpg"));
    EXPECT_EQ(recorder->StartWrite(true, true, QStringLiteral("ORDER")), kDiscDone);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscDone});
    // The disc file holds a plain image from its first byte, so the same reader serves it as
    // serves an image file.
    EXPECT_EQ(ReadIsoTree(disc), (std::set<std::string>{"A/", "A/B/", "A/B/C/", "A/B/C/a.jpg"}));
}

TEST_F(PseudoDriveTest, AnOpenWriteOnAMediumThatCannotStayOpenIsWrittenClosed)
{
    recorder->SelectRecorder(drive);
    recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    // An image file cannot take a further session: the write closes it instead of failing.
    EXPECT_EQ(recorder->StartWrite(false, false, {}), kDiscDone);
    EXPECT_EQ(finished, std::vector<int32_t>{kDiscDone});
    EXPECT_EQ(ReadIsoTree(disc), (std::set<std::string>{"a.jpg"}));
    // What it holds now counts as data on the medium.
    recorder->RefreshMedium();
    // The same file that counted as blank before the write now reports as appendable, even though
    // it was written closed.
    EXPECT_TRUE(recorder->MediumReady());
    EXPECT_TRUE(recorder->MediumHasData());
    EXPECT_EQ(recorder->GetMediumState(), kDiscMediumAppendable);
}

// Bytes of a file in the image, read back through libisofs; empty when it is missing.
QByteArray ReadIsoFile(const QString& file, const char* path)
{
    QByteArray data;
    IsoImage* image = nullptr;
    IsoDataSource* source = nullptr;
    IsoReadOpts* opts = nullptr;
    if (iso_image_new("check", &image) < 0 || iso_data_source_new_from_file(QFile::encodeName(file).constData(), &source) < 0 ||
        iso_read_opts_new(&opts, 0) < 0)
        return data;
    // A missing path, a folder at that path and a failed import all skip the read and return empty
    // bytes, as an empty file does; callers compare with known content to tell them apart.
    IsoNode* node = nullptr;
    IsoStream* stream = nullptr;
    if (iso_image_import(image, source, opts, nullptr) >= 0 && iso_tree_path_to_node(image, path, &node) == 1 &&
        ISO_NODE_IS_FILE(node)) {
        // The stream belongs to the file node and gets no release of its own, only a close. It
        // reads through the data source, so it must be done before the source and image are
        // released.
        stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
        if (iso_stream_open(stream) >= 0) {
            char buffer[4096];
            int n = 0;
            while ((n = iso_stream_read(stream, buffer, sizeof buffer)) > 0)
                data.append(buffer, n);
            iso_stream_close(stream);
        }
    }
    iso_read_opts_free(opts);
    iso_data_source_unref(source);
    iso_image_unref(image);
    return data;
}

TEST_F(PseudoDriveTest, ASecondOrderKeepsTheFilesOfTheFirstWhenTheLastSessionIsImported)
{
    QFile second(dir.filePath(QStringLiteral("b.jpg")));
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    // Length and letter both differ from a.jpg, so the comparisons below show which source a file
    // in the image came from.
    second.write(QByteArray(7000, 'y'));
    second.close();

    recorder->SelectRecorder(drive);
    recorder->ClearFiles();
    recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("Order1/a.jpg"));
    recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("order.xml"));
    ASSERT_EQ(recorder->StartWrite(false, true, QStringLiteral("ORDER1")), kDiscDone);

    // The medium now has a session, and this call imports it: its root names are listed before any
    // file of the second order is added.
    recorder->ClearFiles();
    QStringList roots;
    recorder->GetContentNames(roots);
    EXPECT_EQ(roots, (QStringList{QStringLiteral("Order1"), QStringLiteral("order.xml")}));
    recorder->AddFile(dir.filePath(QStringLiteral("b.jpg")), QStringLiteral("Order2/b.jpg"));
    recorder->AddFile(dir.filePath(QStringLiteral("b.jpg")), QStringLiteral("order.xml")); // the newer one wins
    recorder->GetContentNames(roots);
    // Adding order.xml again replaces its content but keeps its place, so "Order2", though added
    // before it, comes last.
    EXPECT_EQ(roots, (QStringList{QStringLiteral("Order1"), QStringLiteral("order.xml"), QStringLiteral("Order2")}));
    QString label;
    EXPECT_TRUE(recorder->CheckMediumStatus(false, &label, nullptr));
    ASSERT_EQ(recorder->StartWrite(false, true, QStringLiteral("ORDER2")), kDiscDone);
    EXPECT_EQ(finished, (std::vector<int32_t>{kDiscDone, kDiscDone}));

    EXPECT_EQ(ReadIsoTree(disc), (std::set<std::string>{"Order1/", "Order1/a.jpg", "Order2/", "Order2/b.jpg", "order.xml"}));
    EXPECT_EQ(ReadIsoFile(disc, "/Order1/a.jpg"), QByteArray(5000, 'x'));
    EXPECT_EQ(ReadIsoFile(disc, "/Order2/b.jpg"), QByteArray(7000, 'y'));
    // The imported order.xml held 5000 'x' bytes; the 7000 'y' bytes found now show that the added
    // file took its place.
    EXPECT_EQ(ReadIsoFile(disc, "/order.xml"), QByteArray(7000, 'y'));

    // Without the import the medium is written anew.
    recorder->ResetFileSet();
    recorder->AddFile(dir.filePath(QStringLiteral("b.jpg")), QStringLiteral("Order3/b.jpg"));
    ASSERT_EQ(recorder->StartWrite(false, true, {}), kDiscDone);
    EXPECT_EQ(ReadIsoTree(disc), (std::set<std::string>{"Order3/", "Order3/b.jpg"}));
}

TEST_F(PseudoDriveTest, WithMultisessionOffNothingIsImported)
{
    recorder->SetMultisessionMode(kMultisessionOff);
    recorder->SelectRecorder(drive);
    recorder->AddFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("Order1/a.jpg"));
    ASSERT_EQ(recorder->StartWrite(false, true, {}), kDiscDone);
    recorder->ClearFiles();
    // A name put in beforehand shows that the list is emptied by the call and not merely left
    // without additions.
    QStringList roots{QStringLiteral("stale")};
    recorder->GetContentNames(roots);
    EXPECT_TRUE(roots.isEmpty());
    QString label;
    // Refused even without interaction, whereas data on the medium passes the same call when its
    // sessions may be kept.
    EXPECT_FALSE(recorder->CheckMediumStatus(false, &label, nullptr));
    EXPECT_EQ(label, QStringLiteral("WARNING: There is currently data on the selected medium. It cannot be overwritten. "));
}

TEST_F(PseudoDriveTest, AnEraseOfABlankImageFileIsRefused)
{
    recorder->SelectRecorder(drive);
    std::vector<int32_t> erased;
    QObject::connect(recorder.get(), &TDiscRecorder::EraseFinished, recorder.get(),
                     [&](const QString&, int32_t code) { erased.push_back(code); });
    recorder->EraseMedium();
    // The refusal arrives through the same signal as a finished erase, not as a return value, so
    // the test has to process events to see it.
    while (erased.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(erased, std::vector<int32_t>{kEraseFailed});
}

} // namespace
} // namespace woc
