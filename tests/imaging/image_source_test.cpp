/*
 * Runs the directory server's image sources against real JPEG files in a temporary folder and
 * checks what their scans, rescans and folder watchers report. A typical test writes photos,
 * requests a source, attaches a recording listener and polls until the expected names arrive. The
 * fixture puts a gate into the keyword reader, so a test can hold a scan halfway and look at the
 * state in between. The server, the metadata folder, the path macro and the keyword hooks outlive
 * a single test, so the fixture sets them up and takes them down around each one. Each LockImages
 * here is paired with an UnlockImages once the values have been copied or checked.
 */
#include "imaging/server/directory_server.h"

#include "common/test_util.h"
#include "foundation/files/path_macros.h"
#include "foundation/messages/messages.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/property_item_io.h"
#include "imaging/server/keywords.h"
#include "imaging/server/meta_data_source.h"
#include "server_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace woc {
namespace {

using test::TWatchdog;
using test::WaitUntil;

// Upper limit for one wait. The fixture's watchdog allows 120 s, so eight waits could run out in
// full before it does.
constexpr int kEventWaitMs = 15000;

// Records what a source tells it, as file names.
class TRecordingListener : public TImageSourceListener {
public:
    // The callbacks capture this, so a recorder has to stay at its address while a source may call
    // it; the tests hold it in a shared_ptr and never copy it.
    TRecordingListener()
    {
        // The names are appended flat, not batch by batch: a report of two photos followed by one
        // of a single photo gives a size of 3, however the source splits its reports.
        OnImagesAdded = [this](const TAbstractImageList& images) { Added << images.FileNames(); };
        OnImagesRemoved = [this](const TAbstractImageList& images) { Removed << images.FileNames(); };
        OnImagesChanged = [this](const TAbstractImageList& images) { Changed << images.FileNames(); };
        OnSourceCleared = [this](TImageSource*) { ++Cleared; };
    }

    // Kept in order of arrival and with duplicates, so a size check also catches a photo reported
    // twice and a comparison of lists also checks the order.
    QStringList Added;
    QStringList Removed;
    QStringList Changed;
    int Cleared = 0;
};

// Lets the test hold the scan threads inside their keyword reads.
class TKeywordGate {
public:
    // Holds only the threads that reach Pass afterwards; one that has already left the wait goes
    // on. Tests therefore close the gate before they request the source.
    void Close()
    {
        std::lock_guard guard(m_lock);
        m_open = false;
    }
    void Open()
    {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        // More than one scan thread can stand in Pass, so all of them are woken. The lock is
        // released first, otherwise they would wake only to block on it.
        m_changed.notify_all();
    }
    void Pass()
    {
        // Counted before the lock is taken. A test that sees 1 while the gate is closed knows that
        // a reader has arrived and cannot get through until Open.
        ++Waiting;
        std::unique_lock guard(m_lock);
        // The predicate lets a thread straight through an open gate and sends it back to sleep
        // after a spurious wakeup.
        m_changed.wait(guard, [this] { return m_open; });
        --Waiting;
        ++Passed;
    }
    // Atomic because the test thread polls both counters without taking the mutex.
    std::atomic<int> Waiting{0};
    std::atomic<int> Passed{0};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Open from the start, so tests that do not care about the gate are not held up.
    bool m_open = true;
};

class ImageSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes the test body be skipped, so no test runs on a missing
        // folder.
        ASSERT_TRUE(m_dir.isValid());
        QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath("appdata") && root.mkpath("photos") && root.mkpath("Data"));
        // Keeps the database that the scans write inside the temporary folder, apart from other
        // tests' data.
        SetMetaDataFolder(m_dir.filePath("appdata"));
        QString dataFolder;
        // Makes the temporary Data folder the one behind the macro; the pruning test relies on
        // sources below it being spared.
        RegisterPathMacro(dataFolder, QStringLiteral("{Data}"), m_dir.filePath("Data"));
        TKeywordFileAccess access;
        // The reader finds no keywords in any file; it is there to send each read through the
        // gate, on whichever scan thread makes it.
        access.GetIPTCKeywords = [this](const QString&) -> std::optional<QStringList> {
            m_gate.Pass();
            return std::nullopt;
        };
        // Not gated, so a photo passes the gate once and Passed counts files rather than single
        // reads.
        access.ReadXPKeywords = [](const QString&) -> std::optional<QStringList> { return std::nullopt; };
        SetKeywordFileAccess(access);
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may leave the gate closed. Freeing a source waits
        // for its scan, so with readers still held at the gate the next call would not return.
        m_gate.Open();
        FreeMetaDataSource(); // the servers first
        // The installed reader refers to this fixture's gate. It is removed after the servers,
        // when no scan can call it, and before the fixture is destroyed.
        SetKeywordFileAccess({});
        SetMetaDataFolder({});
        ClearPathMacros();
    }

    // Creates the folder with its missing parents and also succeeds when it exists, so calling it
    // twice for one path is fine.
    QString Folder(const QString& relative = QStringLiteral("photos"))
    {
        QDir(m_dir.path()).mkpath(relative);
        return m_dir.filePath(relative);
    }

    // Writes JPEG data whatever the extension says. The picture has a single colour, so one pixel
    // is enough to recognise it, and quality 95 keeps that colour close to the one given. The path
    // is built as folder, slash, name, the form in which sources report files.
    static QString Photo(const QString& folder, const QString& name, QColor color = Qt::darkGreen, int w = 40,
                         int h = 30)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(color);
        const QString path = folder + u'/' + name;
        EXPECT_TRUE(image.save(path, "JPG", 95)) << path.toStdString();
        return path;
    }

    // Only .jpg and .jpeg take part, which a test can use to plant a file the scan has to pass
    // over. Two calls with equal arguments give settings that the server treats as the same
    // source.
    static TScanSettings Settings(const QString& folder, bool recursive = false)
    {
        TScanSettings settings;
        settings.Folder = folder;
        settings.Recursive = recursive;
        settings.FormatSet = QStringLiteral(".jpg,.jpeg");
        return settings;
    }

    // A source of the folder with a listener, its first scan reported.
    TImageSource* ListenedSource(const QString& folder, const std::shared_ptr<TRecordingListener>& listener,
                                 int expectedFiles)
    {
        // The second argument false takes an existing source as it is; true would make it scan
        // again.
        TImageSource* source = GetDirectoryServer()->GetImageSource(Settings(folder), false);
        source->AddListener(listener);
        // Names may arrive before the scan is complete, so both conditions are needed. The size
        // has to match exactly: a surplus photo ends in a timeout. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(WaitUntil([&] { return listener->Added.size() == expectedFiles && source->IsScanComplete(); },
                              kEventWaitMs));
        return source;
    }

    // Declared first and so destroyed last. By then TearDown has freed the sources, and nothing
    // scans the folder while it is deleted.
    QTemporaryDir m_dir;
    TKeywordGate m_gate;
    // Googletest builds a new fixture for each test, so the 120 s count per test. They cover calls
    // that WaitUntil cannot time out, such as a destructor waiting for a scan.
    TWatchdog m_watchdog{std::chrono::seconds(120)};
};

// The count is copied under the lock, so the caller keeps no reference into a list that a rescan
// may change.
int CountImages(TImageSource* source)
{
    const int count = source->LockImages().Count();
    source->UnlockImages();
    return count;
}

// Sorted, so that a comparison does not depend on the order of the list; tests of the scan order
// compare the listener's names instead.
QStringList ImageNames(TImageSource* source)
{
    QStringList names = source->LockImages().FileNamesSorted();
    source->UnlockImages();
    return names;
}

// Walks one folder through its life: first scan, new file, deletion, rewrite. The first scan finds
// two of the three files, because notes.txt.png has an extension outside the format set. After
// that only the watcher can bring news, as nothing asks for a scan.
TEST_F(ImageSourceTest, AddedDeletedAndRewrittenFilesReachTheListeners)
{
    const QString folder = Folder();
    const QString a = Photo(folder, "a.jpg", Qt::darkGreen, 40, 30);
    const QString b = Photo(folder, "b.jpg", Qt::red, 40, 30);
    Photo(folder, "notes.txt.png");
    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* source = ListenedSource(folder, listener, 2);
    EXPECT_EQ(ImageNames(source), QStringList({a, b}));
    {
        const TISImageList& images = source->LockImages();
        // Both photos are 40 x 30 at this point, so it does not matter which of them comes first.
        const TISImage* first = images.GetISImage(0);
        EXPECT_EQ(first->Width, 40);
        EXPECT_EQ(first->Height, 30);
        // The fixture's reader returned nothing, yet Keywords is set: a null pointer would mean
        // that they were not read at all.
        EXPECT_TRUE(first->Keywords) << "keywords are read for every file";
        source->UnlockImages();
    }
    EXPECT_TRUE(GetMetaDataSource()->GetMetaData(a, false, false)) << "the scan fills the database";

    // A bitmap in the cache, to see it reloaded after the rewrite.
    EXPECT_EQ(QColor(GetImageServer()->GetCachedBitmap(b, 96).pixel(5, 5)).red() > 200, true);

    const QString c = Photo(folder, "c.jpg");
    ASSERT_TRUE(WaitUntil([&] { return listener->Added.contains(c); }, kEventWaitMs));
    // Two from the first scan and one new. A rescan that reported a.jpg and b.jpg again would give
    // 5.
    EXPECT_EQ(listener->Added.size(), 3) << "only the new file is reported";

    ASSERT_TRUE(QFile::remove(a));
    // The report and the list are waited for separately, so the test does not depend on which of
    // them changes first.
    ASSERT_TRUE(WaitUntil([&] { return listener->Removed.contains(a); }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return !ImageNames(source).contains(a); }, kEventWaitMs));

    // Rewritten with a new picture and a later date.
    Photo(folder, "b.jpg", Qt::blue, 60, 20);
    {
        // ReadWrite leaves the content in place, and Qt sets a file time only on an open file. The
        // date 60 s ahead differs from the scanned one even when both writes fall within the same
        // clock tick.
        QFile file(b);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    // Checked with contains rather than by size: picture and date are written in two steps, which
    // may be seen as two changes.
    ASSERT_TRUE(WaitUntil([&] { return listener->Changed.contains(b); }, kEventWaitMs));
    {
        const TISImageList& images = source->LockImages();
        for (int i = 0; i < images.Count(); ++i)
            if (images.GetISImage(i)->GetFileName() == b) {
                EXPECT_EQ(images.GetISImage(i)->Width, 60) << "the size is read again";
            }
        source->UnlockImages();
    }
    // The thumbnail was red when it was cached above. The limits 200 and 60 leave room for JPEG
    // loss but still tell blue from red.
    const QColor reloaded(GetImageServer()->GetCachedBitmap(b, 96).pixel(5, 5));
    EXPECT_GT(reloaded.blue(), 200) << "the cached bitmap was dropped";
    EXPECT_LT(reloaded.red(), 60);
    EXPECT_EQ(ImageNames(source), QStringList({b, c}));
    // Only a.jpg was ever removed: the rewrite of b.jpg has to arrive as a change, not as a
    // removal followed by an addition.
    EXPECT_TRUE(listener->Removed == QStringList{a});
}

// After the deletions a rescan lists nothing at all, and that empty listing still has to count as
// two removals. A stopped rescan also has an empty listing but must not be read that way; a later
// test covers it.
TEST_F(ImageSourceTest, EmptyingTheFolderReportsEveryImageRemoved)
{
    const QString folder = Folder();
    const QString a = Photo(folder, "a.jpg");
    const QString b = Photo(folder, "b.jpg");
    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* source = ListenedSource(folder, listener, 2);
    ASSERT_TRUE(QFile::remove(a) && QFile::remove(b));
    // The two deletions may be seen by one rescan or by two; the recorder adds them up either way.
    ASSERT_TRUE(WaitUntil([&] { return listener->Removed.size() == 2; }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return CountImages(source) == 0; }, kEventWaitMs));
}

// Needs a file system that keeps pic.jpg and PIC.jpg apart. On one that ignores case the second
// save would overwrite the first, and the wait for two photos would time out.
TEST_F(ImageSourceTest, FileNamesDifferingInCaseAreTwoPhotos)
{
    const QString folder = Folder();
    const QString lower = Photo(folder, "pic.jpg");
    const QString upper = Photo(folder, "PIC.jpg");
    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* source = ListenedSource(folder, listener, 2);
    EXPECT_EQ(ImageNames(source).size(), 2);
    // A comparison that ignored case would still find a match for PIC.jpg in pic.jpg and miss the
    // removal, or drop the wrong entry.
    ASSERT_TRUE(QFile::remove(upper));
    ASSERT_TRUE(WaitUntil([&] { return listener->Removed.contains(upper); }, kEventWaitMs));
    EXPECT_EQ(ImageNames(source), QStringList{lower});
}

TEST_F(ImageSourceTest, AChangeDuringTheFullScanIsNotLost)
{
    const QString folder = Folder();
    Photo(folder, "a.jpg");
    Photo(folder, "b.jpg");
    // Closed before the request, because the request itself starts the scan.
    m_gate.Close();
    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* source = GetDirectoryServer()->GetImageSource(Settings(folder), false);
    source->AddListener(listener);
    // The scan has listed the folder and waits in its first files.
    ASSERT_TRUE(WaitUntil([&] { return m_gate.Waiting.load() >= 1; }, kEventWaitMs));
    EXPECT_TRUE(source->IsScanning());
    // The full scan made its listing before this file existed, so only a rescan can find it.
    const QString late = Photo(folder, "late.jpg");
    ASSERT_TRUE(WaitUntil([&] { return source->IsRescanPending(); }, kEventWaitMs))
        << "the watcher's notice waits for the scan";
    // The notice is only remembered while the full scan runs; the rescan follows once that scan
    // has ended.
    EXPECT_FALSE(source->IsRescanning());
    m_gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return listener->Added.contains(late); }, kEventWaitMs));
    // The rescan adds late.jpg alone; a.jpg and b.jpg are already in the list and are not reported
    // twice.
    EXPECT_EQ(listener->Added.size(), 3);
    ASSERT_TRUE(WaitUntil([&] { return source->IsScanComplete(); }, kEventWaitMs));
}

// A rescan whose comparison the test runs by hand.
class TManualRescan : public TDeltaScanHDThread_IS {
public:
    TManualRescan() : TDeltaScanHDThread_IS(QByteArray("test rescan")) {}
    using TDeltaScanHDThread_IS::ScanDone;
};

TEST_F(ImageSourceTest, ARescanStoppedBeforeItListedAnythingReportsNothingRemoved)
{
    const QString folder = Folder();
    Photo(folder, "a.jpg");
    Photo(folder, "b.jpg");
    Photo(folder, "c.jpg");
    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* source = ListenedSource(folder, listener, 3);
    // Only the address is kept, for the rescans built below. The lock is released at once, since
    // CountImages takes it again later.
    TISImageList* images = &source->LockImages();
    source->UnlockImages();

    // Neither rescan has listed anything; only the one that ran to its end may conclude that
    // the folder is empty.
    const struct {
        // The order of the cases matters: the stopped rescan has to leave all three photos for the
        // second one, which empties the list.
        bool Stopped;
        int Removed;
    } cases[] = {{true, 0}, {false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stopped ? "stopped" : "ran to its end");
        listener->Removed.clear();
        // The thread is never started, so its listing stays empty and the comparison runs on the
        // test's own thread.
        TManualRescan rescan;
        rescan.Source = source;
        rescan.SourceImages = images;
        rescan.RootFolder = folder;
        if (c.Stopped)
            rescan.StopScan();
        // Compares the empty listing with the three photos of the source. Stopped, it finds no
        // difference; run to its end, it finds three removals.
        rescan.ScanDone();
        EXPECT_EQ(rescan.Changed.load(), c.Removed > 0);
        // Passes the collected changes to the listeners within the call, so the checks below need
        // no wait.
        source->DispatchChanges();
        EXPECT_EQ(listener->Removed.size(), c.Removed);
        // The list has to agree with the report: 3 - 0 = 3 after the stopped rescan, 3 - 3 = 0
        // after the complete one.
        EXPECT_EQ(CountImages(source), 3 - c.Removed);
    }
}

// Separates the settings that make a new source (recursion, SettingsTag) from those that do not
// (KeywordsNeeded, OnScanDone), and then shows what a forced request does to the shared source.
TEST_F(ImageSourceTest, EqualSettingsShareOneSourceAndForceScansAgain)
{
    const QString folder = Folder();
    Photo(folder, "a.jpg");
    int firstDone = 0;
    int secondDone = 0;
    TScanSettings first = Settings(folder);
    first.OnScanDone = [&](TImageSource*) { ++firstDone; };
    TDirectoryServer* server = GetDirectoryServer();
    TImageSource* source = server->GetImageSource(first, false);
    ASSERT_TRUE(WaitUntil([&] { return firstDone == 1; }, kEventWaitMs));

    TScanSettings second = Settings(folder);
    second.OnScanDone = [&](TImageSource*) { ++secondDone; };
    EXPECT_EQ(server->GetImageSource(second, false), source);
    EXPECT_EQ(server->SourceCount(), 1);
    // A request for a complete source does not call OnScanDone; the caller can use the list as
    // soon as it has the source.
    EXPECT_EQ(secondDone, 0) << "the existing list is handed over at once";

    TScanSettings other = Settings(folder, true);
    EXPECT_NE(server->GetImageSource(other, false), source) << "recursion takes part in the comparison";
    TScanSettings tagged = Settings(folder);
    tagged.SettingsTag = 1;
    EXPECT_NE(server->GetImageSource(tagged, false), source);
    TScanSettings keywords = Settings(folder);
    keywords.KeywordsNeeded = true;
    EXPECT_EQ(server->GetImageSource(keywords, false), source) << "the keywords flag does not";

    auto listener = std::make_shared<TRecordingListener>();
    source->AddListener(listener);
    source->AddListener(listener);
    // Adding the same listener twice registers it once, otherwise each photo would be reported to
    // it twice.
    EXPECT_EQ(source->ListenerCount(), 1);
    EXPECT_EQ(server->GetImageSource(second, true), source);
    EXPECT_EQ(listener->Cleared, 1);
    // Forcing keeps the source object, so pointers to it stay valid, but its list is emptied
    // within the call. Listeners hear of the clearing before the photos are added again.
    EXPECT_EQ(CountImages(source), 0);
    ASSERT_TRUE(WaitUntil([&] { return secondDone == 1 && listener->Added.size() == 1; }, kEventWaitMs));

    // A complete source asked to scan with its own settings answers at once.
    source->StartDirectoryScan(second, false);
    // From 1 to 2 without a wait: the callback runs inside StartDirectoryScan.
    EXPECT_EQ(secondDone, 2);
    EXPECT_TRUE(source->IsScanComplete());
    source->RemoveListener(listener.get());
    EXPECT_FALSE(source->HasListeners());
}

// A requester that shares a source while its full scan runs is told when that scan ends, as
// the requester that started it is: both wait for the same end.
TEST_F(ImageSourceTest, ARequesterJoiningARunningScanHearsItsEnd)
{
    const QString folder = Folder();
    Photo(folder, "a.jpg");
    Photo(folder, "b.jpg");
    m_gate.Close();
    // Holds the number of each requester in the order of the calls, so both a missing and a
    // repeated call show.
    std::vector<int> told;
    TScanSettings first = Settings(folder);
    first.OnScanDone = [&](TImageSource*) { told.push_back(1); };
    TDirectoryServer* server = GetDirectoryServer();
    TImageSource* source = server->GetImageSource(first, false);
    ASSERT_TRUE(WaitUntil([&] { return m_gate.Waiting.load() >= 1; }, kEventWaitMs));

    TScanSettings second = Settings(folder);
    second.OnScanDone = [&](TImageSource*) { told.push_back(2); };
    EXPECT_EQ(server->GetImageSource(second, false), source);
    EXPECT_TRUE(told.empty()) << "not at once: the scan still runs";
    m_gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return told.size() == 2; }, kEventWaitMs));
    // Requesters are told in the order in which they asked.
    EXPECT_EQ(told, (std::vector<int>{1, 2}));

    // The next request of a complete source hears nothing from that finished scan again.
    TScanSettings third = Settings(folder);
    third.OnScanDone = [&](TImageSource*) { told.push_back(3); };
    EXPECT_EQ(server->GetImageSource(third, false), source);
    // The condition is never met, so this waits the full 200 ms, time for an unwanted third call
    // to arrive.
    test::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(told.size(), 2U);
}

// Pruning happens on a request that finds more than ten sources and frees the oldest one that may
// go. With 11 present, idle10 costs idle1, idle11 costs idle2 and new costs idle3, so the count is
// 11 after each request. Data/Images and listened are older still but stay, one for its folder,
// the other for its listener.
TEST_F(ImageSourceTest, PruningKeepsTenSourcesAndSparesListenedAndDataFolderOnes)
{
    TDirectoryServer* server = GetDirectoryServer();
    auto listener = std::make_shared<TRecordingListener>();
    server->GetImageSource(Settings(Folder("Data/Images")), false);
    server->GetImageSource(Settings(Folder("listened")), false)->AddListener(listener);
    for (int i = 1; i <= 9; ++i)
        server->GetImageSource(Settings(Folder(QStringLiteral("idle%1").arg(i))), false);
    ASSERT_EQ(server->SourceCount(), 11) << "nothing is freed until a request finds more than ten";
    server->GetImageSource(Settings(Folder("idle10")), false);
    server->GetImageSource(Settings(Folder("idle11")), false);

    server->GetImageSource(Settings(Folder("new")), false);
    QStringList folders;
    // The server lists its sources in the order they were requested, so the expected names show
    // age as well as survival.
    for (int i = 0; i < server->SourceCount(); ++i)
        folders << QDir(m_dir.path()).relativeFilePath(server->GetSource(i)->GetSettings().Folder);
    EXPECT_EQ(folders, QStringList({"Data/Images", "listened", "idle4", "idle5", "idle6", "idle7", "idle8", "idle9",
                                    "idle10", "idle11", "new"}));
}

TEST_F(ImageSourceTest, SuspendWatcherMatchesTheFilesOwnFolderAndDefersItsChanges)
{
    const QString parent = Folder();
    const QString sub = Folder("photos/sub");
    Photo(sub, "a.jpg");
    TDirectoryServer* server = GetDirectoryServer();
    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* parentSource = server->GetImageSource(Settings(parent), false);
    // The parent source is not recursive: it does not list sub/a.jpg and completes with an empty
    // list.
    TImageSource* subSource = ListenedSource(sub, listener, 1);
    ASSERT_TRUE(WaitUntil([&] { return parentSource->IsScanComplete(); }, kEventWaitMs));

    // Suspended from a worker, as the batch rotation does.
    std::thread worker([&] { server->SuspendWatcher(sub + "/a.jpg", false); });
    // Polling comes before the join. Should the worker's call need this thread to handle events,
    // joining first would leave both waiting for each other.
    ASSERT_TRUE(WaitUntil([&] { return subSource->IsWatcherSuspended(); }, kEventWaitMs));
    worker.join();
    // The parent's path is also a prefix of the file's path, but only the source of the folder
    // that directly holds the file is suspended.
    EXPECT_FALSE(parentSource->IsWatcherSuspended());

    const QString b = Photo(sub, "b.jpg");
    // The notice is posted by hand and delivered at once, so the check below does not depend on
    // when, or whether, the watcher sees b.jpg.
    PostWOCMessage(subSource->GetWindow(), kImageSourceChangedMessage);
    QCoreApplication::sendPostedEvents(subSource->GetWindow());
    EXPECT_FALSE(subSource->IsRescanning()) << "no rescan while the watcher is suspended";

    // Nothing touches the folder after this call, so b.jpg can be found only if the source
    // remembered the notice.
    server->SuspendWatcher(sub + "/a.jpg", true);
    EXPECT_FALSE(subSource->IsWatcherSuspended());
    ASSERT_TRUE(WaitUntil([&] { return listener->Added.contains(b); }, kEventWaitMs))
        << "the change that came meanwhile is rescanned on resume";
}

// x/bc begins with the same characters as x/b but is a sibling. Release has to compare whole
// folder names, not just the start of the path.
TEST_F(ImageSourceTest, ReleasePathStopsTheFolderAndItsSubfoldersOnly)
{
    TDirectoryServer* server = GetDirectoryServer();
    TImageSource* folder = server->GetImageSource(Settings(Folder("x/b")), false);
    TImageSource* subfolder = server->GetImageSource(Settings(Folder("x/b/c")), false);
    TImageSource* sibling = server->GetImageSource(Settings(Folder("x/bc")), false);
    ASSERT_TRUE(folder->HasWatcher() && subfolder->HasWatcher() && sibling->HasWatcher());
    server->ReleasePath(m_dir.filePath("x/b"));
    EXPECT_FALSE(folder->HasWatcher());
    EXPECT_FALSE(subfolder->HasWatcher());
    EXPECT_TRUE(sibling->HasWatcher());
    EXPECT_FALSE(folder->IsScanning());
    // Neither scanning nor complete: a released source does not pass for finished, otherwise the
    // next StartDirectoryScan would answer at once with the old list.
    EXPECT_FALSE(folder->IsScanComplete());

    // Asked again, the released source scans the folder anew.
    Photo(m_dir.filePath("x/b"), "new.jpg");
    auto listener = std::make_shared<TRecordingListener>();
    folder->AddListener(listener);
    // Release leaves the source object with the server, so equal settings lead back to the same
    // pointer.
    EXPECT_EQ(server->GetImageSource(Settings(m_dir.filePath("x/b")), false), folder);
    folder->StartDirectoryScan(Settings(m_dir.filePath("x/b")), false);
    // One photo is expected, as x/b holds only new.jpg besides its subfolder.
    ASSERT_TRUE(WaitUntil([&] { return listener->Added.size() == 1; }, kEventWaitMs));
    EXPECT_TRUE(folder->HasWatcher());
}

TEST_F(ImageSourceTest, CopyImagesFiltersClones)
{
    const QString folder = Folder();
    const QString a = Photo(folder, "a.jpg");
    Photo(folder, "b.jpg");
    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* source = ListenedSource(folder, listener, 2);
    // The filter accepts only when the user value 7 arrives as well; if it got lost on the way,
    // the copy would be empty. The name it compares is the full path.
    const auto copy = source->CopyImages(
        [&a](intptr_t userValue, const TAbstractImage& image, bool& accept) {
            accept = userValue == 7 && image.GetName() == a;
        },
        7);
    ASSERT_EQ(copy->Count(), 1);
    EXPECT_EQ(copy->FileNames(), QStringList{a});
    // An empty filter accepts everything.
    EXPECT_EQ(source->CopyImages({}, 0)->Count(), 2);
}

TEST_F(ImageSourceTest, ASourceFreedWhileItsScanRunsWaitsForIt)
{
    const QString folder = Folder();
    for (int i = 0; i < 6; ++i)
        Photo(folder, QStringLiteral("p%1.jpg").arg(i));
    m_gate.Close();
    // Built directly, not through the server, so that the test owns the source and decides when it
    // is destroyed.
    auto source = std::make_unique<TImageSource>(Settings(folder));
    ASSERT_TRUE(WaitUntil([&] { return m_gate.Waiting.load() >= 1; }, kEventWaitMs));
    // Freed while the scan waits inside a file: the destructor lets the scan go and waits.
    std::thread opener([this] {
        // A head start of 200 ms, so that reset is most likely already waiting for the scan when
        // the gate opens.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_gate.Open();
    });
    // Blocks until the scan threads have ended, and they can end only once the opener thread has
    // let them through the gate.
    source.reset();
    opener.join();
    // Six photos wait to be read. With four cores at most four readers are inside a file when the
    // source is freed, so at most 4 may have passed; the other files must be left alone.
    const int passed = m_gate.Passed.load();
    test::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(m_gate.Passed.load(), passed) << "no scan reads a file for the freed source";
    // Each of the scan's readers was inside one file at most (its keywords are read once).
    EXPECT_LE(passed, static_cast<int>(std::min(6u, std::max(1u, std::thread::hardware_concurrency()))));
}

// The scan reads each photo once, on all cores, and hands the pictures over in the order the grid
// shows them (by name, letter case ignored): what a view sees of them, and the database entries,
// are what the separate readers of the files give.
TEST_F(ImageSourceTest, TheScanHandsOverThePhotosByNameWithWhatTheirFilesHold)
{
    SetKeywordFileAccess({}); // the files' own keyword readers
    const QString folder = Folder();
    QStringList expected;
    const int count = 24;
    // As 7 and 24 have no common factor, n takes each value from 0 to 23 once: 0, 7, 14, 21, 4 and
    // so on.
    for (int i = 0; i < count; ++i) {
        // Written in another order than their names; letter case alternates.
        const int n = (i * 7) % count;
        const QString name = QStringLiteral("%1%2.jpg").arg(n % 2 ? "Bild" : "bild").arg(n, 2, 10, QChar('0'));
        // Each photo has its own width, from 40 to 63, so results handed to the wrong photo by
        // parallel readers would show.
        const QString path = Photo(folder, name, QColor::fromHsv(n * 15, 200, 200), 40 + n, 30);
        // Every third photo gets keywords, eight in all; the others cover files without any.
        if (n % 3 == 0)
            WriteIptcKeywords(path, {"Feier", QByteArray("Gast ") + QByteArray::number(n)});
    }
    // bild00, Bild01, bild02 and so on. An order that respected case would put every Bild before
    // every bild.
    for (int n = 0; n < count; ++n)
        expected << folder + QStringLiteral("/%1%2.jpg").arg(n % 2 ? "Bild" : "bild").arg(n, 2, 10, QChar('0'));

    auto listener = std::make_shared<TRecordingListener>();
    TImageSource* source = ListenedSource(folder, listener, count);
    EXPECT_EQ(listener->Added, expected);

    // A second database with its own file has to read the photos itself, so the scan's entries are
    // not compared with themselves.
    TMetaDataSource separate(m_dir.filePath("separate.bin"));
    const std::unique_ptr<TAbstractImageList> images = source->CopyImages({}, 0);
    ASSERT_EQ(images->Count(), count);
    for (int i = 0; i < images->Count(); ++i) {
        const auto* image = dynamic_cast<const TISImage*>(images->GetItem(i));
        ASSERT_NE(image, nullptr);
        const QString path = image->GetFileName();
        SCOPED_TRACE(path.toStdString());
        int width = 0;
        int height = 0;
        int depth = 0;
        ASSERT_TRUE(GetImageUtils().GetImageFileSize(path, width, height, depth));
        EXPECT_EQ(image->Width, width);
        EXPECT_EQ(image->Height, height);
        EXPECT_EQ(image->BitsPerPixel, depth);
        TKeywords keywords;
        keywords.LoadFromFile(path);
        ASSERT_TRUE(image->Keywords);
        EXPECT_EQ(image->Keywords->FileKeywords, keywords.FileKeywords);

        const TMetaDataRef stored = GetMetaDataSource()->GetMetaData(path, true, false);
        const TMetaDataRef read = separate.GetMetaData(path, true, false);
        ASSERT_TRUE(stored && read);
        EXPECT_EQ(stored->FileDate, read->FileDate);
        EXPECT_EQ(stored->FileSize, read->FileSize);
        EXPECT_EQ(stored->Width, read->Width);
        EXPECT_EQ(stored->Height, read->Height);
        EXPECT_EQ(stored->ExifDate, read->ExifDate);
        EXPECT_EQ(stored->Camera, read->Camera);
        EXPECT_EQ(stored->Orientation, read->Orientation);
        // Either both readers found keywords or neither did; this has to hold before the pointers
        // are used below.
        ASSERT_EQ(stored->Keywords != nullptr, read->Keywords != nullptr);
        if (read->Keywords) {
            EXPECT_EQ(stored->Keywords->GetKeywords(), read->Keywords->GetKeywords());
        }
    }
}

// For views that preload every photo's thumbnail the scan files each thumbnail as the preload
// would; the views have every photo when they hear of the scan's end.
TEST_F(ImageSourceTest, AScanForThumbnailViewsFilesEachThumbnailAndHandsOverEveryPhotoByItsEnd)
{
    SetKeywordFileAccess({});
    const QString folder = Folder();
    const int count = 12;
    QStringList paths;
    // The two-digit numbers make the order of writing the order by name, so paths can serve as the
    // expected list.
    for (int n = 0; n < count; ++n)
        paths << Photo(folder, QStringLiteral("p%1.jpg").arg(n, 2, 10, QChar('0')), QColor::fromHsv(n * 30, 200, 200), 80, 60);
    auto listener = std::make_shared<TRecordingListener>();
    TScanSettings settings = Settings(folder);
    settings.PreloadSize = 10;
    // -1 means that the end has not been reported; a scan that ended with no photo handed over
    // would give 0.
    int addedAtEnd = -1;
    // Takes the size at the moment of the call. Photos that came only after the end would leave it
    // below 12.
    settings.OnScanDone = [&](TImageSource*) { addedAtEnd = int(listener->Added.size()); };
    TImageSource* source = GetDirectoryServer()->GetImageSource(settings, false);
    source->AddListener(listener);
    ASSERT_TRUE(WaitUntil([&] { return addedAtEnd >= 0; }, kEventWaitMs));
    EXPECT_EQ(addedAtEnd, count);
    EXPECT_EQ(listener->Added, paths);

    TPreloadFSBMCache* small = GetImageServer()->GetSmallCache();
    // Edge size and packing are taken from the server's cache, otherwise the thumbnails could
    // differ for reasons that have nothing to do with the scan.
    TFixedSizeBitmapCache loaded(small->GetEdgeSize(), int64_t(1) << 30);
    loaded.SetPackSmallBitmaps(small->GetPackSmallBitmaps());
    const std::unique_ptr<TAbstractImageList> images = source->CopyImages({}, 0);
    ASSERT_EQ(images->Count(), count);
    for (int i = 0; i < count; ++i) {
        const auto* image = dynamic_cast<const TISImage*>(images->GetItem(i));
        ASSERT_NE(image, nullptr);
        const QString& path = image->GetFileName();
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(image->GetFileDate(), GetFileStamp(path).Time);
        // The thumbnail has to be there already. Only the comparison cache loads from the file,
        // with the same size of 10 that the scan was given.
        ASSERT_TRUE(small->Contains(path, 10));
        ASSERT_TRUE(loaded.Load(path, 10));
        EXPECT_EQ(small->Lookup(path, false), loaded.Lookup(path, false));
    }
}

// A recursive scan keeps a folder's photos before those of its subfolders, each folder by name.
TEST_F(ImageSourceTest, ARecursiveScanOrdersByNameWithinEachFolder)
{
    const QString folder = Folder();
    const QString sub = Folder(QStringLiteral("photos/a_sub"));
    // Case is ignored, so B.jpg stands between a.jpg and c.jpg. The subfolder's photos come last,
    // although a_sub would sort before B.jpg if whole paths were compared.
    const QStringList expected = {Photo(folder, "a.jpg"), Photo(folder, "B.jpg"), Photo(folder, "c.jpg"),
                                  Photo(sub, "A.jpg"), Photo(sub, "b.jpg")};
    auto listener = std::make_shared<TRecordingListener>();
    // ListenedSource is no use here, as it asks for a scan that is not recursive.
    TImageSource* source = GetDirectoryServer()->GetImageSource(Settings(folder, true), false);
    source->AddListener(listener);
    ASSERT_TRUE(WaitUntil([&] { return listener->Added.size() == 5 && source->IsScanComplete(); }, kEventWaitMs));
    EXPECT_EQ(listener->Added, expected);
}

} // namespace
} // namespace woc
