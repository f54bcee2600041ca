/*
 * Shows the folder namespace as a tree that is read one folder at a time, and watches one folder
 * on disk for changes. CreateRoot builds the top node and opens it; opening a node runs
 * NodeExpanded, which calls Populate to read the folder, make a node for each accepted item and
 * sort them. Most of this travels by Qt signals, so code that changes nodes blocks signals or sets
 * a flag, and code that wants children read leaves them on. Nodes own their items, so places that
 * outlive a rebuild keep item ids and look the nodes up again. A change of the current node moves
 * the watch to that folder, and a reported change reads the current node again.
 */
#include "browser/folders/shell_tree_view.h"

#include "controls/base/ec_control.h"
#include "foundation/files/shell_verbs.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>

#include <algorithm>

namespace woc::shellctrls {

namespace {

// A node and the item it owns.
class TShellTreeNode : public QTreeWidgetItem {
public:
    // Marks nodes that carry an Item. NodeItem and Populate test type() against it before they
    // cast, so a plain QTreeWidgetItem in the tree is passed over instead of being misread.
    static constexpr int kType = QTreeWidgetItem::UserType + 59;
    TShellTreeNode() : QTreeWidgetItem(kType) {}
    std::unique_ptr<TShellFolder> Item;
    // Set by Populate before it reads, so one node reads its folder once. Reading again means
    // making a new node, as RefreshFolderNode does.
    bool Populated = false;
};

// The hourglass while the namespace is read.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack. Populate runs inside CreateRoot and RefreshFolderNode,
    // which hold a wait cursor of their own, so each set needs exactly one restore.
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Painting waits while the nodes change.
class TNodesLock {
public:
    // The former state is kept because locks nest: CreateRoot locks and then ClearNodes locks
    // again. The inner lock finds updates off and leaves them off, so painting resumes when the
    // outermost lock ends.
    explicit TNodesLock(QWidget* view) : View(view), WasEnabled(view->updatesEnabled()) { View->setUpdatesEnabled(false); }
    ~TNodesLock() { View->setUpdatesEnabled(WasEnabled); }
    TNodesLock(const TNodesLock&) = delete;
    TNodesLock& operator=(const TNodesLock&) = delete;

private:
    QWidget* View;
    bool WasEnabled;
};

bool IsRootName(const QString& text)
{
    return RootFolderOfName(text).has_value();
}

// Tree order below (and including) the node.
template <class Visit>
bool WalkSubtree(QTreeWidgetItem* node, Visit&& visit)
{
    // The node comes before its children, and a visitor that returns true ends the whole walk.
    // RefreshFolderNode relies on this order to reopen parents before their children.
    if (visit(node))
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (WalkSubtree(node->child(i), visit))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The change notifier

TShellChangeNotifier::TShellChangeNotifier(QObject* parent) : QObject(parent) {}

void TShellChangeNotifier::SetRoot(const QString& path)
{
    if (path.compare(RootPath, Qt::CaseInsensitive) == 0)
        return;
    RootPath = path;
    Rearm();
}

void TShellChangeNotifier::SetOnChange(std::function<void()> handler)
{
    OnChange = std::move(handler);
    Rearm();
}

// Builds the watch anew from RootPath and OnChange, whichever of the two was just set. The old
// watcher goes first, so a missing handler or a path that is no directory, the empty one included,
// leaves nothing watched.
void TShellChangeNotifier::Rearm()
{
    Watcher.reset();
    if (!OnChange || !QFileInfo(RootPath).isDir())
        return;
    Watcher = std::make_unique<QFileSystemWatcher>(QStringList{RootPath});
    connect(Watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
        try {
            if (OnChange)
                OnChange();
        } catch (...) {
            ReportHandlerException("TShellChangeNotifier");
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The tree

TModCustomShellTreeView::TModCustomShellTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false); // the top node shows no expander line
    setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers work only on nodes flagged ItemIsEditable, which is why each place that makes
    // a node sets that flag. The finished edit arrives in NodeEdited through itemChanged.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        try {
            NodeExpanded(node);
        } catch (...) {
            ReportHandlerException("TModCustomShellTreeView");
        }
    });
    // itemChanged also fires when code sets a text, an icon or flags, not just after an edit by
    // the user. Hence the signal blockers around node setup and the SettingCaption flag.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
        try {
            NodeEdited(node, column);
        } catch (...) {
            ReportHandlerException("TModCustomShellTreeView");
        }
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node, QTreeWidgetItem*) {
        try {
            CurrentChanged(node);
        } catch (...) {
            ReportHandlerException("TModCustomShellTreeView");
        }
    });
    try {
        // Comes after the connections, since the top node gets its children through itemExpanded.
        // Virtual steps reached from here run this class's own versions, as a descendant is not
        // constructed yet, and OnAddFolder is still empty.
        CreateRoot();
    } catch (const EShellPathError&) {
        // The desktop always exists; a failure leaves an empty tree.
    }
}

TModCustomShellTreeView::~TModCustomShellTreeView()
{
    // Order matters: first no more change reports, then no more signals, then the nodes. Left to
    // the base destructor, the nodes would go after the members of this class are already gone.
    Notifier.reset();
    blockSignals(true);
    clear();
}

// Returns null for a null node, a node of another type and a node whose item is not set yet, so
// callers can pass currentItem() or itemAt() straight in and test just the result.
TShellFolder* TModCustomShellTreeView::NodeItem(const QTreeWidgetItem* node)
{
    const auto* shellNode = node != nullptr && node->type() == TShellTreeNode::kType
                                ? static_cast<const TShellTreeNode*>(node)
                                : nullptr;
    return shellNode != nullptr ? shellNode->Item.get() : nullptr;
}

void TModCustomShellTreeView::SetRoot(const QString& root)
{
    // Root names ignore case; two paths differing only in case are two folders.
    const bool same = IsRootName(root) && IsRootName(RootText) ? root.compare(RootText, Qt::CaseInsensitive) == 0
                                                               : root == RootText;
    if (same)
        return;
    OldRoot = RootText;
    RootText = root;
    ApplyRoot();
}

void TModCustomShellTreeView::ApplyRoot()
{
    // SelectItemID holds node pointers while this flag is set; a rebuild in the middle of its walk
    // would free them.
    if (UpdatingValue)
        return;
    CreateRoot();
}

void TModCustomShellTreeView::CreateRoot()
{
    // On failure RootText is back at OldRoot and the error goes on; the nodes and the root stay.
    RootFolderItem = CreateRootFolder(OldRoot, RootText);
    // Keeps CurrentChanged quiet while the new top node becomes current, so building the root does
    // not move the watch.
    CreatingRoot = true;
    const TWaitCursor wait;
    {
        const TNodesLock lock(this);
        ClearNodes();
        auto top = std::make_unique<TShellTreeNode>();
        // The node gets an item of its own, with no parent and the absolute id as its id.
        // RootFolderItem is separate and stays valid when the nodes are cleared.
        top->Item = std::make_unique<TShellFolder>(nullptr, RootFolderItem->ShellFolder, RootFolderItem->AbsoluteItemID);
        TShellTreeNode* node = top.get();
        const QSignalBlocker quiet(this);
        node->setText(0, node->Item->GetDisplayName());
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        SetNodeImages(node);
        SetExpander(node, node->Item->HasSubfolders());
        addTopLevelItem(top.release());
    }
    // The blocker and the lock have ended by now. ExpandNode needs live signals, because
    // setExpanded reaches NodeExpanded through itemExpanded; with signals blocked the root would
    // open without children.
    QTreeWidgetItem* node = topLevelItem(0);
    ExpandNode(node);
    setCurrentItem(node);
    CreatingRoot = false;
}

void TModCustomShellTreeView::SetObjectTypes(TShellObjectTypes types)
{
    ObjectTypesValue = types;
    // Nodes already read were chosen by the old types, so everything is rebuilt. Open branches and
    // the selection are lost, and the top node is current afterwards.
    CreateRoot();
}

void TModCustomShellTreeView::SetUseShellImages(bool use)
{
    UseShellImagesValue = use;
    // Setting an icon raises itemChanged, which would run NodeEdited for each node of the tree.
    const QSignalBlocker quiet(this);
    for (int i = 0; i < topLevelItemCount(); ++i)
        WalkSubtree(topLevelItem(i), [this](QTreeWidgetItem* node) {
            SetNodeImages(node);
            return false;
        });
}

void TModCustomShellTreeView::SetNodeImages(QTreeWidgetItem* node)
{
    const TShellFolder* item = NodeItem(node);
    if (!UseShellImagesValue || item == nullptr) {
        node->setIcon(0, QIcon());
        return;
    }
    // The open look serves as the selected look.
    QIcon icon = TShellFolder::GetShellImage(item->AbsoluteItemID, false, false);
    const QIcon open = TShellFolder::GetShellImage(item->AbsoluteItemID, false, true);
    // Each size of the open icon is added for the Selected mode. If it offers no sizes, Qt derives
    // the selected look from the closed icon.
    for (const QSize& size : open.availableSizes())
        icon.addPixmap(open.pixmap(size), QIcon::Selected);
    node->setIcon(0, icon);
}

void TModCustomShellTreeView::SetExpander(QTreeWidgetItem* node, bool show)
{
    // ShowIndicator draws the expander even on a node without children. That lets an unread folder
    // be opened at all, as its children are made only then.
    node->setChildIndicatorPolicy(show ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

void TModCustomShellTreeView::ClearNodes()
{
    const TNodesLock lock(this);
    // Removing nodes moves the current item, and CurrentChanged would be called with nodes that
    // are about to be freed.
    const QSignalBlocker quiet(this);
    clear(); // each node frees its item
}

void TModCustomShellTreeView::SetNodeCaption(QTreeWidgetItem* node, const QString& caption)
{
    // A flag rather than a signal blocker: NodeEdited ignores the change, while others connected
    // to itemChanged still hear of it.
    SettingCaption = true;
    node->setText(0, caption);
    SettingCaption = false;
}

bool TModCustomShellTreeView::OffersItem(const TShellFolder&) const
{
    return true;
}

void TModCustomShellTreeView::InitFolderNode(QTreeWidgetItem* node, const TItemIDList& id, QTreeWidgetItem* parentNode)
{
    // The node must be a TShellTreeNode, and the parent node must have an item with a bound
    // folder. Populate checks the parent before it calls this.
    auto* shellNode = static_cast<TShellTreeNode*>(node);
    TShellFolder* parentItem = NodeItem(parentNode);
    // The result can be null, and SortChildren places an item with a null folder after the
    // folders.
    TShellFolderRef folder = TShellFolder::GetChildShellFolder(parentItem->ShellFolder, id);
    shellNode->Item = std::make_unique<TShellFolder>(parentItem, folder, id);
    const QSignalBlocker quiet(this);
    shellNode->setText(0, TryGetChildDisplayName(*parentItem->ShellFolder, id, kSHGDN_INFOLDER));
    shellNode->setFlags(shellNode->flags() | Qt::ItemIsEditable);
    SetNodeImages(shellNode);
    bool expander = shellNode->Item->HasSubfolders();
    // When files are shown too, subfolders alone do not decide. A folder with three files and no
    // subfolder has something to open, so the test uses the same flags with which Populate will
    // read it.
    if ((ObjectTypesValue & Bit(otNonFolders)) != 0 && folder)
        expander = TShellFolder::HasSubItems(folder, ObjectTypesToFlags(ObjectTypesValue));
    SetExpander(shellNode, expander);
}

void TModCustomShellTreeView::Populate(QTreeWidgetItem* node)
{
    auto* shellNode = node->type() == TShellTreeNode::kType ? static_cast<TShellTreeNode*>(node) : nullptr;
    if (shellNode == nullptr || shellNode->Populated)
        return;
    // Set before the read, so a folder that cannot be enumerated is not tried again on each
    // opening of this node.
    shellNode->Populated = true;
    TShellFolder* item = shellNode->Item.get();
    if (item == nullptr || !item->ShellFolder)
        return;
    const TWaitCursor wait;
    const TNodesLock lock(this);
    const std::unique_ptr<TShellEnumerator> items = item->ShellFolder->EnumObjects(ObjectTypesToFlags(ObjectTypesValue));
    if (!items)
        return; // the node stays without children
    TItemIDList id;
    while (items->Next(id)) {
        auto child = std::make_unique<TShellTreeNode>();
        InitFolderNode(child.get(), id, node);
        // OffersItem decides first, and the handler is asked only about items that passed; it gets
        // canAdd as true and may clear it. A refused child is freed at the end of this pass, so
        // its item pointer must not be kept by the handler.
        bool canAdd = OffersItem(*child->Item);
        if (canAdd && OnAddFolder)
            OnAddFolder(this, child->Item.get(), canAdd);
        if (canAdd) {
            const QSignalBlocker quiet(this);
            // The parent node takes ownership here, which is why the pointer is released only once
            // the item is accepted.
            node->addChild(child.release());
        }
    }
    SortChildren(node);
}

void TModCustomShellTreeView::SortChildren(QTreeWidgetItem* node)
{
    // Folders first, then by caption as the user's locale sorts names.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers: "Trip 2" comes before "Trip 10".
    collator.setNumericMode(true);
    const QSignalBlocker quiet(this);
    // Children taken out of the tree lose their expanded state in the view. Populate sorts right
    // after making them, when none has been opened.
    QList<QTreeWidgetItem*> children = node->takeChildren();
    // A stable sort leaves items with equal captions in the order in which the namespace gave
    // them.
    std::stable_sort(children.begin(), children.end(), [&collator](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const TShellFolder* itemA = NodeItem(a);
        const TShellFolder* itemB = NodeItem(b);
        const bool folderA = itemA != nullptr && itemA->ShellFolder != nullptr;
        const bool folderB = itemB != nullptr && itemB->ShellFolder != nullptr;
        if (folderA != folderB)
            return folderA;
        return collator.compare(a->text(0), b->text(0)) < 0;
    });
    node->addChildren(children);
}

void TModCustomShellTreeView::ExpandNode(QTreeWidgetItem* node)
{
    if (node == nullptr)
        return;
    // setExpanded on an open node emits nothing, so that case calls NodeExpanded directly. For a
    // node already read this merely brings its expander up to date.
    if (!node->isExpanded())
        node->setExpanded(true); // NodeExpanded does the work
    else
        NodeExpanded(node);
}

void TModCustomShellTreeView::NodeExpanded(QTreeWidgetItem* node)
{
    TShellFolder* item = NodeItem(node);
    if (item == nullptr)
        return;
    if (!item->IsFolder()) {
        // A file is opened with the desktop; the current folder of the program never changes.
        const QSignalBlocker quiet(this);
        node->setExpanded(false);
        QString path = item->GetPathName();
        TShellContextMenu(QStringList{path}).InvokeCommand("open");
        return;
    }
    Populate(node);
    // The expander was a forecast made before reading. OffersItem or OnAddFolder may have refused
    // every child, so it is now set by the real count, and an empty node is closed again.
    SetExpander(node, node->childCount() > 0);
    if (node->childCount() == 0) {
        const QSignalBlocker quiet(this);
        node->setExpanded(false);
    }
}

QTreeWidgetItem* TModCustomShellTreeView::FindFolderNode(const TItemIDList& absoluteId, QTreeWidgetItem* start) const
{
    // A null id matches nothing. RefreshFolderNode relies on this when there was no current or top
    // item. The search covers nodes that exist already and reads no folder.
    if (absoluteId.isNull())
        return nullptr;
    QTreeWidgetItem* found = nullptr;
    const auto visit = [&](QTreeWidgetItem* node) {
        const TShellFolder* item = NodeItem(node);
        if (item != nullptr && IsSameShellItem(item->AbsoluteItemID, absoluteId)) {
            found = node;
            return true;
        }
        return false;
    };
    if (start != nullptr) {
        WalkSubtree(start, visit);
    } else {
        for (int i = 0; i < topLevelItemCount() && found == nullptr; ++i)
            WalkSubtree(topLevelItem(i), visit);
    }
    return found;
}

QTreeWidgetItem* TModCustomShellTreeView::RefreshFolderNode(QTreeWidgetItem* node)
{
    TShellFolder* item = NodeItem(node);
    if (item == nullptr || !item->ShellFolder)
        return nullptr;
    // The row at the top edge of the view, or null in an empty tree. It and the current item are
    // remembered by id, because either node may be among those freed below.
    QTreeWidgetItem* topVisible = itemAt(QPoint(1, 1));
    const TItemIDList topId = NodeItem(topVisible) != nullptr ? NodeItem(topVisible)->AbsoluteItemID : TItemIDList();
    const TItemIDList selectedId =
        NodeItem(currentItem()) != nullptr ? NodeItem(currentItem())->AbsoluteItemID : TItemIDList();

    QTreeWidgetItem* fresh = nullptr;
    {
        const TWaitCursor wait;
        const TNodesLock lock(this);
        auto replacement = std::make_unique<TShellTreeNode>();
        // Binds the folder again from the absolute id instead of reusing the old binding. The
        // parent item is shared, which holds because the parent node is not replaced.
        replacement->Item =
            std::make_unique<TShellFolder>(item->ParentItem, BindToShellFolder(item->AbsoluteItemID), item->ItemID);
        fresh = replacement.get();
        {
            const QSignalBlocker quiet(this);
            fresh->setText(0, replacement->Item->GetDisplayName());
            fresh->setFlags(fresh->flags() | Qt::ItemIsEditable);
            QTreeWidgetItem* parent = node->parent();
            // The new node takes the old one's index: with the old node at 2, the new one becomes
            // 2 and the old one 3 until it is freed.
            if (parent != nullptr)
                parent->insertChild(parent->indexOfChild(node), replacement.release());
            else
                insertTopLevelItem(indexOfTopLevelItem(node), replacement.release());
        }
        Populate(fresh);
        SetNodeImages(fresh);
        SetExpander(fresh, fresh->childCount() > 0);

        // Every branch that was open is open again where its folder still exists.
        std::vector<TItemIDList> expanded;
        // Must run before the old node is freed, as the old branch is the sole record of what was
        // open. Ids are copied out since the nodes will not survive.
        WalkSubtree(node, [&expanded](QTreeWidgetItem* old) {
            if (old->isExpanded() && NodeItem(old) != nullptr)
                expanded.push_back(NodeItem(old)->AbsoluteItemID);
            return false;
        });
        const QSignalBlocker quiet(this);
        std::unique_ptr<QTreeWidgetItem> doomed(node); // frees the old node and its items
        // From here on node and item are gone; callers must use the returned node instead.
        doomed.reset();
        // Parents come before their children in this list. With A and A/B open, A is read first,
        // and only then does a node for B exist to be found.
        for (const TItemIDList& id : expanded) {
            QTreeWidgetItem* counterpart = FindFolderNode(id, fresh);
            if (counterpart != nullptr) {
                // Signals are blocked here, so setExpanded alone would not read the folder;
                // NodeExpanded is called by hand first.
                NodeExpanded(counterpart);
                counterpart->setExpanded(counterpart->childCount() > 0);
            }
        }
    }
    // Runs with signals on again, so the restored selection reaches CurrentChanged. Scrolling
    // comes last because making an item current can itself scroll the view.
    QTreeWidgetItem* first = topLevelItem(0);
    if (QTreeWidgetItem* selected = FindFolderNode(selectedId, first))
        setCurrentItem(selected);
    if (QTreeWidgetItem* top = FindFolderNode(topId, first))
        scrollToItem(top, QAbstractItemView::PositionAtTop);
    return fresh;
}

void TModCustomShellTreeView::RefreshSelected()
{
    if (currentItem() != nullptr)
        RefreshFolderNode(currentItem());
}

void TModCustomShellTreeView::SelectPath(const QString& path)
{
    const TItemIDList id = GetDesktopShellFolder()->ParseDisplayName(path);
    if (id.isNull())
        throw EShellPathError(path);
    SelectItemID(id);
}

void TModCustomShellTreeView::SelectItemID(const TItemIDList& absoluteId)
{
    if (UpdatingValue || absoluteId.isNull())
        return;
    const TShellFolder* selected = NodeItem(currentItem());
    // The wanted item is already current, so no branch is opened and no signal raised.
    if (selected != nullptr && IsSameShellItem(selected->AbsoluteItemID, absoluteId))
        return;
    UpdatingValue = true;
    try {
        // Each step is looked for among the children of the node reached first: a folder the tree
        // shows twice (the home folder on the desktop and on the computer) is opened where the
        // list leads, not where an earlier opened branch holds it too.
        const auto next = [this](const TItemIDList& id, QTreeWidgetItem* from) -> QTreeWidgetItem* {
            // Direct children are tried first; the fallback searches the whole branch, including
            // the starting node itself, which is how a link that is the top node is found.
            for (int i = 0; i < from->childCount(); ++i) {
                const TShellFolder* item = NodeItem(from->child(i));
                if (item != nullptr && IsSameShellItem(item->AbsoluteItemID, id))
                    return from->child(i);
            }
            return FindFolderNode(id, from);
        };
        QTreeWidgetItem* reached = topLevelItem(0);
        const TItemIDListArray chain = GetItemIDListChain(absoluteId);
        // The last link is not opened: for links A, A/B, A/B/C it opens A and A/B, and A/B/C is
        // only selected. Opening the target would start a file with the desktop. Writing i + 1 <
        // size also keeps an empty chain from wrapping below zero.
        for (size_t i = 0; i + 1 < chain.size() && reached != nullptr; ++i) {
            // A link without a node is skipped and the search goes on from the same place. With a
            // root deep in the namespace, the links above it are passed over this way.
            if (QTreeWidgetItem* found = next(chain[i], reached)) {
                ExpandNode(found);
                reached = found;
            }
        }
        // If the target has no node, the selection stays as it was, though branches opened on the
        // way remain open.
        if (QTreeWidgetItem* target = reached != nullptr ? next(absoluteId, reached) : nullptr)
            setCurrentItem(target);
    } catch (...) {
        // Left set after an error, the flag would make later calls of SelectItemID and ApplyRoot
        // return without doing anything.
        UpdatingValue = false;
        throw;
    }
    UpdatingValue = false;
}

QString TModCustomShellTreeView::GetSelectedPath() const
{
    const TShellFolder* item = NodeItem(currentItem());
    return item != nullptr ? item->GetPathName() : QString();
}

void TModCustomShellTreeView::NodeEdited(QTreeWidgetItem* node, int column)
{
    if (SettingCaption || column != 0)
        return;
    TShellFolder* item = NodeItem(node);
    if (item == nullptr)
        return;
    const QString before = item->GetDisplayName();
    QString text = node->text(0);
    // An icon or flag change also arrives here, with the text unchanged; it must not lead to a
    // rename.
    if (text == before)
        return;
    if (text.isEmpty()) {
        SetNodeCaption(node, before); // an emptied caption is a cancelled edit
        return;
    }
    bool renamed = false;
    try {
        // Rename can fail by returning false or by throwing. Both put the old caption back, so the
        // tree does not show a name the item did not get.
        renamed = item->Rename(text);
    } catch (...) {
        SetNodeCaption(node, before);
        throw;
    }
    SetNodeCaption(node, renamed ? text : before);
}

void TModCustomShellTreeView::CurrentChanged(QTreeWidgetItem* node)
{
    if (CreatingRoot || node == nullptr)
        return;
    RetargetNotifier(node);
}

void TModCustomShellTreeView::RetargetNotifier(QTreeWidgetItem* node)
{
    ChangingNode = node;
    // Saved because SetAutoRefresh(false) overwrites the value. Off and on again rebuilds the
    // notifier for ChangingNode, which is set just for these calls; with refresh off, nothing is
    // watched afterwards.
    const bool wasOn = AutoRefreshValue;
    SetAutoRefresh(false);
    SetAutoRefresh(wasOn);
    ChangingNode = nullptr;
}

void TModCustomShellTreeView::SetAutoRefresh(bool on)
{
    AutoRefreshValue = on;
    Notifier.reset();
    if (!on)
        return;
    // Outside RetargetNotifier, ChangingNode is null and the root folder is watched until the
    // current node next changes.
    const TShellFolder* item = ChangingNode != nullptr ? NodeItem(ChangingNode) : RootFolderItem.get();
    if (item == nullptr)
        return;
    Notifier = std::make_unique<TShellChangeNotifier>();
    Notifier->WatchSubTree = false;
    // The path goes in before the handler. Without a handler Rearm starts no watcher, so the watch
    // is set up once, on the right folder.
    Notifier->SetRoot(item->GetPathName());
    Notifier->SetOnChange([this] { RefreshSelected(); });
}

void TModCustomShellTreeView::ExecuteVerb(const QByteArray& verb, bool& handled)
{
    // Renaming happens in the tree's own editor, and NodeEdited does the rest. For other verbs
    // handled is left as the caller set it.
    if (verb.compare("rename", Qt::CaseInsensitive) == 0 && currentItem() != nullptr) {
        editItem(currentItem(), 0);
        handled = true;
    }
    // "open" goes to the desktop as it is: the program's current folder never changes.
}

void TModCustomShellTreeView::VerbCompleted(const QByteArray& verb, bool succeeded)
{
    QTreeWidgetItem* selected = currentItem();
    if (!succeeded || selected == nullptr)
        return;
    if (verb.compare("delete", Qt::CaseInsensitive) == 0) {
        const TShellFolder* item = NodeItem(selected);
        const QString path = item != nullptr ? item->GetPathName() : QString();
        // A verb that succeeded is no proof that the folder is gone, so the disk is asked. An item
        // without a path cannot be checked this way and keeps its node.
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            // Destroying a QTreeWidgetItem takes it out of its tree along with its children.
            // Signals stay on, so the node that becomes current next gets the watch.
            std::unique_ptr<QTreeWidgetItem> doomed(selected);
        }
    } else if (verb.compare("paste", Qt::CaseInsensitive) == 0) {
        // The pasted items are not known here, so the whole node is read again.
        RefreshFolderNode(selected);
    }
}

void TModCustomShellTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    try {
        // The menu belongs to the current node, not to whatever lies under the pointer. With no
        // current node, or with AutoContextMenus off, the event goes to Qt's own handling.
        if (AutoContextMenus && contextMenuPolicy() == Qt::DefaultContextMenu && currentItem() != nullptr) {
            InvokeContextMenu(this, NodeItem(currentItem()), event->pos().x(), event->pos().y());
            return;
        }
        QTreeWidget::contextMenuEvent(event);
    } catch (...) {
        ReportHandlerException("TModCustomShellTreeView");
    }
}

} // namespace woc::shellctrls
