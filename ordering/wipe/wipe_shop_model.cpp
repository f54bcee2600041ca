/*
 * Finds products, price tiers and shipping fees in a shop model snapshot and turns the fees into
 * charges records for a cart. The constructor derives the price model flags once; the lookups then
 * scan the container's lists, where array order decides which of several matches wins.
 * CalcShippingCharges selects fees, prices each through FindShippingFeePrice and passes the tier
 * to MakeShippingCharges, which fetches the shared article for the fee. Two process-wide values
 * stand beside the snapshots, the current model pointer and the map of fee articles, each behind
 * its own lock.
 */
#include "ordering/wipe/wipe_shop_model.h"

#include "app/core/app_settings.h"
#include "app/core/settings_source.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_xchg_article.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace woc {

namespace {

// Guards only the pointer. The model behind it is const, so readers need no lock once they hold
// their copy.
std::mutex g_modelLock;
TWIPEShopModelPtr g_currentModel;

// The shipping-fee articles, one per fee; never freed while the process runs (records point at
// them). Guarded by its own lock.
std::mutex g_feeArticlesLock;
// Keyed by the fee's address. Each article holds its fee, so that address cannot be reused by
// another fee while the entry exists. A newly read model has its own fee objects and therefore
// gets its own entries.
std::map<const wipe::TShippingFee*, std::unique_ptr<TWIPEXchgShippingFee>> g_feeArticles;

// Express delivery, which the possible-fees rule always offers when a class has it.
constexpr int32_t kExpressShippingID = 3;

bool PossibleFeesRuleSetting(const ISettingsSource& settings)
{
    return settings.BoolSetting("possible_shippingfees_tarvenholm_mode", false);
}

} // namespace

// ---- TWIPEXchgShopModel ----

TWIPEXchgShopModel::TWIPEXchgShopModel(std::shared_ptr<const wipe::TShopModel> model)
    : Model(model ? std::move(model) : std::make_shared<const wipe::TShopModel>()),
      DefaultPriceModel(kWIPEPriceModelDefault)
{
    // Model is not null here, as the initialiser puts an empty container in place of a missing
    // one. A product with some other price model id sets no flag.
    for (const auto& product : Model->assortment) {
        if (!product)
            continue;
        if (product->priceModelID == kWIPEPriceModelDefault)
            HasDefault = true;
        else if (product->priceModelID == kWIPEPriceModelWipe)
            HasWipe = true;
        else if (product->priceModelID == kWIPEPriceModelWipeCD)
            HasWipeCD = true;
    }
    // Precedence comes from the order of these two steps: "default" beats "wipe_cd", then "wipe"
    // overrides either. Products under "wipe_cd" and "wipe" give "wipe".
    if (HasDefault || HasWipeCD)
        DefaultPriceModel = HasDefault ? kWIPEPriceModelDefault : kWIPEPriceModelWipeCD;
    if (HasWipe)
        DefaultPriceModel = kWIPEPriceModelWipe;
}

bool TWIPEXchgShopModel::IsKnownPriceModel(const QByteArray& priceModelID)
{
    return priceModelID == kWIPEPriceModelDefault || priceModelID == kWIPEPriceModelWipe ||
           priceModelID == kWIPEPriceModelWipeCD;
}

// Only the online kind looks at what the assortment holds. The CD kind gives "wipe_cd" even
// without such products, so a lookup with it may find nothing.
QByteArray TWIPEXchgShopModel::PriceModelFor(int32_t kind) const
{
    if (kind == kWIPEPriceModelOnline)
        return HasWipe ? kWIPEPriceModelWipe : kWIPEPriceModelDefault;
    if (kind == kWIPEPriceModelCD)
        return kWIPEPriceModelWipeCD;
    return kWIPEPriceModelDefault;
}

std::shared_ptr<wipe::TProduct> TWIPEXchgShopModel::FindProduct(const QByteArray& priceModelID,
                                                                int32_t productClassID, int32_t productID) const
{
    for (const auto& product : Model->assortment) {
        if (!product || product->priceModelID != priceModelID || product->productClassID != productClassID ||
            product->productID != productID)
            continue;
        // Keep the whole snapshot alive with the product when the snapshot is shared.
        if (const std::shared_ptr<const TWIPEXchgShopModel> self = weak_from_this().lock())
            return std::shared_ptr<wipe::TProduct>(self, product.get());
        // Reached when no shared pointer owns the snapshot; the result then keeps only the product
        // alive.
        return product;
    }
    return {};
}

// Unlike FindProduct, the pointer returned keeps the product class alive but not the snapshot.
std::shared_ptr<wipe::TProductClass> TWIPEXchgShopModel::FindProductClass(const QByteArray& priceModelID,
                                                                          int32_t productClassID) const
{
    for (const auto& productClass : Model->productClasses)
        if (productClass && productClass->priceModelID == priceModelID &&
            productClass->productClassID == productClassID)
            return productClass;
    return {};
}

std::shared_ptr<wipe::TProductPrice> TWIPEXchgShopModel::GetPrice(const wipe::TProduct& product, int32_t quantity,
                                                                  bool single)
{
    if (product.prices.empty())
        return {};
    // The first tier is the fallback for a quantity below all tiers. With tiers at 1, 50 and 100,
    // quantity 60 ends on 50 and quantity 0 on the tier at 1. The last match wins, so the result
    // depends on the tiers being listed in ascending order.
    std::shared_ptr<wipe::TProductPrice> result = product.prices.front();
    for (const auto& tier : product.prices)
        if (tier && tier->quantity <= quantity)
            result = tier;
    // The fallback is the first tier, not the next lower one: with tiers at 1, 50 and an exclusive
    // 100, quantity 120 in a mixed cart gets the tier at 1. An exclusive first tier is returned
    // all the same.
    if (result && result->exclusive && !single)
        return product.prices.front();
    return result;
}

std::shared_ptr<wipe::TShippingFee> TWIPEXchgShopModel::FindShippingFee(const QByteArray& priceModelID,
                                                                        int32_t productClassID,
                                                                        int32_t shippingID) const
{
    // Filled only for kWIPEAnyShippingID, so a search for a specific id that finds nothing returns
    // an empty pointer.
    std::shared_ptr<wipe::TShippingFee> last;
    for (const auto& fee : Model->shippingFees) {
        if (!fee || fee->priceModelID != priceModelID || fee->productClassID != productClassID)
            continue;
        if (shippingID == kWIPEAnyShippingID)
            last = fee;
        else if (fee->shippingID == shippingID)
            return fee;
    }
    return last;
}

// Searches the model by the fee's three key values instead of reading the given fee's own tiers,
// because several entries may share a key. An entry without a matching tier passes the search on
// to the next one.
std::shared_ptr<wipe::TShippingFeePrice> TWIPEXchgShopModel::FindShippingFeePrice(const wipe::TShippingFee& fee,
                                                                                  int32_t quantity,
                                                                                  double amount) const
{
    for (const auto& candidate : Model->shippingFees) {
        if (!candidate || candidate->priceModelID != fee.priceModelID ||
            candidate->productClassID != fee.productClassID || candidate->shippingID != fee.shippingID)
            continue;
        std::shared_ptr<wipe::TShippingFeePrice> result;
        for (const auto& tier : candidate->prices) {
            if (!tier)
                continue;
            // A tier with sum 2000 needs an order value of 20.00, whatever its quantity says. One
            // with sum 0 and quantity 5 needs five pieces. With both 0 it matches any order value
            // from 0 up, which makes it a base tier.
            const bool byValue = tier->sum != 0 || tier->quantity == 0;
            const bool matches = byValue ? tier->sum / 100.0 <= amount : quantity >= tier->quantity;
            // Later matches overwrite earlier ones: with sums 0, 2000 and 5000, an amount of 25.00
            // ends on the 2000 tier.
            if (matches)
                result = tier;
        }
        if (result)
            return result;
    }
    throw std::runtime_error(kWIPENoShippingFee);
}

// The fee must not be null, since its fields are read directly. A tier price of 495 becomes 4.95.
TWOCShippingCharges TWIPEXchgShopModel::MakeShippingCharges(const std::shared_ptr<wipe::TShippingFee>& fee,
                                                            const QByteArray& productGroupID,
                                                            const wipe::TShippingFeePrice& tier) const
{
    TWOCShippingCharges charges;
    charges.Article = WIPEShippingFeeArticle(fee);
    charges.DeliveryType = ShippingIDToDeliveryType(fee->shippingID);
    charges.ProductGroupId = productGroupID;
    charges.PriceModelKind = PriceModelKind(fee->priceModelID);
    charges.Price = static_cast<float>(tier.price / 100.0);
    return charges;
}

void TWIPEXchgShopModel::CalcShippingCharges(const std::vector<std::shared_ptr<wipe::TProduct>>& classProducts,
                                             const std::vector<double>& amounts, TWOCShippingChargesList& charges,
                                             const TWIPEProtocolConfig& config,
                                             const std::vector<int32_t>& quantities,
                                             const ISettingsSource& settings) const
{
    CalcShippingCharges(classProducts, amounts, charges, config, quantities, PossibleFeesRuleSetting(settings));
}

void TWIPEXchgShopModel::CalcShippingCharges(const std::vector<std::shared_ptr<wipe::TProduct>>& classProducts,
                                             const std::vector<double>& amounts, TWOCShippingChargesList& charges,
                                             const TWIPEProtocolConfig& config,
                                             const std::vector<int32_t>& quantities, bool possibleFeesRule) const
{
    // Cleared before any pricing, so if a tier lookup raises, the list holds only the records
    // added up to then.
    charges.clear();
    // Keeps the model's order, which later settles ties and decides which fee is found first.
    const auto feesOfClass = [this](int32_t productClassID) {
        std::vector<std::shared_ptr<wipe::TShippingFee>> fees;
        for (const auto& fee : Model->shippingFees)
            if (fee && IsKnownPriceModel(fee->priceModelID) && fee->productClassID == productClassID)
                fees.push_back(fee);
        return fees;
    };
    // Gives an empty group id when the settings map no group to the class, so the charge is still
    // recorded.
    const auto firstGroup = [&config](int32_t productClassID) {
        const QList<QByteArray> groups = config.GetProductGroups(productClassID);
        return groups.isEmpty() ? QByteArray() : groups.front();
    };

    if (!possibleFeesRule) {
        for (size_t i = 0; i < classProducts.size(); ++i) {
            const auto& product = classProducts[i];
            if (!product)
                continue;
            // The three lists run in parallel by index; a quantity or amount missing at the end
            // counts as 0.
            const int32_t quantity = i < quantities.size() ? quantities[i] : 0;
            const double amount = i < amounts.size() ? amounts[i] : 0;
            for (const auto& fee : feesOfClass(product->productClassID))
                charges.push_back(MakeShippingCharges(fee, firstGroup(fee->productClassID),
                                                      *FindShippingFeePrice(*fee, quantity, amount)));
        }
        return;
    }

    // The possible-fees rule: prices for the whole cart at quantity 0.
    if (classProducts.empty() || !classProducts.front())
        return;
    // Amounts of 12.50 and 7.50 are priced as one order of 20.00. Since the quantity is passed as
    // 0, a tier that asks for a positive number of pieces cannot match under this rule.
    double total = 0;
    for (const double amount : amounts)
        total += amount;
    // Writes one record per product group of the fee's class, and none when the class has no
    // group.
    const auto appendAllGroups = [&](const std::shared_ptr<wipe::TShippingFee>& fee) {
        for (const QByteArray& group : config.GetProductGroups(fee->productClassID))
            charges.push_back(MakeShippingCharges(fee, group, *FindShippingFeePrice(*fee, 0, total)));
    };
    // Writes exactly one record, with an empty group id if the class has no group.
    const auto appendFirstGroup = [&](const std::shared_ptr<wipe::TShippingFee>& fee) {
        charges.push_back(
            MakeShippingCharges(fee, firstGroup(fee->productClassID), *FindShippingFeePrice(*fee, 0, total)));
    };
    const auto classHasFee = [&](int32_t productClassID, const wipe::TShippingFee& like) {
        for (const auto& fee : feesOfClass(productClassID))
            if (fee->shippingID == like.shippingID && fee->priceModelID == like.priceModelID)
                return true;
        return false;
    };
    // A fee is common when every class in the cart has one with the same shipping id and price
    // model; their prices may differ. If class 10 offers shipping 1 and 3 and class 20 offers 1
    // and 2, all under one price model, only shipping 1 is common.
    const auto isCommon = [&](const wipe::TShippingFee& fee) {
        for (const auto& product : classProducts)
            if (product && !classHasFee(product->productClassID, fee))
                return false;
        return true;
    };

    const std::vector<std::shared_ptr<wipe::TShippingFee>> candidates =
        feesOfClass(classProducts.front()->productClassID);
    std::vector<std::shared_ptr<wipe::TShippingFee>> others;
    // Common fees are taken from the first class alone, so a fee shared by several classes is
    // offered once, with the first class's tiers and product groups.
    for (const auto& candidate : candidates) {
        if (isCommon(*candidate))
            appendAllGroups(candidate);
        else
            others.push_back(candidate);
    }
    // Starts at 1 because the first class was sorted above. Common fees are skipped here, as they
    // are already in the charges.
    for (size_t i = 1; i < classProducts.size(); ++i)
        if (classProducts[i])
            for (const auto& fee : feesOfClass(classProducts[i]->productClassID))
                if (!isCommon(*fee))
                    others.push_back(fee);

    // The fee of the other price model for the same shipping and class: the last in Others.
    const auto counterpart = [&others](const wipe::TShippingFee& fee) {
        std::shared_ptr<wipe::TShippingFee> found;
        for (const auto& other : others)
            if (other->shippingID == fee.shippingID && other->productClassID == fee.productClassID &&
                other->priceModelID != fee.priceModelID)
                found = other;
        return found;
    };

    // Only the first express fee in the list is taken, with its counterpart if there is one; the
    // loop then ends, so express fees of further classes add nothing here.
    for (const auto& fee : others) {
        if (fee->shippingID != kExpressShippingID)
            continue;
        appendFirstGroup(fee);
        if (const auto partner = counterpart(*fee))
            appendFirstGroup(partner);
        break;
    }

    // With every fee common there is nothing left to choose from, and the code below relies on at
    // least one entry.
    if (others.empty())
        return;
    std::shared_ptr<wipe::TShippingFee> dearest;
    int32_t dearestPrice = 0;
    for (const auto& fee : others) {
        const int32_t price = FindShippingFeePrice(*fee, 0, total)->price;
        // The empty check lets the first fee in even at price 0. The strict comparison keeps the
        // earlier fee on a tie: prices of 495, 690 and 690 cents choose the second.
        if (!dearest || price > dearestPrice) {
            dearest = fee;
            dearestPrice = price;
        }
    }
    appendAllGroups(dearest);
    if (const auto partner = counterpart(*dearest))
        appendAllGroups(partner);
}

// ---- The current model ----

TWIPEShopModelPtr GetCurrentWIPEShopModel()
{
    // The pointer is copied under the lock, so a swap at the same moment cannot free the model
    // before the caller's copy holds it.
    std::lock_guard guard(g_modelLock);
    return g_currentModel;
}

void SetCurrentWIPEShopModel(TWIPEShopModelPtr model)
{
    // Declared outside the locked block so that it outlives the guard; freeing a whole model under
    // the lock would hold up every reader.
    TWIPEShopModelPtr old;
    {
        std::lock_guard guard(g_modelLock);
        old = std::exchange(g_currentModel, std::move(model));
    }
    // `old` is freed here, outside the lock, when no reader holds it any more.
}

const TWIPEXchgShippingFee* WIPEShippingFeeArticle(const std::shared_ptr<wipe::TShippingFee>& fee)
{
    std::lock_guard guard(g_feeArticlesLock);
    // Looking up and creating happen under one lock, so threads asking for the same fee get the
    // same article. The map owns it through a pointer, so its address stays valid as more entries
    // are added.
    std::unique_ptr<TWIPEXchgShippingFee>& article = g_feeArticles[fee.get()];
    if (!article) {
        article = std::make_unique<TWIPEXchgShippingFee>();
        article->ShippingFee = fee;
    }
    return article.get();
}

} // namespace woc
