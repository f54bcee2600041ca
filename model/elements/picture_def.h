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

    // The class overrides, in the order of declaration of its bases: ReadXML, WriteXML, InternalSaveTo,
    // Create, CollectMissingFiles, CountPictureFiles, Assign, LoadFrom, GetClientArea, GetClientVSize,
    // GetClientHSize, GetListIndex, GetPhotoProductProperties, ComputeSizeLimits, GetShapeHSize,
    // GetShapeVSize, CanRotate, MakeBackup, RestoreFromBackup, AdaptToPicture, Clone. Until they are all
    // in place the class stays abstract.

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
    // Owned; shared only so the frame can free it while its class is declared here alone.
    std::shared_ptr<TPictureReference> PictureReference;
    // Width/height x 10000; 0 = free.
    int64_t FixedImageRatio = 0;
    uint8_t CalculatedShape = 0;
    // Owned (see PictureReference).
    std::shared_ptr<TPictureMask> PictureMask;
    // Percent; 0 opaque.
    uint8_t Transparency = 0;
    bool AllowMaskOnEmptyPhoto = false;
};

} // namespace woc
