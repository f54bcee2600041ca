#pragma once
// The program's own pixel library over 24-bit RGB scanlines: adjustments (brightness and contrast,
// gamma, Gaussian blur, red-eye removal) and the conversions between its pixel rows and QImage.
// The artistic effects are in is_effects_lib.h, the queued distortions in is_distortions.h.
//
// Conventions of every function of the library:
//  - pixels are R, G, B bytes; a row holds `rowSize` bytes (at least width * 3), first row first;
//  - a function answers false on failure and then leaves its output untouched (also when it works
//    "in place"); RgbGetLastError tells the calling thread why;
//  - parameters outside the documented range are refused (RgbErrorBadParameter), not clamped: the
//    callers decide how to limit them;
//  - progress goes to the callback handed to the call itself, never to a process-wide procedure, so
//    two threads running effects at the same time each hear only of their own work. The callback gets
//    (done, total) and answers true to go on, false to stop; a stopped call fails with
//    RgbErrorCancelled.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>

namespace woc {

// Progress of one call: (steps done, steps in total) -> go on?
using TRgbProgressProc = std::function<bool(int32_t done, int32_t total)>;

// Why the calling thread's last library call failed.
enum TRgbLibError : int32_t {
    RgbErrorNone = 0,
    RgbErrorBadPicture = 1,    // no pixels, a size of 0, a row size below width * 3, a pixel size other than 3
    RgbErrorBadParameter = 2,  // a parameter outside its range (or not a number)
    RgbErrorNoMemory = 3,
    RgbErrorCancelled = 4,     // the progress callback asked to stop
    RgbErrorNoTransforms = 5,  // a transform run with nothing queued
    RgbErrorSizeMismatch = 6,  // transforms queued for another picture size
    RgbErrorNoBitmap = 7,      // a QImage could not be made or read
    RgbErrorInternal = 8,      // anything else, such as an exception thrown by the progress callback
};

// Channel mask bits of the adjustments.
constexpr uint32_t RgbChannelRed = 1;
constexpr uint32_t RgbChannelGreen = 2;
constexpr uint32_t RgbChannelBlue = 4;
constexpr uint32_t RgbAllChannels = 7;

// The code of the calling thread's last failed call (RgbErrorNone after a success).
int32_t RgbGetLastError();

// The threads a kernel may spread its rows over: 0 (the default) means one per core. The results
// are the same on any number. For measuring.
void RgbSetKernelThreads(int32_t count);
int32_t RgbKernelThreads();

// Brightness and contrast, each -1..1 (0 = unchanged). Brightness shifts every value by up to half the
// range; contrast -1 flattens the picture to grey, 1 stretches it fourfold around the middle.
bool RgbAdjustBrightnessContrast(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                 int32_t rowSize, double brightness, double contrast, uint32_t channelMask,
                                 const TRgbProgressProc& progress = {});

// Gamma 0 < gamma <= 100: value' = 255 * (value / 255) ^ (1 / gamma); 1 leaves the picture as it is,
// above 1 brightens the middle tones, below 1 darkens them.
bool RgbAdjustGamma(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t rowSize,
                    double gamma, uint32_t channelMask, const TRgbProgressProc& progress = {});

// Gaussian blur with standard deviation `radius` pixels (0..1000; 0 copies), edges extended.
// `output` has the input's width and height and its own row size.
bool RgbGaussianBlurImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t rowSize, uint8_t* output, int32_t outputRowSize, double radius,
                          uint32_t channelMask, const TRgbProgressProc& progress = {});

// Red-eye removal inside `rect` (clipped to the picture; nothing left of it fails). A pixel's redness is
// how far red stands above the mean of green and blue, in percent of red. At `rednessThreshold` (0..100)
// and above the red is replaced by that mean; `tolerance` (0..100, percent of the threshold) widens a
// band below the threshold where the correction fades out, so the pupil's edge does not show a seam.
bool RgbApplyRedEyeFilter(uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize, const QRect& rect,
                          int32_t rednessThreshold, int32_t tolerance, const TRgbProgressProc& progress = {});

// A new 24-bit QImage of the pixels; a null image on failure.
QImage RgbToImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize);

// Reads the top-left width x height pixels of `image` (any format; alpha is dropped) into `pixels`.
bool RgbFromImage(const QImage& image, uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize);

// Width and height of a QImage; false for a null image.
bool RgbImageDimensions(const QImage& image, int32_t& width, int32_t& height);

} // namespace woc
