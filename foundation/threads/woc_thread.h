#pragma once
// The base of every worker thread, the safe way to drop one, and a small message pump.
//
// A TWOCThread is a QThread with a name, a terminated flag that Execute polls, start-up in a
// "suspended" state (not started until Resume), free-on-terminate, an end handler that runs in
// the main thread, and Synchronize. Its start and end go to the report log.
//
// Main-thread waits (WaitFor, FreeThread with wait, the destructors) keep running the queued
// calls that other threads make into the main thread (Synchronize, SendWOCMessage), so a worker
// that needs the main thread while the main thread waits for it still finishes.
//
// Destruction: a thread object is never destroyed while its thread runs. Every thread class
// calls EndBeforeDestruction first in its own destructor, so the thread has ended before any
// member of that class goes; the base destructor calls it again for classes with no members.

#include "foundation/messages/handover.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace woc {

class TWOCThread : public QThread {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TWOCThread* sender)>;

    // Make threads with CreateWOCThread: a thread made running starts only once every
    // constructor has run.
    TWOCThread(bool createSuspended, const QByteArray& name);
    ~TWOCThread() override;

    const QByteArray& Name() const { return m_name; }
    // The thread's number, unique for the life of the process (the thread manager's key).
    uint64_t ThreadID() const { return m_threadId; }

    // Asks Execute to stop: sets the flag (and wakes a thread that suspended itself).
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }

    // A thread made suspended starts on its first Resume; a thread that suspended itself
    // goes on.
    void Resume();
    // Called by the thread itself: blocks until Resume or Terminate. A running thread cannot be stopped
    // from outside on this platform, so a call from another thread changes nothing.
    void Suspend();
    bool Suspended() const { return m_suspended.load(); }

    // Frees the object (deleteLater in its owner thread) once Execute has returned.
    void SetFreeOnTerminate(bool value) { m_freeOnTerminate.store(value); }
    bool FreeOnTerminate() const { return m_freeOnTerminate.load(); }

    // Runs in the main thread after Execute returned (unless cleared meanwhile).
    void SetOnTerminate(TNotifyEvent handler);

    // Start priority (applied when the thread starts, or at once when it runs).
    void SetPriority(QThread::Priority priority);

    // Waits until the thread has ended; in the main thread the queued calls of other threads
    // are served meanwhile. Returns ReturnValue.
    int WaitFor();
    int ReturnValue() const { return m_returnValue.load(); }

    // The exception that left Execute, if any (the base does not log it).
    std::exception_ptr FatalException() const;

    // Runs `method` in the main thread and waits for it; an exception it raises is raised
    // again in the calling thread. In the main thread the method runs at once.
    static void Synchronize(const std::function<void()>& method);

    // Called by CreateWOCThread: starts a thread that was not made suspended.
    void AfterConstruction();

protected:
    // The thread's body: poll Terminated().
    virtual void Execute() = 0;
    // End handling in the worker thread: logs, then runs OnTerminate in the main thread.
    virtual void DoTerminate();

    // The first statement of every thread class's destructor. A thread whose Execute or end
    // handling still runs was deleted instead of being stopped with FreeThread: that is logged
    // as an error, then the thread is told to terminate, resumed, its end handler dropped (its
    // owner is deleting it), and waited for the way WaitFor waits, serving the main thread's
    // queued calls. Does nothing once the thread has ended, or when called by the thread itself.
    void EndBeforeDestruction();

    void SetReturnValue(int value) { m_returnValue.store(value); }

private:
    void run() final;
    void CallOnTerminate();

    QByteArray m_name;
    uint64_t m_threadId = 0;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_freeOnTerminate{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_ended{false}; // Execute and DoTerminate are over
    std::atomic<int> m_returnValue{0};
    QThread::Priority m_priority = QThread::InheritPriority;

    mutable std::mutex m_lock; // guards the handler, the fatal exception and the suspension
    std::condition_variable m_resumed;
    TNotifyEvent m_onTerminate;
    std::exception_ptr m_fatalException;
};

// Makes a thread and starts it unless it was made suspended.
template <class T, class... Args>
T* CreateWOCThread(Args&&... args)
{
    T* thread = new T(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
}

// Stops and disposes of a thread: clears its end handler, tells it to terminate, resumes it
// when suspended (so it sees the flag), then with `wait` waits for it and frees it, without
// `wait` lets it free itself when it ends. The reference becomes null. Call it from the thread
// that owns the object (the main thread).
void FreeThread(TWOCThread*& thread, bool wait);

template <class T>
void FreeThread(T*& thread, bool wait)
{
    TWOCThread* base = thread;
    FreeThread(base, wait);
    thread = nullptr;
}

// A plain QThread running `function`, for a caller that reads what it did after JoinThread.
// Qt's end of a thread is not seen by the thread checker, so the function's end is handed over.
template <class F>
QThread* CreateJoinableThread(F function)
{
    return QThread::create([function = std::move(function)]() mutable {
        function();
        HandOver(QThread::currentThread());
    });
}

// Waits for a thread that ends with HandOver of itself (CreateJoinableThread); afterwards the
// caller sees everything the thread did.
inline void JoinThread(QThread* thread)
{
    thread->wait();
    TakeOver(thread);
}

// Serves the calling thread's events for `milliseconds`. A quit (QCoreApplication::exit)
// arriving meanwhile ends the wait at once, and the main loop still sees it afterwards.
void ProcessMessagesFor(int milliseconds);

// Runs the queued calls that other threads made into the calling (main) thread; the waits
// above call it. Returns at once in any other thread.
void ServeQueuedCalls();

} // namespace woc
