#include "foundation/files/dir_watcher_thread.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include "common/hang_guard.h"
#include "common/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace woc;

namespace {

constexpr int kFolderChanged = kImageSourceChangedMessage;

class TNoticeReceiver : public QObject {
public:
    QElapsedTimer Clock;
    QList<qint64> Times; // when each notice arrived, on Clock

    TNoticeReceiver() { Clock.start(); }
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kFolderChanged)) {
            Times.append(Clock.elapsed());
            return true;
        }
        return QObject::event(e);
    }
};

void Touch(const QString& path, const QByteArray& data = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(data);
}

// Serves events for the given time.
void Serve(int ms)
{
    QElapsedTimer t;
    t.start();
    test::WaitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// A watcher that notes when its end handling starts.
class TFlaggedWatcher : public TDirWatcherThread {
public:
    using TDirWatcherThread::TDirWatcherThread;
    std::atomic<bool> Ending{false};

protected:
    void DoTerminate() override
    {
        Ending = true;
        TDirWatcherThread::DoTerminate();
    }
};

} // namespace

TEST(DirWatcherThread, BurstGivesOneNoticeAfterQuiet)
{
    test::TWatchdog watchdog(30); // the watcher stops within its 500 ms wait
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/sub"));
    TNoticeReceiver receiver;
    auto* watcher = CreateWOCThread<TDirWatcherThread>(&receiver, kFolderChanged, dir.path(), true,
                                                       kNotifyFileName | kNotifyDirName | kNotifyLastWrite, nullptr,
                                                       "TImageSource.DirWatcherThread");
    EXPECT_EQ(watcher->WatchCount(), 1);
    Serve(100);

    for (int i = 0; i < 20; ++i) {
        Touch(dir.path() + QStringLiteral("/f%1.jpg").arg(i));
        QThread::msleep(10);
    }
    Touch(dir.path() + QStringLiteral("/sub/in-sub.jpg"));
    const qint64 lastWrite = receiver.Clock.elapsed();

    // The notice waits for a quiet folder. How soon after the quiet it comes is no property to
    // test: a loaded machine (or a sanitizer build) may hand it over late.
    ASSERT_TRUE(test::WaitUntil([&] { return !receiver.Times.isEmpty(); }, 20000));
    const qint64 delay = receiver.Times.first() - lastWrite;
    EXPECT_GE(delay, 450);
    // Longer than the quiet wait: the burst gave no second notice.
    Serve(1500);
    EXPECT_EQ(receiver.Times.size(), 1);
    EXPECT_EQ(watcher->LastSignalled(), 0);
    FreeThread(watcher, true);
    EXPECT_EQ(watcher, nullptr);
}

TEST(DirWatcherThread, FollowsNewFoldersOfTheSubtree)
{
    test::TWatchdog watchdog(60); // the watcher stops within its 500 ms wait
    QTemporaryDir dir;
    TNoticeReceiver receiver;
    auto* watcher = CreateWOCThread<TDirWatcherThread>(&receiver, kFolderChanged, dir.path(), true,
                                                       kNotifyFileName | kNotifyDirName | kNotifyLastWrite, nullptr,
                                                       "watch");
    Serve(100);
    QDir().mkpath(dir.path() + QStringLiteral("/new/deeper"));
    ASSERT_TRUE(test::WaitUntil([&] { return receiver.Times.size() == 1; }, 20000));
    Touch(dir.path() + QStringLiteral("/new/deeper/a.jpg"));
    EXPECT_TRUE(test::WaitUntil([&] { return receiver.Times.size() == 2; }, 20000));
    FreeThread(watcher, true);
}

TEST(DirWatcherThread, FiltersAndFolderScope)
{
    test::TWatchdog watchdog(60); // the watcher stops within its 500 ms wait
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/sub"));
    Touch(dir.path() + QStringLiteral("/existing.jpg"));
    TNoticeReceiver receiver;
    // Folder names only, this folder only.
    auto* watcher = CreateWOCThread<TDirWatcherThread>(&receiver, kFolderChanged, dir.path(), false,
                                                       kNotifyDirName, nullptr, QByteArray());
    Serve(100);
    Touch(dir.path() + QStringLiteral("/existing.jpg"), "more");     // a write: not asked for
    Touch(dir.path() + QStringLiteral("/new.jpg"));                  // a file name: not asked for
    QDir().mkdir(dir.path() + QStringLiteral("/sub/inner"));         // below the folder: not watched
    Serve(1200);
    EXPECT_TRUE(receiver.Times.isEmpty());

    QDir().mkdir(dir.path() + QStringLiteral("/made"));
    EXPECT_TRUE(test::WaitUntil([&] { return receiver.Times.size() == 1; }, 20000));

    // A second folder added while the thread waits.
    QTemporaryDir other;
    EXPECT_EQ(watcher->AddFolder(other.path(), false, kNotifyFileName), 1);
    EXPECT_EQ(watcher->AddFolder(other.path() + QStringLiteral("/missing"), false, kNotifyFileName), -1);
    Serve(600);
    Touch(other.path() + QStringLiteral("/x.jpg"));
    EXPECT_TRUE(test::WaitUntil([&] { return receiver.Times.size() == 2; }, 20000));
    EXPECT_EQ(watcher->LastSignalled(), 1);
    FreeThread(watcher, true);
}

TEST(DirWatcherThread, NoticeGoesToTheTreeViewAndNotToAGoneWindow)
{
    test::TWatchdog watchdog(30); // the watcher stops within its 500 ms wait
    QTemporaryDir dir;
    auto target = std::make_unique<TNoticeReceiver>();
    TNoticeReceiver treeView;
    auto* watcher = CreateWOCThread<TDirWatcherThread>(target.get(), kFolderChanged, dir.path(), false,
                                                       kNotifyFileName, &treeView, QByteArray());
    Serve(100);
    Touch(dir.path() + QStringLiteral("/a"));
    EXPECT_TRUE(test::WaitUntil([&] { return treeView.Times.size() == 1; }, 20000));
    EXPECT_TRUE(target->Times.isEmpty());
    FreeThread(watcher, true);

    auto* second = CreateWOCThread<TDirWatcherThread>(target.get(), kFolderChanged, dir.path(), false,
                                                      kNotifyFileName, nullptr, QByteArray());
    Serve(100);
    target.reset(); // the window goes away
    Touch(dir.path() + QStringLiteral("/b"));
    Serve(1200);    // nothing is posted to it, nothing crashes
    FreeThread(second, true);
}

TEST(DirWatcherThread, DeletedWhileItsEndHandlerWaitsForTheMainThread)
{
    test::TWatchdog watchdog(30);
    QTemporaryDir dir;
    TNoticeReceiver receiver;
    auto* watcher = CreateWOCThread<TFlaggedWatcher>(&receiver, kFolderChanged, dir.path(), true, kNotifyFileName,
                                                     nullptr, "watch");
    int handlerCalls = 0;
    watcher->SetOnTerminate([&](TWOCThread*) { ++handlerCalls; });
    watcher->Terminate();
    // No event is served meanwhile: the end handling stays blocked on the main thread.
    while (!watcher->Ending.load())
        QThread::msleep(1);
    QThread::msleep(50);
    delete watcher; // ends the thread, then closes its watches
    QCoreApplication::processEvents();
    EXPECT_EQ(handlerCalls, 0);
}
