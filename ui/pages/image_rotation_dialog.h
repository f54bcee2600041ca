#pragma once
// The image rotation wizard (action 70): the selected photos of an image view, shown in the
// dialog's own grid, are turned and mirrored on preview copies through the rotation data module
// (TBaseImageTransformations); OK runs the module's batch, which rewrites the photos and then
// asks the dialog to close (message 1129). Cancel, the close box or Esc end the module's session
// without running anything, so the photos stay as they were.
//
// Main thread.

#include "controls/base/unicode_form.h"
#include "imaging/rotation/base_image_transformations.h"
#include "ui/shell/page_registry.h"

class QMenu;

namespace woc {

class TECButton;
class TECCheckBox;
class TECImageView;
class TECLabel;
class TECPanel;
class TECZoomSlider;

class TImageRotationDialog : public TUnicodeForm, public IShellDialog {
    Q_OBJECT

public:
    // Works with the given module, else the process-wide one.
    explicit TImageRotationDialog(QWidget* parent = nullptr, TBaseImageTransformations* module = nullptr);
    ~TImageRotationDialog() override;

    // The subject is the image view the action names: a view of the browser, or any object
    // that is a picture grid itself. False (nothing shown) without one or when the module
    // cannot start its session.
    bool PrepareShow(QObject* subject, const QStringList& arguments) override;
    // Binds the module to the source view and this dialog's grid and starts its session.
    bool SetImageView(IImageGridView* source);

    // Runs the batch; the turned photos show the busy mark until it ends.
    void OKButtonClick();
    void CancelButtonClick();
    // The module's session is running (between SetImageView and its end).
    bool SessionOpen() const { return m_sessionOpen; }

    TECButton* HeaderButton = nullptr;
    TECPanel* ContentPage = nullptr;
    TECLabel* InfoLabel = nullptr;
    TECImageView* TransformationImageView = nullptr;
    TECZoomSlider* ZoomSlider = nullptr;
    TECButton* RotateLeftButton = nullptr;
    TECButton* RotateRightButton = nullptr;
    TECButton* AutoRotateAllButton = nullptr;
    TECCheckBox* ShowImagesWithOrientationTagCheckbox = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;
    QMenu* PopupMenu = nullptr;

protected:
    bool event(QEvent* e) override;
    // Every way out (Cancel, Esc, the close box, the module's 1129) passes here.
    void done(int result) override;

private:
    void EndSession();

    TBaseImageTransformations* m_module;
    TRotationDialogRecord m_record;
    bool m_sessionOpen = false;
    QStringList m_sourceFiles; // the photos the session shows, before any turn
};

} // namespace woc
