/*
 * Builds menus whose items keep byte-string captions and hints while Qt shows the decoded text.
 * Each menu made here connects its hovered signal to RouteHints' handler, which passes the long
 * hint through SetWideApplicationHint to the installed handler. Items added to a menu become its
 * children, while a sub-menu belongs to the item that opens it, so deleting a top item takes the
 * whole branch with it. TECPopupMenu can also slide open by animating its own window geometry
 * towards a rectangle remembered when it is shown. The hint and its handler are global and shared
 * by all menus.
 */
#include "foundation/ui/unicode_menus.h"

#include "foundation/text/utf8_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

QString g_applicationHint;
std::function<void(const QString&)> g_applicationHintHandler;

// Hovering an item of the menu sets the application hint to the long part of its hint.
void RouteHints(QMenu* menu)
{
    QObject::connect(menu, &QMenu::hovered, menu, [](QAction* action) {
        QString hint;
        if (auto* item = qobject_cast<TECMenuItem*>(action))
            hint = Utf8ToWide(item->Hint());
        else if (action)
            hint = action->statusTip();
        // An item without a hint sends an empty text, which clears what the previously hovered
        // item had set.
        SetWideApplicationHint(GetLongHint(hint));
    });
}

} // namespace

void SetWideApplicationHint(const QString& hint)
{
    // Stored before the handler runs, so a handler that calls GetWideApplicationHint already sees
    // the new text. Repeated equal hints are passed on too.
    g_applicationHint = hint;
    if (g_applicationHintHandler)
        g_applicationHintHandler(hint);
}

QString GetWideApplicationHint()
{
    return g_applicationHint;
}

void SetWideApplicationHintHandler(std::function<void(const QString&)> handler)
{
    g_applicationHintHandler = std::move(handler);
}

QString GetShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

// Only the first bar splits: "Open|Opens a file" gives "Opens a file", and "a|b|c" gives "b|c".
QString GetLongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString ShortCutToTextW(const QKeySequence& shortCut)
{
    return shortCut.toString(QKeySequence::NativeText);
}

// ---------------------------------------------------------------------------------------------
// TECMenuItem

TECMenuItem::TECMenuItem(QObject* parent) : QAction(parent) {}

// The sub-menu would be deleted right after this body, when the members are destroyed. Releasing
// the pointer first leaves the widget to the ending process.
TECMenuItem::~TECMenuItem()
{
    // Widgets cannot be destroyed once the application is gone (process end).
    if (!QCoreApplication::instance())
        (void)m_subMenu.release();
}

void TECMenuItem::SetCaption(const QByteArray& caption)
{
    m_caption = caption;
    // setText emits changed when the text differs, which also renames an existing sub-menu through
    // the connection made in SubMenu.
    setText(Utf8ToWide(caption));
}

void TECMenuItem::SetWideCaption(const QString& caption)
{
    SetCaption(WideToUtf8(caption));
}

void TECMenuItem::SetHint(const QByteArray& hint)
{
    m_hint = hint;
    setStatusTip(GetLongHint(Utf8ToWide(hint)));
}

void TECMenuItem::SetDefault(bool isDefault)
{
    m_default = isDefault;
    // Works on a copy of the item's current font, so its other attributes survive the change of
    // weight.
    QFont itemFont = font();
    itemFont.setBold(isDefault);
    setFont(itemFont);
}

void TECMenuItem::SetChecked(bool checked)
{
    // A QAction counts as checked only while it is checkable, so this has to come first.
    // Unchecking leaves the item checkable.
    if (checked)
        setCheckable(true);
    setChecked(checked);
}

QMenu* TECMenuItem::SubMenu()
{
    if (!m_subMenu) {
        // A QMenu can only have a widget as its parent and a QAction is none, so the unique_ptr
        // owns it; setMenu does not take ownership.
        m_subMenu = std::make_unique<QMenu>();
        m_subMenu->setTitle(text());
        RouteHints(m_subMenu.get());
        // The sub-menu follows the item's caption.
        connect(this, &QAction::changed, m_subMenu.get(), [this] { m_subMenu->setTitle(text()); });
        setMenu(m_subMenu.get());
    }
    return m_subMenu.get();
}

void TECMenuItem::Add(TECMenuItem* item)
{
    if (!item)
        return;
    QMenu* menu = SubMenu();
    // addAction only lists the action and leaves ownership alone; the new parent is what gets the
    // item deleted together with the menu.
    item->setParent(menu);
    menu->addAction(item);
}

int TECMenuItem::Count() const
{
    return m_subMenu ? int(m_subMenu->actions().size()) : 0;
}

TECMenuItem* TECMenuItem::Item(int index) const
{
    if (!m_subMenu)
        return nullptr;
    const QList<QAction*> actions = m_subMenu->actions();
    // The cast gives null for an action that is not a TECMenuItem, such as a separator. Count
    // includes those, so a null result is possible for an index below Count.
    return index >= 0 && index < actions.size() ? qobject_cast<TECMenuItem*>(actions[index]) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TECPopupMenu

TECPopupMenu::TECPopupMenu(QWidget* parent) : QMenu(parent)
{
    RouteHints(this);
}

void TECPopupMenu::Add(TECMenuItem* item)
{
    if (!item)
        return;
    item->setParent(this);
    addAction(item);
}

void TECPopupMenu::Popup(int x, int y)
{
    popup(QPoint(x, y));
}

QRect MenuRevealRect(const QSize& size, uint8_t animation, qreal progress)
{
    const qreal p = std::clamp(progress, qreal(0), qreal(1));
    // At least 1, so that progress 0 still leaves a window with a size.
    const auto part = [p](int length) { return std::max(1, static_cast<int>(std::lround(length * p))); };
    QRect rect(QPoint(0, 0), size);
    if (animation & maLeftToRight)
        rect.setWidth(part(size.width()));
    else if (animation & maRightToLeft)
        rect.setLeft(size.width() - part(size.width()));
    if (animation & maTopToBottom)
        rect.setHeight(part(size.height()));
    else if (animation & maBottomToTop)
        rect.setTop(size.height() - part(size.height()));
    return rect;
}

void TECPopupMenu::showEvent(QShowEvent* event)
{
    // The base class runs first.
    QMenu::showEvent(event);
    if (MenuAnimation == maNone || QApplication::isEffectEnabled(Qt::UI_AnimateMenu))
        return;
    // The window grows out of its starting edge with the items sliding in behind it; no
    // window shape is needed, which not every platform offers.
    if (!m_reveal) {
        m_reveal = new QVariantAnimation(this);
        m_reveal->setStartValue(qreal(0));
        m_reveal->setEndValue(qreal(1));
        m_reveal->setDuration(kMenuAnimationMs);
        connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            setGeometry(MenuRevealRect(m_finalGeometry.size(), MenuAnimation, value.toReal())
                            .translated(m_finalGeometry.topLeft()));
        });
        connect(m_reveal, &QVariantAnimation::finished, this, [this] { setGeometry(m_finalGeometry); });
    }
    // The order matters: an earlier run is stopped so that it no longer moves the window, then the
    // full rectangle is read, and only then is the window shrunk to its first strip. Reading
    // geometry() after shrinking would make the strip the final size.
    m_reveal->stop();
    m_finalGeometry = geometry();
    setGeometry(MenuRevealRect(m_finalGeometry.size(), MenuAnimation, 0).translated(m_finalGeometry.topLeft()));
    m_reveal->start();
}

void TECPopupMenu::hideEvent(QHideEvent* event)
{
    // A menu closed while it opens opens whole from the start next time.
    if (m_reveal && m_reveal->state() == QAbstractAnimation::Running) {
        // Stopping an animation before its end does not emit finished, so the full geometry has to
        // be restored here.
        m_reveal->stop();
        setGeometry(m_finalGeometry);
    }
    QMenu::hideEvent(event);
}

// ---------------------------------------------------------------------------------------------

TECMenuItem* CreateECSubMenu(const QString& caption, int helpContext, const QString& name, bool enabled,
                             std::initializer_list<TECMenuItem*> items, QObject* parent)
{
    auto* item = new TECMenuItem(parent);
    item->SetCaption(WideToUtf8(caption));
    item->HelpContext = helpContext;
    item->setObjectName(name);
    item->setEnabled(enabled);
    // Add creates the sub-menu on its first non-null child, so an empty list leaves a plain item
    // without one. The children end up owned by that sub-menu, whatever parent they were created
    // with.
    for (TECMenuItem* child : items)
        item->Add(child);
    return item;
}

TECMenuItem* CreateECMenuItem(const QByteArray& caption, const QKeySequence& shortCut, bool checked,
                              const QString& name, int helpContext, std::function<void()> onClick, bool enabled,
                              QObject* parent)
{
    auto* item = new TECMenuItem(parent);
    item->SetCaption(caption);
    item->setShortcut(shortCut);
    item->SetChecked(checked);
    item->setObjectName(name);
    item->HelpContext = helpContext;
    item->setEnabled(enabled);
    // An empty function is not connected, since calling it would throw. The lambda drops the
    // checked flag that triggered carries, and the connection ends with the item.
    if (onClick)
        QObject::connect(item, &QAction::triggered, item, [handler = std::move(onClick)] { handler(); });
    return item;
}

} // namespace woc
