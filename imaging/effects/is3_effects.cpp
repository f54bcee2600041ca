/*
 * Turns option values into arguments for the pixel operations of TIS3Image. Each InitOptions runs
 * the base setup and then appends its options, and the matching ApplyToImage reads them back by
 * position, so the options must exist before the picture is processed, and a change in their order
 * must be made in both methods. Lengths in pixels are multiplied by the picture's scale on the
 * way, while counts, angles and modes go through unscaled. The result of ApplyToImage is whatever
 * the pixel operation returns.
 */
#include "imaging/effects/is3_effects.h"

#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils.h"
#include "imaging/pixlib/is_effects_lib.h"
#include "foundation/text/small_helpers.h"

#include <cmath>

namespace woc {

namespace {

// Names that several effects share. ApplyToImage never looks an option up by name, so changing a
// text here does not alter which value it reads.
const QString Strength = QStringLiteral("Stärke");
const QString Size = QStringLiteral("Größe");
const QString Intensity = QStringLiteral("Intensität");
const QString Mode = QStringLiteral("Modus");
const QString Distortion = QStringLiteral("Verzerrung");
const QString Steps = QStringLiteral("Schritte");
const QString Radius = QStringLiteral("Radius");

} // namespace

// --- enhancement ---

void TIS3EffectBrightness::InitOptions()
{
    TIS3Effect::InitOptions();
    // The neutral setting is 30, but the option starts at 45, so a newly set up effect already
    // shows a change.
    AddOption(Strength, 60, 0, 60, 30).Value = 45;
}

bool TIS3EffectBrightness::ApplyToImage(TIS3Image& image)
{
    // Dividing by 30.0 keeps the fraction: 0 gives -1, 45 gives 0.5 and 60 gives 1.
    return image.AdjustBrightnessContrast((Options[0].Value - 30) / 30.0, 0.0, RgbAllChannels);
}

void TIS3EffectContrast::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Strength, 60, 0, 60, 30).Value = 45;
}

bool TIS3EffectContrast::ApplyToImage(TIS3Image& image)
{
    return image.AdjustBrightnessContrast(0.0, (Options[0].Value - 30) / 30.0, RgbAllChannels);
}

void TIS3EffectGamma::InitOptions()
{
    TIS3Effect::InitOptions();
    // The minimum is 1, not 0 as for brightness and contrast, which keeps the gamma above zero; 30
    // gives 1.0 and the starting value 45 gives 1.5.
    AddOption(Strength, 60, 1, 100, 30).Value = 45;
}

bool TIS3EffectGamma::ApplyToImage(TIS3Image& image)
{
    return image.AdjustGamma(Options[0].Value / 30.0, RgbAllChannels);
}

void TIS3EffectSharpness::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Strength, 100, 0, 100, 50).PreviewValue = 35;
}

bool TIS3EffectSharpness::ApplyToImage(TIS3Image& image)
{
    const int32_t value = Options[0].Value;
    // The distance from 50 sets the blur: 35 hands 3.0 to ScaleRadius, and 0 hands it 10.0.
    if (value < 50)
        return image.GaussianBlur(ScaleRadius((50 - value) / 5.0), RgbAllChannels);
    // Here the scale acts on the amount and the first argument stays 3: at scale 1, 75 gives an
    // amount of 0.5 and 100 gives 1.
    if (value > 50)
        return image.Sharpen(3, GetScale() * (value - 50) / 50.0, RgbAllChannels);
    // The middle setting counts as success although the image is not touched.
    return true;
}

void TIS3EffectWaveForm::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(QString(), 100, 1, 100, 20);
    AddOption(QString(), 100, 1, 100, 2);
}

bool TIS3EffectWaveForm::ApplyToImage(TIS3Image& image)
{
    // The second option is in tenths, so its default 2 becomes 0.2. Neither value follows the
    // picture's scale.
    return image.WaveForm(Options[0].Value, ProgressRelay(), Options[1].Value / 10.0);
}

void TIS3EffectRedEyeCorrection::InitOptions()
{
    TIS3Effect::InitOptions();
}

bool TIS3EffectRedEyeCorrection::ApplyToImage(TIS3Image& image)
{
    return image.RedEyeRemoval(SelectionRect, 50, 50);
}

// --- colour ---

void TIS3EffectAdjustTint::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(QStringLiteral("Farbe"), 360, 0, 360, 120);
}

bool TIS3EffectAdjustTint::ApplyToImage(TIS3Image& image)
{
    // Shifts 0..360 to -180..180: 180 leaves the hues alone and the default 120 turns them by -60.
    return image.AdjustTint(Options[0].Value - 180);
}

void TIS3EffectDuoTone::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(QStringLiteral("Farbe"), 255, 0, 255, 127);
}

bool TIS3EffectDuoTone::ApplyToImage(TIS3Image& image)
{
    // Only the hue is adjustable; the other two bytes stay fixed at 128. The option's range 0..255
    // fits the byte it is read as.
    return image.Duotone(TImageUtils::HSLBytesToColor(Options[0].ValueAsByte(), 128, 128));
}

// --- artistic ---

void TIS3EffectOilPaint::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(QStringLiteral("Pinselbreite"), 10, 1, 10, 2);
    AddOption(QStringLiteral("Dichte"), 139, 16, 255, 20);
}

bool TIS3EffectOilPaint::ApplyToImage(TIS3Image& image)
{
    // The brush width is rounded to whole pixels after scaling: the default 2 becomes 1 at scale
    // 0.5.
    return image.OilPaint(RoundToInt(Options[0].Value * GetScale()), Options[1].Value);
}

void TIS3EffectZoom::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(QStringLiteral("Distanz"), 30, 1, 30, 5);
    AddOption(Steps, 30, 1, 30, 5);
}

bool TIS3EffectZoom::ApplyToImage(TIS3Image& image)
{
    return image.MotionBlur(0, 0, Options[0].Value, Options[1].Value, RgbMotionZoom);
}

void TIS3EffectCrackle::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Intensity, 100, 1, 1000, 15);
    AddOption(Mode, 5, 0, 4, 0);
}

bool TIS3EffectCrackle::ApplyToImage(TIS3Image& image)
{
    // The mode is the second option but the first argument; Stipple below takes its intensity
    // first.
    return image.Crackle(Options[1].Value, Options[0].Value, 1);
}

void TIS3EffectGauze::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(QStringLiteral("Vordergrund-Schärfe"), 100, 1, 100, 50);
    AddOption(QStringLiteral("Hintergrund-Unschärfe"), 100, 1, 100, 50);
    AddOption(Mode, 5, 0, 4, 0);
}

bool TIS3EffectGauze::ApplyToImage(TIS3Image& image)
{
    // Both percentages become fractions, so 50 gives 0.5, but only the background blur is also
    // scaled as a radius.
    return image.Gauze(Options[2].Value, 50, Options[0].Value / 100.0, ScaleRadius(Options[1].Value / 100.0));
}

void TIS3EffectStipple::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Intensity, 100, 1, 100, 15);
    AddOption(Mode, 5, 0, 4, 0);
}

bool TIS3EffectStipple::ApplyToImage(TIS3Image& image)
{
    return image.Stipple(Options[0].Value, Options[1].Value, 0);
}

void TIS3EffectWatercolorTint::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Intensity, 100, 1, 100, 15);
}

bool TIS3EffectWatercolorTint::ApplyToImage(TIS3Image& image)
{
    return image.WatercolorTint(1, ScaleRadius(Options[0].Value / 100.0));
}

// --- distortions ---

void TIS3EffectSpinTransform::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Size, 1000, 0, 1000, 500).PreviewValue = 60;
    AddOption(Strength, 360, 0, 360, 250).Value = 260;
}

bool TIS3EffectSpinTransform::ApplyToImage(TIS3Image& image)
{
    // An angle setting of 180 means no turn; the starting value 260 gives 80 and the default 250
    // gives 70.
    return image.Spin(0, 0, Options[1].Value - 180, Options[0].Value * GetScale());
}

void TIS3EffectPerlinDisplacementTransform::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Intensity, 100, 1, 100, 5);
    AddOption(Distortion + QStringLiteral(" X"), 100, 1, 100, 5);
    AddOption(Distortion + QStringLiteral(" Y"), 100, 1, 100, 5);
}

bool TIS3EffectPerlinDisplacementTransform::ApplyToImage(TIS3Image& image)
{
    const double s = GetScale();
    // The intensity grows by a power of the scale, the two distortions in proportion to it: at
    // scale 1 an intensity of 5 becomes 8.75, while a distortion of 5 stays 5.
    return image.PerlinDisplacement(Options[0].Value * std::pow(1.75, s), Options[1].Value * s,
                                    Options[2].Value * s);
}

void TIS3EffectLensTransform::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Size, 3000, 0, 3000, 600).PreviewValue = 100;
}

bool TIS3EffectLensTransform::ApplyToImage(TIS3Image& image)
{
    return image.Lens(0, 0, Options[0].Value * GetScale());
}

void TIS3EffectMarbleTransform::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Intensity, 100, 1, 100, 10).PreviewValue = 3;
    AddOption(Distortion + QStringLiteral(" X"), 100, 1, 100, 10).PreviewValue = 3;
    AddOption(Distortion + QStringLiteral(" Y"), 100, 1, 100, 10).PreviewValue = 3;
}

bool TIS3EffectMarbleTransform::ApplyToImage(TIS3Image& image)
{
    const double s = GetScale();
    return image.Marble(Options[0].Value, Options[1].Value * s, Options[2].Value * s);
}

void TIS3EffectRipple::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Radius, 5000, 1, 5000, 600).PreviewValue = 40;
    AddOption(Strength, 100, 0, 100, 30).PreviewValue = 10;
    AddOption(Steps, 100, 0, 100, 30).PreviewValue = 10;
}

bool TIS3EffectRipple::ApplyToImage(TIS3Image& image)
{
    const double s = GetScale();
    // The options go in reverse order: steps, strength, radius. Steps is a count and stays
    // unscaled.
    return image.Ripple(Damping, 0, 0, Options[2].Value, Options[1].Value * s, Options[0].Value * s);
}

void TIS3EffectRipple::AssignExtrasTo(TAbstractImageEffect& clone) const
{
    // Damping is a field outside the option list, so a clone needs it copied separately. A clone
    // of another type is left as it is.
    if (auto* ripple = dynamic_cast<TIS3EffectRipple*>(&clone))
        ripple->Damping = Damping;
}

void TIS3EffectRipple::ReadOptionsElement(const TXMLNode& options)
{
    // Passing the current value as the default keeps Damping when the element lacks the attribute.
    Damping = GetAttrIntDef(options, "damping", Damping);
}

void TIS3EffectWOWTransform::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Mode, 2, 0, 1, 0);
}

bool TIS3EffectWOWTransform::ApplyToImage(TIS3Image& image)
{
    // The extent comes from the picture's half diagonal, so the mode is the only thing to set.
    return image.Wow(Options[0].Value, HalfDiagonal());
}

void TIS3EffectPinchTransform::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Strength, 1000, 0, 1000, 200).PreviewValue = 20;
}

bool TIS3EffectPinchTransform::ApplyToImage(TIS3Image& image)
{
    return image.Pinch(0, 0, Options[0].Value * GetScale(), HalfDiagonal());
}

void TIS3EffectSpinWaveTransform::InitOptions()
{
    TIS3Effect::InitOptions();
    AddOption(Radius, 5000, 1, 5000, 600).PreviewValue = 40;
    AddOption(Steps, 100, 0, 100, 20).PreviewValue = 10;
    AddOption(Strength, 360, 0, 360, 200);
}

bool TIS3EffectSpinWaveTransform::ApplyToImage(TIS3Image& image)
{
    // Unlike in Spin, the angle is passed without subtracting 180: the default 200 stays 200.
    return image.SpinWave(0, 0, Options[1].Value, Options[2].Value, Options[0].Value * GetScale());
}

} // namespace woc
