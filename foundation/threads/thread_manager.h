#pragma once
// A registry of running worker threads, so that their owner can stop all of them before it
// closes. Used from the main thread only: threads are added when started and remove themselves
// in their end handler (which runs in the main thread).

#include <QByteArray>
#include <QMap>

#include <mutex>

namespace woc {

class TWOCThread;

class TThreadManager {
public:
    TThreadManager() = default;
    TThreadManager(const TThreadManager&) = delete;
    TThreadManager& operator=(const TThreadManager&) = delete;
    ~TThreadManager() = default; // frees the registry, not the threads

    // Registers the thread under its id and makes it the current thread. A thread whose id is
    // registered already raises std::invalid_argument ("String list does not allow duplicates").
    void AddThread(TWOCThread* thread);
    // Unregisters the thread when its id is registered (and clears the current thread if it is
    // that thread).
    void RemoveThread(TWOCThread* thread);

    TWOCThread* GetCurrentThread() const { return m_current; }
    int Count() const { return static_cast<int>(m_threads.size()); }

    // True when a registered thread has not been told to terminate.
    bool HasRunningThreads() const;

    // Tells every registered thread to terminate; with `wait`, serves the main thread's events
    // until every thread has removed itself.
    void TerminateAll(bool wait);

private:
    static QByteArray KeyOf(const TWOCThread* thread);

    QMap<QByteArray, TWOCThread*> m_threads; // sorted by the id's decimal text
    TWOCThread* m_current = nullptr;
    std::recursive_mutex m_lock; // kept for callers that share the manager; unused here
};

} // namespace woc
