// The product catalogue "Products.dat" in any stored form: the tree with its inheritance, the
// construction devices, then the queries the program runs on it and the pruning by articles.
#include "fuzz/fuzz_target.h"

#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "foundation/xml/xml_doc.h"


#include <exception>
#include <functional>

WOC_FUZZ_TARGET(products_catalogue)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    try {
        std::unique_ptr<woc::TProductItemList> catalogue =
            woc::ReadProductsDocument(*document, QStringLiteral("Products.dat"));
        // Every product answers its lookups and inherited values; every second one gets an article.
        woc::TXchgList articles;
        int count = 0;
        std::function<void(woc::TProductItemList&)> walk = [&](woc::TProductItemList& list) {
            for (int i = 0; i < list.GetCount(); ++i) {
                woc::TProductItem* product = list.GetItem(i);
                woc::TProductItem* found = nullptr;
                catalogue->FindByFullIdWithFallback(product->GetFullId() + ".x", found);
                (void)product->GetFirstLeafProduct();
                (void)product->GetViewColor();
                (void)product->GetExtOptions();
                (void)product->CollectOptions();
                (void)product->GetPaperTypes();
                (void)woc::GetBookPageRange(*product);
                if (++count % 2 == 0) {
                    auto article = std::make_unique<woc::TXchg>();
                    article->Id = product->GetFullId();
                    articles.push_back(std::move(article));
                }
                if (product->Children)
                    walk(*product->Children);
            }
        };
        walk(*catalogue);
        woc::AttachXchgData(*catalogue, articles);
    } catch (const std::exception&) {
        // refused catalogues, parse errors, missing masters: all documented errors
    }
    return 0;
}
