#pragma once
// The image grid: the thumbnail grid on which every picture page shows pictures. Our own widget
// on the pure layout core (browser/grid/grid_layout.h), not a list view: it holds one cell per
// picture, paints the visible cells through a back buffer, keeps a notifying selection and
// answers hit tests and zoom. Pictures may be grouped under header bands by an attached grouping
// engine that also offers IImageViewGrouping.
//
// Main thread. No exception leaves an event handler: each reports and goes on.

#include "app/core/app_services.h"
#include "app/core/picture_views.h"
#include "browser/grid/graph_scroll_bar.h"
#include "browser/grid/grid_layout.h"
#include "browser/grid/image_info.h"
#include "foundation/ui/drag_object.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/bitmap_cache.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QScrollBar;
class QTimer;

namespace woc {

class IImageSourceListener;
class TAbstractImageList;
class TImageServer;
class TImageSource;

// What the grid needs of a grouping engine beyond IGroupImagesEngine; the thumbnail grouping
// engine implements both.
class IImageViewGrouping {
public:
    virtual ~IImageViewGrouping() = default;
    // Grouping is on while this holds and there is at least one group.
    virtual bool GroupingActive() const = 0;
    virtual int GroupCount() const = 0;
    virtual TGroup* GetGroup(int index) const = 0;
    // The height of every header band.
    virtual int HeaderHeight() const = 0;
    // Draws the header of the group into the rectangle (client coordinates).
    virtual void DrawHeader(QPainter& painter, int group, const QRect& rect) = 0;
    // Removes every group's header control (made again when next drawn).
    virtual void RemoveHeaderControls() = 0;
    // A header was clicked (after the view changed its selection); y relative to the header.
    virtual void GroupClicked(Qt::MouseButton /*button*/, Qt::KeyboardModifiers /*shift*/, int /*group*/,
                              int /*y*/, int /*x*/)
    {
    }
};

// The cell states DrawCell is given.
enum TImageCellState : uint32_t {
    icsSelected = 1,
    icsFocused = 2,
};

class TImageView : public QWidget,
                   public IImageViewEx,
                   public IImageViewSelection,
                   public IDragSource,
                   private ILayoutContent,
                   private IPreloadRequester,
                   private IGraphScrollBarHost {
    Q_OBJECT

public:
    // The size a picture is preloaded at without high-quality thumbnails: any size up to the
    // thumbnail cache's edge asks for its thumbnail.
    static constexpr int kThumbnailPreloadSize = 10;

    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    // ---- overridable steps
    virtual void DrawCell(int column, int row, uint32_t state, const QRect& cellRect);
    virtual bool CanFocusCell(int column, int row);
    virtual void SelectGroup(Qt::MouseButton button, Qt::KeyboardModifiers shift, int group, int y, int x);
    virtual void DrawImage(TImageInfo* cell, const QRect& thumbnailBox);
    virtual void FillImageTexts(TImageInfo* cell);
    virtual void BuildImageHint(TImageInfo* cell);
    virtual void StartImageDrag();
    virtual void InvalidateCell(TImageInfo* cell);
    // Replaces the content; with ownsImages the view takes the items out of the list.
    virtual void SetImages(TAbstractImageList& images, bool ownsImages);
    // Appends cells for the items (not owned).
    virtual void AddImages(const TAbstractImageList& images);
    virtual void RemoveImages(const TAbstractImageList& images);
    virtual void ImagesChanged(const TAbstractImageList& images);
    virtual void SourceCleared(TImageSource* source);

    // ---- layout and appearance
    int CellWidth() const { return Layout.CellWidth; }
    int CellHeight() const { return Layout.CellHeight; }
    void SetImageSize(int pixels);
    void SetCellHeight(int pixels);
    double Zoom() const { return Layout.Zoom(); }
    void SetZoom(double zoom);
    int ImageSpacingX() const { return Layout.ImageSpacingX; }
    int ImageSpacingY() const { return Layout.ImageSpacingY; }
    void SetImageSpacingX(int pixels);
    void SetImageSpacingY(int pixels);
    uint8_t Arrangement() const { return Layout.Arrangement(); }
    void SetArrangement(uint8_t arrangement);
    int ColumnCount() const { return Layout.ColumnCount(); }
    void SetColumnCount(int count);
    bool UseFixedCellSize() const { return Layout.UseFixedCellSize; }
    void SetUseFixedCellSize(bool use) { Layout.UseFixedCellSize = use; }
    void SetFixedCellWidth(int pixels) { Layout.FixedCellWidth = pixels; }
    void SetFixedCellHeight(int pixels) { Layout.FixedCellHeight = pixels; }
    uint8_t BorderStyle() const { return BorderStyleValue; }
    void SetBorderStyle(uint8_t style);
    void SetShowCaptions(bool show) override;
    bool ShowCaptions() const { return ShowCaptionsValue; }
    void SetFocusFrameColor(TColor color);
    void SetFocusFrameWidth(int width);
    void SetFocusFramePenStyle(Qt::PenStyle style);
    void SetSelectionFrameColor(TColor color);
    void SetSelectionFrameWidth(int width);
    void SetFrameEnabled(bool enabled);
    void SetFrameColor(TColor color);
    void SetFrameWidth(int width);
    void SetShadowEnabled(bool enabled);
    void SetShadowColor(TColor color);
    float ShadowBlur() const { return ShadowBlurValue; }
    void SetShadowBlur(float blur); // clamped to 0..6
    void SetShadowOffsetX(float offset);
    void SetShadowOffsetY(float offset);
    void SetColor(TColor color);
    TColor Color() const { return ColorValue; }

    // Assigned directly by the hosting pages (colours stay BGR until drawn).
    TColor SelectionRectFillColor = 255;
    uint8_t SelectionRectFillAlpha = 80;
    TColor SelectionRectBorderColor = 255;
    uint8_t SelectionRectBorderAlpha = 240;
    bool FixedCellShowWhole = false;
    bool HighQualityThumbnails = false;
    // The size every added picture is preloaded at, whatever its own size; 0 when it depends on
    // the picture (high-quality thumbnails preload the picture's own size).
    int UniformPreloadSize() const { return HighQualityThumbnails ? 0 : kThumbnailPreloadSize; }
    bool MultiSelect = true;
    bool AutoSelectAll = false;
    bool RestoreSelection = false;
    bool MayDeleteImages = false;
    bool DragReorder = false;
    bool UseScrollBars = true;

    // ---- queries
    int GetImageCount() const override { return Cells.Count(); }
    int GetSelectedCount() const override { return Selection.Count(); }
    TAbstractImage* GetImage(int index) const;
    TImageInfo* GetCellAt(int row, int column) const;
    void MouseToCell(int x, int y, int& column, int& row) const;
    bool IsOffPicture(int x, int y) const;
    bool IsOnPicture(int x, int y, int column, int row) const;
    bool HitGroupHeader(int x, int y, int row, int& group) const;
    int GetContentWidth() const { return Layout.GetContentWidth(); }
    int GetContentHeight() const { return Layout.GetContentHeight(); }
    int GetColWidth() const { return Layout.GetColWidth(); }
    int GetRowHeight(int row) const { return Layout.GetRowHeight(row); }
    QPoint ClientToContent(int x, int y) const { return Layout.ClientToContent(x, y); }
    int HorzOffset() const { return Layout.HorzOffset; }
    int VertOffset() const { return Layout.VertOffset; }
    // Wanted scroll bars as the arrangement and client size decide (painted by the scroll
    // bar unit).
    bool HorzScrollBarWanted() const { return HorzBarWanted; }
    bool VertScrollBarWanted() const { return VertBarWanted; }

    // ---- layout steps
    void ArrangeCells();
    void UpdateCounts();
    void RecomputeRowHeights();
    void Relayout();

    // ---- selection
    TImageInfoSelectedList& GetSelection() { return Selection; }
    // The cells themselves, for a grouping engine that sorts them in place.
    TImageInfoList& CellList() { return Cells; }
    int IndexOfCell(const TImageInfo* cell) const { return Cells.IndexOf(cell); }
    void SelectImage(int index, bool add);
    void ClearSelection();
    QString FirstSelectedFileImage() const override;

    // ---- grouping
    void SetGroupEngine(IGroupImagesEngine* engine);
    IGroupImagesEngine* GroupingEngine() override { return GroupEngine; }

    // ---- the application's view interface
    IImageRotationBar* RotationBar() override { return nullptr; }
    int Tag() const override { return TagValue; }
    void SetTag(int tag) { TagValue = tag; }
    void SetIncludeSubfolders(bool include) override { IncludeSubfolders = include; }
    void SetRememberSelection(bool remember) override;

    // ---- events
    std::function<void(TImageView*)> OnSelectionChanged;
    std::function<void(TImageView*)> OnViewScale;
    std::function<void(TImageView*, TImageInfo*)> OnGetImageHint;
    std::function<void(TImageView*, TImageInfo*)> OnGetImageTexts;

    // The last back buffer (for tests and the snapshot).
    const QImage& BackBuffer() const { return Buffer; }

    // Selection and input
    // The class library's drag modes: automatic keeps a multi-selection on a press so it can be
    // dragged, and starts the drag of the selected pictures when the pointer moves.
    enum TDragMode : uint8_t { dmManual, dmAutomatic };
    TDragMode DragMode = dmManual;
    bool ShowHint = true;
    // Clear, then every cell in list order (one announcement).
    void SelectAll();
    // Adds the cell, or with toggle removes a selected one. During a rubber band only a cell
    // whose picture box meets the band is added.
    void SelectCell(int column, int row, bool toggle);
    // Every cell from the anchor to the coordinate in list order (x column, y row); a column
    // without a cell stands for the last cell of its row.
    void SelectRange(const QPoint& anchor, const QPoint& coordinate);
    // Exactly the cells whose picture boxes meet the band.
    void SelectInBand();
    void SetMultiSelect(bool multi);
    bool GetRememberSelection() const { return RememberSelection; }
    // With RememberSelection: an empty selection gets back the pictures selected at the last
    // press, else the first picture.
    void EnsureSelection();
    void ForgetMouseDownNames(bool clearSelection);
    const TImageInfoSelectedList& GetSelectionInGridOrder();
    // Makes the cell current (limited to the grid; a column without a cell stands for the last
    // cell of its row); with scroll set it is scrolled into view, and with select also made the
    // only selected cell.
    void MoveCurrent(int column, int row, bool select, bool scroll);
    void UpdateCellHint(int column, int row);
    void UpdateGroupHint(int group);
    void ScrollRowIntoView(int row);
    void ScrollColIntoView(int column);
    void ScrollPointIntoView(const QPoint& contentPoint);
    // (column, row); (-1, -1) when there is none.
    QPoint CurrentCell() const { return {CurrentColumn, CurrentRow}; }
    QPoint AnchorCell() const { return {AnchorColumn, AnchorRow}; }
    // 0 idle, 1 keyboard range (Shift held), 2 rubber band.
    int MouseState() const { return MouseStateValue; }
    // The rubber band in content coordinates; null when there is none.
    QRect BandRect() const;
    bool IsDragStarted() const { return DragStarted; }
    // The drag of the selected pictures ended (target nullptr: cancelled or refused).
    void EndDrag(QWidget* target, const QPoint& pos) override;

    std::function<void(TImageView*, TImageInfo*)> OnImageDblClick;
    std::function<void(TImageView*)> OnDblClick;
    std::function<void(TImageView*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(TImageView*, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(TImageView*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    // May set the key to 0 to keep the view from handling it.
    std::function<void(TImageView*, int& key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(TImageView*, int key, Qt::KeyboardModifiers)> OnKeyUp;

    // Content and order
    // One entry of the move log: the picture that moved and where from and to.
    struct TImageMove {
        TAbstractImage* Image = nullptr;
        int32_t OldIndex = 0;
        int32_t NewIndex = 0;
    };
    using TMoveLog = std::vector<TImageMove>;

    // A cell for the picture at the index (-1 appends); none for a picture without a size.
    void AddCell(TAbstractImage* image, int index);
    void AddCell(std::unique_ptr<TAbstractImage> image, int index);
    // Appends cells; with ownsImages the view takes the items it shows out of the list.
    void AddImageList(TAbstractImageList& images, bool ownsImages);
    // The whole layout again, current cell at the start, sorted, redrawn.
    void ContentChanged();
    // The Delete key: asks OnBeforeDelete, removes the selected cells, tells OnAfterDelete.
    void DeleteSelected();
    // Moves the selected cells into the holding list and selects the picture now at the highest
    // removed index (for one removed picture, the one that followed it).
    void RemoveSelectedCells();
    void RefreshImageSizes();
    // 0 none, 1 file date, 2 file path (locale order); sorts at once.
    void SetSortOrder(int key, bool descending);
    int SortKey() const { return SortKeyValue; }
    bool SortDescending() const { return SortDescendingValue; }
    void Sort();
    // Moves each selected picture `count` places towards the end (the start), held at the last
    // (first) place, unless a selected picture is at the place it would go; the move log's
    // length.
    int MoveSelectedDown(int count);
    int MoveSelectedUp(int count);
    void MoveSelectedToPoint(int x, int y);
    // The selected pictures, in list order, just before the picture at the index.
    void MoveSelectedTo(int index);
    void SetDropTargetAt(int x, int y);
    TImageInfo* GetDropTarget() const { return DropMarkerCell; }
    void SetDragReorder(bool reorder) { DragReorder = reorder; }
    void BeginMoveLog() { MoveLogEntries.clear(); }
    void LogMove(TImageInfo* cell, int oldIndex, int newIndex);
    int FireImagesReordered();
    const TMoveLog& MoveLog() const { return MoveLogEntries; }
    // The index of the first file picture with exactly that path (-1), and its cell.
    int FindFile(const QString& path, TImageInfo** cell = nullptr) const;
    int IndexOfFile(const QString& text, bool nameOnly) const;
    // All paths in list order, or the selected ones in grid order; non-file pictures skipped.
    QStringList GetFileNames(bool all) override;
    // Clones of all pictures in list order, or of the selected ones in selection order.
    std::unique_ptr<TAbstractImageList> GetImageList(bool all) const;
    void GroupsChanged();
    // Forwards an image source's notices to this view; made on first use.
    std::shared_ptr<IImageSourceListener> GetSourceListener();

    std::function<void(TAbstractImage& image, bool& accept)> OnFilterImage;
    std::function<void(TImageView*, bool& allow)> OnBeforeDelete;
    std::function<void(TImageView*)> OnAfterDelete;
    std::function<void(TImageView*, const TMoveLog& log, int lastIndex)> OnImagesReordered;

    // Painting and thumbnails
    // Cells are painted into the back buffer, which is copied to the window; the selection and
    // focus frames, the rubber band and the drop marker are drawn over it on the window. A
    // snapshot of the last freshly drawn buffer lets repaints that change no geometry copy the
    // delivered pictures instead of fetching them again. Thumbnails are asked for with the
    // cell's id (its tag) and the preload thread answers with it: a cell is found by its id in
    // the view, never through an address, so notices for replaced or removed cells fall through.
    void DrawCells();
    // The busy mark: a small hourglass badge in the middle of the picture box.
    void DrawBusyMark(QPainter& painter, const QRect& box) const;
    // Builds or reuses the blurred shadow template (forced: blurs again whatever the cache holds).
    void BuildShadow(bool force = false);
    // The last blurred shadow template; templates of a width near it are stretched from it.
    const QImage& BlurredShadow() const { return ShadowCache; }
    // Copies the back buffer into the snapshot and blocks painting / allows painting again.
    void Freeze();
    void Unfreeze();
    bool IsFrozen() const { return Frozen; }
    // The next repaint fetches every picture afresh.
    void InvalidateSnapshot() { SnapshotValid = false; }
    // Offsets or zoom differ from the last paint's, or everything is to be redrawn.
    bool ViewChanged() const;
    // Replaces fast-quality pictures by smooth ones (run once the event queue is idle).
    void AppIdle();
    bool FastQuality() const { return FastQualityFlag; }
    // Overlays: the rubber band in content coordinates (set here it wins over the one the mouse
    // drags), and the cell a drop would go before.
    std::optional<QRect> RubberBandOverlay;
    TImageInfo* DropMarkerCell = nullptr;
    // After each picture (also when none could be drawn), with the back buffer's painter.
    std::function<void(TImageView*, TImageInfo*, QPainter&)> OnImagePaint;
    // At the end of each paint that drew cells.
    std::function<void(TImageView*)> OnPaint;
    // The application's used-picture marks: on, the view joins the file-usage registry (and is
    // repainted afresh when usages change), draws the application's mark on each file picture
    // before OnImagePaint and shows the application's hint text for file pictures. Off by
    // default; the destructor leaves the registry.
    void SetFileUsageMarks(bool on);
    bool FileUsageMarks() const { return FileUsageMarksOn; }
    // The hint shown for the cell (its hint, with the application's additions for a file
    // picture while usage marks are on).
    QString ShownHint(const TImageInfo* cell) const;
    // The thumbnail question (message 9260) and notice (9261), by cell id and tag. A near-only
    // question (a preview that decodes the picture) is answered yes for a cell within a screen
    // of the shown part of the grid, in any direction.
    bool WMICQueryImageNeed(intptr_t cellId, int32_t tag, bool visibleOnly, bool nearOnly = false) const;
    void WMICImagePainted(intptr_t cellId, int32_t tag);

    // Scrolling
    // The two bars (kind 0 and 1); they drive the two platform scroll bars of the view.
    TGraphScrollBar& HorzScrollBar() { return *HorzBar; }
    TGraphScrollBar& VertScrollBar() { return *VertBar; }
    // Scroll the content by pixels (held inside the content).
    void ScrollVertBy(int delta);
    void ScrollHorzBy(int delta);
    // Sets both offsets (held inside the content plus the last gap).
    void ScrollTo(int horz, int vert);
    // For drag-over handlers: scrolls a line or a page near the top or bottom edge (client y).
    void AutoScrollForDrag(int x, int y);
    // Ranges, then UpdateScrollBars, positions kept where the range allows.
    void RefreshScrollBars();
    void UpdateScrollBars();
    // Bars visible as the scroll-bar switch says, then a full redraw.
    void ResetScrollBars();

protected:
    // A cell being worked on (rotated, rewritten) gets the busy mark over its picture.
    virtual bool IsCellBusy(const TImageInfo* /*cell*/) const { return false; }

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // Selection and input
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    // ILayoutContent over the cells and the engine's groups.
    int CellCount() const override { return Cells.Count(); }
    bool CellPictureSize(int index, int& width, int& height) const override;
    int GroupCount() const override;
    int GroupSize(int group) const override;
    int HeaderHeight() const override;

    void FullRedraw();
    // Stores a changed appearance value and redraws everything.
    template <class T>
    void StoreAndRedraw(T& field, T value);
    void SyncClientSize();
    void SelectionChanged();
    void DrawCaption(TImageInfo* cell, const QRect& cellRect);

    // Selection and input
    // A change bracket of the selection for its scope: the burst announces itself once.
    class TSelectionBracket {
    public:
        explicit TSelectionBracket(TImageView& view) : View(view) { View.Selection.BeginUpdate(); }
        ~TSelectionBracket();
        TSelectionBracket(const TSelectionBracket&) = delete;
        TSelectionBracket& operator=(const TSelectionBracket&) = delete;

    private:
        TImageView& View;
    };
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The press in automatic drag mode on a picture; true when it took the press.
    bool AutomaticDragPress(Qt::KeyboardModifiers shift, int x, int y);
    void KeyDown(int key, Qt::KeyboardModifiers shift);
    // The cell under a client point when the point is on its picture, else nullptr.
    TImageInfo* PictureCellAt(int x, int y, int* column = nullptr, int* row = nullptr) const;
    // The last column of the row that holds a cell; -1 for none.
    int LastColumnOfRow(int row) const;
    // First and last rows that show whole; the last at least the first.
    void FullyVisibleRows(int& first, int& last) const;
    // The cell's picture box in content coordinates (the band's row tops when they are known).
    std::optional<QRect> ContentPictureBox(int row, int column) const;
    void InvalidateCurrent() { update(); }
    int AnchorColumn = 0;
    int AnchorRow = 0;
    int MouseStateValue = 0;
    bool ButtonDown = false;
    QPoint PressPoint;   // client
    QPoint BandOrigin;   // content
    QPoint BandPoint;    // content
    TCellEdges Band;     // content; meaningful while BandShown
    bool BandShown = false;
    std::vector<int> BandRowTops; // tops of the band's rows from BandFirstRow, while it selects
    int BandFirstRow = 0;
    bool DragStarted = false;
    bool GridOrderStale = true;
    QStringList MouseDownNames;

    // Content and order
    void AddCellOwned(TAbstractImage* image, std::unique_ptr<TAbstractImage> owned, int index);
    // Drops the cell from the selection, the side lists, its group and the drop target.
    void ForgetCell(TImageInfo* cell);
    // Empties every group's item list (their cells are about to go).
    void ForgetGroupedCells();
    void MoveCell(int from, int to);
    void AppendCells(const TAbstractImageList& images);
    TImageInfoList Holding;
    bool ContentFrozen = false; // SetImages runs: a nested replacement is refused
    int SortKeyValue = 0;
    bool SortDescendingValue = false;
    TMoveLog MoveLogEntries;
    std::shared_ptr<IImageSourceListener> SourceListener;

    // Painting and thumbnails
    bool IsPreloadWanted(intptr_t requesterParam, const TPreloadQuery& query) override;
    void PreloadReady(intptr_t requesterParam, int32_t requesterTag) override;
    // The cell with the id: the visible list first, then every cell; nullptr when none.
    TImageInfo* FindCellById(intptr_t cellId, bool visibleOnly) const;
    // Drawn by the last paint, or where a full paint at the present offsets would draw it.
    bool CellOnScreen(const TImageInfo* cell) const;
    // The cell lies in the rows and columns that meet the area (client coordinates).
    bool CellMeets(const TImageInfo* cell, const QRect& area) const;
    QImage FetchBitmap(TImageInfo* cell, int size);
    void DrawShadow(const QRect& pictureBox, const QRect& thumbnailBox, const QRect& cellRect);
    void DrawFrame(const QRect& pictureBox);
    void DrawOverlays(QPainter& painter);
    void EnsureShadowTemplate();
    void CreateIdleTimer();

    QImage SnapshotImage;
    QImage SpareBuffer; // the snapshot before the last, drawn into again when no one shares it
    bool SnapshotValid = false;
    bool FileUsageMarksOn = false;
    bool Frozen = false;
    bool Painting = false;
    bool Purging = false;
    bool FastQualityFlag = false;
    int LastHorzOffset = -1;
    int LastVertOffset = -1;
    double LastZoom = 0;
    QRegion PaintRegion;             // the region of the paint under way
    bool PaintCoversClient = true;   // the paint under way redraws every cell
    TImageInfo* PrefetchedCell = nullptr;
    QImage PrefetchedBitmap;
    QImage ShadowTemplate;
    QImage ShadowWork;
    QImage ShadowCache;
    // What the template was built with: a change rebuilds it, a new colour or blur forced.
    struct TShadowKey {
        int Width = -1;
        int Height = -1;
        float Blur = -1;
        TColor Color = 0;
        TColor Background = 0;
        bool operator==(const TShadowKey&) const = default;
    };
    TShadowKey ShadowBuiltFor;
    QTimer* IdleTimer = nullptr;
    // Thumbnails arriving one after another repaint at most once a frame: a full repaint per
    // picture would keep the preload threads waiting on the main thread.
    void RepaintForNotice();
    QElapsedTimer LastPaintClock;
    QTimer* NoticeRepaintTimer = nullptr;
    // The bitmaps of the cells drawn in the last paint, scaled to their boxes in the window's
    // format: scrolling then blits instead of converting and stretching every picture again.
    struct TScaledBitmap {
        qint64 SourceKey = 0;
        QSize Size;
        bool Smooth = false;
        QImage Image;
    };
    std::unordered_map<uint32_t, TScaledBitmap> ScaledBitmaps;
    // Every cell by its id, built again when cells joined or left the list since: a notice for
    // one of thousands of preloaded pictures is not a walk through all cells.
    mutable std::unordered_map<uint32_t, TImageInfo*> CellsById;
    mutable uint64_t CellsByIdMembership = ~uint64_t(0);
    const QImage& ScaledBitmap(const TImageInfo* cell, const QImage& bitmap, const QSize& size, bool smooth);
    void PruneScaledBitmaps();
    // What the screen shows of the image server's pictures, told to their server after a paint
    // that drew the whole client (TImageServer::SetScreenDemand), so that its caches hold this
    // screen and no more; forgotten there when the view is hidden or goes.
    void NoteScreenPicture(const TAbstractImage* image, int requestedSize);
    void ReportScreenDemand();
    void ForgetScreenDemand();
    std::vector<int32_t> ScreenSizes;     // the paint in progress
    TImageServer* PaintServer = nullptr;  // the server of its pictures
    TImageServer* DemandServer = nullptr; // the server told last

    // Scrolling
    int ScrollContentSize(TGraphScrollBar::TKind kind) const override;
    int ScrollClientSize(TGraphScrollBar::TKind kind) const override;
    void ScrollContentBy(TGraphScrollBar::TKind kind, int delta) override;
    void ScrollRepaintNow() override;
    int ScrollBarExtent(TGraphScrollBar::TKind kind) const override;
    bool ScrollBarShown(TGraphScrollBar::TKind kind) const override;
    void ScrollBarsChanged() override { UpdateScrollBars(); }
    QScrollBar* ScrollBarWidget(TGraphScrollBar::TKind kind) const override;
    void CreateScrollBars();
    void PlaceScrollBars();
    // A scroll action of a platform bar (QAbstractSlider::SliderAction).
    void ScrollBarAction(TGraphScrollBar::TKind kind, int action);
    // WM_SIZE: counts, row heights, bars and positions for the new client size.
    void ClientResized();
    void SetFastQuality();

    std::unique_ptr<TGraphScrollBar> HorzBar;
    std::unique_ptr<TGraphScrollBar> VertBar;
    QScrollBar* HorzBarWidget = nullptr;
    QScrollBar* VertBarWidget = nullptr;
    bool UpdatingScrollBars = false;

    TImageGridLayout Layout;
    TImageInfoList Cells;
    TImageInfoSelectedList Selection{true};
    TImageInfoSelectedList DrawnCells{false};
    TImageInfoSelectedList GridOrderSelection{false};
    IGroupImagesEngine* GroupEngine = nullptr;
    IImageViewGrouping* GroupLayout = nullptr;

    QImage Buffer;
    QPainter* BufferPainter = nullptr; // set while the back buffer is drawn
    bool FullRedrawPending = true;
    bool HorzBarWanted = false;
    bool VertBarWanted = false;
    uint32_t TagCounter = 0;
    uint32_t Generation = 1;
    int CurrentColumn = 0;
    int CurrentRow = 0;
    int TagValue = 0;
    bool IncludeSubfolders = false;
    bool RememberSelection = false;

    uint8_t BorderStyleValue = 1;
    bool ShowCaptionsValue = false;
    TColor FocusFrameColor = 0xFF0000; // blue
    int FocusFrameWidth = 1;
    Qt::PenStyle FocusFramePenStyle = Qt::SolidLine;
    TColor SelectionFrameColor = 0;
    int SelectionFrameWidth = 0;
    bool FrameEnabled = false;
    TColor FrameColor = 0;
    int FrameWidth = 0;
    bool ShadowEnabled = false;
    TColor ShadowColor = 0;
    float ShadowBlurValue = 0;
    float ShadowOffsetX = 0;
    float ShadowOffsetY = 0;
    TColor ColorValue = 0xFFFFFF;
};

// Painting and thumbnails
// Raised by GaussianBlur for a bitmap that is not 24-bit RGB; its message is "Error".
class EGaussianBlur : public EWOCException {
public:
    EGaussianBlur();
};

// Blurs a 24-bit RGB bitmap in place with a Gaussian of the radius (standard deviation): the
// kernel of 201 weights is cut where both tails together stay below 1/510 (half a grey level),
// rows then columns, edge pixels repeated beyond the ends, each channel truncated to 0..255.
void GaussianBlur(QImage& bitmap, double radius);

} // namespace woc
