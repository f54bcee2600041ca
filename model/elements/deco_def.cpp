/*
 * Gives decorations the photo element's behaviour plus a shared decoded picture, and holds two
 * process-wide EXIF flags as atomics, so one thread may read them while another sets them. The
 * clipping helpers work on an element's centre and size: ClipPhotoToArea takes the box from the
 * photo's area and hands it to ClipToBounds.
 */
#include "model/elements/deco_def.h"

#include "imaging/fonts/woc_font.h"
#include "model/elements/area_def.h"

#include <atomic>

namespace woc {

namespace {

std::atomic<bool> g_transferExifData{false};
std::atomic<bool> g_abortOrderOnExifCorruption{false};

// Grows round to hundredths of a millimetre.
constexpr int kClipDigits = -2;

} // namespace

TDecoDef::TDecoDef(TModelObject* owner) : TPhotoDef(owner) {}

TDecoDef::~TDecoDef() = default;

std::unique_ptr<TSizeDef> TDecoDef::Create(TModelObject* owner) const
{
    return std::make_unique<TDecoDef>(owner);
}

void TDecoDef::Assign(const TSizeDef* source, uint32_t flags)
{
    TPhotoDef::Assign(source, flags);
    // A source that is not a decoration fails the cast and leaves the held picture as it was.
    if (const auto* deco = dynamic_cast<const TDecoDef*>(source); deco && deco != this)
        Picture = deco->Picture;
}

void TDecoDef::SetPicture(std::shared_ptr<QImage> picture)
{
    Picture = std::move(picture);
}

TUsedFontAttr::TUsedFontAttr(const TWOCFont* font)
{
    Merge(font);
}

void TUsedFontAttr::Merge(const TWOCFont* font)
{
    if (!font)
        return;
    // Flags are only raised here, so the order in which fonts are merged does not matter.
    Bold = Bold || (font->GetStyle() & fsBold);
    Italic = Italic || (font->GetStyle() & fsItalic);
}

void SetTransferExifData(bool value)
{
    g_transferExifData = value;
}

bool GetTransferExifData()
{
    return g_transferExifData;
}

void SetAbortOrderOnExifCorruption(bool value)
{
    g_abortOrderOnExifCorruption = value;
}

bool GetAbortOrderOnExifCorruption()
{
    return g_abortOrderOnExifCorruption;
}

void ClipToBounds(TSizeDef* element, double left, double top, double right, double bottom)
{
    if (!element)
        return;
    // The overhang is passed as a negative growth: an edge at -3 with the bound at 0 gives -3.
    const double leftEdge = element->HCenter - element->HSize / 2;
    if (!(leftEdge >= left))
        element->GrowLeft(kClipDigits, leftEdge - left);
    const double topEdge = element->VCenter - element->VSize / 2;
    if (!(topEdge >= top))
        element->GrowTop(kClipDigits, topEdge - top);
    // Computed from the element again, since the left step may have changed its centre and size.
    const double rightEdge = element->HCenter + element->HSize / 2;
    if (rightEdge > right)
        element->GrowRight(kClipDigits, right - rightEdge);
    const double bottomEdge = element->VCenter + element->VSize / 2;
    if (bottomEdge > bottom)
        element->GrowBottom(kClipDigits, bottom - bottomEdge);
}

void ClipPhotoToArea(TPhotoDef* photo)
{
    if (!photo)
        return;
    if (const TAreaDef* area = photo->GetAreaDef())
        ClipToBounds(photo, 0, 0, area->HSize, area->VSize);
}

} // namespace woc
