/*
 * Writes a small catalogue into a temporary metadata folder, reads it back with the product
 * reader, joins hand-made article data to it and installs the result, with a new cart, in the
 * application object. Tests then look products up by full id and build photo prints from them,
 * either loose or handed to the cart. The application is held by reference and must outlive the
 * fixture object, whose destructor takes the cart, the products and the folder setting away again.
 */
#pragma once
// A small prints catalogue for the prints wizard and the item frame: one group with a fixed 2:3
// format ("10", 150 x 100 mm), a fixed 3:4 format ("Four", 133 x 100 mm) and a format of variable
// length ("Pano", 100 mm high, 150 to 300 mm long), a format without sizes ("Odd", side ratio 0)
// that only some tests attach, and a second group; prints of 4000 x 3000 and 400 x 300 photos.

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/woc_app.h"
#include "imaging/server/meta_data_source.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace woc::test {

inline const QByteArray kWizardCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Print" dispname_pl="Prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15"/>
    <product id="Four" dispname="10 x 13"/>
    <product id="Pano" dispname="Panorama"/>
  </group>
  <group id="Matte" edit="prints" dispname="Matte print" dispname_pl="Matte prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15 matte"/>
  </group>
</productsdef>)";

// Lacks the Matte group, so a test that needs Matte.10 has to use the default catalogue.
inline const QByteArray kWizardCatalogueWithOdd = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Print" dispname_pl="Prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15"/>
    <product id="Four" dispname="10 x 13"/>
    <product id="Pano" dispname="Panorama"/>
    <product id="Odd" dispname="Odd"/>
  </group>
</productsdef>)";

class TWizardCatalogue {
public:
    explicit TWizardCatalogue(TWOCApp& app, const QByteArray& catalogue = kWizardCatalogue) : m_app(app)
    {
        EXPECT_TRUE(m_dir.isValid());
        SetMetaDataFolder(m_dir.path());
        const QString file = m_dir.filePath(QStringLiteral("Products.dat"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(catalogue) == catalogue.size());
        // Closing flushes the buffered bytes; the reader goes by the path and could otherwise find
        // the file short or empty.
        out.close();
        auto list = ReadProductsXML(file);
        // The articles are the same for both catalogues, so some have no product: Prints.Odd in
        // the default one, Matte.10 in the other. They must all be listed before AttachXchgData
        // runs.
        Article("Prints.10", 150, 100, 0, 0);
        Article("Prints.Four", 133, 100, 0, 0);
        Article("Prints.Pano", 200, 100, 150, 300);
        Article("Prints.Odd", 0, 0, 0, 0);
        Article("Matte.10", 150, 100, 0, 0);
        AttachXchgData(*list, m_articles);
        m_app.Products = TOwnedPtr<TProductItemList>(list.release(), [](TProductItemList* l) { delete l; });
        m_app.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
    }
    ~TWizardCatalogue()
    {
        // Prints in the cart were given raw pointers into the product list, so the cart goes
        // first. The temporary folder is a member and is removed only after this body, when the
        // metadata source no longer points to it.
        m_app.Cart.reset();
        m_app.Products.reset();
        FreeMetaDataSource();
        SetMetaDataFolder(QString());
    }

    TProductItem* Find(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        // A miss is recorded as a failure but does not end the test; the pointer starts as null
        // for that case. The product still belongs to the list.
        EXPECT_TRUE(m_app.Products->FindByFullId(id, product)) << id.constData();
        return product;
    }

    // A print of a photo of the size, laid out with the fitting.
    std::unique_ptr<TPrintCartItemData> MakePrint(const QByteArray& product, int pixelWidth, int pixelHeight,
                                                  TPrintFittingOption fitting = pfoCut,
                                                  const QString& file = QStringLiteral("/photos/a.jpg"))
    {
        auto item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(Find(product));
        item->Quantity = 1;
        TPhotoDef& photo = *item->GetFirstPictureDef()->Photo;
        photo.File = file;
        photo.PixelWidth = pixelWidth;
        photo.PixelHeight = pixelHeight;
        photo.Valid = true;
        // Comes last, when the item already has its product and the photo's pixel size.
        item->SetFittingKeepProduct(fitting);
        return item;
    }

    // The print, added to the cart; the cart owns it.
    TPrintCartItemData* AddPrint(const QByteArray& product, int pixelWidth, int pixelHeight,
                                 TPrintFittingOption fitting = pfoCut,
                                 const QString& file = QStringLiteral("/photos/a.jpg"))
    {
        std::unique_ptr<TCartItemData> item = MakePrint(product, pixelWidth, pixelHeight, fitting, file);
        // Taken before AddItem, because the cart takes the print over and item may be empty
        // afterwards.
        auto* print = static_cast<TPrintCartItemData*>(item.get());
        m_app.Cart->AddItem(item, true);
        return print;
    }

private:
    void Article(const QByteArray& id, float width, float height, float rangeMin, float rangeMax)
    {
        auto article = std::make_shared<TXchg>();
        article->Id = id;
        article->GroupId = TXchg::GroupIdOf(id);
        article->Width = width;
        article->Height = height;
        article->WidthRangeMin = rangeMin;
        article->WidthRangeMax = rangeMax;
        // At 12 dots per millimetre a print of 150 x 100 mm measures 1800 x 1200 dots.
        article->DotsPerMM = 12;
        m_articles.push_back(article);
    }

    TWOCApp& m_app;
    QTemporaryDir m_dir;
    TXchgList m_articles;
};

} // namespace woc::test
