/*
 * Carries out copy, move, delete and rename on lists of paths and masks, and shows the dialogs
 * that pick a folder. An operation first turns its input into a list of sources, then hands that
 * list to the transfer or delete code or renames its single entry. Transfers and deletes go on
 * past an entry that fails and report the failure at the end. Questions to the user pass through
 * one process-wide handler behind a mutex, with a message box as the fallback.
 */
#include "foundation/files/shell_operations.h"

#include "foundation/files/file_utils.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QMutex>
#include <QSortFilterProxyModel>
#include <QUrl>

#include <cstdio>

namespace woc {

namespace {

QMutex g_confirmLock;
TShellConfirmHandler g_confirmHandler;

// A link to a folder is not a folder here, so deleting one removes the link and leaves what it
// points to alone.
bool IsFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// QFileInfo::exists follows links and is false for a broken one; the second test makes a broken
// link count as an entry that occupies its name.
bool Exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Backslashes are turned first so that cleanPath sees them as separators: "/p\x\..\a.jpg" becomes
// "/p/a.jpg". A trailing slash goes too (except for "/"), which callers rely on when they cut off
// the last part.
QString Clean(const QString& path) { return QDir::cleanPath(BackslashToSlash(path)); }

// The sources a list names: plain paths as they are, masks by their matches.
bool ExpandSources(const QStringList& from, int flags, QStringList& sources)
{
    for (const QString& raw : from) {
        if (raw.isEmpty())
            continue;
        const QString path = Clean(raw);
        const QString last = path.mid(path.lastIndexOf(u'/') + 1);
        if (!last.contains(u'*') && !last.contains(u'?')) {
            if (!Exists(path))
                return false;
            sources.append(path);
            continue;
        }
        const QString folder = path.left(path.size() - last.size());
        if ((flags & kFOF_SKIPLINKS) && QFileInfo(ExcludeTrailingSlash(folder)).isSymLink())
            continue;
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            const QString entry = folder + name;
            if (!MatchesFileMask(name, last))
                continue;
            if ((flags & kFOF_FILESONLY) && IsFolder(entry))
                continue;
            if ((flags & kFOF_SKIPLINKS) && QFileInfo(entry).isSymLink())
                continue;
            sources.append(entry);
        }
    }
    return true;
}

// A free name "<base> - Copy[ (n)].<ext>" in the folder, taken at once.
QString ReserveCopyName(const QString& folder, const QString& name, bool isFolder)
{
    // A file keeps its extension at the end: "a.jpg" gives "a - Copy.jpg", then "a - Copy
    // (2).jpg". A folder name is not split, so "v1.2" gives "v1.2 - Copy".
    const QString ext = ExtractFileExtNoDot(name);
    const QString base = ext.isEmpty() || isFolder ? name : name.left(name.size() - ext.size() - 1);
    const QString suffix = ext.isEmpty() || isFolder ? QString() : u'.' + ext;
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = IncludeTrailingSlash(folder) + base + QStringLiteral(" - Copy") +
                                  (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + suffix;
        if (isFolder) {
            // mkdir fails on an existing name, and NewOnly does the same for files, so a candidate
            // is checked and claimed in one step. The caller gets an empty folder or file to
            // transfer onto.
            if (QDir().mkdir(candidate))
                return candidate;
        } else {
            QFile file(candidate);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return candidate;
        }
        if (!Exists(candidate))
            return QString(); // not an existing name that stopped us: the folder refuses
    }
    return QString();
}

bool RemoveEntry(const QString& path)
{
    if (IsFolder(path))
        return DeleteFolderTree(path, true, true);
    // An entry that is already gone counts as removed.
    return QFile::remove(path) || (!Exists(path));
}

bool CopyOrMoveOne(const QString& source, const QString& destination, bool move)
{
    if (source == destination)
        return true;
    if (IsFolder(source)) {
        // A folder never goes into itself, nor over a file.
        if (QString(destination + u'/').startsWith(source + u'/'))
            return false;
        if (Exists(destination) && !IsFolder(destination))
            return false;
        if (!move)
            return CopyFolderTree(source, destination);
        // A plain rename is tried only when the target name is free. An existing target folder, or
        // a rename that fails, goes through the tree move, and the source is deleted only after
        // that reports success.
        if (!Exists(destination) && QDir().rename(source, destination))
            return true;
        return MoveFolderTree(source, destination) && DeleteFolderTree(source, true, true);
    }
    if (IsFolder(destination))
        return false;
    return move ? MoveFileReplacing(source, destination) : CopyFileReplacing(source, destination);
}

bool TransferEntries(QWidget* owner, const QStringList& sources, const QString& target, int operation, int flags)
{
    const bool move = operation == kFO_MOVE;
    QStringList destinations;
    if (flags & kFOF_MULTIDESTFILES) {
        // SkipEmptyParts tolerates closing '\0's: "/t/a\0/t/b\0\0" gives two destinations. They
        // are matched by position with the expanded sources, so a mask that matches three files
        // needs three destinations.
        destinations = target.split(QChar(u'\0'), Qt::SkipEmptyParts);
        if (destinations.size() != sources.size())
            return false;
        for (QString& d : destinations)
            d = Clean(d);
    } else {
        const QString folder = Clean(target);
        if (!IsFolder(folder) && !QDir().mkpath(folder))
            return false;
        // Only the file name is kept, so "/x/a.jpg" and "/y/a.jpg" both aim at "/t/a.jpg". The
        // second meets the first as a collision, because the loop below looks for an existing
        // target just before each transfer.
        for (const QString& s : sources)
            destinations.append(folder + u'/' + QFileInfo(s).fileName());
    }

    bool ok = true;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString& source = sources[i];
        QString destination = destinations[i];
        const bool sameEntry = source == destination;
        if (sameEntry && move)
            continue;
        if (sameEntry || (Exists(destination) && (flags & kFOF_RENAMEONCOLLISION))) {
            // A copy onto itself, or a clash the caller wants renamed: "<name> - Copy".
            destination = ReserveCopyName(QFileInfo(destination).path(), QFileInfo(destination).fileName(),
                                          IsFolder(source));
            if (destination.isEmpty()) {
                ok = false;
                continue;
            }
        } else if (Exists(destination) && !(flags & kFOF_NOCONFIRMATION) &&
                   !ConfirmShellOperation(TShellConfirm::ReplaceEntry, {destination}, owner)) {
            ok = false;
            continue;
        }
        if (!CopyOrMoveOne(source, destination, move))
            ok = false;
    }
    return ok;
}

// The user's trash of the desktop's trash rules: "Trash" in the user's data folder, made when it
// is missing. Empty when the data folder is not an absolute path (a relative one would put the
// trash beside whatever the current folder is).
QString HomeTrashFolder()
{
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || !QDir::isAbsolutePath(home) || home == QLatin1String("/"))
            return {};
        data = home + QStringLiteral("/.local/share");
    }
    const QString trash = QDir::cleanPath(data) + QStringLiteral("/Trash");
    for (const QString& folder : QStringList{trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (!QDir().mkpath(folder))
            return {};
    }
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return trash;
}

// Moves the entry into the user's trash with its restore record, or refuses (false, the entry
// untouched): no usable trash, or the entry on another file system than the trash (the rules'
// per-volume trash folders are not made here).
bool MoveToHomeTrash(const QString& path)
{
    const QString trash = HomeTrashFolder();
    if (trash.isEmpty())
        return false;
    const QFileInfo entry(path);
    const QString name = entry.fileName();
    if (name.isEmpty())
        return false;
    // A name not yet in the trash; the record is made exclusively, so it also claims the name.
    for (int n = 1; n < 10000; ++n) {
        const QString trashName = n == 1 ? name : QStringLiteral("%1.%2").arg(name).arg(n);
        const QString target = trash + QStringLiteral("/files/") + trashName;
        QFile record(trash + QStringLiteral("/info/") + trashName + QStringLiteral(".trashinfo"));
        // The name has to be free in both folders: an entry lying in files without a record could
        // otherwise be overwritten by the rename below.
        if (Exists(target) || !record.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        // The record comes before the move, so that an entry does not sit in the trash without
        // one.
        record.write("[Trash Info]\nPath=");
        record.write(QUrl::toPercentEncoding(entry.absoluteFilePath(), "/"));
        record.write("\nDeletionDate=");
        record.write(QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1());
        record.write("\n");
        record.close();
        // std::rename fails between file systems, which is the refusal promised above;
        // QFile::rename would fall back to copying the data. On a link it moves the link itself
        // and not its target.
        if (std::rename(QFile::encodeName(entry.absoluteFilePath()).constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        // Gives the claimed name back, so no record stays behind without an entry.
        record.remove();
        return false;
    }
    return false;
}

bool DeleteEntries(QWidget* owner, const QStringList& sources, int flags)
{
    if (sources.isEmpty())
        return true;
    if (!(flags & kFOF_NOCONFIRMATION) && !ConfirmShellOperation(TShellConfirm::DeleteEntries, sources, owner))
        return false;
    bool ok = true;
    QStringList refused;
    for (const QString& path : sources) {
        // Refusals are only collected here, so the user gets one question for all of them after
        // the loop.
        if (flags & kFOF_ALLOWUNDO) {
            if (!MoveToHomeTrash(path))
                refused.append(path);
        } else if (!RemoveEntry(path)) {
            ok = false;
        }
    }
    if (!refused.isEmpty()) {
        // With kFOF_NOCONFIRMATION the refused entries are deleted for good without a question.
        if ((flags & kFOF_NOCONFIRMATION) ||
            ConfirmShellOperation(TShellConfirm::DeletePermanently, refused, owner)) {
            // RemoveEntry stands before "&& ok" so that it still runs after an earlier failure.
            for (const QString& path : refused)
                ok = RemoveEntry(path) && ok;
        } else {
            ok = false;
        }
    }
    return ok;
}

// Shows only the root folder, its ancestors (to reach it) and what lies below it.
class TRootLimitProxy : public QSortFilterProxyModel {
public:
    TRootLimitProxy(const QString& root, QObject* parent) : QSortFilterProxyModel(parent), m_root(root) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!model)
            return true;
        const QString path = model->filePath(model->index(row, 0, parent));
        // With the root "/data/pics", "/data" passes because "/data/pics/" starts with "/data/",
        // and "/data/pics/x" passes as lying below. The added slashes keep out a sibling such as
        // "/data/pics2". "/" needs its own test, as adding a slash would make it "//".
        return path == m_root || path.startsWith(m_root + u'/') || QString(m_root + u'/').startsWith(path + u'/') ||
               path == QLatin1String("/");
    }

private:
    QString m_root;
};

} // namespace

void SetShellConfirmHandler(TShellConfirmHandler handler)
{
    QMutexLocker guard(&g_confirmLock);
    g_confirmHandler = std::move(handler);
}

bool ConfirmShellOperation(TShellConfirm kind, const QStringList& paths, QWidget* owner)
{
    TShellConfirmHandler handler;
    {
        QMutexLocker guard(&g_confirmLock);
        // The handler is copied here and called after the lock is released. It may keep a dialog
        // open for long or set another handler, which would deadlock on this non-recursive mutex.
        handler = g_confirmHandler;
    }
    if (handler)
        return handler(kind, paths);
    // A message box needs a QApplication; in a program without one the question counts as refused.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QString text;
    switch (kind) {
    case TShellConfirm::ReplaceEntry:
        text = QStringLiteral("\"%1\" exists already. Replace it?").arg(paths.value(0));
        break;
    case TShellConfirm::DeleteEntries:
        text = paths.size() == 1 ? QStringLiteral("Move \"%1\" to the trash?").arg(paths.first())
                                 : QStringLiteral("Move these %1 items to the trash?").arg(paths.size());
        break;
    case TShellConfirm::DeletePermanently:
        text = QStringLiteral("These items cannot be moved to the trash. Delete them permanently?\n\n") +
               paths.join(u'\n');
        break;
    }
    return QMessageBox::question(owner, QString(), text) == QMessageBox::Yes;
}

bool RunShellFileOperation(QWidget* control, const QStringList& from, const QString& target, int operation,
                           int flags)
{
    QStringList sources;
    // All sources are expanded before the operation starts, so one missing plain path stops it
    // with nothing changed. A mask without matches just adds nothing.
    if (!ExpandSources(from, flags, sources))
        return false;
    switch (operation) {
    case kFO_COPY:
    case kFO_MOVE: return TransferEntries(control, sources, target, operation, flags);
    case kFO_DELETE: return DeleteEntries(control, sources, flags);
    case kFO_RENAME: {
        // A mask will do here as long as it matches exactly one entry. An existing target is
        // refused whatever the flags say, and the user is not asked.
        if (sources.size() != 1)
            return false;
        const QString to = Clean(target);
        if (Exists(to))
            return false;
        return QFile::rename(sources.first(), to) || QDir().rename(sources.first(), to);
    }
    default: return false;
    }
}

bool ShellOperationOnMasks(QWidget* control, const QStringList& masks, const QString& target, int operation,
                           int flags)
{
    return RunShellFileOperation(control, masks, target, operation, flags);
}

bool ShellTransferFolderFiles(QWidget* control, const QString& sourceFolder, const QString& targetFolder,
                              const QStringList& extensions, int maxDepth, int operation, int flags)
{
    QStringList masks;
    SearchFolderFiles(masks, sourceFolder, CollectFolderMasks, extensions, maxDepth, true, true, false);
    return ShellOperationOnMasks(control, masks, targetFolder, operation, flags);
}

QString ShowSimpleFolderDialog(QWidget* owner, const QString& title, int flags)
{
    Q_UNUSED(flags);
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

bool ShowBrowseFolderDialog(QWidget* owner, QString& folder, const QString& title, const QString& rootFolder,
                            int flags)
{
    Q_UNUSED(flags);
    QFileDialog dialog(owner, title, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString root = rootFolder.isEmpty() ? QString() : ExcludeTrailingSlash(Clean(rootFolder));
    if (!root.isEmpty()) {
        // The limit needs the dialog's own view.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setProxyModel(new TRootLimitProxy(root, &dialog));
        // A start folder outside the root is replaced by the root. The slash on both sides lets
        // the root itself pass and keeps "/data/pics2" from counting as inside "/data/pics".
        if (!QString(Clean(folder) + u'/').startsWith(root + u'/'))
            dialog.setDirectory(root);
        // The filter only hides rows, so entering a folder outside the root by another way sends
        // the dialog back. The captured reference holds, as the connection ends with the dialog,
        // which is both sender and context.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, root](const QString& entered) {
            if (!QString(Clean(entered) + u'/').startsWith(root + u'/'))
                dialog.setDirectory(root);
        });
    }
    // On cancel the caller's folder stays as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().first();
    return true;
}

} // namespace woc
