/*
 * Serves windows with a pluggable dialog, widget cloning, centring, key and focus helpers, tab
 * orders and a sliding animation. The dialog handler and the table of widget factories are
 * process-wide statics. Cloning makes a widget, copies its properties and then descends into the
 * children that the new widget did not make itself. Tab orders are computed on plain items taken
 * from the widgets and written back afterwards. The slide keeps its progress in the message it
 * posts to itself, so a step runs from the event loop and posts the next one.
 */
#include "foundation/ui/form_utils.h"

#include "foundation/messages/messages.h"
#include "foundation/text/name_registry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace woc {

// ---- Dialog with custom buttons ------------------------------------------------------------

namespace {

// HasMainWindow tells a handler installed without a window from one whose window was destroyed:
// MainWindow is null in both cases, but the second must not be called any more.
struct TCustomButtonDlgState {
    std::mutex Lock;
    TCustomButtonDlgHandler Handler;
    QPointer<QObject> MainWindow;
    bool HasMainWindow = false;
};

TCustomButtonDlgState& CustomButtonDlg()
{
    static TCustomButtonDlgState state;
    return state;
}

} // namespace

void SetCustomButtonDlgHandler(TCustomButtonDlgHandler handler, QObject* mainWindow)
{
    auto& state = CustomButtonDlg();
    std::lock_guard guard(state.Lock);
    state.Handler = std::move(handler);
    state.MainWindow = mainWindow;
    state.HasMainWindow = mainWindow != nullptr;
}

int ShowCustomButtonDlg(QObject* caller, const QByteArray& text, const TCustomButtonDlgArgs& args,
                        const TCustomButtonRecArray& customButtons)
{
    // The handler is copied under the lock and called after it is released. A dialog can stay open
    // for long, and a handler that installs another one would otherwise block on the same mutex.
    TCustomButtonDlgHandler handler;
    {
        auto& state = CustomButtonDlg();
        std::lock_guard guard(state.Lock);
        if (state.HasMainWindow && !state.MainWindow)
            return 0;
        handler = state.Handler;
    }
    if (!handler)
        return 0;
    return handler(caller, text, args, customButtons);
}

// ---- Controls ------------------------------------------------------------------------------

int GetControlTag(const QObject* control)
{
    return control ? control->property("Tag").toInt() : 0;
}

void SetControlTag(QObject* control, int tag)
{
    if (control)
        control->setProperty("Tag", tag);
}

namespace {

// By the meta-object's class name, which is case-sensitive.
TNameRegistry<TWidgetFactory>& Factories()
{
    static TNameRegistry<TWidgetFactory> factories(Qt::CaseSensitive);
    // Runs once, on the first use of the table, so the common widgets are present before a
    // registration or a lookup reaches it. The null pointers passed to add carry just the type T
    // and are not dereferenced.
    static const bool common = [] {
        auto add = []<class T>(T*) {
            factories.Set(T::staticMetaObject.className(), [](QWidget* parent) -> QWidget* { return new T(parent); });
        };
        add(static_cast<QWidget*>(nullptr));
        add(static_cast<QFrame*>(nullptr));
        add(static_cast<QLabel*>(nullptr));
        add(static_cast<QPushButton*>(nullptr));
        add(static_cast<QToolButton*>(nullptr));
        add(static_cast<QCheckBox*>(nullptr));
        add(static_cast<QRadioButton*>(nullptr));
        add(static_cast<QLineEdit*>(nullptr));
        add(static_cast<QTextEdit*>(nullptr));
        add(static_cast<QPlainTextEdit*>(nullptr));
        add(static_cast<QComboBox*>(nullptr));
        add(static_cast<QSpinBox*>(nullptr));
        add(static_cast<QDoubleSpinBox*>(nullptr));
        add(static_cast<QGroupBox*>(nullptr));
        add(static_cast<QProgressBar*>(nullptr));
        add(static_cast<QSlider*>(nullptr));
        return true;
    }();
    (void)common;
    return factories;
}

QWidget* NewWidgetOfClass(const QMetaObject* metaObject, QWidget* parent)
{
    // Tried in turn: a registered factory, an invokable constructor taking the parent, an
    // invokable one without arguments. The lookup uses the widget's own class name, so a subclass
    // of QLabel is not made as a plain QLabel.
    const TWidgetFactory factory = Factories().Find(metaObject->className()).value_or(TWidgetFactory{});
    if (factory)
        return factory(parent);
    QObject* made = metaObject->newInstance(Q_ARG(QWidget*, parent));
    if (!made)
        made = metaObject->newInstance();
    auto* widget = qobject_cast<QWidget*>(made);
    if (!widget) {
        delete made;
        return nullptr;
    }
    if (widget->parentWidget() != parent)
        widget->setParent(parent);
    return widget;
}

bool SkippedProperty(const QWidget* source, const char* name)
{
    // Geometry, visibility and enabled state are copied by hand (they depend on the parent);
    // font, palette and the like only when the source set them itself.
    static const char* const kByHand[] = {"visible", "enabled", "pos", "size", "geometry", "x", "y", "width",
                                          "height", "frameGeometry", "normalGeometry", "windowModality", "locale"};
    for (const char* skipped : kByHand)
        if (std::strcmp(name, skipped) == 0)
            return true;
    if (std::strcmp(name, "font") == 0)
        return !source->testAttribute(Qt::WA_SetFont);
    if (std::strcmp(name, "palette") == 0)
        return !source->testAttribute(Qt::WA_SetPalette);
    if (std::strcmp(name, "cursor") == 0)
        return !source->testAttribute(Qt::WA_SetCursor);
    if (std::strcmp(name, "layoutDirection") == 0)
        return !source->testAttribute(Qt::WA_SetLayoutDirection);
    return false;
}

// An empty picture: writing it would clear what another property set (a label's pixmap
// clears its text).
bool IsEmptyPicture(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QPixmap: return value.value<QPixmap>().isNull();
    case QMetaType::QImage: return value.value<QImage>().isNull();
    case QMetaType::QIcon: return value.value<QIcon>().isNull();
    default: return false;
    }
}

// The target must be of the source's class, because the property descriptions of the source's
// meta-object are used to read and write both.
void CopyWidgetState(QWidget* source, QWidget* target)
{
    const QMetaObject* metaObject = source->metaObject();
    for (int i = 0; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        if (!property.isReadable() || !property.isWritable() || !property.isStored() ||
            SkippedProperty(source, property.name()))
            continue;
        // Only what differs from a new control: fewer side effects between properties.
        const QVariant value = property.read(source);
        if (value == property.read(target) || IsEmptyPicture(value))
            continue;
        property.write(target, value);
    }
    for (const QByteArray& name : source->dynamicPropertyNames()) {
        if (!name.startsWith("_q_"))
            target->setProperty(name.constData(), source->property(name.constData()));
    }
    target->setGeometry(source->geometry());
    // isEnabled would also be false when a parent of the source is disabled, and copying that
    // would leave the copy disabled for good. WA_ForceDisabled and isHidden tell the widget's own
    // state instead.
    target->setEnabled(!source->testAttribute(Qt::WA_ForceDisabled));
    target->setHidden(source->isHidden());
}

// Children a widget makes itself (a spin box's edit, a scroll area's viewport): a copy of
// the widget has them already, so they are not copied again.
struct TChildKey {
    QByteArray ClassName;
    QString Name;
    bool operator==(const TChildKey&) const = default;
};

std::vector<TChildKey> ChildKeys(QWidget* widget)
{
    std::vector<TChildKey> keys;
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            keys.push_back({w->metaObject()->className(), w->objectName()});
    return keys;
}

// Uses up one key per match, so duplicates are counted: if the copy made two unnamed QLabel
// children itself and the source has three, the first two are skipped and the third is cloned.
// Children named with qt_, Qt's prefix for internal widgets, or marked SubComponent are skipped
// without using a key.
bool TakeSubComponent(QWidget* child, std::vector<TChildKey>& madeByCopy)
{
    if (child->objectName().startsWith(QLatin1String("qt_")) || child->property("SubComponent").toBool())
        return true;
    const TChildKey key{child->metaObject()->className(), child->objectName()};
    auto it = std::find(madeByCopy.begin(), madeByCopy.end(), key);
    if (it == madeByCopy.end())
        return false;
    madeByCopy.erase(it);
    return true;
}

// madeByCopy must be taken from the target before a child is cloned into it, or later source
// children would be matched against the clones.
void CloneChildren(QWidget* source, QWidget* target, std::vector<TChildKey> madeByCopy)
{
    const QObjectList children = source->children();
    for (QObject* object : children) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || TakeSubComponent(child, madeByCopy))
            continue;
        QWidget* copy = CloneComponent(child, target);
        if (copy)
            CloneChildren(child, copy, ChildKeys(copy));
    }
}

} // namespace

void RegisterCloneableClass(const QMetaObject& metaObject, TWidgetFactory factory)
{
    Factories().Set(metaObject.className(), std::move(factory));
}

QWidget* CloneComponent(QWidget* component, QWidget* newParent)
{
    if (!component)
        return nullptr;
    QWidget* copy = NewWidgetOfClass(component->metaObject(), newParent);
    if (!copy)
        return nullptr;
    CopyWidgetState(component, copy);
    return copy;
}

QWidget* CloneControlTree(QWidget* control)
{
    if (!control)
        return nullptr;
    // A control without a parent gets a copy without one, which then belongs to the caller;
    // otherwise the parent widget deletes the copy.
    QWidget* copy = CloneComponent(control, control->parentWidget());
    if (!copy)
        return nullptr;
    copy->move(copy->x(), 10000);
    CloneChildren(control, copy, ChildKeys(copy));
    return copy;
}

QWidget* GetTopParentControl(QWidget* control)
{
    if (!control)
        return nullptr;
    // Goes on past window borders: a dialog with a parent leads to its topmost owner, where
    // QWidget::window() would stop at the dialog.
    while (control->parentWidget())
        control = control->parentWidget();
    return control;
}

QWidget* FindParentOfClass(QWidget* control, const QMetaObject& metaObject)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        if (w->metaObject()->inherits(&metaObject))
            return w;
    return nullptr;
}

QRect GetChildControlsBounds(QWidget* control, int leftMargin, int topMargin)
{
    if (!control)
        return {};
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (QObject* object : control->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->isHidden())
            continue;
        const QRect g = child->geometry();
        // Edges are x plus width, since QRect::right() is one less. Children at x 10 with width 50
        // and x 70 with width 30 span 10 to 100; a leftMargin of 5 then gives x 5 and width 95.
        const int r = g.x() + g.width();
        const int b = g.y() + g.height();
        if (!any) {
            left = g.x(), top = g.y(), right = r, bottom = b;
            any = true;
        } else {
            left = std::min(left, g.x());
            top = std::min(top, g.y());
            right = std::max(right, r);
            bottom = std::max(bottom, b);
        }
    }
    if (!any)
        return QRect(0, 0, 0, 0);
    left -= leftMargin;
    top -= topMargin;
    return QRect(left, top, right - left, bottom - top);
}

void CenterChildControls(QWidget* panel, int topReserve, bool centerHorizontally, const QRect& bounds,
                         bool centerVertically)
{
    if (!panel)
        return;
    // The shift is the wanted corner minus the present one. In a panel 200 wide, bounds at x 20
    // with width 100 give (200 - 100) / 2 - 20 = 30, so they land at 50. An axis that is not
    // centred moves the bounds to 0.
    const int clientWidth = panel->width();
    const int clientHeight = panel->height();
    // Integer division truncates toward zero, as the layout always did.
    const int dx = centerHorizontally ? (clientWidth - bounds.width()) / 2 - bounds.x() : -bounds.x();
    const int dy =
        centerVertically ? (clientHeight - topReserve - bounds.height()) / 2 - bounds.y() : -bounds.y();
    for (QObject* object : panel->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Hidden children move too, although GetChildControlsBounds does not count them, so they
        // keep their place beside the visible ones.
        if (child && !child->isWindow())
            child->move(child->x() + dx, child->y() + dy);
    }
}

void CenterPanelContents(QWidget* panel, int leftMargin, int topMargin)
{
    const QRect bounds = GetChildControlsBounds(panel, leftMargin, topMargin);
    CenterChildControls(panel, 0, true, bounds, true);
}

char16_t FilterDigitKey(char16_t key)
{
    if (key == 8 || key == 22 || (key >= u'0' && key <= u'9'))
        return key;
    return 0;
}

bool IsKeySuppressedByDigitFilter(const QKeyEvent* event)
{
    if (!event)
        return false;
    // Backspace and Ctrl+V are let through by key code, so they do not depend on the text the
    // platform puts in the event.
    if (event->key() == Qt::Key_Backspace)
        return false;
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false; // navigation and editing keys carry no character
    return FilterDigitKey(text.at(0).unicode()) == 0;
}

void FocusControlIfShowing(QWidget* control)
{
    if (!control)
        return;
    for (QWidget* w = control; w; w = w->parentWidget())
        if (!w->isVisible() || !w->isEnabled())
            return;
    control->setFocus();
}

namespace {

QWidget* FindByTagAndClass(QWidget* control, int tag, const QMetaObject& metaObject, bool recursive)
{
    for (QObject* object : control->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        // A child without the property counts as tag 0, so a search for 0 finds untagged children
        // too. The starting control itself is not tested.
        if (child->metaObject() == &metaObject && GetControlTag(child) == tag)
            return child;
        if (recursive)
            if (QWidget* found = FindByTagAndClass(child, tag, metaObject, true))
                return found;
    }
    return nullptr;
}

} // namespace

QWidget* FindControlByTagAndClass(QWidget* control, int tag, const QMetaObject& metaObject, bool recursive)
{
    return control ? FindByTagAndClass(control, tag, metaObject, recursive) : nullptr;
}

// ---- Tab orders ----------------------------------------------------------------------------

namespace {

// Differences of 0 to 3 pixels count as equal, so tops 10 and 13 share a row and 10 and 14 do not.
constexpr int kSameRowTolerance = 4;

// Needs at least one item. The first item's order counts even when it is no tab stop: order 5 on
// such an item gives 5 beside stops 7 and 9, but 3 beside stops 7 and 3.
int LoweredStart(const std::vector<TTabOrderItem*>& items)
{
    int start = items.front()->TabOrder;
    for (const TTabOrderItem* item : items)
        if (item->TabStop)
            start = std::min(start, item->TabOrder);
    return start;
}

// Each group meets the other when one's left edge lies in the other's span.
bool SpansMeet(int leftA, int rightA, int leftB, int rightB)
{
    // The right edge is exclusive: spans 0 to 50 and 50 to 80 do not meet, 0 to 50 and 49 to 80
    // do.
    return (leftB >= leftA && leftB < rightA) || (leftA >= leftB && leftA < rightB);
}

} // namespace

// The tolerance can make a chain without a clear order: with equal lefts, tops 0 and 3 compare
// equal, 3 and 6 too, yet 0 comes before 6.
int CompareTabPosition(const TTabOrderItem& a, const TTabOrderItem& b)
{
    if (a.Top - b.Top >= kSameRowTolerance)
        return 1;
    if (b.Top - a.Top >= kSameRowTolerance)
        return -1;
    if (a.Left - b.Left >= kSameRowTolerance)
        return 1;
    if (b.Left - a.Left >= kSameRowTolerance)
        return -1;
    return 0;
}

// Sorts the caller's pointer vector in place, then numbers it. Items without a tab stop are sorted
// too but use up no number: with start 3 and three items, the middle one no stop, the others get 3
// and 4, and 4 is returned.
int ArrangeTabOrder(int start, std::vector<TTabOrderItem*>& items)
{
    if (items.empty())
        return -1;
    if (start < 0)
        start = LoweredStart(items);
    // Pairwise exchange: the 4-pixel tolerance is not transitive, so the order of a standard
    // sort would not be defined.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (CompareTabPosition(*items[j], *items[i]) < 0)
                std::swap(items[i], items[j]);
    // An order read from the items can be negative; numbering starts at 0 then.
    int next = std::max(start, 0);
    int last = -1;
    for (TTabOrderItem* item : items) {
        if (!item->TabStop)
            continue;
        item->TabOrder = next;
        last = next++;
    }
    return last;
}

bool TTabGroup::Meets(int left, int right) const
{
    return SpansMeet(SpanLeft, SpanRight, left, right);
}

void TTabGroup::Add(TTabOrderItem* item)
{
    // The first item sets the span, because a minimum against the initial 0 would stretch the
    // column to the left edge.
    if (Items.empty()) {
        SpanLeft = item->Left;
        SpanRight = item->Right();
    } else {
        SpanLeft = std::min(SpanLeft, item->Left);
        SpanRight = std::max(SpanRight, item->Right());
    }
    Items.push_back(item);
}

// Joining can widen a group until it overlaps a neighbour. With groups 0 to 50 and 60 to 100, an
// item from 40 to 70 makes the first 0 to 70; the overlap stays until MergeGroups runs.
void TSortedTabGroupList::AddItem(TTabOrderItem* item)
{
    for (auto& group : Groups) {
        if (group->Meets(item->Left, item->Right())) {
            group->Add(item);
            return;
        }
    }
    auto group = std::make_unique<TTabGroup>();
    group->Add(item);
    auto at = std::find_if(Groups.begin(), Groups.end(),
                           [&](const auto& g) { return g->SpanLeft > group->SpanLeft; });
    Groups.insert(at, std::move(group));
}

// After a join the scan starts again from the first pair, because the widened group may meet one
// already passed and the erase has shifted the indexes. A join removes one group, so the loop
// ends, and the joined group keeps the earlier place.
void TSortedTabGroupList::MergeGroups()
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < Groups.size() && !merged; ++i) {
            for (size_t j = i + 1; j < Groups.size() && !merged; ++j) {
                if (!Groups[i]->Meets(Groups[j]->SpanLeft, Groups[j]->SpanRight))
                    continue;
                for (TTabOrderItem* item : Groups[j]->Items)
                    Groups[i]->Add(item);
                Groups.erase(Groups.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
        }
    }
}

// Numbers one column after the other. With start 0 and columns at 0 to 50 and 100 to 150, both
// with two stops, the left one gets 0 and 1 from top to bottom, the right one 2 and 3.
int AssignGroupedTabOrder(int start, std::vector<TTabOrderItem*>& items)
{
    // Without items the result is one below start, 4 for a start of 5, so the result plus one
    // leads back to start.
    if (items.empty())
        return start < 0 ? start : start - 1;
    if (start < 0)
        start = LoweredStart(items);
    TSortedTabGroupList groups;
    for (TTabOrderItem* item : items)
        groups.AddItem(item);
    groups.MergeGroups();
    // A column without tab stops gives no order; the next column goes on from the last
    // order given instead of starting again at 0.
    int next = std::max(start, 0);
    int last = -1;
    for (auto& group : groups.Groups) {
        const int given = ArrangeTabOrder(next, group->Items);
        if (given >= 0) {
            last = given;
            next = given + 1;
        }
    }
    return last;
}

namespace {

// The list must hold no null pointers. Positions are relative to the control's own parent, so they
// compare meaningfully among siblings.
std::vector<TTabOrderItem> ItemsOfWidgets(const std::vector<QWidget*>& controls)
{
    std::vector<TTabOrderItem> items;
    items.reserve(controls.size());
    for (QWidget* w : controls) {
        TTabOrderItem item;
        item.Control = w;
        item.Left = w->x();
        item.Top = w->y();
        item.Width = w->width();
        item.Height = w->height();
        const QVariant tabStop = w->property("TabStop");
        // A TabStop property wins even when it is false; the focus policy decides when the
        // property is missing.
        item.TabStop = tabStop.isValid() ? tabStop.toBool() : (w->focusPolicy() & Qt::TabFocus) != 0;
        const QVariant tabOrder = w->property("TabOrder");
        if (tabOrder.isValid()) {
            item.TabOrder = tabOrder.toInt();
        } else {
            const QObject* parent = w->parent();
            item.TabOrder = parent ? static_cast<int>(parent->children().indexOf(w)) : 0;
        }
        items.push_back(item);
    }
    return items;
}

void ApplyTabOrders(const std::vector<TTabOrderItem>& items)
{
    std::vector<const TTabOrderItem*> stops;
    for (const TTabOrderItem& item : items) {
        if (!item.TabStop)
            continue;
        item.Control->setProperty("TabOrder", item.TabOrder);
        stops.push_back(&item);
    }
    // The items are still in the caller's order, while setTabOrder links two widgets at a time and
    // must be called from first to last: a to b, then b to c.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TTabOrderItem* a, const TTabOrderItem* b) { return a->TabOrder < b->TabOrder; });
    // Qt chains widgets within one window, so a pair across two windows is left out.
    for (size_t i = 1; i < stops.size(); ++i)
        if (stops[i - 1]->Control->window() == stops[i]->Control->window())
            QWidget::setTabOrder(stops[i - 1]->Control, stops[i]->Control);
}

template <class Arrange>
int ArrangeWidgets(int start, const std::vector<QWidget*>& controls, Arrange arrange)
{
    std::vector<QWidget*> present;
    for (QWidget* w : controls)
        if (w)
            present.push_back(w);
    // The items vector is complete before pointers into it are taken, since growing would move the
    // items. Arranging reorders the pointers and writes TabOrder through them into items.
    std::vector<TTabOrderItem> items = ItemsOfWidgets(present);
    std::vector<TTabOrderItem*> pointers;
    for (TTabOrderItem& item : items)
        pointers.push_back(&item);
    const int last = arrange(start, pointers);
    ApplyTabOrders(items);
    return last;
}

} // namespace

int ArrangeTabOrder(int start, const std::vector<QWidget*>& controls)
{
    return ArrangeWidgets(start, controls,
                          [](int s, std::vector<TTabOrderItem*>& items) { return ArrangeTabOrder(s, items); });
}

int AssignGroupedTabOrder(int start, const std::vector<QWidget*>& controls)
{
    return ArrangeWidgets(start, controls, [](int s, std::vector<TTabOrderItem*>& items) {
        return AssignGroupedTabOrder(s, items);
    });
}

// ---- Sliding animation ---------------------------------------------------------------------

void TControlMove::CopyFrom(const TControlMove& other)
{
    MoveDirection = other.MoveDirection;
    MovePixel = other.MovePixel;
    MovePixelPerMilliSecond = other.MovePixelPerMilliSecond;
}

// Receives the animator's messages. The animator owns it, so the plain pointer back stays valid
// for its lifetime, and Qt drops events still queued for it when it is destroyed.
class TControlMoveWindow : public QObject {
public:
    explicit TControlMoveWindow(TControlMoveAnimator* animator) : m_animator(animator) {}

protected:
    bool event(QEvent* e) override
    {
        if (auto* message = AsWOCMessage(e, kControlMoveMessage)) {
            // WParam carries the time of the last move, LParam the pixels moved so far. Step may
            // free the animator and with it this object, so no member is touched afterwards.
            m_animator->Step(static_cast<int64_t>(message->WParam), static_cast<int>(message->LParam));
            return true;
        }
        return QObject::event(e);
    }

private:
    TControlMoveAnimator* m_animator;
};

TControlMoveAnimator::TControlMoveAnimator(QWidget* firstControl)
    : m_window(std::make_unique<TControlMoveWindow>(this)), m_clock(&TControlMoveAnimator::TickCount)
{
    if (firstControl)
        Controls.emplace_back(firstControl);
}

TControlMoveAnimator::~TControlMoveAnimator() = default;

void TControlMoveAnimator::AddControl(QWidget* control)
{
    if (control)
        Controls.emplace_back(control);
}

void TControlMoveAnimator::SetClock(TClock clock)
{
    // An empty clock restores the default. A queued message holds a time of the old clock, so a
    // change belongs before Start.
    m_clock = clock ? std::move(clock) : TClock(&TControlMoveAnimator::TickCount);
}

int64_t TControlMoveAnimator::TickCount()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QObject* TControlMoveAnimator::Window() const
{
    return m_window.get();
}

void TControlMoveAnimator::Start(int tag, int direction, int distance)
{
    // The first control stands for the group: without it nothing is started and OnFinished is not
    // called.
    if (Controls.empty() || !Controls.front())
        return;
    Tag = tag;
    for (const QPointer<QWidget>& control : Controls) {
        if (!control)
            continue;
        control->setEnabled(false);
        // Unaligned, so that the form geometry leaves the moves alone; whoever started the slide
        // aligns it again when it ends.
        if (const QVariant align = control->property("Align");
            align.isValid() && align.toString().compare(QLatin1String("alNone"), Qt::CaseInsensitive) != 0)
            control->setProperty("Align", QStringLiteral("alNone"));
    }
    if (direction != 0)
        Direction = static_cast<uint8_t>(direction);
    if (distance > 0)
        Distance = distance;
    PostWOCMessage(m_window.get(), kControlMoveMessage, static_cast<intptr_t>(m_clock()), 0);
}

void TControlMoveAnimator::Step(int64_t previousTime, int moved)
{
    const int64_t now = m_clock();
    // Speed grows with the share of the distance, up to 0.5 / 0.2 = 2.5 at the middle, and falls
    // likewise. With Distance 100, 49 pixels moved, Factor 0.01 and 100 ms passed, 0.01 * 2.5 *
    // 100 = 2.5 is rounded up to 3 pixels.
    const double p = static_cast<double>(moved + 1) / Distance;
    double speed = (p <= 0.5 ? p : 1 - p) / 0.2;
    // Reached when one pixel is left, such as 9 of 10 moved: p is 1 and the speed 0, and without
    // this value the step would stay 0 and the slide would not end.
    if (speed == 0)
        speed = 0.1;
    const auto step = static_cast<int64_t>(std::ceil(Factor * speed * static_cast<double>(now - previousTime)));
    // The step that would reach the distance is not made: with 8 of 10 moved and a step of 2 the
    // controls stay at 8, and the final place is up to OnFinished. No new message is posted, which
    // ends the slide.
    if (moved + step >= Distance) {
        if (OnFinished)
            OnFinished(this, Tag); // may free the animator: nothing after this
        return;
    }
    // Rounding up makes a single millisecond enough for a pixel, so this is met when the clock has
    // not advanced.
    if (step < 1) {
        // Too little time for a pixel: let the time pile up.
        PostWOCMessage(m_window.get(), kControlMoveMessage, static_cast<intptr_t>(previousTime), moved);
        return;
    }
    const int pixels = static_cast<int>(step);
    for (const QPointer<QWidget>& control : Controls) {
        if (!control)
            continue;
        switch (Direction) {
        case 1: control->move(control->x(), control->y() + pixels); break;
        case 2: control->move(control->x(), control->y() - pixels); break;
        case 3: control->move(control->x() + pixels, control->y()); break;
        case 4: control->move(control->x() - pixels, control->y()); break;
        default: break;
        }
    }
    // Controls must not be emptied during a slide, since front() needs an element.
    if (Controls.front())
        if (QWidget* parent = Controls.front()->parentWidget())
            parent->update();
    // Posting instead of looping lets painting and input run between two steps.
    PostWOCMessage(m_window.get(), kControlMoveMessage, static_cast<intptr_t>(now), moved + pixels);
}

} // namespace woc
