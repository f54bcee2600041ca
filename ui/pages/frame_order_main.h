#pragma once
// The first page of every order: the cart as an order table (one row per kind of prints or per
// other cart item), the choice between an online and a CD order, quantities, delivery method,
// gift certificate, the order value with shipping, handling fee, total and delivery time, and
// the Next button that checks the cart and starts the order road.
//
// The page keeps no order state of its own: the order kind, the delivery choice and the
// certificate code live in the order record of the application's order workflow, the quantities
// in the cart; every change rebuilds the table from them. Rows are kept per cart item (or per
// product for rows without one), so a refresh moves and refills them instead of making new ones.
//
// Messages: 1125 refreshes (not for entry mode 8, nor mode 1 with lParam 1); 1162 centres the
// content; 1398 shows an order message in the error label (code 109 puts the focus into the
// certificate box) and always answers 1. Main thread.

#include "app/order/cart_summary.h"
#include "ui/pages/order_main_rules.h"
#include "ui/shell/page_services.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace woc {

class OrderRowWidget;
class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECLabel;
class TECPanel;
class TECRadioButton;
class TMouseWheelScrollBox;
class TWOCApp;
struct TWOCOrder;

inline constexpr char kSeriousProductDataError[] =
    "Serious error! The product data is invalid. Please update the application in order to continue using it. ";
inline constexpr char kCouponOnlyOnlineText[] = "Please be aware that your certificate is only valid for online orders.";
inline constexpr char kCouponRedeemedText[] = "This coupon has already been redeemed.";
inline constexpr char kPhotoBookAdjustedText[] =
    "At least one Product has been adjusted in the cart due to differences between saved and shown "
    "information.<br/><br/>Please check the quantity and actualized prices before you place the order.";
// The format of the price information line (one argument: the date of the price data); its
// shipped text is one blank, which leaves the line hidden.
inline constexpr char kPriceInfoKey[] = "OrderMain_PriceInfo";

class TFrameOrderMain : public QWidget {
    Q_OBJECT

public:
    explicit TFrameOrderMain(TPageServices services, QWidget* parent = nullptr);
    ~TFrameOrderMain() override;

    // ---- Operations ----
    void RefreshOrderTable();
    void FillShippingCombo();
    void UpdateTotals();
    // Sets the quantity of the row's cart item after the quantity check; whether one more piece
    // would still be accepted.
    bool SetItemQuantity(int row, int32_t quantity);
    void OrderKindChanged();
    int MaxQuantity() const { return m_maxQuantity; }
    const TCartSummaryInfos& SummaryInfos() const { return m_infos; }
    OrderRowWidget* Row(int index) const;

    // ---- Handlers ----
    void InsertProductButtonClick();
    void FrameResize();
    void NextButtonClick();
    void CDBurnAndSendRadioClick();
    void OnlineOrderRadioClick();
    void CheckboxLabelClick(QObject* sender);
    void JPG2000InfoButtonClick();
    void ShippingComboChange();
    void PartialDeliveryCheckBoxClick();
    void AGBInfoLabelLinkClick();
    void SetupButtonClick(QObject* sender);
    void DeleteButtonClick(QObject* sender);
    void IncreaseButtonClick(QObject* sender);
    void DecreaseButtonClick(QObject* sender);

    // ---- Controls ----
    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECLabel* TitleLabel = nullptr;
    TECLabel* OverviewLabel = nullptr;
    TECRadioButton* OnlineOrderRadio = nullptr;
    TECLabel* OnlineOrderTitleLabel = nullptr;
    TECLabel* OnlineOrderLabel = nullptr;
    TECRadioButton* CDBurnAndSendRadio = nullptr;
    TECLabel* CDBurnTitleLabel = nullptr;
    TECCheckBox* JPG2000CheckBox = nullptr;
    TECButton* JPG2000InfoButton = nullptr;
    TECLabel* JPG2000Label = nullptr;
    TECLabel* CartTitleNameLabel = nullptr;
    TECLabel* CartTitleDeliveryLabel = nullptr;
    TECLabel* CartTitleQuantityLabel = nullptr;
    TECLabel* CartTitlePriceLabel = nullptr;
    TMouseWheelScrollBox* GroupViewer = nullptr;
    OrderRowWidget* GroupPanel = nullptr; // the hidden template row
    TECButton* InsertProductButton = nullptr;
    TECButton* CartMenuButton = nullptr;
    TECLabel* ShippingTypeLabel = nullptr;
    TECComboBox* ShippingCombo = nullptr;
    TECLabel* ShippingCostsLabel = nullptr;
    TECLabel* ShippingPriceLabel = nullptr;
    TECLabel* OrderValueTitleLabel = nullptr;
    TECLabel* OrderPriceLabel = nullptr;
    TECLabel* HandlingFeeTitleLabel = nullptr;
    TECLabel* HandlingFeeLabel = nullptr;
    TECLabel* OverallSumTitleLabel = nullptr;
    TECLabel* SumPriceLabel = nullptr;
    TECLabel* DeliveryTimeTitleLabel = nullptr;
    TECLabel* OverallDeliveryTimeLabel = nullptr;
    TECLabel* ShippingInfoLabel = nullptr;
    TECCheckBox* PartialDeliveryCheckBox = nullptr;
    TECLabel* CouponLabel = nullptr;
    TECEdit* CouponEdit = nullptr;
    TECLabel* CouponNotActiveLabel = nullptr;
    TECLabel* Label5 = nullptr;
    TECLabel* PriceInfoLabel = nullptr;
    TECLabel* AGBInfoLabel = nullptr;
    TECLabel* ErrorLabel = nullptr;
    TECButton* NextButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildOrderKindChoice();
    void BuildOrderTable();
    void BuildSumsAndOptions();
    void ConnectHandlers();
    void Enter();
    void ApplyOrderKinds();
    void LayoutRows();
    void LayoutTotals();
    void UpdateDeliveryTypeText();
    void UpdateShippingInfoText();
    void ShowCouponWarning();
    void GuardedTotals();
    void ShowSeriousError();
    void ShowError(const QString& text);
    void HideError();
    void SetCouponControlsEnabled(bool enabled);
    void SetJpeg2000ControlsEnabled(bool enabled);
    int RowOfSender(QObject* sender) const;
    bool IsOnlineOrder() const;
    void StoreOrderKind();
    TWOCApp* App() const;
    TPageServices m_services;
    TWOCOrder* Order() const;
    int ShippingFeeMode() const;
    int BaseFeeMode() const;

    TCartSummaryInfos m_infos;
    int m_maxQuantity = 99;
    bool m_nextBlocked = false; // error 217 until the next refresh
};

} // namespace woc
