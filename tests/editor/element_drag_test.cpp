// The frames over the designer's elements and the drag gestures on them, offscreen through real
// mouse events on the print areas: which frame an element shows, where its handles take the
// mouse and which cursor they show, the compiled-in cursor pictures, moving with the axis locks,
// snapping, the dead zone and the move into the other print area, resizing a frame that keeps its
// aspect, rotating onto a quarter turn, and the geometry hint's placement.
#include "held_keys_designer.h"
#include "common/designer_owner_fake.h"
#include "controls/base/ec_hint_window.h"
#include "controls/dragdrop/drag_cursors.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_cursors.h"
#include "editor/designer/edit_frames.h"
#include "editor/designer/element_drag.h"
#include "editor/designer/product_designer.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/image_server.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace woc {
namespace {

// ---- The cursor pictures ----

TEST(DesignerCursors, EveryIdLoadsItsOwnCompiledInPictureWithItsHotSpot)
{
    // Registering reports how many cursors it set up, which has to agree with the number of ids.
    EXPECT_EQ(RegisterDesignerCursors(), 15);
    const std::vector<int> ids = DesignerCursorIds();
    ASSERT_EQ(ids.size(), 15u);
    std::vector<QImage> seen;
    for (int id : ids) {
        SCOPED_TRACE(id);
        // The picture is read straight from its resource and serves as the reference for the
        // cursor: its pixels, and the hot spot stored in its own text entries HotSpotX and
        // HotSpotY. A new cursor picture therefore needs both entries, as a missing one reads as
        // 0.
        const QImage picture(DesignerCursorResource(id));
        ASSERT_FALSE(picture.isNull()) << "compiled in";
        const QCursor cursor = GetDragCursorShape(id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        // Both sides are brought to the same pixel format, because images of different formats can
        // compare as unequal even when they look alike.
        const QImage shown = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, picture.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(cursor.hotSpot(), QPoint(picture.text("HotSpotX").toInt(), picture.text("HotSpotY").toInt()));
        // Comparing with the pictures seen so far covers every pair once, 105 comparisons for 15
        // ids.
        for (const QImage& other : seen)
            EXPECT_NE(shown, other) << "each id has a picture of its own";
        seen.push_back(shown);
    }
    EXPECT_EQ(GetDragCursorShape(ScreenCursor::Move).hotSpot(), QPoint(16, 16));
    EXPECT_EQ(GetDragCursorShape(ScreenCursor::ArrowCopy).hotSpot(), QPoint(1, 1)) << "the arrow's tip";
    // An id without a picture yields an empty resource name, not a replacement picture.
    EXPECT_TRUE(DesignerCursorResource(28).isEmpty());
    EXPECT_TRUE(DesignerCursorResource(42).isEmpty());
    // The shapes are shared by the whole test program, so they are dropped here to give later
    // tests a clean start.
    ResetDragCursorShapes();
}

// As the program installs them: the first drag or designer area that asks gets the picture.
TEST(DesignerCursors, InstalledCursorsArriveWithTheFirstAsk)
{
    // Without this reset the picture could come from an earlier registration, and the test would
    // not show that installing alone is enough.
    ResetDragCursorShapes();
    InstallDesignerCursors();
    const QCursor move = GetDragCursorShape(ScreenCursor::Move);
    EXPECT_EQ(move.shape(), Qt::BitmapCursor);
    EXPECT_EQ(move.hotSpot(), QPoint(16, 16));
    ResetDragCursorShapes();
}

// ---- The geometry hint ----

TEST(GeometryHint, BesideThePointerUnlessThatCoversASelectedElement)
{
    struct Case {
        const char* name;
        std::vector<QRect> selected;
        QRect expected;
    };
    const QSize hint(100, 40);
    // A hint of 100 x 40 at (16, 16) covers the pixels 16 to 115 across and 16 to 55 down. A
    // selected element that begins at (115, 55) shares its last pixel and sends the hint to the
    // other side, to x 652; one that begins at (116, 56) does not. In the third case the second
    // rectangle decides, so the whole selection has to be tested and not just its first element.
    const Case cases[] = {
        {"nothing selected", {}, QRect(16, 16, 100, 40)},
        {"selection elsewhere", {QRect(300, 300, 10, 10)}, QRect(16, 16, 100, 40)},
        // 800 - (16 + 100) - 32
        {"over the selection", {QRect(300, 300, 10, 10), QRect(0, 0, 50, 50)}, QRect(652, 16, 100, 40)},
        {"touching its corner", {QRect(115, 55, 10, 10)}, QRect(652, 16, 100, 40)},
        {"just past it", {QRect(116, 56, 10, 10)}, QRect(16, 16, 100, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceGeometryHint(hint, 800, c.selected), c.expected);
    }
}

// The element stores its centre while the text gives the outer corner: 50 - 20 / 2 = 40 and 30 -
// 10 / 2 = 25. The angle is stored in radians and shown turning the other way, so a stored quarter
// turn of 90 degrees reads as 360 - 90 = 270.
TEST(GeometryHint, TextGivesTheOuterCornerAndTheAngleAsTheUserSeesIt)
{
    TPictureDef frame(nullptr);
    frame.SetRect(50, 30, 20, 10);
    const QString plain = GeometryHintText(frame, false, 1, 0, 0, 0);
    EXPECT_TRUE(plain.startsWith("Informationen:           \r\nX: 40.000000 mm\r\nY: 25.000000 mm\r\n")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("Angle: 0 °\r\nWidth: 20.000000 mm \r\nHeight: 10.000000 mm"));
    frame.Angle = std::numbers::pi / 2;
    EXPECT_TRUE(GeometryHintText(frame, false, 1, 0, 0, 0).contains("Angle: 270 °"));
    // The four numbers reach the text only in the debug form, in the order DX, DY, CopyDX, CopyDY,
    // and there the centre is printed instead of the corner.
    const QString debug = GeometryHintText(frame, true, 1.5, -2, 3, 4);
    EXPECT_TRUE(debug.startsWith("Debug:")) << debug.toStdString();
    EXPECT_TRUE(debug.contains("ClientHCenter: 50.000000\r\nClientVCenter: 30.000000\r\nDX: 1.500000\r\nDY: -2.000000"
                               "\r\nCopyDX: 3.000000\r\nCopyDY: 4.000000"));
}

// A half turn has the code 2 in either direction, -90 gives 1 and 90 gives 3; the other angles in
// the table give 0. 270 is among these although it is the same turn as -90: the function does not
// reduce its input, so callers have to pass angles between -180 and 180.
TEST(ElementDragCodes, QuarterAndHalfTurnsOnly)
{
    const std::pair<int, int32_t> cases[] = {{-90, 1}, {90, 3}, {180, 2}, {-180, 2}, {0, 0}, {45, 0}, {270, 0}};
    for (const auto& [degrees, code] : cases) {
        SCOPED_TRACE(degrees);
        EXPECT_EQ(AutoRotateCode(degrees), code);
    }
}

// ---- On the designer ----

// Records what a drag shows in its hint.
struct THintLog {
    std::vector<QString> Texts;
    std::vector<QRect> Rects;
};

// The text size is a constant, so the hint's rectangle does not depend on the fonts of the
// machine. The log is borrowed and has to outlive the window, which the drag creates and destroys.
class TRecordingHint : public IDragHintWindow {
public:
    explicit TRecordingHint(THintLog* log) : Log(log) {}
    QSize TextSize(const QString&, int) const override { return {120, 60}; }
    void ShowText(const QString& text, const QRect& globalRect) override
    {
        Log->Texts.push_back(text);
        Log->Rects.push_back(globalRect);
    }
    THintLog* Log;
};

// A designer with held keys whose drags show their hints in the log.
class TRecordingDesigner : public THeldKeysDesigner {
public:
    // Overriding the factory is enough to catch the hints, since the drags get their window from
    // it.
    TRecordingDesigner(const Qt::KeyboardModifiers& held, THintLog* log) : THeldKeysDesigner(held), Log(log) {}
    std::unique_ptr<IDragHintWindow> CreateDragHintWindow() const override { return std::make_unique<TRecordingHint>(Log); }
    THintLog* Log;
};

// Position means the centre: print area 0 is placed at 50 with a width of 100 and so covers 0 to
// 100 mm of the page, print area 1 covers 100 to 200 mm.
void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
{
    def.HCenter = hcenter;
    def.VCenter = vcenter;
    def.HSize = hsize;
    def.VSize = vsize;
}

// A page of 200 x 100 mm with two print areas side by side; print area 0 holds the frames f00,
// f01, f02 (20 x 20 mm at x 20, 50, 80, y 30) and a label, print area 1 the frame f10. The
// designer shows it at 2 pixels per millimetre.
class ElementDragTest : public ::testing::Test {
protected:
    // Builds the model first and shows it afterwards, so that the designer creates its areas from
    // a complete page.
    void SetUp() override
    {
        // Requests to turn a photo file are only noted down, so the tests need no picture on disk.
        Owner.TurnPictureFile = [this](TPictureDef* frame, int32_t code) { Rotations.push_back({frame, code}); };
        auto page = std::make_unique<TPageDef>(&Document);
        Place(*page, 100, 50, 200, 100);
        TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
        for (int a = 0; a < 2; ++a) {
            auto area = std::make_unique<TPrintDef>(raw);
            Place(*area, 50 + 100 * a, 50, 100, 100);
            TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
            const int frames = a == 0 ? 3 : 1;
            for (int i = 0; i < frames; ++i) {
                TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
                // The coordinates are those of the print area, not of the page: f10 at x 20 lies
                // 120 mm from the page's left edge. The frames are 20 mm wide at a pitch of 30 mm,
                // which leaves gaps of 10 mm.
                frame->SetRect(20 + 30 * i, 30, 20, 20);
                frame->Name = "f" + QByteArray::number(a) + QByteArray::number(i);
            }
            if (a == 0) {
                TLabelDef* label = print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1));
                label->SetRect(50, 80, 60, 10);
            }
        }
        Designer.UndoBuffer = &Buffer;
        Designer.resize(410, 240);
        Designer.show();
        Designer.SetPageDef(Page());
        // The pixel offsets in the tests rest on this scale. If the widget's size or its margins
        // change, this check fails first and explains the rest.
        ASSERT_DOUBLE_EQ(Designer.GetScale(), 2);
    }

    // The designer lets go of the page before the members are destroyed. The permission to rotate
    // is a global setting that two tests switch on, so it is switched off here even when a test
    // has stopped halfway.
    void TearDown() override
    {
        Designer.SetPageDef(nullptr);
        SetPhotoBookCanRotate(false);
        FreeServers();
    }

    TPageDef* Page() { return Document.Pages.GetItem(0); }
    TPrintDef* Print(int index) { return Page()->PrintDefs.GetItem(index); }
    // Frames and areas are looked up by index at every call, because an undo or a move into the
    // other print area can replace the objects. Both indices run in the same order, so Area(0, 1)
    // shows Frame(0, 1).
    TPictureDef* Frame(int print, int index) { return Print(print)->PictureDefs.GetItem(index); }
    TPrintArea* PrintArea(int index) { return Designer.GetPageArea()->PrintAreas()[size_t(index)].get(); }
    TGraphicArea* Area(int print, int index) { return PrintArea(print)->PictureAreas()[size_t(index)].get(); }

    // The event carries the modifiers held at the moment of sending, so a test changes them
    // between two events just by assigning Modifiers. sendEvent returns after the event has been
    // handled, and the result can be checked at once.
    void Send(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Modifiers);
        QApplication::sendEvent(widget, &event);
    }
    void Press(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton) { Send(w, QEvent::MouseButtonPress, pos, b, b); }
    // As in Qt's own events, a move names no causing button and lists the held one only in the
    // button state. That state is what tells this from Hover.
    void MoveHeld(QWidget* w, QPoint pos) { Send(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void Hover(QWidget* w, QPoint pos) { Send(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    // The released button is no longer part of the button state, so none is reported as held.
    void Release(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton)
    {
        Send(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
    }
    // Press, the steps with the button held, release at the last point.
    void Drag(QWidget* w, QPoint from, const std::vector<QPoint>& steps)
    {
        // With an empty list of steps this is a plain click. Every event goes to the widget that
        // was pressed, even when the pointer has left it, as with a real mouse grab.
        Press(w, from);
        for (const QPoint& step : steps)
            MoveHeld(w, step);
        Release(w, steps.empty() ? from : steps.back());
    }
    // The area's bounds are in pixels of its print area, so that widget gets the events.
    void Click(TGraphicArea* area, Qt::MouseButton b = Qt::LeftButton)
    {
        Press(area->GetOwnerPrintArea(), area->GetBounds().center(), b);
        Release(area->GetOwnerPrintArea(), area->GetBounds().center(), b);
    }

    // A print-area pixel of an area's edit frame that carries the handle code.
    QPoint HandlePixel(TGraphicArea* area, uint8_t code)
    {
        // An area without an edit frame, for instance one that is not selected, gives the null
        // point. The same comes back when the map lacks the code, so the tests that need a certain
        // handle check the spot with GraphicFrameAt.
        TEditFrame* frame = EditFrameOf(area);
        if (!frame)
            return {};
        const TEditFrameHitMap& map = frame->GetHitMap();
        // The middle of the code's pixels, so that a step of a few pixels stays on it.
        QPoint sum;
        int count = 0;
        for (int y = 0; y < map.Height(); ++y) {
            for (int x = 0; x < map.Width(); ++x) {
                if (map.GetHitCode(x, y) == code) {
                    sum += QPoint(x, y);
                    ++count;
                }
            }
        }
        // The map counts from the frame's own corner. Adding the frame's position turns the mean
        // of the pixels into print-area coordinates, which the mouse helpers expect.
        return count ? frame->GetBounds().topLeft() + sum / count : QPoint();
    }

    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    THintLog Hints;
    std::vector<std::pair<TPictureDef*, int32_t>> Rotations;
    TMultiPageDef Document;
    TUndoBuffer Buffer{20};
    // Declared first: the designer may report to it until it is gone.
    test::TDesignerOwnerFake Owner;
    // Its initialiser uses Modifiers and Hints, so these have to be declared above it. As the last
    // member it is also destroyed first, while the document and the undo buffer still exist.
    TRecordingDesigner Designer{Modifiers, &Hints};
};

TEST_F(ElementDragTest, FrameKindFollowsSelectionHoverAndEditingRights)
{
    TGraphicArea* area = Area(0, 1);
    Designer.SetHoverArea(area);
    ASSERT_NE(area->GetFrame(), nullptr);
    EXPECT_EQ(area->GetFrame()->GetKind(), TFrameKind::Highlight);
    // The hover area is still set at this point, so the click also shows that the edit frame takes
    // precedence over the highlight. The frame is gone only after both hover and selection have
    // been cleared.
    Click(area);
    ASSERT_NE(area->GetFrame(), nullptr);
    EXPECT_EQ(area->GetFrame()->GetKind(), TFrameKind::Edit) << "an element of a collage page";
    Designer.SetHoverArea(nullptr);
    Designer.ClearSelection();
    EXPECT_EQ(area->GetFrame(), nullptr);

    // A page with a fixed layout: selected elements get the select frame, free editing the edit one.
    Designer.SetPageDef(nullptr);
    // The layout is changed while the designer shows no page, so that setting the page again
    // builds the areas under the new rule.
    Page()->FixedLayout = true;
    Designer.SetPageDef(Page());
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free);
        // The right to edit is set before the click, since the frame is made for the selection
        // that follows.
        Designer.FreeEditing = free;
        Designer.ClearSelection();
        Click(Area(0, 0));
        ASSERT_NE(Area(0, 0)->GetFrame(), nullptr);
        EXPECT_EQ(Area(0, 0)->GetFrame()->GetKind(), free ? TFrameKind::Edit : TFrameKind::Select);
    }
}

TEST_F(ElementDragTest, EditFrameMarginAndRotationZoneAndWhatTakesTheMouse)
{
    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        SetPhotoBookCanRotate(rotate);
        Designer.ClearSelection();
        // The rotation setting changes the size of the frames, so existing ones are brought up to
        // date before the next click.
        Designer.UpdateAllFrames();
        Click(Area(0, 1));
        TEditFrame* frame = EditFrameOf(Area(0, 1));
        ASSERT_NE(frame, nullptr);
        // Room for the rotation zone widens the margin to 50 pixels; without rotation it is just
        // twice the frame width. The bounds grow by this margin on all four sides.
        EXPECT_EQ(frame->GetMargin(), rotate ? 50 : 2 * Designer.Frame_Width);
        EXPECT_EQ(frame->GetBounds(), Area(0, 1)->GetBounds().adjusted(-frame->GetMargin(), -frame->GetMargin(),
                                                                        frame->GetMargin(), frame->GetMargin()));
        bool rotationZone = false;
        // The whole map is searched for the rotate code, so a single leftover pixel would be found
        // when rotation is off.
        const TEditFrameHitMap& map = frame->GetHitMap();
        for (int y = 0; y < map.Height(); ++y)
            for (int x = 0; x < map.Width(); ++x)
                rotationZone = rotationZone || map.GetHitCode(x, y) == EditHandle::Rotate;
        EXPECT_EQ(rotationZone, rotate);

        TPrintArea* print = PrintArea(0);
        // A handle takes the mouse; the margin beside it and the element's interior let it through.
        const QPoint corner = HandlePixel(Area(0, 1), EditHandle::TopLeft);
        EXPECT_EQ(print->GraphicFrameAt(corner), frame);
        EXPECT_EQ(print->GraphicFrameAt(frame->GetBounds().topLeft() + QPoint(2, 2)), nullptr);
        EXPECT_EQ(print->GraphicFrameAt(Area(0, 1)->GetBounds().center()), nullptr);
        // In the interior the frame gives way and the element itself is hit, which is what lets a
        // press there start a move.
        EXPECT_EQ(print->GraphicChildAt(Area(0, 1)->GetBounds().center()), Area(0, 1));
        // The cached picture shows the handles where the map has them.
        const QImage& picture = frame->GetPicture();
        // Picture and hit map share the frame's size and origin, so a pixel found in one can be
        // looked up in the other: opaque on a handle, fully transparent at (2, 2).
        ASSERT_EQ(picture.size(), frame->GetBounds().size());
        EXPECT_GT(qAlpha(picture.pixel(corner - frame->GetBounds().topLeft())), 0);
        EXPECT_EQ(qAlpha(picture.pixel(2, 2)), 0);
    }
}

// Handles are named after the element's own sides, while the cursor has to show the direction on
// the screen. At 90 degrees the right handle resizes vertically, and at 45 degrees it needs the
// diagonal cursor that the top right corner has at 0 degrees.
TEST_F(ElementDragTest, HandleCursorFollowsTheElementAngle)
{
    // The comparison below is made on the pictures, so these have to be registered first.
    RegisterDesignerCursors();
    struct Case {
        double degrees;
        uint8_t handle;
        int cursor;
    };
    const Case cases[] = {
        {0, EditHandle::Right, ScreenCursor::SizeHorizontal}, {0, EditHandle::Top, ScreenCursor::SizeVertical},
        {0, EditHandle::TopRight, ScreenCursor::Size45},      {0, EditHandle::TopLeft, ScreenCursor::Size135},
        {90, EditHandle::Right, ScreenCursor::SizeVertical},  {90, EditHandle::Left, ScreenCursor::SizeVertical},
        {90, EditHandle::Top, ScreenCursor::SizeHorizontal},  {45, EditHandle::Right, ScreenCursor::Size45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " handle " << int(c.handle));
        // The table is in degrees and SetAngle takes radians. The model is changed directly, so
        // the frames are updated before the next click.
        Frame(0, 1)->SetAngle(c.degrees * std::numbers::pi / 180);
        Designer.ClearSelection();
        Designer.UpdateAllFrames();
        Click(Area(0, 1));
        ASSERT_NE(EditFrameOf(Area(0, 1)), nullptr);
        const QPoint at = HandlePixel(Area(0, 1), c.handle);
        // Moving without a button is enough: the frame notes the handle under the pointer and the
        // print area takes over its cursor.
        Hover(PrintArea(0), at);
        EXPECT_EQ(EditFrameOf(Area(0, 1))->GetHandle(), c.handle);
        // Bitmap cursors have no distinguishing shape value, so their pictures are compared.
        EXPECT_EQ(PrintArea(0)->cursor().pixmap().toImage(), GetDragCursorShape(c.cursor).pixmap().toImage());
    }
    ResetDragCursorShapes();
}

TEST_F(ElementDragTest, AxisLocksKeepOneCoordinateAndOneCommandRecordsTheMove)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool xMoves;
        bool yMoves;
    };
    const Case cases[] = {
        {Qt::NoModifier, true, true},
        {Qt::ShiftModifier, false, true},
        {Qt::ControlModifier, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        Frame(0, 1)->SetRect(50, 30, 20, 20);
        Buffer.Clear();
        Designer.ClearSelection();
        const QPoint from = Area(0, 1)->GetBounds().center();
        Press(PrintArea(0), from);
        // The key is set only after the press, because a press with Ctrl held would change the
        // selection instead of just starting a move.
        Modifiers = c.modifiers;
        // The first step of 15 pixels is 7.5 mm each way. The second makes 15 mm across and 17.5
        // mm down and is clearly past the dead zone.
        MoveHeld(PrintArea(0), from + QPoint(15, 15));
        MoveHeld(PrintArea(0), from + QPoint(30, 35));
        Release(PrintArea(0), from + QPoint(30, 35));
        Modifiers = Qt::NoModifier;
        EXPECT_EQ(Frame(0, 1)->HCenter != 50, c.xMoves) << Frame(0, 1)->HCenter;
        EXPECT_EQ(Frame(0, 1)->VCenter != 30, c.yMoves) << Frame(0, 1)->VCenter;
        // Snapping is active here, so the result is only bounded: the pointer asks for 65 and
        // 47.5, and a snap may shift that by a little. The locked coordinate has to keep its exact
        // value.
        if (c.xMoves) {
            EXPECT_GT(Frame(0, 1)->HCenter, 60);
        }
        if (c.yMoves) {
            EXPECT_GT(Frame(0, 1)->VCenter, 40);
        }
        // Two mouse moves led to one step, since a drag is recorded at its release and not along
        // the way.
        ASSERT_EQ(Buffer.GetCount(), 1);
        EXPECT_EQ(Buffer.GetUndoCaption(), "Adjust image area");
        // Moving within one print area is stored as a change of bounds, in contrast to the move
        // across, which stores the whole page.
        EXPECT_NE(dynamic_cast<TGraphicAreaBoundsChangeCommand*>(Buffer.GetCommands().GetItem(0)), nullptr)
            << "one element: its bounds";
        EXPECT_EQ(Frame(0, 1)->Backup, nullptr) << "backups freed at the release";
        Buffer.Undo();
        EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 50);
        EXPECT_DOUBLE_EQ(Frame(0, 1)->VCenter, 30);
    }
    ASSERT_FALSE(Hints.Texts.empty());
    EXPECT_TRUE(Hints.Texts.back().startsWith("Informationen:"));
}

// A changed key applies the same pointer offset again from the starting position, not from where
// the element has got to. The offset of (30, 24) pixels is 15 and 12 mm: free movement gives (65,
// 42), Shift gives (50, 42) and Ctrl gives (65, 30).
TEST_F(ElementDragTest, ModifierChangedDuringAMoveTakesEffectAtOnce)
{
    // Alt switches snapping off, which makes the exact positions predictable. It stays in the
    // flags of both calls below, as the key is still held.
    Modifiers = Qt::AltModifier;
    const QPoint from = Area(0, 1)->GetBounds().center();
    Press(PrintArea(0), from);
    MoveHeld(PrintArea(0), from + QPoint(30, 24));
    ASSERT_TRUE(Area(0, 1)->IsDragging());
    EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 65);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->VCenter, 42);
    // Shift pressed without moving: the same step again, vertical only.
    Designer.RedoDragWithModifiers(DragFlag::Shift | DragFlag::Alt);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 50);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->VCenter, 42);
    // Shift released, Ctrl pressed: horizontal only.
    Designer.RedoDragWithModifiers(DragFlag::Ctrl | DragFlag::Alt);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 65);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->VCenter, 30);
    Release(PrintArea(0), from + QPoint(30, 24));
    // Repeating the step records nothing; the single command comes from the release.
    EXPECT_EQ(Buffer.GetCount(), 1);
}

TEST_F(ElementDragTest, MoveStartsOnlyBeyondTheDeadZoneAndAPathAlongOneColumnMoves)
{
    Modifiers = Qt::AltModifier; // no snapping: the offsets stay as the pointer gives them
    const QPoint from = Area(0, 1)->GetBounds().center();
    // The frame covers 40 to 60 mm, thus the pixels 80 to 119, and QRect rounds the middle of 99.5
    // down to 99.
    ASSERT_EQ(from, QPoint(99, 59));
    Press(PrintArea(0), from);
    // 99 px is 49.5 mm (50 rounded); 116 px is 58 mm: 8 mm do not start a move.
    MoveHeld(PrintArea(0), QPoint(116, 59));
    EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 50);
    EXPECT_FALSE(Area(0, 1)->IsDragging());
    // 118 px is 59 mm: the move starts and takes the whole way from the press.
    MoveHeld(PrintArea(0), QPoint(118, 59));
    EXPECT_TRUE(Area(0, 1)->IsDragging());
    // The distance counts from the press, not from the edge of the dead zone: 118 - 99 = 19
    // pixels, or 9.5 mm.
    EXPECT_NEAR(Frame(0, 1)->HCenter, 50 + 19 / 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->VCenter, 30);
    // Straight down the press's pixel column.
    MoveHeld(PrintArea(0), QPoint(99, 99));
    Release(PrintArea(0), QPoint(99, 99));
    // Once a move has begun the dead zone no longer applies, so the element can return to its
    // starting column while moving down by 40 pixels, or 20 mm.
    EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 50);
    EXPECT_NEAR(Frame(0, 1)->VCenter, 30 + 40 / 2.0, 1e-9);
    // The area and its frame follow the element on the screen.
    EXPECT_EQ(Area(0, 1)->GetBounds(), QRect(80, 80, 40, 40));
    ASSERT_NE(EditFrameOf(Area(0, 1)), nullptr);
    const int margin = EditFrameOf(Area(0, 1))->GetMargin();
    EXPECT_EQ(EditFrameOf(Area(0, 1))->GetBounds(), QRect(80, 80, 40, 40).adjusted(-margin, -margin, margin, margin));
    EXPECT_EQ(Buffer.GetCount(), 1);
    EXPECT_FALSE(Area(0, 1)->IsDragging());
}

// The same step is made with and without Alt. Its 78 pixels are 39 mm, so the left side goes from
// 40 to 1 mm; without Alt the nearby edge pulls it on to 0.
TEST_F(ElementDragTest, AltNeitherSnapsNorShowsSnapLines)
{
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt);
        Frame(0, 1)->SetRect(50, 30, 20, 20);
        Designer.ClearSelection();
        Modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
        const QPoint from = Area(0, 1)->GetBounds().center();
        Press(PrintArea(0), from);
        // 78 px left: the left side would end 1 mm right of the print area's edge.
        MoveHeld(PrintArea(0), from - QPoint(78, 0));
        // Position and lines are read before the release, because the release clears the snap
        // lines.
        const double left = Frame(0, 1)->HCenter - 10;
        // The page may have no snap line object at all, which counts as no lines.
        const bool linesShown = Page()->SnapLines && !Page()->SnapLines->Vertical.empty();
        EXPECT_EQ(Designer.SnapLinesShown, !alt);
        Release(PrintArea(0), from - QPoint(78, 0));
        if (alt) {
            EXPECT_NEAR(left, 40 - 78 / 2.0, 1e-9);
            EXPECT_FALSE(linesShown);
        } else {
            EXPECT_NEAR(left, 0, 1e-9) << "snapped onto the print area's edge";
            EXPECT_TRUE(linesShown);
        }
        EXPECT_FALSE(Designer.SnapLinesShown);
        // After the release an absent object and an empty list are both accepted.
        EXPECT_TRUE(!Page()->SnapLines || Page()->SnapLines->Vertical.empty()) << "cleared at the release";
    }
}

// The frame of the other print area (top at 63 mm) is 1 mm from where frame f01's top lands: it
// takes the moved frame, unless the designer lets elements snap only within their own print area.
TEST_F(ElementDragTest, SnappingOnlyWithinTheOwnPrintAreaIgnoresTheOtherSidesElements)
{
    // Centre 73 less half the height of 20 puts the top at 63 mm.
    Frame(1, 0)->SetRect(20, 73, 20, 20);
    for (const bool ownOnly : {false, true}) {
        SCOPED_TRACE(ownOnly);
        Designer.SnapOnlyWithinOwnPrintDef = ownOnly;
        // The first round may have moved the frame, so both rounds start again with the top at 20
        // mm.
        Frame(0, 1)->SetRect(50, 30, 20, 20);
        Designer.ClearSelection();
        const QPoint from = Area(0, 1)->GetBounds().center();
        // 84 px down: the top from 20 mm to 62 mm.
        Drag(PrintArea(0), from, {from + QPoint(0, 40), from + QPoint(0, 84)});
        // The height stays at 20 mm during a move, so the top is the centre less 10. With the
        // restriction on, the test asks only that it is not 63, as the print area's own guides may
        // still attract the frame.
        const double top = Frame(0, 1)->VCenter - 10;
        if (ownOnly)
            EXPECT_NE(top, 63) << "the other side's frame is no guide";
        else
            EXPECT_DOUBLE_EQ(top, 63) << "snapped onto the other side's frame";
    }
}

TEST_F(ElementDragTest, MoveIntoTheOtherPrintAreaIsOneCommandAndBackHomeDropsTheCopy)
{
    // Back into its own print area before the release: the copy goes, the frame stays.
    const QPoint from = Area(0, 2)->GetBounds().center();
    // The press is at pixel 159 of a print area 200 pixels wide. Adding 40 gives 199, still
    // inside; adding 88 gives 247, in the other print area; adding 20 gives 179, back home.
    Press(PrintArea(0), from);
    MoveHeld(PrintArea(0), from + QPoint(40, 0));
    MoveHeld(PrintArea(0), from + QPoint(88, 0));
    // During the drag the copy lives in the model of the other print area, linked to the original
    // through DragSource there and DragTwin here. Both exist until the release or the way back,
    // and only the one under the pointer is visible.
    ASSERT_EQ(Print(1)->PictureDefs.Count(), 2) << "a copy in the other print area";
    EXPECT_NE(Frame(1, 1)->DragSource, nullptr);
    EXPECT_FALSE(Area(0, 2)->IsVisible()) << "the pointer is over the other print area";
    EXPECT_TRUE(Area(1, 1)->IsVisible());
    ASSERT_NE(Area(1, 1)->GetFrame(), nullptr);
    // The copy is not really selected yet, so it gets a frame kind of its own.
    EXPECT_EQ(Area(1, 1)->GetFrame()->GetKind(), TFrameKind::FakeEdit);
    EXPECT_EQ(Designer.GetCurrentPrintArea(), PrintArea(1));
    MoveHeld(PrintArea(0), from + QPoint(20, 0));
    Release(PrintArea(0), from + QPoint(20, 0));
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 3);
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 1);
    // A twin left behind would point at the removed copy.
    EXPECT_EQ(Frame(0, 2)->DragTwin, nullptr);
    EXPECT_TRUE(Area(0, 2)->IsVisible());
    // The detour leaves no trace in the buffer: what remains is an ordinary move within the print
    // area.
    ASSERT_EQ(Buffer.GetCount(), 1);
    Buffer.Clear();

    EXPECT_DOUBLE_EQ(Frame(0, 2)->HCenter, 90) << "moved by the last 20 px";

    // Released over the other print area: the frame moves across as one undoable command.
    Frame(0, 2)->SetRect(80, 30, 20, 20);
    Designer.ClearSelection();
    Press(PrintArea(0), from);
    MoveHeld(PrintArea(0), from + QPoint(88, 0));
    Release(PrintArea(0), from + QPoint(88, 0));
    // The lambda asks the document anew at every call, so it also counts correctly after undo and
    // redo.
    auto counts = [&] { return std::make_pair(Print(0)->PictureDefs.Count(), Print(1)->PictureDefs.Count()); };
    EXPECT_EQ(counts(), std::make_pair(2, 2));
    ASSERT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Adjust image area");
    EXPECT_NE(dynamic_cast<TReplacePageDefCommand*>(Buffer.GetCommands().GetItem(0)), nullptr) << "the whole page";
    EXPECT_EQ(Frame(1, 1)->DragSource, nullptr);
    // The 88 pixels are 44 mm, which makes 124 mm on the page; less the 100 mm where print area 1
    // begins, that is 24 in its own coordinates.
    EXPECT_NEAR(Frame(1, 1)->HCenter, 80 + 88 / 2.0 - 100, 1e-6) << "where the pointer took it";
    // The selection follows the frame into its new print area, so that the next action concerns
    // the moved element.
    ASSERT_EQ(Designer.Selection().size(), 1u);
    EXPECT_EQ(Designer.Selection().front(), Area(1, 1));
    EXPECT_EQ(Designer.GetCurrentPrintArea(), PrintArea(1));
    Buffer.Undo();
    EXPECT_EQ(counts(), std::make_pair(3, 1));
    EXPECT_DOUBLE_EQ(Frame(0, 2)->HCenter, 80);
    // Undo and redo are run through a second time to show that the stored page survives being
    // exchanged repeatedly.
    Buffer.Redo();
    EXPECT_EQ(counts(), std::make_pair(2, 2));
    Buffer.Undo();
    EXPECT_EQ(counts(), std::make_pair(3, 1));
    EXPECT_EQ(PrintArea(0)->PictureAreas().size(), 3u) << "the areas follow the model";
}

TEST_F(ElementDragTest, ShiftKeepsTheMoveOnItsPageHalf)
{
    // The key is held from the press on. Shift locks the horizontal direction, so the 88 pixels
    // that would otherwise cross the border have no effect and the centre stays at 80.
    Modifiers = Qt::ShiftModifier;
    const QPoint from = Area(0, 2)->GetBounds().center();
    Press(PrintArea(0), from);
    MoveHeld(PrintArea(0), from + QPoint(88, 30));
    Release(PrintArea(0), from + QPoint(88, 30));
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 1) << "no copy with Shift";
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 3);
    EXPECT_DOUBLE_EQ(Frame(0, 2)->HCenter, 80);
}

TEST_F(ElementDragTest, SideHandleOfAFrameWithFixedRatioKeepsTheAspect)
{
    Modifiers = Qt::AltModifier;
    for (const bool fixedRatio : {false, true}) {
        SCOPED_TRACE(fixedRatio);
        Frame(0, 0)->SetRect(20, 30, 20, 20);
        // With 0 the ratio is free. With 10000 this square frame has to stay square, so its height
        // follows the width.
        Frame(0, 0)->FixedImageRatio = fixedRatio ? 10000 : 0;
        Designer.ClearSelection();
        Click(Area(0, 0));
        const QPoint handle = HandlePixel(Area(0, 0), EditHandle::Right);
        ASSERT_NE(PrintArea(0)->GraphicFrameAt(handle), nullptr);
        Drag(PrintArea(0), handle, {handle + QPoint(11, 0), handle + QPoint(22, 0)});
        // The pointer pulls the side out by 22 pixels, or 11 mm. The bound of 25 is well below the
        // result and leaves room for where exactly the handle was gripped.
        const double width = Frame(0, 0)->GetHSize();
        const double height = Frame(0, 0)->GetVSize();
        EXPECT_GT(width, 25);
        // Only the width is dragged in both cases; without a ratio the height must keep its exact
        // 20.
        if (fixedRatio) {
            EXPECT_NEAR(width / height, 1, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(height, 20);
        }
        EXPECT_EQ(Buffer.GetUndoCaption(), "Adjust image area");
    }
}

TEST_F(ElementDragTest, RotationOntoAQuarterTurnTurnsThePhotoFileWhenTheUserSaysYes)
{
    SetPhotoBookCanRotate(true);
    struct Case {
        int pointerDx; // pixels from the centre, on the centre's row
        int answer;
        double angle; // after the release
        int32_t code;
    };
    // The answer 6 turns the file, so the frame goes back to angle 0 and the request carries the
    // code for the turn: 3 for +90, 1 for -90, as in AutoRotateCode. The answer 7 leaves the file
    // alone, and the frame keeps its angle of a quarter turn.
    const Case cases[] = {
        {-60, 6, 0, 3}, // left of the centre: a quarter turn counter-clockwise, +90 degrees
        {60, 6, 0, 1},
        {-60, 7, std::numbers::pi / 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointerDx << " answer " << c.answer);
        TPictureDef* frame = Frame(0, 1);
        frame->SetAngle(0);
        // The question concerns a photo file, so the frame gets one that counts as valid; it does
        // not have to exist, as the owner only records the request.
        frame->Photo->Valid = true;
        frame->Photo->File = "photo.jpg";
        Rotations.clear();
        int asked = 0;
        Designer.SetOwner(&Owner);
        Owner.TurnFilesAnswer = [&] {
            ++asked;
            return c.answer;
        };
        Designer.ClearSelection();
        Click(Area(0, 1));
        const QPoint handle = HandlePixel(Area(0, 1), EditHandle::Rotate);
        ASSERT_NE(PrintArea(0)->GraphicFrameAt(handle), nullptr);
        const QPoint centre(100, 60); // (50, 30) mm
        // The pointer goes round the centre, first above it and then onto its row. Exactly on that
        // row the angle is a full quarter turn, and the release there asks the question once.
        Drag(PrintArea(0), handle, {centre + QPoint(c.pointerDx / 2, -40), centre + QPoint(c.pointerDx, 0)});
        EXPECT_EQ(asked, 1);
        EXPECT_NEAR(frame->Angle, c.angle, 1e-9);
        if (c.code) {
            ASSERT_EQ(Rotations.size(), 1u);
            EXPECT_EQ(Rotations.front(), std::make_pair(frame, c.code));
        } else {
            EXPECT_TRUE(Rotations.empty());
        }
    }
    // A rotation that ends where it began asks nothing.
    int asked = 0;
    // The callbacks of the loop refer to its own counter, which is gone by now, so a new counter
    // and a new callback are set.
    Designer.SetOwner(&Owner);
    Owner.TurnFilesAnswer = [&] {
        ++asked;
        return 6;
    };
    // The angle is a quarter turn from the start, which shows that the question depends on a
    // change and not merely on the final angle.
    Frame(0, 1)->SetAngle(std::numbers::pi / 2);
    Designer.ClearSelection();
    Designer.UpdateAllFrames();
    Click(Area(0, 1));
    const QPoint handle = HandlePixel(Area(0, 1), EditHandle::Rotate);
    // The pointer leaves the handle by 20 pixels and returns to the very same spot, so a real
    // rotation takes place but adds up to nothing.
    Drag(PrintArea(0), handle, {handle + QPoint(0, 20), handle});
    EXPECT_EQ(asked, 0);
}

TEST_F(ElementDragTest, ClickOnAHandleSelectsItsElementAloneAndARightClickKeepsTheSelection)
{
    Click(Area(0, 0));
    // Ctrl adds the second element to the selection; without it the click would leave just one.
    Modifiers = Qt::ControlModifier;
    Click(Area(0, 1));
    Modifiers = Qt::NoModifier;
    ASSERT_EQ(Designer.Selection().size(), 2u);

    // A right click inside the multi-selection keeps it.
    Click(Area(0, 0), Qt::RightButton);
    EXPECT_EQ(Designer.Selection().size(), 2u);

    // The handle belongs to one of the two selected elements. Pressing it reduces the selection to
    // that element, and without movement neither the size nor the undo buffer changes.
    const QPoint handle = HandlePixel(Area(0, 1), EditHandle::BottomRight);
    ASSERT_NE(PrintArea(0)->GraphicFrameAt(handle), nullptr);
    Press(PrintArea(0), handle);
    Release(PrintArea(0), handle);
    ASSERT_EQ(Designer.Selection().size(), 1u);
    EXPECT_EQ(Designer.Selection().front(), Area(0, 1));
    EXPECT_DOUBLE_EQ(Frame(0, 1)->GetHSize(), 20) << "nothing changed";
    EXPECT_EQ(Buffer.GetCount(), 0);
}

TEST(DragHintWindowTest, TheGeometryHintShowsInTheStyledHintWindowSizedToItsWidestLine)
{
    // The designer is a temporary that is gone after this line, so the window must not depend on
    // it.
    std::unique_ptr<IDragHintWindow> hint = TProductDesigner().CreateDragHintWindow();
    const QString text = QStringLiteral("L: 10.0 mm\nT: 2.5 mm\nWidth: 120.0 mm");
    // The width of 20 is far less than the lines need, and the result still follows the widest
    // line.
    const QSize size = hint->TextSize(text, 20); // lines are never wrapped
    // This window is never shown; it supplies the font metrics that the real hint uses.
    TECHintWindow probe;
    const QFontMetrics metrics = probe.fontMetrics();
    // Three lines at the line spacing, with 6 pixels added in each direction.
    EXPECT_EQ(size, QSize(MaxLineTextWidth(metrics, text) + 6, 3 * metrics.lineSpacing() + 6));

    hint->ShowText(text, QRect(QPoint(40, 50), size));
    TECHintWindow* shown = nullptr;
    // The interface does not expose its widget, so the window is looked up among the application's
    // top-level widgets. The check for visibility leaves out the probe.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TECHintWindow*>(widget); window && window->isVisible())
            shown = window;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->HintText(), text);
    EXPECT_EQ(shown->geometry(), QRect(QPoint(40, 50), size));
    // Destroying the hint has to remove its widget at once and not just hide it, so the search
    // afterwards ignores visibility and excludes the probe by its address.
    hint.reset();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != &probe) {
            EXPECT_EQ(dynamic_cast<TECHintWindow*>(widget), nullptr); // the drag's window goes with it
        }
    }
}

} // namespace
} // namespace woc
