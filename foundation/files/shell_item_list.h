#pragma once
// Shell item-ID lists and the small shell namespace the folder views work with.
//
// An item-ID list is a run of items, each a 16-bit little-endian total size (the field
// included) followed by the item's name in UTF-8, ended by a 16-bit zero. A list is held in a
// QByteArray; a null QByteArray is "no list", a list of just the terminator is the desktop.
//
// The namespace: the desktop (the empty list) holds the computer ("::computer") and the home
// folder; the computer holds one item per mounted volume (its mount point) and the home
// folder. A file-system item is named by its path segment; an item whose name starts with '/'
// stands for that absolute path. So "/home/u/a.jpg" on the root volume is the list
// ["::computer", "/", "home", "u", "a.jpg"].

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace woc {

using TItemIDList = QByteArray;
using TItemIDListArray = std::vector<TItemIDList>;

// Parsing name of the computer item.
extern const char* const kComputerParsingName; // "::computer"
// The computer's other parsing name, read as the computer wherever that is.
extern const char* const kComputerClassParsingName; // "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"

// One virtual folder a later layer adds below the computer (the browser's Scanners and Cameras
// folder): its item name (a parsing name starting with "::"), its display name, and its items as
// (name, display name) pairs, asked for each time the folder is read. The items hold nothing.
struct TShellNamespaceExtension {
    QString ParsingName;
    QString DisplayName;
    std::function<std::vector<std::pair<QString, QString>>()> Items;
};
// Installs the extension (an empty ParsingName removes it). Main thread, before any folder view.
void SetShellNamespaceExtension(TShellNamespaceExtension extension);

// Display-name flags.
enum : uint32_t {
    kSHGDN_NORMAL = 0x0000,
    kSHGDN_INFOLDER = 0x0001,
    kSHGDN_FOREDITING = 0x1000,
    kSHGDN_FORADDRESSBAR = 0x4000,
    kSHGDN_FORPARSING = 0x8000,
};
// Enumeration flags.
enum : uint32_t {
    kSHCONTF_FOLDERS = 0x0020,
    kSHCONTF_NONFOLDERS = 0x0040,
    kSHCONTF_INCLUDEHIDDEN = 0x0080,
};

// List arithmetic ---------------------------------------------------------------------------

// A zero-filled block of `size` bytes.
TItemIDList AllocItemIDList(int size);
// The item after `item` (its address + its size field); nullptr for nullptr.
const char* NextItemID(const char* item);
// Cuts the last item off in place (its size field becomes 0); nothing for no list.
void RemoveLastItemID(TItemIDList& list);
int GetItemIDCount(const TItemIDList& list);
// Total size including the terminator; 0 for no list.
int GetItemIDListSize(const TItemIDList& list);
TItemIDList DuplicateItemIDList(const TItemIDList& list);
// A copy without the last item.
TItemIDList GetParentItemIDList(const TItemIDList& list);
// The parent's items followed by the child's (a missing parent counts as empty).
TItemIDList JoinItemIDLists(const TItemIDList& parent, const TItemIDList& child);
// The last item alone, as a one-item list.
TItemIDList CopyLastItemID(const TItemIDList& list);
// Copies of the list's ancestors and the list itself, the top-most first, the list last.
TItemIDListArray GetItemIDListChain(const TItemIDList& list);
// Lists are values; freeing makes the variable "no list".
void FreeItemIDList(TItemIDList& list);
void FreeItemIDListChain(TItemIDListArray& chain);
void FreeItemIDListArray(TItemIDListArray& lists);

// A one-item list of the given name, and the names of a list's items.
TItemIDList MakeItemID(const QString& name);
QStringList ItemIDNames(const TItemIDList& list);

// Folders -----------------------------------------------------------------------------------

class TShellContextMenu;
class TShellEnumerator;

// A folder of the namespace: the desktop, the computer, a file-system folder, or the extension's
// virtual folder or one of its items.
class TShellFolder {
public:
    enum class TKind { Desktop, Computer, FileSystem, Virtual };

    TShellFolder(TKind kind, const TItemIDList& absoluteList, const QString& path);

    TKind Kind() const { return m_kind; }
    const TItemIDList& AbsoluteList() const { return m_list; }
    // The folder's path (file-system folders), with no trailing '/' except for "/".
    const QString& Path() const { return m_path; }

    // The folder's items (one-item lists), folders first when both are asked for; nullptr
    // when the folder cannot be read.
    std::unique_ptr<TShellEnumerator> EnumObjects(uint32_t flags) const;
    // A name relative to this folder ("a/b.jpg"), an absolute path, or "::computer" (desktop),
    // parsed into a relative list; no list when nothing of that name exists.
    TItemIDList ParseDisplayName(const QString& name) const;
    // The name of a relative item by the display-name flags.
    QString GetDisplayNameOf(const TItemIDList& relative, uint32_t flags) const;
    // The folder of a relative item; nullptr when it is no folder.
    std::shared_ptr<TShellFolder> BindToObject(const TItemIDList& relative) const;
    // <0, 0, >0 ordering two relative lists by the items they stand for (column 0: the name).
    int CompareIDs(int column, const TItemIDList& a, const TItemIDList& b) const;
    // The context menu of child items; nullptr when an item cannot be resolved.
    std::unique_ptr<TShellContextMenu> GetUIObjectOf(const TItemIDListArray& children) const;

    // The absolute path a relative list of this folder stands for; empty for a virtual item.
    QString ResolvePath(const TItemIDList& relative) const;

private:
    TKind m_kind;
    TItemIDList m_list;
    QString m_path;
};
using TShellFolderRef = std::shared_ptr<TShellFolder>;

class TShellEnumerator {
public:
    explicit TShellEnumerator(TItemIDListArray items) : m_items(std::move(items)) {}
    // The next item; false at the end.
    bool Next(TItemIDList& item);
    void Reset() { m_next = 0; }

private:
    TItemIDListArray m_items;
    size_t m_next = 0;
};

// The desktop folder (never null).
TShellFolderRef GetDesktopShellFolder();
// Absolute list of an existing path ("\" read as "/"); no list when it does not exist.
TItemIDList PathToItemIDList(const QString& path);
// The folder of an absolute list: the desktop for an empty list; nullptr on failure.
TShellFolderRef BindToShellFolder(const TItemIDList& absoluteList);
TShellFolderRef GetShellFolderOfPath(const QString& path);
// The folder holding the path; for a volume's mount point the computer.
TShellFolderRef GetParentShellFolder(const QString& path);
std::unique_ptr<TShellEnumerator> EnumShellFolder(const TItemIDList& absoluteList, uint32_t flags);
std::unique_ptr<TShellEnumerator> GetFolderEnumerator(const QString& path, uint32_t flags);
// The name parsed by the folder of `folderList`; no list on failure.
TItemIDList ParseNameInFolder(const TItemIDList& folderList, const QString& name);
// True when both are given and stand for the same item.
bool IsSameShellItem(const TItemIDList& a, const TItemIDList& b);

// Names -------------------------------------------------------------------------------------

// A name result: a wide text, an offset of an ANSI text inside the item, or an ANSI text.
struct TStrRet {
    enum class TKind { Wide, Offset, Ansi };
    TKind Kind = TKind::Wide;
    QString Wide;
    uint32_t Offset = 0;
    QByteArray Ansi;
};
QString StrRetToWide(const TItemIDList& item, const TStrRet& name);

QString GetItemParsingName(const TShellFolder& folder, const TItemIDList& child);
// Raises std::runtime_error when the folder has no name for the item.
QString GetChildDisplayName(const TShellFolder& folder, const TItemIDList& child, uint32_t flags);
// Empty when the folder has no name for the item.
QString TryGetChildDisplayName(const TShellFolder& folder, const TItemIDList& child, uint32_t flags);
// The item's parsing name as its parent folder gives it; empty when the parent cannot be bound.
QString GetItemIDListDisplayName(const TItemIDList& absoluteList);
QString GetNameOfParsedPath(const TShellFolder& folder, const QString& path, uint32_t flags);
// Appends the folder's non-folder items to `target`: full paths, or names in the folder. With
// "*.*" as the first extension every item; otherwise each item once for every extension
// (without dot, ignoring case) equal to its own. Names are kept as they are (wide).
void ListFolderFiles(const TItemIDList& folderList, QStringList& target, const QStringList& extensions,
                     bool fullParsingNames);

} // namespace woc
