#pragma once
// The window-free rules of home printing: a product cut into sheets (one paper page each), the
// choice of sheets and copies, the preview position, the print order, the default printer, the
// printer status texts and where a print area lands on paper. The print controller and its
// dialog build on these; tests check them without printers or windows.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace woc {

enum TSheetPart : uint8_t { spWhole = 0, spLeftHalf = 1, spRightHalf = 2 };

struct TSheet {
    TSheetPart Part = spWhole;
    int32_t PageIndex = 0;
    int32_t PrintAreaIndex = 0;
    bool Selected = true;
    int32_t Copies = 1;
};
using TSheets = std::vector<TSheet>;

// What the sheets need of a page: its width and the widths of its print areas (millimetres).
struct TSheetPageShape {
    double PageWidth = 0;
    std::vector<double> AreaWidths;
};

// One print area covering more than 0.9 of its page is a spread printed in halves.
bool IsSpreadInHalves(const TSheetPageShape& page);
// The sheets of the pages from `firstPage` on: two halves of a spread, two whole sheets for two
// print areas, else one; all selected with one copy.
TSheets BuildSheets(const std::vector<TSheetPageShape>& pages, int firstPage);
// "1-" and the sheet count: what the pages edit shows at first.
QString AllPagesText(const TSheets& sheets);

// Blanks removed: digits, "," and "-" only, not empty; each part between commas (empty parts
// ignored) a sheet number 1..count or a range a-b with b >= a. Commas only are valid.
bool IsPagesTextValid(const QString& text, int sheetCount);
// What the pages edit keeps of a typed key: backspace, blank, ",", "-" and digits.
bool IsPagesEditKey(QChar key);
// The text with every other character removed; empty becomes "1".
QString CleanPagesText(const QString& text);

enum TPrintRange : uint8_t { prAll = 0, prCurrent = 1, prPages = 2 };
enum TPrintSelection : uint8_t { psAll = 0, psOdd = 1, psEven = 2 };

struct TSheetChoice {
    TPrintRange Range = prAll;
    QString PagesText;
    int32_t CurrentPage = 0;
    TPrintSelection Selection = psAll;
    bool SkipTrailingEmpty = false;
};

// Range, then odd/even, then trailing empty sheets (`isEmpty` tells of a sheet's print area).
void ApplySelection(TSheets& sheets, const TSheetChoice& choice, const std::function<bool(const TSheet&)>& isEmpty);

// The sum of the copies of the selected sheets.
int TotalPrints(const TSheets& sheets);
// Index of the first selected sheet, -1 when none.
int FirstSelectedSheet(const TSheets& sheets);
// The number of the print at (sheet, copy) among all prints, from 1.
int PrintNumber(const TSheets& sheets, int sheet, int copy);
// Steps the preview position; false (unchanged) when there is nowhere to go.
bool NextPosition(const TSheets& sheets, int& sheet, int& copy);
bool PreviousPosition(const TSheets& sheets, int& sheet, int& copy);
bool CanGoNext(const TSheets& sheets, int sheet, int copy);
bool CanGoPrevious(const TSheets& sheets, int sheet, int copy);

// The sheets in the order they go to paper: with `sort` each sheet `copies` times in a row, else
// the whole selection `copies` times; a selected sheet's own copies always in a row. Sheets
// whose page `skipPage` names are left out.
std::vector<int> PrintOrder(const TSheets& sheets, int copies, bool sort, const std::function<bool(int page)>& skipPage);

// The default printer among `printers`: an exact name (ignoring case) wins; else the first name
// with which the entry begins (ignoring case), made for a profile entry holding more than the
// name; else the first printer. -1 for an empty list.
int PickDefaultPrinter(const QStringList& printers, const QString& defaultEntry);

// The texts of the printer status codes.
inline constexpr uint32_t kPrinterStatusPaperOut = 16;
inline constexpr uint32_t kPrinterStatusPaperJam = 64;
inline constexpr uint32_t kPrinterStatusTonerLow = 131072;
inline constexpr uint32_t kPrinterStatusNoToner = 262144;
QString PrinterStatusText(uint32_t status);
// Any other state of a printer that cannot print as it should.
inline constexpr uint32_t kPrinterStatusUnknown = UINT32_MAX;
// The status code of a CUPS destination's "printer-state-reasons" (comma separated keywords,
// each perhaps ending in "-report", "-warning" or "-error"). No reason, or "none", is ready;
// "-report" keywords only inform. Of several known reasons the one that stops printing soonest
// wins (jam, paper, ink, then low ink); any other reason alone is unknown.
uint32_t PrinterStatusFromReasons(const QString& reasons);

// A print area of that size in millimetres at its physical size, centred on the paper, in
// device pixels (rounded, halves to even).
QRect PlaceOnPaper(double widthMM, double heightMM, int dpiX, int dpiY, QSize paperPixels);
// The paper rectangle of a sheet: a half of a spread is placed as a print area of half the
// spread's width, so its pictures and texts stay together.
QRect PlaceSheetOnPaper(TSheetPart part, double areaWidthMM, double areaHeightMM, int dpiX, int dpiY,
                        QSize paperPixels);

// The progress text of a print run.
QString PrintProgressText(int number, int total);
// The printer's paper under the preview, width first as sizes are written and turned as the
// preview shows it (a landscape sheet lies on the paper turned): "Paper: 297 × 210 mm"; empty
// while no paper is known.
QString PaperSizeText(const QSizeF& millimetres, bool landscape);

} // namespace woc
