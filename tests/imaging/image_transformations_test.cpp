// Rotate-flip codes, the rule interpreter of mask overlays, and the file step of a batch change.

#include "imaging/rotation/image_transformations.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "imaging/files/exif_helpers.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

using test::EditExif;
using test::ReadExif;
using test::SaveImage;

// A 4 x 2 picture whose pixels all differ, so that every turn and mirror is told apart.
QImage Marked()
{
    // Red grows with x by 60 and green with y by 120, so the pixel (3, 1) is (180, 120, 7) and no
    // other pixel equals it.
    QImage image(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgb(x * 60, y * 120, 7));
    return image;
}

// Where the source pixel (x, y) of a w x h picture lands for each code.
QPoint Landing(int code, int x, int y, int w, int h)
{
    // Codes 1 to 3 are clockwise quarter turns; codes 4 to 7 are codes 0 to 3 followed by a
    // left-right mirror. For the 4 x 2 picture code 1 sends (0, 0) to (1, 0), the top right corner
    // of a 2 x 4 result, and code 5 mirrors that back to (0, 0).
    switch (code) {
    case 1: return {h - 1 - y, x};
    case 2: return {w - 1 - x, h - 1 - y};
    case 3: return {y, w - 1 - x};
    case 4: return {w - 1 - x, y};
    case 5: return {y, x};
    case 6: return {x, h - 1 - y};
    case 7: return {h - 1 - y, w - 1 - x};
    default: return {x, y};
    }
}

TEST(RotateFlip, EveryCodeMovesThePixelsAsItsTurnAndMirror)
{
    const QImage source = Marked();
    for (int code = 0; code <= 7; ++code) {
        const QImage turned = RotateFlipImage(source, code);
        const bool swaps = RotateFlipSwapsSides(code);
        // The size is asserted before the pixels are read, since Landing gives points that lie
        // outside a picture of the wrong shape.
        ASSERT_EQ(turned.width(), swaps ? 2 : 4) << code;
        ASSERT_EQ(turned.height(), swaps ? 4 : 2) << code;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(turned.pixel(Landing(code, x, y, 4, 2)), source.pixel(x, y))
                    << "code " << code << " pixel " << x << "," << y;
    }
    // Unknown codes change nothing.
    EXPECT_EQ(RotateFlipImage(source, 8), source);
    EXPECT_EQ(RotateFlipImage(source, -1), source);
}

// Turns an EXIF orientation into the code that sets the picture upright: 6 gives 1, a clockwise
// quarter turn, and 2 gives 4, a plain mirror. Values outside 1 to 8 give 0 and leave the picture
// as it is.
TEST(RotateFlip, OrientationCodes)
{
    const std::vector<std::pair<int, int>> table = {{0, 0}, {1, 0}, {2, 4}, {3, 2}, {4, 6},
                                                    {5, 5}, {6, 1}, {7, 7}, {8, 3}, {9, 0}, {-1, 0}};
    for (const auto& [orientation, code] : table)
        EXPECT_EQ(OrientationToRotateFlip(orientation), code) << orientation;
}

TEST(RotateFlip, PixelDimensionItemsFollowATurn)
{
    TGPBitmap bitmap(Marked());
    bitmap.SetPropertyItem(MakeLongItem(PropertyTagPixelXDimension, 4));
    bitmap.SetPropertyItem(MakeShortItem(PropertyTagPixelYDimension, 2));
    RotateFlip(bitmap, Rotate90FlipNone);
    EXPECT_EQ(PropertyItemInteger(*bitmap.FindPropertyItem(PropertyTagPixelXDimension)), 2);
    EXPECT_EQ(PropertyItemInteger(*bitmap.FindPropertyItem(PropertyTagPixelYDimension)), 4);
    // The values change places but the items keep their own types: the height item was written as
    // a short and still is one, now holding 4.
    EXPECT_EQ(bitmap.FindPropertyItem(PropertyTagPixelYDimension)->Type, PropertyTypeShort);
}

// --- Rule interpreter ---

struct RuleCase {
    // Codes holds one entry for each rule that was understood. A known name with an unknown
    // argument still gives an entry, 0, while a malformed rule gives none.
    const char* Rule;
    std::vector<int32_t> Codes;
};

TEST(TransformationRules, RuleTextTable)
{
    // The table holds only outside debug mode, where malformed rules are skipped; in debug mode
    // applying them raises an error.
    ResetDebugConfig();
    const std::vector<RuleCase> cases = {
        {"rotate(90);mirror(h)", {1, 4}},
        {"Rotate(45)", {0}},
        {"ROTATE(180)", {2}},
        {"Rotate(270)", {3}},
        {"Mirror(V)", {6}},
        {"mirror(v);Mirror(H)", {6, 4}},
        {"Mirror(X)", {0}},
        {"Scale(2);Rotate(90)", {1}},        // other names are ignored
        {"Rotate90", {}},                    // no bracket: skipped outside debug mode
        {"Rotate(90,180)", {}},              // two arguments: skipped
        {"Rotate()", {}},                    // no argument: skipped
        {"Rotate(90);", {1}},                // the empty rule after ";" is nothing
        {"Rotate(90]", {1}},                 // the last character closes, whatever it is
        {"", {}},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(TImageTransformations::ParseTransformationRule(c.Rule), c.Codes) << c.Rule;
}

TEST(TransformationRules, AppliesTheCodesInOrder)
{
    const QImage source = Marked();
    QImage image = source;
    TImageTransformations("rotate(90);mirror(h)").ApplyTransformationRule(image);
    // The order shows in the result: a turn followed by the mirror equals code 5, the mirror
    // followed by the turn would equal code 7.
    EXPECT_EQ(image, RotateFlipImage(RotateFlipImage(source, 1), 4));

    TGPBitmap bitmap(source);
    bitmap.SetPropertyItem(MakeLongItem(PropertyTagPixelXDimension, 4));
    TImageTransformations().ApplyTransformationRule(bitmap, "Rotate(270)");
    EXPECT_EQ(bitmap.Image, RotateFlipImage(source, 3));
    // No height item was set, so the 2 cannot come from swapping two items; it is the width of the
    // turned picture.
    EXPECT_EQ(PropertyItemInteger(*bitmap.FindPropertyItem(PropertyTagPixelXDimension)), 2);

    QImage unchanged = source;
    TImageTransformations().ApplyTransformationRule(unchanged, "Rotate(45)");
    EXPECT_EQ(unchanged, source);
}

// Debug mode is switched on through a config file, the way LoadDebugConfig reads it. The third
// rule starts with a valid part, yet the error has to quote the whole text.
TEST(TransformationRules, MalformedRulesRaiseInDebugMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("Debug.cfg");
    {
        // The inner block closes the file, and so flushes it, before the config is loaded.
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("DebugMode=True\r\n");
    }
    LoadDebugConfig(config);
    ASSERT_TRUE(IsDebugMode());
    for (const char* rule : {"Rotate90", "Mirror(H,V)", "Rotate(90);Rotate()"}) {
        QImage image = Marked();
        try {
            TImageTransformations().ApplyTransformationRule(image, rule);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "no error for " << rule;
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().SourceTag, QByteArray("IUGP.TIT.AT"));
            EXPECT_EQ(e.Error().Detail, QByteArray("Transformation rule error: ") + rule);
        }
    }
    // Well-formed rules and unknown names still pass.
    QImage image = Marked();
    // Shear has two arguments, which would raise for Rotate or Mirror. An unknown name is passed
    // over before its arguments are counted.
    EXPECT_NO_THROW(TImageTransformations().ApplyTransformationRule(image, "Shear(1,2);Rotate(90)"));
    // The mode outlives this test, so it is switched off again for the tests that expect malformed
    // rules to be skipped.
    ResetDebugConfig();
    EXPECT_FALSE(IsDebugMode());
}

// --- The file step ---

class TransformationFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// Orientation 6 calls for code 1, Rotate90FlipNone. After that turn the pixels are upright and the
// item becomes 1; after another turn neither 6 nor 1 would be true, so the item is removed.
TEST_F(TransformationFiles, OrientationItemFixedOnlyForTheUprightTurn)
{
    const QString photo = SaveImage(test::Photo(64, 32), Path("turned.jpg"), "JPEG");
    EditExif(photo, [](Exiv2::ExifData& exif) { exif["Exif.Image.Orientation"] = uint16_t(6); });

    struct Case {
        int32_t Code;
        bool Fix;
        int32_t Orientation;
        int Expected; // -1: no item
    };
    const std::vector<Case> cases = {
        {Rotate90FlipNone, true, 6, 1},   // the turn that sets it upright
        {Rotate270FlipNone, true, 6, -1}, // any other turn: the item goes
        {Rotate90FlipNone, true, 0, 6},   // no orientation known: left alone
        {Rotate90FlipNone, false, 6, 6},  // previews leave it alone
    };
    for (const Case& c : cases) {
        TGPBitmap bitmap = LoadBitmapForTransformation(photo);
        // The loader hands over the pixels as stored and does not apply orientation 6 itself,
        // otherwise the width would be 32 and the turn would be made twice.
        ASSERT_EQ(bitmap.Width(), 64);
        TransformBitmap(bitmap, c.Code, QString(), c.Fix, c.Orientation);
        // The position of c in the vector numbers the files out0.jpg to out3.jpg, so no case reads
        // the output of another.
        const QString target = Path(QStringLiteral("out%1.jpg").arg(&c - cases.data()));
        SaveTransformedBitmap(bitmap, target);
        const Exiv2::ExifData exif = ReadExif(target);
        const auto item = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (c.Expected < 0) {
            EXPECT_EQ(item, exif.end()) << c.Code;
        } else {
            // Has to stop the test: reading through the end iterator below would be undefined.
            ASSERT_NE(item, exif.end()) << c.Code;
            EXPECT_EQ(item->toLong(), c.Expected) << c.Code;
        }
        // QImage does not apply the orientation item by default, so this is the size of the turned
        // pixels even where the item still says 6.
        EXPECT_EQ(QImage(target).size(), QSize(32, 64));
        EXPECT_EQ(GetEXIFManipulatorDataOfFile(target), QByteArray("fitted"));
    }
}

// The counterpart of the test above, where no target was named and the stamp became fitted. Here
// the file about to be overwritten carries edited, and that stamp has to pass to the new picture.
TEST_F(TransformationFiles, EditedStampKeptWhenTheTargetCarriesIt)
{
    const QString photo = SaveImage(test::Photo(40, 30), Path("p.jpg"), "JPEG");
    const QString target = Path("target.jpg");
    TGPBitmap edited = LoadBitmapForTransformation(photo);
    SetEXIFManipulatorData(&edited, "edited");
    SaveTransformedBitmap(edited, target);

    TGPBitmap bitmap = LoadBitmapForTransformation(photo);
    // The new bitmap comes from the unstamped photo, so the stamp can only come from the target.
    // This call therefore has to run before the save below replaces that file.
    TransformBitmap(bitmap, Rotate180FlipNone, target, true, 0);
    SaveTransformedBitmap(bitmap, target);
    EXPECT_EQ(GetEXIFManipulatorDataOfFile(target), QByteArray("edited"));
}

// The extension picks the encoder. The first bytes of each file are checked, as they show the real
// format whatever the name says.
TEST_F(TransformationFiles, SavedInTheFormatOfTheName)
{
    TGPBitmap bitmap(test::Photo(20, 10));
    SaveTransformedBitmap(bitmap, Path("a.png"));
    SaveTransformedBitmap(bitmap, Path("a.bmp"));
    SaveTransformedBitmap(bitmap, Path("a.jpeg"));
    QFile png(Path("a.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));
    QFile bmp(Path("a.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bmp.read(2) == "BM");
    QFile jpeg(Path("a.jpeg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // The two bytes that open every JPEG file.
    EXPECT_TRUE(jpeg.read(2) == "\xFF\xD8");
    // No GIF encoder: an error, and no file under the GIF name.
    EXPECT_THROW(SaveTransformedBitmap(bitmap, Path("a.gif")), EWOCException);
    // A failed save must not leave an empty or partial file that could pass for a result.
    EXPECT_FALSE(QFile::exists(Path("a.gif")));
}

} // namespace
} // namespace woc
