/*
 * Turns hint elements of an XML file into hint objects and shows them as small rendered windows.
 * The manager loads the definitions, finds a hint by name and calls ShowFor, which passes through
 * ActivateHint (size and position) and Render (picture) to the window. A definition is built by
 * applying its master first and its own values on top. The process-wide manager and the anchor
 * widget are shared state in this file: actions and commands take their anchor from there, so
 * SetSmartHintAnchor has to run before them for a hint to appear beside a control.
 */
#include "foundation/ui/smart_hints.h"

#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace woc {

// The hint's window: frameless, top-most, never takes the focus; paints the rendered content.
class TSmartHintWindow : public QWidget {
public:
    TSmartHintWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus)
    {
        // Together with the no-focus window flag this keeps typing in the control the hint belongs
        // to while the hint appears.
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Qt does not clear the background for an opaque widget, so paintEvent must cover the
        // whole rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The picture is transparent wherever nothing was drawn, so the tooltip colour is laid
        // down first and shows through there.
        painter.fillRect(rect(), palette().toolTipBase());
        painter.drawImage(QPoint(0, 0), Picture);
    }
};

namespace {

// Masters refer to masters; a cycle in the file ends here.
constexpr int kMaxMasterDepth = 8;

// A QPointer turns null when the widget is destroyed, so a closed editor does not leave a dangling
// anchor.
QPointer<QWidget> g_anchor;
// As a static object this can outlive the application object, a case the destructor of TSmartHint
// handles. FreeSmartHintManager destroys the hints earlier.
std::unique_ptr<TSmartHintManager> g_manager;

// Falls back to the primary screen and then to 96 dpi, so the result is positive and MakeFont can
// divide by it.
double ScreenDpi(const QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

// A missing or unknown keyword gives left, so one horizontal bit is set in each case.
uint8_t HorizontalAlignment(const QString& keyword)
{
    if (keyword.compare(u"center", Qt::CaseInsensitive) == 0)
        return shaCenter;
    if (keyword.compare(u"right", Qt::CaseInsensitive) == 0)
        return shaRight;
    return shaLeft;
}

// An unknown vertical keyword stands for the default, the top.
uint8_t VerticalAlignment(const QString& keyword)
{
    if (keyword.compare(u"middle", Qt::CaseInsensitive) == 0)
        return shaMiddle;
    if (keyword.compare(u"bottom", Qt::CaseInsensitive) == 0)
        return shaBottom;
    return shaTop;
}

TSmartHintFontUnit FontUnitOf(const QString& keyword)
{
    if (keyword.compare(u"pt", Qt::CaseInsensitive) == 0)
        return TSmartHintFontUnit::Point;
    if (keyword.compare(u"mm", Qt::CaseInsensitive) == 0)
        return TSmartHintFontUnit::Millimeter;
    if (keyword.compare(u"in", Qt::CaseInsensitive) == 0)
        return TSmartHintFontUnit::Inch;
    return TSmartHintFontUnit::Pixel;
}

bool HasChildElements(const TXMLNode& node)
{
    for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (child.IsElement())
            return true;
    }
    return false;
}

// The last hint element of the file whose identifier equals the name ignoring case.
TXMLNode FindLastHintElement(const TXMLNode& top, const QString& identifier)
{
    // Later matches overwrite earlier ones, so with duplicate identifiers the last element serves
    // as master. FindHint differs on both points: it takes the first match and compares case
    // exactly.
    TXMLNode found;
    for (TXMLNode child = top.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (child.IsElement() &&
            child.GetAttribute("identifier").trimmed().compare(identifier.trimmed(), Qt::CaseInsensitive) == 0)
            found = child;
    }
    return found;
}

// Failures that derive from std::exception are logged and give a null image, as do an empty name
// and a missing file. ActivateHint treats a null image as a text-only hint, so one bad picture
// does not stop the loading of the remaining hints.
QImage LoadBackground(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        return {};
    const QString path = ResolvePathIgnoringCase(fileName.trimmed());
    if (!QFileInfo(path).isFile())
        return {};
    try {
        // Pictures of the installation may carry the trailing marker of the protected form.
        const std::unique_ptr<QBuffer> stream = OpenDecryptedFile(path, {});
        return stream ? QImage::fromData(stream->data()) : QImage();
    } catch (const std::exception& e) {
        LogMessage("Smart hint background " + WideToUtf8(path) + ": " + QByteArray(e.what()));
        return {};
    }
}

// Measures with the metrics of the target device, since a point size maps to a different pixel
// count at each resolution. The tolerance keeps floating-point noise from costing a font step when
// the text fits exactly.
bool TextFits(const QFont& font, const QRectF& box, int flags, const QString& text, const QPaintDevice* device)
{
    const QFontMetricsF metrics(font, device);
    const QRectF needed = metrics.boundingRect(box, flags, text);
    constexpr double kTolerance = 0.01;
    return needed.width() <= box.width() + kTolerance && needed.height() <= box.height() + kTolerance;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSmartHint

TSmartHint::TSmartHint() = default;

TSmartHint::~TSmartHint()
{
    if (!QCoreApplication::instance()) {
        // After the application is gone widgets and timers cannot be destroyed; the process is
        // ending anyway.
        (void)m_autoHideTimer.release();
        (void)m_window.release();
        return;
    }
    if (m_autoHideTimer)
        m_autoHideTimer->stop();
}

void TSmartHint::ReadFromXML(const TXMLNode& element, const TXMLNode& top)
{
    // The name comes from the element itself; ApplyDefinition does not touch it, so a hint with a
    // master keeps its own identifier.
    Name = WideToUtf8(element.GetAttribute("identifier").trimmed());
    ApplyDefinition(element, top, 0);
}

// Applies the master recursively and then this node, so the node's own values win. If A names B
// and B names A, the two alternate until depth 8, where the reference is no longer followed and
// the recursion unwinds. The last definition applied is still the element's own.
void TSmartHint::ApplyDefinition(const TXMLNode& node, const TXMLNode& top, int depth)
{
    bool inherited = false;
    const TXMLNode masterRef = node.FindChild("MasterNode");
    if (!masterRef.IsNull() && depth < kMaxMasterDepth) {
        const TXMLNode master = FindLastHintElement(top, masterRef.GetAttribute("nodename"));
        if (!master.IsNull() && !(master == node)) {
            LogMessage("Copying from other node!");
            ApplyDefinition(master, top, depth + 1);
            inherited = true;
        }
    }
    // Attributes the element does not name keep what the master gave.
    if (node.HasAttribute("autohide_interval") || !inherited)
        AutoHideInterval = GetAttrIntDef(node, "autohide_interval", 0);
    // Without a master, an element that has children defaults to -1 (unlimited) and an empty one
    // to 0. With a master applied, a missing attribute leaves the master's value alone.
    if (node.HasAttribute("max_activation_count") || !inherited)
        MaxActivationCount = GetAttrIntDef(node, "max_activation_count", HasChildElements(node) ? -1 : 0);

    for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QByteArray name = child.NodeName();
        // Inheritance works per child element, not per attribute: a Margins element naming just
        // left sets the other three to 0 instead of keeping the master's. Text and Background
        // likewise reset what they do not name to the defaults given here.
        if (name == "Margins") {
            Margins.Left = GetAttrIntDef(child, "left", 0);
            Margins.Right = GetAttrIntDef(child, "right", 0);
            Margins.Top = GetAttrIntDef(child, "top", 0);
            Margins.Bottom = GetAttrIntDef(child, "bottom", 0);
        } else if (name == "Background") {
            Background = LoadBackground(child.GetAttribute("filename"));
            LimitToImage = GetAttrBoolDef(child, "limit_size_to_image", true);
        } else if (name == "Text") {
            Text = child.Text();
            // Joins one horizontal and one vertical bit; center with middle gives 0x02 | 0x10 =
            // 0x12.
            Alignment = uint8_t(HorizontalAlignment(child.GetAttribute("horizontal_align")) |
                                VerticalAlignment(child.GetAttribute("vertical_align")));
            FontName = child.GetAttribute("fontname", QStringLiteral("Arial"));
            FontSize = GetAttrIntDef(child, "fontsize", 12);
            FontUnit = FontUnitOf(child.GetAttribute("fontunit"));
        }
        // "MasterNode" was applied first; "Font" is ignored.
    }
}

QTimer* TSmartHint::AutoHideTimer()
{
    if (!m_autoHideTimer) {
        m_autoHideTimer = std::make_unique<QTimer>();
        m_autoHideTimer->setSingleShot(true);
        // The lambda holds a bare this pointer, which is sound because the hint owns the timer and
        // cannot be copied. Hide stops the timer but does not delete it, so it may run inside the
        // timer's own signal.
        QObject::connect(m_autoHideTimer.get(), &QTimer::timeout, [this] {
            LogMessage("Hiding " + Name);
            Hide();
        });
    }
    return m_autoHideTimer.get();
}

void TSmartHint::ShowFor(QWidget* control)
{
    // Set before ActivateHint, which reads Anchor to choose the screen and the position.
    Anchor = control;
    // The size 100 x 60 matters just for a background that does not limit the hint to its image;
    // the origin is used when there is no anchor.
    if (!ActivateHint(QRect(0, 0, 100, 60), Text))
        return;
    // Starting a running timer restarts it, so showing a visible hint again gives it the full
    // interval.
    if (AutoHideInterval > 0)
        AutoHideTimer()->start(AutoHideInterval);
}

// Converts the size to points, the unit Qt scales by the device resolution. 12 pixels at 96 dpi
// become 12 * 72 / 96 = 9 points, and at 144 dpi 6 points, which keeps the height at 12 device
// pixels in both cases.
QFont TSmartHint::MakeFont(int32_t size, double dpi) const
{
    QString family = FontName.trimmed();
    if (family.isEmpty())
        family = QStringLiteral("Arial");
    double points = size;
    switch (FontUnit) {
    case TSmartHintFontUnit::Pixel:
        points = size * 72.0 / dpi;
        break;
    case TSmartHintFontUnit::Point:
        break;
    case TSmartHintFontUnit::Inch:
        points = size * 72.0;
        break;
    case TSmartHintFontUnit::Millimeter:
        points = size * 72.0 / 25.4;
        break;
    }
    QFont font(family);
    // Qt rejects point sizes of zero or less, hence the lower bound.
    font.setPointSizeF(std::max(points, 0.1));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

int TSmartHint::TextFlags() const
{
    int flags = Qt::TextWordWrap;
    if (Alignment & shaCenter)
        flags |= Qt::AlignHCenter;
    else if (Alignment & shaRight)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (Alignment & shaMiddle)
        flags |= Qt::AlignVCenter;
    else if (Alignment & shaBottom)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    return flags;
}

// The edges are computed as x + width because QRect::right() lies one pixel short of that. For an
// anchor at (100, 200) of 80 x 20 and a hint of 50 x 30, position 0 gives (45, 200), 1 gives (185,
// 200), 2 gives (100, 165) and 3 gives (100, 225). Unknown positions count as 1.
QPoint TSmartHint::PlaceBesideAnchor(const QRect& anchorArea, uint8_t position, const QSize& size)
{
    constexpr int kGap = 5;
    const int left = anchorArea.x();
    const int top = anchorArea.y();
    const int right = anchorArea.x() + anchorArea.width();
    const int bottom = anchorArea.y() + anchorArea.height();
    switch (position) {
    case 0:
        return {left - kGap - size.width(), top};
    case 2:
        return {left, top - kGap - size.height()};
    case 3:
        return {left, bottom + kGap};
    default:
        return {right + kGap, top};
    }
}

QPoint TSmartHint::KeepOnDesktop(const QRect& hint, const QRect& desktop)
{
    int x = hint.x();
    int y = hint.y();
    const int desktopRight = desktop.x() + desktop.width();
    const int desktopBottom = desktop.y() + desktop.height();
    if (y + hint.height() > desktopBottom)
        y -= y + hint.height() - desktopBottom;
    if (x + hint.width() > desktopRight)
        x -= x + hint.width() - desktopRight;
    // The left and top limits come last, so a hint larger than the desktop shows its top-left
    // part. On a desktop 1920 wide starting at 0, a hint 100 wide at x = 1900 moves to 1820.
    return {std::max(x, desktop.x()), std::max(y, desktop.y())};
}

void TSmartHint::Render(const QSize& size, const QRectF& textBox, const QString& text, double dpi)
{
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    Rendered = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // QImage stores its resolution per metre: 96 / 0.0254 rounds to 3780. It must match the dpi
    // given to MakeFont, or the font's points would not turn back into the intended pixels.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    Rendered.setDotsPerMeterX(dotsPerMeter);
    Rendered.setDotsPerMeterY(dotsPerMeter);
    Rendered.fill(Qt::transparent);

    QPainter painter(&Rendered);
    if (!Background.isNull())
        painter.drawImage(QRect(QPoint(0, 0), Background.size()), Background);
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        painter.setLayoutDirection(Qt::RightToLeft);
    const int flags = TextFlags();
    int32_t fontSize = FontSize > 0 ? FontSize : 12;
    QFont font = MakeFont(fontSize, dpi);
    // Shrinks the font one unit at a time until the wrapped text fits. At size 1 the loop ends and
    // the text is drawn whether or not it fits. FontSize itself is unchanged, so the next showing
    // starts from the defined size again.
    while (fontSize > 1 && !TextFits(font, textBox, flags, text, &Rendered)) {
        LogMessage("Decreasing Fontsize");
        --fontSize;
        font = MakeFont(fontSize, dpi);
    }
    m_renderedFontSize = fontSize;
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(textBox, flags, text);
}

bool TSmartHint::ActivateHint(const QRect& rect, const QString& text)
{
    // A negative maximum switches the limit off. The comparison is strict: with a maximum of 2,
    // counts 0, 1 and 2 still show the hint and 3 is refused.
    if (MaxActivationCount >= 0 && ActivationCount > MaxActivationCount) {
        LogMessage("Exiting ActivateHint");
        return false;
    }
    QScreen* screen = Anchor ? Anchor->screen() : QGuiApplication::primaryScreen();
    const double dpi = ScreenDpi(screen);

    QSize size;
    QRectF textBox;
    // Three cases set the size: the text's own extent, the picture's size, or the caller's
    // rectangle. The text box starts out equal to it.
    if (Background.isNull()) {
        // The text's own box, measured in a large layout on a scratch picture.
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = int(std::lround(dpi / 0.0254));
        scratch.setDotsPerMeterX(dotsPerMeter);
        scratch.setDotsPerMeterY(dotsPerMeter);
        const QFontMetricsF metrics(MakeFont(FontSize > 0 ? FontSize : 12, dpi), &scratch);
        // The very large layout box keeps ordinary text from wrapping, so its width comes from its
        // own line breaks.
        const QRectF measured = metrics.boundingRect(QRectF(0, 0, 20000, 20000), TextFlags(), text);
        // Rounded up, so a fractional extent is not cut and does not trigger the shrinking in
        // Render.
        size = QSize(int(std::ceil(measured.width())), int(std::ceil(measured.height())));
        textBox = QRectF(QPointF(0, 0), QSizeF(size));
    } else if (LimitToImage) {
        size = Background.size();
        textBox = QRectF(QPointF(0, 0), QSizeF(size));
    } else {
        size = rect.size();
        textBox = QRectF(QPointF(0, 0), QSizeF(size));
    }

    QPoint position = rect.topLeft();
    // mapToGlobal gives screen coordinates, which the hint needs because its window has no parent.
    if (Anchor)
        position = PlaceBesideAnchor(QRect(Anchor->mapToGlobal(QPoint(0, 0)), Anchor->size()), Position, size);

    // Each margin is added to the coordinate of its edge: left = 10 moves the left edge from 0 to
    // 10, and right = -10 moves a right edge from 200 to 190. The size of the hint stays as chosen
    // above.
    textBox.setLeft(textBox.left() + Margins.Left);
    textBox.setTop(textBox.top() + Margins.Top);
    textBox.setRight(textBox.right() + Margins.Right);
    textBox.setBottom(textBox.bottom() + Margins.Bottom);
    m_textBox = textBox;

    Render(size, textBox, text, dpi);

    if (!screen)
        screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Uses the available area, which leaves out space such as a taskbar. Shifting changes the
    // position but not the size, so the rendered picture remains valid.
    if (screen)
        position = KeepOnDesktop(QRect(position, size), screen->availableGeometry());
    m_bounds = QRect(position, size);

    // A hint that is already showing keeps its window and just gets a new picture and place.
    if (!m_window)
        m_window = std::make_unique<TSmartHintWindow>();
    m_window->Picture = Rendered;
    m_window->setGeometry(m_bounds);
    m_window->show();
    // A visible window with unchanged geometry would not repaint by itself after the picture
    // changed.
    m_window->update();
    return true;
}

void TSmartHint::Hide()
{
    if (m_autoHideTimer)
        m_autoHideTimer->stop();
    // Destroys the window, so Window() returns null until the next activation. Rendered and the
    // last bounds stay readable.
    m_window.reset();
    Anchor = nullptr;
}

QWidget* TSmartHint::Window() const
{
    return m_window.get();
}

bool TSmartHint::IsShowing() const
{
    return m_window && m_window->isVisible();
}

// ---------------------------------------------------------------------------------------------
// TSmartHintManager

TSmartHintManager::TSmartHintManager() = default;
TSmartHintManager::~TSmartHintManager() = default;

void TSmartHintManager::LoadFromFile(const QString& fileName)
{
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    if (document)
        LoadFromDocument(*document);
}

// Appends to Hints without clearing, so a second load adds to the first. Masters are looked up in
// the document and not among the finished hints, so a master may stand after the hint that uses
// it.
void TSmartHintManager::LoadFromDocument(const TXMLDocument& document)
{
    const TXMLNode top = document.DocumentElement();
    if (top.IsNull())
        return;
    for (TXMLNode child = top.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.IsElement() || child.GetAttribute("identifier").trimmed().isEmpty())
            continue;
        auto hint = std::make_unique<TSmartHint>();
        hint->ReadFromXML(child, top);
        Hints.push_back(std::move(hint));
    }
}

void TSmartHintManager::ExecuteAction(const QByteArray& name)
{
    LogMessage("-----------------------> Executing Action " + name);
    // A null anchor, also after its widget was destroyed, is allowed here: the hint then appears
    // on the primary screen.
    if (HasHint(name))
        ShowHint(g_anchor.data(), name);
}

void TSmartHintManager::ExecuteCommand(const QByteArray& name)
{
    LogMessage("-----------------------> Executing Command " + name);
    if (HasHint(name))
        ShowHint(g_anchor.data(), name);
}

// True means the name was found; a hint refused for its activation count gives true as well.
bool TSmartHintManager::ShowHint(QWidget* control, const QByteArray& name)
{
    TSmartHint* hint = FindHint(name);
    if (!hint)
        return false;
    hint->ShowFor(control);
    return true;
}

bool TSmartHintManager::HideHint(const QByteArray& name)
{
    TSmartHint* hint = FindHint(name);
    if (!hint)
        return false;
    // Copied first because Hide clears the hint's own anchor, and the repaint comes after the
    // window is gone. A hint that is not showing has nothing to repaint unless its last activation
    // was refused.
    const QPointer<QWidget> anchor = hint->Anchor;
    hint->Hide();
    if (anchor)
        anchor->repaint();
    return true;
}

// The list owns its hints through pointers, so the result survives growth of the list but not
// removal of its entry or FreeSmartHintManager.
TSmartHint* TSmartHintManager::FindHint(const QByteArray& name) const
{
    for (const auto& hint : Hints) {
        if (hint->Name == name)
            return hint.get();
    }
    return nullptr;
}

bool TSmartHintManager::HasHint(const QByteArray& name) const
{
    return FindHint(name) != nullptr;
}

TSmartHintManager& GetSmartHintManager()
{
    if (!g_manager) {
        // Stored before the file is read. If reading throws, later calls get this manager and do
        // not try the file again until FreeSmartHintManager has run.
        g_manager = std::make_unique<TSmartHintManager>();
        const QString fileName = ResolvePathIgnoringCase(QStringLiteral("{Data}\\smarthint.dat"));
        if (QFileInfo(fileName).isFile())
            g_manager->LoadFromFile(fileName);
    }
    return *g_manager;
}

void FreeSmartHintManager()
{
    // Destroys the hints with their windows and timers; references from GetSmartHintManager are
    // invalid afterwards. The anchor is separate and stays set.
    g_manager.reset();
}

void SetSmartHintAnchor(QWidget* control)
{
    // Null clears the anchor. The widget stays owned by its caller, and hints already showing keep
    // the anchor they were shown with.
    g_anchor = control;
}

QWidget* GetSmartHintAnchor()
{
    return g_anchor.data();
}

} // namespace woc
