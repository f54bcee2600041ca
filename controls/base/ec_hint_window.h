#pragma once
// The program's hint window: hints come as byte strings, UTF-8 with its mark or ANSI, and are
// shown decoded in a small window sized to the widest line. The designer shows its drag hint in
// it through ShowDragHint/HideDragHint. InstallHintWindow makes the window and filters the
// application's tool-tip events, so that a tool tip set from a marked UTF-8 byte string is shown
// decoded (through Qt's tool tip, which also hides it as the pointer moves on).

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

// Once per process: the hint window and the filter of the application's tool tips.
void InstallHintWindow(QCoreApplication* app);
// The installed hint window; nullptr before InstallHintWindow.
TECHintWindow* ApplicationHintWindow();

// The designer's drag hint at a global position; both do nothing without the hint window.
void ShowDragHint(const QPoint& globalPos, const QByteArray& hint);
void HideDragHint();

} // namespace woc
