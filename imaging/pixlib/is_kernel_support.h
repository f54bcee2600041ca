#pragma once
// Shared machinery of the pixel library's kernels (is_image_lib, is_effects_lib, is_distortions):
// checks, the failure/last-error protocol, progress counting, float working pictures, Gaussian blur,
// sampling and deterministic noise. Not for use outside the library.

#include "imaging/pixlib/is_image_lib.h"

#include <cmath>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace woc::rgbkernel {

// Thrown inside a kernel to leave it with a library error code.
struct TKernelFailure {
    int32_t Code;
};

[[noreturn]] void Fail(int32_t code);
void SetLastError(int32_t code);

// Runs a kernel body: success clears the thread's last error; a failure, an allocation failure or any
// other exception records its code and answers false.
template <class Body>
bool RunKernel(Body&& body) noexcept
{
    try {
        body();
        SetLastError(RgbErrorNone);
        return true;
    } catch (const TKernelFailure& failure) {
        SetLastError(failure.Code);
    } catch (const std::bad_alloc&) {
        SetLastError(RgbErrorNoMemory);
    } catch (...) {
        SetLastError(RgbErrorInternal);
    }
    return false;
}

// A buffer allocated without clearing, for scratch pictures that are written in full before use.
template <class T>
class TRawBuffer {
public:
    TRawBuffer() = default;
    explicit TRawBuffer(size_t count) : m_data(std::make_unique_for_overwrite<T[]>(count)), m_size(count) {}
    TRawBuffer(const TRawBuffer& other) : TRawBuffer(other.m_size)
    {
        std::copy(other.begin(), other.end(), begin());
    }
    TRawBuffer(TRawBuffer&&) noexcept = default;
    TRawBuffer& operator=(TRawBuffer other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(TRawBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }

    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T* begin() { return m_data.get(); }
    T* end() { return m_data.get() + m_size; }
    const T* begin() const { return m_data.get(); }
    const T* end() const { return m_data.get() + m_size; }

private:
    std::unique_ptr<T[]> m_data;
    size_t m_size = 0;
};

// A checked read-only view of a caller's picture.
struct TSourceView {
    const uint8_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t RowSize = 0;

    const uint8_t* Row(int32_t y) const { return Bits + static_cast<size_t>(y) * static_cast<size_t>(RowSize); }
    const uint8_t* Pixel(int32_t x, int32_t y) const { return Row(y) + static_cast<size_t>(x) * 3; }
};

// Fails with RgbErrorBadPicture unless the picture is usable.
TSourceView CheckedSource(const uint8_t* bits, int32_t width, int32_t height, int32_t rowSize,
                          int32_t bytesPerPixel = 3);
void CheckOutput(const uint8_t* output, int32_t outputRowSize, int32_t width);

// Fails with RgbErrorBadParameter when the value is not a number or lies outside lo..hi.
void CheckRange(double value, double lo, double hi);
void CheckRange(int64_t value, int64_t lo, int64_t hi);
void CheckChannelMask(uint32_t mask);

// The result of a kernel, built apart from the caller's buffers and copied out only on success.
class TWorkPicture {
public:
    TWorkPicture(int32_t width, int32_t height);
    explicit TWorkPicture(const TSourceView& source);  // starts as a copy

    uint8_t* Row(int32_t y) { return Bits.data() + static_cast<size_t>(y) * static_cast<size_t>(Width) * 3; }
    uint8_t* Pixel(int32_t x, int32_t y) { return Row(y) + static_cast<size_t>(x) * 3; }
    TSourceView View() const { return {Bits.data(), Width, Height, Width * 3}; }
    void CommitTo(uint8_t* output, int32_t outputRowSize) const;

    int32_t Width;
    int32_t Height;
    TRawBuffer<uint8_t> Bits;
};

// Progress of one call in steps (usually rows); each Step reports to the callback and fails with
// RgbErrorCancelled when it answers false.
class TProgressCounter {
public:
    TProgressCounter(const TRgbProgressProc& proc, int64_t total);
    void Step(int64_t count = 1);
    // True when a step may cancel the call (a callback is there to answer).
    bool MayCancel() const { return static_cast<bool>(m_proc); }

private:
    const TRgbProgressProc& m_proc;
    int64_t m_total;
    int64_t m_done = 0;
};

// Threads a kernel may run on: 0 (the default) means one per core. For measuring.
void SetKernelThreads(int32_t count);
int32_t KernelThreads();

// Runs body(begin, end) over the items 0 .. count - 1 in blocks of `grain` items, in block order,
// on the calling thread and on up to KernelThreads() - 1 helper threads. The work of one item must
// not depend on another item's (rows or columns of a pass), so the result is the same whatever
// thread made it. `steps` progress steps in all are reported one by one on the calling thread as
// the items finish; a failure there (cancel) or in a body stops the blocks not yet begun, waits for the
// ones in hand and passes on.
void ParallelFor(int32_t count, int32_t grain, const std::function<void(int32_t begin, int32_t end)>& body,
                 TProgressCounter* progress, int64_t steps);

// Rounded (half to even) and limited to 0..255.
inline uint8_t ClampByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    // Rounded as nearbyint does (to nearest, ties to even), without its library call: adding 2^52
    // leaves no fraction bits.
    return static_cast<uint8_t>((value + 0x1p52) - 0x1p52);
}

inline double Luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Interleaved float RGB copy of a picture, rows without gap.
struct TFloatPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    TRawBuffer<float> Values;

    float* Row(int32_t y) { return Values.data() + static_cast<size_t>(y) * static_cast<size_t>(Width) * 3; }
    const float* Row(int32_t y) const
    {
        return Values.data() + static_cast<size_t>(y) * static_cast<size_t>(Width) * 3;
    }
};
TFloatPicture ToFloat(const TSourceView& source);

// Gaussian blur in place (standard deviation sigma, edges extended) of the channels in `mask`: separable
// with a support of 3 sigma, or for wide blurs three box blurs of the same variance. Reports
// GaussianBlurSteps steps when a counter is given; sigma 0 changes nothing.
void GaussianBlurFloat(TFloatPicture& picture, double sigma, uint32_t mask, TProgressCounter* progress);
int64_t GaussianBlurSteps(int32_t height, double sigma);
// The same blur of a 24-bit picture into 24-bit output (rows of width x 3 bytes): the values
// ToFloat, GaussianBlurFloat and ClampByte give, made in bands of rows, so that the working
// memory is one 24-bit result and a few rows of floats instead of a float copy of the picture.
// The output is written only once the result is complete, and may be the source's own buffer;
// when nothing can stop the blur half-way (no progress callback, which could cancel it) and the
// output lies apart from the source, the result is made straight in the output.
void GaussianBlurRgb(const TSourceView& source, uint8_t* output, int32_t outputRowSize, double sigma,
                     uint32_t mask, TProgressCounter* progress);

// The colour at (x, y) in pixel coordinates (pixel centres at whole numbers). Points outside the
// picture take the nearest edge pixel when fillColour is -1, else the colour 0x00BBGGRR.
void SamplePicture(const TSourceView& source, double x, double y, bool interpolate, int32_t fillColour,
                   uint8_t out[3]);
// Bilinear colour at (x, y), edges extended, unrounded: for kernels that average many samples.
void SampleBilinear(const TSourceView& source, double x, double y, double out[3]);

// Deterministic noise, the same in every run.
uint32_t Hash2(int32_t x, int32_t y, uint32_t seed);
inline double HashUnit(int32_t x, int32_t y, uint32_t seed) { return Hash2(x, y, seed) / 4294967296.0; }
double GradientNoise(double x, double y, uint32_t seed);                      // about -1..1, 0 at lattice points
double FractalNoise(double x, double y, int32_t octaves, uint32_t seed);       // sum of octaves, about -1..1
double Turbulence(double x, double y, int32_t octaves, uint32_t seed);         // sum of |octaves|, 0..about 1

constexpr double Pi = 3.14159265358979323846;

} // namespace woc::rgbkernel
