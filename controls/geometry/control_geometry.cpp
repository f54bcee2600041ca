/*
 * Places child widgets by align kind and anchors when their parent changes, and stores form kinds,
 * owners and size limits beside them. The facts about an object sit in a TGeometryData child; once
 * a parent is a host, its record filters the events of the parent and its child widgets and turns
 * them into RequestRealign. That call runs AlignControls at once or, while a lock or a form build
 * holds the host, sets Pending for EnableAlign or TFormBuildGuard to pick up. The Aligning flag
 * keeps a host's own placements from starting further passes.
 */
#include "controls/geometry/control_geometry.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>
#include <vector>

namespace woc {

namespace {

constexpr char kAlignProperty[] = "Align";

constexpr std::array<const char*, 7> kAlignNames = {"alNone",  "alTop",    "alBottom", "alLeft",
                                                      "alRight", "alClient", "alCustom"};

// The geometry layer's record of one object, kept as a hidden child so it lives exactly as long
// as the object. As a host (a parent whose children it aligns) it also watches the parent and
// its child widgets.
class TGeometryData : public QObject {
public:
    explicit TGeometryData(QObject* object) : QObject(object) {}

    // ---- as a control ----
    TAnchors Anchors = kDefaultAnchors;
    TSizeConstraints Constraints;
    // False until a reference is taken; the first pass then uses the child's current bounds.
    bool HaveOrigin = false;
    QRect OriginRect;      // the bounds when it was placed
    QSize OriginParentSize; // the parent's size then
    QRect LastApplied;     // the bounds the layer gave it last
    uint64_t Serial = 0;   // creation order among siblings
    TFormKind FormKind = TFormKind::None;
    QString FormClassName;
    // When false, ForEachFormControl visits the control but does not go into its children.
    bool Windowed = true;
    QPointer<QObject> Owner;
    QList<QPointer<QObject>> Components;

    // ---- as a host ----
    bool IsHost = false;
    // The size at the end of the last pass, or when the parent became a host. Children moved since
    // then are taken as placed against it.
    QSize LastSize;
    int DisableCount = 0;
    int BuildCount = 0; // forms and frames being built
    // A realign was asked for while the host was held.
    bool Pending = false;
    // Set during a pass and during SetBounds, so the move and resize events they cause are not
    // taken for outside changes.
    bool Aligning = false;

    QWidget* Widget() const { return qobject_cast<QWidget*>(parent()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

uint64_t NextSerial()
{
    static uint64_t serial = 0;
    return ++serial;
}

// Looks without creating, so getters can answer defaults and leave the object untouched. The
// record class has no Q_OBJECT, which qobject_cast would need, hence dynamic_cast.
TGeometryData* FindData(const QObject* object)
{
    if (object == nullptr)
        return nullptr;
    for (QObject* child : object->children())
        if (auto* data = dynamic_cast<TGeometryData*>(child))
            return data;
    return nullptr;
}

// Finds or makes the record. It is a heap object, so the reference stays valid while other records
// are made, but no longer than the object itself lives.
TGeometryData& Data(QObject* object)
{
    if (TGeometryData* data = FindData(object))
        return *data;
    auto* data = new TGeometryData(object); // owned by the object
    data->Serial = NextSerial();
    return *data;
}

bool IsShownInParent(const QWidget* child)
{
    // isHidden tells of the child's own state. isVisible would be false for all children of a form
    // not shown yet, and nothing would be aligned before the first show.
    return !child->isHidden();
}

void RequestRealign(QWidget* host);

void WatchChild(TGeometryData& host, QWidget* child)
{
    child->removeEventFilter(&host); // never twice
    child->installEventFilter(&host);
    Data(child); // gives it its place in the creation order
}

// Makes the parent a host once; later calls return the same record. Present children are watched
// in list order, which numbers those without a record. No pass runs here.
TGeometryData& MakeHost(QWidget* parent)
{
    TGeometryData& host = Data(parent);
    if (host.IsHost)
        return host;
    host.IsHost = true;
    host.LastSize = parent->size();
    parent->installEventFilter(&host);
    for (QObject* child : parent->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            WatchChild(host, widget);
    return host;
}

// Looks at the widget and its parents up to the window, so a form being built also holds back the
// frames and panels inside it.
bool IsBuilding(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const TGeometryData* data = FindData(w); data && data->BuildCount > 0)
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

QRect ClientRect(QWidget* parent)
{
    QRect rect = parent->contentsRect();
    // An IAlignClient starts from the full rectangle and cuts its own borders; other parents use
    // Qt's contents rectangle.
    if (auto* client = dynamic_cast<IAlignClient*>(parent)) {
        rect = parent->rect();
        client->AdjustClientRect(rect);
    }
    return rect;
}

// Gives the child new bounds as the layer's own change (the watch does not take it for a
// placement), and realigns its children when they depend on its size.
void ApplyBounds(QWidget* child, QRect bounds)
{
    TGeometryData& data = Data(child);
    bounds.setSize(data.Constraints.Clamp(bounds.size()));
    if (child->geometry() != bounds)
        child->setGeometry(bounds);
    // Read back from the widget, since Qt's own size limits may have changed what was asked for.
    // Storing the request would make the child look moved by other code in the next pass.
    data.LastApplied = child->geometry();
    // Qt holds back resize events of widgets that are not visible, so the children of a nested
    // host are realigned directly.
    if (data.IsHost && child->size() != data.LastSize)
        RequestRealign(child);
}

// The anchored bounds of an unaligned child in a parent of `size`.
QRect AnchoredBounds(const TGeometryData& data, const QSize& size)
{
    const QRect& o = data.OriginRect;
    const QSize& p = data.OriginParentSize;
    auto axis = [](int pos, int extent, int parentOld, int parentNew, bool low, bool high, int& newPos,
                   int& newExtent) {
        newPos = pos;
        newExtent = extent;
        // A parent growing from 200 to 300 gives a delta of 100. A child at 100 with extent 50
        // gets extent 150 when both sides are anchored, moves to 200 with the high side alone, and
        // stays with the low side alone.
        const int delta = parentNew - parentOld;
        if (low && high) {
            newExtent = extent + delta;
        } else if (high) {
            newPos = pos + delta;
        } else if (!low) {
            // The centre keeps its proportion of the parent.
            const int centre = pos + extent / 2;
            // Half the old size is added to round to nearest, and 64 bits hold the product. Centre
            // 125 in a parent going from 200 to 300 gives (37500 + 100) / 200 = 188, so a child of
            // extent 50 lands at 163.
            const int moved = parentOld > 0 ? int((int64_t(centre) * parentNew + parentOld / 2) / parentOld) : centre;
            newPos = moved - extent / 2;
        }
    };
    int left = 0, width = 0, top = 0, height = 0;
    axis(o.x(), o.width(), p.width(), size.width(), data.Anchors & akLeft, data.Anchors & akRight, left, width);
    axis(o.y(), o.height(), p.height(), size.height(), data.Anchors & akTop, data.Anchors & akBottom, top, height);
    // A child anchored on both sides would get a negative extent once the parent shrinks by more
    // than the child's size.
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

// One pass: anchored children first, then each align kind in turn, taking its strip from the space
// the earlier ones left. Callers go through RequestRealign, which checks that the host is free.
void AlignControls(QWidget* parent, TGeometryData& host)
{
    host.Aligning = true;
    const QSize oldSize = host.LastSize;
    std::vector<QWidget*> children;
    for (QObject* object : parent->children())
        if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->isWindow())
            children.push_back(widget);

    // Unaligned children follow their anchors. One moved by other code since the last pass was
    // placed there against the parent size of that pass.
    for (QWidget* child : children) {
        if (GetAlign(child) != alNone)
            continue;
        TGeometryData& data = Data(child);
        if (!data.HaveOrigin || child->geometry() != data.LastApplied) {
            data.HaveOrigin = true;
            data.OriginRect = child->geometry();
            data.OriginParentSize = oldSize;
            data.LastApplied = child->geometry();
        }
        // Computed from the stored origin and not from the last bounds, so rounding does not add
        // up over many resizes. Default anchors need no move.
        if (data.Anchors != kDefaultAnchors && IsShownInParent(child))
            ApplyBounds(child, AnchoredBounds(data, parent->size()));
    }

    QRect rect = ClientRect(parent);
    // The order decides the corners: top and bottom strips take the full width before left and
    // right get the height that remains. Client children get what is left after all four.
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) {
        std::vector<QWidget*> list;
        for (QWidget* child : children)
            if (IsShownInParent(child) && GetAlign(child) == kind)
                list.push_back(child);
        // Sorts from the outer edge inwards, so the far edges are negated: bottom children ending
        // at 100 and 80 have keys -100 and -80, and the one ending at 100 is placed first.
        auto key = [kind](const QWidget* w) {
            switch (kind) {
            case alBottom: return -(w->y() + w->height());
            case alLeft: return w->x();
            case alRight: return -(w->x() + w->width());
            default: return w->y(); // top; client and custom keep creation order on ties too
            }
        };
        std::stable_sort(list.begin(), list.end(), [&](const QWidget* a, const QWidget* b) {
            const int ka = key(a), kb = key(b);
            if (ka != kb)
                return ka < kb;
            // Raising or lowering a widget reorders Qt's child list, so the serial settles ties
            // and not the position in that list.
            return Data(const_cast<QWidget*>(a)).Serial < Data(const_cast<QWidget*>(b)).Serial;
        });
        for (QWidget* child : list) {
            // The child's present size sets the thickness of its strip; the other dimension comes
            // from the remaining rectangle.
            const QSize own = Data(child).Constraints.Clamp(child->size());
            QRect bounds;
            switch (kind) {
            case alTop:
                bounds = QRect(rect.left(), rect.top(), rect.width(), own.height());
                break;
            case alBottom:
                bounds = QRect(rect.left(), rect.top() + rect.height() - own.height(), rect.width(), own.height());
                break;
            case alLeft:
                bounds = QRect(rect.left(), rect.top(), own.width(), rect.height());
                break;
            case alRight:
                bounds = QRect(rect.left() + rect.width() - own.width(), rect.top(), own.width(), rect.height());
                break;
            case alClient:
                bounds = rect;
                break;
            default:
                bounds = child->geometry();
                if (auto* client = dynamic_cast<IAlignClient*>(parent))
                    client->CustomAlignPosition(child, bounds, rect);
                break;
            }
            // Strips can use up the whole rectangle and more, which would leave a negative size
            // for later children.
            ApplyBounds(child, QRect(bounds.topLeft(), QSize(std::max(0, bounds.width()), std::max(0, bounds.height()))));
            // What the control really took (constraints) is what the next ones lose.
            const QRect got = child->geometry();
            // QRect's bottom and right are the last pixels inside, hence the steps of one: a top
            // child 20 high covers rows 0 to 19 and the rectangle then starts at 20. Client
            // children take nothing away, so several of them share the same bounds.
            switch (kind) {
            case alTop: rect.setTop(got.bottom() + 1); break;
            case alBottom: rect.setBottom(got.top() - 1); break;
            case alLeft: rect.setLeft(got.right() + 1); break;
            case alRight: rect.setRight(got.left() - 1); break;
            default: break;
            }
        }
    }
    host.LastSize = parent->size();
    host.Pending = false;
    host.Aligning = false;
}

// The single entry to a pass. It makes the parent a host when needed, then drops, postpones or
// runs the request.
void RequestRealign(QWidget* host)
{
    if (host == nullptr)
        return;
    TGeometryData& data = MakeHost(host);
    // Events raised by the running pass may ask again for the same host; dropping the request ends
    // that recursion.
    if (data.Aligning)
        return;
    if (data.DisableCount > 0 || IsBuilding(host)) {
        data.Pending = true;
        return;
    }
    AlignControls(host, data);
}

// Watches and does not interfere: each path returns false, so the widget still gets its event.
bool TGeometryData::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* self = Widget();
    if (self == nullptr || !IsHost)
        return false;
    if (watched == self) {
        switch (event->type()) {
        case QEvent::Resize:
            RequestRealign(self);
            break;
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
                child && !child->isWindow()) {
                WatchChild(*this, child);
                RequestRealign(self);
            }
            break;
        case QEvent::ChildRemoved:
            // The child may be half destroyed already: only its address is used. (A parent that
            // deletes its children gets no such events.)
            if (static_cast<QChildEvent*>(event)->child() != this)
                RequestRealign(self);
            break;
        default:
            break;
        }
        return false;
    }
    // The filter stays installed on a child that has moved to another parent, so its events are
    // ignored here.
    auto* child = qobject_cast<QWidget*>(watched);
    if (child == nullptr || child->parentWidget() != self)
        return false;
    switch (event->type()) {
    case QEvent::DynamicPropertyChange:
        if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kAlignProperty)
            RequestRealign(self);
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        RequestRealign(self);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // An aligned child moved by other code is put back in its place. For an unaligned one
        // nothing runs now; the next pass sees that its bounds differ from LastApplied and takes a
        // new origin.
        if (!Aligning && GetAlign(child) != alNone)
            RequestRealign(self);
        break;
    default:
        break;
    }
    return false;
}

// Lists the pending hosts with a parent before those inside it. The guarded pointers turn null if
// a host is deleted while the list is worked through.
void CollectHosts(QWidget* widget, std::vector<QPointer<QWidget>>& hosts)
{
    if (const TGeometryData* data = FindData(widget); data && data->IsHost && data->Pending)
        hosts.emplace_back(widget);
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            CollectHosts(w, hosts);
}

// The application-wide part of TAlignWatch: it only makes hosts; the host's own watch does the
// rest.
class TAlignWatchFilter : public QObject {
protected:
    // Catches an Align property set directly, or an aligned control given a new parent, where that
    // parent is not yet a host. The type is tested first because the application's events all pass
    // through here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::DynamicPropertyChange && type != QEvent::ParentChange) || !watched->isWidgetType())
            return false;
        if (type == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() != kAlignProperty)
            return false;
        auto* control = static_cast<QWidget*>(watched);
        QWidget* parent = control->parentWidget();
        if (parent == nullptr || control->isWindow() || GetAlign(control) == alNone)
            return false;
        if (const TGeometryData* data = FindData(parent); data && data->IsHost)
            return false;
        RequestRealign(parent);
        return false;
    }
};

} // namespace

TAlignWatch::TAlignWatch() : m_filter(new TAlignWatchFilter)
{
    // Without an application object nothing is installed, so the watch has to be made after it.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(m_filter);
}

TAlignWatch::~TAlignWatch()
{
    delete m_filter; // removes itself from the application's filters
}

QSize TSizeConstraints::Clamp(QSize size) const
{
    // A limit of zero or less means none. The minimum is applied last and wins a conflict: a
    // maximum of 50 with a minimum of 80 gives 80.
    if (MaxWidth > 0)
        size.setWidth(std::min(size.width(), MaxWidth));
    if (MaxHeight > 0)
        size.setHeight(std::min(size.height(), MaxHeight));
    if (MinWidth > 0)
        size.setWidth(std::max(size.width(), MinWidth));
    if (MinHeight > 0)
        size.setHeight(std::max(size.height(), MinHeight));
    return size;
}

// By default the bounds stay as they are, so an alCustom child keeps its place.
void IAlignClient::CustomAlignPosition(QWidget*, QRect&, const QRect&) {}

QString AlignToString(TAlign align)
{
    // Values past the end of the table give the last name, not a read outside it.
    return QString::fromLatin1(kAlignNames[std::min<size_t>(align, kAlignNames.size() - 1)]);
}

std::optional<TAlign> StringToAlign(const QString& text)
{
    for (size_t i = 0; i < kAlignNames.size(); ++i)
        if (text.compare(QLatin1String(kAlignNames[i]), Qt::CaseInsensitive) == 0)
            return TAlign(i);
    return std::nullopt;
}

TAlign GetAlign(const QWidget* control)
{
    if (control == nullptr)
        return alNone;
    const QVariant value = control->property(kAlignProperty);
    if (!value.isValid())
        return alNone;
    // The property may hold a name or a number. An unknown name or a number out of range counts as
    // alNone.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return StringToAlign(value.toString()).value_or(alNone);
    const int number = value.toInt();
    return number >= alNone && number <= alCustom ? TAlign(number) : alNone;
}

void SetAlign(QWidget* control, TAlign align)
{
    if (control == nullptr)
        return;
    // The parent becomes a host first, so that its filter is in place when the property changes.
    if (QWidget* parent = control->parentWidget(); parent && !control->isWindow())
        MakeHost(parent);
    control->setProperty(kAlignProperty, AlignToString(align)); // the watch realigns
    // Qt sends no property event when the value is unchanged, so the pass is also asked for here.
    if (QWidget* parent = control->parentWidget(); parent && !control->isWindow())
        RequestRealign(parent);
}

TAnchors GetAnchors(const QWidget* control)
{
    const TGeometryData* data = FindData(control);
    return data ? data->Anchors : kDefaultAnchors;
}

void SetAnchors(QWidget* control, TAnchors anchors)
{
    if (control == nullptr)
        return;
    TGeometryData& data = Data(control);
    // Bits other than the four sides are dropped.
    data.Anchors = anchors & (akLeft | akTop | akRight | akBottom);
    if (QWidget* parent = control->parentWidget(); parent && !control->isWindow()) {
        MakeHost(parent);
        // The present bounds become the new reference, so changing the anchors does not move the
        // control; they act from the parent's next change of size.
        data.HaveOrigin = true;
        data.OriginRect = control->geometry();
        data.OriginParentSize = parent->size();
        data.LastApplied = control->geometry();
    }
}

TSizeConstraints GetConstraints(const QWidget* control)
{
    const TGeometryData* data = FindData(control);
    return data ? data->Constraints : TSizeConstraints{};
}

void SetConstraints(QWidget* control, const TSizeConstraints& constraints)
{
    if (control == nullptr)
        return;
    TGeometryData& data = Data(control);
    data.Constraints = constraints;
    // Qt clamps every later size to these itself.
    control->setMinimumSize(std::max(0, constraints.MinWidth), std::max(0, constraints.MinHeight));
    // In Qt a maximum of 0 would shrink the widget to nothing, so "no limit" has to become Qt's
    // largest size.
    control->setMaximumSize(constraints.MaxWidth > 0 ? constraints.MaxWidth : QWIDGETSIZE_MAX,
                            constraints.MaxHeight > 0 ? constraints.MaxHeight : QWIDGETSIZE_MAX);
    control->resize(constraints.Clamp(control->size()));
    if (QWidget* parent = control->parentWidget(); parent && !control->isWindow() && GetAlign(control) != alNone)
        RequestRealign(parent);
}

// Places a control on purpose: the bounds are clamped to its constraints and, inside a parent,
// become the new origin for its anchors. A window has no parent to align it and gets the bounds
// alone.
void SetBounds(QWidget* control, const QRect& bounds)
{
    if (control == nullptr)
        return;
    TGeometryData& data = Data(control);
    QWidget* parent = control->isWindow() ? nullptr : control->parentWidget();
    TGeometryData* host = parent ? &MakeHost(parent) : nullptr;
    // Saved and restored, because the call may come from inside a pass, whose flag must stay set.
    const bool wasAligning = host && host->Aligning;
    if (host)
        host->Aligning = true; // a placement, not a change for the watch
    control->setGeometry(QRect(bounds.topLeft(), data.Constraints.Clamp(bounds.size())));
    if (host)
        host->Aligning = wasAligning;
    data.LastApplied = control->geometry();
    if (parent) {
        data.HaveOrigin = true;
        data.OriginRect = control->geometry();
        data.OriginParentSize = parent->size();
        // An aligned control does not keep a free position: the pass returns it to its strip, with
        // the new size as the strip's thickness.
        if (GetAlign(control) != alNone)
            RequestRealign(parent);
    }
    if (data.IsHost && control->size() != data.LastSize)
        RequestRealign(control);
}

void Realign(QWidget* parent)
{
    RequestRealign(parent);
}

void DisableAlign(QWidget* parent)
{
    // Calls are counted and may nest. The parent is made a host so that requests in the meantime
    // are remembered in Pending.
    if (parent)
        ++MakeHost(parent).DisableCount;
}

void EnableAlign(QWidget* parent)
{
    if (parent == nullptr)
        return;
    TGeometryData& host = MakeHost(parent);
    // Only the call that brings the count to zero runs the postponed pass; surplus calls change
    // nothing. If a form around it is still being built, the request stays pending for the build
    // guard.
    if (host.DisableCount > 0 && --host.DisableCount == 0 && host.Pending)
        RequestRealign(parent);
}

// Answers for both kinds of hold, the parent's own lock and a build of the parent or a form or
// frame around it.
bool IsAlignDisabled(const QWidget* parent)
{
    const TGeometryData* data = FindData(parent);
    return (data && data->DisableCount > 0) || IsBuilding(parent);
}

TAlignLock::TAlignLock(QWidget* parent) : m_parent(parent)
{
    DisableAlign(m_parent);
}

TAlignLock::~TAlignLock()
{
    EnableAlign(m_parent);
}

TFormBuildGuard::TFormBuildGuard(QWidget* form) : m_form(form)
{
    // A count, so several guards on one form hold it until the last has gone.
    if (m_form)
        ++Data(m_form).BuildCount;
}

TFormBuildGuard::~TFormBuildGuard()
{
    if (m_form == nullptr)
        return;
    TGeometryData& data = Data(m_form);
    // When a form around this one is still being built, nothing runs here; the outer guard walks
    // the whole tree and finds these hosts too.
    if (data.BuildCount > 0 && --data.BuildCount == 0 && !IsBuilding(m_form)) {
        std::vector<QPointer<QWidget>> hosts;
        CollectHosts(m_form, hosts);
        // Pending is tested again because realigning a parent may already have realigned a host
        // inside it.
        for (const QPointer<QWidget>& host : hosts)
            if (host && FindData(host)->Pending)
                RequestRealign(host);
    }
}

namespace {

// False for no widget.
bool MarkFormKind(QWidget* widget, TFormKind kind, const QString& className)
{
    if (widget == nullptr)
        return false;
    // Forms and frames become hosts at once, so the children they get later are watched from the
    // start.
    TGeometryData& data = MakeHost(widget);
    data.FormKind = kind;
    data.FormClassName = className;
    return true;
}

} // namespace

void MarkAsForm(QWidget* widget, const QString& className)
{
    MarkFormKind(widget, TFormKind::Form, className);
}

void MarkAsFrame(QWidget* widget, const QString& className)
{
    if (MarkFormKind(widget, TFormKind::Frame, className))
        widget->setProperty("isFrame", true);
}

TFormKind GetFormKind(const QWidget* widget)
{
    const TGeometryData* data = FindData(widget);
    return data ? data->FormKind : TFormKind::None;
}

bool IsFormOrFrame(const QWidget* widget)
{
    return GetFormKind(widget) != TFormKind::None;
}

QString GetFormClassName(const QWidget* widget)
{
    if (widget == nullptr)
        return {};
    if (const TGeometryData* data = FindData(widget); data && !data->FormClassName.isEmpty())
        return data->FormClassName;
    // Falls back to the meta-object's name without its namespace: in "woc::TFoo" the last colon is
    // at index 4, and the name from index 5 is "TFoo".
    const QString name = QString::fromLatin1(widget->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

void SetWindowedControl(QWidget* control, bool windowed)
{
    if (control)
        Data(control).Windowed = windowed;
}

bool IsWindowedControl(const QWidget* control)
{
    const TGeometryData* data = FindData(control);
    // A control without a record counts as windowed; nullptr does not.
    return data ? data->Windowed : control != nullptr;
}

// Depth first, a control before its children. A nested form or frame is visited itself, but its
// contents are left to a walk of its own. The child list is walked live, so the callback must not
// add or remove children of the container or delete the visited control.
void ForEachFormControl(QWidget* formOrFrame, const std::function<void(QWidget*)>& visit)
{
    if (formOrFrame == nullptr)
        return;
    for (QObject* object : formOrFrame->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow())
            continue;
        visit(child);
        if (IsWindowedControl(child) && !IsFormOrFrame(child))
            ForEachFormControl(child, visit);
    }
}

void SetOwner(QObject* component, QObject* owner)
{
    if (component == nullptr || owner == component)
        return;
    TGeometryData& data = Data(component);
    // The component leaves the old owner's list first, so it is in one list at most. Setting the
    // same owner again moves it to the end of that list.
    if (data.Owner) {
        TGeometryData& old = Data(data.Owner);
        old.Components.removeAll(QPointer<QObject>(component));
    }
    // A null owner just detaches the component.
    data.Owner = owner;
    if (owner)
        Data(owner).Components.append(QPointer<QObject>(component));
}

QObject* GetOwner(const QObject* component)
{
    const TGeometryData* data = FindData(component);
    return data ? data->Owner.data() : nullptr;
}

// Components destroyed since they were added are skipped; the others come in the order they were
// added.
QList<QObject*> GetComponents(const QObject* owner)
{
    QList<QObject*> result;
    if (const TGeometryData* data = FindData(owner))
        for (const QPointer<QObject>& component : data->Components)
            if (component)
                result.append(component.data());
    return result;
}

QObject* FindComponent(const QObject* owner, const QString& name)
{
    // Unnamed components have an empty name too and would match. Names compare without regard to
    // case, and the first match in list order wins.
    if (name.isEmpty())
        return nullptr;
    for (QObject* component : GetComponents(owner))
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    return nullptr;
}

} // namespace woc
