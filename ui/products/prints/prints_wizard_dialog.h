#pragma once
// The prints wizard: a modal dialog listing the prints of one product group whose picture does
// not suit their format, with the solutions the customer chooses per print (prints_problem.h),
// a preview with the crop zone, and "Apply solution", which writes the choice back to the cart
// print (format, fitting, cropped picture, accepted marks) or removes the print.
//
// TPrintsWizardDialog holds the controls; TPrintsWizardBase, one process-wide instance, holds the
// problems and puts its handlers on the dialog's controls for one run. The cart changes only on
// "Apply solution"; closing tells the application's current page to redraw its prints (1135 with
// lParam 1); a removal is posted to that page as 1124.
//
// Main thread; no exception leaves a handler.

#include "ui/products/prints/prints_problem.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"
#include "ui/products/prints/prints_wizard_crop.h"

#include "controls/base/unicode_form.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>

#include <functional>

class QLabel;
class QListWidget;

namespace woc {

class TCart;
class TECButton;
class TECCheckBox;
class TECLabel;
class TECPanel;
class TECRadioButton;
class TPrintsWizardBase;

class TPrintsWizardDialog : public TUnicodeForm, public IShellDialog {
    Q_OBJECT
public:
    // The dialog and the controller bound to it reach the application through `services`.
    explicit TPrintsWizardDialog(TPageServices services, QWidget* parent = nullptr);
    ~TPrintsWizardDialog() override;

    // The subject is the print item frame whose marker was clicked; only a print the cart
    // holds starts the wizard.
    bool PrepareShow(QObject* subject, const QStringList& arguments) override;

    // Binds the process-wide controller and starts it for the print; true when the dialog is
    // to be shown (the analysis was not cancelled).
    bool StartWizard(TPrintCartItemData* print);
    TWOCApp* App() const { return m_services.App(); }

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* IssuesRemainingLabel = nullptr;
    TECLabel* IgnoredIssuesLabel = nullptr;
    QListWidget* ProblemsListBox = nullptr;
    TECLabel* OriginalFormatLabel = nullptr;
    QLabel* PreviewImage = nullptr;
    TECButton* PreviousProblemButton = nullptr;
    TECButton* NextProblemButton = nullptr;
    TECLabel* AspectRatioMismatchLabel = nullptr;
    TECRadioButton* StretchAndCropRadio = nullptr;
    TECRadioButton* KeepWhiteBordersRadio = nullptr;
    TECRadioButton* AssignMatchingFormatRadio = nullptr;
    TECRadioButton* AssignVariableFormatRadio = nullptr;
    TECButton* CropButton_Left = nullptr;
    TECButton* CropButton_Right = nullptr;
    TECButton* CropButton_Up = nullptr;
    TECButton* CropButton_Down = nullptr;
    TECLabel* PrintQualityDeficitLabel = nullptr;
    TECRadioButton* AssignOptimalPrintFormatRadio = nullptr;
    TECRadioButton* IgnorePrintQualityRadio = nullptr;
    TECRadioButton* RemoveFromCartRadio = nullptr;
    TECCheckBox* ApplyToSimilarCheckbox = nullptr;
    TECButton* ApplyButton = nullptr;
    TECButton* ResetAllButton = nullptr;
    TECButton* CloseButton = nullptr;
    TECButton* HelpButton = nullptr;
    TECButton* RatioHelpLinkButton = nullptr;
    TECButton* QualityHelpLinkButton = nullptr;

    // Tells the application's current page to redraw its prints, then ends the dialog.
    void done(int result) override;

private:
    TPageServices m_services;
};

class TPrintsWizardBase : public QObject {
    Q_OBJECT
public:
    TPrintsWizardBase();
    ~TPrintsWizardBase() override;

    void Bind(TPrintsWizardDialog* dialog);
    // Builds and rates the problems of the print's group; false when the analysis was cancelled.
    bool Start(TPrintCartItemData* print, TCart* cart);
    // Drops every problem and the handlers' dialog.
    void Reset();

    const TPrintsProblemList& Problems() const { return m_problems; }
    TPrintsProblem* CurrentProblem() const { return m_current; }
    const std::vector<TPrintsProblem*>& Similar() const { return m_similar; }

    void ShowProblem(TPrintsProblem* problem);
    void StepProblem(int step);
    void ChoiceClick();
    void Apply();
    void ResetAll();
    void RefreshDisplay();
    void MoveCrop(int dx, int dy);
    const TCropLayout& CropLayout() const { return m_crop; }
    // The preview's mouse (points in the preview control): a press remembers the point and the
    // zone; a move shows the move cursor over the zone while the picture is cut, and with the
    // left button held drags the zone along.
    void PreviewMouseDown(const QPoint& at);
    void PreviewMouseMove(const QPoint& at, Qt::MouseButtons buttons);
    // A double click on the preview, in debug mode only: the current problem's weighting lines
    // saved to a file the user chooses.
    void SaveWeightingDebugFile();
    // Where the preview control shows the bitmap's top left corner.
    QPoint PreviewOffset() const;

    // The colours of the problem list's entries and of the preview, from the settings.
    struct TColors {
        QColor Selected, Normal, Similar;
        uint32_t ThumbBackground = 0x1FFFFFFF; // as the print item draws it
        uint32_t CutArea = 0x60000000;         // 0xAARRGGBB
    };
    const TColors& Colors() const { return m_colors; }
    // The entry's background: selected, similar or normal.
    QColor EntryColor(int row) const;
    // The problem icons beside an entry's thumbnail (loaded once).
    const QImage& FormatProblemIcon() const { return m_formatIcon; }
    const QImage& QualityProblemIcon() const { return m_qualityIcon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyChoicesToCopy(TPrintsProblem& problem);
    void UpdateSimilar(TPrintsProblem* problem);
    void WriteBack(TPrintsProblem& problem);
    void ApplyCrop(TPrintsProblem& problem);
    void RemoveProblem(TPrintsProblem* problem);
    void FillList();
    void InitCropZone();
    void UpdatePreview();

    QPointer<TPrintsWizardDialog> m_dialog;
    TPrintsProblemList m_problems;
    std::vector<TPrintsProblem*> m_similar;
    TPrintsProblem* m_current = nullptr;
    TCart* m_cart = nullptr;
    // The application of the bound dialog; none without one.
    TWOCApp* App() const;
    void ReadColors();
    void LoadProblemIcons();
    void ShowCropMoved();

    TCropLayout m_crop;
    TCropZone m_savedZone;
    QPoint m_mouseDown;
    TColors m_colors;
    QImage m_previewBitmap; // the problem's picture fitted into the preview, kept while it is shown
    QImage m_formatIcon;
    QImage m_qualityIcon;
    bool m_iconsLoaded = false;
    float m_smallerFormatQuality = 0.5f;
    bool m_updating = false;
};

// The process-wide controller (made on first use).
TPrintsWizardBase& GetPrintsWizardBase();

// The page the wizard's notices go to: the prints page that holds the wizard's engine, else the
// application's current page.
QObject* PrintsNoticePage(const TWOCApp* app);

// Registers "TPrintsWizardDialog" with the main window's dialog registry (action 73) and the
// wizard's engine maker with the prints page.
void InstallPrintsWizard(TPageServices services);

} // namespace woc
