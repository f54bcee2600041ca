/*
 * Fills an exchange article in two stages: from its XML element, then from a shop model product
 * whose id and abstract name overwrite what the XML gave. Setter and getter reach the product
 * pointer through one lock shared by all articles.
 */
#include "ordering/wipe/wipe_xchg_article.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <mutex>

namespace woc {

namespace {

constexpr int32_t kMissingProductIDCode = 102;
constexpr int32_t kMissingProductIDCategory = 3;

// Guards the articles' product pointers (one lock for all: a join is rare and quick).
std::mutex& ArticleProductLock()
{
    // Built on first use, which the language makes thread-safe.
    static std::mutex lock;
    return lock;
}

// The element's own text as an integer; raises EConvertError for text that is none.
int32_t ChildInteger(const TXMLNode& child) { return StrToInt32(child.NodeValue()); }

} // namespace

void TWIPEXchgArticle::LoadFromXml(const TXMLNode& element)
{
    TXchg::LoadFromXml(element);

    const TXMLNode productID = element.FindChild("product_id");
    if (productID.IsNull())
        throw EAppException(kMissingProductIDCode, kMissingProductIDCategory,
                            QStringLiteral("\"product_id\" not defined for xchg"));
    ProductID = ChildInteger(productID);

    // The CD article id is optional: an unreadable one is no reason to drop the article.
    CDArticleID.clear();
    // The id was cleared beforehand, so a failed read leaves it empty rather than holding an
    // earlier value.
    try {
        CDArticleID = WideToUtf8(GetNodeValueWDef(element.FindChild("cd_article_id"), {}));
    } catch (const std::exception&) {
    }

    WidthRangeMax = static_cast<float>(GetAttrFloatDef(element, "width_range_max_mm", 0));
    SpineWidth = GetAttrFloatDef(element, "spine_width", 0);
    const TXMLNode spineFont = element.FindChild("max_spine_font_height");
    // A missing element gives 0, but one whose text is no integer raises.
    MaxSpineFontHeight = spineFont.IsNull() ? 0 : ChildInteger(spineFont);

    const TXMLNode params = element.FindChild("params");
    // With several matching children the last one sets the range; with none, both limits stay as
    // they were.
    for (TXMLNode child = params.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.IsElement() || child.NodeName().compare("book_pages", Qt::CaseInsensitive) != 0)
            continue;
        MinBookPages = GetAttrIntDef(child, "min", 0);
        MaxBookPages = GetAttrIntDef(child, "max", 0);
    }
}

void TWIPEXchgArticle::SetProduct(std::shared_ptr<wipe::TProduct> product)
{
    // Checked before the first assignment, so a missing product leaves the article unchanged.
    if (!product)
        throw EWOCException::CreateCode(kErrorIncompleteProduct, "TWXA.SP", "Produktdaten sind fehlerhaft");
    ProductID = product->productID;
    CDArticleID = product->abstractName;
    Width = static_cast<float>(product->printWidth);
    Height = static_cast<float>(product->printHeight);
    DotsPerMM = static_cast<float>(product->printDotsPerMM);
    DeliveryPeriod = product->deliveryPeriod;
    // The move comes last because it empties the parameter that the lines above read.
    std::lock_guard guard(ArticleProductLock());
    Product = std::move(product);
}

std::shared_ptr<wipe::TProduct> TWIPEXchgArticle::GetProduct() const
{
    // The returned copy is made under the lock and keeps its product alive even if SetProduct
    // swaps in another.
    std::lock_guard guard(ArticleProductLock());
    return Product;
}

} // namespace woc
