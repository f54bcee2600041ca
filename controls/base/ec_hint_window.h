#pragma once
// The program's hint window: hints come as byte strings, UTF-8 with its mark or ANSI, and are
// shown decoded in a small window sized to the widest line. InstallHintWindow makes it show
// every tool tip of the application (an application-wide filter of tool-tip events); the
// designer shows its drag hint through ShowDragHint/HideDragHint.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QWidget>

class QCoreApplication;

namespace woc {

// A hint text as shown: a marked UTF-8 or ANSI byte string decoded.
QString DecodeHintText(const QByteArray& hint);
// A widget's tool tip back as the byte string it was set from when it carries the UTF-8 mark
// as single characters (a byte string widened byte by byte); otherwise the text itself.
QString ToolTipDisplayText(const QString& toolTip);

class TECHintWindow : public QWidget {
public:
    explicit TECHintWindow(QWidget* parent = nullptr);

    // Decodes and shows the hint: right to left the rectangle first moves right by the hint's
    // widest line (measured as bytes) + 5; its right edge becomes left + widest line + 5.
    // Returns the rectangle the window was given.
    QRect ActivateHint(QRect rect, const QByteArray& hint);
    void SetHintText(const QString& text);
    const QString& HintText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_activating = false;
};

// Once per process: the application's tool tips go through the hint window.
void InstallHintWindow(QCoreApplication* app);
// The installed hint window; nullptr before InstallHintWindow.
TECHintWindow* ApplicationHintWindow();

// The designer's drag hint at a global position; both do nothing without the hint window.
void ShowDragHint(const QPoint& globalPos, const QByteArray& hint);
void HideDragHint();

} // namespace woc
