#pragma once
// Private state of TRenderEngine, shared by its drawing and its photo-composition units.

#include "model/render/render_engine.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace woc {

class TPictureMask;

// What the engine's message window shares with the engine. The window lives on the
// application's thread and may outlive the engine by a queued delete, so it never points at
// the engine itself.
struct TRenderSinkState {
    std::atomic<bool> HasListener{false};
    // Set by message 9261; the engine turns it into PhotoCacheValid = false before composing.
    std::atomic<bool> PictureArrived{false};
    std::mutex ListenerLock;
    TRenderListener Listener;
};

// What a composed bitmap was made for. The photo cache is reused only for the same element,
// photo file, placement, size, scale, mask and colour effect: an engine paints many frames in
// turn, and a cache that only compared sizes would show one frame's photo in the next.
struct TPhotoCacheKey {
    const void* Element = nullptr;
    int32_t Serial = 0;
    QString File;
    double PhotoHCenter = 0, PhotoVCenter = 0, PhotoHSize = 0, PhotoVSize = 0;
    double FrameHSize = 0, FrameVSize = 0;
    double Scale = 0;
    QString MaskId;
    double MaskOverlayHSize = 0, MaskOverlayVSize = 0;
    uint32_t ColorOverride = 0x1000000;
    bool Colorized = false;
    int32_t PixelWidth = 0, PixelHeight = 0;

    bool operator==(const TPhotoCacheKey&) const = default;
};

// The overlay of empty masked frames is reused only for the same mask picture at the same size.
struct TTiledFrameKey {
    QString File;
    QByteArray Rule;
    int Width = 0, Height = 0;
    bool operator==(const TTiledFrameKey&) const = default;
};

struct TShadowKey {
    QString File;
    QByteArray Rule;
    int Width = 0, Height = 0;
    bool operator==(const TShadowKey&) const = default;
};

class TRenderEngine::Private {
public:
    explicit Private(TRenderEngine* engine) : q(engine) {}

    // Raises in strict mode: the step text, " (GDI-Status=", the status name and ")".
    void Check(bool ok, int32_t code, const char* text, const char* tag,
               TGPStatus status = TGPStatus::GenericError) const;
    // Raises code 112 when Abort was asked for.
    void CheckAbort() const;
    // The message window, made on first need (none without an application object).
    QObject* EnsureMessageWindow();
    // Draws the empty masked frame's overlay (TiledFrameCache).
    void PaintEmptyFrameOverlay(QPainter& canvas, TPictureDef* frame, double scale);
    // Draws an element placed as a child: origin moved and clipped to its box.
    void RenderChild(QPainter& canvas, TSizeDef* child, int layer, const TRenderInfo& info, double scale);
    // The placeholder copy of an empty frame or label.
    void PaintPlaceholder(QPainter& canvas, TGraphicDef* element, bool exact, const QString& image, double scale);
    void NotePaintRate(const TPhotoDef* photo);

    // ---- Steps of the photo composition (photo_composition.cpp) ----
    // Settles PhotoCacheValid for a bitmap of width x height made for `key`; true when the
    // cache already holds it and need not be made again.
    bool PhotoCacheUpToDate(int width, int height, const TPhotoCacheKey& key);
    // Brings ShadowCache up to date for the mask's shadow, or marks it invalid without one.
    void UpdateShadowCache(const TPictureMask& mask, const QImage* shadowImage, double tileFactor, double scale);
    // The photo's picture outside output mode: the image server's bitmap of about `wanted`
    // pixels (null while it is not there yet). Under the composition lock.
    QImage LoadCompositionPicture(const TPhotoDef& photo, int wanted);

    TRenderEngine* q;
    std::shared_ptr<TRenderSinkState> Sink = std::make_shared<TRenderSinkState>();
    // The window the engine made itself (deleted with the engine).
    QPointer<QObject> OwnWindow;
    int SavedDepth = 0;
    TPhotoCacheKey PhotoKey;
    TShadowKey ShadowKey;
    TTiledFrameKey TiledKey;
};

} // namespace woc
