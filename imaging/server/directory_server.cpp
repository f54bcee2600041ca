/*
 * Keeps a list of image sources and answers requests for scan settings from it, adding a source
 * when none matches. A timer drives the reporting of the sources' changes; while a report runs,
 * the timer stands still and pruning is off, because listeners may call back in. The server is
 * created on first use and then registers two handlers, one by which it gets freed and one by
 * which other code pauses a folder's watcher. Freeing clears the second handler before the server
 * goes.
 */
#include "imaging/server/directory_server.h"

#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/threads/woc_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace woc {

namespace {

std::unique_ptr<TDirectoryServer> g_directoryServer;

// The folder lies in the program's data folder ("{Data}" occurs in it, at folder boundaries).
bool IsInDataFolder(const QString& folder)
{
    const QString dataFolder = ExpandPathMacros(QStringLiteral("{Data}"));
    // An empty result or one still starting with a brace gives no folder to compare with, so every
    // folder then counts as lying outside.
    if (dataFolder.isEmpty() || dataFolder.startsWith(u'{'))
        return false;
    return IncludeTrailingSlash(folder).contains(IncludeTrailingSlash(dataFolder));
}

bool IsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, so any thread passes
    // and SuspendWatcher does its work directly.
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

TDirectoryServer::TDirectoryServer()
{
    Timer.setInterval(kDispatchInterval);
    QObject::connect(&Timer, &QTimer::timeout, [this] { DispatchAll(); });
    Timer.start();
}

TDirectoryServer::~TDirectoryServer()
{
    Timer.stop();
    Sources.clear();
}

void TDirectoryServer::Prune()
{
    // A listener that asks for a source while the changes are reported must not free the
    // source that is reporting.
    if (m_dispatching)
        return;
    // Runs from the oldest entry and stops as soon as ten sources remain. With 12 sources of which
    // the first three are idle, the first two go and the third stays. After an erase the index
    // stands still, since the next source has moved into its place.
    for (size_t i = 0; i < Sources.size() && Sources.size() > static_cast<size_t>(kMaxIdleSources);) {
        TImageSource* source = Sources[i].get();
        if (!IsInDataFolder(source->GetSettings().Folder) && !source->HasListeners())
            Sources.erase(Sources.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

TImageSource* TDirectoryServer::GetImageSource(const TScanSettings& settings, bool force)
{
    // Pruning comes before a possible addition, so ten sources and new settings leave eleven in
    // the list until a later call trims it.
    Prune();
    TImageSource* found = nullptr;
    for (const auto& source : Sources)
        if (source->GetSettings().Equals(settings))
            found = source.get();
    if (!found) {
        Sources.push_back(std::make_unique<TImageSource>(settings));
        return Sources.back().get();
    }
    if (force) {
        // One hold of the lock over both steps: no scan adds to the list between them.
        struct TImagesHold {
            TImageSource* Source;
            ~TImagesHold() { Source->UnlockImages(); }
        } hold{found};
        static_cast<void>(found->LockImages());
        found->ClearForListeners();
        found->StartDirectoryScan(settings, true);
    } else {
        found->JoinScan(settings.OnScanDone);
    }
    return found;
}

void TDirectoryServer::SuspendWatcher(const QString& path, bool resume)
{
    if (!IsMainThread()) {
        // The lambda holds a reference to the caller's path, which relies on Synchronize returning
        // only after the lambda has run.
        TWOCThread::Synchronize([this, &path, resume] { SuspendWatcher(path, resume); });
        return;
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : path.left(slash);
    for (const auto& source : Sources)
        if (source->GetSettings().Folder == folder && source->HasWatcher())
            source->SetWatcherSuspended(!resume);
}

void TDirectoryServer::ReleasePath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString folder = ExcludeTrailingSlash(path);
    // The trailing slash keeps siblings out: releasing /photos/a stops /photos/a/b but not
    // /photos/ab.
    const QString prefix = IncludeTrailingSlash(folder);
    for (size_t i = 0; i < Sources.size(); ++i) {
        TImageSource* source = Sources[i].get();
        const QString& sourceFolder = source->GetSettings().Folder;
        if (sourceFolder == folder || sourceFolder.startsWith(prefix))
            source->StopAndWait();
    }
    GetImageServer()->RemoveFolderRequests(prefix);
}

void TDirectoryServer::DispatchAll()
{
    if (m_dispatching)
        return;
    // The destructor also runs when a listener throws, so reporting cannot stay switched off. The
    // timer restarts here, which puts a full interval between the end of one report and the next.
    struct TDispatchScope {
        TDirectoryServer* Server;
        ~TDispatchScope()
        {
            Server->m_dispatching = false;
            Server->Timer.start();
        }
    } scope{this};
    m_dispatching = true;
    Timer.stop();
    // By index: a listener may ask for a new source meanwhile.
    for (size_t i = 0; i < Sources.size(); ++i)
        Sources[i]->DispatchChanges();
}

namespace {

// Guards the handler only; the handler runs outside the lock, so it may take its own locks.
std::mutex& WatcherHandlerLock()
{
    static std::mutex lock;
    return lock;
}

TSuspendWatcherHandler& WatcherHandler()
{
    static TSuspendWatcherHandler handler;
    return handler;
}

} // namespace

void SetSuspendWatcherHandler(TSuspendWatcherHandler handler)
{
    std::lock_guard guard(WatcherHandlerLock());
    WatcherHandler() = std::move(handler);
}

void SuspendWatcherOf(const QString& filePath, bool resume)
{
    TSuspendWatcherHandler handler;
    {
        std::lock_guard guard(WatcherHandlerLock());
        handler = WatcherHandler();
    }
    if (handler)
        handler(filePath, resume);
}

TDirectoryServer* GetDirectoryServer()
{
    if (!g_directoryServer) {
        g_directoryServer = std::make_unique<TDirectoryServer>();
        SetDirectoryServerFreeHandler(FreeDirectoryServer);
        // Batch transformations pause the watcher of a folder while they rewrite its photos.
        SetSuspendWatcherHandler([](const QString& filePath, bool resume) {
            if (g_directoryServer)
                g_directoryServer->SuspendWatcher(filePath, resume);
        });
    }
    return g_directoryServer.get();
}

void FreeDirectoryServer()
{
    SetSuspendWatcherHandler({});
    // The global is emptied before the destructor runs, so a watcher call arriving meanwhile finds
    // no server and does nothing.
    std::unique_ptr<TDirectoryServer> server = std::move(g_directoryServer);
    server.reset();
}

} // namespace woc
