#pragma once
// Pixel effects that work directly on a bitmap in place: invert, grey, colourise, median filter,
// mosaic, automatic levels, brightness and contrast. The alpha channel of bitmaps that have one
// is left as it is (the mosaic's blocks are opaque).

#include "imaging/files/gp_status.h"

#include <QImage>

#include <cstdint>
#include <functional>

namespace woc {

// Progress of a long effect: the percentage done, and a switch the receiver sets to stop.
struct TEffectProgress {
    int32_t Percent = 0;
    bool Cancel = false;
};
using TEffectProgressHandler = std::function<void(TEffectProgress&)>;

// The simple effects return Ok, or InvalidParameter for a bitmap without pixels; they raise
// nothing.
TGPStatus InvertGPBitmap(QImage& bitmap);
// Grey round(0.114 blue + 0.587 green + 0.299 red) in all three channels.
TGPStatus GreyscaleGPBitmap(QImage& bitmap);
// Every pixel takes the colour of the hue and saturation at the pixel's luminance.
TGPStatus ColorizeGPBitmap(QImage& bitmap, uint8_t hue, uint8_t saturation);
// Each channel (((c / 255 - 0.5) * contrast + 0.5) * 255) * brightness, limited to 0..255.
TGPStatus BrightnessContrastGP(QImage& bitmap, double brightness, double contrast);

// Median over a (2 radius + 1)-square window per channel. The window runs over the pixels in
// memory order, so it continues into the neighbouring row at the sides; beyond the picture's
// first and last pixel it sees white. Progress every 1 % of the pixels; on cancel the pixels
// done so far stay. True (also when cancelled); false for a bitmap without pixels.
bool MedianCut(QImage& bitmap, int radius, const TEffectProgressHandler& progress);
// Squares of (2 radius + 1) pixels filled with their average colour. Radius 0 changes nothing
// and gives 1.
TGPStatus MosaicEffect(QImage& bitmap, int radius);
// Stretches the grey levels: the darkest and brightest 0.005 % of the pixels (rounded) are cut,
// and each pixel's lightness follows the stretch of its grey value. Under 10,000 pixels nothing
// is cut: the stretch goes from the darkest to the brightest grey present. Progress every 1 %
// of the pixels (the event queue is served meanwhile on the user-interface thread); on cancel
// the pixels done so far stay.
TGPStatus AutoLevels(QImage& bitmap, const TEffectProgressHandler& progress);

} // namespace woc
