// The order workflow's road to the servers: proxy settings, the connection check, the resume of
// an interrupted upload, the modem and the temporary order files.
#include "app/order/order_workflow.h"

#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "app/order/price_list_types.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/net/ina.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace woc {

namespace {

constexpr char kConnectionTag[] = "WOC_Class_2_0.TWOCApp.CheckInternetConnection";

// The format with each "%s" or "%d" replaced by the next value, from left to right (a translated
// text may move them, never change their order).
QString FillFormat(const QString& format, const QStringList& values)
{
    QString result;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()
            && (format[i + 1] == QLatin1Char('s') || format[i + 1] == QLatin1Char('d')) && next < values.size()) {
            result += values[next++];
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}

} // namespace

void TOrderWorkflow::ApplyProxySettings()
{
    TRegConfiguration* reg = m_app.RegConfig.get();
    if (reg && reg->GetBoolValue("UseProxyServer", false))
        m_host.SetProxy(reg->Value("ProxyHostname"), reg->GetIntValue("ProxyPort", 0), reg->Value("ProxyLogin"),
                        reg->GetProxyPassword());
    else
        m_host.ClearProxy();
}

bool TOrderWorkflow::CheckInternetConnection(bool silent)
{
    bool ok = false;
    try {
        int answer = silent ? kMrCancel : 0;
        const bool proxy = m_app.RegConfig && m_app.RegConfig->GetBoolValue("UseProxyServer", false);
        do {
            {
                // The connect tests block the main thread for up to three seconds each.
                const TWaitCursor wait;
                QByteArray serverUrl;
                if (Interface())
                    Interface()->GetServerURL(serverUrl);
                ok = m_host.ConnectTest(ExtractUrlHost(serverUrl))
                     || m_host.ConnectTest(ExtractUrlHost(m_app.Settings.Value("updateurl")));
            }
            if (ok) {
                const TWOCError last = GetLastWOCError();
                if (last.Code == 45 || last.Code == 46)
                    ClearLastWOCError();
                break;
            }
            HideProgress();
            if (proxy) {
                // Through a proxy the general test says nothing about the internet. A silent check
                // (the background update) only sets the error: it never shows a dialog.
                const TWOCError error = SetLastWOCError(45, kConnectionTag);
                if (!silent)
                    ShowWOCError(error);
                break;
            }
            const bool online = m_host.ConnectTest(ExtractUrlHost(m_app.Settings.Value("connection_check_url")));
            const TWOCError error = SetLastWOCError(online ? 53 : 46, kConnectionTag);
            if (!silent)
                answer = m_app.ShowMessageDialog(GetWOCErrorText(error), mlLeft, mkError,
                                                 {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}, 330, 280);
            // Only an explicit retry goes round again: a dialog that could not be shown (answer
            // 0) or was closed ends the check instead of testing for ever.
        } while (answer == kMrRetry);
    } catch (const std::exception&) {
        ok = false;
        SetLastWOCError(46, kConnectionTag);
    }
    return ok;
}

QString TOrderWorkflow::InterruptedOrderFolder() const
{
    if (!m_app.RegConfig)
        return QString();
    const QString folderText = Utf8ToWide(m_app.RegConfig->GetElement("LastTmpOrderDir", QByteArray())).trimmed();
    if (folderText.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(folderText);
    if (!QDir(folder).exists() || !QFile::exists(folder + QLatin1Char('/') + QLatin1String(kResumeFileName)))
        return QString();
    return folder;
}

void TOrderWorkflow::OfferResume()
{
    if (!Interface() || !Features().OrderResume) {
        ReportUnfinishedOrder();
        return;
    }
    const QString interrupted = InterruptedOrderFolder();
    if (interrupted.isEmpty()) {
        ReportUnfinishedOrder();
        return;
    }
    const QString folder = interrupted + QLatin1Char('/');
    try {
        Resume = std::make_unique<TWOCOrderResume>(TWOCOrderResume::CreateFromFolder(folder));
    } catch (const EIncompatibleResumeFile&) {
        return;
    } catch (const std::exception& e) {
        // A damaged file is no reason to stop the start: the order is simply not offered.
        LogMessage(QByteArray("resume file not read: ") + e.what(), QByteArray());
        return;
    }
    m_resumeHandle = Resume.get();
    const QString question = QStringLiteral("<p><b>%1</b></p><p>%2<br><br><b>%3</b>")
                                 .arg(TranslateText("An aborted order has been discovered."),
                                      FillFormat(TranslateText("The transfer of your shopping cart of %s with %d "
                                                               "products with a value of %s is unfinished."),
                                                 {Utf8ToWide(Resume->Date).toHtmlEscaped(),
                                                  QString::number(Resume->ItemQuantity),
                                                  FormatPrice(true, true, Resume->TotalPrice)}),
                                      TranslateText("Would you like to continue sending the contents of the "
                                                    "shopping cart?"));
    const int answer = m_app.ShowMessageDialogW(question, mlHtml, mkInformation,
                                                {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 460, 330);
    if (answer == kMrYes) {
        ResumeOrder();
        return;
    }
    // Declined: the interrupted order's files go.
    m_discardedOrderFolder = Resume->Folder;
    Order.OrderFolder = Resume->Folder;
    Order.OnlineOrder = true;
    CleanupOrderFolder();
    Resume.reset();
    m_resumeHandle = nullptr;
}

void TOrderWorkflow::ReportUnfinishedOrder()
{
    if (!m_app.RegConfig)
        return;
    const QString folderText = Utf8ToWide(m_app.RegConfig->GetElement("LastTmpOrderDir", QByteArray())).trimmed();
    if (folderText.isEmpty() || !QDir(folderText).exists())
        return;
    m_app.ShowMessageDialogW(
        QStringLiteral("<p><b>%1</b></p><p>%2</p>")
            .arg(TranslateText("Your last order was not completed.").toHtmlEscaped(),
                 TranslateText("The program ended while the order was being sent, so the lab has not received it. "
                               "Please check your shopping cart and place the order again.")
                     .toHtmlEscaped()),
        mlHtml, mkInformation, {TAppMsgDlgBtn::bOK}, 400, 260);
    // Only a folder of the program's own temporary orders goes; one the registry names elsewhere
    // (an order written to a memory card) stays where it is.
    const QString folder = QDir::cleanPath(folderText);
    const QString temp = QDir::cleanPath(GetTempFolder());
    if (QFileInfo(folder).dir().absolutePath() == QDir(temp).absolutePath()
        && QFileInfo(folder).fileName().startsWith(QLatin1String("tmp_order_"))) {
        Order.OrderFolder = folder;
        Order.OnlineOrder = true;
        CleanupOrderFolder();
    } else {
        m_app.RegConfig->SaveLastTmpOrderDir(QString());
    }
}

void TOrderWorkflow::ResumeOrder()
{
    auto completion = Begin(osResume, osOrderConfirmation);
    if (!Resume || !Interface())
        return;
    Order.User = User;
    Order.OnlineOrder = true;
    Resume->InUse = true;
    m_resumeHandle = Resume.get();
    Interface()->ResumeOnlineOrderCreation(m_resumeHandle, Order, completion);
}

bool TOrderWorkflow::IsAutoDisconnect()
{
    if (!m_app.RegConfig)
        return false;
    m_app.RegConfig->ReadRegistry();
    return m_app.RegConfig->GetBoolValue("AutoDisconnect", false);
}

void TOrderWorkflow::SetAutoDisconnect(bool on)
{
    if (m_app.RegConfig)
        m_app.RegConfig->SaveAutoDisconnect(on);
}

void TOrderWorkflow::HangUpModem()
{
    HangUpModemConnections();
}

void TOrderWorkflow::CleanTempOrderFiles(const QString& keptFolder)
{
    if (IsShowTmpFolderNoUpload())
        return;
    try {
        // The program's own temporary folder, private to the user: the patterns reach nobody
        // else's files.
        const QString folder = GetTempFolder();
        DeleteMatchingEntries(folder, QStringLiteral("WOC*.dec"), kFaAnyFile);
        // The folder of an upload that broke off stays with its resume file: the next start
        // offers to go on with it.
        const QString kept = keptFolder.isEmpty() ? QString() : QDir::cleanPath(keptFolder);
        const QStringList orders = QDir(folder).entryList({QStringLiteral("tmp_order_*")},
                                                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : orders)
            if (QDir::cleanPath(folder + name) != kept)
                DeleteMatchingEntries(folder, name, kFaAnyFile);
    } catch (...) {
        // left-overs stay until the next run
    }
}

} // namespace woc
