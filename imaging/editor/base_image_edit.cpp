/*
 * Runs one picture editing session from opening the dialog to handing the result to a product
 * photo. The form's controls are bound by setters, and a session start loads the file into an
 * effect cache and wires cache, zoom view and selection together through callbacks. User actions
 * then apply effects to the cache, inside side steps that are either confirmed or cancelled.
 * Saving records a file name, and that name, not the dialog's return value, decides whether the
 * session succeeded. Clearing stops the threads and drops the session's state, so it must come
 * after the result has been used.
 */
#include "imaging/editor/base_image_edit.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/ui/form_utils.h"
#include "foundation/messages/messages.h"
#include "imaging/editor/bitmap_effect_cache.h"
#include "imaging/editor/ec_slider_port.h"
#include "imaging/editor/effect_threads.h"
#include "imaging/editor/zoom_image.h"
#include "imaging/effects/abstract_image_effect.h"
#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/effect_library.h"
#include "imaging/effects/effect_option.h"
#include "imaging/effects/effect_preview_image.h"
#include "imaging/effects/gdiplus_effects.h"
#include "imaging/formats/is_image_files.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/server/image_server.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>

namespace woc {

namespace {

// Holds the access functions, created on first use. Until SetPhotoDefAccess fills it its members
// are whatever a default TPhotoDefAccess has, so callers test a function before calling it.
TPhotoDefAccess& AccessStore()
{
    static TPhotoDefAccess access;
    return access;
}

// Stands in while no settings are installed: it hands back the default that the caller passes, and
// the cache's own default for the undo levels.
class TDefaultEditSettings final : public IImageEditSettings {
public:
    bool ReadBool(const QByteArray&, bool defaultValue) const override { return defaultValue; }
    int32_t ReadInteger(const QByteArray&, int32_t defaultValue) const override { return defaultValue; }
    int32_t UndoLevels() const override { return TBitmapEffectCache::kDefaultUndoLevels; }
};

// Returns the pointer by reference so that setter and getter share one store. The object is not
// owned and has to stay alive while it is installed.
IImageEditSettings*& SettingsStore()
{
    static IImageEditSettings* settings = nullptr;
    return settings;
}

// Children of a widget found by tag: the "Tag" property, or IECLabel/IECSlider's own tag.
int TagOf(QObject* object)
{
    if (auto* slider = qobject_cast<IECSlider*>(object))
        return slider->Tag();
    if (auto* label = dynamic_cast<IECLabel*>(object))
        return label->Tag();
    return GetControlTag(object);
}

// Returns the first match in findChildren order, so with duplicate tags the later ones are not
// reached, and null when there is none. The parent must not be null.
QObject* FindTagged(QObject* parent, int tag, bool recursive)
{
    const auto options = recursive ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly;
    for (QObject* child : parent->findChildren<QObject*>(QString(), options))
        if (TagOf(child) == tag)
            return child;
    return nullptr;
}

// Accepts null, since both casts then yield null; a form without the label is simply left as it
// is.
void SetLabelText(QObject* object, const QString& text)
{
    if (auto* label = dynamic_cast<IECLabel*>(object))
        label->SetCaption(text);
    else if (auto* plain = qobject_cast<QLabel*>(object))
        plain->setText(text);
}

IECSlider* FirstSlider(QWidget* panel)
{
    for (QObject* child : panel->findChildren<QObject*>())
        if (auto* slider = qobject_cast<IECSlider*>(child))
            return slider;
    return nullptr;
}

QObject* FirstLabel(QWidget* panel)
{
    for (QObject* child : panel->findChildren<QObject*>())
        if (dynamic_cast<IECLabel*>(child) || qobject_cast<QLabel*>(child))
            return child;
    return nullptr;
}

// The updates are bracketed so that the slider takes them as one change. The range goes in before
// the position, so the value is set against this option's limits and not those of the option shown
// before.
void BindOptionSlider(IECSlider& slider, const TEffectOption& option)
{
    slider.BeginUpdate();
    slider.SetMin(option.RangeLow);
    slider.SetMax(option.RangeHigh);
    slider.SetPosition(option.Value);
    slider.SetDefaultPosition(option.DefaultValue);
    slider.SetStyle(option.SliderStyle);
    if (!option.Hint.isEmpty())
        slider.SetHint(option.Hint);
    slider.SetToDefaultOnDblClick(true);
    slider.EndUpdate();
}

// Lets only digits, backspace and Ctrl+V through to the angle box.
class TAngleKeyFilter final : public QObject {
public:
    using QObject::QObject;
    // Called when the watched box loses the focus.
    std::function<void()> OnExit;

protected:
    // Returning true swallows a key. Printable characters other than digits end here, a minus sign
    // included, while keys without printable text, such as Tab or the arrows, pass on. Pasted text
    // is not checked here; AngleEditChanged normalises it afterwards.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste) || key->key() == Qt::Key_Backspace)
                return false;
            const QString text = key->text();
            if (text.size() == 1 && text[0].isDigit())
                return false;
            if (!text.isEmpty() && text[0].isPrint())
                return true;
        } else if (event->type() == QEvent::FocusOut && OnExit) {
            OnExit();
        }
        return QObject::eventFilter(watched, event);
    }
};

// FailureText translates both sentences and then fills in the file name, so a translation has to
// keep the "%s".
const char kFailureText1[] = "The file %s could not be saved. Please make sure that the file is not write-protected.";
const char kFailureText2[] = "You can check this with a file manager. Open the file's properties.";

} // namespace

void SetPhotoDefAccess(TPhotoDefAccess access) { AccessStore() = std::move(access); }
const TPhotoDefAccess& PhotoDefAccess() { return AccessStore(); }

// Passing null returns to the built-in defaults, because ImageEditSettings tests the pointer at
// each call.
void SetImageEditSettings(IImageEditSettings* settings) { SettingsStore() = settings; }
IImageEditSettings& ImageEditSettings()
{
    static TDefaultEditSettings defaults;
    return SettingsStore() ? *SettingsStore() : defaults;
}

// The box counts in the opposite direction to the frame: a frame angle of 90 shows as 270, and 0
// shows as 0. Adding 360 before the last remainder keeps angles above 360 from turning negative:
// 450 gives -90 and then 270.
int AngleBoxValueOf(int frameAngle)
{
    return ((360 - frameAngle) % 360 + 360) % 360;
}

// Brings typed text into 0 to 359: "725" becomes "5" and "-10" becomes "350". Empty text stays
// empty so that the user can clear the box while typing. Text that is no number, or one too large
// for 64 bits, becomes "0".
QString NormaliseAngleText(const QString& text)
{
    if (text.isEmpty())
        return text;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("0");
    return QString::number(((n % 360) + 360) % 360);
}

// Returns the bare name without the folder. If New_1_a.jpg and New_2_a.jpg exist, the answer for
// a.jpg is New_3_a.jpg. The search gives up after 100, so New_101_ is proposed without a look at
// the disk. An empty folder means the current directory.
QString ProposeNewFileName(const QString& folder, const QString& fileName, int* number)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    int n = 1;
    while (n <= 100 && QFileInfo::exists(base + QStringLiteral("New_%1_").arg(n) + fileName))
        ++n;
    if (number)
        *number = n;
    return QStringLiteral("New_%1_").arg(n) + fileName;
}

// Goes by the content and not by the extension: a JPEG with four colour components counts as CMYK.
// A file that cannot be opened or does not read as JPEG yields false, so the user is not asked
// about it.
bool IsCmykImageFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TJpegInfo info;
    return ReadJpegInfo(file, info) && info.Components == 4;
}

// ---------------------------------------------------------------------------------------------

TBaseImageEdit::TBaseImageEdit(QObject* parent, TEffectLibrary* library, TImageServer* imageServer)
    : QObject(parent), m_library(library), m_imageServer(imageServer)
{
    // The timers are only created here. StartEditing lends them to the cache and Clear stops them;
    // as children of this object they outlive the cache.
    IntegrityCheckTimer = new QTimer(this);
    IntegrityCheckTimer->setInterval(600);
    WaitMessageTimer = new QTimer(this);
    WaitMessageTimer->setInterval(1600);

    auto shown = [this] { return SelectionShown(); };
    // Builds one check per direction, numbered clockwise from north: 0 north, 1 east, 2 south, 3
    // west. SelectionShown is tested first because it also covers a missing zoom view.
    auto canMove = [this](int direction) {
        return [this, direction] {
            return SelectionShown() && ZoomImage->Selection->Rect.CanMove(direction);
        };
    };
    MoveRectNorthAction = MakeAction({}, tr("Move the rectangle to the top."),
                                     &TBaseImageEdit::MoveRectNorthActionExecute, canMove(0));
    MoveRectSouthAction = MakeAction({}, tr("Move the rectangle to the bottom."),
                                     &TBaseImageEdit::MoveRectSouthActionExecute, canMove(2));
    MoveRectEastAction = MakeAction({}, tr("Move the rectangle to the right."),
                                    &TBaseImageEdit::MoveRectEastActionExecute, canMove(1));
    MoveRectWestAction = MakeAction({}, tr("Move the rectangle to the left."),
                                    &TBaseImageEdit::MoveRectWestActionExecute, canMove(3));
    EnlargeRectAction = MakeAction({}, tr("Enlarge the selected rectangle."), &TBaseImageEdit::EnlargeRectActionExecute,
                                   shown);
    ShortenRectAction = MakeAction({}, tr("Minimize the rectangle."), &TBaseImageEdit::ShortenRectActionExecute, shown);
    RotateImageClockwiseAction = MakeAction(tr("Right"), tr("Rotate the picture clockwise 90 degrees. "),
                                            &TBaseImageEdit::RotateImageClockwiseActionExecute);
    // Unavailable while an effect is being applied or a cancel is pending, so that a step cannot
    // be confirmed twice.
    OkaySideStep = MakeAction(tr("OK"), {}, &TBaseImageEdit::OkaySideStepExecute,
                              [this] { return !Applying && !CancelRequested; });
    RotateImageCounterClockwiseAction = MakeAction(tr("Left"), tr("Rotate the picture counter-clockwise 90 degrees. "),
                                                   &TBaseImageEdit::RotateImageCounterClockwiseActionExecute);
    SetRectRatioTo23Action = MakeAction({}, {}, &TBaseImageEdit::SetRectRatioTo23ActionExecute);
    SetRectRatioTo34Action = MakeAction({}, {}, &TBaseImageEdit::SetRectRatioTo34ActionExecute);
    SetRectRatioToFreeAction = MakeAction({}, {}, &TBaseImageEdit::SetRectRatioToFreeActionExecute);
    ReduceRedEyeAction = MakeAction(tr("Remove"), {}, &TBaseImageEdit::ReduceRedEyeActionExecute, shown);
    CropSelectedAreaAction = MakeAction(tr("Crop"), {}, &TBaseImageEdit::CropSelectedAreaActionExecute,
                                        [this] { return ZoomImage && ZoomImage->AllowCut(); });
    SaveImageAction = MakeAction(tr("Save and Close"), {}, &TBaseImageEdit::SaveImageActionExecute);
    UndoAction = MakeAction(tr("Undo"), {}, &TBaseImageEdit::UndoActionExecute,
                            [this] { return Cache && Cache->CanUndo(); });
    // Stays available while an effect is being applied, since this is the way to interrupt it.
    CancelSideStep = MakeAction(tr("Cancel"), {}, &TBaseImageEdit::CancelSideStepExecute,
                                [this] { return !CancelRequested; });
    CancelEditDialogAction = MakeAction(tr("Cancel"), {}, &TBaseImageEdit::CancelEditDialogActionExecute);
    AutoContrastAction = MakeAction(tr("Auto"), {}, &TBaseImageEdit::AutoContrastActionExecute);
    IncreaseRectAngleAction = MakeAction({}, {}, &TBaseImageEdit::IncreaseRectAngleActionExecute);
    DecreaseRectAngleAction = MakeAction({}, {}, &TBaseImageEdit::DecreaseRectAngleActionExecute);
    ResetRectAction = MakeAction(tr("Reset"), {}, &TBaseImageEdit::ResetRectActionExecute);
}

// The cache and thread callbacks capture this object, so Clear has to end the threads while the
// members still exist.
TBaseImageEdit::~TBaseImageEdit()
{
    IntegrityCheckTimer->stop();
    Clear();
}

// The action belongs to this object. The optional update function is kept in m_updates and
// supplies the enabled state whenever UpdateActions runs; an action without one is not touched
// there.
QAction* TBaseImageEdit::MakeAction(const QString& caption, const QString& hint,
                                    void (TBaseImageEdit::*execute)(), std::function<bool()> update)
{
    auto* action = new QAction(caption, this);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, [this, execute] { (this->*execute)(); });
    if (update)
        m_updates.emplace_back(action, std::move(update));
    return action;
}

// Same order as the creation in the constructor. An action added there has to be added here too,
// or callers of this list will miss it.
std::vector<QAction*> TBaseImageEdit::Actions() const
{
    return {MoveRectNorthAction, MoveRectSouthAction, MoveRectEastAction, MoveRectWestAction,
            EnlargeRectAction, ShortenRectAction, RotateImageClockwiseAction, OkaySideStep,
            RotateImageCounterClockwiseAction, SetRectRatioTo23Action, SetRectRatioTo34Action,
            SetRectRatioToFreeAction, ReduceRedEyeAction, CropSelectedAreaAction, SaveImageAction,
            UndoAction, CancelSideStep, CancelEditDialogAction, AutoContrastAction,
            IncreaseRectAngleAction, DecreaseRectAngleAction, ResetRectAction};
}

// Enabled states are pulled, not pushed: a change of selection, cache or flags shows on the
// actions at the next call. OkaySideStepExecute is the exception, as it disables its action
// directly.
void TBaseImageEdit::UpdateActions()
{
    for (auto& [action, update] : m_updates)
        action->setEnabled(update());
}

// Tolerates a missing zoom view or selection, so the checks and actions may run before
// SetZoomImage.
bool TBaseImageEdit::SelectionShown() const
{
    return ZoomImage && ZoomImage->Selection && ZoomImage->Selection->Shown();
}

// Returns true for OK. An installed OnMessage replaces the message box and supplies the answer
// itself.
bool TBaseImageEdit::Ask(const QString& text, bool withCancel)
{
    if (OnMessage)
        return OnMessage(text, withCancel);
    const auto buttons = withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    return QMessageBox::information(nullptr, QApplication::applicationName(), text, buttons) == QMessageBox::Ok;
}

// Binding -------------------------------------------------------------------------------------

void TBaseImageEdit::SetZoomImage(TZoomImage* zoomImage)
{
    ZoomImage = zoomImage;
    // The two drag preferences are read at binding time; a setting changed later takes effect at
    // the next SetZoomImage.
    if (ZoomImage && ZoomImage->Selection) {
        IImageEditSettings& settings = ImageEditSettings();
        ZoomImage->Selection->RotateStepwise = settings.ReadBool("edit_pic_default_rotate_stepwise", true);
        ZoomImage->Selection->ResizeSymmetric = settings.ReadBool("edit_pic_default_crop_resize_symmetrical", true);
    }
}

void TBaseImageEdit::SetZoomSlider(IECSlider* slider)
{
    ZoomSlider = slider;
    // Needs both partners, so SetZoomImage has to be called before this method; otherwise the
    // slider is stored but not connected.
    if (ZoomSlider && ZoomImage)
        BindZoomSlider(*ZoomImage, *ZoomSlider);
}

// Builds one panel per enhancement effect. The given panel serves the first effect and the others
// get clones stacked below it: with the first at y = 10 and a height of 40, the next ones lie at
// 50 and 90. Null just forgets the present panels.
void TBaseImageEdit::SetEnhancementPanel(QWidget* panel)
{
    EnhancementPanels.clear();
    if (!panel)
        return;
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    std::vector<TAbstractImageEffect*> effects;
    library.GetEffectsOfContext(ecEnhancement, effects);
    for (size_t i = 0; i < effects.size(); ++i) {
        TAbstractImageEffect* effect = effects[i];
        QWidget* current = panel;
        if (i > 0) {
            auto* clonable = dynamic_cast<IECClonablePanel*>(panel);
            // A panel that cannot be cloned serves the first effect alone.
            if (!clonable)
                break;
            QWidget* previous = EnhancementPanels.back();
            current = clonable->ClonePanel(panel->parentWidget());
            current->move(previous->x(), previous->y() + previous->height());
        }
        EnhancementPanels.push_back(current);
        // The slider shows option 0, so an effect without options cannot be offered on this page.
        if (effect->Options.Count() == 0)
            throw EWOCException::CreateCode(kErrorNone, "BaseImageEdit.SetEnhancementPanel",
                                            "Effect has no option - not applicable for Enhancement Page");
        // Within a panel, tag 1 marks the label and tag 2 the slider.
        SetLabelText(FindTagged(current, 1, true), effect->DisplayName);
        if (auto* slider = qobject_cast<IECSlider*>(FindTagged(current, 2, true))) {
            BindOptionSlider(*slider, effect->Options[0]);
            slider->SetOnChange([this](IECSlider&) { EnhancementSliderChange(); });
            if (auto* widget = dynamic_cast<QWidget*>(slider))
                widget->show();
        }
        // The panel's own tag holds the effect's index in the library. EnhancementSliderChange
        // finds the effect again by it, so the library's order must not change while the panels
        // are in use.
        SetControlTag(current, library.IndexOfEffect(effect));
    }
}

// Whichever slider moved, the values of the whole page are gathered in panel order and applied as
// one combined effect. A panel whose effect or slider is missing is left out of the chain.
void TBaseImageEdit::EnhancementSliderChange()
{
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    std::vector<TAbstractImageEffect*> chain;
    for (QWidget* panel : EnhancementPanels) {
        TAbstractImageEffect* effect = library.GetEffectByIndex(GetControlTag(panel));
        auto* slider = qobject_cast<IECSlider*>(FindTagged(panel, 2, true));
        if (!effect || !slider)
            continue;
        // Written into the library's effect object itself, which other users of the library share.
        effect->Options[0].Value = slider->Position();
        chain.push_back(effect);
    }
    auto* combined = dynamic_cast<TBitmapEffectApplyMultiple*>(library.GetEffect(EffectKeys::ApplyMultiple));
    if (!combined || !Cache)
        return;
    combined->SetEffects(chain);
    Cache->ApplyEffect(combined);
}

void TBaseImageEdit::SetEffectSelector(QObject* control)
{
    EffectSelector = control;
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    // The combo box lists the effects by Name, not DisplayName, because the item text is later
    // used as the key for the library lookup. Translated text would break that lookup.
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->clear();
        std::vector<TAbstractImageEffect*> effects;
        library.GetEffectsOfContext(ecEffects, effects);
        for (TAbstractImageEffect* effect : effects)
            combo->addItem(QString::fromLatin1(effect->Name));
        // Connected after the filling: adding the first item to an empty combo box makes it
        // current, which would otherwise apply an effect at once.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
            // SetEditMode sets the index to -1 to clear the choice; that must not select an
            // effect.
            if (index < 0)
                return;
            CurrentEffectId = combo->itemText(index).toLatin1();
            SelectEffect();
        });
    } else if (auto* grid = dynamic_cast<IEffectImageView*>(control)) {
        grid->SetOnSelectionChanged([this, grid] {
            const QByteArray key = grid->FirstSelectedEffectKey();
            if (key.isEmpty())
                return;
            CurrentEffectId = key;
            SelectEffect();
        });
    }
}

void TBaseImageEdit::AddEffectPanel(QWidget* panel)
{
    // The position in this list is the option number that the panel will show, so the order of the
    // calls matters. Clear empties the list, so the panels have to be added again for the next
    // session.
    EffectPanels.push_back(panel);
    panel->hide();
}

// The gauge stays hidden until the first progress report; OkaySideStepExecute resets and hides it
// again.
void TBaseImageEdit::SetProgressGauge(QProgressBar* gauge)
{
    ProgressGauge = gauge;
    if (ProgressGauge) {
        ProgressGauge->setValue(0);
        ProgressGauge->hide();
    }
}

void TBaseImageEdit::SetSaveChoiceBox(QComboBox* box)
{
    SaveChoiceBox = box;
    if (!box)
        return;
    box->clear();
    // The item data, not the index, tells SaveImageActionExecute what to do: without this entry,
    // index 0 carries the value 1. Starter must already be set, which RunEditDialog does before it
    // creates the dialog.
    if (Starter && !Starter->ImageInfo && Starter->PhotoDef)
        box->addItem(tr("Only for ordering"), 0);
    box->addItem(tr("As new file"), 1);
    box->addItem(tr("Overwrite file"), 2);
    box->setCurrentIndex(0);
}

void TBaseImageEdit::SetRotationAngleEdit(QLineEdit* edit)
{
    RotationAngleEdit = edit;
    if (!edit)
        return;
    // Set before the signal is connected, so binding the box does not turn the frame.
    edit->setText(QStringLiteral("0"));
    // Owned by the edit, so the filter and the handler inside it disappear together with the box.
    auto* filter = new TAngleKeyFilter(edit);
    filter->OnExit = [this] { AngleEditExit(); };
    edit->installEventFilter(filter);
    connect(edit, &QLineEdit::textChanged, this, [this] { AngleEditChanged(); });
}

void TBaseImageEdit::AngleEditChanged()
{
    // Set while the code writes the text itself. Without this test, normalising or
    // SelectionChanged would re-enter here and turn the frame again.
    if (UpdatingAngle || !RotationAngleEdit)
        return;
    const QString text = RotationAngleEdit->text();
    int value = 0;
    // Empty text counts as 0 and is left empty. Typing 400 rewrites the box to 40, and the frame
    // gets the angle 320.
    if (!text.isEmpty()) {
        const QString normal = NormaliseAngleText(text);
        if (normal != text) {
            UpdatingAngle = true;
            RotationAngleEdit->setText(normal);
            UpdatingAngle = false;
        }
        value = normal.toInt();
    }
    if (ZoomImage && ZoomImage->Selection)
        ZoomImage->Selection->SetAngle(360 - value);
}

// Fills a box that was left empty. The new text passes through AngleEditChanged like typed text.
void TBaseImageEdit::AngleEditExit()
{
    if (RotationAngleEdit && RotationAngleEdit->text().isEmpty())
        RotationAngleEdit->setText(QStringLiteral("0"));
}

// The way back from frame to box: after a drag to the angle 320 the box shows 40. UpdatingAngle
// keeps this text from being applied to the frame as a new angle.
void TBaseImageEdit::SelectionChanged()
{
    if (!RotationAngleEdit || !ZoomImage || !ZoomImage->Selection)
        return;
    UpdatingAngle = true;
    RotationAngleEdit->setText(QString::number(AngleBoxValueOf(ZoomImage->Selection->Rect.GetAngle())));
    UpdatingAngle = false;
}

// Run -----------------------------------------------------------------------------------------

bool TBaseImageEdit::RunEditDialog(TImageEditDialogStarter& starter)
{
    Starter = &starter;
    if (!starter.CanStart())
        return false;
    bool result = false;
    QDialog* dialog = nullptr;
    // Runs on each exit below, exceptions included. It holds the dialog pointer by reference, so
    // it sees the dialog created after it. The save box is forgotten before the dialog is deleted,
    // and Clear comes last.
    struct TCleanup {
        TBaseImageEdit* Self;
        QDialog*& Dialog;
        ~TCleanup()
        {
            if (Self->SaveChoiceBox)
                Self->SaveChoiceBox = nullptr;
            delete Dialog;
            Self->Clear();
        }
    } cleanup{this, dialog};

    dialog = starter.CreateDialog(nullptr);
    if (!dialog)
        return false;
    // A window already set while the dialog was being created is kept; the closing and page
    // messages go to DialogWindow.
    if (!DialogWindow)
        DialogWindow = dialog;
    const TPhotoDefAccess& access = PhotoDefAccess();
    // An ImageInfo takes precedence over a PhotoDef. FileName is the file that is loaded and
    // overwritten; OriginalName is the one from which a new name is proposed, and for a product
    // photo the two can differ.
    if (starter.ImageInfo) {
        FileName = access.ImageInfoFileName ? access.ImageInfoFileName(starter.ImageInfo) : QString();
        OriginalName = FileName;
    } else if (starter.PhotoDef) {
        FileName = access.FileName ? access.FileName(starter.PhotoDef) : QString();
        OriginalName = access.OriginalFileName ? access.OriginalFileName(starter.PhotoDef) : FileName;
        // Kept for ApplyResultToPhoto, which compares it with the size of the saved file.
        m_photoSize = access.PixelSize ? access.PixelSize(starter.PhotoDef) : QSize();
    }
    StartEditing();
    if (IsCmykImageFile(FileName)) {
        const QString text = tr("The image %s is in CMYK color space. If you continue, it's gonna be converted to RGB. "
                                "This might cause loss of information.").replace(QStringLiteral("%s"), FileName);
        // Declining leaves through the cleanup, which also ends the loading begun by StartEditing.
        if (!Ask(text, true))
            return false;
    }
    dialog->exec();
    // The return value of exec is ignored. A name is left here when a save succeeded, and the
    // result has to be applied before the cleanup erases that name.
    if (!SavedFileName.isEmpty()) {
        QImageReader reader(SavedFileName);
        ApplyResultToPhoto(reader.size());
        result = true;
    }
    return result;
}

void TBaseImageEdit::StartEditing()
{
    // With PreviewsShown false, the first finished previews of this session are set anew in the
    // grid instead of updating old ones.
    Edited = SavedForOrderOnly = Applying = CancelRequested = UpdatingAngle = PreviewsShown = false;
    if (!Cache) {
        Cache = std::make_unique<TBitmapEffectCache>(m_library, m_imageServer);
        TECResourceManager& resources = GetResourceManager();
        const QString hourglass = QStringLiteral("Images/hourglass.png");
        if (resources.ResourceExists(hourglass)) {
            QImage picture;
            picture.loadFromData(resources.GetResourceBytes(hourglass));
            if (!picture.isNull()) {
                // The target format has no alpha channel, so the transparent parts of the
                // hourglass need a defined background.
                QImage onWhite(picture.size(), QImage::Format_RGB32);
                onWhite.fill(Qt::white);
                QPainter painter(&onWhite);
                painter.drawImage(0, 0, picture);
                painter.end();
                Cache->SetWaitPicture(onWhite);
            }
        }
    }
    // The callbacks are installed before LoadImage, so that an error or a change of size reported
    // during loading is not lost.
    Cache->OnError = [this] { ReportError(); };
    Cache->OnOriginalLoaded = [this] {
        if (OnOriginalLoaded)
            OnOriginalLoaded();
    };
    Cache->OnRepaint = [this] {
        // Repaints are held back while an effect is being applied.
        if (!Applying && ZoomImage && ZoomImage->Layer)
            ZoomImage->Layer->InvalidateLayer();
    };
    Cache->OnImageSizeChanged = [this] { ImageSizeChanged(); };
    // Carries a cancel request back to the running effect through the progress record.
    Cache->OnProgress = [this](TImageProgress& progress) {
        bool abort = false;
        ApplyProgress(progress.Percent, abort);
        progress.Cancel = abort;
    };
    Cache->LoadImage(FileName);
    Cache->SetIntegrityTimer(IntegrityCheckTimer);
    Cache->SetWaitTimer(WaitMessageTimer);
    Cache->SetUndoLevels(ImageEditSettings().UndoLevels());
    if (!ZoomImage)
        throw EWOCException::CreateCode(kErrorNone, "BaseImageEdit.StartEditing", "BaseImageEdit was not initiated correctly!");
    // The layer fetches its pixels from the cache on demand. The callback stays installed after
    // Clear, so it has to cope with a missing cache and then returns an empty picture.
    ZoomImage->Layer->OnGetBitmap = [this](int32_t width, int32_t height, const QRect& rect) {
        return Cache ? Cache->GetBitmap(width, height, rect) : QImage();
    };
    ZoomImage->ImageWidth = Cache->WorkingWidth;
    ZoomImage->ImageHeight = Cache->WorkingHeight;
    ZoomImage->PictureChanged();
    // Two different signals: this one copies the selected area into the cache, the next one writes
    // the frame's angle into the angle box.
    ZoomImage->OnChange = [this](TZoomImage&) { SelectionRectChanged(); };
    ZoomImage->Selection->OnChange = [this](TAreaSelect&) { SelectionChanged(); };
    InitCropFormatPanel();
}

// Brings everything that depends on the picture's dimensions into line, for instance after a crop
// or a quarter turn: first the zoom view, then the library's effects, and then the previews, which
// are generated with those effects.
void TBaseImageEdit::ImageSizeChanged()
{
    if (!Cache)
        return;
    if (ZoomImage) {
        ZoomImage->ImageWidth = Cache->WorkingWidth;
        ZoomImage->ImageHeight = Cache->WorkingHeight;
        ZoomImage->PictureChanged();
    }
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    library.SetImageSizeForAll(Cache->WorkingWidth, Cache->WorkingHeight);
    CreatePreview();
}

void TBaseImageEdit::ApplyProgress(int percent, bool& abort)
{
    if (ProgressGauge) {
        ProgressGauge->show();
        ProgressGauge->setValue(percent);
    }
    // The flag is read before the events are processed, so a click on Cancel that arrives below
    // stops the effect at the next progress report.
    abort = CancelRequested;
    // Lets the dialog react during a long effect. Other actions can therefore run from inside this
    // call, which is why Applying is tested before a step is confirmed or cancelled.
    QCoreApplication::processEvents();
}

void TBaseImageEdit::SelectionRectChanged()
{
    if (!Cache || !ZoomImage)
        return;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ZoomImage->GetSelectionRect(x1, y1, x2, y2);
    // A QRect built from two points includes both: x from 10 to 19 gives a width of 10.
    Cache->SelectionRect = QRect(QPoint(x1, y1), QPoint(x2, y2));
}

void TBaseImageEdit::InitCropFormatPanel()
{
    if (!Starter)
        throw EWOCException::CreateCode(kErrorNone, "BaseImageEdit.InitCropFormatPanel",
                                        "Base_ImageEdit was not initiated correctly");
    // The panel is optional, and one without a radio button tagged 11 is ignored. Once that button
    // exists, the tags 12 and 13 and the widgets 1 to 3 are required too, and a missing one
    // throws.
    if (!CropFormatPanel || !qobject_cast<QRadioButton*>(FindTagged(CropFormatPanel, 11, true)))
        return;
    auto widget = [this](int tag) {
        auto* w = qobject_cast<QWidget*>(FindTagged(CropFormatPanel, tag, true));
        if (!w)
            throw EWOCException::CreateCode(kErrorNone, "BaseImageEdit.InitCropFormatPanel",
                                            "Base_ImageEdit: CutFormatPanel not tagged correctly");
        return w;
    };
    auto* radio1 = qobject_cast<QRadioButton*>(widget(11));
    auto* radio2 = qobject_cast<QRadioButton*>(widget(12));
    auto* radio3 = qobject_cast<QRadioButton*>(widget(13));
    if (!radio2 || !radio3)
        throw EWOCException::CreateCode(kErrorNone, "BaseImageEdit.InitCropFormatPanel",
                                        "Base_ImageEdit: CutFormatPanel not tagged correctly");
    // A format is offered when its ratio is positive; the free format needs both of its limits.
    const bool v1 = Starter->CropRatio > 0;
    const bool v2 = Starter->SecondCropRatio > 0;
    const bool v3 = Starter->FreeRatioMin > 0 && Starter->FreeRatioMax > 0;
    // Visibility is kept as a flag too: the panel may not be shown yet.
    auto setVisible = [](QWidget* w, bool v) {
        w->setVisible(v);
        w->setProperty("formatVisible", v);
    };
    setVisible(radio1, v1);
    setVisible(widget(1), v1);
    setVisible(radio2, v2);
    setVisible(widget(2), v2);
    setVisible(radio3, v3);
    setVisible(widget(3), v3);
    const int count = int(v1) + int(v2) + int(v3);
    // With a single format there is nothing to choose, so the panel stays hidden even if the
    // starter asks for it.
    CropFormatPanel->setVisible(Starter->ShowCropFormatPanel && count > 1);
    // setChecked alone does not raise the clicked signal; the click makes the handlers behind the
    // button run.
    auto check = [](QRadioButton* radio) {
        radio->setChecked(true);
        radio->click();
    };
    if (count > 0) {
        // A reference, so a replaced format is also written back to the caller's starter.
        uint8_t& format = Starter->CropFormat;
        const bool hidden = (format == cfCropRatio && !v1) || (format == cfSecondCropRatio && !v2) ||
                            (format > cfCropRatio && !v3);
        // The replacement is the first ratio if offered, otherwise the second, otherwise the free
        // one. With v1 false and v2 true it is the second.
        if (hidden)
            format = v1 ? cfCropRatio : (!v2 ? cfFreeRatio : cfSecondCropRatio);
        if (format == cfSecondCropRatio)
            check(radio2);
        else if (format == cfCropRatio)
            check(radio1);
        else if (format == cfFreeRatio)
            check(radio3);
    } else {
        // No format given: the starter is set to a ratio of 3 to 2.
        Starter->CropRatio = 1.5;
        Starter->CropFormat = cfCropRatio;
    }
    // A stored preference of 0, 1 or 2 overrides the starter's choice, provided that format is
    // offered. The default of -1 leaves the choice made above.
    const int32_t preset = ImageEditSettings().ReadInteger("edit_pic_default_crop_format", -1);
    if (preset == 0 && v1)
        check(radio1);
    else if (preset == 1 && v2)
        check(radio2);
    else if (preset == 2 && v3)
        check(radio3);
}

// Switches between the pages: 0 is the plain view, 1 the effect choice, 2 the crop frame, 3 a
// freely drawn rectangle, and 4 a page without selection. Modes 2 and 3 open a side step in the
// cache that OkaySideStepExecute or CancelSideStepExecute closes again.
void TBaseImageEdit::SetEditMode(uint8_t mode)
{
    EditMode = mode;
    if (!ZoomImage)
        return;
    switch (mode) {
    case 0:
        ZoomImage->SetSelectionKind(TZoomImage::skNone);
        // Modes 1 and 2 force the zoom to 0 and remember the user's level; it is restored here.
        // Modes 3 and 4 store -1, so the zoom chosen there survives the return.
        if (SavedZoomLevel > 0) {
            if (ZoomSlider)
                ZoomSlider->SetPosition(SavedZoomLevel);
            ZoomImage->SetZoomLevel(SavedZoomLevel);
        }
        break;
    case 1:
        ZoomImage->SetSelectionKind(TZoomImage::skNone);
        // Clearing the choice lets the same effect be picked again, since a combo box does not
        // report an unchanged index.
        if (auto* combo = qobject_cast<QComboBox*>(EffectSelector))
            combo->setCurrentIndex(-1);
        else if (auto* grid = dynamic_cast<IEffectImageView*>(EffectSelector))
            grid->ClearSelection();
        for (QWidget* panel : EffectPanels)
            panel->hide();
        SavedZoomLevel = ZoomImage->ZoomLevel();
        ZoomImage->SetZoomLevel(0);
        break;
    case 2:
        ZoomImage->SetSelectionKind(TZoomImage::skCropFrame);
        if (Cache)
            Cache->BeginSideStep();
        // Has to be read before the zoom is set to 0, here and through the slider below.
        SavedZoomLevel = ZoomImage->ZoomLevel();
        ZoomImage->SetZoomLevel(0);
        break;
    case 3:
        ZoomImage->SetSelectionKind(TZoomImage::skFreeRect);
        if (Cache)
            Cache->BeginSideStep();
        SavedZoomLevel = -1;
        break;
    case 4:
        ZoomImage->SetSelectionKind(TZoomImage::skNone);
        SavedZoomLevel = -1;
        break;
    default:
        break;
    }
    if (ZoomSlider) {
        ZoomSlider->SetEnabled(mode != 1 && mode != 2);
        if (mode == 1 || mode == 2)
            ZoomSlider->SetPosition(0);
    }
}

// Effects page --------------------------------------------------------------------------------

void TBaseImageEdit::SelectEffect()
{
    if (CurrentEffectId.isEmpty())
        return;
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    TAbstractImageEffect* effect = library.GetEffect(CurrentEffectId);
    if (!effect)
        return;
    // The effect objects live in the library and keep the values of their last use, so a fresh
    // choice starts from the defaults.
    effect->ResetToDefaults();
    const int count = effect->Options.Count();
    for (int i = 0; i < int(EffectPanels.size()); ++i) {
        QWidget* panel = EffectPanels[size_t(i)];
        // Panel i shows option i. With four panels and an effect of two options, panels 2 and 3
        // are hidden; an option beyond the last panel gets no control and keeps its default.
        if (i >= count || effect->Options[i].Hide) {
            panel->hide();
            continue;
        }
        panel->show();
        const TEffectOption& option = effect->Options[i];
        if (IECSlider* slider = FirstSlider(panel)) {
            BindOptionSlider(*slider, option);
            // The tag carries the option number to EffectSliderChange, which receives nothing but
            // the slider.
            slider->SetTag(i);
            slider->SetOnChange([this](IECSlider& sender) { EffectSliderChange(sender); });
        }
        SetLabelText(FirstLabel(panel), option.DisplayName);
    }
    // The effect shows at once with its default values, before a slider is moved.
    ApplyCurrentEffect();
}

void TBaseImageEdit::EffectSliderChange(IECSlider& slider)
{
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    TAbstractImageEffect* effect = library.GetEffect(CurrentEffectId);
    // Guards the option access: the current effect may have fewer options than the tag of the
    // slider implies.
    if (!effect || slider.Tag() < 0 || slider.Tag() >= effect->Options.Count())
        return;
    effect->Options[slider.Tag()].Value = slider.Position();
    ApplyCurrentEffect();
}

void TBaseImageEdit::ApplyCurrentEffect()
{
    // While a cancel is pending no further effect is started.
    if (!CancelRequested && Cache)
        Cache->ApplyEffectById(CurrentEffectId);
}

void TBaseImageEdit::StopPreviewThread()
{
    // The callers hold PreviewLock. The callback is removed first, so that an abandoned thread
    // does not deliver previews, and the object is destroyed after the wait.
    if (PreviewThread) {
        PreviewThread->SetOnTerminate({});
        PreviewThread->Terminate();
        PreviewThread->WaitFor();
        PreviewThread.reset();
    }
}

// Starts the generation of effect previews from a reduced copy of the working picture, replacing a
// run that is still going on. Without a loaded picture it does nothing.
void TBaseImageEdit::CreatePreview()
{
    LogMessage("Enter CreatePreview", "Edit");
    if (!Cache || !Cache->Working || Cache->Working->Bitmap.isNull()) {
        LogMessage("Leave CreatePreview", "Edit");
        return;
    }
    auto* grid = dynamic_cast<IEffectImageView*>(EffectSelector);
    QSize tile = grid ? grid->ThumbSize() : ImageListSize;
    const QImage& working = Cache->Working->Bitmap;
    // Fits the picture into the tile: 3000 x 2000 in a tile of 100 x 100 gives 100 x 66. A very
    // flat picture would round to a height of 0, so each side is at least 1.
    const QSize fitted = working.size().scaled(tile, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // The thread gets its own scaled copy and ownership of it, so it does not depend on the
    // working picture, which may change meanwhile.
    auto source = std::make_unique<TBmpEffectCacheEntry>();
    source->Bitmap = working.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    std::lock_guard lock(PreviewLock);
    StopPreviewThread();
    PreviewThread = std::make_unique<TGenerateEffectPreviewThread>(std::move(source), fitted.width(),
                                                                  fitted.height(), library, true);
    // Set before Resume, so that the end of even a very short run is noticed.
    PreviewThread->SetOnTerminate([this](TWOCThread*) { PreviewThreadTerminate(); });
    // The first previews are awaited by the user; later refreshes run at idle priority.
    if (PreviewsShown)
        PreviewThread->SetPriority(QThread::IdlePriority);
    PreviewThread->Resume();
    LogMessage("Leave CreatePreview", "Edit");
}

void TBaseImageEdit::PreviewThreadTerminate()
{
    LogMessage("Enter PreviewThread Terminate", "Edit");
    auto* grid = dynamic_cast<IEffectImageView*>(EffectSelector);
    // Previews need a grid to go to; with a combo box as selector they are dropped. The first set
    // replaces the grid's content, later ones update it.
    if (grid && PreviewThread) {
        auto previews = PreviewThread->TakePreviews();
        if (!PreviewsShown) {
            grid->SetPreviews(std::move(previews));
            PreviewsShown = true;
        } else {
            grid->UpdatePreviews(previews);
        }
    }
    LogMessage("Leave PreviewThread Terminate", "Edit");
}

// Actions -------------------------------------------------------------------------------------

void TBaseImageEdit::MoveRectNorthActionExecute() { if (SelectionShown()) ZoomImage->Selection->MoveBy(2, -5); }
// Layer coordinates grow to the right and downwards, so south is +5 on axis 2 and north -5, east
// is +5 on axis 1 and west -5.
void TBaseImageEdit::MoveRectSouthActionExecute() { if (SelectionShown()) ZoomImage->Selection->MoveBy(2, 5); }
void TBaseImageEdit::MoveRectEastActionExecute() { if (SelectionShown()) ZoomImage->Selection->MoveBy(1, 5); }
void TBaseImageEdit::MoveRectWestActionExecute() { if (SelectionShown()) ZoomImage->Selection->MoveBy(1, -5); }
void TBaseImageEdit::EnlargeRectActionExecute() { if (SelectionShown()) ZoomImage->Selection->Enlarge(5); }
// Shrinking is enlarging by a negative amount.
void TBaseImageEdit::ShortenRectActionExecute() { if (SelectionShown()) ZoomImage->Selection->Enlarge(-5); }

void TBaseImageEdit::ResetRectActionExecute()
{
    if (ZoomImage && ZoomImage->Selection)
        ZoomImage->Selection->Reset();
}

void TBaseImageEdit::RotateImageClockwiseActionExecute()
{
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    TAbstractImageEffect* effect = library.GetEffect(EffectKeys::RotateFlip);
    if (!effect || !Cache || effect->Options.Count() == 0)
        return;
    // Choice 0 of the rotation effect turns clockwise; the counter-clockwise action uses 1. The
    // value is written to the shared effect object before each use.
    effect->Options[0].Choice = 0;
    Cache->ApplyEffect(effect);
}

void TBaseImageEdit::RotateImageCounterClockwiseActionExecute()
{
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    TAbstractImageEffect* effect = library.GetEffect(EffectKeys::RotateFlip);
    if (!effect || !Cache || effect->Options.Count() == 0)
        return;
    effect->Options[0].Choice = 1;
    Cache->ApplyEffect(effect);
}

// The area is not passed along here; the cache holds it in SelectionRect, which
// SelectionRectChanged fills.
void TBaseImageEdit::ReduceRedEyeActionExecute()
{
    if (Cache && SelectionShown())
        Cache->ApplyEffectById(EffectKeys::RedEyeCorrection);
}

void TBaseImageEdit::CropSelectedAreaActionExecute()
{
    if (!Cache || !ZoomImage || !ZoomImage->AllowCut())
        return;
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    auto* crop = dynamic_cast<TGdiPlusEffectCropSelection*>(library.GetEffect(EffectKeys::CropSelection));
    if (!crop)
        return;
    // Four corners instead of an upright rectangle, because the frame may be turned.
    const auto& corners = ZoomImage->Selection->Rect.Corners;
    crop->Corners = QPolygon({corners[0], corners[1], corners[2], corners[3]});
    // The corners are in layer pixels at the present zoom. The layer's size goes with them so that
    // they can be related to the picture: on a layer 800 wide, x = 200 is a quarter of the width.
    crop->CropReferenceWidth = ZoomImage->Layer->width();
    crop->CropReferenceHeight = ZoomImage->Layer->height();
    Cache->ApplyEffect(crop);
}

void TBaseImageEdit::AutoContrastActionExecute()
{
    // Refuses a second start while an effect is running.
    if (Applying)
        return;
    Applying = true;
    // The flag passed is false at the start and true at the end, the reverse of what the event's
    // name suggests.
    if (OnBusyChanged)
        OnBusyChanged(*this, false);
    // Reports the end and clears Applying on each way out, also when the effect throws. The
    // handler runs while Applying is still set.
    struct TRestore {
        TBaseImageEdit* Self;
        ~TRestore()
        {
            if (Self->OnBusyChanged)
                Self->OnBusyChanged(*Self, true);
            Self->Applying = false;
        }
    } restore{this};
    TEffectLibrary& library = m_library ? *m_library : GetEffectLibrary();
    if (TAbstractImageEffect* effect = library.FindEffectByContext(ecContrast); effect && Cache)
        Cache->ApplyEffect(effect);
}

void TBaseImageEdit::SetRatioOfSelection(double ratio)
{
    if (ZoomImage && ZoomImage->Selection)
        ZoomImage->Selection->SetRatio(ratio);
}

void TBaseImageEdit::SetRectRatioTo23ActionExecute()
{
    // The ratio comes from the starter, whatever the numbers in the method's name say; the next
    // action does the same with the second ratio.
    if (Starter)
        SetRatioOfSelection(Starter->CropRatio);
}

void TBaseImageEdit::SetRectRatioTo34ActionExecute()
{
    if (Starter)
        SetRatioOfSelection(Starter->SecondCropRatio);
}

void TBaseImageEdit::SetRectRatioToFreeActionExecute()
{
    if (Starter && ZoomImage && ZoomImage->Selection)
        ZoomImage->Selection->SetRatioRange(Starter->FreeRatioMin, Starter->FreeRatioMax);
}

void TBaseImageEdit::IncreaseRectAngleActionExecute()
{
    // Works through the text, so AngleEditChanged applies the angle and wraps it: 359 + 1 becomes
    // 360 and then 0. An empty box counts as 0.
    if (RotationAngleEdit)
        RotationAngleEdit->setText(QString::number(RotationAngleEdit->text().toInt() + 1));
}

void TBaseImageEdit::DecreaseRectAngleActionExecute()
{
    // From 0 the text becomes -1, which AngleEditChanged turns into 359.
    if (RotationAngleEdit)
        RotationAngleEdit->setText(QString::number(RotationAngleEdit->text().toInt() - 1));
}

void TBaseImageEdit::UndoActionExecute()
{
    if (Cache)
        Cache->Undo();
}

void TBaseImageEdit::CancelEditDialogActionExecute()
{
    // Posted rather than closed directly, so the dialog closes after this action has returned to
    // the event loop.
    if (DialogWindow)
        PostWOCMessage(DialogWindow, kCloseDialogMessage);
}

// Side steps ----------------------------------------------------------------------------------

void TBaseImageEdit::EndSideStep()
{
    if (Cache)
        Cache->EndSideStep();
}

// Confirms the current page's changes. The clean-up object does the closing work on each exit, so
// an effect that fails or is cancelled also leaves the flags and the gauge in order.
void TBaseImageEdit::OkaySideStepExecute()
{
    Applying = true;
    struct TFinish {
        TBaseImageEdit* Self;
        ~TFinish()
        {
            Self->Applying = false;
            // A cancel that arrived during the work is carried out here: the effect is dropped
            // first, and the request is cleared afterwards.
            if (Self->CancelRequested && Self->Cache)
                Self->Cache->DropCurrentEffect();
            Self->CancelRequested = false;
            if (Self->ProgressGauge) {
                Self->ProgressGauge->setValue(0);
                Self->ProgressGauge->hide();
            }
            // In direct mode there is no start page to return to; SaveImageActionExecute calls
            // this method and goes on to save.
            if (!(Self->Starter && Self->Starter->DirectMode) && Self->DialogWindow)
                PostWOCMessage(Self->DialogWindow, kReturnToStartPageMessage);
        }
    } finish{this};
    switch (EditMode) {
    case 1:
    case 4:
        // Disabled by hand because events are processed during the work; the next UpdateActions
        // puts the action's own rule back in force.
        OkaySideStep->setEnabled(false);
        if (Cache)
            Cache->ApplyToOriginal(true);
        break;
    case 2:
        OkaySideStep->setEnabled(false);
        // The crop happens at confirmation, and inside the side step, so the step has to be closed
        // after it.
        CropSelectedAreaActionExecute();
        EndSideStep();
        break;
    default:
        // On the free rectangle page the corrections were applied as the user made them, so
        // closing the step is enough.
        EndSideStep();
        break;
    }
}

void TBaseImageEdit::CancelSideStepExecute()
{
    // Set before the threads are stopped, so that ApplyProgress and ApplyCurrentEffect already see
    // the request.
    CancelRequested = true;
    if (Cache)
        Cache->TerminateAll();
    if (EditMode == 1 || EditMode == 4) {
        // Reached from inside a running OkaySideStepExecute, through the events processed during
        // its progress. The flag stays set, and that method's clean-up drops the effect and posts
        // the return message.
        if (Applying)
            return;
        CancelRequested = false;
        if (Cache)
            Cache->DropCurrentEffect();
    } else {
        // The side step is closed before the undo that takes its result back.
        EndSideStep();
        if (Cache)
            Cache->Undo();
        CancelRequested = false;
    }
    if (DialogWindow)
        PostWOCMessage(DialogWindow, kReturnToStartPageMessage);
}

// Saving --------------------------------------------------------------------------------------

QString TBaseImageEdit::FailureText() const
{
    QString text = tr(kFailureText1) + QLatin1Char(' ') + tr(kFailureText2);
    return text.replace(QStringLiteral("%s"), OriginalName);
}

void TBaseImageEdit::SaveImageActionExecute()
{
    // A direct mode session has no separate confirmation, so the open step is confirmed before
    // saving.
    if (Starter && Starter->DirectMode)
        OkaySideStepExecute();
    if (SaveChoiceBox && Cache) {
        SavedFileName.clear();
        const QString failure = FailureText();
        // Chosen by item data: 0 a temporary file for the order, 1 a new file, 2 the loaded file
        // itself.
        switch (SaveChoiceBox->currentData().toInt()) {
        case 0:
            SavedFileName = MakeTempFileName(QStringLiteral("*.jpg"));
            SavedForOrderOnly = true;
            if (!Cache->SaveToFile(SavedFileName, Edited, true)) {
                Ask(failure, false);
                // An empty name marks the save as failed, which keeps the dialog open below and
                // lets the user try again.
                SavedFileName.clear();
            }
            break;
        case 1:
            SaveAsNewFile();
            break;
        case 2:
            if (Cache->SaveToFile(FileName, Edited, true))
                SavedFileName = FileName;
            else
                Ask(failure, false);
            break;
        default:
            break;
        }
    }
    // The dialog closes after a successful save; RunEditDialog then picks up the name.
    if (!SavedFileName.isEmpty() && DialogWindow)
        PostWOCMessage(DialogWindow, kCloseDialogMessage);
}

void TBaseImageEdit::SaveAsNewFile()
{
    SavedFileName.clear();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!OriginalName.isEmpty()) {
        // A picture that Qt cannot read, but that counts as an extended format, is proposed as
        // JPEG: "a.b.xyz" becomes "a.b.jpg". OriginalName itself is changed, so ApplyResultToPhoto
        // passes on the new name too.
        if (QImageReader(OriginalName).format().isEmpty() &&
            ImageEditSettings().ReadBool("extended_picture_formats_supported", false) && IsExtendedFormat(OriginalName)) {
            const QFileInfo info(OriginalName);
            OriginalName = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".jpg");
        }
        const QFileInfo info(OriginalName);
        dialog.setWindowTitle(tr("Save under..."));
        dialog.setDirectory(info.path());
        dialog.selectFile(ProposeNewFileName(info.path(), info.fileName()));
    }
    dialog.setNameFilters({tr("JPG-Grafic file") + QStringLiteral(" (*.jpg)"),
                           tr("JPEG-Grafic file") + QStringLiteral(" (*.jpeg)")});
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    connect(&dialog, &QFileDialog::filterSelected, this,
            [this, &dialog](const QString& filter) { SavePictureDialogTypeChange(dialog, filter); });
    // An installed OnSaveDialog replaces showing the dialog; it receives the prepared dialog and
    // returns whether the choice is confirmed.
    const bool confirmed = OnSaveDialog ? OnSaveDialog(dialog) : dialog.exec() == QDialog::Accepted;
    // Giving up leaves SavedFileName empty, so the edit dialog stays open.
    if (!confirmed || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().constFirst();
    if (Cache && Cache->SaveToFile(target, Edited, true))
        SavedFileName = target;
    else
        Ask(FailureText(), false);
}

// Makes the proposed name follow the chosen type. From "JPEG-Grafic file (*.jpeg)" the part
// between the last "*" and the last ")" is ".jpeg", so New_1_a.jpg becomes New_1_a.jpeg. A filter
// without this form is ignored.
void TBaseImageEdit::SavePictureDialogTypeChange(QFileDialog& dialog, const QString& filter)
{
    const int open = filter.lastIndexOf(QLatin1Char('*'));
    const int close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return;
    const QString extension = filter.mid(open + 1, close - open - 1);
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return;
    const QFileInfo info(files.constFirst());
    dialog.selectFile(info.completeBaseName() + extension);
}

// Applying the result to a product photo ------------------------------------------------------

void TBaseImageEdit::ApplyResultToPhoto(QSize savedSize)
{
    // Concerns product photos alone: a session started from an ImageInfo has no photo to update.
    if (!Starter || Starter->ImageInfo || !Starter->PhotoDef || SavedFileName.isEmpty())
        return;
    TPhotoDef* photo = Starter->PhotoDef;
    const TPhotoDefAccess& access = PhotoDefAccess();
    TPosAlign fitMode = paOutsideDefault;
    bool resized = false;
    bool temporary = false;
    QString transferName;
    if (!SavedForOrderOnly) {
        // The file may have been overwritten under its old name, and the image server could still
        // hold the former content.
        if (TImageServer* server = m_imageServer ? m_imageServer : GetImageServer())
            server->RemoveCachedImage(SavedFileName);
    } else {
        // SetPhotoFile below hands the file to the temporary file manager.
        temporary = true;
        if (access.TransferName)
            transferName = access.TransferName(photo);
        // A changed size keeps the photo's present fit mode, except that paExact becomes
        // paOutsideDefault. With an unchanged size paNone is passed.
        if (savedSize != m_photoSize) {
            const TPosAlign current = access.DeterminePosAlign ? access.DeterminePosAlign(photo) : paOutsideDefault;
            fitMode = current == paExact ? paOutsideDefault : current;
            resized = true;
        } else {
            fitMode = paNone;
        }
    }
    // An installed OnResult takes the place of SetPhotoFile; the two are not both called.
    if (Starter->OnResult) {
        bool handled = false;
        Starter->OnResult(photo, SavedFileName, temporary, fitMode, resized, handled);
    } else if (access.SetPhotoFile) {
        access.SetPhotoFile(photo, SavedFileName, OriginalName, false, fitMode, transferName, temporary);
    }
    // Switches the photo's backend optimisation off after an edit, if it was on.
    if (Edited && access.BackendImageOptimization && access.BackendImageOptimization(photo) &&
        access.SetBackendImageOptimization)
        access.SetBackendImageOptimization(photo, false);
    if (savedSize != m_photoSize) {
        // The mask is taken off before the position mode changes, and its former state is handed
        // to RefitAndMaskOn. This comes after SetPhotoFile, so for a changed size the starter's
        // fit mode is set last.
        const bool maskWasOn = access.MaskOff ? access.MaskOff(photo) : false;
        if (access.SetPosAlign)
            access.SetPosAlign(photo, Starter->FitModeAfterResize);
        if (access.RefitAndMaskOn)
            access.RefitAndMaskOn(photo, maskWasOn);
    }
}

// Errors and clearing -------------------------------------------------------------------------

void TBaseImageEdit::ReportError()
{
    // Reports the cache's last error, or code 603 when no cache exists, and then closes the
    // dialog, since without a usable picture there is nothing to edit.
    const int32_t code = Cache ? Cache->LastError.ErrorCode : 603;
    const QString text = Cache ? Cache->LastError.Message : QString();
    ShowWOCError(MakeWOCError(code, "BaseImageEdit.LoadingOrgImage", {}, text));
    if (DialogWindow)
        PostWOCMessage(DialogWindow, kCloseDialogMessage);
}

// Ends a session and may be called repeatedly. The preview thread goes first, and the timers lent
// to the cache are stopped before the cache is destroyed. The bindings to the zoom view and the
// other controls are kept, except for the effect panels.
void TBaseImageEdit::Clear()
{
    LogMessage("BaseImageEdit Clear", "Edit");
    {
        std::lock_guard lock(PreviewLock);
        StopPreviewThread();
    }
    IntegrityCheckTimer->stop();
    WaitMessageTimer->stop();
    // Await the effect threads, so none outlives the run.
    if (Cache)
        Cache->TerminateAll();
    Cache.reset();
    SavedForOrderOnly = false;
    CurrentEffectId.clear();
    DialogWindow = nullptr;
    FileName.clear();
    SavedFileName.clear();
    OriginalName.clear();
    // Only borrowed from the caller of RunEditDialog, so it must not be kept beyond the session.
    Starter = nullptr;
    SavedZoomLevel = -1;
    EffectPanels.clear();
}

void InstallImageEditEngine(TBaseImageEdit* engine)
{
    if (!engine) {
        SetRunEditDialogHandler({});
        return;
    }
    // The handler may outlive the engine. The guarded pointer turns null when the engine is
    // destroyed, and a request to edit is then answered with false.
    QPointer<TBaseImageEdit> guard(engine);
    SetRunEditDialogHandler([guard](TImageEditDialogStarter& starter) {
        return guard ? guard->RunEditDialog(starter) : false;
    });
}

} // namespace woc
