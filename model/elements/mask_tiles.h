#pragma once
// The pieces of a picture mask's pictures: the drop shadow, the tile description of a frame
// picture (its file, four borders and printed width, cut into nine pieces when drawn), the
// loading of a picture with its alpha companion ("<base>a.<ext>", whose blue channel becomes the
// alpha channel) and the process-wide overlay cache that keeps the loaded pictures.
//
// The overlay cache is reached from the render engine on the thumbnail and preview threads as
// well as from the main thread, so it has a lock of its own (see TOverlayCache).

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace woc {

// A mask's drop shadow: colour, transparency and offset in millimetres.
class TPictureShadow {
public:
    TPictureShadow() = default;
    explicit TPictureShadow(const TXMLNode& node) { ReadXML(node); }

    void ReadXML(const TXMLNode& node);
    // Appends the "shadow" child to the parent and returns it (the caller adds tile and area
    // attributes to it).
    TXMLNode WriteXML(const TXMLNode& parent) const;
    void Assign(const TPictureShadow& source) { *this = source; }
    std::unique_ptr<TPictureShadow> Clone() const { return std::make_unique<TPictureShadow>(*this); }
    // The larger signed shift (not the larger magnitude): (-4, 2) gives 2.
    float GetShadowExtent() const;

    int32_t Color = 0;
    int32_t TransparencyLevel = 0;
    double ShiftX = 0;
    double ShiftY = 0;
    QByteArray Id;
};

// Pieces of a tiled picture to draw (a set of these bits).
inline constexpr uint8_t tuCorners = 1;
inline constexpr uint8_t tuCentre = 2;
inline constexpr uint8_t tuEdges = 4;

// One frame picture of a mask, measured for the nine-piece resize.
class TTileData {
public:
    TTileData() = default;
    explicit TTileData(const TXMLNode& node) { ReadXML(node); }

    void Assign(const TTileData& source) { *this = source; }
    void ReadXML(const TXMLNode& node);
    // Writes the tile attributes into the node itself.
    void WriteXML(const TXMLNode& node) const;

    // Saturated to the 32-bit range (the values come from files).
    int32_t GetRightStart() const { return Saturate(int64_t(OriginalBitmapWidth) - RightWidth); }
    int32_t GetBottomStart() const { return Saturate(int64_t(OriginalBitmapHeight) - BottomHeight); }
    int32_t GetCentreWidth() const { return Saturate(int64_t(OriginalBitmapWidth) - LeftWidth - RightWidth); }
    int32_t GetCentreHeight() const { return Saturate(int64_t(OriginalBitmapHeight) - TopHeight - BottomHeight); }

    // The nine-piece resize of the picture to the target size in pixels (the parameters as the
    // tile stores them); fillWhite for the cut mask. Raises as TiledResize does.
    QImage DrawTiled(const QImage& picture, int targetWidth, int targetHeight, double factor,
                     double pixelsPerMM, bool fillWhite) const;
    // The same for an area of the given size in millimetres (target pixels rounded up).
    QImage DrawTiledForArea(const QImage& picture, double widthMM, double heightMM, double factor,
                            double pixelsPerMM, bool fillWhite) const;

    int32_t LeftWidth = 0;
    int32_t TopHeight = 0;
    int32_t RightWidth = 0;
    int32_t BottomHeight = 0;
    // The printed width of the whole picture; WidthMM / OriginalBitmapWidth mm per pixel.
    double WidthMM = 0;
    int32_t OriginalBitmapWidth = 0;
    int32_t OriginalBitmapHeight = 0;
    // As stored, usually with a folder placeholder.
    QString FileName;
    // Bits tuCorners, tuCentre, tuEdges.
    uint8_t TileUsage = 0;

private:
    static int32_t Saturate(int64_t value)
    {
        return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
};

// The name of a picture's alpha companion: base name + "a" + extension, without the folder
// ("heart.png" -> "hearta.png").
QString GetAlphaFileName(const QString& fileName);
// The folder part of a name: up to and including the last "\", "/" or ":"; empty without one.
QString ExtractMaskFolder(const QString& fileName);

// The picture (placeholders expanded) with its alpha companion's blue channel as alpha, read
// through the protected-file reader; the picture alone, or the alpha picture alone, when only
// one exists; null when neither does. With raiseOnFailure an unreadable picture raises code 611
// tagged "CreateAlphaTransparentBitmap" ("Error creating base bitmap" / "Error creating mask
// bitmap").
QImage CreateAlphaTransparentBitmap(const QString& fileName, bool raiseOnFailure);

struct TOverlayCacheEntry {
    // Null when the picture could not be made (kept, so it is not tried again).
    QImage Bitmap;
    QString FileName;
    QByteArray Rule;
};

// Loaded mask pictures, keyed byte for byte by file name (its UTF-8 form, letter case counts)
// and transformation rule. Entries stay until Clear; a bitmap handed out stays valid until then.
//
// Lock: one mutex guards the entry list and is held while a missing picture is loaded, so two
// threads asking for the same picture load it once. Nothing else is locked under it.
class TOverlayCache {
public:
    TOverlayCache() = default;
    TOverlayCache(const TOverlayCache&) = delete;
    TOverlayCache& operator=(const TOverlayCache&) = delete;

    // The cached picture (null image pointer for a cached failure). A missing entry is loaded
    // with CreateAlphaTransparentBitmap and turned by the rule; when loading raises, nothing is
    // cached.
    const QImage* GetBitmap(const QString& fileName, const QByteArray& rule, bool raiseOnFailure);
    const TOverlayCacheEntry* Find(const QString& fileName, const QByteArray& rule) const;
    void Clear();
    int Count() const;

private:
    const TOverlayCacheEntry* FindLocked(const QString& fileName, const QByteArray& rule) const;

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<TOverlayCacheEntry>> Entries;
};

// The process's cache, made on first use.
TOverlayCache& GetOverlayCache();

} // namespace woc
