/*
 * These functions turn plain order values into answers and keep nothing between calls, so they can
 * be called in any order. FillShippingCombo uses the result of DeliveryTypeName both as the shown
 * name and as the mark by which duplicates are found. ShippingInfoText expects a state as
 * ShippingInfoState returns it and asks for its texts by the keys of ShippingInfoKey.
 * StartOrderRoad carries out the route ChooseNextRoute picked, acting through the callbacks it is
 * given.
 */
#include "ui/pages/order_main_rules.h"

#include "app/core/action_table.h"
#include "app/order/order_workflow.h"

#include <cmath>

namespace woc {

namespace {

// A price that shows as 0.00.
bool IsZeroPrice(float price)
{
    // Rounds to whole cents: 0.004 gives 0 and counts as zero, 0.006 gives 1 and does not.
    return std::lround(double(price) * 100.0) == 0;
}

} // namespace

// Types without a case share the name "Unknown", so FillShippingCombo keeps one entry for all of
// them together.
QByteArray DeliveryTypeName(TDeliveryType type)
{
    switch (type) {
    case dtPostalDelivery:
        return "Mail";
    case dtPickupAtStore:
        return "Branch location pickup";
    case dtDHL:
        return "DHL parcel";
    case dtDHLExpress:
        return "DHL Express";
    default:
        return "Unknown";
    }
}

TShippingComboChoice FillShippingCombo(const TShippingComboInput& input)
{
    TShippingComboChoice choice;
    choice.Enabled = !input.CartEmpty;
    // With an empty cart the preferred type is dropped, so no entry can match it.
    const int32_t preferredType = input.CartEmpty ? 0 : input.PreferredType;
    int preferred = -1;
    int cheapest = -1;
    for (const TWOCShippingCharges& charges : input.Charges) {
        if (charges.PriceModelKind != input.Channel)
            continue;
        const QByteArray name = DeliveryTypeName(charges.DeliveryType);
        if (choice.Names.contains(name))
            continue; // one entry per delivery type: the first one
        choice.Names.append(name);
        choice.Entries.push_back(charges);
        const int index = int(choice.Entries.size()) - 1;
        if (preferredType != 0 && int32_t(charges.DeliveryType) == preferredType)
            preferred = index;
        if (cheapest < 0) {
            cheapest = index;
        } else {
            const float best = choice.Entries[size_t(cheapest)].Price;
            // A lower price wins, and at an equal price pickup replaces the entry before it. Mail
            // at 2.99 followed by pickup at 2.99 selects pickup; in the reverse order pickup
            // stays, since mail is not cheaper.
            if (charges.Price < best || (charges.Price == best && charges.DeliveryType == dtPickupAtStore))
                cheapest = index;
        }
    }

    // An earlier choice shuts out both the preferred type and the cheapest entry. If its type and
    // channel are no longer offered, Selected stays -1 here and the fallback below takes index 0,
    // with TakesCheapest left false.
    if (input.OrderDeliveryType != dtUndefined && input.Chosen.DeliveryType != dtUndefined) {
        for (size_t i = 0; i < choice.Entries.size(); ++i) {
            const TWOCShippingCharges& entry = choice.Entries[i];
            if (entry.DeliveryType == input.Chosen.DeliveryType && entry.PriceModelKind == input.Chosen.PriceModelKind) {
                choice.Selected = int(i);
                break;
            }
        }
    } else if (preferred < 0) {
        choice.Selected = cheapest;
        choice.TakesCheapest = cheapest >= 0;
    } else {
        choice.Selected = preferred;
    }
    if (choice.Selected < 0 && !choice.Entries.empty())
        choice.Selected = 0;
    choice.Visible = choice.Entries.size() > 1;
    return choice;
}

TTotalsVisibility TotalsVisibility(int shippingMode, int comboCount, float shippingCharges, int baseFeeMode,
                                   float baseFee)
{
    TTotalsVisibility v;
    // Free shipping exists in mode 1 alone. There a charge of 0.00 hides the costs row and shows
    // the delivery method row even with a single method; in mode 2 the 0.00 is shown.
    const bool free = shippingMode == 1 && IsZeroPrice(shippingCharges);
    // The charges stay in their row beside a choice of delivery methods: the total adds them in,
    // and the lines above it must add up to it.
    v.ShippingCosts = shippingMode != 0 && !free;
    v.ShippingType = shippingMode != 0 && (comboCount > 1 || free);
    v.HandlingFeeWritten = baseFeeMode != 0;
    v.HandlingFeeShown = baseFeeMode == 2 || (baseFeeMode == 1 && !IsZeroPrice(baseFee));
    return v;
}

int ShippingInfoState(int sequenceCount, bool splitDelivery, bool partialDeliveryTicked)
{
    if (sequenceCount <= 1)
        return splitDelivery ? 1 : 0;
    return partialDeliveryTicked ? 3 : 2;
}

QByteArray ShippingInfoKey(TDeliveryType type, int index)
{
    // Every type but pickup gets the mail keys, so ShippingInfoText turns other types away before
    // it asks for one.
    const QByteArray kind = type == dtPickupAtStore ? "Pickup" : "Mail";
    return "OrderMain_ShippingInfo_" + kind + '_' + QByteArray::number(index);
}

QString ShippingInfoText(TDeliveryType type, int state, const std::function<QString(const QByteArray& key)>& text)
{
    if (type != dtPostalDelivery && type != dtPickupAtStore)
        return {};
    QString result = text(ShippingInfoKey(type, 1));
    // State 2 reads key 1, then 2 and 3; if text 3 is blank, text 2 remains, and if both are blank
    // the base text does.
    for (int level = 1; level <= state && level <= 3; ++level) {
        const QString next = text(ShippingInfoKey(type, level + 1));
        if (!next.trimmed().isEmpty())
            result = next;
    }
    return result;
}

TNextRoute ChooseNextRoute(const TNextRouteInput& input)
{
    // The order of the tests is the priority: in-house production overrides the online settings,
    // and the dummy account overrides separate delivery data.
    if (input.InhouseProductionMode)
        return TNextRoute::InHouseProduction;
    if (input.OnlineOrder) {
        if (input.LoginWithDummyAccount)
            return TNextRoute::DeliveryData;
        if (input.SeparateDeliveryData)
            return TNextRoute::OrderPreparation;
        return TNextRoute::LoginStep;
    }
    return input.CDOrderWorkflow != 0 ? TNextRoute::LoginStep : TNextRoute::DeliveryData;
}

void StartOrderRoad(TNextRoute route, const TOrderRoadStarters& starters)
{
    // A starter that was not filled in is skipped, so its route then does nothing.
    switch (route) {
    case TNextRoute::InHouseProduction:
        if (starters.ExecuteAction)
            starters.ExecuteAction(kActInHouseProduction);
        break;
    case TNextRoute::DeliveryData:
        if (starters.ExecuteAction)
            starters.ExecuteAction(kActDeliveryData);
        break;
    case TNextRoute::OrderPreparation:
        // The products are brought up to date with the order data; the delivery data page follows.
        if (starters.LoadOrderData)
            starters.LoadOrderData(osOrderData, osDeliveryData, true);
        break;
    case TNextRoute::LoginStep:
        if (starters.CheckCouponAndLogin)
            starters.CheckCouponAndLogin();
        break;
    }
}

} // namespace woc
