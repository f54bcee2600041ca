// Calendar grids as generated for the calendars of a few known months: where the days, weekday
// names and week numbers land (style and box), the day lists and the year planner, right to left,
// the unknown keyword, the limits, and the week-number pattern taken from document data.

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/date_format.h"
#include "model/calendar/calendar_grid.h"
#include "model/elements/vector_graphic.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace woc {
namespace {

// Builds calendar grids for months whose weekday layout is known and checks the elements that come
// out. Grid() wraps the generator; Texts(), Rects() and Lines() filter the resulting element list
// by kind and style number; DayText() and GridRows() build on those to find one day or count the
// rows. The tests compare the results with positions worked out from the grid size. The helpers
// hand out plain pointers into the graphic, so the graphic has to stay alive while they are used.
constexpr float kWidth = 400.0f;
// The size is not passed to the generator: 400 by about 266.67 has to match what it produces, and
// the expected positions below are fractions of these two values.
constexpr float kHeight = 400.0f / 1.5f;

std::unique_ptr<TVectorGraphicDef> Grid(int month, int year, const QByteArray& kind, int weekStart = 0,
                                        bool rightToLeft = false, const QByteArray& weekFormat = "%d")
{
    // Month, year, kind, direction, week start and week pattern vary between tests; the other
    // arguments stay fixed, so differences between two grids come from those six alone.
    return CreateCalendarGrid(month, year, kind, 0, 0, 0, 0, 1.0f, rightToLeft, true, weekStart, weekFormat);
}

// A negative style takes texts of any style. The result keeps the order of the element list, which
// the tests rely on when they index into it.
std::vector<const TTextElement*> Texts(const TVectorGraphicDef& graphic, int style = -1)
{
    std::vector<const TTextElement*> texts;
    for (const auto& element : graphic.Elements) {
        const auto* text = dynamic_cast<const TTextElement*>(element.get());
        if (text && (style < 0 || text->Tag == style))
            texts.push_back(text);
    }
    return texts;
}

// Takes several styles at once because one kind of cell can come in more than one style, such as 1
// and 2 for day cells. The order is that of the element list, not of the styles.
std::vector<const TRectElement*> Rects(const TVectorGraphicDef& graphic, std::initializer_list<int> styles)
{
    std::vector<const TRectElement*> rects;
    for (const auto& element : graphic.Elements) {
        const auto* rect = dynamic_cast<const TRectElement*>(element.get());
        if (rect && std::find(styles.begin(), styles.end(), rect->Tag) != styles.end())
            rects.push_back(rect);
    }
    return rects;
}

std::vector<const TLineElement*> Lines(const TVectorGraphicDef& graphic, int style)
{
    std::vector<const TLineElement*> lines;
    for (const auto& element : graphic.Elements) {
        const auto* line = dynamic_cast<const TLineElement*>(element.get());
        if (line && line->Tag == style)
            lines.push_back(line);
    }
    return lines;
}

// The day-number text of a day (styles 51, 52 and 56).
const TTextElement* DayText(const TVectorGraphicDef& graphic, int day)
{
    // The style filter matters because a week number (style 57) can have the same text as a day.
    // The first match wins, so in a grid of several months this finds only one of the days with
    // that number.
    for (const TTextElement* text : Texts(graphic)) {
        if ((text->Tag == 51 || text->Tag == 52 || text->Tag == 56) && text->Text == QString::number(day))
            return text;
    }
    return nullptr;
}

// Row bands span the whole width: one per grid row.
int GridRows(const TVectorGraphicDef& graphic)
{
    int rows = 0;
    // Header cells share style 8 with a band, so the style alone is not enough; only rectangles
    // that start at 0 and span the full width count. A header row is therefore included in the
    // result.
    for (const TRectElement* rect : Rects(graphic, {3, 4, 8}))
        rows += rect->Left == 0 && rect->Width == kWidth ? 1 : 0;
    return rows;
}

// The grids here use the short names; 0 is Monday.
QString ShortDay(int weekday)
{
    // The locale table starts with Sunday, so the index moves on by one: Monday 0 gives entry 1,
    // Sunday 6 wraps to entry 0.
    return GetLocaleNameTables().ShortDayNames[size_t((weekday + 1) % 7)];
}

TEST(CalendarGrid, MonthByWeekdayPlacesDayOneByTheWeekStart)
{
    struct Case {
        int month, year, weekStart;
        int rows;        // header row included
        int columnOfDay1;
        // The style expected for day 1: 52 when it is a Sunday, 51 for the Monday case.
        int sundayStyleOfDay1;
    };
    // March 2026 starts on a Sunday; February 2021 on a Monday with exactly four weeks.
    for (const Case& c : {Case{3, 2026, 0, 7, 6, 52}, Case{3, 2026, 6, 6, 0, 52}, Case{2, 2021, 0, 5, 0, 51}}) {
        SCOPED_TRACE(QStringLiteral("%1/%2 week start %3").arg(c.month).arg(c.year).arg(c.weekStart).toStdString());
        auto grid = Grid(c.month, c.year, "rect_per_day", c.weekStart);
        // Stops the test here on a mismatch, since the row height below is derived from the
        // expected count and every later position would be off as well.
        ASSERT_EQ(GridRows(*grid), c.rows);
        const double columnWidth = kWidth / 7.0;
        const double rowHeight = kHeight / c.rows;
        const TTextElement* one = DayText(*grid, 1);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->Tag, c.sundayStyleOfDay1);
        EXPECT_NEAR(one->Left, c.columnOfDay1 * columnWidth, 1e-3);
        EXPECT_NEAR(one->Top, rowHeight, 1e-3) << "day 1 is in the first week row, below the header";
        EXPECT_NEAR(one->Width, columnWidth, 1e-3);
        EXPECT_NEAR(one->Height, rowHeight, 1e-3);
    }
}

TEST(CalendarGrid, FullMonthHasNoEmptyCellsAndAClosedBottomLine)
{
    auto grid = Grid(2, 2021, "rect_per_day", 0);
    const auto cells = Rects(*grid, {1, 2});
    ASSERT_EQ(cells.size(), 28u) << "one cell per day";
    int sundays = 0;
    for (const TRectElement* cell : cells)
        sundays += cell->Tag == 2 ? 1 : 0;
    EXPECT_EQ(sundays, 4) << "only Sundays take the second cell style";
    EXPECT_TRUE(Lines(*grid, 108).empty()) << "no line stands between empty cells";
    // The last line of style 107 in element order is the one under the bottom row; it sits 2 units
    // above the lower edge of the grid and, with no empty cells, reaches the full width.
    const auto bottom = Lines(*grid, 107).back();
    EXPECT_FLOAT_EQ(bottom->X2, kWidth);
    EXPECT_FLOAT_EQ(bottom->Y1, kHeight - 2);
    // The header: weekday names from Monday, the header cells in style 8.
    const auto names = Texts(*grid, 53);
    // Style 53 covers Monday to Friday only; Sunday has 54 and Saturday 55, which makes up the
    // seven names of the header.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0]->Text, ShortDay(0));
    EXPECT_EQ(Texts(*grid, 54).size(), 1u);
    EXPECT_EQ(Texts(*grid, 55).size(), 1u);
}

TEST(CalendarGrid, MonthWithEmptyCellsEndsTheBottomLineAtTheFirstEmptyCell)
{
    // March 2026 from Monday: the last row holds the 30th and 31st only; mirrored, they stand
    // in the two rightmost columns and the line runs under them.
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        auto grid = Grid(3, 2026, "rect_per_day", 0, rightToLeft);
        const auto bottom = Lines(*grid, 107).back();
        // Two of seven columns are filled: from 0 to about 114.29, or from about 285.71 to 400
        // when mirrored.
        EXPECT_NEAR(bottom->X1, rightToLeft ? 5 * kWidth / 7.0 : 0, 1e-3);
        EXPECT_NEAR(bottom->X2, rightToLeft ? kWidth : 2 * kWidth / 7.0, 1e-3);
        EXPECT_NEAR(bottom->Y1, kHeight - 2, 1e-3);
        const TTextElement* last = DayText(*grid, 31);
        ASSERT_NE(last, nullptr);
        // Checking that the cell lies within the line's ends, not in an exact column, lets one
        // check serve both directions.
        EXPECT_GE(last->Left, bottom->X1 - 1e-3);
        EXPECT_LE(last->Left + last->Width, bottom->X2 + 1e-3);
    }
    auto grid = Grid(3, 2026, "rect_per_day", 0);
    // The 6 week rows have 42 cells for 31 days, so 6 cells before the 1st and 5 after the 31st
    // stay empty and lines of style 108 appear between them.
    EXPECT_FALSE(Lines(*grid, 108).empty());
    // The first element is the background, the last four the border.
    ASSERT_GE(grid->Elements.size(), 5u);
    EXPECT_EQ(grid->Elements.front()->Tag, 50);
    const size_t n = grid->Elements.size();
    EXPECT_EQ(grid->Elements[n - 4]->Tag, 103);
    EXPECT_EQ(grid->Elements[n - 1]->Tag, 106);
}

TEST(CalendarGrid, WeekNumbersOfJanuary2026)
{
    struct Case {
        // 0 starts the week on Monday, 6 on Sunday, as in ShortDay().
        int weekStart;
        // Rows count from 0 at the header, so the first week stands in row 1.
        std::vector<std::pair<QString, int>> numbers; // text and row
    };
    // The 1st is a Thursday: ISO week 1. From Sunday, the row of Sunday the 4th shows week 2.
    const Case cases[] = {
        {0, {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}}},
        {6, {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weekStart);
        auto grid = Grid(1, 2026, "rect_per_day", c.weekStart);
        const int rows = GridRows(*grid);
        const auto numbers = Texts(*grid, 57);
        ASSERT_EQ(numbers.size(), c.numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(numbers[i]->Text, c.numbers[i].first);
            // Both week starts need 5 week rows (3 + 31 and 4 + 31 cells), so with the header a
            // row is kHeight / 6, about 44.44, and week 2 starts at about 88.89.
            EXPECT_NEAR(numbers[i]->Top, c.numbers[i].second * kHeight / rows, 1e-3);
            EXPECT_NEAR(numbers[i]->Left, 0, 1e-3) << "the first column holds the week numbers";
        }
    }
    // From Sunday, the 4th (a Sunday) starts the second row.
    auto grid = Grid(1, 2026, "rect_per_day", 6);
    const TTextElement* four = DayText(*grid, 4);
    ASSERT_NE(four, nullptr);
    EXPECT_NEAR(four->Top, 2 * kHeight / GridRows(*grid), 1e-3);
    EXPECT_NEAR(four->Left, 0, 1e-3);
}

TEST(CalendarGrid, TwoWeeksPerRowShowEachWeekNumberInItsHalf)
{
    // January 2026 from Monday: the 1st is a Thursday; Mondays 5, 12, 19 and 26 start weeks 2 to 5.
    const double cell = kWidth / 14.0;
    // Three empty cells and 31 days make 34 cells, which fill 3 rows of 14; the header is the
    // fourth row.
    const double rowHeight = kHeight / 4.0;
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        auto grid = Grid(1, 2026, "rect_per_day_two_weeks", 0, rightToLeft);
        const auto numbers = Texts(*grid, 57);
        ASSERT_EQ(numbers.size(), 5u);
        // Weeks alternate between the left and right half of a row, so 1 and 2 share row 1, 3 and
        // 4 share row 2, and 5 stands alone in row 3.
        const int halves[] = {0, 1, 0, 1, 0};
        const int rows[] = {1, 1, 2, 2, 3};
        for (size_t i = 0; i < numbers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(numbers[i]->Text, QString::number(int(i) + 1));
            const int column = 7 * halves[i];
            // Mirroring reflects the cell index: column 0 becomes 13 and column 7 becomes 6. Week
            // 2 thus moves from 200 to about 171.43.
            EXPECT_NEAR(numbers[i]->Left, (rightToLeft ? 13 - column : column) * cell, 1e-3);
            EXPECT_NEAR(numbers[i]->Top, rows[i] * rowHeight, 1e-3);
        }
    }
}

TEST(CalendarGrid, WeekPatternFromDocumentDataIsTextBesideOneNumber)
{
    struct Case {
        QByteArray pattern;
        QString first;
    };
    // Only the first usable number placeholder is replaced, with its width, precision and left
    // alignment honoured: "%.2d" gives "01" and "%-3d" pads to three characters. "%%" becomes one
    // percent sign. Other conversions, a second "%d", an oversized width and any argument index
    // but 0 stay in the text as written, because there is just one number to insert.
    for (const Case& c : {Case{"CW %d", "CW 1"}, Case{"%s%n%p %d", "%s%n%p 1"}, Case{"%d/%d", "1/%d"},
                          Case{"%.2d%%", "01%"}, Case{"%-3d|", "1  |"}, Case{"%999999d", "%999999d"},
                          Case{"%", "%"}, Case{"", ""}, Case{"%0:d.", "1."}, Case{"%1:d", "%1:d"},
                          Case{"%0:-2d|", "1 |"}}) {
        SCOPED_TRACE(c.pattern.toStdString());
        auto grid = Grid(1, 2026, "rect_per_day", 0, false, c.pattern);
        const auto numbers = Texts(*grid, 57);
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers[0]->Text, c.first);
    }
    // The formatted text is cut to 256 characters, here 1000 letters and a number, so a long
    // pattern cannot make an equally long label.
    EXPECT_EQ(FormatWeekNumber(QString(1000, u'x') + "%d", 7).size(), 256);
}

TEST(CalendarGrid, ExtraWeekColumnShiftsTheTableRight)
{
    auto grid = Grid(1, 2026, "rect_per_day_cw_extra_column", 0);
    // The extra column takes one eighth, 50 units, and the seven weekdays share the remaining 350.
    // Thursday the 1st is in weekday column 3, so it starts at 50 + 3 * 50 = 200.
    const double offset = kWidth / 8.0;
    const TTextElement* one = DayText(*grid, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_NEAR(one->Left, offset + 3 * (kWidth - offset) / 7.0, 1e-3);
    const auto numbers = Texts(*grid, 57);
    ASSERT_FALSE(numbers.empty());
    for (const TTextElement* number : numbers) {
        EXPECT_NEAR(number->Left, 0, 1e-3) << "moved into the extra column";
        EXPECT_NEAR(number->Width, offset, 1e-3) << "and no further than it reaches";
    }
}

TEST(CalendarGrid, KeywordsIgnoreCaseAndUnknownOnesFallBackWithALogLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TTempFolderOverride temp(dir.path());
    // The report log has to be switched on before the unknown keyword is used further down, as its
    // log line is read back from the file at the end.
    test::LoadDebugConfigText(dir.path(), "EnableReportLog=1\n");

    auto list = Grid(2, 2027, "DAY_LIST");
    // This list has no header row, unlike the month tables: 28 rows for the 28 days of February
    // 2027, each about 9.52 high.
    EXPECT_EQ(GridRows(*list), 28) << "one row per day";
    EXPECT_EQ(Rects(*list, {1, 2}).size(), 28u);
    const auto mondays = Texts(*list, 53);
    ASSERT_FALSE(mondays.empty());
    EXPECT_NEAR(mondays[0]->Left, 0, 1e-3) << "weekday names in the first column";
    const TTextElement* one = DayText(*list, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_NEAR(one->Left, kWidth / 8.0 - 1.0, 1e-3) << "the day text reaches the line";
    EXPECT_NEAR(one->Height, kHeight / 28.0, 1e-3);

    // An unknown kind has to give the same sequence of styles as rect_per_day. The sizes are
    // compared first because the loop indexes both lists.
    auto unknown = Grid(3, 2026, "hexagon_grid");
    auto standard = Grid(3, 2026, "rect_per_day");
    ASSERT_EQ(unknown->Elements.size(), standard->Elements.size());
    for (size_t i = 0; i < unknown->Elements.size(); ++i)
        ASSERT_EQ(unknown->Elements[i]->Tag, standard->Elements[i]->Tag);
    QFile log(GetReportLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("CalendarGenerator - Unknown Gridtype hexagon_grid"));
    ResetDebugConfig();
}

TEST(CalendarGrid, KelvoDayListHasOneRowPerDayUnderAHeader)
{
    auto grid = Grid(2, 2027, "day_list_kelvo");
    // One unit of the height is set aside before dividing by the header and 28 days. Each
    // rectangle is one unit taller than its row and overlaps the next, and the last one ends
    // exactly at the bottom: 29 * rowHeight + 1 = kHeight.
    const double rowHeight = (kHeight - 1.0) / 29.0;
    const auto rows = Rects(*grid, {1, 2, 7});
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(rows[0]->Tag, 7);
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(rows[r]->Top, r * rowHeight, 1e-3);
        EXPECT_NEAR(rows[r]->Height, rowHeight + 1, 1e-3);
    }
    // 7 February 2027 is a Sunday.
    EXPECT_EQ(rows[7]->Tag, 2);
    EXPECT_EQ(Lines(*grid, 110).size(), 28u);
    // Day numbers in the first column, weekday names indented in the second.
    const TTextElement* seven = DayText(*grid, 7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->Tag, 52);
    EXPECT_NEAR(seven->Left, 0, 1e-3);
    EXPECT_NEAR(seven->Width, 0.08 * kWidth, 1e-3);
    const auto sundayNames = Texts(*grid, 54);
    ASSERT_EQ(sundayNames.size(), 4u);
    EXPECT_NEAR(sundayNames[0]->Left, 0.08 * kWidth + 4.0, 1e-3);
    // Week numbers on the Mondays (1, 8, 15, 22), in the third column.
    const auto numbers = Texts(*grid, 57);
    ASSERT_EQ(numbers.size(), 4u);
    // 1 January 2027 is a Friday and still belongs to the last ISO week of 2026. Week 1 starts on
    // 4 January, which puts 1 February in week 5.
    EXPECT_EQ(numbers[0]->Text, QStringLiteral("5"));
    EXPECT_NEAR(numbers[0]->Left, 0.4 * kWidth, 1e-3);
}

TEST(CalendarGrid, KelvoWeekNumbersStandInTheNotesColumn)
{
    struct Case {
        const char* kind;
        bool rightToLeft;
        double notesLeft, notesWidth; // fractions of the width
        double dayLeft, dayWidth;
    };
    // The plain list is an exact mirror image: days at 0 to 0.08 become 0.92 to 1. The large list
    // has its own mirrored widths, with days 0.12 wide instead of 0.04 and notes 0.72 instead of
    // 0.84, so its values cannot be derived by reflection.
    const Case cases[] = {
        {"day_list_kelvo", false, 0.4, 0.6, 0, 0.08},
        {"day_list_kelvo", true, 0, 0.6, 0.92, 0.08},
        {"day_list_kelvo_large", false, 0.16, 0.84, 0, 0.04},
        {"day_list_kelvo_large", true, 0, 0.72, 0.88, 0.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.rightToLeft ? " rtl" : ""));
        auto grid = Grid(2, 2027, c.kind, 0, c.rightToLeft);
        const TTextElement* one = DayText(*grid, 1);
        ASSERT_NE(one, nullptr);
        EXPECT_NEAR(one->Left, c.dayLeft * kWidth, 1e-3);
        EXPECT_NEAR(one->Width, c.dayWidth * kWidth, 1e-3);
        // February 2027: Mondays 1, 8, 15 and 22, weeks 5 to 8, never over the day numbers.
        const auto numbers = Texts(*grid, 57);
        ASSERT_EQ(numbers.size(), 4u);
        for (const TTextElement* number : numbers) {
            EXPECT_NEAR(number->Left, c.notesLeft * kWidth, 1e-3);
            // The text box ends 4 units short of the column. For the plain mirrored list it covers
            // 0 to 236, well clear of the day numbers, which start at 368.
            EXPECT_NEAR(number->Width, c.notesWidth * kWidth - 4.0, 1e-3);
        }
        EXPECT_EQ(numbers[3]->Text, QStringLiteral("8"));
    }
}

TEST(CalendarGrid, YearPlannerFromOctober)
{
    const TFormatSettingsW names = GetLocaleNameTables();
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        auto grid = Grid(10, 2026, "year_planner_kelvo", 0, rightToLeft);
        const double columnWidth = kWidth / 12.0;
        // One header row and 31 day rows, whatever the length of the months.
        const double rowHeight = kHeight / 32.0;
        const auto months = Texts(*grid, 58);
        ASSERT_EQ(months.size(), 12u);
        // The name table counts from 0 for January, so October is entry 9 and the twelfth column,
        // September of the next year, is entry 8.
        EXPECT_EQ(months[0]->Text, names.LongMonthNames[9]);
        EXPECT_EQ(months[11]->Text, names.LongMonthNames[8]);
        EXPECT_NEAR(months[0]->Left, rightToLeft ? 11 * columnWidth : 0, 1e-3);
        // February 2027 is the fifth column: 28 days, the 1st a Monday.
        const double february = (rightToLeft ? 7 : 4) * columnWidth;
        int februaryDays = 0;
        for (const TTextElement* text : Texts(*grid)) {
            // In a month column the day number takes a narrow quarter and the weekday name the
            // rest, so width tells them apart.
            const bool isNumber = text->Width < columnWidth / 2;
            // Brings both kinds of text back to the left edge of their month column. From left to
            // right the name is a quarter in; mirrored, the number is three quarters in. Without
            // this step one of them would miss the comparison with february.
            const double columnLeft = rightToLeft && isNumber ? text->Left - 0.75 * columnWidth
                                      : !rightToLeft && !isNumber ? text->Left - 0.25 * columnWidth
                                                                  : text->Left;
            if (text->Tag == 58 || std::abs(columnLeft - february) > 1e-3)
                continue;
            if (isNumber) {
                ++februaryDays;
                if (text->Text == u"1") {
                    EXPECT_NEAR(text->Top, rowHeight, 1e-3);
                    EXPECT_NEAR(text->Left, rightToLeft ? february + 0.75 * columnWidth : february, 1e-3);
                }
            } else if (std::abs(text->Top - rowHeight) < 1e-3) {
                EXPECT_EQ(text->Text, ShortDay(0));
                EXPECT_NEAR(text->Left, rightToLeft ? february : february + 0.25 * columnWidth, 1e-3);
            }
        }
        EXPECT_EQ(februaryDays, 28);
        // Rows 29 to 31 leave February's column out of their day lines.
        for (int row = 29; row <= 31; ++row) {
            SCOPED_TRACE(row);
            // The line of a day row runs along its lower edge. Row 31 would land on kHeight itself
            // and is drawn one unit higher, at about 265.67.
            const double y = (row + 1) * rowHeight - (row == 31 ? 1 : 0);
            for (const TLineElement* line : Lines(*grid, 110)) {
                if (std::abs(line->Y1 - y) > 1e-3)
                    continue;
                // Two ranges overlap when each starts before the other ends. The tolerance lets a
                // line stop at, or start from, the edge of February's column.
                EXPECT_FALSE(line->X1 < february + columnWidth - 1e-3 && line->X2 > february + 1e-3)
                    << line->X1 << " - " << line->X2;
            }
        }
        // Twelve month columns have thirteen edges, counting both outer ones.
        EXPECT_EQ(Lines(*grid, 112).size(), 13u);
    }
}

TEST(CalendarGrid, EveryGridHasTheCalendarSizeAndAspectLimits)
{
    for (const char* kind : {"rect_per_day", "rect_per_day_cw_extra_column", "rect_per_day_two_weeks", "day_list",
                             "rect_one_week_display", "list_one_week_display", "day_list_kelvo",
                             "day_list_kelvo_large", "year_planner_kelvo"}) {
        for (bool rightToLeft : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (rightToLeft ? " rtl" : ""));
            // December 2027 starts on a Wednesday. With weeks from Thursday (3) the 1st falls in
            // the last column, so 6 + 31 cells need six week rows, the most a month can take.
            auto grid = Grid(12, 2027, kind, 3, rightToLeft);
            EXPECT_FLOAT_EQ(grid->Width, kWidth);
            EXPECT_FLOAT_EQ(grid->Height, kHeight);
            EXPECT_FLOAT_EQ(grid->MinAspectRatio, 0.2f);
            EXPECT_FLOAT_EQ(grid->MaxAspectRatio, 2.5f);
            for (const auto& element : grid->Elements) {
                if (const auto* text = dynamic_cast<const TTextElement*>(element.get())) {
                    EXPECT_GE(text->Top, -1e-3);
                    EXPECT_LE(text->Top + text->Height, kHeight + 1e-3) << text->Text.toStdString();
                }
            }
        }
    }
}

TEST(CalendarGrid, WeekdayNamesAlwaysTakeWeekdayStyles)
{
    const TFormatSettingsW names = GetLocaleNameTables();
    QStringList shortNames(names.ShortDayNames.begin(), names.ShortDayNames.end());
    for (const char* kind : {"rect_per_day", "rect_per_day_two_weeks", "day_list", "rect_one_week_display",
                             "list_one_week_display"}) {
        for (bool rightToLeft : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (rightToLeft ? " rtl" : ""));
            auto grid = Grid(3, 2026, kind, 0, rightToLeft);
            int weekdayNames = 0;
            for (const TTextElement* text : Texts(*grid)) {
                // Names are picked by their text and not by style, so a weekday name that wrongly
                // got a day number's style is still found and fails below.
                if (!shortNames.contains(text->Text))
                    continue;
                ++weekdayNames;
                // Entry 0 of the table is Sunday and entry 6 is Saturday.
                const int expected = text->Text == names.ShortDayNames[0]   ? 54
                                     : text->Text == names.ShortDayNames[6] ? 55
                                                                           : 53;
                EXPECT_EQ(text->Tag, expected) << text->Text.toStdString();
            }
            // Keeps the test from passing without having compared anything; one full week is the
            // least a grid has to show.
            EXPECT_GE(weekdayNames, 7);
        }
    }
}

TEST(CalendarGrid, MonthsAndYearsOutsideTheCalendarAreRefused)
{
    for (const auto& [month, year] : std::vector<std::pair<int, int>>{{0, 2026}, {13, 2026}, {-1, 2026}, {5, 0}}) {
        SCOPED_TRACE(month);
        try {
            Grid(month, year, "rect_per_day");
            // Reached only if nothing was thrown; FAIL() records the failure and returns, so it
            // does not end up in the handler below.
            FAIL() << "accepted";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorGeneral);
        }
    }
}

TEST(CalendarGrid, DateHelpers)
{
    // Counts week rows without a header, hence one less than the row counts expected of the grids
    // above.
    EXPECT_EQ(WeekRows(2026, 3, 0), 6);
    EXPECT_EQ(WeekRows(2026, 3, 6), 5);
    EXPECT_EQ(WeekRows(2021, 2, 0), 4);
    int day = 35, month = 12, year = 2026;
    // The three values are changed in place: day 35 of December is 31 days and 4 more, which
    // carries into January and the next year.
    NormaliseDay(day, month, year);
    EXPECT_EQ(QDate(year, month, day), QDate(2027, 1, 4));
    // The two conversions have to undo each other for 0 to 6. One side counts from Monday as 0,
    // the other from Sunday as 1, so the valid ranges are 0 to 6 and 1 to 7.
    for (int weekday = 0; weekday < 7; ++weekday)
        EXPECT_EQ(DayOfWeekToWeekday(WeekdayToDayOfWeek(weekday)), weekday);
    EXPECT_EQ(DayOfWeekToWeekday(1), 6) << "1 is Sunday";
    struct Bad {
        // Wrapped in a function so that the conversion runs inside the try block and not while the
        // table is built.
        std::function<void()> convert;
        QByteArray tag, text;
    };
    for (const Bad& c : {Bad{[] { DayOfWeekToWeekday(0); }, "ITCDOW", "Illegal Day of Week."},
                         Bad{[] { DayOfWeekToWeekday(8); }, "ITCDOW", "Illegal Day of Week."},
                         Bad{[] { WeekdayToDayOfWeek(-1); }, "CDOWTI", "Illegal Day."},
                         Bad{[] { WeekdayToDayOfWeek(7); }, "CDOWTI", "Illegal Day."}}) {
        SCOPED_TRACE(c.tag.toStdString());
        try {
            c.convert();
            FAIL() << "converted";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().SourceTag, c.tag);
            EXPECT_TRUE(e.Message().contains(c.text)) << e.Message().toStdString();
        }
    }
}

} // namespace
} // namespace woc
