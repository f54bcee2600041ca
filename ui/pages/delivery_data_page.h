#pragma once
// The delivery data page: the address of an order that is not tied to a personal account (a CD
// order, an order with the lab's common dummy account, an order with alternative account data).
// Next writes the input into the customer record, keeps or forgets it on this computer and moves
// the order on. Much of the page follows from which boxes a stored layout shows, so every rule
// asks the box whether it is visible at that moment. Main thread.

#include "ui/shell/page_services.h"
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECHtmlCheckBox;
class TECHtmlViewer;
class TECLabel;
class TECPanel;
class TXMLDocument;
struct TFieldValidationParams;
struct TWOCUserAddress;

inline constexpr char kCountriesFile[] = "countries.xml";
inline constexpr char kDeliveryPrivacyText[] = "You need to confirm the privacy statement in order to proceed.";
// The doubled word and the trailing blank are the text's key in the language files.
inline constexpr char kDeliveryTermsText[] = "You must accept the the terms and conditions. ";

// One entry of the country list: the shown and stored name and its ISO code.
struct TCountryEntry {
    QString Description;
    QByteArray Code2;
};
// The children of the document element in order; a child without "description" is left out.
std::vector<TCountryEntry> ReadCountryList(const TXMLDocument& document);
// The code of the first entry whose name equals `country` in any letter case (the search ends
// there, also when that entry has no code); `appCode` when that leaves nothing.
QByteArray CountryIsoCode(const std::vector<TCountryEntry>& list, const QString& country, const QByteArray& appCode);

// What the Next button's rule looks at: the mask (bits from 1: first name, last name, street,
// zip, city, country, e-mail, -, state, phone), which boxes are shown and their texts.
struct TDeliveryInput {
    uint32_t Mask = 255;
    struct TBox {
        bool Shown = true;
        QByteArray Text;
    };
    TBox FirstName, LastName, Street, HouseNo{false, {}}, Zip, City, Email, Phone;
    // A shown combo box counts as given when it has a selection; else a shown edit when its
    // text is given; neither shown passes.
    bool StateComboShown = false, StateComboSelected = false;
    TBox StateEdit{false, {}};
    bool CountryComboShown = true, CountryComboSelected = true;
    TBox CountryEdit{false, {}};
};
// Whether Next may be pressed: every required and shown box is given (at least one character,
// not trimmed), and the e-mail passes the lab's e-mail rule when required or typed (without a
// rule every text passes).
bool IsDeliveryInputComplete(const TDeliveryInput& input, const TFieldValidationParams* emailRule);

// Where Next leads once the address is taken.
enum class TDeliveryRoute {
    WorkflowLogin, // the common dummy account logs in
    AltAccount,    // online order with alternative account data: store search or overview
    CDOrder,       // the CD order page
};
TDeliveryRoute ChooseDeliveryRoute(bool dummyAccount, bool onlineOrder, bool alternativeAccountData);

class TFrameEditDeliveryInfo : public QWidget {
    Q_OBJECT

public:
    explicit TFrameEditDeliveryInfo(TPageServices services, QWidget* parent = nullptr);
    ~TFrameEditDeliveryInfo() override;

    void NextButtonClick();
    void OrderInfoBackButtonClick();
    void UpdateNextButton();
    void ShowError(const QString& text);
    // The country list read on the last entry (empty without "countries.xml").
    const std::vector<TCountryEntry>& Countries() const { return m_countries; }

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* ConfirmationContent = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* ECLabel1 = nullptr;
    TECComboBox* TitleCombo = nullptr;
    TECEdit* FirstNameEdit = nullptr;
    TECEdit* LastNameEdit = nullptr;
    TECEdit* CompanyEdit = nullptr;
    TECEdit* PhoneEdit = nullptr;
    TECEdit* StreetEdit = nullptr;
    TECEdit* HouseNoEdit = nullptr;
    TECEdit* ZipEdit = nullptr;
    TECEdit* CityEdit = nullptr;
    TECEdit* CityPartEdit = nullptr;
    TECComboBox* CountryCombo = nullptr;
    TECEdit* CountryEdit = nullptr;
    TECComboBox* StateCombo = nullptr;
    TECEdit* StateEdit = nullptr;
    TECLabel* StateLabel = nullptr;
    TECEdit* EmailEdit = nullptr;
    TECLabel* FirstNameStar = nullptr;
    TECLabel* LastNameStar = nullptr;
    TECLabel* StreetStar = nullptr;
    TECLabel* ZipStar = nullptr;
    TECLabel* CityStar = nullptr;
    TECLabel* CountryStar = nullptr;
    TECLabel* PhoneStar = nullptr;
    TECLabel* EMailStar = nullptr;
    TECLabel* StateStar = nullptr;
    TECLabel* Label14 = nullptr;
    TECCheckBox* SaveSettings = nullptr;
    TECCheckBox* NewsletterCheckbox = nullptr;
    TECLabel* DataProtectionLabel = nullptr;
    TECHtmlCheckBox* SellingTermsCheckBox = nullptr;
    TECCheckBox* PrivacyCheckBox = nullptr;
    TECHtmlViewer* PrivacyViewer = nullptr;
    TECLabel* TermsErrorLabel = nullptr;
    TECButton* NextButton = nullptr;
    TECButton* OrderInfoBackButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
    // The steps that build the page.
    void BuildContentPanel();
    void BuildPersonColumn();
    void BuildAddressColumn();
    void BuildChoices();
    void BuildFooter();
    void ConnectHandlers();
    void Enter();
    void LoadCountries();
    void FillCountryList();
    // From the address kept on this computer; without one, from the account's address when it
    // has one; else the boxes keep what they show.
    void FillFields(const TWOCUserAddress& account);
    void UpdateRequiredStars();
    void AttachEmailRule();
    void ArrangeTabs();
    void WriteRecord();
    const TFieldValidationParams* EmailRule() const;
    bool Shown(const QWidget* w) const;

    std::vector<TCountryEntry> m_countries;
};

} // namespace woc
