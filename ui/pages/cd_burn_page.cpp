#include "ui/pages/cd_burn_page.h"

#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "browser/disc/disc_recorder.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"
#include "ui/shell/shell_styles.h"

#include <QCoreApplication>

#include <exception>

namespace woc {

namespace {

constexpr char kSourceTag[] = "FrmCDBurn.TFrameCDBurn.CDBurnButtonClick";

TOrderWorkflow* Workflow()
{
    TWOCApp* app = GetWOCApp();
    return app ? app->OrderWorkflow : nullptr;
}

QByteArray Setting(const char* name)
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->GetSettingDef(name, {}) : QByteArray();
}

void LockNavigation(bool lock)
{
    if (TWOCApp* app = GetWOCApp(); app && app->MainWindowHandle)
        PostWOCMessage(app->MainWindowHandle, kNavigationLockMessage, lock ? 1 : 0);
}

} // namespace

TCDBurnControls CDBurnStateControls(int state, bool cdTarget, bool cardTarget, bool isoEntry, bool orderNumberWorkflow,
                                    bool mediumAllowsDelete)
{
    TCDBurnControls c;
    switch (state) {
    case cbsBusy: c.NavigationLocked = true; break;
    case cbsReady:
        c.TargetChoice = true;
        c.DiscControls = cdTarget;
        c.Back = cdTarget || cardTarget;
        c.MemoryCard = cardTarget;
        c.DeleteDisc = cdTarget && mediumAllowsDelete;
        break;
    default: c.Finish = true; break;
    }
    if (isoEntry)
        c.DeleteDisc = false;
    c.OrderNumber = orderNumberWorkflow && state == cbsDone;
    return c;
}

int CDBurnResultState(int32_t code, int32_t& errorCode)
{
    errorCode = (code == 112 || code == 203 || code == 204) ? code : 0;
    return code == 0 ? cbsDone : cbsReady;
}

TCDOrderMessage CDOrderMessageKind(int32_t code)
{
    switch (code) {
    case 4: return TCDOrderMessage::KeepDiscTerms;
    case 40:
    case 41:
    case 48: return TCDOrderMessage::AskBox;
    case 216: return TCDOrderMessage::ErrorBox;
    case 600:
    case 601:
    case 604: return TCDOrderMessage::SendFailed;
    case 603: return TCDOrderMessage::TextOnly;
    case 0: return TCDOrderMessage::Done;
    default: return TCDOrderMessage::Other;
    }
}

// ---- The page -------------------------------------------------------------------------------------

namespace {

TECLabel* MakeLabel(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption, const QRect& r)
{
    auto* label = new TECLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetStyle(PickStyle("label", style, "Standard"));
    label->SetLabelCaption(caption);
    SetBounds(label, r);
    return label;
}

TECButton* MakeButton(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption,
                      const QRect& r)
{
    auto* button = new TECButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetStyle(PickStyle("button", style, "Grey"));
    button->SetCaption(caption);
    SetBounds(button, r);
    return button;
}

} // namespace

TFrameCDBurn::TFrameCDBurn(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameCDBurn"));
    MarkAsFrame(this, QStringLiteral("TFrameCDBurn"));
    resize(960, 640);
    auto building = std::make_unique<TFormBuildGuard>(this);
    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    BackgroundPanel->installEventFilter(this);

    constexpr int w = 760, h = 520, x = 24;
    CDBurnContent = new TECPanel(BackgroundPanel);
    CDBurnContent->setObjectName(QStringLiteral("CDBurnContent"));
    CDBurnContent->SetStyle(PickStyle("panel", "EditDeliveryInfoFrame", "PopupFrame"));
    SetBounds(CDBurnContent, QRect((width() - w) / 2, 24, w, h));
    QWidget* c = CDBurnContent;
    HeaderButton = new TECButton(c);
    HeaderButton->setObjectName(QStringLiteral("HeaderButton"));
    HeaderButton->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    HeaderButton->SetCaption("Copy order to CD");
    HeaderButton->setEnabled(false);
    SetBounds(HeaderButton, QRect(12, 12, w - 24, 32));
    InfoLabel = MakeLabel(c, "InfoLabel", "PageHint",
                          "Choose the recorder and insert a blank CD. Your order and its pictures are copied onto it.",
                          QRect(x, 52, w - 2 * x, 36));
    InfoLabel->WordWrap = true;

    MakeLabel(c, "RecorderLabel", "Standard", "Recorder:", QRect(x, 104, 120, 20));
    RecorderCombo = new TECComboBox(c);
    RecorderCombo->setObjectName(QStringLiteral("RecorderCombo"));
    RecorderCombo->SetStyle("Standard");
    SetBounds(RecorderCombo, QRect(x + 128, 100, 320, 28));
    UpdateInfoButton = MakeButton(c, "UpdateInfoButton", "Bottom_Blank", "Refresh", QRect(x + 460, 98, 96, 32));
    MakeLabel(c, "MediumLabel", "Standard", "Medium:", QRect(x, 144, 120, 20));
    MediumInfoLabel = MakeLabel(c, "MediumInfoLabel", "Standard", {}, QRect(x + 128, 144, 320, 40));
    MediumInfoLabel->WordWrap = true;
    CDDeleteButton = MakeButton(c, "CDDeleteButton", "Bottom_Blank", "Delete CD", QRect(x + 460, 138, 96, 32));

    CDBurnButton = MakeButton(c, "CDBurnButton", "Green", kCopyToCDCaption, QRect(x + 128, 196, 200, 32));
    WriteToMemoryCardButton =
        MakeButton(c, "WriteToMemoryCardButton", "Bottom_Blank", "Write to memory card...", QRect(x + 340, 196, 200, 32));
    WriteToMemoryCardButton->hide();
    ProgressBar = new TECGauge(c);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->SetStyle(PickStyle("gauge", "Standard", "Standard"));
    SetBounds(ProgressBar, QRect(x, 244, w - 2 * x, 20));
    BurnStatusLabel = MakeLabel(c, "BurnStatusLabel", "Standard", {}, QRect(x, 270, w - 2 * x, 20));
    ErrorLabel = MakeLabel(c, "ErrorLabel", "Error", {}, QRect(x, 294, w - 2 * x, 40));
    ErrorLabel->WordWrap = true;
    TermsAcceptCheckBox = new TECCheckBox(c);
    TermsAcceptCheckBox->setObjectName(QStringLiteral("TermsAcceptCheckBox"));
    TermsAcceptCheckBox->SetStyle("Standard");
    TermsAcceptCheckBox->SetCaption("I agree that the CD is kept by the lab.");
    SetBounds(TermsAcceptCheckBox, QRect(x, 334, 400, 24));
    TermsAcceptCheckBox->hide();

    Label8 = MakeLabel(c, "Label8", "BG01_Text_Bold", "Please drop off the completed CD at your local branch.",
                       QRect(x, 364, 420, 20));
    CDOrderMailAddressLabel = MakeLabel(c, "CDOrderMailAddressLabel", "Standard", {}, QRect(x, 388, 420, 40));
    CDOrderMailAddressLabel->WordWrap = true;
    CDOrderMailAddressLabel->hide();
    WeblinkLabel = MakeLabel(c, "WeblinkLabel", "Link", "Request packaging for shipping", QRect(x, 432, 300, 20));
    WeblinkLabel->setCursor(Qt::PointingHandCursor);
    WeblinkLabel->installEventFilter(this);
    WeblinkLabel->hide();
    OrderNumberLabel1 = MakeLabel(c, "OrderNumberLabel1", "Standard", "order-no:", QRect(x + 440, 364, 80, 20));
    OrderNumberLabel = MakeLabel(c, "OrderNumberLabel", "BG01_Text_Bold", {}, QRect(x + 524, 364, 190, 20));
    ReturnInfoLabel = MakeLabel(c, "ReturnInfoLabel", "PageHint", "Please write the order number on the CD.",
                                QRect(x + 440, 388, 270, 40));
    ReturnInfoLabel->WordWrap = true;
    for (QWidget* hidden : std::initializer_list<QWidget*>{OrderNumberLabel1, OrderNumberLabel, ReturnInfoLabel})
        hidden->hide();

    CDBurnBackButton = MakeButton(c, "CDBurnBackButton", "Bottom_Blank", "Back", QRect(x, h - 52, 88, 32));
    PrintOrderConfirmationButton =
        MakeButton(c, "PrintOrderConfirmationButton", "Bottom_Blank", "Print order overview", QRect(w - x - 96 - 8 - 180, h - 52, 180, 32));
    CDBurnFinishedButton = MakeButton(c, "CDBurnFinishedButton", "Bottom_Arrow-right", "OK", QRect(w - x - 96, h - 52, 96, 32));

    connect(RecorderCombo, &QComboBox::currentIndexChanged, this, [this] { RecorderChange(); });
    UpdateInfoButton->OnClick = [this](QObject*) { UpdateMediumInfo(); };
    CDDeleteButton->OnClick = [this](QObject*) { CDDeleteButtonClick(); };
    CDBurnButton->OnClick = [this](QObject*) { CDBurnButtonClick(); };
    CDBurnFinishedButton->OnClick = [this](QObject*) { CDBurnFinishedButtonClick(); };
    CDBurnBackButton->OnClick = [this](QObject*) { CDBurnBackButtonClick(); };
    PrintOrderConfirmationButton->OnClick = [this](QObject*) { PrintOrderConfirmationButtonClick(); };
    building.reset();
    RefreshButtonLooks(this);
    hide();
}

TDiscRecorder* TFrameCDBurn::Recorder() const
{
    return GetDiscRecorder();
}

bool TFrameCDBurn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    if (watched == WeblinkLabel) {
        if (event->type() == QEvent::Enter)
            WeblinkLabel->SetStyle(PickStyle("label", "LinkUnderline", "Link"));
        else if (event->type() == QEvent::Leave)
            WeblinkLabel->SetStyle("Link");
        else if (event->type() == QEvent::MouseButtonRelease)
            OpenUrlWithShell(QString::fromUtf8(Setting("cd_burn_weblink_url")));
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrameCDBurn::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageRefreshMessage: Enter(); return true;
        case kPageCreatedMessage: CenterPanelContents(BackgroundPanel, 0, 0); return true;
        case kAppMessageDlgMessage: {
            const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
            message->Result = OrderMessage(int32_t(message->WParam), params ? Utf8ToWide(params->Text) : QString());
            return true;
        }
        default: break;
        }
    }
    return QWidget::event(event);
}

void TFrameCDBurn::Enter()
{
    TWOCApp* app = GetWOCApp();
    TDiscRecorder* recorder = Recorder();
    if (app && recorder) {
        uint8_t multisession = 1;
        bool changed = false, allowDVD = true;
        app->ApplyDiscRecorderSettings(multisession, changed, allowDVD);
        recorder->SetMultisessionMode(multisession);
        recorder->SetAllowDVD(allowDVD);
    }
    if (recorder && !m_connected) {
        // The order thread reports: the page takes the reports in its own thread.
        m_connected = true;
        connect(recorder, &TDiscRecorder::Progress, this, &TFrameCDBurn::OnProgress, Qt::QueuedConnection);
        connect(recorder, &TDiscRecorder::Finished, this, &TFrameCDBurn::OnFinished, Qt::QueuedConnection);
    }
    {
        const QSignalBlocker block(RecorderCombo);
        RecorderCombo->AssignWideItems(recorder ? recorder->Recorders() : QStringList{QString::fromLatin1(kIsoImageEntry)});
        RecorderCombo->setCurrentIndex(0);
    }
    ErrorLabel->SetWideCaption({});
    BurnStatusLabel->SetWideCaption({});
    m_entered = true;
    RecorderChange();
    const QByteArray mail = Setting("cd_order_mail_address");
    if (!mail.trimmed().isEmpty()) {
        Label8->SetLabelCaption("Please send your order to:");
        CDOrderMailAddressLabel->SetLabelCaption(mail);
        CDOrderMailAddressLabel->show();
    }
    WeblinkLabel->setVisible(!Setting("cd_burn_weblink_url").isEmpty());
    ProgressBar->SetProgress(0);
    SetState(cbsReady);
    for (QWidget* hidden : std::initializer_list<QWidget*>{OrderNumberLabel1, OrderNumberLabel, ReturnInfoLabel})
        hidden->hide();
}

bool TFrameCDBurn::IsoEntrySelected() const
{
    return RecorderCombo->currentText() == QLatin1String(kIsoImageEntry);
}

bool TFrameCDBurn::OrderNumberWorkflow() const
{
    return Setting("cd_order_workflow") == "1";
}

bool TFrameCDBurn::MediumAllowsWrite() const
{
    TDiscRecorder* recorder = Recorder();
    return IsoEntrySelected() || (recorder && recorder->HasBlankMedium());
}

void TFrameCDBurn::RecorderChange()
{
    if (TDiscRecorder* recorder = Recorder())
        recorder->SelectRecorder(RecorderCombo->currentText());
    if (m_entered)
        CDBurnButton->SetCaption(IsoEntrySelected() ? kIsoProducedCaption : kCopyToCDCaption);
    UpdateMediumInfo();
}

void TFrameCDBurn::UpdateMediumInfo()
{
    if (IsoEntrySelected())
        MediumInfoLabel->SetLabelCaption("The order is saved as an ISO-Image on your hard drive.");
    else
        MediumInfoLabel->SetLabelCaption(MediumAllowsWrite() ? "A blank CD is inserted." : "Please insert a blank CD.");
    if (m_state == cbsReady)
        CDBurnButton->setEnabled(MediumAllowsWrite());
    CDDeleteButton->setEnabled(m_state == cbsReady && !IsoEntrySelected() && MediumAllowsWrite());
}

void TFrameCDBurn::SetState(int state)
{
    m_state = state;
    const TCDBurnControls c =
        CDBurnStateControls(state, CDTarget(), false, IsoEntrySelected(), OrderNumberWorkflow(), MediumAllowsWrite());
    LockNavigation(c.NavigationLocked);
    for (QWidget* w : std::initializer_list<QWidget*>{UpdateInfoButton, CDBurnButton, RecorderCombo, TermsAcceptCheckBox})
        w->setEnabled(c.DiscControls);
    if (c.DiscControls)
        CDBurnButton->setEnabled(MediumAllowsWrite());
    CDBurnBackButton->setEnabled(c.Back);
    WriteToMemoryCardButton->setEnabled(c.MemoryCard);
    CDBurnFinishedButton->setEnabled(c.Finish);
    PrintOrderConfirmationButton->setEnabled(c.Finish);
    CDDeleteButton->setEnabled(c.DeleteDisc);
    if (OrderNumberWorkflow()) {
        if (const TOrderWorkflow* flow = Workflow())
            OrderNumberLabel->SetWideCaption(QString::fromUtf8(flow->Order.OrderId));
        for (QWidget* w : std::initializer_list<QWidget*>{OrderNumberLabel1, OrderNumberLabel, ReturnInfoLabel})
            w->setVisible(c.OrderNumber);
    }
}

void TFrameCDBurn::ApplyResult(int32_t code)
{
    int32_t errorCode = 0;
    const int state = CDBurnResultState(code, errorCode);
    if (errorCode != 0)
        ErrorLabel->SetWideCaption(Utf8ToWide(GetErrorCodeText(errorCode)));
    // The coupon counts as redeemed only once the order was written.
    if (code == 0) {
        TWOCApp* app = GetWOCApp();
        const TOrderWorkflow* flow = Workflow();
        if (app && app->RegConfig && flow && !flow->Order.Coupon.Code.isEmpty())
            app->RegConfig->RegisterUsedCoupon(flow->Order.Coupon.Code);
    }
    SetState(state);
}

void TFrameCDBurn::OnProgress(int percent, const QString& text)
{
    PostAppProgress(kAppProgressHide, {}, {}, -1.0f);
    ProgressBar->SetProgress(percent);
    if (!text.isEmpty())
        BurnStatusLabel->SetWideCaption(text);
}

void TFrameCDBurn::OnFinished(const QString& text, int32_t code)
{
    ApplyResult(code);
    ProgressBar->SetProgress(0);
    BurnStatusLabel->SetWideCaption(text);
    TWOCApp* app = GetWOCApp();
    if (app && IsoEntrySelected() && code != kDiscCancelled)
        app->ShowMessageDialogW(code == 0 ? LanguageTextOrKey(kIsoSavedText) : text, mlLeft,
                                code == 0 ? mkInformation : mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    if (code == 0)
        if (TOrderWorkflow* flow = Workflow())
            flow->ShowAfterCDBurnSummary();
    PostAppProgress(kAppProgressHide, {}, {}, -1.0f);
}

intptr_t TFrameCDBurn::OrderMessage(int32_t code, const QString& text)
{
    TWOCApp* app = GetWOCApp();
    switch (CDOrderMessageKind(code)) {
    case TCDOrderMessage::KeepDiscTerms:
        ErrorLabel->SetWideCaption(LanguageTextOrKey(kKeepDiscTermsText));
        SetState(cbsReady);
        return 1;
    case TCDOrderMessage::AskBox: {
        const int answer = app ? app->ShowMessageDialogW(text, mlLeft, mkError, {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}, 0, 0) : kMrCancel;
        if (answer != kMrRetry)
            SetState(cbsReady);
        return answer;
    }
    case TCDOrderMessage::ErrorBox:
        return app ? app->ShowMessageDialogW(text, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0) : 1;
    case TCDOrderMessage::SendFailed:
        ErrorLabel->SetWideCaption(Utf8ToWide(GetErrorCodeText(602)) + text);
        SetState(cbsReady);
        return 1;
    case TCDOrderMessage::TextOnly:
        ErrorLabel->SetWideCaption(text);
        SetState(cbsReady);
        return 1;
    case TCDOrderMessage::Done:
        ApplyResult(0);
        return 1;
    case TCDOrderMessage::Other:
        ErrorLabel->SetWideCaption(text);
        ApplyResult(code);
        return 1;
    }
    return 1;
}

void TFrameCDBurn::CDBurnButtonClick()
{
    if (!TermsAcceptCheckBox->isChecked() && Setting("ForceAcceptCDOrderTerms") == "1") {
        ShowWOCError(SetLastWOCError(4, kSourceTag));
        return;
    }
    ErrorLabel->SetWideCaption({});
    if (!MediumAllowsWrite())
        return;
    SetState(cbsBusy);
    QCoreApplication::processEvents();
    TOrderWorkflow* flow = Workflow();
    if (!flow)
        return;
    try {
        if (Setting("cd_order_workflow").toInt() != 0)
            flow->StartCDOrder(0, QString());
        else
            flow->StartOfflineOrder(0, QString());
    } catch (const std::exception& e) {
        ShowWOCError(SetLastWOCError(51, kSourceTag, e.what()));
        SetState(cbsReady);
    }
}

void TFrameCDBurn::CDDeleteButtonClick()
{
    TWOCApp* app = GetWOCApp();
    if (!app)
        return;
    const int answer =
        app->ShowMessageDialogW(QStringLiteral("\"Deletion will erase all data on the CD. Do you really want to continue?\""),
                                mlLeft, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bCancel}, 0, 0);
    if (answer == kMrYes)
        SetState(cbsBusy);
}

void TFrameCDBurn::CDBurnFinishedButtonClick()
{
    TWOCApp* app = GetWOCApp();
    TOrderWorkflow* flow = Workflow();
    if (!app || !flow)
        return;
    if (app->OrderInterface)
        app->OrderInterface->ResetCoupon(flow->Order.Coupon);
    TCartHandling(*app).AfterOrderCompleted(QString());
}

void TFrameCDBurn::CDBurnBackButtonClick()
{
    if (TWOCApp* app = GetWOCApp())
        app->ExecuteAction(Setting("cd_order_workflow").toInt() != 0 ? kActOrderOverview : kActDeliveryData, QString());
}

void TFrameCDBurn::PrintOrderConfirmationButtonClick()
{
    // The order overview is printed from the confirmation page the summary shows.
    if (TWOCApp* app = GetWOCApp())
        app->ExecuteAction(kActOrderConfirmation, QString());
}

} // namespace woc
