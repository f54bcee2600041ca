#pragma once
// The window of the picture editing engine: a start page with the basic functions and four side
// pages (effects, crop, red eye, enhancement), the zoomable picture, the save choice and the
// undo button. The dialog holds no editing logic: it hands the engine its controls, mirrors the
// engine's actions onto its styled buttons, and decides which page shows and when its buttons
// may be used. The engine sends 1167 (back to the start page) and 1129 (close).
//
// The page that opens first is the starter's tool; in single-tool mode (the starter's
// DirectMode) the side pages' own OK and Cancel buttons never show.
//
// Main thread.

#include "controls/base/unicode_form.h"
#include "ui/shell/page_services.h"

#include <QByteArray>

#include <cstdint>

class QAction;
class QComboBox;
class QLineEdit;
class QProgressBar;

namespace woc {

class TBaseImageEdit;
class TECButton;
class TECLabel;
class TECPage;
class TECPanel;
class TECRadioButton;
class TECSlider;
class TECZoomSlider;
class TZoomImage;

// The class name under which the dialog is registered for the editing engine.
inline constexpr char kEditPictureDialogClassName[] = "TEditPictureDialog_3";

class TEditPictureDialog_3 : public TUnicodeForm {
    Q_OBJECT

public:
    enum TPage : uint8_t { pgStart = 0, pgEffects = 1, pgCrop = 2, pgRedEye = 3, pgEnhancement = 4 };

    TEditPictureDialog_3(TPageServices services, TBaseImageEdit& engine, QWidget* owner = nullptr);
    ~TEditPictureDialog_3() override;

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderDesc = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;
    TECPanel* ZoomImagePanel = nullptr;
    TZoomImage* ZoomImage = nullptr;
    TECPanel* SavePanel = nullptr;
    TECLabel* SaveLabel = nullptr;
    QComboBox* SaveComboBox = nullptr;
    TECPanel* PageNavigationPanel = nullptr;
    TECButton* StepBackButton = nullptr;
    TECZoomSlider* ZoomSlider = nullptr;
    TECPanel* LeftPanel = nullptr;
    // Start page
    TECPage* StartPage = nullptr;
    TECButton* AutoContrastButton = nullptr;
    TECButton* RotateButton = nullptr;
    TECButton* RotateCounterClockwiseButton = nullptr;
    TECButton* EffectsButton = nullptr;
    TECButton* MoreRedEyeFixButton = nullptr;
    TECButton* MoreImageEnhancementButton = nullptr;
    TECButton* MoreRotateButton = nullptr;
    // Enhancement page
    TECPage* EnhancementPage = nullptr;
    TECPanel* EnhancementPanel = nullptr;
    TECSlider* EnhancementSlider = nullptr;
    // Red-eye page
    TECPage* RedEyePage = nullptr;
    TECButton* RemoveRedEyeEffectButton = nullptr;
    TECButton* CancelRedEyeEffectButton = nullptr;
    // Crop page
    TECPage* CropPage = nullptr;
    TECPanel* FormatPanel = nullptr;
    TECRadioButton* Format3to2Radio = nullptr;
    TECRadioButton* Format4to3Radio = nullptr;
    TECRadioButton* FormatDigitalRadio = nullptr;
    TECLabel* Format3to2Label = nullptr;
    TECLabel* Format4to3Label = nullptr;
    TECLabel* FormatDigitalLabel = nullptr;
    TECPanel* CropControlPanel = nullptr;
    QLineEdit* RectAngleEdit = nullptr;
    // Effects page
    TECPage* EffectsPage = nullptr;
    QComboBox* EffectSelector = nullptr;
    TECPanel* EffectPanel = nullptr;
    TECPanel* EffectPanel2 = nullptr;
    TECPanel* EffectPanel3 = nullptr;
    // Side page navigation
    TECPanel* SidePageNavigationPanel = nullptr;
    QProgressBar* ImageProgress = nullptr;
    TECButton* OKPageButton = nullptr;
    TECButton* CancelPageButton = nullptr;

    bool PictureLoaded = false;

    // The page shown now.
    TPage CurrentPage() const { return m_page; }
    void ShowPage(TPage page);

    void EffectsButtonClick();
    void ECButton2Click();
    void ECButton1Click();
    void MoreRotateButtonClick();
    // Checks the radio button of a format label (its tag 1, 2 or 3), which sets its ratio.
    void FormatLabelClick(TECLabel* label);
    void Format3to2RadioClick();
    void Format4to3RadioClick();
    void FormatDigitalRadioClick();
    void HelpButtonClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TPageServices m_services;
    TBaseImageEdit& m_engine;
    TPage m_page = pgStart;
    bool m_shownOnce = false;

    void BuildControls();
    void BuildStartPage(int w);
    void BuildEnhancementPage(int w);
    void AddRectButtons(QWidget* parent, int y, const char* prefix);
    void BuildRedEyePage(int w);
    void BuildCropPage(int w);
    void BuildEffectsPage(int w);
    void BuildSidePageNavigation(int w);
    void BuildPictureArea(int top, int bottom);
    void BuildDialogButtons();
    void BindEngine();
    void BusyChanged(bool enable);
    bool SingleToolMode() const;
    TECPage* PageWidget(TPage page) const;
};

// Registers the dialog's class for the engine (at start, once the engine exists); the dialogs
// reach the application of `services`.
void RegisterEditPictureDialog(TPageServices services, TBaseImageEdit* engine);

} // namespace woc
