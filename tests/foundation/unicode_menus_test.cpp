/*
 * Checks menu items, submenus and popup menus that take captions and hints as bytes and show them
 * as decoded text. Items are created first and then handed to a submenu or popup, which becomes
 * their parent. Hovering an item passes its long hint to one application-wide hint and its
 * handler. The last tests cover the opening animation, first as plain rectangle arithmetic and
 * then on a visible menu. Hint handler and desktop effects are global, so the tests that change
 * them put them back.
 */
#include "foundation/ui/unicode_menus.h"

#include "foundation/text/utf8_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QVariantAnimation>

namespace woc {
namespace {

const QString kGreek = QString::fromUtf8("Ελληνικά");

TEST(UnicodeMenus, ItemsShowTheirDecodedCaptions)
{
    struct TCase {
        QByteArray Caption;
        QString Shown;
    };
    // The first caption is marked UTF-8, the second unmarked single-byte text. Its literal is
    // split because the "e" would otherwise be read as part of the hex escape.
    const std::vector<TCase> cases = {
        {WideToUtf8(kGreek), kGreek},
        {"Gr\xFC\xDF" "e", QString::fromUtf8("Grüße")}, // ANSI
        {"&Open", "&Open"},
    };
    for (const TCase& c : cases) {
        int clicks = 0;
        // The new item has no parent yet, so the test owns it.
        std::unique_ptr<TECMenuItem> item(
            CreateECMenuItem(c.Caption, QKeySequence(Qt::CTRL | Qt::Key_S), true, "SaveItem", 12, [&] { ++clicks; }, false));
        EXPECT_EQ(item->text(), c.Shown);
        EXPECT_EQ(item->Caption(), c.Caption);
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(item->objectName(), "SaveItem");
        EXPECT_EQ(item->HelpContext, 12);
        EXPECT_FALSE(item->isEnabled());
        // Qt ignores trigger() on a disabled action, so the item has to be enabled before the
        // click can count.
        item->setEnabled(true);
        item->trigger();
        EXPECT_EQ(clicks, 1);
    }
}

TEST(UnicodeMenus, SubMenusKeepTheirCaptionAsMarkedUtf8AndHoldTheItemsInOrder)
{
    TECMenuItem* first = CreateECMenuItem("First", {}, false, "FirstItem", 0, nullptr, true);
    TECMenuItem* second = CreateECMenuItem(WideToUtf8(kGreek), QKeySequence(Qt::Key_F5), false, "SecondItem", 0,
                                           nullptr, true);
    std::unique_ptr<TECMenuItem> sub(CreateECSubMenu(kGreek, 3, "ViewMenu", true, {first, second}));
    // The caption was given as wide text and is stored as bytes; being Greek, it needs the mark to
    // be told from ANSI.
    EXPECT_TRUE(HasUtf8Bom(sub->Caption()));
    EXPECT_EQ(sub->text(), kGreek);
    EXPECT_EQ(sub->objectName(), "ViewMenu");
    ASSERT_EQ(sub->Count(), 2);
    EXPECT_EQ(sub->Item(0), first);
    EXPECT_EQ(sub->Item(1), second);
    // An index past the end gives null rather than an exception.
    EXPECT_EQ(sub->Item(2), nullptr);
    EXPECT_EQ(sub->SubMenu()->title(), kGreek);
    // The submenu's QMenu is now the parent of both items and deletes them with itself, so the
    // test must not.
    EXPECT_EQ(first->parent(), sub->SubMenu());
    EXPECT_FALSE(second->isCheckable());

    // On the menu bar the item is a top-level item: Qt shows no shortcut text there, and the
    // caption itself carries none.
    QMenuBar bar;
    // addAction does not take ownership. The bar is declared after sub and so is destroyed before
    // it.
    bar.addAction(sub.get());
    EXPECT_FALSE(sub->text().contains(u'\t'));
    EXPECT_EQ(bar.actions().front()->menu(), sub->SubMenu());

    // A new caption has to reach both the action and the title of its menu. Pure ASCII is stored
    // without a mark, unlike the Greek caption above.
    sub->SetWideCaption(QStringLiteral("&View"));
    EXPECT_EQ(sub->Caption(), "&View");
    EXPECT_EQ(sub->SubMenu()->title(), "&View");
}

TEST(UnicodeMenus, ShortcutTextsAndDefaultItems)
{
    EXPECT_EQ(ShortCutToTextW(QKeySequence(Qt::Key_F5)), "F5");
    EXPECT_EQ(ShortCutToTextW(QKeySequence(Qt::CTRL | Qt::Key_S)), "Ctrl+S");
    // The modifiers come out in a fixed order, however the flags were combined.
    EXPECT_EQ(ShortCutToTextW(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Delete)), "Ctrl+Shift+Del");
    TECMenuItem item;
    item.SetDefault(true);
    EXPECT_TRUE(item.font().bold());
    item.SetDefault(false);
    EXPECT_FALSE(item.font().bold());
}

TEST(UnicodeMenus, HoveredItemsSetTheApplicationHint)
{
    QStringList seen;
    // The handler holds a reference to the local list, so it has to be removed before this test
    // returns.
    SetWideApplicationHintHandler([&seen](const QString& hint) { seen.append(hint); });
    TECPopupMenu menu;
    TECMenuItem* item = CreateECMenuItem("Print", {}, false, "PrintItem", 0, nullptr, true);
    // The text before the first bar is the short hint and the rest the long one; the status tip
    // takes the long one.
    item->SetHint(WideToUtf8(QStringLiteral("Print|Prints the page on ") + kGreek));
    menu.Add(item);
    EXPECT_EQ(item->parent(), &menu);
    EXPECT_EQ(item->statusTip(), QStringLiteral("Prints the page on ") + kGreek);

    // Emitting the signal directly replaces moving a real pointer over the menu.
    Q_EMIT menu.hovered(item);
    EXPECT_EQ(GetWideApplicationHint(), QStringLiteral("Prints the page on ") + kGreek);
    QAction plain(QStringLiteral("Plain"));
    // An action that is no TECMenuItem clears the hint instead of leaving the previous one
    // standing. The handler hears of that too, hence two entries.
    Q_EMIT menu.hovered(&plain);
    EXPECT_EQ(GetWideApplicationHint(), "");
    EXPECT_EQ(seen.size(), 2);
    SetWideApplicationHintHandler(nullptr);

    EXPECT_EQ(GetShortHint(QStringLiteral("a|b|c")), "a");
    EXPECT_EQ(GetLongHint(QStringLiteral("a|b|c")), "b|c");
    EXPECT_EQ(GetLongHint(QStringLiteral("only")), "only");
}

TEST(UnicodeMenus, MenusOpenFromTheEdgeTheirAnimationNames)
{
    const QSize size(100, 40);
    struct TCase {
        const char* name;
        uint8_t animation;
        qreal progress;
        QRect covered;
    };
    // Progress scales the side along the direction, and the rectangle stays at the edge it opens
    // from. A quarter of width 100 from the right is 25 wide and starts at 75. Directions combine
    // as bits, each scaling its own side, and progress above 1 counts as 1.
    const TCase cases[] = {
        {"bottom to top, half", maBottomToTop, 0.5, QRect(0, 20, 100, 20)},
        {"top to bottom, half", maTopToBottom, 0.5, QRect(0, 0, 100, 20)},
        {"left to right, quarter", maLeftToRight, 0.25, QRect(0, 0, 25, 40)},
        {"right to left, quarter", maRightToLeft, 0.25, QRect(75, 0, 25, 40)},
        {"bottom right corner", maBottomToTop | maRightToLeft, 0.5, QRect(50, 20, 50, 20)},
        {"start: one row, never nothing", maBottomToTop, 0, QRect(0, 39, 100, 1)},
        {"end", maBottomToTop, 1, QRect(0, 0, 100, 40)},
        {"beyond the end", maBottomToTop, 1.5, QRect(0, 0, 100, 40)},
        {"none", maNone, 0.3, QRect(0, 0, 100, 40)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuRevealRect(size, c.animation, c.progress), c.covered);
    }
}

TEST(UnicodeMenus, APopupMenuSlidesOpenUnlessTheDesktopAnimatesMenus)
{
    // These effects belong to the whole application; the old values are kept for restoring at the
    // end.
    const bool desktopGeneral = QApplication::isEffectEnabled(Qt::UI_General);
    const bool desktopMenus = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    TECPopupMenu menu;
    menu.addAction(QStringLiteral("Load..."));
    menu.addAction(QStringLiteral("Save..."));
    menu.MenuAnimation = maBottomToTop;
    menu.Popup(10, 10);
    ASSERT_TRUE(menu.isVisible());
    auto* opening = menu.findChild<QVariantAnimation*>();
    ASSERT_NE(opening, nullptr);
    // Jumping to the end time gives the final geometry without waiting for the event loop.
    opening->setCurrentTime(TECPopupMenu::kMenuAnimationMs);
    const QRect whole = menu.geometry();
    // The halfway checks below need room strictly between the top and bottom rows.
    ASSERT_GT(whole.height(), 10);
    const QRect lastItem = menu.actionGeometry(menu.actions().last());
    menu.hide();

    // From its bottom edge upwards; the items stay where they are.
    menu.Popup(10, 10);
    // QRect::bottom() is the last row inside the rectangle, so a height of 1 starting there is
    // exactly the menu's lowest row.
    EXPECT_EQ(menu.geometry(), QRect(whole.left(), whole.bottom(), whole.width(), 1));
    // Only the bottom edge is exact here; the top merely has to lie strictly between start and
    // end.
    opening->setCurrentTime(TECPopupMenu::kMenuAnimationMs / 2);
    EXPECT_EQ(menu.geometry().bottom(), whole.bottom());
    EXPECT_GT(menu.geometry().top(), whole.top());
    EXPECT_LT(menu.geometry().top(), whole.bottom());
    opening->setCurrentTime(TECPopupMenu::kMenuAnimationMs);
    EXPECT_EQ(menu.geometry(), whole);
    EXPECT_EQ(menu.actionGeometry(menu.actions().last()), lastItem);

    // Closed while opening: the next opening starts from the whole size again.
    menu.hide();
    // Hidden straight after Popup, the menu is still partly open, so hiding must restore the full
    // geometry.
    menu.Popup(10, 10);
    menu.hide();
    EXPECT_EQ(menu.geometry(), whole);

    // Where the desktop animates menus itself, the menu leaves it to the desktop.
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    // The request may not take effect on every platform, so the effect is queried again before the
    // check.
    if (QApplication::isEffectEnabled(Qt::UI_AnimateMenu)) {
        menu.show();
        EXPECT_NE(opening->state(), QAbstractAnimation::Running);
        menu.hide();
    }
    QApplication::setEffectEnabled(Qt::UI_General, desktopGeneral);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, desktopMenus);
}

} // namespace
} // namespace woc
