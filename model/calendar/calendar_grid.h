#pragma once
// Calendar grids: the month table of a calendar page, generated anew (never stored) as a vector
// graphic whenever the calendar's year, start month, week start, styles or grid type change.
// Every element carries a style number (its tag); the calendar's drawing style turns the numbers
// into pens, brushes and fonts, so one generator serves every look.
//
// The coordinate space is BaseSize (400) wide and BaseSize / Ratio (1.5) high, x to the right
// and y downwards. Weekdays are numbered 0 Monday to 6 Sunday; week numbers are ISO 8601.
//
// Style numbers: 1 day cell, 2 Sunday or empty cell, 3/4 odd/even row band, 5/6 odd/even column
// band, 7 header row (line list), 8 header cell or band, 50 background; texts 51 day, 52 Sunday,
// 53 weekday name, 54 Sunday name, 55 Saturday name, 56 Saturday, 57 week number, 58 month name;
// lines 101 first line below the header (or the day column's edge), 103-106 border, 107 other
// grid lines, 108 between empty cells or header part of a column line, 109 header part of the
// weekday column's line, 110 between day rows, 111/112 month separators below/in the header.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace woc {

class TVectorGraphicDef;

// ---- Date helpers (0 Monday .. 6 Sunday) ----
int WeekdayOfDate(int day, int month, int year);
int DaysInMonthOf(int month, int year);
// When the day lies beyond the month's end it is reduced by the month's days and the month
// advances (after December to January of the next year); repeated until the day fits.
void NormaliseDay(int& day, int& month, int& year);
// The number of week rows the month needs when a row starts on `weekStart`.
int WeekRows(int year, int month, int weekStart);
// The date library's 1 Sunday .. 7 Saturday to 0 Monday; raises "Illegal Day of Week.".
int DayOfWeekToWeekday(int dayOfWeek);
// 0 Monday .. 6 Sunday to 1 Sunday .. 7 Saturday; raises "Illegal Day.".
int WeekdayToDayOfWeek(int weekday);

// The week-number text: the pattern comes from document data, so it is applied by substituting
// exactly one integer placeholder ("%d" or "%u" with optional "-", width and precision); "%%" is
// a percent sign and everything else, other placeholders included, stays text as written.
QString FormatWeekNumber(const QString& pattern, int week);

class TAbstractCalendar {
public:
    TAbstractCalendar();
    virtual ~TAbstractCalendar() = default;
    TAbstractCalendar(const TAbstractCalendar&) = delete;
    TAbstractCalendar& operator=(const TAbstractCalendar&) = delete;

    virtual void AddBackground(TVectorGraphicDef& graphic);
    virtual void AddBorder(TVectorGraphicDef& graphic);
    virtual bool IsHeaderCell(int column, int row) const = 0;
    // The day number shown in the cell; 0 or less when none.
    virtual int DayAt(int column, int row) const = 0;
    virtual int WeekNumberOf(int day, int month, int year) const;
    virtual double ColumnWidth(int column) const = 0;
    virtual double ColumnsWidth(int first, int last) const = 0;
    virtual double RowHeight(int row) const = 0;
    virtual double RowsHeight(int first, int last) const = 0;
    virtual void ComputeLayout(TVectorGraphicDef& graphic);
    virtual std::unique_ptr<TVectorGraphicDef> Generate() = 0;

    int32_t Columns = 0;
    int32_t Rows = 0;
    float Ratio = 1.5f;
    uint8_t WeekStart = 0;
    // Already translated.
    QString WeekFormat;
    float OffsetX = 0;
    float OffsetY = 0;
    float Width = 0;
    float Height = 0;
    int32_t BaseSize = 400;
    int32_t FirstDay = 1;
    int32_t Month = 10;
    int32_t Year = 2006;
    bool UseShortDayNames = false;
    bool RightToLeft = false;
    float CellMargin = 1.0f;
    double TextMarginTop = 0;
    double TextMarginLeft = 0;
    double TextMarginRight = 0;
    double TextMarginBottom = 0;

protected:
    // 0 Monday .. 6 Sunday of day n of the month, counted on past its end or before its start.
    int WeekdayOfDay(int n) const;
    int DaysInMonth() const { return DaysInMonthOf(Month, Year); }
    QString DayName(int weekday) const;
    static QString LongMonthName(int month);
};

// One rectangle per day. Kind 0 month by weekday, 1 two weeks per row, 2 day list, 4 one week,
// 5 one-week list.
class TRectPerDayCalendar : public TAbstractCalendar {
public:
    bool IsHeaderCell(int column, int row) const override;
    int DayAt(int column, int row) const override;
    double ColumnWidth(int column) const override;
    // Columns first .. last - 1.
    double ColumnsWidth(int first, int last) const override;
    double RowHeight(int row) const override;
    // Rows first .. last - 1.
    double RowsHeight(int first, int last) const override;
    void ComputeLayout(TVectorGraphicDef& graphic) override;
    std::unique_ptr<TVectorGraphicDef> Generate() override;

    // The element makers, in the order Generate uses them.
    virtual void AddColumnBands(TVectorGraphicDef& graphic);
    virtual void AddRowBands(TVectorGraphicDef& graphic);
    virtual void AddVerticalLines(TVectorGraphicDef& graphic);
    virtual void AddWeekdayNames(TVectorGraphicDef& graphic);
    virtual void AddDays(TVectorGraphicDef& graphic);
    virtual void AddHorizontalLines(TVectorGraphicDef& graphic);
    virtual void AddWeekNumbers(TVectorGraphicDef& graphic);

    uint8_t Kind = 0;
    bool HighlightSundays = true;
    int32_t GridColumns = 0;
    int32_t GridRows = 0;
    int32_t EdgeInset = 1;
    // 0 none, -1 an extra column at the left, n > 0 the n-th column.
    int32_t WeekNumberColumn = 1;

protected:
    int DaysPerRow() const;
    int FirstOffset() const;
    bool IsListKind() const { return Kind == 2 || Kind == 5; }
    bool HasDayOfMonth(int column, int row) const;
    double X(int column) const { return ColumnsWidth(0, column); }
    double Y(int row) const { return RowsHeight(0, row); }
    // (column, row) of a day.
    void CellOfDay(int day, int& column, int& row) const;
    void AddCellRect(TVectorGraphicDef& graphic, int column, int row);
    // Style -1: by the cell.
    void AddTextBox(TVectorGraphicDef& graphic, int column, int row, const QString& text, int style = -1,
                    double shiftLeft = 0);
    int CellTextStyle(int column, int row) const;
};

// One line per day with three columns (day number, weekday name, notes).
class TLinePerDayCalendar : public TAbstractCalendar {
public:
    bool IsHeaderCell(int column, int row) const override;
    int DayAt(int column, int row) const override;
    double ColumnWidth(int column) const override;
    // Columns first .. last - 1.
    double ColumnsWidth(int first, int last) const override;
    double RowHeight(int row) const override;
    double RowsHeight(int first, int last) const override;
    void ComputeLayout(TVectorGraphicDef& graphic) override;
    std::unique_ptr<TVectorGraphicDef> Generate() override;

    virtual double HeaderRowsHeight() const;

    // Fractions of Width.
    std::array<double, 3> ColumnWidths{0.08, 0.32, 0.6};
    double TextIndent = 4.0;
    int32_t DayNumberColumn = 0;
    int32_t WeekdayColumn = 1;
    int32_t HeaderRows = 1;
};

// Twelve month columns of 31 day rows under a header row of month names.
class TYearPlannerCalendar : public TAbstractCalendar {
public:
    bool IsHeaderCell(int column, int row) const override;
    // `row` is the day.
    int DayAt(int column, int row) const override;
    double ColumnWidth(int column) const override;
    double ColumnsWidth(int first, int last) const override;
    double RowHeight(int row) const override;
    double RowsHeight(int first, int last) const override;
    void ComputeLayout(TVectorGraphicDef& graphic) override;
    std::unique_ptr<TVectorGraphicDef> Generate() override;

    virtual void AddDayTexts(TVectorGraphicDef& graphic);
    virtual void AddColumnLines(TVectorGraphicDef& graphic);
    virtual void AddRowLines(TVectorGraphicDef& graphic);
    virtual void AddMonthNames(TVectorGraphicDef& graphic);

protected:
    // Month and year shown by month column c (calendar order).
    void MonthOfColumn(int column, int& month, int& year) const;
    // The visual column of month column c.
    int VisualColumn(int column) const { return RightToLeft ? 11 - column : column; }
};

// Makes the grid of a grid-type keyword (ignoring case): "rect_per_day",
// "rect_per_day_cw_extra_column", "rect_per_day_two_weeks", "day_list", "rect_one_week_display",
// "list_one_week_display", "day_list_kelvo", "day_list_kelvo_large", "year_planner_kelvo"; any
// other keyword is logged and gives the "rect_per_day" grid. The week format goes through the
// resource manager's translation. A month outside 1..12 or a year outside 1..9999 is refused
// (EWOCException 1).
std::unique_ptr<TVectorGraphicDef> CreateCalendarGrid(int month, int year, const QByteArray& gridType,
                                                      double textMarginBottom, double textMarginRight,
                                                      double textMarginTop, double textMarginLeft, float cellMargin,
                                                      bool rightToLeft, bool useShortDayNames, int weekStart,
                                                      const QByteArray& weekFormat);

} // namespace woc
