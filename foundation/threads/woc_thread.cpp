#include "foundation/threads/woc_thread.h"

#include "foundation/log/log.h"
#include "foundation/messages/handover.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace woc {

namespace {

std::atomic<uint64_t> g_nextThreadId{1};
// Set while a quit that ProcessMessagesFor caught waits, posted again, for the main loop.
std::atomic<bool> g_quitReposted{false};

bool IsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void ServeQueuedCalls()
{
    if (IsMainThread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

TWOCThread::TWOCThread(bool createSuspended, const QByteArray& name)
    : m_name(name), m_threadId(g_nextThreadId.fetch_add(1)), m_suspended(createSuspended)
{
    // Free-on-terminate is decided in the owner's thread, after the end: FreeThread (in the same
    // thread) may have taken the object over meanwhile.
    connect(this, &QThread::finished, this, [this] {
        if (FreeOnTerminate())
            deleteLater();
    }, Qt::QueuedConnection);
    LogThreadMessage(static_cast<int64_t>(m_threadId), m_name + " Thread start");
}

TWOCThread::~TWOCThread()
{
    EndBeforeDestruction();
}

void TWOCThread::EndBeforeDestruction()
{
    TakeOver(this); // a thread that has ended: its last steps come before the destruction
    if (QThread::currentThread() == this || !isRunning())
        return;
    // After the end handling only Qt's own bookkeeping is left (a thread freed on terminate
    // gets here that way): a plain wait.
    if (!m_ended.load()) {
        LogMessage("TWOCThread.Destroy -> Thread " + QByteArray(metaObject()->className()) + " (" + m_name +
                   ") was destroyed while running; stop it with FreeThread.");
        SetFreeOnTerminate(false);
        SetOnTerminate(nullptr);
        Terminate();
        Resume();
    }
    WaitFor();
}

void TWOCThread::AfterConstruction()
{
    if (!m_suspended.load() && !m_started.exchange(true))
        start(m_priority);
}

void TWOCThread::Resume()
{
    if (!m_started.exchange(true)) {
        m_suspended.store(false);
        start(m_priority);
        return;
    }
    std::lock_guard guard(m_lock);
    if (m_suspended.exchange(false))
        m_resumed.notify_all();
}

void TWOCThread::Suspend()
{
    if (QThread::currentThread() != this)
        return;
    std::unique_lock guard(m_lock);
    if (Terminated())
        return;
    m_suspended.store(true);
    m_resumed.wait(guard, [this] { return !m_suspended.load() || Terminated(); });
    m_suspended.store(false);
}

void TWOCThread::Terminate()
{
    std::lock_guard guard(m_lock);
    m_terminated.store(true);
    m_resumed.notify_all();
}

void TWOCThread::SetOnTerminate(TNotifyEvent handler)
{
    std::lock_guard guard(m_lock);
    m_onTerminate = std::move(handler);
}

void TWOCThread::SetPriority(QThread::Priority priority)
{
    m_priority = priority;
    if (isRunning())
        setPriority(priority);
}

std::exception_ptr TWOCThread::FatalException() const
{
    std::lock_guard guard(m_lock);
    return m_fatalException;
}

int TWOCThread::WaitFor()
{
    if (QThread::currentThread() == this)
        return ReturnValue();
    if (IsMainThread()) {
        ServeQueuedCalls();
        while (!wait(QDeadlineTimer(5)))
            ServeQueuedCalls();
    } else {
        wait();
    }
    TakeOver(this);
    return ReturnValue();
}

void TWOCThread::Synchronize(const std::function<void()>& method)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        method();
        return;
    }
    std::exception_ptr error;
    // Exceptions must not cross Qt's event delivery: carry them back to the caller.
    CallInThreadAndWait(app, [&method, &error] {
        try {
            method();
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
}

void TWOCThread::run()
{
    if (!Terminated()) {
        try {
            Execute();
        } catch (...) {
            std::lock_guard guard(m_lock);
            m_fatalException = std::current_exception();
        }
    }
    try {
        DoTerminate();
    } catch (...) {
        std::lock_guard guard(m_lock);
        if (!m_fatalException)
            m_fatalException = std::current_exception();
    }
    m_ended.store(true);
    HandOver(this); // to WaitFor and the destructor, past Qt's end of the thread
}

void TWOCThread::CallOnTerminate()
{
    TNotifyEvent handler;
    {
        std::lock_guard guard(m_lock);
        handler = m_onTerminate;
    }
    if (handler)
        handler(this);
}

void TWOCThread::DoTerminate()
{
    LogThreadMessage(static_cast<int64_t>(m_threadId), m_name + " DoTerminate start");
    bool hasHandler;
    {
        std::lock_guard guard(m_lock);
        hasHandler = static_cast<bool>(m_onTerminate);
    }
    // The handler is read again in the main thread: FreeThread may clear it meanwhile.
    if (hasHandler)
        Synchronize([this] { CallOnTerminate(); });
    LogThreadMessage(static_cast<int64_t>(m_threadId), m_name + " DoTerminate stop");
}

void FreeThread(TWOCThread*& thread, bool wait)
{
    if (!thread)
        return;
    TWOCThread* t = thread;
    t->SetFreeOnTerminate(!wait);
    t->SetOnTerminate(nullptr);
    t->Terminate();

    int attempts = 0;
    while (t->Suspended() && attempts < 100) {
        t->Resume();
        QThread::msleep(25);
        ++attempts;
    }
    if (attempts >= 100)
        LogMessage("OtherUtils.FreeThread -> Thread " + QByteArray(t->metaObject()->className()) +
                   " could not be freed properly.");

    if (wait) {
        t->WaitFor();
        delete t;
    } else if (t->isFinished()) {
        // It ended before it was told to free itself: its end notice has passed or is queued
        // and will see the flag; deleteLater covers both.
        t->deleteLater();
    }
    thread = nullptr;
}

void ProcessMessagesFor(int milliseconds)
{
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.exit(0);
    });
    timer.start(milliseconds);
    const int exitCode = loop.exec();
    if (timedOut)
        return;

    // A quit ended the wait. An application loop that runs around us has been told as well;
    // with none running, post the quit again so the next loop sees it.
    if (IsMainThread() && QThread::currentThread()->loopLevel() == 0 && !g_quitReposted.exchange(true)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [exitCode] {
                g_quitReposted.store(false);
                QCoreApplication::exit(exitCode);
            },
            Qt::QueuedConnection);
    }
}

} // namespace woc
