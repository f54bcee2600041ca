#pragma once
// What the order side asks of the cart: its value with pocket packs priced by the protocol, the
// base fees, coupons, whether it splits into order sequences, and the summary rows of the order
// pages. The protocol's prices come through the order interface. Main thread.

#include "app/order/order_records.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class IOrderInterface;
class TCart;
class TCartItemData;
class TProductItem;
class TProductItemList;
class TWOCApp;

// Numbers the order sequences by their two keys.
class TOrderSequenceList {
public:
    void Clear() { m_entries.clear(); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    // The number of the entry with both keys (the last such); else a new entry numbered one
    // above the largest so far (0 for the first).
    int32_t GetSequenceNumber(int32_t key1, int32_t key2);

private:
    struct TEntry {
        int32_t Number = 0;
        int32_t Key1 = 0;
        int32_t Key2 = 0;
    };
    std::vector<TEntry> m_entries;
};

// One row of a cart summary.
struct TCartSummaryData {
    QString Name;
    int32_t Quantity = 0;
    float Total = 0;
    TProductItem* Product = nullptr; // not owned
    TCartItemData* Item = nullptr;   // none for rows made from the catalogue's order summary
    QByteArray PictureFile;
};
using TCartSummaryArray = std::vector<TCartSummaryData>;

// A row as the order page shows it: its control (owned) and a copy of the row.
class TCartSummaryInfo {
public:
    std::unique_ptr<QWidget> Control;
    TCartSummaryData Data;
};
class TCartSummaryInfos {
public:
    TCartSummaryInfo* GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Add(std::unique_ptr<TCartSummaryInfo> info) { m_items.push_back(std::move(info)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TCartSummaryInfo>> m_items;
};

// Summary layouts.
enum TCartSummaryLayout : uint8_t { cslByKind = 0, cslPerItem = 1, cslBooksPerItem = 2 };

// The items' value (marked items left out); pocket products once, at the pack price of them all.
double GetOrderTotal(const TCart& cart, IOrderInterface& orders);
// In currency units: per group with partial delivery, else the largest; 0 without sequences.
float GetBaseFees(const TCart& cart, IOrderInterface& orders, int32_t priceModelKind);
// The coupon of the order applied to the shipping fee and the items' total.
void CalculateComplexCoupon(const TCart& cart, const TWOCCoupon& coupon, const TWOCShippingCharges& shipping,
                            double& shippingFee, double& itemsTotal);
// The protocol has order sequences and the order would fall into more than one.
bool HasSeveralOrderSequences(IOrderInterface& orders, TWOCOrder& order);
// Fills the rows; the answer is false when the last item visited reached its group's limit.
bool BuildSummary(TCart& cart, TProductItemList& catalogue, IOrderInterface& orders, TCartSummaryArray& rows,
                  uint8_t layout);
// The order page's rows of the application object's cart, by kind; none without a cart, catalogue
// or order interface.
void BuildCartSummary(const TWOCApp& app, TCartSummaryArray& rows);

// Opens the row's cart item in its editor.
void OpenSummaryItem(TCart& cart, const TCartSummaryData& row);

} // namespace woc
