// XTCI orders: the order declaration built from a small cart with a stub picture preparer, and
// the online, resumed, CD and offline orders against the demo lab server (a real process on
// 127.0.0.1), which checks each declaration, asks for every declared file it lacks and finishes
// only a complete order. The disc is a fake recorder that lists each file with its disc path.
#include "ordering/xtci/xtci_order_declaration.h"
#include "ordering/xtci/xtci_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/exchange_settings.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_services.h"
#include "app/core/disc_recorder_port.h"
#include "app/core/woc_app.h"
#include "app/order/order_resume.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/net/ina.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_dom.h"
#include "lab_server_process.h"
#include "app/cart/photo_book_ref_item.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Writes a few bytes for every picture asked for.
class TStubPreparer : public IPicturePreparer {
public:
    // Answering false makes the order code ask for the pictures of an area one by one, which is
    // why the photo book test can expect a file for each frame.
    bool IsRenderedWhole(TAreaDef&) override { return false; }
    void RenderToJpegFile(TAreaDef&, const TRequest& request) override { Write(request); }
    void ExtractPictureTo(TAreaDef& area, const TRequest& request, uint32_t) override
    {
        // A photo named "outside" lies out of its frame: nothing is drawn.
        if (request.Result && area.Photo && area.Photo->File.contains(QLatin1String("outside")))
            request.Result->WidthMM = 0;
        // The file is written even when the width was set to 0. It is the width that tells the
        // caller nothing was drawn; the caller must not go by the file being there.
        Write(request);
    }
    int Calls = 0;

private:
    void Write(const TRequest& request)
    {
        ++Calls;
        // The content is no picture that could be decoded. The tests need a file that exists at
        // the requested path and has a size to declare and upload.
        QFile file(request.TargetFile);
        if (file.open(QIODevice::WriteOnly))
            file.write("\xFF\xD8 stub picture \xFF\xD9");
    }
};

// Reports a writer with a blank medium, so an order runs through to the writing step without a
// question to the user. What reaches the disc is kept in lists for the tests to compare, and a
// non-empty Label is their sign that a disc was written at all.
class TFakeRecorder : public IDiscRecorder {
public:
    bool HasUsableWriter() override { return true; }
    bool HasWriteTarget() override { return true; }
    bool HasBlankMedium() override { return true; }
    bool IsIsoImageMode() const override { return false; }
    uint8_t MultisessionMode() const override { return 1; }
    int32_t GetMediumState() const override { return 0; }
    void GetContentNames(QStringList& names) override { names.clear(); }
    void ReportStatus(const QString&, int32_t) override {}
    void AddFile(const QString& sourceFile, const QString& discPath) override
    {
        Files << discPath;
        Sources << sourceFile;
    }
    void ClearFiles() override { Files.clear(); }
    void RefreshMedium() override {}
    // Returns 0 at once and leaves the label in place, so a test that writes several orders has to
    // clear it between them.
    int32_t StartWrite(bool, bool, const QString& volumeLabel) override
    {
        Label = volumeLabel;
        return 0;
    }
    QStringList Files;
    QStringList Sources;
    QString Label;
};

// Runs orders from the cart to the declaration or the finished transfer. The helpers depend on
// each other: StartServer comes before MakeProtocol, which puts the server's address into the
// settings; MakeProtocol comes before Product and AddPrint, as it reads the catalogue;
// PrepareOrder then fills m_order, which a test may still change before it starts the order. Tests
// that need no server leave StartServer out.
class XTCIOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        RegisterXTCIClasses();
        QDir().mkpath(DataFolder());
        // The tests work on copies, so that nothing they store under the data folder ends up among
        // the demo files. The macro registered next makes {Data} point to this folder.
        for (const char* name : {"al100.dat", "tl100.dat", "al200.dat", "tl200.dat"})
            ASSERT_TRUE(QFile::copy(test::DemoDataPath(QString::fromLatin1(name)),
                                    DataFolder() + QLatin1Char('/') + QLatin1String(name)));
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), DataFolder());
        SetPicturePreparer(&m_preparer);
        // The installation's keys, whatever an earlier test of this process set: the demo
        // catalogue is read with them.
        ClearPassphrases();
        SetDefaultPassphrase("order test key"); // caches and resume files are stored scrambled
        // The callback captures the fixture, which is fine because m_app is a member of it and
        // ends with it.
        m_app.GetDiscRecorder = [this] { return &m_recorder; };
        test::LoadDebugConfigText(m_temp.path(), "");
    }
    void TearDown() override
    {
        test::LoadDebugConfigText(m_temp.path(), "");
        FreeMetaDataSource(); // the pictures' data, written while the test's folders exist
        ClearPassphrases();
        SetPicturePreparer(nullptr);
        SetINATrustedCertificates({});
        // Product also records a lookup that failed, hence the check for null. The links to the
        // articles are cut before the models that own them are cleared.
        for (TProductItem* product : m_products)
            if (product)
                product->Xchg = nullptr;
        ClearArticleModels();
        ClearPathMacros();
    }
    QString DataFolder() const { return m_temp.filePath(QStringLiteral("data")); }
    QString OrderFolder() const { return m_temp.filePath(QStringLiteral("order")); }

    void StartServer()
    {
        m_server = std::make_unique<test::TLabServerProcess>(true);
        ASSERT_TRUE(m_server->Started());
        // The lab server brings its own certificate, and the connections are made over TLS, so the
        // client has to be told to accept it before the first request.
        SetINATrustedCertificates(m_server->CertificatePem());
        // ORDERID and ORDERVALUE are placeholders that the order code fills in; the online test
        // looks for the tracker call with the real order id.
        m_app.Settings.SetValue("order_tracker_url", m_server->Url("/tracker?id=ORDERID&v=ORDERVALUE"));
    }

    std::unique_ptr<TXTCI> MakeProtocol()
    {
        const QByteArray server = m_server ? m_server->Url("/xtci").mid(8) : QByteArray("127.0.0.1:1/xtci");
        // The document is kept in the fixture so that it outlives this function. A further call
        // replaces it, which frees the one given to an earlier protocol object.
        m_settings = TXMLDocument::Parse(
            "<xchgdef><protocol_config type=\"xtci\" version=\"2.1\" client_id=\"4711\"><servers use_ssl=\"1\">"
            "<server controller_url=\"" + server + "\" dtd_url=\"https://lab.example/dtd\"/></servers>"
            "<keyaccounts master_key_account_id=\"100\"><ka id=\"100\" "
            "groupids=\"Prints|PrintsPanorama|Mirelune|Calendars|PhotoBooks\" maxorderitems=\"999\"/>"
            "<ka id=\"200\" groupids=\"Teaser\" maxorderitems=\"20\"/></keyaccounts></protocol_config></xchgdef>");
        auto xtci = std::make_unique<TXTCI>();
        xtci->Initialize(m_settings.get());
        // The catalogue is read once per test. Cart items point to its products, so reading it
        // again on a second call would leave the items already in the cart with dangling pointers.
        if (!m_catalogue) {
            m_catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
            const auto exchange = ReadXMLDocumentFromFile(test::DemoDataPath(QStringLiteral("XChg.dat")));
            ReadExchangeArticles(*exchange, m_articles);
        }
        xtci->GetArticleList(m_articles, true, false, {});
        // Links the catalogue's products with the articles, after GetArticleList has been through
        // them.
        AttachXchgData(*m_catalogue, m_articles);
        return xtci;
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A missing product is therefore reported and null is returned.
    TProductItem* Product(const QByteArray& fullId)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(m_catalogue->FindByFullId(fullId, product)) << fullId.constData();
        m_products.push_back(product);
        return product;
    }

    TPrintCartItemData* AddPrint(const QByteArray& product, int32_t quantity, const QString& photo)
    {
        auto item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(Product(product));
        item->Quantity = quantity;
        item->OrderSequenceKey = "Prints";
        // A product without a picture frame still gets into the cart, but without a photo. The
        // photo path need not exist, as the stub writes the picture, and so the pixel size is
        // given here instead of being read from a file.
        TPictureDef* frame = item->GetFirstPictureDef();
        if (frame) {
            if (!frame->Photo)
                frame->Photo = std::make_unique<TPhotoDef>(frame);
            frame->Photo->File = photo;
            frame->Photo->PixelWidth = 1800;
            frame->Photo->PixelHeight = 1200;
        }
        TPrintCartItemData* raw = item.get();
        // AddItem takes a reference to a unique_ptr of the base class, and one of the derived
        // class cannot bind to it; the ownership is therefore moved into a variable of the right
        // type first.
        std::unique_ptr<TCartItemData> base = std::move(item);
        m_cart.AddItem(base, false);
        return raw;
    }
    // The title, theme and seconds chosen here return in the declaration as the plumevar title,
    // the file name of the track and the duration of each picture. The item stays a member of the
    // fixture; the cart gets its address, not the ownership.
    void AddImageDVD()
    {
        m_dvd.SetProduct(Product("Prints.imagedvd"));
        m_dvd.Quantity = 1;
        m_dvd.OrderSequenceKey = "Prints";
        m_dvd.Title = QStringLiteral("Urlaub");
        m_dvd.Theme = QStringLiteral("Classic");
        m_dvd.SortOrder = dsoManual;
        m_dvd.SecondsPerPicture = 5;
        m_cart.AddFixedItem(&m_dvd);
    }
    void PrepareOrder(TXTCI& xtci, bool online)
    {
        m_order.OnlineOrder = online;
        m_order.Cart = &m_cart;
        m_order.OrderFolder = OrderFolder();
        m_order.OrderDate = 46000;
        // Fills in the shipping charges, including the article without which the declaration is
        // refused. The delivery type is set after it, so that the value chosen here is the one
        // that stands.
        xtci.GetArticleModel(m_order.ShippingCharges, "Prints", false);
        m_order.ShippingCharges.DeliveryType = dtPostalDelivery;
        m_order.DeliveryType = dtPostalDelivery;
        m_order.PaymentInfo.PaymentType = kPaymentBill;
    }
    QByteArray XtciLog()
    {
        // A failed download gives a readable text instead of a crash, so it turns up in the
        // failure message of the comparison.
        const auto answer = GetINA()->DownloadToStream(m_server->Url("/control/xtci/log"), true);
        return answer ? answer->data() : QByteArray("(no log)");
    }
    QByteArray Orders()
    {
        const auto answer = GetINA()->DownloadToStream(m_server->Url("/control/xtci/orders"), true);
        return answer ? answer->data() : QByteArray("(none)");
    }
    // Steers the lab from the test: paths used below reset it, make a request fail, stop uploads
    // after a number of files or change the names and addresses it hands out.
    void Control(const QByteArray& path, const QByteArray& body = {})
    {
        GetINA()->PostXML(m_server->Url("/control/xtci/" + path), body);
    }
    // Counts lines that begin with the given text, not whole lines. "upload File_" thus counts the
    // uploads of all numbered files, while "upload File_1" would take in File_10 as well.
    static int Count(const QByteArray& log, const QByteArray& line)
    {
        int n = 0;
        for (const QByteArray& l : log.split('\n'))
            n += l.startsWith(line) ? 1 : 0;
        return n;
    }

    // The folder is declared first and so is removed last, after the cart, the order and the
    // server that may still use files in it.
    QTemporaryDir m_temp;
    TWOCApp m_app;
    TStubPreparer m_preparer;
    TFakeRecorder m_recorder;
    std::unique_ptr<test::TLabServerProcess> m_server;
    std::unique_ptr<TXMLDocument> m_settings;
    std::unique_ptr<TProductItemList> m_catalogue;
    std::vector<TProductItem*> m_products;
    TXchgList m_articles;
    TImageDVDCartItemData m_dvd; // listed by the cart, which it outlives
    TCart m_cart{nullptr, 0, 0, false};
    TWOCOrder m_order;
};

// The disc item shows the same photo as the print, so its part must name File_1.jpg again instead
// of declaring a second file. The loop builds the declaration once for an online order and once
// for a CD order, which differ in document type, input source, and the ordertxt and archive
// attributes.
TEST_F(XTCIOrderTest, PrintAndImageDVDDeclareTwoPositionsNamingTheSameFile)
{
    auto xtci = MakeProtocol();
    AddPrint("Prints.10", 3, QStringLiteral("/photos/IMG_0001.jpg"));
    AddImageDVD();
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "CD");
        PrepareOrder(*xtci, online);
        QDir().mkpath(OrderFolder());
        std::unique_ptr<TXTCIOrderdeclarationRequest> request;
        if (online) {
            request = std::make_unique<TXTCIOrderdeclarationRequest>("https://lab/dtd/", *xtci);
        } else {
            // SetOrderTxt is called through the CD class, before the object is handed to the
            // pointer of the base type that the rest of the test uses.
            auto cd = std::make_unique<TXTCICDOrderdeclarationRequest>("https://lab/dtd/", *xtci);
            cd->SetOrderTxt(true);
            request = std::move(cd);
        }
        request->SetOcsid(QStringLiteral("S-1"));
        request->SetOrderData(m_order, true);
        EXPECT_TRUE(request->GetXMLText().contains(online ? "<!DOCTYPE orderdeclaration_request SYSTEM"
                                                          : "<!DOCTYPE cdorderdeclaration_request SYSTEM"));
        const TXMLNode root = request->Root;
        EXPECT_EQ(root.GetAttribute("ordertxt"), online ? QString() : QStringLiteral("yes"));
        EXPECT_EQ(root.FindChild("input_source").Text(), online ? QStringLiteral("0") : QStringLiteral("1"));
        QList<TXMLNode> positions;
        // The root has other children beside the positions, such as input_source, so the positions
        // are picked out by name.
        for (const TXMLNode& child : root.ChildNodes())
            if (child.NodeName() == "orderposition")
                positions << child;
        ASSERT_EQ(positions.size(), 2);
        EXPECT_EQ(positions[0].GetAttribute("pos"), QStringLiteral("0"));
        EXPECT_EQ(positions[0].GetAttribute("quantity"), QStringLiteral("3"));
        EXPECT_EQ(positions[0].HasAttribute("archive"), online);
        EXPECT_EQ(positions[1].HasAttribute("archive"), online);
        const TXMLNode print = positions[0].FindChild("parts").FirstChild();
        EXPECT_EQ(print.GetAttribute("filename"), QStringLiteral("File_1.jpg"));
        EXPECT_EQ(print.GetAttribute("text"), QStringLiteral("IMG_0001.jpg"));
        // The exact size is the stub's business; what matters is that a size is declared, which
        // needs the picture to have been written by then.
        EXPECT_FALSE(print.GetAttribute("filesize").isEmpty());
        EXPECT_EQ(positions[1].GetAttribute("pos"), QStringLiteral("1"));
        const TXMLNode dvdParts = positions[1].FindChild("parts");
        // One cdfile for the photo plus one track for the theme make two parts. This is an ASSERT
        // because both are then read by index.
        ASSERT_EQ(dvdParts.ChildCount(), 2);
        EXPECT_EQ(dvdParts.Child(0).GetAttribute("type"), QStringLiteral("cdfile"));
        EXPECT_EQ(dvdParts.Child(0).GetAttribute("filename"), QStringLiteral("File_1.jpg"));
        EXPECT_EQ(dvdParts.Child(0).GetAttribute("duration"), QStringLiteral("5"));
        EXPECT_EQ(dvdParts.Child(1).GetAttribute("type"), QStringLiteral("track"));
        EXPECT_EQ(dvdParts.Child(1).GetAttribute("filename"), QStringLiteral("Classic"));
        EXPECT_EQ(positions[1].FindChild("plumevar").GetAttribute("title"), QStringLiteral("Urlaub"));
        // The order is paid by bill, so neither the card nor the debit block may appear.
        EXPECT_TRUE(root.FindChild("cc_info").IsNull());
        EXPECT_TRUE(root.FindChild("debit_info").IsNull());
    }
}

TEST_F(XTCIOrderTest, DeclarationHeadFollowsDeliveryPaymentAndAddressOrRefusesWhatItCannotName)
{
    auto xtci = MakeProtocol();
    AddPrint("Prints.10", 1, QStringLiteral("/photos/IMG_0001.jpg"));
    QDir().mkpath(OrderFolder());
    struct Case {
        const char* name;
        TDeliveryType delivery;
        uint8_t payment;
        bool noShipping;
        const char* items; // the root's children after ocsid, or the failure's detail
    };
    const Case cases[] = {
        {"debit, postal", dtPostalDelivery, kPaymentDebit, false,
         "input_source delivery_type loc_id transfer_id transfer_discount payment_id title orderposition debit_info"},
        {"pickup pays in the store", dtPickupAtStore, kPaymentPickup, false,
         "input_source delivery_type loc_id transfer_id transfer_discount payment_id title orderposition"},
        {"unknown delivery", dtDHL, kPaymentBill, false, "XTCI Orderdeclaration: Unknown delivery type."},
        {"no shipping article", dtPostalDelivery, kPaymentBill, true, "XTCI Orderdeclaration: ShippingCharges not defined."},
        {"unknown payment", dtPostalDelivery, 9, false, "GetXtciPaymentID(): unknown PaymentType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a complete, valid order and then spoils or changes the fields of
        // its case, so nothing carries over from the round before.
        PrepareOrder(*xtci, true);
        m_order.ShippingCharges.DeliveryType = c.delivery;
        m_order.PaymentInfo.PaymentType = c.payment;
        m_order.PickupStore.locationID = "12";
        // The account number is set for every case. It must show up in the declaration for debit
        // alone, which the list of element names checks.
        m_order.DebitData.AccountNumber = "123456789";
        if (c.noShipping)
            m_order.ShippingCharges.Article = nullptr;
        TXTCIOrderdeclarationRequest request("https://lab/dtd/", *xtci);
        request.SetOcsid(QStringLiteral("S-1"));
        // One column serves both outcomes. If a case that should fail goes through, its element
        // names are compared with the error text and differ; if a good case throws, the error text
        // is compared with the element names and differs too.
        try {
            request.SetOrderData(m_order, false);
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().Detail, QByteArray(c.items));
            EXPECT_EQ(e.Error().SourceTag, QByteArray("XTCI.TXTCIOrderdeclarationRequest.SetOrderData"));
            continue;
        }
        QStringList names;
        for (const TXMLNode& child : request.Root.ChildNodes())
            if (child.NodeName() != "ocsid")
                names << QString::fromLatin1(child.NodeName());
        EXPECT_EQ(names.join(u' '), QLatin1String(c.items));
        // The store's id is declared for pickup; a delivery by post gets "0" even though a store
        // is set in the order.
        EXPECT_EQ(request.Root.FindChild("loc_id").Text(),
                  c.delivery == dtPickupAtStore ? QStringLiteral("12") : QStringLiteral("0"));
        EXPECT_EQ(request.Root.FindChild("payment_id").Text(),
                  c.payment == kPaymentDebit ? QStringLiteral("2") : QStringLiteral("0"));
        if (c.payment == kPaymentDebit) {
            EXPECT_EQ(request.Root.FindChild("debit_info").FindChild("debit_account_number").Text(),
                      QStringLiteral("123456789"));
        }
    }
}

TEST_F(XTCIOrderTest, CalendarProductNumbersItsMonthsAndRefusesAWrongStartMonth)
{
    auto xtci = MakeProtocol();
    TProductItem* product = Product("Mirelune.Canvas.30x40");
    ASSERT_NE(product, nullptr);
    auto item = std::make_unique<TProductCartItemData>(product);
    item->Quantity = 1;
    item->OrderSequenceKey = "Mirelune";
    TPageDef* page = item->GetFirstPage();
    ASSERT_NE(page, nullptr);
    page->ClearPrintDefs(false);
    // Thirteen areas side by side, 100 wide with centres at 50, 150 and so on up to 1250. They
    // stand for twelve months and one further sheet, which is declared with page number 0.
    for (int i = 0; i < 13; ++i) {
        auto area = std::make_unique<TPrintDef>(page);
        area->HSize = 100;
        area->VSize = 100;
        area->HCenter = 50 + 100 * i;
        area->VCenter = 50;
        TPrintDef* raw = area.get();
        page->InsertPrintDef(std::move(area), -1);
        // Each area needs a picture frame, because it is the frame that yields a part in the
        // declaration.
        raw->InsertPictureDef(nullptr, -1);
    }
    std::unique_ptr<TCartItemData> base = std::move(item);
    m_cart.AddItem(base, false);
    PrepareOrder(*xtci, true);
    m_order.PlumevarLanguage = "de";
    QDir().mkpath(OrderFolder());

    struct Case {
        int32_t month;
        bool ok;
    };
    // 12 is the last valid start month, 13 the first refused one, and 0 marks a product that is no
    // calendar. The month is set on the shared catalogue product, so it is put back to 0 after the
    // loop.
    for (const Case& c : {Case{12, true}, Case{13, false}, Case{0, true}}) {
        SCOPED_TRACE(c.month);
        product->CalStartMonth = c.month;
        TXTCIOrderdeclarationRequest request("https://lab/dtd/", *xtci);
        if (!c.ok) {
            try {
                request.SetOrderData(m_order, false);
                FAIL() << "no exception";
            } catch (const EWOCException& e) {
                EXPECT_EQ(e.Error().Detail, QByteArray("Wrong Start-Month"));
            }
            continue;
        }
        request.SetOrderData(m_order, false);
        const TXMLNode position = request.Root.FindChild("orderposition");
        QStringList pages;
        for (const TXMLNode& part : position.FindChild("parts").ChildNodes())
            pages << part.GetAttribute("position_page");
        if (c.month == 0) { // no calendar: no page numbers, no plumevar
            // Thirteen empty page numbers joined by commas leave a string of twelve commas.
            EXPECT_EQ(pages.join(u','), QString(12, QLatin1Char(',')));
            EXPECT_TRUE(position.FindChild("plumevar").IsNull());
            continue;
        }
        // The numbers count the sheets and not the months of the year: with start month 12 the
        // first sheet is still page 1, and the start month is passed on separately.
        EXPECT_EQ(pages.join(u','), QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,0"));
        EXPECT_EQ(position.FindChild("plumevar").GetAttribute("start_month"), QStringLiteral("12"));
        EXPECT_EQ(position.FindChild("plumevar").GetAttribute("language"), QStringLiteral("de"));
    }
    product->CalStartMonth = 0;
}

// The height of one line is rounded up before it is multiplied by the number of lines, so a text
// block never comes out lower than its lines need. A font height of 0 gives 0 however many lines
// there are.
TEST_F(XTCIOrderTest, LabelTextHeightIsLinesTimesTheRoundedUpLineHeight)
{
    EXPECT_EQ(XTCILabelTextHeight(2, 10), 8);  // 3.76 mm a line, rounded up
    EXPECT_EQ(XTCILabelTextHeight(1, 12), 5);  // 4.512
    EXPECT_EQ(XTCILabelTextHeight(3, 0), 0);
}

TEST_F(XTCIOrderTest, OnlineOrderUploadsWhatTheServerAsksAndFinishes)
{
    // Sends the temporary files, and with them the protocol log read below, into the test's own
    // folder. The log is switched on before the first request and off again before it is read.
    test::TTempFolderOverride folder(m_temp.path());
    test::LoadDebugConfigText(m_temp.path(), "EnableProtocolLog=1\n");
    StartServer();
    auto xtci = MakeProtocol();
    xtci->CreateSession(false, false);
    AddPrint("Prints.10", 3, QStringLiteral("/photos/IMG_0001.jpg"));
    AddPrint("Prints.13", 1, QStringLiteral("/photos/IMG_0002.jpg"));
    AddImageDVD();
    PrepareOrder(*xtci, true);
    m_order.PaymentInfo.PaymentType = kPaymentCreditCard;
    // Card number, check digits and birth date are part of the order but must not be written to
    // the log. The cc_info element has to be there, which proves that the log did cover the
    // declaration.
    m_order.CreditCardData.Number = "4111111111111111";
    m_order.CreditCardData.ValidationCode = "737";
    m_order.CreditCardData.BirthDate = "1970-04-01";
    xtci->CreateOnlineOrder(m_order);
    test::LoadDebugConfigText(m_temp.path(), "");
    QFile protocolLog(GetProtocolLogFileName());
    ASSERT_TRUE(protocolLog.open(QIODevice::ReadOnly));
    const QByteArray logged = protocolLog.readAll();
    EXPECT_TRUE(logged.contains("<cc_info>"));
    // The check digits are searched together with the brackets around them, since a bare 737 could
    // turn up by chance inside another number.
    for (const char* secret : {"4111111111111111", ">737<", "1970-04-01"})
        EXPECT_FALSE(logged.contains(secret)) << secret;

    EXPECT_TRUE(m_order.OrderId.startsWith("ORD-")) << m_order.OrderId.constData();
    const QByteArray log = XtciLog();
    // Three positions lead to two uploads, as the disc item shows the same two photos the prints
    // have already brought along.
    EXPECT_EQ(Count(log, "upload File_"), 2) << log.constData();
    EXPECT_TRUE(log.contains("upload File_1.jpg\n") && log.contains("upload File_2.jpg\n"));
    // The order has to be finished before the session is closed, and nothing may follow.
    EXPECT_TRUE(log.endsWith("orderfinish_request\nendsession_request\n")) << log.constData();
    EXPECT_EQ(Orders(), QByteArray(m_order.OrderId + " 1 2 2\n"));
    EXPECT_TRUE(m_server->Log().contains(QByteArray("GET /tracker?id=" + m_order.OrderId)));
    // The record in the order folder is read back from disk as a later start would do it. It
    // counts files, two here, and not the four prints.
    const TWOCOrderResume resume = TWOCOrderResume::CreateFromFolder(OrderFolder() + QLatin1Char('/'));
    EXPECT_EQ(resume.TotalQuantity, 2);
    EXPECT_EQ(resume.DoneQuantity, 2);
    EXPECT_FLOAT_EQ(resume.ShippingFee, 3.95f); // postal delivery below the free-shipping value
    // The upload page's counter for the last file reads "2 / 2": its number and the number of
    // pictures (it read "2 / 1", the files done before it, as the total).
    const TUploadProgressData last = GetINA()->UploadProgress();
    EXPECT_EQ(last.FileNumber, 2u);
    EXPECT_EQ(last.FilesDone, 2u);
}

TEST_F(XTCIOrderTest, DebugSwitchesAndExpoModeEndTheOrderWithoutItsFinish)
{
    StartServer();
    struct Case {
        const char* debug;
        bool expo;
        const char* orderId;
    };
    for (const Case& c : {Case{"DisableOrderFinish=1\n", false, "Debug mode is on!"}, Case{"", true, "ExpoMode"}}) {
        SCOPED_TRACE(c.orderId);
        test::LoadDebugConfigText(m_temp.path(), c.debug);
        // Clears what the previous round left at the lab, so that the counts below belong to this
        // round.
        Control("reset");
        auto xtci = MakeProtocol();
        const QString expo = m_temp.filePath(QStringLiteral("expo"));
        if (c.expo) {
            QDir().mkpath(expo);
            xtci->SetExpoModeFolder(expo);
        }
        xtci->CreateSession(false, false);
        // The cart belongs to the fixture and still holds the print of the round before; without
        // this the second order would have two positions.
        m_cart.Clear();
        AddPrint("Prints.10", 1, QStringLiteral("/photos/IMG_0001.jpg"));
        PrepareOrder(*xtci, true);
        xtci->CreateOnlineOrder(m_order);
        EXPECT_EQ(m_order.OrderId, QByteArray(c.orderId));
        const QByteArray log = XtciLog();
        EXPECT_EQ(Count(log, "upload File_1.jpg"), 1);
        // Both modes upload the picture as usual and close the session, but leave out the finish.
        // In place of a number from the server the order id then holds a fixed text.
        EXPECT_EQ(Count(log, "orderfinish_request"), 0);
        EXPECT_TRUE(log.endsWith("endsession_request\n")) << log.constData();
        if (c.expo) {
            // In expo mode a copy of the picture goes to the given folder under a name in braces,
            // not as File_1.jpg.
            const QStringList copies = QDir(expo).entryList({QStringLiteral("{*}.jpg")}, QDir::Files);
            EXPECT_EQ(copies.size(), 1);
        }
    }
}

// The code, given as the answer to the very first upload question, is taken to mean that the
// server wants no more files. The client then goes straight on to the finish, and the record must
// show 0 files done, because nothing was sent.
TEST_F(XTCIOrderTest, UploadControlCode53FirstUploadsNothing)
{
    StartServer();
    auto xtci = MakeProtocol();
    xtci->CreateSession(false, false);
    AddPrint("Prints.10", 1, QStringLiteral("/photos/IMG_0001.jpg"));
    PrepareOrder(*xtci, true);
    Control("error/uploadctrl_request", "53");
    // The lab finishes only a complete order: its refusal shows the finish was asked for.
    EXPECT_THROW(xtci->CreateOnlineOrder(m_order), EWOCException);
    const QByteArray log = XtciLog();
    EXPECT_EQ(Count(log, "upload "), 0) << log.constData();
    EXPECT_TRUE(log.contains("uploadctrl_request\norderfinish_request\n")) << log.constData();
    EXPECT_EQ(TWOCOrderResume::CreateFromFolder(OrderFolder() + QLatin1Char('/')).DoneQuantity, 0);
}

TEST_F(XTCIOrderTest, AnUploadOutsideTheOrderFolderOrOverAnotherSchemeIsRefusedBeforeSending)
{
    StartServer();
    // This file really exists at the place "../x" leads to from the order folder. The refusal
    // therefore has to come from where the file lies and not from its absence.
    QFile outside(m_temp.filePath(QStringLiteral("x")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret");
    outside.close();
    // The same server and path with the scheme exchanged, so that the missing encryption is the
    // one thing wrong with the address.
    const QByteArray plain = "http://" + m_server->Url("/xtci/upload").mid(8);
    struct Case {
        const char* control;
        QByteArray value;
        const char* why;
    };
    const char* folder = "not in the order folder";
    const char* address = "upload address that is not allowed";
    for (const Case& c : {Case{"upload_name", "../x", folder}, Case{"upload_name", "sub/File_1.jpg", folder},
                          Case{"upload_name", "File_9.jpg", folder}, // no such file in the order folder
                          Case{"upload_url", "file:///etc/hostname", address},
                          Case{"upload_url", plain, address}}) { // TLS asked for
        SCOPED_TRACE(c.value.constData());
        Control("reset");
        auto xtci = MakeProtocol();
        xtci->CreateSession(false, false);
        m_cart.Clear();
        AddPrint("Prints.10", 1, QStringLiteral("/photos/IMG_0001.jpg"));
        PrepareOrder(*xtci, true);
        // The lab gives out this name or address during the order, so the setting has to be made
        // after the reset, which would drop it.
        Control(c.control, c.value);
        try {
            xtci->CreateOnlineOrder(m_order);
            FAIL() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorUploadFailed);
            EXPECT_TRUE(e.Error().Detail.contains(c.why)) << e.Error().Detail.constData();
            // The customer reads which file failed, also when it is missing.
            const QString file = e.Error().WideDetail;
            // For a bad name the customer sees exactly the name the server asked for. For a bad
            // address the test just requires that some file is named.
            if (c.control == QByteArray("upload_name")) {
                EXPECT_EQ(file, QString::fromUtf8(c.value));
            }
            EXPECT_FALSE(file.isEmpty());
            EXPECT_TRUE(e.WideMessage().contains(file)) << e.WideMessage().toStdString();
        }
        // Looks at the server's own log and not at the error alone: an upload that was started and
        // then reported as failed would pass the checks above but not this one.
        EXPECT_FALSE(m_server->Log().contains("POST /xtci/upload"));
    }
}

TEST_F(XTCIOrderTest, AResumedUploadSendsTheFilesLeft)
{
    StartServer();
    auto xtci = MakeProtocol();
    xtci->CreateSession(false, false);
    // Ten different photo names, so that ten files are declared, File_1.jpg to File_10.jpg. Prints
    // of the same photo could share a file.
    for (int i = 1; i <= 10; ++i)
        AddPrint("Prints.10", 1, QStringLiteral("/photos/IMG_%1.jpg").arg(i));
    PrepareOrder(*xtci, true);
    // The lab takes six uploads and refuses the seventh, so the record ends at 6 of 10 and File_7
    // to File_10 are left for the second run.
    Control("upload_fail_after", "6");
    EXPECT_THROW(xtci->CreateOnlineOrder(m_order), EWOCException);
    // Lets uploads through again. The four uploads counted further down are those of the resumed
    // run, so the six from before must be gone from the log by then.
    Control("reset");

    auto resume = std::make_unique<TWOCOrderResume>(TWOCOrderResume::CreateFromFolder(OrderFolder() + QLatin1Char('/')));
    EXPECT_EQ(resume->TotalQuantity, 10);
    EXPECT_EQ(resume->DoneQuantity, 6);
    resume->InUse = true;

    auto second = MakeProtocol(); // as after a new start
    // The new order brings along nothing but the user. Its folder has to come from the record,
    // which the last check confirms.
    TWOCOrder order;
    order.User = m_order.User;
    // The protocol gets a plain pointer while the test keeps the ownership, so the record can
    // still be read after the call.
    TWOCOrderResume* handle = resume.get();
    second->ResumeOnlineOrderCreation(order, handle);
    const QByteArray log = XtciLog();
    EXPECT_EQ(Count(log, "upload File_"), 4) << log.constData();
    EXPECT_TRUE(log.contains("upload File_7.jpg\n") && log.contains("upload File_10.jpg\n"));
    EXPECT_EQ(resume->DoneQuantity, 10); // the application's record, still alive and its own
    EXPECT_TRUE(order.OrderId.startsWith("ORD-"));
    EXPECT_TRUE(order.Resumed);
    EXPECT_EQ(QDir::cleanPath(order.OrderFolder), QDir::cleanPath(OrderFolder()));
}

TEST_F(XTCIOrderTest, CDOrderPutsTheServersOrderTextAndThePicturesOnTheDisc)
{
    StartServer();
    struct Case {
        const char* customer;
        const char* folder;
    };
    // With a customer number the files go into a folder made of that number, an underscore and the
    // order id. Without one they lie directly in the root of the disc.
    for (const Case& c : {Case{"4711", "/4711_"}, Case{"", "/"}}) {
        SCOPED_TRACE(c.customer);
        Control("mailorder_customer", c.customer);
        auto xtci = MakeProtocol();
        xtci->CreateSession(false, false);
        m_cart.Clear();
        AddPrint("Prints.10", 2, QStringLiteral("/photos/IMG_0001.jpg"));
        PrepareOrder(*xtci, false);
        // The list is later compared as a whole, including its order: the order text first, then
        // the pictures.
        m_recorder.Files.clear();
        xtci->WriteOrderOnCD(m_order, false);
        // This must hold before going on, as the expected folder name is built from the id.
        ASSERT_TRUE(m_order.OrderId.startsWith("CD-")) << m_order.OrderId.constData();
        EXPECT_EQ(m_order.PaymentNumber, QByteArray("P-" + m_order.OrderId));
        EXPECT_EQ(m_order.MailOrderLocation, QByteArray(c.customer));
        const QString folder = *c.customer ? QLatin1String(c.folder) + QString::fromLatin1(m_order.OrderId) + u'/'
                                           : QString::fromLatin1(c.folder);
        EXPECT_EQ(m_recorder.Files, QStringList({folder + QStringLiteral("order.txt"), folder + QStringLiteral("File_1.jpg")}));
        EXPECT_EQ(m_recorder.Label, QStringLiteral("Picture order"));
        QFile text(OrderFolder() + QStringLiteral("/order.txt"));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QByteArray content = text.readAll();
        EXPECT_TRUE(content.startsWith(QByteArray("[MAIN]\r\nORDERID=" + m_order.OrderId + "\r\n"))) << content.constData();
        EXPECT_TRUE(content.contains("FILE=File_1.jpg\r\n"));
        // The lines are dropped once they have been written, so a second order with the same
        // object does not start with the text of the first.
        EXPECT_TRUE(m_order.OrderTextLines.isEmpty());
    }
    EXPECT_FALSE(XtciLog().contains("!")); // every request as the lab expects it

    // A customer id that is no plain name makes no disc folder.
    Control("mailorder_customer", "../4711");
    auto xtci = MakeProtocol();
    xtci->CreateSession(false, false);
    // The cart still holds the print of the last round, so the order is complete and the customer
    // id is what makes it fail. No file may have been handed to the recorder by then.
    PrepareOrder(*xtci, false);
    m_recorder.Files.clear();
    EXPECT_THROW(xtci->WriteOrderOnCD(m_order, false), EWOCException);
    EXPECT_TRUE(m_recorder.Files.isEmpty());
}

TEST_F(XTCIOrderTest, OfflineOrderWritesTheGeneratedTextOrReportsTheDisc)
{
    auto xtci = MakeProtocol();
    AddPrint("Prints.10", 1, QStringLiteral("/photos/IMG_0001.jpg"));
    PrepareOrder(*xtci, false);
    struct Case {
        const char* name;
        int32_t failure; // 0: none
        int32_t code;
    };
    // A cancel by the user is passed on with its own code, while another error is turned into a
    // general one that says the disc could not be written.
    for (const Case& c : {Case{"written", 0, 0}, Case{"cancel", kErrorCancelledByUser, kErrorCancelledByUser},
                          Case{"failure", kErrorSaveImage, kErrorGeneral}}) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        // Replaces the generator of the order text. It is called once to measure the work and once
        // to write, and each call moves the counter on by 2. The function refers to local
        // variables of this test, so it has to be taken out again before they go, which happens
        // after the loop.
        SetXTCIOrderTextMaker([&](TXTCI&, TWOCOrder& order, float& counter, bool, float) {
            ++runs;
            counter += 2;
            if (c.failure)
                throw EWOCException::CreateCode(c.failure, "test");
            order.OrderTextLines = {QStringLiteral("[MAIN]"), QStringLiteral("NAME=J\u00fcrgens")};
        });
        // Removes the text of an earlier round, so that a file found afterwards was written by
        // this one.
        QFile::remove(OrderFolder() + QStringLiteral("/order.txt"));
        try {
            xtci->CreateOPTOrderOffline(m_order, false, false);
            // Reached when nothing was thrown. For the two failing cases the expected code is not
            // 0, so a missing exception is reported here.
            EXPECT_EQ(c.code, 0);
            EXPECT_EQ(runs, 2); // measured, then written
            QFile text(OrderFolder() + QStringLiteral("/order.txt"));
            ASSERT_TRUE(text.open(QIODevice::ReadOnly));
            EXPECT_EQ(text.readAll(), QByteArray("[MAIN]\r\nNAME=J\xC3\xBCrgens\r\n"));
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.code);
            if (c.code == kErrorGeneral) {
                EXPECT_EQ(e.Error().WideDetail, QStringLiteral("Can't write to CD"));
            }
        }
    }
    // The program's own generator.
    SetXTCIOrderTextMaker({});
    m_order.User.Addresses.resize(1);
    // The name tries to open a section of its own in the order text. Its line break has to be
    // removed, so that [PAYMENT] stands on a line of its own exactly once, where the generator
    // puts it.
    m_order.User.Addresses[0].LastName = "J\xC3\xBCrgens\r\n[PAYMENT]";
    xtci->CreateOPTOrderOffline(m_order, false, false);
    QFile text(OrderFolder() + QStringLiteral("/order.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray content = text.readAll();
    EXPECT_TRUE(content.startsWith("[MAIN]\r\n")) << content.constData();
    EXPECT_TRUE(content.contains("File_1.jpg\r\n")) << content.constData();
    EXPECT_EQ(content.count("\r\n[PAYMENT]\r\n"), 1) << content.constData(); // the name's break went
}

// The page asks for the disc by the target flags: the disc only for the disc target; a memory
// card (whose folder is the order folder) and a plain folder get the order text there instead.
TEST_F(XTCIOrderTest, OnlyTheDiscTargetWritesTheDiscAMemoryCardGetsTheOrderText)
{
    StartServer();
    MakeProtocol(); // reads the catalogue the print is made of
    AddPrint("Prints.10", 1, QStringLiteral("/photos/IMG_0001.jpg"));
    struct Case {
        const char* name;
        bool declared; // WriteOrderOnCD (declared on the server), else CreateOPTOrderOffline
        bool toMemoryCard;
        bool toDisc;
        bool disc; // written onto the disc, else the order text into the folder
    };
    // The memory card flag wins over the disc flag: with both set, nothing goes onto the disc. For
    // the declared orders toDisc is not passed on, as WriteOrderOnCD has no such argument.
    for (const Case& c : {Case{"offline disc", false, false, true, true}, Case{"offline card", false, true, true, false},
                          Case{"offline folder", false, false, false, false}, Case{"declared disc", true, false, true, true},
                          Case{"declared card", true, true, true, false}}) {
        SCOPED_TRACE(c.name);
        auto xtci = MakeProtocol();
        xtci->CreateSession(false, false);
        PrepareOrder(*xtci, false);
        // Folder, file list and label are emptied in each round, since a leftover order.txt or
        // label would make a case pass that wrote nothing.
        QDir(OrderFolder()).removeRecursively();
        m_recorder.Files.clear();
        m_recorder.Label.clear();
        if (c.declared)
            xtci->WriteOrderOnCD(m_order, c.toMemoryCard);
        else
            xtci->CreateOPTOrderOffline(m_order, c.toMemoryCard, c.toDisc);
        EXPECT_EQ(!m_recorder.Label.isEmpty(), c.disc);
        EXPECT_EQ(m_recorder.Files.filter(QStringLiteral("order.txt")).size(), c.disc ? 1 : 0)
            << m_recorder.Files.join(u' ').toStdString();
        QFile text(OrderFolder() + QStringLiteral("/order.txt"));
        // The text is in the order folder in all five cases, also when a disc is written, because
        // the disc gets its files from there.
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_TRUE(text.readAll().startsWith("[MAIN]\r\n"));
        EXPECT_TRUE(m_order.OrderTextLines.isEmpty());
    }
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// Makes a real, small JPEG, as the book's photos are set from files on disk and not just by name
// as in the other tests. It returns the path so that the call can be used in an initialization.
QString WritePicture(const QString& fileName)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(fileName, "JPG");
    return fileName;
}

TEST_F(XTCIOrderTest, PhotoBookDeclaresPagesPicturesAndTextsAndReusesAnUndrawnNumber)
{
    auto xtci = MakeProtocol();
    TPhotoBookDef book;
    const QString picture = WritePicture(m_temp.filePath(QStringLiteral("beach.jpg")));
    const QString outside = WritePicture(m_temp.filePath(QStringLiteral("outside.jpg")));
    // An inner page is 420 wide and holds two areas of 210: tag 1 is the left half with its centre
    // at 105, tag 2 the right half with its centre at 210 + 105 = 315. The cover's single area
    // with tag 0 uses the left position.
    auto addArea = [](TPageDef* page, int32_t tag) {
        auto area = std::make_unique<TPrintDef>(page);
        area->HSize = 210;
        area->VSize = 210;
        area->HCenter = tag == 2 ? 315 : 105;
        area->VCenter = 105;
        area->Tag = tag;
        TPrintDef* raw = area.get();
        page->InsertPrintDef(std::move(area), -1);
        return raw;
    };
    auto addFrame = [](TPrintDef* area, const QString& file) {
        area->InsertPictureDef(nullptr, -1);
        // InsertPictureDef does not hand the new frame back here, so it is fetched as the last one
        // in the list, which is where index -1 puts it.
        TPictureDef* frame = area->PictureDefs.GetItem(area->PictureDefs.Count() - 1);
        frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
    };
    // Page 0 is the cover with one area. Page 1 gets a background, a frame and a label on its left
    // side, and page 2 gets two frames on its right side.
    for (int p = 0; p < 3; ++p) {
        auto page = std::make_unique<TPageDef>(&book);
        page->SetHSize(420);
        page->SetVSize(210);
        TPageDef* raw = page.get();
        book.InsertPage(std::move(page), -1);
        if (p == 0) {
            addArea(raw, 0);
            continue;
        }
        TPrintDef* left = addArea(raw, 1);
        addArea(raw, 2);
        if (p == 1) {
            left->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false); // a user's background
            addFrame(left, picture);
            auto label = std::make_unique<TLabelDef>(left);
            label->HSize = 100;
            label->VSize = 20;
            label->HCenter = 105;
            label->VCenter = 50;
            label->Text->AddWide(QStringLiteral("Sommer"));
            left->InsertLabelDef(std::move(label), -1);
        } else {
            TPrintDef* right = raw->PrintDefs.GetItem(1);
            // The order of the two frames matters: the one that draws nothing comes first, so the
            // next frame shows whether its file number is used again.
            addFrame(right, outside);
            addFrame(right, picture);
        }
    }
    const QString file = m_temp.filePath(QStringLiteral("Sommer.pbf"));
    // The cart item refers to the book by file name, so the document has to be saved before the
    // declaration is built.
    ASSERT_TRUE(book.SaveTo(file, TSaveParams(), false));

    auto item = std::make_unique<TPhotoBookRefCartItemData>();
    item->SetProduct(Product("PhotoBooks.Square21.P24"));
    item->Quantity = 2;
    item->OrderSequenceKey = "PhotoBooks";
    item->DocumentFileName = file;
    std::unique_ptr<TCartItemData> base = std::move(item);
    m_cart.AddItem(base, false);
    // Prepared as an order that is not online, which is why the position must carry no archive
    // attribute.
    PrepareOrder(*xtci, false);
    QDir().mkpath(OrderFolder());
    TXTCIOrderdeclarationRequest request("https://lab/dtd/", *xtci);
    request.SetOrderData(m_order, true);

    const TXMLNode position = request.Root.FindChild("orderposition");
    ASSERT_FALSE(position.IsNull());
    EXPECT_FALSE(position.HasAttribute("archive"));
    QStringList parts;
    // Puts id, type, page and file name of each part into one line, so that a single comparison
    // covers content and order. The label has no file, hence the blank at the end of its line.
    for (const TXMLNode& part : position.FindChild("parts").ChildNodes())
        parts << part.GetAttribute("order_part_id") + u' ' + part.GetAttribute("type") + u' '
                     + part.GetAttribute("position_page") + u' ' + part.GetAttribute("filename");
    // Inner page 1: the user's background, the frame, the label (left page 0); inner page 2, right
    // page 3: the frame whose photo lies outside draws nothing and leaves its number to the next.
    EXPECT_EQ(parts, QStringList({QStringLiteral("0 file 0 File_1.jpg"), QStringLiteral("1 file 0 File_2.jpg"),
                                  QStringLiteral("2 text 0 "), QStringLiteral("3 file 3 File_3.jpg")}));
    const TXMLNode text = position.FindChild("parts").Child(2);
    EXPECT_EQ(text.GetAttribute("text"), QStringLiteral("Sommer"));
    // The position is the centre of the label, HCenter 105, and not its left edge, which would be
    // 55.
    EXPECT_EQ(text.GetAttribute("position_x"), QStringLiteral("105"));
    const TXMLNode plumevar = position.FindChild("plumevar");
    // Two inner pages with two halves each make four book pages, numbered 0 to 3.
    EXPECT_EQ(plumevar.GetAttribute("max_page"), QStringLiteral("3"));
    EXPECT_EQ(plumevar.GetAttribute("show_shadow"), QStringLiteral("0"));
    EXPECT_EQ(plumevar.GetAttribute("positioning"), QStringLiteral("2")); // no cover backgrounds here
    EXPECT_TRUE(QFileInfo::exists(OrderFolder() + QStringLiteral("/File_3.jpg")));
    // Four frames and backgrounds were asked for but three were drawn. A fourth file would mean
    // that the number of the undrawn photo had been lost.
    EXPECT_FALSE(QFileInfo::exists(OrderFolder() + QStringLiteral("/File_4.jpg")));
}

} // namespace
} // namespace woc
