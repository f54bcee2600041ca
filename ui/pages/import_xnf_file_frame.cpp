#include "ui/pages/import_xnf_file_frame.h"

#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "controls/xnf/xnf_format.h"
#include "controls/xnf/xnf_page.h"
#include "controls/xnf/xnf_viewer.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "ui/shell/html_page.h"
#include "ui/shell/shell_styles.h"

#include <QScrollBar>
#include <QTextBrowser>

namespace woc {

namespace {

// The viewer's HTML view when the page it shows is one. Asking the viewer for its HTML view
// makes one and lays it over the page's own controls, so a page of controls stays without.
QTextBrowser* ShownHtmlView(IXNFViewer& viewer)
{
    QWidget* widget = viewer.Widget();
    if (widget == nullptr)
        return nullptr;
    if (auto* self = qobject_cast<QTextBrowser*>(widget))
        return self;
    auto* html = widget->findChild<QTextBrowser*>(QString(), Qt::FindDirectChildrenOnly);
    return html != nullptr && !html->isHidden() ? html : nullptr;
}

} // namespace

TImportXNFFileFrame::TImportXNFFileFrame(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("ImportXNFFileFrame"));
    MarkAsFrame(this, QStringLiteral("TImportXNFFileFrame"));
    resize(640, 480);
    TFormBuildGuard building(this);

    FramePanel = MakeFramePanel(this);

    BackgroundPanel = new TECPanel(FramePanel);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    BackgroundPanel->SetStyle(PickStyle("panel", "AppBgCenterFrame", "PopupFrame"));
    SetBounds(BackgroundPanel, rect());
    SetAlign(BackgroundPanel, alClient);

    TitlePanel = new TECPanel(BackgroundPanel);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    TitlePanel->SetStyle(PickStyle("panel", "Title", "PopupFrameTitle"));
    SetBounds(TitlePanel, QRect(0, 0, width(), 36));
    SetAlign(TitlePanel, alTop);
    TitleLabel = new TECLabel(TitlePanel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->SetStyle(PickStyle("label", "Title", "PageTitle"));
    SetBounds(TitleLabel, QRect(10, 4, width() - 20, 28));
    SetAnchors(TitleLabel, akLeft | akTop | akRight);

    XNFViewer = MakeXNFViewer(BackgroundPanel);
    QWidget* viewer = XNFViewer->Widget();
    viewer->setObjectName(QStringLiteral("XNFViewer"));
    if (auto* frame = qobject_cast<QFrame*>(viewer))
        frame->setFrameShape(QFrame::NoFrame);
    SetBounds(viewer, QRect(0, 36, width(), height() - 36));
    SetAlign(viewer, alClient);
    // The page's elements run their action texts; its texts pass the application's text tags.
    XNFViewer->SetNavigateHandler([this](const QByteArray& actionText) {
        if (TWOCApp* app = m_services.App())
            app->ExecuteActionTextA(actionText);
    });
    XNFViewer->SetTextHook([this](const QByteArray& text) {
        const TWOCApp* app = m_services.App();
        return app ? app->ExpandViewerText(text) : text;
    });
    hide();
}

bool TImportXNFFileFrame::event(QEvent* event)
{
    if (AsWOCMessage(event, kPageRefreshMessage) != nullptr) {
        Enter();
        return true;
    }
    if (AsWOCMessage(event, kReloadNavigationMessage) != nullptr) {
        Reload();
        return true;
    }
    return QWidget::event(event);
}

void TImportXNFFileFrame::Reload()
{
    // The page shown was laid out with the texts of its time: its prices ("from 0.19 per print")
    // were not known yet while the start page was made before the order protocol. Read again,
    // its texts pass the tags with what is known now.
    auto* pages = dynamic_cast<TXNFViewer*>(XNFViewer);
    const TXNFPage* shown = pages ? pages->ShownPage() : nullptr;
    if (shown && !shown->FileName().isEmpty() && SameXNFPage(shown->FileName(), XNFPageFile()))
        pages->ReloadPage();
    Enter();
}

void TImportXNFFileFrame::Enter()
{
    XNFViewer->SetXNFFile(XNFPageFile());
    QString title;
    QByteArray titleStyle;
    QTextBrowser* html = nullptr;
    if (auto* pages = dynamic_cast<TXNFViewer*>(XNFViewer)) {
        // The page viewer knows its page. Its HTML viewer is made on first request and laid over
        // the page, so it is never asked for here: an HTML page brings its own browser.
        title = pages->Title();
        titleStyle = WideToUtf8(pages->TitleStyle());
        m_helpContext = pages->HelpID();
        if (TXNFPage* page = pages->ShownPage(); page && page->IsHtmlPage())
            html = page->PagePanel()->findChild<QTextBrowser*>();
        if (title.isEmpty() && html)
            title = html->documentTitle();
    } else {
        // The loaded page's title, title style and help id, as the viewer reports them; an
        // untitled page leaves the title empty.
        QWidget* viewer = XNFViewer->Widget();
        title = viewer->property("PageTitle").toString();
        html = ShownHtmlView(*XNFViewer);
        if (title.isEmpty() && !viewer->property("PageTitle").isValid() && html)
            title = html->documentTitle();
        titleStyle = viewer->property("PageTitleStyle").toByteArray();
        m_helpContext = viewer->property("PageHelpId").toInt();
    }
    setProperty("HelpContext", m_helpContext); // what F1 on this page shows
    TitleLabel->SetWideCaption(title);
    if (!titleStyle.isEmpty()) {
        TitlePanel->SetStyle(PickStyle("panel", titleStyle, TitlePanel->Style()));
        TitleLabel->SetStyle(PickStyle("label", titleStyle, TitleLabel->Style()));
    }
    if (html) {
        html->verticalScrollBar()->setValue(0);
        html->horizontalScrollBar()->setValue(0);
    }
}

} // namespace woc
