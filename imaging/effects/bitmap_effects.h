#pragma once
// The effects on plain bitmaps: the white border, and the combination of several effects that the
// editor's enhancement sliders run as one.

#include "imaging/effects/abstract_image_effect.h"

#include <vector>

namespace woc {

// "Größe" (1..100, default 7): a white border of that percentage of the shorter side. In
// PreviewMode the bordered picture is shrunk back to the input's size, so a tile keeps its size.
class TBitmapEffectWhiteBorder final : public TBitmapEffect {
    WOC_EFFECT_CLASS(TBitmapEffectWhiteBorder, EffectFlagContent)
public:
    void InitOptions() override;

protected:
    void Apply() override;
};

// Runs a chain of effects (not owned) as one effect; one option per chained effect.
class TBitmapEffectApplyMultiple final : public TBitmapEffect {
    WOC_EFFECT_CLASS(TBitmapEffectApplyMultiple, 0)
public:
    std::vector<TAbstractImageEffect*> Effects;

    // Stores the chain and rebuilds Options: one per effect, assigned from its first option.
    void SetEffects(const std::vector<TAbstractImageEffect*>& effects);
    // Also needs at least one effect.
    bool CanApply() const override;

protected:
    void Apply() override;
    void AssignExtrasTo(TAbstractImageEffect& clone) const override;
};

} // namespace woc
