/*
 * Reads the help index into a flat list of topics, shows it as a tree beside a page viewer and
 * answers clicks in both. Whatever opens a page goes through the tree: a context number or a
 * clicked page link is looked up in the index, its tree item becomes current, and the selection
 * change loads the page. The position in the index, the position in the node list and the number
 * stored in the tree item are one and the same, so list and tree have to be rebuilt together.
 * Index, pages and pictures come through one resource function that turns a failure into a log
 * line and a null stream.
 */
#include "ui/pages/help_frame.h"

#include "app/core/html_layout_guard.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"
#include "foundation/xml/xml_doc.h"
#include "ui/shell/main_form.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include <QBitmap>
#include <QBuffer>
#include <QFileInfo>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

#include <exception>

namespace woc {

namespace {

constexpr char kHelpFolder[] = "Help\\";

// Resource names use backslashes. Converting the slashes first lets one loop strip leading
// separators of either kind, so "/sub/Printing.htm" becomes "Help\sub\Printing.htm".
QString ResourceName(const QString& name)
{
    QString relative = name;
    relative.replace(u'/', u'\\');
    while (relative.startsWith(u'\\'))
        relative.remove(0, 1);
    return QString::fromLatin1(kHelpFolder) + relative;
}

// A help file through the application's resource manager (the process-wide one without it);
// none when missing.
std::unique_ptr<QBuffer> OpenHelpResource(const TWOCApp* app, const QString& name)
{
    TECResourceManager& manager = app != nullptr && app->Resources != nullptr ? *app->Resources : GetResourceManager();
    // The exception ends here as a null stream, so one missing picture or page does not break off
    // the building of the frame; callers test the pointer instead.
    try {
        return manager.GetResourceStream(ResourceName(name));
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Help: ") + e.what());
        return nullptr;
    }
}

// The page viewer: pictures and other files a page asks for come from the help folder.
class THelpBrowser : public TECHtmlViewer {
public:
    // The application is borrowed and may be null; OpenHelpResource then takes the process-wide
    // resources.
    THelpBrowser(const TWOCApp* app, QWidget* parent) : TECHtmlViewer(parent), m_app(app) {}

protected:
    QVariant LoadPageResource(int type, const QUrl& name) override
    {
        // Only names inside the design resources: no scheme, no way up.
        if (!name.scheme().isEmpty() || name.path().contains(QStringLiteral("..")))
            return QVariant();
        // Only the path part of the address names the file, so a query or fragment after it does
        // not get in the way.
        const std::unique_ptr<QBuffer> stream = OpenHelpResource(m_app, name.path());
        if (!stream)
            return QVariant();
        const QByteArray data = stream->data();
        // Pictures are handed over decoded, anything else (a style sheet, say) as its raw bytes.
        if (type == QTextDocument::ImageResource)
            return QImage::fromData(data);
        return data;
    }

private:
    const TWOCApp* m_app;
};

// A 16 x 16 tree picture with white as transparent; a null icon when missing.
QIcon TreePicture(const TWOCApp* app, const char* name)
{
    const std::unique_ptr<QBuffer> stream = OpenHelpResource(app, QString::fromLatin1(name));
    QPixmap picture;
    if (!stream || !picture.loadFromData(stream->data()))
        return {};
    // The mask matches pure white exactly; nearly white pixels stay visible.
    picture.setMask(picture.createMaskFromColor(Qt::white));
    return QIcon(picture);
}

// The file name without folder and last extension: "sub\Printing.htm" gives "Printing", "a.b.htm"
// gives "a.b". A path ending in a separator gives an empty name, which FindLink treats as no page.
QString BaseName(const QString& path)
{
    QString name = path;
    name.replace(u'\\', u'/');
    return QFileInfo(name.section(u'/', -1)).completeBaseName();
}

} // namespace

// ---- The index ---------------------------------------------------------------------------

std::vector<int32_t> THelpIndex::ParseContexts(const QString& text)
{
    std::vector<int32_t> contexts;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int32_t value = part.trimmed().toInt(&ok);
        // toInt fails on empty, non-numeric and overflowing parts, so "3, 7,x,-1" yields 3 and 7,
        // and an empty attribute yields no contexts. Duplicates are kept.
        if (ok && value >= 0)
            contexts.push_back(value);
    }
    return contexts;
}

void THelpIndex::Read(const TXMLDocument& document)
{
    // Cleared before the root is checked, so a document of another kind leaves an empty index
    // instead of the previous topics.
    m_links.clear();
    const TXMLNode root = document.DocumentElement();
    if (root.IsNull() || root.NodeName() != "help_index")
        return;
    ReadLevel(root.FindChild("topic"), -1);
}

// Stores each topic before going down into its children, so a parent's index is always smaller
// than its child's; BuildIndex relies on this to find the parent's tree item. In a document where
// "Printing" encloses "Paper", Printing gets index 0 with parent -1 and Paper gets index 1 with
// parent 0.
void THelpIndex::ReadLevel(const TXMLNode& first, int parent)
{
    for (TXMLNode node = first; !node.IsNull(); node = node.NextSibling()) {
        // Text and comments between the topics are siblings too and must not become topics.
        if (!node.IsElement())
            continue;
        THelpLinkObject link;
        // A missing attribute reads as an empty text, which later means no title, no page or no
        // contexts.
        const auto attribute = [&node](const QByteArray& name) {
            const TXMLNode a = node.FindAttribute(name);
            return a.IsNull() ? QString() : a.NodeValue();
        };
        link.Title = attribute("title");
        link.Ref = attribute("ref");
        link.Contexts = ParseContexts(attribute("context_id"));
        link.Parent = parent;
        // The index is taken before the push and used afterwards instead of a reference, because
        // the recursion appends to the same vector and may move its elements.
        const int index = static_cast<int>(m_links.size());
        m_links.push_back(std::move(link));
        if (node.HasChildNodes()) {
            m_links[static_cast<size_t>(index)].HasChildren = true;
            ReadLevel(node.FindChild("topic"), index);
        }
    }
}

// One pass finds both answers: a direct match returns at once, while each topic listing 0
// overwrites the fallback. With the context lists {0}, {3,7}, {0}, context 7 gives index 1, an
// unknown 12 gives 2, and 0 itself gives 0, as it matches directly.
int THelpIndex::FindContext(int32_t context) const
{
    int fallback = -1;
    for (size_t i = 0; i < m_links.size(); ++i) {
        const std::vector<int32_t>& list = m_links[i].Contexts;
        if (std::find(list.begin(), list.end(), context) != list.end())
            return static_cast<int>(i);
        if (std::find(list.begin(), list.end(), 0) != list.end())
            fallback = static_cast<int>(i);
    }
    return fallback;
}

int THelpIndex::FindLink(const QString& link) const
{
    // The URL path leaves out a fragment, so "sub/Paper.htm#size" looks for "Paper". A link
    // without a path is compared as its whole text.
    const QString wanted = BaseName(QUrl(link).path().isEmpty() ? link : QUrl(link).path());
    if (wanted.isEmpty())
        return -1;
    // Topics without a page are passed over. As folders are ignored, pages of the same file name
    // in two folders cannot be told apart here, and the earlier topic wins.
    for (size_t i = 0; i < m_links.size(); ++i)
        if (!m_links[i].Ref.isEmpty() && BaseName(m_links[i].Ref).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool THelpIndex::IsShellLink(const QString& link)
{
    const QString upper = link.toUpper();
    return upper.contains(QStringLiteral("MAILTO:")) || upper.contains(QStringLiteral("HTTP:")) ||
           upper.contains(QStringLiteral("HTTPS:"));
}

// ---- The frame ---------------------------------------------------------------------------

THelpFrame::THelpFrame(TPageServices services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("HelpFrame"));
    MarkAsFrame(this, QStringLiteral("THelpFrame"));
    resize(730, 530);
    {
        // The guard lives for this block alone, so it is gone before the handlers are connected
        // and the index is filled.
        TFormBuildGuard building(this);
        BackgroundPanel = new TECPanel(this);
        BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
        BackgroundPanel->SetStyle(PickStyle("panel", "PopupFrame", "Standard"));
        SetBounds(BackgroundPanel, rect());
        SetAlign(BackgroundPanel, alClient);

        HeaderButton = MakeHeaderButton(BackgroundPanel, "Help", "Help");

        LinkLisTECPanel = new TECPanel(BackgroundPanel);
        LinkLisTECPanel->setObjectName(QStringLiteral("LinkLisTECPanel"));
        LinkLisTECPanel->SetStyle(PickStyle("panel", "HelpFrame", "Standard"));
        SetBounds(LinkLisTECPanel, QRect(10, 56, 710, 420));
        SetAnchors(LinkLisTECPanel, TAnchors(akLeft) | akTop | akRight | akBottom);

        ThemaLabel = new TECLabel(LinkLisTECPanel);
        ThemaLabel->setObjectName(QStringLiteral("ThemaLabel"));
        ThemaLabel->SetStyle(PickStyle("label", "TitleBar", "Standard"));
        ThemaLabel->SetLabelCaption("Topic");
        SetBounds(ThemaLabel, QRect(0, 0, 220, 24));

        InformationLabel = new TECLabel(LinkLisTECPanel);
        InformationLabel->setObjectName(QStringLiteral("InformationLabel"));
        InformationLabel->SetStyle(PickStyle("label", "TitleBar", "Standard"));
        InformationLabel->SetLabelCaption("Information");
        // The two columns share the panel's 710 pixels: 220 for the topics, a gap of 4, then 486
        // from x = 224. The tree and the viewer below use the same split; only the right column
        // grows with the width.
        SetBounds(InformationLabel, QRect(224, 0, 486, 24));
        SetAnchors(InformationLabel, TAnchors(akLeft) | akTop | akRight);

        TopicTreeView = new QTreeWidget(LinkLisTECPanel);
        TopicTreeView->setObjectName(QStringLiteral("TopicTreeView"));
        TopicTreeView->setHeaderHidden(true);
        TopicTreeView->setFrameShape(QFrame::NoFrame);
        TopicTreeView->setIndentation(19);
        TopicTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
        TopicTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        TopicTreeView->setIconSize(QSize(16, 16));
        SetBounds(TopicTreeView, QRect(0, 26, 220, 394));
        SetAnchors(TopicTreeView, TAnchors(akLeft) | akTop | akBottom);

        Browser = new THelpBrowser(m_services.App(), LinkLisTECPanel);
        Browser->setObjectName(QStringLiteral("Browser"));
        Browser->SetStyle("Standard");
        // The viewer must not follow links itself. LinkClicked selects the topic instead, which
        // keeps the tree and the shown page in step.
        Browser->setOpenLinks(false);
        Browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        SetBounds(Browser, QRect(224, 26, 486, 394));
        SetAnchors(Browser, TAnchors(akLeft) | akTop | akRight | akBottom);

        PrintButton = new TECButton(BackgroundPanel);
        PrintButton->setObjectName(QStringLiteral("PrintButton"));
        PrintButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
        PrintButton->SetIndivImageID("Print");
        PrintButton->SetCaption("Print");
        SetBounds(PrintButton, QRect(10, 488, 100, 30));
        SetAnchors(PrintButton, TAnchors(akLeft) | akBottom);

        CloseButton = new TECButton(BackgroundPanel);
        CloseButton->setObjectName(QStringLiteral("CloseButton"));
        CloseButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
        CloseButton->SetIndivImageID("Close");
        CloseButton->SetCaption("Close");
        SetBounds(CloseButton, QRect(620, 488, 100, 30));
        SetAnchors(CloseButton, TAnchors(akRight) | akBottom);
    }

    // Keeps exceptions of a handler out of Qt's event loop and logs them with the handler's name.
    // The lambdas below copy it, since it is local to the constructor.
    const auto guarded = [](const char* where, const std::function<void()>& act) {
        try {
            act();
        } catch (const std::exception& e) {
            LogMessage(QByteArray(where) + ": " + e.what());
        }
    };
    CloseButton->OnClick = [this, guarded](QObject*) { guarded("THelpFrame.CloseButtonClick", [this] { CloseButtonClick(); }); };
    PrintButton->OnClick = [this, guarded](QObject*) { guarded("THelpFrame.PrintButtonClick", [this] { PrintButtonClick(); }); };
    Browser->OnLinkClick = [this, guarded](QObject*, const QUrl& link) {
        guarded("THelpFrame.LinkClick", [this, link] { LinkClicked(link); });
    };
    connect(TopicTreeView, &QTreeWidget::itemSelectionChanged, this,
            [this, guarded] { guarded("THelpFrame.SelectionChanged", [this] { SelectionChanged(); }); });
    connect(TopicTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { SetNodeIcon(item); });
    connect(TopicTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { SetNodeIcon(item); });
    // A click anywhere on a topic with children opens or closes it; the expanded and collapsed
    // signals above then change its icon.
    connect(TopicTreeView, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            item->setExpanded(!item->isExpanded());
    });

    // Comes last because building selects the default topic, and its page loads only if the
    // selection signal is already connected.
    guarded("THelpFrame.BuildIndex", [this] { BuildIndex(); });
}

THelpFrame::~THelpFrame() = default;

void THelpFrame::BuildIndex()
{
    TopicTreeView->clear();
    // Clearing the tree deletes its items, so the pointers to them have to go as well.
    m_nodes.clear();
    m_index = THelpIndex();
    if (const std::unique_ptr<QBuffer> stream = OpenHelpResource(m_services.App(), QStringLiteral("index.dat"))) {
        // A broken index is logged here, and the frame still comes up with whatever topics were
        // read.
        try {
            if (const std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get()))
                m_index.Read(*document);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Help index: ") + e.what());
        }
    }
    // The order matters to the loop below: 0 is a plain topic, 1 a closed book, 2 an open book.
    const QIcon icons[] = {TreePicture(m_services.App(), "Topic.png"), TreePicture(m_services.App(), "BookClosed.png"),
                           TreePicture(m_services.App(), "BookOpen.png")};
    for (const THelpLinkObject& link : m_index.Links()) {
        // The parent's item already exists, because the index lists every topic after the one
        // enclosing it.
        QTreeWidgetItem* item = link.Parent < 0 ? new QTreeWidgetItem(TopicTreeView)
                                                : new QTreeWidgetItem(m_nodes[static_cast<size_t>(link.Parent)]);
        item->setText(0, link.Title);
        // Taken before the item is appended, so the number equals the topic's index;
        // SelectionChanged uses it to get back from the item to the topic.
        item->setData(0, Qt::UserRole, static_cast<int>(m_nodes.size()));
        item->setIcon(0, icons[link.HasChildren ? 1 : 0]);
        // Each item carries its open and closed picture, so SetNodeIcon can swap them without
        // loading anything again.
        item->setData(0, Qt::UserRole + 1, QVariant::fromValue(icons[2]));
        item->setData(0, Qt::UserRole + 2, QVariant::fromValue(icons[1]));
        m_nodes.push_back(item);
    }
    ShowTopic(0);
}

void THelpFrame::SetNodeIcon(QTreeWidgetItem* item)
{
    // Items without children keep the picture BuildIndex gave them.
    if (item == nullptr || item->childCount() == 0)
        return;
    item->setIcon(0, item->data(0, item->isExpanded() ? Qt::UserRole + 1 : Qt::UserRole + 2).value<QIcon>());
}

// The context is remembered even if it is negative or has no topic; a negative one leaves the
// selection alone. Selecting the topic that is already selected changes nothing, so its page is
// not loaded again.
void THelpFrame::ShowTopic(int32_t context)
{
    m_context = context;
    if (context < 0)
        return;
    const int index = m_index.FindContext(context);
    if (index >= 0)
        TopicTreeView->setCurrentItem(m_nodes[static_cast<size_t>(index)]);
}

void THelpFrame::SelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = TopicTreeView->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = selected.first()->data(0, Qt::UserRole).toInt();
    const THelpLinkObject& link = m_index.Links()[static_cast<size_t>(index)];
    // A topic may be a mere heading without a page; the page shown before then stays.
    if (link.Ref.isEmpty())
        return;
    // A page that cannot be read shows nothing new.
    if (const std::unique_ptr<QBuffer> stream = OpenHelpResource(m_services.App(), link.Ref))
        Browser->setHtml(HtmlForTextLayout(Utf8ToWide(stream->data())));
}

void THelpFrame::LinkClicked(const QUrl& link)
{
    const QString text = link.toString();
    // Has to come before the index lookup: FindLink compares file names only, so a web address
    // ending in "Paper.htm" would otherwise open the help's own Paper topic.
    if (THelpIndex::IsShellLink(text)) {
        OpenUrlWithShell(text);
        return;
    }
    const int index = m_index.FindLink(text);
    // A link to a page that no topic lists does nothing.
    if (index >= 0)
        TopicTreeView->setCurrentItem(m_nodes[static_cast<size_t>(index)]);
}

void THelpFrame::CloseButtonClick()
{
    // The frame fills a host widget, so closing hides that host and keeps the frame with its tree
    // for the next time. Without a parent nothing happens.
    if (parentWidget() != nullptr)
        parentWidget()->hide();
}

void THelpFrame::PrintButtonClick()
{
    QPrinter printer;
    // The dialog writes the user's choices into the printer, which is why the printer is made
    // first and used only after an accepted dialog.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        Browser->document()->print(&printer);
}

void InstallHelpFrame(TPageServices services)
{
    // The window class is built on demand. The topic is read from the shell values at that moment,
    // so it has to be set before the frame is created; a negative one leaves the default topic
    // that the constructor selected.
    ShellFrameClasses().Set("THelpFrame", [services](QWidget* parent) -> QWidget* {
        auto* frame = new THelpFrame(services, parent);
        frame->ShowTopic(ShellValues().HelpTopic);
        return frame;
    });
}

} // namespace woc
