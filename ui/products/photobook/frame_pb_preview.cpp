/*
 * Builds the flat page preview and wires its widgets to a TPBPreviewBase, which holds the page
 * index and draws the pages. The constructor creates the controls, lends them to m_preview and
 * runs Init3D; LayOut must follow each preparation, since it creates the zoom controller and shows
 * the page buttons. Clicks ask m_preview for another page, and its OnPageChanged leads back to
 * UpdatePageControls, which refreshes buttons and header. Drawing goes through the event filter on
 * PaintBox. Handlers called by Qt run inside Guarded, which logs a std::exception and carries on.
 */
#include "ui/products/photobook/frame_pb_preview.h"

#include "app/order/order_workflow.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "editor/photobook/editor_state.h"
#include "editor/photobook/zoom_machine.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "ui/shell/shell_styles.h"

#include <QPainter>
#include <QResizeEvent>

#include <exception>

namespace woc {

namespace {

// Runs a handler so that nothing escapes into Qt's event dispatch.
template <typename F>
void Guarded(const char* where, F&& f)
{
    try {
        f();
    } catch (const std::exception& error) {
        LogWide(QString::fromUtf8(error.what()), QString::fromLatin1(where));
    }
}

// The preview's zoom is the program's zoom combo on the zoom panel.
class TPreviewZoomMachine : public IPreviewZoom {
public:
    TPreviewZoomMachine(QWidget* control, float pageWidth, float pageHeight, QComboBox* combo)
        : m_machine(control, pageWidth, pageHeight, combo)
    {
    }
    void UpdateZoomList(bool forceFit) override { m_machine.UpdateZoomList(forceFit); }

private:
    // Held by value, so resetting the preview's ZoomMachine pointer destroys this machine too.
    TZoomMachine m_machine;
};

} // namespace

// The returned lambda captures nothing; each call makes a separate controller that the caller
// owns.
TPreviewZoomFactory PreviewZoomMachineFactory()
{
    return [](QWidget* control, float pageWidth, float pageHeight, QComboBox* combo) -> std::unique_ptr<IPreviewZoom> {
        return std::make_unique<TPreviewZoomMachine>(control, pageWidth, pageHeight, combo);
    };
}

TFramePBPreview::TFramePBPreview(QWidget* parent, TPreviewSettingReader settings, TPreviewRenderers renderers)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FramePBPreview"));
    MarkAsFrame(this, QStringLiteral("TFramePBPreview"));
    // Set before any child is placed, because the bounds below are computed from width() and
    // height(). At 800 by 560 the scroll box becomes 784 by 460.
    resize(800, 560);
    // Kept behind a pointer so that it can be ended by hand before the header text is set and the
    // looks are refreshed.
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);

    ECLabel1 = new TECLabel(BackgroundPanel);
    ECLabel1->setObjectName(QStringLiteral("ECLabel1"));
    ECLabel1->SetStyle(PickStyle("label", "BG01_Text_Bold", "Standard"));
    ECLabel1->SetLabelCaption("Preview");
    SetBounds(ECLabel1, QRect(16, 12, 200, 22));

    Label1 = new TECLabel(BackgroundPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Centred in its box, which SetHeaderText keeps in the middle of the frame.
    Label1->SetStyle(PickStyle("label", "BG01_Text_Center", "Standard"));
    SetBounds(Label1, QRect(250, 12, 300, 22));
    SetAnchors(Label1, akTop);

    WarningImage = new TECImage(BackgroundPanel);
    WarningImage->setObjectName(QStringLiteral("WarningImage"));
    SetBounds(WarningImage, QRect(width() - 48, 8, 32, 32));
    SetAnchors(WarningImage, akTop | akRight);
    WarningImage->hide();

    ZoomCB = new TECComboBox(BackgroundPanel);
    ZoomCB->setObjectName(QStringLiteral("ZoomCB"));
    SetBounds(ZoomCB, QRect(width() - 180, 10, 120, 24));
    SetAnchors(ZoomCB, akTop | akRight);

    // A grey surround: a white page on the white frame showed no edge.
    auto* scrollBox = new TECPanel(BackgroundPanel);
    scrollBox->SetStyle(PickStyle("panel", "ImageeditorPage", "Box"));
    ScrollBox = scrollBox;
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // 44 pixels stay free above and 56 below: the box ends at 504, 8 pixels above the button row
    // that starts at 560 - 48 = 512.
    SetBounds(ScrollBox, QRect(8, 44, width() - 16, height() - 44 - 56));
    SetAnchors(ScrollBox, akLeft | akTop | akRight | akBottom);
    ZoomPanel = new QWidget(ScrollBox);
    ZoomPanel->setObjectName(QStringLiteral("ZoomPanel"));
    SetAlign(ZoomPanel, alClient);
    PaintBox = new QWidget(ZoomPanel);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    SetAlign(PaintBox, alClient);
    // PaintBox is a plain QWidget without a paintEvent of its own for the page, so eventFilter
    // does its painting.
    PaintBox->installEventFilter(this);

    SpacerPanel = new QWidget(BackgroundPanel);
    SpacerPanel->setObjectName(QStringLiteral("SpacerPanel"));
    SetBounds(SpacerPanel, QRect((width() - 360) / 2, height() - 48, 360, 40));
    SetAnchors(SpacerPanel, akBottom);
    // Buttons with an empty caption are 40 wide, the others 120. With the lefts passed below they
    // cover 40-80, 120-240 and 280-320, symmetrical in the 360 wide panel.
    const auto button = [&](const char* name, const QByteArray& icon, const QByteArray& caption, int left) {
        auto* b = new TECButton(SpacerPanel);
        b->setObjectName(QString::fromLatin1(name));
        // The plain style shows no icon: an icon button takes the tool style, which does.
        b->SetStyle(icon.isEmpty() ? PickStyle("button", "Grey", "Standard") : PickStyle("button", "ImageeditorTool", "Bottom_Blank"));
        if (!icon.isEmpty())
            b->SetIndivImageID(icon);
        b->SetCaption(caption);
        SetBounds(b, QRect(left, 4, caption.isEmpty() ? 40 : 120, 32));
        return b;
    };
    PreviousButton = button("PreviousButton", "ArrowLeft", {}, 40);
    BackButton = button("BackButton", {}, "Back", 120);
    NextButton = button("NextButton", "ArrowRight", {}, 280);
    // Both stay hidden until LayOut finds several pages, and disabled until UpdatePageControls
    // knows the page index.
    for (TECButton* b : {PreviousButton, NextButton}) {
        b->hide();
        b->setEnabled(false);
    }
    PreviousButton->OnClick = [this](QObject*) { Guarded("PreviousButtonClick", [this] { PreviousButtonClick(); }); };
    NextButton->OnClick = [this](QObject*) { Guarded("NextButtonClick", [this] { NextButtonClick(); }); };
    BackButton->OnClick = [this](QObject*) { Guarded("BackButtonClick", [this] { BackButtonClick(); }); };

    m_preview = std::make_unique<TPBPreviewBase>(this, std::move(settings), std::move(renderers));
    m_preview->OnPageChanged = [this](TPBPreviewBase*) { UpdatePageControls(); };
    m_preview->PaintBox = PaintBox;
    m_preview->WarningImage = WarningImage;
    m_preview->CaptionButton = BackButton;
    m_preview->ZoomCB = ZoomCB;
    m_preview->Window3D = ZoomPanel;
    // A std::exception from Init3D is only logged, so the frame is still completed.
    Guarded("TFramePBPreview", [this] { m_preview->Init3D(); });
    // Qt keeps clearing the background before each paint, so areas DrawPage leaves untouched show
    // no old pixels.
    PaintBox->setAttribute(Qt::WA_OpaquePaintEvent, false);
    building.reset();
    SetHeaderText(QStringLiteral("Photo album"));
    RefreshButtonLooks(this);
}

TFramePBPreview::~TFramePBPreview() = default;

void TFramePBPreview::SetHeaderText(const QString& text)
{
    Label1->SetLabelCaption(WideToUtf8(text));
    // A label with any other anchors keeps its place. For a parent 800 wide and a label 300 wide,
    // left becomes (800 - 300) / 2 = 250.
    if (GetAnchors(Label1) == akTop && Label1->parentWidget()) {
        QRect bounds = Label1->geometry();
        bounds.moveLeft((Label1->parentWidget()->width() - bounds.width()) / 2);
        SetBounds(Label1, bounds);
    }
}

void TFramePBPreview::LayOut()
{
    if (QWidget* parent = SpacerPanel->parentWidget()) {
        QRect spacer = SpacerPanel->geometry();
        spacer.moveLeft((parent->width() - spacer.width()) / 2);
        SetBounds(SpacerPanel, spacer);
    }
    QRect back = BackButton->geometry();
    back.moveLeft((SpacerPanel->width() - back.width()) / 2);
    SetBounds(BackButton, back);
    const bool several = m_preview->HasSeveralPages();
    PreviousButton->setVisible(several);
    NextButton->setVisible(several);
    // A zoom controller of an earlier preparation goes first.
    m_preview->ZoomMachine.reset();
    // The page size is read here, so PageWidth and PageHeight must be set before LayOut. An empty
    // factory or a null result leaves ZoomMachine null, which FrameResize allows for.
    if (ZoomFactory) {
        m_preview->ZoomMachine = ZoomFactory(ZoomPanel, m_preview->PageWidth, m_preview->PageHeight, ZoomCB);
        if (m_preview->ZoomMachine) {
            m_preview->ZoomMachine->UpdateZoomList(false);
            m_preview->ZoomMachine->UpdateZoomList(true);
        }
    }
    // F1 on the preview tells about the previewed product.
    setProperty("HelpContext", GetActiveProductHelpId());
}

void TFramePBPreview::UpdatePageControls()
{
    const int index = m_preview->PageIndex();
    const int count = m_preview->PageCount();
    PreviousButton->setEnabled(index > 0);
    // The index >= 0 test matters when no page is current: with index -1 and one page, -1 < 0
    // alone would enable Next. With three pages, Next is enabled at 0 and 1, Previous at 1 and 2.
    NextButton->setEnabled(index >= 0 && index < count - 1);
    // Replaces any header set earlier, such as the product name ShowFlatPreview puts there.
    SetHeaderText(m_preview->GetPageName(index));
    update();
    PaintBox->update();
}

void TFramePBPreview::NextButtonClick()
{
    TWaitCursor wait;
    m_preview->NextPage();
    // repaint() draws at once, where update() would only queue it, so the drawing falls within the
    // wait cursor's scope.
    PaintBox->repaint();
}

void TFramePBPreview::PreviousButtonClick()
{
    TWaitCursor wait;
    m_preview->PreviousPage();
    PaintBox->repaint();
}

void TFramePBPreview::BackButtonClick()
{
    // Set before posting: the page hides the preview on this message only while Closing is true,
    // and HidePreview clears it afterwards.
    Closing = true;
    // The photo book page closes the preview on this message.
    PostWOCMessage(MessageTarget, kButtonPanelSlidMessage);
}

void TFramePBPreview::FrameResize()
{
    // There is no controller before the first LayOut. Unlike LayOut, a resize does not force the
    // fit.
    if (m_preview->ZoomMachine)
        m_preview->ZoomMachine->UpdateZoomList(false);
}

void TFramePBPreview::PaintBoxPaint()
{
    // Qt allows a painter on a widget only during its paint event, so call this from eventFilter
    // alone; use update() or repaint() to request a redraw.
    QPainter painter(PaintBox);
    m_preview->DrawPage(&painter, PaintBox->width(), PaintBox->height());
}

bool TFramePBPreview::event(QEvent* event)
{
    // ShowFlatPreview posts this message after LayOut; it is consumed here with no further action.
    if (AsWOCMessage(event, kPageShownMessage))
        return true;
    return QWidget::event(event);
}

bool TFramePBPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintBox && event->type() == QEvent::Paint) {
        Guarded("PaintBoxPaint", [this] { PaintBoxPaint(); });
        // Reported as handled even when drawing failed, so PaintBox's own paint handling never
        // runs after it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFramePBPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Guarded("FrameResize", [this] { FrameResize(); });
}

} // namespace woc
