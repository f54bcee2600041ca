#pragma once
// The catalogue's order limits as the quantity fields of the product and prints pages meet them:
// a minimum count of a product group (`mincount`) and a maximum number of pieces of a product
// (`maxproducts`), both inherited down the catalogue, checked against what the cart already
// orders; the key filter of those fields; the group limit of the cart summary.
//
// Main thread: the checks read the application's cart and catalogue and ask through its dialogs.

#include <QChar>

#include <cstdint>

namespace woc {

class TProductItem;
class TCart;

// Fills the catalogue's order summary and checks `quantity` of `product` against the minimum of
// `minimumProduct` (when given) and the maximum of `product`. A quantity that breaks a limit is
// changed: to `replacement` when that is not 0, else to the limit (for the maximum: what is left
// of it beside the rest of the cart). Every hit sends message 1146 to the main window and, unless
// `silent`, tells the customer. True when the quantity passed unchanged; 0 becomes 1.
bool CheckOrderQuantity(int32_t& quantity, TProductItem* product, bool countOneMore, int32_t replacement, bool silent,
                        TProductItem* minimumProduct);
// At or above the maximum length any key but backspace (8) becomes 0, which the field ignores.
// `currentLength` is the text's length less the selected part (typing replaces a selection).
void RejectKeyAtMaxLength(QChar& key, int32_t maxLength, int32_t currentLength);
// The node without parent above the product (the product itself when it has none).
TProductItem* GetTopAncestor(TProductItem* product);
// The summed quantity of all items of the cart (the program's when none is given) has reached the
// maximum of the product's top-level group; a maximum not above 0 is none.
bool IsGroupLimitReached(TProductItem* product, const TCart* cart = nullptr);

} // namespace woc
