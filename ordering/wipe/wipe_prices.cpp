// The WIPE price queries and the price list: prices and discount levels from the price tiers of
// the shop model's products, the pocket pack price, and the rows of the HTML price list.
#include "ordering/wipe/wipe_protocol.h"

#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/settings_source.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/text/utf8_text.h"
#include "ordering/shared/html_price_list_generator.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_shop_model.h"
#include "ordering/wipe/wipe_xchg_article.h"

#include <cmath>

namespace woc {

namespace {

constexpr char kPriceDataTag[] = "WIPE.GPFP";

const TWIPEXchgArticle* OwnArticle(const TProductItem* item)
{
    return item ? dynamic_cast<const TWIPEXchgArticle*>(item->Xchg) : nullptr;
}

// The tiers in ascending quantity, each quantity once (its first tier in array order).
std::vector<std::shared_ptr<wipe::TProductPrice>> WalkTiers(const wipe::TProductPriceArray& tiers)
{
    std::vector<std::shared_ptr<wipe::TProductPrice>> walked;
    // Each round asks for the next tier beyond the quantity reached so far; starting at -1 lets a
    // tier with quantity 0 come first. Tiers stored as 50, 1, 10, 10 come back as 1, 10, 50. The
    // position in this result serves as the discount level.
    int32_t quantity = -1;
    while (const std::shared_ptr<wipe::TProductPrice> next = NextPriceTier(quantity, tiers)) {
        walked.push_back(next);
        quantity = next->quantity;
    }
    return walked;
}

// Repeated tier quantities: an error for the lab's staff in debug mode; the customer gets the
// prices of the distinct quantities.
void CheckWalk(size_t walked, size_t tiers, const TProductItem* item)
{
    // A walk shorter than the array means a repeated quantity or a null entry, such as 3 walked of
    // 4 stored. Callers check after filling their list, so outside debug mode the shortened list
    // stands.
    if (walked < tiers && IsDebugMode())
        throw EWOCException::CreateCode(kErrorGeneral, kPriceDataTag,
                                        "The price data is invalid. Please check " + (item ? item->GetFullId() : QByteArray()));
}

bool RightToLeftLayout(const ISettingsSource& settings)
{
    return settings.SettingValue("bidimode").trimmed().toLower().startsWith("righttoleft");
}

// Stands in when the protocol has no configuration of its own. The static object is built on the
// first call and lives on, so the price list builder can hold a plain reference.
const TWIPEProtocolConfig& EmptyConfig()
{
    static const TWIPEProtocolConfig config(nullptr);
    return config;
}

} // namespace

// ---- Not supported or empty ----

const TProductItem* TWIPE::GetProductForArticleID(const QByteArray&, const TProductItemList&, bool, const TXchgList&)
{
    RaiseNotSupported("WIPE.GPFID");
}
void TWIPE::GetShippingCostPrices(const QByteArray&, TPriceList&) { RaiseNotSupported("WIPE.GSCP"); }
bool TWIPE::HasPriceDiscount(const QByteArray&) { RaiseNotSupported("WIPE.HPD"); }
bool TWIPE::HasShippingCostDiscount(const QByteArray&) { RaiseNotSupported("WIPE.HSCD"); }
// Neither this call nor the next one clears the list it is given, so a caller that reuses a list
// still finds its old entries.
void TWIPE::GetDiscountLevels(const QByteArray&, TDiscountLevelList&) {}
void TWIPE::GetShippingCostThresholds(const QByteArray&, TPriceList&) {}
void TWIPE::SetExpoModeFolder(const QString&) {}

// ---- Prices ----

void TWIPE::GetProductPrices(const TProductItem* product, TPrices& prices)
{
    prices.clear();
    const TWIPEXchgArticle* article = OwnArticle(product);
    // An item without its own article data takes that of its direct parent; no higher ancestor is
    // tried. From here on a non-null article implies a non-null product.
    if (!article && product)
        article = OwnArticle(product->Parent);
    if (!article)
        return;
    // With no shop model loaded the answer is a single price of 0, not an empty list. This method
    // does not load the model itself, while ProductDiscountLevels does.
    if (!GetCurrentWIPEShopModel()) {
        prices.push_back({0.0f, false});
        return;
    }
    const std::shared_ptr<wipe::TProduct> shopProduct = article->GetProduct();
    if (!shopProduct)
        return;
    const wipe::TProductPriceArray& tiers = shopProduct->prices;
    const std::vector<std::shared_ptr<wipe::TProductPrice>> walked = WalkTiers(tiers);
    const bool pocket = product->IsPocket;
    for (size_t i = 0; i < walked.size(); ++i) {
        // The index reaches the last array position only when the walk kept every tier. After a
        // repeated quantity the walk is shorter, and its last tier is priced like the others,
        // offset included.
        if (pocket && i + 1 == tiers.size() && tiers[i]) {
            // The last tier of a pocket product is its price per piece beyond the pack.
            prices.push_back({static_cast<float>(tiers[i]->price / 100.0), tiers[i]->exclusive});
            continue;
        }
        const wipe::TProductPrice& tier = *walked[i];
        // Tier amounts are stored in hundredths. A pocket tier with price 10 and offset 500 gives
        // 0.10 + 5.00 = 5.10; for other products the offset plays no part and the result is 0.10.
        const double price = tier.price / 100.0 + (pocket ? tier.offset / 100.0 : 0.0);
        prices.push_back({static_cast<float>(price), tier.exclusive});
    }
    CheckWalk(walked.size(), tiers.size(), product);
}

void TWIPE::GetPriceList(const TProductItem* product, TPriceList& list)
{
    // Collected into a local list first, so the caller's list keeps its content if
    // GetProductPrices throws over repeated quantities. The exclusive marks are dropped.
    TPrices prices;
    GetProductPrices(product, prices);
    list.clear();
    for (const TPriceEntry& entry : prices)
        list.push_back(entry.Price);
}

void TWIPE::GetEffectivePriceList(const TProductItem* product, TPriceList& list) { GetPriceList(product, list); }

void TWIPE::ProductDiscountLevels(const TProductItem* product, TDiscountLevelList& levels)
{
    if (!GetCurrentWIPEShopModel())
        GetShopModel(false, true);
    levels.clear();
    // Only the item's own article counts here, with no step up to the parent, so an item that
    // borrows its parent's prices gets an empty level list.
    const TWIPEXchgArticle* article = OwnArticle(product);
    const std::shared_ptr<wipe::TProduct> shopProduct = article ? article->GetProduct() : nullptr;
    if (!shopProduct)
        return;
    const std::vector<std::shared_ptr<wipe::TProductPrice>> walked = WalkTiers(shopProduct->prices);
    // The level number is the position in the walk, as in GetProductPrices: quantities 1, 10 and
    // 50 become levels 0, 1 and 2.
    for (size_t i = 0; i < walked.size(); ++i)
        levels.push_back({static_cast<int32_t>(i), walked[i]->quantity});
    CheckWalk(walked.size(), shopProduct->prices.size(), product);
}

bool TWIPE::GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price)
{
    price = 0;
    TPriceList prices;
    TDiscountLevelList levels;
    try {
        GetEffectivePriceList(product, prices);
        ProductDiscountLevels(product, levels);
    } catch (const std::exception&) {
        return false; // no prices: no answer
    }
    int32_t level = 0;
    // The levels ascend, so the last one whose minimum is not above the quantity wins: with
    // minimums 1, 10 and 50, a quantity of 12 stops at 50 and takes level 1. A quantity below the
    // first minimum, or an empty level list, leaves level 0.
    for (const TDiscountLevel& entry : levels) {
        if (quantity < entry.MinQuantity)
            break;
        level = entry.Level;
    }
    // An empty price list ends here too, since level 0 is then already out of range.
    if (level < 0 || level >= static_cast<int32_t>(prices.size()))
        return false;
    price = prices[size_t(level)];
    return true;
}

void TWIPE::GetPackPrice(const TXchg* article, int32_t printCount, TPackPrice& pack)
{
    pack = {};
    const auto* wipeArticle = dynamic_cast<const TWIPEXchgArticle*>(article);
    const std::shared_ptr<wipe::TProduct> product = wipeArticle ? wipeArticle->GetProduct() : nullptr;
    if (!product || product->prices.empty())
        return;
    const wipe::TProductPriceArray& tiers = product->prices;
    // The offset is the base amount, and pieces are charged from the tier's quantity on, that
    // piece included. Quantity 1, offset 500 and price 10 give 5.00 + 0.10 * (20 - 1 + 1) = 7.00
    // for 20 prints. Below the tier's quantity only the offset remains.
    const auto packOf = [printCount](const wipe::TProductPrice& tier, int32_t size) {
        TPackPrice result;
        result.PackSize = size;
        double price = tier.offset / 100.0;
        if (printCount >= tier.quantity)
            price += tier.price / 100.0 * (printCount - tier.quantity + 1);
        result.PackPrice = static_cast<float>(price);
        return result;
    };
    const size_t n = tiers.size();
    // Searches in array order, not through WalkTiers, so the tiers must be stored by ascending
    // quantity. The pack ends one piece before the first tier above the print count: with tiers at
    // 1 and 37, 20 prints use the first tier and a pack size of 36.
    for (size_t i = 1; i < n; ++i) {
        if (tiers[i] && tiers[i - 1] && printCount < tiers[i]->quantity) {
            pack = packOf(*tiers[i - 1], tiers[i]->quantity - 1);
            break;
        }
    }
    // The last tier prices the pieces from its quantity on; a full pack below it keeps the pack
    // price of the tier before.
    const wipe::TProductPrice* last = tiers[n - 1].get();
    // With a last tier at quantity 37, offset 860 and price 20, 40 prints cost 8.60 + 0.20 * 4 =
    // 9.40. For a single tier the loop above does not run, and only this step gives a result.
    if (last && printCount >= last->quantity)
        pack = packOf(*last, last->quantity - 1);
}

// ---- The price list ----

namespace {

// The rows of one price list; L is the largest number of discount levels of a row.
struct TPriceListBuilder {
    // BuildPriceListRows sets the three references by position, so their order matters, and the
    // objects behind them must outlive the builder.
    TWIPE& Protocol;
    const TWIPEShopModelPtr& Model;
    const TWIPEProtocolConfig& Config;
    int32_t L = 0;
    bool RightToLeft = false;
    bool GroupingAllowed = true;

    THandlingInformationList AddHandlingInfo(const QByteArray& groupId) const
    {
        THandlingInformationList result;
        const wipe::TBaseFeeArray& fees = Model->Model->baseFees;
        if (fees.empty())
            return result;
        const int32_t classID = Config.GetProductClassID(groupId);
        // When two or more fees of this product class all cost the same as the first fee of the
        // list, one common line replaces them. Otherwise the loop below lists the fees one by one.
        if (fees.size() >= 2 && fees.front()) {
            int count = 0;
            bool samePrice = true;
            for (const auto& fee : fees) {
                if (!fee || fee->productClassID != classID)
                    continue;
                ++count;
                samePrice = samePrice && fee->price == fees.front()->price;
            }
            if (samePrice && count > 1) {
                result.push_back({static_cast<float>(fees.front()->price), QStringLiteral("Cost of editing:")});
                return result;
            }
        }
        // Each fee adds an entry, and one that is null or of another product class adds an empty
        // one, so the entries keep the positions of the fees in the model.
        for (const auto& fee : fees) {
            THandlingInformation entry;
            if (fee && fee->productClassID == classID) {
                entry.Price = static_cast<float>(fee->price);
                if (fee->priceModelID == kWIPEPriceModelWipe)
                    entry.Text = QStringLiteral("Cost of editing for online order:");
                else if (fee->priceModelID == kWIPEPriceModelWipeCD)
                    entry.Text = QStringLiteral("Cost of editing for CD order:");
            }
            result.push_back(entry);
        }
        return result;
    }

    void AddDiscountLevels(const TProductItem* item, TPriceListProduct& row, TPriceInformation& priceRow)
    {
        const TProductItem* root = RootOf(item);
        row.Handling = AddHandlingInfo(root ? root->GetFullId() : QByteArray());
        TDiscountLevelList levels;
        Protocol.ProductDiscountLevels(item, levels);
        if (levels.size() < 2)
            return;
        // Level 0 is the base price and is left out, so the loop starts at 1. Minimums 1, 10 and
        // 50 leave two levels, and L becomes at least 2; the widest row sets the column count.
        for (size_t i = 1; i < levels.size(); ++i)
            if (levels[i].MinQuantity > 0)
                priceRow.Levels.push_back(levels[i]);
        L = std::max(L, static_cast<int32_t>(priceRow.Levels.size()));
    }

    bool CanGroup(const TProductItem* item, QString& name)
    {
        if (!item->Children || item->Children->GetCount() < 2)
            return false;
        const TProductItem* first = item->Children->GetItem(0);
        if (!OwnArticle(first))
            return false;
        TPriceList p0;
        Protocol.GetPriceList(first, p0);
        for (int i = 1; i < item->Children->GetCount(); ++i) {
            const TProductItem* child = item->Children->GetItem(i);
            if (!OwnArticle(child))
                return false;
            TPriceList prices;
            Protocol.GetPriceList(child, prices);
            if (prices.size() != p0.size())
                return false;
            // The prices are floats made from hundredths, so the comparison allows for rounding
            // but stays well below a step of 0.01.
            for (size_t k = 0; k < prices.size(); ++k)
                if (std::fabs(prices[k] - p0[k]) > 0.001f)
                    return false;
        }
        // A group directly below the parent of the top group gives its own name as the prefix. A
        // deeper one takes its ancestors' names, each put in front of the last, so the outermost
        // comes first.
        const TProductItem* topParent = item->GetTopGroup() ? item->GetTopGroup()->Parent : nullptr;
        QString prefix;
        if (item->Parent && item->Parent == topParent) {
            prefix = item->DisplayName;
        } else {
            for (const TProductItem* a = item->Parent; a && a != topParent; a = a->Parent)
                prefix = a->DisplayName + QLatin1Char(' ') + prefix;
        }
        const int count = item->Children->GetCount();
        QString list = first->DisplayName;
        if (count == 2)
            list += QStringLiteral(", ") + item->Children->GetItem(1)->DisplayName;
        else
            list += QStringLiteral(" &ndash; ") + item->Children->GetItem(count - 1)->DisplayName;
        name = prefix + QStringLiteral(" (") + list + QLatin1Char(')');
        return true;
    }

    void AddPriceRows(const TProductItem* item, const QString& name, TPriceListProduct& row, bool package)
    {
        // An item with its own article ends the walk on its branch, so its children get no rows. A
        // top group is passed over even if it has an article, and only its children are listed.
        if (OwnArticle(item) && !item->IsTopGroup()) {
            row.Package = package;
            TPriceInformation priceRow;
            Protocol.GetProductPrices(item, priceRow.Prices);
            // An only child takes just the name handed down. Among siblings its own name is added
            // in parentheses, so "9x13" below "Matt" reads "Matt (9x13)".
            if (name.isEmpty())
                priceRow.Name = item->DisplayName;
            else if (!item->Parent || !item->Parent->Children || item->Parent->Children->GetCount() < 2)
                priceRow.Name = name;
            else
                priceRow.Name = name + QLatin1Char(' ') + ParenthesizeWithDirMark(item->DisplayName, RightToLeft);
            priceRow.Hidden = item->Hidden;
            AddDiscountLevels(item, row, priceRow);
            row.PriceRows.push_back(std::move(priceRow));
            return;
        }
        if (!item->HasChildren())
            return;
        QString groupName;
        if (GroupingAllowed && CanGroup(item, groupName)) {
            TPriceInformation priceRow;
            // The first child stands for all, since CanGroup found the same prices in each;
            // whether the row is hidden is taken from the group itself.
            const TProductItem* first = item->Children->GetItem(0);
            Protocol.GetProductPrices(first, priceRow.Prices);
            priceRow.Name = groupName;
            priceRow.Hidden = item->Hidden;
            AddDiscountLevels(first, row, priceRow);
            row.PriceRows.push_back(std::move(priceRow));
            return;
        }
        for (int i = 0; i < item->Children->GetCount(); ++i) {
            // A top group hands down an empty name and so stays out of the row names. Below it the
            // names add up: "Prints" handed to the group "Matt" reaches its children as "Prints
            // Matt".
            QString handed;
            if (!item->IsTopGroup())
                handed = name.trimmed().isEmpty() ? item->DisplayName : name + QLatin1Char(' ') + item->DisplayName;
            AddPriceRows(item->Children->GetItem(i), handed, row, item->Teaser);
        }
    }
};

QString DeliveryName(TDeliveryType type)
{
    switch (type) {
    case dtPostalDelivery:
        return QStringLiteral("Mail");
    case dtPickupAtStore:
        return QStringLiteral("Branch location pickup");
    case dtDHL:
        return QStringLiteral("DHL parcel");
    case dtDHLExpress:
        return QStringLiteral("DHL Express");
    default:
        return {};
    }
}

} // namespace

// The rows are built before the page, because the number of level columns is known only once the
// widest row has been seen.
void TWIPE::GeneratePriceList(const TPriceListParams& params, QString& html)
{
    const TWIPEShopModelPtr model = RequireShopModel();
    TPriceListProducts rows;
    int32_t levelColumns = 0;
    BuildPriceListRows(params, rows, levelColumns);

    THTMLPriceListGenerator generator(Settings());
    generator.SetRowColor(0, QString::fromLatin1(PriceListRowColorToHTML(Settings().SettingValue("price_list_row_color_1"))));
    generator.SetRowColor(1, QString::fromLatin1(PriceListRowColorToHTML(Settings().SettingValue("price_list_row_color_2"))));
    html = GeneratePriceListPage(generator, params, rows, levelColumns);
}

void TWIPE::BuildPriceListRows(const TPriceListParams& params, TPriceListProducts& rows, int32_t& levelColumns)
{
    // Both outputs are reset first, so a call without products gives an empty list and no level
    // columns.
    rows.clear();
    levelColumns = 0;
    const TWIPEShopModelPtr model = RequireShopModel();
    TPriceListBuilder builder{*this, model, ProtocolConfig ? *ProtocolConfig : EmptyConfig()};
    builder.RightToLeft = RightToLeftLayout(Settings());
    builder.GroupingAllowed = Settings().BoolSetting("pricelist_productgrouping_allowed", true);
    TWOCShippingChargesList charges;
    GetShippingChargesList(charges);
    if (!params.Products)
        return;
    for (int g = 0; g < params.Products->GetCount(); ++g) {
        const TProductItem* group = params.Products->GetItem(g);
        const TProductItem* root = RootOf(group);
        TPriceListProduct row;
        row.DisplayName = group->DisplayName;
        row.SubgroupName = group->SubgroupName;
        row.Group.GroupId = QString::fromUtf8(root->Id);
        row.Group.Description = Utf8ToWide(root->PriceListDescription);
        row.Tiered = !group->IsPocket;
        builder.AddPriceRows(group, {}, row, false);
        // The order of the charges matters: a record of level 0 opens a delivery, and higher
        // levels add to the one opened last. Level 0 at 3.95, then level 1 at 1.95 from 20.00,
        // gives two prices and one threshold. A higher level with no delivery opened yet is left
        // out.
        for (const TWOCShippingCharges& record : charges) {
            if (record.ProductGroupId != root->Id)
                continue;
            if (record.DiscountLevel == 0) {
                TDeliveryInformation delivery;
                delivery.Name = DeliveryName(record.DeliveryType);
                delivery.Online = record.PriceModelKind == kWIPEPriceModelOnline;
                delivery.Visible = true;
                delivery.ShowSource = true;
                delivery.Prices.push_back(record.Price);
                row.Deliveries.push_back(delivery);
            } else if (!row.Deliveries.empty()) {
                row.Deliveries.back().Prices.push_back(record.Price);
                row.Deliveries.back().Thresholds.push_back(record.Threshold);
            }
        }
        rows.push_back(std::move(row));
    }
    levelColumns = builder.L;
}

} // namespace woc
