#pragma once
// The photo editing engine: one per process. The edit dialog hands its controls to the engine
// in its constructor (SetZoomImage ... SetRotationAngleEdit, in that order) and binds its
// buttons to the engine's actions; the engine does the rest of a run (loading, pages, undo,
// saving and putting the result back into a product photo).
//
// The styled controls, the picture grid and the product model implement the small interfaces
// below; until they exist, plain Qt widgets stand in (QComboBox, QLineEdit, QProgressBar,
// QRadioButton, QLabel).

#include "foundation/messages/message_numbers.h"
#include "imaging/editor/image_edit_dialog_starter.h"
#include "imaging/editor/photo_def_fwd.h"

#include <QAction>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QComboBox;
class QFileDialog;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace woc {

class IECSlider;
class TBitmapEffectCache;
class TEffectLibrary;
class TEffectPreviewImage;
class TGenerateEffectPreviewThread;
class TImageServer;
class TZoomImage;

// A styled label: the engine writes effect names into it and finds it by its tag.
class IECLabel {
public:
    virtual ~IECLabel() = default;
    virtual void SetCaption(const QString& text) = 0;
    virtual int Tag() const = 0;
};

// A panel of the enhancement page that can copy itself with all its children.
class IECClonablePanel {
public:
    virtual ~IECClonablePanel() = default;
    // A copy with the same children, made a child of parent (and shown there).
    virtual QWidget* ClonePanel(QWidget* parent) = 0;
};

// The picture grid used as effect selector: one tile per effect preview.
class IEffectImageView {
public:
    virtual ~IEffectImageView() = default;
    virtual QSize ThumbSize() const = 0;
    // The effect key of the first selected tile, empty when none is selected.
    virtual QByteArray FirstSelectedEffectKey() const = 0;
    virtual void ClearSelection() = 0;
    virtual void SetOnSelectionChanged(std::function<void()> handler) = 0;
    // First set of previews: the grid takes them over.
    virtual void SetPreviews(std::vector<std::unique_ptr<TEffectPreviewImage>> previews) = 0;
    // Later sets: each tile of the same effect copies the preview's bitmap; then re-read and repaint.
    virtual void UpdatePreviews(const std::vector<std::unique_ptr<TEffectPreviewImage>>& previews) = 0;
};

// What the engine needs of the product model's photo element. The model installs it.
struct TPhotoDefAccess {
    std::function<QString(TImageInfo*)> ImageInfoFileName; // the browser picture's file
    std::function<QString(TPhotoDef*)> FileName;          // the photo's current file
    std::function<QString(TPhotoDef*)> OriginalFileName;  // the file the user once chose
    std::function<QSize(TPhotoDef*)> PixelSize;           // the recorded pixel width and height
    std::function<QString(TPhotoDef*)> TransferName;
    std::function<TPosAlign(TPhotoDef*)> DeterminePosAlign;
    std::function<void(TPhotoDef*, const QString& fileName, const QString& originalName, bool keepPlacement,
                       TPosAlign fitMode, const QString& transferName, bool temporary)>
        SetPhotoFile;
    std::function<bool(TPhotoDef*)> BackendImageOptimization;
    std::function<void(TPhotoDef*, bool)> SetBackendImageOptimization;
    std::function<void(TPhotoDef*, TPosAlign)> SetPosAlign;
    // Picture elements with a mask: take the mask off / refit the frame to its photo and put it back.
    std::function<bool(TPhotoDef*)> MaskOff;
    std::function<void(TPhotoDef*, bool maskWasOn)> RefitAndMaskOn;
};
void SetPhotoDefAccess(TPhotoDefAccess access);
const TPhotoDefAccess& PhotoDefAccess();

// The editor's settings; the settings list and the registry configuration answer them.
class IImageEditSettings {
public:
    virtual ~IImageEditSettings() = default;
    virtual bool ReadBool(const QByteArray& name, bool defaultValue) const = 0;
    virtual int32_t ReadInteger(const QByteArray& name, int32_t defaultValue) const = 0;
    // Registry configuration value "UndoLevels".
    virtual int32_t UndoLevels() const = 0;
};
// The settings in use (defaults only until a provider is set; nullptr restores that).
void SetImageEditSettings(IImageEditSettings* settings);
IImageEditSettings& ImageEditSettings();

// The dialog receives kCloseDialogMessage (1129) and kReturnToStartPageMessage (1167).

// "360 - angle" reduced into 0..359: what the angle box shows for a frame angle.
int AngleBoxValueOf(int frameAngle);
// The angle box's text normalised (an integer reduced into 0..359); empty stays empty.
QString NormaliseAngleText(const QString& text);
// "New_n_<name>" in the folder with the first n from 1 whose file does not exist; 101 when all
// of 1..100 exist.
QString ProposeNewFileName(const QString& folder, const QString& fileName, int* number = nullptr);
// Whether the file is a JPEG in CMYK or YCCK colour.
bool IsCmykImageFile(const QString& fileName);

class TBaseImageEdit : public QObject {
public:
    using TBusyEvent = std::function<void(TBaseImageEdit& sender, bool enable)>;
    using TNotifyEvent = std::function<void()>;
    // Asks the user; answers true for OK. withCancel adds a Cancel button.
    using TMessageEvent = std::function<bool(const QString& text, bool withCancel)>;
    // Shows the save dialog; answers whether the user confirmed.
    using TSaveDialogEvent = std::function<bool(QFileDialog& dialog)>;

    // The library and the image server default to the process-wide ones.
    explicit TBaseImageEdit(QObject* parent = nullptr, TEffectLibrary* library = nullptr,
                            TImageServer* imageServer = nullptr);
    ~TBaseImageEdit() override;

    // Components
    QTimer* IntegrityCheckTimer = nullptr;
    QSize ImageListSize{60, 60};
    QAction* MoveRectNorthAction = nullptr;
    QAction* MoveRectSouthAction = nullptr;
    QAction* MoveRectEastAction = nullptr;
    QAction* MoveRectWestAction = nullptr;
    QAction* EnlargeRectAction = nullptr;
    QAction* ShortenRectAction = nullptr;
    QAction* RotateImageClockwiseAction = nullptr;
    QAction* OkaySideStep = nullptr;
    QAction* RotateImageCounterClockwiseAction = nullptr;
    QAction* SetRectRatioTo23Action = nullptr;
    QAction* SetRectRatioTo34Action = nullptr;
    QAction* SetRectRatioToFreeAction = nullptr;
    QAction* ReduceRedEyeAction = nullptr;
    QAction* CropSelectedAreaAction = nullptr;
    QAction* SaveImageAction = nullptr;
    QAction* UndoAction = nullptr;
    QAction* CancelSideStep = nullptr;
    QAction* CancelEditDialogAction = nullptr;
    QAction* AutoContrastAction = nullptr;
    QAction* IncreaseRectAngleAction = nullptr;
    QAction* DecreaseRectAngleAction = nullptr;
    QAction* ResetRectAction = nullptr;
    QTimer* WaitMessageTimer = nullptr;

    // The actions in the order of the action list.
    std::vector<QAction*> Actions() const;
    // Runs every action's update handler (the dialog calls it when idle).
    void UpdateActions();

    // State
    TZoomImage* ZoomImage = nullptr;
    std::unique_ptr<TBitmapEffectCache> Cache;
    QString FileName;
    QObject* EffectSelector = nullptr;
    QByteArray CurrentEffectId;
    std::vector<QWidget*> EffectPanels;
    QString OriginalName;
    IECSlider* ZoomSlider = nullptr;
    uint8_t EditMode = 0;
    QProgressBar* ProgressGauge = nullptr;
    QString SavedFileName;
    bool Edited = false;
    QPointer<QObject> DialogWindow;
    QComboBox* SaveChoiceBox = nullptr;
    bool SavedForOrderOnly = false;
    QWidget* CropFormatPanel = nullptr;
    TImageEditDialogStarter* Starter = nullptr;
    bool Applying = false;
    bool CancelRequested = false;
    std::vector<QWidget*> EnhancementPanels;
    QLineEdit* RotationAngleEdit = nullptr;
    TNotifyEvent OnOriginalLoaded;
    bool UpdatingAngle = false;
    std::unique_ptr<TGenerateEffectPreviewThread> PreviewThread;
    bool PreviewsShown = false;
    TBusyEvent OnBusyChanged;
    int32_t SavedZoomLevel = -1;

    TMessageEvent OnMessage;
    TSaveDialogEvent OnSaveDialog;

    // Binding, in this order
    void SetZoomImage(TZoomImage* zoomImage);
    void SetZoomSlider(IECSlider* slider);
    void SetEnhancementPanel(QWidget* panel);
    void SetEffectSelector(QObject* control);
    void AddEffectPanel(QWidget* panel);
    void SetProgressGauge(QProgressBar* gauge);
    void SetSaveChoiceBox(QComboBox* box);
    void SetRotationAngleEdit(QLineEdit* edit);

    bool RunEditDialog(TImageEditDialogStarter& starter);
    void SetEditMode(uint8_t mode);

    // Action handlers
    void MoveRectNorthActionExecute();
    void MoveRectSouthActionExecute();
    void MoveRectEastActionExecute();
    void MoveRectWestActionExecute();
    void EnlargeRectActionExecute();
    void ShortenRectActionExecute();
    void RotateImageClockwiseActionExecute();
    void RotateImageCounterClockwiseActionExecute();
    void OkaySideStepExecute();
    void SetRectRatioTo23ActionExecute();
    void SetRectRatioTo34ActionExecute();
    void SetRectRatioToFreeActionExecute();
    void ReduceRedEyeActionExecute();
    void CropSelectedAreaActionExecute();
    void SaveImageActionExecute();
    void UndoActionExecute();
    void CancelSideStepExecute();
    void CancelEditDialogActionExecute();
    void AutoContrastActionExecute();
    void IncreaseRectAngleActionExecute();
    void DecreaseRectAngleActionExecute();
    void ResetRectActionExecute();

    void SavePictureDialogTypeChange(QFileDialog& dialog, const QString& filter);
    void SelectEffect();
    void CreatePreview();
    void Clear();

    // Pieces of a run, open for the dialog and its tests.
    void StartEditing();
    void InitCropFormatPanel();
    void ReportError();
    void SaveAsNewFile();
    void ApplyResultToPhoto(QSize savedSize);

private:
    // Serialises starting and stopping the preview thread.
    std::mutex PreviewLock;

    QAction* MakeAction(const QString& caption, const QString& hint, void (TBaseImageEdit::*execute)(),
                        std::function<bool()> update = {});
    void ImageSizeChanged();
    void ApplyProgress(int percent, bool& abort);
    void SelectionRectChanged();
    void SelectionChanged();
    void ApplyCurrentEffect();
    void EffectSliderChange(IECSlider& slider);
    void EnhancementSliderChange();
    void PreviewThreadTerminate();
    void StopPreviewThread();
    void SetRatioOfSelection(double ratio);
    void AngleEditChanged();
    void AngleEditExit();
    bool SelectionShown() const;
    bool Ask(const QString& text, bool withCancel);
    void EndSideStep();
    QString FailureText() const;

    TEffectLibrary* m_library;
    TImageServer* m_imageServer;
    QSize m_photoSize;
    std::vector<std::pair<QAction*, std::function<bool()>>> m_updates;
};

// The engine installed as the starter's run (nullptr uninstalls).
void InstallImageEditEngine(TBaseImageEdit* engine);

} // namespace woc
