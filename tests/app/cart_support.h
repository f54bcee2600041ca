/*
 * Builds a working application object from two XML texts and replaces its message dialogs by a
 * script. The constructor sets the process-wide settings first, then sends the catalogue through a
 * file in a temporary folder, loads the articles and attaches them to the products. From then on,
 * code under test that opens a dialog is recorded in Asked and gets the next entry of Answers. The
 * destructor undoes the metadata setup while the temporary folder still exists.
 */
#pragma once
// Shared pieces of the cart tests: an application object with a small catalogue of prints,
// books, calendars and a product with a minimum count, articles attached, and a scripted
// message dialog that records what it was asked.

#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "catalogue_support.h"
#include "common/scripted_dialogs.h"
#include "foundation/files/install_config.h"
#include "imaging/server/meta_data_source.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace woc::test {

// Product ids repeat between groups, such as 10 in Prints and Matte, so a lookup needs the full
// id, for example "Matte.10".
inline const QByteArray kCartCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15"/>
    <product id="13" dispname="13 x 18"/>
    <product id="9" dispname="9 x 13"/>
    <product id="Square" dispname="Square"/>
    <product id="Pano" dispname="Panorama"/>
    <product id="Four" dispname="4:3"/>
  </group>
  <group id="Matte" edit="prints" dispname="Matte prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15 matte"/>
    <product id="13" dispname="13 x 18 matte"/>
  </group>
  <group id="Books" edit="books" dispname="Photo books">
    <subgroup name="Format" defchild="A4"/>
    <product id="A4" dispname="A4 book"/>
  </group>
  <group id="Calendars" dispname="Calendars" document_class="TCalendarDocument">
    <subgroup name="Format" defchild="Wall"/>
    <product id="Wall" dispname="Wall calendar" document_class="TCalendarDocument"/>
  </group>
  <group id="Cards" dispname="Cards" mincount="10">
    <subgroup name="Format" defchild="Folded"/>
    <product id="Folded" dispname="Folded card"/>
  </group>
</productsdef>)";

// Each id must match a full path in the catalogue above. The panorama is the only article with a
// range of widths, 150 to 300 around its 200.
inline const QByteArray kCartArticles = R"(<xchgdef>
  <xchg id="Prints.10" type="xtci" width_mm="152" height_mm="102" dots_per_mm="12"/>
  <xchg id="Prints.13" type="xtci" width_mm="178" height_mm="127" dots_per_mm="12"/>
  <xchg id="Prints.9" type="xtci" width_mm="127" height_mm="89" dots_per_mm="12"/>
  <xchg id="Prints.Square" type="xtci" width_mm="100" height_mm="100" dots_per_mm="12"/>
  <xchg id="Prints.Pano" type="xtci" width_mm="200" width_range_min_mm="150" width_range_max_mm="300" height_mm="100"/>
  <xchg id="Prints.Four" type="xtci" width_mm="133" height_mm="100" dots_per_mm="12"/>
  <xchg id="Matte.10" type="xtci" width_mm="152" height_mm="102"/>
  <xchg id="Matte.13" type="xtci" width_mm="178" height_mm="127"/>
  <xchg id="Books.A4" type="xtci" width_mm="297" height_mm="210" min_pages="24" max_pages="60"/>
  <xchg id="Calendars.Wall" type="xtci" width_mm="297" height_mm="420"/>
  <xchg id="Cards.Folded" type="xtci" width_mm="148" height_mm="105"/>
</xchgdef>)";

// An application object with the cart catalogue and a scripted dialog.
class TCartTestApp {
public:
    // A test that passes its own catalogue should pass matching articles too, as the default ones
    // name the products of the default catalogue.
    explicit TCartTestApp(const QByteArray& catalogue = kCartCatalogue, const QByteArray& articles = kCartArticles)
    {
        // EXPECT and not ASSERT, because the fatal form returns from the function and can't be
        // used in a constructor.
        EXPECT_TRUE(m_dir.isValid());
        // Documents and carts are written protected, as the program writes them.
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Cart test words"));
        // Keeps the metadata files in the temporary folder, away from any real ones.
        SetMetaDataFolder(m_dir.path());
        const QString file = m_dir.filePath(QStringLiteral("Products.dat"));
        EXPECT_TRUE(WriteText(file, catalogue));
        auto list = ReadProductsXML(file);
        auto document = TXMLDocument::Parse(articles);
        const TXMLNode root = document->DocumentElement();
        for (int i = 0; i < root.ChildCount(); ++i) {
            auto article = std::make_unique<TTestXchg>();
            article->LoadFromXml(root.Child(i));
            // The articles are kept in m_articles for as long as this object lives.
            m_articles.push_back(std::move(article));
        }
        AttachXchgData(*list, m_articles);
        // Ownership passes to the application together with a deleter. The release() keeps the
        // local pointer from deleting the list as well.
        App.Products = TOwnedPtr<TProductItemList>(list.release(), [](TProductItemList* l) { delete l; });
        App.AppTitle = "Demo Lab";
        App.LanguageISO = "en";
        // The callback holds this, so the object must stay at its address while App can still open
        // dialogs.
        App.DialogCallbackW = [this](const QString& text, const TMessageDialogParams& params) {
            Asked.push_back({text, params});
            // With no answer left the dialog returns 0 at once, so an unplanned question can't
            // block the test and still shows up in Asked.
            if (Answers.empty())
                return 0;
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
        // Byte texts are read as UTF-8 and passed to the callback above, so both kinds of dialog
        // share one record and one queue of answers.
        App.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams& params) {
            return App.DialogCallbackW(QString::fromUtf8(text), params);
        };
    }

    // Photos read their sizes through the process-wide metadata database, which saves when it
    // goes: before the program's statics do.
    ~TCartTestApp()
    {
        // Must come before the folder is reset, because the database saves when it is freed and
        // still needs its path. The temporary folder itself is removed only after this body, when
        // the members are destroyed.
        FreeMetaDataSource();
        SetMetaDataFolder(QString());
    }

    // An unknown id marks the test as failed but does not stop it, and the caller may get null.
    TProductItem* Find(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(App.Products->FindByFullId(id, product)) << id.constData();
        return product;
    }

    // Declared before App, so it is in place before any article is loaded and is destroyed after
    // App.
    TTestXchgRegistration Registration;
    TWOCApp App;
    // Used up from the front, one per dialog; assigning a new list also discards answers that were
    // not used.
    std::deque<int> Answers;
    std::vector<TAskedDialog> Asked;

private:
    QTemporaryDir m_dir;
    TXchgList m_articles;
};

} // namespace woc::test
