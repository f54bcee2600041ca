/*
 * Checks the folder tree view and the helpers around it against real temporary folders on disk.
 * Small value tests cover node paths, default folder names, refresh throttling and the hiding of
 * folders; the fixtures then build a known folder layout, drive the tree through its public calls
 * and compare its selection, its captions and the disk. Work that the tree finishes later is
 * awaited with WaitUntil, while the fixture's tree reads its time from a counter the tests advance
 * by hand. Several hooks and lists are static members of TWOCShellTreeView and the servers are
 * process-wide, so tests that touch them put them back before they end.
 */
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "browser/folders/app_view_services.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_watcher.h"
#include "browser/folders/folder_tree.h"
#include "browser/folders/tree_view_server.h"
#include "controls/dragdrop/drag_controller.h"

#include "foundation/files/registry.h"
#include "foundation/files/shell_operations.h"
#include "foundation/files/shell_verbs.h"
#include "imaging/server/image_server.h"
#include "imaging/server/photo_file_data.h"

#include "common/scripted_dialogs.h"
#include "common/test_util.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QStorageInfo>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace woc {
namespace {

// A node path is one line of text holding the captions from the selected folder up to the root,
// separated by commas. A caption that could be misread stands between bars, and a bar inside it is
// doubled.
TEST(NodePathTest, CaptionsAreQuotedOnlyWhereNeededAndReadBack)
{
    struct Case {
        QStringList captions;
        QString text;
    };
    // Comma, bar, blank, tab and double quote each force the bars, while umlauts stay bare: a|b
    // becomes |a||b|. A lone empty caption needs a mark of its own, two double quotes, because
    // empty text already means a path without captions. With more captions behind it the leading
    // comma shows the empty one, so ",Desktop" needs no mark.
    const Case cases[] = {
        {{"Urlaub, Meer", "Desktop"}, "|Urlaub, Meer|,Desktop"},
        {{"a|b", "Desktop"}, "|a||b|,Desktop"},
        {{"Bilder", "Eigene Dateien", "Desktop"}, "Bilder,|Eigene Dateien|,Desktop"},
        {{"Straße", "Ünïcode", "Desktop"}, "Straße,Ünïcode,Desktop"},
        {{"tab\there"}, "|tab\there|"},
        {{""}, "\"\""},
        {{"", "Desktop"}, ",Desktop"},
        {{"Desktop"}, "Desktop"},
        // A folder named by two double quotes is not the empty caption.
        {{"\"\""}, "|\"\"|"},
        {{"say \"hi\"", "Desktop"}, "|say \"hi\"|,Desktop"},
    };
    // Both directions run on the same pair, so a quoting rule changed in the encoder alone or in
    // the decoder alone fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeNodePath(c.captions), c.text) << c.text.toStdString();
        EXPECT_EQ(DecodeNodePath(c.text), c.captions) << c.text.toStdString();
    }
    // Empty text gives an empty list, not a list with one empty caption; the row with two double
    // quotes above covers that other case.
    EXPECT_TRUE(DecodeNodePath(QString()).isEmpty());
}

// MakeNewFolderName works on the text alone, while FreeNewFolderPath looks at the disk to find the
// first number not yet taken.
TEST(NewFolderNameTest, ForbiddenCharactersGoAndNumbersFollowTheTakenNames)
{
    EXPECT_EQ(MakeNewFolderName("Neuer Ordner"), "Neuer Ordner");
    // Taking out the colon, the angle brackets and the question mark leaves " Neuer Ordner " with
    // its outer blanks, which are trimmed as well.
    EXPECT_EQ(MakeNewFolderName(" Neuer: <Ordner>? "), "Neuer Ordner");
    // Nothing usable left: the text as it was.
    EXPECT_EQ(MakeNewFolderName("\\/:*?\"<>|"), "\\/:*?\"<>|");
    // Without the asterisk only ".." would remain, which names the parent folder, so this counts
    // as nothing usable and the text comes back unchanged.
    EXPECT_EQ(MakeNewFolderName("..*"), "..*");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = FreeNewFolderPath(dir.path(), "Neuer Ordner");
    EXPECT_EQ(first, dir.path() + "/Neuer Ordner");
    // FreeNewFolderPath only proposes a path. QDir::mkdir fails on a folder that exists, so its
    // success here also shows that the proposal made nothing on disk; the folder has to be made
    // before the next call can move on to (1).
    ASSERT_TRUE(QDir().mkdir(first));
    const QString second = FreeNewFolderPath(dir.path(), "Neuer Ordner");
    EXPECT_EQ(second, dir.path() + "/Neuer Ordner (1)");
    ASSERT_TRUE(QDir().mkdir(second));
    EXPECT_EQ(FreeNewFolderPath(dir.path(), "Neuer Ordner"), dir.path() + "/Neuer Ordner (2)");
}

// The throttle is handed its times as arguments and reads no clock, so the steps run at once. They
// share one throttle and depend on their order.
TEST(RefreshThrottleTest, RequestsCloserThanASecondWaitForTheRetry)
{
    // (time of the event, is it the retry, refreshes then)
    struct Step {
        int64_t at;
        bool retry;
        bool refresh;
    };
    // Each request restarts the quiet second, even one that was put off. The request at 13600
    // comes 100 ms after the one at 13500 and waits; the retry at 14000 is only 400 ms after it
    // and waits again; the one at 16000 finds 2400 ms of quiet and refreshes.
    const Step steps[] = {
        {10000, false, true},  // the first request refreshes at once
        {10300, false, false}, // 300 ms later: put off
        {10900, false, false}, // still coming within a second: put off again
        {12300, true, true},   // the retry 2 s after the first put-off: quiet for 1.4 s
        {13500, false, true},  // more than a second after the last: at once
        {13600, false, false},
        {14000, true, false},  // the retry comes too soon after a request: put off again
        {16000, true, true},
    };
    TRefreshThrottle throttle;
    for (const Step& s : steps) {
        const bool refreshed = s.retry ? throttle.RetryFired(s.at) : throttle.Request(s.at);
        EXPECT_EQ(refreshed, s.refresh) << s.at;
        // A retry is pending exactly when the last step did not refresh. Without this a put-off
        // request could be lost, and the tree would keep showing old folders.
        EXPECT_EQ(throttle.RetryPending(), !refreshed) << s.at;
    }
}

// Gives each test two sibling folders, a with a subfolder a1 and b, and one small file in each of
// the two.
class FolderDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        for (const char* folder : {"a/a1", "b"})
            ASSERT_TRUE(QDir(Temp.path()).mkpath(folder));
        // The folders have to exist by now, because QFile::open creates a file but not the folders
        // above it.
        for (const char* file : {"a/p.jpg", "b/q.jpg"}) {
            QFile f(Path(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    }
    // A transfer starts the process-wide servers; they go before the log does.
    void TearDown() override { FreeServers(); }
    QString Path(const QString& relative) const { return Temp.path() + "/" + relative; }

    QTemporaryDir Temp;
};

// CanDropPhotoFiles only judges a drop and moves nothing. Besides its answer it sets kind, which
// is 1 for a target on the same file system and 2 for one on another.
TEST_F(FolderDropTest, AFolderGoesNeitherOntoItselfNorIntoItsOwnSubfolders)
{
    // The folder flag is not set on these objects, so the refusals below have to come from
    // comparing the paths.
    const auto data = [](const QStringList& files) {
        auto object = std::make_shared<TPhotoFileDataObject>();
        for (const QString& f : files)
            object->AddFile(f, f, QString(), 0, 0);
        return object;
    };
    struct Case {
        QStringList files;
        QString target;
        bool allowed;
    };
    // The target ab does not exist; it is there to catch a plain prefix comparison, which would
    // take ab for something inside a. The comparison must respect the separator after the name.
    // Dropping a1 on a, the folder it already lies in, is allowed at this stage, and an empty list
    // is refused.
    const Case cases[] = {
        {{Path("a")}, Path("a"), false},
        {{Path("a")}, Path("a/a1"), false},
        {{Path("a")}, Path("b"), true},
        {{Path("a/a1")}, Path("a"), true},
        {{Path("a")}, Path("ab"), true}, // a name that merely starts alike
        {{}, Path("b"), false},
        {{Path("a/p.jpg")}, Path("b"), true},
    };
    for (const Case& c : cases) {
        int kind = 0;
        // The temporary shared pointer lives until the end of the full expression, so the raw
        // pointer from get() stays valid during the call.
        EXPECT_EQ(CanDropPhotoFiles(c.target, data(c.files).get(), kind), c.allowed) << c.target.toStdString();
        if (c.allowed) {
            EXPECT_EQ(kind, 1); // one temporary folder: one file system
        }
    }
    int kind = 0;
    EXPECT_FALSE(CanDropPhotoFiles(Path("b"), nullptr, kind));
    // On Linux /proc is a file system of its own, which makes the kind 2. Nothing is written
    // there, since this is only the question and not the transfer.
    EXPECT_TRUE(CanDropPhotoFiles("/proc", data({Path("a/p.jpg")}).get(), kind));
    EXPECT_EQ(kind, 2);
}

// The steps build on each other: the copy needs a/p.jpg in place, and the refused move into a1
// needs a where it was. The move that succeeds takes a away, so it comes after both.
TEST_F(FolderDropTest, TransfersLeaveFilesInTheirOwnFolderAndMoveFolders)
{
    // Copying a file into the folder it already lies in is refused outright instead of producing a
    // numbered duplicate, which the next line looks for.
    EXPECT_FALSE(TransferFilesToFolder(nullptr, {Path("a/p.jpg")}, Path("a"), false, Qt::ControlModifier));
    EXPECT_FALSE(QFile::exists(Path("a/p (1).jpg")));

    EXPECT_TRUE(TransferFilesToFolder(nullptr, {Path("a/p.jpg")}, Path("b"), false, Qt::ControlModifier));
    EXPECT_TRUE(QFile::exists(Path("b/p.jpg")));
    EXPECT_TRUE(QFile::exists(Path("a/p.jpg")));

    // The folder is refused as a target below itself before anything is touched; the next call can
    // still move the same folder to b with its subfolder inside.
    EXPECT_FALSE(TransferFilesToFolder(nullptr, {Path("a")}, Path("a/a1"), true, Qt::NoModifier));
    EXPECT_TRUE(TransferFilesToFolder(nullptr, {Path("a")}, Path("b"), true, Qt::NoModifier));
    EXPECT_TRUE(QFileInfo(Path("b/a/a1")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path("a")));
    EXPECT_FALSE(TransferFilesToFolder(nullptr, {}, Path("b"), false, Qt::NoModifier));
}

// Shows whether a caption editor is open and closes it unchanged.
class TestTree : public TWOCShellTreeView {
public:
    // state() is protected in QAbstractItemView, and so is closeEditor below; that is why the
    // tests need a subclass to reach them.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    void CancelEdit()
    {
        // While a caption is being edited, Qt returns its editor as the index widget of the
        // current item. Closing it without committing its data leaves the caption as it was, and
        // with no editor open this does nothing.
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
};

// A tree rooted at a temporary folder: a/a1/a11, a/a2, b
class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        for (const char* folder : {"a/a1/a11", "a/a2", "b"})
            ASSERT_TRUE(QDir(Temp.path()).mkpath(folder));
        Tree.resize(200, 400);
        // The clock is replaced before the root is set, so the tree's times come from Now from the
        // start. Time stands still until a test adds to Now, whatever the real time a wait takes.
        Tree.Clock = [this] { return Now; };
        Tree.SetRoot(Temp.path());
    }
    void TearDown() override { FreeServers(); }
    QString Path(const QString& relative) const { return Temp.path() + "/" + relative; }
    // The root folder's node is the top node; its folders below it.
    QTreeWidgetItem* Top() const { return Tree.topLevelItem(0); }
    // The fixture's layout puts a at index 0 and b at index 1. The node is looked up at each call,
    // so tests can use this after a refresh, when a pointer kept from before may no longer fit. An
    // index without a child gives null.
    QTreeWidgetItem* Folder(int index) const { return Top()->child(index); }

    // Declared before Tree, so the tree is destroyed first and the folder is deleted from the disk
    // after it.
    QTemporaryDir Temp;
    TestTree Tree;
    // Milliseconds, as the tree's clock reports them.
    int64_t Now = 100000;
};

// Node paths are matched by caption from the root downwards, although the text lists the deepest
// folder first: a/a1/a11 reads as a11,a1,a and then the caption of the top node.
TEST_F(FolderTreeTest, NodePathsSelectFoldersAndARefreshFallsBackToTheParent)
{
    Tree.SelectPath(Path("a/a1/a11"));
    const QString path = Tree.GetSelectedNodePath();
    EXPECT_EQ(path, "a11,a1,a," + Top()->text(0));
    // The selection moves to b first; otherwise SelectNodePath would have nothing to change and
    // the check after it would prove nothing.
    Tree.setCurrentItem(Folder(1));
    Tree.SelectNodePath(path);
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a1/a11"));
    // A caption that is missing on the way selects nothing.
    Tree.SelectNodePath("a11,zz,a," + Top()->text(0));
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a1/a11"));

    // The selected folder is gone from the disk but still has its node. The first refresh request
    // runs at once, drops that node and falls back to its parent, which must also be visible in an
    // opened branch.
    ASSERT_TRUE(QDir(Path("a/a1/a11")).removeRecursively());
    Tree.RefreshFolders();
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a1"));
    EXPECT_TRUE(Tree.currentItem()->parent()->isExpanded());

    // Again within a second: put off, then done by the retry.
    ASSERT_TRUE(QDir(Path("a/a1")).removeRecursively());
    // The earlier refresh ran at 100000, so this request at 100500 is only 500 ms later and is put
    // off. Setting the clock to 102500 then lets the retry see two quiet seconds. If Now stood
    // still, the retry would find no quiet time and be put off again, and the wait would run out.
    Now += 500;
    Tree.RefreshFolders();
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/a1"));
    Now += 2000;
    ASSERT_TRUE(test::WaitUntil([&] { return Tree.GetSelectedPath() == Path("a"); }, 10000));
}

// A narrow tree keeps a deep folder's name whole (no ellipsis, no icon alone) and stays at its
// left edge, where the branch's names begin: scrolled sideways it showed names cut at the left.
TEST_F(FolderTreeTest, ANarrowTreeShowsADeepFoldersWholeNameFromItsLeftEdge)
{
    // These folders are made after the fixture has set the root, so SelectPath has to find folders
    // that did not exist when the tree was first filled.
    const QString deep = QStringLiteral("a/a1/a11/a folder with a long name/and one more below it");
    ASSERT_TRUE(QDir(Temp.path()).mkpath(deep));
    Tree.resize(120, 200);
    Tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree));
    // Starting at the left edge makes the later check for 0 mean that selecting the deep folder
    // did not scroll sideways.
    Tree.horizontalScrollBar()->setValue(0);
    Tree.SelectPath(Path(deep));
    ASSERT_EQ(Tree.GetSelectedPath(), Path(deep));
    QTreeWidgetItem* item = Tree.currentItem();
    // Lets pending layout and scroll work run before anything is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(Tree.textElideMode(), Qt::ElideNone);
    // The column holds the whole name; the view shows the branch from its left edge.
    const int nameWidth = Tree.fontMetrics().horizontalAdvance(item->text(0));
    // visualItemRect is relative to the visible part, so adding the scroll value gives the item's
    // left edge within the column. With a column of 300, an item at 80 and no scrolling, for
    // example, 220 pixels remain for the name.
    EXPECT_GE(Tree.columnWidth(0) - Tree.visualItemRect(item).left() - Tree.horizontalScrollBar()->value(), nameWidth);
    EXPECT_EQ(Tree.horizontalScrollBar()->value(), 0);
    EXPECT_GT(Tree.horizontalScrollBar()->maximum(), 0); // the rest is reached by scrolling
}

// A path is left out when it lies in a hidden folder, unless it is a shown folder, lies inside one
// or is on the way to one. One hidden entry ends in a slash to show that the slash makes no
// difference.
TEST(ProgramFoldersTest, TheProgramsFoldersAreLeftOutAndItsSamplePhotosAndTheWayToThemStay)
{
    const QStringList hidden{"/opt/lab", "/tmp/run-7/"};
    const QStringList shown{"/opt/lab/Data/Samples"};
    // The field left means left out of the tree, not a side.
    const struct {
        const char* path;
        bool left;
    } cases[] = {
        {"/opt/lab", false},               // on the way to the samples
        {"/opt/lab/Data", false},          // on the way to the samples
        {"/opt/lab/Data/Samples", false},
        {"/opt/lab/Data/Samples/Pictures", false},
        {"/opt/lab/Data/DecoInventory", true},
        {"/opt/lab/Data/Skins/Buttons", true},
        {"/opt/lab/Masks", true},
        {"/opt/lab/Data/SamplesOld", true}, // a namesake is no sample folder
        {"/tmp/run-7", true},
        {"/tmp/run-7/Transformations", true},
        {"/opt/laboratory", false},        // a namesake is no program folder
        {"/home/anna/Pictures", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsInsideHiddenFolders(QString::fromLatin1(c.path), hidden, shown), c.left);
    }
    // Without hidden folders nothing is left out, whatever the shown list holds.
    EXPECT_FALSE(IsInsideHiddenFolders("/opt/lab/Data/Masks", {}, shown));
}

TEST_F(FolderTreeTest, TheProgramsOwnFoldersGetNoNodeButItsSamplePhotosDo)
{
    // "a" stands for the program's folder, "a/a1/a11" for the lab's sample photos in it.
    TWOCShellTreeView::ProgramFolders = {Path("a")};
    TWOCShellTreeView::SampleFolders = {Path("a/a1/a11")};
    // Both lists are static and would otherwise hide folders in later tests too. The guard also
    // clears them when a failed assertion leaves the test early.
    const auto reset = qScopeGuard([] {
        TWOCShellTreeView::ProgramFolders.clear();
        TWOCShellTreeView::SampleFolders.clear();
    });
    // The fixture filled the tree while both lists were still empty. Going to another root and
    // back makes it read its folders with the lists in force.
    Tree.SetRoot(Path("b"));
    Tree.SetRoot(Temp.path()); // read again with the program's folders known
    const auto captions = [](QTreeWidgetItem* node) {
        QStringList names;
        for (int i = 0; i < node->childCount(); ++i)
            names << node->child(i)->text(0);
        return names;
    };
    EXPECT_EQ(captions(Top()), (QStringList{"a", "b"}));
    // The captions are taken from the child nodes, so each level is opened before it is compared.
    Tree.ExpandNode(Folder(0));
    EXPECT_EQ(captions(Folder(0)), QStringList{"a1"}); // a2 is the program's own
    Tree.ExpandNode(Folder(0)->child(0));
    EXPECT_EQ(captions(Folder(0)->child(0)), QStringList{"a11"});
}

// SelectionBlocked does more than silence the callback: a refused selection also leaves the old
// folder current, so the tree and its listeners cannot drift apart.
TEST_F(FolderTreeTest, ABlockedTreeRefusesSelectionsAndReportsOthers)
{
    int selected = 0;
    Tree.OnFolderSelected = [&selected](TWOCShellTreeView*) { ++selected; };
    Tree.setCurrentItem(Folder(0));
    EXPECT_EQ(selected, 1);
    Tree.SelectionBlocked = true;
    Tree.setCurrentItem(Folder(1));
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a"));
    EXPECT_EQ(selected, 1);
    Tree.SelectionBlocked = false;
    Tree.setCurrentItem(Folder(1));
    EXPECT_EQ(Tree.GetSelectedPath(), Path("b"));
    EXPECT_EQ(selected, 2);
}

// CreateNewFolder returns the path it made, and the folder on disk is what pushes the next call to
// a higher number. No refresh is needed between the calls.
TEST_F(FolderTreeTest, NewFoldersTakeTheNextFreeDefaultName)
{
    QTreeWidgetItem* b = Folder(1);
    EXPECT_EQ(Tree.CreateNewFolder(b), Path("b/Neuer Ordner"));
    EXPECT_EQ(Tree.CreateNewFolder(b), Path("b/Neuer Ordner (1)"));
    EXPECT_EQ(Tree.CreateNewFolder(b), Path("b/Neuer Ordner (2)"));
    Tree.RefreshFolders();
    // b is looked up again through Folder(1), because the refresh may have replaced the node held
    // in the local pointer.
    QTreeWidgetItem* node = Tree.FindChildByCaption(Folder(1), "Neuer Ordner (2)");
    ASSERT_NE(node, nullptr);
}

// Command numbers are passed directly: 6 creates a folder below ContextNode and 0 copies the
// selected folder to the clipboard.
TEST_F(FolderTreeTest, NewFolderCommandsOpenTheEditorOnTheNextFreeNameAndCopyGoesToTheClipboard)
{
    for (const char* expected : {"Neuer Ordner", "Neuer Ordner (1)"}) {
        Tree.ContextNode = Folder(1);
        Tree.RunFolderCommand(6);
        // The editor opens some time after the command returns, so the test has to wait for it
        // before it reads the current item.
        ASSERT_TRUE(test::WaitUntil([&] { return Tree.Editing(); }, 10000));
        ASSERT_NE(Tree.currentItem(), nullptr);
        EXPECT_EQ(Tree.currentItem()->text(0), expected);
        EXPECT_EQ(Tree.GetSelectedPath(), Path(QString("b/") + expected));
        // Closing the editor unchanged keeps the default name on disk, which is why the second
        // round is offered (1).
        Tree.CancelEdit();
        ASSERT_FALSE(Tree.Editing());
    }

    Tree.setCurrentItem(Folder(0));
    Tree.RunFolderCommand(0);
    // Starts as true, so the false checked below must have been written by GetClipboardFiles.
    bool cut = true;
    EXPECT_EQ(GetClipboardFiles(&cut), QStringList{Path("a")});
    EXPECT_FALSE(cut);
}

// The same question is put with two kinds of data: plain file URLs, as another program would offer
// them, and the program's own object marked as a folder.
TEST_F(FolderTreeTest, DropEffectsFollowTheFileSystemAndTheKeys)
{
    Tree.SetDragBehaviour(dbAcceptIDataObject);
    EXPECT_TRUE(Tree.acceptDrops());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(Path("a/a2"))});
    auto folder = std::make_shared<TPhotoFileDataObject>();
    folder->AddFile(Path("a"), Path("a"), QString(), 0, 0);
    folder->SetIsFolder(true);
    TPhotoFileMimeData own(folder);
    struct Case {
        const char* name;
        const QMimeData* data;
        int node;
        Qt::KeyboardModifiers keys;
        Qt::DropAction effect;
    };
    // Without keys a drop on the same file system moves, Ctrl turns it into a copy and Shift keeps
    // the move. The row with Ctrl and a folder on itself shows that the refusal wins over the key.
    const Case cases[] = {
        {"same file system moves", &files, 1, Qt::NoModifier, Qt::MoveAction},
        {"ctrl copies", &files, 1, Qt::ControlModifier, Qt::CopyAction},
        {"folder onto itself", &own, 0, Qt::ControlModifier, Qt::IgnoreAction},
        {"folder elsewhere", &own, 1, Qt::NoModifier, Qt::MoveAction},
        {"shift moves", &own, 1, Qt::ShiftModifier, Qt::MoveAction},
        {"no node", &files, -1, Qt::NoModifier, Qt::IgnoreAction},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tree.DropEffectAt(c.node < 0 ? nullptr : Folder(c.node), c.data, c.keys), c.effect) << c.name;
    // With no accepting behaviour even the first row's drop, accepted a moment ago, is ignored.
    Tree.SetDragBehaviour(0);
    EXPECT_EQ(Tree.DropEffectAt(Folder(1), &files, Qt::NoModifier), Qt::IgnoreAction);
}

TEST_F(FolderTreeTest, AFolderMovedByDropIsSelectedAtItsNewPlace)
{
    // The folder to be moved is also the selected one; the test is about the selection following
    // it to the new place.
    Tree.SelectPath(Path("a/a1"));
    TPhotoFileDataObject folder;
    folder.AddFile(Path("a/a1"), Path("a/a1"), QString(), 0, 0);
    folder.SetIsFolder(true);
    // Neither onto itself nor into its own subfolder.
    EXPECT_FALSE(Tree.DropPhotoFiles(Tree.FindChildByCaption(Tree.FindChildByCaption(Folder(0), "a1"), "a11"),
                                     folder, Qt::NoModifier));
    ASSERT_TRUE(Tree.DropPhotoFiles(Folder(1), folder, Qt::NoModifier));
    EXPECT_TRUE(QFileInfo(Path("b/a1/a11")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path("a/a1")));
    // The disk has changed when DropPhotoFiles returns, but the selection may follow later, so it
    // is awaited while the disk checks above are not.
    EXPECT_TRUE(test::WaitUntil([&] { return Tree.GetSelectedPath() == Path("b/a1"); }, 10000))
        << Tree.GetSelectedPath().toStdString();
}

TEST(TreeViewServerTest, ANewTreeIsBlockedUntilBoundAndSelectionsAreRememberedOnlyUnderTheDesktop)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(QDir(temp.path()).mkpath("x/y"));
    // The flag is static and takes effect while a tree is constructed, so it is taken back right
    // after the constructor and does not reach later trees.
    TWOCShellTreeView::BlockSelectionOnCreate = true;
    TWOCShellTreeView tree;
    TWOCShellTreeView::BlockSelectionOnCreate = false;
    tree.resize(200, 300);
    tree.SetRoot(temp.path());
    QTreeWidgetItem* x = tree.topLevelItem(0)->child(0);
    ASSERT_NE(x, nullptr);
    tree.setCurrentItem(x);
    // A blocked tree without a current item stays without one; the selection is refused, not
    // stored for later.
    EXPECT_EQ(tree.currentItem(), nullptr);

    {
        // The server sits in an inner block so that it dies before the tree. Binding is what lifts
        // the block on selections.
        TTreeViewServer server;
        server.BindTreeView(&tree, true);
        EXPECT_EQ(server.BoundTreeView(), &tree);
        tree.setCurrentItem(x);
        EXPECT_EQ(tree.GetSelectedPath(), temp.path() + "/x");
        // A folder root: nothing is remembered.
        EXPECT_FALSE(server.IsRootDesktop());
        EXPECT_TRUE(server.GetRememberedPath().isEmpty());

        server.ResetRootToDesktop();
        EXPECT_TRUE(server.IsRootDesktop());
        ASSERT_GT(tree.topLevelItemCount(), 0);
        // The nodes are fetched again after each change of root, since x belonged to the temporary
        // folder's tree.
        QTreeWidgetItem* desktop = tree.topLevelItem(0);
        tree.ExpandNode(desktop);
        ASSERT_GT(desktop->childCount(), 0);
        tree.setCurrentItem(desktop->child(0));
        const QString remembered = server.GetRememberedPath();
        EXPECT_EQ(remembered, tree.GetSelectedNodePath());
        EXPECT_FALSE(remembered.isEmpty());

        // This takes back the desktop state and sets a separate mark for a change made elsewhere.
        // The selection made under the temporary folder after it must not overwrite the remembered
        // desktop path.
        server.MarkRootChanged();
        EXPECT_FALSE(server.IsRootDesktop());
        EXPECT_TRUE(server.IsRootChangedElsewhere());
        server.SetRoot(temp.path());
        tree.setCurrentItem(tree.topLevelItem(0)->child(0));
        EXPECT_EQ(server.GetRememberedPath(), remembered);

        // Back at the desktop the remembered folder is selected again.
        server.ResetRootToDesktop();
        EXPECT_EQ(tree.GetSelectedNodePath(), remembered);
    }
    // The server is gone: the tree no longer reports to it.
    tree.setCurrentItem(tree.topLevelItem(0));
    FreeServers();
}

TEST(FolderWatcherTest, OnlyFolderNameChangesAndTheFolderGoingAwayAreReported)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString watched = temp.path() + "/w";
    ASSERT_TRUE(QDir().mkpath(watched + "/old"));
    int changes = 0;
    // The callback carries no details, so the test counts calls, and it waits after each change so
    // that two changes cannot be merged into one.
    TFolderWatcher watcher([&changes] { ++changes; });
    ASSERT_TRUE(watcher.Watch(watched));
    // A trailing slash does not matter to the lookup, while a folder that does not exist cannot be
    // watched at all.
    EXPECT_TRUE(watcher.IsWatched(watched + "/"));
    EXPECT_FALSE(watcher.Watch(temp.path() + "/missing"));

    // A file first, then a folder: only the folder counts, once.
    {
        QFile file(watched + "/a.jpg");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(watched).mkdir("new"));
    ASSERT_TRUE(test::WaitUntil([&] { return changes >= 1; }, 10000));
    // A rename touches an old and a new name but has to count as one change, which makes the total
    // exactly 2.
    ASSERT_TRUE(QDir(watched).rename("old", "renamed"));
    ASSERT_TRUE(test::WaitUntil([&] { return changes >= 2; }, 10000));
    EXPECT_EQ(changes, 2);

    // Removing the tree also removes the two folders inside it, which may be reported on their
    // own; hence at least 3 and not exactly 3. The watch on a vanished folder ends by itself.
    ASSERT_TRUE(QDir(watched).removeRecursively());
    ASSERT_TRUE(test::WaitUntil([&] { return changes >= 3; }, 10000));
    EXPECT_FALSE(watcher.IsWatched(watched));
    // The mount table can be watched on this system.
    EXPECT_TRUE(watcher.WatchMounts());
    EXPECT_FALSE(watcher.WatchMounts(temp.path() + "/no-table"));
}

TEST_F(FolderTreeTest, AWatchedTreeFollowsFoldersChangedOutside)
{
    Tree.StartWatching();
    ASSERT_NE(Tree.Watcher(), nullptr);
    Tree.SelectPath(Path("a/a1/a11"));
    // A folder's disappearance is noticed in its parent, so selecting a11 has to put a watch on
    // a1.
    EXPECT_TRUE(Tree.Watcher()->IsWatched(Path("a/a1")));
    EXPECT_TRUE(Tree.Watcher()->IsWatched(QDir::homePath()));

    // Deleted outside: the refresh selects its parent.
    ASSERT_TRUE(QDir(Path("a/a1/a11")).removeRecursively());
    ASSERT_TRUE(test::WaitUntil([&] { return Tree.GetSelectedPath() == Path("a/a1"); }, 10000))
        << Tree.GetSelectedPath().toStdString();

    // Made outside, a second later: the opened folder shows it.
    Now += 1500;
    ASSERT_TRUE(QDir(Path("a")).mkdir("fresh"));
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            // Fetched anew at each poll, as a refresh in between may have rebuilt the nodes.
            QTreeWidgetItem* a = Folder(0);
            for (int i = 0; a != nullptr && i < a->childCount(); ++i)
                if (a->child(i)->text(0) == "fresh")
                    return true;
            return false;
        },
        10000));
}

TEST_F(FolderTreeTest, TheContextMenuFollowsTheNodeTheClipboardAndTheDevices)
{
    QAction copy, cut, paste, del, rename, create, refresh, import;
    Tree.MenuItemCopy = &copy;
    Tree.MenuItemCut = &cut;
    Tree.MenuItemPaste = &paste;
    Tree.MenuItemDelete = &del;
    Tree.MenuItemRename = &rename;
    Tree.MenuItemCreateFolder = &create;
    Tree.MenuItemRefresh = &refresh;
    Tree.MenuItemImportImages = &import;
    // The items have to be assigned before this call, since it connects them to the tree's
    // commands; the triggers at the end of the test depend on it.
    Tree.ConnectMenuItems();
    // Disabled beforehand so that the loop can tell whether PrepareContextMenu touches this item.
    refresh.setEnabled(false);

    QMimeData text;
    text.setText("just text");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(Path("b"))});
    auto object = std::make_shared<TPhotoFileDataObject>();
    object->AddFile(Path("b"), Path("b"), QString(), 0, 0);
    TPhotoFileMimeData own(object);
    QString device;
    // The hook gets an item ID list and not a path, so the device's path is converted the same way
    // before the two are compared. It reads device by reference, which lets each case below choose
    // its own device.
    TWOCShellTreeView::IsImportDevice = [&device, this](const QByteArray& list) {
        return !device.isEmpty() && list == PathToItemIDList(Path(device));
    };
    struct Case {
        const char* name;
        int node; // -1: none
        const QMimeData* clipboard;
        const char* device;
        bool commands, paste, importEnabled, importVisible;
    };
    // Copy, cut, delete, rename and create depend on the node alone, while paste also needs files
    // on the clipboard. The import item is hidden on an ordinary folder and enabled only on a
    // device; without a node it is visible but disabled. In the last row node 1 is b and the
    // device is b, so the lists match.
    const Case cases[] = {
        {"no node", -1, &files, "", false, false, false, true},
        {"text only", 0, &text, "", true, false, false, false},
        {"no clipboard", 0, nullptr, "", true, false, false, false},
        {"files", 0, &files, "", true, true, false, false},
        {"the program's photos", 1, &own, "", true, true, false, false},
        {"a device", 1, &text, "b", true, false, true, true},
    };
    for (const Case& c : cases) {
        device = c.device;
        QTreeWidgetItem* node = c.node < 0 ? nullptr : Folder(c.node);
        Tree.PrepareContextMenu(node, c.clipboard);
        EXPECT_EQ(Tree.ContextNode, node) << c.name;
        for (QAction* action : {&copy, &cut, &del, &rename, &create}) {
            EXPECT_EQ(action->isEnabled(), c.commands) << c.name;
            EXPECT_TRUE(action->isVisible()) << c.name;
        }
        EXPECT_EQ(paste.isEnabled(), c.paste) << c.name;
        EXPECT_TRUE(paste.isVisible()) << c.name;
        EXPECT_EQ(import.isEnabled(), c.importEnabled) << c.name;
        EXPECT_EQ(import.isVisible(), c.importVisible) << c.name;
        // Refresh stays as the page made it.
        EXPECT_FALSE(refresh.isEnabled()) << c.name;
    }

    // The import item hands the device's folder to the import.
    QString imported;
    TWOCShellTreeView::ImportPictures = [&imported](const QString& folder, const QByteArray&) { imported = folder; };
    // This call also stores the node in ContextNode, where the triggered command finds its folder.
    Tree.PrepareContextMenu(Folder(1), &text);
    import.trigger();
    EXPECT_EQ(imported, Path("b"));
    // The create-folder item makes the folder and opens its caption editor.
    Tree.PrepareContextMenu(Folder(0), &text);
    create.trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return Tree.Editing(); }, 10000));
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a/Neuer Ordner"));
    Tree.CancelEdit();
    // Both hooks are static and capture locals of this test by reference, so they must be emptied
    // before those locals go out of scope.
    TWOCShellTreeView::IsImportDevice = {};
    TWOCShellTreeView::ImportPictures = {};
}

TEST_F(FolderTreeTest, ADragRestingOnAFolderWithSubfoldersOpensItOneLevel)
{
    // A negative time leaves the default of 1000 in force. Zero is accepted and removes the delay,
    // so the waiting below stays short.
    Tree.SetAutoExpandNodesTime(-5); // ignored
    EXPECT_EQ(Tree.AutoExpandNodesTime(), 1000);
    Tree.SetAutoExpandNodesTime(0);
    QTreeWidgetItem* a = Folder(0);
    QTreeWidgetItem* b = Folder(1);
    ASSERT_FALSE(a->isExpanded());
    // Half the height of the view, away from its upper and lower edges.
    const QPoint middle(10, Tree.viewport()->height() / 2);

    // Off: nothing is a candidate.
    Tree.DragOverNode(a, middle);
    EXPECT_EQ(Tree.ExpandCandidate(), nullptr);

    Tree.SetAutoExpandNodesOnDragOver(true);
    // b has no subfolders: it stays closed.
    Tree.DragOverNode(b, middle);
    // A folder becomes the candidate before its subfolders matter; b merely does not open. Moving
    // on to a replaces the candidate.
    EXPECT_EQ(Tree.ExpandCandidate(), b);
    Tree.DragOverNode(a, middle);
    ASSERT_TRUE(test::WaitUntil([&] { return a->isExpanded(); }, 10000));
    EXPECT_FALSE(b->isExpanded());
    // One level only.
    QTreeWidgetItem* a1 = Tree.FindChildByCaption(a, "a1");
    ASSERT_NE(a1, nullptr);
    EXPECT_FALSE(a1->isExpanded());
}

TEST_F(FolderTreeTest, AFailedNewFolderIsReportedAndTheNextChangeRefreshesTheTree)
{
    TWOCApp app;
    std::vector<test::TAskedDialog> asked;
    // Dialogs are answered by script and recorded in asked instead of being shown, so a test can
    // read their text without a user.
    test::InstallScriptedDialogs(app, asked, {1});
    Tree.setCurrentItem(Folder(0));
    // Its folder went away outside: nothing can be made in it.
    ASSERT_TRUE(QDir(Path("b")).removeRecursively());
    // The tree has not refreshed yet, so b still has a node although its folder is gone.
    Tree.ContextNode = Folder(1);
    Tree.RunFolderCommand(6);
    // An assertion and not an expectation, because front() on an empty vector in the next line
    // would be undefined.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.front().Text.contains("Neuer Ordner")) << asked.front().Text.toStdString();
    // The failed command must not bring the missing parent back, as creating the whole path would.
    EXPECT_FALSE(QFileInfo::exists(Path("b")));
    // Not waiting for a folder any more: a change re-reads the whole tree, and b is gone.
    Tree.RefreshFolders();
    EXPECT_EQ(Top()->childCount(), 1);
    EXPECT_EQ(Tree.GetSelectedPath(), Path("a"));
}

// A name typed into the tree that the file system refuses (a way out of the parent folder, a
// taken name) keeps the folder's name, and the box says which rename failed.
TEST_F(FolderTreeTest, ARefusedRenameKeepsTheNameAndSaysWhatFailed)
{
    TWOCApp app;
    std::vector<test::TAskedDialog> asked;
    test::InstallScriptedDialogs(app, asked, {1});
    for (const char* name : {"../Escaped", "b"}) {
        SCOPED_TRACE(name);
        asked.clear();
        QTreeWidgetItem* a = Folder(0);
        a->setText(0, QString::fromLatin1(name)); // what the tree's editor does on Return
        // Putting the old caption back changes the item once more. Exactly one box shows that this
        // is not taken for a second rename.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().Text, QStringLiteral("Rename to %1 failed").arg(QString::fromLatin1(name)));
        EXPECT_EQ(Folder(0)->text(0), QStringLiteral("a"));
        EXPECT_TRUE(QFileInfo(Path("a")).isDir());
    }
    // The name ../Escaped would have landed beside the temporary folder, outside what the test
    // removes, so that place is checked by itself.
    EXPECT_FALSE(QFileInfo::exists(Temp.path() + "/../Escaped"));
}

TEST_F(FolderTreeTest, TheSelectedFolderLeavesAsTheProgramsFolderDataAndAsAUrl)
{
    Tree.SelectPath(Path("a/a1"));
    // The caller owns the returned data. It carries the folder twice, as the program's own object
    // and as file names for other programs, and both are read back below.
    const std::unique_ptr<QMimeData> data = Tree.SelectedFolderDragData();
    ASSERT_NE(data, nullptr);
    const auto object = GetDroppedObject(data.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsFolder);
    EXPECT_FALSE(object->ShellPaste);
    EXPECT_EQ(object->FileNames, QStringList{Path("a/a1")});
    EXPECT_EQ(GetDroppedFileNames(data.get()), QStringList{Path("a/a1")});
    // Dropped back on the tree: refused on itself and its subfolders, accepted elsewhere.
    Tree.SetDragBehaviour(dbAcceptIDataObject | dbStartIDataObject);
    // Only the starting flag turns on Qt's own dragging; the accepting flag beside it is for drops
    // on the tree.
    EXPECT_TRUE(Tree.dragEnabled());
    EXPECT_EQ(Tree.DropEffectAt(Tree.currentItem(), data.get(), Qt::NoModifier), Qt::IgnoreAction);
    EXPECT_EQ(Tree.DropEffectAt(Folder(1), data.get(), Qt::NoModifier), Qt::MoveAction);
    // A folder that does not exist gives no data at all, so callers have to check for null.
    EXPECT_EQ(MakeFolderDragData(Path("missing")), nullptr);
}

TEST_F(FolderTreeTest, TheProgramsOwnPhotoDragsAreTakenAsTheDragBehaviourSays)
{
    // The test needs the nodes' places on screen, which are settled once the window has been
    // shown.
    Tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree));
    QFile photo(Path("b/p.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    TPhotoFileDragObject photos(nullptr);
    photos.Data = std::make_shared<TPhotoFileDataObject>();
    photos.Data->AddFile(Path("b/p.jpg"), Path("b/p.jpg"), QString(), 0, 0);
    TPhotoFileDragObject folder(nullptr);
    folder.Data = std::make_shared<TPhotoFileDataObject>();
    folder.Data->AddFile(Path("a"), Path("a"), QString(), 0, 0);
    folder.Data->SetIsFolder(true);
    // The drag controller gives places in the tree's own coordinates.
    const auto at = [this](QTreeWidgetItem* node) {
        return node != nullptr ? Tree.viewport()->mapTo(&Tree, Tree.visualItemRect(node).center())
                               : QPoint(10, Tree.height() - 10);
    };
    struct Case {
        const char* name;
        uint8_t behaviour;
        TPhotoFileDragObject* drag;
        int node; // -1: beside the folders
        bool accept;
    };
    // Either accepting flag is enough for the program's own drags, while the starting flags never
    // allow a drop. An accepting behaviour still refuses a place without a node and a folder on
    // itself.
    const Case cases[] = {
        {"no behaviour", 0, &photos, 0, false},
        {"only starting", dbStartPhotoFileDragObject | dbStartIDataObject, &photos, 0, false},
        {"photo drags", dbAcceptPhotoFileDragObject, &photos, 0, true},
        {"system drops", dbAcceptIDataObject, &photos, 0, true},
        {"beside the folders", dbAcceptPhotoFileDragObject, &photos, -1, false},
        {"a folder onto itself", dbAcceptPhotoFileDragObject, &folder, 0, false},
        {"a folder elsewhere", dbAcceptPhotoFileDragObject, &folder, 1, true},
    };
    for (const Case& c : cases) {
        Tree.SetDragBehaviour(c.behaviour);
        // Starts as the opposite of the expected answer, so DragOver has to write the value itself
        // to pass.
        bool accept = !c.accept;
        Tree.DragOver(c.drag, at(c.node < 0 ? nullptr : Folder(c.node)), TDragState::Move, accept);
        EXPECT_EQ(accept, c.accept) << c.name;
    }
    // Dropped on a: the photo moves there (the same file system).
    Tree.SetDragBehaviour(dbAcceptPhotoFileDragObject);
    Tree.DragDrop(&photos, at(Folder(0)));
    EXPECT_TRUE(QFileInfo::exists(Path("a/p.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Path("b/p.jpg")));
}

// Both starting flags are tried because they use different ways: one hands the drag to the
// program's drag controller at the press, the other leaves it to Qt.
TEST_F(FolderTreeTest, APressOnAFolderStartsTheDragTheBehaviourNames)
{
    Tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree));
    TDragController& controller = TDragController::Instance();
    const QPoint onA = Tree.visualItemRect(Folder(0)).center();

    // To the program's own controls: the pressed folder, as the program's folder data.
    Tree.SetDragBehaviour(dbStartPhotoFileDragObject);
    EXPECT_FALSE(Tree.dragEnabled());
    QTest::mousePress(Tree.viewport(), Qt::LeftButton, {}, onA);
    ASSERT_TRUE(controller.IsActive());
    const auto* object = dynamic_cast<TPhotoFileDragObject*>(controller.GetDragObject());
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->Data, nullptr);
    EXPECT_TRUE(object->Data->IsFolder);
    EXPECT_EQ(object->Data->FileNames, QStringList{Path("a")});
    // Cancelled before the button is released, so that the release does not drop the folder
    // anywhere. The controller is shared by the whole process and must be idle again for the next
    // part.
    controller.CancelDrag();
    QTest::mouseRelease(Tree.viewport(), Qt::LeftButton, {}, onA);

    // Through the system instead: the controller is not asked; neither without a behaviour.
    for (const uint8_t behaviour : {uint8_t(dbStartIDataObject | dbStartPhotoFileDragObject), uint8_t(0)}) {
        Tree.SetDragBehaviour(behaviour);
        EXPECT_EQ(Tree.dragEnabled(), behaviour != 0);
        QTest::mousePress(Tree.viewport(), Qt::LeftButton, {}, onA);
        EXPECT_FALSE(controller.IsActive()) << int(behaviour);
        QTest::mouseRelease(Tree.viewport(), Qt::LeftButton, {}, onA);
    }
}

TEST(TreeViewServerTest, ABoundTreeOpensTheFolderChosenLastElseThePicturesFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(QDir(temp.path()).mkpath("Pictures/Holiday"));
    ASSERT_TRUE(QDir(temp.path()).mkpath("Other"));
    const QString pictures = QDir::cleanPath(temp.filePath("Pictures"));
    const QString other = QDir::cleanPath(temp.filePath("Other"));
    QString otherPath;
    {
        // The node path of a folder the customer chose under the desktop.
        TTreeViewServer server;
        TWOCShellTreeView tree;
        server.BindTreeView(&tree, true);
        server.ResetRootToDesktop();
        tree.SelectPath(other);
        otherPath = server.GetRememberedPath();
        ASSERT_FALSE(otherPath.isEmpty());
    }
    const struct {
        const char* name;
        QString remembered;
        QString opened;
    } cases[] = {
        {"a first start remembers only the desktop", QStringLiteral("Desktop"), pictures},
        {"nothing remembered", QString(), pictures},
        {"the folder chosen last", otherPath, other},
        {"a folder that is gone", EncodeNodePath(QStringList{"Gone"} + DecodeNodePath(otherPath).mid(1)), pictures},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pictures folder, the remembered path and the root are all set before BindTreeView,
        // because binding chooses and opens the folder. The tree is declared after the server and
        // so is destroyed before it.
        TTreeViewServer server;
        server.SetPicturesFolder(pictures);
        server.SetRememberedPath(c.remembered);
        TWOCShellTreeView tree;
        tree.resize(200, 300);
        server.SetRoot(kDesktopRoot);
        server.BindTreeView(&tree, true);
        EXPECT_EQ(QDir::cleanPath(tree.GetSelectedPath()), c.opened);
        // Opening the pictures folder is no choice of the customer's: nothing new is remembered.
        EXPECT_EQ(server.GetRememberedPath(), c.remembered);
    }
    FreeServers();
}

// A folder the program opens for the customer (the card an import takes its photos from) is
// the one the bound tree shows, whatever it remembered or opened first; also on a volume the
// computer does not list (a memory file system, as a card mounted in a folder may be).
TEST(TreeViewServerTest, AFolderOpenedForTheCustomerIsShownWhateverWasRememberedFirst)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(QDir(temp.path()).mkpath("Pictures/Imports/18 Dec 2026"));
    ASSERT_TRUE(QDir(temp.path()).mkpath("card/DCIM"));
    const QString pictures = QDir::cleanPath(temp.filePath("Pictures"));
    const QString imported = QDir::cleanPath(temp.filePath("Pictures/Imports/18 Dec 2026"));
    std::vector<QString> cards{QDir::cleanPath(temp.filePath("card"))};
    // /dev/shm: a memory file system mounted in a folder.
    std::unique_ptr<QTemporaryDir> memory;
    // Runs only where the path exists and is a tmpfs; elsewhere the test makes do with the card in
    // the temporary folder. The pointer keeps the folder alive until the test ends.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QStorageInfo(QStringLiteral("/dev/shm")).device() == "tmpfs") {
        memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/card-XXXXXX"));
        ASSERT_TRUE(memory->isValid());
        cards.push_back(QDir::cleanPath(memory->path()));
    }
    QString importedPath;
    {
        TTreeViewServer server;
        TWOCShellTreeView tree;
        server.BindTreeView(&tree, true);
        server.ResetRootToDesktop();
        tree.SelectPath(imported);
        importedPath = server.GetRememberedPath();
        ASSERT_FALSE(importedPath.isEmpty());
    }
    for (const QString& card : cards) {
        // Each card meets three starts: nothing remembered, only the desktop, and a folder that
        // exists. In each one binding opens something else first, which OpenFolder has to replace.
        for (const QString& remembered : {QString(), QStringLiteral("Desktop"), importedPath}) {
            SCOPED_TRACE(QString(card + u" " + remembered).toStdString());
            TTreeViewServer server;
            server.SetPicturesFolder(pictures);
            server.SetRememberedPath(remembered);
            TWOCShellTreeView tree;
            tree.resize(200, 300);
            server.SetRoot(kDesktopRoot);
            server.BindTreeView(&tree, true);
            ASSERT_TRUE(server.OpenFolder(card));
            EXPECT_EQ(QDir::cleanPath(tree.GetSelectedPath()).toStdString(), card.toStdString());
            // The caption is compared as well, so the current node must be the card's own. A
            // missing current item gives empty text and a failure instead of a crash.
            EXPECT_EQ((tree.currentItem() != nullptr ? tree.currentItem()->text(0) : QString()).toStdString(),
                      QFileInfo(card).fileName().toStdString());
        }
    }
    FreeServers();
}

// Two blocks play two runs of the program that share nothing but the registry file in the
// temporary folder.
TEST(TreeViewServerTest, TheFolderStoredAtTheEndIsReadAtTheNextStart)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    SetRegistryFileNameForTests(temp.filePath("registry.ini"));
    // Comma, blank and umlaut in one caption check that storing and reading keep the quoting and
    // the characters intact.
    const QString remembered = EncodeNodePath({"Ördner, 2", "Bilder", "Desktop"});
    {
        TWOCApp app;
        app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", "");
        TAppViewServices services(app);
        app.ViewServices = &services;
        // Asking for the server is what creates it. From then on the app's pointer and the
        // services refer to it, and the code below checks that both let go.
        ASSERT_NE(app.GetTreeViewServer(), nullptr);
        ASSERT_NE(services.TreeServer(), nullptr);
        app.TreeViewServer->SetRememberedPath(remembered);
        // Storing also releases the server, so this belongs at the end of a run. The second call
        // below finds no server and has to return quietly.
        StoreTreeViewPath(app, services);
        EXPECT_EQ(app.TreeViewServer, nullptr);
        EXPECT_EQ(services.TreeServer(), nullptr);
        // Nothing left to store.
        StoreTreeViewPath(app, services);
        // services is declared after app and destroyed before it, so the app's plain pointer is
        // cleared while its target still exists.
        app.ViewServices = nullptr;
    }
    {
        TWOCApp app;
        app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", "");
        TAppViewServices services(app);
        app.ViewServices = &services;
        ASSERT_NE(app.GetTreeViewServer(), nullptr);
        EXPECT_EQ(services.TreeServer()->GetRememberedPath(), remembered);
        // StoreTreeViewPath is not called in this block, so the app's pointer to the server is
        // cleared by hand before the services go away.
        app.TreeViewServer = nullptr;
        app.ViewServices = nullptr;
    }
    // Ends the redirection, so later tests do not look for a file in a folder that is about to be
    // deleted.
    SetRegistryFileNameForTests({});
}

} // namespace
} // namespace woc
