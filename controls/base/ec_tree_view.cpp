/*
 * Shows a folder hierarchy in a tree that is read from an IFolderSource one level at a time. Each
 * node stores its path and a loaded flag in item data; expanding a node, by the user or from code,
 * triggers FillNode, which asks the source once for its subfolders. SelectPath reads levels as it
 * descends, while FindNode searches only what is already there. RefreshFolderNode replaces the
 * children of a node that has been read and restores the selection by path, since the old items
 * are deleted.
 */
#include "controls/base/ec_tree_view.h"

#include "controls/base/ec_text_controls.h"
#include "controls/styles/control_styles.h"

#include <QSet>

namespace woc {

namespace {

constexpr int kPathRole = Qt::UserRole;
// True when there is nothing left to read: the children were fetched, or the source reported none.
constexpr int kLoadedRole = Qt::UserRole + 1;

// `path` is the folder itself or lies below it.
bool IsAtOrBelow(const QString& path, const QString& folder)
{
    // Beyond this test, a path that starts with the folder is also longer than it, which keeps the
    // at() below in range.
    if (path == folder)
        return true;
    // A folder such as "/" already ends in the separator, so the prefix is enough. For others the
    // next character must be a slash: "/ab" starts with "/a" but is not below it.
    if (folder.endsWith(QLatin1Char('/')))
        return path.startsWith(folder);
    return path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

} // namespace

TECTreeView::TECTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Calls to setExpanded(true) from code come through here as well, and RefreshFolderNode relies
    // on that to read children again.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillNode(item); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { Q_EMIT SelectedFolderChanged(NodePath(current)); });
    SetStyle(QByteArray());
}

void TECTreeView::SetStyle(const QByteArray& name)
{
    m_styleName = name;
    const auto* style = GetStyleDataAs<TECTreeViewStyle>(TECTreeViewStyle::kKind, name);
    if (style && style->FontStyle(0))
        ApplyStyleFont(this, style->Fonts[0]);
}

// The pointer is kept and used on later expansions, so the source must stay valid while it is set.
// Null leaves the tree empty.
void TECTreeView::SetFolderSource(IFolderSource* source)
{
    m_source = source;
    Rebuild();
}

void TECTreeView::SetRoot(const QString& root)
{
    m_root = root;
    Rebuild();
}

QString TECTreeView::NodePath(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kPathRole).toString() : QString();
}

// Needs a node that is not null, unlike NodePath, which gives an empty path for null.
bool TECTreeView::IsLoaded(const QTreeWidgetItem* node)
{
    return node->data(0, kLoadedRole).toBool();
}

QString TECTreeView::GetSelectedPath() const
{
    return NodePath(currentItem());
}

void TECTreeView::Rebuild()
{
    // The root folder gets no node of its own; its subfolders become the top level.
    clear();
    if (m_source)
        AddEntries(nullptr, m_source->SubFolders(m_root));
}

void TECTreeView::AddEntries(QTreeWidgetItem* node, const QList<TFolderEntry>& entries)
{
    for (const TFolderEntry& entry : entries) {
        auto* item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(this);
        item->setText(0, entry.Caption);
        item->setData(0, kPathRole, entry.Path);
        item->setData(0, kLoadedRole, !entry.HasChildren);
        // Read on first expanding; until then the expander says there may be folders.
        item->setChildIndicatorPolicy(entry.HasChildren ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
}

void TECTreeView::FillNode(QTreeWidgetItem* node)
{
    if (node == nullptr || IsLoaded(node) || m_source == nullptr)
        return;
    // Set before the read, so a nested call for the same node returns at once.
    node->setData(0, kLoadedRole, true);
    AddEntries(node, m_source->SubFolders(NodePath(node)));
    // Now the expander depends on real children: if the source announced subfolders but returned
    // none, it disappears.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* TECTreeView::FindNode(const QString& path) const
{
    // A generic lambda cannot name itself, so it receives itself as `self` to recurse. Branches
    // that cannot contain the path are cut off early, and a folder in an unread branch gives null.
    const auto search = [&path](auto& self, QTreeWidgetItem* item) -> QTreeWidgetItem* {
        if (NodePath(item) == path)
            return item;
        if (!IsAtOrBelow(path, NodePath(item)))
            return nullptr;
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem* found = self(self, item->child(i)))
                return found;
        return nullptr;
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = search(search, topLevelItem(i)))
            return found;
    return nullptr;
}

bool TECTreeView::SelectPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* found = nullptr;
    while (true) {
        // Unread nodes have no children yet, so each level is filled before it is searched. For
        // "/a/b" the top level yields "/a", which is filled, and then its child "/a/b" matches
        // exactly.
        if (parent)
            FillNode(parent);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* child = parent ? parent->child(i) : topLevelItem(i);
            if (IsAtOrBelow(path, NodePath(child)))
                next = child;
        }
        if (next == nullptr)
            return false;
        if (NodePath(next) == path) {
            found = next;
            break;
        }
        parent = next;
    }
    // Opens the ancestors only; the selected folder itself is not expanded.
    for (QTreeWidgetItem* up = found->parent(); up; up = up->parent())
        up->setExpanded(true);
    setCurrentItem(found);
    scrollToItem(found);
    return true;
}

void TECTreeView::RefreshFolderNode(QTreeWidgetItem* node)
{
    if (m_source == nullptr)
        return;
    if (node && !IsLoaded(node))
        return; // not read yet: read when expanded
    // Paths are noted now because the items that carry them are deleted below.
    const QString selected = GetSelectedPath();
    const int count = node ? node->childCount() : topLevelItemCount();
    QSet<QString> expanded;
    QList<QTreeWidgetItem*> old;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = node ? node->child(i) : topLevelItem(i);
        if (child->isExpanded())
            expanded.insert(NodePath(child));
        old << child;
    }
    // True only when the selection lies strictly below the node, since only then does the deletion
    // remove it. A null node stands for the whole top level.
    const bool selectionBelow = currentItem() && (node == nullptr || IsAtOrBelow(selected, NodePath(node))) &&
                                selected != NodePath(node);
    // Deleting an item takes it out of the tree and shifts its siblings' indexes, hence the
    // separate list.
    qDeleteAll(old);
    AddEntries(node, m_source->SubFolders(node ? NodePath(node) : m_root));
    const int fresh = node ? node->childCount() : topLevelItemCount();
    for (int i = 0; i < fresh; ++i) {
        QTreeWidgetItem* child = node ? node->child(i) : topLevelItem(i);
        // Only direct children are expanded again; deeper levels come back collapsed, apart from
        // those SelectPath opens.
        if (expanded.contains(NodePath(child)))
            child->setExpanded(true); // reads it again
    }
    // If the selected folder no longer exists, the refreshed node becomes current, or no item at
    // all for the top level.
    if (selectionBelow && !SelectPath(selected))
        setCurrentItem(node);
}

} // namespace woc
