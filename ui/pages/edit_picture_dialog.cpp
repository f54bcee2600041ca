/*
 * Builds a picture editing dialog around an image engine that it holds by reference. The dialog
 * owns the widgets and decides which side page is shown, while the engine does the picture work
 * through its actions, which the buttons trigger. The constructor first builds the controls and
 * then hands the ones the engine works with to it, together with two callbacks for a loaded
 * picture and for busy changes. ShowPage is the central switch: it changes the side page, sets the
 * state of OK and Cancel and tells the engine the edit mode. The destructor takes the dialog's
 * pointers out of the engine again.
 */
#include "ui/pages/edit_picture_dialog.h"

#include "app/core/action_table.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/form_utils.h"
#include "imaging/editor/base_image_edit.h"
#include "imaging/editor/zoom_image.h"
#include "ui/shell/shell_styles.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>

#include <memory>

namespace woc {

namespace {

// The layout is computed from these sizes. The usable width inside a side page is 250 - 2 * 10 =
// 230, and the picture area starts at x = 250 + 2 * 10 = 270 and is 900 - 270 - 10 = 620 wide.
constexpr int kWidth = 900;
constexpr int kHeight = 640;
constexpr int kLeftWidth = 250;
constexpr int kGap = 10;

bool ReadSetting(const QByteArray& name, bool defaultValue)
{
    return ImageEditSettings().ReadBool(name, defaultValue);
}

// The button runs the action.
void BindClick(TECButton* button, QAction* action)
{
    if (button == nullptr || action == nullptr)
        return;
    // The click handler can outlive the action, so it holds a QPointer, which turns null when the
    // action is deleted. The enabled test matters for buttons that are bound without mirroring:
    // they can be pressable while their action is disabled, and the click then does nothing.
    QPointer<QAction> guard(action);
    button->OnClick = [guard](QObject*) {
        if (guard && guard->isEnabled())
            guard->trigger();
    };
}

// The button runs the action and follows its enabled state.
void MirrorAction(TECButton* button, QAction* action)
{
    if (button == nullptr || action == nullptr)
        return;
    BindClick(button, action);
    QPointer<QAction> guard(action);
    auto follow = [button, guard] {
        if (!guard)
            return;
        button->setEnabled(guard->isEnabled());
    };
    // The button is the context object of the connection, so Qt drops the connection when the
    // button is destroyed and the raw pointer captured by the lambda is not used afterwards.
    QObject::connect(action, &QAction::changed, button, follow);
    // The signal reports only later changes, so the state the action has now must be copied once
    // by hand.
    follow();
}

// A small tool button (a move, size or angle step) with its icon.
TECButton* MakeToolButton(QWidget* parent, const char* name, const QByteArray& caption, const QRect& bounds,
                          const QByteArray& icon = {})
{
    TECButton* button = MakeButton(parent, name, "Bottom_Blank", caption, bounds, "Grey", icon);
    // The tool style has to be set after MakeButton, which already gave the button the style named
    // in its arguments.
    button->SetStyle(PickStyle("button", "ImageeditorTool", "Grey"));
    return button;
}

void StyleSlider(TCustomECSlider* slider)
{
    slider->SetStyle(PickStyle("panel", "SliderTrack", "Standard"));
    slider->SetButtonStyle(PickStyle("button", "SliderThumb", "Grey"));
}

TECPage* MakePage(TECPanel* owner, const char* name)
{
    auto* page = new TECPage(owner);
    page->setObjectName(QLatin1String(name));
    page->SetStyle(PickStyle("panel", "ImageeditorPage", "Standard"));
    SetAlign(page, alClient);
    return page;
}

} // namespace

// The order of the steps matters. BuildControls already mirrors engine actions for the rectangle
// and angle buttons, so these must exist before the dialog is created; with a null action the
// button would stay without a function. BindEngine comes after it because it passes on the
// finished widgets.
TEditPictureDialog_3::TEditPictureDialog_3(TPageServices services, TBaseImageEdit& engine, QWidget* owner)
    : TUnicodeForm(owner, QStringLiteral("TEditPictureDialog_3")), m_services(services), m_engine(engine)
{
    setObjectName(QStringLiteral("EditPictureDialog_3"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kWidth, kHeight);
    {
        // The guard lives only for this block, so it is gone before the button looks are refreshed
        // and the engine is bound.
        TFormBuildGuard building(this);
        BuildControls();
    }
    RefreshButtonLooks(this);
    PictureLoaded = false;
    StartPage->setEnabled(false);
    OKButton->setEnabled(false);
    CancelButton->setEnabled(false);
    BindEngine();
    LeftPanel->SetActivePage(StartPage);
    // With this setting the Undo button leaves the row under the picture and is seen only while
    // the start page is. The new bounds count from the page's corner: the last row there ends at
    // 300 + 28 = 328, so y = 420 is free. The show call is needed because setParent hides a
    // widget.
    if (ReadSetting("edit_pic_move_stepbackbutton_to_startpage", false)) {
        StepBackButton->setParent(StartPage);
        SetBounds(StepBackButton, QRect(kGap, 420, kLeftWidth - 2 * kGap, 28));
        StepBackButton->show();
    }
}

TEditPictureDialog_3::~TEditPictureDialog_3()
{
    // The engine keeps nothing of a dialog that is gone (unless a newer dialog took over).
    TBaseImageEdit& e = m_engine;
    // The engine is read here, so it must outlive the dialog. If dialog B was bound while A still
    // existed, DialogWindow is B, and A must not clear pointers that now belong to B. Otherwise
    // the pointers are reset while the child widgets still exist, as Qt deletes those only after
    // this body.
    if (e.DialogWindow != this)
        return;
    e.DialogWindow = nullptr;
    e.OnOriginalLoaded = nullptr;
    e.OnBusyChanged = nullptr;
    e.ZoomImage = nullptr;
    e.ZoomSlider = nullptr;
    e.EffectSelector = nullptr;
    e.EffectPanels.clear();
    e.EnhancementPanels.clear();
    e.ProgressGauge = nullptr;
    e.SaveChoiceBox = nullptr;
    e.CropFormatPanel = nullptr;
    e.RotationAngleEdit = nullptr;
}

// Parents come before children: the background panel, then the side panel, then its pages. The
// click handlers are attached last because they need buttons that the page builders create.
void TEditPictureDialog_3::BuildControls()
{
    BackgroundPanel = MakeBackgroundPanel(this);
    BackgroundPanel->SetStyle(PickStyle("panel", "ImageeditorBackground", "Background"));
    HeaderDesc = MakeHeaderButton(BackgroundPanel, "ImageEditor", "Picture editing");
    HeaderDesc->setObjectName(QStringLiteral("HeaderDesc"));

    const int top = 48;
    const int bottom = kHeight - 44;
    // The side panel with its pages.
    LeftPanel = new TECPanel(BackgroundPanel);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->SetStyle(PickStyle("panel", "ImageeditorLeft", "Standard"));
    SetBounds(LeftPanel, QRect(kGap, top, kLeftWidth, bottom - top - kGap));
    SetAnchors(LeftPanel, akLeft | akTop | akBottom);
    // Hidden until the first showEvent, which shows it after switching the page animation off.
    LeftPanel->hide();

    // The content width of 230 that all page builders share.
    const int w = kLeftWidth - 2 * kGap;
    BuildStartPage(w);
    BuildEnhancementPage(w);
    BuildRedEyePage(w);
    BuildCropPage(w);
    BuildEffectsPage(w);
    BuildSidePageNavigation(w);
    BuildPictureArea(top, bottom);
    BuildDialogButtons();

    // These handlers stay inside the dialog or open the help. The buttons that change the picture
    // get their actions in BindEngine or when they are made.
    EffectsButton->OnClick = [this](QObject*) { EffectsButtonClick(); };
    MoreRedEyeFixButton->OnClick = [this](QObject*) { ECButton2Click(); };
    MoreImageEnhancementButton->OnClick = [this](QObject*) { ECButton1Click(); };
    MoreRotateButton->OnClick = [this](QObject*) { MoreRotateButtonClick(); };
    HelpButton->OnClick = [this](QObject*) { HelpButtonClick(); };
}

// The first side page: the basic functions.
void TEditPictureDialog_3::BuildStartPage(int w)
{
    StartPage = MakePage(LeftPanel, "StartPage");
    MakeLabel(StartPage, "StartPageLabel", "BG01_Text_Bold", "Basic functions", QRect(kGap, 8, w, 20));
    MakeLabel(StartPage, "ContrastLabel", "BG01_Text", "Optimize contrast", QRect(kGap, 40, w, 18));
    // This button and the two rotate buttons run an engine action directly from the start page,
    // while the Advanced and Effects buttons only open a side page.
    AutoContrastButton = MakeButton(StartPage, "AutoContrastButton", "Bottom_Blank", "Optimize",
                                    QRect(kGap, 60, 108, 28), "Grey", "AutoContrast");
    MakeLabel(StartPage, "RedEyeLabel", "BG01_Text", "Remove red eyes", QRect(kGap, 100, w, 18));
    MoreRedEyeFixButton = MakeButton(StartPage, "MoreRedEyeFixButton", "Bottom_Blank", "Advanced",
                                     QRect(kGap, 120, w, 28), "Grey");
    MakeLabel(StartPage, "RotateLabel", "BG01_Text", "Rotate", QRect(kGap, 160, w, 18));
    RotateCounterClockwiseButton =
        MakeToolButton(StartPage, "RotateCounterClockwiseButton", "", QRect(kGap, 180, 52, 28), "RotateLeft");
    RotateButton = MakeToolButton(StartPage, "RotateButton", "", QRect(kGap + 56, 180, 52, 28), "RotateRight");
    MakeLabel(StartPage, "EffectsLabel", "BG01_Text", "Apply effects", QRect(kGap, 220, w, 18));
    EffectsButton = MakeButton(StartPage, "EffectsButton", "Bottom_Blank", "Effects", QRect(kGap, 240, w, 28), "Grey");
    MakeLabel(StartPage, "CuttingLabel", "BG01_Text", "Cutting", QRect(kGap, 280, w, 18));
    MoreRotateButton = MakeButton(StartPage, "MoreRotateButton", "Bottom_Blank", "Advanced", QRect(kGap, 300, w, 28),
                                  "Grey");
    MoreImageEnhancementButton =
        MakeButton(StartPage, "MoreImageEnhancementButton", "Bottom_Blank", "Advanced", QRect(kGap + 116, 60, 104, 28),
                   "Grey");
}

// The side page of one enhancement with its strength.
void TEditPictureDialog_3::BuildEnhancementPage(int w)
{
    EnhancementPage = MakePage(LeftPanel, "EnhancementPage");
    MakeLabel(EnhancementPage, "EnhancementPageLabel", "BG01_Text_Bold", "Advanced Functions", QRect(kGap, 8, w, 20));
    // BindEngine passes this panel as a whole to the engine, not the label and the slider in it,
    // so both have to stay its children.
    EnhancementPanel = new TECPanel(EnhancementPage);
    EnhancementPanel->setObjectName(QStringLiteral("EnhancementPanel"));
    SetBounds(EnhancementPanel, QRect(kGap, 36, w, 60));
    MakeLabel(EnhancementPanel, "EnhancementNameLabel", "BG01_Text", "Effect name:", QRect(0, 0, w, 18));
    EnhancementSlider = new TECSlider(EnhancementPanel);
    EnhancementSlider->setObjectName(QStringLiteral("EnhancementSlider"));
    SetBounds(EnhancementSlider, QRect(0, 24, w, 24));
    StyleSlider(EnhancementSlider);
}

// Buttons that grow, shrink and move the selection rectangle.
void TEditPictureDialog_3::AddRectButtons(QWidget* parent, int y, const char* prefix)
{
    // The prefix keeps the object names apart, since the red-eye page and the crop page both use
    // this set: "RedEyeNorthButton" and "CropNorthButton". Both sets mirror the same engine
    // actions and so enable and disable together.
    const QByteArray p(prefix);
    MirrorAction(MakeToolButton(parent, QByteArray(p + "EnlargeButton").constData(), "+", QRect(0, y, 32, 28)),
                 m_engine.EnlargeRectAction);
    MirrorAction(MakeToolButton(parent, QByteArray(p + "ShortenButton").constData(), "-", QRect(36, y, 32, 28)),
                 m_engine.ShortenRectAction);
    // The four arrows form a cross around x = 120. It ends at y + 64 + 28 = y + 92, which fits the
    // red-eye panel of height 100 and stays above the angle row that starts at 100 on the crop
    // page.
    MirrorAction(MakeToolButton(parent, QByteArray(p + "NorthButton").constData(), "", QRect(120, y, 32, 28), "ArrowUp"),
                 m_engine.MoveRectNorthAction);
    MirrorAction(MakeToolButton(parent, QByteArray(p + "WestButton").constData(), "", QRect(84, y + 32, 32, 28), "ArrowLeft"),
                 m_engine.MoveRectWestAction);
    MirrorAction(MakeToolButton(parent, QByteArray(p + "EastButton").constData(), "", QRect(156, y + 32, 32, 28), "ArrowRight"),
                 m_engine.MoveRectEastAction);
    MirrorAction(MakeToolButton(parent, QByteArray(p + "SouthButton").constData(), "", QRect(120, y + 64, 32, 28), "ArrowDown"),
                 m_engine.MoveRectSouthAction);
}

// The side page of the red-eye removal.
void TEditPictureDialog_3::BuildRedEyePage(int w)
{
    RedEyePage = MakePage(LeftPanel, "RedEyePage");
    MakeLabel(RedEyePage, "RedEyePageLabel", "BG01_Text_Bold", "Advanced Functions", QRect(kGap, 8, w, 20));
    MakeLabel(RedEyePage, "RedEyeTitleLabel", "BG01_Text", "Remove red eyes", QRect(kGap, 36, w, 18));
    TECLabel* hint = MakeLabel(RedEyePage, "RedEyeHintLabel", "BG01_Text",
                               "Drag a selection rectangle around a red eye with the mouse and then click 'Remove'.",
                               QRect(kGap, 58, w, 60));
    hint->WordWrap = true;
    auto* redEyeRect = new TECPanel(RedEyePage);
    redEyeRect->setObjectName(QStringLiteral("RedEyeRectPanel"));
    SetBounds(redEyeRect, QRect(kGap, 124, w, 100));
    AddRectButtons(redEyeRect, 0, "RedEye");
    RemoveRedEyeEffectButton = MakeButton(RedEyePage, "RemoveRedEyeEffectButton", "Bottom_Blank", "Remove",
                                          QRect(kGap, 232, w, 28), "Grey");
    CancelRedEyeEffectButton = MakeButton(RedEyePage, "CancelRedEyeEffectButton", "Bottom_Blank", "Undo",
                                          QRect(kGap, 264, w, 28), "Grey");
}

// The side page of the crop: the format and the selection rectangle.
void TEditPictureDialog_3::BuildCropPage(int w)
{
    CropPage = MakePage(LeftPanel, "CropPage");
    MakeLabel(CropPage, "CropPageLabel", "BG01_Text_Bold", "Advanced Functions", QRect(kGap, 8, w, 20));
    FormatPanel = new TECPanel(CropPage);
    FormatPanel->setObjectName(QStringLiteral("FormatPanel"));
    SetBounds(FormatPanel, QRect(kGap, 36, w, 100));
    MakeLabel(FormatPanel, "FormatPanelLabel", "BG01_Text_Bold", "Crop", QRect(0, 0, w, 18));
    // The radio button and the label are passed as references to the member pointers, so each call
    // fills two members. Both get the same tag, and FormatLabelClick uses the label's tag to find
    // the radio button that belongs to it.
    auto addFormat = [this](TECRadioButton*& radio, TECLabel*& label, const char* radioName, const char* labelName,
                            const QByteArray& caption, int tag, int y) {
        radio = new TECRadioButton(FormatPanel);
        radio->setObjectName(QLatin1String(radioName));
        radio->SetStyle("Standard");
        SetBounds(radio, QRect(0, y, 20, 20));
        SetControlTag(radio, tag);
        label = MakeLabel(FormatPanel, labelName, "BG01_Text", caption, QRect(24, y, kLeftWidth - 2 * kGap - 24, 20));
        SetControlTag(label, tag);
        label->SetActive(true);
        // Clicks on the caption reach the dialog through its eventFilter, which recognises the
        // three format labels by their pointers.
        label->installEventFilter(this);
    };
    addFormat(Format3to2Radio, Format3to2Label, "Format3to2Radio", "Format3to2Label", "2:3 format", 1, 24);
    addFormat(Format4to3Radio, Format4to3Label, "Format4to3Radio", "Format4to3Label", "3:4 format", 2, 48);
    addFormat(FormatDigitalRadio, FormatDigitalLabel, "FormatDigitalRadio", "FormatDigitalLabel", "Other format", 3, 72);
    // The clicked signal comes from a user's click and not from setChecked, so code that checks a
    // radio button has to call the handler itself.
    connect(Format3to2Radio, &QAbstractButton::clicked, this, [this] { Format3to2RadioClick(); });
    connect(Format4to3Radio, &QAbstractButton::clicked, this, [this] { Format4to3RadioClick(); });
    connect(FormatDigitalRadio, &QAbstractButton::clicked, this, [this] { FormatDigitalRadioClick(); });
    CropControlPanel = new TECPanel(CropPage);
    CropControlPanel->setObjectName(QStringLiteral("CropControlPanel"));
    SetBounds(CropControlPanel, QRect(kGap, 144, w, 160));
    AddRectButtons(CropControlPanel, 0, "Crop");
    MakeLabel(CropControlPanel, "RectAngleLabel", "BG01_Text", "Selection Angle:", QRect(0, 104, 110, 20));
    // The dialog does not read this field. BindEngine gives it to the engine, whose angle actions
    // the two buttons beside it run.
    RectAngleEdit = new QLineEdit(CropControlPanel);
    RectAngleEdit->setObjectName(QStringLiteral("RectAngleEdit"));
    SetBounds(RectAngleEdit, QRect(112, 102, 44, 24));
    MirrorAction(MakeToolButton(CropControlPanel, "DecreaseRectAngleButton", "-", QRect(160, 100, 32, 28)),
                 m_engine.DecreaseRectAngleAction);
    MirrorAction(MakeToolButton(CropControlPanel, "IncreaseRectAngleButton", "+", QRect(196, 100, 32, 28)),
                 m_engine.IncreaseRectAngleAction);
}

// The side page of the effects: the effect and up to three strengths.
void TEditPictureDialog_3::BuildEffectsPage(int w)
{
    EffectsPage = MakePage(LeftPanel, "EffectsPage");
    MakeLabel(EffectsPage, "EffectsPageLabel", "BG01_Text_Bold", "Effects", QRect(kGap, 8, w, 20));
    EffectSelector = new TECComboBox(EffectsPage);
    EffectSelector->setObjectName(QStringLiteral("EffectSelector"));
    SetBounds(EffectSelector, QRect(kGap, 36, w, 26));
    int y = 72;
    // The loop goes over the addresses of the members, so the assignment inside sets the members
    // themselves. The panels are 52 high and 56 apart, at y = 72, 128 and 184. Their names are set
    // after the loop.
    for (TECPanel** panel : {&EffectPanel, &EffectPanel2, &EffectPanel3}) {
        *panel = new TECPanel(EffectsPage);
        SetBounds(*panel, QRect(kGap, y, w, 52));
        auto* slider = new TECSlider(*panel);
        SetBounds(slider, QRect(0, 24, w, 24));
        StyleSlider(slider);
        y += 56;
    }
    EffectPanel->setObjectName(QStringLiteral("EffectPanel"));
    EffectPanel2->setObjectName(QStringLiteral("EffectPanel2"));
    EffectPanel3->setObjectName(QStringLiteral("EffectPanel3"));
}

// The progress and the OK and Cancel of a side page.
void TEditPictureDialog_3::BuildSidePageNavigation(int w)
{
    // There is one such panel for all side pages. It starts under the side panel, and ShowPage
    // moves it into the page being opened.
    SidePageNavigationPanel = new TECPanel(LeftPanel);
    SidePageNavigationPanel->setObjectName(QStringLiteral("SidePageNavigationPanel"));
    SetBounds(SidePageNavigationPanel, QRect(0, 0, kLeftWidth, 72));
    ImageProgress = new QProgressBar(SidePageNavigationPanel);
    ImageProgress->setObjectName(QStringLiteral("ImageProgress"));
    SetBounds(ImageProgress, QRect(kGap, 4, w, 14));
    OKPageButton = MakeButton(SidePageNavigationPanel, "OKPageButton", "Bottom_Blank", "OK", QRect(kGap, 28, 110, 28),
                              "Grey", "OKButton");
    CancelPageButton =
        MakeButton(SidePageNavigationPanel, "CancelPageButton", "Bottom_Blank", "Cancel",
                   QRect(kGap + w - 110, 28, 110, 28), "Grey");
    // Shown by the side pages that use them.
    SidePageNavigationPanel->hide();
    // The buttons are hidden on their own as well, because in single-tool mode the panel is shown
    // with the progress bar alone.
    OKPageButton->hide();
    CancelPageButton->hide();
}

// The picture, its zoom and the save choice.
void TEditPictureDialog_3::BuildPictureArea(int top, int bottom)
{
    // With top = 48 and bottom = 596 the picture panel runs from 48 to 512, the zoom row from 516
    // to 552 and the save row from 556 to 588. A change of one height must leave room for the
    // others. The anchors let the picture grow with the dialog while both rows keep to the bottom.
    const int right = kLeftWidth + 2 * kGap;
    ZoomImagePanel = new TECPanel(BackgroundPanel);
    ZoomImagePanel->setObjectName(QStringLiteral("ZoomImagePanel"));
    SetBounds(ZoomImagePanel, QRect(right, top, kWidth - right - kGap, bottom - top - 84));
    SetAnchors(ZoomImagePanel, akLeft | akTop | akRight | akBottom);
    ZoomImage = new TZoomImage(ZoomImagePanel);
    ZoomImage->setObjectName(QStringLiteral("ZoomImage"));
    SetAlign(ZoomImage, alClient);

    PageNavigationPanel = new TECPanel(BackgroundPanel);
    PageNavigationPanel->setObjectName(QStringLiteral("PageNavigationPanel"));
    SetBounds(PageNavigationPanel, QRect(right, bottom - 80, kWidth - right - kGap, 36));
    SetAnchors(PageNavigationPanel, akLeft | akRight | akBottom);
    StepBackButton = MakeButton(PageNavigationPanel, "StepBackButton", "Bottom_Blank", "Undo", QRect(0, 4, 110, 28),
                                "Grey", "Undo");
    ZoomSlider = new TECZoomSlider(PageNavigationPanel);
    ZoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
    ZoomSlider->SetHint(QStringLiteral("Move the ruler to enlarge the picture."));
    SetBounds(ZoomSlider, QRect(124, 6, 260, 24));
    StyleSlider(ZoomSlider);

    SavePanel = new TECPanel(BackgroundPanel);
    SavePanel->setObjectName(QStringLiteral("SavePanel"));
    SetBounds(SavePanel, QRect(right, bottom - 40, 420, 32));
    SetAnchors(SavePanel, akLeft | akBottom);
    SaveLabel = MakeLabel(SavePanel, "SaveLabel", "BG01_Text", "Save:", QRect(0, 6, 50, 20));
    // The box gets no entries here; BindEngine hands it to the engine.
    SaveComboBox = new TECComboBox(SavePanel);
    SaveComboBox->setObjectName(QStringLiteral("SaveComboBox"));
    SetBounds(SaveComboBox, QRect(56, 2, 360, 26));
}

// Help, Cancel and OK of the dialog.
void TEditPictureDialog_3::BuildDialogButtons()
{
    HelpButton = MakeButton(BackgroundPanel, "HelpButton", "Bottom_Blank", "Help", QRect(kGap, kHeight - 38, 100, 28),
                            "Grey", "Help");
    SetAnchors(HelpButton, akLeft | akBottom);
    CancelButton = MakeButton(BackgroundPanel, "CancelButton", "Bottom_Blank", "Cancel",
                              QRect(kWidth - 120, kHeight - 38, 110, 28), "Grey");
    SetAnchors(CancelButton, akRight | akBottom);
    CancelButton->SetCancel(true);
    OKButton = MakeButton(BackgroundPanel, "OKButton", "Bottom_Blank", "OK", QRect(kWidth - 240, kHeight - 38, 110, 28),
                          "Grey", "OKButton");
    OKButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    SetAnchors(OKButton, akRight | akBottom);
}

void TEditPictureDialog_3::BindEngine()
{
    TBaseImageEdit& e = m_engine;
    // OK and Cancel follow the dialog's own enabling rules.
    BindClick(OKButton, e.SaveImageAction);
    BindClick(CancelButton, e.CancelEditDialogAction);
    MirrorAction(StepBackButton, e.UndoAction);
    MirrorAction(AutoContrastButton, e.AutoContrastAction);
    MirrorAction(RotateButton, e.RotateImageClockwiseAction);
    MirrorAction(RotateCounterClockwiseButton, e.RotateImageCounterClockwiseAction);
    MirrorAction(RemoveRedEyeEffectButton, e.ReduceRedEyeAction);
    // This is the same action that StepBackButton runs, so the two buttons are enabled and
    // disabled together.
    MirrorAction(CancelRedEyeEffectButton, e.UndoAction);
    // The page's OK and Cancel only trigger the engine's actions and do not change the page
    // themselves. The way back to the start page is kReturnToStartPageMessage, handled in event().
    MirrorAction(OKPageButton, e.OkaySideStep);
    MirrorAction(CancelPageButton, e.CancelSideStep);

    e.SetZoomImage(ZoomImage);
    e.SetZoomSlider(ZoomSlider);
    e.SetEnhancementPanel(EnhancementPanel);
    e.SetEffectSelector(EffectSelector);
    // The panels of an earlier dialog are no longer the engine's.
    e.EffectPanels.clear();
    e.AddEffectPanel(EffectPanel);
    e.AddEffectPanel(EffectPanel2);
    e.AddEffectPanel(EffectPanel3);
    e.SetProgressGauge(ImageProgress);
    // Marks this dialog as the one the engine works for; the destructor compares this pointer
    // before it clears anything.
    e.DialogWindow = this;
    e.SetSaveChoiceBox(SaveComboBox);
    e.CropFormatPanel = FormatPanel;
    e.SetRotationAngleEdit(RectAngleEdit);
    // The engine stores the callbacks, so they capture a QPointer and do nothing once the dialog
    // is destroyed.
    QPointer<TEditPictureDialog_3> self(this);
    e.OnOriginalLoaded = [self] {
        if (!self)
            return;
        self->PictureLoaded = true;
        self->StartPage->setEnabled(true);
        // Reverses the disabling that showEvent does when the dialog appears before its picture.
        self->LeftPanel->setEnabled(true);
        // On a side page in normal mode the dialog's OK and Cancel stay disabled, since the page
        // has its own pair. In single-tool mode that pair is hidden, so the dialog's buttons are
        // needed there too.
        if (self->m_page == pgStart || self->SingleToolMode()) {
            self->OKButton->setEnabled(true);
            self->CancelButton->setEnabled(true);
        }
    };
    e.OnBusyChanged = [self](TBaseImageEdit&, bool enable) {
        if (self)
            self->BusyChanged(enable);
    };
}

// Reads the engine's starter at each call, so the answer follows the starter set at that moment.
// Without a starter the dialog works in normal mode.
bool TEditPictureDialog_3::SingleToolMode() const
{
    return m_engine.Starter != nullptr && m_engine.Starter->DirectMode;
}

TECPage* TEditPictureDialog_3::PageWidget(TPage page) const
{
    switch (page) {
    case pgEffects:
        return EffectsPage;
    case pgCrop:
        return CropPage;
    case pgRedEye:
        return RedEyePage;
    case pgEnhancement:
        return EnhancementPage;
    // The start page and any unknown value end here, so the result is a page in every case.
    default:
        return StartPage;
    }
}

// Switches the side page and everything that depends on it. Opening pgCrop in normal mode moves
// the navigation panel into CropPage, disables the dialog's OK and Cancel, shows the page's own
// pair and sends pgCrop to the engine. Going back to pgStart enables the dialog's pair, hides the
// page's pair and sends 0.
void TEditPictureDialog_3::ShowPage(TPage page)
{
    // Stored before the engine is told, so that a callback arriving during SetEditMode is judged
    // by the new page.
    m_page = page;
    const bool single = SingleToolMode();
    if (page == pgStart) {
        LeftPanel->SetActivePage(StartPage);
        OKButton->setEnabled(true);
        CancelButton->setEnabled(true);
        if (!single) {
            OKPageButton->hide();
            CancelPageButton->hide();
        }
        m_engine.SetEditMode(0);
        return;
    }
    TECPage* target = PageWidget(page);
    // Moving the panel to another parent hides it in Qt, so it must be shown again, and it is
    // aligned anew inside the page that now holds it.
    SidePageNavigationPanel->setParent(target);
    SetAlign(SidePageNavigationPanel, alBottom);
    SidePageNavigationPanel->show();
    LeftPanel->SetActivePage(target);
    // This also applies in single-tool mode, where OnOriginalLoaded or BusyChanged(true) enables
    // the two buttons again.
    OKButton->setEnabled(false);
    CancelButton->setEnabled(false);
    OKPageButton->setVisible(!single);
    CancelPageButton->setVisible(!single);
    // The value of the enumerator itself is the engine's edit mode, so renumbering TPage would
    // change what the engine receives.
    m_engine.SetEditMode(page);
}

// Despite the name, true means that input is allowed, as the flag goes straight to setEnabled. On
// a side page in normal mode the call is ignored; otherwise the end of a calculation would enable
// the dialog's OK and Cancel beside the page's own buttons.
void TEditPictureDialog_3::BusyChanged(bool enable)
{
    if (m_page != pgStart && !SingleToolMode())
        return;
    StartPage->setEnabled(enable);
    OKButton->setEnabled(enable);
    CancelButton->setEnabled(enable);
}

void TEditPictureDialog_3::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    // Qt sends a show event each time the dialog is shown again. Without this flag, hiding and
    // showing it would throw the user back to the first page.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The first page appears without the slide; later changes follow the setting.
    LeftPanel->SetAnimatePages(false);
    LeftPanel->show();
    TPage first = pgStart;
    // The engine's starter may ask for a side page, so spCropPage opens the dialog on pgCrop.
    // Without a starter, or with a value not listed here, the start page comes first.
    if (m_engine.Starter != nullptr) {
        switch (m_engine.Starter->StartPage) {
        case spEffectsPage:
            first = pgEffects;
            break;
        case spCropPage:
            first = pgCrop;
            break;
        case spRedEyePage:
            first = pgRedEye;
            break;
        case spEnhancementPage:
            first = pgEnhancement;
            break;
        default:
            break;
        }
    }
    ShowPage(first);
    LeftPanel->SetAnimatePages(ReadSetting("animate_picture_edit_dialog", false));
    // The constructor disabled only the start page. When the dialog opens directly on a side page,
    // the whole side panel has to be locked until the picture is loaded.
    if (!PictureLoaded)
        LeftPanel->setEnabled(false);
}

void TEditPictureDialog_3::EffectsButtonClick()
{
    ShowPage(pgEffects);
}

// Runs for MoreRedEyeFixButton on the start page.
void TEditPictureDialog_3::ECButton2Click()
{
    ShowPage(pgRedEye);
}

// Runs for MoreImageEnhancementButton, the Advanced button beside Optimize.
void TEditPictureDialog_3::ECButton1Click()
{
    ShowPage(pgEnhancement);
}

// The button stands under "Cutting" on the start page and opens the crop page.
void TEditPictureDialog_3::MoreRotateButtonClick()
{
    ShowPage(pgCrop);
}

// Makes a click on a caption act like a click on its radio button. Tag 2, for example, checks
// Format4to3Radio and then calls its handler, because setChecked alone does not emit clicked and
// the engine would keep the old ratio.
void TEditPictureDialog_3::FormatLabelClick(TECLabel* label)
{
    if (label == nullptr)
        return;
    switch (label->Tag()) {
    case 1:
        Format3to2Radio->setChecked(true);
        Format3to2RadioClick();
        break;
    case 2:
        Format4to3Radio->setChecked(true);
        Format4to3RadioClick();
        break;
    case 3:
        FormatDigitalRadio->setChecked(true);
        FormatDigitalRadioClick();
        break;
    default:
        break;
    }
}

// The ratio is changed by the engine's action; the dialog only triggers it and keeps no ratio of
// its own. When the engine has no such action, the click changes only the radio button.
void TEditPictureDialog_3::Format3to2RadioClick()
{
    if (m_engine.SetRectRatioTo23Action)
        m_engine.SetRectRatioTo23Action->trigger();
}

void TEditPictureDialog_3::Format4to3RadioClick()
{
    if (m_engine.SetRectRatioTo34Action)
        m_engine.SetRectRatioTo34Action->trigger();
}

void TEditPictureDialog_3::FormatDigitalRadioClick()
{
    if (m_engine.SetRectRatioToFreeAction)
        m_engine.SetRectRatioToFreeAction->trigger();
}

void TEditPictureDialog_3::HelpButtonClick()
{
    // The help is opened by the application object, so without one the button does nothing.
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(kActHelp, QStringLiteral("4"));
}

bool TEditPictureDialog_3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* label = qobject_cast<TECLabel*>(watched);
            label == Format3to2Label || label == Format4to3Label || label == FormatDigitalLabel) {
            // Qt does not support exceptions that leave an event handler, so a std::exception from
            // the format change is logged and ends here. The release counts as handled in either
            // case.
            try {
                FormatLabelClick(label);
            } catch (const std::exception& e) {
                LogWide(QString::fromUtf8(e.what()), QStringLiteral("TEditPictureDialog_3.FormatLabelClick"));
            }
            return true;
        }
    }
    return TUnicodeForm::eventFilter(watched, event);
}

// Takes the two messages by which the dialog is steered from outside: one returns it to the start
// page, the other closes it. Any other event or message goes on to the base class.
bool TEditPictureDialog_3::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        if (message->Msg() == kReturnToStartPageMessage) {
            ShowPage(pgStart);
            return true;
        }
        if (message->Msg() == kCloseDialogMessage) {
            close();
            return true;
        }
    }
    return TUnicodeForm::event(event);
}

// Registers a factory and creates no dialog yet. The engine may be deleted before a dialog is
// requested, and the factory then returns null, as it also does when null was registered. A dialog
// that was created keeps a plain reference, so from then on the engine must stay alive as long as
// the dialog.
void RegisterEditPictureDialog(TPageServices services, TBaseImageEdit* engine)
{
    QPointer<TBaseImageEdit> guard(engine);
    RegisterEditDialogClass(kEditPictureDialogClassName, [services, guard](QWidget* owner) -> QDialog* {
        if (!guard)
            return nullptr;
        return new TEditPictureDialog_3(services, *guard, owner);
    });
}

} // namespace woc
