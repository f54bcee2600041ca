/*
 * Implements a picture frame: a graphic element that holds one photo and optionally a mask, which
 * cuts the frame down to a shape and a client area for the photo. The mask's areas are recomputed
 * from the frame's size and angle at each request, so the photo's placement, which takes the
 * client area as its fit area, follows the frame without being told. Loading, saving and file
 * collection handle the frame first where it has data of its own and then pass on to the photo.
 * Mask changes go through SetPictureMask, which remembers the photo's relative position, installs
 * a clone, may switch to a better fitting variant, applies the size limits and puts the photo
 * back. The limits are cached under SizeLimitsValid and have to be invalidated whenever the mask
 * changes.
 */
#include "model/elements/picture_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/rotation/image_transformations.h"
#include "imaging/server/image_server.h"
#include "model/elements/model_helpers.h"

#include <limits>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// Lower bound for both sides of a frame; a mask can raise it but not go below it.
constexpr double kMinFrameSize = 20.0;
// What GetHairlineColor answers for a frame without a mask.
constexpr uint32_t kNoColor = 0x1FFFFFFF;

} // namespace

// ---- Mask areas ----

void TPictureDef::ComputeMaskAreas() const
{
    // The results live in the mask, which is why a const method can refresh them. Existing area
    // objects are refilled, not replaced, so a pointer from GetClientArea stays valid while the
    // mask lives, but its contents change with the frame.
    TPictureMask* mask = PictureMask.get();
    if (!mask)
        return;
    const double s = mask->GetShadowAllowance();
    if (!mask->ShapeArea)
        mask->ShapeArea = std::make_unique<TPositionData>();
    if (!mask->ClientArea)
        mask->ClientArea = std::make_unique<TPositionData>();
    if (!mask->ShadowArea)
        mask->ShadowArea = std::make_unique<TPositionData>();
    TPositionData& shape = *mask->ShapeArea;
    // The shadow allowance is kept free on both sides of each axis: a 100 x 80 frame with an
    // allowance of 5 has a 90 x 70 shape, centred in the frame.
    shape.HSize = HSize - 2 * s;
    shape.VSize = VSize - 2 * s;
    shape.HCenter = HSize / 2;
    shape.VCenter = VSize / 2;

    // The client offsets depend on the shape's size, so the shape has to be complete first. With a
    // shape 90 wide, an allowance of 5 and offsets of 10 left and 20 right, the client is 60 wide
    // and its centre lies at 5 + 10 + 30 = 45.
    const double left = mask->GetClientOffsetX(shape.HSize);
    const double right = mask->GetClientOffsetRight(shape.HSize);
    const double top = mask->GetClientOffsetY(shape.VSize);
    const double bottom = mask->GetClientOffsetBottom(shape.VSize);
    TPositionData& client = *mask->ClientArea;
    client.HSize = shape.HSize - left - right;
    client.VSize = shape.VSize - top - bottom;
    client.HCenter = s + left + client.HSize / 2;
    client.VCenter = s + top + client.VSize / 2;

    // The shadow's offset is fixed on the page, so it turns against the frame's angle.
    TPositionData& shadow = *mask->ShadowArea;
    shadow = shape;
    if (mask->Shadow) {
        // Turning the shift by -Angle expresses it in the frame's own axes: at an angle of pi/2 a
        // shift of (3, 0) becomes (0, -3).
        const double c = std::cos(-Angle);
        const double n = std::sin(-Angle);
        shadow.HCenter += mask->Shadow->ShiftX * c - mask->Shadow->ShiftY * n;
        shadow.VCenter += mask->Shadow->ShiftX * n + mask->Shadow->ShiftY * c;
    }
}

void TPictureDef::UpdateMaskAreas()
{
    ComputeMaskAreas();
}

const TPositionData* TPictureDef::GetClientArea() const
{
    // Null tells callers to use the whole frame. Otherwise the area belongs to the mask and must
    // not be kept across a call that replaces the mask.
    if (!PictureMask)
        return nullptr;
    ComputeMaskAreas();
    return PictureMask->ClientArea.get();
}

double TPictureDef::GetClientHSize() const
{
    const TPositionData* client = GetClientArea();
    return client ? client->HSize : HSize;
}

double TPictureDef::GetClientVSize() const
{
    const TPositionData* client = GetClientArea();
    return client ? client->VSize : VSize;
}

double TPictureDef::GetShapeHSize() const
{
    if (!PictureMask)
        return HSize;
    ComputeMaskAreas();
    return PictureMask->ShapeArea->HSize;
}

double TPictureDef::GetShapeVSize() const
{
    if (!PictureMask)
        return VSize;
    ComputeMaskAreas();
    return PictureMask->ShapeArea->VSize;
}

// ---- XML ----

void TPictureDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        // The base comes first because SetFixedImageRatio below resizes the frame from the sides
        // it has at that moment.
        TGraphicDef::ReadXML(node, version);
        SetCalculatedShape(uint8_t(GetAttrIntDef(node, "calculated_shape", 0)));
        // The attribute holds the plain ratio, the field ten-thousandths: 0.75 becomes 7500.
        SetFixedImageRatio(Round64(static_cast<long double>(GetAttrFloatDef(node, "fixed_image_ratio", 0)) * 10000));
        AllowMaskOnEmptyPhoto = GetAttrBoolDef(node, "allow_mask_on_empty_photodef", false);
        // The mask is put in directly, not through SetPictureMask, so reading neither looks for a
        // variant nor moves the photo.
        if (const TXMLNode mask = node.FindChild("picture_mask"); !mask.IsNull())
            PictureMask = std::make_unique<TPictureMask>(mask);
        DiversifyAllow = GetAttrBoolDef(node, "diversify_allow", false);
        // The detail attributes exist only beside a true diversify_allow, as WriteXML leaves them
        // out otherwise; the fields then keep their values.
        if (DiversifyAllow) {
            DiversifyFixedAR = GetAttrBoolDef(node, "diversify_fixedar", false);
            DiversifyOrientLock = GetAttrBoolDef(node, "diversify_orient_lock", false);
            DiversifyScalable = GetAttrBoolDef(node, "diversify_scalable", false);
            DiversifyRotateable = GetAttrBoolDef(node, "diversify_rotateable", false);
            DiversifyMoveable = GetAttrBoolDef(node, "diversify_moveable", false);
            DiversifyScaleOX = uint8_t(ScaleOriginFromXML(GetAttrIntDef(node, "diversify_scale_ox", 0)));
            DiversifyScaleOY = uint8_t(ScaleOriginFromXML(GetAttrIntDef(node, "diversify_scale_oy", 0)));
            DiversifyLinkedTo = GetAttrIntDef(node, "diversify_linked_to", 0);
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPictureDef.ReadXML");
    }
}

void TPictureDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TGraphicDef::WriteXML(node, writeVersion);
        SetAttrInt(node, "calculated_shape", CalculatedShape, true);
        SetAttrFloat(node, "fixed_image_ratio", double(FixedImageRatio) / 10000.0, 2, true);
        if (PictureMask) {
            // The areas are only as fresh as the last request, so they are brought to the current
            // frame size before the mask writes itself.
            UpdateMaskAreas();
            PictureMask->WriteXML(node);
        }
        SetAttrBool(node, "diversify_allow", DiversifyAllow, true);
        if (DiversifyAllow) {
            SetAttrBool(node, "diversify_fixedar", DiversifyFixedAR);
            SetAttrBool(node, "diversify_orient_lock", DiversifyOrientLock);
            SetAttrBool(node, "diversify_scalable", DiversifyScalable);
            SetAttrBool(node, "diversify_rotateable", DiversifyRotateable);
            SetAttrBool(node, "diversify_moveable", DiversifyMoveable);
            SetAttrInt(node, "diversify_scale_ox", ScaleOriginToXML(DiversifyScaleOX));
            SetAttrInt(node, "diversify_scale_oy", ScaleOriginToXML(DiversifyScaleOY));
            SetAttrInt(node, "diversify_linked_to", DiversifyLinkedTo);
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPictureDef.WriteXML");
    }
}

void TPictureDef::InternalSaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        WriteXML(node, params.WriteVersion);
        Photo->InternalSaveTo(TXMLNode(node).AddChild("photo_def"), ChildSaveParams(params));
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPictureDef.InternalSaveTo");
    }
}

void TPictureDef::LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check)
{
    try {
        // The frame's own data, mask included, is read before the photo; the mask check further
        // down needs the photo's file name and so has to come last.
        ReadXML(node, version);
        const TXMLNode photo = node.FindChild("photo_def");
        if (!photo.IsNull())
            Photo->LoadFrom(photo, folder, version, check);
        // A mask around a photo that is not there would show an empty shape.
        if (check.Mode == fcmCollect && check.Files && PictureMask && !AllowMaskOnEmptyPhoto
            && !Photo->File.isEmpty() && check.Files->contains(Photo->File, Qt::CaseInsensitive))
            PictureMask.reset();
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPictureDef.LoadFrom");
    }
}

// ---- Copies ----

std::unique_ptr<TSizeDef> TPictureDef::Create(TModelObject* owner) const
{
    return std::make_unique<TPictureDef>(owner);
}

std::unique_ptr<TGraphicDef> TPictureDef::Clone(TModelObject* owner, uint32_t flags) const
{
    auto copy = std::make_unique<TPictureDef>(owner);
    copy->Assign(this, flags);
    return copy;
}

std::unique_ptr<TPictureDef> TPictureDef::CloneInPrintArea() const
{
    // The copy gets the same owner as the original. Flags 3 include bit 1, so Assign does not copy
    // the linked-picture reference.
    auto copy = std::make_unique<TPictureDef>(Owner);
    copy->Assign(this, 3);
    return copy;
}

void TPictureDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (!source || source == this)
        return;
    // A source that is not a picture frame contributes only what the base class copies.
    if (const auto* frame = dynamic_cast<const TPictureDef*>(source)) {
        DiversifyAllow = frame->DiversifyAllow;
        DiversifyFixedAR = frame->DiversifyFixedAR;
        DiversifyOrientLock = frame->DiversifyOrientLock;
        DiversifyScalable = frame->DiversifyScalable;
        DiversifyRotateable = frame->DiversifyRotateable;
        DiversifyMoveable = frame->DiversifyMoveable;
        DiversifyScaleOX = frame->DiversifyScaleOX;
        DiversifyScaleOY = frame->DiversifyScaleOY;
        DiversifyLinkedTo = frame->DiversifyLinkedTo;
        AllowMaskOnEmptyPhoto = frame->AllowMaskOnEmptyPhoto;
        FixedImageRatio = frame->FixedImageRatio;
        CalculatedShape = frame->CalculatedShape;
        Tag = frame->Tag;
        Transparency = frame->Transparency;
        // Each frame holds its own clone, since the derived areas are stored in the mask and
        // depend on the frame around it.
        PictureMask = frame->PictureMask ? frame->PictureMask->Clone((flags & afBackup) != 0) : nullptr;
        // Bit 1 (page copies) leaves the linked-picture reference alone.
        if (!(flags & 0x2))
            CopyPictureReference(*frame);
    }
    TGraphicDef::Assign(source, flags);
    // The variant lookup goes by HSize and VSize, so it has to wait for the base's Assign.
    if (PictureMask)
        SwitchMaskVariantIfNeeded();
}

void TPictureDef::MakeBackup()
{
    // The backup object is created once and refilled by later calls. Bit 1 is set here and in
    // RestoreFromBackup, so Assign copies the linked-picture reference in neither direction.
    if (!Backup)
        Backup = std::make_unique<TPictureDef>(Owner);
    Backup->Assign(this, 0x83);
}

void TPictureDef::RestoreFromBackup()
{
    // Without a backup nothing happens. The backup is kept, so the same state can be restored
    // again.
    if (auto* backup = dynamic_cast<TPictureDef*>(Backup.get()))
        Assign(backup, 3);
}

// ---- Files ----

bool TPictureDef::CollectMissingFiles(QStringList* files)
{
    return Photo->CollectMissingFiles(files);
}

int TPictureDef::CountPictureFiles()
{
    return Photo->CountPictureFiles();
}

// ---- Simple setters and queries ----

void TPictureDef::SetFixedImageRatio(int64_t value)
{
    if (value == FixedImageRatio)
        return;
    FixedImageRatio = value;
    // With 7500 a 100 x 60 frame gets a width of 60 / 0.75 = 80, and a 60 x 100 frame a height of
    // 80. A square frame takes the second branch and changes its height. Zero lifts the ratio and
    // leaves the size alone.
    if (value != 0) {
        // The ratio is shorter over longer side: the shorter side stays.
        if (HSize > VSize)
            SetHSize(VSize * 10000.0 / double(value));
        else
            SetVSize(HSize * 10000.0 / double(value));
    }
    FireChange(true);
}

void TPictureDef::SetCalculatedShape(uint8_t code)
{
    if (code == CalculatedShape)
        return;
    CalculatedShape = code;
    FireChange(true);
}

bool TPictureDef::IsEmptyFrame() const
{
    // Only the file name counts here, not whether the picture could be read.
    return Photo->File.isEmpty();
}

bool TPictureDef::HasHairline() const
{
    return PictureMask && PictureMask->HairlineEnabled;
}

uint32_t TPictureDef::GetHairlineColor() const
{
    return PictureMask ? PictureMask->HairlineColor : kNoColor;
}

bool TPictureDef::CanRotate() const
{
    return PhotoBookCanRotate();
}

// ---- Size limits ----

void TPictureDef::ComputeSizeLimits()
{
    MinHSize = kMinFrameSize;
    MinVSize = kMinFrameSize;
    // A maximum of 0 means no upper limit, as ApplySizeLimits tests for it.
    MaxHSize = 0;
    MaxVSize = 0;
    if (PictureMask) {
        // With a mask the limits come from the mask alone; the print area is asked only for frames
        // without one.
        MinHSize = std::max(kMinFrameSize, PictureMask->GetMinWidth());
        MinVSize = std::max(kMinFrameSize, PictureMask->GetMinHeight());
        MaxHSize = PictureMask->GetMaxWidth();
        MaxVSize = PictureMask->GetMaxHeight();
    } else {
        ComputePrintAreaSizeLimits();
    }
    SizeLimitsValid = true;
}

void TPictureDef::ApplySizeLimits()
{
    if (!SizeLimitsValid)
        ComputeSizeLimits();
    // Each axis is limited by itself, so the side ratio can change: with limits of 20 to 150 a 200
    // x 10 frame is set to 150 x 20.
    if (MaxHSize > 0 && MaxHSize < HSize)
        SetHSize(MaxHSize);
    else if (MinHSize > HSize)
        SetHSize(MinHSize);
    if (MaxVSize > 0 && MaxVSize < VSize)
        SetVSize(MaxVSize);
    else if (MinVSize > VSize)
        SetVSize(MinVSize);
}

// ---- Masks ----

std::shared_ptr<TPictureMask> TPictureDef::FindMaskVariant(double width, double height) const
{
    // Null means that the present mask stays. A side near zero is refused here because the ratio
    // below divides by the height.
    if (!PictureMask || !PictureMask->OwnerList || IsAlmostZero(width) || IsAlmostZero(height))
        return nullptr;
    const TPictureMask& mask = *PictureMask;
    const double r = width / height;
    // A mask that still fits is kept even if its list holds others that would fit too. With a
    // ratio range of 0.5 to 1.0 a 120 x 80 frame, at 1.5, goes on to ask the list.
    if (mask.MinAspectRatio <= r && r <= mask.MaxAspectRatio && mask.GetMinWidth() <= width
        && width <= mask.GetMaxWidth() && mask.GetMinHeight() <= height && height <= mask.GetMaxHeight())
        return nullptr;
    auto variant = mask.OwnerList->FindVariant(mask, width, height);
    // Getting the same mask back counts as no variant, so that it is not installed a second time.
    if (variant && variant->Id != mask.Id)
        return variant;
    return nullptr;
}

void TPictureDef::SwitchMaskVariantIfNeeded()
{
    // Putting a variant in may look for a variant again; one switch at a time, so two variants
    // that each prefer the other cannot call each other without end.
    if (m_switchingVariant)
        return;
    const auto variant = FindMaskVariant(HSize, VSize);
    if (!variant)
        return;
    m_switchingVariant = true;
    try {
        // SetPictureMask clones the variant and calls this method again; the flag ends that inner
        // call at once. If CanApplyMask refuses, the old mask stays.
        SetPictureMask(variant.get());
    } catch (...) {
        // A flag left set would block every later switch of this frame.
        m_switchingVariant = false;
        throw;
    }
    m_switchingVariant = false;
}

bool TPictureDef::GetAspectLimits(double& smallest, double& largest) const
{
    // One bound is enough for an answer: a minimum of 0.5 with no maximum gives 0.5 up to the
    // largest double. On false the outputs are left untouched.
    if (!PictureMask || (PictureMask->MinAspectRatio <= 0 && PictureMask->MaxAspectRatio <= 0))
        return false;
    smallest = PictureMask->MinAspectRatio;
    largest = PictureMask->MaxAspectRatio > 0 ? PictureMask->MaxAspectRatio : std::numeric_limits<double>::max();
    return true;
}

void TPictureDef::ClampAspectToMask()
{
    if (!PictureMask || IsAlmostZero(VSize))
        return;
    // A bound of 0 or less is not applied.
    const double minRatio = PictureMask->MinAspectRatio;
    const double maxRatio = PictureMask->MaxAspectRatio;
    const double r = HSize / VSize;
    // Drag the bottom middle up when too tall, else the right middle in when too wide; the top
    // and left edges stay.
    if (minRatio > 0 && r < minRatio) {
        // The centre moves first because its formula needs the old height. A 40 x 100 frame with a
        // minimum ratio of 0.5 gets a height of 80, and its centre moves up by 10, which holds the
        // top edge.
        const double height = HSize / minRatio;
        SetVCenter(VCenter - (VSize - height) / 2);
        SetVSize(height);
    } else if (maxRatio > 0 && r > maxRatio) {
        const double width = VSize * maxRatio;
        SetHCenter(HCenter - (HSize - width) / 2);
        SetHSize(width);
    }
}

bool TPictureDef::SetPictureMask(const TPictureMask* mask)
{
    // A refusal changes nothing. A null mask is a valid request and takes the present mask off.
    if (!CanApplyMask())
        return false;
    // Keep a copy: the mask handed in may be the one this frame holds.
    std::unique_ptr<TPictureMask> incoming = mask ? mask->Clone(false) : nullptr;

    // The position has to be stored while the old mask still defines the fit area.
    Photo->StoreRelativePosition();
    if (Photo->RelativePosition && PictureMask) {
        // With the mask gone the fit area is the whole frame, so the photo is first laid out as in
        // an unmasked frame; the scaling below starts from that state.
        PictureMask.reset();
        Photo->ApplyRelativePosition();
        // A centre of half the photo's size puts its left edge on the frame's left edge; the top
        // is handled the same way.
        if (Photo->GetLeft() > 0)
            Photo->HCenter = Photo->HSize / 2;
        if (Photo->GetTop() > 0)
            Photo->VCenter = Photo->VSize / 2;
    }
    PictureMask.reset();
    // Taken before the variant switch and the size limits, which can both resize the frame; the
    // scale below compares the new client area with this size.
    const double oldWidth = HSize;
    const double oldHeight = VSize;
    const QPointF oldCentre(HSize / 2, VSize / 2);

    if (incoming) {
        PictureMask = std::move(incoming);
        // This can run SetPictureMask again for a variant and leave another mask object in place,
        // so the client area is fetched only afterwards.
        SwitchMaskVariantIfNeeded();
        // ApplySizeLimits recomputes the limits only when they are marked invalid, and until here
        // they may stem from the old mask.
        InvalidateSizeLimits();
        ApplySizeLimits();
        const TPositionData* client = GetClientArea();
        if (client && oldWidth > 0 && oldHeight > 0) {
            // The larger scale keeps a covering photo covering: from a 100 x 100 frame to an 80 x
            // 60 client area it is 0.8, and a 150 x 100 photo becomes 120 x 80. Its distance from
            // the centre shrinks by the same factor.
            const double scale = std::max(client->HSize / oldWidth, client->VSize / oldHeight);
            Photo->HSize *= scale;
            Photo->VSize *= scale;
            Photo->HCenter = (Photo->HCenter - oldCentre.x()) * scale + client->HCenter;
            Photo->VCenter = (Photo->VCenter - oldCentre.y()) * scale + client->VCenter;
        }
        // Usable stored ratios override the scaled placement; otherwise the scaled placement stays
        // and is only pulled over the client area.
        Photo->ApplyRelativePosition();
    }
    // Also needed after a mask was taken off, since the limits then come from the print area.
    InvalidateSizeLimits();
    FireChange(true);
    if (PictureMask)
        ClampAspectToMask();
    Photo->InvalidateZoomInfo();
    InvalidateSizeLimits();
    return true;
}

// ---- Placement ----

void TPictureDef::AdaptToPicture()
{
    if (!PictureMask) {
        TGraphicDef::AdaptToPicture();
        return;
    }
    // The pixel height is the divisor of the picture's ratio, so a photo without one leaves the
    // frame as it is.
    if (!Photo->Valid || Photo->PixelHeight <= 0)
        return;
    const TPositionData* client = GetClientArea();
    double w = client->HSize;
    double h = client->VSize;
    if (h <= 0)
        return;
    const double r = double(Photo->PixelWidth) / Photo->PixelHeight;
    // The client area is only made smaller, on one side, until it has the picture's ratio: 100 x
    // 80 becomes 80 x 80 for a square picture and 100 x 50 for one of 2:1.
    if (w / h > r)
        w = h * r;
    else
        h = w / r;
    const double s = PictureMask->GetShadowAllowance();
    // The client offsets are relative to the shape size; solve the shape size for the client
    // size wanted (offsets = rel x shape + abs).
    const TPictureMask& m = *PictureMask;
    // For a client width of 80 with relative offsets of 0.1 and absolute ones of 2 on each side,
    // the shape is (80 + 4) / 0.8 = 105 wide. Its offsets then take 12.5 per side, which leaves
    // 80. An allowance of 5 makes the frame 115 wide.
    const double relH = 1.0 - m.ClientDistRelLeft - m.ClientDistRelRight;
    const double relV = 1.0 - m.ClientDistRelTop - m.ClientDistRelBottom;
    const double shapeW = relH > 0 ? (w + m.ClientDistAbsLeft + m.ClientDistAbsRight) / relH : w;
    const double shapeH = relV > 0 ? (h + m.ClientDistAbsTop + m.ClientDistAbsBottom) / relV : h;
    // The fields are written directly, so the bounds have to be invalidated by hand. The photo is
    // aligned afterwards because its fit area is computed from these new sides.
    HSize = shapeW + 2 * s;
    VSize = shapeH + 2 * s;
    InvalidateBounds();
    Photo->ApplyPosAlign(paOutsideDefault);
    Photo->InvalidateZoomInfo();
}

void TPictureDef::SnapPhotoToFrame()
{
    // Any other mode means that the photo either covers its fit area or lies within it, and
    // nothing is moved.
    if (Photo->DeterminePosAlign() != paFree)
        return;
    const double l = Photo->GetLeft();
    const double r = Photo->GetLeft() + Photo->HSize - HSize;
    const double o = Photo->GetTop();
    const double t = Photo->GetTop() + Photo->VSize - VSize;
    // A gap on just one side puts the photo's left edge on the frame's, gaps on both sides centre
    // it, and no gap leaves it alone. A photo 120 wide at 10 in a frame 100 wide goes to 0. The
    // vertical axis follows the same rule.
    if ((l > 0 && r >= 0) || (l <= 0 && r < 0))
        Photo->HCenter = Photo->HSize / 2;
    else if (l > 0 || r < 0)
        Photo->HCenter = HSize / 2;
    if ((o > 0 && t >= 0) || (o <= 0 && t < 0))
        Photo->VCenter = Photo->VSize / 2;
    else if (o > 0 || t < 0)
        Photo->VCenter = VSize / 2;
    // Moving cannot help a photo that is too long one way and too short the other, such as 150 x
    // 50 in a 100 x 100 frame; it is fitted anew.
    if (Photo->DeterminePosAlign() == paFree)
        Photo->ApplyPosAlign(paInsideDefault);
}

void TPictureDef::RotateImage(int32_t code, bool asNewFile)
{
    const QString source = Photo->File;
    // The fit mode is read before anything turns, so that SetPhotoFile can apply the same mode to
    // the turned frame.
    const TPosAlign fitMode = Photo->DeterminePosAlign();
    const QString target = asNewFile ? MakeTempFileName(QStringLiteral("*.jpg")) : source;
    TGPBitmap bitmap = LoadBitmapForTransformation(source);
    TransformBitmap(bitmap, code, target, false, 0);
    SaveTransformedBitmap(bitmap, target);
    // The file was overwritten under its old name, so a cached image would still show the unturned
    // picture.
    if (!asNewFile)
        GetImageServer()->RemoveCachedImage(target);
    // When the picture's sides change places, the frame turns with it. The old width is kept aside
    // because SetHSize overwrites it.
    if (RotateFlipSwapsSides(code)) {
        std::swap(Photo->HSize, Photo->VSize);
        const double width = HSize;
        SetHSize(VSize);
        SetVSize(width);
    }
    // A file turned in place keeps its temporary state, while a new one is always temporary. The
    // customer's file name and the source file name carry over.
    Photo->SetPhotoFile(target, Photo->OriginalFileName, asNewFile || Photo->IsTempFile, Photo->SourceFileName,
                        fitMode, false);
    // From here on RestoreFromBackup returns to the turned frame, as it stood before the variant
    // switch and the clamping below.
    MakeBackup();
    InvalidateSizeLimits();
    // Swapped sides invert the ratio, for example from 1.5 to 0.67, which can fall outside the
    // present mask's range. The photo is clamped last, against the client area of whichever mask
    // remains.
    SwitchMaskVariantIfNeeded();
    Photo->ClampToFitArea();
}

void TPictureDef::RegisterFileUsage(const TFileUsageEntry& entry) const
{
    if (!Photo->File.isEmpty())
        GetFileUsageDB()->AddUsage(Photo->File, entry);
}

void TPictureDef::VerifyPhotoDef() const
{
    // Photos without a usable pixel or placed height are skipped, as both ratios divide by it.
    if (!Photo->Valid || Photo->PixelHeight <= 0 || Photo->VSize <= 0)
        return;
    const double photoRatio = Photo->HSize / Photo->VSize;
    const double imageRatio = double(Photo->PixelWidth) / Photo->PixelHeight;
    // A 3000 x 2000 picture has a ratio of 1.5: placed at 150 x 100 it passes, at 170 x 100 it is
    // logged and the exception is thrown.
    if (photoRatio - imageRatio > 0.1) {
        LogMessage(QStringLiteral("VerifyPhotoDef PhotoAR=%1 ImageAR=%2")
                       .arg(photoRatio, 0, 'f', 6)
                       .arg(imageRatio, 0, 'f', 6)
                       .toUtf8());
        throw EWOCException::CreateCode(kErrorGeneral, "PD.PD.VPDAR");
    }
}

} // namespace woc

namespace woc {

bool TPictureDef::CanApplyMask() const
{
    // SetPictureMask asks this first, so a fixed frame or one with a filled linked picture keeps
    // its mask, and variant switches are refused there as well.
    return (Photo->Valid || AllowMaskOnEmptyPhoto) && !Fixed && !HoldsFilledLinkedPicture();
}

} // namespace woc
