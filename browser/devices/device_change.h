#pragma once
// Device-change events and the camera match of the shell namespace.
//
// A device change is described by an event code and a header: the kind of device (a volume or
// a device interface), for volumes the mounts that came or went in the order they appeared,
// for interfaces the interface class. DecodeDeviceChange turns an arrival into the device
// record of the detector hand-off (dev_check_record.h). The events come from the device
// monitor (device_monitor.h); tests make them up.
//
// Cameras and scanners show in the Scanners and Cameras folder of the namespace; an item there
// carries the device's id as its name, so its parsing name holds the id.

#include "browser/devices/dev_check_record.h"
#include "foundation/files/shell_item_list.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace woc {

// Event codes and device types of the device-change messages.
enum : uint32_t {
    DBT_DEVICEARRIVAL = 0x8000,
    DBT_DEVICEREMOVECOMPLETE = 0x8004,
};
enum : uint32_t {
    DBT_DEVTYP_OEM = 0,
    DBT_DEVTYP_VOLUME = 2,
    DBT_DEVTYP_PORT = 3,
    DBT_DEVTYP_DEVICEINTERFACE = 5,
    DBT_DEVTYP_HANDLE = 6,
};
enum : uint32_t { DBTF_MEDIA = 1, DBTF_NET = 2 };

// Interface classes the monitor reports: a USB device, a disk.
QUuid UsbDeviceInterfaceClass(); // {A5DCBF10-6530-11D2-901F-00C04FB951ED}
QUuid DiskInterfaceClass();      // {53F56307-B6BF-11D0-94F2-00A0C91EFB8B}

struct TVolumeMount {
    QString MountPath;
    QByteArray FileSystemType;
};

struct TDeviceChangeHeader {
    uint32_t DeviceType = 0;
    uint32_t Flags = 0;
    QList<TVolumeMount> Volumes; // volumes: oldest first
    QUuid ClassGuid;             // device interfaces
    QByteArray DevicePath;       // device interfaces: the system's path of the device
};

// File systems reached over the network (nfs, cifs, sshfs, ...): their mounts are no drive of
// a camera or card.
bool IsNetworkFileSystem(const QByteArray& fileSystemType);

// The mounts of a mount table in /proc/<pid>/mountinfo form, in file order; lines that cannot be
// read are left out.
QList<TVolumeMount> ParseMountInfo(const QByteArray& text);

// Writes the header's device type, for the arrival of an interface its class as upper-case text
// with braces at DeviceID, for the arrival of a volume that is not on the network the newest
// mount's path at DrivePath (left empty when it does not fit 255 bytes), and always the event.
// The record's other fields stay. Without a header only the event is written.
void DecodeDeviceChange(uint32_t event, const TDeviceChangeHeader* header, TDevCheckRecord& record);

// The parsing name of the Scanners and Cameras folder's component.
extern const char* const kScannersAndCamerasParsingName; // "::{E211B736-43FD-11D1-9EFB-0000F8757FCD}"
// The other parsing name of the computer item.
extern const char* const kMyComputerClassParsingName; // "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"

// An absolute list's parsing name: its items' names joined by '\'.
QString ItemIDListParsingName(const TItemIDList& absoluteList);
// True for an item inside the Scanners and Cameras folder: its parsing name holds the folder's
// name (case-sensitive) and its last component is not the folder itself (ignoring case).
bool IsScannerDevice(const TItemIDList& absoluteList);
// The id of the first attached device whose id occurs in the item's parsing name; empty without
// a name, without devices or without a match.
QByteArray GetScannerDeviceID(const TItemIDList& absoluteList);

} // namespace woc
