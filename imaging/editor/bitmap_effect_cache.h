#pragma once
// The pictures of one run of the photo editor and the way an effect reaches the screen and the
// picture:
// - the full-size picture exists twice: Original (24-bit, for saving with its EXIF items) and
//   Working (the picture effects change and undo restores);
// - the screen gets Display, a small stretched copy of the visible part with the previewed
//   effect; fast effects are applied to it at once, slow ones in a worker thread whose result
//   is taken only when it still fits the view and the effect;
// - every change of Working pushes an undo point on a limited stack; side steps (crop page,
//   red-eye page) use a second stack that Cancel rolls back;
// - the full-size picture is loaded by a thread while a quick small bitmap is shown with a wait
//   message.
//
// Everything here runs in the main thread; the threads report back through their end
// notifications, which run in the main thread.

#include "imaging/editor/effect_cache_entry.h"
#include "imaging/pixlib/is_image.h"

#include <QImage>
#include <QMetaObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace woc {

class TAbstractImageEffect;
class TApplyEffectThread;
class TEffectLibrary;
class TImageServer;
class TLoadOriginalImageThread;
class TThreadManager;
class TWOCThread;

// The last failure of the cache, for the engine's error report.
struct TLastErrorInformation {
    int32_t ErrorCode = 0;
    uint8_t Step = 0;   // 0 loading the full-size picture, 1 applying an effect, 2 saving
    QString Message;
};

// What changed since Display was made (GetBitmap logs it as "Image Change: " + name).
enum TImageChange : uint8_t {
    icNone = 0,    // nothing
    icSize = 1,    // same part of the picture, other screen size
    icRect = 2,    // other part of the picture
    icEffect = 3,  // Display does not show the current effect
    icLoadOrg = 4, // Working was replaced or changed
};
const char* ImageChangeName(TImageChange change);

class TBitmapEffectCache {
public:
    using TNotifyEvent = std::function<void()>;
    // Milliseconds of a monotonic clock (wrapping at 2^32).
    using TTickSource = std::function<uint32_t()>;
    // Writes the picture to the file; false when nothing was written.
    using TImageWriter = std::function<bool(TGPBmpEffectCacheEntry& image, const QString& fileName)>;

    // Pauses shorter than this between two effect changes start no thread.
    static constexpr uint32_t kThreadDelay = 250;
    static constexpr int32_t kIntegrityInterval = 100;
    static constexpr int32_t kQuickBitmapSize = 96;
    static constexpr int32_t kDefaultUndoLevels = 5;

    // `library` and `imageServer` default to the process-wide ones; `tickSource` (the clock of
    // the change debounce) to a steady clock; `imageWriter` (how SaveToFile writes the picture)
    // to the entry's own SaveToFile.
    explicit TBitmapEffectCache(TEffectLibrary* library = nullptr, TImageServer* imageServer = nullptr,
                                TTickSource tickSource = {}, TImageWriter imageWriter = {});
    // Stops the loader thread (waiting) and lets the effect threads end on their own, no longer
    // listening to them; releases the timers.
    ~TBitmapEffectCache();
    TBitmapEffectCache(const TBitmapEffectCache&) = delete;
    TBitmapEffectCache& operator=(const TBitmapEffectCache&) = delete;

    // A quick small bitmap of the file at once (with the wait message), the full-size picture
    // from a thread (OnOriginalLoaded, or OnError with code 603).
    void LoadImage(const QString& fileName);
    // The bitmap of `rect` (Working pixels) at width x height screen pixels with the current
    // effect, or its best stand-in while a thread computes it. Owned by the cache.
    QImage GetBitmap(int32_t width, int32_t height, const QRect& rect);
    // Makes the effect (a library instance, not owned) the current effect: previewed, or for
    // geometry and local corrections (flags 8 and 16) applied to Working at once.
    void ApplyEffect(TAbstractImageEffect* effect);
    // ApplyEffect of the library's effect of the key; an unknown key leaves no current effect.
    void ApplyEffectById(const QByteArray& key);
    // Applies the current effect to Working after pushing an undo point. An effect that was
    // cancelled through its progress callback leaves Working exactly as it was.
    void ApplyToOriginal(bool withProgress);
    void DropCurrentEffect();
    void Undo();
    bool CanUndo() const;
    void BeginSideStep();
    void EndSideStep();
    // Writes Working with the source's EXIF items and the program's stamp. An existing target
    // is kept in a backup copy in the private temporary folder until the new file is written,
    // and put back when writing fails. False when nothing was saved.
    bool SaveToFile(const QString& fileName, bool& edited, bool overwrite);
    void SetUndoLevels(int32_t levels);
    // Tells every effect thread to terminate and waits until all are gone (serving events).
    void TerminateAll();
    // Takes the timer (disabled, 100 ms) for the integrity check.
    void SetIntegrityTimer(QTimer* timer);
    // Takes the timer's ticks for the wait message.
    void SetWaitTimer(QTimer* timer);
    // A copy of the picture drawn as wait message; a null bitmap removes it.
    void SetWaitPicture(const QImage& bitmap);

    // The timers' handlers (public so that they can be driven directly).
    void IntegrityCheck();
    void WaitMessageCheck();

    // The backup of the last failed save that could not be put back (the user's original is
    // there); empty when none.
    const QString& KeptBackupFileName() const { return m_keptBackup; }
    int32_t ApplyThreadCount() const;

    QString FileName;
    std::unique_ptr<TGPBmpEffectCacheEntry> Original;
    std::unique_ptr<TBmpEffectCacheEntry> Working;
    std::unique_ptr<TBmpEffectCacheEntry> Display;
    QRect ViewRect;
    int32_t ViewWidth = 0;
    int32_t ViewHeight = 0;
    TAbstractImageEffect* CurrentEffect = nullptr;
    TNotifyEvent OnRepaint;
    TLoadOriginalImageThread* LoadThread = nullptr;
    uint32_t SinceChange = 0;
    uint32_t ChangeTick = 0;
    QTimer* IntegrityTimer = nullptr;
    TNotifyEvent OnImageSizeChanged;
    bool ImageChanged = false;
    TImageProgressEvent OnProgress;
    bool SyncPending = false;
    std::unique_ptr<TThreadManager> ApplyThreads;
    QRect SelectionRect;
    QTimer* WaitTimer = nullptr;
    bool Waiting = false;
    std::unique_ptr<TCacheEntryStack> UndoStack;
    std::unique_ptr<TCacheEntryStack> SideStack;
    bool InSideStep = false;
    int32_t UndoLevels = kDefaultUndoLevels;
    int32_t WorkingWidth = 0;
    int32_t WorkingHeight = 0;
    TNotifyEvent OnOriginalLoaded;
    TNotifyEvent OnError;
    TLastErrorInformation LastError;
    QImage WaitPicture;
    uint8_t EffectFlags = 0;
    QString OriginalFileName;

private:
    TEffectLibrary& Library() const;
    uint32_t Now() const;
    TCacheEntryStack& CurrentStack() const;
    bool NeedsThread() const;
    void StartApplyThread();
    void ApplyThreadTerminate(TApplyEffectThread* thread);
    void OriginalLoaded(TWOCThread* thread);
    void DrawWaitMessage(QImage& bitmap) const;
    void UpdateWorkingSize();
    void RestoreBackup(const QString& target, const QString& backup);

    TEffectLibrary* m_library;
    TImageServer* m_imageServer;
    const TTickSource m_tickSource;
    const TImageWriter m_imageWriter;
    // The registered effect threads, so that the destructor can detach from each.
    std::vector<TApplyEffectThread*> m_applyThreads;
    QMetaObject::Connection m_integrityConnection;
    QMetaObject::Connection m_waitConnection;
    QString m_keptBackup;
};

} // namespace woc
