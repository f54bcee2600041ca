#include "app/core/xnf_viewer_port.h"

#include "foundation/ui/url_opener.h"

#include <QTextBrowser>
#include <QUrl>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace woc {

namespace {

TXNFViewerMaker& Maker()
{
    static TXNFViewerMaker maker;
    return maker;
}

class TPlainXNFViewer : public QWidget, public IXNFViewer {
public:
    explicit TPlainXNFViewer(QWidget* parent) : QWidget(parent), m_html(new QTextBrowser(this))
    {
        // The form geometry keeps the browser filling the viewer.
        m_html->setProperty("Align", QStringLiteral("alClient"));
        // Links are the page's actions, never addresses the browser follows itself.
        m_html->setOpenLinks(false);
        connect(m_html, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            if (m_navigate)
                // The action text as the page wrote it, braces and backslashes undecoded.
                m_navigate(LinkAsWritten(url).toUtf8());
        });
    }

    QWidget* Widget() override { return this; }
    void SetXNFFile(const QString& path) override
    {
        m_file = path;
        m_html->clear();
    }
    QString XNFFile() const override { return m_file; }
    QTextBrowser* GetHtmlViewer() override { return m_html; }
    void SetHtmlStyle(const QString& style) override { m_html->setProperty("Style", style); }
    void SetNavigateHandler(TNavigateHandler handler) override { m_navigate = std::move(handler); }
    void SetTextHook(TTextHook hook) override { m_hook = std::move(hook); }

private:
    QTextBrowser* m_html;
    QString m_file;
    TNavigateHandler m_navigate;
    TTextHook m_hook;
};

} // namespace

void SetXNFViewerMaker(TXNFViewerMaker maker)
{
    Maker() = std::move(maker);
}

IXNFViewer* MakeXNFViewer(QWidget* parent)
{
    if (Maker())
        return Maker()(parent);
    return new TPlainXNFViewer(parent);
}

} // namespace woc
