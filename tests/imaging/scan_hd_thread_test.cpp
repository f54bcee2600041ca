/*
 * Runs real folder scans over a small tree in a temporary folder and compares what they list and
 * report with what was put there. Each scan is set up completely, handlers included, before Run
 * starts it and waits for its end. The file handler is called in the scan's own thread and the
 * folder handler in the main thread, which serves such calls while it waits. Results are read
 * after the wait, when the scan has finished. The last test covers the file list on its own,
 * without a thread.
 */
#include "imaging/server/scan_hd_thread.h"

#include "foundation/errors/woc_error.h"
#include "foundation/messages/messages.h"
#include "imaging/server/file_stamp.h"
#include "server_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <bit>
#include <chrono>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace woc {
namespace {

// Every test gets its own fixture object and so its own tree, which lets a test add links and
// files without disturbing the others.
class ScanHDThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The names cover mixed case, a wanted extension that is not the last one, no extension,
        // and hidden files and folders. The folder "empty" holds just a hidden file, so it is
        // visited but lists nothing.
        for (const char* name : {"a.JPG", "b.jpeg", "c.jpg.txt", "noext", ".hidden.jpg", "z.jpg", "sub/d.jpg",
                                 "sub/deeper/e.JPEG", "sub/x.png", ".hiddendir/f.jpg", "empty/.keep"})
            Touch(name);
    }

    // Ends with a slash, as the folders reported by a scan do, so cutting off its length leaves a
    // clean relative path.
    QString Root() const { return m_dir.path() + '/'; }

    // Makes missing parent folders too. The single byte written is the size of 1 that the file
    // handlers expect.
    void Touch(const QString& relative)
    {
        const QString path = m_dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // The scan is returned not yet running, so a test can still add handlers or change settings
    // before Run resumes it. Final progress messages are off unless a test turns them on.
    std::unique_ptr<TScanHDThread> MakeScan(const QString& root, bool recursive)
    {
        std::unique_ptr<TScanHDThread> scan(CreateWOCThread<TScanHDThread>(QByteArray("TestScan")));
        scan->RootFolder = root;
        scan->Recursive = recursive;
        scan->SetExtensions(QStringLiteral(".jpg,.JPEG"));
        scan->PostEndProgress = false;
        return scan;
    }

    // Runs the scan to its end; the main thread serves its calls meanwhile.
    static void Run(TScanHDThread& scan)
    {
        test::TWatchdog watchdog(std::chrono::seconds(60));
        scan.Resume();
        scan.WaitFor();
    }

    // Cuts by length without looking at the text, so the paths passed in must start with Root().
    QStringList Relative(const QStringList& paths) const
    {
        QStringList result;
        for (const QString& path : paths)
            result << path.mid(Root().size());
        return result;
    }

    QTemporaryDir m_dir;
};

TEST_F(ScanHDThreadTest, ExtensionTestIgnoresCaseAndNeedsAnExtension)
{
    // This object is never started; only its name test is used.
    TScanHDThread scan("x");
    scan.SetExtensions(QStringLiteral(".jpg,.JPEG"));
    EXPECT_EQ(scan.GetExtensions(), QStringLiteral(".jpg,.JPEG"));
    // Only the part after the last separator counts, and a backslash separates as well as a slash,
    // so a dot in a folder name gives a file no extension. A name that is nothing but ".jpg"
    // passes here, although a scan leaves out hidden files.
    const struct {
        const char* name;
        bool wanted;
    } cases[] = {
        {"a.JPG", true},        {"b.jpeg", true},          {"c.jpg.txt", false}, {"noext", false},
        {"folder.jpg/noext", false}, {"C:\\x.jpg\\file", false}, {"d:x.jpg", true}, {"file.", false},
        {".jpg", true},         {"/p/q/r.Jpg", true},      {"r.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan.IsWantedFile(QString::fromUtf8(c.name)), c.wanted) << c.name;

    // A new list replaces the old one, so .jpg is no longer wanted.
    scan.SetExtensions(QStringLiteral(".png"));
    EXPECT_FALSE(scan.IsWantedFile(QStringLiteral("a.jpg")));
    EXPECT_TRUE(scan.IsWantedFile(QStringLiteral("a.PNG")));
}

TEST_F(ScanHDThreadTest, FlatScanListsWantedFilesOfTheFolderOnly)
{
    auto scan = MakeScan(m_dir.path(), false);
    // The file handler runs in the scan thread while the main thread is waiting, so what it
    // records is guarded.
    std::mutex lock;
    QStringList found;
    bool foundInScanThread = true;
    QStringList folders;
    bool folderInMainThread = true;
    int done = 0;
    scan->OnFileFound = [&](const QString& folder, const QString& name, int64_t size, double date) {
        std::lock_guard guard(lock);
        found << folder + name;
        // The flag starts true and is only ever narrowed, so one call in the wrong thread is
        // enough to fail the test.
        foundInScanThread = foundInScanThread && QThread::currentThread() != qApp->thread();
        EXPECT_EQ(size, 1);
        EXPECT_EQ(date, DateTimeToDays(QFileInfo(folder + name).lastModified()));
    };
    scan->OnFolder = [&](TScanHDThread*, const QString& folder) {
        folders << folder;
        folderInMainThread = folderInMainThread && QThread::currentThread() == qApp->thread();
    };
    scan->OnScanDone = [&](TScanHDThread*) { ++done; };
    Run(*scan);

    const QStringList expected{"a.JPG", "b.jpeg", "z.jpg"};
    EXPECT_EQ(Relative(scan->GetFiles().Strings()), expected);
    EXPECT_EQ(Relative(found), expected);
    EXPECT_TRUE(foundInScanThread);
    // The root was passed without a trailing slash but is reported with one.
    EXPECT_EQ(folders, QStringList{Root()});
    EXPECT_TRUE(folderInMainThread);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(scan->GetFolderCount(), 1);
    EXPECT_EQ(scan->ReturnValue(), 0);
    EXPECT_EQ(scan->GetFiles().GetDate(0), DateTimeToDays(QFileInfo(m_dir.filePath("a.JPG")).lastModified()));
}

TEST_F(ScanHDThreadTest, RecursiveScanListsAFoldersFilesBeforeItsSubfolders)
{
    auto scan = MakeScan(m_dir.path(), true);
    QStringList folders;
    scan->OnFolder = [&](TScanHDThread*, const QString& folder) { folders << folder.mid(Root().size()); };
    Run(*scan);
    // The root's own files come first, then those of "sub", then those of the folder below it.
    // Reordering the walk would break this even if the same files were found.
    EXPECT_EQ(Relative(scan->GetFiles().Strings()),
              (QStringList{"a.JPG", "b.jpeg", "z.jpg", "sub/d.jpg", "sub/deeper/e.JPEG"}));
    // Hidden folders are never entered.
    EXPECT_EQ(folders, (QStringList{"", "empty/", "sub/", "sub/deeper/"}));
    EXPECT_EQ(scan->GetFolderCount(), 4);
}

TEST_F(ScanHDThreadTest, EmptyOrMissingRootStillEndsWithScanDone)
{
    for (const QString& root : {QString(), m_dir.filePath("missing")}) {
        auto scan = MakeScan(root, true);
        int done = 0;
        scan->OnScanDone = [&](TScanHDThread*) { ++done; };
        Run(*scan);
        EXPECT_EQ(scan->GetFiles().Count(), 0) << root.toStdString();
        EXPECT_EQ(done, 1);
        // An empty root is not visited at all, whereas a missing folder still counts as one,
        // though it yields no files.
        EXPECT_EQ(scan->GetFolderCount(), root.isEmpty() ? 0 : 1);
        EXPECT_EQ(scan->ReturnValue(), 0);
    }
}

TEST_F(ScanHDThreadTest, StopScanEndsAtTheNextFileAndStillReportsDone)
{
    auto scan = MakeScan(m_dir.path(), true);
    TScanHDThread* raw = scan.get();
    int done = 0;
    scan->OnFileFound = [raw](const QString&, const QString&, int64_t, double) { raw->StopScan(); };
    scan->OnScanDone = [&](TScanHDThread*) { ++done; };
    Run(*scan);
    // The file is already in the list when its handler runs, so the one that triggered the stop is
    // kept.
    EXPECT_EQ(Relative(scan->GetFiles().Strings()), QStringList{"a.JPG"});
    EXPECT_EQ(done, 1);
}

TEST_F(ScanHDThreadTest, LinkedFoldersAreNotEntered)
{
    // The link leads back to the root, so following it would list the same files again one level
    // deeper each time. The five files are those of the plain recursive scan.
    ASSERT_TRUE(QFile::link(m_dir.path(), m_dir.filePath("sub/loop")));
    auto scan = MakeScan(m_dir.path(), true);
    Run(*scan);
    EXPECT_EQ(scan->GetFiles().Count(), 5);
}

// A listing that leaves the files' size and date to its caller finds the same files and enters
// the same folders in the same order: links to files count, broken links, special files, hidden
// entries and linked folders do not.
TEST_F(ScanHDThreadTest, AListingWithoutTheFilesStampsFindsTheSameFilesAndFolders)
{
    for (const char* name : {"Beta/g.jpg", "alpha/h.jpg", "sub/Gamma/i.jpg"})
        Touch(name);
    ASSERT_TRUE(QFile::link(m_dir.filePath("a.JPG"), m_dir.filePath("sub/linked.jpg")));
    ASSERT_TRUE(QFile::link(m_dir.filePath("missing.jpg"), m_dir.filePath("broken.jpg")));
    ASSERT_TRUE(QFile::link(m_dir.path(), m_dir.filePath("sub/loop")));
    // A pipe with a wanted name shows that the kind of entry is tested as well as the extension.
    ASSERT_EQ(mkfifo(QFile::encodeName(m_dir.filePath("pipe.jpg")).constData(), 0600), 0);

    struct TListing {
        QStringList Files;
        QStringList Folders;
    };
    const auto list = [this](bool stamps) {
        auto scan = MakeScan(m_dir.path(), true);
        scan->StatFiles = stamps;
        TListing listing;
        scan->OnFolder = [&](TScanHDThread*, const QString& folder) { listing.Folders << folder.mid(Root().size()); };
        scan->OnFileFound = [&, stamps](const QString& folder, const QString& name, int64_t size, double date) {
            // Without stamps, size and date arrive as 0, so a handler must not take them for real
            // values.
            EXPECT_EQ(size, stamps ? 1 : 0);
            EXPECT_EQ(date != 0, stamps);
            // Each file is added to the list before its handler is called, so the last entry is
            // the file being reported.
            EXPECT_EQ(scan->GetFiles().GetString(scan->GetFiles().Count() - 1), folder + name);
        };
        Run(*scan);
        listing.Files = Relative(scan->GetFiles().Strings());
        // Sorting makes the file comparison independent of the order of listing, but the folders
        // stay unsorted because their order is part of what is tested.
        listing.Files.sort();
        return listing;
    };
    const TListing stated = list(true);
    const TListing named = list(false);
    EXPECT_EQ(named.Files, stated.Files);
    EXPECT_EQ(named.Folders, stated.Folders);
    EXPECT_EQ(stated.Files, (QStringList{"Beta/g.jpg", "a.JPG", "alpha/h.jpg", "b.jpeg", "sub/Gamma/i.jpg", "sub/d.jpg",
                                         "sub/deeper/e.JPEG", "sub/linked.jpg", "z.jpg"}));
    // Folders of one level come in order without regard to case: "alpha/" before "Beta/" and
    // "deeper" before "Gamma". The sorted file list above is case-sensitive, so there "Beta" comes
    // first.
    EXPECT_EQ(stated.Folders, (QStringList{"", "alpha/", "Beta/", "empty/", "sub/", "sub/deeper/", "sub/Gamma/"}));
}

TEST_F(ScanHDThreadTest, FailingHandlerBecomesTheReturnValue)
{
    auto scan = MakeScan(m_dir.path(), false);
    // The exception is thrown in the scan thread and must not escape it: the wait still ends, the
    // return value becomes 1 and the error can be read from the main thread.
    scan->OnFileFound = [](const QString&, const QString&, int64_t, double) { throw std::runtime_error("boom"); };
    Run(*scan);
    EXPECT_EQ(scan->ReturnValue(), 1);
    EXPECT_EQ(GetLastWOCError().SourceTag, QByteArray("BitmapCache.TScanHDThread.Execute"));
}

TEST_F(ScanHDThreadTest, ProgressGoesToTheMainWindow)
{
    class TProgressWindow : public QObject {
    public:
        std::vector<std::pair<int, float>> Received;

    protected:
        bool event(QEvent* e) override
        {
            if (TWOCMessage* m = AsWOCMessage(e, 1225)) {
                // LParam holds the kind of message, and the low 32 bits of WParam hold the bits of
                // a float, not a converted number, so they have to be reinterpreted.
                Received.emplace_back(static_cast<int>(m->LParam),
                                      std::bit_cast<float>(static_cast<uint32_t>(m->WParam)));
                return true;
            }
            return QObject::event(e);
        }
    } window;
    SetNamedReceiver("AppProgressWindow", &window);
    auto scan = MakeScan(m_dir.path(), true);
    scan->SetShowProgress(true);
    scan->PostEndProgress = true;
    Run(*scan);
    // The messages are posted, so any still queued after the wait are delivered here, before the
    // name is released. The name must be cleared because the window lives on this function's
    // stack.
    QCoreApplication::sendPostedEvents(&window, 1225);
    SetNamedReceiver("AppProgressWindow", nullptr);

    // Start, one per folder (a growing share of 0.1), then the end.
    ASSERT_EQ(window.Received.size(), 6u);
    EXPECT_EQ(window.Received.front(), std::make_pair(10, 0.0f));
    EXPECT_EQ(window.Received[1].second, 0.0f); // 100 - 100/1
    // The nth folder gives 0.1 * (1 - 1/n): 0 for the first, 0.05 for the second and 0.075 for the
    // fourth. Four folders plus start and end make the six messages.
    EXPECT_FLOAT_EQ(window.Received[2].second, 0.05f);
    EXPECT_FLOAT_EQ(window.Received[4].second, 0.075f);
    EXPECT_EQ(window.Received.back().first, 11);
}

// --- the file list ------------------------------------------------------------------------------

TEST(FileListTest, DatesAndDeletion)
{
    TFileList list;
    list.AddFile("/a.jpg", 45000.5);
    list.Add("/b.jpg");
    EXPECT_EQ(list.GetDate(0), 45000.5);
    // A file added without a date has -1, which tells it apart from a real one.
    EXPECT_EQ(list.GetDate(1), -1);
    list.Delete(0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetString(0), "/b.jpg");
    // Deleting an entry takes its date along, so the remaining file keeps its own -1 and does not
    // inherit 45000.5.
    EXPECT_EQ(list.GetDate(0), -1);
    EXPECT_THROW(list.GetDate(1), EWOCException);
}

} // namespace
} // namespace woc
