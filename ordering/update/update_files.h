#pragma once
// The file work of an online update run: unpacking a downloaded archive below its folder,
// patching staged files with binary diffs, and deleting the files an update removes by
// shipping them empty.
//
// Archives come from the network. Before anything of an archive is written, every entry is
// checked: an absolute name, a ".." part, a drive name or a stored link fails the whole archive,
// so nothing lands outside the base folder; so do declared sizes that add up to more than an
// update may take or than the disk has free. While an entry is written its data may not run past
// its declared size, so an archive that lies about its sizes cannot fill the disk.
//
// Every refusal is error 1506 whose detail names the reason for the log ("outside", "link",
// "limit", "space", "oversize", "damaged") and whose wide detail is the customer's text of it.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace woc {

struct TWOCError;

// What the files of one update archive may take at most, whatever the disk holds: far above any
// real update.
inline constexpr int64_t kUpdateUnpackLimit = int64_t(2) << 30;

// A plain file name: not empty, no "/" or "\", not "." or "..", no ":" (drive names).
bool IsPlainUpdateFileName(const QString& name);

// Unpacks every entry below `baseFolder` (made when missing) with its stored path, creating
// folders, replacing files. Answers the paths of the files written. An unreadable archive, an
// unsafe entry, sizes above `sizeLimit` or the free space, or an entry larger than it declares
// raise EWOCException 1506 (see above); a file that cannot be written raises 1505 with its path.
QStringList UnpackUpdateArchive(const QString& archiveFile, const QString& baseFolder,
                                int64_t sizeLimit = kUpdateUnpackLimit);
// Raises 1506 ("limit" or "space") when files of `declaredTotal` bytes exceed `limit`, or would
// leave less than a reserve of the `available` bytes (negative: unknown, not checked).
void CheckUpdateUnpackSize(int64_t declaredTotal, int64_t available, int64_t limit);
// What the customer is told of a failed update run: the reason of an unpacking refusal, else
// the error's text.
QString UpdateUnpackFailureText(const TWOCError& error);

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
