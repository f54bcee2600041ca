/*
 * Models items of a folder tree on top of item-ID lists, which are resolved to a file-system path
 * whenever attributes, capabilities or actions are asked for. An empty path marks a virtual item,
 * and most answers branch on that first. Items link upwards through ParentItem and end at one
 * shared desktop item, made on first use. Capabilities computed from permission bits decide both
 * whether a rename is tried and which verbs the menu offers. A chosen verb goes to the control
 * first and to the shell only if the control leaves it unhandled.
 */
#include "browser/folders/shell_folder_item.h"

#include "app/core/language_texts.h"
#include "foundation/files/shell_verbs.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/directory_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QWidget>

#include <array>

namespace woc::shellctrls {

namespace {

// The root names, in the enumeration's order.
constexpr std::array<const char*, 24> kRootNames = {
    "rfDesktop",     "rfMyComputer",  "rfNetwork",  "rfRecycleBin", "rfAppData",
    "rfCommonDesktopDirectory", "rfCommonPrograms", "rfCommonStartMenu", "rfCommonStartup", "rfControlPanel",
    "rfDesktopDirectory", "rfFavorites", "rfFonts", "rfInternet", "rfPersonal",
    "rfPrinters", "rfPrintHood", "rfPrograms", "rfRecent", "rfSendTo",
    "rfStartMenu", "rfStartup", "rfTemplates", "rfMyPictures",
};

TItemIDList EmptyList()
{
    // Two zero bytes make a list with no items that is still not null; CreateRootFolder relies on
    // this to tell the desktop from a failed lookup.
    return TItemIDList(2, '\0');
}

std::unique_ptr<TShellFolder>& DesktopSlot()
{
    static std::unique_ptr<TShellFolder> desktop;
    return desktop;
}

// Set while the desktop item itself is made: it alone has no parent item.
bool g_makingDesktop = false;

bool IsVolumeRoot(const QString& path)
{
    if (path == QLatin1String("/"))
        return true;
    // QStorageInfo finds the volume that contains the path, so only a path equal to the mount
    // point counts: "/media/disk" may match, "/media/disk/photos" does not.
    const QStorageInfo volume(path);
    return volume.isValid() && volume.rootPath() == path;
}

// Writable for the user as the permission bits say: a folder marked read-only stays read-only
// even for an administrator, as on the system the tree was designed for.
bool MarkedWritable(const QString& path)
{
    // Both tests are needed: a 0755 folder of another user has a write bit but fails isWritable()
    // for an ordinary user.
    const QFileInfo info(path);
    return info.isWritable() &&
           (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) != 0;
}

QString ParentPathOf(const QString& path)
{
    // "/home/anna" gives "/home" and "/home" gives "/". A trailing slash would return the folder
    // itself, so paths must come without one.
    const QString parent = QFileInfo(path).absolutePath();
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

} // namespace

std::optional<TRootFolder> RootFolderOfName(const QString& text)
{
    // The index found is cast straight to the enumeration, so a name moved in the table would
    // select a different folder.
    for (size_t i = 0; i < kRootNames.size(); ++i)
        if (text.compare(QLatin1String(kRootNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TRootFolder>(i);
    return std::nullopt;
}

uint32_t ObjectTypesToFlags(TShellObjectTypes types)
{
    // The set bits 0 to 2 move up to bits 5 to 7: folders plus hidden is 1 + 4 = 5, and 5 << 5 is
    // 160, that is 32 + 128. Other bits are masked off.
    return static_cast<uint32_t>(types & 0x07U) << 5U;
}

EShellPathError::EShellPathError(const QString& path)
    : EWOCException(MessageOnly{}, WideToUtf8(QStringLiteral("Error setting path: \"%1\"").arg(path)))
{
}

EShellRenameError::EShellRenameError(const QString& newName)
    : EWOCException(MessageOnly{}, WideToUtf8(QStringLiteral("Rename to %1 failed").arg(newName)))
{
}

// ---------------------------------------------------------------------------------------------

TShellFolder::TShellFolder(TShellFolder* parent, TShellFolderRef folder, const TItemIDList& id)
    : ItemID(DuplicateItemIDList(id.isNull() ? EmptyList() : id)), ShellFolder(std::move(folder))
{
    // While the desktop item is being made its slot is still empty, so calling Desktop() here
    // would construct another one without end; the flag breaks that loop.
    ParentItem = parent != nullptr ? parent : g_makingDesktop ? nullptr : Desktop();
    AbsoluteItemID = JoinItemIDLists(parent != nullptr ? parent->AbsoluteItemID : EmptyList(), ItemID);
    // The ancestors of the given parent: 0 for a root item, 1 for its children.
    for (const TShellFolder* p = parent != nullptr ? parent->ParentItem : nullptr; p != nullptr; p = p->ParentItem)
        ++Level;
}

TShellFolder::~TShellFolder() = default;

TShellFolder* TShellFolder::Desktop()
{
    std::unique_ptr<TShellFolder>& slot = DesktopSlot();
    if (!slot) {
        g_makingDesktop = true;
        slot = std::make_unique<TShellFolder>(nullptr, GetDesktopShellFolder(), EmptyList());
        g_makingDesktop = false;
    }
    return slot.get();
}

TShellFolderRef TShellFolder::GetParentShellFolder() const
{
    if (ParentItem == nullptr)
        return GetDesktopShellFolder();
    return ParentItem->ShellFolder;
}

QString TShellFolder::FileSystemPath() const
{
    return GetDesktopShellFolder()->ResolvePath(AbsoluteItemID);
}

QString TShellFolder::GetPathName() const
{
    const TShellFolderRef desktop = GetDesktopShellFolder();
    // A parsing name starting with "::" belongs to a virtual item and is no path, so the readable
    // name is returned instead.
    QString path = desktop->GetDisplayNameOf(AbsoluteItemID, kSHGDN_FORPARSING);
    if (path.isEmpty() || path.startsWith(QLatin1String("::")))
        return desktop->GetDisplayNameOf(AbsoluteItemID, kSHGDN_NORMAL);
    // The filesystem root already ends with a slash and stays "/"; a mount point such as
    // "/media/disk" becomes "/media/disk/".
    if (!path.endsWith(u'/') && IsVolumeRoot(path))
        path += u'/';
    return path;
}

QString TShellFolder::GetDisplayName() const
{
    const TShellFolderRef parent = GetParentShellFolder();
    if (!parent)
        return QStringLiteral("parentfolder = nil");
    const QString name = parent->GetDisplayNameOf(ItemID, kSHGDN_INFOLDER);
    if (name.startsWith(QLatin1String("::")))
        return parent->GetDisplayNameOf(ItemID, kSHGDN_NORMAL);
    return name;
}

bool TShellFolder::IsFolder() const
{
    const QString path = FileSystemPath();
    if (path.isEmpty())
        return true; // the desktop and the computer
    // QFileInfo follows symbolic links, so a link to a directory counts as a folder.
    return QFileInfo(path).isDir();
}

bool TShellFolder::HasSubfolders() const
{
    const QString path = FileSystemPath();
    if (path.isEmpty())
        return true;
    if (!QFileInfo(path).isDir())
        return false;
    // The iterator stops at the first match instead of listing the folder. QDir::Hidden is not in
    // the filter, so a folder whose only subfolder is hidden answers false.
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    return it.hasNext();
}

TShellFolderProperties TShellFolder::GetProperties() const
{
    const QString path = FileSystemPath();
    if (path.isEmpty())
        return Bit(fpFileSystemAncestor);
    const QFileInfo info(path);
    // An ordinary writable directory ends with fpFileSystem and fpFileSystemAncestor, bits 4 and
    // 5: 16 + 32 = 48.
    TShellFolderProperties properties = Bit(fpFileSystem);
    if (info.isHidden())
        properties |= Bit(fpGhosted);
    if (info.isSymLink())
        properties |= Bit(fpIsLink);
    if (!MarkedWritable(path))
        properties |= Bit(fpReadOnly);
    if (info.isDir())
        properties |= Bit(fpFileSystemAncestor);
    // Removable is judged by where the containing volume is mounted, so items deep inside it get
    // the bit too.
    const QString root = QStorageInfo(path).rootPath();
    if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
        properties |= Bit(fpRemovable);
    return properties;
}

TShellFolderCapabilities TShellFolder::GetCapabilities() const
{
    const QString path = FileSystemPath();
    if (path.isEmpty())
        return 0;
    TShellFolderCapabilities capabilities = Bit(fcCanCopy) | Bit(fcCanLink);
    // Removing or renaming an entry changes its parent directory, so the parent's write permission
    // counts, not the item's. A read-only file in a writable folder still gets copy, link, delete,
    // move and rename: 1 + 4 + 2 + 8 + 16 = 31. A volume root gets none of the last three.
    if (!IsVolumeRoot(path) && MarkedWritable(ParentPathOf(path)))
        capabilities |= Bit(fcCanDelete) | Bit(fcCanMove) | Bit(fcCanRename);
    if (QFileInfo(path).isDir() && MarkedWritable(path))
        capabilities |= Bit(fcDropTarget);
    return capabilities;
}

bool TShellFolder::Rename(const QString& newName)
{
    if ((GetCapabilities() & Bit(fcCanRename)) == 0)
        return false;
    const QString path = FileSystemPath();
    // The image services drop what they hold of the folder first.
    GetDirectoryServer()->RefreshPath(path);
    const QString target = ParentPathOf(path) + u'/' + newName;
    const bool plainName = !newName.isEmpty() && !newName.contains(u'/') && newName != QLatin1String(".") &&
                           newName != QLatin1String("..");
    // An unchanged name is refused as well, because its target already exists. The item's lists
    // are touched only after the disk rename succeeds, so a refusal leaves them as they were.
    if (!plainName || QFileInfo::exists(target) || !QDir().rename(path, target))
        throw EShellRenameError(newName);
    // Only the last ID is replaced. A root item's ItemID can span several levels, and the leading
    // ones must survive.
    ItemID = JoinItemIDLists(GetParentItemIDList(ItemID), MakeItemID(newName));
    AbsoluteItemID = ParentItem != nullptr ? JoinItemIDLists(ParentItem->AbsoluteItemID, ItemID)
                                           : DuplicateItemIDList(ItemID);
    // The folder object was bound under the old name and is bound again through the new list; a
    // file has none to renew.
    if (ShellFolder)
        ShellFolder = BindToShellFolder(AbsoluteItemID);
    return true;
}

TShellFolderRef TShellFolder::GetChildShellFolder(const TShellFolderRef& parent, const TItemIDList& id)
{
    if (!parent)
        return nullptr;
    return parent->BindToObject(id);
}

QIcon TShellFolder::GetShellImage(const TItemIDList& absoluteId, bool /*large*/, bool open)
{
    const QFileIconProvider provider;
    const TShellFolderRef desktop = GetDesktopShellFolder();
    // The order of tests matters: the desktop has no IDs, the computer has IDs but no path, and a
    // volume root is also a directory that would otherwise get a plain folder icon.
    if (GetItemIDCount(absoluteId) == 0)
        return provider.icon(QFileIconProvider::Desktop);
    const QString path = desktop->ResolvePath(absoluteId);
    if (path.isEmpty())
        return provider.icon(QFileIconProvider::Computer);
    if (IsVolumeRoot(path))
        return provider.icon(QFileIconProvider::Drive);
    const QFileInfo info(path);
    if (info.isDir() && open) {
        const QIcon opened = QIcon::fromTheme(QStringLiteral("folder-open"));
        if (!opened.isNull())
            return opened;
    }
    return provider.icon(info);
}

bool TShellFolder::HasSubItems(const TShellFolderRef& folder, uint32_t flags)
{
    if (!folder)
        return false;
    // Fetching one item is enough to answer, so the enumeration is not run to its end.
    const std::unique_ptr<TShellEnumerator> items = folder->EnumObjects(flags);
    TItemIDList first;
    return items && items->Next(first);
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TShellFolder> CreateRootFromItemID(const TItemIDList& absoluteId)
{
    // A list that binds to no folder falls back to the desktop's folder, while the item keeps the
    // given list. With no parent passed, that list serves as both relative and absolute ID.
    TShellFolderRef folder = BindToShellFolder(absoluteId);
    if (!folder)
        folder = GetDesktopShellFolder();
    return std::make_unique<TShellFolder>(nullptr, folder, absoluteId);
}

std::unique_ptr<TShellFolder> CreateRootFolder(const QString& oldRoot, QString& newRoot)
{
    TItemIDList list;
    QString text = newRoot;
    // A root name wins over a path of the same spelling. Names without a case below leave the list
    // null and end in the error branch.
    if (const std::optional<TRootFolder> root = RootFolderOfName(text)) {
        switch (*root) {
        case TRootFolder::rfDesktop: list = EmptyList(); break;
        case TRootFolder::rfMyComputer: list = MakeItemID(QString::fromLatin1(kComputerParsingName)); break;
        case TRootFolder::rfPersonal: list = PathToItemIDList(QDir::homePath()); break;
        case TRootFolder::rfMyPictures:
            list = PathToItemIDList(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
            break;
        default: break; // no meaning here
        }
    } else if (!text.isEmpty()) {
        // "C:" is parsed as "C:/", and the error would also show that longer text.
        if (text.endsWith(u':'))
            text += u'/';
        list = GetDesktopShellFolder()->ParseDisplayName(text);
    }
    if (list.isNull()) {
        const QString failed = text;
        // The caller's text is restored before the throw, so it already holds the old root when
        // the exception is caught.
        newRoot = oldRoot;
        throw EShellPathError(failed);
    }
    return CreateRootFromItemID(list);
}

// ---------------------------------------------------------------------------------------------

QList<QByteArray> ContextMenuVerbs(const TShellFolder& item)
{
    const TShellFolderCapabilities capabilities = item.GetCapabilities();
    if ((item.GetProperties() & Bit(fpFileSystem)) == 0)
        return {};
    // The order of appending is the menu order. A read-only file in a writable folder yields open,
    // copy, cut, delete, rename, without paste.
    QList<QByteArray> verbs{"open", "copy"};
    if (capabilities & Bit(fcCanMove))
        verbs << "cut";
    if (capabilities & Bit(fcDropTarget))
        verbs << "paste";
    if (capabilities & Bit(fcCanDelete))
        verbs << "delete";
    if (capabilities & Bit(fcCanRename))
        verbs << "rename";
    return verbs;
}

bool RunContextMenuVerb(QWidget* control, TShellFolder* item, const QByteArray& verb)
{
    if (item == nullptr)
        return false;
    // The control need not implement the handler interface, and may be null; either way the cast
    // gives null and the shell path below is taken.
    auto* handler = dynamic_cast<IFolderVerbHandler*>(control);
    bool handled = false;
    if (handler != nullptr)
        handler->ExecuteVerb(verb, handled);
    bool succeeded = handled;
    // Rename is never passed to the shell: unless the control handles it, the result is false.
    if (!handled && verb.compare("rename", Qt::CaseInsensitive) != 0) {
        QString path = item->GetPathName();
        // Drops the slash GetPathName adds to a mount point; the length test keeps "/" from
        // becoming empty.
        if (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        // A virtual item yields a display name here, which is not an absolute path, so nothing is
        // run for it.
        if (QFileInfo(path).isAbsolute() && QFileInfo::exists(path))
            succeeded = TShellContextMenu(QStringList{path}).InvokeCommand(verb) == kShellOK;
    }
    if (handler != nullptr)
        handler->VerbCompleted(verb, succeeded);
    return succeeded;
}

namespace {

// The German design caption in the lab's words; the language texts are keyed by ANSI text.
QString MenuCaption(const char* german)
{
    const QString design = QString::fromUtf8(german);
    const QString translated = GetLanguageText(WideToAnsi(design));
    // An empty lookup result shows the caption as it was passed in.
    return translated.isEmpty() ? design : translated;
}

} // namespace

void InvokeContextMenu(QWidget* control, TShellFolder* item, int x, int y)
{
    if (item == nullptr || control == nullptr)
        return;
    const QList<QByteArray> verbs = ContextMenuVerbs(*item);
    if (verbs.isEmpty())
        return;
    // The captions in the program's language.
    static const std::array<std::pair<const char*, const char*>, 6> kCaptions = {{
        {"open", "Open"}, {"copy", "Copy"}, {"cut", "Cut"},
        {"paste", "Paste"}, {"delete", "Delete"}, {"rename", "Rename"},
    }};
    QMenu menu(control);
    for (const QByteArray& verb : verbs) {
        for (const auto& [name, caption] : kCaptions)
            if (verb == name)
                menu.addAction(MenuCaption(caption))->setData(verb);
    }
    // exec() runs its own event loop until the menu closes, so `item` and `control` must stay
    // alive that long. Dismissing the menu returns null and runs nothing.
    const QAction* chosen = menu.exec(control->mapToGlobal(QPoint(x, y)));
    if (chosen != nullptr)
        RunContextMenuVerb(control, item, chosen->data().toByteArray());
}

} // namespace woc::shellctrls
