// The positions of a WIPE order and the files they name, built from a fixture cart with a stub
// picture preparation that writes a small file per picture: file numbering across items, the
// print frame of a lab-fitted print, paper types, the crop flag, calendar picture names, which
// files carry a size, the thumbnails of JPEG 2000 pictures and the common picture folder.
#include "ordering/wipe/wipe_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/cart_file_support.h"
#include "app/catalogue/product_item.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "tests/ordering/wipe_order_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// 13 frames in a row inside one print area: twelve months and a cover picture.
QByteArray CalendarFrames()
{
    // The centres lie 20 apart and the frames are 16 wide: the first spans 2 to 18, the thirteenth
    // 242 to 258. They neither touch nor leave the 280 wide print area of the wall calendar.
    QByteArray frames;
    for (int i = 0; i < 13; ++i)
        frames += "<picture_def client_h_center=\"" + QByteArray::number(10 + i * 20) +
                  "\" client_v_center=\"50\" client_h_size=\"16\" client_v_size=\"16\"/>";
    return frames;
}

QByteArray Catalogue(const QString& bookFolder)
{
    // FRAMES and BOOKFOLDER are placeholders filled in at the end. The replacement hits every
    // occurrence, so neither word may be used elsewhere in the text.
    QByteArray text = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15"/>
    <product id="Glossy" dispname="Glossy"/>
    <product id="matt" dispname="Matt"/>
    <product id="silk" dispname="Silk"/>
  </group>
  <group id="Calendars" edit="products" dispname="Calendars">
    <subgroup name="Format" defchild="Wall"/>
    <product id="Wall" dispname="Wall calendar">
      <conf pages="1" calendar="1" client_h_size="280" client_v_size="100">
        <print_def client_h_center="140" client_v_center="50" client_h_size="280" client_v_size="100">FRAMES</print_def>
      </conf>
    </product>
  </group>
  <group id="Products" edit="products" dispname="Products">
    <subgroup name="Kind" defchild="Mug"/>
    <product id="Show" dispname="DVD show" document_class="TDVDShowDocument"/>
    <product id="Mug" dispname="Mug" transfer_complete_def_file="true">
      <conf pages="1" client_h_size="200" client_v_size="90">
        <print_def client_h_center="100" client_v_center="45" client_h_size="200" client_v_size="90">
          <picture_def client_h_center="100" client_v_center="45" client_h_size="180" client_v_size="80"/>
        </print_def>
      </conf>
    </product>
  </group>
  <group id="Books" edit="books" dispname="Photo books">
    <subgroup name="Format" defchild="Square"/>
    <product id="Square" dispname="Square book" resfolder="BOOKFOLDER">
      <subgroup name="Pages" defchild="P24"/>
      <item id="P24" dispname="24-40 pages"/>
    </product>
  </group>
</productsdef>)";
    return text.replace("FRAMES", CalendarFrames()).replace("BOOKFOLDER", bookFolder.toUtf8());
}

// The keys are the full product IDs of the catalogue above, group first. SetUp reads the sizes
// from here into the WIPE articles; the show and the book have none.
constexpr char kArticles[] = R"(<xchgdef>
  <xchg id="Prints.10" type="xtci" width_mm="152" height_mm="102" dots_per_mm="12"/>
  <xchg id="Prints.Glossy" type="xtci" width_mm="152" height_mm="102"/>
  <xchg id="Prints.matt" type="xtci" width_mm="152" height_mm="102"/>
  <xchg id="Prints.silk" type="xtci" width_mm="152" height_mm="102"/>
  <xchg id="Calendars.Wall" type="xtci" width_mm="280" height_mm="100"/>
  <xchg id="Products.Mug" type="xtci" width_mm="200" height_mm="90"/>
  <xchg id="Products.Show" type="xtci"/>
  <xchg id="Books.Square.P24" type="xtci" min_pages="24" max_pages="40"/>
</xchgdef>)";

// Keeps the order of the position, so the tests compare the sequence of the files as well as their
// names.
QStringList Names(const wipe::TOrderPosition& position)
{
    QStringList names;
    for (const auto& file : position.pictures)
        names << file->name;
    return names;
}

// Gives the first parameter of that name. A missing one gives "(none)", which keeps it apart from
// a parameter that is there with an empty value.
QByteArray Param(const wipe::TOrderPosition& position, const QByteArray& name)
{
    for (const auto& param : position.additionalParams)
        if (param->name == name)
            return param->value;
    return "(none)";
}

// Fills a cart from a small catalogue and lets Build() turn it into positions, with files written
// to the order folder of a temporary directory. No server takes part; picture preparation, picture
// extraction and the book checks are replaced by hooks.
class WIPEOrderFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both folders have to be there first: the catalogue names the book folder, and the
        // default book definition is saved into it below.
        QDir().mkpath(Path(QStringLiteral("books")));
        QDir().mkpath(Path(QStringLiteral("order")));
        m_app = std::make_unique<test::TCartTestApp>(Catalogue(Path(QStringLiteral("books"))), kArticles);
        int32_t productID = 1000;
        for (const char* id : {"Prints.10", "Prints.Glossy", "Prints.matt", "Prints.silk", "Calendars.Wall",
                               "Products.Mug", "Products.Show", "Books.Square.P24"}) {
            TProductItem* product = m_app->Find(id);
            auto article = std::make_unique<TWIPEXchgArticle>();
            // The size is read through GetXchg() before Xchg is replaced a few lines on; it comes
            // from the entries in kArticles.
            article->Width = product->GetXchg().Width;
            article->Height = product->GetXchg().Height;
            article->DotsPerMM = product->GetXchg().DotsPerMM;
            // Counts up before use, so the IDs run in the order of the list above: Prints.10 gets
            // 1001 and Books.Square.P24 gets 1008.
            article->ProductID = ++productID;
            product->Xchg = article.get();
            // The product keeps a plain pointer and m_articles owns the article. Moving the
            // unique_ptr does not move the article, so the pointer stays valid as the vector
            // grows.
            m_articles.push_back(std::move(article));
        }
        SetPicturePreparer(&m_preparer);
        // The definition writers extract the pictures of frames through the render engine.
        SetPictureExtractor([](TAreaDef*, QString& fileName, const TSaveParams&, uint32_t, bool write) {
            // Writes a file when asked to; otherwise the caller gets just the size, which is the
            // same 60 x 40 for every frame.
            if (write)
                test::WriteJpeg(fileName);
            return QSize(60, 40);
        });
        // These checks accept any book, so the tests can use books of one or two pages. The page
        // range test puts the model's own checks in their place.
        SetPhotoBookDefinitionChecks({[](TPhotoBookDef&, TPhotoBookDef&, bool) { return true; },
                                      [](TPhotoBookDef&, TPhotoBookDef&, bool, bool, QStringList&) { return true; }});
        TPhotoBookDef definition;
        // The default definition of the book family, stored in the folder the catalogue gives as
        // its resfolder.
        ASSERT_TRUE(definition.SaveTo(Path(QStringLiteral("books/Default.pbd")), TSaveParams(), false));
        m_order.Cart = &m_cart;
        m_order.OrderFolder = Path(QStringLiteral("order"));
        m_order.ShippingCharges.PriceModelKind = kPriceModelOnline;
    }
    void TearDown() override
    {
        // The hooks are process-wide and the preparer is a member of this fixture, so they are
        // withdrawn before the members are destroyed. m_app goes here too, ahead of the articles
        // its products point to.
        SetPicturePreparer(nullptr);
        SetPictureExtractor({});
        SetPhotoBookDefinitionChecks({});
        m_app.reset();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Picture(const QString& name) { return test::WriteJpeg(Path(name)); }

    // The returned pointer stays valid while the item is in the cart, which owns it. Clearing the
    // cart ends that.
    TPrintCartItemData* AddPrint(const QByteArray& product = "Prints.10", TPrintFittingOption fitting = pfoCut)
    {
        auto item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(m_app->Find(product));
        const QString picture = Picture(QStringLiteral("p%1.jpg").arg(m_cart.Count()));
        item->GetFirstPictureDef()->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
        item->SetFitting(fitting);
        // Two copies, so that a test can tell the quantity of a position from the number of its
        // files.
        item->Quantity = 2;
        TPrintCartItemData* raw = item.get();
        std::unique_ptr<TCartItemData> owned = std::move(item);
        m_cart.AddItem(owned, false);
        return raw;
    }
    // Fills the frames of the first page in order, area by area, with the pictures c0, c1 and so
    // on. Asking for fewer pictures than there are frames leaves the rest empty, and 0 leaves them
    // all empty.
    TProductCartItemData* AddProduct(const QByteArray& id, int pictures)
    {
        std::unique_ptr<TProductCartItemData> item = CreateProductCartItem(m_app->Find(id));
        TPageDef* page = item->GetFirstPage();
        int filled = 0;
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            // The limit is tested in the inner loop, so once enough frames are filled the
            // remaining areas are passed over without a change.
            for (int f = 0; f < area->PictureDefs.Count() && filled < pictures; ++f, ++filled) {
                const QString picture = Picture(QStringLiteral("c%1.jpg").arg(filled));
                area->PictureDefs.GetItem(f)->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault,
                                                                  false);
            }
        }
        item->Quantity = 1;
        TProductCartItemData* raw = item.get();
        std::unique_ptr<TCartItemData> owned = std::move(item);
        m_cart.AddItem(owned, false);
        return raw;
    }
    // A book of as many pages as pictures, each page showing one.
    void AddBook(int pictures)
    {
        TPhotoBookDef book;
        book.ProductId = "Books.Square.P24";
        // A book of no pictures still gets one page, which stays blank.
        for (int i = 0; i < std::max(1, pictures); ++i) {
            auto page = std::make_unique<TPageDef>(&book);
            page->SetHSize(200);
            page->SetVSize(100);
            // Taken before the move, since the unique_ptr is null afterwards and the page is still
            // needed as the parent of its print area.
            TPageDef* raw = page.get();
            book.InsertPage(std::move(page), -1);
            if (i < pictures) {
                auto area = std::make_unique<TPrintDef>(raw);
                // The area covers the whole 200 x 100 page. The frame inside is 150 x 80 on the
                // same centre, which leaves 25 at the sides and 10 above and below.
                area->SetHCenter(100);
                area->SetVCenter(50);
                area->SetHSize(200);
                area->SetVSize(100);
                TPrintDef* areaRaw = area.get();
                raw->InsertPrintDef(std::move(area), -1);
                auto frame = std::make_unique<TPictureDef>(areaRaw);
                frame->SetHCenter(100);
                frame->SetVCenter(50);
                frame->SetHSize(150);
                frame->SetVSize(80);
                const QString picture = Picture(QStringLiteral("b%1.jpg").arg(i));
                frame->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
                areaRaw->InsertPictureDef(std::move(frame), -1);
            }
        }
        const QString file = Path(QStringLiteral("Summer%1.pbf").arg(m_cart.Count()));
        // The cart takes a book as a reference to a file, so the book has to be saved first. The
        // ASSERT macros need a function without a return value, which is why AddBook, unlike its
        // neighbours, returns no item.
        ASSERT_TRUE(book.SaveTo(file, TSaveParams(), false));
        std::unique_ptr<TCartItemData> item = m_cart.CreatePhotoBookRefItem(file, "Books.Square", *m_app->App.Products);
        ASSERT_TRUE(item);
        item->Quantity = 1;
        m_cart.AddItem(item, false);
    }
    // Runs both passes of CreateCartOrder over the same array, pass 0 before pass 1, each with its
    // own running value. The tests see what the two left together; the disc test calls them one at
    // a time instead.
    wipe::TOrderPositionArray Build()
    {
        wipe::TOrderPositionArray positions;
        float total = 0.001f;
        m_wipe.CreateCartOrder(positions, m_order, 0, total);
        float counter = 0.001f;
        m_wipe.CreateCartOrder(positions, m_order, 1, counter);
        return positions;
    }

    QTemporaryDir m_dir;
    test::TPagesInstalled m_pages;
    std::unique_ptr<test::TCartTestApp> m_app;
    // Owns the articles that the products point to.
    std::vector<std::unique_ptr<TWIPEXchgArticle>> m_articles;
    test::TStubPreparer m_preparer;
    TCart m_cart{nullptr, 1, 0, false};
    TWOCOrder m_order;
    // Used without Initialize(), as building the positions needs neither settings nor a session.
    TWIPE m_wipe;
};

TEST_F(WIPEOrderFilesTest, ALabFittedPrintGoesWholeInAFrameOfItsOwnAspect)
{
    TPrintCartItemData* print = AddPrint("Prints.10", pfoBackend);
    TPhotoDef& photo = *print->GetFirstPictureDef()->Photo;
    // Set by hand because the fixture's small JPEG has other proportions. 4000 x 3000 is 4:3,
    // against about 3:2 for the paper of 152 x 102.
    photo.PixelWidth = 4000;
    photo.PixelHeight = 3000;
    const wipe::TOrderPositionArray positions = Build();
    // The full height of 102 gives a width of 102 * 4 / 3 = 136, which fits into 152. Filling the
    // width instead would need a height of 114, more than the paper has. Build() changes the frame
    // of the cart's own item, so it is read from there.
    EXPECT_NEAR(print->GetFirstPictureDef()->GetHSize(), 136.0, 1e-6);
    EXPECT_NEAR(print->GetFirstPictureDef()->GetVSize(), 102.0, 1e-6);
    ASSERT_EQ(positions.size(), 1u);
    // A print fitted by the lab carries no crop parameter at all, not even "false".
    EXPECT_EQ(Param(*positions[0], "crop"), QByteArray("(none)"));
}

// The number in a print's file name counts files, not cart items. The first print is 0, the book
// takes 1 to 4 for its definition, the cover preview and two pictures, and the next prints are 5
// and 6.
TEST_F(WIPEOrderFilesTest, FilesAreNumberedAcrossItemsAndABookCountsItsDefinitionAndPictures)
{
    AddPrint();
    AddBook(2); // two pictures and the cover preview the save writes
    AddPrint();
    AddPrint();
    const wipe::TOrderPositionArray positions = Build();
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(Names(*positions[0]), QStringList{QStringLiteral("File_0.jpg")});
    EXPECT_EQ(Names(*positions[2]), QStringList{QStringLiteral("File_5.jpg")});
    EXPECT_EQ(Names(*positions[3]), QStringList{QStringLiteral("File_6.jpg")});
    for (const QString& name : {QStringLiteral("File_0.jpg"), QStringLiteral("File_5.jpg"), QStringLiteral("File_6.jpg")})
        EXPECT_TRUE(QFileInfo::exists(m_order.OrderFolder + QLatin1Char('/') + name)) << name.toStdString();

    const wipe::TOrderPosition& book = *positions[1];
    ASSERT_TRUE(book.metaInfFile);
    // The definition is named and numbered by its own scheme, and the pictures lie in a folder
    // beside it that bears the same base name.
    EXPECT_EQ(book.metaInfFile->name, QStringLiteral("photobook1.pbf"));
    EXPECT_GT(book.metaInfFile->filesize, 0u);
    EXPECT_EQ(Names(book), (QStringList{QStringLiteral("photobook1-files/CoverPreview.jpg"),
                                        QStringLiteral("photobook1-files/File_001.jpg"),
                                        QStringLiteral("photobook1-files/File_002.jpg")}));
    for (const auto& file : book.pictures)
        EXPECT_TRUE(QFileInfo::exists(m_order.OrderFolder + QLatin1Char('/') + file->name));
    EXPECT_EQ(Param(book, "CoverText"), QByteArray("False"));
    EXPECT_EQ(positions[0]->quantity, 2);
    // Prints.10 is the first product that SetUp numbers.
    EXPECT_EQ(positions[0]->productID, 1001);
    // The three cut prints count as filled, once each although their quantity is 2; the book does
    // not enter these figures.
    EXPECT_TRUE(m_order.PictureErrors.contains("FitIn=0 FillIn=3 Variable=0")) << m_order.PictureErrors.constData();
}

// The same four page book is built against two family definitions. A minimum of 16 stops it with
// the page count error, and a minimum of 2 lets it through.
TEST_F(WIPEOrderFilesTest, ThePhotoBookModelsChecksStopABookOutsideItsFamilysPageRangeOnly)
{
    // Replaces the checks from SetUp that accept every book.
    SetPhotoBookDefinitionChecks(PhotoBookModelChecks());
    AddBook(4); // four entries: four printed pages
    struct TCase {
        int Minimum;
        bool Ordered;
    };
    for (const TCase& c : {TCase{16, false}, TCase{2, true}}) {
        SCOPED_TRACE(c.Minimum);
        TPhotoBookDef definition;
        definition.MinPageCount = c.Minimum;
        // Overwrites the definition saved by SetUp, so each round is measured against its own
        // minimum.
        ASSERT_TRUE(definition.SaveTo(Path(QStringLiteral("books/Default.pbd")), TSaveParams(), false));
        // Stays 0 when nothing is thrown, which is the expected value of the round that is
        // ordered.
        int32_t code = 0;
        try {
            EXPECT_EQ(Build().size(), 1u);
        } catch (const EWOCException& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, c.Ordered ? 0 : kErrorPhotoBookPageCount);
    }
}

// Glossy and matt are taken over as paper types, and other products leave the paper type empty.
// Cutting gives crop "true", added borders give "false", and the two remaining fittings give no
// parameter.
TEST_F(WIPEOrderFilesTest, PaperTypeAndCropFollowProductAndFitting)
{
    struct Case {
        const char* Product;
        TPrintFittingOption Fitting;
        const char* PaperType;
        const char* Crop;
    };
    const Case cases[] = {
        {"Prints.Glossy", pfoCut, "glossy", "true"},
        {"Prints.matt", pfoAddBorders, "matt", "false"},
        {"Prints.silk", pfoCutPaper, "", "(none)"},
        {"Prints.10", pfoBackend, "", "(none)"},
    };
    for (const Case& c : cases)
        AddPrint(c.Product, c.Fitting);
    const wipe::TOrderPositionArray positions = Build();
    // Positions come in cart order, so the same index pairs a position with its case. A wrong
    // count stops the test before it reads past the end.
    ASSERT_EQ(positions.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Product);
        EXPECT_EQ(positions[i]->paperType, QByteArray(cases[i].PaperType));
        EXPECT_EQ(Param(*positions[i], "crop"), QByteArray(cases[i].Crop));
        // Asked first because back() needs a list that is not empty, and a print without the
        // parameter may have none. Where crop is present it has to be the last one.
        if (QByteArray(cases[i].Crop) != "(none)") {
            EXPECT_EQ(positions[i]->additionalParams.back()->name, QByteArray("crop"));
        }
    }
}

TEST_F(WIPEOrderFilesTest, ACalendarNamesItsThirteenthPictureFileZeroAndSizesFollowThePriceModel)
{
    for (const int32_t kind : {kPriceModelOnline, kPriceModelCD}) {
        SCOPED_TRACE(kind);
        // Starts the second round from nothing: with the old items in the cart or files in the
        // folder, the numbering and the names would not be those of a first order.
        m_cart.Clear();
        QDir(m_order.OrderFolder).removeRecursively();
        QDir().mkpath(m_order.OrderFolder);
        m_order.ShippingCharges.PriceModelKind = kind;
        AddPrint();
        AddProduct("Calendars.Wall", 13);
        const wipe::TOrderPositionArray positions = Build();
        ASSERT_EQ(positions.size(), 2u);
        // Prints carry their size only for online orders; calendar pictures always.
        EXPECT_EQ(positions[0]->pictures[0]->filesize, kind == kPriceModelOnline ? uint32_t(test::TStubPreparer::kSize) : 0u);
        const wipe::TOrderPosition& calendar = *positions[1];
        ASSERT_TRUE(calendar.metaInfFile);
        EXPECT_EQ(calendar.metaInfFile->name, QStringLiteral("calendar1.pcf"));
        QStringList expected;
        // Frames 1 to 12 become File_1 to File_12 and the thirteenth, the cover picture, becomes
        // File_0. It stays last in the list, so the number does not give the position.
        for (int i = 1; i <= 12; ++i)
            expected << QStringLiteral("calendar1-files/File_%1.jpg").arg(i);
        expected << QStringLiteral("calendar1-files/File_0.jpg");
        EXPECT_EQ(Names(calendar), expected);
        for (const auto& file : calendar.pictures) {
            EXPECT_EQ(file->filesize, uint32_t(test::TStubPreparer::kSize));
            EXPECT_TRUE(QFileInfo::exists(m_order.OrderFolder + QLatin1Char('/') + file->name));
        }
        // The original name goes along without its folder.
        EXPECT_EQ(calendar.pictures[0]->orgFilename, QStringLiteral("c0.jpg"));
    }
}

TEST_F(WIPEOrderFilesTest, PicturesAreNamedByTheFileThePreparationWrote)
{
    // The preparation writes under another extension (a photo copied as it is keeps its own),
    // and says so; or writes nothing at all.
    class TRenaming : public test::TStubPreparer {
    public:
        void ExtractPictureTo(TAreaDef&, const TRequest& request, uint32_t) override { Prepare(request); }
        void RenderToJpegFile(TAreaDef&, const TRequest& request) override { Prepare(request); }
        // Both ways of preparing a picture end here, so prints and calendar pictures are renamed
        // alike.
        void Prepare(const TRequest& request)
        {
            if (WriteNothing)
                return;
            const QFileInfo target(request.TargetFile);
            // Swaps the last extension and keeps the folder: File_0.jpg is written as File_0.PNG.
            const QString written = target.path() + QLatin1Char('/') + target.completeBaseName() + QStringLiteral(".PNG");
            Write(written);
            // Result is optional. Where it is given, it is how the caller learns the name that was
            // really written.
            if (request.Result)
                request.Result->FileName = written;
        }
        bool WriteNothing = false;
    } renaming;
    SetPicturePreparer(&renaming);
    AddPrint();
    AddProduct("Calendars.Wall", 2);
    wipe::TOrderPositionArray positions = Build();
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(Names(*positions[0]), QStringList({QStringLiteral("File_0.PNG")}));
    EXPECT_EQ(Names(*positions[1]), QStringList({QStringLiteral("calendar1-files/File_1.PNG"),
                                                 QStringLiteral("calendar1-files/File_2.PNG")}));
    for (const auto& position : positions)
        for (const auto& file : position->pictures) {
            SCOPED_TRACE(file->name.toStdString());
            // The position has to name the file on disk, not the one that was asked for; the size
            // is read from that file too.
            EXPECT_TRUE(QFileInfo(m_order.OrderFolder + QLatin1Char('/') + file->name).isFile());
            EXPECT_EQ(file->filesize, uint32_t(test::TStubPreparer::kSize));
        }

    // The second build uses the same cart and order folder. It has to stop and name the customer's
    // picture p0.jpg, although files from the first build are still lying there.
    renaming.WriteNothing = true;
    try {
        Build();
        ADD_FAILURE() << "an order naming files that are not there was built";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorPicturePreparation);
        EXPECT_TRUE(e.Error().WideDetail.contains(QStringLiteral("p0.jpg"))) << e.Error().WideDetail.toStdString();
    }
}

// A book lists what lies in its picture folder, so files put there before the build turn up in the
// position. a_tmb.jpg is left out because its picture is a.jp2, while b_tmb.jpg stays because b is
// a plain JPEG.
TEST_F(WIPEOrderFilesTest, ThumbnailsOfJpeg2000PicturesAreLeftOutOfABook)
{
    AddBook(0);
    const QString folder = m_order.OrderFolder + QStringLiteral("/photobook1-files");
    QDir().mkpath(folder);
    for (const char* name : {"a.jp2", "a_tmb.jpg", "b.jpg", "b_tmb.jpg"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const wipe::TOrderPositionArray positions = Build();
    ASSERT_EQ(positions.size(), 1u);
    QStringList names = Names(*positions[0]);
    // The cover preview comes from saving the book and has no part in this rule.
    names.removeAll(QStringLiteral("photobook1-files/CoverPreview.jpg"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("photobook1-files/a.jp2"), QStringLiteral("photobook1-files/b.jpg"),
                                  QStringLiteral("photobook1-files/b_tmb.jpg")}));
}

TEST_F(WIPEOrderFilesTest, ProductPicturesGoToTheDefinitionsFolderOrTheCommonOne)
{
    for (const bool common : {false, true}) {
        SCOPED_TRACE(common);
        m_cart.Clear();
        QDir(m_order.OrderFolder).removeRecursively();
        QDir().mkpath(m_order.OrderFolder);
        // Settings are read when the order is built, so changing the value between the rounds is
        // enough.
        m_app->App.Settings.SetValue("store_product_pictures_in_common_dir_at_order", common ? "true" : "false");
        TProductCartItemData* mug = AddProduct("Products.Mug", 1);
        // Walks from the item to the photo on every call, so that no pointer taken before the
        // build is used after it.
        const auto photo = [mug] { return mug->GetFirstPage()->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo.get(); };
        const QString chosen = photo()->File;
        const wipe::TOrderPositionArray positions = Build();
        // The cart keeps the customer's photo, not the order folder's copy, which goes with the
        // order: the cart is ordered again, or saved, after this order.
        EXPECT_EQ(photo()->File, chosen);
        EXPECT_EQ(photo()->OriginalFileName, chosen);
        ASSERT_EQ(positions.size(), 1u);
        ASSERT_TRUE(positions[0]->metaInfFile);
        EXPECT_EQ(positions[0]->metaInfFile->name, QStringLiteral("ItemConf_0.pcf"));
        EXPECT_GT(positions[0]->metaInfFile->filesize, 0u);
        ASSERT_EQ(positions[0]->pictures.size(), 1u);
        const QString name = positions[0]->pictures[0]->name;
        // With the setting off, the name begins with the folder of the definition. With it on, the
        // picture lies directly in the order folder and the name has no slash at all.
        EXPECT_EQ(name.startsWith(QStringLiteral("ItemConf_0-files/")), !common) << name.toStdString();
        EXPECT_EQ(name.contains(QLatin1Char('/')), !common) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(m_order.OrderFolder + QLatin1Char('/') + name)) << name.toStdString();
    }
}

TEST_F(WIPEOrderFilesTest, APictureThatCannotBeLoadedNamesTheProductForTheLab)
{
    // The preparation fails as the image library does for a damaged picture.
    class TFailing : public test::TStubPreparer {
    public:
        void ExtractPictureTo(TAreaDef&, const TRequest&, uint32_t) override
        {
            // The file name passed here has to survive inside the longer text that the caller
            // gets.
            throw EWOCException::CreateCode(kErrorLoadImage, "ExtractPictureTo", "p0.jpg");
        }
    } failing;
    SetPicturePreparer(&failing);
    AddPrint();
    try {
        Build();
        FAIL() << "the order was built";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorLoadImage);
        // The former detail (with the system report the image errors carry) inside the lab's text.
        const QString detail = e.Error().WideDetail;
        // The text is made of a fixed beginning, the former detail and an ending that names the
        // product by its display name "10 x 15" rather than by its ID. The code of the error stays
        // the same.
        EXPECT_TRUE(detail.startsWith(QStringLiteral("Das Bild "))) << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("p0.jpg")));
        EXPECT_TRUE(detail.endsWith(
            QStringLiteral(" konnte nicht korrekt geladen werden. Bitte \u00fcberpr\u00fcfen Sie das Produkt 10 x 15 auf "
                           "fehlende Bilder.")))
            << detail.toStdString();
    }
}

// Calls the passes one by one. When a disc is written, pass 0 already gives the finished positions
// with their file names, and pass 1 must not add them again.
TEST_F(WIPEOrderFilesTest, WhileWritingADiscTheFirstPassBuildsThePositionsAndTheSecondLeavesThem)
{
    AddPrint();
    AddProduct("Calendars.Wall", 2);
    m_wipe.WritingCD = true;
    wipe::TOrderPositionArray positions;
    float counter = 0.001f;
    m_wipe.CreateCartOrder(positions, m_order, 0, counter);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(Names(*positions[0]), QStringList{QStringLiteral("File_0.jpg")});
    EXPECT_EQ(Names(*positions[1]), (QStringList{QStringLiteral("calendar1-files/File_1.jpg"),
                                                 QStringLiteral("calendar1-files/File_2.jpg")}));
    m_wipe.CreateCartOrder(positions, m_order, 1, counter);
    // Still 2 and not 4: the second pass appended nothing.
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_FALSE(m_order.PictureErrors.contains("FitIn")); // the statistics belong to the second pass
}

TEST_F(WIPEOrderFilesTest, ADocumentKeptInTheCartIsOrderedFromACopy)
{
    TProductCartItemData* show = AddProduct("Products.Show", 0);
    ASSERT_TRUE(show->Document);
    // No file name means that the document exists in memory alone, so the order has to write it
    // out itself.
    ASSERT_TRUE(show->DocumentFileName.isEmpty());
    const TMultiPageDef* own = show->Document.get();
    const wipe::TOrderPositionArray positions = Build();
    ASSERT_EQ(positions.size(), 1u);
    ASSERT_TRUE(positions[0]->metaInfFile);
    // A show is sent under the same name scheme as a photo book.
    EXPECT_EQ(positions[0]->metaInfFile->name, QStringLiteral("photobook1.pbf"));
    EXPECT_TRUE(QFileInfo::exists(m_order.OrderFolder + QStringLiteral("/photobook1.pbf")));
    // The same object as before the build: the order worked on a copy, and the document in the
    // cart was neither replaced nor given away.
    EXPECT_EQ(show->Document.get(), own);
}

} // namespace
} // namespace woc
