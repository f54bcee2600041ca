#pragma once
// The process-wide cache of layout pictures for the photo book editor and the wizard.
//
// Each layout (a print area, known by its layout id) has one bitmap per requesting window: the
// window's first request returns the placeholder picture and queues the rendering; the render
// thread draws the pending bitmaps one by one and posts message 9261 (wParam, lParam as the
// window gave them) to the window once its picture is there. A request at another size renders
// at once. Memory is bounded to a share of the physical memory (1 %); above the bound the oldest
// layouts whose windows no longer want them (message 9260 answered otherwise than 1, the query of
// IPreloadRequester) are dropped until usage is at 85 % of the bound.
//
// Threads: requests, Get, Clear and trimming run in the main thread; the render thread renders
// under the cache's lock, so a main-thread request waits for the picture being drawn. The lock is
// recursive: a trim sends 9260 under it, and the window's answer may call back into the cache.
// When the bound is reached the thread asks the main thread for a trim (a queued call) and, when
// usage stays at the bound after it, drops the ids it cannot render (their windows get the
// picture drawn at once on their next request). A layout whose drawing keeps failing is dropped
// after a few tries instead of blocking the queue. Windows are only touched in the main thread.
//
// Bitmaps are handed out as QImage values: a copy stays valid when the cache drops the entry.

#include "editor/photobook/layout_renderer.h"
#include "imaging/server/abstract_image.h"
#include "model/render/render_engine.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TPrintDef;

class TLayoutCache {
public:
    // The renderer draws every bitmap (the engine's without one). The placeholder is loaded from
    // "{Data}\Images\PhotoBook\EmptyLayout.jpg" unless given.
    explicit TLayoutCache(std::unique_ptr<ILayoutRenderer> renderer = nullptr, const QImage* placeholder = nullptr);
    // Stops the render thread (a pending queue is dropped, not drawn) and frees everything.
    ~TLayoutCache();
    TLayoutCache(const TLayoutCache&) = delete;
    TLayoutCache& operator=(const TLayoutCache&) = delete;

    // Lookup with queueing; when the window already had a bitmap of the layout, Get; a null
    // result becomes the placeholder unless noPlaceholder.
    QImage GetBitmap(TPrintDef* layout, int size, const TRenderInfo* info, bool noPlaceholder, QObject* window,
                     intptr_t wParam, intptr_t lParam);
    // True when the layout has a bitmap entry for the window; else, with queue, adds one and
    // queues its rendering.
    bool Lookup(TPrintDef* layout, int size, const TRenderInfo* info, QObject* window, intptr_t wParam,
                intptr_t lParam, bool queue);
    void Queue(TPrintDef* layout, int size, const TRenderInfo* info, QObject* window, intptr_t wParam,
               intptr_t lParam);
    // The window's bitmap when its longer side is `size`; otherwise drawn at that size now
    // (stored, then the memory trimmed). Null when the window has no entry for the layout.
    QImage Get(TPrintDef* layout, int size, QObject* window);
    void RemoveLayout(TPrintDef* layout);
    void Clear();
    // Waits (serving the main thread's queued calls) until nothing is pending, the thread has
    // stopped, the application ends or the timeout (milliseconds) passed; true when nothing is
    // pending.
    bool WaitUntilRendered(int timeoutMs = 10000);
    void SetMemoryFraction(float fraction);
    // The bound in bytes (SetMemoryFraction sets it from the physical memory).
    int64_t GetMaxMemory() const;
    int64_t MemoryUsage() const;
    // Trims down to 85 % of the bound when usage is above it; main thread.
    void TrimMemory(bool log);

    QImage GetPlaceholder() const;
    // Bitmaps waiting to be drawn.
    int PendingCount() const;
    // Layout entries held.
    int LayoutCount() const;

private:
    class Private;
    class RenderThread;
    const std::unique_ptr<Private> d;
};

// The single cache, made on first use; none once FreeLayoutCache ran.
TLayoutCache* GetLayoutCache();
// Clears the single cache when one was made; none is made for it.
void ClearLayoutCacheIfMade();
// Frees the single cache (the program's shutdown does, before the image servers go); later
// calls of GetLayoutCache give none.
void FreeLayoutCache();

// A layout as a picture item of the image views: its pictures come from the cache.
class TLayoutThumb : public TAbstractImage {
public:
    TLayoutThumb(TLayoutCache* cache, TPrintDef* layout, const TRenderInfo* info);

    // Drawn now at that size (not the placeholder).
    QImage GetBitmap(int32_t requestedSize) override;
    // The cache's picture for the requester (the placeholder while it is drawn).
    QImage GetBitmapAsync(int32_t requestedSize, QObject* requester, intptr_t requesterParam,
                          int32_t requesterTag) override;
    // Queues the drawing for the requester.
    void Preload(int32_t requestedSize, QObject* requester, intptr_t requesterParam, int32_t requesterTag) override;
    bool IsPlaceholder(const QImage& bitmap) const override;
    std::unique_ptr<TAbstractImage> Clone() const override;
    // None: a layout has no file.
    QImage LoadFittedBitmap(int maxWidth, int maxHeight) override;
    // The other item is a layout thumb of the same layout object.
    bool Matches(const TAbstractImage& image) const override;
    // "$" and the item's address in hexadecimal.
    QString GetName() const override;
    // The name read as an integer ("$" means hexadecimal); 0 when it is none.
    uint32_t GetNameKey(const QString& name) const override;

    TPrintDef* GetLayout() const { return Layout; }

private:
    TLayoutCache* Cache;
    TPrintDef* Layout;
    const TRenderInfo* Info;
};

} // namespace woc
