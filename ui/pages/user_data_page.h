#pragma once
// The user data page, shown in a dialog: a logged-in customer edits the billing address, an
// optional separate delivery address and the account (e-mail or login, password, security
// question, newsletter). OK checks the input (the first failing check shows in the error
// label), writes it into the customer record, keeps the login data and, unless the lab keeps
// alternative account data, sends the record to the server; the server's success closes the
// dialog. Main thread.

#include "ui/shell/page_services.h"
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace woc {

class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECHtmlViewer;
class TECLabel;
class TECPanel;
class TFieldValidationParams;
class TValidatableFieldsList;
struct TWOCUserAddress;

inline constexpr char kUserDataPasswordMismatchText[] = "Password does not comply with password confirmation.";
inline constexpr char kUserDataMissingText[] = "* These fields need to be completed.";
inline constexpr char kShippingAddressText[] = "Shipping address";

// The street and house number boxes of a stored address: with the house number box shown the
// street part (the whole Street when that part is blank) and the number part, else the whole
// Street and no number.
void SplitStreetForEdit(const TWOCUserAddress& address, bool houseNoShown, QByteArray& street, QByteArray& houseNo);

// One address as the page's boxes hold it.
struct TUserAddressInput {
    QByteArray LastName, FirstName, Street, HouseNo, City, Phone, State, Zip;
    bool HouseNoShown = false, StateShown = false, ZipShown = true, PhoneShown = false, StreetShown = true;
};
// Everything OK looks at.
struct TUserDataInput {
    uint32_t Mask = 63; // bits from 1: last name, first name, street, zip, city, country, e-mail, -, state, phone
    TUserAddressInput Billing, Delivery;
    bool DeliveryTicked = false;
    QByteArray Email, Password, Confirm, Question, Answer;
    bool EmailShown = false, PasswordShown = true, ConfirmShown = true;
    bool AskQuestion = false; // the lab keeps a security question and the program asks it
    bool PrivacyShown = false, PrivacyTicked = false;
    int32_t MinPasswordLength = 0;
};
// Whether a field the mask asks for is empty in the billing (false) or delivery (true) address,
// or an account box is.
bool HasMissingUserFields(const TUserDataInput& input, bool delivery);
// The checks of OK in order; the first failure's message, empty when everything passes.
QString CheckUserDataInput(const TUserDataInput& input, const TValidatableFieldsList* billingCountryRules,
                           const TValidatableFieldsList* deliveryCountryRules,
                           const TValidatableFieldsList* accountRules);

class TEditUserDataFrame : public QWidget {
    Q_OBJECT

public:
    explicit TEditUserDataFrame(TPageServices services, QWidget* parent = nullptr);

    void FrameEnter();
    void OKButtonClick();
    void CountryComboChange(TECComboBox* combo);
    void cbUseShippingClick();
    void ShowError(const QString& text);

    struct TAddressBoxes {
        TECComboBox* Salutation = nullptr;
        TECEdit *FirstName = nullptr, *LastName = nullptr, *Company = nullptr, *Street = nullptr, *HouseNo = nullptr,
                *Zip = nullptr, *City = nullptr, *CityPart = nullptr, *State = nullptr, *Phone = nullptr;
        TECComboBox* Country = nullptr;
        TECLabel *LastNameStar = nullptr, *FirstNameStar = nullptr, *StreetStar = nullptr, *ZipStar = nullptr,
                 *CityStar = nullptr, *CountryStar = nullptr, *PhoneStar = nullptr;
    };

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* Title = nullptr;
    TAddressBoxes Billing;
    TECEdit* EmailEdit = nullptr;
    TECLabel* EmailStar = nullptr;
    TECEdit* PasswordEdit = nullptr;
    TECEdit* ConfirmEdit = nullptr;
    TECLabel* QuestionLabel = nullptr;
    TECEdit* QuestionEdit = nullptr;
    TECLabel* QuestionStar = nullptr;
    TECLabel* AnswerLabel = nullptr;
    TECEdit* AnswerEdit = nullptr;
    TECLabel* AnswerStar = nullptr;
    TECCheckBox* NewsletterCheckbox = nullptr;
    TECPanel* ShippingPanel = nullptr;
    TECCheckBox* cbUseShipping = nullptr;
    TAddressBoxes Shipping;
    TECLabel* Label14 = nullptr;
    TECLabel* ErrorLabel = nullptr;
    TECHtmlViewer* PrivacyViewer = nullptr;
    TECCheckBox* PrivacyCheckBox = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    TPageServices m_services;
    // The steps that build the page.
    void BuildAccountColumn();
    void BuildShippingPanel();
    void BuildFooter();
    void FitShippingAddress();
    void BuildAddress(QWidget* parent, TAddressBoxes& boxes, const char* prefix, int x, int top);
    void AttachAccountRules();
    void AttachRule(TECEdit* edit, const TValidatableFieldsList* rules, uint8_t kind);
    const TValidatableFieldsList* CountryRules(const TECComboBox* combo) const;
    const TValidatableFieldsList* AccountRules() const;
    void ValidateOnChange(TECEdit* edit);
    void ValidateOnKeyPress(TECEdit* edit, QChar& key);
    uint8_t FieldKind(const QObject* edit) const;
    const TFieldValidationParams* TypingRuleOf(const TECEdit* edit) const;
    void LoadAddress(TAddressBoxes& boxes, const TWOCUserAddress& address);
    void SaveAddress(const TAddressBoxes& boxes, TWOCUserAddress& address) const;
    TUserAddressInput AddressInput(const TAddressBoxes& boxes) const;
    void UpdateRequiredStars();
    void ArrangeTabs();
    bool Shown(const QWidget* w) const;

    bool m_askQuestion = false;
    bool m_alternativeAccountData = false;
};

} // namespace woc
