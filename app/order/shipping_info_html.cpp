/*
 * Builds the HTML that shows a customer's address and, depending on the order, a second shipping
 * address, a pickup store or a note on separate delivery. FillShippingInfoTemplate replaces
 * placeholders in a given text and cuts out the sections that do not apply, while MakeAddressHtml
 * puts together a table of its own. Both decide through the same helpers and in the same order:
 * pickup first, then two addresses, then the note. Constant empty records stand in for a missing
 * user, address or store, so neither path needs to stop.
 */
#include "app/order/shipping_info_html.h"

#include "app/core/language_texts.h"
#include "foundation/text/utf8_text.h"

namespace woc {

namespace {

QString Escaped(const QByteArray& value)
{
    return Utf8ToWide(value).toHtmlEscaped();
}

QString Marker(const QString& name)
{
    return QStringLiteral("<!--") + name + QStringLiteral("-->");
}

// User is tested before its flag is read, so a source without a user gives false and the single
// address layout.
bool IsSeparate(const TShippingInfoSource& source)
{
    return source.WithBilling && source.BillingAddressFeature && source.User && source.User->SeparateShippingAddress;
}

// WithBilling is left out, so this also holds wherever IsSeparate does. Callers ask IsSeparate
// first; what then reaches this test is a user with a separate address whose caller did not ask
// for billing.
bool SeparateNotSupported(const TShippingInfoSource& source)
{
    return source.User && source.User->SeparateShippingAddress && source.BillingAddressFeature;
}

// Index 0 is the billing or sole address, index 1 the shipping address. The reference may point
// into the user's own list, so it holds only while that list is unchanged.
const TWOCUserAddress& AddressAt(const TShippingInfoSource& source, size_t index)
{
    static const TWOCUserAddress kEmpty;
    if (!source.User || index >= source.User->Addresses.size())
        return kEmpty;
    return source.User->Addresses[index];
}

QString SeparateShippingNote()
{
    return TranslateText("The delivery adress may only differ from the billing adress if you choose credit card as "
                         "payment method.");
}

// Escapes the title itself, so callers pass it plain; one escaped beforehand would show its
// entities. Empty fields keep their place: without a company the second of the four rows is blank.
QString AddressRows(const QString& title, const TWOCUserAddress& a)
{
    return QStringLiteral("<tr><td width=\"40%\"><b>") + title.toHtmlEscaped() + QStringLiteral(":</b></td><td>")
           + Escaped(a.Salutation) + QLatin1Char(' ') + Escaped(a.FirstName) + QLatin1Char(' ') + Escaped(a.LastName)
           + QStringLiteral("</td></tr>") + QStringLiteral("<tr><td>&nbsp;</td><td>") + Escaped(a.CompanyName)
           + QStringLiteral("</td></tr>") + QStringLiteral("<tr><td>&nbsp;</td><td>") + Escaped(a.Street)
           + QStringLiteral("</td></tr>") + QStringLiteral("<tr><td>&nbsp;</td><td>") + Escaped(a.ZipCode)
           + QLatin1Char(' ') + Escaped(a.City) + QStringLiteral("</td></tr>");
}

} // namespace

// Works on the first section of that name. With name X, "a<!--X-->b<!--X_END-->c" has its start
// marker at 1 and its end marker at 10; 10 + 12 - 1 = 21 characters go and "ac" remains.
QString RemoveTemplateSection(const QString& name, const QString& text)
{
    const QString start = Marker(name);
    const QString end = Marker(name + QStringLiteral("_END"));
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return text;
    const qsizetype to = text.indexOf(end);
    // No end marker, or one before the start: nothing is removed (rather than some characters of
    // the start marker).
    if (to < from + start.size())
        return text;
    QString result = text;
    result.remove(from, to + end.size() - from);
    return result;
}

bool HasTemplateSection(const QString& name, const QString& text)
{
    return text.contains(Marker(name));
}

// The value goes in as it is, so text not meant as markup has to be escaped by the caller, as the
// titles are.
QString ReplaceAll(const QString& text, const QString& placeholder, const QString& value)
{
    QString result = text;
    return result.replace(placeholder, value, Qt::CaseSensitive);
}

// The argument's type picks the overload: a record's field converted to QString before the call
// would miss the escaping done here.
QString ReplaceAll(const QString& text, const QString& placeholder, const QByteArray& value)
{
    return ReplaceAll(text, placeholder, Escaped(value));
}

QString FillAddressPlaceholders(const QString& htmlTemplate, const QString& prefix, const QString& title,
                                const TWOCUserAddress& address)
{
    // Prefix SHIPPINGADDRESS turns CITY into %SHIPPINGADDRESS_CITY%; an empty prefix adds no
    // underscore and gives %CITY%.
    const QString p = prefix.isEmpty() ? QString() : prefix + QLatin1Char('_');
    auto ph = [&](const char* name) -> QString { return QLatin1Char('%') + p + QLatin1String(name) + QLatin1Char('%'); };
    QString text = ReplaceAll(htmlTemplate, ph("TEXT_TITLE"), title.toHtmlEscaped());
    text = ReplaceAll(text, ph("SALUTATION"), address.Salutation);
    text = ReplaceAll(text, ph("FIRSTNAME"), address.FirstName);
    text = ReplaceAll(text, ph("LASTNAME"), address.LastName);
    // Trimmed first, so a company of spaces alone counts as blank. When the section is kept, its
    // markers stay in the text as HTML comments, which a page does not show.
    if (Utf8ToWide(address.CompanyName).trimmed().isEmpty())
        text = RemoveTemplateSection(p + QStringLiteral("USER_HAS_COMPANY"), text);
    else
        text = ReplaceAll(text, ph("COMPANY"), address.CompanyName);
    text = ReplaceAll(text, ph("STREET"), address.Street);
    text = ReplaceAll(text, ph("ZIP"), address.ZipCode);
    text = ReplaceAll(text, ph("CITY"), address.City);
    text = ReplaceAll(text, ph("STATE"), address.StateProvince);
    return ReplaceAll(text, ph("PHONE_NUMBER"), address.Phone);
}

QString FillShippingInfoTemplate(const QString& htmlTemplate, const TShippingInfoSource& source)
{
    const bool separate = IsSeparate(source);
    // The pass without a prefix leaves %SHIPPINGADDRESS_CITY% alone, because there an underscore
    // and not a percent sign stands before CITY. The second pass below relies on that.
    QString text = FillAddressPlaceholders(htmlTemplate, QString(),
                                           separate ? TranslateText("Billing address") : TranslateText("Address"),
                                           AddressAt(source, 0));
    // Pickup wins over a separate shipping address: the second address is cut out even when the
    // user has one, though the first is then still titled as billing address.
    if (source.DeliveryType == dtPickupAtStore) {
        static const TWOCPickupStore kNoStore;
        const TWOCPickupStore& store = source.PickupStore ? *source.PickupStore : kNoStore;
        // The closing percent sign keeps this from touching %PICKUPSTORE_NAME% and the other
        // longer names.
        text = ReplaceAll(text, QStringLiteral("%PICKUPSTORE%"),
                          TranslateText("Selected branch location for pickup:").toHtmlEscaped());
        text = ReplaceAll(text, QStringLiteral("%PICKUPSTORE_NAME%"), store.locationName);
        text = ReplaceAll(text, QStringLiteral("%PICKUPSTORE_STREET%"), store.street);
        text = ReplaceAll(text, QStringLiteral("%PICKUPSTORE_ZIP%"), store.zipCode);
        text = ReplaceAll(text, QStringLiteral("%PICKUPSTORE_CITY%"), store.city);
        text = ReplaceAll(text, QStringLiteral("%PICKUPSTORE_PHONE_NUMBER%"), store.phoneNumber);
        text = RemoveTemplateSection(QStringLiteral("SHIPPINGADDRESS"), text);
        return RemoveTemplateSection(QStringLiteral("SEPARATE_SHIPPING_NOT_SUPPORTED"), text);
    }
    text = RemoveTemplateSection(QStringLiteral("PICKUPSTORE"), text);
    if (separate) {
        text = FillAddressPlaceholders(text, QStringLiteral("SHIPPINGADDRESS"), TranslateText("Shipping address"),
                                       AddressAt(source, 1));
        return RemoveTemplateSection(QStringLiteral("SEPARATE_SHIPPING_NOT_SUPPORTED"), text);
    }
    // Only the note's placeholder is filled here; its section stays, while the shipping address
    // goes.
    if (SeparateNotSupported(source)) {
        text = RemoveTemplateSection(QStringLiteral("SHIPPINGADDRESS"), text);
        return ReplaceAll(text, QStringLiteral("%SEPARATE_SHIPPING_NOT_SUPPORTED%"),
                          SeparateShippingNote().toHtmlEscaped());
    }
    // One address is enough: there is no user, no separate address, or the feature is off. Both
    // optional sections go.
    text = RemoveTemplateSection(QStringLiteral("SEPARATE_SHIPPING_NOT_SUPPORTED"), text);
    return RemoveTemplateSection(QStringLiteral("SHIPPINGADDRESS"), text);
}

QString MakeAddressHtml(const TShippingInfoSource& source)
{
    const bool separate = IsSeparate(source);
    QString html = QStringLiteral("<html><body><table width=\"100%\">");
    html += AddressRows(separate ? TranslateText("Billing address") : TranslateText("Address"), AddressAt(source, 0));
    // The same order of cases as in FillShippingInfoTemplate; a change to one belongs in the
    // other, or the two outputs disagree.
    if (source.DeliveryType == dtPickupAtStore) {
        static const TWOCPickupStore kNoStore;
        const TWOCPickupStore& store = source.PickupStore ? *source.PickupStore : kNoStore;
        html += QStringLiteral("<tr rowspan=\"2\"><td><b>")
                + TranslateText("Selected branch location for pickup:").toHtmlEscaped()
                + QStringLiteral("</b></td><td valign=\"top\">") + Escaped(store.locationName)
                + QStringLiteral("</td></tr>");
        html += QStringLiteral("<tr><td>&nbsp;</td><td>") + Escaped(store.street) + QStringLiteral("</td></tr>");
        html += QStringLiteral("<tr><td>&nbsp;</td><td>") + Escaped(store.zipCode) + QLatin1Char(' ')
                + Escaped(store.city) + QStringLiteral("</td></tr>");
    } else if (separate) {
        html += AddressRows(TranslateText("Shipping address"), AddressAt(source, 1));
    } else if (SeparateNotSupported(source)) {
        // A table row of its own: a paragraph directly inside a table is no valid markup.
        html += QStringLiteral("<tr><td colspan=\"2\"><p>") + SeparateShippingNote().toHtmlEscaped()
                + QStringLiteral("</p></td></tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

} // namespace woc
