#pragma once
// The file work of an online update run: unpacking a downloaded archive below its folder,
// patching staged files with binary diffs, and deleting the files an update removes by
// shipping them empty.
//
// Archives come from the network. Before anything of an archive is written, every entry is
// checked: an absolute name, a ".." part, a drive name or a stored link fails the whole archive
// (error 1506 with the entry's name), so nothing lands outside the base folder.

#include <QString>
#include <QStringList>

namespace woc {

// A plain file name: not empty, no "/" or "\", not "." or "..", no ":" (drive names).
bool IsPlainUpdateFileName(const QString& name);

// Unpacks every entry below `baseFolder` (made when missing) with its stored path, creating
// folders, replacing files. Answers the paths of the files written. An unreadable archive or
// an entry that leaves the base folder raises EWOCException 1506 with the entry's (or the
// archive's) name; a file that cannot be written raises 1505 with its path.
QStringList UnpackUpdateArchive(const QString& archiveFile, const QString& baseFolder);

// The name of the file a diff changes: the diff's file name without its last
// "-<32 hex digits>-<32 hex digits>.diff"; empty when the name does not end so.
QString DiffTargetName(const QString& diffFileName);

// Applies every diff below the staging tree `stagedFolder` (the program folder's "new"):
// the source is the staged file at the diff's relative path, else the installed file at the
// same relative path below `programFolder`; the result replaces the staged file at that path.
// The diff is deleted whatever happens. A failed patch raises EWOCException 1505 with the
// diff's path and the patch error as detail.
void ApplyStagedDiffs(const QString& stagedFolder, const QString& programFolder);
void PatchStagedFile(const QString& stagedFolder, const QString& programFolder, const QString& relativeDiffPath);

// Deletes those of the files that exist with length 0 (the files an update removed); other
// empty files stay. Answers how many were deleted.
int DeleteEmptyFiles(const QStringList& deliveredFiles);

} // namespace woc
