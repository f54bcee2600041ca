/*
 * Shows options as pictures placed at computed coordinates, not by Qt's own flow. A changed
 * arrangement, a new item, a resize and a show all end in ArrangeItems, which asks ItemPosition
 * for the place of each index and moves the item there.
 */
#include "imaging/server/option_list_view.h"

#include <QResizeEvent>
#include <QShowEvent>

namespace woc {

TOptionListView::TOptionListView(QWidget* parent) : TCustomListViewEx(parent)
{
    // The items sit where ArrangeItems puts them.
    setMovement(QListView::Free);
    setWrapping(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QVariant TOptionListView::GetSelectedData() const
{
    const QListWidgetItem* selected = GetSelected();
    return selected ? selected->data(kDataRole) : QVariant();
}

void TOptionListView::SetArrangement(TOptionArrangement value)
{
    Arrangement = value;
    ArrangeItems();
}

void TOptionListView::SetAlwaysHScrollBar(bool value)
{
    AlwaysHScrollBar = value;
    setHorizontalScrollBarPolicy(value ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

QPoint TOptionListView::ItemPosition(int index) const
{
    if (Arrangement == TOptionArrangement::oaTopRow) {
        // A centred row in a view 200 high with ThumbHeight 100 gets y = (200 - 100 - 20) / 2 =
        // 40.
        const int y = Centered ? (height() - ThumbHeight - 20) / 2 : ThumbVSpacing;
        return QPoint(index * (Images.Width() + ThumbHSpacing), y);
    }
    const int x = Centered ? (width() - ThumbWidth) / 2 : ThumbHSpacing;
    return QPoint(x, index * (Images.Height() + ThumbVSpacing));
}

void TOptionListView::ArrangeItems()
{
    // Nothing is lost by leaving early, because showEvent arranges again once the view appears.
    if (!isVisible())
        return;
    for (int i = 0; i < count(); ++i)
        setPositionForIndex(ItemPosition(i), indexFromItem(item(i)));
    if (AlwaysHScrollBar)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TOptionListView::ItemAdded(QListWidgetItem* item, int index)
{
    TCustomListViewEx::ItemAdded(item, index);
    // All items are placed again, since an insertion shifts the index of those after it.
    ArrangeItems();
}

void TOptionListView::resizeEvent(QResizeEvent* event)
{
    TCustomListViewEx::resizeEvent(event);
    ArrangeItems();
}

void TOptionListView::showEvent(QShowEvent* event)
{
    TCustomListViewEx::showEvent(event);
    ArrangeItems();
}

} // namespace woc
