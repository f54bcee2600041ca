/*
 * Serves bitmaps from one or two caches and picks the cache by comparing the requested size with
 * the small cache's edge. An absent large cache is itself the mark of the one-resolution
 * arrangement, and the methods branch on that. Asynchronous requests answer at once with the best
 * bitmap at hand and queue the rest. Views report what they show on screen, and the budgets for
 * previews and decoded thumbnails follow from the sum of these reports. Live servers are
 * registered in a set, so that a view can sign off from one that may already be gone.
 */
#include "imaging/server/image_server.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "imaging/files/image_utils.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_set>
#include <unistd.h>

namespace woc {

namespace {

constexpr char kOneResolutionTag[] = "IS.TIS.GBA.GBASCM";
constexpr uint64_t kMaxPhysicalMemory = 0xFFFFFFFFull;

std::atomic<bool> g_oneResolutionCache{false};

// Guards g_server and g_freeDirectoryServer. It is not recursive, and GetImageServer holds it
// while the server is constructed, so nothing called from the constructor may ask for the
// process-wide server.
std::mutex g_serverLock;
std::unique_ptr<TImageServer> g_server;
std::function<void()> g_freeDirectoryServer;

// The servers alive, for views that tell one they are gone.
std::mutex g_liveServersLock;
std::unordered_set<const TImageServer*> g_liveServers;

int64_t Fraction(double share, uint64_t memory)
{
    return static_cast<int64_t>(std::nearbyint(share * static_cast<double>(memory)));
}

// The cache's fixed budget, or its share of the memory where that is smaller.
int64_t Budget(int64_t fixed, double share, uint64_t memory)
{
    // With 64 MiB of memory and a share of 0.2, the share is 13,421,773 bytes and wins over a
    // fixed budget of 16 MiB (16,777,216 bytes). From 80 MiB of memory upwards that fixed budget
    // is the bound.
    return std::min(fixed, Fraction(share, memory));
}

QImage LoadPlaceholder()
{
    const QString path = ExpandPathMacros(QString::fromLatin1(kPlaceholderPicturePath));
    // A missing or unreadable picture leaves the placeholder null instead of stopping the server
    // from being made; IsPlaceholder has a case of its own for this.
    if (!QFileInfo(path).isFile())
        return {};
    try {
        int width = 0;
        int height = 0;
        return GetImageUtils().LoadFittedBitmap(path, -1, -1, width, height);
    } catch (const std::exception& e) {
        LogWide(QStringLiteral("ImageServer: cannot load the placeholder ") + path + QStringLiteral(": ") +
                QString::fromLocal8Bit(e.what()));
        return {};
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Process-wide switches and objects

void SetOneResolutionCache(bool value)
{
    // A server reads the flag once, while it is constructed, so a later change does not rearrange
    // one that exists.
    g_oneResolutionCache.store(value);
}

bool GetOneResolutionCache()
{
    return g_oneResolutionCache.load();
}

uint64_t ClampPhysicalMemory(uint64_t bytes)
{
    return std::min(bytes, kMaxPhysicalMemory);
}

uint64_t GetPhysicalMemorySize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // When the system gives no figure, the largest size is assumed. Every fixed budget is smaller
    // than its share of that, so the fixed budgets apply.
    if (pages <= 0 || pageSize <= 0)
        return kMaxPhysicalMemory;
    return ClampPhysicalMemory(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize));
}

TImageServer* GetImageServer()
{
    std::lock_guard guard(g_serverLock);
    if (!g_server)
        g_server = std::make_unique<TImageServer>();
    return g_server.get();
}

void SetDirectoryServerFreeHandler(std::function<void()> handler)
{
    std::lock_guard guard(g_serverLock);
    g_freeDirectoryServer = std::move(handler);
}

void FreeServers()
{
    std::function<void()> freeDirectoryServer;
    std::unique_ptr<TImageServer> server;
    {
        std::lock_guard guard(g_serverLock);
        // Both are taken out under the lock but run and destroyed after it is released, because a
        // call back into GetImageServer from there would otherwise block on a lock this thread
        // holds. The directory server goes first, while the image server's object still exists.
        freeDirectoryServer = g_freeDirectoryServer;
        server = std::move(g_server);
    }
    if (freeDirectoryServer)
        freeDirectoryServer();
    server.reset();
}

// ---------------------------------------------------------------------------------------------
// TImageServer

TImageServer::TImageServer()
{
    Build(GetOneResolutionCache(), GetPhysicalMemorySize(), true);
    // Registration follows Build, so a server found in the set has its caches in place.
    std::lock_guard guard(g_liveServersLock);
    g_liveServers.insert(this);
}

TImageServer::TImageServer(bool oneResolution, uint64_t physicalMemory, bool startThreads)
{
    Build(oneResolution, ClampPhysicalMemory(physicalMemory), startThreads);
    std::lock_guard guard(g_liveServersLock);
    g_liveServers.insert(this);
}

void TImageServer::Build(bool oneResolution, uint64_t memory, bool startThreads)
{
    Placeholder = LoadPlaceholder();
    // LargeCache stays null here, which is what the other methods test for. PreviewShare stays 0
    // and is not used, since screen demands are ignored without a large cache.
    if (oneResolution) {
        SmallCache = std::make_unique<TPreloadFSBMCache>(kOneResolutionEdge,
                                                         Budget(kOneResolutionBudget, 0.35, memory), startThreads);
        SmallCache->SetOneResolution(true);
        return;
    }
    // Kept apart from the budget below: the budget starts at the smaller of the fixed size and
    // this share, and a screen demand may later raise it up to the share.
    PreviewShare = Fraction(0.2, memory);
    LargeCache = std::make_unique<TPreloadFSBMCache>(kLargeEdge, Budget(kPreviewBudget, 0.2, memory), startThreads);
    LargeCache->SetLargeEdgeSize(kLargeLargeEdge);
    LargeCache->SetLargeBudget(Budget(kLargePreviewBudget, 0.05, memory));
    SmallCache = std::make_unique<TPreloadFSBMCache>(kSmallEdge, Budget(kThumbnailBudget, 0.1, memory), startThreads);
    // The thumbnails are preloaded for every picture of a folder, the large bitmaps only for
    // those looked at: packed, a folder of ten thousand thumbnails takes tens of megabytes
    // instead of two hundred. The one-resolution cache paints every size from its bitmaps
    // and stays plain.
    SmallCache->SetPackSmallBitmaps(true);
    SmallCache->SetUnpackedBudget(kThumbnailCopiesBudget);
    // The large cache has to exist by now, as the small one receives its address as the source to
    // shrink from. That address is also why the destructor resets the small cache first.
    SmallCache->SetSourceCache(LargeCache.get());
    SmallCache->LinkPreloadThreads(LargeCache.get());
}

TImageServer::~TImageServer()
{
    {
        // Leaving the set comes before the caches are freed. Taking the lock also waits for a
        // ForgetScreenDemand that is still working on this server.
        std::lock_guard guard(g_liveServersLock);
        g_liveServers.erase(this);
    }
    SmallCache.reset();
    LargeCache.reset();
}

QImage TImageServer::GetCachedBitmap(const QString& fileName, int32_t requestedSize)
{
    if (!LargeCache)
        return GetCachedBitmapOneResolution(fileName, requestedSize);
    // The edge itself belongs to the small cache: with an edge of 96, a request for 96 goes there
    // and one for 97 to the large cache. The other methods that choose a cache draw the line at
    // the same place.
    if (requestedSize > SmallCache->GetEdgeSize())
        return LargeCache->GetBitmap(fileName, requestedSize);
    return SmallCache->GetBitmap(fileName, requestedSize);
}

QImage TImageServer::GetBitmapAsync(const QString& fileName, int32_t requestedSize, bool force,
                                    intptr_t requesterParam, int32_t requesterTag, QObject* requester)
{
    if (!LargeCache)
        return GetBitmapAsyncOneResolution(fileName, requestedSize, requesterParam, requesterTag, requester);

    TPreloadFSBMCache& small = *SmallCache;
    TPreloadFSBMCache& large = *LargeCache;
    if (requestedSize > small.GetEdgeSize()) {
        // The thumbnail is asked for even when the large bitmap turns out to be cached, and the
        // result is kept because it decides what can stand in below. For size 300 with neither
        // cached, both loads are queued and the placeholder is returned, unless force is set.
        const bool smallCached = small.IsCachedOrQueue(fileName, true, requester, requesterParam, requesterTag,
                                                       requestedSize, kPriorityThumbnail);
        if (large.IsCachedOrQueue(fileName, true, requester, requesterParam, requesterTag, requestedSize,
                                  kPriorityLarge))
            return large.GetBitmap(fileName, requestedSize);
        // The thumbnail stands in until the large bitmap arrives.
        if (smallCached || force)
            return small.GetBitmap(fileName, requestedSize);
        return Placeholder;
    }
    if (small.IsCachedOrQueue(fileName, true, requester, requesterParam, requesterTag, requestedSize,
                              kPriorityThumbnail))
        return small.GetBitmap(fileName, requestedSize);
    // Shrunk copies come later through the small cache's own request.
    if (force || large.IsCachedOrQueue(fileName, true, requester, requesterParam, requesterTag, requestedSize,
                                       kPriorityPreload))
        return large.GetBitmap(fileName, requestedSize);
    return Placeholder;
}

QImage TImageServer::GetCachedBitmapOneResolution(const QString& fileName, int32_t requestedSize)
{
    if (LargeCache)
        throw EWOCException::CreateCode(kErrorGeneral, kOneResolutionTag);
    return SmallCache->GetBitmapOneResolution(fileName, requestedSize);
}

QImage TImageServer::GetBitmapAsyncOneResolution(const QString& fileName, int32_t requestedSize,
                                                 intptr_t requesterParam, int32_t requesterTag, QObject* requester)
{
    if (LargeCache)
        throw EWOCException::CreateCode(kErrorGeneral, kOneResolutionTag);
    // The force argument of GetBitmapAsync does not reach this arrangement: a bitmap that is not
    // cached gets the placeholder.
    if (SmallCache->IsCachedOneResolution(fileName, true, requesterParam, requesterTag, requester, requestedSize,
                                          kPriorityThumbnail))
        return SmallCache->GetBitmapOneResolution(fileName, requestedSize);
    return Placeholder;
}

bool TImageServer::LoadNow(const QString& fileName, int32_t requestedSize)
{
    TPreloadFSBMCache& cache =
        LargeCache && requestedSize > SmallCache->GetEdgeSize() ? *LargeCache : *SmallCache;
    return cache.Load(fileName, requestedSize);
}

int32_t TImageServer::FittedEdgeFor(const QString& fileName, int32_t requestedSize)
{
    // Must choose the cache as StoreFitted does. A caller passes the same requested size to both,
    // or the picture is fitted for one cache and filed in the other.
    TPreloadFSBMCache& cache =
        LargeCache && requestedSize > SmallCache->GetEdgeSize() ? *LargeCache : *SmallCache;
    return cache.FittedEdgeFor(fileName, requestedSize);
}

bool TImageServer::StoreFitted(const QString& fileName, int32_t requestedSize, const QImage& fitted,
                               const TFileStamp& stamp)
{
    TPreloadFSBMCache& cache =
        LargeCache && requestedSize > SmallCache->GetEdgeSize() ? *LargeCache : *SmallCache;
    return cache.StoreFitted(fileName, requestedSize, fitted, stamp);
}

void TImageServer::Preload(const QString& fileName, int32_t requestedSize, intptr_t requesterParam,
                           int32_t requesterTag, QObject* requester)
{
    TPreloadFSBMCache& cache =
        LargeCache && requestedSize > SmallCache->GetEdgeSize() ? *LargeCache : *SmallCache;
    // The answer is dropped, since only the queueing matters. Unlike GetBitmapAsync, this asks a
    // single cache, so preloading a large size does not request the thumbnail as well.
    cache.IsCachedOrQueue(fileName, true, requester, requesterParam, requesterTag, requestedSize, kPriorityPreload);
}

void TImageServer::RemoveCachedImage(const QString& fileName)
{
    // Both caches must forget the file, because each may hold its own bitmap of it, whatever size
    // was asked for last.
    SmallCache->RemoveFile(fileName);
    if (LargeCache)
        LargeCache->RemoveFile(fileName);
}

void TImageServer::RemoveFolderRequests(const QString& folder)
{
    SmallCache->RemoveFolderFromQueue(folder);
    if (LargeCache)
        LargeCache->RemoveFolderFromQueue(folder);
}

void TImageServer::SetScreenDemand(const void* viewer, const std::vector<int32_t>& requestedSizes)
{
    if (!LargeCache)
        return;
    if (requestedSizes.empty()) {
        // The budgets are worked out again only if the view was known, so a view may sign off
        // repeatedly at no cost.
        if (ScreenDemands.erase(viewer) != 0)
            ApplyScreenDemands();
        return;
    }
    TScreenDemand demand;
    const int32_t thumbnailEdge = SmallCache->GetEdgeSize();
    // With a thumbnail edge of 96, the sizes 300, 97 and 96 count as two previews and one
    // thumbnail.
    for (const int32_t size : requestedSizes) {
        if (size > thumbnailEdge)
            ++demand.Previews;
        else
            ++demand.Thumbnails;
    }
    // A view not seen before starts with zeros here. Its list is not empty, so at least one count
    // differs and the budgets are applied. A repaint with unchanged counts ends at the comparison.
    TScreenDemand& known = ScreenDemands[viewer];
    if (known.Previews == demand.Previews && known.Thumbnails == demand.Thumbnails)
        return;
    known = demand;
    ApplyScreenDemands();
}

void TImageServer::ForgetScreenDemand(TImageServer* server, const void* viewer)
{
    std::lock_guard guard(g_liveServersLock);
    // The pointer is only compared by address until it is found in the set. The lock is held
    // through the call, so the destructor cannot get past its first step meanwhile;
    // SetScreenDemand must therefore never take this lock.
    if (server != nullptr && g_liveServers.count(server) != 0)
        server->SetScreenDemand(viewer, {});
}

void TImageServer::ApplyScreenDemands()
{
    int64_t previews = 0;
    int64_t cells = 0;
    for (const auto& [viewer, demand] : ScreenDemands) {
        previews += demand.Previews;
        // Previews count here too, because a thumbnail stands in for each while it loads. Two
        // previews and one thumbnail make three cells.
        cells += demand.Previews + demand.Thumbnails;
    }
    // Charged as squares: a screen of upright and of landscape pictures alike fits.
    const int64_t previewEdge = LargeCache->GetEdgeSize();
    const int64_t thumbnailEdge = SmallCache->GetEdgeSize();
    // At an edge of 384 a preview is charged 384 x 3 x 384 = 442,368 bytes. Up to 37 previews fit
    // the fixed 16 MiB; 38 need 16,809,984 bytes and raise the budget. The machine's share caps
    // the result even where it is below the fixed size.
    const int64_t previewBudget =
        std::min(PreviewShare, std::max(kPreviewBudget, previews * previewEdge * 3 * previewEdge));
    // Compared before the new budget is set, as the old value is lost afterwards. Trimming is
    // needed only after a cut; a larger budget leaves nothing in excess.
    const bool lowered = previewBudget < LargeCache->GetBudget();
    LargeCache->SetBudget(previewBudget);
    if (lowered)
        LargeCache->Trim();
    // At an edge of 96 a decoded copy takes 27,648 bytes, so the fixed 2 MiB covers 75 cells and
    // the demand takes over from 76.
    SmallCache->SetUnpackedBudget(std::max(kThumbnailCopiesBudget, cells * thumbnailEdge * 3 * thumbnailEdge));
}

int TImageServer::PendingLoads() const
{
    int pending = 0;
    for (const TPreloadFSBMCache* cache : {SmallCache.get(), LargeCache.get()}) {
        const TPreloadThread* thread = cache != nullptr ? cache->GetPreloadThread() : nullptr;
        // A cache that is absent or has no preload thread adds nothing to the sum.
        if (thread == nullptr)
            continue;
        pending += thread->WorkCount();
        for (int priority = 0; priority < TPreloadThread::kPriorityCount; ++priority)
            pending += thread->QueueLength(priority);
    }
    return pending;
}

bool TImageServer::IsPlaceholder(const QImage& bitmap) const
{
    if (Placeholder.isNull())
        return bitmap.isNull();
    // Copies of a QImage share their key until one is modified, so this recognises the very
    // picture handed out, without comparing pixels. A copy that has been painted on no longer
    // counts as the placeholder.
    return !bitmap.isNull() && bitmap.cacheKey() == Placeholder.cacheKey();
}

void TImageServer::PausePreload()
{
    SmallCache->PausePreload();
    if (LargeCache)
        LargeCache->PausePreload();
}

void TImageServer::ResumePreload()
{
    SmallCache->ResumePreload();
    if (LargeCache)
        LargeCache->ResumePreload();
}

void TImageServer::ClearCaches()
{
    SmallCache->Clear();
    if (LargeCache)
        LargeCache->Clear();
}

void TImageServer::MarkCachesForCheck()
{
    SmallCache->MarkAllForCheck();
    if (LargeCache)
        LargeCache->MarkAllForCheck();
}

// ---------------------------------------------------------------------------------------------
// TISImage

TISImage::TISImage(TImageServer* server) : Server(server) {}

QImage TISImage::GetBitmap(int32_t requestedSize)
{
    // An item without a server answers with a null image, and IsPlaceholder is false for it.
    return Server ? Server->GetCachedBitmap(FileName, requestedSize) : QImage();
}

QImage TISImage::GetBitmapAsync(int32_t requestedSize, QObject* requester, intptr_t requesterParam,
                                int32_t requesterTag)
{
    if (!Server)
        return {};
    // Force is false, so an item gets the placeholder rather than waiting for a decode. The
    // requester comes second in the item's parameters but last in the server's.
    return Server->GetBitmapAsync(FileName, requestedSize, false, requesterParam, requesterTag, requester);
}

void TISImage::Preload(int32_t requestedSize, QObject* requester, intptr_t requesterParam, int32_t requesterTag)
{
    if (Server)
        Server->Preload(FileName, requestedSize, requesterParam, requesterTag, requester);
}

bool TISImage::IsPlaceholder(const QImage& bitmap) const
{
    return Server && Server->IsPlaceholder(bitmap);
}

std::unique_ptr<TAbstractImage> TISImage::Clone() const
{
    auto clone = std::make_unique<TISImage>(Server);
    clone->CopyFrom(*this);
    // The pointer is copied, not the keywords, so a change through one item shows in the other. If
    // none are loaded yet, both start with null and each later makes its own object.
    clone->Keywords = Keywords;
    return clone;
}

void TISImage::LoadKeywords()
{
    if (!Keywords)
        Keywords = std::make_shared<TKeywords>();
    // Reads into the existing object instead of replacing it, so clones that share it see the
    // reloaded keywords too.
    Keywords->LoadFromFile(FileName);
}

// ---------------------------------------------------------------------------------------------
// TISImageList

std::unique_ptr<TAbstractImageList> TISImageList::NewList() const
{
    return std::make_unique<TISImageList>();
}

TISImage* TISImageList::GetISImage(int index) const
{
    // Gives null when the item is of another image class, so callers have to check the result.
    return dynamic_cast<TISImage*>(GetItem(index));
}

} // namespace woc
