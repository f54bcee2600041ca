#pragma once
// The page on which the customer picks the store that collects an order for store pickup: a
// zip code or city is searched at the lab's server, the stores found are listed (name, street,
// zip code, city) and kept in a cache file so that the page shows them again without a search.
// Next makes the chosen store the order's store and moves on to the order overview. Main thread.

#include "ui/shell/page_services.h"
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

namespace woc {

class TECButton;
class TECEdit;
class TECLabel;
class TECListView;
class TECPanel;
struct TWOCPickupStore;

enum TBranchListColumnID { blcNone, blcName, blcStreet, blcZIP, blcCity };
using TBranchColumnOrder = std::array<TBranchListColumnID, 4>;

inline constexpr char kNoStoreFoundText[] = "No branch location was found matching your location.";

// The setting `store_list_column_order`: exactly four names of NAME, STREET, ZIP and CITY
// (blanks and letter case aside); anything else gives no order (the form's stays).
std::optional<TBranchColumnOrder> ParseStoreColumnOrder(const QString& setting);

// One line of the store cache: "id\tname\tstreet\tzip\tcity". Reading a line of fewer than two
// fields raises std::invalid_argument ("Invalid argument"); missing later fields stay empty.
QString StoreCacheLine(const TWOCPickupStore& store);
TWOCPickupStore ParseStoreCacheLine(const QString& line);

// The list's sorting: a click on a column sorts ascending by it, a second click on the same
// column reverses the order, a third ascends again.
struct TStoreListSort {
    int SortColumn = -1; // -1: descending by the clicked column, or unsorted before any click
    int Clicked = -1;
    void Click(int column)
    {
        Clicked = column;
        SortColumn = SortColumn == column ? -1 : column;
    }
    bool Descending() const { return SortColumn == -1; }
};

class TFrameStoreSearch : public QWidget {
    Q_OBJECT

public:
    explicit TFrameStoreSearch(TPageServices services, QWidget* parent = nullptr);

    void FrameEnter();
    void BtnSearchClick();
    void BranchListViewColumnClick(int column);
    void NextButtonClick();
    void OrderInfoBackButtonClick();
    // The stores' identifiers in the list's order, and the selected one.
    QStringList ListedStoreIds() const;
    QString SelectedStoreId() const;

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* StoreContent = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* HintLabel = nullptr;
    TECEdit* SearchEdit = nullptr;
    TECButton* BtnSearch = nullptr;
    TECListView* BranchListView = nullptr;
    TECButton* OrderInfoBackButton = nullptr;
    TECButton* NextButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
    void ApplyColumnOrder();
    void FillList();
    void StoresFound();
    void SaveCache() const;
    bool AllowEmptySearch() const;
    void UpdateButtons();

    QStringList m_cache;
    QStringList m_formCaptions;
    std::optional<TBranchColumnOrder> m_order;
    TStoreListSort m_sort;
};

} // namespace woc
