/*
 * Adds up what an order costs. Shipping is collected per order sequence from the order's list;
 * ComputeOrderTotal joins it with item prices, base fees and payment fee and then applies the
 * coupon by one of several routes. TOrderTotals hands these free functions the application's cart,
 * order and interface and remembers the last sums. ComputeOrderTotal turns exceptions into an
 * invalid result, whereas CalcShippingCharges lets them through.
 */
#include "app/order/order_totals.h"

#include "app/cart/cart.h"
#include "app/catalogue/xchg.h"
#include "app/core/woc_app.h"
#include "app/order/cart_summary.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "foundation/text/small_helpers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace woc {

namespace {

bool Matches(const TWOCShippingCharges& entry, const TCartItemData& item, const TWOCOrder& order,
             const TSameOrderGroupQuery& isSameOrderGroup)
{
    // An entry without a product group fits every item. One with a group needs a yes from the
    // query, so with an empty query function it never matches.
    if (!entry.ProductGroupId.isEmpty() && !(isSameOrderGroup && isSameOrderGroup(entry.ProductGroupId, item.ProductFullId)))
        return false;
    const int32_t kind = order.OnlineOrder ? kPriceModelOnline : kPriceModelCD;
    return entry.PriceModelKind == kind && entry.DeliveryType == order.DeliveryType;
}

// A coupon the lab checked that names what it reduces (WIPE: order value, shipping, base fee,
// payment fee) takes its amount off those parts in that order, none below 0, as the lab bills
// it; a coupon without an amount waives the parts it names (a free-shipping coupon).
void ApplyTargetedCoupon(const TWOCCoupon& coupon, double& items, double& shipping, double& handling, double& fee)
{
    // The order of this array is the order of reduction. With a value of -10 aimed at order value
    // and shipping, items of 8 drop to 0, 2 remain, and shipping of 5 becomes 3.
    const std::pair<uint8_t, double*> parts[] = {{kCouponReducesOrderValue, &items},
                                                 {kCouponReducesShipping, &shipping},
                                                 {kCouponReducesBaseFee, &handling},
                                                 {kCouponReducesPaymentFee, &fee}};
    double remaining = std::fabs(coupon.Value);
    // Decided once, before the loop: an amount used up by the first parts must not turn into a
    // waiver for the rest.
    const bool waive = remaining < 0.005;
    for (const auto& [target, part] : parts) {
        // A part below 0 must be skipped, because taking it would raise it to 0 and enlarge the
        // remaining amount.
        if ((coupon.ReductionTargets & target) == 0 || *part <= 0)
            continue;
        const double taken = waive ? *part : std::min(*part, remaining);
        *part -= taken;
        remaining -= taken;
    }
}

} // namespace

float CalcShippingCharges(const TCart& cart, const TWOCOrder& order, const TSameOrderGroupQuery& isSameOrderGroup)
{
    const TWOCShippingChargesList& list = order.ShippingChargesList;
    double sum = 0;
    for (int32_t sequence = 0; sequence < cart.SequenceCount; ++sequence) {
        // The marks start afresh for each sequence, so one list entry can serve an item in every
        // sequence.
        std::vector<bool> taken(list.size(), false);
        bool collected = false;
        float highest = 0;
        for (const TCartItemData* item : cart.Items()) {
            if (item->OrderSequence != sequence)
                continue;
            for (size_t i = 0; i < list.size(); ++i) {
                if (taken[i] || !Matches(list[i], *item, order, isSameOrderGroup))
                    continue;
                taken[i] = true;
                // The first hit sets the price outright, so the starting 0 does not compete with
                // it.
                highest = collected ? std::max(highest, list[i].Price) : list[i].Price;
                collected = true;
                // An item takes one entry at most. Against matching prices of 2.9, 3.9 and 4.9,
                // three items take one each and the sequence costs 4.9; a single item takes the
                // first and it costs 2.9.
                break;
            }
        }
        // An empty cart passes with 0 for each sequence.
        if (!cart.IsEmpty() && !collected)
            throw EWOCDebugModeException::CreateCode(kErrorIncompleteProduct, "WA.CSC");
        sum += highest;
    }
    return float(sum);
}

float CalcShippingCharges(const TCart& cart, const TWOCOrder& order, IOrderInterface& orders)
{
    return CalcShippingCharges(cart, order, [&orders](const QByteArray& a, const QByteArray& b) {
        return orders.IsSameOrderGroup(a, b);
    });
}

TOrderTotal ComputeOrderTotal(const TCart& cart, const TWOCOrder& order, IOrderInterface& orders,
                              bool includeShipping, bool includePaymentFee)
{
    TOrderTotal result;
    try {
        double items = GetOrderTotal(cart, orders);
        double shipping = includeShipping ? CalcShippingCharges(cart, order, orders) : 0.0;
        double handling = GetBaseFees(cart, orders, order.ShippingCharges.PriceModelKind);
        double fee = includePaymentFee ? orders.GetPaymentFee(order.PaymentInfo.PaymentType, items) : 0.0;

        const TWOCCoupon& coupon = order.Coupon;
        // Both sums must be taken before the coupon changes the parts, or CouponDifference would
        // lose the reduction.
        const double sum = items + handling + shipping;
        const double grand = sum + fee;
        const bool checked = coupon.Validated;
        const bool plainValue = coupon.PlainValue;
        const TExtendedCouponProperties* properties =
            coupon.Article != nullptr ? coupon.Article->CouponProperties.get() : nullptr;
        const bool hasConditions = properties && properties->Conditions && !properties->Conditions->isEmpty();
        const bool percent = properties && properties->CouponKind == 2;

        if (checked && !plainValue && ((percent && hasConditions) || !percent))
            CalculateComplexCoupon(cart, coupon, order.ShippingCharges, shipping, items);
        if (checked && !plainValue && properties == nullptr && coupon.ReductionTargets != 0)
            ApplyTargetedCoupon(coupon, items, shipping, handling, fee);

        // Each part is held at 0 by itself, so too large a reduction of one does not eat into
        // another.
        handling = std::max(handling, 0.0);
        shipping = std::max(shipping, 0.0);
        fee = std::max(fee, 0.0);
        items = std::max(items, 0.0);

        float total = float(items + handling + shipping + fee);
        // A percent value is a signed fraction: -0.15 on a total of 20 adds -3 and leaves 17. It
        // works on the whole total, fees and shipping included.
        if (plainValue)
            total = float(double(total) + coupon.Value);
        else if (checked && percent && !hasConditions)
            total = float(double(total) + RoundToDecimals(2, double(total) * coupon.Value));
        if (total < 0)
            total = 0;

        result.Total = total;
        result.CouponDifference = double(total) - grand;
        result.Sum = sum;
        result.Valid = true;
    } catch (const std::exception& e) {
        // The fresh record has Total 0 and Valid false, so a caller must look at Valid before
        // using the figure.
        result = TOrderTotal();
        result.Error = SetLastWOCErrorFromException(e, "WOC_Class_2_0.TWOCApp.ComputeOrderTotal");
    }
    return result;
}

// ---- The sums of the application object's order ----

float TOrderTotals::CalcShippingCharges()
{
    if (!m_app.Cart || !m_app.OrderInterface || !m_app.OrderWorkflow)
        return 0;
    return woc::CalcShippingCharges(*m_app.Cart, m_app.OrderWorkflow->Order, *m_app.OrderInterface);
}

bool TOrderTotals::ComputeOrderTotal(float& total, double& couponDifference, bool includeShipping,
                                bool includePaymentFee, bool remember, bool* valid)
{
    total = 0;
    couponDifference = 0;
    TOrderTotal result;
    if (m_app.Cart && m_app.OrderInterface && m_app.OrderWorkflow) {
        result = woc::ComputeOrderTotal(*m_app.Cart, m_app.OrderWorkflow->Order, *m_app.OrderInterface, includeShipping,
                                        includePaymentFee);
    } else {
        result.Error = SetLastWOCError(kErrorGeneral, "WOC_Class_2_0.TWOCApp.ComputeOrderTotal",
                                       "no cart, order or order interface");
    }
    // Set before the early return, because the return value false means both "failed" and "not
    // changed".
    if (valid)
        *valid = result.Valid;
    if (!result.Valid)
        return false; // the remembered sums stay: nothing new is known
    total = result.Total;
    couponDifference = result.CouponDifference;
    bool changed = false;
    if (remember) {
        // Compared before the old sum is overwritten. Sum holds neither coupon nor payment fee, so
        // a change in those alone does not count. It does hold shipping when asked for, so
        // remembered calls with and without shipping differ by that amount. Without remember the
        // result is false.
        changed = std::fabs(double(m_lastOrderSum) - result.Sum) >= 0.01;
        m_lastOrderTotal = result.Total;
        m_lastOrderSum = float(result.Sum);
    }
    return changed;
}

bool TOrderTotals::CalcOrderTotal(float& total, bool includeShipping, bool includePaymentFee, bool remember, bool* valid)
{
    double difference = 0;
    return ComputeOrderTotal(total, difference, includeShipping, includePaymentFee, remember, valid);
}

} // namespace woc
