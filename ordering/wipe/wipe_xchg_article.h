#pragma once
// The WIPE exchange articles: the article of a catalogue product ("xchg" elements of type
// "wipe" in XChg.dat), joined to a product of the shop model once that is known, and the
// article that stands for one shipping fee of the shop model.
//
// Main thread (made while the exchange settings are read, joined when the shop model arrives).

#include "app/catalogue/xchg.h"
#include "ordering/wipe/wipe_containers.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

// The exchange article type WIPE articles are registered under.
inline constexpr char kWIPEXchgType[] = "wipe";

// Tells the products of the shop model apart in the cart calculation.
struct TWIPEProductIdentifier {
    QByteArray PriceModelID;
    int32_t ProductClassID = 0;
    int32_t ProductID = 0;

    bool operator==(const TWIPEProductIdentifier&) const = default;
};

class TWIPEXchgArticle : public TXchg {
public:
    // Reads the base attributes, then the children "product_id" (required: EAppException code
    // 102, category 3), "cd_article_id" and "max_spine_font_height", the attributes
    // "width_range_max_mm" and "spine_width", and the page range of "params/book_pages".
    void LoadFromXml(const TXMLNode& element) override;
    // Joins the article to a product of the shop model and takes its id, abstract name (as CD
    // article id), print size, resolution and delivery period. No product raises
    // EWOCException 217 "Produktdaten sind fehlerhaft" tagged "TWXA.SP".
    void SetProduct(std::shared_ptr<wipe::TProduct> product);
    // The joined product, read under the articles' lock: the cart calculation may move an
    // article to another product on a worker thread while a page reads its prices.
    std::shared_ptr<wipe::TProduct> GetProduct() const;

    int32_t ProductID = 0;
    // The joined product. Shared rather than borrowed: an article outlives a shop model that a
    // newer one replaced until it is joined again.
    std::shared_ptr<wipe::TProduct> Product;
    QByteArray CDArticleID;
};

// Not owned: the order interface owns the articles.
using TWIPEXchgArticleList = std::vector<TWIPEXchgArticle*>;

// The article of a shipping charges record: one shipping fee of the shop model.
class TWIPEXchgShippingFee : public TXchg {
public:
    std::shared_ptr<wipe::TShippingFee> ShippingFee;
};

} // namespace woc
