#pragma once
// How much of the resolution a print size needs a photo reaches, in whole percent.

#include <cstdint>

namespace woc {

// Target size in millimetres, picture size in pixels, factor in pixels needed per millimetre.
// 0..100, the same for either orientation of the picture; 0 when nothing is needed.
int32_t CalcResolutionPercent(int targetWidth, int targetHeight, int pictureWidth, int pictureHeight,
                              double factor);

} // namespace woc
