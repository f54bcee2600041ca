#pragma once
// Device change on Linux: arriving and leaving USB devices and disks (udev, subsystems "usb"
// and "block") and mounts that come and go (the mount table, watched for changes). Each change
// reaches the receiver as an event code with its header (device_change.h): a USB device or disk
// as a device interface of its class, new mounts as one volume arrival listing them in the
// order they appeared, with DBTF_NET when the newest is on the network.
//
// The monitor lives on the thread that makes it (the main thread) and reports there. Without
// udev or the mount table it reports nothing and says so through IsActive.

#include "browser/devices/device_change.h"

#include <QObject>

#include <functional>
#include <memory>

namespace woc {

using TDeviceChangeReceiver = std::function<void(uint32_t event, const TDeviceChangeHeader& header)>;

class TDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit TDeviceMonitor(TDeviceChangeReceiver receiver, QObject* parent = nullptr);
    ~TDeviceMonitor() override;

    // Whether any source of events could be opened.
    bool IsActive() const;

    // Compares a new mount table with the one seen last and reports the difference (the monitor
    // calls it when the table changed; tests feed tables).
    void MountTableChanged(const QList<TVolumeMount>& mounts);

private:
    struct Private;
    const std::unique_ptr<Private> d;
    void ReadUdev();
    void ReadMountTable();
};

// Registers `receiver` for the device changes of every kind; nullptr when no source could be
// opened (nothing to report then).
std::unique_ptr<TDeviceMonitor> RegisterDeviceChanges(TDeviceChangeReceiver receiver);
// Ends the registration; nothing for none.
void UnregisterDeviceChanges(std::unique_ptr<TDeviceMonitor>& handle);

} // namespace woc
