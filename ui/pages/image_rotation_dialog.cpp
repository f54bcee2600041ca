/*
 * Lets the user turn and mirror a set of photos in a grid before the changes are carried out. The
 * constructor builds the controls and ties the buttons and the context menu to the actions of a
 * transformations module, which does the turning itself. PrepareShow() finds the grid behind the
 * subject and SetImageView() opens a module session on it, lending the module this window and
 * m_record. OK triggers the module's execute action, and the window closes when the close message
 * reaches event(). Cancel, done(), the destructor and a new SetImageView() end the session too,
 * and m_sessionOpen makes repeated endings harmless.
 */
#include "ui/pages/image_rotation_dialog.h"

#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/picture_views.h"
#include "app/core/woc_app.h"
#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "ui/shell/shell_styles.h"

#include <QAction>
#include <QMenu>

namespace woc {

namespace {

// The button does what the module's action does, enabled (and, unless told otherwise, shown)
// with it.
void BindAction(TECButton* button, QAction* action, bool followVisibility = true)
{
    const auto follow = [button, action, followVisibility] {
        button->setEnabled(action->isEnabled());
        if (followVisibility)
            button->setVisible(action->isVisible());
    };
    // QAction::changed reports later changes only, so the present state is copied once by hand.
    follow();
    // The button is the connection's context, so Qt drops the connection when the button is
    // destroyed and the lambda can't reach a dead button.
    QObject::connect(action, &QAction::changed, button, follow);
    button->OnClick = [action](QObject*) { action->trigger(); };
}

// The subject may be a grid itself or a view that holds one. A null subject fails both casts and
// gives null, which PrepareShow() turns into false.
IImageGridView* GridOf(QObject* subject)
{
    if (auto* grid = dynamic_cast<IImageGridView*>(subject))
        return grid;
    if (auto* view = dynamic_cast<IImageViewEx*>(subject))
        return view->RotationGridView();
    return nullptr;
}

} // namespace

// Builds and binds the controls once; photos come only with SetImageView(). A null module falls
// back to GetBaseImageTransformations(), and the result is dereferenced below, so one of the two
// must exist.
TImageRotationDialog::TImageRotationDialog(QWidget* parent, TBaseImageTransformations* module)
    : TUnicodeForm(parent, QStringLiteral("TImageRotationDialog")),
      m_module(module != nullptr ? module : GetBaseImageTransformations())
{
    setObjectName(QStringLiteral("ImageRotationDialog"));
    SetCaption(WideToUtf8(TranslateText("Image Rotation Wizard")));
    // The header, then the content page: the instructions over the grid, the turning buttons
    // in a column at its right, the zoom slider under it; the window's buttons at the bottom.
    constexpr int w = 760, h = 560, side = 12, top = 52, buttonsY = h - 12 - 32;
    // With these values buttonsY is 516, so the page is 736 wide and 452 high (516 - 12 - 52).
    constexpr int pageW = w - 2 * side, pageH = buttonsY - 12 - top;
    // The width is shared between grid and column with three gaps: 736 - 36 - 168 leaves 532 for
    // the grid. The column then runs from 556 to 724, one gap short of the page's right edge.
    constexpr int columnW = 168, gridW = pageW - 3 * side - columnW, gridTop = 56, sliderH = 24;
    // 452 - 56 - 24 - 24 gives 348: the grid ends at 404 and the slider spans 416 to 440, leaving
    // 12 below it. A change to one constant moves the rest along.
    constexpr int gridH = pageH - gridTop - sliderH - 2 * side;
    resize(w, h);
    {
        TFormBuildGuard building(this);
        TECPanel* background = MakeBackgroundPanel(this);
        HeaderButton = MakeHeaderButton(background, {}, WideToUtf8(TranslateText("Image Rotation Wizard")));
        ContentPage = new TECPanel(background);
        ContentPage->setObjectName(QStringLiteral("ContentPage"));
        ContentPage->SetStyle(PickStyle("panel", "Box", "Standard"));
        SetBounds(ContentPage, QRect(side, top, pageW, pageH));
        QWidget* p = ContentPage;

        InfoLabel = new TECLabel(p);
        InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
        InfoLabel->SetStyle(PickStyle("label", "PageHint", "Standard"));
        InfoLabel->SetWideCaption(TranslateText(
            "Turn the chosen photos with the buttons until they stand upright; the right mouse button mirrors "
            "them too. The photos are changed only when you click OK."));
        InfoLabel->WordWrap = true;
        SetBounds(InfoLabel, QRect(side, 8, pageW - 2 * side, 40));

        TransformationImageView = new TECImageView(p);
        TransformationImageView->setObjectName(QStringLiteral("TransformationImageView"));
        SetBounds(TransformationImageView, QRect(side, gridTop, gridW, gridH));
        // Held on all four sides, the grid takes up the space gained by enlarging the window,
        // while the button column keeps to the right edge and the slider to the bottom.
        SetAnchors(TransformationImageView, akLeft | akTop | akRight | akBottom);

        ZoomSlider = new TECZoomSlider(p);
        ZoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
        ZoomSlider->SetStyle(PickStyle("panel", "SliderTrack", "Standard"));
        ZoomSlider->SetButtonStyle(PickStyle("button", "SliderThumb", "Grey"));
        ZoomSlider->SetHint(TranslateText("Move the slider to shrinken or enlarge the pictures"));
        SetBounds(ZoomSlider, QRect(side, gridTop + gridH + side, 200, sliderH));
        SetAnchors(ZoomSlider, akLeft | akBottom);

        const int columnX = side + gridW + side;
        // The design's column buttons are as wide as the column, whatever their captions.
        const QByteArray sideStyle = PickStyle("button", "WizardSideButton", "Grey");
        RotateLeftButton =
            MakeButton(p, "RotateLeftButton", sideStyle, WideToUtf8(TranslateText("Rotate left")),
                       QRect(columnX, gridTop, columnW, 32));
        RotateRightButton =
            MakeButton(p, "RotateRightButton", sideStyle, WideToUtf8(TranslateText("Rotate right")),
                       QRect(columnX, gridTop + 40, columnW, 32));
        AutoRotateAllButton =
            MakeButton(p, "AutoRotateAllButton", sideStyle, WideToUtf8(TranslateText("Auto-rotate all")),
                       QRect(columnX, gridTop + 80, columnW, 32));
        for (TECButton* button : {RotateLeftButton, RotateRightButton, AutoRotateAllButton})
            SetAnchors(button, akTop | akRight);

        ShowImagesWithOrientationTagCheckbox = new TECCheckBox(p);
        ShowImagesWithOrientationTagCheckbox->setObjectName(QStringLiteral("ShowImagesWithOrientationTagCheckbox"));
        ShowImagesWithOrientationTagCheckbox->SetStyle("Standard");
        ShowImagesWithOrientationTagCheckbox->SetCaption(
            WideToUtf8(TranslateText("Only show photos with orientation data")));
        SetBounds(ShowImagesWithOrientationTagCheckbox, QRect(side + 220, gridTop + gridH + side, 300, sliderH));
        ShowImagesWithOrientationTagCheckbox->hide();

        HelpButton = MakeButton(background, "HelpButton", "Bottom_Blank", WideToUtf8(TranslateText("Help")),
                                QRect(side, buttonsY, 88, 32));
        HelpButton->hide();
        CancelButton = MakeButton(background, "CancelButton", "Bottom_Blank", WideToUtf8(TranslateText("Cancel")),
                                  QRect(w - side - 96, buttonsY, 96, 32));
        CancelButton->SetCancel(true);
        OKButton = MakeButton(background, "OKButton", "Green", WideToUtf8(TranslateText("OK")),
                              QRect(w - side - 96 - 8 - 96, buttonsY, 96, 32));
        OKButton->SetDefault(true);
        for (TECButton* button : {CancelButton, OKButton})
            SetAnchors(button, akRight | akBottom);
    }

    TBaseImageTransformations& transformations = *m_module;
    BindAction(RotateLeftButton, transformations.ActionRotateLeft);
    BindAction(RotateRightButton, transformations.ActionRotateRight);
    BindAction(AutoRotateAllButton, transformations.ActionAutoRotateAll);
    // The module hides its actions while rotation is not allowed; the window's OK stays.
    BindAction(OKButton, transformations.ActionExecuteTransformation, false);
    // Replaces the click handler BindAction() has just set, so this must come after it.
    // OKButtonClick() triggers the same action itself and then has photos to mark; from the
    // binding only the enabled state remains in use.
    OKButton->OnClick = [this](QObject*) { OKButtonClick(); };
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };
    HelpButton->OnClick = [this](QObject*) {
        if (m_record.OnHelp)
            m_record.OnHelp();
    };

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // The menu shows the very QAction objects the buttons are bound to, so both share one enabled
    // state and one handler. Auto-rotate, the half turn and the two mirrorings are reachable only
    // here, not by a button.
    for (QAction* action : {transformations.ActionAutoRotate, transformations.ActionRotateLeft,
                            transformations.ActionRotateRight, transformations.ActionRotate180,
                            transformations.ActionMirrorHorizontally, transformations.ActionMirrorVertically,
                            transformations.ActionAutoRotateAll})
        PopupMenu->addAction(action);
    TransformationImageView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TransformationImageView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Brought up to date before the menu opens, so its entries don't show an older state.
        m_module->UpdateActions();
        PopupMenu->popup(TransformationImageView->mapToGlobal(pos));
    });
    TransformationImageView->OnSelectionChanged = [this](TImageView*) { m_module->UpdateActions(); };
    // Each photo with its pending turn is painted by the module: the mark of the photos it can
    // set upright.
    TransformationImageView->OnImagePaint = [this](TImageView*, TImageInfo* cell, QPainter& painter) {
        // A cell may be null or hold an image that isn't file based; neither has a file name to
        // ask the module about, so no mark is drawn.
        const auto* file = cell ? dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()) : nullptr;
        if (file != nullptr)
            m_module->DrawAutoRotateMark(
                file->GetFileName(), QRect(cell->PictureLeft, cell->PictureTop, cell->PictureWidth, cell->PictureHeight),
                painter);
    };
    ZoomSlider->SetImageViewer(new TECZoomTarget(this, [this](double zoom) { TransformationImageView->SetZoom(zoom); }));
    // The program's grid look; the photos flow into the grid's width and wrap into rows (a
    // fixed count of columns grew wider than the grid with the zoom and scrolled sideways).
    TransformationImageView->SetStyle(PickStyle("imageview", "Standard", {}));
    TransformationImageView->SetArrangement(2);

    ApplyFormLayout(this, 3);
    RefreshButtonLooks(this);
}

TImageRotationDialog::~TImageRotationDialog()
{
    // Covers a window destroyed without passing through done(): the module was given pointers to
    // this window and to m_record, which die with it.
    EndSession();
}

// False means there is nothing to show: the subject has no grid, or the module's Init() threw.
bool TImageRotationDialog::PrepareShow(QObject* subject, const QStringList& arguments)
{
    Q_UNUSED(arguments);
    IImageGridView* source = GridOf(subject);
    return source != nullptr && SetImageView(source);
}

bool TImageRotationDialog::SetImageView(IImageGridView* source)
{
    // A session left from an earlier call is closed first, so the module is never switched to new
    // views in the middle of one.
    EndSession();
    m_module->SetSourceView(source);
    m_module->SetDialogView(TransformationImageView->RotationGridView());
    m_module->SetNotifyWindow(this);
    // Views, notify window and record are all handed over before Init(), which starts the work
    // with them.
    m_module->SetDialogRecord(&m_record);
    try {
        m_module->Init();
    } catch (...) {
        m_module->EndSession();
        m_module->SetDialogRecord(nullptr);
        ReportHandlerException("TImageRotationDialog.SetImageView");
        return false;
    }
    // Set only once Init() has succeeded, because EndSession() does nothing while this is false.
    m_sessionOpen = true;
    // The names as they stand at the start. OKButtonClick() compares the grid with them to tell
    // which photos have been turned since.
    m_sourceFiles = source->GetFileNames(false);
    // The window opens with the whole set selected; the actions are updated after that, so they
    // reflect this selection.
    TransformationImageView->SelectAll();
    m_module->UpdateActions();
    ZoomSlider->ApplyZoom();
    return true;
}

void TImageRotationDialog::OKButtonClick()
{
    // The trigger runs its handlers before it returns, so the session may already be over or the
    // module idle by the next line. In both cases there is no running batch to wait for and no
    // photo to mark.
    m_module->ActionExecuteTransformation->trigger();
    if (!m_sessionOpen || !m_module->IsBusy())
        return;
    // Until the batch has rewritten them: a turned photo shows its preview copy, not itself.
    IImageGridView* grid = TransformationImageView->RotationGridView();
    // A name absent from m_sourceFiles gives a turned photo away. If the session began with a.jpg
    // and b.jpg and the grid now holds a.jpg and t.jpg, only t.jpg is marked busy. Images that
    // aren't file based are passed over.
    for (int i = 0; i < grid->GetImageCount(); ++i)
        if (const auto* file = dynamic_cast<const TAbstractFileImage*>(grid->GetImage(i)))
            if (!m_sourceFiles.contains(file->GetFileName()))
                grid->SetImageBusy(i, true);
}

void TImageRotationDialog::CancelButtonClick()
{
    // The session ends without the execute action being triggered. Result 2 tells the caller this
    // apart from the 1 set in event().
    EndSession();
    SetModalResult(2);
}

void TImageRotationDialog::EndSession()
{
    if (!m_sessionOpen)
        return;
    // Cleared before the module is called, so a call that comes back here during the module's
    // EndSession() returns at once.
    m_sessionOpen = false;
    m_module->EndSession();
    // The record and the window are withdrawn only after the module has ended its session, so it
    // still has both while it finishes.
    m_module->SetDialogRecord(nullptr);
    m_module->SetNotifyWindow(nullptr);
    m_sourceFiles.clear();
}

bool TImageRotationDialog::event(QEvent* e)
{
    // The close message is the way out after OK: it ends the session, sets result 1 and is
    // consumed here. Other events go on to the base class.
    if (AsWOCMessage(e, kCloseDialogMessage) != nullptr) {
        EndSession();
        SetModalResult(1);
        return true;
    }
    return TUnicodeForm::event(e);
}

void TImageRotationDialog::done(int result)
{
    // Closing by way of done() ends the session before the base class finishes the dialog. After
    // Cancel or the close message it is already over and this call does nothing.
    EndSession();
    TUnicodeForm::done(result);
}

} // namespace woc
