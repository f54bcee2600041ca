#pragma once
// The styled folder tree every page shows beside its pictures: a tree widget over a folder
// source, whose folders are read when their node is first expanded, with the "tree_view" style's
// font.
//
// The folders themselves (drives, the user's folders, watching for changes, folder commands) are
// the photo browser's; it implements IFolderSource, and the view only shows what the source
// lists. Paths are the source's own texts; a path below another starts with it and a '/'. Main
// thread only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTreeWidget>

namespace woc {

// One folder as the source lists it.
struct TFolderEntry {
    QString Path;
    QString Caption;
    // The folder may have sub-folders: its node gets an expander and is read on expanding.
    bool HasChildren = false;
};

class IFolderSource {
public:
    virtual ~IFolderSource() = default;
    // The folders directly below `path`; an empty path names the top of the tree.
    virtual QList<TFolderEntry> SubFolders(const QString& path) = 0;
};

class TECTreeView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)

public:
    explicit TECTreeView(QWidget* parent = nullptr);

    QByteArray Style() const { return m_styleName; }
    // Takes the style's font when the style has one.
    void SetStyle(const QByteArray& name);

    // The source stays the caller's; setting it (or nullptr) builds the tree again.
    void SetFolderSource(IFolderSource* source);
    IFolderSource* FolderSource() const { return m_source; }
    // The folder the tree starts below (empty: the source's top).
    QString Root() const { return m_root; }
    void SetRoot(const QString& root);

    QString GetSelectedPath() const;
    // Expands the way down to the folder and selects it; false (selection unchanged) when a
    // folder on the way is not listed.
    bool SelectPath(const QString& path);
    // Reads the node's sub-folders again (the top level for nullptr), keeping the expanded
    // folders that are still there expanded and the selection when its folder is still there.
    void RefreshFolderNode(QTreeWidgetItem* node);
    // The node of a folder that has been read, or nullptr.
    QTreeWidgetItem* FindNode(const QString& path) const;
    static QString NodePath(const QTreeWidgetItem* node);

Q_SIGNALS:
    void SelectedFolderChanged(const QString& path);

private:
    void Rebuild();
    void FillNode(QTreeWidgetItem* node);
    void AddEntries(QTreeWidgetItem* node, const QList<TFolderEntry>& entries);
    static bool IsLoaded(const QTreeWidgetItem* node);

    IFolderSource* m_source = nullptr;
    QString m_root;
    QByteArray m_styleName;
};

} // namespace woc
