/*
 * Lays out the bar's buttons and its seconds edit in a centred panel and passes clicks on to the
 * slide show set with SetSlideShow. The text of AutoPlayTime is the one place where the time is
 * kept: the plus and minus buttons rewrite it, its change handler corrects it, and Seconds reads
 * it when automatic play starts. ArrangeControls sets the row and its width, then
 * BackgroundPanelResize centres it, and the centring is repeated when the bar is resized.
 */
#include "ui/products/dvd/slide_control_frame.h"

#include "app/cart/quantity_limits.h"
#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/ui/form_utils.h"
#include "ui/shell/shell_styles.h"

#include <QEvent>

namespace woc {

namespace {
constexpr int kBarHeight = 48;
constexpr int kCenterWidth = 640;

} // namespace

TSlideControlFrame::TSlideControlFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SlideControlFrame"));
    resize(kCenterWidth + 40, kBarHeight);
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = new TECPanel(this);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    BackgroundPanel->SetStyle(PickStyle("panel", "SlideControl", "Standard"));
    SetBounds(BackgroundPanel, rect());
    SetAlign(BackgroundPanel, alClient);

    CenterPanel = new TECPanel(BackgroundPanel);
    CenterPanel->setObjectName(QStringLiteral("CenterPanel"));
    CenterPanel->SetStyle(PickStyle("panel", "SlideControl", "Standard"));
    SetBounds(CenterPanel, QRect(20, 0, kCenterWidth, kBarHeight));
    // No anchors: the panel is kept in the middle by BackgroundPanelResize.
    SetAnchors(CenterPanel, 0);

    const int top = 10;
    // Pictures, not characters standing in for them: the arrows and the plus and minus of the
    // program's other windows, on the picture buttons' style (the bar's caption buttons' least
    // width would stretch them to the width of "Close").
    PreviousButton =
        MakeButton(CenterPanel, "PreviousButton", "IncreaseDecrease", {}, QRect(8, top, 36, 28), "Grey", "ArrowLeft");
    NextButton = MakeButton(CenterPanel, "NextButton", "IncreaseDecrease", {}, QRect(48, top, 36, 28), "Grey",
                            "ArrowRight");
    PreviousButton->setToolTip(TranslateText("Previous picture"));
    NextButton->setToolTip(TranslateText("Next picture"));
    AutoPlayLabel = MakeLabel(CenterPanel, "AutoPlayLabel", "BG01_Text", "Auto Play time:",
                              QRect(100, top + 8, 110, 20));
    AutoPlayTime = new TECEdit(CenterPanel);
    AutoPlayTime->setObjectName(QStringLiteral("AutoPlayTime"));
    AutoPlayTime->SetStyle("Standard");
    AutoPlayTime->setAlignment(Qt::AlignRight);
    SetBounds(AutoPlayTime, QRect(212, top + 2, 44, 24));
    PlusButton = MakeButton(CenterPanel, "PlusButton", "IncreaseDecrease", {}, QRect(260, top, 36, 28), "Grey",
                            "Increase");
    MinusButton = MakeButton(CenterPanel, "MinusButton", "IncreaseDecrease", {}, QRect(300, top, 36, 28), "Grey",
                             "Decrease");
    PlusButton->setToolTip(TranslateText("Show each picture longer"));
    MinusButton->setToolTip(TranslateText("Show each picture shorter"));
    SecondsLabel = MakeLabel(CenterPanel, "SecondsLabel", "BG01_Text", "sec", QRect(340, top + 8, 30, 20));
    StartAutoModeButton = MakeButton(CenterPanel, "StartAutoModeButton", "Bottom_Blank", "Auto Play",
                                     QRect(362, top, 110, 28), "Grey");
    CloseButton = MakeButton(CenterPanel, "CloseButton", "Bottom_Blank", "Close",
                             QRect(kCenterWidth - 108, top, 100, 28), "Grey");

    PreviousButton->OnClick = [this](QObject*) { PreviousButtonClick(); };
    NextButton->OnClick = [this](QObject*) { NextButtonClick(); };
    StartAutoModeButton->OnClick = [this](QObject*) { StartAutoModeButtonClick(); };
    PlusButton->OnClick = [this](QObject*) { PlusButtonClick(); };
    MinusButton->OnClick = [this](QObject*) { MinusButtonClick(); };
    CloseButton->OnClick = [this](QObject*) { CloseButtonClick(); };
    AutoPlayTime->OnWideKeyPress = [this](QObject*, char16_t& key) { AutoPlayTimeKeyPress(key); };
    connect(AutoPlayTime, &QLineEdit::textChanged, this, [this] { AutoPlayTimeChange(); });
    connect(AutoPlayTime, &QLineEdit::editingFinished, this, [this] { AutoPlayTimeExit(); });
    BackgroundPanel->installEventFilter(this);

    // Set after the signals are connected, so that AutoPlayTimeChange runs for the first value too
    // and sets the state of MinusButton.
    AutoPlayTime->SetText("3");
    building.reset();
    RefreshButtonLooks(this);
    // The order matters: the row is laid out from the widths the refreshed buttons have, and the
    // centring needs the panel width that ArrangeControls sets.
    ArrangeControls();
    BackgroundPanelResize();
}

// Places the controls from left to right, 6 pixels apart, and keeps their top and height. With a
// first button 36 wide, the second starts at 8 + 36 + 6 = 50.
void TSlideControlFrame::ArrangeControls()
{
    // The buttons take the width their style asks for: the row is laid out once they have it.
    int left = 8;
    for (QWidget* control : std::initializer_list<QWidget*>{PreviousButton, NextButton, AutoPlayLabel, AutoPlayTime,
                                                            PlusButton, MinusButton, SecondsLabel,
                                                            StartAutoModeButton, CloseButton}) {
        // Translated captions differ in length, so a label gets the measured width of its text
        // plus 4 pixels instead of the width given at creation.
        if (control == AutoPlayLabel || control == SecondsLabel)
            control->resize(control->fontMetrics().horizontalAdvance(static_cast<TECLabel*>(control)->WideCaption()) + 4,
                            control->height());
        // Sets Close apart from the playing controls: it starts 24 + 6 = 30 pixels after the Auto
        // Play button.
        if (control == CloseButton)
            left += 24;
        QRect bounds = control->geometry();
        bounds.moveLeft(left);
        SetBounds(control, bounds);
        left += bounds.width() + 6;
    }
    // left already includes the 6 pixel gap after Close, so adding 2 gives a right margin of 8,
    // the same as on the left.
    SetBounds(CenterPanel, QRect(CenterPanel->x(), 0, left + 2, kBarHeight));
}

int TSlideControlFrame::Seconds() const { return AutoPlayTime->WideText().toInt(); }

void TSlideControlFrame::PreviousButtonClick()
{
    if (m_show != nullptr)
        m_show->ShowPrevious();
}

void TSlideControlFrame::NextButtonClick()
{
    if (m_show != nullptr)
        m_show->ShowNext();
}

void TSlideControlFrame::StartAutoModeButtonClick()
{
    if (m_show == nullptr)
        return;
    // The show takes milliseconds, so 3 in the edit gives 3000. The interval is set before
    // automatic play is switched on, so that the show starts with it.
    m_show->SetAutoInterval(Seconds() * 1000);
    m_show->SetAutoPlay(true);
}

void TSlideControlFrame::PlusButtonClick() { AutoPlayTime->SetWideText(QString::number(Seconds() + 1)); }

void TSlideControlFrame::MinusButtonClick()
{
    if (AutoPlayTime->WideText() != QLatin1String("0"))
        AutoPlayTime->SetWideText(QString::number(Seconds() - 1));
}

void TSlideControlFrame::AutoPlayTimeKeyPress(char16_t& key)
{
    key = FilterDigitKey(key);
    if (key == 0)
        return;
    // A typed key replaces the selected text, so that part does not count towards the length: with
    // 125 in the edit and the 2 selected, the length is 2 and one more digit fits.
    QChar typed(key);
    RejectKeyAtMaxLength(typed, kMaxDigits,
                         static_cast<int32_t>(AutoPlayTime->WideText().size() - AutoPlayTime->selectedText().size()));
    key = typed.unicode();
}

// Keeps the text from being empty or a row of zeros. Writing the single 0 calls this method again,
// and that inner call is the one that sets MinusButton.
void TSlideControlFrame::AutoPlayTimeChange()
{
    const QString text = AutoPlayTime->WideText();
    if (text.isEmpty() || text == QLatin1String("00") || text == QLatin1String("000")) {
        AutoPlayTime->SetWideText(QStringLiteral("0"));
        return; // the change of the text comes back here
    }
    MinusButton->setEnabled(text != QLatin1String("0"));
}

void TSlideControlFrame::AutoPlayTimeExit()
{
    if (AutoPlayTime->WideText().isEmpty())
        AutoPlayTime->SetWideText(QStringLiteral("0"));
}

void TSlideControlFrame::CloseButtonClick()
{
    hide();
    if (m_show != nullptr)
        m_show->CloseShow();
}

// Moves the left edge only: a 1000 wide background and a 640 wide panel give (1000 - 640) / 2 =
// 180. Once CenterPanel has anchors, this method leaves it alone.
void TSlideControlFrame::BackgroundPanelResize()
{
    if (GetAnchors(CenterPanel) != 0)
        return;
    QRect bounds = CenterPanel->geometry();
    bounds.moveLeft((BackgroundPanel->width() - bounds.width()) / 2);
    SetBounds(CenterPanel, bounds);
}

bool TSlideControlFrame::event(QEvent* event)
{
    if (static_cast<int>(event->type()) == kPageCreatedMessage)
        BackgroundPanelResize();
    return QWidget::event(event);
}

void TSlideControlFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar is placed by the show, outside the form layer: its panel follows it here.
    SetBounds(BackgroundPanel, rect());
    // Called directly as well as through eventFilter, because Qt holds back the resize event of a
    // hidden widget until it is shown.
    BackgroundPanelResize();
}

bool TSlideControlFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        BackgroundPanelResize();
    return QWidget::eventFilter(watched, event);
}

// Each call of the slot's function makes a new bar; a given parent owns it in the Qt way, and
// without a parent the caller has to delete it.
void InstallSlideControlBar()
{
    SetSlideControlBarClass([](QWidget* parent) -> ISlideControlBar* { return new TSlideControlFrame(parent); });
}

} // namespace woc
