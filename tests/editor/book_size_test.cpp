/*
 * Checks the calculations behind photo book sizes directly on values and small documents, with no
 * editor involved. Prices become integers, page steps wrap round, and an orientation chosen in a
 * combo box is applied to a document's page. The resize cases chain two calls: ResizedPageCount
 * turns price model, range and request into a target count, and CheckShrink then judges that
 * target against a real book, but only when it is smaller than the present count. The tests share
 * no state, since each builds its own documents.
 */
#include "editor/photobook/book_size.h"

#include <QComboBox>

#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/model_helpers.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace woc {
namespace {

// A price of 0 is a real result, while -1 marks an unknown one, whether the lookup throws or there
// is no lookup at all. Rounding matters: 19.99f is stored as about 19.9899998, so cutting off the
// product could give 199899 instead of 199900.
TEST(BookSizeTest, PricesBecomeTenThousandthsOnceAndAFailedLookupIsUnknown)
{
    EXPECT_EQ(ProductPriceValue([] { return 12.345f; }), 123450);
    EXPECT_EQ(ProductPriceValue([] { return 0.0f; }), 0);
    EXPECT_EQ(ProductPriceValue([] { return 19.99f; }), 199900);
    EXPECT_EQ(ProductPriceValue([]() -> float { throw EWOCException::CreateCode(1, "PRICE"); }), -1);
    EXPECT_EQ(ProductPriceValue([]() -> float { throw std::runtime_error("no connection"); }), -1);
    EXPECT_EQ(ProductPriceValue({}), -1);
    // Half-way ten-thousandths go to the even one, beyond the int range too.
    EXPECT_EQ(Round64(123450.5), 123450);
    EXPECT_EQ(Round64(123451.5), 123452);
    EXPECT_EQ(Round64(-123450.5), -123450);
    // 5e12 + 0.5 is exact in a double, so this is a true half-way case, and it goes down to the
    // even 5e12.
    EXPECT_EQ(Round64(5e12 + 0.5), int64_t(5e12));
}

// A double-page book of `pages` pages (pages / 2 + 2 entries), each entry with a left and a
// right area; `filledPage` (a page number) gets a label on its side.
std::unique_ptr<TMultiPageDef> Book(int pages, int filledPage = -1)
{
    auto book = std::make_unique<TMultiPageDef>();
    const int entries = pages / 2 + 2;
    for (int e = 0; e < entries; ++e) {
        auto page = std::make_unique<TPageDef>(book.get());
        page->HSize = 420;
        page->VSize = 210;
        TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
        for (int side = 0; side < 2; ++side) {
            auto area = std::make_unique<TPrintDef>(raw);
            area->HSize = 210;
            area->VSize = 210;
            area->Tag = side == 0 ? 0x1 : 0x2;
            raw->InsertPrintDef(std::move(area), -1);
        }
    }
    if (filledPage >= 0) {
        // Page p lies on entry p / 2 + 1: even pages on the left, odd ones on the right.
        TPrintDef* area = book->Pages.GetItem(filledPage / 2 + 1)->PrintDefs.GetItem(filledPage % 2 == 0 ? 0 : 1);
        auto label = std::make_unique<TLabelDef>(area);
        label->Text->AddWide(QStringLiteral("Holiday"));
        area->InsertLabelDef(std::move(label), -1);
    }
    return book;
}

// Without a request (-1), model 0 takes the minimum and model 1 the maximum; model 0 limits a
// request of 70 to the maximum of 60. Going from 30 to 24 is refused because 30 still fits under
// 40, whereas 50 does not fit and may shrink. Content on page 30 is lost at 24 pages but kept at
// 40, so only the first of these asks.
TEST(BookSizeTest, ResizingFollowsThePriceModelAndRefusesOrAsksBeforeShrinking)
{
    struct TCase {
        const char* Name;
        int Model, Pages, Min, Max, Requested;
        int NewCount;       // -1: no change
        bool Refused;       // the shrink does not happen
        int FilledPage;     // -1 none
        bool Asked;
    };
    const TCase cases[] = {
        {"model 0 inside the range: the minimum is refused", 0, 30, 24, 40, -1, 24, true, -1, false},
        {"model 1 grows a full book to the maximum", 1, 30, 24, 40, -1, 40, false, -1, false},
        {"model 0 asks for more than the maximum", 0, 30, 42, 60, 70, 60, false, -1, false},
        {"model 0 keeps a count inside", 0, 30, 24, 40, 36, 36, false, -1, false},
        {"unknown model changes nothing", 2, 30, 24, 40, 36, -1, false, -1, false},
        {"shrinking 50 to 24-40 with content on page 30 asks", 0, 50, 24, 40, -1, 24, false, 30, true},
        {"content kept by the shrink does not ask", 0, 50, 24, 40, -1, 24, false, 20, false},
        {"content beyond the maximum asks too", 0, 50, 24, 40, -1, 24, false, 46, true},
        {"model 1 to 24-40 from 50 with content on page 30", 1, 50, 24, 40, -1, 40, false, 30, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int count = ResizedPageCount(c.Model, c.Min, c.Max, c.Requested);
        EXPECT_EQ(count, c.NewCount);
        const auto book = Book(c.Pages, c.FilledPage);
        ASSERT_EQ(book->GetPageCount(), c.Pages);
        // A target of -1, an equal count and a growing book have nothing to shrink, so CheckShrink
        // is not called; the two expectations only keep the table consistent.
        if (count < 0 || count >= c.Pages) {
            EXPECT_FALSE(c.Refused);
            EXPECT_FALSE(c.Asked);
            continue;
        }
        const TShrinkCheck check = CheckShrink(*book, count, c.Max);
        EXPECT_EQ(check.Refused, c.Refused);
        EXPECT_EQ(check.Edited, c.Asked);
    }
}

// Each row is current index, count, step and expected index. An empty list gives -1, a single page
// steps onto itself, and stepping forward from no current page (-1) lands on the first.
TEST(BookSizeTest, PageSteppingWrapsRound)
{
    const std::tuple<int, int, int, int> cases[] = {
        {4, 5, 1, 0}, {0, 5, -1, 4}, {2, 5, 1, 3}, {2, 5, -1, 1}, {0, 1, 1, 0}, {0, 0, 1, -1}, {-1, 3, 1, 0},
    };
    for (const auto& [current, count, step, expected] : cases)
        EXPECT_EQ(SteppedPageIndex(current, count, step), expected) << current << "/" << count << " step " << step;
}

TEST(BookSizeTest, OrientationFollowsTheFirstPageAndSwapsIt)
{
    TMultiPageDef document;
    auto page = std::make_unique<TPageDef>(&document);
    page->HSize = 300;
    page->VSize = 200;
    TPageDef* raw = document.Pages.GetItem(document.InsertPage(std::move(page), -1));
    auto area = std::make_unique<TPrintDef>(raw);
    area->HSize = 300;
    area->VSize = 200;
    area->HCenter = 150;
    area->VCenter = 100;
    raw->InsertPrintDef(std::move(area), -1);

    // QComboBox is a widget, so a QApplication has to exist before this test runs.
    QComboBox combo;
    FillOrientationCombo(&combo, document);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), 0);
    combo.setCurrentIndex(1);
    ApplyOrientation(&combo, document);
    EXPECT_DOUBLE_EQ(raw->HSize, 200);
    EXPECT_DOUBLE_EQ(raw->VSize, 300);
    // The centre follows the swapped size: half of 200 and half of 300.
    EXPECT_DOUBLE_EQ(raw->HCenter, 100);
    EXPECT_DOUBLE_EQ(raw->VCenter, 150);
    EXPECT_DOUBLE_EQ(raw->PrintDefs.GetItem(0)->HSize, 200);
    EXPECT_DOUBLE_EQ(raw->PrintDefs.GetItem(0)->VSize, 300);
    // The second fill has to pick the entry from the page's new size, now 200 wide and 300 high.
    FillOrientationCombo(&combo, document);
    EXPECT_EQ(combo.currentIndex(), 1);
}

} // namespace
} // namespace woc
