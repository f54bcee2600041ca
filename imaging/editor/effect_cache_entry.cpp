/*
 * Holds the editor's pictures together with a record of what each was made from, converts them
 * between bitmap and GDI+ form, and keeps undo points on a limited stack. A file is loaded into a
 * GDI+ entry, AssignFromGP or ToBmp turns it into a bitmap entry, StretchCopy and FullCopy derive
 * further entries, ApplyEffectTo changes one in place, and ToGP leads back to the form SaveToFile
 * writes. CopyInfoFrom carries the record from entry to entry. Lock has to be recursive, because
 * FullCopy calls StretchCopy while already holding it.
 */
#include "imaging/editor/effect_cache_entry.h"

#include "foundation/xml/value_types.h"
#include "foundation/log/log.h"
#include "imaging/effects/abstract_image_effect.h"
#include "imaging/files/image_utils_gdiplus.h"

#include <QPainter>

#include <exception>

namespace woc {

// ---------------------------------------------------------------------------------------------
// TEffectCacheEntry

TEffectCacheEntry::TEffectCacheEntry() = default;

TEffectCacheEntry::~TEffectCacheEntry() = default;

// SourceRect and Stretched keep their values. SameSource still fails for a cleared entry, since it
// asks IsValid before it compares rectangles.
void TEffectCacheEntry::ClearEntry()
{
    Effect.reset();
    Whole = false;
    Height = 0;
    Width = 0;
}

bool TEffectCacheEntry::SameSource(const TEffectCacheEntry& other) const
{
    return IsValid() && other.IsValid() && SourceRect == other.SourceRect;
}

// A null effect gives false even when the entry has no effect either, so two absent effects do not
// count as a match.
bool TEffectCacheEntry::ShowsEffect(const TAbstractImageEffect* effect) const
{
    return Effect && effect && Effect->Equals(*effect);
}

// Stretched is not part of the info; FullCopy copies it separately. Effect is cloned because each
// entry owns its own.
void TEffectCacheEntry::CopyInfoFrom(const TEffectCacheEntry& other)
{
    Whole = other.Whole;
    Height = other.Height;
    Width = other.Width;
    SourceRect = other.SourceRect;
    Effect = other.Effect ? other.Effect->Clone() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TBmpEffectCacheEntry

TBmpEffectCacheEntry::TBmpEffectCacheEntry() = default;

TBmpEffectCacheEntry::~TBmpEffectCacheEntry() = default;

bool TBmpEffectCacheEntry::IsValid() const
{
    return !Bitmap.isNull() && Bitmap.width() > 0 && Bitmap.height() > 0;
}

// False for a scaled copy: a 4000x3000 entry stretched to 800x600 keeps Width 4000 while its
// bitmap is 800 wide.
bool TBmpEffectCacheEntry::SizeMatches() const
{
    return Bitmap.width() == Width && Bitmap.height() == Height;
}

void TBmpEffectCacheEntry::ClearEntry()
{
    TEffectCacheEntry::ClearEntry();
    Bitmap = QImage();
}

std::unique_ptr<TBmpEffectCacheEntry> TBmpEffectCacheEntry::StretchCopy(int32_t width, int32_t height,
                                                                        const QRect& rect) const
{
    auto copy = std::make_unique<TBmpEffectCacheEntry>();
    std::lock_guard guard(Lock);
    copy->CopyInfoFrom(*this);
    copy->SourceRect = rect;
    copy->Whole = rect == QRect(0, 0, Bitmap.width(), Bitmap.height());
    // From here on a failure returns an entry that has its info but no bitmap, never null, so
    // callers test IsValid.
    if (width <= 0 || height <= 0)
        return copy;
    QImage target(width, height, QImage::Format_RGB32);
    if (target.isNull())
        return copy;
    if (Bitmap.isNull() || rect.isEmpty()) {
        target.fill(Qt::white);
    } else if (rect.size() == target.size()) {
        // 1:1: pixel for pixel, so that undo points are exact.
        target = Bitmap.copy(rect).convertToFormat(QImage::Format_RGB32);
    } else {
        // The white remains wherever rect reaches beyond the edges of Bitmap.
        target.fill(Qt::white);
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, width, height), Bitmap, rect);
    }
    copy->Bitmap = std::move(target);
    return copy;
}

std::unique_ptr<TBmpEffectCacheEntry> TBmpEffectCacheEntry::FullCopy() const
{
    std::lock_guard guard(Lock);
    if (!IsValid())
        return nullptr;
    auto copy = StretchCopy(Bitmap.width(), Bitmap.height(), QRect(0, 0, Bitmap.width(), Bitmap.height()));
    // StretchCopy has set SourceRect to the bitmap's own area and Whole to true. For a 400x300
    // preview made from an 800x600 part at (100, 50) that would be (0, 0, 400, 300), so the info
    // is copied again to restore the real origin.
    copy->CopyInfoFrom(*this);
    copy->Stretched = Stretched;
    return copy;
}

bool TBmpEffectCacheEntry::ApplyEffectTo(TAbstractImageEffect& effect)
{
    // Height may exceed the bitmap's height: an 800x600 preview of a 4000x3000 picture passes
    // 3000. It is read before the run because success overwrites it with the height of the result.
    effect.ReferenceHeight = Height;
    QImage result;
    try {
        QImage source;
        {
            // The lock covers only taking a shared QImage copy, not the effect run, so other
            // threads can read the old picture while a slow effect is working.
            std::lock_guard guard(Lock);
            source = Bitmap;
        }
        result = ApplyEffectsToBitmap(source, {&effect});
    } catch (const std::exception& error) {
        LogMessage(QByteArray("Effect could not be applied: ") + error.what());
        return false;
    }
    if (result.isNull())
        return false;
    std::lock_guard guard(Lock);
    Bitmap = std::move(result);
    Height = Bitmap.height();
    Width = Bitmap.width();
    Effect = effect.Clone();
    return true;
}

void TBmpEffectCacheEntry::AssignFromGP(const TGPBmpEffectCacheEntry& entry, QImage copy)
{
    if (!entry.IsValid())
        return;
    // Locks both entries in one step, which avoids a deadlock when two threads lock the same pair
    // in opposite order.
    std::scoped_lock guard(Lock, entry.Lock);
    CopyInfoFrom(entry);
    // A copy of another size cannot be this picture's, so it is ignored and the GDI+ picture is
    // converted instead.
    if (!copy.isNull() && copy.size() == entry.Image.Image.size())
        Bitmap = std::move(copy);
    else
        Bitmap = TImageUtilsGDIPlus::GPBitmapToBitmap(entry.Image.Image);
}

std::unique_ptr<TGPBmpEffectCacheEntry> TBmpEffectCacheEntry::ToGP() const
{
    std::lock_guard guard(Lock);
    if (!IsValid())
        return nullptr;
    auto entry = std::make_unique<TGPBmpEffectCacheEntry>();
    entry->CopyInfoFrom(*this);
    entry->Image = TGPBitmap(TImageUtilsGDIPlus::BitmapToGDIPlus(Bitmap, QImage::Format_RGB888, true));
    return entry;
}

// SourceRect, Effect and Stretched stay as they were.
void TBmpEffectCacheEntry::SetBitmapCopy(const QImage& bitmap, bool whole)
{
    std::lock_guard guard(Lock);
    Bitmap = TImageUtils::CloneBitmap(bitmap);
    Whole = whole;
    Height = Bitmap.height();
    Width = Bitmap.width();
}

void TBmpEffectCacheEntry::ResizeTo(int32_t width, int32_t height)
{
    std::lock_guard guard(Lock);
    // Has to run before the resize, while Bitmap still has its old size. One growing side is
    // enough: 400x300 to 800x200 sets the mark. Shrinking later does not remove it, and Width and
    // Height are not touched.
    if (Bitmap.width() < width || Bitmap.height() < height)
        Stretched = true;
    if (width > 0 && height > 0 && !Bitmap.isNull())
        TImageUtils::ResizeBitmap(Bitmap, width, height);
}

void TBmpEffectCacheEntry::MatchSize(const TBmpEffectCacheEntry& other)
{
    if (Bitmap.isNull() || other.Bitmap.isNull() || Bitmap.size() == other.Bitmap.size())
        return;
    ResizeTo(other.Bitmap.width(), other.Bitmap.height());
}

// ---------------------------------------------------------------------------------------------
// TGPBmpEffectCacheEntry

TGPBmpEffectCacheEntry::TGPBmpEffectCacheEntry() = default;

TGPBmpEffectCacheEntry::~TGPBmpEffectCacheEntry() = default;

bool TGPBmpEffectCacheEntry::IsValid() const
{
    return !Image.IsNull() && Image.Width() != 0 && Image.Height() != 0;
}

bool TGPBmpEffectCacheEntry::SizeMatches() const
{
    return Image.Width() == Width && Image.Height() == Height;
}

void TGPBmpEffectCacheEntry::ClearEntry()
{
    TEffectCacheEntry::ClearEntry();
    Image = TGPBitmap();
}

// Nothing is returned or thrown for a std::exception, so IsValid is the test for success; Whole
// becomes true even after a failed load.
void TGPBmpEffectCacheEntry::LoadFromFile(const QString& fileName, QImage* bitmap)
{
    std::lock_guard guard(Lock);
    // Emptied before loading, so that a failure cannot leave the previous picture in place.
    Image = TGPBitmap();
    if (bitmap)
        *bitmap = QImage();
    try {
        if (bitmap)
            Image = PlatformImageUtils().LoadGPBitmapWithBitmap(fileName, *bitmap);
        else
            Image = PlatformImageUtils().LoadGPBitmapFromFile(fileName, GPPixelFormat24bppRGB);
    } catch (const std::exception& error) {
        LogMessage(QByteArray("Picture could not be loaded: ") + error.what());
        Image = TGPBitmap();
        if (bitmap)
            *bitmap = QImage();
    }
    Whole = true;
    Width = Image.Width();
    Height = Image.Height();
    SourceRect = QRect(0, 0, Width, Height);
}

bool TGPBmpEffectCacheEntry::SaveToFile(const QString& fileName)
{
    std::lock_guard guard(Lock);
    // Must precede the save, as the thumbnail is written into Image and goes to the file with it.
    TImageUtilsGDIPlus::WriteEXIFThumbnail(Image);
    return TImageUtilsGDIPlus::SaveGPImageByExtension(Image, fileName);
}

// Converts before taking the lock, which is then held only for the swap. Only Image changes; the
// info fields keep their values.
void TGPBmpEffectCacheEntry::AssignFromBitmap(const QImage& bitmap)
{
    QImage image = TImageUtilsGDIPlus::BitmapToGDIPlus(bitmap, QImage::Format_RGB888, true);
    std::lock_guard guard(Lock);
    Image = TGPBitmap(std::move(image));
}

// Takes no lock here because AssignFromGP locks both entries. An invalid entry gives an empty
// bitmap entry, whereas ToGP gives null.
std::unique_ptr<TBmpEffectCacheEntry> TGPBmpEffectCacheEntry::ToBmp() const
{
    auto entry = std::make_unique<TBmpEffectCacheEntry>();
    entry->AssignFromGP(*this);
    return entry;
}

// ---------------------------------------------------------------------------------------------
// TCacheEntryStack

TCacheEntryStack::TCacheEntryStack(int32_t limit)
    : m_stack(std::make_unique<TLimitedStack<TBmpEffectCacheEntry>>(limit))
{
}

// Defined here because the header only forward-declares TLimitedStack, and unique_ptr needs the
// complete type to delete it.
TCacheEntryStack::~TCacheEntryStack() = default;

void TCacheEntryStack::PushItem(std::unique_ptr<TBmpEffectCacheEntry> entry)
{
    m_stack->PushItem(std::move(entry));
}

std::unique_ptr<TBmpEffectCacheEntry> TCacheEntryStack::PopItem()
{
    return m_stack->PopItem();
}

// The stack keeps ownership: the pointer must not be deleted, nor used once Clear or a push beyond
// the limit has freed the entry.
TBmpEffectCacheEntry* TCacheEntryStack::PeekItem() const
{
    return m_stack->PeekItem();
}

void TCacheEntryStack::SetLimit(int32_t limit)
{
    m_stack->SetLimit(limit);
}

int32_t TCacheEntryStack::Limit() const
{
    return m_stack->Limit();
}

void TCacheEntryStack::Clear()
{
    m_stack->Clear();
}

int64_t TCacheEntryStack::Count() const
{
    return m_stack->Count();
}

} // namespace woc
