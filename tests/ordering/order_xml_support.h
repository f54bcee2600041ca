/*
 * Gives order tests a complete application object that needs no real rendering and no disc
 * hardware. The TOrderTestApp constructor installs process-wide hooks, writes the catalogue into
 * its temporary folder, reads it back and attaches the articles; its destructor unhooks the
 * callbacks, so two instances must not be alive at once. Its helpers then build cart items from
 * that catalogue, filling them with copies of the fixture picture, and MakeOrder joins a cart to a
 * customer and an output folder. While an order runs, the preparer and the recorder note their
 * calls in public lists, which a test reads afterwards.
 */
#pragma once
// Shared pieces of the order file and offline order tests: an application object with a
// catalogue of every item kind the order file names (prints, a designed product, a 14-picture
// calendar, a DVD show, a photo book family) whose articles are WIPE articles, a picture
// preparer and a model picture extractor that copy one fixture picture (so checksums are fixed),
// and a disc recorder that records what it is given.

#include "app/cart/cart.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_services.h"
#include "app/core/disc_recorder_port.h"
#include "app/core/woc_app.h"
#include "app/core/woc_user.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/files/path_macros.h"
#include "imaging/server/meta_data_source.h"
#include "foundation/xml/xml_doc.h"
#include "model/documents/dvd_show_document.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/base/protocol.h"
#include "ordering/wipe/wipe_xchg_article.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace woc::test {

// A WIPE article whose print size comes from attributes (the lab's shop model gives it otherwise).
class TSizedWIPEArticle : public TWIPEXchgArticle {
public:
    // The base class loads first, so the three attributes have the last word over any sizes it
    // sets. A missing attribute gives 0, as for Products.Show in kOrderArticles, which names no
    // size.
    void LoadFromXml(const TXMLNode& element) override
    {
        TWIPEXchgArticle::LoadFromXml(element);
        Width = float(GetAttrFloatDef(element, "width_mm", 0));
        Height = float(GetAttrFloatDef(element, "height_mm", 0));
        DotsPerMM = float(GetAttrFloatDef(element, "dots_per_mm", 0));
    }
};

// Frames are numbered row by row: i % 4 is the column, i / 4 the row. Frame 0 is centred at (40,
// 50) and frame 13, in column 1 of row 3, at (113, 344). The last row therefore holds only two
// frames.
inline QByteArray CalendarFrames()
{
    // Fourteen frames in a 4 x 4 grid of 70 x 90 mm cells inside the 300 x 400 mm area.
    QByteArray frames;
    for (int i = 0; i < 14; ++i) {
        // Centres are 73 apart and frames 60 wide, leaving gaps of 13. The last column is centred
        // at 259 and ends at 289, inside the width of 300.
        const int x = 40 + (i % 4) * 73;
        // Centres are 98 apart and frames 80 high, leaving gaps of 18. The last row is centred at
        // 344 and ends at 384, inside the height of 400.
        const int y = 50 + (i / 4) * 98;
        frames += "<picture_def client_h_center=\"" + QByteArray::number(x) + "\" client_v_center=\""
                  + QByteArray::number(y) + "\" client_h_size=\"60\" client_v_size=\"80\"/>";
    }
    return frames;
}

inline QByteArray OrderCatalogue(const QString& bookFolder)
{
    // The text is joined from raw string pieces, and the quotes around the resfolder value belong
    // to the XML: one piece ends with the opening quote and the next begins with the closing one.
    // The folder goes in unescaped, so its path must not contain characters that XML reserves.
    // Show has no conf element and so no pages here; TOrderTestApp::Show builds them in a document
    // instead.
    return R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Prints">
    <subgroup name="Format" defchild="glossy"/>
    <product id="glossy" dispname="10 x 15 glossy"/>
    <product id="matt" dispname="10 x 15 matt"/>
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
    <product id="Show" dispname="DVD show" document_class="TDVDShowDocument"/>
  </group>
  <group id="Calendars" edit="products" dispname="Calendars">
    <subgroup name="Kind" defchild="Wall"/>
    <product id="Wall" dispname="Wall calendar">
      <conf pages="1" calendar="1" client_h_size="300" client_v_size="400">
        <print_def client_h_center="150" client_v_center="200" client_h_size="300" client_v_size="400">)"
           + CalendarFrames() + R"(</print_def>
      </conf>
    </product>
  </group>
  <group id="Books" edit="books" dispname="Photo books">
    <subgroup name="Format" defchild="Square"/>
    <product id="Square" dispname="Square book" resfolder=")"
           + bookFolder.toUtf8() + R"(">
      <subgroup name="Pages" defchild="P24"/>
      <item id="P24" dispname="24-40 pages"/>
    </product>
  </group>
</productsdef>)";
}

// Each id is the dotted path of group, product and, for the book, item in OrderCatalogue, so an id
// changed there must be changed here too, as well as in the helpers that look up Products.Show and
// Books.Square.P24.
inline const QByteArray kOrderArticles = R"(<xchgdef>
  <xchg id="Prints.glossy" type="wipe" width_mm="152" height_mm="102" dots_per_mm="12"><product_id>101</product_id><cd_article_id>P10x15G</cd_article_id></xchg>
  <xchg id="Prints.matt" type="wipe" width_mm="152" height_mm="102" dots_per_mm="12"><product_id>102</product_id><cd_article_id>P10x15M</cd_article_id></xchg>
  <xchg id="Products.Mug" type="wipe" width_mm="200" height_mm="90" dots_per_mm="10"><product_id>201</product_id><cd_article_id>MUG</cd_article_id></xchg>
  <xchg id="Products.Show" type="wipe"><product_id>202</product_id><cd_article_id>DVD</cd_article_id></xchg>
  <xchg id="Calendars.Wall" type="wipe" width_mm="300" height_mm="400" dots_per_mm="10"><product_id>301</product_id><cd_article_id>CAL-A3</cd_article_id></xchg>
  <xchg id="Books.Square.P24" type="wipe" width_mm="300" height_mm="300" dots_per_mm="10"><product_id>401</product_id><cd_article_id>BOOK-SQ</cd_article_id><params><book_pages min="24" max="40"/></params></xchg>
</xchgdef>)";

// The fixture picture every preparation writes: 60 x 40 pixels, always the same bytes.
inline QString FixturePicture()
{
    return FixturePath(QStringLiteral("order_xml/picture.jpg"));
}

// Replaces whatever is at the target. A failed copy throws with the target path as detail, so a
// test stops there instead of going on without its picture.
inline void CopyFixturePicture(const QString& target)
{
    // QFile::copy refuses to overwrite an existing file, so an earlier copy has to go first. The
    // result is ignored because a missing target is the normal case.
    QFile::remove(target);
    if (!QFile::copy(FixturePicture(), target))
        throw EWOCException::CreateCode(kErrorSaveImage, "test.CopyFixturePicture", {}, target);
    // QFile::copy takes over the permissions of the source. If the fixture is checked out
    // read-only, its copies would be read-only too, and on some platforms could not be replaced or
    // deleted later.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// Writes the fixture picture for every preparation; a failure can be planted.
class TStubPicturePreparer : public IPicturePreparer {
public:
    bool IsRenderedWhole(TAreaDef&) override { return false; }
    // Rendering and extracting both end in Prepare, so Targets lists the two kinds of request
    // together, in call order, and a planted failure hits either.
    void RenderToJpegFile(TAreaDef&, const TRequest& request) override { Prepare(request); }
    void ExtractPictureTo(TAreaDef&, const TRequest& request, uint32_t) override { Prepare(request); }

    QStringList Targets;
    // Fails every preparation with this code (0: none), naming this file as wide detail.
    int32_t FailCode = 0;
    QString FailFile;

private:
    void Prepare(const TRequest& request)
    {
        // Noted before the failure check, so a preparation that fails still appears in Targets
        // although no file was written for it.
        Targets << request.TargetFile;
        if (FailCode != 0)
            throw EWOCException::CreateCode(FailCode, "test.Prepare", {}, FailFile);
        CopyFixturePicture(request.TargetFile);
    }
};

// A disc recorder that records its file set, clears, writes and status events.
class TFakeDiscRecorder : public IDiscRecorder {
public:
    bool HasUsableWriter() override { return true; }
    bool HasWriteTarget() override { return true; }
    bool HasBlankMedium() override { return Blank; }
    bool IsIsoImageMode() const override { return IsoMode; }
    uint8_t MultisessionMode() const override { return 1; }
    int32_t GetMediumState() const override { return MediumState; }
    void RefreshMedium() override { ++Refreshes; }
    // Empties only Files; Writes and Statuses keep their entries. After several discs Files
    // therefore shows what was added since the last clear, while Clears tells how often a new set
    // was begun.
    void ClearFiles() override
    {
        ++Clears;
        Files.clear();
    }
    // Keeps the two names only and never opens the source, so a test that wants to check the
    // content must read the source file itself while it exists.
    void AddFile(const QString& sourceFile, const QString& discPath) override { Files.push_back({sourceFile, discPath}); }
    void GetContentNames(QStringList& names) override { names = ContentNames; }
    // Reports success at once and leaves Files as it is, so the file set can still be compared
    // after the write.
    int32_t StartWrite(bool finalize, bool flag, const QString& volumeLabel) override
    {
        Writes.push_back({finalize, flag, volumeLabel});
        return 0;
    }
    void ReportStatus(const QString& text, int32_t code) override { Statuses.push_back({text, code}); }

    struct TWrite {
        bool Finalize;
        bool Flag;
        QString Label;
    };
    // The fields from here to MediumState, and ContentNames, are answers a test sets beforehand;
    // the counters and the other lists are filled by the calls.
    bool Blank = true;
    bool IsoMode = false;
    int32_t MediumState = 0;
    int Refreshes = 0;
    int Clears = 0;
    QStringList ContentNames;
    std::vector<std::pair<QString, QString>> Files;
    std::vector<TWrite> Writes;
    std::vector<std::pair<QString, int32_t>> Statuses;
};

// An application object with the order catalogue, a stub picture preparer and extractor, photos
// that read their sizes from the file, and a folder of its own.
class TOrderTestApp {
public:
    TOrderTestApp()
    {
        EXPECT_TRUE(Dir.isValid());
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Order test words"));
        SetMetaDataFolder(Dir.path());
        QString data;
        RegisterPathMacro(data, QStringLiteral("{Data}"), DemoDataPath());
        InstallModelCataloguePages();
        // QImageReader::size does not decode the whole picture. For an unreadable file it gives an
        // invalid size, so width and height become -1 and the result is false.
        SetImageInfoSource([](const QString& file, bool, int32_t& width, int32_t& height) {
            const QSize size = QImageReader(file).size();
            width = size.width();
            height = size.height();
            return size.isValid();
        });
        // Reports 60 x 40, the size of the fixture, whatever area is asked for. Without the write
        // flag no file is touched and only the size is returned.
        SetPictureExtractor([](TAreaDef*, QString& fileName, const TSaveParams&, uint32_t, bool write) {
            if (write)
                CopyFixturePicture(fileName);
            return QSize(60, 40);
        });
        SetPicturePreparer(&Preparer);

        const QString catalogue = Path(QStringLiteral("Products.dat"));
        QFile file(catalogue);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(OrderCatalogue(Dir.path()));
        // Closing flushes the buffered text to disk; ReadProductsXML opens the file by name and
        // could otherwise see an incomplete catalogue.
        file.close();
        auto list = ReadProductsXML(catalogue);
        auto document = TXMLDocument::Parse(kOrderArticles);
        const TXMLNode root = document->DocumentElement();
        for (int i = 0; i < root.ChildCount(); ++i) {
            auto article = std::make_shared<TSizedWIPEArticle>();
            article->LoadFromXml(root.Child(i));
            m_articles.push_back(std::move(article));
        }
        AttachXchgData(*list, m_articles);
        // The list is released from its first owner and handed over with a deleter of its own, so
        // it is deleted exactly once. Attaching the articles comes before this, while the list
        // pointer is still filled.
        App.Products = TOwnedPtr<TProductItemList>(list.release(), [](TProductItemList* l) { delete l; });
        App.AffiliateID = "A7";
        App.LanguageISO = "de";
        App.CountryISO = "DE";
        App.Settings.SetValue("software", "SW");
        // The callback holds this object's address, which is one reason why the class cannot be
        // copied.
        App.GetDiscRecorder = [this]() -> IDiscRecorderState* { return &Recorder; };
    }
    ~TOrderTestApp()
    {
        // The preparer is a member, so the global pointer to it must be cleared before the members
        // are destroyed.
        SetPicturePreparer(nullptr);
        SetPictureExtractor({});
        SetImageInfoSource({});
        SetCataloguePages(nullptr);
        ClearPathMacros();
        // The metadata database saves when it goes: before the program's statics do.
        FreeMetaDataSource();
        // Comes after the database is freed, so the folder is still set while it saves. The
        // directory itself still exists then, since Dir is destroyed only after this body.
        SetMetaDataFolder(QString());
    }
    TOrderTestApp(const TOrderTestApp&) = delete;
    TOrderTestApp& operator=(const TOrderTestApp&) = delete;

    QString Path(const QString& name) const { return Dir.filePath(name); }
    // An unknown id fails the test but does not stop it: the caller then gets null. The product
    // found belongs to App.Products and must not be deleted.
    TProductItem* Find(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(App.Products->FindByFullId(id, product)) << id.constData();
        return product;
    }
    // A copy of the fixture picture under the name, in the test's folder.
    QString Picture(const QString& name)
    {
        const QString file = Path(name);
        CopyFixturePicture(file);
        return file;
    }
    static void Put(TPhotoDef& photo, const QString& file)
    {
        photo.SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
    }

    std::unique_ptr<TPrintCartItemData> Print(const QByteArray& product, const QString& picture)
    {
        auto item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(Find(product));
        Put(*item->GetFirstPictureDef()->Photo, Picture(picture));
        return item;
    }
    // Fills every frame of the first print area on the first page, each with a file of its own:
    // the prefix "cal" with Calendars.Wall gives cal1.jpg to cal14.jpg. The product must have a
    // page with a print area in the catalogue.
    std::unique_ptr<TProductCartItemData> Product(const QByteArray& product, const QString& picturePrefix)
    {
        auto item = CreateProductCartItem(Find(product));
        TPrintDef* area = item->GetFirstPage()->PrintDefs.GetItem(0);
        for (int f = 0; f < area->PictureDefs.Count(); ++f)
            Put(*area->PictureDefs.GetItem(f)->Photo, Picture(picturePrefix + QString::number(f + 1) + ".jpg"));
        return item;
    }
    // A saved photo book of one cover page whose print area shows a picture with cover colour 3.
    std::unique_ptr<TPhotoBookRefCartItemData> Book(const QString& name)
    {
        TPhotoBookDef book;
        book.ProductId = "Books.Square.P24";
        auto cover = std::make_unique<TPageDef>(&book);
        cover->SetHSize(600);
        cover->SetVSize(300);
        auto area = std::make_unique<TPrintDef>(cover.get());
        area->SetHSize(300);
        area->SetVSize(300);
        // With a width of 300 and its centre at 450, the area covers 300 to 600, the right half of
        // the 600 wide cover.
        area->SetHCenter(450);
        area->SetVCenter(150);
        Put(*area->Photo, Picture(QStringLiteral("beach.jpg")));
        area->Photo->Tag = 3;
        // The area has to be complete by now, because the move leaves the local pointer empty. The
        // same holds for the cover in the next step.
        cover->InsertPrintDef(std::move(area), -1);
        book.InsertPage(std::move(cover), -1);
        auto item = std::make_unique<TPhotoBookRefCartItemData>();
        item->SetProduct(Find("Books.Square.P24"));
        item->DocumentFileName = Path(name);
        // Set by hand, as the saved document has just one page. 24 is the lower limit of the
        // book_pages range in the matching article.
        item->BookPageCount = 24;
        EXPECT_TRUE(book.SaveTo(item->DocumentFileName, TSaveParams(), false));
        return item;
    }
    // A saved DVD show: a menu page, then the pictures page with two frames.
    std::unique_ptr<TProductCartItemData> Show(const QString& name)
    {
        TDVDShowDocument show;
        show.ProductId = "Products.Show";
        for (int p = 0; p < 2; ++p) {
            auto page = std::make_unique<TProductPageDef>(&show);
            page->SetHSize(160);
            page->SetVSize(90);
            auto area = std::make_unique<TPrintDef>(page.get());
            area->SetHSize(160);
            area->SetVSize(90);
            area->SetHCenter(80);
            area->SetVCenter(45);
            // Page 0 keeps an area without frames and serves as the menu; only page 1 gets
            // pictures.
            if (p == 1) {
                for (int f = 0; f < 2; ++f) {
                    auto frame = std::make_unique<TPictureDef>(area.get());
                    frame->SetHSize(60);
                    frame->SetVSize(40);
                    // The centres are 40 and 120, so the 60 wide frames cover 10 to 70 and 90 to
                    // 150 of the 160 wide area without touching.
                    frame->SetHCenter(40 + f * 80);
                    frame->SetVCenter(45);
                    Put(*frame->Photo, Picture(QStringLiteral("slide%1.jpg").arg(f + 1)));
                    area->InsertPictureDef(std::move(frame), -1);
                }
            }
            page->InsertPrintDef(std::move(area), -1);
            show.InsertPage(std::move(page), -1);
        }
        auto item = CreateProductCartItem(Find("Products.Show"));
        // The item refers to the show by file name only; the document built above is local and
        // ends with this method, so it must be saved under this same name.
        item->DocumentFileName = Path(name);
        EXPECT_TRUE(show.SaveTo(item->DocumentFileName, TSaveParams(), false));
        return item;
    }

    // Members are destroyed in reverse order: App goes before the Recorder its callback points to,
    // and Dir, with all files in it, goes last. Keep this order when adding members.
    QTemporaryDir Dir;
    TStubPicturePreparer Preparer;
    TFakeDiscRecorder Recorder;
    TWOCApp App;

private:
    TXchgList m_articles;
};

// A customer with one address, an order for the cart into the folder.
inline TWOCOrder MakeOrder(TCart& cart, const QString& folder)
{
    TWOCOrder order;
    // Only the address is stored, so the cart must outlive the returned order.
    order.Cart = &cart;
    order.OrderFolder = folder;
    // Differs from the e-mail of the address below, so a test can tell which of the two ended up
    // in the output.
    order.User.Login = "anna.berg@example.com";
    order.User.AcceptNewsletter = true;
    order.User.CustomerCardId = "CC-1001";
    TWOCUserAddress address;
    address.Salutation = "Frau";
    address.FirstName = "Anna";
    address.LastName = "Berg";
    address.Street = "Lindenweg 12";
    address.ZipCode = "50667";
    // The three leading bytes are the UTF-8 byte order mark, and C3 B6 is one two-byte letter. The
    // other address fields are plain ASCII and carry no mark, so one order covers both forms.
    address.City = QByteArray("\xEF\xBB\xBF") + "K\xC3\xB6ln"; // marked UTF-8
    address.CountryIsoCode = "DE";
    address.EMail = "anna@example.com";
    address.Phone = "0221 123456";
    order.User.Addresses.push_back(address);
    return order;
}

} // namespace woc::test
