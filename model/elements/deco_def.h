#pragma once
// A decoration picture placed on a page or print area (their "deco_def" children). It reads,
// writes and places itself as a photo element; the renderer decodes its picture on first paint
// and keeps it here for later paints.

#include "model/elements/photo_def.h"

#include <QImage>

#include <memory>

namespace woc {

class TDecoDef : public TPhotoDef {
public:
    explicit TDecoDef(TModelObject* owner);
    ~TDecoDef() override;

    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    void Assign(const TSizeDef* source, uint32_t flags) override;

    // The decoded picture of the decoration's file, or none before the first paint.
    std::unique_ptr<QImage> Picture;
};

} // namespace woc
