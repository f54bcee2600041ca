/*
 * Drives the login page and the forgotten-password page through the messages and button handlers
 * the program uses, and checks what the customer sees and what leaves the page. Outgoing work is
 * read from the fixture's records: Orders->Calls for server requests, Actions for page changes and
 * Opened for addresses given to the shell. The pages take their contents from the shared user data
 * and settings, so a test sets those first, then sends the refresh message, then types and clicks.
 * Since the records and settings last for a whole test, loops clear or reset them on each pass.
 */
#include "ui/pages/login_pages.h"

#include "ui/shell/dialog_form.h"

#include "app/core/modal_dialogs.h"
#include "app/core/update_controller.h"
#include "app/core/woc_user.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "order_road_fixture.h"

namespace woc::test {
namespace {

TEST(ForgotPasswordStep, TheAddressSettingDecidesBetweenServerShellAndError)
{
    using K = TForgotPasswordStep;
    const struct {
        const char* url;
        const char* box;
        bool separateLogin;
        K::TKind kind;
        const char* opened;
    } cases[] = {
        {"", "ann@example.com", false, K::fpAskServer, ""},
        {"", "not an address", false, K::fpError, ""},
        // A separate login name need not look like an address.
        {"", "ann_login", true, K::fpAskServer, ""},
        {"https://lab.example/pw", "not an address", false, K::fpOpenUrl, "https://lab.example/pw"},
        {"https://lab.example/pw?m=[EM]&again=[EM]", "ann.lee@x.de", false, K::fpOpenUrl,
         "https://lab.example/pw?m=ann.lee%40x.de&again=ann.lee%40x.de"},
        {"https://lab.example/pw?m=[EM]", "nobody", false, K::fpError, ""},
        {"https://lab.example/pw?m=[EM]", "", true, K::fpError, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " / " + c.box);
        const TForgotPasswordStep step = ForgotPasswordStep(QString::fromUtf8(c.url), QString::fromUtf8(c.box), c.separateLogin);
        EXPECT_EQ(step.Kind, c.kind);
        // Url is compared for each kind, so it must stay empty whenever nothing is to be opened.
        EXPECT_EQ(step.Url, QString::fromUtf8(c.opened));
    }
}

class LoginPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // The page is built on the base fixture's App and gets its created message once, before
        // any test body runs. Entering the page is a separate refresh message, which a test sends
        // through Enter() after it has prepared the user data.
        page = std::make_unique<TFrameLogin>(App);
        Send(page.get(), kPageCreatedMessage);
    }
    void Enter() { Send(page.get(), kPageRefreshMessage); }

    // As a member of the derived fixture the page is destroyed before the members of
    // OrderRoadTest.
    std::unique_ptr<TFrameLogin> page;
};

TEST_F(LoginPageTest, SavedCredentialsFillTheBoxesOnlyWhenKept)
{
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        // Emptied on each pass, because the first one fills both boxes and its text would
        // otherwise still stand there when AutoLogin is off. The second pass therefore shows that
        // a refresh fills nothing in, not that it wipes what was typed.
        page->EMailEdit->clear();
        page->PasswordEdit->clear();
        User().Login = "ann@example.com";
        User().Password = "secret";
        User().AutoLogin = kept;
        Enter();
        EXPECT_EQ(page->EMailEdit->Text(), kept ? QByteArray("ann@example.com") : QByteArray());
        EXPECT_EQ(page->PasswordEdit->Text(), kept ? QByteArray("secret") : QByteArray());
        EXPECT_EQ(page->AutoLoginCheckbox->isChecked(), kept);
        EXPECT_TRUE(page->LoginErrorLabel->isHidden());
    }
}

TEST_F(LoginPageTest, ALoginWithAnotherAddressDropsTheStoredSeparateAddressFirst)
{
    const struct {
        const char* typed;
        bool separateAtLogin;
    } cases[] = {{"ann@example.com", true}, {"bob@example.com", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset on each pass, since the click itself writes the typed address into User().Login
        // and the next comparison needs the old one.
        User().Login = "ann@example.com";
        User().SeparateShippingAddress = true;
        Orders->Calls.clear();
        page->EMailEdit->SetText(c.typed);
        page->PasswordEdit->SetText("pw");
        page->LoginButtonClick();
        ASSERT_EQ(Orders->Calls, QStringList{"UserLogin"});
        EXPECT_EQ(Orders->SeparateAddressAtLogin, c.separateAtLogin);
        EXPECT_EQ(Orders->LoginAtLogin, QByteArray(c.typed));
    }
}

// The login on the way to an order is the update's: it refuses while the editor holds an article
// and clears the last error before it logs in.
class TUpdateLoginSpy : public IUpdateController {
public:
    // The other overrides do nothing or give a fixed answer, so a click that takes any other way
    // leaves this at 0.
    int UpdateLogins = 0;
    void StartUpdate(uint8_t, bool) override {}
    void StartPriceListUpdate(QPointer<QWidget>) override {}
    void StartPriceUpdateRun() override {}
    void LoginAndUpdate() override { ++UpdateLogins; }
    void UpdateDone(bool, bool) override {}
    bool CanPlaceOrder() override { return true; }
    bool IsRunning() const override { return false; }
    int GetCustomUpdateAtStartupMode() const override { return -1; }
};

TEST_F(LoginPageTest, TheLoginButtonLogsInThroughTheUpdatesLogin)
{
    TUpdateLoginSpy update;
    // The getter is installed through a free function and holds a reference to a local object. It
    // has to be taken out again before this test ends, or a later test would reach a destroyed
    // controller; no fatal assertion stands in between that could skip the reset.
    SetUpdateControllerGetter([&update]() -> IUpdateController* { return &update; });
    page->EMailEdit->SetText("ann@example.com");
    page->PasswordEdit->SetText("pw");
    page->LoginButtonClick();
    SetUpdateControllerGetter({});
    EXPECT_EQ(update.UpdateLogins, 1);
    EXPECT_TRUE(Orders->Calls.isEmpty()) << "the update's login starts the user login itself";
    // The typed login must reach the user data even though the page does not call UserLogin,
    // because the update's login is not given any credentials as arguments.
    EXPECT_EQ(User().Login, QByteArray("ann@example.com"));
}

TEST_F(LoginPageTest, EmptyBoxesShowTheirErrorAndStartNothing)
{
    const struct {
        const char* email;
        const char* password;
        QString error;
    } cases[] = {
        {"", "pw", QString::fromUtf8(GetErrorCodeText(113))},
        {"ann@example.com", "", QString::fromLatin1(kNoPasswordText)},
    };
    for (const auto& c : cases) {
        page->EMailEdit->SetText(c.email);
        page->PasswordEdit->SetText(c.password);
        page->LoginButtonClick();
        EXPECT_FALSE(page->LoginErrorLabel->isHidden());
        // The label is not hidden between the two cases, so it is the text that proves the second
        // error replaced the first.
        EXPECT_EQ(page->LoginErrorLabel->WideCaption(), c.error);
    }
    // Checked once after the loop: the list is not cleared in between, so it covers both clicks.
    EXPECT_TRUE(Orders->Calls.isEmpty());
}

TEST_F(LoginPageTest, TheServersRefusalIsLeftToTheMessageBoxOtherErrorsShowInline)
{
    TErrorMsgParams params;
    params.Text = "Wrong password";
    // The result tells the sender who shows the error: 0 leaves it to the message box, 1 means the
    // page has put it in its own label. The parameters travel as a pointer in an integer. The
    // refusal comes first, while the label is still hidden, so that an unwanted inline text would
    // be noticed.
    EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, kErrorServerRefused, reinterpret_cast<intptr_t>(&params)), 0);
    EXPECT_TRUE(page->LoginErrorLabel->isHidden());
    EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, 111, reinterpret_cast<intptr_t>(&params)), 1);
    EXPECT_FALSE(page->LoginErrorLabel->isHidden());
    EXPECT_EQ(page->LoginErrorLabel->WideCaption(), QStringLiteral("Wrong password"));
}

// A lab that cannot be reached at login: the order workflow asks Abort or Retry; the question
// is the message box's, not a line in the page (where nobody can answer it).
TEST_F(LoginPageTest, AnUnreachableLabsRetryQuestionIsLeftToTheMessageBox)
{
    struct Case {
        std::vector<TAppMsgDlgBtn> buttons;
        intptr_t result;
    };
    // The error number is the same in each case; the buttons decide. Retry among them, first or
    // second, makes it a question and gives 0. A lone OK or no buttons at all is a plain notice
    // and gives 1.
    const Case cases[] = {
        {{TAppMsgDlgBtn::bAbort, TAppMsgDlgBtn::bRetry}, 0},
        {{TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}, 0},
        {{TAppMsgDlgBtn::bOK}, 1},
        {{}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.size());
        // Hidden again before each message, so the check at the end of the pass sees only what
        // this message did.
        page->LoginErrorLabel->hide();
        TErrorMsgParams params;
        params.Text = "The lab's server cannot be reached.";
        params.Buttons = c.buttons;
        EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, kErrorCommunication, reinterpret_cast<intptr_t>(&params)),
                  c.result);
        EXPECT_EQ(page->LoginErrorLabel->isHidden(), c.result == 0);
    }
}

TEST_F(LoginPageTest, ForgotPasswordAsksTheQuestionOnlyWhenTheProtocolKeepsOne)
{
    for (const bool question : {true, false}) {
        SCOPED_TRACE(question);
        Orders->Features.SecurityQuestion = question;
        Orders->Calls.clear();
        Actions.clear();
        page->EMailEdit->SetText("ann@example.com");
        page->ForgotButtonClick();
        // The typed address is stored in the user data on either way, and that is where the
        // forgotten-password page takes it from.
        EXPECT_EQ(User().EMailAddress, QByteArray("ann@example.com"));
        EXPECT_EQ(Orders->Calls, question ? QStringList{"SecurityQuestion"} : QStringList{});
        EXPECT_EQ(Actions, question ? QStringList{} : QStringList{"27:open"});
    }
    // Set only after the loop: with a url in place, the valid address used there would be opened
    // in the shell instead of asking the server or changing the page. The bad address is tried
    // first, so Opened must still be empty before the good one adds its single entry.
    Set("passwordforgottenurl", "https://lab.example/pw?m=[EM]");
    page->EMailEdit->SetText("bad");
    page->ForgotButtonClick();
    EXPECT_EQ(page->LoginErrorLabel->WideCaption(), QString::fromLatin1(kInvalidEmailText));
    EXPECT_TRUE(Opened.isEmpty());
    page->EMailEdit->SetText("ann@x.de");
    page->ForgotButtonClick();
    EXPECT_EQ(Opened, QStringList{"https://lab.example/pw?m=ann%40x.de"});
}

class ForgotPasswordPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // The user data is filled in after the page is built, so the question a test finds in the
        // label must have come with the refresh message and not from the constructor.
        page = std::make_unique<TForgotPwdFrame>(App);
        User().EMailAddress = "ann@example.com";
        User().SecurityQuestion = "First pet?";
    }
    std::unique_ptr<TForgotPwdFrame> page;
};

TEST_F(ForgotPasswordPageTest, TheQuestionPageNeedsAnAnswerBeforeThePasswordIsRequested)
{
    Orders->Features.SecurityQuestion = true;
    Send(page.get(), kPageRefreshMessage);
    EXPECT_FALSE(page->MainContent->isHidden());
    EXPECT_TRUE(page->NoSecurityQuestionPage->isHidden());
    EXPECT_EQ(page->QuestionLabel->WideCaption(), QStringLiteral("First pet?"));
    // The first OK has no answer yet: it must show the error and send nothing. The second, after
    // typing, must also take the old error away. The recorded request is the address, a slash and
    // the answer.
    page->OKActionExecute();
    EXPECT_EQ(page->ErrorLabel->WideCaption(), QString::fromLatin1(kNoSecurityAnswerText));
    EXPECT_TRUE(Orders->Calls.isEmpty());
    page->AnswerEdit->SetText("Rex");
    page->OKActionExecute();
    EXPECT_TRUE(page->ErrorLabel->isHidden());
    EXPECT_EQ(Orders->Calls, QStringList{"NewPassword:ann@example.com/Rex"});
}

TEST_F(ForgotPasswordPageTest, WithoutAQuestionASeparateLoginTypesACheckedAddress)
{
    Orders->Features.SecurityQuestion = true;
    // The protocol offers a question here, but the setting switches it off, and one refusal is
    // enough to bring up the page without a question.
    Set("password_retrieval_with_security_question", "0");
    Set("use_separate_login_name", "1");
    Send(page.get(), kPageRefreshMessage);
    EXPECT_TRUE(page->MainContent->isHidden());
    ASSERT_FALSE(page->EmailAddressEdit->isHidden());
    page->EmailAddressEdit->SetText("no address");
    page->OKActionExecute();
    EXPECT_FALSE(page->EmailCheckErrorLabel->isHidden());
    EXPECT_TRUE(Orders->Calls.isEmpty());
    page->EmailAddressEdit->SetText("bob@example.com");
    page->OKActionExecute();
    EXPECT_EQ(Orders->Calls, QStringList{"NewPassword:bob@example.com/"});
}

TEST_F(ForgotPasswordPageTest, WithoutAQuestionAnUnknownAddressIsTypedAndAKnownOneShown)
{
    struct TCase {
        const char* Name;
        bool SeparateLogin;
        const char* Known;
        bool Typed; // the address box shows instead of the address
    } cases[] = {
        {"known address", false, "ann@example.com", false},
        {"no address yet", false, "", true},
        {"blank address", false, "  ", true},
        {"separate login", true, "ann@example.com", true},
    };
    Set("password_retrieval_with_security_question", "0");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Orders->Calls.clear();
        Set("use_separate_login_name", c.SeparateLogin ? "1" : "0");
        // Set again on each pass and before the refresh, which decides from it whether the box or
        // the label is shown.
        User().EMailAddress = c.Known;
        Send(page.get(), kPageRefreshMessage);
        ASSERT_FALSE(page->NoSecurityQuestionPage->isHidden());
        EXPECT_EQ(page->EmailAddressEdit->isHidden(), !c.Typed);
        EXPECT_EQ(page->NoQuestionEmailLabel->isHidden(), c.Typed);
        if (!c.Typed) {
            EXPECT_EQ(page->NoQuestionEmailLabel->WideCaption(), QString::fromLatin1(c.Known));
            page->OKActionExecute();
            EXPECT_EQ(Orders->Calls, QStringList{QStringLiteral("NewPassword:") + QString::fromLatin1(c.Known) + "/"});
            // A known address is sent by a single click, so the typing steps below do not apply to
            // this case.
            continue;
        }
        // A typed address must be an address before anything is sent.
        page->EmailAddressEdit->SetText("");
        // The empty box must be turned down even in the separate login case, where a stored
        // address exists: the page may not quietly fall back on it.
        page->OKActionExecute();
        EXPECT_FALSE(page->EmailCheckErrorLabel->isHidden());
        EXPECT_TRUE(Orders->Calls.isEmpty());
        page->EmailAddressEdit->SetText("bob@example.com");
        page->OKActionExecute();
        EXPECT_TRUE(page->EmailCheckErrorLabel->isHidden());
        EXPECT_EQ(Orders->Calls, QStringList{"NewPassword:bob@example.com/"});
    }
}

// Shown in its dialog as the main window shows it, the page puts the cursor where the customer
// types first: the answer to the question, or the address when it has to be typed.
TEST_F(ForgotPasswordPageTest, InItsDialogTheCursorStandsWhereTheCustomerTypesFirst)
{
    struct TCase {
        const char* Name;
        bool Question;
    } cases[] = {{"question", true}, {"typed address", false}};
    // The protocol side stays on for both cases, so the setting alone chooses between the question
    // and the typed address.
    Orders->Features.SecurityQuestion = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Set("password_retrieval_with_security_question", c.Question ? "1" : "0");
        User().EMailAddress = c.Question ? "ann@example.com" : "";
        // A new frame for each case, built after the settings and the user data are in place,
        // because it is handed to the dialog below instead of being refreshed by the test.
        auto* frame = new TForgotPwdFrame(App);
        const QWidget* wanted = c.Question ? static_cast<QWidget*>(frame->AnswerEdit)
                                           : static_cast<QWidget*>(frame->EmailAddressEdit);
        // Starts as false, so the check at the end also fails if the dialog never appears or the
        // callback never runs.
        bool focused = false;
        QString focusedName;
        // Must be registered before the dialog is shown, since the showing call returns only once
        // the dialog has closed. The references to the local variables stay valid for the same
        // reason.
        OnNextModal([&](QWidget* dialog) {
            // After what the dialog's showing posted, as the customer comes to type.
            QTimer::singleShot(0, dialog, [&, dialog] {
                // focusWidget() names the child that holds the focus within its window even if the
                // window itself is not active, so the result does not depend on the desktop.
                focused = dialog->focusWidget() == wanted;
                focusedName = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
                // Ends the modal loop; without it the showing call would not return and the test
                // would hang.
                static_cast<QDialog*>(dialog)->reject();
            });
        });
        ShowFrameInDialog([] { return new TDialogForm; }, [frame](QWidget*) { return frame; }, true, 2, false);
        EXPECT_TRUE(focused) << focusedName.toStdString();
    }
}

} // namespace
} // namespace woc::test
