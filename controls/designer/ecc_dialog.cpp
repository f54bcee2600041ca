/*
 * Builds the dialog by code at fixed positions and checks its input before it may end with OK. The
 * constructor creates the controls, wires their handlers and only then runs the creation hook,
 * which fills in the parent's name and sets the enabled fields. The chosen type drives everything
 * after that: SetEnabling opens the field that belongs to it, and FormCloseQuery demands that
 * field and empties the other. The caller reads the result from the public controls after the
 * dialog has ended.
 */
#include "controls/designer/ecc_dialog.h"

#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QPalette>

#include <algorithm>

namespace woc {

namespace {

// The caller that runs the dialog compares exec() with a constant of its own with the same value,
// so the two must change together.
constexpr int kMrOkResult = 1;

// Without an application object the message is dropped; the refusal that led here still stands.
void ShowDialogMessage(const char* text)
{
    if (TWOCApp* app = GetWOCApp())
        app->ShowMessageDialog(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
}

// Disabled fields look like the button face, enabled ones like an input field.
void SetFieldEnabled(QWidget* field, bool enabled)
{
    field->setEnabled(enabled);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, enabled ? QApplication::palette().color(QPalette::Base)
                                             : QApplication::palette().color(QPalette::Button));
    field->setPalette(palette);
}

// Makes a control owned by `parent`, with the object name and bounds given. The bounds are
// relative to that parent, so the radio buttons are placed inside the group box.
template <class T>
T* Place(QWidget* parent, const char* name, QRect bounds)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    SetBounds(control, bounds);
    return control;
}

// The stored layouts find controls by name ignoring case: a new name must differ in more than
// case from every component and control of the frame.
bool FrameHasName(const QWidget* frame, const QString& name)
{
    if (!frame)
        return false;
    // The frame's own name counts as taken too. The walk below compares every descendant as well,
    // whatever its type, so \"label1\" is refused beside an existing \"Label1\".
    if (FindComponent(frame, name) || frame->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return true;
    const QList<QObject*> children = frame->findChildren<QObject*>();
    return std::any_of(children.begin(), children.end(), [&name](const QObject* child) {
        return child->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

bool IsControlNameKey(char16_t key)
{
    return (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z') || (key >= u'0' && key <= u'9') || key == u'_'
           || key == 8 || key == 22;
}

TCreateECCDialog::TCreateECCDialog(const QString& pictureFolder, QWidget* parentControl, QWidget* targetFrame,
                                   QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TCreateECCDialog")),
      m_pictureFolder(pictureFolder),
      m_parentControl(parentControl),
      m_targetFrame(targetFrame)
{
    // From here on the folder is either empty or ends with a slash. An empty one must stay empty,
    // or it would turn into the root folder.
    if (!m_pictureFolder.isEmpty() && !m_pictureFolder.endsWith(QLatin1Char('/')))
        m_pictureFolder += QLatin1Char('/');
    m_pictureFolderExists = !m_pictureFolder.isEmpty() && QFileInfo(m_pictureFolder).isDir();
    setObjectName(QStringLiteral("CreateECCDialog"));
    SetCaption("Add new control");
    resize(360, 300);

    Label1 = Place<TECLabel>(this, "Label1", {12, 12, 100, 20});
    Label1->SetWideCaption(QStringLiteral("Parent element:"));
    Label2 = Place<TECLabel>(this, "Label2", {120, 12, 228, 20});
    RadioGroup1 = Place<QGroupBox>(this, "RadioGroup1", {12, 40, 336, 48});
    RadioGroup1->setTitle(QStringLiteral(" Control type "));
    RadioLabel = Place<TECRadioButton>(RadioGroup1, "RadioLabel", {12, 20, 100, 20});
    RadioLabel->SetCaption("Label");
    RadioImage = Place<TECRadioButton>(RadioGroup1, "RadioImage", {130, 20, 100, 20});
    RadioImage->SetCaption("Image");
    // Checked before the toggled signal is connected, so the handler does not run while later
    // controls are still null.
    RadioLabel->setChecked(true);
    Label3 = Place<TECLabel>(this, "Label3", {12, 100, 100, 20});
    Label3->SetWideCaption(QStringLiteral("Control name:"));
    EditName = Place<TECEdit>(this, "EditName", {120, 98, 228, 22});
    Label4 = Place<TECLabel>(this, "Label4", {12, 130, 100, 20});
    Label4->SetWideCaption(QStringLiteral("Resource-ID:"));
    EditResId = Place<TECEdit>(this, "EditResId", {120, 128, 148, 22});
    Button3 = Place<TECButton>(this, "Button3", {276, 128, 72, 22});
    Button3->SetCaption("Browse");
    Label5 = Place<TECLabel>(this, "Label5", {12, 160, 100, 20});
    Label5->SetWideCaption(QStringLiteral("Text:"));
    EditText = Place<TECEdit>(this, "EditText", {120, 158, 228, 22});
    Label6 = Place<TECLabel>(this, "Label6", {120, 184, 228, 20});
    Label6->SetWideCaption(QStringLiteral("{VAR_NAME} to use text VAR_NAME from Texts.dat"));
    Button1 = Place<TECButton>(this, "Button1", {188, 260, 75, 25});
    Button1->SetCaption("OK");
    Button1->SetDefault(true);
    Button2 = Place<TECButton>(this, "Button2", {273, 260, 75, 25});
    Button2->SetCaption("Cancel");
    Button2->SetCancel(true);

    // Ends the dialog only when the check passes; after a refusal it stays open with the input
    // kept.
    Button1->OnClick = [this](QObject*) {
        if (FormCloseQuery(true))
            SetModalResult(kMrOkResult);
    };
    Button2->OnClick = [this](QObject*) {
        FormCloseQuery(false);
        SetModalResult(kMrCancel);
    };
    Button3->OnClick = [this](QObject*) { Button3Click(); };
    // One connection is enough: the two buttons exclude each other inside their group box, so
    // choosing either one toggles RadioLabel.
    QObject::connect(RadioLabel, &QRadioButton::toggled, this, [this] { RadioGroup1Click(); });
    EditName->OnWideKeyPress = [this](QObject*, char16_t& key) { EditNameKeyPress(key); };
    // Only a default: it can be replaced after construction, and Button3Click does nothing when it
    // is empty.
    OpenPicture = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("PNG (*.png);;All files (*)"));
    };
    // Must come last, because FormCreate uses Label2 and the fields made above. The first show
    // then finds the form created and does not run the hook again.
    EnsureCreated();
}

TCreateECCDialog::~TCreateECCDialog() = default;

void TCreateECCDialog::FormCreate()
{
    Label2->SetWideCaption(m_parentControl ? m_parentControl->objectName() : QString());
    SetEnabling();
}

void TCreateECCDialog::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    // Set after the base has handled the show, so the name field wins over a control the base
    // focused.
    EditName->setFocus();
}

TCreateECCDialog::TControlType TCreateECCDialog::ControlType() const
{
    return RadioImage->isChecked() ? ctImage : ctLabel;
}

void TCreateECCDialog::SetControlType(TControlType type)
{
    (type == ctImage ? static_cast<QRadioButton*>(RadioImage) : RadioLabel)->setChecked(true);
    // Called directly because setChecked sends no signal when the type was already chosen.
    SetEnabling();
}

void TCreateECCDialog::RadioGroup1Click()
{
    SetEnabling();
}

void TCreateECCDialog::SetEnabling()
{
    const bool image = ControlType() == ctImage;
    SetFieldEnabled(EditResId, image);
    SetFieldEnabled(EditText, !image);
    // Browsing needs both the image type and a picture folder that existed when the dialog was
    // built.
    Button3->setEnabled(image && m_pictureFolderExists);
}

void TCreateECCDialog::EditNameKeyPress(char16_t& key) const
{
    if (!IsControlNameKey(key))
        key = 0;
}

void TCreateECCDialog::Button3Click()
{
    if (!OpenPicture)
        return;
    const QString chosen = OpenPicture(m_pictureFolder);
    if (chosen.isEmpty())
        return;
    // Both paths are made canonical before they are compared, so links and \"..\" cannot make an
    // outside file look like an inside one. The added slash keeps neighbours out: for folder /res,
    // /res2/a.png is refused and /res/gui/a.png becomes gui\\a.png.
    const QString folder = QDir(m_pictureFolder).canonicalPath();
    const QString file = QFileInfo(chosen).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/'))) {
        ShowDialogMessage("Invalid Resource");
        return;
    }
    // Resource names use "\" as separator, as the design files write them.
    EditResId->SetWideText(QDir(folder).relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

// Shows the message first and sets the focus afterwards, so the focus lands in the field once the
// message is closed.
void TCreateECCDialog::Refuse(const char* text, QWidget* field)
{
    ShowDialogMessage(text);
    if (field && field->isVisible())
        field->setFocus();
}

// Checks in a fixed order and stops at the first failure, so one click gives at most one message:
// parent kind, empty name, taken name, then the field of the chosen type. Cancelling skips it all.
// On success the other field is emptied, which lets the caller copy both without looking at the
// type.
bool TCreateECCDialog::FormCloseQuery(bool accepted)
{
    if (!accepted)
        return true;
    const bool image = ControlType() == ctImage;
    const QString name = EditName->WideText();
    if (image && m_parentControl && qobject_cast<TECButton*>(m_parentControl.data())) {
        Refuse("Images can not be created inside a TECButton.", RadioGroup1);
        return false;
    }
    if (name.isEmpty()) {
        Refuse("Please enter control name.", EditName);
        return false;
    }
    // Passes when the frame is null or has been destroyed meanwhile, as there is nothing left to
    // clash with.
    if (FrameHasName(m_targetFrame, name)) {
        Refuse("There already is a control with that name. Please change control name.", EditName);
        return false;
    }
    if (!image && EditText->WideText().isEmpty()) {
        Refuse("Please enter label text.", EditText);
        return false;
    }
    if (image && EditResId->WideText().isEmpty()) {
        Refuse("Please enter resource id.", EditResId);
        return false;
    }
    (image ? EditText : EditResId)->SetWideText(QString());
    return true;
}

} // namespace woc
