/*
 * Builds the HTML a customer sees after ordering: article list, order summary, confirmation page
 * and the address of the finishing store. The public builders gather order, cart and order
 * interface through ConfirmationParts, then write either into a template held by TFiller or into a
 * page assembled from strings. An empty result from a template builder is the signal to use the
 * fallback, so those builders clear their output first and return early when they can't fill the
 * template. Prices come from TOrderTotals and the order interface and are only formatted here.
 * Values from the order are escaped on insertion; markup goes in through separate paths.
 */
#include "app/order/order_confirmation.h"

#include "app/cart/cart.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"
#include "app/order/cart_summary.h"
#include "app/order/order_interface.h"
#include "app/order/order_totals.h"
#include "app/order/order_workflow.h"
#include "app/order/price_list_types.h"
#include "app/order/shipping_info_html.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace woc {

namespace {
// Process-wide and false at program start. Being atomic, it can be set on one thread and read on
// another without a lock. The builders below neither set nor read it, so building a confirmation
// leaves the mark as it was.
std::atomic<bool> g_orderConfirmationMark{false};
} // namespace

void SetOrderConfirmationMark(bool set)
{
    g_orderConfirmationMark = set;
}

bool OrderConfirmationMarked()
{
    return g_orderConfirmationMark;
}

namespace {

// Resource names, both read through LoadTemplate. A missing or blank template is no error: the
// confirmation then falls back to BuildConfirmationFallback, the store address to a language text.
constexpr char kConfirmationTemplate[] = "HTML/OrderConfirmationTemplate.html";
constexpr char kFinisherAddressTemplate[] = "HTML/FinisherAddressTemplate.html";
constexpr char kTableTag[] = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\">";
// The whole English sentence is what TranslateText receives, so rewording it here changes what is
// looked up in the translations.
constexpr char kVatNote[] = "*The value added tax is included in the price. The price is based on the flat rate of "
                            "developing according to product and price information.";
// The language text of the lab's service line, shown on confirmations of CD orders.
constexpr char kServiceContactKey[] = "customer_service_contact";
// These numbers are compared directly with the modes from ReadPrintOrderSettings, so they must
// stay in step with the setting's values. With mode 1, a fee of 0.00 is hidden and one of 2.50 is
// shown.
constexpr int kDisplayOff = 0;
constexpr int kDisplayHideZero = 1;
constexpr int kDisplayAlways = 2;

QString T(const char* text)
{
    return TranslateText(text);
}

// A label long enough to be shown (a translation switches a part off with a shorter one).
bool Shown(const QString& label)
{
    // Two characters is the limit: a translation of "-" or an empty one hides the part, while "Nr"
    // shows it.
    return label.size() >= 2;
}

bool IsZero(double value)
{
    // Prices are computed in floating point, so an amount that should cancel out may leave a tiny
    // rest. 0.00005 counts as zero; one cent, 0.01, does not. The absolute value makes this work
    // for negative differences too.
    return std::fabs(value) < 0.0001;
}

// Decodes the byte text before escaping, so that the escaping works on characters and the result
// can go straight into markup. Escape a value once only: a second pass would turn "&amp;" into
// "&amp;amp;".
QString Esc(const QByteArray& value)
{
    return Utf8ToWide(value).toHtmlEscaped();
}

QString Esc(const QString& value)
{
    return value.toHtmlEscaped();
}

// A price as plain text, which still has to pass through Esc or TFiller::Text. Its sibling Html
// asks FormatPrice for the HTML form, which is inserted as it is. Swapping the two would either
// show markup to the customer or leave text unescaped.
QString Plain(double value)
{
    return FormatPrice(true, false, float(value));
}

QString Html(double value)
{
    return FormatPrice(true, true, float(value));
}

// A format of the language texts; a translation that breaks it shows the format as it is.
QString Format(const char* text, const TVarRecArray& args)
{
    const QString format = T(text);
    try {
        return FormatWide(format, args);
    } catch (const std::exception&) {
        return format;
    }
}

// Answers one table row without a table around it; the caller must have opened a two-column table.
// The label is escaped here, so pass it as plain text.
QString PriceRow(const QString& label, double value)
{
    return QStringLiteral("<tr><td>") + Esc(label) + QStringLiteral("</td><td align=\"right\">") + Html(value)
           + QStringLiteral("</td></tr>");
}

// Only the label is escaped. The value is taken as finished HTML, so callers wrap plain text in
// Esc before passing it.
QString FallbackRow(const QString& label, const QString& valueHtml)
{
    return QStringLiteral("<tr><th align = \"left\" nowrap=\"nowrap\">") + Esc(label) + QStringLiteral("</th><td>")
           + valueHtml + QStringLiteral("</td></tr>");
}

// The template's text with its display-text tags expanded; empty when it is missing or blank.
QString LoadTemplate(const char* name)
{
    TECResourceManager& resources = GetResourceManager();
    const QString resource = QString::fromLatin1(name);
    if (!resources.ResourceExists(resource))
        return {};
    // Splitting at either line ending and joining with CRLF gives the tag expansion uniform lines:
    // "a\nb\r\nc" becomes "a\r\nb\r\nc".
    const QStringList lines =
        Utf8ToWide(resources.GetResourceBytes(resource)).split(QRegularExpression(QStringLiteral("\r?\n")));
    const QString text = ExpandTextTags(lines.join(QStringLiteral("\r\n")), ttFile);
    // The blank test comes after the expansion, so a template whose tags expand to nothing but
    // spaces also counts as missing and leads to the fallback.
    return text.trimmed().isEmpty() ? QString() : text;
}

// Holds the working copy of a template while the Fill functions change it step by step. Each call
// searches the whole current text, so it also sees what earlier calls inserted, and a section that
// was removed takes its placeholders with it. Text and Bytes escape the value; Html does not and
// is meant for finished markup.
class TFiller {
public:
    explicit TFiller(QString text) : m_text(std::move(text)) {}
    // The value as HTML already.
    void Html(const char* placeholder, const QString& valueHtml)
    {
        m_text = ReplaceAll(m_text, QString::fromLatin1(placeholder), valueHtml);
    }
    void Text(const char* placeholder, const QString& value) { Html(placeholder, Esc(value)); }
    void Bytes(const char* placeholder, const QByteArray& value) { Html(placeholder, Esc(value)); }
    void Remove(const char* section) { m_text = RemoveTemplateSection(QString::fromLatin1(section), m_text); }
    // Looks at the current text, not at the template as loaded: ask before removing the section,
    // since the answer depends on the removals made so far.
    bool Has(const char* section) const { return HasTemplateSection(QString::fromLatin1(section), m_text); }
    // A reference to the filler's own text: it lives no longer than the filler and follows later
    // changes.
    const QString& Result() const { return m_text; }

private:
    QString m_text;
};

QString ShortDateTime(const QDateTime& when)
{
    // Date and time follow the computer's locale, not the language of the translated texts, so a
    // label and its value can come from different languages.
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QLocale::ShortFormat);
}

const TWOCUserAddress& AddressAt(const TWOCUser& user, size_t index)
{
    // The empty address is static so that the returned reference stays valid after the call. With
    // one stored address, index 1 answers this empty one and the address fields come out blank
    // instead of reading past the end. A reference to a real address holds only while the user's
    // address list is unchanged.
    static const TWOCUserAddress kNone;
    return index < user.Addresses.size() ? user.Addresses[index] : kNone;
}

} // namespace

// What every builder reads: the order, the cart's value and the display modes.
struct TConfirmationParts {
    // Borrowed pointers into the application's objects; nothing here owns or frees them.
    // ConfirmationParts guarantees that all three are set, so the functions that receive the parts
    // use them without a test. The parts are meant for the length of one builder call and are
    // gathered anew by each.
    TWOCOrder* Order = nullptr;
    TCart* Cart = nullptr;
    IOrderInterface* Orders = nullptr;
    TProtocolFeatures Features;
    int BaseFeeMode = kDisplayOff;
    int ShippingFeeMode = kDisplayAlways;
};

static TConfirmationParts ConfirmationParts(TWOCApp& app)
{
    TConfirmationParts parts;
    // Without these three no price or address can be had, so the builders stop with an exception
    // rather than show half a page. The product catalogue is not tested here because the builders
    // that use it cope with its absence themselves.
    if (!app.OrderWorkflow || !app.Cart || !app.OrderInterface)
        throw EWOCException::CreateCode(kErrorGeneral, "WOC_Class_2_0.TWOCApp.BuildOrderConfirmation",
                                        "no order, cart or order interface");
    parts.Order = &app.OrderWorkflow->Order;
    parts.Cart = app.Cart.get();
    parts.Orders = app.OrderInterface.get();
    parts.Features = parts.Orders->GetProtocolFeatures();
    // The protocol features must be read first: whether the protocol knows base fees goes into
    // reading the display settings.
    const TPrintOrderSettings settings = ReadPrintOrderSettings(app.Settings, parts.Features.BaseFees);
    parts.BaseFeeMode = settings.basefee_display_mode;
    parts.ShippingFeeMode = settings.shippingfee_display_mode;
    return parts;
}

static bool ShowBaseFee(const TConfirmationParts& parts, double baseFee)
{
    // Mode 2 shows the row even for 0.00, mode 1 only for an amount beyond the zero tolerance;
    // with any other mode, such as 0, the row is left out.
    return parts.BaseFeeMode == kDisplayAlways || (parts.BaseFeeMode == kDisplayHideZero && !IsZero(baseFee));
}

// Writes one row per ordered product. With `withTableTag` the rows stand in a table of their own;
// without it the caller supplies the table, as BuildOrderSummaryHtml does to append its cost rows
// to the same one.
void TOrderConfirmation::BuildArticleListHtml(bool withTableTag, QByteArray& html)
{
    const TConfirmationParts parts = ConfirmationParts(m_app);
    // Must run before the loop, which reads the ordered counts, unit prices and totals from the
    // products. Without a catalogue both steps are skipped and the list has no rows.
    if (m_app.Products)
        parts.Cart->FillOrderSummary(*m_app.Products);
    QString text;
    if (withTableTag)
        text += QLatin1String(kTableTag);
    for (int g = 0; m_app.Products && g < m_app.Products->GetCount(); ++g) {
        const TProductItem* group = m_app.Products->GetItem(g);
        // Goes exactly two levels deep, the groups and their direct children. The child list is
        // tested in the loop condition, so a group without one is passed over without touching its
        // Children.
        for (int c = 0; group->HasChildList() && c < group->Children->GetCount(); ++c) {
            const TProductItem* product = group->Children->GetItem(c);
            if (product->OrderedCount <= 0)
                continue;
            QString label;
            double price = 0;
            if (product->IsPocket) {
                // For a pocket product the count comes from the cart as a whole, not from the
                // product's OrderedCount, and the price is that of the pack for this count, not a
                // sum of unit prices. The label therefore names no unit price.
                const int32_t count = parts.Cart->GetPocketCount();
                TPackPrice pack;
                parts.Orders->GetPackPrice(product->FindXchgOwner()->Xchg, count, pack);
                price = pack.PackPrice;
                label = Format("%d by %s:", {count, product->DisplayName});
            } else if (product->OrderedUnitPrice >= 0) {
                // The unit price reads as every price of the summary, with its currency: the
                // text's number takes the formatted price.
                QString format = T("%d by %s for each %.2f:");
                // Done after the translation, so the text looked up keeps its "%.2f". The format
                // becomes "%d by %s for each %s:", and 3 prints of "10x15" at a price formatted as
                // "0.19 EUR" read "3 by 10x15 for each 0.19 EUR:". Passing the string to the
                // unchanged format would not fit its number placeholder.
                format.replace(QLatin1String("%.2f"), QLatin1String("%s"));
                try {
                    label = FormatWide(format, {product->OrderedCount, product->DisplayName,
                                                FormatPrice(true, false, float(product->OrderedUnitPrice))});
                } catch (const std::exception&) {
                    label = format;
                }
                price = product->OrderedTotal;
            } else {
                // A negative unit price means there is no single price to name, so the label gives
                // count and name only; the row's amount is still the product's total.
                label = Format("%d by %s:", {product->OrderedCount, product->DisplayName});
                price = product->OrderedTotal;
            }
            text += QStringLiteral("<tr><td>") + Esc(label) + QStringLiteral("</td><td align=\"right\" valign=\"top\">")
                    + Html(price) + QStringLiteral("</td></tr>");
        }
    }
    if (withTableTag)
        text += QStringLiteral("</table>");
    html = WideToUtf8(text);
}

// `rowsOnly` leaves out the page frame and the introduction but still writes the table tag, so the
// result is a complete table to place in another page. `withoutCostRows` drops the shipping and
// editing rows for callers that show these costs themselves. The payment fee, the coupon and the
// discount note do not depend on either flag.
void TOrderConfirmation::BuildOrderSummaryHtml(bool priceUpdateNotice, bool rowsOnly, bool withoutCostRows, QByteArray& html)
{
    const TConfirmationParts parts = ConfirmationParts(m_app);
    if (m_app.Products)
        parts.Cart->FillOrderSummary(*m_app.Products);
    QString text;
    if (!rowsOnly)
        text += QStringLiteral("<html><body>");
    if (priceUpdateNotice)
        text += QStringLiteral("<p><b>") + Esc(T("ATTENTION:")) + QStringLiteral("</b>")
                + Esc(T("Due to price changes, an update was performed and current prices have been stored. The total "
                        "amount of your order may have changed. To return to the shopping cart, click \"Back\""))
                + QStringLiteral("</p>");
    if (!rowsOnly)
        text += QStringLiteral("<p>") + Esc(T("Your order includes:")) + QStringLiteral("</p>");
    text += QLatin1String(kTableTag);
    QByteArray articles;
    // Only the rows are requested, because they go into the table opened just above and share its
    // columns with the cost rows that follow.
    BuildArticleListHtml(false, articles);
    text += Utf8ToWide(articles);
    const double cartValue = GetOrderTotal(*parts.Cart, *parts.Orders);
    if (!withoutCostRows) {
        const double shipping = TOrderTotals(m_app).CalcShippingCharges();
        // In mode 0 the row is left out whatever the amount; in mode 1 it needs a charge beyond
        // the zero tolerance.
        if (parts.ShippingFeeMode == kDisplayAlways || (parts.ShippingFeeMode == kDisplayHideZero && !IsZero(shipping)))
            text += PriceRow(T("Shipping and handling costs:"), shipping);
        const double baseFee = GetBaseFees(*parts.Cart, *parts.Orders, parts.Order->ShippingCharges.PriceModelKind);
        if (ShowBaseFee(parts, baseFee))
            text += PriceRow(T("Cost of editing:"), baseFee);
    }
    const double fee = parts.Orders->GetPaymentFee(parts.Order->PaymentInfo.PaymentType, cartValue);
    if (fee > 0)
        text += PriceRow(T("Payment fee:"), fee);
    // A code of blanks counts as no coupon. For a real code the row shows the difference the
    // coupon makes to the total, and a coupon that changes nothing gets no row. This row appears
    // even with `withoutCostRows`, which is why FillContents tells FillCosts not to write a second
    // one.
    if (!Utf8ToWide(parts.Order->Coupon.Code).trimmed().isEmpty()) {
        float total = 0;
        double difference = 0;
        TOrderTotals(m_app).ComputeOrderTotal(total, difference, true, true, false);
        if (!IsZero(difference))
            text += PriceRow(T("Gift certificate:"), difference);
    }
    text += QStringLiteral("</table>");
    if (parts.Cart->ProtocolCount > 0)
        text += QStringLiteral("<p>") + Esc(T("You have received a discounted price for your order.")) + QStringLiteral("</p>");
    if (!rowsOnly)
        text += QStringLiteral("</body></html>");
    html = WideToUtf8(text);
}

// The total as the pages show it: "???" when it cannot be had.
static QString TotalHtml(TWOCApp& app)
{
    float total = 0;
    bool valid = false;
    TOrderTotals(app).CalcOrderTotal(total, true, true, false, &valid);
    return valid ? Html(total) : QStringLiteral("???");
}

// ---- The steps of the confirmation from the template ----

// The thanks, with the login the confirmation mail goes to (online) or the CD hint.
static void FillThanks(TFiller& t, const TConfirmationParts& parts)
{
    const TWOCOrder& order = *parts.Order;
    const QString thanks = T("Thank you for your order.");
    if (!Shown(thanks)) {
        // Removes the whole section, including the email and CD placeholders inside it, so a
        // translation can switch off the thanks with one short text.
        t.Remove("THANKS_FOR_ORDER");
    } else {
        t.Text("%TEXT_THANKSFORORDER%", thanks);
        // Both branches handle the same three placeholders. The ones that do not apply are
        // replaced with empty text, since an untouched placeholder would appear on the page by its
        // name.
        if (order.OnlineOrder) {
            t.Text("%ONLINE_ORDER_ADDITION%", T("Additionally you will receive an order confirmation at this email address:"));
            t.Text("%USER_LOGINNAME%", GetOrderLoginName(order, parts.Features));
            t.Html("%CD_ORDER_ADDITIONAL_INFO%", QString());
        } else {
            t.Html("%ONLINE_ORDER_ADDITION%", QString());
            t.Html("%USER_LOGINNAME%", QString());
            t.Text("%CD_ORDER_ADDITIONAL_INFO%", T("Please send the CD within 2 weeks after ordering."));
        }
    }
}

// The pickup store or the delivery address, by the order's delivery type.
static void FillDeliveryAddress(TFiller& t, const TWOCOrder& order, size_t addressIndex)
{
    // Pickup and postal delivery exclude each other: each case removes the other's section before
    // filling its own. The three postal types share one layout. A new delivery type lands in the
    // default, which shows neither a store nor an address, until it gets a case here and in
    // BuildConfirmationFallback.
    switch (order.DeliveryType) {
    case dtPickupAtStore: {
        t.Remove("POSTAL_DELIVERY");
        t.Html("%WILL_SEND_TO%", QString());
        if (order.OnlineOrder) {
            const QString branch = T("Branch");
            const TWOCPickupStore& store = order.PickupStore;
            if (Shown(branch) && Utf8ToWide(store.locationName).size() >= 2) {
                t.Text("%PICKUPSTORE%", branch);
                t.Bytes("%PICKUPSTORE_NAME%", store.locationName);
                t.Bytes("%PICKUPSTORE_STREET%", store.street);
                t.Bytes("%PICKUPSTORE_ZIP%", store.zipCode);
                t.Bytes("%PICKUPSTORE_CITY%", store.city);
                t.Bytes("%PICKUPSTORE_PHONE_NUMBER%", store.phoneNumber);
            }
        } else {
            t.Remove("PICKUPSTORE");
        }
        break;
    }
    case dtPostalDelivery:
    case dtDHL:
    case dtDHLExpress: {
        t.Remove("PICKUPSTORE");
        t.Text("%WILL_SEND_TO%", T("We will send your delivery to the following address."));
        t.Text("%TEXT_DELIVERY_ADDRESS%", T("Delivery address"));
        const TWOCUserAddress& a = AddressAt(order.User, addressIndex);
        t.Bytes("%SALUTATION%", a.Salutation);
        t.Bytes("%FIRSTNAME%", a.FirstName);
        t.Bytes("%LASTNAME%", a.LastName);
        t.Bytes("%PHONE_NUMBER%", a.Phone);
        // The company has a section of its own, so private customers get no empty line; a name
        // made of blanks counts as none.
        if (Utf8ToWide(a.CompanyName).trimmed().isEmpty())
            t.Remove("USER_HAS_COMPANY");
        else
            t.Bytes("%COMPANY%", a.CompanyName);
        t.Bytes("%STREET%", a.Street);
        t.Bytes("%ZIP%", a.ZipCode);
        t.Bytes("%CITY%", a.City);
        t.Bytes("%STATE%", a.StateProvince);
        break;
    }
    default:
        t.Remove("PICKUPSTORE");
        t.Remove("POSTAL_DELIVERY");
        break;
    }
}

// The order number, the order date and the expected delivery date and time.
static void FillOrderNumberAndDates(TFiller& t, const TConfirmationParts& parts, const QDateTime& now)
{
    const TWOCOrder& order = *parts.Order;
    const QString orderNumber = T("Order number");
    // The list of order numbers wins over the single one: "A1" and "A2" in the list show as "A1,
    // A2", and OrderId is used only when the list is empty. With neither, the section goes, label
    // included.
    if (Shown(orderNumber) && (!order.OrderIdList.isEmpty() || !order.OrderId.isEmpty())) {
        t.Text("%TEXT_ORDER_NUMBER%", orderNumber);
        t.Text("%VALUE_ORDER_NUMBER%",
               order.OrderIdList.isEmpty() ? Utf8ToWide(order.OrderId) : order.OrderIdList.join(QStringLiteral(", ")));
    } else {
        t.Remove("ORDER_NUMBER");
    }

    t.Text("%TEXT_ORDER_DATE%", T("Order date"));
    t.Text("%VALUE_ORDER_DATE%", ShortDateTime(now));

    const int32_t deliveryDays = parts.Cart->GetMaxDeliveryDays(QByteArray());
    const QString deliveryDate = T("Delivery date:");
    if (deliveryDate.trimmed().isEmpty()) {
        t.Remove("DELIVERY_DATE");
    } else {
        t.Text("%TEXT_DELIVERY_DATE%", deliveryDate);
        // The cart answers business days, which have to be turned into calendar days before they
        // are added to today's date. If 3 business days span a weekend and come out as 5 calendar
        // days, an order of the 7th shows the 12th.
        const QDate date = now.date().addDays(CalendarDaysForBusinessDays(deliveryDays, now));
        t.Text("%VALUE_DELIVERY_DATE%", QLocale::system().toString(date, QLocale::ShortFormat));
    }
    const QString deliveryTime = T("Delivery time:");
    if (deliveryTime.trimmed().isEmpty()) {
        t.Remove("DELIVERY_TIME");
    } else {
        t.Text("%TEXT_DELIVERY_TIME%", deliveryTime);
        // States the business days themselves, not the converted calendar days, so this number can
        // be smaller than the distance to the delivery date above.
        t.Text("%VALUE_DELIVERY_TIME%", FormatDays(deliveryDays, true));
    }
}

// Where a CD order goes and the customer service's contact (CD orders only).
static void FillContacts(TFiller& t, const TWOCOrder& order, const TSettingsList& settings)
{
    const QString sendTo = T("Please send your order to:");
    const QString mailAddress = Utf8ToWide(settings.Value("cd_order_mail_address"));
    // The block needs a label, a configured address and a CD order; if one is lacking, the section
    // is removed rather than shown half filled.
    if (sendTo.trimmed().isEmpty() || mailAddress.trimmed().isEmpty() || order.OnlineOrder) {
        t.Remove("CD_ORDER_MAIL");
    } else {
        t.Text("%TEXT_SEND_ORDER_TO%", sendTo);
        // Escape first, then insert the breaks: the other way round the "<br/>" itself would be
        // escaped and shown as text. For the same reason it goes in through Html and not Text.
        // "Lab\nStreet 1" becomes "Lab<br/>Street 1".
        t.Html("%VALUE_SEND_ORDER_TO%", Esc(mailAddress).replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
    }

    const QString service = T("Customer Service:");
    const QString contact = GetLanguageText(kServiceContactKey);
    if (order.OnlineOrder || service.trimmed().isEmpty() || contact.trimmed().isEmpty()) {
        t.Remove("CUSTOMER_SERVICE");
    } else {
        t.Text("%TEXT_CUSTOMER_SERVICE%", service);
        // Here the breaks come from CRLF pairs, unlike the mail address above, which is split at a
        // single line feed.
        t.Html("%VALUE_CUSTOMER_SERVICE%", Esc(contact).replace(QStringLiteral("\r\n"), QStringLiteral("<br/>")));
    }
}

// The article list or the summary (with `withSummary`), else the item count and order value;
// false when the summary already holds the coupon row.
static bool FillContents(TFiller& t, TOrderConfirmation& self, const TConfirmationParts& parts, bool withSummary,
                         double cartValue)
{
    const TWOCOrder& order = *parts.Order;
    bool couponRowAllowed = true;
    if (!withSummary) {
        t.Remove("SUMMARY");
        t.Remove("ARTICLELIST");
        t.Text("%TEXT_DELIVERY_ITEM_AMOUNT%", T("Number of prints / picture gifts:"));
        t.Text("%VALUE_DELIVERY_ITEM_AMOUNT%", QString::number(order.ItemCount));
        t.Text("%TEXT_ORDER_VALUE%", T("Order value"));
        t.Text("%VALUE_ORDER_VALUE%", Plain(cartValue));
    } else {
        // The template decides which form is used: if it has an ARTICLELIST section, the list is
        // shown and SUMMARY is removed, even when the template holds both. The list has no coupon
        // row, so the answer stays true and FillCosts may write one.
        if (t.Has("ARTICLELIST")) {
            t.Remove("SUMMARY");
            t.Text("%TEXT_ARTICLE_LIST%", T("Articlelist:"));
            QByteArray list;
            self.BuildArticleListHtml(true, list);
            t.Html("%VALUE_ARTICLE_LIST%", Utf8ToWide(list));
        } else {
            t.Remove("ARTICLELIST");
            t.Text("%TEXT_SUMMARY%", T("Summary:"));
            QByteArray summary;
            // No price notice, no page frame and no shipping or editing rows: the template has its
            // own sections for those costs, filled by FillCosts, and they would otherwise appear
            // twice.
            self.BuildOrderSummaryHtml(false, true, true, summary);
            t.Html("%VALUE_SUMMARY%", Utf8ToWide(summary));
            couponRowAllowed = false; // the summary holds its own coupon row
        }
        // With a list or summary on the page, the plain item count and order value are not wanted,
        // so their sections go; the branch without a summary fills them instead.
        t.Remove("ORDER_VALUE");
        t.Remove("DELIVERY_ITEM_AMOUNT");
    }
    return couponRowAllowed;
}

// Shipping, coupon and editing costs.
static void FillCosts(TFiller& t, const TConfirmationParts& parts, double shipping, bool couponRowAllowed)
{
    const TWOCOrder& order = *parts.Order;
    // Only mode 1 with a zero charge removes the shipping sections; in the other modes they stay,
    // whatever the amount.
    if (parts.ShippingFeeMode == kDisplayHideZero && IsZero(shipping)) {
        t.Remove("DELIVERY_VALUE_INFO");
        t.Remove("DELIVERY_VALUE");
    } else {
        t.Text("%TEXT_DELIVERY_VALUE_INFO%", T("(Purchase order value includes shipping and taxes)"));
        t.Text("%TEXT_DELIVERY_VALUE%", T("Shipping and handling costs:"));
        t.Text("%VALUE_DELIVERY%", Plain(shipping));
    }

    // What the coupon takes off the total, as the lab bills it (a coupon worth more than what it
    // reduces takes less than its value; one that waives the shipping has no value of its own).
    const TWOCCoupon& coupon = order.Coupon;
    const double difference =
        Utf8ToWide(coupon.Code).trimmed().isEmpty() ? 0 : ComputeOrderTotal(*parts.Cart, order, *parts.Orders, true, true).CouponDifference;
    // The section is removed either because the coupon takes nothing off or because the summary
    // already shows the reduction. In the second case the difference may well be nonzero.
    if (couponRowAllowed && !IsZero(difference)) {
        t.Text("%TEXT_COUPON_VALUE%", T("Gift certificate:"));
        t.Text("%VALUE_COUPON_VALUE%", Plain(difference));
    } else {
        t.Remove("COUPON_VALUE");
    }

    const double baseFee = GetBaseFees(*parts.Cart, *parts.Orders, order.ShippingCharges.PriceModelKind);
    if (ShowBaseFee(parts, baseFee)) {
        t.Text("%TEXT_HANDLING_VALUE%", T("Cost of editing:"));
        t.Html("%VALUE_HANDLING%", Html(baseFee));
    } else {
        t.Remove("HANDLING_VALUE");
    }
}

// The payment method and its fee for the total.
static void FillPayment(TFiller& t, const TConfirmationParts& parts, float total)
{
    const TWOCOrder& order = *parts.Order;
    const QString payment = T("Payment method");
    // Label and name each need at least two characters. The fee below is decided separately, so it
    // can appear even when the method's name is hidden.
    if (Shown(payment) && Utf8ToWide(order.PaymentInfo.Name).size() > 1) {
        t.Text("%TEXT_PAYMENTINFO%", payment);
        t.Bytes("%VALUE_PAYMENTINFO%", order.PaymentInfo.Name);
    } else {
        t.Remove("PAYMENTINFO");
    }

    const double fee = parts.Orders->GetPaymentFee(order.PaymentInfo.PaymentType, total);
    if (fee > 0) {
        t.Text("%TEXT_PAYMENTFEE%", T("Payment fee:"));
        t.Text("%VALUE_PAYMENTFEE%", Plain(fee));
    } else {
        t.Remove("PAYMENTFEE");
    }
}

// The price conditions and the online album note.
static void FillClosingNotes(TFiller& t, const TConfirmationParts& parts)
{
    const QString vat = T(kVatNote);
    t.Text("%PRICE_CONDITIONS%", Shown(vat) ? vat : QString());
    t.Text("%TEXT_SAVE_IN_ONLINEALBUM%",
           parts.Cart->SaveInAlbum
               ? T("The order confirmation in your mailbox contains a link to access the photos in your online album.")
               : QString());
}

// Fills the template from top to bottom and leaves `html` empty when there is no usable template.
// A missing order, cart or order interface is not handled that way: ConfirmationParts throws and
// the exception reaches the caller.
void TOrderConfirmation::BuildConfirmationFromTemplate(bool withSummary, QByteArray& html)
{
    html.clear();
    const QString loaded = LoadTemplate(kConfirmationTemplate);
    if (loaded.isEmpty())
        return;
    const TConfirmationParts parts = ConfirmationParts(m_app);
    const TWOCOrder& order = *parts.Order;
    TFiller t(loaded);

    t.Text("%TEXT_ORDERCONFIRMATION%", T("Order Overview"));
    FillThanks(t, parts);
    // Address 1 is used only when the customer has a separate shipping address and the order
    // interface uses it for this order; otherwise address 0 is. The flag is read from the
    // workflow's user, the address itself later from the order's user.
    const size_t addressIndex =
        m_app.OrderWorkflow->User.SeparateShippingAddress && parts.Orders->UsesShippingAddress(order) ? 1 : 0;
    FillDeliveryAddress(t, order, addressIndex);
    FillOrderNumberAndDates(t, parts, m_app.Now());
    FillContacts(t, order, m_app.Settings);

    const double shipping = TOrderTotals(m_app).CalcShippingCharges();
    const double cartValue = GetOrderTotal(*parts.Cart, *parts.Orders);
    // Has to come before FillCosts, which needs the answer to know whether the coupon row is still
    // to be written.
    const bool couponRowAllowed = FillContents(t, *this, parts, withSummary, cartValue);
    FillCosts(t, parts, shipping, couponRowAllowed);

    t.Text("%TEXT_TOTAL_COST%", T("Total"));
    float total = 0;
    bool totalValid = false;
    TOrderTotals(m_app).CalcOrderTotal(total, true, true, false, &totalValid);
    t.Html("%VALUE_TOTAL_COST%", totalValid ? Html(total) : QStringLiteral("???"));

    FillPayment(t, parts, total);
    FillClosingNotes(t, parts);
    html = WideToUtf8(t.Result());
}

// Builds the page line by line without a template, mostly as rows of one table. Nothing can be
// removed afterwards as in a template, so each part is tested before it is added. Rules changed in
// the Fill functions usually need the same change here.
void TOrderConfirmation::BuildConfirmationFallback(bool withSummary, QByteArray& html)
{
    const TConfirmationParts parts = ConfirmationParts(m_app);
    const TWOCOrder& order = *parts.Order;
    QStringList lines;
    lines << QStringLiteral("<html><body><br/><br/><h2>") + Esc(T("Order Overview")) + QStringLiteral("</h2><br/><br/>");
    const QString thanks = T("Thank you for your order.");
    if (order.OnlineOrder && Shown(thanks)) {
        QString line = Esc(thanks);
        if (order.DeliveryType == dtPostalDelivery)
            line += Esc(T("We will send your delivery to the following address."));
        line += Esc(T("Additionally you will receive an order confirmation at this email address:"))
                + QStringLiteral("<b>") + Esc(order.User.Login) + QStringLiteral("</b><br/><br/>");
        lines << line;
    }
    lines << QStringLiteral("<table width=\"70%\">");
    // The same choice as in the template version; keep the two alike, or the address would depend
    // on whether a template is installed.
    const size_t addressIndex =
        m_app.OrderWorkflow->User.SeparateShippingAddress && parts.Orders->UsesShippingAddress(order) ? 1 : 0;
    switch (order.DeliveryType) {
    case dtPickupAtStore: {
        const QString branch = T("Branch");
        const TWOCPickupStore& store = order.PickupStore;
        if (Shown(branch) && Utf8ToWide(store.locationName).size() >= 2)
            lines << QStringLiteral("<tr><th align=\"left\" valign=\"top\">") + Esc(branch) + QStringLiteral("</th><td>")
                         + Esc(store.locationName) + QStringLiteral("<br/>") + Esc(store.street)
                         + QStringLiteral("<br/>") + Esc(store.zipCode) + QLatin1Char(' ') + Esc(store.city)
                         + QStringLiteral("</td></tr>");
        break;
    }
    case dtPostalDelivery:
    case dtDHL:
    case dtDHLExpress: {
        const TWOCUserAddress& a = AddressAt(order.User, addressIndex);
        // The address is put together as one cell, so each field is escaped on its own before the
        // breaks are added between them.
        QString row = QStringLiteral("<tr><th align=\"left\" valign=\"top\">") + Esc(T("Delivery address"))
                      + QStringLiteral("</th><td>") + Esc(a.Salutation) + QLatin1Char(' ') + Esc(a.FirstName)
                      + QLatin1Char(' ') + Esc(a.LastName) + QStringLiteral("<br/>");
        if (!Utf8ToWide(a.CompanyName).trimmed().isEmpty())
            row += Esc(a.CompanyName) + QStringLiteral("<br/>");
        row += Esc(a.Street) + QStringLiteral("<br/>") + Esc(a.ZipCode) + QLatin1Char(' ') + Esc(a.City)
               + QStringLiteral("</td></tr>");
        lines << row;
        break;
    }
    default:
        break;
    }
    const QString orderNumber = T("Order number");
    if (Shown(orderNumber) && !order.OrderIdList.isEmpty())
        lines << FallbackRow(orderNumber, Esc(order.OrderIdList.join(QStringLiteral(", "))));
    lines << FallbackRow(T("Order date"), Esc(ShortDateTime(m_app.Now())));
    const double shipping = TOrderTotals(m_app).CalcShippingCharges();
    if (withSummary) {
        QByteArray summary;
        // The same arguments as in FillContents: shipping and editing rows are left out of the
        // summary because this page deals with those costs in its own rows below.
        BuildOrderSummaryHtml(false, true, true, summary);
        lines << QStringLiteral("<tr><td valign=\"Top\"><b>") + Esc(T("Summary:")) + QStringLiteral("</b></td><td>")
                     + Utf8ToWide(summary) + QStringLiteral("</td></tr>");
    } else {
        lines << FallbackRow(T("Number of prints / picture gifts:"), QString::number(order.ItemCount));
        lines << FallbackRow(T("Order value"), Esc(Plain(GetOrderTotal(*parts.Cart, *parts.Orders))));
    }
    // False only for mode 1 with a zero charge, which matches the condition for removing the
    // shipping sections in FillCosts. The row is a note without an amount.
    if (parts.ShippingFeeMode == kDisplayAlways || parts.ShippingFeeMode == kDisplayOff
        || (parts.ShippingFeeMode == kDisplayHideZero && !IsZero(shipping)))
        lines << QStringLiteral("<tr><td></td><td>") + Esc(T("(Purchase order value includes shipping and taxes)"))
                     + QStringLiteral("</td></tr>");
    const double baseFee = GetBaseFees(*parts.Cart, *parts.Orders, order.ShippingCharges.PriceModelKind);
    if (ShowBaseFee(parts, baseFee))
        lines << QStringLiteral("<tr><th align=\"left\" valign=\"top\">") + Esc(T("Cost of editing:"))
                     + QStringLiteral("</th><td>") + Esc(Plain(baseFee)) + QStringLiteral("</td></tr>");
    lines << QStringLiteral("<tr><td><b>") + Esc(T("Total")) + QStringLiteral("</b></td><td align=\"right\">")
                 + TotalHtml(m_app) + QStringLiteral("</td></tr>");
    const QString payment = T("Payment method");
    if (Shown(payment) && Utf8ToWide(order.PaymentInfo.Name).size() > 1)
        lines << FallbackRow(payment, Esc(order.PaymentInfo.Name));
    const QString vat = T(kVatNote);
    if (Shown(vat))
        lines << QStringLiteral("<tr><td>&nbsp;</td></tr><tr><td colspan=\"2\">") + Esc(vat)
                     + QStringLiteral("</td></tr>");
    lines << QStringLiteral("</table></body></html>");
    html = WideToUtf8(lines.join(QStringLiteral("\r\n")));
}

// The entry point that chooses between the two layouts. The template version signals "not
// available" by empty or blank HTML, and only then is the fallback built; exceptions from either
// pass through.
void TOrderConfirmation::BuildOrderConfirmation(bool withSummary, QByteArray& html)
{
    BuildConfirmationFromTemplate(withSummary, html);
    if (Utf8ToWide(html).trimmed().isEmpty())
        BuildConfirmationFallback(withSummary, html);
}

// Reads the store from the workflow's StoreLocation, while the confirmation takes its pickup store
// from the order. A missing workflow is allowed here and simply leaves `html` empty, where
// ConfirmationParts would throw.
void TOrderConfirmation::BuildFinisherAddressFromTemplate(QByteArray& html)
{
    html.clear();
    const QString loaded = LoadTemplate(kFinisherAddressTemplate);
    if (loaded.isEmpty())
        return;
    TFiller t(loaded);
    const QString branch = T("Branch");
    const TWOCPickupStore* store = m_app.OrderWorkflow ? &m_app.OrderWorkflow->StoreLocation : nullptr;
    // Without a store to name, the template would show its bare placeholders: the caller's
    // fallback text is the address then.
    if (!store || !Shown(branch) || Utf8ToWide(store->locationName).size() < 2)
        return;
    t.Text("%PICKUPSTORE%", branch);
    t.Bytes("%PICKUPSTORE_NAME%", store->locationName);
    t.Bytes("%PICKUPSTORE_STREET%", store->street);
    t.Bytes("%PICKUPSTORE_ZIP%", store->zipCode);
    t.Bytes("%PICKUPSTORE_CITY%", store->city);
    t.Bytes("%PICKUPSTORE_PHONE_NUMBER%", store->phoneNumber);
    html = WideToUtf8(t.Result());
}

// Tries the template first and otherwise wraps the language text in a minimal page. The fallback
// is written even if that text is empty, so the caller always gets a page frame on that path.
void TOrderConfirmation::GetFinisherAddressHtml(QByteArray& html)
{
    BuildFinisherAddressFromTemplate(html);
    if (!Utf8ToWide(html).trimmed().isEmpty())
        return;
    // The lab's own text, HTML by design.
    html = WideToUtf8(QStringLiteral("<html><body>") + GetLanguageText("finisheraddress_html")
                      + QStringLiteral("</body></html>"));
}

} // namespace woc
