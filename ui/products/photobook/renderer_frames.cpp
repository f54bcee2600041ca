/*
 * Turns requests, answers and pictures into payload bytes and back, and wraps them in the shared
 * local frame format with this channel's size limit. The decoders check the payload's size before
 * they read from it, and report a mismatch as false or a null image. Numbers are little-endian at
 * fixed offsets, so an encoder and its decoder must change together.
 */
#include "ui/products/photobook/renderer_frames.h"

#include "foundation/net/local_frames.h"

#include <QtEndian>

#include <cstring>

namespace woc {

QByteArray EncodeRendererFrame(uint32_t code, const QByteArray& payload)
{
    return EncodeLocalFrame(code, payload);
}

bool TakeRendererFrame(QByteArray& buffer, uint32_t& code, QByteArray& payload, bool& bad)
{
    return TakeLocalFrame(buffer, kRendererFrameMax, code, payload, bad);
}

QByteArray EncodeRendererRequest(int64_t wParam, int64_t lParam)
{
    QByteArray payload(16, '\0');
    qToLittleEndian<int64_t>(wParam, payload.data());
    qToLittleEndian<int64_t>(lParam, payload.data() + 8);
    return payload;
}

bool DecodeRendererRequest(const QByteArray& payload, int64_t& wParam, int64_t& lParam)
{
    // On a mismatch both outputs keep the values the caller gave them.
    if (payload.size() != 16)
        return false;
    wParam = qFromLittleEndian<int64_t>(payload.constData());
    lParam = qFromLittleEndian<int64_t>(payload.constData() + 8);
    return true;
}

QByteArray EncodeRendererAnswer(int64_t result)
{
    QByteArray payload(8, '\0');
    qToLittleEndian<int64_t>(result, payload.data());
    return payload;
}

bool DecodeRendererAnswer(const QByteArray& payload, int64_t& result)
{
    if (payload.size() != 8)
        return false;
    result = qFromLittleEndian<int64_t>(payload.constData());
    return true;
}

QByteArray EncodeRendererPicture(const QImage& picture)
{
    // The empty result decodes to a null image, as it is shorter than the 8-byte header.
    if (picture.isNull() || picture.width() > kRendererMaxWidth || picture.height() > kRendererMaxHeight)
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray payload(8, '\0');
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(rgb.width()), payload.data());
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(rgb.height()), payload.data() + 4);
    const qsizetype row = qsizetype(rgb.width()) * 4;
    // Row by row, so the payload holds exactly width * 4 bytes per row whatever the image's own
    // line stride is. A picture of 385 x 280 takes 8 + 1540 * 280 = 431208 bytes.
    for (int y = 0; y < rgb.height(); ++y)
        payload.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), row);
    return payload;
}

QImage DecodeRendererPicture(const QByteArray& payload)
{
    if (payload.size() < 8)
        return {};
    const uint32_t width = qFromLittleEndian<uint32_t>(payload.constData());
    const uint32_t height = qFromLittleEndian<uint32_t>(payload.constData() + 4);
    // Checked before the size is computed: within the limits the pixel data is at most 8294400
    // bytes, so the product below cannot overflow.
    if (width == 0 || height == 0 || width > uint32_t(kRendererMaxWidth) || height > uint32_t(kRendererMaxHeight))
        return {};
    const qsizetype row = qsizetype(width) * 4;
    if (payload.size() != 8 + row * qsizetype(height))
        return {};
    QImage picture(int(width), int(height), QImage::Format_RGB32);
    // QImage is null when its memory could not be allocated.
    if (picture.isNull())
        return {};
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(int(y)), payload.constData() + 8 + row * qsizetype(y), size_t(row));
    return picture;
}

} // namespace woc
