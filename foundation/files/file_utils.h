#pragma once
// File and folder helpers: path parts, special folders, unique and temporary names, folder
// trees (delete, move, copy, count, walk) and file attributes.
//
// Paths use '/' inside the program. The textual helpers also accept '\' as a separator,
// because stored files name paths with backslashes; their results use '/'. File identity is
// case-sensitive, as the file system is; only name masks ("*.JPG") match ignoring case.
//
// The tree operations never follow symbolic links: a link is removed, moved or copied as the
// link itself, so a link inside a folder never lets an operation reach outside it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <functional>

namespace woc {

// Path parts -------------------------------------------------------------------------------

QString SlashToBackslash(const QString& text);
QString BackslashToSlash(const QString& text);
// The path with '\' read as '/' and one '/' at the end; an empty path stays empty (it is
// no folder, and "/" would be the file-system root).
QString IncludeTrailingSlash(const QString& path);
QString ExcludeTrailingSlash(const QString& path);

// File name without folder and extension.
QString ExtractFileBaseName(const QString& path);
// Extension of the file name without its dot; empty when there is none.
QString ExtractFileExtNoDot(const QString& name);
// The parent folder with its trailing '/'; the root ("/") and texts shorter than 2 characters
// stay as they are.
QString ExtractParentFolder(const QString& path);
// One trailing separator removed, then the text after the last separator.
QString ExtractLastFolderName(const QString& path);

// The same folder: equal (case-sensitive, as file names are) once both end in '/'.
bool SameFolderPath(const QString& a, const QString& b);
// Equal ignoring case.
bool SameTextW(const QString& a, const QString& b);

// Every '/', '\', ':', '*', '?', '<', '>', '"', '|' and character up to 31 becomes '_'.
QString CleanFileName(const QString& name);
// Starts with a separator, or is a drive form ("C:\..."), once trimmed.
bool IsAbsolutePath(const QString& path);
// A relative path gets the current folder in front; raises std::runtime_error("FRP.CPCNBD")
// when the current folder cannot be read.
void ExpandToFullPath(QString& path);
// The destination relative to the base folder (with or without its trailing separator: the
// base is always a folder); the destination unchanged when it lies on another volume.
QString MakeRelativeFolderPath(const QString& base, const QString& destination);
// At most two characters, all of them '.' (the empty name too).
bool IsDotName(const QString& name);

// Special folders and files ----------------------------------------------------------------

// Folder ids of the shell kept as the program's names for its special folders.
enum : int {
    kCSIDL_DESKTOP = 0x0000,
    kCSIDL_PERSONAL = 0x0005,        // documents
    kCSIDL_MYMUSIC = 0x000d,
    kCSIDL_MYVIDEO = 0x000e,
    kCSIDL_DESKTOPDIRECTORY = 0x0010,
    kCSIDL_DRIVES = 0x0011,          // the computer (virtual: no path)
    kCSIDL_APPDATA = 0x001a,
    kCSIDL_LOCAL_APPDATA = 0x001c,
    kCSIDL_COMMON_APPDATA = 0x0023,
    kCSIDL_MYPICTURES = 0x0027,
    kCSIDL_PROFILE = 0x0028,
};
// The folder's path with a trailing '/'; empty for an unknown or virtual folder.
QString GetSpecialFolderPath(int csidl);
// The user's local application-data folder + CleanFileName(trimmed name) + '/'; with `create`
// the folder is made (one level) when missing.
QString GetAppDataSubFolder(const QString& name, bool create);
// The user's pictures folder (made when missing), else the documents folder, else the home
// folder; never raises.
QString GetPicturesFolder();
// In debug mode or with an empty key: program folder + subFolder + '/'. Otherwise the
// machine-wide value "DataFolder" of the key (system-scope settings); empty when absent.
QString GetDataFolder(const QString& registryKey, const QString& subFolder);

// Free bytes for the user on the volume of the path; -1 when there is none.
int64_t GetDiskFreeBytes(const QString& path);
// Size of the first entry matching the name (wildcards allowed in its last part); -1 when none.
int64_t GetFileSize64(const QString& name);
// (size div 512 KiB + 1) x 512 KiB, also for an exact multiple.
int64_t RoundUpTo512KB(int64_t size);
// There are no short names here: the path itself.
QString GetShortPathW(const QString& path);
// Probes the folder by creating (exclusively) and removing a fresh file; an existing file is
// never touched. True when no file could be made.
bool IsFolderWriteProtected(const QString& folder);
// The whole file; raises std::runtime_error when it cannot be read.
QByteArray LoadFileToMemoryStream(const QString& name);

// The application's file-missing prompt: gets the name and an answer that starts at 4
// (retry); leaving 4 retries, anything else gives up.
using TFileAvailableHandler = std::function<void(const QString& fileName, int& answer)>;
// An empty handler is ignored (the stored one stays).
void SetFileAvailableHandler(TFileAvailableHandler handler);
// 0 when the file exists (after any retries), 2 otherwise.
int EnsureFileAvailable(const QString& name);

// A 32-bit key of the tail of the name (cache key of the bitmap caches).
uint32_t HashFileNameTail(const QString& name);

enum : int { kFO_MOVE = 1, kFO_COPY = 2, kFO_DELETE = 3, kFO_RENAME = 4 };
// kFO_COPY with Ctrl held; else kFO_MOVE with Shift held; else, with a target, kFO_MOVE when
// source and target are on the same volume and kFO_COPY otherwise; without a target kFO_COPY.
int GetDropFileOperation(const QString& source, const QString& target);
int GetDropFileOperation(const QString& source, const QString& target, Qt::KeyboardModifiers modifiers);

// Temporary and unique names ---------------------------------------------------------------

// The first '*' replaced by a new GUID in braces.
QString ReplaceStarWithGuid(const QString& text);
// Temporary folder + the pattern with its '*' replaced by a new GUID (not created).
QString MakeTempFileName(const QString& pattern);
// The first free name for the pattern in the folder: the '*' removed, then replaced by 0, 1,
// 2, ... (a pattern without '*' gets it before its extension). The name is taken by creating
// it as an empty file (exclusively, so no other process can take it meanwhile); write over it.
// A folder that takes no files gives its first candidate back, untaken.
QString MakeUniqueFileName(const QString& folder, const QString& pattern);
// The same in the program's private temporary folder.
QString MakeUniqueTempFileName(const QString& pattern);

// File attributes --------------------------------------------------------------------------

// The program's attribute bits, read from the file system: read-only = no write permission
// for the owner; hidden = a name starting with '.'; system = neither file, folder nor link.
enum : uint32_t {
    kFaReadOnly = 0x01,
    kFaHidden = 0x02,
    kFaSysFile = 0x04,
    kFaVolumeID = 0x08,
    kFaDirectory = 0x10,
    kFaArchive = 0x20,
    kFaAnyFile = 0x3F,
};
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
// Attributes of the entry itself (a link is never followed; it counts as a file).
uint32_t GetFileAttributesWide(const QString& path);
// Applies the read-only bit to a plain file or folder (hidden follows the name and cannot be
// set); false for a link or a missing entry.
bool SetFileAttributesWide(const QString& path, uint32_t attributes);
// Whether an entry with these attributes is found by a search with `searchAttributes`:
// hidden, system and folder entries only when asked for.
bool MatchesSearchAttributes(uint32_t entryAttributes, uint32_t searchAttributes);
// Name mask with '*' and '?', ignoring case; "*.*" and "*" match every name.
bool MatchesFileMask(const QString& name, const QString& mask);

// Folder trees -----------------------------------------------------------------------------

// Deletes the files of the folder (read-only cleared first), with `recurse` its subfolders,
// with `removeFolder` the folder itself. After the first failure nothing more is deleted.
// False for a missing folder or any failure. A link is removed, never followed.
bool DeleteFolderTree(const QString& folder, bool recurse, bool removeFolder);
// Deletes every entry matching the mask and attributes (a folder as a whole tree); true when
// any entry matched.
bool DeleteMatchingEntries(const QString& folder, const QString& mask, uint32_t attributes);
// Deletes every plain or read-only file of the folder unless it has a protected bit and none
// of the allowed bits.
void DeleteFolderFilesFiltered(const QString& folder, uint32_t allowedAttributes, uint32_t protectedAttributes);
// For every plain or read-only file: attributes = (old and not clear) or set.
void ChangeFilesAttributes(const QString& folder, uint32_t clearMask, uint32_t setMask);
// Moves the content of source into target (made when missing, one level), replacing files;
// across volumes by copying. The source folders stay. Stops after the first failure; false
// for a missing source or any failure.
bool MoveFolderTree(const QString& source, const QString& target);
// Copies the content of source into target (made when missing), replacing files; the source
// stays as it is. Stops after the first failure; false for a missing source or any failure.
bool CopyFolderTree(const QString& source, const QString& target);
// Copies a file (or a link, as a link) over `target` through a fresh file beside it, keeping
// its permissions and times; false when the target is a folder or anything fails.
bool CopyFileReplacing(const QString& source, const QString& target);
// Renames a file or link over `target` (never over a folder); across volumes by copying.
bool MoveFileReplacing(const QString& source, const QString& target);

// Entries of the folder matching the mask (any attributes), with `recurse` plus those of every
// subfolder (links are not followed).
int CountMatchingFiles(const QString& folder, const QString& mask, bool recurse);

// One entry found by SearchFolderFiles; zeroed for the root folder reported first.
struct TSearchEntry {
    QString Name;
    uint32_t Attributes = 0;
    int64_t Size = 0;
    QDateTime LastWriteTime;
    bool IsEmpty() const { return Name.isEmpty(); }
    bool IsDirectory() const { return (Attributes & kFaDirectory) != 0; }
};
// list, root folder, folder being listed (without trailing '/'), the entry, the extensions.
using TSearchCallback = std::function<void(QStringList& list, const QString& root, const QString& folder,
                                           const TSearchEntry& entry, const QStringList& extensions)>;
// Walks the tree under root depth-first (entries in name order, dot names never reported),
// down to maxDepth levels below the root (0 = the root's own entries). With reportRootFirst
// the root is reported once first with an empty entry. Folders are reported in foldersMode or
// with reportOtherKind; files when not in foldersMode or with reportOtherKind. Every reported
// folder is walked in turn; links to folders are reported but not entered.
void SearchFolderFiles(QStringList& list, const QString& root, const TSearchCallback& callback,
                       const QStringList& extensions, int maxDepth, bool reportRootFirst, bool foldersMode,
                       bool reportOtherKind);
// Ready callbacks: every file whose extension equals one of the extensions (ignoring case),
// as folder/name; and, for each extension, the mask folder/[entry/]*.ext.
void CollectFilesByExtension(QStringList& list, const QString& root, const QString& folder,
                             const TSearchEntry& entry, const QStringList& extensions);
void CollectFolderMasks(QStringList& list, const QString& root, const QString& folder, const TSearchEntry& entry,
                        const QStringList& extensions);

// Test seam: a hook that makes chosen file operations fail, since permission bits cannot make
// them fail for root. Returns true to fail the operation on that path.
enum class TFileOp { DeleteFile, RemoveFolder, CreateFolder, CreateFile, MoveEntry, CopyEntry };
using TFileOpFaultHook = std::function<bool(TFileOp op, const QString& path)>;
void SetFileOpFaultHook(TFileOpFaultHook hook);

} // namespace woc
