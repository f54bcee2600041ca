#pragma once
// The "Scanners and Cameras" folder below the computer in the folder namespace: one item per
// attached camera or scanner (its id, shown by its name). The list is read from the devices at
// most every few seconds (by default), since the namespace asks for it whenever a device item is named.
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace woc {

inline constexpr char kScannersAndCamerasName[] = "Scanners and Cameras";

// The devices as (id, name) pairs; the default reads the system's device list.
using TDeviceListReader = std::function<std::vector<std::pair<QString, QString>>()>;
std::vector<std::pair<QString, QString>> ReadAttachedDevices();

// Adds the folder to the namespace; `reader` empty: ReadAttachedDevices. A list read is used for
// `lifetimeMs` milliseconds (0: read every time).
void InstallScannersAndCamerasFolder(TDeviceListReader reader = {}, int lifetimeMs = 3000);
void RemoveScannersAndCamerasFolder();

} // namespace woc
