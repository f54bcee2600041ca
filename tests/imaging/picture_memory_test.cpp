// Pictures from NewPicture behave as QImage's own do: the same line length, pixels written and
// read back, painted the same, copies independent of each other, and the memory alive as long as
// any copy holds it. Big ones start on a 2 MB boundary (what lets the system back them with
// large pages). The memory of a big picture that went serves the next one of about its size,
// and goes back to the system when nothing takes it.

#include "imaging/formats/picture_memory.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace woc {
namespace {

constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

// A scene with smooth gradients, text-free shapes and a scaled picture, painted the same way into
// any target.
void PaintScene(QImage& target)
{
    QImage source(97, 61, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 2, y * 4, (x * y) % 256));
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient gradient(0, 0, target.width(), target.height());
    gradient.setColorAt(0, QColor(10, 80, 200, 220));
    gradient.setColorAt(1, QColor(250, 190, 30, 120));
    painter.fillRect(target.rect(), gradient);
    painter.drawImage(QRectF(13.5, 7.25, target.width() * 0.6, target.height() * 0.7), source,
                      QRectF(3, 2, 80, 50));
    painter.setBrush(QColor(255, 255, 255, 128));
    painter.drawEllipse(QRectF(target.width() * 0.4, target.height() * 0.3, target.width() * 0.5, 40.5));
}

bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.bytesPerLine() != b.bytesPerLine())
        return false;
    // The pixels only: what pads a line to whole words is never written.
    const size_t used = size_t(a.width()) * size_t(a.depth()) / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), used) != 0)
            return false;
    return true;
}

TEST(PictureMemoryTest, PicturesPaintAsQImagesOwnDo)
{
    struct TCase {
        int Width;
        int Height;
        QImage::Format Format;
        bool Big;
    };
    const TCase cases[] = {
        {200, 100, QImage::Format_RGB32, false},
        {2100, 1300, QImage::Format_RGB32, true},
        {2100, 1300, QImage::Format_ARGB32_Premultiplied, true},
        {1999, 1301, QImage::Format_RGB888, true},   // lines padded to whole words
        {3001, 900, QImage::Format_Grayscale8, false},
        {4001, 1100, QImage::Format_Grayscale8, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " format " << int(c.Format));
        QImage picture = NewPicture(c.Width, c.Height, c.Format);
        QImage plain(c.Width, c.Height, c.Format);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), plain.size());
        EXPECT_EQ(picture.format(), plain.format());
        EXPECT_EQ(picture.bytesPerLine(), plain.bytesPerLine());
        if (c.Big)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(picture.constBits()) % kLargePage, 0u);
        picture.fill(Qt::white);
        plain.fill(Qt::white);
        PaintScene(picture);
        PaintScene(plain);
        EXPECT_TRUE(SamePixels(picture, plain));
        const QImage::Format other =
            c.Format == QImage::Format_RGB888 ? QImage::Format_RGB32 : QImage::Format_RGB888;
        EXPECT_TRUE(SamePixels(picture.convertToFormat(other), plain.convertToFormat(other)));
    }
}

TEST(PictureMemoryTest, CopiesAreIndependentAndKeepThePixels)
{
    QImage survivor;
    QImage written;
    {
        QImage picture = NewPicture(2048, 1024, QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        picture.fill(qRgb(1, 2, 3));
        survivor = picture;   // shares the pixels
        written = picture;
        written.setPixel(5, 7, qRgb(200, 100, 50));   // detaches
        EXPECT_EQ(picture.pixel(5, 7), qRgb(1, 2, 3));
        picture.setPixel(9, 9, qRgb(4, 5, 6));   // detaches from the survivor
        EXPECT_EQ(survivor.pixel(9, 9), qRgb(1, 2, 3));
    }
    // The first picture is gone; its mapping lives on for the copy that shares it.
    EXPECT_EQ(survivor.pixel(2047, 1023), qRgb(1, 2, 3));
    EXPECT_EQ(written.pixel(5, 7), qRgb(200, 100, 50));
    EXPECT_EQ(written.pixel(0, 0), qRgb(1, 2, 3));
    // In place, as the renderers convert their pictures.
    survivor.convertTo(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(survivor.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(survivor.pixel(100, 100), qRgb(1, 2, 3));
}

TEST(PictureMemoryTest, EmptyOrInvalidAsksGiveNull)
{
    EXPECT_TRUE(NewPicture(0, 10, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(NewPicture(10, -1, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(NewPicture(10, 10, QImage::Format_Invalid).isNull());
    // Formats with a colour table stay QImage's own, with their table.
    const QImage indexed = NewPicture(3000, 2000, QImage::Format_Indexed8);
    EXPECT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed.size(), QSize(3000, 2000));
}

TEST(PictureMemoryTest, MemoryOfAPictureThatWentServesTheNextOfItsSize)
{
    const uchar* first = nullptr;
    {
        QImage picture = NewPicture(3000, 2000, QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        picture.fill(qRgb(9, 8, 7));
        first = picture.constBits();
    }
    // A far smaller picture does not take it: it would hold twice its memory.
    QImage small = NewPicture(1200, 1000, QImage::Format_RGB32);
    ASSERT_FALSE(small.isNull());
    EXPECT_NE(small.constBits(), first);
    // One of about the size does; whatever it holds is written before it is read, as with
    // QImage's own uninitialised pixels.
    QImage next = NewPicture(2990, 2000, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(next.isNull());
    EXPECT_EQ(next.constBits(), first);
    next.fill(Qt::transparent);
    EXPECT_EQ(next.pixel(2989, 1999), 0u);
    // A copy that shares it keeps it from being handed out again.
    const QImage sharer = next;
    next = QImage();
    const QImage third = NewPicture(3000, 2000, QImage::Format_RGB32);
    EXPECT_NE(third.constBits(), first);
    EXPECT_EQ(sharer.pixel(0, 0), 0u);
}

TEST(PictureMemoryTest, KeptMemoryGoesBackToTheSystemWhenNothingTakesIt)
{
    uchar* base = nullptr;
    {
        QImage picture = NewPicture(2500, 2500, QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        base = picture.bits();
    }
    // msync fails with ENOMEM on a range that is not mapped.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Given back after a moment of no use: waited for, with room for a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (msync(base, page, MS_ASYNC) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(msync(base, page, MS_ASYNC), 0);
    EXPECT_EQ(errno, ENOMEM);
}

} // namespace
} // namespace woc
