/*
 * Shows a local HTML file as a page with its title above it. ShowFile reads the file, runs its
 * text through the application's text tags and hands it to the viewer, which comes back through
 * LoadPageResource for the pictures. The help context and the XNF file name are process-wide slots
 * that outlive the pages. The help context has to be set before ShowFile, which copies it.
 */
#include "ui/shell/html_page.h"

#include "app/core/html_layout_guard.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"
#include "ui/shell/shell_styles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextDocument>

namespace woc {

namespace {

int& HelpContextSlot()
{
    static int context = 0;
    return context;
}

QString ExpandedPath(const QString& name)
{
    // Macros are expanded first, so backslashes that come out of a macro are turned too:
    // "help\a.htm" ends as "help/a.htm".
    QString path = ExpandPathMacros(name);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString& XNFFileSlot()
{
    static QString file;
    return file;
}

} // namespace

void SetXNFPageFile(const QString& fileName)
{
    XNFFileSlot() = fileName;
}

QString XNFPageFile()
{
    return XNFFileSlot();
}

void SetHtmlHelpContext(int context)
{
    HelpContextSlot() = context;
}

int HtmlHelpContext()
{
    return HelpContextSlot();
}

TFrameBrowserViewer::TFrameBrowserViewer(QWidget* parent) : TECHtmlViewer(parent) {}

QVariant TFrameBrowserViewer::LoadPageResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return TECHtmlViewer::LoadPageResource(type, name);
    // A name that is no file URL is taken as a file name just as it is written.
    QString path = ExpandedPath(name.isLocalFile() ? name.toLocalFile() : name.toString());
    // With the folder "/data/help", "img/a.png" becomes "/data/help/img/a.png". An absolute name
    // stays as it is.
    if (QFileInfo(path).isRelative() && !DocumentFolder.isEmpty())
        path = QDir(DocumentFolder).filePath(path);
    const QByteArray data = ReadPageResourceFile(path);
    if (data.isEmpty())
        return QVariant();
    return QImage::fromData(data);
}

TFrameBrowser::TFrameBrowser(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameBrowser"));
    MarkAsFrame(this, QStringLiteral("TFrameBrowser"));
    resize(640, 480);
    TFormBuildGuard building(this);

    FramePanel = MakeFramePanel(this);

    BackPanel = new TECPanel(FramePanel);
    BackPanel->setObjectName(QStringLiteral("BackPanel"));
    BackPanel->SetStyle(PickStyle("panel", "AppBgCenterFrame", "PopupFrame"));
    SetBounds(BackPanel, rect().adjusted(0, 0, 0, 0));
    SetAlign(BackPanel, alClient);

    BackgroundBrowserPanel = new TECPanel(BackPanel);
    BackgroundBrowserPanel->setObjectName(QStringLiteral("BackgroundBrowserPanel"));
    BackgroundBrowserPanel->SetStyle(PickStyle("panel", "AppBgCenterFrame", "PopupFrame"));
    SetBounds(BackgroundBrowserPanel, rect());
    SetAlign(BackgroundBrowserPanel, alClient);

    TitleLabel = new TECLabel(BackgroundBrowserPanel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->SetStyle(PickStyle("label", "Title", "PageTitle"));
    TitleLabel->SetLabelCaption("Picture gift information");
    SetBounds(TitleLabel, QRect(0, 0, width(), 36));
    SetAlign(TitleLabel, alTop);

    Browser = new TFrameBrowserViewer(BackgroundBrowserPanel);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->SetStyle("Standard");
    Browser->setFrameShape(QFrame::NoFrame);
    // The viewer must not follow links itself, or a click would replace the page instead of
    // running the action text.
    Browser->setOpenLinks(false);
    SetBounds(Browser, QRect(0, 36, width(), height() - 36));
    SetAlign(Browser, alClient);
    // A link is an action text; web addresses among them go to the shell's checked opener.
    Browser->OnLinkClick = [this](QObject*, const QUrl& link) {
        if (TWOCApp* app = m_services.App())
            app->ExecuteActionText(LinkAsWritten(link));
    };
    // An explicitly hidden child stays hidden when its parent is shown, so the page waits until it
    // is entered.
    hide();
}

void TFrameBrowser::ShowFile(const QByteArray& fileName)
{
    // Copied now: a later SetHtmlHelpContext counts for the next file, not for the page already on
    // show.
    m_helpContext = HtmlHelpContext();
    setProperty("HelpContext", m_helpContext); // what F1 on this page shows
    const QString path = ExpandedPath(Utf8ToWide(fileName));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogMessage(QByteArray("HTML page not found: ") + path.toUtf8());
        // The document and title of the file shown before must not stay under the name of one that
        // could not be read.
        Browser->clear();
        TitleLabel->SetWideCaption(QString());
        return;
    }
    QByteArray text = file.readAll();
    if (const TWOCApp* app = m_services.App())
        text = app->ExpandViewerText(text);
    // Set before setHtml, because laying out the document can already ask for pictures relative to
    // this folder.
    Browser->DocumentFolder = QFileInfo(path).absolutePath();
    Browser->setHtml(HtmlForTextLayout(Utf8ToWide(text)));
    // The title comes from the document just set, so this has to follow setHtml. A document
    // without a title empties the label.
    TitleLabel->SetWideCaption(Browser->documentTitle());
}

} // namespace woc
