/*
 * Publishes the attached cameras and scanners as a folder of the shell namespace and keeps the
 * last list read for a limited time. The namespace calls the installed lambda, which either
 * returns the kept list or runs the reader again.
 */
#include "browser/devices/camera_folder.h"

#include "browser/devices/device_change.h"
#include "browser/devices/device_acquisition.h"
#include "foundation/files/shell_item_list.h"

#include <QElapsedTimer>

#include <memory>

namespace woc {

std::vector<std::pair<QString, QString>> ReadAttachedDevices()
{
    std::vector<std::pair<QString, QString>> devices;
    TIEWia wia;
    // GetDevice reads the list without connecting a device.
    for (int i = 0; const TIEWiaDeviceInfo* info = wia.GetDevice(i); ++i)
        devices.emplace_back(QString::fromUtf8(info->ID), QString::fromUtf8(info->Name));
    return devices;
}

void InstallScannersAndCamerasFolder(TDeviceListReader reader, int lifetimeMs)
{
    struct Cache {
        TDeviceListReader Read;
        QElapsedTimer Age;
        std::vector<std::pair<QString, QString>> Devices;
    };
    // Shared, so that every copy of the lambda uses one cache, which lives as long as the last
    // copy.
    auto cache = std::make_shared<Cache>();
    cache->Read = reader ? std::move(reader) : TDeviceListReader(ReadAttachedDevices);
    SetShellNamespaceExtension({QString::fromLatin1(kScannersAndCamerasParsingName),
                                QString::fromLatin1(kScannersAndCamerasName), [cache, lifetimeMs] {
                                    // Age is invalid until the first read. With 3000, a call after
                                    // 2999 ms still gets the old list, one after 3000 ms a new
                                    // one.
                                    if (!cache->Age.isValid() || cache->Age.elapsed() >= lifetimeMs) {
                                        cache->Devices = cache->Read();
                                        cache->Age.start();
                                    }
                                    return cache->Devices;
                                }});
}

void RemoveScannersAndCamerasFolder()
{
    SetShellNamespaceExtension({});
}

} // namespace woc
