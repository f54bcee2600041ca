// The page decoration: where each piece goes around the page (photo book inner and cover sets,
// calendars), which folder the pictures come from, the mirrored left pieces and the margin.
#include "editor/photobook/page_area_decorator.h"

#include "editor/designer/product_designer.h"
#include "model/pages/page_def.h"

#include "common/test_util.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

using P = TDecorationPiece;

// Builds the size table that the placement functions take, indexed by the piece's enum value. A
// piece that is not listed keeps the default QSize, which is invalid, and the tests use that for a
// picture that does not exist.
TDecorationSizes Sizes(std::initializer_list<std::pair<P, QSize>> pieces)
{
    TDecorationSizes sizes;
    for (const auto& [piece, size] : pieces)
        sizes[size_t(piece)] = size;
    return sizes;
}

TEST(DecorationPlacements, PiecesGoAroundThePageInDrawingOrder)
{
    const TDecorationSizes corners = Sizes({{P::TopLeftCorner, {8, 8}}, {P::TopRightCorner, {8, 8}},
                                            {P::BottomLeftCorner, {8, 8}}, {P::BottomRightCorner, {8, 8}}});
    // The inner page set is the four corners plus six more pieces. The borders beside the top
    // middle stay unset, so the expected list for this case must not contain them.
    TDecorationSizes inner = corners;
    // Only the first entry is spelled out as a std::pair; the element type is deduced from it and
    // the braced entries after it convert to that type.
    for (const auto& [piece, size] : {std::pair{P::TopMiddle, QSize(100, 10)}, {P::BottomMiddle, {40, 12}},
                                      {P::LeftBorder, {6, 20}}, {P::RightBorder, {6, 20}},
                                      {P::BottomLeftBorder, {20, 12}}, {P::BottomRightBorder, {20, 12}}})
        inner[size_t(piece)] = size;
    const TDecorationSizes cover = Sizes({{P::TopMiddle, {60, 10}}, {P::BottomMiddle, {40, 12}},
                                          {P::TopLeftBorder, {20, 12}}, {P::TopRightBorder, {20, 12}}});
    // For a calendar only the proportions of these sizes count: 200 x 20 across a page 400 wide
    // becomes 40 high, and 10 x 50 along a page 300 high becomes 60 wide.
    const TDecorationSizes calendar = Sizes({{P::TopMiddle, {200, 20}}, {P::BottomMiddle, {100, 30}},
                                             {P::TopLeftCorner, {5, 5}}, {P::RightBorder, {10, 50}},
                                             {P::LeftBorder, {10, 50}}});
    // Without top and bottom middle the calendar's top and bottom have no height.
    const TDecorationSizes calendarSides = Sizes({{P::TopLeftCorner, {5, 5}}, {P::RightBorder, {10, 50}}});
    // Two picture pixels per screen pixel; margins 9 (4.5 rounds to 4) and 12 picture pixels.
    const TDecorationScale scale{2.0, 1.0, 9, 12};

    // One row per kind of decoration. In the photo book rows sides and corners get their width
    // from the margin (9 / 2, rounded to 4), not from the 6 or 8 pixels of their own pictures. The
    // bottom borders fill what the bottom middle leaves free: 100 to 190 and 210 to 300.
    struct Case {
        const char* name;
        TDecorationSizes sizes;
        bool calendar;
        QRectF page;
        // The order matters as well as the content, since later pieces are painted over earlier
        // ones. A piece without a size must be absent, while one whose height works out as 0 is
        // still listed, like the corner of the calendar without a top middle.
        std::vector<TDecorationPlacement> expected;
    } cases[] = {
        {"photo book inner page, wide top piece spans the page",
         inner,
         false,
         QRectF(100, 50, 200, 300),
         {{P::TopMiddle, {102, 45, 196, 5}},
          {P::BottomMiddle, {190, 350, 20, 6}},
          {P::TopLeftCorner, {96, 45, 4, 6}},
          {P::BottomLeftCorner, {96, 350, 4, 6}},
          {P::TopRightCorner, {300, 45, 4, 6}},
          {P::BottomRightCorner, {300, 350, 4, 6}},
          {P::BottomLeftBorder, {100, 350, 90, 6}},
          {P::BottomRightBorder, {210, 350, 90, 6}},
          {P::RightBorder, {300, 50, 4, 300}},
          {P::LeftBorder, {96, 50, 4, 300}}}},
        {"photo book cover, narrow top piece centred over the bottom one",
         cover,
         false,
         QRectF(100, 50, 200, 300),
         {{P::TopMiddle, {190, 45, 20, 5}},
          {P::BottomMiddle, {190, 350, 20, 6}},
          {P::TopLeftBorder, {100, 45, 90, 6}},
          {P::TopRightBorder, {210, 45, 90, 6}}}},
        {"calendar, pieces at their own aspect ratio",
         calendar,
         true,
         QRectF(0, 0, 400, 300),
         {{P::TopMiddle, {0, -40, 400, 40}},
          {P::BottomMiddle, {0, 300, 400, 120}},
          {P::TopLeftCorner, {-60, -40, 60, 40}},
          {P::RightBorder, {400, 0, 60, 300}},
          {P::LeftBorder, {-60, 0, 60, 300}}}},
        {"calendar without top and bottom middle",
         calendarSides,
         true,
         QRectF(0, 0, 400, 300),
         {{P::TopLeftCorner, {-60, 0, 60, 0}}, {P::RightBorder, {400, 0, 60, 300}}}},
        {"nothing to draw", TDecorationSizes{}, false, QRectF(0, 0, 10, 10), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TDecorationPlacement> placed = DecorationPlacements(c.sizes, c.calendar, c.page, scale);
        // Fatal on purpose: the loop below indexes the expected list with the positions of the
        // placed one.
        ASSERT_EQ(placed.size(), c.expected.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            // Cast to int so that a failure prints the piece as a plain number.
            EXPECT_EQ(int(placed[i].Piece), int(c.expected[i].Piece)) << i;
            EXPECT_EQ(placed[i].Rect, c.expected[i].Rect) << i;
        }
    }
}

// The margin kept around a calendar's page holds every piece drawn round it, at any page size:
// the wire binding above the page is not cut off by the designer's edge.
TEST(CalendarDecorationRoom, HoldsEveryPieceAroundThePage)
{
    // The top piece is higher than the bottom one (18 against 8 at the same width), so it alone
    // decides the vertical room, which is kept equally above and below the page.
    const TDecorationSizes shipped = Sizes({{P::TopMiddle, {480, 18}}, {P::BottomMiddle, {480, 8}},
                                            {P::BottomRightCorner, {8, 8}}, {P::BottomLeftCorner, {8, 8}},
                                            {P::RightBorder, {8, 320}}, {P::LeftBorder, {8, 320}}});
    const struct {
        const char* name;
        QSizeF page;
        double pixelPerMM;
        // Width kept left and right, height kept above and below, in whole pixels rounded up. The
        // desk calendar shows it: 18 * 567 / 480 = 21.26 gives 22, and 8 * 378 / 320 = 9.45 gives
        // 10. Rounding to nearest would cut off part of a pixel.
        QSize room;
    } cases[] = {
        {"A4 landscape", {297, 210}, 4.0, {21, 45}},  // 18 * 1188 / 480 = 44.55; 8 * 840 / 320
        {"A4 portrait", {210, 297}, 4.0, {30, 32}},   // 31.5; 29.7
        {"a small desk calendar", {150, 100}, 3.78, {10, 22}},
        {"no page", {0, 0}, 4.0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize room = CalendarDecorationRoom(shipped, c.page, c.pixelPerMM);
        EXPECT_EQ(room, c.room);
        // Without a page there is no geometry to compare; the zero room checked above is the whole
        // expectation.
        if (c.page.isEmpty())
            continue;
        // Shown unzoomed: the page in pixels, the pieces inside the page grown by the margin.
        const QRectF page(100, 100, c.page.width() * c.pixelPerMM, c.page.height() * c.pixelPerMM);
        const QRectF kept = page.adjusted(-room.width(), -room.height(), room.width(), room.height());
        // The two margins can be 0 because a calendar's pieces are sized by their aspect ratio
        // alone. Containment includes the edge, which matters for A4 landscape, where the side
        // border is exactly as wide as the room, 21 pixels.
        for (const TDecorationPlacement& p : DecorationPlacements(shipped, true, page, {c.pixelPerMM, 1.0, 0, 0}))
            EXPECT_TRUE(kept.contains(p.Rect)) << int(p.Piece);
    }
}

// The binding becomes a folder name below the picture folder. It is trimmed first; a blank one, a
// dot name or one with a slash or backslash then reads as HC. Other names pass unchanged, whether
// or not such a folder exists, since only the text is looked at.
TEST(DecorationBinding, OnlyOnePlainFolderNameIsUsed)
{
    struct Case {
        const char* binding;
        const char* folder;
    } cases[] = {{"", "HC"},       {"  ", "HC"},   {" SC ", "SC"}, {"Leather", "Leather"}, {"..", "HC"},
                 {"../x", "HC"},   {"a/b", "HC"},  {"a\\b", "HC"}, {".", "HC"},            {"/etc", "HC"}};
    for (const Case& c : cases)
        EXPECT_EQ(DecorationBindingFolder(QString::fromUtf8(c.binding)), QString::fromUtf8(c.folder)) << c.binding;
}

// Gives each test its own temporary directory with real picture files, removed again with the
// fixture. The tests write their pictures before they construct a decorator, so they hold whether
// it reads them at once or on demand.
class DecoratorFilesTest : public ::testing::Test {
protected:
    QString Folder() const { return m_dir.filePath(QStringLiteral("Images/PhotoBook")); }

    // A picture whose left half is one colour and right half another.
    void Write(const QString& relative, QSize size, QRgb leftColour, QRgb rightColour)
    {
        const QString path = m_dir.filePath(relative);
        // Saving an image does not create missing directories, so the folder has to exist first.
        QDir().mkpath(QFileInfo(path).path());
        QImage image(size, QImage::Format_ARGB32);
        // With an odd width the middle column gets the right colour: at width 9 the columns 0 to 3
        // are left and 4 to 8 are right.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, x < size.width() / 2 ? leftColour : rightColour);
        // PNG is lossless, so the tests may compare exact colours. A failed assertion here leaves
        // only this helper; the calling test is marked as failed but runs on.
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    QTemporaryDir m_dir;
};

// Written as alpha, red, green, blue with full alpha, because QImage::pixel also reports opaque
// pixels with alpha 0xFF.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00FF00;

TEST_F(DecoratorFilesTest, BindingFolderIsPreferredAndAnEmptyBindingMeansHC)
{
    // Every file has a size of its own, so the size of a loaded picture tells which file it came
    // from.
    Write("Images/PhotoBook/Photobook_TMid.png", QSize(10, 3), kRed, kRed);
    Write("Images/PhotoBook/HC/Photobook_TMid.png", QSize(12, 4), kGreen, kGreen);
    Write("Images/PhotoBook/Photobook_BMid.png", QSize(6, 5), kRed, kRed);
    // A picture outside the folder that a crafted binding would reach.
    Write("Images/x/Photobook_BMid.png", QSize(7, 7), kBlue, kBlue);

    const TPageAreaDecorator empty(Folder(), false, QString());
    EXPECT_TRUE(empty.FileOf(false, P::TopMiddle).endsWith(QStringLiteral("/HC/Photobook_TMid.png")));
    EXPECT_EQ(empty.PictureOf(false, P::TopMiddle).size(), QSize(12, 4));
    EXPECT_EQ(empty.PictureOf(false, P::BottomMiddle).size(), QSize(6, 5)); // not in HC: the folder's own

    const TPageAreaDecorator other(Folder(), false, QStringLiteral("SC"));
    // There is no SC folder here, so the picture comes from the folder itself (10 x 3) and not
    // from HC (12 x 4). HC stands in for a blank or refused binding, not for a missing folder.
    EXPECT_EQ(other.PictureOf(false, P::TopMiddle).size(), QSize(10, 3));

    // Taken literally this binding would lead from Images/PhotoBook to Images/x, and the bottom
    // middle would then be 7 x 7.
    const TPageAreaDecorator escaping(Folder(), false, QStringLiteral("../x"));
    EXPECT_EQ(escaping.PictureOf(false, P::BottomMiddle).size(), QSize(6, 5));
    EXPECT_EQ(escaping.PictureOf(false, P::TopMiddle).size(), QSize(12, 4)); // refused binding reads as HC
}

TEST_F(DecoratorFilesTest, LeftPiecesAreMirrorsOfRightPieces)
{
    // Two colours side by side make a mirrored picture differ from its source; a single colour
    // would pass either way.
    Write("Images/PhotoBook/Photobook_RTCorner.png", QSize(4, 2), kRed, kBlue);
    Write("Images/PhotoBook/Photobook_BLBorder.png", QSize(6, 2), kGreen, kBlue);
    const TPageAreaDecorator decorator(Folder(), false, QString());
    const QImage& source = decorator.PictureOf(false, P::TopRightCorner);
    const QImage& mirror = decorator.PictureOf(false, P::TopLeftCorner);
    ASSERT_EQ(mirror.size(), source.size());
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            EXPECT_EQ(mirror.pixel(x, y), source.pixel(source.width() - 1 - x, y)) << x << "," << y;
    EXPECT_EQ(source.pixel(0, 0), kRed); // the source itself stays as read
    // At the bottom border the right piece is the mirrored one.
    EXPECT_EQ(decorator.PictureOf(false, P::BottomRightBorder).pixel(0, 0), kBlue);
    EXPECT_EQ(decorator.PictureOf(false, P::BottomLeftBorder).pixel(0, 0), kGreen);
    // A mirrored piece is derived from its counterpart's picture and has no file of its own, so
    // its path is empty although its picture is not.
    EXPECT_TRUE(decorator.FileOf(false, P::TopLeftCorner).isEmpty());
    EXPECT_TRUE(decorator.PictureOf(true, P::TopLeftCorner).isNull()); // the cover set has its own
}

TEST_F(DecoratorFilesTest, MarginComesFromTheChosenSet)
{
    // The margin takes heights from the top and bottom pieces and widths from the side ones. The
    // numbers keep these apart: neither the top middle's width of 50 nor the border's height of 40
    // may turn up in the result.
    Write("Images/PhotoBook/Photobook_TMid.png", QSize(50, 30), kRed, kRed);
    Write("Images/PhotoBook/Photobook_RBorder.png", QSize(9, 40), kRed, kRed);
    Write("Images/PhotoBook/Photobook_RBCorner.png", QSize(7, 12), kRed, kRed);
    Write("Images/PhotoBook/Photobook_CTMid.png", QSize(50, 60), kRed, kRed);
    Write("Images/PhotoBook/Photobook_CBMid.png", QSize(3, 11), kRed, kRed);
    const TPageAreaDecorator decorator(Folder(), false, QString());
    // Start values that cannot be a result. The same variables are reused by the later calls, so
    // an expected 0 also proves that the old value was overwritten.
    int height = -1, width = -1;
    decorator.GetExtraSpace(false, height, width);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(width, 9);
    decorator.GetExtraSpace(true, height, width); // the cover's top middle does not count
    EXPECT_EQ(height, 11);
    // The cover set has no side piece here, and the 3 pixel width of its bottom middle does not
    // count as a side margin.
    EXPECT_EQ(width, 0);

    const TPageAreaDecorator none(m_dir.filePath(QStringLiteral("Images/Nothing")), false, QString());
    none.GetExtraSpace(false, height, width);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(width, 0);
}

TEST_F(DecoratorFilesTest, PaintDrawsThePiecesAndNothingWithoutFiles)
{
    Write("Images/PhotoBook/Photobook_RBorder.png", QSize(4, 10), kBlue, kRed);
    TProductDesigner designer;
    // The width of the side borders on screen. With the page at x 10 to 29 it puts the left border
    // at 6 to 9 and the right one at 30 to 33.
    designer.ExtraSpaceW = 4;
    const double identity = designer.GetPixelPerMM(); // screen pixels equal picture pixels

    // Paints around a page at (10, 5) of 20 x 30 pixels on a white image. The null page definition
    // selects the inner set.
    const auto paint = [&](const TPageAreaDecorator& decorator) {
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        decorator.Paint(&designer, painter, 10, 5, 20, 30, nullptr, identity);
        // Ends painting before the image is returned, while the painter still refers to it.
        painter.end();
        return image;
    };
    const QImage drawn = paint(TPageAreaDecorator(Folder(), false, QString()));
    EXPECT_EQ(drawn.pixel(30, 20), kBlue); // right border: as read
    // The last row and column of the right border: the 10 pixel high picture is stretched over the
    // whole page height, y 5 to 34.
    EXPECT_EQ(drawn.pixel(33, 34), kRed);
    EXPECT_EQ(drawn.pixel(6, 5), kRed);   // left border: mirrored
    EXPECT_EQ(drawn.pixel(9, 20), kBlue);
    EXPECT_EQ(drawn.pixel(20, 20), 0xFFFFFFFFu); // the page itself stays untouched
    EXPECT_EQ(drawn.pixel(31, 36), 0xFFFFFFFFu); // below the border

    const QImage nothing = paint(TPageAreaDecorator(m_dir.filePath(QStringLiteral("Images/Nothing")), false, QString()));
    // ASSERT stops at the first wrong pixel instead of reporting up to 2500 of them.
    for (int y = 0; y < nothing.height(); ++y)
        for (int x = 0; x < nothing.width(); ++x)
            ASSERT_EQ(nothing.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST_F(DecoratorFilesTest, CalendarCoverPageTakesTheInnerSetWithCalendarGeometry)
{
    // The file name carries no C, so it belongs to the inner set. A photo book's cover page would
    // look for the cover files instead.
    Write("Images/Calendar/Calendar_RBorder.png", QSize(4, 10), kBlue, kRed);
    const TPageAreaDecorator decorator(m_dir.filePath(QStringLiteral("Images/Calendar")), true, QString());
    TProductDesigner designer;
    TPageDef cover(nullptr);
    // Marks the page as a cover; the calendar flag given to the decorator must outweigh it when
    // the set is chosen.
    cover.IsCover = true;
    QImage image(60, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    decorator.Paint(&designer, painter, 10, 5, 20, 30, &cover, designer.GetPixelPerMM());
    painter.end();
    // The side is as wide as the border keeps its aspect ratio over the page height: 4 * 30 / 10.
    EXPECT_EQ(image.pixel(30, 20), kBlue);
    // Column 41 is the last of the right border, which covers x 30 to 41. The designer's extra
    // space is not set in this test, because the calendar geometry does not need it.
    EXPECT_EQ(image.pixel(41, 20), kRed);
    EXPECT_EQ(image.pixel(42, 20), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(0, 20), kRed); // mirrored on the left: x -2 .. 9
    EXPECT_EQ(image.pixel(9, 20), kBlue);
}

// Reads the real pictures from the source tree, so removing or renaming one of the required files
// there fails this test.
TEST(ShippedDecoration, EveryPlaceOfTheBookAndCalendarSetsHasAPicture)
{
    const QString folder = SourcePath(QStringLiteral("data/Images/PhotoBook"));
    const TPageAreaDecorator plain(folder, false, QStringLiteral("SC"));
    const TPageAreaDecorator hardCover(folder, false, QString());
    for (const TPageAreaDecorator* decorator : {&plain, &hardCover}) {
        for (int piece = 0; piece < kDecorationPieceCount; ++piece) {
            const auto p = TDecorationPiece(piece);
            // The inner set has no pictures beside its top middle. The check below works both
            // ways: a missing picture fails it, and so does one that appears in these two places.
            const bool innerTop = p == P::TopLeftBorder || p == P::TopRightBorder;
            EXPECT_EQ(decorator->PictureOf(false, p).isNull(), innerTop) << "inner " << piece;
            EXPECT_FALSE(decorator->PictureOf(true, p).isNull()) << "cover " << piece;
        }
        int height = 0, width = 0;
        decorator->GetExtraSpace(false, height, width);
        EXPECT_GT(height, 0);
        EXPECT_GT(width, 0);
    }
    EXPECT_TRUE(hardCover.FileOf(false, P::RightBorder).contains(QStringLiteral("/HC/")));
    // QImage compares by content, so this fails if both bindings end up with the same cover
    // picture, as they would if both fell back to the same file.
    EXPECT_NE(hardCover.PictureOf(true, P::RightBorder), plain.PictureOf(true, P::RightBorder));

    const TPageAreaDecorator calendar(SourcePath(QStringLiteral("data/Images/Calendar")), true, QString());
    // Only these six places are required of the calendar; its top corners and the borders beside
    // the middles are not checked.
    for (P p : {P::TopMiddle, P::BottomMiddle, P::RightBorder, P::LeftBorder, P::BottomLeftCorner, P::BottomRightCorner})
        EXPECT_FALSE(calendar.PictureOf(false, p).isNull()) << int(p);
}

} // namespace
} // namespace woc::test
