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
#include "browser/grid/grid_layout.h"
#include "browser/grid/image_info.h"
#include "imaging/files/image_utils.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

namespace woc {

class TAbstractImageList;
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
};

// The cell states DrawCell is given.
enum TImageCellState : uint32_t {
    icsSelected = 1,
    icsFocused = 2,
};

class TImageView : public QWidget,
                   public IImageViewEx,
                   public IImageViewSelection,
                   private ILayoutContent {
    Q_OBJECT

public:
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
    // Scrolls to the content offsets (held inside the content).
    void ScrollTo(int horz, int vert);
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
    void SetRememberSelection(bool remember) override { RememberSelection = remember; }

    // ---- events
    std::function<void(TImageView*)> OnSelectionChanged;
    std::function<void(TImageView*)> OnViewScale;
    std::function<void(TImageView*, TImageInfo*)> OnGetImageHint;
    std::function<void(TImageView*, TImageInfo*)> OnGetImageTexts;

    // The last back buffer (for tests and the snapshot).
    const QImage& BackBuffer() const { return Buffer; }

protected:
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // ILayoutContent over the cells and the engine's groups.
    int CellCount() const override { return Cells.Count(); }
    bool CellPictureSize(int index, int& width, int& height) const override;
    int GroupCount() const override;
    int GroupSize(int group) const override;
    int HeaderHeight() const override;

    void AddCell(TAbstractImage* image, std::unique_ptr<TAbstractImage> owned);
    void FullRedraw();
    // Stores a changed appearance value and redraws everything.
    template <class T>
    void StoreAndRedraw(T& field, T value);
    void SyncClientSize();
    void SelectionChanged();
    void RenderBuffer();
    void DrawCaption(TImageInfo* cell, const QRect& cellRect);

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

} // namespace woc
