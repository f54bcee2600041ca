#pragma once
// A picture frame: a graphic element whose photo is the picture the customer puts in, with an
// optional mask, a transparency, automatic-layout variation options and a link to one of the
// document's linked pictures.

#include "model/elements/area_def.h"

#include <cstdint>
#include <memory>

namespace woc {

class TPictureMask;
class TPictureReference;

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
    void Assign(const TSizeDef* source, uint32_t flags) override;
    void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) override;
    const TPositionData* GetClientArea() const override;
    double GetClientVSize() const override;
    double GetClientHSize() const override;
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

    // Recomputes the mask's shape, client and shadow areas for the frame's size.
    void UpdateMaskAreas();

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
    std::unique_ptr<TPictureReference> PictureReference;
    // Width/height x 10000; 0 = free.
    int64_t FixedImageRatio = 0;
    uint8_t CalculatedShape = 0;
    std::unique_ptr<TPictureMask> PictureMask;
    // Percent; 0 opaque.
    uint8_t Transparency = 0;
    bool AllowMaskOnEmptyPhoto = false;
};

} // namespace woc
