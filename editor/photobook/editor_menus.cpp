/*
 * Decides what the layout filter, the background filter and the context menus offer. Most rules
 * are free functions over plain values and touch no widget. TLayoutFilterMenu puts the layout
 * rules on screen: Build turns the entries into checkable items and keeps their ranges by
 * position, Sync asks SyncLayoutFilterChoice which item suits the current page, and a click
 * reaches the owner through OnFilter. Build has to come before Sync, which does nothing on an
 * empty menu.
 */
#include "editor/photobook/editor_menus.h"

#include "foundation/ui/unicode_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace woc {

// Offers only picture counts that occur. With counts 1, 2, 2, 7 and filterMax 4, the 7 is folded
// into slot 4, giving: all, 1, 2, "4 and more", and the hidden auto entry.
std::vector<TLayoutFilterEntry> BuildLayoutFilterEntries(const std::vector<int>& layoutPictureCounts, int filterMax,
                                                         const TLayoutFilterTexts& texts)
{
    // At least 1, so that a zero or negative filterMax still gives a valid top slot.
    const int max = std::max(filterMax, 1);
    std::vector<bool> occurs(size_t(max) + 1, false);
    // Layouts without pictures mark no slot; only the "all" entry, whose range starts at 0, covers
    // them.
    for (const int count : layoutPictureCounts)
        if (count > 0)
            occurs[size_t(std::min(count, max))] = true;

    std::vector<TLayoutFilterEntry> entries;
    // Must stay first: Build checks item 0, and SyncLayoutFilterChoice falls back to index 0.
    entries.push_back({texts.All, {0, kLayoutFilterAllMaximum}, true});
    for (int n = 1; n < max; ++n) {
        if (!occurs[size_t(n)])
            continue;
        const QString caption =
            n == 1 ? QString(QStringLiteral("1 ") + texts.Picture) : QString(QString::number(n) + u' ' + texts.Pictures);
        entries.push_back({caption, {int16_t(n), int16_t(n)}, true});
    }
    if (occurs[size_t(max)])
        entries.push_back({QString::number(max) + u' ' + texts.AndMore, {int16_t(max), kLayoutFilterAllMaximum}, true});
    // Must stay last and is added even while hidden: the menu finds it by position and knows it by
    // kAutoLayoutFilterValue.
    entries.push_back({AutoLayoutFilterCaption(texts, 0), {kAutoLayoutFilterValue, kAutoLayoutFilterValue}, false});
    return entries;
}

QString AutoLayoutFilterCaption(const TLayoutFilterTexts& texts, int pictureCount)
{
    // Copied because replace works in place. A text without %d comes back unchanged.
    QString caption = texts.AutoLayout;
    return caption.replace(QLatin1String("%d"), QString::number(pictureCount));
}

// Returns positions in the given list, in its order, not the layouts themselves. Both ends of the
// range are included.
std::vector<int> FilterLayoutIndexes(const std::vector<TFilterLayoutFacts>& layouts, TLayoutFilterRange range)
{
    std::vector<int> indexes;
    for (size_t i = 0; i < layouts.size(); ++i)
        if (!layouts[i].WizardExclusive && layouts[i].PictureCount >= range.Minimum &&
            layouts[i].PictureCount <= range.Maximum)
            indexes.push_back(int(i));
    return indexes;
}

TLayoutFilterSync SyncLayoutFilterChoice(const std::vector<TLayoutFilterRange>& ranges, int pictureCount,
                                         bool productSupportsAutoLayout, bool areaAutoLayoutOn, bool sameAsRemembered)
{
    TLayoutFilterSync sync;
    if (ranges.empty())
        return sync;
    const bool lastIsAuto = ranges.back().Minimum == kAutoLayoutFilterValue;
    sync.AutoEntryVisible = lastIsAuto && pictureCount > 0 && productSupportsAutoLayout;
    // While auto layout is on, a page with pictures keeps the auto entry and only gets a new count
    // in its caption; a page without pictures goes back to "all".
    if (lastIsAuto && areaAutoLayoutOn) {
        if (pictureCount == 0)
            sync.Choose = 0;
        else
            sync.RelabelAuto = true;
        return sync;
    }
    if (sameAsRemembered && areaAutoLayoutOn)
        return sync;
    sync.Remember = true;
    sync.Choose = 0;
    // Starts at 1 because entry 0 covers everything and would win each time. The first match is
    // taken, and a count no entry covers stays on "all".
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].Minimum <= pictureCount && pictureCount <= ranges[i].Maximum) {
            sync.Choose = int(i);
            break;
        }
    return sync;
}

TLayoutFilterMenu::TLayoutFilterMenu(QObject* parent)
    : QObject(parent)
{
}

TLayoutFilterMenu::~TLayoutFilterMenu()
{
    // The menu has no parent to delete it, so it goes here; deleting null is harmless if it was
    // never made.
    delete m_menu.data();
}

TECPopupMenu* TLayoutFilterMenu::Menu(QWidget* button)
{
    if (m_menu == nullptr) {
        // Not parented to the button: the menu is ours, and outlives a button that goes first.
        m_menu = new TECPopupMenu(nullptr);
        m_menu->setObjectName(QStringLiteral("LayoutFilterMenu"));
        m_menu->setSeparatorsCollapsible(false);
    }
    // setMenu does not take ownership, so several buttons can share the menu. Another kind of
    // widget, or null, just gets the menu returned.
    if (auto* tool = qobject_cast<QToolButton*>(button))
        tool->setMenu(m_menu);
    return m_menu;
}

bool TLayoutFilterMenu::Build(const std::vector<int>& layoutPictureCounts, int filterMax, const TLayoutFilterTexts& texts)
{
    TECPopupMenu* menu = Menu();
    // The items are children of the menu, so clear deletes them; the group and the ranges are
    // renewed along with them to keep positions in step.
    menu->clear();
    delete m_group;
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    m_ranges.clear();
    // Kept for Sync, which needs the auto caption's pattern again when the count changes.
    m_texts = texts;
    const std::vector<TLayoutFilterEntry> entries = BuildLayoutFilterEntries(layoutPictureCounts, filterMax, texts);
    for (size_t i = 0; i < entries.size(); ++i) {
        auto* item = new TECMenuItem(menu);
        item->SetWideCaption(entries[i].Caption);
        item->setCheckable(true);
        item->setData(int(i)); // the item's tag: its position
        item->setVisible(entries[i].Visible);
        m_group->addAction(item);
        menu->Add(item);
        connect(item, &QAction::triggered, this, [this, index = int(i)] {
            if (OnFilter)
                OnFilter(index, m_ranges[size_t(index)]);
        });
        m_ranges.push_back(entries[i].Range);
    }
    // setChecked does not emit triggered, so building the menu does not call OnFilter.
    Item(0)->setChecked(true);
    // True when there is a real choice, leaving the auto entry out of the count. With no pictures
    // in any layout there are two entries, and 2 - 1 > 1 is false; one occurring count makes it 3
    // - 1 > 1. There are never fewer than two, so the subtraction cannot wrap.
    return entries.size() - 1 > 1;
}

int TLayoutFilterMenu::Count() const
{
    return int(m_ranges.size());
}

TECMenuItem* TLayoutFilterMenu::Item(int index) const
{
    if (m_menu == nullptr || index < 0 || index >= Count())
        return nullptr;
    return qobject_cast<TECMenuItem*>(m_menu->actions().value(index));
}

int TLayoutFilterMenu::CheckedIndex() const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->isChecked())
            return i;
    return -1;
}

bool TLayoutFilterMenu::LastChecked() const
{
    // As Build puts the auto entry last, this tells whether auto layout is chosen.
    return Count() > 0 && CheckedIndex() == Count() - 1;
}

void TLayoutFilterMenu::Click(int index)
{
    // trigger takes the same path as a user's click: it checks the item and calls OnFilter. An
    // index out of range does nothing.
    if (TECMenuItem* item = Item(index))
        item->trigger();
}

void TLayoutFilterMenu::Sync(int pageIndex, int printAreaIndex, int pictureCount, bool productSupportsAutoLayout,
                             bool areaAutoLayoutOn)
{
    if (Count() == 0)
        return;
    const bool same = pageIndex == m_lastPage && printAreaIndex == m_lastPrintArea && pictureCount == m_lastPictureCount;
    const TLayoutFilterSync sync =
        SyncLayoutFilterChoice(m_ranges, pictureCount, productSupportsAutoLayout, areaAutoLayoutOn, same);
    if (m_ranges.back().Minimum == kAutoLayoutFilterValue)
        Item(Count() - 1)->setVisible(sync.AutoEntryVisible);
    // Stored before the clicks below, so an OnFilter that leads back into Sync is compared with
    // the new values.
    if (sync.Remember) {
        m_lastPage = pageIndex;
        m_lastPrintArea = printAreaIndex;
        m_lastPictureCount = pictureCount;
    }
    // Reapply clicks an item even if it is already checked; an exclusive group still emits
    // triggered then, so OnFilter runs again for the changed page.
    if (sync.RelabelAuto) {
        Item(Count() - 1)->SetWideCaption(AutoLayoutFilterCaption(m_texts, pictureCount));
        Reapply();
        return;
    }
    // The check keeps OnFilter from running when the fitting entry is already chosen.
    if (sync.Choose >= 0 && !Item(sync.Choose)->isChecked())
        Click(sync.Choose);
}

void TLayoutFilterMenu::Reapply()
{
    Click(Count() - 1);
}

std::vector<TBackgroundFilterEntry> BuildBackgroundFilterEntries(const TBackgroundFilterSource& source)
{
    std::vector<TBackgroundFilterEntry> entries;
    const QString ownGroup = QStringLiteral("#") + QString::fromUtf8(source.ProductId);
    // "All" is offered when the product names no groups or names its own group first: for product
    // id "12" that is "#12", in any letter case.
    if (source.ProductGroups.isEmpty() || source.ProductGroups.front().compare(ownGroup, Qt::CaseInsensitive) == 0)
        entries.push_back({source.AllText, QString(), 0});
    const auto display = [&](const QString& group) { return source.DisplayName ? source.DisplayName(group) : group; };
    // Without a stock list the local groups are taken as they are, each with its position; stock
    // entries carry 0 there and differ by group name.
    if (!source.HasStockList) {
        for (int i = 0; i < source.LocalGroups.size(); ++i)
            entries.push_back({display(source.LocalGroups[i]), source.LocalGroups[i], i});
        return entries;
    }
    // Groups starting with # are left out, and of names differing only in case the first spelling
    // stays.
    QStringList groups;
    for (const QString& group : source.StockGroups)
        if (!group.startsWith(u'#') && !groups.contains(group, Qt::CaseInsensitive))
            groups << group;
    QStringList named;
    for (const QString& group : groups)
        if (source.ProductGroups.contains(group, Qt::CaseInsensitive))
            named << group;
    // The product's groups narrow the list only if at least one matches. With stock groups Sea and
    // Sky, a product naming "sky" gets Sky alone, one naming "Wood" gets both. The order stays
    // that of the stock list.
    if (!named.isEmpty())
        groups = named;
    for (const QString& group : groups)
        entries.push_back({display(group), group, 0});
    return entries;
}

TPopupSeparators UpdatePopupActions(const TPopupSnapshot& s, TActionStates& states)
{
    using A = TEditorAction;
    // Off a print area the Enabled state is left as it came in; only the visibility is set further
    // down.
    if (s.OnPrintArea)
        states[A::ActionBkgndRemove].Enabled = s.BackgroundRemovable;
    // One print area with free layout support is enough, even on a page with a fixed layout.
    const bool freeArrangement = (s.PageCollage && !s.PageFixedLayout) || (s.PagePrintAreaCount == 1 && s.FreeLayoutSupport);
    const bool brightness = s.OnPrintArea && freeArrangement;
    for (const A action : {A::ActionBrightnessMinus75, A::ActionBrightnessMinus50, A::ActionBrightnessMinus25,
                           A::ActionBrightnessNormal, A::ActionBrightnessPlus25, A::ActionBrightnessPlus50,
                           A::ActionBrightnessPlus75}) {
        // Over a stock background the brightness actions stay visible but disabled.
        states[action].Visible = brightness;
        if (brightness)
            states[action].Enabled = !s.BackgroundIsStock;
    }
    const bool pageClipboard = s.IsPhotoBook && !s.ElementSelected;
    states[A::ActionCutPage].Visible = pageClipboard;
    states[A::ActionCopyPage].Visible = pageClipboard;
    // The page pair and the element pair are never both visible, since this excludes the very case
    // that shows the page pair. Both can be hidden, as with an element selected on a locked cover.
    const bool elementClipboard = !(s.PageFixedLayoutMode || s.LockedCoverShown || (s.IsPhotoBook && !s.ElementSelected));
    states[A::ActionClipboardCut].Visible = elementClipboard;
    states[A::ActionClipboardCopy].Visible = elementClipboard;
    states[A::ActionBkgndRemove].Visible = !s.ElementSelected;
    return {elementClipboard, !s.ElementSelected, brightness};
}

// Packs two yes/no facts into one number. Shape 0 with ratio 15000 gives 1, and with 10000 gives
// 0; any other shape gives 2 or 3. The ratio is compared exactly, so 10001 is not one to one.
int FrameShapeOf(uint8_t calculatedShape, int64_t fixedImageRatio)
{
    const bool round = calculatedShape != 0;
    const bool oneToOne = fixedImageRatio == 10000;
    return round ? (oneToOne ? 3 : 2) : (oneToOne ? 0 : 1);
}

// Finds the menu a signal came from: the sender itself, then the action's parent, then the first
// menu the action was added to. The parent wins for an action shown in several menus; a null
// sender gives null.
QMenu* GetPopupMenu(QObject* sender)
{
    if (auto* menu = qobject_cast<QMenu*>(sender))
        return menu;
    auto* action = qobject_cast<QAction*>(sender);
    if (action == nullptr)
        return nullptr;
    if (auto* menu = qobject_cast<QMenu*>(action->parent()))
        return menu;
    for (QObject* object : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object))
            return menu;
    return nullptr;
}

} // namespace woc
