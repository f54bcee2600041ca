// The drag controller with real (offscreen) mouse and key events: a drag from one widget to
// another, keys during the drag, Escape, and a cancel that hands the capture on.
#include "controls/dragdrop/drag_controller.h"
#include "controls/dragdrop/drag_cursors.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/server/photo_file_data.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace woc {
namespace {

QStringList g_log; // what every party saw, in order

QString Name(const QWidget* w)
{
    return w ? w->objectName() : QStringLiteral("none");
}

// Starts a drag from its press, with the object the test makes.
class TSource : public QWidget, public IDragSource {
public:
    using QWidget::QWidget;
    std::function<std::unique_ptr<TDragObject>(QWidget*)> MakeObject;
    void EndDrag(QWidget* target, const QPoint&) override { g_log << "end " + Name(target); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            TDragController::Instance().BeginDrag(MakeObject(this), e->globalPosition().toPoint(), false, 5);
    }
};

class TTarget : public QWidget, public IDragTarget {
public:
    using QWidget::QWidget;
    std::function<void(TDragState)> OnOver;
    std::function<void()> OnDrop;
    QList<intptr_t> Keys; // wParam of every 1180

    void DragOver(TDragObject*, const QPoint& pos, TDragState state, bool& accept) override
    {
        const char* names[] = {"enter", "leave", "move"};
        g_log << QStringLiteral("%1 %2 %3,%4").arg(QLatin1String(names[int(state)]), Name(this)).arg(pos.x()).arg(pos.y());
        accept = true;
        if (OnOver)
            OnOver(state);
    }
    void DragDrop(TDragObject*, const QPoint& pos) override
    {
        g_log << QStringLiteral("drop %1 %2,%3").arg(Name(this)).arg(pos.x()).arg(pos.y());
        if (OnDrop)
            OnDrop();
    }

protected:
    bool event(QEvent* e) override
    {
        if (TWOCMessage* m = AsWOCMessage(e, kDragKeyMessage)) {
            Keys << m->WParam;
            return true;
        }
        return QWidget::event(e);
    }
};

// Answers the copy cursor where accepted.
class TCopyDrag : public TDragObject {
public:
    using TDragObject::TDragObject;
    int GetDragCursor(bool accepted, int, int) override { return accepted ? kCopyScreenCursor : kNoDropScreenCursor; }
};

class TMouseCatcher : public QWidget {
public:
    using QWidget::QWidget;
    int Moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++Moves; }
};

class DragControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        ResetDragCursorShapes();
        window.resize(600, 200);
        source = new TSource(&window);
        source->setObjectName("Source");
        source->setGeometry(0, 0, 200, 200);
        source->MakeObject = [](QWidget* s) { return std::make_unique<TCopyDrag>(s); };
        target = new TTarget(&window);
        target->setObjectName("Target");
        target->setGeometry(200, 0, 200, 200);
        catcher = new TMouseCatcher(&window);
        catcher->setObjectName("Catcher");
        catcher->setGeometry(400, 0, 200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        if (TDragController::Instance().IsActive())
            TDragController::Instance().CancelDrag();
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Presses on the source and drags onto the target (at 50,60 in its coordinates).
    void DragOntoTarget()
    {
        QTest::mousePress(source, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(source, QPoint(12, 11)); // below the threshold: no drag yet
        ASSERT_FALSE(TDragController::Instance().IsDragging());
        QTest::mouseMove(source, QPoint(100, 10));
        EXPECT_EQ(TDragController::Instance().GetCursorId(), kNoDropScreenCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
        QTest::mouseMove(target, QPoint(50, 60));
        if (!TDragController::Instance().IsDragging())
            return; // the target ended it
        EXPECT_EQ(TDragController::Instance().GetCursorId(), kCopyScreenCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragCopyCursor);
    }

    QWidget window;
    TSource* source = nullptr;
    TTarget* target = nullptr;
    TMouseCatcher* catcher = nullptr;
};

TEST_F(DragControllerTest, PressMoveReleaseGivesDragOverDropAndEndInOrder)
{
    DragOntoTarget();
    QTest::mouseMove(target, QPoint(70, 60));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(70, 60));
    EXPECT_EQ(g_log, QStringList({"enter Target 50,60", "move Target 70,60", "drop Target 70,60", "end Target"}));
    EXPECT_FALSE(TDragController::Instance().IsActive());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A page that takes a layout builds its areas anew: the one the drop landed on is gone when the
// source hears of the drop.
TEST_F(DragControllerTest, ATargetTheDropDestroysEndsTheDragWithoutIt)
{
    target->OnDrop = [this] { delete target; };
    DragOntoTarget();
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(50, 60));
    target = nullptr;
    EXPECT_EQ(g_log, QStringList({"enter Target 50,60", "drop Target 50,60", "end none"}));
    EXPECT_FALSE(TDragController::Instance().IsActive());
}

TEST_F(DragControllerTest, LeavingTheTargetAndReleasingElsewhereDropsNothing)
{
    DragOntoTarget();
    QTest::mouseMove(catcher, QPoint(10, 10));
    EXPECT_EQ(TDragController::Instance().GetCursorId(), kNoDropScreenCursor);
    QTest::mouseRelease(catcher, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(g_log, QStringList({"enter Target 50,60", "leave Target 210,10", "end none"}));
    EXPECT_EQ(catcher->Moves, 0); // the drag had the mouse
}

TEST_F(DragControllerTest, SpaceDownAndTheRightButtonReachThePhotoDragTargetAs1180)
{
    source->MakeObject = [](QWidget* s) {
        auto photos = std::make_unique<TPhotoFileDragObject>(s);
        photos->AlwaysCopyCursor = true;
        return photos;
    };
    DragOntoTarget();
    QTest::keyClick(catcher, Qt::Key_Space); // whoever has the focus: the drag takes the keys
    QTest::keyClick(catcher, Qt::Key_Down);
    QTest::mousePress(target, Qt::RightButton, {}, QPoint(50, 60));
    QTest::mouseRelease(target, Qt::RightButton, {}, QPoint(50, 60));
    EXPECT_EQ(target->Keys, QList<intptr_t>({32, 40, 40}));
    EXPECT_TRUE(TDragController::Instance().IsDragging()); // the right button does not drop
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(g_log.last(), "end Target");
}

TEST_F(DragControllerTest, EscapeEndsTheDragWithNoTarget)
{
    DragOntoTarget();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(TDragController::Instance().IsActive());
    EXPECT_EQ(g_log, QStringList({"enter Target 50,60", "leave Target 50,60", "end none"}));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(g_log.size(), 3); // nothing more after the drag ended
}

TEST_F(DragControllerTest, ACancelHandsTheCaptureToTheGivenControl)
{
    target->OnOver = [this](TDragState state) {
        if (state == TDragState::Enter)
            TDragController::Instance().CancelDrag(catcher);
    };
    DragOntoTarget();
    EXPECT_FALSE(TDragController::Instance().IsActive());
    EXPECT_EQ(QWidget::mouseGrabber(), catcher);
    EXPECT_EQ(g_log, QStringList({"enter Target 50,60", "leave Target 50,60", "end none"}));
    // Through the window, as the system delivers it: over the target, but the catcher has the mouse.
    QTest::mouseMove(window.windowHandle(), QPoint(260, 60));
    EXPECT_EQ(catcher->Moves, 1);
    catcher->releaseMouse();
}

} // namespace
} // namespace woc
