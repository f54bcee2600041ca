/*
 * Keeps reduced pictures in memory, newest use first, and loads missing ones on a background
 * thread. Each file can have a small and a large entry, with a byte total per class that trimming
 * holds against the budgets. A miss is filled from a linked source cache, from the file's own
 * large entry or from the picture file, with decoding done outside the entry lock. Requests wait
 * in priority queues; the worker asks each requester whether it still wants the picture, loads a
 * batch into the cache, then posts a message so that the requester fetches the bitmap itself. Two
 * workers can be linked as buddies, and the one with the lower current priority waits.
 */
#include "imaging/server/bitmap_cache.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/messages.h"
#include "imaging/files/image_utils.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/server/file_stamp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace woc {

namespace {

constexpr char kPreloadThreadName[] = "TPreloadFSBMCache.Create";
constexpr char kPreloadExecuteTag[] = "BitmapCache.TPreloadThread.Execute";

bool AppTerminating()
{
    return QCoreApplication::closingDown();
}

// The picture fitted into a square; null when it cannot be read (the caller shows its
// placeholder instead).
QImage LoadFitted(const QString& fileName, int edge)
{
    // Without a name or with an edge of zero or less there is nothing to fit, so the loader is not
    // called.
    if (fileName.isEmpty() || edge <= 0)
        return {};
    // A file that cannot be read must not throw into the caller: the error goes to the log, and a
    // null image is the one sign of failure that CreateEntry tests for.
    try {
        int width = 0;
        int height = 0;
        return GetImageUtils().LoadFittedBitmap(fileName, edge, edge, width, height);
    } catch (const std::exception& e) {
        LogWide(QStringLiteral("BitmapCache: cannot load ") + fileName + QStringLiteral(": ") +
                QString::fromLocal8Bit(e.what()));
        return {};
    }
}

// The cast is not checked at run time. It holds because the entries that the file caches insert
// are made as TFSBMCacheEntry in CreateEntry and StoreFitted.
TFSBMCacheEntry& AsFileEntry(TCacheEntry& entry)
{
    return static_cast<TFSBMCacheEntry&>(entry);
}

TPreloadFSBMEntry& AsFileRequest(TPreloadEntry& request)
{
    return static_cast<TPreloadFSBMEntry&>(request);
}

const TPreloadFSBMEntry& AsFileRequest(const TPreloadEntry& request)
{
    return static_cast<const TPreloadFSBMEntry&>(request);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The requesting side

bool DispatchPreloadMessage(QEvent* event, IPreloadRequester& requester)
{
    if (TWOCMessage* message = AsWOCMessage(event, kPreloadQueryMessage)) {
        // LParam carries the address of a query on the stack of IsStillWanted. It is valid just
        // while the message is being answered, so a requester must not keep it.
        const auto* query = reinterpret_cast<const TPreloadQuery*>(message->LParam);
        // IsStillWanted compares the result with 1, so a missing query or a refusal must give 0.
        message->Result = query && requester.IsPreloadWanted(message->WParam, *query) ? 1 : 0;
        return true;
    }
    if (TWOCMessage* message = AsWOCMessage(event, kPreloadReadyMessage)) {
        requester.PreloadReady(message->WParam, static_cast<int32_t>(message->LParam));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TCacheEntry

namespace {
// Thumbnails are looked at small: a packing loss below what the eye tells at that size.
constexpr int kPackedQuality = 90;
} // namespace

// Stores the picture unpacked and drops a packed form, so an entry holds one of the two. The size
// is counted as three bytes a pixel whatever the image's format: 160 by 120 counts as 57,600
// bytes. Call it before the entry is inserted, because the class totals are added to and later
// reduced by ByteSize.
void TCacheEntry::SetBitmap(const QImage& bitmap)
{
    Bitmap = bitmap;
    Packed.clear();
    BitmapSize = bitmap.size();
    ByteSize = bitmap.isNull() ? 0 : static_cast<int64_t>(bitmap.width()) * 3 * bitmap.height();
}

// Keeps the picture as a JPEG when that pays, else falls back to SetBitmap. Callers need not know
// which form was chosen, since GetBitmap serves both.
void TCacheEntry::SetPackedBitmap(const QImage& bitmap)
{
    QByteArray packed;
    if (!bitmap.isNull())
        packed = EncodeJpeg(bitmap.convertToFormat(QImage::Format_RGB32), kPackedQuality);
    // A packed file that does not decode to the same size would hand out another picture (the
    // decoder gives the size its frame header names).
    const int64_t plainBytes = static_cast<int64_t>(bitmap.width()) * 3 * bitmap.height();
    const auto packedSize = [&packed] {
        QBuffer buffer(&packed);
        TJpegInfo info;
        if (!buffer.open(QIODevice::ReadOnly) || !ReadJpegInfo(buffer, info))
            return QSize();
        return QSize(info.Width, info.Height);
    };
    // Three cases keep the plain picture: nothing was encoded (a null image also ends here), the
    // JPEG saves no memory, or its header names another size. For 160 by 120 a JPEG of 57,600
    // bytes or more is thrown away.
    if (packed.isEmpty() || packed.size() >= plainBytes || packedSize() != bitmap.size()) {
        SetBitmap(bitmap);
        return;
    }
    Bitmap = QImage();
    Packed = packed;
    BitmapSize = bitmap.size();
    // The budget is charged with the packed bytes that are really held. Decoded copies are counted
    // apart, in UnpackedTotal.
    ByteSize = packed.size();
}

// Decodes a packed entry anew on each call. EntryBitmap is the way to reuse a decoded copy.
QImage TCacheEntry::GetBitmap() const
{
    if (Packed.isEmpty())
        return Bitmap;
    return DecodeJpeg(Packed, 0, 0, QImage::Format_RGB888);
}

// ---------------------------------------------------------------------------------------------
// TAbstractCache

TAbstractCache::TAbstractCache(int64_t budget) : Budget(budget) {}

TAbstractCache::~TAbstractCache() = default;

// Deletes from the old end until the total fits, but leaves one entry even if that one alone is
// over the budget. TotalBytes takes Lock again while it is held here, so Lock has to be a
// recursive mutex; many methods below count on that too.
void TAbstractCache::Trim()
{
    std::lock_guard guard(Lock);
    while (TotalBytes() > Budget.load() && Entries.size() > 1)
        DeleteEntry(std::prev(Entries.end()));
}

void TAbstractCache::LogState() {}

// The entries, the subclass's indexes into them and the byte totals are emptied under one lock.
// EntriesCleared must drop its iterators and pointers without following them, as the entries are
// gone by then.
void TAbstractCache::Clear()
{
    std::lock_guard guard(Lock);
    Entries.clear();
    EntriesCleared();
    m_classBytes = {0, 0};
}

// Does not delete anything itself: a lower budget takes effect at the next Trim.
void TAbstractCache::SetBudget(int64_t budget)
{
    Budget.store(budget);
}

int64_t TAbstractCache::TotalBytes() const
{
    std::lock_guard guard(Lock);
    return m_classBytes[0] + m_classBytes[1];
}

int64_t TAbstractCache::BytesOfClass(bool large) const
{
    std::lock_guard guard(Lock);
    return m_classBytes[large ? 1 : 0];
}

int TAbstractCache::Count() const
{
    std::lock_guard guard(Lock);
    return static_cast<int>(Entries.size());
}

// The caller holds Lock. ByteSize and the entry's class must be final by now, because DeleteEntry
// subtracts the same figures from the same class total.
void TAbstractCache::InsertFront(std::unique_ptr<TCacheEntry> entry)
{
    m_classBytes[entry->InLargeClass() ? 1 : 0] += entry->ByteSize;
    Entries.push_front(std::move(entry));
    // Called after the insertion, so the subclass gets an iterator it can keep for as long as the
    // entry lives.
    EntryInserted(Entries.begin());
}

// The caller holds Lock. The total is reduced and the subclass told while the entry still exists,
// since EntryDeleting reads its file name. Returns the position after the deleted entry.
TAbstractCache::TEntryList::iterator TAbstractCache::DeleteEntry(TEntryList::iterator it)
{
    m_classBytes[(*it)->InLargeClass() ? 1 : 0] -= (*it)->ByteSize;
    EntryDeleting(it);
    return Entries.erase(it);
}

void TAbstractCache::MoveToFront(TEntryList::iterator it)
{
    // Splicing moves the node itself, so iterators kept in ByName stay valid and no index needs an
    // update.
    if (it != Entries.begin())
        Entries.splice(Entries.begin(), Entries, it);
}

// Searches from the old end for an entry of the class. With the list small A, large B, small C,
// asking for large deletes B; asking again gives false, which ends the loops in Trim.
bool TAbstractCache::DeleteLastOfClass(bool large)
{
    if (Entries.size() <= 1)
        return false;
    // The newest entry (the front) is never deleted, whatever its class.
    for (auto it = std::prev(Entries.end()); it != Entries.begin(); --it) {
        if ((*it)->InLargeClass() == large) {
            DeleteEntry(it);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TFixedSizeBitmapCache

TFixedSizeBitmapCache::TFixedSizeBitmapCache(int32_t edgeSize, int64_t budget)
    : TAbstractCache(budget), EdgeSize(edgeSize)
{
}

TFixedSizeBitmapCache::~TFixedSizeBitmapCache()
{
    TFixedSizeBitmapCache* source = nullptr;
    TFixedSizeBitmapCache* derived = nullptr;
    {
        // The links are copied out and the lock let go before the other caches are called. Those
        // calls take the other cache's LinkLock, and a cache that is setting its source holds its
        // own while it takes ours; holding both ways round could lock up.
        std::lock_guard guard(LinkLock);
        source = SourceCache;
        derived = DerivedCache;
    }
    if (source) {
        source->SetDerivedCache(nullptr);
        SetSourceCache(nullptr);
    }
    // Waits for a derived cache that is shrinking one of our bitmaps right now.
    if (derived)
        derived->SetSourceCache(nullptr);
}

// Measures each class against its own budget instead of the sum. A loop also ends when
// DeleteLastOfClass finds nothing more to delete, so a front entry larger than its budget cannot
// make it run forever.
void TFixedSizeBitmapCache::Trim()
{
    std::lock_guard guard(Lock);
    while (BytesOfClass(false) > Budget.load() && DeleteLastOfClass(false)) {
    }
    bool hasSource;
    {
        std::lock_guard linkGuard(LinkLock);
        hasSource = SourceCache != nullptr;
    }
    // With a source cache IsLargeClass puts every request in the small class, so the large budget
    // does not matter.
    if (!hasSource) {
        while (BytesOfClass(true) > LargeBudget.load() && DeleteLastOfClass(true)) {
        }
    }
}

// Tells which class a requested size belongs to. With an edge of 160 and a large edge of 800, a
// request for 160 is small and one for 161 is large. A large edge of 0, or one equal to the small
// edge, switches the large class off, and so does a source cache.
bool TFixedSizeBitmapCache::IsLargeClass(int32_t requestedSize) const
{
    {
        std::lock_guard guard(LinkLock);
        if (SourceCache)
            return false;
    }
    const int32_t edge = EdgeSize.load();
    const int32_t largeEdge = LargeEdgeSize.load();
    return requestedSize > edge && largeEdge != 0 && largeEdge != edge;
}

// Finds the file's entries of the wanted class or classes, and deletes those whose file has
// changed on the way. The caller holds Lock and must not keep an iterator to an entry of this file
// across the call, since a look-up can delete it.
TFixedSizeBitmapCache::TFound TFixedSizeBitmapCache::FindEntries(const QString& fileName, TFindMode mode)
{
    TFound found;
    const uint32_t key = HashFileNameTail(fileName);
    std::optional<TFileStamp> stamp; // read once, when an entry needs its check
    std::vector<TEntryList::iterator> stale;

    // The file's entries: at most one per class, since an entry is only made after a look-up
    // under the lock found none.
    std::vector<TEntryList::iterator> candidates;
    const auto [first, last] = ByName.equal_range(fileName);
    for (auto at = first; at != last; ++at)
        candidates.push_back(at->second);
    for (auto it : candidates) {
        TFSBMCacheEntry& entry = AsFileEntry(**it);
        // The key is a quick first test; a NameKey of 0 passes it and leaves the decision to the
        // full name below.
        if (entry.NameKey != 0 && entry.NameKey != key)
            continue;
        if (entry.FileName != fileName)
            continue;
        if ((mode == fmSmall && entry.Large) || (mode == fmLarge && !entry.Large))
            continue;
        if (entry.Large ? found.HasLarge : found.HasSmall)
            continue;
        // Set by MarkAllForCheck. The file's size and time are read at the first look-up after
        // that; when they match, the mark is taken off and later look-ups do not touch the disk.
        if (entry.NeedsCheck) {
            if (!stamp)
                stamp = GetFileStamp(fileName);
            if (stamp->Size != entry.FileSize || stamp->Time != entry.FileTime) {
                // Deleted after the loop, not here, so that deleting does not disturb the walk. A
                // stale entry is not reported as found, so the caller treats it as a miss and
                // makes a new one.
                stale.push_back(it);
                continue;
            }
            entry.NeedsCheck = false;
        }
        if (entry.Large) {
            found.HasLarge = true;
            found.Large = it;
        } else {
            found.HasSmall = true;
            found.Small = it;
        }
        // A search for one class is over at its first hit. A search for both goes on until it has
        // one of each.
        if (mode != fmBoth || (found.HasSmall && found.HasLarge))
            break;
    }
    // List iterators of the other entries stay valid.
    for (auto it : stale)
        DeleteEntry(it);
    return found;
}

void TFixedSizeBitmapCache::EntryInserted(TEntryList::iterator it)
{
    ByName.emplace(AsFileEntry(**it).FileName, it);
}

void TFixedSizeBitmapCache::EntryDeleting(TEntryList::iterator it)
{
    // Decoded copies are looked up by the entry's address. A copy left behind could be taken for
    // that of a later entry placed at the same address.
    DropUnpacked(it->get());
    const auto [first, last] = ByName.equal_range(AsFileEntry(**it).FileName);
    // The small and the large entry share one name, so the pair is picked by its iterator. Erasing
    // by name would lose the other entry from the index.
    for (auto at = first; at != last; ++at)
        if (at->second == it) {
            ByName.erase(at);
            return;
        }
}

void TFixedSizeBitmapCache::EntriesCleared()
{
    ByName.clear();
    Unpacked.clear();
    UnpackedIndex.clear();
    UnpackedTotal = 0;
}

// Gives the entry's picture, decoding a packed one at most once while its copy stays in Unpacked.
// That list has its own newest-first order and its own budget. The caller holds Lock.
QImage TFixedSizeBitmapCache::EntryBitmap(const TCacheEntry& entry)
{
    if (entry.Packed.isEmpty())
        return entry.Bitmap;
    if (const auto found = UnpackedIndex.find(&entry); found != UnpackedIndex.end()) {
        Unpacked.splice(Unpacked.begin(), Unpacked, found->second);
        return found->second->Bitmap;
    }
    QImage bitmap = entry.GetBitmap();
    const int64_t bytes = static_cast<int64_t>(bitmap.width()) * 3 * bitmap.height();
    const int64_t budget = UnpackedBudget.load();
    // A picture larger than the whole budget is handed out but not kept; keeping it would first
    // push out all the others. A budget of 0 therefore turns the keeping off.
    if (bitmap.isNull() || bytes > budget)
        return bitmap;
    // Room is made before the picture is added, so the total stays within the budget. With a
    // budget of 1,000,000 and a new picture of 57,600 bytes, the older copies are cut down to
    // 942,400.
    TrimUnpacked(budget - bytes);
    Unpacked.push_front({&entry, bitmap});
    UnpackedIndex.emplace(&entry, Unpacked.begin());
    UnpackedTotal += bytes;
    return bitmap;
}

void TFixedSizeBitmapCache::TrimUnpacked(int64_t budget)
{
    while (UnpackedTotal > budget && !Unpacked.empty())
        DropUnpacked(Unpacked.back().Entry);
}

// Does nothing for an entry without a decoded copy, so EntryDeleting can call it for any entry.
void TFixedSizeBitmapCache::DropUnpacked(const TCacheEntry* entry)
{
    const auto found = UnpackedIndex.find(entry);
    if (found == UnpackedIndex.end())
        return;
    const QImage& bitmap = found->second->Bitmap;
    // Must use the same formula as EntryBitmap, or the total would drift. It comes before the
    // erase because the bitmap is a reference into the list node.
    UnpackedTotal -= static_cast<int64_t>(bitmap.width()) * 3 * bitmap.height();
    Unpacked.erase(found->second);
    UnpackedIndex.erase(found);
}

// Unlike SetBudget this trims at once. The value is stored first, so a picture decoded after the
// trimming is measured against the new budget.
void TFixedSizeBitmapCache::SetUnpackedBudget(int64_t bytes)
{
    UnpackedBudget.store(bytes);
    std::lock_guard guard(Lock);
    TrimUnpacked(bytes);
}

int64_t TFixedSizeBitmapCache::UnpackedBytes() const
{
    std::lock_guard guard(Lock);
    return UnpackedTotal;
}

int TFixedSizeBitmapCache::UnpackedCount() const
{
    std::lock_guard guard(Lock);
    return static_cast<int>(Unpacked.size());
}

// Looks for one class and leaves the output iterator untouched when it returns false. Like
// FindEntries it can delete a stale entry.
bool TFixedSizeBitmapCache::FindEntry(const QString& fileName, bool large, TEntryList::iterator& found)
{
    const TFound result = FindEntries(fileName, large ? fmLarge : fmSmall);
    if (large ? !result.HasLarge : !result.HasSmall)
        return false;
    found = large ? result.Large : result.Small;
    return true;
}

// Finds an entry, makes it the newest and returns its picture; a null image means a miss. The
// caller holds Lock.
QImage TFixedSizeBitmapCache::LookupLocked(const QString& fileName, bool large, TFSBMCacheEntry* entry)
{
    TEntryList::iterator it;
    if (!FindEntry(fileName, large, it))
        return {};
    // Has to come before Trim: the front entry is the one Trim spares, so the hit cannot be
    // deleted under the caller.
    MoveToFront(it);
    TFSBMCacheEntry& hit = AsFileEntry(**it);
    const QImage bitmap = EntryBitmap(hit);
    // The caller gets a copy of the entry, which stays usable when the cache later deletes its
    // own.
    if (entry)
        *entry = hit;
    Trim(); // never deletes the front entry
    return bitmap;
}

// LookupLocked without the picture: it renews the entry's place but does not decode a packed one.
// Load and StoreFitted use it, as they need to know just that the entry is there.
bool TFixedSizeBitmapCache::TouchLocked(const QString& fileName, bool large)
{
    TEntryList::iterator it;
    if (!FindEntry(fileName, large, it))
        return false;
    MoveToFront(it);
    Trim(); // never deletes the front entry
    return true;
}

QImage TFixedSizeBitmapCache::Lookup(const QString& fileName, bool large, TFSBMCacheEntry* entry)
{
    if (AppTerminating())
        return {};
    std::lock_guard guard(Lock);
    return LookupLocked(fileName, large, entry);
}

// A large entry also answers a small request, because CreateEntry can shrink it without reading
// the file. The reverse does not hold: a small entry cannot serve a large request.
bool TFixedSizeBitmapCache::ContainsLocked(const QString& fileName, int32_t requestedSize)
{
    const bool large = IsLargeClass(requestedSize);
    TEntryList::iterator it;
    if (FindEntry(fileName, large, it))
        return true;
    return !large && FindEntry(fileName, true, it);
}

bool TFixedSizeBitmapCache::Contains(const QString& fileName, int32_t requestedSize)
{
    if (AppTerminating())
        return false;
    std::lock_guard guard(Lock);
    return ContainsLocked(fileName, requestedSize);
}

// Looks up, makes the entry on a miss, then looks up again before inserting. The calling thread
// does the loading itself, so a miss can take as long as decoding the file. A null image means
// that the picture could not be made or that the program is closing.
QImage TFixedSizeBitmapCache::GetBitmap(const QString& fileName, int32_t requestedSize, TFSBMCacheEntry* entry)
{
    if (AppTerminating())
        return {};
    const bool large = IsLargeClass(requestedSize);
    {
        std::lock_guard guard(Lock);
        QImage bitmap = LookupLocked(fileName, large, entry);
        if (!bitmap.isNull())
            return bitmap;
    }
    // Made without the lock: decoding a picture takes milliseconds, and the painting thread's
    // look-ups must not wait for it.
    std::unique_ptr<TFSBMCacheEntry> created = CreateEntry(fileName, requestedSize);
    if (!created)
        return {};
    std::lock_guard guard(Lock);
    // Another thread may have made the same entry meanwhile: that one is kept.
    QImage bitmap = LookupLocked(fileName, large, entry);
    if (!bitmap.isNull())
        return bitmap;
    // The copy has to be taken before the entry is moved into the list, which leaves the pointer
    // empty.
    if (entry)
        *entry = *created;
    InsertFront(std::move(created));
    Trim(); // never deletes the front entry
    // The new entry is still the front one after Trim. Going through EntryBitmap also keeps the
    // decoded copy of a packed entry for the next look-up.
    return EntryBitmap(*Entries.front());
}

// GetBitmap for the preload thread: it makes sure that the entry exists and hands out no picture.
// False means that the picture could not be made or that the program is closing.
bool TFixedSizeBitmapCache::Load(const QString& fileName, int32_t requestedSize)
{
    if (AppTerminating())
        return false;
    const bool large = IsLargeClass(requestedSize);
    {
        std::lock_guard guard(Lock);
        if (TouchLocked(fileName, large))
            return true;
    }
    // Made without the lock, as in GetBitmap.
    std::unique_ptr<TFSBMCacheEntry> created = CreateEntry(fileName, requestedSize);
    if (!created)
        return false;
    std::lock_guard guard(Lock);
    // Two threads can miss the same file and both make an entry. The second one in drops its own,
    // which keeps FindEntries' rule of one entry per class.
    if (TouchLocked(fileName, large))
        return true;
    InsertFront(std::move(created));
    Trim();
    return true;
}

// Tells whether a small entry would have to be made from the file, and at which edge. The result
// is 0 when the request is of the large class, or when the source cache or this cache's large
// entry already has a picture to shrink.
int32_t TFixedSizeBitmapCache::FittedEdgeFor(const QString& fileName, int32_t requestedSize)
{
    if (IsLargeClass(requestedSize))
        return 0;
    {
        std::lock_guard linkGuard(LinkLock);
        if (SourceCache && SourceCache->Contains(fileName, requestedSize))
            return 0;
        if (SourceCache == nullptr && LargeEdgeSize.load() != 0) {
            std::lock_guard guard(Lock);
            TEntryList::iterator it;
            if (FindEntry(fileName, true, it))
                return 0;
        }
    }
    return EdgeSize.load();
}

// Takes a picture that is already reduced, with the stamp of the file it came from, and stores it
// without reading or scaling anything. An entry already present is kept and counts as success.
bool TFixedSizeBitmapCache::StoreFitted(const QString& fileName, int32_t requestedSize, const QImage& fitted,
                                        const TFileStamp& stamp)
{
    if (fitted.isNull() || AppTerminating())
        return false;
    const bool large = IsLargeClass(requestedSize);
    {
        std::lock_guard guard(Lock);
        if (TouchLocked(fileName, large))
            return true;
    }
    // Packed without the lock, as CreateEntry packs.
    auto entry = std::make_unique<TFSBMCacheEntry>();
    entry->FileName = fileName;
    entry->NameKey = HashFileNameTail(fileName);
    // The stamp is the caller's. FindEntries compares it with the file after the next
    // MarkAllForCheck.
    entry->FileSize = stamp.Size;
    entry->FileTime = stamp.Time;
    entry->NeedsCheck = false;
    if (!large && PackSmall.load())
        entry->SetPackedBitmap(fitted);
    else
        entry->SetBitmap(fitted);
    entry->Large = large;
    std::lock_guard guard(Lock);
    // The lock was free during the packing, so another thread may have stored this file since the
    // first look.
    if (TouchLocked(fileName, large))
        return true;
    InsertFront(std::move(entry));
    Trim();
    return true;
}

QImage TFixedSizeBitmapCache::ShrinkToEdge(const QImage& bitmap) const
{
    if (bitmap.isNull())
        return {};
    const int edge = EdgeSize.load();
    int width = 0;
    int height = 0;
    ScaleSizeToFit(bitmap.width(), bitmap.height(), edge, edge, width, height);
    // A very flat picture can scale to nothing: 4000 by 10 fitted to an edge of 160 has a height
    // of 0.4. Each side is kept at one pixel or more so that the copy is not empty.
    width = std::max(width, 1);
    height = std::max(height, 1);
    return TImageUtils::StretchedCopy(bitmap, width, height);
}

// Makes an entry but does not insert it. It tries the source cache first, then this cache's own
// large entry, then the file, so that the costly decoding comes last. Null means that none of them
// gave a picture. Call it without Lock, since it can take long.
std::unique_ptr<TFSBMCacheEntry> TFixedSizeBitmapCache::CreateEntry(const QString& fileName, int32_t requestedSize)
{
    const bool large = IsLargeClass(requestedSize);
    QImage bitmap;
    bool hasSource = false;
    {
        // Held while the source is in use. A source that is being destroyed first calls
        // SetSourceCache(nullptr) here and so waits until its bitmap has been shrunk.
        std::lock_guard linkGuard(LinkLock);
        hasSource = SourceCache != nullptr;
        // Asking Contains first keeps a thumbnail from starting a full load in the source:
        // GetBitmap on a missing file would make the entry there.
        if (SourceCache && SourceCache->Contains(fileName, requestedSize))
            bitmap = ShrinkToEdge(SourceCache->GetBitmap(fileName, requestedSize));
    }
    if (bitmap.isNull()) {
        if (large) {
            bitmap = LoadFitted(fileName, LargeEdgeSize.load());
        } else {
            // A cache with a source has no large class of its own to look in.
            if (!hasSource) {
                QImage larger;
                {
                    std::lock_guard guard(Lock);
                    // Takes the large entry as a normal use, so it moves to the front of the list
                    // as well.
                    larger = LookupLocked(fileName, true, nullptr);
                }
                bitmap = ShrinkToEdge(larger);
            }
            if (bitmap.isNull())
                bitmap = LoadFitted(fileName, EdgeSize.load());
        }
    }
    if (bitmap.isNull())
        return nullptr;

    auto entry = std::make_unique<TFSBMCacheEntry>();
    entry->FileName = fileName;
    entry->NameKey = HashFileNameTail(fileName);
    const TFileStamp stamp = GetFileStamp(fileName);
    entry->FileSize = stamp.Size;
    entry->FileTime = stamp.Time;
    entry->NeedsCheck = false;
    // Large pictures are not packed, so showing one costs no decoding.
    if (!large && PackSmall.load())
        entry->SetPackedBitmap(bitmap);
    else
        entry->SetBitmap(bitmap);
    entry->Large = large;
    return entry;
}

// FindEntries deletes stale entries itself and does not report them, so nothing is deleted twice.
// Deleting the small entry leaves the iterator to the large one valid.
void TFixedSizeBitmapCache::RemoveFile(const QString& fileName)
{
    std::lock_guard guard(Lock);
    const TFound found = FindEntries(fileName, fmBoth);
    if (found.HasSmall)
        DeleteEntry(found.Small);
    if (found.HasLarge)
        DeleteEntry(found.Large);
}

// Marks the entries without looking at the files. The cost of reading a file's stamp is put off
// until that file is looked up.
void TFixedSizeBitmapCache::MarkAllForCheck()
{
    std::lock_guard guard(Lock);
    for (auto& entry : Entries)
        AsFileEntry(*entry).NeedsCheck = true;
}

void TFixedSizeBitmapCache::SetEdgeSize(int32_t edgeSize)
{
    // The entries made so far have the old size, so they all go. Setting the value already in use
    // keeps them.
    if (EdgeSize.exchange(edgeSize) != edgeSize)
        Clear();
}

void TFixedSizeBitmapCache::SetLargeEdgeSize(int32_t edgeSize)
{
    // Clears the small entries too, although they do not depend on this edge.
    if (LargeEdgeSize.exchange(edgeSize) != edgeSize)
        Clear();
}

void TFixedSizeBitmapCache::SetLargeBudget(int64_t budget)
{
    LargeBudget.store(budget);
}

// Links both sides: this cache notes its source, and the source notes this one, so that either can
// cut the link when it is destroyed. With null just this side is cut.
void TFixedSizeBitmapCache::SetSourceCache(TFixedSizeBitmapCache* cache)
{
    std::lock_guard guard(LinkLock);
    SourceCache = cache;
    if (cache)
        cache->SetDerivedCache(this);
}

void TFixedSizeBitmapCache::SetDerivedCache(TFixedSizeBitmapCache* cache)
{
    std::lock_guard guard(LinkLock);
    DerivedCache = cache;
}

TFixedSizeBitmapCache* TFixedSizeBitmapCache::GetSourceCache() const
{
    std::lock_guard guard(LinkLock);
    return SourceCache;
}

TFixedSizeBitmapCache* TFixedSizeBitmapCache::GetDerivedCache() const
{
    std::lock_guard guard(LinkLock);
    return DerivedCache;
}

// A copy of names and sizes in list order, the most recently used first. It stays usable after the
// entries are gone.
std::vector<TCacheEntryInfo> TFixedSizeBitmapCache::GetEntries() const
{
    std::lock_guard guard(Lock);
    std::vector<TCacheEntryInfo> result;
    result.reserve(Entries.size());
    for (const auto& entry : Entries) {
        const auto& e = static_cast<const TFSBMCacheEntry&>(*entry);
        result.push_back({e.FileName, e.Large, e.ByteSize, e.BitmapSize.width(), e.BitmapSize.height()});
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TPreloadFSBMCache

TPreloadFSBMCache::TPreloadFSBMCache(int32_t edgeSize, int64_t budget, bool startThread)
    : TFixedSizeBitmapCache(edgeSize, budget)
{
    // The thread gets this cache as its target, so it is made once the base cache is fully built.
    // Its argument asks for a suspended start, hence the negation.
    PreloadThread = CreateWOCThread<TPreloadFSBMThread>(this, !startThread);
}

// The worker calls Load on this cache, so it must have ended before the base class and its entries
// are destroyed. StopWork wakes it from its sleep so that the wait for its end is short.
TPreloadFSBMCache::~TPreloadFSBMCache()
{
    if (PreloadThread) {
        PreloadThread->StopWork();
        FreeThread(PreloadThread, true);
    }
}

void TPreloadFSBMCache::LogState()
{
    LogMessage(WideToUtf8(PreloadThread->StateLine()), "BMC");
    // Without a buddy the cast gives null and the second line is left out.
    if (auto* buddy = dynamic_cast<TPreloadFSBMThread*>(PreloadThread->GetBuddy()))
        LogMessage(WideToUtf8(QStringLiteral("BuddyThread: ") + buddy->StateLine()), "BMC");
}

void TPreloadFSBMCache::Clear()
{
    // The entries go first, then the waiting requests. A batch the worker has already taken is not
    // recalled and can still add entries afterwards.
    TFixedSizeBitmapCache::Clear();
    if (PreloadThread)
        PreloadThread->ClearQueues();
}

// Tells whether the picture can be had without reading the file: from its own class, from a large
// entry for a small request, or from the source cache. A missing one can be queued, and the result
// is still false then.
bool TPreloadFSBMCache::IsCachedOrQueue(const QString& fileName, bool queueIfMissing, QObject* requester,
                                        intptr_t requesterParam, int32_t requesterTag, int32_t requestedSize,
                                        uint8_t priority)
{
    bool found = false;
    {
        std::lock_guard guard(Lock);
        const bool large = IsLargeClass(requestedSize);
        TEntryList::iterator it;
        found = FindEntry(fileName, large, it);
        if (!found && !large)
            found = FindEntry(fileName, true, it);
        if (!found) {
            std::lock_guard linkGuard(LinkLock);
            if (SourceCache)
                found = SourceCache->Contains(fileName, requestedSize);
        }
    }
    // Queued after the locks are released, as the queues have a lock of their own and the worker
    // is woken there.
    if (!found && queueIfMissing)
        Enqueue(fileName, requester, requestedSize, priority, requesterParam, requesterTag);
    return found;
}

void TPreloadFSBMCache::Enqueue(const QString& fileName, QObject* requester, int32_t requestedSize,
                                uint8_t priority, intptr_t requesterParam, int32_t requesterTag)
{
    auto request = std::make_unique<TPreloadFSBMEntry>();
    request->SetRequester(requester);
    request->FileName = fileName;
    request->Size = requestedSize;
    request->RequesterParam = requesterParam;
    request->RequesterTag = requesterTag;
    // Priorities 0 and 1 are background work, 2 and above urgent. This flag goes to the requester
    // with the question whether it still wants the picture.
    request->Urgent = priority > 1;
    PreloadThread->EnqueueRequest(std::move(request), priority);
}

void TPreloadFSBMCache::RemoveFolderFromQueue(const QString& folder)
{
    PreloadThread->RemoveFolder(folder);
}

void TPreloadFSBMCache::LinkPreloadThreads(TPreloadFSBMCache* other)
{
    // The link goes both ways, so one call for one of the two caches is enough. Null cuts it.
    PreloadThread->SetBuddy(other ? other->PreloadThread : nullptr);
}

// Does not stop a load that is running. The worker can still take its next batch, but waits before
// loading it.
void TPreloadFSBMCache::PausePreload()
{
    PreloadThread->PauseWork();
}

void TPreloadFSBMCache::ResumePreload()
{
    PreloadThread->ResumeWork();
}

QImage TPreloadFSBMCache::GetBitmapOneResolution(const QString& fileName, int32_t requestedSize)
{
    // This way of asking is meant for a cache with one size. A call on another kind is reported as
    // an error instead of returning a picture of an unexpected size.
    if (!IsOneResolution())
        throw EWOCException::CreateCode(kErrorGeneral, "BC.PFSBMC.GBSCM");
    return GetBitmap(fileName, requestedSize);
}

bool TPreloadFSBMCache::IsCachedOneResolution(const QString& fileName, bool queueIfMissing, intptr_t requesterParam,
                                              int32_t requesterTag, QObject* requester, int32_t requestedSize,
                                              uint8_t priority)
{
    if (!IsOneResolution())
        throw EWOCException::CreateCode(kErrorGeneral, "BC.PFSBMC.IBCSCM");
    bool found;
    {
        std::lock_guard guard(Lock);
        TEntryList::iterator it;
        // Looks at the small class alone and does not ask a source cache, unlike IsCachedOrQueue.
        found = FindEntry(fileName, false, it);
    }
    if (!found && queueIfMissing)
        Enqueue(fileName, requester, requestedSize, priority, requesterParam, requesterTag);
    return found;
}

// ---------------------------------------------------------------------------------------------
// TPreloadEntry

void TPreloadEntry::SetRequester(QObject* requester)
{
    // Requester can be asked whether the object still exists, which is done in the main thread.
    // RequesterKey is the bare address; it is compared but not followed, so the worker can use it
    // to tell requesters apart.
    Requester = requester;
    RequesterKey = requester;
}

// ---------------------------------------------------------------------------------------------
// TPreloadThread

TPreloadThread::TPreloadThread(bool createSuspended, const QByteArray& name) : TWOCThread(createSuspended, name)
{
    LogThreadMessage(static_cast<int64_t>(ThreadID()), "BitmapCache.PreloadThread was created");
}

TPreloadThread::~TPreloadThread()
{
    // The loop must have ended before the members it uses go away. After that the buddy is
    // unlinked, or it would go on reading the priority of a destroyed thread.
    EndBeforeDestruction();
    SetBuddy(nullptr);
    LogThreadMessage(static_cast<int64_t>(ThreadID()), "BitmapCache.PreloadThread was destroyed");
}

// Links two threads to each other. A.SetBuddy(B) stores B and calls B.SetBuddy(A), which stores A
// and calls A.SetBuddy(B) again; that call finds the link in place and returns. The two BuddyLocks
// are taken one after the other, not together, so two threads linking at once cannot block each
// other.
void TPreloadThread::SetBuddy(TPreloadThread* thread)
{
    TPreloadThread* former;
    {
        std::lock_guard guard(BuddyLock);
        if (Buddy == thread || thread == this)
            return;
        former = Buddy;
        Buddy = thread;
    }
    // The former buddy lets go of this thread only (it may have a new buddy by now).
    if (former) {
        std::lock_guard guard(former->BuddyLock);
        if (former->Buddy == this)
            former->Buddy = nullptr;
    }
    if (thread)
        thread->SetBuddy(this);
}

TPreloadThread* TPreloadThread::GetBuddy() const
{
    std::lock_guard guard(BuddyLock);
    return Buddy;
}

// Equal priorities count as having the turn. With 1 against 2 the first waits; with 2 against 2
// both work, where a strict comparison would leave each waiting for the other.
bool TPreloadThread::HasPriorityOverBuddy() const
{
    std::lock_guard guard(BuddyLock);
    return !Buddy || CurrentPriority.load() >= Buddy->CurrentPriority.load();
}

void TPreloadThread::PauseWork()
{
    Paused.store(true);
}

void TPreloadThread::ResumeWork()
{
    Paused.store(false);
    std::lock_guard guard(m_wakeLock);
    // The waiting thread looks at the serial, not at Paused. Without the step up it would sleep on
    // until its timeout in spite of the notification.
    ++m_turnSerial;
    m_wake.notify_all();
}

// One condition variable serves both waits: m_wakePending ends WaitForWork, and the changed serial
// ends WaitForTurn.
void TPreloadThread::Wake()
{
    std::lock_guard guard(m_wakeLock);
    m_wakePending = true;
    ++m_turnSerial; // a new request may change whose turn it is
    m_wake.notify_all();
}

void TPreloadThread::StopWork()
{
    // The end flag is set before the thread is woken; the other way round it could wake, see no
    // reason to stop and go back to sleep.
    Terminate();
    Wake();
}

// Waits until the turn may have changed. The caller reads the serial before testing its conditions
// and passes it as seen. If it read 7 and a request has made it 8 since, the call returns at once,
// so a change between the test and the wait is not lost. The timeout lets the caller look at the
// closing of the program, which the wait itself does not watch.
void TPreloadThread::WaitForTurn(int ms, uint64_t seen)
{
    std::unique_lock guard(m_wakeLock);
    if (Terminated() || m_turnSerial != seen)
        return;
    // Tells NudgeBuddy that a notification is needed.
    m_waitingForTurn = true;
    m_wake.wait_for(guard, std::chrono::milliseconds(ms),
                    [this, seen] { return Terminated() || m_turnSerial != seen; });
    m_waitingForTurn = false;
}

uint64_t TPreloadThread::TurnSerial()
{
    std::lock_guard guard(m_wakeLock);
    return m_turnSerial;
}

void TPreloadThread::NudgeBuddy()
{
    // Under the buddy lock: the buddy unlinks itself through it before it goes.
    std::lock_guard link(BuddyLock);
    if (Buddy == nullptr)
        return;
    std::lock_guard guard(Buddy->m_wakeLock);
    // Raised even when the buddy is not waiting: it may be between reading the serial and starting
    // to wait, and would otherwise miss the change.
    ++Buddy->m_turnSerial;
    if (Buddy->m_waitingForTurn)
        Buddy->m_wake.notify_all();
}

// Sleeps until Wake was called or the end is asked for. A wake-up that came before the call is
// remembered in m_wakePending, so the thread does not sleep on a request just queued.
void TPreloadThread::WaitForWork()
{
    std::unique_lock guard(m_wakeLock);
    // The timeout only guards against an end request that did not come through StopWork.
    while (!m_wakePending && !Terminated() && !AppTerminating())
        m_wake.wait_for(guard, std::chrono::milliseconds(500));
    m_wakePending = false;
}

void TPreloadThread::EnqueueRequest(std::unique_ptr<TPreloadEntry> request, uint8_t priority)
{
    if (!request)
        return;
    // A higher number is more urgent. Values above the last queue go into the last queue.
    priority = std::min<uint8_t>(priority, kPriorityCount - 1);
    {
        std::lock_guard guard(QueueLock);
        // The serial identifies a request after the lock was let go, when its position in the
        // queue may have changed.
        request->Serial = m_nextSerial++;
        CountQueued(*request, 1);
        Queues[priority].push_back(std::move(request));
        // Raised at once and not when the request is taken, so that a buddy with less urgent work
        // gives way as early as possible.
        if (priority > CurrentPriority.load())
            CurrentPriority.store(priority);
    }
    Wake();
}

// Empties the queues and the counts kept beside them together. The batch in Work is left alone, as
// the worker may be loading it.
void TPreloadThread::ClearQueues()
{
    std::lock_guard guard(QueueLock);
    for (auto& queue : Queues)
        queue.clear();
    QueuedNames.clear();
    QueuedWithRequester = 0;
}

// Keeps the two counts in step with the queues, so it goes with each single insertion and removal;
// the caller holds QueueLock. Two requests for one file count 2, taking one leaves 1, and taking
// the other erases the name. A name found in QueuedNames is therefore still queued.
void TPreloadThread::CountQueued(const TPreloadEntry& request, int delta)
{
    if (request.HasRequester())
        QueuedWithRequester += delta;
    const QString name = RequestFileName(request);
    auto it = QueuedNames.try_emplace(name, 0).first;
    it->second += delta;
    if (it->second <= 0)
        QueuedNames.erase(it);
}

bool TPreloadThread::InRemovedFolder(const TPreloadEntry& request) const
{
    if (RemovedMeanwhile.empty())
        return false;
    // Both sides are put in upper case, so the spelling of the folder does not matter. The caller
    // holds QueueLock.
    const QString name = RequestFileName(request).toUpper();
    for (const QString& folder : RemovedMeanwhile)
        if (name.startsWith(folder.toUpper()))
            return true;
    return false;
}

// Builds the counts anew after many requests were erased at once. The caller holds QueueLock.
void TPreloadThread::RecountQueued()
{
    QueuedNames.clear();
    QueuedWithRequester = 0;
    for (const auto& queue : Queues)
        for (const auto& request : queue)
            CountQueued(*request, 1);
}

int TPreloadThread::QueueLength(int priority) const
{
    if (priority < 0 || priority >= kPriorityCount)
        return 0;
    std::lock_guard guard(QueueLock);
    return static_cast<int>(Queues[priority].size());
}

int TPreloadThread::WorkCount() const
{
    std::lock_guard guard(QueueLock);
    // A request that TakeOneFile has in its hands is in neither a queue nor Work. Taking counts
    // it, so the thread does not look idle meanwhile.
    return static_cast<int>(Work.size()) + (Taking ? 1 : 0);
}

void TPreloadThread::RemoveFolder(const QString& folder)
{
    if (folder.isEmpty())
        return; // an empty prefix would drop every request
    // Runs in the main thread, as does a batch that has requesters to ask.
    Synchronize([this, &folder] {
        std::lock_guard guard(QueueLock);
        // Noted for the requests TakeOneFile holds outside the queues at this moment. It checks
        // them against this list before it puts them back or into Work.
        RemovedMeanwhile.push_back(folder);
        const QString prefix = folder.toUpper();
        auto matches = [this, &prefix](const std::unique_ptr<TPreloadEntry>& request) {
            return RequestFileName(*request).toUpper().startsWith(prefix);
        };
        for (auto& queue : Queues)
            queue.erase(std::remove_if(queue.begin(), queue.end(), matches), queue.end());
        RecountQueued();
        // A load that has begun is not stopped, but with its request gone from Work
        // NotifyRequesters no longer tells the requester.
        Work.erase(std::remove_if(Work.begin(), Work.end(), matches), Work.end());
    });
}

bool TPreloadThread::IsStillWanted(TPreloadEntry&)
{
    return true;
}

void TPreloadThread::Demote(TPreloadEntry&) {}

QString TPreloadThread::RequestFileName(const TPreloadEntry&) const
{
    return {};
}

// Moves the first wanted request, highest queue first, into Work, together with the requests of
// other requesters for the same file, so one load serves them all. Returns false when no queue
// holds a wanted request. QueueLock is let go around each question, so whatever was read before a
// question has to be looked up again after it.
bool TPreloadThread::TakeOneFile(uint8_t& takenPriority)
{
    // However this ends (nothing wanted, an error while asking), nothing is being taken after.
    struct TTakingEnd {
        TPreloadThread& Thread;
        ~TTakingEnd()
        {
            std::lock_guard guard(Thread.QueueLock);
            Thread.Taking = false;
        }
    } takingEnd{*this};

    // The requesters are asked with no lock held: their answer may queue or drop requests.
    std::unique_ptr<TPreloadEntry> taken;
    for (int priority = kPriorityCount - 1; priority >= 0 && !taken; --priority) {
        for (;;) {
            std::unique_ptr<TPreloadEntry> request;
            {
                std::lock_guard guard(QueueLock);
                auto& queue = Queues[priority];
                if (queue.empty())
                    break;
                // Follows the search, so the buddy compares itself with the queue being emptied
                // now.
                CurrentPriority.store(static_cast<uint8_t>(priority));
                request = std::move(queue.front());
                queue.pop_front();
                CountQueued(*request, -1);
                Taking = true;
            }
            if (IsStillWanted(*request)) {
                taken = std::move(request);
                takenPriority = static_cast<uint8_t>(priority);
                break;
            }
            // An urgent request no longer wanted gets a second chance as background work: it goes
            // to the end of queue 1 and is asked about again when the search gets there.
            if (priority == kPriorityCount - 1) {
                Demote(*request);
                std::lock_guard guard(QueueLock);
                // The folder may have been removed while the requester was asked. Putting the
                // request back would bring it in again after the removal.
                if (!InRemovedFolder(*request)) {
                    CountQueued(*request, 1);
                    Queues[1].push_back(std::move(request));
                }
            }
            // An unwanted request of a lower priority is dropped here.
        }
    }
    if (!taken)
        return false;

    // Gather the other requests of the same file: one per requester.
    std::vector<const void*> requesters;
    if (taken->HasRequester())
        requesters.push_back(taken->RequesterKey);
    std::vector<uint64_t> candidates;
    {
        std::lock_guard guard(QueueLock);
        // Most files are asked for once: no walk through thousands of queued requests then.
        if (QueuedNames.find(RequestFileName(*taken)) != QueuedNames.end()) {
            // Just the serials are noted, because iterators and pointers would not survive the
            // unlocked questions below. Each queue is walked from its end, so the newest of
            // several requests by one requester is handled first and the older ones count as
            // duplicates.
            for (const auto& queue : Queues)
                for (auto it = queue.rbegin(); it != queue.rend(); ++it)
                    if (SameWork(*taken, **it))
                        candidates.push_back((*it)->Serial);
        }
    }
    std::vector<std::unique_ptr<TPreloadEntry>> batch;
    batch.push_back(std::move(taken));
    for (const uint64_t serial : candidates) {
        std::unique_ptr<TPreloadEntry> request;
        int priority = -1;
        std::ptrdiff_t position = 0;
        {
            std::lock_guard guard(QueueLock);
            // Searches anew by serial: the request may have been moved or dropped since it was
            // noted. If it is gone, nothing is taken and the loop goes on.
            for (int p = 0; p < kPriorityCount && priority < 0; ++p) {
                auto& queue = Queues[p];
                const auto it = std::find_if(queue.begin(), queue.end(),
                                             [serial](const auto& r) { return r->Serial == serial; });
                if (it == queue.end())
                    continue;
                if ((*it)->HasRequester() &&
                    std::find(requesters.begin(), requesters.end(), (*it)->RequesterKey) != requesters.end()) {
                    CountQueued(**it, -1);
                    queue.erase(it); // a duplicate: its requester is told with the first request
                    break;
                }
                if ((*it)->HasRequester())
                    requesters.push_back((*it)->RequesterKey);
                priority = p;
                // Remembered so that an unwanted request can go back to its old place and not lose
                // its turn.
                position = it - queue.begin();
                CountQueued(**it, -1);
                request = std::move(*it);
                queue.erase(it);
            }
        }
        if (!request)
            continue;
        if (IsStillWanted(*request)) {
            batch.push_back(std::move(request));
        } else {
            // Not wanted now: it stays where it was.
            std::lock_guard guard(QueueLock);
            if (InRemovedFolder(*request))
                continue;
            auto& queue = Queues[priority];
            // The queue may have become shorter during the question. A request from position 5
            // goes to the end if three are left, as inserting beyond the end is not allowed.
            position = std::min<std::ptrdiff_t>(position, static_cast<std::ptrdiff_t>(queue.size()));
            CountQueued(*request, 1);
            queue.insert(queue.begin() + position, std::move(request));
        }
    }
    {
        std::lock_guard guard(QueueLock);
        // A folder removed while the requesters were asked did not see these requests.
        batch.erase(std::remove_if(batch.begin(), batch.end(),
                                   [this](const std::unique_ptr<TPreloadEntry>& request) {
                                       return InRemovedFolder(*request);
                                   }),
                    batch.end());
        // Nothing is held outside the queues and Work any more, so the list has done its job.
        // Keeping it would also drop requests made for that folder later.
        RemovedMeanwhile.clear();
        // Into the work in hand before the lock is let go: it never looks idle meanwhile, and a
        // folder removed from now on finds these requests there.
        const bool any = !batch.empty();
        for (auto& request : batch)
            Work.push_back(std::move(request));
        Taking = false;
        if (any)
            return true;
    }
    // All of it went with its folder: the next request, else the thread would sleep on a queue
    // that still holds work.
    return TakeOneFile(takenPriority);
}

// Replaces the last batch with up to the given number of files, at least one. It runs in the main
// thread when requesters have to be asked, else in the worker.
void TPreloadThread::TakeNextWork(int files)
{
    if (Terminated() || AppTerminating())
        return;
    {
        std::lock_guard guard(QueueLock);
        Work.clear();
        RemovedMeanwhile.clear();
    }
    {
        std::lock_guard guard(m_wakeLock);
        // Cleared before the queues are looked at. A request that comes during the search sets it
        // again and WaitForWork returns at once; clearing it afterwards could lose that request.
        m_wakePending = false; // requests that come after this look at the queues are seen next time
    }
    int taken = 0;
    uint8_t highest = 0;
    for (; taken < std::max(files, 1) && !Terminated() && !AppTerminating(); ++taken) {
        uint8_t priority = 0;
        if (!TakeOneFile(priority))
            break;
        // TakeOneFile leaves CurrentPriority at the last queue it searched. If the first file came
        // from queue 2 and the next from queue 0, the batch still counts as 2 when the turn is
        // decided.
        highest = std::max(highest, priority);
    }
    // Looking through the lower queues for the batch's later files lowered it on the way.
    if (taken > 0)
        CurrentPriority.store(highest);
}


// The worker's loop: take a batch, sleep if there is none, wait for the turn, load, then tell the
// requesters. The end is tested again after each step that can take long.
void TPreloadThread::Execute()
{
    while (!Terminated()) {
        if (AppTerminating())
            break;
        try {
            // Where requesters are to be asked, the batch is taken in the main thread: one call
            // there for the batch instead of one for each request.
            bool asking;
            {
                std::lock_guard guard(QueueLock);
                // Requests without a requester need no question, so a queue of just those is
                // served without troubling the main thread.
                asking = QueuedWithRequester > 0;
            }
            const int files = BatchFiles();
            if (asking)
                Synchronize([this, files] { TakeNextWork(files); });
            else
                TakeNextWork(files);
            // The work taken may rank lower than the last: a buddy waiting for its turn looks again.
            NudgeBuddy();
            bool idle;
            {
                std::lock_guard guard(QueueLock);
                idle = Work.empty();
            }
            if (idle) {
                // An idle thread must not hold its buddy back, so it drops to the lowest priority
                // and lets the buddy look again.
                CurrentPriority.store(0);
                NudgeBuddy();
                if (!Terminated())
                    WaitForWork();
                continue;
            }
            for (;;) {
                // Read before the conditions are tested; WaitForTurn relies on that order to
                // notice a change in between.
                const uint64_t seen = TurnSerial();
                if (Terminated() || AppTerminating() || (!Paused.load() && HasPriorityOverBuddy()))
                    break;
                WaitForTurn(kTurnWaitMs, seen);
            }
            if (Terminated() || AppTerminating())
                break;
            ServeFirst();
            // At the end of the program the requesters are not told about the batch just loaded.
            if (Terminated() || AppTerminating())
                break;
            NotifyRequesters();
        } catch (...) {
            // An error costs this batch but not the thread. It is recorded, the requesters are not
            // told, and the next round starts with a fresh batch.
            SetLastWOCErrorFromException(std::current_exception(), kPreloadExecuteTag);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TBatchLoaders

class TBatchLoaders {
public:
    // Starts threads that stay and wait between rounds, so a batch does not pay for starting them.
    // With 0 helpers Run does all calls on its own thread. The threads start in the body, when all
    // the members they use are set up.
    explicit TBatchLoaders(int helpers)
    {
        for (int i = 0; i < helpers; ++i)
            Helpers.emplace_back([this] { HelperLoop(); });
    }

    ~TBatchLoaders()
    {
        {
            // Set under the lock, so a helper about to wait cannot miss it. The threads are then
            // joined, as a std::thread destroyed while joinable ends the program.
            std::lock_guard guard(Lock);
            Ending = true;
        }
        Start.notify_all();
        for (auto& helper : Helpers)
            helper.join();
    }

    TBatchLoaders(const TBatchLoaders&) = delete;
    TBatchLoaders& operator=(const TBatchLoaders&) = delete;

    // Calls body(0) .. body(count - 1), on this thread and the helpers; returns when all calls
    // are done. The first exception of a call is raised here (the other calls still run).
    void Run(int count, const std::function<void(int)>& body)
    {
        {
            // The fields of the round are set together with the new round number. A helper that
            // sees the number under this lock also sees the body and the count that belong to it.
            std::lock_guard guard(Lock);
            Body = &body;
            Count = count;
            Next.store(0);
            Finished = 0;
            Error = nullptr;
            ++Round;
        }
        Start.notify_all();
        // The calling thread works too. With five calls and two helpers, three threads draw the
        // numbers 0 to 4; each then draws one of 5 or more and leaves, and the wait below ends
        // when both helpers have reported.
        Take();
        std::unique_lock guard(Lock);
        // Every helper takes part in every round, if only to find nothing left: none is still
        // on its way into this round when the next one begins.
        Done.wait(guard, [this] { return Finished == Helpers.size(); });
        // Body points at the caller's function, which may be gone after the return.
        Body = nullptr;
        if (Error)
            std::rethrow_exception(std::exchange(Error, nullptr));
    }

private:
    void HelperLoop()
    {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock guard(Lock);
                // Comparing round numbers lets a helper join each round once, and sends it back to
                // waiting when it wakes without a new round.
                Start.wait(guard, [&] { return Ending || Round != seen; });
                if (Ending)
                    return;
                seen = Round;
            }
            Take();
            {
                std::lock_guard guard(Lock);
                ++Finished;
            }
            Done.notify_one();
        }
    }

    // Runs calls until none is left.
    void Take()
    {
        // Each fetch_add hands a number to one thread alone, so no call runs twice. Fast threads
        // simply draw more numbers.
        for (int i = Next.fetch_add(1); i < Count; i = Next.fetch_add(1)) {
            try {
                (*Body)(i);
            } catch (...) {
                // An exception leaving a helper's thread would end the program, so it is kept for
                // Run to raise. Later ones in the same round are dropped.
                std::lock_guard guard(Lock);
                if (!Error)
                    Error = std::current_exception();
            }
        }
    }

    std::mutex Lock;
    std::condition_variable Start;
    std::condition_variable Done;
    std::vector<std::thread> Helpers;
    // Set by Run under Lock before a round's helpers are woken, read by them after.
    const std::function<void(int)>* Body = nullptr;
    int Count = 0;
    std::atomic<int> Next{0};
    // Counts helpers and not calls; the thread in Run is not among them.
    size_t Finished = 0;
    std::exception_ptr Error;
    uint64_t Round = 0;
    bool Ending = false;
};

// ---------------------------------------------------------------------------------------------
// TPreloadFSBMThread

TPreloadFSBMThread::TPreloadFSBMThread(TPreloadFSBMCache* cache, bool createSuspended)
    : TPreloadThread(createSuspended, kPreloadThreadName), Cache(cache)
{
}

TPreloadFSBMThread::~TPreloadFSBMThread()
{
    // The helpers go after the thread that hands them work.
    EndBeforeDestruction();
}

int TPreloadFSBMThread::BatchFiles() const
{
    // Side by side only in a cache with a source: its bitmaps are thumbnails, made from the
    // file's own thumbnail or shrunk from the source's bitmap, cheap and small. The loads of the
    // others decode the picture: several at a time would take the cores from the thumbnails of
    // the screen (their buddy waits for them only before a load starts) and multiply the memory
    // of the decodes in flight.
    if (Cache->GetSourceCache() == nullptr)
        return 1;
    // hardware_concurrency may give 0 when the number is not known; the lower bound makes that one
    // file.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxBatchFiles);
}

// Loads the batch, each file once. The names are copied under the lock and the loading runs
// without it, so requests can be queued and folders removed meanwhile.
void TPreloadFSBMThread::ServeFirst()
{
    // The files in hand, each once, at the size of its first request.
    std::vector<std::pair<QString, int32_t>> loads;
    {
        std::lock_guard guard(QueueLock);
        for (const auto& request : Work) {
            const TPreloadFSBMEntry& r = AsFileRequest(*request);
            // Requests for one file can name different sizes. If the first asks for 160 and
            // another for 800, it is loaded once, for 160.
            if (std::none_of(loads.begin(), loads.end(), [&r](const auto& load) { return load.first == r.FileName; }))
                loads.emplace_back(r.FileName, r.Size);
        }
    }
    // Loaded into the cache; the requesters fetch it when they are told (a packed thumbnail is
    // decoded then, for the cells that show it, not here for every picture of the folder).
    if (loads.size() == 1) {
        // A single file needs no helpers and is loaded on this thread.
        Cache->Load(loads.front().first, loads.front().second);
        return;
    }
    if (loads.empty())
        return;
    // Made at the first batch of several files and kept. One fewer than the batch size, as the
    // worker itself takes part: four files need three helpers.
    if (!Loaders)
        Loaders = std::make_unique<TBatchLoaders>(BatchFiles() - 1);
    Loaders->Run(static_cast<int>(loads.size()),
                 [this, &loads](int i) { Cache->Load(loads[size_t(i)].first, loads[size_t(i)].second); });
}

// Collects who is to be told and has the messages posted from the main thread. Requests in Work
// get their message even if the load failed; the requester finds out when it fetches the picture.
void TPreloadFSBMThread::NotifyRequesters()
{
    // The QPointer turns null when the requester is deleted, so a notice that arrives too late is
    // skipped.
    struct TNotice {
        QPointer<QObject> Requester;
        intptr_t Param;
        int32_t Tag;
    };
    // Shared, not copied into the queued call: the main thread reads the list the worker filled,
    // handed over through Qt's posted events, which the race checker cannot see.
    auto notices = std::make_shared<std::vector<TNotice>>();
    {
        std::lock_guard guard(QueueLock);
        for (const auto& request : Work) {
            if (!request->HasRequester())
                continue;
            const TPreloadFSBMEntry& r = AsFileRequest(*request);
            notices->push_back({r.Requester, r.RequesterParam, r.RequesterTag});
        }
    }
    if (notices->empty())
        return;
    // A requester is looked at only in the main thread, where it is deleted; the thread does not
    // wait for that. The list is taken over by whoever frees it last: the call that ran, or the
    // queue that drops the call undelivered at the program's end.
    struct TTakenOverList {
        std::shared_ptr<std::vector<TNotice>> List;
        ~TTakenOverList()
        {
            if (List)
                TakeOver(List.get());
        }
    };
    const auto post = [notices = TTakenOverList{notices}] {
        TakeOver(notices.List.get());
        for (const TNotice& notice : *notices.List)
            if (QObject* requester = notice.Requester.data())
                PostWOCMessage(requester, kPreloadReadyMessage, notice.Param, notice.Tag);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to post to, and in the main thread no
    // detour is needed: the call is made directly.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        post();
        return;
    }
    // Must come before PostCall, since the main thread may read the list as soon as the call is
    // posted.
    HandOver(notices.get());
    PostCall(app, post);
}

// Asks the requester whether it still wants the picture. Requests without one are wanted as they
// are.
bool TPreloadFSBMThread::IsStillWanted(TPreloadEntry& request)
{
    if (!request.HasRequester())
        return true;
    // The loads of a cache without a source decode the picture file: a background one is wanted
    // near what its requester shows only.
    const bool nearOnly = !AsFileRequest(request).Urgent && Cache->GetSourceCache() == nullptr;
    // Asked in the main thread, where the requester lives and may be deleted.
    bool wanted = false;
    // The call is done when Synchronize returns, so the references to local variables hold and the
    // answer can be read right after it.
    Synchronize([&request, &wanted, nearOnly] {
        QObject* requester = request.Requester.data();
        if (!requester)
            return;
        const TPreloadFSBMEntry& r = AsFileRequest(request);
        TPreloadQuery query;
        query.RequesterTag = r.RequesterTag;
        query.Urgent = r.Urgent ? 1 : 0;
        query.NearOnly = nearOnly ? 1 : 0;
        // Sent and not posted, because the query lives on this stack and the answer is needed now.
        // Any result other than 1 counts as a refusal.
        wanted = SendWOCMessage(requester, kPreloadQueryMessage, r.RequesterParam,
                                reinterpret_cast<intptr_t>(&query)) == 1;
    });
    return wanted;
}

bool TPreloadFSBMThread::SameWork(const TPreloadEntry& a, const TPreloadEntry& b) const
{
    // The size is left out on purpose of the comparison: requests for one file at different sizes
    // share one load.
    return AsFileRequest(a).FileName == AsFileRequest(b).FileName;
}

void TPreloadFSBMThread::Demote(TPreloadEntry& request)
{
    // Matches the flag to queue 1, where the request goes. In a cache without a source the next
    // question is then limited to pictures near what is shown.
    AsFileRequest(request).Urgent = false;
}

QString TPreloadFSBMThread::RequestFileName(const TPreloadEntry& request) const
{
    return AsFileRequest(request).FileName;
}

TPreloadRequestInfo TPreloadFSBMThread::InfoOf(const TPreloadEntry& request)
{
    const TPreloadFSBMEntry& r = AsFileRequest(request);
    // The key is passed on as an address for comparison; the requester is not touched, so this can
    // run on any thread.
    return {r.FileName, r.Size, r.Urgent, r.RequesterParam, r.RequesterTag, r.RequesterKey};
}

// A copy made under the lock, in the order of the queue. A priority outside the queues gives an
// empty list.
std::vector<TPreloadRequestInfo> TPreloadFSBMThread::QueueContents(int priority) const
{
    std::vector<TPreloadRequestInfo> result;
    if (priority < 0 || priority >= kPriorityCount)
        return result;
    std::lock_guard guard(QueueLock);
    for (const auto& request : Queues[priority])
        result.push_back(InfoOf(*request));
    return result;
}

// Shows the batch in hand. It still lists files already loaded until the next batch is taken.
std::vector<TPreloadRequestInfo> TPreloadFSBMThread::WorkContents() const
{
    std::vector<TPreloadRequestInfo> result;
    std::lock_guard guard(QueueLock);
    for (const auto& request : Work)
        result.push_back(InfoOf(*request));
    return result;
}

// One count per queue, lowest priority first, read under one lock so that the numbers belong to
// the same moment.
QString TPreloadFSBMThread::StateLine() const
{
    QString line;
    std::lock_guard guard(QueueLock);
    for (int priority = 0; priority < kPriorityCount; ++priority)
        line += QString::number(Queues[priority].size()) + QStringLiteral(" Einträge in Prio ") +
                QString::number(priority);
    return line;
}

} // namespace woc
