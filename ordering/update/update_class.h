#pragma once
// The online update controller: starts and finishes the runs of the online update, keeps the
// update state that decides whether orders may be placed, offers a newer installer and shows the
// text pages the update server ships. A run itself is TUpdateThread (update_thread.h).
//
// A run has three phases: the worker fetches and stages files; then the order workflow's product
// update reads the catalogue and prices again; then the workflow calls UpdateDone, which brings
// the cart in line and tells the user the outcome.
//
// Everything here runs in the main thread. The worker reads and writes the state fields while
// the main thread only serves messages; they are atomics so that the sanitizers agree.
//
// What the controller needs of the program around it comes through TUpdateEnvironment, which
// the program entry fills (tests fill it with fakes).

#include "app/core/update_controller.h"
#include "foundation/errors/woc_error.h"
#include "ordering/shared/update_exchange.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace woc {

class TUpdateThread;

// A message of the controller: text, kind (0 warning, 1 error, 2 information, 3 confirmation),
// whether it asks yes/no, size as height x width, and whether the text is wide (HTML) text.
struct TUpdateDialog {
    QString Text;
    int Kind = 0;
    bool YesNo = false;
    int Height = 0;
    int Width = 0;
};

struct TUpdateEnvironment {
    // Settings read at creation.
    QByteArray UpdateURL;               // "updateurl"
    QByteArray RestartBehaviour;        // "update_restart_behaviour" (default "critical")
    QByteArray NewInstallerURL;         // "new_installer_url"
    QString CheckCriticalInstallerFile; // "check_critical_new_installer_url"
    QString CheckInstallerFile;         // "check_new_installer_url"
    QByteArray Language;                // the application's language ("ja" shortens error texts)
    QString ProgramFolder;
    QString DataFolder;
    QString LanguageFolder;             // the language data folder; empty for none
    QString TempFolder;                 // the private temporary folder (downloads, staging, "info")
    QByteArray ProductVersion;
    bool IsAdmin = false;               // the user may write the program folder
    bool ShopUpdateMode = false;
    int CustomUpdateAtStartupMode = -1; // the registry configuration's value; -1 not offered
    // The value read again at each question (it changes in the settings page); empty: the one
    // above.
    std::function<int()> ReadCustomUpdateAtStartupMode;

    // The request's fields (settings, protocol, application object).
    std::function<TUpdateRequestInfo()> RequestInfo;
    std::function<int32_t()> OperatorID;
    // The connection check (silent: no message).
    std::function<bool(bool silent)> CheckInternetConnection;
    // Message 1183: the main window lets the user choose (blocking, main thread).
    std::function<void(TUpdateGroupList& groups)> ChooseGroups;
    // Message 1186 to the main window: 2 no rights, 3 failed with the error text.
    std::function<void(int kind, const QString& text)> Notice;
    // The application's message dialog; answers true for yes/OK.
    std::function<bool(const TUpdateDialog& dialog)> ShowDialog;
    // Registry text values (MD5Critical, MD5Update, MD5Info, MD5Restart, MD5NewInstaller).
    std::function<QByteArray(const QByteArray& name)> ReadRegistryText;
    std::function<void(const QByteArray& name, const QByteArray& value)> WriteRegistryText;
    // The modal-dialog stack.
    std::function<bool()> IsProductPageActive;
    std::function<void()> BringModalDialogToFront;
    // The order workflow: the product update with its next step (106 or 114) and progress.
    std::function<void(int nextStep, bool progress)> StartProductUpdate;
    std::function<void(int nextStep)> Login;
    std::function<void()> RestoreSequenceCallback;
    std::function<int()> OrderThreadCount;
    std::function<bool()> IsProtocolAborted;
    // The cart: a fixed item list from the new catalogue and re-bound items; true when items
    // were removed. May raise.
    std::function<bool()> RefreshCart;
    std::function<void()> RecalculateCart;
    // Posted messages: 1176 and 1172 to the main window, 1125 (wParam 3) and 1398 to the current
    // page.
    std::function<void(int message, intptr_t wParam)> PostToMainWindow;
    std::function<void(int message, intptr_t wParam)> PostToCurrentPage;
    // Progress of the run (application progress kinds: 1 hide, 3 show, 13 caption).
    std::function<void(uint8_t kind, const QByteArray& caption)> Progress;
    std::function<bool(const QByteArray& url)> CheckServerURL;
    std::function<void(const QByteArray& url)> OpenURL;
    // The catalogue's texts of the dialogs; identity when not set.
    std::function<QString(const QString& text)> Translate;
};

class TUpdateClass : public IUpdateController {
public:
    explicit TUpdateClass(TUpdateEnvironment environment);
    ~TUpdateClass() override;
    TUpdateClass(const TUpdateClass&) = delete;
    TUpdateClass& operator=(const TUpdateClass&) = delete;

    // ---- IUpdateController ----
    void StartUpdate(uint8_t flags, bool wait) override;
    void StartPriceListUpdate(QPointer<QWidget> window) override;
    void StartPriceUpdateRun() override;
    void LoginAndUpdate() override;
    void UpdateDone(bool silent, bool afterProductUpdate) override;
    bool CanPlaceOrder() override;
    bool IsRunning() const override;
    int GetCustomUpdateAtStartupMode() const override;

    // The progress window's cancel button: the running run stops, its transfer is broken off.
    void CancelRun();

    // ---- Used by the worker ----
    void BlockOrdering();
    // A server text file shown once per content when `valueName` is given (its digest is kept
    // under that registry name and the file deleted); every time it exists otherwise.
    bool ShowServerTextFile(const QString& path, const QByteArray& valueName, QByteArray& text, int& height,
                            int& width);
    void PostUpdateProgress(uint8_t kind, const QByteArray& caption);
    QString MarkerFile() const;
    // The folder map: "app", the language key, "data", "info" (with trailing "/").
    const std::map<QString, QString>& Folders() const { return m_folders; }
    const TUpdateEnvironment& Environment() const { return m_env; }

    // The worker's end of a failed run: Failed is set and the run's own error kept for the
    // notice (the process-wide last error, which any thread writes, may hold another by the time
    // the notice is shown).
    void Fail(const TWOCError& error);

    // ---- State (read and written by the worker) ----
    std::atomic<uint8_t> State{0};
    std::atomic<bool> Staged{false};
    std::atomic<bool> Failed{false};
    std::atomic<bool> Interrupted{false};
    std::atomic<bool> ProgramUpdateDeclined{false};
    std::atomic<bool> BeforeOrder{false};
    std::atomic<bool> Silent{false};
    std::atomic<bool> Background{false};
    std::atomic<bool> DirectOnly{false};
    std::atomic<bool> Unattended{false};
    std::atomic<bool> Quiet{false};
    std::atomic<bool> PriceListMode{false};
    std::atomic<bool> PriceUpdateRun{false};
    bool IsAdmin = false;
    uint8_t RestartBehaviour = 0; // 1 never, 2 always, 0 otherwise

private:
    bool IsBlockedByEditor();
    bool OfferNewInstaller();
    void StartUpdateThread();
    void UpdateThreadDone();
    void EndUpdate();
    bool Show(const QString& text, int kind, int height, int width, bool yesNo = false);
    void ShowText(const QByteArray& text, int kind, int height, int width);

    TUpdateEnvironment m_env;
    std::map<QString, QString> m_folders;
    QString m_languageKey;
    TUpdateThread* m_thread = nullptr; // frees itself when it ends
    QPointer<QWidget> m_priceListWindow;
    bool m_productUpdatePending = false;
    bool m_savedFileUsageEnabled = true;
    bool m_fileUsageSwitched = false;
    std::mutex m_runErrorLock;
    TWOCError m_runError; // of the last failed run
};

} // namespace woc
