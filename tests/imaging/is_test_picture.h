#pragma once
// A small generated picture for the pixel-library tests: a colour gradient with a white bar, a dark
// disc, a green triangle and two red "eyes" (the rectangle EyeRect holds both).

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace woc::test {

constexpr int32_t PictureWidth = 64;
constexpr int32_t PictureHeight = 48;
inline const QRect EyeRect(14, 14, 36, 13);

inline std::vector<uint8_t> MakeTestPicture(int32_t width = PictureWidth, int32_t height = PictureHeight)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    auto inDisc = [](int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<uint8_t>(200 - (x + y) % 120);
            if (y >= 4 && y < 9 && x >= 6 && x < width - 6) {  // white bar
                p[0] = p[1] = p[2] = 250;
            }
            if (inDisc(x, y, width - 14, height - 12, 7)) {  // dark disc
                p[0] = 20;
                p[1] = 25;
                p[2] = 30;
            }
            if (y >= height - 14 && x >= 4 && x - 4 <= (y - (height - 14)) * 2 && x < 40) {  // green triangle
                p[0] = 40;
                p[1] = 190;
                p[2] = 60;
            }
            if (inDisc(x, y, 20, 20, 4) || inDisc(x, y, 44, 20, 4)) {  // red eyes
                p[0] = 215;
                p[1] = 35;
                p[2] = 45;
            }
        }
    return pixels;
}

// Bytes in which two pictures differ.
inline int64_t CountDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int64_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n + static_cast<int64_t>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

} // namespace woc::test
