#pragma once
// One row of the order table: product name, delivery time, quantity with its increase and
// decrease buttons, the line price, and the edit and delete buttons. Built in code; every child
// carries its role in the property "Tag" (202 name, 203 price, 204 delivery time, 401 quantity,
// 301 edit, 302 delete, 303 increase, 304 decrease) and keeps its object name, so stored form
// layouts and the page find it either way. The row's own "Tag" is its index in the table.
// Main thread.

#include "controls/base/ec_panel.h"

namespace woc {

class TECButton;
class TECLabel;

// The roles of a row's children.
enum TOrderRowTag : int {
    kRowNameTag = 202,
    kRowPriceTag = 203,
    kRowDeliveryTag = 204,
    kRowQuantityTag = 401,
    kRowSetupTag = 301,
    kRowDeleteTag = 302,
    kRowIncreaseTag = 303,
    kRowDecreaseTag = 304,
};

class OrderRowWidget : public TECPanel {
    Q_OBJECT

public:
    // The row's height; rows stack at multiples of it.
    static constexpr int kRowHeight = 40;

    explicit OrderRowWidget(QWidget* parent = nullptr);

    // The child with the role, or nullptr.
    QWidget* ChildByTag(int tag) const;

    TECLabel* NameLabel = nullptr;
    TECLabel* DeliveryTimeLabel = nullptr;
    TECLabel* QuantityLabel = nullptr;
    TECLabel* PriceLabel = nullptr;
    TECButton* IncreaseButton = nullptr;
    TECButton* DecreaseButton = nullptr;
    TECButton* SetupButton = nullptr;
    TECButton* DeleteButton = nullptr;
};

} // namespace woc
