/*
 * Shows thumbnails of one size as list items and draws a frame over the chosen one, with the frame
 * kept as a masked picture in the same image list as the thumbnails. AddOption loads a file, fits
 * it to the thumbnail size, stores the picture, creates the item and passes it to ItemAdded, which
 * sees to the frame and the first mark. The choice lives either in Qt's selection or, in overlay
 * mode, in each item's overlay role, and the delegate reads both when painting. Drag events set a
 * speed and a timer that moves the scroll bars.
 */
#include "imaging/server/custom_list_view_ex.h"

#include "foundation/errors/woc_error.h"

#include <QColor>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace woc {

namespace {

constexpr int kCannotReadPicture = 603;
constexpr TColor kNoImageColor = 0xFF0000; // blue

// Red sits in the lowest byte and blue in the third, the reverse of QRgb: 0xFF0000 gives (0, 0,
// 255), and 255 gives pure red.
QColor ToQColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Draws the items as the list does and the overlay picture over an item's icon: the overlay the
// item carries, or (outside overlay mode, with the selection border on) the border of a selected
// item.
class TOverlayDelegate : public QStyledItemDelegate {
public:
    explicit TOverlayDelegate(TCustomListViewEx* view) : QStyledItemDelegate(view), m_view(view) {}

    // The base class paints first so that the overlay lands on top of the icon. An item's own
    // overlay takes precedence; the selected state is consulted just for items whose role is 0 or
    // unset.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        int overlay = index.data(TCustomListViewEx::kOverlayRole).toInt();
        if (overlay == 0 && !m_view->GetSelectByOverlayMode() && m_view->GetUseSelectionBorder() &&
            (option.state & QStyle::State_Selected))
            overlay = 1;
        if (overlay <= 0)
            return;
        const int imageIndex = m_view->GetImages().GetOverlayImage(overlay);
        if (imageIndex < 0)
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        // The style is asked where the icon lies because the item's rectangle also holds the
        // caption. The picture is drawn there at its own size, not scaled, so it fits the icon
        // when the image list and the icon size agree.
        const QRect iconRect =
            style ? style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget) : opt.rect;
        const QImage picture = m_view->GetImages().GetImage(imageIndex);
        painter->drawImage(QRect(iconRect.topLeft(), picture.size()), picture);
    }

private:
    TCustomListViewEx* m_view;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TThumbImageList

void TThumbImageList::SetSize(int width, int height)
{
    // Stored pictures have the old size, so they are dropped together with the overlay
    // registrations. Indexes handed out earlier are void after this, and a border picture has to
    // be added again.
    Clear();
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

// Gives Add and Replace a private copy cut to the list's size from the top left corner, or a null
// image on refusal. With a 128 x 128 list, 200 x 150 is cropped and 100 x 200 is refused. ARGB32
// provides the alpha channel that masking needs.
QImage TThumbImageList::Prepare(const QImage& picture, TColor maskColor) const
{
    if (picture.isNull() || picture.width() < m_width || picture.height() < m_height)
        return {};
    QImage image = picture.copy(0, 0, m_width, m_height).convertToFormat(QImage::Format_ARGB32);
    if (maskColor != clNone) {
        // Alpha is left out of the comparison, so a pixel matches on its exact red, green and blue
        // alone. A match is set to 0, which is fully transparent.
        const QRgb mask = ToQColor(maskColor).rgb() & 0x00FFFFFF;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == mask)
                    line[x] = 0;
        }
    }
    return image;
}

int TThumbImageList::Add(const QImage& picture, TColor maskColor)
{
    QImage image = Prepare(picture, maskColor);
    if (image.isNull())
        return -1;
    // Grows by a fixed step rather than leaving the growth to the vector: with a step of 4, the
    // fifth picture makes room for eight.
    if (m_images.size() == m_images.capacity())
        m_images.reserve(m_images.size() + static_cast<size_t>(m_allocBy));
    m_images.push_back(std::move(image));
    return Count() - 1;
}

// Keeps the index, so items and overlays that refer to it show the new picture. On refusal the old
// picture stays.
bool TThumbImageList::Replace(int index, const QImage& picture, TColor maskColor)
{
    if (index < 0 || index >= Count())
        return false;
    QImage image = Prepare(picture, maskColor);
    if (image.isNull())
        return false;
    m_images[static_cast<size_t>(index)] = std::move(image);
    return true;
}

QImage TThumbImageList::GetImage(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_images[static_cast<size_t>(index)];
}

void TThumbImageList::Clear()
{
    m_images.clear();
    // The overlay table keeps its 16 slots; -1 marks a slot as empty.
    std::fill(m_overlays.begin(), m_overlays.end(), -1);
}

// Slot 0 means "no overlay", so it is ignored, as is any number beyond the table. The image index
// isn't checked here but in GetOverlayImage; -1 empties the slot.
void TThumbImageList::SetOverlayImage(int imageIndex, int overlay)
{
    if (overlay > 0 && overlay < static_cast<int>(m_overlays.size()))
        m_overlays[static_cast<size_t>(overlay)] = imageIndex;
}

int TThumbImageList::GetOverlayImage(int overlay) const
{
    if (overlay <= 0 || overlay >= static_cast<int>(m_overlays.size()))
        return -1;
    const int index = m_overlays[static_cast<size_t>(overlay)];
    // An index past the end of the list counts as no picture, and an empty slot passes its -1
    // through.
    return index < Count() ? index : -1;
}

// ---------------------------------------------------------------------------------------------
// TCustomListViewEx

TCustomListViewEx::TCustomListViewEx(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Our own scrolling while dragging replaces the view's.
    setAutoScroll(false);
    // The view doesn't take ownership of a delegate set this way; the delegate is freed because it
    // is created as the view's child.
    setItemDelegate(new TOverlayDelegate(this));
    Images.SetSize(ThumbWidth, ThumbHeight);
    setIconSize(QSize(ThumbWidth, ThumbHeight));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { SelectionChanged(selected); });
}

TCustomListViewEx::~TCustomListViewEx() = default;

// Changes the displayed icon size but not the image list. A caller that changes the thumbnail size
// must also call Images.SetSize, which empties the list, as AddOption does.
void TCustomListViewEx::SetThumbWidth(int value)
{
    if (ThumbWidth == value)
        return;
    ThumbWidth = value;
    setIconSize(QSize(ThumbWidth, ThumbHeight));
}

void TCustomListViewEx::SetThumbHeight(int value)
{
    if (ThumbHeight == value)
        return;
    ThumbHeight = value;
    setIconSize(QSize(ThumbWidth, ThumbHeight));
}

// Stores the value only; the border picture takes it up at the next UpdateSelectionBorder. The
// same holds for the border width.
void TCustomListViewEx::SetSelectionBorderColor(TColor value)
{
    if (SelectionBorderColor != value)
        SelectionBorderColor = value;
}

void TCustomListViewEx::SetUseSelectionBorder(bool value)
{
    if (UseSelectionBorder != value)
        UseSelectionBorder = value;
}

void TCustomListViewEx::SetSelectionBorderWidth(int value)
{
    if (SelectionBorderWidth != value)
        SelectionBorderWidth = value;
}

void TCustomListViewEx::SetSelectByOverlayMode(bool value)
{
    if (SelectByOverlayMode == value)
        return;
    SelectByOverlayMode = value;
    // The mark in this mode is overlay 1, whose picture UpdateSelectionBorder draws only while the
    // border is on. Switching the mode off leaves the border setting and existing marks as they
    // are.
    if (value)
        SetUseSelectionBorder(true);
}

// Paints a frame on white and then masks white out, so the thumbnail shows through the middle. The
// painter's block must end before the picture is handed to the image list.
void TCustomListViewEx::UpdateSelectionBorder()
{
    if (!UseSelectionBorder)
        return;
    Images.Masked = true;
    QImage border(Images.Width(), Images.Height(), QImage::Format_RGB32);
    border.fill(Qt::white);
    {
        QPainter painter(&border);
        QPen pen(ToQColor(SelectionBorderColor));
        // The pen is centred on the outline, so its outer half falls outside the picture. A border
        // width of 3 therefore takes a pen of 6, of which about 3 pixels show.
        pen.setWidth(2 * SelectionBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(0, 0), QPoint(ThumbWidth, ThumbHeight)));
    }
    // Redrawing reuses the existing slot, so repeated calls don't add further pictures. With no
    // border yet, or when Replace refuses, the frame is appended.
    if (BorderImageIndex >= 0 && Images.Replace(BorderImageIndex, border, clWhite)) {
        Images.SetOverlayImage(BorderImageIndex, 1);
    } else {
        BorderImageIndex = Images.Add(border, clWhite);
        Images.SetOverlayImage(BorderImageIndex, 1);
    }
    viewport()->update();
}

void TCustomListViewEx::ItemAdded(QListWidgetItem* item, int index)
{
    // The border is created with the first item, after that item's picture. With the border on,
    // the first thumbnail has image index 0, the frame 1 and the second thumbnail 2, so an image
    // index is not a row.
    if (BorderImageIndex < 0)
        UpdateSelectionBorder();
    if (SelectByOverlayMode && index == 0)
        SetOverlay(item, 1);
    else if (AutoSelectFirst && index == 0)
        SetSelected(item);
    // Called last, so a handler already finds the first item marked or selected.
    if (OnAdded)
        OnAdded(this, item, index);
}

// A null item and an item that never had the role set both give 0.
int TCustomListViewEx::GetOverlay(const QListWidgetItem* item)
{
    return item ? item->data(kOverlayRole).toInt() : 0;
}

void TCustomListViewEx::SetOverlay(QListWidgetItem* item, int overlay)
{
    if (item)
        item->setData(kOverlayRole, overlay);
}

void TCustomListViewEx::ClearOverlays()
{
    for (int i = 0; i < count(); ++i)
        if (GetOverlay(item(i)) != 0)
            SetOverlay(item(i), 0);
}

QListWidgetItem* TCustomListViewEx::GetSelected() const
{
    if (SelectByOverlayMode) {
        for (int i = 0; i < count(); ++i)
            if (GetOverlay(item(i)) != 0)
                return item(i);
        return nullptr;
    }
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // The list's selection order is the order of clicking: the first in list order answers.
    return *std::min_element(selected.cbegin(), selected.cend(),
                             [this](QListWidgetItem* a, QListWidgetItem* b) { return row(a) < row(b); });
}

// In overlay mode this moves the mark without touching Qt's selection, so OnSelectionChanged isn't
// raised from here. Otherwise the change of Qt's selection raises it through SelectionChanged. A
// null item removes the mark or the selection.
void TCustomListViewEx::SetSelected(QListWidgetItem* item)
{
    if (SelectByOverlayMode) {
        ClearOverlays();
        SetOverlay(item, 1);
        return;
    }
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
}

// Handles newly selected items; a pure deselection does nothing. OnSelectionChanged runs once for
// each such item, and in overlay mode the last one in the list keeps the mark.
void TCustomListViewEx::SelectionChanged(const QItemSelection& selected)
{
    for (const QModelIndex& index : selected.indexes()) {
        QListWidgetItem* changed = itemFromIndex(index);
        if (!changed)
            continue;
        if (OnSelectionChanged)
            OnSelectionChanged(this);
        if (SelectByOverlayMode) {
            // NoUpdate removes the current index but leaves the selection alone, so this handler
            // isn't entered again.
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            ClearOverlays();
            SetOverlay(changed, 1);
        }
    }
}

void TCustomListViewEx::keyPressEvent(QKeyEvent* event)
{
    if (!SelectByOverlayMode) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // In overlay mode every key is ours.
    event->accept();
    if (count() == 0)
        return;
    QListWidgetItem* marked = GetSelected();
    // With nothing marked, whatever key is pressed marks the first item and does nothing more.
    if (!marked) {
        SetSelected(item(0));
        return;
    }
    const int current = row(marked);
    int target = current;
    switch (event->key()) {
    case Qt::Key_Down:
        target = current + 1;
        break;
    case Qt::Key_Up:
        target = current - 1;
        break;
    case Qt::Key_PageUp:
        target = current - 3;
        break;
    case Qt::Key_PageDown:
        target = current + 3;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count() - 1;
        break;
    default:
        return;
    }
    // A target outside the list is dropped, not clamped: with five items and the mark on row 3,
    // Page Down aims at row 6 and the mark stays.
    if (target == current || target < 0 || target >= count())
        return;
    SetSelected(item(target));
    scrollToItem(item(target));
    // SetSelected raises no event in overlay mode, so the keyboard move reports itself.
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

QPoint TCustomListViewEx::AutoScrollSpeed(const QPoint& pos, const QSize& size, bool horizontalBar, bool verticalBar)
{
    // For an extent of 200 the far band starts beyond 170: 175 gives 5, and 185 gives 15, capped
    // to 10. At the near edge 25 gives -5. From 30 to 170 the speed is 0. In an area too small for
    // two bands the far edge wins.
    const auto speedFor = [](int at, int extent) {
        if (at > extent - kScrollBand)
            return std::min(at - (extent - kScrollBand), kMaxScrollSpeed);
        if (at < kScrollBand)
            return std::max(-(kScrollBand - at), -kMaxScrollSpeed);
        return 0;
    };
    return QPoint(horizontalBar ? speedFor(pos.x(), size.width()) : 0,
                  verticalBar ? speedFor(pos.y(), size.height()) : 0);
}

void TCustomListViewEx::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragInside = true;
    QListWidget::dragEnterEvent(event);
}

void TCustomListViewEx::dragMoveEvent(QDragMoveEvent* event)
{
    m_dragInside = true;
    if (AutomaticScrolling) {
        // The position of a drag event is relative to the viewport, so it is measured against the
        // viewport's size and not the widget's.
        const QPoint speed =
            AutoScrollSpeed(event->position().toPoint(), viewport()->size(), horizontalScrollBar()->isVisible(),
                            verticalScrollBar()->isVisible());
        if (speed.isNull()) {
            StopAutoScroll();
        } else {
            m_scrollSpeed = speed;
            if (!ScrollTimer) {
                ScrollTimer = new QTimer(this);
                connect(ScrollTimer, &QTimer::timeout, this, [this] { ScrollTick(); });
            }
            // Starting a running timer begins its interval anew, so the next tick comes one
            // interval after the latest move.
            ScrollTimer->start(kScrollInterval);
        }
    }
    QListWidget::dragMoveEvent(event);
}

void TCustomListViewEx::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dragInside = false;
    StopAutoScroll();
    QListWidget::dragLeaveEvent(event);
}

void TCustomListViewEx::dropEvent(QDropEvent* event)
{
    m_dragInside = false;
    StopAutoScroll();
    QListWidget::dropEvent(event);
}

void TCustomListViewEx::StopAutoScroll()
{
    m_scrollSpeed = QPoint();
    if (ScrollTimer) {
        ScrollTimer->stop();
        // ScrollTick can call this from within the timer's own signal, where deleting the timer at
        // once would be unsafe. Clearing the pointer makes IsAutoScrolling false immediately, and
        // the next drag into a band creates a new timer.
        ScrollTimer->deleteLater();
        ScrollTimer = nullptr;
    }
}

void TCustomListViewEx::ScrollTick()
{
    // The real cursor position is checked besides the flag, so scrolling also ends when the cursor
    // is elsewhere and no leave or drop event has arrived.
    const bool overUs = rect().contains(mapFromGlobal(QCursor::pos()));
    if (!m_dragInside || !overUs) {
        StopAutoScroll();
        return;
    }
    // The scroll bars limit the value to their range, so no check for the ends is needed.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + m_scrollSpeed.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + m_scrollSpeed.y());
}

QListWidgetItem* TCustomListViewEx::AddPictureItem(const QImage& picture, const QString& caption)
{
    // The picture is stored before the item is created, so a refusal leaves no item behind.
    const int imageIndex = Images.Add(picture);
    if (imageIndex < 0)
        return nullptr;
    auto* item = new QListWidgetItem(caption); // the list takes it over
    // The item shows the image list's own picture (shared, not copied): one copy per thumbnail.
    item->setData(Qt::DecorationRole, Images.GetImage(imageIndex));
    item->setData(kImageIndexRole, imageIndex);
    addItem(item);
    return item;
}

void TCustomListViewEx::AddOption(const QString& fileName, const QString& caption, const QVariant& data)
{
    QImage picture;
    try {
        picture = GetImageUtils().LoadFileAsBitmap(fileName);
    } catch (const EWOCException& e) {
        // Only this error leads to the "no image" picture. Others go on to the caller, before the
        // list has been changed.
        if (e.Code() != kCannotReadPicture)
            throw;
        picture = QImage();
    }
    if (picture.isNull()) {
        picture = QImage(100, 100, QImage::Format_RGB888);
        picture.fill(ToQColor(kNoImageColor));
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        painter.drawText(QRect(5, 40, 95, 60), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("no image"));
    }
    // Holds for an emptied list too: the next option sets the size afresh, and pictures left from
    // before are dropped. If that option can't be read, the placeholder makes the size 100 x 100.
    if (count() == 0) {
        SetThumbWidth(picture.width());
        SetThumbHeight(picture.height());
        // The list and its border picture follow the first option's size.
        Images.SetSize(ThumbWidth, ThumbHeight);
        // SetSize has removed the border picture. Were the old index kept, ItemAdded wouldn't draw
        // a new one, and a later Replace could overwrite a thumbnail.
        BorderImageIndex = -1;
    } else if (picture.width() != ThumbWidth || picture.height() != ThumbHeight) {
        // Without this, Prepare would crop a larger picture and refuse a smaller one: at 100 x
        // 100, an 80 x 120 picture would yield no item.
        picture = TImageUtils::StretchedCopy(picture, ThumbWidth, ThumbHeight);
    }
    QListWidgetItem* item = AddPictureItem(picture, caption);
    if (!item)
        return;
    // Set before ItemAdded so that an OnAdded handler can read it.
    item->setData(kDataRole, data);
    ItemAdded(item, row(item));
}

} // namespace woc
