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

void TImageView::AddCell(TAbstractImage* image, std::unique_ptr<TAbstractImage> owned)
{
    if (image == nullptr || image->Width <= 0 || image->Height <= 0)
        return;
    auto cell = owned ? std::make_unique<TImageInfo>(std::move(owned)) : std::make_unique<TImageInfo>(image);
    if (Layout.UseFixedCellSize) {
        Layout.CellWidth = Layout.FixedCellWidth;
        cell->PictureWidth = Layout.FixedCellWidth;
        cell->PictureHeight = Layout.FixedCellHeight;
    } else {
        cell->PictureWidth = image->Width;
        cell->PictureHeight = image->Height;
    }
    cell->Tag = ++TagCounter;
    FillImageTexts(cell.get());
    TImageInfo* added = cell.get();
    Cells.Add(std::move(cell));
    const int size = HighQualityThumbnails ? std::max(added->PictureWidth, added->PictureHeight) : 10;
    image->Preload(size, this, static_cast<intptr_t>(added->Tag), static_cast<int32_t>(added->Tag));
}

void TImageView::SetImages(TAbstractImageList& images, bool ownsImages)
{
    Selection.Clear();
    DrawnCells.Clear();
    GridOrderSelection.Clear();
    Cells.Clear();
    Generation = TagCounter + 1;
    if (ownsImages) {
        // Taken from the back (no shifting of the rest), then added in list order.
        std::vector<std::unique_ptr<TAbstractImage>> taken;
        taken.reserve(static_cast<size_t>(images.Count()));
        while (images.Count() > 0)
            taken.push_back(images.Extract(images.Count() - 1));
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            TAbstractImage* raw = it->get();
            AddCell(raw, std::move(*it));
        }
    } else {
        for (int i = 0; i < images.Count(); ++i)
            AddCell(images.GetItem(i), nullptr);
    }
    // New content starts at the origin with counts for itself; the zoom stays.
    Layout.HorzOffset = 0;
    Layout.VertOffset = 0;
    ArrangeCells();
    UpdateCounts();
    FullRedraw();
}

void TImageView::AddImages(const TAbstractImageList& images)
{
    for (int i = 0; i < images.Count(); ++i)
        AddCell(images.GetItem(i), nullptr);
    Relayout();
}

void TImageView::RemoveImages(const TAbstractImageList& images)
{
    for (int i = Cells.Count() - 1; i >= 0; --i) {
        TImageInfo* cell = Cells.Get(i);
        const TAbstractImage* image = cell->GetImageObject();
        if (image == nullptr || images.IndexOfMatch(*image) < 0)
            continue;
        if (cell->Selected)
            Selection.Remove(cell);
        GridOrderSelection.Remove(cell);
        DrawnCells.Remove(cell);
        if (cell->Group != nullptr) {
            auto& items = cell->Group->Items;
            items.erase(std::remove(items.begin(), items.end(), cell), items.end());
        }
        Cells.Delete(i);
    }
    Relayout();
}

void TImageView::ImagesChanged(const TAbstractImageList& images)
{
    for (int i = 0; i < Cells.Count(); ++i) {
        TImageInfo* cell = Cells.Get(i);
        if (cell->GetImageObject() != nullptr && images.IndexOfMatch(*cell->GetImageObject()) >= 0)
            cell->Changed = true;
    }
    FullRedraw();
}

void TImageView::SourceCleared(TImageSource* source)
{
    if (source == nullptr)
        return;
    TAbstractImageList none;
    SetImages(none, false);
}

void TImageView::FillImageTexts(TImageInfo* cell)
{
    if (cell->GetImageObject() != nullptr) {
        const QString name = cell->GetImageObject()->GetName();
        cell->SetCaption(QFileInfo(name).fileName());
        cell->SetHint(name);
    }
    if (OnGetImageTexts)
        OnGetImageTexts(this, cell);
}

void TImageView::BuildImageHint(TImageInfo* cell)
{
    if (OnGetImageHint)
        OnGetImageHint(this, cell);
}

void TImageView::StartImageDrag() {}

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

void TImageView::SelectGroup(Qt::MouseButton /*button*/, Qt::KeyboardModifiers shift, int group, int /*y*/, int /*x*/)
{
    const TGroup* g = GroupLayout != nullptr ? GroupLayout->GetGroup(group) : nullptr;
    if (g == nullptr)
        return;
    Selection.BeginUpdate();
    if (!(shift & Qt::ControlModifier))
        Selection.Clear();
    for (TGroupedObject* item : g->Items)
        if (auto* cell = dynamic_cast<TImageInfo*>(item))
            Selection.Add(cell);
    Selection.EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Layout and appearance

void TImageView::FullRedraw()
{
    FullRedrawPending = true;
    RefreshScrollBars();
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

void TImageView::SelectionChanged()
{
    update();
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TImageView::SelectImage(int index, bool add)
{
    TImageInfo* cell = Cells.Get(index);
    if (cell == nullptr)
        return;
    Selection.BeginUpdate();
    if (!add)
        Selection.Clear();
    Selection.Add(cell);
    Selection.EndUpdate();
}

void TImageView::ClearSelection()
{
    Selection.Clear();
}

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
        if (DispatchPreloadMessage(e, *this))
            return true;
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
