#pragma once
// What an order costs: the shipping charges of its order sequences and the order total with base
// fees, payment fee and coupon. The order pages, the order value check, the confirmation and the
// protocols' resume records all take these two sums from here, so that every place shows the
// same figure.
//
// The free functions work on the parts they are given (the cart, the order record, the protocol's
// answers) and may run wherever those are safe to read; use its cart, its order workflow's order and its order interface (main thread).

#include "app/order/order_records.h"
#include "foundation/errors/woc_error.h"

#include <QByteArray>

#include <functional>

namespace woc {

class IOrderInterface;
class TCart;
class TWOCApp;

// Whether two product group ids belong to one order group (the protocol's answer).
using TSameOrderGroupQuery = std::function<bool(const QByteArray& groupA, const QByteArray& groupB)>;

// For each order sequence of the cart: every item takes the first entry of the order's
// shipping-charges list that matches it (product group empty or of the item's order group, the
// price model of the order's kind, the order's delivery type) and that no item took before; the
// sequence costs the highest price it collected. The sum of all sequences. A cart with items and
// a sequence without any entry raises EWOCDebugModeException code 217 tagged "WA.CSC".
float CalcShippingCharges(const TCart& cart, const TWOCOrder& order, const TSameOrderGroupQuery& isSameOrderGroup);
float CalcShippingCharges(const TCart& cart, const TWOCOrder& order, IOrderInterface& orders);

// The order total and how it came about.
struct TOrderTotal {
    float Total = 0;             // what the customer pays, never below 0
    double CouponDifference = 0; // Total minus the sum without coupon (negative for a reduction)
    double Sum = 0;              // items, base fees and shipping, before coupon and payment fee
    bool Valid = false;          // false: a part could not be had; Error says which
    TWOCError Error;
};

// Items + base fees + shipping (when asked) + payment fee (when asked), with the order's coupon:
// a checked coupon that is neither a plain value nor a percent coupon without conditions goes
// through the cart's coupon calculation; a plain value is added as it is; a checked percent
// coupon without conditions takes its share of the total. A failure of any part is recorded as
// the last error and logged, and the result is marked invalid (a total that cannot be had is
// never shown as 0).
TOrderTotal ComputeOrderTotal(const TCart& cart, const TWOCOrder& order, IOrderInterface& orders,
                              bool includeShipping, bool includePaymentFee);

class TOrderTotals {
public:
    explicit TOrderTotals(TWOCApp& app) : m_app(app) {}

    // 0 without a cart, order or order interface. Raises EWOCDebugModeException 217 for an order
    // sequence without shipping charges.
    float CalcShippingCharges();
    // True (with `remember`) when the sum without coupon moved by 0.01 or more since the last
    // remembered one. `valid` tells whether a total could be had at all; a failure is recorded
    // as the last error and leaves total and difference 0 and the remembered sums as they were.
    bool ComputeOrderTotal(float& total, double& couponDifference, bool includeShipping, bool includePaymentFee,
                           bool remember, bool* valid = nullptr);
    bool CalcOrderTotal(float& total, bool includeShipping, bool includePaymentFee, bool remember,
                        bool* valid = nullptr);
    // The last remembered total and sum without coupon and payment fee.
    float LastOrderTotal() const { return m_lastOrderTotal; }
    float LastOrderSum() const { return m_lastOrderSum; }

private:
    TWOCApp& m_app;
    float m_lastOrderTotal = 0;
    float m_lastOrderSum = 0;
};

} // namespace woc
