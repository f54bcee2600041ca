/*
 * Cuts a product's pages into sheets, marks which of them are printed and how often, and derives
 * the preview position, the print order and the place on paper from that. BuildSheets makes the
 * list and ApplySelection sets Selected and Copies on it; the counting, stepping and ordering
 * functions only read those two fields, so they must run after it. Sheets are counted from 0 in
 * the list and from 1 in the user's text. The printer status and paper functions are plain
 * conversions without state.
 */
#include "ui/products/print/direct_print_sheets.h"

#include "model/elements/model_helpers.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <iterator>

namespace woc {

namespace {
QString WithoutBlanks(const QString& text)
{
    QString result;
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            result += c;
    return result;
}

// A whole decimal number 1..count; false for anything else (also for overlong numbers).
bool SheetNumber(const QString& part, int count, int& number)
{
    // Nine digits at most keep toInt() from overflowing: 999999999 still fits an int. Leading
    // zeros pass, so "007" is 7.
    if (part.isEmpty() || part.size() > 9)
        return false;
    // isDigit() also accepts digits of other scripts; the second test leaves only 0 to 9.
    for (QChar c : part)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    number = part.toInt();
    return number >= 1 && number <= count;
}

// Every sheet number the valid text names, in order (a repeated number repeats).
std::vector<int> PagesOfText(const QString& text, int count)
{
    std::vector<int> numbers;
    // Parts that are no sheet number are skipped silently and a range with b < a adds nothing, so
    // the text is to be checked with IsPagesTextValid first. With 5 sheets, "1, 3-5,3" gives 1, 3,
    // 4, 5, 3.
    for (const QString& part : WithoutBlanks(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        int a = 0;
        int b = 0;
        if (dash < 0) {
            if (SheetNumber(part, count, a))
                numbers.push_back(a);
        } else if (SheetNumber(part.left(dash), count, a) && SheetNumber(part.mid(dash + 1), count, b)) {
            for (int n = a; n <= b; ++n)
                numbers.push_back(n);
        }
    }
    return numbers;
}

} // namespace

bool IsSpreadInHalves(const TSheetPageShape& page)
{
    // On a page 420 mm wide, an area of 400 mm passes the limit of 378 mm and is halved; one of
    // 370 mm stays whole.
    return page.AreaWidths.size() == 1 && page.AreaWidths.front() > 0.9 * page.PageWidth;
}

TSheets BuildSheets(const std::vector<TSheetPageShape>& pages, int firstPage)
{
    TSheets sheets;
    // A negative firstPage starts at page 0. PageIndex stays the index in the full list and is not
    // counted from firstPage.
    for (int p = std::max(firstPage, 0); p < static_cast<int>(pages.size()); ++p) {
        const TSheetPageShape& page = pages[static_cast<size_t>(p)];
        if (IsSpreadInHalves(page)) {
            // Left before right fixes the numbers the user types: a spread followed by a plain
            // page gives sheets 1, 2 and 3.
            sheets.push_back({spLeftHalf, p, 0});
            sheets.push_back({spRightHalf, p, 0});
        } else if (page.AreaWidths.size() == 2) {
            sheets.push_back({spWhole, p, 0});
            sheets.push_back({spWhole, p, 1});
        } else {
            sheets.push_back({spWhole, p, 0});
        }
    }
    return sheets;
}

QString AllPagesText(const TSheets& sheets) { return QStringLiteral("1-") + QString::number(sheets.size()); }

bool IsPagesTextValid(const QString& text, int sheetCount)
{
    const QString clean = WithoutBlanks(text);
    if (clean.isEmpty())
        return false;
    for (QChar c : clean)
        if (c != QLatin1Char(',') && c != QLatin1Char('-') && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    for (const QString& part : clean.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype dashes = part.count(QLatin1Char('-'));
        int a = 0;
        int b = 0;
        if (dashes == 0) {
            if (!SheetNumber(part, sheetCount, a))
                return false;
        } else if (dashes == 1) {
            const qsizetype dash = part.indexOf(QLatin1Char('-'));
            // An open end such as "3-" or "-3" fails here, because SheetNumber rejects the empty
            // side.
            if (!SheetNumber(part.left(dash), sheetCount, a) || !SheetNumber(part.mid(dash + 1), sheetCount, b) || b < a)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool IsPagesEditKey(QChar key)
{
    return key == QChar(8) || key == QLatin1Char(' ') || key == QLatin1Char(',') || key == QLatin1Char('-')
           || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

QString CleanPagesText(const QString& text)
{
    QString result;
    for (QChar c : text)
        if (c != QChar(8) && IsPagesEditKey(c))
            result += c;
    return result.isEmpty() ? QStringLiteral("1") : result;
}

void ApplySelection(TSheets& sheets, const TSheetChoice& choice, const std::function<bool(const TSheet&)>& isEmpty)
{
    const int count = static_cast<int>(sheets.size());
    // Invalid text is not reported: under prPages all sheets are then selected, as with prAll.
    const bool pagesValid = choice.Range == prPages && IsPagesTextValid(choice.PagesText, count);
    for (TSheet& sheet : sheets) {
        sheet.Copies = 1;
        switch (choice.Range) {
        case prAll:
            sheet.Selected = true;
            break;
        case prCurrent:
            sheet.Selected = sheet.PageIndex == choice.CurrentPage;
            break;
        case prPages:
            sheet.Selected = !pagesValid;
            break;
        }
    }
    // All sheets start unselected here, so the first mention selects a sheet and each further one
    // adds a copy. With 4 sheets, "1,3,2-3,3" gives sheets 1 and 2 one copy and sheet 3 three.
    if (pagesValid)
        for (int n : PagesOfText(choice.PagesText, count)) {
            TSheet& sheet = sheets[static_cast<size_t>(n - 1)];
            if (sheet.Selected)
                ++sheet.Copies;
            else
                sheet.Selected = true;
        }
    // Odd and even go by the place in the whole product, not among the chosen sheets: of "2-4",
    // psOdd leaves only sheet 3.
    if (choice.Selection != psAll)
        for (int i = 0; i < count; ++i) {
            const bool oddPosition = (i + 1) % 2 == 1;
            if ((choice.Selection == psOdd && !oddPosition) || (choice.Selection == psEven && oddPosition))
                sheets[static_cast<size_t>(i)].Selected = false;
        }
    // Walks back from the last sheet and stops at the first one with content, so empty sheets in
    // the middle stay.
    if (choice.SkipTrailingEmpty && isEmpty)
        for (int i = count - 1; i >= 0; --i) {
            TSheet& sheet = sheets[static_cast<size_t>(i)];
            if (!isEmpty(sheet))
                break;
            sheet.Selected = false;
        }
}

int TotalPrints(const TSheets& sheets)
{
    int total = 0;
    for (const TSheet& sheet : sheets)
        if (sheet.Selected)
            total += sheet.Copies;
    return total;
}

int FirstSelectedSheet(const TSheets& sheets)
{
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].Selected)
            return static_cast<int>(i);
    return -1;
}

int PrintNumber(const TSheets& sheets, int sheet, int copy)
{
    int number = 0;
    // Adds all copies of the selected sheets before this one, then `copy` for the sheet itself:
    // with copies 2, 1 and 3, the position (2, 2) is print 5. An unselected sheet adds nothing.
    for (int i = 0; i <= sheet && i < static_cast<int>(sheets.size()); ++i) {
        const TSheet& s = sheets[static_cast<size_t>(i)];
        if (s.Selected)
            number += i == sheet ? copy : s.Copies;
    }
    return number;
}

bool NextPosition(const TSheets& sheets, int& sheet, int& copy)
{
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size()))
        return false;
    if (sheets[static_cast<size_t>(sheet)].Selected && copy < sheets[static_cast<size_t>(sheet)].Copies) {
        ++copy;
        return true;
    }
    for (int i = sheet + 1; i < static_cast<int>(sheets.size()); ++i)
        if (sheets[static_cast<size_t>(i)].Selected) {
            sheet = i;
            copy = 1;
            return true;
        }
    return false;
}

bool PreviousPosition(const TSheets& sheets, int& sheet, int& copy)
{
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size()))
        return false;
    if (copy > 1) {
        --copy;
        return true;
    }
    for (int i = sheet - 1; i >= 0; --i)
        if (sheets[static_cast<size_t>(i)].Selected) {
            sheet = i;
            // Going back enters a sheet at its last copy, so this undoes NextPosition step by
            // step.
            copy = sheets[static_cast<size_t>(i)].Copies;
            return true;
        }
    return false;
}

// With nothing selected both numbers are 0, so there is no next print.
bool CanGoNext(const TSheets& sheets, int sheet, int copy) { return PrintNumber(sheets, sheet, copy) < TotalPrints(sheets); }

bool CanGoPrevious(const TSheets& sheets, int sheet, int copy)
{
    const int first = FirstSelectedSheet(sheets);
    return (first >= 0 && first < sheet) || copy > 1;
}

std::vector<int> PrintOrder(const TSheets& sheets, int copies, bool sort, const std::function<bool(int page)>& skipPage)
{
    // Fewer than one copy counts as one. Only one of the two loops repeats: for sheets 0 and 1
    // with own copies 2 and 1, and `copies` 2, sorting gives 0, 0, 0, 0, 1, 1 and otherwise 0, 0,
    // 1, 0, 0, 1.
    copies = std::max(copies, 1);
    const int passes = sort ? 1 : copies;
    const int repeats = sort ? copies : 1;
    std::vector<int> order;
    for (int pass = 0; pass < passes; ++pass)
        for (size_t i = 0; i < sheets.size(); ++i)
            for (int repeat = 0; repeat < repeats; ++repeat) {
                const TSheet& sheet = sheets[i];
                if (!sheet.Selected || (skipPage && skipPage(sheet.PageIndex)))
                    continue;
                for (int c = 0; c < sheet.Copies; ++c)
                    order.push_back(static_cast<int>(i));
            }
    return order;
}

int PickDefaultPrinter(const QStringList& printers, const QString& defaultEntry)
{
    if (printers.isEmpty())
        return -1;
    for (int i = 0; i < printers.size(); ++i)
        if (printers.at(i).compare(defaultEntry, Qt::CaseInsensitive) == 0)
            return i;
    // An empty name would be a prefix of any entry, so it is passed over. The first match in list
    // order wins, whatever its length.
    for (int i = 0; i < printers.size(); ++i)
        if (!printers.at(i).isEmpty() && defaultEntry.startsWith(printers.at(i), Qt::CaseInsensitive))
            return i;
    return 0;
}

QString PrinterStatusText(uint32_t status)
{
    // Codes are compared whole, not bit by bit, so paper out and jam together (16 + 64 = 80) read
    // as unknown.
    switch (status) {
    case 0:
        return QStringLiteral("idle (ready)");
    case kPrinterStatusPaperOut:
        return QStringLiteral("paper tray is empty");
    case kPrinterStatusPaperJam:
        return QStringLiteral("paper jam");
    case kPrinterStatusTonerLow:
        return QStringLiteral("toner/ink almost empty");
    case kPrinterStatusNoToner:
        return QStringLiteral("toner/ink is empty");
    default:
        return QStringLiteral("unknown status");
    }
}

uint32_t PrinterStatusFromReasons(const QString& reasons)
{
    // Most pressing first.
    static const struct {
        const char* keyword;
        uint32_t status;
    } known[] = {{"media-jam", kPrinterStatusPaperJam},
                 {"media-empty", kPrinterStatusPaperOut},
                 {"media-needed", kPrinterStatusPaperOut},
                 {"marker-supply-empty", kPrinterStatusNoToner},
                 {"toner-empty", kPrinterStatusNoToner},
                 {"marker-supply-low", kPrinterStatusTonerLow},
                 {"toner-low", kPrinterStatusTonerLow}};
    // The table's order is the ranking and the lowest index found wins.
    // "toner-low-warning,media-jam-error" loses its endings, finds entries 6 and 0 and reports the
    // jam.
    size_t best = std::size(known);
    bool other = false;
    for (QString reason : reasons.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        reason = reason.trimmed().toLower();
        if (reason.isEmpty() || reason == QLatin1String("none") || reason.endsWith(QLatin1String("-report")))
            continue;
        for (const char* suffix : {"-warning", "-error"})
            if (reason.endsWith(QLatin1String(suffix)))
                reason.chop(qsizetype(qstrlen(suffix)));
        size_t i = 0;
        while (i < std::size(known) && reason != QLatin1String(known[i].keyword))
            ++i;
        if (i < std::size(known))
            best = std::min(best, i);
        else
            other = true;
    }
    if (best < std::size(known))
        return known[best].status;
    return other ? kPrinterStatusUnknown : 0;
}

QRect PlaceOnPaper(double widthMM, double heightMM, int dpiX, int dpiY, QSize paperPixels)
{
    // At 600 dpi an area 127 mm wide is 3000 pixels; on paper 5000 pixels wide it starts at 1000.
    // An area larger than the paper gets a negative start and sticks out equally on both sides.
    const double w = widthMM * dpiX / 25.4;
    const double h = heightMM * dpiY / 25.4;
    return QRect(Round((paperPixels.width() - w) / 2), Round((paperPixels.height() - h) / 2), Round(w), Round(h));
}

QRect PlaceSheetOnPaper(TSheetPart part, double areaWidthMM, double areaHeightMM, int dpiX, int dpiY,
                        QSize paperPixels)
{
    // A half of a 420 mm spread is centred as an area 210 mm wide, so both halves land on the same
    // rectangle.
    return PlaceOnPaper(part == spWhole ? areaWidthMM : areaWidthMM / 2, areaHeightMM, dpiX, dpiY, paperPixels);
}

QString PrintProgressText(int number, int total)
{
    return QStringLiteral("page %1 of %2").arg(number).arg(total);
}

QString PaperSizeText(const QSizeF& millimetres, bool landscape)
{
    int width = qRound(millimetres.width()), height = qRound(millimetres.height());
    if (width <= 0 || height <= 0)
        return {};
    // Swaps only when the paper lies the other way: 210 × 297 with `landscape` becomes 297 × 210,
    // and paper already turned stays.
    if (landscape != (width > height))
        std::swap(width, height);
    return QStringLiteral("Paper: %1 × %2 mm").arg(width).arg(height);
}

} // namespace woc
