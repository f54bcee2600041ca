/*
 * Swaps the application's catalogue while keeping the process-wide price source in step: it is
 * detached, the catalogue replaced, then attached again. Without a catalogue no price source stays
 * installed.
 */
#include "app/catalogue/app_catalogue.h"

#include "app/catalogue/catalogue_price_source.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"

#include <QDir>

namespace woc {

TCataloguePriceSource& GetCataloguePriceSource()
{
    static TCataloguePriceSource source;
    return source;
}

void SetAppCatalogue(TWOCApp& app, std::unique_ptr<TProductItemList> catalogue)
{
    // The price texts must not see the old catalogue while it is freed.
    GetCataloguePriceSource().SetCatalogue(nullptr);
    app.Products = TOwnedPtr<TProductItemList>(catalogue.release(), [](TProductItemList* list) { delete list; });
    GetCataloguePriceSource().SetCatalogue(app.Products.get());
    SetPriceSource(app.Products ? &GetCataloguePriceSource() : nullptr);
}

void ReadAppCatalogue(TWOCApp& app)
{
    // The file is read before SetAppCatalogue starts, so an exception while reading changes
    // nothing.
    SetAppCatalogue(app, ReadProductsXML(QDir(app.DataFolder).filePath(QStringLiteral("Products.dat"))));
}

} // namespace woc
