#pragma once
// The page strip of the photo book editor: a read-only list of pages, print areas or layouts in
// one row or one column, each shown as a thumbnail that its own worker thread renders in the
// background, one area at a time. Photo files dropped from other programs become a photo drag
// for the view's owner to take.
//
// Threads: the job list and the items are touched in the main thread only. The worker takes its
// next job through a synchronised call (which copies the area, so the drawing never reads the
// model the user edits) and hands the finished thumbnail back by a queued call, never a blocking
// one: the view's destructor waits for the worker while serving queued calls. The worker's link
// to the view is guarded by its lock; Detach and the destructor cut it first.

#include "editor/photobook/layout_renderer.h"
#include "foundation/ui/drag_object.h"
#include "imaging/server/custom_list_view_ex.h"
#include "imaging/server/photo_file_data.h"
#include "imaging/server/thumb_view.h"
#include "model/render/render_engine.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TAreaDef;
class TAreaThumbView;

using TAreaDefList = std::vector<TAreaDef*>;

namespace layout_view {

class TThumbGen;

// Where item `index` of `count` sits: iaLeft one column, iaTop one row (right to left when
// rightToLeft). `viewSize` is the view's client size (for centring and right to left).
QPoint ThumbPosition(TIconArrangement arrangement, int index, int count, QSize thumb, int hSpacing, int vSpacing,
                     bool centered, bool rightToLeft, QSize viewSize);

} // namespace layout_view

class TAreaThumbView : public TCustomListViewEx, public IDragTarget, public IDragSource {
    Q_OBJECT
public:
    using TGetAreaCaptionEvent = std::function<void(TAreaThumbView* view, int index, QString& caption)>;
    using TGetIconEvent = std::function<void(TAreaThumbView* view, TAreaDef* page, QImage& picture)>;
    // The program's own drags (pages, photos out of its views) over item `itemIndex` (-1: none
    // under the pointer); `accept` starts false. A drag leaving the view comes with -1 and
    // TDragState::Leave. Photo files dropped from other programs (those of FormatSet the image
    // utilities read) come as a photo drag without a source control.
    using TObjectDragOver =
        std::function<void(TAreaThumbView* view, TDragObject* source, int itemIndex, TDragState state, bool& accept)>;
    using TObjectDragDrop = std::function<void(TAreaThumbView* view, TDragObject* source, int itemIndex)>;

    // The renderer draws every thumbnail (the render engine's without one).
    explicit TAreaThumbView(QWidget* parent = nullptr, std::unique_ptr<ILayoutRenderer> renderer = nullptr);
    // Stops and waits for the worker.
    ~TAreaThumbView() override;

    // The items (not owned). Setting another list drops the old jobs and reloads everything;
    // setting the same list does nothing.
    void SetAreaDefs(const TAreaDefList* list);
    const TAreaDefList* GetAreaDefs() const { return AreaDefs; }
    // Brings the items in line with the list; with clear all are dropped and rendered afresh.
    void Rebuild(bool clear);
    // Queues the area at the index again (at the front when urgent); nothing for the selected
    // item.
    void RefreshItem(int index, bool urgent);
    int GetSelectedIndex() const;
    void SetSelectedIndex(int index);
    // Before the owner goes: the worker forgets the view and ends; the list becomes none.
    void Detach();
    // Removes every item and fires the change callback.
    void ClearItems();

    // Sizes, spacing and looks (each rebuilds or reloads as needed).
    void SetThumbWidth(int value) override;
    void SetThumbHeight(int value) override;
    void SetThumbHSpacing(int value);
    void SetThumbVSpacing(int value);
    void SetThumbOffset(QPoint value);
    void SetArrangement(TIconArrangement value);
    void SetCentered(bool value);
    void SetThumbBorderColor(TColor value);
    void SetBackBmp(const QImage& picture);
    void SetRenderInfo(const TRenderInfo& info);
    void SetOptimizeThumbInBorder(bool value);
    void SetMarkerIndex(int index);
    int GetThumbHSpacing() const { return ThumbHSpacing; }
    int GetThumbVSpacing() const { return ThumbVSpacing; }
    TIconArrangement GetArrangement() const { return Arrangement; }
    int GetMarkerIndex() const { return MarkerIndex; }
    const TRenderInfo& GetRenderInfo() const { return RenderInfo; }

    // The skin's "area_thumb_view" style (its font); a changed name applies it, and so does the
    // design's reload.
    const QByteArray& Style() const { return StyleName; }
    void SetStyle(const QByteArray& name);
    void ApplyStyle();

    // Comma-separated extensions of the files a drop may bring ("jpg,png").
    void SetFormatSet(const QString& value);
    const QString& GetFormatSet() const { return FormatSet; }
    // The dropped names that exist, have a listed extension and can be read, as a photo drag.
    std::shared_ptr<TPhotoFileDataObject> AcceptedFiles(const QStringList& names) const;

    // The areas waiting for the worker, in order (for the owner's checks).
    TAreaDefList QueuedJobs() const;
    // Where the item sits now.
    QPoint ItemPosition(int index) const;
    // The picture an item shows (null before its first thumbnail), and a new one for it.
    QImage ItemPicture(int index) const;
    void SetItemPicture(int index, const QImage& picture);

    bool AlwaysHScrollBar = false;
    int AnticipatedItemCount = 12;
    bool CacheEnabled = true;
    bool AcceptIDataObject = true;
    TGetAreaCaptionEvent OnGetCaption;
    TGetIconEvent OnGetIcon;
    TObjectDragOver OnObjectDragOver;
    TObjectDragDrop OnObjectDragDrop;
    // The item under a point of the view (-1: none).
    int ItemIndexAt(const QPoint& pos) const;
    // IDragTarget: the program's own drags, handed to the two callbacks above.
    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override;
    void DragDrop(TDragObject* source, const QPoint& pos) override;
    // Fired by ClearItems.
    std::function<void()> OnChange;

    // Drags out of the view. With DragAutomatic the left button held on an item and moved past
    // the drag distance asks OnStartDrag for the drag object (none: no drag); without it the view
    // starts none. OnEndDrag hears how the drag ended (target nullptr: cancelled or refused).
    bool DragAutomatic = true;
    std::function<std::unique_ptr<TDragObject>(TAreaThumbView* view)> OnStartDrag;
    std::function<void(TAreaThumbView* view, QWidget* target)> OnEndDrag;
    void EndDrag(QWidget* target, const QPoint& pos) override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class layout_view::TThumbGen;

    void Queue(TAreaDef* area, bool urgent);
    void DropJobsNotIn(const TAreaDefList& list);
    void ReceiveThumb(TAreaDef* area, uint64_t generation, const QImage& thumb);
    void PositionItems();
    void SettingsChanged(bool reload);
    TAreaDef* ItemArea(int row) const;
    void HandleDrag(QDropEvent* event, bool drop, bool entering = false);

    const TAreaDefList* AreaDefs = nullptr;
    int ThumbHSpacing = 8;
    int ThumbVSpacing = 8;
    QPoint ThumbOffset;
    TIconArrangement Arrangement = TIconArrangement::iaLeft;
    bool Centered = false;
    TColor ThumbBorderColor = clNone;
    QImage BackBmp;
    TRenderInfo RenderInfo;
    bool OptimizeThumbInBorder = false;
    int MarkerIndex = -1;
    // The left button went down on an item here (global position), for a drag out of the view.
    QPoint DragPressPos;
    bool DragPressed = false;
    QString FormatSet;
    QStringList Extensions;
    QByteArray StyleName;
    bool Closing = false;
    // Counts the item lists shown: a thumbnail drawn for an earlier one is dropped unread.
    uint64_t ListGeneration = 0;
    layout_view::TThumbGen* Thread = nullptr;
};

} // namespace woc
