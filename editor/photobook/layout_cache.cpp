/*
 * Keeps drawn layout pictures per layout and requesting window, and draws missing ones on a render
 * thread. Queue adds a TBitmapEntry to the layout's TLayoutCacheEntry and its id to Pending;
 * Execute calls RenderStep, which draws the first id, stores the picture and posts the ready
 * message through MainReceiver. Get draws in the caller's thread when the picture is not there yet
 * or has another size. The lists, the pictures and the trim state are shared under Private::Lock.
 * A full cache makes the thread ask the main thread for TrimMemory, which drops layouts whose
 * windows decline them.
 */
#include "editor/photobook/layout_cache.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/messages.h"
#include "foundation/threads/woc_thread.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/bitmap_cache.h"
#include "model/pages/print_def.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace woc {

namespace {

// A layout whose drawing raised this many times is dropped from the queue.
constexpr int kMaxRenderFailures = 3;
// The render thread's pause while it cannot go on (memory full, a failed drawing).
constexpr int kBlockedPauseMs = 50;

int64_t PhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return int64_t(1) << 30; // unknown: as for a machine of 1 GiB
    return int64_t(pages) * int64_t(pageSize);
}

bool ApplicationEnding()
{
    return QCoreApplication::closingDown();
}

struct TLayoutCacheEntry;

// One window's picture of one layout. Until it is drawn, Bitmap is null and Size covers the struct
// alone, so waiting requests count towards the memory bound too.
struct TBitmapEntry {
    QImage Bitmap;
    int Width = 0;
    int Height = 0;
    // The size fitted when the request was queued, which the render thread draws to; Width and
    // Height describe the stored picture, which Get may have drawn at another size.
    int RequestedWidth = 0;
    int RequestedHeight = 0;
    int64_t Size = sizeof(TBitmapEntry);
    // Pending holds this id rather than a pointer, so an id whose entry is gone simply finds
    // nothing in FindById.
    int32_t Id = 0;
    QObject* WindowKey = nullptr; // the requester as it was; compared only
    QPointer<QObject> Window;     // read in the main thread only
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    // Not owned, like Owner->Layout: both are read when the picture is drawn, possibly long after
    // the request, so they have to outlive the entry.
    const TRenderInfo* Info = nullptr;
    TLayoutCacheEntry* Owner = nullptr;
    int Failures = 0;
};

// All pictures of one layout. Layout is the object of the first request; requests through other
// objects with the same layout id are drawn from it as well.
struct TLayoutCacheEntry {
    TPrintDef* Layout = nullptr;
    std::vector<std::unique_ptr<TBitmapEntry>> Bitmaps;

    int64_t Size() const
    {
        int64_t size = sizeof(TLayoutCacheEntry);
        for (const auto& b : Bitmaps)
            size += b->Size;
        return size;
    }
};

// Layouts are the same when their layout ids are; areas without an id (-1) are told apart by
// their address, so two unrelated ones never share pictures.
bool SameLayout(const TPrintDef* a, const TPrintDef* b)
{
    if (a == b)
        return true;
    return a->LayoutId >= 0 && a->LayoutId == b->LayoutId;
}

std::unique_ptr<TLayoutCache> g_cache;
bool g_cacheFreed = false;

} // namespace

// ---------------------------------------------------------------------------------------------

class TLayoutCache::RenderThread : public TWOCThread {
public:
    explicit RenderThread(TLayoutCache::Private& cache) : TWOCThread(true, "TLayoutCache.FRenderThread"), c(cache) {}
    // The thread has to be over before m_wakeLock and m_wake are destroyed, because Execute waits
    // on them.
    ~RenderThread() override { EndBeforeDestruction(); }

    // The flag is set under m_wakeLock before the notification, so a wake that arrives while
    // Execute is still in RenderStep is kept and the following wait returns at once.
    void Wake()
    {
        {
            std::lock_guard guard(m_wakeLock);
            m_woken = true;
        }
        m_wake.notify_all();
    }

    void Stop()
    {
        Terminate();
        Wake();
    }

protected:
    void Execute() override;

private:
    TLayoutCache::Private& c;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_woken = false;
};

class TLayoutCache::Private {
public:
    // What RenderStep tells Execute: Idle sleeps until a wake, Progress starts the next round at
    // once, Blocked tries again after 50 ms or on a wake.
    enum class TStep { Idle, Progress, Blocked };
    // Goes from None to Requested to Ran: the thread asks for one trim, waits for it, then draws
    // again or gives up the queue. A round that finds room resets it to None.
    enum class TTrim { None, Requested, Ran };

    TLayoutCache* q = nullptr;
    mutable std::recursive_mutex Lock;
    std::unique_ptr<ILayoutRenderer> Renderer;
    std::vector<std::unique_ptr<TLayoutCacheEntry>> Entries;
    std::deque<int32_t> Pending;
    // Plain pointers to objects the entries own. Whatever frees a bitmap has to take it out of
    // here, and its id out of Pending, under the same lock.
    std::vector<TBitmapEntry*> Bitmaps; // creation order: the order a trim walks
    int32_t LastId = 0;
    float MemoryFraction = 0.01f;
    int64_t MaxMemory = 0;
    QImage Placeholder;
    RenderThread* Thread = nullptr;
    bool Stopping = false;
    TTrim Trim = TTrim::None;
    // Lives in the main thread: the thread's queued calls (trim, ready messages) run on it.
    std::unique_ptr<QObject> MainReceiver;

    TLayoutCacheEntry* FindEntry(const TPrintDef* layout) const
    {
        for (const auto& e : Entries)
            if (SameLayout(e->Layout, layout))
                return e.get();
        return nullptr;
    }

    // Compares addresses only, so the window need not exist any more. A null window is a key of
    // its own, which TLayoutThumb::GetBitmap uses.
    static TBitmapEntry* FindBitmap(const TLayoutCacheEntry* entry, const QObject* window)
    {
        if (entry == nullptr)
            return nullptr;
        for (const auto& b : entry->Bitmaps)
            if (b->WindowKey == window)
                return b.get();
        return nullptr;
    }

    TBitmapEntry* FindById(int32_t id) const
    {
        for (TBitmapEntry* b : Bitmaps)
            if (b->Id == id)
                return b;
        return nullptr;
    }

    // Added up anew on each call, so there is no running total to keep in step when pictures are
    // stored or dropped.
    int64_t Usage() const
    {
        int64_t usage = int64_t(sizeof(TLayoutCache)) + int64_t(sizeof(Private)) + int64_t(sizeof(Entries)) +
                        int64_t(sizeof(Pending)) + int64_t(sizeof(Bitmaps));
        usage += int64_t(Placeholder.width()) * 3 * Placeholder.height();
        for (const auto& e : Entries)
            usage += e->Size();
        return usage;
    }

    QImage Render(TBitmapEntry& b, int size)
    {
        const TPrintDef* layout = b.Owner->Layout;
        const QSize fitted = FitLayoutSize(size, layout->GetHSize(), layout->GetVSize());
        // A very flat layout could fit to zero pixels on one side, and a QImage without width or
        // height is null; hence at least 1.
        QImage bitmap(std::max(1, fitted.width()), std::max(1, fitted.height()), QImage::Format_RGB32);
        if (bitmap.isNull())
            throw EWOCException::CreateCode(kErrorRenderBitmap, "LayoutCache.Render", "out of memory");
        bitmap.fill(Qt::white);
        if (!ApplicationEnding()) {
            static const TRenderInfo kNone;
            Renderer->RenderArea(bitmap, b.Owner->Layout, b.Info != nullptr ? *b.Info : kNone);
        }
        return bitmap;
    }

    static void Store(TBitmapEntry& b, const QImage& bitmap)
    {
        b.Bitmap = bitmap;
        b.Width = bitmap.width();
        b.Height = bitmap.height();
        // A 300 x 200 picture counts as 300 * 3 * 200 = 180000 bytes plus the struct.
        b.Size = int64_t(sizeof(TBitmapEntry)) + int64_t(b.Width) * 3 * b.Height;
    }

    void RemoveEntry(TLayoutCacheEntry* entry)
    {
        // The plain pointers and ids go first, because erasing the entry afterwards frees the
        // bitmaps they refer to.
        for (const auto& b : entry->Bitmaps) {
            Bitmaps.erase(std::remove(Bitmaps.begin(), Bitmaps.end(), b.get()), Bitmaps.end());
            Pending.erase(std::remove(Pending.begin(), Pending.end(), b->Id), Pending.end());
        }
        Entries.erase(std::remove_if(Entries.begin(), Entries.end(), [entry](const auto& e) { return e.get() == entry; }),
                      Entries.end());
    }

    // Main thread, under the lock: the window's answer to 9260.
    bool StillWanted(TBitmapEntry& b)
    {
        // There is no window to ask, so a trim never drops a layout on account of this bitmap.
        if (b.WindowKey == nullptr)
            return true;
        TPreloadQuery query;
        query.RequesterTag = static_cast<int32_t>(b.LParam);
        query.Urgent = 1;
        return SendWOCMessage(b.Window.data(), kPreloadQueryMessage, b.WParam, reinterpret_cast<intptr_t>(&query)) == 1;
    }

    // One round of the render thread, under the lock.
    TStep RenderStep()
    {
        std::lock_guard guard(Lock);
        if (Pending.empty() || Stopping)
            return TStep::Idle;
        // Tested before drawing, so one picture may take usage past the bound; the next round with
        // work pending then asks for a trim.
        if (Usage() >= MaxMemory) {
            switch (Trim) {
            case TTrim::None:
                Trim = TTrim::Requested;
                // The trim sends messages to windows and so belongs in the main thread. It can
                // take Lock once this round has returned Blocked.
                PostCall(MainReceiver.get(), [this] { TrimForThread(); });
                return TStep::Blocked;
            case TTrim::Requested:
                return TStep::Blocked;
            case TTrim::Ran:
                // Still full after the trim: what is pending cannot be drawn now. The windows get
                // their pictures drawn at once when they ask again.
                Trim = TTrim::None;
                Pending.clear();
                return TStep::Progress;
            }
        }
        Trim = TTrim::None;
        const int32_t id = Pending.front();
        TBitmapEntry* b = FindById(id);
        if (b != nullptr && !Thread->Terminated()) {
            try {
                Store(*b, Render(*b, std::max(b->RequestedWidth, b->RequestedHeight)));
            } catch (const std::exception& e) {
                SetLastWOCErrorFromException(e, "LayoutCache.TLayoutRenderThread.Execute");
                // The first and second failures leave the id in front for another try after the
                // pause; the third falls through to the removal below, so later requests are not
                // held up.
                if (++b->Failures < kMaxRenderFailures)
                    return TStep::Blocked; // the id stays first and is tried again
            }
            if (!b->Bitmap.isNull()) {
                // Copied out, since b may be freed before the queued call runs; the QPointer
                // becomes null if the window is deleted meanwhile.
                QPointer<QObject> window = b->Window;
                const intptr_t wParam = b->WParam;
                const intptr_t lParam = b->LParam;
                PostCall(MainReceiver.get(), [window, wParam, lParam] {
                    if (window)
                        PostWOCMessage(window.data(), kPreloadReadyMessage, wParam, lParam);
                });
            }
        }
        // Drawing may have called back into the cache and changed the queue, so the front is
        // compared before it is removed.
        if (!Pending.empty() && Pending.front() == id)
            Pending.pop_front();
        return TStep::Progress;
    }

    void TrimForThread()
    {
        std::lock_guard guard(Lock);
        q->TrimMemory(false);
        // If a render round found room before this call ran, Trim is None again and stays so; Ran
        // would make the next full round drop the queue without a trim of its own.
        if (Trim == TTrim::Requested)
            Trim = TTrim::Ran;
        if (Thread != nullptr)
            Thread->Wake();
    }
};

void TLayoutCache::RenderThread::Execute()
{
    while (!Terminated() && !ApplicationEnding()) {
        Private::TStep step = Private::TStep::Idle;
        try {
            step = c.RenderStep();
        } catch (const std::exception& e) {
            SetLastWOCErrorFromException(e, "LayoutCache.TLayoutRenderThread.Execute");
            step = Private::TStep::Blocked;
        }
        if (step == Private::TStep::Progress)
            continue;
        std::unique_lock guard(m_wakeLock);
        const auto woken = [this] { return m_woken || Terminated(); };
        if (step == Private::TStep::Idle)
            m_wake.wait(guard, woken);
        else
            m_wake.wait_for(guard, std::chrono::milliseconds(kBlockedPauseMs), woken);
        // Reset before the next RenderStep, which then sees whatever the wake announced.
        m_woken = false;
    }
}

// ---------------------------------------------------------------------------------------------

TLayoutCache::TLayoutCache(std::unique_ptr<ILayoutRenderer> renderer, const QImage* placeholder)
    : d(std::make_unique<Private>())
{
    d->q = this;
    d->Renderer = renderer ? std::move(renderer) : MakeEngineLayoutRenderer();
    d->MainReceiver = std::make_unique<QObject>();
    if (placeholder != nullptr) {
        d->Placeholder = *placeholder;
    } else {
        int w = 0;
        int h = 0;
        try {
            d->Placeholder = GetImageUtils().LoadFittedBitmap(
                ExpandPathMacros(QStringLiteral("{Data}\\Images\\PhotoBook\\EmptyLayout.jpg")), -1, -1, w, h);
        } catch (const std::exception& e) {
            // The cache works without the file: Placeholder stays null, and GetBitmap returns a
            // null image where it would have given the placeholder.
            SetLastWOCErrorFromException(e, "LayoutCache.TLayoutCache.Create");
        }
    }
    // Has to come before the thread, which would find the memory full in every round while
    // MaxMemory is 0.
    SetMemoryFraction(0.01f);
    d->Thread = CreateWOCThread<RenderThread>(*d);
}

TLayoutCache::~TLayoutCache()
{
    {
        std::lock_guard guard(d->Lock);
        d->Stopping = true;
        d->Pending.clear();
    }
    if (d->Thread != nullptr) {
        // Done without the lock: the thread may need it to finish its RenderStep, and waiting for
        // the thread with the lock held would deadlock.
        d->Thread->Stop();
        FreeThread(d->Thread, true);
    }
    Clear();
}

QImage TLayoutCache::GetBitmap(TPrintDef* layout, int size, const TRenderInfo* info, bool noPlaceholder,
                               QObject* window, intptr_t wParam, intptr_t lParam)
{
    if (layout == nullptr)
        return noPlaceholder ? QImage() : GetPlaceholder();
    QImage bitmap;
    // True means only that the window has asked before, drawn or not. The first call therefore
    // gives the placeholder, and a second one that comes before the thread has drawn the picture
    // draws it here through Get.
    if (Lookup(layout, size, info, window, wParam, lParam, true))
        bitmap = Get(layout, size, window);
    if (bitmap.isNull() && !noPlaceholder)
        bitmap = GetPlaceholder();
    return bitmap;
}

bool TLayoutCache::Lookup(TPrintDef* layout, int size, const TRenderInfo* info, QObject* window, intptr_t wParam,
                          intptr_t lParam, bool queue)
{
    std::lock_guard guard(d->Lock);
    if (Private::FindBitmap(d->FindEntry(layout), window) != nullptr)
        return true;
    if (queue)
        Queue(layout, size, info, window, wParam, lParam);
    return false;
}

// Adds a bitmap without testing whether the window has one already; FindBitmap would go on
// returning the earlier one, so Lookup makes that test first.
void TLayoutCache::Queue(TPrintDef* layout, int size, const TRenderInfo* info, QObject* window, intptr_t wParam,
                         intptr_t lParam)
{
    if (layout == nullptr)
        return;
    std::lock_guard guard(d->Lock);
    TLayoutCacheEntry* entry = d->FindEntry(layout);
    if (entry == nullptr) {
        d->Entries.push_back(std::make_unique<TLayoutCacheEntry>());
        entry = d->Entries.back().get();
        entry->Layout = layout;
    }
    auto b = std::make_unique<TBitmapEntry>();
    const QSize fitted = FitLayoutSize(size, layout->GetHSize(), layout->GetVSize());
    b->RequestedWidth = fitted.width();
    b->RequestedHeight = fitted.height();
    b->WindowKey = window;
    b->Window = window;
    b->WParam = wParam;
    b->LParam = lParam;
    b->Info = info;
    b->Owner = entry;
    b->Id = ++d->LastId;
    d->Bitmaps.push_back(b.get());
    d->Pending.push_back(b->Id);
    entry->Bitmaps.push_back(std::move(b));
    if (d->Thread != nullptr && !d->Stopping) {
        d->Thread->Resume(); // the first request starts it
        d->Thread->Wake();
    }
}

QImage TLayoutCache::Get(TPrintDef* layout, int size, QObject* window)
{
    std::lock_guard guard(d->Lock);
    TBitmapEntry* b = Private::FindBitmap(d->FindEntry(layout), window);
    if (b == nullptr)
        return {};
    // Only the longer side is compared: a stored 300 x 200 picture answers size 300, while size
    // 150 is drawn anew and replaces it, as an entry holds a single picture.
    if (!b->Bitmap.isNull() && std::max(b->Width, b->Height) == size)
        return b->Bitmap;
    try {
        Private::Store(*b, d->Render(*b, size));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutCache.TLayoutCache.Get");
        return {};
    }
    const int32_t id = b->Id;
    // Taken before TrimMemory, which may remove the entry and free b.
    QImage bitmap = b->Bitmap;
    // Drawn at the size asked for: the thread need not draw it again.
    if (size == std::max(b->RequestedWidth, b->RequestedHeight))
        d->Pending.erase(std::remove(d->Pending.begin(), d->Pending.end(), id), d->Pending.end());
    TrimMemory(false);
    return bitmap;
}

// Finds the entry as SameLayout does, so pictures requested through another object with the same
// layout id go too. The entry keeps the layout's address, so this or Clear has to run before that
// layout is deleted.
void TLayoutCache::RemoveLayout(TPrintDef* layout)
{
    std::lock_guard guard(d->Lock);
    if (TLayoutCacheEntry* entry = d->FindEntry(layout))
        d->RemoveEntry(entry);
}

void TLayoutCache::Clear()
{
    std::lock_guard guard(d->Lock);
    d->Pending.clear();
    d->Bitmaps.clear();
    d->Entries.clear();
}

bool TLayoutCache::WaitUntilRendered(int timeoutMs)
{
    {
        std::lock_guard guard(d->Lock);
        if (d->Thread != nullptr && !d->Thread->Terminated() && !d->Pending.empty()) {
            d->Thread->Resume();
            d->Thread->Wake();
        }
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            // Held just for these tests: the thread needs the lock to draw, and a thread blocked
            // by full memory waits for the trim that ServeQueuedCalls runs below.
            std::lock_guard guard(d->Lock);
            if (d->Pending.empty())
                return true;
            if (d->Thread == nullptr || d->Thread->Terminated() || ApplicationEnding())
                return false;
        }
        if (clock.elapsed() >= timeoutMs)
            return false;
        // The thread's trim requests and ready messages are queued to this thread.
        ServeQueuedCalls();
        QThread::msleep(10);
    }
}

void TLayoutCache::SetMemoryFraction(float fraction)
{
    std::lock_guard guard(d->Lock);
    d->MemoryFraction = fraction;
    // With 8 GiB and a fraction of 0.01 the bound is about 86 million bytes. Nothing is trimmed
    // here; the new bound counts from the next render round or TrimMemory.
    d->MaxMemory = static_cast<int64_t>(std::nearbyint(double(PhysicalMemory()) * double(fraction)));
}

int64_t TLayoutCache::GetMaxMemory() const
{
    std::lock_guard guard(d->Lock);
    return d->MaxMemory;
}

int64_t TLayoutCache::MemoryUsage() const
{
    std::lock_guard guard(d->Lock);
    return d->Usage();
}

void TLayoutCache::TrimMemory(bool log)
{
    std::lock_guard guard(d->Lock);
    int64_t usage = d->Usage();
    if (log)
        LogMessage(QString::asprintf("Current memory usage %f%% (Current %lld Max %lld)",
                                     d->MaxMemory > 0 ? double(usage) / double(d->MaxMemory) * 100.0 : 0.0,
                                     static_cast<long long>(usage), static_cast<long long>(d->MaxMemory))
                       .toUtf8());
    if (usage <= d->MaxMemory)
        return;
    size_t i = 0;
    // Goes on below the bound that started it: with a bound of 100 MB the trim starts above 100 MB
    // and ends at 85 MB, or once the list is through, which leaves room before the next trim.
    while (double(usage) > 0.85 * double(d->MaxMemory) && i < d->Bitmaps.size()) {
        TBitmapEntry* b = d->Bitmaps[i];
        // Kept apart from b, which the window's answer may free; position and id are compared
        // before b is used again.
        const int32_t id = b->Id;
        const bool wanted = d->StillWanted(*b);
        // The answer may have called back into the cache and changed the list.
        if (i >= d->Bitmaps.size() || d->Bitmaps[i]->Id != id) {
            usage = d->Usage();
            continue;
        }
        if (wanted) {
            ++i;
            continue;
        }
        // Frees b along with the layout's pictures for other windows, which are queued again on
        // their next request.
        d->RemoveEntry(b->Owner);
        usage = d->Usage();
    }
}

QImage TLayoutCache::GetPlaceholder() const
{
    std::lock_guard guard(d->Lock);
    return d->Placeholder;
}

int TLayoutCache::PendingCount() const
{
    std::lock_guard guard(d->Lock);
    return static_cast<int>(d->Pending.size());
}

int TLayoutCache::LayoutCount() const
{
    std::lock_guard guard(d->Lock);
    return static_cast<int>(d->Entries.size());
}

TLayoutCache* GetLayoutCache()
{
    if (!g_cache && !g_cacheFreed && !ApplicationEnding()) {
        g_cache = std::make_unique<TLayoutCache>();
        // Its render thread logs as it ends: the cache goes with the application object, while
        // the log's static folders still exist (whoever did not free it before).
        static const bool freedWithApplication = [] {
            // The static's initializer runs once, so the routine is registered a single time at
            // most.
            if (QCoreApplication::instance() != nullptr)
                qAddPostRoutine(&FreeLayoutCache);
            return true;
        }();
        (void)freedWithApplication;
    }
    return g_cache.get();
}

void ClearLayoutCacheIfMade()
{
    if (g_cache)
        g_cache->Clear();
}

void FreeLayoutCache()
{
    // Set before the reset, so that GetLayoutCache cannot make another cache while this one is
    // being destroyed.
    g_cacheFreed = true;
    g_cache.reset();
}

// ---------------------------------------------------------------------------------------------

TLayoutThumb::TLayoutThumb(TLayoutCache* cache, TPrintDef* layout, const TRenderInfo* info)
    : Cache(cache), Layout(layout), Info(info)
{
    if (layout != nullptr) {
        Width = static_cast<int32_t>(std::nearbyint(layout->GetHSize()));
        Height = static_cast<int32_t>(std::nearbyint(layout->GetVSize()));
    }
}

QImage TLayoutThumb::GetBitmap(int32_t requestedSize)
{
    if (Cache == nullptr || Layout == nullptr)
        return {};
    // Makes sure that an entry under the null window exists, since Get returns a null image
    // without one. All callers of this method share that entry for a layout.
    Cache->Lookup(Layout, requestedSize, Info, nullptr, 0, 0, true);
    return Cache->Get(Layout, requestedSize, nullptr);
}

QImage TLayoutThumb::GetBitmapAsync(int32_t requestedSize, QObject* requester, intptr_t requesterParam,
                                    int32_t requesterTag)
{
    if (Cache == nullptr)
        return {};
    return Cache->GetBitmap(Layout, requestedSize, Info, false, requester, requesterParam, requesterTag);
}

void TLayoutThumb::Preload(int32_t requestedSize, QObject* requester, intptr_t requesterParam, int32_t requesterTag)
{
    if (Cache != nullptr && Layout != nullptr)
        Cache->Lookup(Layout, requestedSize, Info, requester, requesterParam, requesterTag, true);
}

bool TLayoutThumb::IsPlaceholder(const QImage& bitmap) const
{
    // Copies of a QImage share its cacheKey until one is changed, so the placeholder is recognised
    // without comparing pixels.
    return Cache != nullptr && !bitmap.isNull() && bitmap.cacheKey() == Cache->GetPlaceholder().cacheKey();
}

std::unique_ptr<TAbstractImage> TLayoutThumb::Clone() const
{
    auto copy = std::make_unique<TLayoutThumb>(Cache, Layout, Info);
    copy->CopyFrom(*this);
    return copy;
}

QImage TLayoutThumb::LoadFittedBitmap(int, int)
{
    return {};
}

bool TLayoutThumb::Matches(const TAbstractImage& image) const
{
    const auto* other = dynamic_cast<const TLayoutThumb*>(&image);
    // Compares the objects, not the layout ids: two thumbs may share cached pictures and still not
    // match.
    return other != nullptr && other->Layout == Layout;
}

QString TLayoutThumb::GetName() const
{
    // Built from this object's address, so a clone has another name than its source.
    return QStringLiteral("$") + QString::number(reinterpret_cast<quintptr>(this), 16).toUpper();
}

uint32_t TLayoutThumb::GetNameKey(const QString& name) const
{
    bool ok = false;
    // "$1F" gives 31 and "12" gives 12; a value wider than 32 bits keeps only its low 32 bits.
    const qulonglong value = name.startsWith(u'$') ? name.mid(1).toULongLong(&ok, 16) : name.toULongLong(&ok, 10);
    return ok ? static_cast<uint32_t>(value) : 0;
}

} // namespace woc
