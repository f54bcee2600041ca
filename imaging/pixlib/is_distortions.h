#pragma once
// The queued distortions of the pixel library: spin, Perlin displacement, lens, marble, ripple,
// wow, spin wave and pinch. Transforms are queued for a picture size, run together in one pass
// (each target pixel is traced back through the queue, last transform first, and sampled once) and
// cleared by the caller. Each queue belongs to its owner, so threads do not share queued work.
// Conventions as in is_image_lib.h.
//
// Geometry: pixel centres sit at whole coordinates; the centre of a transform is the picture's
// middle plus the given offset. Lengths (size, radius, distortion, strength of the pinch and the
// ripple) are in pixels of the queued picture size; angles in degrees.

#include "imaging/pixlib/is_image_lib.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

// One queued distortion: maps a point of the result to the point of the source it shows.
class TRgbTransform {
public:
    TRgbTransform(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    virtual ~TRgbTransform() = default;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    virtual void Map(double x, double y, double& sourceX, double& sourceY) const = 0;

private:
    int32_t m_width;
    int32_t m_height;
};

class TRgbTransformQueue {
public:
    // Queue one transform for a width x height picture; false (nothing queued) for a size of 0 or a
    // parameter outside its range.

    // Whirl within `size` pixels of the centre, `angle` degrees (-3600..3600) at the centre and
    // fading to none at the rim; size 0..100000.
    bool AddSpinTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY, double angle,
                          double size);
    // Shift by fractal noise: `intensity` (0..1000) noise cells across the longer side, shifts up to
    // distortionX / distortionY pixels (0..100000 each).
    bool AddPerlinDisplacementTransform(int32_t width, int32_t height, double intensity, double distortionX,
                                        double distortionY);
    // Magnifying glass of diameter `size` (0..100000), twice enlarged at its centre.
    bool AddLensTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY, double size);
    // Marble veins: waves of distortionX / distortionY pixels (0..100000) bent by turbulence of
    // `intensity` (0..1000).
    bool AddMarbleTransform(int32_t width, int32_t height, double intensity, double distortionX,
                            double distortionY);
    // Rings on water within `radius` (0..100000): `steps` waves (0..1000), `strength` pixels of
    // amplitude (-100000..100000), fading towards the rim by the power `damping` (0..5) of the distance
    // left to it.
    bool AddRippleTransform(int32_t width, int32_t height, int32_t damping, int32_t offsetX, int32_t offsetY,
                            int32_t steps, double strength, double radius);
    // Polar warp over `radius` (above 0, up to 100000): mode 0 wraps the picture around its centre (its
    // top row becomes the centre), mode 1 unrolls the circle around the centre into the picture.
    bool AddWowTransform(int32_t width, int32_t height, int32_t mode, double radius);
    // Rings turning back and forth within `radius` (0..100000): `steps` waves (0..1000) of up to
    // `strength` degrees (-3600..3600), fading towards the rim.
    bool AddSpinWaveTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY, int32_t steps,
                              double strength, double radius);
    // Pinch within `radius` (above 0, up to 100000): the picture is drawn towards the centre by
    // `strength` pixels (-100000..100000; below 0 it bulges out).
    bool AddPinchTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY, double strength,
                           double radius);

    // Runs the queue over the input into the output (which may be the input). bytesPerPixel must be 3;
    // interpolate 1 samples bilinearly, 0 takes the nearest pixel; fillColour -1 extends the edges to
    // points outside the picture, else such points take that 0x00BBGGRR colour. Fails without a queued
    // transform or when a transform was queued for another size. The queue stays as it is.
    bool TransformProcess(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                          int32_t outputRowSize, int32_t bytesPerPixel, int32_t interpolate, int32_t fillColour,
                          const TRgbProgressProc& progress = {}) const;

    void ClearAllTransforms();
    int32_t Count() const { return static_cast<int32_t>(m_transforms.size()); }

private:
    bool Queue(const std::function<std::unique_ptr<TRgbTransform>()>& make);

    std::vector<std::unique_ptr<TRgbTransform>> m_transforms;
};

} // namespace woc
