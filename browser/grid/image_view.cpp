#include "browser/grid/image_view.h"

#include "controls/base/ec_control.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/small_helpers.h"
#include "imaging/fonts/woc_font.h"
#include "imaging/server/abstract_image.h"

#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace woc {

namespace {

// Posted by the photo book editor after a drop onto the grid: empty the selection.
constexpr int kDeselectAfterDropMessage = kControlMoveMessage;

constexpr float kMaxShadowBlur = 6.0F;

} // namespace

TImageView::TImageView(QWidget* parent) : QWidget(parent), Layout(*this)
{
    setObjectName(QStringLiteral("ImageView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // hints follow the pointer
    Selection.SetChangeHandler([this](TImageInfoSelectedList*) { SelectionChanged(); });
    // One column of CellWidth by one row of CellHeight.
    resize(Layout.CellWidth, Layout.CellHeight);
    SyncClientSize();
}

TImageView::~TImageView()
{
    // No selection event while tearing down; late thumbnail notifications carry older tags.
    Selection.SetChangeHandler(nullptr);
    Generation = TagCounter + 1;
    for (TImageInfo* cell : DrawnCells.ItemsInOrder())
        cell->Visible = false;
}

// ---------------------------------------------------------------------------------------------
// Content

bool TImageView::CellPictureSize(int index, int& width, int& height) const
{
    const TImageInfo* cell = Cells.Get(index);
    if (cell == nullptr)
        return false;
    if (Layout.UseFixedCellSize) {
        width = Layout.FixedCellWidth;
        height = Layout.FixedCellHeight;
        return width > 0 && height > 0;
    }
    // The picture's own size: the size stored on the cell becomes the box size at each paint.
    const TAbstractImage* image = cell->GetImageObject();
    if (image == nullptr || image->Width <= 0 || image->Height <= 0)
        return false;
    width = image->Width;
    height = image->Height;
    return true;
}

int TImageView::GroupCount() const
{
    if (GroupLayout == nullptr || !GroupLayout->GroupingActive())
        return 0;
    return GroupLayout->GroupCount();
}

int TImageView::GroupSize(int group) const
{
    const TGroup* g = GroupLayout != nullptr ? GroupLayout->GetGroup(group) : nullptr;
    return g != nullptr ? static_cast<int>(g->Items.size()) : 0;
}

int TImageView::HeaderHeight() const
{
    return GroupLayout != nullptr ? GroupLayout->HeaderHeight() : 0;
}

void TImageView::InvalidateCell(TImageInfo* cell)
{
    if (cell != nullptr)
        cell->Changed = false;
    update();
}

bool TImageView::CanFocusCell(int /*column*/, int /*row*/)
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// Layout and appearance

void TImageView::FullRedraw()
{
    FullRedrawPending = true;
    update();
}

// A hidden view gets its resize event only when shown: the layout steps read the size first.
void TImageView::SyncClientSize()
{
    Layout.ClientWidth = width();
    Layout.ClientHeight = height();
}

void TImageView::SetImageSize(int pixels)
{
    Layout.CellWidth = pixels;
    Layout.CellHeight = pixels;
    FullRedraw();
}

void TImageView::SetCellHeight(int pixels)
{
    Layout.SetCellHeight(pixels);
    FullRedraw();
}

void TImageView::SetZoom(double zoom)
{
    SyncClientSize();
    const TImageGridLayout::TZoomResult result = Layout.SetZoom(zoom);
    if (result.WantHorzBar && UseScrollBars)
        HorzBarWanted = *result.WantHorzBar;
    if (result.Stopped)
        return;
    if (GroupCount() > 0)
        GroupLayout->RemoveHeaderControls();
    if (OnViewScale)
        OnViewScale(this);
    FullRedraw();
}

void TImageView::SetImageSpacingX(int pixels)
{
    if (pixels == Layout.ImageSpacingX)
        return;
    Layout.ImageSpacingX = pixels;
    FullRedraw();
}

void TImageView::SetImageSpacingY(int pixels)
{
    if (pixels == Layout.ImageSpacingY)
        return;
    Layout.ImageSpacingY = pixels;
    FullRedraw();
}

void TImageView::SetArrangement(uint8_t arrangement)
{
    SyncClientSize();
    if (arrangement != Layout.Arrangement())
        FullRedrawPending = true;
    if (UseScrollBars) {
        HorzBarWanted = arrangement == 1;
        VertBarWanted = arrangement == 2;
    }
    Layout.SetArrangement(arrangement);
    update();
}

void TImageView::SetColumnCount(int count)
{
    Layout.SetColumnCount(count);
    update();
}

void TImageView::SetBorderStyle(uint8_t style)
{
    BorderStyleValue = style;
    FullRedraw();
}

void TImageView::SetShowCaptions(bool show)
{
    if (show == ShowCaptionsValue)
        return;
    ShowCaptionsValue = show;
    Layout.RecomputeRowHeights();
    FullRedraw();
}

template <class T>
void TImageView::StoreAndRedraw(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    FullRedraw();
}

void TImageView::SetFocusFrameColor(TColor color) { StoreAndRedraw(FocusFrameColor, color); }
void TImageView::SetFocusFrameWidth(int width) { StoreAndRedraw(FocusFrameWidth, width); }
void TImageView::SetFocusFramePenStyle(Qt::PenStyle style) { StoreAndRedraw(FocusFramePenStyle, style); }
void TImageView::SetSelectionFrameColor(TColor color) { StoreAndRedraw(SelectionFrameColor, color); }
void TImageView::SetSelectionFrameWidth(int width) { StoreAndRedraw(SelectionFrameWidth, width); }
void TImageView::SetFrameEnabled(bool enabled) { StoreAndRedraw(FrameEnabled, enabled); }
void TImageView::SetFrameColor(TColor color) { StoreAndRedraw(FrameColor, color); }
void TImageView::SetFrameWidth(int width) { StoreAndRedraw(FrameWidth, width); }
void TImageView::SetShadowEnabled(bool enabled) { StoreAndRedraw(ShadowEnabled, enabled); }
void TImageView::SetShadowColor(TColor color) { StoreAndRedraw(ShadowColor, color); }
void TImageView::SetShadowOffsetX(float offset) { StoreAndRedraw(ShadowOffsetX, offset); }
void TImageView::SetShadowOffsetY(float offset) { StoreAndRedraw(ShadowOffsetY, offset); }
void TImageView::SetColor(TColor color) { StoreAndRedraw(ColorValue, color); }

void TImageView::SetShadowBlur(float blur)
{
    if (blur == ShadowBlurValue)
        return;
    ShadowBlurValue = std::clamp(blur, 0.0F, kMaxShadowBlur);
    FullRedraw();
}

void TImageView::ArrangeCells()
{
    SyncClientSize();
    Layout.ArrangeCells();
    if (Cells.Count() > 0 && UseScrollBars) {
        HorzBarWanted = Layout.Arrangement() == 1;
        VertBarWanted = Layout.Arrangement() == 2;
    }
    update();
}

void TImageView::UpdateCounts()
{
    SyncClientSize();
    const std::optional<bool> wantHorz = Layout.UpdateCounts();
    if (wantHorz)
        HorzBarWanted = UseScrollBars && *wantHorz;
}

void TImageView::RecomputeRowHeights()
{
    Layout.RecomputeRowHeights();
}

void TImageView::Relayout()
{
    // New content needs new counts in every arrangement, then the zoom's own pass.
    Layout.ArrangeCells();
    SetZoom(Layout.Zoom());
    FullRedraw();
}

void TImageView::ScrollTo(int horz, int vert)
{
    Layout.HorzOffset = std::clamp(horz, 0, std::max(0, Layout.GetContentWidth() - width()));
    Layout.VertOffset = std::clamp(vert, 0, std::max(0, Layout.GetContentHeight() - height()));
    update();
}

// ---------------------------------------------------------------------------------------------
// Queries

TAbstractImage* TImageView::GetImage(int index) const
{
    const TImageInfo* cell = Cells.Get(index);
    return cell != nullptr ? cell->GetImageObject() : nullptr;
}

TImageInfo* TImageView::GetCellAt(int row, int column) const
{
    return Cells.Get(Layout.GetCellIndex(row, column));
}

void TImageView::MouseToCell(int x, int y, int& column, int& row) const
{
    Layout.MouseToCell(x, y, column, row);
}

// The picture boxes are worked out from the current layout, which is what the last paint drew
// unless the layout changed since (then the next paint follows it anyway).
bool TImageView::IsOffPicture(int x, int y) const
{
    return Layout.IsOffPicture(x, y);
}

bool TImageView::IsOnPicture(int x, int y, int column, int row) const
{
    return Layout.IsOnPicture(x, y, column, row);
}

bool TImageView::HitGroupHeader(int x, int y, int row, int& group) const
{
    return Layout.HitGroupHeader(x, y, row, group);
}

// ---------------------------------------------------------------------------------------------
// Selection and grouping

QString TImageView::FirstSelectedFileImage() const
{
    const TImageInfo* cell = Selection.GetItem(0);
    const auto* file = cell != nullptr ? dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()) : nullptr;
    return file != nullptr ? file->GetFileName() : QString();
}

void TImageView::SetGroupEngine(IGroupImagesEngine* engine)
{
    GroupEngine = engine;
    GroupLayout = dynamic_cast<IImageViewGrouping*>(engine);
    if (Cells.Count() > 0)
        Relayout();
}

// ---------------------------------------------------------------------------------------------
// Events and painting

bool TImageView::event(QEvent* e)
{
    try {
        if (TWOCMessage* message = AsWOCMessage(e, kDeselectAfterDropMessage)) {
            ClearSelection();
            message->Result = 0;
            return true;
        }
        if (TWOCMessage* message = AsWOCMessage(e, kPreloadReadyMessage)) {
            // The cell is found by its tag, never through the pointer a late notification carries.
            const auto tag = static_cast<uint32_t>(message->LParam);
            if (tag >= Generation) {
                for (int i = 0; i < Cells.Count(); ++i) {
                    TImageInfo* cell = Cells.Get(i);
                    if (cell->Tag == tag) {
                        cell->Delivered = true;
                        if (cell->Visible)
                            update();
                        break;
                    }
                }
            }
            return true;
        }
        return QWidget::event(e);
    } catch (...) {
        ReportHandlerException("TImageView");
        return true;
    }
}

bool TImageView::focusNextPrevChild(bool /*next*/)
{
    // Tab and Backtab reach the key handler like the arrows, Return and Escape.
    return false;
}

void TImageView::resizeEvent(QResizeEvent* e)
{
    try {
        QWidget::resizeEvent(e);
        SyncClientSize();
        UpdateCounts();
        if (Layout.Arrangement() != 0)
            Layout.RecomputeRowHeights();
        FullRedraw();
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

void TImageView::paintEvent(QPaintEvent* /*e*/)
{
    try {
        RenderBuffer();
        QPainter painter(this);
        painter.drawImage(0, 0, Buffer);
    } catch (...) {
        BufferPainter = nullptr;
        ReportHandlerException("TImageView");
    }
}

void TImageView::RenderBuffer()
{
    SyncClientSize();
    if (Buffer.size() != size())
        Buffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Buffer.fill(ColorToQColor(ColorValue));
    for (TImageInfo* cell : DrawnCells.ItemsInOrder())
        cell->Visible = false;
    DrawnCells.Clear();
    FullRedrawPending = false;
    if (Cells.Count() == 0)
        return;

    QPainter painter(&Buffer);
    BufferPainter = &painter;
    const int w = width();
    const int h = height();
    if (GroupCount() > 0) {
        for (int g = 0; g < GroupCount(); ++g) {
            const QRect band = Layout.GroupHeaderRect(g).translated(0, -Layout.VertOffset);
            if (band.intersects(rect()))
                GroupLayout->DrawHeader(painter, g, band);
        }
    }
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = 0;
    int lastRow = 0;
    Layout.MouseToCell(0, 0, firstColumn, firstRow);
    Layout.MouseToCell(w - 1, h - 1, lastColumn, lastRow);
    for (int row = std::max(firstRow, 0); row <= lastRow; ++row) {
        const int top = Layout.RowTop(row) - Layout.VertOffset;
        for (int column = std::max(firstColumn, 0); column <= lastColumn; ++column) {
            const QRect cellRect(Layout.ColumnLeft(column) - Layout.HorzOffset, top, Layout.GetColWidth(),
                                 Layout.GetRowHeight(row));
            const TImageInfo* cell = GetCellAt(row, column);
            if (cell == nullptr)
                continue;
            uint32_t state = cell->Selected ? static_cast<uint32_t>(icsSelected) : 0U;
            if (column == CurrentColumn && row == CurrentRow)
                state |= icsFocused;
            DrawCell(column, row, state, cellRect);
        }
    }
    BufferPainter = nullptr;
}

void TImageView::DrawCell(int column, int row, uint32_t state, const QRect& cellRect)
{
    TImageInfo* cell = GetCellAt(row, column);
    if (cell == nullptr || BufferPainter == nullptr)
        return;
    QPainter& painter = *BufferPainter;
    int pw = 0;
    int ph = 0;
    const int index = Cells.IndexOf(cell);
    const QRect box = CellPictureSize(index, pw, ph) ? Layout.PictureBox(cellRect, pw, ph) : cellRect;

    cell->View = this;
    cell->Row = row;
    cell->Column = column;
    cell->CellRect = {cellRect.left(), cellRect.top(), cellRect.left() + cellRect.width(),
                      cellRect.top() + cellRect.height()};
    cell->PictureLeft = box.left();
    cell->PictureTop = box.top();
    cell->PictureWidth = box.width();
    cell->PictureHeight = box.height();
    cell->PictureBoxOffsets = {box.left() - cellRect.left(), box.top() - cellRect.top(),
                               box.left() + box.width() - cellRect.left(), box.top() + box.height() - cellRect.top()};
    cell->CenterX = static_cast<float>(RoundToInt(box.width() / 2.0) + box.left());
    cell->CenterY = static_cast<float>(RoundToInt(box.height() / 2.0) + box.top());
    cell->Visible = true;
    DrawnCells.Add(cell);

    if (FrameEnabled && FrameWidth > 0) {
        painter.setPen(QPen(ColorToQColor(FrameColor), FrameWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(-FrameWidth, -FrameWidth, FrameWidth - 1, FrameWidth - 1));
    }
    DrawImage(cell, box);
    if (ShowCaptionsValue)
        DrawCaption(cell, cellRect);
    if ((state & icsSelected) != 0) {
        const int frame = std::max(SelectionFrameWidth, 2);
        const QColor colour =
            SelectionFrameWidth > 0 ? ColorToQColor(SelectionFrameColor) : ColorToQColor(SelectionRectBorderColor);
        painter.setPen(QPen(colour, frame));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(frame / 2, frame / 2, -(frame + 1) / 2, -(frame + 1) / 2));
    }
    if ((state & icsFocused) != 0 && hasFocus() && FocusFrameWidth > 0) {
        painter.setPen(QPen(ColorToQColor(FocusFrameColor), FocusFrameWidth, FocusFramePenStyle));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cellRect.adjusted(0, 0, -1, -1));
    }
}

void TImageView::DrawImage(TImageInfo* cell, const QRect& thumbnailBox)
{
    if (BufferPainter == nullptr || cell->GetImageObject() == nullptr)
        return;
    const int size = std::max(thumbnailBox.width(), thumbnailBox.height());
    const QImage bitmap = cell->GetImageObject()->GetBitmapAsync(size, this, reinterpret_cast<intptr_t>(cell),
                                                                 static_cast<int32_t>(cell->Tag));
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) {
        // Nothing to show yet: a quiet placeholder keeps the grid's rhythm.
        BufferPainter->fillRect(thumbnailBox, QColor(0xE6, 0xE6, 0xE6));
        return;
    }
    BufferPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    BufferPainter->drawImage(thumbnailBox, bitmap);
}

void TImageView::DrawCaption(TImageInfo* cell, const QRect& cellRect)
{
    QPainter& painter = *BufferPainter;
    const QFontMetrics metrics(painter.font());
    const QRect textRect(cellRect.left(), cellRect.bottom() - metrics.height() + 1, cellRect.width(), metrics.height());
    painter.fillRect(textRect, QColor(255, 255, 255, 200));
    painter.setPen(Qt::black);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
                     metrics.elidedText(cell->Caption, Qt::ElideMiddle, cellRect.width()));
}

} // namespace woc
