#pragma once
// Menu items whose captions the program keeps as marked UTF-8 byte strings (utf8_text.h), over
// Qt's menus: an item stores the byte caption and gives Qt the decoded wide text. Qt draws the
// items (bold default item, greyed disabled items, right-to-left menus) and shows shortcut texts
// in pop-up menus but not on the menu bar. Menu hints ("short|long") go to the wide application
// hint while an item is hovered.

#include <QAction>
#include <QByteArray>
#include <QKeySequence>
#include <QMenu>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QVariantAnimation;

namespace woc {

// The wide application hint: the long part of the hovered menu item's hint, or empty.
void SetWideApplicationHint(const QString& hint);
QString GetWideApplicationHint();
// Called with every new application hint (the main window shows it in its status line).
void SetWideApplicationHintHandler(std::function<void(const QString&)> handler);

// The part of a hint before the first '|', and the part after it (the whole hint without '|').
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// The text of a shortcut as the menus show it ("Ctrl+S", "F5"), in the platform's words.
QString ShortCutToTextW(const QKeySequence& shortCut);

class TECMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TECMenuItem(QObject* parent = nullptr);
    ~TECMenuItem() override;

    // The caption as a marked UTF-8 (or ANSI) byte string; Qt shows it decoded. '&' marks the
    // accelerator as usual.
    void SetCaption(const QByteArray& caption);
    const QByteArray& Caption() const { return m_caption; }
    void SetWideCaption(const QString& caption);

    // "short|long": the long part is the status tip and the application hint while hovered.
    void SetHint(const QByteArray& hint);
    const QByteArray& Hint() const { return m_hint; }

    // The default item of its menu is drawn bold.
    void SetDefault(bool isDefault);
    bool IsDefault() const { return m_default; }
    // A check mark; the item becomes checkable when it gets one.
    void SetChecked(bool checked);

    int HelpContext = 0;

    // The sub-menu, made on first use (owned by the item).
    QMenu* SubMenu();
    // Appends an item to the sub-menu; the sub-menu's menu takes it over.
    void Add(TECMenuItem* item);
    int Count() const;
    TECMenuItem* Item(int index) const;

private:
    QByteArray m_caption;
    QByteArray m_hint;
    bool m_default = false;
    std::unique_ptr<QMenu> m_subMenu;
};

// How a pop-up menu slides open; a horizontal and a vertical direction may be
// combined.
enum TMenuAnimation : uint8_t {
    maNone = 0,
    maLeftToRight = 0x1,
    maRightToLeft = 0x2,
    maTopToBottom = 0x4,
    maBottomToTop = 0x8,
};
// The part of a menu's rectangle of the size that it covers at `progress` (0 to 1) of its
// opening: anchored at the edge it starts from, never less than one pixel wide and high.
QRect MenuRevealRect(const QSize& size, uint8_t animation, qreal progress);

// A context menu that routes the hints of its items to the wide application hint, and slides
// open as its MenuAnimation says. Where the desktop animates menus itself (Qt's menu
// effect), the menu leaves the opening to it.
class TECPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TECPopupMenu(QWidget* parent = nullptr);
    // Adds the item (the menu becomes its parent).
    void Add(TECMenuItem* item);
    // Shows the menu at the screen position.
    void Popup(int x, int y);

    // TMenuAnimation flags; maNone opens at once.
    uint8_t MenuAnimation = maNone;
    static constexpr int kMenuAnimationMs = 150;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_reveal = nullptr;
    QRect m_finalGeometry;
};

// A sub-menu item with the caption stored as marked UTF-8, holding the items in order.
TECMenuItem* CreateECSubMenu(const QString& caption, int helpContext, const QString& name, bool enabled,
                             std::initializer_list<TECMenuItem*> items, QObject* parent = nullptr);
// A plain item.
TECMenuItem* CreateECMenuItem(const QByteArray& caption, const QKeySequence& shortCut, bool checked,
                              const QString& name, int helpContext, std::function<void()> onClick, bool enabled,
                              QObject* parent = nullptr);

} // namespace woc
