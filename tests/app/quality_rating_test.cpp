/*
 * Checks how picture resolution becomes a quality level, where 0 is best and the number of levels
 * less one is worst, and when that level leads to a warning. The first two tests call the rating
 * directly with a settings list, whose quality_factor holds either a number or the name of a fixed
 * scheme. The last goes through the application, which fills text, picture and flag only for a
 * poor level. Debug mode is loaded from a configuration text and adds the figures behind the
 * rating.
 */
#include "app/core/quality_rating.h"

#include "app/core/woc_app.h"
#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/text/utf8_text.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// A 100 x 100 mm print at 10 dots per mm needs 1000 x 1000 pixels.
constexpr int kPrintMM = 100;
constexpr float kDotsPerMM = 10.0f;

TEST(QualityRatingTest, LevelsBySchemeAndCoverage)
{
    struct Case {
        const char* factor;
        int pixels;
        int printMM;
        int expected;
    };
    // A numeric factor scales the pixels needed: "2" asks for 2000, so 1000 rate 3, just as 500 do
    // without a factor; "0,5", with a decimal comma, asks for 500. Scheme names ignore case. No
    // pixels or no print size gives the worst level, 4.
    const Case cases[] = {
        {"", 1000, kPrintMM, 0},     {"", 900, kPrintMM, 1},      {"", 500, kPrintMM, 3},
        {"", 0, kPrintMM, 4},        {"1", 1000, kPrintMM, 0},    {"2", 1000, kPrintMM, 3},
        {"0,5", 500, kPrintMM, 0},   {"KELVO", 1000, kPrintMM, 0}, {"KELVO", 500, kPrintMM, 2},
        {"kelvo", 250, kPrintMM, 3}, {"kelvo", 100, kPrintMM, 4}, {"zun", 1000, kPrintMM, 1},
        {"Zun", 700, kPrintMM, 2},   {"zun", 200, kPrintMM, 4},   {"", 1000, 0, 4},
        {"zun", 1000, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.factor) + " " + std::to_string(c.pixels) + " px " + std::to_string(c.printMM) + " mm");
        TSettingsList settings;
        settings.SetValue("quality_factor", c.factor);
        EXPECT_EQ(GetQualityLevel(settings, c.printMM, c.printMM, 5, c.pixels, c.pixels, 1.0f, kDotsPerMM), c.expected);
    }
}

TEST(QualityRatingTest, FewerLevelsLimitTheFixedSchemes)
{
    TSettingsList settings;
    settings.SetValue("quality_factor", "zun");
    // Three levels end at 2, so even 100 of 1000 pixels cannot rate worse.
    EXPECT_EQ(GetQualityLevel(settings, kPrintMM, kPrintMM, 3, 100, 100, 1.0f, kDotsPerMM), 2);
    settings.SetValue("quality_factor", "");
    EXPECT_EQ(GetQualityLevel(settings, kPrintMM, kPrintMM, 3, 500, 500, 1.0f, kDotsPerMM), 2); // 3 - trunc(1.5)
    // The product's correction factor raises the need like the global factor.
    EXPECT_EQ(GetQualityLevel(settings, kPrintMM, kPrintMM, 5, 1000, 1000, 2.0f, kDotsPerMM), 3);
}

TEST(QualityRatingTest, WarningOnlyBelowLevelTwoAndWithFiguresInDebugMode)
{
    QTemporaryDir dir;
    TWOCApp app;
    app.WarningMark = QImage(16, 16, QImage::Format_ARGB32);
    app.WarningMark.fill(Qt::red);

    // A marker value: at 900 pixels the level is 1, and the call must leave all three outputs as
    // they were.
    QByteArray text = "untouched";
    QImage picture;
    bool warn = false;
    app.GetQualityWarning(kPrintMM, kPrintMM, text, picture, warn, 900, 900, 1.0f, kDotsPerMM);
    EXPECT_EQ(text, QByteArray("untouched"));
    EXPECT_TRUE(picture.isNull());
    EXPECT_FALSE(warn);

    test::LoadDebugConfigText(dir.path(), "DebugMode=0\n");
    app.GetQualityWarning(kPrintMM, kPrintMM, text, picture, warn, 500, 500, 1.0f, kDotsPerMM);
    EXPECT_TRUE(warn);
    EXPECT_EQ(picture, app.WarningMark);
    EXPECT_EQ(text, QByteArray("Warning: The resolution of this picture is insufficent for a good print quality."));

    test::LoadDebugConfigText(dir.path(), "DebugMode=1\n");
    // Unequal sides show the order of the arguments: the first, 400, is reported as Y and the
    // second, 500, as X.
    app.GetQualityWarning(kPrintMM, kPrintMM, text, picture, warn, 400, 500, 1.0f, kDotsPerMM);
    const QList<QByteArray> lines = text.split('\n');
    SCOPED_TRACE(text.toStdString());
    // The warning itself is the first line. Splitting at the line feed leaves the carriage return
    // on the lines checked whole below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], QByteArray("Debug: Photo size mm X=100 Y=100\r"));
    EXPECT_EQ(lines[2], QByteArray("ImageSize PX X=500 Y=400\r"));
    EXPECT_TRUE(lines[3].startsWith("DPMM=10"));
    EXPECT_TRUE(lines[4].startsWith("Global quality factor=1"));
    EXPECT_TRUE(lines[4].endsWith("QLevel=3"));
    // The debug configuration is not part of app, so it is reset here to keep debug mode out of
    // later tests.
    ResetDebugConfig();
}

} // namespace
} // namespace woc
