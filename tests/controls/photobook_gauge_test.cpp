// The page-count gauge: its segments as a table, the fitting of labels above and below the bar
// (read from the paint record), the two owner settings that would break the drawing, and the
// pixels of a render with a small synthetic gauge picture, enabled and disabled.
#include "controls/lists/photobook_gauge.h"

#include "common/test_util.h"
#include "imaging/fonts/woc_font.h"

#include <QFontMetrics>
#include <QImage>
#include <QDir>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// Checks the gauge at three depths: the pure split of the scale into runs, the record that a paint
// fills with bars, ticks, brackets and texts, and the pixels that reach the canvas. The fixture
// holds one gauge with a scale from 0 to 40; a test changes a few properties, paints, and reads
// the result. Expected places are mostly worked out from the recorded bar and label boxes, so they
// follow the font and the margins instead of fixing them. Properties stay set between two paints
// in one test, so loops must set or clear what the row before left behind.
TEST(PhotobookGauge, SegmentsForEveryFillState)
{
    // A run is {picture column, from, to}. With 20, 30 and a maximum of 26 the scale splits into
    // 0-20, 20-26, 26-30 and 30-40. Neighbouring runs share their ends, and a run without length
    // is left out: with 30 pages already past 26 there is no column 1.
    struct Case {
        const char* name;
        int32_t position1, position2, maxPosition;
        std::vector<TGaugeSegment> runs;
    } cases[] = {
        {"planned beyond the maximum", 20, 30, 26, {{0, 0, 20}, {1, 20, 26}, {2, 26, 30}, {3, 30, 40}}},
        {"added beyond the maximum", 30, 32, 26, {{0, 0, 26}, {2, 26, 32}, {3, 32, 40}}},
        {"within the maximum", 10, 18, 26, {{0, 0, 10}, {1, 10, 18}, {3, 18, 40}}},
        {"planned exactly the maximum", 10, 26, 26, {{0, 0, 10}, {1, 10, 26}, {3, 26, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole lists, so a wrong order or an extra empty run fails as well as a wrong
        // end.
        EXPECT_EQ(GaugeSegments(0, 40, c.position1, c.position2, c.maxPosition), c.runs);
    }
}

QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Columns: red, yellow, blue, grey; 6 pixels high.
QImage FourColumnPicture()
{
    // The height matters: the render test expects a bar of these 6 pixels plus its border.
    QImage picture(4, 6, QImage::Format_RGB32);
    // The index of a colour here is the Column of the run that is drawn with it.
    const QColor columns[] = {Qt::red, Qt::yellow, Qt::blue, Qt::gray};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 6; ++y)
            picture.setPixelColor(x, y, columns[x]);
    return picture;
}

// Gives each test a fresh gauge of 400 x 90 whose minimum and maximum marks stand at 10 and 30.
class GaugeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Prices are written with the default locale's decimal separator; the expected texts such
        // as "12.50" need the point.
        QLocale::setDefault(QLocale::c());
        gauge.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        gauge.resize(400, 90);
        gauge.SetMinValue(0);
        gauge.SetMaxValue(40);
        // These two positions bring the "Min." and "Max." labels; tests that want only prices set
        // both to -1.
        gauge.SetMinPosition(10);
        gauge.SetMaxPosition(30);
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow, also after the one that switches to German.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Paints straight into an image, without showing the widget, and returns what was recorded;
    // the canvas is copied out only when the caller passes an image.
    TGaugePaintRecord Paint(QImage* image = nullptr)
    {
        // Made anew for each call at the gauge's present size, so a resize takes effect and
        // nothing of an earlier paint shows through.
        QImage canvas(gauge.size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        TGaugePaintRecord record;
        {
            // The inner block ends the painter before the canvas is copied below, so the copy
            // holds the finished drawing.
            QPainter painter(&canvas);
            gauge.Paint(painter, &record);
        }
        if (image != nullptr)
            *image = canvas;
        return record;
    }

    // Keeps the order of the record, so one comparison checks the texts, their number and their
    // sequence.
    static std::vector<QString> Texts(const std::vector<TGaugePaintRecord::TText>& list)
    {
        std::vector<QString> out;
        for (const auto& t : list)
            out.push_back(t.Text);
        return out;
    }

    TPhotobookGauge gauge;
};

TEST_F(GaugeTest, PriceLabelsBracketsAndMinMaxAboveTheBar)
{
    // Prices are whole numbers of ten-thousandths: 125000 is shown as 12.50.
    gauge.AddPriceMark(10, 125000);
    gauge.AddPriceMark(20, 150000);
    gauge.AddPriceMark(30, 175000);
    const TGaugePaintRecord record = Paint();
    // A price belongs to the range from its mark to the next one. Three marks therefore give two
    // prices, and the 17.50 of the last mark does not appear.
    EXPECT_EQ(Texts(record.PriceLabels), (std::vector<QString>{"Min.", "12.50", "15.00", "Max."}));
    ASSERT_EQ(record.Brackets.size(), 2u);
    const QRect bar = record.Bar;
    // x(v) = left + trunc(scale width / 40 * v), scale width = bar width - 2 x border + 1
    const auto x = [&](int v) { return bar.left() + int((bar.width() - 2 + 1) / 40.0 * v); };
    // For example, a bar 400 pixels wide would have a scale of 399, and x(10) would be its left
    // edge plus trunc(99.75) = 99.
    EXPECT_EQ(record.Brackets[0].FromX, x(10));
    EXPECT_EQ(record.Brackets[0].ToX, x(20));
    // The price sits centred on the middle of its range, above the bar.
    const QRect price = record.PriceLabels[1].Box;
    // The two halves are rounded down separately; taking half of the combined difference could be
    // one pixel off.
    EXPECT_EQ(price.left(), (x(10) + x(20)) / 2 - price.width() / 2);
    EXPECT_LT(price.bottom(), bar.top());
    // Every mark has its tick above the bar; the minimum's in the minimum colour.
    ASSERT_EQ(record.Ticks.size(), 3u);
    // The mark at 10 is also the minimum position, hence its own colour; the one at 20 is an
    // ordinary mark.
    EXPECT_EQ(record.Ticks[0].Color, gauge.GetMinLabelColor());
    EXPECT_EQ(record.Ticks[1].Color, gauge.GetLabelColor());
    EXPECT_TRUE(record.Ticks[0].Above);
}

TEST_F(GaugeTest, ClosePriceLabelsKeepOnlyTheFirstWithItsBracket)
{
    // Without the minimum and maximum labels only the prices compete for the space above the bar.
    gauge.SetMinPosition(-1);
    gauge.SetMaxPosition(-1);
    gauge.AddPriceMark(10, 1000000); // "100.00" centred between 10 and 11
    gauge.AddPriceMark(11, 1100000); // "110.00" centred between 11 and 12: overlaps the first
    gauge.AddPriceMark(12, 1200000);
    const TGaugePaintRecord record = Paint();
    EXPECT_EQ(Texts(record.PriceLabels), (std::vector<QString>{"100.00"}));
    // A bracket without its price would mean nothing, so both are left out together.
    ASSERT_EQ(record.Brackets.size(), 1u);
    // Ticks[1] belongs to the mark at 11: it keeps its tick although its price is dropped, and the
    // first bracket ends there.
    EXPECT_EQ(record.Brackets[0].ToX, record.Ticks[1].X);
}

TEST_F(GaugeTest, ValueLabelsBelowTheBar)
{
    // With an interval of 8, 24 is both a step and a mark and gets its label, while 12 lies
    // between the steps 8 and 16 and gets none. Extra pages change only the text: the mark at 24
    // reads "26". An interval of 0 or less must end in no ticks, not in an endless loop.
    struct Case {
        const char* name;
        bool ticks;
        TValueLabelMode mode;
        int32_t interval;
        QString suffix;
        int32_t extraPages;
        bool singleIsMax;
        std::vector<int32_t> marks;
        std::vector<QString> labels;
        size_t tickCount;
    } cases[] = {
        {"ticks off hide the labels", false, TValueLabelMode::lmAccordingToPriceMarks, 0, "", 0, false, {12, 24}, {}, 0},
        {"at the price marks", true, TValueLabelMode::lmAccordingToPriceMarks, 0, "", 0, false, {12, 24}, {"12", "24"}, 2},
        {"suffix without separator", true, TValueLabelMode::lmAccordingToPriceMarks, 0, "Pages", 0, false, {24}, {"24Pages"}, 1},
        {"extra pages added", true, TValueLabelMode::lmAccordingToPriceMarks, 0, "", 2, false, {24}, {"26"}, 1},
        {"single mark as maximum", true, TValueLabelMode::lmAccordingToPriceMarks, 0, "", 0, true, {24}, {"Max."}, 1},
        {"fixed interval labels only at marks", true, TValueLabelMode::lmFixedInterval, 8, "", 0, false, {12, 24}, {"24"}, 5},
        {"fixed interval of 0 draws no ticks", true, TValueLabelMode::lmFixedInterval, 0, "", 0, false, {12, 24}, {}, 0},
        {"fixed interval below 0 draws no ticks", true, TValueLabelMode::lmFixedInterval, -3, "", 0, false, {12}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks add up, so those of the previous row have to go first.
        gauge.ClearPriceMarks();
        for (int32_t m : c.marks)
            gauge.AddPriceMark(m, 10000);
        // With the price side off, the tick count below covers the value ticks alone.
        gauge.SetShowPriceLabels(false);
        gauge.SetShowValueTicks(c.ticks);
        gauge.SetValueLabelMode(c.mode);
        gauge.SetTickInterval(c.interval);
        gauge.SetValueLabelSuffix(c.suffix);
        // Every setting is written in every row, defaults too, because the gauge is shared by all
        // rows.
        gauge.ExtraPages = c.extraPages;
        gauge.SingleMarkIsMax = c.singleIsMax;
        const TGaugePaintRecord record = Paint();
        EXPECT_EQ(Texts(record.ValueLabels), c.labels);
        EXPECT_EQ(record.Ticks.size(), c.tickCount);
        for (const auto& label : record.ValueLabels)
            EXPECT_GT(label.Box.top(), record.Bar.bottom());
    }
}

TEST_F(GaugeTest, ValueLabelAtTheRightEdgeIsRightAlignedOrFallsBackToThePlainNumber)
{
    gauge.SetShowPriceLabels(false);
    gauge.SetShowValueTicks(true);
    gauge.SetValueLabelSuffix(QStringLiteral(" pages in the book"));
    gauge.AddPriceMark(40, 10000);
    TGaugePaintRecord record = Paint();
    ASSERT_EQ(record.ValueLabels.size(), 1u);
    // The mark stands at the end of the scale, where a long centred text would run out of the
    // widget. QRect::right() is the last pixel inside, hence width - 1.
    EXPECT_EQ(record.ValueLabels[0].Box.right(), gauge.width() - 1);
    // Notes which of the three outcomes occurred; without it the loop would also pass if the
    // fallback were never reached.
    bool seen[3] = {false, false, false};

    // Moving a second label closer to the one at the end: first both in full, then the last
    // as the plain page number, then the last left out; never two labels less than 5 pixels
    // apart.
    gauge.SetValueLabelSuffix(QStringLiteral("Pages"));
    // Makes the two forms differ in their number too: in full the last label is "41Pages", as the
    // plain page number it is "40".
    gauge.ExtraPages = 1;
    // Narrow enough for the two labels to meet while the first one moves right.
    gauge.resize(200, 90);
    int stage = 0; // 0 both in full, 1 the plain number, 2 only the first
    for (int32_t p = 1; p < 40; ++p) {
        SCOPED_TRACE(p);
        gauge.ClearPriceMarks();
        gauge.AddPriceMark(p, 10000);
        gauge.AddPriceMark(40, 10000);
        record = Paint();
        const std::vector<QString> labels = Texts(record.ValueLabels);
        ASSERT_FALSE(labels.empty());
        // The first label is never shortened: at p = 1 it is "2Pages", the extra page included.
        EXPECT_EQ(labels[0], QString::number(p + 1) + "Pages");
        int now = labels.size() == 1 ? 2 : labels[1] == "40" ? 1 : 0;
        if (now != 2) {
            EXPECT_TRUE(labels[1] == "40" || labels[1] == "41Pages");
            // right() + 1 is the first free pixel. If the first label ends at 100, the second must
            // start at 107 or later.
            EXPECT_GT(record.ValueLabels[1].Box.left(), record.ValueLabels[0].Box.right() + 1 + 5);
            EXPECT_EQ(record.ValueLabels[1].Box.right(), gauge.width() - 1);
        }
        // The first label only moves right, so the last one may lose text from step to step but
        // never regain it.
        EXPECT_GE(now, stage);
        stage = now;
        seen[now] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(GaugeTest, RenderColoursTheRunsFromThePictureAndGreysOutWhenDisabled)
{
    gauge.SetGaugePicture(FourColumnPicture());
    gauge.SetBorderColor(0x00FF00); // green either way round
    gauge.SetLabelDisabledColor(0xC7C7C7);
    gauge.SetShowLegendText(false);
    // The same values as in the first row of the segment table: runs 0-20, 20-26, 26-30 and 30-40,
    // one for each picture column.
    gauge.SetPosition1(20);
    gauge.SetPosition2(30);
    gauge.SetMaxPosition(26);
    QImage image;
    const TGaugePaintRecord record = Paint(&image);
    ASSERT_EQ(record.Runs.size(), 4u);
    const QRect bar = record.Bar;
    // The picture's 6 rows plus a border of one pixel above and below.
    EXPECT_EQ(bar.height(), 6 + 2);
    // Row 0 is the border and rows 1 to 6 the picture, so row 3 lies well inside it.
    const int y = bar.top() + 3;
    const QColor expected[] = {Qt::red, Qt::yellow, Qt::blue, Qt::gray};
    for (size_t i = 0; i < record.Runs.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& run = record.Runs[i];
        EXPECT_EQ(run.Column, int(i));
        // Sampled in the middle of the run, away from its neighbours and the border.
        EXPECT_EQ(Pixel(image, (run.Left + run.Right) / 2, y), expected[i]);
    }
    EXPECT_EQ(Pixel(image, bar.left(), bar.top()), ColorToQColor(gauge.GetBorderColor()));
    EXPECT_EQ(Pixel(image, bar.right(), bar.bottom()), ColorToQColor(gauge.GetBorderColor()));
    // Just outside the corner the canvas is untouched, so the border ends exactly at the recorded
    // bar.
    EXPECT_EQ(Pixel(image, bar.right() + 1, bar.bottom() + 1), QColor(Qt::white));
    // Runs meet without gaps and end at the scale's end.
    for (size_t i = 1; i < record.Runs.size(); ++i)
        EXPECT_EQ(record.Runs[i].Left, record.Runs[i - 1].Right);

    gauge.setEnabled(false);
    const TGaugePaintRecord disabled = Paint(&image);
    // When disabled, the border takes the disabled label colour; as the next check shows, the
    // first run keeps its picture colour.
    EXPECT_EQ(Pixel(image, bar.left(), bar.top()), QColor(0xC7, 0xC7, 0xC7));
    EXPECT_EQ(Pixel(image, (disabled.Runs[0].Left + disabled.Runs[0].Right) / 2, y), QColor(Qt::red));
}

TEST_F(GaugeTest, ValuesAboveTheScaleAreDrawnAtItsEnd)
{
    gauge.SetGaugePicture(FourColumnPicture());
    gauge.SetPosition1(35);
    gauge.SetPosition2(60);
    gauge.SetMaxPosition(50);
    const TGaugePaintRecord record = Paint();
    // 60 is cut to the scale's end at 40. That leaves 0-35 and 35-40; the maximum of 50 is never
    // passed, so there is no surplus run, and no free rest either.
    ASSERT_EQ(record.Runs.size(), 2u);
    EXPECT_EQ(record.Runs[0].Column, 0);
    EXPECT_EQ(record.Runs[1].Column, 1);
    // Left edge plus the scale width, which is the bar width less both borders plus one.
    EXPECT_EQ(record.Runs[1].Right, record.Bar.left() + record.Bar.width() - 2 + 1);
}

TEST_F(GaugeTest, EqualBoundsDrawOneFullRun)
{
    gauge.SetGaugePicture(FourColumnPicture());
    // The range becomes 0, so pixels per page cannot be found by dividing by it.
    gauge.SetMinValue(24);
    gauge.SetMaxValue(24);
    gauge.SetPosition1(24);
    gauge.SetPosition2(24);
    // Ticks and a mark are switched on so that their placing meets the empty range too.
    gauge.SetShowValueTicks(true);
    gauge.AddPriceMark(24, 10000);
    QImage image;
    const TGaugePaintRecord record = Paint(&image);
    ASSERT_EQ(record.Runs.size(), 1u);
    EXPECT_EQ(record.Runs[0].Column, 0);
    EXPECT_EQ(record.Runs[0].Left, record.Bar.left());
    // A pixel near the right end, short of the border, shows that the run really fills the bar.
    EXPECT_EQ(Pixel(image, record.Bar.right() - 2, record.Bar.top() + 3), QColor(Qt::red));
}

TEST_F(GaugeTest, LegendSwatchesFollowTheValueLabels)
{
    gauge.SetGaugePicture(FourColumnPicture());
    gauge.LegendAdded = QStringLiteral("added");
    // An entry without text takes up no room and draws no swatch, but "surplus" still uses picture
    // column 2, not 1.
    gauge.LegendNotAdded.clear();
    gauge.LegendSurplus = QStringLiteral("surplus");
    gauge.SetShowPriceLabels(false);
    gauge.SetShowValueTicks(true);
    gauge.AddPriceMark(20, 10000);
    QImage image;
    const TGaugePaintRecord record = Paint(&image);
    EXPECT_EQ(Texts(record.LegendTexts), (std::vector<QString>{"added", "surplus"}));
    ASSERT_EQ(record.ValueLabels.size(), 1u);
    const QRect added = record.LegendTexts[0].Box;
    // bottom() + 1 is the first row under the value label; the legend keeps 5 pixels of distance
    // to it.
    EXPECT_EQ(added.top(), record.ValueLabels[0].Box.bottom() + 1 + 5);
    EXPECT_EQ(added.left(), record.Bar.left() + 25);
    // Text starts 25 pixels into its entry, and the next entry starts 5 pixels after the text
    // ends: 25 + width + 5.
    const int next = record.Bar.left() + added.width() + 30;
    EXPECT_EQ(record.LegendTexts[1].Box.left(), next + 25);
    // The swatches: picture columns 0 and 2, their bottom on the text's baseline.
    const int baseline = added.top() + QFontMetrics(gauge.font()).ascent() - 1;
    EXPECT_EQ(Pixel(image, record.Bar.left() + 10, baseline), QColor(Qt::red));
    EXPECT_EQ(Pixel(image, next + 10, baseline), QColor(Qt::blue));
}

TEST_F(GaugeTest, MarkPictureLeavesItsKeyColourOut)
{
    QImage mark(5, 5, QImage::Format_RGB32);
    mark.fill(QColor(0xC5, 0xBF, 0xAA)); // 0xAABFC5 as 0x00BBGGRR
    // One pixel in another colour proves that the picture is drawn at all and not left out as a
    // whole.
    mark.setPixelColor(2, 2, Qt::magenta);
    gauge.SetMarkPicture(mark);
    gauge.SetShowPriceLabels(false);
    gauge.SetShowValueTicks(true);
    gauge.AddPriceMark(20, 10000);
    QImage image;
    const TGaugePaintRecord record = Paint(&image);
    ASSERT_EQ(record.Ticks.size(), 1u);
    const int x = record.Ticks[0].X;
    const int top = record.Bar.bottom() + 1; // the tick's top - 1: one below the bar
    // The 5 pixel wide picture is centred on the tick: its middle (2, 2) lands on x and its first
    // column on x - 2.
    EXPECT_EQ(Pixel(image, x, top + 2), QColor(Qt::magenta));
    EXPECT_EQ(Pixel(image, x - 2, top), QColor(Qt::white));
}

TEST_F(GaugeTest, PricesUseTheLocalesDecimalSeparator)
{
    // Overrides the locale from SetUp for this test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    gauge.SetMinPosition(-1);
    gauge.SetMaxPosition(-1);
    gauge.AddPriceMark(0, 129900);
    // Only closes the range of the first mark; being the last, its own price of 0 is not shown.
    gauge.AddPriceMark(40, 0);
    EXPECT_EQ(Texts(Paint().PriceLabels), (std::vector<QString>{"12,99"}));
}

// The demo look's pictures: the bar is drawn in the accent colour for the pages added and the
// pointer stands below the bar without hiding it. The render goes to the artifacts for a look.
TEST_F(GaugeTest, DemoLookPicturesDrawAReadableGauge)
{
    const QImage bar(DemoDataPath(QStringLiteral("Skins/Gauge/Bar.png")));
    const QImage mark(DemoDataPath(QStringLiteral("Skins/Gauge/Mark.png")));
    ASSERT_FALSE(bar.isNull());
    ASSERT_FALSE(mark.isNull());
    // One column is needed for each of the four fill states.
    ASSERT_GE(bar.width(), 4);
    gauge.SetGaugePicture(bar);
    gauge.SetMarkPicture(mark);
    gauge.SetShowValueTicks(true);
    gauge.SetPosition1(14);
    gauge.SetPosition2(22);
    gauge.SetMinPosition(8);
    gauge.SetMaxPosition(32);
    gauge.AddPriceMark(8, 199500);
    gauge.AddPriceMark(16, 249500);
    gauge.AddPriceMark(24, 299500);
    gauge.AddPriceMark(32, 349500);
    gauge.SetValueLabelSuffix(QStringLiteral(" p."));
    QImage image;
    const TGaugePaintRecord record = Paint(&image);
    ASSERT_FALSE(record.Runs.empty());
    // The first run covers pages 0 to 14, so its middle is clear of the marks at 8 and 16.
    EXPECT_EQ(Pixel(image, (record.Runs[0].Left + record.Runs[0].Right) / 2, record.Bar.center().y()),
              QColor(0x2E, 0x7D, 0x32));
    EXPECT_EQ(record.ValueLabels.size(), 4u);
    EXPECT_EQ(record.LegendTexts.size(), 3u);
#ifdef WOC_ARTIFACTS_DIR
    QDir().mkpath(QStringLiteral(WOC_ARTIFACTS_DIR));
    image.save(QStringLiteral(WOC_ARTIFACTS_DIR "/photobook_gauge.png"));
    // QImage picks the format from the file suffix, so this writes the JPEG picture as PNG.
    QImage(DemoDataPath(QStringLiteral("Images/PhotoBook/EmptyLayout.jpg")))
        .save(QStringLiteral(WOC_ARTIFACTS_DIR "/empty_layout.png"));
#endif
}

TEST(PriceMarkList, IndexOfPositionFindsTheFirst)
{
    TPriceMarkList list;
    list.Add(10, 1);
    list.Add(20, 2);
    list.Add(10, 3);
    // The list keeps the order of adding and allows a position twice: 10 stands at 0 and 2, and
    // the search stops at 0. An unknown position gives -1.
    EXPECT_EQ(list.IndexOfPosition(10), 0);
    EXPECT_EQ(list.IndexOfPosition(20), 1);
    EXPECT_EQ(list.IndexOfPosition(30), -1);
}

} // namespace
} // namespace woc::test
