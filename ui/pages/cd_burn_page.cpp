/*
 * Runs the page as a small state machine of busy, ready and done: CDBurnStateControls works out
 * what a state permits and SetState applies it to the widgets. A refresh message runs Enter, which
 * fills the recorder list and ends in ready. The write buttons go busy and hand over to the order
 * workflow through WriteOrder, which returns no result. The outcome arrives later, either as a
 * recorder signal (OnFinished, OnEraseFinished) or as an application message answered by
 * OrderMessage. The last medium verdict and the image-saved flag are shared by these paths, so
 * they must be updated before the captions and buttons that depend on them.
 */
#include "ui/pages/cd_burn_page.h"

#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "browser/disc/disc_recorder.h"
#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/catalogue/product_item.h"
#include "app/order/order_confirmation.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/shell_operations.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"
#include "ui/shell/shell_styles.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <exception>

namespace woc {

namespace {

// Source name given with the errors raised in CDBurnButtonClick and in WriteOrder, so a failed
// memory card write is reported under it too.
constexpr char kSourceTag[] = "FrmCDBurn.TFrameCDBurn.CDBurnButtonClick";

// Without an application the result is empty, so callers need no null check: compared with "1" it
// is false, and toInt() makes it 0.
QByteArray Setting(const TWOCApp* app, const char* name)
{
    return app ? app->GetSettingDef(name, {}) : QByteArray();
}

// For handlers called from an event filter, where an exception must not travel on into Qt's event
// dispatch. The report is made inside the catch block, while the exception is still the current
// one.
template <class F>
void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

// SetState calls this on entering ready; ApplyResult calls it for whatever result arrives, so the
// mark is also cleared on the way to done.
void ClearOrderConfirmationMark()
{
    SetOrderConfirmationMark(false);
}

// SetState sends this on every state change, with 0 for ready and done. Leaving busy by whichever
// path therefore releases the lock, as long as it goes through SetState.
void LockNavigation(const TWOCApp* app, bool lock)
{
    if (app && app->MainWindowHandle)
        PostWOCMessage(app->MainWindowHandle, kNavigationLockMessage, lock ? 1 : 0);
}

} // namespace

QString CDBurnWeblinkUrl(const QString& base, const QString& productGroupKey)
{
    // No separator is inserted, so the base must already end with what precedes the key:
    // "x?group=" and "12" give "x?group=12". An empty key yields the base alone.
    return base + productGroupKey;
}

TCDBurnControls CDBurnStateControls(int state, bool cdTarget, bool cardTarget, bool isoEntry, bool orderNumberWorkflow,
                                    bool mediumAllowsDelete)
{
    // All flags start false, so each state lists just what it switches on. Example: ready with the
    // disc target, a real recorder and an erasable medium gives TargetChoice, DiscControls, Back
    // and DeleteDisc, while Finish and NavigationLocked stay false.
    TCDBurnControls c;
    switch (state) {
    case cbsBusy: c.NavigationLocked = true; break;
    case cbsReady:
        c.TargetChoice = true;
        c.DiscControls = cdTarget;
        // With neither target checked there is no way back from ready, which is why
        // ChooseDefaultTarget has to check one.
        c.Back = cdTarget || cardTarget;
        c.MemoryCard = cardTarget;
        c.DeleteDisc = cdTarget && mediumAllowsDelete;
        break;
    // Done and unknown state numbers both land here, so an unexpected value still leaves the page
    // closable by "OK".
    default: c.Finish = true; break;
    }
    // An image entry has no disc to erase, whatever the last medium check said.
    if (isoEntry)
        c.DeleteDisc = false;
    c.OrderNumber = orderNumberWorkflow && state == cbsDone;
    return c;
}

int CDBurnResultState(int32_t code, int32_t& errorCode)
{
    // Only these three codes bring their own message. Code 203 gives errorCode 203 and ready; code
    // 5 gives errorCode 0 and also ready; code 0 gives errorCode 0 and done.
    errorCode = (code == 112 || code == 203 || code == 204) ? code : 0;
    return code == 0 ? cbsDone : cbsReady;
}

// Codes without a case become Other, including 112, 203 and 204, which ApplyResult then gives
// their own text. 602 is used by OrderMessage as a text number for SendFailed; arriving as a code
// it is Other as well.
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

} // namespace

// Builds the widgets at fixed coordinates inside a 760 by 520 content panel and wires their
// handlers. The page hides itself at the end, and its controls get their real state only when
// Enter and the page-created message run.
TFrameCDBurn::TFrameCDBurn(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameCDBurn"));
    MarkAsFrame(this, QStringLiteral("TFrameCDBurn"));
    resize(960, 640);
    // Held by pointer so that the guard can be ended before the constructor returns; see the reset
    // below.
    auto building = std::make_unique<TFormBuildGuard>(this);
    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    // The filter recentres the content panel whenever the background is resized.
    BackgroundPanel->installEventFilter(this);

    constexpr int w = 760, h = 520, x = 24;
    CDBurnContent = new TECPanel(BackgroundPanel);
    CDBurnContent->setObjectName(QStringLiteral("CDBurnContent"));
    CDBurnContent->SetStyle(PickStyle("panel", "EditDeliveryInfoFrame", "PopupFrame"));
    // First placement only: with the width of 960 set above, the left edge is (960 - 760) / 2 =
    // 100. Later resizes go through CenterPanelContents.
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
    UpdateInfoButton = MakeButton(c, "UpdateInfoButton", "Bottom_Blank", "Refresh", QRect(x + 460, 98, 96, 32), "Grey");
    MakeLabel(c, "MediumLabel", "Standard", "Medium:", QRect(x, 144, 120, 20));
    MediumInfoLabel = MakeLabel(c, "MediumInfoLabel", "Standard", {}, QRect(x + 128, 144, 320, 40));
    MediumInfoLabel->WordWrap = true;
    CDDeleteButton = MakeButton(c, "CDDeleteButton", "Bottom_Blank", "Delete CD", QRect(x + 460, 138, 96, 32), "Grey");

    CDBurnButton = MakeButton(c, "CDBurnButton", "Green", kCopyToCDCaption, QRect(x + 128, 196, 200, 32), "Grey");
    WriteToMemoryCardButton =
        MakeButton(c, "WriteToMemoryCardButton", "Bottom_Blank", "Write to memory card...",
                   QRect(x + 340, 196, 200, 32), "Grey");
    WriteToMemoryCardButton->hide();
    ProgressBar = new TECGauge(c);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->SetStyle(PickStyle("gauge", "Standard", "Standard"));
    SetBounds(ProgressBar, QRect(x, 244, w - 2 * x, 20));
    // A failed write's text has the writer's own words on a second line.
    BurnStatusLabel = MakeLabel(c, "BurnStatusLabel", "Standard", {}, QRect(x, 268, w - 2 * x, 36));
    BurnStatusLabel->WordWrap = true;
    ErrorLabel = MakeLabel(c, "ErrorLabel", "Error", {}, QRect(x, 306, w - 2 * x, 28));
    ErrorLabel->WordWrap = true;
    TermsAcceptCheckBox = new TECCheckBox(c);
    TermsAcceptCheckBox->setObjectName(QStringLiteral("TermsAcceptCheckBox"));
    TermsAcceptCheckBox->SetStyle("Standard");
    TermsAcceptCheckBox->SetCaption("I agree that the CD is kept by the lab.");
    SetBounds(TermsAcceptCheckBox, QRect(x, 334, 400, 24));
    TermsAcceptCheckBox->hide();
    TermsAcceptLabel = MakeLabel(c, "TermsAcceptLabel", "Standard", "I agree that the CD is kept by the lab.",
                                 QRect(x + 24, 336, 380, 20));
    CDDestructionInfoLabel = MakeLabel(c, "CDDestructionInfoLabel", "PageHint",
                                       "The CD is destroyed after the order has been produced.", QRect(x + 410, 336, 300, 20));
    // The filter turns a mouse release on either label into a toggle of the acceptance box, so the
    // text beside the box works like the box itself.
    for (TECLabel* label : {TermsAcceptLabel, CDDestructionInfoLabel}) {
        label->installEventFilter(this);
        label->hide();
    }
    BurnToCDRadio = new TECRadioButton(c);
    BurnToCDRadio->setObjectName(QStringLiteral("BurnToCDRadio"));
    BurnToCDRadio->SetStyle("Standard");
    BurnToCDRadio->SetCaption("Burn order to CD");
    SetBounds(BurnToCDRadio, QRect(x + 560, 100, 170, 24));
    WriteToMemoryCardRadio = new TECRadioButton(c);
    WriteToMemoryCardRadio->setObjectName(QStringLiteral("WriteToMemoryCardRadio"));
    WriteToMemoryCardRadio->SetStyle("Standard");
    WriteToMemoryCardRadio->SetCaption("Write order to memory card");
    SetBounds(WriteToMemoryCardRadio, QRect(x + 560, 196, 170, 24));
    // Hiding matters beyond looks: ChooseDefaultTarget reads the hidden flags of both radios and
    // of the memory card button to pick the target.
    BurnToCDRadio->hide();
    WriteToMemoryCardRadio->hide();
    // The bottom row is laid out from the right edge with gaps of 8: "OK" starts at 760 - 24 - 96
    // = 640, the order overview button at 640 - 8 - 180 = 452, and this one at 452 - 8 - 140 =
    // 304. Changing one width means changing the terms in the buttons to its left.
    PrintButton = MakeButton(c, "PrintButton", "Bottom_Blank", "Print address",
                             QRect(w - x - 96 - 8 - 180 - 8 - 140, h - 52, 140, 32), "Grey");
    PrintButton->hide();
    // Stays hidden and serves as the store of the address: Enter puts the HTML in,
    // PrintButtonClick takes it out.
    AddressHtmlViewer = new TECHtmlViewer(c);
    AddressHtmlViewer->setObjectName(QStringLiteral("AddressHtmlViewer"));
    AddressHtmlViewer->hide();

    Label8 = MakeLabel(c, "Label8", "BG01_Text_Bold", kDropOffDiscText, QRect(x, 364, 420, 20));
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

    CDBurnBackButton = MakeButton(c, "CDBurnBackButton", "Bottom_Blank", "Back", QRect(x, h - 52, 88, 32), "Grey");
    PrintOrderConfirmationButton =
        MakeButton(c, "PrintOrderConfirmationButton", "Bottom_Blank", "Print order overview",
                   QRect(w - x - 96 - 8 - 180, h - 52, 180, 32), "Grey");
    CDBurnFinishedButton = MakeButton(c, "CDBurnFinishedButton", "Bottom_Arrow-right", "OK",
                                      QRect(w - x - 96, h - 52, 96, 32), "Grey");

    // This signal also fires when code changes the index, so Enter blocks it while it refills the
    // list.
    connect(RecorderCombo, &QComboBox::currentIndexChanged, this, [this] { RecorderChange(); });
    UpdateInfoButton->OnClick = [this](QObject*) { UpdateMediumInfo(); };
    WriteToMemoryCardButton->OnClick = [this](QObject*) { WriteToMemoryCardButtonClick(); };
    PrintButton->OnClick = [this](QObject*) { PrintButtonClick(); };
    // clicked comes from the user and not from setChecked, so code that checks a radio itself has
    // to call SetState afterwards.
    for (TECRadioButton* radio : {BurnToCDRadio, WriteToMemoryCardRadio})
        connect(radio, &QAbstractButton::clicked, this, [this] { RadioButtonClick(); });
    CDDeleteButton->OnClick = [this](QObject*) { CDDeleteButtonClick(); };
    CDBurnButton->OnClick = [this](QObject*) { CDBurnButtonClick(); };
    CDBurnFinishedButton->OnClick = [this](QObject*) { CDBurnFinishedButtonClick(); };
    CDBurnBackButton->OnClick = [this](QObject*) { CDBurnBackButtonClick(); };
    PrintOrderConfirmationButton->OnClick = [this](QObject*) { PrintOrderConfirmationButtonClick(); };
    // Ends the building phase before the button looks are refreshed for the finished page.
    building.reset();
    RefreshButtonLooks(this);
    ChooseFolder = [this] {
        QString folder;
        return ShowBrowseFolderDialog(this, folder, QStringLiteral("Write order to memory card"), {}, 0) ? folder : QString();
    };
    PrintFirstPage = [this](QTextDocument& document) {
        QPrinter printer;
        printer.setFromTo(1, 1);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The dialog can change the page range, so it is set back to the first page before
        // printing.
        printer.setFromTo(1, 1);
        document.print(&printer);
        return true;
    };
    hide();
}

TDiscRecorder* TFrameCDBurn::Recorder()
{
    TDiscRecorder* recorder = GetDiscRecorder();
    // A write after a finished one (a failed image, say) goes through a new recorder: its reports
    // must reach the page too, or the page waits for ever.
    if (recorder && recorder != m_recorder) {
        // The order thread reports: the page takes the reports in its own thread.
        connect(recorder, &TDiscRecorder::Progress, this, &TFrameCDBurn::OnProgress, Qt::QueuedConnection);
        connect(recorder, &TDiscRecorder::Finished, this, &TFrameCDBurn::OnFinished, Qt::QueuedConnection);
        connect(recorder, &TDiscRecorder::EraseFinished, this, &TFrameCDBurn::OnEraseFinished, Qt::QueuedConnection);
        // A QPointer turns null when its recorder is destroyed, so a new recorder that happens to
        // get the same address is still recognised as new and connected. Remembering it also
        // prevents a second set of connections to the same recorder, which would deliver each
        // report twice.
        m_recorder = recorder;
    }
    return recorder;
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
            Guarded("TFrameCDBurn.WeblinkLabelClick", [this] { WeblinkLabelClick(); });
    }
    if ((watched == TermsAcceptLabel || watched == CDDestructionInfoLabel) && event->type() == QEvent::MouseButtonRelease)
        TermsAcceptLabelClick();
    // The filter only watches: the events it acts on still go to their widgets.
    return QWidget::eventFilter(watched, event);
}

bool TFrameCDBurn::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageRefreshMessage: Enter(); return true;
        case kPageCreatedMessage:
            CenterPanelContents(BackgroundPanel, 0, 0);
            ChooseDefaultTarget();
            // The application refreshes a new page before this message: the controls follow the
            // target chosen only now.
            SetState(m_state);
            return true;
        case kAppMessageDlgMessage: {
            // The parameters are read through a pointer carried in the message, so they must stay
            // alive until it is handled. Without them the text is empty. The answer goes back to
            // the sender in Result.
            const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
            message->Result = OrderMessage(int32_t(message->WParam), params ? Utf8ToWide(params->Text) : QString());
            return true;
        }
        default: break;
        }
    }
    return QWidget::event(event);
}

// Prepares the page for a new order and may run many times in the life of the page. The recorder
// gets its settings before its list is read and its medium checked, and SetState(cbsReady) comes
// after the selection is in place because it depends on the chosen entry.
void TFrameCDBurn::Enter()
{
    TWOCApp* app = m_services.App();
    TDiscRecorder* recorder = Recorder();
    if (app && recorder) {
        // Starting values handed to ApplyDiscRecorderSettings by reference; the changed flag is
        // not used here.
        uint8_t multisession = 1;
        bool changed = false, allowDVD = true;
        app->ApplyDiscRecorderSettings(multisession, changed, allowDVD);
        recorder->SetMultisessionMode(multisession);
        recorder->SetAllowDVD(allowDVD);
    }
    if (recorder)
        connect(recorder, &TDiscRecorder::MediumChanged, this, &TFrameCDBurn::UpdateMediumInfo,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    {
        // Filling the list would otherwise run RecorderChange on a half-built list. The explicit
        // call further down does it once, when the list is complete.
        const QSignalBlocker block(RecorderCombo);
        // Without a recorder object the image entry is the sole choice.
        RecorderCombo->AssignWideItems(recorder ? recorder->Recorders() : QStringList{QString::fromLatin1(kIsoImageEntry)});
        RecorderCombo->setCurrentIndex(0);
    }
    ErrorLabel->SetWideCaption({});
    BurnStatusLabel->SetWideCaption({});
    // Until this is set UpdateWriteCaption does nothing and the button keeps its built caption. It
    // has to precede RecorderChange, which updates that caption.
    m_entered = true;
    m_isoSaved = false; // a new order: nothing of it is written yet
    RecorderChange();
    const QByteArray mail = Setting(m_services.App(), "cd_order_mail_address");
    if (!mail.trimmed().isEmpty()) {
        CDOrderMailAddressLabel->SetLabelCaption(mail);
        CDOrderMailAddressLabel->show();
    }
    UpdateHandInText();
    WeblinkLabel->setVisible(!Setting(m_services.App(), "cd_burn_weblink_url").isEmpty());
    ProgressBar->SetProgress(0);
    SetState(cbsReady);
    if (app) {
        QByteArray html;
        // A missing address must not keep the customer from writing the order: the failure is
        // logged and the viewer gets empty HTML.
        try {
            TOrderConfirmation(*app).GetFinisherAddressHtml(html);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("No finisher address: ") + e.what());
        }
        AddressHtmlViewer->setHtml(Utf8ToWide(html));
    }
    // SetState touches these labels only when "cd_order_workflow" is "1", so they are hidden here
    // for the other settings too.
    for (QWidget* hidden : std::initializer_list<QWidget*>{OrderNumberLabel1, OrderNumberLabel, ReturnInfoLabel})
        hidden->hide();
}

// Undoes the MediumChanged connection made in Enter. The report connections made in Recorder stay,
// so a write or erase still running can finish its bookkeeping after the page is left.
void TFrameCDBurn::FrameExit()
{
    if (TDiscRecorder* recorder = Recorder())
        disconnect(recorder, &TDiscRecorder::MediumChanged, this, &TFrameCDBurn::UpdateMediumInfo);
}

void TFrameCDBurn::ChooseDefaultTarget()
{
    // The card wins if its radio is the one not hidden, or if both radios are hidden and the card
    // button is not; otherwise the disc does, as with the built page where all three are hidden.
    // isHidden is asked rather than isVisible because the latter is also false for children of a
    // page that is not shown yet.
    const bool card = (BurnToCDRadio->isHidden() && !WriteToMemoryCardRadio->isHidden()) ||
                      (BurnToCDRadio->isHidden() && WriteToMemoryCardRadio->isHidden() && !WriteToMemoryCardButton->isHidden());
    (card ? WriteToMemoryCardRadio : BurnToCDRadio)->setChecked(true);
}

bool TFrameCDBurn::CDTarget() const
{
    return BurnToCDRadio->isChecked();
}

bool TFrameCDBurn::CardTarget() const
{
    return WriteToMemoryCardRadio->isChecked();
}

void TFrameCDBurn::RadioButtonClick()
{
    // The state stays the same, but the enabled controls depend on the target, so they are worked
    // out again. In ready with the disc target this also checks the medium afresh.
    SetState(m_state);
}

void TFrameCDBurn::TermsAcceptLabelClick()
{
    TermsAcceptCheckBox->setChecked(!TermsAcceptCheckBox->isChecked());
}

void TFrameCDBurn::WeblinkLabelClick()
{
    QString group;
    // An empty cart, an item without a product or a product without a top group leaves the key
    // empty, and the link then opens the base address.
    if (const TWOCApp* app = m_services.App(); app && app->Cart && app->Cart->Count() > 0)
        if (const TCartItemData* item = app->Cart->GetItem(0); item && item->GetProduct())
            if (const TProductItem* top = item->GetProduct()->GetTopGroup())
                group = QString::fromUtf8(top->Id);
    OpenUrlWithShell(CDBurnWeblinkUrl(QString::fromUtf8(Setting(m_services.App(), "cd_burn_weblink_url")), group));
}

bool TFrameCDBurn::IsoEntrySelected() const
{
    // The entry is recognised by its text, so the recorder list must contain exactly this constant
    // for the image mode to work.
    return RecorderCombo->currentText() == QLatin1String(kIsoImageEntry);
}

QString TFrameCDBurn::MediumLabelText(const QString& checkText) const
{
    return IsoEntrySelected() && !m_isoSaved ? LanguageTextOrKey(kIsoMediumText) : checkText;
}

void TFrameCDBurn::UpdateWriteCaption()
{
    if (m_entered)
        CDBurnButton->SetCaption(!IsoEntrySelected() ? kCopyToCDCaption : m_isoSaved ? kIsoProducedCaption : kIsoProduceCaption);
}

void TFrameCDBurn::UpdateHandInText()
{
    if (!Setting(m_services.App(), "cd_order_mail_address").trimmed().isEmpty())
        Label8->SetLabelCaption("Please send your order to:");
    else
        Label8->SetLabelCaption(IsoEntrySelected() ? kDropOffImageText : kDropOffDiscText);
    // Beside the order number the text keeps to its column; without it the text takes the row
    // (the image's longer text was cut at the column's edge).
    const int width = OrderNumberWorkflow() ? OrderNumberLabel1->x() - 20 - Label8->x()
                                            : Label8->parentWidget()->width() - 2 * Label8->x();
    // With the built positions the narrow width is 464 - 20 - 24 = 420, the width the label was
    // made with, and the full row is 760 - 2 * 24 = 712.
    SetBounds(Label8, QRect(Label8->x(), Label8->y(), width, Label8->height()));
}

bool TFrameCDBurn::OrderNumberWorkflow() const
{
    // Needs exactly "1", whereas WriteOrder and the back button go by any nonzero number: a value
    // of "2" starts a CD order but shows no order number.
    return Setting(m_services.App(), "cd_order_workflow") == "1";
}

void TFrameCDBurn::RecorderChange()
{
    // Selecting comes first, since UpdateMediumInfo below asks the recorder about the medium of
    // the selected entry.
    if (TDiscRecorder* recorder = Recorder())
        recorder->SelectRecorder(RecorderCombo->currentText());
    UpdateWriteCaption();
    UpdateHandInText();
    UpdateMediumInfo();
}

void TFrameCDBurn::UpdateMediumInfo()
{
    TDiscRecorder* recorder = Recorder();
    QString text;
    bool erasable = false;
    // Without a recorder the text stays empty and the medium counts as not writable.
    const bool writable = recorder && recorder->CheckMediumStatus(false, &text, &erasable);
    MediumInfoLabel->SetWideCaption(MediumLabelText(text));
    // Kept for SetState, which enables the write and delete buttons from these verdicts without a
    // check of its own.
    m_mediumWritable = writable;
    m_mediumErasable = erasable;
    // With the card target SetState has already disabled the write button, so it is left as it is.
    if (!CDTarget()) {
        CDDeleteButton->setEnabled(false);
        return;
    }
    // Medium changes can also arrive while busy or done; the write button must not come back to
    // life then.
    if (m_state == cbsReady)
        CDBurnButton->setEnabled(writable);
    // Matches the DeleteDisc rule of CDBurnStateControls. If one changes the other must follow, or
    // the button flips depending on which ran last.
    CDDeleteButton->setEnabled(m_state == cbsReady && !IsoEntrySelected() && erasable);
}

void TFrameCDBurn::SetState(int state)
{
    // Stored before anything else because UpdateMediumInfo, called below, reads it. That method
    // does not call SetState in turn, so there is no recursion.
    m_state = state;
    if (state == cbsReady)
        ClearOrderConfirmationMark();
    const TCDBurnControls c =
        CDBurnStateControls(state, CDTarget(), CardTarget(), IsoEntrySelected(), OrderNumberWorkflow(), m_mediumErasable);
    LockNavigation(m_services.App(), c.NavigationLocked);
    for (QWidget* w : std::initializer_list<QWidget*>{BurnToCDRadio, WriteToMemoryCardRadio})
        w->setEnabled(c.TargetChoice);
    for (QWidget* w : std::initializer_list<QWidget*>{UpdateInfoButton, CDBurnButton, RecorderCombo, TermsAcceptCheckBox,
                                                      TermsAcceptLabel, CDDestructionInfoLabel})
        w->setEnabled(c.DiscControls);
    // Narrows what the loop above enabled: the write button additionally needs a writable medium.
    if (c.DiscControls)
        CDBurnButton->setEnabled(m_mediumWritable);
    CDBurnBackButton->setEnabled(c.Back);
    WriteToMemoryCardButton->setEnabled(c.MemoryCard);
    CDBurnFinishedButton->setEnabled(c.Finish);
    PrintOrderConfirmationButton->setEnabled(c.Finish);
    CDDeleteButton->setEnabled(c.DeleteDisc);
    // The ready state shows the medium as it is now.
    if (state == cbsReady && c.DiscControls)
        UpdateMediumInfo();
    if (OrderNumberWorkflow()) {
        if (const TOrderWorkflow* flow = m_services.Workflow())
            OrderNumberLabel->SetWideCaption(QString::fromUtf8(flow->Order.OrderId));
        for (QWidget* w : std::initializer_list<QWidget*>{OrderNumberLabel1, OrderNumberLabel, ReturnInfoLabel})
            w->setVisible(c.OrderNumber);
    }
}

void TFrameCDBurn::ApplyResult(int32_t code)
{
    ClearOrderConfirmationMark();
    int32_t errorCode = 0;
    const int state = CDBurnResultState(code, errorCode);
    // Codes without a message of their own leave the label alone, so a text set by the caller
    // survives. SetState does not touch the label either.
    if (errorCode != 0)
        ErrorLabel->SetWideCaption(Utf8ToWide(GetErrorCodeText(errorCode)));
    SetState(state);
}

void TFrameCDBurn::OrderWritten()
{
    // The coupon counts as redeemed only once the order was written: a refused medium or a
    // failed write leaves it usable.
    TWOCApp* app = m_services.App();
    const TOrderWorkflow* flow = m_services.Workflow();
    if (app && app->RegConfig && flow && !flow->Order.Coupon.Code.isEmpty())
        app->RegConfig->RegisterUsedCoupon(flow->Order.Coupon.Code);
}

void TFrameCDBurn::OnEraseFinished(const QString& text, int32_t code)
{
    ApplyResult(code);
    BurnStatusLabel->SetWideCaption(text);
    // An erase with code 0 would leave ApplyResult in done, as if the order had been written.
    // Forcing ready afterwards lets the customer go on to write on the emptied disc.
    SetState(cbsReady);
    ProgressBar->SetProgress(0);
    UpdateMediumInfo();
}

void TFrameCDBurn::OnProgress(int percent, const QString& text)
{
    PostAppProgress(kAppProgressHide, {}, {}, -1.0f);
    ProgressBar->SetProgress(percent);
    // An empty text leaves the last status standing while the gauge moves on.
    if (!text.isEmpty())
        BurnStatusLabel->SetWideCaption(text);
}

void TFrameCDBurn::OnFinished(const QString& text, int32_t code)
{
    if (code == 0)
        OrderWritten();
    ApplyResult(code);
    ProgressBar->SetProgress(0);
    BurnStatusLabel->SetWideCaption(text);
    if (code == 0 && IsoEntrySelected()) {
        // Set before the two updates, which read it: the button changes to "ISO-Image produced"
        // and the medium label changes from the fixed image text to that of the medium check. The
        // state is already done, so the check does not enable the write button again.
        m_isoSaved = true;
        UpdateWriteCaption();
        UpdateMediumInfo();
    }
    TWOCApp* app = m_services.App();
    // Only the image entry gets a box, and a write the user cancelled gets none. On failure the
    // box shows the writer's own text.
    if (app && CDTarget() && IsoEntrySelected() && code != kDiscCancelled)
        app->ShowMessageDialogW(code == 0 ? LanguageTextOrKey(kIsoSavedText) : text, mlLeft,
                                code == 0 ? mkInformation : mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    if (code == 0)
        if (TOrderWorkflow* flow = m_services.Workflow())
            flow->ShowAfterCDBurnSummary();
    PostAppProgress(kAppProgressHide, {}, {}, -1.0f);
}

// The return value becomes the message's result: the button pressed where a box was shown,
// otherwise 1.
intptr_t TFrameCDBurn::OrderMessage(int32_t code, const QString& text)
{
    TWOCApp* app = m_services.App();
    switch (CDOrderMessageKind(code)) {
    case TCDOrderMessage::KeepDiscTerms:
        ErrorLabel->SetWideCaption(LanguageTextOrKey(kKeepDiscTermsText));
        SetState(cbsReady);
        return 1;
    case TCDOrderMessage::AskBox: {
        // Without an application nobody can be asked, which counts as Cancel. On Retry the state
        // is left untouched, so the page stays busy if it was.
        const int answer = app ? app->ShowMessageDialogW(text, mlLeft, mkError, {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}, 0, 0) : kMrCancel;
        if (answer != kMrRetry)
            SetState(cbsReady);
        return answer;
    }
    case TCDOrderMessage::ErrorBox:
        return app ? app->ShowMessageDialogW(text, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0) : 1;
    case TCDOrderMessage::SendFailed:
        // The general text of 602 and the detail are joined without a separator.
        ErrorLabel->SetWideCaption(Utf8ToWide(GetErrorCodeText(602)) + text);
        SetState(cbsReady);
        return 1;
    case TCDOrderMessage::TextOnly:
        ErrorLabel->SetWideCaption(text);
        SetState(cbsReady);
        return 1;
    case TCDOrderMessage::Done:
        OrderWritten();
        ApplyResult(0);
        return 1;
    case TCDOrderMessage::Other:
        // Set before ApplyResult, which replaces it for 112, 203 and 204 with the text of the
        // code. For other codes this text remains. Code 0 is handled above, so the page ends in
        // ready.
        ErrorLabel->SetWideCaption(text);
        ApplyResult(code);
        return 1;
    }
    return 1;
}

void TFrameCDBurn::CDBurnButtonClick()
{
    // Checked before anything is changed, so a refusal leaves the page as it was. Error 4 is the
    // code that CDOrderMessageKind maps to the terms text.
    if (!TermsAcceptCheckBox->isChecked() && Setting(m_services.App(), "ForceAcceptCDOrderTerms") == "1") {
        ShowWOCError(SetLastWOCError(4, kSourceTag));
        return;
    }
    ErrorLabel->SetWideCaption({});
    TDiscRecorder* recorder = Recorder();
    QString text;
    bool erasable = false;
    // Asked again at the moment of writing, because the stored verdict may be older than the disc
    // now in the drive.
    const bool writable = recorder && recorder->CheckMediumStatus(true, &text, &erasable);
    // A new write makes the earlier image irrelevant. The flag falls before the caption and the
    // medium text are set, as both depend on it.
    m_isoSaved = false;
    UpdateWriteCaption();
    MediumInfoLabel->SetWideCaption(MediumLabelText(text));
    m_mediumErasable = erasable;
    // The page is not busy yet, so it simply stays usable, with the medium label showing the
    // result of the check.
    if (!writable)
        return;
    SetState(cbsBusy);
    // Lets the disabled controls be painted and pending messages be handled before the workflow
    // starts. Busy is set first, so a second click processed here meets a disabled button.
    QCoreApplication::processEvents();
    WriteOrder(0, QString());
}

// Mode 0 comes with an empty folder for the disc or image, mode 1 with the chosen memory card
// folder. A normal return leaves the page busy until a recorder signal or an order message reports
// the outcome.
void TFrameCDBurn::WriteOrder(uint8_t mode, const QString& folder)
{
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow) {
        SetState(cbsReady);
        return;
    }
    try {
        if (Setting(m_services.App(), "cd_order_workflow").toInt() != 0)
            flow->StartCDOrder(mode, folder);
        else
            flow->StartOfflineOrder(mode, folder);
    } catch (const std::exception& e) {
        ShowWOCError(SetLastWOCError(51, kSourceTag, e.what()));
        // Without this a workflow that failed to start would leave the page busy with navigation
        // locked, as no report would follow.
        SetState(cbsReady);
    }
}

void TFrameCDBurn::WriteToMemoryCardButtonClick()
{
    ErrorLabel->SetWideCaption({});
    SetState(cbsBusy);
    // A missing port counts as cancelled, like an empty folder, and the page returns to ready.
    const QString folder = ChooseFolder ? ChooseFolder() : QString();
    if (folder.isEmpty()) {
        SetState(cbsReady);
        return;
    }
    // The coupon is registered when the order message reports the written order.
    WriteOrder(1, folder);
}

// Asks first and starts the erase only on Yes. The end is reported through OnEraseFinished, which
// brings the page back to ready.
void TFrameCDBurn::CDDeleteButtonClick()
{
    TWOCApp* app = m_services.App();
    if (!app)
        return;
    const int answer = app->ShowTitledMessageDialogW("Delete CD", QString::fromLatin1(kDeleteDiscQuestion), mlLeft,
                                                     mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bCancel});
    if (answer != kMrYes)
        return;
    SetState(cbsBusy);
    if (TDiscRecorder* recorder = Recorder())
        recorder->EraseMedium();
}

void TFrameCDBurn::CDBurnFinishedButtonClick()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return;
    // The coupon is taken from the order before AfterOrderCompleted runs.
    if (app->OrderInterface)
        app->OrderInterface->ResetCoupon(flow->Order.Coupon);
    TCartHandling(*app).AfterOrderCompleted(QString());
}

void TFrameCDBurn::CDBurnBackButtonClick()
{
    // Uses the same test as WriteOrder, so Back fits the kind of order being made. An empty or
    // non-numeric setting converts to 0 and leads to the delivery data.
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(Setting(m_services.App(), "cd_order_workflow").toInt() != 0 ? kActOrderOverview
                                                                                       : kActDeliveryData,
                           QString());
}

void TFrameCDBurn::PrintHtml(const QString& html)
{
    // The document lives only for this call, so PrintFirstPage has to finish with it before
    // returning. Its result is ignored: a cancelled print needs no reaction.
    QTextDocument document;
    document.setHtml(html);
    if (PrintFirstPage)
        PrintFirstPage(document);
}

void TFrameCDBurn::PrintButtonClick()
{
    PrintHtml(AddressHtmlViewer->toHtml());
}

void TFrameCDBurn::PrintOrderConfirmationButtonClick()
{
    TWOCApp* app = m_services.App();
    if (!app)
        return;
    QByteArray html;
    try {
        TOrderConfirmation(*app).BuildOrderConfirmation(false, html);
    } catch (const std::exception& e) {
        // Reported and ended here, so no empty page is sent to the printer.
        ShowWOCError(SetLastWOCError(kErrorGeneral, "FrmCDBurn.TFrameCDBurn.PrintOrderConfirmationButtonClick", e.what()));
        return;
    }
    PrintHtml(Utf8ToWide(html));
}

} // namespace woc
