#pragma once
// The worker threads of the photo editor: the preview of a slow effect on a screen-sized copy,
// the loading of the full-size picture, and the effect preview tiles of the effects page.
// None of them touches the cache's pictures: each works on its own copies and hands back new
// entries, which the main thread takes in the thread's end notification.

#include "foundation/threads/woc_thread.h"
#include "imaging/editor/effect_cache_entry.h"
#include "imaging/effects/effect_preview_image.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TAbstractImageEffect;
class TEffectLibrary;

// Which entry class a thread's result is made as.
enum class TCacheEntryClass : uint8_t { Bitmap, GdiPlus };

// Applies a clone of the previewed effect to a stretched copy of the visible part.
class TApplyEffectThread : public TWOCThread {
public:
    // `library` receives the measured duration of the effect (its instance of the effect's key).
    TApplyEffectThread(std::unique_ptr<TAbstractImageEffect> effect, std::unique_ptr<TBmpEffectCacheEntry> source,
                       TEffectLibrary* library);
    ~TApplyEffectThread() override;

    std::unique_ptr<TAbstractImageEffect> Effect;
    // A stretched copy of the visible part; freed by the cache when the thread ends (or with the
    // thread when the cache no longer listens).
    std::unique_ptr<TBmpEffectCacheEntry> Source;
    // The result, or none; the cache takes it in the end notification.
    std::unique_ptr<TEffectCacheEntry> Result;
    TCacheEntryClass ResultClass = TCacheEntryClass::Bitmap;
    std::unique_ptr<TGPBmpEffectCacheEntry> GPWork;
    QImage WorkBitmap;

protected:
    void Execute() override;

private:
    QString EffectName() const;

    TEffectLibrary* m_library;
    std::vector<std::unique_ptr<TAbstractImageEffect>> m_chain; // copies of a combined effect's chain
};

// Loads the full-size picture at the lowest priority.
class TLoadOriginalImageThread : public TWOCThread {
public:
    explicit TLoadOriginalImageThread(const QString& sourceFile);
    ~TLoadOriginalImageThread() override;

    // Owned until the cache takes them.
    std::unique_ptr<TGPBmpEffectCacheEntry> GPPicture;
    std::unique_ptr<TBmpEffectCacheEntry> BmpPicture;
    QString SourceFile;
    bool Succeeded = false;
    QString ErrorText;

protected:
    void Execute() override;
};

// Makes one preview tile per effect of the effects page, in the order of the library's groups.
// The effects are cloned with their preview values when the thread is made (in the main
// thread), so the thread never reads the library's instances while the user changes them.
class TGenerateEffectPreviewThread : public TWOCThread {
public:
    TGenerateEffectPreviewThread(std::unique_ptr<TBmpEffectCacheEntry> source, int32_t tileWidth,
                                 int32_t tileHeight, TEffectLibrary& library, bool createSuspended = true);
    ~TGenerateEffectPreviewThread() override;

    std::unique_ptr<TBmpEffectCacheEntry> Source;
    int32_t TileWidth = 0;
    int32_t TileHeight = 0;
    // The tiles made; the engine takes them over in the end notification.
    std::vector<std::unique_ptr<TEffectPreviewImage>> Previews;

    // Hands the tiles over, leaving the list empty.
    std::vector<std::unique_ptr<TEffectPreviewImage>> TakePreviews();

protected:
    void Execute() override;

private:
    struct TPreviewJob {
        std::unique_ptr<TAbstractImageEffect> Clone; // with its preview values
        TAbstractImageEffect* LibraryEffect = nullptr;
        QByteArray Key;
        QString Caption;
    };
    std::vector<TPreviewJob> m_jobs;
    std::vector<std::unique_ptr<TAbstractImageEffect>> m_chain; // copies of combined effects' chains
};

} // namespace woc
