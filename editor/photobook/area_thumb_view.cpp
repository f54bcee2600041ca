/*
 * Shows a list of areas as thumbnails that a worker thread draws in the background. Rebuild
 * matches the items to the list and queues areas; the worker has one job at a time copied on the
 * main thread, renders the copy and posts the image to ReceiveThumb. The area pointer and
 * ListGeneration travel with the job, so a result for an older list or a vanished item is dropped.
 * The job queue belongs to the main thread alone. Mouse moves and files dragged in from other
 * programs end in the same drag callbacks.
 */
#include "editor/photobook/area_thumb_view.h"

#include "controls/base/ec_control.h"
#include "controls/dragdrop/drag_controller.h"
#include "editor/designer/ec_product_designer.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/threads/woc_thread.h"
#include "imaging/files/image_utils.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/product_documents.h"
#include "model/elements/area_def.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace woc {

namespace layout_view {

namespace {

// A thumbnail that keeps failing is given up after this many attempts.
constexpr int kAttempts = 5;
// Product pages are drawn this much larger and reduced, which smooths their fine lines.
constexpr int kPageOversampling = 10;

} // namespace

// Gives the top left corner of an item in content coordinates. With thumbs 40 wide, a spacing of
// 10 and three items in a view 500 wide, the step is 50: left to right the items stand at 0, 50
// and 100, right to left at 50 + 350 = 400, then 350 and 300.
QPoint ThumbPosition(TIconArrangement arrangement, int index, int count, QSize thumb, int hSpacing, int vSpacing,
                     bool centered, bool rightToLeft, QSize viewSize)
{
    // A column ignores the reading direction; only the horizontal place depends on centring.
    if (arrangement == TIconArrangement::iaLeft) {
        const int x = centered ? (viewSize.width() - thumb.width()) / 2 : hSpacing;
        return {x, index * (vSpacing + thumb.height())};
    }
    // Centring leaves one vertical spacing out of the free height: a view 100 high with thumbs of
    // 40 and a spacing of 10 gives 25, not 30.
    const int y = centered ? (viewSize.height() - thumb.height() - vSpacing) / 2 : vSpacing;
    const int step = thumb.width() + hSpacing;
    if (rightToLeft)
        return {step + std::max(0, viewSize.width() - count * step) - index * step, y};
    return {index * step, y};
}

// What the worker draws with: a copy of the view's settings, taken with each job.
struct TThumbSettings {
    TRenderInfo Info;
    int Width = 40;
    int Height = 40;
    // Pixels taken from the width and from the height, both sides together; 0 means the drawing
    // fills the thumbnail and gets no frame.
    int BorderShrink = 0;
    QColor Background = Qt::white;
    TColor BorderColor = clNone;
    bool Optimize = false;
};

// The worker behind the view. Two separate locks serve it: m_viewLock guards View, m_wakeLock
// guards m_woken. Jobs has no lock because TakeJob, its only reader on the worker's behalf, is run
// through Synchronize.
class TThumbGen : public TWOCThread {
public:
    TThumbGen(TAreaThumbView* view, std::unique_ptr<ILayoutRenderer> renderer)
        : TWOCThread(false, "TAreaThumbView.Create"), Renderer(std::move(renderer)), View(view)
    {
    }
    // Called here and not left to a base class, because Execute uses members of this class, which
    // are destroyed as soon as this body ends.
    ~TThumbGen() override { EndBeforeDestruction(); }

    // Main thread only.
    TAreaDefList Jobs;

    void Wake()
    {
        {
            // Setting the flag under the lock closes the gap between the worker's test of it and
            // its going to sleep; a wake in that gap would otherwise be lost.
            std::lock_guard guard(m_wakeLock);
            m_woken = true;
        }
        m_wake.notify_all();
    }

    // The view is gone (or going): nothing reaches it any more.
    void ForgetView()
    {
        // Waits for a hand-over in progress. Once this returns, TakeJob and HandOver find a null
        // View and do nothing.
        std::lock_guard guard(m_viewLock);
        View = nullptr;
    }

protected:
    // Repeats until terminated: fetch a job, sleep if there is none, otherwise draw it and hand it
    // over. A failure ends the current job, not the loop.
    void Execute() override
    {
        while (!Terminated()) {
            try {
                std::unique_ptr<TSizeDef> copy;
                TAreaDef* source = nullptr;
                uint64_t generation = 0;
                TThumbSettings settings;
                // Everything that reads the live areas or the widget happens inside this call;
                // afterwards the worker holds only its own copies and a pointer it must not read.
                Synchronize([&] { TakeJob(copy, source, generation, settings); });
                if (copy == nullptr) {
                    std::unique_lock guard(m_wakeLock);
                    // A wake that came while a thumbnail was being drawn has left the flag set, so
                    // the wait returns at once and the queue is asked again. The condition also
                    // covers wakeups without cause.
                    m_wake.wait(guard, [this] { return m_woken || Terminated(); });
                    m_woken = false;
                    continue;
                }
                // The first success leaves the loop. If all attempts fail, nothing is handed over
                // and the item keeps the picture it had.
                for (int attempt = 0; attempt < kAttempts && !Terminated(); ++attempt) {
                    try {
                        // The cast relies on Create, called on an area, returning an area again.
                        QImage thumb = Render(static_cast<TAreaDef*>(copy.get()), settings);
                        if (!Terminated())
                            HandOver(source, generation, thumb);
                        break;
                    } catch (const std::exception& e) {
                        SetLastWOCErrorFromException(e, "LayoutView.TThumbGen.Execute");
                    }
                }
            } catch (const std::exception& e) {
                SetLastWOCErrorFromException(e, "LayoutView.TThumbGen.Execute");
            } catch (...) {
                // An exception not derived from std::exception passes the inner handler, so it
                // ends the job without further attempts.
                LogMessage("LayoutView.TThumbGen.Execute: a failure of no known kind");
            }
        }
    }

private:
    // Main thread: the first job, copied; every other occurrence of it goes too.
    void TakeJob(std::unique_ptr<TSizeDef>& copy, TAreaDef*& source, uint64_t& generation, TThumbSettings& settings)
    {
        // ForgetView may already have cleared View when this call gets its turn, so it is tested
        // under the lock and before the queue is touched.
        std::lock_guard guard(m_viewLock);
        if (View == nullptr || Jobs.empty())
            return;
        TAreaDef* job = Jobs.front();
        // One drawing answers all requests made so far: a queue of A, B, A, C becomes B, C. A
        // request for A that arrives during the drawing is a new job and draws it again with the
        // newer content.
        Jobs.erase(std::remove(Jobs.begin(), Jobs.end(), job), Jobs.end());
        if (job == nullptr)
            return;
        try {
            // The copy lets the area be edited or freed on the main thread while the worker draws.
            copy = job->Create(nullptr);
            copy->Assign(job, afSkipIdentity | afKeepPhotoPlacement);
            source = job;
            // Taken in the same call as the copy, so any later change of list makes the two
            // numbers differ and ReceiveThumb drops the result.
            generation = View->ListGeneration;
        } catch (const std::exception& e) {
            // Execute reads a null copy as no job, which keeps a half-filled copy from being
            // drawn.
            copy.reset();
            SetLastWOCErrorFromException(e, "LayoutView.TThumbGen.Execute");
            return;
        }
        const TAreaThumbView& v = *View;
        settings.Info = v.RenderInfo;
        settings.Width = v.GetThumbWidth();
        settings.Height = v.GetThumbHeight();
        // Room is left only when both the optimizing and the selection border are on. A border 3
        // wide gives 6, so a thumbnail of 40 is drawn 34 wide with 3 free pixels on each side.
        settings.BorderShrink = v.OptimizeThumbInBorder && v.GetUseSelectionBorder() ? 2 * v.GetSelectionBorderWidth() : 0;
        settings.Background = v.palette().color(QPalette::Base);
        settings.BorderColor = v.ThumbBorderColor;
        settings.Optimize = v.OptimizeThumbInBorder;
    }

    // Draws the area at the size left inside the selection border, then sets it into a full-size
    // frame if there is such a border. It works on the copy and the settings alone, so it needs no
    // lock.
    QImage Render(TAreaDef* area, const TThumbSettings& s)
    {
        int width = s.Width;
        int height = s.Height;
        if (s.BorderShrink > 0) {
            width -= s.BorderShrink;
            height -= s.BorderShrink;
        }
        // A border wider than the thumbnail would give a size of zero or less, and a QImage of
        // that size is null and cannot be painted on.
        width = std::max(1, width);
        height = std::max(1, height);
        QImage bitmap(width, height, QImage::Format_RGB32);
        bitmap.fill(s.Background);
        QRect content;
        if (dynamic_cast<TProductPageDef*>(area) != nullptr) {
            // For a drawing size of 34 by 34 the page is rendered at 340 by 340 and then reduced.
            QImage large(width * kPageOversampling, height * kPageOversampling, QImage::Format_RGB32);
            large.fill(s.Background);
            content = Draw(large, area, s);
            bitmap = large.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The renderer reported the content in the large picture's pixels; this brings it back
            // to the small one, rounding towards zero, so an x of 57 becomes 5.
            content = QRect(content.x() / kPageOversampling, content.y() / kPageOversampling,
                            content.width() / kPageOversampling, content.height() / kPageOversampling);
        } else {
            content = Draw(bitmap, area, s);
        }
        if (s.BorderShrink <= 0)
            return bitmap;
        QImage framed(s.Width, s.Height, QImage::Format_RGB32);
        // What the drawing does not cover stays in the background colour and forms the margin for
        // the selection border.
        framed.fill(s.Background);
        QPainter canvas(&framed);
        const int inset = s.BorderShrink / 2;
        if (s.Optimize && content.isValid() && content.width() + width - (content.x() + content.width()) <= 19) {
            canvas.setRenderHint(QPainter::SmoothPixmapTransform);
            canvas.drawImage(QRect(inset, inset, width, height), bitmap, content);
        } else {
            canvas.drawImage(QPoint(inset, inset), bitmap);
        }
        return framed;
    }

    // Returns the rectangle the renderer reports, in the pixels of the bitmap passed in; the
    // caller scales it if that bitmap was enlarged.
    QRect Draw(QImage& bitmap, TAreaDef* area, const TThumbSettings& s)
    {
        const QRect content = Renderer->RenderArea(bitmap, area, s.Info);
        if (s.BorderColor != clNone) {
            QPainter canvas(&bitmap);
            canvas.setPen(QPen(ColorToQColor(s.BorderColor), 1));
            canvas.setBrush(Qt::NoBrush);
            // With a pen one pixel wide, drawRect paints one pixel beyond the rectangle's width
            // and height; without the subtraction the right and bottom lines would fall outside
            // the bitmap.
            canvas.drawRect(QRect(0, 0, bitmap.width() - 1, bitmap.height() - 1));
        }
        return content;
    }

    // The source pointer travels only as a key: the view looks it up among its items before
    // anything reads it, since the area may be gone by the time the thumbnail arrives.
    void HandOver(TAreaDef* source, uint64_t generation, const QImage& thumb)
    {
        // Held until the call is posted, so the view cannot get past ForgetView meanwhile. Nothing
        // under this lock may wait for the main thread, which may itself be waiting in ForgetView.
        std::lock_guard guard(m_viewLock);
        if (View == nullptr)
            return;
        // The lock protects the view only while posting. The posted call runs later, when the view
        // may be destroyed, and the QPointer is then null.
        QPointer<TAreaThumbView> view(View);
        PostCall(View, [view, source, generation, thumb] {
            if (view)
                view->ReceiveThumb(source, generation, thumb);
        });
    }

    std::unique_ptr<ILayoutRenderer> Renderer;
    std::mutex m_viewLock;
    // Guarded by m_viewLock; null once the view has been forgotten, and never set again.
    TAreaThumbView* View;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    // Guarded by m_wakeLock. It remembers a wake that came while nobody was waiting.
    bool m_woken = false;
};

} // namespace layout_view



// ---------------------------------------------------------------------------------------------

TAreaThumbView::TAreaThumbView(QWidget* parent, std::unique_ptr<ILayoutRenderer> renderer) : TCustomListViewEx(parent)
{
    RenderInfo.EmptyFrameColor = 0xC0C0C0;
    RenderInfo.FrameOutlineColor = clNone;
    RenderInfo.EmptyLabelColor = 0x808080;
    RenderInfo.PrintAreaColor = 0xFFFFFF;
    RenderInfo.PageColor = 0xFFFFFF;
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps the user from moving items about; PositionItems lifts this for a moment to place them.
    setMovement(QListView::Static);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setLayoutDirection(QGuiApplication::layoutDirection());
    // The base setters are called by name because the view's own ones would also rearrange or
    // rebuild the items.
    TCustomListViewEx::SetThumbWidth(40);
    TCustomListViewEx::SetThumbHeight(40);
    Images.SetAllocBy(AnticipatedItemCount);
    // Created last, so the settings TakeJob reads are already in place. Without a renderer from
    // the caller the engine's own is used.
    Thread = CreateWOCThread<layout_view::TThumbGen>(this, renderer ? std::move(renderer) : MakeEngineLayoutRenderer());
}

TAreaThumbView::~TAreaThumbView()
{
    // Thumbnails already posted are refused from here on. Terminate must come before Wake: a
    // worker woken first could find no job and go back to sleep without seeing the request to end.
    Closing = true;
    if (Thread != nullptr) {
        Thread->ForgetView();
        Thread->Terminate();
        Thread->Wake();
        FreeThread(Thread, true);
    }
}

// Cuts the view off from its list ahead of destruction. The items stay, but no more thumbnails
// arrive; the thread object itself is freed by the destructor.
void TAreaThumbView::Detach()
{
    Closing = true;
    if (Thread != nullptr) {
        Thread->ForgetView();
        Thread->Terminate();
        Thread->Wake();
    }
    AreaDefs = nullptr;
}

// The item stores the pointer as a number and does not keep the area alive, so the result may
// point to a freed area. Callers here only compare it; a null result means no such row.
TAreaDef* TAreaThumbView::ItemArea(int row) const
{
    const QListWidgetItem* it = item(row);
    return it != nullptr ? reinterpret_cast<TAreaDef*>(it->data(kDataRole).value<quintptr>()) : nullptr;
}

void TAreaThumbView::SetAreaDefs(const TAreaDefList* list)
{
    // The list is kept by pointer, so it must outlive its use here. Setting the same list again
    // does nothing, even if its content changed; that takes a call to Rebuild.
    if (list == AreaDefs)
        return;
    if (Thread != nullptr)
        Thread->Jobs.clear();
    // Rebuild returns before its own increment when there are neither items nor areas, so the
    // change of list is counted here too.
    ++ListGeneration;
    AreaDefs = list;
    Rebuild(true);
}

void TAreaThumbView::ClearItems()
{
    clear();
    Images.Clear();
    // The stored pictures have the size of the background picture when there is one, as
    // ReceiveThumb paints the thumbnail onto it.
    Images.SetSize(BackBmp.isNull() ? GetThumbWidth() : BackBmp.width(),
                   BackBmp.isNull() ? GetThumbHeight() : BackBmp.height());
    // The callback runs while the view is empty, before Rebuild inserts the new items.
    if (OnChange)
        OnChange();
}

// Compares pointers without reading the areas, as some may already be freed. TakeJob does read
// them, so after areas leave the list this must run before the worker's next fetch.
void TAreaThumbView::DropJobsNotIn(const TAreaDefList& list)
{
    if (Thread == nullptr)
        return;
    auto& jobs = Thread->Jobs;
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [&](TAreaDef* job) { return std::find(list.begin(), list.end(), job) == list.end(); }),
               jobs.end());
}

// Brings the items in line with the list. Without clearing, known items keep their pictures: items
// A, B, C and the list C, A, D lose B, move C to the front, keep A and gain a new, queued D.
void TAreaThumbView::Rebuild(bool clear)
{
    static const TAreaDefList kNone;
    const TAreaDefList& list = AreaDefs != nullptr ? *AreaDefs : kNone;
    if (count() == 0 && list.empty())
        return;
    if (clear) {
        // The list may hold other areas under the same pointer: what was drawn before is stale.
        ++ListGeneration;
        ClearItems();
    }
    DropJobsNotIn(list);
    // Items whose area left the list go.
    for (int row = count() - 1; row >= 0; --row)
        if (std::find(list.begin(), list.end(), ItemArea(row)) == list.end())
            delete takeItem(row);
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        TAreaDef* area = list[static_cast<size_t>(i)];
        int found = -1;
        // Rows before i are already settled, so the search starts at i. An area listed twice
        // therefore gets a second item instead of pulling back its first one.
        for (int row = i; row < count(); ++row)
            if (ItemArea(row) == area) {
                found = row;
                break;
            }
        // The item is taken from behind row i, so its removal does not shift the place it goes to.
        if (found > i) {
            insertItem(i, takeItem(found));
        } else if (found < 0) {
            // A plain picture holds the place until the worker delivers.
            QImage blank(GetThumbWidth(), GetThumbHeight(), QImage::Format_RGB32);
            blank.fill(palette().color(QPalette::Base));
            auto* it = new QListWidgetItem();
            it->setData(kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(area)));
            it->setData(Qt::DecorationRole, blank);
            insertItem(i, it);
            // After a clearing, the loop at the end queues the whole list; queuing here as well
            // would double the jobs.
            if (!clear)
                Queue(area, false);
        }
        // Asked again for kept items too, because their index or text may have changed.
        QString caption;
        if (OnGetCaption)
            OnGetCaption(this, i, caption);
        item(i)->setText(caption);
    }
    if (clear)
        for (TAreaDef* area : list)
            Queue(area, false);
    PositionItems();
}

// Puts a job at the back, or at the front if urgent. Duplicates may arise, as when an urgent A
// turns B, A into A, B, A; TakeJob removes them together.
void TAreaThumbView::Queue(TAreaDef* area, bool urgent)
{
    if (Thread == nullptr || area == nullptr)
        return;
    auto& jobs = Thread->Jobs;
    if (urgent) {
        // HandleDrag asks for the item under the pointer on each move; without this test the same
        // area would pile up at the front.
        if (!jobs.empty() && jobs.front() == area)
            return;
        jobs.insert(jobs.begin(), area);
    } else {
        jobs.push_back(area);
    }
    Thread->Wake();
}

// Asks for a new drawing of one area, but not of the selected one. The pointer comes from the
// list, not from the item, since TakeJob will read it.
void TAreaThumbView::RefreshItem(int index, bool urgent)
{
    if (index == GetSelectedIndex() || AreaDefs == nullptr || index < 0 ||
        index >= static_cast<int>(AreaDefs->size()))
        return;
    Queue((*AreaDefs)[static_cast<size_t>(index)], urgent);
}

int TAreaThumbView::GetSelectedIndex() const
{
    const QListWidgetItem* selected = GetSelected();
    return selected != nullptr ? row(selected) : -1;
}

void TAreaThumbView::SetSelectedIndex(int index)
{
    // An index out of range is ignored, so -1 does not clear the selection.
    if (index < 0 || index >= count())
        return;
    SetSelected(item(index));
}

TAreaDefList TAreaThumbView::QueuedJobs() const
{
    return Thread != nullptr ? Thread->Jobs : TAreaDefList();
}

// Runs on the main thread: composes the picture from background and thumbnail, or from background
// and the callback's icon, and gives it to the items showing this area.
void TAreaThumbView::ReceiveThumb(TAreaDef* area, uint64_t generation, const QImage& thumb)
{
    // Thumbnails still queued when the view was detached or began to go are not wanted, nor
    // those drawn for an earlier item list or for an area no item shows any more: such an area
    // may have been freed, and the icon callback would read it.
    if (Closing || generation != ListGeneration)
        return;
    bool shown = false;
    for (int row = 0; row < count() && !shown; ++row)
        shown = ItemArea(row) == area;
    if (!shown)
        return;
    try {
        QImage picture = BackBmp.isNull() ? QImage(GetThumbWidth(), GetThumbHeight(), QImage::Format_RGB32)
                                          : BackBmp.convertToFormat(QImage::Format_RGB32);
        if (BackBmp.isNull())
            picture.fill(palette().color(QPalette::Base));
        {
            QImage icon;
            if (OnGetIcon)
                OnGetIcon(this, area, icon);
            // The block ends the painter before the picture is stored below, so no image is shared
            // while it is still being painted on.
            QPainter canvas(&picture);
            if (!icon.isNull())
                canvas.drawImage(QPoint((picture.width() - icon.width()) / 2, (picture.height() - icon.height()) / 2),
                                 icon);
            else
                canvas.drawImage(ThumbOffset, thumb);
        }
        // No stop at the first match: an area listed twice has two items, each with its own stored
        // picture.
        for (int row = 0; row < count(); ++row) {
            if (ItemArea(row) != area)
                continue;
            QListWidgetItem* it = item(row);
            const QVariant index = it->data(kImageIndexRole);
            int imageIndex = index.isValid() ? index.toInt() : -1;
            // A first picture, or one whose slot can no longer be replaced, gets a new slot. If
            // adding fails too, the index is negative and the item shows the picture directly.
            if (imageIndex < 0 || !Images.Replace(imageIndex, picture))
                imageIndex = Images.Add(picture);
            it->setData(kImageIndexRole, imageIndex);
            it->setData(Qt::DecorationRole, imageIndex >= 0 ? Images.GetImage(imageIndex) : picture);
        }
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.ReceiveThumb");
    }
}

// Reads the stored picture, not the one on display, so an item still showing its placeholder gives
// a null image.
QImage TAreaThumbView::ItemPicture(int index) const
{
    const QListWidgetItem* it = item(index);
    const QVariant imageIndex = it != nullptr ? it->data(kImageIndexRole) : QVariant();
    return imageIndex.isValid() && imageIndex.toInt() >= 0 ? Images.GetImage(imageIndex.toInt()) : QImage();
}

// Stores the picture as it is, without background or offset. A thumbnail arriving later for the
// same item replaces it.
void TAreaThumbView::SetItemPicture(int index, const QImage& picture)
{
    QListWidgetItem* it = item(index);
    if (it == nullptr || picture.isNull())
        return;
    const QVariant known = it->data(kImageIndexRole);
    int imageIndex = known.isValid() ? known.toInt() : -1;
    if (imageIndex < 0 || !Images.Replace(imageIndex, picture))
        imageIndex = Images.Add(picture);
    it->setData(kImageIndexRole, imageIndex);
    it->setData(Qt::DecorationRole, imageIndex >= 0 ? Images.GetImage(imageIndex) : picture);
}

QPoint TAreaThumbView::ItemPosition(int index) const
{
    // The visual rectangle moves with scrolling; adding the offsets undoes that. An item seen at y
    // -30 with the view scrolled by 130 is at 100.
    const QListWidgetItem* it = item(index);
    return it != nullptr ? visualItemRect(it).topLeft() + QPoint(horizontalOffset(), verticalOffset()) : QPoint();
}

void TAreaThumbView::PositionItems()
{
    if (AlwaysHScrollBar)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QSize thumb(GetThumbWidth(), GetThumbHeight());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Qt ignores setPositionForIndex while the movement is Static, so it is set free for the loop
    // and fixed again afterwards.
    setMovement(QListView::Free);
    for (int i = 0; i < count(); ++i)
        setPositionForIndex(layout_view::ThumbPosition(Arrangement, i, count(), thumb, ThumbHSpacing, ThumbVSpacing,
                                                      Centered, rtl, viewport()->size()),
                            indexFromItem(item(i)));
    setMovement(QListView::Static);
}

// Pass true for a setting that changes the pictures, which are then all drawn anew, and false for
// one that only moves the items.
void TAreaThumbView::SettingsChanged(bool reload)
{
    if (reload && count() > 0)
        Rebuild(true);
    else
        PositionItems();
}

void TAreaThumbView::SetThumbWidth(int value)
{
    TCustomListViewEx::SetThumbWidth(value);
    Images.SetAllocBy(AnticipatedItemCount);
    SettingsChanged(true);
}

// Like the width, this rebuilds at once, so setting both on a filled view starts two rounds; the
// first one's late results fail the generation test.
void TAreaThumbView::SetThumbHeight(int value)
{
    TCustomListViewEx::SetThumbHeight(value);
    SettingsChanged(true);
}

void TAreaThumbView::SetThumbHSpacing(int value)
{
    ThumbHSpacing = value;
    SettingsChanged(false);
}

void TAreaThumbView::SetThumbVSpacing(int value)
{
    ThumbVSpacing = value;
    SettingsChanged(false);
}

// The offset is used when ReceiveThumb composes a picture, so finished pictures have to be made
// again.
void TAreaThumbView::SetThumbOffset(QPoint value)
{
    ThumbOffset = value;
    SettingsChanged(true);
}

void TAreaThumbView::SetArrangement(TIconArrangement value)
{
    Arrangement = value;
    setFlow(value == TIconArrangement::iaLeft ? QListView::TopToBottom : QListView::LeftToRight);
    SettingsChanged(false);
}

void TAreaThumbView::SetCentered(bool value)
{
    Centered = value;
    SettingsChanged(false);
}

void TAreaThumbView::SetThumbBorderColor(TColor value)
{
    ThumbBorderColor = value;
    SettingsChanged(true);
}

void TAreaThumbView::SetBackBmp(const QImage& picture)
{
    BackBmp = picture;
    // For a null picture the size returns to that of the thumbnails in ClearItems.
    if (!picture.isNull())
        Images.SetSize(picture.width(), picture.height());
    SettingsChanged(true);
}

void TAreaThumbView::SetRenderInfo(const TRenderInfo& info)
{
    RenderInfo = info;
    SettingsChanged(true);
}

void TAreaThumbView::SetOptimizeThumbInBorder(bool value)
{
    OptimizeThumbInBorder = value;
    SettingsChanged(true);
}

// A negative index hides the marker, and one at or past the item count puts it behind the last
// item. Only painting is affected.
void TAreaThumbView::SetMarkerIndex(int index)
{
    MarkerIndex = index;
    viewport()->update();
}

// Takes a comma-separated list: " .JPG, png,," gives jpg and png. An empty list leaves no
// extension, and AcceptedFiles then takes no file.
void TAreaThumbView::SetFormatSet(const QString& value)
{
    FormatSet = value;
    Extensions.clear();
    for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
        QString extension = part.trimmed().toLower();
        if (extension.startsWith(u'.'))
            extension.remove(0, 1);
        if (!extension.isEmpty())
            Extensions << extension;
    }
}

// Keeps the names that are existing files, have a listed extension and can be measured as an
// image. The size itself is not used; a file that fails is left out without an error.
std::shared_ptr<TPhotoFileDataObject> TAreaThumbView::AcceptedFiles(const QStringList& names) const
{
    // Files from other programs: no source view, so no view takes them for its own drag.
    auto data = std::make_shared<TPhotoFileDataObject>();
    for (const QString& name : names) {
        const QFileInfo info(name);
        if (!info.exists() || !info.isFile() || !Extensions.contains(info.suffix().toLower()))
            continue;
        int w = 0;
        int h = 0;
        int bits = 0;
        bool readable = false;
        try {
            readable = GetImageUtils().GetImageFileSize(info.absoluteFilePath(), w, h, bits);
        } catch (const std::exception&) {
            readable = false;
        }
        if (readable)
            data->AddFile(info.absoluteFilePath(), info.absoluteFilePath(), info.absoluteFilePath(), 0, 1);
    }
    return data;
}

// Shared by enter, move and drop. The event starts out ignored, so each early return refuses the
// drag.
void TAreaThumbView::HandleDrag(QDropEvent* event, bool drop, bool entering)
{
    event->ignore();
    if (!AcceptIDataObject || event->mimeData() == nullptr)
        return;
    const std::shared_ptr<TPhotoFileDataObject> data = AcceptedFiles(GetDroppedFileNames(event->mimeData()));
    if (data->GetCount() == 0)
        return;
    const QPoint pos = event->position().toPoint();
    // The item under the pointer is shown and drawn first.
    if (QListWidgetItem* under = itemAt(pos))
        if (!drop)
            RefreshItem(row(under), true);
    // The files travel as the program's own photo drag, so the view's drag handlers decide as
    // for photos dragged inside the program.
    TPhotoFileDragObject photos(nullptr);
    // The drag object lives only during this call, so handlers must not keep a pointer to it; the
    // file data is shared and may be held longer.
    photos.Data = data;
    // DragOver and DragDrop expect view coordinates, which ItemIndexAt maps back to the viewport.
    const QPoint at = viewport()->mapTo(this, pos);
    if (drop) {
        // The drop is accepted whatever the handler does with it, since DragDrop reports nothing
        // back.
        DragDrop(&photos, at);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    bool accept = false;
    DragOver(&photos, at, TDragState::Move, accept);
    // A drag from another program enters at the view's edge, mostly between items: refused
    // there, Qt would give the view none of its moves and no drop. Entering takes any accepted
    // files; whether an item takes them is each move's question.
    if (accept || entering) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TAreaThumbView::dragEnterEvent(QDragEnterEvent* event)
{
    // Exceptions are caught here because they must not travel through Qt's event dispatch; the
    // drag is then refused.
    try {
        HandleDrag(event, false, true);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.DragOver");
        event->ignore();
    }
}

void TAreaThumbView::dragMoveEvent(QDragMoveEvent* event)
{
    try {
        HandleDrag(event, false);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.DragOver");
        event->ignore();
    }
}

void TAreaThumbView::dropEvent(QDropEvent* event)
{
    try {
        HandleDrag(event, true);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.DragDrop");
        event->ignore();
    }
}

// Takes view coordinates; a point between items gives -1, which the drag callbacks must expect.
int TAreaThumbView::ItemIndexAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(viewport()->mapFrom(this, pos));
    return index.isValid() ? index.row() : -1;
}

void TAreaThumbView::DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    accept = false;
    try {
        if (OnObjectDragOver)
            OnObjectDragOver(this, source, state == TDragState::Leave ? -1 : ItemIndexAt(pos), state, accept);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.ObjectDragOver");
        // The handler may have set this to true before it threw.
        accept = false;
    }
}

void TAreaThumbView::DragDrop(TDragObject* source, const QPoint& pos)
{
    try {
        if (OnObjectDragDrop)
            OnObjectDragDrop(this, source, ItemIndexAt(pos));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.ObjectDragDrop");
    }
}

void TAreaThumbView::mousePressEvent(QMouseEvent* event)
{
    TCustomListViewEx::mousePressEvent(event);
    // Only a left press on an item can become a drag; a press on empty space or with another
    // button clears the state.
    DragPressed = event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr;
    DragPressPos = event->globalPosition().toPoint();
}

void TAreaThumbView::mouseMoveEvent(QMouseEvent* event)
{
    const bool mayDrag = DragPressed && DragAutomatic && OnStartDrag && (event->buttons() & Qt::LeftButton);
    if (!mayDrag) {
        TCustomListViewEx::mouseMoveEvent(event);
        return;
    }
    // The held button does not move the selection to the items passed over: it drags the
    // pressed one once the pointer went far enough.
    if ((event->globalPosition().toPoint() - DragPressPos).manhattanLength() < QApplication::startDragDistance()
        || TDragController::Instance().IsActive())
        return;
    // Cleared before the callback, so one press asks for a drag at most once, even if the callback
    // returns null or throws.
    DragPressed = false;
    try {
        std::unique_ptr<TDragObject> drag = OnStartDrag(this);
        if (drag != nullptr)
            TDragController::Instance().BeginDrag(std::move(drag), DragPressPos, true);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.StartDrag");
    }
}

void TAreaThumbView::mouseReleaseEvent(QMouseEvent* event)
{
    DragPressed = false;
    TCustomListViewEx::mouseReleaseEvent(event);
}

void TAreaThumbView::EndDrag(QWidget* target, const QPoint&)
{
    try {
        if (OnEndDrag)
            OnEndDrag(this, target);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "LayoutView.TAreaThumbView.EndDrag");
    }
}

void TAreaThumbView::SetStyle(const QByteArray& name)
{
    ChangeStyleName(StyleName, name, [this] { ApplyStyle(); });
}

void TAreaThumbView::ApplyStyle()
{
    ApplyAreaThumbViewStyle(this, StyleName);
    update();
}

bool TAreaThumbView::event(QEvent* event)
{
    // A drag from another program that enters over the view's frame comes to the view itself,
    // which a scroll area leaves unanswered: then Qt sends it no more moves and no drop.
    switch (event->type()) {
    // Returning true only says the event was handled; whether the drag is taken is the event's own
    // flag, set in HandleDrag.
    case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        break;
    }
    return StyledControlEvent(
        event, "TAreaThumbView", [this] { ApplyStyle(); }, [&] { return TCustomListViewEx::event(event); });
}

void TAreaThumbView::resizeEvent(QResizeEvent* event)
{
    TCustomListViewEx::resizeEvent(event);
    // Centred and right-to-left positions are computed from the viewport size, so they go stale
    // with each resize.
    PositionItems();
}

void TAreaThumbView::paintEvent(QPaintEvent* event)
{
    // The items are painted first so that the marker lies over them.
    TCustomListViewEx::paintEvent(event);
    if (MarkerIndex < 0 || Arrangement == TIconArrangement::iaLeft || count() == 0)
        return;
    // The insertion line between two items: half a spacing left of the marked item, or right of
    // the last one when the marker is past the end.
    const bool pastEnd = MarkerIndex >= count();
    const QRect r = visualItemRect(item(pastEnd ? count() - 1 : MarkerIndex));
    // With thumbs 40 wide and a spacing of 10, a marked item at 100 puts the line at 95; past the
    // end, a last item at 100 puts it at 145.
    const int x = pastEnd ? r.left() + GetThumbWidth() + ThumbHSpacing / 2 : r.left() - ThumbHSpacing / 2;
    const int top = r.top() - ThumbVSpacing / 2;
    QPainter canvas(viewport());
    canvas.fillRect(QRect(x - 1, top, 2, GetThumbHeight() + ThumbVSpacing), Qt::black);
}

} // namespace woc
