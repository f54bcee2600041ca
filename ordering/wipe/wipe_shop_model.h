#pragma once
// The WIPE shop model: the whole shop of the operator (product classes, products with their
// price tiers, base fees, payment methods, shipping fees, card brands) as the server describes
// it in one TShopModel container, with the lookups the WIPE operations price from, and the
// process-wide current model read from the cache file "{Data}\WSM.dat".
//
// Snapshots: a TWIPEXchgShopModel never changes once made. The current one is a shared pointer
// swapped under a lock (SetCurrentWIPEShopModel); a reader takes its own copy with
// GetCurrentWIPEShopModel and keeps it for the whole query, so a download on a worker thread
// that replaces the model never frees what a query in the main thread still reads. Products
// handed out by FindProduct keep their snapshot alive (an aliasing pointer), and so does every
// exchange article joined to one.
//
// Money: every amount of the wire is an integer in cents; the records the program keeps get
// currency units (cents / 100).
//
// Any thread.

#include "app/order/order_records.h"
#include "ordering/wipe/wipe_containers.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class ISettingsSource;
class TWIPEProtocolConfig;
class TWIPEXchgShippingFee;

// The price model ids of the shop model.
inline constexpr char kWIPEPriceModelDefault[] = "default";
inline constexpr char kWIPEPriceModelWipe[] = "wipe";
inline constexpr char kWIPEPriceModelWipeCD[] = "wipe_cd";

// The cache file of the shop model (placeholder resolved by the path macros).
inline constexpr char kWIPEShopModelFile[] = "{Data}\\WSM.dat";
// "No shipping fee defined.": FindShippingFeePrice found no tier.
inline constexpr char kWIPENoShippingFee[] = "No shipping fee defined.";

class TWIPEXchgShopModel : public std::enable_shared_from_this<TWIPEXchgShopModel> {
public:
    // Takes the container and works out the flags and DefaultPriceModel: "wipe" when any product
    // is priced under it, else "default" when any is, else "wipe_cd" when any is, else "default".
    explicit TWIPEXchgShopModel(std::shared_ptr<const wipe::TShopModel> model);
    TWIPEXchgShopModel(const TWIPEXchgShopModel&) = delete;
    TWIPEXchgShopModel& operator=(const TWIPEXchgShopModel&) = delete;

    // "default", "wipe" and "wipe_cd" (letter case counts).
    static bool IsKnownPriceModel(const QByteArray& priceModelID);
    // Kind 1: "wipe" when HasWipe, else "default"; kind 2: "wipe_cd"; any other kind "default".
    QByteArray PriceModelFor(int32_t kind) const;

    // The first product of the assortment with exactly these three values; none when there is
    // none. The pointer keeps this snapshot alive.
    std::shared_ptr<wipe::TProduct> FindProduct(const QByteArray& priceModelID, int32_t productClassID,
                                                int32_t productID) const;
    // The first product class with the price model and class id; none when there is none.
    std::shared_ptr<wipe::TProductClass> FindProductClass(const QByteArray& priceModelID,
                                                          int32_t productClassID) const;
    // The tier the quantity reaches: the last tier (in array order) whose quantity is not above
    // it, else the first tier. An exclusive tier counts only while `single` is set (the cart
    // holds one product); otherwise the first tier stands in for it. None for a product without
    // tiers.
    static std::shared_ptr<wipe::TProductPrice> GetPrice(const wipe::TProduct& product, int32_t quantity,
                                                         bool single);

    // Over the fees of this price model and class: with kWIPEAnyShippingID the last one, else
    // the first of the shipping id; none when there is none.
    std::shared_ptr<wipe::TShippingFee> FindShippingFee(const QByteArray& priceModelID, int32_t productClassID,
                                                        int32_t shippingID) const;
    // The tier of the first fee with the given fee's price model, class and shipping id that has
    // a matching tier; within a fee the last match wins. A tier whose sum is not 0 (or whose sum
    // and quantity are both 0) matches by order value (sum / 100 not above `amount`), any other
    // by quantity (`quantity` at least its quantity). Raises std::runtime_error
    // kWIPENoShippingFee when none matches.
    std::shared_ptr<wipe::TShippingFeePrice> FindShippingFeePrice(const wipe::TShippingFee& fee, int32_t quantity,
                                                                  double amount) const;

    // Fills the shipping charges offered for a cart. Per product class in the cart (ordered by
    // the class ids as text): `classProducts` its first product, `amounts` its order value in
    // currency units, `quantities` its number of pieces. The setting
    // `possible_shippingfees_tarvenholm_mode` chooses the rule: off, every fee of each class
    // (known price models) priced for that class; on, the fees all classes share priced for the
    // cart's total, plus the express choice (shipping id 3) and the dearest of the others, each
    // with its counterpart of the other price model. Failures of FindShippingFeePrice pass on.
    void CalcShippingCharges(const std::vector<std::shared_ptr<wipe::TProduct>>& classProducts,
                             const std::vector<double>& amounts, TWOCShippingChargesList& charges,
                             const TWIPEProtocolConfig& config, const std::vector<int32_t>& quantities,
                             const ISettingsSource& settings) const;
    // The same with the rule given (tests, callers that read the setting themselves).
    void CalcShippingCharges(const std::vector<std::shared_ptr<wipe::TProduct>>& classProducts,
                             const std::vector<double>& amounts, TWOCShippingChargesList& charges,
                             const TWIPEProtocolConfig& config, const std::vector<int32_t>& quantities,
                             bool possibleFeesRule) const;

    // One shipping charges record of the fee: its article, delivery type, price model kind, the
    // group id and the tier's price in currency units.
    TWOCShippingCharges MakeShippingCharges(const std::shared_ptr<wipe::TShippingFee>& fee,
                                            const QByteArray& productGroupID,
                                            const wipe::TShippingFeePrice& tier) const;

    // The container; never changed once the snapshot is made.
    const std::shared_ptr<const wipe::TShopModel> Model;
    QByteArray DefaultPriceModel;
    bool HasDefault = false;
    bool HasWipe = false;
    bool HasWipeCD = false;
};

using TWIPEShopModelPtr = std::shared_ptr<const TWIPEXchgShopModel>;

// The process-wide current shop model: a copy of the pointer (none before the first read).
TWIPEShopModelPtr GetCurrentWIPEShopModel();
// Replaces it (none forgets it). Readers holding the old one keep it until they drop it.
void SetCurrentWIPEShopModel(TWIPEShopModelPtr model);

// The exchange article standing for one shipping fee (none: no fee) in shipping charges
// records. The records point at it without owning it, so the articles are kept, one per fee,
// as long as the process runs; each keeps only its own fee alive.
const TWIPEXchgShippingFee* WIPEShippingFeeArticle(const std::shared_ptr<wipe::TShippingFee>& fee);

} // namespace woc
