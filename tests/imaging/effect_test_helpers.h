#pragma once
// Pictures and comparisons shared by the effect class, chain and library tests.

#include "imaging/pixlib/is_image_lib.h"

#include "is_test_picture.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace woc::test {

// The 64 x 48 test picture as a 24-bit bitmap.
inline QImage MakeTestBitmap(int32_t width = PictureWidth, int32_t height = PictureHeight)
{
    const std::vector<uint8_t> pixels = MakeTestPicture(width, height);
    return RgbToImage(pixels.data(), width, height, width * 3);
}

// The RGB bytes of a bitmap, rows without gap (alpha dropped).
inline std::vector<uint8_t> RgbBytes(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        bytes.insert(bytes.end(), rgb.constScanLine(y), rgb.constScanLine(y) + static_cast<size_t>(rgb.width()) * 3);
    return bytes;
}

inline bool SamePixels(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && RgbBytes(a) == RgbBytes(b);
}

} // namespace woc::test
