/*
 * Checks a wanted quantity against catalogue limits, filters keys in quantity fields and tests a
 * group's limit against the cart total. CheckOrderQuantity fills the order summary first, applies
 * the minimum and then the maximum, so a quantity raised to the minimum still has to pass the
 * maximum. A limit counts only when it is above 0 and, in that check, when the catalogue finds the
 * product by its full id.
 */
#include "app/cart/quantity_limits.h"

#include "app/cart/cart.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"

#include <algorithm>

namespace woc {

namespace {

// A translation that breaks the format shows the text as it is rather than failing the check.
QString FormatLimit(const char* text, const QString& name, int32_t count)
{
    const QString format = TranslateText(text);
    try {
        return FormatWide(format, {name, count});
    } catch (const std::exception&) {
        return format;
    }
}

bool IsInCatalogue(const TWOCApp& app, const TProductItem* product)
{
    // Only the result of the search matters; the node found may be another object with the same
    // full id.
    TProductItem* found = nullptr;
    return app.Products && app.Products->FindByFullId(product->GetFullId(), found);
}

// The product's subgroup name; a product without one (a leaf) takes its top-level group's, so
// that the message never names nothing.
QString NameOf(const TProductItem& product)
{
    if (product.SubgroupName.isEmpty() && product.Root)
        return product.Root->SubgroupName;
    return product.SubgroupName;
}

void NotifyLimit(TWOCApp& app)
{
    SendWOCMessage(app.MainWindowHandle, kQuantityLimitMessage);
}

} // namespace

bool CheckOrderQuantity(int32_t& quantity, TProductItem* product, bool countOneMore, int32_t replacement, bool silent,
                        TProductItem* minimumProduct)
{
    // Kept for the comparison at the end: a 0 that becomes 1 therefore also returns false.
    const int32_t given = quantity;
    TWOCApp* app = GetWOCApp();
    if (!app || !product)
        return true;
    // The summary has to be filled before OrderedCount is read for the maximum further down.
    if (app->Cart && app->Products)
        app->Cart->FillOrderSummary(*app->Products);

    if (minimumProduct) {
        const int32_t minimum = minimumProduct->GetMinCount();
        if (minimum > 0 && IsInCatalogue(*app, minimumProduct)) {
            if (quantity < minimum) {
                NotifyLimit(*app);
                if (!silent) {
                    app->ShowMessageDialogW(
                        FormatLimit("For %s there have to be ordered %d at least.", NameOf(*minimumProduct), minimum),
                                            mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 275, 300);
                }
                // A replacement ends the check here, so it is not compared with the maximum.
                if (replacement != 0) {
                    quantity = replacement;
                    return false;
                }
                quantity = std::max(minimum, 0);
            } else if (quantity == 0) {
                quantity = 1;
            }
        }
    }

    const int32_t maximum = product->GetMaxProducts();
    if (maximum > 0 && IsInCatalogue(*app, product)) {
        const int32_t ordered = product->OrderedCount;
        const int32_t counted = countOneMore ? ordered + 1 : ordered;
        if (maximum < counted || maximum < quantity || maximum < ordered) {
            NotifyLimit(*app);
            if (!silent)
                app->ShowMessageDialog(WideToUtf8(FormatLimit("With %s you can order a maximum of %d pieces. ",
                                                              NameOf(*product), maximum)),
                                       mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 275, 300);
            if (replacement != 0) {
                quantity = replacement;
                return false;
            }
            // What the rest of the cart leaves free: with maximum 10, ordered 12 and quantity 5
            // the rest is 7, so 3 remain. A rest above the maximum gives 0, not a negative count.
            quantity = std::max(maximum - (ordered - quantity), 0);
        } else if (quantity == 0) {
            quantity = 1;
        }
    } else if (quantity == 0) {
        quantity = 1;
    }
    return quantity == given;
}

void RejectKeyAtMaxLength(QChar& key, int32_t maxLength, int32_t currentLength)
{
    // With maxLength 3 and three characters, one of them selected, currentLength is 2 and the key
    // passes.
    if (currentLength >= maxLength && key != QChar(8))
        key = QChar(0);
}

TProductItem* GetTopAncestor(TProductItem* product)
{
    TProductItem* node = product;
    while (node && node->Parent)
        node = node->Parent;
    return node;
}

bool IsGroupLimitReached(TProductItem* product, const TCart* cart)
{
    // A null product has no top node, which counts as no limit.
    const TProductItem* top = GetTopAncestor(product);
    const int32_t maximum = top ? top->GetMaxProducts() : 0;
    if (maximum <= 0)
        return false;
    if (!cart) {
        const TWOCApp* app = GetWOCApp();
        cart = app ? app->Cart.get() : nullptr;
    }
    // Reaching the maximum exactly is enough, and the total covers the whole cart, not just this
    // group's items.
    return cart && cart->GetTotalQuantity() >= maximum;
}

} // namespace woc
