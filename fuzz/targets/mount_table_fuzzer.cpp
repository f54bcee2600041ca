// The mount table the device monitor reads when mounts come and go.
#include "fuzz/fuzz_target.h"

#include "browser/devices/device_change.h"

#include <cstdlib>

// Turns each mount parsed from the input into a volume arrival and aborts when the mount or its
// decoded drive path breaks a bound.
WOC_FUZZ_TARGET(mount_table)
{
    for (const woc::TVolumeMount& mount : woc::ParseMountInfo(woc::fuzz::InputBytes(data, size))) {
        // An empty path fails too, having no leading slash.
        if (!mount.MountPath.startsWith(u'/') || mount.FileSystemType.isEmpty())
            std::abort();
        woc::TDeviceChangeHeader header;
        header.DeviceType = woc::DBT_DEVTYP_VOLUME;
        header.Volumes = {mount};
        woc::TDevCheckRecord record;
        woc::DecodeDeviceChange(woc::DBT_DEVICEARRIVAL, &header, record);
        // A path of exactly kShortStringMax still passes.
        if (record.DrivePath.size() > woc::kShortStringMax)
            std::abort();
    }
    return 0;
}
