/*
 * Turns a device record into its fixed block of bytes and back, and sorts and checks its contents.
 * Writer and reader share one set of offsets and one pair of short string helpers, so both must
 * keep to the same layout. The file type check judges the same split that callers receive.
 */
#include "browser/devices/dev_check_record.h"

#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace woc {

namespace {

// Each short string takes 256 bytes, so the two 4-byte numbers start at 256 + 256 = 512, and the
// last string ends at 520 + 256 = 776, the record's size.
constexpr int kDrivePathOffset = 0;
constexpr int kDeviceIDOffset = 256;
constexpr int kEventCodeOffset = 512;
constexpr int kDeviceTypeOffset = 516;
constexpr int kFileTypesOffset = 520;

void PutShortString(char* at, const QByteArray& text)
{
    const int n = static_cast<int>(qMin<qsizetype>(text.size(), kShortStringMax));
    at[0] = static_cast<char>(static_cast<uint8_t>(n));
    std::memcpy(at + 1, text.constData(), static_cast<size_t>(n));
}

QByteArray GetShortString(const char* at)
{
    // Plain char may be signed: without the cast a length of 200 would read as -56.
    const int n = static_cast<uint8_t>(at[0]);
    return QByteArray(at + 1, n);
}

} // namespace

QByteArray EncodeDevCheckRecord(const TDevCheckRecord& record)
{
    QByteArray out(kDevCheckRecordSize, '\0');
    char* p = out.data();
    PutShortString(p + kDrivePathOffset, record.DrivePath);
    PutShortString(p + kDeviceIDOffset, record.DeviceID);
    qToLittleEndian<uint32_t>(record.EventCode, p + kEventCodeOffset);
    qToLittleEndian<uint32_t>(record.DeviceType, p + kDeviceTypeOffset);
    PutShortString(p + kFileTypesOffset, record.FileTypes);
    return out;
}

bool DecodeDevCheckRecord(const QByteArray& bytes, TDevCheckRecord& record)
{
    // GetShortString has no bounds check and relies on this one.
    if (bytes.size() != kDevCheckRecordSize)
        return false;
    const char* p = bytes.constData();
    record.DrivePath = GetShortString(p + kDrivePathOffset);
    record.DeviceID = GetShortString(p + kDeviceIDOffset);
    record.EventCode = qFromLittleEndian<uint32_t>(p + kEventCodeOffset);
    record.DeviceType = qFromLittleEndian<uint32_t>(p + kDeviceTypeOffset);
    record.FileTypes = GetShortString(p + kFileTypesOffset);
    return true;
}

int GetDeviceRecordKind(const TDevCheckRecord& record)
{
    if (!record.DrivePath.isEmpty())
        return kRecordKindDrive;
    if (!record.DeviceID.isEmpty())
        return kRecordKindDevice;
    return kRecordKindNone;
}

QStringList SplitFileTypes(const QByteArray& fileTypes)
{
    if (fileTypes.isEmpty())
        return {QStringLiteral("JPG")};
    return QString::fromLatin1(fileTypes).split(u'|');
}

bool AreFileTypesValid(const QByteArray& fileTypes)
{
    static const QRegularExpression kType(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (fileTypes.isEmpty())
        return true;
    // The split keeps empty items, so "JPG||TIF" is refused.
    for (const QString& item : SplitFileTypes(fileTypes)) {
        if (!kType.match(item).hasMatch())
            return false;
    }
    return true;
}

} // namespace woc
