/*
 * Works out what the cart costs and turns it into rows for the order pages. The totals and fees
 * walk the cart's items, leave out those marked for removal, and ask the order interface for the
 * prices the protocol sets. BuildSummary first has the cart fill the order summary on the
 * catalogue nodes, then makes rows from those nodes, from the cart items or from both, depending
 * on the layout. The rows hold plain pointers to products and items, so they must not outlive
 * either.
 */
#include "app/order/cart_summary.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/cart/quantity_limits.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QWidget>

#include <algorithm>

namespace woc {

namespace {

// Climbs the parents until level 1; a level 3 product takes two steps. Null gives null, and a
// chain that ends early gives the topmost node reached, so callers test only for null.
TProductItem* LevelOne(TProductItem* product)
{
    TProductItem* node = product;
    while (node && node->Level > 1 && node->Parent)
        node = node->Parent;
    return node;
}

// The result is the price for the whole count, not per piece, so callers add it once and never
// multiply it. The product's exchange owner identifies the price; without a product or an owner
// the order interface is asked with null.
float PackPrice(IOrderInterface& orders, const TProductItem* product, int32_t count)
{
    const TProductItem* owner = product ? product->FindXchgOwner() : nullptr;
    TPackPrice pack;
    orders.GetPackPrice(owner ? owner->Xchg : nullptr, count, pack);
    return pack.PackPrice;
}

QByteArray PhotoFile(const TPictureDef* frame)
{
    return frame && frame->Photo ? frame->Photo->OriginalFileName.toUtf8() : QByteArray();
}

} // namespace

// Numbers start at 0, which lets -1 stand for "not found" and makes the first new number -1 + 1 =
// 0. A second pair of keys then gets 1, and asking for the first pair again still gives 0.
int32_t TOrderSequenceList::GetSequenceNumber(int32_t key1, int32_t key2)
{
    int32_t found = -1;
    int32_t largest = -1;
    for (const TEntry& entry : m_entries) {
        if (entry.Key1 == key1 && entry.Key2 == key2)
            found = entry.Number;
        largest = std::max(largest, entry.Number);
    }
    if (found >= 0)
        return found;
    m_entries.push_back({largest + 1, key1, key2});
    return largest + 1;
}

double GetOrderTotal(const TCart& cart, IOrderInterface& orders)
{
    double total = 0;
    bool pocketPriced = false;
    for (const TCartItemData* item : cart.Items()) {
        if (item->IsMarkedForRemoval())
            continue;
        // The first unmarked pocket item brings in the pack price for the cart's whole pocket
        // count, and later ones add nothing. With two pocket items and a pocket count of 30, the
        // price for 30 is added once.
        if (item->Product && item->Product->IsPocket) {
            if (!pocketPriced)
                total += PackPrice(orders, item->Product, cart.GetPocketCount());
            pocketPriced = true;
            continue;
        }
        total += double(item->Quantity) * double(item->UnitPrice);
    }
    return total;
}

// The order interface's fees are summed in hundredths and divided at the end. With fees of 300 for
// group A and 500 for group B, partial delivery gives 8.0 however many items each group has;
// otherwise the larger one alone gives 5.0.
float GetBaseFees(const TCart& cart, IOrderInterface& orders, int32_t priceModelKind)
{
    if (cart.SequenceCount <= 0)
        return 0;
    QList<QByteArray> groups;
    double fees = 0;
    for (const TCartItemData* item : cart.Items()) {
        if (item->IsMarkedForRemoval())
            continue;
        const double fee = orders.GetBaseFee(priceModelKind, item->OrderSequenceKey);
        if (cart.PartialDelivery) {
            // Items of one sequence share a delivery, so only the first item with a given key adds
            // its fee.
            if (groups.contains(item->OrderSequenceKey))
                continue;
            groups.append(item->OrderSequenceKey);
            fees += fee;
        } else {
            fees = std::max(fees, fee);
        }
    }
    return float(fees / 100.0);
}

void CalculateComplexCoupon(const TCart& cart, const TWOCCoupon& coupon, const TWOCShippingCharges& shipping,
                            double& shippingFee, double& itemsTotal)
{
    cart.CalculateComplexCoupon(coupon.Article, coupon.Value, shipping.Article, shippingFee, itemsTotal);
}

bool HasSeveralOrderSequences(IOrderInterface& orders, TWOCOrder& order)
{
    // The feature test stands first, so without order sequences the order is not calculated at
    // all.
    return orders.GetProtocolFeatures().OrderSequences && orders.CalculateOrderSequences(order, false) > 1;
}

bool BuildSummary(TCart& cart, TProductItemList& catalogue, IOrderInterface& orders, TCartSummaryArray& rows,
                  uint8_t layout)
{
    // Must run before any row is made: the catalogue rows read OrderedCount and OrderedTotal from
    // the nodes.
    cart.FillOrderSummary(catalogue);
    rows.clear();
    // Stays true when no item is visited, as with an empty cart or an unknown layout.
    bool result = true;
    // A pocket node shows the pack price for all pocket pieces in the cart instead of its own
    // ordered total. Item stays null in these rows.
    const auto catalogueRow = [&](TProductItem* node, const QString& name) {
        TCartSummaryData row;
        row.Name = name;
        row.Quantity = node->OrderedCount;
        row.Total = node->IsPocket ? PackPrice(orders, node, cart.GetPocketCount()) : float(node->OrderedTotal);
        row.Product = node;
        rows.push_back(row);
    };
    const auto itemRow = [&](TCartItemData* item, const QString& name, const QByteArray& picture) {
        TCartSummaryData row;
        row.Name = name;
        row.Quantity = item->Quantity;
        row.Total = float(double(item->Quantity) * double(item->UnitPrice));
        row.Product = item->Product;
        row.Item = item;
        row.PictureFile = picture;
        rows.push_back(row);
    };
    const auto visit = [&](const TCartItemData* item) { result = !IsGroupLimitReached(item->Product, &cart); };
    const auto editKind = [](const TCartItemData* item) { return item->Product ? item->Product->EditKind : 0; };
    const auto levelOneName = [](const TCartItemData* item) {
        const TProductItem* one = LevelOne(item->Product);
        return one ? one->DisplayName : QString();
    };

    switch (layout) {
    case cslByKind:
        // Prints appear as one row per ordered child of a top-level group, with the count taken
        // from the node. The item loop below therefore skips prints, which would otherwise be
        // listed twice.
        for (int g = 0; g < catalogue.GetCount(); ++g) {
            TProductItem* group = catalogue.GetItem(g);
            if (!group->HasChildList())
                continue;
            for (int c = 0; c < group->Children->GetCount(); ++c) {
                TProductItem* child = group->Children->GetItem(c);
                if (child->OrderedCount > 0 && child->EditKind == ekPrints)
                    catalogueRow(child, child->DisplayName);
            }
        }
        for (TCartItemData* item : cart.Items()) {
            if (editKind(item) == ekPrints)
                continue;
            visit(item);
            itemRow(item, levelOneName(item), {});
        }
        break;
    case cslPerItem:
        for (TCartItemData* item : cart.Items()) {
            // Items of a kind not named here get no row and are not checked against their group's
            // limit either.
            switch (editKind(item)) {
            case ekPrints: {
                auto* print = dynamic_cast<TPrintCartItemData*>(item);
                visit(item);
                itemRow(item, item->Product->DisplayName, print ? PhotoFile(print->GetFirstPictureDef()) : QByteArray());
                break;
            }
            case ekProducts: {
                QByteArray picture;
                auto* product = dynamic_cast<TProductCartItemData*>(item);
                TPageDef* page = product ? product->GetFirstPage() : nullptr;
                // The row's picture is the first one of the first print on the first page. Each
                // step is tested because a page may have no prints and a print no pictures; the
                // row then has an empty picture file.
                if (page && page->PrintDefs.Count() > 0 && page->PrintDefs.GetItem(0)->PictureDefs.Count() > 0)
                    picture = PhotoFile(page->PrintDefs.GetItem(0)->PictureDefs.GetItem(0));
                visit(item);
                itemRow(item, levelOneName(item), picture);
                break;
            }
            case ekBooks:
                visit(item);
                itemRow(item, levelOneName(item), {});
                break;
            default:
                break;
            }
        }
        break;
    case cslBooksPerItem: {
        const std::vector<TCartItemData*> items = cart.Items();
        // The marks run parallel to the copied item list, so both must keep the same length and
        // order. Each book group walks all items, and the marks keep a book from being listed
        // again: with two book groups and three books, the first group lists all three and the
        // second none.
        cart.SummaryMarks.assign(items.size(), false);
        for (int g = 0; g < catalogue.GetCount(); ++g) {
            TProductItem* group = catalogue.GetItem(g);
            if (group->EditKind == ekBooks) {
                for (size_t i = 0; i < items.size(); ++i) {
                    TCartItemData* item = items[i];
                    if (cart.SummaryMarks[i] || !item->Product || !item->Product->IsPhotoBook())
                        continue;
                    const TProductItem* one = LevelOne(item->Product);
                    // Quantity 1 takes the singular name, 2 or more the plural.
                    const QString name =
                        !one ? QString() : (item->Quantity < 2 ? one->DisplayName : one->GetDisplayNamePlural());
                    visit(item);
                    itemRow(item, name, {});
                    cart.SummaryMarks[i] = true;
                }
            } else if (group->HasChildList() && group->OrderedCount > 0) {
                catalogueRow(group, group->OrderedCount < 2 ? group->DisplayName : group->GetDisplayNamePlural());
            }
        }
        break;
    }
    default:
        break;
    }
    return result;
}

void OpenSummaryItem(TCart& cart, const TCartSummaryData& row)
{
    cart.OpenCartItem(row.Item, row.Product);
}

void BuildCartSummary(const TWOCApp& app, TCartSummaryArray& rows)
{
    // Cleared before the test, so a missing cart, catalogue or order interface leaves an empty
    // list and not the rows of an earlier call.
    rows.clear();
    if (app.Cart && app.Products && app.OrderInterface)
        BuildSummary(*app.Cart, *app.Products, *app.OrderInterface, rows, cslByKind);
}

} // namespace woc
