#include "imaging/files/gp_bitmap.h"

#include <QtEndian>

#include <algorithm>

namespace woc {

QImage::Format ImageFormatOfPixelFormat(TGPPixelFormat format)
{
    if (format == GPPixelFormat24bppRGB)
        return QImage::Format_RGB888;
    if (format == GPPixelFormat32bppRGB)
        return QImage::Format_RGB32;
    if (format == GPPixelFormat32bppPARGB)
        return QImage::Format_ARGB32_Premultiplied;
    return QImage::Format_ARGB32;
}

TGPPixelFormat PixelFormatOfImage(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Invalid: return GPPixelFormatUndefined;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return GPPixelFormat1bppIndexed;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8: return GPPixelFormat8bppIndexed;
    case QImage::Format_Grayscale16: return GPPixelFormat16bppGrayScale;
    case QImage::Format_RGB555: return GPPixelFormat16bppRGB555;
    case QImage::Format_RGB16: return GPPixelFormat16bppRGB565;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return GPPixelFormat24bppRGB;
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888: return GPPixelFormat32bppRGB;
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied: return GPPixelFormat32bppPARGB;
    case QImage::Format_RGBX64: return GPPixelFormat48bppRGB;
    case QImage::Format_RGBA64: return GPPixelFormat64bppARGB;
    case QImage::Format_RGBA64_Premultiplied: return GPPixelFormat64bppPARGB;
    default: return image.hasAlphaChannel() ? GPPixelFormat32bppARGB : GPPixelFormat32bppRGB;
    }
}

// ---------------------------------------------------------------------------------------------

TPropertyItem MakeShortItem(uint32_t id, uint16_t value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return {id, PropertyTypeShort, bytes};
}

TPropertyItem MakeLongItem(uint32_t id, uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return {id, PropertyTypeLong, bytes};
}

TPropertyItem MakeRationalItem(uint32_t id, uint32_t numerator, uint32_t denominator)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(numerator, bytes.data());
    qToLittleEndian(denominator, bytes.data() + 4);
    return {id, PropertyTypeRational, bytes};
}

TPropertyItem MakeAsciiItem(uint32_t id, const QByteArray& text, bool terminatingZero)
{
    QByteArray bytes = text;
    if (terminatingZero)
        bytes.append('\0');
    return {id, PropertyTypeASCII, bytes};
}

TPropertyItem MakeBytesItem(uint32_t id, uint16_t type, const QByteArray& bytes)
{
    return {id, type, bytes};
}

std::optional<int32_t> PropertyItemInteger(const TPropertyItem& item)
{
    const auto* data = reinterpret_cast<const uchar*>(item.Value.constData());
    switch (item.Type) {
    case PropertyTypeByte:
    case PropertyTypeUndefined:
        if (item.Value.size() >= 1)
            return int32_t(data[0]);
        break;
    case PropertyTypeShort:
        if (item.Value.size() >= 2)
            return int32_t(qFromLittleEndian<int16_t>(data));
        break;
    case PropertyTypeLong:
    case PropertyTypeSLong:
        if (item.Value.size() >= 4)
            return qFromLittleEndian<int32_t>(data);
        break;
    default: break;
    }
    return std::nullopt;
}

QByteArray PropertyItemText(const TPropertyItem& item)
{
    const qsizetype zero = item.Value.indexOf('\0');
    return zero < 0 ? item.Value : item.Value.left(zero);
}

TPropertyItemsData MakePropertyItemsData(TPropertyItemList items)
{
    TPropertyItemsData data;
    data.Count = int32_t(items.size());
    for (const TPropertyItem& item : items)
        data.BufferSize += 16 + item.Length();
    data.Items = std::move(items);
    return data;
}

// ---------------------------------------------------------------------------------------------

const TPropertyItem* TGPBitmap::FindPropertyItem(uint32_t id) const
{
    const auto it = std::find_if(PropertyItems.begin(), PropertyItems.end(),
                                 [id](const TPropertyItem& item) { return item.Id == id; });
    return it == PropertyItems.end() ? nullptr : &*it;
}

TGPStatus TGPBitmap::GetPropertyItemSize(uint32_t id, int32_t& size) const
{
    size = 0;
    if (Image.isNull())
        return TGPStatus::InvalidParameter;
    const TPropertyItem* item = FindPropertyItem(id);
    if (!item)
        return TGPStatus::PropertyNotFound;
    size = 16 + item->Length();
    return TGPStatus::Ok;
}

TGPStatus TGPBitmap::GetPropertyItem(uint32_t id, TPropertyItem& item) const
{
    if (Image.isNull())
        return TGPStatus::InvalidParameter;
    const TPropertyItem* found = FindPropertyItem(id);
    if (!found)
        return TGPStatus::PropertyNotFound;
    item = *found;
    return TGPStatus::Ok;
}

TGPStatus TGPBitmap::SetPropertyItem(const TPropertyItem& item)
{
    if (Image.isNull())
        return TGPStatus::InvalidParameter;
    for (TPropertyItem& existing : PropertyItems) {
        if (existing.Id == item.Id) {
            existing = item;
            return TGPStatus::Ok;
        }
    }
    PropertyItems.push_back(item);
    return TGPStatus::Ok;
}

TGPStatus TGPBitmap::RemovePropertyItem(uint32_t id)
{
    if (Image.isNull())
        return TGPStatus::InvalidParameter;
    const auto it = std::find_if(PropertyItems.begin(), PropertyItems.end(),
                                 [id](const TPropertyItem& item) { return item.Id == id; });
    if (it == PropertyItems.end())
        return TGPStatus::PropertyNotFound;
    PropertyItems.erase(it);
    return TGPStatus::Ok;
}

} // namespace woc
