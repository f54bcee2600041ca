// The WIPE article list and cart calculation: the catalogue's articles joined to the shop
// model's products, the cart priced from the shop model, the order sequences and the checks
// that keep incompatible product classes apart. No server request: everything comes from the
// current shop model.
#include "ordering/wipe/wipe_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/order/cart_summary.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "ordering/wipe/wipe_cart_calc.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_shop_model.h"
#include "ordering/wipe/wipe_xchg_article.h"

#include <exception>

namespace woc {

namespace {

// Passed to the EWOCException calls in CalculateCart, including the wrapper at its end, so a
// failure there carries the name of the operation.
constexpr char kCalculateCartTag[] = "WIPE.TWIPE.CalculateCart";
constexpr char kOrderSequencesTag[] = "WIPE.TWIPE.CalculateOrderSequences";

// Class mix values of classes that are not found: they never match.
constexpr int32_t kCartMixNotFound = -999999;
// Differs from kCartMixNotFound on purpose: when neither class is found, the two values still
// compare unequal and CheckCartCompatibility reports a conflict instead of letting the item pass.
constexpr int32_t kNewMixNotFound = -777777;

// Fallback for callers whose ProtocolConfig is null. It lets them bind a const reference either
// way; the static is built once on first use and outlives each reference handed out.
const TWIPEProtocolConfig& EmptyConfig()
{
    static const TWIPEProtocolConfig config(nullptr);
    return config;
}

// Replaces the "%s" in order; arguments beyond them are not used.
QString FormatStrings(QString text, std::initializer_list<QString> values)
{
    // The search position moves past each inserted value, so a "%s" inside a value is left alone.
    // "%s and %s" with "A%s" and "B": the first insertion sets from to 3, the next hit is at 8,
    // and the result is "A%s and B".
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

} // namespace

// ---- TWIPECartCalcHelper ----

const TWIPEXchgArticle* WIPEArticleOfItem(const TCartItemData* item)
{
    // Null at each stage ends in null: no item, no product, or an exchange article of another
    // type, which the dynamic_cast filters out. Callers must test the result.
    const TProductItem* product = item ? item->GetProduct() : nullptr;
    return product ? dynamic_cast<const TWIPEXchgArticle*>(&product->GetXchg()) : nullptr;
}

// The separators keep the numbers apart: class 1 with product 23 gives "M_1_23", class 12 with
// product 3 gives "M_12_3". As the price model is part of the key, one product under two price
// models counts as two. Lookups lower-case the key themselves.
QByteArray TWIPECartCalcHelper::ProductKey(const wipe::TProduct& product)
{
    return product.priceModelID + '_' + QByteArray::number(product.productClassID) + '_' +
           QByteArray::number(product.productID);
}

TWIPECartCalcHelper::TWIPECartCalcHelper(const TWOCOrder& order)
{
    if (!order.Cart)
        return;
    // A flag rather than a test for FirstClassID == 0, so a class whose id is 0 would still count
    // as the first one. The first item here is the first with a shop product, which need not be
    // the first in the cart.
    bool first = true;
    for (const TCartItemData* item : order.Cart->Items()) {
        const TWIPEXchgArticle* article = WIPEArticleOfItem(item);
        const std::shared_ptr<wipe::TProduct> product = article ? article->GetProduct() : nullptr;
        if (!product)
            continue;
        if (first)
            FirstClassID = product->productClassID;
        first = false;
        // A key seen for the first time starts at 0, so several cart items of one product add up:
        // 10 and 15 pieces become 25.
        Quantities[ProductKey(*product).toLower()] += item->Quantity;
        const QByteArray classKey = QByteArray::number(product->productClassID).toLower();
        // The first product met stands for its class; later products of the class change only
        // Quantities.
        if (!ClassProducts.contains(classKey))
            ClassProducts.insert(classKey, product);
    }
}

int32_t TWIPECartCalcHelper::QuantityOf(const wipe::TProduct& product) const
{
    // The key includes the price model, so the product must belong to the model the articles had
    // when this helper was built; under another model the answer is 0.
    return Quantities.value(ProductKey(product).toLower(), 0);
}

std::vector<std::shared_ptr<wipe::TProduct>> TWIPECartCalcHelper::GetClassProducts() const
{
    return {ClassProducts.cbegin(), ClassProducts.cend()};
}

// Rescans the cart once per class and overwrites both vectors. It reads UnitPrice, so the items
// must be priced first. A class with 2 pieces at 1.50 and 1 piece at 4.00 gives quantity 3 and
// amount 7.00.
void TWIPECartCalcHelper::GetClassTotals(const TWOCOrder& order, std::vector<int32_t>& quantities,
                                         std::vector<double>& amounts) const
{
    quantities.assign(size_t(ClassProducts.size()), 0);
    amounts.assign(size_t(ClassProducts.size()), 0);
    if (!order.Cart)
        return;
    // Walks the map in step with ClassProducts, so entry n here belongs to entry n of
    // GetClassProducts; CalculateCart passes both to CalcShippingCharges and relies on that
    // pairing.
    size_t index = 0;
    for (const std::shared_ptr<wipe::TProduct>& classProduct : ClassProducts) {
        for (const TCartItemData* item : order.Cart->Items()) {
            const TWIPEXchgArticle* article = WIPEArticleOfItem(item);
            const std::shared_ptr<wipe::TProduct> product = article ? article->GetProduct() : nullptr;
            if (!product || product->productClassID != classProduct->productClassID)
                continue;
            quantities[index] += item->Quantity;
            amounts[index] += double(item->Quantity) * double(item->UnitPrice);
        }
        ++index;
    }
}

// ---- TWIPE ----

namespace {

// The group id of a cart item: the group of its product's article, else its top group's id.
QByteArray ItemGroupId(const TCartItemData* item)
{
    // The article's own group wins; OrderSequenceKey serves only when there is no product or its
    // group is empty. A null item gives an empty id.
    const TProductItem* product = item ? item->GetProduct() : nullptr;
    if (product) {
        const QByteArray group = product->GetXchg().GroupId;
        if (!group.isEmpty())
            return group;
    }
    return item ? item->OrderSequenceKey : QByteArray();
}

} // namespace

// Replaces the caller's list with shop offers that carry over the catalogue's data. Entries of
// other exchange types and articles without a matching product in the default price model are
// dropped.
void TWIPE::GetArticleList(TXchgList& articles, bool reload, bool, const QByteArray&)
{
    if (reload || !GetCurrentWIPEShopModel())
        ReadShopModelFile();
    const TWIPEShopModelPtr model = RequireShopModel();
    const TWIPEProtocolConfig& config = ProtocolConfig ? *ProtocolConfig : EmptyConfig();

    // One offer per assortment entry, over all price models; the matching below picks those of the
    // default model.
    std::vector<std::shared_ptr<TWIPEXchgArticle>> offers;
    for (const auto& product : model->Model->assortment) {
        if (!product)
            continue;
        auto offer = std::make_shared<TWIPEXchgArticle>();
        offer->Type = kWIPEXchgType;
        offer->SetProduct(model->FindProduct(product->priceModelID, product->productClassID, product->productID));
        offers.push_back(std::move(offer));
    }

    TXchgList result;
    for (const std::shared_ptr<TXchg>& entry : articles) {
        const auto* article = dynamic_cast<const TWIPEXchgArticle*>(entry.get());
        if (!article || article->Type.compare(kWIPEXchgType, Qt::CaseInsensitive) != 0)
            continue;
        // The catalogue knows groups, the shop model knows class ids; the configuration
        // translates, and product ids are compared only together with the class.
        const int32_t classID = config.GetProductClassID(article->GroupId);
        for (const std::shared_ptr<TWIPEXchgArticle>& offer : offers) {
            const std::shared_ptr<wipe::TProduct> product = offer->GetProduct();
            if (product->productID != article->ProductID || product->productClassID != classID ||
                product->priceModelID != model->DefaultPriceModel)
                continue;
            if (offer->Id.isEmpty() || offer->Id == article->Id) {
                offer->Id = article->Id;
            } else {
                // Two articles of one offer: their common beginning without its last character.
                qsizetype common = 0;
                // For "book_a" and "book_b" the loop stops at 5, and dropping one more character,
                // here the separator, leaves "book". The max keeps the length from going below 0
                // when the ids share nothing.
                while (common < offer->Id.size() && common < article->Id.size() &&
                       offer->Id.at(common) == article->Id.at(common))
                    ++common;
                offer->Id = offer->Id.left(std::max<qsizetype>(common - 1, 0));
            }
            offer->GroupId = article->GroupId;
            offer->Type = article->Type;
            offer->MinBookPages = article->MinBookPages;
            offer->MaxBookPages = article->MaxBookPages;
            offer->WidthRangeMax = article->WidthRangeMax;
            offer->SpineWidth = article->SpineWidth;
            offer->MaxSpineFontHeight = article->MaxSpineFontHeight;
            // Copied only when set, so an article without this id does not erase one that an
            // earlier article gave the same offer.
            if (!article->CDArticleID.isEmpty())
                offer->CDArticleID = article->CDArticleID;
            result.push_back(offer);
            break;
        }
    }
    // Assigned only after the loop, which still reads the old list.
    articles = std::move(result);
}

void TWIPE::GetArticleModel(TWOCShippingCharges&, const QByteArray&, bool) {}

bool TWIPE::IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB)
{
    const TWIPEProtocolConfig& config = ProtocolConfig ? *ProtocolConfig : EmptyConfig();
    // Either side may be a product's full id (the shipping sums ask with the cart item's): its
    // top group, the part before the first ".", names its class.
    const auto classOf = [&config](const QByteArray& id) {
        // The full id is tried first and its prefix only when that is unknown, so a configured id
        // that contains a dot keeps its own class. An unknown "books.photo" is looked up again as
        // "books".
        const int32_t known = config.GetProductClassID(id);
        if (known != kWIPEUnknownProductClassID || !id.contains('.'))
            return known;
        return config.GetProductClassID(id.left(id.indexOf('.')));
    };
    return classOf(groupA) == classOf(groupB);
}

bool TWIPE::HasMixedOrderGroups(TWOCOrder& order)
{
    if (!order.Cart || order.Cart->Count() <= 1)
        return false;
    const TWIPEProtocolConfig& config = ProtocolConfig ? *ProtocolConfig : EmptyConfig();
    const std::vector<TCartItemData*> items = order.Cart->Items();
    // Comparing neighbours is enough: if each pair agrees, all items share one class. With classes
    // 5, 5, 7 the second pair differs and ends the search.
    for (size_t i = 1; i < items.size(); ++i)
        if (config.GetProductClassID(ItemGroupId(items[i - 1])) != config.GetProductClassID(ItemGroupId(items[i])))
            return true;
    return false;
}

// With assign false this only counts, always splitting by partial delivery, and writes nothing to
// the order. With assign true it numbers the items, honours the cart's PartialDelivery setting and
// stores the count in the cart.
int32_t TWIPE::CalculateOrderSequences(TWOCOrder& order, bool assign)
{
    if (!order.Cart)
        return 0;
    const TWIPEShopModelPtr model = RequireShopModel();
    const TWIPEProtocolConfig& config = ProtocolConfig ? *ProtocolConfig : EmptyConfig();
    // Local to the call, so numbering starts afresh each time and does not build on an item's
    // earlier OrderSequence.
    TOrderSequenceList sequences;
    for (TCartItemData* item : order.Cart->Items()) {
        const QByteArray group = ItemGroupId(item);
        const std::shared_ptr<wipe::TProductClass> productClass =
            model->FindProductClass(model->DefaultPriceModel, config.GetProductClassID(group));
        // A group without product class cannot be ordered at all: say which one.
        if (!productClass)
            throw EWOCException::CreateCode(kErrorIncompleteProduct, kOrderSequencesTag,
                                            "No product class for the product group " + group);
        if (!assign) {
            sequences.GetSequenceNumber(productClass->classMixID, productClass->partialDeliveryID);
            continue;
        }
        // Without partial delivery each class passes -1, so only classMixID separates sequences.
        // Classes with mix 1 and delivery ids 4 and 5 ask for (1, 4) and (1, 5) with it, but both
        // for (1, -1) without.
        item->OrderSequence = sequences.GetSequenceNumber(
            productClass->classMixID, order.Cart->PartialDelivery ? productClass->partialDeliveryID : -1);
    }
    if (assign)
        order.Cart->SequenceCount = sequences.Count();
    return sequences.Count();
}

// Prices the cart in a fixed order: sequences, price model and fee, articles moved to that model,
// unit prices, then class totals and shipping charges. Each stage reads what the one before wrote.
// An exception leaves as an EWOCException, and changes made to the order until then stay.
void TWIPE::CalculateCart(TWOCOrder& order)
{
    try {
        TCart* cart = order.Cart;
        if (!cart || cart->IsEmpty()) {
            // An empty cart costs no shipping and loses its delivery choice; the entries of the
            // charges list stay, with price 0.
            order.ShippingCharges.Price = 0;
            order.ShippingCharges.DeliveryType = dtUndefined;
            for (TWOCShippingCharges& entry : order.ShippingChargesList)
                entry.Price = 0;
            return;
        }
        const TWIPEShopModelPtr model = RequireShopModel();
        const TWIPEProtocolConfig& config = ProtocolConfig ? *ProtocolConfig : EmptyConfig();
        if (cart->SplitsIntoOrderSequences())
            CalculateOrderSequences(order, true);
        else
            cart->SequenceCount = 1;

        const std::vector<TCartItemData*> items = cart->Items();
        // Throws when the item has no WIPE article. An article without a shop product is a
        // different case and yields a null pointer.
        const auto productOf = [](const TCartItemData* item) {
            const TWIPEXchgArticle* article = WIPEArticleOfItem(item);
            if (!article)
                throw EWOCException::CreateCode(kErrorIncompleteProduct, kCalculateCartTag,
                                                "No WIPE article for " + item->ProductFullId);
            return article->GetProduct();
        };
        const std::shared_ptr<wipe::TProduct> firstProduct = productOf(items.front());
        const int32_t firstClassID = firstProduct ? firstProduct->productClassID : 0;

        // The order's price model and the chosen fee.
        QByteArray priceModel;
        // A chosen delivery type decides the price model, and with it the unit prices below, not
        // just the fee. Without a choice the default model applies and any shipping id is accepted
        // for the fee.
        if (order.ShippingCharges.DeliveryType != dtUndefined) {
            priceModel = model->PriceModelFor(order.ShippingCharges.PriceModelKind);
            order.ShippingCharges.Article = WIPEShippingFeeArticle(model->FindShippingFee(
                priceModel, firstClassID, DeliveryTypeToShippingID(order.ShippingCharges.DeliveryType)));
        } else {
            priceModel = model->DefaultPriceModel;
            order.ShippingCharges.Article =
                WIPEShippingFeeArticle(model->FindShippingFee(priceModel, firstClassID, kWIPEAnyShippingID));
        }

        // Every item's article moves to its product under the order's price model first, so the
        // quantities below are counted under the model the prices come from.
        for (TCartItemData* item : items) {
            // The cast is needed because WIPEArticleOfItem returns a const pointer. The change
            // goes into the article reached through the item's product, so it remains after the
            // calculation.
            auto* article = const_cast<TWIPEXchgArticle*>(WIPEArticleOfItem(item));
            const std::shared_ptr<wipe::TProduct> product = productOf(item);
            article->SetProduct(product ? model->FindProduct(priceModel, product->productClassID, product->productID)
                                        : nullptr);
        }

        // Must be built after the loop above: its keys contain the price model, and QuantityOf
        // would not find products counted under the former one.
        const TWIPECartCalcHelper calc(order);
        // True when all counted pieces are of one shop product, however many cart items they are
        // spread over.
        const bool single = calc.DistinctProducts() == 1;
        for (TCartItemData* item : items) {
            const std::shared_ptr<wipe::TProduct> product = productOf(item);
            // The total over the cart, not the item's own quantity: two items of 10 and 15 pieces
            // of one product are both priced at 25.
            const int32_t quantity = calc.QuantityOf(*product);
            const auto tier = TWIPEXchgShopModel::GetPrice(*product, quantity, single);
            // A product without a price tier has no price at all: 0 would sell it for nothing.
            if (!tier)
                throw EWOCException::CreateCode(kErrorIncompleteProduct, kCalculateCartTag,
                                                "No price for " + item->ProductFullId);
            // Tier prices are in hundredths of the currency unit: 1999 becomes 19.99.
            item->UnitPrice = static_cast<float>(tier->price / 100.0);
            // The price steps below exist only on print items; other items are finished once they
            // have a unit price.
            if (!dynamic_cast<TPrintCartItemData*>(item))
                continue;
            item->PriceStepsApply = single;
            item->CheaperStepAvailable = false;
            const TProductItem* owner = item->GetProduct()->FindXchgOwner();
            TDiscountLevelList levels;
            // Levels come from the owner of the exchange article if there is one, else from the
            // item's own product.
            ProductDiscountLevels(owner ? owner : item->GetProduct(), levels);
            // Cleared first because the vector lives on in the item and a recalculation would
            // otherwise append to the old steps.
            item->PriceSteps.clear();
            const auto currentTier = TWIPEXchgShopModel::GetPrice(*product, quantity, true);
            const double current = currentTier ? currentTier->price / 100.0 : 0.0;
            for (const TDiscountLevel& level : levels) {
                // One step per level, in level order (the step's index is its level).
                const auto levelTier = TWIPEXchgShopModel::GetPrice(*product, level.MinQuantity, single);
                const double price = levelTier ? levelTier->price / 100.0 : 0.0;
                item->PriceSteps.push_back(TPriceStep{level.MinQuantity, 0, static_cast<float>(price)});
                // Only a level above the present quantity counts, and only if it is strictly
                // cheaper. At 25 pieces for 2.00, a level of 50 for 1.80 sets the flag; one of 10
                // for 1.80 does not.
                if (level.MinQuantity > quantity && current > price)
                    item->CheaperStepAvailable = true;
            }
        }

        std::vector<int32_t> quantities;
        std::vector<double> amounts;
        // Has to follow the pricing loop, since the amounts are built from the UnitPrice values
        // set there.
        calc.GetClassTotals(order, quantities, amounts);
        model->CalcShippingCharges(calc.GetClassProducts(), amounts, order.ShippingChargesList, config, quantities,
                                   Settings());
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kCalculateCartTag);
    }
}

// An empty message means the item may join the cart; otherwise it holds the question for the user.
// The decision rests on classMixID, so different classes may share a cart if their mix ids are
// equal.
void TWIPE::CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message, const QByteArray&)
{
    message.clear();
    // The item is compared with this one cart item only, not with the whole cart. Without such an
    // item there is nothing to conflict with.
    const TCartItemData* first = cart.GetFirstUnmarkedItem();
    if (!first || !item)
        return;
    const TWIPEShopModelPtr model = RequireShopModel();
    const TWIPEProtocolConfig& config = ProtocolConfig ? *ProtocolConfig : EmptyConfig();
    const int32_t cartClass = config.GetProductClassID(ItemGroupId(first));
    const int32_t newClass = config.GetProductClassID(ItemGroupId(item));
    int32_t cartMix = kCartMixNotFound;
    int32_t newMix = kNewMixNotFound;
    // Both classes are looked up in one pass, restricted to the default price model. The two tests
    // are independent because both groups may lead to the same class.
    for (const auto& productClass : model->Model->productClasses) {
        if (!productClass || productClass->priceModelID != model->DefaultPriceModel)
            continue;
        if (productClass->productClassID == cartClass)
            cartMix = productClass->classMixID;
        if (productClass->productClassID == newClass)
            newMix = productClass->classMixID;
    }
    if (cartMix == newMix)
        return;
    const TProductItem* cartRoot = RootOf(first->GetProduct());
    const TProductItem* newRoot = RootOf(item->GetProduct());
    const QString newName = newRoot ? newRoot->DisplayName : QString();
    const QString text =
        QStringLiteral("You have %s in your shopping cart that cannot be ordered together with %s. You can save the "
                       "current shopping cart or you can remove the items and continue.") +
        QLatin1Char(' ') +
        QStringLiteral("Do you want to empty your cart and continue or save it first? The saved cart can be loaded "
                       "again later on to order or further edit the included articles.");
    message = WideToUtf8(FormatStrings(text, {cartRoot ? cartRoot->DisplayName : QString(), newName, newName}));
}

// Clearing the message reports no picture limit, whatever the cart holds.
void TWIPE::CheckCartPictureLimit(TCart&, bool, QByteArray& message) { message.clear(); }

void TWIPE::GetCartPriceHint(TCart&, QString& hint) { hint.clear(); }

// Expands each fee into one record per product group and price tier: a fee with 2 groups and 3
// tiers gives 6 records. Fees of unknown price models are left out.
void TWIPE::GetShippingChargesList(TWOCShippingChargesList& list)
{
    list.clear();
    const TWIPEShopModelPtr model = RequireShopModel();
    const TWIPEProtocolConfig& config = ProtocolConfig ? *ProtocolConfig : EmptyConfig();
    for (const auto& fee : model->Model->shippingFees) {
        if (!fee || !TWIPEXchgShopModel::IsKnownPriceModel(fee->priceModelID))
            continue;
        for (const QByteArray& group : config.GetProductGroups(fee->productClassID)) {
            // Restarts for each group and counts only tiers that are present, so the levels of a
            // group run 0, 1, 2 without gaps.
            int32_t index = 0;
            for (const auto& tier : fee->prices) {
                if (!tier)
                    continue;
                TWOCShippingCharges record = model->MakeShippingCharges(fee, group, *tier);
                record.DiscountLevel = index++;
                // The tier's sum is in hundredths: 5000 becomes a threshold of 50.00.
                record.Threshold = static_cast<float>(tier->sum / 100.0);
                list.push_back(record);
            }
        }
    }
}

} // namespace woc
