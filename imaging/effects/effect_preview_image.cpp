#include "imaging/effects/effect_preview_image.h"

#include "foundation/text/utf8_text.h"

namespace woc {

namespace effects_detail {

TConcreteBitmapImageStandIn::TConcreteBitmapImageStandIn(QImage bitmap)
    : Width(bitmap.width()), Height(bitmap.height()), Bitmap(std::move(bitmap))
{
}

QImage TConcreteBitmapImageStandIn::GetBitmap(QSize) const
{
    return Bitmap;
}

QString TConcreteBitmapImageStandIn::GetName() const
{
    return Utf8ToWide(Name);
}

} // namespace effects_detail

TEffectPreviewImage::TEffectPreviewImage(QImage bitmap, TAbstractImageEffect* effect)
    : TConcreteBitmapImageStandIn(std::move(bitmap)), Effect(effect)
{
}

} // namespace woc
