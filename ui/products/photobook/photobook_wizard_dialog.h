#pragma once
// The photo book wizard's window ("TPhotobookWizard3"): the intro, format, cover, photos
// (with its four tabs) and finish pages, and the buttons below them. The window owns the
// controls and nothing more: it hands them to the wizard logic (TWizardBase, editor/wizard),
// which decides which page shows, which buttons it offers and where Next and Back lead. The
// window adds the few handlers of its own: label clicks, the automatic layout's option panels,
// Select All, the close question once settings were made, and the focus it gives back when it
// is activated again.
//
// What the wizard needs of the editor (the book build, the cover's frames, the fill count) comes
// from the host the window is made with; without one the window answers for itself (no cover
// frames, nothing to build).
//
// Main thread.

#include "controls/base/unicode_form.h"
#include "controls/geometry/control_geometry.h"
#include "ui/shell/page_services.h"
#include "editor/wizard/user_input.h"
#include "editor/wizard/wizard_base.h"
#include "editor/wizard/wizard_fill_count.h"

#include <QHash>
#include <QPointer>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabWidget;

namespace woc {

class TAreaDef;
class TAreaThumbView;
class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECImageView;
class TECLabel;
class TECPanel;
class TECRadioButton;
class TECSlider;
class TECSplitter;
class TOptionListView;
class TWOCShellTreeView;
class TXNFViewer;
class TECHtmlViewer;

// Freezes the anchors of a panel's direct children of some classes and gives them back when it
// goes: a form that changes its own height meanwhile keeps those controls where they are.
class TAnchorRecall {
public:
    // Records, in child order, each direct child of `panel` that inherits one of the classes
    // (class names as QObject::inherits takes them), with its anchors.
    TAnchorRecall(QWidget* panel, std::initializer_list<const char*> classNames);
    ~TAnchorRecall();
    TAnchorRecall(const TAnchorRecall&) = delete;
    TAnchorRecall& operator=(const TAnchorRecall&) = delete;

    // Every recorded control anchored to left and top.
    void PinLeftTop();
    int Count() const { return int(m_saved.size()); }

private:
    std::vector<std::pair<QPointer<QWidget>, TAnchors>> m_saved;
};

class TPhotobookWizard3 : public TUnicodeForm, private IWizardHost {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 700;
    static constexpr int kClientHeight = 583;
    // The folder view's Tag bit: the user's view settings never make it include subfolders.
    static constexpr int kNoSubfoldersTag = 0x1000;

    // `services` reach the application (none: the window reaches nothing beyond the host);
    // `host` (may be null) stands for the editor; `force` as in StartWizard.
    TPhotobookWizard3(TPageServices services, QWidget* parent, IWizardHost* host, bool force);
    ~TPhotobookWizard3() override;

    TWizardBase& Wizard() { return *m_wizard; }
    // A request to enable or disable the window; ignored while the wizard builds the book.
    void RequestEnabled(bool enabled);

    // ---- Handlers (the form's names) ----
    void SortChronologicallyLabelClick();
    void SortAlphabeticallyLabelClick();
    void LayoutManualRadioClick();
    void LayoutOstrevoRadioClick();
    void OstrevoLayoutPageEnter();
    // A label selects the radio button before it in the option list; any other control selects
    // the automatic-layout entry its Tag names.
    void OstrevoPicPerPageSelectionClick(QWidget* sender);
    void ActionSelectAllExecute();
    // True when the window may close: at once before any settings, else after a Yes.
    bool FormCloseQuery();
    void UpdateGroupingCaptions();
    // The photos the add buttons hand to the wizard, and the ones the remove buttons take back;
    // the composition tab and the counts follow.
    // `clear`: the source view's selection is cleared afterwards; `ask`: photos already chosen
    // are added again only when the customer, asked, wants them twice (else they are skipped).
    void AddPictures(bool all);
    void AddPictures(bool all, bool clear, bool ask);
    void RemovePictures(TECImageView* from, bool all);
    // The view the photos tab takes its photos from: the clipboard's while it shows, else the
    // folder's.
    TECImageView* SourceView() const;
    // The add and remove buttons and the count labels follow the source view's photos and
    // selection and the composition's.
    void UpdatePhotoButtons();
    // The composition's own Delete took its selected photos away: the selection follows.
    void CompositionPhotosDeleted(const QStringList& names);
    // The background tab: the categories (the first: all of them), the backgrounds of the one
    // chosen, and the background the book takes (the chosen one, else the lab's default, else
    // its first; none without a stock list and no choice).
    void FillBackgroundChoice();
    void ShowBackgrounds();
    QString ChosenBackground() const;
    // The lab switched the static layouts off: automatic layout only, no choice offered.
    bool StaticLayoutsDisabled() const;
    void ShowSelection();
    // Puts the selection in the wizard's order (by date in automatic layout, else by the sort
    // buttons' choice), shows it and counts again. The build and the fill count take that order.
    void ReorderSelection();
    QStringList OrderedSelection();
    // A photo's date for the order and the fill count: the capture date when known, else the
    // file date; invalid for a file that cannot be read. Read once per window.
    TDateTimeObject PhotoDate(const QString& name);
    // The photos tab takes its pictures from the folders or from the clipboard.
    void ShowPictureSource(bool clipboard);
    // The views' context menus, their entries enabled by the view's photo and selection counts
    // when they open: the folder view's adds and removes the selection, selects all and rotates;
    // the composition's deletes the selected photos (all of them after a question when none is
    // selected) and selects all.
    void PreparePictureSelectMenu();
    void PreparePicturesMenu();
    void DeleteCompositionPictures();
    QMenu* PictureSelectMenu = nullptr;
    QMenu* PicturesMenu = nullptr;
    // The tree's root decides: the clipboard while it is the source (and holds pictures), else
    // the folders.
    void FollowPictureSource();
    void PopupSourceMenu();
    // The formats of the photo book group with their selector icons, the current one chosen.
    void FillFormatList();
    // The full product id of the chosen format; empty when none.
    QByteArray SelectedFormat() const;
    // The specific layouts of the host's book: the picture counts of the filter, then the
    // layouts of the filter's count, the one chosen before (else the first) chosen again.
    void FillLayoutChoice();
    void ShowFilteredLayouts();
    // The option panels for the book's photo sizes (a panel each, up to three; the rest hidden)
    // with their titles and their pictures per page, and the size chosen before (else the
    // proposed one) chosen.
    void FillPhotoSizePanels();
    // The photo size of the checked panel; `none` when none is checked.
    int ChosenPhotoSize(int none) const;
    // The view lets go of the layouts' areas (before they may go).
    void ReleaseLayouts();
    // The chosen layout goes to the build and the count follows it.
    void LayoutChosen();
    // The layout every page takes (its number; -1 none) and its frames, the host's when it
    // offers no layouts to choose from.
    int32_t ChosenLayoutNumber() const { return m_chosenLayout; }
    int ChosenLayoutFrames() const;
    // The book takes no more photos (the lenient test: every page of the largest size taken).
    bool BookFull() const;
    // The gauge's scale and price marks for the host's book, and a fresh trial worker.
    void PrepareFillCount();
    // The fill count of the photos chosen now: counted at once for a specific layout, by the
    // worker's trial for automatic layout. `warn`: tell when the book overflows.
    void UpdateFillCount(bool warn);
    TWizardFillCount* FillCount() const { return m_fillCount.get(); }
    // The trial worker; none before the photos page was set up or without a book.
    TComputeFillCountThread* FillCountThread() const;
    // The photos tab's source menu (the application's entries: My Computer, My Pictures, and
    // the clipboard while it holds pictures) and its clipboard entry.
    QMenu* SourceMenu() const { return m_sourceMenu; }
    QAction* ClipboardSourceAction() const;
    // The page pictures: the front of the cover with the chosen photo and the title, and the
    // inner page the photos go to, drawn flat from the host's copy of the book. Each draws at
    // once; the Schedule form draws once when the window is next idle.
    void UpdateCoverPreview();
    void UpdateInnerPreview();
    void ScheduleInnerPreview();
    // The colour around the drawn pages (the layout view's).
    static QColor PreviewBackground();

    // ---- Controls ----
    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    QStackedWidget* ContentPanel = nullptr;

    QWidget* IntroPage = nullptr;
    TXNFViewer* IntroXNFViewer = nullptr;

    QWidget* FormatSelectPage = nullptr;
    TOptionListView* FormatSelector = nullptr;
    TECHtmlViewer* FormatDescriptionHTMLViewer = nullptr;

    QWidget* CoverPage = nullptr;
    TECLabel* CoverInfoLabel = nullptr;
    TECImageView* CoverPicImageView = nullptr;
    TECButton* CoverGroupingButton = nullptr;
    TECSlider* CoverSlider = nullptr;
    TECPanel* CoverPreviewImage = nullptr;
    QLabel* CoverPreviewPicture = nullptr; // inside CoverPreviewImage
    TECLabel* CoverTextLabel = nullptr;
    TECEdit* CoverTextEdit = nullptr;

    QWidget* InsidePage = nullptr;
    QTabWidget* InsideTabs = nullptr;
    TECPanel* GaugePlaceholder = nullptr;
    TECLabel* PagesTitleLabel = nullptr;
    TECLabel* FilledPagesLabel = nullptr;
    TECLabel* PriceTitleLabel = nullptr;
    TECLabel* PriceLabel = nullptr;
    TECLabel* PhotobookSizeLabel = nullptr;
    TECLabel* PriceConditionsLabel = nullptr;
    TECLabel* NotPlacedLabel = nullptr;
    TECButton* BookFullInfoButton = nullptr;

    // Photos tab
    TECPanel* PictureSelectPage = nullptr;
    TECButton* FolderButton = nullptr;
    TECButton* GroupingButton = nullptr;
    TWOCShellTreeView* TreeView = nullptr;
    TECSplitter* Splitter = nullptr;
    TECPanel* ImageViewPanel = nullptr;
    TECPanel* InfoBarPlaceholderPanel = nullptr;
    TECImageView* PictureSelectImageView = nullptr;
    TECImageView* ImportImageView = nullptr;
    TECSlider* PictureSelectSlider = nullptr;
    TECButton* RotateLeftButton = nullptr;
    TECButton* RotateRightButton = nullptr;
    TECLabel* SelectionCountLabel = nullptr;
    TECButton* AddAllButton = nullptr;
    TECButton* AddSelectionButton = nullptr;
    TECButton* RemoveAllButton = nullptr;
    TECButton* RemoveSelectionButton = nullptr;
    TECButton* AddPicturesButton = nullptr;
    TECButton* RemovePicturesButton = nullptr;
    TECButton* AddAllPicturesButton = nullptr;
    TECLabel* AddPicSelectionCountLabel = nullptr;

    // Composition tab
    TECPanel* PicturesPage = nullptr;
    TECLabel* PicturesCountLabel = nullptr;
    TECImageView* PicturesImageView = nullptr;
    TECSlider* PicturesSlider = nullptr;
    TECButton* PicturesRemoveAllButton = nullptr;
    TECButton* PicturesRemoveSelectionButton = nullptr;
    TECButton* RemovePicRemovePicturesButton = nullptr;
    TECLabel* RemovePicSelectionCountLabel = nullptr;

    // Page layout tab
    TECPanel* LayoutPage = nullptr;
    TECRadioButton* LayoutOstrevoRadio = nullptr;
    TECLabel* LayoutOstrevoLabel = nullptr;
    TECLabel* LayoutOstrevoExplanation = nullptr;
    TECRadioButton* LayoutManualRadio = nullptr;
    TECLabel* LayoutManualLabel = nullptr;
    TECLabel* LayoutManualExplanation = nullptr;
    QStackedWidget* LayoutSidePanel = nullptr;
    TECPanel* OstrevoLayoutPage = nullptr;
    TECComboBox* OstrevoConfigCombo = nullptr;
    TECPanel* OstrevoPanels[3] = {};
    TECRadioButton* OstrevoRadios[3] = {};
    TECLabel* OstrevoLabels[3] = {};
    TECLabel* OstrevoDescriptions[3] = {};
    TECPanel* ClassicLayoutPage = nullptr;
    TECComboBox* LayoutFilterCombo = nullptr;
    TAreaThumbView* LayoutImageView = nullptr;
    TECRadioButton* SortChronologicallyRB = nullptr;
    TECLabel* SortChronologicallyLabel = nullptr;
    TECRadioButton* SortAlphabeticallyRB = nullptr;
    TECLabel* SortAlphabeticallyLabel = nullptr;
    TECPanel* InnerPreviewImage = nullptr;
    QLabel* InnerPreviewPicture = nullptr; // inside InnerPreviewImage

    // Background tab
    TECPanel* BackgroundPage = nullptr;
    TECComboBox* BkGndCombo = nullptr;
    TECImageView* BkInnerImageView = nullptr;

    QWidget* FinishPage = nullptr;
    TXNFViewer* FinishXNFViewer = nullptr;

    // Bottom
    TECCheckBox* TurnWizardOffCheckbox = nullptr;
    TECLabel* TurnWizardOffLabel = nullptr;
    TECButton* HelpButton = nullptr;
    TECButton* BackButton = nullptr;
    TECButton* NextButton = nullptr;
    TECButton* CreateButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* ReadyButton = nullptr;
    QAction* ActionSelectAll = nullptr;

    // The option controls of the automatic layout in order, each radio button followed by its
    // label.
    std::vector<QWidget*> OstrevoOptions;

protected:
    void FormCreate() override;
    void done(int result) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    void BuildPhotosTab();
    void BuildPhotosTabMenus();
    void BuildCompositionTab();
    void BuildLayoutTab();
    void BuildBackgroundTab();
    void BuildBottom();
    void SetTabOrder();
    TWizardControls BindWizard();
    void ArrangePhotosTab();

    // IWizardHost: the window's own parts; the book's parts go to the host when there is one.
    bool CoverHasFramesOrText() const override;
    void ApplySelectedFormat() override;
    void BuildBook() override;
    void StopFillCount() override;
    bool BookFilled() const override;
    int LeftOverCount() const override;
    void ShowHeaderPicture(const QByteArray& name) override;
    void ShowHeaderCaption(const QString& caption) override;
    void LoadXnf(TWizardPage page, const QString& fileName) override;
    void SetUpPhotosPage() override;
    void FillCoverPage() override;
    void StoreInput(TWizardPage page) override;
    QString SizeName() const override;
    QString PriceText() const override;
    QString FormatName() const override;
    void CloseDialog(int modalResult) override;

    TWOCApp* App() const { return m_services.App(); }

    TPageServices m_services;
    IWizardHost* m_host;
    bool m_force;
    std::unique_ptr<TWizardBase> m_wizard;
    QPointer<QWidget> m_lastFocus;
    QPointer<QWidget> m_formerTree; // the folder tree served before the photos page took it
    std::vector<QString> m_formatInfoFiles; // per format list row
    std::vector<QString> m_formatNames;     // per format list row
    QByteArray m_formerUsageGroup;          // the registry's group before the wizard's
    TImageListInChunks m_chunks; // the add actions, in order
    QHash<QString, TDateTimeObject> m_dates; // PhotoDate's answers
    // The specific-layout choice: the host's layouts, the areas the view shows (the filter's)
    // with their positions among them, and the chosen layout's number.
    std::vector<TWizardLayout> m_layouts;
    std::vector<TAreaDef*> m_shownLayouts;
    std::vector<int> m_shownLayoutIndexes;
    int32_t m_chosenLayout = -1;
    int m_chosenLayoutFrames = 0;
    void FillSourceEntries();
    // The source entries' tags (the application's menu).
    static constexpr int kComputerSource = 1;
    static constexpr int kPicturesSource = 2;
    static constexpr int kClipboardSource = 3;
    QMenu* m_sourceMenu = nullptr;
    int m_folderSource = kComputerSource; // the folders' root last shown
    bool m_clipboardShown = false;
    // The fill count: the display, then the input whose worker reports to it (the worker ends
    // before its receiver goes).
    std::unique_ptr<TWizardFillCount> m_fillCount;
    std::unique_ptr<TUserInput> m_fillInput;
    std::shared_ptr<std::atomic<int>> m_photoSize = std::make_shared<std::atomic<int>>(1);
    bool m_trialFilled = false;
    bool m_innerPreviewDue = false;
    std::vector<int> m_photoSizes{2, 1, 0}; // the option panels' photo sizes
    // The background categories as their filter knows them (index 0: all).
    QStringList m_backgroundCategories;
    QStringList m_backgroundFolders; // without a stock list: "" then the category folders
    QStringList m_deleting;          // the composition's photos its Delete takes
};

// Registers the window as "TPhotobookWizard3" with the main window's dialog registry and fills
// the wizard's dialog slot (WizardDialogFactory).
void InstallPhotobookWizardDialog(TPageServices services);

} // namespace woc
