/*
 * Checks the image utilities from four sides: the process-wide instance and its base class,
 * picture dates and side-ratio classes, EXIF and IPTC data, and JPEG 2000 conversion. A scripted
 * subclass replaces the file access, so the services built on it run with known sizes and dates.
 * The metadata tests write small JPEGs into a temporary folder, add tags through Exiv2 and read
 * them back. The converter tests run a separate program on generated pictures. The registered
 * instance, the aspect parameters and the converter name are shared by the whole process, so a
 * test or fixture that changes one has to put it back.
 */
#include "imaging/files/image_utils.h"

#include "foundation/log/program_folders.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/formats/jp2_header.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTime>

#include <exiv2/exiv2.hpp>

#include <functional>
#include <string>

namespace woc {
namespace {

// Runs the call and returns the text of the std::runtime_error it raises, or a fixed marker if it
// raises nothing, so one comparison checks both that it failed and how. Exceptions of other types
// pass through and fail the running test.
std::string RuntimeErrorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing raised)";
}

// ---------------------------------------------------------------------------------------------
// The process-wide instance and the base class

TEST(ImageUtilsInstance, RegistrationLifecycleAndErrorTexts)
{
    // The unit registers its own implementation when the program loads.
    EXPECT_NE(dynamic_cast<TImageUtilsGDIPlus*>(&GetImageUtils()), nullptr);
    // A second registration must raise while an instance is present. The one already registered
    // has to be freed first, as the steps below do.
    EXPECT_EQ(RuntimeErrorText([] { RegisterImageUtils(std::make_unique<TImageUtils>()); }),
              "ImageUtils initialized twice.");

    FreeImageUtils();
    // After the free there is no fallback object: asking for the instance raises until something
    // is registered again.
    EXPECT_EQ(RuntimeErrorText([] { GetImageUtils(); }), "No ImageUtils present.");
    FreeImageUtils();   // nothing to free is fine

    RegisterImageUtils(std::make_unique<TImageUtils>());
    // typeid on the returned reference gives the dynamic type, so this accepts exactly the base
    // class. The dynamic_cast above would also accept a class derived from its target.
    EXPECT_EQ(typeid(GetImageUtils()), typeid(TImageUtils));
    FreeImageUtils();
    // Puts back the implementation that was registered at program load. The instance outlives this
    // test, so leaving it empty would make later GetImageUtils calls raise.
    RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
}

TEST(ImageUtilsInstance, BaseClassOperationsRaiseNotImplemented)
{
    TImageUtils utils;
    int w = 0, h = 0, bpp = 0;
    const QString file = QStringLiteral("/nonexistent/x.jpg");
    // Each entry wraps one operation so that the loop can run them all alike. The lambdas hold
    // references to the locals above, which is fine because the vector lives no longer than they
    // do.
    const std::vector<std::function<void()>> calls = {
        [&] { utils.LoadFittedBitmap(file, 10, 10, w, h); },
        [&] { utils.GetImageFileSize(file, w, h, bpp); },
        [&] { utils.LoadScaledBitmap(file, 10, 10, clNone, nullptr, nullptr, clNone, 0, 0, false, 0, clNone, false,
                                     false, 0); },
        [&] { utils.SaveBitmapAsJPG2000(QImage(), file, 0); },
        [&] { utils.GetEXIFDateTime(file, true); },
        [&] { utils.SaveBitmapAsJPG(QImage(), file, 90, 0, 0); },
        [&] { utils.CropRotatedSelection(QImage(), QPolygon(), 1, 1); },
        [&] { utils.LoadFileAsBitmap(file); },
        [&] { utils.RotateBitmap(QImage(), 0, 30); },
        [&] { utils.LoadScaledBitmapWithOptions(file, TScaledLoadOptions{}); },
        // GetPictureDate is built on GetEXIFDateTime and so raises the same.
        [&] { utils.GetPictureDate(file); },
    };
    // The expected text is the same for all entries, so the index in the message is what tells
    // which operation failed.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(RuntimeErrorText(calls[i]), "ImageUtils call not implmenented.") << "call " << i;
    // The image side ratio swallows the failure.
    EXPECT_EQ(utils.GetImageSideRatio(file), 0);
}

// A field counts as cleared only if it held something before, so one size, one ratio, one flag and
// one colour are filled first. Numbers must go to 0 and flags to false, but the three colours must
// become clNone.
TEST(ImageUtilsInstance, InitScaledLoadOptionsClearsAndSetsNoColour)
{
    TScaledLoadOptions options;
    options.Width = 5;
    options.RatioX = 3;
    options.FillBox = true;
    options.FrameColor = 0x123456;
    InitScaledLoadOptions(options);
    EXPECT_EQ(options.Width, 0);
    EXPECT_EQ(options.Height, 0);
    EXPECT_EQ(options.RatioX, 0);
    EXPECT_EQ(options.RatioY, 0);
    EXPECT_FALSE(options.FillBox);
    EXPECT_FALSE(options.FitInside);
    EXPECT_FALSE(options.KeepRatioOrientation);
    EXPECT_EQ(options.BorderWidth, 0);
    EXPECT_EQ(options.FrameColor, clNone);
    EXPECT_EQ(options.BackgroundColor, clNone);
    EXPECT_EQ(options.BorderColor, clNone);
}

// An implementation whose file operations are scripted, to test the services built on them.
class TScriptedUtils : public TImageUtils {
public:
    // The value -1 means that there is no EXIF date, which differs from 0, the result for a date
    // that cannot be parsed. GetPictureDate treats the two differently.
    double ExifDate = -1;
    bool AskedOriginal = false;
    int Width = 0, Height = 0;
    bool SizeKnown = false;
    TScaledLoadOptions LastOptions;
    int LastMargin = -1;

    double GetEXIFDateTime(const QString&, bool preferOriginal) override
    {
        AskedOriginal = preferOriginal;
        return ExifDate;
    }
    // The sizes are filled in even when SizeKnown is false. A caller that ignored the return value
    // would therefore compute a ratio from them, and the side ratio test would notice.
    bool GetImageFileSize(const QString&, int& width, int& height, int& bitsPerPixel) override
    {
        width = Width;
        height = Height;
        bitsPerPixel = 24;
        return SizeKnown;
    }
    QImage LoadScaledBitmap(const QString&, int width, int height, TColor frameColor, int*, int*,
                            TColor backgroundColor, int ratioX, int ratioY, bool keep, int borderWidth,
                            TColor borderColor, bool fillBox, bool fitInside, int margin) override
    {
        // The initializer follows the field order of TScaledLoadOptions, where the border colour
        // comes before the border width. The parameters above have these two the other way round.
        LastOptions = {width, height, frameColor, backgroundColor, ratioX, ratioY, keep, borderColor, borderWidth,
                       fillBox, fitInside};
        LastMargin = margin;
        // A null image is enough, since the test looks only at the recorded arguments.
        return {};
    }
};

TEST(ImageUtilsInstance, LoadScaledBitmapWithOptionsPassesEveryField)
{
    TScriptedUtils utils;
    // The numbers and colours all differ, so two swapped arguments would show up. The three flags
    // are all true, which reveals a lost flag but not two that changed places.
    const TScaledLoadOptions options{120, 90, 0x111111, 0x222222, 3, 2, true, 0x333333, 4, true, true};
    utils.LoadScaledBitmapWithOptions(QStringLiteral("x.jpg"), options, nullptr, nullptr, 7);
    const TScaledLoadOptions& got = utils.LastOptions;
    EXPECT_EQ(got.Width, 120);
    EXPECT_EQ(got.Height, 90);
    EXPECT_EQ(got.FrameColor, 0x111111u);
    EXPECT_EQ(got.BackgroundColor, 0x222222u);
    EXPECT_EQ(got.RatioX, 3);
    EXPECT_EQ(got.RatioY, 2);
    EXPECT_TRUE(got.KeepRatioOrientation);
    EXPECT_EQ(got.BorderColor, 0x333333u);
    EXPECT_EQ(got.BorderWidth, 4);
    EXPECT_TRUE(got.FillBox);
    EXPECT_TRUE(got.FitInside);
    EXPECT_EQ(utils.LastMargin, 7);
}

TEST(ImageUtilsInstance, ImageSideRatioFromFileSize)
{
    TScriptedUtils utils;
    utils.Width = 3000;
    utils.Height = 2000;
    utils.SizeKnown = true;
    // The ratio is the short side over the long one, rounded to three decimals: 2000 / 3000 =
    // 0.6666... becomes 0.667.
    EXPECT_DOUBLE_EQ(utils.GetImageSideRatio(QStringLiteral("x.jpg")), 0.667);
    // Width and height still hold 3000 and 2000 here, so the 0 can come only from the failed size
    // query.
    utils.SizeKnown = false;
    EXPECT_EQ(utils.GetImageSideRatio(QStringLiteral("x.jpg")), 0);
}

// ---------------------------------------------------------------------------------------------
// Picture dates

TEST(PictureDate, ParseEXIFDateTimeTable)
{
    // 2004-07-15 is day 38183 after 1899-12-30.
    const double july15 = 38183 + (13 * 3600 + 45 * 60 + 10) / 86400.0;
    // Expected values are days since 1899-12-30 with the time as a fraction: 13:45:10 is 49510
    // seconds, and 49510 / 86400 gives about 0.573. Rejected text yields 0, the same value as
    // midnight on 1899-12-30 itself, so that row cannot be told from a failure. The leap day is
    // 137 days before 15 July, hence 38183 - 137 = 38046.
    const struct {
        const char* Text;
        double Expected;
    } cases[] = {
        {"2004:07:15 13:45:10", july15},
        {"2004:07:15 13:45:10 trailing", july15},
        {"2004:07:15", 0},              // the date part alone
        {"", 0},
        {"2004:13:15 10:00:00", 0},     // no month 13
        {"2004:02:30 10:00:00", 0},     // no 30 February
        {"2004:02:29 00:00:00", 38046}, // a leap day
        {"2004:07:15 24:00:00", 0},
        {"2004:07:15 23:60:00", 0},
        {"abcd:07:15 13:45:10", 0},
        {"    :  :     :  :  ", 0},     // a blanked-out EXIF date
        {"1899:12:30 00:00:00", 0},
        {"1900:01:01 12:00:00", 2.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TImageUtils::ParseEXIFDateTime(QString::fromLatin1(c.Text)), c.Expected, 1e-9) << c.Text;
}

// Walks through the order of sources in GetPictureDate: the EXIF date if there is one, then the
// modification time of the file, then -1. The file's date of 2010 is far from the scripted one of
// 2004, so the source of each result is plain.
TEST(PictureDate, FallsBackToFileTimeOnlyWithoutExifDate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Buffered data must reach the file before its time is set. Otherwise the write on closing
        // would replace the modification time with the current one.
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)), QFileDevice::FileModificationTime));
    }
    // 2010-05-06 is day 40304, and 07:08:09 is 25689 seconds, about 0.297 of a day. The time is
    // set and expected as local clock time.
    const double fileDate = 40304 + (7 * 3600 + 8 * 60 + 9) / 86400.0;

    TScriptedUtils utils;
    utils.ExifDate = 38183.5;
    EXPECT_DOUBLE_EQ(utils.GetPictureDate(file), 38183.5);
    // GetPictureDate must ask for the original date, that is, pass true for preferOriginal.
    EXPECT_TRUE(utils.AskedOriginal);

    utils.ExifDate = -1;   // no EXIF date: the file's modification time
    EXPECT_NEAR(utils.GetPictureDate(file), fileDate, 1e-6);

    utils.ExifDate = 0;    // a malformed EXIF date is a date, so no fallback
    EXPECT_EQ(utils.GetPictureDate(file), 0);

    utils.ExifDate = -1;   // and without a file there is no date at all
    EXPECT_EQ(utils.GetPictureDate(dir.filePath(QStringLiteral("missing.jpg"))), -1);
}

// ---------------------------------------------------------------------------------------------
// Side ratios and format classes

class AspectFormat : public ::testing::Test {
protected:
    // The aspect parameters are static and survive a test, so the defaults are put back after each
    // one. The order is mode, tolerance and ratio for 2:3, then tolerance and ratio for 3:4.
    void TearDown() override { TImageUtils::SetAspectFormatParams(0, 0.006f, 0.666f, 0.004f, 0.75f); }
};

TEST_F(AspectFormat, SideRatioTable)
{
    // The order of the two sides does not matter, and a side of 0 gives 0 instead of a division by
    // zero.
    const struct {
        float A, B;
        double Expected;
    } cases[] = {
        {0, 100, 0},
        {100, 0, 0},
        {3000, 2000, 0.667},
        {2000, 3000, 0.667},
        {4, 3, 0.75},
        {1, 2000, 0.001},   // 0.0005 rounds away from zero
        {1000, 1000, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GetSideRatio(c.A, c.B), c.Expected) << c.A << "x" << c.B;
}

TEST_F(AspectFormat, ClassTableWithDefaultParametersInAllModes)
{
    // Class 0 is 3:4 and 1 is 2:3, each within its tolerance and in every mode. For other ratios
    // mode 0 answers 4, mode 1 answers 2 if nearer to 3:4 or 3 if nearer to 2:3, and mode 2 picks
    // the nearer format itself, 0 or 1. The limit between near and far is the middle, (0.666 +
    // 0.75) / 2 = 0.708. A ratio of 0 falls on the 2:3 side.
    const struct {
        uint8_t Mode;
        float A, B;
        int Expected;
    } cases[] = {
        {0, 4, 3, 0},   {0, 3, 4, 0},   {1, 4, 3, 0},     {2, 4, 3, 0},
        {0, 1000, 666, 1}, {0, 3000, 2000, 1}, {1, 1000, 666, 1}, {2, 1000, 666, 1},
        {0, 1000, 754, 0}, {0, 1000, 755, 4},  // the 3:4 tolerance is inclusive
        {0, 1000, 672, 1}, {0, 1000, 673, 4},  // so is the 2:3 tolerance
        // 0.70: neither format; mode 1 says nearer to 2:3 (0.70 <= 0.708), mode 2 picks 2:3.
        {0, 10, 7, 4},  {1, 10, 7, 3},  {2, 10, 7, 1},
        // 0.72: above the middle, nearer to 3:4.
        {0, 100, 72, 4}, {1, 100, 72, 2}, {2, 100, 72, 0},
        {0, 0, 100, 4},  {1, 0, 100, 3},  {2, 0, 100, 1},
        {7, 10, 7, 4},  // unknown modes behave like mode 0
    };
    for (const auto& c : cases) {
        TImageUtils::SetAspectFormatParams(c.Mode, 0.006f, 0.666f, 0.004f, 0.75f);
        EXPECT_EQ(GetAspectFormatClass(c.A, c.B), c.Expected) << "mode " << int(c.Mode) << " " << c.A << "x" << c.B;
    }
}

TEST_F(AspectFormat, EquidistantRatioInsideTheThreeFourToleranceIsNotThreeFour)
{
    // 0.625 lies 0.125 from both 0.75 and 0.5 and within the 3:4 tolerance of 0.125.
    const struct {
        // A tie goes to the 2:3 side in the modes that choose. All the values used here are exact
        // in binary, so 5 / 8 = 0.625 is a true tie and not one decided by rounding.
        uint8_t Mode;
        int Expected;
    } cases[] = {{0, 4}, {1, 3}, {2, 1}};
    for (const auto& c : cases) {
        TImageUtils::SetAspectFormatParams(c.Mode, 0.006f, 0.5f, 0.125f, 0.75f);
        EXPECT_EQ(GetAspectFormatClass(8, 5), c.Expected) << "mode " << int(c.Mode);
    }
    // Strictly nearer to 3:4 and within its tolerance: 3:4.
    TImageUtils::SetAspectFormatParams(0, 0.006f, 0.5f, 0.125f, 0.75f);
    // 4 / 5 = 0.8 is 0.05 from 0.75 but 0.3 from 0.5.
    EXPECT_EQ(GetAspectFormatClass(5, 4), 0);
}

TEST_F(AspectFormat, PixelToleranceClassTestsTwoThreeFirst)
{
    // The classes are those of GetAspectFormatClass, but the tolerance is in pixels and not a
    // ratio. With a long side of 300, exact 2:3 has a short side of 200 and exact 3:4 one of 225.
    // So 205 is 5 off and fails a tolerance of 1, while 210 is within 40 of both.
    const struct {
        double Tolerance, A, B;
        int Expected;
    } cases[] = {
        {8, 300, 200, 1},   {8, 200, 300, 1},   {8, 301, 199, 1},
        {8, 400, 300, 0},   {8, 300, 400, 0},
        {8, 100, 100, 4},   {1, 300, 205, 4},
        // Both formats within a wide tolerance: 2:3 wins.
        {40, 300, 210, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TImageUtils::ClassifyPixelAspect(c.Tolerance, c.A, c.B), c.Expected)
            << c.Tolerance << " " << c.A << "x" << c.B;
}

// ---------------------------------------------------------------------------------------------
// EXIF lines and IPTC keywords on JPEGs written by the test

QString WriteJpeg(const QTemporaryDir& dir, const QString& name, int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 120, 40));
    const QString file = dir.filePath(name);
    // EXPECT is used because the function returns a value, and the ASSERT macros work only in
    // functions returning void.
    EXPECT_TRUE(image.save(file, "JPEG", 90));
    return file;
}

void WriteExif(const QString& file, const std::function<void(Exiv2::ExifData&)>& fill)
{
    // The existing metadata is read first, changed in a copy by the callback and then set on the
    // image again. Nothing reaches the file before writeMetadata.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    fill(exif);
    image->setExifData(exif);
    image->writeMetadata();
}

QString WriteCameraJpeg(const QTemporaryDir& dir)
{
    const QString file = WriteJpeg(dir, QStringLiteral("camera.jpg"));
    WriteExif(file, [](Exiv2::ExifData& exif) {
        // The blanks around the name are there on purpose: readers of this tag are expected to
        // trim them.
        exif["Exif.Image.Make"] = "  Canon  ";
        exif["Exif.Image.Model"] = "EOS 5D";
        exif["Exif.Photo.DateTimeOriginal"] = "2004:07:15 13:45:10";
        // The cast picks the Exiv2 assignment that stores an unsigned short, the type EXIF defines
        // for the orientation. A plain int would be stored as a different type.
        exif["Exif.Image.Orientation"] = uint16_t(6);
    });
    return file;
}

TEST(ImageMetadata, ExifTextKinds)
{
    QTemporaryDir dir;
    const QString file = WriteCameraJpeg(dir);
    // Kind 1 is the make, 2 the model, 4 the time taken and 5 the orientation as a number. Other
    // kinds, like 3 and 0 below, give an empty string, and so do missing tags and missing files.
    EXPECT_EQ(TImageUtils::GetEXIFText(file, 1), QStringLiteral("Canon"));
    EXPECT_EQ(TImageUtils::GetEXIFText(file, 2), QStringLiteral("EOS 5D"));
    const QString taken = TImageUtils::GetEXIFText(file, 4);
    EXPECT_TRUE(taken.contains(QStringLiteral(":45:10"))) << taken.toStdString();
    EXPECT_EQ(TImageUtils::GetEXIFText(file, 5), QStringLiteral("6"));
    EXPECT_EQ(TImageUtils::GetEXIFText(file, 3), QString());
    EXPECT_EQ(TImageUtils::GetEXIFText(file, 0), QString());

    const QString plain = WriteJpeg(dir, QStringLiteral("plain.jpg"));
    for (int kind : {1, 2, 4, 5})
        EXPECT_EQ(TImageUtils::GetEXIFText(plain, kind), QString()) << kind;
    EXPECT_EQ(TImageUtils::GetEXIFText(dir.filePath(QStringLiteral("missing.jpg")), 1), QString());
}

TEST(ImageMetadata, InfoLinesAfterKeywordRoundTrip)
{
    QTemporaryDir dir;
    const QString file = WriteCameraJpeg(dir);
    // The keywords are written out of alphabetical order, so the checks can tell the stored order
    // from the sorted one.
    TImageUtils::SetIPTCKeywords(file, {QStringLiteral("B"), QStringLiteral("A")});

    const std::optional<QStringList> keywords = TImageUtils::GetIPTCKeywords(file);
    ASSERT_TRUE(keywords.has_value());
    EXPECT_EQ(*keywords, QStringList({QStringLiteral("B"), QStringLiteral("A")}));   // stored order

    const std::optional<QStringList> lines = TImageUtils::GetImageInfoLines(file);
    ASSERT_TRUE(lines.has_value());
    // Lines come in a fixed order, and the keywords are sorted here although the file keeps them
    // as B, A. The orientation in the file gets no line.
    EXPECT_EQ(*lines, QStringList({QStringLiteral("Make: Canon"), QStringLiteral("Camera model: EOS 5D"),
                                   QStringLiteral("Taken on: 2004:07:15 13:45:10"),
                                   QStringLiteral("Keywords: A, B")}));

    // The picture and its EXIF data survive the IPTC write.
    EXPECT_FALSE(QImage(file).isNull());
    EXPECT_EQ(TImageUtils::GetEXIFText(file, 2), QStringLiteral("EOS 5D"));
}

TEST(ImageMetadata, KeywordLinesWrapAfterFortyCharacters)
{
    QTemporaryDir dir;
    const QString file = WriteJpeg(dir, QStringLiteral("keywords.jpg"));
    // The sort ignores case: "echo" lands between "Delta" and "Foxtrot", where a plain comparison
    // would put it after "Hotel". A broken line keeps its trailing ", " and the next one starts
    // with three blanks.
    TImageUtils::SetIPTCKeywords(file, {QStringLiteral("Hotel"), QStringLiteral("echo"), QStringLiteral("Alpha1"),
                                        QStringLiteral("Golf"), QStringLiteral("Bravo1"), QStringLiteral("Foxtrot"),
                                        QStringLiteral("Charlie"), QStringLiteral("Delta")});
    std::optional<QStringList> lines = TImageUtils::GetImageInfoLines(file);
    ASSERT_TRUE(lines.has_value());
    // Exactly 40 characters after "Delta": the ", " makes it longer, so "echo" starts a new line.
    EXPECT_EQ(*lines, QStringList({QStringLiteral("Keywords: Alpha1, Bravo1, Charlie, Delta, "),
                                   QStringLiteral("   echo, Foxtrot, Golf, Hotel")}));

    // A line of exactly 40 characters including the ", " is not yet too long.
    TImageUtils::SetIPTCKeywords(file, {QStringLiteral("C"), QStringLiteral("B"),
                                        QStringLiteral("A23456789012345678901234567")});
    lines = TImageUtils::GetImageInfoLines(file);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, QStringList({QStringLiteral("Keywords: A23456789012345678901234567, B, "),
                                   QStringLiteral("   C")}));
}

TEST(ImageMetadata, KeywordsOutsideWindows1252AreNotWritten)
{
    QTemporaryDir dir;
    const QString file = WriteJpeg(dir, QStringLiteral("ansi.jpg"));
    // The Japanese keyword cannot be expressed in Windows-1252 and the null string is empty. Both
    // are left out without an error, and the other two keep their order.
    TImageUtils::SetIPTCKeywords(file, {QStringLiteral("Straße"), QString::fromUtf8("東京"), QString(),
                                        QStringLiteral("Café")});
    const std::optional<QStringList> keywords = TImageUtils::GetIPTCKeywords(file);
    ASSERT_TRUE(keywords.has_value());
    EXPECT_EQ(*keywords, QStringList({QStringLiteral("Straße"), QStringLiteral("Café")}));

    // Writing again replaces every keyword.
    TImageUtils::SetIPTCKeywords(file, {QStringLiteral("Neu")});
    EXPECT_EQ(TImageUtils::GetIPTCKeywords(file).value_or(QStringList()), QStringList({QStringLiteral("Neu")}));
}

// The readers return no value for a file they cannot read. For a readable picture without IPTC
// data GetIPTCKeywords also returns no value, but GetImageInfoLines returns an empty list.
TEST(ImageMetadata, NoneForUnreadableFilesAndFilesWithoutIptc)
{
    QTemporaryDir dir;
    const QString plain = WriteJpeg(dir, QStringLiteral("plain.jpg"));
    EXPECT_FALSE(TImageUtils::GetIPTCKeywords(plain).has_value());
    const std::optional<QStringList> lines = TImageUtils::GetImageInfoLines(plain);
    ASSERT_TRUE(lines.has_value());   // readable, nothing to say
    EXPECT_TRUE(lines->isEmpty());

    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
    }
    EXPECT_FALSE(TImageUtils::GetImageInfoLines(text).has_value());
    EXPECT_FALSE(TImageUtils::GetIPTCKeywords(text).has_value());
    EXPECT_FALSE(TImageUtils::GetImageInfoLines(dir.filePath(QStringLiteral("missing.jpg"))).has_value());
    // Writing differs from reading: it raises on a file that is not a picture, so the caller
    // learns that the keywords were not saved.
    EXPECT_THROW(TImageUtils::SetIPTCKeywords(text, {QStringLiteral("A")}), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// JPEG 2000 working copies through the converter program

class Jp2Converter : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body but not TearDown, which therefore has to cope
    // with an override that was never created.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // A private temporary folder of this test's own.
        m_tempOverride = std::make_unique<test::TTempFolderOverride>(m_temp.path());
        const QString converter = QDir::cleanPath(GetExeFolder() + QStringLiteral("../programs/opd_jp2"));
        ASSERT_TRUE(QFileInfo::exists(converter)) << "converter not built: " << converter.toStdString();
        TImageUtils::SetJP2ConverterFileName(converter);
    }
    void TearDown() override
    {
        // The converter name is process-wide. Clearing it lets DefaultsToTheProgramFolder find the
        // default even when it runs after these tests.
        TImageUtils::SetJP2ConverterFileName(QString());
        m_tempOverride.reset();
    }

    // Builds a JPEG 2000 file from a JPEG whose left half is red and right half is blue, so a
    // later decode can be checked for content as well as size. Each call overwrites the same
    // source.jpg.
    QString MakeJp2(const QString& name, int width, int height)
    {
        const QString jpeg = m_temp.filePath(QStringLiteral("source.jpg"));
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, x < width / 2 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
        EXPECT_TRUE(image.save(jpeg, "JPEG", 95));
        const QString target = m_temp.filePath(name);
        TImageUtils::ConvertToJPG2000(jpeg, target, 2);
        return target;
    }

    QTemporaryDir m_temp;
    // Declared after m_temp and so destroyed before it: the override must not outlast the folder
    // it points to.
    std::unique_ptr<test::TTempFolderOverride> m_tempOverride;
};

TEST_F(Jp2Converter, WrapperMakesAndDeletesAJpegCopyOfAnUpperCaseJp2)
{
    // Quotes and blanks in the name go through untouched: no shell is involved.
    const QString jp2 = MakeJp2(QStringLiteral("it's a \"x\".JP2"), 80, 60);
    int w = 0, h = 0, bpp = 0;
    ASSERT_TRUE(ReadJP2Header(jp2, w, h, bpp));
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    // A colour picture reports 8, so this value counts the bits of one channel and not those of
    // the whole pixel.
    EXPECT_EQ(bpp, 8);

    QString copy;
    {
        TFileWrapper wrapper(jp2);
        EXPECT_TRUE(wrapper.IsTemporary);
        EXPECT_EQ(wrapper.FileName, jp2);
        // The name is kept outside the block, so the test can check after the wrapper's destructor
        // that the file is gone.
        copy = wrapper.WorkFileName;
        const QFileInfo info(copy);
        EXPECT_EQ(info.absolutePath() + u'/', GetTempFolder());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("jp2_"))) << copy.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(QStringLiteral("_.jpg"))) << copy.toStdString();
        const QImage decoded(copy, "JPEG");
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), QSize(80, 60));
        // Column 10 is in the red half and column 70 in the blue one, as the halves meet at 40.
        // The limit of 150 against a painted 220 leaves room for the losses of several lossy
        // steps.
        EXPECT_GT(qRed(decoded.pixel(10, 30)), 150);
        EXPECT_GT(qBlue(decoded.pixel(70, 30)), 150);

        // A second copy made at once gets the next free name.
        QString second;
        // True means that a temporary copy was made. Without a wrapper the caller owns that copy,
        // hence the explicit remove.
        EXPECT_TRUE(TImageUtils::PrepareWorkingFile(jp2, second));
        EXPECT_NE(second, copy);
        QFile::remove(second);
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(Jp2Converter, OtherFilesAreTheirOwnWorkingFile)
{
    // None of these files exists, so the decision rests on the name alone. Only a final .jp2
    // extension counts, not one in the middle or a bare "jp2".
    for (const QString& name : {QStringLiteral("photo.jpg"), QStringLiteral("photo.jp2.png"), QStringLiteral("jp2")}) {
        const QString file = m_temp.filePath(name);
        TFileWrapper wrapper(file);
        EXPECT_FALSE(wrapper.IsTemporary) << name.toStdString();
        EXPECT_EQ(wrapper.WorkFileName, file);
    }
}

TEST_F(Jp2Converter, ConverterFailures)
{
    const QString notJp2 = m_temp.filePath(QStringLiteral("broken.jp2"));
    {
        QFile f(notJp2);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a JPEG 2000 file");
    }
    const QString target = m_temp.filePath(QStringLiteral("out.jpg"));
    EXPECT_EQ(RuntimeErrorText([&] { TImageUtils::ConvertJP2ToJPG(notJp2, target, 90); }),
              "The JPEG 2000 conversion failed.");
    // A failed conversion must not leave a partial target behind that could be taken for a result.
    EXPECT_FALSE(QFileInfo::exists(target));
    // The wrapper converts in its constructor, so the error comes from there and no wrapper object
    // comes into being.
    EXPECT_EQ(RuntimeErrorText([&] { TFileWrapper wrapper(notJp2); }), "The JPEG 2000 conversion failed.");

    const QString jp2Target = m_temp.filePath(QStringLiteral("out.jp2"));
    EXPECT_EQ(RuntimeErrorText([&] { TImageUtils::ConvertToJPG2000(notJp2, jp2Target, 2); }),
              "The JPEG 2000 conversion failed.");
    EXPECT_FALSE(QFileInfo::exists(jp2Target));

    TImageUtils::SetJP2ConverterFileName(m_temp.filePath(QStringLiteral("no_such_converter")));
    EXPECT_EQ(RuntimeErrorText([&] { TImageUtils::ConvertJP2ToJPG(notJp2, target, 90); }),
              "The JPEG 2000 converter was not found.");
    EXPECT_EQ(RuntimeErrorText([&] { TImageUtils::ConvertToJPG2000(notJp2, jp2Target, 2); }),
              "The JPEG 2000 converter was not found.");
}

TEST_F(Jp2Converter, ConverterThatCannotStart)
{
    // Present but not executable: the JPEG direction ends in the conversion error rather than
    // reporting success without a copy; the JPEG 2000 direction says the converter is missing.
    const QString fake = m_temp.filePath(QStringLiteral("opd_jp2"));
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no program");
    }
    TImageUtils::SetJP2ConverterFileName(fake);
    const QString source = m_temp.filePath(QStringLiteral("x.jp2"));
    EXPECT_EQ(RuntimeErrorText([&] { TImageUtils::ConvertJP2ToJPG(source, m_temp.filePath("a.jpg"), 90); }),
              "The JPEG 2000 conversion failed.");
    EXPECT_EQ(RuntimeErrorText([&] { TImageUtils::ConvertToJPG2000(source, m_temp.filePath("a.jp2"), 2); }),
              "The JPEG 2000 converter was not found.");
}

TEST_F(Jp2Converter, RateZeroIsLosslessAndKeepsAlpha)
{
    // Columns 0 to 15 are opaque and the rest fully transparent, with colours that vary by pixel
    // so that shifted or blurred output would not match.
    QImage picture(33, 17, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, 90, x < 16 ? 255 : 0));
    const QString png = m_temp.filePath(QStringLiteral("alpha.png"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    const QString jp2 = m_temp.filePath(QStringLiteral("alpha.jp2"));
    TImageUtils::ConvertToJPG2000(png, jp2, 0);
    const QString back = m_temp.filePath(QStringLiteral("back.png"));
    // The target is a PNG despite the method's name. The alpha check below depends on that, since
    // JPEG has no alpha channel.
    TImageUtils::ConvertJP2ToJPG(jp2, back, 90);
    const QImage decoded = QImage(back).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(decoded.size(), picture.size());
    // Only the opaque columns are compared exactly. For the transparent part the test asks just
    // for an alpha of 0 and leaves the hidden colour open.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(decoded.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(qAlpha(decoded.pixel(20, 5)), 0);
}

TEST(Jp2ConverterLocation, DefaultsToTheProgramFolder)
{
    EXPECT_EQ(TImageUtils::GetJP2ConverterFileName(), GetExeFolder() + QStringLiteral("opd_jp2"));
}

} // namespace
} // namespace woc
