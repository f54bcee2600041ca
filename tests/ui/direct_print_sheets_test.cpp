// The rules of home printing without printers or windows: sheets, choice, preview position,
// print order, default printer, status texts and paper placement.
#include "ui/products/print/direct_print_sheets.h"

#include <gtest/gtest.h>

#include <string>

namespace woc::test {
namespace {

// A cover whose one print area spans the spread, then three double pages with a left and a
// right print area: 8 sheets.
std::vector<TSheetPageShape> BookPages()
{
    // Each page gives its width and the widths of its print areas. The cover's 610 is over 0.9 of
    // 620 (558), so it is cut into two halves; each 300 is a sheet of its own. Sheets 1-2 are the
    // cover, 3-4 page 1, 5-6 page 2 and 7-8 page 3.
    return {{620, {610}}, {600, {300, 300}}, {600, {300, 300}}, {600, {300, 300}}};
}

// Gives sheet numbers from 1, as the user types them, while the vector counts from 0. A sheet with
// several copies appears once; the tests check copies through TotalPrints.
std::vector<int> SelectedNumbers(const TSheets& sheets)
{
    std::vector<int> numbers;
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].Selected)
            numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

TEST(DirectPrintSheets, ABookIsCutIntoHalvesAndPrintAreas)
{
    const TSheets sheets = BuildSheets(BookPages(), 0);
    ASSERT_EQ(sheets.size(), 8u);
    EXPECT_EQ(AllPagesText(sheets), QStringLiteral("1-8"));
    const TSheetPart parts[] = {spLeftHalf, spRightHalf, spWhole, spWhole, spWhole, spWhole, spWhole, spWhole};
    const int pages[] = {0, 0, 1, 1, 2, 2, 3, 3};
    const int areas[] = {0, 0, 0, 1, 0, 1, 0, 1};
    for (size_t i = 0; i < sheets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheets[i].Part, parts[i]);
        EXPECT_EQ(sheets[i].PageIndex, pages[i]);
        EXPECT_EQ(sheets[i].PrintAreaIndex, areas[i]);
        EXPECT_TRUE(sheets[i].Selected);
        EXPECT_EQ(sheets[i].Copies, 1);
    }
    // One area of exactly 0.9 of the page is a whole sheet; pages before the first are left out.
    const TSheets rest = BuildSheets({{100, {90}}, {100, {90.5}}, {100, {}}}, 1);
    // 90.5 is over the limit and gives two halves; the page without a print area still gives one
    // whole sheet. PageIndex keeps counting from the book's first page, so the first sheet here
    // has 1, not 0.
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].Part, spLeftHalf);
    EXPECT_EQ(rest[0].PageIndex, 1);
    EXPECT_EQ(rest[2].Part, spWhole);
    EXPECT_EQ(rest[2].PageIndex, 2);
    EXPECT_EQ(BuildSheets({{100, {90}}}, 0).front().Part, spWhole);
}

TEST(DirectPrintSheets, PagesTextValidity)
{
    // With 8 sheets, 8 is the last valid number. Commas alone are valid, blank text is not. The
    // last case does not fit a 32-bit integer and must be refused, not wrapped into range.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"1-8", true},  {"1,3-4,3", true}, {" 1 , 2 ", true}, {",,", true},   {"8", true},    {"4-4", true},
        {"", false},    {"   ", false},    {"2-1", false},    {"0", false},    {"1--2", false}, {"9", false},
        {"1-9", false}, {"a", false},      {"1;2", false},    {"-3", false},   {"3-", false},   {"1-2-3", false},
        {"99999999999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsPagesTextValid(QLatin1String(c.text), 8), c.valid);
    }
}

TEST(DirectPrintSheets, PagesEditKeepsOnlyItsCharacters)
{
    EXPECT_TRUE(IsPagesEditKey(QLatin1Char('7')));
    // Character 8 is the backspace, which must pass or the user could not delete.
    EXPECT_TRUE(IsPagesEditKey(QChar(8)));
    EXPECT_FALSE(IsPagesEditKey(QLatin1Char('a')));
    EXPECT_FALSE(IsPagesEditKey(QLatin1Char(';')));
    EXPECT_EQ(CleanPagesText(QStringLiteral("1a,b3-4;")), QStringLiteral("1,3-4"));
    // When nothing usable remains the text becomes "1", so the field does not end up empty.
    EXPECT_EQ(CleanPagesText(QStringLiteral("xyz")), QStringLiteral("1"));
    EXPECT_EQ(CleanPagesText(QString()), QStringLiteral("1"));
}

TEST(DirectPrintSheets, SelectionByRangeOddEvenAndTrailingEmptySheets)
{
    // For the cases that do not look at content: no sheet counts as empty.
    const auto none = [](const TSheet&) { return false; };
    // The choice holds the range, its text, the current page, odd or even, and whether trailing
    // empty sheets are dropped. The current page counts from 0, so page 2 means sheets 5 and 6.
    // "1,3-4,3" names sheet 3 twice: three sheets, four prints. Odd and even go by the sheet's
    // number, not its place in the range, so "2-5" gives 3 and 5.
    const struct {
        const char* name;
        TSheetChoice choice;
        std::vector<int> selected;
        int total;
    } cases[] = {
        {"all", {prAll, {}, 0, psAll, false}, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {"current page 2", {prCurrent, {}, 2, psAll, false}, {5, 6}, 2},
        {"repeats give copies", {prPages, "1,3-4,3", 0, psAll, false}, {1, 3, 4}, 4},
        {"invalid text: everything", {prPages, "2-1", 0, psAll, false}, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {"commas only: nothing", {prPages, ",,", 0, psAll, false}, {}, 0},
        {"odd", {prAll, {}, 0, psOdd, false}, {1, 3, 5, 7}, 4},
        {"even", {prAll, {}, 0, psEven, false}, {2, 4, 6, 8}, 4},
        {"odd of a range", {prPages, "2-5", 0, psOdd, false}, {3, 5}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheets sheets = BuildSheets(BookPages(), 0);
        // If it were kept, the first case would count 14 prints instead of 8.
        sheets[5].Copies = 7; // every choice starts from one copy
        ApplySelection(sheets, c.choice, none);
        EXPECT_EQ(SelectedNumbers(sheets), c.selected);
        EXPECT_EQ(TotalPrints(sheets), c.total);
    }
    // The last spread is empty, and so is sheet 3 before a sheet with content.
    TSheets sheets = BuildSheets(BookPages(), 0);
    const auto empty = [](const TSheet& s) { return s.PageIndex == 3 || (s.PageIndex == 1 && s.PrintAreaIndex == 0); };
    ApplySelection(sheets, {prAll, {}, 0, psAll, true}, empty);
    // Only the empty run at the end goes, sheets 7 and 8. Sheet 3 is empty too but stays, because
    // content follows it.
    EXPECT_EQ(SelectedNumbers(sheets), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    TSheets allEmpty = BuildSheets(BookPages(), 0);
    ApplySelection(allEmpty, {prAll, {}, 0, psAll, true}, [](const TSheet&) { return true; });
    // When every sheet is empty the run reaches back to the first, and nothing is left to print.
    EXPECT_EQ(TotalPrints(allEmpty), 0);
}

TEST(DirectPrintSheets, PreviewPositionWalksCopiesAndSelectedSheets)
{
    TSheets sheets = BuildSheets(BookPages(), 0);
    // Sheets 2, 4 (two copies) and 7, which are indexes 1, 3 and 6 in the positions below.
    ApplySelection(sheets, {prPages, "2,4,4,7", 0, psAll, false}, {});
    ASSERT_EQ(TotalPrints(sheets), 4);
    int sheet = FirstSelectedSheet(sheets);
    // A position is a pair: the sheet's index from 0 and the copy from 1. The stepping functions
    // change both in place.
    int copy = 1;
    ASSERT_EQ(sheet, 1);
    EXPECT_FALSE(CanGoPrevious(sheets, sheet, copy));
    std::vector<std::string> walked{"1:1"};
    while (CanGoNext(sheets, sheet, copy)) {
        ASSERT_TRUE(NextPosition(sheets, sheet, copy));
        walked.push_back(std::to_string(sheet) + ":" + std::to_string(copy));
        // The print number counts copies, not sheets: 1:1, 3:1, 3:2 and 6:1 are prints 1 to 4.
        EXPECT_EQ(PrintNumber(sheets, sheet, copy), static_cast<int>(walked.size()));
        EXPECT_TRUE(CanGoPrevious(sheets, sheet, copy));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"1:1", "3:1", "3:2", "6:1"}));
    // A refused step leaves the position alone, as the step back from here shows.
    EXPECT_FALSE(NextPosition(sheets, sheet, copy));
    ASSERT_TRUE(PreviousPosition(sheets, sheet, copy));
    // Going back enters a sheet at its last copy, the mirror of going forward.
    EXPECT_EQ(std::make_pair(sheet, copy), std::make_pair(3, 2));
    ASSERT_TRUE(PreviousPosition(sheets, sheet, copy));
    ASSERT_TRUE(PreviousPosition(sheets, sheet, copy));
    EXPECT_EQ(std::make_pair(sheet, copy), std::make_pair(1, 1));
    EXPECT_FALSE(PreviousPosition(sheets, sheet, copy));
    EXPECT_EQ(PrintProgressText(2, 4), QStringLiteral("page 2 of 4"));
    // Millimetres are rounded to whole numbers, and the landscape flag alone decides which side
    // comes first, whichever way round the paper was given. A size that is not set gives no text.
    const struct {
        QSizeF paper;
        bool landscape;
        const char* text;
    } papers[] = {
        {{210.2, 296.8}, false, "Paper: 210 × 297 mm"},
        {{210.2, 296.8}, true, "Paper: 297 × 210 mm"}, // the sheet lies on it turned
        {{297, 210}, true, "Paper: 297 × 210 mm"},
        {{297, 210}, false, "Paper: 210 × 297 mm"},
        {{}, false, ""},
    };
    for (const auto& p : papers)
        EXPECT_EQ(PaperSizeText(p.paper, p.landscape), QString::fromUtf8(p.text)) << p.text;
}

TEST(DirectPrintSheets, PrintOrderWithAndWithoutSortAndSkippedPages)
{
    TSheets sheets = BuildSheets({{100, {50}}, {100, {50}}, {100, {50}}}, 0);
    // With sorting the copies of one sheet lie together; without it the whole set is repeated.
    EXPECT_EQ(PrintOrder(sheets, 2, true, {}), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(PrintOrder(sheets, 2, false, {}), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    // Zero copies count as one.
    EXPECT_EQ(PrintOrder(sheets, 0, false, {}), (std::vector<int>{0, 1, 2}));
    sheets[1].Copies = 2;
    sheets[2].Selected = false;
    // The number of sets multiplies the sheet's own copies: 0, 1, 1 is one set, printed twice. The
    // sheet that is not selected drops out.
    EXPECT_EQ(PrintOrder(sheets, 2, false, {}), (std::vector<int>{0, 1, 1, 0, 1, 1}));
    // The callback names pages to skip by page index; without page 0 the two copies of sheet index
    // 1 remain.
    EXPECT_EQ(PrintOrder(sheets, 1, false, [](int page) { return page == 0; }), (std::vector<int>{1, 1}));
}

TEST(DirectPrintSheets, DefaultPrinter)
{
    // "Office" is listed before "Office Printer" and is also its beginning, so a search by
    // beginning alone would pick the wrong one.
    const QStringList printers{"Office", "Office Printer", "Lab", "PDF"};
    const struct {
        const char* entry;
        int index;
    } cases[] = {
        {"Office Printer", 1},               // the exact name wins over a shorter beginning
        {"office printer", 1},               // letter case does not count
        {"Office Printer,winspool,Ne00:", 0}, // an entry holding more than the name: first beginning
        {"lab", 2},
        {"Nowhere", 0},
        {"", 0},
    };
    // An entry that matches nothing, or an empty one, falls back to the first printer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(PickDefaultPrinter(printers, QLatin1String(c.entry)), c.index);
    }
    // Without printers there is no index to give, so a caller must check for -1 before using it.
    EXPECT_EQ(PickDefaultPrinter({}, QStringLiteral("Lab")), -1);
}

TEST(DirectPrintSheets, StatusTexts)
{
    // The status is compared as a whole, not bit by bit: 80 is 64 and 16 together, both known
    // alone, yet it has no text of its own.
    const struct {
        uint32_t status;
        const char* text;
    } cases[] = {{0, "idle (ready)"},           {16, "paper tray is empty"},      {64, "paper jam"},
                 {131072, "toner/ink almost empty"}, {262144, "toner/ink is empty"}, {80, "unknown status"},
                 {1, "unknown status"}};
    for (const auto& c : cases)
        EXPECT_EQ(PrinterStatusText(c.status), QLatin1String(c.text)) << c.status;
}

TEST(DirectPrintSheets, StatusFromTheStateReasonsOfCups)
{
    // Letter case, a blank after the comma and the ending for severity do not matter, but the rest
    // must match whole: "media-empty-soon-warning" is not "media-empty".
    const struct {
        const char* reasons;
        uint32_t status;
    } cases[] = {
        {"", 0},
        {"none", 0},
        {"media-empty", kPrinterStatusPaperOut},
        {"media-empty-error", kPrinterStatusPaperOut},
        {"media-jam-error", kPrinterStatusPaperJam},
        {"marker-supply-low-warning", kPrinterStatusTonerLow},
        {"marker-supply-empty-error", kPrinterStatusNoToner},
        {"MEDIA-JAM", kPrinterStatusPaperJam},
        // Several: the one that stops printing soonest, whatever their order.
        {"marker-supply-low-warning,media-jam-error", kPrinterStatusPaperJam},
        {"media-empty-error, marker-supply-empty-error", kPrinterStatusPaperOut},
        {"marker-supply-low-warning,marker-supply-empty-error", kPrinterStatusNoToner},
        // A known reason tells more than an unknown one beside it.
        {"offline-report,paused,media-empty-warning", kPrinterStatusPaperOut},
        // Reports only inform; anything else alone cannot be named.
        {"cups-waiting-for-job-completed-report", 0},
        {"paused", kPrinterStatusUnknown},
        {"offline-error", kPrinterStatusUnknown},
        {"media-empty-soon-warning", kPrinterStatusUnknown},
        {"none,media-low-report", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reasons);
        EXPECT_EQ(PrinterStatusFromReasons(QLatin1String(c.reasons)), c.status);
    }
}

TEST(DirectPrintSheets, PlacementOnPaper)
{
    // A4 at 600 dpi on A4 paper of 4961 x 7016 pixels fills it.
    EXPECT_EQ(PlaceOnPaper(210, 297, 600, 600, {4961, 7016}), QRect(0, 0, 4961, 7016));
    // Centred on larger paper; halves to even.
    EXPECT_EQ(PlaceOnPaper(25.4, 50.8, 100, 100, {301, 400}), QRect(100, 100, 100, 200));
    // The margins left over are 3 and 5 pixels; their halves 1.5 and 2.5 both round to 2. In the
    // line before, 201 / 2 = 100.5 becomes 100.
    EXPECT_EQ(PlaceOnPaper(25.4, 25.4, 100, 100, {103, 105}), QRect(2, 2, 100, 100));
    // A half of a spread is placed as an area of half the width.
    EXPECT_EQ(PlaceSheetOnPaper(spRightHalf, 420, 297, 600, 600, {4961, 7016}), QRect(0, 0, 4961, 7016));
    // At 300 dpi the sheet keeps its true size and is not stretched to the paper: 210 / 25.4 * 300
    // = 2480.3 and 297 / 25.4 * 300 = 3507.9, each rounded to the nearest pixel.
    EXPECT_EQ(PlaceSheetOnPaper(spWhole, 210, 297, 300, 300, {4961, 7016}).size(), QSize(2480, 3508));
}

} // namespace
} // namespace woc::test
