#pragma once
// The HTML controls: a styled text browser, a check box with a rich-text caption, and the HTML
// area of the XNF pages, which fetches its page and pictures in the background.
//
// The browser opens no link itself: a clicked link goes to OnLinkClick, and the owner decides.
// Remote pages are shown as rich text (no scripts run in a text browser); only https addresses
// are fetched; their pictures are handed to the viewer's document when the page is shown, so
// later image requests (re-layout, reload) never reach the display thread, which frees itself.
// Resources the page names but that were not fetched are not loaded (no local files either).
// Main thread only, except the display thread's downloads.

#include "controls/styles/control_styles.h"
#include "foundation/threads/woc_thread.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>

#include <functional>
#include <vector>

namespace woc {

class TXMLNode;

class TECHtmlViewer : public QTextBrowser {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)

public:
    explicit TECHtmlViewer(QWidget* parent = nullptr);

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    // The colour of the caption's links (the style's; invalid: the desktop's link colour).
    void SetLinkColor(const QColor& color);
    // The "html_viewer" style's font, background and link colour (hover and visited link
    // colours have no counterpart here).
    void ApplyStyle();

    // Called with the link's address when a link is clicked.
    std::function<void(QObject* sender, const QUrl& link)> OnLinkClick;

    // Every page reaches the text layout through the nesting guard (HtmlForTextLayout): the
    // pages set here and those the browser loads itself (an address, a link, back and forward).
    void setHtml(const QString& html);

protected:
    bool event(QEvent* event) override;
    // A page the browser loads by address is guarded; a viewer says where its resources come
    // from by overriding LoadPageResource instead.
    QVariant loadResource(int type, const QUrl& name) final;
    virtual QVariant LoadPageResource(int type, const QUrl& name);

private:
    QByteArray m_styleName;
};

enum THTMLVAlignment { vaTop, vaMiddle, vaBottom };

// The small form page of the HTML check box with the caption (a byte string) in place.
QString HtmlCheckBoxPage(const QByteArray& caption, THTMLVAlignment alignment);

// A check box beside a rich-text caption, the box aligned to the caption's top, middle or
// bottom. The page is built when the caption or the alignment is set.
class TECHtmlCheckBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked STORED false)

public:
    explicit TECHtmlCheckBox(QWidget* parent = nullptr);

    QByteArray Caption() const { return m_caption; }
    void SetCaption(const QByteArray& caption);
    // The "html_viewer" style of its caption: the font and the links' colour, as in the viewer.
    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    // The colour of the caption's links (the style's; invalid: the desktop's link colour).
    void SetLinkColor(const QColor& color);
    THTMLVAlignment CheckboxVAlign() const { return m_alignment; }
    void SetCheckboxVAlign(THTMLVAlignment alignment);
    // False, and setting does nothing, until the page is built.
    bool Checked() const;
    void SetChecked(bool checked);
    // The page last built (empty before).
    QString Page() const { return m_page; }

    // Called with the link's address when a link of the caption is clicked; the box opens no
    // link itself.
    std::function<void(QObject* sender, const QUrl& link)> OnHotSpotClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The whole box takes the click, its caption and the room around it too, as a check box's
    // text does: a caption of two lines beside a small box is what the customer aims at. Only a
    // link of the caption is a link.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildPage();
    void PlaceParts();

    void ApplyStyle();

    QByteArray m_caption = "HtmlCheckBox";
    QByteArray m_styleName;
    QColor m_linkColor;
    THTMLVAlignment m_alignment = vaTop;
    QString m_page;
    QCheckBox* m_box = nullptr;
    QLabel* m_label = nullptr;
    bool m_pressed = false; // a left press beside the box and its caption
};

enum THTMLScrollBars { hsbNone, hsbBoth, hsbVertical, hsbHorizontal };

// "None", "Both", "Vertical", "Horizontal" in any case; another text raises EWOCException
// "invalid scrollbar param: " + text.
THTMLScrollBars ParseHtmlScrollBars(const QString& text);

// Fetches one address into `data`; false on failure. Called in the display thread.
using THTMLDownloader = std::function<bool(const QString& url, QByteArray& data)>;
// The downloader of the display threads started from now on; an empty one restores the HTTP
// transport's.
void SetHTMLDownloader(THTMLDownloader downloader);

class THTMLDisplayThread;

class TXNFHTMLViewer : public TECHtmlViewer {
    Q_OBJECT

public:
    explicit TXNFHTMLViewer(QWidget* parent = nullptr);
    // Stops a running display thread and waits for it.
    ~TXNFHTMLViewer() override;

    // Geometry, internal use, scroll bars and style from the XNF "html" element; then shows
    // at once (internal use) or starts fetching its "res" children, unless a fetch runs.
    void LoadFromNode(const TXMLNode& node);

    bool InternalUse() const { return m_internalUse; }
    THTMLDisplayThread* DisplayThread() const { return m_thread; }
    // The address of the shown page ("main").
    QString DocumentName() const { return m_documentName; }

    // Main thread: shows the fetched page; its pictures go to the document.
    struct TResource {
        QString Id;
        QString Url;
        QByteArray Data;
    };
    void ShowFetched(const TResource& main, const std::vector<TResource>& resources);

protected:
    QVariant LoadPageResource(int type, const QUrl& name) override;

private:
    friend class THTMLDisplayThread;
    THTMLDisplayThread* m_thread = nullptr;
    bool m_internalUse = false;
    QString m_documentName;
};

// Downloads the resources in order, stops at the first failure, and shows the one with id
// "main" in the viewer (in the main thread) when everything arrived. Frees itself.
class THTMLDisplayThread : public TWOCThread {
    Q_OBJECT

public:
    THTMLDisplayThread(TXNFHTMLViewer* viewer, THTMLDownloader downloader);
    ~THTMLDisplayThread() override;

    void AddResource(const QString& id, const QString& url);

protected:
    void Execute() override;

private:
    friend class TXNFHTMLViewer;
    void ShowMain();

    TXNFHTMLViewer* m_viewer; // read in the main thread only; cleared before the viewer goes
    THTMLDownloader m_downloader;
    std::vector<TXNFHTMLViewer::TResource> m_resources;
};

} // namespace woc
