// The virtual scroll box: the range table, row placement, the generator's order and the pools,
// inserting and appending, clearing while the generator runs, a missing or empty row factory,
// the empty-box picture, the wheel step of the plain wheel box, and dropped files.
#include "controls/lists/virtual_scroll_box.h"

#include "common/test_util.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/server/photo_file_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace woc::test {
namespace {

// Exercises a list that keeps an element for each row but controls only for rows in or near the
// view. ComputeVirtualBoxRange turns scroll position and sizes into the rows to show and the rows
// to make; those rows hold placeholders until a generator, run from the event loop, asks
// OnCreateBoxElement for real controls. Rows that leave the range give their controls back to
// pools for reuse. Because generation is deferred, the tests add or scroll first and then wait for
// a condition before looking at controls. The last tests cover the wheel step and the dropping of
// files.
TEST(VirtualScrollBoxRange, Table)
{
    struct Case {
        const char* name;
        int w, l, p, c, n, max;
        bool bar;
        // Holds the first and last visible row, then the first and last row that get controls, all
        // inclusive, so an empty box reads 0 to -1. In "scrolled with extra", rows 6 to 9 are
        // visible; 10 allowed less those 4 leaves 3 on each side, giving 3 to 12. With only five
        // rows and the view at the top, the same 3 are cut to 0 and 4.
        TVirtualBoxRange expected;
    } cases[] = {
        {"two per line, all near", 2, 123, 0, 300, 7, 50, true, {0, 5, 0, 6}},
        {"two per line, no extra", 2, 123, 0, 300, 7, 0, true, {0, 5, 0, 5}},
        // Three per line: the whole line at C + P gets controls, not only its first two rows.
        {"three per line fill the bottom line", 3, 100, 0, 250, 20, 0, true, {0, 8, 0, 8}},
        {"scrolled", 1, 10, 60, 30, 20, 0, true, {6, 9, 6, 9}},
        {"scrolled with extra", 1, 10, 60, 30, 20, 10, true, {6, 9, 3, 12}},
        {"extra clipped at both ends", 1, 10, 0, 30, 5, 10, true, {0, 3, 0, 4}},
        {"no bar: from the top", 2, 50, 40, 300, 4, 0, false, {0, 3, 0, 3}},
        {"no rows", 2, 50, 0, 300, 0, 10, false, {0, -1, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeVirtualBoxRange(c.w, c.l, c.p, c.c, c.n, c.max, c.bar), c.expected);
    }
}

// A row factory that records the indexes it was asked for and counts new and reused controls.
struct RowFactory {
    std::vector<int> order;
    int made = 0;
    int reused = 0;

    // The handler refers to this factory and to the box, so both must stay in place while rows are
    // being generated.
    void Install(TVirtualScrollBox& box)
    {
        box.OnCreateBoxElement = [this, &box](TVirtualBoxElement& element, QWidget*& control) {
            order.push_back(element.Index);
            // A control that arrives non-null is a used one from the pool, to be filled again;
            // null asks for a new one.
            if (control) {
                ++reused;
            } else {
                ++made;
                // The frame is made on the content at the size of one grid cell, so the box only
                // has to place it.
                control = new QFrame(box.Content());
                control->resize(box.RowWidth(), box.LineHeight());
            }
        };
    }
};

// A shown box whose viewport is `clientHeight` high, with rows of the given size.
std::unique_ptr<TVirtualScrollBox> MakeBox(int width, int clientHeight, int rowWidth, int lineHeight, int rowsPerLine)
{
    // Sizes are set before the box is shown and before any row exists, so the first range is
    // already worked out from the final geometry.
    auto box = std::make_unique<TVirtualScrollBox>();
    box->resize(width, clientHeight);
    box->SetRowWidth(rowWidth);
    box->SetLineHeight(lineHeight);
    box->SetRowsPerLine(rowsPerLine);
    box->show();
    return box;
}

// Tells whether no visible row is still a placeholder. The range is read afresh on each call, so
// this can serve as a wait condition after scrolling; for an empty range it is true at once.
bool AllVisibleReal(const TVirtualScrollBox& box)
{
    const TVirtualBoxRange range = box.Range();
    for (int i = range.VisibleFirst; i <= range.VisibleLast; ++i)
        if (!box.Element(i)->HasRealControl())
            return false;
    return true;
}

TEST(VirtualScrollBox, SevenRowsTwoPerLine)
{
    auto box = MakeBox(500, 300, 211, 123, 2);
    RowFactory factory;
    factory.Install(*box);
    box->MaxElementCount = 50;
    // Seven rows make four lines, 492 high, so appending would otherwise scroll away from the top
    // and change the range.
    box->ScrollToLastAddedElement = false;
    box->BeginElementUpdate();
    for (int i = 0; i < 7; ++i)
        box->AddElement(nullptr);
    box->EndElementUpdate();
    // The expected range holds only for this height; a frame or a horizontal bar taking space
    // would make the next check misleading.
    ASSERT_EQ(box->ClientHeight(), 300);
    EXPECT_EQ(box->Range(), (TVirtualBoxRange{0, 5, 0, 6}));
    ASSERT_TRUE(WaitUntil([&] { return factory.order.size() == 7; }));
    QWidget* row5 = box->Element(5)->GetRealControl();
    ASSERT_NE(row5, nullptr);
    EXPECT_EQ(row5->mapTo(box->viewport(), QPoint(0, 0)), QPoint(211, 246));
    EXPECT_TRUE(row5->isVisible());
    // The placeholders went to their pool once replaced.
    EXPECT_EQ(box->PlaceholderPoolSize(), 7);
}

// Row frames come top-aligned, made on the box as the pages make them; with the program's align
// watch on, the content would stack them under the first one. The box keeps its grid.
TEST(VirtualScrollBox, TopAlignedRowsKeepTheirPlacesInTheGrid)
{
    TAlignWatch watch;
    auto box = MakeBox(500, 300, 211, 123, 2);
    box->MaxElementCount = 50;
    box->ScrollToLastAddedElement = false;
    box->OnCreateBoxElement = [&box](TVirtualBoxElement&, QWidget*& control) {
        if (control == nullptr) {
            // Unlike RowFactory, this makes the frame on the box itself, so the box has to move it
            // into the content. The mapTo calls below need that too, as they work only towards an
            // ancestor.
            control = new QFrame(box.get());
            control->resize(box->RowWidth(), box->LineHeight());
            control->setProperty("Align", QStringLiteral("alTop"));
        }
    };
    for (int i = 0; i < 3; ++i)
        box->AddElement(nullptr);
    // The rows are added one by one outside an update, so the wait covers the generator coming to
    // rest as well as the last row.
    ASSERT_TRUE(WaitUntil([&] { return !box->IsGenerating() && box->Element(2)->HasRealControl(); }));
    const QPoint expected[] = {{0, 0}, {211, 0}, {0, 123}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QWidget* row = box->Element(i)->GetRealControl();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mapTo(box->viewport(), QPoint(0, 0)), expected[i]);
        EXPECT_EQ(row->size(), QSize(211, 123));
        EXPECT_TRUE(row->isVisible());
    }
    // A later pass over the content leaves them where they are.
    box->resize(520, 320);
    // Lets work queued by the resize run, so that a late layout pass would show in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(box->Element(1)->GetRealControl()->mapTo(box->viewport(), QPoint(0, 0)), expected[1]);
}

TEST(VirtualScrollBox, GeneratesVisibleRowsFirstThenOutward)
{
    auto box = MakeBox(200, 30, 100, 10, 1);
    RowFactory factory;
    factory.Install(*box);
    box->MaxElementCount = 10;
    box->BeginElementUpdate();
    for (int i = 0; i < 20; ++i)
        box->AddElement(nullptr);
    box->EndElementUpdate();
    // Appending scrolled to the end: 17..19 visible, 13..19 made.
    EXPECT_EQ(box->Position(), 170);
    EXPECT_EQ(box->Range(), (TVirtualBoxRange{17, 19, 13, 19}));
    ASSERT_TRUE(WaitUntil([&] { return factory.order.size() == 7; }));
    // The visible rows come from top to bottom, then the hidden ones from the nearest outward.
    // Nothing lies below row 19, so the rest all go upward, 16 down to 13.
    EXPECT_EQ(factory.order, (std::vector<int>{17, 18, 19, 16, 15, 14, 13}));
}

TEST(VirtualScrollBox, RowsThatLeaveGiveTheirControlsToThePools)
{
    int placeholders = 0;
    auto box = MakeBox(200, 30, 100, 10, 1);
    // Replaces the box's own placeholder, which lets the test count how many are ever made.
    box->DummyFrameClass = [&](QWidget* parent) {
        ++placeholders;
        return new QFrame(parent);
    };
    RowFactory factory;
    factory.Install(*box);
    box->ScrollToLastAddedElement = false;
    box->BeginElementUpdate();
    for (int i = 0; i < 100; ++i)
        box->AddElement(nullptr);
    box->EndElementUpdate();
    // Four rows for a view three lines high: row 3 starts exactly at the lower edge, and the range
    // includes that line.
    ASSERT_TRUE(WaitUntil([&] { return factory.order.size() == 4 && AllVisibleReal(*box); }));
    EXPECT_EQ(factory.made, 4);

    // Jumps far enough that the new range shares no row with 0 to 3, so all four controls are
    // released and wanted again.
    box->verticalScrollBar()->setValue(500);
    EXPECT_EQ(box->Range(), (TVirtualBoxRange{50, 53, 50, 53}));
    ASSERT_TRUE(WaitUntil([&] { return factory.order.size() == 8 && AllVisibleReal(*box); }));
    EXPECT_EQ(factory.made, 4);
    EXPECT_EQ(factory.reused, 4);
    // Placeholders are pooled as well: the second set of rows used the first four again.
    EXPECT_EQ(placeholders, 4);
    // Rows out of range must hold neither a real control nor a placeholder.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(box->Element(i)->HasControl()) << i;
    // Row 52 starts at 520 in the content, 20 below the scroll position of 500.
    EXPECT_EQ(box->Element(52)->GetRealControl()->mapTo(box->viewport(), QPoint(0, 0)), QPoint(0, 20));
}

TEST(VirtualScrollBox, InsertRenumbersWithoutScrollingAndAppendScrollsToTheEnd)
{
    auto box = MakeBox(200, 30, 100, 10, 1);
    RowFactory factory;
    factory.Install(*box);
    // The ints only lend distinct addresses. They are not cart items, so the test relies on the
    // pointers being compared and never read through; the vector is not resized, which keeps them
    // valid.
    std::vector<int> items(12);
    for (int i = 0; i < 10; ++i)
        box->AddElement(reinterpret_cast<TCartItemData*>(&items[size_t(i)]));
    // Ten rows of 10 less the view of 30; each append scrolled to the end.
    EXPECT_EQ(box->Position(), 70);
    box->verticalScrollBar()->setValue(0);
    // Inserting at a given index must leave the view alone even though scrolling to added rows is
    // still on. The box takes over the element.
    box->AddElement(std::make_unique<TVirtualBoxElement>(reinterpret_cast<TCartItemData*>(&items[10])), 0);
    EXPECT_EQ(box->Position(), 0);
    for (int i = 0; i < box->ElementCount(); ++i)
        EXPECT_EQ(box->Element(i)->Index, i);
    EXPECT_EQ(box->IndexOfItemData(reinterpret_cast<TCartItemData*>(&items[10])), 0);
    // It was row 9 until the insert at the front pushed it down by one.
    EXPECT_EQ(box->IndexOfItemData(reinterpret_cast<TCartItemData*>(&items[9])), 10);
    // This item has not been added yet, and an unknown one gives -1.
    EXPECT_EQ(box->IndexOfItemData(reinterpret_cast<TCartItemData*>(&items[11])), -1);
    box->AddElement(reinterpret_cast<TCartItemData*>(&items[11]));
    EXPECT_EQ(box->Position(), box->ScrollRange() - box->ClientHeight());
}

TEST(VirtualScrollBox, ClearingDuringGenerationEndsIt)
{
    auto box = MakeBox(200, 400, 100, 10, 1);
    RowFactory factory;
    int cleared = 0;
    box->OnCreateBoxElement = [&](TVirtualBoxElement& element, QWidget*& control) {
        factory.order.push_back(element.Index);
        control = new QFrame(box->Content());
        if (factory.order.size() == 2)
            QTimer::singleShot(0, box.get(), [&] {
                box->ClearElements();
                ++cleared;
            });
    };
    box->ScrollToLastAddedElement = false;
    box->BeginElementUpdate();
    for (int i = 0; i < 30; ++i)
        box->AddElement(nullptr);
    box->EndElementUpdate();
    ASSERT_TRUE(WaitUntil([&] { return cleared == 1; }));
    EXPECT_EQ(box->ElementCount(), 0);
    EXPECT_FALSE(box->IsGenerating());
    const size_t calls = factory.order.size();
    // Rows are made in separate turns of the event loop, so the clear got in before the third of
    // them.
    EXPECT_EQ(calls, 2u);
    // The condition never holds, so this simply runs the event loop for a while and gives a
    // leftover generator step the chance to call the factory.
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(factory.order.size(), calls);
}

TEST(VirtualScrollBox, FastScrollingEndsWithTheLastRangeMade)
{
    auto box = MakeBox(200, 50, 100, 10, 1);
    RowFactory factory;
    factory.Install(*box);
    box->ScrollToLastAddedElement = false;
    box->BeginElementUpdate();
    for (int i = 0; i < 1000; ++i)
        box->AddElement(nullptr);
    box->EndElementUpdate();
    // No events are processed between these twenty steps, so each range is out of date before its
    // rows can be made. The last step is 4750, which is row 475.
    for (int p = 0; p < 5000; p += 250)
        box->verticalScrollBar()->setValue(p);
    ASSERT_TRUE(WaitUntil([&] { return AllVisibleReal(*box) && !box->IsGenerating(); }));
    // Every row the factory was asked for holds its control or has been released since; the
    // last range was made whole.
    EXPECT_EQ(box->Range().VisibleFirst, 475);
    box.reset(); // a box with dropped generators still pending goes cleanly
    // Runs the event loop after the box is gone, when anything still queued for it would fire.
    WaitUntil([] { return false; }, 50);
}

TEST(VirtualScrollBox, WithoutAFactoryPlaceholdersStay)
{
    struct Case {
        const char* name;
        bool install;
    } cases[] = {{"no factory", false}, {"factory makes nothing", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = MakeBox(200, 30, 100, 10, 1);
        int asked = 0;
        if (c.install)
            box->OnCreateBoxElement = [&](TVirtualBoxElement&, QWidget*& control) {
                ++asked;
                // Leaving the control null is a valid answer: the row keeps its placeholder and
                // the generator moves on.
                control = nullptr;
            };
        for (int i = 0; i < 3; ++i)
            box->AddElement(nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !box->IsGenerating(); }));
        // Each row is asked for once; a refusal must not be tried again, or the generator would
        // never come to rest.
        EXPECT_EQ(asked, c.install ? 3 : 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(box->Element(i)->IsPlaceholder()) << i;
    }
}

TEST(VirtualScrollBox, SetGeometryNeedsPositiveSizesAndUpdatesWhatShows)
{
    auto box = MakeBox(300, 100, 100, 10, 1);
    RowFactory factory;
    factory.Install(*box);
    box->ScrollToLastAddedElement = false;
    for (int i = 0; i < 6; ++i)
        box->AddElement(nullptr);
    // One bad size voids the whole call: the 50 here and the 120 in the next call are dropped
    // along with the zeros.
    box->SetGeometry(0, 50);
    box->SetGeometry(120, 0);
    EXPECT_EQ(box->RowWidth(), 100);
    EXPECT_EQ(box->LineHeight(), 10);
    box->SetGeometry(120, 40);
    // The width of a scroll bar is taken off before dividing. With a bar 16 wide, (300 - 16) / 120
    // gives 2 rows per line.
    EXPECT_EQ(box->RowsPerLine(), (300 - box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box.get())) / 120);
    ASSERT_TRUE(WaitUntil([&] { return AllVisibleReal(*box) && !box->IsGenerating(); }));
    QWidget* row3 = box->Element(3)->GetControl();
    ASSERT_NE(row3, nullptr);
    EXPECT_EQ(row3->pos(), QPoint((3 % box->RowsPerLine()) * 120, (3 / box->RowsPerLine()) * 40));
}

TEST(VirtualScrollBox, UpdatesReachRealControlsOnlyAndFrameNoticesAreIgnored)
{
    auto box = MakeBox(200, 30, 100, 10, 1);
    RowFactory factory;
    factory.Install(*box);
    box->ScrollToLastAddedElement = false;
    for (int i = 0; i < 3; ++i)
        box->AddElement(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return AllVisibleReal(*box) && !box->IsGenerating(); }));
    // Row 3 of 4 stays a placeholder: no factory any more.
    box->OnCreateBoxElement = nullptr;
    box->AddElement(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !box->IsGenerating(); }));
    std::vector<QWidget*> updated;
    box->OnUpdateBoxElement = [&](QWidget* control, const TUpdateInfo& info) {
        // The update details must reach the handler as they were passed in.
        EXPECT_EQ(info.Flag2, 1);
        updated.push_back(control);
    };
    box->UpdateElementControls(TUpdateInfo{0, 1, 0});
    // Three of the four rows: the one that is still a placeholder is passed over.
    EXPECT_EQ(updated.size(), 3u);
    // The box answers the notice with 0 and adds no row for it.
    EXPECT_EQ(SendWOCMessage(box.get(), kItemFrameAddFormatMessage, 7), 0);
    EXPECT_EQ(box->ElementCount(), 4);

    QWidget* row1 = box->Element(1)->GetRealControl();
    // The row is found by its control. The rows after it move up, so old row 2 becomes 1, and the
    // freed control goes to the pool instead of being deleted.
    box->RemoveElementOfControl(row1);
    EXPECT_EQ(box->ElementCount(), 3);
    EXPECT_EQ(box->Element(1)->Index, 1);
    EXPECT_EQ(box->RealControlPoolSize(), 1);
}

TEST(VirtualScrollBox, KeysAndWheelMoveByLinesAndPages)
{
    auto box = MakeBox(200, 30, 100, 10, 1);
    box->ScrollToLastAddedElement = false;
    box->BeginElementUpdate();
    for (int i = 0; i < 100; ++i)
        box->AddElement(nullptr);
    box->EndElementUpdate();
    // Single steps land on line starts: from 25, up goes to 20 and down to 30, while from 20, up
    // goes a whole line to 10. Pages move by the view height without snapping, 25 + 30 = 55, and
    // are clamped at 0. The end is 1000 - 30 = 970.
    struct Case {
        const char* name;
        int from;
        int key; // 0: the wheel, `towardsUser` says which way
        bool towardsUser;
        int to;
    } cases[] = {
        {"up from inside a line", 25, Qt::Key_Up, false, 20},
        {"up from a line start", 20, Qt::Key_Up, false, 10},
        {"up at the top", 0, Qt::Key_Up, false, 0},
        {"down", 25, Qt::Key_Down, false, 30},
        {"page down", 25, Qt::Key_PageDown, false, 55},
        {"page up clamps", 25, Qt::Key_PageUp, false, 0},
        {"home", 420, Qt::Key_Home, false, 0},
        {"end", 420, Qt::Key_End, false, 970},
        {"left does nothing", 420, Qt::Key_Left, false, 420},
        {"wheel towards the user", 25, 0, true, 30},
        {"wheel away", 30, 0, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own start, so none depends on where the one before it ended.
        box->verticalScrollBar()->setValue(c.from);
        if (c.key != 0) {
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(box.get(), &press);
        } else {
            // In Qt a negative angle means the wheel was turned towards the user, and 120 is one
            // notch. The event goes to the viewport, where a scroll area receives its wheel input.
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, c.towardsUser ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box->viewport(), &wheel);
        }
        EXPECT_EQ(box->Position(), c.to);
    }
    // The range follows the keys.
    EXPECT_EQ(box->Range().VisibleFirst, 2);
}

TEST(VirtualScrollBox, EmptyBoxPictureIsCentred)
{
    auto box = MakeBox(200, 100, 100, 10, 1);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    box->SetEmptyControlImage(picture);
    // The first size is the one the box already has; the second shows that the picture is centred
    // anew after a resize.
    for (const QSize size : {QSize(200, 100), QSize(300, 160)}) {
        box->resize(size);
        const QImage shot = box->viewport()->grab().toImage();
        const QPoint centre(size.width() / 2, size.height() / 2);
        EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::red)) << size.width();
        // The picture is 20 wide and so reaches 10 to each side; 11 from the centre is just
        // outside it.
        EXPECT_NE(shot.pixelColor(centre + QPoint(11, 0)), QColor(Qt::red)) << size.width();
        EXPECT_NE(shot.pixelColor(centre - QPoint(11, 0)), QColor(Qt::red)) << size.width();
    }
    box->AddElement(nullptr);
    const QImage shot = box->viewport()->grab().toImage();
    // This is the centre of the larger size. The new row covers only the top left 100 by 10, so
    // the red can be gone only if the picture is no longer drawn.
    EXPECT_NE(shot.pixelColor(QPoint(150, 80)), QColor(Qt::red));
}

TEST(MouseWheelScrollBox, WheelStepsSnapToTheStep)
{
    // The target is the next multiple of the step in the wheel's direction: 45 goes back to 40,
    // but 40, already on a step, goes on to 20. The result is not clamped, as 0 giving -20 shows,
    // so the caller has to keep it in range.
    struct Case {
        int position;
        bool towardsUser;
        int expected;
    } cases[] = {{0, true, 20}, {5, true, 20}, {40, true, 60}, {45, false, 40}, {40, false, 20}, {0, false, -20}};
    for (const Case& c : cases)
        EXPECT_EQ(TMouseWheelScrollBox::WheelTarget(c.position, 20, c.towardsUser), c.expected)
            << c.position << " " << c.towardsUser;
}

TEST(VirtualDragDropScrollBox, TakesListedExistingFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("X.JPG"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    // Differs from the photo's name only in case, so both can exist only on a file system that
    // tells case apart. Its listed extension makes sure that the name alone is not enough.
    const QString folder = dir.filePath(QStringLiteral("x.jpg"));
    WriteFile(photo, "jpeg");
    WriteFile(text, "text");
    ASSERT_TRUE(QDir().mkpath(folder));

    TVirtualDragDropScrollBox box;
    box.resize(200, 100);
    box.SetFormatSet(QStringLiteral(".jpg,.png"));
    box.SetDragBehaviour(dbAcceptIDataObject);
    box.show();
    int dropped = 0;
    box.OnSystemFileDrop = [&](QObject*, Qt::KeyboardModifiers, const QPoint&, Qt::DropAction& effect,
                               const QMimeData*) {
        // The drag offers both copy and move, and the handler must be given copy.
        EXPECT_EQ(effect, Qt::CopyAction);
        ++dropped;
    };

    struct Case {
        const char* name;
        QStringList files;
        bool accepted;
    } cases[] = {
        {"photo in capitals", {photo}, true},
        {"folder named like a photo", {folder}, false},
        {"unlisted extension", {text}, false},
        {"missing file", {dir.filePath(QStringLiteral("gone.jpg"))}, false},
        {"first listed file wins", {text, folder, photo}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : c.files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box.viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        // Sent even when the enter event was refused, so the drop has to judge the files again by
        // itself.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        const int before = dropped;
        QCoreApplication::sendEvent(box.viewport(), &drop);
        // One call per accepted drop, however many files it carries; the counter runs on across
        // the cases, hence the difference.
        EXPECT_EQ(dropped - before, c.accepted ? 1 : 0);
    }

    // The program's own photo drag is judged by its entries; without the behaviour nothing is taken.
    auto object = std::make_shared<TPhotoFileDataObject>();
    object->AddFile(folder, folder, QString(), 0, 0);
    object->AddFile(photo, photo, QString(), 0, 0);
    TPhotoFileDragObject drag(nullptr);
    drag.Data = object;
    bool accept = false;
    box.DragOver(&drag, QPoint(5, 5), TDragState::Enter, accept);
    EXPECT_TRUE(accept);
    box.DragDrop(&drag, QPoint(5, 5));
    // Two accepted cases from the table and this photo drag.
    EXPECT_EQ(dropped, 3);
    box.SetDragBehaviour(dbAcceptPhotoFileDragObject);
    box.DragOver(&drag, QPoint(5, 5), TDragState::Move, accept);
    // The new behaviour replaces the earlier one, and the same drag that was taken before is now
    // refused. The flag still held true from the first call, so the refusal has to be written and
    // not just left unset.
    EXPECT_FALSE(accept);
}

} // namespace
} // namespace woc::test
