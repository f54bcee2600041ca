#pragma once
// The print quality rating: whether a picture's pixels suffice for the printed size, as a level
// from 0 (best) to levels - 1, and the warning for a poor level.
//
// The setting "quality_factor" chooses the scheme: "kelvo" (1) and "zun" (2), ignoring case,
// rate in fixed steps; anything else (0) is a number that scales the needed resolution, and
// the level is proportional.

#include "app/core/app_settings.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace woc {

int QualityScheme(const TSettingsList& settings);

int32_t GetQualityLevel(const TSettingsList& settings, int32_t widthMM, int32_t heightMM, int32_t levels,
                        int32_t pixelHeight, int32_t pixelWidth, float correctionFactor, float dotsPerMM);

// Fills text, picture and warn only when the level (of five) is above 2; leaves them otherwise.
// In debug mode four lines with the figures follow the text.
void GetQualityWarning(const TSettingsList& settings, const QImage& warningMark, int32_t widthMM, int32_t heightMM,
                       QByteArray& text, QImage& picture, bool& warn, int32_t pixelHeight, int32_t pixelWidth,
                       float correctionFactor, float dotsPerMM);

} // namespace woc
