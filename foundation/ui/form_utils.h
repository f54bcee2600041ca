#pragma once
// Helpers that windows need without knowing the main window: the dialog with custom buttons
// that the main window implements, copying controls, centring a panel's content, key and focus
// helpers, automatic tab orders and a sliding animation of controls driven by self-posted
// messages (1325). The progress records are in foundation/messages/progress.h, below the
// workers that post them; this header includes it for the windows that show them.

#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/progress.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QKeyEvent;
class QObject;
class QWidget;

namespace woc {

// ---- Dialog with custom buttons ------------------------------------------------------------

struct TCustomButtonRec {
    QByteArray Caption;
    int32_t Result = 0;
};
using TCustomButtonRecArray = std::vector<TCustomButtonRec>;

// The further arguments of the message dialog, passed through unchanged. Buttons are the
// values of the message-dialog button kinds (Yes, No, OK ...), DlgType the dialog type,
// DefaultButton the button kind pressed by Enter.
struct TCustomButtonDlgArgs {
    QByteArray Caption;
    std::vector<TAppMsgDlgBtn> Buttons;
    int DlgType = 0;
    std::optional<TAppMsgDlgBtn> DefaultButton;
};

using TCustomButtonDlgHandler = std::function<int(QObject* caller, const QByteArray& text,
                                                  const TCustomButtonDlgArgs& args,
                                                  const TCustomButtonRecArray& customButtons)>;

// Installs the main window's dialog. When `mainWindow` is given and later destroyed, the
// handler is no longer called.
void SetCustomButtonDlgHandler(TCustomButtonDlgHandler handler, QObject* mainWindow);
// The handler's result, 0 without a handler.
int ShowCustomButtonDlg(QObject* caller, const QByteArray& text, const TCustomButtonDlgArgs& args,
                        const TCustomButtonRecArray& customButtons);

// ---- Controls ------------------------------------------------------------------------------

// A control's tag (the integer property "Tag"; 0 when it has none).
int GetControlTag(const QObject* control);
void SetControlTag(QObject* control, int tag);

// Makes widgets of a class that has no invokable constructor copyable by CloneComponent.
// Classes with a Q_INVOKABLE (QWidget* parent) constructor need no registration; the common
// Qt widgets are registered already.
using TWidgetFactory = std::function<QWidget*(QWidget* parent)>;
void RegisterCloneableClass(const QMetaObject& metaObject, TWidgetFactory factory);

// A new widget of the same class under `newParent` with the stored properties, dynamic
// properties, name, hint and state copied (children are not copied). nullptr when the class
// cannot be made.
QWidget* CloneComponent(QWidget* component, QWidget* newParent);
// Copies the control under its own parent, moves the copy to top 10000 (out of view) and
// copies its child controls into the copy, recursively, skipping sub-components.
QWidget* CloneControlTree(QWidget* control);

QWidget* GetTopParentControl(QWidget* control);
// The control itself or its nearest parent of the class (inheritance counts); nullptr when none.
QWidget* FindParentOfClass(QWidget* control, const QMetaObject& metaObject);
template <class T>
T* FindParentOfClass(QWidget* control)
{
    return static_cast<T*>(FindParentOfClass(control, T::staticMetaObject));
}

// Union of the bounds of the visible child controls, the left edge moved left by leftMargin
// and the top edge up by topMargin; all 0 without visible children.
QRect GetChildControlsBounds(QWidget* control, int leftMargin, int topMargin);
// Moves every child control so that `bounds` is centred in the panel (each axis optional;
// `topReserve` pixels at the bottom are not counted vertically).
void CenterChildControls(QWidget* panel, int topReserve, bool centerHorizontally, const QRect& bounds,
                         bool centerVertically);
void CenterPanelContents(QWidget* panel, int leftMargin, int topMargin);

// Keeps backspace (8), Ctrl+V (22) and the digits; any other key becomes 0 (suppressed).
char16_t FilterDigitKey(char16_t key);
// For keyPressEvent: true when the key event must be suppressed by the digit filter
// (keys without text, such as the arrows, pass).
bool IsKeySuppressedByDigitFilter(const QKeyEvent* event);

// Gives the control the focus when it and all its parents are visible and enabled.
void FocusControlIfShowing(QWidget* control);

// The first child control (in child order, depth first when recursive) whose tag is `tag`
// and whose class is exactly `metaObject`.
QWidget* FindControlByTagAndClass(QWidget* control, int tag, const QMetaObject& metaObject, bool recursive);

// ---- Tab orders ----------------------------------------------------------------------------

// One control as the tab-order operations see it. Right and bottom of Bounds are exclusive
// edges (left + width).
struct TTabOrderItem {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool TabStop = true;
    int TabOrder = 0;
    QWidget* Control = nullptr;

    int Right() const { return Left + Width; }
};

// <0 when a comes before b, >0 after, 0 equal (rows by top with a 4-pixel tolerance, then by
// left with the same tolerance).
int CompareTabPosition(const TTabOrderItem& a, const TTabOrderItem& b);

// Both number the tab stops among `items` consecutively (writing TabOrder) and return the last
// order given, -1 when none. A negative start begins at the smallest current order.
int ArrangeTabOrder(int start, std::vector<TTabOrderItem*>& items);
int AssignGroupedTabOrder(int start, std::vector<TTabOrderItem*>& items);

// Columns of controls for AssignGroupedTabOrder.
class TTabGroup {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    bool Meets(int left, int right) const;
    void Add(TTabOrderItem* item);

    std::vector<TTabOrderItem*> Items;
    int SpanLeft = 0;
    int SpanRight = 0;
};

class TSortedTabGroupList {
public:
    // Adds the item to the first group it meets, or to a new group placed before the first
    // group with a larger SpanLeft.
    void AddItem(TTabOrderItem* item);
    // Joins groups that meet until none do.
    void MergeGroups();

    std::vector<std::unique_ptr<TTabGroup>> Groups;
};

// The same on widgets: tab stop and order come from the properties "TabStop" and "TabOrder"
// when present (else the focus policy and the position among the siblings); the new orders
// are written to "TabOrder" and the focus chain of the tab stops is set in that order.
int ArrangeTabOrder(int start, const std::vector<QWidget*>& controls);
int AssignGroupedTabOrder(int start, const std::vector<QWidget*>& controls);

// ---- Sliding animation ---------------------------------------------------------------------

enum TMoveDirection : uint8_t { mdNone, mdTopDown, mdDownTop, mdLeftRight, mdRightLeft };

// Settings of a control's slide.
class TControlMove {
public:
    double MovePixelPerMilliSecond = 0;
    TMoveDirection MoveDirection = mdNone;
    int MovePixel = 0;
    TNotifyEvent OnAnimationComplete;

    bool IsActive() const { return MoveDirection != mdNone; }
    // Direction, pixels and speed; not the event.
    void CopyFrom(const TControlMove& other);
};

class TControlMoveAnimator;
using TAnimationFinishedEvent = std::function<void(TControlMoveAnimator* animator, int tag)>;

// Slides controls together by steps that it posts to itself as message 1325; the speed rises
// to its top at half the distance and falls again. The last partial step is not made.
class TControlMoveAnimator {
public:
    explicit TControlMoveAnimator(QWidget* firstControl);
    ~TControlMoveAnimator();
    TControlMoveAnimator(const TControlMoveAnimator&) = delete;
    TControlMoveAnimator& operator=(const TControlMoveAnimator&) = delete;

    void AddControl(QWidget* control);
    // direction: 1 down, 2 up, 3 right, 4 left; 0 keeps Direction. A distance of 0 or less
    // keeps Distance. The controls are disabled and their alignment (property "Align") is set
    // to "alNone", so the form geometry leaves them where the steps put them.
    void Start(int tag, int direction, int distance);

    // Milliseconds of a monotonic clock; tests give their own.
    using TClock = std::function<int64_t()>;
    void SetClock(TClock clock);
    static int64_t TickCount();

    std::vector<QPointer<QWidget>> Controls;
    double Factor = 0.01;
    TAnimationFinishedEvent OnFinished;
    uint8_t Direction = 1;
    int32_t Distance = 10;
    int32_t Tag = 0;

    // The receiver of message 1325.
    QObject* Window() const;

private:
    friend class TControlMoveWindow;
    void Step(int64_t previousTime, int moved);

    std::unique_ptr<QObject> m_window;
    TClock m_clock;
};

} // namespace woc
