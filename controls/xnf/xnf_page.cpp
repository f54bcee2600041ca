/*
 * Reads one page file and turns it into a tree of child controls under a hidden panel in the
 * viewer's page container. Loading takes the root's settings and globals first, then builds the
 * elements recursively, places the product panels, measures the content and puts back stored radio
 * choices. An HTML page skips all that and gets a single browser control. Clicks and links go to
 * the viewer, which also calls for layout, showing and the pressed state of the buttons. The
 * measured content bounds are shared state: loading sets them, and a layout pass reads and renews
 * them.
 */
#include "controls/xnf/xnf_page.h"

#include "app/core/language_texts.h"
#include "controls/geometry/control_geometry.h"
#include "controls/xnf/xnf_viewer.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace woc {

namespace {

// The hourglass while a page is read and built.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so this push needs exactly one pop. The destructor
    // gives it on an early return and on a throw alike, and copying is deleted because a copy
    // would pop twice.
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Positions and sizes a page may give a control. A window system takes no larger widget, and a
// broken file must not make controls ask for giant back buffers.
constexpr int kMaxExtent = 32767;

// Takes 64 bits so that callers can pass sums and products computed wide. Negative positions stay
// possible: -40000 becomes -32767.
int ClampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, -kMaxExtent, kMaxExtent));
}

// A negative size becomes 0, unlike a position, which may lie left of or above the parent.
int ClampSize(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, 0, kMaxExtent));
}

// Position and size are limited separately, so the right edge may still lie beyond kMaxExtent.
QRect ClampRect(const QRect& rect)
{
    return QRect(ClampToInt(rect.x()), ClampToInt(rect.y()), ClampSize(rect.width()), ClampSize(rect.height()));
}

// A page element may be this many screens wide and high, and lie as far out: a styled control
// paints its skin at its own size, and an element of 32767 x 32767 asked for 4 GB when the page
// was shown.
constexpr int kScreensPerElement = 4;

// The larger screen side counts for both directions: 1920 x 1080 gives 4 * 1920 = 7680. The floor
// of 1024 keeps the limit at 4096 or more on a tiny screen, and without any screen 1920 x 1200 is
// assumed.
int ElementExtentLimit(const QWidget* viewer)
{
    const QScreen* screen = viewer && viewer->screen() ? viewer->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1920, 1200);
    return kScreensPerElement * std::max({size.width(), size.height(), 1024});
}

// What the customer reads about a lab page that cannot be read or built: the parser's or the
// builder's own words go to the log.
[[noreturn]] void RefusePage(const QString& fileName, const QByteArray& why)
{
    // The log line is written before the throw because the exception carries just the general
    // customer text; the reason would otherwise be lost.
    LogMessage("The page " + WideToUtf8(fileName) + " was refused: " + why);
    throw EXNFError(WideToUtf8(LanguageTextOrKey(kUnreadablePageText)));
}

// An absent attribute and an empty one both give empty bytes. Callers for which the difference
// matters ask HasXNFAttribute first.
QByteArray AttributeBytes(const TXMLNode& element, const char* name)
{
    return WideToUtf8(XNFAttribute(element, name).value_or(QString()));
}

// Any other word, the empty text included, gives nullopt, and the caller then leaves the panel's
// alignment as it is.
std::optional<TAlign> AutoAlign(const QString& text)
{
    static const struct {
        const char* name;
        TAlign align;
    } kAligns[] = {{"right", alRight}, {"left", alLeft}, {"top", alTop}, {"bottom", alBottom}, {"client", alClient}};
    for (const auto& entry : kAligns)
        if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.align;
    return std::nullopt;
}

// This check must precede the static_cast to TECXNFProductPanel wherever a ProductID is read. A
// null widget gives false.
bool IsProductPanel(const QWidget* widget)
{
    return qobject_cast<const TECXNFProductPanel*>(widget) != nullptr;
}

} // namespace

// The panel stays hidden while it fills, so no half-built page is seen. If Load throws, the
// destructor will not run for this unfinished object, so the panel and the controls built so far
// are deleted here before the exception goes on.
TXNFPage::TXNFPage(TXNFViewer* viewer, const QString& fileName)
    : m_viewer(viewer), m_panel(new TECXNFPanel(viewer->PageContainer())), m_fileName(fileName)
{
    m_panel->setObjectName(QStringLiteral("XNFPagePanel"));
    m_panel->hide();
    m_panel->move(0, 0);
    try {
        Load();
    } catch (...) {
        delete m_panel;
        throw;
    }
}

// The page's controls are descendants of the panel and go with it.
TXNFPage::~TXNFPage()
{
    delete m_panel;
}

// ---- Loading -----------------------------------------------------------------------------------

void TXNFPage::Load()
{
    // A page without a file name is valid and stays an empty panel.
    if (m_fileName.isEmpty())
        return;
    const TWaitCursor wait;
    // The resolved path serves for opening the file alone. m_fileName stays as it was given, since
    // messages and the stored radio choices use that name.
    const QString path = ResolvePathIgnoringCase(m_fileName);
    if (IsXNFHtmlPageName(m_fileName)) {
        m_htmlPage = true;
        auto* html = new TECXNFHtmlViewer(m_panel);
        html->setObjectName(QStringLiteral("XNFHtmlPage"));
        SetAlign(html, alClient);
        // The handler captures the viewer and not the page, so it does not depend on this object's
        // lifetime.
        html->OnLinkClick = [viewer = m_viewer](QObject* sender, const QUrl& link) { viewer->LinkClick(sender, link); };
        html->setSource(QUrl::fromLocalFile(path));
        html->show();
        return;
    }
    std::unique_ptr<TXMLDocument> document;
    try {
        document = ReadXMLDocumentFromFile(path);
    } catch (const std::exception& e) {
        // The reader's text (libxml2's "Excessive depth in document ...") is not for the customer.
        RefusePage(m_fileName, e.what());
    }
    // A missing document is folded into a null root, so one test covers both cases.
    const TXMLNode root = document ? document->DocumentElement() : TXMLNode();
    if (root.IsNull())
        throw EXNFError("The page file " + WideToUtf8(m_fileName) + " holds no page.");
    // The order matters. The build needs the globals and the left space from the root; the
    // containers can be placed once their product panels exist; measuring must see the moved
    // panels; and the stored choices come last so that they override the "checked" attributes set
    // during the build.
    ReadRoot(root);
    BuildChildren(root, m_panel, nullptr);
    LayOutProductsContainers();
    TakeContentBounds();
    RestoreRadios();
}

void TXNFPage::ReadRoot(const TXMLNode& root)
{
    if (const std::optional<QString> style = XNFAttribute(root, "bg_style")) {
        m_panel->SetStyle(WideToUtf8(*style));
        m_panel->SetFillCenter(true);
    }
    m_helpId = XNFInt(root, "help_id", 0);
    m_vcenter = XNFBool(root, "vcenter", true);
    m_hcenter = XNFBool(root, "hcenter", true);
    // The four spaces are clamped because later layout adds them to int sizes; within 32767 either
    // way they cannot make those sums overflow.
    m_leftSpace = ClampToInt(XNFInt(root, "leftspace", 0));
    m_topSpace = ClampToInt(XNFInt(root, "topspace", 0));
    m_bottomSpace = ClampToInt(XNFInt(root, "bottomspace", 0));
    m_space = ClampToInt(XNFInt(root, "space", 0));
    m_noScrollbars = XNFBool(root, "no_scrollbars", false);
    m_title = XNFAttribute(root, "title").value_or(QString());
    m_titleStyle = XNFAttribute(root, "title_style").value_or(QString());
    // The loop ends at the first child element, whatever it is. Globals are therefore read just
    // when they come first: a "globals" element after a "panel" is not taken, and a "{name}" used
    // on that page is then undefined. Comments and text before it do no harm.
    for (const TXMLNode& child : root.ChildNodes()) {
        if (!child.IsElement())
            continue;
        if (XNFElementIs(child, "globals"))
            m_globals.Read(child);
        break;
    }
}

// An absent attribute keeps `current`, while one that is present but empty resolves to 0. A bad
// value or an unknown global throws out of the build and ends the loading of the page.
int TXNFPage::Value(const TXMLNode& element, const char* name, int current) const
{
    const std::optional<QString> text = XNFAttribute(element, name);
    return text ? ResolveXNFValue(*text, m_globals, element) : current;
}

// Walks the tree depth first. Two results of BuildElement steer it: the returned control gets the
// common attributes, and childParent says where the children go. A "tr" gives just a childParent,
// a "button" just a control, and an unknown element neither, so its whole subtree is skipped.
void TXNFPage::BuildChildren(const TXMLNode& element, QWidget* parent, TTableCreator* currentTable)
{
    for (const TXMLNode& child : element.ChildNodes()) {
        if (!child.IsElement())
            continue;
        // A table's cells know it only while its own children are built: a "tr" or "td" after
        // the table at the same level has none.
        std::unique_ptr<TTableCreator> ownTable;
        QWidget* childParent = nullptr;
        QWidget* control = BuildElement(child, parent, currentTable, ownTable, childParent);
        // The attributes come before the children because a nested table without a width takes its
        // width from its parent, which must have its given size by then.
        if (control)
            ApplyCommonAttributes(child, control);
        // The table is handed down as a plain pointer and lives until this iteration ends, which
        // covers the recursion. An element that makes no table passes on the one it got, so a "tr"
        // may sit deeper than directly under its "table".
        if (childParent)
            BuildChildren(child, childParent, ownTable ? ownTable.get() : currentTable);
        // The content can be measured only after the box's children have been built and placed.
        if (auto* box = qobject_cast<TXNFScrollBox*>(control))
            box->FitContent();
    }
}

namespace {

// A panel of the page: not offered to the form designer, its centre filled, in its own style.
TECXNFPanel* StyledXNFPanel(const TXMLNode& e, TECXNFPanel* panel)
{
    // Returns the panel it was given, typed as the base class. Callers that pass a derived panel
    // may cast the result back to the type they created.
    panel->SetAvailableInDesignMode(false);
    panel->SetFillCenter(true);
    if (const std::optional<QString> style = XNFAttribute(e, "style"))
        panel->SetStyle(WideToUtf8(*style));
    return panel;
}

} // namespace

void TXNFPage::SetMinimumSize(const TXMLNode& e, QWidget* control) const
{
    // The existing limits are read first so that the maximums survive. An absent width or height
    // sets that minimum to 0.
    TSizeConstraints limits = GetConstraints(control);
    limits.MinWidth = ClampSize(Value(e, "width", 0));
    limits.MinHeight = ClampSize(Value(e, "height", 0));
    SetConstraints(control, limits);
}

QWidget* TXNFPage::BuildTableElement(const TXMLNode& e, QWidget* parent, TTableCreator* currentTable,
                                     std::unique_ptr<TTableCreator>& ownTable, QWidget*& childParent)
{
    if (XNFElementIs(e, "table")) {
        TECXNFPanel* panel = StyledXNFPanel(e, new TECXNFPanel(parent));
        // Without "cols" the element is a plain panel and makes no table of its own, so rows
        // inside it count towards an enclosing table, or throw if there is none.
        if (HasXNFAttribute(e, "cols")) {
            ownTable = std::make_unique<TTableCreator>();
            ownTable->SetCols(XNFInt(e, "cols", 1));
            ownTable->SetVSpacing(XNFInt(e, "vspacing", 0));
            ownTable->SetHSpacing(XNFInt(e, "hspacing", 0));
            const int scrollBar = m_viewer->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            // Without a width the table fills its parent, less the left space on both sides and
            // room for a vertical scroll bar: a parent of 800, a left space of 10 and a bar of 17
            // give 800 - 20 - 17 = 763.
            const int width = HasXNFAttribute(e, "width") ? Value(e, "width", 0)
                                                          : parent->width() - 2 * m_leftSpace - scrollBar;
            ownTable->SetWidth(width);
            panel->resize(ClampSize(width), panel->height());
        }
        childParent = panel;
        return panel;
    }
    if (XNFElementIs(e, "tr")) {
        if (!currentTable)
            throw EXNFError("no table element defined before tr element");
        // Rows counts the rows begun so far, so the current row's index is Rows - 1, here and in
        // the "td" branch.
        ++currentTable->Rows;
        // The height is read as a plain number, so a "{name}" global is not resolved here and
        // gives 0. A row without the attribute that lies past the recorded heights takes the
        // height of row 0.
        if (HasXNFAttribute(e, "rowheight")) {
            const int height = XNFInt(e, "rowheight", 0);
            if (height > ElementExtentLimit(m_viewer))
                RefusePage(m_fileName, "the row height " + QByteArray::number(height) + " exceeds the limit");
            currentTable->SetRowHeight(currentTable->Rows - 1, height);
        }
        // Each row starts again at the left. A cell raises the counter before use: the first "td"
        // of the second "tr" has Rows 2 and CurrentColumn 1, which is CellRect(1, 0).
        currentTable->CurrentColumn = 0;
        // The row makes nothing: its cells go into the table area.
        childParent = parent;
        return nullptr;
    }
    if (XNFElementIs(e, "td")) {
        if (!currentTable)
            throw EXNFError("no table element defined");
        ++currentTable->CurrentColumn;
        const int row = currentTable->Rows - 1;
        // Happens when a "td" stands in a table before its first "tr"; the test comes before the
        // cell is created and before a row index of -1 could be used.
        if (row < 0)
            throw EXNFError("\"td\" was defined but no \"tr\" before");
        TECXNFPanel* cell = StyledXNFPanel(e, new TECXNFPanel(parent));
        // This is the cell's default place. The cell is returned as a control, so its own "left",
        // "top", "width" or "height" attributes override parts of it afterwards.
        SetBounds(cell, ClampRect(currentTable->CellRect(row, currentTable->CurrentColumn - 1)));
        childParent = cell;
        return cell;
    }
    return nullptr;
}

// Has no childParent to set, so BuildChildren does not descend into these elements. Those that use
// child nodes, such as "button", read them here.
QWidget* TXNFPage::BuildLeafElement(const TXMLNode& e, QWidget* parent)
{
    if (XNFElementIs(e, "image")) {
        auto* image = new TECXNFImage(parent);
        image->SetAvailableInDesignMode(false);
        // The image takes the size of its picture unless the element has a "width";
        // ApplyCommonAttributes then switches this off.
        image->SetAutoSize(true);
        image->SetResourceID(AttributeBytes(e, "name"));
        return image;
    }
    if (XNFElementIs(e, "button")) {
        auto* button = new TECXNFButton(parent);
        button->SetAvailableInDesignMode(false);
        if (const std::optional<QString> style = XNFAttribute(e, "style"))
            button->SetStyle(WideToUtf8(*style));
        if (HasXNFAttribute(e, "indiv_image_id"))
            button->SetIndivImageID(AttributeBytes(e, "indiv_image_id"));
        if (HasXNFAttribute(e, "text"))
            button->SetCaption(m_viewer->ReplaceFields(AttributeBytes(e, "text")));
        // Looks at the first child element alone: an "HtmlHint" behind another element is not
        // taken.
        for (const TXMLNode& child : e.ChildNodes()) {
            if (!child.IsElement())
                continue;
            if (XNFElementIs(child, "HtmlHint")) {
                button->HintTop = XNFInt(child, "top", 0);
                button->HintLeft = XNFInt(child, "left", 0);
                button->HintHeight = XNFInt(child, "height", 0);
                button->HintWidth = XNFInt(child, "width", 0);
                button->HintText = XNFAttribute(child, "text").value_or(QString());
            }
            break;
        }
        return button;
    }
    if (XNFElementIs(e, "text")) {
        auto* label = new TECXNFLabel(parent);
        label->SetAvailableInDesignMode(false);
        if (const std::optional<QString> style = XNFAttribute(e, "style"))
            label->SetStyle(WideToUtf8(*style));
        QString text = e.Text();
        // The two characters backslash and n in the page's text stand for a line break.
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        QByteArray caption = m_viewer->ReplaceFields(WideToUtf8(text));
        // The product id goes in after the fields, so a "[[PID]]" that a field's text brings along
        // is replaced too. The direct parent must be the product panel; a text inside a further
        // panel keeps the mark.
        if (IsProductPanel(parent))
            caption = ReplaceXNFProductId(caption, WideToUtf8(static_cast<TECXNFProductPanel*>(parent)->ProductID));
        label->SetLabelCaption(caption);
        SetMinimumSize(e, label);
        return label;
    }
    if (XNFElementIs(e, "hotspot"))
        return new TXNFHotSpot(parent);
    if (XNFElementIs(e, "html")) {
        auto* html = new TXNFHTMLViewer(parent);
        html->OnLinkClick = [viewer = m_viewer](QObject* sender, const QUrl& link) { viewer->LinkClick(sender, link); };
        html->LoadFromNode(e);
        // The viewer shows itself once its page is there; the common attributes must not.
        return nullptr;
    }
    if (XNFElementIs(e, "radio")) {
        auto* radio = new TECXNFRadioButton(parent);
        radio->AvailableInDesignMode = false;
        if (const std::optional<QString> style = XNFAttribute(e, "style"))
            radio->SetStyle(WideToUtf8(*style));
        radio->SetCaption(m_viewer->ReplaceFields(AttributeBytes(e, "text")));
        SetControlTag(radio, XNFInt(e, "tag", 0));
        if (HasXNFAttribute(e, "onchange"))
            radio->setProperty("HelpKeyword", XNFAttribute(e, "onchange").value_or(QString()));
        radio->GroupID = XNFInt(e, "groupid", 0);
        // The first radio of a group creates the group's list here.
        auto& group = m_radios[radio->GroupID];
        // The presence of the attribute counts, not its value. The buttons built before it in the
        // group are unchecked first, so if several carry the attribute the last one wins.
        if (HasXNFAttribute(e, "checked")) {
            for (const QPointer<TECXNFRadioButton>& earlier : group)
                if (earlier)
                    earlier->setChecked(false);
            radio->setChecked(true);
        }
        // Taken before the button is appended, so it is the button's zero-based position in its
        // group. RestoreRadios looks up stored choices by that same position, so reordering the
        // radios in a page file shifts what is restored.
        radio->GroupIndex = static_cast<int>(group.size());
        group.emplace_back(radio);
        return radio;
    }
    return nullptr;
}

// Makes the control for one element, or returns null for a name it does not know or an element
// that yields no control. childParent stays null unless the element can hold children.
QWidget* TXNFPage::BuildElement(const TXMLNode& e, QWidget* parent, TTableCreator* currentTable,
                                std::unique_ptr<TTableCreator>& ownTable, QWidget*& childParent)
{
    if (XNFElementIs(e, "table") || XNFElementIs(e, "tr") || XNFElementIs(e, "td"))
        return BuildTableElement(e, parent, currentTable, ownTable, childParent);
    for (const char* leafName : {"image", "button", "text", "hotspot", "html", "radio"})
        if (XNFElementIs(e, leafName))
            return BuildLeafElement(e, parent);
    if (XNFElementIs(e, "contentbox") || XNFElementIs(e, "panel")) {
        TECXNFPanel* panel = StyledXNFPanel(e, new TECXNFPanel(parent));
        SetMinimumSize(e, panel);
        // A "contentbox" is built like a "panel" but its "auto_align" is ignored.
        if (XNFElementIs(e, "panel"))
            if (const std::optional<TAlign> align = AutoAlign(XNFAttribute(e, "auto_align").value_or(QString())))
                SetAlign(panel, *align);
        childParent = panel;
        return panel;
    }
    if (XNFElementIs(e, "scrollbox")) {
        auto* box = new TXNFScrollBox(parent);
        SetMinimumSize(e, box);
        if (HasXNFAttribute(e, "color")) {
            const QColor color = SkinColor(static_cast<uint32_t>(XNFInt(e, "color", 0)));
            // A value that gives no valid colour leaves the box's own palette. Otherwise both the
            // viewport and the content widget lying on it are coloured, as the content may not
            // cover the whole viewport.
            if (color.isValid()) {
                QPalette palette = box->viewport()->palette();
                palette.setColor(QPalette::Window, color);
                box->viewport()->setPalette(palette);
                box->Content()->setPalette(palette);
                box->Content()->setAutoFillBackground(true);
            }
        }
        // Just the exact text "0" turns a scroll bar off; "false" leaves it as it was.
        if (XNFAttribute(e, "vertical").value_or(QString()) == QLatin1String("0"))
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (XNFAttribute(e, "horizontal").value_or(QString()) == QLatin1String("0"))
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Children belong to the content widget, since that is what scrolls; parented to the box
        // itself they would stay in place.
        childParent = box->Content();
        return box;
    }
    if (XNFElementIs(e, "product_panel")) {
        const std::optional<QString> id = XNFAttribute(e, "product_id");
        // A product panel must stand directly in a products container and its product must pass
        // the viewer's check. Otherwise childParent stays null as well, so nothing inside it is
        // built, and the container's layout closes up without a gap.
        if (!id || !qobject_cast<TECXNFProductsContainerPanel*>(parent) || !m_viewer->CheckProduct(*id))
            return nullptr;
        auto* panel = static_cast<TECXNFProductPanel*>(StyledXNFPanel(e, new TECXNFProductPanel(parent)));
        panel->ProductID = *id;
        panel->resize(ClampSize(XNFInt(e, "width", panel->width())), ClampSize(XNFInt(e, "height", panel->height())));
        childParent = panel;
        return panel;
    }
    if (XNFElementIs(e, "products_container")) {
        auto* container = static_cast<TECXNFProductsContainerPanel*>(StyledXNFPanel(e, new TECXNFProductsContainerPanel(parent)));
        container->move(container->x(), ClampToInt(XNFInt(e, "top", container->y())));
        container->resize(ClampSize(XNFInt(e, "width", container->width())), container->height());
        container->BottomMargin = XNFInt(e, "margin_bottom", 0);
        container->TopMargin = XNFInt(e, "margin_top", 0);
        container->VProductPanelMargin = XNFInt(e, "margin_vert", 0);
        container->HProductPanelMargin = XNFInt(e, "margin_horz", 0);
        container->MaxPanelsPerRow = XNFInt(e, "max_panels_per_row", 0);
        container->MinimumHeight = XNFInt(e, "minimum_height", 0);
        // Remembered for LayOutProductsContainers, which needs the finished product panels; their
        // number is not known yet.
        m_containers.emplace_back(container);
        childParent = container;
        return container;
    }
    return nullptr;
}

void TXNFPage::ApplyCommonAttributes(const TXMLNode& e, QWidget* control)
{
    // Checked before the clamping below, so that an oversized element refuses the page instead of
    // being cut down silently. With a limit of 7680, a width of 7680 passes and 7681 or -7681 is
    // refused.
    const int limit = ElementExtentLimit(m_viewer);
    for (const char* name : {"left", "top", "width", "height"}) {
        if (!HasXNFAttribute(e, name))
            continue;
        const int value = Value(e, name, 0);
        if (value > limit || value < -limit)
            RefusePage(m_fileName, QByteArray("the ") + name + " " + QByteArray::number(value) + " of a <"
                                       + e.NodeName() + "> exceeds " + QByteArray::number(limit));
    }
    QRect bounds = control->geometry();
    // moveLeft and moveTop keep the size, where setLeft and setTop would move one edge and change
    // it. Attributes that are absent keep what the control already has, such as a cell's place
    // from its table.
    bounds.moveLeft(Value(e, "left", bounds.x()));
    bounds.moveTop(Value(e, "top", bounds.y()));
    bounds.setHeight(ClampSize(Value(e, "height", bounds.height())));
    if (HasXNFAttribute(e, "width")) {
        // Automatic sizing must end before the width is set, or the picture could decide the size
        // again. A height alone leaves it on.
        if (auto* image = qobject_cast<TECXNFImage*>(control))
            image->SetAutoSize(false);
        bounds.setWidth(ClampSize(Value(e, "width", bounds.width())));
    }
    SetBounds(control, ClampRect(bounds));
    if (const std::optional<QString> hint = XNFAttribute(e, "hint"))
        control->setToolTip(*hint);
    const std::optional<QString> onclick = XNFAttribute(e, "onclick");
    QByteArray action;
    if (onclick) {
        action = WideToUtf8(*onclick);
        // The id is filled in before the action is stored, so the action map, the object name and
        // the choice of handler all see the final text. Here too the direct parent decides.
        if (IsProductPanel(control->parentWidget()))
            action = ReplaceXNFProductId(action, WideToUtf8(static_cast<TECXNFProductPanel*>(control->parentWidget())->ProductID));
        SetXNFAction(control, action);
        // A name given earlier is kept.
        if (control->objectName().isEmpty())
            control->setObjectName(XNFActionObjectName(action));
    }
    // Whether "onclick" exists is passed separately, because an empty one still counts as an
    // action and is classified like any other text.
    SetClickHandler(control, action, onclick.has_value());
    // This clears the control's own hidden state; nothing appears until the page panel is shown.
    control->show();
}

void TXNFPage::SetClickHandler(QWidget* control, const QByteArray& actionText, bool hasAction)
{
    TXNFViewer* viewer = m_viewer;
    TNotifyEvent handler;
    // Radios come first: they report to RadioClick even with an "onclick". Other controls without
    // an action get FocusClick, so a click on an empty area still reaches the viewer.
    if (qobject_cast<TECXNFRadioButton*>(control)) {
        handler = [viewer](QObject* sender) { viewer->RadioClick(sender); };
    } else if (hasAction) {
        switch (ClassifyXNFAction(actionText)) {
        case xckShell:
            handler = [viewer](QObject* sender) { viewer->ShellClick(sender); };
            break;
        case xckOverlay:
            handler = [viewer](QObject* sender) { viewer->OverlayClick(sender); };
            break;
        case xckNavigate:
            handler = [viewer](QObject* sender) { viewer->NavigateClick(sender); };
            break;
        }
        if (qobject_cast<TECXNFImage*>(control) || qobject_cast<TECXNFLabel*>(control) ||
            qobject_cast<TXNFHotSpot*>(control))
            control->setCursor(Qt::PointingHandCursor);
    } else {
        handler = [viewer](QObject* sender) { viewer->FocusClick(sender); };
    }
    // OnXNFClick is a separate member of each class, so the type has to be found first. Cells,
    // product panels and containers are TECXNFPanels and take the first branch. A new clickable
    // control type needs its own branch here.
    if (auto* panel = qobject_cast<TECXNFPanel*>(control))
        panel->OnXNFClick = handler;
    else if (auto* label = qobject_cast<TECXNFLabel*>(control))
        label->OnXNFClick = handler;
    else if (auto* image = qobject_cast<TECXNFImage*>(control))
        image->OnXNFClick = handler;
    else if (auto* button = qobject_cast<TECXNFButton*>(control))
        button->OnXNFClick = handler;
    else if (auto* radio = qobject_cast<TECXNFRadioButton*>(control))
        radio->OnXNFClick = handler;
    else if (auto* spot = qobject_cast<TXNFHotSpot*>(control))
        spot->OnXNFClick = handler;
    else if (auto* box = qobject_cast<TXNFScrollBox*>(control))
        box->OnXNFClick = handler;
}

void TXNFPage::LayOutProductsContainers()
{
    for (const QPointer<TECXNFProductsContainerPanel>& container : m_containers) {
        if (!container)
            continue;
        container->resize(container->width(), ClampSize(container->MinimumHeight));
        std::vector<TECXNFProductPanel*> panels;
        for (QObject* child : container->children())
            if (auto* panel = qobject_cast<TECXNFProductPanel*>(child))
                panels.push_back(panel);
        if (!panels.empty()) {
            // Without a count per row (or with 0) the panels stand one below the other.
            const qint64 perRow = std::max(container->MaxPanelsPerRow, 1);
            const qint64 w = panels.front()->width();
            const qint64 marginH = container->HProductPanelMargin;
            const qint64 marginV = container->VProductPanelMargin;
            // Centres a full row, measured by the first panel's width. A container of 600 with
            // three panels of 180 and a gap of 10 needs 560, so x0 is 20 and the columns start at
            // 20, 210 and 400. A row that is not full keeps these columns and is not centred by
            // itself.
            const qint64 x0 = (container->width() - (w * perRow + (perRow - 1) * marginH)) / 2;
            for (size_t k = 0; k < panels.size(); ++k) {
                TECXNFProductPanel* panel = panels[k];
                const qint64 row = qint64(k) / perRow;
                const qint64 col = qint64(k) % perRow;
                SetBounds(panel, QRect(ClampToInt(x0 + (panel->width() + marginH) * col),
                                       ClampToInt(row * (panel->height() + marginV) + container->TopMargin),
                                       panel->width(), panel->height()));
            }
            // Rounds up: five panels at three per row give (5 + 2) / 3 = 2 rows. With panels 100
            // high, a gap of 10 and margins of 5 above and below, the container becomes 200 + 5 +
            // 10 + 5 = 220 high.
            const qint64 rows = (qint64(panels.size()) + perRow - 1) / perRow;
            const qint64 h = panels.front()->height();
            container->resize(container->width(),
                              ClampSize(rows * h + container->TopMargin + (rows - 1) * marginV + container->BottomMargin));
        }
        QWidget* parent = container->parentWidget();
        if (!parent)
            continue;
        for (QObject* sibling : parent->children()) {
            auto* panel = qobject_cast<TECXNFPanel*>(sibling);
            if (!panel || panel == container || qobject_cast<TECXNFProductsContainerPanel*>(panel))
                continue;
            // Page files place what follows as if the container had no height. With the container
            // at 50 and 220 high, a panel at 60 moves to 280, while one at 50 or above stays. A
            // panel below two containers is moved by both, the second test using its already
            // shifted position. Siblings that are not panels stay where they are.
            if (panel->y() > container->y())
                SetBounds(panel, ClampRect(panel->geometry().translated(0, container->height())));
        }
    }
}

void TXNFPage::TakeContentBounds()
{
    m_contentBounds = GetChildControlsBounds(m_panel, m_leftSpace, m_topSpace);
    // The y terms cancel, so this is the height of the bounds plus the bottom space: 400 and 20
    // give 420 wherever the content starts.
    m_contentHeight = m_contentBounds.y() + m_contentBounds.height() + m_bottomSpace - m_contentBounds.y();
    m_contentWidth = m_contentBounds.width();
}

void TXNFPage::RestoreRadios()
{
    // Without stored choices for this page the "checked" attributes from the file stand.
    if (!m_viewer->RestoreStoredParams || !m_viewer->ParamsStore().HasFile(m_fileName))
        return;
    // The radios are held by guarded pointers, so one destroyed since the build is skipped while
    // the others keep their positions.
    for (const auto& [group, radios] : m_radios)
        for (size_t i = 0; i < radios.size(); ++i)
            if (radios[i])
                radios[i]->setChecked(m_viewer->ParamsStore().GetChecked(m_fileName, group, static_cast<int32_t>(i)) != 0);
}

// ---- Showing ---------------------------------------------------------------------------------

void TXNFPage::Layout()
{
    // May run again at any time, for instance after the viewer's size has changed: it starts from
    // the bounds the previous measurement left.
    const QSize view = m_viewer->size();
    if (m_htmlPage) {
        SetBounds(m_panel, QRect(QPoint(0, 0), view));
        return;
    }
    const int vb = m_viewer->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int hb = vb;
    const int boundsRight = m_contentBounds.x() + m_contentBounds.width();
    const int boundsBottom = m_contentBounds.y() + m_contentBounds.height();
    // A bar is needed when the content is too high, or when it fits just barely and the other bar
    // takes the room. With a view of 800 x 600, a bar of 17 and content 590 high, 600 is enough,
    // but if the content reaches past 800 the horizontal bar leaves 583 and the vertical one is
    // needed too.
    const bool vertical = !m_noScrollbars && (view.height() < m_contentHeight ||
                                              (view.height() - hb < m_contentHeight && view.width() < boundsRight));
    const bool horizontal = !m_noScrollbars && (view.width() < m_contentWidth ||
                                                (view.width() - vb < m_contentWidth && view.height() < boundsBottom));
    // The panel is at least as large as the content and otherwise fills the view left beside the
    // bars, which gives the centring below its room.
    const int width = std::max(m_contentWidth, vertical ? view.width() - vb : view.width());
    const int height = std::max(m_contentHeight + m_space, horizontal ? view.height() + m_space - hb : view.height() + m_space);
    m_panel->resize(ClampSize(width), ClampSize(height));
    // Resizing the panel can move aligned controls, so the bounds are taken anew before centring
    // uses them. Centring moves the controls again, hence the second measurement, which the next
    // layout starts from.
    TakeContentBounds();
    CenterChildControls(m_panel, m_bottomSpace, m_hcenter, m_contentBounds, m_vcenter);
    TakeContentBounds();
}

void TXNFPage::Show()
{
    // Laid out before it becomes visible, so the page appears at once in its place for the view's
    // current size.
    Layout();
    m_panel->show();
}

void TXNFPage::Hide()
{
    m_panel->hide();
}

bool TXNFPage::IsShown() const
{
    // Asks for the panel's own hidden flag. isVisible would also be false while the viewer or its
    // window is hidden, although this page is the chosen one.
    return !m_panel->isHidden();
}

template <class Visit>
void TXNFPage::ForEachButton(Visit&& visit)
{
    // Searches the whole tree, so buttons in cells, boxes and product panels are visited too.
    for (TECXNFButton* button : m_panel->findChildren<TECXNFButton*>())
        visit(button);
}

void TXNFPage::SetCurrentAction(const QString& action)
{
    // While navigation is locked the buttons keep the state LockNavigation gave them.
    if (m_locked)
        return;
    const QString wanted = action.toLower();
    ForEachButton([this, &wanted](TECXNFButton* button) {
        // The button's action is normalised by the viewer before comparing, while `action` is just
        // lower-cased, so the caller must pass it in normalised form.
        const QString own = m_viewer->NormalizeProgramLocator(Utf8ToWide(XNFActionOf(button))).toLower();
        button->setEnabled(true);
        button->SetAllowAllUp(own != wanted);
        button->SetDown(own == wanted);
    });
}

void TXNFPage::LockNavigation()
{
    // The flag keeps a later SetCurrentAction from enabling the buttons again. Buttons without an
    // action are shown pressed and the others released, all of them disabled.
    m_locked = true;
    ForEachButton([](TECXNFButton* button) {
        const bool noAction = XNFActionOf(button).isEmpty();
        button->setEnabled(false);
        button->SetAllowAllUp(!noAction);
        button->SetDown(noAction);
    });
}

void TXNFPage::UnlockNavigation()
{
    // Lifts the lock but leaves the buttons disabled; the next SetCurrentAction enables them and
    // sets which one is down.
    m_locked = false;
}

} // namespace woc
