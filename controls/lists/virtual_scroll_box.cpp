/*
 * Shows a long list of rows while giving widgets just to those in view and some around them.
 * Changes of rows, size or scroll position lead to UpdateRange, which computes an index range,
 * fills it with placeholders and starts a generator thread. The thread sets the order of work;
 * GenerationStep runs in the main thread and swaps a placeholder for the widget the owner's
 * handler supplies. m_generated holds raw pointers to rows owned by m_elements, so a row leaves it
 * before being destroyed. The drop variant puts system drags and the program's own photo drags
 * through one acceptance test.
 */
#include "controls/lists/virtual_scroll_box.h"

#include "controls/base/ec_control.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/threads/woc_thread.h"
#include "imaging/server/photo_file_data.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace woc {

namespace {

// The box places its rows itself. A frame made to stack in a list comes top-aligned; left so in
// the content, it would be aligned there under the rows before it, out of sight. The alignment
// has taken its size too: it gets the row's size back.
void TakeRowPlacement(QWidget* control, QSize rowSize)
{
    if (GetAlign(control) == alNone)
        return;
    SetAlign(control, alNone);
    control->resize(rowSize);
}

} // namespace

// ---- rows ----

void TVirtualBoxElement::SetRealControl(QWidget* control)
{
    // The old pointer is overwritten, not freed, so the caller first takes out the placeholder
    // with TakeControl, as GenerationStep does.
    Placeholder = false;
    Control = control;
}

void TVirtualBoxElement::SetPlaceholder(QWidget* frame)
{
    Placeholder = true;
    Control = frame;
}

// Hands the control to the caller without hiding or deleting it. The row then counts as having
// none, so UpdateRange gives it a new placeholder when it is in range again.
QWidget* TVirtualBoxElement::TakeControl()
{
    QWidget* control = Control;
    Control = nullptr;
    Placeholder = false;
    return control;
}

void TVirtualBoxElement::FreeControl()
{
    // Deletion is deferred to the event loop because the control may still be handling an event;
    // hiding it first takes it off the screen at once.
    if (QWidget* control = TakeControl()) {
        control->hide();
        control->deleteLater();
    }
}

// ---- range ----

TVirtualBoxRange ComputeVirtualBoxRange(int rowsPerLine, int lineHeight, int position, int clientHeight,
                                        int count, int maxElementCount, bool scrollBarShown)
{
    // Example with one row per line, line height 100, position 250, client height 400, 50 rows and
    // a maximum of 20: the visible rows are 2 to 6, the margin is (20 - 4) / 2 = 8, and the range
    // becomes 0 to 14 after clamping at the start.
    TVirtualBoxRange range;
    // Guards the divisions below; an empty list or a bad line size yields the default range.
    if (count <= 0 || rowsPerLine < 1 || lineHeight < 1)
        return range;
    const int w = rowsPerLine;
    // Every row of the line at C + P, so that the bottom line is whole whatever W is.
    int last = std::min(count - 1, ((clientHeight + position) / lineHeight) * w + w - 1);
    // Rounded down to the first row of the top line, so a line cut by the upper edge counts as
    // visible. When the rows fit without a scroll bar, the range starts at row 0.
    int first = scrollBarShown ? std::min(count - 1, (position / lineHeight) * w) : 0;
    range.VisibleFirst = first;
    range.VisibleLast = last;
    if (last - first < maxElementCount) {
        // The room left under the maximum is split evenly above and below. What is clamped off at
        // one end of the list is not added at the other.
        const int g = std::max(0, (maxElementCount - (last - first)) / 2);
        first = std::max(0, first - g);
        last = std::min(count - 1, last + g);
    }
    range.First = first;
    range.Last = last;
    return range;
}

// ---- the generator ----

class TGenerateBoxElementThread : public TWOCThread {
public:
    TGenerateBoxElementThread(TVirtualScrollBox* box, const TVirtualBoxRange& range)
        : TWOCThread(true, "VirtualScrollBoxThread"), m_box(box), m_range(range)
    {
    }
    ~TGenerateBoxElementThread() override { EndBeforeDestruction(); }

protected:
    void Execute() override
    {
        const int a = m_range.VisibleFirst;
        const int c = m_range.VisibleLast;
        // The rows in view come first, so that the user sees finished rows soonest.
        for (int i = a; i <= c; ++i)
            Generate(i);
        // Then outwards, one row above and one below in turn. With 2 to 6 visible in a range of 0
        // to 14 the order is 1, 7, 0, 8, 9 and so on to 14; the first round with nothing left on
        // either side ends the loop.
        for (int e = 1;; ++e) {
            bool done = false;
            if (a - e >= m_range.First) {
                Generate(a - e);
                done = true;
            }
            if (c + e <= m_range.Last) {
                Generate(c + e);
                done = true;
            }
            if (!done || Terminated())
                break;
        }
    }

private:
    void Generate(int index)
    {
        if (Terminated())
            return;
        // The box is read only in the main thread, and only while this thread was not stopped:
        // a stopped generator may outlive the box.
        Synchronize([this, index] {
            if (!Terminated())
                m_box->GenerationStep(this, index);
        });
    }

    TVirtualScrollBox* m_box;
    // A copy, so a later change of the box's range does not alter the walk of a running thread.
    const TVirtualBoxRange m_range;
};

// ---- canvas scroll box ----

TCanvasScrollBox::TCanvasScrollBox(QWidget* parent) : QScrollArea(parent) {}

bool TCanvasScrollBox::viewportEvent(QEvent* event)
{
    // Wheel, drags and drops arrive here and may run the owner's handlers.
    try {
        if (event->type() == QEvent::Paint) {
            // The viewport is painted here and the event ends here; the rows are child widgets and
            // paint themselves.
            QPainter painter(viewport());
            PaintContent(painter);
            return true;
        }
        return QScrollArea::viewportEvent(event);
    } catch (...) {
        // Qt does not support exceptions passing through its event delivery, so they are reported
        // here and the event counts as handled.
        ReportHandlerException(metaObject()->className());
        return true;
    }
}

// ---- virtual scroll box ----

TVirtualScrollBox::TVirtualScrollBox(QWidget* parent) : TCanvasScrollBox(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The content keeps the size UpdateScrollRange gives it, the height of all lines together; the
    // scroll area must not fit it to the viewport.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("VirtualBoxContent"));
    setWidget(content);
    content->resize(viewport()->width(), 0);
    verticalScrollBar()->setTracking(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { ScrolledTo(value); });
}

TVirtualScrollBox::~TVirtualScrollBox()
{
    // Set first: it turns UpdateRange, ScrolledTo and resizeEvent into no-ops while the rows are
    // being taken down.
    m_destroying = true;
    StopGenerator(!m_inGenerationStep);
    m_generated.clear();
    m_elements.clear();
}

void TVirtualScrollBox::SetLineHeight(int value)
{
    // Zero and negative values are ignored, since the height is a divisor in the range and scroll
    // computations.
    if (value > 0 && value != m_lineHeight) {
        m_lineHeight = value;
        Relayout();
    }
}

void TVirtualScrollBox::SetRowWidth(int value)
{
    if (value > 0 && value != m_rowWidth) {
        m_rowWidth = value;
        Relayout();
    }
}

void TVirtualScrollBox::SetRowsPerLine(int value)
{
    if (value >= 1 && value != m_rowsPerLine) {
        m_rowsPerLine = value;
        Relayout();
    }
}

void TVirtualScrollBox::SetEmptyControlImageResID(const QString& name)
{
    if (name == m_emptyImageResID)
        return;
    // Stored before loading, so a name whose picture is missing is not looked up again until
    // another name is set.
    m_emptyImageResID = name;
    QImage image;
    if (!name.isEmpty()) {
        // A missing picture leaves the box plain.
        try {
            TECResourceManager& manager = ControlResources();
            if (TECPictureResource* picture = manager.GetPictureResource(name)) {
                // Kept with its transparency: the box's own background shows around the drawing.
                if (!picture->Picture.IsEmpty())
                    image = picture->Picture.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                manager.ReleaseResource(picture);
            }
        } catch (const std::exception& e) {
            LogMessage("Empty-box picture " + name.toUtf8() + ": " + e.what());
        }
    }
    // Reached with a null image for an empty name or a failed load, which removes the previous
    // picture.
    SetEmptyControlImage(image);
}

void TVirtualScrollBox::SetEmptyControlImage(const QImage& image)
{
    m_emptyImage = image;
    viewport()->update();
}

TVirtualBoxElement* TVirtualScrollBox::Element(int index) const
{
    return index >= 0 && index < ElementCount() ? m_elements[size_t(index)].get() : nullptr;
}

int TVirtualScrollBox::Position() const
{
    return verticalScrollBar()->value();
}

int TVirtualScrollBox::ClientHeight() const
{
    return viewport()->height();
}

int TVirtualScrollBox::ScrollRange() const
{
    const int n = ElementCount();
    // Rounds up to whole lines: 7 rows at 3 per line with line height 100 give 3 lines, so 300.
    return n > 0 ? ((n + m_rowsPerLine - 1) / m_rowsPerLine) * m_lineHeight : 0;
}

bool TVirtualScrollBox::ScrollBarShown() const
{
    // Worked out from the rows instead of asked of the bar widget, so the answer also holds while
    // the box is hidden or its layout is pending.
    return ElementCount() > 0 && ClientHeight() < ScrollRange();
}

bool TVirtualScrollBox::IsGenerating() const
{
    return m_generator != nullptr && !m_generator->isFinished();
}

void TVirtualScrollBox::AddElement(std::unique_ptr<TVirtualBoxElement> element, int index)
{
    if (!element)
        return;
    // An index of -1 means append. Another index outside the list also appends, but still counts
    // as inserted, so the box does not scroll to the end for it.
    const bool inserted = index != -1;
    if (!inserted || index < 0 || index > ElementCount()) {
        element->Index = ElementCount();
        m_elements.push_back(std::move(element));
    } else {
        m_elements.insert(m_elements.begin() + index, std::move(element));
        // Index must match the place in m_elements, because ReleaseRows compares it with the
        // generated range.
        for (int i = index; i < ElementCount(); ++i)
            m_elements[size_t(i)]->Index = i;
    }
    if (!m_batch)
        LayoutAfterAdding(inserted);
}

void TVirtualScrollBox::AddElement(TCartItemData* item)
{
    AddElement(std::make_unique<TVirtualBoxElement>(item), -1);
}

void TVirtualScrollBox::InsertElement(TCartItemData* item, int index)
{
    AddElement(std::make_unique<TVirtualBoxElement>(item), index);
}

TCartItemData* TVirtualScrollBox::ElementItem(int index) const
{
    const TVirtualBoxElement* element = Element(index);
    return element != nullptr ? element->ItemData : nullptr;
}

QObject* TVirtualScrollBox::ElementRealControl(int index) const
{
    const TVirtualBoxElement* element = Element(index);
    return element != nullptr ? element->GetRealControl() : nullptr;
}

// Puts off the layout until EndElementUpdate, so adding many rows costs one layout instead of one
// per row. The flag is not a counter: pairs must not be nested.
void TVirtualScrollBox::BeginElementUpdate()
{
    m_batch = true;
    m_batchStartCount = ElementCount();
}

void TVirtualScrollBox::EndElementUpdate()
{
    m_batch = false;
    if (ElementCount() != m_batchStartCount)
        LayoutAfterAdding(false);
}

void TVirtualScrollBox::StopGenerator(bool wait)
{
    // A main-thread wait serves the generator's pending step, which sees the thread stopped and
    // does nothing. Inside a step the generator is blocked on us: it cannot be waited for there.
    FreeThread(m_generator, wait && !m_inGenerationStep);
}

void TVirtualScrollBox::ClearElements()
{
    // Stopped before the rows go, since the thread works by row index.
    StopGenerator(true);
    m_generated.clear();
    m_elements.clear();
    m_range = TVirtualBoxRange();
    // From 0 to -1 is an empty interval, so no row index counts as generated.
    m_generationFirst = 0;
    m_generationLast = -1;
    if (!m_destroying)
        Relayout();
}

void TVirtualScrollBox::ForgetGenerated(TVirtualBoxElement* element)
{
    m_generated.erase(std::remove(m_generated.begin(), m_generated.end(), element), m_generated.end());
}

void TVirtualScrollBox::RemoveElementOfControl(QWidget* control)
{
    // A row without a control holds null, so a null argument would match such a row and remove it.
    if (control == nullptr)
        return;
    // The rows behind the removed one move up by one index, which a running generator would not
    // know about.
    StopGenerator(true);
    auto found = std::find_if(m_elements.begin(), m_elements.end(),
                              [control](const auto& element) { return element->GetControl() == control; });
    if (found == m_elements.end())
        return;
    TVirtualBoxElement* element = found->get();
    const bool reuse = ReUseControls && element->HasRealControl();
    ForgetGenerated(element);
    if (reuse) {
        // Taken out of the row before the row is erased, so the widget outlives it and can serve
        // another row from the pool.
        QWidget* real = element->TakeControl();
        real->hide();
        m_controlPool.emplace_back(real);
    }
    const int index = int(found - m_elements.begin());
    m_elements.erase(found);
    for (int i = index; i < ElementCount(); ++i)
        m_elements[size_t(i)]->Index = i;
    Relayout();
}

// Sets all three measures in one go, so that one layout runs instead of one per setter.
void TVirtualScrollBox::SetGeometry(int rowWidth, int lineHeight)
{
    if (rowWidth <= 0 || lineHeight <= 0)
        return;
    // The bar's width is set aside whether or not the bar is shown, so its coming and going does
    // not change the rows per line. A box 640 wide with a 16 wide bar and rows of 200 gets 624 /
    // 200 = 3 per line.
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int rowsPerLine = std::max(1, (width() - barWidth) / rowWidth);
    if (rowWidth == m_rowWidth && lineHeight == m_lineHeight && rowsPerLine == m_rowsPerLine)
        return;
    m_rowWidth = rowWidth;
    m_lineHeight = lineHeight;
    m_rowsPerLine = rowsPerLine;
    UpdateScrollRange();
    UpdateRange(true);
    // UpdateRange places the rows only when it has added placeholders; rows that already had a
    // control need this call to move to the new grid.
    PositionControls();
}

int TVirtualScrollBox::IndexOfItemData(const TCartItemData* itemData) const
{
    // The rows of the current range are tried first, as the item sought often has a widget. If an
    // item occurs more than once, one in this range wins over an earlier one outside it.
    for (int i = std::max(0, m_range.First); i <= m_range.Last && i < ElementCount(); ++i)
        if (m_elements[size_t(i)]->ItemData == itemData)
            return i;
    for (int i = 0; i < ElementCount(); ++i)
        if (m_elements[size_t(i)]->ItemData == itemData)
            return i;
    return -1;
}

// Reaches the rows that have a control at this moment, placeholders included.
void TVirtualScrollBox::SetElementsEnabled(bool enabled)
{
    for (const auto& element : m_elements)
        if (QWidget* control = element->GetControl())
            control->setEnabled(enabled);
}

void TVirtualScrollBox::UpdateElementControls(const TUpdateInfo& info)
{
    if (!OnUpdateBoxElement)
        return;
    // The handler may change the rows: walk a copy.
    const std::vector<TVirtualBoxElement*> rows = m_generated;
    // Rows still showing a placeholder are passed over.
    for (TVirtualBoxElement* element : rows)
        if (QWidget* control = element->GetRealControl())
            OnUpdateBoxElement(control, info);
}

QWidget* TVirtualScrollBox::MakePlaceholder()
{
    // The pool holds guarded pointers, which turn null when a frame is deleted elsewhere; such
    // entries are dropped.
    while (!m_dummyPool.empty()) {
        QPointer<QWidget> frame = m_dummyPool.back();
        m_dummyPool.pop_back();
        if (frame)
            return frame;
    }
    // Shared by the boxes, so names stay distinct between them as well. A frame without a name
    // becomes Placeholder1, Placeholder2 and so on.
    static int counter = 0;
    QWidget* frame = DummyFrameClass ? DummyFrameClass(widget()) : nullptr;
    if (frame == nullptr) {
        auto* plain = new QFrame(widget());
        plain->resize(m_rowWidth, m_lineHeight);
        plain->setAutoFillBackground(true);
        plain->setPalette(palette());
        frame = plain;
    } else {
        TakeRowPlacement(frame, QSize(m_rowWidth, m_lineHeight));
        if (frame->parentWidget() != widget())
            frame->setParent(widget());
    }
    // A unique name per frame, for the form layout's name lookup.
    const QString base = frame->objectName().isEmpty() ? QStringLiteral("Placeholder") : frame->objectName();
    frame->setObjectName(base + QString::number(++counter));
    return frame;
}

void TVirtualScrollBox::UpdateRange(bool refresh)
{
    if (m_destroying)
        return;
    m_lastPosition = Position();
    m_range = ComputeVirtualBoxRange(m_rowsPerLine, m_lineHeight, m_lastPosition, ClientHeight(), ElementCount(),
                                     MaxElementCount, ScrollBarShown());
    // Placing and showing rows can cause scroll and resize events; while this is set, ScrolledTo
    // and resizeEvent do not start another update.
    m_layoutRunning = true;
    bool added = false;
    for (int i = m_range.First; i <= m_range.Last; ++i) {
        TVirtualBoxElement* element = m_elements[size_t(i)].get();
        if (element->HasControl())
            continue;
        QWidget* frame = MakePlaceholder();
        element->SetPlaceholder(frame);
        // Hidden until PositionControls has moved it, so it does not flash at its old or default
        // place.
        frame->hide();
        m_generated.push_back(element);
        added = true;
    }
    if (added)
        PositionControls();
    // A new placeholder always gets a generator, so the rows it releases below are those outside
    // the range just handed to it.
    if (added || m_range.VisibleFirst - m_range.First <= 4 || m_range.Last - m_range.VisibleLast >= 4 ||
        (refresh && ElementCount() > 0)) {
        if (ElementCount() > 0) {
            // No wait is needed: a step still pending from the old thread is turned away by its
            // Terminated check or by GenerationStep, which compares the thread with the current
            // one.
            StopGenerator(false);
            StartGenerator();
        }
    }
    // Must follow StartGenerator, which sets the interval that ReleaseRows keeps.
    if (added)
        ReleaseRows();
    m_layoutRunning = false;
    viewport()->update();
}

void TVirtualScrollBox::PositionControls()
{
    const int w = m_rowsPerLine;
    for (int i = std::max(0, m_range.First); i <= m_range.Last && i < ElementCount(); ++i) {
        QWidget* control = m_elements[size_t(i)]->GetControl();
        if (control == nullptr)
            continue;
        // Content coordinates: the scroll area takes P off.
        control->move((i % w) * m_rowWidth, (i / w) * m_lineHeight);
        control->show();
    }
}

void TVirtualScrollBox::StartGenerator()
{
    // The interval handed to the thread is kept apart from m_range, which changes with the next
    // range update.
    m_generationFirst = m_range.First;
    m_generationLast = m_range.Last;
    m_generator = CreateWOCThread<TGenerateBoxElementThread>(this, m_range);
    m_generator->SetPriority(QThread::LowestPriority);
    m_generator->Resume();
}

// Turns one placeholder into a real row, in the main thread. A pooled control is offered to the
// owner's handler through the control argument; the handler may keep it, put another in its place
// or set null.
void TVirtualScrollBox::GenerationStep(TGenerateBoxElementThread* thread, int index)
{
    if (thread != m_generator || m_destroying)
        return;
    TVirtualBoxElement* element = Element(index);
    // Rows that already have their real control are passed over, so a restarted generator does no
    // work twice.
    if (element == nullptr || !element->IsPlaceholder())
        return;
    QPointer<QWidget> pooled;
    while (!m_controlPool.empty() && !pooled) {
        pooled = m_controlPool.back();
        m_controlPool.pop_back();
    }
    QWidget* control = pooled;
    // Without a factory, or when it makes nothing, the placeholder stays.
    if (OnCreateBoxElement) {
        // While this is set, StopGenerator does not wait. The generator is blocked until this step
        // returns, so a handler that clears the rows would otherwise hang the program.
        m_inGenerationStep = true;
        try {
            OnCreateBoxElement(*element, control);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("VirtualScrollBox.GenerationStep -> ") + e.what());
            control = nullptr;
        } catch (...) {
            LogMessage("VirtualScrollBox.GenerationStep -> unknown exception");
            control = nullptr;
        }
        m_inGenerationStep = false;
    } else {
        control = nullptr;
    }
    if (control == nullptr) {
        // The unused pooled control goes back, so a failed or declined creation does not lose it.
        if (pooled)
            m_controlPool.emplace_back(pooled);
        return;
    }
    // The handler may have cleared or changed the rows meanwhile.
    element = Element(index);
    if (element == nullptr || !element->IsPlaceholder() || m_destroying) {
        // The row no longer needs the control: a pooled one is returned for later use, a newly
        // made one is deleted.
        if (control == pooled.data())
            m_controlPool.emplace_back(pooled);
        else
            control->deleteLater();
        return;
    }
    TakeRowPlacement(control, QSize(m_rowWidth, m_lineHeight));
    if (control->parentWidget() != widget())
        control->setParent(widget());
    QWidget* placeholder = element->TakeControl();
    control->hide();
    // The placeholder already stands at the row's place, so its position is taken over and no new
    // layout is needed. The control stays hidden until the swap is complete, since both would
    // otherwise show at once.
    control->move(placeholder->pos());
    element->SetRealControl(control);
    if (ReUseDummies) {
        placeholder->hide();
        m_dummyPool.emplace_back(placeholder);
    } else {
        placeholder->hide();
        placeholder->deleteLater();
    }
    control->show();
}

void TVirtualScrollBox::ReleaseRows()
{
    // Walks backwards because it erases on the way: erase returns the entry after the removed one,
    // and the decrement then leads to the one before it.
    for (auto it = m_generated.end(); it != m_generated.begin();) {
        --it;
        TVirtualBoxElement* element = *it;
        if (element->Index >= m_generationFirst && element->Index <= m_generationLast)
            continue;
        if (ReUseControls && element->HasRealControl()) {
            QWidget* control = element->TakeControl();
            control->hide();
            m_controlPool.emplace_back(control);
        } else {
            // Placeholders end here too, as do real controls when reuse is off.
            element->FreeControl();
        }
        it = m_generated.erase(it);
    }
}

void TVirtualScrollBox::LayoutAfterAdding(bool inserted)
{
    // Keeps ScrolledTo quiet while the bar's range and value change, so the single UpdateRange
    // below does the work once, at the final position.
    m_batch = true;
    UpdateScrollRange();
    if (ScrollToLastAddedElement && !inserted) {
        // The scroll bar clamps this to the end of the range.
        const int n = ElementCount();
        verticalScrollBar()->setValue(((n + 1) / m_rowsPerLine) * m_lineHeight - ClientHeight());
    }
    UpdateRange(true);
    m_batch = false;
}

void TVirtualScrollBox::Relayout()
{
    // Comes first because a shorter range may make the bar clamp its value, and UpdateRange reads
    // the position from the bar.
    UpdateScrollRange();
    UpdateRange(true);
    PositionControls();
}

void TVirtualScrollBox::UpdateScrollRange()
{
    QWidget* content = widget();
    const int range = ScrollRange();
    content->resize(viewport()->width(), range);
    // Set here as well: a hidden box gets the content's resize event only when shown.
    QScrollBar* bar = verticalScrollBar();
    // The largest position leaves the last line at the bottom edge: a content of 300 in a client
    // height of 250 gives 0 to 50. Content that fits gives 0 to 0.
    bar->setRange(0, std::max(0, range - ClientHeight()));
    bar->setPageStep(std::max(1, ClientHeight()));
    bar->setSingleStep(std::max(1, m_lineHeight));
}

void TVirtualScrollBox::ScrolledTo(int position)
{
    if (m_batch || m_layoutRunning || m_destroying)
        return;
    // This runs from a Qt signal, which exceptions must not pass through.
    try {
        UpdateRangeAfterScroll(position);
    } catch (...) {
        ReportHandlerException(metaObject()->className());
    }
}

void TVirtualScrollBox::UpdateRangeAfterScroll(int position)
{
    // Far enough to matter, or a line came into view or went.
    const TVirtualBoxRange range = ComputeVirtualBoxRange(m_rowsPerLine, m_lineHeight, position, ClientHeight(),
                                                          ElementCount(), MaxElementCount, ScrollBarShown());
    // The distance is measured from the last range update, so small steps add up. With line height
    // 100 and the last update at 200, position 251 triggers a new one even if the same rows are
    // visible.
    if (std::abs(position - m_lastPosition) > m_lineHeight / 2 || range.VisibleFirst != m_range.VisibleFirst ||
        range.VisibleLast != m_range.VisibleLast)
        UpdateRange(false);
}

void TVirtualScrollBox::ScrollBy(int newPosition)
{
    verticalScrollBar()->setValue(newPosition); // the bar clamps it
}

void TVirtualScrollBox::PaintContent(QPainter& painter)
{
    if (!m_elements.empty() || m_emptyImage.isNull())
        return;
    const QRect area = viewport()->rect();
    // A picture larger than the viewport gets negative offsets and is cut equally on opposite
    // sides.
    painter.drawImage((area.width() - m_emptyImage.width()) / 2, (area.height() - m_emptyImage.height()) / 2,
                      m_emptyImage);
}

void TVirtualScrollBox::keyPressEvent(QKeyEvent* event)
{
    if (!ScrollBarShown()) {
        TCanvasScrollBox::keyPressEvent(event);
        return;
    }
    const int p = Position();
    const int l = m_lineHeight;
    switch (event->key()) {
    case Qt::Key_PageUp:
        ScrollBy(p - ClientHeight());
        break;
    case Qt::Key_PageDown:
        ScrollBy(p + ClientHeight());
        break;
    case Qt::Key_End:
        ScrollBy(verticalScrollBar()->maximum());
        break;
    case Qt::Key_Home:
        ScrollBy(0);
        break;
    case Qt::Key_Up:
        // Goes to the top of a line: from 250 with line height 100 to 200, and from 200, already
        // aligned, to 100.
        ScrollBy(p % l == 0 ? p - l : p - p % l);
        break;
    case Qt::Key_Down:
        // From 250 to 300, and from 300 to 400.
        ScrollBy(p - p % l + l);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Accepted without effect, so they do not reach the parent widget.
        break;
    default:
        TCanvasScrollBox::keyPressEvent(event);
        // Returns without the accept below, leaving that decision to the base class.
        return;
    }
    event->accept();
}

void TVirtualScrollBox::wheelEvent(QWheelEvent* event)
{
    if (ScrollBarShown()) {
        const int p = Position();
        const int l = m_lineHeight;
        // One event moves one line, whatever the size of its delta, and ends on a line boundary as
        // the arrow keys do.
        if (event->angleDelta().y() <= 0)
            ScrollBy(p - p % l + l);
        else
            ScrollBy(p % l == 0 ? p - l : p - p % l);
    }
    // Accepted even when there is nothing to scroll, so that a scrolling parent does not move
    // instead.
    event->accept();
}

void TVirtualScrollBox::resizeEvent(QResizeEvent* event)
{
    TCanvasScrollBox::resizeEvent(event);
    if (m_destroying)
        return;
    if (m_elements.empty()) {
        widget()->resize(viewport()->width(), 0);
        viewport()->update(); // the empty-box picture is centred again
        return;
    }
    // The rows per line stay as they are on a resize; the owner changes them through SetGeometry
    // or SetRowsPerLine.
    UpdateScrollRange();
    // A taller viewport may show rows that have no control yet.
    if (!m_batch && !m_layoutRunning)
        UpdateRange(false);
}

void TVirtualScrollBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The key handling needs the focus; an owner that set the policy to NoFocus keeps the box out
    // of it.
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
    TCanvasScrollBox::mouseReleaseEvent(event);
}

bool TVirtualScrollBox::event(QEvent* event)
{
    // Row frames announce a new format; the box has nothing to do with it.
    if (AsWOCMessage(event, kItemFrameAddFormatMessage))
        return true;
    try {
        return TCanvasScrollBox::event(event);
    } catch (...) {
        ReportHandlerException(metaObject()->className());
        return true;
    }
}

// ---- mouse-wheel scroll box ----

TMouseWheelScrollBox::TMouseWheelScrollBox(QWidget* parent) : QScrollArea(parent) {}

// The next line boundary in the wheel's direction. With step 100, position 250 gives 300 towards
// the user and 200 away from him; position 300 gives 400 and 200.
int TMouseWheelScrollBox::WheelTarget(int position, int step, bool towardsUser)
{
    // A step of 0 would divide by zero in the remainder.
    if (step <= 0)
        return position;
    if (towardsUser)
        return position - position % step + step;
    return position % step == 0 ? position - step : position - position % step;
}

void TMouseWheelScrollBox::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(WheelTarget(bar->value(), ScrollHeightMouseWheel, event->angleDelta().y() <= 0));
    event->accept();
}

// ---- drop box ----

TVirtualDragDropScrollBox::TVirtualDragDropScrollBox(QWidget* parent) : TVirtualScrollBox(parent) {}

void TVirtualDragDropScrollBox::SetDragBehaviour(TDragBehaviour value)
{
    m_dragBehaviour = value;
    const bool accept = (value & dbAcceptIDataObject) != 0;
    setAcceptDrops(accept);
    // In a scroll area the drag events arrive at the viewport, so it has to accept drops as well
    // as the box.
    viewport()->setAcceptDrops(accept);
}

void TVirtualDragDropScrollBox::SetFormatSet(const QString& value)
{
    m_formatSet = value;
    m_extensions.clear();
    // The text ".JPG, png,," gives jpg and png: empty parts are skipped, blanks and one leading
    // dot removed. A pattern such as *.jpg keeps its star and matches no file.
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString extension = part.trimmed().toLower();
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (!extension.isEmpty())
            m_extensions << extension;
    }
    m_extensions.sort();
}

bool TVirtualDragDropScrollBox::IsListedFile(const QString& fileName) const
{
    const QFileInfo info(fileName);
    // The suffix is the part after the last dot, in lower case like the stored extensions. Folders
    // and files that do not exist are refused.
    return info.exists() && info.isFile() && m_extensions.contains(info.suffix().toLower());
}

Qt::DropAction TVirtualDragDropScrollBox::AcceptanceTest(const QMimeData* data, Qt::KeyboardModifiers shift,
                                                         const QPoint& point)
{
    Qt::DropAction effect = Qt::IgnoreAction;
    if ((m_dragBehaviour & dbAcceptIDataObject) == 0 || data == nullptr)
        return effect;
    if (OnSystemFileDragOver) {
        // The owner's handler decides by setting effect, which starts as IgnoreAction; the
        // extension check of the dropped names is then not made.
        OnSystemFileDragOver(this, shift, point, effect, data);
    } else {
        // One listed file is enough to accept the whole drag, so the drop handler may also receive
        // files of other types.
        for (const QString& name : GetDroppedFileNames(data))
            if (IsListedFile(name))
                return Qt::CopyAction;
    }
    // Also tried after the owner's handler has refused: a photo object with a listed file name is
    // still accepted.
    if (effect == Qt::IgnoreAction) {
        if (const auto object = GetDroppedObject(data))
            for (const QString& name : object->FileNames)
                if (IsListedFile(name))
                    return Qt::CopyAction;
    }
    return effect;
}

void TVirtualDragDropScrollBox::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void TVirtualDragDropScrollBox::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction effect = AcceptanceTest(event->mimeData(), event->modifiers(), event->position().toPoint());
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The action is set explicitly because the test's result may differ from the one the drag
    // source proposed.
    event->setDropAction(effect);
    event->accept();
}

void TVirtualDragDropScrollBox::dropEvent(QDropEvent* event)
{
    // Tested again with the position and keys at the moment of the drop, which the handler then
    // receives.
    Qt::DropAction effect = AcceptanceTest(event->mimeData(), event->modifiers(), event->position().toPoint());
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    if (OnSystemFileDrop)
        OnSystemFileDrop(this, event->modifiers(), event->position().toPoint(), effect, event->mimeData());
    // Copy is reported whatever the test returned, so that the source does not take the drop for a
    // move and remove its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

namespace {

// The program's own photo drag as the data a system drop would carry.
std::unique_ptr<QMimeData> MimeDataOf(TDragObject* source)
{
    // Drags of another kind, or without photo data, give null, which DragOver and DragDrop treat
    // as a refusal.
    auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    if (photos == nullptr || !photos->Data)
        return nullptr;
    return std::make_unique<TPhotoFileMimeData>(photos->Data);
}

} // namespace

void TVirtualDragDropScrollBox::DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    accept = false;
    // On leaving, the answer is no and the owner's handler is not asked.
    if (state == TDragState::Leave)
        return;
    const auto data = MimeDataOf(source);
    accept = data && AcceptanceTest(data.get(), source->GetShiftState(), pos) != Qt::IgnoreAction;
}

void TVirtualDragDropScrollBox::DragDrop(TDragObject* source, const QPoint& pos)
{
    // The data lives until this method returns; the drop handler must not keep the pointer.
    const auto data = MimeDataOf(source);
    if (!data)
        return;
    Qt::DropAction effect = AcceptanceTest(data.get(), source->GetShiftState(), pos);
    if (effect != Qt::IgnoreAction && OnSystemFileDrop)
        OnSystemFileDrop(this, source->GetShiftState(), pos, effect, data.get());
}

} // namespace woc
