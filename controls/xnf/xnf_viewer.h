#pragma once
// The viewer of XNF pages: a frameless scroll box with two page slots, so that going back and
// forth between two pages builds each once. Clicks on page elements become named actions for
// the host (OnNavigateClick); web and mail addresses go to the desktop through the URL opener
// (http, https, mailto only); product buttons open the product information overlay; the
// navigation button of the current action is shown pressed; radio choices are kept per page
// file.
//
// Links of HTML that came from a remote address (an "html" element's fetched page) reach only
// the URL opener, never the host's actions: such a page is not the lab's data and must not drive
// the program.
//
// It implements the program's page-viewer interface; InstallXNFViewerMaker makes every page
// viewer of the program one of these. Main thread.

#include "app/core/xnf_viewer_port.h"
#include "controls/xnf/xnf_controls.h"
#include "controls/xnf/xnf_page.h"

#include <QPointer>
#include <QScrollArea>

#include <array>
#include <functional>
#include <memory>

namespace woc {

class TWOCApp;

class TXNFViewer : public QScrollArea, public IXNFViewer, public INavigationMarks, public IXNFClickSink {
    Q_OBJECT

public:
    using TReplaceFieldsEvent = std::function<QByteArray(const QByteArray& text)>;
    using TNormalizePLEvent = std::function<QString(const QString& programLocation)>;
    using TCheckProductAvailabilityEvent = std::function<bool(const QString& productId)>;
    using TProductsLoadedEvent = std::function<bool()>;
    using TNavigateClickEvent = std::function<void(QObject* sender, const QByteArray& command)>;

    explicit TXNFViewer(QWidget* parent = nullptr);
    ~TXNFViewer() override;

    TReplaceFieldsEvent OnReplaceFields;
    TNormalizePLEvent OnNormalizeProgramLocator;
    TCheckProductAvailabilityEvent OnCheckProductAvailability;
    TProductsLoadedEvent OnProductsLoaded;
    TNavigateClickEvent OnNavigateClick;
    bool RestoreStoredParams = false;

    // ---- The page-viewer interface ----
    QWidget* Widget() override { return this; }
    // Shows the page file; nothing for an empty name. A page already in a slot is shown without
    // reloading. A page that cannot be built is reported through the dialog service and leaves
    // the viewer empty.
    void SetXNFFile(const QString& path) override;
    QString XNFFile() const override;
    QTextBrowser* GetHtmlViewer() override;
    void SetHtmlStyle(const QString& style) override;
    void SetNavigateHandler(TNavigateHandler handler) override;
    void SetTextHook(TTextHook hook) override;

    // As SetXNFFile, but a failure raises.
    void LoadXNFFile(const QString& path);
    int HelpID() const;
    QString Title() const { return m_title; }
    QString TitleStyle() const { return m_titleStyle; }
    void ReloadPage();
    // ---- Navigation marks (kept over page changes: a page shown later takes them) ----
    void SetCurrentAction(const QString& action) override;
    void SetButtonsEnabled(bool enabled) override;
    void LockNavigation() { SetButtonsEnabled(false); }
    void UnlockNavigation() { SetButtonsEnabled(true); }
    bool NavigationLocked() const { return m_navigationLocked; }
    const QString& CurrentAction() const { return m_currentAction; }
    QByteArray ReplaceFields(const QByteArray& text) const;
    QString NormalizeProgramLocator(const QString& text) const;
    bool CheckProduct(const QString& productId) const;
    TXNFPage::TRadioMatrix GetRadioMatrix() const;
    TParamsStore& ParamsStore() { return m_params; }
    // The page shown, or nullptr.
    TXNFPage* ShownPage() const;
    // The page panels live here (one per slot).
    QWidget* PageContainer() const { return m_container; }
    TECXNFOverlay* Overlay() const { return m_overlay; }

    // ---- Click handlers the page gives its controls ----
    void NavigateClick(QObject* sender);
    void ShellClick(QObject* sender);
    void OverlayClick(QObject* sender);
    void FocusClick(QObject* sender);
    void RadioClick(QObject* sender);
    // A link of HTML shown in `sender` (a page's HTML area, an HTML page, the overlay or the
    // viewer's HTML viewer).
    void LinkClick(QObject* sender, const QUrl& link);
    void XNFClickReported(QObject* control) override;

    // Sizes the page container to the shown page.
    void FitContainer();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ScrollActionTriggered(int action);
    void ApplyHtmlStyle(TECHtmlViewer* viewer) const;
    void ParkOverlay();
    void ApplyNavigationMarks();

    std::array<std::unique_ptr<TXNFPage>, 2> m_slots;
    int m_shown = -1;
    QWidget* m_container;
    QPointer<TECXNFHtmlViewer> m_htmlViewer;
    QByteArray m_htmlStyle;
    TParamsStore m_params;
    QString m_title, m_titleStyle;
    TECXNFOverlay* m_overlay;
    QPointer<TECXNFButton> m_overlayOwner;
    QString m_currentAction;
    bool m_navigationLocked = false;
};

// Makes every page viewer of the program (MakeXNFViewer) a TXNFViewer wired to the application:
// its actions, text tags, action normalisation and catalogue. An empty call (nullptr) removes
// the maker again.
void InstallXNFViewerMaker(TWOCApp* app);

} // namespace woc
