#pragma once
// An image source: the live content of one scanned folder. A full scan fills its picture list,
// a folder watcher and incremental rescans keep it current, and the changes go to the views
// registered as listeners, batched by the directory server's 500 ms timer.
//
// Threads: the scans add to the pending lists and compare the picture list under Lock; the main
// thread moves pending pictures into the list under Lock (DispatchChanges) and handles message
// 2025 and the scans' end handlers. Views read the list only between LockImages and
// UnlockImages. Listeners are called in the main thread with Lock held: they must not wait for a
// scan thread.

#include "foundation/messages/message_numbers.h"
#include "foundation/files/dir_watcher_thread.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "imaging/server/scan_hd_thread.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace woc {

class TImageSource;

// kImageSourceChangedMessage (2025) is posted to a source's window by its folder watcher on any
// change, and by the source itself to run a rescan that is due.
// What the source's watcher reports: file names, folder names and last writes.
constexpr uint32_t kImageSourceNotifyFilter = kNotifyFileName | kNotifyDirName | kNotifyLastWrite; // 19

// What a view wants to see of a folder.
struct TScanSettings {
    using TScanDoneEvent = std::function<void(TImageSource* source)>;
    // Runs in the rescan thread; `accept` comes preset to true.
    using TFilterEvent = std::function<void(TAbstractImage& image, bool& accept)>;

    QString Folder;           // without trailing separator
    int32_t SettingsTag = 0;  // the views pass 0
    bool Recursive = false;   // subfolders too (scan and watcher)
    bool KeywordsNeeded = false;
    TScanDoneEvent OnScanDone; // a full scan ended, or at once when an equal source is scanned
    TFilterEvent OnFilter;     // consulted by rescans for files they find new
    QString FormatSet;         // wanted extensions as comma text, each with its dot
    // The size the views preload every picture at (0: none). The full scan's readers make that
    // bitmap while they have the file at hand, before the picture reaches the views, so the
    // views find it cached instead of queueing its load behind the scan.
    int32_t PreloadSize = 0;

    // Folder, tag, recursion and format set (exact comparisons).
    bool Equals(const TScanSettings& other) const;
};

// A listener that forwards a source's notices to handlers (an image view registers one with the
// source of its folder). Handlers left empty ignore their notice.
class TImageSourceListener : public IImageSourceListener {
public:
    using TImagesEvent = std::function<void(const TAbstractImageList& images)>;
    using TClearedEvent = std::function<void(TImageSource* source)>;

    void ImagesAdded(const TAbstractImageList& images) override;
    void ImagesRemoved(const TAbstractImageList& images) override;
    void ImagesChanged(const TAbstractImageList& images) override;
    void SourceCleared(TImageSource* source) override;

    TImagesEvent OnImagesAdded;
    TImagesEvent OnImagesRemoved;
    TImagesEvent OnImagesChanged;
    TClearedEvent OnSourceCleared;
};

// A list that shows pictures it does not own: the pending changes, and the batches handed to
// listeners. It never frees its items.
class TImageRefList : public TISImageList {
public:
    TImageRefList() = default;
    ~TImageRefList() override;
    // Appends the picture unless the list already holds that very object.
    void AddRef(TAbstractImage* image);
    bool ContainsRef(const TAbstractImage* image) const;
    // Forgets every item (nothing is freed).
    void ClearRefs();
    // Forgets the items the predicate names.
    void RemoveRefsIf(const std::function<bool(const TAbstractImage*)>& predicate);
};

// Scan threads of an image source.
class TScanHDThread2 : public TScanHDThread {
public:
    explicit TScanHDThread2(const QByteArray& name) : TScanHDThread(name) {}

    TImageSource* Source = nullptr;
    bool KeywordsNeeded = false;
    int32_t PreloadSize = 0; // see TScanSettings
    TScanSettings::TFilterEvent OnFilter;
};

// The full scan: the listing collects the files' names (it reads no file), then the source reads
// them (AddFoundFiles) on every core, each folder's files in the order of their names.
class TScanHDThread_IS : public TScanHDThread2 {
public:
    explicit TScanHDThread_IS(const QByteArray& name);

    // A file the listing found: full name and date (0: the readers read it). Scan thread only.
    void Found(const QString& fileName, double date) { FoundFiles.emplace_back(fileName, date); }

protected:
    void ScanDone() override;

private:
    std::vector<std::pair<QString, double>> FoundFiles;
};

// The rescan: lists the folder again and compares the listing with the source's pictures.
class TDeltaScanHDThread_IS : public TScanHDThread2 {
public:
    explicit TDeltaScanHDThread_IS(const QByteArray& name);

    TScanSettings Settings;                 // its own copy
    std::atomic<bool> Changed{false};       // something was reported
    TISImageList* SourceImages = nullptr;   // the source's Images, not owned

protected:
    void ScanDone() override;

private:
    void AddNewFiles(const std::vector<std::pair<QString, double>>& files);
};

class TImageSource {
public:
    // Makes the window and the lists and starts the scan of the settings' folder. Main thread.
    explicit TImageSource(const TScanSettings& settings);
    // Stops the scans and waits for every thread that works for the source, then frees the
    // pictures (pending ones included).
    ~TImageSource();
    TImageSource(const TImageSource&) = delete;
    TImageSource& operator=(const TImageSource&) = delete;

    // Ignored when the listener is registered already.
    void AddListener(const std::shared_ptr<IImageSourceListener>& listener);
    void RemoveListener(const IImageSourceListener* listener);
    bool HasListeners() const;
    int ListenerCount() const;

    // The picture list with Lock held; UnlockImages releases it.
    TISImageList& LockImages();
    void UnlockImages();
    // Clones of the pictures the filter accepts (all without one), taken under Lock.
    std::unique_ptr<TAbstractImageList> CopyImages(const TAbstractImageList::TImageFilter& filter,
                                                   intptr_t userValue);
    // A full scan runs or found pictures wait for the next dispatch.
    bool IsScanning();
    // See the unit's description; main thread. The scan thread is named
    // "TImageSource.StartDirectoryScan".
    void StartDirectoryScan(const TScanSettings& settings, bool force);
    // A requester that shares the source while its full scan runs hears of that scan's end too
    // (after the handler of the scan's own starter); otherwise it would wait for ever. Ignored
    // when no full scan runs. Main thread.
    void JoinScan(const TScanSettings::TScanDoneEvent& onScanDone);
    // Tells every listener SourceCleared, then frees the pictures.
    void ClearForListeners();
    // Reports the pending changes to the listeners (the directory server's timer). Main thread.
    void DispatchChanges();

    // Pauses (or resumes) the reaction to the watcher's notices; a notice that came meanwhile
    // runs its rescan on resume. Main thread.
    void SetWatcherSuspended(bool suspended);
    bool IsWatcherSuspended() const { return m_watcherSuspended; }
    // Stops the scans, the rescan and the watcher and waits for them (before the folder is
    // renamed). The list stays as it is and is incomplete until the next StartDirectoryScan.
    void StopAndWait();

    const TScanSettings& GetSettings() const { return Settings; }
    bool IsScanComplete() const { return ScanComplete; }
    bool IsRescanPending() const { return RescanPending; }
    bool HasWatcher() const { return Watcher != nullptr; }
    bool IsRescanning() const { return DeltaScan != nullptr; }
    QObject* GetWindow() const { return Window.get(); }
    TImageServer* GetServer() const { return Server; }

    // Called by the full scan with the picture files it listed, in the scan thread: reads them on
    // every core (each file once: its date, size, keywords and metadata, and the thumbnail of
    // Settings' PreloadSize) and adds them to the pending pictures in the order given. Returns
    // when all are read or the scan was stopped.
    void AddFoundFiles(TScanHDThread* sender, std::vector<std::pair<QString, double>> files);

    // Message 2025 (main thread).
    void WndProc();

private:
    friend class TDeltaScanHDThread_IS;

    void StopScans();
    void RestartWatcher();
    void ScanThreadDone(TWOCThread* sender);
    void DeltaScanDone(TWOCThread* sender);
    // Frees the pictures of the list; the pending changes that name them are dropped. Lock held.
    void ClearImagesLocked();
    // Remembers a thread that works for the source, so the destructor can wait for it.
    void TrackThread(TWOCThread* thread);
    // Appends a picture to the pending additions unless the list or the pending additions hold
    // its file already (case-sensitive). Lock held. False when it was refused.
    bool AddPendingLocked(std::unique_ptr<TISImage> image);
    // A picture of the file with its size and keywords out of one read of the file.
    std::unique_ptr<TISImage> MakeImage(const QString& fileName, double date, const TPhotoFileFacts& facts) const;
    void PostChanged();

    std::recursive_mutex Lock;
    TScanSettings::TScanDoneEvent OnScanDone;
    std::vector<TScanSettings::TScanDoneEvent> JoinedScanDone; // requesters that joined the running scan
    TScanSettings Settings;
    std::unique_ptr<QObject> Window;
    std::vector<std::unique_ptr<TISImage>> PendingAdded;
    TImageRefList PendingChanged;
    TImageRefList PendingRemoved;
    TDirWatcherThread* Watcher = nullptr;
    TDeltaScanHDThread_IS* DeltaScan = nullptr;
    TScanHDThread_IS* Scan = nullptr;
    bool ScanComplete = false;
    bool RescanPending = false;
    TISImageList Images;
    TImageSourceListenerList Listeners;

    TImageServer* Server = nullptr;
    QSet<QString> KnownFiles; // file names of Images and PendingAdded
    std::vector<QPointer<TWOCThread>> Threads;
    bool m_watcherSuspended = false;
    bool m_changeWhileSuspended = false;
};

using TImageSourceList = std::vector<std::unique_ptr<TImageSource>>;

} // namespace woc
