#include "controls/xnf/xnf_controls.h"

#include "controls/geometry/control_geometry.h"
#include "controls/styles/style_registry.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace woc {

namespace {

bool IsClickRelease(QWidget* widget, const QMouseEvent* event)
{
    return widget->rect().contains(event->position().toPoint());
}

} // namespace

void ReportXNFClick(QWidget* control)
{
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sink = dynamic_cast<IXNFClickSink*>(w)) {
            sink->XNFClickReported(control);
            return;
        }
}

void RunXNFClick(QWidget* control, const TNotifyEvent& handler, bool reportFirst)
{
    try {
        QPointer<QWidget> self(control);
        if (reportFirst)
            ReportXNFClick(control);
        if (self && handler)
            handler(control);
        // The handler may have taken the page away.
        if (!reportFirst && self)
            ReportXNFClick(control);
    } catch (...) {
        ReportHandlerException("XNF page click");
    }
}

TECXNFPanel::TECXNFPanel(QWidget* parent) : TECPanel(parent) {}

void TECXNFPanel::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release that makes the click comes here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        TECPanel::mousePressEvent(event);
}

void TECXNFPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TECPanel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (IsClickRelease(this, event))
        RunXNFClick(this, OnXNFClick, false);
}

TECXNFLabel::TECXNFLabel(QWidget* parent) : TECLabel(parent)
{
    WordWrap = true;
}

void TECXNFLabel::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release that makes the click comes here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        TECLabel::mousePressEvent(event);
}

void TECXNFLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TECLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (IsClickRelease(this, event))
        RunXNFClick(this, OnXNFClick, false);
}

TECXNFImage::TECXNFImage(QWidget* parent) : TECImage(parent) {}

void TECXNFImage::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release that makes the click comes here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        TECImage::mousePressEvent(event);
}

void TECXNFImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TECImage::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (IsClickRelease(this, event))
        RunXNFClick(this, OnXNFClick, false);
}

TECXNFButton::TECXNFButton(QWidget* parent) : TECButton(parent)
{
    OnClick = [this](QObject*) { RunXNFClick(this, OnXNFClick, true); };
}

TECXNFRadioButton::TECXNFRadioButton(QWidget* parent) : TECRadioButton(parent)
{
    // Radio buttons of one group may sit on different panels, and those of one panel may belong
    // to different groups: the page groups them, not Qt.
    setAutoExclusive(false);
    connect(this, &QAbstractButton::clicked, this, [this] { RunXNFClick(this, OnXNFClick, false); });
}

TECXNFHtmlViewer::TECXNFHtmlViewer(QWidget* parent) : TECHtmlViewer(parent) {}

void TECXNFHtmlViewer::mouseReleaseEvent(QMouseEvent* event)
{
    TECHtmlViewer::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        RunXNFClick(this, {}, false);
}

TECXNFOverlay::TECXNFOverlay(QWidget* parent) : TECXNFPanel(parent), m_html(new TECXNFHtmlViewer(this))
{
    m_html->setObjectName(QStringLiteral("OverlayHtmlViewer"));
    // The panel draws the card's border; a frame of the viewer's own would be a second one.
    m_html->setFrameShape(QFrame::NoFrame);
    SetAlign(m_html, alClient);
    hide();
}

void TECXNFOverlay::UseDesignStyles()
{
    // Only styles the design has: a lab's design without them keeps the plain look and asks
    // nothing. Looked up at each showing, since the design may be read after the viewer is made.
    const TStyleRegistry* registry = InstalledStyleRegistry();
    if (!registry)
        return;
    if (Style() != kPanelStyle && registry->HasStyle("panel", kPanelStyle))
        SetStyle(kPanelStyle);
    if (m_html->Style() != kHtmlStyle && registry->HasStyle("html_viewer", kHtmlStyle))
        m_html->SetStyle(kHtmlStyle);
}

TXNFHotSpot::TXNFHotSpot(QWidget* parent) : QWidget(parent)
{
    SetWindowedControl(this, false);
}

void TXNFHotSpot::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release that makes the click comes here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void TXNFHotSpot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (IsClickRelease(this, event))
        RunXNFClick(this, OnXNFClick, false);
}

TXNFScrollBox::TXNFScrollBox(QWidget* parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(m_content);
}

void TXNFScrollBox::FitContent()
{
    QRect bounds;
    for (QObject* child : m_content->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            bounds = bounds.united(widget->geometry());
    m_content->resize(std::max(bounds.right() + 1, 0), std::max(bounds.bottom() + 1, 0));
}

void TXNFScrollBox::wheelEvent(QWheelEvent* event)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + XNFWheelStep(event->angleDelta().y()));
    event->accept();
}

void TXNFScrollBox::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release that makes the click comes here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QScrollArea::mousePressEvent(event);
}

void TXNFScrollBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (IsClickRelease(this, event))
        RunXNFClick(this, OnXNFClick, false);
}

int XNFWheelStep(int angleDeltaY)
{
    if (angleDeltaY > 0)
        return -30;
    if (angleDeltaY < 0)
        return 30;
    return 0;
}

} // namespace woc
