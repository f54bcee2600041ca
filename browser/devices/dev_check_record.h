#pragma once
// The device record of the device detector hand-off: what arrived (a drive's mount path or a
// device's id), the device-change event and type, and the picture types to import.
//
// On the wire it is 776 bytes, little-endian: DrivePath at 0, DeviceID at 256 (short strings:
// a length byte and up to 255 bytes), EventCode at 512, DeviceType at 516 (32-bit each),
// FileTypes at 520 (short string, types separated by '|'). Short strings hold UTF-8 here, so a
// mount path outside ASCII survives; a path of more than 255 bytes does not fit and is never
// put into a record.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace woc {

constexpr int kDevCheckRecordSize = 776;
constexpr int kShortStringMax = 255;

struct TDevCheckRecord {
    QByteArray DrivePath; // UTF-8, at most 255 bytes
    QByteArray DeviceID;  // at most 255 bytes
    uint32_t EventCode = 0;
    uint32_t DeviceType = 0;
    QByteArray FileTypes; // "JPG|TIF"; empty: the default
};

// The 776 bytes of a record; a field over 255 bytes is cut to 255.
QByteArray EncodeDevCheckRecord(const TDevCheckRecord& record);
// Reads exactly 776 bytes; false (record untouched) for any other size.
bool DecodeDevCheckRecord(const QByteArray& bytes, TDevCheckRecord& record);

// 1 (drive) when DrivePath is set; otherwise 2 (device) when DeviceID is set; otherwise 99.
int GetDeviceRecordKind(const TDevCheckRecord& record);
enum : int { kRecordKindDrive = 1, kRecordKindDevice = 2, kRecordKindNone = 99 };

// The picture types of a FileTypes text: "JPG" alone for an empty text, else its items split at
// '|' in order.
QStringList SplitFileTypes(const QByteArray& fileTypes);
// Every item is 1 to 8 letters or digits (the types become file patterns; nothing else may).
bool AreFileTypesValid(const QByteArray& fileTypes);

} // namespace woc
