#pragma once
// The page on which every designed product is edited (photo books, calendars, designed
// products, collages, DVD shows). The page holds no editing logic: the photo book editor's
// controller does the editing; the page owns the tab row of the left content box with its
// selection rules, the text and font dialogs the controller asks for, the page-editor frames of
// DVD shows, the preview choice and the picture clipboard.
//
// What later work supplies (the controller's view set-up, the previews, the DVD frames) comes in
// through the hooks below; tests replace them. Main thread.

#include "editor/photobook/photobook_page.h"
#include "ui/products/photobook/frame_photobook_program.h"
#include "ui/products/photobook/photobook_page_rules.h"
#include "ui/products/photobook/renderer_hand_off.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QProcess;
class QToolButton;
class QStackedWidget;

namespace woc {

class TDVDPreviewFrame;
class TDragObject;
class TDVDShowDocument;
class TAreaThumbView;
class TECButton;
class TECComboBox;
class TECImageView;
class TECLabel;
class TECPanel;
class TProductItem;
class TECZoomSlider;
class TECZoomTarget;
class TEditTextDialog;
class TFramePBPreview;
class TFontAttrList;
class IAutoSaveDocument;
class TGraphicDef;
class TImageViewEx;
class TWOCShellTreeView;
class TLabelDef;
class TMultiPageDef;
class TPageEditor;
class TPhotoBookBase;
class TPictureDef;
class TPreviewForm3D;
class TRendererServer;
class TPhotoBookPreviewSource;
class TProductDesigner;
class TSubstituteFontDialog;
class TVectorPanelDef;
class TWOCFont;
class TZoomMachine;
struct TActionUpdateEffects;
struct TTabControlOverride;

inline constexpr char kFramePhotoBookClassName[] = "TFramePhotoBook";

// What the slide-show renderer's start asks about the edited show. The page answers from its
// controller; a test may answer in its place.
class IRendererShowSource {
public:
    virtual ~IRendererShowSource() = default;
    // The show has changes that are not saved yet.
    virtual bool HasUnsavedChanges() const = 0;
    // The edited show; none for another document.
    virtual TDVDShowDocument* Show() const = 0;
    // Saves the show in full (the renderer plays its saved file).
    virtual void SaveShow() = 0;
};

class TFramePhotoBook : public QWidget, public IPhotoBookPage, public IShellPage {
public:
    // Takes the current photo book controller, or makes one over the services' application that
    // it then owns. What it asks of the program goes to `program` (none: the program's own).
    explicit TFramePhotoBook(TPageServices services, QWidget* parent = nullptr,
                             std::unique_ptr<TPhotoBookPageProgram> program = nullptr);
    ~TFramePhotoBook() override;

    TPhotoBookBase* Editor() const { return m_editor; }

    // ---- Page entry ----
    // Message 1125: binds the active product's document when it is not the bound one (its first
    // page then shows in the designer), applies the product's tab captions and preselection and
    // refreshes the tabs. After a catalogue reload the editor takes the reloaded product (or
    // closes), after the settings the picture types are applied again.
    void EnterPage(int reason);
    // Entry reasons the page answers itself: after an online update read the catalogue again,
    // after the settings dialog.
    static constexpr int kEntryCatalogueReloaded = 3;
    static constexpr int kEntrySettingsChanged = 4;
    // The rows of the product's choices, one per level below the product; none for another.
    void ShowProductChoices(TProductItem* product);
    // Shows the page of the bound document in the designer (or its page editor).
    void ShowEditorPage(int index) override;
    // The page steps and the page's name follow the controller's current page.
    void CurrentPageChanged() override;
    void PreviousPageButtonClick();
    void NextPageButtonClick();
    // Size changes: the zoom list is rebuilt for the scroll box's new size.
    void FrameResize();
    TZoomMachine* ZoomMachine() const { return m_zoom.get(); }

    // The title: the product's name, and the document's file after " - " (cut to the label's
    // width) unless the document is new, has no file or lives in an internal one.
    void UpdateProductCaption() override;
    // The price label: the product's name and the price of the book's variant for its page count
    // (another product's first price); hidden while no price is known.
    void UpdatePriceDisplay() override;

    // ---- What the controller asks of the page (frame_photobook_hooks.cpp) ----
    void SelectAllPictures() override;
    void RefreshPictures() override;
    void RefreshFolderTree() override;
    QObject* PictureBrowser() const override;
    void EditCurrentElement() override;
    // The picture editing dialog for a frame's photo.
    void EditPhoto(TPictureDef* frame);
    void UpdateZoomList() override;
    void AttachPictureTree() override;
    void ApplyImageFormatSet() override;
    void RefreshProductControls() override;
    // The add action's caption, the next book size, the tool page for the current element.
    void ApplyActionEffects(const TActionUpdateEffects& effects) override;
    // The save dialog of the debug rendering (JPEG files); empty when cancelled.
    QString AskRenderFileName() override;

    // ---- Tabs ----
    int CurrentTab() const { return m_currentTab; }
    // Visibility and places of the tab buttons, then the current tab again.
    void RefreshTabs();
    // Shows the content page of the tab (with its fallbacks) and presses its button.
    void SelectTab(int index);
    // A tab button's click: its tag becomes the remembered tab, which is then selected.
    void TabButtonClick(TECButton* button);
    // Captions of the product's overrides, then a click on each tab marked selected, in order.
    void ApplyTabOverrides(const std::vector<TTabControlOverride>& overrides);
    TECButton* TabButton(int button) const { return m_tabButtons[size_t(button)]; }
    QWidget* ContentPage(int button) const { return m_contentPages[size_t(button)]; }
    // The content page shown now; none for tab 3.
    QWidget* ShownContentPage() const;

    // ---- The controller's callbacks ----
    // Opens the text dialog for a text element or a vector panel; true after OK.
    bool EditText(TGraphicDef* element, bool partialDefinition);
    // The replacement of a missing font (the font dialog), empty when the user chose none.
    QString SubstituteFont(const std::vector<const TLabelDef*>& elements, const QString& missingFont) override;
    // The visual frame of a page editor; any name without a maker raises "Unknown editor:".
    QWidget* MakePageEditorFrame(const QByteArray& className, QWidget* parent);
    // That frame in the scroll box, bound to the new page editor.
    QWidget* CreatePageEditorFrame(TPageEditor* editor, const QByteArray& className) override;

    // ---- Preview ----
    void ShowPreview();
    // The page preview over the page, the book trimmed as production cuts it (from a saved copy).
    void ShowFlatPreview();
    // "Cart" runs the editor's cart action, "Preview" opens the preview.
    void JumpTo(const QString& target) override;
    // Closes the preview shown: the page preview gives the saved photo book back and the designer
    // shows the page the preview showed last; the DVD preview stops the renderer and ends its
    // process.
    void HidePreview();
    TFramePBPreview* PagePreview() const { return m_pagePreview; }
    // The full-screen 3D window, made on first use and kept; none before.
    TPreviewForm3D* Preview3D() const { return m_preview3D.get(); }

    // ---- DVD preview: the slide-show renderer (frame_photobook_renderer.cpp) ----
    // The DVD preview frame, made on first use and kept.
    TDVDPreviewFrame* DVDPreviewFrame();
    // Asks to save the show when it has changes (only Yes goes on), saves it, starts the renderer
    // from the program's folder in the renderer folder, writes its play order and waits for it
    // to connect. An earlier renderer is ended first.
    void StartSlideShowRenderer();
    // The renderer's picture over the preview panel again; nothing before it connected.
    void PlaceRendererWindow();
    // The renderer process of the shown preview; none before a start and after closing.
    QProcess* RendererProcess() const;
    TRendererHandOff& RendererHandOff() { return m_handOff; }

    // ---- Picture clipboard ----
    // The clipboard view takes photos dragged onto it (from the pages' frames, the picture
    // views): photo drags only, no folders.
    void ImportImageViewDragOver(TDragObject* source, bool& accept);
    // The dropped photos join the application's picture clipboard (each once, at its end); the
    // view shows the clipboard again, regrouped.
    void ImportImageViewDragDrop(TDragObject* source);
    // The clipboard view again from the pictures other programs handed over; the source menu
    // offers the clipboard only while it holds some (or the lab always offers it).
    void RefreshClipboardView();
    // The photos tab shows the folders or the clipboard, as the picture source now is.
    void ShowPictureSource();
    bool ClipboardShown() const { return m_clipboardShown; }
    // The picture views' menu: add selection, select all, "Remove selected pictures" (on the
    // clipboard view only, enabled with a selection there), show preview, the shared view and
    // grouping menus, refresh and the rotate actions.
    QMenu* ThumbPopupMenu = nullptr;
    QAction* RemoveSelectedMenuItem = nullptr;
    QMenu* ViewMenuItem = nullptr;
    QMenu* GroupingMenuItem = nullptr;
    // The menu's entries as they are for the view it opens on.
    void ThumbPopupMenuPopup(bool onClipboard);
    // The clipboard view's selected pictures out of the picture clipboard.
    void DeleteSelectedImagesExecute();
    // The grouping button names the grouping of the picture views.
    void UpdateGroupingCaption();

    // "Unilateral guide allowed." (checked at start): a click switches the designer's rule that
    // a moved element snaps only within its own print area. In the menu of every element.
    QAction* ActionToggleSnapOnlyWithinOwnPrintDef = nullptr;
    void ActionToggleSnapOnlyWithinOwnPrintDefExecute();

    // ---- The editor's keys ----
    // Leaving the page takes the editor's actions off its views (their keys stop); the next
    // entry gives them back.
    void DetachEditorKeys();
    void AttachEditorKeys();
    bool EditorKeysAttached() const { return m_keysAttached; }

    // ---- The program around the page (frame_photobook_program.h) ----
    TPhotoBookPageProgram& Program() const { return *m_program; }
    // The application the page was made for.
    const TPageServices& Services() const { return m_services; }
    // The allowed fonts of the product (the controller's font list once it reads one).
    const TFontAttrList* Fonts = nullptr;

    // What the renderer's start asks about the show: by default the controller's modified flag,
    // its document when that is a show, and its forced full save.
    IRendererShowSource* RendererShow = nullptr;
    // The renderer program (the program folder's), its working folder and the play order's style
    // sheet (the data folder's); empty ones take those defaults.
    QString RendererProgram;
    QString RendererFolder;
    QString PlayOrderStyleSheet;

    TECPanel* BackgroundPanel = nullptr;
    TECPanel* ContentBox = nullptr;
    // The photos tab: the folder tree and the pictures of its folder.
    TWOCShellTreeView* MyPicTreeView = nullptr;
    TImageViewEx* MyPicImageView = nullptr;
    // Above the pictures: the rotation bar's place (hidden while the bar is closed).
    TECPanel* InfoBarPlaceholderPanel = nullptr;
    TECZoomSlider* ImageViewZoomSlider = nullptr;
    // Below the pictures: how many the add button takes ("%d photos"), the add button ("Add
    // photos": the selected ones, all without a selection) and "Add all".
    TECLabel* SelectionCountLabel = nullptr;
    TECButton* AddImagesButton = nullptr;
    TECButton* SelectAllImagesButton = nullptr;
    // Above them the picture source (folders or clipboard) and the grouping of the pictures; in
    // place of the folders the clipboard's pictures.
    QToolButton* FolderButton = nullptr;
    QToolButton* SortingDropDownButton = nullptr;
    TECPanel* ImportPage = nullptr;
    TImageViewEx* ImportImageView = nullptr;
    TECLabel* ECLabel1 = nullptr;
    // A designed product's choices below its product (size, paper, ...) and its document's
    // parameters, in a band below the title across the designer's width: the first choice; the
    // product panel module adds one per further level and parameter beside it in the band.
    QWidget* CustomizerBand = nullptr;
    TECPanel* CustomizerPanel = nullptr;
    TECLabel* CustomizerLabel = nullptr;
    TECComboBox* CustomizerCombo = nullptr;
    QWidget* ScrollBox = nullptr;
    TProductDesigner* ProductDesigner = nullptr;
    QWidget* PageThumbViewPanel = nullptr;
    TAreaThumbView* PageThumbView = nullptr;
    // The footer pages over each other; the controller shows the one of the product kind.
    QWidget* RightFooterPagePanel = nullptr;
    QWidget* FooterPBPage = nullptr;
    TECButton* PreviousPageButton = nullptr;
    TECLabel* PageNameLabel = nullptr;
    TECButton* NextPageButton = nullptr;
    TECComboBox* ZoomCB = nullptr;
    TECLabel* PriceLabel = nullptr;
    // The same price at the end of the title line, which then ends before it.
    TECLabel* PriceLabel2 = nullptr;
    TECButton* PreviewButton = nullptr;
    // A print's footer (a collage of a print product), in place of the photo book's: the
    // arrangement of its page, saving it, the preview.
    QWidget* FooterPrintsPage = nullptr;
    TECComboBox* PrintOrientationCombo = nullptr;
    TECButton* SaveCollageButton = nullptr;
    TECButton* PrintsPreviewButton = nullptr;
    // The arrangement chosen goes to the collage's page.
    void PrintOrientationComboChange();
    // A designed product's footer, in place of the photo book's: its preview, and the photo book
    // footer's page steps and zoom box while it shows (PlacePageSteps).
    QWidget* FooterProductsPage = nullptr;
    TECButton* ProductsPreviewButton = nullptr;
    // The DVD show's footer, in place of the photo book's: page steps, and on the picture page
    // the zoom of its pictures, their order, count and running time.
    QWidget* FooterDVDPage = nullptr;
    TECButton* DVDPreviousPageButton = nullptr;
    TECButton* DVDNextPageButton = nullptr;
    TECZoomSlider* DVDZoomSlider = nullptr;
    TECPanel* DVDControlsPanel = nullptr;
    TECPanel* DVDImageOrderPanel = nullptr;
    TECButton* DVDImageUpButton = nullptr;
    TECButton* DVDImageDownButton = nullptr;
    TECLabel* DVDPictureCountLabel = nullptr;
    TECLabel* DVDOverallTimeLabel = nullptr;
    TECButton* DVDPreviewButton = nullptr;

    // The tool column beside the designer (frame_photobook_tools.cpp): editing the selected
    // element, a new text frame, undo and redo, the object pages (frame, photo, text) with their
    // move, zoom and font-size buttons, removing the element or its effect, the editing modes,
    // and at its foot saving, printing and the cart. Every button runs an editor action and
    // follows its enabled, shown and checked state.
    TECPanel* CartBackground = nullptr;
    TECButton* EditButton = nullptr;
    TECButton* InsertTextButton = nullptr;
    TECButton* UndoButton = nullptr;
    TECButton* RedoButton = nullptr;
    TECButton* ObjectTabButton = nullptr;
    TECButton* CuttingTabButton = nullptr;
    TECButton* TextTabButton = nullptr;
    QStackedWidget* ObjectPagesPanel = nullptr;
    TECButton* RemoveObjectButton = nullptr;
    TECButton* RemoveDecoButton = nullptr;
    TECButton* CartButton2 = nullptr;
    TECPanel* EditingModePanel = nullptr;
    TECButton* OstrevoButton = nullptr;
    TECButton* OstrevoDropDownButton = nullptr;
    QMenu* OstrevoPopup = nullptr;
    TECButton* CollageButton = nullptr;
    TECButton* QuillmarProductsButton = nullptr;
    TECButton* SaveMenuButton = nullptr;
    QMenu* SaveMenu = nullptr;
    TECButton* PrintButton = nullptr;
    TECButton* CartButton = nullptr;
    // A designed product edited through the product panel: how many of it ("Quantity:"), and
    // the way back to the products ("Next product").
    TECPanel* QuantityPanel = nullptr;
    TECLabel* QuantityLabel = nullptr;
    TECComboBox* QuantityCombo = nullptr;
    TECButton* NextProductButton = nullptr;
    // The product panel edits the active cart item (a designed product's).
    bool PanelEditsActiveItem() const;
    // The book's sizes, by page count (the photo book's footer).
    TECComboBox* PageCountSelectCB = nullptr;
    // The tool column's controls one below the other, hidden ones leaving no gap.
    void LayoutToolColumn();
    // Places the tools below each other with the given gap; the bottom of the last one.
    int PlaceTools(int gap);

    // The template tabs (frame_photobook_views.cpp): what is dragged from them onto the pages.
    // The stock backgrounds of the chosen category, the cover colours, the cover layouts, the
    // page layouts of the chosen picture count and the decorations of the chosen group. Each
    // view shows copies the page owns, so the controller may replace its lists at any time.
    TECImageView* BKImageView = nullptr;
    TECLabel* BackGndFilterLabel = nullptr;
    TECButton* BackGndDropDownButton = nullptr;
    TECImageView* CoverBkImageView = nullptr;
    TECImageView* CoverLayoutImageView = nullptr;
    TECImageView* LayoutImageView = nullptr;
    TECLabel* LayoutFilterLabel = nullptr;
    TECButton* LayoutFilterDropDownButton = nullptr;
    TECImageView* DecoImageView = nullptr;
    TECLabel* DecoFilterLabel = nullptr;
    TECButton* DecoDropDownButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page hands itself to the controller (frame_photobook_hooks.cpp), and takes itself back
    // when the controller outlives the page.
    void InstallEditorHooks();
    void ForgetEditorHooks();
    std::unique_ptr<IAutoSaveDocument> m_autoSave;
    std::unique_ptr<IRendererShowSource> m_editorShow;
    // Stops and ends the renderer of an earlier start.
    void EndRenderer();
    // The DVD preview's part of closing the preview: the renderer stops and its process ends.
    void HideDVDPreview();

    // The document bound last: a change of any of these binds the active product again.
    struct TBoundProduct {
        const void* Product = nullptr;
        const void* CartItem = nullptr;
        QString DocumentFile;
        bool NewDocument = false;
        bool operator==(const TBoundProduct&) const = default;
    };
    void UpdatePageControls();
    // The price at the title line's end (none: hidden); hidden where the whole title would not
    // keep its room beside it.
    void PlaceTitlePrice(const QString& text);
    // The product's and the file's name in the title's present room.
    void ShowProductCaption();
    // What the title names: the product, and the book's file name (empty for a new book).
    std::pair<QString, QString> TitleParts() const;
    // The price the title line ends with when room allows (placed anew as the page's width changes).
    QString m_titlePrice;
    static constexpr int kTitlePriceGap = 12;
    void BuildDVDFooter(int width);
    void BuildPrintsFooter(int width);
    void BuildProductsFooter(int width);
    // An empty footer page filling the footer panel, hidden.
    QWidget* MakeFooterPage(const char* name);
    TECButton* MakePreviewButton(QWidget* footer, const char* name, int right);
    // The page steps and the zoom box into the photo book's or the designed product's footer,
    // whichever shows.
    void PlacePageSteps();
    // The constructor's steps, in order.
    void BuildTabs();
    void BuildTitleAndChoices(int centreLeft, int centreWidth);
    void BuildDesignerAndStrip(int centreLeft, int centreWidth);
    void BuildPageFooter(int centreLeft, int centreWidth, int toolColumnWidth);
    void BindEditor();
    TPageControls EditorControls();
    void BindEditorCallbacks();
    void BuildPicturePage();
    void BuildPictureMenu();
    // The tool column at `left` of `width` and the size box of the photo book's footer; then
    // their bindings to the editor's actions (BindToolColumn, once the editor exists).
    void BuildToolColumn(int left, int width);
    void BindToolColumn();
    // The object page buttons pressed as the editor's shown object page.
    void SyncObjectTabs();
    // The five template pages and their views; then the controller's hooks that fill them.
    void BuildTemplatePages();
    void BindTemplateViews();
    // The cover colours and cover layouts again, and the picture view's multiple selection.
    void FillActivatedViews(bool multiSelect);
    struct TTemplateViews;
    struct TTemplateViewsDeleter {
        void operator()(TTemplateViews* views) const;
    };
    std::unique_ptr<TTemplateViews, TTemplateViewsDeleter> m_templates;
    // The photos tab shows the folder of the document's pictures, unless they lie among the
    // program's own folders (a document the lab ships).
    void ShowPictureFolderOf(const TMultiPageDef* document);
    // The page's part of a page editor's frame: the DVD footer's controls for the show's editors.
    void BindPageEditor(TPageEditor* editor);
    // The DVD controls of the picture page: shown with its editor, hidden with it.
    void ShowDVDControls(bool visible);
    // Moves the selected pictures of the show's picture page one place up or down.
    void MoveDVDImages(bool up);
    void Show3DPreview();
    TPageServices m_services;
    std::unique_ptr<TPhotoBookPageProgram> m_program;
    // Fonts when set, else the bound product's fonts as the editor read them, else the lab's
    // allowed fonts (the installed ones when it names none), read once.
    const TFontAttrList& AllowedFonts();
    std::unique_ptr<TFontAttrList> m_labFonts;
    // The scrolled content is the viewport's size, or the zoomed designer's when that is larger.
    void FitDesignerContent();
    // The choices of the band, each its label over its combo box, side by side as the band's
    // width takes them and in further rows after that; the designer starts below the band.
    void LayoutProductChoices();
    // The designer between the band (the title without it) and the page strip (the footer
    // without it).
    void PlaceDesigner();
    void QueueChoicesLayout();
    QWidget* m_designerContent = nullptr;
    // The zoom slider's view: the shown picture page's picture view.
    TECZoomTarget* m_dvdZoomTarget = nullptr;
    TECZoomTarget* m_pictureZoomTarget = nullptr;

    std::unique_ptr<TZoomMachine> m_zoom;
    TFramePBPreview* m_pagePreview = nullptr;
    std::unique_ptr<TPhotoBookPreviewSource> m_previewSource;
    std::optional<TBoundProduct> m_bound;
    std::array<TECButton*, pbbCount> m_tabButtons{};
    std::array<QWidget*, pbbCount> m_contentPages{};
    TPhotoBookBase* m_editor = nullptr;
    bool m_ownsEditor = false;
    // A relayout of the choice band is queued (its panels came, went, showed or hid).
    bool m_choicesLayoutQueued = false;
    // The cart item whose edit the product panel began since the page last bound its document.
    const void* m_editBegunFor = nullptr;
    int m_currentTab = pbtPhotos;
    int m_tabLeft = 5;
    int m_tabSpace = 1;
    bool m_clipboardShown = false;
    bool m_keysAttached = false;
    QWidget* m_folderSplitter = nullptr;
    TDVDPreviewFrame* m_dvdPreview = nullptr;
    TRendererHandOff m_handOff;
    // The renderer of the shown preview and its channel; children of the page.
    QPointer<QProcess> m_rendererProcess;
    QPointer<TRendererServer> m_rendererServer;
    // Counts the renderers ended; a wait for a renderer that was ended meanwhile gives up.
    uint64_t m_rendererEnds = 0;
    // Has no owner window; goes before the preview source it reads.
    std::unique_ptr<TPreviewForm3D> m_preview3D;
};

// Registers the page's maker by class name with the main window's page registry; the pages it
// makes reach the application through `services`.
void InstallPhotoBookPage(const TPageServices& services);

} // namespace woc
