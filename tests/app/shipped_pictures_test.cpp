// The small pictures the demo lab ships beside its catalogue: each one is where the program
// looks for it, at the size its control is laid out for, and transparent where it is drawn
// over something else.
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QImage>

namespace woc {
namespace {

struct ShippedPicture {
    const char* name;
    int width;
    int height;
    bool transparentParts; // drawn over a thumbnail or a frame
};

const ShippedPicture kPictures[] = {
    {"MenuIcons/MyComputer.png", 16, 16, false},
    {"MenuIcons/MyPictures.png", 16, 16, false},
    {"MenuIcons/Clipboard.png", 16, 16, false},
    {"Images/warning_small.png", 16, 16, true},
    {"Images/warning_big.png", 48, 48, true},
    {"Images/picture_added.png", 16, 16, true},
    {"Images/printeditor_shadow.png", 24, 24, true},
    {"Images/Import.jpg", 120, 90, false},
    {"Images/Backgrounds/Linen.jpg", 64, 64, false},
    {"Images/Backgrounds/Pine.jpg", 64, 96, false},
    {"Images/Backgrounds/Sand.jpg", 96, 64, false},
    {"Images/Backgrounds/Sky.jpg", 96, 64, false},
    {"Images/Backgrounds/Sky_thumb.jpg", 24, 16, false},
};

bool HasClearPixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                return true;
    return false;
}

TEST(ShippedPicturesTest, EachPictureHasItsSizeAndItsClearParts)
{
    for (const ShippedPicture& p : kPictures) {
        SCOPED_TRACE(p.name);
        const QImage image(test::DemoDataPath(QString::fromLatin1(p.name)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(p.width, p.height));
        EXPECT_EQ(image.hasAlphaChannel() && HasClearPixel(image), p.transparentParts);
    }
}

TEST(ShippedPicturesTest, TheFrameShadowIsClearInsideItsBordersAndDarkestNextToTheFrame)
{
    // The prints box stretches the shadow by 5-pixel borders around the frame's picture: a
    // shaded middle would darken every print, a shadow lighter at the frame than outside would
    // look like a groove.
    const QImage shadow(test::DemoDataPath(QStringLiteral("Images/printeditor_shadow.png")));
    ASSERT_EQ(shadow.size(), QSize(24, 24));
    for (int y = 5; y < 17; ++y)
        for (int x = 5; x < 17; ++x)
            ASSERT_EQ(qAlpha(shadow.pixel(x, y)), 0) << x << "," << y;
    for (int x = 1; x < 5; ++x)
        EXPECT_GT(qAlpha(shadow.pixel(x, 12)), qAlpha(shadow.pixel(x - 1, 12))) << x;
    for (int y = 18; y < 24; ++y)
        EXPECT_LT(qAlpha(shadow.pixel(12, y)), qAlpha(shadow.pixel(12, y - 1))) << y;
}

} // namespace
} // namespace woc
