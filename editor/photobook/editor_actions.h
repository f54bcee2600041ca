#pragma once
// The photo book editor's QActions, made from the action table (editor_action_list.h): one
// QAction per entry with its object name, caption, hint, shortcut and category, the brightness
// actions in one exclusive group, and a hook per handler name that the controller fills.
//
// Shortcuts: an action whose shortcut belongs to a view (TActionShortcutScope) acts only while
// the focus is in that view (Qt::WidgetWithChildrenShortcut) once AttachToView added it there;
// window-wide shortcuts act in the widget given to AttachToWindow. Unattached actions take no key.
//
// The enabling rules run once per idle pass of the event loop (when it is about to wait), not
// per event: SetIdleUpdate names what to run. Exceptions of a handler or of the idle update are
// logged and stop there, since none may cross Qt's event dispatch.

#include "editor/photobook/editor_action_list.h"
#include "editor/photobook/editor_action_rules.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <functional>
#include <map>

class QAction;
class QActionGroup;
class QWidget;

namespace woc {

class TEditorActions : public QObject {
    Q_OBJECT
public:
    explicit TEditorActions(QObject* parent = nullptr);
    ~TEditorActions() override;

    QAction* Action(TEditorAction action) const { return m_actions[size_t(action)]; }
    // By object name ("ActionPageAdd"), nullptr when none.
    QAction* FindAction(const QString& name) const;
    QActionGroup* BrightnessGroup() const { return m_brightness; }
    // The table index of an action of this set, -1 for others.
    int IndexOf(const QAction* action) const;

    // ---- Handlers ----
    // Fills the hook of a handler name; every action naming it runs it when triggered. An empty
    // function clears the hook.
    void SetHandler(const QByteArray& handlerName, std::function<void()> handler);
    bool HasHandler(const QByteArray& handlerName) const;
    // Runs the hook (menu items without an action call this too); false when none is set.
    bool RunHandler(const QByteArray& handlerName);

    // ---- Shortcuts ----
    // Adds the actions of the scope to the view with view-local shortcuts.
    void AttachToView(TActionShortcutScope scope, QWidget* view);
    // Adds the window-wide shortcut actions to the widget (the editor's page or window).
    void AttachToWindow(QWidget* window);
    // Takes every action of this set off the widget again: its shortcuts stop there.
    void DetachFrom(QWidget* widget);

    // ---- States ----
    // The states last applied (Qt's own enabled state of a hidden action is always false), with
    // the checked states as the actions now have them.
    TActionStates States() const;
    void ApplyStates(const TActionStates& states);

    // ---- Idle update ----
    // Runs `update` once whenever the event loop is about to wait; empty stops it.
    void SetIdleUpdate(std::function<void()> update);
    // The full update for a snapshot: the rules on the current states, applied; the effects for
    // the controller to carry out.
    TActionUpdateEffects RunUpdate(const TEditorSnapshot& snapshot);

private:
    void Triggered(int index);
    void Idle();

    std::array<QAction*, kEditorActionCount> m_actions{};
    QActionGroup* m_brightness = nullptr;
    TActionStates m_states;
    std::map<QByteArray, std::function<void()>> m_handlers;
    std::function<void()> m_idleUpdate;
    QMetaObject::Connection m_idleConnection;
    bool m_inIdle = false;
};

} // namespace woc
