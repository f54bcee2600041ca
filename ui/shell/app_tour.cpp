/*
 * Builds the tour window, loads its HTML page and ties a check box to the ShowTour setting. The
 * constructor places the controls at the design size first and fills the page and the box
 * afterwards, so a form without an application still opens, with the box checked. The label beside
 * the box is a control of its own, and an event filter passes its clicks on to the box.
 */
#include "ui/shell/app_tour.h"

#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"
#include "ui/shell/shell_styles.h"

#include <QFile>
#include <QMouseEvent>

namespace woc {

namespace {
constexpr int kWidth = 560;
constexpr int kHeight = 460;
} // namespace

TAppTourForm::TAppTourForm(TPageServices services, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TAppTourForm"))
    , m_services(services)
{
    setObjectName(QStringLiteral("AppTourForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kWidth, kHeight);
    {
        // The guard's scope ends before the looks and the layout are applied to the finished
        // controls.
        TFormBuildGuard building(this);
        BackgroundPanel = MakeBackgroundPanel(this);
        BackgroundPanel->setFocusPolicy(Qt::StrongFocus);

        HeaderButton = MakeHeaderButton(BackgroundPanel, "AppTour", "Introduction");

        Browser = new TECHtmlViewer(BackgroundPanel);
        Browser->setObjectName(QStringLiteral("Browser"));
        Browser->SetStyle("Standard");
        // A click on a link must not load another page over the tour.
        Browser->setOpenLinks(false);
        Browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // At the design size this is 540 by 364: the header has 46 above it, the check box and
        // Close have 50 below.
        SetBounds(Browser, QRect(10, 46, kWidth - 20, kHeight - 46 - 50));
        SetAnchors(Browser, akLeft | akTop | akRight | akBottom);

        ShowIntroOnStartCheck = new TECCheckBox(BackgroundPanel);
        ShowIntroOnStartCheck->setObjectName(QStringLiteral("ShowIntroOnStartCheck"));
        ShowIntroOnStartCheck->SetStyle("Standard");
        ShowIntroOnStartCheck->setChecked(true);
        SetBounds(ShowIntroOnStartCheck, QRect(12, kHeight - 36, 20, 20));
        SetAnchors(ShowIntroOnStartCheck, akLeft | akBottom);

        ShowIntroOnStartLabel = new TECLabel(BackgroundPanel);
        ShowIntroOnStartLabel->setObjectName(QStringLiteral("ShowIntroOnStartLabel"));
        ShowIntroOnStartLabel->SetStyle(PickStyle("label", "Bottom_Text", "Standard"));
        ShowIntroOnStartLabel->SetLabelCaption("Show this window at start.");
        ShowIntroOnStartLabel->installEventFilter(this);
        SetBounds(ShowIntroOnStartLabel, QRect(34, kHeight - 36, 260, 20));
        SetAnchors(ShowIntroOnStartLabel, akLeft | akBottom);

        CloseButton = new TECButton(BackgroundPanel);
        CloseButton->setObjectName(QStringLiteral("CloseButton"));
        CloseButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
        CloseButton->SetIndivImageID("Close");
        CloseButton->SetCaption("Close");
        CloseButton->SetModalResult(kMrCancel);
        CloseButton->SetCancel(true);
        SetBounds(CloseButton, QRect(kWidth - 10 - 90, kHeight - 40, 90, 28));
        SetAnchors(CloseButton, akRight | akBottom);
        CloseButton->OnClick = [this](QObject*) { CloseButtonClick(); };
    }
    RefreshButtonLooks(this);
    ApplyFormLayout(this, 1);
    QString page = ExpandPathMacros(QString::fromLatin1(kTourPage));
    // The constant is written with backslashes, which are no separators outside Windows, so QFile
    // would not find the page.
    page.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(page);
    // A page that cannot be opened leaves the viewer empty; the window still shows.
    Browser->setHtml(file.open(QIODevice::ReadOnly) ? Utf8ToWide(file.readAll()) : QString());
    if (TWOCApp* app = m_services.App()) {
        if (app->RegConfig)
            // The stored choice; before the customer made one, the configuration's: a first start
            // shows the tour, and its box says so.
            ShowIntroOnStartCheck->setChecked(
                app->RegConfig->GetElementBool("ShowTour", app->RegConfig->GetBoolValue("ShowTour", true)));
        SetCaption(app->AppTitle);
    }
}

void TAppTourForm::CloseButtonClick()
{
    // Without an application or its configuration the choice is dropped silently.
    if (TWOCApp* app = m_services.App(); app && app->RegConfig)
        app->RegConfig->WriteElementBool("ShowTour", ShowIntroOnStartCheck->isChecked());
}

void TAppTourForm::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    // The focus goes to the panel, after the base has handled the show, and not to the check box
    // or the button.
    BackgroundPanel->setFocus();
}

bool TAppTourForm::eventFilter(QObject* watched, QEvent* event)
{
    // Acting on the release alone toggles the box once for each click; returning true keeps the
    // label from handling it too.
    if (watched == ShowIntroOnStartLabel && event->type() == QEvent::MouseButtonRelease) {
        ShowIntroOnStartCheck->toggle();
        return true;
    }
    return TUnicodeForm::eventFilter(watched, event);
}

} // namespace woc
