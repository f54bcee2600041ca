// The marking of the border cut off in production, painted onto images and sampled.
#include "editor/photobook/cut_area_painting.h"

#include "editor/photobook/photobook_editor.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace woc {
namespace {

constexpr uint32_t kRed = 0x0000FF;  // 0x00BBGGRR
constexpr uint32_t kBlue = 0xFF0000;

// The outer rectangle is in pixels, while the kept rectangles are multiplied by `scale`. The
// painter is ended before the image is returned, so that no painter is still active on it.
QImage Paint(const std::vector<QRectF>& kept, const TCutOverlayStyle& style, double scale = 1)
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintCutOverlay(painter, QRectF(0, 0, 200, 100), kept, scale, style);
    painter.end();
    return image;
}

TEST(CutAreaPaintingTest, KeptRectanglesStayAndTheRestTakesTheOverlay)
{
    TCutOverlayStyle style;
    style.OverlayColor = kRed;
    // A fully opaque overlay lets the samples be compared with the pure colour, without blending
    // with the white page.
    style.OverlayAlpha = 255;
    const QImage image = Paint({QRectF(10, 5, 30, 20)}, style, 2); // 20..80 x 10..50 pixels
    // This point proves the scaling: unscaled, the rectangle would end at x 40 and y 25 and the
    // point would be red. The samples at 21, 11 and 85, 30 lie just inside the corner and just
    // beyond the right edge at 80.
    EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(21, 11), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(150, 80), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(85, 30), QColor(Qt::red));
}

TEST(CutAreaPaintingTest, SeparatorWidthZeroDrawsNoOutline)
{
    TCutOverlayStyle style;
    style.OverlayColor = kRed;
    style.OverlayAlpha = 0; // only the outline can show
    style.SeparatorColor = kBlue;
    // Qt draws a pen of width 0 as a line one pixel wide, so "no outline" needs its own case and
    // does not follow from the width.
    style.SeparatorWidth = 0;
    const QImage none = Paint({QRectF(20, 20, 60, 40)}, style);
    // ASSERT ends the test at the first wrong pixel instead of reporting thousands of them.
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            ASSERT_EQ(none.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;

    style.SeparatorWidth = 2;
    const QImage outlined = Paint({QRectF(20, 20, 60, 40)}, style);
    EXPECT_EQ(outlined.pixelColor(19, 40), QColor(Qt::blue)); // on the border
    EXPECT_EQ(outlined.pixelColor(50, 40), QColor(Qt::white));
}

TEST(CutAreaPaintingTest, HatchNamesInAnyCaseAndTheirBrushes)
{
    struct TCase {
        const char* setting;
        int style;
    };
    // The whole name has to match: "upward" alone and an empty setting both give 0, the solid
    // fill.
    const TCase cases[] = {{"forwarddiagonal", 1}, {"BackwardDiagonal", 2}, {"DOWNWARDDIAGONAL", 3},
                           {"UPWARDDIAGONAL", 4},   {"upward", 0},          {"", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(CutAreaHatchStyle(c.setting), c.style);
    }
    EXPECT_EQ(CutAreaBrush(0, Qt::red).style(), Qt::SolidPattern);
    EXPECT_EQ(CutAreaBrush(1, Qt::red).style(), Qt::FDiagPattern);
    EXPECT_EQ(CutAreaBrush(2, Qt::red).style(), Qt::BDiagPattern);
    // Styles 3 and 4 are drawn from a texture and not with one of Qt's own diagonal patterns.
    EXPECT_EQ(CutAreaBrush(3, Qt::red).style(), Qt::TexturePattern);
    EXPECT_EQ(CutAreaBrush(4, Qt::red).style(), Qt::TexturePattern);

    // A hatch leaves gaps that show the light background, not the page.
    TCutOverlayStyle style;
    style.OverlayColor = kRed;
    style.OverlayAlpha = 255;
    style.HatchStyle = 4;
    // Without kept rectangles the overlay covers the whole image, so any row can be sampled.
    const QImage image = Paint({}, style);
    int red = 0, other = 0;
    // Of 16 neighbouring pixels between 1 and 7 must be red, which leaves the exact width and
    // offset of the stripes open.
    for (int x = 0; x < 16; ++x)
        (image.pixelColor(x, 50) == QColor(Qt::red) ? red : other)++;
    EXPECT_GT(red, 0);
    EXPECT_GT(other, red);
}

TEST(DesignerFooterTest, CoverCaptionsSwapInARightToLeftBookAndTheLegendNeedsItsPicture)
{
    EXPECT_EQ(CoverFooterCaptions(false), (QStringList{"Back side", "Front side"}));
    EXPECT_EQ(CoverFooterCaptions(true), (QStringList{"Front side", "Back side"}));

    // The band always ends at the image's bottom: height 60 fills the image, 20 starts at y 40,
    // and 0 starts at y 60, just below the last row.
    const auto paint = [](const QImage& legend, bool editable, int footerHeight = 60) {
        QImage image(400, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintDesignerFooter(painter, QRect(0, 60 - footerHeight, 400, footerHeight), 300, false, false, legend, editable);
        painter.end();
        return image;
    };
    QImage legend(12, 8, QImage::Format_ARGB32);
    legend.fill(Qt::green);
    EXPECT_EQ(paint(QImage(), true), paint(QImage(), false)); // no picture: nothing at all
    const QImage blank(paint(legend, false));
    const QImage shown(paint(legend, true));
    EXPECT_NE(shown, blank);
    int green = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            green += shown.pixelColor(x, y) == QColor(Qt::green);
    // Exactly 96 pure green pixels mean that the legend is drawn once, at its own size, neither
    // smoothed nor clipped.
    EXPECT_EQ(green, 12 * 8);
    // The legend's bottom sits on the text's baseline, so a picture taller than the font's ascent
    // reaches above the band. A designer without a footer band (height 0 at its bottom) shows none
    // of it.
    QImage tall(12, 40, QImage::Format_ARGB32);
    tall.fill(Qt::green);
    EXPECT_NE(paint(tall, true, 20), blank);
    EXPECT_EQ(paint(tall, true, 0), blank);
}

class CutRectanglesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto page = std::make_unique<TPageDef>(&Book);
        page->HCenter = 205;
        page->VCenter = 100;
        page->HSize = 410;
        page->VSize = 200;
        TPageDef* raw = Book.Pages.GetItem(Book.InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(raw);
        area->HCenter = 205;
        area->VCenter = 100;
        area->HSize = 410;
        area->VSize = 200;
        area->Tag = 0x4; // a spread: back cover left, front cover right
        // The page owns the area; `Area` is only a pointer to it and stays valid while the book
        // keeps the page.
        Area = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
    }
    // Mind the order of the margins: left, right, top, bottom. The book takes the rectangle over
    // and keeps one for each type, so a second call for the same type replaces the first.
    void SetCut(uint8_t type, float l, float r, float t, float b)
    {
        auto cut = std::make_unique<TCutRect>(type);
        cut->CutLeft = l;
        cut->CutRight = r;
        cut->CutTop = t;
        cut->CutBottom = b;
        Book.SetCutRect(type, std::move(cut));
    }

    TPhotoBookDef Book;
    TPrintDef* Area = nullptr;
};

TEST_F(CutRectanglesTest, BothCoverHalvesStayClearAndASpineWithAZeroMarginStaysCovered)
{
    EXPECT_TRUE(KeptCutRectangles(Book, *Area, true, false).empty()); // no cut rectangle: nothing painted

    SetCut(ctCoverFront, 5, 5, 5, 5);
    SetCut(ctCoverBack, 5, 5, 5, 5);
    // Margins of 200 on both sides of the 410 wide area leave a spine of 10, from x 200 to 210.
    // Its bottom margin of 0 is what keeps it out of the kept rectangles.
    SetCut(ctCoverSpine, 200, 200, 5, 0);
    for (bool left : {false, true}) {
        SCOPED_TRACE(left);
        const std::vector<QRectF> kept = KeptCutRectangles(Book, *Area, true, left);
        ASSERT_EQ(kept.size(), 3u); // the painted half, then both halves; not the spine
        QImage image(410, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TCutOverlayStyle style;
        style.OverlayColor = kRed;
        style.OverlayAlpha = 255;
        PaintCutOverlay(painter, QRectF(0, 0, 410, 200), kept, 1, style);
        painter.end();
        EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white)); // back cover
        EXPECT_EQ(image.pixelColor(300, 100), QColor(Qt::white)); // front cover
        // This point lies inside the left margin of 5, so it is cut off and must be covered
        // whichever half is painted.
        EXPECT_EQ(image.pixelColor(2, 100), QColor(Qt::red));
        // The call must not leave a cut rectangle attached to the area, or the next round would
        // start from a different state.
        EXPECT_EQ(Area->FindCutRect(ctCoverFront), nullptr); // released again
    }

    // Only the bottom margin changes, from 0 to 5. Now the spine counts as well, and three kept
    // rectangles become four.
    SetCut(ctCoverSpine, 200, 200, 5, 5);
    EXPECT_EQ(KeptCutRectangles(Book, *Area, true, false).size(), 4u);
}

} // namespace
} // namespace woc
