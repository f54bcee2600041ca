// The geometric operations on a print area that the layout machinery uses: resizing with the
// elements, cutting along the cut rectangles, mirroring a cover, free and cascade placement,
// page halves and building an area from a layout record of the automatic-layout library.

#include "model/elements/deco_def.h"
#include "model/elements/model_helpers.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

constexpr double kHalfDegree = 0.0087266;
constexpr double kPlacementStep = 10.0;
constexpr int kPlacementTries = 129;

// Reduces the angle to its excess over the last full quarter turn. Because floor rounds down, the
// rest is not negative for negative angles either, so -pi/2 gives 0 as well.
bool IsAxisAligned(double angle)
{
    const double quarter = M_PI / 2;
    const double rest = angle - std::floor(angle / quarter) * quarter;
    return rest < kHalfDegree;
}

// The element step of ResizeWithElements.
void ResizeElement(TGraphicDef* element, bool moveElements, TElementScaleMode scaleMode, bool offsetMode, int digits,
                   double dx, double dy, double sx, double sy)
{
    // Offset mode keeps the distance from the area's middle, the other mode the relative place:
    // when the width grows from 200 to 300, a centre at 60 goes to 110 in the first and to 90 in
    // the second.
    if (moveElements) {
        if (offsetMode) {
            element->SetHCenter(RoundTo(element->HCenter + dx, digits));
            element->SetVCenter(RoundTo(element->VCenter + dy, digits));
        } else {
            element->SetHCenter(RoundTo(element->HCenter * sx, digits));
            element->SetVCenter(RoundTo(element->VCenter * sy, digits));
        }
    }
    // Per-axis mode gives a turned element one common factor, because two factors would skew its
    // right angles. With esmNone neither branch runs and the size stays.
    const bool uniform = scaleMode == esmUniform || (scaleMode == esmPerAxis && !IsAxisAligned(element->Angle));
    if (uniform) {
        const bool xDiffers = std::fabs(sx - 1) > 1e-5;
        const bool yDiffers = std::fabs(sy - 1) > 1e-5;
        double k = 0;
        // If just one axis changes, its factor applies; otherwise the smaller one does. Factors 2
        // and 1 give 2, factors 2 and 1.5 give 1.5.
        if (xDiffers != yDiffers)
            k = xDiffers ? sx : sy;
        else
            k = sx < sy ? sx : sy;
        element->SetHSize(RoundTo(element->HSize * k, digits));
        element->SetVSize(RoundTo(element->VSize * k, digits));
    } else if (scaleMode == esmPerAxis) {
        const double c = std::fabs(std::cos(element->Angle));
        const double s = std::fabs(std::sin(element->Angle));
        const double w = element->GetHSize() * sx;
        const double h = element->GetVSize() * sy;
        // Solves w = c * W + s * H and h = s * W + c * H for the sizes W and H; at a quarter turn
        // W takes h and H takes w. At 45 degrees d would be 0, but such angles took the uniform
        // branch.
        const double d = c * c - s * s;
        if (std::fabs(d) > 1e-12) {
            element->SetHSize(RoundTo((c * w - s * h) / d, digits));
            element->SetVSize(RoundTo((c * h - s * w) / d, digits));
        }
    }
}

struct TBox {
    double Left, Top, Right, Bottom;
};

TBox BoxOf(const TSizeDef* element)
{
    const double w = element->GetHSize();
    const double h = element->GetVSize();
    return {element->GetHCenter() - w / 2, element->GetVCenter() - h / 2, element->GetHCenter() + w / 2,
            element->GetVCenter() + h / 2};
}

} // namespace

// Resizes the area with its top-left corner held in place, then its frames and labels. Shifts and
// factors come from the old size, so they are computed before the setters run, and a size of 0
// must not reach the division.
void TPrintDef::ResizeWithElements(bool moveElements, TElementScaleMode scaleMode, double newWidth, double newHeight,
                                   bool offsetMode, int8_t digits)
{
    if (HSize == 0 || VSize == 0)
        return;
    const bool hasCentre = HCenter != 0 || VCenter != 0;
    const double oldLeft = HCenter - HSize / 2;
    const double oldTop = VCenter - VSize / 2;
    const double dx = (newWidth - HSize) / 2;
    const double dy = (newHeight - VSize) / 2;
    const double sx = newWidth / HSize;
    const double sy = newHeight / VSize;
    if (std::fabs(sx - 1) < 1e-8 && std::fabs(sy - 1) < 1e-8)
        return;
    SetHSize(newWidth);
    SetVSize(newHeight);
    if (hasCentre) {
        SetHCenter(RoundTo(oldLeft + newWidth / 2, digits));
        SetVCenter(RoundTo(oldTop + newHeight / 2, digits));
    }
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        TPictureDef* frame = PictureDefs.GetItem(i);
        // The photo's alignment and the frame's old size are read before ResizeElement overwrites
        // the frame, since ScalePhotoWithFrame is given both old and new sizes.
        const TPosAlign mode = frame->Photo->DeterminePosAlign();
        const double oldWidth = frame->HSize;
        const double oldHeight = frame->VSize;
        ResizeElement(frame, moveElements, scaleMode, offsetMode, digits, dx, dy, sx, sy);
        frame->ScalePhotoWithFrame(false, mode, frame->HSize, oldWidth, frame->VSize, oldHeight);
    }
    for (int i = 0; i < LabelDefs.Count(); ++i)
        ResizeElement(LabelDefs.GetItem(i), moveElements, scaleMode, offsetMode, digits, dx, dy, sx, sy);
}

// Copies the frames and labels that pass the test into a new area without an owner and shifts the
// copies. The source stays unchanged, and its cut rectangles and vector panel do not come along.
// The test sees the position before the shift.
template <class Test>
std::unique_ptr<TPrintDef> TPrintDef::CopyElementsIf(double width, double height, Test test, double dx,
                                                     double dy) const
{
    auto result = std::make_unique<TPrintDef>(nullptr);
    result->HSize = width;
    result->VSize = height;
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        const TPictureDef* frame = PictureDefs.GetItem(i);
        if (!test(frame))
            continue;
        auto copy = std::make_unique<TPictureDef>(result.get());
        copy->Assign(frame, 1);
        copy->SetHCenter(copy->HCenter + dx);
        copy->SetVCenter(copy->VCenter + dy);
        result->InsertPictureDef(std::move(copy), -1);
    }
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        const TLabelDef* label = LabelDefs.GetItem(i);
        if (!test(label))
            continue;
        auto copy = std::make_unique<TLabelDef>(result.get());
        copy->Assign(label, 1);
        copy->SetHCenter(copy->HCenter + dx);
        copy->SetVCenter(copy->VCenter + dy);
        result->InsertLabelDef(std::move(copy), -1);
    }
    return result;
}

std::unique_ptr<TPrintDef> TPrintDef::ExtractCutOverlaps(const std::array<TCutRect*, kCutTypeCount>& rects) const
{
    const TCutRect* spine = CutRects[ctCoverSpine].get();
    auto crosses = [&](const TSizeDef* element) {
        const TBox box = BoxOf(element);
        for (const TCutRect* rect : rects) {
            if (rect) {
                double left = 0, top = 0, right = 0, bottom = 0;
                rect->GetBounds(this, spine, left, top, right, bottom);
                // A box touching a side edge does not cross it: with left at 100, a box from 90 to
                // 110 counts, one from 90 to 100 does not. Overhang at top or bottom counts even
                // for a box beside the rectangle.
                if ((box.Left < left && box.Right > left) || (box.Right > right && box.Left < right) || box.Top < top
                    || box.Bottom > bottom)
                    return true;
            }
            // Only an element strictly inside the area stays out.
            if (!(box.Left > 0 && box.Top > 0 && box.Right < HSize && box.Bottom < VSize))
                return true;
        }
        return false;
    };
    return CopyElementsIf(HSize, VSize, crosses, 0, 0);
}

std::unique_ptr<TPrintDef> TPrintDef::ExtractCutOverlaps() const
{
    std::array<TCutRect*, kCutTypeCount> rects{};
    for (int i = 0; i < kCutTypeCount; ++i)
        rects[size_t(i)] = CutRects[size_t(i)].get();
    return ExtractCutOverlaps(rects);
}

// Copies the elements lying wholly inside one cut rectangle, edges included, to positions relative
// to its corner: with left at 100, a centre at 130 becomes 30. GetCutRect adds an empty rectangle
// for a missing type or spine, so the call can change CutRects.
std::unique_ptr<TPrintDef> TPrintDef::ExtractCutArea(uint8_t type)
{
    const TCutRect* rect = GetCutRect(type);
    if (!rect)
        return std::make_unique<TPrintDef>(nullptr);
    double left = 0, top = 0, right = 0, bottom = 0;
    rect->GetBounds(this, GetCutRect(ctCoverSpine), left, top, right, bottom);
    auto inside = [&](const TSizeDef* element) {
        const TBox box = BoxOf(element);
        return box.Left >= left && box.Right <= right && box.Top >= top && box.Bottom <= bottom;
    };
    return CopyElementsIf(right - left, bottom - top, inside, -left, -top);
}

// Exchanges front and back by moving their elements, without flipping the elements themselves.
// Copies of the parts are taken first because the lists are then emptied and refilled from those
// copies alone.
void TPrintDef::MirrorCover()
{
    // Whether the cover had a spine is decided before the extraction, which makes an empty
    // spine rectangle: an empty one must not count as a spine of the area's whole width.
    const bool hadSpine = CutRects[ctCoverSpine] != nullptr;
    std::unique_ptr<TPrintDef> spine;
    if (CutRects[ctCoverSpine])
        spine = ExtractCutArea(ctCoverSpine);
    std::unique_ptr<TPrintDef> front = ExtractCutArea(ctCoverFront);
    std::unique_ptr<TPrintDef> back = ExtractCutArea(ctCoverBack);
    std::unique_ptr<TPrintDef> rest = ExtractCutOverlaps();
    PictureDefs.Clear();
    LabelDefs.Clear();
    // The swap comes after the extractions, which need the old bounds, and before the offsets,
    // which read the new ones.
    SwapAdjacentCuts(CutRects[ctCoverFront].get(), CutRects[ctCoverBack].get());
    const TCutRect none(0);
    const TCutRect& backRect = CutRects[ctCoverBack] ? *CutRects[ctCoverBack] : none;
    const TCutRect& frontRect = CutRects[ctCoverFront] ? *CutRects[ctCoverFront] : none;
    const TCutRect* spineRect = hadSpine ? CutRects[ctCoverSpine].get() : nullptr;
    // CutLeft and CutRight are distances from the area's sides, so an area 430 wide with 210 on
    // both has a spine of 10. The part right of it starts at (430 - 10) / 2 + 10 = 220, plus its
    // own left cut.
    const double spineWidth = spineRect ? HSize - (spineRect->CutLeft + spineRect->CutRight) : 0;
    const QPointF backOffset(backRect.CutLeft, backRect.CutTop);
    const QPointF spineOffset(spineRect ? spineRect->CutLeft : 0, spineRect ? spineRect->CutTop : 0);
    const QPointF frontOffset((HSize - spineWidth) / 2 + frontRect.CutLeft + spineWidth, frontRect.CutTop);
    AppendElementsFrom(front.get(), backOffset.x(), backOffset.y());
    AppendElementsFrom(back.get(), frontOffset.x(), frontOffset.y());
    AppendElementsFrom(spine.get(), spineOffset.x(), spineOffset.y());
    AppendElementsFrom(rest.get(), 0, 0);
}

// Steps diagonally from the start and takes the first place whose corner square meets none of the
// squares at the existing elements' corners. The elements themselves may overlap. Without such a
// place the new element is centred.
void TPrintDef::FindFreePlacement(QPointF& position, double width, double height, double startX,
                                  double startY) const
{
    QPainterPath occupied;
    // Under Qt's default odd-even rule the overlap of two squares would count as free.
    occupied.setFillRule(Qt::WindingFill);
    auto occupy = [&](const TGraphicDef* element) {
        QPointF bottomRight, bottomLeft, topLeft, topRight;
        element->GetCorner(bottomRight, bottomLeft, topLeft, topRight);
        // A 10 mm square at the first corner, its sides along the element's two edges.
        auto along = [&](const QPointF& to) {
            const QPointF d = to - topLeft;
            const double length = std::hypot(d.x(), d.y());
            return length > 0 ? d * (kPlacementStep / length) : QPointF();
        };
        const QPointF u = along(topRight);
        const QPointF v = along(bottomLeft);
        QPolygonF square;
        for (const QPointF& p : {topLeft, topLeft + u, topLeft + u + v, topLeft + v})
            square << QPointF(Round(p.x()), Round(p.y()));
        QPainterPath path;
        path.addPolygon(square);
        path.closeSubpath();
        occupied.addPath(path);
    };
    for (int i = 0; i < PictureDefs.Count(); ++i)
        occupy(PictureDefs.GetItem(i));
    for (int i = 0; i < LabelDefs.Count(); ++i)
        occupy(LabelDefs.GetItem(i));

    double x = startX;
    double y = startY;
    // A start too far right or down is pulled back by 1.01 times the size, which leaves a small
    // gap: with the cut edge at 190 and a width of 50, x becomes 139.5.
    if (const TCutRect* rect = GetPlacementCutRect()) {
        x = std::max(startX, double(rect->CutLeft));
        y = std::max(startY, double(rect->CutTop));
        if (x + width >= HSize - rect->CutRight)
            x = HSize - rect->CutRight - 1.01 * width;
        if (y + height >= VSize - rect->CutBottom)
            y = VSize - rect->CutBottom - 1.01 * height;
    }
    if (x > 10)
        x = double(Round(x) / 10 * 10);
    if (y > 10)
        y = double(Round(y) / 10 * 10);
    if (x + width >= HSize)
        x = HSize - 1.01 * width;
    if (y + height >= VSize)
        y = VSize - 1.01 * height;

    const QPointF centred(HSize / 2 - width / 2, VSize / 2 - height / 2);
    const int64_t spanX = Round(HSize - width);
    const int64_t spanY = Round(VSize - height);
    for (int i = 0; i < kPlacementTries; ++i) {
        int64_t px = Round(x + kPlacementStep * i);
        int64_t py = Round(y + kPlacementStep * i);
        // The wrap keeps the far edge inside the area: with a free span of 150, a try at 160 goes
        // on at 10. An exact fit has span 0, which must not reach the modulo.
        px = spanX != 0 ? px % spanX : 0;
        py = spanY != 0 ? py % spanY : 0;
        QPainterPath square;
        square.addRect(QRectF(double(px), double(py), kPlacementStep, kPlacementStep));
        if (occupied.isEmpty() || !occupied.intersects(square)) {
            // An element larger than the area can give a negative place; the search then stops and
            // the centre is used.
            if (px < 0 || py < 0 || px > HSize || py > VSize)
                break;
            position = QPointF(double(px), double(py));
            return;
        }
    }
    position = centred;
}

// Puts the element one step past the given point, or past the margin if that is larger, and sets
// its centre. The point is scaled from view to area size. In the parameters pointY precedes
// pointX.
void TPrintDef::ComputeCascadePosition(const TSizeDef* area, TSizeDef* element, double marginX, double step,
                                       double marginY, double viewWidth, double viewHeight, double pointY,
                                       double pointX)
{
    if (!area || !element)
        return;
    auto place = [step](double margin, double view, double point, double areaSize, double size) {
        const double p = view != 0 ? point / view * areaSize : 0;
        double v = step + std::max(margin, p);
        // With area 200, size 50, step 20, margin 10 and p = 150, v is 170; the span of 150 wraps
        // it to 20 and the centre becomes 45. Without a positive step there is no wrap, just the
        // limits below.
        if (step > 0) {
            const int64_t span = Round(areaSize - size);
            v = span != 0 ? double(int64_t(Round(v)) % span) : 0;
        }
        v = std::max(margin, v);
        v = std::min(v, areaSize - size - margin);
        return v + size / 2;
    };
    element->SetHCenter(place(marginX, viewWidth, pointX, area->GetHSize(), element->GetHSize()));
    element->SetVCenter(place(marginY, viewHeight, pointY, area->GetVSize(), element->GetVSize()));
}

// Finds the page side from the horizontal centre alone. On a double page 400 wide the tolerance is
// 20, so 180 to 220 means the double page, 80 to 120 left and 280 to 320 right. Other centres
// leave the tag as it is.
void TPrintDef::ClassifyPagePosition()
{
    const TPageDef* page = GetPageDef();
    if (!page)
        return;
    const double w = page->GetHSize();
    const double tolerance = 0.05 * w;
    const double centre = GetHCenter();
    int32_t bits = -1;
    if (page->IsDoublePage() && std::fabs(centre - w / 2) <= tolerance)
        bits = 4;
    else if (std::fabs(centre - w / 4) <= tolerance)
        bits = 1;
    else if (std::fabs(centre - 3 * w / 4) <= tolerance)
        bits = 2;
    if (bits >= 0)
        Tag = (Tag & ~0x7) | bits;
}

// Unlike ClassifyPagePosition this sets the whole tag, so higher bits are lost, as they are in the
// two methods for halves. An area without a page stays unchanged.
void TPrintDef::MakeFullPage()
{
    const TPageDef* page = GetPageDef();
    if (!page)
        return;
    const double w = page->GetHSize(), h = page->GetVSize();
    SetHCenter(w / 2);
    SetVCenter(h / 2);
    SetHSize(w);
    SetVSize(h);
    Tag = 4;
}

// On a page 400 wide the centre lies at 300 and the width is 200, so the area covers 200 to 400.
void TPrintDef::MakeRightHalf()
{
    const TPageDef* page = GetPageDef();
    if (!page)
        return;
    const double w = page->GetHSize(), h = page->GetVSize();
    SetHCenter(3 * w / 4);
    SetVCenter(h / 2);
    SetHSize(w / 2);
    SetVSize(h);
    Tag = 2;
}

void TPrintDef::MakeLeftHalf()
{
    const TPageDef* page = GetPageDef();
    if (!page)
        return;
    const double w = page->GetHSize(), h = page->GetVSize();
    SetHCenter(w / 4);
    SetVCenter(h / 2);
    SetHSize(w / 2);
    SetVSize(h);
    Tag = 1;
}

// Takes tag and size from the record but sets no centre for the area. Entries are appended in
// record order, and those of a kind other than 0 and 1 are passed over.
void TPrintDef::LoadFromLayoutRecord(const TQuillmarLayoutRecord& record)
{
    Tag = record.PageSide();
    SetHSize(record.Width());
    SetVSize(record.Height());
    // The count read from the record is held to the entries the record has room for.
    const int count = record.EntryCount();
    for (int i = 0; i < count; ++i) {
        const TQuillmarLayoutEntry entry = record.Entry(i);
        if (entry.Kind == 0) {
            auto frame = std::make_unique<TPictureDef>(this);
            frame->SetVCenter(entry.VCenter);
            frame->SetHCenter(entry.HCenter);
            frame->SetVSize(entry.VSize);
            frame->SetHSize(entry.HSize);
            frame->Photo->Serial = entry.PhotoRef;
            frame->Photo->SourcePictureId = entry.PhotoRef;
            frame->SetAngle(entry.Angle);
            InsertPictureDef(std::move(frame), -1);
        } else if (entry.Kind == 1) {
            auto label = std::make_unique<TLabelDef>(this);
            label->SetVCenter(entry.VCenter);
            label->SetHCenter(entry.HCenter);
            label->SetVSize(entry.VSize);
            label->SetHSize(entry.HSize);
            label->Photo->Serial = entry.PhotoRef;
            InsertLabelDef(std::move(label), -1);
        }
    }
    LayoutIndex = record.LayoutIndex();
}

} // namespace woc
