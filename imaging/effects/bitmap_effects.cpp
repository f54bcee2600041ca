/*
 * Replaces Bitmap in place, either with a bordered copy or with the result of running a chain of
 * effects over it. A failed border leaves the picture as it was, while a failed chain clears it.
 */
#include "imaging/effects/bitmap_effects.h"

#include "imaging/files/image_utils.h"

namespace woc {

void TBitmapEffectWhiteBorder::InitOptions()
{
    TBitmapEffect::InitOptions();
    AddOption(QStringLiteral("Größe"), 100, 1, 100, 7);
}

void TBitmapEffectWhiteBorder::Apply()
{
    // The percentage becomes a fraction, so the default 7 is passed as 0.07.
    QImage bordered = TImageUtils::AddBorderByRatio(Bitmap, Options[0].Value / 100.0);
    if (PreviewMode && !bordered.isNull())
        TImageUtils::ResizeBitmap(bordered, Bitmap.width(), Bitmap.height());
    if (!bordered.isNull() && bordered.width() > 0)
        Bitmap = std::move(bordered);
}

void TBitmapEffectApplyMultiple::SetEffects(const std::vector<TAbstractImageEffect*>& effects)
{
    Effects = effects;
    Options.Clear();
    for (const TAbstractImageEffect* effect : Effects) {
        // A null effect still gets a blank option, so option i stays paired with effect i.
        TEffectOption& option = Options.Add(std::make_unique<TEffectOption>());
        if (effect && effect->Options.Count() > 0)
            option.Assign(effect->Options[0]);
    }
}

bool TBitmapEffectApplyMultiple::CanApply() const
{
    return TBitmapEffect::CanApply() && !Effects.empty();
}

void TBitmapEffectApplyMultiple::Apply()
{
    QImage result = ApplyEffectsToBitmap(Bitmap, Effects);
    if (!result.isNull()) {
        Bitmap = std::move(result);
        Succeeded = true;
    } else {
        Bitmap = QImage();
    }
}

void TBitmapEffectApplyMultiple::AssignExtrasTo(TAbstractImageEffect& clone) const
{
    // Pointers alone are copied: both objects then share the same effects, which must outlive
    // them.
    if (auto* multiple = dynamic_cast<TBitmapEffectApplyMultiple*>(&clone))
        multiple->Effects = Effects;
}

} // namespace woc
