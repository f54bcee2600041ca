#pragma once
// What the application object reaches of the picture browser: the folder tree's server, the
// image views with their grouping engine and rotation bar. The browser implements these; the
// program entry installs the factory; tests use fakes. Also the texts the views show.
//
// Main thread.

#include "foundation/ui/file_usage_db.h"

#include <QString>
#include <QStringList>

class QWidget;

#include <cstdint>
#include <functional>

namespace woc {

class IImageGridView;

// Binds the one folder tree shown at a time to a root and a remembered path.
class ITreeViewServer {
public:
    virtual ~ITreeViewServer() = default;
    virtual void SetRememberedPath(const QString& path) = 0;
    virtual void SetPicturesFolder(const QString& path) = 0;
    virtual void SetChangeCallback(std::function<void()> callback) = 0;
    // The root is the desktop (or the home folder) and was not changed elsewhere.
    virtual bool IsRootDesktop() const = 0;
    virtual bool IsRootHomeFolder() const = 0;
    virtual void ResetRootToDesktop() = 0;
    virtual void SetRootToHomeFolder() = 0;
    virtual void MarkRootChanged() = 0;
    // MarkRootChanged was the last root change (the clipboard source).
    virtual bool IsRootChangedElsewhere() const = 0;
    // Binds the tree view (opening the remembered path when asked); the bound view or nullptr.
    virtual void BindTreeView(QWidget* treeView, bool openRememberedPath) = 0;
    virtual QWidget* BoundTreeView() const = 0;
    // Remembers the folder as pending; with a bound view the root goes back to the desktop, the
    // folder is opened and selected, the pending folder cleared, and the answer is true.
    virtual bool OpenFolder(const QString& folder) = 0;
};

class IGroupImagesEngine {
public:
    virtual ~IGroupImagesEngine() = default;
    virtual int32_t GroupCriterion() const = 0;
    virtual int32_t GroupOrder() const = 0;
    virtual int32_t SortCriterion() const = 0;
    virtual int32_t SortOrder() const = 0;
    virtual void SetGroupCriterion(int32_t value) = 0;
    virtual void SetGroupOrder(int32_t value) = 0;
    virtual void SetSortCriterion(int32_t value) = 0;
    virtual void SetSortOrder(int32_t value) = 0;
    virtual void MarkForRegroup() = 0;
    virtual void Regroup() = 0;
};

class IImageRotationBar {
public:
    virtual ~IImageRotationBar() = default;
    virtual void RefreshState() = 0;
};

// An image view of the browser as the shared picture actions see it.
class IImageViewEx {
public:
    virtual ~IImageViewEx() = default;
    virtual IGroupImagesEngine* GroupingEngine() = 0;
    virtual IImageRotationBar* RotationBar() = 0; // nullptr when it has none
    virtual int Tag() const = 0;
    virtual void SetShowCaptions(bool show) = 0;
    virtual void SetIncludeSubfolders(bool include) = 0;
    virtual void SetRememberSelection(bool remember) = 0;
    virtual int GetImageCount() const = 0;
    virtual int GetSelectedCount() const = 0;
    // The pictures' file names in grid order: all of them, or the selected ones.
    virtual QStringList GetFileNames(bool all)
    {
        (void)all;
        return {};
    }
    // The view as the rotation module works on it; nullptr for a view it cannot work on. Owned
    // by the view.
    virtual IImageGridView* RotationGridView() { return nullptr; }
};

// What the application object asks of the browser's owner.
class IAppViewServices {
public:
    virtual ~IAppViewServices() = default;
    virtual ITreeViewServer* MakeTreeViewServer() = 0; // owned by the maker
    // A rotation bar made in the panel and bound to the view.
    virtual void MakeRotationBar(QWidget* panel, IImageViewEx* view) = 0;
};

// A view whose tag has this bit never includes subfolders.
constexpr int kNoSubfoldersTag = 4096;

// "%d photo" / "%d photos" of a view: the selected pictures, else all of them.
QString SelectionCountCaption(int selectedCount, int imageCount);

// The usage part of a thumbnail's hint: empty without entries, else CR LF CR LF, "Used on:" or
// "Used on the following pages:", CR LF and the entries ("Cover(2),4").
QString FileUsageText(const TFileUsageList& usage);

} // namespace woc
