#include "model/elements/area_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"

#include <cmath>

namespace woc {

TAreaDef::TAreaDef(TModelObject* owner) : TSizeDef(owner), Photo(std::make_unique<TPhotoDef>(this)) {}

TAreaDef::~TAreaDef() = default;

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
        if (!Overlay)
            SetAttrBool(node, "overlay", false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TAreaDef.WriteXML");
    }
}

void TAreaDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (!source || source == this)
        return;
    if (const auto* area = dynamic_cast<const TAreaDef*>(source)) {
        Fixed = area->Fixed;
        Overlay = area->Overlay;
        TemplateCopy = area->TemplateCopy;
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
        const double k = (w * w + h * h) == 0 ? 0 : (dx * w + dy * h) / (w * w + h * h);
        dx = k * w;
        dy = k * h;
        break;
    }
    case cmsTRCorner:
    case cmsBLCorner: {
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

double TGraphicDef::GetHSize() const
{
    return double(std::fabs(CosA * HSize) + std::fabs(SinA * VSize));
}

double TGraphicDef::GetVSize() const
{
    return double(std::fabs(SinA * HSize) + std::fabs(CosA * VSize));
}

void TGraphicDef::SetHSize(double value)
{
    if (HSize != value) {
        InvalidateBounds();
        InvalidateMoveFlags();
    }
    TAreaDef::SetHSize(value);
}

void TGraphicDef::SetVSize(double value)
{
    if (VSize != value) {
        InvalidateBounds();
        InvalidateMoveFlags();
    }
    TAreaDef::SetVSize(value);
}

void TGraphicDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TAreaDef::ReadXML(node, version);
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
        WriteXML(node, true);
        Photo->InternalSaveTo(TXMLNode(node).AddChild("photo_def"), params);
    } catch (const std::exception& e) {
        // The tag is spelled so in the logs the support reads.
        throw EWOCException::CreateFromException(e, "ProductDef.TGRaphicDef.InternalSaveTo");
    }
}

void TGraphicDef::LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check)
{
    try {
        ReadXML(node, version);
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
    InvalidateBounds();
    InvalidateSizeLimits();
    InvalidateMoveFlags();
    if (OnChange)
        UpdateMoveFlags();
}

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

void TGraphicDef::MouseEdit(double& dx, double& dy, double x, double y, double angle, TControlMouseState zone)
{
    // The plain edit: rotation takes the angle, every other zone moves or resizes as an area.
    if (zone == cmsRotate) {
        SetAngle(angle);
        return;
    }
    TAreaDef::MouseEdit(dx, dy, x, y, zone);
    InvalidateBounds();
    InvalidateMoveFlags();
}

void TGraphicDef::AdaptToPicture()
{
    if (!Photo->Valid || Photo->PixelHeight <= 0 || VSize == 0)
        return;
    const double ratio = double(Photo->PixelWidth) / Photo->PixelHeight;
    if (HSize / VSize > ratio)
        HSize = VSize * ratio;
    else
        VSize = HSize / ratio;
    Photo->ApplyPosAlign(paOutsideDefault);
    Photo->InvalidateZoomInfo();
}

void TGraphicDef::SetAngle(double radians)
{
    if (!std::isfinite(radians))
        return;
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
    if (!SizeLimitsValid)
        ComputeSizeLimits();
    CanShrink = MinHSize < HSize && MinVSize < VSize;
    CanGrow = (std::fabs(MaxHSize) < 1e-6 && std::fabs(MaxVSize) < 1e-6) || MaxHSize > HSize || MaxVSize > VSize;
    CanMoveLeft = !FixedPos && GetLeft() - BoundsLeft > 0.001;
    CanMoveRight = !FixedPos && BoundsRight - (GetLeft() + GetHSize()) > 0.001;
    CanMoveUp = !FixedPos && GetTop() - BoundsTop > 0.001;
    CanMoveDown = !FixedPos && BoundsBottom - (GetTop() + GetVSize()) > 0.001;
    MoveFlagsValid = true;
}

} // namespace woc
