#pragma once
// The class library's control geometry on plain QWidgets, for the forms and frames whose layout
// the stored form layouts (Forms.dat) change: absolute positions, `Align`, `Anchors`,
// `Constraints`, the owner as a lookup relation and the marks that tell forms, frames and
// windowed controls apart. No Qt layouts are involved.
//
// Aligning is redone per parent (the "host"): when the parent is resized, and when a child is
// added, removed, shown, hidden, re-aligned or resized. The pass places the aligned children
// kind by kind (top, bottom, left, right, client, custom), within a kind by position, ties in
// creation order, inside the parent's client rectangle (`IAlignClient::AdjustClientRect`); then
// the children without alignment follow their anchors. A parent becomes a host the first time
// one of its children is given an alignment, anchors or bounds here, or when it is marked as a
// form or frame.
//
// Anchors keep the distances a control had when it was placed: anchored left and right, it
// stretches; right only, it follows the right edge; neither, its centre keeps its proportion.
// "Placed" means set with SetBounds, or moved by plain Qt calls between two aligning passes (it
// is then read against the parent size of the last pass; place hidden controls with SetBounds).
//
// Constraints clamp every size a control gets, by whatever call: they are the widget's minimum
// and maximum size.
//
// Aligning waits while it is disabled for a parent (TAlignLock) or while the form or frame the
// parent is in is being built (TFormBuildGuard); it runs once when the last lock goes.
//
// The owner is only a lookup relation (FindComponent); lifetime stays with the Qt parent.
// User-interface thread only.

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace woc {

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// "alNone" ... "alCustom", the way forms store the property.
QString AlignToString(TAlign align);
// Case-insensitive; nullopt for any other text.
std::optional<TAlign> StringToAlign(const QString& text);

enum TAnchorKind : uint8_t { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
using TAnchors = uint8_t;
constexpr TAnchors kDefaultAnchors = akLeft | akTop;

// Size limits in pixels; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;

    QSize Clamp(QSize size) const;
    bool operator==(const TSizeConstraints&) const = default;
};

// Implemented by parents that keep part of their area for themselves (borders, a caption):
// aligned children share what is left. The default is the widget's contents rectangle.
class IAlignClient {
public:
    virtual ~IAlignClient() = default;
    virtual void AdjustClientRect(QRect& rect) const = 0;
    // Where a child aligned alCustom goes; `alignRect` is the area the other kinds left. The
    // default keeps the child where it is.
    virtual void CustomAlignPosition(QWidget* control, QRect& newBounds, const QRect& alignRect);
};

// ---- Alignment, anchors, constraints, bounds -----------------------------------------------

// Read from the control's property "Align" ("alTop" ... as forms write it); alNone without one.
TAlign GetAlign(const QWidget* control);
// Writes the property and realigns the parent.
void SetAlign(QWidget* control, TAlign align);

TAnchors GetAnchors(const QWidget* control);
// Takes the distances anew from the control's place now.
void SetAnchors(QWidget* control, TAnchors anchors);

TSizeConstraints GetConstraints(const QWidget* control);
// Clamps the control's size at once and from now on.
void SetConstraints(QWidget* control, const TSizeConstraints& constraints);

// Places the control (its size clamped), takes its anchor distances from there, realigns its
// parent when the control is aligned, and its own children.
void SetBounds(QWidget* control, const QRect& bounds);

// Runs the aligning pass of the parent now (or when aligning resumes, while it waits).
void Realign(QWidget* parent);

// ---- Alignment set by code below this layer -------------------------------------------------

// While it lives, the layer also acts on the property "Align" that code which cannot call it sets
// (the application core, the ordering pages, the animator): a parent whose child gets an
// alignment, or gets a child that has one, becomes a host and aligns at once; from then on it
// follows its children as any host does. It watches the application's events (two kinds are
// looked at), so it is made after the QApplication; the program makes one, tests that need it
// make their own.
class TAlignWatch {
public:
    TAlignWatch();
    ~TAlignWatch();
    TAlignWatch(const TAlignWatch&) = delete;
    TAlignWatch& operator=(const TAlignWatch&) = delete;

private:
    QObject* m_filter;
};

// ---- Waiting -------------------------------------------------------------------------------

// Counted: aligning of the parent resumes when every lock is gone, with one pass when one was
// asked for meanwhile.
void DisableAlign(QWidget* parent);
void EnableAlign(QWidget* parent);
bool IsAlignDisabled(const QWidget* parent);

class TAlignLock {
public:
    explicit TAlignLock(QWidget* parent);
    ~TAlignLock();
    TAlignLock(const TAlignLock&) = delete;
    TAlignLock& operator=(const TAlignLock&) = delete;

private:
    QWidget* m_parent;
};

// While it lives, no parent inside the form (or frame) aligns; at its end every parent that
// asked for a pass meanwhile aligns, outer parents first.
class TFormBuildGuard {
public:
    explicit TFormBuildGuard(QWidget* form);
    ~TFormBuildGuard();
    TFormBuildGuard(const TFormBuildGuard&) = delete;
    TFormBuildGuard& operator=(const TFormBuildGuard&) = delete;

private:
    QWidget* m_form;
};

// ---- Forms, frames, windowed controls ------------------------------------------------------

enum class TFormKind : uint8_t { None, Form, Frame };

// Marks the widget and records the class name the stored layouts know it by ("TFramePhotoBook").
// A frame also gets the property "isFrame".
void MarkAsForm(QWidget* widget, const QString& className);
void MarkAsFrame(QWidget* widget, const QString& className);
TFormKind GetFormKind(const QWidget* widget);
bool IsFormOrFrame(const QWidget* widget);
// The recorded class name; for unmarked widgets the C++ class name without its namespace.
QString GetFormClassName(const QWidget* widget);

// Controls that hold other controls (the class library's windowed controls); true unless set
// false (painted-only controls such as labels and images).
void SetWindowedControl(QWidget* control, bool windowed);
bool IsWindowedControl(const QWidget* control);

// Calls `visit` for every control inside the form or frame, parents before their children. It
// enters windowed controls only, and does not enter nested forms and frames (they are visited
// themselves: they apply their own layouts).
void ForEachFormControl(QWidget* formOrFrame, const std::function<void(QWidget*)>& visit);

// ---- Owner ---------------------------------------------------------------------------------

// Records `owner` as the component's owner (nullptr removes it). Nothing about lifetime changes.
void SetOwner(QObject* component, QObject* owner);
QObject* GetOwner(const QObject* component);
// The components the owner owns, in the order they were given to it (destroyed ones left out).
QList<QObject*> GetComponents(const QObject* owner);
// The owned component of that name (case-insensitive), or nullptr. Children that the owner does
// not own are not found.
QObject* FindComponent(const QObject* owner, const QString& name);

} // namespace woc
