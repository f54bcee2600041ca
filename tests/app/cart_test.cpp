// The cart and its file: every item kind saved, loaded and saved again to the same XML; the older
// item forms; dropped reprints; substitute products; the locked-picture question; items of groups
// the catalogue lost; the space count; the fixed cart file; and that neither a stored picture
// folder name nor a failing save can cost the customer files outside or inside the cart, and that
// every item's picture gets a copy of its own beside the files the folder already holds.
#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "cart_file_support.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// A throwing managed item: stands for a save that fails midway.
class TFailingItem : public TManagedCartItemData {
public:
    // The same string is passed to RegisterManagedCartItemClass in
    // AFailedResaveKeepsThePreviousCartAndPictures, so the two have to be changed together.
    QByteArray GetClassName() const override { return "TFailingTestItem"; }
    // Throws a standard exception before touching the node or the counter. The cart's Save has to
    // catch it and answer -1; an exception that got out of Save would fail the test.
    void SaveTo(const TXMLNode&, const QString&, uint8_t, uint8_t, int64_t&) override
    {
        throw std::runtime_error("disk full");
    }
};

// Each test gets its own temporary folder and its own application with the same catalogue, so
// settings, asked questions and files do not carry over from one test to the next. Tests reach the
// catalogue through Find and Catalogue, and fill their carts through Print and Add.
class CartTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps googletest from running the test body, so the tests can rely on
    // the folder and on m_app. The books folder is made before the catalogue text that names it is
    // handed to the application.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(Path(QStringLiteral("books")));
        m_app = std::make_unique<test::TCartTestApp>(test::KindsCatalogue(Path(QStringLiteral("books"))),
                                                     test::kKindsArticles);
    }
    // The application goes first, while the temporary folder still exists. Clearing the image
    // source matters when an ASSERT leaves the locked-picture test early: its lambda refers to
    // local variables of that test, which are gone by now.
    void TearDown() override
    {
        m_app.reset();
        SetImageInfoSource({});
    }
    // Only builds a name inside the temporary folder; nothing is created or checked.
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    TProductItemList& Catalogue() { return *m_app->App.Products; }
    TProductItem* Find(const QByteArray& id) { return m_app->Find(id); }

    // Makes a print that still refers to the customer's own picture file. Only a writing Save
    // copies the picture into the cart's picture folder and makes the item refer to that copy,
    // which several tests rely on when they ask for GetPictureFileName afterwards.
    std::unique_ptr<TPrintCartItemData> Print(const QString& picture, const QByteArray& product = "Prints.10")
    {
        auto item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(Find(product));
        item->GetFirstPictureDef()->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
        item->SetFitting(pfoCut);
        return item;
    }
    // AddItem takes the pointer by reference and empties it when the cart accepts the item, so a
    // null pointer afterwards proves the change of owner. This helper is therefore not usable for
    // duplicates, which AddItem leaves with the caller.
    void Add(std::unique_ptr<TCartItemData> item, TCart& cart)
    {
        std::unique_ptr<TCartItemData> owned = std::move(item);
        cart.AddItem(owned, false);
        EXPECT_EQ(owned, nullptr);
    }
    // The saved file without the program's version attributes, for comparing two saves.
    QByteArray SavedXML(const QString& file)
    {
        auto document = ReadXMLDocumentFromFile(file);
        TXMLNode root = document->DocumentElement();
        for (const char* name : {"exe_version", "product_version", "product_name", "original_filename", "exe_name"})
            root.RemoveAttribute(name);
        // Serialising starts at the root element, so no XML declaration is included; the
        // empty-cart test can thus compare against a bare cart element.
        return GetNodeXML(root);
    }
    // Writes a photo book file and answers its full path. The pages are all alike, 200 by 100, so
    // the position they are inserted at has no influence on the result. The save is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    QString WriteBook(const QString& name, int pages)
    {
        TPhotoBookDef book;
        book.ProductId = "Books.Square.P24";
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_unique<TPageDef>(&book);
            page->SetHSize(200);
            page->SetVSize(100);
            book.InsertPage(std::move(page), -1);
        }
        const QString file = Path(name);
        EXPECT_TRUE(book.SaveTo(file, TSaveParams(), false));
        return file;
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the
    // application and everything else that may refer to files in it.
    QTemporaryDir m_dir;
    test::TPagesInstalled m_pages;
    std::unique_ptr<test::TCartTestApp> m_app;
};

// Puts a print, a card, a book and the fixed DVD item into one cart, saves it, loads it into a
// second cart and saves that over the same file. Equal XML from both saves shows that loading lost
// or altered nothing that Save writes.
TEST_F(CartTest, EveryItemKindSavesLoadsAndSavesAgainToTheSameXML)
{
    const QString cartFile = Path(QStringLiteral("Holiday.psc"));
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = cartFile;
    // The fixed items come from the catalogue and not from the cart file. They have to be in place
    // before Load, which restores the stored state into these objects, as the checks on loadedDvd
    // show. This catalogue yields exactly one, the image DVD, which makes the static_cast further
    // down valid.
    cart.FixedItems = CreateFixedItemList(Catalogue(), nullptr);
    ASSERT_EQ(cart.FixedItems.size(), 1u);

    auto print = Print(test::WriteJpeg(Path(QStringLiteral("beach.jpg"))));
    print->CartDisplayName = "Beach";
    print->Quantity = 3;
    print->SaveInAlbum = true;
    Add(std::move(print), cart);

    auto product = CreateProductCartItem(Find("Products.Card"));
    product->Document->Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo->SetPhotoFile(
        test::WriteJpeg(Path(QStringLiteral("card.jpg"))), QStringLiteral("card.jpg"), false, QString(),
        paOutsideDefault, false);
    Add(std::move(product), cart);

    auto book = cart.CreatePhotoBookRefItem(WriteBook(QStringLiteral("Summer.pbf"), 3), "Books.Square",
                                            Catalogue());
    // The file written above has three pages; the count is overridden to have a product chosen for
    // 48. The loaded item is expected to have Books.Square.P42, so the chosen product has to
    // survive the file instead of falling back to the P24 stored in the book itself.
    book->BookPageCount = 48;
    book->SetProduct(FindBookProductForPageCount(*book->Product, 48));
    book->Quantity = 2;
    Add(std::move(book), cart);

    auto* dvd = static_cast<TImageDVDCartItemData*>(cart.FixedItems[0].get());
    dvd->Selected = true;
    dvd->Title = QStringLiteral("Our summer");
    dvd->SortOrder = dsoAlphabetical;
    cart.AddFixedItem(dvd);
    cart.IndexPrint = true;
    cart.IndexPrintText = "index";

    // Save answers -1 on failure, while 0 is a valid result, as the empty cart shows. Success is
    // therefore tested as greater than -1 and not as non-zero.
    ASSERT_GT(cart.Save(true, csfWrite, 0), -1);
    const QByteArray first = SavedXML(cartFile);
    EXPECT_TRUE(first.contains("picture_foldername=\"Holiday-files\"")) << first.constData();
    EXPECT_TRUE(first.contains("<indexprint>index</indexprint>"));

    // The card's second frame is empty: that alone asks for the customer's attention, unless
    // the lab turned the notice off.
    {
        // This load has to come before notify_incomplete_item_load is set to 0 below, because it
        // checks the behaviour with the notice on. A false result here does not mean that items
        // are missing: print, card and book are all loaded.
        TCart incomplete(nullptr, 1, 0, false);
        incomplete.FixedItems = CreateFixedItemList(Catalogue(), nullptr);
        QString message;
        EXPECT_FALSE(incomplete.Load(cartFile, Catalogue(), true, message));
        EXPECT_EQ(message, QStringLiteral("There is an incomplete order found in your shopping cart. Please review the "
                                          "products you have chosen."));
        EXPECT_EQ(incomplete.Count(), 3);
    }
    TCart loaded(nullptr, 1, 0, false);
    loaded.FixedItems = CreateFixedItemList(Catalogue(), nullptr);
    m_app->App.Settings.SetValue("notify_incomplete_item_load", "0");
    QString message;
    EXPECT_TRUE(loaded.Load(cartFile, Catalogue(), true, message)) << message.toStdString();
    // The three are the print, the card and the book. The DVD is not among them; its state is
    // found in FixedItems.
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_TRUE(loaded.IndexPrint);
    EXPECT_EQ(loaded.IndexPrintText, QByteArray("index"));
    EXPECT_EQ(loaded.GetItem(0)->Quantity, 3);
    EXPECT_EQ(loaded.GetItem(2)->Product, Find("Books.Square.P42"));
    auto* loadedDvd = static_cast<TImageDVDCartItemData*>(loaded.FixedItems[0].get());
    EXPECT_TRUE(loadedDvd->Selected);
    EXPECT_EQ(loadedDvd->Title, QStringLiteral("Our summer"));
    EXPECT_EQ(loadedDvd->SortOrder, dsoAlphabetical);
    // Repeats the step done for the first cart, so that both saves start from the same state.
    loaded.AddFixedItem(loadedDvd);

    const QString again = Path(QStringLiteral("Again.psc"));
    ASSERT_TRUE(QFile::copy(cartFile, again));
    // The picture folder name follows the cart's file name, Holiday.psc giving Holiday-files.
    // Saving under the original name keeps the picture_foldername attribute equal in both XML
    // texts.
    loaded.FileName = cartFile;
    ASSERT_GT(loaded.Save(true, csfWrite, 0), -1);
    EXPECT_EQ(SavedXML(cartFile).toStdString(), first.toStdString());
}

// Builds a cart by hand with one item in the first format and one in the current format that lacks
// its fitting, then loads it once for each value of the fitting setting.
TEST_F(CartTest, OlderItemFormsStillLoad)
{
    const QString picture = test::WriteJpeg(Path(QStringLiteral("old.jpg")));
    TPhotoDef photo(nullptr);
    photo.SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
    TXMLDocument document;
    TXMLNode cartNode = document.AddChild("cart");
    // First format: no version, the photo directly inside, product and quantity on lines/line.
    TXMLNode v1 = cartNode.AddChild("item");
    // In this form the product and the quantity are read from the line element: the checks below
    // expect product Prints.13 and quantity 4.
    v1.SetAttribute("id", QStringLiteral("Prints.13"));
    photo.SaveTo(v1.AddChild("photo_def"), TSaveParams());
    TXMLNode line = v1.AddChild("lines").AddChild("line");
    line.SetAttribute("productid", QStringLiteral("Prints.13"));
    line.SetAttribute("quantity", QStringLiteral("4"));
    // Current version without printfitting: the application's default fitting.
    TXMLNode current = cartNode.AddChild("item");
    current.SetAttribute("id", QStringLiteral("Prints.10"));
    // The version is written with a comma here and with a point in the test of dropped items. The
    // item still has to be read as the current form, with its quantity of 2 taken from the
    // attribute on the item itself.
    current.SetAttribute("psc_version", QStringLiteral("1,1"));
    current.SetAttribute("productid", QStringLiteral("Prints.10"));
    current.SetAttribute("quantity", QStringLiteral("2"));
    auto source = Print(picture);
    int64_t total = 0;
    source->GetFirstPictureDef()->Photo->File = picture;
    source->Document->SaveTo(current.AddChild("multi_page_def"), TSaveParams());
    // Carts written by Save contain a misc element too. This one is empty, so the loaded cart must
    // not have the index print switched on.
    cartNode.AddChild("misc");
    const QString file = Path(QStringLiteral("old.psc"));
    SaveXMLDocument(document, file, false, true, false);
    Q_UNUSED(total);

    // The application's default fitting: off gives the lab's fitting, the default with borders
    // borders, every other one cutting.
    struct Row {
        const char* setting;
        TPrintFittingOption fitting;
    };
    for (const Row& row : {Row{"defaultaddborders", pfoAddBorders}, Row{"off", pfoBackend}, Row{"", pfoCut},
                           Row{"defaultcutpaper", pfoCut}}) {
        SCOPED_TRACE(row.setting);
        // The setting has to be in place before Load, because the item without a stored fitting
        // gets its FittingMode while it is read. With "off" the second item ends up with
        // pfoBackend; with an empty value it gets pfoCut.
        m_app->App.Settings.SetValue("printsformatadjusting", row.setting);
        TCart cart(nullptr, 1, 0, false);
        QString message;
        EXPECT_TRUE(cart.Load(file, Catalogue(), true, message)) << message.toStdString();
        ASSERT_EQ(cart.Count(), 2);
        auto* first = dynamic_cast<TPrintCartItemData*>(cart.GetItem(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetPictureFileName(), picture);
        EXPECT_EQ(first->Product, Find("Prints.13"));
        EXPECT_EQ(first->Quantity, 4);
        auto* second = dynamic_cast<TPrintCartItemData*>(cart.GetItem(1));
        EXPECT_EQ(second->FittingMode, row.fitting);
        EXPECT_EQ(second->Quantity, 2);
        EXPECT_FALSE(cart.IndexPrint);
    }
}

// Two kinds of loss are reported in two ways. A print whose picture file is missing goes into the
// message that Load hands back; an item whose group is unknown is listed in a question put to the
// customer. Of the three saved items only the first print remains.
TEST_F(CartTest, DeletedReprintPicturesAndLostGroupsAreReported)
{
    const QString kept = test::WriteJpeg(Path(QStringLiteral("kept.jpg")));
    const QString gone = test::WriteJpeg(Path(QStringLiteral("gone.jpg")));
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = Path(QStringLiteral("c.psc"));
    Add(Print(kept), cart);
    Add(Print(gone), cart);
    auto poster = Print(kept, "Posters.A2");
    Add(std::move(poster), cart);
    ASSERT_GT(cart.Save(true, csfWrite, 0), -1);
    // The copy in the picture folder is what the cart refers to now.
    const QString folder = cart.GetPictureFolder(false);
    const auto* second = static_cast<TPrintCartItemData*>(cart.GetItem(1));
    ASSERT_TRUE(second->GetPictureFileName().startsWith(folder));
    // Removes the copy inside the picture folder, not the customer's gone.jpg, which still exists.
    // The item must be dropped all the same, so loading goes by the copy the cart file names.
    ASSERT_TRUE(QFile::remove(second->GetPictureFileName()));

    // The catalogue lost the posters meanwhile.
    auto smaller = test::KindsCatalogue(Path(QStringLiteral("books")))
                       .replace("<group id=\"Posters\" edit=\"prints\" dispname=\"Posters\">", "<group id=\"Gone\">");
    // A second application exists beside m_app from here on. The question about removed items is
    // expected in the list of this one, whose catalogue is also the one passed to Load.
    test::TCartTestApp app(smaller, test::kKindsArticles);
    TCart loaded(nullptr, 1, 0, false);
    QString message;
    EXPECT_FALSE(loaded.Load(cart.FileName, *app.App.Products, false, message));
    EXPECT_EQ(loaded.Count(), 1);
    EXPECT_EQ(message, QStringLiteral("While loading the shopping cart, the pictures for reprint were not found. The "
                                      "associated entries were deleted."));
    ASSERT_EQ(app.Asked.size(), 1u);
    EXPECT_TRUE(app.Asked[0].Text.startsWith(QStringLiteral("Some items had to be removed: <ul><li>")));
    EXPECT_TRUE(app.Asked[0].Text.contains(QStringLiteral("A2 poster")));
}

// Each of the five nodes offers a different set of names. The name kept for deleted products wins
// over the product id (9 x 9, not Prints.Gone), a display name wins over the item id, the product
// id wins over the item id (Nowhere.Card, not Products.Card), and the item id is the last resort
// (Lost.Thing).
TEST_F(CartTest, DroppedItemsAreListedByTheBestNameTheirNodeHas)
{
    // A print whose format the catalogue lost meanwhile.
    TCart saved(nullptr, 1, 0, false);
    saved.FileName = Path(QStringLiteral("names.psc"));
    Add(Print(test::WriteJpeg(Path(QStringLiteral("print.jpg")))), saved);
    ASSERT_GT(saved.Save(true, csfWrite, 0), -1);
    auto document = ReadXMLDocumentFromFile(saved.FileName);
    TXMLNode root = document->DocumentElement();
    root.Child(0).SetAttribute("productid", QStringLiteral("Prints.Gone"));
    root.Child(0).SetAttribute("display_name_after_product_deletion", QStringLiteral("9 x 9"));
    // The misc element is taken out and added again after the new items, so that it stays the last
    // child as in a file written by Save.
    root.RemoveChild(root.FindChild("misc"));
    TXMLNode book = root.AddChild("item");
    book.SetAttribute("id", QStringLiteral("Books.Gone"));
    book.SetAttribute("display_name", QStringLiteral("Winter <book>"));
    TXMLNode product = root.AddChild("item");
    product.SetAttribute("id", QStringLiteral("Products.Card"));
    product.SetAttribute("productid", QStringLiteral("Nowhere.Card"));
    TXMLNode group = root.AddChild("item");
    group.SetAttribute("id", QStringLiteral("Lost.Thing"));
    // A print whose document cannot be read.
    TXMLNode unread = root.AddChild("item");
    unread.SetAttribute("id", QStringLiteral("Prints.10"));
    // Version and product are both valid, but no multi_page_def child follows. The item thus fails
    // only when its document is read, and it must still be listed by its display name.
    unread.SetAttribute("psc_version", QStringLiteral("1.1"));
    unread.SetAttribute("display_name", QStringLiteral("Unread print"));
    unread.SetAttribute("productid", QStringLiteral("Prints.10"));
    root.AddChild("misc");
    SaveXMLDocument(*document, saved.FileName, false, true, false);

    TCart cart(nullptr, 1, 0, false);
    QString message;
    // The result is not checked; what counts is that no item survives and that one question names
    // all five, in the order of the file.
    cart.Load(saved.FileName, Catalogue(), true, message);
    EXPECT_EQ(cart.Count(), 0);
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_EQ(m_app->Asked[0].Text.toStdString(), "Some items had to be removed: <ul><li>9 x 9</li>"
                                                  "<li>Winter &lt;book&gt;</li><li>Nowhere.Card</li>"
                                                  "<li>Lost.Thing</li><li>Unread print</li></ul>");
}

// Saves two cards and then edits the file so that both name products the catalogue lacks. The
// first finds a substitute with room for its content and keeps its picture; the second does not
// and is listed as removed.
TEST_F(CartTest, SubstituteProductsKeepTheirPicturesOrAreListed)
{
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = Path(QStringLiteral("s.psc"));
    auto card = CreateProductCartItem(Find("Products.Card"));
    // This is the second print area of the card. Leaving the first one empty shows that the
    // picture stays at its own position in the substitute and does not move up to the first free
    // frame.
    TPictureDef* frame = card->Document->Pages.GetItem(0)->PrintDefs.GetItem(1)->PictureDefs.GetItem(0);
    frame->Photo->SetPhotoFile(test::WriteJpeg(Path(QStringLiteral("c.jpg"))), QStringLiteral("c.jpg"), false,
                               QString(), paOutsideDefault, false);
    Add(std::move(card), cart);
    Add(CreateProductCartItem(Find("Products.Card")), cart);
    ASSERT_GT(cart.Save(true, csfWrite, 0), -1);
    // The file names products the catalogue no longer has: a card colour (its group's default
    // child fits) and a mug size whose one-area page cannot take the card's two areas.
    QFile file(cart.FileName);
    auto document = ReadXMLDocumentFromFile(cart.FileName);
    TXMLNode root = document->DocumentElement();
    root.Child(0).SetAttribute("productid", QStringLiteral("Products.Card.Green"));
    root.Child(1).SetAttribute("productid", QStringLiteral("Products.Mug.Big"));
    root.Child(1).SetAttribute("display_name_after_product_deletion", QStringLiteral("<Big> mug"));
    SaveXMLDocument(*document, cart.FileName, false, true, false);

    TCart loaded(nullptr, 1, 0, false);
    QString message;
    // The card's first area is empty, so with the notice on Load would answer false for an
    // incomplete item and hide what is tested here.
    m_app->App.Settings.SetValue("notify_incomplete_item_load", "0");
    EXPECT_TRUE(loaded.Load(cart.FileName, Catalogue(), false, message)) << message.toStdString();
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.GetItem(0)->Product, Find("Products.Card.Red"));
    const TPictureDef* kept =
        loaded.GetItem(0)->Document->Pages.GetItem(0)->PrintDefs.GetItem(1)->PictureDefs.GetItem(0);
    // Only the extension is compared, because the picture is now the copy in the picture folder,
    // which has a name of its own instead of c.jpg.
    EXPECT_TRUE(kept->Photo->File.endsWith(QStringLiteral(".jpg"))) << kept->Photo->File.toStdString();
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_TRUE(m_app->Asked[0].Text.contains(QStringLiteral("&lt;Big&gt; mug")));
}

// Saves two prints, whose copies become File_001.jpg and File_002.jpg in item order, and loads
// them with one of the two failing on its first read. Cancelling at the second file leaves one
// item, cancelling at the first leaves none.
TEST_F(CartTest, LockedPictureQuestionRetriesIgnoresOrCancels)
{
    const QString a = test::WriteJpeg(Path(QStringLiteral("a.jpg")));
    const QString b = test::WriteJpeg(Path(QStringLiteral("b.jpg")));
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = Path(QStringLiteral("l.psc"));
    Add(Print(a), cart);
    Add(Print(b), cart);
    ASSERT_GT(cart.Save(true, csfWrite, 0), -1);

    struct Row {
        const char* name;
        QString locked;
        // The answers given to the questions in turn. The row is constant, so the application
        // receives a copy that it can use up.
        std::deque<int> answers;
        int items;
        size_t questions;
    };
    const std::vector<Row> rows = {
        {"retry, then it reads", QStringLiteral("File_001.jpg"), {kMrRetry}, 2, 1},
        {"ignore drops the item", QStringLiteral("File_001.jpg"), {5 /* ignore */}, 1, 1},
        {"cancel stops reading", QStringLiteral("File_001.jpg"), {kMrCancel}, 0, 1},
        {"cancel keeps the items read before", QStringLiteral("File_002.jpg"), {kMrCancel}, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The picture is locked on its first read only.
        int reads = 0;
        SetImageInfoSource([&](const QString& file, bool, int32_t& w, int32_t& h) {
            // The name is tested first, so reads counts only reads of the locked file: the first
            // one fails, and a retry finds the counter at 1 and succeeds. The function still
            // answers true with a size of 60 by 40, so the loader has to notice the recorded error
            // and not just the result.
            if (file.endsWith(row.locked) && reads++ == 0)
                SetLastWOCError(kErrorLoadImage, "test", "locked");
            w = 60;
            h = 40;
            return true;
        });
        // The application is shared by all rows, so the questions of the previous row have to go
        // before this row's are counted.
        m_app->Asked.clear();
        m_app->Answers = row.answers;
        TCart loaded(nullptr, 1, 0, false);
        QString message;
        loaded.Load(cart.FileName, Catalogue(), true, message);
        EXPECT_EQ(loaded.Count(), row.items);
        ASSERT_EQ(m_app->Asked.size(), row.questions);
        EXPECT_EQ(m_app->Asked[0].Params.Buttons.size(), 3u);
        // The lambda refers to reads and row of this pass of the loop, so it must be unhooked
        // before they go out of scope.
        SetImageInfoSource({});
    }
}

// Adds a second item under a file name that differs from the first only in upper and lower case.
// The cart treats it as the same document, answers the index of the existing entry, 0, and keeps
// one item.
TEST_F(CartTest, AddingTheSameDocumentTwiceKeepsOneEntry)
{
    TCart cart(nullptr, 1, 0, false);
    auto first = CreateProductCartItem(Find("Products.Mug"));
    // Just a text to compare by; no file is made at this path.
    first->DocumentFileName = QStringLiteral("/home/a/Mug.ppd");
    std::unique_ptr<TCartItemData> owned = std::move(first);
    EXPECT_EQ(cart.AddItem(owned, true), 0);
    EXPECT_TRUE(cart.Changed);
    std::unique_ptr<TCartItemData> second = CreateProductCartItem(Find("Products.Mug"));
    EXPECT_EQ(cart.AddItem(second, false, QStringLiteral("/HOME/A/mug.PPD")), 0);
    EXPECT_NE(second, nullptr); // left with the caller
    EXPECT_EQ(cart.Count(), 1);
    EXPECT_EQ(cart.LastGroupId, QByteArray("Products"));
    EXPECT_EQ(cart.FindItemByFile(QStringLiteral("/home/a/MUG.ppd"), QString(), true), cart.GetItem(0));
}

// Counting and writing are separate modes of Save. Counting an empty cart answers at least 524288
// and creates no file; writing the same cart answers 0. Counting has to run first, or the check
// that no file exists would prove nothing.
TEST_F(CartTest, TheEmptyCartNeedsAtLeastOneBlockAndWritesItsFrame)
{
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = Path(QStringLiteral("empty.psc"));
    EXPECT_GE(cart.Save(true, csfCount, 0), 524288);
    EXPECT_FALSE(QFileInfo::exists(cart.FileName));
    EXPECT_EQ(cart.Save(true, csfWrite, 0), 0);
    const QByteArray xml = SavedXML(cart.FileName);
    EXPECT_EQ(xml, QByteArray("<cart picture_foldername=\"empty-files\"><misc/></cart>"));
}

// Three prints have the sequences 0, 1 and 2. With the filter on and 1 as the lowest, sequences 1
// and 2 are written, which makes two. The first row passes 2 without the filter flag and still
// expects all three, so the number alone has no effect.
TEST_F(CartTest, TheSequenceFilterWritesTheItemsFromTheLowestSequenceOn)
{
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = Path(QStringLiteral("sequences.psc"));
    for (int sequence : {0, 1, 2}) {
        auto item = Print(test::WriteJpeg(Path(QStringLiteral("s%1.jpg").arg(sequence))));
        item->OrderSequence = sequence;
        Add(std::move(item), cart);
    }
    struct Row {
        const char* name;
        uint8_t flags;
        int32_t lowest;
        int written;
    };
    for (const Row& row : {Row{"no filter", csfWrite, 2, 3}, Row{"from sequence 1 on", csfWrite | csfSequence, 1, 2},
                           Row{"a negative lowest sequence filters nothing", csfWrite | csfSequence, -1, 3}}) {
        SCOPED_TRACE(row.name);
        ASSERT_GE(cart.Save(true, row.flags, row.lowest), 0);
        auto document = ReadXMLDocumentFromFile(cart.FileName);
        int items = 0;
        // The root also has a misc child, so only nodes named item are counted. All rows write to
        // the same file; the three items of the last row show that filtering left the cart itself
        // complete.
        for (const TXMLNode& node : document->DocumentElement().ChildNodes())
            items += node.NodeName() == "item" ? 1 : 0;
        EXPECT_EQ(items, row.written);
    }
}

// A cart created with 0 as its second argument chooses its own file name when it has none, both
// for saving and for loading. Once it has a name, it reads the file it is given.
TEST_F(CartTest, HandlingModeZeroKeepsOneFixedCartFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    // The default cart folder lies below the home folder, so HOME points to a temporary folder
    // during this test. Without that the test would write to the real cart of whoever runs it. The
    // old value is put back at the end.
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString folder = TCart::GetDefaultCartFolder();
    EXPECT_TRUE(folder.startsWith(home.path())) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith(ExtractFileBaseName(QCoreApplication::applicationFilePath()) + u'/'));
    // Creates only the parent and leaves the last level for Save to make. The trailing slash has
    // to go first: for a path ending in a slash QFileInfo takes the whole path as the folder, so
    // the parent of /h/shop/ would come out as /h/shop instead of /h.
    QDir().mkpath(QFileInfo(ExcludeTrailingSlash(folder)).absolutePath());
    TCart cart(nullptr, 0, 0, false);
    ASSERT_EQ(cart.Save(true, csfWrite, 0), 0);
    EXPECT_EQ(cart.FileName, folder + QStringLiteral("Shopping cart.psc"));
    EXPECT_TRUE(QFileInfo::exists(cart.FileName));
    TCart loaded(nullptr, 0, 0, false);
    QString message;
    // No ignored.psc exists. Load must answer true all the same, because this cart has no name yet
    // and reads the fixed file instead.
    EXPECT_TRUE(loaded.Load(Path(QStringLiteral("ignored.psc")), Catalogue(), true, message));
    EXPECT_EQ(loaded.FileName, cart.FileName);
    // A cart that has its file already reads the file it is given.
    TCart named(nullptr, 0, 0, false);
    named.FileName = cart.FileName;
    const QString other = Path(QStringLiteral("other.psc"));
    ASSERT_TRUE(QFile::copy(cart.FileName, other));
    EXPECT_TRUE(named.Load(other, Catalogue(), true, message));
    EXPECT_EQ(named.FileName, other);
    qputenv("HOME", oldHome);
}

// The content of every file below the folder.
std::map<QString, QByteArray> Snapshot(const QString& folder)
{
    // Keyed by path with the full content as value, so comparing two snapshots reveals files that
    // were added, removed or changed. Empty folders are not recorded.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        files[file] = in.readAll();
    }
    return files;
}

// Loads carts whose stored folder name points somewhere other than a plain subfolder, then deletes
// the cart's files. Nothing but the cart file itself may disappear.
TEST_F(CartTest, AStoredPictureFolderNameNeverLeadsOutOfTheCartsFolder)
{
    // The cart lies in precious/carts, so each bad name hits something worth losing: ".." is
    // precious, "../x" is precious/x with its keep.txt, "a/b" is a nested folder with another
    // keep.txt, and "." is the folder of the cart itself.
    const QString outside = Path(QStringLiteral("precious"));
    QDir().mkpath(outside + QStringLiteral("/x"));
    ASSERT_TRUE(test::WriteText(outside + QStringLiteral("/x/keep.txt"), "mine"));
    ASSERT_TRUE(test::WriteText(Path(QStringLiteral("keep.txt")), "mine"));
    const QString cartFolder = Path(QStringLiteral("precious/carts"));
    QDir().mkpath(cartFolder + QStringLiteral("/a/b"));
    ASSERT_TRUE(test::WriteText(cartFolder + QStringLiteral("/a/b/keep.txt"), "mine"));
    // Taken before any cart file exists. Each pass writes cart.psc and deletes it again, so the
    // state afterwards has to equal this one exactly.
    const auto before = Snapshot(m_dir.path());
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"),
                                QStringLiteral("."), QStringLiteral("/")}) {
        SCOPED_TRACE(name.toStdString());
        TXMLDocument document;
        document.AddChild("cart").SetAttribute("picture_foldername", name);
        const QString file = cartFolder + QStringLiteral("/cart.psc");
        SaveXMLDocument(document, file, false, true, false);
        TCart cart(nullptr, 1, 0, false);
        QString message;
        cart.Load(file, Catalogue(), true, message);
        // The stored name is dropped in favour of the one made from the file name: cart.psc gives
        // cart-files.
        EXPECT_EQ(cart.GetPictureFolder(false), cartFolder + QStringLiteral("/cart-files"));
        cart.DeleteCartFiles(false);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(cart.FileName, QString());
        EXPECT_EQ(Snapshot(m_dir.path()), before);
    }
    // An empty file name touches nothing on disk.
    TCart unnamed(nullptr, 1, 0, false);
    unnamed.DeleteCartFiles(false);
    EXPECT_EQ(Snapshot(m_dir.path()), before);
}

// Saves a good cart, then adds a new picture and an item that throws. The failed save must leave
// both the old cart file and the picture folder as they were, and the cart in memory must still be
// usable.
TEST_F(CartTest, AFailedResaveKeepsThePreviousCartAndPictures)
{
    RegisterManagedCartItemClass("TFailingTestItem", [] { return std::make_unique<TFailingItem>(); });
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = Path(QStringLiteral("Keep.psc"));
    Add(Print(test::WriteJpeg(Path(QStringLiteral("one.jpg")))), cart);
    ASSERT_GT(cart.Save(true, csfWrite, 0), -1);
    const QString two = test::WriteJpeg(Path(QStringLiteral("two.jpg")), 80, 60, Qt::blue);
    const auto before = Snapshot(m_dir.path());
    // The four files are one.jpg, two.jpg, Keep.psc and the copy of one.jpg in the picture folder.
    ASSERT_EQ(before.size(), 4u);

    // A new picture is copied in, then the save fails at the next item.
    Add(Print(two), cart);
    // Added last on purpose: the save has already dealt with the print of two.jpg when this item
    // throws, so there is a fresh copy to be cleaned up.
    auto failing = std::make_unique<TFailingItem>();
    failing->SetProduct(Find("Prints.13"));
    Add(std::move(failing), cart);
    EXPECT_EQ(cart.Save(false, csfWrite, 0), -1);
    // Equal snapshots mean that the new copy is gone again and that Keep.psc still has its
    // previous content, not a half-written one.
    EXPECT_EQ(Snapshot(m_dir.path()), before);
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_EQ(m_app->Asked[0].Text, QStringLiteral("Failure saving the file ") + cart.FileName + u'.');

    // The item whose copy was removed again refers to its own picture, so the next save that
    // succeeds still carries it.
    EXPECT_EQ(static_cast<TPrintCartItemData*>(cart.GetItem(1))->GetPictureFileName().toStdString(), two.toStdString());
    // Index 2 is the failing item; with it gone the two prints can be saved.
    cart.RemoveItem(cart.GetItem(2));
    ASSERT_GT(cart.Save(true, csfWrite, 0), -1);
    TCart loaded(nullptr, 1, 0, false);
    QString message;
    EXPECT_TRUE(loaded.Load(cart.FileName, Catalogue(), true, message)) << message.toStdString();
    EXPECT_EQ(loaded.Count(), 2);
}

TEST_F(CartTest, EveryItemGetsACopyOfItsOwnAndFilesAlreadyThereStay)
{
    TCart cart(nullptr, 1, 0, false);
    cart.FileName = Path(QStringLiteral("Many.psc"));
    const QString folder = cart.GetPictureFolder(false);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Takes a name that the numbering of the copies would otherwise reach. The text is no picture,
    // so overwriting it would show at once in the content check below.
    ASSERT_TRUE(test::WriteText(folder + QStringLiteral("/File_002.jpg"), "left by an earlier save"));
    const QStringList pictures = {test::WriteJpeg(Path(QStringLiteral("a.jpg")), 40, 30, Qt::red),
                                  test::WriteJpeg(Path(QStringLiteral("b.jpg")), 40, 30, Qt::green),
                                  test::WriteJpeg(Path(QStringLiteral("c.jpg")), 40, 30, Qt::blue)};
    // Thirty items share three pictures, ten items each. The cart must not let them share a copy,
    // and the different colours make a copy taken from the wrong picture show up when the contents
    // are compared.
    const int count = 30;
    for (int i = 0; i < count; ++i)
        Add(Print(pictures.at(i % 3)), cart);
    ASSERT_GT(cart.Save(true, csfWrite, 0), -1);

    QFile stale(folder + QStringLiteral("/File_002.jpg"));
    ASSERT_TRUE(stale.open(QIODevice::ReadOnly));
    EXPECT_EQ(stale.readAll(), QByteArray("left by an earlier save"));
    QSet<QString> copies;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QString copy = static_cast<TPrintCartItemData*>(cart.GetItem(i))->GetPictureFileName();
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_NE(QFileInfo(copy).fileName(), QStringLiteral("File_002.jpg"));
        copies.insert(copy);
        QFile in(copy), original(pictures.at(i % 3));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), original.readAll());
    }
    // A set keeps equal names once, so a size of 30 proves that no two items share a copy.
    EXPECT_EQ(copies.size(), count);
    // Thirty copies and the file that was there before make 31; a higher number would mean
    // leftovers from the save.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), count + 1);

    // The loaded cart finds every copy.
    TCart loaded(nullptr, 1, 0, false);
    QString message;
    EXPECT_TRUE(loaded.Load(cart.FileName, Catalogue(), true, message)) << message.toStdString();
    ASSERT_EQ(loaded.Count(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(static_cast<TPrintCartItemData*>(loaded.GetItem(i))->GetPictureFileName(),
                  static_cast<TPrintCartItemData*>(cart.GetItem(i))->GetPictureFileName());
    for (const QString& copy : copies)
        SetFileAttributesWide(copy, 0);
}

// The registry finds pictures in use by asking the live cart, which needs no saving for that. Once
// the cart is destroyed the same picture must count as unused.
TEST_F(CartTest, TheFileUsageRegistryAsksTheCartForItsPictures)
{
    TFileUsageDB* registry = GetFileUsageDB();
    registry->SetEnabled(true);
    const QString picture = test::WriteJpeg(Path(QStringLiteral("used.jpg")));
    {
        TCart cart(nullptr, 1, 0, false);
        auto print = Print(picture);
        print->Quantity = 2;
        // Set to something other than the catalogue's name so that the check on Product can tell
        // which of the two the usage list reports.
        print->DisplayName = QStringLiteral("Name stored with the cart");
        Add(std::move(print), cart);
        // The usage has to be invalidated after the cart's content changes, and again below after
        // the cart is gone, so that the answers reflect the present state.
        registry->InvalidateUsage();
        EXPECT_TRUE(registry->IsFileInUse(picture));
        const std::optional<TFileUsageList> usage = registry->GetUsage(picture, false);
        ASSERT_TRUE(usage.has_value());
        EXPECT_EQ(usage->Items(0)->Group, QByteArray("Prints"));
        EXPECT_EQ(usage->Items(0)->Product, QStringLiteral("10 x 15")) << "the level-1 product's name";
        EXPECT_EQ(usage->Items(0)->Count, 2);
        EXPECT_FALSE(registry->IsFileInUse(Path(QStringLiteral("other.jpg"))));
    }
    registry->InvalidateUsage();
    EXPECT_FALSE(registry->IsFileInUse(picture));
}

// The names end up in HTML text, where a raw ampersand or angle bracket would be taken as markup.
// The item named <i> must therefore appear as &lt;i&gt;, while the list tags around it stay real
// tags.
TEST_F(CartTest, FormatRemovedItemsListEscapesNames)
{
    EXPECT_EQ(FormatRemovedItemsList({QStringLiteral("A & B"), QStringLiteral("<i>")}),
              QStringLiteral("Some items had to be removed: <ul><li>A &amp; B</li><li>&lt;i&gt;</li></ul>"));
}

} // namespace
} // namespace woc
