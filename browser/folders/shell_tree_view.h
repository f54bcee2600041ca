#pragma once
// The base of every folder tree: a tree of the folder namespace whose nodes are made when their
// folder is first opened, sorted folders first and by name as the user's locale sorts, drawn
// with the desktop's icons. The root is a root name or a path; a folder can be selected by path,
// given a new name in place, and re-read while the expanded branches, the selection and the top
// item stay. Each node owns its item (browser/folders/shell_folder_item.h).
//
// Main thread. No exception leaves a Qt event or signal handler: each reports and goes on.

#include "browser/folders/shell_folder_item.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace woc::shellctrls {

// Tells its owner when the watched folder changes. Only the folder itself is watched (every page
// keeps the tree's refresh off; a change below it is seen when that folder is opened again).
class TShellChangeNotifier : public QObject {
    Q_OBJECT

public:
    enum TNotifyFilter : uint8_t {
        nfFileNameChange, nfDirNameChange, nfAttributeChange, nfSizeChange, nfWriteChange, nfSecurityChange,
    };
    explicit TShellChangeNotifier(QObject* parent = nullptr);

    QString Root() const { return RootPath; }
    // A different path (ignoring case) re-targets the watch.
    void SetRoot(const QString& path);
    bool WatchSubTree = true;
    uint8_t NotifyFilters = (1U << nfFileNameChange) | (1U << nfDirNameChange);
    // Set: the watch runs; cleared: it stops.
    void SetOnChange(std::function<void()> handler);

private:
    void Rearm();

    QString RootPath = QStringLiteral("/");
    std::function<void()> OnChange;
    std::unique_ptr<QFileSystemWatcher> Watcher;
};

class TModCustomShellTreeView : public QTreeWidget, public IFolderVerbHandler {
    Q_OBJECT

public:
    explicit TModCustomShellTreeView(QWidget* parent = nullptr);
    ~TModCustomShellTreeView() override;

    // ---- overridable steps
    // Fills a new node for the item `id` (relative to the parent node's folder); a node the
    // OnAddFolder handler refuses is deleted again.
    virtual void InitFolderNode(QTreeWidgetItem* node, const TItemIDList& id, QTreeWidgetItem* parentNode);
    virtual void SetObjectTypes(TShellObjectTypes types);
    virtual void ClearNodes();
    virtual void SetNodeCaption(QTreeWidgetItem* node, const QString& caption);
    // Whether a folder read from the namespace gets a node at all (before OnAddFolder is asked).
    // Every item here; a descendant leaves out what it never offers.
    virtual bool OffersItem(const TShellFolder& item) const;

    // ---- root and contents
    QString Root() const { return RootText; }
    // A root name compares without case, a path exactly; an equal value does nothing. A bad root
    // raises EShellPathError; the root text and the nodes stay as they were.
    void SetRoot(const QString& root);
    QString OldRoot;
    TShellFolder* RootItem() const { return RootFolderItem.get(); }
    TShellObjectTypes ObjectTypes() const { return ObjectTypesValue; }
    bool UseShellImages() const { return UseShellImagesValue; }
    void SetUseShellImages(bool use);
    bool AutoContextMenus = true;
    bool AutoRefresh() const { return AutoRefreshValue; }
    void SetAutoRefresh(bool on);
    bool Updating() const { return UpdatingValue; }

    // ---- finding and selecting
    // Raises EShellPathError for a path the namespace cannot parse.
    void SelectPath(const QString& path);
    void SelectItemID(const TItemIDList& absoluteId);
    QString GetSelectedPath() const;
    // Reads the node again; the node that replaces it (nullptr for an item without folder).
    QTreeWidgetItem* RefreshFolderNode(QTreeWidgetItem* node);
    void RefreshSelected();
    // The start node or a node below it whose item is the same; nullptr when none (start
    // nullptr: every top node).
    QTreeWidgetItem* FindFolderNode(const TItemIDList& absoluteId, QTreeWidgetItem* start) const;
    // Opens a node as a click on its expander does: populates it on first use; a node that is
    // no folder is opened with the desktop instead.
    void ExpandNode(QTreeWidgetItem* node);
    // The item of a node (owned by it).
    static TShellFolder* NodeItem(const QTreeWidgetItem* node);

    // ---- IFolderVerbHandler
    void ExecuteVerb(const QByteArray& verb, bool& handled) override;
    void VerbCompleted(const QByteArray& verb, bool succeeded) override;

    // ---- events
    std::function<void(TModCustomShellTreeView*, TShellFolder*, bool& canAdd)> OnAddFolder;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyRoot();
    void CreateRoot();
    void Populate(QTreeWidgetItem* node);
    void SortChildren(QTreeWidgetItem* node);
    void SetNodeImages(QTreeWidgetItem* node);
    void SetExpander(QTreeWidgetItem* node, bool show);
    void NodeExpanded(QTreeWidgetItem* node);
    void NodeEdited(QTreeWidgetItem* node, int column);
    void CurrentChanged(QTreeWidgetItem* node);
    void RetargetNotifier(QTreeWidgetItem* node);

    QString RootText = QStringLiteral("rfDesktop");
    std::unique_ptr<TShellFolder> RootFolderItem;
    TShellObjectTypes ObjectTypesValue = Bit(otFolders);
    bool CreatingRoot = false;
    bool UpdatingValue = false;
    bool AutoRefreshValue = true;
    bool UseShellImagesValue = true;
    bool SettingCaption = false;
    std::unique_ptr<TShellChangeNotifier> Notifier;
    QTreeWidgetItem* ChangingNode = nullptr;
};

} // namespace woc::shellctrls
