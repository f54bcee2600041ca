/*
 * Two pure functions, free of widgets and kept state: the caller passes in what the page shows,
 * and even today's date.
 */
#include "ui/pages/overview_payment.h"

namespace woc {

uint8_t DecideOrderPaymentKind(const TPaymentKindInput& in)
{
    // Tested first, so a total of 0 overrides even a kind chosen in a visible panel.
    if (in.FreeOrderFeature && in.Total == 0)
        return in.ListHasFreeKind ? kPaymentKindFree : kPaymentKindBill;
    if (in.PaymentPanelShown || in.DynamicDeliveryAssignment)
        return in.ChosenKind;
    return kPaymentKindPickup;
}

TWOCCreditCardData AssembleCardData(const TCardInput& in, const QDate& today)
{
    TWOCCreditCardData card;
    card.Brand = in.TypeCode;
    card.Holder = in.Owner;
    card.Number = in.Number;
    if (in.BirthdayPanelShown) {
        card.ValidationCode = "123";
        card.BirthDate = in.BirthYear + in.BirthMonth + in.BirthDay;
        card.ValidMonth = QByteArray::number(today.month());
        card.ValidYear = QByteArray::number(today.year() + 1);
        return card;
    }
    card.BirthDate = "19000101";
    card.ValidMonth = in.Month;
    // The combo's "2031" becomes "31".
    card.ValidYear = in.Year.right(2);
    card.ValidationCode = in.DefaultCvc != 0 ? QByteArray::number(in.DefaultCvc) : in.Cvc;
    return card;
}

} // namespace woc
