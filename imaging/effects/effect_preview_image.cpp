/*
 * Passes a finished picture to the base class and answers the overrides with fixed values,
 * ignoring their arguments; callers must expect a null pointer from Clone and a null image from
 * LoadFittedBitmap.
 */
#include "imaging/effects/effect_preview_image.h"

namespace woc {

TEffectPreviewImage::TEffectPreviewImage(const QImage& bitmap, TAbstractImageEffect* effect)
    : TConcreteBitmapImage(bitmap), Effect(effect)
{
}

bool TEffectPreviewImage::IsPlaceholder(const QImage&) const
{
    return false;
}

bool TEffectPreviewImage::Matches(const TAbstractImage&) const
{
    return false;
}

std::unique_ptr<TAbstractImage> TEffectPreviewImage::Clone() const
{
    return nullptr;
}

QImage TEffectPreviewImage::LoadFittedBitmap(int, int)
{
    return {};
}

uint32_t TEffectPreviewImage::GetNameKey(const QString&) const
{
    return 0;
}

} // namespace woc
