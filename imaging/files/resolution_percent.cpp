/*
 * Rates how far a picture's pixels cover the needed pixels, pairing long side with long side and
 * short with short, so the scarcer side decides.
 */
#include "imaging/files/resolution_percent.h"

#include <algorithm>
#include <cmath>

namespace woc {

int32_t CalcResolutionPercent(int targetWidth, int targetHeight, int pictureWidth, int pictureHeight,
                              double factor)
{
    const double neededA = std::nearbyint(targetWidth * factor);
    const double neededB = std::nearbyint(targetHeight * factor);
    // A side that rounds to 0 would become a divisor below.
    if (neededA == 0 || neededB == 0)
        return 0;
    const double neededLong = std::max(neededA, neededB);
    const double neededShort = std::min(neededA, neededB);
    const double pictureLong = std::max(pictureWidth, pictureHeight);
    const double pictureShort = std::min(pictureWidth, pictureHeight);
    // Needed 100 x 200 against a 150 x 150 picture gives min(1.5, 0.75), hence 75.
    const double r = std::min(pictureShort / neededShort, pictureLong / neededLong);
    // The percentage passes through single precision before it is truncated: 0.29 gives 29.
    const float percent = static_cast<float>(r * 100.0);
    // Written negated so that NaN also ends as 0.
    if (!(percent > 0))
        return 0;
    return static_cast<int32_t>(std::min(std::trunc(percent), 100.0f));
}

} // namespace woc
