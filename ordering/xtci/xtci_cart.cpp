// The XTCI cart calculation and the cart messages: the client prices the cart itself from the
// article models. Runs on the main thread and on workers: Lock guards the articles' current rows.
#include "ordering/xtci/xtci_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "app/core/settings_source.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"

#include <QLocale>
#include <QStringList>

#include <exception>

namespace woc {

namespace {

// Null comes back for a null item, an item without a product, or a product whose exchange article
// is of another type: the pointer form of dynamic_cast yields null there instead of throwing.
const TXTCIArticle* XtciArticle(const TCartItemData* item)
{
    const TProductItem* product = item ? item->GetProduct() : nullptr;
    return product ? dynamic_cast<const TXTCIArticle*>(&product->GetXchg()) : nullptr;
}

// For the paths that cannot price an item without its article. A null item ends in the same
// exception, with an empty product id in the text.
const TXTCIArticle& RequireArticle(const TCartItemData* item)
{
    const TXTCIArticle* article = XtciArticle(item);
    if (!article)
        throw EWOCException::CreateCode(kErrorIncompleteProduct, "XTCI.TXTCI",
                                        "no XTCI article for " + (item ? item->ProductFullId : QByteArray()));
    return *article;
}

// printf-style with %d, in the program's UTF-8.
QString FormatCounts(QString text, std::initializer_list<int> values)
{
    // Values fill the placeholders from left to right: {12, 10, 2} turns "%d of %d, remove %d"
    // into "12 of 10, remove 2". The search may restart at the front each time because an inserted
    // number never contains "%d". Values beyond the last placeholder are dropped.
    for (const int value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text;
}

QString FormatCounts(const char* format, std::initializer_list<int> values)
{
    return FormatCounts(QString::fromUtf8(format), values);
}

// Fills each "%.2n" in turn with an amount of two decimals in the user's number format.
QString FormatAmounts(QString text, std::initializer_list<double> amounts)
{
    // A default QLocale follows the application's default locale, so 4.5 becomes "4.50" in an
    // English one and "4,50" in a German one.
    const QLocale locale;
    qsizetype from = 0;
    for (const double amount : amounts) {
        const qsizetype at = text.indexOf(QLatin1String("%.2n"), from);
        if (at < 0)
            break;
        const QString value = locale.toString(amount, 'f', 2);
        text.replace(at, 4, value);
        // The next search starts behind the inserted amount, so text already filled in is not
        // scanned again.
        from = at + value.size();
    }
    return text;
}

} // namespace

// Gives the discount level the cart reaches by quantity, and whether its items share one format
// number. The cart must not be empty, since the first item sets the format to compare with; both
// callers in this file return early on an empty cart. It takes no lock itself: they already hold
// Lock.
void TXTCI::ComputeEqualFormatLevel(const TXTCIArticleModel& model, const TCart& cart, int32_t& level,
                                    bool& equalFormats)
{
    const std::vector<TCartItemData*> items = cart.Items();
    const int32_t firstFormat = RequireArticle(items.front()).FormatId;
    equalFormats = true;
    int64_t sum = 0;
    for (const TCartItemData* item : items) {
        equalFormats = equalFormats && RequireArticle(item).FormatId == firstFormat;
        sum += item->Quantity;
    }
    level = 0;
    // A mixed cart stays at level 0 whatever its size. The last entry that fits wins, so the
    // levels must be listed by rising quantity: with level 1 from 50 and level 2 from 100, a sum
    // of 120 passes both and ends at 2, a sum of 60 at 1.
    if (model.HasDiscountLevels() && equalFormats)
        for (const TXTCIHomogMin& entry : model.DiscountLevels)
            if (entry.MinQuantity <= sum)
                level = entry.Level;
}

// Prices the items first, then the shipping, because the shipping level depends on the quantity
// and value summed over the items. Lock is held throughout, as the current price rows belong to
// articles shared through the model registry. Any failure leaves as an EWOCException carrying this
// method's name, and what was written to the order and items before it stays written.
void TXTCI::CalculateCart(TWOCOrder& order)
{
    try {
        std::lock_guard guard(Lock);
        TCart* cart = order.Cart;
        if (!cart || cart->IsEmpty()) {
            // An empty cart has no item to lead to a model, so the shipping prices are only
            // zeroed; the entries and their delivery types stay in the list.
            order.ShippingCharges.Price = 0;
            for (TWOCShippingCharges& entry : order.ShippingChargesList)
                entry.Price = 0;
            return;
        }
        const std::vector<TCartItemData*> items = cart->Items();
        TXTCIArticleModel& model = ModelOfGroup(items.front()->OrderSequenceKey);
        // Must come before the shipping level is chosen below, which reads Discounted from the
        // current key account.
        XtciConfig->SelectKeyAccount(model.KeyAccountId);

        int32_t cartLevel = 0;
        bool equalFormats = false;
        ComputeEqualFormatLevel(model, *cart, cartLevel, equalFormats);
        cart->ProtocolCount = cartLevel;

        float value = 0;
        int64_t count = 0;
        for (TCartItemData* item : items) {
            const TXTCIArticle& article = RequireArticle(item);
            TXTCIArtPriceInfo row;
            // The lookup keeps the article's input source and delivery type and changes only the
            // level. Without a row for that level the article stays on its current row, and the
            // item takes that row's price.
            if (article.FindPriceInfo(article.CurrentPriceInfo.InputSource, article.CurrentPriceInfo.DeliveryType,
                                      cartLevel, row))
                article.CurrentPriceInfo = row;
            item->UnitPrice = article.CurrentPriceInfo.Price;
            value += static_cast<float>(item->Quantity) * item->UnitPrice;
            count += item->Quantity;
            if (dynamic_cast<TPrintCartItemData*>(item)) {
                item->PriceStepsApply = equalFormats;
                item->CheaperStepAvailable = false;
                // The steps are read from the product that owns the exchange article, or from the
                // item's own product when no owner is found.
                const TProductItem* owner = item->GetProduct()->FindXchgOwner();
                if (!owner)
                    owner = item->GetProduct();
                TDiscountLevelList levels;
                GetDiscountLevels(RootOf(owner)->Id, levels);
                TPriceList prices;
                GetPriceList(owner, prices);
                // One step per price: level 0 from 1 piece, then each discount level from its quantity.
                item->PriceSteps.clear();
                item->PriceSteps.push_back(TPriceStep{0, 0, prices.empty() ? 0.0f : prices[0]});
                // Prices are offset by one against the levels, as prices[0] belongs to level 0:
                // levels from 50 and 100 pair with prices[1] and prices[2]. The loop ends at the
                // shorter list, so a level without a price gets no step.
                for (size_t i = 0; i < levels.size() && i + 1 < prices.size(); ++i)
                    item->PriceSteps.push_back(TPriceStep{levels[i].MinQuantity, 0, prices[i + 1]});
                // The base step has quantity 0 and is passed over. An item at 0.15 with a step of
                // 0.12 from 50 pieces sets the flag; once the item itself costs 0.12, only a still
                // lower step does.
                for (const TPriceStep& step : item->PriceSteps)
                    if (step.MinQuantity > 1 && step.UnitPrice < item->UnitPrice)
                        item->CheaperStepAvailable = true;
            }
        }

        // The order's discount level: quantity levels for discounted accounts, else the order value.
        int32_t level = 0;
        // This level is separate from cartLevel and prices the shipping only. It counts all pieces
        // whatever their format: with levels from 50 and 100, 60 pieces each of two formats leave
        // the items at level 0 but give shipping level 2.
        if (XtciConfig->CurrentKeyAccount.Discounted) {
            // Walks from the highest level down, so the first entry that fits is the best one;
            // this too relies on rising quantities.
            for (auto it = model.DiscountLevels.rbegin(); it != model.DiscountLevels.rend(); ++it)
                if (it->MinQuantity <= count) {
                    level = it->Level;
                    break;
                }
        } else if (model.OrderValueThreshold > 0 && value >= model.OrderValueThreshold) {
            level = 1;
        }

        TXTCIArticle* transfer = model.TransferArticle.get();
        if (!transfer)
            throw EWOCException::CreateCode(kErrorIncompleteProduct, "XTCI.TXTCI.CalculateCart", "no transfer article");
        order.ShippingCharges.Article = transfer;
        // An order without a delivery type takes the one of the transfer article's current row, so
        // that the lookup below has a type to search for.
        if (order.DeliveryType == dtUnknown || order.DeliveryType == dtUndefined)
            order.DeliveryType = XtciToDeliveryType(transfer->CurrentPriceInfo.DeliveryType);
        TXTCIArtPriceInfo row;
        // When no row fits the wanted delivery type and level, the current row stays in force.
        if (transfer->FindPriceInfo(transfer->CurrentPriceInfo.InputSource, DeliveryTypeToXtci(order.DeliveryType),
                                    level, row))
            transfer->CurrentPriceInfo = row;
        order.ShippingCharges.DeliveryType = XtciToDeliveryType(transfer->CurrentPriceInfo.DeliveryType);
        order.ShippingCharges.Price = transfer->CurrentPriceInfo.Price;
        order.ShippingCharges.DiscountLevel = level;
        // The order follows the row that was really priced, so its delivery type can change here
        // if the wanted one had no row.
        order.DeliveryType = order.ShippingCharges.DeliveryType;

        // Rebuilt on each calculation as the choices open to the user: two input sources and two
        // delivery types give up to four entries. Pairs without a row at this level are left out.
        order.ShippingChargesList.clear();
        for (const QByteArray& input : model.InputSources)
            for (const QByteArray& delivery : model.DeliveryTypes) {
                TXTCIArtPriceInfo found;
                if (!transfer->FindPriceInfo(input.toInt(), delivery.toInt(), level, found))
                    continue;
                TWOCShippingCharges entry;
                entry.Article = transfer;
                entry.PriceModelKind = input.toInt() == kXTCIInputOnline ? kPriceModelOnline : kPriceModelCD;
                entry.DeliveryType = XtciToDeliveryType(found.DeliveryType);
                entry.Price = found.Price;
                entry.DiscountLevel = level;
                order.ShippingChargesList.push_back(entry);
            }
        cart->SequenceCount = 1;
    } catch (...) {
        throw EWOCException::CreateFromException(std::current_exception(), "XTCI.TXTCI.CalculateCart");
    }
}

// Items fit together when their groups belong to the same key account. An empty message means the
// item may be added, which is also the answer for an empty cart or a null item. Only the first
// cart item is compared, standing for the rest of the cart.
void TXTCI::CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message,
                                   const QByteArray& presetMessage)
{
    message.clear();
    if (cart.IsEmpty() || !item)
        return;
    const TCartItemData* first = cart.GetItem(0);
    // A group that no account lists yields an empty id, so two unlisted groups count as equal,
    // while an unlisted and a listed one do not.
    if (XtciConfig->GetKeyAccountIdOfGroup(item->OrderSequenceKey)
            .compare(XtciConfig->GetKeyAccountIdOfGroup(first->OrderSequenceKey), Qt::CaseInsensitive)
        == 0)
        return;
    // The two texts are the program's own, in the user's language.
    QString text = presetMessage.isEmpty()
                       ? JoinNonEmptyWithBlank({TranslateText("You have %s in your shopping cart that cannot be "
                                                              "ordered together with %s. You can save the current "
                                                              "shopping cart or you can remove the items and continue."),
                                                TranslateText("Do you want to empty your cart and continue or save it "
                                                              "first? The saved cart can be loaded again later on to "
                                                              "order or further edit the included articles.")})
                       : Utf8ToWide(presetMessage);
    const TProductItem* firstRoot = RootOf(first->GetProduct());
    const TProductItem* newRoot = RootOf(item->GetProduct());
    // The first "%s" receives the subgroup name of the cart's first item, the second that of the
    // new item. A preset text may hold fewer placeholders; the names left over are ignored. A
    // missing root product puts in an empty name.
    for (const QString& name : {firstRoot ? firstRoot->SubgroupName : QString(), newRoot ? newRoot->SubgroupName : QString()}) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, name);
    }
    message = WideToUtf8(text);
}

void TXTCI::CheckCartPictureLimit(TCart& cart, bool adding, QByteArray& message)
{
    message.clear();
    if (cart.IsEmpty())
        return;
    const std::vector<TCartItemData*> items = cart.Items();
    const TXTCIArticleModel& model = ModelOfGroup(items.front()->OrderSequenceKey);
    // The limit concerns pieces, not cart lines: two lines of 20 and 33 count as 53.
    int total = 0;
    for (const TCartItemData* item : items)
        total += item->Quantity;
    // The last item's product supplies the maximum for the whole cart, while the model that
    // chooses the wording comes from the first item.
    const TProductItem* last = items.back()->GetProduct();
    const int max = last ? last->GetMaxProducts() : -1;
    if (adding && max == total)
        message = WideToUtf8(model.Teaser
                                 ? FormatCounts("With the Special Offer you can only order a maximum of %d pictures.", {max})
                                 : FormatCounts("You can only order a maximum of  %d pictures/picture gifts.", {max}));
    // A product without a maximum (negative) sets no limit.
    else if (!adding && max >= 0 && max < total)
        message = WideToUtf8(
            model.Teaser ? FormatCounts("Your shopping cart includes %d picture(s). With the discount order you can "
                                        "only order %d pictures. You must remove %d picture(s) from your shopping "
                                        "cart before you can continue with your order.",
                                        {total, max, total - max})
                         : FormatCounts("Your shopping cart includes %d product(s). You can only order %d product(s). "
                                        "You must remove %d product(s) from the shopping cart before you can "
                                        "continue with your order.",
                                        {total, max, total - max}));
}

// Builds up to two hints, one for a nearby quantity discount and one for nearby cheaper shipping.
// It reads the unit prices that CalculateCart stores in the items, so the cart should be priced
// first. Lock keeps the articles' current rows steady meanwhile.
void TXTCI::GetCartPriceHint(TCart& cart, QString& hint)
{
    hint.clear();
    if (cart.IsEmpty())
        return;
    std::lock_guard guard(Lock);
    const std::vector<TCartItemData*> items = cart.Items();
    const TXTCIArticleModel& model = ModelOfGroup(items.front()->OrderSequenceKey);
    int32_t level = 0;
    bool equalFormats = false;
    ComputeEqualFormatLevel(model, cart, level, equalFormats);
    int64_t count = 0;
    float value = 0;
    for (const TCartItemData* item : items) {
        count += item->Quantity;
        value += static_cast<float>(item->Quantity) * item->UnitPrice;
    }
    if (model.HasDiscountLevels() && equalFormats) {
        const int32_t diff = Settings().IntSetting("discount_quantity_diff", 3);
        TPriceList prices;
        GetPriceList(items.front()->GetProduct(), prices);
        for (size_t i = 0; i < model.DiscountLevels.size(); ++i) {
            const TXTCIHomogMin& entry = model.DiscountLevels[i];
            if (entry.MinQuantity <= count)
                continue;
            // With a distance of 3 and a level from 50, the hint appears at 47 to 49 pieces. It
            // also needs a price for that level that is lower than the one before it; the size
            // check protects prices[i + 1].
            if (count + diff >= entry.MinQuantity && prices.size() >= i + 2 && prices[i + 1] < prices[i]) {
                hint = FormatCounts(TranslateText("If your order contains %d photos or more in the same format, you "
                                                  "are eligible to receive our \"Bonus Price\""),
                                    {entry.MinQuantity});
                break;
            }
        }
    }
    const float threshold = model.OrderValueThreshold;
    const int32_t rebate = Settings().IntSetting("shipping_rebate_price_diff", 1);
    // The window opens the set difference below the threshold and closes on reaching it, where
    // CalculateCart already grants level 1: for 20 and 1, values from 19 up to but not including
    // 20.
    if (model.TransferArticle && threshold > 0 && threshold - static_cast<float>(rebate) <= value && value < threshold) {
        TXTCIArtPriceInfo level0;
        TXTCIArtPriceInfo level1;
        // Both rows start with price 0 and keep it when the transfer article has no row for the
        // level.
        model.TransferArticle->FindPriceInfoForLevel(0, level0);
        model.TransferArticle->FindPriceInfoForLevel(1, level1);
        // A blank line separates this hint from the quantity hint when both apply.
        if (!hint.isEmpty())
            hint += QLatin1String("\r\n\r\n");
        hint += FormatAmounts(
            TranslateText("From %.2n $ order value your shipping costs are reduced %.2n $ to %.2n $."),
            {threshold, level0.Price, level1.Price});
    }
}

} // namespace woc
