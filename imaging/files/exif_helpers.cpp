#include "imaging/files/exif_helpers.h"

#include "foundation/errors/woc_error.h"
#include "imaging/files/bitmap_wrapper.h"
#include "imaging/files/image_utils_gdiplus.h"

#include <QFileInfo>
#include <QtEndian>

namespace woc {

namespace {

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= u' ';
}

bool NeedsQuotes(const QString& keyword)
{
    for (const QChar c : keyword)
        if (IsBlankOrControl(c) || c == u'"' || c == u',')
            return true;
    return false;
}

// The property items of a picture file opened as a plain picture; none when it is not one.
std::optional<TPropertyItemList> FileItems(const QString& fileName)
{
    try {
        const TBitmapWrapper wrapper(fileName, false);
        return wrapper.ReadPropertyItems();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QStringList KeywordsOfItems(const TPropertyItemList& items)
{
    for (const TPropertyItem& item : items)
        if (item.Id == PropertyTagXPKeywords)
            return XPKeywordsOfValue(item.Value);
    return {};
}

QByteArray MarkerOfItems(const TPropertyItemList& items)
{
    for (const TPropertyItem& item : items) {
        if (item.Id != PropertyTagSoftware)
            continue;
        const QByteArray text = PropertyItemText(item);
        const QByteArray prefix = kManipulatorPrefix;
        // The marker starts after as many characters as the prefix has.
        return text.contains(prefix) ? text.mid(prefix.size()) : QByteArray();
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Comma text

QString KeywordsToCommaText(const QStringList& keywords)
{
    if (keywords.size() == 1 && keywords.front().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString& keyword : keywords) {
        if (NeedsQuotes(keyword))
            parts << u'"' + QString(keyword).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            parts << keyword;
    }
    return parts.join(u',');
}

QStringList CommaTextToKeywords(const QString& source)
{
    const qsizetype zero = source.indexOf(QChar(u'\0'));
    const QString text = zero < 0 ? source : source.left(zero);
    const qsizetype n = text.size();
    QStringList keywords;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString keyword;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        keyword += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                keyword += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsBlankOrControl(text[i]) && text[i] != u',')
                ++i;
            keyword = text.mid(start, i - start);
        }
        keywords << keyword;
        skipBlanks();
        if (i < n && text[i] == u',') {
            if (i + 1 == n)
                keywords << QString();
            ++i;
            skipBlanks();
        }
    }
    return keywords;
}

// ---------------------------------------------------------------------------------------------
// XP keywords

QStringList XPKeywordsOfValue(const QByteArray& value)
{
    const qsizetype units = value.size() / 2;
    QString text(units, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const uchar*>(value.constData());
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes + 2 * i));
    return CommaTextToKeywords(text);
}

std::optional<QStringList> ReadXPKeywords(const QString& fileName)
{
    const std::optional<TPropertyItemList> items = FileItems(fileName);
    if (!items)
        return std::nullopt;
    return KeywordsOfItems(*items);
}

QStringList GetXPKeywords(const TGPBitmap& bitmap)
{
    return KeywordsOfItems(bitmap.PropertyItems);
}

void WriteXPKeywords(const QString& fileName, const QStringList& keywords)
{
    TGPBitmap image;
    try {
        image = PlatformImageUtils().LoadGPBitmapFromFile(fileName, GPPixelFormatUndefined);
    } catch (const std::exception&) {
        return;
    }
    SetXPKeywords(image, keywords);
    TImageUtilsGDIPlus::SaveGPImageByExtension(image, fileName);
}

void SetXPKeywords(TGPBitmap& bitmap, const QStringList& keywords)
{
    const QString text = KeywordsToCommaText(keywords);
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    bitmap.SetPropertyItem(MakeBytesItem(PropertyTagXPKeywords, PropertyTypeByte, bytes));
}

// ---------------------------------------------------------------------------------------------
// The stamp

void SetEXIFManipulatorData(TGPBitmap* image, const QByteArray& marker)
{
    if (!image)
        return;
    TPropertyItem item{PropertyTagSoftware, PropertyTypeASCII, {}};
    int32_t size = 0;
    TPropertyItem existing;
    if (image->GetPropertyItemSize(PropertyTagSoftware, size) == TGPStatus::Ok && size >= 1
        && image->GetPropertyItem(PropertyTagSoftware, existing) == TGPStatus::Ok) {
        item.Id = existing.Id;
        item.Type = existing.Type;
    }
    item.Value = QByteArray(kManipulatorPrefix) + marker;
    item.Value.append('\0');
    const TGPStatus status = image->SetPropertyItem(item);
    if (status == TGPStatus::Ok)
        return;
    if (status != TGPStatus::PropertyNotFound)
        throw EWOCException::CreateCode(kErrorExifProperty, "SetEXIFManipulatorData #2", GPStatusToText(int(status)));
    // The picture refuses the item: it keeps the stamp it has, if it has one.
    const TGPStatus again = image->GetPropertyItemSize(PropertyTagSoftware, size);
    if (again != TGPStatus::Ok)
        throw EWOCException::CreateCode(kErrorExifProperty, "SetEXIFManipulatorData #1", GPStatusToText(int(again)));
}

QByteArray GetEXIFManipulatorData(const TGPBitmap* bitmap)
{
    if (!bitmap)
        return {};
    return MarkerOfItems(bitmap->PropertyItems);
}

QByteArray GetEXIFManipulatorDataOfFile(const QString& fileName)
{
    const std::optional<TPropertyItemList> items = FileItems(fileName);
    return items ? MarkerOfItems(*items) : QByteArray();
}

// ---------------------------------------------------------------------------------------------
// Orientation

int32_t GetOrientation(const TPropertyItemsData& items)
{
    for (const TPropertyItem& item : items.Items)
        if (item.Id == PropertyTagOrientation)
            return PropertyItemInteger(item).value_or(1);
    return 1;
}

std::unique_ptr<TPropertyItemDataWrapper> GetOrientationInfo(const QString& fileName)
{
    TPropertyItemsData items;
    if (!TImageUtilsGDIPlus::ReadPropertyItemsOfFile(fileName, items))
        return nullptr;
    const int32_t orientation = GetOrientation(items);
    if (orientation == 1)
        return nullptr;
    auto info = std::make_unique<TPropertyItemDataWrapper>();
    info->FileName = QFileInfo(fileName).fileName();
    info->FilePath = fileName;
    for (const TPropertyItem& item : items.Items) {
        if (item.Id == PropertyTagOrientation) {
            info->PropId = static_cast<int32_t>(item.Id);
            info->PropLength = item.Length();
            info->PropType = item.Type;
            break;
        }
    }
    info->PropertyItems = std::move(items);
    info->Orientation = orientation;
    return info;
}

// ---------------------------------------------------------------------------------------------
// Single items

bool SetPropertyValue(TGPBitmap& bitmap, uint32_t id, const QByteArray& data)
{
    const TPropertyItem* item = bitmap.FindPropertyItem(id);
    if (!item || data.size() < item->Value.size())
        return false;
    const TPropertyItem replacement{id, item->Type, data.left(item->Value.size())};
    return bitmap.SetPropertyItem(replacement) == TGPStatus::Ok;
}

bool SetPropertyInt(TGPBitmap& bitmap, uint32_t id, int32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return SetPropertyValue(bitmap, id, bytes);
}

void RemoveProperty(TGPBitmap& bitmap, uint32_t id)
{
    bitmap.RemovePropertyItem(id);
}

std::optional<TPropertyItem> GetPropertyItemCopy(const TGPBitmap& bitmap, uint32_t id)
{
    TPropertyItem item;
    if (bitmap.GetPropertyItem(id, item) != TGPStatus::Ok)
        return std::nullopt;
    return item;
}

} // namespace woc
