// Photo book commands on a generated 20-page book: frame order, shapes, page insertion,
// deletion and reordering, emptying a page or one side, backgrounds; each with its undo.
#include "editor/commands/photobook_commands.h"

#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace woc {
namespace {

// Page 0 is the cover, page 1 a right-hand first page, pages 2..18 spreads and page 19 the
// left-hand last page. Each page is 400 x 200 mm with one print area whose LayoutId is the
// page's original index, so the order of pages can be read back.
class PhotoBookCommandsTest : public ::testing::Test {
protected:
    static constexpr int kPages = 20;

    void SetUp() override
    {
        for (int p = 0; p < kPages; ++p) {
            auto page = std::make_unique<TPageDef>(&Book);
            page->HSize = 400;
            page->VSize = 200;
            page->HCenter = 200;
            page->VCenter = 100;
            // Page 1 gets 0x2, page 19 gets 0x1 and the others, the cover included, get 0x4. The
            // print area copies the value below, so page and area agree at the start.
            page->Tag = p == 1 ? 0x2 : p == kPages - 1 ? 0x1 : 0x4;
            TPageDef* raw = Book.Pages.GetItem(Book.InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HSize = 400;
            area->VSize = 200;
            area->HCenter = 200;
            area->VCenter = 100;
            area->Tag = raw->Tag;
            area->LayoutId = p;
            raw->InsertPrintDef(std::move(area), -1);
        }
    }

    // Goes by the current position, not the original index: once page 5 has been moved away,
    // Print(5) is the area of the page that took its place. The page must have at least one area.
    TPrintDef* Print(int page) { return Book.Pages.GetItem(page)->PrintDefs.GetItem(0); }

    // Fills a print area with frames f0.. at the given centres, each holding a photo, and
    // labels l0.. at the given centres.
    void Fill(int page, const std::vector<double>& frameCentres, const std::vector<double>& labelCentres = {})
    {
        // Numbering starts at 0 on each call, so filling the same page twice would give two frames
        // the same name. The photo paths are just text and no such files are created; tests that
        // need real pixels set a file themselves.
        TPrintDef* print = Print(page);
        for (size_t i = 0; i < frameCentres.size(); ++i) {
            // Passing nullptr lets the print area create the element; the returned index is used
            // to fetch it.
            TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
            frame->SetRect(frameCentres[i], 100, 20, 20);
            frame->Name = "f" + QByteArray::number(static_cast<int>(i));
            frame->Photo->File = QStringLiteral("/photos/p%1.jpg").arg(i);
        }
        for (size_t i = 0; i < labelCentres.size(); ++i) {
            TLabelDef* label = print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1));
            label->SetRect(labelCentres[i], 150, 20, 10);
            label->Name = "l" + QByteArray::number(static_cast<int>(i));
        }
    }

    // Reads the original index of each page in its present order. After page 5 has moved behind
    // page 18 the result is 0 to 4, 6 to 18, 5, 19.
    std::vector<int> PageOrder()
    {
        std::vector<int> order;
        for (int p = 0; p < Book.Pages.Count(); ++p)
            order.push_back(Print(p)->LayoutId);
        return order;
    }

    static std::vector<int> Identity()
    {
        std::vector<int> order;
        for (int p = 0; p < kPages; ++p)
            order.push_back(p);
        return order;
    }

    // Works for frames and labels alike. For frames the list order is also the level order, with
    // index 0 at the back.
    template <class List>
    static QList<QByteArray> Names(const List& list)
    {
        QList<QByteArray> names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.GetItem(i)->Name;
        return names;
    }

    // Declared before the undo buffer, so the buffer and the commands in it, which were given the
    // address of the book, are destroyed first.
    TPhotoBookDef Book;
    TUndoBuffer Buffer{100};
};

// ---- Frame order ----

struct TLevelCase {
    const char* name;
    uint8_t mode;
    // Indices into the starting order f0 to f4, which the undo at the end of each row brings back.
    std::vector<int> selected;
    QList<QByteArray> expected;
};

TEST_F(PhotoBookCommandsTest, LevelCommandReordersSelectedFramesAndUndoRestoresTheOrder)
{
    // Selected frames keep their order among themselves. With 2 and 3 sent one layer behind, the
    // block f2, f3 passes f1 and gives f0, f2, f3, f1, f4. A frame already at the back stays where
    // it is.
    const std::vector<TLevelCase> cases = {
        {"background", TPictureLevelCommand::lmBackground, {2, 4}, {"f2", "f4", "f0", "f1", "f3"}},
        {"layer in front", TPictureLevelCommand::lmLayerFront, {1}, {"f0", "f2", "f1", "f3", "f4"}},
        {"foreground", TPictureLevelCommand::lmForeground, {1, 2}, {"f0", "f3", "f4", "f1", "f2"}},
        {"layer behind", TPictureLevelCommand::lmLayerBehind, {2, 3}, {"f0", "f2", "f3", "f1", "f4"}},
        {"layer behind at the start", TPictureLevelCommand::lmLayerBehind, {0}, {"f0", "f1", "f2", "f3", "f4"}},
    };
    Book.Pages.GetItem(3)->Collage = true;
    Fill(3, {50, 100, 150, 200, 250});
    // Switched on first, so that both the switching off by the command and its return by undo can
    // be seen.
    Print(3)->SetOstrevoEnabled(true);
    for (const TLevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Collected anew for each row, because the previous command and its undo have moved the
        // frames.
        std::vector<TMultiElementInformation> frames;
        for (int index : c.selected)
            frames.emplace_back(Print(3)->PictureDefs.GetItem(index));
        ExecuteCommand(std::make_unique<TPictureLevelCommand>(&Book, c.mode, frames, &Buffer, nullptr));
        EXPECT_EQ(Names(Print(3)->PictureDefs), c.expected);
        // Holds for the last row too, where no frame changes its place: the command still takes
        // effect and can be undone.
        EXPECT_FALSE(Print(3)->OstrevoEnabled) << "reordering switches the automatic layout off";
        Buffer.Undo();
        EXPECT_EQ(Names(Print(3)->PictureDefs), (QList<QByteArray>{"f0", "f1", "f2", "f3", "f4"}));
        EXPECT_TRUE(Print(3)->OstrevoEnabled);
    }
}

TEST_F(PhotoBookCommandsTest, LevelCommandPutsAFixedFrameBackWhereItWas)
{
    Book.Pages.GetItem(3)->Collage = true;
    Fill(3, {50, 100, 150, 200, 250});
    Print(3)->PictureDefs.GetItem(2)->Fixed = true;
    // Moving both to the back would give f2, f4, f0, f1, f3. The fixed f2 then returns to its old
    // index 2, which leaves f4, f0, f2, f1, f3.
    std::vector<TMultiElementInformation> frames = {TMultiElementInformation(Print(3)->PictureDefs.GetItem(2)),
                                                    TMultiElementInformation(Print(3)->PictureDefs.GetItem(4))};
    ExecuteCommand(
        std::make_unique<TPictureLevelCommand>(&Book, TPictureLevelCommand::lmBackground, frames, &Buffer, nullptr));
    EXPECT_EQ(Names(Print(3)->PictureDefs), (QList<QByteArray>{"f4", "f0", "f2", "f1", "f3"}))
        << "the fixed frame stays on the page at its old index";
    Buffer.Undo();
    EXPECT_EQ(Names(Print(3)->PictureDefs), (QList<QByteArray>{"f0", "f1", "f2", "f3", "f4"}));
    // Redo has to treat the fixed frame the same way as the first run did.
    Buffer.Redo();
    EXPECT_EQ(Names(Print(3)->PictureDefs), (QList<QByteArray>{"f4", "f0", "f2", "f1", "f3"}));
}

TEST_F(PhotoBookCommandsTest, ShapeCommandSetsShapeAndRatioAndRecordsAnUnknownShapeUnchanged)
{
    // The last row has a shape the command does not know: calculated shape and ratio keep the
    // starting values 1 and 5000, and the caption is empty.
    struct TCase {
        uint8_t shape;
        uint8_t calculated;
        int64_t ratio;
        const char* caption;
    };
    const TCase cases[] = {
        {0, 0, 10000, "Square form"},
        {1, 0, 0, "Rectangular form"},
        {2, 1, 0, "Elliptical form"},
        {3, 1, 10000, "Round form"},
        {4, 1, 5000, ""},
    };
    Fill(2, {100});
    TPictureDef* frame = Print(2)->PictureDefs.GetItem(0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shape);
        // The same starting point for each row, so that what undo brings back does not depend on
        // the row before.
        frame->SetCalculatedShape(1);
        frame->SetFixedImageRatio(5000);
        const int before = Buffer.GetCount();
        TCommand* command =
            ExecuteCommand(std::make_unique<TSetShapeCommand>(&Book, frame, c.shape, &Buffer, nullptr));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->Caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(Buffer.GetCount(), before + 1) << "every shape is recorded";
        EXPECT_EQ(frame->CalculatedShape, c.calculated);
        EXPECT_EQ(frame->FixedImageRatio, c.ratio);
        Buffer.Undo();
        EXPECT_EQ(frame->CalculatedShape, 1);
        EXPECT_EQ(frame->FixedImageRatio, 5000);
        // Puts the command in force again, so the next row starts with nothing left undone.
        Buffer.Redo();
    }
}

TEST_F(PhotoBookCommandsTest, InsertedPictureTakesThePhotosAspectOrThreeToTwoWhenUnknown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wide = dir.filePath("wide.jpg");
    const QString tall = dir.filePath("tall.jpg");
    // 400 x 100 pixels give the aspect 4.0 and 100 x 400 give 0.25. The missing file has no size
    // to read and falls back to 1.5.
    ASSERT_TRUE(QImage(400, 100, QImage::Format_RGB32).save(wide));
    ASSERT_TRUE(QImage(100, 400, QImage::Format_RGB32).save(tall));
    struct TCase {
        QString file;
        double aspect; // width / height
        bool landscape;
    };
    const TCase cases[] = {
        {dir.filePath("missing.jpg"), 1.5, true},
        {wide, 4.0, true},
        {tall, 0.25, false},
    };
    // Taken before any insertion as the expected length of the longer side. The tall photo gets
    // this height and a quarter of it as width.
    const double size = Print(8)->GetDefaultElementSize();
    ASSERT_GT(size, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TPhotoFileData file(c.file, c.file, QString(), 0, 1);
        ExecuteCommand(std::make_unique<TPictureInsertCommand>(&Book, 8, 0, file, true, true, false, 0, 0, 400, 200,
                                                               &Buffer, nullptr));
        ASSERT_EQ(Print(8)->PictureDefs.Count(), 1);
        const TPictureDef* frame = Print(8)->PictureDefs.GetItem(0);
        EXPECT_NEAR(frame->HSize / frame->VSize, c.aspect, 1e-6);
        EXPECT_NEAR(c.landscape ? frame->HSize : frame->VSize, size, 1e-6)
            << "the longer side has the default size";
        EXPECT_EQ(frame->Photo->File, c.file);
        EXPECT_FALSE(Print(8)->OstrevoEnabled);
        // The frame must lie inside the area from left to right; its vertical position is not
        // checked.
        EXPECT_GE(frame->HCenter - frame->HSize / 2, 0);
        EXPECT_LE(frame->HCenter + frame->HSize / 2, Print(8)->HSize);
        // Takes the frame out again, so that the next row finds an empty area and the count of 1
        // holds.
        Buffer.Undo();
        EXPECT_EQ(Print(8)->PictureDefs.Count(), 0);
    }
}

TEST_F(PhotoBookCommandsTest, PictureDroppedAtAPointLandsOnTheFreePlaceThere)
{
    // A drop at the control's centre (the area is 400 x 200 mm, the control 800 x 400 pixels).
    TPhotoFileData file("/photos/none.jpg", "/photos/none.jpg", QString(), 0, 1);
    // The control shows 2 pixels per millimetre, so the point 400, 200 is 200 mm, 100 mm in the
    // area.
    ExecuteCommand(std::make_unique<TPictureInsertCommand>(&Book, 8, 0, file, true, false, true, 400, 200, 800, 400,
                                                           &Buffer, nullptr));
    const TPictureDef* frame = Print(8)->PictureDefs.GetItem(0);
    ASSERT_NE(frame, nullptr);
    // It is the left and upper edge of the frame that lies at the drop point, within 10 mm, and
    // not its centre.
    EXPECT_NEAR(frame->HCenter - frame->HSize / 2, 200, 10);
    EXPECT_NEAR(frame->VCenter - frame->VSize / 2, 100, 10);
}

TEST_F(PhotoBookCommandsTest, ZoomingOutTwiceAndUndoingOnceKeepsTheFirstZoom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("photo.jpg");
    ASSERT_TRUE(QImage(300, 200, QImage::Format_RGB32).save(file));
    TPrintDef* print = Print(8);
    TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
    // 90 x 60 has the same 3 to 2 ratio as the 300 x 200 photo, so frame and photo match in shape
    // before any zoom.
    frame->SetRect(200, 100, 90, 60);
    frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
    // Two steps in come first, so the two steps out below start from an enlarged photo.
    ExecuteCommand(std::make_unique<TPictureZoomCommand>(&Book, frame, 1.1, paFree, TPictureZoomCommand::zdIn,
                                                         &Buffer, nullptr));
    ExecuteCommand(std::make_unique<TPictureZoomCommand>(&Book, frame, 1.1, paFree, TPictureZoomCommand::zdIn,
                                                         &Buffer, nullptr));
    // Three widths are compared: before zooming out, after the first step and after the second.
    // Each step must make the photo smaller, or the check of the undo would prove nothing.
    const double start = frame->Photo->HSize;
    ExecuteCommand(std::make_unique<TPictureZoomCommand>(&Book, frame, 1.1, paFree, TPictureZoomCommand::zdOut,
                                                         &Buffer, nullptr));
    const double afterFirst = frame->Photo->HSize;
    ExecuteCommand(std::make_unique<TPictureZoomCommand>(&Book, frame, 1.1, paFree, TPictureZoomCommand::zdOut,
                                                         &Buffer, nullptr));
    EXPECT_LT(afterFirst, start);
    EXPECT_LT(frame->Photo->HSize, afterFirst);
    Buffer.Undo();
    // One undo takes back one step. If the two equal commands were merged, the width would return
    // to the starting value instead.
    EXPECT_DOUBLE_EQ(frame->Photo->HSize, afterFirst);
    // The first zoom out must still be waiting in the buffer as the next command to undo.
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Zoom Out"));
}

TEST_F(PhotoBookCommandsTest, ResetPutsTheOriginalFileBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath("original.jpg");
    const QString edited = dir.filePath("edited.jpg");
    // The two files have their sides swapped, so the pixel width tells which one was read.
    ASSERT_TRUE(QImage(300, 200, QImage::Format_RGB32).save(original));
    ASSERT_TRUE(QImage(200, 300, QImage::Format_RGB32).save(edited));
    Fill(8, {100});
    TPictureDef* frame = Print(8)->PictureDefs.GetItem(0);
    frame->Photo->SetPhotoFile(edited, original, false, QString(), paOutsideDefault, false);
    ASSERT_EQ(frame->Photo->OriginalFileName, original);
    ExecuteCommand(
        std::make_unique<TPictureResetCommand>(&Book, TMultiElementInformation(frame), &Buffer, nullptr));
    EXPECT_EQ(frame->Photo->File, original);
    // Shows that the size was read from the original file, as the edited one is 200 pixels wide.
    EXPECT_EQ(frame->Photo->PixelWidth, 300);
    Buffer.Undo();
    EXPECT_EQ(frame->Photo->File, edited);
}

// ---- Page structure ----

TEST_F(PhotoBookCommandsTest, DeletingAPageEmptiesItAndMovesItBehindTheLastInnerPage)
{
    // An index out of range and the three protected pages are accepted without an exception and
    // change nothing.
    for (int index : {-3, 0, 1, kPages - 1}) {
        SCOPED_TRACE(index);
        ExecuteCommand(std::make_unique<TDoublePageDeleteCommand>(&Book, index, &Buffer, nullptr));
        EXPECT_EQ(PageOrder(), Identity()) << "the cover, the first and the last page stay";
    }
    Fill(5, {100, 300}, {200});
    ExecuteCommand(std::make_unique<TDoublePageDeleteCommand>(&Book, 5, &Buffer, nullptr));
    // Taking 5 out and inserting it before the last entry gives 0 to 4, 6 to 18, 5, 19. The book
    // keeps its 20 pages, so deleting frees a page for later use instead of removing it.
    std::vector<int> expected = Identity();
    expected.erase(expected.begin() + 5);
    expected.insert(expected.end() - 1, 5);
    EXPECT_EQ(PageOrder(), expected);
    EXPECT_EQ(Book.Pages.Count(), kPages);
    // The deleted page now stands at index 18, the last inner place, and has lost its frames and
    // label.
    EXPECT_TRUE(Book.Pages.GetItem(kPages - 2)->IsEmpty(false));

    Buffer.Undo();
    // One undo must bring back both the position and the content.
    EXPECT_EQ(PageOrder(), Identity());
    EXPECT_EQ(Print(5)->PictureDefs.Count(), 2);
    EXPECT_EQ(Print(5)->LabelDefs.Count(), 1);
}

TEST_F(PhotoBookCommandsTest, AddingAPageMovesTheSparePageBehindTheCurrentOne)
{
    struct TCase {
        int index;
        int target;
    };
    // The target is the index plus one, held between 1 and the last page: -1 gives 0 and is raised
    // to 1, while 19 gives 20 and is lowered to 19.
    for (const TCase& c : {TCase{-1, 1}, TCase{0, 1}, TCase{4, 5}, TCase{kPages - 2, kPages - 1},
                           TCase{kPages - 1, kPages - 1}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TMoveEmptyDoublePageCommand::TargetIndex(c.index, kPages), c.target);
    }

    // The target for index 0 is page 1, which the move must leave in its place.
    ExecuteCommand(std::make_unique<TMoveEmptyDoublePageCommand>(&Book, 0, true, &Buffer, nullptr));
    EXPECT_EQ(PageOrder(), Identity()) << "the first page never becomes the new page";
    ExecuteCommand(std::make_unique<TMoveEmptyDoublePageCommand>(&Book, kPages - 1, true, &Buffer, nullptr));
    EXPECT_EQ(PageOrder(), Identity()) << "at the last page the target is the page itself";

    // The spare page holds labels without content and an empty frame: a cleared new page.
    Fill(kPages - 2, {});
    Print(kPages - 2)->InsertPictureDef(nullptr, -1);
    Print(kPages - 2)->InsertLabelDef(nullptr, -1);
    ExecuteCommand(std::make_unique<TMoveEmptyDoublePageCommand>(&Book, 4, true, &Buffer, nullptr));
    // The spare page is number 18, the one before the last. Taken out and inserted at index 5 it
    // gives 0 to 4, 18, 5 to 17, 19.
    std::vector<int> expected = Identity();
    expected.erase(expected.end() - 2);
    expected.insert(expected.begin() + 5, kPages - 2);
    EXPECT_EQ(PageOrder(), expected);
    EXPECT_EQ(Print(5)->PictureDefs.Count(), 0);
    EXPECT_EQ(Print(5)->LabelDefs.Count(), 0);
    Buffer.Undo();
    EXPECT_EQ(PageOrder(), Identity());
    // Undo restores the content the move had cleared, not just the place of the page.
    EXPECT_EQ(Print(kPages - 2)->PictureDefs.Count(), 1);
}

TEST_F(PhotoBookCommandsTest, ChangingPageOrderFollowsTheReadingDirection)
{
    struct TCase {
        int from;
        int to;
        bool rightToLeft;
        int landsAt;
    };
    // Left to right the page lands directly before the target, right to left directly behind it.
    // From 3 to 7, page 7 first moves up to index 6, so the moved page ends at 6 or at 7. With
    // equal indices it moves one place back or forward.
    const TCase cases[] = {
        {3, 7, false, 6}, {3, 7, true, 7}, {7, 3, false, 3}, {7, 3, true, 4}, {5, 5, false, 4}, {5, 5, true, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << (c.rightToLeft ? " rtl" : " ltr"));
        int changes = 0;
        // Captures a local variable by reference, so the handler must be removed before the
        // variable goes out of scope at the end of the row.
        Book.OnChange = [&](TMultiPageDef*) { ++changes; };
        ExecuteCommand(
            std::make_unique<TChangePageOrderCommand>(&Book, c.from, c.to, c.rightToLeft, &Buffer, nullptr));
        EXPECT_EQ(Print(c.landsAt)->LayoutId, c.from);
        EXPECT_EQ(Book.Pages.Count(), kPages);
        EXPECT_GE(changes, 1);
        Book.OnChange = nullptr;
        Buffer.Undo();
        EXPECT_EQ(PageOrder(), Identity());
    }
    // The target 20 is one past the last page. The command throws, and the order must be unchanged
    // afterwards.
    EXPECT_THROW(ExecuteCommand(std::make_unique<TChangePageOrderCommand>(&Book, 3, kPages, false, &Buffer, nullptr)),
                 std::out_of_range);
    EXPECT_EQ(PageOrder(), Identity());
}

TEST_F(PhotoBookCommandsTest, RemovingInnerEmptyPagesKeepsThoseAfterTheLastFilledPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("photo.jpg");
    ASSERT_TRUE(QImage(30, 20, QImage::Format_RGB32).save(file));
    // These pages get a real image file, in place of the made-up path that Fill sets.
    for (int p : {1, 2, 5, 9}) {
        Fill(p, {100});
        Print(p)->PictureDefs.GetItem(0)->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
    }
    // An empty frame is no content.
    Fill(7, {100});
    Print(7)->PictureDefs.GetItem(0)->Photo->File.clear();
    ExecuteCommand(std::make_unique<TRemoveAllInnerEmptyDoublePagesCommand>(&Book, &Buffer, nullptr));
    // Pages 3, 4, 6, 7 and 8 are removed, which leaves 15. Page 9 is the last filled one, so 10 to
    // 19 stay although they are empty, and so does the empty cover.
    const std::vector<int> filledFirst = {0, 1, 2, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    EXPECT_EQ(PageOrder(), filledFirst);
    Buffer.Undo();
    EXPECT_EQ(PageOrder(), Identity());
    EXPECT_EQ(Print(5)->PictureDefs.Count(), 1);
}

// ---- Page content ----

TEST_F(PhotoBookCommandsTest, EmptyingASideOfASpreadRemovesOnlyThatSide)
{
    struct TCase {
        uint8_t side;
        QList<QByteArray> frames;
        QList<QByteArray> labels;
    };
    // The named side is the one that is emptied, so each row lists what remains on the other.
    const TCase cases[] = {
        {TEmptyPageContentCommand::esLeft, {"f2", "f3"}, {"l1"}},
        {TEmptyPageContentCommand::esRight, {"f0", "f1"}, {"l0"}},
        {TEmptyPageContentCommand::esWholePage, {}, {}},
    };
    // The area is 400 wide, so its middle is at 200: f0, f1 and l0 lie on the left, f2, f3 and l1
    // on the right.
    Fill(4, {50, 150, 250, 350}, {100, 300});
    Print(4)->Photo->File = QStringLiteral("/photos/background.jpg");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.side);
        ExecuteCommand(std::make_unique<TEmptyPageContentCommand>(&Book, 4, c.side, &Buffer, nullptr));
        EXPECT_EQ(Names(Print(4)->PictureDefs), c.frames);
        EXPECT_EQ(Names(Print(4)->LabelDefs), c.labels);
        EXPECT_TRUE(Print(4)->Photo->File.isEmpty()) << "the background goes too";
        // Each row needs the full page again, as the frames of both sides are compared.
        Buffer.Undo();
        EXPECT_EQ(Print(4)->PictureDefs.Count(), 4);
        EXPECT_EQ(Print(4)->Photo->File, QStringLiteral("/photos/background.jpg"));
    }
}

TEST_F(PhotoBookCommandsTest, EmptyingASideSkipsAreasOnTheOtherSideAndClearsWholeSingleAreas)
{
    // Page 1 holds a left and a right half area; emptying the right side empties the right one
    // whole, whatever the centres of its elements.
    TPageDef* page = Book.Pages.GetItem(1);
    // The existing area becomes the left half, from 0 to 200, and its tag changes from the
    // right-hand to the left-hand value. The new area covers 200 to 400.
    Print(1)->HSize = 200;
    Print(1)->HCenter = 100;
    Print(1)->Tag = 0x1;
    auto right = std::make_unique<TPrintDef>(page);
    right->HSize = 200;
    right->VSize = 200;
    right->HCenter = 300;
    right->VCenter = 100;
    right->Tag = 0x2;
    page->InsertPrintDef(std::move(right), -1);
    for (int p = 0; p < 2; ++p) {
        TPrintDef* print = page->PrintDefs.GetItem(p);
        // One element near each edge of its own area. If the command split these areas by element
        // centres, one frame would survive in the right one.
        for (double x : {20.0, 180.0})
            print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1))->SetRect(x, 100, 20, 20);
    }
    ExecuteCommand(
        std::make_unique<TEmptyPageContentCommand>(&Book, 1, TEmptyPageContentCommand::esRight, &Buffer, nullptr));
    // The left area keeps both frames, even the one at 180 near its right edge.
    EXPECT_EQ(page->PrintDefs.GetItem(0)->PictureDefs.Count(), 2);
    EXPECT_EQ(page->PrintDefs.GetItem(1)->PictureDefs.Count(), 0);
}

TEST_F(PhotoBookCommandsTest, BackgroundTransferSetsOrRemovesTheBackground)
{
    ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(&Book, 6, 0, "/backgrounds/sky.jpg", &Buffer, nullptr));
    EXPECT_EQ(Print(6)->Photo->File, QStringLiteral("/backgrounds/sky.jpg"));
    // The file name 0.jpg, with or without a folder and in either case, means no background and
    // clears the present one.
    for (const char* none : {"0.jpg", "/backgrounds/0.jpg", "/backgrounds/0.JPG"}) {
        SCOPED_TRACE(none);
        ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(&Book, 6, 0, none, &Buffer, nullptr));
        EXPECT_TRUE(Print(6)->Photo->File.isEmpty());
        Buffer.Undo();
        EXPECT_EQ(Print(6)->Photo->File, QStringLiteral("/backgrounds/sky.jpg"));
    }
    // A name that merely ends in "0.jpg" is a real background.
    ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(&Book, 6, 0, "/backgrounds/10.jpg", &Buffer, nullptr));
    EXPECT_EQ(Print(6)->Photo->File, QStringLiteral("/backgrounds/10.jpg"));
    // A missing print area is no error.
    EXPECT_NO_THROW(
        ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(&Book, 6, 3, "/b/x.jpg", &Buffer, nullptr)));
}

TEST_F(PhotoBookCommandsTest, CoverColourReachesMirroringPagesAndUndoPutsThemAllBack)
{
    const int last = kPages - 1;
    // Page 2 gets the same starting colour as the others, so it can show that a mirroring flag on
    // an inner page has no effect.
    for (int p : {0, 1, 2, last})
        Book.Pages.GetItem(p)->Photo->File = QStringLiteral("/colours/white.jpg");
    Book.Pages.GetItem(1)->MirrorCoverColor = true;
    Book.Pages.GetItem(last)->MirrorCoverColor = true;
    Book.Pages.GetItem(2)->MirrorCoverColor = true; // only the first and the last page follow
    TPhotoDef colour(&Book);
    colour.File = QStringLiteral("/colours/red.jpg");

    // A single command colours the cover and the two mirroring pages, and switches the automatic
    // layout off on each page it changes.
    ExecuteCommand(std::make_unique<TCoverColorTransferCommand>(&Book, &colour, true, &Buffer, nullptr));
    for (int p : {0, 1, last}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Book.Pages.GetItem(p)->Photo->File, QStringLiteral("/colours/red.jpg"));
        EXPECT_FALSE(Print(p)->OstrevoEnabled);
    }
    EXPECT_EQ(Book.Pages.GetItem(2)->Photo->File, QStringLiteral("/colours/white.jpg"));
    // New print areas have the automatic layout on, and a page the command does not touch keeps
    // it.
    EXPECT_TRUE(Print(2)->OstrevoEnabled);

    // One undo must restore the colour and the layout switch on three pages together.
    Buffer.Undo();
    for (int p : {0, 1, last}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Book.Pages.GetItem(p)->Photo->File, QStringLiteral("/colours/white.jpg"));
        EXPECT_TRUE(Print(p)->OstrevoEnabled);
    }
    Buffer.Redo();
    EXPECT_EQ(Book.Pages.GetItem(last)->Photo->File, QStringLiteral("/colours/red.jpg"));

    // Without mirroring the first and the last page keep their colour.
    Buffer.Undo();
    // The undo before this line has made the pages white again; otherwise the red left from the
    // first command would hide whether this one reaches them.
    Book.Pages.GetItem(1)->MirrorCoverColor = false;
    Book.Pages.GetItem(last)->MirrorCoverColor = false;
    ExecuteCommand(std::make_unique<TCoverColorTransferCommand>(&Book, &colour, false, &Buffer, nullptr));
    EXPECT_EQ(Book.Pages.GetItem(0)->Photo->File, QStringLiteral("/colours/red.jpg"));
    EXPECT_EQ(Book.Pages.GetItem(1)->Photo->File, QStringLiteral("/colours/white.jpg"));
    EXPECT_EQ(Book.Pages.GetItem(last)->Photo->File, QStringLiteral("/colours/white.jpg"));
}

TEST_F(PhotoBookCommandsTest, BookAutoLayoutSwitchSkipsTheCoverAndFixedLayoutPages)
{
    Book.OstrevoAvailable = true;
    Book.Pages.GetItem(7)->FixedLayout = true;
    // The switch is on in new print areas, so it is cleared first; otherwise the pages the command
    // skips could not be told from those it sets.
    for (int p = 0; p < kPages; ++p)
        Print(p)->OstrevoEnabled = false;
    ExecuteCommand(std::make_unique<TOstrevoBookSwitchCommand>(&Book, true, &Buffer, nullptr));
    for (int p = 0; p < kPages; ++p) {
        SCOPED_TRACE(p);
        // Expects the switch on for 18 of the 20 pages, with the cover and the fixed page 7 left
        // off.
        EXPECT_EQ(Print(p)->OstrevoEnabled, p != 0 && p != 7);
    }
    // Restores the off state on every page with one step.
    Buffer.Undo();
    for (int p = 0; p < kPages; ++p)
        EXPECT_FALSE(Print(p)->OstrevoEnabled);
}

} // namespace
} // namespace woc
