// The only unit that includes libudev.
#include "browser/devices/device_monitor.h"

#include <QSet>
#include <QSocketNotifier>

#include <libudev.h>

#include <fcntl.h>
#include <unistd.h>

namespace woc {

// Each notifier watches a descriptor that belongs to something else here: the udev monitor or
// MountFd. Mounts is the table seen last, the base for the next comparison.
struct TDeviceMonitor::Private {
    TDeviceChangeReceiver Receiver;
    udev* Udev = nullptr;
    udev_monitor* Monitor = nullptr;
    std::unique_ptr<QSocketNotifier> UdevNotifier;
    int MountFd = -1;
    std::unique_ptr<QSocketNotifier> MountNotifier;
    QList<TVolumeMount> Mounts;
};

namespace {

// The same descriptor is read again at each change, so it must go back to the start first. The
// loop reads until nothing more comes instead of asking for a size, as files under /proc report
// none.
QByteArray ReadWholeFd(int fd)
{
    QByteArray all;
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return all;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    return all;
}

} // namespace

// The two sources are set up independently, so either can work without the other. A failing udev
// step leaves UdevNotifier null, which IsActive reads as no udev source.
TDeviceMonitor::TDeviceMonitor(TDeviceChangeReceiver receiver, QObject* parent) : QObject(parent), d(new Private)
{
    d->Receiver = std::move(receiver);
    d->Udev = udev_new();
    if (d->Udev != nullptr) {
        d->Monitor = udev_monitor_new_from_netlink(d->Udev, "udev");
        // The filters are added before receiving starts. They let through whole USB devices and
        // whole disks, so the interfaces of a USB device and the partitions of a disk cause no
        // events of their own.
        if (d->Monitor != nullptr && udev_monitor_filter_add_match_subsystem_devtype(d->Monitor, "usb", "usb_device") >= 0 &&
            udev_monitor_filter_add_match_subsystem_devtype(d->Monitor, "block", "disk") >= 0 &&
            udev_monitor_enable_receiving(d->Monitor) >= 0) {
            d->UdevNotifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(d->Monitor), QSocketNotifier::Read);
            connect(d->UdevNotifier.get(), &QSocketNotifier::activated, this, [this] { ReadUdev(); });
        }
    }
    // The mount table signals a change as an exceptional condition on its file.
    d->MountFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (d->MountFd >= 0) {
        // Mounts that exist at the start become the base for comparison and are not reported as
        // arrivals.
        d->Mounts = ParseMountInfo(ReadWholeFd(d->MountFd));
        d->MountNotifier = std::make_unique<QSocketNotifier>(d->MountFd, QSocketNotifier::Exception);
        connect(d->MountNotifier.get(), &QSocketNotifier::activated, this, [this] { ReadMountTable(); });
    }
}

TDeviceMonitor::~TDeviceMonitor()
{
    // The notifiers go first, while the descriptors they watch are still open; the monitor is
    // released before the udev context it was made from.
    d->UdevNotifier.reset();
    d->MountNotifier.reset();
    if (d->Monitor != nullptr)
        udev_monitor_unref(d->Monitor);
    if (d->Udev != nullptr)
        udev_unref(d->Udev);
    if (d->MountFd >= 0)
        ::close(d->MountFd);
}

bool TDeviceMonitor::IsActive() const
{
    return d->UdevNotifier != nullptr || d->MountNotifier != nullptr;
}

void TDeviceMonitor::ReadUdev()
{
    // One device is taken per activation. If more are waiting, the descriptor stays readable and
    // the notifier fires again.
    udev_device* device = udev_monitor_receive_device(d->Monitor);
    if (device == nullptr)
        return;
    const char* action = udev_device_get_action(device);
    const char* subsystem = udev_device_get_subsystem(device);
    const char* path = udev_device_get_syspath(device);
    const QByteArray act = action != nullptr ? QByteArray(action) : QByteArray();
    // Zero means nothing to report, as both event codes are nonzero. Other actions, such as
    // "change", pass through with it and only release the device.
    uint32_t event = 0;
    if (act == "add")
        event = DBT_DEVICEARRIVAL;
    else if (act == "remove")
        event = DBT_DEVICEREMOVECOMPLETE;
    if (event != 0 && d->Receiver) {
        TDeviceChangeHeader header;
        header.DeviceType = DBT_DEVTYP_DEVICEINTERFACE;
        // The filters admit just the subsystems "usb" and "block", so whatever is not "block" is a
        // USB device.
        header.ClassGuid = QByteArray(subsystem != nullptr ? subsystem : "") == "block" ? DiskInterfaceClass()
                                                                                        : UsbDeviceInterfaceClass();
        header.DevicePath = path != nullptr ? QByteArray(path) : QByteArray();
        d->Receiver(event, header);
    }
    // The action, subsystem and path strings belong to the device, so it is released only after
    // the receiver has returned.
    udev_device_unref(device);
}

void TDeviceMonitor::ReadMountTable()
{
    MountTableChanged(ParseMountInfo(ReadWholeFd(d->MountFd)));
}

// Mounts are compared by path alone; a path present in both tables is no change, even with another
// file system type. Going from /media/A to /media/B reports the removal of A first, then the
// arrival of B.
void TDeviceMonitor::MountTableChanged(const QList<TVolumeMount>& mounts)
{
    QSet<QString> before;
    for (const TVolumeMount& m : d->Mounts)
        before.insert(m.MountPath);
    QSet<QString> now;
    for (const TVolumeMount& m : mounts)
        now.insert(m.MountPath);
    TDeviceChangeHeader arrived;
    arrived.DeviceType = DBT_DEVTYP_VOLUME;
    for (const TVolumeMount& m : mounts) {
        if (!before.contains(m.MountPath))
            arrived.Volumes.push_back(m);
    }
    TDeviceChangeHeader removed;
    removed.DeviceType = DBT_DEVTYP_VOLUME;
    for (const TVolumeMount& m : d->Mounts) {
        if (!now.contains(m.MountPath))
            removed.Volumes.push_back(m);
    }
    // The new table is stored before the receiver runs, so a nested call compares against the
    // current state. It is stored without a receiver too.
    d->Mounts = mounts;
    if (!d->Receiver)
        return;
    if (!removed.Volumes.isEmpty()) {
        if (IsNetworkFileSystem(removed.Volumes.back().FileSystemType))
            removed.Flags |= DBTF_NET;
        d->Receiver(DBT_DEVICEREMOVECOMPLETE, removed);
    }
    if (!arrived.Volumes.isEmpty()) {
        // The last entry decides the flag for the whole event, the same entry DecodeDeviceChange
        // takes the drive path from.
        if (IsNetworkFileSystem(arrived.Volumes.back().FileSystemType))
            arrived.Flags |= DBTF_NET;
        d->Receiver(DBT_DEVICEARRIVAL, arrived);
    }
}

std::unique_ptr<TDeviceMonitor> RegisterDeviceChanges(TDeviceChangeReceiver receiver)
{
    // The monitor gets no parent, so the returned pointer is its sole owner. One without any
    // source is destroyed here.
    auto monitor = std::make_unique<TDeviceMonitor>(std::move(receiver));
    if (!monitor->IsActive())
        return nullptr;
    return monitor;
}

void UnregisterDeviceChanges(std::unique_ptr<TDeviceMonitor>& handle)
{
    // Resetting destroys the monitor and leaves the caller's handle null, so a second call does
    // nothing.
    handle.reset();
}

} // namespace woc
