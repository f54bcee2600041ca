#pragma once
// Whether a file lies on a fixed drive, for the missing-file notice: a file on a fixed drive was
// moved or deleted; one elsewhere may sit on a medium that was taken out.
//
// A path is not on a fixed drive when it is a network name (\\server\share or //server/share),
// when it lies under /media, /run/media or /mnt, when its file system is a network or optical
// one, or when its block device is removable. A path that no longer exists is judged by the
// nearest folder above it that does.

#include <QByteArray>
#include <QString>

namespace woc {

struct TMountFacts {
    QString Path;          // the file's path as given
    QString MountRoot;     // the mount point holding it (or its nearest existing folder)
    QByteArray FileSystem; // "ext4", "nfs4", "iso9660" ...
    bool DeviceRemovable = false;
};

// The decision on collected facts.
bool IsFixedDrive(const TMountFacts& facts);
// The facts of the running system, then the decision.
bool IsFixedDrivePath(const QString& path);

} // namespace woc
