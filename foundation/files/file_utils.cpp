#include "foundation/files/file_utils.h"

#include "foundation/log/program_folders.h"
#include "foundation/log/debug_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace woc {

namespace {

// Test seam -----------------------------------------------------------------------------------

QMutex g_hookLock;
TFileOpFaultHook g_faultHook;

bool Fault(TFileOp op, const QString& path)
{
    QMutexLocker guard(&g_hookLock);
    return g_faultHook && g_faultHook(op, path);
}

// Low-level entry handling (never following a link) ------------------------------------------

enum class TKind { None, File, Dir, Link, Other };

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

TKind KindOf(const QString& path, struct stat* out = nullptr)
{
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0)
        return TKind::None;
    if (out)
        *out = st;
    if (S_ISLNK(st.st_mode))
        return TKind::Link;
    if (S_ISDIR(st.st_mode))
        return TKind::Dir;
    if (S_ISREG(st.st_mode))
        return TKind::File;
    return TKind::Other;
}

QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}

QString NormFolder(const QString& folder) { return ExcludeTrailingSlash(BackslashToSlash(folder)); }

// Entry names of a folder (dot entries excluded, hidden and broken links included), by name.
QStringList ListNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool RemoveFile(const QString& path)
{
    if (Fault(TFileOp::DeleteFile, path))
        return false;
    return ::unlink(Native(path).constData()) == 0;
}

bool RemoveDir(const QString& path)
{
    if (Fault(TFileOp::RemoveFolder, path))
        return false;
    return ::rmdir(Native(path).constData()) == 0;
}

bool MakeDir(const QString& path)
{
    if (Fault(TFileOp::CreateFolder, path))
        return false;
    return ::mkdir(Native(path).constData(), 0777) == 0;
}

void ClearReadOnly(const QString& path)
{
    struct stat st {};
    if (KindOf(path, &st) == TKind::File && !(st.st_mode & S_IWUSR))
        ::chmod(Native(path).constData(), (st.st_mode & 07777) | S_IWUSR);
}

// Copies a file or a link (as a link) over `target` through a fresh file beside it, so that
// the target is either the old or the complete new entry.
bool CopyEntry(const QString& source, const QString& target)
{
    if (Fault(TFileOp::CopyEntry, source))
        return false;
    struct stat st {};
    const TKind kind = KindOf(source, &st);
    if (KindOf(target) == TKind::Dir)
        return false;
    const QString targetFolder = QFileInfo(target).absolutePath();

    if (kind == TKind::Link) {
        QByteArray buffer(PATH_MAX, '\0');
        const ssize_t n = ::readlink(Native(source).constData(), buffer.data(), buffer.size() - 1);
        if (n < 0)
            return false;
        buffer.truncate(n);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString temp = JoinPath(targetFolder, QStringLiteral(".woc-link-") +
                                                            QUuid::createUuid().toString(QUuid::Id128));
            if (::symlink(buffer.constData(), Native(temp).constData()) == 0) {
                if (::rename(Native(temp).constData(), Native(target).constData()) == 0)
                    return true;
                ::unlink(Native(temp).constData());
                return false;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
    if (kind != TKind::File)
        return false;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile out(JoinPath(targetFolder, QStringLiteral(".woc-copy-XXXXXX")));
    if (!out.open())
        return false;
    QByteArray chunk;
    for (;;) {
        chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError || !out.flush())
        return false;
    const int fd = out.handle();
    ::fchmod(fd, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
    out.close();
    if (::rename(Native(out.fileName()).constData(), Native(target).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

// Moves a file or link over `target` (never over a folder); across volumes by copying.
bool MoveEntry(const QString& source, const QString& target)
{
    if (Fault(TFileOp::MoveEntry, source))
        return false;
    if (KindOf(target) == TKind::Dir)
        return false;
    if (::rename(Native(source).constData(), Native(target).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    return CopyEntry(source, target) && RemoveFile(source);
}

uint32_t AttributesOf(const QString& name, const struct stat& st)
{
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= kFaDirectory;
    else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        attributes |= kFaSysFile;
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        attributes |= kFaReadOnly;
    if (name.startsWith(u'.'))
        attributes |= kFaHidden;
    return attributes;
}

// The walk a move and a copy of a folder tree share: the target folder made when missing (at the
// top with its parent folders when `makeParents`), then every entry handed to `transferEntry`, a
// subfolder walked the same way; after the first failure nothing more is done. At the top the
// source or target may be a link to a folder; below it a link is an entry like a file.
bool TransferTree(const QString& source, const QString& target, bool top, bool makeParents,
                  bool (*transferEntry)(const QString& from, const QString& to))
{
    if (KindOf(source) != TKind::Dir && !(top && QFileInfo(source).isDir()))
        return false;
    const TKind targetKind = KindOf(target);
    if (targetKind == TKind::None) {
        if (top && makeParents) {
            const QString parent = QFileInfo(target).absolutePath();
            if (!QFileInfo(parent).isDir() && (Fault(TFileOp::CreateFolder, parent) || !QDir().mkpath(parent)))
                return false;
        }
        if (!MakeDir(target))
            return false;
    } else if (targetKind != TKind::Dir && !(top && QFileInfo(target).isDir())) {
        return false;
    }
    bool result = true;
    for (const QString& name : ListNames(source)) {
        if (!result)
            break;
        const QString from = JoinPath(source, name);
        const QString to = JoinPath(target, name);
        if (KindOf(from) == TKind::Dir)
            result = TransferTree(from, to, false, makeParents, transferEntry);
        else
            result = transferEntry(from, to);
    }
    return result;
}

bool DeleteTree(const QString& folder, bool recurse, bool removeFolder)
{
    bool result = true;
    for (const QString& name : ListNames(folder)) {
        const QString path = JoinPath(folder, name);
        if (KindOf(path) == TKind::Dir) {
            if (recurse && result)
                result = DeleteTree(path, true, false) && RemoveDir(path);
        } else if (result) {
            ClearReadOnly(path);
            result = RemoveFile(path);
        }
    }
    if (removeFolder && result)
        result = RemoveDir(folder);
    return result;
}

// The machine-wide part of the registry: system-scope settings named after the program, the key
// path as the group.
QString ReadMachineValue(const QString& key, const QString& valueName)
{
    QSettings settings(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("photoorder"));
    QString group = BackslashToSlash(key);
    while (group.startsWith(u'/'))
        group.remove(0, 1);
    settings.beginGroup(group);
    return settings.value(valueName).toString();
}

QMutex g_handlerLock;
TFileAvailableHandler g_fileAvailableHandler;

// Creates `path` as a new empty file; false when it exists (or cannot be made).
bool CreateExclusive(const QString& path, int* error)
{
    if (Fault(TFileOp::CreateFile, path)) {
        *error = EACCES;
        return false;
    }
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

void SetFileOpFaultHook(TFileOpFaultHook hook)
{
    QMutexLocker guard(&g_hookLock);
    g_faultHook = std::move(hook);
}

// Path parts --------------------------------------------------------------------------------

QString SlashToBackslash(const QString& text)
{
    QString s = text;
    return s.replace(u'/', u'\\');
}

QString BackslashToSlash(const QString& text)
{
    QString s = text;
    return s.replace(u'\\', u'/');
}

QString IncludeTrailingSlash(const QString& path)
{
    QString s = BackslashToSlash(path);
    // No folder stays no folder: a "/" here would turn a name joined to it into one under the
    // file-system root.
    if (!s.isEmpty() && !s.endsWith(u'/'))
        s += u'/';
    return s;
}

QString ExcludeTrailingSlash(const QString& path)
{
    QString s = BackslashToSlash(path);
    if (s.size() > 1 && s.endsWith(u'/'))
        s.chop(1);
    return s;
}

QString ExtractFileBaseName(const QString& path)
{
    const QString s = BackslashToSlash(path);
    const QString name = s.mid(s.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString ExtractFileExtNoDot(const QString& name)
{
    const QString s = BackslashToSlash(name);
    const QString file = s.mid(s.lastIndexOf(u'/') + 1);
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot < 0 ? QString() : file.mid(dot + 1);
}

QString ExtractParentFolder(const QString& path)
{
    QString s = BackslashToSlash(path);
    if (s.size() < 2 || s == QStringLiteral("/"))
        return s;
    if (s.endsWith(u'/'))
        s.chop(1);
    return s.left(s.lastIndexOf(u'/') + 1);
}

QString ExtractLastFolderName(const QString& path)
{
    QString s = BackslashToSlash(path);
    if (s.endsWith(u'/'))
        s.chop(1);
    return s.mid(s.lastIndexOf(u'/') + 1);
}

bool SameFolderPath(const QString& a, const QString& b)
{
    return IncludeTrailingSlash(a) == IncludeTrailingSlash(b);
}

bool SameTextW(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString CleanFileName(const QString& name)
{
    static const QString kBad = QStringLiteral("/\\:*?<>\"|");
    QString s = name;
    for (QChar& c : s) {
        if (c.unicode() <= 31 || kBad.contains(c))
            c = u'_';
    }
    return s;
}

bool IsAbsolutePath(const QString& path)
{
    const QString s = path.trimmed();
    if (s.isEmpty())
        return false;
    if (s[0] == u'/' || s[0] == u'\\')
        return true;
    return s.size() > 2 && s[1] == u':' && (s[2] == u'/' || s[2] == u'\\');
}

void ExpandToFullPath(QString& path)
{
    if (IsAbsolutePath(path))
        return;
    const QString current = QDir::currentPath();
    if (current.isEmpty())
        throw std::runtime_error("FRP.CPCNBD");
    path = IncludeTrailingSlash(current) + path;
}

QString MakeRelativeFolderPath(const QString& base, const QString& destination)
{
    const QString b = IncludeTrailingSlash(base);
    const QString d = BackslashToSlash(destination);
    const QStorageInfo baseVolume(b);
    const QStorageInfo destVolume(d);
    if (baseVolume.isValid() && destVolume.isValid() && baseVolume.rootPath() != destVolume.rootPath())
        return d;
    QString relative = QDir(b).relativeFilePath(d);
    if (d.endsWith(u'/') && !relative.isEmpty() && !relative.endsWith(u'/'))
        relative += u'/';
    return relative;
}

bool IsDotName(const QString& name)
{
    if (name.size() > 2)
        return false;
    for (QChar c : name) {
        if (c != u'.')
            return false;
    }
    return true;
}

// Special folders -----------------------------------------------------------------------------

QString GetSpecialFolderPath(int csidl)
{
    QStandardPaths::StandardLocation location;
    switch (csidl) {
    case kCSIDL_DESKTOP:
    case kCSIDL_DESKTOPDIRECTORY: location = QStandardPaths::DesktopLocation; break;
    case kCSIDL_PERSONAL: location = QStandardPaths::DocumentsLocation; break;
    case kCSIDL_MYMUSIC: location = QStandardPaths::MusicLocation; break;
    case kCSIDL_MYVIDEO: location = QStandardPaths::MoviesLocation; break;
    case kCSIDL_APPDATA:
    case kCSIDL_LOCAL_APPDATA: location = QStandardPaths::GenericDataLocation; break;
    case kCSIDL_MYPICTURES: location = QStandardPaths::PicturesLocation; break;
    case kCSIDL_PROFILE: location = QStandardPaths::HomeLocation; break;
    case kCSIDL_COMMON_APPDATA: {
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        return all.size() > 1 ? IncludeTrailingSlash(all.last()) : QString();
    }
    default: return {};
    }
    const QString path = QStandardPaths::writableLocation(location);
    return IncludeTrailingSlash(path);
}

QString GetAppDataSubFolder(const QString& name, bool create)
{
    const QString folder = GetSpecialFolderPath(kCSIDL_LOCAL_APPDATA) + CleanFileName(name.trimmed());
    if (create && !QFileInfo(folder).isDir()) {
        QDir().mkpath(QFileInfo(folder).absolutePath()); // the data location itself may be new
        MakeDir(folder);
    }
    return IncludeTrailingSlash(folder);
}

QString GetPicturesFolder()
{
    for (int csidl : {int(kCSIDL_MYPICTURES), int(kCSIDL_PERSONAL)}) {
        const QString folder = GetSpecialFolderPath(csidl);
        if (folder.isEmpty())
            continue;
        if (QFileInfo(folder).isDir() || (csidl == kCSIDL_MYPICTURES && QDir().mkpath(folder)))
            return folder;
    }
    return IncludeTrailingSlash(QDir::homePath());
}

QString GetDataFolder(const QString& registryKey, const QString& subFolder)
{
    if (IsDebugMode() || registryKey.isEmpty())
        return GetExeFolder() + subFolder + u'/';
    return BackslashToSlash(ReadMachineValue(registryKey, QStringLiteral("DataFolder")));
}

// Files and names ----------------------------------------------------------------------------

int64_t GetDiskFreeBytes(const QString& path)
{
    const QStorageInfo volume(BackslashToSlash(path));
    if (!volume.isValid() || !volume.isReady())
        return -1;
    return volume.bytesAvailable();
}

int64_t GetFileSize64(const QString& name)
{
    const QString path = BackslashToSlash(name);
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    if (last.contains(u'*') || last.contains(u'?')) {
        const QString folder = path.left(path.size() - last.size());
        for (const QString& entry : ListNames(folder.isEmpty() ? QStringLiteral(".") : folder)) {
            if (MatchesFileMask(entry, last))
                return QFileInfo(folder + entry).size();
        }
        return -1;
    }
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
}

int64_t RoundUpTo512KB(int64_t size)
{
    constexpr int64_t kBlock = 524288;
    return (size / kBlock + 1) * kBlock;
}

QString GetShortPathW(const QString& path) { return path; }

bool IsFolderWriteProtected(const QString& folder)
{
    const QString base = IncludeTrailingSlash(folder);
    for (int n = -1; n < 1000; ++n) {
        const QString probe = base + (n < 0 ? QStringLiteral("t0e0s0t0.txt") : QStringLiteral("t0e0s0t0%1.txt").arg(n));
        int error = 0;
        if (CreateExclusive(probe, &error)) {
            ::unlink(Native(probe).constData());
            return false;
        }
        if (error != EEXIST)
            return true;
    }
    return true;
}

QByteArray LoadFileToMemoryStream(const QString& name)
{
    QFile file(BackslashToSlash(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString("Cannot open file \"" + name + "\". " + file.errorString()).toStdString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QString("Cannot read file \"" + name + "\". " + file.errorString()).toStdString());
    return data;
}

void SetFileAvailableHandler(TFileAvailableHandler handler)
{
    if (!handler)
        return;
    QMutexLocker guard(&g_handlerLock);
    g_fileAvailableHandler = std::move(handler);
}

int EnsureFileAvailable(const QString& name)
{
    const QString path = BackslashToSlash(name);
    for (;;) {
        if (QFileInfo::exists(path))
            return 0;
        TFileAvailableHandler handler;
        {
            QMutexLocker guard(&g_handlerLock);
            handler = g_fileAvailableHandler;
        }
        if (!handler)
            return 2;
        int answer = 4;
        handler(path, answer);
        if (answer != 4)
            return 2;
    }
}

uint32_t HashFileNameTail(const QString& name)
{
    const qsizetype length = name.size();
    if (length == 0)
        return 0;
    const qsizetype start = length >= 13 ? length - 12 : 1;
    const qsizetype end = length >= 5 ? length - 4 : 1;
    if (end < start)
        return 0;
    uint32_t result = 0;
    for (qsizetype i = start; i <= end; ++i) {
        const char16_t c = name[i - 1].unicode();
        const uint32_t value = static_cast<uint32_t>((c & 0xFF) ^ (c >> 8)) << (8 * (i % 4));
        result ^= value;
    }
    return result;
}

int GetDropFileOperation(const QString& source, const QString& target)
{
    return GetDropFileOperation(source, target, QGuiApplication::queryKeyboardModifiers());
}

int GetDropFileOperation(const QString& source, const QString& target, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return kFO_COPY;
    if (modifiers & Qt::ShiftModifier)
        return kFO_MOVE;
    if (target.isEmpty())
        return kFO_COPY;
    const QStorageInfo a(BackslashToSlash(source));
    const QStorageInfo b(BackslashToSlash(target));
    return (a.isValid() && b.isValid() && a.rootPath() == b.rootPath()) ? kFO_MOVE : kFO_COPY;
}

// Temporary and unique names -----------------------------------------------------------------

QString ReplaceStarWithGuid(const QString& text)
{
    const qsizetype star = text.indexOf(u'*');
    if (star < 0)
        return text;
    QString s = text;
    return s.replace(star, 1, QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
}

QString MakeTempFileName(const QString& pattern)
{
    return GetTempFolder() + ReplaceStarWithGuid(pattern);
}

QString MakeUniqueFileName(const QString& folder, const QString& pattern)
{
    const QString base = IncludeTrailingSlash(folder);
    QString p = BackslashToSlash(pattern);
    QString first = p;
    if (first.contains(u'*'))
        first.remove(first.indexOf(u'*'), 1);
    QString candidate = base + first;
    int error = 0;
    if (CreateExclusive(candidate, &error) || error != EEXIST)
        return candidate;
    if (!p.contains(u'*')) {
        const QString ext = ExtractFileExtNoDot(p);
        p = ext.isEmpty() ? QString(p + u'*') : QString(p.left(p.size() - ext.size() - 1) + u'*' + u'.' + ext);
    }
    const qsizetype star = p.indexOf(u'*');
    for (int n = 0; n < INT_MAX; ++n) {
        candidate = base + QString(p).replace(star, 1, QString::number(n));
        if (CreateExclusive(candidate, &error) || error != EEXIST)
            return candidate;
    }
    return candidate;
}

QString MakeUniqueTempFileName(const QString& pattern)
{
    return MakeUniqueFileName(GetTempFolder(), pattern);
}

// Attributes ----------------------------------------------------------------------------------

uint32_t GetFileAttributesWide(const QString& path)
{
    const QString p = NormFolder(path);
    struct stat st {};
    if (KindOf(p, &st) == TKind::None)
        return kInvalidFileAttributes;
    return AttributesOf(ExtractLastFolderName(p), st);
}

bool SetFileAttributesWide(const QString& path, uint32_t attributes)
{
    const QString p = NormFolder(path);
    struct stat st {};
    const TKind kind = KindOf(p, &st);
    if (kind != TKind::File && kind != TKind::Dir)
        return false;
    mode_t mode = st.st_mode & 07777;
    if (attributes & kFaReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return mode == (st.st_mode & 07777) || ::chmod(Native(p).constData(), mode) == 0;
}

bool MatchesSearchAttributes(uint32_t entryAttributes, uint32_t searchAttributes)
{
    const uint32_t excluded = ~searchAttributes & (kFaHidden | kFaSysFile | kFaVolumeID | kFaDirectory);
    return (entryAttributes & excluded) == 0;
}

bool MatchesFileMask(const QString& name, const QString& mask)
{
    if (mask == QStringLiteral("*.*") || mask == QStringLiteral("*"))
        return true;
    // Iterative glob match with backtracking on the last '*'.
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// Folder trees --------------------------------------------------------------------------------

bool DeleteFolderTree(const QString& folder, bool recurse, bool removeFolder)
{
    const QString f = NormFolder(folder);
    switch (KindOf(f)) {
    case TKind::Dir: return DeleteTree(f, recurse, removeFolder);
    case TKind::Link: return removeFolder && RemoveFile(f); // the link goes, never its target
    default: return false;
    }
}

bool DeleteMatchingEntries(const QString& folder, const QString& mask, uint32_t attributes)
{
    const QString f = NormFolder(folder);
    if (KindOf(f) != TKind::Dir)
        return false;
    bool matched = false;
    for (const QString& name : ListNames(f)) {
        const QString path = JoinPath(f, name);
        struct stat st {};
        const TKind kind = KindOf(path, &st);
        if (!MatchesFileMask(name, mask) || !MatchesSearchAttributes(AttributesOf(name, st), attributes))
            continue;
        matched = true;
        if (kind == TKind::Dir) {
            DeleteFolderTree(path, true, true);
        } else {
            ClearReadOnly(path);
            RemoveFile(path);
        }
    }
    return matched;
}

void DeleteFolderFilesFiltered(const QString& folder, uint32_t allowedAttributes, uint32_t protectedAttributes)
{
    const QString f = NormFolder(folder);
    if (KindOf(f) != TKind::Dir)
        return;
    for (const QString& name : ListNames(f)) {
        const QString path = JoinPath(f, name);
        struct stat st {};
        KindOf(path, &st);
        const uint32_t attributes = AttributesOf(name, st);
        if (!MatchesSearchAttributes(attributes, kFaReadOnly))
            continue;
        if ((attributes & protectedAttributes) != 0 && (attributes & allowedAttributes) == 0)
            continue;
        RemoveFile(path);
    }
}

void ChangeFilesAttributes(const QString& folder, uint32_t clearMask, uint32_t setMask)
{
    const QString f = NormFolder(folder);
    if (KindOf(f) != TKind::Dir)
        return;
    for (const QString& name : ListNames(f)) {
        const QString path = JoinPath(f, name);
        struct stat st {};
        if (KindOf(path, &st) != TKind::File)
            continue;
        const uint32_t attributes = AttributesOf(name, st);
        if (!MatchesSearchAttributes(attributes, kFaReadOnly))
            continue;
        SetFileAttributesWide(path, (attributes & ~clearMask) | setMask);
    }
}

bool MoveFolderTree(const QString& source, const QString& target)
{
    const QString s = NormFolder(source);
    if (!QFileInfo(s).isDir())
        return false;
    // The source folder named by the caller may be a link to a folder; its entries are not.
    return TransferTree(QFileInfo(s).isSymLink() ? QFileInfo(s).canonicalFilePath() : s, NormFolder(target), true, false,
                        MoveEntry);
}

bool CopyFolderTree(const QString& source, const QString& target)
{
    return TransferTree(NormFolder(source), NormFolder(target), true, true, CopyEntry);
}

bool CopyFileReplacing(const QString& source, const QString& target)
{
    return CopyEntry(BackslashToSlash(source), BackslashToSlash(target));
}

bool MoveFileReplacing(const QString& source, const QString& target)
{
    return MoveEntry(BackslashToSlash(source), BackslashToSlash(target));
}

int CountMatchingFiles(const QString& folder, const QString& mask, bool recurse)
{
    const QString f = NormFolder(folder);
    int count = 0;
    for (const QString& name : ListNames(f)) {
        if (MatchesFileMask(name, mask))
            ++count;
        const QString path = JoinPath(f, name);
        if (recurse && KindOf(path) == TKind::Dir)
            count += CountMatchingFiles(path, mask, true);
    }
    return count;
}

namespace {

struct TSearchWalk {
    QStringList& List;
    QString Root;
    const TSearchCallback& Callback;
    const QStringList& Extensions;
    int MaxDepth;
    bool ReportRootFirst;
    bool FoldersMode;
    bool ReportOtherKind;

    void Walk(const QString& folder, int depth)
    {
        if (depth > MaxDepth)
            return;
        if (ReportRootFirst) {
            ReportRootFirst = false;
            Callback(List, Root, folder, TSearchEntry{}, Extensions);
        }
        if (KindOf(folder) != TKind::Dir)
            return;
        for (const QString& name : ListNames(folder)) {
            if (IsDotName(name))
                continue;
            const QString path = JoinPath(folder, name);
            struct stat st {};
            const TKind kind = KindOf(path, &st);
            const QFileInfo info(path); // a link reports as what it points at
            const bool isFolder = kind == TKind::Dir || (kind == TKind::Link && info.isDir());
            if (isFolder ? !(FoldersMode || ReportOtherKind) : !(!FoldersMode || ReportOtherKind))
                continue;
            TSearchEntry entry;
            entry.Name = name;
            entry.Attributes = AttributesOf(name, st) | (isFolder ? uint32_t(kFaDirectory) : 0u);
            entry.Size = isFolder ? 0 : info.size();
            entry.LastWriteTime = info.lastModified();
            Callback(List, Root, folder, entry, Extensions);
            if (kind == TKind::Dir)
                Walk(path, depth + 1);
        }
    }
};

} // namespace

void SearchFolderFiles(QStringList& list, const QString& root, const TSearchCallback& callback,
                       const QStringList& extensions, int maxDepth, bool reportRootFirst, bool foldersMode,
                       bool reportOtherKind)
{
    if (!callback)
        return;
    TSearchWalk walk{list, NormFolder(root), callback, extensions, maxDepth, reportRootFirst, foldersMode,
                     reportOtherKind};
    walk.Walk(walk.Root, 0);
}

void CollectFilesByExtension(QStringList& list, const QString&, const QString& folder, const TSearchEntry& entry,
                             const QStringList& extensions)
{
    if (entry.IsEmpty() || entry.IsDirectory())
        return;
    const QString ext = ExtractFileExtNoDot(entry.Name);
    for (const QString& e : extensions) {
        if (SameTextW(e, ext)) {
            list.append(JoinPath(folder, entry.Name));
            return;
        }
    }
}

void CollectFolderMasks(QStringList& list, const QString&, const QString& folder, const TSearchEntry& entry,
                        const QStringList& extensions)
{
    QString base = IncludeTrailingSlash(folder);
    if (!entry.IsEmpty())
        base += entry.Name + u'/';
    for (const QString& e : extensions)
        list.append(base + QStringLiteral("*.") + e);
}

} // namespace woc
