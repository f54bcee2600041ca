// The cart file (".psc"): the frame, every item reader chosen by the catalogue's groups and the
// item classes, the older item forms, the stored picture folder name, and the file's deletion.
// Files named by the input are not opened: `filename` attributes are dropped before loading.
#include "fuzz/fuzz_target.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>

#include <exception>
#include <functional>

namespace {

const char kCatalogue[] = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints"><subgroup defchild="10"/><product id="10"/>
    <product id="DVD" cart_item_class="TImageDVDCartItemData"/></group>
  <group id="Products" edit="products"><subgroup defchild="Mug"/>
    <product id="Mug"><conf pages="1" client_h_size="200" client_v_size="90">
      <print_def client_h_size="200" client_v_size="90"><picture_def client_h_size="180" client_v_size="80"/></print_def>
    </conf></product></group>
  <group id="Books" edit="books"><subgroup defchild="A4"/><product id="A4"/></group>
</productsdef>)";

void DropFileNames(woc::TXMLNode node)
{
    node.RemoveAttribute("filename");
    for (int i = 0; i < node.ChildCount(); ++i) {
        if (node.Child(i).IsElement())
            DropFileNames(node.Child(i));
    }
}

} // namespace

WOC_FUZZ_TARGET(cart_file)
{
    woc::fuzz::EnsureFuzzEnvironment();
    // The page services first: the catalogue's documents go back to them when the application
    // object, which lives for the process as the program's does, is freed at the end.
    static const bool installed = [] {
        woc::InstallModelCataloguePages();
        woc::RegisterBuiltInManagedCartItemClasses();
        return true;
    }();
    Q_UNUSED(installed);
    static woc::TWOCApp application;
    static woc::TWOCApp* app = [] {
        auto document = woc::TXMLDocument::Parse(kCatalogue);
        application.Products = woc::TOwnedPtr<woc::TProductItemList>(
            woc::ReadProductsDocument(*document, QStringLiteral("Products.dat")).release(),
            [](woc::TProductItemList* list) { std::unique_ptr<woc::TProductItemList> owned(list); });
        return &application;
    }();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    DropFileNames(document->DocumentElement());
    const QString folder = woc::fuzz::ScratchFolder() + QStringLiteral("/carts");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/cart.psc");
    try {
        woc::SaveXMLDocument(*document, file, false, false, false);
        woc::TCart cart(nullptr, 1, 0, false);
        cart.FixedItems = woc::CreateFixedItemList(*app->Products, nullptr);
        QString message;
        cart.Load(file, *app->Products, true, message);
        cart.Save(true, woc::csfCount, 0);
        cart.DeleteCartFiles(false);
    } catch (const std::exception&) {
        // unreadable files and refused items: documented errors
    }
    return 0;
}
