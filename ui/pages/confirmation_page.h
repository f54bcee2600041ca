#pragma once
// The page shown after an online order was created: order numbers, dates, address, value and
// payment, the order summary, printing, the payslip and service addresses, and OK, which ends
// the order. While it shows, the main window's navigation is locked. Main thread.

#include "ui/shell/page_services.h"
#include <QString>
#include <QWidget>

namespace woc {

class TECButton;
class TECHtmlViewer;
class TECLabel;
class TECPanel;

class TFrameOrderConfirmation : public QWidget {
    Q_OBJECT

public:
    explicit TFrameOrderConfirmation(TPageServices services, QWidget* parent = nullptr);

    void FillPage();
    void OKButtonClick();
    void PrintButtonClick();
    void PrintPayslipButtonClick();
    void OpenServiceURLButtonClick();
    void WebLinkCartClick();

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* ConfirmationContent = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* OrderNumberLabel = nullptr;
    TECLabel* OrderDateLabel = nullptr;
    TECLabel* DeliveryDateLabel = nullptr;
    TECLabel* SummaryEMailLabel = nullptr;
    TECLabel* ShippingAddressLabel1 = nullptr;
    TECLabel* ShippingAddressLabel = nullptr;
    TECLabel* PickupBranchLabel1 = nullptr;
    TECLabel* PickupBranchLabel = nullptr;
    TECLabel* ItemsQuantityLabel = nullptr;
    TECLabel* OrderValueLabel = nullptr;
    TECLabel* SummaryPriceInfoLabel = nullptr;
    TECLabel* PaymentTypeLabel = nullptr;
    TECLabel* SaveAllPhotosInOnlineAlbumLabel = nullptr;
    TECHtmlViewer* SummaryHTMLView = nullptr;
    TECHtmlViewer* PrintVersionHtmlViewer = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* PrintButton = nullptr;
    TECButton* PrintPayslipButton = nullptr;
    TECButton* OpenServiceURLButton = nullptr;
    TECButton* WebLinkCart = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TPageServices m_services;
    QString m_pickupCaption;
};

} // namespace woc
