/*
 * Moves picture metadata between exiv2 and plain Qt values. One half turns EXIF data into a flat
 * list of items (identifier, type, little-endian bytes), writes such a list into a picture, strips
 * metadata and names tags. The other half reads chosen EXIF fields and keywords and replaces the
 * IPTC keywords of a file. For file heads a hand-written parser goes first and exiv2 steps in when
 * it gives up. The functions that open a picture run InitExiv2Library beforehand. Item, head and
 * photo metadata readers answer failures with an empty result, while the writers and the field
 * readers throw.
 */
#include "imaging/files/property_item_io.h"

#include "foundation/log/log.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace woc {

namespace {

// Thumbnail-directory tags and the identifiers their items carry.
struct TThumbnailTag {
    uint16_t Tag;
    uint32_t Id;
    const char* Name;
};
// Searched in both directions, so tags and identifiers must each stay unique. The tags of an
// embedded JPEG thumbnail are not listed, because its data travels as one item of its own.
const TThumbnailTag kThumbnailTags[] = {
    {0x0100, 0x5020, "ThumbnailImageWidth"},
    {0x0101, 0x5021, "ThumbnailImageHeight"},
    {0x0102, 0x5022, "ThumbnailBitsPerSample"},
    {0x0103, 0x5023, "ThumbnailCompression"},
    {0x0106, 0x5024, "ThumbnailPhotometricInterp"},
    {0x010E, 0x5025, "ThumbnailImageDescription"},
    {0x010F, 0x5026, "ThumbnailEquipMake"},
    {0x0110, 0x5027, "ThumbnailEquipModel"},
    {0x0111, 0x5028, "ThumbnailStripOffsets"},
    {0x0112, 0x5029, "ThumbnailOrientation"},
    {0x0115, 0x502A, "ThumbnailSamplesPerPixel"},
    {0x0116, 0x502B, "ThumbnailRowsPerStrip"},
    {0x0117, 0x502C, "ThumbnailStripBytesCount"},
    {0x011A, 0x502D, "ThumbnailResolutionX"},
    {0x011B, 0x502E, "ThumbnailResolutionY"},
    {0x011C, 0x502F, "ThumbnailPlanarConfig"},
    {0x0128, 0x5030, "ThumbnailResolutionUnit"},
    {0x012D, 0x5031, "ThumbnailTransferFunction"},
    {0x0131, 0x5032, "ThumbnailSoftwareUsed"},
    {0x0132, 0x5033, "ThumbnailDateTime"},
    {0x013B, 0x5034, "ThumbnailArtist"},
    {0x013E, 0x5035, "ThumbnailWhitePoint"},
    {0x013F, 0x5036, "ThumbnailPrimaryChromaticities"},
    {0x0211, 0x5037, "ThumbnailYCbCrCoefficients"},
    {0x0212, 0x5038, "ThumbnailYCbCrSubsampling"},
    {0x0213, 0x5039, "ThumbnailYCbCrPositioning"},
    {0x0214, 0x503A, "ThumbnailRefBlackWhite"},
    {0x8298, 0x503B, "ThumbnailCopyRight"},
};

// Meeting this tag in the thumbnail directory makes ItemsOfExif emit the whole thumbnail picture
// instead of the tag's value, which is only an offset.
const uint16_t kJpegInterchangeFormat = 0x0201;
const uint16_t kJpegInterchangeFormatLength = 0x0202;

// Pointers to other directories: exiv2 writes them itself.
const std::set<uint16_t> kDirectoryPointers = {0x8769, 0x8825, 0xA005, 0x014A};

// Tags of the main directory that describe how a TIFF picture's pixels are stored; they mean
// nothing (or something wrong) inside a JPEG's EXIF data.
const std::set<uint16_t> kTiffLayoutTags = {0x00FE, 0x00FF, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0111,
                                            0x0115, 0x0116, 0x0117, 0x011C, 0x0140, 0x0142, 0x0143, 0x0144,
                                            0x0145, 0x0152, 0x0153, 0x0201, 0x0202};

// A null result means an ordinary tag; KeyForId and PropertyTagName then go on to the other
// groups.
const TThumbnailTag* ThumbnailTagById(uint32_t id)
{
    for (const TThumbnailTag& entry : kThumbnailTags)
        if (entry.Id == id)
            return &entry;
    return nullptr;
}

const TThumbnailTag* ThumbnailTagByTag(uint16_t tag)
{
    for (const TThumbnailTag& entry : kThumbnailTags)
        if (entry.Tag == tag)
            return &entry;
    return nullptr;
}

// The tag numbers exiv2 knows in a group.
std::set<uint16_t> KnownTags(const char* group)
{
    std::set<uint16_t> tags;
    // The list ends with an entry whose tag is 0xFFFF. A null list gives an empty set.
    const Exiv2::TagInfo* info = Exiv2::ExifTags::tagList(group);
    for (; info && info->tag_ != 0xFFFF; ++info)
        tags.insert(info->tag_);
    return tags;
}

// Built on the first call and shared afterwards; the language makes the initialisation of the
// static run once even with several threads.
const std::set<uint16_t>& PhotoTags()
{
    static const std::set<uint16_t> tags = KnownTags("Photo");
    return tags;
}

void ExivLogHandler(int level, const char* message)
{
    if (level >= Exiv2::LogMsg::warn)
        LogMessage(QByteArray("exiv2: ") + QByteArray(message).trimmed());
}

// The bytes are little-endian whatever order the file uses, which is the order
// EmbedPropertyItemsInJpeg reads them back in. A Short of 6 becomes 06 00.
QByteArray DatumBytes(const Exiv2::Exifdatum& datum)
{
    QByteArray bytes(datum.size(), '\0');
    if (!bytes.isEmpty())
        datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    return bytes;
}

// Items carry no group name, so equal numbers from different groups would collide; the set of seen
// identifiers lets the first one win. Entries of groups not named here, such as maker notes, are
// dropped.
TPropertyItemList ItemsOfExif(const Exiv2::ExifData& exif)
{
    TPropertyItemList items;
    std::set<uint32_t> seen;
    const auto add = [&](uint32_t id, uint16_t type, const QByteArray& value) {
        if (seen.insert(id).second)
            items.push_back({id, type, value});
    };
    for (const Exiv2::Exifdatum& datum : exif) {
        const std::string group = datum.groupName();
        const uint16_t tag = datum.tag();
        const auto type = uint16_t(datum.typeId());
        if (group == "Image" || group == "Photo") {
            // The pointers hold offsets within the source file, which would mean nothing in
            // another picture.
            if (kDirectoryPointers.count(tag) == 0)
                add(tag, type, DatumBytes(datum));
        } else if (group == "GPSInfo") {
            add(tag, type, DatumBytes(datum));
        } else if (group == "Thumbnail") {
            if (tag == kJpegInterchangeFormat) {
                const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(exif).copy();
                // The buffer frees its memory at the end of the block; the QByteArray built from
                // it holds its own copy.
                if (thumbnail.size_ > 0)
                    add(PropertyTagThumbnailData, PropertyTypeByte,
                        QByteArray(reinterpret_cast<const char*>(thumbnail.pData_), thumbnail.size_));
            } else if (const TThumbnailTag* entry = ThumbnailTagByTag(tag)) {
                add(entry->Id, type, DatumBytes(datum));
            }
        }
    }
    return items;
}

// Takes ownership of the image. exifData() is filled by readMetadata(), so the order of the two
// calls matters.
TPropertyItemList ReadItems(Exiv2::Image::AutoPtr image)
{
    if (image.get() == nullptr)
        return {};
    image->readMetadata();
    return ItemsOfExif(image->exifData());
}

// The exiv2 key for an item identifier; none for identifiers that are not written.
std::optional<Exiv2::ExifKey> KeyForId(uint32_t id)
{
    // Has to come first: the thumbnail identifiers also fit into 16 bits and would otherwise be
    // taken for tags of the main directory.
    if (const TThumbnailTag* entry = ThumbnailTagById(id))
        return Exiv2::ExifKey(entry->Tag, "Thumbnail");
    if (id > 0xFFFF)
        return std::nullopt;
    const auto tag = uint16_t(id);
    if (kDirectoryPointers.count(tag))
        return std::nullopt;
    // An item does not say which group it came from, so the number decides. 0x0002 goes to
    // GPSInfo, 0x9003 to Photo and 0x010F to Image, while 0x0100 is a layout tag and gets no key.
    if (tag <= 0x001F)
        return Exiv2::ExifKey(tag, "GPSInfo");
    if (PhotoTags().count(tag))
        return Exiv2::ExifKey(tag, "Photo");
    if (kTiffLayoutTags.count(tag))
        return std::nullopt;
    return Exiv2::ExifKey(tag, "Image");
}

} // namespace

// May be called from any function and thread; the work is done once. It has to precede other exiv2
// calls, since it installs the log handler and sets up the XMP parser. Should the setup throw, the
// next call tries again.
void InitExiv2Library()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(ExivLogHandler);
        Exiv2::XmpParser::initialize();
    });
}

// A missing file, an unreadable one and one without EXIF data all give the same empty list.
TPropertyItemList ReadPropertyItemsFromFile(const QString& fileName)
{
    try {
        InitExiv2Library();
        if (!QFile::exists(fileName))
            return {};
        return ReadItems(Exiv2::ImageFactory::open(QFile::encodeName(fileName).toStdString()));
    } catch (const std::exception&) {
        return {};
    }
}

TPropertyItemList ReadPropertyItemsFromData(const QByteArray& data)
{
    try {
        InitExiv2Library();
        if (data.isEmpty())
            return {};
        return ReadItems(
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.constData()), long(data.size())));
    } catch (const std::exception&) {
        return {};
    }
}

// Builds a new EXIF block from the items alone, so EXIF data already in the picture is replaced
// and not merged. Items without a key, with an empty value or with bytes exiv2 cannot read for
// their type are left out silently.
QByteArray EmbedPropertyItemsInJpeg(const QByteArray& jpeg, const TPropertyItemList& items)
{
    try {
        InitExiv2Library();
        Exiv2::ExifData exif;
        const TPropertyItem* thumbnail = nullptr;
        for (const TPropertyItem& item : items) {
            if (item.Id == PropertyTagThumbnailData) {
                // Set aside until the other items are in, so that the thumbnail tags exiv2 writes
                // along with the picture have the last word. If several such items come, the last
                // one counts.
                thumbnail = &item;
                continue;
            }
            const std::optional<Exiv2::ExifKey> key = KeyForId(item.Id);
            if (!key || item.Value.isEmpty())
                continue;
            // The item's type number is used directly as the exiv2 type, the reverse of the cast
            // in ItemsOfExif.
            Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::TypeId(item.Type));
            if (value.get() == nullptr
                || value->read(reinterpret_cast<const Exiv2::byte*>(item.Value.constData()), long(item.Value.size()),
                               Exiv2::littleEndian)
                       != 0)
                continue;
            // The index operator finds or creates the entry, so a later item with the same key
            // replaces an earlier one.
            exif[key->key()].setValue(value.get());
        }
        if (thumbnail && !thumbnail->Value.isEmpty())
            Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail->Value.constData()),
                                                    long(thumbnail->Value.size()));

        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
        if (image.get() == nullptr)
            throw std::runtime_error("not a picture");
        // writeMetadata() writes the image object's complete metadata. Without this read, IPTC and
        // XMP data of the picture would be lost.
        image->readMetadata();
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // Writing leaves the position somewhere in the stream; the result must be read from its
        // start. The bytes are copied into the QByteArray before the buffer is freed.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(io.size());
        return QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
    } catch (const Exiv2::AnyError& error) {
        // Only exiv2's own errors get this prefix; the "not a picture" error above passes
        // unchanged.
        throw std::runtime_error(std::string("EXIF write failed: ") + error.what());
    }
}

QByteArray JpegWithoutMetadata(const QByteArray& jpeg)
{
    InitExiv2Library();
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
        // exiv2 opens many formats, so the type is checked explicitly.
        if (image.get() == nullptr || image->imageType() != Exiv2::ImageType::jpeg)
            throw std::runtime_error("not a JPEG picture");
        image->readMetadata();
        // The colour profile stays: it belongs to the picture, not to where it was taken.
        image->clearExifData();
        image->clearIptcData();
        // exiv2 keeps XMP twice, as parsed properties and as the raw packet, so both are cleared.
        image->clearXmpData();
        image->clearXmpPacket();
        image->clearComment();
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(io.size());
        return QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
    } catch (const Exiv2::AnyError& error) {
        throw std::runtime_error(std::string("JPEG metadata not removed: ") + error.what());
    }
}

QByteArray PropertyTagName(uint32_t id)
{
    if (id == PropertyTagThumbnailData)
        return "ThumbnailData";
    if (const TThumbnailTag* entry = ThumbnailTagById(id))
        return entry->Name;
    // Padded to four digits but never shortened: 0x1f becomes "Tag 0x001f" and 0xabcde becomes
    // "Tag 0xabcde".
    const QByteArray unknown = "Tag 0x" + QByteArray::number(id, 16).rightJustified(4, '0');
    // Chooses the group as KeyForId does, except that TIFF layout tags get a key as well: they are
    // not written into a JPEG, but they still have names to show.
    const std::optional<Exiv2::ExifKey> key = (id <= 0xFFFF && !kDirectoryPointers.count(uint16_t(id)))
        ? std::optional<Exiv2::ExifKey>(
              id <= 0x001F ? Exiv2::ExifKey(uint16_t(id), "GPSInfo")
                           : Exiv2::ExifKey(uint16_t(id), PhotoTags().count(uint16_t(id)) ? "Photo" : "Image"))
        : std::nullopt;
    if (!key)
        return unknown;
    const std::string name = key->tagName();
    // exiv2 names tags it does not know "0x1234".
    if (name.empty() || name.rfind("0x", 0) == 0)
        return unknown;
    return QByteArray::fromStdString(name);
}

QByteArray PropertyTypeName(uint16_t type)
{
    switch (type) {
    case PropertyTypeByte: return "Byte";
    case PropertyTypeASCII: return "ASCII";
    case PropertyTypeShort: return "Short";
    case PropertyTypeLong: return "Long";
    case PropertyTypeRational: return "Rational";
    case PropertyTypeUndefined: return "Undefined";
    case PropertyTypeSLong: return "SLong";
    case PropertyTypeSRational: return "SRational";
    default: return "Type " + QByteArray::number(type);
    }
}

// ---------------------------------------------------------------------------------------------
// EXIF fields and IPTC keywords

namespace {

const int kKeywordsRecord = Exiv2::IptcDataSets::application2;
const int kKeywordsTag = Exiv2::IptcDataSets::Keywords; // 25

// Throws where the item readers would return nothing; each caller decides whether to pass the
// error on. Writers need the metadata read too, so that the parts they do not change survive.
Exiv2::Image::AutoPtr OpenWithMetadata(const QString& fileName)
{
    InitExiv2Library();
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(fileName).toStdString());
    if (image.get() == nullptr)
        throw std::runtime_error("cannot open image");
    image->readMetadata();
    return image;
}

// Keys the file lacks are simply absent from both maps, while Empty tells that there is no EXIF
// data at all. A malformed key makes the ExifKey constructor throw.
TExifFields FieldsOf(const Exiv2::ExifData& exif, const QList<QByteArray>& keys)
{
    TExifFields fields;
    fields.Empty = exif.empty();
    if (fields.Empty)
        return fields;
    for (const QByteArray& key : keys) {
        const auto it = exif.findKey(Exiv2::ExifKey(key.toStdString()));
        if (it == exif.end())
            continue;
        fields.Texts.insert(key, QByteArray::fromStdString(it->toString()));
        // toLong() reads the first component, so an entry without components gets a text but no
        // number.
        if (it->count() > 0)
            fields.Numbers.insert(key, it->toLong());
    }
    return fields;
}

// No value means that the file has no IPTC data; an empty list means that it has some, but no
// keywords.
std::optional<QList<QByteArray>> KeywordsOf(const Exiv2::IptcData& iptc)
{
    if (iptc.empty())
        return std::nullopt;
    QList<QByteArray> keywords;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        // The record must match as well as the tag, because data set numbers repeat from record to
        // record.
        if (datum.record() != kKeywordsRecord || datum.tag() != kKeywordsTag || datum.size() == 0)
            continue;
        keywords << QByteArray::fromStdString(datum.toString());
    }
    return keywords;
}

// The first XP keywords item of the groups ReadPropertyItemsFromFile takes items from, as it
// gives its value.
std::optional<QByteArray> XPKeywordsOf(const Exiv2::ExifData& exif)
{
    for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.tag() != PropertyTagXPKeywords)
            continue;
        // Maker note groups may use the same tag number for something else, so the number alone is
        // not enough.
        const std::string group = datum.groupName();
        if (group == "Image" || group == "Photo")
            return DatumBytes(datum);
    }
    return std::nullopt;
}

// The fields a picture's metadata entry keeps, from a file whose metadata has been read.
TPhotoMetadata MetadataOf(Exiv2::Image& image, const QList<QByteArray>& exifKeys)
{
    TPhotoMetadata metadata;
    metadata.Exif = FieldsOf(image.exifData(), exifKeys);
    metadata.IptcKeywords = KeywordsOf(image.iptcData());
    metadata.XPKeywords = XPKeywordsOf(image.exifData());
    // Reached only after everything was taken without an exception; on failure the callers return
    // a default-constructed result instead.
    metadata.Opened = true;
    return metadata;
}

// The metadata of a JPEG head in the common layout, read by hand: the scan of a large folder reads
// every file's head, and exiv2's general reader costs more than decoding the EXIF thumbnail. Every
// value comes out as exiv2 gives it; anything the common layout does not explain (a second Exif or
// Photoshop segment, an out-of-bounds value, an unexpected type or byte, an extended IPTC data
// set) answers nullopt, and the caller asks exiv2.
class THeadMetadataReader {
public:
    // Keeps references to both arguments, which must outlive the reader.
    THeadMetadataReader(const QByteArray& head, const QList<QByteArray>& keys) : m_head(head), m_keys(keys) {}

    std::optional<TPhotoMetadata> Read()
    {
        // One key unknown to TagOfKey sends the whole request to exiv2, so a result never lacks a
        // field just because this reader does not support it.
        for (const QByteArray& key : m_keys)
            if (TagOfKey(key) == 0)
                return std::nullopt;
        const auto* p = Bytes(0);
        const qsizetype n = m_head.size();
        // FF D8 starts every JPEG file; the first segment follows at position 2.
        if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
            return std::nullopt;
        QByteArray exif;
        QByteArray photoshop;
        int exifSegments = 0;
        int photoshopSegments = 0;
        qsizetype at = 2;
        // Goes from segment to segment until the start of the picture data (marker DA). A head
        // that ends before that gives nullopt, as a metadata segment could still follow.
        for (;;) {
            if (at + 4 > n || p[at] != 0xFF)
                return std::nullopt;
            const uchar marker = p[at + 1];
            if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
                return std::nullopt; // fill bytes and markers without a segment: exiv2's own walk
            // The length is big-endian and counts its own two bytes but not the marker. A length
            // of 16 means 14 bytes of data and puts the next marker 18 bytes further on.
            const qsizetype length = qsizetype(p[at + 2]) << 8 | p[at + 3];
            if (length < 2 || at + 2 + length > n)
                return std::nullopt;
            const char* data = m_head.constData() + at + 4;
            const qsizetype size = length - 2;
            if (marker == 0xDA)
                break;
            if (marker == 0xE1 && size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
                // Only a view into the head, without a copy. That works because the values kept
                // later are copied out of it.
                exif = QByteArray::fromRawData(data + 6, size - 6);
                ++exifSegments;
            } else if (marker == 0xED && size >= 14 && std::memcmp(data, "Photoshop 3.0\0", 14) == 0) {
                photoshop = QByteArray::fromRawData(data + 14, size - 14);
                ++photoshopSegments;
            }
            at += 2 + length;
        }
        if (exifSegments > 1 || photoshopSegments > 1)
            return std::nullopt;
        // Filled step by step, but discarded whole when one of the parsers below fails, so the
        // caller never gets a half-read result.
        TPhotoMetadata metadata;
        metadata.Opened = true;
        if (exifSegments == 1 && !ReadExif(exif, metadata))
            return std::nullopt;
        if (photoshopSegments == 1 && !ReadPhotoshop(photoshop, metadata))
            return std::nullopt;
        return metadata;
    }

private:
    // 0 stands for an unsupported key. A key added here is read as text from the first directory,
    // unless ReadExif is also given a case for its tag.
    static uint16_t TagOfKey(const QByteArray& key)
    {
        if (key == "Exif.Image.Make")
            return 0x010F;
        if (key == "Exif.Image.Model")
            return 0x0110;
        if (key == "Exif.Image.Orientation")
            return 0x0112;
        if (key == "Exif.Photo.DateTimeOriginal")
            return 0x9003;
        return 0;
    }

    const uchar* Bytes(qsizetype at) const { return reinterpret_cast<const uchar*>(m_head.constData()) + at; }

    struct TTiff {
        const uchar* Data = nullptr;
        quint32 Size = 0;
        bool Little = true;

        // Comparing with the remaining size avoids a sum that could overflow. With Size 100, 20
        // bytes at 90 fail because only 10 are left.
        bool Fits(quint64 at, quint64 count) const { return at <= Size && count <= Size - at; }
        // Neither reader checks the range; callers must have tested the position with Fits before.
        quint32 U16(quint32 at) const { return Little ? qFromLittleEndian<quint16>(Data + at) : qFromBigEndian<quint16>(Data + at); }
        quint32 U32(quint32 at) const { return Little ? qFromLittleEndian<quint32>(Data + at) : qFromBigEndian<quint32>(Data + at); }
    };

    struct TEntry {
        quint32 Type = 0;
        quint32 Count = 0;
        quint32 At = 0; // where the value lies
    };

    // The entries of the directory at `offset` by tag; false when it is not readable whole, a tag
    // comes twice, or a value lies outside the data.
    static bool ReadDirectory(const TTiff& tiff, quint32 offset, QHash<quint32, TEntry>& entries)
    {
        if (!tiff.Fits(offset, 2))
            return false;
        // An entry count of 0 or above 256 is left to exiv2. The second check covers the whole
        // table at once, so the loop can read entries without testing each.
        const quint32 count = tiff.U16(offset);
        if (count == 0 || count > 256 || !tiff.Fits(quint64(offset) + 2, quint64(count) * 12))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            // An entry takes 12 bytes: tag (2), type (2), count (4) and a field of 4 that holds
            // the value or its offset.
            const quint32 at = offset + 2 + 12 * i;
            TEntry entry;
            const quint32 tag = tiff.U16(at);
            entry.Type = tiff.U16(at + 2);
            entry.Count = tiff.U32(at + 4);
            static const quint8 kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
            if (entry.Type == 0 || entry.Type >= std::size(kSizes))
                return false;
            // Computed in 64 bits, since a 32-bit count times the element size could wrap and pass
            // the range check.
            const quint64 bytes = quint64(entry.Count) * kSizes[entry.Type];
            // Values of up to 4 bytes lie in the entry itself. One element of type 3 takes 2 bytes
            // and is found at at + 8; three take 6 bytes, so the field holds their offset.
            entry.At = bytes <= 4 ? at + 8 : tiff.U32(at + 8);
            if (!tiff.Fits(entry.At, bytes) || entries.contains(tag))
                return false;
            entries.insert(tag, entry);
        }
        return true;
    }

    bool ReadExif(const QByteArray& data, TPhotoMetadata& metadata) const
    {
        TTiff tiff;
        tiff.Data = reinterpret_cast<const uchar*>(data.constData());
        tiff.Size = quint32(data.size());
        // The header has 8 bytes: byte order mark, the number 42 and the offset of the first
        // directory. Offsets count from the start of this header.
        if (tiff.Size < 8)
            return false;
        if (std::memcmp(tiff.Data, "II", 2) == 0)
            tiff.Little = true;
        else if (std::memcmp(tiff.Data, "MM", 2) == 0)
            tiff.Little = false;
        else
            return false;
        if (tiff.U16(2) != 42)
            return false;
        const quint32 imageAt = tiff.U32(4);
        QHash<quint32, TEntry> image;
        if (!ReadDirectory(tiff, imageAt, image))
            return false;
        QHash<quint32, TEntry> photo;
        if (const auto pointer = image.constFind(0x8769); pointer != image.cend()) {
            // A directory pointing back at the first is exiv2's to sort out.
            const quint32 photoAt = tiff.U32(pointer->At);
            // XP keywords in the second directory go to exiv2 as well, because XPKeywordsOf
            // accepts them from either group and only the first is searched below.
            if ((pointer->Type != 4 && pointer->Type != 13) || pointer->Count != 1 || photoAt == imageAt
                || !ReadDirectory(tiff, photoAt, photo) || photo.contains(PropertyTagXPKeywords))
                return false;
        }
        // ReadDirectory refuses a directory without entries, so there is at least one field here.
        metadata.Exif.Empty = false;
        for (const QByteArray& key : m_keys) {
            const quint32 tag = TagOfKey(key);
            // The original date is the one supported key of the Photo group; the others lie in the
            // first directory.
            const QHash<quint32, TEntry>& directory = tag == 0x9003 ? photo : image;
            const auto found = directory.constFind(tag);
            if (found == directory.cend())
                continue;
            const TEntry& entry = *found;
            if (tag == 0x0112) {
                if (entry.Type != 3 || entry.Count != 1)
                    return false;
                const quint32 value = tiff.U16(entry.At);
                metadata.Exif.Texts.insert(key, QByteArray::number(value));
                metadata.Exif.Numbers.insert(key, long(value));
                continue;
            }
            if (entry.Type != 2)
                return false;
            const auto* text = reinterpret_cast<const char*>(tiff.Data + entry.At);
            // The text ends at its first zero byte, or after Count bytes if there is none, so it
            // is never read beyond the value.
            metadata.Exif.Texts.insert(key, QByteArray(text, qstrnlen(text, entry.Count)));
            // The number of a text is the code of its first character, so a text starting with "N"
            // gives 78.
            if (entry.Count > 0)
                metadata.Exif.Numbers.insert(key, long(text[0]));
        }
        if (const auto xp = image.constFind(PropertyTagXPKeywords); xp != image.cend()) {
            if (xp->Type != 1)
                return false;
            metadata.XPKeywords = QByteArray(reinterpret_cast<const char*>(tiff.Data + xp->At), qsizetype(xp->Count));
        }
        return true;
    }

    // The IPTC keywords of the Photoshop segment's one IPTC block.
    static bool ReadPhotoshop(const QByteArray& data, TPhotoMetadata& metadata)
    {
        const auto* p = reinterpret_cast<const uchar*>(data.constData());
        const quint64 n = quint64(data.size());
        // Also keeps n - 12, which is unsigned, from wrapping in the loop condition.
        if (n < 12)
            return false;
        quint64 at = 0;
        const uchar* iptc = nullptr;
        quint32 iptcSize = 0;
        while (at <= n - 12) {
            // After an unfamiliar signature the walk ends with what was found so far; the three
            // other signatures named here are handed to exiv2.
            if (std::memcmp(p + at, "8BIM", 4) != 0) {
                if (std::memcmp(p + at, "AgHg", 4) == 0 || std::memcmp(p + at, "DCSR", 4) == 0
                    || std::memcmp(p + at, "PHUT", 4) == 0)
                    return false;
                break;
            }
            const quint32 id = qFromBigEndian<quint16>(p + at + 4);
            // The name is a length byte plus its characters, padded to an even size: length 0
            // takes 2 bytes, length 4 takes 6.
            quint32 name = quint32(p[at + 6]) + 1;
            name += name & 1;
            at += 6 + name;
            if (at + 4 > n)
                return false;
            const quint32 size = qFromBigEndian<quint32>(p + at);
            at += 4;
            if (size > n - at)
                return false;
            if (id == 0x0404) {
                // A second IPTC block leaves open which one counts, so exiv2 decides.
                if (iptc != nullptr)
                    return false;
                iptc = p + at;
                iptcSize = size;
            }
            // Data of odd size is followed by a padding byte. The position may end up one past n
            // when that byte is missing, which the loop condition handles.
            at += size + (size & 1);
        }
        if (iptc == nullptr)
            return true;
        QList<QByteArray> keywords;
        bool any = false;
        const uchar* read = iptc;
        const uchar* const end = iptc + iptcSize;
        // A data set has a header of 5 bytes: 1C, record, number and a two-byte size. Asking for 6
        // means that an empty data set at the very end is not counted.
        while (end - read >= 6) {
            // Other bytes are skipped one at a time until the next 1C.
            if (*read++ != 0x1C)
                continue;
            const uchar record = *read++;
            const uchar dataSet = *read++;
            // The high bit of the size marks an extended data set, whose size field has another
            // form.
            if (*read & 0x80)
                return false;
            const qsizetype size = qFromBigEndian<quint16>(read);
            read += 2;
            if (size > end - read)
                return false;
            any = true;
            if (record == kKeywordsRecord && dataSet == kKeywordsTag && size > 0)
                keywords << QByteArray(reinterpret_cast<const char*>(read), size);
            read += size;
        }
        // Any data set, keyword or not, makes the list present, possibly empty, which matches the
        // distinction KeywordsOf makes.
        if (any)
            metadata.IptcKeywords = keywords;
        return true;
    }

    const QByteArray& m_head;
    const QList<QByteArray>& m_keys;
};

} // namespace

// Errors from opening or reading the file reach the caller.
TExifFields ReadExifFields(const QString& fileName, const QList<QByteArray>& keys)
{
    Exiv2::Image::AutoPtr image = OpenWithMetadata(fileName);
    return FieldsOf(image->exifData(), keys);
}

std::optional<QList<QByteArray>> ReadIptcKeywords(const QString& fileName)
{
    Exiv2::Image::AutoPtr image = OpenWithMetadata(fileName);
    return KeywordsOf(image->iptcData());
}

TPhotoMetadata ReadPhotoMetadataFromHead(const QByteArray& head, const QList<QByteArray>& exifKeys)
{
    // The quick reader answers nullopt for whatever it does not handle, which is no error; the
    // same bytes then go to exiv2.
    if (std::optional<TPhotoMetadata> read = THeadMetadataReader(head, exifKeys).Read())
        return std::move(*read);
    try {
        InitExiv2Library();
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(head.constData()), long(head.size()));
        if (image.get() == nullptr)
            return {};
        image->readMetadata();
        return MetadataOf(*image, exifKeys);
    } catch (const std::exception&) {
        return {};
    }
}

TPhotoMetadata ReadPhotoMetadata(const QString& fileName, const QList<QByteArray>& exifKeys)
{
    try {
        Exiv2::Image::AutoPtr image = OpenWithMetadata(fileName);
        return MetadataOf(*image, exifKeys);
    } catch (const std::exception&) {
        return {};
    }
}

// Replaces all keywords of the file; an empty list just removes them. Other IPTC data sets stay,
// because the work starts from a copy of the existing ones.
void WriteIptcKeywords(const QString& fileName, const QList<QByteArray>& keywords)
{
    try {
        Exiv2::Image::AutoPtr image = OpenWithMetadata(fileName);
        Exiv2::IptcData iptc = image->iptcData();
        // Runs backwards because erasing an entry shifts those after it; the indices still to be
        // visited stay valid.
        for (long i = iptc.count() - 1; i >= 0; --i) {
            auto it = iptc.begin() + i;
            if (it->record() == kKeywordsRecord && it->tag() == kKeywordsTag)
                iptc.erase(it);
        }
        const Exiv2::IptcKey key(kKeywordsTag, kKeywordsRecord);
        for (const QByteArray& keyword : keywords) {
            Exiv2::Iptcdatum datum(key);
            datum.setValue(keyword.toStdString());
            iptc.add(datum);
        }
        // The changed copy has no effect on the image until it is set, and none on the file until
        // writeMetadata().
        image->setIptcData(iptc);
        image->writeMetadata();
    } catch (const Exiv2::AnyError& error) {
        throw std::runtime_error(std::string("SetIPTCKeywords: ") + error.what());
    }
}

} // namespace woc
