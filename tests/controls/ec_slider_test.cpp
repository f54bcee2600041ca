// Sliders: thumb placement and track clicks as tables, bounds and the disabled slider, a drag
// past the end, the zoom scale against a fake view, and the editor finding the slider.
#include "controls/base/ec_slider.h"

#include "skin_fixture.h"

#include <QApplication>
#include <QMouseEvent>

#include <vector>

namespace woc::test {
namespace {

class TFakeZoomView : public QObject, public IECZoomView {
    Q_OBJECT
    Q_INTERFACES(woc::IECZoomView)

public:
    void SetZoom(double zoom) override { Zooms.push_back(zoom); }
    std::vector<double> Zooms;
};

// The thumb travels the track's length less its own, 200 - 30 = 170, so position 50 of 0 to 100
// lands at 85. Across the track the half is dropped: (41 - 30) / 2 gives 5, plus the track's y of
// 2 makes 7. With min equal to max there is no range to divide by, and the thumb stays at the
// start.
TEST(Sliders, ThumbPlaceBothWays)
{
    struct Case {
        const char* name;
        QRect track;
        int min, max, position;
        QPoint place;
    } cases[] = {
        {"horizontal start", {0, 0, 200, 30}, 0, 100, 0, {0, 0}},
        {"horizontal middle", {0, 0, 200, 30}, 0, 100, 50, {85, 0}},
        {"horizontal end", {0, 0, 200, 30}, 0, 100, 100, {170, 0}},
        {"horizontal centred across", {4, 2, 200, 41}, 0, 100, 100, {174, 7}},
        {"half rounds down to even", {0, 0, 40, 30}, 0, 4, 1, {2, 0}},
        {"half rounds up to even", {0, 0, 40, 30}, 0, 4, 3, {8, 0}},
        {"vertical middle", {0, 0, 30, 200}, 0, 100, 50, {0, 85}},
        {"vertical centred across", {0, 0, 41, 200}, -10, 10, 10, {5, 170}},
        {"min equals max", {0, 0, 200, 30}, 5, 5, 5, {0, 0}},
        {"min equals max vertical", {3, 3, 30, 200}, 7, 7, 7, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbPlace(c.track, QSize(30, 30), c.min, c.max, c.position), c.place);
    }
}

// A click counts as the thumb's leading edge, not its centre: x 95 on a track starting at 10 is 85
// of 170, so 50. Clicks outside are held at the bounds. A thumb as long as the track has no way to
// travel, hence no position at all rather than 0.
TEST(Sliders, TrackClicksGiveThePosition)
{
    struct Case {
        const char* name;
        QRect track;
        QPoint at;
        std::optional<int> position;
    } cases[] = {
        {"left of the track", {10, 0, 200, 30}, {5, 10}, 0},
        {"right of the track", {10, 0, 200, 30}, {210, 10}, 100},
        {"on the track", {10, 0, 200, 30}, {95, 10}, 50},
        {"vertical", {0, 0, 30, 130}, {10, 50}, 50},
        {"track as long as the thumb", {0, 0, 30, 30}, {10, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackClickPosition(c.track, QSize(30, 30), 0, 100, c.at), c.position);
    }
}

// The numbers follow zoom = 5/3 * e^(position / 100): -70 gives 1.66667 * 0.49659 = 0.82764.
TEST(Sliders, ZoomFollowsThePositionExponentially)
{
    // Declared before the slider, so the slider is destroyed first and leaves its parent; the
    // other way round the form would delete an object on the stack.
    QWidget form;
    TECZoomSlider slider(&form);
    EXPECT_EQ(slider.Min(), -170);
    EXPECT_EQ(slider.Max(), 60);
    EXPECT_EQ(slider.Position(), -70);
    auto view = std::make_unique<TFakeZoomView>();
    slider.SetImageViewer(view.get());
    ASSERT_EQ(view->Zooms.size(), 1u);
    EXPECT_NEAR(view->Zooms.back(), 0.82764, 5e-6);
    struct Case {
        int position;
        double zoom;
    } cases[] = {{-170, 0.30447}, {0, 1.66667}, {60, 3.03686}, {-70, 0.82764}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        slider.SetPosition(c.position);
        EXPECT_NEAR(view->Zooms.back(), c.zoom, 5e-6);
    }
    // One call came from SetImageViewer and one from each of the four positions.
    EXPECT_EQ(view->Zooms.size(), 5u);
    view.reset(); // the slider forgets a destroyed view
    EXPECT_EQ(slider.ImageViewer(), nullptr);
    slider.SetPosition(10);
    EXPECT_EQ(slider.Position(), 10);
}

TEST(Sliders, BoundsClampAndADisabledSliderKeepsItsPosition)
{
    QWidget form;
    TECSlider slider(&form);
    int changes = 0;
    slider.SetOnChange([&](IECSlider&) { ++changes; });
    slider.SetPosition(80);
    EXPECT_EQ(changes, 1);
    // The minimum of 90 carries the position up from 80; the maximum of 50 then pulls down both
    // the minimum and the position. Each call reports one change, which makes 3.
    slider.SetMin(90);
    EXPECT_EQ(slider.Max(), 100);
    EXPECT_EQ(slider.Position(), 90);
    slider.SetMax(50);
    EXPECT_EQ(slider.Min(), 50);
    EXPECT_EQ(slider.Position(), 50);
    EXPECT_EQ(changes, 3);

    slider.SetMin(0);
    slider.SetMax(100);
    slider.setEnabled(false);
    EXPECT_FALSE(slider.Thumb()->isEnabled());
    slider.SetPosition(10);
    EXPECT_EQ(slider.Position(), 50);
    slider.SetMax(20); // the position is not clamped again while disabled
    EXPECT_EQ(slider.Position(), 50);
}

TEST(Sliders, WithoutAParentThereIsNoThumb)
{
    TECSlider slider;
    EXPECT_EQ(slider.Thumb(), nullptr);
    EXPECT_FALSE(slider.ChangePosition(40, true));
    slider.SetPosition(40);
    EXPECT_EQ(slider.Position(), 0);
}

TEST(Sliders, ThumbsHaveUniqueNames)
{
    QWidget form;
    TECSlider a(&form), b(&form);
    EXPECT_TRUE(a.Thumb()->objectName().startsWith(QLatin1String("Btn")));
    EXPECT_NE(a.Thumb()->objectName(), b.Thumb()->objectName());
}

TEST(Sliders, TheEditorFindsTheSliderByItsInterface)
{
    QWidget form;
    QObject* slider = new TECSlider(&form);
    IECSlider* found = qobject_cast<IECSlider*>(slider);
    ASSERT_NE(found, nullptr);
    found->SetPosition(30);
    EXPECT_EQ(static_cast<TECSlider*>(slider)->Position(), 30);
}

// Delivers the event directly and at once, with `at` in the widget's own coordinates. `buttons`
// are those held after the event, so a release passes none.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class SliderSkin : public SkinTest {};

TEST_F(SliderSkin, DraggingPastTheEndGivesMaxAndTheThumbStaysOnTheTrack)
{
    ReadSheet(R"(<button style="Thumb" minimum_width="30" minimum_height="30"/>)");
    QWidget form;
    form.resize(300, 100);
    auto* slider = new TECSlider(&form);
    slider->setGeometry(0, 0, 200, 30);
    slider->SetButtonStyle("Thumb");
    form.show();
    TECSlideButton* thumb = slider->Thumb();
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->pos(), QPoint(0, 0));
    SendMouse(thumb, QEvent::MouseMove, {15, 15}, Qt::NoButton);
    SendMouse(thumb, QEvent::MouseButtonPress, {15, 15}, Qt::LeftButton);
    ASSERT_TRUE(thumb->Dragging());
    // The thumb is still at 0, so this is a shift of 385 from the press at 15; it is held at 200 -
    // 30 = 170.
    SendMouse(thumb, QEvent::MouseMove, {400, 15}, Qt::LeftButton);
    EXPECT_EQ(thumb->x(), 170);
    EXPECT_EQ(slider->Position(), 0); // the position arrives as a posted message
    QCoreApplication::sendPostedEvents(slider);
    EXPECT_EQ(slider->Position(), 100);
    // The thumb now sits at 170, so the same point of the form is 230 in its coordinates.
    SendMouse(thumb, QEvent::MouseButtonRelease, {400 - 170, 15}, Qt::NoButton);
    EXPECT_FALSE(thumb->Dragging());
    EXPECT_EQ(thumb->pos(), QPoint(170, 0));
}

TEST_F(SliderSkin, DoubleClickOnTheThumbResetsOnlyWhenAsked)
{
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset);
        QWidget form;
        TECSlider slider(&form);
        slider.SetDefaultPosition(25);
        slider.SetToDefaultOnDblClick(reset);
        slider.SetPosition(70);
        // Unlike the drag, the reset has to be done when the event returns: no posted messages are
        // sent before the check.
        SendMouse(slider.Thumb(), QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton);
        EXPECT_EQ(slider.Position(), reset ? 25 : 70);
    }
}

} // namespace
} // namespace woc::test

#include "ec_slider_test.moc"
