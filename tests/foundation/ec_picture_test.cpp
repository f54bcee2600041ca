/*
 * Checks decoding of pictures from memory and the blending of PNGs onto 24-bit canvases and
 * painters. Test images are either encoded by Qt through SavePNG or assembled by MakePNG when a
 * certain colour type or tRNS chunk is needed. The drawing tests load such bytes into
 * TPNGObjectEx, draw onto a target with known contents and compare the resulting bytes, for
 * partial alpha against the separate Blend formula. Refused operations throw, and RaisedMessage
 * turns the exception into text that can be compared. The last test covers TECPicture, which picks
 * its graphic kind from the data's first bytes.
 */
#include "foundation/resources/ec_picture.h"

#include "png_builder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <string>

namespace woc {
namespace {

using test::MakePNG;

// The blend of one colour byte, written out independently of the code under test.
uint8_t Blend(int s, int a, int d)
{
    // Dividing by 256 would darken the result without the added 255, which makes both ends exact.
    // For s = 200 and a = 255 the sum is 51255 and gives 200; without it, 51000 would give 199.
    // The largest sum, 65280, gives 255, so the result fits a byte.
    return uint8_t((s * a + 255 + (255 - a) * d) / 256);
}

// A failed save is reported but doesn't stop the helper, so the caller then gets whatever was
// written, possibly nothing.
QByteArray SavePNG(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return data;
}

// 256 x 3 RGBA pixels: alpha = column, colours varying by row and column.
QImage MakeAlphaRamp()
{
    // ARGB32 stores colours not multiplied by alpha, so they survive even where alpha is 0. With
    // 256 columns each possible alpha value occurs once per row.
    QImage image(256, 3, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7 + y * 31) & 0xFF, (x * 3 + 90) & 0xFF, (255 - x + y * 50) & 0xFF, x));
    }
    return image;
}

// Gives the target varied but repeatable contents, so a wrong weight for the old pixel shows up.
// Only the three bytes per pixel are written, not the padding at the row's end.
void FillCanvas(TMemCanvas& canvas)
{
    for (int y = 0; y < canvas.Height(); ++y) {
        uint8_t* line = canvas.ScanLine(y);
        for (int i = 0; i < canvas.Width() * 3; ++i)
            line[i] = uint8_t((i * 13 + y * 71) & 0xFF);
    }
}

// Returns an empty string when nothing was thrown, so a missing exception fails the comparison
// with the expected message.
std::string RaisedMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(MemCanvas, RowsArePaddedToWholeWordsTopDownInBlueGreenRed)
{
    for (int width : {1, 2, 3, 4, 5, 13}) {
        TMemCanvas canvas(width, 2);
        // Rows are rounded up to four bytes: width 3 needs 9 bytes and gets 12, width 5 needs 15
        // and gets 16.
        EXPECT_EQ(canvas.Stride(), ((width * 24 + 31) / 32) * 4) << width;
        EXPECT_EQ(canvas.ScanLine(1) - canvas.ScanLine(0), canvas.Stride());
        // For width 1 this address lies in the row's padding; it is only computed, not read.
        EXPECT_EQ(canvas.PixelAddress(1, 1), canvas.ScanLine(1) + 3);
    }
    TMemCanvas canvas(2, 2);
    {
        // The inner block ends the painter before the pixel bytes are read.
        QPainter painter(&canvas.Image());
        painter.fillRect(0, 0, 1, 1, QColor(10, 20, 30));
    }
    const uint8_t* pixel = canvas.PixelAddress(0, 0);
    EXPECT_EQ(pixel[0], 30); // blue
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(pixel[2], 10); // red
}

TEST(MemCanvas, SetSizeKeepsPixelsOnlyForTheSameSize)
{
    TMemCanvas canvas(3, 3);
    canvas.PixelAddress(1, 1)[0] = 77;
    const uint8_t* before = canvas.Bits();
    canvas.SetSize(3, 3);
    // The same size must keep the very same buffer, not just equal pixels.
    EXPECT_EQ(canvas.Bits(), before);
    EXPECT_EQ(canvas.PixelAddress(1, 1)[0], 77);
    canvas.SetSize(4, 3);
    EXPECT_EQ(canvas.Width(), 4);
    // Negative sizes count as 0, and an empty canvas has no pixel memory.
    canvas.SetSize(-5, -1);
    EXPECT_EQ(canvas.Width(), 0);
    EXPECT_EQ(canvas.Height(), 0);
    EXPECT_EQ(canvas.Bits(), nullptr);
    // This would take 600000 bytes per row and 120 billion in all, more than a 32-bit size can
    // hold; the request must end in an exception.
    EXPECT_EQ(RaisedMessage([&] { canvas.SetSize(200000, 200000); }), "Out of memory");
}

TEST(PNGObjectEx, BlendFollowsTheIntegerFormulaForEveryAlpha)
{
    TPNGObjectEx png;
    ASSERT_TRUE(png.LoadFromData(SavePNG(MakeAlphaRamp())));
    // The formula only applies to partial transparency with colour type 6 (RGBA), so the test
    // stops here if the encoder wrote something else.
    ASSERT_EQ(png.TransparencyMode(), TPNGTransparency::Partial);
    ASSERT_EQ(png.ColorType(), 6);

    TMemCanvas canvas(256, 3);
    FillCanvas(canvas);
    // Blending overwrites the canvas in place, so the old pixels are kept for the formula. Equal
    // sizes mean equal strides, which lets one memcpy take all three rows.
    TMemCanvas before(256, 3);
    std::memcpy(before.Bits(), canvas.Bits(), size_t(canvas.Stride()) * 3);
    png.DrawBlendedOnCanvas(canvas, QRect(0, 0, 256, 3), 0, 0);

    const QImage source = MakeAlphaRamp();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            const QRgb s = source.pixel(x, y);
            const uint8_t* d0 = before.PixelAddress(x, y);
            const uint8_t* d1 = canvas.PixelAddress(x, y);
            // The column number doubles as the alpha value, as the ramp was built that way.
            ASSERT_EQ(d1[0], Blend(qBlue(s), x, d0[0])) << x << "," << y;
            ASSERT_EQ(d1[1], Blend(qGreen(s), x, d0[1])) << x << "," << y;
            ASSERT_EQ(d1[2], Blend(qRed(s), x, d0[2])) << x << "," << y;
            if (x == 0) {
                ASSERT_EQ(d1[0], d0[0]); // alpha 0 keeps the target
            }
            if (x == 255) {
                ASSERT_EQ(d1[2], qRed(s)); // alpha 255 gives the source
            }
        }
    }
}

TEST(PNGObjectEx, ClippingMovesSourceAndDestination)
{
    // 4 x 1 fully opaque pixels with red = 10, 20, 30, 40.
    QImage image(4, 1, QImage::Format_ARGB32);
    // Full alpha makes the drawn red equal the source red, so each number in a result names its
    // source column.
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, qRgba(10 * (x + 1), 0, 0, 255));
    TPNGObjectEx png;
    ASSERT_TRUE(png.LoadFromData(SavePNG(image)));

    const auto redRow = [](TMemCanvas& canvas) {
        std::vector<int> reds;
        for (int x = 0; x < canvas.Width(); ++x)
            reds.push_back(canvas.PixelAddress(x, 0)[2]);
        return reds;
    };
    struct TCase {
        QRect Destination;
        int SourceLeft;
        std::vector<int> Expected;
    };
    // Each expected list is the red value of the six canvas columns. With the left edge at -1,
    // source column 0 falls off and columns 1 to 3 land on 0 to 2, giving 20, 30, 40. With source
    // left -2, drawing starts at column 2 and the width of 4 leaves room for only 10 and 20.
    const std::vector<TCase> cases = {
        // Wider than what is left of the PNG from source left: only two columns.
        {QRect(0, 0, 10, 1), 2, {30, 40, 0, 0, 0, 0}},
        // A negative destination edge skips the first source columns.
        {QRect(-1, 0, 4, 1), 0, {20, 30, 40, 0, 0, 0}},
        // A negative source left moves the destination right.
        {QRect(0, 0, 4, 1), -2, {0, 0, 10, 20, 0, 0}},
        // Past the canvas's right edge nothing is written outside it.
        {QRect(4, 0, 4, 1), 0, {0, 0, 0, 0, 10, 20}},
        {QRect(7, 0, 4, 1), 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        TMemCanvas canvas(6, 1);
        // Cleared first, so a 0 in the result means the column was not drawn.
        std::memset(canvas.Bits(), 0, size_t(canvas.Stride()));
        png.DrawBlendedOnCanvas(canvas, c.Destination, 0, c.SourceLeft);
        EXPECT_EQ(redRow(canvas), c.Expected) << c.Destination.x() << " " << c.SourceLeft;
    }
}

TEST(PNGObjectEx, PainterOnAnImageBlendsExactlyAsTheCanvas)
{
    TPNGObjectEx png;
    ASSERT_TRUE(png.LoadFromData(SavePNG(MakeAlphaRamp())));
    TMemCanvas canvas(300, 5);
    FillCanvas(canvas);
    // Taken before the first drawing, so both targets start from the same pixels.
    QImage target = canvas.Image().convertToFormat(QImage::Format_RGB32);

    png.DrawBlendedOnCanvas(canvas, QRect(10, 1, 256, 3), 0, 0);
    {
        QPainter painter(&target);
        // The shift of 4 and the rectangle's left edge of 6 add up to the 10 used on the canvas,
        // so the painter's translation must be respected.
        painter.translate(4, 0);
        png.DrawBlended(painter, QRect(6, 1, 256, 3), 0, 0);
    }
    EXPECT_EQ(target, canvas.Image().convertToFormat(QImage::Format_RGB32));
}

TEST(PNGObjectEx, OpaquePNGIsCopiedAndUnsupportedFormsRaise)
{
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(qRgb(1, 2, 3));
    TPNGObjectEx png;
    ASSERT_TRUE(png.LoadFromData(SavePNG(opaque)));
    EXPECT_EQ(png.TransparencyMode(), TPNGTransparency::None);
    TMemCanvas canvas(2, 2);
    // A fill of 200 differs from the source colour, so leftover target pixels would be noticed.
    std::memset(canvas.Bits(), 200, size_t(canvas.Stride()) * 2);
    png.DrawBlendedOnCanvas(canvas, QRect(0, 0, 2, 2), 0, 0);
    EXPECT_EQ(canvas.PixelAddress(1, 1)[0], 3);
    EXPECT_EQ(canvas.PixelAddress(1, 1)[2], 1);

    const std::string bitwise = "PNGObjectEx doesn´t support bitwise transparency";
    const std::string trueColor = "PNGObjectEx supports only true color alphatransparency";
    struct TCase {
        const char* Name;
        QByteArray Data;
        TPNGTransparency Mode;
        std::string Message;
    };
    // Serves both as two RGB pixels and as a palette of two colours.
    const QByteArray rgb("\x10\x20\x30\x40\x50\x60", 6);
    // A tRNS chunk on RGB or grey names one transparent colour and counts as Bit, and so does a
    // palette whose alphas are only 0 and 255. A palette alpha of 0x80 makes it Partial, as does
    // grey with an alpha channel. The message follows the mode, and each form loads without error:
    // only drawing is refused.
    const std::vector<TCase> cases = {
        {"rgb+tRNS", MakePNG(2, 1, 2, rgb, {{"tRNS", QByteArray("\x00\x10\x00\x20\x00\x30", 6)}}),
         TPNGTransparency::Bit, bitwise},
        {"grey+tRNS", MakePNG(2, 1, 0, QByteArray("\x05\x09", 2), {{"tRNS", QByteArray("\x00\x05", 2)}}),
         TPNGTransparency::Bit, bitwise},
        {"palette 0/255", MakePNG(2, 1, 3, QByteArray("\x00\x01", 2), {{"PLTE", rgb}, {"tRNS", QByteArray("\x00\xFF", 2)}}),
         TPNGTransparency::Bit, bitwise},
        {"grey+alpha", MakePNG(2, 1, 4, QByteArray("\x10\x80\x20\xFF", 4)), TPNGTransparency::Partial, trueColor},
        {"palette partial", MakePNG(2, 1, 3, QByteArray("\x00\x01", 2), {{"PLTE", rgb}, {"tRNS", QByteArray("\x80", 1)}}),
         TPNGTransparency::Partial, trueColor},
    };
    for (const TCase& c : cases) {
        TPNGObjectEx form;
        ASSERT_TRUE(form.LoadFromData(c.Data)) << c.Name;
        EXPECT_EQ(form.TransparencyMode(), c.Mode) << c.Name;
        EXPECT_EQ(RaisedMessage([&] { form.DrawBlendedOnCanvas(canvas, QRect(0, 0, 2, 1), 0, 0); }), c.Message)
            << c.Name;
        QImage image(2, 2, QImage::Format_RGB32);
        QPainter painter(&image);
        // Drawing through a painter must refuse with the same message as drawing on the canvas.
        EXPECT_EQ(RaisedMessage([&] { form.DrawBlended(painter, QRect(0, 0, 2, 1), 0, 0); }), c.Message) << c.Name;
    }

    // An image without header draws nothing and raises nothing.
    TPNGObjectEx empty;
    EXPECT_FALSE(empty.LoadFromData("not a png"));
    EXPECT_NO_THROW(empty.DrawBlendedOnCanvas(canvas, QRect(0, 0, 2, 2), 0, 0));
}

TEST(PNGObjectEx, OpaqueCopySetsEveryAlphaTo255)
{
    TPNGObjectEx png;
    ASSERT_TRUE(png.LoadFromData(SavePNG(MakeAlphaRamp())));
    const TPNGObjectEx copy = png.OpaqueCopy();
    // Steps of 17 run from 0 to 255 and hit both ends, so fully transparent pixels are included.
    for (int x = 0; x < 256; x += 17)
        EXPECT_EQ(qAlpha(copy.Image().pixel(x, 1)), 255);
    EXPECT_EQ(qRed(copy.Image().pixel(3, 1)), qRed(png.Image().pixel(3, 1)));
    EXPECT_EQ(qAlpha(png.Image().pixel(3, 1)), 3); // the original stays
}

// The kind is settled by the leading bytes even if decoding then fails: a broken PNG is still of
// kind PNG, and unknown data falls back to Bitmap. In both cases HasGraphic is true while IsEmpty
// is true as well; without any load, HasGraphic is false.
TEST(ECPicture, KindFollowsTheFirstBytes)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(50, 100, 150));
    const auto encode = [&image](const char* format) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format));
        return data;
    };
    struct TCase {
        const char* Name;
        QByteArray Data;
        TECGraphicKind Kind;
        bool Empty;
    };
    const std::vector<TCase> cases = {
        {"jpeg", encode("JPEG"), TECGraphicKind::JPEG, false},
        {"png", encode("PNG"), TECGraphicKind::PNG, false},
        {"bmp", encode("BMP"), TECGraphicKind::Bitmap, false},
        {"unknown", QByteArray("GIF-ish garbage bytes"), TECGraphicKind::Bitmap, true},
        {"broken png", QByteArray("\x89PNGxxxx", 8), TECGraphicKind::PNG, true},
    };
    for (const TCase& c : cases) {
        QBuffer stream;
        // QBuffer takes new data only while closed, so this comes before open.
        stream.setData(c.Data);
        stream.open(QIODevice::ReadOnly);
        TECPicture picture;
        picture.LoadFromStream(&stream);
        EXPECT_EQ(picture.Kind(), c.Kind) << c.Name;
        EXPECT_EQ(picture.IsEmpty(), c.Empty) << c.Name;
        EXPECT_TRUE(picture.HasGraphic()) << c.Name;
        // Only the size is compared, as JPEG is lossy and need not give back the exact colours.
        if (!c.Empty) {
            EXPECT_EQ(picture.Width(), 3) << c.Name;
            EXPECT_EQ(picture.Height(), 2) << c.Name;
        }
    }
    TECPicture none;
    EXPECT_FALSE(none.HasGraphic());
    EXPECT_TRUE(none.IsEmpty());
}

} // namespace
} // namespace woc
