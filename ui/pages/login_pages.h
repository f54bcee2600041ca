#pragma once
// The account pages on the way to an order: the login page (e-mail address or login name and
// password, optionally kept on this computer, with the roads to the registration and to a
// forgotten password) and the forgotten-password frame shown in a dialog window (the personal
// security question, or only the e-mail address, then a new password from the server).
//
// What follows a login, a registration request or a password request is the order workflow's:
// these pages only start them and show the errors the workflow hands back (message 1398).
// Main thread.

#include "ui/shell/page_services.h"
#include <QString>
#include <QWidget>

namespace woc {

class IXNFViewer;
class TECButton;
class TECCheckBox;
class TECEdit;
class TECLabel;
class TECPanel;
struct TWOCUser;
class TOrderWorkflow;

inline constexpr char kNoPasswordText[] = "Please provide your password.";
inline constexpr char kInvalidEmailText[] = "The email address is invalid.";
inline constexpr char kNoSecurityAnswerText[] = "Please provide your security answer.";

// What "I forgot my password" does, decided from the setting `passwordforgottenurl`, the text
// of the e-mail box and `use_separate_login_name`.
struct TForgotPasswordStep {
    enum TKind { fpError, fpOpenUrl, fpAskServer };
    TKind Kind = fpError;
    QString Url; // fpOpenUrl: the address to open
};
// Every "[EM]" of the address takes the box's text, percent-encoded so that the address keeps
// its query parameters whatever the text holds.
TForgotPasswordStep ForgotPasswordStep(const QString& forgottenUrl, const QString& boxText, bool separateLoginName);

// The customer record the order pages work on: the order workflow's; nullptr without one.
TWOCUser* OrderUser(TOrderWorkflow* flow);

class TFrameLogin : public QWidget {
    Q_OBJECT

public:
    explicit TFrameLogin(TPageServices services, QWidget* parent = nullptr);

    void LoginButtonClick();
    void LoginBackButtonClick();
    void RegisterButtonClick();
    void ForgotButtonClick();
    void AutoLoginCheckboxClick();
    void ShowError(const QString& text);

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* LoginContent = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* LoginHintLabel = nullptr;
    TECLabel* EMailLabel = nullptr;
    TECEdit* EMailEdit = nullptr;
    TECLabel* PasswordLabel = nullptr;
    TECEdit* PasswordEdit = nullptr;
    TECCheckBox* AutoLoginCheckbox = nullptr;
    TECLabel* LoginErrorLabel = nullptr;
    TECButton* LoginButton = nullptr;
    TECButton* ForgotButton = nullptr;
    TECLabel* RegisterHintLabel = nullptr;
    TECButton* RegisterButton = nullptr;
    TECButton* LoginBackButton = nullptr;
    TECPanel* XNFPanel = nullptr;
    IXNFViewer* XNFViewer = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
    void Enter();
    void StoreBoxes(TWOCUser& user) const;
    bool m_validEmail = false;
};

class TForgotPwdFrame : public QWidget {
    Q_OBJECT

public:
    explicit TForgotPwdFrame(TPageServices services, QWidget* parent = nullptr);

    void FrameEnter();
    void OKActionExecute();
    void CancelButtonClick();
    void HelpActionExecute();

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    // The page with the security question.
    TECPanel* MainContent = nullptr;
    TECLabel* EmailLabel = nullptr;
    TECLabel* QuestionLabel = nullptr;
    TECEdit* AnswerEdit = nullptr;
    TECLabel* ErrorLabel = nullptr;
    // The page without a question.
    TECPanel* NoSecurityQuestionPage = nullptr;
    TECLabel* NoQuestionEmailLabel = nullptr;
    TECEdit* EmailAddressEdit = nullptr;
    TECLabel* EmailCheckErrorLabel = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    TPageServices m_services;
    bool QuestionMode() const;
    bool SeparateLogin() const;
};

} // namespace woc
