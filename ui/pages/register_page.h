#pragma once
// The registration page: a new customer's billing address and account (e-mail address or a
// separate login name, password, optionally a security question), checked here against the
// required-fields mask, the chosen country's rules and the lab's account rules before the
// order workflow sends it. Typed texts stay between visits; every input error shows in the
// page's error label, the first failing check only. Main thread.

#include "ui/shell/page_services.h"
#include "controls/base/ec_text_controls.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <utility>

namespace woc {

class TECButton;
class TECCheckBox;
class TECComboBox;
class TECHtmlViewer;
class TECLabel;
class TECPanel;
class TValidatableFieldsList;

inline constexpr char kMissingFieldsText[] = "Please provide the following information:";
inline constexpr char kEmailConfirmMismatchText[] = "The email address does not match the confirmation entry.";
inline constexpr char kPasswordMismatchText[] = "Password does not agree with confirmation.";
inline constexpr char kPrivacyNotConfirmedText[] = "You need to confirm the privacy statement in order to proceed.";
inline constexpr char kEmailPasteText[] =
    "Please enter your email address manually to ensure it was typed right and you don't copy any mistakes that "
    "might have been made.";
inline constexpr char kPasswordPasteText[] =
    "Please enter your password manually to ensure it was typed right and you don't copy any mistakes that might "
    "have been made.";

// "Please provide the following information: A, B and C." from the hints in order; empty
// without hints.
QString MissingFieldsMessage(const QStringList& hints);

// The street line of a separate street and house number: the street without trailing blanks,
// one blank and the number without blanks around it.
QByteArray ComposeStreet(const QByteArray& street, const QByteArray& houseNumber);

// What the checks after the missing-fields test look at. A box that is not shown is not
// checked (the e-mail and password boxes are shown unless a stored layout hides them).
struct TRegistrationInput {
    QByteArray Zip, Phone, Street, Login, Email, EmailConfirm, Password, PasswordConfirm;
    bool ZipShown = true, PhoneShown = false, StreetShown = true, EmailShown = true, EmailConfirmShown = false,
         PasswordShown = true, PrivacyShown = false, PrivacyTicked = false;
    bool SeparateLoginName = false;
    int32_t MinPasswordLength = 0;
};
// The account input check (the country's rules, the account rules or their fallbacks, the
// e-mail pattern), then the two confirmations and the privacy statement, in that order; the first failure's
// message, empty when everything passes.
QString CheckRegistrationInput(const TRegistrationInput& input, const TValidatableFieldsList* countryRules,
                               const TValidatableFieldsList* accountRules);

// A box that takes no pasted text by any road: the keyboard, its context menu, a drop or the
// middle-click selection. Each refused paste calls OnPaste with accept false.
class TNoPasteEdit : public TECEdit {
    Q_OBJECT

public:
    explicit TNoPasteEdit(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void Refuse(const QString& text);
};

class TFrameRegister : public QWidget {
    Q_OBJECT

public:
    explicit TFrameRegister(TPageServices services, QWidget* parent = nullptr);

    void RegOKButtonClick();
    void RegBackButtonClick();
    void RegCountryComboChange();
    void ShowError(const QString& text);
    bool IsFieldRequired(const QWidget* control) const;
    uint32_t RequiredFields() const { return m_required; }

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* RegisterContent = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* RegLabel = nullptr;
    TECComboBox* RegTitleCombo = nullptr;
    TECEdit* RegFirstNameEdit = nullptr;
    TECEdit* RegLastNameEdit = nullptr;
    TECEdit* RegCompanyEdit = nullptr;
    TECEdit* RegStreetEdit = nullptr;
    TECEdit* RegHouseNoEdit = nullptr;
    TECEdit* RegZipEdit = nullptr;
    TECEdit* RegCityEdit = nullptr;
    TECEdit* RegCityPartEdit = nullptr;
    TECComboBox* RegCountryCombo = nullptr;
    TECEdit* RegStateEdit = nullptr;
    TECEdit* PhoneEdit = nullptr;
    TECEdit* RegEMailEdit = nullptr;
    TNoPasteEdit* RegEMailConfirmEdit = nullptr;
    TECEdit* RegLoginEdit = nullptr;
    TECEdit* RegPasswordEdit = nullptr;
    TNoPasteEdit* RegConfirmEdit = nullptr;
    TECEdit* RegQuestionEdit = nullptr;
    TECEdit* RegAnswerEdit = nullptr;
    TECLabel* RegQuestionLabel = nullptr;
    TECLabel* RegAnswerLabel = nullptr;
    TECCheckBox* AutoSaveUserDataCheckbox = nullptr;
    TECCheckBox* NewsletterCheckbox = nullptr;
    TECHtmlViewer* PrivacyViewer = nullptr;
    TECCheckBox* PrivacyCheckBox = nullptr;
    // Stars beside the fields.
    TECLabel* Label3 = nullptr;  // first name
    TECLabel* Label4 = nullptr;  // last name
    TECLabel* Label6 = nullptr;  // street
    TECLabel* Label7 = nullptr;  // zip code
    TECLabel* Label8 = nullptr;  // city
    TECLabel* Label9 = nullptr;  // country
    TECLabel* LabelPhoneStar = nullptr;
    TECLabel* Label12 = nullptr; // question
    TECLabel* Label13 = nullptr; // answer
    TECLabel* Label14 = nullptr; // the stars' legend
    TECLabel* RegErrorLabel = nullptr;
    TECButton* RegOKButton = nullptr;
    TECButton* RegBackButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
    // The steps that build the page.
    void BuildContentPanel();
    void BuildAddressColumn();
    void BuildAccountColumn();
    void BuildFooter();
    void ConnectHandlers();
    void FillCountries();
    void Enter();
    void UpdateRequiredStars();
    void ArrangeTabs();
    bool ReportMissingFields();
    const TValidatableFieldsList* CountryRules() const;
    const TValidatableFieldsList* AccountRules() const;
    void AttachRule(TECEdit* edit, const TValidatableFieldsList* rules, uint8_t kind);
    uint8_t FieldKind(const QObject* edit) const;
    void ValidateOnChange(TECEdit* edit);
    void ValidateOnKeyPress(TECEdit* edit, QChar& key);
    void FillRecord();

    uint32_t m_required = 63;
    bool m_questionHidden = false;
};

} // namespace woc
