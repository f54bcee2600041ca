/*
 * Checks the page that closes an order: what it shows on entry, which address its payslip button
 * opens, and what OK does with the cart. The fixture builds the page over a cart and a recording
 * object that takes the main window's place. A test writes the workflow's order or user, sends the
 * refresh message or calls a button handler, then reads captions, recorded messages, opened
 * addresses or actions. Messages to the main window arrive through the event queue, so a test runs
 * the queue before it compares the record.
 */
#include "ui/pages/confirmation_page.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "common/test_util.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/progress.h"
#include "order_road_fixture.h"

#include <QTextDocument>
#include <QCoreApplication>
#include <QUrlQuery>

namespace woc::test {
namespace {

// Records the messages posted to the main window and the upload reports.
class TMessageRecorder : public QObject {
public:
    // One entry per message in order of arrival, written as number:WParam, so comparing the whole
    // list checks count and order too.
    QStringList Seen;
    bool event(QEvent* event) override
    {
        // Other Qt events give null here and go on to QObject, so only the program's own messages
        // are recorded.
        if (TWOCMessage* message = AsWOCMessage(event)) {
            Seen << QString::number(message->Msg()) + ":" + QString::number(message->WParam);
            return true;
        }
        return QObject::event(event);
    }
};

class ConfirmationPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // Cart and window handles are in place before the page is built, so it finds them in App
        // from its constructor on.
        App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
        App.MainWindowHandle = &mainWindow;
        SetUploadProgressWindow(&mainWindow);
        page = std::make_unique<TFrameOrderConfirmation>(App);
        // Runs out what the setup has posted and drops it; otherwise a test's list could begin
        // with entries it did not cause.
        QCoreApplication::processEvents();
        mainWindow.Seen.clear();
    }
    void TearDown() override
    {
        // The page goes first, while the App members it was built on still exist. The handles are
        // cleared because mainWindow belongs to the fixture and ends with it.
        page.reset();
        SetUploadProgressWindow(nullptr);
        App.MainWindowHandle = nullptr;
        App.Cart.reset();
        App.Products.reset();
        OrderRoadTest::TearDown();
    }
    // A reference into the workflow: what a test writes here is what the page shows on its next
    // refresh.
    TWOCOrder& Order() { return Workflow->Order; }
    QString Caption(TECLabel* label) const { return label->WideCaption(); }

    TMessageRecorder mainWindow;
    std::unique_ptr<TFrameOrderConfirmation> page;
};

TWOCUserAddress Address(const char* first, const char* last, const char* street, const char* zip, const char* city)
{
    TWOCUserAddress address;
    address.FirstName = first;
    address.LastName = last;
    address.Street = street;
    address.ZipCode = zip;
    address.City = city;
    return address;
}

TEST_F(ConfirmationPageTest, EnteringShowsTheOrderByDeliveryTypeAndLocksTheNavigation)
{
    struct TCase {
        const char* Name;
        TDeliveryType Delivery;
        uint8_t Kind;
        QStringList OrderIds;
        const char* AddressCaption;
        const char* Branch;
        const char* Payment;
        const char* Numbers;
        bool Payslip;
    };
    // An empty id list makes the page fall back on OrderId, here W-1; a filled list is joined with
    // commas. Kinds 4 and 5 have labels of their own, while 9 has none and shows the name the
    // order carries, PayLater.
    const TCase cases[] = {
        {"pickup at a store, paid there", dtPickupAtStore, 4, {}, "Customer", "Photo Corner\nMain St 1\n12345 Town",
         "Pickup", "W-1", false},
        {"mail, split into sequences, cash on delivery", dtPostalDelivery, 5, {"W-1", "W-2", "W-3"},
         "Delivery address", "", "Cash on delivery", "W-1, W-2, W-3", true},
        {"DHL, a payment the server names", dtDHL, 9, {"W-1"}, "Delivery address", "", "PayLater", "W-1", false},
    };
    // Set for all three cases, so a hidden payslip button comes from the order and not from a
    // missing address.
    Set("payslip_url", "https://lab.example/payslip");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The chosen charges decide; the order's delivery type holds the other kind.
        Order().ShippingCharges.DeliveryType = c.Delivery;
        Order().DeliveryType = c.Delivery == dtPickupAtStore ? dtPostalDelivery : dtPickupAtStore;
        Order().PaymentInfo.PaymentType = c.Kind;
        Order().PaymentInfo.Name = "PayLater";
        Order().OrderId = "W-1";
        Order().OrderIdList = c.OrderIds;
        Order().ItemCount = 7;
        Order().PickupStore.locationName = "Photo Corner";
        Order().PickupStore.street = "Main St 1";
        Order().PickupStore.zipCode = "12345";
        Order().PickupStore.city = "Town";
        Order().User.Addresses = {Address("Ann", "Lee", "Elm Rd 2", "54321", "City")};
        // Set again in each round, so that the false expected below can only come from entering
        // the page.
        Workflow->UploadRunning = true;
        mainWindow.Seen.clear();
        Send(page.get(), kPageRefreshMessage);
        QCoreApplication::processEvents();
        EXPECT_EQ(Caption(page->ShippingAddressLabel1), QString::fromLatin1(c.AddressCaption));
        EXPECT_EQ(Caption(page->PickupBranchLabel), QString::fromLatin1(c.Branch));
        EXPECT_EQ(Caption(page->PickupBranchLabel1).isEmpty(), c.Delivery != dtPickupAtStore);
        EXPECT_EQ(Caption(page->ShippingAddressLabel), QStringLiteral("Ann Lee\nElm Rd 2\n54321 City"));
        EXPECT_EQ(Caption(page->PaymentTypeLabel), QString::fromLatin1(c.Payment));
        EXPECT_EQ(Caption(page->OrderNumberLabel), QString::fromLatin1(c.Numbers));
        EXPECT_EQ(Caption(page->ItemsQuantityLabel), QStringLiteral("7"));
        // The order's box speaks the page's font.
        EXPECT_EQ(page->SummaryHTMLView->document()->defaultFont().family(), page->PaymentTypeLabel->TextFont().family());
        // isVisibleTo asks for the button's own state under the page, whether or not the page
        // itself is on screen.
        EXPECT_EQ(page->PrintPayslipButton->isVisibleTo(page.get()), c.Payslip);
        EXPECT_FALSE(Workflow->UploadRunning);
        // WParam 1 is the lock and 0 the release, which the OK button posts. The full list must
        // match, so a second lock message would fail too.
        EXPECT_EQ(mainWindow.Seen, QStringList{QString::number(kOrderNotRetriedMessage) + ":1"});
    }
    // Leaving a pickup order for a mail order and back restores the branch caption.
    EXPECT_EQ(Caption(page->PickupBranchLabel1), QString());
    // The last case was DHL, which left the caption empty. Only the delivery type changes here, so
    // the text has to be set anew on entry and not just left alone.
    Order().ShippingCharges.DeliveryType = dtPickupAtStore;
    Send(page.get(), kPageRefreshMessage);
    EXPECT_EQ(Caption(page->PickupBranchLabel1), QStringLiteral("Branch pickup:"));
}

TEST_F(ConfirmationPageTest, BeforeTheOrderIsPreparedTheLoggedInCustomerStandsInAndBlanksShowADash)
{
    const QString dash = QStringLiteral("\u2013");
    // An empty OrderLogin marks an order that is not prepared yet; an empty EMail or Address means
    // that the dash is expected.
    struct TCase {
        const char* Name;
        bool LoggedIn;
        const char* OrderLogin; // the order's own copy of the customer
        const char* EMail;
        const char* Address;
    } cases[] = {
        {"nobody logged in, nothing prepared", false, "", "", ""},
        {"logged in, nothing prepared", true, "", "anna@example.com", "Anna Berg\nLindenweg 12\n50667 K\u00f6ln"},
        {"prepared order wins", true, "ord@example.com", "ord@example.com", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh order in each round leaves number and payment unset, which is why both show the
        // dash in all three cases. In the last case its address list stays empty as well: the dash
        // there shows that the customer's address is not mixed into a prepared order.
        Order() = TWOCOrder{};
        Order().DeliveryType = dtPostalDelivery;
        Order().User.Login = c.OrderLogin;
        // One record with blank fields must give the dash, not empty lines.
        if (!c.LoggedIn)
            Order().User.Addresses = {TWOCUserAddress{}}; // a record without an address
        User() = TWOCUser{};
        // Login and address are filled in even when this is false, so the first case shows that
        // the flag decides and not the data.
        User().LoggedIn = c.LoggedIn;
        User().Login = "anna@example.com";
        // Texts with other than ASCII letters carry the UTF-8 mark.
        User().Addresses = {Address("Anna", "Berg", "Lindenweg 12", "50667", "\xEF\xBB\xBFK\xC3\xB6ln")};
        Send(page.get(), kPageRefreshMessage);
        EXPECT_EQ(Caption(page->SummaryEMailLabel), *c.EMail ? QString::fromUtf8(c.EMail) : dash);
        EXPECT_EQ(Caption(page->ShippingAddressLabel), *c.Address ? QString::fromUtf8(c.Address) : dash);
        EXPECT_EQ(Caption(page->OrderNumberLabel), dash);
        EXPECT_EQ(Caption(page->PaymentTypeLabel), dash);
    }
    // A known order number and payment show as they are.
    Order().OrderId = "W-7";
    Order().PaymentInfo.PaymentType = 3;
    Send(page.get(), kPageRefreshMessage);
    EXPECT_EQ(Caption(page->OrderNumberLabel), QStringLiteral("W-7"));
    EXPECT_EQ(Caption(page->PaymentTypeLabel), QStringLiteral("Bill"));
}

TEST_F(ConfirmationPageTest, ThePayslipAddressCarriesTheLoginEncoded)
{
    Set("payslip_url", "https://lab.example/payslip");
    // The & and = would split the query if they went in bare, and a bare + in the login can be
    // read as a space by the receiver.
    Order().OrderId = "W-1&x=2";
    Order().User.Login = "a+b@x.de";
    Order().OrderValue = 12.5f;
    page->PrintPayslipButtonClick();
    ASSERT_EQ(Opened.size(), 1);
    const QUrl opened(Opened[0]);
    const QUrlQuery query(opened);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("LoginName"), QUrl::FullyDecoded), QStringLiteral("a+b@x.de"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("OrderID"), QUrl::FullyDecoded), QStringLiteral("W-1&x=2"));
    // Unencoded, the order number would end at W-1 and x would become a parameter with the value
    // 2.
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("x")));
}

TEST_F(ConfirmationPageTest, OkEndsTheOrderUnlessTheCartQuestionIsCancelledAndAlwaysPostsTheEndReport)
{
    // A modified cart of a catalogue group, so that emptying it asks first.
    const QString catalogue = TempPath(QStringLiteral("Products.dat"));
    WriteFile(catalogue, R"(<productsdef version="1.0"><group id="Prints" dispname="Prints"><subgroup name="Format" defchild="10"/>
        <product id="10" dispname="10 x 15"/></group></productsdef>)");
    App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(catalogue).release(),
                                               [](TProductItemList* list) { delete list; });
    Set("EmptyCartAfterOrder", "1");
    const QString unlocked = QString::number(kOrderNotRetriedMessage) + ":0";
    const QString endReport = QString::number(kUploadProgressMessage) + ":" + QString::number(kUploadProgressEnd);
    // Cancel comes first and leaves the cart filled; the second answer then has to empty that item
    // along with the one added in its own round.
    for (const int answer : {kMrCancel, kMrDontSave}) {
        SCOPED_TRACE(answer);
        std::unique_ptr<TCartItemData> item = std::make_unique<TPrintCartItemData>();
        item->ProductFullId = "Prints";
        App.Cart->AddItem(item, false);
        App.CartModified = true;
        // Renewed in each round, since the script holds just the one answer that the single
        // expected question uses up.
        InstallScriptedDialogs(App, Asked, {answer});
        Asked.clear();
        Actions.clear();
        mainWindow.Seen.clear();
        page->OKButtonClick();
        QCoreApplication::processEvents();
        EXPECT_EQ(Asked.size(), 1u);
        // Cancel keeps the cart and starts no action, and the navigation stays locked: only the
        // end report is posted.
        if (answer == kMrCancel) {
            EXPECT_TRUE(Actions.isEmpty());
            EXPECT_FALSE(App.Cart->IsEmpty());
            EXPECT_EQ(mainWindow.Seen, QStringList{endReport});
        } else {
            // The release has to come before the end report; the list comparison fails if the two
            // are swapped.
            EXPECT_EQ(Actions, QStringList{"2"});
            EXPECT_TRUE(App.Cart->IsEmpty());
            EXPECT_EQ(mainWindow.Seen, QStringList({unlocked, endReport}));
        }
    }
}

} // namespace
} // namespace woc::test
