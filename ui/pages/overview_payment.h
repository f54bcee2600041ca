#pragma once
// The order overview's payment decisions that need no window: the payment kind an order gets
// and the card data it sends, from what the page shows. Main thread.

#include "app/order/order_records.h"

#include <QByteArray>
#include <QDate>

#include <cstdint>

namespace woc {

// Kinds the decision names: 3 bill, 4 pickup, 11 free order.
constexpr uint8_t kPaymentKindBill = 3;
constexpr uint8_t kPaymentKindPickup = 4;
constexpr uint8_t kPaymentKindFree = 11;

struct TPaymentKindInput {
    bool FreeOrderFeature = false; // the protocol gives an order of value 0 the free payment
    double Total = 0;
    bool ListHasFreeKind = false; // the payment list holds a kind-11 entry
    bool PaymentPanelShown = false;
    bool DynamicDeliveryAssignment = false; // `dynamic_delivery_type_assignment`
    uint8_t ChosenKind = 0;
};
// An order of value 0 under the free-order feature: 11 when offered, else bill; otherwise the
// chosen kind while the payment panel shows (or the delivery types are assigned dynamically),
// else pickup.
uint8_t DecideOrderPaymentKind(const TPaymentKindInput& in);

struct TCardInput {
    QByteArray TypeCode, Owner, Number, Cvc, Month, Year; // Year as the combo shows it (four digits)
    bool BirthdayPanelShown = false;
    QByteArray BirthYear, BirthMonth, BirthDay;
    int32_t DefaultCvc = 0; // `CCDefaultCVC`; 0: the box's CVC
};
// The card data the order sends. A birthday card ("CartePass") carries the CVC "123", the birth
// date as yyyymmdd and a validity of this month next year; other cards the birth date
// "19000101", the chosen month and the year's last two digits.
TWOCCreditCardData AssembleCardData(const TCardInput& in, const QDate& today);

} // namespace woc
