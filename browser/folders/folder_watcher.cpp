/*
 * Turns raw directory notifications into one plain callback that fires when a watched folder's set
 * of subfolder names differs from the stored list. Watch registers a path with QFileSystemWatcher
 * and stores its names under the same cleaned key; FolderChanged looks the key up, reads the names
 * again and compares. Mount changes take a second road without a comparison: a descriptor kept
 * open on the mount table, drained after each signal. Both roads end in OnChange, which is not
 * told what changed.
 */
#include "browser/folders/folder_watcher.h"

#include "controls/base/ec_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace woc {

namespace {

// The hash and QFileSystemWatcher share this spelling, so "/a/b/" and "/a/./b" meet in one entry.
// Symbolic links are not resolved.
QString Key(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Reads the table to its end: the kernel marks it changed again only after it has been read.
void DrainTable(int fd)
{
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

TFolderWatcher::TFolderWatcher(std::function<void()> onChange, QObject* parent)
    : QObject(parent), OnChange(std::move(onChange))
{
    connect(&Watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        try {
            FolderChanged(folder);
        } catch (...) {
            ReportHandlerException("TFolderWatcher");
        }
    });
}

TFolderWatcher::~TFolderWatcher()
{
    // The notifier goes before its descriptor is closed; otherwise it would watch a dead or reused
    // descriptor number.
    MountNotifier.reset();
    if (MountTable >= 0)
        ::close(MountTable);
}

QStringList TFolderWatcher::SubfolderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool TFolderWatcher::Watch(const QString& folder)
{
    const QString key = Key(folder);
    if (key.isEmpty() || !QFileInfo(key).isDir())
        return false;
    if (Subfolders.contains(key))
        return true;
    if (!Watcher.addPath(key))
        return false;
    // The names are read after the watch is on: a folder made in between is either in this list or
    // reported later.
    Subfolders.insert(key, SubfolderNames(key));
    return true;
}

void TFolderWatcher::Unwatch(const QString& folder)
{
    const QString key = Key(folder);
    if (Subfolders.remove(key) > 0)
        Watcher.removePath(key);
}

bool TFolderWatcher::IsWatched(const QString& folder) const
{
    return Subfolders.contains(Key(folder));
}

bool TFolderWatcher::WatchMounts(const QString& mountTable)
{
    MountNotifier.reset();
    if (MountTable >= 0)
        ::close(MountTable);
    MountTable = ::open(QFile::encodeName(mountTable).constData(), O_RDONLY | O_CLOEXEC);
    if (MountTable < 0)
        return false;
    DrainTable(MountTable);
    // The table signals a change as an exceptional condition (POLLPRI).
    MountNotifier = std::make_unique<QSocketNotifier>(MountTable, QSocketNotifier::Exception);
    connect(MountNotifier.get(), &QSocketNotifier::activated, this, [this] {
        try {
            MountsChanged();
        } catch (...) {
            ReportHandlerException("TFolderWatcher");
        }
    });
    return true;
}

void TFolderWatcher::FolderChanged(const QString& folder)
{
    const QString key = Key(folder);
    const auto known = Subfolders.find(key);
    if (known == Subfolders.end())
        return;
    if (!QFileInfo(key).isDir()) {
        // Gone: the watch has ended with it.
        Subfolders.erase(known);
        Watcher.removePath(key);
        if (OnChange)
            OnChange();
        return;
    }
    QStringList names = SubfolderNames(key);
    // Both lists are sorted by name, so equal lists mean equal sets of names.
    if (names == known.value())
        return;
    // Stored before the callback, which may call Watch or Unwatch and so invalidate the iterator.
    known.value() = std::move(names);
    if (OnChange)
        OnChange();
}

void TFolderWatcher::MountsChanged()
{
    DrainTable(MountTable);
    if (OnChange)
        OnChange();
}

} // namespace woc
