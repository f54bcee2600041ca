#pragma once
// Price and delivery-time texts: the one formatter of every price the program shows, the
// back-ends of the price tags, and delivery times in days or business days.
//
// The prices come from the order protocol and the products from the catalogue; both reach this
// unit through IPriceSource, which the application installs once they exist. Without a source
// every product price and every cheapest price is "???".

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace woc {

class TProductItem; // a product of the catalogue

// One entry of a product's price list: from this quantity on, this price per piece.
struct TPriceListEntry {
    int32_t Quantity = 1;
    float Price = 0;
};
using TPriceListEntries = std::vector<TPriceListEntry>;

// One shipping option, as far as the lump-sum tag reads it.
struct TShippingChargeEntry {
    uint8_t DeliveryType = 0; // values of the delivery kinds table
    int32_t PriceModelKind = 0; // 1 online, 2 CD
    QByteArray ProductGroupId;
    int32_t DiscountLevel = 0;
    float Price = 0;
};

class IPriceSource {
public:
    virtual ~IPriceSource() = default;
    // The catalogue is read.
    virtual bool HasCatalogue() const = 0;
    // Full id: node ids from the top group down joined by ".", compared ignoring case.
    virtual const TProductItem* FindByFullId(const QByteArray& fullId) const = 0;
    // The ancestor directly below the root of the product tree.
    virtual const TProductItem* GetTopGroup(const TProductItem* product) const = 0;
    // The sub-products of a product that has a list of them; empty otherwise.
    virtual std::vector<const TProductItem*> GetChildList(const TProductItem* product) const = 0;
    // The price per piece at the quantity; none when the protocol has none. May raise.
    virtual std::optional<float> GetQuantityPrice(const TProductItem* product, int32_t count) = 0;
    virtual TPriceListEntries GetPriceList(const TProductItem* product) = 0;
    virtual TPriceListEntries GetEffectivePriceList(const TProductItem* product) = 0;
    virtual std::vector<TShippingChargeEntry> GetShippingChargesList() = 0;
    // In hundredths of the currency unit.
    virtual double GetBaseFee(int32_t orderKind, const QByteArray& productGroup) = 0;
};

// The process-wide source (not owned); nullptr removes it.
void SetPriceSource(IPriceSource* source);
IPriceSource* GetPriceSource();

// The settings the formatter reads.
struct TPriceTextSettings {
    // "0" switches every price text off.
    QByteArray show_prices;
    bool prices_curr_before_value = false;
    // Appended as text to every price with currency (never read as a format).
    QString price_info_star;
};
void SetPriceTextSettings(const TPriceTextSettings& settings);
TPriceTextSettings GetPriceTextSettings();

// Two decimals with the locale's decimal separator; with currency the sign "€" (in HTML
// "&euro;") before or after the value, followed by price_info_star.
QString FormatPrice(bool withCurrency, bool html, float price);

// "%d Business day(s)" or "%d Day(s)"; the singular for exactly 1.
QString FormatDays(int32_t count, bool businessDays);
// Calendar days from `now` until the day on which that many business days have passed.
int32_t CalendarDaysForBusinessDays(double businessDays, const QDateTime& now);
// The same from the application's clock.
int32_t CalendarDaysForBusinessDays(double businessDays);
// No holiday calendar: always false.
bool IsHoliday(const QDate& date);

// Order kinds and delivery kinds of the price tags, by their names (exact); 0 otherwise.
int32_t OrderKindFromName(const QString& name);
uint8_t DeliveryKindFromName(const QString& name);

// The tag back-ends. Unavailable prices are "???".
QString FormatPriceTag(const QString& text);
QString FormatQuantityPrice(const QByteArray& productId, int32_t count);
QString FormatCheapestPrice(const QByteArray& productId, bool root, bool allQuantities);
// Positive infinity for a product without prices and sub-products.
float GetCheapestPrice(const TProductItem* product, bool allQuantities);
QString FormatOrderLumpSum(const QString& text);
QString FormatBaseFee(const QString& text);

} // namespace woc
