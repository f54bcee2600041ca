/*
 * Checks the page where the customer enters the delivery address, first its decisions as plain
 * functions and then the page itself. The function tests cover when Next is enabled, how a country
 * name becomes a code and which route an order takes. The page tests go through entry by the
 * refresh message, typing and the Next handler. Next tests the privacy box, writes the address to
 * the workflow's user and, if wanted, to the configuration, tests the terms, and only then starts
 * a route. Settings and kept addresses have to be in place before the page is entered, because
 * entry reads them.
 */
#include "ui/pages/delivery_data_page.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_user.h"
#include "app/order/input_validation.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/xml/xml_dom.h"
#include "order_road_fixture.h"

#include <QFile>

namespace woc::test {
namespace {

std::unique_ptr<TValidatableFieldsList> Rules(const char* xml)
{
    // The text has to be well-formed, as the parsed document is used without a test.
    const auto document = TXMLDocument::Parse(QByteArray(xml));
    return ReadValidationRules(*document);
}

// Bits from 1: first name, last name, street, zip, city, country, e-mail, -, state, phone.
constexpr uint32_t Bit(int n)
{
    // Positions count from 1, so Bit(1) is 1, Bit(3) is 4 and Bit(10) is 512.
    return 1u << (n - 1);
}

// An input that passes with the default mask and with the test's e-mail rule. Each case changes it
// in one respect, so the outcome can be put down to that change.
TDeliveryInput Complete()
{
    TDeliveryInput in;
    in.FirstName.Text = "Ann";
    in.LastName.Text = "Lee";
    in.Street.Text = "Main Street 1";
    in.Zip.Text = "1010";
    in.City.Text = "Vienna";
    in.Email.Text = "ann@lab";
    return in;
}

TEST(DeliveryNextButton, RequiredShownBoxesAndTheEmailRuleDecide)
{
    const auto withRule = Rules("<rules><email regexp='^[a-z]+@lab$' error_message='no'/></rules>");
    struct Case {
        const char* what;
        std::function<void(TDeliveryInput&)> change;
        bool rule;
        bool enabled;
    };
    // A pair in braces is the shown flag and the text of a box. The house number has no bit of its
    // own and follows the street's bit 3, but only while it is shown. The e-mail differs from the
    // other boxes: the rule judges it, not its emptiness, so without a rule even an empty required
    // e-mail passes.
    const Case cases[] = {
        {"default mask: company, phone and state are optional", [](TDeliveryInput&) {}, true, true},
        {"a blank counts as given", [](TDeliveryInput& i) { i.FirstName.Text = " "; }, true, true},
        {"first name missing", [](TDeliveryInput& i) { i.FirstName.Text.clear(); }, true, false},
        {"a hidden box is not asked", [](TDeliveryInput& i) { i.FirstName = {false, {}}; }, true, true},
        {"phone required by bit 10", [](TDeliveryInput& i) { i.Mask |= Bit(10); }, true, false},
        {"house number shown and empty with bit 3", [](TDeliveryInput& i) { i.HouseNo = {true, {}}; }, true, false},
        {"house number shown without bit 3", [](TDeliveryInput& i) { i.HouseNo = {true, {}}; i.Mask &= ~Bit(3); },
         true, true},
        {"house number given", [](TDeliveryInput& i) { i.HouseNo = {true, "1"}; }, true, true},
        {"country combo without selection", [](TDeliveryInput& i) { i.CountryComboSelected = false; }, true, false},
        {"country edit in the combo's place, empty",
         [](TDeliveryInput& i) { i.CountryComboShown = false; i.CountryEdit = {true, {}}; }, true, false},
        {"neither country box shown", [](TDeliveryInput& i) { i.CountryComboShown = false; }, true, true},
        {"state edit shown and empty with bit 9",
         [](TDeliveryInput& i) { i.Mask |= Bit(9); i.StateEdit = {true, {}}; }, true, false},
        {"e-mail against the rule", [](TDeliveryInput& i) { i.Email.Text = "ann@example.com"; }, true, false},
        {"bit 7 off: an empty e-mail passes the rule",
         [](TDeliveryInput& i) { i.Mask &= ~Bit(7); i.Email.Text.clear(); }, true, true},
        {"bit 7 off: a typed e-mail must pass the rule",
         [](TDeliveryInput& i) { i.Mask &= ~Bit(7); i.Email.Text = "x"; }, true, false},
        {"no rule: any e-mail text passes", [](TDeliveryInput& i) { i.Email.Text = "not an address"; }, false, true},
        {"no rule: an empty required e-mail passes too", [](TDeliveryInput& i) { i.Email.Text.clear(); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so that no case inherits the mask or boxes changed by the one
        // before.
        TDeliveryInput in = Complete();
        c.change(in);
        // A null rule means that the e-mail is not checked.
        EXPECT_EQ(IsDeliveryInputComplete(in, c.rule ? withRule->FindByField(vfEmail) : nullptr), c.enabled);
    }
}

TEST(DeliveryCountries, TheListSkipsNamelessEntriesAndTheCodeFallsBackToTheProgramsCode)
{
    const auto document = TXMLDocument::Parse(
        "<countries><c description='Germany' code2='DE'/><c code2='XX'/><x description='Austria' code2='AT'/>"
        "<c description='Nowhere'/><c description='nowhere' code2='NW'/></countries>");
    // Five elements give four entries: the one without a description is dropped, the element's
    // name (c or x) does not matter, and an entry without a code stays. Names that differ only in
    // letter case are both kept.
    const std::vector<TCountryEntry> list = ReadCountryList(*document);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].Description, QStringLiteral("Austria"));
    EXPECT_EQ(list[1].Code2, QByteArray("AT"));

    // Letter case is ignored in the search; a name that is not found, or an empty list, gives the
    // code passed in.
    EXPECT_EQ(CountryIsoCode(list, QStringLiteral("aUSTRIA"), "CH"), QByteArray("AT"));
    EXPECT_EQ(CountryIsoCode(list, QStringLiteral("Spain"), "CH"), QByteArray("CH"));
    EXPECT_EQ(CountryIsoCode({}, QStringLiteral("Germany"), "CH"), QByteArray("CH"));
    // The first match ends the search even without a code: the later entry's code is not taken.
    EXPECT_EQ(CountryIsoCode(list, QStringLiteral("NOWHERE"), "CH"), QByteArray("CH"));
}

TEST(DeliveryRoute, TheDummyAccountComesFirstThenAlternativeAccountDataOfOnlineOrders)
{
    // The first argument wins whatever the others are. The alternative account needs both of the
    // others; if either is false, the order goes the CD way.
    EXPECT_EQ(ChooseDeliveryRoute(true, true, true), TDeliveryRoute::WorkflowLogin);
    EXPECT_EQ(ChooseDeliveryRoute(false, true, true), TDeliveryRoute::AltAccount);
    EXPECT_EQ(ChooseDeliveryRoute(false, false, true), TDeliveryRoute::CDOrder);
    EXPECT_EQ(ChooseDeliveryRoute(false, true, false), TDeliveryRoute::CDOrder);
}

class DeliveryPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // Not a code of the list below, so a fallback to the program's code can be told from a
        // match.
        App.CountryISO = "LU";
        QFile list(TempPath(QStringLiteral("countries.xml")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("<countries><c description='Germany' code2='DE'/><c description='Austria' code2='AT'/></countries>");
        // Closed before the page is made, so that the whole list is on disk when the page reads
        // it.
        list.close();
        page = std::make_unique<TFrameEditDeliveryInfo>(App);
        page->resize(960, 680);
        Send(page.get(), kPageCreatedMessage);
        // The tests ask isVisible, which is true only while the page itself is shown.
        page->show();
    }
    // The mode travels as the message's WParam: 0 fills the page anew, 2 keeps the typed text and
    // the user record.
    void Enter(int mode = 0) { Send(page.get(), kPageRefreshMessage, mode); }
    // Fills the boxes needed to enable Next. The house number is left out, as it counts only when
    // shown.
    void Fill()
    {
        page->FirstNameEdit->SetText("Ann");
        page->LastNameEdit->SetText("Lee");
        page->StreetEdit->SetText("Main Street");
        page->ZipEdit->SetText("1010");
        page->CityEdit->SetText("Vienna");
        page->CountryCombo->SetText("Austria");
        page->EmailEdit->SetText("ann@example.com");
    }
    std::unique_ptr<TFrameEditDeliveryInfo> page;
};

TEST_F(DeliveryPageTest, EntryReplacesTheRecordByTheKeptOneAndModeTwoLeavesEverything)
{
    TWOCUser kept;
    kept.SaveAddressLocally = true;
    kept.Addresses.resize(1);
    kept.Addresses[0].FirstName = "Kim";
    kept.Addresses[0].Country = "Austria";
    kept.Addresses[0].ZipCode = "1010";
    App.RegConfig->SaveUserData(kept);
    // Must be gone after entry: the kept record replaces the old one as a whole and is not merged
    // into it.
    User().UserId = "left over";

    Enter();
    EXPECT_TRUE(User().UserId.isEmpty());
    EXPECT_EQ(page->FirstNameEdit->Text(), QByteArray("Kim"));
    EXPECT_EQ(page->CountryCombo->count(), 2);
    EXPECT_EQ(page->CountryCombo->Text(), QByteArray("Austria"));
    EXPECT_TRUE(page->SaveSettings->isChecked());

    // Neither value is stored anywhere else, so both would be lost if mode 2 loaded the kept
    // record again.
    page->FirstNameEdit->SetText("Typed");
    User().UserId = "kept now";
    Enter(2);
    EXPECT_EQ(page->FirstNameEdit->Text(), QByteArray("Typed"));
    EXPECT_EQ(User().UserId, QByteArray("kept now"));
}

// The customer logged in during the run (the account's address is in the record) and goes on
// with a disc order: nothing kept on this computer, the page starts from the account's address,
// without offering to keep it. An address kept here wins.
TEST_F(DeliveryPageTest, ADiscOrderAfterALoginStartsFromTheAccountsAddress)
{
    // Nothing is saved in the configuration yet, so the account's address in the user record is
    // the only source.
    Workflow->Order.OnlineOrder = false;
    User().Addresses.resize(1);
    TWOCUserAddress& account = User().Addresses[0];
    account.FirstName = "Anna";
    account.LastName = "Berg";
    account.Street = "Lindenweg 12";
    account.ZipCode = "50667";
    account.City = "Koeln";
    account.Country = "Germany";
    account.EMail = "anna.berg@example.com";
    Enter();
    EXPECT_EQ(page->FirstNameEdit->Text(), QByteArray("Anna"));
    EXPECT_EQ(page->LastNameEdit->Text(), QByteArray("Berg"));
    EXPECT_EQ(page->StreetEdit->Text(), QByteArray("Lindenweg 12"));
    EXPECT_EQ(page->ZipEdit->Text(), QByteArray("50667"));
    EXPECT_EQ(page->CityEdit->Text(), QByteArray("Koeln"));
    EXPECT_EQ(page->CountryCombo->Text(), QByteArray("Germany"));
    EXPECT_EQ(page->EmailEdit->Text(), QByteArray("anna.berg@example.com"));
    EXPECT_FALSE(page->SaveSettings->isChecked());
    // The account's address is enough for Next without any typing.
    EXPECT_TRUE(page->NextButton->isEnabled());

    TWOCUser kept;
    kept.SaveAddressLocally = true;
    kept.Addresses.resize(1);
    // Only the first name is kept here, yet it replaces Anna: the kept record goes before the
    // account's address.
    kept.Addresses[0].FirstName = "Kim";
    App.RegConfig->SaveUserData(kept);
    Enter();
    EXPECT_EQ(page->FirstNameEdit->Text(), QByteArray("Kim"));
    EXPECT_TRUE(page->SaveSettings->isChecked());
}

TEST_F(DeliveryPageTest, NextFollowsTheTypingAndWritesStreetCountryAndCode)
{
    Enter();
    EXPECT_FALSE(page->NextButton->isEnabled());
    Fill();
    EXPECT_TRUE(page->NextButton->isEnabled());
    page->HouseNoEdit->show();
    // Showing a box changes no text, so the button has to be brought up to date by hand. Text
    // changes do this by themselves, as the SetText calls around it show.
    page->UpdateNextButton();
    EXPECT_FALSE(page->NextButton->isEnabled()) << "an empty shown house number";
    // The blanks tell the joined street from its parts: Street is put together from the trimmed
    // texts as Main Street 12a, while StreetName and HouseNumber keep what was typed.
    page->StreetEdit->SetText("Main Street  ");
    page->HouseNoEdit->SetText(" 12a ");
    // The country typed in its edit in other letter case takes the list's code.
    page->CountryCombo->hide();
    page->CountryEdit->show();
    page->CountryEdit->SetText("AUSTRIA");
    ASSERT_TRUE(page->NextButton->isEnabled());
    page->NextButtonClick();
    const TWOCUserAddress& a = User().Addresses.at(0);
    EXPECT_EQ(a.Street, QByteArray("Main Street 12a"));
    EXPECT_EQ(a.StreetName, QByteArray("Main Street  "));
    EXPECT_EQ(a.HouseNumber, QByteArray(" 12a "));
    EXPECT_EQ(a.Country, QByteArray("AUSTRIA"));
    EXPECT_EQ(a.CountryIsoCode, QByteArray("AT"));
    // Spain is not in the list, so the program's own code LU is written, and the AT of the first
    // click must not remain.
    page->CountryEdit->SetText("Spain");
    page->NextButtonClick();
    EXPECT_EQ(User().Addresses.at(0).CountryIsoCode, QByteArray("LU"));
}

TEST_F(DeliveryPageTest, RefusedTermsStopNextAfterTheAddressWasKeptRefusedPrivacyBeforeAnything)
{
    // Set before the page is entered, since entry decides whether the terms box is shown.
    Set("show_terms_at_delivery_info_at_cdburn", "1");
    Workflow->Order.OnlineOrder = false;
    Enter();
    ASSERT_TRUE(page->SellingTermsCheckBox->isVisible());
    Fill();
    // With this box ticked, Next stores the address before it comes to the terms, so the
    // customer's typing is kept although the order does not go on.
    page->SaveSettings->setChecked(true);
    page->NextButtonClick();
    EXPECT_EQ(page->TermsErrorLabel->WideCaption(), QString::fromLatin1(kDeliveryTermsText));
    EXPECT_TRUE(Actions.isEmpty());
    TWOCUser stored;
    App.RegConfig->LoadUserData(stored);
    ASSERT_FALSE(stored.Addresses.empty());
    EXPECT_EQ(stored.Addresses[0].LastName, QByteArray("Lee"));

    // Now both boxes are shown and unticked. The privacy text appears, so that check comes first,
    // and the record still holds Lee from the first click and not Changed.
    page->PrivacyCheckBox->show();
    page->LastNameEdit->SetText("Changed");
    page->NextButtonClick();
    EXPECT_EQ(page->TermsErrorLabel->WideCaption(), QString::fromLatin1(kDeliveryPrivacyText));
    EXPECT_EQ(User().Addresses.at(0).LastName, QByteArray("Lee")) << "nothing written before the privacy check";
}

TEST_F(DeliveryPageTest, EachRouteOfNextReachesItsStarter)
{
    struct Case {
        const char* what;
        bool dummy, online, feature;
        QStringList actions;
        QStringList calls;
    };
    // The dummy account calls the order interface directly and starts no action; the other two
    // start an action and leave the interface alone. The CD case has the feature switched on to
    // show that it counts for online orders only.
    const Case cases[] = {
        {"CD order", false, false, true, {QStringLiteral("16")}, {}},
        {"online with alternative account data", false, true, true, {QStringLiteral("14:AfterLogin")}, {}},
        {"dummy account", true, true, true, {}, {QStringLiteral("UserLogin")}},
    };
    App.RegConfig->WriteElement("clientid", "client-7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actions.clear();
        Orders->Calls.clear();
        // Settings, features and the kind of order are set before the page is entered and Next is
        // pressed, so both see the same case.
        Set("login_with_dummyaccount", c.dummy ? "1" : "0");
        Orders->Features.AlternativeLoginName = c.feature;
        Workflow->Order.OnlineOrder = c.online;
        // Emptied so that values found after Next were written in this round.
        Workflow->Order.AccountAltData = {};
        Enter();
        Fill();
        page->EmailEdit->SetText("ann@example.com");
        page->NextButtonClick();
        EXPECT_EQ(Actions, c.actions);
        EXPECT_EQ(Orders->Calls, c.calls);
        // The typed e-mail serves as the login name.
        if (c.dummy) {
            EXPECT_EQ(Orders->LoginAtLogin, QByteArray("ann@example.com"));
        }
        if (c.online && !c.dummy) {
            // The client id from the configuration becomes the GUID of the alternative account
            // data.
            EXPECT_EQ(Workflow->Order.AccountAltData.GUID, QByteArray("client-7"));
            EXPECT_EQ(Workflow->Order.AccountAltData.EMailAddress, QByteArray("ann@example.com"));
        }
    }
}

TEST_F(DeliveryPageTest, AnOrderMessageShowsInTheLabelInsteadOfABox)
{
    Enter();
    // Lives on the stack and is passed as a plain pointer. That works because Send returns the
    // handler's answer, so the message is done before params goes.
    TErrorMsgParams params;
    params.Text = "The server refused.";
    // The answer 1 tells the sender that the page has dealt with the message; no dialog may be
    // asked as well.
    EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, 4, reinterpret_cast<intptr_t>(&params)), 1);
    EXPECT_EQ(page->TermsErrorLabel->WideCaption(), QStringLiteral("The server refused."));
    EXPECT_TRUE(page->TermsErrorLabel->isVisible());
    EXPECT_TRUE(Asked.empty());
}

} // namespace
} // namespace woc::test
