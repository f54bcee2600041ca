/*
 * Runs the login page and the forgotten-password frame, both working on the one TWOCUser inside
 * the order workflow. The login page fills its boxes from that user when it is refreshed, writes
 * them back on login and lets the workflow save them and talk to the server. The password frame
 * takes the address from the same user, so the address has to be stored there before the frame is
 * refreshed. Failures come back as kAppMessageDlgMessage, and each frame answers through Result
 * whether it showed the text itself. Without a workflow the pages still open, but the requests
 * that need one are skipped.
 */
#include "ui/pages/login_pages.h"

#include "app/core/action_table.h"
#include "app/core/app_utils.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "app/core/woc_user.h"
#include "app/core/xnf_viewer_port.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "app/order/price_list_types.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/ui/url_opener.h"
#include "ui/shell/shell_styles.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

#include <memory>

namespace woc {

namespace {

constexpr int kErrorInvalidEmail = 113;
// Placeholder in the passwordforgottenurl setting; ForgotPasswordStep puts the typed address in
// its place.
constexpr char kEmailMacro[] = "[EM]";
constexpr char kForgotPasswordHelpTopic[] = "6";
constexpr uint8_t kHideProgress = 1;

// Without an application the result is empty, which the callers treat like a setting that is not
// there.
QString TextSetting(const TWOCApp* app, const char* name)
{
    return app ? Utf8ToWide(app->GetSettingDef(name, {})) : QString();
}

// A missing application or order interface gives a default-constructed feature set, so callers can
// read a feature without checking pointers first.
TProtocolFeatures Features(const TWOCApp* app)
{
    return app && app->OrderInterface ? app->OrderInterface->GetProtocolFeatures() : TProtocolFeatures{};
}

// Does nothing without an application, which spares the button handlers their own check.
void RunAction(TWOCApp* app, int32_t action, const QString& arguments = {})
{
    if (app)
        app->ExecuteAction(action, arguments);
}

TECEdit* MakeEdit(QWidget* parent, const char* name, const QRect& r)
{
    auto* edit = new TECEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetStyle("Standard");
    SetBounds(edit, r);
    return edit;
}

// Starts hidden; the error paths set the text first and then show the label.
TECLabel* MakeErrorLabel(QWidget* parent, const char* name, const QRect& r)
{
    TECLabel* label = MakeLabel(parent, name, "Error", {}, r);
    label->WordWrap = true;
    label->hide();
    return label;
}

QString ErrorText(int32_t code)
{
    return Utf8ToWide(GetErrorCodeText(code));
}

// The text the order workflow sends with message 1398.
QString MessageText(const TWOCMessage& message)
{
    // LParam holds a pointer to the sender's parameters, so it is read while the message is being
    // handled and not kept. When it is null, WParam is taken as an error code and its text is
    // looked up.
    const auto* params = reinterpret_cast<const TErrorMsgParams*>(message.LParam);
    return params ? Utf8ToWide(params->Text) : ErrorText(int32_t(message.WParam));
}

} // namespace

// Points into the workflow itself: the caller does not own the user and must not keep the pointer
// longer than the workflow lives.
TWOCUser* OrderUser(TOrderWorkflow* flow)
{
    return flow ? &flow->User : nullptr;
}

// Only decides and has no side effects; ForgotButtonClick acts on the answer. Without a URL the
// server is asked, a URL without the placeholder is opened as it stands whatever the box holds,
// and a URL with the placeholder needs a valid address.
TForgotPasswordStep ForgotPasswordStep(const QString& forgottenUrl, const QString& boxText, bool separateLoginName)
{
    const bool validEmail = IsValidEmail(WideToUtf8(boxText));
    if (forgottenUrl.isEmpty()) {
        // With separate login names the box may hold a name that is no email address, so its form
        // cannot be demanded here; the password frame then asks for the address.
        if (!separateLoginName && !validEmail)
            return {TForgotPasswordStep::fpError, {}};
        return {TForgotPasswordStep::fpAskServer, {}};
    }
    const QString macro = QString::fromLatin1(kEmailMacro);
    if (!forgottenUrl.contains(macro))
        return {TForgotPasswordStep::fpOpenUrl, forgottenUrl};
    if (!validEmail)
        return {TForgotPasswordStep::fpError, {}};
    QString url = forgottenUrl;
    // Percent-encoding keeps the address from changing the structure of the URL: "@" becomes "%40"
    // and "+" becomes "%2B". Every occurrence of the placeholder is replaced.
    url.replace(macro, QString::fromLatin1(QUrl::toPercentEncoding(boxText)));
    return {TForgotPasswordStep::fpOpenUrl, url};
}

// ---- The login page -----------------------------------------------------------------------------

TFrameLogin::TFrameLogin(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameLogin"));
    MarkAsFrame(this, QStringLiteral("TFrameLogin"));
    resize(800, 560);
    // Ended by hand further down, because the button refresh has to follow the end of the build.
    auto building = std::make_unique<TFormBuildGuard>(this);

    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    // Lets eventFilter() see the panel's resizes and keep the login box centred.
    BackgroundPanel->installEventFilter(this);

    constexpr int w = 440, h = 404, x = 24, fieldW = w - 2 * x;
    LoginContent = new TECPanel(BackgroundPanel);
    LoginContent->setObjectName(QStringLiteral("LoginContent"));
    LoginContent->SetStyle(PickStyle("panel", "LoginFrame", "PopupFrame"));
    SetBounds(LoginContent, QRect((width() - w) / 2, 40, w, h));

    HeaderButton = MakeButton(LoginContent, "HeaderButton", "HeaderDesc", "Login", QRect(12, 12, w - 24, 32), "Grey");
    // Serves as a heading, so it takes no clicks and no focus.
    HeaderButton->setEnabled(false);
    LoginHintLabel = MakeLabel(LoginContent, "LoginHintLabel", "PageHint", "Please log in with your user account.",
                               QRect(x, 56, fieldW, 20));
    EMailLabel = MakeLabel(LoginContent, "EMailLabel", "Standard", "Email address:", QRect(x, 88, fieldW, 20));
    EMailEdit = MakeEdit(LoginContent, "EMailEdit", QRect(x, 108, fieldW, 28));
    PasswordLabel = MakeLabel(LoginContent, "PasswordLabel", "Standard", "Password:", QRect(x, 144, fieldW, 20));
    PasswordEdit = MakeEdit(LoginContent, "PasswordEdit", QRect(x, 164, fieldW, 28));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    AutoLoginCheckbox = new TECCheckBox(LoginContent);
    AutoLoginCheckbox->setObjectName(QStringLiteral("AutoLoginCheckbox"));
    AutoLoginCheckbox->SetStyle("Standard");
    AutoLoginCheckbox->SetCaption("Save email address and password");
    SetBounds(AutoLoginCheckbox, QRect(x, 200, fieldW, 24));
    // Ends at y = 264, just above the button row at 268, so a message that wraps does not cover
    // the buttons.
    LoginErrorLabel = MakeErrorLabel(LoginContent, "LoginErrorLabel", QRect(x, 228, fieldW, 36));
    LoginButton = MakeButton(LoginContent, "LoginButton", "Green", "Login", QRect(w - x - 80, 268, 80, 32));
    LoginButton->SetDefault(true);
    ForgotButton = MakeButton(LoginContent, "ForgotButton", "Grey", "I forgot my password", QRect(x, 268, 180, 32));
    RegisterHintLabel = MakeLabel(LoginContent, "RegisterHintLabel", "PageHint", "New here? Create your user account.",
                                  QRect(x, 320, fieldW, 20));
    RegisterButton = MakeButton(LoginContent, "RegisterButton", "Grey", "Register for free", QRect(x, 348, 180, 32));
    LoginBackButton = MakeButton(LoginContent, "LoginBackButton", "Bottom_Blank", "Back",
                                 QRect(w - x - 88, 348, 88, 32), "Grey");

    // The lab's own words beside the login; hidden unless the stored layout shows the panel.
    XNFPanel = new TECPanel(BackgroundPanel);
    XNFPanel->setObjectName(QStringLiteral("XNFPanel"));
    XNFPanel->SetStyle(PickStyle("panel", "Standard", "Standard"));
    SetBounds(XNFPanel, QRect(0, 0, 10, 10));
    XNFViewer = MakeXNFViewer(XNFPanel);
    QWidget* viewer = XNFViewer->Widget();
    viewer->setObjectName(QStringLiteral("XNFViewer"));
    SetBounds(viewer, XNFPanel->rect());
    SetAlign(viewer, alClient);
    // The application is looked up at each click instead of being captured, so the viewer can be
    // set up before there is one.
    XNFViewer->SetNavigateHandler([this](const QByteArray& actionText) {
        if (TWOCApp* app = m_services.App())
            app->ExecuteActionTextA(actionText);
    });
    // Without an application the text is returned with its tags unexpanded.
    XNFViewer->SetTextHook([this](const QByteArray& text) {
        const TWOCApp* app = m_services.App();
        return app ? app->ExpandViewerText(text) : text;
    });
    XNFPanel->hide();

    LoginButton->OnClick = [this](QObject*) { LoginButtonClick(); };
    LoginBackButton->OnClick = [this](QObject*) { LoginBackButtonClick(); };
    RegisterButton->OnClick = [this](QObject*) { RegisterButtonClick(); };
    ForgotButton->OnClick = [this](QObject*) { ForgotButtonClick(); };
    // clicked() is sent for the user's clicks but not for setChecked(), so Enter() can set the box
    // without saving the login data again.
    connect(AutoLoginCheckbox, &QCheckBox::clicked, this, [this] { AutoLoginCheckboxClick(); });
    connect(EMailEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_validEmail = IsValidEmail(WideToUtf8(text)); });
    // Enter in either box logs in.
    connect(EMailEdit, &QLineEdit::returnPressed, this, [this] { LoginButtonClick(); });
    connect(PasswordEdit, &QLineEdit::returnPressed, this, [this] { LoginButtonClick(); });
    // The calls form a chain: each one starts at the widget the call before it placed, so their
    // order matters.
    setTabOrder(EMailEdit, PasswordEdit);
    setTabOrder(PasswordEdit, AutoLoginCheckbox);
    setTabOrder(AutoLoginCheckbox, LoginButton);
    building.reset();
    // Buttons that sized themselves while placed centre their captions in their final width.
    RefreshButtonLooks(this);
    // Stays hidden after building until it is shown from outside.
    hide();
}

// Only watches: the event goes on to the base class, and the panel still handles its own resize.
bool TFrameLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    return QWidget::eventFilter(watched, event);
}

// Returning true marks the message as handled, while Result carries the answer to the sender; the
// two are independent. Messages without a case go on to QWidget.
bool TFrameLogin::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageRefreshMessage: Enter(); return true;
        case kCanLeavePageMessage: message->Result = 0; return true;
        case kPageShownMessage:
            // A hidden or disabled box does not get the focus. Dropping the selection keeps the
            // first key typed from replacing a stored address.
            if (EMailEdit->isVisibleTo(this) && EMailEdit->isEnabled()) {
                EMailEdit->setFocus();
                EMailEdit->deselect();
            }
            return true;
        case kPageCreatedMessage: {
            // Centres once at the start; from then on the event filter does it after each resize.
            CenterPanelContents(BackgroundPanel, 0, 0);
            const QString xnf = ExpandPathMacros(QStringLiteral("{Data}/Login.xnf"));
            // A missing Login.xnf normally leaves the viewer unloaded. In debug mode the file is
            // still requested if the panel is shown.
            if (QFileInfo::exists(xnf) || (IsDebugMode() && XNFPanel->isVisibleTo(this)))
                XNFViewer->SetXNFFile(xnf);
            return true;
        }
        case kAppMessageDlgMessage:
            // The server's refusal goes to the application's message box, and so does a lab
            // that cannot be reached: its Retry or Cancel is a question; the rest shows here.
            if (message->WParam == kErrorServerRefused ||
                AsksToRetry(reinterpret_cast<const TErrorMsgParams*>(message->LParam))) {
                // Result 0 tells the sender that the text was not shown here, although the event
                // itself counts as handled.
                message->Result = 0;
                return true;
            }
            ShowError(MessageText(*message));
            message->Result = 1;
            return true;
        default: break;
        }
    }
    return QWidget::event(event);
}

// Fills the boxes from the stored user. If neither flag is set, the boxes keep what they hold.
// With SaveAddressLocally alone they are filled while the check box stays clear, since that
// follows AutoLogin only.
void TFrameLogin::Enter()
{
    if (const TWOCUser* user = OrderUser(m_services.Workflow())) {
        if (user->AutoLogin || user->SaveAddressLocally) {
            // Reads Login and not EMailAddress, because ForgotButtonClick may have changed the
            // latter without a login.
            EMailEdit->SetText(user->Login);
            PasswordEdit->SetText(user->Password);
        }
        AutoLoginCheckbox->setChecked(user->AutoLogin);
    }
    LoginErrorLabel->hide();
}

void TFrameLogin::ShowError(const QString& text)
{
    LoginErrorLabel->SetWideCaption(text);
    // A login under way may have progress on display; it is taken away so that it does not run on
    // beside the error.
    PostAppProgress(kHideProgress, QByteArray(), {}, -1.0f);
    LoginErrorLabel->show();
}

// Changes only the user passed in; the callers have to call SaveLoginData() to keep it. The one
// box feeds both Login and EMailAddress, so the two are equal afterwards.
void TFrameLogin::StoreBoxes(TWOCUser& user) const
{
    user.Login = EMailEdit->Text();
    user.EMailAddress = EMailEdit->Text();
    user.Password = PasswordEdit->Text();
    user.AutoLogin = AutoLoginCheckbox->isChecked();
}

void TFrameLogin::LoginButtonClick()
{
    // Only emptiness is tested, not the form of an address, since with separate login names the
    // box may hold a plain name.
    if (EMailEdit->WideText().isEmpty()) {
        ShowError(ErrorText(kErrorInvalidEmail));
        return;
    }
    if (PasswordEdit->WideText().isEmpty()) {
        ShowError(LanguageTextOrKey(kNoPasswordText));
        return;
    }
    LoginErrorLabel->hide();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    // Another account must not inherit the delivery address choice of the stored one.
    if (EMailEdit->Text() != flow->User.Login)
        flow->User.SeparateShippingAddress = false;
    // Has to come after the comparison above: it overwrites User.Login, and from then on the typed
    // name and the stored one are equal.
    StoreBoxes(flow->User);
    // Saved before the login starts, so what was typed is kept whatever the server answers. A
    // failure arrives later as kAppMessageDlgMessage.
    flow->SaveLoginData();
    flow->StartUpdateLogin();
}

void TFrameLogin::LoginBackButtonClick()
{
    RunAction(m_services.App(), kActOrderMain);
}

// Saves at once, so ticking or clearing the box lasts even if the user leaves without logging in.
// The present text of both boxes is stored with it.
void TFrameLogin::AutoLoginCheckboxClick()
{
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    StoreBoxes(flow->User);
    flow->SaveLoginData();
}

void TFrameLogin::RegisterButtonClick()
{
    TOrderWorkflow* flow = m_services.Workflow();
    // Ends without a message of its own when the connection check fails.
    if (!flow || !flow->CheckInternetConnection(false))
        return;
    // A lab with its own registration page gets it opened outside the program; without that
    // setting the workflow is asked for the country list.
    const QString url = TextSetting(m_services.App(), "registeraccounturl");
    if (!url.isEmpty())
        OpenUrlWithShell(url);
    else
        flow->RequestCountryList();
}

void TFrameLogin::ForgotButtonClick()
{
    LoginErrorLabel->hide();
    // Decided before the workflow is needed, so an error or a web page also works without one.
    const TForgotPasswordStep step =
        ForgotPasswordStep(TextSetting(m_services.App(), "passwordforgottenurl"), EMailEdit->WideText(),
                           m_services.BoolSetting("use_separate_login_name", false));
    switch (step.Kind) {
    case TForgotPasswordStep::fpError: ShowError(LanguageTextOrKey(kInvalidEmailText)); return;
    case TForgotPasswordStep::fpOpenUrl: OpenUrlWithShell(step.Url); return;
    // The only case that leaves the switch and goes on to the requests below.
    case TForgotPasswordStep::fpAskServer: break;
    }
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    // Must precede both requests: TForgotPwdFrame::FrameEnter shows the address it finds here.
    // Login stays as it was, and nothing is saved.
    flow->User.EMailAddress = EMailEdit->Text();
    // With protocol support the security question is requested first; otherwise the password
    // dialog is opened directly.
    if (Features(m_services.App()).SecurityQuestion)
        flow->RequestSecurityQuestion(flow->User.EMailAddress);
    else
        RunAction(m_services.App(), kActForgottenPassword, QStringLiteral("open"));
}

// ---- The forgotten-password frame -----------------------------------------------------------------

TForgotPwdFrame::TForgotPwdFrame(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("ForgotPwdFrame"));
    MarkAsFrame(this, QStringLiteral("TForgotPwdFrame"));
    constexpr int w = 460, h = 260, x = 24, fieldW = w - 2 * x;
    resize(w, h);
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, {}, "Forgot your password?");

    // Shared by both pages, which lie on top of each other: 260 - 52 - 56 leaves 152 pixels
    // between the header and the buttons. FrameEnter shows exactly one of them.
    const QRect pageRect(0, 52, w, h - 52 - 56);
    MainContent = new TECPanel(BackgroundPanel);
    MainContent->setObjectName(QStringLiteral("MainContent"));
    MainContent->SetStyle(PickStyle("panel", "PopupFrame", "Standard"));
    SetBounds(MainContent, pageRect);
    MakeLabel(MainContent, "MainHintLabel", "PageHint",
              "Answer your security question and we send a new password to:", QRect(x, 4, fieldW, 20));
    EmailLabel = MakeLabel(MainContent, "EmailLabel", "BG01_Text_Bold", {}, QRect(x, 28, fieldW, 20));
    QuestionLabel = MakeLabel(MainContent, "QuestionLabel", "Standard", {}, QRect(x, 60, fieldW, 20));
    AnswerEdit = MakeEdit(MainContent, "AnswerEdit", QRect(x, 84, fieldW, 28));
    ErrorLabel = MakeErrorLabel(MainContent, "ErrorLabel", QRect(x, 120, fieldW, 36));

    NoSecurityQuestionPage = new TECPanel(BackgroundPanel);
    NoSecurityQuestionPage->setObjectName(QStringLiteral("NoSecurityQuestionPage"));
    NoSecurityQuestionPage->SetStyle(PickStyle("panel", "PopupFrame", "Standard"));
    SetBounds(NoSecurityQuestionPage, pageRect);
    MakeLabel(NoSecurityQuestionPage, "NoQuestionHintLabel", "PageHint",
              "A new password will be sent to your email address:", QRect(x, 4, fieldW, 20));
    NoQuestionEmailLabel = MakeLabel(NoSecurityQuestionPage, "NoQuestionEmailLabel", "BG01_Text_Bold", {},
                                     QRect(x, 28, fieldW, 20));
    // Sits at the same place as the address label above, so only one of the two may be visible;
    // FrameEnter picks which.
    EmailAddressEdit = MakeEdit(NoSecurityQuestionPage, "EmailAddressEdit", QRect(x, 28, fieldW, 28));
    EmailAddressEdit->hide();
    EmailCheckErrorLabel = MakeErrorLabel(NoSecurityQuestionPage, "EmailCheckErrorLabel", QRect(x, 64, fieldW, 36));
    NoSecurityQuestionPage->hide();

    HelpButton = MakeButton(BackgroundPanel, "HelpButton", "Bottom_Blank", "Help", QRect(x, h - 44, 88, 32), "Grey");
    HelpButton->SetIndivImageID("Help");
    // The button row is tied to the bottom edge, so it follows when the frame gets another height.
    SetAnchors(HelpButton, akLeft | akBottom);
    CancelButton = MakeButton(BackgroundPanel, "CancelButton", "Bottom_Blank", "Cancel",
                              QRect(w - x - 80 - 8 - 88, h - 44, 88, 32), "Grey");
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(2);
    SetAnchors(CancelButton, akRight | akBottom);
    // Carries no modal result, unlike Cancel: the dialog has to stay open because an error from
    // the server is shown inside it.
    OKButton = MakeButton(BackgroundPanel, "OKButton", "Green", "OK", QRect(w - x - 80, h - 44, 80, 32));
    OKButton->SetDefault(true);
    SetAnchors(OKButton, akRight | akBottom);

    OKButton->OnClick = [this](QObject*) { OKActionExecute(); };
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };
    HelpButton->OnClick = [this](QObject*) { HelpActionExecute(); };
    building.reset();
    RefreshButtonLooks(this);
}

// Asks isHidden() and not isVisible(), because a child of a dialog that is not on screen yet is
// never visible, and the mode would be read wrongly before the dialog opens.
bool TForgotPwdFrame::QuestionMode() const
{
    return !MainContent->isHidden();
}

bool TForgotPwdFrame::SeparateLogin() const
{
    return m_services.BoolSetting("use_separate_login_name", false);
}

bool TForgotPwdFrame::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageRefreshMessage: FrameEnter(); return true;
        case kDialogShownMessage:
            // FrameEnter has chosen the page before this. When the address is shown as a fixed
            // label there is nothing to type, and the focus stays where it is.
            if (!EmailAddressEdit->isHidden() && !NoSecurityQuestionPage->isHidden())
                EmailAddressEdit->setFocus();
            else if (QuestionMode())
                AnswerEdit->setFocus();
            return true;
        case kAppMessageDlgMessage: {
            // The error goes to the label of the page in use, as the other one lies on a hidden
            // panel. Unlike the login page, this frame takes every such message, those that offer
            // a retry included.
            TECLabel* label = QuestionMode() ? ErrorLabel : EmailCheckErrorLabel;
            label->SetWideCaption(MessageText(*message));
            label->show();
            message->Result = 1;
            return true;
        }
        default: break;
        }
    }
    return QWidget::event(event);
}

void TForgotPwdFrame::FrameEnter()
{
    // The question page needs both the protocol's support and the lab's setting, which counts as
    // on when it is missing. If either says no, the plain page is used.
    const bool withQuestion = Features(m_services.App()).SecurityQuestion &&
                              m_services.BoolSetting("password_retrieval_with_security_question", true);
    MainContent->setVisible(withQuestion);
    NoSecurityQuestionPage->setVisible(!withQuestion);
    const TWOCUser* user = OrderUser(m_services.Workflow());
    const QString email = user ? Utf8ToWide(user->EMailAddress) : QString();
    EmailLabel->SetWideCaption(email);
    NoQuestionEmailLabel->SetWideCaption(email);
    QuestionLabel->SetWideCaption(user ? Utf8ToWide(user->SecurityQuestion) : QString());
    // The frame may be entered again, so the answer and the errors of the last visit are cleared.
    AnswerEdit->clear();
    ErrorLabel->hide();
    EmailCheckErrorLabel->hide();
    // With a separate login name, or when no address is known yet (the dialog opened without the
    // login page's box), the customer types the address the new password goes to.
    const bool typeAddress = !withQuestion && (SeparateLogin() || email.trimmed().isEmpty());
    NoQuestionEmailLabel->setVisible(!typeAddress);
    EmailAddressEdit->setVisible(typeAddress);
    if (typeAddress)
        EmailAddressEdit->SetWideText(email);
}

// Checks the input of the visible page and sends the request. The dialog is not closed here, so
// the input is still there if the server refuses.
void TForgotPwdFrame::OKActionExecute()
{
    ErrorLabel->hide();
    EmailCheckErrorLabel->hide();
    const bool question = QuestionMode();
    if (question && AnswerEdit->WideText().isEmpty()) {
        ErrorLabel->SetWideCaption(LanguageTextOrKey(kNoSecurityAnswerText));
        ErrorLabel->show();
        return;
    }
    TOrderWorkflow* flow = m_services.Workflow();
    // The box counts only when FrameEnter has shown it; otherwise the address already stored in
    // the user is used unchanged.
    if (!question && !EmailAddressEdit->isHidden()) {
        if (!IsValidEmail(EmailAddressEdit->Text())) {
            EmailCheckErrorLabel->SetWideCaption(ErrorText(kErrorInvalidEmail));
            EmailCheckErrorLabel->show();
            return;
        }
        // RequestNewPassword is given the answer but no address, so a typed address has to be in
        // the user before the call.
        if (flow)
            flow->User.EMailAddress = EmailAddressEdit->Text();
    }
    // An empty answer stands for a request without a security question; on the question page an
    // empty box was turned away above.
    if (flow)
        flow->RequestNewPassword(question ? AnswerEdit->Text() : QByteArray());
}

void TForgotPwdFrame::CancelButtonClick()
{
    // window() returns the frame itself when it has no parent window; in that case nothing is
    // hidden.
    if (QWidget* dialog = window(); dialog != this)
        dialog->hide();
}

void TForgotPwdFrame::HelpActionExecute()
{
    RunAction(m_services.App(), kActHelp, QString::fromLatin1(kForgotPasswordHelpTopic));
}

} // namespace woc
