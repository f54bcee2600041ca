#include "app/main/stand_in_main_window.h"

#include "app/core/action_table.h"
#include "app/core/app_message_box.h"
#include "app/core/language_texts.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "app/order/order_workflow.h"
#include "foundation/errors/system_report.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"

#include <QLabel>

namespace woc {

TStandInMainWindow::TStandInMainWindow(TWOCApp& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setObjectName(QStringLiteral("MainForm"));
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_title);

    m_app.ActionCallback = [this](int32_t action, const QStringList& arguments) {
        return DispatchAction(action, arguments);
    };
    m_app.TextCallback = [](const QByteArray& key) { return GetLanguageText(key); };
    InstallAppMessageBox(m_app, this);
    // After the order data the workflow goes on with its own next step.
    if (m_app.OrderWorkflow)
        m_app.OrderWorkflow->DefaultNextStep = osAfterOrderData;
    m_app.MainWindowReady = true;
    const QString title = Utf8ToWide(m_app.AppTitle);
    setWindowTitle(title);
    m_title->setText(title);
    // A second start and other programs find the running window by its name.
    SetNamedReceiver(kMainWindowReceiverName, this);
    m_app.ExecuteAction(kActBrowse, QString());
}

TStandInMainWindow::~TStandInMainWindow()
{
    // The application object outlives its main window: nothing may call into this one later.
    m_app.ActionCallback = nullptr;
    m_app.TextCallback = nullptr;
    m_app.DialogCallback = nullptr;
    m_app.DialogCallbackW = nullptr;
    m_app.MainWindowReady = false;
    if (GetNamedReceiver(kMainWindowReceiverName) == this)
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
}

bool TStandInMainWindow::DispatchAction(int32_t action, const QStringList&)
{
    if (action == kActClose) {
        close();
        return true;
    }
    return false;
}

int TStandInMainWindow::ShowAppMessage(int32_t code, const TErrorMsgParams& params)
{
    // A drawing failure for want of resources: the report the lab's support needs comes first.
    if (code == kErrorImageCalculation)
        ShowErrorReportWindow(this);
    std::vector<TAppMsgDlgBtn> buttons = params.Buttons;
    if (buttons.empty())
        buttons.push_back(TAppMsgDlgBtn::bOK);
    TMessageDialogParams dialog;
    dialog.Title = m_app.AppTitle;
    dialog.Kind = mkError;
    dialog.Buttons = buttons;
    return ShowAppMessageBox(m_app, Utf8ToWide(params.Text), dialog, this);
}

bool TStandInMainWindow::event(QEvent* event)
{
    if (AsWOCMessage(event, kRunCommandLineMessage) != nullptr) {
        ProcessCommandLine(m_app);
        return true;
    }
    static const int transfer = RegisterWOCMessage(kCmdLineTransferMessageName);
    if (TWOCMessage* message = AsWOCMessage(event, transfer)) {
        message->Result = 1; // the running instance answers its gate's question
        return true;
    }
    if (TWOCMessage* message = AsWOCMessage(event, CopyDataMessage())) {
        const auto* data = reinterpret_cast<const TCopyDataStruct*>(message->LParam);
        if (data != nullptr)
            message->Result = HandleHandOff(m_app, data->dwData, CopyDataText(*data)) ? 1 : 0;
        return true;
    }
    if (DispatchAppMessage(event, *this))
        return true;
    return QMainWindow::event(event);
}

} // namespace woc
