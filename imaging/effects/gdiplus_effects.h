#pragma once
// The effects whose pixel work is done by the GDI+-style bitmap operations: negative, grey scale,
// colourise, mosaic, median cut, the quarter-turn rotation, the crop of a four-corner selection
// and the automatic contrast.

#include "imaging/effects/abstract_image_effect.h"

#include <QPolygon>

namespace woc {

class TGdiPlusEffectNegative final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectNegative, EffectFlagContent)
protected:
    void Apply() override;
};

class TGdiPlusEffectGrayScale final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectGrayScale, EffectFlagContent)
protected:
    void Apply() override;
};

// Options: "Farbe" (hue byte), "Intensität" (saturation byte).
class TGdiPlusEffectColorize final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectColorize, EffectFlagContent)
public:
    void InitOptions() override;
protected:
    void Apply() override;
};

// Option: "Größe" (cell size, scaled down on pictures lower than the reference).
class TGdiPlusEffectMosaic final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectMosaic, EffectFlagContent)
public:
    void InitOptions() override;
    // The block parameter handed to the mosaic for the current picture.
    int32_t CellSize() const;
protected:
    void Apply() override;
};

// Option: "Stärke" (median radius, scaled).
class TGdiPlusEffectMedianCut final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectMedianCut, EffectFlagContent)
public:
    void InitOptions() override;
protected:
    void Apply() override;
};

// One option without name; its Choice 0 turns a quarter clockwise, 1 a quarter counter-clockwise,
// anything else leaves the picture.
class TGdiPlusEffectRotateFlip final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectRotateFlip, EffectFlagGeometry)
public:
    void InitOptions() override;
protected:
    void Apply() override;
};

// Cuts the selection given by four corners in the CropReferenceWidth x CropReferenceHeight space
// out of the picture, turned upright; the result replaces Image.
class TGdiPlusEffectCropSelection final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectCropSelection, EffectFlagGeometry)
public:
    int32_t CropReferenceWidth = 0;
    int32_t CropReferenceHeight = 0;
    QPolygon Corners;  // four points
protected:
    void Apply() override;
};

class TGdiPlusEffectAutoContrast final : public TGdiPlusEffect {
    WOC_EFFECT_CLASS(TGdiPlusEffectAutoContrast, EffectFlagContent | EffectFlagLocal)
protected:
    void Apply() override;
};

} // namespace woc
