#pragma once
// The image server: the one process-wide service through which views and editors get the bitmap
// of a photo file at a wanted size. It owns the bitmap caches (a small thumbnail cache chained to
// a large preview cache, the thumbnails kept JPEG-packed, or a single plain cache in the
// one-resolution arrangement) and the placeholder
// shown while a bitmap is still being decoded. Its picture items, TISImage, ask it for their
// bitmaps and carry the photo's keywords.
//
// The server is used from the main thread; the preload threads of its caches work behind it and
// reach the views only through messages 9260 and 9261.

#include "imaging/server/abstract_image.h"
#include "imaging/server/bitmap_cache.h"
#include "imaging/server/keywords.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace woc {

// The placeholder picture, loaded at full size when the server is made.
inline constexpr char kPlaceholderPicturePath[] = "{Data}\\Images\\PhotoBook\\EmptyPhoto.jpg";

// Queue priorities the server uses.
enum : uint8_t {
    kPriorityPreload = 0,  // background loads, large bitmaps behind a thumbnail
    kPriorityLarge = 2,    // a missing large bitmap
    kPriorityThumbnail = 3 // a missing thumbnail
};

class TImageServer {
public:
    // Edge lengths of the arrangements.
    static constexpr int32_t kLargeEdge = 384;
    static constexpr int32_t kLargeLargeEdge = 1200;
    static constexpr int32_t kSmallEdge = 96;
    static constexpr int32_t kOneResolutionEdge = 384;

    // What each cache may hold at most, whatever the machine: a folder of any size costs the
    // same then. On a machine with little memory the share of it the arrangement gives a cache
    // is the bound where that is smaller.
    // The thumbnails (packed, 2 to 5 kB each): every thumbnail of a folder of 15,000 to 30,000
    // photos, so a big folder's thumbnails are preloaded once and kept.
    static constexpr int64_t kThumbnailBudget = int64_t(64) << 20;
    // The previews at the large cache's edge (384 x 288 x 3 bytes each) while no grid shows more:
    // about 50, the photos of a product page and a grid beside it. Where the grids' screens need
    // more, the budget is what they need (SetScreenDemand): a fixed budget of several screens
    // fills up while a folder is scrolled, and one below a screen (a large page, small cells)
    // lets a screen's loads push out each other's previews over and over.
    static constexpr int64_t kPreviewBudget = int64_t(16) << 20;
    // The large class (1200 x 900 x 3 bytes each): the selected photo's preview and the nine
    // before it.
    static constexpr int64_t kLargePreviewBudget = int64_t(32) << 20;
    // The decoded copies of packed thumbnails beyond a grid's screen of them: about 100.
    static constexpr int64_t kThumbnailCopiesBudget = int64_t(2) << 20;
    // The only cache of the one-resolution arrangement serves all three (thumbnails, previews of
    // three full-HD screens, the large class).
    static constexpr int64_t kOneResolutionBudget = int64_t(160) << 20;

    // The arrangement from the process-wide flag and the machine's physical memory.
    TImageServer();
    // The arrangement given; `physicalMemory` is clamped as GetPhysicalMemorySize clamps it.
    // Without `startThreads` the preload threads never run (tests inspect the queues).
    TImageServer(bool oneResolution, uint64_t physicalMemory, bool startThreads = true);
    // Frees the caches (the small one first: it shrinks from the large one) and the placeholder.
    ~TImageServer();
    TImageServer(const TImageServer&) = delete;
    TImageServer& operator=(const TImageServer&) = delete;

    // The bitmap now, decoding it when needed.
    QImage GetCachedBitmap(const QString& fileName, int32_t requestedSize);
    // A bitmap at once (cached, a lower resolution, or the placeholder) and queued requests for
    // what is missing; `force` decodes now instead of answering with the placeholder (two
    // caches only).
    QImage GetBitmapAsync(const QString& fileName, int32_t requestedSize, bool force, intptr_t requesterParam,
                          int32_t requesterTag, QObject* requester);
    // Makes the bitmap a preload of the size would make, now and in the calling thread (any
    // thread); nothing when it is cached already. False when it cannot be made.
    bool LoadNow(const QString& fileName, int32_t requestedSize);
    // For a caller that reads the file anyway: the edge of the square LoadNow would fit the
    // picture into (0 when it would not fit it from the file), and the filing of that picture
    // made by the caller, with the file's stamp from before the read.
    int32_t FittedEdgeFor(const QString& fileName, int32_t requestedSize);
    bool StoreFitted(const QString& fileName, int32_t requestedSize, const QImage& fitted, const TFileStamp& stamp);
    // Queues a background load at priority 0.
    void Preload(const QString& fileName, int32_t requestedSize, intptr_t requesterParam, int32_t requesterTag,
                 QObject* requester);
    // Forgets the file's bitmaps (after it changed or was rotated).
    void RemoveCachedImage(const QString& fileName);
    // Drops the queued requests of files in the folder.
    void RemoveFolderRequests(const QString& folder);
    // The bitmap is the placeholder (with no placeholder picture: the bitmap is null).
    bool IsPlaceholder(const QImage& bitmap) const;
    void PausePreload();
    void ResumePreload();
    void ClearCaches();
    // Changed files are loaded again at their next lookup.
    void MarkCachesForCheck();

    // What a view shows at once, told after each paint that drew all of it: the requested sizes
    // of its pictures served by this server. The preview cache then holds the views' screens of
    // previews where they need more than kPreviewBudget (within the machine's share for it), and
    // the thumbnail cache keeps their screens' decoded copies (the previews still loading stand
    // on them): what scrolling through a folder costs is a screen, whatever the folder's size.
    // An empty list (a hidden or closing view) forgets the view. Two caches only.
    void SetScreenDemand(const void* viewer, const std::vector<int32_t>& requestedSizes);
    // Forgets the view on the server when the server still exists (a view may outlive it).
    static void ForgetScreenDemand(TImageServer* server, const void* viewer);

    // Bitmap loads queued for or in hand of the caches' preload threads: while there are any, a
    // view may still show placeholders.
    int PendingLoads() const;

    const QImage& GetPlaceholder() const { return Placeholder; }
    TPreloadFSBMCache* GetSmallCache() const { return SmallCache.get(); }
    TPreloadFSBMCache* GetLargeCache() const { return LargeCache.get(); }
    bool IsOneResolution() const { return !LargeCache; }

private:
    void Build(bool oneResolution, uint64_t physicalMemory, bool startThreads);
    QImage GetCachedBitmapOneResolution(const QString& fileName, int32_t requestedSize);
    QImage GetBitmapAsyncOneResolution(const QString& fileName, int32_t requestedSize, intptr_t requesterParam,
                                       int32_t requesterTag, QObject* requester);

    // The preview and thumbnail-copy budgets for the screens of ScreenDemands.
    void ApplyScreenDemands();

    QImage Placeholder;
    std::unique_ptr<TPreloadFSBMCache> SmallCache;
    std::unique_ptr<TPreloadFSBMCache> LargeCache;
    int64_t PreviewShare = 0; // the machine's share for the previews: their budget never exceeds it
    struct TScreenDemand {
        int64_t Previews = 0;   // pictures painted from the preview cache
        int64_t Thumbnails = 0; // pictures painted from (or standing in with) the thumbnail cache
    };
    std::unordered_map<const void*, TScreenDemand> ScreenDemands;
};

// The one-resolution flag, read when the server is made (the application sets it from the
// setting "one_resolution_cache" before the first GetImageServer).
void SetOneResolutionCache(bool value);
bool GetOneResolutionCache();

// The machine's physical memory in bytes, at most 4 GiB - 1: on a small machine the cache
// budgets are fractions of it.
uint64_t GetPhysicalMemorySize();
uint64_t ClampPhysicalMemory(uint64_t bytes);

// The process-wide server, made on first use.
TImageServer* GetImageServer();
// Frees the directory server (through the handler its unit installs) and the image server; at
// the end of the process.
void FreeServers();
void SetDirectoryServerFreeHandler(std::function<void()> handler);

// A picture file served by the image server, with its keywords (shared by its clones).
class TISImage : public TAbstractFileImage {
public:
    explicit TISImage(TImageServer* server);

    QImage GetBitmap(int32_t requestedSize) override;
    QImage GetBitmapAsync(int32_t requestedSize, QObject* requester, intptr_t requesterParam,
                          int32_t requesterTag) override;
    void Preload(int32_t requestedSize, QObject* requester, intptr_t requesterParam, int32_t requesterTag) override;
    bool IsPlaceholder(const QImage& bitmap) const override;
    // Same server, CopyFrom, and the same keywords object.
    std::unique_ptr<TAbstractImage> Clone() const override;

    // Makes the keywords when missing and reads them from the file.
    void LoadKeywords();

    TImageServer* GetServer() const { return Server; }

    TKeywordsRef Keywords; // none until loaded

private:
    TImageServer* Server; // not owned
};

class TISImageList : public TAbstractImageList {
public:
    std::unique_ptr<TAbstractImageList> NewList() const override;
    TISImage* GetISImage(int index) const;
};

} // namespace woc
