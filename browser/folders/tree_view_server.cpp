#include "browser/folders/tree_view_server.h"

#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>
#include <utility>

namespace woc {

TTreeViewServer::~TTreeViewServer()
{
    if (!TreeView.isNull())
        TreeView->OnFolderSelected = nullptr;
}

QString TTreeViewServer::GetHomeFolder() const
{
    if (!HomeFolder.isEmpty() && QFileInfo(HomeFolder).isDir())
        return HomeFolder;
    for (const auto location : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return QDir::homePath();
}

bool TTreeViewServer::IsRootDesktop() const
{
    return !TreeView.isNull() && !RootChanged && TreeView->Root().compare(kDesktopRoot, Qt::CaseInsensitive) == 0;
}

bool TTreeViewServer::IsRootHomeFolder() const
{
    return !TreeView.isNull() && !RootChanged && TreeView->Root().compare(GetHomeFolder(), Qt::CaseInsensitive) == 0;
}

void TTreeViewServer::SetRoot(const QString& root)
{
    RootChanged = false;
    Root = root;
    if (!TreeView.isNull())
        TreeView->SetRoot(root);
    if (OnRootChanged)
        OnRootChanged();
}

void TTreeViewServer::ResetRootToDesktop()
{
    if (!RememberedPath.isEmpty() && !TreeView.isNull())
        TreeView->SelectionBlocked = true;
    try {
        SetRoot(kDesktopRoot);
    } catch (...) {
        if (!TreeView.isNull())
            TreeView->SelectionBlocked = false;
        throw;
    }
    if (!TreeView.isNull()) {
        TreeView->SelectionBlocked = false;
        OpenRememberedFolder();
    }
}

void TTreeViewServer::OpenRememberedFolder()
{
    if (!RememberedPath.isEmpty())
        TreeView->SelectNodePath(RememberedPath);
    // A folder below the top is the one the customer chose last. The top node alone (a first
    // start remembers just the desktop), or a folder that is gone, opens the pictures folder:
    // the tree shows the customer's photos, not the folders above them.
    const QTreeWidgetItem* chosen = TreeView->currentItem();
    if ((chosen != nullptr && chosen->parent() != nullptr) || !IsRootDesktop())
        return;
    const QString pictures = GetHomeFolder();
    if (!QFileInfo(pictures).isDir())
        return;
    // No choice of the customer's: it is not remembered.
    auto reporting = std::exchange(TreeView->OnFolderSelected, nullptr);
    try {
        TreeView->SelectPath(pictures);
    } catch (const std::exception&) {
        // A folder the namespace cannot reach leaves the top node chosen.
    }
    if (!TreeView.isNull())
        TreeView->OnFolderSelected = std::move(reporting);
}

void TTreeViewServer::SetRootToHomeFolder()
{
    SetRoot(GetHomeFolder());
}

void TTreeViewServer::RememberSelection()
{
    if (IsRootDesktop())
        RememberedPath = TreeView->GetSelectedNodePath();
}

QWidget* TTreeViewServer::BoundTreeView() const
{
    return TreeView.data();
}

void TTreeViewServer::BindTreeView(QWidget* treeView, bool applyRoot)
{
    if (!TreeView.isNull())
        TreeView->OnFolderSelected = nullptr;
    TreeView = qobject_cast<TWOCShellTreeView*>(treeView);
    if (TreeView.isNull())
        return;
    TreeView->OnFolderSelected = nullptr;
    TreeView->SelectionBlocked = false;
    // Restoring the root and the selection is best effort: the tree stays usable either way.
    try {
        if (!Root.isEmpty() && Root != TreeView->Root() && applyRoot)
            TreeView->SetRoot(Root);
        if (!ApplyPendingPath())
            OpenRememberedFolder();
        if (TImageViewEx* view = TreeView->GetImageView()) {
            const QString path = TreeView->GetSelectedPath();
            if (!path.isEmpty() && QFileInfo(path).isDir())
                view->SetFolder(path);
        }
    } catch (...) {
    }
    TreeView->OnFolderSelected = [this](TWOCShellTreeView*) { RememberSelection(); };
}

bool TTreeViewServer::ApplyPendingPath()
{
    if (PendingPath.isEmpty() || TreeView.isNull())
        return false;
    ResetRootToDesktop();
    TreeView->SelectPath(PendingPath);
    RememberSelection();
    PendingPath.clear();
    return true;
}

bool TTreeViewServer::OpenFolder(const QString& folder)
{
    PendingPath = folder;
    return ApplyPendingPath();
}

} // namespace woc
