// Putting a print area into a photo book: a spread or a half page goes onto its page, and an
// occupied place takes the spare page at the end of the book first. Also the last area from the
// end and the warning for an unknown recalculation mode.

#include "common/demo_book.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/picture_def.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace woc {
namespace {

// An empty spread appended to the book: the spare page the flow takes.
void AppendSpareSpread(TPhotoBookDef& book)
{
    // Laid out like the demo book's inner spreads: 600 x 210, with halves 300 wide centred at 150
    // and 450. In the loop the number serves as both the side and the area's tag, 1 left and 2
    // right.
    auto page = std::make_unique<TProductPageDef>(&book);
    page->SetHSize(600);
    page->SetVSize(210);
    page->SetHCenter(300);
    page->SetVCenter(105);
    page->Tag = 7;
    for (int32_t side : {1, 2}) {
        auto area = std::make_unique<TPrintDef>(page.get());
        area->SetHSize(300);
        area->SetVSize(210);
        area->SetHCenter(side == 1 ? 150 : 450);
        area->SetVCenter(105);
        area->Tag = side;
        page->InsertPrintDef(std::move(area), -1);
    }
    book.InsertPage(std::move(page), -1);
}

// A print area of the tag with one frame per file.
std::unique_ptr<TPrintDef> Inserted(int32_t tag, const QStringList& files)
{
    // The area belongs to no page and starts at its own left edge, so the insertion has to move it
    // to its place: a right half made here has its centre at 150 and is expected at 450
    // afterwards. The tests keep ownership and pass a bare pointer, so the book must take over the
    // content, not the object.
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->SetHSize(tag == 4 ? 600 : 300);
    area->SetVSize(210);
    area->SetHCenter(area->HSize / 2);
    area->SetVCenter(105);
    area->Tag = tag;
    for (const QString& file : files)
        area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1))->Photo->File = file;
    return area;
}

// A null area ends the loop at once and gives an empty list, the same as an area without frames.
// Where that difference matters the test has to check the pointer first.
QStringList FilesOf(const TPrintDef* area)
{
    QStringList files;
    for (int i = 0; area && i < area->PictureDefs.Count(); ++i)
        files << area->PictureDefs.GetItem(i)->Photo->File;
    return files;
}

void Fill(TPrintDef* area, const QString& file)
{
    for (int i = 0; i < area->PictureDefs.Count(); ++i)
        area->PictureDefs.GetItem(i)->Photo->File = file;
}

TEST(InsertPrintDefAt, ASpreadOnAnEmptyPageReplacesItsHalves)
{
    // The demo spread's frames hold no pictures, which counts as empty here: the two halves give
    // way to one double area and the page count stays as it was.
    auto book = test::LoadDemoBook();
    const int pages = book->Pages.Count();
    auto spread = Inserted(4, {QStringLiteral("wide.jpg")});
    book->InsertPrintDefAt(0, 2, spread.get());
    ASSERT_EQ(book->Pages.Count(), pages);
    const TPageDef* page = book->Pages.GetItem(2);
    ASSERT_EQ(page->PrintDefs.Count(), 1);
    EXPECT_TRUE(page->PrintDefs.GetItem(0)->IsDoublePage());
    EXPECT_DOUBLE_EQ(page->PrintDefs.GetItem(0)->HSize, 600);
    EXPECT_EQ(FilesOf(page->PrintDefs.GetItem(0)), QStringList{QStringLiteral("wide.jpg")});
}

TEST(InsertPrintDefAt, ASpreadOnAFilledPageTakesTheSpareSpread)
{
    auto book = test::LoadDemoBook();
    // One picture in the left half is enough to make the page count as filled. The count is taken
    // after the spare spread is appended, because the insertion uses that spread up instead of
    // adding a page.
    Fill(book->Pages.GetItem(2)->PrintDefs.GetItem(0), QStringLiteral("left.jpg"));
    AppendSpareSpread(*book);
    const int pages = book->Pages.Count();
    auto spread = Inserted(4, {QStringLiteral("wide.jpg")});
    book->InsertPrintDefAt(0, 2, spread.get());
    ASSERT_EQ(book->Pages.Count(), pages);
    EXPECT_EQ(FilesOf(book->Pages.GetItem(2)->PrintDefs.GetItem(0)), QStringList{QStringLiteral("wide.jpg")});
    // The filled page moved on by one.
    EXPECT_EQ(FilesOf(book->Pages.GetItem(3)->PrintDefs.GetItem(0)).value(0), QStringLiteral("left.jpg"));
}

// Page 2 holds left and right before the call. The new half takes the first place, left moves to
// the second and right runs over to the first half of page 3; the spare spread at the end gives
// the shift room.
TEST(InsertPrintDefAt, AHalfOnAFilledHalfShiftsTheFollowingHalves)
{
    auto book = test::LoadDemoBook();
    TPageDef* page = book->Pages.GetItem(2);
    Fill(page->PrintDefs.GetItem(0), QStringLiteral("left.jpg"));
    Fill(page->PrintDefs.GetItem(1), QStringLiteral("right.jpg"));
    AppendSpareSpread(*book);
    int fired = 0;
    book->OnChange = [&fired](TMultiPageDef*) { ++fired; };
    auto half = Inserted(1, {QStringLiteral("new.jpg")});
    book->InsertPrintDefAt(1, 2, half.get());
    EXPECT_GT(fired, 0);
    // Looked up again because the index may now hold another page object than before.
    page = book->Pages.GetItem(2);
    EXPECT_EQ(FilesOf(page->GetPrintDefAt(0, true)), QStringList{QStringLiteral("new.jpg")});
    EXPECT_EQ(FilesOf(page->GetPrintDefAt(1, true)).value(0), QStringLiteral("left.jpg"));
    EXPECT_EQ(FilesOf(book->Pages.GetItem(3)->GetPrintDefAt(0, true)).value(0), QStringLiteral("right.jpg"));
    // The half the inserted area took the place of still starts the page.
    EXPECT_TRUE(page->GetPrintDefAt(0, true)->IsLeftPage());
    EXPECT_DOUBLE_EQ(page->GetPrintDefAt(0, true)->HCenter, 150);
}

TEST(InsertPrintDefAt, AHalfOnAnEmptyHalfTakesItsPlace)
{
    auto book = test::LoadDemoBook();
    const int pages = book->Pages.Count();
    auto half = Inserted(2, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    book->InsertPrintDefAt(2, 2, half.get());
    ASSERT_EQ(book->Pages.Count(), pages);
    const TPrintDef* right = book->Pages.GetItem(2)->GetPrintDefAt(1, true);
    ASSERT_TRUE(right);
    EXPECT_EQ(FilesOf(right), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    EXPECT_DOUBLE_EQ(right->HCenter, 450);
}

TEST(InsertPrintDefAt, AnAreaOfNoSideRaisesButStillRefreshes)
{
    auto book = test::LoadDemoBook();
    int fired = 0;
    book->OnChange = [&fired](TMultiPageDef*) { ++fired; };
    // Tag 0 is neither left, right nor double. The insertion has to fail, yet the change notice
    // still comes exactly once, so a view that listens is refreshed after the error too.
    auto nowhere = Inserted(0, {});
    try {
        book->InsertPrintDefAt(1, 2, nowhere.get());
        ADD_FAILURE() << "an area without a side was put in";
    } catch (const EWOCException& e) {
        EXPECT_NE(QByteArray(e.what()).indexOf("rpmlr-nlrs"), -1) << e.what();
    }
    EXPECT_EQ(fired, 1);
}

TEST(PageSequence, LastAreaFromTheEnd)
{
    auto book = test::LoadDemoBook();
    const int last = book->Pages.Count() - 1;
    EXPECT_EQ(book->FindLastAreaFromEnd(), book->Pages.GetItem(last)->PrintDefs.GetItem(0));
    // A last page without areas is passed over; the spread before offers its right half.
    book->Pages.GetItem(last)->ClearPrintDefs(false);
    EXPECT_EQ(book->FindLastAreaFromEnd(), book->Pages.GetItem(last - 1)->GetPrintDefAt(1, true));
    TProductMultiPageDef empty;
    EXPECT_EQ(empty.FindLastAreaFromEnd(), nullptr);
}

TEST(PageSequence, MisplacedAreasAreRefusedWithTheirTags)
{
    auto book = test::LoadDemoBook();
    auto other = test::LoadDemoBook();
    TPrintDef* foreign = other->Pages.GetItem(2)->PrintDefs.GetItem(0);
    TPrintDef loose(nullptr);
    loose.Tag = 1;
    // A page of three right halves, and one of two right halves.
    auto pageOf = [&book](int areas) {
        auto page = std::make_unique<TProductPageDef>(book.get());
        page->Tag = 2;
        for (int i = 0; i < areas; ++i) {
            auto area = std::make_unique<TPrintDef>(page.get());
            area->Tag = 2;
            page->InsertPrintDef(std::move(area), -1);
        }
        return page;
    };
    auto three = pageOf(3);
    auto two = pageOf(2);
    const int bare = book->InsertPage(pageOf(0), -1);
    const int pages = book->Pages.Count();
    struct Case {
        const char* name;
        std::function<void()> call;
        QByteArray tag, message;
    };
    // Each call has to raise an error whose text holds both the tag and the message. Where the
    // message is empty its check passes on its own, since searching for an empty text succeeds at
    // position 0.
    const Case cases[] = {
        {"next of another book's area", [&] { book->GetNextPrintDef(foreign); }, "MPDNPD", {}},
        {"previous of another book's area", [&] { book->GetPreviousPrintDef(foreign); }, "MPDPPD", {}},
        {"reflow from an area on no page", [&] { book->ReflowFrom(&loose); }, "COSSPD", "invalid tag"},
        {"a side of a page without areas", [&] { book->RemoveSidePrintDef(0, bare); }, "RSPPDARPRPD", "no pd"},
        {"a relayout onto three areas",
         [&] {
             // The call takes the caller's pointer and may change it, so a variable of its own is
             // passed.
             TPrintDef* area = &loose;
             book->RecalcLayoutIfNeeded(area, three.get(), true);
         },
         "ProductDef.TMultiPageDef.RecalcLayoutIfNeeded", "Pagedef has less than 1 or more than 2 Printdefs"},
        {"a left relayout onto two right halves",
         [&] {
             TPrintDef* area = &loose;
             book->RecalcLayoutIfNeeded(area, two.get(), true);
         },
         "ProductDef.TMultiPageDef.RecalcLayoutIfNeeded", "Could not find matching printdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EWOCException& e) {
            const QByteArray text(e.what());
            EXPECT_NE(text.indexOf(c.tag), -1) << text.constData();
            EXPECT_NE(text.indexOf(c.message), -1) << text.constData();
        }
        // A refused call must leave no trace: the book has as many pages as before and the bare
        // page is still without areas.
        EXPECT_EQ(book->Pages.Count(), pages);
        EXPECT_EQ(book->Pages.GetItem(bare)->PrintDefs.Count(), 0);
    }
}

// Neither area matches a side, a situation that raises an error for the photo book in the test
// above. For a plain product document the call has to return false and leave the caller's pointer
// on the same layout, whichever side is asked for.
TEST(LayoutRecalcMode, AnotherProductsPageOfTwoAreasTakesTheLayoutAsItIs)
{
    // A calendar's page: a picture area over the grid's, neither a left nor a right half.
    TProductMultiPageDef calendar;
    auto page = std::make_unique<TProductPageDef>(&calendar);
    page->HSize = 300;
    page->VSize = 400;
    for (const double center : {100.0, 300.0}) {
        auto area = std::make_unique<TPrintDef>(page.get());
        area->HSize = 300;
        area->VSize = 200;
        area->HCenter = 150;
        area->VCenter = center;
        page->InsertPrintDef(std::move(area), -1);
    }
    // The pointer is taken before the page is moved into the document, which owns it from then on.
    TPageDef* target = page.get();
    calendar.InsertPage(std::move(page), -1);
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        TPrintDef layout(nullptr);
        layout.HSize = 300;
        layout.VSize = 200;
        TPrintDef* area = &layout;
        EXPECT_NO_THROW(EXPECT_FALSE(calendar.RecalcLayoutIfNeeded(area, target, left)));
        EXPECT_EQ(area, &layout);
    }
}

TEST(LayoutRecalcMode, AnUnknownValueIsReportedAndMeansCompatibility)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared after the folder, so the override ends before the folder is deleted. The
    // configuration text loaded next turns on the report log that the test reads.
    test::TTempFolderOverride temp(dir.path());
    test::LoadDebugConfigText(dir.path(), "EnableReportLog=1\n");
    auto readLog = [] {
        QFile file(GetReportLogFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TProductMultiPageDef product;
    auto page = std::make_unique<TProductPageDef>(&product);
    page->InsertPrintDef(std::make_unique<TPrintDef>(nullptr), -1);
    TPageDef* target = page.get();
    product.InsertPage(std::move(page), -1);
    const QByteArray warning = "Warning! AppIni: Switch has invalid value: layout_recalc_mode";
    struct Case {
        QByteArray mode;
        bool warns;
    };
    for (const Case& c : {Case{"", false}, Case{"compatibility", false}, Case{"whenever_necessary", false},
                          Case{"sometimes", true}}) {
        SCOPED_TRACE(c.mode.constData());
        // The log of the previous round is removed so that its warning is not counted again. A
        // missing file reads as empty, which is how a mode without a warning can pass.
        QFile::remove(GetReportLogFileName());
        SetLayoutRecalcMode(c.mode);
        auto area = std::make_unique<TPrintDef>(nullptr);
        TPrintDef* p = area.get();
        EXPECT_FALSE(product.RecalcLayoutIfNeeded(p, target, false));
        EXPECT_EQ(readLog().contains(warning), c.warns);
    }
    // The mode and the debug configuration are process-wide and would otherwise reach the tests
    // that run later.
    SetLayoutRecalcMode({});
    ResetDebugConfig();
}

} // namespace
} // namespace woc
