#pragma once
// Area elements: an element with an area of its own and one photo in it (TAreaDef: the
// background of a print area or page, the content of a picture frame), and the graphic elements
// the user rotates, moves and resizes inside a print area (TGraphicDef: picture frames, text
// labels and, through TGroupDef, vector panels), with the cached bounds and limits the editors
// work against.
//
// A positive angle turns an element counter-clockwise on the page (x right, y down); angles are
// radians here and degrees in XML.

#include "model/elements/photo_def.h"
#include "model/elements/photo_product_properties.h"
#include "model/elements/size_def.h"

#include <array>
#include <cstdint>
#include <memory>

namespace woc {

class TPrintDef;

// The hit zones of an element under the mouse (a byte).
enum TControlMouseState : uint8_t {
    cmsNone = 0,
    cmsOutside = 1,
    cmsInside = 2,
    cmsPhoto = 3,
    cmsLBorder = 4,
    cmsRBorder = 5,
    cmsTBorder = 6,
    cmsBBorder = 7,
    cmsTLCorner = 8,
    cmsTRCorner = 9,
    cmsBLCorner = 10,
    cmsBRCorner = 11,
    cmsLMid = 12,
    cmsRMid = 13,
    cmsTMid = 14,
    cmsBMid = 15,
    cmsRotate = 16,
};

class TAreaDef : public TSizeDef {
public:
    explicit TAreaDef(TModelObject* owner);
    ~TAreaDef() override;

    // ---- Overrides of TSizeDef ----
    void SetOnChange(const TSizeDefChangeEvent& handler) override;
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    bool HasContent() const override;

    // ---- Virtual operations added, in their order of declaration ----
    // The fit area of the photo when it is not the whole area (a frame's mask client area).
    virtual const TPositionData* GetClientArea() const;
    virtual TSizeDef* GetReferenceArea() const;
    virtual TPrintDef* GetPrintDef() const;
    virtual double GetClientVSize() const;
    virtual double GetClientHSize() const;
    // The element's index in its owner's list, -1 without an owner.
    virtual int GetListIndex() const = 0;
    // Print areas and pages free (or empty) their elements too.
    virtual void ClearPhoto(bool freeElements = false);
    // A new properties object the caller owns, or none.
    virtual std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const = 0;
    // Detaches this element's change handlers (lists and children included in print areas and pages).
    virtual void DetachOnChange();
    // dx, dy in product mm, adjusted; x, y the mouse point in the owner's coordinates.
    virtual void MouseEdit(double& dx, double& dy, double x, double y, TControlMouseState zone);
    // True when the rendered area goes with an order instead of its extracted photo.
    virtual bool IsTransferredWhole() const;

    bool Fixed = false;
    std::unique_ptr<TPhotoDef> Photo;
    bool Overlay = true;
    // The element was copied from a template (layouts, page templates) and not yet changed by
    // the user.
    bool TemplateCopy = false;
    // The element exists only while an editor works (drag images, previews) and is never saved.
    bool Transient = false;
};

// One entry of a graphic element's rotation table: 0 allowed, 1 forbidden and snapping up,
// 2 forbidden and snapping down, 3 forbidden; and the index to snap to.
struct TRotationEntry {
    uint8_t State = 0;
    uint16_t SnapIndex = 0;
};

class TGraphicDef : public TAreaDef {
public:
    explicit TGraphicDef(TModelObject* owner);
    ~TGraphicDef() override;

    // ---- Overrides ----
    double GetHSize() const override;
    double GetVSize() const override;
    void SetHSize(double value) override;
    void SetVSize(double value) override;
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) override;
    void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    QPointF OuterToClient(const QPointF& point) const override;
    QPointF ClientToOuter(const QPointF& point) const override;
    TPrintDef* GetPrintDef() const override;
    TSizeDef* FindElementWithWarning(uint8_t kind) override;
    // Rotating with the mouse: passes GetAngleToPoint(x, y) on to the graphic MouseEdit.
    void MouseEdit(double& dx, double& dy, double x, double y, TControlMouseState zone) override;

    // ---- Virtual operations added, in their order of declaration ----
    virtual void ComputeSizeLimits();
    virtual double GetShapeHSize() const;
    virtual double GetShapeVSize() const;
    virtual bool CanRotate() const;
    // Creates Backup when missing (owner: the print area) and assigns the element to it.
    virtual void MakeBackup() = 0;
    virtual void RestoreFromBackup() = 0;
    virtual void ClearBackup();
    // The move, resize and rotate edit (graphic elements ignore x and y).
    virtual void MouseEdit(double& dx, double& dy, double x, double y, double angle, TControlMouseState zone);
    virtual void AdaptToPicture();
    // A new element of the same class with that owner, assigned from this one.
    virtual std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const = 0;

    // ---- Moving, resizing and rotating ----
    // Adjusts a resize offset (measured from the Backup) to the size limits, the aspect limits
    // and the bounds before MouseEdit; several elements share the variables, so the most
    // restrictive one wins.
    void LimitResize(double& dx, double& dy, bool severalSelected, TControlMouseState zone);
    // Adjusts a move offset so the moved element stays within its bounds; the top and left
    // bounds win when both sides cannot be met.
    void ClampMoveOffset(double& dx, double& dy);
    // Adjusts a rotation offset (radians, from the Backup's angle) to the rotation table; true
    // when the offset is 0.
    bool SnapRotationDelta(double& delta);
    // CanRotate and, turned to the angle, the element stays within its bounds (tolerant).
    // Virtual so that an element kind may refuse angles of its own.
    virtual bool TestAngle(double angle);
    // Carries the photo along a resize of the frame from the old to the new size.
    void ScalePhotoWithFrame(bool cornerDrag, TPosAlign fitMode, double newWidth, double oldWidth, double newHeight,
                             double oldHeight);
    // The rotation table's index of an angle (brought into [0, 2pi), tenths of a degree, 0..3599)
    // and the angle of an index.
    static int AngleToRotationIndex(double angle);
    static double RotationIndexToAngle(int index);
    // The table, built when invalid.
    const TRotationEntry& GetRotationEntry(int index);

    // ---- Non-virtual operations ----
    void SetAngle(double radians);
    void SetColorizeColor(uint32_t color);
    void SaveBounds();
    void RestoreSavedBounds();
    void RestoreSavedPosition();
    void SetRect(double hcenter, double vcenter, double hsize, double vsize);
    double GetClientLeft() const;
    double GetClientTop() const;
    void GetCorner(QPointF& bottomRight, QPointF& bottomLeft, QPointF& topLeft, QPointF& topRight) const;
    bool IsOnCollagePage() const;
    void GetDefaultSizeForRatio(double ratio, double& width, double& height);
    double GetAngleToPoint(double x, double y) const;
    bool PageHasFixedLayoutMode() const;
    QPointF OuterToClientVector(double x, double y) const;
    double GetPrintScale() const;
    static TPrintDef* GetPrintDefOf(TAreaDef* area);
    bool ReplaceInPhotoFileNames(const QString& oldText, const QString& newText, int32_t highestTag,
                                 int32_t lowestTag, bool keepPlacement);
    bool HasWarningOrNoPhoto();
    double GetBoundsLeft();
    double GetBoundsTop();
    double GetBoundsRight();
    double GetBoundsBottom();
    double GetMinHSize();
    double GetMinVSize();
    double GetMaxHSize();
    double GetMaxVSize();
    bool GetCanMoveUp();
    bool GetCanMoveDown();
    bool GetCanMoveLeft();
    bool GetCanMoveRight();
    bool GetCanGrow();
    bool GetCanShrink();
    void InvalidateRotationTable();
    void InvalidateBounds();
    void InvalidateSizeLimits();
    void InvalidateMoveFlags();
    void ComputeBounds();
    void UpdateMoveFlags();
    bool IsBeyondLeft(bool tolerant);
    bool IsBeyondTop(bool tolerant);
    bool IsBeyondRight(bool tolerant);
    bool IsBeyondBottom(bool tolerant);
    bool IsOutOfBounds(bool tolerant);

protected:
    // Hooks of the element kinds. The smallest and largest aspect ratio (width / height) the
    // element may take, false when it has none: frames with a mask, vector panels.
    virtual bool GetAspectLimits(double& smallest, double& largest) const;
    // Frames put their photo back into the frame after an outermost resize.
    virtual void SnapPhotoToFrame() {}
    // Labels lay their text out again after their size changed.
    virtual void LayoutContent() {}
    // The bodies of MakeBackup and RestoreFromBackup every element kind shares: a Backup of the
    // same class (owner: the print area) assigned with flags 0x83, and the way back with flags 3.
    void MakeBackupCopy();
    void RestoreBackupCopy();

private:
    // A new element of this class in the print area with the geometry and angle given.
    std::unique_ptr<TGraphicDef> MakeTestElement(double hcenter, double vcenter, double hsize, double vsize,
                                                 double angle) const;
    // The geometry MouseEdit gives a resize by (dx, dy) in the zone, from the Backup.
    void ResizedGeometry(TControlMouseState zone, double dx, double dy, double& hcenter, double& vcenter,
                         double& hsize, double& vsize) const;
    void BuildRotationTable();
    void LimitToSizes(double& dx, double& dy, bool severalSelected, TControlMouseState zone);

public:
    // ---- Fields ----
    bool AngleChanged = false;
    std::array<TRotationEntry, 3600> RotationTable{};
    bool RotationTableValid = false;
    bool BoundsValid = false;
    bool SizeLimitsValid = false;
    bool MoveFlagsValid = false;
    double MinVSize = 0;
    double MaxVSize = 0;
    double MinHSize = 0;
    double MaxHSize = 0;
    double BoundsTop = 0;
    double BoundsLeft = 0;
    double BoundsBottom = 0;
    double BoundsRight = 0;
    // Radians, always in [-pi, pi).
    double Angle = 0;
    long double SinA = 0;
    long double CosA = 1;
    double SavedHCenter = 0;
    double SavedVCenter = 0;
    double SavedHSize = 0;
    double SavedVSize = 0;
    double SavedPhotoHCenter = 0;
    double SavedPhotoVCenter = 0;
    double SavedPhotoHSize = 0;
    double SavedPhotoVSize = 0;
    double SavedAngle = 0;
    TGraphicDef* DragSource = nullptr;
    TGraphicDef* DragTwin = nullptr;
    std::unique_ptr<TGraphicDef> Backup;
    double OverlapFraction = 0;
    bool CanMoveUp = false;
    bool CanMoveDown = false;
    bool CanMoveLeft = false;
    bool CanMoveRight = false;
    bool CanGrow = false;
    bool CanShrink = false;
    QPointF DragAnchor{1.7e308, 1.7e308};
    QPointF DragOffset;
    int32_t DragSideH = 0;
    int32_t DragSideV = 0;
    int32_t SavedListIndex = -1;
    // 0x1000000 means no override.
    uint32_t ColorOverride = 0x1000000;
    int32_t EditDepth = 0;
};

// Exists only as the base of vector panels; adds nothing.
class TGroupDef : public TGraphicDef {
public:
    explicit TGroupDef(TModelObject* owner) : TGraphicDef(owner) {}
};

} // namespace woc
