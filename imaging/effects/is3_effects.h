#pragma once
// The effects whose pixel work is done by the program's own RGB pixel library through TIS3Image:
// the enhancement adjustments, red-eye correction, the artistic effects and the distortions.
// Pixel-sized options are scaled by GetScale (the working height over the reference height).

#include "imaging/effects/abstract_image_effect.h"

namespace woc {

#define WOC_IS3_EFFECT(T, flags)          \
    class T final : public TIS3Effect {   \
        WOC_EFFECT_CLASS(T, flags)        \
    public:                               \
        void InitOptions() override;      \
                                          \
    protected:                            \
        bool ApplyToImage(TIS3Image& image) override; \
    };

// "Stärke" (0..60, default 30, value 45): brightness (value - 30) / 30.
WOC_IS3_EFFECT(TIS3EffectBrightness, EffectFlagContent)
// "Stärke" (0..60, default 30, value 45): contrast (value - 30) / 30.
WOC_IS3_EFFECT(TIS3EffectContrast, EffectFlagContent)
// "Stärke" (1..100, default 30, value 45): gamma value / 30.
WOC_IS3_EFFECT(TIS3EffectGamma, EffectFlagContent)
// "Stärke" (0..100, default 50): below 50 blurs, above 50 sharpens, 50 leaves the picture.
WOC_IS3_EFFECT(TIS3EffectSharpness, EffectFlagContent)
// Two options without name: wave count (default 20) and amplitude factor in tenths (default 2).
WOC_IS3_EFFECT(TIS3EffectWaveForm, EffectFlagContent)
// No options: works inside SelectionRect.
WOC_IS3_EFFECT(TIS3EffectRedEyeCorrection, EffectFlagLocal)
// "Farbe" (0..360, default 120): turns hues by value - 180 degrees.
WOC_IS3_EFFECT(TIS3EffectAdjustTint, EffectFlagContent)
// "Größe" (0..1000, default 500), "Stärke" (0..360, default 250, value 260).
WOC_IS3_EFFECT(TIS3EffectSpinTransform, EffectFlagContent)
// "Intensität", "Verzerrung X", "Verzerrung Y" (1..100, default 5).
WOC_IS3_EFFECT(TIS3EffectPerlinDisplacementTransform, EffectFlagContent)
// "Pinselbreite" (1..10, default 2), "Dichte" (16..255, default 20).
WOC_IS3_EFFECT(TIS3EffectOilPaint, EffectFlagContent)
// "Distanz" (1..30, default 5), "Schritte" (1..30, default 5): a zoom blur.
WOC_IS3_EFFECT(TIS3EffectZoom, EffectFlagContent)
// "Größe" (0..3000, default 600).
WOC_IS3_EFFECT(TIS3EffectLensTransform, EffectFlagContent)
// "Intensität", "Verzerrung X", "Verzerrung Y" (1..100, default 10).
WOC_IS3_EFFECT(TIS3EffectMarbleTransform, EffectFlagContent)
// "Intensität" (1..1000, default 15), "Modus" (0..4).
WOC_IS3_EFFECT(TIS3EffectCrackle, EffectFlagContent)
// "Vordergrund-Schärfe", "Hintergrund-Unschärfe" (1..100, default 50), "Modus" (0..4).
WOC_IS3_EFFECT(TIS3EffectGauze, EffectFlagContent)
// "Intensität" (1..100, default 15), "Modus" (0..4).
WOC_IS3_EFFECT(TIS3EffectStipple, EffectFlagContent)
// "Intensität" (1..100, default 15).
WOC_IS3_EFFECT(TIS3EffectWatercolorTint, EffectFlagContent)
// "Farbe" (0..255, default 127): the hue byte of the duotone colour.
WOC_IS3_EFFECT(TIS3EffectDuoTone, EffectFlagContent)
// "Modus" (0..1).
WOC_IS3_EFFECT(TIS3EffectWOWTransform, EffectFlagContent)
// "Stärke" (0..1000, default 200).
WOC_IS3_EFFECT(TIS3EffectPinchTransform, EffectFlagContent)
// "Radius" (1..5000, default 600), "Schritte" (0..100, default 20), "Stärke" (0..360, default 200).
WOC_IS3_EFFECT(TIS3EffectSpinWaveTransform, EffectFlagContent)

#undef WOC_IS3_EFFECT

// "Radius" (1..5000, default 600), "Stärke" (0..100, default 30), "Schritte" (0..100, default 30);
// Damping comes from the effect file (attribute "damping" of an options element).
class TIS3EffectRipple final : public TIS3Effect {
    WOC_EFFECT_CLASS(TIS3EffectRipple, EffectFlagContent)
public:
    int32_t Damping = 0;

    void InitOptions() override;

protected:
    bool ApplyToImage(TIS3Image& image) override;
    void AssignExtrasTo(TAbstractImageEffect& clone) const override;
    void ReadOptionsElement(const TXMLNode& options) override;
};

} // namespace woc
