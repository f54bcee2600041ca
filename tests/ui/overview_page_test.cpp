/*
 * Drives the order overview page in a running Qt application and checks payment choice, terms box,
 * error texts, layout, address display, navigation and links. The fixture fills the shared
 * workflow with payment methods, card types and a delivery type, then builds one page on top of
 * it. A test changes workflow, settings or user data first and then enters the page, which is when
 * the page takes the new state in. Results are read back from the widgets, from the order in the
 * workflow, and from the recorded lists of run actions and opened addresses.
 */
#include "ui/pages/overview_page.h"

#include "app/cart/cart.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "order_road_fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QCoreApplication>
#include <QTextDocument>

#include <cmath>

namespace woc::test {
namespace {

TWOCPaymentInfo Payment(const char* name, uint8_t kind, TDeliveryTypeList deliveries)
{
    TWOCPaymentInfo info;
    info.Name = name;
    info.PaymentType = kind;
    info.DeliveryTypes = std::move(deliveries);
    return info;
}

class OverviewPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // The owning pointer gets its own deleter, so the cart made with new here is also deleted
        // by code from here. It is in place before the page is built from App.
        App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
        Workflow->Order.OnlineOrder = true;
        Deliver(dtPostalDelivery);
        // Postal delivery matches both entries, which is why the tests by mail find two combo
        // items: the card at index 0 and the invoice at index 1. Pickup matches the invoice alone.
        Workflow->PaymentInfos = {Payment("Credit card", 1, {dtPostalDelivery}), Payment("Invoice", 3, {dtPostalDelivery, dtPickupAtStore})};
        // Each pair is a code and a caption. The code is what ends up as the brand in the order,
        // so picking "Diners" yields "7".
        Workflow->CreditCardTypes = {{"VISA", "Visa"}, {"7", "Diners"}};
        page = std::make_unique<TFrameOrderOverview>(App);
        page->show();
    }
    void TearDown() override
    {
        // The page goes first, while the App it was built from still has its cart. Entering the
        // page stored its address in App.CurrentPage, so that pointer is cleared before the base
        // class tears down and could meet a deleted page.
        page.reset();
        App.CurrentPage = nullptr;
        App.Cart.reset();
        OrderRoadTest::TearDown();
    }
    // The order keeps the delivery type in two places. Both are set together so that the page
    // can't see a postal order with pickup charges or the reverse.
    void Deliver(TDeliveryType type)
    {
        Workflow->Order.DeliveryType = type;
        Workflow->Order.ShippingCharges.DeliveryType = type;
    }
    // Sends the refresh message and then lets Qt work off its pending events, so that posted
    // layout changes are done before a test measures positions. It may be called repeatedly on one
    // page after the workflow has changed.
    void Enter()
    {
        Send(page.get(), kPageRefreshMessage);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TFrameOrderOverview> page;
};

TEST_F(OverviewPageTest, TheTermsBoxIsUntickedAfterShowingUnlessTheSettingKeepsIt)
{
    Enter();
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Set("cart_selling_term_leave_checked", keep ? "1" : "0");
        // The box is ticked anew in both rounds, because the first round leaves it unticked. The
        // setting changes after the page was entered, so it has to take effect at the shown
        // message without another refresh.
        page->SellingTermsCheckBox->SetChecked(true);
        ASSERT_TRUE(page->SellingTermsCheckBox->Checked());
        Send(page.get(), kPageShownMessage);
        EXPECT_EQ(page->SellingTermsCheckBox->Checked(), keep);
    }
}

TEST_F(OverviewPageTest, CardNumberAndCodeAreMaskedOnlyWithoutFocusAndKeepTheirText)
{
    Enter();
    QApplication::setActiveWindow(page.get());
    for (TECEdit* edit : {page->CreditCardNumberEdit, page->CVCNumberEdit}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setText(QStringLiteral("4111111111111111"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // The focus events go straight to the field, so the outcome doesn't hang on the platform
        // really giving the window the keyboard focus.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(edit, &in);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &out);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->text(), QStringLiteral("4111111111111111"));
    }
    // Pasted text passes the digit filter only when it is all digits.
    page->AccountNumberEdit->setText(QString());
    // Refusal is all or nothing: "12a4" leaves the field empty and doesn't shrink to "124".
    page->AccountNumberEdit->insert(QStringLiteral("12a4"));
    EXPECT_EQ(page->AccountNumberEdit->text(), QString());
    page->AccountNumberEdit->insert(QStringLiteral("1234"));
    EXPECT_EQ(page->AccountNumberEdit->text(), QStringLiteral("1234"));
}

TEST_F(OverviewPageTest, EnteringDecidesThePaymentPanelAndTheChecksReportInTheErrorLabel)
{
    // Pickup without a card: no payment panel, the order is paid at pickup.
    Deliver(dtPickupAtStore);
    Enter();
    EXPECT_FALSE(page->PaymentPanel->isVisibleTo(page.get()));
    EXPECT_EQ(App.CurrentPage, page.get());
    page->SellingTermsCheckBox->SetChecked(true);
    EXPECT_TRUE(page->CheckPaymentAndTerms());
    // The payment list holds kinds 1 and 3, so the 4 found in the order after the check isn't
    // taken from that list.
    EXPECT_EQ(Workflow->Order.PaymentInfo.PaymentType, 4);

    // Mail with card and invoice: the combo offers both; a short card number is refused.
    Deliver(dtPostalDelivery);
    Enter();
    ASSERT_TRUE(page->PaymentPanel->isVisibleTo(page.get()));
    ASSERT_EQ(page->PaymentTypeCombo->count(), 2);
    page->PaymentTypeCombo->setCurrentIndex(0);
    // The handler is called directly because index 0 may already be current, and Qt signals no
    // change when the same index is set again.
    page->PaymentTypeComboChange();
    EXPECT_TRUE(page->CreditCardPage->isVisibleTo(page.get()));
    page->CCOwnerEdit->setText(QStringLiteral("Ann Lee"));
    page->CreditCardNumberEdit->setText(QStringLiteral("41111111111111")); // 14 digits
    page->CVCNumberEdit->setText(QStringLiteral("123"));
    page->CCYearCombo->setCurrentIndex(1);
    // With owner, code and terms filled in as well, the length of the number is what remains to be
    // refused.
    page->SellingTermsCheckBox->SetChecked(true);
    EXPECT_FALSE(page->CheckPaymentAndTerms());
    EXPECT_TRUE(page->ErrorLabel->isVisibleTo(page.get()));
    EXPECT_EQ(page->ErrorLabel->WideCaption(), QStringLiteral("The credit card number is too short"));
    // The same number on a card of code "7" passes; the terms box is still required.
    page->CreditcardTypeComboBox->setCurrentIndex(1);
    EXPECT_TRUE(page->CheckPaymentAndTerms());
    // The minimum length depends on the card type: the 14 digits refused a moment ago are accepted
    // here. The order receives the code, not the caption.
    EXPECT_EQ(Workflow->Order.CreditCardData.Brand, QByteArray("7"));
    page->SellingTermsCheckBox->SetChecked(false);
    EXPECT_FALSE(page->CheckPaymentAndTerms());
    EXPECT_EQ(page->ErrorLabel->WideCaption(), QStringLiteral("You must accept the the terms and conditions. "));

    // A server message shows in the same label and is answered.
    page->ErrorLabel->hide();
    // The label was hidden just before, so its being visible afterwards is the work of this
    // message. The result 1 is the answer to the sender.
    EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, 153), 1);
    EXPECT_TRUE(page->ErrorLabel->isVisibleTo(page.get()));
}

// All four cases run on the same page, and each ends with a long error on show. The next entry
// must therefore take back the error's room, or the terms box would stand too far below the
// payment part.
TEST_F(OverviewPageTest, WithoutAChoiceTheMethodOfPaymentIsNamedAndTheBoxesCloseUpUnderIt)
{
    struct TCase {
        const char* Name;
        TDeliveryType Delivery;
        std::vector<TWOCPaymentInfo> Payments;
        const char* Note; // nullptr: the combo offers the choice
    } cases[] = {
        {"two methods by mail", dtPostalDelivery,
         {Payment("Credit card", 1, {dtPostalDelivery}), Payment("Invoice", 3, {dtPostalDelivery})}, nullptr},
        {"only the invoice", dtPostalDelivery, {Payment("Invoice", 3, {dtPostalDelivery})}, "Method of payment: Bill"},
        {"pickup without a card", dtPickupAtStore, {Payment("In store", 4, {dtPickupAtStore})},
         "Method of payment: Pickup"},
        {"no list from the server", dtPostalDelivery, {},
         "Method of payment: agreed with the lab when the order is placed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Deliver(c.Delivery);
        Workflow->PaymentInfos = c.Payments;
        // Clears the kind left by the previous case, so that an earlier choice can't pass for the
        // current one.
        Workflow->Order.PaymentInfo.PaymentType = 0;
        Enter();
        EXPECT_EQ(page->PaymentNoteLabel->isVisibleTo(page.get()), c.Note != nullptr);
        if (c.Note) {
            // The wording doesn't repeat the name in the payment list: an entry named "Invoice" is
            // announced as "Bill", and "In store" as "Pickup".
            EXPECT_EQ(page->PaymentNoteLabel->WideCaption(), QString::fromLatin1(c.Note));
        }
        // Nothing of the column overlaps, and the terms box follows what is shown above it.
        const QWidget* above = page->PaymentPanel->isVisibleTo(page.get())
                                   ? static_cast<QWidget*>(page->PaymentPanel)
                                   : static_cast<QWidget*>(page->PaymentNoteLabel);
        // A panel with hidden details may reach further down than what is seen in it, so the
        // combo's lower edge counts instead. That edge is relative to the panel and needs the
        // panel's y added: a panel at 100 with a combo ending at 40 gives 140.
        const int shownBottom = page->PaymentPanel->isVisibleTo(page.get()) && !page->DetailPanel->isVisibleTo(page.get())
                                    ? page->PaymentPanel->y() + page->PaymentTypeCombo->geometry().bottom()
                                    : above->geometry().bottom();
        EXPECT_GT(page->SellingTermsCheckBox->y(), shownBottom);
        EXPECT_LT(page->SellingTermsCheckBox->y() - shownBottom, 24);
        // An error makes room for every line it wraps into between the payment and the boxes.
        for (const QString& error :
             {QStringLiteral("Something is missing."),
              QStringLiteral("The server could not take the order just now: the payment provider did not answer in "
                             "time. Please check your card details and try again in a few minutes.")}) {
            SCOPED_TRACE(error.toStdString());
            page->ShowError(error);
            const QFontMetrics metrics(page->ErrorLabel->TextFont());
            // Measures the text independently with the label's own font and width. The rectangle
            // is 1048576 pixels high, so that height never limits the wrapping.
            const int wrapped =
                metrics.boundingRect(QRect(0, 0, page->ErrorLabel->width(), 1 << 20), Qt::TextWordWrap, error).height();
            EXPECT_GE(page->ErrorLabel->height(), wrapped);
            EXPECT_GT(page->ErrorLabel->y(), shownBottom);
            EXPECT_GT(page->SellingTermsCheckBox->y(), page->ErrorLabel->geometry().bottom());
            EXPECT_GT(page->SaveInOnlineAlbumCheckbox->y(), page->SellingTermsCheckBox->geometry().bottom());
        }
        // The long message is still on show here. More than two line heights proves that it really
        // wrapped, without which the checks in the loop would say little about several lines.
        EXPECT_GT(page->ErrorLabel->height(), 2 * QFontMetrics(page->ErrorLabel->TextFont()).lineSpacing());
    }
}

TEST_F(OverviewPageTest, TheSummaryTakesItsRowsTheTotalStandsUnderItsPricesAndTheAddressIsWhole)
{
    Enter();
    // The summary box is as high as its rows, not a box two-thirds empty; the total right under
    // it ends where the prices end; the delivery information below it shows all its lines, above
    // the buttons.
    const QRect summary = page->ConfirmHTMLView->geometry();
    const int rows = int(std::ceil(page->ConfirmHTMLView->document()->size().height()));
    // The box may be as high as its text plus frame and 2 pixels, with 80 as the least allowance.
    // Text of 150 with a frame of 1 allows 154, while text of 40 still allows 80.
    EXPECT_LE(summary.height(), std::max(rows + 2 * page->ConfirmHTMLView->frameWidth() + 2, 80));
    const QRect total = page->ConfirmTotalPriceLabel->geometry();
    EXPECT_GT(total.top(), summary.bottom());
    EXPECT_LT(total.top() - summary.bottom(), 16);
    EXPECT_EQ(page->ConfirmTotalPriceLabel->Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_LE(summary.right() - total.right(), 8);
    const QRect delivery = page->DeliveryHTMLViewer->geometry();
    EXPECT_GT(delivery.top(), total.bottom());
    EXPECT_LT(delivery.bottom(), page->OrderInfoBackButton->y());
    // A scroll range of 0 means that no line of the address is cut off.
    EXPECT_EQ(page->DeliveryHTMLViewer->verticalScrollBar()->maximum(), 0);
    const int lines = int(std::ceil(page->DeliveryHTMLViewer->document()->size().height()));
    EXPECT_LE(delivery.height(), std::max(lines + 2 * page->DeliveryHTMLViewer->frameWidth() + 2, 80));

    // The boxes speak the page's font, and the terms' link is green as every link of the windows.
    EXPECT_EQ(page->ConfirmHTMLView->document()->defaultFont().family(), page->PaymentTypeLabel->TextFont().family());
    // The caption is drawn into an image because the link's colour can be judged reliably only
    // from the pixels painted.
    const QImage terms = page->SellingTermsCheckBox->findChild<QLabel*>()->grab().toImage();
    int green = 0, blue = 0;
    for (int y = 0; y < terms.height(); ++y)
        for (int x = 0; x < terms.width(); ++x) {
            const QColor c = terms.pixelColor(x, y);
            // A pixel counts when one channel beats both others by more than 40. Pure green (0,
            // 128, 0) counts, while a greyish edge pixel such as (90, 100, 90) does not.
            green += c.green() > c.red() + 40 && c.green() > c.blue() + 40 ? 1 : 0;
            blue += c.blue() > c.red() + 40 && c.blue() > c.green() + 40 ? 1 : 0;
        }
    EXPECT_GT(green, 20);
    // Blue is Qt's usual link colour, so a single clearly blue pixel would show that the page's
    // own colour was not applied.
    EXPECT_EQ(blue, 0);
}

TEST_F(OverviewPageTest, SeparateAccountDataDecideTheAccountButtonAndWhereBackLeads)
{
    // Both protocols report a separate billing address: that is not what decides here.
    struct TCase {
        const char* Name;
        bool SeparateAccountData;
        bool DummyAccount;
        bool ButtonShown;
        const char* BackAction;
    } cases[] = {
        {"a lab with the customer's own account", false, false, true, "13"},
        {"a lab with separate account data", true, false, false, "42"},
        {"the dummy account", false, true, true, "42"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Features are reset in each round and billing address is then held true throughout, so
        // that differing results come from the two varied flags. Separate account data hides the
        // button; either flag turns the back action from 13 to 42. The dummy account case shows
        // that the two decisions are independent.
        Orders->Features = {};
        Orders->Features.BillingAddress = true;
        Orders->Features.AlternativeLoginName = c.SeparateAccountData;
        Set("login_with_dummyaccount", c.DummyAccount ? "1" : "0");
        Enter();
        EXPECT_EQ(page->ShippingProfileButton->isVisibleTo(page.get()), c.ButtonShown);
        // Drops what entering or the previous case recorded, so the comparison proves that going
        // back runs exactly one action.
        Actions.clear();
        page->OrderInfoBackButtonClick();
        EXPECT_EQ(Actions, QStringList{QString::fromLatin1(c.BackAction)});
    }
}

TEST_F(OverviewPageTest, TheDeliveryInformationShowsTheSeparateAddressOnlyForAKindThatAllowsIt)
{
    Orders->Features.BillingAddress = true;
    Orders->ShippingAddressKinds = {1}; // only the credit card takes a separate address
    TWOCUserAddress billing;
    billing.FirstName = "Anna";
    billing.LastName = "Berg";
    billing.City = "Koeln";
    // The two addresses differ in the city alone, so "Koeln" and "Bonn" tell which of them is
    // displayed.
    TWOCUserAddress shipping = billing;
    shipping.City = "Bonn";
    User().Addresses = {billing, shipping};
    User().SeparateShippingAddress = true;
    Enter();
    ASSERT_EQ(page->PaymentTypeCombo->count(), 2);
    const struct {
        int Index;
        // Returning to the card shows that the separate address comes back after the invoice has
        // hidden it. The page is not entered again between the choices.
        bool Separate;
    } cases[] = {{0, true}, {1, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        page->PaymentTypeCombo->setCurrentIndex(c.Index);
        page->PaymentTypeComboChange();
        const QString html = page->DeliveryHTMLViewer->toPlainText();
        EXPECT_TRUE(html.contains(QStringLiteral("Koeln")));
        EXPECT_EQ(html.contains(QStringLiteral("Bonn")), c.Separate);
    }
}

TEST_F(OverviewPageTest, LinksOfTheCheckBoxesRunTheirActionOrOpenOnlyWebAddresses)
{
    Enter();
    struct TCase {
        TECHtmlCheckBox* Box;
        const char* Link;
        const char* Action; // the action run, or nullptr
        const char* Opened; // the address opened, or nullptr
    } cases[] = {
        {page->SellingTermsCheckBox, "terms", "28", nullptr},
        {page->SaveInOnlineAlbumCheckbox, "kandrosa", nullptr, "https://album.example.com/"}, // the album's address
        {page->SellingTermsCheckBox, "https://lab.example.com/agb?x=1", nullptr, "https://lab.example.com/agb?x=1"},
        {page->SellingTermsCheckBox, "file:///etc/passwd", nullptr, nullptr},
    };
    // Set after the page was entered, so the album's address must be looked up when the link is
    // clicked.
    Set("kandrosaurl", "https://album.example.com/");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link);
        Actions.clear();
        Opened.clear();
        // The box's own handler, as a click on the caption's link calls it.
        ASSERT_TRUE(c.Box->OnHotSpotClick);
        // Following a link must leave the tick as it was, since reading the terms is not accepting
        // them.
        const bool ticked = c.Box->Checked();
        c.Box->OnHotSpotClick(c.Box, QUrl(QString::fromLatin1(c.Link)));
        // Both lists are compared in every case, so a link that runs an action must not open an
        // address as well, and the file link must do neither.
        EXPECT_EQ(Actions, c.Action ? QStringList{QString::fromLatin1(c.Action)} : QStringList());
        EXPECT_EQ(Opened, c.Opened ? QStringList{QString::fromLatin1(c.Opened)} : QStringList());
        EXPECT_EQ(c.Box->Checked(), ticked);
    }
}

} // namespace
} // namespace woc::test
