#pragma once
// Reading and writing the EXIF data of picture files as property items (exiv2 underneath).

#include "imaging/files/gp_bitmap.h"

#include <QByteArray>
#include <QString>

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

// Names for the logs: the tag's EXIF name ("Tag 0x1234" when unknown) and the type's name.
QByteArray PropertyTagName(uint32_t id);
QByteArray PropertyTypeName(uint16_t type);

} // namespace woc
