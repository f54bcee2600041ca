/*
 * Shows the customer a savings tip and asks whether to modify the order or continue. The
 * constructor lays the controls out at a fixed design size, PrepareShow then puts in the text and
 * fits the height, and the anchors move the lower controls along. The check box mirrors the
 * "ShowUpselling" setting: it is read on each show and written back when the dialog ends,
 * whichever answer was given.
 */
#include "ui/shell/upselling_window.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "ui/shell/shell_styles.h"

#include <QFontMetrics>

#include <algorithm>
#include <memory>

namespace woc {

namespace {
constexpr int kWidth = 440;
constexpr int kHeight = 280;
// Above and below the savings text: header and title; check box and buttons.
constexpr int kTextTop = 72;
// The check box starts 76 px above the bottom, which leaves 8 px between it and the text.
constexpr int kBelowText = 84;
constexpr int kMaxHeight = 600;
} // namespace

TUpsellingForm::TUpsellingForm(TPageServices services, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TUpsellingForm"))
    , m_services(services)
{
    setObjectName(QStringLiteral("UpsellingForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kWidth, kHeight);
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);

    HeaderButton = MakeHeaderButton(BackgroundPanel, "UpsellingDlg", "Price information");

    TitleLabel = new TECLabel(BackgroundPanel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->SetStyle(PickStyle("label", "BG01_Text_Bold", "Standard"));
    TitleLabel->SetLabelCaption("How to save money");
    SetBounds(TitleLabel, QRect(14, 48, kWidth - 28, 20));

    InfoLabel = new TECLabel(BackgroundPanel);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->SetStyle(PickStyle("label", "BG01_Text", "Standard"));
    InfoLabel->WordWrap = true;
    SetBounds(InfoLabel, QRect(14, kTextTop, kWidth - 28, kHeight - kTextTop - kBelowText));
    // Anchored on all four sides, the label takes up the whole height change: 280 - 72 - 84 = 124
    // px at the design size, and as much more or less as the window gains or loses.
    SetAnchors(InfoLabel, akLeft | akTop | akRight | akBottom);

    UpsellingCheckbox = new TECCheckBox(BackgroundPanel);
    UpsellingCheckbox->setObjectName(QStringLiteral("UpsellingCheckbox"));
    UpsellingCheckbox->SetStyle("Standard");
    UpsellingCheckbox->SetCaption("Show savings tips");
    SetBounds(UpsellingCheckbox, QRect(14, kHeight - 76, kWidth - 28, 22));
    SetAnchors(UpsellingCheckbox, akLeft | akBottom);

    AbortButton = new TECButton(BackgroundPanel);
    AbortButton->setObjectName(QStringLiteral("AbortButton"));
    AbortButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    AbortButton->SetIndivImageID("OrderSetup");
    AbortButton->SetCaption("Modify order");
    // The modal result is how the caller learns the choice; the two buttons need no click handlers
    // here.
    AbortButton->SetModalResult(kModifyOrder);
    SetBounds(AbortButton, QRect(14, kHeight - 42, 130, 28));
    SetAnchors(AbortButton, akLeft | akBottom);

    ContinueButton = new TECButton(BackgroundPanel);
    ContinueButton->setObjectName(QStringLiteral("ContinueButton"));
    ContinueButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    ContinueButton->SetIndivImageID("Next");
    ContinueButton->SetCaption("Continue order process");
    ContinueButton->SetModalResult(kContinueOrder);
    ContinueButton->SetDefault(true);
    SetBounds(ContinueButton, QRect(kWidth - 14 - 190, kHeight - 42, 190, 28));
    SetAnchors(ContinueButton, akRight | akBottom);
    // The build guard ends before the looks are refreshed, so the refresh works on the finished
    // layout.
    building.reset();
    RefreshButtonLooks(this);
}

void TUpsellingForm::SetSavingsText(const QString& text)
{
    InfoLabel->SetWideCaption(text);
    // The window is as tall as the tip: a short one leaves no empty band, a long one shows whole.
    const QFontMetrics metrics(InfoLabel->font());
    // Measured at the label's present width. The later resize changes only the height, so the line
    // breaks found here stay valid.
    const int textHeight =
        metrics.boundingRect(QRect(0, 0, InfoLabel->width(), kMaxHeight), Qt::TextWordWrap, text).height();
    // At least two lines are reserved, even for an empty text. With a line spacing of 16, a text
    // 48 high gives a label of 52 and a window of 72 + 52 + 84 = 208; a text 500 high would need
    // 660 and is held at 600.
    const int labelHeight = std::max(textHeight + 4, 2 * metrics.lineSpacing());
    resize(width(), std::min(kTextTop + labelHeight + kBelowText, kMaxHeight));
}

bool TUpsellingForm::PrepareShow(QObject* /*subject*/, const QStringList& arguments)
{
    // value(0) yields an empty string when the list is empty, so a call without arguments still
    // opens the window, at its smallest height.
    SetSavingsText(arguments.value(0));
    return true;
}

void TUpsellingForm::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    // Without an application or configuration the check box keeps the state it has.
    if (TWOCApp* app = m_services.App(); app && app->RegConfig)
        UpsellingCheckbox->setChecked(app->RegConfig->GetElementBool("ShowUpselling", kShowUpsellingDefault));
}

void TUpsellingForm::done(int result)
{
    // Saved before the base class ends the dialog, and for every result, so a changed check box
    // counts even when the order is to be modified.
    if (TWOCApp* app = m_services.App(); app && app->RegConfig)
        app->RegConfig->WriteElementBool("ShowUpselling", UpsellingCheckbox->isChecked());
    TUnicodeForm::done(result);
}

} // namespace woc
