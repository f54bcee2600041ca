#pragma once
// Watches what the folder tree shows for changes of folder names: the home folder, the folders
// the user has opened, and the table of mounted file systems (a card or stick coming or going).
// A change of files alone inside a watched folder is not reported; a folder made, removed or
// renamed there is, and so is the watched folder going away.
//
// Main thread.

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace woc {

class TFolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit TFolderWatcher(std::function<void()> onChange, QObject* parent = nullptr);
    ~TFolderWatcher() override;

    // False when the folder cannot be watched (it stays unwatched; a later call tries again).
    bool Watch(const QString& folder);
    void Unwatch(const QString& folder);
    bool IsWatched(const QString& folder) const;
    // The kernel's mount table of this process: every mount or unmount is a change. False
    // when the table cannot be opened.
    bool WatchMounts(const QString& mountTable = QStringLiteral("/proc/self/mountinfo"));

private:
    void FolderChanged(const QString& folder);
    void MountsChanged();
    static QStringList SubfolderNames(const QString& folder);

    std::function<void()> OnChange;
    QFileSystemWatcher Watcher;
    // The subfolder names each watched folder had when last looked at.
    QHash<QString, QStringList> Subfolders;
    int MountTable = -1;
    std::unique_ptr<QSocketNotifier> MountNotifier;
};

} // namespace woc
