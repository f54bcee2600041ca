#include "browser/grid/image_view.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/image_server.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace woc {
namespace {

// A picture that hands out a fixed bitmap and counts how often it is asked for one; pictures
// of the same name are the same picture.
class CountingPicture : public TAbstractImage {
public:
    CountingPicture(const QString& name, const QImage& bitmap, int* fetches) : Name(name), Bitmap(bitmap), Fetches(fetches)
    {
        Width = bitmap.width();
        Height = bitmap.height();
    }
    QImage GetBitmap(int32_t) override { return Bitmap; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override
    {
        if (Fetches != nullptr)
            ++*Fetches;
        return Bitmap;
    }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    std::unique_ptr<TAbstractImage> Clone() const override
    {
        return std::make_unique<CountingPicture>(Name, Bitmap, Fetches);
    }
    QImage LoadFittedBitmap(int, int) override { return Bitmap; }
    QString GetName() const override { return Name; }
    bool Matches(const TAbstractImage& image) const override { return image.GetName() == Name; }

    QString Name;
    QImage Bitmap;
    int* Fetches;
};

QImage Solid(int width, int height, const QColor& colour)
{
    QImage bitmap(width, height, QImage::Format_RGB888);
    bitmap.fill(colour);
    return bitmap;
}

std::unique_ptr<TAbstractImageList> Pictures(int count, const QImage& bitmap, int* fetches, const QString& prefix = "p")
{
    auto list = std::make_unique<TAbstractImageList>();
    for (int i = 0; i < count; ++i)
        list->Add(std::make_unique<CountingPicture>(QStringLiteral("/%1/%2.jpg").arg(prefix).arg(i), bitmap, fetches));
    return list;
}

intptr_t Ask(TImageView& view, uint32_t id, uint32_t tag, bool visibleOnly, bool nearOnly = false)
{
    TPreloadQuery query;
    query.RequesterTag = static_cast<int32_t>(tag);
    query.Urgent = visibleOnly ? 1 : 0;
    query.NearOnly = nearOnly ? 1 : 0;
    TWOCMessage message(kPreloadQueryMessage, static_cast<intptr_t>(id), reinterpret_cast<intptr_t>(&query));
    QCoreApplication::sendEvent(&view, &message);
    return message.Result;
}

void Deliver(TImageView& view, uint32_t id, uint32_t tag)
{
    QCoreApplication::postEvent(&view, new TWOCMessage(kPreloadReadyMessage, static_cast<intptr_t>(id),
                                                       static_cast<intptr_t>(tag)));
    QCoreApplication::sendPostedEvents(&view);
}

// Fetches made by one full paint of the view.
int FetchesOfOnePaint(TImageView& view, int& fetches)
{
    const int before = fetches;
    (void)view.grab();
    return fetches - before;
}

TEST(ImageViewPaintTest, ThumbnailQuestionAnswersByGenerationAndVisibility)
{
    TImageView view;
    view.resize(200, 300);
    auto first = Pictures(1, Solid(400, 300, Qt::red), nullptr, "old");
    view.SetImages(*first, true);
    const uint32_t oldTag = view.GetCellAt(0, 0)->Tag;
    // Twelve landscape pictures in one column: the first rows are on screen, the last is not.
    auto pictures = Pictures(12, Solid(400, 300, Qt::red), nullptr);
    view.SetImages(*pictures, true);
    view.SetArrangement(2);
    view.show(); // sized as shown: three columns
    (void)view.grab();
    const TImageInfo* top = view.GetCellAt(0, 0);
    const TImageInfo* last = view.GetCellAt(11, 0);
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(top->Visible);
    ASSERT_FALSE(last->Visible);

    const struct {
        const char* what;
        uint32_t id;
        uint32_t tag;
        bool visibleOnly;
        intptr_t answer;
    } cases[] = {
        {"visible cell, visible only", top->Tag, top->Tag, true, 1},
        {"scrolled-out cell, visible only", last->Tag, last->Tag, true, 0},
        {"scrolled-out cell, any", last->Tag, last->Tag, false, 1},
        {"replaced content", oldTag, oldTag, false, 0},
        {"replaced content, visible only", oldTag, oldTag, true, 0},
        {"no cell, visible only", 0, top->Tag, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(view, c.id, c.tag, c.visibleOnly), c.answer);
    }
    // While painting is blocked nothing counts as visible.
    view.Freeze();
    EXPECT_EQ(Ask(view, top->Tag, top->Tag, true), 0);
    view.Unfreeze();
    EXPECT_EQ(Ask(view, top->Tag, top->Tag, true), 1);
}

TEST(ImageViewPaintTest, APreviewLoadedInTheBackgroundIsWantedWithinAScreenOfTheShownRows)
{
    // Sixty landscape pictures in rows of three; the view shows the rows around its middle.
    TImageView view;
    view.resize(480, 300);
    auto pictures = Pictures(60, Solid(400, 300, Qt::red), nullptr);
    view.SetImages(*pictures, true);
    view.SetArrangement(2);
    view.show();
    view.ScrollVertBy(view.GetContentHeight() / 2);
    (void)view.grab();
    const int columns = 3;
    int firstShown = -1;
    int lastShown = -1;
    for (int row = 0; row * columns < 60; ++row)
        if (view.GetCellAt(row, 0)->Visible) {
            firstShown = firstShown < 0 ? row : firstShown;
            lastShown = row;
        }
    ASSERT_GT(firstShown, 0);
    const int rowsPerScreen = lastShown - firstShown + 1;
    ASSERT_LT(lastShown + 2 * rowsPerScreen, 60 / columns);
    ASSERT_GE(firstShown - 2 * rowsPerScreen, 0);

    const struct {
        const char* what;
        int row;
        intptr_t answer;
    } cases[] = {
        {"a row on the screen", firstShown, 1},
        {"the row below the screen", lastShown + 1, 1},
        {"the row above the screen", firstShown - 1, 1},
        {"two screens below", lastShown + 2 * rowsPerScreen, 0},
        {"two screens above", firstShown - 2 * rowsPerScreen, 0},
        {"the last row", 60 / columns - 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TImageInfo* cell = view.GetCellAt(c.row, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Ask(view, cell->Tag, cell->Tag, false, true), c.answer);
        // A thumbnail loaded in the background is wanted wherever its cell is.
        EXPECT_EQ(Ask(view, cell->Tag, cell->Tag, false, false), 1);
    }
    // Scrolled to the end: the former screen is far off now, the last row near.
    view.ScrollVertBy(view.GetContentHeight());
    (void)view.grab();
    EXPECT_EQ(Ask(view, view.GetCellAt(firstShown, 0)->Tag, view.GetCellAt(firstShown, 0)->Tag, false, true), 0);
    EXPECT_EQ(Ask(view, view.GetCellAt(60 / columns - 1, 0)->Tag, view.GetCellAt(60 / columns - 1, 0)->Tag, false, true), 1);
}

TEST(ImageViewPaintTest, DeliveredPicturesComeFromTheSnapshotUntilTheViewChanges)
{
    int fetches = 0;
    TImageView view;
    view.resize(500, 200);
    auto pictures = Pictures(3, Solid(400, 300, Qt::red), &fetches);
    view.SetImages(*pictures, true);
    view.SetArrangement(2);
    view.show(); // sized as shown: three columns
    ASSERT_EQ(view.GetImageCount(), 3);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), 3);
    TImageInfo* middle = view.GetCellAt(0, 1);

    // After the notice every picture is fetched afresh; after that the delivered one is copied.
    Deliver(view, middle->Tag, middle->Tag);
    EXPECT_TRUE(middle->Delivered);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), 3);
    const QImage copied = view.grab().toImage();
    EXPECT_EQ(fetches, 3 + 3 + 2);
    EXPECT_EQ(copied.pixelColor(middle->PictureLeft + 20, middle->PictureTop + 20), QColor(Qt::red));

    // Scrolling or a new zoom is a changed view: everything is fetched again.
    view.SetZoom(0.9);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), 3);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), 2);
}

TEST(ImageViewPaintTest, TheThumbnailThatArrivesReplacesThePlaceholder)
{
    TImageView view;
    view.resize(300, 200);
    auto pictures = Pictures(1, Solid(400, 300, Qt::gray), nullptr);
    view.SetImages(*pictures, true);
    const QPoint inside(60, 40); // inside the picture box at (10, 10)
    EXPECT_EQ(view.grab().toImage().pixelColor(inside), QColor(Qt::gray));
    // The loader now holds the real thumbnail (another bitmap, of another size).
    static_cast<CountingPicture*>(view.GetImage(0))->Bitmap = Solid(160, 120, Qt::darkGreen);
    (void)view.grab();
    EXPECT_EQ(view.grab().toImage().pixelColor(inside), QColor(Qt::darkGreen));
    Deliver(view, view.GetCellAt(0, 0)->Tag, view.GetCellAt(0, 0)->Tag);
    EXPECT_EQ(view.grab().toImage().pixelColor(inside), QColor(Qt::darkGreen));
    EXPECT_EQ(view.grab().toImage().pixelColor(inside), QColor(Qt::darkGreen)); // from the snapshot
}

TEST(ImageViewPaintTest, NoticesForReplacedOrRemovedCellsAreIgnored)
{
    int fetches = 0;
    TImageView view;
    view.resize(500, 200);
    auto old = Pictures(3, Solid(400, 300, Qt::red), &fetches, "old");
    view.SetImages(*old, true);
    const uint32_t oldTag = view.GetCellAt(0, 0)->Tag;
    auto pictures = Pictures(3, Solid(400, 300, Qt::red), &fetches);
    view.SetImages(*pictures, true);
    view.SetArrangement(2);
    view.show(); // sized as shown: three columns
    (void)view.grab();
    TImageInfo* first = view.GetCellAt(0, 0);
    Deliver(view, first->Tag, first->Tag);
    (void)view.grab();

    // The notice of replaced content names an id of the old generation.
    Deliver(view, oldTag, oldTag);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), 2); // the snapshot is still good

    // Removing keeps the generation: the removed cell's notice must find no cell (its memory
    // is gone; the sanitizers watch this).
    const uint32_t removedTag = view.GetCellAt(0, 2)->Tag;
    TAbstractImageList remove;
    remove.Add(std::make_unique<CountingPicture>(QStringLiteral("/p/2.jpg"), QImage(), nullptr));
    view.RemoveImages(remove);
    ASSERT_EQ(view.GetImageCount(), 2);
    (void)view.grab();
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), 1);
    Deliver(view, removedTag, removedTag);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), 1);
    EXPECT_TRUE(first->Delivered);
}

TEST(ImageViewPaintTest, OnlyNoticesForCellsOnTheScreenRedrawAfresh)
{
    // Most notices are for background preloads of pictures far off the screen: they mark the
    // cell delivered but leave the snapshot of what is shown alone.
    int fetches = 0;
    TImageView view;
    view.resize(200, 300);
    auto pictures = Pictures(12, Solid(400, 300, Qt::red), &fetches);
    view.SetImages(*pictures, true);
    view.SetArrangement(2);
    view.show();
    (void)view.grab();
    TImageInfo* top = view.GetCellAt(0, 0);
    TImageInfo* last = view.GetCellAt(11, 0);
    ASSERT_TRUE(top->Visible);
    ASSERT_FALSE(last->Visible);
    Deliver(view, top->Tag, top->Tag);
    const int shown = FetchesOfOnePaint(view, fetches);
    ASSERT_GT(shown, 1);
    ASSERT_EQ(FetchesOfOnePaint(view, fetches), shown - 1); // the delivered one is copied

    Deliver(view, last->Tag, last->Tag);
    EXPECT_TRUE(last->Delivered);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), shown - 1);

    // Scrolled into view it is fetched once, then copied like any delivered picture.
    view.ScrollVertBy(view.GetContentHeight());
    const int fresh = FetchesOfOnePaint(view, fetches);
    ASSERT_TRUE(last->Visible);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), fresh - 1);

    // A cell on the screen that the last paint left out (it painted another part only) still
    // counts as shown.
    TImageInfo* bottom = nullptr;
    for (int row = 0; row < 12 && bottom == nullptr; ++row)
        if (TImageInfo* cell = view.GetCellAt(row, 0); cell->Visible && !cell->Delivered)
            bottom = cell;
    ASSERT_NE(bottom, nullptr);
    bottom->Visible = false;
    Deliver(view, bottom->Tag, bottom->Tag);
    EXPECT_EQ(FetchesOfOnePaint(view, fetches), fresh);
}

TEST(ImageViewPaintTest, NoticesFindCellsAfterCellsJoinAndLeave)
{
    TImageView view;
    auto pictures = Pictures(3, Solid(400, 300, Qt::red), nullptr);
    view.SetImages(*pictures, true);
    TImageInfoList& cells = view.CellList();
    Deliver(view, cells.Get(0)->Tag, cells.Get(0)->Tag);
    ASSERT_TRUE(cells.Get(0)->Delivered);

    auto more = Pictures(2, Solid(400, 300, Qt::red), nullptr, "more");
    view.AddImages(*more);
    ASSERT_EQ(cells.Count(), 5);
    Deliver(view, cells.Get(4)->Tag, cells.Get(4)->Tag);
    EXPECT_TRUE(cells.Get(4)->Delivered);

    // The removed cell's memory is gone: its notice must not reach it (the sanitizers watch).
    const uint32_t removedTag = cells.Get(1)->Tag;
    TAbstractImageList remove;
    remove.Add(std::make_unique<CountingPicture>(QStringLiteral("/p/1.jpg"), QImage(), nullptr));
    view.RemoveImages(remove);
    ASSERT_EQ(cells.Count(), 4);
    Deliver(view, removedTag, removedTag);
    Deliver(view, cells.Get(1)->Tag, cells.Get(1)->Tag);
    EXPECT_TRUE(cells.Get(1)->Delivered);
    EXPECT_FALSE(cells.Get(2)->Delivered);
}

TEST(ImageViewPaintTest, GaussianBlurKnownAnswers)
{
    // python3: kernel exp(-(j/r)^2/2) for j = -100..100, normalised, tails cut while their sum
    // stays below 1/510 (half-width 2 for r = 1), normalised again; rows then columns with the
    // edge pixels repeated, each pass truncated.
    const int centre[5][5] = {
        {0, 3, 5, 3, 0}, {3, 15, 24, 15, 3}, {5, 24, 41, 24, 5}, {3, 15, 24, 15, 3}, {0, 3, 5, 3, 0},
    };
    const int corner[3][3] = {{124, 53, 9}, {53, 22, 3}, {9, 4, 0}};
    QImage impulse(5, 5, QImage::Format_RGB888);
    impulse.fill(Qt::black);
    impulse.setPixelColor(2, 2, QColor(255, 255, 255));
    GaussianBlur(impulse, 1.0);
    QImage edge(5, 5, QImage::Format_RGB888);
    edge.fill(Qt::black);
    edge.setPixelColor(0, 0, QColor(255, 0, 0)); // one channel: the others stay 0
    GaussianBlur(edge, 1.0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(impulse.pixelColor(x, y), QColor(centre[y][x], centre[y][x], centre[y][x]));
            const int red = x < 3 && y < 3 ? corner[y][x] : 0;
            EXPECT_EQ(edge.pixelColor(x, y), QColor(red, 0, 0));
        }
    }

    // A uniform picture stays exactly as it was, whatever the radius.
    for (double radius : {0.5, 3.0, 6.0}) {
        SCOPED_TRACE(radius);
        QImage uniform(37, 23, QImage::Format_RGB888);
        uniform.fill(QColor(200, 100, 7));
        GaussianBlur(uniform, radius);
        for (int y = 0; y < uniform.height(); ++y)
            for (int x = 0; x < uniform.width(); ++x)
                ASSERT_EQ(uniform.pixelColor(x, y), QColor(200, 100, 7)) << x << "," << y;
    }

    // Only 24-bit pictures.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8}) {
        QImage other(4, 4, format);
        other.fill(Qt::white);
        try {
            GaussianBlur(other, 1.0);
            ADD_FAILURE() << "no exception for format " << format;
        } catch (const EWOCException& e) {
            EXPECT_STREQ(e.what(), "Error");
        }
    }
}

// Any pixel of the rectangle that is not the background.
bool HasInk(const QImage& shot, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixelColor(x, y) != QColor(Qt::white))
                return true;
    return false;
}

TEST(ImageViewPaintTest, CaptionsNeedAGapOfEighteenPixels)
{
    for (const auto& [gap, caption] : {std::pair{17, false}, std::pair{18, true}}) {
        SCOPED_TRACE(gap);
        TImageView view;
        view.resize(200, 300);
        auto pictures = Pictures(1, Solid(400, 300, Qt::red), nullptr);
        view.SetImages(*pictures, true);
        view.SetShowCaptions(true);
        view.SetImageSpacingY(gap);
        const QImage shot = view.grab().toImage();
        const TImageInfo* cell = view.GetCellAt(0, 0);
        const int below = cell->PictureTop + cell->PictureHeight;
        EXPECT_EQ(HasInk(shot, QRect(cell->PictureLeft, below, cell->PictureWidth, gap)), caption);
        EXPECT_EQ(shot.pixelColor(cell->PictureLeft + 10, below - 5), QColor(Qt::red));
    }
}

TEST(ImageViewPaintTest, ShadowLiesAtItsOffsetBehindThePicture)
{
    TImageView view;
    view.resize(300, 300);
    auto pictures = Pictures(1, Solid(300, 400, Qt::green), nullptr);
    view.SetImages(*pictures, true);
    view.SetShadowEnabled(true);
    view.SetShadowColor(0);
    view.SetShadowOffsetX(5);
    view.SetShadowOffsetY(5);
    view.SetShadowBlur(0.1F); // a blur too small to soften the edge: the edge shows the offset
    QImage shot = view.grab().toImage();
    const TImageInfo* cell = view.GetCellAt(0, 0);
    const int l = cell->PictureLeft;
    const int t = cell->PictureTop;
    const int r = l + cell->PictureWidth;  // first column right of the picture
    const int b = t + cell->PictureHeight; // first row below it
    const struct {
        int x;
        int y;
        QColor colour;
    } pixels[] = {
        {l + 20, t + 20, Qt::green},                               // the picture covers its shadow
        {r + 4, b + 4, Qt::black}, {r + 5, b + 4, Qt::white}, {r + 4, b + 5, Qt::white}, // far corner
        {r + 2, t + 5, Qt::black}, {r + 2, t + 4, Qt::white},     // top edge 5 below the picture's
        {l + 5, b + 2, Qt::black}, {l + 4, b + 2, Qt::white},     // left edge 5 right of it
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(shot.pixelColor(p.x, p.y), p.colour);
    }
    // No blur, no shadow.
    view.SetShadowBlur(0);
    shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(r + 2, b + 2), QColor(Qt::white));
}

TEST(ImageViewPaintTest, TheBlurIsReusedWhileTheTemplateWidthStaysNearTheBlurredOne)
{
    // Narrow templates (below 201 pixels) are blurred again past 4 pixels of change, wide ones
    // (assembled from a blurred tile) past 19.
    const struct {
        const char* what;
        int imageSize;
        std::vector<int> widthChanges; // one zoom step each, from the size before
        std::vector<bool> blurred;
    } cases[] = {
        {"narrow", 128, {3, 1, 1, 10}, {false, false, true, true}},
        {"wide", 300, {10, 9, 1, 25}, {false, false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TImageView view;
        view.resize(900, 700);
        auto pictures = Pictures(1, Solid(400, 300, Qt::red), nullptr);
        view.SetImages(*pictures, true);
        view.SetImageSize(c.imageSize);
        view.SetShadowEnabled(true);
        view.SetShadowBlur(3);
        (void)view.grab();
        ASSERT_EQ(view.BlurredShadow().width(), c.imageSize + 20);
        int width = c.imageSize;
        for (size_t i = 0; i < c.widthChanges.size(); ++i) {
            SCOPED_TRACE(i);
            const qint64 before = view.BlurredShadow().cacheKey();
            width += c.widthChanges[i];
            view.SetZoom(double(width) / c.imageSize);
            (void)view.grab();
            EXPECT_EQ(view.BlurredShadow().cacheKey() != before, c.blurred[i]);
            if (c.blurred[i]) {
                EXPECT_EQ(view.BlurredShadow().width(), width + 20);
            }
        }
    }
}

TEST(ImageViewPaintTest, AFixedCellCropsThePictureAcrossItsLongerSide)
{
    // Four upright stripes of 100 pixels: drawn 200 x 150 into a 100 x 150 cell, only the
    // middle two show.
    QImage stripes(400, 300, QImage::Format_RGB888);
    {
        QPainter p(&stripes);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i)
            p.fillRect(i * 100, 0, 100, 300, colours[i]);
    }
    TImageView view;
    view.resize(300, 300);
    view.SetUseFixedCellSize(true);
    view.SetFixedCellWidth(100);
    view.SetFixedCellHeight(150);
    auto pictures = Pictures(1, stripes, nullptr);
    view.SetImages(*pictures, true);
    const QImage shot = view.grab().toImage();
    const TImageInfo* cell = view.GetCellAt(0, 0);
    ASSERT_EQ(cell->PictureWidth, 100);
    ASSERT_EQ(cell->PictureHeight, 150);
    const int l = cell->PictureLeft;
    const int y = cell->PictureTop + 75;
    const struct {
        int x;
        QColor colour;
    } pixels[] = {
        {l - 3, Qt::white}, {l + 3, Qt::green}, {l + 45, Qt::green}, {l + 55, Qt::blue},
        {l + 96, Qt::blue}, {l + 103, Qt::white},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.x - l);
        EXPECT_EQ(shot.pixelColor(p.x, y), p.colour);
    }
    EXPECT_EQ(shot.pixelColor(l + 50, cell->PictureTop + 153), QColor(Qt::white)); // cut below
}

TEST(ImageViewPaintTest, FramesAndRubberBandAreDrawnOverTheBuffer)
{
    TImageView view;
    view.resize(500, 200);
    auto pictures = Pictures(2, Solid(400, 300, Qt::red), nullptr);
    view.SetImages(*pictures, true);
    view.SetSelectionFrameColor(0xFF0000); // blue
    view.SetSelectionFrameWidth(1);
    view.SelectImage(1, false);
    view.RubberBandOverlay = QRect(0, 0, 6, 6);
    const QImage shot = view.grab().toImage();
    const TImageInfo* selected = view.GetCellAt(1, 0);
    // The frame is on the window, not in the buffer that the snapshot keeps.
    EXPECT_EQ(shot.pixelColor(selected->PictureLeft, selected->PictureTop + 10), QColor(Qt::blue));
    EXPECT_EQ(view.BackBuffer().pixelColor(selected->PictureLeft, selected->PictureTop + 10), QColor(Qt::red));
    const TImageInfo* other = view.GetCellAt(0, 0);
    EXPECT_EQ(shot.pixelColor(other->PictureLeft, other->PictureTop + 10), QColor(Qt::red));
    // The band's colour goes unchanged into the low bytes: 255 (red as a stored colour) is
    // blue here, blended with alpha 80 over white.
    const QColor band = shot.pixelColor(3, 3);
    EXPECT_GT(band.blue(), 250);
    EXPECT_LT(band.red(), 200);
    EXPECT_EQ(band.red(), band.green());
}

TEST(ImageViewPaintTest, TheDropMarkerStandsHalfwayInTheGapBeforeItsPicture)
{
    TImageView view;
    view.resize(400, 200);
    auto pictures = Pictures(3, Solid(400, 300, Qt::red), nullptr);
    view.SetImages(*pictures, true);
    view.SetColumnCount(2);
    view.ArrangeCells();
    int painted = 0;
    view.OnImagePaint = [&painted](TImageView*, TImageInfo*, QPainter&) { ++painted; };
    (void)view.grab();
    EXPECT_EQ(painted, 3);
    TImageInfo* second = view.GetCellAt(0, 1);
    TImageInfo* third = view.GetCellAt(1, 0);
    ASSERT_EQ(second->PictureLeft, 148); // the first cell ends at 138: a gap of 10
    for (TImageInfo* target : {second, third}) {
        view.DropMarkerCell = target;
        const QImage shot = view.grab().toImage();
        // After another cell of its row: halfway into the gap; first of its row: half a gap
        // left of the picture too (the previous cell ends beyond its left edge).
        const int x = target->PictureLeft - 5;
        const int y = target->PictureTop + 30;
        SCOPED_TRACE(x);
        EXPECT_TRUE(shot.pixelColor(x, y) == QColor(Qt::black) || shot.pixelColor(x - 1, y) == QColor(Qt::black));
        EXPECT_EQ(shot.pixelColor(x - 3, y), QColor(Qt::white));
        EXPECT_EQ(shot.pixelColor(x + 3, y), QColor(Qt::white));
    }
}

// A photo-like picture: gradients with grain, no trivial file to pack.
QImage PhotoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 9) - 4;
            image.setPixelColor(x, y, QColor(std::clamp(x * 255 / width + grain, 0, 255),
                                             std::clamp(y * 255 / height + grain, 0, 255),
                                             std::clamp(255 - (x + y) * 255 / (width + height) - grain, 0, 255)));
        }
    return image;
}

// The server's pictures of the files, 400 x 300 pixels each.
std::unique_ptr<TAbstractImageList> ServerPictures(TImageServer& server, const QStringList& files)
{
    auto list = std::make_unique<TAbstractImageList>();
    for (const QString& file : files) {
        auto picture = std::make_unique<TISImage>(&server);
        picture->SetFileName(file);
        picture->Width = 400;
        picture->Height = 300;
        list->Add(std::move(picture));
    }
    return list;
}

TEST(ImageViewPaintTest, AThumbnailKeptPackedPaintsThePictureAPlainOneDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(PhotoLike(400, 300).save(file, "JPEG", 95));
    constexpr int64_t kPixelBytes = 96 * 3 * 72;

    // The same grid over a server that keeps its thumbnails packed and over one that keeps them
    // plain; cells small enough to be painted from the thumbnails.
    QImage shots[2];
    QRect box;
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed);
        TImageServer server(false, 1000000000, false);
        TPreloadFSBMCache* small = server.GetSmallCache();
        small->SetPackSmallBitmaps(packed);
        ASSERT_EQ(server.GetCachedBitmap(file, 96).size(), QSize(96, 72)); // as the preload leaves it
        const auto pictures = ServerPictures(server, {file});
        TImageView view;
        view.resize(200, 150);
        view.SetImageSize(96);
        view.SetCellHeight(72);
        view.SetImages(*pictures, false);
        shots[packed ? 0 : 1] = view.grab().toImage();
        const TImageInfo* cell = view.GetCellAt(0, 0);
        box = QRect(cell->PictureLeft, cell->PictureTop, cell->PictureWidth, cell->PictureHeight);
        ASSERT_LE(std::max(box.width(), box.height()), 96);
        ASSERT_GT(box.width(), 60);
        ASSERT_EQ(server.GetLargeCache()->Count(), 0); // nothing but the thumbnail was drawn

        const std::vector<TCacheEntryInfo> entries = small->GetEntries();
        ASSERT_EQ(entries.size(), 1u);
        if (packed) {
            EXPECT_LT(entries[0].ByteSize, kPixelBytes / 2);
            // Painted again after a change of view: one decoded copy is kept beside the packed file.
            view.SetZoom(0.99);
            view.SetZoom(1.0);
            (void)view.grab();
            EXPECT_EQ(small->UnpackedCount(), 1);
            EXPECT_EQ(small->UnpackedBytes(), kPixelBytes);
        } else {
            EXPECT_EQ(entries[0].ByteSize, kPixelBytes);
        }
    }

    // The packing loss stays below what shows at this size; the picture is no placeholder or
    // empty box (its corners differ as the gradients do).
    const QImage& fromPacked = shots[0];
    const QImage& fromPlain = shots[1];
    int largest = 0;
    int64_t sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor p = fromPacked.pixelColor(x, y);
            const QColor q = fromPlain.pixelColor(x, y);
            for (const int d : {p.red() - q.red(), p.green() - q.green(), p.blue() - q.blue()}) {
                largest = std::max(largest, std::abs(d));
                sum += std::abs(d);
            }
        }
    EXPECT_LE(largest, 24);
    EXPECT_LE(double(sum) / (3.0 * box.width() * box.height()), 3.0);
    const QColor topLeft = fromPlain.pixelColor(box.topLeft() + QPoint(3, 3));
    const QColor bottomRight = fromPlain.pixelColor(box.bottomRight() - QPoint(3, 3));
    EXPECT_GT(bottomRight.red() - topLeft.red(), 150);
    EXPECT_GT(bottomRight.green() - topLeft.green(), 100);
}

int ShownCells(TImageView& view)
{
    int shown = 0;
    TImageInfoList& cells = view.CellList();
    for (int i = 0; i < cells.Count(); ++i)
        if (const TImageInfo* cell = cells.Get(i); cell != nullptr && cell->Visible)
            ++shown;
    return shown;
}

TEST(ImageViewPaintTest, TheCachesHoldTheScreenAGridShowsAndNoMore)
{
    constexpr int64_t kPreviewSquare = 384 * 3 * 384;
    constexpr int64_t kThumbnailSquare = 96 * 3 * 96;
    // The pictures need no files: a paint asks the caches and queues the loads, which no thread
    // serves here.
    TImageServer server(false, 1000000000, false);
    TPreloadFSBMCache* large = server.GetLargeCache();
    TPreloadFSBMCache* small = server.GetSmallCache();
    QStringList files;
    for (int i = 0; i < 800; ++i)
        files << QStringLiteral("/nowhere/%1.jpg").arg(i);
    const auto pictures = ServerPictures(server, files);
    {
        // On a page of its own: a window would be held within the screen.
        QWidget page;
        page.show();
        TImageView view(&page);
        view.SetArrangement(2); // as many columns as fit
        view.SetImages(*pictures, false);
        view.SetImageSize(128);
        view.SetCellHeight(96);
        // A large page of 128-pixel cells, each painted from a preview: more of them than the
        // budget for what no grid shows, more even than the fixed budget the previews once had
        // (its screen's loads then pushed out each other's previews over and over).
        view.resize(2600, 1600);
        view.show();
        (void)view.grab();
        const int shown = ShownCells(view);
        ASSERT_GT(shown * kPreviewSquare, int64_t(64) << 20);
        EXPECT_EQ(large->GetBudget(), shown * kPreviewSquare);
        EXPECT_EQ(small->GetUnpackedBudget(), shown * kThumbnailSquare);

        // A small window: what the screen needs is less than the budget for the rest, and
        // scrolling through the folder keeps no more than that.
        view.resize(500, 300);
        (void)view.grab();
        EXPECT_EQ(large->GetBudget(), TImageServer::kPreviewBudget);
        EXPECT_EQ(small->GetUnpackedBudget(), TImageServer::kThumbnailCopiesBudget);

        // Cells no larger than a thumbnail are painted from the thumbnails: their decoded copies
        // are kept for the screen, no previews.
        view.SetImageSize(80);
        view.SetCellHeight(60);
        view.resize(2600, 1600);
        (void)view.grab();
        const int thumbnails = ShownCells(view);
        ASSERT_GT(thumbnails * kThumbnailSquare, TImageServer::kThumbnailCopiesBudget);
        EXPECT_EQ(large->GetBudget(), TImageServer::kPreviewBudget);
        EXPECT_EQ(small->GetUnpackedBudget(), thumbnails * kThumbnailSquare);

        // A page out of sight holds nothing; shown again, it holds its screen again.
        view.SetImageSize(128);
        view.SetCellHeight(96);
        (void)view.grab();
        EXPECT_GT(large->GetBudget(), TImageServer::kPreviewBudget);
        view.hide();
        EXPECT_EQ(large->GetBudget(), TImageServer::kPreviewBudget);
        EXPECT_EQ(small->GetUnpackedBudget(), TImageServer::kThumbnailCopiesBudget);
        view.show();
        (void)view.grab();
        EXPECT_EQ(large->GetBudget(), ShownCells(view) * kPreviewSquare);
    }
    // Nor does a grid that is gone.
    EXPECT_EQ(large->GetBudget(), TImageServer::kPreviewBudget);
    EXPECT_EQ(small->GetUnpackedBudget(), TImageServer::kThumbnailCopiesBudget);
}

TEST(ImageViewPaintTest, ACellLargerThanAThumbnailShowsThePreviewsDetail)
{
    // Stripes 12 pixels apart: a 128-pixel cell shows them from the 384-pixel preview; the
    // 96-pixel thumbnail, blown up while the preview loads, has lost most of them.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("stripes.jpg"));
    QImage stripes(400, 300, QImage::Format_RGB888);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixelColor(x, y, (x / 6) % 2 == 0 ? QColor(30, 30, 30) : QColor(230, 230, 230));
    ASSERT_TRUE(stripes.save(file, "JPEG", 95));

    TImageServer server(false, 1000000000, false);
    ASSERT_EQ(server.GetCachedBitmap(file, 96).size(), QSize(96, 72));
    const auto pictures = ServerPictures(server, {file});
    TImageView view;
    view.resize(300, 200);
    view.SetImageSize(128);
    view.SetCellHeight(96);
    view.SetImages(*pictures, false);

    // The grey levels across the middle row of the cell's picture: their mean step from pixel to
    // pixel, the stripes' contrast as drawn.
    const auto contrast = [&view](const QImage& shot) {
        const TImageInfo* cell = view.GetCellAt(0, 0);
        const int y = cell->PictureTop + cell->PictureHeight / 2;
        int64_t steps = 0;
        for (int x = cell->PictureLeft + 2; x < cell->PictureLeft + cell->PictureWidth - 3; ++x)
            steps += std::abs(qGray(shot.pixel(x + 1, y)) - qGray(shot.pixel(x, y)));
        return double(steps) / (cell->PictureWidth - 5);
    };
    const double standIn = contrast(view.grab().toImage());
    ASSERT_EQ(server.GetLargeCache()->Count(), 0);
    const TImageInfo* cell = view.GetCellAt(0, 0);
    ASSERT_EQ(std::max(cell->PictureWidth, cell->PictureHeight), 128);

    ASSERT_EQ(server.GetCachedBitmap(file, 128).size(), QSize(384, 288));
    view.SetZoom(0.99); // a change of view: the cell is fetched afresh
    view.SetZoom(1.0);
    const double fromPreview = contrast(view.grab().toImage());
    // Stripes 3.84 pixels apart at the cell's size: about 200 grey levels every other pixel when
    // drawn sharp.
    EXPECT_GT(fromPreview, 60.0);
    EXPECT_GT(fromPreview, 2.0 * standIn);
}

} // namespace
} // namespace woc
