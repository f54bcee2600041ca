#pragma once
// Binding of the automatic-layout library "Quillmar": ten calls into a shared library of the
// project's own (programs/quillmar, built as libquillmar.so beside the program). The library is
// loaded on the first call of any binding, from an absolute path only (the program folder by
// default, never a bare name that the loader would search for), and loading is tried again on
// every call while it fails. Exports are looked up by name on each call, so a library without
// one export still serves the others.
//
// Calls that need the library raise TOstrevoError when it is not loaded ("L" below); the others
// answer -1, false or 0. A missing export raises TOstrevoError with its message, except for the
// two stop calls, which then do nothing.
//
// Threads: any thread may call; a calculation runs in the caller's thread and another thread may
// stop it by its id. QuillmarFree and QuillmarSetLibraryFile must not run while calls are made.

#include "foundation/errors/woc_error.h"
#include "model/layout/quillmar_records.h"

#include <QString>

#include <cstdint>

namespace woc {

// Failures of the automatic-layout binding. The message is the binding's own text; the error
// record carries code 700 (the library's generic error) with that text as detail.
class TOstrevoError : public EWOCException {
public:
    explicit TOstrevoError(const QByteArray& message);
};

inline constexpr char kQuillmarNotLoaded[] = "Quillmar could not be loaded!";
inline constexpr char kQuillmarNoVersion[] = "Quillmar function for version information not found!";
inline constexpr char kQuillmarNoCalculation[] = "Quillmar function for layout calculation not found!";
inline constexpr char kQuillmarNoPictureCount[] = "Quillmar function for picture count lookup not found!";
inline constexpr char kQuillmarNoMaxPictureCount[] = "Quillmar function for max picture count not found!";
inline constexpr char kQuillmarNoEqual[] = "Quillmar function for equality not found!";
inline constexpr char kQuillmarNoIndexList[] = "Quillmar function for filling the indexlist not found!";
inline constexpr char kQuillmarNoFilesCheck[] = "Quillmar function to check Quillmar-Support for product not found!";

// The library file's name in the program folder.
inline constexpr char kQuillmarLibraryName[] = "libquillmar.so";
// The oldest library version the photo book editor works with.
inline constexpr double kQuillmarMinVersion = 1.36;

// Loads the library when it is not loaded yet; true when it is loaded.
bool QuillmarLoad();
// Unloads the library (program end).
void QuillmarFree();
// The library file to load: an absolute path, else refused (false). Unloads a loaded library.
// Empty goes back to the program folder's library.
bool QuillmarSetLibraryFile(const QString& absolutePath);
QString QuillmarLibraryFile();

// major.minor as a number (1.36 for version 1, 36); -1 when not loaded.
double QuillmarVersion();
// Runs a calculation; returns when it is done, with the best layout in the request's record.
// False when not loaded.
bool QuillmarStartLayoutCalculation(TQuillmarRequest& request);
// Asks the calculation with that id to stop; false when not loaded or the export is missing.
bool QuillmarStopCalculation(int32_t calculationId);
// Asks every running calculation to stop; nothing when not loaded.
void QuillmarStopAllCalculations();
// The number of layouts of the database for that picture count and page kind, 0 = none.
// Database: the product's data folder (or the database file itself). 0 when not loaded.
int32_t QuillmarHasLayoutWithPictureCount(const QString& database, int32_t count, bool doublePage);
// The largest picture count of the database's layouts for the page kind; 0 when not loaded.
int32_t QuillmarMaxPictureCount(const QString& database, bool doublePage);
// The library's equality of two scores (L).
bool QuillmarEqual(float a, float b);
// Puts found layout `index` into the request's record (L).
void QuillmarSelectLayout(TQuillmarRequest& request, int32_t index);
// The number of layouts the request's last calculation found (L).
int32_t QuillmarFoundLayoutCount(const TQuillmarRequest& request);
// Non-zero when the database holds layouts the library can use (L).
int32_t QuillmarLayoutFilesExist(const QString& database);
// QuillmarMaxPictureCount(database, single pages) > 0.
bool QuillmarHasLayouts(const QString& database);

// The names the photo book editor uses for the same calls.
inline double QuillmarGetVersion() { return QuillmarVersion(); }
inline int32_t QuillmarHasLayoutFor(const QString& database, int32_t count, bool doublePage)
{
    return QuillmarHasLayoutWithPictureCount(database, count, doublePage);
}
inline int32_t QuillmarResultCount(const TQuillmarRequest& request) { return QuillmarFoundLayoutCount(request); }
inline void QuillmarSelectResult(TQuillmarRequest& request, int32_t index) { QuillmarSelectLayout(request, index); }

} // namespace woc
