#pragma once
// Smart hints: help bubbles that the lab defines in the data file "{Data}\smarthint.dat" - a
// text, or a picture with a text on it - shown as a top-most window beside a control when the
// user runs a named action or editing command, or when an editor asks for one; optionally hiding
// themselves after a time, and limited in how often they appear.
//
// Hint file: below the top element each child element with a non-empty "identifier" is one
// hint, with the attributes "autohide_interval" (ms, 0 stays) and "max_activation_count" (-1
// unlimited; default -1 when the element has child elements, else 0) and the children
// "MasterNode nodename=..." (start from that hint's definition), "Margins left right top bottom",
// "Background filename limit_size_to_image" and "Text horizontal_align vertical_align fontname
// fontsize fontunit" holding the text. "Font" is accepted and ignored.
//
// Main thread only.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QTimer;

namespace woc {

// The alignment keywords of a hint's text; one horizontal and one vertical are set.
enum TSmartHintAlignment : uint8_t {
    shaLeft = 0x01,
    shaCenter = 0x02,
    shaRight = 0x04,
    shaTop = 0x08,
    shaMiddle = 0x10,
    shaBottom = 0x20,
};

// The unit of a hint's font size.
enum class TSmartHintFontUnit : uint8_t { Pixel, Point, Inch, Millimeter };

struct TSmartHintMargins {
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
};

class TSmartHintWindow;

class TSmartHint {
public:
    TSmartHint();
    ~TSmartHint();
    TSmartHint(const TSmartHint&) = delete;
    TSmartHint& operator=(const TSmartHint&) = delete;

    // Where the hint appears beside its anchor: 0 left, 1 right, 2 above, 3 below.
    uint8_t Position = 1;
    QString Text;
    int32_t MaxActivationCount = -1;
    int32_t ActivationCount = 0;
    bool CountActivations = true;
    QByteArray Name;
    // Null without a background picture.
    QImage Background;
    bool LimitToImage = true;
    // The hint's content as drawn at its last showing (ARGB).
    QImage Rendered;
    TSmartHintMargins Margins;
    QPointer<QWidget> Anchor;
    QString FontName = QStringLiteral("Arial");
    int32_t FontSize = 12;
    TSmartHintFontUnit FontUnit = TSmartHintFontUnit::Pixel;
    uint8_t Alignment = shaLeft | shaTop;
    int32_t AutoHideInterval = 0;

    // Fills the definition from a hint element of the file whose top element is `top`.
    void ReadFromXML(const TXMLNode& element, const TXMLNode& top);

    // Shows the hint beside the control (or at the top-left corner of the screen without one)
    // and starts the auto-hide timer.
    void ShowFor(QWidget* control);
    // Renders and places the hint for the given rectangle (its size counts for a background
    // picture that does not limit the size) and shows it. False, showing nothing, when the
    // activation count is above the maximum.
    bool ActivateHint(const QRect& rect, const QString& text);
    // Hides the window, releases it and forgets the anchor.
    void Hide();
    void IncreaseActivationCount() { ++ActivationCount; }

    // The window while the hint is shown, else nullptr.
    QWidget* Window() const;
    bool IsShowing() const;
    // The screen rectangle of the last activation and the text box inside the hint.
    QRect Bounds() const { return m_bounds; }
    QRectF TextBox() const { return m_textBox; }
    // The font size (in FontUnit) the text was drawn with at the last activation.
    int32_t RenderedFontSize() const { return m_renderedFontSize; }
    // The timer, made on first use.
    QTimer* AutoHideTimer();

    // The font of the hint at a size in FontUnit, for drawing on a device of `dpi` dots per
    // inch.
    QFont MakeFont(int32_t size, double dpi) const;

    // Top-left corner of a hint of `size` beside the anchor's client area (screen coordinates)
    // with a gap of 5 pixels.
    static QPoint PlaceBesideAnchor(const QRect& anchorArea, uint8_t position, const QSize& size);
    // Moves a hint that reaches past the desktop's right or bottom edge back by the excess, then
    // keeps its left and top edges on the desktop.
    static QPoint KeepOnDesktop(const QRect& hint, const QRect& desktop);

private:
    void ApplyDefinition(const TXMLNode& node, const TXMLNode& top, int depth);
    int TextFlags() const;
    void Render(const QSize& size, const QRectF& textBox, const QString& text, double dpi);

    std::unique_ptr<QTimer> m_autoHideTimer;
    std::unique_ptr<TSmartHintWindow> m_window;
    QRect m_bounds;
    QRectF m_textBox;
    int32_t m_renderedFontSize = 0;
};

using TSmartHintList = std::vector<std::unique_ptr<TSmartHint>>;

class TSmartHintManager {
public:
    TSmartHintManager();
    ~TSmartHintManager();

    // Reads the hints of a file (placeholders expanded; stored forms undone); errors are those
    // of ReadXMLDocumentFromFile.
    void LoadFromFile(const QString& fileName);
    void LoadFromDocument(const TXMLDocument& document);

    // Log the action or command and show its hint beside the hint anchor, when there is one.
    void ExecuteAction(const QByteArray& name);
    void ExecuteCommand(const QByteArray& name);
    // False when no hint has that name.
    bool ShowHint(QWidget* control, const QByteArray& name);
    // Hides the hint, repaints its anchor at once and forgets it; false when no hint has that name.
    bool HideHint(const QByteArray& name);
    // The first hint of exactly that name.
    TSmartHint* FindHint(const QByteArray& name) const;
    bool HasHint(const QByteArray& name) const;

    TSmartHintList Hints;
};

// The process-wide manager; made on first use, which reads "{Data}\smarthint.dat" when the file
// exists (errors reach that first caller; the manager then has no hints).
TSmartHintManager& GetSmartHintManager();
// Frees the manager (program end, tests); the next GetSmartHintManager makes a new one.
void FreeSmartHintManager();
// The control beside which hints of actions and commands appear.
void SetSmartHintAnchor(QWidget* control);
QWidget* GetSmartHintAnchor();

} // namespace woc
