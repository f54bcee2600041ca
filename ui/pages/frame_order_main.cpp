/*
 * Builds and runs the order page: the choice between online and CD ordering, the cart as a table
 * of rows, the delivery choice, the sums and the Next button. The constructor builds the controls
 * and leaves the page hidden; a page refresh message runs Enter, which refills them from the cart
 * and the order. Clicks change the shared cart or order first and then run the same refills, so
 * what the labels show is derived from that state. A change of order kind also changes the price
 * channel, so charges, combo, rows and sums are redone in that order. Next checks the cart, copies
 * the page's choices into the order and starts the order workflow.
 */
#include "ui/pages/frame_order_main.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/quantity_limits.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/update_controller.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_interface.h"
#include "app/order/order_totals.h"
#include "app/order/order_workflow.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "controls/lists/virtual_scroll_box.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "ui/pages/order_row_widget.h"
#include "ui/shell/shell_styles.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

using B = TAppMsgDlgBtn;

constexpr int kPanelWidth = 760;
constexpr int kPanelHeight = 600;
constexpr int kEdge = 16;
// The positions derived below follow from these: the contents end at x 744 (760 - 16), and the row
// under the table starts at y 376 (204 + 160 + 12).
constexpr int kViewerTop = 204;
constexpr int kViewerHeight = 160;
// Alternate row colours (0x00BBGGRR).
constexpr uint32_t kRowColorOdd = 0xFFFFFF;
constexpr uint32_t kRowColorEven = 0xE6E6E6;
// The colour setting's value that leaves the table's colour as it is.
constexpr int32_t kUnchangedColor = 0x1FFFFFFF;

QString Tr(const char* text)
{
    return TranslateText(text);
}

// The right edge of the panel's contents; the top of the row under the order table.
constexpr int kRight = kPanelWidth - kEdge, kBelowTable = kViewerTop + kViewerHeight + 12;

// A caption of the page: the language texts' translation (the text itself while they hold none).
QByteArray Tr8(const char* text)
{
    // MakeLabel and MakeButton get their captions as UTF-8 bytes, while setText and SetWideCaption
    // get the QString that Tr gives.
    return WideToUtf8(Tr(text));
}

// A TDateTime value (days since 1899-12-30) in the short date format.
QString ShortDate(double value)
{
    // The fraction of the value is the time of day and is dropped: 45000.75 counts as day 45000,
    // which is 2023-03-15.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
    return QLocale().toString(date, QLocale::ShortFormat);
}

// Runs a handler so that no exception reaches Qt's event dispatch.
template <class F>
void Guarded(const char* where, F&& handler)
{
    // Catches everything, because Qt does not support exceptions that pass through its event
    // dispatch. The handler ends where it threw, so the steps after that point have not run.
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

// The total this page shows is the one the overview compares with: the order workflow
// remembers it, so that a price the lab changed before the overview is announced there.
void CalcShownTotal(TWOCApp& app, float& total, bool& valid)
{
    if (app.OrderWorkflow)
        app.OrderWorkflow->ShownTotals->CalcOrderTotal(total, true, false, true, &valid);
    else
        TOrderTotals(app).CalcOrderTotal(total, true, false, false, &valid);
}

} // namespace

TFrameOrderMain::TFrameOrderMain(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameOrderMain"));
    MarkAsFrame(this, QStringLiteral("TFrameOrderMain"));
    // Gives 792 by 632, the panel with an edge of 16 on each side.
    resize(kPanelWidth + 2 * kEdge, kPanelHeight + 2 * kEdge);
    {
        // The inner block ends the guard's life before RefreshButtonLooks runs over the finished
        // controls.
        TFormBuildGuard building(this);
        BuildControls();
    }
    RefreshButtonLooks(this);

    TWOCApp* app = App();
    if (app != nullptr) {
        // This limit only decides when a row's plus button is enabled; the quantity itself goes
        // through CheckOrderQuantity in SetItemQuantity.
        m_maxQuantity = app->GetIntSetting("max_products_count", 99);
        const bool coupons = app->IsCouponShown();
        for (QWidget* control : std::initializer_list<QWidget*>{CouponEdit, CouponLabel, CouponNotActiveLabel, Label5})
            control->setVisible(coupons);
        // Getting the key itself back means that there is no text for it. The line then stays
        // hidden, as BuildSumsAndOptions left it, and the same goes for a blank text.
        const QString format = LanguageTextOrKey(kPriceInfoKey);
        if (!format.trimmed().isEmpty() && format != QLatin1String(kPriceInfoKey) && app->OrderInterface) {
            QString text = format;
            // The format comes from the language texts, so a malformed one is possible. It must
            // not stop the page from being built: the failure is logged and the unformatted text
            // is shown.
            try {
                text = FormatWide(format, {ShortDate(app->OrderInterface->GetPriceDataDate())});
            } catch (const std::exception& e) {
                LogMessage(QByteArray("The price information line could not be formatted: ") + e.what());
            }
            PriceInfoLabel->SetWideCaption(text);
            PriceInfoLabel->show();
        }
        if (app->Cart)
            CartMenuButton->SetPopupMenu(app->Cart->GetCartMenu());
    }
    hide();
}

// Each info owns its row widget, which is also a child of the table's surface. Deleting a child
// first takes it off its parent's list, so Qt does not delete it again with the surface.
TFrameOrderMain::~TFrameOrderMain()
{
    // The rows go before the widgets that hold them.
    m_infos.Clear();
}

// The order matters at the end: ConnectHandlers uses the pointers that the three build steps
// before it have set.
void TFrameOrderMain::BuildControls()
{
    FramePanel = MakeFramePanel(this);

    BackgroundPanel = new TECPanel(FramePanel);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    BackgroundPanel->SetStyle(PickStyle("panel", "OrderMainBox", "PopupFrame"));
    SetBounds(BackgroundPanel, QRect(kEdge, kEdge, kPanelWidth, kPanelHeight));
    BuildOrderKindChoice();
    BuildOrderTable();
    BuildSumsAndOptions();
    ConnectHandlers();
}

// The title and the choice between the online order and the CD, with the JPEG 2000 option.
void TFrameOrderMain::BuildOrderKindChoice()
{
    TitleLabel = MakeLabel(BackgroundPanel, "TitleLabel", "PageTitle", Tr8("Your order"), QRect(kEdge, 12, 400, 28));
    OverviewLabel =
        MakeLabel(BackgroundPanel, "OverviewLabel", "OrderText",
                  Tr8("Please choose how you would like to place your order:"), QRect(kEdge, 48, kRight - kEdge, 20));

    OnlineOrderRadio = new TECRadioButton(BackgroundPanel);
    OnlineOrderRadio->setObjectName(QStringLiteral("OnlineOrderRadio"));
    OnlineOrderRadio->SetStyle("Standard");
    // Both radio buttons share a parent, so Qt lets only one of them be checked at a time.
    // Checking this one gives IsOnlineOrder a definite answer before ApplyOrderKinds has run.
    OnlineOrderRadio->setChecked(true);
    SetBounds(OnlineOrderRadio, QRect(kEdge, 76, 20, 20));
    OnlineOrderTitleLabel = MakeLabel(BackgroundPanel, "OnlineOrderTitleLabel", "OrderTitle", Tr8("Order online"),
                                      QRect(40, 76, 320, 20), "BG01_Text_Bold");
    // Built without a text, because the wording depends on the delivery type;
    // UpdateDeliveryTypeText fills it in.
    OnlineOrderLabel =
        MakeLabel(BackgroundPanel, "OnlineOrderLabel", "OrderHint", {}, QRect(40, 98, 340, 68), "BG01_Text");
    OnlineOrderLabel->WordWrap = true;

    CDBurnAndSendRadio = new TECRadioButton(BackgroundPanel);
    CDBurnAndSendRadio->setObjectName(QStringLiteral("CDBurnAndSendRadio"));
    CDBurnAndSendRadio->SetStyle("Standard");
    SetBounds(CDBurnAndSendRadio, QRect(400, 76, 20, 20));
    CDBurnTitleLabel = MakeLabel(BackgroundPanel, "CDBurnTitleLabel", "OrderTitle", Tr8("Burn onto CD and hand in"),
                                 QRect(424, 76, 320, 20), "BG01_Text_Bold");

    JPG2000CheckBox = new TECCheckBox(BackgroundPanel);
    JPG2000CheckBox->setObjectName(QStringLiteral("JPG2000CheckBox"));
    JPG2000CheckBox->SetStyle("Standard");
    JPG2000CheckBox->setText(Tr("Transfer pictures as JPEG 2000"));
    SetBounds(JPG2000CheckBox, QRect(400, 104, 296, 22));
    // The information button sits beside the hint, wide enough for its icon and caption.
    constexpr int infoWidth = 120;
    // Starts at x 624 (744 - 120). The hint that follows is 192 wide from x 424, so it ends at 616
    // and leaves a gap of 8.
    JPG2000InfoButton = MakeButton(BackgroundPanel, "JPG2000InfoButton", "NavIcon", Tr8("Information"),
                                   QRect(kRight - infoWidth, 132, infoWidth, 32), "Grey", "Help");
    JPG2000Label = MakeLabel(BackgroundPanel, "JPG2000Label", "OrderHint",
                             Tr8("Smaller files, shorter transfer; the pictures keep their quality."),
                             QRect(424, 132, kRight - infoWidth - 8 - 424, 40), "BG01_Text");
    JPG2000Label->WordWrap = true;
}

// The order table: column titles over the rows, and the buttons under it.
void TFrameOrderMain::BuildOrderTable()
{
    // The titles have fixed offsets, while this page sets only the outer bounds of a row and not
    // its columns. Moving a title therefore does not move the matching column in OrderRowWidget.
    CartTitleNameLabel = MakeLabel(BackgroundPanel, "CartTitleNameLabel", "OrderTitle", Tr8("Product"),
                                   QRect(kEdge + 12, kViewerTop - 24, 260, 20), "BG01_Text_Bold");
    CartTitleDeliveryLabel = MakeLabel(BackgroundPanel, "CartTitleDeliveryLabel", "OrderTitle", Tr8("Delivery time"),
                                       QRect(kEdge + 284, kViewerTop - 24, 128, 20), "BG01_Text_Bold");
    CartTitleQuantityLabel = MakeLabel(BackgroundPanel, "CartTitleQuantityLabel", "OrderTitle", Tr8("Quantity"),
                                       QRect(kEdge + 416, kViewerTop - 24, 100, 20), "BG01_Text_Bold");
    CartTitlePriceLabel = MakeLabel(BackgroundPanel, "CartTitlePriceLabel", "OrderPriceTitle", Tr8("Price"),
                                    QRect(kEdge + 524, kViewerTop - 24, 100, 20), "BG01_Text_Bold");

    GroupViewer = new TMouseWheelScrollBox(BackgroundPanel);
    GroupViewer->setObjectName(QStringLiteral("GroupViewer"));
    GroupViewer->setFrameShape(QFrame::NoFrame);
    GroupViewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // LayoutRows sets the size of the surface itself. If the box resized its widget, that size
    // would be overridden and a long table could not scroll.
    GroupViewer->setWidgetResizable(false);
    // The table's surface behind the rows fills the whole box.
    auto* content = new TECPanel;
    content->setObjectName(QStringLiteral("GroupViewerContent"));
    content->SetStyle(PickStyle("panel", "OrderRow", "Content"));
    GroupViewer->setWidget(content);
    SetBounds(GroupViewer, QRect(kEdge, kViewerTop, kRight - kEdge, kViewerHeight));
    // A template that is never shown or filled: LayoutRows takes the position of the first row and
    // the height of every row from it.
    GroupPanel = new OrderRowWidget(content);
    GroupPanel->hide();

    InsertProductButton = MakeButton(BackgroundPanel, "InsertProductButton", "Green", Tr8("Add product"),
                                     QRect(kEdge, kBelowTable, 120, 32));
    CartMenuButton =
        MakeButton(BackgroundPanel, "CartMenuButton", "Grey", Tr8("Cart"), QRect(kEdge + 132, kBelowTable, 96, 32));
}

// The sums, the gift certificate and the delivery options, the error line, the terms and Next.
void TFrameOrderMain::BuildSumsAndOptions()
{
    // The sums, right-aligned in a column of their own.
    const int titleLeft = 420, valueLeft = 580, valueWidth = kRight - valueLeft;
    // Values run from x 580 to 744. The combo box starts 20 further left, at 560, and is 184 wide,
    // so it ends on the same edge as the prices.
    ShippingTypeLabel = MakeLabel(BackgroundPanel, "ShippingTypeLabel", "OrderText", Tr8("Delivery method:"),
                                  QRect(titleLeft, kBelowTable + 6, 150, 20));
    ShippingCombo = new TECComboBox(BackgroundPanel);
    ShippingCombo->setObjectName(QStringLiteral("ShippingCombo"));
    ShippingCombo->SetStyle("Standard");
    SetBounds(ShippingCombo, QRect(valueLeft - 20, kBelowTable + 2, valueWidth + 20, 28));
    // The heights given from here on are only starting positions. LayoutTotals stacks the visible
    // rows anew after each change of the totals and keeps just their x.
    int y = kBelowTable + 40;
    ShippingCostsLabel = MakeLabel(BackgroundPanel, "ShippingCostsLabel", "OrderText", Tr8("Shipping costs:"),
                                   QRect(titleLeft, y, 150, 20));
    ShippingPriceLabel =
        MakeLabel(BackgroundPanel, "ShippingPriceLabel", "OrderPrice", {}, QRect(valueLeft, y, valueWidth, 20));
    y += 24;
    OrderValueTitleLabel = MakeLabel(BackgroundPanel, "OrderValueTitleLabel", "OrderText", Tr8("Order value:"),
                                     QRect(titleLeft, y, 150, 20));
    OrderPriceLabel =
        MakeLabel(BackgroundPanel, "OrderPriceLabel", "OrderPrice", {}, QRect(valueLeft, y, valueWidth, 20));
    y += 24;
    HandlingFeeTitleLabel = MakeLabel(BackgroundPanel, "HandlingFeeTitleLabel", "OrderText", Tr8("Handling fee:"),
                                      QRect(titleLeft, y, 150, 20));
    HandlingFeeLabel =
        MakeLabel(BackgroundPanel, "HandlingFeeLabel", "OrderPrice", {}, QRect(valueLeft, y, valueWidth, 20));
    y += 28;
    OverallSumTitleLabel = MakeLabel(BackgroundPanel, "OverallSumTitleLabel", "OrderTotal", Tr8("Total:"),
                                     QRect(titleLeft, y, 150, 22), "BG01_Text_Bold");
    SumPriceLabel = MakeLabel(BackgroundPanel, "SumPriceLabel", "OrderTotalPrice", {},
                              QRect(valueLeft, y, valueWidth, 22), "BG01_Text_Bold");
    y += 28;
    DeliveryTimeTitleLabel = MakeLabel(BackgroundPanel, "DeliveryTimeTitleLabel", "OrderText", Tr8("Delivery time:"),
                                       QRect(titleLeft, y, 150, 20));
    OverallDeliveryTimeLabel =
        MakeLabel(BackgroundPanel, "OverallDeliveryTimeLabel", "OrderPrice", {}, QRect(valueLeft, y, valueWidth, 20));

    // The certificate and the delivery options on the left.
    int left = kBelowTable + 48;
    CouponLabel = MakeLabel(BackgroundPanel, "CouponLabel", "OrderText", Tr8("Gift certificate:"),
                            QRect(kEdge, left + 4, 120, 20));
    CouponEdit = new TECEdit(BackgroundPanel);
    CouponEdit->setObjectName(QStringLiteral("CouponEdit"));
    CouponEdit->SetStyle("Standard");
    SetBounds(CouponEdit, QRect(kEdge + 124, left, 220, 28));
    Label5 = MakeLabel(BackgroundPanel, "Label5", "OrderHint", Tr8("Enter the code printed on your gift certificate."),
                       QRect(kEdge, left + 32, 360, 18), "BG01_Text");
    // Takes the same place as Label5. SetCouponControlsEnabled shows one of the two, so they never
    // have to share the space once it has run.
    CouponNotActiveLabel = MakeLabel(BackgroundPanel, "CouponNotActiveLabel", "OrderHint",
                                     Tr8("Gift certificates are accepted with online orders only."),
                                     QRect(kEdge, left + 32, 360, 18), "BG01_Text");
    CouponNotActiveLabel->hide();
    left += 56;
    PartialDeliveryCheckBox = new TECCheckBox(BackgroundPanel);
    PartialDeliveryCheckBox->setObjectName(QStringLiteral("PartialDeliveryCheckBox"));
    PartialDeliveryCheckBox->SetStyle("Standard");
    PartialDeliveryCheckBox->setText(Tr("Send each part as soon as it is ready"));
    SetBounds(PartialDeliveryCheckBox, QRect(kEdge, left, 360, 22));
    left += 26;
    ShippingInfoLabel =
        MakeLabel(BackgroundPanel, "ShippingInfoLabel", "OrderHint", {}, QRect(kEdge, left, 380, 32), "BG01_Text");
    ShippingInfoLabel->WordWrap = true;

    // Sits at y 538, just under the totals: with every totals row shown they take 160 pixels from
    // y 376 and end at 536.
    PriceInfoLabel = MakeLabel(BackgroundPanel, "PriceInfoLabel", "OrderHint", {},
                               QRect(titleLeft, kPanelHeight - 62, kRight - titleLeft, 18), "BG01_Text");
    PriceInfoLabel->hide();
    ErrorLabel = MakeLabel(BackgroundPanel, "ErrorLabel", "Error", {}, QRect(190, kPanelHeight - 48, 360, 34));
    ErrorLabel->WordWrap = true;
    ErrorLabel->hide();
    AGBInfoLabel = MakeLabel(BackgroundPanel, "AGBInfoLabel", "Link", Tr8("Terms and conditions"),
                             QRect(kEdge, kPanelHeight - 40, 160, 20));
    AGBInfoLabel->setCursor(Qt::PointingHandCursor);
    NextButton = MakeButton(BackgroundPanel, "NextButton", "GreenRight", Tr8("Next"),
                            QRect(kRight - 80, kPanelHeight - 48, 80, 32), "Green");
    SetAnchors(NextButton, akRight | akBottom);
}

// Buttons of the page's own kind get an OnClick function with the sender; the handlers of plain Qt
// signals are wrapped in Guarded here.
void TFrameOrderMain::ConnectHandlers()
{
    InsertProductButton->OnClick = [this](QObject*) { InsertProductButtonClick(); };
    NextButton->OnClick = [this](QObject*) { NextButtonClick(); };
    JPG2000InfoButton->OnClick = [this](QObject*) { JPG2000InfoButtonClick(); };
    // The clicked signal comes from the user only, not from setChecked. ApplyOrderKinds can
    // therefore set the radio buttons without starting a recalculation, and code that wants the
    // handler to run must call it.
    connect(OnlineOrderRadio, &QRadioButton::clicked, this, [this] { Guarded("OnlineOrderRadio", [this] { OnlineOrderRadioClick(); }); });
    connect(CDBurnAndSendRadio, &QRadioButton::clicked, this,
            [this] { Guarded("CDBurnAndSendRadio", [this] { CDBurnAndSendRadioClick(); }); });
    // Likewise activated is not sent when code sets the current index, so FillShippingCombo can
    // refill the box without coming back through ShippingComboChange.
    connect(ShippingCombo, &QComboBox::activated, this, [this] { Guarded("ShippingCombo", [this] { ShippingComboChange(); }); });
    connect(PartialDeliveryCheckBox, &QCheckBox::clicked, this,
            [this] { Guarded("PartialDeliveryCheckBox", [this] { PartialDeliveryCheckBoxClick(); }); });
    // The box is watched for its resizing, the three labels for mouse clicks; eventFilter tells
    // them apart.
    GroupViewer->installEventFilter(this);
    OnlineOrderTitleLabel->installEventFilter(this);
    CDBurnTitleLabel->installEventFilter(this);
    AGBInfoLabel->installEventFilter(this);
}

TWOCApp* TFrameOrderMain::App() const
{
    return m_services.App();
}

// The order lives inside the workflow, so this is a borrowed pointer, and it is null while there
// is no application or no workflow. Callers ask for it anew instead of keeping it.
TWOCOrder* TFrameOrderMain::Order() const
{
    TWOCApp* app = App();
    return app != nullptr && app->OrderWorkflow != nullptr ? &app->OrderWorkflow->Order : nullptr;
}

OrderRowWidget* TFrameOrderMain::Row(int index) const
{
    // An index outside the table gives null. The cast further down relies on RefreshOrderTable,
    // which puts nothing but an OrderRowWidget into Control.
    if (index < 0 || index >= m_infos.Count())
        return nullptr;
    return static_cast<OrderRowWidget*>(m_infos.GetItem(index)->Control.get());
}

bool TFrameOrderMain::IsOnlineOrder() const
{
    return OnlineOrderRadio->isChecked();
}

// The order takes the page's order kind before anything is priced: the preparation of the order
// may give the chosen charges a delivery type without a channel, and the protocol prices the
// cart under the channel's price model.
void TFrameOrderMain::StoreOrderKind()
{
    TWOCOrder* order = Order();
    if (order == nullptr)
        return;
    order->OnlineOrder = IsOnlineOrder();
    // Only a missing channel (0) is filled in. Charges that already name a channel keep it, even
    // when the order kind has just changed.
    if (order->ShippingCharges.PriceModelKind == 0)
        order->ShippingCharges.PriceModelKind = order->OnlineOrder ? kPriceModelOnline : kPriceModelCD;
}

int TFrameOrderMain::ShippingFeeMode() const
{
    const TWOCApp* app = App();
    return app ? ReadPrintOrderSettings(app->Settings).shippingfee_display_mode : 2;
}

// The protocol's BaseFees feature goes into the reading of the settings, so the same settings can
// give another mode under another protocol. Without an application the mode is 0.
int TFrameOrderMain::BaseFeeMode() const
{
    TWOCApp* app = App();
    if (app == nullptr)
        return 0;
    const bool baseFees = app->OrderInterface && app->OrderInterface->GetProtocolFeatures().BaseFees;
    return ReadPrintOrderSettings(app->Settings, baseFees).basefee_display_mode;
}

// ---- Messages ----

bool TFrameOrderMain::event(QEvent* event)
{
    // Ordinary Qt events give null here and go straight to QWidget; only the application's own
    // messages enter the switch.
    TWOCMessage* message = AsWOCMessage(event);
    if (message == nullptr)
        return QWidget::event(event);
    try {
        switch (message->Msg()) {
        case kPageRefreshMessage:
            // A refresh with WParam 8, or with both parameters 1, is taken but changes nothing.
            // Other values refill the page, such as the 2 that NextButtonClick sends after
            // adjusting photo books.
            if (message->WParam != 8 && !(message->WParam == 1 && message->LParam == 1))
                Enter();
            return true;
        case kPageCreatedMessage:
            FrameResize();
            return true;
        case kAppMessageDlgMessage: {
            // LParam carries a pointer that belongs to the sender, so the text is converted and
            // shown before this returns, and the pointer is not kept.
            const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
            // The focus goes to the code field only if it can be typed into; with coupons hidden
            // or disabled just the error text appears.
            if (message->WParam == kErrorCouponUnknown && CouponEdit->isVisible() && CouponEdit->isEnabled())
                CouponEdit->setFocus();
            if (params != nullptr && !params->Text.isEmpty())
                ShowError(Utf8ToWide(params->Text, true));
            message->Result = 1;
            return true;
        }
        default:
            break;
        }
    } catch (...) {
        // Exceptions that Enter passes on end here. The message still counts as handled, since
        // part of the refill may already have been done.
        ReportHandlerException("TFrameOrderMain");
        return true;
    }
    return QWidget::event(event);
}

bool TFrameOrderMain::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed and still reaches the box through the call at the end, whereas a
    // click on one of the labels is used up.
    if (watched == GroupViewer && event->type() == QEvent::Resize)
        Guarded("GroupViewer", [this] { LayoutRows(); });
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == OnlineOrderTitleLabel || watched == CDBurnTitleLabel) {
            Guarded("CheckboxLabel", [&] { CheckboxLabelClick(watched); });
            return true;
        }
        if (watched == AGBInfoLabel) {
            Guarded("AGBInfoLabel", [this] { AGBInfoLabelLinkClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameOrderMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Guarded("TFrameOrderMain.FrameResize", [this] { FrameResize(); });
}

void TFrameOrderMain::FrameResize()
{
    // Covers a resize that arrives before BuildControls has made the panels; LayoutRows would then
    // work on a table that does not exist yet.
    if (BackgroundPanel == nullptr || FramePanel == nullptr)
        return;
    LayoutRows();
    const QSize host = FramePanel->size();
    // Centres the fixed-size panel. A host 1000 wide puts it at x 120; one only 700 wide would
    // give -30, and the lower bound of 0 keeps the left edge in view instead.
    BackgroundPanel->move(std::max(0, (host.width() - BackgroundPanel->width()) / 2),
                          std::max(0, (host.height() - BackgroundPanel->height()) / 2));
}

// ---- Entering ----

void TFrameOrderMain::Enter()
{
    TWOCApp* app = App();
    if (app == nullptr)
        return;
    // Must be cleared before the refill: RefreshOrderTable reads it when it decides about Next, so
    // a block from an earlier visit would otherwise last.
    m_nextBlocked = false;
    try {
        app->SetActiveImageView(nullptr);
        // A loaded cart replaces the cart and its menu.
        if (app->Cart)
            CartMenuButton->SetPopupMenu(app->Cart->GetCartMenu());
        if (!IsDebugMode())
            ShippingInfoLabel->SetWideCaption({});
        HideError();
        // Comes before the combo box and the table, because both are priced for the channel that
        // the radio buttons stand for.
        ApplyOrderKinds();
        JPG2000CheckBox->setChecked(app->RegConfig && app->RegConfig->GetBoolValue("JPG2000", false));
        // Rows are matched by the address of their cart item. After another cart was loaded those
        // addresses mean nothing, so entering the page starts without old rows, unlike a refresh
        // after a click.
        m_infos.Clear();
        GroupPanel->hide();
        // The combo box comes first since it may put the cheapest charges into the order, and the
        // totals drawn with the table include them.
        FillShippingCombo();
        RefreshOrderTable();
        UpdateDeliveryTypeText();
        // Only an empty field takes the code stored in the order, so a code that was typed but not
        // yet sent on survives a refresh.
        if (TWOCOrder* order = Order(); order && CouponEdit->text().isEmpty())
            CouponEdit->setText(Utf8ToWide(order->Coupon.Code, true));
        app->HidePriceLabels({CartTitlePriceLabel, OrderValueTitleLabel, ShippingCostsLabel, ShippingTypeLabel,
                              OverallSumTitleLabel, ShippingCombo});
        // Partial delivery makes sense only with several order sequences. With a single one the
        // box is also unchecked, so that no earlier choice shows in it.
        const bool partial = app->OrderInterface && Order() && HasSeveralOrderSequences(*app->OrderInterface, *Order());
        PartialDeliveryCheckBox->setEnabled(partial);
        if (!partial)
            PartialDeliveryCheckBox->setChecked(false);
        if (const int32_t color = app->GetIntSetting("cart_order_table_color", kUnchangedColor); color != kUnchangedColor) {
            if (auto* surface = qobject_cast<TECPanel*>(GroupViewer->widget()))
                surface->SetColor(uint32_t(color));
        }
        ShippingComboChange();
        UpdateTotals();
        // Runs last because HideError at the start of the refill has cleared the line; a code
        // typed for a CD order gets its warning back here.
        ShowCouponWarning();
    } catch (const EWOCException& e) {
        // Only incomplete product data is dealt with on the page itself; every other code goes on
        // to the handler in event.
        if (e.Code() != kErrorIncompleteProduct)
            throw;
        ShowSeriousError();
    }
    // Whatever the refill did to the button, a blocked order leaves this method with Next
    // disabled.
    if (m_nextBlocked)
        NextButton->setEnabled(false);
}

void TFrameOrderMain::ApplyOrderKinds()
{
    TWOCApp* app = App();
    const bool online = app->GetBoolSetting("support_online_order", true);
    const bool cd = app->GetBoolSetting("support_cd_order", true);
    const bool jpeg2000 = app->IsJpeg2000ControlsShown();
    const bool both = online && cd;
    // A choice is offered only when both kinds are supported. In that case the button the user
    // checked before is left alone.
    OnlineOrderRadio->setVisible(both);
    CDBurnAndSendRadio->setVisible(both);
    if (both) {
        for (QWidget* control : {static_cast<QWidget*>(JPG2000CheckBox), static_cast<QWidget*>(JPG2000InfoButton),
                                 static_cast<QWidget*>(JPG2000Label)})
            control->setVisible(jpeg2000);
        // These are shown explicitly because the branch for a single kind may have hidden them on
        // an earlier visit.
        OverviewLabel->show();
        OnlineOrderLabel->show();
        OnlineOrderTitleLabel->show();
        CDBurnTitleLabel->show();
    } else {
        // Both calls are needed. Qt refuses to uncheck the checked button of an exclusive group,
        // so with CD only it is the second call, checking the CD button, that clears the online
        // one.
        OnlineOrderRadio->setChecked(online);
        CDBurnAndSendRadio->setChecked(cd && !online);
        for (QWidget* control : {static_cast<QWidget*>(JPG2000CheckBox), static_cast<QWidget*>(JPG2000InfoButton),
                                 static_cast<QWidget*>(JPG2000Label)})
            control->setVisible(online && jpeg2000);
        OnlineOrderLabel->setVisible(online);
        OnlineOrderTitleLabel->setVisible(online);
        CDBurnTitleLabel->setVisible(cd && !online);
        OverviewLabel->hide();
    }
    // From here on IsOnlineOrder gives the settled kind, so the controls that depend on it and the
    // order itself are brought in line last.
    SetJpeg2000ControlsEnabled(IsOnlineOrder());
    SetCouponControlsEnabled(online && IsOnlineOrder());
    if (TWOCOrder* order = Order())
        order->OnlineOrder = IsOnlineOrder();
}

void TFrameOrderMain::SetCouponControlsEnabled(bool enabled)
{
    CouponEdit->setEnabled(enabled);
    CouponLabel->setEnabled(enabled);
    // isVisibleTo asks whether a control would show once the panel does, so the test also works
    // while the page is hidden. When the constructor has hidden the coupon controls, all three
    // tests fail and neither hint is brought back.
    if (CouponEdit->isVisibleTo(BackgroundPanel) || Label5->isVisibleTo(BackgroundPanel)
        || CouponNotActiveLabel->isVisibleTo(BackgroundPanel)) {
        Label5->setVisible(enabled);
        CouponNotActiveLabel->setVisible(!enabled);
    }
}

void TFrameOrderMain::SetJpeg2000ControlsEnabled(bool enabled)
{
    JPG2000CheckBox->setEnabled(enabled);
    JPG2000InfoButton->setEnabled(enabled);
    JPG2000Label->setEnabled(enabled);
}

// ---- The table ----

void TFrameOrderMain::RefreshOrderTable()
{
    TWOCApp* app = App();
    if (app == nullptr)
        return;
    // The kind goes into the order before the recalculation, because the cart is priced for the
    // order's channel.
    StoreOrderKind();
    TCartHandling(*app).RecalculateCart(true);
    TCartSummaryArray lines;
    // Without a cart, a catalogue or an order interface no summary is built: the table is empty
    // and products may still be added.
    bool mayAdd = true;
    if (app->Cart && app->Products && app->OrderInterface)
        mayAdd = BuildSummary(*app->Cart, *app->Products, *app->OrderInterface, lines, cslByKind);
    InsertProductButton->setEnabled(mayAdd);

    QWidget* content = GroupViewer->widget();
    TCartSummaryInfos rows;
    for (const TCartSummaryData& line : lines) {
        // Items waiting for their removal are still in the cart but get no row.
        if (line.Item != nullptr && line.Item->IsMarkedForRemoval())
            continue;
        auto info = std::make_unique<TCartSummaryInfo>();
        info->Data = line;
        // The row of the same cart item (or, without one, of the same product) is taken over.
        for (int i = 0; i < m_infos.Count() && !info->Control; ++i) {
            // Taking over rows keeps the widget alive whose plus or minus button is just being
            // clicked: this refresh runs inside that button's handler, which goes on using the row
            // afterwards.
            TCartSummaryInfo* old = m_infos.GetItem(i);
            if (!old->Control)
                continue;
            const bool same = line.Item != nullptr ? old->Data.Item == line.Item
                                                   : old->Data.Item == nullptr && old->Data.Product == line.Product;
            // Moving the widget out empties the old entry, so the test above passes over it and no
            // two new lines can claim the same row.
            if (same)
                info->Control = std::move(old->Control);
        }
        if (!info->Control) {
            auto* row = new OrderRowWidget(content);
            row->setObjectName(QStringLiteral("GroupPanel%1").arg(rows.Count() + 1));
            // Handlers are set once, when the row is made, and carry no index. RowOfSender finds
            // the row from the sender, so a row that is taken over at another place still works.
            row->SetupButton->OnClick = [this](QObject* sender) { SetupButtonClick(sender); };
            row->DeleteButton->OnClick = [this](QObject* sender) { DeleteButtonClick(sender); };
            row->IncreaseButton->OnClick = [this](QObject* sender) { IncreaseButtonClick(sender); };
            row->DecreaseButton->OnClick = [this](QObject* sender) { DecreaseButtonClick(sender); };
            info->Control.reset(row);
        }
        rows.Add(std::move(info));
    }
    // Rows not taken over go with the old list.
    m_infos.Clear();
    m_infos = std::move(rows);

    const TCart* cart = app->Cart.get();
    for (int i = 0; i < m_infos.Count(); ++i) {
        TCartSummaryInfo* info = m_infos.GetItem(i);
        auto* row = static_cast<OrderRowWidget*>(info->Control.get());
        const TCartSummaryData& data = info->Data;
        // The tag is what RowOfSender reads. It is renewed on every refresh because the indexes
        // shift when a row goes: after deleting row 0, the former row 1 must carry 0.
        SetControlTag(row, i);
        // The colour names count from one: index 0 is the first row and takes the odd colour,
        // white.
        row->SetColor(i % 2 == 0 ? kRowColorOdd : kRowColorEven);
        const bool hasItem = data.Item != nullptr;
        // A line without an item of its own gives these buttons nothing to change or remove, so
        // they are hidden.
        row->DeleteButton->setVisible(hasItem);
        row->IncreaseButton->setVisible(hasItem);
        row->DecreaseButton->setVisible(hasItem);
        row->NameLabel->SetWideCaption(data.Name);
        if (IsDebugMode() && data.Product != nullptr)
            row->NameLabel->setToolTip(QString::fromUtf8(data.Product->GetFullId()));
        row->PriceLabel->SetWideCaption(FormatPrice(true, false, data.Total));
        // The longest delivery time among the cart items of the line's order group.
        QByteArray group;
        if (hasItem) {
            group = data.Item->OrderSequenceKey;
        } else if (cart != nullptr) {
            // A line without an item borrows the order group of the first cart item with the same
            // product. If none is found the group stays empty.
            for (const TCartItemData* item : cart->Items())
                if (item->Product == data.Product) {
                    group = item->OrderSequenceKey;
                    break;
                }
        }
        const int days = cart != nullptr ? cart->GetMaxDeliveryDays(group) : 0;
        row->DeliveryTimeLabel->SetWideCaption(FormatDays(days, true));
        row->QuantityLabel->SetWideCaption(QString::number(data.Quantity));
        int minimum = data.Product != nullptr ? data.Product->GetMinCount() : 1;
        // A product without a usable minimum counts as 1, so the minus button never leads to 0;
        // removing an item is left to the delete button. With a minimum of 10 and a quantity of
        // 10, minus is off and plus is on if the limit is 99.
        if (minimum <= 0)
            minimum = 1;
        row->IncreaseButton->setEnabled(data.Quantity < m_maxQuantity);
        row->DecreaseButton->setEnabled(data.Quantity > minimum);
        row->show();
    }
    // The rows must all be in m_infos by now, since their number decides about the scroll bar and
    // the width.
    LayoutRows();

    OverallDeliveryTimeLabel->SetWideCaption(FormatDays(cart ? cart->GetMaxDeliveryDays({}) : 0, true));
    if (cart != nullptr && cart->HasTeaserItem()) {
        ShippingPriceLabel->SetWideCaption(QStringLiteral("-"));
        OrderPriceLabel->SetWideCaption(QStringLiteral("-"));
    } else {
        UpdateTotals();
    }
    // A total that cannot be had shows "???" and the order cannot go on.
    float total = 0;
    bool valid = false;
    CalcShownTotal(*app, total, valid);
    SumPriceLabel->SetWideCaption(valid ? FormatPrice(true, false, total) : QStringLiteral("???"));
    // The only place that enables Next. UpdateTotals and ShowSeriousError can merely switch it
    // off, so a page whose total has become valid again needs this refresh.
    NextButton->setEnabled(cart != nullptr && !cart->IsEmpty() && !m_nextBlocked && valid);
}

void TFrameOrderMain::FillShippingCombo()
{
    TWOCApp* app = App();
    TWOCOrder* order = Order();
    if (app == nullptr)
        return;
    StoreOrderKind();
    // The charges are read from the order only after the recalculation, so that the list offered
    // belongs to the present cart and order kind.
    TCartHandling(*app).RecalculateCart(true);
    TShippingComboInput input;
    input.CartEmpty = !app->Cart || app->Cart->IsEmpty();
    input.Channel = IsOnlineOrder() ? kPriceModelOnline : kPriceModelCD;
    input.PreferredType = app->GetIntSetting("preferred_delivery_type", 0);
    if (order != nullptr) {
        input.Charges = order->ShippingChargesList;
        input.Chosen = order->ShippingCharges;
        input.OrderDeliveryType = order->DeliveryType;
    }
    // The qualified name is needed: without it the call would find this method instead of the free
    // function that makes the choice.
    const TShippingComboChoice choice = woc::FillShippingCombo(input);

    ShippingCombo->clear();
    QStringList names;
    for (const QByteArray& name : choice.Names)
        names << Tr(name.constData());
    ShippingCombo->AssignWideItems(names);
    // Each entry carries its whole charges record. ShippingComboChange can copy it into the order
    // without looking up the list again, which may have changed by then.
    for (int i = 0; i < int(choice.Entries.size()); ++i)
        ShippingCombo->setItemData(i, QVariant::fromValue(choice.Entries[size_t(i)]));
    ShippingCombo->setEnabled(choice.Enabled);
    ShippingCombo->setCurrentIndex(choice.Selected);
    // Setting the index does not run ShippingComboChange, so a cheapest entry chosen on the user's
    // behalf is written to the order here. Otherwise the order keeps the charges it has.
    if (choice.TakesCheapest && order != nullptr)
        order->ShippingCharges = choice.Entries[size_t(choice.Selected)];
    ShippingCombo->setVisible(choice.Visible && app->Settings.Value("show_prices") != "0");
    // Also a single entry is the order's delivery type: the shipping charges are found by it.
    UpdateDeliveryTypeText();
}

void TFrameOrderMain::ShippingComboChange()
{
    TWOCOrder* order = Order();
    const int index = ShippingCombo->currentIndex();
    // An empty box has index -1; the order then keeps its charges and only the texts and sums are
    // renewed.
    if (order != nullptr && index >= 0) {
        const QVariant data = ShippingCombo->itemData(index);
        if (data.canConvert<TWOCShippingCharges>())
            order->ShippingCharges = data.value<TWOCShippingCharges>();
    }
    // The delivery type has to be stored before the totals, because SelectShippingCharges, which
    // UpdateTotals calls, finds the charges by it.
    UpdateDeliveryTypeText();
    UpdateTotals();
    UpdateShippingInfoText();
}

void TFrameOrderMain::UpdateDeliveryTypeText()
{
    TWOCOrder* order = Order();
    if (order == nullptr)
        return;
    // The selected entry wins over the charges in the order; those count only when the box has no
    // selection or the entry holds no charges.
    TDeliveryType type = order->ShippingCharges.DeliveryType;
    const int index = ShippingCombo->currentIndex();
    if (index >= 0) {
        const QVariant data = ShippingCombo->itemData(index);
        if (data.canConvert<TWOCShippingCharges>())
            type = data.value<TWOCShippingCharges>().DeliveryType;
    }
    // More than a text update: this is where the page stores the delivery type in the order.
    order->DeliveryType = type;
    // Delivery types other than these two leave the description as it was.
    if (type == dtPostalDelivery)
        OnlineOrderLabel->SetWideCaption(Tr("Select this option if you would like to directly transfer your photos "
                                            "online. You will receive your photos in a few days by mail. "));
    else if (type == dtPickupAtStore)
        OnlineOrderLabel->SetWideCaption(Tr("Select this option if you would like to directly transfer your photos "
                                            "online. You can pick them up at the branch location you have selected. "));
}

void TFrameOrderMain::UpdateShippingInfoText()
{
    TWOCApp* app = App();
    TWOCOrder* order = Order();
    if (app == nullptr || order == nullptr || !app->Cart)
        return;
    // Only a protocol with order sequences counts them; the others have no count to give.
    IOrderInterface* orders = app->OrderInterface.get();
    const int sequences =
        orders && orders->GetProtocolFeatures().OrderSequences ? orders->CalculateOrderSequences(*order, false) : 1;
    // A box that is hidden does not count as checked, so a choice the user cannot see has no
    // effect on the text.
    const int state = ShippingInfoState(sequences, app->Cart->SplitsIntoOrderSequences(),
                                        PartialDeliveryCheckBox->isVisible() && PartialDeliveryCheckBox->isChecked());
    ShippingInfoLabel->SetWideCaption(
        ShippingInfoText(order->DeliveryType, state, [](const QByteArray& key) { return GetLanguageText(key); }).trimmed());
}

void TFrameOrderMain::UpdateTotals()
{
    TWOCApp* app = App();
    TWOCOrder* order = Order();
    if (app == nullptr || order == nullptr || app->OrderWorkflow == nullptr)
        return;
    StoreOrderKind();
    // The kind and the charges must be settled before anything is calculated; the shipping costs,
    // the base fee and the total below all depend on them.
    app->OrderWorkflow->SelectShippingCharges();
    TOrderTotals totals(*app);
    const float shipping = totals.CalcShippingCharges();
    ShippingPriceLabel->SetWideCaption(FormatPrice(true, false, shipping));
    float baseFee = 0;
    if (app->Cart && app->OrderInterface) {
        OrderPriceLabel->SetWideCaption(FormatPrice(true, false, float(GetOrderTotal(*app->Cart, *app->OrderInterface))));
        baseFee = GetBaseFees(*app->Cart, *app->OrderInterface, IsOnlineOrder() ? kPriceModelOnline : kPriceModelCD);
    }
    // The decision uses the numbers just worked out, the two display modes and the number of
    // delivery choices, so it has to be made again each time one of them changes.
    const TTotalsVisibility shown =
        TotalsVisibility(ShippingFeeMode(), ShippingCombo->count(), shipping, BaseFeeMode(), baseFee);
    const bool prices = app->Settings.Value("show_prices") != "0";
    ShippingCostsLabel->setVisible(shown.ShippingCosts && prices);
    ShippingPriceLabel->setVisible(shown.ShippingCosts);
    ShippingTypeLabel->setVisible(shown.ShippingType && prices);
    // Writing the fee and showing it are separate decisions, so the label can hold a new amount
    // while it is hidden.
    if (shown.HandlingFeeWritten)
        HandlingFeeLabel->SetWideCaption(FormatPrice(true, false, baseFee));
    HandlingFeeLabel->setVisible(shown.HandlingFeeShown);
    HandlingFeeTitleLabel->setVisible(shown.HandlingFeeShown);
    float total = 0;
    bool valid = false;
    CalcShownTotal(*app, total, valid);
    SumPriceLabel->SetWideCaption(valid ? FormatPrice(true, false, total) : QStringLiteral("???"));
    // Only ever disables. A valid total alone does not allow the order, since the cart may be
    // empty or blocked; RefreshOrderTable weighs all conditions.
    if (!valid)
        NextButton->setEnabled(false);
    // Must follow the visibility changes, because hidden rows are left out of the column.
    LayoutTotals();
}

// For callers outside Enter, which has its own handling: incomplete product data blocks the order
// with a message, and other errors pass on to the caller.
void TFrameOrderMain::GuardedTotals()
{
    try {
        UpdateTotals();
    } catch (const EWOCException& e) {
        if (e.Code() != kErrorIncompleteProduct)
            throw;
        ShowSeriousError();
    }
}

void TFrameOrderMain::ShowSeriousError()
{
    // Set before the dialog opens, so that a refresh in the meantime or afterwards cannot enable
    // Next. The block lasts until Enter runs again.
    m_nextBlocked = true;
    NextButton->setEnabled(false);
    if (TWOCApp* app = App())
        app->ShowMessageDialogW(Tr(kSeriousProductDataError), mlLeft, mkError, {B::bOK}, 0, 0);
}

void TFrameOrderMain::ShowError(const QString& text)
{
    ErrorLabel->SetWideCaption(text);
    // An empty text hides the line, so ShowError can also be used to clear it.
    ErrorLabel->setVisible(!text.isEmpty());
}

void TFrameOrderMain::HideError()
{
    ErrorLabel->SetWideCaption({});
    ErrorLabel->hide();
}

void TFrameOrderMain::ShowCouponWarning()
{
    if (!IsOnlineOrder() && !CouponEdit->text().trimmed().isEmpty())
        ShowError(Tr(kCouponOnlyOnlineText));
    else
        HideError();
}

// Rows stack from the template's top, one row height apart, as wide as the box shows them.
void TFrameOrderMain::LayoutRows()
{
    QScrollBar* bar = GroupViewer->verticalScrollBar();
    // An example with a row height of 40: four rows need 160 and fit the box as built, while five
    // need 200 and scroll. The rows are then narrowed by the bar's preferred width, which is known
    // even while the bar is not yet shown.
    const int rowHeight = GroupPanel->height();
    const bool scrolls = m_infos.Count() * rowHeight > GroupViewer->height();
    const int width = GroupViewer->width() - (scrolls ? bar->sizeHint().width() : 0);
    for (int i = 0; i < m_infos.Count(); ++i)
        SetBounds(m_infos.GetItem(i)->Control.get(), QRect(GroupPanel->x(), GroupPanel->y() + i * rowHeight, width, rowHeight));
    // At least as high as the box, so that the surface also fills the space under a short table.
    GroupViewer->widget()->resize(width, std::max(GroupViewer->height(), m_infos.Count() * rowHeight));
}

// The totals column shows its visible rows one below the other, without gaps.
void TFrameOrderMain::LayoutTotals()
{
    // Heights are the distance to the next row; the combo box needs more than a line of text. The
    // order here is the order on the page.
    const struct {
        QWidget* title;
        QWidget* value;
        int height;
    } rows[] = {
        {ShippingTypeLabel, ShippingCombo, 36},        {ShippingCostsLabel, ShippingPriceLabel, 24},
        {OrderValueTitleLabel, OrderPriceLabel, 24},   {HandlingFeeTitleLabel, HandlingFeeLabel, 24},
        {OverallSumTitleLabel, SumPriceLabel, 28},     {DeliveryTimeTitleLabel, OverallDeliveryTimeLabel, 24},
    };
    // The column starts level with the Add product button, so moving that button moves the totals
    // too.
    int y = InsertProductButton->y();
    for (const auto& row : rows) {
        // A row keeps its place while either half is shown. isHidden looks at the control's own
        // state, so the layout is also right while the page itself is hidden.
        const bool shown = !row.title->isHidden() || !row.value->isHidden();
        if (!shown)
            continue;
        // Centres a label 20 high in its row: 2 below the top in a row of 24, 4 in one of 28. In
        // the row of 36 it is 8 less 2, so 6, beside the combo box, which sits at the top.
        const int middle = y + (row.height - 20) / 2 - (row.height > 30 ? 2 : 0);
        row.title->move(row.title->x(), middle);
        row.value->move(row.value->x(), row.value == ShippingCombo ? y : middle);
        y += row.height;
    }
}

// ---- Order kind ----

void TFrameOrderMain::OrderKindChanged()
{
    // The radio button must already be switched. The steps then build on each other: kind, charges
    // for the kind, combo box with those charges, rows and finally the sums.
    StoreOrderKind();
    if (TWOCApp* app = App(); app && app->OrderWorkflow)
        app->OrderWorkflow->SelectShippingCharges();
    FillShippingCombo();
    RefreshOrderTable();
    GuardedTotals();
}

void TFrameOrderMain::OnlineOrderRadioClick()
{
    // The controls are switched before the refill, so their state is right even if the
    // recalculation fails.
    SetJpeg2000ControlsEnabled(true);
    SetCouponControlsEnabled(true);
    HideError();
    OrderKindChanged();
}

void TFrameOrderMain::CDBurnAndSendRadioClick()
{
    SetJpeg2000ControlsEnabled(false);
    const TWOCApp* app = App();
    // Whether a code may be entered with a CD order is a setting, off unless it is given.
    SetCouponControlsEnabled(app != nullptr && app->GetBoolSetting("cd_coupon_allowed", false));
    if (!CouponEdit->text().trimmed().isEmpty())
        ShowError(Tr(kCouponOnlyOnlineText));
    OrderKindChanged();
}

void TFrameOrderMain::CheckboxLabelClick(QObject* sender)
{
    // Clicking a title acts like clicking its radio button, but setChecked sends no clicked
    // signal, so the handler is called by hand. With a single order kind the buttons are hidden
    // and the titles do nothing; an option already checked is not recalculated.
    if (sender == OnlineOrderTitleLabel && OnlineOrderRadio->isVisible() && !OnlineOrderRadio->isChecked()) {
        OnlineOrderRadio->setChecked(true);
        OnlineOrderRadioClick();
    } else if (sender == CDBurnTitleLabel && CDBurnAndSendRadio->isVisible() && !CDBurnAndSendRadio->isChecked()) {
        CDBurnAndSendRadio->setChecked(true);
        CDBurnAndSendRadioClick();
    }
}

// ---- Rows ----

int TFrameOrderMain::RowOfSender(QObject* sender) const
{
    if (sender == nullptr)
        return -1;
    // For a button this is the row; for its repeat timer it is the button, and one step further up
    // gives the row.
    QObject* parent = sender->parent();
    // A repeat timer's owner is the button.
    if (parent != nullptr && qobject_cast<OrderRowWidget*>(parent) == nullptr && parent->parent() != nullptr)
        parent = parent->parent();
    const int row = GetControlTag(parent);
    // The tag alone is not enough, since another object could carry a number in range. The row
    // found by the tag must be the very widget the sender belongs to, or the result is -1.
    return row >= 0 && row < m_infos.Count() && Row(row) == parent ? row : -1;
}

bool TFrameOrderMain::SetItemQuantity(int row, int32_t quantity)
{
    if (row < 0 || row >= m_infos.Count())
        return false;
    TCartItemData* item = m_infos.GetItem(row)->Data.Item;
    if (item == nullptr)
        return true;
    // The result answers for the next step up: when 4 is asked for, it tells whether 5 would pass.
    // The probe is a separate variable because the check may change the number it is given.
    int32_t probe = quantity + 1;
    const bool result = CheckOrderQuantity(probe, item->Product, false, item->Quantity, true, item->Product);
    int32_t checked = quantity;
    CheckOrderQuantity(checked, item->Product, false, item->Quantity, false, item->Product);
    // The check may have corrected the number, so the corrected one is compared and stored. If it
    // equals the present quantity, the cart is not reported as changed and the table is not
    // redrawn.
    if (checked != item->Quantity) {
        item->Quantity = checked;
        if (TWOCApp* app = App())
            TCartHandling(*app).NotifyCartChanged();
        // Replaces the whole of m_infos. References to an entry's data taken before this call are
        // no longer valid afterwards, so callers must fetch the entry again.
        RefreshOrderTable();
    }
    return result;
}

void TFrameOrderMain::IncreaseButtonClick(QObject* sender)
{
    const int row = RowOfSender(sender);
    if (row < 0)
        return;
    const int32_t quantity = m_infos.GetItem(row)->Data.Quantity + 1;
    const bool more = SetItemQuantity(row, quantity);
    // Fetched after the change, because the refresh may have rebuilt the list. What is set here
    // comes on top of the state the refresh gave the button.
    if (OrderRowWidget* widget = Row(row)) {
        const TCartItemData* item = m_infos.GetItem(row)->Data.Item;
        // The item's own quantity counts, as the check may have stored less than was asked for.
        const int32_t now = item != nullptr ? item->Quantity : quantity;
        widget->IncreaseButton->setEnabled(more && now < m_maxQuantity);
    }
}

void TFrameOrderMain::DecreaseButtonClick(QObject* sender)
{
    const int row = RowOfSender(sender);
    if (row < 0)
        return;
    const TCartSummaryData& data = m_infos.GetItem(row)->Data;
    const int32_t quantity = data.Quantity - 1;
    const bool more = SetItemQuantity(row, quantity);
    if (OrderRowWidget* widget = Row(row)) {
        // Read anew: the reference taken above points into the list that SetItemQuantity may have
        // replaced.
        const TCartSummaryData& now = m_infos.GetItem(row)->Data;
        const int minimum = now.Product != nullptr ? std::max(1, now.Product->GetMinCount()) : 1;
        widget->DecreaseButton->setEnabled(more && now.Quantity > minimum);
    }
}

void TFrameOrderMain::DeleteButtonClick(QObject* sender)
{
    TWOCApp* app = App();
    const int row = RowOfSender(sender);
    if (app == nullptr || row < 0)
        return;
    TCartItemData* item = m_infos.GetItem(row)->Data.Item;
    if (item == nullptr)
        return;
    // The question comes only with the setting at 1; by default the item goes without one.
    if (app->GetIntSetting("confirm_cart_item_deletion", 0) == 1
        && app->ShowTitledMessageDialogW("Delete", Tr("Do you really want to delete this item?"), mlLeft, mkConfirmation,
                                         {B::bYes, B::bCancel})
               != kMrYes)
        return;
    // With the results 3 and 4 the deletion ends here, before anything has been taken out of the
    // cart.
    const int saved = item->SaveTemporaryPermanently();
    if (saved == 3 || saved == 4)
        return;
    // This question is about the album file, not the cart item. Yes keeps the file, No deletes it,
    // and both go on to remove the item; any other answer leaves the cart as it is.
    if (auto* book = dynamic_cast<TPhotoBookRefCartItemData*>(item);
        book != nullptr && app->GetBoolSetting("cart_show_del_pb_question", true)) {
        QString text = Tr("Do you want to keep the photo album file ' * ' with the associated files?");
        // The star is filled in after the translation, so the text is looked up in its fixed form.
        // Folder and last suffix are dropped: "trip.2.abc" is shown as "trip.2".
        text.replace(QLatin1Char('*'), QFileInfo(book->DocumentFileName).completeBaseName());
        const int answer =
            app->ShowTitledMessageDialogW("Delete", text, mlLeft, mkConfirmation, {B::bYes, B::bNo, B::bCancel});
        // The files go first because the name is read from the item, which must not be used after
        // RemoveCartItem.
        if (answer == kMrNo)
            TCartHandling(*app).DeletePhotobookFiles(book->DocumentFileName);
        else if (answer != kMrYes)
            return;
    }
    // The rows still refer to the item while it is being removed, so the table takes no input
    // until that is over.
    GroupViewer->setEnabled(false);
    TCartHandling(*app).RemoveCartItem(item);
    GroupViewer->setEnabled(true);
    TCartHandling(*app).NotifyCartChanged();
    FillShippingCombo();
    // Only now do the rows let go of the removed item; until here the old entry still holds its
    // address, which the refresh compares but does not follow.
    RefreshOrderTable();
    UpdateShippingInfoText();
}

void TFrameOrderMain::SetupButtonClick(QObject* sender)
{
    TWOCApp* app = App();
    const int row = RowOfSender(sender);
    if (app == nullptr || row < 0 || !app->Cart)
        return;
    // A copy rather than a reference, so it stays valid even if the rows are rebuilt while the
    // item is being opened.
    const TCartSummaryData data = m_infos.GetItem(row)->Data;
    OpenSummaryItem(*app->Cart, data);
}

// ---- Other buttons ----

void TFrameOrderMain::InsertProductButtonClick()
{
    if (TWOCApp* app = App())
        app->ReturnAfterAddProduct();
}

void TFrameOrderMain::JPG2000InfoButtonClick()
{
    if (TWOCApp* app = App())
        app->ShowJpeg2000Help();
}

void TFrameOrderMain::AGBInfoLabelLinkClick()
{
    if (TWOCApp* app = App())
        app->ExecuteAction(kActSellingTerms, QString());
}

void TFrameOrderMain::PartialDeliveryCheckBoxClick()
{
    TWOCApp* app = App();
    if (app == nullptr || !app->Cart)
        return;
    // Stored in the cart before the refresh, so that the rows, the sums and the shipping text are
    // worked out with the new choice.
    app->Cart->PartialDelivery = PartialDeliveryCheckBox->isChecked();
    RefreshOrderTable();
    UpdateShippingInfoText();
}

// ---- Next ----

void TFrameOrderMain::NextButtonClick()
{
    TWOCApp* app = App();
    TWOCOrder* order = Order();
    if (app == nullptr || order == nullptr || !app->Cart)
        return;
    // The checks come first and each can end the attempt; the coupon and the transfer choice are
    // written to the order only after all of them have passed.
    if (!app->Cart->ValidateForOrder())
        return;
    // Without an update controller nothing holds the order back.
    if (IUpdateController* update = GetUpdateController(); update != nullptr && !update->CanPlaceOrder())
        return;
    HideError();
    // A disabled field may still hold a code typed for the other order kind. Clearing it leaves
    // the code empty, and the order's coupon is then reset below.
    if (!CouponEdit->isEnabled())
        CouponEdit->clear();
    const QByteArray code = WideToUtf8(CouponEdit->text().trimmed());
    // A code is looked up only when there is one and the configuration is available; a used one
    // stops here and stays in the field for the user to change.
    if (!code.isEmpty() && app->RegConfig && !app->RegConfig->IsCouponUnused(code)) {
        app->ShowMessageDialogW(Tr(kCouponRedeemedText), mlLeft, mkInformation, {B::bClose}, 0, 0);
        return;
    }
    if (!app->CheckOrderValueLimits())
        return;
    // Three cases: no code empties the coupon, a new code starts a fresh record, and the same code
    // keeps the record with whatever else it holds.
    if (code.isEmpty())
        order->Coupon = TWOCCoupon{};
    else if (order->Coupon.Code != code) {
        order->Coupon = TWOCCoupon{};
        order->Coupon.Code = code;
    }
    order->OnlineOrder = IsOnlineOrder();
    // The transfer as JPEG 2000 is granted only to administrators of this computer.
    const bool jpeg2000 = order->OnlineOrder && JPG2000CheckBox->isChecked() && app->RegConfig && app->RegConfig->IsAdmin;
    // Kept in the order and in the application alike, and written on every attempt, so an earlier
    // yes does not outlast a switch to CD.
    order->Jpeg2000Transfer = jpeg2000;
    app->OrderJpeg2000 = jpeg2000;
    // An adjusted photo book can change what the page shows, so the order does not go on: after
    // the message the page refills itself, and the user has to press Next again.
    if (app->Products && app->Cart->RefreshPhotoBookRefs(*app->Products)) {
        app->ShowMessageDialogW(Tr(kPhotoBookAdjustedText), mlLeft, mkInformation, {B::bOK}, 0, 0);
        SendWOCMessage(this, kPageRefreshMessage, 2);
        return;
    }
    const TProtocolFeatures features = app->OrderInterface ? app->OrderInterface->GetProtocolFeatures() : TProtocolFeatures{};
    // Selected once more now that the order kind is final, before the route is chosen.
    app->OrderWorkflow->SelectShippingCharges();

    // The route is chosen from plain values alone, which keeps the decision apart from the calls
    // that carry it out.
    TNextRouteInput input;
    input.InhouseProductionMode = app->GetBoolSetting("inhouse_production_mode", false);
    input.OnlineOrder = order->OnlineOrder;
    input.LoginWithDummyAccount = app->GetBoolSetting("login_with_dummyaccount", false);
    input.SeparateDeliveryData = features.AlternativeLoginName;
    input.CDOrderWorkflow = app->GetIntSetting("cd_order_workflow", 0);
    TOrderWorkflow* workflow = app->OrderWorkflow;
    // The functions capture the application and the workflow as pointers by value, so they depend
    // neither on this page nor on the local variables of this method.
    TOrderRoadStarters starters;
    starters.ExecuteAction = [app](int32_t action) { app->ExecuteAction(action, QString()); };
    starters.CheckCouponAndLogin = [workflow] { workflow->CheckCouponAndLogin(); };
    starters.LoadOrderData = [workflow](int32_t step, int32_t next, bool withProducts) {
        workflow->LoadOrderData(step, next, withProducts);
    };
    StartOrderRoad(ChooseNextRoute(input), starters);
}

} // namespace woc
