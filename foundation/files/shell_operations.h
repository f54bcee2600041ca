#pragma once
// The program's shell file operations (copy, move, delete, rename of files and masks) and the
// folder dialogs, on the program's own file layer.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace woc {

// Operation flags (the shell's values).
enum : int {
    kFOF_MULTIDESTFILES = 0x0001,  // the target holds one destination per source, '\0'-separated
    kFOF_SILENT = 0x0004,
    kFOF_RENAMEONCOLLISION = 0x0008,
    kFOF_NOCONFIRMATION = 0x0010,
    kFOF_ALLOWUNDO = 0x0040,       // delete to the trash
    kFOF_FILESONLY = 0x0080,       // masks match files only
    kFOF_SIMPLEPROGRESS = 0x0100,
    kFOF_NOCONFIRMMKDIR = 0x0200,
    kFOF_NOERRORUI = 0x0400,
    // Ours, not the shell's: links met through masks are skipped, neither copied nor entered,
    // so a transfer from a removable drive never reaches past it.
    kFOF_SKIPLINKS = 0x10000,
};

// Questions the shell asks the user.
enum class TShellConfirm {
    ReplaceEntry,       // a target of that name exists: replace it?
    DeleteEntries,      // move these to the trash / delete them?
    DeletePermanently,  // the trash refused them: delete them for good?
};
// Returns true to go on. The application sets one with its own dialogs; without one a plain
// question box is shown.
using TShellConfirmHandler = std::function<bool(TShellConfirm kind, const QStringList& paths)>;
void SetShellConfirmHandler(TShellConfirmHandler handler);
bool ConfirmShellOperation(TShellConfirm kind, const QStringList& paths, QWidget* owner = nullptr);

// Runs one operation (kFO_MOVE, kFO_COPY, kFO_DELETE, kFO_RENAME) on the sources (paths, or
// masks with '*' and '?' in their last part) into the target folder. Confirmation and
// collision rules follow the flags. True when everything went; a refused confirmation counts
// as a failure.
bool RunShellFileOperation(QWidget* control, const QStringList& from, const QString& target, int operation,
                           int flags);
bool ShellOperationOnMasks(QWidget* control, const QStringList& masks, const QString& target, int operation,
                           int flags);
// One mask folder/*.ext per extension for the source folder and its subfolders down to
// maxDepth, then the operation on all of them (the files land side by side in the target).
bool ShellTransferFolderFiles(QWidget* control, const QString& sourceFolder, const QString& targetFolder,
                              const QStringList& extensions, int maxDepth, int operation, int flags);

// The folder dialog: the chosen folder's path, empty when cancelled.
QString ShowSimpleFolderDialog(QWidget* owner, const QString& title, int flags);
// The folder dialog limited to `rootFolder` (when given), starting at `folder`; on OK the
// folder receives the chosen path and the result is true.
bool ShowBrowseFolderDialog(QWidget* owner, QString& folder, const QString& title, const QString& rootFolder,
                            int flags);

} // namespace woc
