/*
 * Exercises a worker thread from creation to freeing: start, suspension, calls into the main
 * thread, the end handler and the ways to get rid of it. The thread tests give a TTestThread its
 * body as a function and watch it through atomics declared before it, because body and destructor
 * still write to them while the thread ends. A worker inside Synchronize or SendWOCMessage waits
 * for the main thread, so whatever the main thread waits in must serve such calls; TWatchdog
 * guards against a hang. The last tests run a short event loop and check how it hands on a quit.
 */
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/threads/thread_manager.h"
#include "foundation/threads/woc_thread.h"
#include "foundation/messages/messages.h"

#include "common/hang_guard.h"
#include "common/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace woc;

namespace {

using test::TWatchdog;

// A worker whose body the test gives; it notes its end in shared flags.
class TTestThread : public TWOCThread {
public:
    // An empty body gives a thread that ends as soon as it runs. The destroyed flag is optional,
    // but if given it must outlive the thread object.
    TTestThread(bool suspended, std::function<void(TTestThread&)> body, std::atomic<bool>* destroyed = nullptr)
        : TWOCThread(suspended, "TTestThread"), m_body(std::move(body)), m_destroyed(destroyed)
    {
    }
    ~TTestThread() override
    {
        EndBeforeDestruction(); // the body and the flags below are used by the thread
        // Set after the thread has ended, so a true flag also means that the body no longer runs.
        if (m_destroyed)
            m_destroyed->store(true);
    }

    // Lets the bodies, which are functions outside the class, poll the request to stop.
    bool IsTerminated() const { return Terminated(); }
    std::atomic<bool> Executed{false};
    std::atomic<bool> Ending{false}; // in the end handling

protected:
    void Execute() override
    {
        // Set before the body, so a test can wait for a running thread whatever the body does.
        Executed = true;
        if (m_body)
            m_body(*this);
    }
    void DoTerminate() override
    {
        // Set before the base call, because that call can block until the main thread has run the
        // end handler. A test that waits for this flag catches the thread at that point.
        Ending = true;
        TWOCThread::DoTerminate();
    }

private:
    std::function<void(TTestThread&)> m_body;
    std::atomic<bool>* m_destroyed;
};

// A body that stays alive until the thread is told to terminate, so a test decides when it ends.
void RunUntilTerminated(TTestThread& t)
{
    while (!t.IsTerminated())
        QThread::msleep(2);
}

// Waits for a flag without serving any event, so a thread's call into the main thread stays
// blocked; then gives the thread a moment to get into that call.
void SpinUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        QThread::msleep(1);
    QThread::msleep(50);
}

// Writes the report log into a folder of the test's own, for the tests that read it.
class TReportLogCapture {
public:
    TReportLogCapture() : m_temp(m_dir.path())
    {
        test::LoadDebugConfigText(m_dir.path(), "EnableReportLog=1\n");
    }
    // The debug configuration is shared by the whole process; without the reset the report log
    // would stay on for later tests.
    ~TReportLogCapture() { ResetDebugConfig(); }
    QByteArray Text() const
    {
        // Gives an empty text when there is no log file yet, so a check for a message fails
        // instead of crashing.
        QFile f(GetReportLogFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    // Must stay before m_temp, which is built from its path and has to be undone before the folder
    // goes.
    QTemporaryDir m_dir;
    test::TTempFolderOverride m_temp;
};

class TReceiver : public QObject {
public:
    int Received = 0;
    bool event(QEvent* e) override
    {
        // Gives null for any other event, which then takes the usual way through QObject. The 42
        // is the answer that SendWOCMessage returns to the sending thread.
        if (TWOCMessage* m = AsWOCMessage(e, kFirstWOCMessage + 77)) {
            ++Received;
            m->Result = 42;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(WOCThread, FreeThreadOnNothingDoesNothing)
{
    TWOCThread* none = nullptr;
    FreeThread(none, true);
    FreeThread(none, false);
    EXPECT_EQ(none, nullptr);
}

TEST(WOCThread, FreeThreadWithWaitOnUnstartedThread)
{
    TWatchdog watchdog(20);
    std::atomic<bool> destroyed{false};
    std::atomic<bool> bodyRan{false};
    auto* t = CreateWOCThread<TTestThread>(true, [&](TTestThread&) { bodyRan = true; }, &destroyed);
    EXPECT_TRUE(t->Suspended());
    // FreeThread takes the pointer by reference and sets it to null. With wait it returns only
    // after the object is destroyed, even if the thread never started.
    FreeThread(t, true);
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(destroyed.load());   // gone when the call returns
    EXPECT_FALSE(bodyRan.load());    // told to terminate before it started: no Execute
}

TEST(WOCThread, FreeThreadWithoutWaitFreesItselfLater)
{
    TWatchdog watchdog(20);
    std::atomic<bool> destroyed{false};
    auto* t = CreateWOCThread<TTestThread>(false, RunUntilTerminated, &destroyed);
    // Follows the object after FreeThread has set t to null; it becomes null itself when the
    // thread object is destroyed.
    QPointer<TTestThread> watch(t);
    // Makes sure that a running thread is freed here and not one that has yet to start.
    ASSERT_TRUE(test::WaitUntil([&] { return t->Executed.load(); }));
    FreeThread(t, false);
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(test::WaitUntil([&] {
        // Ordinary event processing leaves deferred deletions in the queue, so they are sent by
        // hand on each round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watch.isNull();
    }));
    EXPECT_TRUE(destroyed.load());
}

TEST(WOCThread, SynchronizeWhileMainThreadWaitsInFreeThread)
{
    TWatchdog watchdog(20);
    TReceiver receiver;
    std::atomic<bool> started{false};
    std::atomic<int> synchronized{0};
    std::atomic<intptr_t> sendResult{0};
    Qt::HANDLE mainThread = QThread::currentThreadId();
    std::atomic<bool> ranInMain{false};
    auto* t = CreateWOCThread<TTestThread>(false, [&](TTestThread& self) {
        started = true;
        QThread::msleep(100); // the main thread is inside FreeThread by now
        // Blocks the worker until the main thread has run the function. The main thread is waiting
        // for this worker in FreeThread, so it has to serve the call while it waits, or both would
        // stand still.
        TWOCThread::Synchronize([&] {
            ranInMain = QThread::currentThreadId() == mainThread;
            ++synchronized;
        });
        // A sent message needs the main thread in the same way, and its result must come back to
        // the worker.
        sendResult = SendWOCMessage(&receiver, kFirstWOCMessage + 77);
        RunUntilTerminated(self);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return started.load(); }));
    FreeThread(t, true);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(synchronized.load(), 1);
    EXPECT_TRUE(ranInMain.load());
    EXPECT_EQ(sendResult.load(), 42);
    EXPECT_EQ(receiver.Received, 1);
}

TEST(WOCThread, DeletingARunningThreadServesItsSynchronizeAndSaysSo)
{
    TWatchdog watchdog(20);
    TReportLogCapture log;
    std::atomic<bool> destroyed{false};
    std::atomic<bool> aboutToSynchronize{false};
    std::atomic<int> synchronized{0};
    auto* t = CreateWOCThread<TTestThread>(false, [&](TTestThread& self) {
        aboutToSynchronize = true;
        TWOCThread::Synchronize([&] { ++synchronized; });
        RunUntilTerminated(self);
    }, &destroyed);
    // Waits without serving events, so the Synchronize call is still open when the delete begins.
    SpinUntil(aboutToSynchronize);
    delete t; // not FreeThread: the destructor must still end the thread without a deadlock
    EXPECT_TRUE(destroyed.load());
    // The open call was carried out and not thrown away, although the thread was deleted.
    EXPECT_EQ(synchronized.load(), 1);
    EXPECT_TRUE(log.Text().contains("(TTestThread) was destroyed while running; stop it with FreeThread."));
}

TEST(WOCThread, DeletingAThreadInItsEndHandlingDropsTheEndHandler)
{
    TWatchdog watchdog(20);
    std::atomic<bool> destroyed{false};
    std::atomic<int> handlerCalls{0};
    // Created suspended, so that the handler is in place before the thread can end.
    auto* t = CreateWOCThread<TTestThread>(true, nullptr, &destroyed);
    t->SetOnTerminate([&](TWOCThread*) { ++handlerCalls; });
    t->Resume();
    SpinUntil(t->Ending); // its end handling now waits for the main thread to run the handler
    delete t;
    EXPECT_TRUE(destroyed.load());
    // Delivers anything still queued; a handler call left behind would run here and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(handlerCalls.load(), 0); // the owner deleted it: its handler must not see it again
}

TEST(WOCThread, OnTerminateRunsInMainThreadUnlessCleared)
{
    TWatchdog watchdog(20);
    std::atomic<int> calls{0};
    Qt::HANDLE mainThread = QThread::currentThreadId();
    bool inMain = false;
    auto* t = CreateWOCThread<TTestThread>(true, nullptr);
    // The thread frees itself after its end, so t must not be used once it is resumed and only the
    // QPointer is asked.
    t->SetFreeOnTerminate(true);
    QPointer<TTestThread> watch(t);
    t->SetOnTerminate([&](TWOCThread* sender) {
        inMain = QThread::currentThreadId() == mainThread;
        // The sender is still a live object while the handler runs; it is freed afterwards.
        EXPECT_EQ(sender, watch.data());
        ++calls;
    });
    t->Resume();
    ASSERT_TRUE(test::WaitUntil([&] { return watch.isNull(); }));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(inMain);

    // FreeThread clears the handler: it never runs.
    auto* u = CreateWOCThread<TTestThread>(false, RunUntilTerminated);
    // This thread runs until told to stop, so there is time to set the handler. The count must
    // stay at the 1 from the first thread.
    u->SetOnTerminate([&](TWOCThread*) { ++calls; });
    FreeThread(u, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), 1);
}

TEST(WOCThread, ExceptionsAreKeptAndCarriedBack)
{
    TWatchdog watchdog(20);
    auto* t = CreateWOCThread<TTestThread>(false, [](TTestThread&) { throw std::runtime_error("boom"); });
    t->WaitFor();
    // An exception that leaves the body ends the thread but not the program. It is kept as an
    // exception pointer, so its type survives and it can be thrown again here.
    ASSERT_TRUE(t->FatalException());
    EXPECT_THROW(std::rethrow_exception(t->FatalException()), std::runtime_error);
    FreeThread(t, true);

    std::atomic<bool> caught{false};
    auto* u = CreateWOCThread<TTestThread>(false, [&](TTestThread&) {
        try {
            // Thrown in the main thread, the exception is carried back and comes out of
            // Synchronize in the worker. As the body catches it there, it is not kept as a fatal
            // one.
            TWOCThread::Synchronize([] { throw std::logic_error("in main"); });
        } catch (const std::logic_error&) {
            caught = true;
        }
    });
    u->WaitFor();
    EXPECT_TRUE(caught.load());
    EXPECT_FALSE(u->FatalException());
    FreeThread(u, true);
}

TEST(WOCThread, SelfSuspendedThreadGoesOnWhenResumedOrFreed)
{
    TWatchdog watchdog(20);
    std::atomic<int> rounds{0};
    // Each round counts once and then suspends itself, so the thread moves on only when it is
    // resumed.
    auto* t = CreateWOCThread<TTestThread>(false, [&](TTestThread& self) {
        while (!self.IsTerminated()) {
            ++rounds;
            self.Suspend();
        }
    });
    // Both conditions are needed: the count rises before the thread suspends itself, so the count
    // alone could lead to a Resume that comes too early.
    ASSERT_TRUE(test::WaitUntil([&] { return t->Suspended() && rounds.load() == 1; }));
    t->Resume();
    ASSERT_TRUE(test::WaitUntil([&] { return t->Suspended() && rounds.load() == 2; }));
    FreeThread(t, true); // resumes it so it sees the flag
    // Resumed by FreeThread, the loop sees the request to stop before it counts a third round.
    EXPECT_EQ(rounds.load(), 2);
}

TEST(ThreadManager, RegistryAndRunningThreads)
{
    TWatchdog watchdog(20);
    TThreadManager manager;
    EXPECT_FALSE(manager.HasRunningThreads());
    EXPECT_EQ(manager.GetCurrentThread(), nullptr);

    // Both threads stay suspended, so no end handling can change the registry during the checks.
    auto* a = CreateWOCThread<TTestThread>(true, nullptr);
    auto* b = CreateWOCThread<TTestThread>(true, nullptr);
    manager.AddThread(a);
    manager.AddThread(b);
    // The current thread is the one added last. Once it is removed there is none; the manager does
    // not go back to a.
    EXPECT_EQ(manager.GetCurrentThread(), b);
    EXPECT_THROW(manager.AddThread(a), std::invalid_argument);
    EXPECT_EQ(manager.Count(), 2);
    EXPECT_TRUE(manager.HasRunningThreads());

    a->Terminate();
    // One thread not yet told to terminate is enough to count as running.
    EXPECT_TRUE(manager.HasRunningThreads());
    b->Terminate();
    EXPECT_FALSE(manager.HasRunningThreads()); // told, though not ended

    manager.RemoveThread(b);
    EXPECT_EQ(manager.GetCurrentThread(), nullptr);
    manager.RemoveThread(b); // not registered any more: nothing
    EXPECT_EQ(manager.Count(), 1);
    manager.RemoveThread(a);
    // The manager does not own its threads, so they are removed from it first and then freed here.
    FreeThread(a, true);
    FreeThread(b, true);
}

TEST(ThreadManager, TerminateAllWaitsForTheEndHandlers)
{
    TWatchdog watchdog(20);
    TThreadManager manager;
    std::atomic<int> ended{0};
    for (int i = 0; i < 3; ++i) {
        // Created suspended so that the handler is set and the thread registered before it can
        // end.
        auto* t = CreateWOCThread<TTestThread>(true, RunUntilTerminated);
        t->SetFreeOnTerminate(true);
        t->SetOnTerminate([&](TWOCThread* sender) {
            manager.RemoveThread(sender);
            ++ended;
        });
        manager.AddThread(t);
        t->Resume();
    }
    // The handlers run in the main thread, which is busy here, so this wait has to serve them. It
    // returns after all three have removed their threads.
    manager.TerminateAll(true);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(ended.load(), 3);
    // Carries out the deletions that the threads have queued for themselves, so that none is left
    // to a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProcessMessages, ServesEventsForTheTime)
{
    TWatchdog watchdog(20);
    bool fired = false;
    QTimer::singleShot(10, qApp, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    ProcessMessagesFor(100);
    EXPECT_TRUE(fired);
    // Ten milliseconds short of the time asked for, to allow for coarse timers.
    EXPECT_GE(clock.elapsed(), 90);
}

TEST(ProcessMessages, QuitEndsTheWaitAndReachesTheMainLoop)
{
    TWatchdog watchdog(20);
    QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(7); });
    QElapsedTimer clock;
    clock.start();
    ProcessMessagesFor(10000);
    // Far below the ten seconds asked for: the quit after 20 ms ends the wait early.
    EXPECT_LT(clock.elapsed(), 5000);

    // The next loop sees the quit with its code.
    QTimer fallback; // no quit: fail, not hang
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    fallback.start(3000);
    // The quit was taken by the inner wait, yet exec must still return at once with 7. A result of
    // -99 would mean that it was lost and the fallback ended the loop.
    EXPECT_EQ(QCoreApplication::exec(), 7);
    fallback.stop();
}
