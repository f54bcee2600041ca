#pragma once
// The designer's "Add new control" dialog: the developer picks a label or an image, names it and
// gives its text (a literal, or "{KEY}" for a text of Texts.dat) or its picture (a file of the
// resource folder). The dialog only collects and checks; the designer makes the control.
//
// Every refusal goes through the application's dialog service. Main thread only.

#include "controls/base/unicode_form.h"

#include <QPointer>
#include <QString>

#include <functional>

class QGroupBox;

namespace woc {

class TECButton;
class TECEdit;
class TECLabel;
class TECRadioButton;

// The characters a control name may be typed with: letters A-Z and a-z, digits, the underscore,
// backspace and Ctrl+V (the name is a C identifier as the form files know it).
bool IsControlNameKey(char16_t key);

class TCreateECCDialog : public TUnicodeForm {
    Q_OBJECT

public:
    enum TControlType { ctLabel = 0, ctImage = 1 };

    // `pictureFolder` is the folder images are chosen from; `parentControl` becomes the new
    // control's parent and `targetFrame` owns it (its names must stay unique).
    TCreateECCDialog(const QString& pictureFolder, QWidget* parentControl, QWidget* targetFrame,
                     QWidget* parent = nullptr);
    ~TCreateECCDialog() override;

    TControlType ControlType() const;
    void SetControlType(TControlType type);
    QString PictureFolder() const { return m_pictureFolder; }
    bool PictureFolderExists() const { return m_pictureFolderExists; }

    // False refuses the close (with its message, the field concerned focused); true with
    // `accepted` empties the field that does not belong to the chosen type.
    bool FormCloseQuery(bool accepted);
    // Browse: the picture chosen by OpenPicture must lie in the picture folder.
    void Button3Click();
    // The key filter of EditName (0 drops the key).
    void EditNameKeyPress(char16_t& key) const;
    void RadioGroup1Click();

    // Asks for a picture file in the folder; empty when cancelled. Default: the file dialog.
    std::function<QString(const QString& folder)> OpenPicture;

    TECLabel* Label1 = nullptr;
    TECLabel* Label2 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    TECRadioButton* RadioLabel = nullptr;
    TECRadioButton* RadioImage = nullptr;
    TECLabel* Label3 = nullptr;
    TECEdit* EditName = nullptr;
    TECLabel* Label4 = nullptr;
    TECEdit* EditResId = nullptr;
    TECButton* Button3 = nullptr;
    TECLabel* Label5 = nullptr;
    TECEdit* EditText = nullptr;
    TECLabel* Label6 = nullptr;
    TECButton* Button1 = nullptr;
    TECButton* Button2 = nullptr;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;

private:
    void SetEnabling();
    void Refuse(const char* text, QWidget* field);

    QString m_pictureFolder;
    bool m_pictureFolderExists = false;
    QPointer<QWidget> m_parentControl;
    QPointer<QWidget> m_targetFrame;
};

} // namespace woc
