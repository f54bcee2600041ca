/*
 * Checks registration on two levels: the free functions that build texts and check a
 * TRegistrationInput without any window, and the whole TFrameRegister page. For the page, the
 * fixture's SetUp provides the countries before it builds and shows the page, Fill types a set of
 * entries that passes, and a test then changes some boxes and calls RegOKButtonClick. The outcome
 * is read back from the error label, from the user record behind User() or from the messages
 * collected in Asked.
 */
#include "ui/pages/register_page.h"

#include "app/core/woc_user.h"
#include "app/order/input_validation.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/xml/xml_dom.h"
#include "order_road_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

namespace woc::test {
namespace {

// The parsed document is gone when this returns, while the tests go on using the list, so the list
// must not point into the document.
std::unique_ptr<TValidatableFieldsList> Rules(const char* xml)
{
    const auto document = TXMLDocument::Parse(QByteArray(xml));
    return ReadValidationRules(*document);
}

TEST(RegistrationTexts, MissingFieldsAreJoinedByCommasAndAFinalAnd)
{
    // No missing field gives an empty text, which compares equal to QString(). Two names are
    // joined by "and" alone; the comma first appears with three.
    EXPECT_EQ(MissingFieldsMessage({}), QString());
    EXPECT_EQ(MissingFieldsMessage({"City"}), QStringLiteral("Please provide the following information: City."));
    EXPECT_EQ(MissingFieldsMessage({"First name", "Last name"}),
              QStringLiteral("Please provide the following information: First name and Last name."));
    EXPECT_EQ(MissingFieldsMessage({"First name", "Last name", "City"}),
              QStringLiteral("Please provide the following information: First name, Last name and City."));
}

// The street name loses its trailing blanks but keeps leading ones, the house number comes out
// without blanks on either side, and one blank joins them: "Main Street  " and " 12a " give "Main
// Street 12a".
TEST(RegistrationTexts, TheStreetLineTrimsOnlyWhereTheTwoPartsMeet)
{
    EXPECT_EQ(ComposeStreet("Main Street  ", " 12a "), QByteArray("Main Street 12a"));
    EXPECT_EQ(ComposeStreet("  Main Street", "12"), QByteArray("  Main Street 12"));
}

TEST(RegistrationChecks, TheFirstFailingCheckInOrderGivesTheMessage)
{
    const auto account = Rules("<rules><loginname regexp='^[a-z]+$' error_message='login rule'/>"
                               "<password minlength='8' error_message='password rule'/></rules>");
    const auto withEmailRule = Rules("<rules><email regexp='@lab$' error_message='email rule'/></rules>");
    const auto country = Rules("<rules><zip minlength='5' error_message='zip rule'/></rules>");
    const QString invalidEmail = QString::fromUtf8(GetErrorCodeText(113));
    const QString invalidLogin = QString::fromUtf8(GetErrorCodeText(221));

    TRegistrationInput good;
    // The defaults sit on the limits: the zip code has exactly the 5 characters of the country's
    // rule, and the password has the 8 of the account's rule.
    good.Zip = "12345";
    good.Street = "Main Street 1";
    good.Email = good.EmailConfirm = "ann@example.com";
    good.Password = good.PasswordConfirm = "secret12";
    // Used where no account rules are given: "12345" is one character short and the 6 shows up in
    // the message. With account rules, "short" gets the rule's own message instead.
    good.MinPasswordLength = 6;

    // A null account means that there are no account rules; an empty message means that the input
    // passes.
    struct Case {
        const char* what;
        std::function<void(TRegistrationInput&)> change;
        const TValidatableFieldsList* account;
        QString message;
    };
    // Most cases break one thing, so the message names the check that fired. The second breaks
    // two, a zip code of "12" and a password of "x", and expects the zip message because that
    // check runs first. Where a password is meant to be too short, both password boxes are changed
    // alike, so that a mismatch cannot be the cause.
    const Case cases[] = {
        {"all fine", [](TRegistrationInput&) {}, nullptr, {}},
        {"zip rule of the country first", [](TRegistrationInput& i) { i.Zip = "12"; i.Password = "x"; }, nullptr,
         "zip rule"},
        {"a hidden zip box is not checked", [](TRegistrationInput& i) { i.Zip = "12"; i.ZipShown = false; }, nullptr, {}},
        {"short password without account rules",
         [](TRegistrationInput& i) { i.Password = i.PasswordConfirm = "12345"; }, nullptr,
         "The password must be at least 6 characters long."},
        {"bracket in the address before the pattern", [](TRegistrationInput& i) { i.Email = i.EmailConfirm = "a(b"; },
         nullptr, invalidEmail},
        {"backslash in a separate login", [](TRegistrationInput& i) { i.SeparateLoginName = true; i.Login = "ann\\x"; },
         nullptr, invalidLogin},
        {"malformed address", [](TRegistrationInput& i) { i.Email = i.EmailConfirm = "ann"; }, nullptr, invalidEmail},
        {"login rule on the address", [](TRegistrationInput&) {}, account.get(), "login rule"},
        {"login rule on the separate login, then the password rule",
         [](TRegistrationInput& i) { i.SeparateLoginName = true; i.Login = "ann"; i.Password = i.PasswordConfirm = "short"; },
         account.get(), "password rule"},
        {"an e-mail rule replaces the pattern", [](TRegistrationInput& i) { i.Email = i.EmailConfirm = "ann@lab"; },
         withEmailRule.get(), {}},
        {"the e-mail rule's own message", [](TRegistrationInput&) {}, withEmailRule.get(), "email rule"},
        {"confirmation of the address differs in case",
         [](TRegistrationInput& i) { i.EmailConfirmShown = true; i.EmailConfirm = "Ann@example.com"; }, nullptr,
         kEmailConfirmMismatchText},
        {"password confirmation differs in case", [](TRegistrationInput& i) { i.PasswordConfirm = "Secret12"; }, nullptr,
         kPasswordMismatchText},
        {"privacy shown but not ticked", [](TRegistrationInput& i) { i.PrivacyShown = true; }, nullptr,
         kPrivacyNotConfirmedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy; working on the shared defaults would carry one case's
        // change into the next.
        TRegistrationInput input = good;
        c.change(input);
        EXPECT_EQ(CheckRegistrationInput(input, country.get(), c.account), c.message);
    }
}

// Drives a real page inside the surroundings that OrderRoadTest sets up.
class RegisterPageTest : public OrderRoadTest {
protected:
    // The country list and the preset "AT" are in place before the page is built and gets its two
    // messages, refresh first and created second.
    void SetUp() override
    {
        Workflow->Countries = {{"Germany", "DE"}, {"Austria", "AT"}};
        App.CountryISO = "AT";
        page = std::make_unique<TFrameRegister>(App);
        page->resize(960, 640);
        Send(page.get(), kPageRefreshMessage);
        Send(page.get(), kPageCreatedMessage);
        page->show();
    }
    // Leaves the house number and the country alone. The street ends in two blanks so that a test
    // can tell the typed text from the composed street line.
    void Fill()
    {
        page->RegFirstNameEdit->SetText("Ann");
        page->RegLastNameEdit->SetText("Lee");
        page->RegStreetEdit->SetText("Main Street  ");
        page->RegZipEdit->SetText("1010");
        page->RegCityEdit->SetText("Vienna");
        page->RegEMailEdit->SetText("ann@example.com");
        page->RegPasswordEdit->SetText("pw");
        page->RegConfirmEdit->SetText("pw");
    }
    // As a member of the derived class, the page is destroyed before the members of OrderRoadTest.
    std::unique_ptr<TFrameRegister> page;
};

TEST_F(RegisterPageTest, MissingNamesAreReportedInListOrderAndTheFirstTakesTheFocus)
{
    Fill();
    page->RegFirstNameEdit->clear();
    page->RegLastNameEdit->clear();
    page->RegOKButtonClick();
    EXPECT_EQ(page->RegErrorLabel->WideCaption(),
              QStringLiteral("Please provide the following information: First name and Last name."));
    // Focus goes to the first box of the list that is empty, not to the last one checked.
    EXPECT_EQ(page->focusWidget(), page->RegFirstNameEdit);
    page->RegCityEdit->clear();
    page->RegOKButtonClick();
    EXPECT_EQ(page->RegErrorLabel->WideCaption(),
              QStringLiteral("Please provide the following information: First name, Last name and City."));
    // Texts are not trimmed: blanks count as typed.
    page->RegFirstNameEdit->SetText(" ");
    // One blank in each of the three boxes is enough to make the error label disappear.
    page->RegLastNameEdit->SetText(" ");
    page->RegCityEdit->SetText(" ");
    page->RegOKButtonClick();
    EXPECT_TRUE(page->RegErrorLabel->isHidden()) << page->RegErrorLabel->WideCaption().toStdString();
}

TEST_F(RegisterPageTest, NextFillsTheRecordAndStartsTheRegistration)
{
    // Set beforehand, so that finding it false later proves that the click cleared it.
    User().AutoLogin = true;
    Fill();
    page->RegHouseNoEdit->show();
    page->RegHouseNoEdit->SetText(" 12a ");
    // Differs from the preset "AT", so the "DE" expected below can only come from this choice.
    page->RegCountryCombo->setCurrentIndex(page->RegCountryCombo->findText("Germany"));
    page->RegOKButtonClick();
    EXPECT_TRUE(page->RegErrorLabel->isHidden()) << page->RegErrorLabel->WideCaption().toStdString();
    const TWOCUser& user = User();
    EXPECT_EQ(user.Login, QByteArray("ann@example.com"));
    EXPECT_FALSE(user.AutoLogin);
    // Stops the test here if the count is wrong, since the lines below index into the list. Street
    // holds the composed line, while StreetName and HouseNumber keep their blanks as typed.
    ASSERT_EQ(user.Addresses.size(), 2u);
    EXPECT_EQ(user.Addresses[0].Street, QByteArray("Main Street 12a"));
    EXPECT_EQ(user.Addresses[0].StreetName, QByteArray("Main Street  "));
    EXPECT_EQ(user.Addresses[0].HouseNumber, QByteArray(" 12a "));
    EXPECT_EQ(user.Addresses[0].CountryIsoCode, QByteArray("DE"));
    // Without a security question from the protocol the page hides question and answer.
    EXPECT_TRUE(page->RegQuestionEdit->isHidden());
    EXPECT_TRUE(user.SecurityQuestion.isEmpty());
}

// Each refused paste by key or menu adds one entry to Asked: two after the key presses, three
// after the menu.
TEST_F(RegisterPageTest, PasteIntoThePasswordConfirmationIsRefusedByEveryRoad)
{
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    page->RegConfirmEdit->SetText("typed");
    page->RegConfirmEdit->setFocus();
    QTest::keyClick(page->RegConfirmEdit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(page->RegConfirmEdit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(page->RegConfirmEdit->Text(), QByteArray("typed"));
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[0].Text, QString::fromLatin1(kPasswordPasteText));

    // The context menu's paste goes the same way.
    QTimer::singleShot(0, [] {
        // The expectations follow sendEvent directly, so this has to run while sendEvent is still
        // busy with the open menu. That is why the timer is set before the event is sent.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // An action's text may carry its shortcut after a tab, so only the part before the tab
            // is compared, with QLineEdit's own translation of the entry.
            for (QAction* action : menu->actions())
                if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste"))
                    action->trigger();
            // Ends the menu, so that sendEvent can return.
            menu->close();
        }
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), page->RegConfirmEdit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(page->RegConfirmEdit, &menuEvent);
    EXPECT_EQ(page->RegConfirmEdit->Text(), QByteArray("typed"));
    EXPECT_EQ(Asked.size(), 3u);

    // The selection is a clipboard of its own, pasted by the middle button on X11. Its text
    // differs from the one above, so a failure would show which of the two got in.
    QApplication::clipboard()->setText(QStringLiteral("selected"), QClipboard::Selection);
    QTest::mouseClick(page->RegConfirmEdit, Qt::MiddleButton);
    EXPECT_EQ(page->RegConfirmEdit->Text(), QByteArray("typed"));
    EXPECT_FALSE(page->RegConfirmEdit->acceptDrops());
}

} // namespace
} // namespace woc::test
