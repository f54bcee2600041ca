// TImageView: painting through the back buffer and the snapshot, shadows, captions and frames,
// the overlays drawn on the window, fast-quality scrolling with the idle upgrade, and the
// thumbnail question (9260) and notice (9261) of the preload thread.

#include "browser/grid/image_view.h"

#include "app/core/woc_app.h"
#include "controls/base/ec_control.h"
#include "foundation/text/small_helpers.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/fonts/woc_font.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/image_server.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace woc {

namespace {

// Rows are drawn this far below the client area.
constexpr int kOverdraw = 60;
// The shadow template's margin around the shadow rectangle.
constexpr int kShadowMargin = 10;
// Templates this wide or wider are made of a blurred tile instead of blurring them whole.
constexpr int kWideTemplate = 201;
// The cached blur is stretched onto templates whose width differs by at most these.
constexpr int kNarrowReuse = 4;
constexpr int kWideReuse = 19;
// The tile of wide templates: its size, the corner size, the length of the edge pieces.
constexpr int kTile = 100;
constexpr int kTileCorner = 20;
constexpr int kTilePiece = 50;
// Thumbnail notices repaint at most this often (one frame at 60 frames a second).
constexpr qint64 kNoticeFrameMs = 16;
// Captions fit only into a vertical gap of at least this.
constexpr int kMinCaptionGap = 18;

// The Gaussian's half-width before truncation.
constexpr int kMaxKernelSize = 100;
// Both tails together below half a grey level are cut off.
constexpr double kKernelTail = 1.0 / 510.0;

// Float noise must not turn an exact value into the one below when truncated.
uint8_t TruncByte(double value)
{
    value += 1e-9;
    if (value <= 0)
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<uint8_t>(value);
}

} // namespace

EGaussianBlur::EGaussianBlur() : EWOCException(MessageOnly{}, QByteArrayLiteral("Error")) {}

void GaussianBlur(QImage& bitmap, double radius)
{
    if (bitmap.format() != QImage::Format_RGB888)
        throw EGaussianBlur();
    if (!(radius > 0) || bitmap.isNull())
        return;

    std::array<double, 2 * kMaxKernelSize + 1> weights{};
    double sum = 0;
    for (int j = -kMaxKernelSize; j <= kMaxKernelSize; ++j) {
        const double t = j / radius;
        weights[static_cast<size_t>(j + kMaxKernelSize)] = std::exp(-t * t / 2);
        sum += weights[static_cast<size_t>(j + kMaxKernelSize)];
    }
    for (double& w : weights)
        w /= sum;
    int size = kMaxKernelSize;
    double tail = 0;
    while (tail < kKernelTail && size > 1) {
        tail += 2 * weights[static_cast<size_t>(size + kMaxKernelSize)];
        --size;
    }
    std::vector<double> kernel(static_cast<size_t>(2 * size + 1));
    sum = 0;
    for (int j = -size; j <= size; ++j) {
        kernel[static_cast<size_t>(j + size)] = weights[static_cast<size_t>(j + kMaxKernelSize)];
        sum += kernel[static_cast<size_t>(j + size)];
    }
    for (double& w : kernel)
        w /= sum;

    // One line of pixels (a row, or a column gathered into a row) convolved in place.
    const auto blurLine = [&](std::vector<uint8_t>& line) {
        const int count = static_cast<int>(line.size() / 3);
        const std::vector<uint8_t> source = line;
        for (int x = 0; x < count; ++x) {
            double r = 0;
            double g = 0;
            double b = 0;
            for (int n = -size; n <= size; ++n) {
                const double w = kernel[static_cast<size_t>(n + size)];
                const size_t at = static_cast<size_t>(std::clamp(x - n, 0, count - 1)) * 3;
                r += w * source[at];
                g += w * source[at + 1];
                b += w * source[at + 2];
            }
            line[static_cast<size_t>(x) * 3] = TruncByte(r);
            line[static_cast<size_t>(x) * 3 + 1] = TruncByte(g);
            line[static_cast<size_t>(x) * 3 + 2] = TruncByte(b);
        }
    };
    const int width = bitmap.width();
    const int height = bitmap.height();
    std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        uchar* row = bitmap.scanLine(y);
        std::copy(row, row + line.size(), line.begin());
        blurLine(line);
        std::copy(line.begin(), line.end(), row);
    }
    line.assign(static_cast<size_t>(height) * 3, 0);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            std::copy_n(bitmap.constScanLine(y) + x * 3, 3, line.begin() + y * 3);
        blurLine(line);
        for (int y = 0; y < height; ++y)
            std::copy_n(line.begin() + y * 3, 3, bitmap.scanLine(y) + x * 3);
    }
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

void TImageView::CreateIdleTimer()
{
    IdleTimer = new QTimer(this);
    IdleTimer->setSingleShot(true);
    IdleTimer->setInterval(0);
    connect(IdleTimer, &QTimer::timeout, this, [this] {
        try {
            AppIdle();
        } catch (...) {
            ReportHandlerException("TImageView");
        }
    });
}

TImageInfo* TImageView::FindCellById(intptr_t cellId, bool visibleOnly) const
{
    if (cellId <= 0)
        return nullptr;
    const auto id = static_cast<uint32_t>(cellId);
    for (TImageInfo* cell : DrawnCells.ItemsInOrder())
        if (cell->Tag == id && cell->Visible)
            return cell;
    if (visibleOnly)
        return nullptr;
    if (CellsByIdMembership != Cells.Membership()) {
        CellsById.clear();
        CellsById.reserve(static_cast<size_t>(Cells.Count()));
        for (int i = 0; i < Cells.Count(); ++i)
            CellsById.emplace(Cells.Get(i)->Tag, Cells.Get(i));
        CellsByIdMembership = Cells.Membership();
    }
    const auto it = CellsById.find(id);
    return it == CellsById.end() ? nullptr : it->second;
}

bool TImageView::CellOnScreen(const TImageInfo* cell) const
{
    if (cell->Visible)
        return true;
    if (Layout.Cols() <= 0 || Layout.Rows() <= 0)
        return false;
    // The rows and columns DrawCells walks (group bands only push rows further down).
    int firstColumn = -1;
    int firstRow = -1;
    Layout.MouseToCell(0, 0, firstColumn, firstRow);
    if (firstColumn < 0 || firstRow < 0)
        return false;
    const int bottom = Layout.ClientHeight + kOverdraw;
    for (int row = firstRow; row < Layout.Rows() && Layout.RowTop(row) - Layout.VertOffset < bottom; ++row) {
        int left = Layout.ColumnLeft(firstColumn) - Layout.HorzOffset;
        for (int column = firstColumn; column < Layout.Cols() && left < Layout.ClientWidth; ++column) {
            if (GetCellAt(row, column) == cell)
                return true;
            left += Layout.GetColWidth() + Layout.GapX();
        }
    }
    return false;
}

bool TImageView::CellMeets(const TImageInfo* cell, const QRect& area) const
{
    if (cell == nullptr || Layout.Cols() <= 0 || Layout.Rows() <= 0)
        return false;
    int firstColumn = -1;
    int firstRow = -1;
    int lastColumn = -1;
    int lastRow = -1;
    Layout.MouseToCell(area.left(), area.top(), firstColumn, firstRow);
    Layout.MouseToCell(area.right(), area.bottom(), lastColumn, lastRow);
    if (firstRow < 0 || lastRow < 0)
        return false;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (GetCellAt(row, column) == cell)
                return true;
    return false;
}

bool TImageView::WMICQueryImageNeed(intptr_t cellId, int32_t tag, bool visibleOnly, bool nearOnly) const
{
    if (static_cast<uint32_t>(tag) < Generation)
        return false;
    if (visibleOnly)
        return !Frozen && !Purging && FindCellById(cellId, true) != nullptr;
    if (!nearOnly)
        return true;
    // A screen beyond each edge of the shown part: the pictures a customer scrolls to next.
    const int width = Layout.ClientWidth;
    const int height = Layout.ClientHeight;
    try {
        return CellMeets(FindCellById(cellId, false), QRect(-width, -height, 3 * width, 3 * height));
    } catch (const EImageViewGrouping&) {
        return true; // no lookup by place in this arrangement: as any other background load
    }
}

void TImageView::WMICImagePainted(intptr_t cellId, int32_t tag)
{
    if (Frozen || static_cast<uint32_t>(tag) < Generation)
        return;
    // Removing cells keeps the generation: a notice for a removed cell finds no cell here.
    TImageInfo* cell = FindCellById(cellId, false);
    if (cell == nullptr)
        return;
    const TAbstractImage* image = cell->GetImageObject();
    if (image == nullptr || image->Width <= 0 || image->Height <= 0)
        return;
    if (cell->Changed) {
        InvalidateCell(cell);
        Layout.RecomputeRowHeights();
    }
    cell->Delivered = true;
    // A picture off the screen (most background preloads) changes nothing that is shown; a
    // paint fetches it afresh once it comes into view.
    if (!CellOnScreen(cell))
        return;
    FullRedrawPending = true;
    SnapshotValid = false;
    RepaintForNotice();
}

void TImageView::RepaintForNotice()
{
    // The whole client: a paint of part of it would leave the snapshot with holes.
    const qint64 since = LastPaintClock.isValid() ? LastPaintClock.elapsed() : kNoticeFrameMs;
    if (since >= kNoticeFrameMs) {
        update();
        return;
    }
    if (NoticeRepaintTimer == nullptr) {
        NoticeRepaintTimer = new QTimer(this);
        NoticeRepaintTimer->setSingleShot(true);
        connect(NoticeRepaintTimer, &QTimer::timeout, this, [this] { update(); });
    }
    if (!NoticeRepaintTimer->isActive())
        NoticeRepaintTimer->start(static_cast<int>(kNoticeFrameMs - since));
}

bool TImageView::IsPreloadWanted(intptr_t requesterParam, const TPreloadQuery& query)
{
    return WMICQueryImageNeed(requesterParam, query.RequesterTag, query.Urgent != 0, query.NearOnly != 0);
}

void TImageView::PreloadReady(intptr_t requesterParam, int32_t requesterTag)
{
    WMICImagePainted(requesterParam, requesterTag);
}

QImage TImageView::FetchBitmap(TImageInfo* cell, int size)
{
    TAbstractImage* image = cell->GetImageObject();
    if (image == nullptr)
        return {};
    return image->GetBitmapAsync(size, this, static_cast<intptr_t>(cell->Tag), static_cast<int32_t>(cell->Tag));
}

// ---------------------------------------------------------------------------------------------
// The paint pipeline

bool TImageView::ViewChanged() const
{
    return Layout.HorzOffset != LastHorzOffset || Layout.VertOffset != LastVertOffset || Layout.Zoom() != LastZoom
           || FullRedrawPending;
}

void TImageView::Freeze()
{
    // The snapshot it replaces becomes the next paint's buffer: no fresh window-sized buffer
    // (with its page faults) for every frame while scrolling.
    SpareBuffer = std::move(SnapshotImage);
    SnapshotImage = Buffer; // shared until the next paint draws a new buffer
    Frozen = true;
}

void TImageView::Unfreeze()
{
    Frozen = false;
}

void TImageView::AppIdle()
{
    if (Frozen || Painting || !FastQualityFlag)
        return;
    FullRedrawPending = true;
    update();
    FastQualityFlag = false;
}

void TImageView::paintEvent(QPaintEvent* e)
{
    if (Painting)
        return;
    if (Frozen) {
        // Painting is blocked: the window keeps showing the last picture.
        QPainter painter(this);
        if (!SnapshotImage.isNull())
            painter.drawImage(0, 0, SnapshotImage);
        return;
    }
    Painting = true;
    try {
        SyncClientSize();
        const QSize client = QSize(Layout.ClientWidth, Layout.ClientHeight).expandedTo(QSize(1, 1));
        PaintRegion = e->region();
        PaintCoversClient = (QRegion(QRect(QPoint(0, 0), client)) - PaintRegion).isEmpty();
        // A buffer the snapshot still shares is replaced, not copied and then overwritten.
        if (Buffer.size() != client || !Buffer.isDetached()) {
            if (SpareBuffer.size() == client && SpareBuffer.isDetached())
                Buffer = std::move(SpareBuffer);
            else
                Buffer = QImage(client, QImage::Format_RGB32);
            SpareBuffer = QImage();
        }
        Buffer.fill(ColorToQColor(ColorValue));
        const bool drawCells = Layout.Cols() > 0 && Layout.Rows() > 0;
        ScreenSizes.clear();
        PaintServer = nullptr;
        if (drawCells) {
            QPainter bufferPainter(&Buffer);
            BufferPainter = &bufferPainter;
            DrawCells();
            BufferPainter = nullptr;
            bufferPainter.end();
            // Take the snapshot from a buffer drawn whole and fresh.
            if (PaintCoversClient && (ViewChanged() || !SnapshotValid)) {
                Freeze();
                Unfreeze();
                SnapshotValid = true;
            }
        }
        if (PaintCoversClient)
            ReportScreenDemand();
        QPainter painter(this);
        painter.drawImage(0, 0, Buffer);
        DrawOverlays(painter);
        painter.end();
        if (drawCells && OnPaint)
            OnPaint(this);
    } catch (...) {
        // A failed paint shows what it has; the next one starts afresh.
        BufferPainter = nullptr;
    }
    PaintRegion = QRegion();
    PruneScaledBitmaps();
    PrefetchedCell = nullptr;
    PrefetchedBitmap = QImage();
    Painting = false;
    LastHorzOffset = Layout.HorzOffset;
    LastVertOffset = Layout.VertOffset;
    LastZoom = Layout.Zoom();
    FullRedrawPending = false;
    LastPaintClock.restart();
    // Smooth pictures once the scrolling has stopped.
    if (FastQualityFlag && IdleTimer != nullptr)
        IdleTimer->start();
}

void TImageView::DrawCells()
{
    Purging = true;
    for (TImageInfo* cell : DrawnCells.ItemsInOrder())
        cell->Visible = false;
    DrawnCells.Clear();
    Purging = false;
    if (Cells.Count() == 0 || Layout.Cols() <= 0 || Layout.Rows() <= 0)
        return;

    const int clientWidth = Layout.ClientWidth;
    const int clientHeight = Layout.ClientHeight;
    const int gx = Layout.GapX();
    const int gy = Layout.GapY();
    const int columnWidth = Layout.GetColWidth();
    int firstColumn = -1;
    int firstRow = -1;
    Layout.MouseToCell(0, 0, firstColumn, firstRow);
    if (firstColumn < 0 || firstRow < 0)
        return;

    // The first row of each group: a group's header band lies above its first row.
    const int groups = GroupCount();
    std::vector<int> groupStarts;
    groupStarts.reserve(static_cast<size_t>(groups));
    for (int g = 0, start = 0; g < groups; ++g) {
        groupStarts.push_back(start);
        start += Layout.GroupRowCount(g);
    }
    const int band = groups > 0 ? HeaderHeight() + gy : 0;
    auto group = std::lower_bound(groupStarts.begin(), groupStarts.end(), firstRow);

    int top = Layout.RowTop(firstRow) - Layout.VertOffset;
    for (int row = firstRow; row < Layout.Rows() && top < clientHeight + kOverdraw; ++row) {
        if (row > firstRow) {
            // Bands of the groups starting at this row push it down.
            for (auto g = group; g != groupStarts.end() && *g == row; ++g)
                top += band;
        }
        for (; group != groupStarts.end() && *group == row; ++group) {
            const int g = static_cast<int>(group - groupStarts.begin());
            const QRect header = Layout.GroupHeaderRect(g).translated(0, -Layout.VertOffset);
            if (BufferPainter != nullptr && header.intersects(QRect(0, 0, clientWidth, clientHeight)))
                GroupLayout->DrawHeader(*BufferPainter, g, header);
        }
        const int height = Layout.GetRowHeight(row);
        int left = Layout.ColumnLeft(firstColumn) - Layout.HorzOffset;
        for (int column = firstColumn; column < Layout.Cols() && left < clientWidth; ++column) {
            const QRect cellRect(left, top, columnWidth, height);
            if (!cellRect.isEmpty() && (PaintRegion.isEmpty() || PaintRegion.intersects(cellRect)))
                DrawCell(column, row, 0, cellRect);
            left += columnWidth + gx;
        }
        top += height + gy;
    }
}

void TImageView::DrawCell(int column, int row, uint32_t /*state*/, const QRect& cellRect)
{
    if (BufferPainter == nullptr)
        return;
    try {
        TImageInfo* cell = GetCellAt(row, column);
        if (cell != nullptr && cell->Changed) {
            InvalidateCell(cell);
            Layout.RecomputeRowHeights();
        }
        if (cell == nullptr)
            return;
        // The picture's own size (the fixed size in fixed-cell mode) gives the box.
        const TAbstractImage* image = cell->GetImageObject();
        int pictureWidth = Layout.UseFixedCellSize ? Layout.FixedCellWidth : (image ? image->Width : 0);
        int pictureHeight = Layout.UseFixedCellSize ? Layout.FixedCellHeight : (image ? image->Height : 0);
        const QRect box = pictureWidth > 0 && pictureHeight > 0 ? Layout.PictureBox(cellRect, pictureWidth, pictureHeight)
                                                                : cellRect;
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
                                   box.left() + box.width() - cellRect.left(),
                                   box.top() + box.height() - cellRect.top()};
        cell->CenterX = static_cast<float>(RoundToInt(box.width() / 2.0) + box.left());
        cell->CenterY = static_cast<float>(RoundToInt(box.height() / 2.0) + box.top());
        cell->Visible = true;
        DrawnCells.Add(cell);

        // The thumbnail box matters where a whole picture is drawn into a fixed cell: there it
        // is the bitmap's size (no taller than the box), centred and top-aligned. Elsewhere the
        // picture fills its box, and the bitmap is fetched once, by DrawImage.
        QRect thumbnail = box;
        if (Layout.UseFixedCellSize && FixedCellShowWhole) {
            PrefetchedBitmap = FetchBitmap(cell, std::max(box.width(), box.height()));
            PrefetchedCell = cell;
            if (!PrefetchedBitmap.isNull() && PrefetchedBitmap.height() > 0) {
                int w = PrefetchedBitmap.width();
                int h = PrefetchedBitmap.height();
                if (h > box.height()) {
                    w = w * box.height() / h;
                    h = box.height();
                }
                thumbnail = QRect(box.left() + (box.width() - w) / 2, box.top(), w, h);
            }
        }
        NoteScreenPicture(image, std::max(box.width(), box.height()));
        if (ShadowEnabled)
            DrawShadow(box, thumbnail, cellRect);
        DrawImage(cell, thumbnail);
        if (ShowCaptionsValue)
            DrawCaption(cell, cellRect);
        if (FrameEnabled)
            DrawFrame(box);
    } catch (...) {
        // One cell that cannot be drawn leaves its place empty.
    }
}

void TImageView::DrawImage(TImageInfo* cell, const QRect& thumbnailBox)
{
    if (BufferPainter == nullptr || cell == nullptr)
        return;
    QPainter& painter = *BufferPainter;
    const QRect box(cell->PictureLeft, cell->PictureTop, cell->PictureWidth, cell->PictureHeight);
    if (cell->Delivered && SnapshotValid && !ViewChanged() && SnapshotImage.size() == Buffer.size()) {
        painter.drawImage(box.topLeft(), SnapshotImage, box);
    } else if (cell->GetImageObject() != nullptr) {
        const QImage bitmap =
            PrefetchedCell == cell ? PrefetchedBitmap : FetchBitmap(cell, std::max(box.width(), box.height()));
        PrefetchedCell = nullptr;
        PrefetchedBitmap = QImage();
        if (!bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0) {
            const bool smooth = !FastQualityFlag || HighQualityThumbnails;
            if (!Layout.UseFixedCellSize) {
                painter.drawImage(box.topLeft(), ScaledBitmap(cell, bitmap, box.size(), smooth));
            } else if (FixedCellShowWhole) {
                painter.drawImage(thumbnailBox.topLeft(), ScaledBitmap(cell, bitmap, thumbnailBox.size(), smooth));
            } else {
                // Cropping: the picture fills the fixed cell along its longer side and is
                // centred across it; what sticks out is clipped.
                const int fixedWidth = Layout.FixedCellWidth;
                const int fixedHeight = Layout.FixedCellHeight;
                QRect target;
                if (fixedWidth < fixedHeight) {
                    const int drawnWidth = bitmap.width() * fixedHeight / bitmap.height();
                    target = QRect(box.left() - (drawnWidth - box.width()) / 2, box.top(), drawnWidth, fixedHeight);
                } else {
                    const int drawnHeight = bitmap.height() * fixedWidth / bitmap.width();
                    target = QRect(box.left(), box.top() - (drawnHeight - box.height()) / 2, fixedWidth, drawnHeight);
                }
                painter.save();
                painter.setClipRect(QRect(box.left(), box.top(), fixedWidth, fixedHeight));
                painter.drawImage(target.topLeft(), ScaledBitmap(cell, bitmap, target.size(), smooth));
                painter.restore();
            }
        }
    }
    if (FileUsageMarksOn) {
        if (const auto* file = dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()))
            if (const TWOCApp* app = GetWOCApp())
                app->DrawFileUsageMark(file->GetFileName(), box.left(), painter, box.top(), box.width(), box.height());
    }
    if (IsCellBusy(cell))
        DrawBusyMark(painter, box);
    if (OnImagePaint)
        OnImagePaint(this, cell, painter);
}

void TImageView::DrawBusyMark(QPainter& painter, const QRect& box) const
{
    // Opaque and drawn without smoothing, in the grid's own frame and selection colours: a repaint
    // from the snapshot draws it again over itself pixel for pixel.
    const int side = std::clamp(std::min(box.width(), box.height()) / 2, 12, 32);
    const QRect badge(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ColorToQColor(FrameColor), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(badge.adjusted(0, 0, -1, -1));
    // An hourglass: two triangles meeting in the middle, between two bars.
    const QColor ink = ColorToQColor(SelectionFrameColor);
    const int w = side * 2 / 5, h = side * 3 / 5;
    const QPoint c = badge.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const int left = c.x() - w / 2, right = c.x() + w / 2, top = c.y() - h / 2, bottom = c.y() + h / 2;
    painter.drawRect(QRect(left - 1, top - 2, w + 3, 2));
    painter.drawRect(QRect(left - 1, bottom + 1, w + 3, 2));
    painter.drawPolygon(QPolygon({QPoint(left, top), QPoint(right, top), c}));
    painter.drawPolygon(QPolygon({QPoint(left, bottom), QPoint(right, bottom), c}));
    painter.restore();
}

void TImageView::SetFileUsageMarks(bool on)
{
    if (on == FileUsageMarksOn)
        return;
    FileUsageMarksOn = on;
    if (on)
        GetFileUsageDB()->AddListener(this);
    else
        GetFileUsageDB()->RemoveListener(this);
    FullRedraw();
}

QString TImageView::ShownHint(const TImageInfo* cell) const
{
    if (cell == nullptr)
        return {};
    if (FileUsageMarksOn) {
        if (const auto* file = dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()))
            if (const TWOCApp* app = GetWOCApp())
                return app->GetImageHintText(file->GetFileName(), cell->Hint);
    }
    return cell->Hint;
}

void TImageView::NoteScreenPicture(const TAbstractImage* image, int requestedSize)
{
    const auto* served = dynamic_cast<const TISImage*>(image);
    if (served == nullptr || served->GetServer() == nullptr)
        return;
    // The pictures of one view come from one server.
    PaintServer = served->GetServer();
    ScreenSizes.push_back(requestedSize);
}

void TImageView::ReportScreenDemand()
{
    if (DemandServer != PaintServer)
        ForgetScreenDemand();
    if (PaintServer == nullptr)
        return;
    DemandServer = PaintServer;
    DemandServer->SetScreenDemand(this, ScreenSizes);
}

void TImageView::ForgetScreenDemand()
{
    if (DemandServer != nullptr)
        TImageServer::ForgetScreenDemand(DemandServer, this);
    DemandServer = nullptr;
}

// A smooth copy serves a fast paint too; a fast one is replaced when smooth is wanted (the idle
// repaint after scrolling).
const QImage& TImageView::ScaledBitmap(const TImageInfo* cell, const QImage& bitmap, const QSize& size, bool smooth)
{
    TScaledBitmap& scaled = ScaledBitmaps[cell->Tag];
    if (scaled.SourceKey == bitmap.cacheKey() && scaled.Size == size && !scaled.Image.isNull()
        && (scaled.Smooth || !smooth))
        return scaled.Image;
    scaled.SourceKey = bitmap.cacheKey();
    scaled.Size = size;
    scaled.Smooth = smooth;
    scaled.Image = bitmap.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    return scaled.Image;
}

// Only the cells of the last paint keep their scaled bitmaps.
void TImageView::PruneScaledBitmaps()
{
    if (ScaledBitmaps.size() <= static_cast<size_t>(DrawnCells.Count()))
        return;
    std::unordered_map<uint32_t, TScaledBitmap> kept;
    for (const TImageInfo* cell : DrawnCells.ItemsInOrder())
        if (auto it = ScaledBitmaps.find(cell->Tag); it != ScaledBitmaps.end())
            kept.emplace(cell->Tag, std::move(it->second));
    ScaledBitmaps = std::move(kept);
}

void TImageView::DrawCaption(TImageInfo* cell, const QRect& cellRect)
{
    if (BufferPainter == nullptr || Layout.GapY() < kMinCaptionGap)
        return;
    QPainter& painter = *BufferPainter;
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font());
    QString text = cell->Caption;
    int measured = metrics.horizontalAdvance(text);
    if (measured > cellRect.width()) {
        // The longest prefix with "..." that fits; none fitting keeps the whole caption.
        for (int k = static_cast<int>(text.size()) - 1; k >= 1; --k) {
            const QString candidate = text.left(k) + QStringLiteral("...");
            measured = metrics.horizontalAdvance(candidate);
            if (measured <= cellRect.width()) {
                text = candidate;
                break;
            }
        }
    }
    const int left = RoundToInt(cellRect.left() + (cellRect.width() - measured) / 2.0);
    const int top = cell->PictureTop + cell->PictureHeight;
    painter.drawText(QPoint(left, top + metrics.ascent()), text);
}

void TImageView::DrawFrame(const QRect& box)
{
    QPainter& painter = *BufferPainter;
    const int inset = FrameWidth == 1 ? 1 : RoundToInt(FrameWidth / 2.0);
    painter.setPen(QPen(ColorToQColor(FrameColor), FrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const int l = box.left();
    const int t = box.top();
    const int r = l + box.width() - inset;
    const int b = t + box.height() - inset;
    const QPoint outline[] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    painter.drawPolyline(outline, 5);
}

// Selection and focus frames, the rubber band and the drop marker, on the window.
void TImageView::DrawOverlays(QPainter& painter)
{
    painter.setBrush(Qt::NoBrush);
    const bool focused = hasFocus();
    for (const TImageInfo* cell : DrawnCells.ItemsInOrder()) {
        // A 1-pixel pen covers the box's own pixels as the platform's rectangle does.
        const QRect frame(cell->PictureLeft, cell->PictureTop, cell->PictureWidth - 1, cell->PictureHeight - 1);
        if (cell->Selected) {
            painter.setPen(QPen(ColorToQColor(SelectionFrameColor), SelectionFrameWidth, Qt::SolidLine));
            painter.drawRect(frame);
        }
        if (focused && cell->Column == CurrentColumn && cell->Row == CurrentRow) {
            painter.setPen(QPen(ColorToQColor(FocusFrameColor), FocusFrameWidth, FocusFramePenStyle));
            painter.drawRect(frame);
        }
    }
    // The band a test set, else the one the mouse is dragging.
    const std::optional<QRect> bandOverlay = RubberBandOverlay ? RubberBandOverlay
                                             : BandShown       ? std::optional<QRect>(BandRect())
                                                               : std::nullopt;
    if (bandOverlay) {
        // The colour value goes unchanged into the low three bytes, the alpha into the top one.
        const QRect band = bandOverlay->translated(-Layout.HorzOffset, -Layout.VertOffset);
        const QColor fill = QColor::fromRgba((static_cast<QRgb>(SelectionRectFillAlpha) << 24)
                                             | (SelectionRectFillColor & 0xFFFFFFU));
        const QColor border = QColor::fromRgba((static_cast<QRgb>(SelectionRectBorderAlpha) << 24)
                                               | (SelectionRectBorderColor & 0xFFFFFFU));
        painter.fillRect(band, fill);
        painter.setPen(QPen(border, 1.0));
        painter.drawRect(band);
    }
    if (DropMarkerCell != nullptr) {
        const int index = DrawnCells.IndexOf(DropMarkerCell);
        if (index >= 0) {
            const TImageInfo* cell = DropMarkerCell;
            int gap = Layout.GapX();
            if (index > 0) {
                const int distance = cell->PictureLeft - DrawnCells.GetItem(index - 1)->CellRect.Right;
                if (distance > 0)
                    gap = distance;
            }
            const int x = cell->PictureLeft - gap / 2;
            painter.setPen(QPen(Qt::black, 2, Qt::SolidLine));
            painter.drawLine(x, cell->PictureTop, x, cell->PictureTop + cell->PictureHeight);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shadows

void TImageView::EnsureShadowTemplate()
{
    if (!ShadowEnabled || Cells.Count() == 0)
        return;
    const TShadowKey key{Layout.GetColWidth() + 2 * kShadowMargin,
                         RoundToInt(Layout.Zoom() * Layout.CellHeight) + 2 * kShadowMargin, ShadowBlurValue,
                         ShadowColor, ColorValue};
    if (key == ShadowBuiltFor && !ShadowTemplate.isNull())
        return;
    // A new blur or new colours blur again; a new size may reuse the cached blur.
    const bool force = key.Blur != ShadowBuiltFor.Blur || key.Color != ShadowBuiltFor.Color
                       || key.Background != ShadowBuiltFor.Background;
    BuildShadow(force);
}

void TImageView::BuildShadow(bool force)
{
    if (Cells.Count() == 0 || !ShadowEnabled)
        return;
    const int width = Layout.GetColWidth() + 2 * kShadowMargin;
    const int height = RoundToInt(Layout.Zoom() * Layout.CellHeight) + 2 * kShadowMargin;
    const QColor background = ColorToQColor(ColorValue);
    const QColor shadow = ColorToQColor(ShadowColor);
    ShadowBuiltFor = {width, height, ShadowBlurValue, ShadowColor, ColorValue};
    ShadowTemplate = QImage(width, height, QImage::Format_RGB888);
    ShadowTemplate.fill(background);
    {
        QPainter p(&ShadowTemplate);
        p.fillRect(QRect(kShadowMargin, kShadowMargin, width - 2 * kShadowMargin, height - 2 * kShadowMargin), shadow);
    }
    if (ShadowBlurValue == 0)
        return;
    const int reuse = width < kWideTemplate ? kNarrowReuse : kWideReuse;
    if (!force && !ShadowCache.isNull() && std::abs(width - ShadowCache.width()) <= reuse) {
        ShadowTemplate = ShadowCache.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return;
    }
    if (width < kWideTemplate) {
        GaussianBlur(ShadowTemplate, ShadowBlurValue);
    } else {
        // Corners and edge pieces from a blurred tile; the centre stays the solid colour.
        QImage tile(kTile, kTile, QImage::Format_RGB888);
        tile.fill(background);
        {
            QPainter p(&tile);
            p.fillRect(QRect(kShadowMargin, kShadowMargin, kTile - 2 * kShadowMargin, kTile - 2 * kShadowMargin), shadow);
        }
        GaussianBlur(tile, ShadowBlurValue);
        const int far = kTile - kTileCorner;
        QPainter p(&ShadowTemplate);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), tile, QRect(0, 0, kTileCorner, kTileCorner));
        p.drawImage(QPoint(width - kTileCorner, 0), tile, QRect(far, 0, kTileCorner, kTileCorner));
        p.drawImage(QPoint(0, height - kTileCorner), tile, QRect(0, far, kTileCorner, kTileCorner));
        p.drawImage(QPoint(width - kTileCorner, height - kTileCorner), tile, QRect(far, far, kTileCorner, kTileCorner));
        for (int x = kTileCorner; x < width - kTileCorner; x += kTilePiece) {
            const int length = std::min(kTilePiece, width - kTileCorner - x);
            p.drawImage(QPoint(x, 0), tile, QRect(kTileCorner, 0, length, kTileCorner));
            p.drawImage(QPoint(x, height - kTileCorner), tile, QRect(kTileCorner, far, length, kTileCorner));
        }
        for (int y = kTileCorner; y < height - kTileCorner; y += kTilePiece) {
            const int length = std::min(kTilePiece, height - kTileCorner - y);
            p.drawImage(QPoint(0, y), tile, QRect(0, kTileCorner, kTileCorner, length));
            p.drawImage(QPoint(width - kTileCorner, y), tile, QRect(far, kTileCorner, kTileCorner, length));
        }
    }
    ShadowCache = ShadowTemplate.copy();
}

// The shadow is the picture box moved by the offsets with a blurred margin of up to 10 pixels,
// cut from the template's corners; it is drawn before the picture, which covers it.
void TImageView::DrawShadow(const QRect& pictureBox, const QRect& thumbnailBox, const QRect& cellRect)
{
    if (ShadowBlurValue == 0 || BufferPainter == nullptr)
        return;
    EnsureShadowTemplate();
    if (ShadowTemplate.isNull())
        return;
    const int ox = RoundToInt(Layout.Zoom() * ShadowOffsetX);
    const int oy = RoundToInt(Layout.Zoom() * ShadowOffsetY);
    const int u = std::max(0, kShadowMargin - std::abs(ox));
    const int v = std::max(0, kShadowMargin - std::abs(oy));
    const int dx = ox < 0 ? 2 * ox : 0;
    const int dy = oy < 0 ? 2 * oy : 0;
    const int templateWidth = ShadowTemplate.width();
    const int templateHeight = ShadowTemplate.height();
    QPoint target;
    int workWidth = 0;
    int workHeight = 0;
    const bool whole = FixedCellShowWhole;
    if (pictureBox.height() >= pictureBox.width() || whole) {
        const QRect box = whole ? thumbnailBox : pictureBox;
        workWidth = box.width() + 2 * kShadowMargin;
        workHeight = box.height() + 2 * kShadowMargin;
        target = whole ? thumbnailBox.topLeft() : QPoint(pictureBox.left() + dx, pictureBox.top() + dy);
    } else {
        workWidth = templateWidth;
        workHeight = pictureBox.height() + 2 * kShadowMargin;
        target = QPoint(cellRect.left() + dx, pictureBox.top() + dy);
    }
    if (ShadowWork.size() != QSize(workWidth, workHeight))
        ShadowWork = QImage(workWidth, workHeight, QImage::Format_RGB888);
    ShadowWork.fill(ColorToQColor(ShadowColor));
    {
        const int left = workWidth / 2;
        const int right = workWidth - left;
        const int upper = workHeight / 2;
        const int lower = workHeight - upper;
        QPainter p(&ShadowWork);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), ShadowTemplate, QRect(0, 0, left, upper));
        p.drawImage(QPoint(left, 0), ShadowTemplate, QRect(templateWidth - right, 0, right, upper));
        p.drawImage(QPoint(0, upper), ShadowTemplate, QRect(0, templateHeight - lower, left, lower));
        p.drawImage(QPoint(left, upper), ShadowTemplate, QRect(templateWidth - right, templateHeight - lower, right, lower));
    }
    BufferPainter->drawImage(target, ShadowWork, QRect(u, v, workWidth - u - 1, workHeight - v - 1));
}

} // namespace woc
