#include "browser/folders/tree_view_server.h"

#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    const bool select = !RememberedPath.isEmpty();
    if (select && !TreeView.isNull())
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
        if (select)
            TreeView->SelectNodePath(RememberedPath);
    }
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
        if (!ApplyPendingPath() && !RememberedPath.isEmpty())
            TreeView->SelectNodePath(RememberedPath);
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
