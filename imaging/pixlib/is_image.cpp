/*
 * Keeps the picture as one packed buffer of width * 3 bytes per row and moves it to and from
 * QImage or raw RGB rows. Loading sets buffer, dimensions and valid flag. The effect operations
 * then reach the pixels through RunInPlace or RunIntoSecondBuffer, which start work only when
 * HasPicture agrees. Both hand the library a progress relay and store the outcome in m_lastError,
 * and the second swaps its result in only after success.
 */
#include "imaging/pixlib/is_image.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace woc {

EISource3::EISource3(int32_t errorCode)
    : m_errorCode(errorCode), m_message(QByteArrayLiteral("ISource3 exception - Code ") + QByteArray::number(errorCode))
{
}

void TIS3Image::SetBufferSize(int32_t n)
{
    // The old buffer goes before the new one is allocated, so the two never take memory together.
    // If the allocation throws, the picture is left with no buffer and size 0.
    m_pixels.reset();
    m_bufferSize = 0;
    if (n > 0) {
        m_pixels = std::make_unique<uint8_t[]>(static_cast<size_t>(n));
        m_bufferSize = n;
    }
}

void TIS3Image::LoadFromBitmap(const QImage& bitmap)
{
    try {
        int32_t width = 0;
        int32_t height = 0;
        // When no size can be read, 0 x 0 makes SetBufferSize free the old pixels, so nothing of
        // the previous picture remains.
        if (!RgbImageDimensions(bitmap, width, height)) {
            width = 0;
            height = 0;
        }
        m_width = width;
        m_height = height;
        // The product needs 64 bits: 30000 x 30000 gives 2,700,000,000 bytes, above the int32_t
        // limit, and ends in the catch block.
        const int64_t bytes = static_cast<int64_t>(width) * height * 3;
        if (bytes > std::numeric_limits<int32_t>::max())
            throw std::bad_alloc();
        SetBufferSize(static_cast<int32_t>(bytes));
        m_valid = RgbFromImage(bitmap, Pixels(), width, height, width * 3);
        m_lastError = m_valid ? RgbErrorNone : RgbGetLastError();
    } catch (...) {
        // Width and height may already hold the new size here; HasPicture still answers false
        // because the buffer is gone.
        SetBufferSize(0);
        m_valid = false;
        m_lastError = RgbErrorNoMemory;
    }
}

bool TIS3Image::LoadFromRGB(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize)
{
    try {
        const int64_t bytes = static_cast<int64_t>(width) * height * 3;
        if (!pixels || width <= 0 || height <= 0 || bytes > std::numeric_limits<int32_t>::max() ||
            static_cast<int64_t>(rowSize) < static_cast<int64_t>(width) * 3)
            throw std::invalid_argument("bad picture");
        // This frees the old buffer, so `pixels` must not point into this picture's own pixels.
        SetBufferSize(static_cast<int32_t>(bytes));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(m_pixels.get() + static_cast<size_t>(y) * width * 3,
                        pixels + static_cast<size_t>(y) * static_cast<size_t>(rowSize), static_cast<size_t>(width) * 3);
        m_width = width;
        m_height = height;
        m_valid = true;
        m_lastError = RgbErrorNone;
        return true;
    } catch (...) {
        SetBufferSize(0);
        m_width = 0;
        m_height = 0;
        m_valid = false;
        m_lastError = RgbErrorBadPicture;
        return false;
    }
}

QImage TIS3Image::ToBitmap() const
{
    if (!HasPicture())
        throw EISource3(RgbErrorBadPicture);
    QImage result = RgbToImage(Pixels(), m_width, m_height, m_width * 3);
    if (result.isNull())
        throw EISource3(RgbGetLastError());
    return result;
}

void TIS3Image::Assign(const TIS3Image* other)
{
    if (!other || other == this)
        return;
    // Only the picture is taken over: progress handler, queued transforms and last error stay
    // those of this object.
    SetBufferSize(other->m_bufferSize);
    if (m_bufferSize > 0)
        std::memcpy(m_pixels.get(), other->m_pixels.get(), static_cast<size_t>(m_bufferSize));
    // Width and height go with the buffer: a buffer of another picture's size under the old
    // dimensions would send the next operation past its end.
    m_width = other->m_width;
    m_height = other->m_height;
    m_valid = other->m_valid;
}

void TIS3Image::SetProgressHandler(TImageProgressEvent handler) { m_onProgress = std::move(handler); }

bool TIS3Image::HasPicture() const
{
    // The size must match exactly, so 10 x 10 needs 300 bytes. SetBufferSize can change the buffer
    // alone, and this comparison keeps the operations from running on such a mismatch.
    return m_pixels && m_width > 0 && m_height > 0 &&
           static_cast<int64_t>(m_bufferSize) == static_cast<int64_t>(m_width) * m_height * 3;
}

TRgbProgressProc TIS3Image::ProgressRelay() const
{
    if (!m_onProgress)
        return {};
    // The relay carries its own copy of the handler: each call reports to the picture it runs on.
    return [handler = m_onProgress](int32_t done, int32_t total) -> bool {
        try {
            TImageProgress record;
            record.Percent = total > 0 ? static_cast<int32_t>(std::nearbyint(static_cast<double>(done) / total * 100.0)) : 0;
            record.Cancel = false;
            handler(record);
            return !record.Cancel;
        } catch (...) {
            // An exception from the handler counts as "go on" and never passes into the library.
            return true;
        }
    };
}

bool TIS3Image::RunInPlace(const std::function<bool(const TRgbProgressProc&)>& call)
{
    if (!HasPicture()) {
        m_lastError = RgbErrorBadPicture;
        return false;
    }
    const bool done = call(ProgressRelay());
    m_lastError = done ? RgbErrorNone : RgbGetLastError();
    return done;
}

bool TIS3Image::RunIntoSecondBuffer(const std::function<bool(uint8_t*, const TRgbProgressProc&)>& call)
{
    if (!HasPicture()) {
        m_lastError = RgbErrorBadPicture;
        return false;
    }
    std::unique_ptr<uint8_t[]> output;
    try {
        output = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(m_bufferSize));
    } catch (const std::bad_alloc&) {
        m_lastError = RgbErrorNoMemory;
        return false;
    }
    const bool done = call(output.get(), ProgressRelay());
    m_lastError = done ? RgbErrorNone : RgbGetLastError();
    // The old pixels are freed with `output` on return, so a pointer taken from Pixels() before
    // the call no longer holds.
    if (done)
        m_pixels.swap(output);
    return done;
}

} // namespace woc
