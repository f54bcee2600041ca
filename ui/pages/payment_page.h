#pragma once
// The browser payment page: the order's payment is concluded on the payment provider's website.
// The page opens that address in the browser and waits, beside the program, while the order
// thread polls the payment state; the main window shows and hides its dialog on the protocol's
// reports. Main thread.

#include "ui/shell/dialog_form.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QByteArray>
#include <QWidget>

#include <memory>

class QLabel;
class QMovie;

namespace woc {

class TECButton;
class TECEdit;
class TECLabel;
class TECPanel;

inline constexpr char kPaymentFirstText[] =
    "The payment must be resolved in the browser. To open the browser use the button below. Once the payment is "
    "concluded, the process will continue automatically.";
inline constexpr char kPaymentWaitingText[] =
    "Please use the browser to resolve the payment. If the browser was closed by accident, use the button below to "
    "open it again. Once the payment is concluded, the process will continue automatically.";
inline constexpr char kPaymentAnimation[] = "Animations/paymentinfo_animation.gif";
// No browser could be opened: the customer opens the address by hand.
inline constexpr char kPaymentNoBrowserText[] =
    "No web browser could be opened. Please open the address below in your web browser to resolve the payment. "
    "Once the payment is concluded, the process will continue automatically.";
inline constexpr char kPaymentNoBrowserMessage[] =
    "No web browser could be opened for the payment page. Please open this address in your web browser to resolve "
    "the payment; the payment window shows it for copying:";

class TFormBasedPaymentFrame : public QWidget {
    Q_OBJECT

public:
    explicit TFormBasedPaymentFrame(TPageServices services, QWidget* parent = nullptr,
                                    const QByteArray& paymentAddress = {});
    ~TFormBasedPaymentFrame() override;

    void SetPaymentAddress(const QByteArray& address) { m_address = address; }
    QByteArray PaymentAddress() const { return m_address; }
    // The default cursor again (the dialog is about to be hidden).
    void RestoreCursor();
    void FrameEnter();
    void OpenURLButtonClick();
    void CancelButtonClick();
    void HelpButtonClick();
    bool Waiting() const { return m_waiting; }

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    QLabel* WebsitePicture = nullptr;
    QLabel* AnimationPanel = nullptr;
    TECLabel* DescriptionLabel = nullptr;
    // The address to copy, shown when no browser could be opened for it.
    TECEdit* AddressEdit = nullptr;
    TECButton* OpenURLButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void SetButtonsEnabled(bool enabled);

    TPageServices m_services;
    QByteArray m_address;
    bool m_waiting = false;
    bool m_waitCursor = false;
    std::unique_ptr<QMovie> m_movie;
};

// The stay-on-top window of the page, kept by the main window between reports: each report
// with an address hands the newest one over; an empty report ends the wait.
class TFormBasedPaymentDialog : public TDialogForm, public IShellDialog {
    Q_OBJECT

public:
    explicit TFormBasedPaymentDialog(TPageServices services, QWidget* parent = nullptr);

    bool PrepareShow(QObject* subject, const QStringList& arguments) override;
    TFormBasedPaymentFrame* Frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFormBasedPaymentFrame* m_frame = nullptr;
};

} // namespace woc
