/*
 * Checks how folder items are made, named, renamed and given menu verbs. A root comes from
 * CreateRootFolder, which takes its text by reference and puts the old root back into it when it
 * throws. A child is built from its parent item, the shell folder found through the parent's
 * ShellFolder, and its own item ID. It gets the parent as a plain pointer, so the parent must live
 * longer. The later tests work on real directories in a temporary folder, where renames and
 * permissions take effect on the disk.
 */
#include "browser/folders/shell_folder_item.h"
#include "foundation/files/shell_verbs.h"
#include "imaging/server/image_server.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace woc::shellctrls {
namespace {

QString MessageOf(const EWOCException& e)
{
    return e.WideMessage();
}

TEST(ShellFolderItemTest, RootNamesIgnoreCaseAndMapTheObjectTypes)
{
    EXPECT_EQ(RootFolderOfName("RFMYCOMPUTER"), TRootFolder::rfMyComputer);
    EXPECT_EQ(RootFolderOfName("rfDesktop"), TRootFolder::rfDesktop);
    // With a leading slash the text is a path and no longer a root name.
    EXPECT_FALSE(RootFolderOfName("/rfDesktop").has_value());
    struct Case {
        TShellObjectTypes Types;
        uint32_t Flags;
    };
    // Each object type has its own flag and combined types add up: 32 + 64 + 128 = 224. No type
    // gives 0.
    const Case cases[] = {{Bit(otFolders), 32}, {Bit(otNonFolders), 64}, {Bit(otHidden), 128},
                          {uint8_t(Bit(otFolders) | Bit(otNonFolders) | Bit(otHidden)), 224}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ObjectTypesToFlags(c.Types), c.Flags) << int(c.Types);
}

TEST(ShellFolderItemTest, TheComputerIsNamedByItsDisplayNameAndMountRootsEndWithASeparator)
{
    QString root = "rfMyComputer";
    const auto computer = CreateRootFolder("rfDesktop", root);
    EXPECT_EQ(computer->GetPathName(), computer->GetDisplayName());
    EXPECT_FALSE(computer->GetPathName().startsWith("::"));
    EXPECT_EQ(computer->Level, 0);
    // The computer is at level 0 as the root of its tree, yet its parent item is the shared
    // desktop.
    EXPECT_EQ(computer->ParentItem, TShellFolder::Desktop());
    EXPECT_TRUE(computer->IsFolder());

    // The computer's children are the mounted volumes; each one's path is its root with "/".
    const auto volumes = computer->ShellFolder->EnumObjects(kSHCONTF_FOLDERS);
    ASSERT_TRUE(volumes);
    TItemIDList id;
    int roots = 0;
    // Next fills in id and returns false at the end of the list. Each child lives only for one
    // round, while the computer item it points to outlasts the loop.
    while (volumes->Next(id)) {
        TShellFolder child(computer.get(), TShellFolder::GetChildShellFolder(computer->ShellFolder, id), id);
        EXPECT_EQ(child.Level, 1);
        const QString path = child.GetPathName();
        // QStorageInfo gives a root without a final slash, so the path is cleaned before the
        // comparison: "/mnt/x/" becomes "/mnt/x". Children that are not the root of a volume are
        // passed over.
        if (QStorageInfo(path).rootPath() == QDir::cleanPath(path) || path == "/") {
            EXPECT_TRUE(path.endsWith('/')) << path.toStdString();
            ++roots;
        }
    }
    // Makes sure that the check in the loop ran at least once.
    EXPECT_GE(roots, 1);
    // Another mount point than "/" gets its separator too.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // A mount point need not be a directory, and "/" was dealt with above. Where no other
        // volume is mounted, this loop checks nothing.
        if (volume.rootPath() == "/" || !QFileInfo(volume.rootPath()).isDir())
            continue;
        QString text = volume.rootPath();
        const auto item = CreateRootFolder("rfDesktop", text);
        EXPECT_EQ(item->GetPathName(), volume.rootPath() + "/");
        break;
    }
}

TEST(ShellFolderItemTest, ABadRootRaisesAndGivesTheOldRootBack)
{
    // A missing path, an empty text, two root names that cannot be opened here, and a drive
    // without a folder must all end in the same exception.
    const char* bad[] = {"/no/such/folder", "", "rfNetwork", "rfPrinters", "Q:"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        QString root = QString::fromUtf8(text);
        try {
            CreateRootFolder("rfDesktop", root);
            // Reached only when CreateRootFolder returned. ADD_FAILURE does not throw, so the
            // check of root below still runs.
            ADD_FAILURE() << "no exception";
        } catch (const EShellPathError& e) {
            // The drive gets its separator before it is looked up, so the message shows "Q:/" for
            // "Q:". The other texts appear as they were given.
            const QString shown = QString::fromUtf8(text) == "Q:" ? QStringLiteral("Q:/") : QString::fromUtf8(text);
            EXPECT_EQ(MessageOf(e), QStringLiteral("Error setting path: \"%1\"").arg(shown));
        }
        EXPECT_EQ(root, "rfDesktop");
    }
}

class ShellFolderOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        ASSERT_TRUE(QDir(Temp.path()).mkpath("parent/child/grandchild"));
        ASSERT_TRUE(QDir(Temp.path()).mkpath("locked/inside"));
        // CreateRootFolder may write to its argument, so it needs a variable and not a temporary
        // string.
        QString text = Temp.path() + "/parent";
        Root = CreateRootFolder("rfDesktop", text);
    }
    void TearDown() override
    {
        // Gives the write permission back that the rename test takes away; without it the
        // temporary folder could not be removed with its content.
        QFile::setPermissions(Temp.path() + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FreeServers(); // a rename told the directory server; it goes before the log does
    }
    // Looks the name up in the parent's shell folder and binds the result to a new item. The
    // parent must have a ShellFolder and must outlive the returned child.
    std::unique_ptr<TShellFolder> ChildOf(TShellFolder* parent, const QString& name)
    {
        const TItemIDList id = parent->ShellFolder->ParseDisplayName(name);
        return std::make_unique<TShellFolder>(parent, TShellFolder::GetChildShellFolder(parent->ShellFolder, id), id);
    }

    QTemporaryDir Temp;
    std::unique_ptr<TShellFolder> Root;
};

TEST_F(ShellFolderOnDiskTest, APathRootAndItsChildrenAnswerTheTreesQuestions)
{
    EXPECT_EQ(Root->GetPathName(), Temp.path() + "/parent");
    EXPECT_EQ(Root->GetDisplayName(), "parent");
    auto child = ChildOf(Root.get(), "child");
    EXPECT_EQ(child->Level, 1);
    EXPECT_EQ(child->GetDisplayName(), "child");
    EXPECT_TRUE(child->HasSubfolders());
    auto grandchild = ChildOf(child.get(), "grandchild");
    EXPECT_EQ(grandchild->Level, 2);
    // The folder exists but is empty, so this is the negative case to the child, which contains
    // it. The static HasSubItems must agree with both answers.
    EXPECT_FALSE(grandchild->HasSubfolders());
    EXPECT_TRUE(grandchild->GetProperties() & Bit(fpFileSystem));
    EXPECT_TRUE(grandchild->GetCapabilities() & Bit(fcCanRename));
    EXPECT_FALSE(TShellFolder::HasSubItems(grandchild->ShellFolder, kSHCONTF_FOLDERS));
    EXPECT_TRUE(TShellFolder::HasSubItems(child->ShellFolder, kSHCONTF_FOLDERS));

    // A child without a folder of its parent cannot be named.
    TShellFolder file(grandchild.get(), nullptr, MakeItemID("x.jpg"));
    TShellFolder orphan(&file, nullptr, MakeItemID("y"));
    EXPECT_EQ(orphan.GetDisplayName(), "parentfolder = nil");
}

TEST_F(ShellFolderOnDiskTest, RenameFollowsTheCapabilityAndReportsARefusal)
{
    auto child = ChildOf(Root.get(), "child");
    EXPECT_TRUE(child->Rename("renamed"));
    EXPECT_EQ(child->GetPathName(), Temp.path() + "/parent/renamed");
    EXPECT_EQ(child->GetDisplayName(), "renamed");
    EXPECT_TRUE(QFileInfo(Temp.path() + "/parent/renamed/grandchild").isDir());
    // The item's absolute ID has to follow the rename too; otherwise lookups by ID would still use
    // the old place.
    EXPECT_TRUE(IsSameShellItem(child->AbsoluteItemID, PathToItemIDList(Temp.path() + "/parent/renamed")));

    ASSERT_TRUE(QDir(Temp.path()).mkpath("parent/taken"));
    // A name already in use, a name with a separator, and an empty name are tried on a folder that
    // may be renamed. Each must raise, and the item must keep the name it had.
    for (const char* refused : {"taken", "a/b", ""}) {
        SCOPED_TRACE(refused);
        try {
            child->Rename(QString::fromUtf8(refused));
            ADD_FAILURE() << "no exception";
        } catch (const EShellRenameError& e) {
            EXPECT_EQ(MessageOf(e), QStringLiteral("Rename to %1 failed").arg(QString::fromUtf8(refused)));
        }
        EXPECT_EQ(child->GetDisplayName(), "renamed");
    }

    // Under a read-only parent: no capability, no change, no message.
    QString lockedRoot = Temp.path() + "/locked";
    auto locked = CreateRootFolder("rfDesktop", lockedRoot);
    auto inside = ChildOf(locked.get(), "inside");
    // The permission is taken away after both items were made, so the capability must be read from
    // the disk when asked and not remembered from their creation.
    ASSERT_TRUE(QFile::setPermissions(Temp.path() + "/locked", QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(inside->GetCapabilities() & Bit(fcCanRename));
    EXPECT_TRUE(locked->GetProperties() & Bit(fpReadOnly));
    // A missing capability gives false, unlike the refusals above, which raise an exception.
    EXPECT_FALSE(inside->Rename("elsewhere"));
    EXPECT_TRUE(QFileInfo(Temp.path() + "/locked/inside").isDir());
}

// A control that does "rename" itself and watches what the menu reports.
class VerbControl : public QWidget, public IFolderVerbHandler {
public:
    // Notes every verb offered, but claims only "rename". For the others handled becomes false,
    // which passes them on.
    void ExecuteVerb(const QByteArray& verb, bool& handled) override
    {
        Executed << verb;
        handled = verb == "rename";
    }
    // Joins verb and outcome into one entry, such as "copy:ok", so that one list checks both and
    // their order.
    void VerbCompleted(const QByteArray& verb, bool succeeded) override { Completed << (verb + (succeeded ? ":ok" : ":failed")); }
    QList<QByteArray> Executed;
    QList<QByteArray> Completed;
};

TEST_F(ShellFolderOnDiskTest, VerbsGoToTheControlFirstThenToTheNamespace)
{
    auto child = ChildOf(Root.get(), "child");
    EXPECT_EQ(ContextMenuVerbs(*child), QList<QByteArray>({"open", "copy", "cut", "paste", "delete", "rename"}));
    VerbControl control;
    EXPECT_TRUE(RunContextMenuVerb(&control, child.get(), "rename"));
    // The control does not handle "copy", so it goes on to the namespace, which puts the folder's
    // path on the clipboard.
    EXPECT_TRUE(RunContextMenuVerb(&control, child.get(), "copy"));
    EXPECT_EQ(GetClipboardFiles(), QStringList({Temp.path() + "/parent/child"}));
    EXPECT_FALSE(RunContextMenuVerb(&control, child.get(), "frobnicate"));
    // The control was offered every verb first, even the unknown one, and below it is told of each
    // outcome, including the failure.
    EXPECT_EQ(control.Executed, QList<QByteArray>({"rename", "copy", "frobnicate"}));
    EXPECT_EQ(control.Completed, QList<QByteArray>({"rename:ok", "copy:ok", "frobnicate:failed"}));
    // Without a handler nobody renames in place.
    QWidget plain;
    // The namespace does not rename by itself, so the verb that succeeded with the control fails
    // with a plain widget.
    EXPECT_FALSE(RunContextMenuVerb(&plain, child.get(), "rename"));
}

} // namespace
} // namespace woc::shellctrls
