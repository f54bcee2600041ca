#pragma once
// The main window: the navigation bar on top (an XNF page in ButtonPanel), the current page in
// MainFrame, and the action dispatcher that turns action numbers into pages, dialogs and
// editors. It completes the application object (action, location and message callbacks, the
// ready mark), answers the window messages of workers, the application object and a second
// start, drives the progress window and decides whether the program may close.
//
// Pages and dialogs come from the registries of page_registry.h by class name; an action whose
// class nobody registered tells the user it is not available and logs it. Application
// operations go through TMainFormHost (tests derive from it).
//
// Main thread. Workers reach it only through messages; a handler never waits on a worker.

#include "controls/base/unicode_form.h"
#include "ui/shell/main_form_host.h"
#include "ui/shell/progress_control.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QDialog;
class QTimer;

namespace woc {

class IXNFViewer;
class TControlMoveAnimator;
class TECLabel;
class TECPanel;
class TWOCApp;
class TWOCMessage;

// Values the main window hands to the pages it shows (read when they are entered).
struct TShellValues {
    QString XNFFile;         // the XNF page's file
    QString HtmlFile;        // the HTML page's file
    int32_t HtmlHelpContext = 0;
    int32_t HelpTopic = -1;  // the help frame's topic; -1: scroll to the top
};
TShellValues& ShellValues();

// The location of the page shown, as an action call text: the XNF page gives action 2 with its
// file, the prints set-up page action 4 with its product key, the order main page action 12,
// the organizing page action 48; any other page none.
struct TLocationInput {
    QByteArray PageClass;
    QString XNFFile;
    QString ProductKey;
};
bool LocationAction(const TLocationInput& page, int32_t& action, QString& argument);

// The main window's answer to the close request: the page may be left, the cart may be closed,
// no upload runs (checked in that order, the later ones only when the earlier pass).
struct TCloseQuery {
    std::function<bool()> CanLeavePage;
    std::function<bool()> QueryCloseCart;
    bool UploadRunning = false;
};
bool MayCloseMainWindow(const TCloseQuery& query);

// The photo book wizard version the main window offers: the setting, below 3 taken as 3. Only
// version 3 has a wizard dialog here.
int32_t PhotobookWizardVersion(int32_t setting);

// The debug caption with the paint rate of the watched picture (fixed point, four decimals).
QString PaintRateCaption(int64_t rate);

// The product tour follows the first image import of a run when the user keeps it on
// (registry ShowTour) and the lab offers it (show_tour 1).
bool TourFollowsImport(bool firstImport, bool showTour, int32_t showTourSetting);

// Hands every triggered action of the program to a handler once per trigger: the actions
// added to any widget, and those of the objects given to Watch (the data module's). The
// program's handler shows the action's smart hint.
class TActionExecuteWatcher : public QObject {
public:
    using THandler = std::function<void(const QByteArray& actionName)>;
    TActionExecuteWatcher(THandler handler, QObject* parent);
    ~TActionExecuteWatcher() override;
    void Watch(QAction* action);
    void WatchChildren(QObject* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THandler m_handler;
};

class TMainForm : public TUnicodeForm {
    Q_OBJECT

public:
    struct TOptions {
        // Application operations; none: the defaults over the application object.
        std::unique_ptr<TMainFormHost> Host;
        // The progress clock and timer; empty: the system's.
        std::function<int64_t()> Clock;
        // Skips the navigation file (tests).
        bool NoNavigation = false;
    };

    explicit TMainForm(TWOCApp& app, QWidget* parent = nullptr);
    TMainForm(TWOCApp& app, TOptions options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The action dispatcher: false for numbers without a case. Never raises.
    bool DispatchAction(int32_t action, const QStringList& arguments);
    QString CurrentLocation() const;
    // The end of an image import (action 43, or the import page when it imports by itself):
    // after the first import of the run the product tour may follow.
    void ImageImportFinished();
    // The status line: the hint of the hovered menu item; hidden while there is none.
    void ShowApplicationHint(const QString& hint);

    TECPanel* MainFrame = nullptr;
    TECPanel* ButtonPanel = nullptr;
    IXNFViewer* XNFNavigation = nullptr;
    TECLabel* StatusLine = nullptr;

    // State the tests read.
    bool PendingImport() const { return m_pendingImport; }
    bool NavigationFrozen() const { return m_navigationFrozen; }
    bool NavigationLocked() const { return m_navigationLocked; }
    int ButtonPanelState() const { return m_buttonPanelState; }
    bool SlideRunning() const { return m_slideRunning; }
    bool UploadRunning() const { return m_uploadRunning; }
    const QString& CurrentPageFile() const { return m_currentPageFile; }
    QWidget* Page(const QByteArray& className) const;
    TProgressArbiter& Progress() { return *m_progress; }
    TMainFormHost& Host() { return *m_host; }
    int32_t WizardVersion() const { return m_wizardVersion; }
    bool FirstImport() const { return m_firstImport; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TNavigationFreeze;
    bool HandleMessage(TWOCMessage& message);
    void AnswerUpdateSelection(TWOCMessage& message);
    void AnswerUpdateNotice(TWOCMessage& message);
    void ShowPaymentPage(const TWOCMessage& message);
    bool RunAction(int32_t action, const QStringList& arguments, bool& ended);
    void MarkLocation();
    void LockNavigation(bool lock);
    void ReleaseLeftPhotobookPage();
    void NotAvailable(const QByteArray& className, int32_t action);

    QWidget* ShowNamedPage(const QByteArray& className, int32_t entryMode, bool checkLeave = true);
    int ShowNamedFrame(const QByteArray& className, int layoutMode, bool sizeable = false);
    int ShowNamedDialog(const QByteArray& className, QObject* subject, const QStringList& arguments);
    QDialog* MakeDialogForm();

    void ShowBrowsePage(const QStringList& arguments);
    void ShowProduct(int32_t action, const QStringList& arguments);
    void OpenPhotobook(const QStringList& arguments);
    void OpenDocument(int32_t action, const QStringList& arguments);
    void ShowHelp(const QStringList& arguments);
    // The help context of the open modal dialog, else of the current page; -1 when none.
    int CurrentHelpContext() const;
    bool ShowOrderMain(const QStringList& arguments);
    void ShowOrderOverview(const QStringList& arguments);
    void StartImageImport();
    void RunPhotobookWizard(const QStringList& arguments);
    bool SlideButtonPanel(const QStringList& arguments);
    void SlideFinished();
    void InhouseProduction();
    void ShowCartNotice();
    // Steps of RunAction that take more than a line or two.
    // "Open" shows the frame in a dialog, "Close" closes the dialog that holds it.
    void OpenOrCloseFrame(const QString& how, const QByteArray& frameClass, const QString& frameName);
    void ShowPicturePreview(int32_t action, const QString& file);
    void ShowAutoSaveDialog();
    void LoadCartFile(const QString& fileName);
    // The image rotation or prints wizard for the live object the arguments name; false when the
    // action's arguments are wrong (the action then ends).
    bool ShowWizardOf(int32_t action, const QStringList& args);
    int ShowMessage(const QString& text, uint8_t kind, int32_t width = 0, int32_t height = 0);

    void RegisterShellClasses();
    void PlaceStatusLine();
    void OnUploadProgress(int code);
    void LockForProgress();
    void UnlockForProgress();

    TWOCApp& m_app;
    std::unique_ptr<TMainFormHost> m_host;
    std::unique_ptr<TProgressArbiter> m_progress;
    // What the running progress disabled (this window or modal dialogs); its end enables them.
    QList<QPointer<QWidget>> m_progressLocked;
    QTimer* m_progressTimer = nullptr;
    std::map<QByteArray, QPointer<QWidget>> m_pages;
    QPointer<QDialog> m_helpDialog;
    QPointer<QDialog> m_previewDialog;
    QPointer<QDialog> m_paymentDialog;
    QPointer<QDialog> m_forgotPwdDialog;
    QPointer<QDialog> m_userDataDialog;
    std::unique_ptr<TControlMoveAnimator> m_animator;
    QString m_currentPageFile;
    bool m_pendingImport = false;
    bool m_navigationFrozen = false;
    bool m_navigationLocked = false;
    bool m_slideRunning = false;
    int m_buttonPanelState = 1;
    bool m_uploadRunning = false;
    bool m_autoSaveOpen = false;
    int32_t m_action = 0; // the action being dispatched, for the log
    int32_t m_wizardVersion = 3;
    bool m_firstImport = true;
    bool m_paintRateProbe = false;
};

} // namespace woc
