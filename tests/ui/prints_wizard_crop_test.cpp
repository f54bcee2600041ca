// The prints wizard's crop zone: fitting the photo into the preview, moving the zone within the
// bitmap, the buttons' possible moves, the darkened bands, the way back to image pixels (kept
// inside the image) and the cut-out JPEG.
#include "ui/products/prints/prints_wizard_crop.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/program_folders.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {

// In the zone's own namespace, where the test framework's printer looks for it, so a failed
// comparison shows the zones' edges.
static std::ostream& operator<<(std::ostream& out, const TCropZone& z)
{
    return out << "{" << z.Left << "," << z.Top << "," << z.Right << "," << z.Bottom << "}";
}

namespace {

// Calls InitCropZone with the image size, the left and top cut in image pixels and the preview
// size, then compares both the fitted bitmap and the zone in bitmap pixels.
TEST(PrintsWizardCropTest, InitialZoneOfTheFittedPhoto)
{
    struct Row {
        const char* name;
        int iw, ih;
        double left, top;
        int pw, ph;
        QSize bitmap;
        TCropZone zone;
    };
    // In the first row 4000 x 3000 shrinks by 10 to 400 x 300, so the cut of 166.67 becomes 16.67:
    // the top edge rounds to 17 and the bottom edge, 283.33, to 283. In the fourth row the edges
    // 37.5 and 262.5 go to their even neighbours, 38 and 262. Without a photo size, bitmap and
    // zone stay empty.
    const std::vector<Row> rows = {
        {"3:4 landscape cut to 2:3: bands above and below", 4000, 3000, 0, 1000.0 / 6, 400, 300, {400, 300},
         {0, 17, 400, 283}},
        {"portrait photo in a landscape preview: fitted by height", 2000, 3000, 0, 0, 400, 300, {200, 300},
         {0, 0, 200, 300}},
        {"small photo: never enlarged", 200, 150, 0, 0, 400, 300, {200, 150}, {0, 0, 200, 150}},
        {"2:3 landscape cut to 3:4: halves round to even", 3000, 2000, 375, 0, 300, 300, {300, 200},
         {38, 0, 262, 200}},
        {"no photo size", 0, 0, 0, 0, 400, 300, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TCropLayout layout = InitCropZone(row.iw, row.ih, row.left, row.top, row.pw, row.ph);
        EXPECT_EQ(layout.Bitmap, row.bitmap);
        EXPECT_EQ(layout.Zone, row.zone);
    }
}

TEST(PrintsWizardCropTest, MovesStayOnTheBitmap)
{
    const QSize bitmap(400, 300);
    const TCropZone saved{0, 17, 400, 283};
    struct Row {
        int dx, dy;
        bool moved;
        TCropZone zone;
    };
    // The zone is 266 high on a bitmap of 300, which leaves 17 free pixels above and 17 below. A
    // move of 50 is therefore shortened to 17 either way. The zone is as wide as the bitmap, so
    // nothing sideways is ever possible.
    const std::vector<Row> rows = {
        {0, 5, true, {0, 22, 400, 288}},
        {0, 50, true, {0, 34, 400, 300}},   // reduced to the bottom edge
        {0, -50, true, {0, 0, 400, 266}},   // reduced to the top edge
        {10, 0, false, {9, 9, 9, 9}},       // nothing left of the move: the zone stays
        {-10, 3, true, {0, 20, 400, 286}},  // the impossible part dropped, the rest done
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << "," << row.dy);
        // The nines are a marker no real result has, so a refused move can be seen to leave the
        // output zone untouched.
        TCropZone zone{9, 9, 9, 9};
        EXPECT_EQ(MoveCropZone(saved, row.dx, row.dy, bitmap, zone), row.moved);
        EXPECT_EQ(zone, row.zone);
    }
}

TEST(PrintsWizardCropTest, ButtonsFollowThePossibleMoves)
{
    const QSize bitmap(300, 300);
    TCropZone zone{0, 0, 225, 300}; // as high as the bitmap, at its left edge
    EXPECT_FALSE(CropMovesVertically(zone, bitmap));
    EXPECT_EQ(PossibleCropMoves(zone, bitmap), (TCropMoves{false, true, false, false}));
    // The same variable is source and result here, so MoveCropZone must also work in place. The
    // zone is 225 wide on 300, leaving 75 pixels: this step of 1 and the next of 74 bring it
    // exactly to the right edge.
    ASSERT_TRUE(MoveCropZone(zone, 1, 0, bitmap, zone)); // one click on Right
    EXPECT_EQ(PossibleCropMoves(zone, bitmap), (TCropMoves{true, true, false, false}));
    ASSERT_TRUE(MoveCropZone(zone, 74, 0, bitmap, zone));
    EXPECT_EQ(PossibleCropMoves(zone, bitmap), (TCropMoves{true, false, false, false}));

    // Full width with 10 pixels free above and 90 below, so only the up and down moves are open.
    const TCropZone flat{0, 10, 300, 210};
    EXPECT_TRUE(CropMovesVertically(flat, bitmap));
    EXPECT_EQ(PossibleCropMoves(flat, bitmap), (TCropMoves{false, false, true, true}));
}

TEST(PrintsWizardCropTest, OverlayDarkensOnlyOutsideTheZone)
{
    const QSize bitmap(300, 200);
    struct Row {
        const char* name;
        TCropZone zone;
        std::vector<QRect> bands;
        QPoint outside, inside, line;
    };
    // Right and bottom are exclusive edges: the second band starts at 190 and is 300 - 190 = 110
    // wide. The line points lie on the zone's first column or row, where the outline is expected.
    const std::vector<Row> rows = {
        {"zone as high as the picture: left and right bands", {40, 0, 190, 200},
         {QRect(0, 0, 40, 200), QRect(190, 0, 110, 200)}, {10, 100}, {100, 100}, {40, 100}},
        {"flat zone: bands above and below", {0, 30, 300, 150},
         {QRect(0, 0, 300, 30), QRect(0, 150, 300, 50)}, {150, 170}, {150, 90}, {150, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CropOverlay(row.zone, bitmap).Bands, row.bands);
        QImage image(bitmap, QImage::Format_RGB32);
        image.fill(qRgb(200, 200, 200));
        // Read as Qt's ARGB, the colour is black with alpha 0x60, 96 of 255, which takes a grey of
        // 200 down to about 125. The bounds 100 and 200 below leave room for rounding.
        DrawCropOverlay(image, row.zone, 0x60000000);
        EXPECT_EQ(image.pixel(row.inside), qRgb(200, 200, 200));
        const QRgb dark = image.pixel(row.outside);
        EXPECT_LT(qRed(dark), 200);
        EXPECT_GT(qRed(dark), 100); // translucent: the picture shows through
        const QRgb line = image.pixel(row.line);
        // Either outline colour passes; what matters is that the edge is neither plain nor
        // darkened picture.
        EXPECT_TRUE(line == qRgb(255, 255, 255) || line == qRgb(0, 0, 0)) << std::hex << line;
    }
}

TEST(PrintsWizardCropTest, ZoneBackToImagePixelsStaysInside)
{
    struct Row {
        const char* name;
        TCropZone zone;
        QSize bitmap;
        int iw, ih;
        QRect pixels;
    };
    // The first row scales by 4000 / 300: the left edge 1333.33 becomes 1334, and the width
    // 2666.67 has to give way to 2666 so that the sum is 4000. The other filled rows scale by
    // exactly 10. An empty bitmap offers no scale and yields an empty rectangle.
    const std::vector<Row> rows = {
        // Rounding the edge and the width up would give 1334 + 2667 = 4001 pixels.
        {"zone at the right edge", {100, 0, 300, 225}, {300, 225}, 4000, 3000, QRect(1334, 0, 2666, 3000)},
        {"zone at the bottom edge", {0, 17, 400, 300}, {400, 300}, 4000, 3000, QRect(0, 170, 4000, 2830)},
        {"whole bitmap", {0, 0, 400, 300}, {400, 300}, 4000, 3000, QRect(0, 0, 4000, 3000)},
        {"inside", {10, 20, 110, 220}, {400, 300}, 4000, 3000, QRect(100, 200, 1000, 2000)},
        {"empty bitmap", {0, 0, 0, 0}, {0, 0}, 4000, 3000, QRect()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect pixels = CropZoneToImagePixels(row.zone, row.bitmap, row.iw, row.ih);
        EXPECT_EQ(pixels, row.pixels);
        // Position plus width is used because QRect::right() is one less than that sum.
        EXPECT_LE(pixels.x() + pixels.width(), row.iw);
        EXPECT_LE(pixels.y() + pixels.height(), row.ih);
    }
}

TEST(PrintsWizardCropTest, CutOutIsANewJpegInTheTemporaryFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("photo.png"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 150; ++y)
        for (int x = 200; x < 400; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0)); // top right quarter red
    ASSERT_TRUE(picture.save(source, "PNG"));

    // The rectangle is exactly the red quarter, so a cut at a wrong offset would bring in blue.
    // Two equal calls must give two files, or one print's cut could overwrite another's.
    const QString first = CropPictureToTempJpeg(source, QRect(200, 0, 200, 150));
    const QString second = CropPictureToTempJpeg(source, QRect(200, 0, 200, 150));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(GetTempFolder()));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".jpg")));
    QImageReader reader(first);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage cut = reader.read();
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.size(), QSize(200, 150));
    // JPEG is lossy, so the colour is checked with a tolerance, and in the middle, away from the
    // edges.
    EXPECT_GT(qRed(cut.pixel(100, 75)), 240);
    EXPECT_LT(qBlue(cut.pixel(100, 75)), 20);
    EXPECT_TRUE(QFile::exists(source)); // the customer's picture stays
    // The cut-outs lie in the program's temporary folder, not in the test's own directory, so they
    // are not deleted with it.
    QFile::remove(first);
    QFile::remove(second);

    struct Failure {
        const char* name;
        QString file;
        QRect pixels;
    };
    // The second case reaches x = 300 + 101 = 401 on a picture 400 wide: one pixel too many is
    // refused, not clipped.
    for (const Failure& f : std::vector<Failure>{{"missing picture", dir.filePath(QStringLiteral("gone.png")), QRect(0, 0, 10, 10)},
                                                 {"zone past the picture", source, QRect(300, 0, 101, 10)},
                                                 {"empty zone", source, QRect()}}) {
        SCOPED_TRACE(f.name);
        try {
            CropPictureToTempJpeg(f.file, f.pixels);
            ADD_FAILURE() << "no exception";
        } catch (const EWOCException& e) {
            // All three causes are reported under the same error code.
            EXPECT_EQ(e.Code(), kErrorCropFailed);
        }
    }
}

} // namespace
} // namespace woc
