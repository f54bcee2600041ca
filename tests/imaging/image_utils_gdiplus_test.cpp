/*
 * Checks the TImageUtilsGDIPlus operations on generated pictures: conversion, resizing, cropping,
 * rotation, straightening of a tilted selection, masking and nine-piece resizing. Inputs are built
 * so that a pixel's colour tells where it came from, through a gradient, two coloured halves or
 * nine coloured pieces, and the tests read the geometry back from a few probes. Failures show up
 * in three ways that callers must tell apart: a thrown EWOCException, a filled TWOCError, or a
 * null image. CatchWoc turns the first kind into a value whose code, tag and detail can be
 * compared. The debug canvas is state shared by the whole class, so the test that sets it also
 * clears it.
 */
#include "imaging/files/image_utils_gdiplus.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <numbers>

namespace woc {
namespace {

using Ops = TImageUtilsGDIPlus;

// Red and blue differ by 200 in two channels and green is 180 or more away from both in its own,
// so Near with its tolerance of 40 cannot mistake one for another.
const QRgb kRed = qRgb(220, 20, 20);
const QRgb kBlue = qRgb(20, 20, 220);
const QRgb kGreen = qRgb(20, 200, 20);

QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Every pixel different.
QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // Red holds the column and green the row, so a pixel's colour gives its source position. Both
    // wrap after 256, which makes the colours distinct up to 256 x 256.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

// Compares channel by channel, because smoothing and interpolation shift colours slightly and
// exact equality would fail after a rotation.
bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Runs the call and hands back a copy of the EWOCException it throws, so that a test can check
// code, tag and detail one by one. Exceptions of other types pass through to the test framework.
EWOCException CatchWoc(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EWOCException& e) {
        return e;
    }
    // ADD_FAILURE marks the test as failed without leaving the function; the fatal macros need a
    // void function. The error with code 0 returned next lets the caller's checks run on.
    ADD_FAILURE() << "no EWOCException";
    return EWOCException(MakeWOCError(0, {}));
}

// ---------------------------------------------------------------------------------------------
// Conversions and quality

TEST(BitmapConversion, ToGdiPlusIgnoresAlphaAndKeepsTheRequestedFormat)
{
    // The pixels are fully transparent but still carry a colour. The colour must come out opaque;
    // blending over a background would lose it.
    QImage argb(4, 3, QImage::Format_ARGB32);
    argb.fill(qRgba(200, 10, 10, 0));
    const QImage rgb32 = Ops::BitmapToGDIPlus(argb, QImage::Format_RGB32, true);
    ASSERT_EQ(rgb32.format(), QImage::Format_RGB32);
    EXPECT_EQ(rgb32.size(), QSize(4, 3));
    EXPECT_EQ(rgb32.pixel(2, 1), qRgb(200, 10, 10));

    const QImage rgb24 = Ops::BitmapToGDIPlus(Gradient(5, 4), QImage::Format_RGB888, true);
    EXPECT_EQ(rgb24.format(), QImage::Format_RGB888);
    EXPECT_EQ(rgb24.pixel(3, 2), Gradient(5, 4).pixel(3, 2));

    EXPECT_TRUE(Ops::BitmapToGDIPlus(QImage(), QImage::Format_RGB32, true).isNull());
}

TEST(BitmapConversion, FromGdiPlusDrawsOverWhiteIntoRgb32)
{
    // The opposite of the conversion above: here alpha counts, so the transparent black pixel
    // turns white and the opaque blue one stays.
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(0, 0, 0, 0));
    argb.setPixel(1, 0, qRgba(0, 0, 255, 255));
    const QImage bitmap = Ops::GPBitmapToBitmap(argb);
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_TRUE(Ops::GPBitmapToBitmap(QImage()).isNull());
}

TEST(BitmapConversion, OpaqueBitmapsPassWithoutCopiesAndCarryNoMetadataOfTheirSource)
{
    // The painter route (a new bitmap, the source drawn into it) is the reference.
    const auto drawn = [](const QImage& source, QImage::Format format) {
        QImage target(source.size(), format);
        target.fill(Qt::white);
        // The temporary painter is destroyed at the end of this statement, which finishes the
        // drawing before the image is returned.
        QPainter(&target).drawImage(QPoint(0, 0), source);
        return target;
    };
    const QImage photo = Gradient(37, 23);
    ASSERT_EQ(photo.format(), QImage::Format_RGB32);
    const QImage shared = Ops::BitmapToGDIPlus(photo, QImage::Format_RGB32, true);
    // constBits() does not detach a shared QImage, as bits() would, so equal pointers prove that
    // both use one buffer.
    EXPECT_EQ(shared.constBits(), photo.constBits()) << "an opaque 32-bit bitmap is not copied";
    EXPECT_EQ(shared, drawn(photo, QImage::Format_RGB32));
    // Sharing is harmless only because QImage copies on write: setPixel first gives this image a
    // buffer of its own, and the photo keeps its pixel.
    QImage written = shared;
    written.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_EQ(photo.pixel(0, 0), Gradient(37, 23).pixel(0, 0)) << "a writer gets its own copy";
    EXPECT_EQ(Ops::GPBitmapToBitmap(photo).constBits(), photo.constBits());

    // A bitmap with a resolution or text of its own is converted into a new bitmap, as before.
    QImage tagged = photo.copy();
    // Resolution and text belong to the image data, so handing out the shared buffer would pass
    // them on. Such a bitmap therefore has to take the copying route.
    tagged.setDotsPerMeterX(11811);
    tagged.setText(QStringLiteral("Comment"), QStringLiteral("kept out"));
    const QImage fresh = Ops::BitmapToGDIPlus(tagged, QImage::Format_RGB32, true);
    EXPECT_EQ(fresh, photo);
    // The expected value is read from a new image instead of being written as a number, because it
    // is Qt's default.
    EXPECT_EQ(fresh.dotsPerMeterX(), QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX());
    EXPECT_TRUE(fresh.textKeys().isEmpty());
    const QImage back = Ops::GPBitmapToBitmap(tagged);
    EXPECT_EQ(back, photo);
    EXPECT_TRUE(back.textKeys().isEmpty());

    // Formats without alpha: one conversion, the pixels of the drawing.
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_RGB16}) {
        SCOPED_TRACE(int(format));
        // Greyscale and 16-bit formats lose colour here, so the reference is drawn from this
        // converted source and not from the photo.
        const QImage source = photo.convertToFormat(format);
        EXPECT_EQ(Ops::GPBitmapToBitmap(source), drawn(source, QImage::Format_RGB32));
        EXPECT_EQ(Ops::BitmapToGDIPlus(source, QImage::Format_RGB32, true), drawn(source, QImage::Format_RGB32));
    }
}

TEST(BitmapConversion, DrawQualityNeedsAnActiveSurface)
{
    // This painter was never begun on a device. The error is tagged with the failing step,
    // SetInterpolationMode, and not with the name of the method called.
    QPainter idle;
    const EWOCException e = CatchWoc([&] { Ops::SetDrawQuality(idle, true); });
    EXPECT_EQ(e.Code(), 611);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("SetInterpolationMode"));

    QImage image = Filled(2, 2, kRed);
    QPainter active(&image);
    // Smooth scaling is switched on even when high quality is not asked for.
    Ops::SetDrawQuality(active, false);
    EXPECT_TRUE(active.testRenderHint(QPainter::SmoothPixmapTransform));
}

// ---------------------------------------------------------------------------------------------
// Resizing and cropping

TEST(BitmapResize, ResizedCopyIsArgbOfTheSize)
{
    // The result has an alpha channel at either quality, although the source is RGB32.
    for (bool highQuality : {false, true}) {
        const QImage resized = Ops::GetResizedBitmap(Gradient(40, 30), 20, 15, highQuality);
        EXPECT_EQ(resized.format(), QImage::Format_ARGB32);
        EXPECT_EQ(resized.size(), QSize(20, 15));
    }
    // One colour in, one colour out is no error.
    EXPECT_EQ(Ops::GetResizedBitmap(Filled(40, 30, kRed), 1, 1, true).pixel(0, 0), kRed);
}

TEST(BitmapResize, FailuresRaiseCode600)
{
    // Each row fails at a different stage: the check of the finished picture, the creation of a
    // target without width, and the drawing of a null source. The code and tag are the same, so
    // only the detail tells them apart.
    const struct {
        QImage Source;
        int Width, Height;
        const char* Detail;
    } cases[] = {
        // A picture of several colours that comes out of one colour.
        {Gradient(40, 30), 1, 1, "Irregular error at drawing image while resizing (GDI-Status=Ok, bitmap turned Iso )"},
        {Gradient(40, 30), 0, 10,
         "Error at creating GPBitmap (Bitmap) while resizing (InvalidParameter) or Graphics (InvalidParameter)"},
        {QImage(), 10, 10, "Error at drawing image while resizing (Result=InvalidParameter)"},
    };
    for (const auto& c : cases) {
        // The lambda delays the call until CatchWoc is inside its try block.
        const EWOCException e = CatchWoc([&] { Ops::GetResizedBitmap(c.Source, c.Width, c.Height, false); });
        EXPECT_EQ(e.Code(), 600);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("GetResizedBitmap"));
        EXPECT_TRUE(e.Error().Detail.contains(c.Detail)) << e.Error().Detail.toStdString();
    }
}

TEST(BitmapResize, ReplaceKeepsTheImageOfTheSameSizeAndRecordsFailures)
{
    QImage image = Gradient(40, 30);
    const qint64 key = image.cacheKey();
    // The old code 5 must be gone after a success, so the method has to reset the error even when
    // it has nothing to resize.
    TWOCError error = MakeWOCError(5, "old");
    Ops::ReplaceBitmapByResizedVersion(image, 40, 30, true, true, error);
    EXPECT_EQ(image.cacheKey(), key);
    EXPECT_EQ(error.Code, 0);

    Ops::ReplaceBitmapByResizedVersion(image, 20, 15, true, true, error);
    EXPECT_EQ(image.size(), QSize(20, 15));
    EXPECT_EQ(error.Code, 0);

    QImage multi = Gradient(40, 30);
    // A gradient shrunk to one pixel counts as a failed resize. The error is recorded, not thrown,
    // and the image is replaced only after success.
    Ops::ReplaceBitmapByResizedVersion(multi, 1, 1, false, true, error);
    EXPECT_EQ(error.Code, 600);
    EXPECT_EQ(multi.size(), QSize(40, 30));   // left as it was

    QImage none;
    // With the fifth argument true, a null image fails with 613 and the tag Width. With false the
    // failure carries 600, the code that GetResizedBitmap raises.
    Ops::ReplaceBitmapByResizedVersion(none, 10, 10, false, true, error);
    EXPECT_EQ(error.Code, 613);
    EXPECT_EQ(error.SourceTag, QByteArray("Width"));
    Ops::ReplaceBitmapByResizedVersion(none, 10, 10, false, false, error);
    EXPECT_EQ(error.Code, 600);
}

TEST(BitmapCrop, CropsOneToOneAndDetectsBlankResults)
{
    const QImage source = Gradient(100, 80);
    const QImage crop = Ops::GetCroppedBitmap(source, 10, 20, 30, 40);
    ASSERT_EQ(crop.size(), QSize(30, 40));
    EXPECT_EQ(crop.format(), QImage::Format_ARGB32);
    // Crop pixel p is source pixel p + (10, 20), so the last one, (29, 39), comes from (39, 59).
    // Exact equality shows that nothing was scaled or smoothed.
    for (const QPoint p : {QPoint(0, 0), QPoint(29, 39), QPoint(13, 7)})
        EXPECT_EQ(crop.pixel(p), source.pixel(p + QPoint(10, 20)));

    // A one-colour region of a picture of many colours is fine.
    QImage halves = Filled(100, 80, kRed);
    // The crop of columns 0 to 39 lies wholly in the red half. Cropping must accept that, whereas
    // resizing treats a result of one colour from a picture of many as an error.
    QPainter(&halves).fillRect(50, 0, 50, 80, QColor(kBlue));
    EXPECT_EQ(Ops::GetCroppedBitmap(halves, 0, 0, 40, 40).pixel(5, 5), kRed);

    TWOCError error;
    QImage none;
    // The replacing form reports through the error parameter and does not throw. Without a file
    // name, the wide detail holds a fixed text.
    Ops::ReplaceBitmapByCroppedVersion(none, 0, 0, 10, 10, error);
    EXPECT_EQ(error.Code, 601);
    EXPECT_EQ(error.WideDetail, QStringLiteral("no file name"));
    EXPECT_TRUE(error.Detail.contains("Error at drawing the image while cropping (Result=InvalidParameter)"));

    QImage image = source;
    Ops::ReplaceBitmapByCroppedVersion(image, 5, 5, 10, 10, error);
    EXPECT_EQ(error.Code, 0);
    EXPECT_EQ(image.size(), QSize(10, 10));
}

// ---------------------------------------------------------------------------------------------
// Rotation

TEST(BitmapRotate, CanvasGrowsToHoldTheTurnedPicture)
{
    TImageUtilsGDIPlus utils;
    // The canvas is the bounding box of the turned picture, rounded to whole pixels. At 30 degrees
    // the width is 400 * cos + 300 * sin = 346.4 + 150 = 496.4, so 496, and the height is 200 +
    // 259.8 = 459.8, so 460.
    const struct {
        double Angle;
        QSize Expected;
    } cases[] = {
        {30, QSize(496, 460)}, {90, QSize(300, 400)}, {-90, QSize(300, 400)},
        {0, QSize(400, 300)},  {180, QSize(400, 300)}, {45, QSize(495, 495)},
    };
    const QImage source = Filled(400, 300, kRed);
    for (const auto& c : cases) {
        const QImage rotated = utils.RotateBitmap(source, 0xFFFFFF, c.Angle);
        EXPECT_EQ(rotated.size(), c.Expected) << c.Angle;
        EXPECT_EQ(rotated.format(), QImage::Format_RGB32);
    }
}

TEST(BitmapRotate, PositiveAnglesTurnClockwiseOnOpaqueBackground)
{
    TImageUtilsGDIPlus utils;
    QImage source = Filled(400, 300, kRed);
    // Two colours side by side reveal the direction: a clockwise quarter turn brings the left half
    // to the top, a counter-clockwise one would bring it to the bottom.
    QPainter(&source).fillRect(200, 0, 200, 300, QColor(kGreen));
    const QImage turned = utils.RotateBitmap(source, 0x0000FF, 90);
    ASSERT_EQ(turned.size(), QSize(300, 400));
    EXPECT_TRUE(Near(turned.pixel(150, 50), kRed));     // the left half went to the top
    EXPECT_TRUE(Near(turned.pixel(150, 350), kGreen));

    // The background's bytes are red, green and blue as they stand: 0x0000FF is blue.
    const QImage tilted = utils.RotateBitmap(source, 0x0000FF, 45);
    // At 45 degrees the canvas corner is not covered by the picture and shows pure background. The
    // byte order differs from the fill colours of TImageUtils, which have red in the low byte.
    EXPECT_EQ(tilted.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(Ops::RotateGPImage(source, 0xFF0000, 45).pixel(0, 0), qRgb(255, 0, 0));

    QImage canvas = Filled(600, 600, qRgb(0, 0, 0));
    // The pointer is kept by the class and not by one object, so it stays in force for later
    // rotations. It has to be cleared before this local image is destroyed, or the next rotation
    // would draw into freed memory.
    Ops::SetDebugCanvas(&canvas);
    utils.RotateBitmap(source, 0x0000FF, 90);
    Ops::SetDebugCanvas(nullptr);
    // The canvas began black, so red at the same position as in the returned picture shows that
    // the rotation was drawn there too, from the same origin.
    EXPECT_TRUE(Near(canvas.pixel(150, 50), kRed));
}

// ---------------------------------------------------------------------------------------------
// Straightening crop of a four-corner selection

struct TTiltedPicture {
    QImage Image;
    // The order follows the rectangle before it is turned. After a turn of 80 degrees the first
    // corner is therefore no longer the top left one on screen.
    QPolygon Corners;   // top-left, top-right, bottom-right, bottom-left of the rectangle
};

// A white picture with a 240 x 160 rectangle, red above and blue below its middle, turned
// counter-clockwise on screen by `degrees` about the picture's centre.
TTiltedPicture MakeTilted(double degrees)
{
    TTiltedPicture result;
    result.Image = Filled(600, 600, qRgb(255, 255, 255));
    QPainter painter(&result.Image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(300, 300);
    // QPainter turns clockwise for positive angles because y points down, hence the minus sign.
    // The translation before it makes the picture's centre the pivot.
    painter.rotate(-degrees);
    painter.fillRect(QRectF(-120, -80, 240, 80), QColor(kRed));
    painter.fillRect(QRectF(-120, 0, 240, 80), QColor(kBlue));
    // Ends the painting before the image is returned; a painter must not stay active on an image
    // that is handed out.
    painter.end();
    // The corners repeat the painter's transformation by hand and must change together with it. At
    // 10 degrees (-120, -80) becomes 300 - 118.2 - 13.9 = 167.9 and 300 + 20.8 - 78.8 = 242.1,
    // rounded to (168, 242).
    const double a = degrees * std::numbers::pi / 180;
    for (const QPointF p : {QPointF(-120, -80), QPointF(120, -80), QPointF(120, 80), QPointF(-120, 80)})
        result.Corners << QPoint(int(std::lround(300 + p.x() * std::cos(a) + p.y() * std::sin(a))),
                                 int(std::lround(300 - p.x() * std::sin(a) + p.y() * std::cos(a))));
    return result;
}

TEST(QuadrilateralCrop, StraightensSmallTiltsIntoLandscapeThreeByTwo)
{
    for (double degrees : {10.0, -10.0, 0.0}) {
        const TTiltedPicture picture = MakeTilted(degrees);
        // The last two arguments give the size of the space the corners are measured in. Here it
        // equals the picture's size, so no scaling takes place.
        const QImage crop = Ops::CropQuadrilateral(picture.Image, picture.Corners, true, 600, 600);
        ASSERT_FALSE(crop.isNull()) << degrees;
        EXPECT_EQ(crop.format(), QImage::Format_RGB888);
        EXPECT_EQ(crop.width() % 3, 0) << degrees;
        EXPECT_EQ(crop.height() % 2, 0) << degrees;
        // The 240 x 160 rectangle is exactly 3:2, and snapping must keep that ratio to the pixel
        // although the rounded corners are slightly off.
        EXPECT_EQ(crop.width() * 2, crop.height() * 3) << degrees;
        // Rounded corners and snapping may cost or add up to two units of three pixels.
        EXPECT_NEAR(crop.width(), 240, 6) << degrees;
        const int w = crop.width();
        const int h = crop.height();
        // Upright: red above, blue below, right into the corners.
        for (const QPoint p : {QPoint(w / 2, h / 4), QPoint(4, 4), QPoint(w - 5, 4)})
            EXPECT_TRUE(Near(crop.pixel(p), kRed)) << degrees << " at " << p.x() << "," << p.y();
        for (const QPoint p : {QPoint(w / 2, 3 * h / 4), QPoint(4, h - 5), QPoint(w - 5, h - 5)})
            EXPECT_TRUE(Near(crop.pixel(p), kBlue)) << degrees << " at " << p.x() << "," << p.y();
    }
}

TEST(QuadrilateralCrop, EightyDegreesIsTreatedAsMinusTen)
{
    // Turned by 80 degrees the rectangle stands upright after turning it back by 10 more: a
    // portrait picture whose red half (the former top) is now on the left.
    const TTiltedPicture picture = MakeTilted(80);
    const QImage crop = Ops::CropQuadrilateral(picture.Image, picture.Corners, true, 600, 600);
    ASSERT_FALSE(crop.isNull());
    EXPECT_EQ(crop.width() % 2, 0);
    EXPECT_EQ(crop.height() % 3, 0);
    // The ratio is now 2:3, because the long side of the rectangle stands upright.
    EXPECT_EQ(crop.width() * 3, crop.height() * 2);
    EXPECT_NEAR(crop.height(), 240, 6);
    const int w = crop.width();
    const int h = crop.height();
    for (const QPoint p : {QPoint(w / 4, h / 2), QPoint(4, 4), QPoint(4, h - 5)})
        EXPECT_TRUE(Near(crop.pixel(p), kRed)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(3 * w / 4, h / 2), QPoint(w - 5, 4), QPoint(w - 5, h - 5)})
        EXPECT_TRUE(Near(crop.pixel(p), kBlue)) << p.x() << "," << p.y();
}

TEST(QuadrilateralCrop, CornersInAReferenceSpaceThroughTheVirtualOperation)
{
    const TTiltedPicture picture = MakeTilted(10);
    QPolygon half;
    // Integer halving puts the corners into a 300 x 300 space and can drop half a unit, which is
    // one pixel of the 600 x 600 picture. The probes below therefore stay well away from the
    // edges.
    for (const QPoint& p : picture.Corners)
        half << QPoint(p.x() / 2, p.y() / 2);
    TImageUtilsGDIPlus utils;
    // This call takes no snap argument but still yields an exact 3:2 crop, and it returns RGB32
    // where CropQuadrilateral gives RGB888.
    const QImage crop = utils.CropRotatedSelection(picture.Image, half, 300, 300);
    ASSERT_FALSE(crop.isNull());
    EXPECT_EQ(crop.format(), QImage::Format_RGB32);
    EXPECT_EQ(crop.width() * 2, crop.height() * 3);
    EXPECT_TRUE(Near(crop.pixel(crop.width() / 2, crop.height() / 4), kRed));
    EXPECT_TRUE(Near(crop.pixel(crop.width() / 2, 3 * crop.height() / 4), kBlue));
}

TEST(QuadrilateralCrop, SnapsToWholeFormatUnitsAroundTheCentre)
{
    // The gradient lets one pixel comparison confirm the position of the crop as well as its size.
    const QImage source = Gradient(400, 300);
    const struct {
        QPolygon Points;
        bool Snap;
        // The rectangle in source coordinates after snapping. For 301 x 199, 199 / 2 allows 99
        // units, so 297 x 198. The 4 spare columns are split into 2 on each side, and the single
        // spare row leaves the top at 50.
        QRect Expected;
    } cases[] = {
        // 301 x 199 is within 8 pixels of 2:3: 99 units of 3 x 2, centred.
        {QPolygon({QPoint(50, 50), QPoint(351, 50), QPoint(351, 249), QPoint(50, 249)}), true, QRect(52, 50, 297, 198)},
        // 203 x 150 is 3:4: units of 4 x 3.
        {QPolygon({QPoint(10, 10), QPoint(213, 10), QPoint(213, 160), QPoint(10, 160)}), true, QRect(11, 10, 200, 150)},
        // A square is neither: unchanged.
        {QPolygon({QPoint(10, 10), QPoint(110, 10), QPoint(110, 110), QPoint(10, 110)}), true, QRect(10, 10, 100, 100)},
        // Without snapping the rectangle stays.
        {QPolygon({QPoint(50, 50), QPoint(351, 50), QPoint(351, 249), QPoint(50, 249)}), false, QRect(50, 50, 301, 199)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const QImage crop = Ops::CropQuadrilateral(source, c.Points, c.Snap, 400, 300);
        ASSERT_EQ(crop.size(), c.Expected.size()) << "case " << i;
        // Untilted selections are copied 1:1.
        EXPECT_EQ(crop.pixel(0, 0), source.pixel(c.Expected.topLeft())) << "case " << i;
        // QRect::bottomRight() is the last pixel inside the rectangle, 52 + 297 - 1 = 348 in the
        // first case, so it matches the crop's last pixel directly.
        EXPECT_EQ(crop.pixel(crop.width() - 1, crop.height() - 1), source.pixel(c.Expected.bottomRight()))
            << "case " << i;
    }
    // The portrait case on a taller picture.
    const QImage tall = Gradient(300, 400);
    const QImage portrait = Ops::CropQuadrilateral(
        tall, QPolygon({QPoint(50, 20), QPoint(250, 20), QPoint(250, 321), QPoint(50, 321)}), true, 300, 400);
    // 200 x 301 holds 100 units of 2 x 3, which drops a single row.
    EXPECT_EQ(portrait.size(), QSize(200, 300));
}

TEST(QuadrilateralCrop, NeedsExactlyFourPoints)
{
    const QImage source = Gradient(100, 100);
    EXPECT_TRUE(Ops::CropQuadrilateral(source, QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)}), true, 100, 100)
                    .isNull());
    // A surplus point is not ignored: five points are refused just like three.
    EXPECT_TRUE(Ops::CropQuadrilateral(source,
                                       QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10),
                                                 QPoint(5, 5)}),
                                       true, 100, 100)
                    .isNull());
    // Four equal points leave nothing to cut.
    EXPECT_TRUE(Ops::CropQuadrilateral(source, QPolygon({QPoint(5, 5), QPoint(5, 5), QPoint(5, 5), QPoint(5, 5)}),
                                       true, 100, 100)
                    .isNull());
    // A reference width of 0 gives no scale from the corners to the picture, so the result is null
    // even for a valid square.
    EXPECT_TRUE(Ops::CropQuadrilateral(source, QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)}),
                                       true, 0, 100)
                    .isNull());
}

// ---------------------------------------------------------------------------------------------
// Masks

TEST(BitmapMask, BlueBytesBecomeAlphaAndUncoveredPixelsTransparent)
{
    QImage base = Filled(10, 8, kRed, QImage::Format_RGB32);
    // The mask covers only columns 0 to 5 and rows 0 to 3 of the 10 x 8 base. Its red and green
    // bytes, 10 and 20, must have no effect.
    QImage mask = Filled(6, 4, qRgb(10, 20, 200));
    mask.setPixel(0, 0, qRgb(255, 255, 0));   // no blue: fully transparent
    Ops::CombineMaskWithBitmap(base, mask, true);
    ASSERT_EQ(base.format(), QImage::Format_ARGB32);
    EXPECT_EQ(base.pixel(1, 1), qRgba(220, 20, 20, 200));
    EXPECT_EQ(qAlpha(base.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(base.pixel(6, 1)), 0);   // right of the mask
    EXPECT_EQ(qAlpha(base.pixel(1, 4)), 0);   // below the mask
    EXPECT_EQ(qAlpha(base.pixel(9, 7)), 0);
    // The colour survives under alpha 0 because ARGB32 is not premultiplied; a premultiplied
    // format would have reduced it to black.
    EXPECT_EQ(base.pixel(9, 7) & 0xFFFFFF, kRed & 0xFFFFFF);   // colour kept
}

TEST(BitmapMask, FailuresAreRaisedOnlyWhenAsked)
{
    QImage base = Filled(4, 4, kRed);
    // The last argument decides whether a failure is thrown or passed over in silence.
    const EWOCException e = CatchWoc([&] { Ops::CombineMaskWithBitmap(base, QImage(), true); });
    EXPECT_EQ(e.Code(), 611);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("CombineMaskWithBitmap"));
    EXPECT_TRUE(e.Error().Detail.contains("Error getting mask width (GDI-Status=InvalidParameter)"));

    Ops::CombineMaskWithBitmap(base, QImage(), false);
    // The format is still RGB32, so the mask is checked before the base is converted.
    EXPECT_EQ(base.format(), QImage::Format_RGB32);   // untouched

    QImage none;
    // A null base raises an error as well, and the detail names the base instead of the mask.
    const EWOCException e2 = CatchWoc([&] { Ops::CombineMaskWithBitmap(none, Filled(2, 2, kRed), true); });
    EXPECT_TRUE(e2.Error().Detail.contains("Error getting base width"));
}

TEST(BitmapMask, MaskedBitmapFromBaseMaskOrBoth)
{
    const QImage base = Filled(8, 6, kGreen);
    const QImage mask = Filled(4, 6, qRgb(0, 0, 128));

    // The base sets the size. The mask is half as wide, so columns 4 to 7 end up transparent.
    const QImage both = Ops::CreateMaskedBitmap(base, mask, true);
    ASSERT_EQ(both.size(), QSize(8, 6));
    EXPECT_EQ(both.format(), QImage::Format_ARGB32);
    EXPECT_EQ(both.pixel(1, 1), qRgba(20, 200, 20, 128));
    EXPECT_EQ(qAlpha(both.pixel(6, 1)), 0);

    // Without a base the mask is returned as an ordinary opaque picture: its blue of 128 stays a
    // colour and does not become alpha.
    const QImage maskOnly = Ops::CreateMaskedBitmap(QImage(), mask, true);
    ASSERT_EQ(maskOnly.size(), QSize(4, 6));
    EXPECT_EQ(maskOnly.pixel(2, 2), qRgb(0, 0, 128));

    // Without a mask nothing is cut away and the base comes out opaque.
    const QImage baseOnly = Ops::CreateMaskedBitmap(base, QImage(), true);
    ASSERT_EQ(baseOnly.size(), QSize(8, 6));
    EXPECT_EQ(baseOnly.pixel(2, 2), kGreen);

    EXPECT_TRUE(Ops::CreateMaskedBitmap(QImage(), QImage(), true).isNull());
}

// ---------------------------------------------------------------------------------------------
// Nine-piece resize

// 30 x 30 frame picture of nine 10 x 10 pieces in nine colours.
QImage NinePieces()
{
    // A new QImage has undefined pixels; the nine fills below cover the whole area, so no clearing
    // is needed. Red encodes the column and green the row, as 10, 90 or 170.
    QImage image(30, 30, QImage::Format_ARGB32);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            QPainter(&image).fillRect(col * 10, row * 10, 10, 10, QColor(qRgb(10 + 80 * col, 10 + 80 * row, 99)));
    return image;
}

// Repeats the colour formula of NinePieces, so the two must be changed together.
QRgb Piece(int col, int row)
{
    return qRgb(10 + 80 * col, 10 + 80 * row, 99);
}

TEST(TiledResize, PiecesByUsage)
{
    const QImage frame = NinePieces();
    const struct {
        TTileUsage Usage;
        bool FillWhite;
        // Which groups of pieces should appear for the given usage. Areas of the other groups must
        // stay empty.
        bool Corners, Edges, Centre;
    } cases[] = {
        {TileUsageCorners | TileUsageEdges, false, true, true, false},
        {TileUsageCorners | TileUsageEdges, true, true, true, false},
        {TileUsageCorners | TileUsageEdges | TileUsageCentre, false, true, true, true},
        {TileUsageCentre, false, false, false, true},
        {TileUsageCorners, true, true, false, false},
    };
    for (const auto& c : cases) {
        // 1 pixel per mm, the picture printed 30 mm wide: borders stay 10 pixels.
        const QImage result =
            Ops::TiledResize(frame, 100, 80, 10, 10, 20, 20, 1.0, 1.0, 30.0, c.Usage, 30, 30, false, c.FillWhite);
        // Borders of 10 on 100 x 80 leave the centre x 10 to 89 and y 10 to 69. The corners keep
        // their size, while edges and centre stretch.
        ASSERT_EQ(result.size(), QSize(100, 80));
        ASSERT_EQ(result.format(), QImage::Format_ARGB32);
        const QRgb empty = c.FillWhite ? qRgba(255, 255, 255, 255) : 0;
        // Where nothing is drawn and no white fill was requested, only the alpha is compared,
        // since the colour of a fully transparent pixel does not matter.
        auto expect = [&](QPoint p, bool drawn, QRgb colour) {
            const QRgb got = result.pixel(p);
            if (drawn)
                EXPECT_EQ(got, colour) << int(c.Usage) << " at " << p.x() << "," << p.y();
            else if (c.FillWhite)
                EXPECT_EQ(got, empty) << int(c.Usage) << " at " << p.x() << "," << p.y();
            else
                EXPECT_EQ(qAlpha(got), 0) << int(c.Usage) << " at " << p.x() << "," << p.y();
        };
        expect(QPoint(0, 0), c.Corners, Piece(0, 0));
        // (9, 9) is the last pixel of the corner and (10, 10) further down the first of the
        // centre, so together they fix the border at exactly 10 pixels without a blended seam.
        expect(QPoint(9, 9), c.Corners, Piece(0, 0));
        expect(QPoint(95, 5), c.Corners, Piece(2, 0));
        expect(QPoint(5, 75), c.Corners, Piece(0, 2));
        expect(QPoint(99, 79), c.Corners, Piece(2, 2));
        expect(QPoint(50, 5), c.Edges, Piece(1, 0));
        expect(QPoint(5, 40), c.Edges, Piece(0, 1));
        expect(QPoint(95, 40), c.Edges, Piece(2, 1));
        expect(QPoint(50, 75), c.Edges, Piece(1, 2));
        expect(QPoint(50, 40), c.Centre, Piece(1, 1));
        expect(QPoint(10, 10), c.Centre, Piece(1, 1));
        // The last centre pixel, next to the right and bottom borders, checks the far side in the
        // same way.
        expect(QPoint(89, 69), c.Centre, Piece(1, 1));
    }
}

TEST(TiledResize, BordersScaleWithPrintedWidthAndMeasuredSize)
{
    const QImage frame = NinePieces();
    // Measured at twice the size: the border positions are halved on the picture. Printed
    // 60 mm wide at 1 pixel per mm: borders of 20 pixels.
    const QImage result = Ops::TiledResize(frame, 100, 80, 20, 20, 40, 40, 1.0, 1.0, 60.0,
                                           TileUsageCorners | TileUsageEdges | TileUsageCentre, 60, 60, false, false);
    // The positions 20 and 40 of the 60 x 60 measure become 10 and 20 on the 30-pixel picture.
    // Printing 30 pixels across 60 doubles the border of 10 to 20, so the centre runs from (20,
    // 20) to (79, 59).
    EXPECT_EQ(result.pixel(19, 19), Piece(0, 0));
    EXPECT_EQ(result.pixel(20, 20), Piece(1, 1));
    EXPECT_EQ(result.pixel(80, 60), Piece(2, 2));
    EXPECT_EQ(result.pixel(79, 59), Piece(1, 1));

    // A factor of 0 keeps the borders at their source size.
    const QImage raw = Ops::TiledResize(frame, 100, 80, 10, 10, 20, 20, 0.0, 1.0, 60.0, TileUsageCorners, 30, 30,
                                        false, false);
    // The printed width of 60 would double the borders as above, but they stay at 10. The next
    // pixel belongs to the centre, which was not requested, and is transparent.
    EXPECT_EQ(raw.pixel(9, 9), Piece(0, 0));
    EXPECT_EQ(qAlpha(raw.pixel(10, 10)), 0);
}

TEST(TiledResize, MissingMeasureAndMissingPicture)
{
    // This failure is caught as a std::runtime_error and compared by its text, so CatchWoc, which
    // handles only EWOCException, does not fit here.
    try {
        // The 0 after the usage is the measured width, without which the border positions cannot
        // be scaled to the picture.
        Ops::TiledResize(NinePieces(), 100, 80, 10, 10, 20, 20, 1, 1, 30, TileUsageCorners, 0, 30, false, false);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Original bitmap data missing.");
    }
    // A null picture is not an error here: the result is simply null, unlike the missing measure
    // before it and the target without width after it.
    EXPECT_TRUE(
        Ops::TiledResize(QImage(), 100, 80, 10, 10, 20, 20, 1, 1, 30, TileUsageCorners, 30, 30, false, false).isNull());
    const EWOCException e = CatchWoc(
        [] { Ops::TiledResize(NinePieces(), 0, 80, 10, 10, 20, 20, 1, 1, 30, TileUsageCorners, 30, 30, false, false); });
    EXPECT_EQ(e.Code(), 611);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("TiledResize"));
    EXPECT_TRUE(e.Error().Detail.contains("Error creating bitmap (GDI-Status=InvalidParameter)"));
}

} // namespace
} // namespace woc
