// Moving, resizing and rotating graphic elements with the mouse. The designer reports the hit
// zone and the offset; the element computes its new geometry from its Backup (the copy made when
// the drag began, or before each step), keeps it within its bounds and size limits, carries its
// photo along and refuses or snaps rotations that would leave the bounds.

#include "model/elements/area_def.h"
#include "model/elements/line_geometry.h"
#include "model/elements/model_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace woc {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsCornerZone(TControlMouseState zone)
{
    // The range tests here and in IsResizeZone depend on the order of the enumerators: the corners
    // must be consecutive, with the side handles directly after them up to cmsBMid.
    return zone >= cmsTLCorner && zone <= cmsBRCorner;
}

bool IsResizeZone(TControlMouseState zone)
{
    return zone >= cmsTLCorner && zone <= cmsBMid;
}

bool ChangesWidth(TControlMouseState zone)
{
    return IsCornerZone(zone) || zone == cmsLMid || zone == cmsRMid;
}

bool ChangesHeight(TControlMouseState zone)
{
    return IsCornerZone(zone) || zone == cmsTMid || zone == cmsBMid;
}

// Handles on the left side pull the width the other way; those on the top the height.
double SignX(TControlMouseState zone)
{
    return zone == cmsTLCorner || zone == cmsBLCorner || zone == cmsLMid ? -1 : 1;
}

double SignY(TControlMouseState zone)
{
    return zone == cmsTLCorner || zone == cmsTRCorner || zone == cmsTMid ? -1 : 1;
}

// The corner that stays in place and the one that is dragged, as indexes of GetCorner's
// (bottom-right, bottom-left, top-left, top-right).
void ZoneCorners(TControlMouseState zone, int& fixed, int& dragged)
{
    // A side handle borrows a diagonal whose fixed end lies on the side opposite the handle. Its
    // other size keeps the factor 1 in ResizedGeometry, so only the dragged side moves.
    switch (zone) {
    case cmsTLCorner:
    case cmsTMid:
        fixed = 0;
        dragged = 2;
        break;
    case cmsTRCorner:
        fixed = 1;
        dragged = 3;
        break;
    case cmsBLCorner:
    case cmsLMid:
        fixed = 3;
        dragged = 1;
        break;
    default: // cmsBRCorner, cmsRMid, cmsBMid
        fixed = 2;
        dragged = 0;
        break;
    }
}

// Counts nested MouseEdit calls. The destructor lowers the count on every way out, early returns
// and exceptions included, so a depth of 1 reliably means the outermost call.
struct TDepthGuard {
    explicit TDepthGuard(int32_t& depth) : Depth(depth) { ++Depth; }
    ~TDepthGuard() { --Depth; }
    int32_t& Depth;
};

// Ray from `from` through `through`: the smallest parameter t > 0 at which it meets an edge of
// the axis-aligned rectangle (t = 1 is `through`); infinity when it meets none.
double NearestEdgeCrossing(const QPointF& from, const QPointF& through, double left, double top, double right,
                           double bottom)
{
    const double dx = through.x() - from.x();
    const double dy = through.y() - from.y();
    double best = std::numeric_limits<double>::infinity();
    // The lower limit on t drops an edge that the start point itself lies on, and the small slack
    // on the other coordinate lets a hit exactly on a corner count. From (0, 0) through (10, 5) in
    // a box 8 wide and 10 high, the right edge gives t = 0.8 and the bottom t = 2, so 0.8 wins.
    auto consider = [&](double t, bool alongX, double low, double high) {
        if (!(t > 1e-12) || !std::isfinite(t))
            return;
        const double other = alongX ? from.y() + t * dy : from.x() + t * dx;
        if (other >= low - 1e-9 && other <= high + 1e-9)
            best = std::min(best, t);
    };
    // A ray parallel to a pair of edges cannot cross them, and the division would blow up.
    if (std::fabs(dx) > 1e-12) {
        consider((left - from.x()) / dx, true, top, bottom);
        consider((right - from.x()) / dx, true, top, bottom);
    }
    if (std::fabs(dy) > 1e-12) {
        consider((top - from.y()) / dy, false, left, right);
        consider((bottom - from.y()) / dy, false, left, right);
    }
    return best;
}

QPointF CornerOf(const TGraphicDef& element, int index)
{
    QPointF corners[4];
    element.GetCorner(corners[0], corners[1], corners[2], corners[3]);
    return corners[index];
}

} // namespace

// Builds a throwaway element with only the given geometry, so that bounds can be tested without
// touching this one. The caller must expect null when Create yields no graphic element.
std::unique_ptr<TGraphicDef> TGraphicDef::MakeTestElement(double hcenter, double vcenter, double hsize, double vsize,
                                                          double angle) const
{
    std::unique_ptr<TSizeDef> made = Create(Owner && Owner->AsPrintDef() ? Owner : nullptr);
    auto* graphic = dynamic_cast<TGraphicDef*>(made.get());
    if (!graphic)
        return nullptr;
    // Ownership passes to `test` only after the cast has succeeded; on failure `made` still frees
    // the object.
    made.release();
    std::unique_ptr<TGraphicDef> test(graphic);
    test->HCenter = hcenter;
    test->VCenter = vcenter;
    test->HSize = hsize;
    test->VSize = vsize;
    test->SetAngle(angle);
    // The fields above are written directly, so whatever was cached from the earlier geometry has
    // to be dropped by hand.
    test->InvalidateBounds();
    test->InvalidateMoveFlags();
    return test;
}

// Computes the frame a drag would give without changing the element. The offset counts along the
// element's own width and height, not the page axes, and starts from the Backup when there is one.
// Example: a 100 x 50 frame centred at (50, 25), unturned, dragged at the bottom-right corner by
// (20, 10) becomes 120 x 60. The fixed corner stays at (0, 0), the dragged one lands on (120, 60),
// and the centre is (60, 30).
void TGraphicDef::ResizedGeometry(TControlMouseState zone, double dx, double dy, double& hcenter, double& vcenter,
                                  double& hsize, double& vsize) const
{
    const TGraphicDef& from = Backup ? *Backup : *this;
    const double oldWidth = from.HSize;
    const double oldHeight = from.VSize;
    hsize = ChangesWidth(zone) ? oldWidth + SignX(zone) * dx : oldWidth;
    vsize = ChangesHeight(zone) ? oldHeight + SignY(zone) * dy : oldHeight;
    int fixedIndex = 0, draggedIndex = 0;
    ZoneCorners(zone, fixedIndex, draggedIndex);
    const QPointF fixed = CornerOf(from, fixedIndex);
    const QPointF dragged = CornerOf(from, draggedIndex);
    // The dragged corner scaled about the fixed one along the element's turned axes.
    const long double a = -static_cast<long double>(from.Angle);
    const long double ux = std::cos(a), uy = std::sin(a); // the element's x axis on the page
    const long double vx = -uy, vy = ux;                   // its y axis
    const long double ex = dragged.x() - fixed.x();
    const long double ey = dragged.y() - fixed.y();
    const long double along = ex * ux + ey * uy;
    const long double across = ex * vx + ey * vy;
    // A zero old size has no ratio; the factor 1 avoids dividing by it.
    const long double kx = oldWidth != 0 ? hsize / oldWidth : 1;
    const long double ky = oldHeight != 0 ? vsize / oldHeight : 1;
    const long double mx = fixed.x() + along * kx * ux + across * ky * vx;
    const long double my = fixed.y() + along * kx * uy + across * ky * vy;
    // Fixed and moved corner are ends of one diagonal, so the centre is their midpoint at any
    // angle.
    hcenter = double((fixed.x() + mx) / 2);
    vcenter = double((fixed.y() + my) / 2);
}

// Applies one step of a drag. Geometry is always rebuilt from the Backup plus the whole offset, so
// repeated steps against the same Backup do not add up. A move may shorten dx and dy, and the
// caller gets the shortened values back. Resizes are not limited here; LimitResize does that work
// on the offset.
void TGraphicDef::MouseEdit(double& dx, double& dy, double, double, double angle, TControlMouseState zone)
{
    // This holds for every zone: a rotation step with no offset is ignored too, whatever its
    // angle.
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6)
        return;
    TDepthGuard depth(EditDepth);
    if (!Backup)
        MakeBackup();
    if (!Backup)
        return;
    if (zone >= cmsLBorder && zone <= cmsBBorder) {
        const TSizeDef* printArea = GetReferenceArea();
        if (PhotoBookPreventOverlap() && printArea) {
            // Most of the element stays on its print area.
            const double m = double(0.3f * float(std::min(HSize, VSize)));
            dx = std::clamp(dx, std::min(-(HCenter + m), printArea->GetHSize() - (HCenter - m)),
                            printArea->GetHSize() - (HCenter - m));
            dy = std::clamp(dy, std::min(-(VCenter + m), printArea->GetVSize() - (VCenter - m)),
                            printArea->GetVSize() - (VCenter - m));
        }
        HCenter = Backup->HCenter + dx;
        VCenter = Backup->VCenter + dy;
        // Which angles fit depends on where the element stands and how large it is, so a move or
        // resize makes the rotation table stale.
        InvalidateRotationTable();
        InvalidateBounds();
        InvalidateMoveFlags();
    } else if (IsResizeZone(zone)) {
        double hcenter = 0, vcenter = 0, hsize = 0, vsize = 0;
        ResizedGeometry(zone, dx, dy, hcenter, vcenter, hsize, vsize);
        SetHSize(hsize);
        SetVSize(vsize);
        SetHCenter(hcenter);
        SetVCenter(vcenter);
        // Must follow the size setters, because the photo is placed using the frame's new HSize
        // and VSize.
        ScalePhotoWithFrame(IsCornerZone(zone), paNone, hsize, Backup->HSize, vsize, Backup->VSize);
        // A nested edit leaves snapping to the outermost call.
        if (EditDepth == 1)
            SnapPhotoToFrame();
        InvalidateRotationTable();
        InvalidateBounds();
        InvalidateSizeLimits();
        InvalidateMoveFlags();
    } else if (zone == cmsRotate) {
        // The angle is absolute, not a difference, and is not tested against the bounds here;
        // SnapRotationDelta is the step that adjusts a turn.
        SetAngle(angle);
    }
    UpdateMoveFlags();
    LayoutContent();
    // Comes last so that whoever is told of the change finds the geometry and layout finished.
    FireChange(false);
}

// Makes the photo follow a resized frame. It starts again from the Backup's photo, moves the
// photo's centre in proportion to the frame, then zooms about the frame's centre.
void TGraphicDef::ScalePhotoWithFrame(bool cornerDrag, TPosAlign fitMode, double newWidth, double oldWidth,
                                      double newHeight, double oldHeight)
{
    if (!Photo->Valid)
        return;
    if (!Backup)
        MakeBackup();
    if (!Backup)
        return;
    // Has to be read before the Assign below replaces the photo's current state.
    if (fitMode == paNone)
        fitMode = Photo->DeterminePosAlign();
    const float kHeight = oldHeight != 0 ? float(newHeight / oldHeight) : 1.0f;
    const float kWidth = oldWidth != 0 ? float(newWidth / oldWidth) : 1.0f;
    // The ratio farther from 1 decides, and the width wins a tie: a width factor of 1.2 with a
    // height factor of 0.9 gives k = 1.2.
    const float k = std::fabs(kHeight - 1.0f) > std::fabs(kWidth - 1.0f) ? kHeight : kWidth;
    // Restoring the Backup's photo keeps the factors of successive mouse steps from multiplying.
    Photo->Assign(Backup->Photo.get(), afSkipIdentity | afKeepPhotoPlacement);
    // With the frame going from 100 to 120 wide, a photo centre at 40 moves to 48.
    if (Backup->HSize != 0)
        Photo->HCenter = HSize * Backup->Photo->HCenter / Backup->HSize;
    if (Backup->VSize != 0)
        Photo->VCenter = VSize * Backup->Photo->VCenter / Backup->VSize;
    const QPointF centre(HSize / 2, VSize / 2);
    if (Photo->OnFitInsidePage())
        Photo->ZoomAt(centre, fitMode, true, k);
    else if (cornerDrag)
        Photo->ZoomAt(centre, paOutside, true, k);
    else
        Photo->ZoomAt(centre, paOutside, true, 1);
}

// Works on widths and heights and turns each limit back into an offset. The caller must have made
// the Backup, which is dereferenced unchecked.
void TGraphicDef::LimitToSizes(double& dx, double& dy, bool severalSelected, TControlMouseState zone)
{
    const TGraphicDef& from = *Backup;
    const double sx = SignX(zone), sy = SignY(zone);
    double minWidth = GetMinHSize(), minHeight = GetMinVSize();
    const double maxWidth = GetMaxHSize(), maxHeight = GetMaxVSize();
    double smallest = 0, largest = 0;
    const bool keepAspect =
        !severalSelected && IsCornerZone(zone) && GetAspectLimits(smallest, largest) && from.VSize != 0;
    // With the aspect ratio kept, the minimum width and height must belong together, so both are
    // replaced by a pair for the Backup's ratio.
    if (keepAspect)
        GetDefaultSizeForRatio(from.HSize / from.VSize, minWidth, minHeight);
    if (ChangesWidth(zone)) {
        const double w = from.HSize + sx * dx;
        // On a left handle the sign flips: width 100 with a minimum of 20 gives dx = 80, not -80.
        // A maximum of about zero means there is none.
        if (w < minWidth)
            dx = sx * (minWidth - from.HSize);
        else if (std::fabs(maxWidth) >= 1e-6 && w > maxWidth)
            dx = sx * (maxWidth - from.HSize);
    }
    if (ChangesHeight(zone)) {
        const double h = from.VSize + sy * dy;
        if (h < minHeight)
            dy = sy * (minHeight - from.VSize);
        else if (std::fabs(maxHeight) >= 1e-6 && h > maxHeight)
            dy = sy * (maxHeight - from.VSize);
    }
    if (keepAspect) {
        // The Backup's aspect ratio with the diagonal the drag reached.
        const double w = from.HSize + sx * dx;
        const double h = from.VSize + sy * dy;
        const double r = from.HSize / from.VSize;
        const double d = std::hypot(w, h);
        // Follows from d² = width² + (width / r)². Dragging a 100 x 50 frame to 120 x 50 gives r =
        // 2 and d = 130, hence about 116.3 x 58.1.
        const double width = r * d / std::sqrt(r * r + 1);
        dx = sx * (width - from.HSize);
        dy = sy * (width / r - from.VSize);
    }
}

// Cuts a resize offset down in stages: size limits, then aspect limits for side handles, then the
// bounds, then the size limits again. Each stage tries the geometry on a test element, so apart
// from a missing Backup being made, this element keeps its state.
void TGraphicDef::LimitResize(double& dx, double& dy, bool severalSelected, TControlMouseState zone)
{
    if (!IsResizeZone(zone))
        return;
    if (!Backup)
        MakeBackup();
    if (!Backup)
        return;
    try {
        LimitToSizes(dx, dy, severalSelected, zone);
        const TGraphicDef& from = *Backup;
        const double sx = SignX(zone), sy = SignY(zone);
        double hc = 0, vc = 0, w = 0, h = 0;
        ResizedGeometry(zone, dx, dy, hc, vc, w, h);
        std::unique_ptr<TGraphicDef> test = MakeTestElement(hc, vc, w, h, from.Angle);
        double smallest = 0, largest = 0;
        if (test && !IsCornerZone(zone) && GetAspectLimits(smallest, largest) && h != 0 && from.VSize != 0) {
            const double aspect = w / h;
            // Zero stands for an aspect within limits. With limits 0.5 to 2, a 100 x 50 frame
            // pulled to 120 x 50 has aspect 2.4, so the limit is 2 and dx falls back to 2 * 50 -
            // 100 = 0.
            const double limit = aspect < smallest ? smallest : aspect > largest ? largest : 0;
            if (limit > 0) {
                if (zone == cmsLMid || zone == cmsRMid)
                    dx = sx * (limit * from.VSize - from.HSize);
                else
                    dy = sy * (from.HSize / limit - from.VSize);
                ResizedGeometry(zone, dx, dy, hc, vc, w, h);
                // The bounds test below must see the corrected size, so the element is built anew.
                test = MakeTestElement(hc, vc, w, h, from.Angle);
            }
        }
        if (test && test->IsOutOfBounds(true)) {
            const long double c = std::fabs(std::cos(static_cast<long double>(from.Angle)));
            const long double s = std::fabs(std::sin(static_cast<long double>(from.Angle)));
            // A share that rounds to zero means the drag hardly moves that side, and dividing by
            // it would demand an enormous cut.
            const bool cosUsable = RoundCoord(true, c) != 0;
            const bool sinUsable = RoundCoord(true, s) != 0;
            // How far each crossing side lies beyond its bound.
            const double overLeft = test->GetBoundsLeft() - test->GetLeft();
            const double overRight = test->GetLeft() + test->GetHSize() - test->GetBoundsRight();
            const double overTop = test->GetBoundsTop() - test->GetTop();
            const double overBottom = test->GetTop() + test->GetVSize() - test->GetBoundsBottom();
            if (!IsCornerZone(zone)) {
                // Shorten along the element's turned axis: a change of the size moves the box's
                // sides by it times the cosine (across) or the sine (up and down).
                const bool widthZone = zone == cmsLMid || zone == cmsRMid;
                const long double horizontalShare = widthZone ? c : s;
                const long double verticalShare = widthZone ? s : c;
                const bool horizontalUsable = widthZone ? cosUsable : sinUsable;
                const bool verticalUsable = widthZone ? sinUsable : cosUsable;
                // The largest cut wins, as it has to satisfy each crossed side. At 30 degrees, a
                // width drag 3 beyond the right bound needs 3 / 0.866, about 3.46.
                double shorten = 0;
                for (const double over : {overLeft, overRight}) {
                    if (over > 0 && horizontalUsable)
                        shorten = std::max(shorten, double(over / horizontalShare));
                }
                for (const double over : {overTop, overBottom}) {
                    if (over > 0 && verticalUsable)
                        shorten = std::max(shorten, double(over / verticalShare));
                }
                if (shorten > 0) {
                    double ndx = dx, ndy = dy;
                    if (widthZone) {
                        const double growth = sx * dx;
                        // Pulls the change toward zero whichever way it went: a growth of 20 cut
                        // by 5 becomes 15, and -20 becomes -15.
                        ndx = sx * (growth - std::copysign(shorten, growth));
                    } else {
                        const double growth = sy * dy;
                        ndy = sy * (growth - std::copysign(shorten, growth));
                    }
                    ResizedGeometry(zone, ndx, ndy, hc, vc, w, h);
                    std::unique_ptr<TGraphicDef> trial = MakeTestElement(hc, vc, w, h, from.Angle);
                    // The cut is taken only if it brings the element inside; otherwise the offset
                    // stays as it was.
                    if (trial && !trial->IsOutOfBounds(true)) {
                        dx = ndx;
                        dy = ndy;
                    }
                }
            } else {
                int fixedIndex = 0, draggedIndex = 0;
                ZoneCorners(zone, fixedIndex, draggedIndex);
                const QPointF fixed = CornerOf(*test, fixedIndex);
                const QPointF dragged = CornerOf(*test, draggedIndex);
                const double t = NearestEdgeCrossing(fixed, dragged, test->GetBoundsLeft(), test->GetBoundsTop(),
                                                     test->GetBoundsRight(), test->GetBoundsBottom());
                const double reach = std::hypot(dragged.x() - fixed.x(), dragged.y() - fixed.y());
                // t is the part of the diagonal that lies before the bound. Infinity fails the
                // test, and so does a crossing within 2 mm of the fixed corner, which would leave
                // almost no frame.
                if (t < 1 && t * reach > 2.0) {
                    // Width first, then height, then both along the diagonal.
                    const double trials[3][2] = {{t * w, h}, {w, t * h}, {t * w, t * h}};
                    for (const auto& size : trials) {
                        const double ndx = ChangesWidth(zone) ? sx * (size[0] - from.HSize) : dx;
                        const double ndy = ChangesHeight(zone) ? sy * (size[1] - from.VSize) : dy;
                        ResizedGeometry(zone, ndx, ndy, hc, vc, w, h);
                        test = MakeTestElement(hc, vc, w, h, from.Angle);
                        // Stored before the test, so if none of the tries fits, the last one,
                        // along the diagonal, remains.
                        dx = ndx;
                        dy = ndy;
                        if (test && !test->IsOutOfBounds(true))
                            break;
                    }
                }
            }
        }
        // Shortening for the bounds can break a minimum size or the kept aspect ratio, so the size
        // limits have the last word.
        LimitToSizes(dx, dy, severalSelected, zone);
    } catch (const std::exception&) {
        // The geometry met a degenerate case: the offset stays as far as it got.
    }
}

// Limits a move by the upright box around the turned element, measured at the Backup's position.
// With the box top at 10, height 50 and bounds 0 to 100, a dy of 60 becomes 40 and a dy of -15
// becomes -10. Without a reference area the offset is left alone.
void TGraphicDef::ClampMoveOffset(double& dx, double& dy)
{
    if (!Backup)
        MakeBackup();
    if (!Backup || !GetReferenceArea())
        return;
    std::unique_ptr<TGraphicDef> test =
        MakeTestElement(Backup->HCenter, Backup->VCenter, Backup->HSize, Backup->VSize, Backup->Angle);
    if (!test)
        return;
    const double top = test->GetTop();
    if (top + dy >= test->GetBoundsTop())
        dy = std::min(dy, test->GetBoundsBottom() - (top + test->GetVSize()));
    else
        dy = test->GetBoundsTop() - top;
    const double left = test->GetLeft();
    if (left + dx >= test->GetBoundsLeft())
        dx = std::min(dx, test->GetBoundsRight() - (left + test->GetHSize()));
    else
        dx = test->GetBoundsLeft() - left;
}

// Leaves the tried angle set on the element, so BuildRotationTable calls it on a clone.
bool TGraphicDef::TestAngle(double angle)
{
    if (!CanRotate())
        return false;
    SetAngle(angle);
    return !IsOutOfBounds(true);
}

// Maps an angle in radians to tenths of a degree, 0 to 3599, after wrapping it into one turn: -90
// degrees becomes 270 and gives 2700.
int TGraphicDef::AngleToRotationIndex(double angle)
{
    long double a = std::fmod(static_cast<long double>(angle), 2 * static_cast<long double>(kPi));
    if (a < 0)
        a += 2 * static_cast<long double>(kPi);
    // A full turn at four decimals is no turn.
    if (SameCoord(true, a, 2 * static_cast<long double>(kPi)))
        a = 0;
    const long double index = std::nearbyintl(a * 180 / static_cast<long double>(kPi) * 10);
    // Written as a negation so that NaN also ends at 0 instead of reaching the conversion to int.
    if (!(index >= 0))
        return 0;
    // Values just under a full turn can round up to 3600, one past the table.
    return index >= 3600 ? 3599 : int(index);
}

double TGraphicDef::RotationIndexToAngle(int index)
{
    double angle = index / 10.0 * kPi / 180.0;
    angle = std::fmod(angle, 2 * kPi);
    if (angle < 0)
        angle += 2 * kPi;
    return angle;
}

// Tests every tenth of a degree, then tells each forbidden angle where to snap. State 0 is
// allowed, 1 snaps forward, 2 snaps back, and 3 means there is nowhere to go.
void TGraphicDef::BuildRotationTable()
{
    for (TRotationEntry& entry : RotationTable)
        entry = TRotationEntry{3, 0};
    std::unique_ptr<TGraphicDef> test = Clone(Owner && Owner->AsPrintDef() ? Owner : nullptr,
                                              afSkipIdentity | afKeepPhotoPlacement);
    if (test && CanRotate()) {
        for (int i = 0; i < 3600; ++i)
            RotationTable[i].State = test->TestAngle(RotationIndexToAngle(i)) ? 0 : 3;
    }
    // Set even when no angle is allowed, so that GetRotationEntry does not repeat 3600 tests on
    // each call.
    RotationTableValid = true;
    int start = -1;
    // Starting the walk on an allowed entry keeps a forbidden run that spans 3599 and 0 in one
    // piece.
    for (int k = 1; k <= 3600; ++k) {
        if (RotationTable[k % 3600].State == 0) {
            start = k % 3600;
            break;
        }
    }
    if (start < 0)
        return;
    // Each forbidden run snaps to its nearer allowed neighbour: the first half back, the second
    // half forward; the walk goes round past 3599.
    int k = 0;
    while (k < 3600) {
        const int i = (start + k) % 3600;
        if (RotationTable[i].State == 0) {
            ++k;
            continue;
        }
        const int runStart = k;
        while (k < 3600 && RotationTable[(start + k) % 3600].State != 0)
            ++k;
        const int length = k - runStart;
        const uint16_t before = uint16_t((start + runStart - 1 + 3600) % 3600);
        const uint16_t after = uint16_t((start + k) % 3600);
        // In a run of odd length the middle entry goes back. With 101 to 105 forbidden, 101 to 103
        // snap to 100, and 104 and 105 to 106.
        const int middle = (length - 1) / 2;
        for (int j = 0; j < length; ++j) {
            TRotationEntry& entry = RotationTable[(start + runStart + j) % 3600];
            entry = j <= middle ? TRotationEntry{2, before} : TRotationEntry{1, after};
        }
    }
}

const TRotationEntry& TGraphicDef::GetRotationEntry(int index)
{
    if (!RotationTableValid)
        BuildRotationTable();
    return RotationTable[std::clamp(index, 0, 3599)];
}

// Changes a turn, counted from the Backup's angle if there is one, to the nearest allowed one.
// Returns true when no turn is left. An allowed target is used exactly, without rounding to a
// tenth of a degree.
bool TGraphicDef::SnapRotationDelta(double& delta)
{
    const double from = Backup ? Backup->Angle : Angle;
    double target = from + delta;
    const TRotationEntry& entry = GetRotationEntry(AngleToRotationIndex(target));
    switch (entry.State) {
    case 0:
        break;
    case 3:
        delta = 0;
        break;
    default:
        target = RotationIndexToAngle(entry.SnapIndex);
        break;
    }
    // A turn of about zero is left alone, so an element already standing at a forbidden angle does
    // not jump.
    if (std::fabs(delta) >= 1e-6) {
        delta = target - from;
        // The shorter way round.
        while (delta >= kPi)
            delta -= 2 * kPi;
        while (delta < -kPi)
            delta += 2 * kPi;
        if (std::fabs(delta) < 1e-9)
            delta = 0;
    }
    return std::fabs(delta) < 1e-6;
}

} // namespace woc
