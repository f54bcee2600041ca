/*
 * Lets the customer open the payment address in a browser and shows the wait for the result. The
 * dialog receives the address in PrepareShow and passes it to its frame; the button then opens it
 * and swaps the still picture for an animation, or shows the address for copying if no browser
 * starts. Cancel stops the order and locks the buttons until the frame's next Show event runs
 * FrameEnter. The wait cursor belongs to the whole application, so m_waitCursor pairs each setting
 * with one restore.
 */
#include "ui/pages/payment_page.h"

#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/ui/url_opener.h"
#include "ui/shell/shell_styles.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPixmap>

#include <exception>

namespace woc {

namespace {

// A browser window with a card on its page: "pay on the website".
QPixmap DrawWebsitePicture(int w, int h)
{
    QPixmap picture(w, h);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD5, 0xD9, 0xE0), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xF0, 0xF3));
    p.drawRoundedRect(QRectF(2, 2, w - 4, 16), 5, 5);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? QColor(0x2E, 0x7D, 0x32) : QColor(0xB0, 0xB6, 0xBF));
        p.drawEllipse(QPointF(10 + i * 10, 10), 3, 3);
    }
    p.setBrush(QColor(0x2E, 0x7D, 0x32));
    // Sized in fractions of the picture: at 112 x 84 the card starts at x 28 and is 56 wide and
    // about 34 high.
    const QRectF card(w * 0.25, h * 0.38, w * 0.5, h * 0.4);
    p.drawRoundedRect(card, 5, 5);
    p.setBrush(QColor(0xA5, 0xD6, 0xA7));
    p.drawRect(QRectF(card.left(), card.top() + card.height() * 0.2, card.width(), card.height() * 0.18));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(card.left() + 8, card.bottom() - 14, card.width() * 0.35, 6), 2, 2);
    return picture;
}

} // namespace

TFormBasedPaymentFrame::TFormBasedPaymentFrame(TPageServices services, QWidget* parent,
                                               const QByteArray& paymentAddress)
    : QWidget(parent)
    , m_services(services)
    , m_address(paymentAddress)
{
    setObjectName(QStringLiteral("FormBasedPaymentFrame"));
    MarkAsFrame(this, QStringLiteral("TFormBasedPaymentFrame"));
    setProperty("HelpContext", 58);
    constexpr int w = 440, h = 232;
    resize(w, h);
    // Held while the controls are made and released by hand before RefreshButtonLooks, not at the
    // end of the scope.
    auto building = std::make_unique<TFormBuildGuard>(this);
    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, {}, "Payment");

    WebsitePicture = new QLabel(BackgroundPanel);
    WebsitePicture->setObjectName(QStringLiteral("WebsitePicture"));
    WebsitePicture->setPixmap(DrawWebsitePicture(112, 84));
    SetBounds(WebsitePicture, QRect(24, 60, 112, 84));
    AnimationPanel = new QLabel(BackgroundPanel);
    AnimationPanel->setObjectName(QStringLiteral("AnimationPanel"));
    AnimationPanel->setAlignment(Qt::AlignCenter);
    // Same place as WebsitePicture, because the first click hides one and shows the other.
    SetBounds(AnimationPanel, QRect(24, 60, 112, 84));
    AnimationPanel->hide();
    DescriptionLabel = new TECLabel(BackgroundPanel);
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    DescriptionLabel->SetStyle("Standard");
    DescriptionLabel->WordWrap = true;
    DescriptionLabel->SetLabelCaption(kPaymentFirstText);
    SetBounds(DescriptionLabel, QRect(152, 60, w - 152 - 24, 100));
    AddressEdit = new TECEdit(BackgroundPanel);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    AddressEdit->SetStyle("Standard");
    AddressEdit->setReadOnly(true);
    SetBounds(AddressEdit, QRect(24, 150, w - 48, 26));
    AddressEdit->hide();

    HelpButton = new TECButton(BackgroundPanel);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    HelpButton->SetCaption("Help");
    SetBounds(HelpButton, QRect(24, h - 48, 88, 32));
    HelpButton->hide();
    CancelButton = new TECButton(BackgroundPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    CancelButton->SetCaption("Cancel");
    // Counted from the right edge: 440 - 24 - 132 - 8 - 88 = 188, so Cancel ends at 276, 8 pixels
    // before the browser button.
    SetBounds(CancelButton, QRect(w - 24 - 132 - 8 - 88, h - 48, 88, 32));
    OpenURLButton = new TECButton(BackgroundPanel);
    OpenURLButton->setObjectName(QStringLiteral("OpenURLButton"));
    OpenURLButton->SetStyle(PickStyle("button", "Green", "Standard"));
    OpenURLButton->SetCaption("Open browser");
    OpenURLButton->SetDefault(true);
    SetBounds(OpenURLButton, QRect(w - 24 - 132, h - 48, 132, 32));
    OpenURLButton->OnClick = [this](QObject*) { OpenURLButtonClick(); };
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };
    HelpButton->OnClick = [this](QObject*) { HelpButtonClick(); };
    building.reset();
    RefreshButtonLooks(this);
}

TFormBasedPaymentFrame::~TFormBasedPaymentFrame()
{
    // A frame destroyed during a cancel would otherwise leave the wait cursor on the whole
    // application.
    RestoreCursor();
}

bool TFormBasedPaymentFrame::event(QEvent* event)
{
    // Runs at every Show event, so a frame that was hidden after a cancel comes back usable.
    if (event->type() == QEvent::Show)
        FrameEnter();
    return QWidget::event(event);
}

void TFormBasedPaymentFrame::SetButtonsEnabled(bool enabled)
{
    for (TECButton* button : {OpenURLButton, CancelButton, HelpButton})
        button->setEnabled(enabled);
}

void TFormBasedPaymentFrame::RestoreCursor()
{
    // Qt stacks override cursors. The flag lets this be called repeatedly without popping a cursor
    // that someone else has set.
    if (m_waitCursor) {
        m_waitCursor = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

void TFormBasedPaymentFrame::FrameEnter()
{
    SetButtonsEnabled(true);
    RestoreCursor();
}

void TFormBasedPaymentFrame::OpenURLButtonClick()
{
    // The address comes from the lab's server: only web addresses reach the browser.
    const bool opened = OpenUrlWithShell(QString::fromUtf8(m_address));
    // A failure is logged here and explained to the customer further down; the page goes on
    // waiting in both cases.
    if (!opened)
        LogMessage("The payment address was not opened: " + m_address);
    m_waiting = true;
    // The movie is loaded at the first click and reused by later ones. If its bytes could not be
    // read, m_movie stays null, the panel stays empty and the next click tries again.
    if (!m_movie) {
        QByteArray bytes;
        try {
            TWOCApp* app = m_services.App();
            bytes = (app && app->Resources ? *app->Resources : GetResourceManager()).GetResourceBytes(QString::fromLatin1(kPaymentAnimation));
        } catch (const std::exception& e) {
            // A missing animation must not stop the payment, so the exception ends here.
            LogMessage(QByteArray("The payment animation could not be read: ") + e.what());
        }
        if (!bytes.isEmpty()) {
            // QMovie reads from the buffer while it plays, so the buffer has to outlive it. As a
            // child of the frame it does: the member m_movie is destroyed before the QWidget base
            // deletes its children.
            auto* buffer = new QBuffer(this);
            buffer->setData(bytes);
            m_movie = std::make_unique<QMovie>(buffer, QByteArray(), nullptr);
            AnimationPanel->setMovie(m_movie.get());
            m_movie->start();
        }
    }
    WebsitePicture->hide();
    AnimationPanel->show();
    if (opened) {
        // An earlier click may have failed and left the address box showing.
        AddressEdit->hide();
        DescriptionLabel->SetLabelCaption(kPaymentWaitingText);
        return;
    }
    // Nothing opened the page: the order waits for a payment the customer cannot make unless
    // told so and given the address.
    const QString address = QString::fromUtf8(m_address);
    DescriptionLabel->SetWideCaption(TranslateText(kPaymentNoBrowserText));
    // Makes room for the address box: with the built-in positions the label now ends at 60 + 86 =
    // 146, above the box at 150, where its first height of 100 would reach 160.
    SetBounds(DescriptionLabel, QRect(DescriptionLabel->x(), DescriptionLabel->y(), DescriptionLabel->width(), 86));
    AddressEdit->setText(address);
    // A long address then shows its beginning instead of its end.
    AddressEdit->setCursorPosition(0);
    AddressEdit->show();
    if (TWOCApp* app = m_services.App())
        app->ShowMessageDialogW(PlainMessageText(TranslateText(kPaymentNoBrowserMessage) + QStringLiteral("\n\n") + address),
                                mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 420, 0);
}

void TFormBasedPaymentFrame::CancelButtonClick()
{
    TWOCApp* app = m_services.App();
    // Without an address no order is cancelled: the main window just gets kPaymentPageMessage with
    // both parameters 0, and the buttons stay enabled.
    if (m_address.isEmpty()) {
        if (app && app->MainWindowHandle)
            PostWOCMessage(app->MainWindowHandle, kPaymentPageMessage, 0, 0);
        return;
    }
    if (app && app->OrderInterface)
        app->OrderInterface->CancelAll(0);
    // Keeps a second click from calling CancelAll again; FrameEnter enables the buttons at the
    // next showing.
    SetButtonsEnabled(false);
    if (!m_waitCursor) {
        m_waitCursor = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TFormBasedPaymentFrame::HelpButtonClick()
{
    // The same number as the frame's HelpContext property; keep the two equal.
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(kActHelp, QStringLiteral("58"));
}

// ---- The window -----------------------------------------------------------------------------------

TFormBasedPaymentDialog::TFormBasedPaymentDialog(TPageServices services, QWidget* parent)
    : TDialogForm(parent)
{
    setObjectName(QStringLiteral("FormBasedPaymentDialog"));
    // CustomizeWindowHint drops the default title bar buttons, Close among them, and
    // WindowTitleHint brings back the bare title.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    m_frame = new TFormBasedPaymentFrame(services, this);
    // The frame sizes the window: its stored layout first.
    ApplyFormLayout(m_frame, 3);
    setFixedSize(m_frame->size());
}

void TFormBasedPaymentDialog::showEvent(QShowEvent* event)
{
    TDialogForm::showEvent(event);
    // Qt does not show an explicitly hidden child along with its parent, so the frame is shown by
    // name.
    m_frame->show();
}

bool TFormBasedPaymentDialog::PrepareShow(QObject*, const QStringList& arguments)
{
    // No argument means there is nothing to show. The cursor is restored here because a cancel may
    // have left it waiting.
    if (arguments.isEmpty()) {
        m_frame->RestoreCursor();
        return false;
    }
    // Replaces the address alone; texts and animation stay as they are, and the next click on the
    // browser button opens the new address.
    m_frame->SetPaymentAddress(arguments.first().toUtf8());
    return true;
}

} // namespace woc
