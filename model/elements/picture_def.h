#pragma once
// A picture frame: a graphic element whose photo is the picture the customer puts in, with an
// optional mask, a transparency, automatic-layout variation options and a link to one of the
// document's linked pictures.
//
// The mask is the frame's own copy. Its three areas (shape, client and shadow) follow the
// frame's size: the client area is the photo's fit area, so every operation that places the
// photo asks GetClientArea, which recomputes them.

#include "model/elements/area_def.h"
#include "model/elements/picture_mask.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TPictureReference;
struct TFileUsageEntry;

class TPictureDef : public TGraphicDef {
public:
    explicit TPictureDef(TModelObject* owner);
    ~TPictureDef() override;

    // ---- Overrides, in the order of declaration of the bases ----
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    // Bit 0x80 copies the mask with its areas.
    void Assign(const TSizeDef* source, uint32_t flags) override;
    // A mask is dropped when the photo's file is missing (collecting check), unless
    // AllowMaskOnEmptyPhoto.
    void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) override;
    const TPositionData* GetClientArea() const override;
    double GetClientVSize() const override;
    double GetClientHSize() const override;
    // Index in the print area's frame list, -1 without a print area.
    int GetListIndex() const override;
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override;
    void ComputeSizeLimits() override;
    double GetShapeHSize() const override;
    double GetShapeVSize() const override;
    bool CanRotate() const override;
    void MakeBackup() override;
    void RestoreFromBackup() override;
    void AdaptToPicture() override;
    std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const override;

    // ---- Frame operations ----
    // Recomputes the mask's shape, client and shadow areas for the frame's size.
    void UpdateMaskAreas();
    // Ratio x 10000, shorter over longer side; the shorter side stays. Equal values do nothing.
    void SetFixedImageRatio(int64_t value);
    void SetCalculatedShape(uint8_t code);
    void SetTransparency(uint8_t percent) { Transparency = percent; }
    // The print area's flag when it is a backend picture unit, else the photo's own.
    bool GetBackendImageOptimization() const;
    void SetBackendImageOptimization(bool value);
    bool IsEmptyFrame() const;
    bool HasHairline() const;
    // 0x1FFFFFFF without a mask.
    uint32_t GetHairlineColor() const;
    bool CanApplyMask() const;
    // Puts a copy of the mask (none removes it) keeping the photo's placement; false when the
    // frame takes no mask.
    bool SetPictureMask(const TPictureMask* mask);
    // The variant of the mask's group that suits the size better, or none.
    std::shared_ptr<TPictureMask> FindMaskVariant(double width, double height) const;
    void SwitchMaskVariantIfNeeded();
    void ApplySizeLimits();
    // The frame takes the print area's size, centred in it.
    void FillPrintArea();
    void SnapPhotoToFrame() override;
    // Turns or mirrors the picture by a rotate-flip code (0..7), into a new temporary JPEG file
    // when asked, else into the photo's own file.
    void RotateImage(int32_t code, bool asNewFile);
    // Raises code 1 "PD.PD.VPDAR" when the placement is wider than the image by more than 0.1.
    void VerifyPhotoDef() const;
    std::unique_ptr<TPictureDef> CloneInPrintArea() const;
    // Records the usage for the photo's file in the file-usage registry (nothing without a file).
    void RegisterFileUsage(const TFileUsageEntry& entry) const;

    bool DiversifyAllow = false;
    bool DiversifyFixedAR = false;
    bool DiversifyOrientLock = false;
    bool DiversifyScalable = false;
    bool DiversifyRotateable = false;
    bool DiversifyMoveable = false;
    // Scaling origin codes (XML 0 -> 0, 2 -> 1, other -> 2); 2 for a new frame.
    uint8_t DiversifyScaleOX = 2;
    uint8_t DiversifyScaleOY = 2;
    int32_t DiversifyLinkedTo = -1;
    // Owned; shared only so the frame can free it while its class is declared here alone.
    std::shared_ptr<TPictureReference> PictureReference;
    // Width/height x 10000; 0 = free.
    int64_t FixedImageRatio = 0;
    uint8_t CalculatedShape = 0;
    std::unique_ptr<TPictureMask> PictureMask;
    // Percent; 0 opaque.
    uint8_t Transparency = 0;
    bool AllowMaskOnEmptyPhoto = false;

protected:
    // A mask's smallest and largest aspect ratio (0 in the mask: no limit on that side).
    bool GetAspectLimits(double& smallest, double& largest) const override;

private:
    void ComputeMaskAreas() const;
    // Limits of a frame without mask that depend on the print area's output resolution.
    void ComputePrintAreaSizeLimits();
    // Shrinks one side so the frame's aspect lies within the mask's aspect limits.
    void ClampAspectToMask();
    // What the frame asks of its document (defined with the document classes): whether it
    // holds one of the two linked pictures while both are set and filled, and the copy of a
    // linked-picture reference.
    bool HoldsFilledLinkedPicture() const;
    void CopyPictureReference(const TPictureDef& source);

    bool m_switchingVariant = false;
};

} // namespace woc
