#pragma once
// The controls an XNF page is built of: the styled panels, label, picture, button, radio button
// and HTML viewer of the control set, each with the click the page gives it (OnXNFClick) and the
// click report that lets the page viewer close its product information overlay; a product panel
// and the container that lays product panels out in rows; an invisible click area; and a scroll
// box. Main thread only.

#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"

#include <QScrollArea>

namespace woc {

// What a page control reports its clicks to: the viewer, found among its parents.
class IXNFClickSink {
public:
    virtual ~IXNFClickSink() = default;
    virtual void XNFClickReported(QObject* control) = 0;
};

// Hands the click of `control` to the nearest IXNFClickSink above it.
void ReportXNFClick(QWidget* control);

// Runs a page control's click: its own handler, and the report (before the handler for buttons,
// after it for the others). No exception leaves it.
void RunXNFClick(QWidget* control, const TNotifyEvent& handler, bool reportFirst);

class TECXNFPanel : public TECPanel {
    Q_OBJECT

public:
    explicit TECXNFPanel(QWidget* parent = nullptr);
    TNotifyEvent OnXNFClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TECXNFProductPanel : public TECXNFPanel {
    Q_OBJECT
    Q_PROPERTY(QString ProductID MEMBER ProductID)

public:
    explicit TECXNFProductPanel(QWidget* parent = nullptr) : TECXNFPanel(parent) {}
    QString ProductID;
};

// Lays its product panels out in rows (see TXNFPage) and moves the page's controls below it down
// by its height.
class TECXNFProductsContainerPanel : public TECXNFPanel {
    Q_OBJECT
    Q_PROPERTY(int MaxPanelsPerRow MEMBER MaxPanelsPerRow)
    Q_PROPERTY(int HProductPanelMargin MEMBER HProductPanelMargin)
    Q_PROPERTY(int VProductPanelMargin MEMBER VProductPanelMargin)
    Q_PROPERTY(int TopMargin MEMBER TopMargin)
    Q_PROPERTY(int BottomMargin MEMBER BottomMargin)
    Q_PROPERTY(int MinimumHeight MEMBER MinimumHeight)

public:
    explicit TECXNFProductsContainerPanel(QWidget* parent = nullptr) : TECXNFPanel(parent) {}

    int MaxPanelsPerRow = 0;
    int HProductPanelMargin = 0;
    int VProductPanelMargin = 0;
    int TopMargin = 0;
    int BottomMargin = 0;
    int MinimumHeight = 0;
};

class TECXNFLabel : public TECLabel {
    Q_OBJECT

public:
    explicit TECXNFLabel(QWidget* parent = nullptr);
    TNotifyEvent OnXNFClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TECXNFImage : public TECImage {
    Q_OBJECT

public:
    explicit TECXNFImage(QWidget* parent = nullptr);
    TNotifyEvent OnXNFClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A button that also carries the product information of its "HtmlHint" child.
class TECXNFButton : public TECButton {
    Q_OBJECT

public:
    explicit TECXNFButton(QWidget* parent = nullptr);

    int HintTop = 0;
    int HintLeft = 0;
    int HintHeight = 0;
    int HintWidth = 0;
    QString HintText;
    // The page's handler; the button's OnClick runs it after the report.
    TNotifyEvent OnXNFClick;
};

// Grouped by GroupID across the page, not by parent.
class TECXNFRadioButton : public TECRadioButton {
    Q_OBJECT

public:
    explicit TECXNFRadioButton(QWidget* parent = nullptr);
    TNotifyEvent OnXNFClick;
    // The index among the radio buttons of its group on the page.
    int GroupIndex = 0;
};

class TECXNFHtmlViewer : public TECHtmlViewer {
    Q_OBJECT

public:
    explicit TECXNFHtmlViewer(QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The product information overlay: a panel with a client-aligned HTML viewer, styled "XNFOverlay"
// and "ProductInfo" where the design has those styles.
class TECXNFOverlay : public TECXNFPanel {
    Q_OBJECT

public:
    explicit TECXNFOverlay(QWidget* parent = nullptr);
    TECXNFHtmlViewer* HtmlViewer() const { return m_html; }
    // Takes the card styles when the design has them.
    void UseDesignStyles();

    static constexpr const char* kPanelStyle = "XNFOverlay";
    static constexpr const char* kHtmlStyle = "ProductInfo";

private:
    TECXNFHtmlViewer* m_html;
};

// An invisible click area.
class TXNFHotSpot : public QWidget {
    Q_OBJECT

public:
    explicit TXNFHotSpot(QWidget* parent = nullptr);
    TNotifyEvent OnXNFClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A frameless scroll box; the page builds the element's children into Content(). The wheel moves
// it 30 pixels a step.
class TXNFScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TXNFScrollBox(QWidget* parent = nullptr);
    QWidget* Content() const { return m_content; }
    // Sizes the content to hold its children.
    void FitContent();
    TNotifyEvent OnXNFClick;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_content;
};

// The vertical step of the page wheel: 30 pixels against the wheel's direction.
int XNFWheelStep(int angleDeltaY);

} // namespace woc
