#include "controls/base/ec_hint_window.h"

#include "app/core/html_layout_guard.h"
#include "foundation/text/utf8_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace woc {

namespace {

constexpr int kRectExtra = 5;
constexpr int kWindowExtra = 6;

QPointer<TECHintWindow>& HintWindowRef()
{
    static QPointer<TECHintWindow> window;
    return window;
}

// Hints stay three times as long as the toolkit's own pause for a text of that length.
int HintHidePause(const QString& text)
{
    return 3 * (10000 + 40 * int(std::max<qsizetype>(0, text.size() - 100)));
}

int TextHeight(const QFontMetrics& metrics, const QString& text)
{
    const QString normalised = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return int(normalised.count(QLatin1Char('\n')) + 1) * metrics.lineSpacing();
}

class THintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // A tool tip set from a byte string is shown decoded; every tip stays the tripled pause and
    // hides as usual when the pointer moves on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // No exception may leave the event dispatch.
        try {
            const QString text = widget->toolTip();
            if (text.isEmpty())
                return false; // the widget's own tips (an item view's rows)
            QString shown = ToolTipDisplayText(text);
            // A tip shown as rich text (a hint of the lab's pages may be HTML) is laid out as a page.
            if (Qt::mightBeRichText(shown))
                shown = HtmlForTextLayout(shown);
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shown, widget, QRect(),
                               HintHidePause(shown));
            return true;
        } catch (...) {
            return false;
        }
    }
};

} // namespace

QString DecodeHintText(const QByteArray& hint)
{
    return Utf8ToWide(hint, true);
}

QString ToolTipDisplayText(const QString& toolTip)
{
    static const QString mark = QStringLiteral("\u00EF\u00BB\u00BF");
    if (!toolTip.startsWith(mark))
        return toolTip;
    for (QChar c : toolTip)
        if (c.unicode() > 0xFF)
            return toolTip;
    return DecodeHintText(toolTip.toLatin1());
}

TECHintWindow::TECHintWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QRect TECHintWindow::ActivateHint(QRect rect, const QByteArray& hint)
{
    m_activating = true;
    SetHintText(DecodeHintText(hint));
    const QFontMetrics metrics = fontMetrics();
    if (layoutDirection() == Qt::RightToLeft)
        rect.translate(MaxLineTextWidth(metrics, QString::fromLatin1(hint)) + kRectExtra, 0);
    rect.setRight(rect.left() + MaxLineTextWidth(metrics, m_text) + kRectExtra - 1);
    rect.setHeight(TextHeight(metrics, m_text) + kRectExtra);
    m_activating = false;
    setGeometry(rect);
    show();
    update();
    return rect;
}

void TECHintWindow::SetHintText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (!m_activating) {
        const QFontMetrics metrics = fontMetrics();
        resize(MaxLineTextWidth(metrics, m_text) + kWindowExtra, TextHeight(metrics, m_text) + kWindowExtra);
    }
    update();
}

void TECHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().toolTipBase());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::ToolTipText));
    QString text = m_text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    painter.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, text);
}

void InstallHintWindow(QCoreApplication* app)
{
    if (!app || HintWindowRef())
        return;
    auto* window = new TECHintWindow();
    // The window goes when the application ends its event loop.
    QObject::connect(app, &QCoreApplication::aboutToQuit, window, [] { delete HintWindowRef().data(); });
    HintWindowRef() = window;
    app->installEventFilter(new THintFilter(app));
}

TECHintWindow* ApplicationHintWindow()
{
    return HintWindowRef().data();
}

void ShowDragHint(const QPoint& globalPos, const QByteArray& hint)
{
    if (TECHintWindow* window = ApplicationHintWindow())
        window->ActivateHint(QRect(globalPos, QSize(0, 0)), hint);
}

void HideDragHint()
{
    if (TECHintWindow* window = ApplicationHintWindow())
        window->hide();
}

} // namespace woc
