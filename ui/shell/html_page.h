#pragma once
// The page that shows an HTML file in the main window (action 2 with a file that is no XNF
// page): the document's title above it, its texts expanded with the application's text tags,
// its pictures read from the file system, and its links run as action texts (web addresses go
// to the shell, which opens only web and mail addresses). Main thread.

#include "controls/base/ec_html.h"
#include "ui/shell/page_services.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace woc {

class TECLabel;
class TECPanel;

// The help context of the HTML page action 2 shows next (process-wide).
void SetHtmlHelpContext(int context);
int HtmlHelpContext();
// The XNF file the XNF page shows when it is entered next (process-wide, set by action 2).
void SetXNFPageFile(const QString& fileName);
QString XNFPageFile();

// The page's viewer: pictures by their names (placeholders expanded), relative ones beside the
// document.
class TFrameBrowserViewer : public TECHtmlViewer {
    Q_OBJECT

public:
    explicit TFrameBrowserViewer(QWidget* parent = nullptr);
    QString DocumentFolder;

protected:
    QVariant LoadPageResource(int type, const QUrl& name) override;
};

class TFrameBrowser : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 16;

    explicit TFrameBrowser(TPageServices services, QWidget* parent = nullptr);

    // Loads the file (placeholders expanded); a missing file leaves the viewer empty.
    void ShowFile(const QByteArray& fileName);
    int HelpContext() const { return m_helpContext; }

    TECPanel* FramePanel = nullptr;
    TECPanel* BackPanel = nullptr;
    TECPanel* BackgroundBrowserPanel = nullptr;
    TECLabel* TitleLabel = nullptr;
    TFrameBrowserViewer* Browser = nullptr;

private:
    TPageServices m_services;
    int m_helpContext = kHelpContext;
};

} // namespace woc
