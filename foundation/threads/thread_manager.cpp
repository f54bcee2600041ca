/*
 * Maps each thread's id, as decimal text, to a pointer the map does not own. AddThread and
 * RemoveThread derive the same key, so a thread's id must not change while it is registered.
 * TerminateAll only requests the stop; entries leave through RemoveThread.
 */
#include "foundation/threads/thread_manager.h"

#include "foundation/log/log.h"
#include "foundation/threads/woc_thread.h"

#include <QCoreApplication>

#include <stdexcept>

namespace woc {

QByteArray TThreadManager::KeyOf(const TWOCThread* thread)
{
    return QByteArray::number(static_cast<qulonglong>(thread->ThreadID()));
}

void TThreadManager::AddThread(TWOCThread* thread)
{
    LogMessage("ThreadManager: Adding Thread");
    // The destructor logs the closing line even when a check below throws.
    struct FinishedLine {
        ~FinishedLine() { LogMessage("ThreadManager: Adding Thread finished"); }
    } finished;
    if (!thread)
        throw std::invalid_argument("ThreadManager: no thread");
    const QByteArray key = KeyOf(thread);
    // QMap::insert would silently replace the earlier entry, so a duplicate id is refused first.
    if (m_threads.contains(key))
        throw std::invalid_argument("String list does not allow duplicates");
    m_threads.insert(key, thread);
    m_current = thread;
}

void TThreadManager::RemoveThread(TWOCThread* thread)
{
    LogMessage("ThreadManager: RemoveThread");
    if (thread) {
        // Matches by id, so a thread that is not registered is ignored.
        const auto it = m_threads.find(KeyOf(thread));
        if (it != m_threads.end()) {
            if (m_current == thread)
                m_current = nullptr;
            m_threads.erase(it);
        }
    }
    LogMessage("ThreadManager: RemoveThread finished");
}

bool TThreadManager::HasRunningThreads() const
{
    for (const TWOCThread* t : m_threads) {
        if (!t->Terminated())
            return true;
    }
    return false;
}

void TThreadManager::TerminateAll(bool wait)
{
    LogMessage("ThreadManager: Terminating All");
    // Copy first: a thread's end handler may unregister it while we go.
    const QList<TWOCThread*> threads = m_threads.values();
    for (TWOCThread* t : threads)
        t->Terminate();
    if (wait) {
        // Ends only once the map is empty; the events served here let end handlers call
        // RemoveThread.
        while (!m_threads.isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!m_threads.isEmpty())
                QThread::msleep(1);
        }
    }
    LogMessage("ThreadManager: Terminating All finished");
}

} // namespace woc
