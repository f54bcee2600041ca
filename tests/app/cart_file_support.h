/*
 * Two raw XML texts, a catalogue and its article list, form one data set, and small helpers turn
 * them into something a test can load. A test first creates a TPagesInstalled, then calls
 * KindsCatalogue with a folder of its own and reads the result; the object has to outlive the
 * reading, because its destructor takes the page services away again. The article list refers to
 * the catalogue by dotted ids, so the two texts have to be changed together. WriteJpeg adds real
 * picture files for items that need one.
 */
#pragma once
// A catalogue with every kind of cart item for the cart and item-kind tests: prints, designed
// products with one and two template pages, a DVD show, a photo book family with two page
// ranges, and a prints group offering an image DVD. The product model's page services are
// installed before the catalogue is read, so products carry their template pages.

#include "app/cart/managed_cart_items.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "cart_support.h"

#include <QDir>
#include <QImage>

namespace woc::test {

// The red and the blue card differ in their picture frame, 60 x 90 against 50 x 80, so a test can
// tell whose template pages an item took. A card's two halves are 74 wide and centred at 37 and
// 111, which fills the 148 of the sheet. Show and Other name the same document class in different
// letter case. BOOKFOLDER is a placeholder that KindsCatalogue fills in.
inline const QByteArray kKindsCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15"/>
    <product id="13" dispname="13 x 18"/>
    <product id="DVD" dispname="Picture DVD" cart_item_class="TImageDVDCartItemData"/>
  </group>
  <group id="Posters" edit="prints" dispname="Posters">
    <subgroup name="Format" defchild="A2"/>
    <product id="A2" dispname="A2 poster"/>
  </group>
  <group id="Products" edit="products" dispname="Products">
    <subgroup name="Kind" defchild="Mug"/>
    <product id="Mug" dispname="Mug">
      <conf pages="1" client_h_size="200" client_v_size="90">
        <print_def client_h_center="100" client_v_center="45" client_h_size="200" client_v_size="90">
          <picture_def client_h_center="100" client_v_center="45" client_h_size="180" client_v_size="80"/>
        </print_def>
      </conf>
    </product>
    <product id="Card" dispname="Card">
      <subgroup name="Colour" defchild="Red"/>
      <item id="Red" dispname="Red card">
        <conf pages="2" client_h_size="148" client_v_size="105">
          <print_def client_h_center="37" client_v_center="52" client_h_size="74" client_v_size="105">
            <picture_def client_h_center="37" client_v_center="52" client_h_size="60" client_v_size="90"/>
          </print_def>
          <print_def client_h_center="111" client_v_center="52" client_h_size="74" client_v_size="105">
            <picture_def client_h_center="37" client_v_center="52" client_h_size="60" client_v_size="90"/>
          </print_def>
        </conf>
      </item>
      <item id="Blue" dispname="Blue card">
        <conf pages="2" client_h_size="148" client_v_size="105">
          <print_def client_h_center="37" client_v_center="52" client_h_size="74" client_v_size="105">
            <picture_def client_h_center="37" client_v_center="52" client_h_size="50" client_v_size="80"/>
          </print_def>
          <print_def client_h_center="111" client_v_center="52" client_h_size="74" client_v_size="105">
            <picture_def client_h_center="37" client_v_center="52" client_h_size="50" client_v_size="80"/>
          </print_def>
        </conf>
      </item>
    </product>
    <product id="Show" dispname="DVD show" document_class="TDVDShowDocument"/>
    <product id="Other" dispname="Other show" document_class="tdvdshowdocument"/>
  </group>
  <group id="Books" edit="books" dispname="Photo books">
    <subgroup name="Format" defchild="Square"/>
    <product id="Square" dispname="Square book" resfolder="BOOKFOLDER">
      <subgroup name="Pages" defchild="P24"/>
      <item id="P24" dispname="24-40 pages"/>
      <item id="P42" dispname="42-60 pages"/>
    </product>
  </group>
</productsdef>)";

// An id is group.product, or group.product.item for the book's page ranges. The card has one entry
// for both colours. The ranges 24 to 40 and 42 to 60 leave 41 pages uncovered. The DVD and show
// entries carry no size.
inline const QByteArray kKindsArticles = R"(<xchgdef>
  <xchg id="Prints.10" type="xtci" width_mm="152" height_mm="102" dots_per_mm="12"/>
  <xchg id="Prints.13" type="xtci" width_mm="178" height_mm="127" dots_per_mm="12"/>
  <xchg id="Prints.DVD" type="xtci"/>
  <xchg id="Posters.A2" type="xtci" width_mm="594" height_mm="420"/>
  <xchg id="Products.Mug" type="xtci" width_mm="200" height_mm="90"/>
  <xchg id="Products.Card" type="xtci" width_mm="148" height_mm="105"/>
  <xchg id="Products.Show" type="xtci"/>
  <xchg id="Products.Other" type="xtci"/>
  <xchg id="Books.Square.P24" type="xtci" min_pages="24" max_pages="40"/>
  <xchg id="Books.Square.P42" type="xtci" min_pages="42" max_pages="60"/>
</xchgdef>)";

inline QByteArray KindsCatalogue(const QString& bookFolder)
{
    // The replacement works on a copy, so the shared constant keeps its placeholder for the next
    // test. The path enters the attribute unescaped and must therefore hold no character that XML
    // reserves there.
    return QByteArray(kKindsCatalogue).replace("BOOKFOLDER", bookFolder.toUtf8());
}

// Makes the page services available before a catalogue is read.
struct TPagesInstalled {
    TPagesInstalled()
    {
        InstallModelCataloguePages();
        RegisterBuiltInManagedCartItemClasses();
    }
    // Only the page services are taken back here; the item class registration made by the
    // constructor is left in place.
    ~TPagesInstalled() { SetCataloguePages(nullptr); }
};

inline QString WriteJpeg(const QString& file, int width = 60, int height = 40, Qt::GlobalColor colour = Qt::red)
{
    // RGB32 has no alpha channel, as JPEG has none. The file name is handed back so that a call
    // can stand directly where a path is wanted.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(file, "JPG");
    return file;
}

} // namespace woc::test
