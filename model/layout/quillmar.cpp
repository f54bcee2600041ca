/*
 * Forwards calls to a shared library that is loaded at run time and whose functions are looked up
 * by name. Each binding goes through Resolve, which loads the library if needed and then fetches
 * the export; the two templates on top of it decide whether a failure raises or gives null. The
 * library handle, its path and the logging flag sit in one state object guarded by a mutex. The
 * mutex is held for loading and lookup but not during the library call itself, so a stop call can
 * get through while a calculation runs.
 */
#include "model/layout/quillmar.h"

#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <memory>
#include <mutex>

namespace woc {

// Logs on construction, so the failure shows up in the log even when a caller catches the error
// and carries on.
TOstrevoError::TOstrevoError(const QByteArray& message) : EWOCException(MessageOnly{}, message)
{
    m_error = MakeWOCError(700, "Quillmar", message);
    LogMessage("TOstrevoError: " + message);
}

namespace {

using TVersionFn = void (*)(int32_t*, int32_t*);
using TStartFn = int32_t (*)(uint8_t*);
using TStopFn = int32_t (*)(int32_t);
using TStopAllFn = void (*)();
using THasCountFn = int32_t (*)(const char*, int32_t, uint8_t);
using TMaxCountFn = int32_t (*)(const char*, uint8_t);
using TEqualFn = uint8_t (*)(float, float);
using TSelectFn = void (*)(uint8_t*, int32_t);
using TFoundCountFn = int32_t (*)(const uint8_t*);
using TFilesExistFn = int32_t (*)(const char*);

// Lock guards the other three members. It is not recursive, so code that holds it must not call
// QuillmarLoad, QuillmarFree or another function that takes it.
struct TLibraryState {
    std::mutex Lock;
    QString File;  // empty: the program folder's library
    std::unique_ptr<QLibrary> Library;
    // Set after a failed load has been logged. Loading is retried on each call, so without it the
    // log would fill with the same message.
    bool FailureLogged = false;
};

TLibraryState& State()
{
    static TLibraryState state;
    return state;
}

// Reads File, so the caller must hold the lock.
QString EffectiveFile(const TLibraryState& s)
{
    return s.File.isEmpty() ? GetExeFolder() + QLatin1String(kQuillmarLibraryName) : s.File;
}

// The export, or null when the library is not loaded (after one more try) or lacks it.
QFunctionPointer Resolve(const char* name, bool& loaded)
{
    // Must come before the lock below, since QuillmarLoad takes the same mutex. The null check
    // further down covers a library freed between the two locks.
    loaded = QuillmarLoad();
    if (!loaded)
        return nullptr;
    TLibraryState& s = State();
    std::lock_guard lock(s.Lock);
    return s.Library ? s.Library->resolve(name) : nullptr;
}

// Keeps the two failures apart: a library that is not loaded raises the common message, a missing
// export the caller's own.
template <typename Fn>
Fn ResolveOrThrow(const char* name, const char* missingMessage)
{
    bool loaded = false;
    QFunctionPointer f = Resolve(name, loaded);
    if (!loaded)
        throw TOstrevoError(kQuillmarNotLoaded);
    if (!f)
        throw TOstrevoError(missingMessage);
    return reinterpret_cast<Fn>(f);
}

// Null when not loaded; raises when loaded but the export is missing.
template <typename Fn>
Fn ResolveIfLoaded(const char* name, const char* missingMessage)
{
    bool loaded = false;
    QFunctionPointer f = Resolve(name, loaded);
    if (!loaded)
        return nullptr;
    if (!f)
        throw TOstrevoError(missingMessage);
    return reinterpret_cast<Fn>(f);
}

// The callers pass constData() of the returned temporary, which lives until the end of the full
// expression and so outlasts the library call.
QByteArray PathBytes(const QString& path)
{
    return path.toUtf8();  // zero-terminated by QByteArray
}

} // namespace

bool QuillmarLoad()
{
    TLibraryState& s = State();
    std::lock_guard lock(s.Lock);
    if (s.Library && s.Library->isLoaded())
        return true;
    const QString file = EffectiveFile(s);
    // Only an absolute path: a bare name would let the loader pick any library of that name.
    if (!QFileInfo(file).isAbsolute())
        return false;
    // Held locally until loading succeeds, so State never receives a library that failed to load.
    auto library = std::make_unique<QLibrary>(file);
    if (!library->load()) {
        if (!s.FailureLogged) {
            LogWide(QStringLiteral("Quillmar could not be loaded from %1: %2").arg(file, library->errorString()),
                    QStringLiteral("Quillmar"));
            s.FailureLogged = true;
        }
        return false;
    }
    s.Library = std::move(library);
    // Cleared on success, so that a failure after a later unload is logged again.
    s.FailureLogged = false;
    return true;
}

void QuillmarFree()
{
    TLibraryState& s = State();
    std::lock_guard lock(s.Lock);
    // Destroying a QLibrary does not unload it, hence the explicit call. With the pointer reset,
    // the next binding call loads the library afresh.
    if (s.Library)
        s.Library->unload();
    s.Library.reset();
}

// A relative path is refused before anything is freed, so the loaded library stays in use. The new
// file is only stored here; the next call that needs the library loads it.
bool QuillmarSetLibraryFile(const QString& absolutePath)
{
    if (!absolutePath.isEmpty() && !QFileInfo(absolutePath).isAbsolute())
        return false;
    // Called before the lock is taken, because QuillmarFree locks the same mutex.
    QuillmarFree();
    TLibraryState& s = State();
    std::lock_guard lock(s.Lock);
    s.File = absolutePath.isEmpty() ? QString() : QDir::cleanPath(absolutePath);
    s.FailureLogged = false;
    return true;
}

QString QuillmarLibraryFile()
{
    TLibraryState& s = State();
    std::lock_guard lock(s.Lock);
    return EffectiveFile(s);
}

double QuillmarVersion()
{
    auto f = ResolveIfLoaded<TVersionFn>("VersionInformation", kQuillmarNoVersion);
    if (!f)
        return -1;
    int32_t major = 0, minor = 0;
    f(&major, &minor);
    // "major.minor" read as a number: minor 36 gives .36, minor 5 gives .5.
    bool ok = false;
    const double version = QStringLiteral("%1.%2").arg(major).arg(minor < 0 ? 0 : minor).toDouble(&ok);
    return ok ? version : -1;
}

// True means that the library was called, not that a layout was found; the function's return value
// is not passed on.
bool QuillmarStartLayoutCalculation(TQuillmarRequest& request)
{
    auto f = ResolveIfLoaded<TStartFn>("StartLayoutCalculation", kQuillmarNoCalculation);
    if (!f)
        return false;
    f(request.Data());
    return true;
}

bool QuillmarStopCalculation(int32_t calculationId)
{
    bool loaded = false;
    // Uses Resolve directly, so that a missing export gives false here and not an exception.
    auto f = reinterpret_cast<TStopFn>(Resolve("StopCalculation", loaded));
    if (!f)
        return false;
    f(calculationId);
    return true;
}

void QuillmarStopAllCalculations()
{
    bool loaded = false;
    if (auto f = reinterpret_cast<TStopAllFn>(Resolve("StopAllCalculations", loaded)))
        f();
}

int32_t QuillmarHasLayoutWithPictureCount(const QString& database, int32_t count, bool doublePage)
{
    auto f = ResolveIfLoaded<THasCountFn>("LayoutDatabaseHasLayoutWithPictureCount", kQuillmarNoPictureCount);
    return f ? f(PathBytes(database).constData(), count, doublePage ? 1 : 0) : 0;
}

int32_t QuillmarMaxPictureCount(const QString& database, bool doublePage)
{
    auto f = ResolveIfLoaded<TMaxCountFn>("LayoutDatabaseMaxPictureCount", kQuillmarNoMaxPictureCount);
    return f ? f(PathBytes(database).constData(), doublePage ? 1 : 0) : 0;
}

bool QuillmarEqual(float a, float b)
{
    return ResolveOrThrow<TEqualFn>("Equal", kQuillmarNoEqual)(a, b) != 0;
}

void QuillmarSelectLayout(TQuillmarRequest& request, int32_t index)
{
    ResolveOrThrow<TSelectFn>("SetCurrentlySelectedLayout", kQuillmarNoIndexList)(request.Data(), index);
}

int32_t QuillmarFoundLayoutCount(const TQuillmarRequest& request)
{
    // The library reads a copy: it must not change the caller's request.
    const TQuillmarRequest copy = request;
    return ResolveOrThrow<TFoundCountFn>("GetFoundLayoutCount", kQuillmarNoIndexList)(copy.Data());
}

int32_t QuillmarLayoutFilesExist(const QString& database)
{
    return ResolveOrThrow<TFilesExistFn>("LayoutFilesExist", kQuillmarNoFilesCheck)(PathBytes(database).constData());
}

// Double-page layouts do not count. A library that is not loaded gives a count of 0 and thus
// false, while a missing export still raises.
bool QuillmarHasLayouts(const QString& database)
{
    return QuillmarMaxPictureCount(database, false) > 0;
}

} // namespace woc
