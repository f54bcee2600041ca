#pragma once
// A worker thread that watches folders (optionally with their subtrees) and posts one message
// to a target object once changes have stopped for 500 ms.
//
// Built on inotify: a subtree is watched folder by folder, and folders made later inside it
// are followed. The watch stays on the volume of the folder it was given (as a drive did).

#include "foundation/threads/woc_thread.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>

#include <cstdint>
#include <mutex>

namespace woc {

// What a watch reports (the shell's change filter bits).
enum : uint32_t {
    kNotifyFileName = 0x001,   // files made, deleted or renamed
    kNotifyDirName = 0x002,    // folders made, deleted or renamed
    kNotifyAttributes = 0x004,
    kNotifySize = 0x008,
    kNotifyLastWrite = 0x010,
    kNotifyLastAccess = 0x020,
    kNotifyCreation = 0x040,
    kNotifySecurity = 0x100,
};

class TDirWatcherThread : public TWOCThread {
    Q_OBJECT
public:
    // Make it with CreateWOCThread: it starts running, watching `folder`. With a tree view, the
    // view is the target of every notice. The thread is not freed on terminate (FreeThread it).
    TDirWatcherThread(QObject* targetWindow, int message, const QString& folder, bool watchSubtree,
                      uint32_t notifyFilter, QObject* treeView, const QByteArray& name);
    ~TDirWatcherThread() override; // closes every watch

    // Adds a folder while the thread runs (picked up by the next wait). Returns the index of
    // the new watch, -1 when the folder cannot be watched.
    int AddFolder(const QString& folder, bool watchSubtree, uint32_t notifyFilter);

    int WatchCount() const;
    // Index of the watch that signalled last (-1 before any).
    int LastSignalled() const { return m_lastSignalled.load(); }

protected:
    void Execute() override;

private:
    struct TWatchRoot {
        QString Folder;
        bool Subtree = false;
        uint32_t Filter = 0;
        uint64_t Device = 0;
    };
    struct TWatchedFolder {
        QString Path;
        QVector<int> Roots; // indexes of the roots that watch this folder
    };

    // Adds inotify watches for the folder (and its subfolders for a subtree root). Call with
    // m_lock held.
    void WatchFolder(const QString& path, int root, bool recurse);
    // Reads the pending events; true when any of them is one a root asked for.
    bool ReadEvents();
    bool EventWanted(uint32_t mask, const TWatchRoot& root) const;

    QPointer<QObject> m_target;
    QPointer<QObject> m_treeView;
    int m_message = 0;
    int m_fd = -1;
    std::atomic<int> m_lastSignalled{-1};
    std::atomic<bool> m_limitLogged{false};

    mutable std::mutex m_lock; // guards the roots and the watch table
    QVector<TWatchRoot> m_roots;
    QHash<int, TWatchedFolder> m_watches; // by inotify watch descriptor
};

} // namespace woc
