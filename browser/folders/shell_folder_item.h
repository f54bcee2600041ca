#pragma once
// One item of the folder namespace as a folder tree sees it: the data object of every tree node.
// It keeps the item's item-ID lists (relative to its parent and from the desktop), its parent
// item and, for a folder, the folder itself, and answers what the tree asks: path, caption,
// whether it is a folder and has subfolders, its attribute and capability sets and its icon. It
// renames the item, shows the item's context menu, and builds the root item of a tree from a
// root name or a path.
//
// The namespace is the foundation's (foundation/files/shell_item_list.h): the desktop holds the
// computer (every mounted volume) and the home folder. Root names: "rfDesktop", "rfMyComputer",
// "rfPersonal" (the home folder) and "rfMyPictures" (the pictures folder); the other Windows root
// names have no meaning here and fail like a bad path. Root names compare without case, paths
// exactly.
//
// Main thread.

#include "foundation/errors/woc_error.h"
#include "foundation/files/shell_item_list.h"

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace woc::shellctrls {

// The special folders a root name stands for (the enumeration's value names are the names).
enum class TRootFolder : uint8_t {
    rfDesktop, rfMyComputer, rfNetwork, rfRecycleBin, rfAppData, rfCommonDesktopDirectory, rfCommonPrograms,
    rfCommonStartMenu, rfCommonStartup, rfControlPanel, rfDesktopDirectory, rfFavorites, rfFonts, rfInternet,
    rfPersonal, rfPrinters, rfPrintHood, rfPrograms, rfRecent, rfSendTo, rfStartMenu, rfStartup, rfTemplates,
    rfMyPictures,
};
// The root folder a text names (ignoring case), or nothing when it is no root name.
std::optional<TRootFolder> RootFolderOfName(const QString& text);

// Attributes, one bit each in this order.
enum TShellFolderProperty : uint8_t {
    fpGhosted, fpIsLink, fpReadOnly, fpShared, fpFileSystem, fpFileSystemAncestor, fpRemovable, fpValidate,
};
using TShellFolderProperties = uint8_t;
// Capabilities, one bit each in this order.
enum TShellFolderCapability : uint8_t {
    fcCanCopy, fcCanDelete, fcCanLink, fcCanMove, fcCanRename, fcDropTarget, fcHasPropSheet,
};
using TShellFolderCapabilities = uint8_t;

constexpr uint8_t Bit(uint8_t member) { return static_cast<uint8_t>(1U << member); }

// What a folder's enumeration lists.
enum TShellObjectType : uint8_t { otFolders, otNonFolders, otHidden };
using TShellObjectTypes = uint8_t;
// The enumeration flags of a set: folders 32, non-folders 64, hidden 128.
uint32_t ObjectTypesToFlags(TShellObjectTypes types);

// A root text that is neither a root name nor an existing path: "Error setting path: "%s"".
class EShellPathError : public EWOCException {
public:
    explicit EShellPathError(const QString& path);
};
// The namespace refused a new name: "Rename to %s failed".
class EShellRenameError : public EWOCException {
public:
    explicit EShellRenameError(const QString& newName);
};

// Offered by a control that wants to handle context-menu verbs itself.
class IFolderVerbHandler {
public:
    virtual ~IFolderVerbHandler() = default;
    // Sets `handled` when the control did the verb; otherwise the namespace runs it.
    virtual void ExecuteVerb(const QByteArray& verb, bool& handled) = 0;
    virtual void VerbCompleted(const QByteArray& verb, bool succeeded) = 0;
};

class TShellFolder {
public:
    // `id` is relative to the parent; without a parent the item hangs below the desktop item.
    TShellFolder(TShellFolder* parent, TShellFolderRef folder, const TItemIDList& id);
    virtual ~TShellFolder();
    TShellFolder(const TShellFolder&) = delete;
    TShellFolder& operator=(const TShellFolder&) = delete;

    // The process-wide desktop item (no parent, empty ItemID).
    static TShellFolder* Desktop();

    TItemIDList ItemID;
    TItemIDList AbsoluteItemID;
    TShellFolder* ParentItem = nullptr; // not owned; the desktop item for a root item
    TShellFolderRef ShellFolder;        // the item's own folder; none for a file
    int32_t Level = 0;                  // ancestors of the parent item
    bool SubfoldersFound = false;       // set by the folder tree when enumeration found one
    QStringList DetailTexts;

    // The parent's folder; the desktop folder without a parent.
    TShellFolderRef GetParentShellFolder() const;
    // The item's parsing name (a path); a volume's mount point ends with "/"; a virtual item
    // (desktop, computer) gives its display name instead.
    QString GetPathName() const;
    // The item's name inside its parent; virtual items give their display name.
    QString GetDisplayName() const;
    bool IsFolder() const;
    bool HasSubfolders() const;
    TShellFolderProperties GetProperties() const;
    TShellFolderCapabilities GetCapabilities() const;
    // False, doing nothing, without the can-rename capability; raises EShellRenameError when the
    // name is refused (a name with a folder separator, an existing name, a failed rename).
    bool Rename(const QString& newName);

    // The folder of a child item; nullptr when it is no folder.
    static TShellFolderRef GetChildShellFolder(const TShellFolderRef& parent, const TItemIDList& id);
    // The item's icon (small or large look the same here; open folders show the open icon when
    // the theme has one).
    static QIcon GetShellImage(const TItemIDList& absoluteId, bool large, bool open);
    // Whether the folder lists at least one item with the flags.
    static bool HasSubItems(const TShellFolderRef& folder, uint32_t flags);

private:
    // The file-system path, empty for a virtual item.
    QString FileSystemPath() const;
};

// The root item of `newRoot` (a root name or a path; a path ending in ":" as in "C:" gets a
// separator). On failure `newRoot` goes back to `oldRoot` and EShellPathError is raised with the
// failing text.
std::unique_ptr<TShellFolder> CreateRootFolder(const QString& oldRoot, QString& newRoot);
std::unique_ptr<TShellFolder> CreateRootFromItemID(const TItemIDList& absoluteId);

// The verbs the item's context menu offers, in menu order.
QList<QByteArray> ContextMenuVerbs(const TShellFolder& item);
// Runs a chosen verb as the context menu does: the control's verb handler first, the namespace
// when it did not handle it, then VerbCompleted with the outcome. True when it succeeded.
bool RunContextMenuVerb(QWidget* control, TShellFolder* item, const QByteArray& verb);
// Shows the item's context menu at (x, y) of the control and runs the chosen verb.
void InvokeContextMenu(QWidget* control, TShellFolder* item, int x, int y);

} // namespace woc::shellctrls
