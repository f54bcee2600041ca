#pragma once
// A list of selectable options, each a picture with a caption and a data object (for instance
// the formats the photo book wizard offers), laid out in one row or one column.

#include "imaging/server/custom_list_view_ex.h"

#include <QVariant>

namespace woc {

enum class TOptionArrangement : uint8_t { oaTopRow, oaLeftColumn };

class TOptionListView : public TCustomListViewEx {
    Q_OBJECT
public:
    explicit TOptionListView(QWidget* parent = nullptr);

    // The data object of the selected item; invalid when nothing is selected.
    QVariant GetSelectedData() const;
    // Places the items in a row or a column (only while visible).
    void ArrangeItems();
    // The position ArrangeItems gives item i.
    QPoint ItemPosition(int index) const;

    void SetArrangement(TOptionArrangement value);
    TOptionArrangement GetArrangement() const { return Arrangement; }
    void SetAlwaysHScrollBar(bool value);
    bool GetAlwaysHScrollBar() const { return AlwaysHScrollBar; }

    bool Centered = false;
    int ThumbHSpacing = 8;
    int ThumbVSpacing = 8;

protected:
    void ItemAdded(QListWidgetItem* item, int index) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TOptionArrangement Arrangement = TOptionArrangement::oaLeftColumn;
    bool AlwaysHScrollBar = false;
};

} // namespace woc
