// The cart's rules: what may go into it (format groups that exclude one another, item limits,
// the check before ordering), the group-wide settings of the prints pages, its values and the
// coupons whose conditions name articles. Main thread.
#include "app/cart/cart.h"

#include "app/cart/cart_item_data.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/utf8_text.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace woc {

namespace {

// Fills the "%s" and "%d" places in order.
QString Fill(QString text, const QStringList& args)
{
    // Each argument takes the leftmost place still open, whichever of the two marks it is. With
    // "%d item of product %s" and the arguments "3" and "Mug" the result is "3 item of product
    // Mug". Numbers must therefore arrive as text, in the order of the sentence.
    for (const QString& arg : args) {
        const int s = text.indexOf(QLatin1String("%s"));
        const int d = text.indexOf(QLatin1String("%d"));
        int at = s;
        if (at < 0 || (d >= 0 && d < at))
            at = d;
        // No place is left: further arguments are dropped. In the opposite case, surplus places
        // stay in the text as they are.
        if (at < 0)
            break;
        text.replace(at, 2, arg);
    }
    return text;
}

int Ask(const QString& text, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons, uint8_t layout = mlLeft)
{
    // Without an application object nothing is shown and the answer is 0.
    TWOCApp* app = GetWOCApp();
    return app ? app->ShowMessageDialogW(text, layout, kind, std::move(buttons), 0, 0) : 0;
}

bool IsFixed(const TCartItemData* item)
{
    return dynamic_cast<const TFixedManagedCartItemData*>(item) != nullptr;
}

// A price in whole cents; unit prices are single floats (2.30 is 2.2999999523).
double Cents(double price)
{
    // Rounding comes before any cutting: 2.2999999523 * 100 is 229.99999523, which a plain cut
    // would turn into 229 cents instead of 230.
    return std::nearbyint(price * 100.0);
}

// The fraction of a price, cut to whole cents, in currency units.
double CutShare(double price, double fraction)
{
    // The fraction is a part of one, not a percentage. For 9.99 and 0.15: 999 cents * 0.15 is
    // 149.85, cut to 149, so 1.49 is returned.
    return TruncateToDecimals(0, Cents(price) * fraction) / 100.0;
}

} // namespace

// ---- What may go in ----

TProductItem* TCart::GetConvertibleGroup(const QByteArray& convertibilityId) const
{
    // Looks for the one top group among the cart's items that carries this id, and gives null when
    // there is none. The id must not be empty, because groups without an id would then match one
    // another; CheckFormatConflict returns early for that case.
    TProductItem* found = nullptr;
    for (const TCartItemData* item : Items()) {
        TProductItem* root = RootOf(item->Product);
        if (!root || root->GroupConvertibilityId != convertibilityId)
            continue;
        // Two different groups with the same id exclude one another, so a cart that holds both
        // breaks the rule CheckFormatConflict keeps.
        if (found && found != root)
            throw std::runtime_error("invalid cart content");
        found = root;
    }
    return found;
}

bool TCart::CheckFormatConflict(const TCartItemData& item)
{
    // True means that the item must not go in. False means there is no conflict, or the user
    // agreed and the print items have already been converted. g is the group of the new item, e
    // the excluded group already in the cart.
    TProductItem* g = RootOf(item.Product);
    if (!g || g->GroupConvertibilityId.isEmpty())
        return false;
    TProductItem* e = GetConvertibleGroup(g->GroupConvertibilityId);
    if (!e || e == g)
        return false;
    const QString first = Fill(LanguageTextOrKey("Your cart contains %s that cannot be combined with %s."),
                               {e->GetDisplayNamePlural(), g->GetDisplayNamePlural()});
    // The group already in the cart decides whether conversion is ruled out; the flag of the new
    // item's group is not asked. The user then only gets the message, without a choice.
    if (e->GroupConvertibilityForbidden) {
        Ask(first, mkError, {TAppMsgDlgBtn::bOK});
        return true;
    }
    QString question = Fill(LanguageTextOrKey("Your cart contains %s that cannot be combined with %s. Do you want the %s to be "
                                 "automatically converted to %s?"),
                            {e->GetDisplayNamePlural(), g->GetDisplayNamePlural(), e->GetDisplayNamePlural(),
                             g->GetDisplayNamePlural()});
    // The note depends on the target group, as ConvertPrintItems does: a Uniformat group brings
    // all converted prints to one product, any other keeps each print's own id. A blank text
    // leaves the note out.
    if (g->Uniformat) {
        const QString note = GetLanguageText("(After conversion, all %s will have the same format.)");
        if (!note.trimmed().isEmpty())
            question += QLatin1Char(' ') + Fill(note, {g->GetDisplayNamePlural()});
    } else {
        const QString note = GetLanguageText("(The format is kept but the price is changed.)");
        if (!note.trimmed().isEmpty())
            question += QLatin1Char(' ') + note;
    }
    // The conversion has to happen before false is returned, since the caller may then add the
    // item and the two groups would stand side by side. Any answer other than yes keeps the item
    // out.
    if (Ask(question, mkError, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}) == kMrYes) {
        ConvertPrintItems(e, g);
        return false;
    }
    return true;
}

TProductItem* TCart::GetMostFrequentPrintProduct() const
{
    // Tallies print items per product in one pass; each item counts once, whatever its quantity.
    // The result is null when the cart holds no print item with a product.
    std::vector<std::pair<TProductItem*, int>> counts;
    TProductItem* best = nullptr;
    int bestCount = 0;
    for (const TCartItemData* item : Items()) {
        if (!dynamic_cast<const TPrintCartItemData*>(item) || !item->Product)
            continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == item->Product; });
        if (it == counts.end()) {
            counts.emplace_back(item->Product, 0);
            it = counts.end() - 1;
        }
        // Strictly more: on equal counts the product that got there first stays.
        if (++it->second > bestCount) {
            // For the sequence A, B, B, A the best goes from A to B at the third item, and the
            // fourth only draws level, so B is returned.
            bestCount = it->second;
            best = it->first;
        }
    }
    return best;
}

void TCart::ConvertPrintItems(TProductItem* from, TProductItem* to)
{
    if (!from || !to)
        return;
    // Worked out once before the loop, because SetProduct below changes the very products that are
    // being counted. The count covers all print items of the cart, not just those below the group
    // being converted.
    const TProductItem* target = to->Uniformat ? GetMostFrequentPrintProduct() : nullptr;
    for (TCartItemData* item : Items()) {
        if (!dynamic_cast<TPrintCartItemData*>(item) || RootOf(item->Product) != from)
            continue;
        // The id is looked up again below the new group: the shared one for a Uniformat group,
        // else the item's own.
        const QByteArray id = to->Uniformat ? (target ? target->GetFullId() : QByteArray()) : item->Product->GetFullId();
        // An item without a counterpart in the new group keeps its old product.
        if (TProductItem* product = TProductItem::ResolveProduct(to, id))
            item->SetProduct(product);
    }
}

int TCart::CountItemsInGroup(const TProductItem* node) const
{
    if (!node)
        return 0;
    // Counts cart items, not pieces: one item with a quantity of 10 adds 1. Items marked for
    // removal no longer use up the limit.
    int count = 0;
    for (const TCartItemData* item : Items()) {
        if (item->IsMarkedForRemoval() || !item->Product)
            continue;
        const TProductItem* p = item->Product;
        // Climbs to the level of the node and compares there. For a node of level 1, a product of
        // level 3 is followed upwards until the level is no longer above 1; if another node is
        // reached, the item belongs to a different branch.
        while (p->Level > node->Level && p->Parent)
            p = p->Parent;
        if (p == node)
            ++count;
    }
    return count;
}

bool TCart::CheckMaxCartItemCount(TProductItem* product, QString& message) const
{
    // A null product is refused without a message. Otherwise the product and its ancestors down to
    // level 0 are checked, since a limit may sit on the article or on a group above it.
    bool result = product != nullptr;
    for (const TProductItem* n = product; n && n->Level >= 0 && result; n = n->Parent) {
        if (!n->HasMaxCartItemCount())
            continue;
        const int count = CountItemsInGroup(n);
        // The count covers what is already in the cart, so with a limit of 3 a third item passes
        // at a count of 2 and a fourth is refused at 3.
        if (count < n->MaxCartItemCount)
            continue;
        if (IsDebugMode())
            LogMessage(product->GetFullId() + " could not get inserted because of " + n->GetFullId() +
                       " having MaxCartItemCount of " + QByteArray::number(n->MaxCartItemCount) +
                       " and we already have " + QByteArray::number(count) + " of it");
        // The number comes from the node that has the limit, the name from the product the user
        // wanted to add.
        message = Fill(LanguageTextOrKey("Sorry, you may only order %d item of product %s."),
                       {QString::number(n->MaxCartItemCount), product->DisplayName});
        // Ends the loop as well, so the message speaks of the limit nearest to the product.
        result = false;
    }
    return result;
}

bool TCart::ValidateForOrder()
{
    // Every item is checked even after one has failed, so that the dialog can list all problems at
    // once.
    bool passed = true;
    QString texts;
    for (TCartItemData* item : Items()) {
        QString text;
        if (!item->CheckOrderThreshold(text, true))
            passed = false;
        texts += text;
    }
    // An empty cart is refused too; the dialog then shows the general sentence with no item texts
    // below it.
    const bool result = passed && !IsEmpty();
    if (!result) {
        Ask(LanguageTextOrKey("One or more errors occured in the configuration of your products. Please correct them before "
                 "ordering.") +
                QLatin1String("<br/><br/>") + texts,
            mkWarning, {TAppMsgDlgBtn::bOK});
    }
    return result;
}

// ---- Group-wide settings ----

void TCart::SetFittingForAll(uint8_t fittingMode, const QByteArray& groupId, float targetRatio)
{
    // An empty group id means every print item in the cart; otherwise the ids are compared without
    // regard to case.
    for (TCartItemData* item : Items()) {
        auto* print = dynamic_cast<TPrintCartItemData*>(item);
        if (!print)
            continue;
        if (!groupId.isEmpty() && print->OrderSequenceKey.compare(groupId, Qt::CaseInsensitive) != 0)
            continue;
        print->SetTargetRatio(targetRatio);
        print->SetFitting(static_cast<TPrintFittingOption>(fittingMode));
    }
    // Shown once after the loop, not per item. Count() takes in the whole cart, so the note can
    // appear even if just one item of the group was changed.
    if (fittingMode == pfoCut && Count() > 1) {
        if (TWOCApp* app = GetWOCApp()) {
            app->ShowTitledMessageDialogW(WideToUtf8(LanguageTextOrKey("Trimming note")),
                                          LanguageTextOrKey("Parts of your pictures will be cut during production. Please check "
                                               "in preview, whether there is an important part missing and apply "
                                               "those with the manual crop function."),
                                          mlLeft, mkWarning, {TAppMsgDlgBtn::bOK});
        }
    }
}

void TCart::SetImageOptimizationForAll(bool printItems, bool on, const QByteArray& groupId)
{
    // The flag picks the kind of item: for prints the first picture is set, for products every
    // picture in every area of the first page. Items of the other kind are passed over.
    for (TCartItemData* item : Items()) {
        if (!groupId.isEmpty() && item->OrderSequenceKey.compare(groupId, Qt::CaseInsensitive) != 0)
            continue;
        if (printItems) {
            if (auto* print = dynamic_cast<TPrintCartItemData*>(item)) {
                if (TPictureDef* picture = print->GetFirstPictureDef())
                    picture->SetBackendImageOptimization(on);
            }
            continue;
        }
        auto* product = dynamic_cast<TProductCartItemData*>(item);
        TPageDef* page = product ? product->GetFirstPage() : nullptr;
        if (!page)
            continue;
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count(); ++f)
                area->PictureDefs.GetItem(f)->SetBackendImageOptimization(on);
        }
    }
}

void TCart::SetGroupVariant(const QByteArray& groupId, const QByteArray& variantKey)
{
    // Works in two steps: the items present now are switched, then the choice is stored so that
    // ApplyGroupVariants can repeat it for items that join the group later.
    for (TCartItemData* item : Items()) {
        if (item->OrderSequenceKey != groupId || !item->Product)
            continue;
        if (TProductItem* product = TProductItem::ResolveProduct(item->Product->GetTopGroup(), variantKey))
            item->SetProduct(product);
    }
    // An existing entry is overwritten, which keeps one entry per group. GetGroupVariant stops at
    // the first match, so a second entry for the same group would never be read.
    for (auto& entry : GroupVariants) {
        if (entry.first == groupId) {
            entry.second = variantKey;
            return;
        }
    }
    GroupVariants.append({groupId, variantKey});
}

QByteArray TCart::GetGroupVariant(const QByteArray& groupId) const
{
    for (const auto& [group, variant] : GroupVariants) {
        if (group == groupId)
            return variant;
    }
    return {};
}

void TCart::ApplyGroupVariants()
{
    for (TCartItemData* item : Items()) {
        if (!item->Product)
            continue;
        // An empty key means that no variant was chosen for the group, and the item keeps its
        // product.
        const QByteArray key = GetGroupVariant(item->OrderSequenceKey);
        if (key.isEmpty())
            continue;
        // The search starts at the exchange owner here, while SetGroupVariant starts at the top
        // group. The cast is needed because ResolveProduct is given a node it may hand back for
        // changing.
        auto* owner = const_cast<TProductItem*>(item->Product->FindXchgOwner());
        if (TProductItem* product = TProductItem::ResolveProduct(owner, key))
            item->SetProduct(product);
    }
}

bool TCart::GroupItemsMatchVariant(const QByteArray& groupId, const QByteArray& variantKey, bool withoutFixed) const
{
    // Stays false when no item was compared, so an empty group, or one with only fixed items left
    // out, does not count as matching. An item without a product fails the whole group.
    bool any = false;
    for (const TCartItemData* item : Items()) {
        if (item->OrderSequenceKey != groupId || (withoutFixed && IsFixed(item)))
            continue;
        any = true;
        if (!item->Product || !item->Product->TopGroupHasIdText(variantKey))
            return false;
    }
    return any;
}

// ---- Values ----

int TCart::GetPocketCount() const
{
    int count = 0;
    for (const TCartItemData* item : Items()) {
        if (!item->IsMarkedForRemoval() && item->Product && item->Product->IsPocket)
            count += item->Quantity;
    }
    return count;
}

int TCart::GetTotalQuantity() const
{
    int count = 0;
    for (const TCartItemData* item : Items()) {
        if (!item->IsMarkedForRemoval())
            count += item->Quantity;
    }
    return count;
}

int TCart::GetGroupQuantity(const TProductItem* topGroup, bool withoutFixed) const
{
    // The group is matched by its catalogue node here, whereas GetGroupTotal goes by the order
    // sequence key.
    int count = 0;
    for (const TCartItemData* item : Items()) {
        if (item->IsMarkedForRemoval() || (withoutFixed && IsFixed(item)))
            continue;
        if (item->Product && RootOf(item->Product) == topGroup)
            count += item->Quantity;
    }
    return count;
}

float TCart::GetGroupTotal(const QByteArray& groupId, bool withoutFixed) const
{
    // Summed in double and narrowed to float at the end, so that rounding errors do not build up
    // from item to item.
    double total = 0;
    for (const TCartItemData* item : Items()) {
        if (item->IsMarkedForRemoval() || (withoutFixed && IsFixed(item)))
            continue;
        if (item->OrderSequenceKey == groupId)
            total += double(item->Quantity) * double(item->UnitPrice);
    }
    return float(total);
}

int TCart::QuantityOfArticle(int32_t articleNumber) const
{
    // Adds up all items with this article. The minimum of a coupon can therefore be reached by
    // several items together, such as 2 and 3 pieces for a minimum of 5.
    int count = 0;
    for (const TCartItemData* item : Items()) {
        if (!item->IsMarkedForRemoval() && item->GetArticleNumber() == articleNumber)
            count += item->Quantity;
    }
    return count;
}

int TCart::GetMaxDeliveryDays(const QByteArray& groupId) const
{
    // The slowest item decides: 3 and 5 days give 5, not 8. Without a matching item the result is
    // 0.
    int days = 0;
    for (const TCartItemData* item : Items()) {
        if (!item->Product)
            continue;
        if (!groupId.isEmpty() && item->OrderSequenceKey.compare(groupId, Qt::CaseInsensitive) != 0)
            continue;
        days = std::max(days, item->Product->GetDeliveryDays());
    }
    return days;
}

bool TCart::HasTeaserItem() const
{
    for (const TCartItemData* item : Items()) {
        const TProductItem* root = RootOf(item->Product);
        if (root && root->Teaser)
            return true;
    }
    return false;
}

void TCart::CalculateComplexCoupon(const TXchg* couponArticle, double couponValue, const TXchg* shippingArticle,
                                   double& shippingFee, double& itemsTotal) const
{
    // Both amounts are changed in place, so the caller must pass in the sums before the coupon. An
    // article without coupon properties leaves them untouched.
    if (!couponArticle || !couponArticle->CouponProperties)
        return;
    const TExtendedCouponProperties& properties = *couponArticle->CouponProperties;
    const QStringList conditions = properties.Conditions ? *properties.Conditions : QStringList();
    // The sign of the value is dropped. The rest is a sum of money for kind 0 and a fraction of
    // the price for kind 2; kind 1 does not use it.
    double remaining = std::fabs(couponValue);
    // The article's own count stays: the total is computed again on every refresh.
    int freeLeft = properties.FreeQuantity;
    for (const TCartItemData* item : Items()) {
        const int32_t article = item->GetArticleNumber();
        if (!conditions.contains(QString::number(article)))
            continue;
        const int q = item->Quantity;
        const double p = item->UnitPrice;
        switch (properties.CouponKind) {
        case 0: {
            // The money is used up item by item in cart order. With 10.00 and items worth 8.00 and
            // 5.00, the first takes 8.00 and the second the remaining 2.00.
            const double c = std::min(Cents(p) * q / 100.0, remaining);
            remaining -= c;
            itemsTotal -= c;
            break;
        }
        case 1:
            if (QuantityOfArticle(article) >= properties.MinimumQuantity) {
                // The free pieces are one pool for all items: with 3 free and quantities of 2 and
                // 4, the first item gets 2 and the second 1.
                const int f = std::max(0, std::min(freeLeft, q));
                itemsTotal -= f * p;
                freeLeft -= f;
            }
            break;
        case 2:
            // Cut per piece and then multiplied: half of 0.99 is 0.49, so 3 pieces save 1.47,
            // where cutting the sum would give 1.48.
            itemsTotal -= CutShare(p, remaining) * q;
            break;
        default:
            throw EWOCException::CreateCode(kErrorGeneral, "TC.CCC", "Invalid coupon type");
        }
    }
    // The fee is only lowered when the shipping article is itself among the conditions.
    if (!shippingArticle || !conditions.contains(QString::number(shippingArticle->GetArticleNumber())))
        return;
    // Whatever the items did not use goes towards the fee, but no more than the fee itself, so a
    // positive fee cannot turn negative.
    if (properties.CouponKind == 0 && remaining > 0)
        shippingFee -= std::min(shippingFee, remaining);
    else if (properties.CouponKind == 2)
        // The coupon takes its share off the fee; what is left is paid.
        shippingFee -= CutShare(shippingFee, remaining);
}

void TCart::FillOrderSummary(TProductItemList& catalogue) const
{
    // The loop below only adds, so the figures of an earlier run have to be cleared first.
    catalogue.ResetOrderSummary();
    for (const TCartItemData* item : Items()) {
        if (item->Quantity <= 0)
            continue;
        // Each item is booked on its product and on every node above it, which gives the groups
        // their totals without a second pass.
        for (TProductItem* node = item->Product; node; node = node->Parent) {
            node->OrderedCount += item->Quantity;
            node->OrderedTotal += double(item->Quantity) * double(item->UnitPrice);
            // -1 stands for no price yet and -2 for differing prices. Prices of 0.19, 0.19 and
            // 0.25 leave 0.19 after two items and -2 after the third; the test for >= 0 then keeps
            // it at -2.
            if (node->OrderedUnitPrice == -1)
                node->OrderedUnitPrice = item->UnitPrice;
            else if (node->OrderedUnitPrice >= 0 && std::fabs(node->OrderedUnitPrice - item->UnitPrice) > 0.001)
                node->OrderedUnitPrice = -2;
        }
    }
}

} // namespace woc
