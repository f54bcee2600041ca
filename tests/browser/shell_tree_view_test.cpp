/*
 * Runs the folder tree over a temporary directory and checks that its nodes follow the disk, the
 * root text and the settings. Every node leads to a folder item through NodeItem, and Node finds
 * it again by path. The tests change the disk behind the tree and then expand, refresh or report a
 * verb, which is when the tree reads the folder again. A refresh may replace nodes, so the tests
 * compare paths after it and look nodes up anew. A path that cannot be opened raises and leaves
 * root, nodes and selection as they were.
 */
#include "browser/folders/shell_tree_view.h"
#include "imaging/server/image_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc::shellctrls {
namespace {

// A tree rooted at a temporary folder:
//   a/a1/a11, a/a2, b, c/c1, d/d1, e.txt
class ShellTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        for (const char* folder : {"a/a1/a11", "a/a2", "b", "c/c1", "d/d1"})
            ASSERT_TRUE(QDir(Temp.path()).mkpath(folder));
        QFile file(Temp.path() + "/e.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Tree.resize(200, 400);
        // The folders must exist before this call, because setting the root reads its first level.
        Tree.SetRoot(Temp.path());
    }
    void TearDown() override { FreeServers(); }

    // An empty relative path stands for the root itself, without a trailing slash.
    QString Path(const QString& relative) const { return relative.isEmpty() ? Temp.path() : Temp.path() + "/" + relative; }
    QTreeWidgetItem* Node(const QString& relative) const
    {
        // Searches by the item ID of the path and not by caption, and does so at every call, so
        // the answer also holds after nodes were rebuilt.
        return Tree.FindFolderNode(PathToItemIDList(Path(relative)), nullptr);
    }
    QStringList Captions(QTreeWidgetItem* node) const
    {
        QStringList captions;
        // Lists the direct children only, in the order of the tree, so the comparisons also check
        // the sorting.
        for (int i = 0; i < node->childCount(); ++i)
            captions << node->child(i)->text(0);
        return captions;
    }

    // Declared before the tree and so destroyed after it: the folder is still on disk while the
    // tree goes away.
    QTemporaryDir Temp;
    TModCustomShellTreeView Tree;
};

TEST(ShellTreeDefaultsTest, StartsAtTheDesktopWithFoldersOnly)
{
    TModCustomShellTreeView tree;
    EXPECT_EQ(tree.Root(), "rfDesktop");
    EXPECT_EQ(tree.ObjectTypes(), Bit(otFolders));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    EXPECT_EQ(top->text(0), "Desktop");
    EXPECT_TRUE(top->isExpanded());
    EXPECT_GE(top->childCount(), 2); // the computer and the home folder
    EXPECT_EQ(tree.currentItem(), top);

    // A root name in other letter case is the same root: nothing is rebuilt.
    tree.SetRoot("RFDESKTOP");
    // The same node pointer shows that the tree was not built again, and the root keeps its first
    // spelling.
    EXPECT_EQ(tree.topLevelItem(0), top);
    EXPECT_EQ(tree.Root(), "rfDesktop");
}

TEST_F(ShellTreeTest, TheRootOpensOneLevelFoldersSortedAndExpandersOnlyWhereSubfoldersAre)
{
    QTreeWidgetItem* top = Tree.topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), QDir(Temp.path()).dirName());
    EXPECT_EQ(Captions(top), QStringList({"a", "b", "c", "d"})); // no files by default
    // The expander is shown before the branch has been opened: a contains folders, b contains
    // none.
    EXPECT_EQ(Node("a")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(Node("b")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(TModCustomShellTreeView::NodeItem(Node("a"))->Level, 1);
    EXPECT_EQ(Tree.GetSelectedPath(), Temp.path());

    // A folder whose only subfolder went away loses its expander when opened.
    QTreeWidgetItem* d = Node("d");
    ASSERT_EQ(d->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // The folder is changed behind the tree, so the expander is out of date until ExpandNode reads
    // the folder and finds it empty.
    ASSERT_TRUE(QDir(Path("d")).rmdir("d1"));
    Tree.ExpandNode(d);
    EXPECT_EQ(d->childCount(), 0);
    EXPECT_EQ(d->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_FALSE(d->isExpanded());
}

TEST_F(ShellTreeTest, NonFoldersAndRefusedFoldersFollowTheSettings)
{
    // The handler can refuse a single item through canAdd. It is set before SetObjectTypes,
    // because that call reads the tree again and so applies it.
    Tree.OnAddFolder = [](TModCustomShellTreeView*, TShellFolder* item, bool& canAdd) {
        canAdd = item->GetDisplayName() != "c";
    };
    Tree.SetObjectTypes(Bit(otFolders) | Bit(otNonFolders));
    // The folder c is refused, and the file e.txt now appears after the folders.
    EXPECT_EQ(Captions(Tree.topLevelItem(0)), QStringList({"a", "b", "d", "e.txt"}));
}

TEST_F(ShellTreeTest, SelectPathOpensTheLevelsOnceAndABadPathRaises)
{
    // Only the first level has been read so far, so a and a/a1 must be opened on the way to a11.
    Tree.SelectPath(Path("a/a1/a11"));
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a1/a11"));
    EXPECT_TRUE(Node("a")->isExpanded());
    EXPECT_TRUE(Node("a/a1")->isExpanded());

    // The same path again does nothing: a level closed meanwhile stays closed.
    Node("a/a1")->setExpanded(false);
    Tree.SelectPath(Path("a/a1/a11"));
    EXPECT_FALSE(Node("a/a1")->isExpanded());
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a1/a11"));

    // The exception must leave the selection where it was, not at the last folder that could be
    // found.
    EXPECT_THROW(Tree.SelectPath(Path("no/such")), EShellPathError);
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a1/a11"));
}

TEST_F(ShellTreeTest, ABadRootKeepsTheRootTextAndTheNodes)
{
    QTreeWidgetItem* top = Tree.topLevelItem(0);
    const QString shown = Temp.path();
    // Paths compare exactly: another letter case is another (missing) folder.
    try {
        Tree.SetRoot(shown.toUpper());
        ADD_FAILURE() << "no exception";
    } catch (const EShellPathError& e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Error setting path: \"%1\"").arg(shown.toUpper()));
    }
    // The text, the nodes and the root item must all still belong to the old root; a partial
    // change would leave them contradicting each other.
    EXPECT_EQ(Tree.Root(), shown);
    EXPECT_EQ(Tree.topLevelItem(0), top);
    EXPECT_EQ(Tree.RootItem()->GetPathName(), shown);
}

TEST_F(ShellTreeTest, RefreshKeepsOpenBranchesSelectionAndTopItem)
{
    // Prepares a mixed state: a, a/a1 and c are open, d is closed, and a/a2 is selected.
    Tree.SelectPath(Path("a/a2"));
    Tree.ExpandNode(Node("a/a1"));
    Tree.ExpandNode(Node("c"));
    Tree.resize(200, 60); // a few rows: the view can scroll
    Tree.scrollToItem(Node("a/a1"), QAbstractItemView::PositionAtTop);
    // The item at the viewport's upper left corner is the first visible row. Its path is kept for
    // the comparison, since the node itself may not survive the refresh.
    QTreeWidgetItem* topBefore = Tree.itemAt(QPoint(1, 1));
    ASSERT_NE(topBefore, nullptr);
    const QString topPath = TModCustomShellTreeView::NodeItem(topBefore)->GetPathName();

    // One folder is added and one removed, so the rows after a move. A refresh that restored its
    // state by row number would open or select the wrong folders.
    ASSERT_TRUE(QDir(Temp.path()).mkpath("aa"));
    ASSERT_TRUE(QDir(Path("b")).removeRecursively());
    QTreeWidgetItem* fresh = Tree.RefreshFolderNode(Tree.topLevelItem(0));
    ASSERT_EQ(fresh, Tree.topLevelItem(0));
    EXPECT_EQ(Tree.topLevelItemCount(), 1);
    EXPECT_EQ(Captions(fresh), QStringList({"a", "aa", "c", "d"}));
    EXPECT_TRUE(fresh->isExpanded());
    EXPECT_TRUE(Node("a")->isExpanded());
    EXPECT_TRUE(Node("a/a1")->isExpanded());
    EXPECT_TRUE(Node("c")->isExpanded());
    // The refresh must not open what was closed before.
    EXPECT_FALSE(Node("d")->isExpanded());
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a2"));
    QTreeWidgetItem* topAfter = Tree.itemAt(QPoint(1, 1));
    ASSERT_NE(topAfter, nullptr);
    EXPECT_EQ(TModCustomShellTreeView::NodeItem(topAfter)->GetPathName(), topPath);
}

TEST_F(ShellTreeTest, EditedCaptionsRenameTheFolder)
{
    QTreeWidgetItem* b = Node("b");
    // The rename is carried out within setText, so the disk can be checked on the next line.
    b->setText(0, "renamed"); // as the in-place editor writes it
    EXPECT_TRUE(QFileInfo(Path("renamed")).isDir());
    EXPECT_FALSE(QFileInfo(Path("b")).exists());
    EXPECT_EQ(b->text(0), "renamed");
    EXPECT_EQ(TModCustomShellTreeView::NodeItem(b)->GetPathName(), Path("renamed"));

    // A caption under a read-only folder stays as it was, without a message.
    QTreeWidgetItem* a1 = Tree.FindFolderNode(PathToItemIDList(Path("a")), nullptr);
    // This is the node of a; it is opened so that a/a2 has a node to edit.
    Tree.ExpandNode(a1);
    ASSERT_TRUE(QFile::setPermissions(Path("a"), QFile::ReadOwner | QFile::ExeOwner));
    QTreeWidgetItem* a2 = Node("a/a2");
    a2->setText(0, "other");
    // The write permission comes back before the test ends, since the content of a could not be
    // deleted without it.
    QFile::setPermissions(Path("a"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The refused text was already in the node, so the tree has to put the folder's real name
    // back.
    EXPECT_EQ(a2->text(0), "a2");
    EXPECT_TRUE(QFileInfo(Path("a/a2")).isDir());
}

TEST_F(ShellTreeTest, VerbsRenameInPlaceAndReReadAfterPasteOrDelete)
{
    // The verbs act on the selected folder, so the selection comes first.
    Tree.SelectPath(Path("c"));
    bool handled = false;
    // Verbs are matched without regard to letter case.
    Tree.ExecuteVerb("RENAME", handled);
    EXPECT_TRUE(handled);
    // Set back by hand, so that a true left over from the rename is not taken for an answer to
    // "open".
    handled = false;
    Tree.ExecuteVerb("open", handled);
    EXPECT_FALSE(handled); // left to the desktop

    // A successful paste re-reads the selected folder.
    Tree.ExpandNode(Node("c"));
    ASSERT_EQ(Captions(Node("c")), QStringList({"c1"}));
    ASSERT_TRUE(QDir(Path("c")).mkdir("pasted"));
    // The new folder is already on disk, but a failed paste must not cause a reading, so the list
    // stays as it was.
    Tree.VerbCompleted("paste", false);
    EXPECT_EQ(Captions(Node("c")), QStringList({"c1"}));
    Tree.VerbCompleted("paste", true);
    EXPECT_EQ(Captions(Node("c")), QStringList({"c1", "pasted"}));
    EXPECT_EQ(Tree.GetSelectedPath(), Path("c"));

    // A delete that removed the folder removes its node.
    ASSERT_TRUE(QDir(Path("c")).removeRecursively());
    // The selected folder itself is gone, so the tree cannot read it again and must take its node
    // out of the parent.
    Tree.VerbCompleted("delete", true);
    EXPECT_EQ(Captions(Tree.topLevelItem(0)), QStringList({"a", "b", "d"}));
}

} // namespace
} // namespace woc::shellctrls
