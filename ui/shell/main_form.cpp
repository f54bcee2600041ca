#include "ui/shell/main_form.h"

#include "app/core/action_table.h"
#include "app/core/app_message_box.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "app/core/shell_classes.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "app/main/command_line.h"
#include "app/main/prj_comps.h"
#include "app/order/order_workflow.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/system_report.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/ui/smart_hints.h"
#include "foundation/ui/unicode_menus.h"
#include "model/render/render_engine.h"
#include "ordering/wipe/payment_page_message.h"
#include "ui/shell/info_box.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPainter>
#include <QPaintEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace woc {

TShellValues& ShellValues()
{
    static TShellValues values;
    return values;
}

bool LocationAction(const TLocationInput& page, int32_t& action, QString& argument)
{
    argument.clear();
    const QByteArray name = page.PageClass.toLower();
    if (name == "timportxnffileframe") {
        action = kActBrowse;
        argument = page.XNFFile;
    } else if (name == "tframesetupprints") {
        action = kActViewGroup;
        argument = page.ProductKey;
    } else if (name == "tframeordermain") {
        action = kActOrderMain;
    } else if (name == "tframeorganizing") {
        action = kActOrganizing;
    } else {
        return false;
    }
    return true;
}

bool MayCloseMainWindow(const TCloseQuery& query)
{
    if (query.CanLeavePage && !query.CanLeavePage())
        return false;
    if (query.QueryCloseCart && !query.QueryCloseCart())
        return false;
    return !query.UploadRunning;
}

int32_t PhotobookWizardVersion(int32_t setting)
{
    return setting < 3 ? 3 : setting;
}

QString PaintRateCaption(int64_t rate)
{
    return QStringLiteral("PaintPhoto-Aufrufe pro Sekunde f\u00fcr markiertes Bild: ")
           + QString::number(double(rate) / 10000.0, 'f', 1);
}

bool TourFollowsImport(bool firstImport, bool showTour, int32_t showTourSetting)
{
    return firstImport && showTour && showTourSetting == 1;
}

namespace {

// The property that marks an action whose trigger already reaches the watcher.
constexpr char kWatchedProperty[] = "wocActionWatched";

} // namespace

TActionExecuteWatcher::TActionExecuteWatcher(THandler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

TActionExecuteWatcher::~TActionExecuteWatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TActionExecuteWatcher::Watch(QAction* action)
{
    // One connection per action, however many widgets show it.
    if (action == nullptr || action->property(kWatchedProperty).toBool())
        return;
    action->setProperty(kWatchedProperty, true);
    connect(action, &QAction::triggered, this, [this, action] {
        if (m_handler)
            m_handler(action->objectName().toUtf8());
    });
}

void TActionExecuteWatcher::WatchChildren(QObject* owner)
{
    if (owner == nullptr)
        return;
    for (QAction* action : owner->findChildren<QAction*>())
        Watch(action);
}

bool TActionExecuteWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // An action added to a widget is whole by then (unlike a child just being made).
    if (event->type() == QEvent::ActionAdded)
        Watch(static_cast<QActionEvent*>(event)->action());
    return QObject::eventFilter(watched, event);
}

namespace {

int64_t SystemTicks()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// The class name a page slot was made for.
QByteArray SlotClass(const std::map<QByteArray, QPointer<QWidget>>& pages, const QWidget* page)
{
    for (const auto& [name, slot] : pages)
        if (slot.data() == page && page != nullptr)
            return name;
    return {};
}

} // namespace

TMainForm::TMainForm(TWOCApp& app, QWidget* parent) : TMainForm(app, TOptions(), parent) {}

TMainForm::TMainForm(TWOCApp& app, TOptions options, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TMainForm")), m_app(app)
{
    // A top-level window of its own, not a dialog, though the forms' base is one.
    setWindowFlags(Qt::Window);
    setObjectName(QStringLiteral("MainForm"));
    // Its paintEvent fills what its panels leave open; Qt need not fill the whole window first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The navigation bar's buttons need about 900 px; a first start opens at a size every
    // current screen shows whole (a stored placement replaces it).
    setMinimumSize(960, 600);
    resize(1024, 720);
    m_host = options.Host ? std::move(options.Host) : std::make_unique<TMainFormHost>(app);

    {
        TFormBuildGuard building(this);
        ButtonPanel = new TECPanel(this);
        ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
        ButtonPanel->SetStyle(PickStyle("panel", "AppNavigation", "Box"));
        SetBounds(ButtonPanel, QRect(0, 0, 800, 83));
        SetAlign(ButtonPanel, alTop);
        MainFrame = new TECPanel(this);
        MainFrame->setObjectName(QStringLiteral("MainFrame"));
        MainFrame->SetStyle(PickStyle("panel", "AppBackground", "Standard"));
        SetAlign(MainFrame, alClient);
        XNFNavigation = MakeXNFViewer(ButtonPanel);
        if (QWidget* bar = XNFNavigation->Widget()) {
            bar->setObjectName(QStringLiteral("XNFNavigation"));
            SetAlign(bar, alClient);
        }
        // Over the foot of the page, shown only while a menu item's hint is there: the pages keep
        // their room.
        StatusLine = new TECLabel(this);
        StatusLine->setObjectName(QStringLiteral("StatusLine"));
        StatusLine->SetStyle("Standard");
        StatusLine->hide();
    }
    // F1 shows the help about the page shown.
    auto* help = new QAction(this);
    help->setObjectName(QStringLiteral("HelpAction"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] { m_app.ExecuteAction(kActHelp, QString()); });
    addAction(help);

    TProgressArbiter::THooks hooks;
    hooks.Clock = options.Clock ? options.Clock : std::function<int64_t()>(SystemTicks);
    hooks.StartTimer = [this](int interval) {
        if (!m_progressTimer) {
            m_progressTimer = new QTimer(this);
            connect(m_progressTimer, &QTimer::timeout, this, [this] { m_progress->OnTimer(); });
        }
        m_progressTimer->start(interval);
    };
    hooks.StopTimer = [this] {
        if (m_progressTimer)
            m_progressTimer->stop();
    };
    hooks.Lock = [this] { LockForProgress(); };
    hooks.Unlock = [this] { UnlockForProgress(); };
    hooks.DisableMainWindow = [this] { setEnabled(false); };
    hooks.MakeWindow = [this] { return MakeProgressWindow(this); };
    hooks.MainStaysOnTop = (windowFlags() & Qt::WindowStaysOnTopHint) != 0;
    m_progress = std::make_unique<TProgressArbiter>(std::move(hooks));

    // The application object's callbacks: every later call goes through this window.
    if (m_app.OrderWorkflow)
        m_app.OrderWorkflow->DefaultNextStep = osAfterOrderData;
    m_app.ActionCallback = [this](int32_t action, const QStringList& arguments) {
        return DispatchAction(action, arguments);
    };
    m_app.TextCallback = [](const QByteArray& key) { return GetLanguageText(key); };
    // Every message, question and helper's question with buttons of its own goes through the
    // skinned message box.
    InstallInfoBox(m_app, this);
    m_app.MainWindowReady = true;
    SetCaption(m_app.AppTitle);
    SetNamedReceiver(kMainWindowReceiverName, this);
    ShellValues() = TShellValues();
    RegisterShellClasses();
    m_app.ExecuteAction(kActBrowse, QString());
    SetWideApplicationHintHandler([this](const QString& hint) { ShowApplicationHint(hint); });

    if (XNFNavigation) {
        XNFNavigation->SetNavigateHandler([this](const QByteArray& actionText) {
            m_app.ExecuteActionText(Utf8ToWide(actionText));
        });
        XNFNavigation->SetTextHook([](const QByteArray& text) { return ExpandTextTagsUtf8(text, 0); });
        const QString navigation = ExpandPathMacros(QStringLiteral("{Data}\\Navigation.xnf"));
        if (!options.NoNavigation && QFileInfo(navigation).isFile())
            XNFNavigation->SetXNFFile(QStringLiteral("{Data}\\Navigation.xnf"));
    }
    m_app.ApplyMinConstraints(*this);
    SetMainPanel(MainFrame);
    if (IsDebugMode()) {
        // The renderer may paint on a worker; the caption changes on this thread.
        m_paintRateProbe = true;
        TRenderEngine::SetPaintRateProbe(
            [this](TRenderEngine*) {
                PostCall(this, [this] { SetCaption(WideToUtf8(PaintRateCaption(TRenderEngine::GetPaintRate()))); });
            },
            this, nullptr);
    }
    // Every executed action reaches the smart hints (log line, its hint).
    auto* watcher = new TActionExecuteWatcher([](const QByteArray& name) { GetSmartHintManager().ExecuteAction(name); },
                                              this);
    watcher->WatchChildren(m_app.DataModule.get());
    // The location is marked whenever the program falls idle: pages also change outside the
    // dispatcher (the application object's own actions, the order workflow).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            try {
                MarkLocation();
            } catch (const std::exception& e) {
                LogMessage(QByteArray("Marking the location failed: ") + e.what());
            }
        });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            // The tour is modal: while it is open its dialog stays above the program's windows,
            // so the customer who comes back does not meet a main window that takes no input.
            const QWidgetList windows = QApplication::topLevelWidgets();
            if (std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
                    return w->isVisible() && w->inherits("woc::TAppTourForm");
                }))
                BringModalDialogToFront(true);
            return;
        }
        if (m_pendingImport)
            DispatchAction(kActDeviceImport, {});
        ApplyWideCaption();
    });
}

TMainForm::~TMainForm()
{
    // The application object outlives its main window: nothing may call into this one later.
    m_app.CurrentPage = nullptr;
    m_app.PreviousPage = nullptr;
    m_app.ActionCallback = nullptr;
    m_app.TextCallback = nullptr;
    m_app.DialogCallback = nullptr;
    m_app.DialogCallbackW = nullptr;
    m_app.MainWindowReady = false;
    if (GetNamedReceiver(kMainWindowReceiverName) == this)
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
    if (m_paintRateProbe)
        TRenderEngine::SetPaintRateProbe({}, nullptr, nullptr);
    SetWideApplicationHintHandler({});
    SetShellConfirmHandler({});
    ClearShellClasses();
    m_progress.reset();
    delete m_helpDialog.data();
    delete m_previewDialog.data();
    delete m_paymentDialog.data();
    delete m_forgotPwdDialog.data();
    delete m_userDataDialog.data();
}

void TMainForm::RegisterShellClasses()
{
    // By class name at the moment of use: a class registered after the main window still counts.
    const auto page = [](const char* name) {
        return [name](QWidget* parent) -> QWidget* {
            const auto maker = ShellPageClasses().Find(name);
            return maker ? (*maker)(parent) : nullptr;
        };
    };
    const auto frame = [](const char* name) {
        return [name](QWidget* parent) -> QWidget* {
            const auto maker = ShellFrameClasses().Find(name);
            return maker ? (*maker)(parent) : nullptr;
        };
    };
    const auto dialog = [](const char* name) {
        return [name](QWidget* parent) -> QWidget* {
            const auto maker = ShellDialogClasses().Find(name);
            return maker ? (*maker)(parent) : nullptr;
        };
    };
    SetShellClass(TShellClass::OrganizingPage, page("TFrameOrganizing"));
    SetShellClass(TShellClass::RenameKeywordDialog, dialog("TRenameKeywordDialog"));
    SetShellClass(TShellClass::SlideControlBar, frame("TSlideControlFrame"));
    m_wizardVersion = PhotobookWizardVersion(m_app.GetIntSetting("pb_wizard_version", 3));
    SetShellClass(TShellClass::PhotobookWizardDialog,
                  m_wizardVersion == 3 ? TShellClassMaker(dialog("TPhotobookWizard3")) : TShellClassMaker());
}

void TMainForm::ShowApplicationHint(const QString& hint)
{
    if (StatusLine == nullptr)
        return;
    StatusLine->SetWideCaption(hint);
    StatusLine->setVisible(!hint.isEmpty());
    if (!hint.isEmpty()) {
        PlaceStatusLine();
        StatusLine->raise();
    }
}

void TMainForm::PlaceStatusLine()
{
    const int height = StatusLine->fontMetrics().height() + 6;
    StatusLine->setGeometry(0, this->height() - height, width(), height);
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    // The window's own colour only where no panel lies: the button panel and the main panel
    // cover the window but for the strip the button panel leaves while it slides, and filling
    // the whole window under them would cost the first paint a pass over fresh memory.
    QRegion open = event->region();
    for (const QWidget* panel : {static_cast<QWidget*>(ButtonPanel), static_cast<QWidget*>(MainFrame)}) {
        if (panel != nullptr && panel->isVisible())
            open -= panel->geometry();
    }
    if (open.isEmpty())
        return;
    QPainter painter(this);
    for (const QRect& rect : open)
        painter.fillRect(rect, palette().brush(backgroundRole()));
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    TUnicodeForm::resizeEvent(event);
    if (StatusLine && StatusLine->isVisible())
        PlaceStatusLine();
}

void TMainForm::ImageImportFinished()
{
    // Once per run, whoever reports the import.
    if (!m_firstImport)
        return;
    m_firstImport = false;
    const bool showTour = m_app.RegConfig && m_app.RegConfig->GetElementBool("ShowTour", false);
    if (TourFollowsImport(true, showTour, m_app.GetIntSetting("show_tour", 1)))
        DispatchAction(kActAppTour, {});
}

QWidget* TMainForm::Page(const QByteArray& className) const
{
    const auto it = m_pages.find(className.toLower());
    return it == m_pages.end() ? nullptr : it->second.data();
}

QString TMainForm::CurrentLocation() const
{
    TLocationInput input;
    input.PageClass = SlotClass(m_pages, m_app.CurrentPage);
    input.XNFFile = ShellValues().XNFFile;
    if (const auto* page = dynamic_cast<const IShellPage*>(m_app.CurrentPage))
        input.ProductKey = page->ProductKey();
    int32_t action = 0;
    QString argument;
    QString text;
    if (LocationAction(input, action, argument))
        m_app.ComposeActionText(action, argument, text);
    return text;
}

void TMainForm::MarkLocation()
{
    if (m_navigationFrozen || m_navigationLocked || XNFNavigation == nullptr)
        return;
    if (auto* marks = dynamic_cast<INavigationMarks*>(XNFNavigation))
        marks->SetCurrentAction(m_app.NormalizeActionText(CurrentLocation()));
}

void TMainForm::LockNavigation(bool lock)
{
    m_navigationLocked = lock;
    if (XNFNavigation == nullptr)
        return;
    if (auto* marks = dynamic_cast<INavigationMarks*>(XNFNavigation)) {
        marks->SetButtonsEnabled(!lock);
    } else if (QWidget* bar = XNFNavigation->Widget()) {
        bar->setEnabled(!lock);
    }
    if (!lock)
        MarkLocation();
}

void TMainForm::LockForProgress()
{
    QWidget* target = TopModalDialog();
    if (target == nullptr)
        target = this;
    target->setEnabled(false);
    if (!m_progressLocked.contains(target))
        m_progressLocked.append(target);
}

void TMainForm::UnlockForProgress()
{
    // Qt keeps input from the windows beneath a modal dialog by itself. Whatever the progress
    // disabled is enabled again, also a dialog closed meanwhile and this window under a dialog
    // opened meanwhile: nothing else would enable them once the dialog is gone.
    for (const QPointer<QWidget>& locked : std::exchange(m_progressLocked, {}))
        if (locked)
            locked->setEnabled(true);
    setEnabled(true);
    if (QWidget* top = TopModalDialog())
        top->setEnabled(true);
}

int TMainForm::ShowMessage(const QString& text, uint8_t kind, int32_t width, int32_t height)
{
    // A stay-on-top progress window would hide the box.
    const bool wasOnTop = m_progress->DropStayOnTop();
    const int answer = m_app.ShowMessageDialogW(text, mlLeft, kind, {TAppMsgDlgBtn::bOK}, width, height);
    m_progress->RestoreStayOnTop(wasOnTop);
    return answer;
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // Escape closes dialogs, never the program.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    TUnicodeForm::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    TCloseQuery query;
    query.CanLeavePage = [this] { return m_app.CanLeavePage(1); };
    query.QueryCloseCart = [this] { return m_host->QueryCloseCart(); };
    query.UploadRunning = m_uploadRunning;
    if (!MayCloseMainWindow(query)) {
        event->ignore();
        return;
    }
    if (m_app.RegConfig)
        m_app.RegConfig->SaveFormPlacement(this);
    m_app.LeavePage();
    TUnicodeForm::closeEvent(event);
    // The message loop runs until this window closes, whatever other window is still counted as
    // open (a page's save dialog or progress left behind would keep a hidden process alive,
    // and the next start would only hand its arguments to it).
    if (event->isAccepted())
        QCoreApplication::quit();
}

bool TMainForm::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        try {
            if (HandleMessage(*message))
                return true;
        } catch (const std::exception& e) {
            LogMessage(QByteArray("The main window dropped a message after a failure: ") + e.what());
            return true;
        }
    }
    return TUnicodeForm::event(event);
}

bool TMainForm::HandleMessage(TWOCMessage& message)
{
    const int msg = message.Msg();
    static const int transfer = RegisterWOCMessage(kCmdLineTransferMessageName);
    if (msg == transfer) {
        message.Result = 1; // the running instance answers its gate's question
        return true;
    }
    if (msg == CopyDataMessage()) {
        const auto* data = reinterpret_cast<const TCopyDataStruct*>(message.LParam);
        if (data != nullptr) {
            message.Result = 1;
            if (data->dwData == kHandOffCommandLine || data->dwData == kHandOffPictureList) {
                showNormal();
                raise();
                activateWindow();
            }
            HandleHandOff(m_app, data->dwData, CopyDataText(*data));
            if (data->dwData == kHandOffPictureList && m_app.CurrentPage)
                PostWOCMessage(m_app.CurrentPage, kPictureImportMessage);
        }
        return true;
    }
    switch (msg) {
    case kPageRefreshMessage:
        // The cart menu emptied or loaded the cart (entry modes 1 and 2): the page on show must
        // show the cart it holds now, and a loaded cart's own menu.
        if ((message.WParam == 1 || message.WParam == 2) && m_app.CurrentPage && m_app.CurrentPage != this)
            SendWOCMessage(m_app.CurrentPage, kPageRefreshMessage, message.WParam, message.LParam);
        if (m_pendingImport)
            DispatchAction(kActDeviceImport, {});
        if (!IsModalDialogOpen() && !isEnabled())
            setEnabled(true);
        return true;
    case kNavigationLockMessage:
        LockNavigation(message.WParam == 1);
        return true;
    case kRunCommandLineMessage:
        ProcessCommandLine(m_app);
        return true;
    case kSettingsChangedMessage:
        return true;
    case kAppMustCloseMessage:
        // The word itself: the sender is no part of this program and has no text of ours.
        m_app.ShowMessageDialogW(QStringLiteral("AppMustClose"), mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 300, 290);
        close();
        return true;
    case kFocusMainWindowMessage:
        FocusControlIfShowing(this);
        return true;
    case kViewGroupingChangedMessage:
    case kPictureSourceChangedMessage:
        for (QWidget* page : MainFrame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            SendWOCMessage(page, msg, message.WParam, message.LParam);
        return true;
    case kCloseAfterPriceUpdateMessage:
        close();
        return true;
    case kReloadNavigationMessage:
        if (QWidget* page = Page("TImportXNFFileFrame"))
            SendWOCMessage(page, kReloadNavigationMessage, 0);
        if (QWidget* page = Page("TFrameBrowser"))
            SendWOCMessage(page, kPageRefreshMessage, 0);
        return true;
    case kUpdateSelectionMessage:
        AnswerUpdateSelection(message);
        return true;
    case kUpdateNoticeMessage:
        AnswerUpdateNotice(message);
        return true;
    case kPaymentPageMessage:
        ShowPaymentPage(message);
        return true;
    case kServerNoticeMessage: {
        const auto* text = reinterpret_cast<const QByteArray*>(message.WParam);
        if (text != nullptr)
            m_app.ShowMessageDialog(*text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        return true;
    }
    case kProductPageQueryMessage: {
        const QByteArray name = SlotClass(m_pages, m_app.CurrentPage);
        message.Result = (name == "tframephotobook" || name == "tframesetupprints") ? 1 : 0;
        return true;
    }
    case kUploadProgressMessage:
        OnUploadProgress(int(message.WParam));
        return true;
    case kAppProgressMessage:
        m_progress->OnProgress(uint8_t(message.LParam & 0xFF), AppProgressValueFromWParam(message.WParam));
        return true;
    case kAppMessageDlgMessage:
        if (message.WParam == kErrorImageCalculation)
            ShowErrorReportWindow(this);
        m_app.HandleAppMessage(message);
        return true;
    case kOrderCancelledMessage:
    case kOrderPageStepMessage:
    case kOrderDataStepMessage:
    case kQuantityLimitMessage:
        // The order pages act on these.
        if (m_app.CurrentPage)
            message.Result = SendWOCMessage(m_app.CurrentPage, msg, message.WParam, message.LParam);
        return true;
    default:
        return false;
    }
}

void TMainForm::AnswerUpdateSelection(TWOCMessage& message)
{
    // Sent by the update worker, which waits for the answer; the dialog reads the groups from
    // the message.
    message.Result = 1;
    const auto maker = ShellDialogClasses().Find("TOnlineUpdateDialog");
    if (!maker) {
        NotAvailable("TOnlineUpdateDialog", kUpdateSelectionMessage);
        return;
    }
    std::unique_ptr<QDialog> dialog((*maker)(this));
    auto* prepared = dynamic_cast<IShellDialog*>(dialog.get());
    if (dialog && (prepared == nullptr || prepared->PrepareMessage(message)))
        ShowModalDialog(dialog.get(), true);
}

// The update's questions and notices: WParam 0 offers an update, 1 shows its HTML text for a yes or
// no, 2 and 3 tell why it failed.
void TMainForm::AnswerUpdateNotice(TWOCMessage& message)
{
    const auto* text = reinterpret_cast<const QString*>(message.LParam);
    const QString extra = text ? *text : QString();
    switch (message.WParam) {
    case 0:
        message.Result = m_app.ShowMessageDialogW(TranslateText("A Software-Update is available."), mlLeft,
                                                  mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo},
                                                  320, 260) == kMrYes;
        break;
    case 1:
        message.Result = m_app.ShowMessageDialogW(extra, mlHtml, mkConfirmation,
                                                  {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, width(),
                                                  height()) == kMrYes;
        break;
    case 2:
        m_app.ShowMessageDialogW(QStringLiteral("You do not have sufficient rights to complete the update. "
                                                "Please contact your system administrator."),
                                 mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 360, 300);
        break;
    case 3:
        m_app.ShowMessageDialogW(QStringLiteral("There was an error during the update process. Error message: ")
                                     + extra,
                                 mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 400, 300);
        break;
    default:
        break;
    }
}

// WParam 1 shows the payment provider's page at the message's address, else the page stops.
void TMainForm::ShowPaymentPage(const TWOCMessage& message)
{
    // The payment provider's page stays beside the program while the customer pays.
    const auto* payment = dynamic_cast<const TPaymentPageMessage*>(&message);
    if (message.WParam == 1 && payment != nullptr) {
        if (!m_paymentDialog) {
            const auto maker = ShellDialogClasses().Find("TFormBasedPaymentDialog");
            if (!maker) {
                LogMessage("The payment page is not available");
                return;
            }
            m_paymentDialog = (*maker)(this);
            m_paymentDialog->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                                            | Qt::WindowTitleHint);
        }
        if (auto* page = dynamic_cast<IShellDialog*>(m_paymentDialog.data()))
            page->PrepareShow(nullptr, {QString::fromUtf8(payment->URL)});
        if (!m_paymentDialog->isVisible())
            m_paymentDialog->show();
    } else if (m_paymentDialog) {
        // An empty argument list stops the page.
        if (auto* page = dynamic_cast<IShellDialog*>(m_paymentDialog.data()))
            page->PrepareShow(nullptr, {});
        m_paymentDialog->hide();
    }
}

void TMainForm::OnUploadProgress(int code)
{
    QPointer<QWidget>& upload = m_pages["tuploadframe"];
    switch (code) {
    case kUploadProgressStart:
        if (QWidget* page = ShowNamedPage("TUploadFrame", 0, true))
            SendWOCMessage(page, kUploadProgressMessage, code);
        ButtonPanel->setEnabled(false);
        m_uploadRunning = true;
        // The order workflow asks it before a Yes to "terminate the connection?" cancels.
        if (m_app.OrderWorkflow != nullptr)
            m_app.OrderWorkflow->UploadRunning = true;
        break;
    case kUploadProgressUpdate:
        if (upload)
            SendWOCMessage(upload, kUploadProgressMessage, code);
        break;
    case kUploadProgressEnd: {
        m_uploadRunning = false;
        if (m_app.OrderWorkflow != nullptr)
            m_app.OrderWorkflow->UploadRunning = false;
        const bool wasCurrent = upload && m_app.CurrentPage == upload.data();
        if (upload) {
            SendWOCMessage(upload, kUploadProgressMessage, code);
            if (m_app.CurrentPage == upload.data())
                m_app.CurrentPage = nullptr;
            if (m_app.PreviousPage == upload.data())
                m_app.PreviousPage = nullptr;
            delete upload.data();
        }
        ButtonPanel->setEnabled(true);
        // The freed page is not shown again: the cart when it holds items, else the start page.
        if (wasCurrent)
            DispatchAction(m_host->IsCartEmpty() ? kActBrowse : kActOrderMain, {});
        else if (m_app.CurrentPage)
            m_app.CurrentPage->show();
        break;
    }
    default:
        break;
    }
}

} // namespace woc
