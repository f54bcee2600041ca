// The calendar grid generators and their factory.

#include "model/calendar/calendar_grid.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/date_format.h"
#include "model/elements/vector_graphic.h"

#include <QDate>

#include <algorithm>

namespace woc {

namespace {

// Grids of calendars are made on every change: a text that no font metric reaches keeps an
// endless pattern from growing an element without bound.
constexpr int kMaxWeekTextLength = 256;
// A pattern's width or precision above this is taken as written (no placeholder).
constexpr int kMaxFieldWidth = 32;

// C++'s remainder keeps the sign of the dividend, so a negative result is lifted by 7: -3 gives -3
// and then 4. Callers can therefore subtract weekdays in either order and still get 0 to 6.
int Mod7(int value)
{
    const int m = value % 7;
    return m < 0 ? m + 7 : m;
}

// A position "reaches" the far edge also when the sum of the column widths falls a float's
// rounding short of it.
bool Reaches(double value, double edge)
{
    return value >= edge - 1e-3;
}

// The style number travels in the element's Tag. Positions stay double until this point and are
// narrowed to float only when stored, so rounding does not build up while column and row sizes are
// summed.
void AddRect(TVectorGraphicDef& graphic, double left, double top, double width, double height, int style)
{
    auto rect = std::make_unique<TRectElement>();
    rect->Tag = style;
    rect->Left = float(left);
    rect->Top = float(top);
    rect->Width = float(width);
    rect->Height = float(height);
    graphic.Elements.push_back(std::move(rect));
}

void AddLine(TVectorGraphicDef& graphic, double x1, double y1, double x2, double y2, int style)
{
    auto line = std::make_unique<TLineElement>();
    line->Tag = style;
    line->X1 = float(x1);
    line->Y1 = float(y1);
    line->X2 = float(x2);
    line->Y2 = float(y2);
    graphic.Elements.push_back(std::move(line));
}

void AddText(TVectorGraphicDef& graphic, double left, double top, double width, double height, const QString& text,
             int style)
{
    auto element = std::make_unique<TTextElement>();
    element->Tag = style;
    element->Left = float(left);
    element->Top = float(top);
    element->Width = float(width);
    element->Height = float(height);
    element->Text = text;
    graphic.Elements.push_back(std::move(element));
}

// Text style of a day number by the day's weekday.
int DayTextStyle(int weekday, bool highlightSundays)
{
    // Saturday (5) has its own style whatever the flag says, while Sunday (6) without highlighting
    // falls through to the ordinary style 51.
    if (weekday == 6 && highlightSundays)
        return 52;
    if (weekday == 5)
        return 56;
    return 51;
}

// Text style of a weekday name.
int WeekdayTextStyle(int weekday, bool highlightSundays)
{
    if (weekday == 6 && highlightSundays)
        return 54;
    if (weekday == 5)
        return 55;
    return 53;
}

} // namespace

// ---- Date helpers ----

int WeekdayOfDate(int day, int month, int year)
{
    // Qt counts Monday as 1 to Sunday as 7, so the result is 0 for Monday to 6 for Sunday. An
    // invalid date has dayOfWeek 0 and yields -1.
    return QDate(year, month, day).dayOfWeek() - 1;
}

int DaysInMonthOf(int month, int year)
{
    return QDate(year, month, 1).daysInMonth();
}

// Carries a day past the end of its month into the following months, and past December into the
// next year: 33 December 2024 becomes 2 January 2025. The three arguments are changed in place, so
// callers pass copies. A day below 1 is left as it is.
void NormaliseDay(int& day, int& month, int& year)
{
    while (day > DaysInMonthOf(month, year)) {
        day -= DaysInMonthOf(month, year);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
}

// Counts the week rows a month touches, without a header row: the empty cells before day 1 plus
// the days, rounded up to whole weeks. March 2025 starts on a Saturday, so with Monday as week
// start the offset is 5 and (31 + 5 + 6) / 7 gives 6 rows.
int WeekRows(int year, int month, int weekStart)
{
    const int offset = Mod7(WeekdayOfDate(1, month, year) - weekStart);
    return (DaysInMonthOf(month, year) + offset + 6) / 7;
}

// Converts from the numbering with Sunday as 1 and Saturday as 7 to the one used here, Monday 0 to
// Sunday 6: 1 becomes 6, 2 becomes 0 and 7 becomes 5. Other values raise an error.
int DayOfWeekToWeekday(int dayOfWeek)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        throw EWOCException::CreateCode(kErrorGeneral, "ITCDOW", "Illegal Day of Week.");
    return dayOfWeek == 1 ? 6 : dayOfWeek - 2;
}

// The inverse of DayOfWeekToWeekday: 6 becomes 1, 0 becomes 2 and 5 becomes 7.
int WeekdayToDayOfWeek(int weekday)
{
    if (weekday < 0 || weekday > 6)
        throw EWOCException::CreateCode(kErrorGeneral, "CDOWTI", "Illegal Day.");
    return weekday == 6 ? 1 : weekday + 2;
}

// Copies the pattern and replaces its first valid integer placeholder with the week number. "%%"
// becomes one percent sign, and whatever does not parse as a placeholder stays as text, so a
// malformed pattern never raises an error. For example "%.2d" with week 7 gives "07", and "%3.2d"
// gives a space followed by "07".
QString FormatWeekNumber(const QString& pattern, int week)
{
    QString result;
    bool substituted = false;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n && result.size() < kMaxWeekTextLength) {
        const QChar c = pattern[i];
        if (c != u'%') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == u'%') {
            result += u'%';
            i += 2;
            continue;
        }
        // "%" ["0:"] ["-"] [width] ["." precision] ("d" | "u"), each number at most three digits.
        qsizetype j = i + 1;
        // Leaves -1 when there is no digit, which keeps "not given" apart from 0. Only ASCII
        // digits count, because isDigit also accepts digits of other scripts for which subtracting
        // '0' would be wrong. The limit of three digits rules out overflow; a fourth digit is left
        // unread and makes the placeholder invalid.
        auto readNumber = [&](int& value) {
            value = -1;
            int digits = 0;
            while (j < n && pattern[j].isDigit() && pattern[j].unicode() < 128 && digits < 3) {
                value = (value < 0 ? 0 : value * 10) + (pattern[j].unicode() - '0');
                ++j;
                ++digits;
            }
        };
        int width = -1;
        int precision = -1;
        readNumber(width);
        bool otherArgument = false;
        if (j < n && pattern[j] == u':') { // an argument index: the number is argument 0
            // There is only one argument, number 0, so "%0:d" is accepted, while "%1:d" and "%:d"
            // (where the number is -1) stay text.
            otherArgument = width != 0;
            ++j;
            width = -1;
            readNumber(width);
        }
        bool leftAlign = false;
        // A minus sign counts only when no width has been read yet, so it must stand before the
        // width: "%-4d" aligns left, "%4-d" is not a placeholder.
        if (width < 0 && j < n && pattern[j] == u'-') {
            leftAlign = true;
            ++j;
            readNumber(width);
        }
        if (j < n && pattern[j] == u'.') {
            ++j;
            readNumber(precision);
            // A point without digits means precision 0, which adds no zeros.
            if (precision < 0)
                precision = 0;
        }
        const bool integer =
            j < n && (pattern[j] == u'd' || pattern[j] == u'D' || pattern[j] == u'u' || pattern[j] == u'U');
        // After the first substitution every later placeholder is kept as text. Only the percent
        // sign is consumed in that case; the characters behind it go through the loop again as
        // ordinary text.
        if (substituted || otherArgument || !integer || width > kMaxFieldWidth || precision > kMaxFieldWidth) {
            result += c; // not the placeholder: the percent sign is text
            ++i;
            continue;
        }
        // Widened to 64 bits before negating, since the smallest int has no positive counterpart.
        // The sign is put back after the zero padding, so the zeros stand between the sign and the
        // digits.
        QString digits = QString::number(week < 0 ? -qint64(week) : qint64(week));
        if (precision > digits.size())
            digits = QString(precision - digits.size(), u'0') + digits;
        if (week < 0)
            digits.prepend(u'-');
        if (width > digits.size())
            digits = leftAlign ? digits.leftJustified(width) : digits.rightJustified(width);
        result += digits;
        substituted = true;
        // Goes on behind the conversion letter at position j.
        i = j + 1;
    }
    // The loop checks the length only before each step, so a padded number can run past the limit;
    // this cuts the excess.
    return result.left(kMaxWeekTextLength);
}

// ---- TAbstractCalendar ----

TAbstractCalendar::TAbstractCalendar() = default;

void TAbstractCalendar::AddBackground(TVectorGraphicDef& graphic)
{
    AddRect(graphic, 0, 0, Width, Height, 50);
}

// The right and bottom lines are drawn slightly inside the graphic, by 1 and by 0.5, and the
// bottom line ends where the right line stands.
void TAbstractCalendar::AddBorder(TVectorGraphicDef& graphic)
{
    AddLine(graphic, 0, 0, 0, Height, 103);
    AddLine(graphic, 0, 0, Width, 0, 104);
    AddLine(graphic, Width - 1, 0, Width - 1, Height, 105);
    AddLine(graphic, 0, Height - 0.5, Width - 1, Height - 0.5, 106);
}

// Gives the ISO week number, whose weeks begin on Monday. The first days of January can therefore
// belong to week 52 or 53 of the year before, and the last days of December to week 1.
int TAbstractCalendar::WeekNumberOf(int day, int month, int year) const
{
    return QDate(year, month, day).weekNumber();
}

// Sets the size on the calendar and on the graphic. The derived layouts call this first, since
// their column and row sizes are computed from Width and Height.
void TAbstractCalendar::ComputeLayout(TVectorGraphicDef& graphic)
{
    Width = float(BaseSize);
    Height = float(BaseSize / double(Ratio));
    graphic.Width = Width;
    graphic.Height = Height;
}

// Counts n from the first of the month with date arithmetic, so n need not lie inside the month: 0
// is the last day of the previous month, and 32 in a month of 31 days is the first of the next.
int TAbstractCalendar::WeekdayOfDay(int n) const
{
    return QDate(Year, Month, 1).addDays(n - 1).dayOfWeek() - 1;
}

QString TAbstractCalendar::DayName(int weekday) const
{
    const TFormatSettingsW names = GetLocaleNameTables();
    // Monday 0 maps to index 1 and Sunday 6 to index 0. Mod7 first brings a weekday outside 0 to 6
    // into range, so the table index stays valid.
    const int index = (Mod7(weekday) + 1) % 7; // the tables start on Sunday
    return UseShortDayNames ? names.ShortDayNames[index] : names.LongDayNames[index];
}

QString TAbstractCalendar::LongMonthName(int month)
{
    // A month outside 1 to 12 is clamped to the nearest one, which keeps the index inside the
    // table.
    return GetLocaleNameTables().LongMonthNames[std::clamp(month, 1, 12) - 1];
}

// ---- TRectPerDayCalendar ----

int TRectPerDayCalendar::DaysPerRow() const
{
    if (Kind == 1)
        return 14;
    if (IsListKind())
        return 1;
    return 7;
}

// The number of empty cells before day 1. With a week starting on Sunday (6) and a month starting
// on Wednesday (2), Mod7(-4) gives 3: Sunday, Monday and Tuesday stay empty.
int TRectPerDayCalendar::FirstOffset() const
{
    return Mod7(WeekdayOfDate(1, Month, Year) - WeekStart);
}

bool TRectPerDayCalendar::IsHeaderCell(int column, int row) const
{
    return IsListKind() ? column == 0 : row == 0;
}

// Turns a cell into a day counted from the first of the month. The result can be zero, negative or
// past the month's end, so callers test it with HasDayOfMonth or carry it over with NormaliseDay.
// With an offset of 2, cell (0, 1) gives -1 and cell (2, 1) gives day 1.
int TRectPerDayCalendar::DayAt(int column, int row) const
{
    // Mirrored grids are turned back to reading order first, so the formulas below need no second
    // form. List kinds are excluded because their columns hold different contents, not successive
    // days.
    if (RightToLeft && !IsListKind())
        column = DaysPerRow() - column - 1;
    switch (Kind) {
    case 2:
        return column == 0 ? 0 : row + 1;
    case 5:
        return column == 0 ? 0 : row + FirstDay;
    case 4:
        // The row plays no part here, so the header cell above a day yields that day's number too.
        return column + FirstDay;
    default:
        return column + DaysPerRow() * (row - 1) - FirstOffset() + 1;
    }
}

bool TRectPerDayCalendar::HasDayOfMonth(int column, int row) const
{
    const int day = DayAt(column, row);
    return day >= 1 && day <= DaysInMonth();
}

// A list has three columns sharing the space as 1/8, 1/8 and 6/8. The wide one is column 2, or
// column 0 when right to left (3 - 1 - 2). The other grids divide the space evenly, and OffsetX is
// taken off first for the extra week number column.
double TRectPerDayCalendar::ColumnWidth(int column) const
{
    const double space = Width - OffsetX;
    if (IsListKind()) {
        const int wide = RightToLeft ? GridColumns - 1 - 2 : 2;
        return column == wide ? space * 6 / 8 : space / 8;
    }
    return GridColumns > 0 ? space / GridColumns : 0;
}

// Sums the columns from first up to but not including last, so an empty range is 0. Adding one by
// one is needed because list columns differ in width.
double TRectPerDayCalendar::ColumnsWidth(int first, int last) const
{
    double sum = 0;
    for (int c = first; c < last; ++c)
        sum += ColumnWidth(c);
    return sum;
}

double TRectPerDayCalendar::RowHeight(int) const
{
    return GridRows > 0 ? (Height - OffsetY) / GridRows : 0;
}

double TRectPerDayCalendar::RowsHeight(int first, int last) const
{
    double sum = 0;
    for (int r = first; r < last; ++r)
        sum += RowHeight(r);
    return sum;
}

// Must run before any drawing step, as the cell sizes and day positions depend on the counts and
// offsets set here.
void TRectPerDayCalendar::ComputeLayout(TVectorGraphicDef& graphic)
{
    TAbstractCalendar::ComputeLayout(graphic);
    switch (Kind) {
    case 1:
        GridColumns = 14;
        // A header and three rows of two weeks. Their 42 cells hold the longest case, 6 empty
        // cells and 31 days.
        GridRows = 4;
        break;
    case 2:
        GridColumns = 3;
        GridRows = DaysInMonth();
        break;
    case 4:
        GridColumns = 7;
        GridRows = 2;
        break;
    case 5:
        GridColumns = 3;
        GridRows = 7;
        break;
    default:
        GridColumns = 7;
        // The extra row is the header with the weekday names.
        GridRows = WeekRows(Year, Month, WeekStart) + 1;
        break;
    }
    EdgeInset = 1;
    // The extra column gets the width of one day column: with 7 columns the offset is Width / 8,
    // and the remaining 7/8 divided by 7 is again Width / 8.
    OffsetX = WeekNumberColumn == -1 ? float(Width / double(GridColumns + 1)) : 0.0f;
    OffsetY = 0;
}

// The counterpart of DayAt: numbers the cells from 0 in reading order, then splits the index into
// row and column, with row 0 left for the header. With an offset of 2, day 15 has index 16 and
// lands in column 2, row 3; DayAt(2, 3) gives 15 back. A change to one method needs the matching
// change in the other.
void TRectPerDayCalendar::CellOfDay(int day, int& column, int& row) const
{
    if (IsListKind()) {
        // The middle one of the three columns, so the day numbers stay in place when the list is
        // mirrored.
        column = GridColumns - 2;
        row = day - FirstDay;
        return;
    }
    const int a = Kind == 4 ? day - FirstDay : day + FirstOffset() - 1;
    const int perRow = DaysPerRow();
    column = RightToLeft ? perRow - (a % perRow) - 1 : a % perRow;
    row = a / perRow + 1;
}

// Empty cells and, when highlighted, Sundays share style 2. The order of the tests matters: the
// date is looked up only once HasDayOfMonth has confirmed that the day exists in this month.
void TRectPerDayCalendar::AddCellRect(TVectorGraphicDef& graphic, int column, int row)
{
    int style = 1;
    if (IsHeaderCell(column, row)) {
        style = 8;
    } else if (!HasDayOfMonth(column, row)) {
        style = 2;
    } else if (HighlightSundays) {
        int day = DayAt(column, row);
        if (WeekdayOfDate(day, Month, Year) == 6)
            style = 2;
    }
    AddRect(graphic, X(column) + OffsetX + CellMargin, Y(row) + OffsetY + CellMargin,
            ColumnWidth(column) - 2.0 * CellMargin, RowHeight(row) - 2.0 * CellMargin, style);
}

// Chooses the style from the weekday of the day in the cell. Days past the month's end are carried
// into the next month first, so they get their real weekday.
int TRectPerDayCalendar::CellTextStyle(int column, int row) const
{
    int day = DayAt(column, row);
    if (day > 0) {
        int month = Month, year = Year;
        NormaliseDay(day, month, year);
        return DayTextStyle(WeekdayOfDate(day, month, year), HighlightSundays);
    }
    if (IsHeaderCell(column, row)) {
        if (!IsListKind()) {
            // Looks two rows down because the first week row may start with empty cells. In the
            // month grids the second week row begins with a day of at least 2, even at the largest
            // offset of 6, so the column's weekday can be read from it.
            day = DayAt(column, row + 2);
            if (day > 0) {
                int month = Month, year = Year;
                NormaliseDay(day, month, year);
                return WeekdayTextStyle(WeekdayOfDate(day, month, year), HighlightSundays);
            }
            return WeekdayTextStyle(WeekdayOfDay(day), HighlightSundays);
        }
        return WeekdayTextStyle(WeekdayOfDay(row + FirstDay), true);
    }
    return 51;
}

void TRectPerDayCalendar::AddTextBox(TVectorGraphicDef& graphic, int column, int row, const QString& text, int style,
                                     double shiftLeft)
{
    // A negative style asks for the one that fits the cell.
    if (style < 0)
        style = CellTextStyle(column, row);
    // The shift moves the left edge and adds the same amount to the width, so the right edge stays
    // where the margins put it.
    AddText(graphic, X(column) + OffsetX + TextMarginLeft - shiftLeft, Y(row) + OffsetY + TextMarginTop,
            ColumnWidth(column) - TextMarginLeft - TextMarginRight + shiftLeft,
            RowHeight(row) - TextMarginTop - TextMarginBottom, text, style);
}

// The bands start at OffsetX, so an extra week number column gets none, whereas the row bands span
// the full width.
void TRectPerDayCalendar::AddColumnBands(TVectorGraphicDef& graphic)
{
    for (int c = 0; c < GridColumns; ++c)
        AddRect(graphic, X(c) + OffsetX, 0, ColumnWidth(c), Height, c % 2 == 0 ? 6 : 5);
}

void TRectPerDayCalendar::AddRowBands(TVectorGraphicDef& graphic)
{
    for (int r = 0; r < GridRows; ++r) {
        // In a list, column 0 is a header cell in every row. Kind 2 is excluded so that its rows
        // keep the alternating bands instead of all taking style 8.
        const int style = Kind != 2 && IsHeaderCell(0, r) ? 8 : (r % 2 == 0 ? 4 : 3);
        AddRect(graphic, 0, Y(r) + OffsetY, Width, RowHeight(r), style);
    }
}

// Draws each line row by row, because its style and insets change from row to row. The loop
// includes c == GridColumns, which gives the right edge of the last column.
void TRectPerDayCalendar::AddVerticalLines(TVectorGraphicDef& graphic)
{
    for (int r = 0; r < GridRows; ++r) {
        double topInset = 0;
        double bottomInset = 0;
        // Lists keep insets of 0, so their segments join into unbroken lines. In the other grids
        // the segments stop short of the row edges by the cell margin, or by EdgeInset at the top
        // and bottom of the grid.
        if (!IsListKind()) {
            topInset = r == 0 ? EdgeInset : CellMargin;
            bottomInset = r == GridRows - 1 ? EdgeInset : CellMargin;
        }
        for (int c = 0; c <= GridColumns; ++c) {
            double x = X(c) + OffsetX;
            // A line on the far edge is moved inside the graphic.
            if (Reaches(x, Width))
                x = Width - 2;
            int style = 107;
            if (IsListKind() && c == 1)
                style = 101;
            else if (r > 0 && !HasDayOfMonth(c, r) && !HasDayOfMonth(c - 1, r))
                style = 108;
            AddLine(graphic, x, Y(r) + OffsetY + topInset, x, Y(r + 1) + OffsetY - bottomInset, style);
        }
    }
}

// A weekday name always takes a weekday style. Left to the cell, the one-week display (whose
// header cells count as days) and the mirrored day lists (whose name column is not the header
// column) would draw their names in the day numbers' styles.
void TRectPerDayCalendar::AddWeekdayNames(TVectorGraphicDef& graphic)
{
    if (IsListKind()) {
        for (int r = 0; r < GridRows; ++r) {
            const int weekday = WeekdayOfDay(r + FirstDay);
            AddTextBox(graphic, RightToLeft ? GridColumns - 1 : 0, r, DayName(weekday),
                       WeekdayTextStyle(weekday, true));
        }
        return;
    }
    for (int c = 0; c < GridColumns; ++c) {
        // The one-week display names the actual days from FirstDay on; the other grids name the
        // week from WeekStart. With WeekStart 6, column 0 is Sunday and column 1 gives Mod7(7),
        // which is Monday.
        const int weekday = Kind == 4 ? WeekdayOfDay(c + FirstDay) : Mod7(WeekStart + c);
        AddTextBox(graphic, RightToLeft ? GridColumns - c - 1 : c, 0, DayName(weekday),
                   WeekdayTextStyle(weekday, HighlightSundays));
    }
}

// Places each day through CellOfDay, so mirroring and the offset of the first week need no
// handling here.
void TRectPerDayCalendar::AddDays(TVectorGraphicDef& graphic)
{
    const int days = DaysInMonth();
    int column = 0, row = 0;
    switch (Kind) {
    case 2:
        for (int d = 1; d <= days; ++d) {
            CellOfDay(d, column, row);
            AddCellRect(graphic, column, row);
            AddTextBox(graphic, column, row, QString::number(d), -1, CellMargin);
        }
        break;
    case 4:
        for (int d = FirstDay; d <= FirstDay + DaysPerRow() - 1; ++d) {
            CellOfDay(d, column, row);
            // Past the month's end the printed number starts again at 1, while d itself runs on so
            // that the cell stays right. From day 28 of a month with 30 days the texts are 28, 29,
            // 30, 1, 2, 3 and 4.
            AddTextBox(graphic, column, row, QString::number(d > days ? d - days : d));
        }
        break;
    case 5:
        for (int d = FirstDay; d <= FirstDay + GridRows - 1; ++d) {
            CellOfDay(d, column, row);
            AddCellRect(graphic, column, row);
            AddTextBox(graphic, column, row, QString::number(d > days ? d - days : d), -1, CellMargin);
        }
        break;
    default:
        for (int d = 1; d <= days; ++d) {
            CellOfDay(d, column, row);
            AddCellRect(graphic, column, row);
            AddTextBox(graphic, column, row, QString::number(d));
        }
        break;
    }
}

void TRectPerDayCalendar::AddHorizontalLines(TVectorGraphicDef& graphic)
{
    // Starts at row 1 because the top edge is drawn by AddBorder. In grids with a header row, the
    // line below it has its own style.
    for (int r = 1; r < GridRows; ++r) {
        const double y = Y(r) + OffsetY;
        AddLine(graphic, 0, y, Width, y, r == 1 && !IsListKind() ? 101 : 107);
    }
    double y = Y(GridRows) + OffsetY;
    if (Reaches(y, Height))
        y = Height - 2;
    double start = 0;
    double end = Width;
    if (RightToLeft && !IsListKind()) {
        // Mirrored, the last row's empty cells stand at the left: the line runs under the days
        // from the right edge of the last empty cell.
        for (int c = GridColumns - 1; c >= 0; --c) {
            if (!HasDayOfMonth(c, GridRows - 1)) {
                start = X(c + 1) + OffsetX;
                break;
            }
        }
    } else {
        // Left to right, the line under the last row ends where the empty cells begin: with three
        // days in that row, column 3 is the first empty one and the line ends at its left edge. A
        // full row keeps the line over the whole width.
        for (int c = 0; c < GridColumns; ++c) {
            if (!HasDayOfMonth(c, GridRows - 1)) {
                end = X(c) + OffsetX;
                break;
            }
        }
    }
    AddLine(graphic, start, y, end, y, 107);
}

// Walks the days and writes a number on day 1 and on every day that starts a week, so a month
// beginning in mid-week still has its first, partial week numbered. WeekNumberColumn counts from
// 1; 0 means no numbers and -1 the extra column.
void TRectPerDayCalendar::AddWeekNumbers(TVectorGraphicDef& graphic)
{
    if (WeekNumberColumn == 0)
        return;
    int from = 1;
    int to = DaysInMonth();
    if (Kind == 4) {
        from = FirstDay + 1;
        to = FirstDay + DaysPerRow() + 1;
    } else if (Kind == 5) {
        from = FirstDay;
        to = FirstDay + GridRows;
    }
    int last = -1;
    for (int d = from; d <= to; ++d) {
        // The carried-over copies serve only the date lookups. CellOfDay needs the uncarried d,
        // since it counts cells from this month's first day.
        int day = d, month = Month, year = Year;
        NormaliseDay(day, month, year);
        const bool weekStartDay = WeekdayOfDate(day, month, year) == WeekStart;
        // With Sunday as week start in January 2025, day 1 shows week 1. Sunday the 5th is still
        // ISO week 1 and equals the last number written, so it is raised to 2 instead of being
        // skipped as a repeat.
        int w = WeekNumberOf(day, month, year);
        if (WeekStart != 0 && w == last && weekStartDay)
            ++w; // a week that starts before Monday shows the coming ISO week
        if (w == last || (d != 1 && !weekStartDay))
            continue;
        int column = 0, row = 0;
        CellOfDay(d, column, row);
        if (Kind != 4 && (row < 0 || row >= GridRows))
            continue; // the list's extra day has no row of its own
        const QString text = FormatWeekNumber(WeekFormat, w);
        if (WeekNumberColumn == -1) {
            // The first cell's box moved whole into the extra column (as wide as a cell), so
            // the number stands beside the row and not across its first day.
            AddText(graphic, X(0) + TextMarginLeft, Y(row) + OffsetY + TextMarginTop,
                    ColumnWidth(0) - TextMarginLeft - TextMarginRight,
                    RowHeight(row) - TextMarginTop - TextMarginBottom, text, 57);
        } else if (Kind == 4) {
            AddTextBox(graphic, RightToLeft ? DaysPerRow() - WeekNumberColumn : WeekNumberColumn - 1, GridRows - 1,
                       text, 57);
        } else if (IsListKind()) {
            AddTextBox(graphic, RightToLeft ? 0 : WeekNumberColumn - 1, row, text, 57);
        } else {
            // A row of two weeks shows each week's number in its own half, not both in one cell.
            int weekColumn = WeekNumberColumn - 1;
            // With an offset of 2, day 6 has cell index 7, and 7 / 7 moves its number seven
            // columns on, to the start of the second week in the row.
            if (Kind == 1)
                weekColumn += 7 * (((d + FirstOffset() - 1) % DaysPerRow()) / 7);
            AddTextBox(graphic, RightToLeft ? DaysPerRow() - 1 - weekColumn : weekColumn, row, text, 57);
        }
        // Set only after a number has been written, and to the raised value where one was used,
        // because the next week is compared with what was shown.
        last = w;
    }
}

// The layout has to come first, since the other steps read the sizes it sets. Elements are
// appended in call order, from the background and bands to the lines, texts and border, so moving
// a step changes the order of the elements in the graphic.
std::unique_ptr<TVectorGraphicDef> TRectPerDayCalendar::Generate()
{
    auto graphic = std::make_unique<TVectorGraphicDef>();
    ComputeLayout(*graphic);
    AddBackground(*graphic);
    AddColumnBands(*graphic);
    AddRowBands(*graphic);
    AddVerticalLines(*graphic);
    AddWeekdayNames(*graphic);
    AddDays(*graphic);
    AddHorizontalLines(*graphic);
    AddWeekNumbers(*graphic);
    AddBorder(*graphic);
    return graphic;
}

// ---- TLinePerDayCalendar ----

bool TLinePerDayCalendar::IsHeaderCell(int, int row) const
{
    return row < HeaderRows;
}

// With one header row, row 1 is day 1. Header rows give 0 or less.
int TLinePerDayCalendar::DayAt(int, int row) const
{
    return row - HeaderRows + 1;
}

// The widths are stored as fractions of the total width; a column outside 0 to 2 counts as 0 wide.
double TLinePerDayCalendar::ColumnWidth(int column) const
{
    return column >= 0 && column < 3 ? ColumnWidths[size_t(column)] * Width : 0;
}

double TLinePerDayCalendar::ColumnsWidth(int first, int last) const
{
    double sum = 0;
    for (int c = first; c < last; ++c)
        sum += ColumnWidth(c);
    return sum;
}

// One unit of the height is left over at the bottom. Generate makes each row's rectangle one unit
// taller than the row, so the last one ends exactly at Height.
double TLinePerDayCalendar::RowHeight(int) const
{
    return Rows > 0 ? (Height - 1.0) / Rows : 0;
}

double TLinePerDayCalendar::RowsHeight(int first, int last) const
{
    double sum = 0;
    for (int r = first; r < last; ++r)
        sum += RowHeight(r);
    return sum;
}

double TLinePerDayCalendar::HeaderRowsHeight() const
{
    return RowsHeight(0, HeaderRows);
}

void TLinePerDayCalendar::ComputeLayout(TVectorGraphicDef& graphic)
{
    TAbstractCalendar::ComputeLayout(graphic);
    Columns = 3;
    // The row count follows the length of the month, so a shorter month gets taller rows in the
    // same height.
    Rows = DaysInMonth() + HeaderRows;
}

// Rows come first, then the column lines, the names, the numbers, the border and the week numbers.
// The layout must be computed before all of these, as the row and column sizes are derived from
// it.
std::unique_ptr<TVectorGraphicDef> TLinePerDayCalendar::Generate()
{
    auto graphic = std::make_unique<TVectorGraphicDef>();
    ComputeLayout(*graphic);
    AddBackground(*graphic);
    const int days = DaysInMonth();
    const double rowHeight = RowHeight(0);
    for (int r = 0; r < Rows; ++r) {
        const double y = RowsHeight(0, r);
        const int day = DayAt(0, r);
        if (IsHeaderCell(0, r) || (day >= 1 && day <= days)) {
            int style = 1;
            if (IsHeaderCell(0, r))
                style = 7;
            else if (WeekdayOfDay(day) == 6)
                style = 2;
            AddRect(*graphic, 0, y, Width, rowHeight + 1, style);
        }
        // The last row gets no line of its own, as AddBorder draws the bottom edge.
        if (r < Rows - 1)
            AddLine(*graphic, 0, y + rowHeight, Width, y + rowHeight, 110);
    }
    const double headerBottom = HeaderRowsHeight();
    for (int c = 0; c < Columns; ++c) {
        // The right edge of column c. Each line is split at the header's bottom so that the two
        // parts can have different styles, and the line behind the weekday column is set apart in
        // both.
        const double x = ColumnsWidth(0, c + 1);
        AddLine(*graphic, x, 0, x, headerBottom, c == WeekdayColumn ? 109 : 108);
        AddLine(*graphic, x, headerBottom, x, Height, c == WeekdayColumn ? 101 : 107);
    }
    for (int r = HeaderRows; r < Rows; ++r) {
        const int weekday = WeekdayOfDay(DayAt(0, r));
        AddText(*graphic, ColumnsWidth(0, WeekdayColumn) + TextIndent, RowsHeight(0, r),
                ColumnWidth(WeekdayColumn) - TextIndent, rowHeight, DayName(weekday), WeekdayTextStyle(weekday, true));
    }
    for (int r = HeaderRows; r < Rows; ++r) {
        const int day = DayAt(0, r);
        AddText(*graphic, ColumnsWidth(0, DayNumberColumn), RowsHeight(0, r), ColumnWidth(DayNumberColumn), rowHeight,
                QString::number(day), DayTextStyle(WeekdayOfDay(day), true));
    }
    AddBorder(*graphic);
    // Week numbers go into the notes column, the one holding neither day numbers nor names: the
    // last column, or the first when right to left (the day numbers' column then is the last).
    const int notesColumn = 3 - DayNumberColumn - WeekdayColumn;
    int last = -1;
    for (int r = HeaderRows; r < Rows; ++r) {
        const int day = DayAt(0, r);
        // Only days that start a week are numbered here, so unlike in the rectangle grids a month
        // beginning in mid-week shows no number on day 1.
        if (WeekdayOfDay(day) != WeekStart)
            continue;
        const int week = WeekNumberOf(day, Month, Year);
        if (week == last)
            continue;
        AddText(*graphic, ColumnsWidth(0, notesColumn), RowsHeight(0, r), ColumnWidth(notesColumn) - TextIndent,
                rowHeight, FormatWeekNumber(WeekFormat, week), 57);
        last = week;
    }
    return graphic;
}

// ---- TYearPlannerCalendar ----

bool TYearPlannerCalendar::IsHeaderCell(int, int row) const
{
    return row == 0;
}

// A row number is the day itself, as row 0 is the header. Days the month lacks give 0, such as row
// 30 in February, and AddRowLines relies on that to leave gaps.
int TYearPlannerCalendar::DayAt(int column, int row) const
{
    int month = 0, year = 0;
    MonthOfColumn(column, month, year);
    return row >= 1 && row <= DaysInMonthOf(month, year) ? row : 0;
}

double TYearPlannerCalendar::ColumnWidth(int) const
{
    return Width / 12.0;
}

// All columns are equally wide, so the sum is a product. A reversed range counts as 0.
double TYearPlannerCalendar::ColumnsWidth(int first, int last) const
{
    return std::max(0, last - first) * ColumnWidth(0);
}

double TYearPlannerCalendar::RowHeight(int) const
{
    return Height / 32.0;
}

double TYearPlannerCalendar::RowsHeight(int first, int last) const
{
    return std::max(0, last - first) * RowHeight(0);
}

void TYearPlannerCalendar::ComputeLayout(TVectorGraphicDef& graphic)
{
    TAbstractCalendar::ComputeLayout(graphic);
    Columns = 12;
    // One header row and 31 days, whatever the months' lengths, so that the same day stands at the
    // same height in every column.
    Rows = 32;
}

// Columns count months from the start month and run on into the next year: from November, column 3
// gives 14 and then February of the following year. AddColumnLines also asks for column 12, one
// past the grid, which works the same way.
void TYearPlannerCalendar::MonthOfColumn(int column, int& month, int& year) const
{
    month = Month + column;
    year = Year;
    while (month > 12) {
        month -= 12;
        ++year;
    }
}

void TYearPlannerCalendar::AddMonthNames(TVectorGraphicDef& graphic)
{
    for (int c = 0; c < 12; ++c) {
        int month = 0, year = 0;
        MonthOfColumn(c, month, year);
        // VisualColumn is used in both directions: here from a month to its place, in AddRowLines
        // from a place to its month. It must therefore remain its own inverse.
        AddText(graphic, ColumnsWidth(0, VisualColumn(c)), 0, ColumnWidth(c), RowHeight(0), LongMonthName(month), 58);
    }
}

// Each cell is split into a quarter for the day number and three quarters for the weekday name.
// Right to left, the number takes the right-hand quarter and the name the space to its left.
void TYearPlannerCalendar::AddDayTexts(TVectorGraphicDef& graphic)
{
    const double width = ColumnWidth(0);
    const double quarter = width / 4;
    for (int c = 0; c < 12; ++c) {
        int month = 0, year = 0;
        MonthOfColumn(c, month, year);
        const double x = ColumnsWidth(0, VisualColumn(c));
        const int days = std::min(31, DaysInMonthOf(month, year));
        for (int d = 1; d <= days; ++d) {
            const double y = RowsHeight(0, d);
            const int weekday = WeekdayOfDate(d, month, year);
            const double numberX = RightToLeft ? x + width - quarter : x;
            const double nameX = RightToLeft ? x : x + quarter;
            AddText(graphic, numberX, y, quarter, RowHeight(d), QString::number(d), DayTextStyle(weekday, true));
            AddText(graphic, nameX, y, width - quarter, RowHeight(d), DayName(weekday),
                    WeekdayTextStyle(weekday, true));
        }
    }
}

void TYearPlannerCalendar::AddColumnLines(TVectorGraphicDef& graphic)
{
    const double header = RowHeight(0);
    auto daysOf = [this](int column) {
        int month = 0, year = 0;
        MonthOfColumn(column, month, year);
        return DaysInMonthOf(month, year);
    };
    auto separator = [&](double x, int days) {
        AddLine(graphic, x, 0, x, header, 112);
        // Adding 1 for the header row puts the end at the bottom edge of the last day: 30 days end
        // at the bottom of row 30.
        AddLine(graphic, x, header, x, RowsHeight(0, std::min(31, days) + 1), 111);
    };
    for (int c = 0; c < 12; ++c) {
        separator(ColumnsWidth(0, c), c == 0 ? daysOf(0) : std::max(daysOf(c), daysOf(c + 1)));
        if (c == 11)
            separator(Width - 1, std::max(daysOf(c), daysOf(c + 1)));
    }
}

// Draws the line below each day row only under months that have that day. Start marks where the
// current run of such months begins. For day 30 from January on, left to right, February
// interrupts the line: one piece covers column 0, the next runs from column 2 to the right edge.
void TYearPlannerCalendar::AddRowLines(TVectorGraphicDef& graphic)
{
    const double width = ColumnWidth(0);
    for (int r = 1; r <= 31; ++r) {
        double y = RowsHeight(0, r + 1);
        // The bottom of row 31 equals Height, so this line is moved inside the graphic.
        if (r == 31)
            y -= 1;
        double start = 0;
        for (int v = 0; v < 12; ++v) {
            const int column = VisualColumn(v); // the month shown in visual column v
            if (DayAt(column, r) > 0)
                continue;
            const double left = v * width;
            // Nothing is drawn when the run is empty, as at the first column or between two
            // neighbouring months without the day.
            if (left > start)
                AddLine(graphic, start, y, left, y, 110);
            start = left + width;
        }
        // The tolerance absorbs rounding when the last month lacks the day, which would otherwise
        // leave a tiny piece of line at the edge.
        if (start < Width - 1e-3)
            AddLine(graphic, start, y, Width, y, 110);
    }
}

std::unique_ptr<TVectorGraphicDef> TYearPlannerCalendar::Generate()
{
    auto graphic = std::make_unique<TVectorGraphicDef>();
    ComputeLayout(*graphic);
    AddBackground(*graphic);
    AddMonthNames(*graphic);
    AddDayTexts(*graphic);
    AddColumnLines(*graphic);
    AddRowLines(*graphic);
    AddBorder(*graphic);
    return graphic;
}

// ---- The factory ----

std::unique_ptr<TVectorGraphicDef> CreateCalendarGrid(int month, int year, const QByteArray& gridType,
                                                      double textMarginBottom, double textMarginRight,
                                                      double textMarginTop, double textMarginLeft, float cellMargin,
                                                      bool rightToLeft, bool useShortDayNames, int weekStart,
                                                      const QByteArray& weekFormat)
{
    if (month < 1 || month > 12)
        throw EWOCException::CreateCode(kErrorGeneral, "ProductDef.CreateCalendarGrid",
                                        "Calendar month " + QByteArray::number(month) + " is not a month from 1 to 12");
    if (year < 1 || year > 9999)
        throw EWOCException::CreateCode(kErrorGeneral, "ProductDef.CreateCalendarGrid",
                                        "Calendar year " + QByteArray::number(year) + " is out of range");
    // Grid types are matched without regard to case.
    const QByteArray kind = gridType.toLower();
    std::unique_ptr<TAbstractCalendar> calendar;
    // Both helpers fill in only what is particular to a kind; the settings common to all calendars
    // follow after the choice.
    auto rect = [&](uint8_t gridKind, int weekNumberColumn) {
        auto grid = std::make_unique<TRectPerDayCalendar>();
        grid->Kind = gridKind;
        grid->WeekNumberColumn = weekNumberColumn;
        calendar = std::move(grid);
    };
    // The widths are listed from left to right, with a separate set for right to left because the
    // two need not mirror each other. The weekday names stay in the middle column, and the day
    // numbers move from column 0 to column 2.
    auto lines = [&](std::array<double, 3> widths, std::array<double, 3> rtlWidths) {
        auto grid = std::make_unique<TLinePerDayCalendar>();
        grid->ColumnWidths = rightToLeft ? rtlWidths : widths;
        grid->HeaderRows = 1;
        grid->WeekdayColumn = 1;
        grid->DayNumberColumn = rightToLeft ? 2 : 0;
        grid->TextIndent = 4.0;
        calendar = std::move(grid);
    };
    if (kind == "rect_per_day")
        rect(0, 1);
    else if (kind == "rect_per_day_cw_extra_column")
        rect(0, -1);
    else if (kind == "rect_per_day_two_weeks")
        rect(1, 1);
    else if (kind == "day_list")
        rect(2, 3);
    else if (kind == "rect_one_week_display")
        rect(4, 1);
    else if (kind == "list_one_week_display")
        rect(5, 3);
    else if (kind == "day_list_kelvo")
        lines({0.08, 0.32, 0.6}, {0.6, 0.32, 0.08});
    else if (kind == "day_list_kelvo_large")
        lines({0.04, 0.12, 0.84}, {0.72, 0.16, 0.12});
    else if (kind == "year_planner_kelvo")
        calendar = std::make_unique<TYearPlannerCalendar>();
    else {
        // An unknown type is logged and drawn as "rect_per_day", so unlike a bad month or year it
        // does not raise an error.
        LogMessage("CalendarGenerator - Unknown Gridtype " + gridType);
        rect(0, 1);
    }
    // Everything below must be set before Generate, which reads these fields for its layout and
    // texts.
    calendar->Year = year;
    calendar->Month = month;
    // The one-week displays therefore start on the first of the month. The day list relies on this
    // value as well: CellOfDay subtracts FirstDay, while DayAt counts its rows from 1.
    calendar->FirstDay = 1;
    calendar->RightToLeft = rightToLeft;
    calendar->CellMargin = cellMargin;
    calendar->TextMarginBottom = textMarginBottom;
    calendar->TextMarginRight = textMarginRight;
    calendar->TextMarginTop = textMarginTop;
    calendar->TextMarginLeft = textMarginLeft;
    // The pattern is translated before FormatWeekNumber reads it, so a translation has to keep a
    // valid placeholder for the number to appear.
    calendar->WeekFormat = GetResourceManager().TranslateText(weekFormat);
    // Reduced before the narrowing, so that -1 becomes 6 and not 255.
    calendar->WeekStart = uint8_t(Mod7(weekStart));
    calendar->UseShortDayNames = useShortDayNames;
    std::unique_ptr<TVectorGraphicDef> graphic = calendar->Generate();
    graphic->MinAspectRatio = 0.2f;
    graphic->MaxAspectRatio = 2.5f;
    return graphic;
}

} // namespace woc
