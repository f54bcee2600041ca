#pragma once
// Reading and writing the EXIF data of picture files as property items, and the EXIF fields and
// IPTC keywords the image utilities show and edit. This is the one unit that calls exiv2.

#include "imaging/files/gp_bitmap.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace woc {

// Sets exiv2 up once per process (its log goes to the report log; its XMP toolkit is made
// before several threads can race to make it).
void InitExiv2Library();

// The EXIF property items of a picture file or of a picture in memory, in stored order; empty
// when it has none or cannot be read. The maker note comes as one item; the decoded maker note
// fields, the interoperability directory and the directory pointers are left out.
TPropertyItemList ReadPropertyItemsFromFile(const QString& fileName);
TPropertyItemList ReadPropertyItemsFromData(const QByteArray& data);

// The JPEG file's bytes with the items written as its EXIF data (replacing what it had). Items
// that describe the layout of a TIFF picture are not carried into a JPEG. Raises
// std::runtime_error when the data cannot be written.
QByteArray EmbedPropertyItemsInJpeg(const QByteArray& jpeg, const TPropertyItemList& items);
// The JPEG file's bytes without its EXIF, IPTC and XMP data and its comment; the compressed
// picture and its colour profile as they were. Raises std::runtime_error for data that is no
// JPEG picture or cannot be written.
QByteArray JpegWithoutMetadata(const QByteArray& jpeg);

// EXIF fields of a picture file by exiv2 key ("Exif.Image.Make"), read in one pass. Texts holds
// each present field's text as exiv2 renders it; Numbers the first value of each present field
// that has a value. Empty is true when the file has no EXIF data. Raises std::exception when
// the file cannot be opened or read.
struct TExifFields {
    bool Empty = true;
    QHash<QByteArray, QByteArray> Texts;
    QHash<QByteArray, long> Numbers;
};
TExifFields ReadExifFields(const QString& fileName, const QList<QByteArray>& keys);

// The IPTC keywords (record 2, data set 25) of a picture file as stored (ANSI bytes), empty ones
// left out; nullopt when the file has no IPTC data. Raises std::exception when the file cannot
// be opened or read.
std::optional<QList<QByteArray>> ReadIptcKeywords(const QString& fileName);
// What the metadata readers of a photo file take from it, read in one pass of exiv2: the EXIF
// fields by key (as ReadExifFields), the IPTC keywords (as ReadIptcKeywords) and the value of the
// first XP keywords item (as ReadPropertyItemsFromFile gives it). Opened is false, and the rest
// empty, when the file cannot be opened or read; ReadExifFields and ReadIptcKeywords raise then.
struct TPhotoMetadata {
    bool Opened = false;
    TExifFields Exif;
    std::optional<QList<QByteArray>> IptcKeywords;
    std::optional<QByteArray> XPKeywords;
};
TPhotoMetadata ReadPhotoMetadata(const QString& fileName, const QList<QByteArray>& exifKeys);
// The same out of a JPEG file's head in memory (its segments up to the scan, as
// ReadJpegHead reads them). A head in the usual layout is read without exiv2, with the same
// result; the keys it knows are those of the folder scan (make, model, orientation and capture
// date), other keys go to exiv2.
TPhotoMetadata ReadPhotoMetadataFromHead(const QByteArray& head, const QList<QByteArray>& exifKeys);

// Replaces the file's IPTC keywords by these. Raises std::runtime_error ("SetIPTCKeywords: "
// and exiv2's message) when exiv2 fails, and std::exception when the file cannot be opened.
void WriteIptcKeywords(const QString& fileName, const QList<QByteArray>& keywords);

// Names for the logs: the tag's EXIF name ("Tag 0x1234" when unknown) and the type's name.
QByteArray PropertyTagName(uint32_t id);
QByteArray PropertyTypeName(uint16_t type);

} // namespace woc
