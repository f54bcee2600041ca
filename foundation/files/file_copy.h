#pragma once
// Copies that never replace a file, and the one sync that makes a batch of them durable.
//
// A writer that copies many files into a folder and then names them in a file it replaces
// atomically copies them unsynced and syncs once, before that replacement: after a crash there is
// either the old file with the pictures it names or the new one with all of its pictures, and the
// save costs one sync instead of one per file.

#include <QString>

namespace woc {

enum class TNewFileCopy { Copied, TargetExists, Failed };

// Copies source to target, which the call creates: an existing target, also one that appears
// while the call runs, is never opened for writing (the answer is then TargetExists). The copy
// takes the source's permission bits. With `sync` the copy's data are on the disk when the call
// returns. A failed copy leaves no target behind.
TNewFileCopy CopyToNewFile(const QString& source, const QString& target, bool sync);

// Writes everything written so far on the file system that holds the path (a file or a folder)
// to the disk, directory entries included. False when that could not be done.
bool SyncFileSystemOf(const QString& path);

} // namespace woc
