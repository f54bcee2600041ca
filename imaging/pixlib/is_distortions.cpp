/*
 * Warps pictures by working backwards: for each output pixel the queued transforms compute the
 * point of the source to read. The Add methods check their parameters and queue one transform
 * object each, built for a fixed picture size. TransformProcess then runs every pixel through the
 * whole queue, samples the source once at the final point and writes the output after the last
 * row. Most transforms work around a centre and share the polar helpers of TCentredTransform; the
 * noise and wave ones shift x and y directly. The queue survives a run, so it can serve further
 * pictures of the same size until it is cleared.
 */
#include "imaging/pixlib/is_distortions.h"

#include "imaging/pixlib/is_kernel_support.h"

#include <algorithm>

namespace woc {

using namespace rgbkernel;

namespace {

// The largest size, radius, displacement or ripple and pinch strength that the Add methods accept.
constexpr double MaxLength = 100000.0;

// A transform working around a centre: the picture's middle plus an offset.
class TCentredTransform : public TRgbTransform {
public:
    // Pixel coordinates run from 0 to width - 1, so the middle of 5 columns is 2 and that of 4
    // columns is 1.5, between two pixels. The offset may put the centre outside the picture.
    TCentredTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY)
        : TRgbTransform(width, height), m_cx((width - 1) / 2.0 + offsetX), m_cy((height - 1) / 2.0 + offsetY)
    {
    }

protected:
    // Turns the point by `angle` radians around the centre.
    void Rotate(double x, double y, double angle, double& sourceX, double& sourceY) const
    {
        // The result is the point to read from, so the picture itself appears turned by the
        // opposite angle.
        const double dx = x - m_cx;
        const double dy = y - m_cy;
        sourceX = m_cx + dx * std::cos(angle) - dy * std::sin(angle);
        sourceY = m_cy + dx * std::sin(angle) + dy * std::cos(angle);
    }
    // Moves the point along its ray from the centre to the distance `r`.
    void AtDistance(double x, double y, double distance, double r, double& sourceX, double& sourceY) const
    {
        // `distance` must be the point's own Distance from the centre. At the centre there is no
        // ray to follow and the division would be by zero, so the point stays where it is.
        if (distance <= 0.0) {
            sourceX = x;
            sourceY = y;
            return;
        }
        sourceX = m_cx + (x - m_cx) * r / distance;
        sourceY = m_cy + (y - m_cy) * r / distance;
    }
    double Distance(double x, double y) const { return std::hypot(x - m_cx, y - m_cy); }

    double m_cx;
    double m_cy;
};

// Turns the picture most at the centre and less towards the distance m_size, beyond which it is
// unchanged. The angle is given in degrees and kept in radians.
class TSpinTransform : public TCentredTransform {
public:
    TSpinTransform(int32_t w, int32_t h, int32_t ox, int32_t oy, double angle, double size)
        : TCentredTransform(w, h, ox, oy), m_angle(angle * Pi / 180.0), m_size(size)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        const double r = Distance(x, y);
        // This also covers a size of 0: every point returns here, before the division by m_size.
        if (r >= m_size) {
            sx = x;
            sy = y;
            return;
        }
        // Squaring makes the turn die out gently at the rim. With an angle of 90 and a size of
        // 100, a point at distance 50 has a fade of 0.5 and turns by 90 * 0.25 = 22.5 degrees.
        const double fade = 1.0 - r / m_size;
        Rotate(x, y, m_angle * fade * fade, sx, sy);
    }

private:
    double m_angle;
    double m_size;
};

// Shifts each point by fractal noise, scaled by its own factor for each axis. Dividing intensity
// by the longer side makes the noise coordinate run from 0 to about intensity along that side, so
// the pattern keeps its proportions at any picture size.
class TPerlinTransform : public TRgbTransform {
public:
    TPerlinTransform(int32_t w, int32_t h, double intensity, double dx, double dy)
        : TRgbTransform(w, h), m_frequency(intensity / std::max(w, h)), m_dx(dx), m_dy(dy)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        // The last argument differs between the axes so that x and y get different noise; with the
        // same value every point would shift along one common direction.
        sx = x + m_dx * FractalNoise(x * m_frequency, y * m_frequency, 3, 101u);
        sy = y + m_dy * FractalNoise(x * m_frequency, y * m_frequency, 3, 202u);
    }

private:
    double m_frequency;
    double m_dx;
    double m_dy;
};

// Magnifies a disc around the centre. Here size is the diameter, unlike in TSpinTransform, where
// it is compared with the distance directly.
class TLensTransform : public TCentredTransform {
public:
    TLensTransform(int32_t w, int32_t h, int32_t ox, int32_t oy, double size)
        : TCentredTransform(w, h, ox, oy), m_radius(size / 2.0)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        const double r = Distance(x, y);
        if (r >= m_radius) {
            sx = x;
            sy = y;
            return;
        }
        // Twice enlarged in the middle, meeting the unchanged picture smoothly at the rim.
        const double t = r / m_radius;
        // Reading nearer to the centre than the output point is what enlarges. With a size of 200,
        // a point at distance 50 has t = 0.5 and reads at 50 * 0.625 = 31.25; at the rim the
        // factor reaches 1, so no edge shows.
        AtDistance(x, y, r, r * (0.5 + 0.5 * t * t), sx, sy);
    }

private:
    double m_radius;
};

// Shifts x by a sine wave running along y, and y by one running along x, with turbulence bending
// the phase of both. Without turbulence there are six waves along the longer side.
class TMarbleTransform : public TRgbTransform {
public:
    // An intensity of 20 gives a bend of 1, so one unit of turbulence moves the phase by a whole
    // wave; 0 leaves plain regular waves.
    TMarbleTransform(int32_t w, int32_t h, double intensity, double dx, double dy)
        : TRgbTransform(w, h), m_frequency(6.0 / std::max(w, h)), m_bend(intensity / 20.0), m_dx(dx), m_dy(dy)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        // One turbulence value serves both axes, so their waves are bent together at each point.
        const double t = Turbulence(x * m_frequency * 2.0, y * m_frequency * 2.0, 4, 303u);
        sx = x + m_dx * std::sin(2.0 * Pi * (y * m_frequency + m_bend * t));
        sy = y + m_dy * std::sin(2.0 * Pi * (x * m_frequency + m_bend * t));
    }

private:
    double m_frequency;
    double m_bend;
    double m_dx;
    double m_dy;
};

// Moves points in and out along their rays in m_steps full sine waves between the centre and the
// radius. Damping is the power by which the waves weaken outwards.
class TRippleTransform : public TCentredTransform {
public:
    TRippleTransform(int32_t w, int32_t h, int32_t damping, int32_t ox, int32_t oy, int32_t steps, double strength,
                     double radius)
        : TCentredTransform(w, h, ox, oy), m_damping(damping), m_steps(steps), m_strength(strength),
          m_radius(radius)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        const double r = Distance(x, y);
        if (r >= m_radius || m_radius <= 0.0) {
            sx = x;
            sy = y;
            return;
        }
        const double left = 1.0 - r / m_radius;
        // With 1 step, a radius of 100, a strength of 10 and a damping of 1, a point at distance
        // 25 has a sine of 1 and moves by 10 * 0.75 = 7.5, reading at 32.5. Damping 0 keeps full
        // strength all the way out; since the steps are whole, the sine still returns to zero at
        // the rim.
        const double wave = std::sin(2.0 * Pi * m_steps * r / m_radius) * m_strength * std::pow(left, m_damping);
        // A strong negative wave could make the distance negative, which would read from the
        // opposite side of the centre; it stops at the centre instead.
        AtDistance(x, y, r, std::max(0.0, r + wave), sx, sy);
    }

private:
    int32_t m_damping;
    int32_t m_steps;
    double m_strength;
    double m_radius;
};

// Converts between a plain picture and its polar form, around the middle without an offset. Mode 0
// bends the source into a disc, its columns becoming angles and its rows distances; mode 1 unrolls
// a disc into a rectangle.
class TWowTransform : public TCentredTransform {
public:
    TWowTransform(int32_t w, int32_t h, int32_t mode, double radius)
        : TCentredTransform(w, h, 0, 0), m_mode(mode), m_radius(radius)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        // The spans run to the last pixel, not one past it; the minimum of 1 keeps mode 1 from
        // dividing by zero when a side is one pixel long.
        const double w = std::max(1, Width() - 1);
        const double h = std::max(1, Height() - 1);
        if (m_mode == 0) {
            const double r = Distance(x, y);
            const double theta = std::atan2(y - m_cy, x - m_cx);
            // atan2 gives -Pi to Pi, which becomes 0 to w. The seam where the source's left and
            // right edges meet therefore lies to the left of the centre.
            sx = (theta + Pi) / (2.0 * Pi) * w;
            // The centre reads the top row and the distance m_radius the bottom one. Points
            // farther out get a row below the source, which is left to SamplePicture.
            sy = r / m_radius * h;
        } else {
            // The inverse of mode 0: column 0 is the angle -Pi, the last column Pi, and the bottom
            // row lies at m_radius.
            const double theta = x / w * 2.0 * Pi - Pi;
            const double r = y / h * m_radius;
            sx = m_cx + r * std::cos(theta);
            sy = m_cy + r * std::sin(theta);
        }
    }

private:
    int32_t m_mode;
    double m_radius;
};

// Turns rings of the picture alternately one way and the other, as a ripple made of angles instead
// of distances. The strength is the largest angle, given in degrees.
class TSpinWaveTransform : public TCentredTransform {
public:
    TSpinWaveTransform(int32_t w, int32_t h, int32_t ox, int32_t oy, int32_t steps, double strength, double radius)
        : TCentredTransform(w, h, ox, oy), m_steps(steps), m_strength(strength * Pi / 180.0), m_radius(radius)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        const double r = Distance(x, y);
        if (r >= m_radius || m_radius <= 0.0) {
            sx = x;
            sy = y;
            return;
        }
        // With 1 step, a radius of 100 and a strength of 40 degrees, a point at distance 25 turns
        // by 40 * 1 * 0.75 = 30 degrees. The last factor fades the turning to nothing at the rim.
        const double angle = m_strength * std::sin(2.0 * Pi * m_steps * r / m_radius) * (1.0 - r / m_radius);
        Rotate(x, y, angle, sx, sy);
    }

private:
    int32_t m_steps;
    double m_strength;
    double m_radius;
};

// Draws the disc within the radius towards the centre or pushes it outwards, leaving centre and
// rim in place. The radius must not be zero, since the constructor divides by it.
class TPinchTransform : public TCentredTransform {
public:
    TPinchTransform(int32_t w, int32_t h, int32_t ox, int32_t oy, double strength, double radius)
        : TCentredTransform(w, h, ox, oy), m_radius(radius),
          // The exponent of the radial map r -> R (r / R)^q: below 1 draws in, above 1 bulges out.
          m_power(strength >= 0.0 ? 1.0 / (1.0 + strength / radius) : 1.0 - strength / radius)
    {
    }
    void Map(double x, double y, double& sx, double& sy) const override
    {
        const double r = Distance(x, y);
        if (r >= m_radius) {
            sx = x;
            sy = y;
            return;
        }
        // With strength and radius both 50 the power is 0.5: a point at distance 12.5 reads at 50
        // * sqrt(0.25) = 25, so what lay farther out is drawn in. A strength of 0 gives the power
        // 1 and changes nothing.
        AtDistance(x, y, r, m_radius * std::pow(r / m_radius, m_power), sx, sy);
    }

private:
    double m_radius;
    double m_power;
};

// Runs before a transform is made, because several constructors divide by the longer side.
void CheckSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        Fail(RgbErrorBadPicture);
}

} // namespace

// `make` both checks the parameters and builds the transform, so the checks run inside RunKernel
// too and its result tells the caller whether the transform was queued.
bool TRgbTransformQueue::Queue(const std::function<std::unique_ptr<TRgbTransform>()>& make)
{
    return RunKernel([&] { m_transforms.push_back(make()); });
}

bool TRgbTransformQueue::AddSpinTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY,
                                          double angle, double size)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(angle, -3600.0, 3600.0);
        CheckRange(size, 0.0, MaxLength);
        return std::make_unique<TSpinTransform>(width, height, offsetX, offsetY, angle, size);
    });
}

bool TRgbTransformQueue::AddPerlinDisplacementTransform(int32_t width, int32_t height, double intensity,
                                                        double distortionX, double distortionY)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(intensity, 0.0, 1000.0);
        CheckRange(distortionX, 0.0, MaxLength);
        CheckRange(distortionY, 0.0, MaxLength);
        return std::make_unique<TPerlinTransform>(width, height, intensity, distortionX, distortionY);
    });
}

bool TRgbTransformQueue::AddLensTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY,
                                          double size)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(size, 0.0, MaxLength);
        return std::make_unique<TLensTransform>(width, height, offsetX, offsetY, size);
    });
}

bool TRgbTransformQueue::AddMarbleTransform(int32_t width, int32_t height, double intensity, double distortionX,
                                            double distortionY)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(intensity, 0.0, 1000.0);
        CheckRange(distortionX, 0.0, MaxLength);
        CheckRange(distortionY, 0.0, MaxLength);
        return std::make_unique<TMarbleTransform>(width, height, intensity, distortionX, distortionY);
    });
}

bool TRgbTransformQueue::AddRippleTransform(int32_t width, int32_t height, int32_t damping, int32_t offsetX,
                                            int32_t offsetY, int32_t steps, double strength, double radius)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(static_cast<int64_t>(damping), 0, 5);
        CheckRange(static_cast<int64_t>(steps), 0, 1000);
        CheckRange(strength, -MaxLength, MaxLength);
        CheckRange(radius, 0.0, MaxLength);
        return std::make_unique<TRippleTransform>(width, height, damping, offsetX, offsetY, steps, strength, radius);
    });
}

bool TRgbTransformQueue::AddWowTransform(int32_t width, int32_t height, int32_t mode, double radius)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(static_cast<int64_t>(mode), 0, 1);
        CheckRange(radius, 0.0, MaxLength);
        // The range check lets 0 through, but mode 0 divides by the radius.
        if (radius == 0.0)
            Fail(RgbErrorBadParameter);
        return std::make_unique<TWowTransform>(width, height, mode, radius);
    });
}

bool TRgbTransformQueue::AddSpinWaveTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY,
                                              int32_t steps, double strength, double radius)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(static_cast<int64_t>(steps), 0, 1000);
        CheckRange(strength, -3600.0, 3600.0);
        CheckRange(radius, 0.0, MaxLength);
        return std::make_unique<TSpinWaveTransform>(width, height, offsetX, offsetY, steps, strength, radius);
    });
}

bool TRgbTransformQueue::AddPinchTransform(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY,
                                           double strength, double radius)
{
    return Queue([&] {
        CheckSize(width, height);
        CheckRange(strength, -MaxLength, MaxLength);
        CheckRange(radius, 0.0, MaxLength);
        if (radius == 0.0)
            Fail(RgbErrorBadParameter);
        return std::make_unique<TPinchTransform>(width, height, offsetX, offsetY, strength, radius);
    });
}

bool TRgbTransformQueue::TransformProcess(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize,
                                          uint8_t* output, int32_t outputRowSize, int32_t bytesPerPixel,
                                          int32_t interpolate, int32_t fillColour,
                                          const TRgbProgressProc& progress) const
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize, bytesPerPixel);
        CheckOutput(output, outputRowSize, width);
        CheckRange(static_cast<int64_t>(interpolate), 0, 1);
        // -1 is accepted beside the 24-bit colours and handed on to SamplePicture as it is.
        if (fillColour != -1)
            CheckRange(static_cast<int64_t>(fillColour), 0, 0xFFFFFF);
        if (m_transforms.empty())
            Fail(RgbErrorNoTransforms);
        // Centres and frequencies were worked out from the size given when each transform was
        // added, so they hold for that size alone. A wrong size is noticed here, not when the
        // transform is added.
        for (const auto& transform : m_transforms)
            if (transform->Width() != width || transform->Height() != height)
                Fail(RgbErrorSizeMismatch);
        // The rows are built apart from the output, so pixels already computed cannot change what
        // later ones read, even where input and output share memory.
        TWorkPicture work(width, height);
        TProgressCounter counter(progress, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                double sx = x;
                double sy = y;
                // The walk goes from the output back to the source, so the transform added last is
                // mapped first. With a spin and then a lens queued, the point passes the lens and
                // then the spin, and the picture looks as if it had been spun first. Chaining the
                // points also means a single sampling, so a long queue does not blur the picture
                // again at each step.
                for (auto it = m_transforms.rbegin(); it != m_transforms.rend(); ++it) {
                    double nx;
                    double ny;
                    (*it)->Map(sx, sy, nx, ny);
                    sx = nx;
                    sy = ny;
                }
                SamplePicture(source, sx, sy, interpolate != 0, fillColour, work.Pixel(x, y));
            }
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// After this TransformProcess fails with RgbErrorNoTransforms until another transform is added.
void TRgbTransformQueue::ClearAllTransforms() { m_transforms.clear(); }

} // namespace woc
