#pragma once
// TIS3Image: an owned 24-bit RGB picture on which the effect classes run the pixel library's
// adjustments, effects and distortions. The buffer and conversion operations are in is_image.cpp,
// the effect operations in is_image_effects.cpp; the file-level helpers that recognise and decode
// the extended picture formats belong in a unit of their own beside these.

#include "imaging/pixlib/is_distortions.h"
#include "imaging/pixlib/is_image_lib.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace woc {

// Progress record handed to a progress handler: the receiver sets Cancel to stop the work.
struct TImageProgress {
    int32_t Percent = 0;  // 0..100
    bool Cancel = false;
};
using TImageProgressEvent = std::function<void(TImageProgress&)>;

// Failure of the pixel library where no result can be answered (ToBitmap).
class EISource3 : public std::exception {
public:
    explicit EISource3(int32_t errorCode);

    int32_t ErrorCode() const { return m_errorCode; }
    const QByteArray& Message() const { return m_message; }
    const char* what() const noexcept override { return m_message.constData(); }

private:
    int32_t m_errorCode;
    QByteArray m_message;
};

class TIS3Image {
public:
    TIS3Image() = default;
    TIS3Image(const TIS3Image&) = delete;
    TIS3Image& operator=(const TIS3Image&) = delete;
    ~TIS3Image() = default;

    // --- buffer and conversions ---

    // Frees the old buffer and allocates n zero bytes (none for n <= 0). Width and height stay.
    void SetBufferSize(int32_t n);
    // Takes size and pixels of a bitmap (any format; alpha is dropped). Valid tells whether it worked;
    // a failure on the way (no memory, a picture too large for the buffer) empties the buffer.
    void LoadFromBitmap(const QImage& bitmap);
    // Takes size and pixels from 24-bit RGB rows; false (and an empty, invalid picture) on bad input.
    bool LoadFromRGB(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize);
    // Valid and a buffer above 0 bytes.
    bool IsValid() const { return m_valid && m_bufferSize > 0; }
    // A new 24-bit bitmap of the pixels; raises EISource3 when none can be made.
    QImage ToBitmap() const;
    // Copies buffer, size, width, height and Valid of another picture (nothing for none).
    void Assign(const TIS3Image* other);
    // Stores the handler; every later operation reports its progress to it and stops when it sets
    // Cancel. An empty handler turns progress off. The handler is called on the thread running the
    // operation and only for this picture's operations.
    void SetProgressHandler(TImageProgressEvent handler);

    uint8_t* Pixels() { return m_pixels.get(); }
    const uint8_t* Pixels() const { return m_pixels.get(); }
    int32_t BufferSize() const { return m_bufferSize; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Valid() const { return m_valid; }
    const TImageProgressEvent& OnProgress() const { return m_onProgress; }
    // Library error code of the last operation that failed (RgbErrorCancelled after a cancel);
    // RgbErrorNone after a success.
    int32_t LastError() const { return m_lastError; }

    // --- effect operations: true on success; on failure the picture stays as it was ---

    bool AdjustBrightnessContrast(double brightness, double contrast, uint32_t channelMask = RgbAllChannels);
    bool AdjustGamma(double gamma, uint32_t channelMask = RgbAllChannels);
    bool GaussianBlur(double radius, uint32_t channelMask = RgbAllChannels);
    bool Sharpen(int32_t radius, double amount, uint32_t channelMask = RgbAllChannels);
    bool RedEyeRemoval(const QRect& rect, int32_t rednessThreshold, int32_t tolerance);
    // angle limited to -180..180
    bool AdjustTint(int32_t angle);
    // colour 0x00BBGGRR
    bool Duotone(uint32_t colour);
    // radius: 0 (or less) becomes 1, at most 500; levels 16..255
    bool OilPaint(int32_t radius, int32_t levels);
    // amount and length limited to 0..1000; kind as TRgbMotionKind (the zoom passes 2)
    bool MotionBlur(int32_t x, int32_t y, double amount, int32_t length, uint8_t kind);
    // mode at most 4, intensity at most 100, shading 0 unless it is 1
    bool Crackle(int32_t mode, int32_t intensity, int32_t shading);
    // the three reals limited to 0..1, mode at most 4
    bool Gauze(int32_t mode, double glow, double sharpness, double blurRadius);
    // intensity: 0 (or less) becomes 1, at most 100; mode at most 4; keepBackground 1 unless it is 0
    bool Stipple(int32_t intensity, int32_t mode, int32_t keepBackground);
    // texture 1 unless it is 0; amount limited to 0..1
    bool WatercolorTint(int32_t texture, double amount);

    // Distortions: each queues its transform for this picture's size and runs ApplyTransforms.
    bool Spin(int32_t offsetX, int32_t offsetY, double angle, double size);
    bool PerlinDisplacement(double intensity, double distortionX, double distortionY);
    bool Lens(int32_t offsetX, int32_t offsetY, double size);
    bool Marble(double intensity, double distortionX, double distortionY);
    // damping limited to 0..5
    bool Ripple(int32_t damping, int32_t offsetX, int32_t offsetY, int32_t steps, double strength, double radius);
    // mode limited to 0..1
    bool Wow(int32_t mode, double radius);
    bool SpinWave(int32_t offsetX, int32_t offsetY, int32_t steps, double strength, double radius);
    bool Pinch(int32_t offsetX, int32_t offsetY, double strength, double radius);
    // Runs the queued transforms into a second buffer that replaces the pixels on success; the queue
    // is cleared in every case.
    bool ApplyTransforms();

    // The program's own radial wave. Progress goes to `handler` (not to OnProgress) every
    // width * height / 100 pixels; a cancel leaves the picture as it was and still answers true.
    // False for pictures under 100 pixels and on any failure.
    bool WaveForm(int32_t waveCount, const TImageProgressEvent& handler, double amplitudeFactor);
    // Samples per axis of WaveForm for a picture size: 3 up to 1,000,000 pixels, 2 up to 2,000,000, else 1.
    static int32_t WaveFormSamples(int32_t width, int32_t height);

private:
    // Width, height and buffer describe a whole picture.
    bool HasPicture() const;
    // The per-call progress procedure relaying to OnProgress (empty without a handler).
    TRgbProgressProc ProgressRelay() const;
    // Runs an in-place library call on the pixels.
    bool RunInPlace(const std::function<bool(const TRgbProgressProc&)>& call);
    // Runs a library call writing into a second buffer that replaces the pixels on success.
    bool RunIntoSecondBuffer(const std::function<bool(uint8_t* output, const TRgbProgressProc&)>& call);
    // Runs the queue after a queueing call; a failed queueing processes nothing.
    bool QueueAndApply(bool queued);

    std::unique_ptr<uint8_t[]> m_pixels;  // BufferSize bytes
    int32_t m_bufferSize = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_valid = false;
    TImageProgressEvent m_onProgress;
    TRgbTransformQueue m_transforms;
    int32_t m_lastError = RgbErrorNone;
};

} // namespace woc
