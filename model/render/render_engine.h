#pragma once
// The render engine: draws pages, print areas and single elements of the product model onto a
// QPainter (a widget, a QImage or a printer) at a scale in device pixels per product millimetre.
// Photos are composed with their picture masks, overlays and colour effect into a cached bitmap
// that the engine keeps while the same frame is painted again at the same size; rotated frames
// are drawn through a world transform. Output mode reads every photo whole from its file and
// reuses nothing; strict mode raises EWOCException on every failed drawing step instead of
// drawing on.
//
// Threads: an engine belongs to the thread that made it and is never shared; any number of
// engines run in parallel threads. Building a cached bitmap takes one process-wide lock for the
// steps that touch shared state (the image server, the masks' pictures and the overlay cache);
// in output mode the photo's decode and its composition run outside it, beside other engines.
// The only cross-thread entries are Abort (any thread) and the image server's messages, which
// reach the engine's message window on the application's thread and touch only atomics.

#include "imaging/files/gp_status.h"
#include "imaging/files/image_utils.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QPainter;

namespace woc {

class TAreaDef;
class TGraphicDef;
class TLabelDef;
class TPhotoDef;
class TPictureDef;
class TSizeDef;
class TVectorPanelDef;
struct TPropertyItem;

class TRenderEngine;

// The engine that renders with a render info record right now: RenderToBitmap puts its own
// engine in for the call and takes it out afterwards, so whoever holds the record can stop that
// rendering from any thread. The slot keeps a weak reference, so a record that outlives the
// rendering never reaches a freed engine. It is filled and emptied through const records (the
// renderers take them read-only); a copy of a record starts empty.
class TRenderEngineSlot {
public:
    TRenderEngineSlot() = default;
    TRenderEngineSlot(const TRenderEngineSlot&) {}
    TRenderEngineSlot& operator=(const TRenderEngineSlot&) { return *this; }

    std::shared_ptr<TRenderEngine> Get() const;
    // Puts the engine in; returns the one held before.
    std::weak_ptr<TRenderEngine> Install(const std::shared_ptr<TRenderEngine>& engine) const;
    // Gives the slot back the engine held before Install, unless another rendering has put its
    // own engine in since.
    void Restore(const std::shared_ptr<TRenderEngine>& engine, std::weak_ptr<TRenderEngine> previous) const;
    // Asks the engine in the slot to stop (its running or next Render raises code 112); false
    // when no engine renders with the record.
    bool Abort() const;

private:
    mutable std::mutex m_lock;
    mutable std::weak_ptr<TRenderEngine> m_engine;
};

// Colours and placeholders callers hand to Render. Colours are 0x00BBGGRR; clNone leaves a
// fill or outline out.
struct TRenderInfo {
    TColor EmptyFrameColor = clNone;
    QString EmptyFrameImage;
    bool EmptyFrameImageExact = false;
    TColor FrameOutlineColor = clNone;
    TColor EmptyLabelColor = clNone;
    QString EmptyLabelImage;
    bool EmptyLabelImageExact = false;
    TColor PrintAreaColor = clNone;
    TColor PageColor = clNone;
    // The engine rendering with this record inside RenderToBitmap; none otherwise.
    TRenderEngineSlot Engine;
};

// The three process-wide records the callers share (index 0..2; others give record 0).
TRenderInfo& GetSharedRenderInfo(int index);

// Told on the application's thread when a picture the image server loaded in the background
// has arrived, so the view repaints.
using TRenderListener = std::function<void()>;

// The paint-rate probe: called with the engine after it painted the watched photo.
using TPaintRateCallback = std::function<void(TRenderEngine*)>;

class TRenderEngine {
public:
    // A message window given here belongs to the caller (it must answer the image server's
    // messages 9260 and 9261 itself); without one the engine makes its own on first need.
    explicit TRenderEngine(QObject* messageWindow = nullptr);
    ~TRenderEngine();
    TRenderEngine(const TRenderEngine&) = delete;
    TRenderEngine& operator=(const TRenderEngine&) = delete;

    // ---- Rendering ----
    // Draws a page, print area or one element. The painter's origin must be at the element's
    // top-left corner and its clip at the element's size. Layer 0 draws everything, 1 all but
    // labels, 2 only the page itself, decorations, vector panels and labels.
    void Render(QPainter& canvas, TSizeDef* element, int layer, const TRenderInfo& info, double scale);
    // Computes Scale to fit the element into the pixel rectangle, saves the painter, centres the
    // element in the rectangle and clips to it. False for an element without size.
    bool BeginRenderInRect(QPainter& canvas, TSizeDef* element, const QRect& rect);
    void RenderAtFitScale(QPainter& canvas, TSizeDef* element, int layer, const TRenderInfo& info);
    void EndRenderInRect(QPainter& canvas);
    // The clip of the last BeginRenderInRect in device pixels (its top-left is the element's
    // origin on the device).
    QRect GetClipRect() const { return ClipRect; }
    double GetScale() const { return Scale; }

    void PaintElement(QPainter& canvas, TSizeDef* element, TColor outlineColor, bool exactPlaceholder,
                      const QString& placeholderImage, TColor fillColor, double scale);
    void PaintDecorations(QPainter& canvas, TSizeDef* element, double scale);
    void PaintText(QPainter& canvas, TLabelDef* label, double scale);
    void PaintVectorPanel(QPainter& canvas, TVectorPanelDef* panel, double scale);

    // ---- Photo composition ----
    // Brings PhotoCache (and ShadowCache) up to date for a picture frame or a photo.
    void CreateCacheBitmaps(TSizeDef* element, double scale);
    // The photo of a frame, print area or page, unrotated.
    void PaintPhoto(QPainter& canvas, TSizeDef* element, double scale);
    // The photo of a rotated frame, or of a frame with a calculated shape.
    void PaintRotatePhoto(QPainter& canvas, TPictureDef* frame, double scale);

    // ---- Switches ----
    // False makes the next paint rebuild the photo cache and the empty-frame overlay.
    void SetCacheValid(bool valid);
    // True also switches the cache off for the rest of the engine's life.
    void SetOutputMode(bool on);
    // The running or next Render raises code 112. Any thread.
    void Abort();
    bool IsAbortRequested() const { return AbortRequested.load(); }
    static void SetShowFrameOutlines(bool show);
    static bool GetShowFrameOutlines();
    // The view told when a background load arrived; none stops the background loads.
    void SetListener(TRenderListener listener);

    // ---- Painters the designer uses for its overlays ----
    // The element's four corners (see GetCornerPoints) filled opaque.
    void PaintFilledRectangle(QPainter& canvas, TSizeDef* element, TColor color, double scale);
    void PaintFrame1(QPainter& canvas, const QPolygon& corners, uint8_t alpha, double penWidth, TColor color);
    void PaintFrame2(QImage& bitmap, const QPolygon& corners, uint8_t alpha, double penWidth, TColor color);
    // A rectangle along the painter's clip, one pixel inside its right and bottom edges.
    void PaintFrame3(QPainter& canvas, TColor color, uint8_t alpha, double penWidth);
    void PaintElementCaption(QPainter& canvas, TSizeDef* element, const QByteArray& text, double scale);
    // The element's unrotated rectangle inset by half a pixel, mapped to its outer box, scaled
    // and floored: top-left, top-right, bottom-right, bottom-left.
    static QPolygon GetCornerPoints(const TSizeDef* element, double scale);

    // ---- File helpers ----
    // The source with the property item set, the manipulation mark made "fitted" unless it is
    // "edited", a renewed EXIF thumbnail, saved as JPEG quality 100.
    static void CopyWithExifStamp(const QString& sourceFile, const QString& targetFile, const TPropertyItem& item);
    // The source with brightness x and contrast 1 - |x - 1|, saved as JPEG quality 100.
    static void SaveAdjusted(const QString& sourceFile, const QString& targetFile, double factor);

    // ---- Paint-rate probe (process-wide; set by the main window and the designer) ----
    static void SetPaintRateProbe(TPaintRateCallback callback, QObject* form, const TPhotoDef* photo);
    // Paints per second of the last second, fixed point with four decimals (x 10000).
    static int64_t GetPaintRate();

    // ---- Fields ----
    bool ShadowCacheFilled = false;
    bool ShadowCacheValid = false;
    QImage ShadowCache;
    bool PhotoCacheFilled = false;
    // Cleared from the application's thread when the image server reports a picture.
    std::atomic<bool> PhotoCacheValid{false};
    QImage PhotoCache;
    QObject* MessageWindow = nullptr;
    double Scale = 0;
    QRect ClipRect;
    bool CacheEnabled = true;
    bool StrictErrors = false;
    bool OutputMode = false;
    std::atomic<bool> AbortRequested{false};
    QImage TiledFrameCache;
    bool TiledFrameCacheValid = false;

private:
    class Private;
    const std::unique_ptr<Private> d;
};

} // namespace woc
