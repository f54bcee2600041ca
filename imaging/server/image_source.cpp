#include "imaging/server/image_source.h"

#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/progress.h"
#include "foundation/messages/messages.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/meta_data_source.h"

#include <QCollator>
#include <QEvent>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <thread>

namespace woc {

namespace {

// The source's hidden window: it receives message 2025 in the main thread.
class TImageSourceWindow : public QObject {
public:
    explicit TImageSourceWindow(TImageSource* source) : m_source(source)
    {
        setObjectName(QStringLiteral("TImageSource.Window"));
    }

protected:
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kImageSourceChangedMessage)) {
            m_source->WndProc();
            return true;
        }
        return QObject::event(e);
    }

private:
    TImageSource* m_source;
};

// The picture's size from the image utility; zeros when it cannot be read.
bool ReadImageSize(TAbstractImage& image, const QString& fileName)
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool ok = false;
    try {
        ok = GetImageUtils().GetImageFileSize(fileName, width, height, bitsPerPixel);
    } catch (const std::exception&) {
        ok = false;
    }
    image.Width = ok ? width : 0;
    image.Height = ok ? height : 0;
    image.BitsPerPixel = ok ? bitsPerPixel : 0;
    return ok;
}

const QString& FileNameOf(const TAbstractImage* image)
{
    static const QString none;
    const auto* file = dynamic_cast<const TAbstractFileImage*>(image);
    return file ? file->GetFileName() : none;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TScanSettings

bool TScanSettings::Equals(const TScanSettings& other) const
{
    return Folder == other.Folder && SettingsTag == other.SettingsTag && Recursive == other.Recursive &&
           FormatSet == other.FormatSet;
}

// ---------------------------------------------------------------------------------------------
// TImageSourceListener

void TImageSourceListener::ImagesAdded(const TAbstractImageList& images)
{
    if (OnImagesAdded)
        OnImagesAdded(images);
}

void TImageSourceListener::ImagesRemoved(const TAbstractImageList& images)
{
    if (OnImagesRemoved)
        OnImagesRemoved(images);
}

void TImageSourceListener::ImagesChanged(const TAbstractImageList& images)
{
    if (OnImagesChanged)
        OnImagesChanged(images);
}

void TImageSourceListener::SourceCleared(TImageSource* source)
{
    if (OnSourceCleared)
        OnSourceCleared(source);
}

// ---------------------------------------------------------------------------------------------
// TImageRefList

TImageRefList::~TImageRefList()
{
    ClearRefs();
}

void TImageRefList::AddRef(TAbstractImage* image)
{
    if (image && !ContainsRef(image))
        Items.emplace_back(image);
}

bool TImageRefList::ContainsRef(const TAbstractImage* image) const
{
    return std::any_of(Items.cbegin(), Items.cend(), [image](const auto& item) { return item.get() == image; });
}

void TImageRefList::ClearRefs()
{
    for (auto& item : Items)
        static_cast<void>(item.release());
    Items.clear();
}

void TImageRefList::RemoveRefsIf(const std::function<bool(const TAbstractImage*)>& predicate)
{
    for (auto& item : Items)
        if (predicate(item.get()))
            static_cast<void>(item.release());
    std::erase_if(Items, [](const auto& item) { return !item; });
}

// ---------------------------------------------------------------------------------------------
// Scan threads

TScanHDThread_IS::TScanHDThread_IS(const QByteArray& name) : TScanHDThread2(name)
{
    ProgressShare = 20;
    LogMessage("ScanThread was created");
}

void TScanHDThread_IS::ScanDone()
{
    if (Source && !Terminated())
        Source->AddFoundFiles(this, std::move(FoundFiles));
    FoundFiles.clear();
    TScanHDThread2::ScanDone();
}

TDeltaScanHDThread_IS::TDeltaScanHDThread_IS(const QByteArray& name) : TScanHDThread2(name)
{
    SetPriority(QThread::LowPriority);
    PostEndProgress = true;
    SetFreeOnTerminate(true);
    LogMessage("DeltaScanThread was created");
}

void TDeltaScanHDThread_IS::ScanDone()
{
    TScanHDThread::ScanDone();
    TImageSource* source = Source;
    // A rescan that was stopped may not have listed everything: an empty or short listing then
    // says nothing about what was removed.
    if (!source || !SourceImages || Terminated())
        return;

    QStringList dropFromCache;
    std::vector<std::pair<QString, double>> newFiles;
    {
        std::lock_guard guard(source->Lock);
        Changed = false;
        const TFileList& files = GetFiles();
        if (files.Count() == 0) {
            for (int i = 0; i < SourceImages->Count(); ++i) {
                source->PendingRemoved.AddRef(SourceImages->GetItem(i));
                Changed = true;
            }
            return;
        }

        QHash<QString, int> listed;
        listed.reserve(files.Count());
        for (int i = 0; i < files.Count(); ++i)
            listed.insert(files.GetString(i), i);
        std::vector<bool> known(static_cast<size_t>(files.Count()), false);

        for (int i = 0; i < SourceImages->Count() && !Terminated(); ++i) {
            auto* image = dynamic_cast<TAbstractFileImage*>(SourceImages->GetItem(i));
            if (!image)
                continue;
            const auto found = listed.constFind(image->GetFileName());
            if (found == listed.cend()) {
                source->PendingRemoved.AddRef(image);
                Changed = true;
                continue;
            }
            known[static_cast<size_t>(found.value())] = true;
            const double date = files.GetDate(found.value());
            if (date != image->GetFileDate()) {
                source->PendingChanged.AddRef(image);
                image->SetFileDate(date);
                ReadImageSize(*image, image->GetFileName());
                dropFromCache << image->GetFileName();
                Changed = true;
            }
        }
        if (!Terminated())
            for (int i = 0; i < files.Count(); ++i)
                if (!known[static_cast<size_t>(i)] && !source->KnownFiles.contains(files.GetString(i)))
                    newFiles.emplace_back(files.GetString(i), files.GetDate(i));
    }

    // The caches take locks of their own: never while the source's lock is held.
    if (TImageServer* server = source->Server)
        for (const QString& file : dropFromCache)
            server->RemoveCachedImage(file);
    AddNewFiles(newFiles);
}

void TDeltaScanHDThread_IS::AddNewFiles(const std::vector<std::pair<QString, double>>& files)
{
    TImageSource* source = Source;
    const size_t n = files.size();
    size_t k = 0;
    for (const auto& [path, date] : files) {
        if (Terminated())
            break;
        ++k;
        if (ShowProgress) {
            QPointer<TDeltaScanHDThread_IS> self(this);
            PostAppProgress(kScanProgressKind, QByteArray(),
                            [self](QObject*) {
                                if (self)
                                    self->StopScan();
                            },
                            static_cast<float>((20.0 + 60.0 * static_cast<double>(k) / static_cast<double>(n)) / 100.0));
        }

        // The file is read once, without the lock: views and the dispatch go on meanwhile.
        const TPhotoFileFacts facts = ReadPhotoFileFacts(path);
        if (!facts.SizeRead)
            continue;
        // Keywords are loaded before the picture reaches the main thread.
        std::unique_ptr<TISImage> image = source->MakeImage(path, date, facts);
        bool accept = true;
        if (OnFilter && !Terminated())
            OnFilter(*image, accept);
        if (!accept)
            continue;
        {
            std::lock_guard guard(source->Lock);
            if (Terminated())
                break;
            if (!source->AddPendingLocked(std::move(image)))
                continue;
            Changed = true;
        }
        GetMetaDataSource()->GetMetaData(path, true, false, &facts);
    }
}

// ---------------------------------------------------------------------------------------------
// TImageSource

TImageSource::TImageSource(const TScanSettings& settings)
    : Window(std::make_unique<TImageSourceWindow>(this)), Server(GetImageServer())
{
    StartDirectoryScan(settings, false);
}

TImageSource::~TImageSource()
{
    {
        std::lock_guard guard(Lock);
        StopScans();
    }
    FreeThread(DeltaScan, true);
    FreeThread(Watcher, true);
    // The full scan was let go without waiting, and earlier scans may still be on their way
    // out: none of them may touch the source after this.
    for (const QPointer<TWOCThread>& thread : Threads) {
        if (!thread)
            continue;
        thread->SetOnTerminate(nullptr);
        thread->Terminate();
        thread->WaitFor();
    }
    Threads.clear();
    Window.reset();
    std::lock_guard guard(Lock);
    PendingChanged.ClearRefs();
    PendingRemoved.ClearRefs();
    Images.Clear();
    PendingAdded.clear();
    KnownFiles.clear();
}

void TImageSource::AddListener(const std::shared_ptr<IImageSourceListener>& listener)
{
    if (!listener)
        return;
    std::lock_guard guard(Lock);
    for (const auto& known : Listeners)
        if (known.get() == listener.get())
            return;
    Listeners.push_back(listener);
}

void TImageSource::RemoveListener(const IImageSourceListener* listener)
{
    std::lock_guard guard(Lock);
    std::erase_if(Listeners, [listener](const auto& known) { return known.get() == listener; });
}

bool TImageSource::HasListeners() const
{
    return !Listeners.empty();
}

int TImageSource::ListenerCount() const
{
    return static_cast<int>(Listeners.size());
}

TISImageList& TImageSource::LockImages()
{
    Lock.lock();
    return Images;
}

void TImageSource::UnlockImages()
{
    Lock.unlock();
}

std::unique_ptr<TAbstractImageList> TImageSource::CopyImages(const TAbstractImageList::TImageFilter& filter,
                                                             intptr_t userValue)
{
    std::lock_guard guard(Lock);
    return Images.CopyFiltered(filter, userValue);
}

bool TImageSource::IsScanning()
{
    std::lock_guard guard(Lock);
    return Scan != nullptr || !PendingAdded.empty();
}

void TImageSource::TrackThread(TWOCThread* thread)
{
    std::erase_if(Threads, [](const QPointer<TWOCThread>& known) { return known.isNull(); });
    Threads.emplace_back(thread);
}

void TImageSource::StopScans()
{
    // The full scan reports nothing more (its end handler goes); the rescan is asked to stop.
    if (Scan)
        FreeThread(Scan, false);
    if (DeltaScan)
        DeltaScan->Terminate();
}

void TImageSource::RestartWatcher()
{
    if (DeltaScan)
        FreeThread(DeltaScan, false);
    if (Watcher)
        FreeThread(Watcher, false);
    Watcher = CreateWOCThread<TDirWatcherThread>(Window.get(), kImageSourceChangedMessage, Settings.Folder,
                                                 Settings.Recursive, kImageSourceNotifyFilter, nullptr,
                                                 QByteArray("TImageSource.DirWatcherThread"));
}

void TImageSource::StartDirectoryScan(const TScanSettings& settings, bool force)
{
    std::lock_guard guard(Lock);
    StopScans();

    if (settings.Equals(Settings) && ScanComplete && !force) {
        Settings = settings;
        RestartWatcher();
        if (settings.OnScanDone)
            settings.OnScanDone(this);
        return;
    }

    Settings = settings;
    RestartWatcher();
    OnScanDone = settings.OnScanDone;

    auto* scan = CreateWOCThread<TScanHDThread_IS>(QByteArray("TImageSource.StartDirectoryScan"));
    // The listing has just filed the file's full name: the source shares that text rather than
    // holding a second copy of every name of a large folder.
    scan->OnFileFound = [scan](const QString& folder, const QString& name, int64_t, double date) {
        const TFileList& listed = scan->GetFiles();
        const QString* path = listed.Count() > 0 ? &listed.GetString(listed.Count() - 1) : nullptr;
        const bool same = path && path->size() == folder.size() + name.size() && path->startsWith(folder) &&
                          path->endsWith(name);
        scan->Found(same ? *path : folder + name, date);
    };
    scan->OnFilter = settings.OnFilter;
    scan->KeywordsNeeded = settings.KeywordsNeeded;
    scan->PreloadSize = settings.PreloadSize;
    scan->StatFiles = false; // each reader reads its file's date
    scan->PostEndProgress = false;
    scan->Source = this;
    scan->RootFolder = settings.Folder;
    scan->Recursive = settings.Recursive;
    scan->SetExtensions(settings.FormatSet);
    scan->SetPriority(QThread::NormalPriority);
    scan->SetOnTerminate([this](TWOCThread* sender) { ScanThreadDone(sender); });
    scan->SetFreeOnTerminate(true);
    scan->SetShowProgress(false);
    ScanComplete = false;
    StartStopwatch();
    Scan = scan;
    TrackThread(scan);
    scan->Resume();
}

bool TImageSource::AddPendingLocked(std::unique_ptr<TISImage> image)
{
    const QString& fileName = image->GetFileName();
    if (KnownFiles.contains(fileName))
        return false;
    KnownFiles.insert(fileName);
    PendingAdded.push_back(std::move(image));
    return true;
}

void TImageSource::JoinScan(const TScanSettings::TScanDoneEvent& onScanDone)
{
    std::lock_guard guard(Lock);
    if (Scan != nullptr && onScanDone)
        JoinedScanDone.push_back(onScanDone);
}

std::unique_ptr<TISImage> TImageSource::MakeImage(const QString& fileName, double date,
                                                   const TPhotoFileFacts& facts) const
{
    auto image = std::make_unique<TISImage>(Server);
    image->SetFileName(fileName);
    image->SetFileDate(date);
    // The keywords the file holds, as LoadKeywords reads them.
    image->Keywords = std::make_shared<TKeywords>();
    image->Keywords->FileKeywords = facts.FileKeywords;
    // A picture whose size cannot be read has size 0.
    image->Width = facts.Width;
    image->Height = facts.Height;
    image->BitsPerPixel = facts.BitsPerPixel;
    return image;
}

void TImageSource::AddFoundFiles(TScanHDThread* sender, std::vector<std::pair<QString, double>> files)
{
    // The grid shows a folder's pictures by name: read them in that order, so that the first
    // screen is read first. A folder's files stay before those of its subfolders.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto folderLength = [](const QString& path) { return path.lastIndexOf(u'/') + 1; };
    for (auto first = files.begin(); first != files.end();) {
        const QStringView folder = QStringView(first->first).left(folderLength(first->first));
        auto last = std::find_if(first, files.end(), [&](const auto& file) {
            return QStringView(file.first).left(folderLength(file.first)) != folder;
        });
        const qsizetype skip = folder.size();
        std::stable_sort(first, last, [&](const auto& a, const auto& b) {
            return collator.compare(QStringView(a.first).mid(skip), QStringView(b.first).mid(skip)) < 0;
        });
        first = last;
    }

    // Each file is read once (size, keywords and metadata) by one of the workers; the pictures
    // join the pending list in the order of `files` as soon as all before them are read.
    struct TRead {
        std::unique_ptr<TISImage> Image;
        bool Done = false;
    };
    const size_t count = files.size();
    std::vector<TRead> reads(count);
    std::atomic<size_t> next{0};
    std::mutex publishLock; // guards `reads`' Done flags, `published` and `handOver`; keeps the order
    size_t published = 0;
    size_t handOver = 1; // the count of published pictures that goes to the views at once
    const auto stopped = [sender] { return sender && sender->Terminated(); };
    const auto* scan = dynamic_cast<const TScanHDThread2*>(sender);
    const int32_t preloadSize = scan != nullptr && Server != nullptr ? scan->PreloadSize : 0;

    // Moves the read pictures that all before them are read into the pending list. Called with
    // publishLock held. The main thread holds the source's lock while the views take a hand-over
    // (they regroup then): a reader does not wait for it but goes on reading, and the next one
    // that finishes, or the end of the scan, publishes what it left.
    const auto publish = [&](bool wait) {
        if (published >= count || !reads[published].Done)
            return;
        std::unique_lock guard(Lock, std::defer_lock);
        if (wait)
            guard.lock();
        else if (!guard.try_lock())
            return;
        // A scan that was let go adds nothing more: the list may already belong to a new scan.
        for (; published < count && reads[published].Done; ++published)
            if (reads[published].Image && !stopped())
                AddPendingLocked(std::move(reads[published].Image));
        // The first pictures go to the views at once rather than with the next tick of the
        // directory server's timer: the first screen waits for them. So do the following ones
        // each time their count doubled, which keeps the hand-overs few (each costs the views a
        // regrouping) while the screen fills at the pace of the reads. The call is dropped
        // when the source (its window) is gone first.
        if (published >= handOver && !stopped()) {
            handOver = published * 2;
            PostCall(Window.get(), [this] { DispatchChanges(); });
        }
    };

    const auto work = [&] {
        for (size_t i = next++; i < count && !stopped(); i = next++) {
            const QString& fileName = files[i].first;
            std::unique_ptr<TISImage> image;
            try {
                // The read of the file's metadata brings the picture the views preload too, where
                // that one is made from the file straight away (a thumbnail).
                const int32_t fittedEdge = preloadSize > 0 ? Server->FittedEdgeFor(fileName, preloadSize) : 0;
                const TPhotoFileFacts facts = ReadPhotoFileFacts(fileName, fittedEdge);
                const double date = facts.Stamp.Time;
                image = MakeImage(fileName, date, facts);
                GetMetaDataSource()->GetValidMetaData(fileName, true, date, facts);
                if (preloadSize > 0 && facts.SizeRead && !stopped()
                    && !Server->StoreFitted(fileName, preloadSize, facts.Fitted, facts.Stamp))
                    Server->LoadNow(fileName, preloadSize);
            } catch (const std::exception& error) {
                LogMessage(QByteArray("Reading a found picture failed: ") + error.what());
            }
            std::lock_guard order(publishLock);
            reads[i].Image = std::move(image);
            reads[i].Done = true;
            publish(false);
        }
    };

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = std::min<size_t>(cores, count) > 0 ? std::min<size_t>(cores, count) - 1 : 0;
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t)
        workers.emplace_back(work);
    work();
    for (auto& worker : workers)
        worker.join();
    std::lock_guard order(publishLock);
    publish(true);
}

void TImageSource::ClearImagesLocked()
{
    PendingChanged.ClearRefs();
    PendingRemoved.ClearRefs();
    Images.Clear();
    KnownFiles.clear();
    for (const auto& image : PendingAdded)
        KnownFiles.insert(image->GetFileName());
}

void TImageSource::ClearForListeners()
{
    std::lock_guard guard(Lock);
    const TImageSourceListenerList listeners = Listeners;
    for (const auto& listener : listeners)
        listener->SourceCleared(this);
    ClearImagesLocked();
}

void TImageSource::ScanThreadDone(TWOCThread* sender)
{
    std::vector<TScanSettings::TScanDoneEvent> joined;
    {
        std::lock_guard guard(Lock);
        joined.swap(JoinedScanDone);
        if (sender->Terminated()) {
            ClearImagesLocked();
            ScanComplete = false;
        } else {
            ScanComplete = true;
            if (RescanPending)
                PostChanged();
        }
        RescanPending = false;
        if (Scan == sender)
            Scan = nullptr;
    }
    // The pictures read since the last hand-over go to the views now, not with the directory
    // server's next tick: the views see the scan's end only once they have every picture.
    if (!sender->Terminated())
        DispatchChanges();
    const TScanSettings::TScanDoneEvent onScanDone = OnScanDone;
    if (onScanDone)
        onScanDone(this);
    for (const auto& handler : joined)
        handler(this);
    GetMetaDataSource()->Compact();
}

void TImageSource::PostChanged()
{
    PostWOCMessage(Window.get(), kImageSourceChangedMessage, 0, 0);
}

void TImageSource::WndProc()
{
    if (m_watcherSuspended) {
        m_changeWhileSuspended = true;
        return;
    }
    if (DeltaScan || !ScanComplete) {
        RescanPending = true;
        return;
    }
    auto* scan = CreateWOCThread<TDeltaScanHDThread_IS>(QByteArray("TImageSource.WndProc"));
    scan->Source = this;
    scan->SourceImages = &Images;
    scan->Settings = Settings;
    scan->RootFolder = Settings.Folder;
    scan->Recursive = Settings.Recursive;
    scan->OnFilter = Settings.OnFilter;
    scan->KeywordsNeeded = Settings.KeywordsNeeded;
    scan->SetExtensions(Settings.FormatSet);
    ScanComplete = false;
    scan->SetOnTerminate([this](TWOCThread* sender) { DeltaScanDone(sender); });
    DeltaScan = scan;
    TrackThread(scan);
    scan->Resume();
}

void TImageSource::DeltaScanDone(TWOCThread* sender)
{
    auto* scan = static_cast<TDeltaScanHDThread_IS*>(sender);
    if (DeltaScan == scan)
        DeltaScan = nullptr;
    ScanComplete = !scan->Terminated();
    if (!scan->Changed.load())
        PostAppProgress(kScanProgressEndKind, QByteArray(), {}, 0);
    if (RescanPending) {
        RescanPending = false;
        PostChanged();
    }
}

void TImageSource::DispatchChanges()
{
    std::lock_guard guard(Lock);
    if (!PendingAdded.empty()) {
        TImageRefList added;
        for (auto& image : PendingAdded) {
            added.AddRef(image.get());
            Images.Add(std::move(image));
        }
        PendingAdded.clear();
        const TImageSourceListenerList listeners = Listeners;
        for (const auto& listener : listeners)
            listener->ImagesAdded(added);
    }
    if (PendingChanged.Count() > 0) {
        const TImageSourceListenerList listeners = Listeners;
        for (const auto& listener : listeners)
            listener->ImagesChanged(PendingChanged);
        PendingChanged.ClearRefs();
    }
    if (PendingRemoved.Count() > 0) {
        const TImageSourceListenerList listeners = Listeners;
        for (const auto& listener : listeners)
            listener->ImagesRemoved(PendingRemoved);
        for (int i = 0; i < PendingRemoved.Count(); ++i) {
            const TAbstractImage* removed = PendingRemoved.GetItem(i);
            for (int j = 0; j < Images.Count(); ++j) {
                if (Images.GetItem(j) != removed)
                    continue;
                KnownFiles.remove(FileNameOf(removed));
                PendingChanged.RemoveRefsIf([removed](const TAbstractImage* item) { return item == removed; });
                Images.Delete(j);
                break;
            }
        }
        PendingRemoved.ClearRefs();
    }
}

void TImageSource::SetWatcherSuspended(bool suspended)
{
    if (m_watcherSuspended == suspended)
        return;
    m_watcherSuspended = suspended;
    if (!suspended && m_changeWhileSuspended) {
        m_changeWhileSuspended = false;
        PostChanged();
    }
}

void TImageSource::StopAndWait()
{
    {
        std::lock_guard guard(Lock);
        StopScans();
    }
    FreeThread(DeltaScan, true);
    FreeThread(Watcher, true);
    for (const QPointer<TWOCThread>& thread : Threads) {
        if (!thread)
            continue;
        thread->SetOnTerminate(nullptr);
        thread->Terminate();
        thread->WaitFor();
    }
    ScanComplete = false;
    RescanPending = false;
}

} // namespace woc
