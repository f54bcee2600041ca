/*
 * Builds a panel with three buttons and turns two counts read from the attached view into one of
 * two modes. UpdateBar is the hub: a finished orientation scan, RefreshState and the return from
 * the wizard all lead to it, and its first call also applies the stored layout, even while no view
 * is attached. The ExifMode it sets decides which answer HideBarButtonClick writes later.
 * Auto-rotation and the wizard act on the application's active view, so both handlers switch that
 * view first.
 */
#include "browser/folders/frame_image_rotation_control.h"

#include "app/core/action_table.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "browser/folders/folder_image_view.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_panel.h"
#include "foundation/log/log.h"
#include "imaging/rotation/base_image_transformations.h"

#include <QAction>
#include <QEvent>

namespace woc {

namespace {

constexpr int kDesignWidth = 378;
constexpr int kDesignHeight = 23;
constexpr int kCloseGap = 5;

TECButton* MakeButton(QWidget* parent, const char* name, const char* style, const char* picture, const char* caption,
                      const char* hint, QRect geometry)
{
    auto* button = new TECButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetStyle(style);
    button->SetIndivImageID(picture);
    button->SetCaption(caption);
    button->setToolTip(QString::fromUtf8(hint));
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TFrameImageRotationControl::TFrameImageRotationControl(QWidget* container, TWOCApp& app)
    : QWidget(container), App(app), Container(container)
{
    setObjectName(QStringLiteral("FrameImageRotationControl"));
    resize(kDesignWidth, kDesignHeight);
    ImageRotationControlPanel = new TECPanel(this);
    ImageRotationControlPanel->setObjectName(QStringLiteral("ImageRotationControlPanel"));
    ImageRotationControlPanel->SetStyle("ImageviewRotationControl");
    ImageRotationControlPanel->setProperty("Align", QStringLiteral("alClient"));
    ImageRotationControlPanel->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    WizardButton = MakeButton(ImageRotationControlPanel, "WizardButton", "InfoBar_Link", "Wizard", "Rotation-Wizard",
                              "Easily rotate your photos using the wizard. You'll have a preview before the rotation "
                              "is applied.",
                              QRect(8, 5, 97, 13));
    AutoRotateButton = MakeButton(ImageRotationControlPanel, "AutoRotateButton", "InfoBar_Link", "AutoRotate",
                                  "Auto-Rotation", "Auto-rotates the photos that provide rotation-information.",
                                  QRect(kDesignWidth - 8 - 8 - kCloseGap - 101, 3, 101, 17));
    AutoRotateButton->setProperty("Anchors", QStringLiteral("akTop,akRight"));
    HideBarButton = MakeButton(ImageRotationControlPanel, "HideBarButton", "Icon", "RotationBarClose", "Close",
                               "Close rotation-bar. It can be reactivated in the settings dialog.",
                               QRect(kDesignWidth - 8 - 8, 8, 8, 8));
    HideBarButton->setProperty("Anchors", QStringLiteral("akTop,akRight"));
    // An exception must not escape into the Qt event loop that delivers the click, so each of the
    // three handlers logs it and ends there.
    WizardButton->OnClick = [this](QObject*) {
        try {
            WizardButtonClick();
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Rotation bar: ") + e.what());
        }
    };
    AutoRotateButton->OnClick = [this](QObject*) {
        try {
            AutoRotateButtonClick();
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Rotation bar: ") + e.what());
        }
    };
    HideBarButton->OnClick = [this](QObject*) {
        try {
            HideBarButtonClick();
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Rotation bar: ") + e.what());
        }
    };
}

TFrameImageRotationControl::~TFrameImageRotationControl() = default;

void TFrameImageRotationControl::AttachImageView(TImageViewEx* view)
{
    // Checked before the view is touched, so a second view does not register a bar that stays
    // bound to the first. AttachView repeats the test for callers that come to it directly.
    if (Attached || view == nullptr)
        return;
    view->SetRotationControl(this);
    // The bar and the view hold plain pointers to each other through these functions, so each must
    // be alive whenever the other calls it.
    view->OnOrientationScanFinished = [this](TImageViewEx*) { ImageViewFinishedScan(); };
    AttachView({view, [view] { return static_cast<int>(view->OrientationFiles().Count()); },
                [view] { return view->GetImageCount(); }});
}

void TFrameImageRotationControl::AttachView(TRotationBarView view)
{
    if (Attached || view.Object == nullptr)
        return;
    View = std::move(view);
    Attached = true;
}

void TFrameImageRotationControl::ApplyLayout()
{
    if (LayoutApplied)
        return;
    // One pass is enough: later width changes arrive through the event filter installed below.
    LayoutApplied = true;
    ApplyFormLayout(this, 1);
    if (Container != nullptr) {
        // The height is read after ApplyFormLayout, so the container takes the height the form has
        // by then.
        Container->setFixedHeight(height());
        Container->installEventFilter(this);
    }
    // The filter sees later resizes of the container, so its present width is taken over here by
    // hand.
    FitToContainer();
    for (QWidget* control : {static_cast<QWidget*>(ImageRotationControlPanel), static_cast<QWidget*>(WizardButton),
                             static_cast<QWidget*>(AutoRotateButton), static_cast<QWidget*>(HideBarButton)})
        control->setProperty("AvailableInDesignMode", false);
}

void TFrameImageRotationControl::FitToContainer()
{
    if (Container != nullptr)
        setGeometry(0, 0, Container->width(), height());
    ImageRotationControlPanel->setGeometry(0, 0, width(), height());
    PlaceButtons();
}

void TFrameImageRotationControl::PlaceButtons()
{
    // The close button keeps its place at the right; Auto-Rotation sits just left of it.
    HideBarButton->move(ImageRotationControlPanel->width() - 16, HideBarButton->y());
    // With the design width of 378 the close button stands at 378 - 16 = 362 and a 101 wide
    // Auto-Rotation button at 362 - 101 - 5 = 256, the same places the constructor gives them.
    AutoRotateButton->move(HideBarButton->x() - AutoRotateButton->width() - kCloseGap, AutoRotateButton->y());
}

bool TFrameImageRotationControl::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is observed, not consumed: the base class still decides what the filter returns.
    if (watched == Container && event->type() == QEvent::Resize)
        FitToContainer();
    return QWidget::eventFilter(watched, event);
}

void TFrameImageRotationControl::UpdateBar()
{
    ApplyLayout();
    if (!Attached)
        return;
    // The place of Auto-Rotation depends on its current width, so it is worked out again at each
    // update.
    PlaceButtons();
    TRegConfiguration* answers = App.RegConfig.get();
    bool wanted = false;
    // Orientation marks win over the plain count: 3 marked pictures among 10 give EXIF mode. An
    // unset count function counts as no pictures. With both counts at 0 the mode, the buttons and
    // the container stay as they were.
    if (View.OrientationCount && View.OrientationCount() > 0) {
        AutoRotateButton->setVisible(true);
        ExifMode = true;
        // Without a configuration no answer can have been stored, so the bar counts as wanted.
        wanted = answers == nullptr || !answers->HasMessageAnswer(kExifRotationBarAnswer);
    } else if (View.ImageCount && View.ImageCount() > 0) {
        AutoRotateButton->setVisible(false);
        ExifMode = false;
        wanted = answers == nullptr || !answers->HasMessageAnswer(kPlainRotationBarAnswer);
    }
    if (wanted && Container != nullptr)
        Container->setVisible(true);
}

void TFrameImageRotationControl::HideBarButtonClick()
{
    // ExifMode still holds the mode of the last update that found pictures, so the answer belongs
    // to the bar the user sees.
    const char* answer = ExifMode ? kExifRotationBarAnswer : kPlainRotationBarAnswer;
    // An answer already present is left as it is. Without a configuration the bar is hidden for
    // now, and the next UpdateBar that finds pictures shows it again.
    if (TRegConfiguration* answers = App.RegConfig.get(); answers != nullptr && !answers->HasMessageAnswer(answer))
        answers->SetMessageAnswer(answer, 1);
    if (Container != nullptr)
        Container->setVisible(false);
}

// The cast goes sideways from QObject to the view interface. It gives null while nothing is
// attached or when the object does not implement the interface; the active view then stays, and
// the action runs on that one.
void TFrameImageRotationControl::AutoRotateButtonClick()
{
    // The rotation works on the application's current view: make it this bar's view first, and
    // let the action read that view's orientation marks before it runs (the action stays
    // disabled from the last view otherwise).
    if (auto* view = dynamic_cast<IImageViewEx*>(View.Object); view != nullptr && App.ActiveImageView != view)
        App.SetActiveImageView(view);
    TBaseImageTransformations* module = GetBaseImageTransformations();
    if (module == nullptr || module->ActionAutoRotateAll == nullptr)
        return;
    module->UpdateActions();
    module->ActionAutoRotateAll->trigger();
}

void TFrameImageRotationControl::WizardButtonClick()
{
    // The wizard works on the application's current view: make it this bar's view first.
    if (auto* view = dynamic_cast<IImageViewEx*>(View.Object); view != nullptr && App.ActiveImageView != view)
        App.SetActiveImageView(view);
    App.ShowImageRotationWizard();
    // The counts are read again once the wizard call returns, so the bar can change from EXIF to
    // plain mode. A bar that is showing stays visible even when no picture is left.
    UpdateBar();
}

void TFrameImageRotationControl::ImageViewFinishedScan()
{
    UpdateBar();
}

} // namespace woc
