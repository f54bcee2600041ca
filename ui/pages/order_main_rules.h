#pragma once
// The decisions of the order main page that depend only on what they are given: which delivery
// methods its combo box offers and which one it selects, which rows of the totals show, the
// state of the shipping-information text, and where the Next button leads. The page gathers the
// inputs from the order record, the cart and the settings and applies the answers; keeping them
// here lets each be walked as a table without a window.

#include "app/order/order_records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace woc {

// The combo's name of a delivery type ("Mail", "Branch location pickup", "DHL parcel",
// "DHL Express", else "Unknown"); a language text key.
QByteArray DeliveryTypeName(TDeliveryType type);

struct TShippingComboInput {
    TWOCShippingChargesList Charges; // the order's shipping-charges list
    int32_t Channel = kPriceModelOnline; // kPriceModelOnline or kPriceModelCD, by the order kind
    bool CartEmpty = false;
    int32_t PreferredType = 0;  // setting `preferred_delivery_type`; 0 none
    TWOCShippingCharges Chosen; // the order's chosen charges
    // The order's own delivery type: set only once a delivery was chosen for the order (on this
    // page, or by a resumed order). The chosen charges carry a type also before that: the cart
    // calculation fills in the first offered one whenever the full list of charges happens to
    // be there already, so that type alone is no earlier choice.
    TDeliveryType OrderDeliveryType = dtUndefined;
};

struct TShippingComboChoice {
    QList<QByteArray> Names;       // one per delivery type, in list order
    TWOCShippingChargesList Entries; // the charges each name stands for (a copy each)
    int Selected = -1;             // -1 only without entries
    bool Enabled = false;          // false with an empty cart
    bool Visible = false;          // only with a real choice (more than one entry)
    // The cheapest entry was selected for want of an earlier choice or a preferred type: the
    // order takes it as its chosen charges.
    bool TakesCheapest = false;
};

// One entry per delivery type of the channel (the first of each type); the cheapest is tracked
// with a tie going to branch pickup. Selection: an earlier choice (the order has a delivery type)
// of the chosen charges' type and channel, else the cheapest when no entry has the preferred
// type, else the preferred one; index 0 when
// none of these was found.
TShippingComboChoice FillShippingCombo(const TShippingComboInput& input);

// The display modes of the shipping and base fees: "Always" 2, "HideZero" 1, "Off" 0.
struct TTotalsVisibility {
    bool ShippingCosts = false; // the shipping charges row
    bool ShippingType = false;  // "Delivery method:" (a choice of methods, or in place of free shipping)
    bool HandlingFeeShown = false; // the handling fee row
    bool HandlingFeeWritten = false; // the fee is written into its label at all
};
TTotalsVisibility TotalsVisibility(int shippingMode, int comboCount, float shippingCharges, int baseFeeMode,
                                   float baseFee);

// The shipping-information state: with at most one order sequence 1 for a cart that marks split
// delivery, else 0; with more, 3 when the partial-delivery box is shown and ticked, else 2.
int ShippingInfoState(int sequenceCount, bool splitDelivery, bool partialDeliveryTicked);
// The text of the delivery type for the state from its four texts (base, then one per state):
// a later text replaces the one before only when it is not blank. Types other than mail and
// branch pickup have none.
QString ShippingInfoText(TDeliveryType type, int state, const std::function<QString(const QByteArray& key)>& text);
// The keys of those texts: "OrderMain_ShippingInfo_Mail_1" .. "_4" and "OrderMain_ShippingInfo_Pickup_1" .. "_4".
QByteArray ShippingInfoKey(TDeliveryType type, int index);

// Where Next leads once every check passed.
enum class TNextRoute : uint8_t {
    InHouseProduction, // action 72
    DeliveryData,      // action 42
    OrderPreparation,  // order data with a product-list update, then the delivery data page
    LoginStep,         // the certificate check (when due) and the login page
};

struct TNextRouteInput {
    bool InhouseProductionMode = false; // `inhouse_production_mode`
    bool OnlineOrder = true;
    bool LoginWithDummyAccount = false; // `login_with_dummyaccount`
    bool SeparateDeliveryData = false;  // protocol feature 2
    int32_t CDOrderWorkflow = 0;        // `cd_order_workflow`
};
TNextRoute ChooseNextRoute(const TNextRouteInput& input);

// What starting a route calls; the page fills them from the application and its workflow.
struct TOrderRoadStarters {
    std::function<void(int32_t action)> ExecuteAction;
    std::function<void()> CheckCouponAndLogin;
    std::function<void(int32_t step, int32_t next, bool withProducts)> LoadOrderData;
};
void StartOrderRoad(TNextRoute route, const TOrderRoadStarters& starters);

} // namespace woc
