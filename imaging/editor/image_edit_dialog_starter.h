#pragma once
// The parameter object of one run of the picture edit dialog: which dialog to make, which
// picture to edit (a loose file of the photo browser or a product photo), the crop formats the
// dialog offers, the page it opens on, and how the result goes back into a product photo.
// Callers fill it and pass it to RunEditDialog.
//
// The dialog "class" is a registered constructor: the window layer registers its edit dialog
// under its class name, and callers look it up by that name.

#include "imaging/editor/photo_def_fwd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

namespace woc {

// Makes the dialog with its owner (the owner's child when one is given).
using TEditDialogConstructor = std::function<QDialog*(QWidget* owner)>;

struct TEditDialogClass {
    QByteArray ClassName;
    TEditDialogConstructor Create;
};
using TEditDialogClassRef = const TEditDialogClass*;

// Registers the constructor under the class name; registering a name again replaces its
// constructor and keeps the reference. The reference stays valid for the life of the process.
TEditDialogClassRef RegisterEditDialogClass(const QByteArray& className, TEditDialogConstructor create);
// The registered class of the name; none when it is not registered.
TEditDialogClassRef FindEditDialogClass(const QByteArray& className);

// Crop format selected when the crop page opens.
enum : uint8_t {
    cfSecondCropRatio = 0,
    cfCropRatio = 1,
    cfFreeRatio = 4,
};

// Page the dialog opens on; any other value is the start page.
enum : uint8_t {
    spStartPage = 0,
    spEffectsPage = 1,
    spCropPage = 2,
    spRedEyePage = 3,
    spEnhancementPage = 4,
};

// Called instead of putting the saved file into the photo: the photo, the saved file, whether
// it is a temporary file, the fit mode, whether the picture's pixel size changed, and a flag
// whose value the caller of the handler does not read.
using TEditResultHandler = std::function<void(TPhotoDef* photo, const QString& fileName, bool temporary,
                                              TPosAlign fitMode, bool resized, bool& handled)>;

class TImageEditDialogStarter {
public:
    TImageEditDialogStarter() = default;

    // Store x when x >= 1, 1/x when 0 < x < 1, and 0 (choice not offered) when x <= 0.
    void SetCropRatio(double ratio);
    void SetSecondCropRatio(double ratio);

    // A dialog class and a picture (a browser picture or a product photo) are named.
    bool CanStart() const;
    // A new dialog of the class; none without a class.
    QDialog* CreateDialog(QWidget* owner) const;

    TEditDialogClassRef DialogClass = nullptr;
    // The product photo to edit, or none (not owned).
    TPhotoDef* PhotoDef = nullptr;
    // The photo browser's picture to edit, or none (not owned); when set, PhotoDef is not used.
    TImageInfo* ImageInfo = nullptr;
    // The second fixed side ratio ("3:4 format"), long side to short side; 0 = not offered.
    double SecondCropRatio = 0;
    // The first fixed side ratio ("2:3 format"); 0 = not offered.
    double CropRatio = 1.5;
    // The free ratio range ("Other format"), offered only when both limits are above 0.
    double FreeRatioMin = 0;
    double FreeRatioMax = 0;
    uint8_t CropFormat = cfCropRatio;
    TEditResultHandler OnResult;
    // The caller's picture grid, kept for the caller (not owned, not read by the editor).
    TImageView* ImageView = nullptr;
    // The crop formats may be shown (they are when more than one is offered).
    bool ShowCropFormatPanel = true;
    uint8_t StartPage = spStartPage;
    // One function only: no return to the start page, no page Cancel button, and "Save and
    // Close" first applies the current page's change.
    bool DirectMode = false;
    // The product photo's fit mode when the saved picture's pixel size differs from before.
    TPosAlign FitModeAfterResize = paAdaptPicture;
};

// Runs one edit of the starter's picture and answers whether a file was saved. The editing
// engine installs the run; without a dialog class or a picture nothing is shown and the answer
// is false, as it is while no engine is installed.
using TRunEditDialogHandler = std::function<bool(TImageEditDialogStarter& starter)>;
void SetRunEditDialogHandler(TRunEditDialogHandler handler);
bool RunEditDialog(TImageEditDialogStarter& starter);

} // namespace woc
