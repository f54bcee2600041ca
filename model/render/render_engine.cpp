// The render engine: the walk over pages, print areas and their elements, the element painters,
// texts, decorations, vector panels, the designer's overlay painters and the image server's
// messages. The photo composition is in photo_composition.cpp.

#include "model/render/render_engine.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/files/pixel_effects.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/area_def.h"
#include "model/elements/deco_def.h"
#include "model/elements/label_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <cmath>
#include <deque>
#include <mutex>

namespace woc {

namespace {

// Shared by every engine in the process. It is atomic because Render may read it in a worker
// thread while SetShowFrameOutlines changes it elsewhere.
std::atomic<bool> g_showFrameOutlines{false};

// The paint-rate probe. Set and read on the main thread (it watches a photo of the views).
struct TPaintRateProbe {
    std::mutex Lock;
    TPaintRateCallback Callback;
    QPointer<QObject> Form;
    // Serves as an identity to compare with in NotePaintRate; it is not dereferenced there. Null
    // switches the counting off.
    const TPhotoDef* Photo = nullptr;
    // Times in milliseconds on Clock, oldest at the front, trimmed to the last 1000 ms at each
    // counted paint.
    std::deque<qint64> Ticks;
    // Paints per second times 10000, so 12.5 paints a second are stored as 125000.
    int64_t Rate = 0;
    QElapsedTimer Clock;
};

TPaintRateProbe& PaintRateProbe()
{
    static TPaintRateProbe probe;
    return probe;
}

// Decoration pictures are decoded once and kept with their decorations; two engines may meet
// the same decoration of a shared template.
std::mutex g_decorationLock;

QColor ToQColor(TColor color, uint8_t alpha = 255)
{
    // The top byte is masked off, which turns clNone into an ordinary colour. Callers must
    // therefore test for clNone before they convert.
    return ColorToQColor(color & 0x00FFFFFF, alpha);
}

// The painter's visible clip in its own coordinates (the device when nothing clips).
QRectF VisibleClipBounds(const QPainter& canvas)
{
    if (canvas.hasClipping())
        return canvas.clipBoundingRect();
    const QPaintDevice* device = canvas.device();
    if (!device)
        return {};
    // The device rectangle is mapped back through the inverse transform: on a 100 x 100 device
    // moved by (10, 20) the result starts at (-10, -20). Under a rotation it is the bounding box
    // of the turned rectangle.
    return canvas.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
}

// Receives the image server's messages for an engine: 9260 asks whether a picture is still
// wanted (yes while a listener is set), 9261 says one arrived.
class TRenderMessageWindow : public QObject {
public:
    // The sink is held through a shared pointer, so a message handled after the engine has gone
    // still finds valid state.
    explicit TRenderMessageWindow(std::shared_ptr<TRenderSinkState> sink) : m_sink(std::move(sink)) {}

    bool event(QEvent* e) override
    {
        if (TWOCMessage* message = AsWOCMessage(e, kPreloadQueryMessage)) {
            message->Result = m_sink->HasListener.load() ? 1 : 0;
            LogMessage("RenderEngine: WM_ICQueryImageNeed");
            return true;
        }
        if (AsWOCMessage(e, kPreloadReadyMessage)) {
            LogMessage("RenderEngine: WM_ICImagePainted");
            // Set before the listener runs, so a listener that looks at the flag already finds it
            // true.
            m_sink->PictureArrived = true;
            TRenderListener listener;
            {
                // The listener is copied under the lock and called after it is released. Called
                // under the lock, a listener that itself calls SetListener would deadlock.
                std::lock_guard lock(m_sink->ListenerLock);
                listener = m_sink->Listener;
            }
            if (listener)
                listener();
            return true;
        }
        // Other events must reach QObject, which among other things carries out the deleteLater
        // used by the engine's destructor.
        return QObject::event(e);
    }

private:
    std::shared_ptr<TRenderSinkState> m_sink;
};

} // namespace

// Hands out a strong reference, so the engine cannot be destroyed while the caller uses it. The
// result is empty when none is installed or the installed one has ended.
std::shared_ptr<TRenderEngine> TRenderEngineSlot::Get() const
{
    std::lock_guard lock(m_lock);
    return m_engine.lock();
}

// The slot holds the engine weakly and does not keep it alive. The caller keeps the returned
// previous entry and hands it to Restore when its own rendering ends, which lets renderings nest.
std::weak_ptr<TRenderEngine> TRenderEngineSlot::Install(const std::shared_ptr<TRenderEngine>& engine) const
{
    std::lock_guard lock(m_lock);
    std::weak_ptr<TRenderEngine> previous = std::move(m_engine);
    m_engine = engine;
    return previous;
}

void TRenderEngineSlot::Restore(const std::shared_ptr<TRenderEngine>& engine,
                                std::weak_ptr<TRenderEngine> previous) const
{
    std::lock_guard lock(m_lock);
    // Two renderings may share one record (the process-wide ones); the later one's engine
    // stays until it ends itself.
    if (m_engine.lock() == engine)
        m_engine = std::move(previous);
}

bool TRenderEngineSlot::Abort() const
{
    // The strong reference from Get keeps the engine alive through the call, and the slot's lock
    // is already released by then. True means that the request was delivered, not that the
    // rendering has stopped.
    const std::shared_ptr<TRenderEngine> engine = Get();
    if (!engine)
        return false;
    engine->Abort();
    return true;
}

TRenderInfo& GetSharedRenderInfo(int index)
{
    // Callers get a reference to the one record for the whole process, so changes are seen by
    // everyone using that index. An index outside 0 to 2 yields record 0.
    static std::array<TRenderInfo, 3> records;
    return records[index >= 0 && index < 3 ? index : 0];
}

// ---------------------------------------------------------------------------------------------
// Private

void TRenderEngine::Private::Check(bool ok, int32_t code, const char* text, const char* tag, TGPStatus status) const
{
    // Without StrictErrors a failure passes silently, so callers test the same condition again
    // after Check and return by themselves.
    if (ok || !q->StrictErrors)
        return;
    throw EWOCException::CreateCode(code, tag,
                                    QByteArray(text) + " (GDI-Status=" + GPStatusToText(int(status)) + ")");
}

// Turns the flag set by Abort into an exception. Render and RenderChild call it on entry, so a
// cancel takes effect between elements, and the catch blocks on the way out bring the painter's
// state back.
void TRenderEngine::Private::CheckAbort() const
{
    if (q->AbortRequested.load())
        throw EWOCException::CreateCode(kErrorCancelledByUser, "TRenderEngine.Render");
}

QObject* TRenderEngine::Private::EnsureMessageWindow()
{
    if (q->MessageWindow)
        return q->MessageWindow;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to deliver messages to, so callers must be
    // ready for null.
    if (!app)
        return nullptr;
    auto* window = new TRenderMessageWindow(Sink);
    // Engines run in worker threads without an event loop; the messages are handled on the
    // application's thread.
    if (window->thread() != app->thread())
        window->moveToThread(app->thread());
    // OwnWindow records that the engine made this window itself. The destructor deletes just that
    // one and leaves a window passed to the constructor alone.
    OwnWindow = window;
    q->MessageWindow = window;
    return window;
}

// Gives the child its own coordinate system: the origin moves to its top left corner and the clip
// is cut to its box, so Render can paint it as if it lay at (0, 0). The painter's state is
// restored on an exception too, since a cancel is thrown from inside.
void TRenderEngine::Private::RenderChild(QPainter& canvas, TSizeDef* child, int layer, const TRenderInfo& info,
                                         double scale)
{
    CheckAbort();
    canvas.save();
    // Offsets are rounded to whole device pixels: Left 11 at scale 0.25 gives 2.75 and becomes 3.
    canvas.translate(Round(scale * child->GetLeft()), Round(scale * child->GetTop()));
    int width = Round(scale * child->GetHSize());
    // For a label the clip grows to the right by an amount that depends on the scale; its origin
    // stays where it is.
    if (const auto* label = dynamic_cast<const TLabelDef*>(child))
        width += label->ScaledFontFraction(scale);
    // Intersecting keeps the child inside the clip of its parent as well as its own box.
    canvas.setClipRect(QRect(0, 0, width, Round(scale * child->GetVSize())), Qt::IntersectClip);
    try {
        q->Render(canvas, child, layer, info, scale);
    } catch (...) {
        canvas.restore();
        throw;
    }
    canvas.restore();
}

void TRenderEngine::Private::PaintPlaceholder(QPainter& canvas, TGraphicDef* element, bool exact,
                                              const QString& image, double scale)
{
    std::unique_ptr<TGraphicDef> copy = element->Clone(element->Owner, afKeepPhotoPlacement);
    if (!copy)
        return;
    TPhotoDef* photo = copy->Photo.get();
    photo->SetPhotoFile(image, image, false, QString(), exact ? paExact : paNone, false);
    // An image that cannot be used leaves the element with whatever was painted before, without an
    // error. The test on scale also guards the divisions below.
    if (!photo->Valid || photo->PixelWidth <= 0 || photo->PixelHeight <= 0 || scale <= 0)
        return;
    // Dividing pixels by the scale shows the image at one image pixel per device pixel: 300 pixels
    // at scale 0.5 become 600 units. If the element is larger, its size is taken instead, width
    // and height separately, so the image covers the whole box.
    photo->HSize = std::max(photo->PixelWidth / scale, element->HSize);
    photo->VSize = std::max(photo->PixelHeight / scale, element->VSize);
    photo->HCenter = element->HSize / 2;
    photo->VCenter = element->VSize / 2;
    auto* frame = dynamic_cast<TPictureDef*>(copy.get());
    // The rotating painter takes a TPictureDef, so a label's placeholder goes through PaintPhoto
    // whatever its angle.
    if (frame && element->Angle != 0)
        q->PaintRotatePhoto(canvas, frame, scale);
    else
        q->PaintPhoto(canvas, copy.get(), scale);
}

void TRenderEngine::Private::NotePaintRate(const TPhotoDef* photo)
{
    TPaintRateProbe& probe = PaintRateProbe();
    TPaintRateCallback callback;
    {
        std::lock_guard lock(probe.Lock);
        // The watched photo may be changed by SetPaintRateProbe at any time, so it is compared
        // under the lock.
        if (!photo || probe.Photo != photo)
            return;
        if (!probe.Clock.isValid())
            probe.Clock.start();
        const qint64 now = probe.Clock.elapsed();
        probe.Ticks.push_back(now);
        while (!probe.Ticks.empty() && now - probe.Ticks.front() > 1000)
            probe.Ticks.pop_front();
        // Three paints at 0, 100 and 200 ms give 3 / 0.2 = 15 a second, stored as 150000. A single
        // tick spans no time, so the count itself is used instead of dividing by zero.
        const double seconds = double(probe.Ticks.back() - probe.Ticks.front()) / 1000.0;
        const double count = double(probe.Ticks.size());
        const double rate = seconds > 0 ? count / seconds : count;
        probe.Rate = int64_t(std::nearbyint(rate * 10000));
        callback = probe.Callback;
    }
    // Called after the lock is released, because a callback that asks GetPaintRate takes the same
    // mutex.
    if (callback)
        callback(q);
}

// ---------------------------------------------------------------------------------------------
// TRenderEngine

TRenderEngine::TRenderEngine(QObject* messageWindow) : MessageWindow(messageWindow), d(std::make_unique<Private>(this))
{
    // A single transparent pixel keeps the cache from being a null image before the first photo is
    // composed. Whether its content may be used is told by PhotoCacheValid, not by the image.
    PhotoCache = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    PhotoCache.fill(Qt::transparent);
}

TRenderEngine::~TRenderEngine()
{
    {
        // The message window may outlive the engine on the application's thread and shares the
        // sink. With the listener cleared it answers that no picture is wanted and calls nobody
        // when one arrives.
        std::lock_guard lock(d->Sink->ListenerLock);
        d->Sink->Listener = nullptr;
        d->Sink->HasListener = false;
    }
    if (QObject* window = d->OwnWindow.data()) {
        // A QObject may be deleted directly just in its own thread; from another thread the
        // deletion is posted to the window's event loop.
        if (window->thread() == QThread::currentThread())
            delete window;
        else
            window->deleteLater();
    }
}

// An empty listener switches the messages off. HasListener mirrors it as a flag that the message
// window can read without taking the lock.
void TRenderEngine::SetListener(TRenderListener listener)
{
    std::lock_guard lock(d->Sink->ListenerLock);
    d->Sink->HasListener = bool(listener);
    d->Sink->Listener = std::move(listener);
}

// Sets the flags of the photo and tiled frame caches together. ShadowCacheValid is separate and is
// not touched here.
void TRenderEngine::SetCacheValid(bool valid)
{
    PhotoCacheValid = valid;
    TiledFrameCacheValid = valid;
}

void TRenderEngine::SetOutputMode(bool on)
{
    OutputMode = on;
    // Switching output mode off again does not bring the cache back; the caller has to set
    // CacheEnabled itself.
    if (on)
        CacheEnabled = false;
}

void TRenderEngine::Abort()
{
    // Just sets a flag and returns at once, so it can be called from another thread. The rendering
    // stops at its next CheckAbort.
    AbortRequested = true;
}

void TRenderEngine::SetShowFrameOutlines(bool show)
{
    g_showFrameOutlines = show;
}

bool TRenderEngine::GetShowFrameOutlines()
{
    return g_showFrameOutlines.load();
}

void TRenderEngine::SetPaintRateProbe(TPaintRateCallback callback, QObject* form, const TPhotoDef* photo)
{
    TPaintRateProbe& probe = PaintRateProbe();
    std::lock_guard lock(probe.Lock);
    probe.Callback = std::move(callback);
    probe.Form = form;
    probe.Photo = photo;
    // A new measurement starts from nothing. The clock may keep running, since the rate uses
    // differences between ticks.
    probe.Ticks.clear();
    probe.Rate = 0;
}

int64_t TRenderEngine::GetPaintRate()
{
    TPaintRateProbe& probe = PaintRateProbe();
    std::lock_guard lock(probe.Lock);
    return probe.Rate;
}

// ---- Rendering ----

bool TRenderEngine::BeginRenderInRect(QPainter& canvas, TSizeDef* element, const QRect& rect)
{
    const double hsize = element ? element->GetHSize() : 0;
    const double vsize = element ? element->GetVSize() : 0;
    // On false the painter has not been saved, so EndRenderInRect must be called only after a true
    // result, once for each and with the same painter.
    if (hsize <= 0 || vsize <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return false;
    const double w = rect.width();
    const double h = rect.height();
    // The smaller of the two ratios is chosen by cross-multiplying. An element of 400 x 300 in a
    // rectangle of 800 x 800 compares 240000 with 320000 and takes 800 / 400 = 2.
    Scale = vsize * w >= hsize * h ? h / vsize : w / hsize;
    // Centres the scaled element: the 800 x 600 result of that example leaves 200 pixels of
    // height, so it starts 100 below the top of the rectangle.
    const QPoint origin(Round((w - hsize * Scale) / 2) + rect.left(), Round((h - vsize * Scale) / 2) + rect.top());
    canvas.save();
    ++d->SavedDepth;
    canvas.translate(origin);
    const QRect clip(0, 0, Round(hsize * Scale), Round(vsize * Scale));
    canvas.setClipRect(clip, Qt::IntersectClip);
    // The painter's clip is relative to the new origin, while ClipRect is kept in the coordinates
    // the caller's rectangle was given in.
    ClipRect = clip.translated(origin);
    return true;
}

void TRenderEngine::RenderAtFitScale(QPainter& canvas, TSizeDef* element, int layer, const TRenderInfo& info)
{
    // Uses the Scale left by the last successful BeginRenderInRect, so that call has to come
    // first.
    Render(canvas, element, layer, info, Scale);
}

void TRenderEngine::EndRenderInRect(QPainter& canvas)
{
    if (d->SavedDepth <= 0)
        return;
    --d->SavedDepth;
    canvas.restore();
}

// Walks down from the page through its print areas to frames and labels, coming back here through
// RenderChild. Layer 0 paints everything, layer 1 leaves out the labels, and layer 2 leaves out
// the area backgrounds and the frames. Decorations and the area's vector panel are painted
// whatever the layer.
void TRenderEngine::Render(QPainter& canvas, TSizeDef* element, int layer, const TRenderInfo& info, double scale)
{
    if (!element)
        return;
    d->CheckAbort();
    if (TPageDef* page = element->AsPageDef()) {
        PaintElement(canvas, page, clNone, false, QString(), info.PageColor, scale);
        PaintDecorations(canvas, page, scale);
        // The print areas of a page are reached through the page's owner walk: the page keeps
        // them in its list.
        for (int i = 0; i < page->PrintDefs.Count(); ++i) {
            TPrintDef* area = page->PrintDefs.GetItem(i);
            if (area && area->IsRenderable())
                d->RenderChild(canvas, area, layer, info, scale);
        }
        // Painted again after the areas, which may have covered them, so that the page's
        // decorations end up on top.
        PaintDecorations(canvas, page, scale);
        return;
    }
    if (TPrintDef* area = element->AsPrintDef()) {
        if (!area->IsRenderable())
            return;
        if (layer < 2)
            PaintElement(canvas, area, clNone, false, QString(), info.PrintAreaColor, scale);
        PaintDecorations(canvas, area, scale);
        // The panel lies above the area's background and below its frames and labels, so it has to
        // be drawn before both loops.
        if (area->VectorPanel && area->VectorPanel->VectorGraphic && area->VectorPanel->IsRenderable()) {
            TVectorPanelDef* panel = area->VectorPanel.get();
            canvas.save();
            try {
                canvas.translate(Round(scale * panel->GetLeft()), Round(scale * panel->GetTop()));
                canvas.setClipRect(QRect(0, 0, Round(scale * panel->GetHSize()), Round(scale * panel->GetVSize())),
                                   Qt::IntersectClip);
                TVectorGraphicDef& graphic = *panel->VectorGraphic;
                // Maps the graphic's units to the panel's pixels: a panel 200 wide at scale 0.5
                // and a graphic 50 wide give 100 / 50 = 2. Both axes are computed separately, so
                // the graphic is stretched to the panel. A zero size would divide by zero and
                // keeps the former factor.
                if (graphic.Width > 0)
                    graphic.SetScaleX(float(scale * panel->GetHSize() / graphic.Width));
                if (graphic.Height > 0)
                    graphic.SetScaleY(float(scale * panel->GetVSize() / graphic.Height));
                canvas.setRenderHint(QPainter::Antialiasing, true);
                try {
                    graphic.Draw(canvas, area->GetPrintScale(), scale);
                } catch (const EWOCException& e) {
                    // In strict mode the error goes on under the vector drawing code with its
                    // details kept. Otherwise the graphic is given up and the frames and labels
                    // are still painted. Exceptions of other types go to the outer handler.
                    if (StrictErrors)
                        throw EWOCException::CreateCode(kErrorVectorDraw, "RenderEng.TRenderEngine.Render",
                                                        e.Error().Detail, e.Error().WideDetail);
                }
            } catch (...) {
                canvas.restore();
                throw;
            }
            canvas.restore();
        }
        if (layer < 2) {
            // A page-less area built from a library layout is recomposed frame by frame: its
            // frames are temporary copies that may reuse the addresses of earlier ones.
            const bool layoutArea = !area->GetPageDef() && area->LayoutIndex >= 0;
            for (int i = 0; i < area->PictureDefs.Count(); ++i) {
                if (layoutArea) {
                    PhotoCacheValid = false;
                    ShadowCacheValid = false;
                }
                if (TPictureDef* frame = area->PictureDefs.GetItem(i))
                    d->RenderChild(canvas, frame, layer, info, scale);
            }
        }
        for (int i = 0; i < area->LabelDefs.Count(); ++i) {
            if (TLabelDef* label = area->LabelDefs.GetItem(i))
                d->RenderChild(canvas, label, layer, info, scale);
        }
        // The second pass puts the area's decorations over its frames and labels.
        PaintDecorations(canvas, area, scale);
        return;
    }
    if (auto* frame = dynamic_cast<TPictureDef*>(element)) {
        if (layer < 2 && frame->IsRenderable()) {
            // While outlines are switched on, the colour from info replaces each frame's own
            // hairline. Otherwise a frame without a hairline yields clNone, which draws no
            // outline.
            const TColor outline = g_showFrameOutlines ? info.FrameOutlineColor
                                                       : (frame->HasHairline() ? frame->GetHairlineColor() : clNone);
            PaintElement(canvas, frame, outline, info.EmptyFrameImageExact, info.EmptyFrameImage,
                         info.EmptyFrameColor, scale);
        }
        return;
    }
    if (auto* label = dynamic_cast<TLabelDef*>(element)) {
        if ((layer == 0 || layer == 2) && label->IsRenderable())
            PaintElement(canvas, label, clNone, info.EmptyLabelImageExact, info.EmptyLabelImage,
                         info.EmptyLabelColor, scale);
        return;
    }
    // Other types carry no placeholder or fill settings here; PaintElement picks the painter by
    // type.
    PaintElement(canvas, element, clNone, false, QString(), clNone, scale);
}

// Paints one element without its children, at the painter's current origin. Fill and placeholder
// are for empty frames and labels; a valid photo or any text takes their place.
void TRenderEngine::PaintElement(QPainter& canvas, TSizeDef* element, TColor outlineColor, bool exactPlaceholder,
                                 const QString& placeholderImage, TColor fillColor, double scale)
{
    if (!element)
        return;
    if (auto* frame = dynamic_cast<TPictureDef*>(element)) {
        if (!frame->IsRenderable())
            return;
        if (frame->Photo && frame->Photo->Valid) {
            if (frame->CalculatedShape != 0 || frame->Angle != 0)
                PaintRotatePhoto(canvas, frame, scale);
            else
                PaintPhoto(canvas, frame, scale);
            // The outline joins the frame's corner points and so turns with it. It is drawn after
            // the photo, which would cover it, and frames of shape 1 get none.
            if (frame->CalculatedShape != 1 && outlineColor != clNone)
                PaintFrame1(canvas, GetCornerPoints(frame, scale), 255, 1, outlineColor);
            // Counted after the painting is done; empty frames do not reach this and are not part
            // of the rate.
            d->NotePaintRate(frame->Photo.get());
            return;
        }
        if (fillColor != clNone)
            PaintFilledRectangle(canvas, frame, fillColor, scale);
        if (!placeholderImage.isEmpty())
            d->PaintPlaceholder(canvas, frame, exactPlaceholder, placeholderImage, scale);
        // Last in order, so the mask's overlay lies over both the fill and the placeholder.
        if (frame->PictureMask)
            d->PaintEmptyFrameOverlay(canvas, frame, scale);
        return;
    }
    if (auto* label = dynamic_cast<TLabelDef*>(element)) {
        if (label->IsLinesEmpty()) {
            if (fillColor != clNone)
                PaintFilledRectangle(canvas, label, fillColor, scale);
            if (!placeholderImage.isEmpty())
                d->PaintPlaceholder(canvas, label, exactPlaceholder, placeholderImage, scale);
        } else {
            PaintText(canvas, label, scale);
        }
        return;
    }
    if (auto* panel = dynamic_cast<TVectorPanelDef*>(element)) {
        PaintVectorPanel(canvas, panel, scale);
        return;
    }
    if (fillColor != clNone) {
        // Fills the whole visible clip and not the element's box. The caller must have clipped to
        // the element first, as RenderChild and BeginRenderInRect do, or the entire device is
        // filled.
        const QRectF clip = VisibleClipBounds(canvas);
        canvas.fillRect(clip, ToQColor(fillColor));
    }
    PaintPhoto(canvas, element, scale);
    PaintDecorations(canvas, element, scale);
}

// Draws the decorations of pages and print areas; other elements are ignored. They are painted in
// list order, so later ones lie over earlier ones.
void TRenderEngine::PaintDecorations(QPainter& canvas, TSizeDef* element, double scale)
{
    if (!element || (!element->AsPageDef() && !element->AsPrintDef()))
        return;
    TDecoDefList& list = element->Decorations;
    for (int i = 0; i < list.Count(); ++i) {
        TDecoDef* deco = list.GetItem(i);
        if (!deco || !deco->IsRenderable())
            continue;
        canvas.save();
        // Taken before the painter moves, so it can be compared with the decoration's box in the
        // owner's coordinates.
        const QRectF before = VisibleClipBounds(canvas);
        const QPoint move(Round(scale * deco->GetLeft()), Round(scale * deco->GetTop()));
        const QRect box(0, 0, Round(scale * deco->GetHSize()), Round(scale * deco->GetVSize()));
        // A decoration that lies wholly outside the visible part is drawn at its owner's origin.
        if (before.intersects(QRectF(box.translated(move))))
            canvas.translate(move);
        canvas.setClipRect(box, Qt::IntersectClip);
        if (deco->Valid) {
            std::shared_ptr<QImage> picture;
            {
                // Held during decoding too, so a second engine that meets the same decoration
                // waits and then finds the picture ready instead of loading it again.
                std::lock_guard lock(g_decorationLock);
                if (!deco->Picture) {
                    try {
                        TImageUtilsGDIPlus utils;
                        TGPBitmap loaded = utils.LoadGPBitmapFromFile(deco->File, GPPixelFormat32bppARGB);
                        deco->SetPicture(std::make_shared<QImage>(std::move(loaded.Image)));
                    } catch (const std::exception&) {
                        // An empty picture marks the failed load, so the file is not tried again
                        // at each paint. The isNull test below then skips the drawing.
                        deco->SetPicture(std::make_shared<QImage>());
                        if (StrictErrors) {
                            // No handler around this loop restores the painter, so its state is
                            // put back before the exception leaves.
                            canvas.restore();
                            throw;
                        }
                    }
                }
                // The copied pointer keeps the image alive while it is drawn outside the lock.
                picture = deco->Picture;
            }
            if (picture && !picture->isNull()) {
                const QRectF target = VisibleClipBounds(canvas);
                canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
                canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
                canvas.setRenderHint(QPainter::Antialiasing, false);
                canvas.drawImage(target, *picture);
            }
        }
        canvas.restore();
    }
}

void TRenderEngine::PaintText(QPainter& canvas, TLabelDef* label, double scale)
{
    // A font colour of clNone hides the text even when the label has a ColorOverride, because this
    // test comes first.
    if (!label || !label->Font || label->Font->GetColor() == clNone)
        return;
    static const char* tag = "PaintText";
    d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
    if (!canvas.isActive())
        return;
    const bool rightToLeft = label->BiDiMode != 0;
    // Left, right or centre on the label's own side whatever the reading direction: for a
    // right-to-left label near and far are exchanged and near lies on the right, which lands the
    // text where the alignment says.
    const int alignment = label->Alignment;
    const TGPFont font = label->Font->CreateGPFont(StrictErrors, float(label->GetFontHeight() * scale));
    // In strict mode a font that cannot be made has raised already.
    if (font.Status != TGPStatus::Ok)
        return;
    QColor color;
    // 0x1000000 lies just above the 24-bit range and means no override. An override is read with
    // red in the highest byte, so 0xFF8000 becomes red 255, green 128, blue 0.
    if (label->ColorOverride != 0x1000000) {
        const uint32_t rgb = label->ColorOverride & 0xFFFFFF;
        color = QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    } else {
        color = ToQColor(label->Font->GetColor());
    }
    // Converts radians to degrees and changes the sign, because QPainter turns clockwise for
    // positive angles: a label angle of pi / 2 becomes -90.
    const double angle = -label->Angle * 180.0 / M_PI;
    canvas.save();
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    canvas.setFont(font.Font);
    canvas.setPen(color);
    // A line is laid out from its origin: to the right (left aligned), to the left (right
    // aligned) or both ways (centred), top down; a wide box keeps Qt from wrapping it.
    const double span = 1e6;
    int flags = Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine;
    QRectF box(0, 0, span, span);
    // The box runs from -1000000 to 0, so its right edge is the line's origin. AlignAbsolute stops
    // Qt from exchanging left and right under a right-to-left layout.
    if (alignment == 1) {
        flags |= Qt::AlignRight | Qt::AlignAbsolute;
        box.moveLeft(-span);
    } else if (alignment == 2) {
        // The box reaches 500000 to either side, so its centre falls on the line's origin.
        flags |= Qt::AlignHCenter;
        box.moveLeft(-span / 2);
    } else {
        flags |= Qt::AlignLeft | Qt::AlignAbsolute;
    }
    // Each line starts again from this transform; otherwise the shifts and rotations of earlier
    // lines would add up.
    const QTransform base = canvas.transform();
    for (int i = 0; i < label->Lines->Count(); ++i) {
        const QPointF origin = label->GetLineOrigin(i);
        canvas.setTransform(base);
        // Line origins are cut down to whole pixels before the rotation: 10.7 at scale 2 gives
        // 21.4 and becomes 21.
        canvas.translate(std::floor(origin.x() * scale), std::floor(origin.y() * scale));
        canvas.rotate(angle);
        canvas.drawText(box, flags, label->Lines->GetWide(i));
    }
    canvas.restore();
}

// Draws at the painter's current origin without setting a clip, so the caller must have placed the
// painter on the panel. The scale factors are stored in the graphic itself and remain there after
// the call. Errors from Draw are passed on in strict and non-strict mode alike.
void TRenderEngine::PaintVectorPanel(QPainter& canvas, TVectorPanelDef* panel, double scale)
{
    if (!panel || !panel->VectorGraphic)
        return;
    TVectorGraphicDef& graphic = *panel->VectorGraphic;
    if (graphic.Width > 0)
        graphic.SetScaleX(float(scale * panel->GetHSize() / graphic.Width));
    if (graphic.Height > 0)
        graphic.SetScaleY(float(scale * panel->GetVSize() / graphic.Height));
    TPrintDef* area = panel->GetPrintDef();
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    try {
        // A panel outside any print area is drawn with a print scale of 1.
        graphic.Draw(canvas, area ? area->GetPrintScale() : 1.0, scale);
    } catch (...) {
        canvas.restore();
        throw;
    }
    canvas.restore();
}

// ---- Overlay painters ----

QPolygon TRenderEngine::GetCornerPoints(const TSizeDef* element, double scale)
{
    QPolygon corners;
    if (!element || scale <= 0)
        return corners;
    // Half a device pixel in element units, 0.25 at scale 2. It moves the corners to the centres
    // of the outermost pixels, so an outline stays within the element.
    const double inset = 1.0 / (2.0 * scale);
    const double w = element->HSize;
    const double h = element->VSize;
    // Graphic elements keep their unrotated size in HSize/VSize; the others have no angle.
    const QPointF points[4] = {{inset, inset}, {w - inset, inset}, {w - inset, h - inset}, {inset, h - inset}};
    for (const QPointF& point : points) {
        // ClientToOuter brings in the element's rotation. Where it leaves points unchanged, a
        // width of 100 at scale 2 gives 0.5 and 199.5, cut down to pixels 0 and 199 out of 200.
        const QPointF outer = element->ClientToOuter(point);
        corners << QPoint(Round(std::floor(outer.x() * scale)), Round(std::floor(outer.y() * scale)));
    }
    return corners;
}

// Fills the polygon of the corner points, so the area turns with the element.
void TRenderEngine::PaintFilledRectangle(QPainter& canvas, TSizeDef* element, TColor color, double scale)
{
    static const char* tag = "PaintFilledRectangle";
    d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
    if (!canvas.isActive() || color == clNone)
        return;
    const QPolygon corners = GetCornerPoints(element, scale);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(ToQColor(color));
    // Half-pixel offset: pixel centres at .5, as the corner points are given.
    canvas.translate(0.5, 0.5);
    canvas.drawPolygon(corners);
    canvas.restore();
}

// The common outline painter: PaintElement passes it corners from GetCornerPoints, and PaintFrame2
// uses it for an image. An empty polygon or clNone draws nothing.
void TRenderEngine::PaintFrame1(QPainter& canvas, const QPolygon& corners, uint8_t alpha, double penWidth,
                                TColor color)
{
    static const char* tag = "PaintFrame1";
    d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
    if (!canvas.isActive() || color == clNone || corners.isEmpty())
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPen pen(ToQColor(color, alpha));
    pen.setWidthF(penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    // The corners are whole pixel numbers. Shifted by half a pixel, a line one pixel wide covers
    // exactly one row; without the shift antialiasing would spread it over two.
    canvas.translate(0.5, 0.5);
    canvas.drawPolygon(corners);
    canvas.restore();
}

void TRenderEngine::PaintFrame2(QImage& bitmap, const QPolygon& corners, uint8_t alpha, double penWidth, TColor color)
{
    static const char* tag = "PaintFrame2";
    d->Check(!bitmap.isNull(), kErrorGraphics, "Error creating graphics object", tag, TGPStatus::InvalidParameter);
    if (bitmap.isNull())
        return;
    // The painter ends when it goes out of scope, so the image is free for other use as soon as
    // the method returns.
    QPainter canvas(&bitmap);
    PaintFrame1(canvas, corners, alpha, penWidth, color);
}

// Frames the visible clip and not an element, so the caller decides by its clip what is outlined.
void TRenderEngine::PaintFrame3(QPainter& canvas, TColor color, uint8_t alpha, double penWidth)
{
    static const char* tag = "PaintFrame3";
    d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
    if (!canvas.isActive() || color == clNone)
        return;
    const QRectF clip = VisibleClipBounds(canvas);
    canvas.save();
    QPen pen(ToQColor(color, alpha));
    pen.setWidthF(penWidth);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    // One less in width and height keeps the right and bottom lines inside the clip: for a clip
    // from 0 to 100 they are drawn at 99.
    canvas.drawRect(QRectF(clip.left(), clip.top(), clip.width() - 1, clip.height() - 1));
    canvas.restore();
}

void TRenderEngine::PaintElementCaption(QPainter& canvas, TSizeDef* element, const QByteArray& text, double scale)
{
    static const char* tag = "PaintElementCaption";
    d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
    if (!canvas.isActive() || !element)
        return;
    double printScale = 1;
    if (auto* area = dynamic_cast<TAreaDef*>(element)) {
        if (TPrintDef* print = area->GetPrintDef())
            printScale = print->GetPrintScale();
    }
    QFont font = canvas.font();
    const int minimum = Round(std::ceil(16 * printScale));
    if (font.pixelSize() > 0 ? font.pixelSize() < minimum : font.pointSizeF() < minimum)
        font.setPointSizeF(minimum);
    // Eight units of the element's height, or fewer if it is lower, scaled and limited to 24
    // pixels. A height of 30 at scale 2 gives 16, a height of 5 gives 10.
    const double size = std::min(24.0, scale * std::min(8.0, std::floor(element->VSize)));
    // setPixelSize needs a value above zero, so very small scales end at 1.
    if (size > 0)
        font.setPixelSize(std::max(1, Round(std::floor(size))));
    const double angle = dynamic_cast<TGraphicDef*>(element) ? -static_cast<TGraphicDef*>(element)->Angle * 180 / M_PI
                                                             : 0.0;
    // The centre comes from the size given by the getters, while the text box below uses HSize and
    // VSize, the unrotated size, because it is drawn after the rotation.
    const double w = element->GetHSize() * scale;
    const double h = element->GetVSize() * scale;
    canvas.save();
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    canvas.translate(w / 2, h / 2);
    canvas.rotate(angle);
    const double bw = element->HSize * scale;
    const double bh = element->VSize * scale;
    const QString wide = Utf8ToWide(text);
    // Text wider than the unrotated box is cut with an ellipsis at its end. The same font must be
    // measured and drawn, or the cut would not fit.
    const QString shown = QFontMetricsF(font).elidedText(wide, Qt::ElideRight, bw);
    canvas.drawText(QRectF(-bw / 2, -bh / 2, bw, bh), Qt::AlignCenter, shown);
    canvas.restore();
}

// ---- File helpers ----

void TRenderEngine::CopyWithExifStamp(const QString& sourceFile, const QString& targetFile, const TPropertyItem& item)
{
    TImageUtilsGDIPlus utils;
    TGPBitmap bitmap = utils.VerySimpleLoadGdiPlusBitmapFromFile(sourceFile);
    bitmap.SetPropertyItem(item);
    // A mark of "edited" is kept; anything else, including no mark, becomes "fitted".
    QByteArray mark = GetEXIFManipulatorData(&bitmap);
    if (mark != "edited")
        mark = "fitted";
    SetEXIFManipulatorData(&bitmap, mark);
    // The thumbnail and the mark belong to the bitmap in memory and must be written before saving
    // to reach the target file.
    TImageUtilsGDIPlus::WriteEXIFThumbnail(bitmap);
    TImageUtilsGDIPlus::SaveAsJPG(bitmap, targetFile, 100, true, 0, 0);
}

void TRenderEngine::SaveAdjusted(const QString& sourceFile, const QString& targetFile, double factor)
{
    TImageUtilsGDIPlus utils;
    TGPBitmap bitmap = utils.VerySimpleLoadGdiPlusBitmapFromFile(sourceFile);
    // The last value is 1 at factor 1 and falls by the same amount to either side: 1.2 gives 0.8
    // and 0.7 gives 0.7. The change is made to the pixels in memory, before the save.
    BrightnessContrastGP(bitmap.Image, factor, 1 - std::fabs(factor - 1));
    TImageUtilsGDIPlus::SaveAsJPG(bitmap, targetFile, 100, true, 0, 0);
}

} // namespace woc
