#pragma once
// Texts of the order confirmation page that need no window: the delivery address block, the
// payment label and the payslip address. Main thread.

#include <QString>
#include <QUrl>

#include <cstdint>

namespace woc {

struct TWOCUserAddress;

// "Title First Last", the company on a line of its own when it is not blank, the street, and
// "zip city"; blank title, first name and company are left out with their separators.
QString ConfirmationAddressText(const TWOCUserAddress& address);

// The label of the payment kinds the customer knows by their kind (1 credit card, 2 debit,
// 3 bill, 4 pickup, 5 cash on delivery; the language texts of "Credit card", "Debit", "Bill",
// "Pickup" and "Cash on delivery"); any other kind shows the payment's own name.
QString PaymentKindLabel(uint8_t kind, const QString& paymentName);

// The lab's payslip address with the order number, login name, date and sum as query values.
// Every value is percent-encoded ("+", "&", "#" and blanks included), so the customer's login
// or the server's order number cannot add or change a parameter; an address that is no web
// address gives an empty QUrl.
QUrl PayslipUrl(const QString& base, const QString& orderNumber, const QString& loginName, const QString& orderDate,
                const QString& orderSum);

} // namespace woc
