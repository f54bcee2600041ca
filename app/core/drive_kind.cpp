/*
 * Judges a path in two steps: first facts about its mount are collected from the running system,
 * then a decision is made on those facts alone. Any one sign of a network, removable or optical
 * place makes the answer false, and without a sign the path counts as fixed. The decision touches
 * no disk and can therefore be run on made-up facts.
 */
#include "app/core/drive_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace woc {

namespace {

bool IsUnderFolder(const QString& path, const QString& folder)
{
    // The added slash keeps neighbours apart: "/mnt/usb" is under "/mnt", "/mntold" is not.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool IsRemovableMountPlace(const QString& path)
{
    for (const char* folder : {"/media", "/run/media", "/mnt"})
        if (IsUnderFolder(path, QString::fromLatin1(folder)))
            return true;
    return false;
}

bool IsNetworkOrOpticalFileSystem(const QByteArray& fs)
{
    const QByteArray type = fs.toLower();
    static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "afs",
                                         "9p", "davfs", "fuse.davfs", "iso9660", "udf"};
    for (const char* t : kTypes)
        if (type == t)
            return true;
    return false;
}

// /sys/class/block/<name>/removable, or that of the partition's parent device.
bool IsBlockDeviceRemovable(const QByteArray& device)
{
    if (!device.startsWith("/dev/"))
        return false;
    // Resolving links turns an alias below /dev into the kernel's device name, under which sysfs
    // lists it.
    const QString name = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return false;
    const QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    // A partition such as sdb1 has no "removable" file of its own; its sysfs folder lies inside
    // that of sdb, which has one.
    for (const QString& folder : {sysPath, QFileInfo(sysPath).path()}) {
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

// \\server\share or //server/share.
bool IsNetworkName(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

} // namespace

bool IsFixedDrive(const TMountFacts& facts)
{
    if (IsNetworkName(facts.Path))
        return false;
    if (IsRemovableMountPlace(QDir::cleanPath(facts.Path)) || IsRemovableMountPlace(facts.MountRoot))
        return false;
    if (IsNetworkOrOpticalFileSystem(facts.FileSystem))
        return false;
    return !facts.DeviceRemovable;
}

bool IsFixedDrivePath(const QString& path)
{
    TMountFacts facts;
    facts.Path = path;
    const QString clean = QDir::cleanPath(path);
    // Only the path is filled in here, so a relative or empty path comes out as fixed.
    if (IsNetworkName(path) || !QDir::isAbsolutePath(clean))
        return IsFixedDrive(facts);
    QString existing = clean;
    // With /data/old gone, /data/old/a.jpg is judged by /data; the test for "/" ends the climb.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    if (storage.isValid()) {
        facts.MountRoot = storage.rootPath();
        facts.FileSystem = storage.fileSystemType();
        facts.DeviceRemovable = IsBlockDeviceRemovable(storage.device());
    }
    return IsFixedDrive(facts);
}

} // namespace woc
