#pragma once
// The process-wide directory server: it keeps the image sources, hands a view the source that
// matches its scan settings (making it when needed), forgets idle sources, reports the sources'
// changes every 500 ms, and lets other code pause a folder's watcher or release a folder before
// it is renamed.
//
// Made and used in the main thread; SuspendWatcher may be called from any thread.

#include "imaging/server/image_source.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace woc {

class TDirectoryServer {
public:
    // Sources kept at least, however idle.
    static constexpr int kMaxIdleSources = 10;
    static constexpr int kDispatchInterval = 500; // milliseconds

    // The timer runs from construction.
    TDirectoryServer();
    // Stops the timer, then frees the sources.
    ~TDirectoryServer();
    TDirectoryServer(const TDirectoryServer&) = delete;
    TDirectoryServer& operator=(const TDirectoryServer&) = delete;

    // The source of equal settings (the last one when several match), made when there is none;
    // with `force` an existing source is cleared for its listeners and scanned again. Idle
    // sources of folders outside the data folder are freed first, down to ten.
    TImageSource* GetImageSource(const TScanSettings& settings, bool force);
    // Suspends (or resumes) the watcher of every source whose folder is exactly the folder of
    // the file path. Changes that come while a watcher is suspended are rescanned on resume.
    void SuspendWatcher(const QString& path, bool resume);
    // Stops the scans and watchers of the sources of the folder and of its subfolders, waits for
    // them, and drops the image server's queued loads under the folder.
    void ReleasePath(const QString& path);
    // The name other subsystems call it by.
    void RefreshPath(const QString& path) { ReleasePath(path); }

    // Reports the pending changes of every source (the timer's work).
    void DispatchAll();

    int SourceCount() const { return static_cast<int>(Sources.size()); }
    TImageSource* GetSource(int index) const { return Sources.at(static_cast<size_t>(index)).get(); }

private:
    void Prune();

    QTimer Timer;
    TImageSourceList Sources;
    bool m_dispatching = false;
};

// The process-wide directory server, made on first use (in the main thread); FreeServers frees
// it.
TDirectoryServer* GetDirectoryServer();
void FreeDirectoryServer();

// The hook through which code above the server (the batch rotation) pauses (resume false) or
// resumes the folder watcher of a file's folder while it rewrites the file. The directory server
// installs itself as the handler when it is made and removes itself when freed; tests install
// their own. Any thread; without a handler the call does nothing.
using TSuspendWatcherHandler = std::function<void(const QString& filePath, bool resume)>;
void SetSuspendWatcherHandler(TSuspendWatcherHandler handler);
void SuspendWatcherOf(const QString& filePath, bool resume);

} // namespace woc
