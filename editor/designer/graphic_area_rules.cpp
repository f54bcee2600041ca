/*
 * Answers an area's mouse and selection questions from the arguments alone, keeping no state.
 * Tests run in order and the first match wins, so their order is the priority. The caller gathers
 * the facts beforehand, as TPictureArea::UpdateCursor does for AreaCursor.
 */
#include "editor/designer/graphic_area_rules.h"

#include "editor/designer/edit_frame_geometry.h"

#include <cmath>
#include <cstdlib>

namespace woc {

bool PixelHit(const QPoint& pos, double scale, QSizeF elementSizeMM,
              const std::function<QPointF(QPointF)>& toLocal, const QImage& lastImage)
{
    if (!(scale > 0) || !toLocal)
        return false;
    // toLocal works in millimetres, so pixels are divided by the scale going in and multiplied
    // again coming out: at scale 2, pixel 30 goes in as 15 mm.
    const QPointF local = toLocal(QPointF(pos) / scale) * scale;
    const double width = std::round(scale * elementSizeMM.width());
    const double height = std::round(scale * elementSizeMM.height());
    if (!(local.x() >= 0 && local.x() < width && local.y() >= 0 && local.y() < height))
        return false;
    if (lastImage.width() == 1 && lastImage.height() == 1)
        return true;
    const int x = static_cast<int>(std::floor(local.x()));
    const int y = static_cast<int>(std::floor(local.y()));
    // The image can be smaller than the rounded rectangle, and pixel() must not be asked beyond
    // its edges.
    if (x < 0 || y < 0 || x >= lastImage.width() || y >= lastImage.height())
        return false;
    return qAlpha(lastImage.pixel(x, y)) != 0;
}

TFrameKind ChooseFrameKind(const TFrameChoice& c)
{
    if (c.HideFramesOnPage && !(c.IsLabel && c.FreeEditing && !c.BorderColorNone))
        return TFrameKind::None;
    if (c.Selected)
        return (c.CollageElement && !c.FixedPos) || c.FreeEditing ? TFrameKind::Edit : TFrameKind::Select;
    if (c.MovingCopy)
        return TFrameKind::FakeEdit;
    if (c.Hovered && !c.SnapDragRunning)
        return TFrameKind::Highlight;
    return TFrameKind::None;
}

bool PressKeepsSelection(bool selected, bool ctrlDown, bool rightButton)
{
    return selected && (!ctrlDown || rightButton);
}

bool MoveStarts(QPointF pressMM, QPointF pointerMM)
{
    // Rounding half to even, as the positions were always rounded.
    const double dx = std::nearbyint(pointerMM.x()) - std::nearbyint(pressMM.x());
    const double dy = std::nearbyint(pointerMM.y()) - std::nearbyint(pressMM.y());
    // Press 10.4 and pointer 18.5 round to 10 and 18: a difference of 8, no move yet. At 18.6 it
    // is 9 and the move starts.
    return std::abs(dx) > 8 || std::abs(dy) > 8;
}

int AreaCursor(const TCursorChoice& c, int pictureAreaCursor)
{
    if (c.Selected && !c.FixedPos && (!c.FixedLayoutPage || c.FreeEditing))
        return ScreenCursor::Move;
    if (c.Fixed)
        return ArrowCursorId;
    return pictureAreaCursor;
}

}  // namespace woc
