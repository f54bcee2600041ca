/*
 * Exercises item ID lists, byte strings that name a place in the shell's tree step by step from
 * the desktop down, and the folder objects reached through them. The first test builds, cuts and
 * joins lists as plain bytes. Later ones turn real paths into lists, bind folders to them,
 * enumerate the children and ask for their names. A child that a folder hands out is relative, so
 * it has to be joined to that folder's AbsoluteList before it can be used on its own. HOME and the
 * namespace extension are global, and the tests that change them put them back.
 */
#include "foundation/files/shell_item_list.h"
#include "foundation/files/shell_verbs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace woc;

namespace {

// Starts from an empty list, which is just the two-byte end mark, and joins one item at a time.
// Each join gives a new list with a single end mark.
TItemIDList ListOf(const QStringList& names)
{
    TItemIDList list = AllocItemIDList(2);
    for (const QString& n : names)
        list = JoinItemIDLists(list, MakeItemID(n));
    return list;
}

void WriteFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An ASSERT only returns from this helper, not from the calling test, which would go on
    // without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

TEST(ItemIDList, Arithmetic)
{
    const TItemIDList empty = AllocItemIDList(2);
    // An empty list still has its two-byte end mark, while a null list has no bytes at all.
    // Neither holds an item.
    EXPECT_EQ(GetItemIDListSize(empty), 2);
    EXPECT_EQ(GetItemIDListSize(TItemIDList()), 0);
    EXPECT_EQ(GetItemIDCount(empty), 0);
    EXPECT_EQ(AllocItemIDList(8), QByteArray(8, '\0'));

    const TItemIDList abc = ListOf({"a", "bb", "ccc"});
    EXPECT_EQ(GetItemIDCount(abc), 3);
    // Each item takes two bytes for its size plus its name, and the end mark adds two more: 3 + 4
    // + 5 + 2 = 14.
    EXPECT_EQ(GetItemIDListSize(abc), (2 + 1) + (2 + 2) + (2 + 3) + 2);
    EXPECT_EQ(ItemIDNames(abc), (QStringList{"a", "bb", "ccc"}));

    // The byte layout: a 16-bit size with the field included, then the name.
    const TItemIDList one = MakeItemID(QStringLiteral("ab"));
    // The size 4 counts its own two bytes and the two of "ab", low byte first. The length 6 has to
    // be given, because QByteArray would otherwise stop at the first zero. Splitting the literal
    // keeps the "a" out of the hex escape.
    EXPECT_EQ(one, QByteArray("\x04\x00" "ab" "\x00\x00", 6));
    // The first item, "a", is 2 + 1 = 3 bytes long, so the next one starts at offset 3.
    EXPECT_EQ(NextItemID(abc.constData()), abc.constData() + 3);
    EXPECT_EQ(NextItemID(nullptr), nullptr);

    EXPECT_EQ(ItemIDNames(GetParentItemIDList(abc)), (QStringList{"a", "bb"}));
    EXPECT_EQ(ItemIDNames(CopyLastItemID(abc)), QStringList{"ccc"});
    EXPECT_EQ(JoinItemIDLists(TItemIDList(), one), one); // no parent: a copy of the child
    EXPECT_EQ(ItemIDNames(JoinItemIDLists(GetParentItemIDList(abc), CopyLastItemID(abc))), ItemIDNames(abc));
    EXPECT_EQ(DuplicateItemIDList(abc), abc);
    EXPECT_TRUE(DuplicateItemIDList(TItemIDList()).isNull());
    EXPECT_EQ(GetParentItemIDList(empty), empty);

    const TItemIDListArray chain = GetItemIDListChain(abc);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(ItemIDNames(chain[0]), QStringList{"a"}); // the top-most first
    EXPECT_EQ(ItemIDNames(chain[1]), (QStringList{"a", "bb"}));
    EXPECT_EQ(chain[2], abc);

    TItemIDList cut = abc;
    RemoveLastItemID(cut);
    EXPECT_EQ(GetItemIDCount(cut), 2);
    EXPECT_EQ(GetItemIDCount(abc), 3); // the original is a value of its own
    TItemIDList none;
    RemoveLastItemID(none);
    EXPECT_TRUE(none.isNull());

    // A broken size ends the list instead of running past it.
    EXPECT_EQ(GetItemIDCount(QByteArray("\x50\x00" "ab", 4)), 0);

    TItemIDList freed = abc;
    FreeItemIDList(freed);
    EXPECT_TRUE(freed.isNull());
    TItemIDListArray lists = chain;
    FreeItemIDListChain(lists);
    EXPECT_TRUE(lists.empty());
}

TEST(ItemIDList, PathsRoundTrip)
{
    QTemporaryDir dir;
    // Paths are compared as text below, so links in the temporary directory's own path have to be
    // resolved first.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    WriteFile(root + QStringLiteral("/album/b.jpg"));
    WriteFile(root + QStringLiteral("/album/a.JPG"));
    WriteFile(root + QStringLiteral("/album/c.png"));
    WriteFile(root + QStringLiteral("/album/.hidden.jpg"));
    QDir().mkpath(root + QStringLiteral("/album/sub"));

    const QString file = root + QStringLiteral("/album/b.jpg");
    const TItemIDList list = PathToItemIDList(file);
    ASSERT_FALSE(list.isNull());
    // The list starts at the computer because the file lies outside the home folder; a path inside
    // it starts with the home folder's own item.
    EXPECT_EQ(ItemIDNames(list).first(), QString::fromLatin1(kComputerParsingName));
    EXPECT_EQ(GetItemIDListDisplayName(list), file);
    // A path has to be absolute and has to exist, or the result is a null list.
    EXPECT_TRUE(PathToItemIDList(root + QStringLiteral("/missing")).isNull());
    EXPECT_TRUE(PathToItemIDList(QStringLiteral("relative/path")).isNull());

    // Path forms with backslashes or a trailing separator are the same item.
    EXPECT_TRUE(IsSameShellItem(list, PathToItemIDList(QString(file).replace(u'/', u'\\'))));
    EXPECT_TRUE(IsSameShellItem(PathToItemIDList(root + QStringLiteral("/album")),
                                PathToItemIDList(root + QStringLiteral("/album/"))));
    EXPECT_FALSE(IsSameShellItem(list, PathToItemIDList(root + QStringLiteral("/album/c.png"))));
    EXPECT_FALSE(IsSameShellItem(list, TItemIDList()));

    const TShellFolderRef album = GetShellFolderOfPath(root + QStringLiteral("/album"));
    ASSERT_TRUE(album);
    EXPECT_EQ(album->Kind(), TShellFolder::TKind::FileSystem);
    EXPECT_EQ(album->Path(), root + QStringLiteral("/album"));
    // The folder's list is the file's list without the last item.
    EXPECT_EQ(GetItemIDCount(album->AbsoluteList()), GetItemIDCount(list) - 1);

    const TItemIDList child = album->ParseDisplayName(QStringLiteral("b.jpg"));
    // ParseDisplayName gives a list of one item relative to the folder, so it equals the file's
    // list only after joining.
    ASSERT_EQ(GetItemIDCount(child), 1);
    EXPECT_TRUE(IsSameShellItem(JoinItemIDLists(album->AbsoluteList(), child), list));
    EXPECT_EQ(GetItemParsingName(*album, child), file);
    // For parsing alone, the name is the full path; adding the in-folder flag shortens it to the
    // item's own name.
    EXPECT_EQ(TryGetChildDisplayName(*album, child, kSHGDN_FORPARSING | kSHGDN_INFOLDER), QStringLiteral("b.jpg"));
    EXPECT_EQ(GetChildDisplayName(*album, child, kSHGDN_NORMAL), QStringLiteral("b.jpg"));
    EXPECT_TRUE(album->ParseDisplayName(QStringLiteral("nothing.jpg")).isNull());
    // A name with ".." is accepted when it leads back to an existing item of the folder.
    EXPECT_TRUE(album->ParseDisplayName(QStringLiteral("../album/b.jpg")).isNull() == false);
    EXPECT_TRUE(album->ParseDisplayName(QStringLiteral("../elsewhere")).isNull());
    // The computer is no child of a file system folder, and asking for its name there throws
    // instead of giving an empty text.
    EXPECT_THROW(GetChildDisplayName(*album, MakeItemID(QStringLiteral("::computer")), 0), std::runtime_error);
    EXPECT_EQ(GetNameOfParsedPath(*album, file, kSHGDN_FORPARSING | kSHGDN_INFOLDER), QStringLiteral("b.jpg"));

    // Enumeration: folders first, hidden only when asked.
    std::unique_ptr<TShellEnumerator> items = album->EnumObjects(kSHCONTF_FOLDERS | kSHCONTF_NONFOLDERS);
    ASSERT_TRUE(items);
    QStringList names;
    TItemIDList item;
    while (items->Next(item))
        names.append(ItemIDNames(item).join(u'/'));
    // The folder comes first, then the files without regard to case, so "a.JPG" stands before
    // "b.jpg". The hidden file is left out because its flag was not passed.
    EXPECT_EQ(names, (QStringList{"sub", "a.JPG", "b.jpg", "c.png"}));
    EXPECT_TRUE(album->BindToObject(MakeItemID(QStringLiteral("sub"))));
    // Only a folder can be bound; a file gives a null reference.
    EXPECT_FALSE(album->BindToObject(MakeItemID(QStringLiteral("b.jpg"))));

    QStringList files;
    // Extensions match regardless of case, so "jpg" finds "a.JPG". The last argument chooses
    // between bare names and full paths, and the subfolder is never listed.
    ListFolderFiles(album->AbsoluteList(), files, {QStringLiteral("jpg")}, false);
    EXPECT_EQ(files, (QStringList{"a.JPG", "b.jpg"}));
    files.clear();
    ListFolderFiles(album->AbsoluteList(), files, {QStringLiteral("*.*")}, true);
    EXPECT_EQ(files, (QStringList{root + "/album/a.JPG", root + "/album/b.jpg", root + "/album/c.png"}));
    files.clear();
    ListFolderFiles(album->AbsoluteList(), files, {QStringLiteral("png"), QStringLiteral("PNG")}, false);
    EXPECT_EQ(files, (QStringList{"c.png", "c.png"})); // once per matching extension

    auto enumerator = GetFolderEnumerator(root + QStringLiteral("/album"), kSHCONTF_FOLDERS);
    ASSERT_TRUE(enumerator);
    ASSERT_TRUE(enumerator->Next(item));
    EXPECT_EQ(ItemIDNames(item), QStringList{"sub"});
    // With the folder flag alone, "sub" is the only item and the files are passed over.
    EXPECT_FALSE(enumerator->Next(item));
    EXPECT_FALSE(GetFolderEnumerator(root + QStringLiteral("/missing"), kSHCONTF_FOLDERS));

    EXPECT_EQ(ItemIDNames(ParseNameInFolder(album->AbsoluteList(), QStringLiteral("sub"))), QStringList{"sub"});
}

// A folder tree lists folders only: a socket or a pipe beside them (a program's, in the same
// folder) is no folder, though the file system lists it with the folders' system entries.
TEST(ItemIDList, ASocketOrPipeInAFolderIsNoFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("photos")));
    // The pipe is made with the POSIX call, which returns 0 on success. It is neither a regular
    // file nor a folder, so the enumeration has to test for a folder and not merely for "no file".
    ASSERT_EQ(mkfifo(QFile::encodeName(root + QStringLiteral("/program.pipe")).constData(), 0600), 0);
    const TShellFolderRef folder = GetShellFolderOfPath(root);
    ASSERT_TRUE(folder);
    QStringList folders;
    TItemIDList item;
    // Next fills item and returns false at the end, so it serves as both the step and the
    // condition of the loop.
    for (auto e = folder->EnumObjects(kSHCONTF_FOLDERS); e->Next(item);)
        folders.append(ItemIDNames(item).join(u'/'));
    EXPECT_EQ(folders, QStringList{"photos"});
}

TEST(ItemIDList, DesktopAndComputer)
{
    const TShellFolderRef desktop = GetDesktopShellFolder();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->Kind(), TShellFolder::TKind::Desktop);
    // A list without items stands for the starting point of the tree, so it binds to the desktop.
    EXPECT_EQ(BindToShellFolder(AllocItemIDList(2))->Kind(), TShellFolder::TKind::Desktop);

    std::unique_ptr<TShellEnumerator> top = desktop->EnumObjects(kSHCONTF_FOLDERS);
    TItemIDList item;
    ASSERT_TRUE(top->Next(item));
    EXPECT_EQ(desktop->GetDisplayNameOf(item, kSHGDN_NORMAL), QStringLiteral("Computer"));

    // The root folder's parent is the computer, which holds "/".
    const TShellFolderRef computer = GetParentShellFolder(QStringLiteral("/"));
    ASSERT_TRUE(computer);
    EXPECT_EQ(computer->Kind(), TShellFolder::TKind::Computer);
    const TItemIDList rootItem = computer->ParseDisplayName(QStringLiteral("/"));
    ASSERT_EQ(GetItemIDCount(rootItem), 1);
    EXPECT_EQ(computer->GetDisplayNameOf(rootItem, kSHGDN_FORPARSING), QStringLiteral("/"));
    const TShellFolderRef fsRoot = computer->BindToObject(rootItem);
    ASSERT_TRUE(fsRoot);
    EXPECT_EQ(fsRoot->Path(), QStringLiteral("/"));

    // "paste" on a volume's mount point reaches it through the computer.
    const std::unique_ptr<TShellContextMenu> menu = computer->GetUIObjectOf({rootItem});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->Paths(), QStringList{QStringLiteral("/")});

    QStringList volumes;
    for (auto e = computer->EnumObjects(kSHCONTF_FOLDERS); e->Next(item);)
        volumes.append(computer->GetDisplayNameOf(item, kSHGDN_FORPARSING));
    EXPECT_TRUE(volumes.contains(QStringLiteral("/")));
    // The home folder is offered beside the mounted volumes, although it need not be a mount
    // point.
    EXPECT_TRUE(volumes.contains(QDir::homePath()));
}

TEST(ItemIDList, APathInTheHomeFolderLeadsThroughTheDesktopsHomeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = QFileInfo(dir.path()).canonicalFilePath();
    QDir().mkpath(home + QStringLiteral("/Pictures/Holiday"));
    const QByteArray saved = qgetenv("HOME");
    // QDir::homePath follows HOME on Unix, so the temporary directory becomes the home folder for
    // this test.
    qputenv("HOME", home.toLocal8Bit());
    // The guard puts HOME back however the test ends. It is declared after dir and saved, so it
    // runs before either of them is destroyed.
    const auto restore = qScopeGuard([&saved] { qputenv("HOME", saved); });

    // Two steps from the desktop, as the tree shows the customer's pictures.
    const TItemIDList pictures = PathToItemIDList(home + QStringLiteral("/Pictures/Holiday"));
    EXPECT_EQ(ItemIDNames(pictures), (QStringList{home, QStringLiteral("Pictures"), QStringLiteral("Holiday")}));
    EXPECT_EQ(GetItemIDListDisplayName(pictures), home + QStringLiteral("/Pictures/Holiday"));
    EXPECT_EQ(ItemIDNames(PathToItemIDList(home)), QStringList{home});
    // Elsewhere, and a folder that only starts like the home folder, the computer's volumes lead.
    QDir().mkpath(home + QStringLiteral("-other"));
    EXPECT_EQ(ItemIDNames(PathToItemIDList(home + QStringLiteral("-other"))).first(),
              QString::fromLatin1(kComputerParsingName));
    // This folder lies beside the temporary directory, not in it, so QTemporaryDir would not
    // remove it.
    QDir(home + QStringLiteral("-other")).removeRecursively();
    // The same folder reached either way is one item.
    TItemIDList computerRoute = MakeItemID(QString::fromLatin1(kComputerParsingName));
    // The root "/" is an item of its own. Dropping the first character before the split avoids an
    // empty name: /tmp/x gives "/", "tmp" and "x", followed by the two picture folders.
    for (const QString& name : QStringList{QStringLiteral("/")} + home.mid(1).split(u'/')
                                   + QStringList{QStringLiteral("Pictures"), QStringLiteral("Holiday")})
        computerRoute = JoinItemIDLists(computerRoute, MakeItemID(name));
    // The two lists differ in bytes and in length, so the comparison has to go by the place they
    // lead to.
    EXPECT_TRUE(IsSameShellItem(pictures, computerRoute));
}

TEST(ItemIDList, AnExtensionFolderBelowTheComputerListsItsItemsWhileThereAreAny)
{
    // Each pair holds the name used for parsing and the name shown. The callback refers to this
    // vector, so changes made here show up in later enumerations.
    std::vector<std::pair<QString, QString>> devices{{"cam:usb:001", "Canon A"}, {"sane:v4l:/dev/video0", "Webcam"}};
    SetShellNamespaceExtension({QStringLiteral("::{E211B736-43FD-11D1-9EFB-0000F8757FCD}"),
                                QStringLiteral("Scanners and Cameras"), [&devices] { return devices; }});
    const TShellFolderRef computer = BindToShellFolder(MakeItemID(QString::fromLatin1(kComputerParsingName)));
    ASSERT_TRUE(computer);
    TItemIDList item;
    QStringList names;
    for (auto e = computer->EnumObjects(kSHCONTF_FOLDERS); e->Next(item);)
        names.append(computer->GetDisplayNameOf(item, kSHGDN_NORMAL));
    ASSERT_TRUE(names.contains("Scanners and Cameras")) << names.join(',').toStdString();

    // The computer's other name reaches the same folder; the extension's name is case-blind.
    const TItemIDList folderList =
        JoinItemIDLists(MakeItemID(QString::fromLatin1(kComputerClassParsingName)),
                        MakeItemID(QStringLiteral("::{e211b736-43fd-11d1-9efb-0000f8757fcd}")));
    const TShellFolderRef folder = BindToShellFolder(folderList);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Kind(), TShellFolder::TKind::Virtual);
    // A virtual folder has no place in the file system, so it resolves to an empty path.
    EXPECT_TRUE(folder->ResolvePath(TItemIDList()).isEmpty());
    struct Entry {
        QString display, inFolder, parsing;
    };
    std::vector<Entry> entries;
    for (auto e = folder->EnumObjects(kSHCONTF_FOLDERS); e->Next(item);)
        entries.push_back({folder->GetDisplayNameOf(item, kSHGDN_NORMAL),
                           folder->GetDisplayNameOf(item, kSHGDN_FORPARSING | kSHGDN_INFOLDER),
                           GetItemIDListDisplayName(JoinItemIDLists(folderList, item))});
    // The checks below index both entries, so a wrong count has to end the test here.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].display, "Canon A");
    EXPECT_EQ(entries[0].inFolder, "cam:usb:001");
    EXPECT_EQ(entries[1].display, "Webcam");
    // A parsing name never reads as a path, even when the item's name holds one.
    EXPECT_EQ(entries[1].parsing, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{E211B736-43FD-11D1-9EFB-0000F8757FCD}\\sane:v4l:/dev/video0");

    const TItemIDList camera = folder->ParseDisplayName("cam:usb:001");
    ASSERT_EQ(GetItemIDCount(camera), 1);
    const TShellFolderRef cameraFolder = folder->BindToObject(camera);
    ASSERT_TRUE(cameraFolder);
    // A device binds like a folder but has nothing in it, so the first Next already returns false.
    EXPECT_FALSE(cameraFolder->EnumObjects(kSHCONTF_FOLDERS | kSHCONTF_NONFOLDERS)->Next(item));
    EXPECT_TRUE(folder->ParseDisplayName("nikon").isNull());
    // The device has no file behind it, and the folder gives no context menu for it.
    EXPECT_EQ(folder->GetUIObjectOf({camera}), nullptr);

    // Unplugged: the item no longer binds; without the extension the folder is gone.
    devices.erase(devices.begin());
    // The list in camera was made while the device was present; binding checks the current devices
    // again, so the old list now leads nowhere.
    EXPECT_FALSE(BindToShellFolder(JoinItemIDLists(folderList, camera)));
    // An empty extension withdraws the callback, which has to happen before devices goes out of
    // scope, as the callback holds a reference to it.
    SetShellNamespaceExtension({});
    EXPECT_FALSE(BindToShellFolder(folderList));
    names.clear();
    for (auto e = computer->EnumObjects(kSHCONTF_FOLDERS); e->Next(item);)
        names.append(computer->GetDisplayNameOf(item, kSHGDN_NORMAL));
    EXPECT_FALSE(names.contains("Scanners and Cameras"));
}

// A name result comes in one of three forms: wide text, which is the default, bytes in an 8-bit
// encoding, or an offset into the item itself.
TEST(ItemIDList, NameResults)
{
    TStrRet wide;
    wide.Wide = QStringLiteral("wide ä");
    EXPECT_EQ(StrRetToWide(TItemIDList(), wide), QStringLiteral("wide ä"));

    TStrRet ansi;
    ansi.Kind = TStrRet::TKind::Ansi;
    // The length 9 takes in the embedded zero and "junk". Conversion stops at the zero and reads
    // E9 as "é".
    ansi.Ansi = QByteArray("caf\xE9\0junk", 9);
    EXPECT_EQ(StrRetToWide(TItemIDList(), ansi), QStringLiteral("café"));

    TStrRet offset;
    offset.Kind = TStrRet::TKind::Offset;
    // The name starts behind the item's two-byte size field, hence offset 2.
    offset.Offset = 2;
    const TItemIDList item = MakeItemID(QStringLiteral("name"));
    EXPECT_EQ(StrRetToWide(item, offset), QStringLiteral("name"));
    EXPECT_EQ(StrRetToWide(TItemIDList(), offset), QString()); // no item: empty
}
