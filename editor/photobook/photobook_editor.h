#pragma once
// The controller of the editor that designs photo books, calendars and the other designed
// products: it owns the edited document's undo buffer, the auto-save timer and the pictures the
// editor paints, binds the active product's document (Init), shows its pages one at a time in
// the designer or in a page editor, and answers what is edited (editor_state.cpp).
//
// One controller per process: whoever needs it (the photo book page, the application object when
// it generates a book, the main window dispatching an editor action) takes the current one or
// makes it (EnsurePhotoBookBase) and, when it made it, owns it. The current controller is the
// application's photo book editor (TWOCApp::PhotoBookEditor and the editor hooks of its
// services). Every control reference may be none: a controller made outside the photo book page
// has no views. What later work supplies (loading the document, reading the definition files,
// setting up the views, the size list) comes through virtual methods a test editor overrides.
// What the page shows and asks comes from the page (IPhotoBookPage, SetPage), what its template
// views show and have selected from them (IEditorTemplateViews, SetTemplateViews), what it asks
// of the application (settings, messages, the cart, the program's actions) from the application
// it was made with (IEditorApplication, Application()).
//
// Main thread.

#include "app/catalogue/photobook_generation.h"
#include "editor/commands/designer_commands.h"
#include "editor/designer/designer_owner.h"
#include "editor/photobook/cut_area_painting.h"
#include "editor/photobook/editor_application.h"
#include "editor/photobook/editor_state.h"
#include "editor/photobook/filter_menus.h"
#include "editor/photobook/page_editor.h"
#include "editor/photobook/pb_definitions.h"
#include "editor/photobook/photobook_page.h"
#include "editor/photobook/quillmar_alternatives.h"
#include "editor/photobook/template_views.h"
#include "foundation/ui/drag_object.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QDateTime;
class QMenu;
class QStackedWidget;
class QTimer;
class QWidget;

namespace woc {

class IDesignerArea;
class TDragObject;
class TProductMaskPainter;
class TPageDragObject;
class TECButton;
struct TClipboardActionEnv;
struct TElementActionBinder;
class TPhotoFileList;
class TPrintArea;
class TAreaDef;
class TAreaThumbView;
class TCartItemData;
class TEditorActions;
class TLayoutFilterMenu;
struct TActionUpdateEffects;
struct TEditorSnapshot;
class TFileUsageDB;
class TLabelDef;
class TVectorPanelDef;
class TWOCFont;
class TSizeDef;
class TMultiPageDef;
class TPageAreaDecorator;
class TBitmapCache;
class TPopupPoints;
class TPhotoBookDef;
class TPhotobookSizeList;
struct TPhotobookSize;
class TPictureMask;
class TPictureMaskList;
class TPhotoDef;
class TBackGndFileDragObject;
class TLayoutDragObject;
class TCoverBkgndDragObject;
class TCoverLayoutDragObject;
class TProductDesigner;
class TProductItem;
class TUndoBuffer;
class TWOCApp;
class TWOCMessage;

// The view state stored with every command of the editor.
class TPhotoBookEditingContext : public TProductDesignerEditingContext {
public:
    bool Modified = false;
    TProductItem* Product = nullptr;
    TGraphicDef* Element = nullptr;
    int32_t AreaIndex = -1;
};

class TPhotoBookBase : public QObject, public IPhotoBookEditor {
public:
    // The creation steps; a missing "Images/warning_small.png" raises. `application` is what
    // the editor reaches of the program (none: nothing, as without an application).
    explicit TPhotoBookBase(std::unique_ptr<IEditorApplication> application, QObject* owner = nullptr);
    ~TPhotoBookBase() override;
    TPhotoBookBase(const TPhotoBookBase&) = delete;
    TPhotoBookBase& operator=(const TPhotoBookBase&) = delete;

    // ---- Binding and pages ----
    // Binds the active product: raises 701 tagged "PBBInit" for a layout library older than
    // 1.36; loads the document when asked; sets up the views when asked.
    void Init(bool showView, bool loadDocument);
    TPageEditor* GetPageEditor(TPageDef* page);
    void ShowPageEditor(int pageIndex);
    int32_t CalcThumbWidth() const;
    void DocumentChanged();
    void ExchangeOldShapes(TMultiPageDef* document);
    void RemoveInvalidBackgrounds();

    // ---- Kind of document and product (editor_state.cpp) ----
    bool IsPhotoBook() const;
    TPhotoBookDef* GetPhotoBookDef() const;
    bool IsDesignedProduct() const;
    bool IsPrintProduct() const;
    bool IsMultiPageDesignedProduct() const;
    bool IsDesignedCalendar() const;
    bool IsMultiPageProduct() const;
    bool IsCustomMultiPageDocument() const;
    bool IsCoverEditable() const override;
    int32_t GetMaxPagesForPageCount(int32_t pageCount) const;

    // ---- Page state ----
    int32_t GetCurrentPageIndex() const { return FCurrentPageIndex; }
    void SetCurrentPageIndex(int32_t index);
    bool GetModified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool IsCurrentEmpty(bool areaOnly) const;
    bool IsLinkedCoverPictureSelected() const;
    float GetPageWidthPixels() const;
    float GetPageHeightPixels() const;

    // ---- Editing contexts ----
    std::unique_ptr<TPhotoBookEditingContext> CreateEditingContext() const;
    void StoreEditingContext();
    void RestoreEditingContext(TUndoBuffer* buffer, TEditingContext* context);

    // ---- The document-change bracket ----
    bool BeginDocumentChange() override;
    void EndDocumentChange(bool rebuildThumbs);
    void EndDocumentChange() override { EndDocumentChange(true); }
    void FinishDocumentChange();

    // ---- Saved copy ----
    void SaveCopyOfPhotoBook(const TPhotoBookDef* book);
    void RestoreSavedPhotoBook();
    // The book's pages as production cuts them, for the book preview (between the saved copy and
    // its restore).
    void TrimPagesToCutMargins();
    // The arrangement chosen in PrintOrientationCombo goes to the first page, which shows again.
    void ApplyPrintOrientation();
    bool HasSavedCopy() const { return FSavedBook != nullptr; }

    // ---- File usage ----
    void SetFileUsageGroup();
    int32_t GetPageUsageNumber(const TPageDef* page) const;
    // Registers the photos of every page with the registry (the answer to its update request).
    void WMFileUsageListUpdate(TFileUsageDB* registry);

    // ---- Loading and saving (photobook_save.cpp) ----
    // Makes FDocument for the active product: a copy of a print item's document, a designed
    // product's cart document or file, else the document file. Raises code 1 tagged "PPLFD" when
    // there is no document; any failure is shown ("Opening the file %s failed.") and raised again.
    // Virtual, as the other steps of binding below: a test editor puts its own in.
    virtual void LoadDocument();
    // Saves into the active product's document file; a new, unnamed or internal file (unless
    // `forceInPlace`) goes through SavePhotoBookAs. A failed or refused save leaves FModified set.
    void SavePhotoBook(bool reduced, bool forceInPlace);
    // Saves under a new name: the caller's, else one the save dialog asks for. False when nothing
    // was saved (cancelled, refused, or the caller's folder cannot be written: one message).
    bool SavePhotoBookAs(bool reduced, const QString& fileName);
    // The document fits on the volume of its file (of the program when it has none).
    bool HasEnoughDiskSpace(bool reduced) const;
    // After a photo book was saved into its cart item: tells the photo book page and the cart.
    void NotifySaved();
    // The photo book page's messages (1126, 1128, 1147, 1162, 1182): runs the handler, which
    // sets the message's result; false for other messages.
    virtual bool HandlePageMessage(TWOCMessage& message);
    // The photo book page's messages, each setting the message's result.
    void QueryLeave(TWOCMessage& message);
    void DocumentSaved(TWOCMessage& message);
    void PageCreated(TWOCMessage& message);
    void PutIntoCart(TWOCMessage& message);
    bool AddBaseProductToCart();
    // Another document is to take the editor's place: a changed document is offered for saving
    // (the customer's answer is final, so leaving the page does not ask again). False when the
    // customer cancelled (or the save did not happen): the document stays.
    bool SaveAndClose();
    // A new photo book prepares its cover (raises code 1 "BP20.PBB.EPBC" in debug mode for a
    // document that is not new).
    void PrepareNewBookCover();

    // ---- What the controller takes from the application (photobook_default_hooks.cpp) ----
    // Virtual: a test editor answers in their place.
    // The layout library's version (major.minor, -1 when it cannot be loaded).
    virtual double LayoutLibraryVersion() const;
    // Stops the layout library's running calculations.
    virtual void StopLayoutCalculations();
    // The layout cache forgets the layouts of the document going away.
    virtual void ForgetCachedLayouts();
    // The save-changes question (mode 0 leaving the page, 1 going to the cart); 2 cancels.
    virtual int AskSaveChanges(int mode);
    // The products module's cart item for the edited product, none when it is not valid.
    virtual std::unique_ptr<TCartItemData> TakeProductCartItem();
    // A designed product's cart document was bound: its product's photo properties, a
    // calendar's grids.
    virtual void CartDocumentBound();
    // The cover pages take the first page's inner cover background.
    virtual void MatchCoverInnerBackgrounds();
    // A new book's cover: its automatic texts take today's date, its backgrounds cover it.
    virtual void PrepareCover(TPhotoBookDef& book);
    // The large picture preview on the picture source's picture; closing it.
    virtual void OpenPicturePreview(QObject* pictureSource);
    virtual void ClosePicturePreview();
    // An open large preview follows the picture source's selection.
    void UpdateImagePreview();
    // The picture source's (FPictureSource) selected pictures as file names in view order.
    virtual QStringList SelectedPictureFiles();
    // Whether the edited book was made by the wizard (it then never starts by itself).
    virtual bool BookWizardDone();
    // Whether a product wizard runs now.
    virtual bool ProductWizardRuns();
    // The transfer actions' visibility follows the reloaded product.
    virtual void RefreshTransferActionVisibility();

    // ---- Actions (photobook_actions.cpp) ----
    // The enabling rules' view of the editor now.
    TEditorSnapshot MakeSnapshot() const;
    // The rules on the snapshot, applied to the actions, and their effects carried out.
    void UpdateActions();
    // The handlers the controller carries out itself, and the idle update.
    void BindActions();

    // ---- Undo, redo and auto-save (photobook_undo.cpp) ----
    // Undo and redo run only inside the document-change bracket: the designer lets go of the
    // page first, since the buffer replaces pages and elements by copies. Nothing without an
    // undo buffer, or when the bracket cannot open.
    void ActionUndoExecute();
    // As undo; the document is modified afterwards.
    void ActionRedoExecute();
    // Copies the photo of the linked frame on the page into its partner when that shows another
    // picture, as a part of the step under way (its undo gives back both frames); a copy into
    // the first one (the cover's) refreshes the cover colours, keeping the selected one.
    // Nothing while undo or redo give back steps.
    void SyncLinkedPictures(int pageIndex);
    // The cover colours are read again for a changed cover picture; the selected one stays.
    void CoverPictureChanged();
    // After an undo or redo of `step`: the cover colours follow a changed pair (`before`: the
    // files of the linked frames before).
    void LinkedPicturesRestored(const QStringList& before, const TCommand* step);
    // The linked frames' pictures as the editor last left them in step (on binding, showing a
    // page, after a designer change, undo and redo). A designer change syncs the pair only when
    // it gave one of them another picture since: a saved book holds a copy for each frame.
    void RememberLinkedPictures();
    bool LinkedPicturesChanged() const;
    // Every 15 s while the timer runs: auto-saves a modified document once its interval has
    // passed (never while a modal dialog is open).
    void AutoSaveTimerTick();
    // The last-save time becomes now and the timer runs.
    void RestartAutoSaveTimer();
    // The application's auto-save (its action 64); virtual: a test editor counts it instead.
    virtual void AutoSave();
    // The undo and redo actions follow the undo buffer (its change event); nothing before the
    // actions are bound.
    void UpdateUndoRedoActions();

    // ---- The save-changes question (photobook_save_changes.cpp) ----
    // Asks whether to save the changes (going to the cart when `forCart`) and saves on Yes:
    // 0 saved (or nothing left unsaved), 1 changes discarded, 2 cancelled or not saved. In silent
    // mode nothing is asked and the answer is Yes.
    int SaveChanges(bool forCart);
    // A designed product without a file of its own, going to the cart: the edited document is
    // the cart item's (a multi-page document is copied into it), the item draws its preview
    // again and nothing is left to save. Nothing without a cart item.
    void StoreDocumentInCartItem();
    // Home printing: a book without any photo gets a warning; a changed or new book is saved
    // first; a saved book goes to the application's direct printing.
    void ActionHomePrintExecute();
    // The catalogue was read again. A bound editor is cleared and bound again. A product that
    // left it closes the editor: the user is told
    // (unless silent), its cart item goes, the changes are dropped and 1191 is posted to
    // `productPage`; false then. The document is drawn by the current renderer from now on.
    // `reloadKind` 4: the image format set is applied again. `frameBound` as ClearEditor's.
    bool ProductDataChanged(QObject* productPage, int reloadKind = 0, bool frameBound = true);

    // ---- Activation and the product's reload (photobook_activation.cpp) ----
    // The photo book page was shown. The first time (with a page strip): selects the first page
    // (the second when the first has no print area), starts the photo book wizard by itself when
    // WizardStartsByItself says so (else a new book under the static-layout restriction prepares
    // its cover), ends the document change, starts auto-save for a photo book unless the wizard
    // may start by itself, and fills the views. Later: the picture tree is attached again and
    // auto-save restarts (photo books, while no product wizard runs).
    void ActivateEditor();
    // Empties the views and binds the active product again; `frameBound`: the page's views are
    // set up again.
    void ClearEditor(bool frameBound);
    // The may-leave query of the main window: true when the save-changes answer allows leaving.
    bool QueryLeaveAllowed();
    // Replaces every font of the document that is not an allowed, installed one (last used
    // first): by the page's substitution answer, or without a page by the first allowed font. 0
    // done, 1 no document, 2 the user chose no replacement (the rest stays unchecked).
    int CheckDocumentFonts();

    // ---- The text dialog's result (element_actions.cpp) ----
    // A text frame takes the text, alignment and font, a vector panel the font, as one undoable
    // step each; nothing without a document or undo buffer.
    void SetTextInfoUndoable(TLabelDef* label, const QString& text, uint8_t alignment, const TWOCFont& font);
    void SetVectorPanelFontUndoable(TVectorPanelDef* panel, const TWOCFont& font);

    // ---- The designer's popup menus (designer_popups.cpp) ----
    // Made once for the designer: picture, text, vector panel, print area, common and page
    // menus from the editor's actions, and the page strip's page commands.
    void BuildDesignerMenus();
    // A popup menu opens on an area: the popup actions' states, and the area and point every
    // menu's actions act on.
    void DesignerShowPopup(IDesignerArea* area);

    // ---- Overlays, cut areas and the designer's footer (photobook_overlays.cpp) ----
    // Marks the border of the painted page's first print area that production may cut off:
    // `rect` in designer pixels, the designer's pixels per millimetre (1 without a designer).
    // Nothing without a painted page or without the document's cut rectangle for the half.
    void PaintCutAreas(QPainter& painter, const TCutOverlayStyle& style, bool isCover, bool isLeft, const QRectF& rect);
    // The overlay over a page half: the own cut-area marking with the overlay settings when
    // `pb_overlay_draw_own` is on (default), else the overlay picture stretched into the rectangle.
    void PaintOverlay(QPainter& painter, double x, bool leftPage, bool cover, double height, double width, double y);
    // The binding picture (the cover's on a cover page) centred on x from y, `height` pixels
    // tall; a calendar's spiral lies across the page from (x, y), `height` pixels wide.
    void PaintBinding(QPainter& painter, double x, bool cover, double height, double y);
    // The designer's paint event: the decoration around the page for the designer itself, the
    // overlays and the binding over a print area or the page area (DesignerAreaPaint).
    void DesignerPaint(QWidget* sender, QPainter& painter);
    void DesignerAreaPaint(QWidget* area, QPainter& painter);
    // A designed product's mask picture over a print area or the page area, placed on the whole
    // page; on a calendar page the month names above the month areas (ShowCalendarMonthTextInPD).
    void PaintProductMask(QWidget* area, QPainter& painter);
    // The current page's thumbnail follows what the designer painted: once the paint is over,
    // the area's picture goes into the thumbnail (framed in `pb_pagethumb_selection_color` when
    // the lab names one). A page with an icon keeps its icon.
    void CopyAreaToPageThumb(QWidget* area);
    // A page's icon (its `icon` file) instead of its rendered thumbnail; null without one.
    QImage PageThumbGetIcon(const TAreaDef* page);
    // The designer's footer: the cover halves' captions and the cut-area legend.
    void PaintDesignerFooter(TProductDesigner* designer, QPainter& painter, const QRect& rect);
    // The page strip's warning overlay (overlay 1): the warning picture in the top-left corner of
    // a transparent picture of the strip's thumbnail size, added once and replaced afterwards.
    void UpdateThumbWarningImage();
    void ResetThumbWarningIndex() { FWarningImageIndex = -1; }

    // ---- Filter menus of the background and decoration views (photobook_filters.cpp) ----
    // The decoration menu: "All effects", then the groups (keywords) of the masks that apply
    // to the active product; internal "#" groups get no item. The chosen group stays when it is
    // still offered, else all effects; then the view is filled. Nothing without a mask list.
    void BuildDecoFilterMenu();
    QString GetDecoFilterText() const { return FDecoFilter.Text(); }
    // An item of the decoration menu (none: the chosen one again) is chosen and the view filled.
    void DecoFilterMenuItemClick(QAction* item);
    // Preview pages of the masks of the group (or all), each mask on the empty decoration photo.
    void FillDecoView(const QString& groupName, bool allGroups);
    // A decoration group combo's entry: 0 all effects.
    void DecoGroupChanged(int index, const QString& text);
    // The background menu: "All" and one item per category folder (the stock list's groups when
    // the application has one).
    void BuildBackgroundFilterMenu();
    // An item of the background menu (none: the first) is chosen and the view filled: the stock
    // list's backgrounds of that group, else the files of the category folder (item 0: all,
    // with subfolders).
    void BkGndFilterMenuItemClick(QAction* item);
    QMenu* DecoFilterMenu() const { return FDecoFilterMenu.get(); }
    QMenu* BackgroundFilterMenu() const { return FBkGndFilterMenu.get(); }
    const std::vector<std::unique_ptr<TPageDef>>& DecoPreviewPages() const { return FDecoPages; }

    // ---- The layout filter of the layout view (photobook_filters.cpp) ----
    // With LayoutFilterDropDownButton: the menu of "All ", the picture counts of the product's
    // layouts up to FLayoutFilterMax and the hidden automatic-layout item; the button and
    // LayoutFilterLabel show with more than one item.
    void BuildLayoutFilterMenu();
    // Item `index` of the layout menu (-1: the first) is chosen: the layouts of its range are
    // filtered and shown (IEditorTemplateViews::ShowLayouts). Nothing without the menu.
    void LayoutFilterMenuItemClick(int index);
    // The layouts whose picture count lies in the range and that are not the wizard's own; for
    // the automatic-layout range the library's alternatives for the designer's print area
    // (copies). Nothing while static layouts are switched off.
    void FilterLayouts(int minimum, int maximum);
    const std::vector<TPrintDef*>& FilteredLayouts() const { return m_filteredLayouts; }
    // After the designer's selection changed: the menu follows the print area's picture count.
    void SyncLayoutFilter();
    // The automatic-layout item again (the last one).
    void ReapplyLayoutFilter();
    TLayoutFilterMenu* LayoutFilterMenu() const { return FLayoutFilterMenu.get(); }
    // The library has layouts for the product's database.
    bool IsQuillmarSupported() const;

    // ---- The product's definition files (photobook_settings.cpp) ----
    // Reads everything the bound document needs from its product: layouts, cover colours and
    // cover layouts, the page-count limits, binding and overlay pictures, fonts; a photo book is
    // also checked against its product's template (problems are shown, never raised). Returns
    // the page count the book had before its page-count check (-1 for other documents).
    virtual int LoadPhotoBookSettings();
    // Its steps.
    // The messages go through `app`'s dialog service (none: no message).
    void LoadOtherProductSettings(const QString& folder, IEditorApplication* app);
    void FitPageCountToProduct(TPhotoBookDef& book, const TProductItem& product);
    void SetBookPictureFiles(const TPhotoBookDef& book, const QString& folder);
    void CheckAgainstProductTemplate(TPhotoBookDef& book, const QString& folder, const TPhotobookSizeList* sizes,
                                     IEditorApplication* app);
    void CheckFontsAndWarn(IEditorApplication* app);
    // Each rebuilds one list from its file (FLayoutsFile, FCoverLayoutsFile, FCoverBkgndsFile);
    // a missing file leaves the list empty.
    void LoadLayouts();
    // Virtual: a test editor counts the re-reads instead.
    virtual void LoadCoverLayouts();
    virtual void LoadCoverBackgrounds();
    // PBFonts.dat of the data folder, then the installed fonts.
    void LoadFonts();
    // The fonts texts may use: the installed ones for a product that transfers only part of its
    // definition, else the product's own list.
    const TFontAttrList& GetFontAttrList() const;
    // The binding and overlay pictures of their paths (each empty when its file is missing).
    void LoadOverlayImages();
    // The cover measures of a size entry, from the product's template: false for other
    // documents, without a product or when the template cannot be read.
    bool GetSizeGeometry(const TPhotobookSize* size, double& pageWidth, int& spineTextSize, double& spineWidth,
                         double& printWidth) const;
    // The book takes the cover measures of the size for its page count (modified when changed).
    void FitBookToSize();
    // The layout database of the automatic-layout library: the product's data folder.
    QString GetQuillmarLayoutDatabase() const;
    // The product's data folder with path macros expanded (empty without a product or folder).
    QString ProductDataFolder() const;
    // The size entries of the book's product (cached until FSizeListStale is set).
    const TPhotobookSizeList* GetSizeList();
    // The page's size combo box: one item per size, the one of the book's page count selected
    // (none for other documents); then the price display. Applying resizes the book to the
    // selected size (the customer's choice in the box).
    void FillSizeCombo();
    void SelectSizeForPageCount();
    void ApplySelectedSize();
    // Grows the book by one size step for content that does not fit; the pages added (0: it
    // cannot grow). `target` becomes the first new print area unless kept; with `noResize` the
    // book stays as it is and only the count is told.
    int AddPagesForContent(TPrintDef*& target, bool noResize, bool keepTarget);
    // The layout file of the bound product.
    const QString& LayoutsFile() const { return FLayoutsFile; }

    // ---- Element operations (element_actions.cpp) ----
    // Moves the designer's selection by (dx, dy) steps of 5 mm (each -1..1) as one undo step.
    void MoveSelectedElementsHelper(int dx, int dy);
    // The handlers of the element, picture and text actions.
    void BindElementActions(TEditorActions& actions);
    // Its steps.
    void BindElementMoves(TElementActionBinder& binder);
    void BindPictureAndTextActions(TElementActionBinder& binder);
    void BindPopupPictureActions(TElementActionBinder& binder);
    void BindFontAndPageActions(TElementActionBinder& binder);
    void BindDecoActions(TElementActionBinder& binder);
    void BindPictureSourceActions(TEditorActions& actions);
    // The picture source view's selected (or all) pictures dropped onto the shown page as a drag
    // from the view would be; false when nothing was dropped.
    bool InsertViewPictures(bool selectedOnly);
    // Leaves the editor (when it may) for the application's loading of a product file.
    void ActionLoadExecute();
    // The designer's popup menus and where each was opened (a menu stores its point as it opens).
    TPopupPoints& PopupPoints();
    // What the element actions do the user's way: the area handling allows texts on pages of
    // fixed layout; a picture's improvement follows "Normal" brightness; a new text's colour.
    struct TElementActionSettings {
        bool AlwaysAllowLabels = false;
        bool DefaultBio = false;
        uint32_t TextColour = 0x1000000;
    };
    TElementActionSettings ElementActionSettings() const;
    // The last page copied or cut was one print area spanning the double page.
    bool CopiedDouble() const { return FCopiedDouble; }

    // ---- Clipboard, page, mode, text and view actions (clipboard_actions.cpp, page_actions.cpp) ----
    // Copy, cut and paste of the designer's selection, each one undo step.
    void BindClipboardActions(TEditorActions& actions);
    // What the clipboard actions need of the controller (its document, buffer, settings, masks).
    TClipboardActionEnv ClipboardActionEnv();
    // The page actions on the current page (each one step inside the document-change bracket),
    // the layout mode toggles, the text size and popup insertions, and the picture views' actions.
    void BindPageActions(TEditorActions& actions);
    // Whether some selected text can take the next larger (smaller) size of its font's list: its
    // font is not fixed, it holds text, and the size differs from its own.
    void TextSizeSteps(bool& bigger, bool& smaller) const;
    // Collage on or off for the current page of a designed product (nothing for a photo book or
    // without a cart item) as one step; the designer then selects its first element.
    void SetCollage(bool on);
    // The free-layout and automatic-layout modes of a designed product's shown print area follow
    // `count` photos about to come (with `withCommands` as undo steps, else set directly; the
    // control key held asks for both on).
    void SyncLayoutModes(int count, bool withCommands, bool controlDown);
    // A designed product with automatic-layout support: its print area's modes as for no photos,
    // the control key counting as held.
    void ResetLayoutModes();
    // Photos dropped on a designed product's print area: a running preview over a one-photo area
    // ends without the control key; otherwise the modes follow the photos and the designer lists
    // the layouts the library offers for the area and the photos.
    void PhotosDroppedOnProduct(TPrintDef* print, const TPhotoFileList* photos);
    // The designer's Ctrl key during a photo drag over the print area.
    void UpdateSmartPreview(TPrintDef* print, const TPhotoFileList* photos);
    // The layout view has something to offer: filtered layouts or the library's.
    bool HasQuillmarLayouts() const;
    // The designer's next (`step` 1) or previous (-1) layout while it shows a preview on
    // `printArea` (whose automatic layout is on): the cover layouts on the cover, else the
    // filtered layouts, wrapping around. `applyDirect` gives an automatic layout straight to the
    // area (the preview of a running drag), else the change is an undo step.
    void CycleLayout(TPrintDef* printArea, int step, bool applyDirect);

    // ---- The tool panel (photobook_views.cpp) ----
    // Shows the page of `kind` (1, 2 or 3) and checks its tab button; nothing for another kind or
    // when the panel or the page is not bound.
    void SelectToolPage(int kind);
    // 1, 2 or 3 for the page shown, -1 otherwise.
    int GetToolPage() const;
    // The page for the designer's current element: the text page for a text, the photo page for
    // a picture (nothing for other elements or none). The page the customer chose stays while
    // the element stays the current one.
    void UpdateToolPanels();

    // ---- Debug rendering (photobook_save.cpp) ----
    // Debug mode, documents other than photo books: every print area of the shown page into a
    // JPEG at the product's print size; one area to the chosen name, more to the name's folder
    // and base name followed by the area's number (from 0) and the extension.
    void ActionINTERNALQSRenderToBitmapExecute();

    // ---- View set-up and designer events (photobook_views.cpp) ----
    // Configures the views the photo book page handed over (each may be none) and connects them.
    virtual void SetupView();
    void ConnectEvents();
    virtual void DisconnectViews();
    // Edits the area when it is the designer's selected one, then ends the designer's capture.
    void DesignerDblClick(IDesignerArea* area);
    void DesignerSelect();
    void DesignerChange(QObject* sender);
    // The clipboard actions follow the designer's selection; nothing before the actions are bound.
    void UpdateClipboardActions();
    void PictureViewMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // A page thumbnail was selected: its page becomes current and is shown.
    void PageThumbSelect(int index, double zoom, bool selected);
    // The problem marks and hints of the page thumbnails (all, or one valid index).
    virtual void UpdateAllPageThumbStates();
    virtual void UpdatePageThumbState(int index);
    // The caption under a page thumbnail.
    QString PageThumbCaption(int index) const;
    // The placeholder of an empty text frame (left as it is outside a double cover page).
    void GetEmptyLabelText(const TLabelDef* label, QString& text) const;
    // Every picture whose photo is exactly that file reads it again.
    void ReloadPhotoFile(const QString& fileName);
    TSizeDef* GetTopElement(TSizeDef* element) const;

    // ---- Drags over the pages and the page strip (photobook_drags.cpp) ----
    // A drag over a designer area: an element hands it to its print area, a print area takes
    // what PrintAreaTakesDrag allows (else its page area does), a page area a layout for the half
    // under the pointer, a cover colour or a cover layout. Accepted photos over a photo book's
    // print area with automatic layout start the preview of the layout a drop would give.
    void DesignerDragOver(IDesignerArea* area, TDragObject* source, const QPoint& pos, TDragState state, bool& accept);
    // A drop on a designer area: a running preview is kept as one undo step; otherwise photos,
    // backgrounds, layouts, cover colours and cover layouts go where the drag-over accepted
    // them. Photos then tell the picture browser to deselect when the restrictions ask for it.
    void DesignerDragDrop(IDesignerArea* area, TDragObject* source, const QPoint& pos);
    // The print area shows the first layout the library offers for its photos and the dragged
    // ones (its content is kept aside, so leaving or Escape restores it), and the designer lists
    // the alternatives. True when the preview started.
    bool ShowQuillmarPreview(TPrintArea* printArea, const TPhotoFileList& photos);
    // The layout alternatives of `area` with `photos` into the designer's list (see
    // quillmar_alternatives.h); none without a designer.
    TAlternativesOutcome BuildQuillmarLayouts(const TPrintDef& area, TPrintDef* target, const TPhotoFileList* photos);
    // The product's layout database of the automatic-layout library.
    QString QuillmarLayoutDatabase() const;
    // A drag over the page strip's item `itemIndex` (-1: none under the pointer): photos over a
    // page that takes them, a page at a valid insertion mark (FPageInsertMark). An accepted drag
    // ends the designer's preview.
    void PageThumbDragOver(int itemIndex, TDragObject* source, bool& accept);
    // A page drag out of the strip: the selected page when it may move (none otherwise).
    std::unique_ptr<TPageDragObject> PageThumbStartDrag();
    void PageThumbEndDrag();
    // The restrictions or a designed DVD show take drags on the strip away.
    bool PageThumbDragDisabled() const;
    // The drop on the strip: photos onto that page, a page to the insertion mark. True when the
    // book changed.
    bool PageThumbDragDrop(int itemIndex, TDragObject* source);
    // After a layout went onto the shown page's print area `printIndex`: its first element is
    // selected (Ctrl extends the selection) and a designed product's page parameters refilled.
    void AfterLayoutDropped(int printIndex);
    // The cover layout onto the cover (page_drag_over.h); the page strip's cover is refreshed.
    bool DropCoverLayoutOnCover(const TPrintDef& layout);
    // A cover colour (the background photo of a cover colour page) onto the cover of a photo
    // book, with the inner cover pages' backgrounds that follow it, as one undo step; the page
    // strip's cover and mirroring pages are refreshed. False for other documents.
    bool DropCoverColorOnCover(const TPhotoDef& colour);
    // Where a page dragged in the strip would go (-1: nowhere).
    int32_t PageInsertMark() const { return FPageInsertMark; }

    // ---- Layout, background and cover transfer (transfer_actions.cpp) ----
    // The actions build the drag object a drag out of the view would carry and drop it through
    // DesignerDragDrop, so an action and a drag give the same result. Each does nothing without
    // a designer or without a fitting selection in its view (IEditorTemplateViews::Selected...).
    void BindTransferActions(TEditorActions& actions);
    // The drag objects a drag out of the side views carries, none without a fitting selection:
    // the first of the view's selected pictures when it is a file, the one selected layout, the
    // one selected cover colour, the first print area of the one selected cover layout.
    std::unique_ptr<TBackGndFileDragObject> BackgroundStartDrag(QWidget* view, const QStringList& files) const;
    std::unique_ptr<TLayoutDragObject> LayoutStartDrag();
    std::unique_ptr<TCoverBkgndDragObject> CoverBackgroundStartDrag();
    std::unique_ptr<TCoverLayoutDragObject> CoverLayoutStartDrag();
    // A drag out of the cover colour view ended: the cover layouts on offer follow the colour
    // and the document change ends. Out of the cover layout view: the cover colours follow.
    void CoverBackgroundViewEndDrag();
    void CoverLayoutViewEndDrag();
    // The one selected layout onto the designer's current print area.
    void TransferLayoutToCurrentArea();
    // After the user agreed: the one selected layout onto every page from the current one on.
    void TransferLayoutToAllPages();
    // The selected layout onto the left half (0), the right half (1) or both (2) of the shown
    // page; the areas it reaches are no longer marked as finished in free page mode.
    void AssignLayoutToSide(int side);
    // The selected stock background onto the shown page's print area `areaIndex` (the first
    // when there is no such area).
    void AssignBackgroundToArea(int areaIndex);
    // The one selected file of `files` (a view's selection, empty names for pictures that are
    // no files) as the background of the current element's print area, or of the next one
    // without a background when that one has one.
    void ApplyBackgroundToCurrentArea(const QStringList& files);
    // The first of `files` as the background of every print area of every page (a photo book's
    // cover keeps its own), one undo step.
    void ApplyBackgroundToAllPages(const QStringList& files);
    // The background of the print area (of the shown page) goes, one undo step.
    void SetBackground(TPrintArea* area, const QString& fileName);
    // The one selected cover layout, then the cover colours are read again.
    void TransferCoverLayout();
    // The one selected cover colour, then the cover layouts are read again.
    void TransferCoverColor();
    // The layout onto the page's first print area (a following-pages transfer step); the
    // transfer command's result.
    bool TransferLayoutToPage(TPageDef& page, const TPrintDef& layout);
    // The layout onto every page from `firstIndex` (at least 1) to the last, one undo step.
    void TransferLayoutToFollowingPages(const TPrintDef& layout, int firstIndex);

    // ---- The application's view ----
    // What the editor reaches of the program; none when it was made without.
    IEditorApplication* Application() const { return m_application.get(); }
    // Becomes the application's photo book editor and answers whether it edits a cart item.
    void InstallInApplication(TWOCApp& app);

    // IPhotoBookEditor (the book generation)
    void InitActiveProduct(const QByteArray& fullId) override;
    void EnsureDataModule() override {}
    bool AutoWizardSwitch() const override { return FWizardAutoStart; }
    void SetAutoWizardSwitch(bool on) override { FWizardAutoStart = on; }
    bool HasPictureMaskList() const override { return FMasks != nullptr; }
    QStringList PictureMaskNames() const override;
    QString CurrentMaskName() const override;
    void SetCurrentMask(const QString& name) override;
    QList<QByteArray> CoverPageColorIds() const override;
    QList<int32_t> PageLayoutNumbers() const override;
    std::unique_ptr<IBookWizardInput> NewWizardInput() override;
    void FinishGeneratedBook() override;

    // ---- Links and hooks ----
    // The designer and page strip the bracket works on (none: the bracket does nothing).
    void SetDesignerLink(std::unique_ptr<IEditorDesigner> link) { m_designer = std::move(link); }
    void SetPageThumbsLink(std::unique_ptr<IEditorPageThumbs> link) { m_thumbs = std::move(link); }
    IEditorDesigner* DesignerLink() const { return m_designer.get(); }
    IEditorPageThumbs* PageThumbsLink() const { return m_thumbs.get(); }
    // The page that shows the controller (not owned; nullptr: none, nothing is shown).
    void SetPage(IPhotoBookPage* page) { m_page = page; }
    IPhotoBookPage* Page() const { return m_page; }

    // The page's template views (not owned; nullptr: none, nothing is shown or selected).
    void SetTemplateViews(IEditorTemplateViews* views) { m_templateViews = views; }
    IEditorTemplateViews* TemplateViews() const { return m_templateViews; }

    // ---- State the controller keeps to itself, as its tests read it ----
    // The auto-save timer (runs while auto-save is on), the warning mark and the cut-area legend.
    QTimer* AutoSaveTimer() const { return FAutoSaveTimer; }
    const QImage& WarningPicture() const { return FWarningPng; }
    const QImage& CutAreaLegend() const { return FCutAreaLegend; }
    // The page count of the book before its definition check (Init's notice).
    int32_t OldPageCount() const { return FOldPageCount; }
    // The page strip's thumbnail height.
    int32_t ThumbHeight() const { return FThumbHeight; }

    // ---- The bound document and the product's definitions (the wizard and the page fill and
    // read them as the editor does) ----
    std::unique_ptr<TMultiPageDef> FDocument;
    std::unique_ptr<TUndoBuffer> FUndoBuffer;
    std::unique_ptr<TPictureMaskList> FMasks;
    std::vector<std::unique_ptr<TPageDef>> FCoverBackgrounds;
    std::vector<std::unique_ptr<TPrintDef>> FLayouts;
    // The cover layouts: each a copy of the first page holding one layout.
    std::vector<std::unique_ptr<TPageDef>> FCoverLayouts;

    // ---- State the page and the shell read ----
    // A designed product's document belongs to its cart item; then FDocument is released, not freed.
    bool DocumentOwnedByCartItem() const { return FDocumentOwnedByCartItem; }
    // The decoration new frames take (the setting `default_deco`; none without it).
    TPictureMask* DefaultDeco() const { return FDefaultDeco.get(); }
    // Init has run.
    bool IsInitialized() const { return FInitialized; }
    // The print area the designer selects when a page is shown.
    int32_t SelectedPrintAreaIndex() const { return FSelectedPrintAreaIndex; }
    // The lab's price model (`pb_pricemodel`): 1 lets the customer choose the book's size.
    int32_t PriceModel() const { return FPriceModel; }
    // The zoom a page is shown at when its thumbnail is selected (0: fit).
    double PageZoom() const { return FPageZoom; }
    // The page strip's space above a thumbnail.
    int32_t ThumbOffsetY() const { return FThumbOffsetY; }
    // The time auto-save counts from (the last save); the auto-save question sets it.
    void SetLastSaveTime(const QDateTime& time);
    // The designer's skin name for the bound product kind.
    const QString& DesignerStyle() const { return FDesignerStyle; }

    // The photo book page's controls (none when another creator made the controller): the
    // page hands them all at once, and an empty set before they go. A background cell width of
    // 0 keeps the one the controller has, as a thumbnail offset of 0.
    void AttachPageControls(const TPageControls& controls);
    const TPageControls& PageControls() const { return m_controls; }
    // The picture view whose pictures the editor inserts (MyPicImageView after set-up; the page
    // switches it to the view it shows).
    void SetPictureSource(QWidget* view) { FPictureSource = view; }
    QWidget* PictureSource() const { return FPictureSource; }
    // The empty-picture and empty-text files of the thumbnail renderings, and the decoration
    // thumbnail colour (0x00BBGGRR), from the view set-up.
    const QString& EmptyPictureFile() const { return FEmptyPictureFile; }
    const QString& EmptyTextFile() const { return FEmptyTextFile; }
    uint32_t DecoThumbColor() const { return FDecoThumbColor; }
    // The editor's actions (made on first use).
    TEditorActions& Actions();

    // The cell width of the page's picture views, and the background view's configured one.
    int32_t CellWidth() const { return FCellWidth; }
    int32_t BackgroundCellWidth() const { return FBackgroundCellWidth; }
    // Whether a font family is installed: the system's font database; virtual, so a test
    // editor names its own fonts.
    virtual bool FontFamilyInstalled(const QString& family) const;

    // The page editors made so far, by class name; the shown one (none while the designer shows).
    TPageEditor* ShownPageEditor() const { return FPageEditor; }
    // An undo or redo is putting pages back (the page shown then is not one the customer chose).
    bool RestoringSteps() const { return m_restoringSteps; }
    TPageEditor* FindPageEditor(const QByteArray& className) const;
    int PageEditorCount() const { return int(m_pageEditors.size()); }
    // True while Init loads a document: the old document's page editors are saved then, which
    // may ask the user (a nested event loop).
    bool IsLoadingDocument() const { return m_loadingDocument; }

protected:
    bool event(QEvent* e) override;

    // ---- State the controller's own steps keep (a test editor sets it up directly) ----
    QImage FPageThumbWarning;
    int32_t FWarningImageIndex = -1;
    // The page the designer paints now (its first print area gives the cut rectangles).
    TPageDef* FPaintedPage = nullptr;
    // The overlay pictures drawn when the own marking is off (each may be empty).
    QImage FCoverOverlayImage;
    QImage FPageOverlayImage;
    QImage FPageOverlayLeftImage;
    // The product's format has no cover colours: the cover is freely editable.
    bool FFreeCover = false;
    bool FDesignerAttached = false;
    // While set (a save runs), the document-change bracket does nothing.
    bool FChangeLocked = false;
    // Whether leaving the page asks to save the changes (cleared once the customer answered).
    bool FAskToSave = true;
    bool FFirstShow = true;
    bool FInitialized = false;
    bool FSizeListStale = true;
    int32_t FPriceModel = 0;
    int32_t FThumbWidth = 0;
    // The fonts of the product's PBFonts.dat and the installed fonts (see GetFontAttrList).
    TFontAttrList FPBFonts;

private:
    void ApplyDesignerStyle();
    std::unique_ptr<IEditorApplication> m_application;
    TPageControls m_controls;
    QWidget* FPictureSource = nullptr;
    int32_t FSelectedPrintAreaIndex = 0;
    double FLastSaveTime = 0;
    int32_t FThumbOffsetY = 1;
    double FPageZoom = 0;
    TPageEditor* FPageEditor = nullptr;
    int32_t FBackgroundCellWidth = 100;
    int32_t FCellWidth = 177;

    // ---- State only the controller's own members read and set ----
    // The definition files and pictures of the bound product.
    QString FLayoutsFile, FCoverBkgndsFile, FCoverLayoutsFile, FBookBindingFile, FCoverBindingFile, FCoverOverlayFile,
        FPageOverlayFile, FPageOverlayLeftFile, FPageOverlayRightFile;
    bool FCopiedDouble = false;
    int32_t FPageInsertMark = -1;
    // The element the tool panel was last chosen for (compared only, never read through).
    const void* m_toolPanelElement = nullptr;
    QTimer* FAutoSaveTimer = nullptr;
    QImage FWarningPng;
    QImage FCutAreaLegend;
    int32_t FOldPageCount = 0;
    int32_t FThumbHeight = 40;
    bool FModified = false;
    int32_t FCurrentPageIndex = -1;
    // The pictures of page icons by name.
    std::unique_ptr<TBitmapCache> FBitmapCache;
    // Overlay pictures, as the public ones above.
    QImage FBookBindingImage;
    QImage FCoverBindingImage;
    QImage FPageOverlayRightImage;
    std::unique_ptr<TPageAreaDecorator> FDecorator;
    std::vector<std::unique_ptr<TPictureMaskList>> m_formerMaskLists;
    int32_t FDecoGroupIndex = -1;
    bool FPageChangePending = false;
    bool FPageCopied = false;
    bool FWizardAutoStart = false;
    bool FCanOptimizeEmptyPages = true;
    bool FCopyPasteContent = false;
    bool FOwnPicturesAsBackgrounds = false;
    int32_t FPictureFitting = 6;
    int32_t FThumbOffsetX = 2;
    int32_t FThumbMarginRight = 2;
    int32_t FThumbMarginBottom = 2;
    int32_t FLayoutFilterMax = 8;
    QImage FPageThumbBackBmp;
    TDecoFilter FDecoFilter;
    QStringList FBackgroundFolders;
    // The installed fonts (see GetFontAttrList).
    TFontAttrList FSystemFonts;

    TPageEditor* MakePageEditor(const QByteArray& className, TPageDef* page, bool withData, bool hidden);
    void DropPageEditors();
    // The shown page editor writes into the document as its page is left; what it writes there
    // is one undo step.
    void LeavePageEditor(TPageEditor& editor);

    std::unique_ptr<IEditorDesigner> m_designer;
    // The view as the customer saw it before an undo detached the designer: the undone step's
    // redo context.
    std::unique_ptr<TPhotoBookEditingContext> m_viewBeforeUndo;
    IPhotoBookPage* m_page = nullptr;
    IEditorTemplateViews* m_templateViews = nullptr;
    std::shared_ptr<TPopupPoints> m_popupPoints;
    std::vector<QPointer<QMenu>> m_designerMenus;
    std::map<QByteArray, QPointer<QAction>> m_designerSeparators;
    // The picture menu's frame shape entries, in shape order.
    std::vector<QPointer<QAction>> m_shapeItems;
    std::unique_ptr<IEditorPageThumbs> m_thumbs;
    // Areas painted since the last copy into the current thumbnail, copied once the paint is over.
    std::vector<QPointer<QWidget>> m_thumbCopies;
    bool m_copyingThumb = false;
    void CopyPaintedAreasToPageThumb();
    std::vector<std::pair<QByteArray, std::unique_ptr<TPageEditor>>> m_pageEditors;
    bool m_loadingDocument = false;
    bool FDocumentOwnedByCartItem = false;
    std::shared_ptr<TPictureMask> FDefaultDeco;
    QString FDesignerStyle;
    QString FEmptyPictureFile;
    QString FEmptyTextFile;
    uint32_t FDecoThumbColor = 8355711;
    bool m_droppingPageEditors = false;
    // An undo or redo is putting pages back.
    bool m_restoringSteps = false;
    // See RememberLinkedPictures: the pictures and the document they were read from.
    QStringList m_linkedPictures;
    const TMultiPageDef* m_linkedPicturesOf = nullptr;
    // The wizard ran on the bound book (cleared when another document is bound).
    bool m_wizardRan = false;
    std::unique_ptr<TPhotoBookDef> FSavedBook;
    std::unique_ptr<TProductMaskPainter> FMaskPainter;
    std::unique_ptr<QMenu> FDecoFilterMenu;
    std::unique_ptr<QMenu> FBkGndFilterMenu;
    std::unique_ptr<TLayoutFilterMenu> FLayoutFilterMenu;
    std::vector<TPrintDef*> m_filteredLayouts;
    // The automatic layout's alternatives among them are the filter's own copies.
    std::vector<std::unique_ptr<TPrintDef>> m_ownedFilteredLayouts;
    std::vector<std::unique_ptr<TPageDef>> FDecoPages;
    int32_t FRememberedAreaIndex = -1;
    TWOCApp* m_installedIn = nullptr;
    TEditorActions* m_actions = nullptr;
    bool m_viewsConnected = false;
    // The page strip's list of the document's pages.
    std::vector<TAreaDef*> m_pageAreas;
    // The library's answer for a layout database, asked once per database (a hot path asks).
    mutable QString m_quillmarDatabase;
    mutable std::optional<bool> m_quillmarSupported;
    std::unique_ptr<TPhotobookSizeList> m_sizeList;
    void RefreshPageAreaList();
    void ReadLayouts();
    QMetaObject::Connection m_thumbSelection;
    // What the designer reports to and asks of the editor, while the views are connected.
    friend class TEditorDesignerOwner;
    std::unique_ptr<IDesignerOwner> m_designerOwner;
};

// Fixes a book whose last page was made as two single pages or with its content on the wrong
// half; nothing when the book's inner back cover is editable. `modified` is set when the two
// print areas were joined. True when the book changed.
bool RepairLastDoublePage(TPhotoBookDef& book, bool* modified = nullptr);

// The definition problems of books found while binding, for the order check to report again.
QStringList& ReportedBookProblems();

// The footer page a product shows: prints, else a designed DVD show, else another designed
// product, else a photo book; each only when that page exists (none when none fits).
enum class TFooterPage : uint8_t { None, Prints, DVD, Products, PhotoBook };
struct TFooterPages {
    bool Prints = false, DVD = false, Products = false, PhotoBook = false;
};
TFooterPage ChooseFooterPage(bool printProduct, bool designedDVDShow, bool designedProduct,
                             const TFooterPages& available);

// The placeholder of an empty text frame on a double cover page: "Your title" for the first two
// texts of the first print area of a photo book (and for a text not among them), else "Your text".
QString EmptyCoverLabelText(bool photoBook, int labelIndexInFirstPrintArea);

// The thumbnail spacing of the page strip: wider for calendars.
inline int PageThumbHSpacing(bool calendar) { return calendar ? 48 : 16; }

// The join and separate pages actions are offered unless the lab speaks the XTCI protocol.
bool JoinPagesOffered(const QByteArray& webProtocol);

// The overlay style of the cut area from the setting `pb_cutarea_style` (any letter case):
// "forwarddiagonal" 1, "backwarddiagonal" 2, "downwarddiagonal" 3, "upwarddiagonal" 4, else 0
// (solid).
int CutAreaHatchStyle(const QByteArray& setting);

// The auto-save interval in minutes: the registry's value, else the setting's, else 15, each
// only when it is a whole number; 0 or less switches auto-save off.
int AutoSaveIntervalMinutes(const std::optional<QByteArray>& registryValue, const std::optional<QByteArray>& setting);
// Whether an auto-save is due: modified, a positive interval, and that many minutes passed.
bool AutoSaveDue(bool modified, int intervalMinutes, qint64 lastSaveMSecs, qint64 nowMSecs);

// Whether the photo book wizard starts by itself when the editor is first shown: for a new photo
// book of a product that supports it, not yet made by the wizard, with the autostart setting and
// the registry's ShowPhotobookWizard on, and only when the wizard cannot change the book's format
// (the application's WizardCanChangeFormat off).
struct TWizardAutostartInput {
    bool PhotoBook = false;
    bool AutostartSetting = false;
    bool NewBook = false;
    bool ProductSupportsWizard = false;
    bool WizardDone = false;
    bool WizardCanChangeFormat = true;
    bool ShowPhotobookWizard = true;
};
bool WizardStartsByItself(const TWizardAutostartInput& input);

// What NewWizardInput hands out: the wizard's unit sets it (the editor knows no wizard).
using TWizardInputFactory = std::function<std::unique_ptr<IBookWizardInput>(TPhotoBookBase& editor)>;
void SetWizardInputFactory(TWizardInputFactory factory);

// The process-wide current controller, none until one is made.
TPhotoBookBase* CurrentPhotoBookBase();
// The current controller; made over `app` (none: reaching nothing) with `owner` as its Qt owner
// when there is none (the owner, or the caller when it passes none, frees it). `made` tells
// whether it was made now.
TPhotoBookBase* EnsurePhotoBookBase(TWOCApp* app, QObject* owner, bool* made = nullptr);

} // namespace woc
