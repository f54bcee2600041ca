#pragma once
// A preview tile of the photo editor: the picture of one effect applied to a small copy, shown
// with the effect's display name in the effect selector.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TAbstractImageEffect;

namespace effects_detail {

// Stand-in for the picture item that holds its own bitmap (TConcreteBitmapImage of the image
// objects unit in imaging/server), with the members the preview tile needs, until that unit is
// there; then TEffectPreviewImage derives from it and this goes.
class TConcreteBitmapImageStandIn {
public:
    explicit TConcreteBitmapImageStandIn(QImage bitmap);
    virtual ~TConcreteBitmapImageStandIn() = default;
    TConcreteBitmapImageStandIn(const TConcreteBitmapImageStandIn&) = delete;
    TConcreteBitmapImageStandIn& operator=(const TConcreteBitmapImageStandIn&) = delete;

    int32_t Tag = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    QImage Bitmap;       // owned
    QString Caption;     // the text shown with the picture
    QByteArray Name;

    // Bitmap, whatever size is asked.
    virtual QImage GetBitmap(QSize requestedSize) const;
    virtual QString GetName() const;
};

} // namespace effects_detail

class TEffectPreviewImage : public effects_detail::TConcreteBitmapImageStandIn {
public:
    TEffectPreviewImage(QImage bitmap, TAbstractImageEffect* effect);

    // The library's effect the tile shows; not owned.
    TAbstractImageEffect* Effect = nullptr;

    bool IsPlaceholder(const QImage&) const { return false; }
    template <class Image>
    bool Matches(const Image&) const
    {
        return false;
    }
    // Tiles are not copied or loaded from files.
    std::unique_ptr<TEffectPreviewImage> Clone() const { return nullptr; }
    QImage LoadFittedBitmap(int32_t, int32_t) const { return {}; }
    int32_t GetNameKey(const QString&) const { return 0; }
};

} // namespace woc
