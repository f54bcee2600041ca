#include "imaging/editor/zoom_image.h"

#include "imaging/editor/ec_slider_port.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace woc {
namespace {

// --- Pure layout rules ---

TEST(ZoomImageRules, ZoomFactorTable)
{
    struct Case {
        int level, maxLevel, extra;
        float expected;
    };
    const float middle = 1.0f + 16.0f * (std::exp(-1.0f) - 0.14f) / 0.86f;
    const Case cases[] = {
        {0, 100, 16, 1.0f},   // fit
        {1, 100, 16, 1.0f},   // the exponential stays below 0.14 up to 1.7 % of the range
        {100, 100, 16, 17.0f}, // 1 + ExtraZoom at the top
        {50, 100, 16, middle},
        {20, 20, 16, 17.0f},  // the top of any range
        {0, 0, 16, 1.0f},     // no range: no zoom instead of a division by zero
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ZoomFactorOf(c.level, c.maxLevel, c.extra), c.expected, 1e-4) << c.level << "/" << c.maxLevel;
    EXPECT_GT(ZoomFactorOf(2, 100, 16), 1.0f);
    // Monotonic over the whole range.
    for (int level = 1; level <= 100; ++level)
        EXPECT_GE(ZoomFactorOf(level, 100, 16), ZoomFactorOf(level - 1, 100, 16));
}

TEST(ZoomImageRules, LayerSizeFillsHeightOrWidth)
{
    struct Case {
        QSize control;
        int imageWidth, imageHeight;
        float factor;
        QSize expected;
    };
    const Case cases[] = {
        {{500, 300}, 800, 600, 1.0f, {400, 300}}, // view relatively wider: full height
        {{400, 300}, 1000, 600, 1.0f, {400, 240}}, // picture relatively wider: full width
        {{400, 300}, 1000, 600, 2.0f, {800, 480}},
        {{400, 300}, 600, 800, 1.0f, {225, 300}}, // portrait
        {{400, 300}, 800, 600, 17.0f, {6800, 5100}},
        {{400, 300}, 800, 0, 1.0f, {}},
        {{0, 300}, 800, 600, 1.0f, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerSizeOf(c.control, c.imageWidth, c.imageHeight, c.factor), c.expected)
            << c.control.width() << "x" << c.control.height() << " " << c.imageWidth << "x" << c.imageHeight;
}

TEST(ZoomImageRules, ScrollBarsAndPositions)
{
    // Fits: no bar.
    TScrollLayout l = ScrollLayoutOf({400, 300}, {400, 300}, 15);
    EXPECT_FALSE(l.HorzBar);
    EXPECT_FALSE(l.VertBar);
    EXPECT_EQ(l.VisibleWidth, 400);
    // Taller, and just narrower than the control: the vertical bar covers part of it.
    l = ScrollLayoutOf({400, 300}, {390, 600}, 15);
    EXPECT_TRUE(l.VertBar);
    EXPECT_TRUE(l.HorzBar);
    EXPECT_EQ(l.VisibleWidth, 385);
    EXPECT_EQ(l.VisibleHeight, 285);
    // Taller and narrow enough: one bar.
    l = ScrollLayoutOf({400, 300}, {200, 600}, 15);
    EXPECT_TRUE(l.VertBar);
    EXPECT_FALSE(l.HorzBar);

    EXPECT_EQ(ScrollPositionOf(1000, 400, 0.5f), 300);
    EXPECT_EQ(ScrollPositionOf(1000, 400, 0.0f), 0);
    EXPECT_EQ(ScrollPositionOf(1000, 400, 1.0f), 600);
    EXPECT_EQ(ScrollPositionOf(300, 400, 0.5f), 0);
}

// --- The view ---

// A picture of 800 x 600 in a 400 x 300 view; the bitmap source answers with a solid colour
// and records what it was asked.
class ZoomImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zoom.resize(400, 300);
        zoom.ImageWidth = 800;
        zoom.ImageHeight = 600;
        zoom.Layer->OnGetBitmap = [this](int w, int h, const QRect& source) {
            requests.push_back({QSize(w, h), source});
            QImage image(w, h, QImage::Format_RGB32);
            image.fill(colour);
            return image;
        };
        zoom.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&zoom));
        zoom.UpdateLayout();
    }

    struct Request {
        QSize size;
        QRect source;
    };

    // The picture point (in picture pixels) in the middle of the view.
    QPointF CentrePoint() const
    {
        const double scale = static_cast<double>(zoom.Layer->width()) / zoom.ImageWidth;
        const double x = zoom.HorzPosition() + zoom.VisibleWidth() / 2.0 - (zoom.Layer->x() > 0 ? zoom.Layer->x() : 0);
        const double y = zoom.VertPosition() + zoom.VisibleHeight() / 2.0 - (zoom.Layer->y() > 0 ? zoom.Layer->y() : 0);
        return {x / scale, y / scale};
    }

    QImage Render()
    {
        return zoom.grab().toImage();
    }

    TZoomImage zoom;
    QColor colour = Qt::white;
    std::vector<Request> requests;
};

TEST_F(ZoomImageTest, FitLevelFillsTheViewWithoutScrollBars)
{
    EXPECT_EQ(zoom.ZoomLevel(), 0);
    EXPECT_EQ(zoom.Layer->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(zoom.Selection->geometry(), zoom.Layer->geometry());
    EXPECT_FALSE(zoom.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(zoom.verticalScrollBar()->isVisible());

    // A wider view: full height, centred horizontally.
    zoom.resize(500, 300);
    EXPECT_EQ(zoom.Layer->geometry(), QRect(50, 0, 400, 300));
    EXPECT_EQ(zoom.Selection->geometry(), zoom.Layer->geometry());
    EXPECT_FALSE(zoom.horizontalScrollBar()->isVisible());
}

TEST_F(ZoomImageTest, ZoomingKeepsTheCentre)
{
    zoom.SetZoomLevel(70);
    ASSERT_TRUE(zoom.horizontalScrollBar()->isVisible());
    ASSERT_TRUE(zoom.verticalScrollBar()->isVisible());
    EXPECT_EQ(zoom.Layer->size(), LayerSizeOf({400, 300}, 800, 600, ZoomFactorOf(70, 100, 16)));
    // Unscrolled zooming from fit keeps the middle of the picture in the middle.
    EXPECT_NEAR(CentrePoint().x(), 400, 1);
    EXPECT_NEAR(CentrePoint().y(), 300, 1);

    // The user scrolls; the layer follows the bars.
    zoom.horizontalScrollBar()->setValue(500);
    zoom.verticalScrollBar()->setValue(1200);
    EXPECT_EQ(zoom.Layer->pos(), QPoint(-500, -1200));
    EXPECT_EQ(zoom.Selection->pos(), zoom.Layer->pos());
    const QPointF before = CentrePoint();

    zoom.SetZoomLevel(85);
    EXPECT_NEAR(CentrePoint().x(), before.x(), 1);
    EXPECT_NEAR(CentrePoint().y(), before.y(), 1);
    zoom.SetZoomLevel(70);
    EXPECT_NEAR(CentrePoint().x(), before.x(), 1);
    EXPECT_NEAR(CentrePoint().y(), before.y(), 1);
    EXPECT_NEAR(zoom.HorzPosition(), 500, 2);
    EXPECT_NEAR(zoom.VertPosition(), 1200, 2);

    // Back to fit: no bars, centred.
    zoom.SetZoomLevel(0);
    EXPECT_EQ(zoom.Layer->geometry(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(zoom.horizontalScrollBar()->isVisible());
}

TEST_F(ZoomImageTest, ZoomingKeepsTheCentreScrolledToTheStart)
{
    zoom.SetZoomLevel(70);
    zoom.horizontalScrollBar()->setValue(0);
    zoom.verticalScrollBar()->setValue(0);
    const QPointF before = CentrePoint();
    ASSERT_LT(before.x(), 100);
    zoom.SetZoomLevel(90);
    EXPECT_NEAR(CentrePoint().x(), before.x(), 1);
    EXPECT_NEAR(CentrePoint().y(), before.y(), 1);
}

TEST_F(ZoomImageTest, LayerAsksForExactlyTheVisiblePart)
{
    colour = Qt::red;
    zoom.SetZoomLevel(60);
    zoom.horizontalScrollBar()->setValue(700);
    zoom.verticalScrollBar()->setValue(400);
    requests.clear();
    const QImage shot = Render();
    ASSERT_FALSE(requests.empty());
    const Request r = requests.back();
    const QRect visible = zoom.Layer->VisibleRect();
    EXPECT_EQ(visible.topLeft(), QPoint(700, 400));
    EXPECT_EQ(r.size, QSize(zoom.viewport()->width(), zoom.viewport()->height()));
    const double scale = static_cast<double>(zoom.Layer->width()) / 800;
    EXPECT_EQ(r.source.left(), static_cast<int>(std::nearbyint(700 / scale)));
    EXPECT_EQ(r.source.top(), static_cast<int>(std::nearbyint(400 / scale)));
    EXPECT_EQ(r.source.width(), static_cast<int>(std::nearbyint(static_cast<double>(r.size.width()) / zoom.Layer->width() * 800)));
    EXPECT_EQ(r.source.height(), static_cast<int>(std::nearbyint(static_cast<double>(r.size.height()) / zoom.Layer->height() * 600)));
    EXPECT_TRUE(zoom.Layer->Painted);
    // The bitmap lands on the visible area (the free rectangle's view has no veil).
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(zoom.viewport()->width() - 2, zoom.viewport()->height() - 2), QColor(Qt::red));
}

TEST_F(ZoomImageTest, DarkensOutsideTheCropFrameOnly)
{
    // The free rectangle (red-eye) view leaves the picture undimmed.
    EXPECT_EQ(zoom.SelectionKind(), TZoomImage::skFreeRect);
    EXPECT_FALSE(zoom.Layer->DarkenOutside());
    QImage shot = Render();
    EXPECT_EQ(shot.pixelColor(200, 5), QColor(Qt::white));

    zoom.SetSelectionKind(TZoomImage::skCropFrame);
    ASSERT_TRUE(zoom.Selection->Shown());
    EXPECT_TRUE(zoom.Layer->DarkenOutside());
    // Ratio 1.5 in a 399 x 299 area: full width, from y 16 to 282.
    const auto pair = zoom.Selection->Rect.GetCornerPair();
    ASSERT_EQ(pair[0], QPoint(0, 16));
    ASSERT_EQ(pair[1], QPoint(399, 282));
    shot = Render();
    const int veiled = 255 * (255 - 0x50) / 255;
    for (const QPoint p : {QPoint(200, 5), QPoint(200, 290), QPoint(30, 2)}) {
        const QColor c = shot.pixelColor(p);
        EXPECT_NEAR(c.red(), veiled, 2) << p.x() << "," << p.y();
        EXPECT_EQ(c.red(), c.green());
        EXPECT_EQ(c.red(), c.blue());
    }
    for (const QPoint p : {QPoint(200, 150), QPoint(100, 30), QPoint(300, 270)})
        EXPECT_EQ(shot.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();

    // No selection: no veil.
    zoom.SetSelectionKind(TZoomImage::skNone);
    EXPECT_FALSE(zoom.Selection->Shown());
    shot = Render();
    EXPECT_EQ(shot.pixelColor(200, 5), QColor(Qt::white));
}

TEST_F(ZoomImageTest, AllowCutIsFalseForAFullFrame)
{
    int changes = 0;
    zoom.OnAllowCutChanged = [&](TZoomImage&) { ++changes; };
    zoom.SetSelectionKind(TZoomImage::skCropFrame);
    EXPECT_TRUE(zoom.AllowCut());

    // A frame of the picture's own ratio, not pulled in: it covers the whole picture.
    zoom.Selection->Rect.ResetInset = 0;
    zoom.Selection->SetRatio(399.0 / 299.0);
    zoom.Selection->Reset();
    EXPECT_FALSE(zoom.AllowCut());
    EXPECT_EQ(changes, 1);

    zoom.Selection->Enlarge(-10);
    EXPECT_TRUE(zoom.AllowCut());
    EXPECT_EQ(changes, 2);

    // Dragged back out to the picture's corner (symmetric resize) it covers it again.
    const QPoint corner = zoom.Selection->Rect.Corners[0];
    QTest::mousePress(zoom.Selection, Qt::LeftButton, {}, corner);
    QTest::mouseMove(zoom.Selection, QPoint(-30, -30));
    QTest::mouseRelease(zoom.Selection, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_FALSE(zoom.AllowCut());
    EXPECT_EQ(changes, 3);
}

TEST_F(ZoomImageTest, SelectionRectInPicturePixels)
{
    zoom.SetSelectionKind(TZoomImage::skCropFrame);
    int x1, y1, x2, y2;
    zoom.GetSelectionRect(x1, y1, x2, y2);
    // Layer 400 wide for 800 picture pixels: scale 0.5.
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 32);
    EXPECT_EQ(x2, 798);
    EXPECT_EQ(y2, 564);

    // Zooming changes the layer, not the picture part the frame holds (within rounding).
    zoom.SetZoomLevel(50);
    int zx1, zy1, zx2, zy2;
    zoom.GetSelectionRect(zx1, zy1, zx2, zy2);
    EXPECT_NEAR(zx1, x1, 2);
    EXPECT_NEAR(zy1, y1, 2);
    EXPECT_NEAR(zx2, x2, 2);
    EXPECT_NEAR(zy2, y2, 2);
}

TEST_F(ZoomImageTest, NewPictureSizeResetsTheFrameRelayoutKeepsIt)
{
    zoom.SetSelectionKind(TZoomImage::skCropFrame);
    zoom.Selection->Enlarge(-60);
    zoom.Selection->MoveBy(1, -15);
    const auto moved = zoom.Selection->Rect.Corners;

    // The same picture laid out again: the frame stays.
    zoom.UpdateLayout();
    EXPECT_EQ(zoom.Selection->Rect.Corners, moved);
    // A larger view scales it with the layer.
    zoom.resize(800, 600);
    EXPECT_EQ(zoom.Layer->size(), QSize(800, 600));
    const auto scaled = zoom.Selection->Rect.Corners;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(scaled[i].x(), moved[i].x() * 799.0 / 399.0, 1);
        EXPECT_NEAR(scaled[i].y(), moved[i].y() * 599.0 / 299.0, 1);
    }

    // Another picture size: a new frame, as Reset makes it.
    zoom.ImageWidth = 600;
    zoom.ImageHeight = 800;
    zoom.UpdateLayout();
    TCalcRect fresh;
    fresh.SetBounds(QPoint(0, 0), QPoint(zoom.Layer->width() - 1, zoom.Layer->height() - 1));
    fresh.Reset();
    EXPECT_EQ(zoom.Selection->Rect.Corners, fresh.Corners);
    EXPECT_EQ(zoom.LastImageWidth, 600);
}

TEST_F(ZoomImageTest, SelectionKinds)
{
    // The view starts with the free rectangle, hidden.
    EXPECT_EQ(zoom.Selection->Mode(), TAreaSelect::smFreeRect);
    EXPECT_FALSE(zoom.Selection->Shown());
    EXPECT_FALSE(zoom.Layer->SelectionShown);

    zoom.SetSelectionKind(TZoomImage::skPresetRect);
    EXPECT_EQ(zoom.Selection->Mode(), TAreaSelect::smPresetRect);
    EXPECT_TRUE(zoom.Selection->Shown());
    EXPECT_TRUE(zoom.Layer->SelectionShown);
    // From (20, 20) to (3/4 of the width, 1/5 of the height): area 399 x 299.
    const auto pair = zoom.Selection->Rect.GetCornerPair();
    EXPECT_EQ(pair[0], QPoint(20, 20));
    EXPECT_EQ(pair[1], QPoint(299, 59));
    EXPECT_FALSE(zoom.Layer->DarkenOutside());

    zoom.SetSelectionKind(TZoomImage::skNone);
    EXPECT_EQ(zoom.Selection->Mode(), TAreaSelect::smNone);
    EXPECT_FALSE(zoom.Selection->Shown());
    EXPECT_FALSE(zoom.Layer->SelectionShown);

    zoom.SetSelectionKind(TZoomImage::skCropFrame);
    EXPECT_EQ(zoom.Selection->Mode(), TAreaSelect::smCropFrame);
    EXPECT_TRUE(zoom.Selection->Shown());
    EXPECT_TRUE(zoom.Layer->DarkenOutside());

    zoom.SetSelectionKind(TZoomImage::skFreeRect);
    EXPECT_EQ(zoom.Selection->Mode(), TAreaSelect::smFreeRect);
    EXPECT_FALSE(zoom.Selection->Shown());
    EXPECT_FALSE(zoom.Layer->DarkenOutside());
}

TEST_F(ZoomImageTest, SelectionChangesReachTheLayerAndTheOwner)
{
    int changes = 0;
    zoom.OnChange = [&](TZoomImage&) { ++changes; };
    zoom.SetSelectionKind(TZoomImage::skCropFrame);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(zoom.Layer->Corners, zoom.Selection->Rect.Corners);
    changes = 0;
    zoom.Selection->MoveBy(2, 5);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(zoom.Layer->Corners, zoom.Selection->Rect.Corners);
}

// A view whose modifier keys the test holds.
class KeyedZoomImage : public TZoomImage {
public:
    Qt::KeyboardModifiers Held;

protected:
    Qt::KeyboardModifiers PhysicalModifiers() const override { return Held; }
};

TEST(ZoomImageKeys, ModifierKeysTakeEffectDuringADrag)
{
    KeyedZoomImage zoom;
    zoom.resize(400, 300);
    zoom.ImageWidth = 800;
    zoom.ImageHeight = 600;
    zoom.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&zoom));
    zoom.UpdateLayout();
    zoom.SetSelectionKind(TZoomImage::skCropFrame);
    zoom.Selection->Enlarge(-80);
    TAreaSelect& sel = *zoom.Selection;
    const auto start = sel.Rect.Corners;
    const QPoint centre = sel.Rect.Centre;

    // Grab the top-left corner; the view takes the focus.
    const QPoint corner = sel.Rect.GetCornerPair()[0];
    int cornerIndex = 0;
    for (int i = 0; i < 4; ++i) {
        if (start[i] == corner)
            cornerIndex = i;
    }
    const QPoint opposite = start[(cornerIndex + 2) % 4];
    QTest::mousePress(&sel, Qt::LeftButton, {}, corner);
    EXPECT_TRUE(zoom.hasFocus());
    const QPoint target = corner + QPoint(-20, -12);
    QCursor::setPos(sel.mapToGlobal(target));
    if (sel.mapFromGlobal(QCursor::pos()) != target)
        GTEST_SKIP() << "the platform does not place the cursor";

    // Ctrl goes down: the key reaches the view, the selection replays the move with it:
    // resizing from the fixed opposite corner.
    zoom.Held = Qt::ControlModifier;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&zoom, &press);
    EXPECT_EQ(sel.ShiftState(), TAreaSelect::ssCtrl);
    EXPECT_TRUE(std::find(sel.Rect.Corners.begin(), sel.Rect.Corners.end(), opposite) != sel.Rect.Corners.end());
    EXPECT_NE(sel.Rect.Corners, start);
    const QPoint ctrlCentre = sel.Rect.Centre;

    // Ctrl released: the replay resizes about the centre again (through the same point, so
    // the frame stays).
    zoom.Held = {};
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, {});
    QApplication::sendEvent(&zoom, &release);
    EXPECT_EQ(sel.ShiftState(), 0);
    EXPECT_EQ(sel.Rect.Centre, ctrlCentre);
    EXPECT_NE(centre, ctrlCentre);
    QTest::mouseRelease(&sel, Qt::LeftButton, {}, target);
}

// --- Zoom slider ---

class FakeSlider : public IECSlider {
public:
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    int Min() const override { return min; }
    void SetMin(int value) override { min = value; max = std::max(max, min); }
    int Max() const override { return max; }
    void SetMax(int value) override { max = value; min = std::min(max, min); }
    int Position() const override { return position; }
    void SetPosition(int value) override
    {
        if (!enabled)
            return;
        position = std::clamp(value, min, max);
        if (onChange)
            onChange(*this);
    }
    int DefaultPosition() const override { return defaultPosition; }
    void SetDefaultPosition(int value) override { defaultPosition = value; }
    void SetToDefaultOnDblClick(bool) override {}
    void SetStyle(const QByteArray&) override {}
    void SetHint(const QString&) override {}
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    int Tag() const override { return tag; }
    void SetTag(int value) override { tag = value; }
    void SetOnChange(TChangeEvent handler) override { onChange = std::move(handler); }

    int min = 0, max = 100, position = 0, defaultPosition = 0, tag = 0, updates = 0;
    bool enabled = true;
    TChangeEvent onChange;
};

TEST_F(ZoomImageTest, ZoomSliderDrivesTheZoomLevel)
{
    FakeSlider slider;
    slider.max = 200;
    BindZoomSlider(zoom, slider);
    EXPECT_EQ(zoom.MaxZoomLevel, 200);
    slider.SetPosition(200);
    EXPECT_EQ(zoom.ZoomLevel(), 200);
    EXPECT_FLOAT_EQ(zoom.ZoomFactor(), 17.0f);
    EXPECT_EQ(zoom.Layer->size(), QSize(6800, 5100));
    slider.SetPosition(0);
    EXPECT_EQ(zoom.Layer->size(), QSize(400, 300));
}

TEST(ZoomSlider, OutlivedViewIsNotCalled)
{
    FakeSlider slider;
    {
        TZoomImage zoom;
        BindZoomSlider(zoom, slider);
    }
    slider.SetPosition(50); // must not touch the freed view
    EXPECT_EQ(slider.position, 50);
}

} // namespace
} // namespace woc
