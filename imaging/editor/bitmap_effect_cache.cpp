/*
 * Keeps the picture being edited and turns effects into screen previews, undo points and a saved
 * file. LoadImage fills Working from a quick bitmap until a thread delivers the full picture, and
 * GetBitmap scales the visible part of Working into Display. Fast effects run while painting, slow
 * ones on a thread whose answer replaces Display, and ApplyToOriginal runs an effect on Working
 * itself. A repaint request is answered by a call of GetBitmap: SyncPending marks the time between
 * and silences the timer checks. SaveToFile copies Working into Original and writes that.
 */
#include "imaging/editor/bitmap_effect_cache.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/threads/thread_manager.h"
#include "imaging/editor/effect_threads.h"
#include "imaging/effects/abstract_image_effect.h"
#include "imaging/effects/effect_library.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace woc {

namespace {

constexpr char kSaveTag[] = "BEC.STF";
constexpr char kWaitText[] = "Please wait";
// The wait message's font: the program's sans-serif face in place of Tahoma.
constexpr char kWaitFontFamily[] = "DejaVu Sans";
constexpr int kWaitFontSize = 16;

// Milliseconds cut to 32 bits, so the value wraps after about 49.7 days. Only differences of two
// ticks mean anything, and unsigned subtraction keeps them right across the wrap: from 4294967290
// to 10 is 16.
uint32_t SteadyTick()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool WriteEntry(TGPBmpEffectCacheEntry& image, const QString& fileName)
{
    return image.SaveToFile(fileName);
}

void Notify(const TBitmapEffectCache::TNotifyEvent& event)
{
    if (event)
        event();
}

// Copies a file's bytes over another file (made or truncated). False on any failure; a target
// that cannot be opened (a folder, say) is left as it is.
bool CopyFileOver(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // From here on the target is already truncated, so a later failure leaves it incomplete.
    // SaveToFile therefore removes a half-made backup, and RestoreBackup keeps its source until
    // the copy has succeeded.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        // An empty chunk alone is no failure; only together with a file error does it end the
        // copy.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    // Flushing here brings out write errors that buffering would otherwise hide until the file is
    // closed, when no result could report them.
    return out.flush();
}

// The state of a bitmap entry without copying its pixels (a picture is never changed in place
// by an effect run: the run makes a new one).
struct TEntrySnapshot {
    // Copying a QImage only shares its pixels, so this is cheap even for a large picture. The
    // effect is cloned because the entry owns its own.
    explicit TEntrySnapshot(const TBmpEffectCacheEntry& entry)
        : Bitmap(entry.Bitmap), Whole(entry.Whole), SourceRect(entry.SourceRect),
          Effect(entry.Effect ? entry.Effect->Clone() : nullptr), Stretched(entry.Stretched), Height(entry.Height),
          Width(entry.Width)
    {
    }
    // Good for one use: the effect is moved out into the entry.
    void RestoreInto(TBmpEffectCacheEntry& entry)
    {
        std::lock_guard guard(entry.Lock);
        entry.Bitmap = Bitmap;
        entry.Whole = Whole;
        entry.SourceRect = SourceRect;
        entry.Effect = std::move(Effect);
        entry.Stretched = Stretched;
        entry.Height = Height;
        entry.Width = Width;
    }

    QImage Bitmap;
    bool Whole;
    QRect SourceRect;
    std::unique_ptr<TAbstractImageEffect> Effect;
    bool Stretched;
    int32_t Height;
    int32_t Width;
};

} // namespace

const char* ImageChangeName(TImageChange change)
{
    switch (change) {
    case icNone: return "icNone";
    case icSize: return "icSize";
    case icRect: return "icRect";
    case icEffect: return "icEffect";
    case icLoadOrg: return "icLoadOrg";
    }
    // Reached only by a value outside the enumerators.
    return "icNone";
}

// ---------------------------------------------------------------------------------------------
// Life

TBitmapEffectCache::TBitmapEffectCache(TEffectLibrary* library, TImageServer* imageServer, TTickSource tickSource,
                                       TImageWriter imageWriter)
    : Original(std::make_unique<TGPBmpEffectCacheEntry>()), Working(std::make_unique<TBmpEffectCacheEntry>()),
      Display(std::make_unique<TBmpEffectCacheEntry>()), ApplyThreads(std::make_unique<TThreadManager>()),
      UndoStack(std::make_unique<TCacheEntryStack>(kDefaultUndoLevels)),
      SideStack(std::make_unique<TCacheEntryStack>(kDefaultUndoLevels)), m_library(library),
      m_imageServer(imageServer), m_tickSource(tickSource ? std::move(tickSource) : TTickSource(SteadyTick)),
      m_imageWriter(imageWriter ? std::move(imageWriter) : TImageWriter(WriteEntry))
{
    // As if the last effect change were long ago: the first slow effect starts its thread at once.
    ChangeTick = Now() - 100000u;
}

// The callbacks are emptied first, so that nothing set off by the tear-down calls back into the
// owner. The loader goes next, then the effect threads.
TBitmapEffectCache::~TBitmapEffectCache()
{
    OnRepaint = nullptr;
    OnImageSizeChanged = nullptr;
    OnOriginalLoaded = nullptr;
    OnError = nullptr;
    OnProgress = nullptr;
    // The timers belong to someone else and the connected lambdas capture this without a context
    // object, so Qt would not drop the connections when the cache dies. A later timeout would then
    // run on a destroyed cache.
    if (m_integrityConnection)
        QObject::disconnect(m_integrityConnection);
    if (m_waitConnection)
        QObject::disconnect(m_waitConnection);
    FreeThread(LoadThread, true);
    // The effect threads end on their own and free themselves (with their source copies); they
    // no longer report to this cache.
    for (TApplyEffectThread* thread : m_applyThreads) {
        ApplyThreads->RemoveThread(thread);
        FreeThread(thread, false);
    }
    m_applyThreads.clear();
}

TEffectLibrary& TBitmapEffectCache::Library() const
{
    return m_library ? *m_library : GetEffectLibrary();
}

uint32_t TBitmapEffectCache::Now() const
{
    return m_tickSource();
}

int32_t TBitmapEffectCache::ApplyThreadCount() const
{
    return ApplyThreads->Count();
}

// Inside a side step, undo points go to and come from a stack of their own, so Undo there cannot
// reach back past the start of the side step.
TCacheEntryStack& TBitmapEffectCache::CurrentStack() const
{
    return InSideStep ? *SideStack : *UndoStack;
}

// Has to follow every replacement or change of Working, since the two numbers are copies and not
// read from the bitmap on demand.
void TBitmapEffectCache::UpdateWorkingSize()
{
    WorkingWidth = Working ? Working->Bitmap.width() : 0;
    WorkingHeight = Working ? Working->Bitmap.height() : 0;
}

// ---------------------------------------------------------------------------------------------
// Loading

void TBitmapEffectCache::LoadImage(const QString& fileName)
{
    FileName = fileName;
    QImage quick;
    try {
        TImageServer* server = m_imageServer ? m_imageServer : GetImageServer();
        quick = server->GetBitmapAsync(fileName, kQuickBitmapSize, false, 0, 0, nullptr);
    } catch (const std::exception& error) {
        // A missing quick bitmap is not an error: quick stays null, Working is an invalid entry,
        // Original stays empty, and the full load below still runs.
        LogMessage(QByteArray("No quick bitmap: ") + error.what());
    }
    Working = std::make_unique<TBmpEffectCacheEntry>();
    Working->SetBitmapCopy(quick, true);
    Working->SourceRect = QRect(0, 0, Working->Width, Working->Height);
    UpdateWorkingSize();
    Original = std::make_unique<TGPBmpEffectCacheEntry>();
    if (Working->IsValid()) {
        Original->AssignFromBitmap(Working->Bitmap);
        Original->CopyInfoFrom(*Working);
    }
    Waiting = true;

    OriginalFileName = fileName;
    // An earlier loader is released first, so its result cannot replace the picture asked for now.
    // The terminate handler is set before Resume, so that even a very short load is noticed.
    FreeThread(LoadThread, true);
    LoadThread = CreateWOCThread<TLoadOriginalImageThread>(fileName);
    LoadThread->SetOnTerminate([this](TWOCThread* thread) { OriginalLoaded(thread); });
    LoadThread->Resume();
}

// Takes both pictures over from the loader, or reports the failure. On failure Working and
// Original keep what the quick bitmap gave them, and LastError is filled before OnError so that
// the handler can read it.
void TBitmapEffectCache::OriginalLoaded(TWOCThread* sender)
{
    auto* thread = static_cast<TLoadOriginalImageThread*>(sender);
    if (thread->Succeeded && thread->GPPicture && thread->BmpPicture) {
        SyncPending = true;
        Original = std::move(thread->GPPicture);
        Working = std::move(thread->BmpPicture);
        UpdateWorkingSize();
        Waiting = false;
        // Display still shows the quick bitmap: the next request rebuilds it.
        ImageChanged = true;
        // All state is in place before the first callback, because a handler may call GetBitmap
        // straight away. The size goes out before the repaint, so the view can fit its zoom to the
        // new picture first.
        Notify(OnImageSizeChanged);
        Notify(OnRepaint);
        Notify(OnOriginalLoaded);
        return;
    }
    Waiting = false;
    LastError.ErrorCode = kErrorLoadImage;
    LastError.Step = 0;
    LastError.Message = thread->ErrorText.isEmpty()
        ? QStringLiteral("Failure editing the file %1").arg(OriginalFileName)
        : thread->ErrorText;
    Notify(OnError);
}

// ---------------------------------------------------------------------------------------------
// The screen

QImage TBitmapEffectCache::GetBitmap(int32_t width, int32_t height, const QRect& rect)
{
    // The first match wins, so scrolling and zooming in one request counts as icRect. With a slow
    // effect that matters: icRect runs the effect here, while icSize only stretches the old
    // preview and may start a thread.
    TImageChange change = icNone;
    if (ImageChanged) {
        change = icLoadOrg;
        ImageChanged = false;
    } else if (rect != ViewRect) {
        change = icRect;
    } else if (width != ViewWidth || height != ViewHeight) {
        change = icSize;
    } else if (Display && CurrentEffect && !Display->ShowsEffect(CurrentEffect)) {
        change = icEffect;
    }
    ViewRect = rect;
    ViewWidth = width;
    ViewHeight = height;
    LogMessage(QByteArray("Image Change: ") + ImageChangeName(change));

    if (change != icNone) {
        if (!CurrentEffect) {
            Display = Working->StretchCopy(width, height, rect);
        } else if (change == icRect || CurrentEffect->IsFast()) {
            // Scrolling, or an effect fast enough for the main thread.
            Display = Working->StretchCopy(width, height, rect);
            // The selection is handed over just before the run, as it may have changed since the
            // effect was chosen.
            CurrentEffect->SelectionRect = SelectionRect;
            Display->ApplyEffectTo(*CurrentEffect);
            Waiting = false;
        } else {
            // A slow effect: the old preview stretched at once, the proper one from a thread.
            if (Display)
                Display->ResizeTo(width, height);
            else
                Display = Working->StretchCopy(width, height, rect);
            if (NeedsThread()) {
                LogMessage("Starting Thread From GetBitmap");
                StartApplyThread();
            }
        }
    }

    QImage shown = Display ? Display->Bitmap : QImage();
    // The message goes onto the returned copy, so that Display never keeps it.
    if (Waiting)
        DrawWaitMessage(shown);
    // Each request starts the interval anew, so the integrity check comes only once painting has
    // paused for that long.
    if (IntegrityTimer)
        IntegrityTimer->start();
    // The repaint asked for has now been answered, and both timer checks may act again.
    SyncPending = false;
    return shown;
}

// Paints the wait picture, or a white text on a black box if none is set, into the middle of the
// bitmap. A 100 pixel wide picture on a 400 pixel wide bitmap starts at x = 150; one that is wider
// starts at a negative x and is clipped.
void TBitmapEffectCache::DrawWaitMessage(QImage& bitmap) const
{
    if (bitmap.isNull())
        return;
    // QPainter cannot paint on every QImage format, indexed ones for example, so anything but the
    // two 32-bit formats is converted first.
    if (bitmap.format() != QImage::Format_RGB32 && bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&bitmap);
    if (!WaitPicture.isNull()) {
        // Transparent where the picture has its top-left pixel's colour.
        QImage picture = WaitPicture.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = picture.pixel(0, 0) & 0x00FFFFFFu;
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // Alpha is masked out of the comparison, so only the colour decides. Writing 0
                // makes the pixel fully transparent, wherever in the picture that colour occurs.
                if ((line[x] & 0x00FFFFFFu) == key)
                    line[x] = 0;
            }
        }
        painter.drawImage(QPoint((bitmap.width() - picture.width()) / 2, (bitmap.height() - picture.height()) / 2),
                          picture);
        return;
    }
    QFont font(QString::fromLatin1(kWaitFontFamily));
    font.setPointSize(kWaitFontSize);
    painter.setFont(font);
    const QString text = QString::fromLatin1(kWaitText);
    const QFontMetrics metrics(font, &bitmap);
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    const QRect box(QPoint((bitmap.width() - size.width()) / 2, (bitmap.height() - size.height()) / 2), size);
    painter.fillRect(box, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

// Flattens the picture onto white, as Format_RGB888 has no alpha. If its top-left corner was
// transparent, white becomes the key colour in DrawWaitMessage, and all pure white pixels vanish
// with it.
void TBitmapEffectCache::SetWaitPicture(const QImage& bitmap)
{
    if (bitmap.isNull()) {
        WaitPicture = QImage();
        return;
    }
    QImage picture(bitmap.size(), QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(QPoint(0, 0), bitmap);
    // The painter must let go of the image before it is moved away.
    painter.end();
    WaitPicture = std::move(picture);
}

// ---------------------------------------------------------------------------------------------
// Effects

void TBitmapEffectCache::ApplyEffect(TAbstractImageEffect* effect)
{
    CurrentEffect = effect;
    if (!effect || !Display)
        return;
    // The flags of the effects used are gathered here, and SaveToFile derives the picture's marker
    // and its edited answer from them.
    EffectFlags |= effect->Flags;
    if (effect->Flags & (EffectFlagGeometry | EffectFlagLocal)) {
        ApplyToOriginal(false);
    } else if (effect->IsFast()) {
        LogMessage("Starting SyncDone from ApplyEffect");
        Notify(OnRepaint);
    } else {
        const uint32_t now = Now();
        // Measures the time between two effect changes, which holds threads back while a slider is
        // dragged: each change resets ChangeTick, so SinceChange stays small and NeedsThread says
        // no. Once the dragging stops, IntegrityCheck measures again and asks for the repaint that
        // starts the thread.
        SinceChange = now - ChangeTick;
        ChangeTick = now;
        if (NeedsThread()) {
            LogMessage("Starting Thread from ApplyEffect");
            StartApplyThread();
        }
    }
}

void TBitmapEffectCache::ApplyEffectById(const QByteArray& key)
{
    ApplyEffect(Library().GetEffect(key));
}

// Answers whether a new effect thread is worth starting: the last change has settled, and no live
// thread is already computing an equal effect. If the current thread works on the same effect with
// another setting, Equals fails and the answer is yes.
bool TBitmapEffectCache::NeedsThread() const
{
    if (SinceChange < kThreadDelay)
        return false;
    if (ApplyThreads->Count() == 0)
        return true;
    const auto* last = dynamic_cast<const TApplyEffectThread*>(ApplyThreads->GetCurrentThread());
    if (!last || last->Terminated() || !last->Effect || !CurrentEffect)
        return true;
    return !last->Effect->Equals(*CurrentEffect);
}

// Replaces any running effect threads by one for the current effect and view. The thread gets a
// clone of the effect and its own scaled copy of Working, so later changes to either on this side
// do not disturb it.
void TBitmapEffectCache::StartApplyThread()
{
    if (!CurrentEffect)
        return;
    if (ApplyThreads->Count() > 0)
        ApplyThreads->TerminateAll(false);
    std::unique_ptr<TAbstractImageEffect> effect = CurrentEffect->Clone();
    // Name, context and selection are set on the clone explicitly, so the thread runs with the
    // values of this moment.
    effect->DisplayName = CurrentEffect->DisplayName;
    effect->Context = CurrentEffect->Context;
    effect->SelectionRect = SelectionRect;
    auto* thread = CreateWOCThread<TApplyEffectThread>(std::move(effect),
                                                       Working->StretchCopy(ViewWidth, ViewHeight, ViewRect),
                                                       &Library());
    ApplyThreads->AddThread(thread);
    m_applyThreads.push_back(thread);
    // The thread frees itself after its end, so its pointer in m_applyThreads is valid only until
    // then; ApplyThreadTerminate takes it out in time.
    thread->SetFreeOnTerminate(true);
    thread->SetOnTerminate(
        [this](TWOCThread* sender) { ApplyThreadTerminate(static_cast<TApplyEffectThread*>(sender)); });
    thread->SetPriority(QThread::LowPriority);
    // ApplyThreadTerminate accepts only a TBmpEffectCacheEntry as result, so the class is fixed
    // before the thread starts.
    thread->ResultClass = TCacheEntryClass::Bitmap;
    // If the thread is still running when this timer fires, WaitMessageCheck brings up the wait
    // message; a quick effect never shows it.
    if (WaitTimer)
        WaitTimer->start();
    thread->Resume();
}

// Puts a finished thread's result on Display if it is still wanted, and takes the thread off both
// lists in either case. Results of terminated threads, of another section or of an effect changed
// meanwhile are dropped.
void TBitmapEffectCache::ApplyThreadTerminate(TApplyEffectThread* thread)
{
    thread->Source.reset();
    std::unique_ptr<TEffectCacheEntry> result = std::move(thread->Result);
    auto* entry = dynamic_cast<TBmpEffectCacheEntry*>(result.get());
    bool useful = false;
    // Only the latest answer that still fits the view and the effect counts.
    if (!thread->Terminated() && Display && entry && entry->SourceRect == Display->SourceRect && CurrentEffect &&
        thread->Effect && thread->Effect->Equals(*CurrentEffect) && entry->IsValid()) {
        // The zoom may have changed while the thread ran. If it started at 400 x 300 and Display
        // has since been resized to 800 x 600 for the same section, the result is fitted to the
        // larger size rather than thrown away.
        entry->MatchSize(*Display);
        // Ownership passes from result to Display. Without the release, both would delete the
        // entry.
        result.release();
        Display.reset(entry);
        SyncPending = true;
        useful = true;
    }
    result.reset();
    ApplyThreads->RemoveThread(thread);
    m_applyThreads.erase(std::remove(m_applyThreads.begin(), m_applyThreads.end(), thread), m_applyThreads.end());
    LogMessage(QByteArray("Thread useful: ") + (useful ? "True" : "False"));
    // Even a useless result needs a repaint when it came from the last thread and the wait message
    // is up; otherwise the message would stay on the screen.
    if (useful || (ApplyThreads->Count() == 0 && Waiting)) {
        SyncPending = true;
        Waiting = false;
        LogMessage("Calling Sync from Thread Terminate");
        Notify(OnRepaint);
    }
}

// Runs the current effect on Working at full size and then clears CurrentEffect, as its work is
// now part of the picture. Display is not touched here; ImageChanged makes the next GetBitmap
// rebuild it.
void TBitmapEffectCache::ApplyToOriginal(bool withProgress)
{
    TAbstractImageEffect* effect = CurrentEffect;
    if (!effect)
        return;
    LogMessage("Applying effect to original image");
    // Set before the run, so that a timer check arriving during it returns at once.
    SyncPending = true;
    Waiting = false;
    if (withProgress)
        effect->SetProgressHandler(OnProgress);
    effect->SelectionRect = SelectionRect;

    // The snapshot serves a cancelled run. It does not depend on the undo point, which is missing
    // when FullCopy returns null.
    TEntrySnapshot before(*Working);
    std::unique_ptr<TBmpEffectCacheEntry> point = Working->FullCopy();
    // Remembered so that a cancelled run removes only its own undo point and not an older one.
    const bool pushed = point != nullptr;
    if (pushed)
        CurrentStack().PushItem(std::move(point));
    Working->ApplyEffectTo(*effect);
    const bool aborted = effect->Cancelled;
    if (aborted) {
        // The undo point goes, and with it whatever the cancelled run left: Working is as it was.
        if (pushed && CurrentStack().Count() > 0)
            CurrentStack().PopItem();
        before.RestoreInto(*Working);
    }
    UpdateWorkingSize();

    LogMessage("effect applied to original image");
    // The effect object outlives this run, so it must not keep a handler that reaches back to the
    // owner.
    effect->SetProgressHandler({});
    CurrentEffect = nullptr;
    ImageChanged = true;
    if (!aborted)
        Notify(OnImageSizeChanged);
}

// Gives up a preview that was not applied: Working never held it, so rebuilding Display without an
// effect is enough.
void TBitmapEffectCache::DropCurrentEffect()
{
    CurrentEffect = nullptr;
    ImageChanged = true;
    Notify(OnRepaint);
}

// ---------------------------------------------------------------------------------------------
// Undo

void TBitmapEffectCache::BeginSideStep()
{
    if (std::unique_ptr<TBmpEffectCacheEntry> point = Working->FullCopy())
        UndoStack->PushItem(std::move(point));
    InSideStep = true;
}

// Working keeps what was applied during the side step; only the single steps are forgotten, along
// with an effect that was merely previewed.
void TBitmapEffectCache::EndSideStep()
{
    SideStack->Clear();
    InSideStep = false;
    CurrentEffect = nullptr;
}

bool TBitmapEffectCache::CanUndo() const
{
    return CurrentStack().Count() > 0;
}

// Puts the newest point of the current stack back as Working. A chosen effect stays chosen, so its
// preview is built anew on the restored picture.
void TBitmapEffectCache::Undo()
{
    if (CurrentStack().Count() == 0)
        return;
    // Running threads compute from the picture about to be replaced. They are terminated first,
    // since ApplyThreadTerminate rejects the results of terminated threads.
    ApplyThreads->TerminateAll(true);
    std::unique_ptr<TBmpEffectCacheEntry> point = CurrentStack().PopItem();
    if (!point)
        return;
    Working = std::move(point);
    UpdateWorkingSize();
    ImageChanged = true;
    Notify(OnImageSizeChanged);
    Notify(OnRepaint);
}

void TBitmapEffectCache::SetUndoLevels(int32_t levels)
{
    UndoLevels = levels;
    UndoStack->SetLimit(levels);
    SideStack->SetLimit(levels);
}

void TBitmapEffectCache::TerminateAll()
{
    ApplyThreads->TerminateAll(true);
}

// ---------------------------------------------------------------------------------------------
// Timers

void TBitmapEffectCache::SetIntegrityTimer(QTimer* timer)
{
    if (m_integrityConnection)
        QObject::disconnect(m_integrityConnection);
    IntegrityTimer = timer;
    if (!timer)
        return;
    timer->stop();
    timer->setInterval(kIntegrityInterval);
    m_integrityConnection = QObject::connect(timer, &QTimer::timeout, [this] { IntegrityCheck(); });
}

// Unlike the integrity timer, this one keeps the interval its owner gave it. StartApplyThread
// starts it.
void TBitmapEffectCache::SetWaitTimer(QTimer* timer)
{
    if (m_waitConnection)
        QObject::disconnect(m_waitConnection);
    WaitTimer = timer;
    if (timer)
        m_waitConnection = QObject::connect(timer, &QTimer::timeout, [this] { WaitMessageCheck(); });
}

// Catches what the direct path left open: a preview that is still only stretched, or a slow effect
// held back because changes came too quickly. It merely asks for a repaint; GetBitmap does the
// work.
void TBitmapEffectCache::IntegrityCheck()
{
    // Measured before any return, because NeedsThread, here and in the GetBitmap that follows,
    // judges by this value and not by the clock.
    SinceChange = Now() - ChangeTick;
    if (SyncPending)
        return;
    const bool stretchedSettled = Display && Display->Stretched && SinceChange >= kThreadDelay;
    const bool effectMissing =
        CurrentEffect && (!Display || !Display->ShowsEffect(CurrentEffect)) && NeedsThread();
    if (stretchedSettled || effectMissing) {
        LogMessage("Calling Sync from Integrity Check");
        SyncPending = true;
        Notify(OnRepaint);
    }
}

// Shows the wait message once an effect thread has run for the timer's interval. The timer stops
// after that, as one repaint is enough; ApplyThreadTerminate clears Waiting again.
void TBitmapEffectCache::WaitMessageCheck()
{
    if (SyncPending || !Display || !ApplyThreads->HasRunningThreads())
        return;
    Waiting = true;
    if (WaitTimer)
        WaitTimer->stop();
    LogMessage("Calling Sync from Wait Message Timer");
    SyncPending = true;
    Notify(OnRepaint);
}

// ---------------------------------------------------------------------------------------------
// Saving

bool TBitmapEffectCache::SaveToFile(const QString& fileName, bool& edited, bool overwrite)
{
    edited = false;
    bool result = false;
    if (QFileInfo::exists(fileName) && !overwrite)
        return false;
    m_keptBackup.clear();

    QString backup;
    bool backupMade = false;
    // A save that raises nothing but writes no file leaves code 0 (the caller has its message).
    TLastErrorInformation failure{0, 2, QString()};
    try {
        // The saved picture is exactly the working picture at full size.
        Original->AssignFromBitmap(Working->Bitmap);
        Original->CopyInfoFrom(*Working);

        // A file already marked edited keeps that mark after a mere geometry change, while any
        // other becomes fitted. Content and local changes always give edited; with none of these
        // flags the source's marker is carried over.
        QByteArray marker = GetEXIFManipulatorDataOfFile(FileName);
        if (marker.compare(kManipulatorEdited, Qt::CaseInsensitive) != 0 && (EffectFlags & EffectFlagGeometry))
            marker = kManipulatorFitted;
        if (EffectFlags & (EffectFlagContent | EffectFlagLocal))
            marker = kManipulatorEdited;
        // Narrower than the marker: a local change alone marks the file as edited but leaves this
        // false.
        edited = (EffectFlags & EffectFlagContent) != 0;

        // FileName and the target may be the same file, so the metadata has to be read before the
        // target is removed below.
        TImageUtilsGDIPlus::CopyPropertyItemsFromFile(FileName, Original->Image);
        SetEXIFManipulatorData(&Original->Image, marker);

        if (QFileInfo::exists(fileName)) {
            backup = MakeUniqueFileName(GetTempFolder(), QFileInfo(fileName).fileName());
            if (!CopyFileOver(fileName, backup)) {
                QFile::remove(backup);
                backup.clear();
                throw EWOCException::CreateCode(kErrorBackupFailed, kSaveTag, "The file could not be copied to its backup",
                                                fileName);
            }
            backupMade = true;
            QFile::remove(fileName);
        }
        result = m_imageWriter(*Original, fileName);
    } catch (const EWOCException& error) {
        result = false;
        failure = {error.Code(), 2, error.WideMessage()};
    } catch (const std::exception& error) {
        LogMessage(QByteArray("Saving the edited picture failed: ") + error.what());
        result = false;
        failure = {2, 2, QString::fromUtf8(error.what())};
    }
    // Stored before the backup is put back, so that a failed restore, the graver error, replaces
    // it in LastError.
    if (!result)
        LastError = failure;
    if (backupMade) {
        if (result)
            QFile::remove(backup);
        else
            RestoreBackup(fileName, backup);
    }
    return result;
}

// Copies the backup over the target and deletes it only when the copy is complete.
void TBitmapEffectCache::RestoreBackup(const QString& target, const QString& backup)
{
    if (CopyFileOver(backup, target)) {
        QFile::remove(backup);
        return;
    }
    // The user's original now lives only in the backup: it stays, and its place is reported.
    const EWOCException error = EWOCException::CreateCode(
        kErrorRestoreFailed, kSaveTag, "The original could not be put back; it was kept in the backup file", backup);
    m_keptBackup = backup;
    LastError.ErrorCode = kErrorRestoreFailed;
    LastError.Step = 2;
    LastError.Message = error.WideMessage();
}

} // namespace woc
