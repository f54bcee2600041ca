#pragma once
// Scroll boxes for long lists of rows in which every row is a full control (a frame per cart
// entry), but only the rows near the visible area get one.
//
// TVirtualScrollBox gives the rows that come into view a cheap placeholder frame at once; a
// low-priority generator thread then hands the rows, visible ones first and then alternately
// above and below, one at a time to the main thread, where the owner's row factory builds the
// real control that replaces the placeholder. Rows far from the visible area give their controls
// back to pools. The thread only walks indexes: every control, list and pool is touched in the
// main thread, inside synchronized steps that check the thread was not stopped meanwhile (so a
// generator dropped without waiting never touches the box again).
//
// Geometry: a QScrollArea whose content widget is as high as all lines (ceil(N / W) * L) and as
// wide as the viewport; row i sits in it at ((i mod W) * RowWidth, (i div W) * L).
//
// TMouseWheelScrollBox scrolls by a fixed step per wheel turn; TVirtualDragDropScrollBox takes
// dropped photo files of listed extensions, from other programs and from the program's own photo
// drags (through the drag controller). Main thread only.

#include "app/cart/print_items.h"
#include "controls/dragdrop/drag_objects.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;

namespace woc {

class TCartItemData;
class TGenerateBoxElementThread;

// One row: the item it shows (not owned) and its control, owned while set.
class TVirtualBoxElement {
public:
    explicit TVirtualBoxElement(TCartItemData* itemData) : ItemData(itemData) {}
    ~TVirtualBoxElement() { FreeControl(); }
    TVirtualBoxElement(const TVirtualBoxElement&) = delete;
    TVirtualBoxElement& operator=(const TVirtualBoxElement&) = delete;

    bool HasControl() const { return Control != nullptr; }
    bool HasRealControl() const { return Control != nullptr && !Placeholder; }
    bool IsPlaceholder() const { return Placeholder && Control != nullptr; }
    // The control when it is the real one, else nullptr.
    QWidget* GetRealControl() const { return HasRealControl() ? Control.data() : nullptr; }
    QWidget* GetControl() const { return Control; }
    void SetRealControl(QWidget* control);
    void SetPlaceholder(QWidget* frame);
    // Gives the control up without destroying it.
    QWidget* TakeControl();
    // Destroys the control (later: it may be running one of its own handlers), when set.
    void FreeControl();

    TCartItemData* ItemData = nullptr;
    int Index = 0;

private:
    QPointer<QWidget> Control;
    bool Placeholder = false;
};

// What an update of the rows' controls carries (three flags the owner defines).
struct TUpdateInfo {
    uint8_t Flag1 = 0;
    uint8_t Flag2 = 0;
    uint8_t Flag3 = 0;
};

// The range of rows (indexes) that is visible and the range that holds controls.
struct TVirtualBoxRange {
    int VisibleFirst = 0;
    int VisibleLast = -1;
    int First = 0; // materialised range
    int Last = -1;
    bool operator==(const TVirtualBoxRange&) const = default;
};

// W rows per line, line height L, scroll position P, client height C, N rows. The last visible
// index covers the whole line at C + P; up to `maxElementCount` rows around the visible ones
// hold controls too.
TVirtualBoxRange ComputeVirtualBoxRange(int rowsPerLine, int lineHeight, int position, int clientHeight,
                                        int count, int maxElementCount, bool scrollBarShown);

// A scroll box that paints on its viewport below its content: PaintContent.
class TCanvasScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TCanvasScrollBox(QWidget* parent = nullptr);

protected:
    virtual void PaintContent(QPainter& painter) { (void)painter; }
    bool viewportEvent(QEvent* event) override;
};

class TVirtualScrollBox : public TCanvasScrollBox, public IPrintItemsBox {
    Q_OBJECT
public:
    // Builds the real control of a row: `control` comes in as a pooled control to reuse, or
    // nullptr; it goes out as the row's control (the pooled one or a new one), or nullptr for
    // none. The box takes the control into its content.
    using TCreateBoxElementEvent = std::function<void(TVirtualBoxElement& element, QWidget*& control)>;
    using TUpdateBoxElementEvent = std::function<void(QWidget* control, const TUpdateInfo& info)>;
    // Makes a placeholder frame inside `parent` (the owner's frame class).
    using TDummyFrameFactory = std::function<QWidget*(QWidget* parent)>;

    explicit TVirtualScrollBox(QWidget* parent = nullptr);
    ~TVirtualScrollBox() override;

    int LineHeight() const { return m_lineHeight; }
    void SetLineHeight(int value);
    int RowWidth() const { return m_rowWidth; }
    void SetRowWidth(int value);
    int RowsPerLine() const { return m_rowsPerLine; }
    // Values below 1 are ignored.
    void SetRowsPerLine(int value);
    bool ScrollToLastAddedElement = true;
    int MaxElementCount = 0;
    bool ReUseControls = true;
    bool ReUseDummies = true;
    TCreateBoxElementEvent OnCreateBoxElement;
    TUpdateBoxElementEvent OnUpdateBoxElement;
    TDummyFrameFactory DummyFrameClass;

    QString EmptyControlImageResID() const { return m_emptyImageResID; }
    // Loads the design picture shown centred while the box has no rows, with its transparency.
    void SetEmptyControlImageResID(const QString& name);
    // The same with a picture at hand.
    void SetEmptyControlImage(const QImage& image);
    const QImage& EmptyControlImage() const { return m_emptyImage; }

    // Appends (index -1) or inserts the row; the box owns it.
    void AddElement(std::unique_ptr<TVirtualBoxElement> element, int index = -1);
    // A new row for the item, appended.
    void AddElement(TCartItemData* item) override;
    void BeginElementUpdate() override;
    void EndElementUpdate() override;
    void ClearElements() override;
    // Removes the row whose control it is.
    void RemoveElementOfControl(QWidget* control);
    // Row width and line height, both above 0; rows per line follow from the box's width.
    void SetGeometry(int rowWidth, int lineHeight);
    int IndexOfItemData(const TCartItemData* itemData) const override;
    void InsertElement(TCartItemData* item, int index) override;
    TCartItemData* ElementItem(int index) const override;
    QObject* ElementRealControl(int index) const override;
    void SetElementsEnabled(bool enabled);
    void UpdateElementControls(const TUpdateInfo& info);

    int ElementCount() const override { return int(m_elements.size()); }
    TVirtualBoxElement* Element(int index) const;
    TVirtualBoxRange Range() const { return m_range; }
    int Position() const;
    int ClientHeight() const;
    // ceil(N / W) * L.
    int ScrollRange() const;
    bool ScrollBarShown() const;
    int RealControlPoolSize() const { return int(m_controlPool.size()); }
    int PlaceholderPoolSize() const { return int(m_dummyPool.size()); }
    // A generator is running or waiting to be served.
    bool IsGenerating() const;
    QWidget* Content() const { return widget(); }

protected:
    void PaintContent(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TGenerateBoxElementThread;

    void UpdateRange(bool refresh);
    void PositionControls();
    void StartGenerator();
    void StopGenerator(bool wait);
    void GenerationStep(TGenerateBoxElementThread* thread, int index);
    void ReleaseRows();
    void LayoutAfterAdding(bool inserted);
    void Relayout();
    void UpdateScrollRange();
    void ScrolledTo(int position);
    void UpdateRangeAfterScroll(int position);
    void ScrollBy(int newPosition);
    void ForgetGenerated(TVirtualBoxElement* element);
    QWidget* MakePlaceholder();

    int m_lineHeight = 100;
    int m_rowWidth = 100;
    int m_rowsPerLine = 1;
    QString m_emptyImageResID;
    QImage m_emptyImage;

    std::vector<std::unique_ptr<TVirtualBoxElement>> m_elements;
    bool m_batch = false;
    int m_batchStartCount = 0;
    TVirtualBoxRange m_range;
    int m_lastPosition = 0;
    TGenerateBoxElementThread* m_generator = nullptr;
    std::vector<TVirtualBoxElement*> m_generated; // rows that got a control in a range update
    int m_generationFirst = 0;
    int m_generationLast = -1;
    std::vector<QPointer<QWidget>> m_controlPool;
    std::vector<QPointer<QWidget>> m_dummyPool;
    bool m_layoutRunning = false;
    bool m_inGenerationStep = false;
    bool m_destroying = false;
};

// Scrolls by ScrollHeightMouseWheel pixels per wheel turn, snapping to multiples of it.
class TMouseWheelScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TMouseWheelScrollBox(QWidget* parent = nullptr);
    int ScrollHeightMouseWheel = 20;

    // The position one wheel turn gives: towards the user (delta <= 0) the next multiple of the
    // step below, away from it the one above.
    static int WheelTarget(int position, int step, bool towardsUser);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// Sender, modifier keys, point in the box, effect (in: what the test decided), the drop's data.
using TSystemFileDropEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, const QPoint& point,
                                                Qt::DropAction& effect, const QMimeData* data)>;

// Takes dropped files whose extension is listed in FormatSet, from other programs and from the
// program's own photo drags.
class TVirtualDragDropScrollBox : public TVirtualScrollBox, public IDragTarget {
    Q_OBJECT
public:
    explicit TVirtualDragDropScrollBox(QWidget* parent = nullptr);

    TSystemFileDropEvent OnSystemFileDrop;
    // Replaces the extension test when set.
    TSystemFileDropEvent OnSystemFileDragOver;

    TDragBehaviour DragBehaviour() const { return m_dragBehaviour; }
    void SetDragBehaviour(TDragBehaviour value);
    QString FormatSet() const { return m_formatSet; }
    // Comma-separated extensions with their dot (".jpg,.png").
    void SetFormatSet(const QString& value);

    // The effect a drag of this data gets: copy when it names an existing file (not a folder)
    // whose extension is listed, letter case ignored.
    Qt::DropAction AcceptanceTest(const QMimeData* data, Qt::KeyboardModifiers shift, const QPoint& point);

    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override;
    void DragDrop(TDragObject* source, const QPoint& pos) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool IsListedFile(const QString& fileName) const;

    TDragBehaviour m_dragBehaviour = 0;
    QString m_formatSet;
    QStringList m_extensions; // sorted, lower case
};

} // namespace woc
