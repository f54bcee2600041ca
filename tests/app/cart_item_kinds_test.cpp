// The item kinds beside prints: designed products and their product changes, DVD shows, the
// image DVD with its class defaults, picture order and order condition, the fixed item list,
// photo book references and their definition check, and the mask painter.
#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/cart/product_mask_painter.h"
#include "cart_file_support.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Runs the item kind tests against a cart app built over a small catalogue in a temporary folder.
// The hooks and image DVD class defaults are static state that tests change at will, so TearDown
// puts them back; otherwise a counter or definition check from one test would still answer in the
// next. Tests reach products through Find, frames through Frame, and place real JPEG files with
// PutPicture.
class CartItemKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here ends SetUp, and gtest then skips the test body, so no test runs
        // with m_app still null.
        ASSERT_TRUE(m_dir.isValid());
        m_app = std::make_unique<test::TCartTestApp>(test::KindsCatalogue(m_dir.path()), test::kKindsArticles);
    }
    void TearDown() override
    {
        // The app goes first, while the hooks and defaults it may have been using are still in
        // place; only then are these cleared.
        m_app.reset();
        SetDVDShowPictureCounter({});
        SetPhotoBookDefinitionChecks({});
        // Back to no themes, index 0 and 5 seconds per picture. ImageDVDDefaultsOrderAndCondition
        // changes all three.
        TImageDVDCartItemData::SetClassDefaults({}, 0, 5);
        TImageDVDCartItemData::SetPictureDateSource({});
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    TProductItem* Find(const QByteArray& id) { return m_app->Find(id); }
    // Page and area count from zero, and the first picture frame of the area is taken. Nothing is
    // checked on the way, so a caller must know that the page, the area and a frame in it exist.
    TPictureDef* Frame(TCartItemData& item, int page, int area)
    {
        return item.Document->Pages.GetItem(page)->PrintDefs.GetItem(area)->PictureDefs.GetItem(0);
    }
    // Writes a real JPEG into the test's folder and gives the same path for both file arguments.
    // The file name is what tests look for later with endsWith, so each picture in a test needs a
    // name of its own.
    void PutPicture(TPictureDef* frame, const QString& name)
    {
        const QString file = test::WriteJpeg(Path(name));
        frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
    }

    // Members are destroyed in reverse order: the app before the page installation, and the folder
    // last, so the files stay on disk as long as anything declared below could use them.
    QTemporaryDir m_dir;
    test::TPagesInstalled m_pages;
    std::unique_ptr<test::TCartTestApp> m_app;
};

TEST_F(CartItemKindsTest, OnlyTheExactDocumentClassNameMakesADVDShowItem)
{
    struct Row {
        QByteArray product;
        bool dvd;
    };
    // Products.Other is the telling row: its class name resolves to DVDShowDocument, as the last
    // check shows, yet it gets no show item. Choosing the item kind therefore compares more
    // strictly than looking up the document class.
    for (const Row& row : std::vector<Row>{{"Products.Show", true}, {"Products.Other", false}, {"Products.Mug", false}}) {
        SCOPED_TRACE(row.product.constData());
        auto item = CreateProductCartItem(Find(row.product));
        EXPECT_EQ(dynamic_cast<TDVDShowCartItemData*>(item.get()) != nullptr, row.dvd);
        EXPECT_EQ(item->Product, Find(row.product));
    }
    // The class itself is still found ignoring case.
    EXPECT_EQ(Find("Products.Other")->GetDocumentClass(), TDocumentClass::DVDShowDocument);
}

TEST_F(CartItemKindsTest, ChangingToASiblingProductKeepsPicturesPageByPage)
{
    auto item = CreateProductCartItem(Find("Products.Card.Red"));
    // Fatal, because Frame would otherwise reach into a page that does not exist.
    ASSERT_EQ(item->Document->Pages.Count(), 2);
    PutPicture(Frame(*item, 0, 0), QStringLiteral("front.jpg"));
    PutPicture(Frame(*item, 1, 1), QStringLiteral("back.jpg"));

    // The new pages take the item's document settings.
    item->Document->HasPageNumbers = true;
    item->Document->ReadDirection = 1;

    // The second argument is the pictures-only choice, the same one the picturesOnly column feeds
    // in PhotosKeepTheirPlacementAcrossAChange. The change replaces pages, so frames are looked up
    // again afterwards rather than kept as pointers from before.
    item->ApplyProduct(Find("Products.Card.Blue"), true, false);
    EXPECT_TRUE(item->Document->HasPageNumbers);
    EXPECT_EQ(item->Document->ReadDirection, 1);
    EXPECT_EQ(item->Product, Find("Products.Card.Blue"));
    EXPECT_EQ(item->Document->ProductId, QByteArray("Products.Card.Blue"));
    ASSERT_EQ(item->Document->Pages.Count(), 2);
    // The new product's frames (50 mm wide) hold the old pictures at the same places.
    EXPECT_NEAR(Frame(*item, 0, 0)->HSize, 50, 0.01);
    EXPECT_TRUE(Frame(*item, 0, 0)->Photo->File.endsWith(QStringLiteral("front.jpg")));
    EXPECT_TRUE(Frame(*item, 1, 1)->Photo->File.endsWith(QStringLiteral("back.jpg")));
    // Pictures go by page and area, not by sequence. If they were dealt out in order, back.jpg,
    // the second picture, would land here in the second area of page 0 instead of on page 1.
    EXPECT_TRUE(Frame(*item, 0, 1)->Photo->File.isEmpty());
}

TEST_F(CartItemKindsTest, OptimiseAllReachesAreasSentAsOnePicture)
{
    auto made = CreateProductCartItem(Find("Products.Card.Red"));
    TPrintDef* area = made->Document->Pages.GetItem(0)->PrintDefs.GetItem(0);
    // This mark is what makes the area travel as one picture. The setting then has to reach the
    // area's shared flag and the area's own photo as well as the frame and the frame's photo, and
    // the loop checks all four.
    area->BackendPictureUnit = true;
    TPictureDef* frame = area->PictureDefs.GetItem(0);
    TCart cart(nullptr, 1, 0, false);
    // Moving the unique_ptr hands over ownership without moving the item itself, so the area and
    // frame pointers taken above still point into the item once the cart holds it.
    std::unique_ptr<TCartItemData> item = std::move(made);
    cart.AddItem(item, false);
    // Off comes first and on second, so the second pass has to overturn a value that was set on
    // purpose, and neither pass rests on what a new item starts with.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        cart.SetImageOptimizationForAll(false, on, {});
        EXPECT_EQ(area->SharedImageOptimization, on);
        EXPECT_EQ(frame->GetBackendImageOptimization(), on);
        EXPECT_EQ(frame->Photo->GetBackendImageOptimization(), on);
        EXPECT_EQ(area->Photo->GetBackendImageOptimization(), on) << "what the order says for the area";
    }
}

// A product change carries each photo with its placement: the user's crop stays in a frame of
// the same size, is scaled with a frame of another size, and a page with a fixed layout places
// its photo again where its frame changed size.
TEST(ProductChangeTest, PhotosKeepTheirPlacementAcrossAChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TPagesInstalled pages;
    // Builds one size of the panel: a 200 x 100 mm page, one print area covering all of it, and
    // one w x h frame centred at (100, 50). Only the frame size differs between the sizes, so any
    // difference in a photo's placement comes from the frame.
    const auto conf = [](const char* id, int w, int h) -> QByteArray {
        return QByteArray("<item id=\"") + id + "\" dispname=\"" + id + "\"><conf pages=\"1\" client_h_size=\"200\" "
               "client_v_size=\"100\"><print_def client_h_center=\"100\" client_v_center=\"50\" "
               "client_h_size=\"200\" client_v_size=\"100\"><picture_def client_h_center=\"100\" "
               "client_v_center=\"50\" client_h_size=\"" + QByteArray::number(w) + "\" client_v_size=\""
               + QByteArray::number(h) + "\"/></print_def></conf></item>";
    };
    // The sizes are siblings below one product, reached as Panels.Panel.Free and so on. Free, Same
    // and Fit have equal 60 x 40 frames, Large is 1.5 times that in both directions, and FitWide
    // is wider but lower.
    const QByteArray catalogue = QByteArray(R"(<productsdef version="1.0"><group id="Panels" edit="products" dispname="Panels">)"
                                 R"(<subgroup name="Kind" defchild="Panel"/><product id="Panel" dispname="Panel">)"
                                 R"(<subgroup name="Size" defchild="Free"/>)")
                                 + conf("Free", 60, 40) + conf("Same", 60, 40) + conf("Large", 90, 60)
                                 + conf("Fit", 60, 40) + conf("FitWide", 90, 30) + "</product></group></productsdef>";
    QByteArray articles = "<xchgdef>";
    // Each size gets an article under its full dotted id; the ids here must match those in the
    // catalogue above.
    for (const char* id : {"Free", "Same", "Large", "Fit", "FitWide"})
        articles += QByteArray(R"(<xchg id="Panels.Panel.)") + id + R"(" type="xtci" width_mm="200" height_mm="100"/>)";
    articles += "</xchgdef>";
    test::TCartTestApp app(catalogue, articles);
    // The photo is square, so its width and height stay equal under every row, and the table needs
    // only hSize to check both.
    const QString square = test::WriteJpeg(dir.filePath(QStringLiteral("square.jpg")), 60, 60);

    // One product change: the sizes to go from and to, the state of the photo before it, and the
    // centre and width expected after it. The centre is measured from the frame's corner, as the
    // fit-in row shows: (45, 15) is the middle of a 90 x 30 frame.
    struct Row {
        const char* name;
        const char* from;
        const char* to;
        bool picturesOnly;
        bool crop; // the user moved and zoomed the photo (else it lies as the page placed it)
        uint8_t layout; // the old page's fixed layout mode, kept by the new page
        double hCenter, vCenter, hSize;
    };
    // The crop: a 90 mm square at (40, 25) in the 60 x 40 mm frame.
    const std::vector<Row> rows = {
        {"same frame size, pictures only: the crop stays", "Free", "Same", true, true, 0, 40, 25, 90},
        {"same frame size, whole content: the crop stays", "Free", "Same", false, true, 0, 40, 25, 90},
        {"a frame half as large again: the crop is scaled", "Free", "Large", true, true, 0, 60, 37.5, 135},
        {"fixed fit-in layout, the frame changes: placed inside again", "Fit", "FitWide", true, false, 2, 45, 15, 30},
    };
    // Going from Free to Large multiplies by 90 / 60 = 1.5: the centre (40, 25) becomes (60, 37.5)
    // and the width 90 becomes 135. In the fit-in row the square is limited by the 30 mm height of
    // FitWide, so it becomes 30 x 30.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = CreateProductCartItem(app.Find(QByteArray("Panels.Panel.") + row.from));
        ASSERT_EQ(item->Document->Pages.Count(), 1);
        // The layout mode is set on the old page before the change, because the new page takes it
        // over from there. Mode 2 goes with the inside placement below.
        item->GetFirstPage()->FixedLayoutMode = row.layout;
        TPhotoDef& photo = *item->GetFirstPage()->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo;
        photo.SetPhotoFile(square, square, false, QString(), row.layout == 2 ? paInsideDefault : paOutsideDefault,
                           false);
        // The crop is written after SetPhotoFile, which places the photo itself and would
        // overwrite it.
        if (row.crop) {
            photo.HCenter = 40;
            photo.VCenter = 25;
            photo.HSize = photo.VSize = 90;
        }
        // The old frame and the photo reference belong to the page before the change, so they are
        // not used past this call except through a fresh lookup.
        item->ApplyProduct(app.Find(QByteArray("Panels.Panel.") + row.to), row.picturesOnly, false);
        ASSERT_EQ(item->Product, app.Find(QByteArray("Panels.Panel.") + row.to));
        ASSERT_EQ(item->Document->Pages.Count(), 1);
        const TPictureDef& frame = *item->GetFirstPage()->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
        const TPhotoDef& moved = *frame.Photo;
        EXPECT_EQ(moved.File, square);
        EXPECT_NEAR(moved.HCenter, row.hCenter, 0.01);
        EXPECT_NEAR(moved.VCenter, row.vCenter, 0.01);
        EXPECT_NEAR(moved.HSize, row.hSize, 0.01);
        EXPECT_NEAR(moved.VSize, row.hSize, 0.01);
    }
}

// A calendar whose months each show a picture of their own: the item's page starts at the
// calendar's month, each month area taking the template's picture of its month, and the
// catalogue's template stays as it was for every other item.
TEST(CalendarMonthPicturesTest, TheItemsPageStartsAtTheCalendarMonth)
{
    // firstMonthArea is the index of the January area in the template. With 13 areas, index 0 is
    // the cover and the months begin at 1.
    struct Row {
        const char* name;
        int areas;
        int firstMonthArea;
    };
    for (const Row& row : {Row{"twelve month areas", 12, 0}, Row{"a cover and twelve months", 13, 1}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        test::TPagesInstalled pages;
        QByteArray areas;
        // All areas get the same place and size, since the test looks only at which photo ends up
        // in which area.
        for (int i = 0; i < row.areas; ++i)
            areas += R"(<print_def client_h_center="15" client_v_center="15" client_h_size="30" client_v_size="30"/>)";
        // The calmonth of 3 makes the calendar start in March; the month formula in the check loop
        // below relies on that number.
        const QByteArray catalogue =
            R"(<productsdef version="1.0"><group id="Calendars" edit="products" dispname="Calendars">)"
            R"(<subgroup name="Kind" defchild="Months"/>)"
            R"(<product id="Months" dispname="Month pictures" calmonth="3" calindivmonthsmask="1">)"
            R"(<conf pages="1" client_h_size="300" client_v_size="400">)"
            + areas + "</conf></product></group></productsdef>";
        test::TCartTestApp app(catalogue,
                               R"(<xchgdef><xchg id="Calendars.Months" type="xtci" width_mm="300" height_mm="400"/></xchgdef>)");
        TProductItem* product = app.Find("Calendars.Months");
        // This is the catalogue's own page, not an item's. It is filled before the item is created
        // so that the item can take its pictures from it, and it is read again afterwards to see
        // that it did not change.
        TPageDef* model = product->GetFirstConfPage();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->PrintDefs.Count(), row.areas);
        const auto put = [&](TPhotoDef& photo, const QString& name) {
            const QString file = test::WriteJpeg(dir.filePath(name));
            photo.SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        };
        // The template's month areas show January to December in order.
        put(*model->Photo, QStringLiteral("title.jpg"));
        for (int k = 0; k < 12; ++k) {
            TPhotoDef& photo = *model->PrintDefs.GetItem(row.firstMonthArea + k)->Photo;
            put(photo, QStringLiteral("month%1.jpg").arg(k + 1));
            // The tag carries the month number along with the file name, so the check below can
            // tell that the photo's other data moved with the file.
            photo.Tag = k + 1;
        }

        auto item = CreateProductCartItem(product);
        TPageDef* page = item->Document->Pages.GetItem(0);
        ASSERT_EQ(page->PrintDefs.Count(), row.areas);
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE(k);
            // With a start in March, k = 0 gives 2 % 12 + 1 = 3, k = 9 gives 12 and k = 10 wraps
            // to 12 % 12 + 1 = 1, January.
            const int month = (2 + k) % 12 + 1; // March, April, ..., February
            const TPhotoDef& photo = *page->PrintDefs.GetItem(row.firstMonthArea + k)->Photo;
            EXPECT_TRUE(photo.File.endsWith(QStringLiteral("/month%1.jpg").arg(month))) << photo.File.toStdString();
            EXPECT_EQ(photo.Tag, month);
            // Read from the catalogue's page, where area k must still show month k + 1. An item
            // that reordered the shared template instead of its own page would fail here.
            const TPhotoDef& kept = *model->PrintDefs.GetItem(row.firstMonthArea + k)->Photo;
            EXPECT_TRUE(kept.File.endsWith(QStringLiteral("/month%1.jpg").arg(k + 1))) << "the template changed";
            EXPECT_EQ(kept.Tag, k + 1);
        }
        // With a cover area, the cover shows the page's own picture.
        if (row.firstMonthArea == 1) {
            EXPECT_TRUE(page->PrintDefs.GetItem(0)->Photo->File.endsWith(QStringLiteral("/title.jpg")));
        }
    }
}

TEST_F(CartItemKindsTest, AFixedLayoutPlacesEveryPhotoAndMarksTheFramesUnlessACalendar)
{
    // The inputs are the fit-in and calendar switches; the rest is the expected size in mm of
    // frame and photo, and whether area and frame end up marked as fixed.
    struct Row {
        const char* name;
        bool fitIn;
        bool calendar;
        double frameW, frameH, photoW, photoH;
        bool marked;
    };
    // The mug's print area is 200 x 90 mm, its frame 180 x 80 mm; the photo is three times as
    // wide as high.
    const std::vector<Row> rows = {
        {"fit in: the frame takes the area, the photo lies inside", true, false, 200, 90, 200, 200.0 / 3, true},
        {"cover: the photo covers the frame", false, false, 180, 80, 240, 80, true},
        {"calendar fit in: the frame keeps its size", true, true, 180, 80, 180, 60, false},
    };
    // The photo's ratio is 3. Fitting into 200 x 90 is limited by the width and gives 200 x 66.7.
    // Covering 180 x 80 needs the full height, so the width becomes 3 x 80 = 240. The calendar
    // keeps its 180 x 80 frame, and fitting in gives 180 x 60.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = CreateProductCartItem(Find("Products.Mug"));
        TPrintDef* area = item->Document->Pages.GetItem(0)->PrintDefs.GetItem(0);
        TPictureDef* frame = area->PictureDefs.GetItem(0);
        TPhotoDef& photo = *frame->Photo;
        // The photo is described by its fields alone, with no picture file written for it. The
        // pixel size supplies the ratio that the layout works from.
        photo.File = QStringLiteral("/photos/wide.jpg");
        photo.PixelWidth = 3000;
        photo.PixelHeight = 1000;
        photo.Valid = true;
        ApplyFixedLayoutToDocument(*item->Document, row.fitIn, row.calendar);
        EXPECT_NEAR(frame->HSize, row.frameW, 0.01);
        EXPECT_NEAR(frame->VSize, row.frameH, 0.01);
        EXPECT_NEAR(photo.HSize, row.photoW, 0.01);
        EXPECT_NEAR(photo.VSize, row.photoH, 0.01);
        // The area's mark and the frame's mark go together: both are set for ordinary products and
        // both stay off for a calendar.
        EXPECT_EQ(area->Fixed, row.marked);
        EXPECT_EQ(frame->FixedPos, row.marked);
    }
}

TEST_F(CartItemKindsTest, PageCountFollowsTheTransferAndTheDocumentKind)
{
    // The item is made from the family Products.Card, while the transfer flag below is switched on
    // Products.Card.Red. The count reacts to that flag, so the item stands on the Red child.
    auto card = CreateProductCartItem(Find("Products.Card"));
    PutPicture(Frame(*card, 0, 0), QStringLiteral("a.jpg"));
    // Sent as one partial definition.
    EXPECT_EQ(card->GetPageCount(), 1);
    // Sent whole: the pages holding photos count.
    TProductItem* red = Find("Products.Card.Red");
    red->TransferCompleteDefFile = true;
    // Still 1 although the document has two pages, because only the first holds a photo. Once
    // b.jpg is on the second page the count becomes 2.
    EXPECT_EQ(card->GetPageCount(), 1);
    PutPicture(Frame(*card, 1, 1), QStringLiteral("b.jpg"));
    EXPECT_EQ(card->GetPageCount(), 2);
    // The flag belongs to the catalogue's product and not to the item, so it would apply to every
    // later item of Products.Card.Red.
    red->TransferCompleteDefFile = false;
    // A show counts what the order protocol stored; without a document nothing.
    auto show = CreateProductCartItem(Find("Products.Show"));
    // A value of -1 means that no count has been stored yet. It differs from the 0 given without a
    // document, which wins even over the stored 7.
    EXPECT_EQ(show->GetPageCount(), -1);
    show->SetPageCount(7);
    EXPECT_EQ(show->GetPageCount(), 7);
    show->Document.reset();
    EXPECT_EQ(show->GetPageCount(), 0);
}

TEST_F(CartItemKindsTest, IncompleteAndEmptyProductsAreFound)
{
    auto item = CreateProductCartItem(Find("Products.Card.Red"));
    item->Validate();
    // A product with no photo at all gives exactly one error, 3001; the empty frames are not
    // reported in addition.
    ASSERT_EQ(item->Errors->Count(), 1);
    EXPECT_EQ(item->Errors->GetError(0)->Code(), 3001);
    // Only the first page counts for an incomplete picture.
    PutPicture(Frame(*item, 0, 0), QStringLiteral("a.jpg"));
    PutPicture(Frame(*item, 0, 1), QStringLiteral("b.jpg"));
    // Both frames of the first page are filled and both of the second are empty.
    // HasIncompletePicture looks no further than the first page, while Validate does report the
    // second one, as 3008.
    EXPECT_FALSE(item->HasIncompletePicture());
    item->Validate();
    ASSERT_EQ(item->Errors->Count(), 1);
    EXPECT_EQ(item->Errors->GetError(0)->Code(), 3008);
    PutPicture(Frame(*item, 1, 0), QStringLiteral("c.jpg"));
    PutPicture(Frame(*item, 1, 1), QStringLiteral("d.jpg"));
    // Each Validate starts its error list afresh: the same item gives one error, another one error
    // and then none, without adding them up.
    item->Validate();
    EXPECT_EQ(item->Errors->Count(), 0);
}

TEST_F(CartItemKindsTest, ADVDShowBelowItsMinimumReportsOnlyThat)
{
    // A show with a single page and no picture, saved so that the item's DocumentFileName points
    // at a file that can be loaded.
    TMultiPageDef show;
    show.InsertPage(std::make_unique<TProductPageDef>(&show), -1);
    const QString file = Path(QStringLiteral("show.ppd"));
    ASSERT_TRUE(show.SaveTo(file, TSaveParams(), false));
    // Stands in for the real picture counter and reports 10 pictures where 20 to 50 are allowed.
    // The error text must name the minimum, which is why the last check looks for 20.
    SetDVDShowPictureCounter([](TMultiPageDef&, int& count, int& minimum, int& maximum) {
        count = 10;
        minimum = 20;
        maximum = 50;
        return true;
    });
    auto item = CreateProductCartItem(Find("Products.Show"));
    item->DocumentFileName = file;
    item->Validate();
    ASSERT_EQ(item->Errors->Count(), 1);
    EXPECT_EQ(item->Errors->GetError(0)->Code(), 3003);
    EXPECT_TRUE(item->Errors->GetError(0)->GetMessage().contains(QStringLiteral("20")));
}

TEST_F(CartItemKindsTest, ImageDVDDefaultsOrderAndCondition)
{
    TImageDVDCartItemData::SetClassDefaults({QStringLiteral("Classic"), QStringLiteral("Modern")}, 1, 7);
    struct Row {
        int32_t index;
        QString theme;
    };
    // Index 5 lies past the end of the two themes and gives an empty theme name, not a failure.
    for (const Row& row : std::vector<Row>{{1, QStringLiteral("Modern")}, {0, QStringLiteral("Classic")}, {5, {}}}) {
        SCOPED_TRACE(row.index);
        TImageDVDCartItemData::DefaultThemeIndex() = row.index;
        TXMLDocument document;
        TXMLNode node = document.AddChild("item");
        // The node carries only this attribute, and -1 reads as selected. Theme, seconds, sort
        // order and title below therefore come from the defaults.
        node.SetAttribute("selected", QStringLiteral("-1"));
        TImageDVDCartItemData dvd;
        EXPECT_FALSE(dvd.Selected);
        ASSERT_TRUE(dvd.LoadFrom(node, QString(), 0, 10000));
        EXPECT_TRUE(dvd.Selected);
        EXPECT_EQ(dvd.GetTheme(), row.theme);
        EXPECT_EQ(dvd.GetSecondsPerPicture(), 7);
        EXPECT_EQ(dvd.SortOrder, dsoChronological);
        EXPECT_EQ(dvd.Title, QStringLiteral("My pictures"));
    }

    // The start-up reads the class defaults from the demo lab's settings.
    TSettingsList settings;
    // Index 2 counts from zero and picks the third theme. The settings name no seconds per
    // picture, so the value goes to 5 and the 7 set at the top of the test does not linger.
    settings.SetValue("image_dvd_themes", "Classic,Holiday,Black and white");
    settings.SetValue("image_dvd_default_theme", "2");
    TImageDVDCartItemData::SetClassDefaultsFromSettings(settings);
    EXPECT_EQ(TImageDVDCartItemData::ThemeList().size(), 3);
    EXPECT_EQ(TImageDVDCartItemData::DefaultSecondsPerPicture(), 5);
    TImageDVDCartItemData fresh;
    EXPECT_EQ(fresh.GetTheme(), QStringLiteral("Black and white"));

    // The DVD belongs to the Prints group, so the poster must drop out of every sorted list. Its
    // file 0.jpg would sort first by name and its place in the list is the middle, so it would
    // show up at once if it were let in.
    TImageDVDCartItemData dvd;
    dvd.Product = Find("Prints.DVD");
    auto b = std::make_unique<TPrintCartItemData>();
    b->SetProduct(Find("Prints.10"));
    b->GetFirstPictureDef()->Photo->File = QStringLiteral("/p/B.jpg");
    auto a = std::make_unique<TPrintCartItemData>();
    a->SetProduct(Find("Prints.13"));
    a->GetFirstPictureDef()->Photo->File = QStringLiteral("/p/a.jpg");
    auto poster = std::make_unique<TPrintCartItemData>();
    poster->SetProduct(Find("Posters.A2"));
    poster->GetFirstPictureDef()->Photo->File = QStringLiteral("/p/0.jpg");
    const std::vector<TCartItemData*> items = {b.get(), poster.get(), a.get()};

    // Locale order, not character codes: a before B.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // By character code B (66) comes before a (97); only a locale comparison gives a before B. The
    // default locale applies to the whole process, so it is put back right after the check, and as
    // EXPECT does not leave the test, this happens even when the check fails.
    dvd.SortOrder = dsoAlphabetical;
    EXPECT_EQ(dvd.GetSortedPrints(items), (std::vector<TPrintCartItemData*>{a.get(), b.get()}));
    QLocale::setDefault(QLocale::system());
    dvd.SortOrder = dsoManual;
    // Manual order is the order of the list passed in, with the poster left out.
    EXPECT_EQ(dvd.GetSortedPrints(items), (std::vector<TPrintCartItemData*>{b.get(), a.get()}));
    // B.jpg gets the earlier date, 1.0 against 2.0, so it comes first.
    TImageDVDCartItemData::SetPictureDateSource([](const QString& file) { return file.endsWith("B.jpg") ? 1.0 : 2.0; });
    dvd.SortOrder = dsoChronological;
    EXPECT_EQ(dvd.GetSortedPrints(items), (std::vector<TPrintCartItemData*>{b.get(), a.get()}));

    EXPECT_FALSE(dvd.EvaluateOrderCondition(items)); // not selected
    // The order condition needs both the selection and at least one print of the DVD's own group
    // in the list.
    dvd.SetSelected(true);
    EXPECT_TRUE(dvd.EvaluateOrderCondition(items));
    EXPECT_FALSE(dvd.EvaluateOrderCondition({poster.get()})); // prints of another group only
}

TEST_F(CartItemKindsTest, FixedItemListKeepsStateAcrossRebuildsAndClassesRegisterOnce)
{
    TFixedManagedCartItemList first = CreateFixedItemList(*m_app->App.Products, nullptr);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->Product, Find("Prints.DVD"));
    first[0]->SetSelected(true);
    // The raw pointer is kept to compare identity: the rebuild has to move this very object into
    // the new list, not make another one with the same state. That is also why the first list ends
    // up empty.
    TFixedManagedCartItemData* kept = first[0].get();
    TFixedManagedCartItemList second = CreateFixedItemList(*m_app->App.Products, &first);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].get(), kept);
    EXPECT_TRUE(second[0]->Selected);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(FindFixedItemByProductId(second, TImageDVDCartItemData::kClassName, "Prints.DVD"), kept);
    // The product passed here is a group, and a selected item counts when its product lies below
    // that group. Prints.DVD is below Prints but not below Posters.
    EXPECT_TRUE(IsFixedItemSelected(second, TImageDVDCartItemData::kClassName, Find("Prints")));
    EXPECT_FALSE(IsFixedItemSelected(second, TImageDVDCartItemData::kClassName, Find("Posters")));

    // Both names are already taken. The first is written in lower case, so registration also
    // refuses a name that differs from a known class only in letter case.
    for (const QByteArray& name : {QByteArray("timagedvdcartitemdata"), QByteArray("TPrintCartItemData")}) {
        SCOPED_TRACE(name.constData());
        EXPECT_THROW(RegisterManagedCartItemClass(name, [] { return std::make_unique<TImageDVDCartItemData>(); }),
                     EWOCException);
    }
    // Looking up an unknown class name gives an empty result and does not throw, unlike
    // registering a taken one.
    EXPECT_FALSE(FindManagedCartItemClass("TNoSuchItem"));
}

TEST_F(CartItemKindsTest, PhotoBookReferencesFollowThePageCountAndTheDefinition)
{
    TXMLDocument document;
    TXMLNode node = document.AddChild("item");
    node.SetAttribute("filename", Path(QStringLiteral("book.pbf")));
    node.SetAttribute("pagecount", QStringLiteral("48"));
    node.SetAttribute("quantity", QStringLiteral("3"));
    node.SetAttribute("display_name", QStringLiteral("Summer"));
    TPhotoBookRefCartItemData item;
    // The item starts at the P24 size. Loading a page count of 48 moves it to P42, the size of the
    // same family that takes this count.
    item.SetProduct(Find("Books.Square.P24"));
    ASSERT_TRUE(item.LoadFrom(node));
    EXPECT_EQ(item.Product, Find("Books.Square.P42"));
    EXPECT_EQ(item.Quantity, 3);
    EXPECT_EQ(item.DisplayName, QStringLiteral("Summer"));
    // An unreadable book: no preview, no error.
    ASSERT_TRUE(test::WriteText(item.DocumentFileName, "<photobook_def"));
    EXPECT_TRUE(item.GetPreviewBitmap()->isNull());

    // The definition check gets the cover-background flag from the family's folder.
    TPhotoBookDef book;
    // Scaled to 150 pixels high, the 200 x 100 spread becomes 300 x 150, and its right half is the
    // 150 x 150 preview expected below. Saving the book also replaces the unreadable text written
    // above.
    auto cover = std::make_unique<TPageDef>(&book);
    cover->SetHSize(200);
    cover->SetVSize(100);
    book.InsertPage(std::move(cover), -1);
    ASSERT_TRUE(book.SaveTo(item.DocumentFileName, TSaveParams(), false));
    // The preview is the front cover: the right half of the cover spread, 150 pixels high.
    EXPECT_EQ(item.GetPreviewBitmap()->size(), QSize(150, 150));
    {
        // An odd rendered width (303): the front cover is its half, rounded down.
        TPhotoBookDef odd;
        auto spread = std::make_unique<TPageDef>(&odd);
        // At a height of 150 pixels the 101 x 50 spread is scaled by 3 to 303 x 150. Half of 303
        // is 151.5, and the preview is 151 wide.
        spread->SetHSize(101);
        spread->SetVSize(50);
        odd.InsertPage(std::move(spread), -1);
        ASSERT_TRUE(odd.SaveTo(item.DocumentFileName, TSaveParams(), false));
        EXPECT_EQ(item.GetPreviewBitmap()->size(), QSize(151, 150));
        // Puts the first book back, because the definition checks below read the same file.
        ASSERT_TRUE(book.SaveTo(item.DocumentFileName, TSaveParams(), false));
    }
    // Default.pbd lies in the same folder as the book and serves as the family's definition.
    // Without it there would be nothing to compare the book with.
    ASSERT_TRUE(book.SaveTo(Path(QStringLiteral("Default.pbd")), TSaveParams(), false));
    // Both hooks below write into this one vector, so it records the order of the calls as well as
    // the flag. The hooks refer to locals of this test, and TearDown removes them before another
    // test starts.
    std::vector<bool> flags;
    SetPhotoBookDefinitionChecks({[&](TPhotoBookDef&, TPhotoBookDef&, bool missing) {
                                      flags.push_back(missing);
                                      return false;
                                  },
                                  [&](TPhotoBookDef&, TPhotoBookDef&, bool missing, bool, QStringList& problems) {
                                      flags.push_back(missing);
                                      problems << QStringLiteral("pages");
                                      return false;
                                  }});
    EXPECT_FALSE(item.CheckDefinition());
    QStringList problems;
    EXPECT_FALSE(item.ListDefinitionProblems(false, problems));
    ASSERT_TRUE(test::WriteText(Path(QStringLiteral("CoverBkgnds.pbc")), "backgrounds"));
    EXPECT_FALSE(item.CheckDefinition());
    // The first two calls ran before CoverBkgnds.pbc existed and got true, the third ran after it
    // was written and got false. The folder is looked at on every call, so a file added later is
    // noticed.
    EXPECT_EQ(flags, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(problems, QStringList{QStringLiteral("pages")});

    // The cart warns about such books once per kind of problem, with the product's name.
    TCart cart(nullptr, 1, 0, false);
    // The hooks still answer false, so the cart's own checks below meet a book that does not match
    // its definition.
    std::unique_ptr<TCartItemData> owned = cart.CreatePhotoBookRefItem(item.DocumentFileName, "Books.Square",
                                                                        *m_app->App.Products);
    cart.AddItem(owned, false);
    // Only the questions of the next two calls may remain, because they are checked by position:
    // first the one about the definition, then the one about page counts.
    m_app->Asked.clear();
    cart.CheckPhotoBookRefs();
    cart.CheckPhotoBookRefPageCounts();
    ASSERT_EQ(m_app->Asked.size(), 2u);
    EXPECT_TRUE(m_app->Asked[0].Text.contains(QStringLiteral("Square book<br>")));
    EXPECT_TRUE(m_app->Asked[1].Text.contains(QStringLiteral("<li>Square book")));
    // A product id not found in the catalogue throws; no item without a product is returned.
    EXPECT_THROW(cart.CreatePhotoBookRefItem(item.DocumentFileName, "Gone.Book", *m_app->App.Products),
                 EWOCException);
}

TEST_F(CartItemKindsTest, TheModelsChecksPassAConformingBookAndNameABadPageCount)
{
    SetPhotoBookDefinitionChecks(PhotoBookModelChecks());
    TPhotoBookRefCartItemData item;
    item.SetProduct(Find("Books.Square.P24"));
    item.DocumentFileName = Path(QStringLiteral("book.pbf"));
    const QString demo = test::DemoDataPath(QStringLiteral("Documents/DemoPhotoBook.pbf"));
    TPhotoBookDef book;
    int64_t version = 10000;
    ASSERT_TRUE(book.LoadFromFile(demo, demo, version, -1, -1, {}));
    ASSERT_TRUE(book.SaveTo(item.DocumentFileName, TSaveParams(), false));
    // Pages.Count() counts entries of the document, which need not equal the pages of the book, so
    // the count is converted before it is used as a page limit below.
    const int pages = book.EntryCountToPageCount(book.Pages.Count());

    // Both documents take the cover mode of the family's folder: without cover backgrounds 1.
    std::vector<std::pair<int, int>> modes;
    const TPhotoBookDefinitionChecks model = PhotoBookModelChecks();
    // Wraps the model's own check to note the cover mode of both documents. The answer is held
    // back until the modes are read, because they are set while the check runs.
    SetPhotoBookDefinitionChecks({[&](TPhotoBookDef& b, TPhotoBookDef& d, bool missing) {
                                      const bool answer = model.Check(b, d, missing);
                                      modes.emplace_back(b.ConversionMode, d.ConversionMode);
                                      return answer;
                                  },
                                  model.ListProblems});
    ASSERT_TRUE(book.SaveTo(Path(QStringLiteral("Default.pbd")), TSaveParams(), false));
    item.CheckDefinition();
    ASSERT_TRUE(test::WriteText(Path(QStringLiteral("CoverBkgnds.pbc")), "backgrounds"));
    item.CheckDefinition();
    // Removed again so that the cases below run without cover backgrounds, as the first call did.
    // The two calls above gave mode 1 without the file and mode 0 with it, each time for book and
    // definition alike.
    QFile::remove(Path(QStringLiteral("CoverBkgnds.pbc")));
    EXPECT_EQ(modes, (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}}));
    // Back to the plain checks, so the cases below add nothing to the recorded modes.
    SetPhotoBookDefinitionChecks(model);

    // The family's definition has the book's sizes; only its page range decides.
    struct TCase {
        int Minimum;
        bool Conforms;
    };
    // A minimum equal to the book's page count still conforms, so the limit is inclusive. With two
    // pages more the book is too short and exactly one problem is listed. CheckDefinition stays
    // true in both cases: the page range matters only to ListDefinitionProblems.
    for (const TCase& c : {TCase{pages, true}, TCase{pages + 2, false}}) {
        SCOPED_TRACE(c.Minimum);
        TPhotoBookDef definition;
        ASSERT_TRUE(definition.LoadFromFile(demo, demo, version, -1, -1, {}));
        definition.MinPageCount = c.Minimum;
        ASSERT_TRUE(definition.SaveTo(Path(QStringLiteral("Default.pbd")), TSaveParams(), false));
        EXPECT_TRUE(item.CheckDefinition());
        QStringList problems;
        EXPECT_EQ(item.ListDefinitionProblems(false, problems), c.Conforms);
        EXPECT_EQ(problems.size(), c.Conforms ? 0 : 1);
    }
}

TEST_F(CartItemKindsTest, TheMaskIsLoadedOncePerPageAndMonthsAreNamed)
{
    int loads = 0;
    // The loader counts its calls and returns a 10 x 10 mask, transparent except for one blue
    // pixel at (5, 5). Painted to 20 x 20 it doubles in size, so that pixel covers (10, 10) on the
    // canvas while the corner stays white.
    TProductMaskPainter painter([&](const QString&) {
        ++loads;
        QImage mask(10, 10, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        mask.setPixel(5, 5, qRgba(0, 0, 255, 255));
        return mask;
    });
    TProductMultiPageDef document;
    auto page = std::make_unique<TProductPageDef>(&document);
    page->PageMaskFile = "mug.png";
    // InsertPage takes over the unique_ptr, so the page's address is noted before the move for the
    // Paint calls.
    TProductPageDef* masked = page.get();
    document.InsertPage(std::move(page), -1);
    auto plain = std::make_unique<TProductPageDef>(&document);
    TProductPageDef* unmasked = plain.get();
    document.InsertPage(std::move(plain), -1);

    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The painter lives in a block of its own, so it has finished with the image before any
        // pixel is read.
        QPainter p(&canvas);
        // Painted twice in a row for the same page; the load count of 1 shows that the second call
        // used the mask already loaded.
        painter.Paint(p, 0, masked, 20, 20, 0);
        painter.Paint(p, 0, masked, 20, 20, 0);
    }
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(canvas.pixel(10, 10), qRgba(0, 0, 255, 255));
    EXPECT_EQ(canvas.pixel(0, 0), qRgba(255, 255, 255, 255)); // transparency kept
    QImage untouched(20, 20, QImage::Format_ARGB32);
    untouched.fill(Qt::white);
    // The copy shares its pixels with untouched until something is painted on it, when Qt gives it
    // its own. The original therefore stays usable for the comparison.
    QImage other = untouched;
    {
        QPainter p(&other);
        // A page without a mask file leaves the canvas alone and does not call the loader, so the
        // count stays at 1.
        painter.Paint(p, 0, unmasked, 20, 20, 0);
    }
    EXPECT_EQ(other, untouched);
    EXPECT_EQ(loads, 1);

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A month may come as its plain number or with 100 added: 103 gives March and 12 gives
    // December. 100 and 113 stand for months 0 and 13 and give an empty text. The names follow the
    // default locale, so it is set to English for these checks.
    EXPECT_EQ(TProductMaskPainter::MonthCaption(103), QStringLiteral("March"));
    EXPECT_EQ(TProductMaskPainter::MonthCaption(12), QStringLiteral("December"));
    EXPECT_EQ(TProductMaskPainter::MonthCaption(100), QString());
    EXPECT_EQ(TProductMaskPainter::MonthCaption(113), QString());
    QLocale::setDefault(QLocale::system());
}

// Every designed product of the demo lab whose pages come from its page templates starts with a
// frame to take the customer's photo: a new item of it is no empty page the customer cannot fill.
TEST(DemoDesignedProductsTest, ANewItemOfEachStartsWithAFrameForAPhoto)
{
    test::TPagesInstalled pages;
    test::TCartTestApp app;
    std::unique_ptr<TProductItemList> demo = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
    ASSERT_TRUE(demo);
    // Replaces the app's catalogue with the demo lab's. The list leaves its unique_ptr and the
    // deleter passed here becomes responsible for it.
    app.App.Products = TOwnedPtr<TProductItemList>(demo.release(), [](TProductItemList* l) { delete l; });
    std::vector<TProductItem*> leaves;
    // A std::function, because the lambda has to call itself by name. The null test in the loop
    // covers a node without a child list.
    std::function<void(TProductItemList*)> walk = [&](TProductItemList* list) {
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            TProductItem* node = list->GetItem(i);
            // Only leaves count, and of these only visible designed products whose pages come from
            // templates. Calendars, DVD shows and documents that define their own pages are left
            // out, since the promise of a ready frame is not made for them.
            if (node->HasChildren())
                walk(node->Children.get());
            else if (node->EditKind == ekProducts && !node->DocumentDefinesOwnPages() && !node->IsCalendar()
                     && !node->IsDVDShow() && !node->Hidden)
                leaves.push_back(node);
        }
    };
    walk(app.App.Products.get());
    // Guards against an empty run: if the filter or the demo catalogue changed so that hardly any
    // product was left, the loop below would pass without having tested much.
    ASSERT_GE(leaves.size(), 3u);
    for (TProductItem* product : leaves) {
        SCOPED_TRACE(product->GetFullId().constData());
        std::unique_ptr<TCartItemData> item = CreateProductCartItem(product);
        ASSERT_TRUE(item && item->Document);
        const TPageDef* first = item->Document->Pages.GetItem(0);
        // Reported with ADD_FAILURE and continue, not a fatal assertion, so the remaining products
        // are still checked. The continue is needed because the lines below use the first print
        // area.
        if (first == nullptr || first->PrintDefs.Count() == 0) {
            ADD_FAILURE() << "the first page has no print area";
            continue;
        }
        EXPECT_GT(first->PrintDefs.GetItem(0)->PictureDefs.Count(), 0);
        // Empty, it is refused for the cart as a product without photo.
        item->Validate();
        // Fatal, because the next line reads the first error and there must be one.
        ASSERT_GT(item->Errors->Count(), 0);
        EXPECT_EQ(item->Errors->GetError(0)->Code(), 3001);
    }
}

// The order files mark a book's cover mode by this check; the lab's data may spell the file in
// another letter case, and product folders are stored with placeholders.
TEST(CoverBackgroundsFile, FoundInAnyLetterCaseAndBehindAPlaceholder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("with"));
    QDir(root.path()).mkpath(QStringLiteral("without"));
    // The name differs in letter case from the CoverBkgnds.pbc used elsewhere in these tests. The
    // file stays empty, as only its presence is asked for.
    QFile file(root.path() + QStringLiteral("/with/coverbkgnds.PBC"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString registered;
    // The macro is registered outside this test's own objects, so the last line of the test sets
    // it to an empty path. Otherwise it would go on pointing at a temporary folder that is deleted
    // when the test ends.
    RegisterPathMacro(registered, QStringLiteral("{CoverTest}"), root.path());

    // The folder may end in a slash or begin with a placeholder followed by a backslash. A folder
    // that does not exist and an empty path both count as having no such file, and neither is
    // treated as an error.
    const struct {
        QString folder;
        bool missing;
    } cases[] = {
        {root.path() + QStringLiteral("/with"), false},
        {root.path() + QStringLiteral("/with/"), false},
        {QStringLiteral("{CoverTest}\\with"), false},
        {root.path() + QStringLiteral("/without"), true},
        {root.path() + QStringLiteral("/absent"), true},
        {QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(IsCoverBackgroundsFileMissing(c.folder), c.missing);
    }
    RegisterPathMacro(registered, QStringLiteral("{CoverTest}"), QString());
}

} // namespace
} // namespace woc
