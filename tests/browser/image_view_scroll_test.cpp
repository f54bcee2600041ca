/*
 * These tests check how a scrolling picture grid keeps its offsets, its own scroll bar state and
 * the platform QScrollBar in step. Each test builds a view through MakeView, moves it by drag,
 * delta, zoom, new content, bar action or resize, then reads the positions back. The pictures
 * supply only a name and a size, so the expected numbers come from layout alone. Several tests
 * build on the offset left by the step before, so their statements can't be reordered.
 */
#include "browser/grid/image_view.h"
#include "imaging/server/abstract_image.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Every bitmap request answers with a null QImage; the fixed 400 x 300 size is all the layout
// gets. Clone passes on only the name, because the constructor sets the size again.
class Picture : public TAbstractImage {
public:
    explicit Picture(const QString& name) : Name(name)
    {
        Width = 400;
        Height = 300;
    }
    QImage GetBitmap(int32_t) override { return {}; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override { return {}; }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    std::unique_ptr<TAbstractImage> Clone() const override { return std::make_unique<Picture>(Name); }
    QImage LoadFittedBitmap(int, int) override { return {}; }
    QString GetName() const override { return Name; }
    QString Name;
};

// A shown view in arrangement 2 with `count` landscape pictures.
std::unique_ptr<TImageView> MakeView(int width, int height, int count)
{
    auto view = std::make_unique<TImageView>();
    view->resize(width, height);
    TAbstractImageList pictures;
    for (int i = 0; i < count; ++i)
        pictures.Add(std::make_unique<Picture>(QStringLiteral("/p/%1.jpg").arg(i)));
    // The list dies with this function, so the view has to take the pictures over here.
    view->SetImages(pictures, true);
    view->SetArrangement(2);
    // A child widget reports isVisible() only when its parent is shown, so the bar checks need
    // this.
    view->show();
    return view;
}

TEST(ImageViewScrollTest, AutoScrollForDragNearTheEdges)
{
    auto view = MakeView(300, 300, 60);
    auto* horz = view->findChild<QScrollBar*>(QStringLiteral("HorzScrollBar"));
    auto* vert = view->findChild<QScrollBar*>(QStringLiteral("VertScrollBar"));
    ASSERT_TRUE(vert->isVisible());
    ASSERT_FALSE(horz->isVisible());
    const int page = 300; // the client height
    // Starting from 1000, y 3 pages up to 700, y 10 and 14 step to 992, y 20 and 285 stay put, y
    // 290 steps to 1008 and y 297 pages down to 1300.
    const struct {
        int y;
        int move;
    } cases[] = {{3, -page}, {10, -8}, {14, -8}, {20, 0}, {285, 0}, {290, 8}, {297, page}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        // Starting afresh stops the moves adding up, and 1000 leaves room for a whole page either
        // way.
        view->ScrollTo(0, 1000);
        ASSERT_EQ(view->VertOffset(), 1000);
        view->AutoScrollForDrag(150, c.y);
        EXPECT_EQ(view->VertOffset(), 1000 + c.move);
        EXPECT_EQ(view->VertScrollBar().Position(), view->VertOffset());
        EXPECT_EQ(vert->value(), view->VertOffset());
    }
}

TEST(ImageViewScrollTest, ScrollingIsHeldInsideTheContentAndPaintsFastUntilIdle)
{
    auto view = MakeView(300, 300, 60);
    const int bottom = view->GetContentHeight() - view->height();
    const struct {
        int delta;
        // The deltas are cumulative: -50 is held at 0, 120 is taken whole, the huge one stops at
        // the bottom, and -20 counts from there.
        int offset;
    } moves[] = {{-50, 0}, {120, 120}, {1000000, bottom}, {-20, bottom - 20}};
    view->ScrollTo(0, 0);
    for (const auto& m : moves) {
        SCOPED_TRACE(m.delta);
        view->ScrollVertBy(m.delta);
        EXPECT_EQ(view->VertOffset(), m.offset);
        EXPECT_EQ(view->VertScrollBar().Position(), m.offset);
    }
    EXPECT_TRUE(view->FastQuality());
    view->repaint();
    // The idle pass after the fast paint (a few passes: pending paints come first).
    for (int pass = 0; pass < 5 && view->FastQuality(); ++pass)
        QCoreApplication::processEvents();
    EXPECT_FALSE(view->FastQuality());

    // ScrollTo keeps one gap below the last row in reach.
    view->ScrollTo(-5, 1000000);
    EXPECT_EQ(view->HorzOffset(), 0);
    EXPECT_EQ(view->VertOffset(), bottom + 10);
}

TEST(ImageViewScrollTest, BarsFollowTheOffsetsThatZoomAndNewContentSet)
{
    auto view = MakeView(300, 300, 60);
    auto* vert = view->findChild<QScrollBar*>(QStringLiteral("VertScrollBar"));
    view->ScrollTo(0, 1000);
    view->SetZoom(0.5);
    EXPECT_LT(view->VertOffset(), 1000);
    EXPECT_EQ(view->VertScrollBar().Position(), view->VertOffset());
    EXPECT_EQ(vert->value(), view->VertOffset());
    // A line down goes on from where the content is.
    const int before = view->VertOffset();
    // The step starts from the bar's own value, so a bar still at 1000 would send the content to
    // 1008.
    vert->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->VertOffset(), before + 8);

    TAbstractImageList fewer;
    fewer.Add(std::make_unique<Picture>(QStringLiteral("/q/0.jpg")));
    view->SetImages(fewer, true);
    EXPECT_EQ(view->VertOffset(), 0);
    EXPECT_EQ(view->VertScrollBar().Position(), 0);
    EXPECT_FALSE(vert->isVisible());
}

TEST(ImageViewScrollTest, ThePlatformBarMovesTheContentOnReleaseUnlessTracking)
{
    auto view = MakeView(300, 300, 60);
    auto* vert = view->findChild<QScrollBar*>(QStringLiteral("VertScrollBar"));
    vert->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->VertOffset(), 8);
    vert->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->VertOffset(), 8 + 300);

    for (bool tracking : {false, true}) {
        SCOPED_TRACE(tracking);
        // The first pass ends at 400; without this reset the tracking pass would succeed without
        // any movement.
        view->ScrollTo(0, 0);
        view->VertScrollBar().Tracking = tracking;
        vert->setSliderDown(true);
        vert->setSliderPosition(400);
        EXPECT_EQ(view->VertOffset(), tracking ? 400 : 0);
        vert->setSliderDown(false);
        EXPECT_EQ(view->VertOffset(), 400);
    }
}

TEST(ImageViewScrollTest, AShrinkingResizeInArrangementTwoPullsThePositionsBack)
{
    // One column gives 30 rows; four columns need only 8, so the old end offset lies past the new
    // content.
    auto view = MakeView(300, 400, 30);
    view->ScrollTo(0, 1000000);
    const int before = view->VertOffset();
    ASSERT_GT(before, 0);
    // Four columns instead of one: the content shrinks to a quarter.
    view->resize(600, 400);
    TGraphScrollBar& bar = view->VertScrollBar();
    EXPECT_LT(view->VertOffset(), before);
    EXPECT_EQ(bar.Position(), view->VertOffset());
    // The position marks the top of the visible page, so position plus page may not exceed the
    // range.
    EXPECT_LE(bar.Position() + bar.PageIncrement(), bar.GetRange());
    EXPECT_LE(view->VertOffset() + view->height(), view->GetContentHeight() + 10);
    EXPECT_EQ(view->HorzOffset(), 0);
}

} // namespace
} // namespace woc
