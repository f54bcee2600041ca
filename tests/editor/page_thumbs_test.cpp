// Page thumbnails: the problem hint's order and wording, captions of designed products by month,
// the frame stretch (corners unscaled, odd remainders), the shipped frame pictures, the copy of a
// painted area into its thumbnail, the shown page's footer and placeholder, and the overlay choice.
#include "editor/photobook/page_thumbs.h"

#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// Builds an absolute path from the fixture folder fixed at compile time, two levels up. Nothing
// checks that the file exists, so callers have to test what they load.
QString SourceFile(const QString& relative)
{
    return QDir(QStringLiteral(WOC_TEST_FIXTURES "/../..")).absoluteFilePath(relative);
}

TEST(PageThumbsTest, ProblemHintsListEveryFlagInOrder)
{
    // The hint is this heading followed by the parts that apply. Each part brings its own line
    // break in front, so the pieces can simply be joined.
    const QString head = QStringLiteral("The following problems are on this page:");
    const QString photo = QStringLiteral("\r\nPictures of lesser quality are available.");
    const QString text = QStringLiteral("\r\nText has been cut off.");
    const QString background = QStringLiteral("\r\nBackground pictures are available in less quality.");
    const struct {
        // Bits 1, 2 and 4 stand for the photo, text and background lines. The parts follow a fixed
        // order, so 4 | 1 still lists the photo before the background.
        int Flags;
        int Overlay;
        QString Hint;
    } cases[] = {
        {0, -1, QString()},
        {8, -1, QString()}, // not a warning flag
        {2 | 4, 1, head + text + background},
        {4 | 1, 1, head + photo + background},
        {7, 1, head + photo + text + background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        const TPageThumbProblems problems = GetPageThumbProblems(c.Flags);
        // No warning bit gives index -1 and an empty hint, without even the heading. One or more
        // give index 1, whichever they are.
        EXPECT_EQ(problems.OverlayIndex, c.Overlay);
        EXPECT_EQ(problems.Hint.toStdString(), c.Hint.toStdString());
    }
}

TEST(PageThumbsTest, CaptionsComeFromThePageTheDocumentOrTheCalendarMonths)
{
    // A fixed language keeps the month names independent of the machine that runs the test.
    const QLocale english(QLocale::English);
    TPageCaptionSource book;
    book.DocumentPageName = QStringLiteral("Page 4-5");
    TPageCaptionSource calendar;
    calendar.MultiPageDesignedProduct = true;
    // Page 0 is the title, so page 1 shows the start month. Page 3 is two months after November:
    // (11 + 3 - 2) % 12 + 1 = 1, January. Page 13 comes round to November again.
    calendar.CalendarStartMonth = 11;
    calendar.TitleText = QStringLiteral("Title");
    // Copied once the calendar is complete, so its own caption is the one thing that differs and
    // must be what beats the month.
    TPageCaptionSource named = calendar;
    named.OwnCaption = QStringLiteral("Holidays");
    const struct {
        const char* Name;
        const TPageCaptionSource* Source;
        int Index;
        const char* Caption;
    } cases[] = {
        {"book page", &book, 3, "Page 4-5"},
        {"calendar title", &calendar, 0, "Title"},
        {"start month", &calendar, 1, "November"},
        {"last month of the year", &calendar, 2, "December"},
        {"wraps into the next year", &calendar, 3, "January"},
        {"thirteenth page", &calendar, 13, "November"},
        {"own caption wins", &named, 2, "Holidays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetPageCaption(*c.Source, c.Index, english).toStdString(), std::string(c.Caption));
    }
}

// A 7 x 5 source whose every pixel has its own colour: red = column, green = row.
QImage NumberedSource()
{
    // Seven columns and five rows are the smallest picture with every part of the cut: corners of
    // two, a fixed middle column and one stretched column on either side of it.
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 10, 200));
    return image;
}

// The lists name, for every result column and row, the source column and row it has to come from.
// Their lengths are the expected size as well, and that is checked first so that no lookup below
// runs past a list.
void ExpectMapping(const QImage& result, const std::vector<int>& columns, const std::vector<int>& rows)
{
    ASSERT_EQ(result.width(), int(columns.size()));
    ASSERT_EQ(result.height(), int(rows.size()));
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            // Undoes the numbering of NumberedSource: with columns {0, 1, 2, 2, ...} the pixel at
            // x = 3 must show source column 2, which is red 20.
            EXPECT_EQ(result.pixel(x, y), qRgb(columns[size_t(x)] * 10, rows[size_t(y)] * 10, 200));
        }
}

// Rows have one stretched part instead of two. Of five source rows four are fixed, so height 9
// repeats row 2 five times and height 6 repeats it twice.
TEST(PageThumbsTest, StretchFrameKeepsCornersAndSplitsTheWidthLeft)
{
    // Columns: 0-1 fixed, 2 stretched, 3 fixed, 4 stretched, 5-6 fixed; rows 0-1, 2 stretched, 3-4.
    // Width 12 leaves 7 columns: 3 for column 2 (the smaller half) and 4 for column 4.
    ExpectMapping(StretchFrameImage(NumberedSource(), 12, 4, 2, 2, 9), {0, 1, 2, 2, 2, 3, 4, 4, 4, 4, 5, 6},
                  {0, 1, 2, 2, 2, 2, 2, 3, 4});
    // Width 11 leaves 6: three each.
    ExpectMapping(StretchFrameImage(NumberedSource(), 11, 4, 2, 2, 6), {0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6},
                  {0, 1, 2, 2, 3, 4});
    // The source's own size gives the source back.
    ExpectMapping(StretchFrameImage(NumberedSource(), 7, 4, 2, 2, 5), {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4});
}

TEST(PageThumbsTest, StretchFrameRefusesImpossibleCuts)
{
    const QImage source = NumberedSource();
    // An impossible request gives a null image, not an exception, so callers have to look at the
    // result before they use it.
    EXPECT_TRUE(StretchFrameImage(QImage(), 10, 4, 2, 2, 10).isNull());
    EXPECT_TRUE(StretchFrameImage(source, 10, 2, 2, 2, 10).isNull()); // cx2 not right of cx1
    EXPECT_TRUE(StretchFrameImage(source, 10, 7, 2, 2, 10).isNull()); // cx2 outside
    EXPECT_TRUE(StretchFrameImage(source, 10, 4, 5, 2, 10).isNull()); // ry outside
    EXPECT_TRUE(StretchFrameImage(source, 0, 4, 2, 2, 10).isNull());
    // Narrower than the fixed parts: the right columns are cut, nothing reads outside.
    const QImage narrow = StretchFrameImage(source, 4, 4, 2, 2, 5);
    // The width has to be right before the pixels are read. The five fixed columns 0, 1, 3, 5 and
    // 6 do not fit into 4, so the last one is dropped.
    ASSERT_EQ(narrow.width(), 4);
    EXPECT_EQ(narrow.pixel(2, 0), qRgb(30, 0, 200)); // no stretch columns: 0, 1, 3, 5
    EXPECT_EQ(narrow.pixel(3, 0), qRgb(50, 0, 200));
}

// The demo data folder behind a program folder, as the program finds it.
class ShippedPictures {
public:
    ShippedPictures()
    {
        // A constructor cannot use the ASSERT macros, because they return a value, so failures are
        // recorded here and the test goes on.
        EXPECT_TRUE(m_program.isValid());
        // A link lets the tests read the real data folder in place, under the name that
        // SetDataFolder is given below.
        EXPECT_TRUE(QFile::link(SourceFile(QStringLiteral("data")), m_program.path() + QStringLiteral("/Data")));
        Resources.SetProjectDirectory(m_program.path() + u'/');
        Resources.SetDataFolder(QStringLiteral("Data"));
        // Called after both folders are set. The tests that build their own resource manager keep
        // the same order.
        Resources.ResolveRoots();
    }
    TECResourceManager Resources;

private:
    // Removes the folder when the object goes, so a test has to keep its ShippedPictures for as
    // long as it loads files. Being declared last, it is destroyed before Resources.
    QTemporaryDir m_program;
};

TEST(PageThumbsTest, ShippedFramePicturesFitTheThumbnailOffsets)
{
    // The editor cuts them at cx1 = 2, cx2 = 4 and the top offset (2 with a selection colour):
    // a frame that does not fit loses its border or shadow in the stretch.
    const struct {
        const char* File;
        int Height;
    } pictures[] = {
        {"data/Images/PhotoBook/pagethmbsrc.bmp", 4},
        {"data/Images/PhotoBook/pagethmbsrc_nf.bmp", 4},
        {"data/Images/PhotoBook/pagethmbsrc2.bmp", 5},
        {"data/Images/PhotoBook/pagethmbsrc2_nf.bmp", 5},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.File);
        const QImage image(SourceFile(QString::fromLatin1(p.File)));
        ASSERT_FALSE(image.isNull());
        // Seven columns match the cut at 2 and 4: two fixed, one stretched, the fold, one
        // stretched, two fixed.
        EXPECT_EQ(image.width(), 7);
        EXPECT_EQ(image.height(), p.Height);
    }

    ShippedPictures shipped;
    for (const bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "with selection colour" : "plain");
        TPageThumbGeometry geometry;
        // The selection colour needs one more row at the top, so the plain frame starts at 1 and
        // the coloured one at 2.
        geometry.OffsetY = selection ? 2 : 1;
        const QImage back = LoadPageThumbBackBmp(shipped.Resources, true, selection, false, QSize(80, 40), geometry);
        // The frame adds 2 columns on each side, 80 + 4 = 84. In height it adds the top offset and
        // 2 rows below: 43 for the plain frame, 44 with the selection colour.
        ASSERT_EQ(back.size(), QSize(84, 40 + geometry.OffsetY + 2));
        // The page lies inside the frame, the fold in the middle of it.
        EXPECT_EQ(back.pixel(20, geometry.OffsetY + 10), qRgb(255, 255, 255));
        // Finds the fold column. Of 84 columns 5 are fixed, 79 remain, and the smaller half, 39,
        // goes to the left part. After the two border columns the fold is therefore at 2 + 39 =
        // 41.
        EXPECT_NE(back.pixel(2 + (84 - 5) / 2, geometry.OffsetY + 10), qRgb(255, 255, 255));
        EXPECT_NE(back.pixel(1, geometry.OffsetY + 10), qRgb(255, 255, 255)); // the border
    }
    TBitmapCache cache(shipped.Resources);
    // One name is written with backslashes and the next with slashes; both have to lead to a file.
    EXPECT_EQ(cache.GetCachedBitmap(QStringLiteral("Images\\PhotoBook\\EmptyPhoto.jpg")).size(), QSize(200, 150));
    EXPECT_FALSE(cache.GetCachedBitmap(QStringLiteral("Images/PhotoBook/EmptyText.bmp")).isNull());
}

TEST(PageThumbsTest, ShippedSettingsGiveTheOverlayDefaults)
{
    ShippedPictures shipped;
    TSettingsList settings;
    ASSERT_TRUE(ReadSettingsFromRoot(settings, shipped.Resources, QStringLiteral("AppIni.dat"), rrData));
    const TOverlaySettings overlay = ReadOverlaySettings(settings);
    // Built without any settings, so it holds the defaults of the type. The shipped file must
    // agree with them, and changing a value in one place alone fails here.
    const TOverlaySettings defaults;
    EXPECT_EQ(overlay.DrawOwn, defaults.DrawOwn);
    EXPECT_EQ(overlay.Colour, defaults.Colour);
    EXPECT_EQ(overlay.Alpha, defaults.Alpha);
    EXPECT_EQ(overlay.SeparatorColour, defaults.SeparatorColour);
    EXPECT_EQ(overlay.SeparatorAlpha, defaults.SeparatorAlpha);
    EXPECT_EQ(overlay.SeparatorWidth, defaults.SeparatorWidth);
}

TEST(PageThumbsTest, BitmapCacheLoadsEachNameOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("Data/Icons"));
    const QString file = dir.filePath(QStringLiteral("Data/Icons/star.bmp"));
    ASSERT_TRUE(NumberedSource().save(file));
    TECResourceManager resources;
    resources.SetProjectDirectory(dir.path() + u'/');
    resources.SetDataFolder(QStringLiteral("Data"));
    resources.ResolveRoots();
    TBitmapCache cache(resources);
    // Holding the first image keeps its data alive, so its cache key can be compared later.
    const QImage first = cache.GetCachedBitmap(QStringLiteral("Icons/star.bmp"));
    ASSERT_EQ(first.size(), QSize(7, 5));
    // With the file gone, a second request can be answered from the cache alone.
    ASSERT_TRUE(QFile::remove(file));
    // Equal cache keys mean that both images share the same data, which is stricter than equal
    // pixels.
    EXPECT_EQ(cache.GetCachedBitmap(QStringLiteral("Icons/star.bmp")).cacheKey(), first.cacheKey()); // kept
    // The cache tells names apart by case. As the file no longer exists, this new name finds
    // nothing even on a file system that ignores case.
    EXPECT_TRUE(cache.GetCachedBitmap(QStringLiteral("Icons/STAR.bmp")).isNull()); // another name, gone
    EXPECT_TRUE(cache.GetCachedBitmap(QStringLiteral("Icons/none.bmp")).isNull());
    // Three names were asked for: star, STAR and none. Failed loads are counted too, so the cache
    // remembers that a picture could not be found.
    EXPECT_EQ(cache.Count(), 3);
}

TEST(PageThumbsTest, ThumbnailBackgroundFromTheDesignResources)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("Data/Images/PhotoBook"));
    // Just the "_nf" picture is written, so the call further down that needs the other one has to
    // come back empty.
    ASSERT_TRUE(NumberedSource().save(dir.filePath(QStringLiteral("Data/Images/PhotoBook/pagethmbsrc_nf.bmp"))));
    TECResourceManager resources;
    // Passed without the closing slash that the other tests add; both forms must work.
    resources.SetProjectDirectory(dir.path());
    resources.SetDataFolder(QStringLiteral("Data"));
    resources.ResolveRoots();

    TPageThumbGeometry geometry;
    geometry.OffsetX = 2;
    geometry.OffsetY = 2;
    // 60 + 2 + 2 gives the width 64 and 40 + 2 + 2 the height 44. The last pixel, 63, 43, must
    // then be source column 6, row 4.
    const QImage back = LoadPageThumbBackBmp(resources, false, false, false, QSize(60, 40), geometry);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(64, 44));
    EXPECT_EQ(back.pixel(63, 43), qRgb(60, 40, 200)); // the source's corner
    // The picture is there and the size is valid, so the flag alone has to cause the null image.
    EXPECT_TRUE(LoadPageThumbBackBmp(resources, false, false, true, QSize(60, 40), geometry).isNull()); // DVD show
    EXPECT_TRUE(LoadPageThumbBackBmp(resources, true, false, false, QSize(60, 40), geometry).isNull()); // missing
}

TEST(PageThumbsTest, AreaCopiesLandScaledAndStayOutOfTheMargins)
{
    TPageThumbGeometry g;
    g.ThumbWidth = 40;
    g.ThumbHeight = 20;
    g.OffsetX = 2;
    g.OffsetY = 1;
    // For a whole page the area's own rectangle plays no part: the small one passed here still
    // gives the full 40 by 20 thumbnail, moved by the offsets.
    EXPECT_EQ(PageThumbTargetRect(true, QRect(5, 5, 10, 10), QSize(400, 200), g), QRect(2, 1, 40, 20));
    // The right half of a 401 x 200 spread: left 201 x 40 / 401 = 20.05 and width 19.95 round to 20.
    EXPECT_EQ(PageThumbTargetRect(false, QRect(201, 0, 200, 200), QSize(401, 200), g), QRect(22, 1, 20, 20));

    QImage thumb(46, 24, QImage::Format_RGB32);
    // White is neither the area's nor the frame's colour, so a pixel the copy leaves untouched
    // would show up.
    thumb.fill(Qt::white);
    QImage area(100, 50, QImage::Format_RGB32);
    area.fill(Qt::red);
    // The target reaches column 45 and row 23, the last ones of the 46 by 24 thumbnail, so the
    // copy has to cut it. Column 43 still shows the area, while column 44 and row 22 already
    // belong to the frame.
    CopyAreaToThumbnail(thumb, area, QRect(2, 1, 44, 23), g, QColor(Qt::blue));
    EXPECT_EQ(thumb.pixel(0, 10), QColor(Qt::blue).rgb());   // the selection frame
    EXPECT_EQ(thumb.pixel(20, 10), QColor(Qt::red).rgb());   // the area
    EXPECT_EQ(thumb.pixel(44, 10), QColor(Qt::blue).rgb());  // right margin: frame, not area
    EXPECT_EQ(thumb.pixel(20, 22), QColor(Qt::blue).rgb());  // bottom margin
    EXPECT_EQ(thumb.pixel(43, 20), QColor(Qt::red).rgb());
}

TEST(PageThumbsTest, FooterAndPlaceholderOfTheShownPage)
{
    const struct {
        const char* Name;
        bool Book, Calendar, CoverEditable, First, Legend;
        // Built from steps of 20: a book's cover adds one and its legend another, so the cover
        // with a legend has 40. A calendar title has 20, and a product that is neither has none,
        // whatever the other flags say.
        int Footer;
        // "Your title" goes with the first page of a book. A calendar's title page keeps "Your
        // text", although it has a footer.
        const char* Placeholder;
    } cases[] = {
        {"book cover with legend", true, false, true, true, true, 40, "Your title"},
        {"book inner page with legend", true, false, true, false, true, 20, "Your text"},
        {"book cover without legend", true, false, true, true, false, 20, "Your title"},
        {"book inner page without legend", true, false, false, false, false, 0, "Your text"},
        {"calendar title", false, true, false, true, false, 20, "Your text"},
        {"other product", false, false, true, true, true, 0, "Your text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TShownPageLook look = GetShownPageLook(c.Book, c.Calendar, c.CoverEditable, c.First, c.Legend);
        EXPECT_EQ(look.FooterHeight, c.Footer);
        EXPECT_EQ(look.EmptyTextPlaceholder.toStdString(), std::string(c.Placeholder));
    }
}

TEST(PageThumbsTest, OverlaySettingsAndPictures)
{
    TSettingsList settings;
    // The list is empty, so each value read here is the fallback for a setting that is not there.
    const TOverlaySettings defaults = ReadOverlaySettings(settings);
    EXPECT_TRUE(defaults.DrawOwn);
    EXPECT_EQ(defaults.Colour, 0xBFBFBFu);
    EXPECT_EQ(defaults.Alpha, 178); // 0.7 x 255 = 178.5, half to even
    EXPECT_EQ(defaults.SeparatorColour, 0xDDDDDDu);
    EXPECT_EQ(defaults.SeparatorWidth, 1);

    using P = TOverlayPicture;
    // The flags are the cover, the page and the two side pictures, in that order.
    const TOverlayPictures sidesOnly{true, false, true, true};
    const TOverlayPictures all{true, true, true, true};
    const TOverlayPictures pageOnly{false, true, false, false};
    const struct {
        const char* Name;
        bool Cover, Left;
        TOverlayPictures Available;
        P Expected;
    } cases[] = {
        {"sides without the page picture", false, true, sidesOnly, P::None},
        {"left page", false, true, all, P::PageLeft},
        {"right page", false, false, all, P::PageRight},
        {"page picture only", false, false, pageOnly, P::Page},
        {"cover", true, false, all, P::Cover},
        {"cover without its picture", true, false, pageOnly, P::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A side picture is used when the general page picture exists too, so sides alone give
        // None. With the page picture alone, both sides fall back to it. A cover has no such
        // fallback: without its own picture it gets None.
        EXPECT_EQ(ChooseOverlayPicture(c.Cover, c.Left, c.Available), c.Expected);
    }
}

} // namespace
} // namespace woc::test
