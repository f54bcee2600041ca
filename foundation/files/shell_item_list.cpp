/*
 * Models a desktop folder tree over the file system, addressing each place by a list of names
 * packed into bytes. Paths are parsed into such lists; Walk turns a list back into a location, and
 * naming, binding, comparing and resolving build on it. Below the desktop lie the home folder and
 * the computer, and below the computer the volumes and one optional extension folder. A null list
 * means failure or no item, while an empty one, just a terminator, is the desktop when absolute.
 */
#include "foundation/files/shell_item_list.h"

#include "foundation/files/file_utils.h"
#include "foundation/files/shell_verbs.h"
#include "foundation/text/utf8_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QVector>

#include <stdexcept>

namespace woc {

const char* const kComputerParsingName = "::computer";
const char* const kComputerClassParsingName = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

namespace {

// One registration for the whole process, built empty at first use. Lookups read it at call time,
// so replacing it changes how existing lists resolve.
TShellNamespaceExtension& Extension()
{
    static TShellNamespaceExtension extension;
    return extension;
}

bool IsComputerName(const QString& name)
{
    return name == QLatin1String(kComputerParsingName) ||
           name.compare(QLatin1String(kComputerClassParsingName), Qt::CaseInsensitive) == 0;
}

bool IsExtensionName(const QString& name)
{
    return !Extension().ParsingName.isEmpty() && name.compare(Extension().ParsingName, Qt::CaseInsensitive) == 0;
}

// The extension's item of that name, with its display name; false when there is none.
bool FindExtensionItem(const QString& name, QString* displayName = nullptr)
{
    if (Extension().ParsingName.isEmpty() || !Extension().Items || name.isEmpty())
        return false;
    for (const auto& [item, display] : Extension().Items())
        if (item == name) {
            if (displayName != nullptr)
                *displayName = display;
            return true;
        }
    return false;
}

// List layout -----------------------------------------------------------------------------------

uint16_t ReadSize(const char* at)
{
    // Through plain char, where that is signed, a byte from 0x80 up would be sign-extended: size
    // 200, stored as C8 00, would read as 65480.
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void WriteSize(char* at, uint16_t size)
{
    at[0] = static_cast<char>(size & 0xFF);
    at[1] = static_cast<char>(size >> 8);
}

// Start offsets of the items; a size that is too small or runs past the data ends the list.
QVector<qsizetype> ItemOffsets(const TItemIDList& list)
{
    // An item is a two-byte size, counting itself, then the name; a zero size ends the list. For
    // the names "/" and "usr" the sizes are 3 and 5, so the offsets are 0 and 3 and the terminator
    // sits at 8.
    QVector<qsizetype> offsets;
    qsizetype pos = 0;
    while (pos + 2 <= list.size()) {
        const uint16_t size = ReadSize(list.constData() + pos);
        if (size < 2 || pos + size > list.size())
            break;
        offsets.append(pos);
        pos += size;
    }
    return offsets;
}

// A new list of the items [first, last) of `list`.
TItemIDList Slice(const TItemIDList& list, qsizetype first, qsizetype last)
{
    const QVector<qsizetype> offsets = ItemOffsets(list);
    TItemIDList result;
    for (qsizetype i = first; i < last && i < offsets.size(); ++i)
        result.append(list.constData() + offsets[i], ReadSize(list.constData() + offsets[i]));
    result.append(2, '\0');
    return result;
}

QString ItemName(const TItemIDList& list, qsizetype offset)
{
    const uint16_t size = ReadSize(list.constData() + offset);
    return QFile::decodeName(QByteArray(list.constData() + offset + 2, size - 2));
}

// Locations -------------------------------------------------------------------------------------

struct TLocation {
    bool Valid = false;
    TShellFolder::TKind Kind = TShellFolder::TKind::Desktop;
    QString Path; // file-system items
    QString Item; // an item of the extension's folder (Kind Virtual); empty: the folder itself
};

// Follows the names from a starting location.
TLocation Walk(TLocation at, const QStringList& names)
{
    // Each name moves the location one step, and the first misfit stops the walk with Valid false.
    // From the desktop, "::computer", "/", "usr", "lib" lead to Computer, then to the paths "/",
    // "/usr" and "/usr/lib". The disk is not consulted, so callers that need an existing entry
    // check for themselves.
    for (const QString& name : names) {
        if (!at.Valid)
            break;
        if (IsComputerName(name)) {
            // Valid is worked out from the old Kind, so it has to be set before Kind changes; the
            // same holds in the branches below.
            at.Valid = at.Kind == TShellFolder::TKind::Desktop;
            at.Kind = TShellFolder::TKind::Computer;
        } else if (IsExtensionName(name)) {
            at.Valid = at.Kind == TShellFolder::TKind::Computer;
            at.Kind = TShellFolder::TKind::Virtual;
        } else if (at.Kind == TShellFolder::TKind::Virtual) {
            // One level of items, each a name the extension lists now.
            at.Valid = at.Item.isEmpty() && FindExtensionItem(name);
            at.Item = name;
        } else if (name.startsWith(u'/')) {
            // An absolute path is one step from the desktop or the computer, never from inside a
            // directory, where it would discard the path walked so far.
            at.Valid = at.Kind != TShellFolder::TKind::FileSystem;
            at.Kind = TShellFolder::TKind::FileSystem;
            at.Path = name;
        } else if (at.Kind == TShellFolder::TKind::FileSystem && !name.isEmpty() && !name.contains(u'/') &&
                   name != QLatin1String(".") && name != QLatin1String("..")) {
            // The root already ends in a slash, so "/" and "usr" give "/usr". Names with a slash
            // and the dot names are refused, so an item goes down one level and never up.
            at.Path = at.Path.endsWith(u'/') ? QString(at.Path + name) : QString(at.Path + u'/' + name);
        } else {
            at.Valid = false;
        }
    }
    return at;
}

bool EntryExists(const QString& path)
{
    // exists() follows links and is false for a dangling one; isSymLink() keeps such an entry
    // reachable.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString NormalPath(const QString& path)
{
    // cleanPath drops doubled and trailing slashes and resolves dot segments by text:
    // "/usr//lib/../bin/" becomes "/usr/bin". The prefix tests on paths rely on that form.
    QString p = QDir::cleanPath(BackslashToSlash(path.trimmed()));
    return p;
}

// The mount point of the volume that holds the path ("/" when none fits).
QString VolumeRootOf(const QString& path)
{
    // The result is a textual prefix of an absolute path, which lets VolumeNamesOf cut it off by
    // length. The added slash keeps "/mnt/usb" from claiming "/mnt/usb2/x". A mount point that is
    // no such prefix, as when the path runs through a link, gives "/".
    const QStorageInfo volume(path);
    if (volume.isValid()) {
        const QString root = volume.rootPath();
        if (root == QLatin1String("/") || path == root || path.startsWith(root + u'/'))
            return root;
    }
    return QStringLiteral("/");
}

bool IsVolumeRoot(const QString& path)
{
    const QStorageInfo volume(path);
    return path == QLatin1String("/") || (volume.isValid() && volume.rootPath() == path);
}

QStringList ComputerEntries()
{
    // "/" goes in first whatever the system reports; VolumeNamesOf needs it there for its loop to
    // end.
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        const QByteArray device = volume.device();
        const QByteArray type = volume.fileSystemType();
        const bool real = device.startsWith("/dev/") || type.startsWith("nfs") || type == "cifs" ||
                          type == "smb3" || type.startsWith("fuse.");
        if (real && !roots.contains(root) && !root.startsWith(QLatin1String("/boot")) &&
            !root.startsWith(QLatin1String("/snap")))
            roots.append(root);
    }
    const QString home = QDir::homePath();
    if (!roots.contains(home))
        roots.append(home);
    return roots;
}

TItemIDList ListOfNames(const QStringList& names)
{
    // "usr" becomes 05 00 and its three bytes, then 00 00 ends the list, 7 bytes in all. No names
    // give the two zero bytes alone, which is an empty but not a null list.
    TItemIDList list;
    for (const QString& name : names) {
        const QByteArray bytes = QFile::encodeName(name);
        QByteArray item(2, '\0');
        // The size field has 16 bits and counts itself, so a name is cut at 65533 bytes, in step
        // with the append below.
        WriteSize(item.data(), static_cast<uint16_t>(qMin<qsizetype>(bytes.size() + 2, 0xFFFF)));
        item.append(bytes.left(0xFFFF - 2));
        list.append(item);
    }
    list.append(2, '\0');
    return list;
}

// Names of an existing path relative to the computer: the volume root, then the segments. A
// volume the computer does not list (a memory file system, a card mounted in a folder) is
// reached down the listed volume that holds its mount point, so a tree can open it.
QStringList VolumeNamesOf(const QString& path)
{
    const QStringList listed = ComputerEntries();
    // Each round restarts from the directory above an unlisted mount point, so the root gets
    // shorter until a listed one, at the latest "/", is met. With tmpfs mounted on /run and not
    // listed, "/run/x/y" gives "/", "run", "x", "y".
    QString root = VolumeRootOf(path);
    while (!listed.contains(root))
        root = VolumeRootOf(QFileInfo(root).path());
    QStringList names{root};
    const QString rest = path.mid(root.size());
    for (const QString& segment : rest.split(u'/', Qt::SkipEmptyParts))
        names.append(segment);
    return names;
}

// For "/usr/lib" reached by its last name "lib", no flags give "lib", kSHGDN_FORPARSING gives
// "/usr/lib", and adding kSHGDN_INFOLDER gives "lib" again. The desktop has an empty parsing name,
// which callers cannot tell from an unresolved list.
QString DisplayNameOf(const TLocation& location, const QString& lastName, uint32_t flags)
{
    const bool forParsing = (flags & kSHGDN_FORPARSING) != 0;
    const bool inFolder = (flags & kSHGDN_INFOLDER) != 0;
    switch (location.Kind) {
    case TShellFolder::TKind::Desktop: return forParsing ? QString() : QStringLiteral("Desktop");
    case TShellFolder::TKind::Computer:
        return forParsing ? QString::fromLatin1(kComputerParsingName) : QStringLiteral("Computer");
    case TShellFolder::TKind::Virtual: {
        // Parsing names of the folder and its items run from the computer's class name, so they
        // are never taken for a path.
        const QString folder = QString::fromLatin1(kComputerClassParsingName) + u'\\' + Extension().ParsingName;
        if (location.Item.isEmpty())
            return forParsing ? (inFolder ? Extension().ParsingName : folder) : Extension().DisplayName;
        if (forParsing)
            return inFolder ? location.Item : folder + u'\\' + location.Item;
        QString display;
        FindExtensionItem(location.Item, &display);
        return display.isEmpty() ? location.Item : display;
    }
    case TShellFolder::TKind::FileSystem: break;
    }
    // An item standing for an absolute path (a volume or the home folder) is named by it.
    if (lastName.startsWith(u'/')) {
        if (forParsing)
            return location.Path;
        if (IsVolumeRoot(location.Path)) {
            const QString name = QStorageInfo(location.Path).displayName();
            return name.isEmpty() ? location.Path : name;
        }
        const QString name = QFileInfo(location.Path).fileName();
        return name.isEmpty() ? location.Path : name;
    }
    if (forParsing && !inFolder)
        return location.Path;
    return lastName;
}

} // namespace

// List arithmetic -------------------------------------------------------------------------------

TItemIDList AllocItemIDList(int size)
{
    return TItemIDList(qMax(size, 0), '\0');
}

// The pointer must stand on an item with its two size bytes present. At the terminator the size is
// 0 and the same pointer comes back, so a loop has to test the size to stop.
const char* NextItemID(const char* item)
{
    return item ? item + ReadSize(item) : nullptr;
}

void RemoveLastItemID(TItemIDList& list)
{
    const QVector<qsizetype> offsets = ItemOffsets(list);
    // Writes a terminator over the last item and leaves the buffer length alone: "/" plus "usr"
    // stays 10 bytes but then counts one item and measures 5. data() detaches the byte array, so
    // other copies of the list keep the item.
    if (!offsets.isEmpty())
        WriteSize(list.data() + offsets.last(), 0);
}

int GetItemIDCount(const TItemIDList& list)
{
    return static_cast<int>(ItemOffsets(list).size());
}

int GetItemIDListSize(const TItemIDList& list)
{
    if (list.isNull())
        return 0;
    const QVector<qsizetype> offsets = ItemOffsets(list);
    if (offsets.isEmpty())
        return 2;
    return static_cast<int>(offsets.last() + ReadSize(list.constData() + offsets.last()) + 2);
}

TItemIDList DuplicateItemIDList(const TItemIDList& list)
{
    if (list.isNull())
        return {};
    return Slice(list, 0, GetItemIDCount(list));
}

TItemIDList GetParentItemIDList(const TItemIDList& list)
{
    if (list.isNull())
        return {};
    return Slice(list, 0, qMax(0, GetItemIDCount(list) - 1));
}

TItemIDList JoinItemIDLists(const TItemIDList& parent, const TItemIDList& child)
{
    TItemIDList result = Slice(parent, 0, GetItemIDCount(parent));
    // The parent's terminator has to go, or readers would stop before the child's items; the tail
    // brings its own. A 5-byte "/" list and a 7-byte "usr" list join to 5 - 2 + 7 = 10 bytes.
    result.chop(2);
    const TItemIDList tail = Slice(child, 0, GetItemIDCount(child));
    result.append(tail);
    return result;
}

TItemIDList CopyLastItemID(const TItemIDList& list)
{
    if (list.isNull())
        return {};
    const int count = GetItemIDCount(list);
    return Slice(list, qMax(0, count - 1), count);
}

TItemIDListArray GetItemIDListChain(const TItemIDList& list)
{
    // Runs from the topmost item to the whole list, each entry one item longer; the desktop's
    // empty list is not among them.
    TItemIDListArray chain;
    const int count = GetItemIDCount(list);
    for (int k = 1; k <= count; ++k)
        chain.push_back(Slice(list, 0, k));
    return chain;
}

void FreeItemIDList(TItemIDList& list) { list = TItemIDList(); }

void FreeItemIDListChain(TItemIDListArray& chain) { chain.clear(); }

void FreeItemIDListArray(TItemIDListArray& lists) { lists.clear(); }

TItemIDList MakeItemID(const QString& name) { return ListOfNames({name}); }

QStringList ItemIDNames(const TItemIDList& list)
{
    QStringList names;
    for (qsizetype offset : ItemOffsets(list))
        names.append(ItemName(list, offset));
    return names;
}

// Folders ---------------------------------------------------------------------------------------

TShellFolder::TShellFolder(TKind kind, const TItemIDList& absoluteList, const QString& path)
    : m_kind(kind), m_list(DuplicateItemIDList(absoluteList.isNull() ? ListOfNames({}) : absoluteList)),
      m_path(path)
{
}

namespace {

// Rebuilds the start that Walk needs from a folder. The folder's constructor takes no extension
// item, so for the Virtual kind it is read from the last name of the absolute list, unless that is
// the extension folder itself.
TLocation LocationOf(const TShellFolder& folder)
{
    TLocation at{true, folder.Kind(), folder.Path(), {}};
    if (at.Kind == TShellFolder::TKind::Virtual) {
        const QStringList names = ItemIDNames(folder.AbsoluteList());
        if (!names.isEmpty() && !IsExtensionName(names.last()))
            at.Item = names.last();
    }
    return at;
}

} // namespace

QString TShellFolder::ResolvePath(const TItemIDList& relative) const
{
    const TLocation at = Walk(LocationOf(*this), ItemIDNames(relative));
    return at.Valid && at.Kind == TKind::FileSystem ? at.Path : QString();
}

// The entries are gathered here in full, as one-item lists relative to this folder, so later
// changes on disk do not reach the enumerator. Null comes back only for a directory that is gone;
// elsewhere no matches give an empty enumerator.
std::unique_ptr<TShellEnumerator> TShellFolder::EnumObjects(uint32_t flags) const
{
    const bool folders = flags & kSHCONTF_FOLDERS;
    const bool files = flags & kSHCONTF_NONFOLDERS;
    TItemIDListArray items;
    switch (m_kind) {
    case TKind::Desktop:
        if (folders) {
            items.push_back(ListOfNames({QString::fromLatin1(kComputerParsingName)}));
            items.push_back(ListOfNames({QDir::homePath()}));
        }
        break;
    case TKind::Computer:
        if (folders) {
            for (const QString& root : ComputerEntries())
                items.push_back(ListOfNames({root}));
            if (!Extension().ParsingName.isEmpty())
                items.push_back(ListOfNames({Extension().ParsingName}));
        }
        break;
    case TKind::Virtual:
        // The folder's items show as folders (with nothing inside), so folder trees list them.
        if (folders && Extension().Items && LocationOf(*this).Item.isEmpty()) {
            for (const auto& item : Extension().Items())
                items.push_back(ListOfNames({item.first}));
        }
        break;
    case TKind::FileSystem: {
        QDir dir(m_path);
        if (!dir.exists())
            return nullptr;
        // QDir::System is needed to list dangling links. The isDir tests below follow links, so a
        // link to a directory counts as a folder.
        QDir::Filters filter = QDir::NoDotAndDotDot | QDir::System;
        if (flags & kSHCONTF_INCLUDEHIDDEN)
            filter |= QDir::Hidden;
        if (folders) {
            // The system filter also lets sockets, pipes and devices through: they are no folders.
            for (const QString& name : dir.entryList(filter | QDir::Dirs, QDir::Name)) {
                if (QFileInfo(dir.filePath(name)).isDir())
                    items.push_back(ListOfNames({name}));
            }
        }
        if (files) {
            for (const QString& name : dir.entryList(filter | QDir::Files, QDir::Name)) {
                if (!QFileInfo(dir.filePath(name)).isDir())
                    items.push_back(ListOfNames({name}));
            }
        }
        break;
    }
    }
    return std::make_unique<TShellEnumerator>(std::move(items));
}

// Gives a list relative to this folder, or a null one if the name is empty, not found or outside
// it.
TItemIDList TShellFolder::ParseDisplayName(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    switch (m_kind) {
    case TKind::Desktop:
        if (IsComputerName(trimmed))
            return ListOfNames({trimmed});
        return PathToItemIDList(trimmed);
    case TKind::Virtual:
        if (LocationOf(*this).Item.isEmpty() && FindExtensionItem(trimmed))
            return ListOfNames({trimmed});
        return {};
    case TKind::Computer: {
        if (IsExtensionName(trimmed))
            return ListOfNames({Extension().ParsingName});
        const QString path = NormalPath(trimmed);
        if (!path.startsWith(u'/') || !EntryExists(path))
            return {};
        return ListOfNames(VolumeNamesOf(path));
    }
    case TKind::FileSystem: break;
    }
    QString path = BackslashToSlash(trimmed);
    if (!path.startsWith(u'/'))
        path = m_path + u'/' + path;
    // Cleaning comes before the prefix test so that ".." cannot lead out: "../x" in "/data/a"
    // becomes "/data/x" and is refused. The slash at the end of base also refuses "/data/ab".
    path = NormalPath(path);
    const QString base = m_path.endsWith(u'/') ? m_path : m_path + u'/';
    if (!path.startsWith(base) || !EntryExists(path))
        return {};
    return ListOfNames(path.mid(base.size()).split(u'/', Qt::SkipEmptyParts));
}

QString TShellFolder::GetDisplayNameOf(const TItemIDList& relative, uint32_t flags) const
{
    const QStringList names = ItemIDNames(relative);
    const TLocation at = Walk(LocationOf(*this), names);
    if (!at.Valid)
        return {};
    if (names.isEmpty())
        return DisplayNameOf(at, QFileInfo(at.Path).fileName(), flags);
    return DisplayNameOf(at, names.last(), flags);
}

std::shared_ptr<TShellFolder> TShellFolder::BindToObject(const TItemIDList& relative) const
{
    const TLocation at = Walk(LocationOf(*this), ItemIDNames(relative));
    if (!at.Valid)
        return nullptr;
    const TItemIDList absolute = JoinItemIDLists(m_list, relative);
    // Walk accepts file names by form only, so a file or a vanished directory is turned away here.
    if (at.Kind == TKind::FileSystem && !QFileInfo(at.Path).isDir())
        return nullptr;
    // An extension item is not passed on; LocationOf finds it again in the absolute list.
    return std::make_shared<TShellFolder>(at.Kind, absolute, at.Path);
}

int TShellFolder::CompareIDs(int column, const TItemIDList& a, const TItemIDList& b) const
{
    Q_UNUSED(column);
    // Items compare by where they lead, not by their bytes: "/home/u" then "x", and "::computer",
    // "/", "home", "u", "x", both get the key "/home/u/x". Links are not resolved. A list that
    // leads nowhere has an empty key and sorts first.
    const auto key = [this](const TItemIDList& list) {
        const TLocation at = Walk(LocationOf(*this), ItemIDNames(list));
        if (!at.Valid)
            return QString();
        switch (at.Kind) {
        case TKind::Desktop: return QStringLiteral("::desktop");
        case TKind::Computer: return QString::fromLatin1(kComputerParsingName);
        case TKind::Virtual: return QString(Extension().ParsingName + u'\\' + at.Item);
        case TKind::FileSystem: return QDir::cleanPath(at.Path);
        }
        return QString();
    };
    const int c = key(a).compare(key(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::unique_ptr<TShellContextMenu> TShellFolder::GetUIObjectOf(const TItemIDListArray& children) const
{
    QStringList paths;
    for (const TItemIDList& child : children) {
        const QString path = ResolvePath(child);
        // One child without a file path, such as an extension item, voids the whole request.
        if (path.isEmpty())
            return nullptr;
        paths.append(path);
    }
    if (paths.isEmpty())
        return nullptr;
    return std::make_unique<TShellContextMenu>(paths);
}

bool TShellEnumerator::Next(TItemIDList& item)
{
    if (m_next >= m_items.size())
        return false;
    item = m_items[m_next++];
    return true;
}

TShellFolderRef GetDesktopShellFolder()
{
    return std::make_shared<TShellFolder>(TShellFolder::TKind::Desktop, ListOfNames({}), QString());
}

TItemIDList PathToItemIDList(const QString& path)
{
    const QString p = NormalPath(path);
    if (!p.startsWith(u'/') || !EntryExists(p))
        return {};
    // The home folder's own files are reached as the desktop shows them, through its home folder
    // (two steps to the pictures folder), not down the computer's volumes.
    const QString home = NormalPath(QDir::homePath());
    // With home "/home/u", "/home/u/pics" becomes "/home/u", "pics", while "/usr" on the root
    // volume becomes "::computer", "/", "usr". The slash in the test keeps "/home/u2" out. A home
    // of "/" is excluded so that the root is reached through the computer.
    if (home != QLatin1String("/") && (p == home || p.startsWith(home + u'/'))) {
        QStringList names{home};
        names.append(p.mid(home.size()).split(u'/', Qt::SkipEmptyParts));
        return ListOfNames(names);
    }
    QStringList names{QString::fromLatin1(kComputerParsingName)};
    names.append(VolumeNamesOf(p));
    return ListOfNames(names);
}

TShellFolderRef BindToShellFolder(const TItemIDList& absoluteList)
{
    // A null list lands here too and opens the desktop, so a failed parse must be caught before
    // this call.
    if (GetItemIDCount(absoluteList) == 0)
        return GetDesktopShellFolder();
    return GetDesktopShellFolder()->BindToObject(absoluteList);
}

TShellFolderRef GetShellFolderOfPath(const QString& path)
{
    const TItemIDList list = PathToItemIDList(path);
    // Without this test a path that does not exist would open the desktop.
    if (list.isNull())
        return nullptr;
    return BindToShellFolder(list);
}

TShellFolderRef GetParentShellFolder(const QString& path)
{
    const QString p = NormalPath(path);
    // Above a mount point comes the computer, not the directory it is mounted in: for a volume at
    // "/mnt/usb" the parent is not "/mnt".
    if (IsVolumeRoot(p))
        return BindToShellFolder(ListOfNames({QString::fromLatin1(kComputerParsingName)}));
    return GetShellFolderOfPath(ExtractParentFolder(p));
}

std::unique_ptr<TShellEnumerator> EnumShellFolder(const TItemIDList& absoluteList, uint32_t flags)
{
    const TShellFolderRef folder = BindToShellFolder(absoluteList);
    return folder ? folder->EnumObjects(flags) : nullptr;
}

std::unique_ptr<TShellEnumerator> GetFolderEnumerator(const QString& path, uint32_t flags)
{
    const TShellFolderRef folder = GetShellFolderOfPath(path);
    return folder ? folder->EnumObjects(flags) : nullptr;
}

TItemIDList ParseNameInFolder(const TItemIDList& folderList, const QString& name)
{
    const TShellFolderRef folder = BindToShellFolder(folderList);
    return folder ? folder->ParseDisplayName(name) : TItemIDList();
}

bool IsSameShellItem(const TItemIDList& a, const TItemIDList& b)
{
    // A null list has no names and would otherwise equal the desktop.
    if (a.isNull() || b.isNull())
        return false;
    return GetDesktopShellFolder()->CompareIDs(0, a, b) == 0;
}

// Names -----------------------------------------------------------------------------------------

QString StrRetToWide(const TItemIDList& item, const TStrRet& name)
{
    switch (name.Kind) {
    case TStrRet::TKind::Wide: return name.Wide;
    case TStrRet::TKind::Offset: {
        // The offset counts from the first byte of the list, size field included: 2 in the
        // one-item list for "usr" gives "usr", which ends at the terminator's zero byte.
        if (item.isNull() || name.Offset >= static_cast<uint32_t>(item.size()))
            return {};
        const QByteArray rest = item.mid(name.Offset);
        const qsizetype end = rest.indexOf('\0');
        return AnsiToWide(end < 0 ? rest : rest.left(end));
    }
    case TStrRet::TKind::Ansi: {
        const qsizetype end = name.Ansi.indexOf('\0');
        return AnsiToWide(end < 0 ? name.Ansi : name.Ansi.left(end));
    }
    }
    return {};
}

QString GetItemParsingName(const TShellFolder& folder, const TItemIDList& child)
{
    return folder.GetDisplayNameOf(child, kSHGDN_FORPARSING);
}

QString GetChildDisplayName(const TShellFolder& folder, const TItemIDList& child, uint32_t flags)
{
    const QString name = folder.GetDisplayNameOf(child, flags);
    // An unresolved item and the desktop's empty parsing name both raise here;
    // TryGetChildDisplayName returns the empty string instead.
    if (name.isEmpty())
        throw std::runtime_error("The folder has no name for the item");
    return name;
}

QString TryGetChildDisplayName(const TShellFolder& folder, const TItemIDList& child, uint32_t flags)
{
    return folder.GetDisplayNameOf(child, flags);
}

QString GetItemIDListDisplayName(const TItemIDList& absoluteList)
{
    // The parent is bound and asked for its last item, so "/home/u" then "pics" gives
    // "/home/u/pics". An empty list asks the desktop about itself and gives an empty string.
    const TShellFolderRef parent = BindToShellFolder(GetParentItemIDList(absoluteList));
    if (!parent)
        return {};
    return parent->GetDisplayNameOf(CopyLastItemID(absoluteList), kSHGDN_FORPARSING);
}

QString GetNameOfParsedPath(const TShellFolder& folder, const QString& path, uint32_t flags)
{
    const TItemIDList item = folder.ParseDisplayName(path);
    // A null list has no names, so GetDisplayNameOf would answer with the folder's own name.
    if (item.isNull())
        return {};
    return folder.GetDisplayNameOf(item, flags);
}

void ListFolderFiles(const TItemIDList& folderList, QStringList& target, const QStringList& extensions,
                     bool fullParsingNames)
{
    const TShellFolderRef folder = BindToShellFolder(folderList);
    if (!folder)
        return;
    const std::unique_ptr<TShellEnumerator> items = folder->EnumObjects(kSHCONTF_NONFOLDERS);
    if (!items)
        return;
    // Only a first entry of "*.*" takes every file; an empty extension list adds none.
    const bool all = !extensions.isEmpty() && extensions.first() == QLatin1String("*.*");
    TItemIDList item;
    while (items->Next(item)) {
        const QString name =
            folder->GetDisplayNameOf(item, fullParsingNames ? kSHGDN_FORPARSING : kSHGDN_FORPARSING | kSHGDN_INFOLDER);
        if (all) {
            target.append(name);
            continue;
        }
        const QString ext = ExtractFileExtNoDot(name);
        for (QString e : extensions) {
            if (e.startsWith(u'.'))
                e.remove(0, 1);
            if (SameTextW(e, ext))
                target.append(name);
        }
    }
}

void SetShellNamespaceExtension(TShellNamespaceExtension extension)
{
    // Lists made under the former registration stop resolving unless the new one has the same
    // names; an empty ParsingName switches the extension off.
    Extension() = std::move(extension);
}

} // namespace woc
