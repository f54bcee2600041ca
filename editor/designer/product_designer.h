#pragma once
// The designer control of one product page: it shows the page as a page area with one print
// area per print definition and one graphic area per element, keeps the selection, the current
// print area and the hover area, asks its owner the deferred questions (an element of another
// print area, elements left outside their print area) through posted messages, merges the
// areas' popup menus and takes photo files dropped from other programs.
//
// The designer has no zoom of its own: it always fits the page into its client area, so every
// resize changes Scale and nothing else. The owner (the photo book editor) supplies the undo
// buffer and the accepted file extensions, and takes the designer's reports and questions
// (IDesignerOwner). User-interface thread only.

#include "app/core/app_settings.h"
#include "editor/commands/designer_commands.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/designer_owner.h"
#include "foundation/messages/message_numbers.h"
#include "model/pages/print_def.h"

#include <QColor>
#include <QScrollArea>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace woc {

class IDragHintWindow;
class TDesignerKeys;
class TPhotoFileDragObject;
class TPhotoFileList;

class TProductDesigner : public TContainerWinControl {
public:
    explicit TProductDesigner(QWidget* parent = nullptr);
    ~TProductDesigner() override;

    // ---- Showing a page ----
    // Nothing when the page is shown already. Print area 0 or 1 becomes current (any other index
    // means 0). The page's collage flag becomes the opposite of its fixed-layout flag, unless the
    // page is one an undo or redo put back (`restored`): it keeps the flag the step gave it.
    void SetPageDef(TPageDef* page, int printAreaIndex = 0, bool restored = false);
    TPageDef* GetCurrentPageDef() const;
    TPageArea* GetPageArea() const { return PageArea.get(); }
    IDesignerArea* FindArea(const TAreaDef* def) const;

    // ---- Scale and margins ----
    double GetScale() const { return Scale; }
    void SetScale(double scale) { Scale = scale; }
    double GetPixelPerMM() const;
    int ExtraSpaceH = 0;
    int ExtraSpaceW = 0;
    int ScaledExtraSpaceH = 0;
    int ScaledExtraSpaceW = 0;
    int FooterHeight = 0;

    // ---- Appearance ----
    QColor BackColor = Qt::white;
    QColor Frame_CornerColor = Qt::red;
    QColor Frame_BorderColor = Qt::black;
    int Frame_Width = 8;
    QColor PageArea_Color = Qt::white;
    QColor LabelArea_Color = QColor(0xCC, 0xD7, 0xEA);
    bool PrintArea_CanSelect = false;
    bool AlwaysSelectPicture = false;
    bool NoDeselect = false;
    bool IsDrawPrintAreaMarkerEnabled = true;
    // The grid of the selected element's print area on collage pages (the lab's pb_allowgrid).
    bool PaintGrid = false;
    // Drawn on labels whose text does not fit, with its hint.
    QImage LabelArea_WarningPng;
    QString LabelArea_WarningHint;

    // ---- Popup menu sources (not owned) ----
    QMenu* PageArea_PopupMenu = nullptr;
    QMenu* PrintArea_PopupMenu = nullptr;
    QMenu* PictureArea_PopupMenu = nullptr;
    QMenu* PictureArea_PopupMenuCollage = nullptr;
    QMenu* LabelArea_PopupMenu = nullptr;
    QMenu* VectorArea_PopupMenu = nullptr;
    QMenu* BIO_PopupMenu = nullptr;
    QMenu* Common_PopupMenu = nullptr;
    QMenu* Common_PopupMenuCollage = nullptr;

    // ---- The owner ----
    // The editor the designer reports to and asks (not owned; none: the designer works alone).
    void SetOwner(IDesignerOwner* owner) { Owner = owner; }
    IDesignerOwner* GetOwner() const { return Owner; }
    // Reports of a change, a selection and a new current print area: silent while a page
    // command replaces the page (TQuietDesignerReports).
    void ReportChange(QObject* sender);
    void ReportSelect();
    void ReportPrintAreaSelect();
    // Makes the element areas: picture areas for picture frames unless the owner sets another;
    // where it makes none a plain graphic area stands in.
    TGraphicAreaFactory AreaFactory;
    TUndoBuffer* UndoBuffer = nullptr;

    // ---- Current print area ----
    TPrintArea* GetCurrentPrintArea() const { return CurrentPrintArea; }
    int GetSelectedPrintDefIndex() const { return CurrentPrintAreaIndex; }
    void SetCurrentPrintArea(TPrintArea* area);
    // 0 or 1 (others mean 0); nothing when the page has fewer print areas.
    void SetCurrentPrintAreaIndex(int index);

    // ---- Selection ----
    void SelectArea(IDesignerArea* area, bool toggle, int index = -1);
    void DeselectArea(IDesignerArea* area, bool updateFrame);
    void ClearSelection();
    bool IsSelected(const IDesignerArea* area) const;
    void SelectionChanged();
    IDesignerArea* GetSelectedArea() const;
    TGraphicArea* GetCurrentElement() const { return CurrentElement; }
    const std::vector<IDesignerArea*>& Selection() const { return Selected; }
    IDesignerArea* GetHoverArea() const { return HoverArea; }
    void SetHoverArea(IDesignerArea* area);
    void SelectFromInfoList(const TMultiElementInformationList& list);
    std::unique_ptr<TMultiElementInformationList> CreateSelectionInfoList() const;
    // Selects like a click and, with PaintGrid, shows the grid of the new element's print area
    // (collage pages) and hides the previous element's one: a click on an element that is not
    // selected yet, while the grid is on.
    void SelectAreaWithGrid(IDesignerArea* area);
    // The first picture area (else label area) of the current print area, alone.
    void SelectFirstElement();
    // The selected elements (caller owns the list, not the elements).
    std::vector<TGraphicDef*> GetSelectedDefs() const;
    bool IsSelectionOfOneClass() const;
    // Some selected element is fixed.
    bool IsSelectionLocked() const;
    void UpdateAllFrames();

    // ---- Queries for the owner's actions ----
    TPosAlign PictureArea_PosAlign = paOutside;
    bool CanMoveSelectedPhotoLeft() const;
    bool CanMoveSelectedPhotoRight() const;
    bool CanMoveSelectedPhotoUp() const;
    bool CanMoveSelectedPhotoDown() const;
    bool CanZoomSelectedPhotoIn() const;
    // On fit-inside pages: a selected photo does not cover its frame in both directions.
    bool CanZoomSelectedPhotoOut() const;
    bool AllSelectedCanMoveLeft() const;
    bool AllSelectedCanMoveRight() const;
    bool AllSelectedCanMoveUp() const;
    bool AllSelectedCanMoveDown() const;
    bool AllSelectedCanGrow() const;
    bool AllSelectedCanShrink() const;
    // The current element when it is an empty frame, else the first empty frame, else the
    // current element when it is a frame with a photo; none otherwise.
    TGraphicArea* GetPictureAreaToFill() const;
    TGraphicArea* GetFirstEmptyPictureArea() const;
    TGraphicArea* GetFirstPictureArea(bool preferCurrent) const;

    // ---- Snap lines ----
    // Set while elements are moved with snapping on.
    bool SnapLinesShown = false;
    // A moved element snaps only to the elements of its own print area (one side of a double
    // page), not to those of the whole page.
    bool SnapOnlyWithinOwnPrintDef = false;
    // The page's snap lines, dotted, over a print area's painter.
    void DrawSnapLines(QPainter& painter, TPrintDef* printDef) const;

    // The Ctrl key's state as the designer reads it (the window system's without a designer).
    static bool IsCtrlDown(const TProductDesigner* designer);
    // Bit 0 Shift, 2 Ctrl, 3 left, 4 right, 5 middle button; modifiers as IsCtrlDown reads them.
    static uint8_t GetShiftState(const TProductDesigner* designer);

    // ---- Editing context and undo ----
    std::unique_ptr<TProductDesignerEditingContext> CreateEditingContext() const;
    void SetEditingContext(TEditingContext* context);
    int GetContextPrintDefIndex() const;
    // After an undo or redo step: the remembered context's print area and elements again.
    void RestoreSelection();
    void SaveStateBefore();
    void FreeStateBefore();
    TPageDef* GetStateBefore() const { return StateBefore.get(); }

    // ---- Owner settings and gesture helpers ----
    // Labels get edit frames, may move on fixed pages and are removed, not emptied, by Delete.
    bool FreeEditing = false;
    // The owner's text for an empty frame or text frame, starting from the designer's own.
    QString EmptyText(IDesignerArea* area, const QString& own) const;
    // Yes (6) of the owner turns the photo files after a rotation ended on a multiple of 90
    // degrees; without an owner nobody is asked and nothing turns.
    bool AskAutoRotatePhotos() const;
    // Every selected element keeps a backup copy (the start of a move or resize).
    void SaveSelectionBackup();
    // Every selected element goes back to its saved position (a photo drag left the designer).
    void RestoreSelectedElements();

    // Every selected element remembers its bounds, photo and angle: the start of a gesture, and
    // what a single element's bounds command compares with at its end.
    void BeginSelectionChange();
    // Steps measured from the backups: every selected element may shorten the common step, so
    // the most restrictive one wins and the elements keep their distances.
    void MoveSelection(double& dx, double& dy);
    void ResizeSelection(double& dx, double& dy, TControlMouseState handle);
    void RotateSelection(double& angle);
    // Keyboard steps: the offset every selected element allows, then every centre moves by it.
    void MoveSelectionBy(double dx, double dy);
    // Grows or shrinks every selected element by dw x dh around its centre, as one undoable
    // step; nothing without a current element or on a fixed-layout page.
    void ResizeSelectionBy(double dw, double dh);
    // A running drag of the current element again with new modifiers (bit 1 Alt: no snapping).
    void RedoDragWithModifiers(uint8_t flags);
    // The end of a gesture on the selection: records it as one undoable command (the whole page
    // when several elements moved, one left its print area or moved across; else the current
    // element's bounds when they changed), then frees the gesture's state. An element that moved
    // across into print area targetPrintIndex makes that print area current afterwards.
    void EndAreaDrag(bool movedAcross = false, int targetPrintIndex = -1);
    // The graphic area under a point of the current print area (none without one).
    TGraphicArea* GetGraphicAreaAt(int x, int y) const;
    // The innermost widget of the class under a designer point, disabled ones included.
    template <class T>
    T* FindControlAt(const QPoint& pos) const
    {
        return dynamic_cast<T*>(FindWidgetAt(pos, [](QWidget* w) { return dynamic_cast<T*>(w) != nullptr; }));
    }
    QWidget* FindWidgetAt(const QPoint& pos, const std::function<bool(QWidget*)>& wanted) const;

    // ---- Elements left outside their print area ----
    // Walks the selection from its end and lists each element that no longer overlaps its print
    // area; asks the owner when any did.
    void CollectElementsOutsidePrintArea();
    void AddOutOfBoundsElement(TGraphicDef* element);
    void AskOutOfBounds();
    int OutOfBoundsCount() const { return OutOfBounds.Count(); }

    // ---- Refresh suspension ----
    void BeginRefreshSuspend() { ++RefreshSuspend; }
    void EndRefreshSuspend();
    bool GetDisableRefreshOfSomeUIElements() const { return RefreshSuspend != 0; }

    // ---- Automatic-arrangement preview ----
    // The print area's definition saved while a preview replaces it (owned once set).
    std::unique_ptr<TPrintDef> PrintDefCurrentlyHoldingOstrevoPreview;
    int PrintDefIndexCurrentlyHoldingOstrevoPreview = -1;
    // Layout proposals for the current print area; emptied when it changes.
    TPrintDefList QuillmarLayouts;
    bool QuillmarLayoutIsLeftSide = false;
    // The layout index of the print area the proposals were made for (-1 before any).
    int32_t CurrentLayoutIndex = -1;
    bool IsOstrevoPreviewActive() const { return PrintDefCurrentlyHoldingOstrevoPreview != nullptr; }
    bool RestoreOstrevoPreviewPrintDef();
    bool DiscardOstrevoPreview();
    // Restores and discards the preview; false when either failed or raised.
    bool EndOstrevoPreview();
    void ResetPreviewTransparency();
    // A layout for a left page dragged while the proposals are for a right one, or the reverse.
    bool IsLayoutForOtherSide(const TDragObject* source) const;

    // ---- Drag-out mode ----
    // 0 never, 1 (default) when a photo drag leaves the designer, 2 when the drag object reports
    // it left: the selected elements go back to their saved positions.
    int GetDragOutMode() const;

    // ---- Popup menus ----
    // Tells the owner, merges the area's menu and shows it at the global position.
    void ShowAreaPopupMenu(IDesignerArea* area, const QPoint& globalPos);
    // Where the last popup menu opened (screen pixels); set before the owner is told.
    QPoint GetPopupPoint() const { return PopupPoint; }

    // ---- Menus ----
    // Builds the area's own menu from the sources of its kind; all sources missing frees it.
    void MergePopupMenus(IDesignerArea* area);
    // The same on explicit sources (missing ones are skipped).
    static void MergeMenus(QMenu*& menu, const std::vector<QMenu*>& sources, QObject* owner);

    // ---- Files from other programs ----
    void SetAcceptedFileExtensions(const QString& commaText);
    QStringList GetAcceptedFileExtensions() const { return AcceptedExtensions; }
    bool GetAcceptIDataObject() const { return AcceptIDataObject; }
    void SetAcceptIDataObject(bool accept);

    // Called by the page area after it laid itself out.
    void SetLayoutResult(double scale, int scaledH, int scaledW);

    // Picture areas, keys and wheel
    // Colours a picture area hands the render engine: the frame outline (only while
    // ShowPictureBorder, the start-up setting pb_showpictureborder; otherwise a mask's own
    // border) and the empty frame's fill.
    QColor PictureArea_Color = Qt::white;
    QColor PictureArea_FrameColor = Qt::black;
    bool ShowPictureBorder = true;
    // Takes the designer's start-up settings (pb_showpictureborder); the owner calls it with the
    // program's settings before the first page is shown.
    void ApplySettings(const TSettingsList& settings);
    // A double click edits a picture or a text frame.
    bool PictureArea_CanEdit = true;
    bool LabelArea_CanEdit = true;
    bool PictureArea_CanSelect = true;
    // Shown in an empty frame; the owner may replace it.
    QString PictureArea_EmptyText;
    // Shown in an empty text frame ("Your title", "Your text"); the owner may replace it.
    QString LabelArea_EmptyText;
    // Photos may be dragged out of frames, and photos and decorations dropped onto them (a
    // photo dropped on another frame trades places with its photo); both on unless an owner
    // switches them off.
    bool PictureArea_AutoStartDrag = true;
    bool PictureArea_AutoDragDrop = true;
    // Cursor ids of the drag cursor table: over a frame, over its photo (open hand) and while
    // the photo is panned (closed hand).
    int PictureArea_Cursor = 0;
    int PictureArea_CursorImage = 25;
    int PictureArea_CursorImageMove = 26;
    TDesignerKeys& GetKeys();
    // Edit frames and dragging
    // The modifier keys held now (Alt included), asked of the window system at the moment of a
    // click rather than taken from the event, as the Ctrl toggle of the selection always did.
    virtual Qt::KeyboardModifiers QueryModifierKeys() const;
    // The designer's modifier keys; the window system's without a designer.
    static Qt::KeyboardModifiers ModifierKeysOf(const TProductDesigner* designer);
    // The window a drag shows the element's geometry in: the styled hint window.
    virtual std::unique_ptr<IDragHintWindow> CreateDragHintWindow() const;
    // An area takes another's place in the selection (an element that moved into the other
    // print area hands its place to its copy); nothing when `from` is not selected.
    void ReplaceInSelection(IDesignerArea* from, IDesignerArea* to);

protected:
    // Picture areas, keys and wheel
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void PaintContent(QPainter& painter) override;
    void OwnMousePress(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint PopupPoint;
    friend class TPrintArea;
    bool AnySelectedPhoto(const std::function<bool(TPhotoDef*)>& test) const;
    bool AllSelectedElements(const std::function<bool(TGraphicDef*)>& test) const;
    friend class TPageArea;

    void SortSelection();
    void HandleOtherPrintAreaAnswer();
    void HandleOutOfBoundsAnswer(intptr_t answer);
    void ForgetDeferredQuestions();
    // The picture area, else the print area, under a designer point.
    IDesignerArea* DropAreaAt(const QPoint& pos, QPoint& areaPos) const;
    bool HasAcceptedExtension(const QStringList& files) const;
    // Called by the areas before they free a child area.
    void AreaGoing(IDesignerArea* area);

    std::unique_ptr<TPageArea> PageArea;
    // The print areas' face (they are friends): selection frame, background, editing.
    QColor Frame_Color = Qt::black;
    QColor PrintArea_Color = Qt::white;
    bool PrintArea_CanEdit = false;
    QColor GridColor = Qt::lightGray;
    // The collage pages' extra popup sources (not owned; unset: none).
    QMenu* PrintArea_PopupMenuCollage = nullptr;
    QMenu* LabelArea_PopupMenuCollage = nullptr;
    double Scale = 0;
    // The grid step in pixels: fixed, nothing in the program's settings or styles names another.
    static constexpr int GridDistance = 10;
    std::vector<IDesignerArea*> Selected;
    TMultiElementInformationList SelectedInfos;
    TGraphicArea* CurrentElement = nullptr;
    IDesignerArea* HoverArea = nullptr;
    TPrintArea* CurrentPrintArea = nullptr;
    int CurrentPrintAreaIndex = -1;
    // Held by position, so an undo or a page change in between cannot leave them dangling.
    TMultiElementInformationList OutOfBounds;
    std::unique_ptr<TMultiElementInformation> OtherPrintAreaCandidate;
    std::unique_ptr<TProductDesignerEditingContext> RememberedContext;
    std::unique_ptr<TPageDef> StateBefore;
    QStringList AcceptedExtensions;
    bool AcceptIDataObject = false;
    int RefreshSuspend = 0;
    IDesignerOwner* Owner = nullptr;
    int QuietReports = 0;
    friend class TQuietDesignerReports;
    // Picture areas, keys and wheel
    std::unique_ptr<TDesignerKeys> Keys;
};

// The designer's change, selection and print-area reports stay silent while one lives (a page
// command replaces the page), and come back also when the command fails.
class TQuietDesignerReports {
public:
    explicit TQuietDesignerReports(TProductDesigner& designer) : Designer(designer) { ++Designer.QuietReports; }
    ~TQuietDesignerReports() { --Designer.QuietReports; }
    TQuietDesignerReports(const TQuietDesignerReports&) = delete;
    TQuietDesignerReports& operator=(const TQuietDesignerReports&) = delete;

private:
    TProductDesigner& Designer;
};

// The scroll box the designer sits in: it never scrolls to the designer by itself (the owner's
// zoom controller places the view), only to other controls.
class TProductDesignerScrollbox : public QScrollArea {
public:
    explicit TProductDesignerScrollbox(QWidget* parent = nullptr);
    // Scrolls a control into view; nothing for none or for a designer.
    void AutoScrollInView(QWidget* control);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace woc
