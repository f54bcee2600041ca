#pragma once
// Single EXIF fields of photo files and bitmaps: the Windows keyword field (XP keywords), the
// Software field in which the program stamps the photos it edited or fitted, the orientation,
// and generic set and remove operations on one property item.

#include "foundation/xml/value_types.h"
#include "imaging/files/gp_bitmap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace woc {

// The stamp's prefix; the markers the callers put behind it.
inline constexpr const char* kManipulatorPrefix = "Vantilo 2.x - ";
inline constexpr const char* kManipulatorEdited = "edited";
inline constexpr const char* kManipulatorFitted = "fitted";

// --- XP keywords (item 40094: comma text in UTF-16LE, no terminating zero) ---

// The keywords of a picture file; none when it cannot be opened as a picture.
std::optional<QStringList> ReadXPKeywords(const QString& fileName);
// The keywords of an item's value.
QStringList XPKeywordsOfValue(const QByteArray& value);
// The keywords of a bitmap; empty when it has none.
QStringList GetXPKeywords(const TGPBitmap& bitmap);
// Rewrites the file with the keywords (a JPEG is encoded again at quality 95, JPEG 2000 and BMP
// by their extension; other files are not saved). A file that cannot be loaded stays unchanged.
// Save failures raise as the saving operations do.
void WriteXPKeywords(const QString& fileName, const QStringList& keywords);
void SetXPKeywords(TGPBitmap& bitmap, const QStringList& keywords);

// --- The program's stamp in the Software item ---

// Stamps "Vantilo 2.x - " + marker, keeping the type of a Software item the picture has. Nothing
// for no image. Code 617 ("SetEXIFManipulatorData #1" / "#2") when the item cannot be set.
void SetEXIFManipulatorData(TGPBitmap* image, const QByteArray& marker);
// The marker of the stamp, or empty (also for a foreign Software text).
QByteArray GetEXIFManipulatorData(const TGPBitmap* bitmap);
QByteArray GetEXIFManipulatorDataOfFile(const QString& fileName);

// --- Orientation ---

// The value of the first orientation item, else 1.
int32_t GetOrientation(const TPropertyItemsData& items);
// The file's items and orientation; none for a file without items or an upright picture.
std::unique_ptr<TPropertyItemDataWrapper> GetOrientationInfo(const QString& fileName);

// --- Single items ---

// Sets an item the bitmap has again, with the same identifier, length and type and the first
// `length` bytes of the data; false (nothing set) when the bitmap lacks the item or the data is
// shorter than the item.
bool SetPropertyValue(TGPBitmap& bitmap, uint32_t id, const QByteArray& data);
// The same with a 32-bit integer (a 16-bit item takes its low half).
bool SetPropertyInt(TGPBitmap& bitmap, uint32_t id, int32_t value);
void RemoveProperty(TGPBitmap& bitmap, uint32_t id);
// A copy of the item, or none when the bitmap has none.
std::optional<TPropertyItem> GetPropertyItemCopy(const TGPBitmap& bitmap, uint32_t id);

// --- Comma text as the keyword field stores it ---

// Items separated by commas; an item holding a blank, a comma, a quote or a control character
// is quoted (quotes doubled). A list of one empty item is "\"\"".
QString KeywordsToCommaText(const QStringList& keywords);
// The reverse: blanks and commas separate unquoted items, quoted items keep everything, a zero
// character ends the text.
QStringList CommaTextToKeywords(const QString& text);

} // namespace woc
