/*
 * Tests the page where a customer edits the account data, in two layers. The free functions for
 * checking the input, finding missing fields and splitting the street run on plain structs without
 * a window. The page tests fill the user record and the country list first, then build the page
 * over them and press its buttons by calling the handlers. What they compare is the record, the
 * calls the order service received, and the text and state of the boxes.
 */
#include "ui/pages/user_data_page.h"

#include "ui/pages/register_page.h"

#include "app/core/woc_user.h"
#include "app/order/input_validation.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"
#include "order_road_fixture.h"

namespace woc::test {
namespace {

// Builds a rule list from inline XML, so that each test shows its rules next to the values they
// judge. The caller owns the list; the check itself only borrows it through get().
std::unique_ptr<TValidatableFieldsList> Rules(const char* xml)
{
    const auto document = TXMLDocument::Parse(QByteArray(xml));
    return ReadValidationRules(*document);
}

// Mask bits are numbered from 1: Bit(1) is 1, Bit(3) is 4, Bit(10) is 512. n must lie in 1 to 32,
// since a shift outside the width of the type is undefined.
constexpr uint32_t Bit(int n)
{
    return 1u << (n - 1);
}

TUserAddressInput Address()
{
    TUserAddressInput a;
    a.LastName = "Lee";
    a.FirstName = "Ann";
    a.Street = "Main Street 1";
    a.City = "Vienna";
    a.Zip = "1010";
    return a;
}

// Input that passes the checks as it stands, so a case has to change only what it is about. The
// delivery address is filled too, but counts only once DeliveryTicked is set.
TUserDataInput Good()
{
    TUserDataInput in;
    in.Billing = Address();
    in.Delivery = Address();
    in.Password = in.Confirm = "secret";
    return in;
}

TEST(UserDataChecks, TheFirstFailingCheckInOrderGivesTheMessage)
{
    const auto country = Rules("<rules><zip minlength='4' error_message='zip rule'/></rules>");
    // Stricter than the billing rule on purpose: the default zip 1010 has four characters, enough
    // for the billing country but not here. The ticked case with an empty city therefore breaks
    // two checks, and its expected text shows that missing fields are reported before the delivery
    // rules.
    const auto deliveryCountry = Rules("<rules><zip minlength='5' error_message='delivery zip rule'/></rules>");
    // The default password "secret" has six characters, so it fails this rule as well as a minimum
    // length of 7; the message tells which of the two was applied.
    const auto account = Rules("<rules><password minlength='8' error_message='password rule'/></rules>");
    const auto loginRules = Rules("<rules><loginname regexp='^[a-z@.]+$' error_message='login rule'/></rules>");
    const QString missing = QStringLiteral("* These fields need to be completed.");
    struct Case {
        const char* what;
        std::function<void(TUserDataInput&)> change;
        const TValidatableFieldsList* account;
        // An empty message means that the input is accepted.
        QString message;
    };
    const Case cases[] = {
        {"all fine: company, phone and state are optional by default", [](TUserDataInput&) {}, nullptr, {}},
        {"a mismatch comes before missing fields",
         [](TUserDataInput& i) { i.Confirm = "other"; i.Billing.LastName.clear(); }, nullptr,
         QString::fromLatin1(kUserDataPasswordMismatchText)},
        {"billing last name missing", [](TUserDataInput& i) { i.Billing.LastName.clear(); }, nullptr, missing},
        {"a blank-only password counts as missing", [](TUserDataInput& i) { i.Password = i.Confirm = "  "; }, nullptr,
         missing},
        {"the question asked and empty", [](TUserDataInput& i) { i.AskQuestion = true; i.Question = "Pet?"; }, nullptr,
         missing},
        {"empty delivery city with bit 5, delivery ticked",
         [](TUserDataInput& i) { i.DeliveryTicked = true; i.Delivery.City.clear(); }, nullptr,
         QStringLiteral("Shipping address: ") + missing},
        {"empty delivery city without the tick", [](TUserDataInput& i) { i.Delivery.City.clear(); }, nullptr, {}},
        {"the billing country's zip rule", [](TUserDataInput& i) { i.Billing.Zip = "10"; }, nullptr, "zip rule"},
        {"minimum length without account rules", [](TUserDataInput& i) { i.MinPasswordLength = 7; }, nullptr,
         QStringLiteral("The password must be at least 7 characters long.")},
        {"account rules replace the minimum length",
         [](TUserDataInput& i) { i.MinPasswordLength = 7; }, account.get(), "password rule"},
        {"a shown e-mail without a rule must look like an address",
         [](TUserDataInput& i) { i.EmailShown = true; i.Email = "ann@example"; }, nullptr,
         QString::fromUtf8(GetErrorCodeText(113))},
        // Unlike the registration the page sets no login name: the e-mail box is checked as an
        // e-mail address, and a lab's login-name rule does not apply to it.
        {"a bracket in the e-mail box: the e-mail pattern refuses it",
         [](TUserDataInput& i) { i.EmailShown = true; i.Email = "ann(x)@example.com"; }, nullptr,
         QString::fromUtf8(GetErrorCodeText(113))},
        {"no login-name rule on the e-mail box",
         [](TUserDataInput& i) { i.EmailShown = true; i.Email = "Ann@example.com"; }, loginRules.get(), {}},
        {"privacy shown, not ticked", [](TUserDataInput& i) { i.PrivacyShown = true; }, nullptr,
         QString::fromLatin1(kPrivacyNotConfirmedText)},
        {"the delivery country's rules last",
         [](TUserDataInput& i) { i.DeliveryTicked = true; i.Delivery.Zip = "1234"; }, nullptr, "delivery zip rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that no change leaks into the next one.
        TUserDataInput in = Good();
        c.change(in);
        EXPECT_EQ(CheckUserDataInput(in, country.get(), deliveryCountry.get(), c.account), c.message);
    }
}

TEST(UserDataChecks, MissingFieldsFollowTheMaskAndTheShownBoxes)
{
    TUserDataInput in = Good();
    in.Billing.Phone.clear();
    EXPECT_FALSE(HasMissingUserFields(in, false));
    // With the default mask the empty phone was accepted; setting its bit is what makes it
    // required.
    in.Mask |= Bit(10);
    EXPECT_TRUE(HasMissingUserFields(in, false)) << "the phone is tested whether or not its box is shown";
    in = Good();
    in.Billing.HouseNoShown = true;
    EXPECT_TRUE(HasMissingUserFields(in, false));
    // The house number is required by the default mask once its box is shown, so here the bit is
    // taken away instead of added.
    in.Mask &= ~Bit(3);
    EXPECT_FALSE(HasMissingUserFields(in, false));
    in = Good();
    in.Mask |= Bit(9);
    EXPECT_FALSE(HasMissingUserFields(in, false)) << "a hidden state box is not asked";
    in.Billing.StateShown = true;
    EXPECT_TRUE(HasMissingUserFields(in, false));
}

TEST(UserDataLoading, TheStreetSplitsOnlyWithAShownHouseNumber)
{
    struct Case {
        const char* what;
        QByteArray street, part, number;
        bool shown;
        QByteArray wantStreet, wantNumber;
    };
    const Case cases[] = {
        {"whole street with empty parts", "Main Street 12", "", "", true, "Main Street 12", ""},
        {"both parts", "Main Street 12", "Main Street", "12", true, "Main Street", "12"},
        {"hidden number box takes the whole line", "Main Street 12", "Main Street", "12", false, "Main Street 12", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWOCUserAddress a;
        a.Street = c.street;
        a.StreetName = c.part;
        a.HouseNumber = c.number;
        // The number starts with a leftover value: the cases that want it empty pass only if the
        // function really clears it.
        QByteArray street, number = "old";
        SplitStreetForEdit(a, c.shown, street, number);
        EXPECT_EQ(street, c.wantStreet);
        EXPECT_EQ(number, c.wantNumber);
    }
}

class UserDataPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // The record below names its country in words; this list is where the name and its ISO
        // code meet.
        Workflow->Countries = {{"Germany", "DE"}, {"Austria", "AT"}};
        App.CountryISO = "AT";
        User().Addresses.resize(2);
        TWOCUserAddress& a = User().Addresses[0];
        a.FirstName = "Ann";
        a.LastName = "Lee";
        a.Street = "Main Street 1";
        a.ZipCode = "1010";
        a.City = "Vienna";
        a.Country = "Austria";
        User().Password = "secret";
        page = std::make_unique<TEditUserDataFrame>(App);
        // A child of a page that was never shown is never visible, so without this the check that
        // the error label is not visible would prove nothing.
        page->show();
    }
    std::unique_ptr<TEditUserDataFrame> page;
};

TEST_F(UserDataPageTest, OkSendsTheRecordUnlessTheLabKeepsAlternativeAccountData)
{
    EXPECT_EQ(page->Billing.FirstName->Text(), QByteArray("Ann"));
    EXPECT_EQ(page->Billing.Country->Text(), QByteArray("Austria"));
    page->OKButtonClick();
    EXPECT_EQ(Orders->Calls, QStringList{QStringLiteral("UpdateUserData")});
    Orders->Calls.clear();
    Orders->Features.AlternativeLoginName = true;
    // Enters the page again after the feature has changed; the new city is typed only after that,
    // as a customer would do it.
    page->FrameEnter();
    page->Billing.City->SetText("Graz");
    page->OKButtonClick();
    EXPECT_FALSE(page->ErrorLabel->isVisible()) << page->ErrorLabel->WideCaption().toStdString();
    EXPECT_EQ(User().Addresses[0].City, QByteArray("Graz"));
    // SetUp stores only the country's name, so the code AT must have been filled in when the input
    // was taken over. The record changes although no call goes to the order service.
    EXPECT_EQ(User().Addresses[0].CountryIsoCode, QByteArray("AT"));
    EXPECT_TRUE(Orders->Calls.isEmpty());
    EXPECT_TRUE(page->isVisible()) << "the dialog stays open";
}

// The order's payment kind decides whether a separate delivery address may be entered; before
// one is chosen the page still opens, without it.
TEST_F(UserDataPageTest, ThePaymentKindDecidesTheDeliveryAddress)
{
    // Only kind 3 allows a delivery address. The cases cross it with the delivery type: kind 3 is
    // allowed with type 1, and kind 4 is refused even with type 3.
    Orders->ShippingAddressKinds = {3};
    const struct {
        const char* what;
        uint8_t paymentKind;
        int deliveryType;
        bool allowed;
    } cases[] = {
        {"no payment kind yet", 0, 3, false},
        {"a kind with a delivery address", 3, 1, true},
        {"a kind without, whatever the delivery", 4, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workflow->Order.PaymentInfo.PaymentType = c.paymentKind;
        Workflow->Order.ShippingCharges.DeliveryType = static_cast<TDeliveryType>(c.deliveryType);
        // A new frame for each case, built after the order is set, so the tick box shows what this
        // order allows.
        TEditUserDataFrame frame(App);
        EXPECT_EQ(frame.cbUseShipping->isEnabled(), c.allowed);
    }
}

// Typing is filtered by the rule of the box's field kind; the confirmation box takes the
// password rule's length but has no kind of its own, so its text is not filtered.
TEST_F(UserDataPageTest, TheAccountRulesFilterTheTypedPassword)
{
    // The list moves from the unique_ptr into the application's own pointer type, which is given
    // the matching deleter.
    App.ValidationRules = TOwnedPtr<TValidatableFieldsList>(
        Rules("<rules><password mode='Numeric' maxlength='6'/></rules>").release(),
        [](TValidatableFieldsList* r) { delete r; });
    // SetUp built the page before these rules existed; entering it again makes it take them up.
    page->FrameEnter();
    page->PasswordEdit->setText(QStringLiteral("ab12"));
    page->ConfirmEdit->setText(QStringLiteral("ab12"));
    EXPECT_EQ(page->PasswordEdit->text(), QStringLiteral("12"));
    EXPECT_EQ(page->ConfirmEdit->text(), QStringLiteral("ab12"));
    EXPECT_EQ(page->ConfirmEdit->maxLength(), 6);
    App.ValidationRules.reset();
}

TEST_F(UserDataPageTest, AServerErrorShowsInTheLabel)
{
    // The message carries only the address of this local. That works because the message is sent,
    // not posted: the answer 1 is back before the function goes on.
    TErrorMsgParams params;
    params.Text = "Refused by the lab.";
    EXPECT_EQ(SendWOCMessage(page.get(), kAppMessageDlgMessage, 5, reinterpret_cast<intptr_t>(&params)), 1);
    EXPECT_EQ(page->ErrorLabel->WideCaption(), QStringLiteral("Refused by the lab."));
    // The page took the error itself, so no dialog may have appeared as well.
    EXPECT_TRUE(Asked.empty());
}

} // namespace
} // namespace woc::test
