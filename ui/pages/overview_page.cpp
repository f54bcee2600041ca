/*
 * Shows the order for final confirmation and sends it onward: summary, total and delivery data on
 * the left, payment entry, terms and the online-album offer on the right. The constructor builds
 * the widgets at fixed positions, and Refresh fills them from the workflow and the settings when a
 * page message asks for it. Widget handlers and button clicks share the workflow's Order, whose
 * payment kind is rewritten as the selection changes. Confirm and Next run the payment, terms and
 * address checks before the order goes on. m_rememberedKind carries the chosen payment kind from
 * one refresh to the next, m_pricesChanged the price comparison into the summary.
 */
#include "ui/pages/overview_page.h"

#include "app/cart/cart.h"
#include "app/core/action_table.h"
#include "app/core/app_utils.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_confirmation.h"
#include "app/order/order_interface.h"
#include "app/order/order_totals.h"
#include "app/order/order_workflow.h"
#include "app/order/price_list_types.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/ui/url_opener.h"
#include "ui/pages/confirmation_texts.h"
#include "ui/pages/overview_payment.h"
#include "ui/shell/shell_styles.h"

#include <QDate>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

TProtocolFeatures Features(const TWOCApp* app)
{
    // Without an app or an order interface the caller gets default-constructed features, so
    // callers can read the flags without a null check of their own.
    return app && app->OrderInterface ? app->OrderInterface->GetProtocolFeatures() : TProtocolFeatures();
}

// Lists the payment kinds for which the page has nothing more to ask. PaymentTypeComboChange hides
// the detail panel for these; a kind absent from the list keeps the panel visible, so a new kind
// without entry fields has to be added here.
bool HasNoDetails(uint8_t kind)
{
    return kind == 0 || kind == 3 || kind == 4 || kind == 5 || kind == 7 || kind == 8;
}

// A caption or message of the page in the language texts (the text itself while they hold none).
QByteArray Tr(const char* text)
{
    return WideToUtf8(TranslateText(QByteArray(text)));
}

// The content panel and its two columns.
// The summary's prices end this far inside its box (its frame and its text's margin).
constexpr int kPriceColumnInset = 6;
// The right column follows from the left one: it starts at 24 + 360 + 32 = 416 and is 800 - 416 -
// 24 = 360 wide, so both columns are equally wide with a margin of 24 on either side.
constexpr int kContentW = 800, kContentH = 600, kLeftX = 24, kLeftW = 360, kRightX = kLeftX + kLeftW + 32,
              kRightW = kContentW - kRightX - kLeftX;

// The Qt parent owns the new panel and deletes it with itself, so the members that hold these
// pointers never free them. The same goes for the two helpers below.
TECPanel* MakePanel(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* p = new TECPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    SetBounds(p, bounds);
    return p;
}

TECEdit* MakeEdit(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* e = new TECEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    SetBounds(e, bounds);
    return e;
}

TECComboBox* MakeCombo(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* c = new TECComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    SetBounds(c, bounds);
    return c;
}

QByteArray Text(const TECEdit* edit)
{
    return WideToUtf8(edit->text());
}

QByteArray Text(const TECComboBox* combo)
{
    return WideToUtf8(combo->currentText());
}

// The error label's least height: two lines.
constexpr int kErrorLabelHeight = 40;

} // namespace

// The build order matters: BuildContentPanel creates the panel that the other three use as parent,
// and ConnectHandlers dereferences widgets from all of them. The page ends up hidden and without
// order data, which only Refresh brings in.
TFrameOrderOverview::TFrameOrderOverview(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameOrderOverview"));
    MarkAsFrame(this, QStringLiteral("TFrameOrderOverview"));
    resize(860, 640);
    auto building = std::make_unique<TFormBuildGuard>(this);
    BuildContentPanel();
    BuildSummaryColumn();
    BuildPaymentPanel();
    BuildTermsAndButtons();
    ConnectHandlers();

    TWOCApp* app = m_services.App();
    if (app) {
        // The stored number is limited to 0..255 before the cast, so it cannot wrap into another
        // kind: 300 becomes 255, where a bare cast would give 44. Without the setting the member
        // keeps its initial value.
        if (app->GetBoolSetting("remember_payment_type", false) && app->RegConfig)
            m_rememberedKind = uint8_t(std::clamp(app->RegConfig->GetIntValue("LastPaymentType", 0), 0, 255));
    }
    // The build guard is released explicitly, ahead of the button refresh, instead of living on
    // until the constructor returns.
    building.reset();
    RefreshButtonLooks(this);
    hide();
}

// The page's background and the content panel centred on it, under its header.
void TFrameOrderOverview::BuildContentPanel()
{
    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    // Lets eventFilter see the panel's resizes and centre the content again.
    BackgroundPanel->installEventFilter(this);

    OverviewContent = new TECPanel(BackgroundPanel);
    OverviewContent->setObjectName(QStringLiteral("OverviewContent"));
    OverviewContent->SetStyle(PickStyle("panel", "LoginFrame", "PopupFrame"));
    SetBounds(OverviewContent, QRect((width() - kContentW) / 2, 16, kContentW, kContentH));
    HeaderButton = new TECButton(OverviewContent);
    HeaderButton->setObjectName(QStringLiteral("HeaderButton"));
    HeaderButton->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    HeaderButton->SetCaption(Tr("Order overview"));
    // A button serves as the header bar here; disabled, it takes no clicks.
    HeaderButton->setEnabled(false);
    SetBounds(HeaderButton, QRect(12, 12, kContentW - 24, 32));
}

// The left column: the order summary, its total and the delivery information.
void TFrameOrderOverview::BuildSummaryColumn()
{
    // The page's own font and green links in the boxes too, as in every text beside them.
    const QByteArray htmlStyle = PickStyle("html_viewer", "Standard", {});
    ConfirmHTMLView = new TECHtmlViewer(OverviewContent);
    ConfirmHTMLView->setObjectName(QStringLiteral("ConfirmHTMLView"));
    ConfirmHTMLView->SetStyle(htmlStyle);
    SetBounds(ConfirmHTMLView, QRect(kLeftX, 56, kLeftW, 260));
    TotalCaption = MakeLabel(OverviewContent, "TotalCaption", "BG01_Text_Bold", Tr("Total:"), QRect(kLeftX, 324, 120, 20));
    // The total stands under the prices it adds up: right-aligned to their column.
    ConfirmTotalPriceLabel = MakeLabel(OverviewContent, "ConfirmTotalPriceLabel",
                                       PickStyle("label", "OrderTotalPrice", "BG01_Text_Bold"), {},
                                       QRect(kLeftX + 128, 324, kLeftW - 128 - kPriceColumnInset, 20));
    DeliveryHTMLViewer = new TECHtmlViewer(OverviewContent);
    DeliveryHTMLViewer->setObjectName(QStringLiteral("DeliveryHTMLViewer"));
    DeliveryHTMLViewer->SetStyle(htmlStyle);
    SetBounds(DeliveryHTMLViewer, QRect(kLeftX, 352, kLeftW, 150));
}

// The order summary takes the height of its rows (within bounds), the total stands right under
// it, and the delivery information below takes the height of its lines, at most down to the
// buttons: no box cuts a line in half while another stands half empty.
void TFrameOrderOverview::ArrangeSummaryColumn()
{
    // Measures the height a box needs for its present HTML. The result depends on the text already
    // set, so ArrangeSummaryColumn has to run after each setHtml.
    const auto contentHeight = [](TECHtmlViewer* view) {
        QTextDocument* document = view->document();
        // Line breaks depend on the width, so the document is laid out at the viewport's width
        // first. While the viewport has no width yet, the box's own width less 4 stands in for it.
        document->setTextWidth(view->viewport()->width() > 0 ? view->viewport()->width() : view->width() - 4);
        // Rounded up so that a fraction of a pixel does not cut the last line; the frame counts at
        // top and bottom.
        return int(std::ceil(document->size().height())) + 2 * view->frameWidth();
    };
    // The buttons start at 600 - 52 = 548; the delivery box may reach down to 532, which leaves 16
    // free above them.
    constexpr int top = 56, gap = 8, labelHeight = 20, lowest = kContentH - 52 - 16;
    // A summary of 300 is held to 260, a nearly empty one is raised to 80. Everything below in
    // this column moves with this value.
    const int summary = std::clamp(contentHeight(ConfirmHTMLView), 80, 260);
    SetBounds(ConfirmHTMLView, QRect(kLeftX, top, kLeftW, summary));
    const int totalTop = top + summary + gap;
    SetBounds(TotalCaption, QRect(kLeftX, totalTop, 120, labelHeight));
    SetBounds(ConfirmTotalPriceLabel,
              QRect(kLeftX + 128, totalTop, kLeftW - 128 - kPriceColumnInset, labelHeight));
    const int deliveryTop = totalTop + labelHeight + 2 * gap;
    // With the summary at 260 the total stands at 324, the delivery box at 360, and 172 remain;
    // with the summary at 80 they are 144, 180 and 352. The floor of 80 keeps the upper bound from
    // dropping below the lower one, which std::clamp does not allow.
    const int room = std::max(lowest - deliveryTop, 80);
    SetBounds(DeliveryHTMLViewer, QRect(kLeftX, deliveryTop, kLeftW, std::clamp(contentHeight(DeliveryHTMLViewer), 80, room)));
}

// The right column's payment panel: the method of payment and the details it needs, the card
// page (with the birthday fields some cards ask for instead of the validity) or the debit page.
void TFrameOrderOverview::BuildPaymentPanel()
{
    PaymentPanel = MakePanel(OverviewContent, "PaymentPanel", QRect(kRightX, 56, kRightW, 300));
    PaymentTypeLabel =
        MakeLabel(PaymentPanel, "PaymentTypeLabel", "Standard", Tr("Method of payment:"), QRect(0, 0, kRightW, 20));
    PaymentTypeCombo = MakeCombo(PaymentPanel, "PaymentTypeCombo", QRect(0, 22, kRightW, 26));
    DetailPanel = MakePanel(PaymentPanel, "DetailPanel", QRect(0, 56, kRightW, 244));
    const int fieldW = kRightW;
    const auto label = [](QWidget* parent, const char* name, const QByteArray& caption, const QRect& bounds) {
        return MakeLabel(parent, name, "Standard", caption, bounds);
    };
    // Shares its rectangle with DebitPage, so at most one of the two may be visible at a time;
    // PaymentTypeComboChange sees to that.
    CreditCardPage = MakePanel(DetailPanel, "CreditCardPage", QRect(0, 0, kRightW, 244));
    label(CreditCardPage, "CardTypeCaption", Tr("Card type:"), QRect(0, 0, fieldW, 20));
    CreditcardTypeComboBox = MakeCombo(CreditCardPage, "CreditcardTypeComboBox", QRect(0, 20, fieldW, 26));
    label(CreditCardPage, "CardOwnerCaption", Tr("Card holder:"), QRect(0, 50, fieldW, 20));
    CCOwnerEdit = MakeEdit(CreditCardPage, "CCOwnerEdit", QRect(0, 70, fieldW, 26));
    label(CreditCardPage, "CardNumberCaption", Tr("Card number:"), QRect(0, 100, fieldW, 20));
    CreditCardNumberEdit = MakeEdit(CreditCardPage, "CreditCardNumberEdit", QRect(0, 120, fieldW, 26));
    // Lies on the same rectangle as BirthdayPanel. CreditcardTypeComboBoxChange shows exactly one
    // of them, depending on the card type's brand.
    StdCCFieldsPanel = MakePanel(CreditCardPage, "StdCCFieldsPanel", QRect(0, 150, fieldW, 94));
    label(StdCCFieldsPanel, "ValidityCaption", Tr("Valid until:"), QRect(0, 0, fieldW, 20));
    CCMonthCombo = MakeCombo(StdCCFieldsPanel, "CCMonthCombo", QRect(0, 20, 64, 26));
    CCYearCombo = MakeCombo(StdCCFieldsPanel, "CCYearCombo", QRect(72, 20, 88, 26));
    CVCLabel = label(StdCCFieldsPanel, "CVCLabel", Tr("CVC:"), QRect(0, 52, 48, 20));
    CVCNumberEdit = MakeEdit(StdCCFieldsPanel, "CVCNumberEdit", QRect(52, 50, 64, 26));
    CVCNumberInfoButton = new TECButton(StdCCFieldsPanel);
    CVCNumberInfoButton->setObjectName(QStringLiteral("CVCNumberInfoButton"));
    CVCNumberInfoButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    CVCNumberInfoButton->SetCaption("?");
    SetBounds(CVCNumberInfoButton, QRect(124, 50, 32, 26));
    BirthdayPanel = MakePanel(CreditCardPage, "BirthdayPanel", QRect(0, 150, fieldW, 94));
    label(BirthdayPanel, "BirthDateCaption", Tr("Date of birth:"), QRect(0, 0, fieldW, 20));
    BDDayCombo = MakeCombo(BirthdayPanel, "BDDayCombo", QRect(0, 20, 56, 26));
    BDMonthCombo = MakeCombo(BirthdayPanel, "BDMonthCombo", QRect(64, 20, 56, 26));
    BDYearEdit = MakeEdit(BirthdayPanel, "BDYearEdit", QRect(128, 20, 64, 26));
    // Days and months are padded to two digits, 7 becoming "07", and this text is what
    // CheckPaymentAndTerms later reads back. The 31 days are offered whatever the month.
    for (int i = 1; i <= 31; ++i)
        BDDayCombo->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 12; ++i) {
        const QString month = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        BDMonthCombo->addItem(month);
        CCMonthCombo->addItem(month);
    }
    DebitPage = MakePanel(DetailPanel, "DebitPage", QRect(0, 0, kRightW, 244));
    const auto debitField = [&](const QByteArray& caption, const char* captionName, const char* name, int top) {
        label(DebitPage, captionName, caption, QRect(0, top, fieldW, 20));
        return MakeEdit(DebitPage, name, QRect(0, top + 20, fieldW, 26));
    };
    AccountOwnerEdit = debitField(Tr("Account holder:"), "AccountOwnerCaption", "AccountOwnerEdit", 0);
    AccountNumberEdit = debitField(Tr("Account number:"), "AccountNumberCaption", "AccountNumberEdit", 50);
    BankNameEdit = debitField(Tr("Bank:"), "BankNameCaption", "BankNameEdit", 100);
    BankCodeEdit = debitField(Tr("Bank code:"), "BankCodeCaption", "BankCodeEdit", 150);

    // Digits only, also for pasted text: the validator checks every change.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    // The pattern also matches the empty string, so a field can be cleared again. Each validator
    // is a child of its field and is deleted with it.
    for (TECEdit* digitsOnly : {CreditCardNumberEdit, CVCNumberEdit, AccountNumberEdit, BankCodeEdit, BDYearEdit})
        digitsOnly->setValidator(new QRegularExpressionValidator(digits, digitsOnly));
    BDYearEdit->setMaxLength(4);
    // Card number and CVC are masked at rest; the event filter shows them in clear while they have
    // the focus.
    for (TECEdit* masked : {CreditCardNumberEdit, CVCNumberEdit}) {
        masked->setEchoMode(QLineEdit::Password);
        masked->installEventFilter(this);
    }
}

// Below the payment panel: the payment note, the error line, the terms and the online-album
// offer; the buttons along the bottom.
void TFrameOrderOverview::BuildTermsAndButtons()
{
    // Where the combo offers no choice, the method of payment the order takes, in words.
    PaymentNoteLabel = MakeLabel(OverviewContent, "PaymentNoteLabel", "Standard", {}, QRect(kRightX, 56, kRightW, 40));
    PaymentNoteLabel->WordWrap = true;
    PaymentNoteLabel->hide();
    ErrorLabel = MakeLabel(OverviewContent, "ErrorLabel", "Error", {}, QRect(kRightX, 364, kRightW, kErrorLabelHeight));
    ErrorLabel->WordWrap = true;
    ErrorLabel->hide();
    SellingTermsCheckBox = new TECHtmlCheckBox(OverviewContent);
    SellingTermsCheckBox->setObjectName(QStringLiteral("SellingTermsCheckBox"));
    SellingTermsCheckBox->SetStyle(PickStyle("html_viewer", "Standard", {}));
    // The href is no real address: a click on it reaches SellingTermsCheckBoxHotSpotClick as a
    // link, which offers it to the app first.
    SellingTermsCheckBox->SetCaption(Tr("I accept the <a href=\"terms\">terms and conditions</a>."));
    SetBounds(SellingTermsCheckBox, QRect(kRightX, 412, kRightW, 40));
    SaveInOnlineAlbumCheckbox = new TECHtmlCheckBox(OverviewContent);
    SaveInOnlineAlbumCheckbox->setObjectName(QStringLiteral("SaveInOnlineAlbumCheckbox"));
    SaveInOnlineAlbumCheckbox->SetStyle(PickStyle("html_viewer", "Standard", {}));
    SaveInOnlineAlbumCheckbox->SetCaption(Tr("Save all photos of this order in my <a href=\"kandrosa\">online album</a>."));
    SetBounds(SaveInOnlineAlbumCheckbox, QRect(kRightX, 456, kRightW, 40));

    const auto button = [&](const char* name, const QByteArray& caption, const QByteArray& style, int left, int width) {
        return MakeButton(OverviewContent, name, style, caption, QRect(left, kContentH - 52, width, 32), "Grey");
    };
    constexpr int x = kLeftX, w = kContentW;
    OrderInfoBackButton = button("OrderInfoBackButton", Tr("Back"), "Bottom_Blank", x, 96);
    ShippingProfileButton = button("ShippingProfileButton", Tr("Edit user account"), "Bottom_Blank", x + 104, 160);
    // Confirm and Next occupy the same place at the right edge. Refresh shows one of them,
    // depending on whether the order is an online order.
    ShippingOKButton = button("ShippingOKButton", Tr("Confirm order"), "Bottom_Arrow-right", w - x - 176, 176);
    NextButton = button("NextButton", Tr("Next"), "Bottom_Arrow-right", w - x - 176, 176);
}

void TFrameOrderOverview::ConnectHandlers()
{
    ShippingOKButton->OnClick = [this](QObject*) { ShippingOKButtonClick(); };
    NextButton->OnClick = [this](QObject*) { NextButtonClick(); };
    OrderInfoBackButton->OnClick = [this](QObject*) { OrderInfoBackButtonClick(); };
    ShippingProfileButton->OnClick = [this](QObject*) { ShippingProfileButtonClick(); };
    CVCNumberInfoButton->OnClick = [this](QObject*) {
        if (TWOCApp* app = m_services.App())
            app->ExecuteAction(kActCardCodeHelp, QStringLiteral("Open"));
    };
    for (TECHtmlCheckBox* box : {SellingTermsCheckBox, SaveInOnlineAlbumCheckbox})
        box->OnHotSpotClick = [this](QObject*, const QUrl& link) { SellingTermsCheckBoxHotSpotClick(link); };
    // The activated signal comes only from a choice by the user, not from setCurrentIndex or from
    // refilling the combo. Refresh can therefore change both combos without triggering the
    // handlers, and calls them itself at its end.
    connect(PaymentTypeCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { PaymentTypeComboChange(); });
    connect(CreditcardTypeComboBox, qOverload<int>(&QComboBox::activated), this,
            [this](int) { CreditcardTypeComboBoxChange(); });
}

TFrameOrderOverview::~TFrameOrderOverview() = default;

// Understands one pair of arguments, "ShowError" in any letter case followed by the message. Other
// arguments are ignored, and the page agrees to be shown in either case.
bool TFrameOrderOverview::PrepareShow(QObject*, const QStringList& arguments)
{
    if (arguments.size() >= 2 && arguments.value(0).compare(QLatin1String("ShowError"), Qt::CaseInsensitive) == 0)
        ShowError(arguments.value(1));
    return true;
}

bool TFrameOrderOverview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    // Gaining the focus switches the field to plain text, losing it switches back to the mask. The
    // cast is valid because both watched objects were created as TECEdit.
    if ((watched == CreditCardNumberEdit || watched == CVCNumberEdit) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        static_cast<TECEdit*>(watched)->setEchoMode(event->type() == QEvent::FocusIn ? QLineEdit::Normal
                                                                                     : QLineEdit::Password);
    // Nothing is consumed here: the watched widgets still get their resize and focus events.
    return QWidget::eventFilter(watched, event);
}

// Answers the application's own page messages; all other events, and messages not listed, go on to
// QWidget.
bool TFrameOrderOverview::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageCreatedMessage: CenterPanelContents(BackgroundPanel, 0, 0); return true;
        case kPageRefreshMessage:
            // A WParam of 1 leaves the contents as they are, but the message still counts as
            // handled.
            if (message->WParam != 1)
                Refresh();
            return true;
        case kCanLeavePageMessage: message->Result = 0; return true;
        case kPageShownMessage: {
            const TWOCApp* app = m_services.App();
            // Acceptance of the terms lapses each time the page is shown, unless the setting keeps
            // the tick.
            if (!(app && app->GetBoolSetting("cart_selling_term_leave_checked", false)))
                SellingTermsCheckBox->SetChecked(false);
            return true;
        }
        case kAppMessageDlgMessage: {
            // LParam carries a pointer to the message parameters or null. With null, WParam is
            // taken as an error code and its text is looked up instead.
            const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
            ShowError(params ? Utf8ToWide(params->Text) : Utf8ToWide(GetErrorCodeText(int32_t(message->WParam))));
            message->Result = 1;
            return true;
        }
        default: break;
        }
    }
    return QWidget::event(event);
}

// True when the workflow lists this payment kind for the order's present delivery type. Being
// listed for another delivery type only is not enough, and without a workflow nothing is offered.
bool TFrameOrderOverview::Offered(uint8_t kind) const
{
    const TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return false;
    const TDeliveryType delivery = flow->Order.ShippingCharges.DeliveryType;
    return std::any_of(flow->PaymentInfos.begin(), flow->PaymentInfos.end(), [&](const TWOCPaymentInfo& info) {
        return info.PaymentType == kind &&
               std::find(info.DeliveryTypes.begin(), info.DeliveryTypes.end(), delivery) != info.DeliveryTypes.end();
    });
}

// Rebuilds the page from the workflow's order. The sequence counts: the lists are filled first,
// the cart is recalculated before the totals are taken, and the two combo handlers run last
// because they settle which panels finally show.
void TFrameOrderOverview::Refresh()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return;
    TWOCOrder& order = flow->Order;
    const TProtocolFeatures features = Features(m_services.App());
    const bool dynamic = app->GetBoolSetting("dynamic_delivery_type_assignment", false);

    flow->FillPaymentTypes(*PaymentTypeCombo);
    // With one payment type or none there is nothing to choose, so label and combo disappear and
    // ShowPaymentNote names the method in words.
    const bool choice = PaymentTypeCombo->count() > 1;
    PaymentTypeCombo->setVisible(choice);
    PaymentTypeLabel->setVisible(choice);
    PaymentTypeCombo->setEnabled(choice);

    const bool card = Offered(kPaymentCreditCard);
    CreditCardPage->setVisible(card);
    DebitPage->setVisible(!card && Offered(kPaymentDebit));
    app->CurrentPage = this;

    ShippingOKButton->setVisible(order.OnlineOrder);
    NextButton->setVisible(!order.OnlineOrder);
    // The button's present left edge is the default, so without the setting it stays where it is.
    // Only the horizontal position can be configured.
    const QRect profile = ShippingProfileButton->geometry();
    const int left = app->GetIntSetting(order.OnlineOrder ? "online_order_profile_left" : "online_cd_order_profile_left",
                                        profile.left());
    SetBounds(ShippingProfileButton, QRect(left, profile.top(), profile.width(), profile.height()));
    // A lab that keeps separate account data edits it on its own pages, not through this button.
    ShippingProfileButton->setVisible(!features.AlternativeLoginName);

    const bool defaultCvc = app->GetIntSetting("CCDefaultCVC", 0) != 0;
    // A configured default CVC makes the three CVC widgets superfluous; CheckPaymentAndTerms hands
    // that default to the card assembly together with the field's text.
    for (QWidget* cvc : {static_cast<QWidget*>(CVCLabel), static_cast<QWidget*>(CVCNumberEdit),
                         static_cast<QWidget*>(CVCNumberInfoButton)})
        cvc->setVisible(card && !defaultCvc);

    TCartHandling(*app).RecalculateCart(false);
    CreditcardTypeComboBox->clear();
    // Entries are added in the order of CreditCardTypes, because the combo's index is used
    // directly as an index into that list.
    for (const TWOCCreditCardType& type : flow->CreditCardTypes)
        CreditcardTypeComboBox->addItem(Utf8ToWide(type.DisplayString));
    CreditcardTypeComboBox->setCurrentIndex(CreditcardTypeComboBox->count() > 0 ? 0 : -1);
    FillCreditCardYears(CCYearCombo, app->GetIntSetting("cc_years", 15), QDate::currentDate().year());

    const QByteArray coupon = app->GetSettingDef("single_product_coupon", {});
    // Applies only to a cart with exactly one item of quantity 1 whose full product id begins with
    // the configured text; a second item or a quantity of 2 rules it out.
    if (!coupon.isEmpty() && app->Cart && app->Cart->Count() == 1) {
        const TCartItemData* item = app->Cart->GetItem(0);
        if (item && item->Quantity == 1 && item->ProductFullId.startsWith(coupon))
            order.PaymentInfo.PaymentType = kPaymentPickup;
    }

    float total = 0;
    // Compared with the sums the customer saw last (the cart page or this page before): a
    // change means the lab's prices moved in between.
    if (app->Cart && app->OrderInterface)
        m_pricesChanged = flow->ShownTotals->CalcOrderTotal(total, true, true, true);
    ShowSummary(true);
    ErrorLabel->hide();

    const bool free = total == 0 && features.FreeOrderPayment;
    // No payment entry is needed for a store pickup without a card offer, or for a total of zero
    // where the protocol supports free orders. Clearing the remembered kind keeps the code further
    // down from selecting it again.
    if ((order.ShippingCharges.DeliveryType == dtPickupAtStore && !card) || free) {
        PaymentPanel->hide();
        m_rememberedKind = 0;
        if (!dynamic)
            order.PaymentInfo.PaymentType = kPaymentPickup;
    } else {
        PaymentPanel->show();
    }

    // The album is offered only for online orders, with the setting filled in, and only if the
    // customer's mail address does not contain that text. An empty setting switches the offer off.
    const bool albumOffered = order.OnlineOrder && [&] {
        const QByteArray domain = app->GetSettingDef("save_to_onlinearchive_with_excluding_maildomain", {});
        return !domain.isEmpty() && !flow->User.EMailAddress.contains(domain);
    }();
    SaveInOnlineAlbumCheckbox->SetChecked(app->Cart && app->Cart->SaveInAlbum);
    SaveInOnlineAlbumCheckbox->setVisible(albumOffered);

    if (m_rememberedKind != 0) {
        // PaymentTypeCodes holds the kinds as decimal text, and its positions serve as combo
        // indexes. A remembered kind that is not offered this time gives -1, and the combo keeps
        // its selection.
        const int index = int(flow->PaymentTypeCodes.indexOf(QString::number(m_rememberedKind)));
        if (index >= 0)
            PaymentTypeCombo->setCurrentIndex(index);
    }
    // Takes the payment kind from the combo into the order. If the combo has no selection, the
    // kind set in the order above remains.
    PaymentTypeComboChange();
    flow->FillCountryNames();
    CreditcardTypeComboBoxChange();
}

void TFrameOrderOverview::ShowPaymentNote()
{
    const TOrderWorkflow* flow = m_services.Workflow();
    // isVisibleTo(this) tells whether the widgets would show once the page does. Plain isVisible
    // would be false as long as the page itself is hidden, and the layout would come out wrong.
    const bool choice = PaymentPanel->isVisibleTo(this) && PaymentTypeCombo->isVisibleTo(this);
    PaymentNoteLabel->setVisible(!choice && flow);
    if (!choice && flow) {
        const uint8_t kind = flow->Order.PaymentInfo.PaymentType;
        QString name;
        // The first non-empty name listed for the kind wins. Should PaymentKindLabel then return
        // nothing either, a general text takes its place.
        for (const TWOCPaymentInfo& info : flow->PaymentInfos)
            if (info.PaymentType == kind && name.isEmpty())
                name = Utf8ToWide(info.Name);
        name = PaymentKindLabel(kind, name);
        if (name.isEmpty())
            name = LanguageTextOrKey(kPaymentLaterText);
        PaymentNoteLabel->SetWideCaption(TranslateText("Method of payment:") + QLatin1Char(' ') + name);
    }
    ArrangeRightColumn();
}

void TFrameOrderOverview::ArrangeRightColumn()
{
    // The right column closes up under what it shows: the payment, the error label while it
    // shows, the boxes.
    const QRect note = PaymentNoteLabel->geometry();
    int top = note.top();
    if (PaymentPanel->isVisibleTo(this)) {
        // DetailPanel's position is relative to the payment panel. With details the height is 299
        // + 1 = 300, since QRect::bottom is the last pixel inside; without them the panel ends at
        // 56, where the details would begin.
        const int height = DetailPanel->isVisibleTo(this) ? DetailPanel->geometry().bottom() + 1 : DetailPanel->y();
        SetBounds(PaymentPanel, QRect(PaymentPanel->x(), PaymentPanel->y(), PaymentPanel->width(), height));
        top = PaymentPanel->y() + height;
    }
    else if (PaymentNoteLabel->isVisibleTo(this))
        top = note.bottom() + 1;
    top += 8;
    // Hidden widgets are positioned too but take up no room. With card details and no error the
    // terms go to 56 + 300 + 8 = 364 and the album box to 408; a visible error label of 40 pushes
    // them to 408 and 452.
    for (QWidget* below : {static_cast<QWidget*>(ErrorLabel), static_cast<QWidget*>(SellingTermsCheckBox),
                           static_cast<QWidget*>(SaveInOnlineAlbumCheckbox)}) {
        SetBounds(below, QRect(below->x(), top, below->width(), below->height()));
        if (!below->isHidden())
            top += below->height() + 4;
    }
}

// An empty selection falls back on the kind already in the order, which covers an empty combo.
// Otherwise the kind is looked up by the displayed name, so that text must be one the workflow
// knows. 0 means there is no workflow.
uint8_t TFrameOrderOverview::GetChosenPaymentKind() const
{
    const TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return 0;
    if (PaymentTypeCombo->currentIndex() < 0)
        return flow->Order.PaymentInfo.PaymentType;
    return flow->PaymentTypeByName(WideToUtf8(PaymentTypeCombo->currentText()));
}

void TFrameOrderOverview::PaymentTypeComboChange()
{
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    const uint8_t kind = GetChosenPaymentKind();
    DetailPanel->setVisible(!HasNoDetails(kind));
    CreditCardPage->setVisible(kind == kPaymentCreditCard);
    DebitPage->setVisible(kind == kPaymentDebit);
    // Must be stored before the calls below: ShowPaymentNote reads the kind from the order, not
    // from the combo. The panels are switched earlier for the same reason, as the closing layout
    // goes by their visibility.
    flow->Order.PaymentInfo.PaymentType = kind;
    ShowDeliveryInfo();
    ShowSummary(false);
    ShowPaymentNote();
}

// Some card brands ask for the date of birth instead of validity and CVC. With no type selected,
// or without a workflow, the usual fields show. The unused panel is disabled as well as hidden.
void TFrameOrderOverview::CreditcardTypeComboBoxChange()
{
    const TOrderWorkflow* flow = m_services.Workflow();
    const int index = CreditcardTypeComboBox->currentIndex();
    const bool birthday = flow && index >= 0 && size_t(index) < flow->CreditCardTypes.size() &&
                          IsBirthdayCardType(flow->CreditCardTypes[size_t(index)].Brand);
    BirthdayPanel->setVisible(birthday);
    BirthdayPanel->setEnabled(birthday);
    StdCCFieldsPanel->setVisible(!birthday);
    StdCCFieldsPanel->setEnabled(!birthday);
}

// Recalculates the total, rebuilds the summary and fits the left column to it. Without cart, order
// interface or workflow the page keeps what it showed before.
void TFrameOrderOverview::ShowSummary(bool withTotal)
{
    TWOCApp* app = m_services.App();
    if (!app || !app->Cart || !app->OrderInterface || !m_services.Workflow())
        return;
    float total = 0;
    // The flag goes in negated: Refresh asks with true and so passes false as the last argument, a
    // change of payment kind passes true.
    m_services.Workflow()->ShownTotals->CalcOrderTotal(total, true, true, !withTotal);
    QByteArray html;
    TOrderConfirmation(*app).BuildOrderSummaryHtml(m_pricesChanged, false, false, html);
    ConfirmHTMLView->setHtml(Utf8ToWide(html));
    ConfirmTotalPriceLabel->SetWideCaption(FormatPrice(true, false, total));
    ArrangeSummaryColumn();
}

void TFrameOrderOverview::ShowDeliveryInfo()
{
    TOrderWorkflow* flow = m_services.Workflow();
    TWOCApp* app = m_services.App();
    if (!flow || !app || !app->OrderInterface)
        return;
    // The protocol answers per payment kind whether the order may go to a separate address.
    // Before a kind is chosen it may know none: the delivery information then shows no
    // separate address, and the page still shows.
    bool separateAddress = false;
    try {
        // The cast only satisfies the parameter's type; the number handed over is that of the
        // payment kind.
        separateAddress = flow->SupportsShippingAddress(static_cast<TDeliveryType>(GetChosenPaymentKind()));
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Order overview: no separate address for this payment kind: ") + e.what());
    }
    DeliveryHTMLViewer->setHtml(Utf8ToWide(flow->BuildShippingInfoHtml(separateAddress)));
    ArrangeSummaryColumn();
}

// The member is updated on every call, so the choice survives a later refresh even if nothing is
// written. The stored value changes only for a real kind: neither 0 nor the free-order kind
// replaces the last one.
void TFrameOrderOverview::RememberPaymentKind()
{
    m_rememberedKind = GetChosenPaymentKind();
    TWOCApp* app = m_services.App();
    if (app && app->RegConfig && m_rememberedKind != 0 && m_rememberedKind != kPaymentFreeOrder)
        app->RegConfig->WriteElementInt("LastPaymentType", m_rememberedKind);
}

void TFrameOrderOverview::ShowError(const QString& text)
{
    ErrorLabel->SetWideCaption(text);
    // The label takes the lines the message wraps into, so the boxes below move down instead of
    // lying under its last line; its designed height stays the least.
    const QFontMetrics metrics(ErrorLabel->TextFont());
    // The rectangle's height of 1 << 20 is merely room enough for the text to wrap freely at the
    // label's width. A text of 51 pixels makes the label 51 high, a single line leaves it at 40.
    const int wrapped =
        metrics.boundingRect(QRect(0, 0, ErrorLabel->width(), 1 << 20), Qt::TextWordWrap | Qt::TextShowMnemonic, text)
            .height();
    SetBounds(ErrorLabel,
              QRect(ErrorLabel->x(), ErrorLabel->y(), ErrorLabel->width(), std::max(kErrorLabelHeight, wrapped)));
    // Shown before the arranging, because ArrangeRightColumn reserves space only for widgets that
    // are not hidden.
    ErrorLabel->show();
    ArrangeRightColumn();
}

// Checks payment details first and the terms last, stopping at the first failure, so one message
// shows at a time. It also writes to the order: payment kind, card data and debit data are stored
// even when the check then fails.
bool TFrameOrderOverview::CheckPaymentAndTerms()
{
    ErrorLabel->hide();
    ArrangeRightColumn();
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return false;
    TWOCOrder& order = flow->Order;
    const bool panel = PaymentPanel->isVisibleTo(this);
    TPaymentKindInput kind;
    kind.FreeOrderFeature = Features(m_services.App()).FreeOrderPayment;
    kind.Total = flow->ShownTotals->LastOrderTotal();
    kind.ListHasFreeKind = std::any_of(flow->PaymentInfos.begin(), flow->PaymentInfos.end(),
                                       [](const TWOCPaymentInfo& info) { return info.PaymentType == kPaymentFreeOrder; });
    kind.PaymentPanelShown = panel;
    kind.DynamicDeliveryAssignment = app->GetBoolSetting("dynamic_delivery_type_assignment", false);
    kind.ChosenKind = GetChosenPaymentKind();
    // Replaces the order's kind with the one decided from total, features, lists and selection.
    // The total is the last one calculated, so a summary must have been shown before.
    order.PaymentInfo.PaymentType = DecideOrderPaymentKind(kind);

    // With the payment panel hidden, neither card nor debit fields are read, and the data in the
    // order stay untouched.
    if (panel && order.PaymentInfo.PaymentType == kPaymentCreditCard) {
        TCardInput card;
        // Without a valid selection the type code keeps its default, and the card check runs on
        // the data all the same.
        const int type = CreditcardTypeComboBox->currentIndex();
        if (type >= 0 && size_t(type) < flow->CreditCardTypes.size())
            card.TypeCode = flow->CreditCardTypes[size_t(type)].Brand;
        card.Owner = Text(CCOwnerEdit);
        card.Number = Text(CreditCardNumberEdit);
        card.Cvc = Text(CVCNumberEdit);
        card.Month = Text(CCMonthCombo);
        card.Year = Text(CCYearCombo);
        // Both sets of fields are handed over; this flag tells AssembleCardData which of the two
        // the customer saw.
        card.BirthdayPanelShown = BirthdayPanel->isVisibleTo(this);
        card.BirthYear = Text(BDYearEdit);
        card.BirthMonth = Text(BDMonthCombo);
        card.BirthDay = Text(BDDayCombo);
        card.DefaultCvc = app->GetIntSetting("CCDefaultCVC", 0);
        order.CreditCardData = AssembleCardData(card, QDate::currentDate());
        if (const int32_t code = flow->CheckCreditCard(order.CreditCardData); code != kCardOk) {
            ShowError(Utf8ToWide(GetErrorCodeText(code)));
            return false;
        }
    }
    // Goes by the combo's kind and not by the decided one, so debit chosen in the visible panel
    // stays debit in the order.
    if (panel && GetChosenPaymentKind() == kPaymentDebit) {
        order.PaymentInfo.PaymentType = kPaymentDebit;
        // The braces fill the members by position: account owner, account number, bank name, bank
        // code. Reordering either side would mix them up.
        order.DebitData = {Text(AccountOwnerEdit), Text(AccountNumberEdit), Text(BankNameEdit), Text(BankCodeEdit)};
        if (!CheckDebitData(order.DebitData)) {
            ShowError(Utf8ToWide(GetErrorCodeText(181)));
            return false;
        }
    }
    if (!SellingTermsCheckBox->Checked()) {
        ShowError(LanguageTextOrKey(kTermsNotAcceptedText));
        return false;
    }
    return true;
}

// Called by both buttons after the payment check, so an address error appears only once payment
// and terms are in order. A missing setting passes 0 as the required fields.
bool TFrameOrderOverview::CheckAddress()
{
    const TWOCApp* app = m_services.App();
    const TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return false;
    if (flow->HasRequiredOrderFields(uint32_t(app->GetIntSetting("onlineorder_requiredfields", 0))))
        return true;
    ShowError(LanguageTextOrKey(kInvalidAddressText));
    return false;
}

// The choice is remembered ahead of the checks, so it is kept even if the order cannot go out yet.
void TFrameOrderOverview::ShippingOKButtonClick()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return;
    RememberPaymentKind();
    // A hidden box says nothing about the customer's wish; the cart's flag is then left as it was.
    if (app->Cart && SaveInOnlineAlbumCheckbox->isVisibleTo(this))
        app->Cart->SaveInAlbum = SaveInOnlineAlbumCheckbox->Checked();
    if (CheckPaymentAndTerms() && CheckAddress())
        flow->StartOnlineOrder();
}

// Counterpart of Confirm for orders that are not online orders: the same checks, but the order
// continues through an action. The album choice is not read, as the box is offered for online
// orders only.
void TFrameOrderOverview::NextButtonClick()
{
    TWOCApp* app = m_services.App();
    RememberPaymentKind();
    if (app && CheckPaymentAndTerms() && CheckAddress())
        app->ExecuteAction(kActCDOrder, QString());
}

// Returns to the step that fits the order: the store search for a pickup that still needs a store
// choice, the delivery data where there is no ordinary login, and otherwise the login. Nothing is
// checked on the way back.
void TFrameOrderOverview::OrderInfoBackButtonClick()
{
    TWOCApp* app = m_services.App();
    const TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return;
    RememberPaymentKind();
    if (flow->Order.ShippingCharges.DeliveryType == dtPickupAtStore && flow->IsStoreChoiceNeeded())
        app->ExecuteAction(kActStoreSearch, QString());
    else if (Features(m_services.App()).AlternativeLoginName || app->GetBoolSetting("login_with_dummyaccount", false))
        app->ExecuteAction(kActDeliveryData, QString());
    else
        app->ExecuteAction(kActLogin, QString());
}

// Serves the links of both check boxes. The app has first call on a link, and only one it does not
// handle is opened outside.
void TFrameOrderOverview::SellingTermsCheckBoxHotSpotClick(const QUrl& link)
{
    TWOCApp* app = m_services.App();
    if (!app)
        return;
    const QString text = link.toString();
    if (app->HandleHtmlLink(WideToUtf8(text)))
        return;
    // The helper refuses anything but web and mail addresses.
    OpenUrlWithShell(text);
}

void TFrameOrderOverview::ShippingProfileButtonClick()
{
    TWOCApp* app = m_services.App();
    if (!app)
        return;
    // Trimmed, so a setting of blanks counts as empty. With an address the account is edited
    // outside the program and nothing on the page is updated.
    const QByteArray address = app->GetSettingDef("editaccounturl", {}).trimmed();
    if (!address.isEmpty()) {
        OpenUrlWithShell(Utf8ToWide(address));
        return;
    }
    app->ExecuteAction(kActEditUserData, QStringLiteral("Open"));
    // The account data may have changed through the action, so the cart is recalculated first and
    // the delivery box is then rebuilt from the workflow.
    TCartHandling(*app).RecalculateCart(false);
    ShowDeliveryInfo();
}

} // namespace woc
