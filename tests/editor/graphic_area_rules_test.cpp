// The graphic area's decisions: pixel hits of a turned element, the frame choice, when a press
// becomes a move, which presses keep a multi-selection, and the element's cursor.
#include "editor/designer/edit_frame_geometry.h"
#include "editor/designer/graphic_area_rules.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <numbers>

namespace woc {
namespace {

// Turns area millimetres into the local coordinates of an element of `size` turned by
// `angleDeg` (clockwise on screen) about its centre.
std::function<QPointF(QPointF)> TurnedAbout(QSizeF size, double angleDeg)
{
    // The sign is reversed because a point of the area has to be turned back into the element's
    // own frame. For a 10×10 element at 90 degrees, (5, 2) lies (0, -3) from the centre, turns to
    // (-3, 0) and ends at (2, 5), in the left half.
    const double a = -angleDeg * std::numbers::pi / 180.0;
    const QPointF centre(size.width() / 2, size.height() / 2);
    // Captures by copy: the function is called after `a` and `centre` have gone out of scope.
    return [=](QPointF p) {
        const QPointF d = p - centre;
        return centre + QPointF(d.x() * std::cos(a) - d.y() * std::sin(a),
                                d.x() * std::sin(a) + d.y() * std::cos(a));
    };
}

// 10×10 pixels, the left half opaque, the right half transparent.
QImage HalfOpaque(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the right half must be cleared explicitly; the loop
    // below writes only columns 0 to size / 2 - 1.
    image.fill(Qt::transparent);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size / 2; ++x)
            image.setPixelColor(x, y, QColor(10, 20, 30, 255));
    return image;
}

TEST(GraphicAreaHit, TransparentPixelsOfATurnedElementLetThrough)
{
    const QSizeF size(10, 10);
    const struct {
        double Scale;
        double AngleDeg;
        QPoint At;
        bool Hit;
    } cases[] = {
        {1, 0, {2, 5}, true},     {1, 0, {7, 5}, false},   {1, 0, {5, 2}, false},
        // A quarter turn brings the opaque half to the top.
        {1, 90, {5, 2}, true},    {1, 90, {2, 5}, false},  {1, 90, {5, 8}, false},
        {1, -90, {5, 8}, true},   {1, -90, {5, 2}, false},
        // At twice the scale the image is 20×20.
        {2, 0, {4, 10}, true},    {2, 0, {14, 10}, false}, {2, 90, {10, 4}, true},
        // Outside the rectangle nothing hits.
        {1, 0, {-1, 5}, false},   {1, 0, {2, 10}, false},
    };
    // `At` is in pixels and `size` in millimetres, so the image has 10 × Scale pixels a side and
    // is drawn unturned; the angle enters only through the function. Row {2, 90, {10, 4}}: (10, 4)
    // pixels are (5, 2) mm, which turn back to (2, 5) mm, pixel (4, 10) in the opaque half.
    for (const auto& c : cases) {
        const QImage image = HalfOpaque(int(10 * c.Scale));
        EXPECT_EQ(PixelHit(c.At, c.Scale, size, TurnedAbout(size, c.AngleDeg), image), c.Hit)
            << "scale " << c.Scale << ", " << c.AngleDeg << " deg at " << c.At.x() << "," << c.At.y();
    }
}

TEST(GraphicAreaHit, SinglePixelImageHitsEverywhereInside)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    const QSizeF size(10, 6);
    const auto toLocal = TurnedAbout(size, 0);
    // The pixel is fully transparent and still hits, so for a 1×1 image only the rectangle counts,
    // not the alpha value.
    for (const QPoint p : {QPoint(0, 0), QPoint(9, 5), QPoint(5, 3), QPoint(9, 0)})
        EXPECT_TRUE(PixelHit(p, 1, size, toLocal, pixel)) << p.x() << "," << p.y();
    // The right and bottom edges are exclusive: x = 9 and y = 5 still hit on the 10×6 element, x =
    // 10 and y = 6 do not.
    for (const QPoint p : {QPoint(10, 0), QPoint(0, 6), QPoint(-1, 3)})
        EXPECT_FALSE(PixelHit(p, 1, size, toLocal, pixel)) << p.x() << "," << p.y();
    // No image rendered yet, or no scale: nothing hits.
    EXPECT_FALSE(PixelHit({5, 3}, 1, size, toLocal, QImage()));
    EXPECT_FALSE(PixelHit({5, 3}, 0, size, toLocal, pixel));
}

TEST(GraphicAreaFrames, ChoiceOverSelectionHoverAndPage)
{
    using K = TFrameKind;
    // Builds a choice from the defaults, so a row names just the flags it sets and the rest stay
    // as in the "nothing" row.
    const auto make = [](auto change) {
        TFrameChoice c;
        change(c);
        return c;
    };
    // Neighbouring rows show which flag wins. FixedPos takes a selected collage element from Edit
    // down to Select but has no effect under FreeEditing. Selected beats MovingCopy, and
    // MovingCopy beats Hovered. A running snap drag suppresses the highlight.
    const struct {
        const char* Name;
        TFrameChoice Choice;
        TFrameKind Kind;
    } cases[] = {
        {"nothing", {}, K::None},
        {"selected, plain page", make([](TFrameChoice& c) { c.Selected = true; }), K::Select},
        {"selected collage element", make([](TFrameChoice& c) { c.Selected = c.CollageElement = true; }), K::Edit},
        {"selected collage element fixed in place",
         make([](TFrameChoice& c) { c.Selected = c.CollageElement = c.FixedPos = true; }), K::Select},
        {"selected in free editing, fixed in place",
         make([](TFrameChoice& c) { c.Selected = c.FreeEditing = c.FixedPos = true; }), K::Edit},
        {"moving copy", make([](TFrameChoice& c) { c.MovingCopy = c.Hovered = true; }), K::FakeEdit},
        {"selected moving copy", make([](TFrameChoice& c) { c.MovingCopy = c.Selected = true; }), K::Select},
        {"hovered", make([](TFrameChoice& c) { c.Hovered = true; }), K::Highlight},
        {"hovered during a snapping drag", make([](TFrameChoice& c) { c.Hovered = c.SnapDragRunning = true; }), K::None},
        {"hidden on the page",
         make([](TFrameChoice& c) { c.HideFramesOnPage = c.Selected = c.FreeEditing = true; }), K::None},
        {"hidden on the page, label in free editing",
         make([](TFrameChoice& c) { c.HideFramesOnPage = c.Selected = c.FreeEditing = c.IsLabel = true; }), K::Edit},
        {"hidden on the page, label in free editing without border colour",
         make([](TFrameChoice& c) {
             // Differs from the row before only in BorderColorNone, which cancels the exception
             // for labels in free editing, so HideFramesOnPage gives None again.
             c.HideFramesOnPage = c.Selected = c.FreeEditing = c.IsLabel = c.BorderColorNone = true;
         }),
         K::None},
        {"hidden on the page, label not in free editing",
         make([](TFrameChoice& c) { c.HideFramesOnPage = c.Hovered = c.IsLabel = true; }), K::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFrameKind(c.Choice), c.Kind) << c.Name;
}

TEST(GraphicAreaMouse, MoveStartsBeyondEightRoundedMillimetres)
{
    // Each coordinate is rounded before the difference is taken, and the move needs more than 8 on
    // one axis. 10.4 to 18.6 becomes 10 to 19, which is 9 and starts although the real distance is
    // 8.2; 10.6 to 18.6 becomes 11 to 19, which is 8 and does not. The axes are not combined: (18,
    // 18) is over 11 mm away on the diagonal and still no move.
    const struct {
        QPointF Press;
        QPointF Pointer;
        bool Starts;
    } cases[] = {
        {{10, 10}, {10, 10}, false},    {{10, 10}, {18, 10}, false},    {{10, 10}, {18.4, 10}, false},
        {{10, 10}, {18.6, 10}, true},   {{10, 10}, {19, 10}, true},     {{10, 10}, {2, 10}, false},
        {{10, 10}, {1, 10}, true},      {{10, 10}, {10, 18}, false},    {{10, 10}, {10, 19}, true},
        {{10, 10}, {10, 1.6}, false},   {{10, 10}, {10, 1.4}, true},    {{10, 10}, {18, 18}, false},
        {{10.4, 10}, {18.6, 10}, true}, {{10.6, 10}, {18.6, 10}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveStarts(c.Press, c.Pointer), c.Starts)
            << c.Press.x() << "," << c.Press.y() << " -> " << c.Pointer.x() << "," << c.Pointer.y();
}

TEST(GraphicAreaMouse, PressesThatKeepAMultiSelection)
{
    // A press keeps the selection only on an element that is already selected, and then unless
    // Ctrl is held with a button other than the right one. The right button keeps it with or
    // without Ctrl.
    const struct {
        bool Selected;
        bool Ctrl;
        bool Right;
        bool Keeps;
    } cases[] = {
        {true, false, false, true},  {true, false, true, true},   {true, true, true, true},
        {true, true, false, false},  {false, false, true, false}, {false, false, false, false},
        {false, true, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PressKeepsSelection(c.Selected, c.Ctrl, c.Right), c.Keeps)
            << c.Selected << c.Ctrl << c.Right;
}

TEST(GraphicAreaMouse, CursorOverTheElement)
{
    // Stands for the cursor the caller passes in; rows expecting it show that AreaCursor hands its
    // argument back when neither the move cursor nor the arrow applies.
    constexpr int picture = 77;
    // Fixed is the strongest flag and gives the arrow even on a selected element. Otherwise
    // Selected gives the move cursor, unless FixedPos is set or the page has a fixed layout
    // without free editing.
    const struct {
        TCursorChoice Choice;
        int Cursor;
    } cases[] = {
        {{}, picture},
        {{.Selected = true}, ScreenCursor::Move},
        {{.Selected = true, .FixedPos = true}, picture},
        {{.Selected = true, .FixedLayoutPage = true}, picture},
        {{.Selected = true, .FixedLayoutPage = true, .FreeEditing = true}, ScreenCursor::Move},
        {{.Fixed = true}, ArrowCursorId},
        {{.Selected = true, .FixedPos = true, .Fixed = true}, ArrowCursorId},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaCursor(c.Choice, picture), c.Cursor);
}

}  // namespace
}  // namespace woc
