#pragma once
// A preview tile of the photo editor: the picture of one effect applied to a small copy, shown
// with the effect's display name in the effect selector.

#include "imaging/server/abstract_image.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TAbstractImageEffect;

// Caption holds the effect's display name, Name its key in the effect library.
class TEffectPreviewImage : public TConcreteBitmapImage {
public:
    TEffectPreviewImage(const QImage& bitmap, TAbstractImageEffect* effect);

    // The library's effect the tile shows; not owned.
    TAbstractImageEffect* Effect = nullptr;

    // A tile stands only for itself: it is never a placeholder, matches nothing, is not copied
    // or loaded from a file and has no name key.
    bool IsPlaceholder(const QImage& bitmap) const override;
    bool Matches(const TAbstractImage& image) const override;
    std::unique_ptr<TAbstractImage> Clone() const override;
    QImage LoadFittedBitmap(int maxWidth, int maxHeight) override;
    uint32_t GetNameKey(const QString& name) const override;
};

} // namespace woc
