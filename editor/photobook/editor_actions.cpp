/*
 * Makes one QAction per row of kEditorActionTable and keeps them in table order, so one index
 * reaches the table row, the QAction and the entry of a TActionStates alike. A trigger goes from
 * the QAction through Triggered to the hook stored under the row's handler name. States go the
 * other way: RunUpdate reads them with States, lets UpdateEditorActions change that copy and
 * writes it back through ApplyStates. Idle calls whatever update was installed just before the
 * event loop waits.
 */
#include "editor/photobook/editor_actions.h"

#include "foundation/log/log.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QKeySequence>
#include <QWidget>

#include <exception>

namespace woc {

TEditorActions::TEditorActions(QObject* parent)
    : QObject(parent)
{
    m_brightness = new QActionGroup(this);
    m_brightness->setExclusive(true);
    const TActionStates initial = TActionStates::Initial();
    for (int i = 0; i < kEditorActionCount; ++i) {
        const TEditorActionSpec& spec = kEditorActionTable[size_t(i)];
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(spec.Name));
        action->setText(QString::fromUtf8(spec.Caption));
        action->setToolTip(QString::fromUtf8(spec.Hint));
        action->setStatusTip(QString::fromUtf8(spec.Hint));
        action->setProperty("Category", QString::fromUtf8(spec.Category));
        action->setCheckable((spec.Flags & eafCheckable) != 0);
        if (spec.Shortcut[0] != '\0') {
            // PortableText reads the table's key names the same way whatever language the
            // interface runs in.
            action->setShortcut(QKeySequence(QString::fromLatin1(spec.Shortcut), QKeySequence::PortableText));
            // Scope None takes the widget-local context too, but neither attach method accepts
            // None, so this class gives such an action no widget to take its key in.
            action->setShortcutContext(spec.Scope == TActionShortcutScope::Window ? Qt::WindowShortcut
                                                                                   : Qt::WidgetWithChildrenShortcut);
        }
        if ((spec.Flags & eafBrightness) != 0)
            m_brightness->addAction(action);
        // The index is captured by value, since i is gone when the trigger comes.
        connect(action, &QAction::triggered, this, [this, i] { Triggered(i); });
        m_actions[size_t(i)] = action;
    }
    // Only after the loop, because ApplyStates goes through the whole of m_actions.
    ApplyStates(initial);
}

TEditorActions::~TEditorActions()
{
    // Disconnects from the dispatcher while the members still exist; QObject's own destructor
    // would do so only after m_idleUpdate is destroyed.
    SetIdleUpdate({});
}

QAction* TEditorActions::FindAction(const QString& name) const
{
    for (QAction* action : m_actions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

int TEditorActions::IndexOf(const QAction* action) const
{
    for (int i = 0; i < kEditorActionCount; ++i)
        if (m_actions[size_t(i)] == action)
            return i;
    return -1;
}

void TEditorActions::SetHandler(const QByteArray& handlerName, std::function<void()> handler)
{
    // Clearing erases the entry instead of storing an empty function, so HasHandler can go by
    // presence in the map and RunHandler never calls an empty function.
    if (handler)
        m_handlers[handlerName] = std::move(handler);
    else
        m_handlers.erase(handlerName);
}

bool TEditorActions::HasHandler(const QByteArray& handlerName) const
{
    return m_handlers.count(handlerName) != 0;
}

bool TEditorActions::RunHandler(const QByteArray& handlerName)
{
    const auto it = m_handlers.find(handlerName);
    if (it == m_handlers.end())
        return false;
    // A copy: the handler may replace its own hook.
    const std::function<void()> handler = it->second;
    try {
        handler();
    } catch (const std::exception& e) {
        LogMessage("Editor action " + handlerName + ": " + e.what());
    } catch (...) {
        LogMessage("Editor action " + handlerName + ": unknown failure");
    }
    // True means that a hook was set, not that it succeeded: a handler that threw ends here as
    // well.
    return true;
}

void TEditorActions::Triggered(int index)
{
    const char* handler = kEditorActionTable[size_t(index)].Handler;
    if (handler[0] != '\0')
        RunHandler(QByteArray(handler));
}

void TEditorActions::AttachToView(TActionShortcutScope scope, QWidget* view)
{
    if (view == nullptr || scope == TActionShortcutScope::None || scope == TActionShortcutScope::Window)
        return;
    for (int i = 0; i < kEditorActionCount; ++i)
        if (kEditorActionTable[size_t(i)].Scope == scope)
            view->addAction(m_actions[size_t(i)]);
}

void TEditorActions::AttachToWindow(QWidget* window)
{
    if (window == nullptr)
        return;
    for (int i = 0; i < kEditorActionCount; ++i)
        if (kEditorActionTable[size_t(i)].Scope == TActionShortcutScope::Window)
            window->addAction(m_actions[size_t(i)]);
}

void TEditorActions::DetachFrom(QWidget* widget)
{
    if (widget == nullptr)
        return;
    // Goes over the whole set, so the caller need not know which scope was attached; removeAction
    // ignores an action the widget does not hold.
    for (QAction* action : m_actions)
        widget->removeAction(action);
}

TActionStates TEditorActions::States() const
{
    // Qt reports a hidden action as disabled, so the enabled states are kept here; the checked
    // states are read back, since a click toggles them.
    TActionStates states = m_states;
    for (int i = 0; i < kEditorActionCount; ++i) {
        const QAction* action = m_actions[size_t(i)];
        if (action->isCheckable())
            states.Items[size_t(i)].Checked = action->isChecked();
    }
    return states;
}

void TEditorActions::ApplyStates(const TActionStates& states)
{
    m_states = states;
    // setChecked emits toggled but not triggered, so applying states runs no handler.
    for (int i = 0; i < kEditorActionCount; ++i) {
        QAction* action = m_actions[size_t(i)];
        const TActionState& state = states.Items[size_t(i)];
        // Each setter is a no-op for an unchanged value, so an idle pass that changes nothing
        // posts no repaint and the loop can go to sleep.
        action->setEnabled(state.Enabled);
        action->setVisible(state.Visible);
        if (action->isCheckable())
            action->setChecked(state.Checked);
        // The tooltip stands for both texts, which are set together here and in the constructor.
        if (action->toolTip() != state.Hint) {
            action->setToolTip(state.Hint);
            action->setStatusTip(state.Hint);
        }
    }
}

TActionUpdateEffects TEditorActions::RunUpdate(const TEditorSnapshot& snapshot)
{
    // Starts from States rather than m_states, so a box the user clicked since the last pass
    // reaches the rules and is not set back.
    TActionStates states = States();
    const TActionUpdateEffects effects = UpdateEditorActions(snapshot, states);
    ApplyStates(states);
    return effects;
}

void TEditorActions::SetIdleUpdate(std::function<void()> update)
{
    m_idleUpdate = std::move(update);
    // The old connection goes first; otherwise a second call would run the update twice per pass.
    if (m_idleConnection)
        disconnect(m_idleConnection);
    m_idleConnection = {};
    if (!m_idleUpdate)
        return;
    // Needs the dispatcher of this object's thread to exist already: without one the update is
    // stored but not connected.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        m_idleConnection =
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TEditorActions::Idle, Qt::DirectConnection);
}

void TEditorActions::Idle()
{
    // A nested event loop inside the update (a handler showing a dialog) must not run it again.
    if (m_inIdle || !m_idleUpdate)
        return;
    m_inIdle = true;
    try {
        m_idleUpdate();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Updating the editor actions: ") + e.what());
    } catch (...) {
        LogMessage("Updating the editor actions: unknown failure");
    }
    // Reached after a throwing update too, since both catches swallow the exception; a flag left
    // set would block every later pass.
    m_inIdle = false;
}

} // namespace woc
