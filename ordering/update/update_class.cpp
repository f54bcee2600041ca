/*
 * Runs an online update from the user's side: it starts one worker, follows it with a product
 * update and tells the user the outcome. StartUpdate and StartPriceListUpdate lead through
 * StartUpdateThread to the worker, whose end arrives in UpdateThreadDone; on success that asks the
 * environment for the product update, and UpdateDone closes the run with messages and clean-up.
 * State, Staged and the flags of the run are shared by these steps, and State also decides whether
 * CanPlaceOrder lets an order through. Contact with windows, the cart and the registry goes
 * through optional hooks in the environment, so each one is tested before it is called.
 */
#include "ordering/update/update_class.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/md5.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/file_usage_db.h"
#include "ordering/update/update_files.h"
#include "ordering/update/update_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace woc {

namespace {

// "InfoWndWidth=" and "InfoWndHeight=" in a server text give its window size.
int ReadInfoWindowValue(const QByteArray& text, const char* key, int defaultValue)
{
    // Only the first match counts. "InfoWndWidth=420" gives 420; a missing key or a number too
    // large for int leaves ok false, and the default is used.
    const QRegularExpression pattern(QString::fromLatin1(key) + QStringLiteral("=(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    bool ok = false;
    const int value = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    return ok ? value : defaultValue;
}

} // namespace

// Builds the map from folder key to local folder. Each folder gets a trailing slash, because
// MarkerFile and UpdateDone append file names directly. The language folder needs it for its key
// too: LanguageFolderKey cuts the last character, so a path ending in "Data.de/" gives "Data.de".
TUpdateClass::TUpdateClass(TUpdateEnvironment environment) : m_env(std::move(environment))
{
    m_languageKey = m_env.LanguageFolder.isEmpty() ? QString() : LanguageFolderKey(IncludeTrailingSlash(m_env.LanguageFolder));
    m_folders[QString::fromLatin1(kUpdateRootApp)] = IncludeTrailingSlash(m_env.ProgramFolder);
    if (!m_languageKey.isEmpty())
        m_folders[m_languageKey] = IncludeTrailingSlash(m_env.LanguageFolder);
    m_folders[QString::fromLatin1(kUpdateRootData)] = IncludeTrailingSlash(m_env.DataFolder);
    m_folders[QString::fromLatin1(kUpdateRootInfo)] = IncludeTrailingSlash(m_env.TempFolder) + QStringLiteral("info/");
    QDir().mkpath(m_folders[QString::fromLatin1(kUpdateRootInfo)]);
    // An empty setting stands for "critical", and any text other than "never" or "always" also
    // ends as 0. Case does not matter, since the text is lowered first.
    const QByteArray behaviour = m_env.RestartBehaviour.isEmpty() ? QByteArray("critical") : m_env.RestartBehaviour.toLower();
    RestartBehaviour = behaviour == "never" ? 1 : behaviour == "always" ? 2 : 0;
    // Staging writes into the program folder: without the right to write there, the user lacks
    // the rights whatever the group membership says.
    IsAdmin = m_env.IsAdmin && QFileInfo(m_env.ProgramFolder).isWritable();
}

// Ends a worker that is still running before the members go away. The callback is removed first,
// so UpdateThreadDone cannot run on an object being destroyed, and self-deletion is turned off so
// that the delete here is the only one. Cancel must come before WaitFor, or the wait would last
// for the whole download.
TUpdateClass::~TUpdateClass()
{
    if (m_thread) {
        m_thread->SetOnTerminate({});
        m_thread->SetFreeOnTerminate(false);
        m_thread->Cancel();
        m_thread->WaitFor();
        delete m_thread;
        m_thread = nullptr;
    }
}

// Without a dialog hook the answer is false, so a yes/no question counts as declined. Height comes
// before width in the parameters.
bool TUpdateClass::Show(const QString& text, int kind, int height, int width, bool yesNo)
{
    if (!m_env.ShowDialog)
        return false;
    TUpdateDialog dialog;
    dialog.Text = m_env.Translate ? m_env.Translate(text) : text;
    dialog.Kind = kind;
    dialog.YesNo = yesNo;
    dialog.Height = height;
    dialog.Width = width;
    return m_env.ShowDialog(dialog);
}

// For texts read from server files: they are shown as they are, without the translation that Show
// applies, and the user's answer is dropped.
void TUpdateClass::ShowText(const QByteArray& text, int kind, int height, int width)
{
    if (!m_env.ShowDialog)
        return;
    TUpdateDialog dialog;
    dialog.Text = QString::fromUtf8(text);
    dialog.Kind = kind;
    dialog.Height = height;
    dialog.Width = width;
    m_env.ShowDialog(dialog);
}

// A background run lets only kinds 1 and 13 through. Kind 1 with an empty caption is what this
// class posts when a run ends, so that one must never be held back.
void TUpdateClass::PostUpdateProgress(uint8_t kind, const QByteArray& caption)
{
    if (Background && kind != 1 && kind != 13)
        return;
    if (m_env.Progress)
        m_env.Progress(kind, caption);
}

// The marker is named by the product version alone, so a program with another version looks for a
// different file. BlockOrdering creates it.
QString TUpdateClass::MarkerFile() const
{
    return m_folders.at(QString::fromLatin1(kUpdateRootData)) + QString::fromUtf8(m_env.ProductVersion);
}

// True means the caller must stop, and the user has already been told why. A missing hook counts
// as no open article.
bool TUpdateClass::IsBlockedByEditor()
{
    if (!m_env.IsProductPageActive || !m_env.IsProductPageActive())
        return false;
    Show(QStringLiteral("The update cannot be performed because an article is currently loaded in the editor. Please "
                        "change to the cart and run the update again."),
         0, 280, 310);
    if (m_env.BringModalDialogToFront)
        m_env.BringModalDialogToFront();
    return true;
}

// Only requests the end. m_thread stays set until UpdateThreadDone, so IsRunning remains true for
// a while and a new start is refused.
void TUpdateClass::CancelRun()
{
    if (m_thread)
        m_thread->Cancel();
}

// Covers the worker only, not the product update that follows it; the wait in StartUpdate
// therefore also asks for the order threads.
bool TUpdateClass::IsRunning() const
{
    return m_thread != nullptr;
}

int TUpdateClass::GetCustomUpdateAtStartupMode() const
{
    return m_env.ReadCustomUpdateAtStartupMode ? m_env.ReadCustomUpdateAtStartupMode() : m_env.CustomUpdateAtStartupMode;
}

// Each bit of flags sets one option: 12 is 4 + 8, a silent background run. The options are
// replaced on each call, but a call refused by the first check leaves those of the current run
// untouched.
void TUpdateClass::StartUpdate(uint8_t flags, bool wait)
{
    if (IsBlockedByEditor() || IsRunning())
        return;
    BeforeOrder = (flags & 2) != 0;
    Silent = (flags & 4) != 0;
    Background = (flags & 8) != 0;
    DirectOnly = (flags & 16) != 0;
    Unattended = (flags & 32) != 0;
    Quiet = (flags & 64) != 0;
    PriceListMode = false;
    // State 5 makes CanPlaceOrder refuse from here on, whether or not the run succeeds.
    if (flags & 1)
        State = 5;
    if (Background && IsDebugMode()) {
        Show(QStringLiteral("The automatic background-update will not be executed in debug-mode!"), 0, 280, 310);
        return;
    }
    // True means the user went to fetch a new installer, so no worker is started for this call.
    if (!OfferNewInstaller())
        StartUpdateThread();
    // Events are handled while waiting, so the interface and the callbacks go on working. The
    // order threads are included because UpdateThreadDone can start a product update after the
    // worker has ended.
    if (wait) {
        while (IsRunning() || (m_env.OrderThreadCount && m_env.OrderThreadCount() > 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

void TUpdateClass::StartPriceListUpdate(QPointer<QWidget> window)
{
    // One worker at a time: a second run would share the staging folder.
    if (IsRunning() || IsBlockedByEditor())
        return;
    // The window may be closed during the run; the QPointer then becomes null, and the later
    // messages to it are skipped.
    m_priceListWindow = window;
    BeforeOrder = false;
    PriceListMode = true;
    StartUpdateThread();
}

// Goes straight to the product update, without a worker. PriceUpdateRun makes UpdateDone post the
// closing message instead of refreshing the cart.
void TUpdateClass::StartPriceUpdateRun()
{
    if (IsBlockedByEditor())
        return;
    PriceUpdateRun = true;
    if (m_env.StartProductUpdate)
        m_env.StartProductUpdate(114, true);
}

void TUpdateClass::LoginAndUpdate()
{
    if (IsBlockedByEditor())
        return;
    BeforeOrder = true;
    PriceListMode = false;
    // UpdateDone takes the last error as the result of the run, so one left from earlier would be
    // reported as a failure of this one.
    ClearLastWOCError();
    if (m_env.RestoreSequenceCallback)
        m_env.RestoreSequenceCallback();
    if (m_env.Login)
        m_env.Login(132);
}

// Returns true only when the user agreed to the download. A critical text is shown on every start,
// the ordinary one once per content, and the fixed question stands in when there is no new text.
// Any exception counts as no offer, so a failing check does not stop the normal update.
bool TUpdateClass::OfferNewInstaller()
{
    try {
        if (m_env.NewInstallerURL.isEmpty() || !m_env.CheckServerURL || !m_env.CheckServerURL(m_env.NewInstallerURL))
            return false;
        QByteArray text;
        int height = 0;
        int width = 0;
        bool yes = false;
        if (!m_env.CheckCriticalInstallerFile.isEmpty()
            && ShowServerTextFile(m_env.CheckCriticalInstallerFile, {}, text, height, width)) {
            // State must be 2 before the call, since BlockOrdering otherwise does nothing unless
            // RestartBehaviour is 2. Ordering is blocked even if the user then declines.
            State = 2;
            BlockOrdering();
        } else if (m_env.CheckInstallerFile.isEmpty()
                   || !ShowServerTextFile(m_env.CheckInstallerFile, "MD5NewInstaller", text, height, width)) {
            yes = Show(QStringLiteral("A new version of the Radoduzarovi is available. Do you want to download it now?"), 3,
                       260, 340, true);
            text.clear();
        }
        // The text is empty after the fixed question, so the user is not asked twice.
        if (!text.isEmpty() && m_env.ShowDialog) {
            TUpdateDialog dialog;
            dialog.Text = QString::fromUtf8(text);
            dialog.Kind = 3;
            dialog.YesNo = true;
            dialog.Height = height;
            dialog.Width = width;
            yes = m_env.ShowDialog(dialog);
        }
        if (!yes)
            return false;
        if (m_env.OpenURL)
            m_env.OpenURL(m_env.NewInstallerURL);
        return true;
    } catch (...) {
        return false;
    }
}

// Loads the text but leaves showing it to the caller. With a value name, the digest is remembered
// and the file removed, so the same bytes delivered again give false. Without one, there is no
// stored digest to match, and the file stays and is returned each time.
bool TUpdateClass::ShowServerTextFile(const QString& path, const QByteArray& valueName, QByteArray& text, int& height,
                                      int& width)
{
    text.clear();
    if (!QFileInfo(path).isFile())
        return false;
    const QByteArray digest = MD5DigestToHex(MD5OfFile(path));
    const QByteArray stored = valueName.isEmpty() || !m_env.ReadRegistryText ? QByteArray() : m_env.ReadRegistryText(valueName);
    if (digest == stored)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = file.readAll();
    file.close();
    // The digest is stored only after a successful read, so a file that could not be opened is
    // tried again next time.
    if (!valueName.isEmpty()) {
        if (m_env.WriteRegistryText)
            m_env.WriteRegistryText(valueName, digest);
        QFile::remove(path);
    }
    width = ReadInfoWindowValue(text, "InfoWndWidth", 350);
    height = ReadInfoWindowValue(text, "InfoWndHeight", 300);
    return true;
}

// Acts when RestartBehaviour is 2, or when State is 2 or 4; with RestartBehaviour 0 and State 0
// nothing changes. State 5 blocks orders in this session, even if the marker cannot be written.
void TUpdateClass::BlockOrdering()
{
    if (RestartBehaviour != 2 && State != 2 && State != 4)
        return;
    State = 5;
    QFile marker(MarkerFile());
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.close();
}

// Forgets the errors of the previous run, then takes one of three ways: a worker when nothing is
// staged, the product update alone when an order is waiting, or a request to restart.
void TUpdateClass::StartUpdateThread()
{
    ClearLastWOCError();
    Interrupted = false;
    Failed = false;
    {
        std::lock_guard guard(m_runErrorLock);
        m_runError = TWOCError();
    }
    if (!Staged) {
        // File usage tracking is off during the run. The earlier setting is kept for
        // UpdateThreadDone to restore on failure, or UpdateDone after the product update.
        m_savedFileUsageEnabled = GetFileUsageDB()->Enabled();
        GetFileUsageDB()->SetEnabled(false);
        m_fileUsageSwitched = true;
        m_thread = new TUpdateThread(*this, m_languageKey, Background, Silent);
        // Set before AfterConstruction, so that the worker cannot end without the callback in
        // place.
        m_thread->SetOnTerminate([this](TWOCThread*) { UpdateThreadDone(); });
        m_thread->AfterConstruction();
    } else if (BeforeOrder) {
        m_savedFileUsageEnabled = GetFileUsageDB()->Enabled();
        GetFileUsageDB()->SetEnabled(false);
        m_fileUsageSwitched = true;
        // Makes UpdateDone leave out its result messages for this run; it clears the flag at its
        // end.
        m_productUpdatePending = true;
        if (m_env.StartProductUpdate)
            m_env.StartProductUpdate(106, true);
    } else {
        Show(QStringLiteral("The update process is already completed. Please restart the application."), 0, 280, 310);
        EndUpdate();
    }
}

// The error is stored under the lock before Failed is set, so that UpdateThreadDone finds its
// details when it sees the flag.
void TUpdateClass::Fail(const TWOCError& error)
{
    {
        std::lock_guard guard(m_runErrorLock);
        m_runError = error;
    }
    Failed = true;
}

// A failed or interrupted run ends here and starts no product update. After success, file usage
// stays off, because the run goes on until UpdateDone. An interruption without a failure gives no
// notice.
void TUpdateClass::UpdateThreadDone()
{
    if (Interrupted || Failed) {
        PostUpdateProgress(1, {});
        if (Failed && m_env.Notice) {
            TWOCError error;
            {
                std::lock_guard guard(m_runErrorLock);
                error = m_runError;
            }
            // An error without a code says nothing useful, so the last recorded one is used
            // instead.
            m_env.Notice(3, UpdateUnpackFailureText(error.Code != 0 ? error : GetLastWOCError()));
        }
        LogMessage("Update interrupted by user or by error.");
        GetFileUsageDB()->SetEnabled(m_savedFileUsageEnabled);
        m_fileUsageSwitched = false;
        // The price-list page disabled its window for the run: without an end message it would
        // stay so. The page enables it again on the end of an application message.
        if (m_priceListWindow && PriceListMode)
            SendWOCMessage(m_priceListWindow.data(), kAppMessageDlgMessage);
    } else if (m_env.StartProductUpdate) {
        if (BeforeOrder)
            m_env.StartProductUpdate(106, true);
        else
            m_env.StartProductUpdate(114, !Background);
    }
    // Cleared last, so a start requested from one of the hooks above is still refused by
    // IsRunning.
    m_thread = nullptr;
}

// A cart failure is kept and raised only at the very end, so that progress, file usage and the
// pending flag are put in order first.
void TUpdateClass::UpdateDone(bool silent, bool afterProductUpdate)
{
    const bool messages = afterProductUpdate && !BeforeOrder && !Silent && !Background;
    if (!silent)
        PostUpdateProgress(1, {});
    int32_t code = 0;
    std::exception_ptr cartError;
    if (PriceUpdateRun) {
        if (m_env.PostToMainWindow)
            m_env.PostToMainWindow(kCloseAfterPriceUpdateMessage, 0);
    } else {
        bool removed = false;
        try {
            if (m_env.RefreshCart)
                removed = m_env.RefreshCart();
        } catch (...) {
            cartError = std::current_exception();
        }
        // Read after the cart refresh, so that an error recorded there counts as well.
        code = GetLastWOCError().Code;
        const bool aborted = m_env.IsProtocolAborted && m_env.IsProtocolAborted();
        if (!cartError && code != 0) {
            QString text = QStringLiteral("There was an error during the update process. Error message: ");
            // A refused archive says why it was refused, not the code's general advice.
            if (m_env.Language.compare("ja", Qt::CaseInsensitive) != 0)
                text += code == kErrorUpdateUnzip ? UpdateUnpackFailureText(GetLastWOCError())
                                                  : QString::fromUtf8(GetErrorCodeText(code));
            Show(text, 1, 300, 350);
        } else if (!cartError && !aborted && !Silent && !Unattended) {
            EndUpdate();
            if (!m_productUpdatePending) {
                QByteArray text;
                int height = 0;
                int width = 0;
                const QString info = m_folders.at(QString::fromLatin1(kUpdateRootInfo));
                // The first matching case wins: with State 5 and a staged update, the user sees
                // the request to update, not the restart text.
                if (!Staged && PriceListMode && messages) {
                    Show(QStringLiteral("The Pricelist update was successfully completed."), 3, 260, 310);
                } else if (State == 5) {
                    Show(QStringLiteral("Please update your software before you place a new order."), 0, 260, 310);
                } else if (Staged) {
                    if (ShowServerTextFile(info + QStringLiteral("restart.html"), "MD5Restart", text, height, width))
                        ShowText(text, 2, height, width);
                    else
                        Show(QStringLiteral("The process is completed. The update will be installed at the next start of "
                                            "the application. Please restart the application if problems occur with "
                                            "your current order."),
                             2, 300, 400);
                } else if (State == 2) {
                    Show(QStringLiteral("A critical update is available. You can not place an order until the update "
                                        "is installed."),
                         0, 300, 400);
                } else if (State == 0 && messages) {
                    if (ProgramUpdateDeclined) {
                        Show(QStringLiteral("Prices and products updated. Available program-update was not installed."),
                             2, 300, 350);
                    } else if (!Quiet && ShowServerTextFile(info + QStringLiteral("info.html"), "MD5Info", text, height, width)) {
                        ShowText(text, 2, height, width);
                    } else if (removed) {
                        Show(QStringLiteral("The update process was completed. Prices and products updated. No "
                                            "program-update found.<br/><br/><b>One or more items had to be removed "
                                            "from the cart, because they are no longer available.</b>"),
                             2, 300, 350);
                    } else if (!Quiet) {
                        Show(QStringLiteral("The update process was completed. Prices and products updated. No "
                                            "program-update found."),
                             2, 300, 350);
                    }
                }
            }
            if (m_env.RecalculateCart)
                m_env.RecalculateCart();
        }
    }
    // Final steps, also after a failure of the cart.
    PostUpdateProgress(1, {});
    if (code != 0 || (m_env.IsProtocolAborted && m_env.IsProtocolAborted()))
        EndUpdate();
    // A price update run does not switch tracking off, so restoring without this check could write
    // back an outdated setting.
    if (m_fileUsageSwitched) {
        GetFileUsageDB()->SetEnabled(m_savedFileUsageEnabled);
        m_fileUsageSwitched = false;
    }
    GetFileUsageDB()->InvalidateUsage();
    m_productUpdatePending = false;
    if (cartError)
        throw EWOCException::CreateCode(kErrorUpdateCart, "OnlineUpdate.TUpdateClass.UpdateDone");
}

// Brings the windows up to date after a run: navigation, current page and, if it still exists, the
// price-list window.
void TUpdateClass::EndUpdate()
{
    if (m_env.PostToMainWindow)
        m_env.PostToMainWindow(kReloadNavigationMessage, 0);
    if (m_env.PostToCurrentPage)
        m_env.PostToCurrentPage(kPageRefreshMessage, 3);
    if (m_priceListWindow)
        SendWOCMessage(m_priceListWindow.data(), kPageRefreshMessage);
}

bool TUpdateClass::CanPlaceOrder()
{
    // Copied once, so the check and the chosen text agree even if State changes in between. State
    // 2 still allows orders until BlockOrdering turns it into 5.
    const uint8_t state = State;
    if (state != 5 && state != 6)
        return true;
    Show(state == 5 ? QStringLiteral("Please update your software before you place a new order.")
                    : QStringLiteral("Please restart the application for the update to complete before you place a "
                                     "new order."),
         1, 300, 360);
    if (m_env.PostToCurrentPage)
        m_env.PostToCurrentPage(kAppMessageDlgMessage, 0);
    return false;
}

} // namespace woc
