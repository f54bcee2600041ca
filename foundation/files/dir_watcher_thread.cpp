/*
 * Watches folders through one inotify descriptor and turns bursts of changes into single messages.
 * AddFolder registers a root, and WatchFolder places further watches down its tree. The worker
 * loop in Execute polls the descriptor; ReadEvents drains it, uses EventWanted to test events
 * against the roots' filters, and calls WatchFolder for folders that appear later. m_watches leads
 * from a watch descriptor to a path and to indexes in m_roots. Both tables are shared by
 * AddFolder's callers and the worker, so m_lock guards them.
 */
#include "foundation/files/dir_watcher_thread.h"

#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace woc {

namespace {

constexpr int kQuietMs = 500;

// The mask may ask for more than the filter does, as with the create events a subtree needs for
// its own upkeep. EventWanted later decides which events count as a change.
uint32_t InotifyMaskFor(uint32_t filter, bool subtree)
{
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (subtree)
        mask |= IN_CREATE | IN_MOVED_TO; // to follow new folders
    if (filter & (kNotifyFileName | kNotifyDirName))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & (kNotifyAttributes | kNotifySecurity))
        mask |= IN_ATTRIB;
    if (filter & (kNotifySize | kNotifyLastWrite))
        mask |= IN_MODIFY | IN_ATTRIB;
    if (filter & kNotifyLastAccess)
        mask |= IN_ACCESS;
    if (filter & kNotifyCreation)
        mask |= IN_CREATE;
    return mask;
}

bool LStat(const QString& path, struct stat& st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

TDirWatcherThread::TDirWatcherThread(QObject* targetWindow, int message, const QString& folder, bool watchSubtree,
                                     uint32_t notifyFilter, QObject* treeView, const QByteArray& name)
    : TWOCThread(false, name), m_target(targetWindow), m_treeView(treeView), m_message(message)
{
    // Non-blocking mode lets ReadEvents read until the queue is empty without hanging. When this
    // fails m_fd stays negative, AddFolder returns -1 and Execute ends at once.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        LogMessage("TDirWatcherThread: no change notification available");
    AddFolder(folder, watchSubtree, notifyFilter);
}

TDirWatcherThread::~TDirWatcherThread()
{
    // The wait must end before its descriptor and its watch table go.
    EndBeforeDestruction();
    if (m_fd >= 0)
        ::close(m_fd);
}

int TDirWatcherThread::WatchCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_roots.size());
}

int TDirWatcherThread::AddFolder(const QString& folder, bool watchSubtree, uint32_t notifyFilter)
{
    if (m_fd < 0)
        return -1;
    const QString path = ExcludeTrailingSlash(BackslashToSlash(folder));
    struct stat st {};
    // stat follows symbolic links, so a root may itself be a link to a folder; WatchFolder refuses
    // links further down.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    // inotify returns the same descriptor for a folder that is already watched. IN_MASK_ADD joins
    // the masks, where a plain call would replace the events an earlier root asked for.
    const uint32_t mask = InotifyMaskFor(notifyFilter, watchSubtree) | IN_ONLYDIR | IN_MASK_ADD;
    // Held from before the watch exists until the tables are filled, so the worker cannot look up
    // an event of the new descriptor before its entry is there.
    std::lock_guard guard(m_lock);
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
    if (wd < 0)
        return -1;
    // Roots are only appended, so an index stays valid for the thread's whole life.
    const int index = static_cast<int>(m_roots.size());
    m_roots.append(TWatchRoot{path, watchSubtree, notifyFilter, static_cast<uint64_t>(st.st_dev)});
    TWatchedFolder& entry = m_watches[wd];
    entry.Path = path;
    if (!entry.Roots.contains(index))
        entry.Roots.append(index);
    if (watchSubtree) {
        const QStringList subfolders =
            QDir(path).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : subfolders)
            WatchFolder(path + u'/' + name, index, true);
    }
    return index;
}

void TDirWatcherThread::WatchFolder(const QString& path, int root, bool recurse)
{
    struct stat st {};
    // A folder that vanished since it was listed, a symbolic link and a mount point of another
    // device all end the descent here.
    if (!LStat(path, st) || !S_ISDIR(st.st_mode) || static_cast<uint64_t>(st.st_dev) != m_roots[root].Device)
        return;
    const TWatchRoot& r = m_roots[root];
    const uint32_t mask = InotifyMaskFor(r.Filter, r.Subtree) | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
    if (wd < 0) {
        // exchange returns the old value, so the limit is logged once however many folders run
        // into it.
        if (errno == ENOSPC && !m_limitLogged.exchange(true))
            LogMessage("TDirWatcherThread: the system's limit of watched folders is reached");
        return;
    }
    TWatchedFolder& entry = m_watches[wd];
    entry.Path = path;
    // A folder can be reached twice, by a listing and by its own create event; the test keeps the
    // root from being entered twice.
    if (!entry.Roots.contains(root))
        entry.Roots.append(root);
    if (!recurse)
        return;
    // Listed only after the watch is in place, so a subfolder made in between still shows up as an
    // event.
    const QStringList subfolders =
        QDir(path).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : subfolders)
        WatchFolder(path + u'/' + name, root, true);
}

bool TDirWatcherThread::EventWanted(uint32_t mask, const TWatchRoot& root) const
{
    if (mask & IN_Q_OVERFLOW)
        return true;
    const bool isFolder = (mask & IN_ISDIR) != 0;
    const uint32_t f = root.Filter;
    // IN_ISDIR chooses the filter bit: a new file under a root that asked only for kNotifyDirName
    // does not match here.
    if ((f & (isFolder ? kNotifyDirName : kNotifyFileName)) &&
        (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)))
        return true;
    if ((f & kNotifyDirName) && (mask & (IN_DELETE_SELF | IN_MOVE_SELF)))
        return true;
    if ((f & (kNotifyAttributes | kNotifySecurity)) && (mask & IN_ATTRIB))
        return true;
    if ((f & (kNotifySize | kNotifyLastWrite)) && !isFolder && (mask & (IN_MODIFY | IN_ATTRIB)))
        return true;
    if ((f & kNotifyLastAccess) && (mask & IN_ACCESS))
        return true;
    if ((f & kNotifyCreation) && (mask & IN_CREATE))
        return true;
    return false;
}

bool TDirWatcherThread::ReadEvents()
{
    // Events are read in place through a cast, so the buffer needs the alignment of inotify_event.
    alignas(inotify_event) char buffer[64 * 1024];
    bool wanted = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        std::lock_guard guard(m_lock);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Advanced before any continue, so a skipped event cannot stall the loop. The name's
            // padded length varies: with len 16 an event takes 16 + 16 = 32 bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An overflow belongs to no watch and has no table entry, so it is handled before the
            // lookup. The lost events are unknown, hence it counts as a change.
            if (event->mask & IN_Q_OVERFLOW) {
                wanted = true;
                continue;
            }
            const auto it = m_watches.find(event->wd);
            if (it == m_watches.end())
                continue;
            // The kernel has already dropped this watch, so only the table entry is left to
            // remove.
            if (event->mask & IN_IGNORED) {
                m_watches.erase(it);
                continue;
            }
            // Copied because WatchFolder may insert into m_watches, and a rehash would invalidate
            // the iterator and references into the table.
            const TWatchedFolder folder = it.value();
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            for (int root : folder.Roots) {
                const TWatchRoot& r = m_roots[root];
                // Done before the filter is asked, since new folders must be followed even when
                // the root does not report them. The descent is recursive because a folder moved
                // in can bring a whole tree.
                if (r.Subtree && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) &&
                    !name.isEmpty())
                    WatchFolder(folder.Path + u'/' + name, root, true);
                if (EventWanted(event->mask, r)) {
                    wanted = true;
                    m_lastSignalled.store(root);
                }
            }
        }
    }
    return wanted;
}

void TDirWatcherThread::Execute()
{
    if (m_fd < 0)
        return;
    pollfd p{m_fd, POLLIN, 0};
    while (!Terminated() && WatchCount() > 0) {
        // The timeout bounds how long a request to terminate goes unnoticed while nothing changes.
        const int r = ::poll(&p, 1, kQuietMs);
        if (r < 0 && errno != EINTR)
            return; // a failed wait ends the thread
        if (r <= 0 || !ReadEvents())
            continue;

        // Wait for 500 ms without a further change, so that a burst gives one notice.
        QElapsedTimer quiet;
        // Only wanted events restart the clock. Changes at 0, 300 and 700 ms lead to one notice at
        // about 1200 ms.
        quiet.start();
        while (!Terminated() && quiet.elapsed() < kQuietMs) {
            const int rr = ::poll(&p, 1, static_cast<int>(kQuietMs - quiet.elapsed()));
            if (rr < 0 && errno != EINTR)
                return;
            if (rr > 0 && ReadEvents())
                quiet.restart();
        }
        if (Terminated())
            break;

        // The target lives in the main thread: choose it (the tree view when given) and post
        // there, so a window that went away meanwhile gets nothing.
        QPointer<QObject> target = m_target;
        QPointer<QObject> treeView = m_treeView;
        // Decided now and captured by value: if the tree view dies before the call runs, the
        // notice is dropped and does not go to the target window. The lambda does not capture
        // this, so it does not depend on the thread object still existing.
        const bool useTreeView = !m_treeView.isNull();
        const int message = m_message;
        PostCall(QCoreApplication::instance(), [target, treeView, useTreeView, message] {
            QObject* receiver = useTreeView ? treeView.data() : target.data();
            if (receiver)
                PostWOCMessage(receiver, message, 0, 0);
        });
    }
}

} // namespace woc
