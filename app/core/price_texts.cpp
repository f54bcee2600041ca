/*
 * Turns prices, fees and delivery times into display text. The tag functions split their text into
 * names, ids and quantities, ask the installed price source, and hand the resulting number to
 * FormatPrice, so that decimals, separator and currency sign are decided in one place. The source
 * pointer and the settings are process-wide and share one mutex. The day counts do not touch the
 * source; they come from a start date and a workday test.
 */
#include "app/core/price_texts.h"

#include "app/core/app_clock.h"
#include "app/core/language_texts.h"
#include "foundation/text/utf8_text.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <limits>
#include <mutex>

namespace woc {

namespace {

// Held while the pointer or the settings are copied, not while the source is being used. An
// installed source must therefore outlive the calls that have already fetched it.
std::mutex g_lock;
IPriceSource* g_source = nullptr;
TPriceTextSettings g_settings;

const QString kUnavailable = QStringLiteral("???");

QString FormatNumber(float price)
{
    // QString::number writes '.' whatever the locale and adds no grouping, so replacing that one
    // character is enough: 1234.5 becomes "1234,50" where the separator is a comma.
    QString text = QString::number(double(price), 'f', 2);
    const QString point = QLocale().decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(u'.', point);
    return text;
}

constexpr std::array<const char16_t*, 4> kOrderKinds = {u"Undefined", u"Online", u"Offline", u"Unknown"};
// The index is the DeliveryType value that the shipping entries are compared with, so the names
// must keep their positions.
constexpr std::array<const char16_t*, 6> kDeliveryKinds = {u"Undefined", u"Postal", u"PickupStore",
                                                           u"DHL", u"DHLExpress", u"Unknown"};

} // namespace

void SetPriceSource(IPriceSource* source)
{
    std::lock_guard guard(g_lock);
    g_source = source;
}

IPriceSource* GetPriceSource()
{
    std::lock_guard guard(g_lock);
    return g_source;
}

void SetPriceTextSettings(const TPriceTextSettings& settings)
{
    std::lock_guard guard(g_lock);
    g_settings = settings;
}

TPriceTextSettings GetPriceTextSettings()
{
    std::lock_guard guard(g_lock);
    return g_settings;
}

QString FormatPrice(bool withCurrency, bool html, float price)
{
    // Works on a copy, so that one text is built from one consistent set of settings even if
    // another thread replaces them meanwhile.
    const TPriceTextSettings settings = GetPriceTextSettings();
    if (settings.show_prices == "0")
        return {};
    const QString value = FormatNumber(price);
    if (!withCurrency)
        return value;
    // The mark is appended as it stands: a '%' in it is just a character.
    if (html) {
        if (settings.prices_curr_before_value)
            return QStringLiteral("&euro;&nbsp;") + value + QStringLiteral("&nbsp;") + settings.price_info_star;
        return value + QStringLiteral("&nbsp;&euro;") + settings.price_info_star;
    }
    const QString sign = QStringLiteral("\u20AC");
    if (settings.prices_curr_before_value)
        return sign + value + settings.price_info_star;
    return value + u' ' + sign + settings.price_info_star;
}

QString FormatDays(int32_t count, bool businessDays)
{
    const char* unit = businessDays ? (count == 1 ? "Business day" : "Business days") : (count == 1 ? "Day" : "Days");
    return QString::number(count) + u' ' + TranslateText(unit);
}

bool IsHoliday(const QDate&)
{
    return false;
}

// Walks forward day by day and counts a day as covered when it is a workday. For x = 2 on a
// Friday, Friday covers the first day, Saturday and Sunday cover nothing and Monday covers the
// second; the count is then 4, which is Tuesday.
int32_t CalendarDaysForBusinessDays(double x, const QDateTime& now)
{
    const double fraction = x - std::trunc(x);
    const QDate today = now.date();
    const QDate shifted = now.addMSecs(qint64(std::llround(fraction * 86400000.0))).date();
    int32_t count = shifted.dayOfWeek() > today.dayOfWeek() ? 1 : 0;
    // The small surplus keeps rounding in the fraction and the sum from costing an additional day
    // in the comparison below.
    double covered = fraction + count + 0.00001;
    auto isWorkday = [](const QDate& day) { return day.dayOfWeek() <= 5 && !IsHoliday(day); };
    while (covered < x) {
        ++count;
        if (isWorkday(today.addDays(count - 1)))
            covered += 1;
    }
    // The result must itself be a workday: 0 business days on a Saturday gives 2, the Monday.
    while (!isWorkday(today.addDays(count)))
        ++count;
    return count;
}

int32_t CalendarDaysForBusinessDays(double businessDays)
{
    return CalendarDaysForBusinessDays(businessDays, AppNow());
}

int32_t OrderKindFromName(const QString& name)
{
    if (name == QStringLiteral("Online"))
        return 1;
    if (name == QStringLiteral("Offline"))
        return 2;
    return 0;
}

uint8_t DeliveryKindFromName(const QString& name)
{
    // Stops at index 4, so "Unknown" as well as "Undefined" ends up as 0, like a name that is not
    // in the table.
    for (size_t i = 1; i <= 4; ++i) {
        if (name == QString::fromUtf16(kDeliveryKinds[i]))
            return uint8_t(i);
    }
    return 0;
}

QString FormatPriceTag(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return FormatQuantityPrice(WideToAnsi(text), 1);
    bool ok = false;
    int32_t count = text.mid(colon + 1).toInt(&ok);
    if (!ok)
        count = -1;
    return FormatQuantityPrice(WideToAnsi(text.left(colon)), count);
}

QString FormatQuantityPrice(const QByteArray& productId, int32_t count)
{
    IPriceSource* source = GetPriceSource();
    if (count <= 0 || source == nullptr || !source->HasCatalogue())
        return kUnavailable;
    const TProductItem* product = source->FindByFullId(productId);
    if (product == nullptr)
        return kUnavailable;
    // GetQuantityPrice may raise; a failing lookup must cost the one price text, not the caller.
    try {
        const std::optional<float> price = source->GetQuantityPrice(product, count);
        if (!price)
            return kUnavailable;
        return FormatPrice(false, false, *price);
    } catch (...) {
        return kUnavailable;
    }
}

float GetCheapestPrice(const TProductItem* product, bool allQuantities)
{
    // Infinity is the neutral start for std::min and also the answer for "no price found", which
    // FormatCheapestPrice tests with isfinite.
    float cheapest = std::numeric_limits<float>::infinity();
    IPriceSource* source = GetPriceSource();
    if (source == nullptr || product == nullptr)
        return cheapest;
    const TPriceListEntries prices = source->GetEffectivePriceList(product);
    for (size_t i = 0; i < prices.size() && (allQuantities || i == 0); ++i)
        cheapest = std::min(cheapest, prices[i].Price);
    // Sub-products count with their first list entry alone, whatever allQuantities says. With own
    // prices 0.30 and 0.20 and a child at 0.25, the result is 0.20 with allQuantities and 0.25
    // without.
    for (const TProductItem* child : source->GetChildList(product))
        cheapest = std::min(cheapest, GetCheapestPrice(child, false));
    return cheapest;
}

QString FormatCheapestPrice(const QByteArray& productId, bool root, bool allQuantities)
{
    IPriceSource* source = GetPriceSource();
    const TProductItem* product = source != nullptr ? source->FindByFullId(productId) : nullptr;
    // A product the catalogue does not know, or one without any price (its sub-products
    // included), has no cheapest price: shown as every price that is not known, never as 0.00.
    if (product == nullptr)
        return kUnavailable;
    if (root)
        product = source->GetTopGroup(product);
    const float cheapest = GetCheapestPrice(product, allQuantities);
    if (!std::isfinite(cheapest))
        return kUnavailable;
    return FormatPrice(false, false, cheapest);
}

QString FormatOrderLumpSum(const QString& text)
{
    // Fields are separated by dots: order kind, delivery kind, one field that is not read, product
    // group. QStringList::value gives an empty string for a missing field, so a short text finds
    // no kind instead of reading past the end.
    const QStringList parts = text.split(u'.');
    const int32_t orderKind = OrderKindFromName(parts.value(0));
    const uint8_t deliveryKind = DeliveryKindFromName(parts.value(1));
    const QByteArray group = WideToAnsi(parts.value(3));
    IPriceSource* source = GetPriceSource();
    if (source == nullptr)
        return kUnavailable;
    for (const TShippingChargeEntry& entry : source->GetShippingChargesList()) {
        if (entry.DeliveryType == deliveryKind && entry.PriceModelKind == orderKind && entry.ProductGroupId == group
            && entry.DiscountLevel == 0)
            return FormatPrice(false, false, entry.Price);
    }
    return kUnavailable;
}

QString FormatBaseFee(const QString& text)
{
    const QStringList parts = text.split(u'.');
    IPriceSource* source = GetPriceSource();
    if (source == nullptr)
        return kUnavailable;
    // The source reports hundredths, so a fee of 195 is shown as 1.95.
    const double fee = source->GetBaseFee(OrderKindFromName(parts.value(0)), WideToAnsi(parts.value(1)));
    return FormatPrice(false, false, float(fee / 100.0));
}

} // namespace woc
