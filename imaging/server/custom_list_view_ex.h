#pragma once
// A list view of thumbnails: pictures of one size in a large image list, a drawn selection
// border, an optional mode in which the selection is an overlay frame moved with the keyboard,
// and automatic scrolling while something is dragged over it. The thumbnail view and the option
// list derive from it.

#include "imaging/files/image_utils.h"

#include <QImage>
#include <QListWidget>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>



namespace woc {

// The pictures of a list view, all of one size. Index order is the order of adding.
class TThumbImageList {
public:
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Empties the list and gives it the size.
    void SetSize(int width, int height);
    // Room is made in steps of this many pictures.
    void SetAllocBy(int count) { m_allocBy = count > 0 ? count : 1; }
    bool Masked = false;

    // Adds the picture; its part beyond the list's size is cut off. Pixels of the mask colour
    // become transparent (none for clNone). -1 when it is refused: no picture, or one smaller
    // than the list's size.
    int Add(const QImage& picture, TColor maskColor = clNone);
    // Replaces a picture in the same way; false when refused or out of range.
    bool Replace(int index, const QImage& picture, TColor maskColor = clNone);
    int Count() const { return static_cast<int>(m_images.size()); }
    QImage GetImage(int index) const;
    void Clear();
    // Overlay n (1..15) draws the picture at imageIndex over an item.
    void SetOverlayImage(int imageIndex, int overlay);
    // The picture index of overlay n; -1 when none.
    int GetOverlayImage(int overlay) const;

private:
    QImage Prepare(const QImage& picture, TColor maskColor) const;

    int m_width = 32;
    int m_height = 32;
    int m_allocBy = 4;
    std::vector<QImage> m_images;
    std::vector<int> m_overlays = std::vector<int>(16, -1);
};

class TCustomListViewEx : public QListWidget {
    Q_OBJECT
public:
    using TAddedEvent = std::function<void(TCustomListViewEx* sender, QListWidgetItem* item, int index)>;
    using TNotifyEvent = std::function<void(TCustomListViewEx* sender)>;

    // Item data: the full path (first sub-item), the picture date as text (second sub-item), the
    // option's data object, the item's picture in the image list, and its overlay (0 none).
    static constexpr int kPathRole = Qt::UserRole + 1;
    static constexpr int kDateRole = Qt::UserRole + 2;
    static constexpr int kDataRole = Qt::UserRole + 3;
    static constexpr int kImageIndexRole = Qt::UserRole + 4;
    static constexpr int kOverlayRole = Qt::UserRole + 5;

    // While dragging: the band at the edges that scrolls, the top speed and the tick.
    static constexpr int kScrollBand = 30;
    static constexpr int kMaxScrollSpeed = 10;
    static constexpr int kScrollInterval = 30; // milliseconds

    explicit TCustomListViewEx(QWidget* parent = nullptr);
    ~TCustomListViewEx() override;

    int GetThumbWidth() const { return ThumbWidth; }
    int GetThumbHeight() const { return ThumbHeight; }
    virtual void SetThumbWidth(int value);
    virtual void SetThumbHeight(int value);
    // Draws the border picture and registers it as overlay 1 (only with UseSelectionBorder).
    virtual void UpdateSelectionBorder();
    // After an item was added: the border picture, the first overlay, OnAdded.
    virtual void ItemAdded(QListWidgetItem* item, int index);
    virtual void SetSelectionBorderColor(TColor value);
    virtual void SetUseSelectionBorder(bool value);
    virtual void SetSelectionBorderWidth(int value);
    TColor GetSelectionBorderColor() const { return SelectionBorderColor; }
    bool GetUseSelectionBorder() const { return UseSelectionBorder; }
    int GetSelectionBorderWidth() const { return SelectionBorderWidth; }

    // With overlay mode the first item that shows the overlay, else the list's selection.
    QListWidgetItem* GetSelected() const;
    void SetSelected(QListWidgetItem* item);
    // Switching it on also switches UseSelectionBorder on.
    void SetSelectByOverlayMode(bool value);
    bool GetSelectByOverlayMode() const { return SelectByOverlayMode; }
    bool AutoSelectFirst = false;    // the first item added is selected
    bool AutomaticScrolling = true;  // scroll while something is dragged near an edge

    // Adds a picture file as a selectable option (see the option list).
    void AddOption(const QString& fileName, const QString& caption, const QVariant& data);

    // The item's overlay and the items that show one.
    static int GetOverlay(const QListWidgetItem* item);
    void SetOverlay(QListWidgetItem* item, int overlay);
    void ClearOverlays();

    TThumbImageList& GetImages() { return Images; }
    int GetBorderImageIndex() const { return BorderImageIndex; }
    bool IsAutoScrolling() const { return ScrollTimer != nullptr; }
    QPoint GetScrollSpeed() const { return m_scrollSpeed; }

    // The scroll speeds for a cursor at `pos` in an area of `size`: the distance into the band
    // at the right or bottom edge (at most 10), the negative distance into the band at the left
    // or top edge (at least -10); 0 for a direction without a visible scroll bar.
    static QPoint AutoScrollSpeed(const QPoint& pos, const QSize& size, bool horizontalBar, bool verticalBar);

    TAddedEvent OnAdded;
    TNotifyEvent OnSelectionChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // A new item with the picture (added to the image list first); null when the list refuses
    // the picture.
    QListWidgetItem* AddPictureItem(const QImage& picture, const QString& caption);
    void StopAutoScroll();

    int ThumbWidth = 128;
    int ThumbHeight = 128;
    TColor SelectionBorderColor = 255; // red
    int SelectionBorderWidth = 3;
    bool UseSelectionBorder = false;
    bool SelectByOverlayMode = false;
    int BorderImageIndex = -1;
    QPointer<QTimer> ScrollTimer;
    TThumbImageList Images;

private:
    void SelectionChanged(const QItemSelection& selected);
    void ScrollTick();

    QPoint m_scrollSpeed;
    bool m_dragInside = false;
};

} // namespace woc
