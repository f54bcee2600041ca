/*
 * Builds the page that closes an order and fills it from the workflow's order whenever the refresh
 * message arrives. The constructor makes the controls once and leaves the page hidden; FillPage
 * later only changes captions, visibility and HTML. App and workflow are fetched from m_services
 * at each use, and the handlers that need them return or skip their work when they are null. OK
 * settles the coupon, runs the cart's after-order step and reports the end of the upload, while
 * printing uses a hidden document that FillPage prepared. Hiding the page clears the order's
 * resume marks.
 */
#include "ui/pages/confirmation_page.h"

#include "app/cart/cart.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_confirmation.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "app/order/price_list_types.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/ui/url_opener.h"
#include "ui/pages/confirmation_texts.h"
#include "ui/shell/shell_styles.h"

#include <QDateTime>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <memory>

namespace woc {

namespace {

// A default feature set stands in while there is no app or no order interface, so callers can read
// the flags without a null check of their own.
TProtocolFeatures Features(const TWOCApp* app)
{
    return app && app->OrderInterface ? app->OrderInterface->GetProtocolFeatures() : TProtocolFeatures();
}

QString ByteText(const QByteArray& text)
{
    return Utf8ToWide(text);
}

// A value the order does not carry (a page shown before the order was placed) shows a dash.
QString OrNone(const QString& value)
{
    return value.trimmed().isEmpty() ? QStringLiteral("\u2013") : value;
}

// A caption of the page in the language texts (the text itself while they hold none).
QByteArray Tr(const char* text)
{
    return WideToUtf8(TranslateText(QByteArray(text)));
}

} // namespace

TFrameOrderConfirmation::TFrameOrderConfirmation(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameOrderConfirmation"));
    MarkAsFrame(this, QStringLiteral("TFrameOrderConfirmation"));
    resize(800, 600);
    // Held while the child controls are created and released by hand near the end, so that
    // RefreshButtonLooks runs with the guard already gone.
    auto building = std::make_unique<TFormBuildGuard>(this);

    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    // The filter lets the page see the panel's resizes and centre the content again; without it
    // the content would stay at the position given below.
    BackgroundPanel->installEventFilter(this);

    // The value column starts at 24 + 150 + 8 = 182 and is 350 - 150 - 8 = 192 wide, so a
    // left-hand row ends at 374.
    constexpr int w = 720, h = 520, x = 24, captionW = 150, valueX = x + captionW + 8, colW = 350;
    ConfirmationContent = new TECPanel(BackgroundPanel);
    ConfirmationContent->setObjectName(QStringLiteral("ConfirmationContent"));
    ConfirmationContent->SetStyle(PickStyle("panel", "LoginFrame", "PopupFrame"));
    // The resize above makes width() 800, so the panel first sits at (800 - 720) / 2 = 40; the
    // centring on creation and resize moves it later.
    SetBounds(ConfirmationContent, QRect((width() - w) / 2, 24, w, h));
    HeaderButton = new TECButton(ConfirmationContent);
    HeaderButton->setObjectName(QStringLiteral("HeaderButton"));
    HeaderButton->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    HeaderButton->SetCaption(Tr("Thank you for your order"));
    // A disabled button serves as the heading: it has a button's look but takes no clicks.
    HeaderButton->setEnabled(false);
    SetBounds(HeaderButton, QRect(12, 12, w - 24, 32));

    const auto label = [&](const char* name, const QByteArray& caption, const QRect& bounds,
                           const QByteArray& style = "Standard") {
        return MakeLabel(ConfirmationContent, name, style, caption, bounds);
    };
    // Makes a bold caption and an empty value label on the same line. Only the value label is
    // returned, because FillPage rewrites the values and leaves these captions alone.
    const auto row = [&](const char* captionName, const QByteArray& caption, const char* valueName, int top) {
        label(captionName, caption, QRect(x, top, captionW, 20), "BG01_Text_Bold");
        return label(valueName, {}, QRect(valueX, top, colW - captionW - 8, 20));
    };
    OrderNumberLabel = row("OrderNumberCaption", Tr("Order number:"), "OrderNumberLabel", 60);
    OrderDateLabel = row("OrderDateCaption", Tr("Order date:"), "OrderDateLabel", 84);
    DeliveryDateLabel = row("DeliveryDateCaption", Tr("Delivery date:"), "DeliveryDateLabel", 108);
    SummaryEMailLabel = row("SummaryEMailCaption", Tr("E-mail address:"), "SummaryEMailLabel", 132);
    ItemsQuantityLabel = row("ItemsQuantityCaption", Tr("Number of items:"), "ItemsQuantityLabel", 156);
    OrderValueLabel = row("OrderValueCaption", Tr("Order value:"), "OrderValueLabel", 180);
    SummaryPriceInfoLabel = label("SummaryPriceInfoLabel", {}, QRect(x, 204, colW, 20));
    PaymentTypeLabel = row("PaymentTypeCaption", Tr("Payment method:"), "PaymentTypeLabel", 228);

    // The right column starts at 24 + 350 + 24 = 398 and is 720 - 398 - 24 = 298 wide, which
    // leaves the same margin of 24 on both sides of the panel.
    constexpr int rightX = x + colW + 24, rightW = w - rightX - x;
    ShippingAddressLabel1 = label("ShippingAddressLabel1", Tr("Delivery address"), QRect(rightX, 60, rightW, 20),
                                  "BG01_Text_Bold");
    ShippingAddressLabel = label("ShippingAddressLabel", {}, QRect(rightX, 84, rightW, 84));
    PickupBranchLabel1 = label("PickupBranchLabel1", Tr("Branch pickup:"), QRect(rightX, 172, rightW, 20),
                               "BG01_Text_Bold");
    PickupBranchLabel = label("PickupBranchLabel", {}, QRect(rightX, 196, rightW, 64));
    for (TECLabel* multiLine : {ShippingAddressLabel, PickupBranchLabel})
        multiLine->WordWrap = true;

    SummaryHTMLView = new TECHtmlViewer(ConfirmationContent);
    SummaryHTMLView->setObjectName(QStringLiteral("SummaryHTMLView"));
    // The page's own font in the order's box, as in every text beside it.
    SummaryHTMLView->SetStyle(PickStyle("html_viewer", "Standard", {}));
    // The height is 520 - 264 - 96 = 160, so the box ends at 424, 8 above the album note at 432.
    SetBounds(SummaryHTMLView, QRect(x, 264, w - 2 * x, h - 264 - 96));
    PrintVersionHtmlViewer = new TECHtmlViewer(ConfirmationContent);
    PrintVersionHtmlViewer->setObjectName(QStringLiteral("PrintVersionHtmlViewer"));
    // This viewer only holds the print version of the confirmation; PrintButtonClick sends its
    // document to the printer without showing it.
    PrintVersionHtmlViewer->hide();
    SaveAllPhotosInOnlineAlbumLabel = label("SaveAllPhotosInOnlineAlbumLabel",
                                            Tr("All photos of this order are saved in your online album."),
                                            QRect(x, h - 88, w - 2 * x, 20));

    const auto button = [&](const char* name, const QByteArray& caption, const QByteArray& style, int left, int width) {
        return MakeButton(ConfirmationContent, name, style, caption, QRect(left, h - 52, width, 32), "Grey");
    };
    // The left-hand buttons are 8 apart: Print covers 24 to 120, the payslip button 128 to 256 and
    // the service button 264 to 484. OK stands alone at the right, from 600 to 696.
    PrintButton = button("PrintButton", Tr("Print"), "Bottom_Blank", x, 96);
    PrintPayslipButton = button("PrintPayslipButton", Tr("Print payslip"), "Bottom_Blank", x + 104, 128);
    OpenServiceURLButton = button("OpenServiceURLButton", Tr("Open service URL in Browser"), "Bottom_Blank", x + 240, 220);
    OKButton = button("OKButton", Tr("OK"), "Bottom_Arrow-right", w - x - 96, 96);
    WebLinkCart = button("WebLinkCart", "Merlo Warenkorb anzeigen", "Bottom_Blank", x, 200);
    // The helper puts its buttons in the bottom row at h - 52, so the bounds are set again to move
    // this one up to h - 88 = 432.
    SetBounds(WebLinkCart, QRect(x, h - 88, 200, 28));
    WebLinkCart->hide();

    OKButton->OnClick = [this](QObject*) { OKButtonClick(); };
    PrintButton->OnClick = [this](QObject*) { PrintButtonClick(); };
    PrintPayslipButton->OnClick = [this](QObject*) { PrintPayslipButtonClick(); };
    OpenServiceURLButton->OnClick = [this](QObject*) { OpenServiceURLButtonClick(); };
    WebLinkCart->OnClick = [this](QObject*) { WebLinkCartClick(); };
    building.reset();
    RefreshButtonLooks(this);
    hide();
}

bool TFrameOrderConfirmation::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: the resize still goes on to the panel, which handles it as usual.
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    return QWidget::eventFilter(watched, event);
}

// The two page messages end here with true. Other messages, and events that are no program
// message, go on to QWidget, which painting, showing and hiding depend on.
bool TFrameOrderConfirmation::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageCreatedMessage: CenterPanelContents(BackgroundPanel, 0, 0); return true;
        case kPageRefreshMessage: FillPage(); return true;
        default: break;
        }
    }
    return QWidget::event(event);
}

void TFrameOrderConfirmation::hideEvent(QHideEvent* event)
{
    // A resumed order's marks end with its confirmation.
    if (TOrderWorkflow* flow = m_services.Workflow()) {
        // Flag and fee are cleared together, so no fee of a resumed order stays behind on an order
        // that no longer counts as resumed.
        flow->Order.Resumed = false;
        flow->Order.ResumedShippingFee = 0;
    }
    QWidget::hideEvent(event);
}

// Rewrites the texts from the current order and can therefore run repeatedly. Without an app or a
// workflow it returns before touching anything. It also acts beyond the page: it marks the upload
// as finished, may hang up the modem and posts a message to the main window.
void TFrameOrderConfirmation::FillPage()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return;
    TWOCOrder& order = flow->Order;
    flow->UploadRunning = false;
    // The branch caption is saved on the first fill because a delivered order blanks it below; a
    // later pickup order puts this copy back. Taking the copy after the switch could save the
    // blank text.
    if (m_pickupCaption.isNull())
        m_pickupCaption = PickupBranchLabel1->WideCaption();

    // The button needs both a payslip address in the settings and payment kind 5, the one
    // PaymentKindLabel words as cash on delivery.
    PrintPayslipButton->setVisible(!app->GetSettingDef("payslip_url", {}).trimmed().isEmpty() &&
                                   order.PaymentInfo.PaymentType == 5);
    // The chosen charges say how the order travels; the order's own delivery type can be a
    // stale preselection.
    switch (order.ShippingCharges.DeliveryType) {
    case dtPickupAtStore: {
        const TWOCPickupStore& store = order.PickupStore;
        // With pickup the address block shows who the customer is and not where the order goes, so
        // its heading changes; the branch block names the destination in three lines: name,
        // street, and zip code with city.
        ShippingAddressLabel1->SetWideCaption(LanguageTextOrKey("Customer"));
        PickupBranchLabel->SetWideCaption(ByteText(store.locationName) + QLatin1Char('\n') + ByteText(store.street) +
                                          QLatin1Char('\n') + ByteText(store.zipCode) + QLatin1Char(' ') +
                                          ByteText(store.city));
        PickupBranchLabel1->SetWideCaption(m_pickupCaption);
        SummaryPriceInfoLabel->SetWideCaption(LanguageTextOrKey("(Order value includes tax)"));
        break;
    }
    // The three delivered types share one layout. The branch labels are emptied, not hidden, and
    // the price note now mentions shipping.
    case dtPostalDelivery:
    case dtDHL:
    case dtDHLExpress:
        ShippingAddressLabel1->SetWideCaption(LanguageTextOrKey("Delivery address"));
        PickupBranchLabel->SetWideCaption({});
        PickupBranchLabel1->SetWideCaption({});
        SummaryPriceInfoLabel->SetWideCaption(LanguageTextOrKey("(Purchase order value includes shipping and taxes)"));
        break;
    // An unlisted type keeps the captions it finds, either the constructor's or those of the
    // previous fill.
    default: break;
    }
    const TProtocolFeatures features = Features(m_services.App());
    // The order keeps a copy of the customer made when it was prepared; before that the logged-in
    // customer's own record stands in.
    const bool prepared = !order.User.Login.isEmpty() || !order.User.Addresses.empty();
    const TWOCUser& user = prepared || !flow->User.LoggedIn ? order.User : flow->User;
    // The first text that is not empty wins: the order's login name, the user's login, then the
    // user's e-mail address. If all are empty, OrNone shows a dash.
    QString login = GetOrderLoginName(order, features);
    if (login.isEmpty())
        login = Utf8ToWide(user.Login.isEmpty() ? user.EMailAddress : user.Login);
    SummaryEMailLabel->SetWideCaption(OrNone(login));

    // Entry 1 is the shipping address and entry 0 the main one. The size test guards the index: a
    // user marked for separate shipping who has just one address gets entry 0 instead of a read
    // past the end.
    const bool toShipping = user.SeparateShippingAddress && user.Addresses.size() > 1 && app->OrderInterface &&
                            app->OrderInterface->UsesShippingAddress(order);
    const QString address = user.Addresses.empty() ? QString() : ConfirmationAddressText(user.Addresses[toShipping ? 1 : 0]);
    ShippingAddressLabel->SetWideCaption(OrNone(address));

    // Several order numbers are joined, for example "101, 102"; the single OrderId is used only
    // while the list is empty.
    OrderNumberLabel->SetWideCaption(OrNone(order.OrderIdList.isEmpty() ? ByteText(order.OrderId)
                                                                        : order.OrderIdList.join(QStringLiteral(", "))));
    const QLocale locale;
    OrderDateLabel->SetWideCaption(locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    // The cart's figure goes through CalendarDaysForBusinessDays before it is added to today's
    // date. Without a cart the calculation starts from 0 days.
    const int deliveryDays = app->Cart ? app->Cart->GetMaxDeliveryDays({}) : 0;
    DeliveryDateLabel->SetWideCaption(
        locale.toString(QDate::currentDate().addDays(CalendarDaysForBusinessDays(deliveryDays)), QLocale::ShortFormat));
    ItemsQuantityLabel->SetWideCaption(QString::number(order.ItemCount));
    // A negative total is shown as 0; the clamp affects the label and leaves the order's value as
    // it is.
    OrderValueLabel->SetWideCaption(FormatPrice(true, false, std::max(0.0f, order.OrderValue)));
    PaymentTypeLabel->SetWideCaption(
        OrNone(PaymentKindLabel(order.PaymentInfo.PaymentType, ByteText(order.PaymentInfo.Name))));

    TOrderConfirmation texts(*app);
    QByteArray html;
    texts.BuildOrderSummaryHtml(false, false, false, html);
    SummaryHTMLView->setHtml(Utf8ToWide(html));
    // Both builders get the same buffer, so it is emptied between them; the printed confirmation
    // then cannot begin with the summary's HTML.
    html.clear();
    texts.BuildOrderConfirmation(true, html);
    PrintVersionHtmlViewer->setHtml(Utf8ToWide(html));
    SaveAllPhotosInOnlineAlbumLabel->setVisible(app->Cart && app->Cart->SaveInAlbum);

    // The setting is tested first, so the workflow is asked about automatic disconnection only
    // where the setting is on.
    if (app->GetBoolSetting("support_auto_disconnect", false) && flow->IsAutoDisconnect())
        flow->HangUpModem();
    // The value 1 goes out whenever the page is filled; OKButtonClick posts the same message with
    // 0 once AfterOrderCompleted returns true.
    PostWOCMessage(app->MainWindowHandle, kOrderNotRetriedMessage, 1);
}

void TFrameOrderConfirmation::OKButtonClick()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (app && flow) {
        // The code is registered before ResetCoupon receives the coupon by reference, so the
        // registration sees the code that the order used.
        if (app->RegConfig)
            app->RegConfig->RegisterUsedCoupon(flow->Order.Coupon.Code);
        if (app->OrderInterface)
            app->OrderInterface->ResetCoupon(flow->Order.Coupon);
        if (TCartHandling(*app).AfterOrderCompleted(QString()))
            PostWOCMessage(app->MainWindowHandle, kOrderNotRetriedMessage, 0);
    }
    // The main window frees the upload's pages at this report, whether the order ended or not.
    PostUploadProgress(kUploadProgressEnd, TUploadProgressData{});
}

// Prints the hidden viewer's document as FillPage last built it. Nothing is rebuilt here, so the
// paper carries the values of the last refresh; cancelling the dialog prints nothing.
void TFrameOrderConfirmation::PrintButtonClick()
{
    QPrinter printer;
    // Presets pages 1 to 10 before the dialog is created on this printer.
    printer.setFromTo(1, 10);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintVersionHtmlViewer->document()->print(&printer);
}

// Builds the address from the order as it stands at the click. A blank setting, or one that
// PayslipUrl turns down with an empty result, opens nothing.
void TFrameOrderConfirmation::PrintPayslipButtonClick()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return;
    const QString base = ByteText(app->GetSettingDef("payslip_url", {})).trimmed();
    if (base.isEmpty())
        return;
    const TWOCOrder& order = flow->Order;
    const QUrl url = PayslipUrl(base, ByteText(order.OrderId), GetOrderLoginName(order, Features(m_services.App())),
                                QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                                FormatPrice(false, false, order.OrderValue));
    if (!url.isEmpty())
        OpenUrlWithShell(url.toString(QUrl::FullyEncoded));
}

void TFrameOrderConfirmation::OpenServiceURLButtonClick()
{
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(kActServiceDescription, QString());
}

void TFrameOrderConfirmation::WebLinkCartClick()
{
    TWOCApp* app = m_services.App();
    if (!app || !app->OrderInterface)
        return;
    // The order interface fills this text; it stays blank if there is no cart address, and then
    // nothing is opened.
    QByteArray address;
    app->OrderInterface->GetWebCartURL(address);
    // The helper refuses anything but web and mail addresses.
    if (!address.trimmed().isEmpty())
        OpenUrlWithShell(ByteText(address).trimmed());
}

} // namespace woc
