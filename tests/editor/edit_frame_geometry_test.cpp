// Edit frame geometry without a window: resize cursors over angles and handles, the margin, the
// hit map of a 100×60 element upright and turned, and the quarter-turn codes of pictures.
#include "editor/designer/edit_frame_geometry.h"
#include "editor/designer/rotation_codes.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace woc {
namespace {

constexpr double Deg = std::numbers::pi / 180.0;

TEST(RotationCodes, DirectionGivesClockwiseQuarterTurns)
{
    const struct {
        int32_t Direction;
        int32_t Code;
    } cases[] = {{0, 1}, {1, 3}, {2, 2}, {3, 2}, {7, 2}, {255, 2}, {256, 2}, {-1, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(RotationCodeForDirection(c.Direction), c.Code) << c.Direction;
}

TEST(EditFrameCursors, ResizeCursorFollowsTheElementAngle)
{
    using namespace EditHandle;
    using namespace ScreenCursor;
    const struct {
        double AngleDeg;
        uint8_t Handle;
        int Cursor;
    } cases[] = {
        {0, Left, SizeHorizontal},     {0, Right, SizeHorizontal},   {0, Top, SizeVertical},
        {0, Bottom, SizeVertical},     {0, TopLeft, Size135},        {0, BottomRight, Size135},
        {0, TopRight, Size45},         {0, BottomLeft, Size45},
        // A quarter turn either way makes the side handles vertical.
        {90, Left, SizeVertical},      {90, Right, SizeVertical},    {90, Top, SizeHorizontal},
        {90, TopLeft, Size45},         {90, TopRight, Size135},      {-90, Left, SizeVertical},
        {-90, TopRight, Size135},      {-90, TopLeft, Size45},
        // Eighths of a half turn in between, and whole turns wrap.
        {22.5, Left, Size22},          {67.5, Left, Size67},         {112.5, Left, Size112},
        {157.5, Left, Size157},        {-22.5, Left, Size157},       {180, Left, SizeHorizontal},
        {360, Top, SizeVertical},      {-720 + 45, Left, Size45},    {10, Left, SizeHorizontal},
        {12, Left, Size22},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CursorForHandle(c.Handle, c.AngleDeg * Deg, false), c.Cursor)
            << c.AngleDeg << " deg, handle " << int(c.Handle);
}

TEST(EditFrameCursors, MoveRotateAndOtherCodes)
{
    const struct {
        uint8_t Code;
        bool FixedPos;
        int Cursor;
    } cases[] = {
        {EditHandle::Move, false, ScreenCursor::Move},
        {7, false, ScreenCursor::Move},
        {EditHandle::Move, true, -1},  // a fixed element keeps its cursor
        {EditHandle::Rotate, true, ScreenCursor::Rotate},
        {EditHandle::Outside, false, DefaultCursorId},
        {EditHandle::Margin, false, DefaultCursorId},
        {EditHandle::Interior, false, DefaultCursorId},
        {17, false, DefaultCursorId},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CursorForHandle(c.Code, 0.3, c.FixedPos), c.Cursor) << int(c.Code);
}

TEST(EditFrameGeometry, MarginLeavesRoomForTheRotationHandle)
{
    EXPECT_EQ(EditFrameMargin(8, false), 16);
    EXPECT_EQ(EditFrameMargin(8, true), 50);
    EXPECT_EQ(EditFrameMargin(30, true), 60);
    EXPECT_EQ(EditFrameMargin(30, false), 60);
}

// An element of w × h pixels turned about its centre; the frame is its bounding box grown by the
// margin, so turned corners stay inside.
struct TFrameCase {
    TFrameCorners Corners;
    QSize Size;
    QPointF Ux;  // unit vectors along the element's own axes
    QPointF Uy;
};

TFrameCase MakeFrame(double w, double h, double angleDeg, int margin)
{
    const double a = angleDeg * Deg;
    TFrameCase f;
    f.Ux = QPointF(std::cos(a), std::sin(a));
    f.Uy = QPointF(-std::sin(a), std::cos(a));
    const double boxW = std::ceil(w * std::abs(std::cos(a)) + h * std::abs(std::sin(a)));
    const double boxH = std::ceil(w * std::abs(std::sin(a)) + h * std::abs(std::cos(a)));
    const QPointF centre(margin + boxW / 2, margin + boxH / 2);
    const QPointF offsets[] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    for (int i = 0; i < 4; ++i)
        f.Corners.Points[i] = centre + f.Ux * offsets[i].x() + f.Uy * offsets[i].y();
    f.Corners.Angle = a;
    f.Size = QSize(int(boxW) + 2 * margin, int(boxH) + 2 * margin);
    return f;
}

uint8_t CodeAt(const TEditFrameHitMap& map, QPointF p)
{
    return map.GetHitCode(int(std::floor(p.x())), int(std::floor(p.y())));
}

std::set<uint8_t> CodesIn(const TEditFrameHitMap& map)
{
    std::set<uint8_t> codes;
    for (int y = 1; y < map.Height(); ++y)
        for (int x = 1; x < map.Width(); ++x)
            codes.insert(map.GetHitCode(x, y));
    return codes;
}

class EditFrameHitMapTest : public ::testing::TestWithParam<double> {};

TEST_P(EditFrameHitMapTest, HandlesSitOnCornersAndSides)
{
    const int w = 8;
    for (const bool canRotate : {false, true}) {
        SCOPED_TRACE(canRotate ? "rotation allowed" : "no rotation");
        const int margin = EditFrameMargin(w, canRotate);
        const TFrameCase f = MakeFrame(100, 60, GetParam(), margin);
        const TEditFrameHitMap map = BuildEditFrameHitMap(f.Corners, f.Size, w, canRotate);
        ASSERT_EQ(map.Width(), f.Size.width());
        ASSERT_EQ(map.Height(), f.Size.height());
        const auto& p = f.Corners.Points;
        const struct {
            uint8_t Code;
            QPointF Centre;
        } handles[] = {
            {EditHandle::TopLeft, p[0]},           {EditHandle::TopRight, p[1]},
            {EditHandle::BottomRight, p[2]},       {EditHandle::BottomLeft, p[3]},
            {EditHandle::Left, (p[0] + p[3]) / 2}, {EditHandle::Right, (p[1] + p[2]) / 2},
            {EditHandle::Top, (p[0] + p[1]) / 2},  {EditHandle::Bottom, (p[2] + p[3]) / 2},
        };
        for (const auto& h : handles) {
            // The centre and points well inside the square, in the element's axes.
            for (const QPointF d : {QPointF(0, 0), QPointF(2.5, 2.5), QPointF(-2.5, 2.5),
                                    QPointF(2.5, -2.5), QPointF(-2.5, -2.5)}) {
                const QPointF at = h.Centre + f.Ux * d.x() + f.Uy * d.y();
                EXPECT_EQ(CodeAt(map, at), h.Code) << int(h.Code) << " at " << d.x() << "," << d.y();
                EXPECT_TRUE(map.CatchesMouse(int(std::floor(at.x())), int(std::floor(at.y()))));
            }
        }
        const QPointF centre = (p[0] + p[2]) / 2;
        EXPECT_EQ(CodeAt(map, centre), EditHandle::Interior);
        EXPECT_FALSE(map.CatchesMouse(int(centre.x()), int(centre.y())));
        // Half way into the margin beside the left side: falls through.
        const QPointF beside = (p[0] + p[3]) / 2 - f.Ux * 12 + f.Uy * 15;
        EXPECT_EQ(CodeAt(map, beside), EditHandle::Margin);
        EXPECT_FALSE(map.CatchesMouse(int(beside.x()), int(beside.y())));

        for (int x = -1; x <= map.Width(); ++x) {
            EXPECT_EQ(map.GetHitCode(x, 0), EditHandle::Outside);
            EXPECT_EQ(map.GetHitCode(x, map.Height()), EditHandle::Outside);
        }
        for (int y = -1; y <= map.Height(); ++y) {
            EXPECT_EQ(map.GetHitCode(0, y), EditHandle::Outside);
            EXPECT_EQ(map.GetHitCode(map.Width(), y), EditHandle::Outside);
        }

        const std::set<uint8_t> codes = CodesIn(map);
        EXPECT_EQ(codes.count(EditHandle::Rotate), canRotate ? 1U : 0U);
        EXPECT_EQ(codes.count(EditHandle::Move), 0U);
        if (canRotate) {
            const QPointF rc = RotationHandleCentre(f.Corners, w);
            EXPECT_EQ(CodeAt(map, rc), EditHandle::Rotate);
            // Beyond the top side in the element's upward direction.
            const QPointF topMiddle = (p[0] + p[1]) / 2;
            EXPECT_NEAR(QPointF::dotProduct(rc - topMiddle, -f.Uy), 24.0, 1e-9);
        }
    }
}

TEST_P(EditFrameHitMapTest, SideBeatsCornerAndRotationBeatsBoth)
{
    // Handles wider than half the element, so that the squares overlap.
    const int w = 48;
    const int margin = EditFrameMargin(w, true);
    const TFrameCase f = MakeFrame(40, 60, GetParam(), margin);
    const TEditFrameHitMap map = BuildEditFrameHitMap(f.Corners, f.Size, w, true);
    const auto& p = f.Corners.Points;
    const QPointF topMiddle = (p[0] + p[1]) / 2;
    // In element axes from the top side's middle: the top-left square spans x -44..4 and
    // y -24..24, the left square x -44..4 and y 6..54, the top square x and y -24..24, the
    // rotation square x -24..24 and y -68..-20.
    const auto at = [&](double x, double y) { return CodeAt(map, topMiddle + f.Ux * x + f.Uy * y); };
    EXPECT_EQ(at(-30, -10), EditHandle::TopLeft);
    EXPECT_EQ(at(-30, 3), EditHandle::TopLeft);
    EXPECT_EQ(at(-30, 15), EditHandle::Left);  // left over top-left
    EXPECT_EQ(at(-10, -10), EditHandle::Top);  // top over top-left
    EXPECT_EQ(at(-10, -22), EditHandle::Rotate);  // rotation over top and top-left
    EXPECT_EQ(at(10, -22), EditHandle::Rotate);   // rotation over top and top-right
    EXPECT_EQ(at(30, 15), EditHandle::Right);
    EXPECT_EQ(at(0, -40), EditHandle::Rotate);
}

INSTANTIATE_TEST_SUITE_P(Angles, EditFrameHitMapTest, ::testing::Values(0.0, 30.0));

TEST_P(EditFrameHitMapTest, PictureShowsHandlesWhereTheHitMapHasThem)
{
    const int w = 8;
    const QColor border(0, 0, 255);
    const QColor corner(255, 0, 0);
    for (const bool canRotate : {false, true}) {
        SCOPED_TRACE(canRotate ? "rotation allowed" : "no rotation");
        const TFrameCase f = MakeFrame(100, 60, GetParam(), EditFrameMargin(w, canRotate));
        const QImage picture = PaintEditFramePicture(f.Corners, f.Size, w, canRotate, border, corner);
        const TEditFrameHitMap map = BuildEditFrameHitMap(f.Corners, f.Size, w, canRotate);
        ASSERT_EQ(picture.size(), f.Size);
        const auto colourAt = [&](QPointF p) {
            return picture.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
        };
        const auto& p = f.Corners.Points;
        for (const QPointF h : {p[0], p[1], p[2], p[3], (p[0] + p[3]) / 2, (p[1] + p[2]) / 2,
                                (p[0] + p[1]) / 2, (p[2] + p[3]) / 2}) {
            EXPECT_EQ(colourAt(h), corner);
            EXPECT_GT(map.GetHitCode(int(std::floor(h.x())), int(std::floor(h.y()))), 7);
        }
        // The interior is left clear for the element below; so is the frame's corner.
        EXPECT_EQ(colourAt((p[0] + p[2]) / 2).alpha(), 0);
        EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0);
        // The rotation handle and its stalk exist only when the element may be turned.
        const QPointF stalk = (p[0] + p[1]) / 2 - f.Uy * 10;
        int stalkAlpha = 0;
        for (int dx = -1; dx <= 1; ++dx)
            stalkAlpha = std::max(stalkAlpha, colourAt(stalk + QPointF(dx, 0)).alpha());
        EXPECT_EQ(stalkAlpha > 0, canRotate);
        EXPECT_EQ(colourAt(RotationHandleCentre(f.Corners, w)) == corner, canRotate);
    }
}

TEST(SelectFrame, CornerTrianglesShrinkWithSmallElements)
{
    const struct {
        double AngleDeg;
        double Width;
        double Height;
        int FrameWidth;
        QPointF LegX;  // top-left triangle's leg along the element's x axis
        QPointF LegY;
    } cases[] = {
        {0, 100, 60, 8, {8, 0}, {0, 8}},
        {0, 10, 60, 8, {5, 0}, {0, 5}},   // half the width
        {0, 100, 6, 8, {3, 0}, {0, 3}},   // half the height
        {90, 100, 60, 8, {0, 8}, {-8, 0}},
        {30, 100, 60, 8, {7, 4}, {-4, 7}},  // rounded to whole pixels
    };
    for (const auto& c : cases) {
        const TFrameCase f = MakeFrame(c.Width, c.Height, c.AngleDeg, 0);
        const auto triangles = SelectFrameTriangles(f.Corners, c.FrameWidth, c.Width, c.Height);
        const auto& p = f.Corners.Points;
        SCOPED_TRACE(c.AngleDeg);
        EXPECT_EQ(triangles[0], QPolygonF({p[0], p[0] + c.LegX, p[0] + c.LegY}));
        EXPECT_EQ(triangles[1], QPolygonF({p[1], p[1] + c.LegY, p[1] - c.LegX}));
        EXPECT_EQ(triangles[2], QPolygonF({p[2], p[2] - c.LegX, p[2] - c.LegY}));
        EXPECT_EQ(triangles[3], QPolygonF({p[3], p[3] - c.LegY, p[3] + c.LegX}));
    }
}

TEST(SelectFrame, PaintsCornersAndOutline)
{
    const TFrameCase f = MakeFrame(100, 60, 0, 10);
    QImage image(f.Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PaintSelectFrame(painter, f.Corners, 8, 100, 60, QColor(0, 0, 255), QColor(255, 0, 0));
    }
    EXPECT_EQ(image.pixelColor(12, 12), QColor(255, 0, 0));    // inside the top-left triangle
    EXPECT_EQ(image.pixelColor(60, 10), QColor(0, 0, 255));    // on the top side
    EXPECT_EQ(image.pixelColor(60, 40).alpha(), 0);            // interior stays clear
    EXPECT_EQ(image.pixelColor(107, 67), QColor(255, 0, 0));   // inside the bottom-right one
}

TEST(EditFrameGeometry, EmptyFrameHasNoHits)
{
    const TEditFrameHitMap map = BuildEditFrameHitMap(TFrameCorners{}, QSize(0, 5), 8, true);
    EXPECT_EQ(map.Width(), 0);
    EXPECT_EQ(map.GetHitCode(1, 1), EditHandle::Outside);
}

}  // namespace
}  // namespace woc
