/*
 * Shows HTML in the program's windows in three forms: a styled text browser, a check box with an
 * HTML caption, and a browser placed and filled from an XNF node. Pages set or loaded in the
 * browsers and the caption go through HtmlForTextLayout before Qt lays them out. The XNF area
 * reads its attributes, then hands its list of resources to a display thread, which fetches them
 * in order with the downloader current at that moment. Only when each one has arrived does the
 * thread pass them back through Synchronize to be shown. The viewer and its thread point at each
 * other, so either end has to be detached before it goes.
 */
#include "controls/base/ec_html.h"

#include "app/core/html_layout_guard.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_text_controls.h"
#include "controls/styles/style_registry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/net/ina.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QStringDecoder>
#include <QTextDocument>

#include <mutex>

namespace woc {

namespace {

// Guards g_downloader only while it is copied or replaced; no download runs under it.
std::mutex g_downloaderLock;
THTMLDownloader g_downloader;

// Returns a copy, so a thread keeps the downloader it was started with even if SetHTMLDownloader
// is called meanwhile. Without one set, the fallback asks GetINA at each download rather than once
// here.
THTMLDownloader CurrentDownloader()
{
    std::lock_guard lock(g_downloaderLock);
    if (g_downloader)
        return g_downloader;
    return [](const QString& url, QByteArray& data) {
        TINA* ina = GetINA();
        if (!ina)
            return false;
        // The buffer writes straight into the caller's array, so data may hold something even when
        // the result is false; callers go by the result.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        return ina->DownloadFile(url.toUtf8(), &buffer, true);
    };
}

// The attribute of an XNF element, its name compared ignoring case.
std::optional<QString> XnfAttribute(const TXMLNode& node, const QByteArray& name)
{
    // The first match wins, and the value is then read under the spelling found in the node:
    // asking for "width" finds "Width".
    for (int i = 0; i < node.AttributeCount(); ++i) {
        const TXMLNode attribute = node.AttributeNode(i);
        if (attribute.NodeName().compare(name, Qt::CaseInsensitive) == 0)
            return node.Attribute(attribute.NodeName());
    }
    // An absent attribute is told apart from an empty one: without "scrollbars" LoadFromNode takes
    // none, while an empty value is parsed and throws.
    return std::nullopt;
}

// Keeps the current value unless the whole trimmed text is a number: " 12 " gives 12, while "12px"
// or a missing attribute gives current.
int XnfInt(const TXMLNode& node, const QByteArray& name, int current)
{
    const std::optional<QString> value = XnfAttribute(node, name);
    bool ok = false;
    const int number = value ? value->trimmed().toInt(&ok) : 0;
    return ok ? number : current;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TECHtmlViewer

TECHtmlViewer::TECHtmlViewer(QWidget* parent) : QTextBrowser(parent)
{
    // With opening switched off the browser still emits anchorClicked but does not navigate, which
    // leaves the decision to OnLinkClick.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setLayoutDirection(QApplication::layoutDirection());
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        try {
            if (OnLinkClick)
                OnLinkClick(this, link);
        } catch (...) {
            // An exception must not travel back through Qt's signal code, so it ends here.
            ReportHandlerException("TECHtmlViewer.LinkClick");
        }
    });
    ApplyStyle();
}

void TECHtmlViewer::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

// An empty or unknown style name leaves the present look as it is; nothing is reset to a default.
void TECHtmlViewer::ApplyStyle()
{
    const auto* style = GetStyleDataAs<TECHTMLViewerStyle>("html_viewer", m_styleName);
    if (m_styleName.isEmpty() || !style)
        return;
    if (style->Font.Style) {
        document()->setDefaultFont(style->Font.Style->ToQFont());
        ApplyStyleFont(this, style->Font);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, SkinColor(style->BgColor));
    setPalette(palette);
    // The value is 0x00BBGGRR, so 0x000000FF becomes "#ff0000" in the sheet. A style without a
    // link colour gives an invalid colour and keeps the earlier sheet. Qt applies a default style
    // sheet to HTML set afterwards, not to the content already there.
    const QColor link = SkinColor(style->HotSpotColor);
    if (link.isValid())
        document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(link.name()));
}

void TECHtmlViewer::setHtml(const QString& html)
{
    QTextBrowser::setHtml(HtmlForTextLayout(html));
}

QVariant TECHtmlViewer::loadResource(int type, const QUrl& name)
{
    // Never nothing: the document would then read the name as a local file itself.
    QVariant resource = PageResourceAnswer(LoadPageResource(type, name), name);
    // Pictures and style sheets go back as they are; only pages need decoding and preparing for
    // layout.
    if (type != QTextDocument::HtmlResource)
        return resource;
    QString html;
    if (resource.typeId() == QMetaType::QString) {
        html = resource.toString();
    } else if (resource.typeId() == QMetaType::QByteArray) {
        // Decoded as the browser would decode it: the page's own charset, else UTF-8.
        const QByteArray data = resource.toByteArray();
        QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
        html = decoder.isValid() ? QString(decoder(data)) : QString::fromUtf8(data);
    } else {
        return resource;
    }
    return HtmlForTextLayout(html);
}

// Answers with an invalid value for whatever it does not serve; loadResource turns that into an
// answer through PageResourceAnswer.
QVariant TECHtmlViewer::LoadPageResource(int type, const QUrl& name)
{
    // Local files the browser would read itself, read as plain files of a bounded size: a page
    // naming /dev/zero as its picture or style sheet would otherwise never finish loading.
    const QUrl resolved = source().isValid() ? source().resolved(name) : name;
    if (resolved.scheme().isEmpty() || resolved.isLocalFile()) {
        const QString path = resolved.isLocalFile() ? resolved.toLocalFile() : resolved.path();
        const QByteArray data = ReadPageResourceFile(path);
        // Only a null array means failure; an empty one that is not null still counts as the
        // file's content.
        if (data.isNull())
            return {};
        return type == QTextDocument::ImageResource ? QVariant(QImage::fromData(data)) : QVariant(data);
    }
    // Qt's own resources only; any other address is not fetched here.
    if (resolved.scheme() == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, resolved);
    return {};
}

bool TECHtmlViewer::event(QEvent* event)
{
    // A design change applies the same style name again, which SetStyle would skip because the
    // name has not changed.
    return StyledControlEvent(
        event, "TECHtmlViewer", [this] { ApplyStyle(); },
        [this, event] { return QTextBrowser::event(event); });
}

// ---------------------------------------------------------------------------------------------
// The check box

QString HtmlCheckBoxPage(const QByteArray& caption, THTMLVAlignment alignment)
{
    // Indexed by the enum's value, so the order must follow THTMLVAlignment.
    static const char* const kAlign[] = {"top", "middle", "bottom"};
    const QString head = QStringLiteral(
        "<html><body><form method=\"post\"><table cellspacing=\"0\" cellpadding=\"0\"><tr><td valign=\"");
    // The caption is put in after the template is complete, so a "%" in it stays as it is.
    return head + QLatin1String(kAlign[alignment]) + QStringLiteral("\">") +
           QStringLiteral("<input type=\"checkbox\" name=\"checkbox\" value=\"1\"></td>") +
           QStringLiteral("<td width=\"4\" />") + QStringLiteral("<td valign=\"top\">") + Utf8ToWide(caption) +
           QStringLiteral("</td>") + QStringLiteral("</tr>") + QStringLiteral("</table></form></body></html>");
}

namespace {

// The caption of the check box: a click on it that opened no link is a click on the box.
class TCheckBoxCaption : public QLabel {
public:
    // Tells a click that opened a link from a plain one by order of events: the press clears the
    // flag, the base class's release may set it through linkActivated, and only then is the click
    // judged.
    explicit TCheckBoxCaption(QWidget* parent) : QLabel(parent)
    {
        // Emitted inside the label's own release handling, before the click is judged.
        connect(this, &QLabel::linkActivated, this, [this] { m_linkOpened = true; });
    }
    std::function<void()> PlainClick;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        // Links can also be opened from the keyboard, without a press; clearing the flag here
        // keeps such an earlier opening from swallowing this click.
        m_linkOpened = false;
        QLabel::mousePressEvent(event);
        event->accept(); // the release comes here, where the link is told apart
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Dragging off the caption before releasing cancels the click, as on an ordinary button.
        const bool click = m_pressed && event->button() == Qt::LeftButton && !m_linkOpened &&
                           rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        // Comes last, after the press state is cleared, because the handler clicks the box and so
        // runs whatever is connected to it.
        if (click && PlainClick)
            PlainClick();
    }

private:
    bool m_pressed = false;
    bool m_linkOpened = false;
};

} // namespace

TECHtmlCheckBox::TECHtmlCheckBox(QWidget* parent) : QWidget(parent) {}

void TECHtmlCheckBox::SetCaption(const QByteArray& caption)
{
    // The test of m_box lets the first call build the parts even when the caption is empty and so
    // equals the initial one.
    if (caption == m_caption && m_box)
        return;
    m_caption = caption;
    BuildPage();
}

void TECHtmlCheckBox::SetStyle(const QByteArray& name)
{
    if (name == m_styleName)
        return;
    m_styleName = name;
    ApplyStyle();
}

void TECHtmlCheckBox::ApplyStyle()
{
    const auto* style = GetStyleDataAs<TECHTMLViewerStyle>("html_viewer", m_styleName);
    if (m_styleName.isEmpty() || !style)
        return;
    if (style->Font.Style)
        ApplyStyleFont(this, style->Font);
    // The caption's links in the design's link colour, as every other link of the windows.
    SetLinkColor(SkinColor(style->HotSpotColor));
    // A new font changes the height the caption needs, so the parts are placed again even if the
    // link colour stayed the same.
    PlaceParts();
}

void TECHtmlCheckBox::SetLinkColor(const QColor& color)
{
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    // Before the first build the colour is only kept; BuildPage reads it when the parts are made.
    if (m_box)
        BuildPage();
}

void TECHtmlCheckBox::SetCheckboxVAlign(THTMLVAlignment alignment)
{
    if (alignment == m_alignment && m_box)
        return;
    m_alignment = alignment;
    BuildPage();
}

// The box exists only once SetCaption or SetCheckboxVAlign has built it; until then the answer is
// false.
bool TECHtmlCheckBox::Checked() const
{
    return m_box && m_box->isChecked();
}

// Has an effect only once the box is built, so the caption or alignment has to be set first.
// Unlike click(), setChecked does not emit clicked.
void TECHtmlCheckBox::SetChecked(bool checked)
{
    if (m_box)
        m_box->setChecked(checked);
}

// Makes the two child widgets on the first call and afterwards only renews the text, so the
// checked state and the connections survive a change of caption, colour or alignment. The label
// gets the caption alone; m_page keeps the complete markup.
void TECHtmlCheckBox::BuildPage()
{
    m_page = HtmlCheckBoxPage(m_caption, m_alignment);
    if (!m_box) {
        m_box = new QCheckBox(this);
        auto* caption = new TCheckBoxCaption(this);
        caption->PlainClick = [this] {
            if (isEnabled())
                m_box->click();
        };
        m_label = caption;
        m_label->setTextFormat(Qt::RichText);
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_label->setOpenExternalLinks(false);
        m_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(m_label, &QLabel::linkActivated, this, [this](const QString& link) {
            try {
                if (OnHotSpotClick)
                    OnHotSpotClick(this, QUrl(link));
            } catch (...) {
                ReportHandlerException("TECHtmlCheckBox.HotSpotClick");
            }
        });
        // Children added to a parent that is already visible stay hidden until they are shown
        // explicitly.
        m_box->show();
        m_label->show();
    }
    // The caption cell of the page; the box is a real check box beside it. A caption may be the
    // lab's text, laid out as rich text like any page. A label takes its links' colour from the
    // page's style sheet, not from its palette.
    QString text = HtmlForTextLayout(Utf8ToWide(m_caption));
    // Both values go in with a single arg call, which does not look for markers in inserted text,
    // so a "%1" in the caption stays as written.
    if (m_linkColor.isValid())
        text = QStringLiteral("<html><head><style>a { color: %1; }</style></head><body>%2</body></html>")
                   .arg(m_linkColor.name(), text);
    m_label->setText(text);
    PlaceParts();
}

void TECHtmlCheckBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceParts();
}

void TECHtmlCheckBox::mousePressEvent(QMouseEvent* event)
{
    // Takes clicks on the area not covered by the box or caption. m_pressed implies that m_box
    // exists, which is why the release uses the box without testing it. Other presses are left
    // unaccepted and go on to the parent.
    m_pressed = m_box && event->button() == Qt::LeftButton;
    event->setAccepted(m_pressed);
}

void TECHtmlCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && isEnabled())
        m_box->click();
    event->accept();
}

// Puts the box at the left and the caption 4 pixels beside it. With a box of 16 by 16 in a width
// of 200, the caption starts at 20 and is 180 wide. It runs after each build, resize and applied
// style.
void TECHtmlCheckBox::PlaceParts()
{
    // Box and label are made together, so this test covers both.
    if (!m_box)
        return;
    const QSize box = m_box->sizeHint();
    const int labelLeft = box.width() + 4;
    const int labelWidth = std::max(0, width() - labelLeft);
    // The height the wrapped text needs at this width, or the size hint if the label gives none,
    // cut to the control's own height.
    const int labelHeight = std::min(height(), m_label->heightForWidth(labelWidth) > 0
                                                   ? m_label->heightForWidth(labelWidth)
                                                   : m_label->sizeHint().height());
    m_label->setGeometry(labelLeft, 0, labelWidth, std::max(labelHeight, 0));
    // The box is aligned to the caption, not to the control: for a caption 40 high and a box of
    // 16, middle gives 12 and bottom 24. A caption lower than the box would give a negative top,
    // which is raised to 0 below.
    int top = 0;
    if (m_alignment == vaMiddle)
        top = (labelHeight - box.height()) / 2;
    else if (m_alignment == vaBottom)
        top = labelHeight - box.height();
    m_box->setGeometry(0, std::max(0, top), box.width(), box.height());
}

// ---------------------------------------------------------------------------------------------
// The XNF HTML area

THTMLScrollBars ParseHtmlScrollBars(const QString& text)
{
    static const struct {
        const char* name;
        THTMLScrollBars value;
    } kNames[] = {{"None", hsbNone}, {"Both", hsbBoth}, {"Vertical", hsbVertical}, {"Horizontal", hsbHorizontal}};
    // Case is ignored but spaces are not trimmed, so "both" is accepted and " Both" throws.
    for (const auto& entry : kNames)
        if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.value;
    throw EWOCException::CreateCode(kErrorGeneral, "TXNFHTMLViewer.LoadFromNode",
                                    "invalid scrollbar param: " + WideToUtf8(text));
}

// Affects threads created from now on; a running one has its own copy. An empty function brings
// back the fallback.
void SetHTMLDownloader(THTMLDownloader downloader)
{
    std::lock_guard lock(g_downloaderLock);
    g_downloader = std::move(downloader);
}

TXNFHTMLViewer::TXNFHTMLViewer(QWidget* parent) : TECHtmlViewer(parent)
{
    // Stays hidden until there is something to show: LoadFromNode shows it for internal use,
    // ShowFetched once the page has arrived.
    hide();
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

TXNFHTMLViewer::~TXNFHTMLViewer()
{
    // The terminate handler clears m_thread, so a pointer still set here belongs to a thread that
    // has not yet reported its end.
    if (m_thread) {
        // The thread must not show anything in a viewer that is going away.
        m_thread->m_viewer = nullptr;
        FreeThread(m_thread, true);
    }
}

void TXNFHTMLViewer::LoadFromNode(const TXMLNode& node)
{
    // A node that names only "left" moves the viewer and keeps its other three values.
    setGeometry(XnfInt(node, "left", x()), XnfInt(node, "top", y()), XnfInt(node, "width", width()),
                XnfInt(node, "height", height()));
    // Without the attribute the earlier setting stays; with it, anything but "true" in any case or
    // exactly "1" switches internal use off.
    if (const std::optional<QString> internal = XnfAttribute(node, "internaluse"))
        m_internalUse = internal->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || *internal == QLatin1String("1");
    const std::optional<QString> scrollBars = XnfAttribute(node, "scrollbars");
    // An unknown value throws from here, when the geometry is already applied but no thread has
    // been started.
    const THTMLScrollBars bars = scrollBars ? ParseHtmlScrollBars(*scrollBars) : hsbNone;
    setVerticalScrollBarPolicy(bars == hsbBoth || bars == hsbVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(bars == hsbBoth || bars == hsbHorizontal ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
    if (const std::optional<QString> style = XnfAttribute(node, "style"))
        SetStyle(WideToUtf8(*style));
    // For internal use the viewer appears at once and the node's resources are not fetched.
    if (m_internalUse) {
        show();
        return;
    }
    // One fetch at a time: loading again while a thread is running updates position, bars and
    // style but keeps the fetch under way.
    if (m_thread)
        return;
    auto* thread = new THTMLDisplayThread(this, CurrentDownloader());
    m_thread = thread;
    thread->SetFreeOnTerminate(true);
    // Compares before clearing, so the end of one thread can never drop the pointer to another.
    thread->SetOnTerminate([this, thread](TWOCThread*) {
        if (m_thread == thread)
            m_thread = nullptr;
    });
    for (const TXMLNode& child : node.ChildNodes()) {
        // The element name must be exactly "res"; attribute names, by contrast, are matched
        // ignoring case.
        if (child.NodeName() != "res")
            continue;
        // A missing url becomes an empty one, which fails the https test in Execute and ends the
        // whole fetch there.
        thread->AddResource(XnfAttribute(child, "id").value_or(QString()), XnfAttribute(child, "url").value_or(QString()));
    }
    thread->AfterConstruction();
    // Must stay last: the thread reads its resource list without a lock, so the list has to be
    // complete before it runs.
    thread->Resume();
}

void TXNFHTMLViewer::ShowFetched(const TResource& main, const std::vector<TResource>& resources)
{
    // Each picture is registered under its id before the page is laid out, so that an image source
    // equal to the id finds its data. The page itself is recognised by address, so main must be an
    // element of resources and not a copy.
    for (const TResource& resource : resources)
        if (&resource != &main)
            document()->addResource(QTextDocument::ImageResource, QUrl(resource.Id), resource.Data);
    QStringDecoder decoder = QStringDecoder::decoderForHtml(main.Data);
    const QString html = decoder.isValid() ? QString(decoder(main.Data)) : QString::fromUtf8(main.Data);
    m_documentName = main.Url;
    setHtml(html);
    show();
}

QVariant TXNFHTMLViewer::LoadPageResource(int, const QUrl&)
{
    // Only what was fetched with the page (already in the document) is shown.
    return {};
}

// ---------------------------------------------------------------------------------------------
// The display thread

THTMLDisplayThread::THTMLDisplayThread(TXNFHTMLViewer* viewer, THTMLDownloader downloader)
    : TWOCThread(true, "THTMLDisplayThread"), m_viewer(viewer), m_downloader(std::move(downloader))
{
}

THTMLDisplayThread::~THTMLDisplayThread()
{
    // Called in this destructor because Execute uses m_resources and m_downloader, which are
    // already gone by the time the base destructor runs.
    EndBeforeDestruction();
}

void THTMLDisplayThread::AddResource(const QString& id, const QString& url)
{
    m_resources.push_back({id, url, {}});
}

// All or nothing: the first resource that is not https or fails to download ends the run with
// nothing shown. With three resources and a failure on the second, the third is never requested.
void THTMLDisplayThread::Execute()
{
    for (TXNFHTMLViewer::TResource& resource : m_resources) {
        // Termination is noticed between downloads; this loop does not interrupt one in progress.
        if (Terminated())
            return;
        // Remote pages and pictures come only over https.
        if (QUrl(resource.Url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return;
        QByteArray data;
        if (!m_downloader || !m_downloader(resource.Url, data))
            return;
        resource.Data = std::move(data);
    }
    // ShowMain works on widgets, which Qt allows only in the main thread, hence Synchronize.
    if (!Terminated())
        Synchronize([this] { ShowMain(); });
}

void THTMLDisplayThread::ShowMain()
{
    // Checked again because the viewer may have detached itself or ended the thread since Execute
    // asked for this call.
    if (!m_viewer || Terminated())
        return;
    for (const TXNFHTMLViewer::TResource& resource : m_resources) {
        // The first resource whose id is exactly "main" is the page; without one the viewer stays
        // as it was.
        if (resource.Id == QLatin1String("main")) {
            m_viewer->ShowFetched(resource, m_resources);
            return;
        }
    }
}

} // namespace woc
