// The order text file of offline XTCI orders: the whole file for a print and an image DVD, the
// header lines by delivery, payment and master key account, values that cannot break their
// line, the encoding done once, the print and product sections' failures, and the photo book
// and calendar ("AL") lines.
#include "ordering/xtci/order_txt_generator.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/price_texts.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/messages/progress.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/base/protocol.h"
#include "ordering/xtci/order_txt_lines.h"
#include "ordering/xtci/xtci_protocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Writes a tiny JPEG for every picture, under ".jp2" when the order asks for JPEG 2000; photos
// listed in Blank yield no file. With ReportFiles it tells the file written and that nothing
// was drawn; without, the caller finds out.
class TStubPreparer : public IPicturePreparer {
public:
    // Since this is false for every area, an area that still arrives at RenderToJpegFile was sent
    // there by the caller's own decision, such as the BackendPictureUnit flag of the folded card.
    bool IsRenderedWhole(TAreaDef&) override { return false; }
    // Records the requested name even when Write changed the extension or wrote nothing. Compare
    // Written to learn which files really exist.
    void RenderToJpegFile(TAreaDef& area, const TRequest& request) override
    {
        Write(area, request);
        Rendered << QFileInfo(request.TargetFile).fileName();
    }
    // Leaves Rendered alone, which is how the tests tell a picture cut out of its frame from an
    // area drawn as a whole.
    void ExtractPictureTo(TAreaDef& area, const TRequest& request, uint32_t) override { Write(area, request); }

    // Holds full paths, compared with the File of the photo. Written and Rendered hold bare file
    // names instead.
    QSet<QString> Blank;
    bool ReportFiles = true;
    // Grows over several runs in the order of writing. A test that checks a single run after an
    // earlier one has to clear it first.
    QStringList Written;
    QStringList Rendered;

private:
    void Write(TAreaDef& area, const TRequest& request)
    {
        // Result is optional in a request, so it is touched only when the caller passed one and
        // reporting is switched on.
        const bool report = ReportFiles && request.Result;
        if (area.Photo && Blank.contains(area.Photo->File)) {
            // A width of zero is the report that nothing was drawn. Without reporting, the only
            // sign left is that the target file does not exist.
            if (report)
                request.Result->WidthMM = 0;
            return;
        }
        QString target = request.TargetFile;
        // Only the part after the last dot changes: File_1.jpg becomes File_1.jp2. The content
        // stays JPEG, because the format is named when saving.
        if (request.Jpeg2000)
            target = target.left(target.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".jp2");
        if (report)
            request.Result->FileName = target;
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // A failed assertion leaves only this helper, so the name is not added to Written and the
        // test carries on with a recorded failure.
        ASSERT_TRUE(image.save(target, "JPEG"));
        Written << QFileInfo(target).fileName();
    }
};

const QByteArray kCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Prints">
    <subgroup name="Format" defchild="11"/>
    <product id="11" dispname="11 x 15">
      <subgroup name="PaperType" select="radio" defchild="glossy"/>
      <item id="glossy" dispname="Glossy"/>
      <item id="matt" dispname="Matt"/>
    </product>
    <product id="imagedvd" dispname="Picture DVD" cart_item_class="TImageDVDCartItemData" hidden="true"/>
  </group>
  <group id="PhotoBooks" edit="books" dispname="Photo books">
    <subgroup name="Format" defchild="Square"/>
    <product id="Square" dispname="Square book" document_class="TPhotoBookDef"/>
  </group>
  <group id="Calendars" dispname="Calendars" document_class="TCalendarDocument">
    <subgroup name="Format" defchild="Wall"/>
    <product id="Wall" dispname="Wall calendar" document_class="TCalendarDocument"/>
  </group>
  <group id="Planners" dispname="Planners">
    <subgroup name="Format" defchild="Year"/>
    <product id="Year" dispname="Year planner"/>
    <product id="Card" dispname="Folded card"/>
  </group>
</productsdef>)";

// Lines as one text, so that a failure shows them readably.
std::string Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

bool WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A product cart item holding a document of the test's making.
class TTestProductItem : public TProductCartItemData {
public:
    TTestProductItem() = default;
};

class OrderTxtTest : public ::testing::Test {
protected:
    // The steps build on each other: the catalogue is read from a file, the articles are hung on
    // its products, the protocol reads its settings, and the order then points to the cart and the
    // transfer article.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("order"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        const QString file = m_dir.filePath(QStringLiteral("Products.dat"));
        ASSERT_TRUE(WriteFile(file, kCatalogue));
        m_catalogue = ReadProductsXML(file);
        ASSERT_TRUE(m_catalogue);
        // The first article attached is the glossy one, and tests fetch it as the front of
        // m_articles. Keep it first.
        Attach("Prints.11.glossy", 1011, "Abzug 11x15 glänzend", 152, 102);
        Attach("Prints.11.matt", 1012, "Abzug 11x15 matt", 152, 102);
        Attach("Prints.imagedvd", 1090, "Bilder-DVD", 0, 0);
        Attach("PhotoBooks.Square", 4010, "Fotobuch 21x21", 210, 210);
        Attach("Calendars.Wall", 3010, "Wandkalender", 297, 210);
        Attach("Planners.Year", 3020, "Jahresplaner", 297, 210);
        Attach("Planners.Card", 2050, "Klappkarte", 297, 210);
        m_transfer.KeyAccountId = "100";

        // The client id 4711 returns in the SOFTWAREID line. The master account -1 means none, so
        // the header shows the software id until a test sets a positive account.
        m_settings = TXMLDocument::Parse(
            "<x><protocol_config type=\"xtci\" client_id=\"4711\"><servers/><keyaccounts master_key_account_id=\"-1\">"
            "<ka id=\"100\" groupids=\"Prints|PhotoBooks|Calendars|Planners\" maxorderitems=\"999\"/>"
            "</keyaccounts></protocol_config></x>");
        m_xtci.Initialize(m_settings.get());
        // Registers a plain pointer to a member of the fixture. TearDown takes it back before the
        // member is destroyed.
        SetPicturePreparer(&m_preparer);

        m_order.Cart = &m_cart;
        m_order.DeliveryType = dtPostalDelivery;
        m_order.ShippingCharges.Article = &m_transfer;
        m_order.PlumevarLanguage = "de";
        // A fixed date and time keep the generated file equal to the stored one on whatever day
        // the test runs.
        m_order.OrderDate = DateTimeToDays(QDateTime(QDate(2026, 12, 12), QTime(10, 30, 15)));
        m_order.OrderFolder = m_folder;
        // Payment "0" is the baseline that gives METHOD=RE and STATUS=00. The header test runs
        // through the other ids.
        m_order.PaymentInfo.Id = "0";
        m_order.PaymentNumber = "4711-1";
        m_order.User.UserId = "U77";
        TWOCUserAddress address;
        address.Salutation = "Frau";
        address.FirstName = "Anna";
        address.LastName = WideToUtf8(QStringLiteral("Müller"));
        address.Street = WideToUtf8(QStringLiteral("Hauptstraße 1"));
        address.ZipCode = "12345";
        address.City = "Musterstadt";
        address.Country = "Deutschland";
        address.CountryIsoCode = "DE";
        address.EMail = "anna@example.com";
        // The single address leaves out company, phones, fax and customer card, so the header test
        // can check that their optional lines are missing.
        m_order.User.Addresses = {address};
        m_cart.IndexPrintText = "Summer 2026";
    }

    void TearDown() override
    {
        // The order of cleaning up matters: the preparer is unregistered and the cart emptied
        // while the picture disc item, the products and the articles they refer to still exist.
        // The article models go as well, since one test registers a model that would otherwise
        // stay for the next.
        SetPicturePreparer(nullptr);
        m_cart.Clear();
        ClearArticleModels();
    }

    // An unknown id is recorded as a failure together with its text, but the test goes on with
    // whatever the lookup left in the pointer.
    TProductItem* Product(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(m_catalogue->FindByFullId(id, product)) << id.constData();
        return product;
    }

    // The product gets only a plain pointer to the article, while m_articles owns it for the life
    // of the fixture. Head and Lines become the start of the item's section, for example "[1011]"
    // followed by "Format=1011".
    void Attach(const QByteArray& id, int32_t format, const char* description, float width, float height)
    {
        auto article = std::make_unique<TXTCIArticle>();
        article->FormatId = format;
        article->KeyAccountId = "100";
        article->ArticleDescription = WideToUtf8(QString::fromUtf8(description));
        article->Width = width;
        article->Height = height;
        article->DotsPerMM = 12;
        article->OrderTxtInfo.Head = "[" + QByteArray::number(format) + "]";
        article->OrderTxtInfo.Lines << QStringLiteral("Format=%1").arg(format);
        // The pointer has to be taken before the move below empties the unique pointer.
        Product(id)->Xchg = article.get();
        m_articles.push_back(std::move(article));
    }

    // The default of 3000 by 2000 pixels has the ratio 3:2, slightly wider than the 152 by 102
    // article, so fitting the frame to the photo shows in its size. A zero in either direction
    // marks the photo as invalid.
    TPrintCartItemData* AddPrint(const QByteArray& product, int quantity, const QString& file, int pixelWidth = 3000,
                                 int pixelHeight = 2000)
    {
        auto print = std::make_unique<TPrintCartItemData>();
        print->SetProduct(Product(product));
        print->Quantity = quantity;
        TPhotoDef& photo = *print->GetFirstPictureDef()->Photo;
        photo.File = file;
        photo.SourceFileName = file;
        photo.PixelWidth = pixelWidth;
        photo.PixelHeight = pixelHeight;
        photo.Valid = pixelWidth > 0 && pixelHeight > 0;
        TPrintCartItemData* raw = print.get();
        // AddItem takes a reference to a pointer of the base type, so the item changes its pointer
        // type first. The raw pointer stays usable for as long as the cart keeps the item.
        std::unique_ptr<TCartItemData> item = std::move(print);
        m_cart.AddItem(item, false);
        return raw;
    }

    void AddImageDVD()
    {
        m_dvd.SetProduct(Product("Prints.imagedvd"));
        m_dvd.Title = QStringLiteral("Summer");
        m_dvd.Theme = QStringLiteral("Classic");
        m_dvd.SecondsPerPicture = 5;
        m_dvd.SortOrder = dsoManual;
        m_dvd.SetSelected(true);
        // The cart gets the address of a fixture member here, unlike the items passed to AddItem
        // as unique pointers.
        m_cart.AddFixedItem(&m_dvd);
    }

    // Does the measuring run only, without progress. The counter starts at zero on each call, and
    // the lines are returned as a copy, so a later run does not change a result already taken.
    QStringList Generate(bool utf8 = true)
    {
        TOrderTXTGenerator generator(m_xtci);
        int32_t counter = 0;
        generator.GenerateOrderTXT(m_order, counter, utf8, false, 0.001f);
        return m_order.OrderTextLines;
    }

    // The failure of a run.
    TWOCError Failure()
    {
        // Only the program's own exception is turned into a result. Another exception type passes
        // through and fails the test by itself.
        try {
            Generate();
        } catch (const EWOCException& e) {
            return e.Error();
        }
        // This keeps a run that unexpectedly succeeds from being mistaken for an error with
        // default values.
        ADD_FAILURE() << "no failure";
        return {};
    }

    // The lines of the item sections: everything after the [CUSTSHIP] block.
    QStringList ItemLines()
    {
        const QStringList lines = Generate();
        // The transfer article has no description, so the line ends at its equals sign and can be
        // searched for as a whole. If it were missing, the index -1 would make the result start at
        // the first line, and the comparison would show the entire file.
        const int start = lines.indexOf(QStringLiteral("TRANSFERDESCRIPTION="));
        return lines.mid(start + 1);
    }

    // Members are destroyed from last to first, so the temporary folder goes last, after
    // everything that may still refer to files in it.
    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<TProductItemList> m_catalogue;
    // Owns the articles to which the products hold plain pointers. Growing the vector moves the
    // unique pointers but not the articles themselves.
    std::vector<std::unique_ptr<TXTCIArticle>> m_articles;
    TXTCIArticle m_transfer;
    // Declared before the protocol that is initialised from its element, so the document outlives
    // the protocol.
    std::unique_ptr<TXMLDocument> m_settings;
    TXTCI m_xtci;
    TStubPreparer m_preparer;
    TCart m_cart{nullptr, 1, 0, false};
    TImageDVDCartItemData m_dvd;
    TWOCOrder m_order;
};

QString ExpectedSoftwareId()
{
    // Version and time stamp change with each build of the test program, so the value is computed
    // while running. It reads as 4711, a dot, the file version, a dash and the executable's time
    // of change in fourteen digits.
    return QStringLiteral("SOFTWAREID=4711.%1-%2")
        .arg(QString::fromUtf8(GetAppInfo().FileVersion),
             QFileInfo(QCoreApplication::applicationFilePath())
                 .lastModified()
                 .toString(QStringLiteral("yyyyMMddhhmmss")));
}

TEST_F(OrderTxtTest, PrintAndImageDVDGiveTheWholeFile)
{
    TPrintCartItemData* print = AddPrint("Prints.11.glossy", 3, QStringLiteral("/photos/beach.jpg"));
    AddImageDVD();

    // The stored file carries a placeholder for the software id, which is replaced by the computed
    // value before comparing.
    QFile golden(test::FixturePath(QStringLiteral("order_txt/print_and_dvd.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    QStringList expected = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
    // Splitting a text that ends in a line break leaves one empty string behind, which is not a
    // line of the order.
    if (expected.last().isEmpty())
        expected.removeLast();
    expected.replaceInStrings(QStringLiteral("SOFTWAREID=<software id>"), ExpectedSoftwareId());

    const QStringList lines = Generate();
    EXPECT_EQ(lines, expected);
    // The picture disc refers to the file already written for the print, so one photo gives one
    // file although two items use it.
    EXPECT_EQ(m_preparer.Written, QStringList{QStringLiteral("File_1.jpg")});
    EXPECT_EQ(print->TransferFileName, QDir(m_folder).filePath(QStringLiteral("File_1.jpg")));
    // Everything but a fitting with added borders sends the whole photo: the frame takes its ratio.
    EXPECT_NEAR(print->GetFirstPictureDef()->GetVSize(), 102, 1e-9);
    // The height stays at the article's 102, and the width becomes 102 * 3000 / 2000 = 153 instead
    // of the article's 152.
    EXPECT_NEAR(print->GetFirstPictureDef()->GetHSize(), 153, 1e-9);

    // A second run (the one with progress after the measuring one) names the same files.
    TOrderTXTGenerator generator(m_xtci);
    int32_t counter = 0;
    generator.GenerateOrderTXT(m_order, counter, true, false, 0.001f);
    EXPECT_EQ(counter, 1);
    // The count from the measuring run is passed on as the total for the progress. The counter is
    // not reset in between, and the equal lines show that file names do not depend on it.
    generator.GenerateOrderTXT(m_order, counter, true, true, float(counter));
    EXPECT_EQ(m_order.OrderTextLines, lines);

    // The file: CR LF after every line, UTF-8 without mark.
    const QString file = QDir(m_folder).filePath(QStringLiteral("order.txt"));
    SaveOrderTextFile(file, m_order.OrderTextLines, true);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("[MAIN]\r\nCUSTOMERID=CM\r\n"));
    EXPECT_TRUE(bytes.endsWith("DVDIMAGEDURATION1=5\r\n"));
    // One line feed and one carriage return per line also proves that no value brought a break of
    // its own into the file.
    EXPECT_EQ(bytes.count('\n'), lines.size());
    EXPECT_EQ(bytes.count('\r'), lines.size());
}

// Each group of cases changes one side of the shared order and puts it back, or goes on with a
// harmless value, so the groups depend on running in this sequence.
TEST_F(OrderTxtTest, HeaderLinesFollowDeliveryPaymentAndMasterKeyAccount)
{
    struct Case {
        TDeliveryType delivery;
        bool online;
        QString customerId; // empty: refused
        QString delivered;
    };
    // The location counts for online orders only: CM becomes CMML9 and CC becomes CCML9, while the
    // offline cases must ignore it although it is set.
    m_order.MailOrderLocation = "ML9";
    for (const Case& c : {Case{dtPostalDelivery, false, "CUSTOMERID=CM", "DELIVERY=00"},
                          Case{dtPickupAtStore, false, "CUSTOMERID=CC", "DELIVERY=10"},
                          Case{dtPostalDelivery, true, "CUSTOMERID=CMML9", "DELIVERY=00"},
                          Case{dtPickupAtStore, true, "CUSTOMERID=CCML9", "DELIVERY=10"},
                          Case{dtDHL, false, {}, {}}, Case{dtUndefined, false, {}, {}}}) {
        SCOPED_TRACE(int(c.delivery) * 10 + int(c.online));
        m_order.DeliveryType = c.delivery;
        m_order.OnlineOrder = c.online;
        // A delivery type other than post or store pickup cannot be written for this kind of
        // order, so it must end in an error and not in a file with a guessed code.
        if (c.customerId.isEmpty()) {
            const TWOCError error = Failure();
            EXPECT_EQ(error.Code, kErrorGeneral);
            EXPECT_EQ(error.Detail, QByteArray("Unsupported Deliverytype for CD-Order"));
            EXPECT_EQ(error.SourceTag, QByteArray("XTCI.TOrderTXTGenerator.GenerateOrderTXT"));
            continue;
        }
        const QStringList lines = Generate();
        EXPECT_EQ(lines.at(1), c.customerId);
        EXPECT_TRUE(lines.contains(c.delivered));
    }
    // The loop ended with an undefined delivery type, with which each later run would fail.
    m_order.DeliveryType = dtPostalDelivery;
    m_order.OnlineOrder = false;

    struct Payment {
        QByteArray id;
        QString method; // empty: no METHOD line
        QString status;
    };
    // Ids "0" and "3" share METHOD=RE and differ in the status alone. Id "5" has no method of its
    // own, so STATUS moves up to directly after the section head.
    for (const Payment& p : {Payment{"0", "METHOD=RE", "STATUS=00"}, Payment{"1", "METHOD=CC", "STATUS=00"},
                             Payment{"2", "METHOD=LE", "STATUS=00"}, Payment{"3", "METHOD=RE", "STATUS=10"},
                             Payment{"5", {}, "STATUS=00"}}) {
        SCOPED_TRACE(p.id.constData());
        m_order.PaymentInfo.Id = p.id;
        const QStringList lines = Generate();
        const int payment = lines.indexOf(QStringLiteral("[PAYMENT]"));
        ASSERT_GE(payment, 0);
        EXPECT_EQ(lines.at(payment + 1), p.method.isEmpty() ? p.status : p.method);
        // The three filters together count the METHOD lines for the codes used here, so a second
        // or stray method line is noticed as well.
        EXPECT_EQ(lines.filter(QStringLiteral("METHOD=R")).size() + lines.filter(QStringLiteral("METHOD=C")).size()
                      + lines.filter(QStringLiteral("METHOD=L")).size(),
                  p.method.isEmpty() ? 0 : 1);
        EXPECT_TRUE(lines.contains(p.status));
    }

    // The fourth line holds either the master account or the software id. Zero counts as no
    // account, just like -1; only a positive number replaces the software id.
    for (int32_t master : {-1, 0, 100}) {
        SCOPED_TRACE(master);
        m_xtci.XtciConfig->MasterKeyAccountId = master;
        const QStringList lines = Generate();
        EXPECT_EQ(lines.at(3), master > 0 ? QStringLiteral("MASTERKEYACCID=100") : ExpectedSoftwareId());
    }

    // Without company, phones, fax and customer card none of their lines; name and first name
    // always, the family name under NAME.
    const QStringList lines = Generate();
    // The filter looks for the key anywhere in a line, so a line that merely contained it would
    // fail too. The checks for NAME and SURNAME below compare whole lines instead, since
    // "SURNAME=" also contains "NAME=".
    for (const char* key : {"COMPANYNAME=", "PHONE=", "MOBILENO=", "FAX=", "CUSTOMERCARD=", "TITLE=", "CITYPART=",
                            "STATEPROVINCE="})
        EXPECT_TRUE(lines.filter(QLatin1String(key)).isEmpty()) << key;
    EXPECT_TRUE(lines.contains(QStringLiteral("NAME=Müller")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SURNAME=Anna")));
}

TEST_F(OrderTxtTest, AVoucherNamesItsCodeAndPrice)
{
    TXTCIArticle coupon;
    // Two prices differ only in the input channel and amount. The order is an offline one, so the
    // -5.00 entry must be chosen and not the online entry of -3.00.
    coupon.AddPriceInfo({kXTCIInputCD, kXTCIPostalDelivery, 0, 77, -5.0f, 0, 0});
    coupon.AddPriceInfo({kXTCIInputOnline, kXTCIPostalDelivery, 0, 78, -3.0f, 0, 0});
    // The price is looked up by delivery type too, so the charges must name the postal delivery
    // used in both entries.
    m_order.ShippingCharges.DeliveryType = dtPostalDelivery;
    m_order.Coupon.Article = &coupon;
    m_order.Coupon.Code = "SUMMER";
    const QStringList lines = Generate();
    const int voucher = lines.indexOf(QStringLiteral("(VOUCHER)"));
    // The voucher block belongs behind the payment number, and its two lines follow the head
    // directly.
    ASSERT_GT(voucher, lines.indexOf(QStringLiteral("PAYNO=4711-1")));
    EXPECT_EQ(lines.at(voucher + 1), QStringLiteral("VOUCHERID=SUMMER"));
    EXPECT_EQ(lines.at(voucher + 2), QStringLiteral("VOUCHERPRICE=") + FormatPrice(false, false, -5.0f));
}


TEST_F(OrderTxtTest, ALineBreakInAValueCannotStartALineOrSection)
{
    // Written out unchanged, this name would open a second payment section with a status of its
    // own. The other values try the same from the cart, the article and the photo's path.
    m_order.User.Addresses[0].LastName = "Evil\r\n[PAYMENT]\r\nSTATUS=10";
    m_order.User.Addresses[0].CompanyName = "\r\n";
    m_cart.IndexPrintText = "Index\nMETHOD=CC";
    m_articles.front()->OrderTxtInfo.Lines << QStringLiteral("Note=a\r\n[MAIN]");
    AddPrint("Prints.11.glossy", 1, QStringLiteral("/photos/line\nbreak.jpg"));

    const QStringList lines = Generate();
    // One of each head remains: the section the generator writes itself. The text from the values
    // survives, but only in the middle of a line.
    EXPECT_EQ(lines.count(QStringLiteral("[PAYMENT]")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("[MAIN]")), 1);
    EXPECT_FALSE(lines.contains(QStringLiteral("STATUS=10")));
    // The breaks are removed without a replacement, so the parts of the name are joined with no
    // space between them.
    EXPECT_TRUE(lines.contains(QStringLiteral("NAME=Evil[PAYMENT]STATUS=10")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SUBJECTLINE=IndexMETHOD=CC")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Note=a[MAIN]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ORGFILE=/photos/linebreak.jpg")));
    // A value of nothing but a line break is empty: its optional line is left out.
    EXPECT_TRUE(lines.filter(QStringLiteral("COMPANYNAME")).isEmpty());
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) << qPrintable(line);
    // Encoding adds exactly one line end per line, so the count matches only if no value
    // contributed another.
    EXPECT_EQ(EncodeOrderText(lines, false).count("\r\n"), lines.size());
}

TEST_F(OrderTxtTest, TheTextIsEncodedOnceInItsCharacterSet)
{
    // The customer's data arrive as marked UTF-8; the file holds each character once.
    m_order.User.Addresses[0].City = WideToUtf8(QStringLiteral("Łódź"));
    // The character set line comes from the run and the bytes from the encoding, so both calls
    // must get the same flag.
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8);
        const QStringList lines = Generate(utf8);
        EXPECT_TRUE(lines.contains(utf8 ? QStringLiteral("CHARACTERSET=2") : QStringLiteral("CHARACTERSET=1")));
        const QByteArray bytes = EncodeOrderText(lines, utf8);
        EXPECT_TRUE(bytes.startsWith("[MAIN]\r\n")); // no byte-order mark
        if (utf8) {
            EXPECT_TRUE(bytes.contains("\r\nNAME=M\xC3\xBCller\r\n"));
            // The literal is split after \x9F because the following "e" would otherwise be read as
            // part of the hexadecimal escape. The other split literals have the same reason.
            EXPECT_TRUE(bytes.contains("\r\nSTREET=Hauptstra\xC3\x9F" "e 1\r\n"));
            EXPECT_TRUE(bytes.contains("\r\nCITY=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n"));
            EXPECT_FALSE(bytes.contains("\xC3\x83")); // UTF-8 read as ANSI and encoded again
        } else {
            EXPECT_TRUE(bytes.contains("\r\nNAME=M\xFCller\r\n"));
            EXPECT_TRUE(bytes.contains("\r\nSTREET=Hauptstra\xDF" "e 1\r\n"));
            // The one-byte character set has "ó" as F3 but neither "Ł" nor "ź", so those two turn
            // into question marks while the rest of the name is kept.
            EXPECT_TRUE(bytes.contains("\r\nCITY=?\xF3" "d?\r\n"));
        }
    }
}

TEST_F(OrderTxtTest, APhotoWithoutPixelSizeFailsItsPrintInsteadOfDividingByZero)
{
    // Height and width are each tried as zero, because the ratio could be formed in either
    // direction.
    for (auto [width, height] : {std::pair{3000, 0}, std::pair{0, 2000}}) {
        SCOPED_TRACE(width);
        // Without emptying the cart, the second round would fail on the print left over from the
        // first and never reach its own case.
        m_cart.Clear();
        TPrintCartItemData* print =
            AddPrint("Prints.11.glossy", 1, QStringLiteral("/photos/broken.jpg"), width, height);
        const double frameWidth = print->GetFirstPictureDef()->GetHSize();
        const TWOCError error = Failure();
        EXPECT_EQ(error.Code, kErrorLoadImage);
        EXPECT_TRUE(error.Detail.contains("broken.jpg"));
        EXPECT_EQ(error.SourceTag, QByteArray("XTCI.TOrderTXTGenerator.GenerateOrderTXT"));
        // The check comes before the frame is fitted to the photo, so a refused print keeps its
        // old width and no picture has been written.
        EXPECT_EQ(print->GetFirstPictureDef()->GetHSize(), frameWidth);
        EXPECT_TRUE(m_preparer.Written.isEmpty());
    }
}

TEST_F(OrderTxtTest, APrintThatDrawsNothingFailsInsteadOfNamingAMissingFile)
{
    // A print without a size (a cart written without the lab's article) draws nothing: the
    // order stops naming the photo, it never lists a file the upload cannot find.
    m_preparer.Blank << QStringLiteral("/photos/sizeless.jpg");
    AddPrint("Prints.11.glossy", 1, QStringLiteral("/photos/sizeless.jpg"));
    const TWOCError error = Failure();
    // The stub reports a width of zero for this photo. The error has to name the photo, so the
    // user can tell which print is meant.
    EXPECT_EQ(error.Code, kErrorPicturePreparation);
    EXPECT_TRUE(error.WideDetail.contains(QStringLiteral("sizeless.jpg"))) << error.WideDetail.toStdString();
    EXPECT_TRUE(m_preparer.Written.isEmpty());
}

TEST_F(OrderTxtTest, RunFailuresAndCancel)
{
    // An order without a cart is refused with an error. The cart is put back below, because the
    // rest of the test needs it.
    m_order.Cart = nullptr;
    TWOCError error = Failure();
    EXPECT_EQ(error.Code, kErrorGeneral);
    EXPECT_EQ(error.WideDetail, QStringLiteral("ShoppingList not Found"));

    m_order.Cart = &m_cart;
    AddPrint("Prints.11.glossy", 1, QStringLiteral("/photos/beach.jpg"));
    // The progress display's cancel button reaches the protocol, also once the run is over.
    Generate();
    // The callback is still registered after the run, so it has to remain callable once the
    // generator that set it no longer exists.
    const TAppProgressData progress = GetAppProgressData();
    ASSERT_TRUE(progress.OnCancel);
    progress.OnCancel(nullptr);
    EXPECT_TRUE(m_xtci.Cancelled.load());
    // The flag stays set until somebody clears it, and a run started with it still set would stop.
    m_xtci.SetCancelled(false);
    m_preparer.Written.clear();

    TOrderTXTGenerator generator(m_xtci);
    generator.CancelCallback(nullptr);
    EXPECT_TRUE(m_xtci.Cancelled.load());
    int32_t counter = 0;
    try {
        // The cancel was requested before this call. Starting a run does not clear the request, so
        // it ends with the cancel error before the first picture is written.
        generator.GenerateOrderTXT(m_order, counter, true, false, 1);
        ADD_FAILURE() << "not cancelled";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorCancelledByUser);
    }
    EXPECT_TRUE(m_preparer.Written.isEmpty());
    m_xtci.SetCancelled(false);
}

TEST_F(OrderTxtTest, AFileWrittenUnderAnotherExtensionIsNamedAsWritten)
{
    // The generator asks for a .jpg name while the stub stores .jp2, so the name in the text must
    // come from the result and not from the request.
    m_order.Jpeg2000Transfer = true;
    TPrintCartItemData* print = AddPrint("Prints.11.matt", 2, QStringLiteral("/photos/beach.jpg"));
    AddImageDVD();
    // In the first round the stub tells the new name. In the second it stays silent, and the
    // generator has to discover the file with the other extension in the folder.
    for (bool reported : {true, false}) {
        SCOPED_TRACE(reported);
        m_preparer.ReportFiles = reported;
        // The folder is emptied so that the second round cannot find the .jp2 file left by the
        // first.
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        const QStringList lines = Generate();
        EXPECT_TRUE(lines.contains(QStringLiteral("FILE=File_1.jp2")));
        // The picture disc lists the same file as the print, so it must follow the changed
        // extension as well.
        EXPECT_TRUE(lines.contains(QStringLiteral("IFILE1=File_1.jp2")));
        EXPECT_TRUE(lines.contains(QStringLiteral("PAPERTYPE=2")));
        EXPECT_EQ(print->TransferFileName, QDir(m_folder).filePath(QStringLiteral("File_1.jp2")));
    }
}

TEST_F(OrderTxtTest, AnOfflineOrderOfTheProtocolWritesTheGeneratedFile)
{
    // The cart is priced from the key account's model before the text is written.
    auto model = std::make_unique<TXTCIArticleModel>();
    model->KeyAccountId = "100";
    // The model owns its articles and so does m_articles. The glossy article is therefore copied
    // field by field and not shared.
    auto article = std::make_unique<TXTCIArticle>();
    const TXTCIArticle& glossy = *m_articles.front();
    article->FormatId = glossy.FormatId;
    article->ArticleDescription = glossy.ArticleDescription;
    article->Width = glossy.Width;
    article->Height = glossy.Height;
    article->DotsPerMM = glossy.DotsPerMM;
    article->OrderTxtInfo = glossy.OrderTxtInfo;
    article->AddPriceInfo({kXTCIInputCD, kXTCIPostalDelivery, 0, 10110, 0.29f, 1011, 0});
    model->AddArticle(std::move(article));
    auto transfer = std::make_unique<TXTCIArticle>();
    transfer->AddPriceInfo({kXTCIInputCD, kXTCIPostalDelivery, 0, 1, 2.95f, 0, 0});
    model->SetTransferArticle(std::move(transfer));
    // The product is switched to the priced article while the local pointer still holds the model.
    // Moving that pointer afterwards does not move the article, so the link stays valid.
    Product("Prints.11.glossy")->Xchg = model->FindArticleByFormatId(1011);
    ReplaceArticleModel(std::move(model));

    TPrintCartItemData* print = AddPrint("Prints.11.glossy", 3, QStringLiteral("/photos/beach.jpg"));
    print->OrderSequenceKey = "Prints";
    // Removes the fixture's transfer article from the order, so the delivery price has to come
    // from the model registered above.
    m_order.ShippingCharges = {};
    // The protocol reaches the text generator through this registration, so it must happen before
    // the order is created.
    InstallXTCIOrderTextGenerator();
    m_xtci.CreateOPTOrderOffline(m_order, false, false);

    QFile text(QDir(m_folder).filePath(QStringLiteral("order.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray content = text.readAll();
    EXPECT_TRUE(content.startsWith("[MAIN]\r\nCUSTOMERID=CM\r\nKEYACCOUNTID=100\r\n")) << content.constData();
    EXPECT_TRUE(content.contains("\r\nCHARACTERSET=2\r\n"));
    EXPECT_TRUE(content.contains("\r\nNAME=M\xC3\xBC" "ller\r\n"));
    // Three prints of one photo are a quantity of 3 in one section, not three sections or files.
    EXPECT_TRUE(content.contains("\r\nQTY=3\r\nOPTIMIZE=1\r\n"));
    EXPECT_TRUE(content.contains("\r\nFILE=File_1.jpg\r\nORGFILE=/photos/beach.jpg\r\nPAPERTYPE=1\r\n"));
    EXPECT_TRUE(QFileInfo::exists(QDir(m_folder).filePath(QStringLiteral("File_1.jpg"))));
    // Measured, then written: the same file twice.
    EXPECT_EQ(m_preparer.Written, (QStringList{"File_1.jpg", "File_1.jpg"}));
    // The lines are only an intermediate result, and the protocol leaves none of them in the order
    // once the file is written.
    EXPECT_TRUE(m_order.OrderTextLines.isEmpty());
}

// A page of one print area holding a frame per (centre x, file) pair.
std::unique_ptr<TPageDef> PageWithFrames(TMultiPageDef& document, const std::vector<std::pair<double, QString>>& frames)
{
    // The print area has the size of the page and shares its centre, so positions in the area
    // equal positions on the page. A frame with centre 50 and width 60 reaches from 20 to 80.
    auto page = std::make_unique<TProductPageDef>(&document);
    page->SetHSize(297);
    page->SetVSize(210);
    auto area = std::make_unique<TPrintDef>(page.get());
    area->SetHSize(297);
    area->SetVSize(210);
    area->SetHCenter(148.5);
    area->SetVCenter(105);
    for (const auto& [x, file] : frames) {
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        frame->SetHSize(60);
        frame->SetVSize(40);
        frame->SetHCenter(x);
        frame->SetVCenter(105);
        frame->Photo->File = file;
        // 600 by 400 pixels has the same 3:2 ratio as the 60 by 40 frame, so the photo fills its
        // frame without being cropped.
        frame->Photo->PixelWidth = 600;
        frame->Photo->PixelHeight = 400;
        frame->Photo->Valid = true;
    }
    page->InsertPrintDef(std::move(area), -1);
    return page;
}

TEST_F(OrderTxtTest, AProductNamesEachPictureAndACalendarItsPeriod)
{
    TProductItem* planner = Product("Planners.Year");
    // For this product the period comes from the catalogue entry: month 3 of 2025 is written as
    // 03/2025, with two digits for the month.
    planner->CalMonth = 3;
    planner->CalYear = 2025;
    auto item = std::make_unique<TTestProductItem>();
    item->SetProduct(planner);
    item->Quantity = 2;
    item->Document = std::make_unique<TProductMultiPageDef>();
    // The third frame lies outside the print area: nothing of it is printed.
    item->Document->InsertPage(
        PageWithFrames(*item->Document, {{50, QStringLiteral("/p/a.jpg")}, {150, QStringLiteral("/p/b.jpg")},
                                         {900, QStringLiteral("/p/c.jpg")}}),
        -1);
    // The document is filled before this move, because the local pointer is empty afterwards.
    std::unique_ptr<TCartItemData> added = std::move(item);
    m_cart.AddItem(added, false);

    // Two of the three frames give a file. The frame centred at 900 starts at 870, far beyond the
    // area's width of 297. The first file key has no number and the second is FILE2.
    EXPECT_EQ(ItemLines(), (QStringList{"", "[3020]", "Format=3020", "QTY=2", "OPTIMIZE=1", "DESCRIPTION=Jahresplaner",
                                        "PERIOD=03/2025", "LANGUAGE=de", "MONTAGE=1", "FILE=File_1.jpg",
                                        "FILE2=File_2.jpg"}));

    EXPECT_TRUE(m_preparer.Rendered.isEmpty()); // frames are cut out

    // A print area the lab takes as one picture goes whole, rendered.
    auto card = std::make_unique<TTestProductItem>();
    card->SetProduct(Product("Planners.Card"));
    card->Quantity = 1;
    card->Document = std::make_unique<TProductMultiPageDef>();
    card->Document->InsertPage(
        PageWithFrames(*card->Document, {{50, QStringLiteral("/p/d.jpg")}, {150, QStringLiteral("/p/e.jpg")}}), -1);
    // This flag alone makes the area go out as one picture, so its two frames give a single file.
    // The number 3 shows that file names count on across items, after the two files of the
    // planner.
    card->Document->Pages.GetItem(0)->PrintDefs.GetItem(0)->BackendPictureUnit = true;
    added = std::move(card);
    m_cart.AddItem(added, false);
    const QStringList lines = ItemLines();
    EXPECT_EQ(lines.mid(lines.indexOf(QStringLiteral("[2050]"))).filter(QStringLiteral("FILE")),
              QStringList{QStringLiteral("FILE=File_3.jpg")});
    EXPECT_EQ(m_preparer.Rendered, QStringList{QStringLiteral("File_3.jpg")});

    // The planner is still in the cart, so changing its product is enough. A month above 12 must
    // stop the order before a wrong period is written.
    planner->CalMonth = 13;
    const TWOCError error = Failure();
    EXPECT_EQ(error.Code, kErrorGeneral);
    EXPECT_EQ(error.WideDetail, QStringLiteral("Wrong Start-Month"));
}

TEST(OrderTxtLines, CoverColourCodes)
{
    struct Case {
        int64_t color;
        int32_t code;
    };
    // A colour must match exactly, as there is no nearest choice: 0x123456, white and -1 all give
    // code 0.
    for (const Case& c : {Case{0x000000, 1}, Case{0xFF0000, 2}, Case{0x0000FF, 3}, Case{0x330000, 4},
                          Case{0xFFFFCC, 5}, Case{0x0099CC, 6}, Case{0x76B900, 7}, Case{0x808080, 8},
                          Case{0x621E37, 9}, Case{0xE1E2BA, 10}, Case{0x123456, 0}, Case{0xFFFFFF, 0},
                          Case{-1, 0}}) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(AlColorCode(c.color), c.code);
    }
}

TEST(OrderTxtLines, PositioningComparesVersionsNumberByNumber)
{
    struct Case {
        const char* program;
        const char* since;
        bool noCoverBackgrounds;
        int32_t positioning;
    };
    // The numbers between the dots are compared as numbers: 5.2.1 is older than 5.10 because 2 is
    // less than 10, though as text it would sort later. A missing part counts as older, so 5.2 is
    // below 5.2.0. An empty program version is below even "0", and a book without cover
    // backgrounds gets 2 whatever the versions are.
    for (const Case& c : {Case{"5.2.1", "5.10", false, 1}, Case{"5.10", "5.10", false, 2},
                          Case{"5.10.1", "5.10", false, 2}, Case{"5.2", "5.2.0", false, 1},
                          Case{"5.2.1", "0", false, 2}, Case{"", "0", false, 1}, Case{"5.2.1", "5.10", true, 2}}) {
        SCOPED_TRACE(QByteArray(QByteArray(c.program) + " / " + c.since).constData());
        EXPECT_EQ(AlPositioning(c.program, c.since, c.noCoverBackgrounds), c.positioning);
    }
}

TEST(OrderTxtLines, PageValuesFontsTitlesAndTextBoxes)
{
    struct Page {
        int index;
        int32_t tag;
        bool shift;
        int32_t value;
    };
    // Inner pages take two values each, starting with page 1. Page 3 gives 4 for the left tag 1
    // and 5 for the right tag 2, page 1 gives 1 for tag 2. Index 0, the cover, stays at 0 for both
    // tags tried.
    for (const Page& p : {Page{3, 2, false, 5}, Page{3, 1, false, 4}, Page{0, 0, false, 0}, Page{0, 2, false, 0},
                          Page{1, 2, false, 1}, Page{1, 3, true, 3}, Page{2, 4, false, 2}}) {
        SCOPED_TRACE(p.index * 10 + p.tag);
        EXPECT_EQ(AlBookPageValue(p.index, p.tag, p.shift), p.value);
    }

    // The code is the place in this list, counted from 1, so the order of the names is part of the
    // check. Names are compared with regard to case, and an unknown font gives 0.
    const QStringList fonts = {"Arial", "Times New Roman", "Courier New", "Tahoma", "Verdana", "Elegant-Script"};
    for (int i = 0; i < fonts.size(); ++i)
        EXPECT_EQ(AlFontCode(fonts[i]), i + 1);
    EXPECT_EQ(AlFontCode(QStringLiteral("arial")), 0);
    EXPECT_EQ(AlFontCode(QStringLiteral("DejaVu Sans")), 0);

    // Tags up to 1, negative ones included, give the first position. From 2 upwards it is the
    // second.
    for (auto [tag, position] : {std::pair{-1, 1}, std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 2},
                                 std::pair{256, 2}})
        EXPECT_EQ(AlTitlePosition(tag), position) << tag;

    struct Box {
        int points;
        int lines;
        double centre;
        double height;
        TAlTextBox expected;
    };
    // The text height is the line height times the number of lines. The position is the centre
    // minus half the space left over: 100 - (20 - 8) / 2 = 94. Halves go to the even number, so 50
    // - (60 - 47) / 2 = 43.5 becomes 44, while 10.5 becomes 10. Without lines the text height is
    // zero, which gives 30 - 10 / 2 = 25.
    for (const Box& b : {Box{10, 2, 100, 20, {4, 8, 94}}, Box{10, 2, 100, 8, {4, 8, 100}},
                         Box{125, 1, 50, 60, {47, 47, 44}}, Box{12, 1, 10.5, 5, {5, 5, 10}},
                         Box{12, 0, 30, 10, {5, 0, 25}}}) {
        SCOPED_TRACE(b.points * 100 + b.lines);
        const TAlTextBox box = AlTextBox(b.points, b.lines, b.centre, b.height);
        EXPECT_EQ(box.LineHeight, b.expected.LineHeight);
        EXPECT_EQ(box.TextHeight, b.expected.TextHeight);
        EXPECT_EQ(box.PosY, b.expected.PosY);
    }
}

TEST(OrderTxtLines, KeysAndStockBackgrounds)
{
    // The number takes the place of the star. With the last argument set, number 1 is left out, as
    // the first file of a section is plain FILE. Zero is written like other numbers.
    EXPECT_EQ(NumberedKey("FILE*", 1, true), QStringLiteral("FILE"));
    EXPECT_EQ(NumberedKey("FILE*", 2, true), QStringLiteral("FILE2"));
    EXPECT_EQ(NumberedKey("IFILE*", 1), QStringLiteral("IFILE1"));
    EXPECT_EQ(NumberedKey("ALREARID*", 0), QStringLiteral("ALREARID0"));
    // Both kinds of separator and differing case are accepted, but the folder must be the whole
    // data, images, backgrounds path. A user's own folder called Backgrounds does not qualify.
    EXPECT_TRUE(IsStockBackgroundFile(QStringLiteral("C:\\Program\\data\\images\\backgrounds\\12.jpg")));
    EXPECT_TRUE(IsStockBackgroundFile(QStringLiteral("/opt/lab/Data/Images/Backgrounds/12.jpg")));
    EXPECT_FALSE(IsStockBackgroundFile(QStringLiteral("/home/anna/Backgrounds/12.jpg")));
}

// Photo books and calendars: documents of the test's making with real picture files.
class OrderTxtBookTest : public OrderTxtTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the lines below need its temporary folder and its
        // catalogue.
        OrderTxtTest::SetUp();
        SetScreenPixelsPerInch(96);
        // Documents are saved protected, as the program saves them; picture sizes come from the
        // files themselves.
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Order text test words"));
        // The reader takes the size from the file without decoding the whole picture. For a
        // missing or unreadable file the size is invalid, and the function reports failure.
        SetImageInfoSource([](const QString& fileName, bool, int32_t& width, int32_t& height) {
            const QSize size = QImageReader(fileName).size();
            width = size.width();
            height = size.height();
            return size.isValid();
        });
        m_books = m_dir.filePath(QStringLiteral("books"));
        ASSERT_TRUE(QDir().mkpath(m_books));
        Product("PhotoBooks.Square")->Parent->ResourceFolder = m_books;
        // The generator looks for this file in the group's resource folder. Its presence means
        // that covers have backgrounds of their own; one test removes it to get the other case.
        ASSERT_TRUE(WriteFile(QDir(m_books).filePath(QStringLiteral("CoverBkgnds.pbc")), "backgrounds"));
        // The folder names imitate the program's data folder, so a picture placed there is
        // recognised as a stock background and named by its number instead of being sent.
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("Data/Images/Backgrounds"))));
        for (const char* name :
             {"a.jpg", "b.jpg", "c.jpg", "bg.jpg", "cover.jpg", "Data/Images/Backgrounds/12.jpg"})
            ASSERT_TRUE(QImage(60, 40, QImage::Format_RGB32).save(Picture(name), "JPEG"));
    }

    void TearDown() override
    {
        // The source is a global setting, so it is taken back to keep later tests from reading
        // picture files through it.
        SetImageInfoSource({});
        OrderTxtTest::TearDown();
    }

    QString Picture(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Creates the photo only if the element has none yet, then fills in its name and pixel size.
    // The returned reference belongs to the element, so the caller can go on setting it up.
    static TPhotoDef& SetPhoto(TAreaDef& element, const QString& file)
    {
        if (!element.Photo)
            element.Photo = std::make_unique<TPhotoDef>(&element);
        element.Photo->File = file;
        element.Photo->SourceFileName = file;
        element.Photo->LoadImageInfo(file);
        return *element.Photo;
    }

    // The area starts at the left edge of the page, as its centre is half its width. The tag is
    // what later tells left pages from right ones.
    static TPrintDef& AddArea(TPageDef& page, int32_t tag, double width)
    {
        auto area = std::make_unique<TPrintDef>(&page);
        area->SetHSize(width);
        area->SetVSize(210);
        area->SetHCenter(width / 2);
        area->SetVCenter(105);
        area->Tag = tag;
        return *page.PrintDefs.GetItem(page.InsertPrintDef(std::move(area), -1));
    }

    // Callers think in the left and top edges that the lab's lines use, while elements store their
    // centre. An edge of 20 with a width of 80 becomes a centre of 60.
    static TPictureDef& AddFrame(TPrintDef& area, double left, double top, double width, double height)
    {
        TPictureDef& frame = *area.PictureDefs.GetItem(area.InsertPictureDef(nullptr, -1));
        frame.SetHSize(width);
        frame.SetVSize(height);
        frame.SetHCenter(left + width / 2);
        frame.SetVCenter(top + height / 2);
        return frame;
    }

    static TLabelDef& AddLabel(TPrintDef& area, const QStringList& lines, int32_t tag, double centreY, double height)
    {
        TLabelDef& label = *area.LabelDefs.GetItem(area.InsertLabelDef(std::make_unique<TLabelDef>(&area), -1));
        label.Font = std::make_unique<TWOCFont>();
        label.Font->SetName("Arial");
        label.Font->SetSize(10);
        // This style appears as BU in the lines, alignment 2 as C, and the colour 0x0000FF as
        // 255,0,0, since red is in the lowest byte.
        label.Font->SetStyle(fsBold | fsUnderline);
        label.Font->SetColor(0x0000FF);
        label.Alignment = 2;
        label.Tag = tag;
        label.SetHSize(100);
        label.SetVSize(height);
        label.SetHCenter(105);
        label.SetVCenter(centreY);
        // A new label may already hold text, so both lists are emptied and then filled with the
        // same lines. They have to agree, as one is the text and the other its division into
        // lines.
        label.Text->Clear();
        label.Lines->Clear();
        for (const QString& line : lines) {
            label.Text->AddWide(line);
            label.Lines->AddWide(line);
        }
        return label;
    }

    // Cover: colour 808080, a title label and a user photo as background. Page 1 (left): a
    // stock background, a frame, an empty frame, a frame whose picture yields nothing and one
    // more frame. Page 2: empty. Page 3 (right): a user photo as background and a two-line label.
    std::unique_ptr<TPhotoBookDef> MakeBook()
    {
        auto book = std::make_unique<TPhotoBookDef>();
        book->HasCoverColor = true;
        book->HasPageNumbers = true;
        // Page 0 is the cover and twice as wide as an inner page plus 10 for the spine area. The
        // inner pages 1 to 3 follow in the order in which their lines are expected.
        for (int p = 0; p < 4; ++p) {
            auto page = std::make_unique<TProductPageDef>(book.get());
            page->SetHSize(p == 0 ? 430 : 210);
            page->SetVSize(210);
            if (p == 0) {
                // A photo without a file carries the cover colour in its tag. 0x808080 is code 8
                // in the lab's table, hence ALCOLOR=8.
                SetPhoto(*page, QString()).Tag = 0x808080;
                TPrintDef& cover = AddArea(*page, 4, 430);
                SetPhoto(cover, Picture("cover.jpg"));
                AddLabel(cover, {QStringLiteral("Our Summer")}, 1, 30, 10);
            } else if (p == 1) {
                TPrintDef& area = AddArea(*page, 1, 210);
                // The alignment is part of the number sent to the lab: centred adds 2000 to the
                // picture's own 12, which gives 2012.
                SetPhoto(area, Picture("Data/Images/Backgrounds/12.jpg")).ApplyPosAlign(paOutsideDefault);
                // The broken values check the conversion to whole numbers: 20.4 and 30.5 are
                // expected as 20 and 30, and the width 80.5 of the last frame as 80.
                SetPhoto(AddFrame(area, 20.4, 30.5, 80, 60), Picture("a.jpg"));
                // A frame without a photo must leave no trace, neither a file nor a gap in the
                // numbering.
                AddFrame(area, 110, 30, 80, 60);
                SetPhoto(AddFrame(area, 20, 100, 80, 60), Picture("b.jpg"));
                SetPhoto(AddFrame(area, 110, 100, 80.5, 60), Picture("c.jpg"));
            } else if (p == 2) {
                AddArea(*page, 1, 210);
            } else {
                TPrintDef& area = AddArea(*page, 2, 210);
                SetPhoto(area, Picture("bg.jpg"));
                AddLabel(area, {QStringLiteral("Sunny"), QStringLiteral("Days")}, 0, 100, 20);
            }
            book->InsertPage(std::move(page), -1);
        }
        return book;
    }

    // The photo book as a reference item to its saved file.
    void AddBook(TPhotoBookDef& book)
    {
        const QString file = m_dir.filePath(QStringLiteral("Summer.pbf"));
        // The cart item refers to the saved file and not to this object, so changes to the book
        // have to be made before this call to have an effect.
        ASSERT_TRUE(book.SaveTo(file, TSaveParams(), false));
        auto item = std::make_unique<TPhotoBookRefCartItemData>();
        item->SetProduct(Product("PhotoBooks.Square"));
        item->Quantity = 1;
        item->DocumentFileName = file;
        std::unique_ptr<TCartItemData> added = std::move(item);
        m_cart.AddItem(added, false);
    }

    QString m_books;
};

TEST_F(OrderTxtBookTest, APhotoBookIsDescribedByItsALLines)
{
    std::unique_ptr<TPhotoBookDef> book = MakeBook();
    AddBook(*book);
    m_preparer.Blank << Picture("b.jpg");
    // The preparation of b.jpg says it drew nothing, or leaves no file: the same either way.
    for (bool reported : {true, false}) {
        SCOPED_TRACE(reported);
        m_preparer.ReportFiles = reported;
        m_preparer.Written.clear();
        // A file left by the first round would look like the result for b.jpg in the silent round,
        // so the folder starts empty each time.
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        // The numbers of files, frames and texts run on through the whole book. As b.jpg gives no
        // file, c.jpg takes number 2. A background is sent 5 wider than its area, so 210 becomes
        // 215, and the two label lines are joined by a written \n.
        EXPECT_EQ(Joined(ItemLines()),
                  Joined(QStringList{"", "[4010]", "Format=4010", "QTY=1", "OPTIMIZE=1", "DESCRIPTION=Fotobuch 21x21",
                               "ALCOLOR=8", "ALMAXPAGE=" + QString::number(book->GetPageCount()), "ALPAGENUMBER=1",
                               "ALSHADOW=0", "ALTITLEPOS=1", "ALPOSITIONING=2",
                               // cover: the title label only
                               "ALFREETEXT1=Our Summer", "ALTEXTPAGE1=0", "ALFREETEXTFONT1=1", "ALFONTSTYLE1=BU",
                               "ALTEXTALIGN1=C", "ALFONTSIZE1=10", "ALFONTCOLOR1=255,0,0", "ALTEXTPOS_X1=105",
                               "ALTEXTROT1=0", "ALTEXTWIDTH1=100", "ALTEXTPOS_Y1=27", "ALTEXTHEIGHT1=4",
                               // page 1, left: stock background 12 (centred: 2000), two pictures (b.jpg gave
                               // no file)
                               "ALREARID0=2012", "FILE=File_1.jpg", "ALPAGE1=0", "ALPOS_X1=20", "ALPOS_Y1=30",
                               "ALWIDTH1=80", "FILE2=File_2.jpg", "ALPAGE2=0", "ALPOS_X2=110", "ALPOS_Y2=100",
                               "ALWIDTH2=80",
                               // page 3, right: the background as a picture of the whole area, the label
                               "FILE3=File_3.jpg", "ALPAGE3=5", "ALPOS_X3=0", "ALPOS_Y3=0", "ALWIDTH3=215",
                               "ALFREETEXT2=Sunny\\nDays", "ALTEXTPAGE2=5", "ALFREETEXTFONT2=1", "ALFONTSTYLE2=BU",
                               "ALTEXTALIGN2=C", "ALFONTSIZE2=10", "ALFONTCOLOR2=255,0,0", "ALTEXTPOS_X2=105",
                               "ALTEXTROT2=0", "ALTEXTWIDTH2=100", "ALTEXTPOS_Y2=94", "ALTEXTHEIGHT2=8"}));
        EXPECT_EQ(m_preparer.Written, (QStringList{"File_1.jpg", "File_2.jpg", "File_3.jpg"}));
    }
}

TEST_F(OrderTxtBookTest, ABookWithoutCoverBackgroundsSendsItsCoverAsPictureAndFramesMayTurn)
{
    // Without this file the lab cannot lay a background under the cover, so the cover photo has to
    // be sent like a normal picture.
    QFile::remove(QDir(m_books).filePath(QStringLiteral("CoverBkgnds.pbc")));
    std::unique_ptr<TPhotoBookDef> book = MakeBook();
    // The angle is in radians and must be set before the book is saved, because the order reads
    // the saved file.
    book->Pages.GetItem(1)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->SetAngle(M_PI / 2);
    AddBook(*book);
    // A global switch, so it is turned off again after the run. While it is on, each picture of a
    // page gets a rotation line, even the unturned one that is expected below with ALROT3=0.
    SetPhotoBookCanRotate(true);
    const QStringList lines = ItemLines();
    SetPhotoBookCanRotate(false);
    EXPECT_TRUE(lines.contains(QStringLiteral("ALPOSITIONING=2")));
    // The cover's background (its area 430 wide) is the first picture; the stock background of
    // page 1 is named as the book omits its cover.
    const int cover = lines.indexOf(QStringLiteral("FILE=File_1.jpg"));
    ASSERT_GE(cover, 0);
    // The cover picture starts at the corner of its area, and its width is 430 + 5 = 435, with the
    // same addition as other backgrounds.
    EXPECT_EQ(lines.mid(cover + 1, 4), (QStringList{"ALPAGE1=0", "ALPOS_X1=0", "ALPOS_Y1=0", "ALWIDTH1=435"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("ALREARID0=2012")));
    // Turned by a quarter: 270 degrees for the lab (the other sense), placed by the corner of
    // its bounding box (60 x 80 around the centre 60, 60), its own width 80.
    const int frame = lines.indexOf(QStringLiteral("FILE2=File_2.jpg"));
    ASSERT_GE(frame, 0);
    EXPECT_EQ(lines.mid(frame + 1, 5),
              (QStringList{"ALPAGE2=0", "ALPOS_X2=30", "ALPOS_Y2=20", "ALROT2=270", "ALWIDTH2=80"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("ALROT3=0")));
}

TEST_F(OrderTxtBookTest, AMissingPictureFileStopsTheBook)
{
    std::unique_ptr<TPhotoBookDef> book = MakeBook();
    AddBook(*book);
    // The picture goes after the book was saved, so the book still names it. It is the first one
    // to be prepared, so the order must stop with nothing written.
    ASSERT_TRUE(QFile::remove(Picture("a.jpg")));
    const TWOCError error = Failure();
    EXPECT_EQ(error.Code, kErrorMissingPicture);
    EXPECT_TRUE(m_preparer.Written.isEmpty());
}

TEST_F(OrderTxtBookTest, ACalendarCountsItsAreasAsPages)
{
    auto calendar = std::make_unique<TCalendarDocument>();
    // Here the period comes from the document itself, unlike the planner, whose product holds
    // month and year.
    calendar->StartMonth = 3;
    calendar->StartYear = 2025;
    calendar->ContentId = "CAL-7";
    calendar->InsertPage(PageWithFrames(*calendar, {{50, Picture("a.jpg")}}), -1);
    std::unique_ptr<TPageDef> page = PageWithFrames(*calendar, {{50, Picture("b.jpg")}});
    // Gives the second page a second print area. Two pages then have three areas, and the expected
    // page numbers 1, 2 and 3 follow the areas.
    TPrintDef& second = AddArea(*page, 0, 297);
    SetPhoto(AddFrame(second, 10, 10, 50, 50), Picture("c.jpg"));
    calendar->InsertPage(std::move(page), -1);
    // The helper claims 600 by 400 pixels for each photo, while the real files have 60 by 40.
    // Loading the information again makes the document agree with the files.
    for (int p = 0; p < calendar->Pages.Count(); ++p)
        for (int a = 0; a < calendar->Pages.GetItem(p)->PrintDefs.Count(); ++a)
            for (int f = 0; f < calendar->Pages.GetItem(p)->PrintDefs.GetItem(a)->PictureDefs.Count(); ++f)
                calendar->Pages.GetItem(p)->PrintDefs.GetItem(a)->PictureDefs.GetItem(f)->Photo->LoadImageInfo(
                    calendar->Pages.GetItem(p)->PrintDefs.GetItem(a)->PictureDefs.GetItem(f)->Photo->File);

    auto item = std::make_unique<TTestProductItem>();
    item->SetProduct(Product("Calendars.Wall"));
    item->Quantity = 1;
    item->Document = std::move(calendar);
    // Kept so that the document can be checked after the run, when the item belongs to the cart.
    TTestProductItem* raw = item.get();
    std::unique_ptr<TCartItemData> added = std::move(item);
    m_cart.AddItem(added, false);

    const QStringList lines = ItemLines();
    EXPECT_EQ(lines.mid(0, 9), (QStringList{"", "[3010]", "Format=3010", "QTY=1", "OPTIMIZE=1",
                                            "DESCRIPTION=Wandkalender", "PERIOD=03/2025", "ALCONTENTID=CAL-7",
                                            "ALPOSITIONING=2"}));
    // The filter lists the page lines alone, in the order of the pictures. The numbering starts at
    // 1 here, not at 0 as in a photo book.
    EXPECT_EQ(lines.filter(QStringLiteral("ALPAGE")), (QStringList{"ALPAGE1=1", "ALPAGE2=2", "ALPAGE3=3"}));
    // The item's own document keeps its pages.
    EXPECT_EQ(raw->Document->Pages.Count(), 2);
}

} // namespace
} // namespace woc
