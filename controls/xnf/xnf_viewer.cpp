/*
 * Shows page files in a scroll area that keeps up to two built pages, at most one of them shown,
 * and turns clicks on their controls into calls on the host's handlers. Loading looks for the page
 * in the two slots and builds it in the slot not shown when neither has it; layout, navigation
 * marks and fitting the container follow in that order. A resize repeats the layout and the fit.
 * The product buttons share one overlay, which moves between their panels and has to be back on
 * the viewer before a page is destroyed. The maker at the end wires new viewers to the application
 * through callbacks.
 */
#include "controls/xnf/xnf_viewer.h"

#include "app/core/html_layout_guard.h"
#include "app/core/woc_app.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

namespace woc {

namespace {

// Re-enables a control after its navigation handler, also when the handler raises, unless the
// handler took the control away.
class TReEnable {
public:
    explicit TReEnable(QWidget* control) : m_control(control) {}
    ~TReEnable()
    {
        if (m_control)
            m_control->setEnabled(true);
    }
    TReEnable(const TReEnable&) = delete;
    TReEnable& operator=(const TReEnable&) = delete;

private:
    // Turns null by itself when the handler destroys the control, so the destructor does not touch
    // a dead widget.
    QPointer<QWidget> m_control;
};

// Whether the link was shown in HTML fetched from a remote address.
bool IsRemoteHtml(const QObject* sender)
{
    // A sender of another class, or none, gives null from the cast and counts as local.
    const auto* html = qobject_cast<const TXNFHTMLViewer*>(sender);
    return html != nullptr && !html->InternalUse();
}

} // namespace

TXNFViewer::TXNFViewer(QWidget* parent) : QScrollArea(parent), m_container(new QWidget), m_overlay(nullptr)
{
    setFrameShape(QFrame::NoFrame);
    // The container keeps the size FitContainer gives it; a resizable widget would be stretched to
    // the viewport by the scroll area.
    setWidgetResizable(false);
    m_container->setObjectName(QStringLiteral("XNFPageContainer"));
    // The scroll area takes ownership of the container here, so the destructor has no need to
    // delete it.
    setWidget(m_container);
    m_overlay = new TECXNFOverlay(this);
    m_overlay->setObjectName(QStringLiteral("XNFOverlay"));
    m_overlay->HtmlViewer()->OnLinkClick = [this](QObject* sender, const QUrl& link) { LinkClick(sender, link); };
    // The signal comes after the bar has worked out a slider position but before its value
    // changes, which is what lets ScrollActionTriggered put in its own target.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ScrollActionTriggered(action); });
}

TXNFViewer::~TXNFViewer()
{
    // The overlay may be a child of a product panel, so it is taken back before the pages go. The
    // pages go here rather than with the members, while the viewer they point to is still whole.
    ParkOverlay();
    for (std::unique_ptr<TXNFPage>& page : m_slots)
        page.reset();
}

// ---- Pages -----------------------------------------------------------------------------------

TXNFPage* TXNFViewer::ShownPage() const
{
    return m_shown >= 0 ? m_slots[m_shown].get() : nullptr;
}

void TXNFViewer::SetXNFFile(const QString& path)
{
    try {
        LoadXNFFile(path);
    } catch (...) {
        ReportHandlerException("TXNFViewer.SetXNFFile");
    }
}

void TXNFViewer::LoadXNFFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // The key, not the raw path, is compared with the slots and also handed to a new page, so
    // later comparisons use the same form.
    const QString key = XNFPageKey(path);
    TXNFPage* shown = ShownPage();
    // Asking for the page already shown skips the slot choice and the scroll to the top, but still
    // lays it out, marks it and fits the container.
    if (!shown || !SameXNFPage(shown->FileName(), key)) {
        int slot = -1;
        // A slot whose name ReloadPage cleared is passed over, so the outdated build is not shown
        // again.
        for (int i = 0; i < 2; ++i)
            if (m_slots[i] && !m_slots[i]->FileName().isEmpty() && SameXNFPage(m_slots[i]->FileName(), key))
                slot = i;
        if (slot < 0) {
            // The slot not shown is the one rebuilt: slot 0 when m_shown is -1 or 1, slot 1 when
            // it is 0.
            slot = m_shown == 0 ? 1 : 0;
            ParkOverlay();
            m_slots[slot].reset();
            m_slots[slot] = std::make_unique<TXNFPage>(this, key);
        }
        const int previous = m_shown;
        m_shown = slot;
        m_title = m_slots[slot]->Title();
        m_titleStyle = m_slots[slot]->TitleStyle();
        m_slots[slot]->Show();
        if (previous >= 0 && previous != slot && m_slots[previous])
            m_slots[previous]->Hide();
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    // The HTML viewer lies over the page, so loading a page removes it. The QPointer turns null,
    // and GetHtmlViewer makes a new one when next asked.
    delete m_htmlViewer;
    if (TXNFPage* page = ShownPage())
        page->Layout();
    // A navigation bar loaded after the lock or the location was set shows them at once.
    if (m_navigationLocked || !m_currentAction.isEmpty())
        ApplyNavigationMarks();
    FitContainer();
}

QString TXNFViewer::XNFFile() const
{
    const TXNFPage* page = ShownPage();
    return page ? page->FileName() : QString();
}

int TXNFViewer::HelpID() const
{
    const TXNFPage* page = ShownPage();
    return page ? page->HelpID() : 0;
}

// Builds the same file again in the other slot and switches only when that has succeeded, so the
// old page stays up if the build raises. Whatever page the other slot held is lost. The old build
// stays hidden in its slot, without a name, until the slot is needed.
void TXNFViewer::ReloadPage()
{
    TXNFPage* shown = ShownPage();
    if (!shown)
        return;
    const int other = m_shown == 0 ? 1 : 0;
    ParkOverlay();
    m_slots[other].reset();
    m_slots[other] = std::make_unique<TXNFPage>(this, shown->FileName());
    m_shown = other;
    m_slots[other]->Show();
    shown->Hide();
    shown->ClearFileName();
    FitContainer();
}

void TXNFViewer::FitContainer()
{
    const TXNFPage* page = ShownPage();
    // A page without scroll bars is cut at the viewer's edge rather than scrolled.
    const Qt::ScrollBarPolicy policy = page && page->NoScrollbars() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    // Set for each page anew, so the hidden scroll bars of a navigation bar do not carry over to
    // the next page.
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    if (page)
        m_container->resize(page->PagePanel()->size());
    else
        m_container->resize(0, 0);
}

void TXNFViewer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Exceptions must not pass through Qt's event delivery, so a failed layout is reported here.
    try {
        if (TXNFPage* page = ShownPage())
            page->Layout();
        FitContainer();
    } catch (...) {
        ReportHandlerException("TXNFViewer.Resize");
    }
}

void TXNFViewer::SetCurrentAction(const QString& action)
{
    // Asked on every idle pass: the same location marks nothing again.
    if (action == m_currentAction)
        return;
    // While locked the mark waits: the buttons show the lock, not a location.
    m_currentAction = action;
    if (!m_navigationLocked)
        if (TXNFPage* page = ShownPage())
            page->SetCurrentAction(action);
}

void TXNFViewer::SetButtonsEnabled(bool enabled)
{
    m_navigationLocked = !enabled;
    ApplyNavigationMarks();
}

void TXNFViewer::ApplyNavigationMarks()
{
    TXNFPage* page = ShownPage();
    if (!page)
        return;
    if (m_navigationLocked) {
        page->LockNavigation();
    } else {
        // Unlocking first and marking second brings up the action that was set while the lock
        // held.
        page->UnlockNavigation();
        page->SetCurrentAction(m_currentAction);
    }
}

QByteArray TXNFViewer::ReplaceFields(const QByteArray& text) const
{
    return OnReplaceFields ? OnReplaceFields(text) : text;
}

QString TXNFViewer::NormalizeProgramLocator(const QString& text) const
{
    return OnNormalizeProgramLocator ? OnNormalizeProgramLocator(text) : text;
}

bool TXNFViewer::CheckProduct(const QString& productId) const
{
    // Until the catalogue is loaded each product counts as unavailable, the name not_a_product
    // included. After that this name passes in any letter case without a lookup.
    if (!OnProductsLoaded || !OnProductsLoaded())
        return false;
    if (productId.compare(QLatin1String("not_a_product"), Qt::CaseInsensitive) == 0)
        return true;
    return OnCheckProductAvailability && OnCheckProductAvailability(productId);
}

TXNFPage::TRadioMatrix TXNFViewer::GetRadioMatrix() const
{
    const TXNFPage* page = ShownPage();
    // The caller gets a copy. Its pointers turn null when the page's buttons are destroyed, so
    // they need a test before use.
    return page ? page->RadioMatrix() : TXNFPage::TRadioMatrix();
}

// ---- The HTML viewer ----------------------------------------------------------------------------

QTextBrowser* TXNFViewer::GetHtmlViewer()
{
    // Made on first use and deleted by the next LoadXNFFile that gets a path, so a caller must not
    // keep the pointer over a page load.
    if (!m_htmlViewer) {
        m_htmlViewer = new TECXNFHtmlViewer(this);
        m_htmlViewer->setObjectName(QStringLiteral("XNFHtmlViewer"));
        m_htmlViewer->OnLinkClick = [this](QObject* sender, const QUrl& link) { LinkClick(sender, link); };
        ApplyHtmlStyle(m_htmlViewer);
        SetAlign(m_htmlViewer, alClient);
        m_htmlViewer->setGeometry(rect());
        m_htmlViewer->show();
        m_htmlViewer->raise();
    }
    return m_htmlViewer;
}

void TXNFViewer::SetHtmlStyle(const QString& style)
{
    m_htmlStyle = WideToUtf8(style);
    if (m_htmlViewer)
        ApplyHtmlStyle(m_htmlViewer);
    // The overlay's own card style, where the design has one, is put over this when it shows.
    ApplyHtmlStyle(m_overlay->HtmlViewer());
}

void TXNFViewer::ApplyHtmlStyle(TECHtmlViewer* viewer) const
{
    // An empty style means that none was set, and the viewer keeps what it has.
    if (!m_htmlStyle.isEmpty())
        viewer->SetStyle(m_htmlStyle);
}

void TXNFViewer::SetNavigateHandler(TNavigateHandler handler)
{
    // An empty handler has to clear the event: wrapped in the lambda it would look set to the
    // click methods and fail when called.
    if (!handler) {
        OnNavigateClick = nullptr;
        return;
    }
    OnNavigateClick = [handler = std::move(handler)](QObject*, const QByteArray& command) { handler(command); };
}

void TXNFViewer::SetTextHook(TTextHook hook)
{
    OnReplaceFields = std::move(hook);
}

// ---- Clicks ------------------------------------------------------------------------------------

void TXNFViewer::NavigateClick(QObject* sender)
{
    auto* control = qobject_cast<QWidget*>(sender);
    // Read before the handler runs, because the handler may load another page and destroy the
    // control.
    const QByteArray action = XNFActionOf(sender);
    // A second click while the action runs must not start it again.
    if (control)
        control->setEnabled(false);
    const TReEnable enable(control);
    if (OnNavigateClick)
        OnNavigateClick(sender, action);
}

void TXNFViewer::ShellClick(QObject* sender)
{
    OpenUrlWithShell(Utf8ToWide(XNFActionOf(sender)));
}

void TXNFViewer::OverlayClick(QObject* sender)
{
    // The overlay is placed inside the product panel that holds the button, so a button with
    // another parent opens nothing.
    auto* button = qobject_cast<TECXNFButton*>(sender);
    auto* panel = button ? qobject_cast<TECXNFProductPanel*>(button->parentWidget()) : nullptr;
    if (!panel)
        return;
    if (m_overlay->parentWidget() != panel)
        m_overlay->setParent(panel);
    // A second click on the button that opened the overlay closes it.
    if (m_overlayOwner == button) {
        m_overlay->hide();
        m_overlayOwner = nullptr;
        return;
    }
    // The hint position is relative to the product panel, by now the overlay's parent. Negative
    // sizes count as 0.
    SetBounds(m_overlay, QRect(button->HintLeft, button->HintTop, std::max(button->HintWidth, 0),
                               std::max(button->HintHeight, 0)));
    m_overlay->UseDesignStyles();
    m_overlay->HtmlViewer()->setHtml(HtmlForTextLayout(button->HintText));
    m_overlay->show();
    m_overlay->raise();
    m_overlay->setFocus();
    m_overlayOwner = button;
}

void TXNFViewer::FocusClick(QObject* sender)
{
    auto* control = qobject_cast<QWidget*>(sender);
    if (control && !IsWindowedControl(control))
        control = control->parentWidget();
    // Only a control smaller than the viewer in both directions takes the focus: in a viewer of
    // 800 by 600 a panel of 300 by 200 does, one of 800 by 100 does not.
    if (control && control->width() < width() && control->height() < height())
        control->setFocus();
}

void TXNFViewer::RadioClick(QObject* sender)
{
    auto* radio = qobject_cast<TECXNFRadioButton*>(sender);
    TXNFPage* page = ShownPage();
    if (!radio || !page)
        return;
    const auto it = page->RadioMatrix().find(radio->GroupID);
    if (it == page->RadioMatrix().end())
        return;
    // The buttons are grouped by the page, so a click never clears the clicked one.
    radio->setChecked(true);
    for (const QPointer<TECXNFRadioButton>& other : it->second)
        if (other && other != radio)
            other->setChecked(false);
    if (!RestoreStoredParams)
        return;
    // Choices are stored by page file, group and position in the group: with the second of three
    // clicked, positions 0, 1 and 2 get 0, 1 and 0. A destroyed button is skipped without moving
    // the positions of the others.
    for (size_t i = 0; i < it->second.size(); ++i)
        if (const TECXNFRadioButton* member = it->second[i])
            m_params.SetChecked(page->FileName(), radio->GroupID, member->isChecked() ? 1 : 0, static_cast<int32_t>(i));
}

void TXNFViewer::LinkClick(QObject* sender, const QUrl& link)
{
    const QString text = LinkAsWritten(link);
    // The order of the tests matters: web and mail addresses go to the desktop from any sender, a
    // remote page stops at the next test, and only what is left reaches the host.
    if (IsXNFShellLink(text)) {
        OpenUrlWithShell(text);
        return;
    }
    if (IsRemoteHtml(sender)) {
        LogMessage("A link of a remote page asked for a program action; it was ignored: " + WideToUtf8(text.left(200)));
        return;
    }
    // The host gets the viewer as sender, not the HTML control, whereas NavigateClick passes the
    // clicked control.
    if (OnNavigateClick)
        OnNavigateClick(this, WideToUtf8(text));
}

void TXNFViewer::XNFClickReported(QObject* control)
{
    // The owner is kept when the reported control is the owner itself, so an OverlayClick that
    // follows for it leaves the overlay closed instead of opening it again.
    m_overlay->hide();
    if (control != m_overlayOwner)
        m_overlayOwner = nullptr;
}

void TXNFViewer::ParkOverlay()
{
    // The overlay belongs to the viewer; a page going away must not take it along.
    if (m_overlay && m_overlay->parentWidget() != this) {
        m_overlay->hide();
        m_overlay->setParent(this);
    }
    // Forgotten even when the overlay was not moved, so the next click on a product button opens
    // it.
    m_overlayOwner = nullptr;
}

// ---- Scrolling ---------------------------------------------------------------------------------

void TXNFViewer::wheelEvent(QWheelEvent* event)
{
    // The bar limits the value to its range. The event is accepted at the ends too, so a parent
    // does not scroll in the viewer's place.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + XNFWheelStep(event->angleDelta().y()));
    event->accept();
}

void TXNFViewer::ScrollActionTriggered(int action)
{
    QScrollBar* bar = verticalScrollBar();
    const int position = bar->value();
    int target = position;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        target = position + 30;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        target = position - 30;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        // A page step keeps 30 pixels of the last view in sight: at position 100 in a viewer 600
        // high the target is 670.
        target = position + height() - 30;
        break;
    case QAbstractSlider::SliderPageStepSub:
        target = position - height() + 30;
        break;
    case QAbstractSlider::SliderToMinimum:
        target = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        // The end of the range, not the viewer's height: a long page scrolls to its bottom.
        target = bar->maximum();
        break;
    default:
        // Other actions, such as dragging the slider, keep the bar's own behaviour and leave the
        // focus alone.
        return;
    }
    // Replaces the position the bar worked out; the bar takes it as its value once the signal
    // returns. A step up from 10 gives -20, which the clamp makes 0.
    bar->setSliderPosition(std::clamp(target, bar->minimum(), bar->maximum()));
    setFocus();
}

// ---- The program's page viewers -----------------------------------------------------------------

void InstallXNFViewerMaker(TWOCApp* app)
{
    if (!app) {
        SetXNFViewerMaker({});
        return;
    }
    // The callbacks hold the plain application pointer, so the application must outlive the
    // viewers made here; removing the maker does not unbind them. OnNavigateClick stays unset for
    // the host to give through SetNavigateHandler.
    SetXNFViewerMaker([app](QWidget* parent) -> IXNFViewer* {
        auto* viewer = new TXNFViewer(parent);
        viewer->OnProductsLoaded = [app] { return app->IsCatalogueLoaded(); };
        viewer->OnCheckProductAvailability = [app](const QString& id) { return app->IsKnownProduct(id); };
        viewer->OnNormalizeProgramLocator = [app](const QString& text) { return app->NormalizeActionText(text); };
        viewer->OnReplaceFields = [app](const QByteArray& text) { return app->ExpandViewerText(text); };
        return viewer;
    });
}

} // namespace woc
