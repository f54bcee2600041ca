// The order file order.xml: the golden file of a cart with every item kind, its companion
// folders and definitions, the DVD show's play-order file; the tables of the ratio, the sequence
// folder, the product text and the 14-picture calendar; the CRC-32; the print's frame fitting;
// the failures it reports.
#include "order_xml_support.h"

#include "app/cart/document_files.h"
#include "foundation/text/utf8_text.h"
#include "ordering/base/model_picture_preparer.h"
#include "ordering/wipe/order_xml_generator.h"
#include "ordering/wipe/wipe_protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Runs both passes of one sequence as the offline order does.
void GenerateSequence(TWIPE& protocol, TWOCOrder& order)
{
    // One generator object serves both passes. The last argument tells them apart: the call with
    // true is the one that leaves order.xml behind, as ShippingPaymentAndCustomerFollowTheOrder
    // shows by running it alone. The argument before it says whether a disc is being written,
    // which is off here.
    TOrderXMLGenerator generator(4711, protocol);
    generator.Generate(order, protocol.ProgressCounter, false, false);
    float counter = 0.0001f;
    generator.Generate(order, counter, false, true);
}

QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order file with what changes from run to run blanked: date, time and medium id, and the
// checksums of files whose bytes carry the program's version or a rendering (definitions, the
// cover preview). The pictures' checksums stay: they are copies of the fixture picture.
QByteArray Normalised(const QString& orderFile)
{
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(ReadFile(orderFile));
    const TXMLNode root = document->DocumentElement();
    // TXMLNode works as a handle: writing through a copy changes the document it came from. The
    // temporary copy of root is there because root is const, and the changes made through
    // processor and file reach the text that Save returns for the same reason.
    TXMLNode(root).SetAttribute("mediumID", QString());
    TXMLNode processor = root.FindChild("processor");
    processor.SetAttribute("date", QString());
    processor.SetAttribute("time", QString());
    processor.SetAttribute("version", QString());
    const TXMLNode items = root.FindChild("items");
    for (const TXMLNode& article : items.ChildNodes()) {
        for (TXMLNode file : article.ChildNodes()) {
            if (file.NodeName() != "file")
                continue;
            const QString name = file.GetAttribute("name");
            // The checksum is overwritten with a dash and not removed, so the golden file still
            // has a crc attribute at these places. A definition is recognised by its usage, the
            // cover preview by the end of its name, whatever folder stands before it.
            if (file.GetAttribute("usage") == QLatin1String("definition") || name.endsWith(QLatin1String("CoverPreview.jpg")))
                file.SetAttribute("crc", QStringLiteral("-"));
        }
    }
    return document->Save(true);
}

QStringList FileNames(const TXMLNode& article)
{
    QStringList names;
    for (const TXMLNode& file : article.ChildNodes())
        if (file.NodeName() == "file")
            names << file.GetAttribute("name");
    return names;
}

class OrderXMLTest : public ::testing::Test {
protected:
    test::TOrderTestApp m_app;
    TCart m_cart{nullptr, 0, 0, false};
};

TEST_F(OrderXMLTest, ACartOfEveryKindGivesTheGoldenOrderFileWithItsFiles)
{
    m_app.App.Settings.SetValue("order_xml_ns", "http://www.quelmo.de/order");
    m_app.App.Settings.SetValue("order_xml_ns_xsi", "http://www.w3.org/2001/XMLSchema-instance");
    // AddItem takes the unique_ptr by reference and empties it when the cart has accepted the
    // item, so a null pointer afterwards shows that ownership has moved. The ASSERT leaves the
    // lambda only, not the test; the count of articles checked further down also catches an item
    // that is absent.
    auto add = [this](std::unique_ptr<TCartItemData> item, int quantity) {
        item->Quantity = quantity;
        m_cart.AddItem(item, false);
        ASSERT_EQ(item, nullptr);
    };
    auto print = m_app.Print("Prints.glossy", QStringLiteral("holiday.jpg"));
    print->SaveInAlbum = true;
    add(std::move(print), 2);
    // The order of these calls is the order of the articles in the file: the calendar, added
    // third, is read back as articles[2], and the show comes after the book.
    add(m_app.Product("Products.Mug", QStringLiteral("mug")), 1);
    add(m_app.Product("Calendars.Wall", QStringLiteral("month")), 1);
    add(m_app.Book(QStringLiteral("Summer.pbf")), 1);
    add(m_app.Show(QStringLiteral("Trip.ppd")), 1);
    m_cart.SequenceCount = 1;
    m_cart.IndexPrint = true;
    m_cart.IndexPrintText = "Urlaub";

    const QString folder = m_app.Path(QStringLiteral("order"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    order.DeliveryType = dtPickupAtStore;
    order.PickupStore.locationID = "17";
    order.PaymentInfo.PaymentType = kPaymentCashOnDelivery;
    order.Coupon.Code = "SUMMER";
    TWIPE protocol;
    GenerateSequence(protocol, order);

    // Even with a single sequence the files go to the subfolder CD-order0 here. Turning
    // cd_burn_allow_multisession off, as the test of the shipping and payment elements does, puts
    // a single sequence directly into the order folder.
    const QString sequence = folder + QStringLiteral("/CD-order0/");
    const QString orderFile = sequence + QStringLiteral("order.xml");
    ASSERT_TRUE(QFileInfo::exists(orderFile));
    const QByteArray actual = Normalised(orderFile);
    const QString goldenFile = test::FixturePath(QStringLiteral("order_xml/order.xml"));
    // With WOC_WRITE_GOLDEN set, the golden file is replaced by this run's output before it is
    // compared, so the comparison then holds whatever the generator wrote. The block closes the
    // file at its end through QFile's destructor, and this flushes the text before ReadFile opens
    // it again.
    if (qEnvironmentVariableIsSet("WOC_WRITE_GOLDEN")) {
        QFile out(goldenFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual);
    }
    EXPECT_EQ(actual.toStdString(), ReadFile(goldenFile).toStdString());

    // The file is UTF-8 behind its declaration; the customer's marked city is decoded.
    const QByteArray raw = ReadFile(orderFile);
    const QByteArray declaration = raw.left(raw.indexOf('\n'));
    EXPECT_TRUE(declaration.startsWith("<?xml version=\"1.0\"") && declaration.contains("encoding=\"UTF-8\""))
        << declaration.constData();
    // C3 B6 is the UTF-8 form of ö. The hex escape ends before the l because that is no hex digit;
    // a following letter from a to f would be swallowed by it and need a split literal.
    EXPECT_TRUE(raw.contains("city=\"K\xC3\xB6ln\""));

    // Everything the file names lies beside it: definitions, companion folders, pictures.
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(raw);
    const QList<TXMLNode> articles = document->DocumentElement().FindChild("items").ChildNodes();
    ASSERT_EQ(articles.size(), 5);
    for (const TXMLNode& article : articles) {
        for (const QString& name : FileNames(article)) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(QFileInfo(sequence + name).isFile());
        }
    }
    // The calendar's fourteen pictures: twelve months, the title as File_0, then the fourteenth.
    QStringList calendar = FileNames(articles[2]);
    ASSERT_FALSE(calendar.isEmpty());
    EXPECT_EQ(calendar.takeFirst(), QStringLiteral("calendar1.pcf"));
    QStringList expected;
    // File_13 does not occur: the thirteenth place holds File_0, and the fourteenth picture keeps
    // its own number. A plain loop from 0 to 13 would give both a wrong order and a wrong name.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 14})
        expected << QStringLiteral("calendar1-files/File_%1.jpg").arg(n);
    EXPECT_EQ(calendar, expected);
    // The show's play-order file is the transformed show.
    const QByteArray playOrder = ReadFile(sequence + QStringLiteral("photoshowOrder2.xml"));
    EXPECT_TRUE(playOrder.contains("<photoshowOrder")) << playOrder.left(200).constData();
    EXPECT_TRUE(playOrder.contains("<slides count=\"2\"")) << playOrder.constData();
}

TEST_F(OrderXMLTest, AProductWithItsCompleteDefinitionNamesEveryPictureWhereItLies)
{
    TProductItem* mug = m_app.Find("Products.Mug");
    mug->TransferCompleteDefFile = true;
    auto owned = m_app.Product("Products.Mug", QStringLiteral("cup"));
    // The print area gets a photo of its own here, beside the one in its first picture frame.
    // Together with the definition this makes the three names expected below.
    test::TOrderTestApp::Put(*owned->GetFirstPage()->PrintDefs.GetItem(0)->Photo,
                             m_app.Picture(QStringLiteral("background.jpg")));
    // The raw pointer is taken before owned is moved away; it stays valid because the move hands
    // on the same object, which the cart then owns. Each call walks down from the item again, so
    // the last check sees the photo the cart holds at that moment.
    const auto frame = [cup = owned.get()] {
        return cup->GetFirstPage()->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo.get();
    };
    const QString chosen = frame()->File;
    ASSERT_FALSE(chosen.isEmpty());
    // AddItem wants a reference to a unique_ptr of the base class, and a unique_ptr of a derived
    // class cannot bind to it. Hence the move into a variable of the base type.
    std::unique_ptr<TCartItemData> item = std::move(owned);
    m_cart.AddItem(item, false);
    const QString folder = m_app.Path(QStringLiteral("complete"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    TWIPE protocol;
    GenerateSequence(protocol, order);
    mug->TransferCompleteDefFile = false;

    const QString sequence = folder + QStringLiteral("/CD-order0/");
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(sequence + QStringLiteral("order.xml"));
    const TXMLNode article = document->DocumentElement().FindChild("items").FirstChild();
    const QStringList names = FileNames(article);
    ASSERT_EQ(names.size(), 3) << names.join(u',').toStdString();
    EXPECT_EQ(names[0], QStringLiteral("ItemConf_0.pcf"));
    // The print area's own picture and the frame's lie in the definition's picture folder, and
    // their names say so.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFileInfo(sequence + name).isFile());
    }
    EXPECT_TRUE(names[1].startsWith(QStringLiteral("ItemConf_0-files/")));
    EXPECT_TRUE(names[2].startsWith(QStringLiteral("ItemConf_0-files/")));
    // No picture was prepared: the definition writer copied them.
    EXPECT_TRUE(m_app.Preparer.Targets.isEmpty()) << m_app.Preparer.Targets.join(u',').toStdString();
    // Those copies go with the order; the cart keeps the customer's photo.
    EXPECT_EQ(frame()->File, chosen);
}

TEST_F(OrderXMLTest, AShowKeptInTheCartIsSavedAsACopy)
{
    auto show = m_app.Show(QStringLiteral("Kept.ppd"));
    // The cart holds the show itself, not a file of it.
    show->Document = LoadMultiPageDef(show->DocumentFileName, TXMLNode(), TDocumentClass::DVDShowDocument, -1, -1, false);
    ASSERT_NE(show->Document, nullptr);
    // With the file deleted and its name cleared, the order can be built from the loaded Document
    // alone. A generator that went back to the file would find nothing to read.
    QFile::remove(show->DocumentFileName);
    show->DocumentFileName.clear();
    // slide points into the show's document, which the cart owns after the move. The path is
    // copied to before, because comparing the photo with itself later would show nothing if
    // generating had changed it.
    const TPhotoDef* slide =
        show->Document->Pages.GetItem(1)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo.get();
    const QString before = slide->File;
    std::unique_ptr<TCartItemData> item = std::move(show);
    m_cart.AddItem(item, false);
    const QString folder = m_app.Path(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    TWIPE protocol;
    GenerateSequence(protocol, order);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CD-order0/photobook1.pbf")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CD-order0/photoshowOrder1.xml")));
    EXPECT_EQ(slide->File, before);
}

TEST_F(OrderXMLTest, ShippingPaymentAndCustomerFollowTheOrder)
{
    struct Row {
        const char* name;
        TDeliveryType delivery;
        uint8_t payment;
        bool writingCD, online;
        const char* shipping; // the shipping element's XML
        const char* paymentChild;
        const char* email;
    };
    // Payment types 3 and 4 are plain numbers here and both come out as cash. The single row
    // written to disc is also the one that expects the other e-mail address. Pickup at a store
    // gives the same shipping element whether the order is online or on disc, with the branch id
    // taken from PickupStore.locationID.
    const std::vector<Row> rows = {
        {"no delivery type, cash", dtUndefined, 3, false, false, "<shipping/>", "cash", "anna@example.com"},
        {"mail, credit card", dtPostalDelivery, kPaymentCreditCard, false, false, "<shipping shippingType=\"MAIL\"/>",
         "creditcard", "anna@example.com"},
        {"store on a disc order", dtPickupAtStore, kPaymentDebit, true, false,
         "<shipping shippingType=\"SHOP\" branchid=\"17\"/>", "debit", "anna.berg@example.com"},
        {"store online", dtPickupAtStore, 4, false, true, "<shipping shippingType=\"SHOP\" branchid=\"17\"/>", "cash",
         "anna@example.com"},
        {"DHL", dtDHL, 4, false, false, "<shipping shippingType=\"MAIL_DHL\"/>", "cash", "anna@example.com"},
        {"DHL express", dtDHLExpress, kPaymentCashOnDelivery, false, false,
         "<shipping shippingType=\"MAIL_DHL_EXPRESS\"/>", "cod", "anna@example.com"},
    };
    const QString folder = m_app.Path(QStringLiteral("header"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Without multisession a single sequence lies directly in the order folder, like the row
    // false, 1, 0 in the folder table, so the file is read from header/order.xml. Each row writes
    // over the file of the row before.
    m_app.App.Settings.SetValue("cd_burn_allow_multisession", "false");
    // The branch source is set through a free function and outlives the fixture, so the test
    // removes it after the loop; otherwise later tests would still get 4711 from it.
    SetOrderXMLStoreBranchSource([] { return QByteArray("4711"); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TWOCOrder order = test::MakeOrder(m_cart, folder);
        order.DeliveryType = row.delivery;
        order.PickupStore.locationID = "17";
        order.PaymentInfo.PaymentType = row.payment;
        order.OnlineOrder = row.online;
        order.OrderId = "O-1";
        TWIPE protocol;
        TOrderXMLGenerator generator(4711, protocol);
        float counter = 0;
        generator.Generate(order, counter, row.writingCD, true);
        const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(folder + QStringLiteral("/order.xml"));
        const TXMLNode root = document->DocumentElement();
        EXPECT_EQ(GetNodeXML(root.FindChild("shipping")), QByteArray(row.shipping));
        const TXMLNode payment = root.FindChild("payment");
        ASSERT_EQ(payment.ChildCount(), 1);
        EXPECT_EQ(payment.FirstChild().NodeName(), QByteArray(row.paymentChild));
        EXPECT_FALSE(payment.HasAttribute("voucher"));
        EXPECT_EQ(root.FindChild("user").GetAttribute("email"), QString::fromLatin1(row.email));
        EXPECT_EQ(root.GetAttribute("id"), QStringLiteral("O-1"));
        EXPECT_EQ(root.HasAttribute("mediumID"), !row.online);
        EXPECT_EQ(root.FindChild("processor").GetAttribute("product"), QStringLiteral("SW_A7_4711"));
        EXPECT_TRUE(root.FindChild("indexprint").IsNull());
    }
    SetOrderXMLStoreBranchSource({});
}

TEST_F(OrderXMLTest, SequenceFolderRatioAndProductTables)
{
    struct FolderRow {
        bool multisession;
        int32_t sequences, index;
        const char* folder;
    };
    // The subfolder CD-order with the index is used when multisession is on, whatever the number
    // of sequences, or when there is more than one sequence. Otherwise the order folder itself is
    // the answer. The slash at the end is part of the result, so a file name can be appended
    // directly.
    for (const FolderRow& row : std::vector<FolderRow>{{true, 1, 0, "/o/CD-order0/"},
                                                       {true, 0, 0, "/o/CD-order0/"},
                                                       {false, 1, 0, "/o/"},
                                                       {false, 2, 0, "/o/CD-order0/"},
                                                       {false, 2, 1, "/o/CD-order1/"}}) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(OrderSequenceFolder(QStringLiteral("/o"), row.index, row.sequences, row.multisession),
                  QString::fromLatin1(row.folder));
    }

    struct RatioRow {
        int32_t width, height;
        const char* ratio;
    };
    // The shorter side stands first whatever the orientation, so 3000 x 2000 and 2000 x 3000 both
    // give 2/3. The match is strict: 3008 x 2000 is 1.504 and not 1.5, and counts as var. So do a
    // square and sizes with a zero, which must not end in a division by zero.
    for (const RatioRow& row : std::vector<RatioRow>{{3000, 2000, "2/3"},
                                                     {2000, 3000, "2/3"},
                                                     {4000, 3000, "3/4"},
                                                     {3000, 4000, "3/4"},
                                                     {3008, 2000, "var"},
                                                     {2000, 2000, "var"},
                                                     {0, 0, "var"},
                                                     {3000, 0, "var"}}) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(PictureRatioText(row.width, row.height), QString::fromLatin1(row.ratio));
    }

    struct ProductRow {
        const char *software, *affiliate, *branch, *product;
    };
    // Parts are joined with an underscore, and an empty part is dropped together with its
    // underscore. The branch -1 is not treated as empty: it stays in the text, as in SW_-1.
    for (const ProductRow& row : std::vector<ProductRow>{{"SW", "A7", "-1", "SW_A7_-1"},
                                                         {"SW", "", "-1", "SW_-1"},
                                                         {"SW", "A7", "", "SW_A7"},
                                                         {"SW", "", "", "SW"}}) {
        SCOPED_TRACE(row.product);
        EXPECT_EQ(OrderXMLProductText(row.software, row.affiliate, row.branch), QByteArray(row.product));
    }
}

TEST_F(OrderXMLTest, FileEntriesCarryTheCRC32OnlyForFilesThatExist)
{
    const QString check = m_app.Path(QStringLiteral("check.txt"));
    QFile file(check);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("123456789");
    file.close();
    EXPECT_EQ(FileCRC32(check), 0xCBF43926u);
    // The result of one call can be passed on as the start of the next, beginning with 0, so a
    // file can be summed block by block. Splitting after four bytes gives the same value as the
    // whole text.
    EXPECT_EQ(UpdateCRC32(UpdateCRC32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_THROW(FileCRC32(m_app.Path(QStringLiteral("gone.jpg"))), std::runtime_error);

    TWIPE protocol;
    TOrderXMLGenerator generator(1, protocol);
    const TXMLNode article = generator.Document->AddChild("article");
    // The last of the four flags marks a definition, which gets usage and no ratio. The backslash
    // in the given name becomes a forward slash in the file.
    generator.AddFileElement(article, check, false, false, false, true, QString(), QStringLiteral("sub\\check.txt"));
    generator.AddFileElement(article, m_app.Path(QStringLiteral("gone.jpg")), false, true, true, false,
                             QStringLiteral("IMG_1.jpg"), QStringLiteral("gone.jpg"));
    generator.AddFileElement(article, m_app.Picture(QStringLiteral("p.jpg")), true, false, false, false,
                             QStringLiteral("IMG_2.jpg"), QStringLiteral("p.jpg"));
    const QList<TXMLNode> files = article.ChildNodes();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(GetNodeXML(files[0]), QByteArray("<file name=\"sub/check.txt\" storeInAlbum=\"false\" crc=\"CBF43926\" "
                                               "usage=\"definition\"/>"));
    // For the missing picture there is neither a crc nor a pixel size, and the ratio falls back to
    // var, the result PictureRatioText also gives for 0 x 0.
    EXPECT_EQ(GetNodeXML(files[1]), QByteArray("<file name=\"gone.jpg\" orgFilename=\"IMG_1.jpg\" "
                                               "storeInAlbum=\"true\" bio=\"true\" ratio=\"var\"/>"));
    EXPECT_FALSE(files[2].HasAttribute("orgFilename"));
    EXPECT_EQ(files[2].GetAttribute("pixelWidth"), QStringLiteral("60"));
    EXPECT_EQ(files[2].GetAttribute("pixelHeight"), QStringLiteral("40"));
    EXPECT_EQ(files[2].GetAttribute("ratio"), QStringLiteral("2/3"));
}

TEST_F(OrderXMLTest, ABackendFittedPrintTakesThePhotosProportionsOnThePapersShortSide)
{
    struct Row {
        int32_t width, height;
        double frameWidth, frameHeight;
    };
    // The paper's short side is 102. For 4000 x 3000 the long side becomes 102 * 4000 / 3000 =
    // 136; for 3000 x 4000 the same two lengths change places; a square photo gives 102 on both
    // sides.
    for (const Row& row : std::vector<Row>{{4000, 3000, 136, 102}, {3000, 4000, 102, 136}, {2000, 2000, 102, 102}}) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        TCart cart(nullptr, 0, 0, false);
        auto owned = m_app.Print("Prints.glossy", QStringLiteral("big.jpg"));
        TPrintCartItemData* print = owned.get();
        TPhotoDef& photo = *print->GetFirstPictureDef()->Photo;
        photo.PixelWidth = row.width;
        photo.PixelHeight = row.height;
        std::unique_ptr<TCartItemData> item = std::move(owned);
        cart.AddItem(item, false);
        // The folder is named after the width, which differs in each row. mkdir returns false for
        // a folder that is already there, so a second row with the same width would stop at the
        // assertion.
        const QString folder = m_app.Path(QStringLiteral("fit%1").arg(row.width));
        ASSERT_TRUE(QDir().mkdir(folder));
        TWOCOrder order = test::MakeOrder(cart, folder);
        TWIPE protocol;
        GenerateSequence(protocol, order);
        const TPictureDef* frame = print->GetFirstPictureDef();
        EXPECT_NEAR(frame->GetHSize(), row.frameWidth, 1e-9);
        EXPECT_NEAR(frame->GetVSize(), row.frameHeight, 1e-9);
        EXPECT_NEAR(frame->Photo->HCenter, row.frameWidth / 2, 1e-9);
        EXPECT_NEAR(frame->Photo->VCenter, row.frameHeight / 2, 1e-9);
    }
}

TEST_F(OrderXMLTest, EveryPrintIsListedUnderTheNameItsFileWasWrittenUnder)
{
    // The real preparation in copy mode: each photo is copied as it is, under its own extension.
    TModelPicturePreparer preparer;
    SetPicturePreparer(&preparer);
    m_app.App.Settings.SetValue("transfer_prints_optimized", "0");
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(m_app.Path(QStringLiteral("beach.png")), "PNG"));
    ASSERT_TRUE(picture.save(m_app.Path(QStringLiteral("IMG_7.JPG")), "JPG"));
    struct Row {
        const char* photo;
        const char* listed;
    };
    // The number is the print's place in the cart, counted from 0, and the extension is that of
    // the photo with its capitals kept: JPG stays JPG. The picture holiday.jpg is not saved above,
    // so the loop copies the fixture picture for it.
    const Row rows[] = {{"beach.png", "File_0.png"}, {"IMG_7.JPG", "File_1.JPG"}, {"holiday.jpg", "File_2.jpg"}};
    TCart cart(nullptr, 0, 0, false);
    for (const Row& row : rows) {
        const QString photo = m_app.Path(QString::fromLatin1(row.photo));
        if (!QFileInfo::exists(photo))
            test::CopyFixturePicture(photo);
        std::unique_ptr<TPrintCartItemData> print = m_app.Print("Prints.glossy", QStringLiteral("placeholder.jpg"));
        // The paper's size, so that the photo placed in the frame has one.
        TPictureDef* frame = print->GetFirstPictureDef();
        frame->SetHSize(152);
        frame->SetVSize(102);
        // Size first, photo second: a photo placed in a frame gets its size from the frame at that
        // moment, and one placed in a frame of size 0 is not written, as the next test shows.
        test::TOrderTestApp::Put(*frame->Photo, photo);
        std::unique_ptr<TCartItemData> item = std::move(print);
        cart.AddItem(item, false);
    }
    const QString folder = m_app.Path(QStringLiteral("copied"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TWOCOrder order = test::MakeOrder(cart, folder);
    TWIPE protocol;
    GenerateSequence(protocol, order);

    const QString sequence = folder + QStringLiteral("/CD-order0/");
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(ReadFile(sequence + QStringLiteral("order.xml")));
    const QList<TXMLNode> articles = document->DocumentElement().FindChild("items").ChildNodes();
    ASSERT_EQ(articles.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].photo);
        const TXMLNode file = articles[qsizetype(i)].FindChild("file");
        EXPECT_EQ(file.GetAttribute("name"), QString::fromLatin1(rows[i].listed));
        EXPECT_TRUE(QFileInfo(sequence + QString::fromLatin1(rows[i].listed)).isFile());
        EXPECT_TRUE(file.HasAttribute("crc")) << "the listed file is there to be summed";
    }
}

TEST_F(OrderXMLTest, APrintWhoseFileWasNotWrittenFailsTheOrder)
{
    // A photo placed while its frame had no size has none: the preparation writes nothing for it.
    TModelPicturePreparer preparer;
    SetPicturePreparer(&preparer);
    m_app.App.Settings.SetValue("transfer_prints_optimized", "0");
    TCart cart(nullptr, 0, 0, false);
    std::unique_ptr<TPrintCartItemData> print = m_app.Print("Prints.glossy", QStringLiteral("empty.jpg"));
    ASSERT_EQ(print->GetFirstPictureDef()->Photo->HSize, 0);
    std::unique_ptr<TCartItemData> item = std::move(print);
    cart.AddItem(item, false);
    const QString folder = m_app.Path(QStringLiteral("unwritten"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TWOCOrder order = test::MakeOrder(cart, folder);
    TWIPE protocol;
    try {
        GenerateSequence(protocol, order);
        ADD_FAILURE() << "reported as success";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorPicturePreparation);
        EXPECT_TRUE(e.Error().WideDetail.contains(QStringLiteral("empty.jpg"))) << e.Error().WideDetail.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/CD-order0/order.xml")));
}

TEST_F(OrderXMLTest, FailuresLeaveNoOrderFile)
{
    // The blocks share one order folder, and this works because none of them is to leave an
    // order.xml there: a check for the absent file would otherwise see that of an earlier block.
    const QString folder = m_app.Path(QStringLiteral("fail"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TWIPE protocol;

    // An item of a class the order file does not know.
    {
        TCart cart(nullptr, 0, 0, false);
        // The base class itself is put in the cart. It gets a product from the catalogue, so the
        // failure comes from the item's class, although the message speaks of a product not found.
        std::unique_ptr<TCartItemData> other = std::make_unique<TCartItemData>();
        other->SetProduct(m_app.Find("Products.Mug"));
        cart.AddItem(other, false);
        TWOCOrder order = test::MakeOrder(cart, folder);
        try {
            GenerateSequence(protocol, order);
            ADD_FAILURE() << "no failure";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorGeneral);
            EXPECT_EQ(e.Error().Detail, QByteArray("Product not found"));
        }
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/CD-order0/order.xml")));
    }
    // A picture that cannot be loaded names the picture and the product family.
    {
        TCart cart(nullptr, 0, 0, false);
        std::unique_ptr<TCartItemData> print = m_app.Print("Prints.glossy", QStringLiteral("a.jpg"));
        cart.AddItem(print, false);
        TWOCOrder order = test::MakeOrder(cart, folder);
        m_app.Preparer.FailCode = kErrorLoadImage;
        m_app.Preparer.FailFile = QStringLiteral("a.jpg");
        try {
            GenerateSequence(protocol, order);
            ADD_FAILURE() << "no failure";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorLoadImage);
            EXPECT_TRUE(e.Error().WideDetail.contains(QStringLiteral("a.jpg"))) << e.Error().WideDetail.toStdString();
            // The product family is the catalogue's level-1 node.
            EXPECT_EQ(e.Error().WideDetail, QStringLiteral("The picture a.jpg could not be loaded correctly. Please "
                                                           "check the product 10 x 15 glossy for missing pictures."));
        }
        m_app.Preparer.FailCode = 0;
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/CD-order0/order.xml")));
    }
    // A customer without address, a sequence folder that cannot be made.
    {
        TCart cart(nullptr, 0, 0, false);
        TWOCOrder order = test::MakeOrder(cart, folder);
        order.User.Addresses.clear();
        EXPECT_THROW(GenerateSequence(protocol, order), EWOCException);
        // Neither missing nor deeper exists, so the sequence folder lacks its parent. MakeOrder
        // fills the order anew, which also brings back the addresses cleared above.
        order = test::MakeOrder(cart, m_app.Path(QStringLiteral("missing/deeper")));
        try {
            GenerateSequence(protocol, order);
            ADD_FAILURE() << "no failure";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().Detail, QByteArray("Can't Create Dir"));
        }
    }
}

} // namespace
} // namespace woc
