/*
 * Implements the shared behaviour of photo-carrying elements: XML reading and writing, copying,
 * mouse editing and, for rotatable elements, the geometry of a turned rectangle. HSize and VSize
 * are the unrotated size, while the virtual GetHSize and GetVSize of a graphic element give the
 * box around the rotated one. Bounds, size limits, move flags and the rotation table are caches,
 * each with a valid flag: changes clear the flag and the next getter recomputes. Code that writes
 * the size fields directly must therefore clear those flags itself. Two separate stores, the Saved
 * fields and the Backup element, keep earlier geometry to return to.
 */
#include "model/elements/area_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/label_def.h"
#include "model/elements/line_geometry.h"

#include <cmath>

namespace woc {

// The photo is created with the element and has it as owner; the methods here use Photo without a
// null check, so it must exist for the element's whole life.
TAreaDef::TAreaDef(TModelObject* owner) : TSizeDef(owner), Photo(std::make_unique<TPhotoDef>(this)) {}

TAreaDef::~TAreaDef() = default;

// The photo gets the same handler as the element, so a listener hears of both through one
// registration. DetachOnChange relies on this: passing an empty handler here silences the two
// together.
void TAreaDef::SetOnChange(const TSizeDefChangeEvent& handler)
{
    TSizeDef::SetOnChange(handler);
    Photo->SetOnChange(handler);
}

void TAreaDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TSizeDef::ReadXML(node, version);
        // Elements of a page half that is not drawn cannot be edited either.
        Fixed = GetAttrBoolDef(node, "fixed", false) || !IsRenderable();
        Overlay = GetAttrBoolDef(node, "overlay", true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TAreaDef.ReadXML");
    }
}

void TAreaDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TSizeDef::WriteXML(node, writeVersion);
        SetAttrBool(node, "fixed", Fixed, true);
        // Written only when false, because ReadXML takes a missing attribute as true. The two
        // defaults must stay equal.
        if (!Overlay)
            SetAttrBool(node, "overlay", false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TAreaDef.WriteXML");
    }
}

// Copies what source and target have in common: a source that is no TAreaDef contributes only its
// TSizeDef part. Null and self are ignored.
void TAreaDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (!source || source == this)
        return;
    if (const auto* area = dynamic_cast<const TAreaDef*>(source)) {
        Fixed = area->Fixed;
        Overlay = area->Overlay;
        TemplateCopy = area->TemplateCopy;
        // AsPrintDef is not const, hence the cast. The photo is held back only when all three
        // conditions meet: the flag is set, the source is a print area and this element already
        // has a photo file. In every other case it is copied.
        const bool fromPrintArea = const_cast<TAreaDef*>(area)->AsPrintDef() != nullptr;
        if (!(flags & afPhotoOnlyWhenEmpty) || !fromPrintArea || Photo->File.isEmpty())
            Photo->Assign(area->Photo.get(), flags);
    }
    TSizeDef::Assign(source, flags);
}

bool TAreaDef::HasContent() const
{
    return Photo->Valid;
}

const TPositionData* TAreaDef::GetClientArea() const
{
    return nullptr;
}

TPrintDef* TAreaDef::GetPrintDef() const
{
    return nullptr;
}

double TAreaDef::GetClientVSize() const
{
    return VSize;
}

double TAreaDef::GetClientHSize() const
{
    return HSize;
}

void TAreaDef::ClearPhoto(bool)
{
    Photo->ClearPhoto();
}

void TAreaDef::DetachOnChange()
{
    SetOnChange(nullptr);
}

// Applies a mouse offset to the photo or the rectangle, depending on the zone. dx and dy are
// written back for corner drags, so the caller sees the offset really applied. A zero offset
// changes nothing and reports nothing.
void TAreaDef::MouseEdit(double& dx, double& dy, double, double, TControlMouseState zone)
{
    if (dx == 0 && dy == 0)
        return;
    const double w = HSize;
    const double h = VSize;
    switch (zone) {
    case cmsPhoto:
        if (Photo->Valid) {
            Photo->SetHCenter(Photo->HCenter + dx);
            Photo->SetVCenter(Photo->VCenter + dy);
        }
        return;
    case cmsTLCorner:
    case cmsBRCorner: {
        // Projects the offset onto the diagonal so that a corner drag keeps the aspect ratio. For
        // a 30 x 40 area and an offset of (10, 0), k = 300 / 2500 = 0.12, which gives (3.6, 4.8).
        // An area of zero size gets k = 0 instead of a division by zero.
        const double k = (w * w + h * h) == 0 ? 0 : (dx * w + dy * h) / (w * w + h * h);
        dx = k * w;
        dy = k * h;
        break;
    }
    case cmsTRCorner:
    case cmsBLCorner: {
        // The other diagonal runs up to the right, so the vertical part has the opposite sign: the
        // same 30 x 40 area and offset (10, 0) give (3.6, -4.8).
        const double k = (w * w + h * h) == 0 ? 0 : (dx * w - dy * h) / (w * w + h * h);
        dx = k * w;
        dy = -k * h;
        break;
    }
    default:
        break;
    }
    const bool left = zone == cmsTLCorner || zone == cmsBLCorner || zone == cmsLMid;
    const bool right = zone == cmsTRCorner || zone == cmsBRCorner || zone == cmsRMid;
    const bool top = zone == cmsTLCorner || zone == cmsTRCorner || zone == cmsTMid;
    const bool bottom = zone == cmsBLCorner || zone == cmsBRCorner || zone == cmsBMid;
    if (left || right || top || bottom) {
        // Moving the centre by half the offset keeps the opposite edge in place. With centre 50,
        // width 100 and dx = 4, the centre becomes 52 and the width 96, so the right edge stays at
        // 100.
        if (left) {
            HCenter += dx / 2;
            HSize -= dx;
        }
        if (right) {
            HCenter += dx / 2;
            HSize += dx;
        }
        if (top) {
            VCenter += dy / 2;
            VSize -= dy;
        }
        if (bottom) {
            VCenter += dy / 2;
            VSize += dy;
        }
    } else if (zone >= cmsLBorder && zone <= cmsBBorder) {
        // A border drag moves the whole area. The range test above depends on the four border
        // zones having consecutive values in TControlMouseState.
        HCenter += dx;
        VCenter += dy;
    } else {
        return;
    }
    FireChange(false);
}

bool TAreaDef::IsTransferredWhole() const
{
    return false;
}

} // namespace woc

// ---------------------------------------------------------------------------------------------

namespace woc {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

TGraphicDef::TGraphicDef(TModelObject* owner) : TAreaDef(owner) {}

TGraphicDef::~TGraphicDef() = default;

// Width of the upright box around the rotated element. A 100 x 50 element turned by 90 degrees is
// 50 wide here and 100 high in GetVSize, while the fields HSize and VSize keep 100 and 50.
double TGraphicDef::GetHSize() const
{
    return double(std::fabs(CosA * HSize) + std::fabs(SinA * VSize));
}

double TGraphicDef::GetVSize() const
{
    return double(std::fabs(SinA * HSize) + std::fabs(CosA * VSize));
}

// Clears all four caches, since each is treated as depending on the size. An equal value leaves
// them valid, so repeated calls cost no recomputation.
void TGraphicDef::SetHSize(double value)
{
    if (HSize != value) {
        InvalidateBounds();
        InvalidateSizeLimits();
        InvalidateMoveFlags();
        InvalidateRotationTable();
    }
    TAreaDef::SetHSize(value);
}

void TGraphicDef::SetVSize(double value)
{
    if (VSize != value) {
        InvalidateBounds();
        InvalidateSizeLimits();
        InvalidateMoveFlags();
        InvalidateRotationTable();
    }
    TAreaDef::SetVSize(value);
}

void TGraphicDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TAreaDef::ReadXML(node, version);
        // Going through SetAngle brings stored degrees into range: 270 in the file becomes -pi/2
        // and is written back as -90. A missing attribute means no rotation.
        SetAngle(GetAttrFloatDef(node, "angle", 0) * kPi / 180.0);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TGraphicDef.ReadXML");
    }
}

void TGraphicDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TAreaDef::WriteXML(node, writeVersion);
        SetAttrFloat(node, "angle", Angle * 180.0 / kPi, 4, true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TGraphicDef.WriteXML");
    }
}

void TGraphicDef::InternalSaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        WriteXML(node, params.WriteVersion);
        Photo->InternalSaveTo(TXMLNode(node).AddChild("photo_def"), ChildSaveParams(params));
    } catch (const std::exception& e) {
        // The tag is spelled so in the logs the support reads.
        throw EWOCException::CreateFromException(e, "ProductDef.TGRaphicDef.InternalSaveTo");
    }
}

void TGraphicDef::LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check)
{
    try {
        ReadXML(node, version);
        // Without a photo_def child the photo keeps its present state; it is not cleared.
        const TXMLNode photo = node.FindChild("photo_def");
        if (!photo.IsNull())
            Photo->LoadFrom(photo, folder, version, check);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TGraphicDef.LoadFrom");
    }
}

void TGraphicDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (!source || source == this)
        return;
    if (const auto* graphic = dynamic_cast<const TGraphicDef*>(source)) {
        // The angle is copied together with its sine and cosine, which must always match it.
        // SetAngle is bypassed, so this step neither sets AngleChanged nor fires a change.
        Angle = graphic->Angle;
        SinA = graphic->SinA;
        CosA = graphic->CosA;
        SavedListIndex = graphic->SavedListIndex;
        DragOffset = graphic->DragOffset;
        DragSideH = graphic->DragSideH;
        DragSideV = graphic->DragSideV;
        ColorOverride = graphic->ColorOverride;
        if (flags & afCopySavedBounds) {
            SavedHCenter = graphic->SavedHCenter;
            SavedVCenter = graphic->SavedVCenter;
            SavedHSize = graphic->SavedHSize;
            SavedVSize = graphic->SavedVSize;
        }
    }
    TAreaDef::Assign(source, flags);
    // The caches are cleared after the base class has copied the geometry, so nothing computed
    // from the old values survives. With a listener attached the move flags are refreshed at once;
    // otherwise they wait for the next getter.
    InvalidateBounds();
    InvalidateSizeLimits();
    InvalidateMoveFlags();
    if (OnChange)
        UpdateMoveFlags();
}

// Converts a point from the upright outer box to the unrotated element: relative to the box
// centre, turned by the angle, then relative to the element's own top left corner. ClientToOuter
// is the exact inverse, so the signs of the sine terms must be changed in both or in neither.
QPointF TGraphicDef::OuterToClient(const QPointF& point) const
{
    const long double e = point.x() - GetHSize() / 2;
    const long double f = point.y() - GetVSize() / 2;
    return QPointF(double(CosA * e - SinA * f + HSize / 2), double(SinA * e + CosA * f + VSize / 2));
}

QPointF TGraphicDef::ClientToOuter(const QPointF& point) const
{
    const long double m = point.x() - HSize / 2;
    const long double o = point.y() - VSize / 2;
    return QPointF(double(GetHSize() / 2 + CosA * m + SinA * o), double(GetVSize() / 2 - SinA * m + CosA * o));
}

// Looks only at the direct owner; the result is null without an owner or when the owner is not a
// print area.
TPrintDef* TGraphicDef::GetPrintDef() const
{
    return Owner ? Owner->AsPrintDef() : nullptr;
}

TSizeDef* TGraphicDef::FindElementWithWarning(uint8_t kind)
{
    return Photo->FindElementWithWarning(kind);
}

void TGraphicDef::MouseEdit(double& dx, double& dy, double x, double y, TControlMouseState zone)
{
    MouseEdit(dx, dy, x, y, GetAngleToPoint(x, y), zone);
}

// The base version sets no limits and only marks them valid, leaving the initial zeros.
// UpdateMoveFlags reads two zero maxima as unlimited growth.
void TGraphicDef::ComputeSizeLimits()
{
    SizeLimitsValid = true;
}

double TGraphicDef::GetShapeHSize() const
{
    return HSize;
}

double TGraphicDef::GetShapeVSize() const
{
    return VSize;
}

bool TGraphicDef::CanRotate() const
{
    return false;
}

void TGraphicDef::ClearBackup()
{
    Backup.reset();
}

// Shrinks one side of the frame to the photo's aspect ratio and never enlarges the other, with the
// centre kept. For a 3000 x 2000 photo the ratio is 1.5: a 100 x 50 frame becomes 75 x 50, a 60 x
// 60 frame 60 x 40. Without a valid photo, pixel size or frame height nothing happens.
void TGraphicDef::AdaptToPicture()
{
    if (!Photo->Valid || Photo->PixelWidth <= 0 || Photo->PixelHeight <= 0 || VSize == 0)
        return;
    const double ratio = double(Photo->PixelWidth) / Photo->PixelHeight;
    // The fields directly: the photo's placement below reports the change.
    if (HSize / VSize > ratio)
        HSize = VSize * ratio;
    else
        VSize = HSize / ratio;
    InvalidateBounds();
    InvalidateSizeLimits();
    InvalidateMoveFlags();
    InvalidateRotationTable();
    Photo->ApplyPosAlign(paOutsideDefault);
    Photo->InvalidateZoomInfo();
}

void TGraphicDef::SetAngle(double radians)
{
    if (!std::isfinite(radians))
        return;
    // fmod leaves a value between -2pi and 2pi, so a single correction reaches [-pi, pi). 270
    // degrees becomes -90, and 180 becomes -180 because the upper end is excluded.
    double angle = std::fmod(radians, 2 * kPi);
    if (angle < -kPi)
        angle += 2 * kPi;
    if (angle >= kPi)
        angle -= 2 * kPi;
    if (angle == Angle)
        return;
    AngleChanged = true;
    Angle = angle;
    CosA = std::cos(static_cast<long double>(angle));
    SinA = std::sin(static_cast<long double>(angle));
    // The rotated box changed; the rotation table does not depend on the angle.
    InvalidateBounds();
    InvalidateMoveFlags();
    FireChange(false);
}

void TGraphicDef::SetColorizeColor(uint32_t color)
{
    ColorOverride = color;
}

double TGraphicDef::GetAngleToPoint(double x, double y) const
{
    // The y difference is reversed because y grows downwards, and the quarter turn makes a point
    // straight above the centre angle 0. A point to the left gives pi/2, one to the right -pi/2.
    // Results can go below -pi; SetAngle brings them into range.
    return std::atan2(GetVCenter() - y, x - GetHCenter()) - kPi / 2;
}

void TGraphicDef::InvalidateRotationTable()
{
    RotationTableValid = false;
}

void TGraphicDef::InvalidateBounds()
{
    BoundsValid = false;
}

void TGraphicDef::InvalidateSizeLimits()
{
    SizeLimitsValid = false;
}

void TGraphicDef::InvalidateMoveFlags()
{
    MoveFlagsValid = false;
}

void TGraphicDef::UpdateMoveFlags()
{
    const double minH = GetMinHSize(), minV = GetMinVSize(), maxH = GetMaxHSize(), maxV = GetMaxVSize();
    // Shrinking needs room in both directions, while growing needs it in only one. Two maxima of
    // about zero mean that there is no limit.
    CanShrink = minH < HSize && minV < VSize;
    CanGrow = (std::fabs(maxH) < 1e-6 && std::fabs(maxV) < 1e-6) || maxH > HSize || maxV > VSize;
    const double left = GetLeft(), top = GetTop();
    CanMoveLeft = left - GetBoundsLeft() > 0.001 && !FixedPos;
    CanMoveRight = GetBoundsRight() - (left + GetHSize()) > 0.001 && !FixedPos;
    CanMoveUp = top - GetBoundsTop() > 0.001 && !FixedPos;
    CanMoveDown = GetBoundsBottom() - (top + GetVSize()) > 0.001 && !FixedPos;
    // A label may grow only when it is also free to move to all four sides, so one touching any
    // bound cannot grow.
    if (dynamic_cast<TLabelDef*>(this))
        CanGrow = CanGrow && CanMoveLeft && CanMoveRight && CanMoveUp && CanMoveDown && !FixedPos;
    MoveFlagsValid = true;
}

void TGraphicDef::SaveBounds()
{
    SavedHCenter = HCenter;
    SavedVCenter = VCenter;
    SavedHSize = HSize;
    SavedVSize = VSize;
    SavedAngle = Angle;
    SavedPhotoHCenter = Photo->HCenter;
    SavedPhotoVCenter = Photo->VCenter;
    SavedPhotoHSize = Photo->HSize;
    SavedPhotoVSize = Photo->VSize;
}

void TGraphicDef::RestoreSavedBounds()
{
    // Zero is the initial value of these fields, so a zero in any of the four counts as nothing
    // saved and the element stays as it is.
    if (SavedHCenter == 0 || SavedVCenter == 0 || SavedHSize == 0 || SavedVSize == 0)
        return;
    SetHCenter(SavedHCenter);
    SetVCenter(SavedVCenter);
    SetHSize(SavedHSize);
    SetVSize(SavedVSize);
    SetAngle(SavedAngle);
    // The photo is restored after the frame, so its saved placement has the last word over the
    // steps before.
    Photo->SetHCenter(SavedPhotoHCenter);
    Photo->SetVCenter(SavedPhotoVCenter);
    Photo->SetHSize(SavedPhotoHSize);
    Photo->SetVSize(SavedPhotoVSize);
}

void TGraphicDef::RestoreSavedPosition()
{
    // The Backup takes precedence over the Saved fields. Only the centre is restored; size, angle
    // and photo stay as they are.
    if (Backup) {
        SetHCenter(Backup->HCenter);
        SetVCenter(Backup->VCenter);
    } else {
        SetHCenter(SavedHCenter);
        SetVCenter(SavedVCenter);
    }
    InvalidateMoveFlags();
    InvalidateRotationTable();
}

void TGraphicDef::SetRect(double hcenter, double vcenter, double hsize, double vsize)
{
    SetHCenter(hcenter);
    SetVCenter(vcenter);
    SetHSize(hsize);
    SetVSize(vsize);
    // Cleared here explicitly because the size setters skip it when only the position changes.
    InvalidateMoveFlags();
    LayoutContent();
}

double TGraphicDef::GetClientLeft() const
{
    return HCenter - HSize / 2;
}

double TGraphicDef::GetClientTop() const
{
    return VCenter - VSize / 2;
}

void TGraphicDef::GetCorner(QPointF& bottomRight, QPointF& bottomLeft, QPointF& topLeft, QPointF& topRight) const
{
    // The angle is negated because y points down. Corners keep the names they have in the
    // unrotated element: for a 40 x 20 element centred at (50, 50) and turned by 90 degrees,
    // bottomRight is (60, 30), at the upper right of the page.
    const long double a = -static_cast<long double>(Angle);
    const long double c = std::cos(a), s = std::sin(a);
    const long double w = HSize / 2.0L, h = VSize / 2.0L;
    const long double x = HCenter, y = VCenter;
    bottomRight = QPointF(double(x + c * w - s * h), double(y + s * w + c * h));
    bottomLeft = QPointF(double(x - c * w - s * h), double(y - s * w + c * h));
    topLeft = QPointF(double(x - c * w + s * h), double(y - s * w - c * h));
    topRight = QPointF(double(x + c * w + s * h), double(y + s * w - c * h));
}

void TGraphicDef::GetDefaultSizeForRatio(double ratio, double& width, double& height)
{
    // The shorter side gets its minimum and the other follows from the ratio. Ratio 1.5 with a
    // minimum height of 20 gives 30 x 20; ratio 0.5 with a minimum width of 20 gives 20 x 40. A
    // ratio of zero or less gives a square.
    if (ratio > 1) {
        height = GetMinVSize();
        width = ratio * height;
    } else {
        width = GetMinHSize();
        height = ratio > 0 ? width / ratio : width;
    }
}

QPointF TGraphicDef::OuterToClientVector(double x, double y) const
{
    return QPointF(double(CosA * x - SinA * y), double(SinA * x + CosA * y));
}

bool TGraphicDef::ReplaceInPhotoFileNames(const QString& oldText, const QString& newText, int32_t highestTag,
                                          int32_t lowestTag, bool keepPlacement)
{
    // A highestTag below lowestTag switches the tag filter off, so (-1, 0) accepts every element,
    // while (7, 3) accepts tags 3 to 7. A negative highestTag that is not below lowestTag leaves
    // the range open upwards.
    const bool inRange = highestTag < lowestTag || (Tag >= lowestTag && (highestTag < 0 || Tag <= highestTag));
    if (!inRange || Photo->File.isEmpty() || oldText.isEmpty())
        return false;
    QString name = Photo->File;
    name.replace(oldText, newText);
    if (name == Photo->File)
        return false;
    if (keepPlacement) {
        // Fit mode 5 places nothing: the photo stays where it is.
        Photo->SetPhotoFile(name, name, false, QString(), paInsideFit, false);
        Photo->SourceFileName = name;
    } else {
        Photo->SetPhotoFile(name, name, false, QString(), paOutsideDefault, false);
    }
    return true;
}

bool TGraphicDef::HasWarningOrNoPhoto()
{
    if (!Photo || !Photo->Valid)
        return true;
    return FindElementWithWarning(0) != nullptr;
}

double TGraphicDef::GetBoundsLeft()
{
    // The bounds, limit and move flag getters compute on first use after an invalidation, which is
    // why they are not const. Read these values through the getters, as the fields may be stale.
    if (!BoundsValid)
        ComputeBounds();
    return BoundsLeft;
}

double TGraphicDef::GetBoundsTop()
{
    if (!BoundsValid)
        ComputeBounds();
    return BoundsTop;
}

double TGraphicDef::GetBoundsRight()
{
    if (!BoundsValid)
        ComputeBounds();
    return BoundsRight;
}

double TGraphicDef::GetBoundsBottom()
{
    if (!BoundsValid)
        ComputeBounds();
    return BoundsBottom;
}

double TGraphicDef::GetMinHSize()
{
    if (!SizeLimitsValid)
        ComputeSizeLimits();
    return MinHSize;
}

double TGraphicDef::GetMinVSize()
{
    if (!SizeLimitsValid)
        ComputeSizeLimits();
    return MinVSize;
}

double TGraphicDef::GetMaxHSize()
{
    if (!SizeLimitsValid)
        ComputeSizeLimits();
    return MaxHSize;
}

double TGraphicDef::GetMaxVSize()
{
    if (!SizeLimitsValid)
        ComputeSizeLimits();
    return MaxVSize;
}

// Generates the six move flag getters. One UpdateMoveFlags call refreshes all the flags, so the
// following getters just return their field.
#define WOC_MOVE_FLAG_GETTER(getter, field)                                                                            \
    bool TGraphicDef::getter()                                                                                        \
    {                                                                                                                 \
        if (!MoveFlagsValid)                                                                                          \
            UpdateMoveFlags();                                                                                        \
        return field;                                                                                                 \
    }
WOC_MOVE_FLAG_GETTER(GetCanMoveUp, CanMoveUp)
WOC_MOVE_FLAG_GETTER(GetCanMoveDown, CanMoveDown)
WOC_MOVE_FLAG_GETTER(GetCanMoveLeft, CanMoveLeft)
WOC_MOVE_FLAG_GETTER(GetCanMoveRight, CanMoveRight)
WOC_MOVE_FLAG_GETTER(GetCanGrow, CanGrow)
WOC_MOVE_FLAG_GETTER(GetCanShrink, CanShrink)
#undef WOC_MOVE_FLAG_GETTER

bool TGraphicDef::IsBeyondLeft(bool tolerant)
{
    const double bound = GetBoundsLeft();
    // The tolerant form leaves the comparison to LessNotSame, which does not count values regarded
    // as the same; the strict form counts even a tiny rounding difference as beyond.
    return tolerant ? LessNotSame(GetLeft(), bound) : GetLeft() < bound;
}

bool TGraphicDef::IsBeyondTop(bool tolerant)
{
    const double bound = GetBoundsTop();
    return tolerant ? LessNotSame(GetTop(), bound) : GetTop() < bound;
}

bool TGraphicDef::IsBeyondRight(bool tolerant)
{
    const double bound = GetBoundsRight();
    const double right = GetLeft() + GetHSize();
    return tolerant ? GreaterNotSame(right, bound) : right > bound;
}

bool TGraphicDef::IsBeyondBottom(bool tolerant)
{
    const double bound = GetBoundsBottom();
    const double bottom = GetTop() + GetVSize();
    return tolerant ? GreaterNotSame(bottom, bound) : bottom > bound;
}

bool TGraphicDef::IsOutOfBounds(bool tolerant)
{
    return IsBeyondLeft(tolerant) || IsBeyondTop(tolerant) || IsBeyondRight(tolerant) || IsBeyondBottom(tolerant);
}

bool TGraphicDef::GetAspectLimits(double&, double&) const
{
    return false;
}

void TGraphicDef::MakeBackupCopy()
{
    // The Backup gets the print area as owner, or none if the element is not directly in one. An
    // existing Backup is overwritten in place, so pointers to it stay valid until ClearBackup.
    if (!Backup)
        Backup = Clone(Owner && Owner->AsPrintDef() ? Owner : nullptr, afSkipIdentity | afKeepPhotoPlacement | afBackup);
    else
        Backup->Assign(this, afSkipIdentity | afKeepPhotoPlacement | afBackup);
}

void TGraphicDef::RestoreBackupCopy()
{
    // Does nothing without a Backup, and keeps it afterwards so that the same state can be
    // restored again.
    if (Backup)
        Assign(Backup.get(), afSkipIdentity | afKeepPhotoPlacement);
}

} // namespace woc
