#pragma once
// Bitmap caches of photo files and their preload threads.
//
// A fixed-size bitmap cache keeps photo files scaled to fit a square of its edge length, most
// recently used first, within a byte budget. A cache may be chained to a larger one (its source):
// a missing small bitmap is then shrunk from the large one instead of decoding the file again.
// A cache without a source may keep a second, larger size class with its own budget.
//
// Each preload cache owns a thread with four first-in first-out queues (priority 0 lowest to 3
// highest). Before it decodes, the thread asks the requester whether the bitmap is still wanted
// (message 9260, a call into the main thread that the thread waits for) and, once the bitmap is
// in the cache, tells it so (message 9261, posted without waiting). The running thread takes
// the files of a batch in one call into the main thread, where the requesters are asked; the
// thumbnail cache (the one with a source) loads one file per core side by side on helper
// threads. The threads of two chained caches are buddies: the one whose work in hand has the
// lower priority waits for the other.
//
// Bitmaps are handed out as QImage values: a caller's copy stays valid when the cache trims the
// entry meanwhile, from whatever thread. Locks are taken in the order: a cache's Lock, its
// LinkLock, its source cache's Lock.

#include "foundation/messages/message_numbers.h"
#include "foundation/threads/woc_thread.h"
#include "imaging/server/file_stamp.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace woc {

// kPreloadQueryMessage (9260) is sent to a requester: is the bitmap still wanted? wParam = the
// request's RequesterParam, lParam = the address of a TPreloadQuery. The answer 1 means yes,
// anything else no. kPreloadReadyMessage (9261) is posted to a requester: the bitmap is now in
// the cache. wParam = RequesterParam, lParam = RequesterTag.

// The record that message 9260 points at.
struct TPreloadQuery {
    int32_t RequesterTag = 0;
    uint8_t Urgent = 0;
    // Set for a request that is not urgent and whose load decodes the picture file itself (a
    // preview, not a thumbnail): such a load is worth its time and memory only while what asked
    // for it is shown or about to be, not for every picture a fast scroll passed.
    uint8_t NearOnly = 0;
};

// The requesting side (the picture views). A view answers 9260 with 1 while the request is still
// wanted (its tag is not older than the view's current generation; for an urgent request, the
// view is neither closing nor busy and the cell is still visible; for a near-only one, the cell
// lies within a screen of what the view shows), and on 9261 marks the cell's picture as loaded
// and repaints it (ignoring tags of an older generation).
class IPreloadRequester {
public:
    virtual ~IPreloadRequester() = default;
    virtual bool IsPreloadWanted(intptr_t requesterParam, const TPreloadQuery& query) = 0;
    virtual void PreloadReady(intptr_t requesterParam, int32_t requesterTag) = 0;
};

// For the requester's event(): when the event is message 9260 or 9261, lets the requester handle
// it (storing the answer of 9260 as the message result) and returns true.
bool DispatchPreloadMessage(QEvent* event, IPreloadRequester& requester);

// ---------------------------------------------------------------------------------------------
// Cache entries

class TCacheEntry {
public:
    virtual ~TCacheEntry() = default;

    // Replaces the bitmap and charges width x 3 x height bytes for it.
    void SetBitmap(const QImage& bitmap);
    // Keeps the bitmap as a JPEG file instead (a thumbnail packs to a tenth or less) and charges
    // the packed bytes; the bitmap as it is when it cannot be packed.
    void SetPackedBitmap(const QImage& bitmap);
    // The bitmap, decoded from the packed form when the entry is packed.
    QImage GetBitmap() const;
    // The size class the entry counts against (the plain entry: the one class there is).
    virtual bool InLargeClass() const { return false; }

    QImage Bitmap;        // 24-bit; null while the entry is packed
    QByteArray Packed;    // the JPEG file of a packed entry
    QSize BitmapSize;     // of the bitmap, packed or not
    int64_t ByteSize = 0; // width x 3 x height, or the packed bytes
};

class TFSBMCacheEntry : public TCacheEntry {
public:
    bool InLargeClass() const override { return Large; }

    bool NeedsCheck = false; // compare the file on disk with the stamp before trusting the entry
    QString FileName;        // full path; the key
    uint32_t NameKey = 0;    // HashFileNameTail of FileName; 0 matches every name
    int64_t FileSize = 0;    // stamp at load time
    double FileTime = 0;     // stamp at load time, compared only for equality
    bool Large = false;      // size class: false = EdgeSize, true = LargeEdgeSize
};

// What a cache holds, for inspection (most recently used first).
struct TCacheEntryInfo {
    QString FileName;
    bool Large = false;
    int64_t ByteSize = 0;
    int Width = 0;
    int Height = 0;
};

// ---------------------------------------------------------------------------------------------
// Caches

// A budgeted most-recently-used list of entries. Every public operation takes Lock.
class TAbstractCache {
public:
    explicit TAbstractCache(int64_t budget = 0);
    virtual ~TAbstractCache();
    TAbstractCache(const TAbstractCache&) = delete;
    TAbstractCache& operator=(const TAbstractCache&) = delete;

    // Brings the entries within the budget; the newest entry always stays.
    virtual void Trim();
    // Writes queue statistics to the log (nothing here).
    virtual void LogState();
    // Drops every entry.
    virtual void Clear();

    void SetBudget(int64_t budget);
    int64_t GetBudget() const { return Budget.load(); }
    int64_t TotalBytes() const;
    int64_t BytesOfClass(bool large) const;
    int Count() const;

protected:
    using TEntryList = std::list<std::unique_ptr<TCacheEntry>>;

    // The following need Lock held.
    void InsertFront(std::unique_ptr<TCacheEntry> entry);
    TEntryList::iterator DeleteEntry(TEntryList::iterator it);
    void MoveToFront(TEntryList::iterator it);
    // Deletes the least recently used entry of the class, never the newest entry; false when
    // there is none to delete.
    bool DeleteLastOfClass(bool large);
    // Told of each entry that joins or leaves the list (and of the list emptied), for a
    // derived cache's index.
    virtual void EntryInserted(TEntryList::iterator /*it*/) {}
    virtual void EntryDeleting(TEntryList::iterator /*it*/) {}
    virtual void EntriesCleared() {}

    std::atomic<int64_t> Budget; // bytes for class-False entries (for a plain cache: all)
    TEntryList Entries;          // most recently used first
    mutable std::recursive_mutex Lock;

private:
    std::array<int64_t, 2> m_classBytes{0, 0};
};

// Bitmaps of photo files at a fixed edge length.
class TFixedSizeBitmapCache : public TAbstractCache {
public:
    TFixedSizeBitmapCache(int32_t edgeSize, int64_t budget);
    // Unlinks itself from its source and derived cache.
    ~TFixedSizeBitmapCache() override;

    void Trim() override;

    // The cached bitmap of the file in the class the size selects, loaded now when missing;
    // null when it cannot be made. With `entry`, a copy of the entry is returned as well.
    QImage GetBitmap(const QString& fileName, int32_t requestedSize, TFSBMCacheEntry* entry = nullptr);
    // Makes the entry GetBitmap would hand out, without handing one out (a packed entry is not
    // decoded): the preload thread's work. False when it cannot be made.
    bool Load(const QString& fileName, int32_t requestedSize);
    // The edge of the bitmap a load of the size makes straight from the file (LoadFitted's
    // square); 0 when it is made otherwise (of the large class, or shrunk from the source cache,
    // which holds the file).
    int32_t FittedEdgeFor(const QString& fileName, int32_t requestedSize);
    // Files the bitmap a load of the size would make, made already by a caller that read the
    // file for more than this (the picture fitted into FittedEdgeFor's square), with the stamp
    // the file had before it was read. Nothing when an entry of the class is there. False when
    // the bitmap is null.
    bool StoreFitted(const QString& fileName, int32_t requestedSize, const QImage& fitted, const TFileStamp& stamp);
    // Cache hit only; a hit moves to the front.
    QImage Lookup(const QString& fileName, bool large, TFSBMCacheEntry* entry = nullptr);
    // An entry of the selected class exists, or, for class False, one of class True.
    bool Contains(const QString& fileName, int32_t requestedSize);
    // Drops the file's entries of both classes.
    void RemoveFile(const QString& fileName);
    // The next lookup of each entry compares the file on disk with its stamp.
    void MarkAllForCheck();

    // Store the value; a changed value clears the cache.
    void SetEdgeSize(int32_t edgeSize);
    void SetLargeEdgeSize(int32_t edgeSize);
    int32_t GetEdgeSize() const { return EdgeSize.load(); }
    int32_t GetLargeEdgeSize() const { return LargeEdgeSize.load(); }
    void SetLargeBudget(int64_t budget);
    int64_t GetLargeBudget() const { return LargeBudget.load(); }
    // Class-False bitmaps made from now on are kept JPEG-packed: the cache of thousands of
    // thumbnails then costs a fraction of their pixels. A look-up hands out a decoded copy; the
    // copies of the entries looked up last are kept (see SetUnpackedBudget), so a screen of
    // thumbnails painted frame after frame is decoded once, not at every frame.
    void SetPackSmallBitmaps(bool pack) { PackSmall.store(pack); }
    bool GetPackSmallBitmaps() const { return PackSmall.load(); }
    // The bytes (width x 3 x height each) the kept decoded copies may take together; the least
    // recently looked-up copies go first. They are not charged to the budget: they are a
    // screenful, not a copy of the cache (8 MB: the 96-pixel thumbnails of a 4K screen, two
    // screens of a full-HD one).
    static constexpr int64_t kDefaultUnpackedBudget = int64_t(8) << 20;
    void SetUnpackedBudget(int64_t bytes);
    int64_t GetUnpackedBudget() const { return UnpackedBudget.load(); }
    int64_t UnpackedBytes() const;
    int UnpackedCount() const;

    // Links to the larger cache (and makes this its derived cache); none unlinks.
    void SetSourceCache(TFixedSizeBitmapCache* cache);
    void SetDerivedCache(TFixedSizeBitmapCache* cache);
    TFixedSizeBitmapCache* GetSourceCache() const;
    TFixedSizeBitmapCache* GetDerivedCache() const;

    // True when the requested size selects the large class: no source, the size exceeds
    // EdgeSize, and LargeEdgeSize is set and differs from EdgeSize.
    bool IsLargeClass(int32_t requestedSize) const;

    // Set when the cache is the only cache of the process (the one-resolution arrangement).
    void SetOneResolution(bool value) { OneResolution.store(value); }
    bool IsOneResolution() const { return OneResolution.load(); }

    // What the cache holds, most recently used first.
    std::vector<TCacheEntryInfo> GetEntries() const;

protected:
    enum TFindMode : int { fmSmall = 0, fmLarge = 1, fmBoth = 2 };
    struct TFound {
        bool HasSmall = false;
        bool HasLarge = false;
        TEntryList::iterator Small;
        TEntryList::iterator Large;
    };

    // The following need Lock held.
    // Finds the file's entries; entries whose stamp no longer matches the file are dropped.
    TFound FindEntries(const QString& fileName, TFindMode mode);
    bool FindEntry(const QString& fileName, bool large, TEntryList::iterator& found);
    QImage LookupLocked(const QString& fileName, bool large, TFSBMCacheEntry* entry);
    // The hit moves to the front; no bitmap is handed out.
    bool TouchLocked(const QString& fileName, bool large);
    bool ContainsLocked(const QString& fileName, int32_t requestedSize);
    std::unique_ptr<TFSBMCacheEntry> CreateEntry(const QString& fileName, int32_t requestedSize);

    // The bitmap stretched to fit a square of EdgeSize, side ratio kept.
    QImage ShrinkToEdge(const QImage& bitmap) const;

    // The entries by file name: a look-up takes the file's one or two entries instead of walking
    // a list of thousands on every painted cell.
    void EntryInserted(TEntryList::iterator it) override;
    void EntryDeleting(TEntryList::iterator it) override;
    void EntriesCleared() override;
    std::unordered_multimap<QString, TEntryList::iterator> ByName;

    // The entry's bitmap: the plain one, or the kept or a fresh decoded copy of a packed one.
    // Needs Lock held.
    QImage EntryBitmap(const TCacheEntry& entry);
    // Drops kept copies beyond the budget, or the entry's copy. Need Lock held.
    void TrimUnpacked(int64_t budget);
    void DropUnpacked(const TCacheEntry* entry);
    struct TUnpacked {
        const TCacheEntry* Entry; // identity only; the copy goes before the entry does
        QImage Bitmap;
    };
    std::list<TUnpacked> Unpacked; // most recently looked up first
    std::unordered_map<const TCacheEntry*, std::list<TUnpacked>::iterator> UnpackedIndex;
    int64_t UnpackedTotal = 0;
    std::atomic<int64_t> UnpackedBudget{kDefaultUnpackedBudget};

    TFixedSizeBitmapCache* SourceCache = nullptr;  // not owned
    TFixedSizeBitmapCache* DerivedCache = nullptr; // not owned
    mutable std::recursive_mutex LinkLock;         // guards the two links
    std::atomic<int32_t> EdgeSize;
    std::atomic<int32_t> LargeEdgeSize{0};         // 0 = no large class
    std::atomic<int64_t> LargeBudget{0};
    std::atomic<bool> OneResolution{false};
    std::atomic<bool> PackSmall{false};
};

class TPreloadFSBMThread;

// A fixed-size bitmap cache with a preload thread.
class TPreloadFSBMCache : public TFixedSizeBitmapCache {
public:
    // The preload thread starts at once unless `startThread` is false (then it never runs:
    // tests drive TakeNextWork themselves).
    TPreloadFSBMCache(int32_t edgeSize, int64_t budget, bool startThread = true);
    // Stops the thread and waits for it (serving its calls into the main thread meanwhile).
    ~TPreloadFSBMCache() override;

    // Writes one line per preload thread (this one's, then the buddy's) to the log.
    void LogState() override;
    // Drops every entry and empties the four queues (not the work in hand).
    void Clear() override;

    // True when the bitmap can be had at once (an entry of the class, a class-True entry for
    // class False, or the source cache holds it); otherwise, with `queueIfMissing`, queues a
    // request.
    bool IsCachedOrQueue(const QString& fileName, bool queueIfMissing, QObject* requester, intptr_t requesterParam,
                         int32_t requesterTag, int32_t requestedSize, uint8_t priority);
    // Queues a request (Urgent for priorities above 1) and wakes the thread.
    void Enqueue(const QString& fileName, QObject* requester, int32_t requestedSize, uint8_t priority,
                 intptr_t requesterParam, int32_t requesterTag);
    // Drops every queued and in-hand request of a file in the folder or below it (ignoring case).
    void RemoveFolderFromQueue(const QString& folder);
    // Makes the two caches' preload threads buddies.
    void LinkPreloadThreads(TPreloadFSBMCache* other);
    void PausePreload();
    void ResumePreload();

    // The entry points of the one-resolution arrangement; code 1 ("BC.PFSBMC.GBSCM" /
    // "BC.PFSBMC.IBCSCM") on a cache that is not in it.
    QImage GetBitmapOneResolution(const QString& fileName, int32_t requestedSize);
    bool IsCachedOneResolution(const QString& fileName, bool queueIfMissing, intptr_t requesterParam,
                               int32_t requesterTag, QObject* requester, int32_t requestedSize, uint8_t priority);

    TPreloadFSBMThread* GetPreloadThread() const { return PreloadThread; }

private:
    TPreloadFSBMThread* PreloadThread = nullptr; // owned
};

// ---------------------------------------------------------------------------------------------
// Preload requests and threads

class TPreloadEntry {
public:
    virtual ~TPreloadEntry() = default;

    void SetRequester(QObject* requester);
    bool HasRequester() const { return RequesterKey != nullptr; }

    QPointer<QObject> Requester;          // asked and told; null once the requester is gone
    const void* RequesterKey = nullptr;   // the requester's identity (never dereferenced)
    uint64_t Serial = 0;                  // set when queued
};

class TPreloadFSBMEntry : public TPreloadEntry {
public:
    QString FileName;
    intptr_t RequesterParam = 0; // passed back as wParam (the views pass their cell)
    int32_t RequesterTag = 0;    // passed back as lParam (the views pass a generation)
    bool Urgent = false;         // queued at priority 2 or 3
    int32_t Size = 0;            // the size asked for; selects the size class
};

// What a queue holds, for inspection.
struct TPreloadRequestInfo {
    QString FileName;
    int32_t Size = 0;
    bool Urgent = false;
    intptr_t RequesterParam = 0;
    int32_t RequesterTag = 0;
    const void* Requester = nullptr;
};

class TPreloadThread : public TWOCThread {
public:
    static constexpr int kPriorityCount = 4;
    // Steps of the wait for the turn.
    static constexpr int kTurnWaitMs = 200;

    TPreloadThread(bool createSuspended, const QByteArray& name);
    // Unlinks the buddy.
    ~TPreloadThread() override;

    // Links both sides; none unlinks both sides.
    void SetBuddy(TPreloadThread* thread);
    TPreloadThread* GetBuddy() const;
    // Drops the folder's queued and in-hand requests (prefix, ignoring case), in the main thread.
    void RemoveFolder(const QString& folder);
    void PauseWork();
    void ResumeWork();
    bool IsPaused() const { return Paused.load(); }
    // No buddy, or the work in hand has at least the buddy's priority.
    bool HasPriorityOverBuddy() const;
    uint8_t GetCurrentPriority() const { return CurrentPriority.load(); }

    // Appends the request to the queue of the priority (0..3), raises CurrentPriority to it and
    // wakes the thread.
    void EnqueueRequest(std::unique_ptr<TPreloadEntry> request, uint8_t priority);
    // Empties the four queues (not the work in hand).
    void ClearQueues();
    int QueueLength(int priority) const;
    int WorkCount() const;

    // Tells the thread to end and wakes it.
    void StopWork();

    // Steps of the loop, run in the thread; they reach requesters only in the main thread
    // (public so that tests can drive them from the main thread with the thread not running).
    // TakeNextWork puts the requests of up to `files` files into the work in hand, in the order
    // of their queues; the work's priority is the highest of them.
    void TakeNextWork(int files = 1);
    virtual void ServeFirst() = 0;
    virtual void NotifyRequesters() = 0;

protected:
    void Execute() override;

    // True here; the bitmap thread asks the requester.
    virtual bool IsStillWanted(TPreloadEntry& request);
    // The two requests ask for the same work.
    virtual bool SameWork(const TPreloadEntry& a, const TPreloadEntry& b) const = 0;
    // A request of priority 3 that is not wanted now goes on at priority 1.
    virtual void Demote(TPreloadEntry& request);
    // Requests that are SameWork have the same file name (the queued-work index relies on it).
    virtual QString RequestFileName(const TPreloadEntry& request) const;
    // The files the running thread takes into one batch (1 here: ServeFirst loads one).
    virtual int BatchFiles() const { return 1; }

    // The queued-work index: how many queued requests each file name has, so that taking a
    // request looks for its duplicates only when there are any. Need QueueLock held.
    void CountQueued(const TPreloadEntry& request, int delta);
    void RecountQueued();
    // The request is of a folder in RemovedMeanwhile. Needs QueueLock held.
    bool InRemovedFolder(const TPreloadEntry& request) const;

    std::atomic<bool> Paused{false};
    mutable std::recursive_mutex BuddyLock;
    TPreloadThread* Buddy = nullptr; // not owned
    mutable std::recursive_mutex QueueLock; // guards the queues and the work list
    std::vector<std::unique_ptr<TPreloadEntry>> Work;
    // A request taken off its queue and not yet in the work list (its requester is being asked
    // whether it still wants it): it counts as work, or the server would look idle meanwhile.
    bool Taking = false;
    std::array<std::deque<std::unique_ptr<TPreloadEntry>>, kPriorityCount> Queues;
    std::unordered_map<QString, int> QueuedNames; // the queued-work index
    int QueuedWithRequester = 0;                  // queued requests that have a requester
    // Folders removed while a request was being taken (it was in neither queue nor work then).
    std::vector<QString> RemovedMeanwhile;
    std::atomic<uint8_t> CurrentPriority{3};

private:
    // Adds the requests of the next file wanted to the work in hand (its first request, then the
    // other requesters' ones), the priority it was taken from in `priority`; false when no
    // queued request is wanted.
    bool TakeOneFile(uint8_t& priority);
    // Blocks until woken, told to end, the buddy's turn changed since `seen` (TurnSerial's
    // answer before the turn was looked at), or `ms` passed.
    void WaitForTurn(int ms, uint64_t seen);
    uint64_t TurnSerial();
    // Wakes the buddy when it waits for its turn: the work in hand may have lost its priority.
    void NudgeBuddy();
    // Blocks until a request arrives or the thread is told to end.
    void WaitForWork();
    void Wake();

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_wakePending = false;
    // Counts the changes of the buddy's priority and the resumes; guarded by m_wakeLock.
    uint64_t m_turnSerial = 0;
    bool m_waitingForTurn = false; // guarded by m_wakeLock
    uint64_t m_nextSerial = 1;
};

// Runs the loads of a batch side by side: the calling thread and helper threads that wait for
// the next batch between batches.
class TBatchLoaders;

class TPreloadFSBMThread : public TPreloadThread {
public:
    // Named "TPreloadFSBMCache.Create"; see TPreloadFSBMCache for `createSuspended`.
    TPreloadFSBMThread(TPreloadFSBMCache* cache, bool createSuspended);
    // Waits for the thread, then ends the helpers.
    ~TPreloadFSBMThread() override;

    // Loads the bitmap of each file in hand into the cache (the size of the file's first
    // request), the files side by side.
    void ServeFirst() override;
    // Posts 9261 to every requester of the work in hand.
    void NotifyRequesters() override;

    std::vector<TPreloadRequestInfo> QueueContents(int priority) const;
    std::vector<TPreloadRequestInfo> WorkContents() const;
    // "<n> Einträge in Prio 0<n> Einträge in Prio 1..." for the four queues.
    QString StateLine() const;

protected:
    // No requester: wanted; else the requester's answer to 9260 (a requester that is gone does
    // not want it).
    bool IsStillWanted(TPreloadEntry& request) override;
    bool SameWork(const TPreloadEntry& a, const TPreloadEntry& b) const override;
    void Demote(TPreloadEntry& request) override;
    QString RequestFileName(const TPreloadEntry& request) const override;
    // In a cache with a source (the thumbnails): one file per core, at most kMaxBatchFiles; in
    // the others one, as their loads decode the picture.
    int BatchFiles() const override;

private:
    static constexpr int kMaxBatchFiles = 8;
    static TPreloadRequestInfo InfoOf(const TPreloadEntry& request);

    TPreloadFSBMCache* Cache; // the owner
    std::unique_ptr<TBatchLoaders> Loaders; // made at the first batch of several files
};

} // namespace woc
