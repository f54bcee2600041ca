#pragma once
// The HTML of the customer's address, the delivery address or the chosen pickup store on the
// order pages: from the lab's template "HTML/ShippingInfoTemplate.html" with placeholders
// ("%FIRSTNAME%", "%SHIPPINGADDRESS_CITY%", "%PICKUPSTORE_NAME%" ...) and removable sections
// ("<!--USER_HAS_COMPANY-->" ... "<!--USER_HAS_COMPANY_END-->"), or as a fixed table when there is
// no template. The section helpers serve the other HTML templates as well.
//
// Texts the customer typed and texts the server sent are HTML-escaped before they are pasted:
// the HTML viewer runs actions from links, so a name must never become markup.

#include "app/order/order_records.h"

#include <QByteArray>
#include <QString>

namespace woc {

inline constexpr char kShippingInfoTemplate[] = "HTML/ShippingInfoTemplate.html";

// What the address HTML shows.
struct TShippingInfoSource {
    const TWOCUser* User = nullptr;
    TDeliveryType DeliveryType = dtUndefined; // the order's chosen delivery
    const TWOCPickupStore* PickupStore = nullptr;
    bool BillingAddressFeature = false; // the protocol shows a separate billing address
    bool WithBilling = false;           // the caller asks for the billing address
};

// Removes the section from its start marker to the end of its end marker. A section without an
// end marker after its start is left as it is.
QString RemoveTemplateSection(const QString& name, const QString& text);
bool HasTemplateSection(const QString& name, const QString& text);
// Every occurrence replaced, case-sensitive.
QString ReplaceAll(const QString& text, const QString& placeholder, const QString& value);
// The same with a byte text value (marked UTF-8 or ANSI), HTML-escaped.
QString ReplaceAll(const QString& text, const QString& placeholder, const QByteArray& value);
// Fills one address's placeholders (prefix "" or "SHIPPINGADDRESS"); a blank company removes the
// prefix's USER_HAS_COMPANY section.
QString FillAddressPlaceholders(const QString& htmlTemplate, const QString& prefix, const QString& title,
                                const TWOCUserAddress& address);
// The template filled (its display-text tags already expanded).
QString FillShippingInfoTemplate(const QString& htmlTemplate, const TShippingInfoSource& source);
// The fixed table.
QString MakeAddressHtml(const TShippingInfoSource& source);

} // namespace woc
