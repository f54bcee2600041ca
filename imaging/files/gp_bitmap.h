#pragma once
// A decoded picture as the drawing and saving code hands it around, together with the EXIF
// property items it was loaded with (what a GDI+ image carries), and the pixel-format codes that
// the image utilities report for files and bitmaps.
//
// A property item is one EXIF field flattened into one identifier space: the tags of the main,
// EXIF and GPS directories keep their tag numbers, the thumbnail directory's tags are moved to
// 0x5000 and up, and the embedded thumbnail picture itself is item 20507.

#include "foundation/xml/value_types.h"
#include "imaging/files/gp_status.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace woc {

// --- Pixel formats: the colour depth in bits 8..15, a kind number in the low byte ---

using TGPPixelFormat = int32_t;
inline constexpr TGPPixelFormat GPPixelFormatUndefined = 0;
inline constexpr TGPPixelFormat GPPixelFormat1bppIndexed = (1 << 8) | 1;
inline constexpr TGPPixelFormat GPPixelFormat4bppIndexed = (4 << 8) | 2;
inline constexpr TGPPixelFormat GPPixelFormat8bppIndexed = (8 << 8) | 3;
inline constexpr TGPPixelFormat GPPixelFormat16bppGrayScale = (16 << 8) | 4;
inline constexpr TGPPixelFormat GPPixelFormat16bppRGB555 = (16 << 8) | 5;
inline constexpr TGPPixelFormat GPPixelFormat16bppRGB565 = (16 << 8) | 6;
inline constexpr TGPPixelFormat GPPixelFormat16bppARGB1555 = (16 << 8) | 7;
inline constexpr TGPPixelFormat GPPixelFormat24bppRGB = (24 << 8) | 8;
inline constexpr TGPPixelFormat GPPixelFormat32bppRGB = (32 << 8) | 9;
inline constexpr TGPPixelFormat GPPixelFormat32bppARGB = (32 << 8) | 10;
inline constexpr TGPPixelFormat GPPixelFormat32bppPARGB = (32 << 8) | 11;
inline constexpr TGPPixelFormat GPPixelFormat48bppRGB = (48 << 8) | 12;
inline constexpr TGPPixelFormat GPPixelFormat64bppARGB = (64 << 8) | 13;
inline constexpr TGPPixelFormat GPPixelFormat64bppPARGB = (64 << 8) | 14;
inline constexpr TGPPixelFormat GPPixelFormat32bppCMYK = (32 << 8) | 15;

inline int PixelFormatDepth(TGPPixelFormat format)
{
    return (format >> 8) & 0xFF;
}
// The QImage format in which a new bitmap of the pixel format is made (32-bit ARGB for every
// format without a direct counterpart).
QImage::Format ImageFormatOfPixelFormat(TGPPixelFormat format);
// The pixel format that stands for a bitmap in memory.
TGPPixelFormat PixelFormatOfImage(const QImage& image);

// --- Property items ---

enum TPropertyType : uint16_t {
    PropertyTypeByte = 1,
    PropertyTypeASCII = 2,
    PropertyTypeShort = 3,
    PropertyTypeLong = 4,
    PropertyTypeRational = 5,
    PropertyTypeUndefined = 7,
    PropertyTypeSLong = 9,
    PropertyTypeSRational = 10,
};

inline constexpr uint32_t PropertyTagOrientation = 274;
inline constexpr uint32_t PropertyTagSoftware = 305;
inline constexpr uint32_t PropertyTagDateTime = 306;
inline constexpr uint32_t PropertyTagDateTimeOriginal = 36867;
inline constexpr uint32_t PropertyTagMakerNote = 37500;
inline constexpr uint32_t PropertyTagXPKeywords = 40094;
inline constexpr uint32_t PropertyTagPixelXDimension = 40962;
inline constexpr uint32_t PropertyTagPixelYDimension = 40963;
inline constexpr uint32_t PropertyTagThumbnailData = 20507;
inline constexpr uint32_t PropertyTagThumbnailCompression = 20515;
inline constexpr uint32_t PropertyTagThumbnailResolutionX = 20525;
inline constexpr uint32_t PropertyTagThumbnailResolutionY = 20526;
inline constexpr uint32_t PropertyTagThumbnailResolutionUnit = 20528;
inline constexpr uint32_t PropertyTagThumbnailSoftwareUsed = 20530;

// Builders of single items.
TPropertyItem MakeShortItem(uint32_t id, uint16_t value);
TPropertyItem MakeLongItem(uint32_t id, uint32_t value);
TPropertyItem MakeRationalItem(uint32_t id, uint32_t numerator, uint32_t denominator);
// The text's bytes, with a terminating zero counted in the length when asked.
TPropertyItem MakeAsciiItem(uint32_t id, const QByteArray& text, bool terminatingZero);
TPropertyItem MakeBytesItem(uint32_t id, uint16_t type, const QByteArray& bytes);

// The first value of a numeric item as an integer (16-bit items signed, as the orientation is
// read); none for other types or an empty value.
std::optional<int32_t> PropertyItemInteger(const TPropertyItem& item);
// The value up to its first zero byte.
QByteArray PropertyItemText(const TPropertyItem& item);

TPropertyItemsData MakePropertyItemsData(TPropertyItemList items);

// A picture in memory with the property items that go with it. Copies share the pixels until
// one is changed (QImage's implicit sharing), just as the items are copied with it.
struct TGPBitmap {
    TGPBitmap() = default;
    TGPBitmap(QImage image) : Image(std::move(image)) {}   // a bitmap without property items

    QImage Image;
    TPropertyItemList PropertyItems;

    bool IsNull() const { return Image.isNull(); }
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }

    const TPropertyItem* FindPropertyItem(uint32_t id) const;
    // PropertyNotFound when the bitmap has no item of the id.
    TGPStatus GetPropertyItemSize(uint32_t id, int32_t& size) const;
    TGPStatus GetPropertyItem(uint32_t id, TPropertyItem& item) const;
    // Replaces the item of the same id (keeping its place) or appends it. A bitmap without
    // pixels takes no items (InvalidParameter).
    TGPStatus SetPropertyItem(const TPropertyItem& item);
    TGPStatus RemovePropertyItem(uint32_t id);
};

} // namespace woc
