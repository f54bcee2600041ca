#pragma once
// The photo browser's folder tree: the folder namespace tree whose selected folder the linked
// folder image view shows. It refreshes itself (throttled) keeping the selection and the scroll
// position, remembers a folder as its path of captions, makes new folders under a free default
// name, and takes folders and photo files dropped on a folder.
//
// Main thread.

#include "browser/folders/folder_watcher.h"
#include "browser/folders/shell_tree_view.h"
#include "foundation/ui/drag_object.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMimeData;
class QWidget;

namespace woc {

class TImageViewEx;
class TPhotoFileDataObject;

// Whether clipboard data can be pasted into a folder: files, or the program's own photo data.
bool CanPasteClipboardData(const QMimeData* data);
// A folder leaving the tree by drag: the program's photo data (one entry, the folder mark set)
// that other programs read as the folder's URL.
std::unique_ptr<QMimeData> MakeFolderDragData(const QString& folder);

// ---- node path strings: the captions from a node up to the top node, "," between them; a
// caption holding a blank or control character, a ",", a "|" or a double quote is put in "|"
// with inner "|" doubled; a list of one empty caption is written "".
QString EncodeNodePath(const QStringList& captions);
QStringList DecodeNodePath(const QString& path);

// The default name of new folders from its resource text: the characters file names may not hold
// removed and trimmed; the text itself when nothing usable is left.
QString MakeNewFolderName(const QString& resourceText);
// parent/name, else parent/name (1), (2), ... the first that does not exist.
QString FreeNewFolderPath(const QString& parentFolder, const QString& name);

// Whether photos or a folder may be dropped on a folder: not without files, never a folder onto
// itself or one of its own subfolders. transferKind: 1 when the first file lies on the target's
// file system, else 2.
bool CanDropPhotoFiles(const QString& targetFolder, const TPhotoFileDataObject* data, int& transferKind);
// Copies or moves (by the keys and file systems) the dropped names into the target folder. A
// folder (folderMark) goes only when it is not the target itself; files only when they do not
// already lie in the target. False when nothing was transferred.
bool TransferFilesToFolder(QWidget* owner, const QStringList& names, const QString& targetFolder, bool folderMark,
                           Qt::KeyboardModifiers keys);

// Whether a folder lies inside one of the `hidden` folders (or is one), unless it is one of the
// `shown` folders, lies inside one, or is a folder on the way to one. Paths compare cleaned.
bool IsInsideHiddenFolders(const QString& path, const QStringList& hidden, const QStringList& shown);

// The refresh throttle: a request within MinGap of the last one is put off (the retry fires
// RetryDelay after the first put-off request) and moves the last time on.
class TRefreshThrottle {
public:
    static constexpr int64_t kMinGap = 1000;
    static constexpr int64_t kRetryDelay = 2000;
    // true: refresh now; false: put off (the retry timer is to run).
    bool Request(int64_t now);
    bool RetryPending() const { return Retry; }
    // The retry fired at `now`: the same rule as a request.
    bool RetryFired(int64_t now)
    {
        Retry = false;
        return Request(now);
    }

private:
    bool HasLast = false;
    int64_t Last = 0;
    bool Retry = false;
};

class TWOCShellTreeView : public shellctrls::TModCustomShellTreeView, public IDragTarget {
    Q_OBJECT

public:
    explicit TWOCShellTreeView(QWidget* parent = nullptr);
    ~TWOCShellTreeView() override;
    // The item views' public edit(index) stays reachable beside the override below.
    using TModCustomShellTreeView::edit;

    void SetImageView(TImageViewEx* view) { ImageView = view; }
    TImageViewEx* GetImageView() const { return ImageView; }

    // The throttled refresh of the whole tree, keeping selection and scroll position.
    void RefreshFolders();
    void SelectNodePath(const QString& path);
    QString GetSelectedNodePath() const;
    QString BuildNodePath(QTreeWidgetItem* node, const QString& extraCaption = {}) const;
    QTreeWidgetItem* FindChildByCaption(QTreeWidgetItem* node, const QString& caption);
    // The picture files of a folder with an extension of the linked view's format set.
    void ListFolderImageFiles(const QString& path, QStringList& list) const;
    // A new folder below the node under its free default name; its path, empty on failure.
    QString CreateNewFolder(QTreeWidgetItem* node);
    // A folder command on ContextNode, else the selected node: 0 copy, 1 paste, 2 cut, 3 delete,
    // 4 rename, 6 new folder (its caption editor opens once the tree has re-read the folder).
    // Failures are swallowed, as the shell reports its own.
    void RunFolderCommand(int code);
    QTreeWidgetItem* ContextNode = nullptr;

    // Carries the folder or files of the drop into the node's folder. A moved folder is
    // selected at its new place once the tree has re-read itself. False when refused.
    bool DropPhotoFiles(QTreeWidgetItem* target, const TPhotoFileDataObject& data, Qt::KeyboardModifiers keys);

    // What a drop of the data on the node would do; Qt::IgnoreAction when refused.
    Qt::DropAction DropEffectAt(QTreeWidgetItem* node, const QMimeData* data, Qt::KeyboardModifiers keys) const;
    // Carries a drop on the node out; false when refused.
    bool DropDataAt(QTreeWidgetItem* node, const QMimeData* data, Qt::KeyboardModifiers keys);
    // TDragBehaviourKind bits. Drops of other programs (and of the program's views that drag
    // through the system) are taken with dbAcceptIDataObject; the program's own photo drags
    // with either accepting kind. A press and move on a folder drags it out: through the system
    // with dbStartIDataObject, else to the program's own controls with dbStartPhotoFileDragObject.
    void SetDragBehaviour(uint8_t behaviour);
    uint8_t DragBehaviour = 0;

    // ---- IDragTarget: the program's own photo drags (the drag controller's road)
    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override;
    void DragDrop(TDragObject* source, const QPoint& pos) override;

    // The page's popup menu items that the tree drives (each click runs its folder command;
    // Refresh runs RefreshFolders). A context menu opened on a node enables them for it.
    QAction* MenuItemCopy = nullptr;
    QAction* MenuItemCut = nullptr;
    QAction* MenuItemPaste = nullptr;
    QAction* MenuItemDelete = nullptr;
    QAction* MenuItemRename = nullptr;
    QAction* MenuItemCreateFolder = nullptr;
    QAction* MenuItemRefresh = nullptr;
    QAction* MenuItemImportImages = nullptr;
    // The page's popup menu; none: no context menu of the tree's own.
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const { return Popup; }
    // Hooks the items' clicks to the tree (call once the items are set).
    void ConnectMenuItems();
    // Makes the node the context node and enables the items for it and the clipboard's data.
    void PrepareContextMenu(QTreeWidgetItem* node, const QMimeData* clipboard);

    // The picture import of a device (or of the drive of a folder) of the Scanners and Cameras
    // folder, installed by the device hand-off: whether a node's item is such a device, and the
    // import itself (the folder path when the node is a file-system folder, else empty, and the
    // item's absolute list). None installed: no node offers the import.
    static inline std::function<bool(const QByteArray& absoluteList)> IsImportDevice;
    static inline std::function<void(const QString& folderPath, const QByteArray& absoluteList)> ImportPictures;

    // The watch on the home folder, the opened folders and the mounts (none until the tree
    // window is first shown, or StartWatching).
    void StartWatching();
    TFolderWatcher* Watcher() const { return WatcherObject.get(); }

    // The drag data of the selected folder; none when there is no folder selected.
    std::unique_ptr<QMimeData> SelectedFolderDragData() const;

    // New trees refuse selections until a tree view server binds them (the setting
    // block_treeview_oncreate).
    static inline bool BlockSelectionOnCreate = false;
    bool SelectionBlocked = false;
    QString PathToSelect;
    // A drag resting AutoExpandNodesTime ms on a folder with subfolders opens it one level.
    void SetAutoExpandNodesOnDragOver(bool on);
    bool AutoExpandNodesOnDragOver = false;
    void SetAutoExpandNodesTime(int ms);
    int AutoExpandNodesTime() const { return ExpandTimer.interval(); }
    // The pointer of a drag is over the node at `pos` (client coordinates): scrolls a line when
    // near the top or bottom edge and makes the node the expand candidate.
    void DragOverNode(QTreeWidgetItem* node, const QPoint& pos);
    QTreeWidgetItem* ExpandCandidate() const { return Candidate.isValid() ? itemFromIndex(Candidate) : nullptr; }
    std::function<void(TWOCShellTreeView*)> OnFolderSelected;
    // The clock of the refresh throttle (milliseconds); tests set their own.
    std::function<int64_t()> Clock;
    QString NewFolderName;

    // A renamed folder that the linked view shows is followed there (the whole old path must
    // match, so a namesake elsewhere is left alone).
    void SetNodeCaption(QTreeWidgetItem* node, const QString& caption) override;

    // The program's own folders (its program folder, data folder and temporary folder) hold what
    // the program runs on, not the customer's photos: no tree offers them. The lab's sample photos
    // among them (`SampleFolders`) stay, with the folders on the way to them. Set once at start.
    static inline QStringList ProgramFolders;
    static inline QStringList SampleFolders;
    static bool IsProgramOwnFolder(const QString& path)
    {
        return IsInsideHiddenFolders(path, ProgramFolders, SampleFolders);
    }
    bool OffersItem(const shellctrls::TShellFolder& item) const override;

protected:
    void RefreshNow();
    void contextMenuEvent(QContextMenuEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool event(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;

private:
    void CurrentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    TImageViewEx* ImageView = nullptr;
    TRefreshThrottle Throttle;
    QTimer RefreshTimer;
    QElapsedTimer Uptime;
    void NewFolderArrived();
    void MenuItemClicked(QObject* sender);

    QMenu* Popup = nullptr;
    QTimer ExpandTimer;
    // Follows the node's row; invalid once the node is gone.
    QPersistentModelIndex Candidate;
    std::unique_ptr<TFolderWatcher> WatcherObject;
    bool Dragging = false;

    bool Busy = false;
    bool Reverting = false;
    int LastCommand = -1;
    QString LastCommandPath;
    bool NewFolderPending = false;
    QString NewFolderParentPath;
    QString NewFolderPath;
};

} // namespace woc
