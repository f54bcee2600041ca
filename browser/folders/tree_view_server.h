#pragma once
// The one tree view server of the program: it carries the folder tree's state from page to page
// (the root, the folder last chosen under the desktop, the user's picture folder, whether the
// clipboard is the picture source) and binds each page's tree when the page is shown.
//
// Main thread.

#include "app/core/picture_views.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace woc {

class TWOCShellTreeView;

inline constexpr char kDesktopRoot[] = "rfDesktop";

class TTreeViewServer : public ITreeViewServer {
public:
    TTreeViewServer() = default;
    // The bound tree stops reporting to the server.
    ~TTreeViewServer() override;
    TTreeViewServer(const TTreeViewServer&) = delete;
    TTreeViewServer& operator=(const TTreeViewServer&) = delete;

    // ---- ITreeViewServer
    void SetRememberedPath(const QString& path) override { RememberedPath = path; }
    void SetPicturesFolder(const QString& path) override { HomeFolder = path; }
    void SetChangeCallback(std::function<void()> callback) override { OnRootChanged = std::move(callback); }
    bool IsRootDesktop() const override;
    bool IsRootHomeFolder() const override;
    void ResetRootToDesktop() override;
    void SetRootToHomeFolder() override;
    void MarkRootChanged() override { RootChanged = true; }
    bool IsRootChangedElsewhere() const override { return RootChanged; }
    // Releases the tree's selection block, applies the root, opens the pending folder or else the
    // remembered one, and from then on remembers the tree's selections.
    void BindTreeView(QWidget* treeView, bool applyRoot) override;
    QWidget* BoundTreeView() const override;
    bool OpenFolder(const QString& folder) override;

    // The node path of the folder last chosen under the desktop (stored at exit).
    const QString& GetRememberedPath() const { return RememberedPath; }
    // The picture folder when it exists, else the user's pictures folder.
    QString GetHomeFolder() const;
    void SetRoot(const QString& root);
    // The bound tree's selected folder, when the root is the desktop.
    void RememberSelection();

private:
    bool ApplyPendingPath();
    // Selects the remembered folder in the bound tree, else the pictures folder.
    void OpenRememberedFolder();

    QString RememberedPath;
    QPointer<TWOCShellTreeView> TreeView;
    QString Root;
    QString PendingPath;
    QString HomeFolder;
    bool RootChanged = false;
    std::function<void()> OnRootChanged;
};

} // namespace woc
