// The device record the device detector (a local peer) sends to the hand-off: decoded only at
// its exact size, its picture types checked before they become file patterns.
#include "fuzz/fuzz_target.h"

#include "browser/devices/dev_check_record.h"

#include <cstdlib>

WOC_FUZZ_TARGET(device_record)
{
    const QByteArray bytes = woc::fuzz::InputBytes(data, size);
    woc::TDevCheckRecord record;
    const bool read = woc::DecodeDevCheckRecord(bytes, record);
    if (read != (bytes.size() == woc::kDevCheckRecordSize))
        std::abort();
    if (!read)
        return 0;
    // What was read is written back byte for byte in its fields.
    woc::TDevCheckRecord again;
    if (!woc::DecodeDevCheckRecord(woc::EncodeDevCheckRecord(record), again) || again.DrivePath != record.DrivePath ||
        again.DeviceID != record.DeviceID || again.FileTypes != record.FileTypes ||
        again.EventCode != record.EventCode || again.DeviceType != record.DeviceType)
        std::abort();
    if (woc::AreFileTypesValid(record.FileTypes)) {
        for (const QString& type : woc::SplitFileTypes(record.FileTypes)) {
            if (type.isEmpty() || type.size() > 8 || type.contains(u'*') || type.contains(u'/'))
                std::abort();
        }
    }
    woc::GetDeviceRecordKind(record);
    return 0;
}
