#pragma once
// The last page before an online or CD order: the order summary and delivery information, the
// method of payment with the card or debit details it needs, the terms and the online-album
// offer. "Confirm order" starts the online order, Next the CD order. Card number and CVC are
// masked while their boxes have no focus; the text itself is never replaced. Main thread.

#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace woc {

class TECButton;
class TECComboBox;
class TECEdit;
class TECHtmlCheckBox;
class TECHtmlViewer;
class TECLabel;
class TECPanel;

// Keys of the page's messages in the language texts.
inline constexpr char kTermsNotAcceptedText[] = "You must accept the the terms and conditions. ";
// The payment note while neither the server's list nor the delivery names a method.
inline constexpr char kPaymentLaterText[] = "agreed with the lab when the order is placed";
inline constexpr char kInvalidAddressText[] =
    "You need to enter a valid address. Please change your user data by pressing \"Edit user account\".";

class TFrameOrderOverview : public QWidget, public IShellDialog {
    Q_OBJECT

public:
    explicit TFrameOrderOverview(TPageServices services, QWidget* parent = nullptr);
    ~TFrameOrderOverview() override;

    // "ShowError" and a text: the text in the error label.
    bool PrepareShow(QObject* subject, const QStringList& arguments) override;

    void Refresh();
    uint8_t GetChosenPaymentKind() const;
    void RememberPaymentKind();
    bool CheckPaymentAndTerms();
    bool CheckAddress();
    void ShowError(const QString& text);
    void PaymentTypeComboChange();
    void CreditcardTypeComboBoxChange();
    void ShippingOKButtonClick();
    void NextButtonClick();
    void OrderInfoBackButtonClick();
    void ShippingProfileButtonClick();
    // A link of the terms or the online-album box: the program's own links ("terms",
    // "kandrosa", ...) run their action; a web address opens in the browser.
    void SellingTermsCheckBoxHotSpotClick(const QUrl& link);

    uint8_t RememberedPaymentKind() const { return m_rememberedKind; }

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* OverviewContent = nullptr;
    TECButton* HeaderButton = nullptr;
    TECHtmlViewer* ConfirmHTMLView = nullptr;
    TECHtmlViewer* DeliveryHTMLViewer = nullptr;
    TECLabel* TotalCaption = nullptr;
    TECLabel* ConfirmTotalPriceLabel = nullptr;
    // Shown instead of the combo when it offers no choice: the method the order takes.
    TECLabel* PaymentNoteLabel = nullptr;
    TECLabel* ErrorLabel = nullptr;
    TECPanel* PaymentPanel = nullptr;
    TECLabel* PaymentTypeLabel = nullptr;
    TECComboBox* PaymentTypeCombo = nullptr;
    TECPanel* DetailPanel = nullptr;
    TECPanel* CreditCardPage = nullptr;
    TECComboBox* CreditcardTypeComboBox = nullptr;
    TECEdit* CCOwnerEdit = nullptr;
    TECEdit* CreditCardNumberEdit = nullptr;
    TECPanel* StdCCFieldsPanel = nullptr;
    TECComboBox* CCMonthCombo = nullptr;
    TECComboBox* CCYearCombo = nullptr;
    TECLabel* CVCLabel = nullptr;
    TECEdit* CVCNumberEdit = nullptr;
    TECButton* CVCNumberInfoButton = nullptr;
    TECPanel* BirthdayPanel = nullptr;
    TECEdit* BDYearEdit = nullptr;
    TECComboBox* BDMonthCombo = nullptr;
    TECComboBox* BDDayCombo = nullptr;
    TECPanel* DebitPage = nullptr;
    TECEdit* AccountOwnerEdit = nullptr;
    TECEdit* AccountNumberEdit = nullptr;
    TECEdit* BankNameEdit = nullptr;
    TECEdit* BankCodeEdit = nullptr;
    TECHtmlCheckBox* SellingTermsCheckBox = nullptr;
    TECHtmlCheckBox* SaveInOnlineAlbumCheckbox = nullptr;
    TECButton* ShippingOKButton = nullptr;
    TECButton* NextButton = nullptr;
    TECButton* OrderInfoBackButton = nullptr;
    TECButton* ShippingProfileButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
    // The steps that build the page.
    void BuildContentPanel();
    void BuildSummaryColumn();
    void BuildPaymentPanel();
    void BuildTermsAndButtons();
    void ConnectHandlers();

    bool Offered(uint8_t kind) const;
    void ShowSummary(bool withTotal);
    void ShowDeliveryInfo();
    void ShowPaymentNote();
    void ArrangeRightColumn();
    // The summary as high as its rows, the total under it, the delivery information below.
    void ArrangeSummaryColumn();

    uint8_t m_rememberedKind = 0;
    bool m_pricesChanged = false;
};

} // namespace woc
