#pragma once
// The artistic effects of the pixel library: sharpen, oil paint, motion and zoom blur, crackle,
// gauze, stipple, watercolour, duotone and tint. Conventions as in is_image_lib.h: 24-bit RGB rows,
// false on failure with the output untouched, out-of-range parameters refused, progress per call.
// Functions with an output buffer write a picture of the input's size there (it may be the input
// itself); the others change the pixels in place.

#include "imaging/pixlib/is_image_lib.h"

#include <cstdint>

namespace woc {

// Kinds of RgbMotionBlur.
enum TRgbMotionKind : uint8_t {
    RgbMotionLinear = 0,  // along the direction (x, y); amount = length of the streak in pixels
    RgbMotionSpin = 1,    // around the centre offset (x, y); amount = angle of the arc in degrees
    RgbMotionZoom = 2,    // towards the centre offset (x, y); amount = percent of the way to the centre
};

// Unsharp masking: value + 1.5 * amount * (value - blurred), blurred with a Gaussian of radius / 2.
// radius 1..100, amount 0..10.
bool RgbSharpenImage(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                     int32_t outputRowSize, int32_t radius, double amount, uint32_t channelMask,
                     const TRgbProgressProc& progress = {});

// Oil paint: each pixel takes the mean colour of the most frequent of `levels` brightness classes in
// the square of `radius` around it. radius 1..500, levels 16..255; flags is reserved (0).
bool RgbOilPaint(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                 int32_t outputRowSize, int32_t radius, int32_t levels, int32_t flags,
                 const TRgbProgressProc& progress = {});

// Motion blur of `kind` (TRgbMotionKind) averaging `length` samples (0..1000; 0 and 1 copy) along a
// streak of `amount` (0..1000). bytesPerPixel must be 3.
bool RgbMotionBlur(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                   int32_t outputRowSize, int32_t bytesPerPixel, int32_t x, int32_t y, double amount,
                   int32_t length, uint8_t kind, const TRgbProgressProc& progress = {});

// Crackle: a net of cracks as in old varnish. mode 0..4 (0 fine, 1 medium, 2 coarse cells,
// 3 cells stretched across, 4 stretched down), intensity 0..100 (how dark the cracks are),
// shading 0..1 (1 also shades the plates between the cracks).
bool RgbCrackle(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                int32_t outputRowSize, int32_t mode, int32_t intensity, int32_t shading,
                const TRgbProgressProc& progress = {});

// Gauze: a soft glow of a blurred copy over the picture. mode 0..4 (0 screen, 1 soft mix,
// 2 lighten, 3 multiply, 4 glow growing towards the edges), glow 0..1 (strength of the gauze),
// sharpness 0..1 (how much of the sharp picture shows through), blurRadius 0..1 (blur of the gauze,
// 1 = 20 pixels).
bool RgbGauze(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
              int32_t outputRowSize, int32_t mode, double glow, double sharpness, double blurRadius,
              const TRgbProgressProc& progress = {});

// Stipple: the picture drawn in dots, denser where it is darker. intensity 1..100 (dot density),
// mode 0..4 (0 black dots, 1 coloured dots, 2 black dots in a regular screen, 3 coloured dots in a
// regular screen, 4 sepia dots on cream paper), keepBackground 0..1 (1 keeps a pale copy of the
// picture under the dots).
bool RgbStipple(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                int32_t outputRowSize, int32_t intensity, int32_t mode, int32_t keepBackground,
                const TRgbProgressProc& progress = {});

// Watercolour tint: soft, lighter, more saturated washes with darker rims where colours meet.
// texture 0..1 (1 adds paper grain), amount 0..1 (size of the washes, 1 = 7 pixels).
bool RgbWatercolorTint(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                       int32_t outputRowSize, int32_t texture, double amount,
                       const TRgbProgressProc& progress = {});

// Duotone in place: dark tones run from black to the colour, light tones from the colour to white.
// flags is reserved (0).
bool RgbDuotoneImage(uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize, uint8_t red,
                     uint8_t green, uint8_t blue, int32_t flags, const TRgbProgressProc& progress = {});

// Tint in place: turns every colour's hue by `angle` degrees (-180..180) keeping its brightness;
// greys stay grey. flags is reserved (0).
bool RgbAdjustTint(uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize, int32_t angle, int32_t flags,
                   const TRgbProgressProc& progress = {});

} // namespace woc
