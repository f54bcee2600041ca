#pragma once
// The thin bar above an image view that offers to straighten pictures: with pictures whose EXIF
// data say how to turn them it offers "Auto-Rotation" and the rotation wizard (EXIF mode), with
// pictures alone the wizard only (plain mode). Each mode's bar can be closed for good; the
// answer is kept with the message answers ("ImageViewExifRotationInfoBar",
// "ImageViewRotationInfoBar") and the settings page's reset brings it back.
//
// The bar shows and hides its container (the page's placeholder panel), never itself, and an
// update never hides it: only the close button does.
//
// Main thread.

#include "app/core/picture_views.h"

#include <QWidget>

#include <functional>

namespace woc {

class TECButton;
class TECPanel;
class TImageViewEx;
class TWOCApp;

// What the bar reads of its view; AttachImageView fills it for a folder view.
struct TRotationBarView {
    QObject* Object = nullptr; // the view, for the wizard's argument
    std::function<int()> OrientationCount; // pictures carrying an orientation tag
    std::function<int()> ImageCount;
};

class TFrameImageRotationControl : public QWidget, public IImageRotationBar {
    Q_OBJECT

public:
    // The bar is made inside its container; `app` keeps the answers and runs the wizard.
    TFrameImageRotationControl(QWidget* container, TWOCApp& app);
    ~TFrameImageRotationControl() override;

    // Binds the bar to the view, once: the view keeps the bar and reports its orientation scans
    // to it.
    void AttachImageView(TImageViewEx* view);
    void AttachView(TRotationBarView view);

    void UpdateBar();
    void RefreshState() override { UpdateBar(); }

    void HideBarButtonClick();
    void AutoRotateButtonClick();
    void WizardButtonClick();
    void ImageViewFinishedScan();

    TECPanel* ImageRotationControlPanel = nullptr;
    TECButton* WizardButton = nullptr;
    TECButton* AutoRotateButton = nullptr;
    TECButton* HideBarButton = nullptr;

    bool ExifMode = false;
    bool LayoutApplied = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyLayout();
    // The bar spans its container, whose width the page sets only after the bar is made.
    void FitToContainer();
    void PlaceButtons();

    TWOCApp& App;
    QWidget* Container;
    TRotationBarView View;
    bool Attached = false;
};

// The answer names of the two modes.
inline constexpr char kExifRotationBarAnswer[] = "ImageViewExifRotationInfoBar";
inline constexpr char kPlainRotationBarAnswer[] = "ImageViewRotationInfoBar";

} // namespace woc
