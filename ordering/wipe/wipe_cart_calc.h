#pragma once
// What one WIPE cart calculation counts of the cart: the summed quantity per shop product, the
// first product of each product class met, and per class the pieces and the order value.
//
// Made for one calculation on the calculating thread and dropped after it.

#include "ordering/wipe/wipe_containers.h"

#include <QByteArray>
#include <QMap>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TCartItemData;
class TWIPEXchgArticle;
struct TWOCOrder;

// The WIPE article of a cart item's product; none when it has none.
const TWIPEXchgArticle* WIPEArticleOfItem(const TCartItemData* item);

class TWIPECartCalcHelper {
public:
    // Walks the cart's items in order. Items whose product has no shop product are left out.
    explicit TWIPECartCalcHelper(const TWOCOrder& order);

    // "priceModel_class_product".
    static QByteArray ProductKey(const wipe::TProduct& product);
    // The summed quantity of the product over the cart; 0 when absent.
    int32_t QuantityOf(const wipe::TProduct& product) const;
    int32_t DistinctProducts() const { return static_cast<int32_t>(Quantities.size()); }
    // The first product of each class, in the order of the class ids compared as text ignoring
    // case ("10" before "9").
    std::vector<std::shared_ptr<wipe::TProduct>> GetClassProducts() const;
    // Per class product, in the same order: the pieces and the value (quantity x unit price) of
    // the cart items of that class.
    void GetClassTotals(const TWOCOrder& order, std::vector<int32_t>& quantities, std::vector<double>& amounts) const;

    // Keys lower-cased: the maps' order is the order of the texts ignoring case.
    QMap<QByteArray, int32_t> Quantities;
    QMap<QByteArray, std::shared_ptr<wipe::TProduct>> ClassProducts;
    int32_t FirstClassID = 0;
};

} // namespace woc
