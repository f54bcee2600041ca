// The styled folder tree over a fake folder source: folders read only on expanding, selecting a
// deep path, a path that is not there, refreshing a node that changed, and the style's font.
#include "controls/base/ec_tree_view.h"

#include "skin_fixture.h"

#include "controls/styles/control_styles.h"

#include <QMap>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// Folders by path; asking is counted per path.
class FakeFolders : public IFolderSource {
public:
    QList<TFolderEntry> SubFolders(const QString& path) override
    {
        ++Asked[path];
        QList<TFolderEntry> entries;
        for (const QString& child : Tree.value(path))
            entries.append({child, child.section(QLatin1Char('/'), -1), Tree.contains(child)});
        return entries;
    }

    QMap<QString, QStringList> Tree{
        {QString(), {"/home", "/media"}},
        {"/home", {"/home/ann", "/home/bob"}},
        {"/home/ann", {"/home/ann/Pictures", "/home/ann/Pictures 2"}},
        {"/home/ann/Pictures", {"/home/ann/Pictures/2024"}},
    };
    QMap<QString, int> Asked;
};

QStringList Captions(const QTreeWidgetItem* node)
{
    QStringList captions;
    for (int i = 0; i < node->childCount(); ++i)
        captions << node->child(i)->text(0);
    return captions;
}

TEST(ECTreeView, ReadsFoldersOnlyWhenExpanded)
{
    FakeFolders folders;
    TECTreeView tree;
    tree.SetFolderSource(&folders);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("home"));
    EXPECT_EQ(folders.Asked.value("/home"), 0);
    // A folder with sub-folders offers the expander before it is read; one without does not.
    EXPECT_EQ(tree.topLevelItem(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_NE(tree.topLevelItem(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    tree.topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(Captions(tree.topLevelItem(0)), (QStringList{"ann", "bob"}));
    tree.topLevelItem(0)->setExpanded(false);
    tree.topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(folders.Asked.value("/home"), 1);
    EXPECT_EQ(folders.Asked.value("/home/ann"), 0);
}

TEST(ECTreeView, SelectsDeepPathsAndRefusesMissingOnes)
{
    FakeFolders folders;
    TECTreeView tree;
    tree.SetFolderSource(&folders);
    QSignalSpy changed(&tree, &TECTreeView::SelectedFolderChanged);

    struct Case {
        const char* path;
        bool found;
        const char* selected;
    } cases[] = {
        {"/home/ann/Pictures/2024", true, "/home/ann/Pictures/2024"},
        // A prefix of a caption is not its folder.
        {"/home/ann/Pic", false, "/home/ann/Pictures/2024"},
        {"/home/ann/Pictures 2", true, "/home/ann/Pictures 2"},
        {"/home/carl", false, "/home/ann/Pictures 2"},
        {"/media", true, "/media"},
        {"", false, "/media"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(tree.SelectPath(QString::fromUtf8(c.path)), c.found);
        EXPECT_EQ(tree.GetSelectedPath(), QString::fromUtf8(c.selected));
    }
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("/media"));
    EXPECT_TRUE(tree.FindNode("/home/ann")->isExpanded());
}

TEST(ECTreeView, RefreshKeepsExpandedFoldersAndTheSelection)
{
    FakeFolders folders;
    TECTreeView tree;
    tree.SetFolderSource(&folders);
    ASSERT_TRUE(tree.SelectPath("/home/ann/Pictures/2024"));
    folders.Tree["/home"] = QStringList{"/home/ann", "/home/cleo"};

    QTreeWidgetItem* home = tree.FindNode("/home");
    tree.RefreshFolderNode(home);
    EXPECT_EQ(Captions(home), (QStringList{"ann", "cleo"}));
    EXPECT_TRUE(tree.FindNode("/home/ann")->isExpanded());
    EXPECT_EQ(tree.GetSelectedPath(), QStringLiteral("/home/ann/Pictures/2024"));

    // The selected folder went: its nearest refreshed parent is selected.
    folders.Tree["/home"] = QStringList{"/home/cleo"};
    tree.RefreshFolderNode(home);
    EXPECT_EQ(tree.GetSelectedPath(), QStringLiteral("/home"));

    // The top level, and a tree started below the top.
    folders.Tree[QString()] = QStringList{"/home", "/media", "/srv"};
    tree.RefreshFolderNode(nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 3);
    tree.SetRoot("/home/ann");
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Pictures 2"));
}

class TreeViewSkin : public SkinTest {};

TEST_F(TreeViewSkin, StyleGivesTheFont)
{
    ReadSheet(R"(<font style="F" name="Arial" size="17"/><tree_view style="T" font="F"/>)");
    TECTreeView tree;
    ASSERT_TRUE(tree.setProperty("Style", QByteArray("T")));
    EXPECT_EQ(tree.font(), GetStyleDataAs<TStyleSheetFontStyle>("font", "F")->ToQFont());
}

} // namespace
} // namespace woc::test
