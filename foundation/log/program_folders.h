#pragma once
// The program's own folders: the executable's folder and the private temporary folder.

#include <QString>

namespace woc {

// Full file name of the running program.
QString GetExeFileName();
// The program folder (the executable's folder), with a trailing '/'.
QString GetExeFolder();

// The program's temporary folder, with a trailing '/'. It is private to the user: a folder
// under the system temporary folder, named for the user, mode 0700, and refused when another
// user owns it. Raises std::runtime_error with the system's error text when it cannot be made.
QString GetTempFolder();

// Forgets the folder found so far, so that the next call looks again (after TMPDIR changed).
void ResetTempFolder();

} // namespace woc
