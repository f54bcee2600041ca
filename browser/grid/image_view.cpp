/*
 * Builds the picture grid widget and joins its settings, its layout core and its grouping engine.
 * The layout core does the geometry and asks back through this view for cell sizes, group counts
 * and header heights. Appearance setters store a value and ask for a full redraw, while SetZoom,
 * SetArrangement, ArrangeCells and UpdateCounts first copy the client size into the core and then
 * settle which scroll bars are wanted. Hit tests go straight to the core. Messages posted to the
 * view are picked out in event before QWidget sees them.
 */
#include "browser/grid/image_view.h"

#include "controls/base/ec_control.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/small_helpers.h"
#include "foundation/ui/file_usage_db.h"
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
    // Qt no longer clears the background before a paint, so each paint must cover its whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // hints follow the pointer
    Selection.SetChangeHandler([this](TImageInfoSelectedList*) { SelectionChanged(); });
    CreateScrollBars();
    CreateIdleTimer();
    // One column of CellWidth by one row of CellHeight.
    resize(Layout.CellWidth, Layout.CellHeight);
    SyncClientSize();
}

TImageView::~TImageView()
{
    // No selection event while tearing down; late thumbnail notifications carry older tags.
    Selection.SetChangeHandler(nullptr);
    // The registry was given this view's address, so the view leaves it before the address goes
    // stale.
    if (FileUsageMarksOn)
        GetFileUsageDB()->RemoveListener(this);
    // With TagCounter at 40, Generation becomes 41, above each tag counted so far.
    Generation = TagCounter + 1;
    for (TImageInfo* cell : DrawnCells.ItemsInOrder())
        cell->Visible = false;
    ForgetScreenDemand();
}

// ---------------------------------------------------------------------------------------------
// Content

bool TImageView::CellPictureSize(int index, int& width, int& height) const
{
    const TImageInfo* cell = Cells.Get(index);
    if (cell == nullptr)
        return false;
    // A fixed size replaces the picture's own, so the picture is not looked at here. The outputs
    // are written even when the answer is false: callers must go by the result.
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
    // No engine, an engine without layout support and switched-off grouping all give 0, so a count
    // above 0 also proves that GroupLayout is not null, which SetZoom relies on.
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
    RefreshScrollBars();
    // Qt merges pending update calls into one paint event, so a row of setters costs one repaint.
    update();
}

// A hidden view gets its resize event only when shown: the layout steps read the size first.
void TImageView::SyncClientSize()
{
    // The shown scroll bars take their part of the window.
    Layout.ClientWidth = ScrollClientSize(TGraphScrollBar::sbHorizontal);
    Layout.ClientHeight = ScrollClientSize(TGraphScrollBar::sbVertical);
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
    // An empty WantHorzBar leaves the flag alone; a given one is taken over even when the zoom
    // then stops.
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
    // Compared before the layout takes the new value, or the two would be equal at every call.
    if (arrangement != Layout.Arrangement())
        FullRedrawPending = true;
    // Arrangement 1 wants only the horizontal bar, 2 only the vertical one, and other values
    // neither.
    if (UseScrollBars) {
        HorzBarWanted = arrangement == 1;
        VertBarWanted = arrangement == 2;
    }
    Layout.SetArrangement(arrangement);
    if (Cells.Count() > 0)
        ResetScrollBars(); // the bars start again at the origin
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
    // Captions change the row heights, which must be known before FullRedraw refreshes the scroll
    // bars.
    Layout.RecomputeRowHeights();
    FullRedraw();
}

template <class T>
void TImageView::StoreAndRedraw(T& field, T value)
{
    // An unchanged value stops here, so a page that sets its whole appearance again causes no
    // repaint by it.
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
    // A blur of 9 is stored as 6, and -1 as 0.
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
    // No answer keeps the flag. An answer with UseScrollBars off turns it off, where SetZoom would
    // leave it.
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
    // Passing the present zoom reads the client size again and, unless the layout stops it, drops
    // the header controls and fires OnViewScale.
    SetZoom(Layout.Zoom());
    // SetZoom returns before its own redraw when the layout stops it, so the redraw is asked for
    // here too.
    FullRedraw();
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
    // The row comes first here, while MouseToCell gives the column first. An index outside the
    // list gives nullptr.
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
    // Entry 0 in selection order, which need not be the topmost in the grid. If it is no file
    // picture the result is empty, even when a later entry is one.
    const TImageInfo* cell = Selection.GetItem(0);
    const auto* file = cell != nullptr ? dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()) : nullptr;
    return file != nullptr ? file->GetFileName() : QString();
}

void TImageView::SetGroupEngine(IGroupImagesEngine* engine)
{
    GroupEngine = engine;
    // An engine that lacks IImageViewGrouping, like nullptr, leaves GroupLayout null and the grid
    // ungrouped. Neither pointer is owned, so the engine must be detached with nullptr before it
    // is freed.
    GroupLayout = dynamic_cast<IImageViewGrouping*>(engine);
    if (Cells.Count() > 0)
        Relayout();
}

// ---------------------------------------------------------------------------------------------
// Events and painting

bool TImageView::event(QEvent* e)
{
    // The other handlers, painting and mouse input among them, are called from QWidget::event, so
    // this one try block catches what they throw; Qt does not support exceptions passing through
    // its event loop.
    try {
        if (TWOCMessage* message = AsWOCMessage(e, kDeselectAfterDropMessage)) {
            ClearSelection();
            message->Result = 0;
            return true;
        }
        if (DispatchPreloadMessage(e, *this))
            return true;
        if (e->type() == TFileUsageDB::UsageChangedEventType()) {
            // The snapshot carries the old marks: the repaint that follows draws afresh.
            FullRedrawPending = true;
            SnapshotValid = false;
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

} // namespace woc
