/*
 * Rates whether a picture has enough pixels for its printed size and builds the warning for a poor
 * rating. The needed dots per millimetre, scaled by the factors, go into a resolution percentage,
 * and the scheme chosen in the settings maps that percentage to a level. GetQualityWarning asks
 * for a level out of five and fills its outputs when the level is 3 or 4.
 */
#include "app/core/quality_rating.h"

#include "app/core/language_texts.h"
#include "foundation/log/debug_config.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/resolution_percent.h"

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

double GlobalFactor(const TSettingsList& settings)
{
    // 1.0 is the fallback for a setting that is not a number, which leaves the needed resolution
    // unscaled.
    return ParseFloatDotOrComma(Utf8ToWide(settings.Value("quality_factor")), 1.0);
}

} // namespace

int QualityScheme(const TSettingsList& settings)
{
    const QByteArray scheme = settings.Value("quality_factor");
    if (scheme.compare("kelvo", Qt::CaseInsensitive) == 0)
        return 1;
    if (scheme.compare("zun", Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

int32_t GetQualityLevel(const TSettingsList& settings, int32_t widthMM, int32_t heightMM, int32_t levels,
                        int32_t pixelHeight, int32_t pixelWidth, float correctionFactor, float dotsPerMM)
{
    const int scheme = QualityScheme(settings);
    const double factor = scheme == 0 ? GlobalFactor(settings) : 1.0;
    const float resolution = float(double(dotsPerMM) * factor * double(correctionFactor));
    // The size pairs run in different orders: this function takes pixelHeight before pixelWidth,
    // while the call passes the width first. Keep that in mind when adding a caller, because the
    // compiler accepts swapped values.
    const int32_t percent = CalcResolutionPercent(widthMM, heightMM, pixelWidth, pixelHeight, double(resolution));
    const double q = percent / 100.0;
    int32_t level = 0;
    switch (scheme) {
    case 1:
        // Fixed steps do not depend on levels. At 50 percent this scheme gives 2, because the
        // bounds are exclusive, and the proportional one below gives 3 for five levels.
        level = q >= 1 ? 0 : q > 0.5 ? 1 : q > 0.25 ? 2 : q > 0.125 ? 3 : 4;
        break;
    case 2:
        // The best level here is 1, even at 100 percent or more.
        level = q > 0.7 ? 1 : q > 0.45 ? 2 : q > 0.2 ? 3 : 4;
        break;
    default:
        // For five levels, 70 percent gives 5 - trunc(3.5) = 2. Zero percent gives 5 and 200
        // percent gives -5, which the clamp brings back to 4 and 0.
        level = levels - int32_t(std::trunc(levels * q));
        break;
    }
    // The inner max keeps the upper bound from falling below 0 when levels is 0, since std::clamp
    // requires ordered bounds.
    return std::clamp(level, 0, std::max(levels - 1, 0));
}

void GetQualityWarning(const TSettingsList& settings, const QImage& warningMark, int32_t widthMM, int32_t heightMM,
                       QByteArray& text, QImage& picture, bool& warn, int32_t pixelHeight, int32_t pixelWidth,
                       float correctionFactor, float dotsPerMM)
{
    const int32_t level =
        GetQualityLevel(settings, widthMM, heightMM, 5, pixelHeight, pixelWidth, correctionFactor, dotsPerMM);
    // The outputs stay untouched here, so the caller has to initialise warn before the call.
    if (level <= 2)
        return;
    warn = true;
    picture = warningMark;
    QString message =
        TranslateText("Warning: The resolution of this picture is insufficent for a good print quality.");
    if (IsDebugMode()) {
        message += QStringLiteral("\r\n")
            + FormatWide(QStringLiteral("Debug: Photo size mm X=%d Y=%d"), {widthMM, heightMM})
            + QStringLiteral("\r\n")
            + FormatWide(QStringLiteral("ImageSize PX X=%d Y=%d"), {pixelWidth, pixelHeight})
            + QStringLiteral("\r\n")
            + FormatWide(QStringLiteral("DPMM=%f QualityCorrectionFactor=%f"),
                         {double(dotsPerMM), double(correctionFactor)})
            + QStringLiteral("\r\n")
            + FormatWide(QStringLiteral("Global quality factor=%f QLevel=%d"), {GlobalFactor(settings), level});
    }
    text = WideToUtf8(message);
}

} // namespace woc
