#pragma once
// The picture holders of the photo editor's effect cache: a bitmap entry (the working picture,
// the screen preview, undo points, the copies the worker threads work on) and a GDI+ entry (the
// full-size picture as it is loaded and saved, with its EXIF items). Each entry carries what it
// was made from (the source rectangle, whether it is the whole picture, the size of the picture
// it stands for) and a clone of the effect applied to it, so that a result computed in a thread
// can be checked against the view before it is shown.
//
// Every entry has its own lock; a thread reads another entry's picture only under that lock.

#include "imaging/effects/abstract_image_effect.h"
#include "imaging/files/gp_bitmap.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

namespace woc {

class TGPBmpEffectCacheEntry;

class TEffectCacheEntry {
public:
    TEffectCacheEntry();
    virtual ~TEffectCacheEntry();
    TEffectCacheEntry(const TEffectCacheEntry&) = delete;
    TEffectCacheEntry& operator=(const TEffectCacheEntry&) = delete;

    // The entry holds a usable picture.
    virtual bool IsValid() const = 0;
    // Frees Effect and resets Whole, Height and Width.
    virtual void ClearEntry();
    // The picture's size equals Width and Height.
    virtual bool SizeMatches() const = 0;

    // Both entries have pictures and were made from the same source rectangle.
    bool SameSource(const TEffectCacheEntry& other) const;
    // The entry shows this effect: same class and option values.
    bool ShowsEffect(const TAbstractImageEffect* effect) const;
    // Whole, Height, Width, SourceRect and a clone of Effect.
    void CopyInfoFrom(const TEffectCacheEntry& other);

    mutable std::recursive_mutex Lock;
    // The complete picture at full size (made from all of its source, or loaded from a file).
    bool Whole = false;
    // The part of the source picture this entry was made from (left, top, width, height).
    QRect SourceRect;
    // A clone of the effect applied to this entry; none when none was.
    std::unique_ptr<TAbstractImageEffect> Effect;
    // Enlarged beyond the size it was computed at: a stand-in until a proper result arrives.
    bool Stretched = false;
    // The size of the picture the entry stands for: a stretched copy keeps the full picture's
    // size, an applied effect sets the size of its result.
    int32_t Height = 0;
    int32_t Width = 0;
};

class TBmpEffectCacheEntry : public TEffectCacheEntry {
public:
    TBmpEffectCacheEntry();
    ~TBmpEffectCacheEntry() override;

    // A bitmap wider and higher than 0.
    bool IsValid() const override;
    bool SizeMatches() const override;
    void ClearEntry() override;

    // A new entry with a new 32-bit bitmap of the size showing `rect` of this bitmap, stretched
    // by dropping or repeating pixels (the fast mode of the screen). Height and Width are this
    // entry's; SourceRect := rect; Whole := rect covers this whole bitmap.
    std::unique_ptr<TBmpEffectCacheEntry> StretchCopy(int32_t width, int32_t height, const QRect& rect) const;
    // An exact copy of the whole bitmap with all info; none without a bitmap.
    std::unique_ptr<TBmpEffectCacheEntry> FullCopy() const;
    // Runs the effect on the bitmap (its reference height is this entry's Height). When the run
    // gives a bitmap it replaces the old one, Height/Width take its size and Effect becomes a
    // clone of the effect; otherwise nothing changes. True when the bitmap was replaced.
    bool ApplyEffectTo(TAbstractImageEffect& effect);
    // When the GDI+ entry is valid: its info, and a bitmap copy of its picture. `copy`, when
    // given, is that copy made already (LoadFromFile's bitmap) and is taken as it is.
    void AssignFromGP(const TGPBmpEffectCacheEntry& entry, QImage copy = QImage());
    // A new GDI+ entry with a 24-bit copy of the bitmap and the info; none when invalid.
    std::unique_ptr<TGPBmpEffectCacheEntry> ToGP() const;
    // The bitmap becomes a copy of the given one; Height/Width from it.
    void SetBitmapCopy(const QImage& bitmap, bool whole);
    // Replaces the bitmap by a resized copy; growing marks the entry Stretched.
    void ResizeTo(int32_t width, int32_t height);
    // ResizeTo the other entry's bitmap size when both have bitmaps of different sizes.
    void MatchSize(const TBmpEffectCacheEntry& other);

    QImage Bitmap;
};

class TGPBmpEffectCacheEntry : public TEffectCacheEntry {
public:
    TGPBmpEffectCacheEntry();
    ~TGPBmpEffectCacheEntry() override;

    // A picture whose width and height are not 0.
    bool IsValid() const override;
    bool SizeMatches() const override;
    void ClearEntry() override;

    // Loads the file (a JPEG 2000 file through a JPEG working copy) as a 24-bit picture with its
    // EXIF items; Whole := true, size from the picture. On any failure the picture stays empty.
    // `bitmap`, when given, receives the picture's bitmap copy too (what AssignFromGP makes),
    // decoded in the same pass for a JPEG; null when the load failed.
    void LoadFromFile(const QString& fileName, QImage* bitmap = nullptr);
    // Renews the EXIF thumbnail and saves by the file's extension (JPEG at quality 95, JPEG 2000,
    // BMP). False when nothing was written; saving errors raise.
    bool SaveToFile(const QString& fileName);
    // The picture becomes a 24-bit copy of the bitmap (without EXIF items).
    void AssignFromBitmap(const QImage& bitmap);
    // A new bitmap entry built with AssignFromGP.
    std::unique_ptr<TBmpEffectCacheEntry> ToBmp() const;

    // Always 24-bit RGB.
    TGPBitmap Image;
};

template <class T>
class TLimitedStack;

// The undo points of the editor, a limited stack of owned entries: pushing beyond the limit
// frees the oldest, clearing frees all.
class TCacheEntryStack {
public:
    explicit TCacheEntryStack(int32_t limit);
    ~TCacheEntryStack();
    TCacheEntryStack(const TCacheEntryStack&) = delete;
    TCacheEntryStack& operator=(const TCacheEntryStack&) = delete;

    void PushItem(std::unique_ptr<TBmpEffectCacheEntry> entry);
    // The top entry, handed to the caller; none when empty.
    std::unique_ptr<TBmpEffectCacheEntry> PopItem();
    TBmpEffectCacheEntry* PeekItem() const;
    void SetLimit(int32_t limit);
    int32_t Limit() const;
    void Clear();
    int64_t Count() const;

private:
    std::unique_ptr<TLimitedStack<TBmpEffectCacheEntry>> m_stack;
};

} // namespace woc
