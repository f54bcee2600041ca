/*
 * Keeps the last save folder in one process-wide string that RememberSaveFolder writes and
 * SaveDialogStartPath reads; nothing is stored on disk, and neither call takes a lock.
 */
#include "foundation/files/save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace woc {

namespace {

QString& LastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString SaveDialogStartPath(const QString& fileName)
{
    QString folder = LastFolder();
    // The folder is tested again at each call, because it may have been deleted or unmounted since
    // it was noted.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // A name that brings its own folder keeps it.
    if (!fileName.isEmpty() && !QFileInfo(fileName).isRelative())
        return fileName;
    const QString name = QFileInfo(fileName).fileName();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void RememberSaveFolder(const QString& savedFile)
{
    if (savedFile.isEmpty())
        return;
    const QString folder = QFileInfo(savedFile).absolutePath();
    if (QFileInfo(folder).isDir())
        LastFolder() = folder;
}

} // namespace woc
