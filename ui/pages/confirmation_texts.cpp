/*
 * Turns values passed in by the caller into an address block, a payment label and a payslip
 * address with query values. The functions keep no state between calls and do not depend on each
 * other, so they can be called in any order.
 */
#include "ui/pages/confirmation_texts.h"

#include "app/core/language_texts.h"
#include "app/core/woc_user.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"

#include <QByteArray>
#include <QStringList>

#include <utility>

namespace woc {

QString ConfirmationAddressText(const TWOCUserAddress& address)
{
    const auto text = [](const QByteArray& value) { return Utf8ToWide(value); };
    const auto blank = [](const QString& value) { return value.trimmed().isEmpty(); };
    // "Mr.", a blank first name, "Smith" and no company give "Mr. Smith" on the first line and the
    // street on the second. Last name, street and city are added untested, so their line breaks
    // stay even when they are empty.
    QString out;
    if (!blank(text(address.Salutation)))
        out += text(address.Salutation) + QLatin1Char(' ');
    if (!blank(text(address.FirstName)))
        out += text(address.FirstName) + QLatin1Char(' ');
    out += text(address.LastName) + QLatin1Char('\n');
    if (!blank(text(address.CompanyName)))
        out += text(address.CompanyName) + QLatin1Char('\n');
    out += text(address.Street) + QLatin1Char('\n') + text(address.ZipCode) + QLatin1Char(' ') + text(address.City);
    return out;
}

QString PaymentKindLabel(uint8_t kind, const QString& paymentName)
{
    switch (kind) {
    case 1: return LanguageTextOrKey("Credit card");
    case 2: return LanguageTextOrKey("Debit");
    case 3: return LanguageTextOrKey("Bill");
    case 4: return LanguageTextOrKey("Pickup");
    case 5: return LanguageTextOrKey("Cash on delivery");
    default: return paymentName;
    }
}

QUrl PayslipUrl(const QString& base, const QString& orderNumber, const QString& loginName, const QString& orderDate,
                const QString& orderSum)
{
    QUrl url = ToOpenableUrl(base);
    if (url.isEmpty())
        return {};
    const std::pair<const char*, QString> values[] = {
        {"OrderID", orderNumber}, {"LoginName", loginName}, {"OrderDate", orderDate}, {"OrderSum", orderSum}};
    // A query already in the base address stays in front: "shop=7" with order number "A&1" gives
    // "shop=7&OrderID=A%261" and then the other values.
    QStringList items;
    if (url.hasQuery())
        items << url.query(QUrl::FullyEncoded);
    for (const auto& [name, value] : values)
        items << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    // The items are already encoded, so strict mode takes the text as it is and does not try to
    // repair it.
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

} // namespace woc
