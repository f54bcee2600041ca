// The order confirmation from the shipped template: each of its sections kept or removed by the
// kind of order (online postal, CD postal, pickup on CD, free shipping hidden), every placeholder
// filled, customer data escaped; the built-in layout when the template yields nothing; a
// template without sections; the finisher address and its fallback text.
#include "app/core/language_texts.h"
#include "app/catalogue/xchg.h"
#include "app/core/price_texts.h"
#include "app/order/order_confirmation.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "order_app_support.h"
#include "common/test_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The names as the template spells them in its markers: a section runs from <!--NAME--> to
// <!--NAME_END-->. The tests walk this whole list, so a name added here must be in the shipped
// template and, if an order keeps it, in the expected lists of the cases below.
const QStringList kSections = {
    "THANKS_FOR_ORDER", "PICKUPSTORE",   "POSTAL_DELIVERY", "USER_HAS_COMPANY",     "ORDER_NUMBER",
    "DELIVERY_DATE",    "DELIVERY_TIME", "CD_ORDER_MAIL",   "CUSTOMER_SERVICE",     "SUMMARY",
    "ARTICLELIST",      "ORDER_VALUE",   "DELIVERY_ITEM_AMOUNT", "DELIVERY_VALUE_INFO", "DELIVERY_VALUE",
    "COUPON_VALUE",     "HANDLING_VALUE", "PAYMENTINFO",    "PAYMENTFEE"};

// Every test works on a project directory of its own with copies of the shipped templates, and on
// one order that has both a postal address and a pickup store. What the confirmation shows is then
// decided by the delivery type and the settings, not by which data happens to be there.
class OrderConfirmationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ClearLanguageTexts();
        QDir().mkpath(m_dir.filePath(QStringLiteral("HTML")));
        // Copied so that WriteTemplate can overwrite the confirmation template without touching
        // the demo data.
        for (const char* name : {"HTML/OrderConfirmationTemplate.html", "HTML/FinisherAddressTemplate.html"})
            ASSERT_TRUE(QFile::copy(test::DemoDataPath(QString::fromLatin1(name)), m_dir.filePath(QString::fromLatin1(name))));
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.ResolveRoots();

        m_app = std::make_unique<test::TOrderTestApp>();
        // The two items come to 10 x 0.50 + 2 x 1.00 = 7.00, the order value behind the totals
        // expected below.
        m_app->AddItem("Prints.10", 10, 0.5f);
        m_app->AddItem("Prints.13", 2, 1.0f);
        m_app->Cart().SequenceCount = 1;
        TWOCOrder& order = Order();
        order.Cart = &m_app->Cart();
        order.ItemCount = 2;
        order.OrderIdList = QStringList{QStringLiteral("A-1001"), QStringLiteral("A-1002")};
        order.PaymentInfo.Name = "Invoice";
        order.User.Login = "anna@example.org";
        TWOCUserAddress address;
        address.Salutation = "Ms";
        // Markup in a customer field shows whether the confirmation escapes what was typed.
        address.FirstName = "<b>Anna</b>";
        address.LastName = "Berg";
        address.Street = "Lindenweg 4";
        address.ZipCode = "20095";
        address.City = "Hamburg";
        order.User.Addresses = {address};
        order.PickupStore.locationName = "Photo Corner Altona";
        order.PickupStore.street = "Ottenser Hauptstr. 1";
    }
    void TearDown() override
    {
        m_app.reset();
        // The resource manager and the language texts live outside the fixture, so they are put
        // back here; otherwise the next test would start with a directory that has been deleted
        // and with this test's texts.
        m_resources.SetProjectDirectory(QString());
        m_resources.ResolveRoots();
        ClearLanguageTexts();
    }

    TWOCOrder& Order() { return m_app->Order(); }
    // Sets the order's delivery and replaces its charges with one entry of the same type, priced
    // for online or CD orders to match. Changing DeliveryType afterwards without calling this
    // leaves the order with no charge that fits.
    void Ship(bool online, TDeliveryType type, float price)
    {
        Order().OnlineOrder = online;
        Order().DeliveryType = type;
        Order().ShippingChargesList = {test::ShippingEntry(price, type, online ? kPriceModelOnline : kPriceModelCD)};
    }
    QString Confirmation(bool withSummary)
    {
        QByteArray html;
        // Built anew for each call, so changes to the order, the settings or the template file
        // between two calls take effect.
        TOrderConfirmation(m_app->App).BuildOrderConfirmation(withSummary, html);
        return Utf8ToWide(html);
    }
    // A kept section leaves its start marker in the finished page, while a removed one takes its
    // markers along. The marker alone therefore tells them apart.
    static bool Kept(const QString& html, const QString& section)
    {
        return html.contains(QStringLiteral("<!--") + section + QStringLiteral("-->"));
    }
    static QStringList LeftPlaceholders(const QString& html)
    {
        // Finds capitals and underscores between two percent signs, such as %VALUE_TOTAL_COST%. A
        // width like 70% in the markup does not match.
        QStringList left;
        for (const auto& match : QRegularExpression(QStringLiteral("%[A-Z_]+%")).globalMatch(html))
            left << match.captured();
        return left;
    }
    // Replaces the test's copy of the confirmation template; the next Confirmation call reads the
    // new text.
    void WriteTemplate(const QByteArray& text)
    {
        QFile file(m_dir.filePath(QStringLiteral("HTML/OrderConfirmationTemplate.html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QTemporaryDir m_dir;
    TECResourceManager& m_resources = GetResourceManager();
    std::unique_ptr<test::TOrderTestApp> m_app;
};

// Reads the shipped file itself. If a section were missing there, Kept would be false for every
// order, and the tests that expect it to be removed would pass without checking anything.
TEST_F(OrderConfirmationTest, TheShippedTemplateHoldsEverySection)
{
    QFile file(test::DemoDataPath(QStringLiteral("HTML/OrderConfirmationTemplate.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& section : kSections) {
        SCOPED_TRACE(section.toStdString());
        const qsizetype start = text.indexOf(QStringLiteral("<!--") + section + QStringLiteral("-->"));
        EXPECT_GE(start, 0);
        EXPECT_GT(text.indexOf(QStringLiteral("<!--") + section + QStringLiteral("_END-->")), start);
    }
}

TEST_F(OrderConfirmationTest, SectionsFollowTheKindOfOrder)
{
    // The contact uses CR LF and the address below a bare LF. Both must come out as a single
    // <br/>.
    SetTextOverride("customer_service_contact", QStringLiteral("Photo line\r\n0800 123"));
    m_app->App.Settings.SetValue("cd_order_mail_address", "Demo Lab\nOrder Department\n20457 Hamburg");
    // KeptSections names only what a case keeps beyond the sections common to all of them; any
    // other section in kSections must be gone.
    struct TCase {
        const char* Name;
        bool Online;
        TDeliveryType Delivery;
        bool WithSummary;
        QStringList KeptSections;
        QStringList Contains;
        QStringList Absent;
    };
    // The article list follows WithSummary; the CD order without it shows the order value and the
    // item amount instead. An online pickup names the store, but a pickup on CD shows neither
    // store nor customer address. No case keeps SUMMARY, USER_HAS_COMPANY, COUPON_VALUE,
    // HANDLING_VALUE or PAYMENTFEE.
    const std::vector<TCase> cases = {
        {"online postal order with the article list",
         true,
         dtPostalDelivery,
         true,
         {"POSTAL_DELIVERY", "ARTICLELIST"},
         {"anna@example.org", "A-1001, A-1002", "Invoice", "10 by 10 x 15 for each 0.50 \u20AC", "Lindenweg 4",
          "We will send your delivery to the following address."},
         {"Please send the CD within 2 weeks after ordering.", "Photo Corner Altona", "Order Department"}},
        {"CD order with a postal address",
         false,
         dtPostalDelivery,
         false,
         {"POSTAL_DELIVERY", "CD_ORDER_MAIL", "CUSTOMER_SERVICE", "ORDER_VALUE", "DELIVERY_ITEM_AMOUNT"},
         {"Please send the CD within 2 weeks after ordering.", "Demo Lab<br/>Order Department<br/>20457 Hamburg",
          "Photo line<br/>0800 123"},
         {"anna@example.org", "Additionally you will receive"}},
        {"pickup at a store on CD", false, dtPickupAtStore, true, {"ARTICLELIST", "CD_ORDER_MAIL", "CUSTOMER_SERVICE"}, {},
         {"Photo Corner Altona", "Lindenweg 4"}},
        {"online pickup names the store", true, dtPickupAtStore, true, {"PICKUPSTORE", "ARTICLELIST"},
         {"Photo Corner Altona", "Ottenser Hauptstr. 1"}, {"Lindenweg 4"}},
        {"no delivery chosen: neither address", true, dtUndefined, true, {"ARTICLELIST"}, {},
         {"Photo Corner Altona", "Lindenweg 4"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one application object. This overwrites all the order fields in which
        // they differ, so nothing carries over from the case before.
        Ship(c.Online, c.Delivery, 4.95f);
        const QString html = Confirmation(c.WithSummary);
        // Kept by every order here: thanks, order number, dates, shipping rows and the payment.
        const QStringList always = {"THANKS_FOR_ORDER", "ORDER_NUMBER", "DELIVERY_DATE", "DELIVERY_TIME",
                                    "DELIVERY_VALUE_INFO", "DELIVERY_VALUE", "PAYMENTINFO"};
        // Checked in both directions: a section that should have been removed fails just as one
        // that is missing does.
        for (const QString& section : kSections)
            EXPECT_EQ(Kept(html, section), always.contains(section) || c.KeptSections.contains(section))
                << section.toStdString();
        EXPECT_EQ(LeftPlaceholders(html), QStringList());
        for (const QString& text : c.Contains)
            EXPECT_TRUE(html.contains(text)) << text.toStdString();
        for (const QString& text : c.Absent)
            EXPECT_FALSE(html.contains(text)) << text.toStdString();
        // What the customer typed stays text.
        EXPECT_FALSE(html.contains(QStringLiteral("<b>Anna</b>")));
        // Only postal orders print the address, so only they can show the escaped name.
        if (c.Delivery == dtPostalDelivery) {
            EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Anna&lt;/b&gt;")));
        }
    }
}

// The same free order is summarised under both settings. The row returns with Always, so it is the
// setting together with the zero price that removes it, not the price alone.
TEST_F(OrderConfirmationTest, FreeShippingUnderHideZeroLosesBothDeliverySectionsAndTheSummaryRow)
{
    m_app->App.Settings.SetValue("shippingfee_display_mode", "HideZero");
    Ship(true, dtPostalDelivery, 0.0f);
    const QString html = Confirmation(true);
    EXPECT_FALSE(Kept(html, QStringLiteral("DELIVERY_VALUE")));
    EXPECT_FALSE(Kept(html, QStringLiteral("DELIVERY_VALUE_INFO")));
    QByteArray summary;
    TOrderConfirmation(m_app->App).BuildOrderSummaryHtml(false, false, false, summary);
    EXPECT_FALSE(Utf8ToWide(summary).contains(QStringLiteral("Shipping and handling costs:")));

    m_app->App.Settings.SetValue("shippingfee_display_mode", "Always");
    TOrderConfirmation(m_app->App).BuildOrderSummaryHtml(false, false, false, summary);
    EXPECT_TRUE(Utf8ToWide(summary).contains(QStringLiteral("Shipping and handling costs:")));
}

TEST_F(OrderConfirmationTest, ACouponShowsInTheTemplateAndTheSummaryAndAnUnknownTotalIsNoNumber)
{
    Ship(true, dtPostalDelivery, 5.0f);
    Order().Coupon.Code = "SPRING";
    // A reduction is stored as a negative amount, and it is shown with its sign.
    Order().Coupon.Value = -2.5;
    Order().Coupon.PlainValue = true;
    const QString html = Confirmation(true); // the template has an article list: its coupon row shows
    EXPECT_TRUE(Kept(html, QStringLiteral("COUPON_VALUE")));
    EXPECT_TRUE(html.contains(FormatPrice(true, false, -2.5f)));
    // Items 7.00 + shipping 5.00 - 2.50.
    EXPECT_TRUE(html.contains(FormatPrice(true, true, 9.5f)));

    QByteArray summary;
    TOrderConfirmation(m_app->App).BuildOrderSummaryHtml(false, true, true, summary);
    EXPECT_TRUE(Utf8ToWide(summary).contains(QStringLiteral("Gift certificate:")));

    // A coupon the cart cannot apply: the total cannot be had, and is not shown as a number.
    TXchg broken;
    // A coupon with this kind and condition makes the total impossible to work out, which is the
    // state wanted here.
    broken.CouponProperties = std::make_unique<TExtendedCouponProperties>();
    broken.CouponProperties->CouponKind = 3;
    broken.CouponProperties->Conditions = std::make_unique<QStringList>(QStringList{QStringLiteral("0")});
    // Starts from an empty coupon so that the code and the value set above do not take part.
    Order().Coupon = TWOCCoupon();
    Order().Coupon.Validated = true;
    Order().Coupon.Article = &broken;
    // A template of one line lets the whole result be compared.
    WriteTemplate("<p>%TEXT_TOTAL_COST%: %VALUE_TOTAL_COST%</p>");
    // The escaped question marks spell three plain ones. Unescaped, the last two and the following
    // < would form a trigraph for a brace where trigraphs are enabled.
    EXPECT_EQ(Confirmation(false), QStringLiteral("<p>Total: ?\?\?</p>"));
    // The order holds only a pointer to broken, which dies with this test body before the order
    // does, so the coupon is dropped now.
    Order().Coupon = TWOCCoupon();

    // A delivery the lab has no charges for: the shipping rows cannot be built.
    Order().DeliveryType = dtDHLExpress;
    // The charges still hold just the postal entry from Ship. The call throws instead of assuming
    // a price, even though the template now in place asks for no shipping value.
    EXPECT_THROW(Confirmation(false), EWOCException);
}

// The demo lab's SOMMER5 as its WIPE check answers: 5 off the order value and the shipping. The
// confirmation and the summary show what it takes off and the total the lab bills.
TEST_F(OrderConfirmationTest, ALabCheckedCouponShowsWhatItTakesOffAndTheBilledTotal)
{
    Ship(true, dtPostalDelivery, 5.0f);
    Order().Coupon.Code = "SOMMER5";
    Order().Coupon.Validated = true;
    // The reduction may draw on both amounts, 7.00 for the items and 5.00 for the shipping, so up
    // to 12.00 can be taken off.
    Order().Coupon.ReductionTargets = kCouponReducesOrderValue | kCouponReducesShipping;
    Order().Coupon.Value = -5.0;
    const QString html = Confirmation(true);
    EXPECT_TRUE(Kept(html, QStringLiteral("COUPON_VALUE")));
    EXPECT_TRUE(html.contains(FormatPrice(true, false, -5.0f)));
    // Items 7.00 + shipping 5.00 - 5.00.
    EXPECT_TRUE(html.contains(FormatPrice(true, true, 7.0f)));
    QByteArray summary;
    TOrderConfirmation(m_app->App).BuildOrderSummaryHtml(false, false, false, summary);
    EXPECT_TRUE(Utf8ToWide(summary).contains(QStringLiteral("Gift certificate:")));
    // Worth more than what it reduces: it takes the order value and the shipping, no more.
    Order().Coupon.Value = -40.0;
    // Of the 40.00 only 7.00 + 5.00 = 12.00 can be used, so the row shows -12.00.
    EXPECT_TRUE(Confirmation(true).contains(FormatPrice(true, false, -12.0f)));
    Order().Coupon = TWOCCoupon();
}

TEST_F(OrderConfirmationTest, ABlankTemplateFallsBackAndOneWithoutSectionsOnlyFillsPlaceholders)
{
    Ship(true, dtPostalDelivery, 4.95f);
    // A lab text that is not set leaves only blanks.
    WriteTemplate("{[lang]unset_confirmation_text}\r\n");
    QString html = Confirmation(true);
    // The built-in layout has none of the template's markers, so it is recognised by its opening
    // heading. It must still carry the summary table, the escaped name and both order numbers.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><body><br/><br/><h2>Order Overview</h2>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<table width=\"70%\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Anna&lt;/b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("A-1001, A-1002")));

    // Without section markers nothing is cut out. Known placeholders are replaced, and an unknown
    // one stays in the text as written.
    WriteTemplate("<p>%TEXT_ORDER_NUMBER% %VALUE_ORDER_NUMBER% %UNKNOWN_FIELD% %TEXT_TOTAL_COST%</p>");
    html = Confirmation(false);
    EXPECT_EQ(html, QStringLiteral("<p>Order number A-1001, A-1002 %UNKNOWN_FIELD% Total</p>"));
}

// The store comes from the workflow's StoreLocation, not from the order's PickupStore. The fixture
// fills the latter, yet the first call still falls back to the language text.
TEST_F(OrderConfirmationTest, TheFinisherAddressNamesTheStoreElseTheLanguageText)
{
    SetTextOverride("finisheraddress_html", QStringLiteral("<p>Send it to the lab.</p>"));
    QByteArray html;
    TOrderConfirmation(m_app->App).GetFinisherAddressHtml(html);
    // The language text is taken as markup: it is wrapped in a page but not escaped, unlike the
    // store name below.
    EXPECT_EQ(Utf8ToWide(html), QStringLiteral("<html><body><p>Send it to the lab.</p></body></html>"));

    // A reference to the workflow's own store, so the fields set here are what the next call
    // reads.
    TWOCPickupStore& store = m_app->Workflow->StoreLocation;
    store.locationName = "Foto & Co";
    store.city = "Kiel";
    TOrderConfirmation(m_app->App).GetFinisherAddressHtml(html);
    const QString text = Utf8ToWide(html);
    EXPECT_TRUE(text.contains(QStringLiteral("<b>Foto &amp; Co</b>")));
    EXPECT_TRUE(text.contains(QStringLiteral("Kiel")));
    // Only the name and the city are set. The placeholders of the empty fields must still vanish
    // and not show up in the address.
    EXPECT_EQ(LeftPlaceholders(text), QStringList());
}

} // namespace
} // namespace woc
