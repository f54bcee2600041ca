/*
 * Exercises the path, folder, macro, save-dialog and line-reading helpers with real files and
 * fixed expected results. Tests of pure path text stand alone; tests that touch the disk mostly
 * use a fixture that owns a temporary folder, fill it through one small writer, call a helper and
 * then look at what is left on disk. Failures in the middle of an operation are provoked through a
 * hook that lives for one block. The hook, the macro table and the environment variables are
 * shared by the whole process, so a test that changes them also clears or restores them for the
 * tests that follow.
 */
#include "foundation/files/ansi_text_stream.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/save_folder.h"
#include "foundation/log/program_folders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace woc;

namespace {

// Parent folders are made on the way, so a test can name a deep path directly. A failed
// ASSERT_TRUE leaves only this function, not the calling test, and it needs the void return type.
void WriteFile(const QString& path, const QByteArray& data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison with
// the expected content fails visibly in both cases.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Looks at the entry itself and not at its target, so a dangling link counts as a link too.
bool IsLink(const QString& path) { return QFileInfo(path).isSymLink(); }

// Makes the operations on paths that end with `suffix` fail while it lives.
class TInjectedFailure {
public:
    TInjectedFailure(TFileOp op, const QString& suffix)
    {
        // The lambda outlives the constructor, so it holds copies of the operation and the suffix.
        // Returning true makes the operation fail; other operations and other paths go through as
        // usual.
        SetFileOpFaultHook([op, suffix](TFileOp o, const QString& path) { return o == op && path.endsWith(suffix); });
    }
    // Sets no hook at all instead of the one before, so two of these objects must not be nested:
    // the end of the inner one would switch off the outer one too.
    ~TInjectedFailure() { SetFileOpFaultHook(nullptr); }
};

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder of
// its own, which QTemporaryDir removes with its contents at the end.
class FileUtils : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& relative) const { return dir.path() + u'/' + relative; }
};

} // namespace

TEST(FilePaths, Parts)
{
    // Only the last extension is cut off, so a dot inside the name survives.
    EXPECT_EQ(ExtractFileBaseName(QStringLiteral("/a/b/photo.final.jpg")), QStringLiteral("photo.final"));
    EXPECT_EQ(ExtractFileBaseName(QStringLiteral("C:\\pics\\photo.jpg")), QStringLiteral("photo"));
    EXPECT_EQ(ExtractFileBaseName(QStringLiteral("noext")), QStringLiteral("noext"));
    // The only dot belongs to the folder "b.c". Taking the last dot of the whole path would give
    // "c/file" as an extension.
    EXPECT_EQ(ExtractFileExtNoDot(QStringLiteral("a/b.c/file")), QString());
    EXPECT_EQ(ExtractFileExtNoDot(QStringLiteral("a/file.JPG")), QStringLiteral("JPG"));

    struct Case {
        QString path, parent, last;
    };
    // A separator at the end opens no further level: "/a/b/c/" and "/a/b/c" have the same parent.
    // Backslashes come back as slashes. A single character is its own parent, "x" or "/", while
    // the longer "abc" without a separator has an empty one.
    const Case cases[] = {
        {"/a/b/c/", "/a/b/", "c"},
        {"/a/b/c", "/a/b/", "c"},
        {"\\data\\Images\\", "/data/", "Images"},
        {"/a", "/", "a"},
        {"/", "/", ""},
        {"x", "x", "x"},
        {"abc", "", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractParentFolder(c.path), c.parent) << c.path.toStdString();
        EXPECT_EQ(ExtractLastFolderName(c.path), c.last) << c.path.toStdString();
    }

    EXPECT_EQ(SlashToBackslash(QStringLiteral("a/b")), QStringLiteral("a\\b"));
    EXPECT_EQ(BackslashToSlash(QStringLiteral("a\\b")), QStringLiteral("a/b"));
    EXPECT_TRUE(SameFolderPath(QStringLiteral("/a/b"), QStringLiteral("/a/b/")));
    EXPECT_FALSE(SameFolderPath(QStringLiteral("/a/B"), QStringLiteral("/a/b/"))); // names are case-sensitive
    // Letter case is ignored beyond ASCII too, here for the umlaut.
    EXPECT_TRUE(SameTextW(QStringLiteral("Äb"), QStringLiteral("äB")));
    // Ten characters, the control character among them, each become one underscore, so the length
    // stays the same. The escape \x01 ends before the k, which is no hex digit.
    EXPECT_EQ(CleanFileName(QStringLiteral("a/b\\c:d*e?f<g>h\"i|j\x01k")), QStringLiteral("a_b_c_d_e_f_g_h_i_j_k"));

    // Leading blanks do not matter, and a drive letter makes a path absolute only with a separator
    // behind the colon. "C:" and "C:x" therefore belong to the relative ones below.
    for (const char* p : {"/x", "\\x", "  /x", "C:\\x", "c:/x"})
        EXPECT_TRUE(IsAbsolutePath(QString::fromLatin1(p))) << p;
    for (const char* p : {"", "  ", "x/y", "C:", "C:x"})
        EXPECT_FALSE(IsAbsolutePath(QString::fromLatin1(p))) << p;

    // The empty name counts as a dot name, but three dots are an ordinary name.
    for (const char* n : {"", ".", ".."})
        EXPECT_TRUE(IsDotName(QString::fromLatin1(n))) << n;
    for (const char* n : {"...", ".a", "a"})
        EXPECT_FALSE(IsDotName(QString::fromLatin1(n))) << n;

    QString relative = QStringLiteral("sub/file.txt");
    // Changes its argument in place. A relative path is completed from the current folder of the
    // process, an absolute one stays as it is.
    ExpandToFullPath(relative);
    EXPECT_EQ(relative, QDir::currentPath() + QStringLiteral("/sub/file.txt"));
    QString absolute = QStringLiteral("/abs");
    ExpandToFullPath(absolute);
    EXPECT_EQ(absolute, QStringLiteral("/abs"));
}

TEST(FilePaths, TrailingSlashIsAddedOnceAndNeverMakesNoFolderTheRoot)
{
    struct Case {
        const char* Path;
        const char* Included;
    };
    const Case cases[] = {
        {"", ""}, // no folder: a name joined to it stays relative, not under "/"
        {"/", "/"},
        {"/a", "/a/"},
        {"/a/", "/a/"},
        {"a", "a/"},
        {"C:\\data", "C:/data/"},
        {"\\data\\", "/data/"},
    };
    // The trace adds the input path to a failure message, since the comparison itself shows only
    // the results.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(IncludeTrailingSlash(QString::fromLatin1(c.Path)), QString::fromLatin1(c.Included));
    }
    // A null string behaves like the empty one in the table.
    EXPECT_EQ(IncludeTrailingSlash(QString()) + QStringLiteral("name"), QStringLiteral("name"));
    // If the empty path were given a slash, it would become "/" and these two would count as the
    // same folder.
    EXPECT_FALSE(SameFolderPath(QString(), QStringLiteral("/")));
}

TEST(FilePaths, RelativeFolderPath)
{
    // The base is a folder with or without its trailing separator, also when the destination
    // holds a folder of the base's own name.
    struct Case {
        QString base, destination, expected;
    };
    // In the third row only the leading "/p/base/" goes and the second "base" stays. In the fourth
    // the common part is "/p/", and the one level of the base below it becomes one "..". The last
    // row shows that a separator at the end of the destination is kept.
    const Case cases[] = {
        {"/p/base", "/p/base/sub/a.jpg", "sub/a.jpg"},
        {"/p/base/", "/p/base/sub/a.jpg", "sub/a.jpg"},
        {"/p/base/", "/p/base/base/a.jpg", "base/a.jpg"},
        {"/p/base", "/p/other/a.jpg", "../other/a.jpg"},
        {"/p/base", "/p/base/sub/", "sub/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeRelativeFolderPath(c.base, c.destination), c.expected) << c.base.toStdString();
}

TEST(FilePaths, HashFileNameTail)
{
    // With no characters to mix the hash is 0.
    EXPECT_EQ(HashFileNameTail(QString()), 0u);
    // A four-character name hashes its first character only: position 1 shifts by 8.
    EXPECT_EQ(HashFileNameTail(QStringLiteral("abcd")), uint32_t('a') << 8);
    // The last three characters of a four-character name are left out, so "bcd" and "xyz" make no
    // difference. Equal hashes therefore do not prove equal names.
    EXPECT_EQ(HashFileNameTail(QStringLiteral("abcd")), HashFileNameTail(QStringLiteral("axyz")));
    // Characters above 255 mix their two bytes.
    EXPECT_EQ(HashFileNameTail(QString(QChar(0x1234)) + QStringLiteral("bcd")), uint32_t(0x12 ^ 0x34) << 8);
    // Only the tail counts: positions length-12 .. length-4 ("/IMG_0001" here).
    const QString a = QStringLiteral("/some/long/path/IMG_0001.jpg");
    // Both paths have 28 characters, so the hashed part is positions 16 to 24, counted from 1, and
    // the different folders lie before it.
    const QString b = QStringLiteral("/abcd/efgh/ijkl/IMG_0001.jpg");
    EXPECT_EQ(HashFileNameTail(a), HashFileNameTail(b));
    // The changed digit is at position 24, the last one that still counts.
    EXPECT_NE(HashFileNameTail(a), HashFileNameTail(QStringLiteral("/some/long/path/IMG_0002.jpg")));
}

TEST(FilePaths, DropOperation)
{
    const QString home = QDir::homePath();
    // Ctrl wins over Shift when both are held.
    EXPECT_EQ(GetDropFileOperation(home, home, Qt::ControlModifier | Qt::ShiftModifier), kFO_COPY);
    EXPECT_EQ(GetDropFileOperation(home, home, Qt::ShiftModifier), kFO_MOVE);
    EXPECT_EQ(GetDropFileOperation(home, home, Qt::NoModifier), kFO_MOVE); // same volume
    // Without a second path there is no common volume to justify a move, so the result is a copy,
    // which leaves the source in place.
    EXPECT_EQ(GetDropFileOperation(home, QString(), Qt::NoModifier), kFO_COPY);
}

TEST(FilePaths, Numbers)
{
    EXPECT_EQ(RoundUpTo512KB(0), 524288);
    // An exact multiple goes up a whole step as well: 524288 gives 1048576, the same as 524289,
    // and 0 gives 524288. In these cases the result is larger than the input, never equal to it.
    EXPECT_EQ(RoundUpTo512KB(524288), 2 * 524288);
    EXPECT_EQ(RoundUpTo512KB(524289), 2 * 524288);
    // The path comes back unchanged, blank included.
    EXPECT_EQ(GetShortPathW(QStringLiteral("/a b/c")), QStringLiteral("/a b/c"));
}

TEST_F(FileUtils, SizesAndAvailability)
{
    WriteFile(Path("b.dat"), "12345");
    WriteFile(Path("a.txt"), "123");
    EXPECT_EQ(GetFileSize64(Path("b.dat")), 5);
    // The name may be a mask, and the size is then that of the matching file.
    EXPECT_EQ(GetFileSize64(Path("*.dat")), 5);
    EXPECT_EQ(GetFileSize64(Path("?.txt")), 3);
    // -1 keeps a missing file apart from an empty one, whose size is 0. The same holds for a mask
    // that matches nothing.
    EXPECT_EQ(GetFileSize64(Path("missing")), -1);
    EXPECT_EQ(GetFileSize64(Path("*.none")), -1);
    EXPECT_GT(GetDiskFreeBytes(dir.path()), 0);
    EXPECT_EQ(LoadFileToMemoryStream(Path("b.dat")), QByteArray("12345"));
    // Loading reports a missing file by an exception, so an empty result cannot be mistaken for a
    // failure.
    EXPECT_THROW(LoadFileToMemoryStream(Path("missing")), std::runtime_error);

    EXPECT_EQ(EnsureFileAvailable(Path("b.dat")), 0);
    EXPECT_EQ(EnsureFileAvailable(Path("late.txt")), 2); // no handler yet
    int asked = 0;
    // The handler is asked until the file is there or the answer ends it. Here the first call
    // leaves the answer at its preset 4 and the file is still missing, so it is asked again; the
    // second call writes the file and the result is 0.
    SetFileAvailableHandler([&](const QString& name, int& answer) {
        ++asked;
        if (asked == 2)
            WriteFile(name); // the user put the medium in
        EXPECT_EQ(answer, 4);
    });
    // The count of 2 below shows that the handler set before is still in place after this call.
    SetFileAvailableHandler(nullptr); // ignored
    EXPECT_EQ(EnsureFileAvailable(Path("late.txt")), 0);
    EXPECT_EQ(asked, 2);
    // Answer 2 ends the asking and becomes the result. This handler captures nothing, so it may
    // stay installed after the test, whereas the one it replaces refers to the local counter.
    SetFileAvailableHandler([](const QString&, int& answer) { answer = 2; });
    EXPECT_EQ(EnsureFileAvailable(Path("never.txt")), 2);
}

TEST_F(FileUtils, UniqueNamesAreTakenAtOnce)
{
    // The star is simply dropped at the first try; numbers start at 0 only when that name is
    // taken. The file is created at once, which is why the same call gives another name each time.
    const QString first = MakeUniqueFileName(dir.path(), QStringLiteral("img_*.jpg"));
    EXPECT_EQ(first, Path("img_.jpg"));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(MakeUniqueFileName(dir.path(), QStringLiteral("img_*.jpg")), Path("img_0.jpg"));
    // A separator at the end of the folder is not doubled in the result.
    EXPECT_EQ(MakeUniqueFileName(dir.path() + u'/', QStringLiteral("img_*.jpg")), Path("img_1.jpg"));

    // Without '*' the number goes before the extension.
    EXPECT_EQ(MakeUniqueFileName(dir.path(), QStringLiteral("report.txt")), Path("report.txt"));
    EXPECT_EQ(MakeUniqueFileName(dir.path(), QStringLiteral("report.txt")), Path("report0.txt"));
    EXPECT_EQ(MakeUniqueFileName(dir.path(), QStringLiteral("noext")), Path("noext"));
    EXPECT_EQ(MakeUniqueFileName(dir.path(), QStringLiteral("noext")), Path("noext0"));

    // A dangling link holds its name too.
    QFile::link(Path("nowhere"), Path("link_.tmp"));
    // QFileInfo::exists() follows links and would call this name free, so the entry itself has to
    // decide.
    EXPECT_EQ(MakeUniqueFileName(dir.path(), QStringLiteral("link_*.tmp")), Path("link_0.tmp"));

    const QString temp = MakeUniqueTempFileName(QStringLiteral("WOCZp*.dec"));
    EXPECT_TRUE(temp.startsWith(GetTempFolder()));
    EXPECT_TRUE(QFileInfo::exists(temp));
    // This file lies in the system's temporary folder, outside the fixture's folder, so the test
    // has to remove it.
    QFile::remove(temp);

    const QString guidName = MakeTempFileName(QStringLiteral("x*.tmp"));
    EXPECT_TRUE(guidName.startsWith(GetTempFolder() + QStringLiteral("x{")));
    EXPECT_TRUE(guidName.endsWith(QStringLiteral("}.tmp")));
    // Only a star is replaced: a name without one comes back unchanged, and each replacement
    // brings a new GUID.
    EXPECT_EQ(ReplaceStarWithGuid(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_NE(ReplaceStarWithGuid(QStringLiteral("*")), ReplaceStarWithGuid(QStringLiteral("*")));
}

TEST_F(FileUtils, WriteProtectionProbeLeavesFilesAlone)
{
    // A file that is there already must survive the probe, with its content, and must be the only
    // file left afterwards.
    WriteFile(Path("t0e0s0t0.txt"), "user data");
    EXPECT_FALSE(IsFolderWriteProtected(dir.path()));
    EXPECT_EQ(ReadFile(Path("t0e0s0t0.txt")), QByteArray("user data"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // the probe is gone

    {
        // The probe decides by really creating a file whose name ends in .txt, so a refused
        // creation is enough to call the folder protected.
        TInjectedFailure fail(TFileOp::CreateFile, QStringLiteral(".txt"));
        EXPECT_TRUE(IsFolderWriteProtected(dir.path()));
    }
    // Nothing can be created in a folder that does not exist, so it counts as protected.
    EXPECT_TRUE(IsFolderWriteProtected(Path("missing")));
}

TEST(PathMacros, ExpandAndCollapse)
{
    // The table belongs to the process, so entries of an earlier test would take part in the
    // results here.
    ClearPathMacros();
    QString folder;
    // Registration also hands the folder back through the first argument, with slashes and one
    // separator at the end, as the next two checks show.
    RegisterPathMacro(folder, QStringLiteral("{Data}"), QStringLiteral("/x/Data/"));
    EXPECT_EQ(folder, QStringLiteral("/x/Data/"));
    RegisterPathMacro(folder, QStringLiteral("{DataLng}"), QStringLiteral("/x/Data/de"));
    EXPECT_EQ(folder, QStringLiteral("/x/Data/de/"));

    struct Case {
        QString stored, expanded;
    };
    // A placeholder is replaced only when a separator or the end of the text follows it.
    // Backslashes in the rest become slashes, and a placeholder alone gives the folder without its
    // final separator.
    const Case expand[] = {
        {"{Data}\\Images\\a.jpg", "/x/Data/Images/a.jpg"},
        {"{data}/a.jpg", "/x/Data/a.jpg"},        // placeholder in other letter case
        {"{DATA}", "/x/Data"},
        {"{DataLng}\\t.xml", "/x/Data/de/t.xml"},
        {"{Data}Old/a", "{Data}Old/a"},           // not at a separator
        {"/plain/path", "/plain/path"},
    };
    for (const Case& c : expand)
        EXPECT_EQ(ExpandPathMacros(c.stored), c.expanded) << c.stored.toStdString();

    // The fields keep their order, so each row reads from right to left here: the second value is
    // the input, the first one the result. Folders are compared with letter case, unlike the
    // placeholders above.
    const Case collapse[] = {
        {"{Data}/Images/a.jpg", "/x/Data/Images/a.jpg"},
        {"{Data}", "/x/Data"},
        {"/x/DataOld/a", "/x/DataOld/a"},          // no "{Data}Old/a"
        {"/x/data/a", "/x/data/a"},                // another folder on a case-sensitive system
        {"/y/a", "/y/a"},
    };
    for (const Case& c : collapse)
        EXPECT_EQ(CollapsePathMacros(c.expanded), c.stored) << c.expanded.toStdString();

    // A later registration updates the folder.
    RegisterPathMacro(folder, QStringLiteral("{Data}"), QStringLiteral("\\y\\D"));
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{Data}/a")), QStringLiteral("/y/D/a"));
    ClearPathMacros();
}

TEST(PathMacros, CollapseTakesTheMostSpecificFolder)
{
    ClearPathMacros();
    QString folder;
    // The outer folder is registered first on purpose: "/opt/po/" also fits the first path below,
    // and taking the first match would give "{App}/Data/Images/a.jpg".
    RegisterPathMacro(folder, QStringLiteral("{App}"), QStringLiteral("/opt/po/"));
    RegisterPathMacro(folder, QStringLiteral("{Data}"), QStringLiteral("/opt/po/Data/"));
    EXPECT_EQ(CollapsePathMacros(QStringLiteral("/opt/po/Data/Images/a.jpg")), QStringLiteral("{Data}/Images/a.jpg"));
    EXPECT_EQ(CollapsePathMacros(QStringLiteral("/opt/po/Skins/b.png")), QStringLiteral("{App}/Skins/b.png"));
    ClearPathMacros();
}

TEST(PathMacros, RootFolder)
{
    ClearPathMacros();
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Root}"), QStringLiteral("/"));
    EXPECT_EQ(CollapsePathMacros(QStringLiteral("/a/b")), QStringLiteral("{Root}/a/b"));
    // The root cannot lose its only slash as other folders do, so "/" and "/a/b" are joined to two
    // slashes. Linux reads that as the same path.
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{Root}/a/b")), QStringLiteral("//a/b"));
    ClearPathMacros();
}

TEST_F(FileUtils, DeleteTreeNeverFollowsLinks)
{
    QTemporaryDir outside;
    WriteFile(outside.path() + QStringLiteral("/keep.jpg"));
    WriteFile(Path("product/a.jpg"));
    WriteFile(Path("product/sub/b.jpg"));
    ASSERT_TRUE(QFile::link(outside.path(), Path("product/link-to-outside")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/keep.jpg"), Path("product/sub/file-link.jpg")));
    // A read-only file inside the tree must not stop the deletion.
    QFile::setPermissions(Path("product/a.jpg"), QFileDevice::ReadOwner); // read-only

    // The second argument asks for subfolders, the third for the removal of the folder itself.
    EXPECT_TRUE(DeleteFolderTree(Path("product"), true, true));
    EXPECT_FALSE(QFileInfo::exists(Path("product")));
    EXPECT_EQ(ReadFile(outside.path() + QStringLiteral("/keep.jpg")), QByteArray("x"));
    // The file behind the link must keep its permissions as well as its content; changing the mode
    // through a link would reach the target.
    EXPECT_EQ(QFileInfo(outside.path() + QStringLiteral("/keep.jpg")).permissions() & QFileDevice::WriteOwner,
              QFileDevice::WriteOwner);

    // The folder itself a link: only the link goes.
    ASSERT_TRUE(QFile::link(outside.path(), Path("linked")));
    // The caller wants the folder itself kept, and a link has no content of its own to delete, so
    // nothing happens and the result is false.
    EXPECT_FALSE(DeleteFolderTree(Path("linked"), true, false));
    EXPECT_TRUE(DeleteFolderTree(Path("linked"), true, true));
    EXPECT_FALSE(IsLink(Path("linked")));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + QStringLiteral("/keep.jpg")));

    EXPECT_FALSE(DeleteFolderTree(Path("missing"), true, true));
}

TEST_F(FileUtils, DeleteTreeStopsAfterTheFirstFailure)
{
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "sub/4.jpg"})
        WriteFile(Path(QStringLiteral("t/") + QLatin1String(name)));
    {
        // The slash in the suffix ties the failure to the whole file name, so a name such as
        // "12.jpg" would not be hit.
        TInjectedFailure fail(TFileOp::DeleteFile, QStringLiteral("/2.jpg"));
        EXPECT_FALSE(DeleteFolderTree(Path("t"), true, true));
    }
    // This relies on the order of work: files by name first, then subfolders. 1.jpg is gone before
    // the failure at 2.jpg.
    EXPECT_FALSE(QFileInfo::exists(Path("t/1.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Path("t/2.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Path("t/3.jpg")));      // after the failure nothing more goes
    EXPECT_TRUE(QFileInfo::exists(Path("t/sub/4.jpg")));

    // Without recursion subfolders stay, and so the folder cannot go.
    EXPECT_FALSE(DeleteFolderTree(Path("t"), false, true));
    EXPECT_TRUE(QFileInfo::exists(Path("t/sub/4.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Path("t/3.jpg")));
    EXPECT_TRUE(DeleteFolderTree(Path("t"), true, false));
    EXPECT_TRUE(QFileInfo(Path("t")).isDir());
    // Hidden entries are asked for explicitly, since the default filter of isEmpty() would
    // overlook them.
    EXPECT_TRUE(QDir(Path("t")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(FileUtils, MoveTree)
{
    QTemporaryDir outside;
    WriteFile(outside.path() + QStringLiteral("/keep.jpg"), "outside");
    WriteFile(Path("src/a.jpg"), "a");
    WriteFile(Path("src/sub/b.jpg"), "b");
    WriteFile(Path("src/.hidden"), "h");
    ASSERT_TRUE(QFile::link(outside.path(), Path("src/link")));
    // The destination exists already and holds a file of the same name, so the move has to merge
    // the trees and replace this file.
    WriteFile(Path("dst/a.jpg"), "old");

    EXPECT_TRUE(MoveFolderTree(Path("src"), Path("dst")));
    EXPECT_EQ(ReadFile(Path("dst/a.jpg")), QByteArray("a"));      // replaced
    EXPECT_EQ(ReadFile(Path("dst/sub/b.jpg")), QByteArray("b"));
    EXPECT_EQ(ReadFile(Path("dst/.hidden")), QByteArray("h"));
    EXPECT_TRUE(IsLink(Path("dst/link")));                          // moved as a link
    EXPECT_EQ(ReadFile(outside.path() + QStringLiteral("/keep.jpg")), QByteArray("outside"));
    EXPECT_TRUE(QFileInfo(Path("src/sub")).isDir());               // the folders stay
    EXPECT_FALSE(QFileInfo::exists(Path("src/a.jpg")));

    // A missing source is a failure, but an empty one succeeds and still makes the destination
    // folder.
    EXPECT_FALSE(MoveFolderTree(Path("missing"), Path("dst2")));
    QDir().mkpath(Path("empty"));
    EXPECT_TRUE(MoveFolderTree(Path("empty"), Path("dst3")));
    EXPECT_TRUE(QFileInfo(Path("dst3")).isDir());
    // A move makes one missing level, a copy the whole path (see CopyTreeKeepsTheSource).
    EXPECT_FALSE(MoveFolderTree(Path("empty"), Path("no/such/dst")));

    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"})
        WriteFile(Path(QStringLiteral("m/") + QLatin1String(name)));
    {
        // A failure stops the move without undoing it: 1.jpg stays at the destination, 2.jpg and
        // 3.jpg stay at the source.
        TInjectedFailure fail(TFileOp::MoveEntry, QStringLiteral("/2.jpg"));
        EXPECT_FALSE(MoveFolderTree(Path("m"), Path("n")));
    }
    EXPECT_TRUE(QFileInfo::exists(Path("n/1.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Path("m/2.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Path("m/3.jpg")));   // stopped
    EXPECT_FALSE(QFileInfo::exists(Path("n/3.jpg")));
}

TEST_F(FileUtils, CopyTreeKeepsTheSource)
{
    QTemporaryDir outside;
    WriteFile(outside.path() + QStringLiteral("/keep.jpg"), "outside");
    WriteFile(Path("src/a.jpg"), "a");
    WriteFile(Path("src/sub/deeper/b.jpg"), "b");
    ASSERT_TRUE(QFile::link(outside.path(), Path("src/link")));
    // Without write permission on the source file, the check of the copied mode below has
    // something to show.
    QFile::setPermissions(Path("src/a.jpg"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    WriteFile(Path("dst/a.jpg"), "old");

    EXPECT_TRUE(CopyFolderTree(Path("src"), Path("dst")));
    EXPECT_EQ(ReadFile(Path("dst/a.jpg")), QByteArray("a"));
    EXPECT_EQ(ReadFile(Path("dst/sub/deeper/b.jpg")), QByteArray("b"));
    EXPECT_TRUE(IsLink(Path("dst/link")));
    EXPECT_EQ(QFileInfo(Path("dst/a.jpg")).permissions() & QFileDevice::WriteOwner, 0); // mode kept
    // The copy keeps the time of the source, not the time of copying.
    EXPECT_EQ(QFileInfo(Path("dst/a.jpg")).lastModified(), QFileInfo(Path("src/a.jpg")).lastModified());
    // The source is untouched.
    EXPECT_EQ(ReadFile(Path("src/a.jpg")), QByteArray("a"));
    EXPECT_EQ(ReadFile(Path("src/sub/deeper/b.jpg")), QByteArray("b"));
    EXPECT_TRUE(IsLink(Path("src/link")));
    // No leftovers of the copy.
    EXPECT_EQ(QDir(Path("dst")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);

    EXPECT_TRUE(CopyFolderTree(Path("src"), Path("new/level/dst")));
    EXPECT_EQ(ReadFile(Path("new/level/dst/a.jpg")), QByteArray("a"));

    {
        // The file that fails lies two folders down, so its failure has to travel up through each
        // level to the caller.
        TInjectedFailure fail(TFileOp::CopyEntry, QStringLiteral("/b.jpg"));
        EXPECT_FALSE(CopyFolderTree(Path("src"), Path("dst4")));
    }
    EXPECT_FALSE(CopyFolderTree(Path("missing"), Path("dst5")));
    EXPECT_EQ(ReadFile(Path("src/sub/deeper/b.jpg")), QByteArray("b"));
}

TEST_F(FileUtils, MatchingEntriesAndAttributes)
{
    WriteFile(Path("f/a.tmp"));
    WriteFile(Path("f/B.TMP"));
    WriteFile(Path("f/c.jpg"));
    WriteFile(Path("f/.d.tmp"));
    WriteFile(Path("f/x.tmp/inner.jpg"));
    EXPECT_TRUE(MatchesFileMask(QStringLiteral("Photo.JPG"), QStringLiteral("*.jpg")));
    // "*.*" matches names without a dot too, as is usual on Windows.
    EXPECT_TRUE(MatchesFileMask(QStringLiteral("noext"), QStringLiteral("*.*")));
    EXPECT_TRUE(MatchesFileMask(QStringLiteral("a1.jpg"), QStringLiteral("a?.j*")));
    EXPECT_FALSE(MatchesFileMask(QStringLiteral("a12.jpg"), QStringLiteral("a?.jpg")));

    // The four are a.tmp, B.TMP, .d.tmp and the folder x.tmp; letter case does not matter.
    EXPECT_EQ(CountMatchingFiles(Path("f"), QStringLiteral("*.tmp"), false), 4); // hidden and the folder too
    // With subfolders included, c.jpg and x.tmp/inner.jpg are found.
    EXPECT_EQ(CountMatchingFiles(Path("f"), QStringLiteral("*.jpg"), true), 2);

    // Plain files only: the hidden file and the folder need their attributes asked for.
    EXPECT_TRUE(DeleteMatchingEntries(Path("f"), QStringLiteral("*.tmp"), 0));
    EXPECT_FALSE(QFileInfo::exists(Path("f/a.tmp")));
    EXPECT_FALSE(QFileInfo::exists(Path("f/B.TMP")));
    EXPECT_TRUE(QFileInfo::exists(Path("f/.d.tmp")));
    EXPECT_TRUE(QFileInfo::exists(Path("f/x.tmp")));
    // The folder goes together with inner.jpg, although that name does not match the mask.
    EXPECT_TRUE(DeleteMatchingEntries(Path("f"), QStringLiteral("*.tmp"), kFaHidden | kFaDirectory));
    EXPECT_FALSE(QFileInfo::exists(Path("f/.d.tmp")));
    EXPECT_FALSE(QFileInfo::exists(Path("f/x.tmp")));
    // Finding nothing to delete gives false, even with all attributes allowed.
    EXPECT_FALSE(DeleteMatchingEntries(Path("f"), QStringLiteral("*.none"), kFaAnyFile));

    // Read-only files are kept by the filtered delete; attributes come and go.
    WriteFile(Path("g/keep.jpg"));
    WriteFile(Path("g/drop.jpg"));
    WriteFile(Path("g/.hidden"));
    EXPECT_TRUE(SetFileAttributesWide(Path("g/keep.jpg"), kFaReadOnly));
    EXPECT_EQ(GetFileAttributesWide(Path("g/keep.jpg")), kFaReadOnly);
    // A leading dot is what makes a file hidden here.
    EXPECT_EQ(GetFileAttributesWide(Path("g/.hidden")), kFaHidden);
    EXPECT_EQ(GetFileAttributesWide(Path("g")), kFaDirectory);
    // A value of its own for a missing entry is needed because 0 is a valid result: a plain file
    // without attributes.
    EXPECT_EQ(GetFileAttributesWide(Path("g/none")), kInvalidFileAttributes);
    DeleteFolderFilesFiltered(Path("g"), 0, kFaReadOnly);
    EXPECT_TRUE(QFileInfo::exists(Path("g/keep.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Path("g/drop.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Path("g/.hidden"))); // hidden files are not plain ones

    // The second argument names the attributes to clear, the third those to set, so the two calls
    // undo each other.
    ChangeFilesAttributes(Path("g"), kFaReadOnly, 0);
    EXPECT_EQ(GetFileAttributesWide(Path("g/keep.jpg")), 0u);
    ChangeFilesAttributes(Path("g"), 0, kFaReadOnly);
    EXPECT_EQ(GetFileAttributesWide(Path("g/keep.jpg")), kFaReadOnly);
    EXPECT_EQ(GetFileAttributesWide(Path("g/.hidden")), kFaHidden); // untouched
}

TEST_F(FileUtils, SearchFolderFilesDepthAndFlags)
{
    WriteFile(Path("r/a.jpg"));
    WriteFile(Path("r/b.png"));
    WriteFile(Path("r/s1/c.JPG"));
    WriteFile(Path("r/s1/s2/d.jpg"));
    WriteFile(Path("r/s1/s2/s3/e.jpg"));
    const QString root = Path("r");

    struct Record {
        QString folder, name;
    };
    std::vector<Record> seen;
    // Records each call and leaves the result list alone. The root itself arrives as an empty
    // entry and is noted as "<root>".
    const TSearchCallback record = [&](QStringList&, const QString& r, const QString& folder, const TSearchEntry& e,
                                       const QStringList&) {
        EXPECT_EQ(r, root);
        seen.push_back({QDir(root).relativeFilePath(folder), e.IsEmpty() ? QStringLiteral("<root>") : e.Name});
    };
    // Empties the record after joining it, so that each search below is checked on its own.
    const auto names = [&] {
        QStringList out;
        for (const Record& r : seen)
            out.append(r.folder + u':' + r.name);
        seen.clear();
        return out.join(u' ');
    };

    QStringList list;
    // Files mode: files are reported, folders walked only when reported (never here).
    SearchFolderFiles(list, root, record, {}, 5, false, false, false);
    EXPECT_EQ(names(), QStringLiteral(".:a.jpg .:b.png"));
    // Files and folders, depth 1, root first.
    SearchFolderFiles(list, root, record, {}, 1, true, false, true);
    EXPECT_EQ(names(), QStringLiteral(".:<root> .:a.jpg .:b.png .:s1 s1:c.JPG s1:s2"));
    // Folders mode: only folders, down to depth 2.
    SearchFolderFiles(list, root, record, {}, 2, false, true, false);
    EXPECT_EQ(names(), QStringLiteral(".:s1 s1:s2 s1/s2:s3"));
    // Depth 0: the root's own entries.
    SearchFolderFiles(list, root, record, {}, 0, false, true, true);
    EXPECT_EQ(names(), QStringLiteral(".:a.jpg .:b.png .:s1"));

    // Folders have to be reported here for the walk to go down at all; the collector then takes
    // only files. The extension "jpg" also finds c.JPG.
    SearchFolderFiles(list, root, CollectFilesByExtension, {QStringLiteral("jpg")}, 10, false, false, true);
    EXPECT_EQ(list, (QStringList{root + "/a.jpg", root + "/s1/c.JPG", root + "/s1/s2/d.jpg",
                                 root + "/s1/s2/s3/e.jpg"}));
    list.clear();
    // One mask for each folder reported: the root, s1 and s1/s2. The folder s3 lies inside s2,
    // which depth 1 does not enter.
    SearchFolderFiles(list, root, CollectFolderMasks, {QStringLiteral("jpg")}, 1, true, true, false);
    EXPECT_EQ(list, (QStringList{root + "/*.jpg", root + "/s1/*.jpg", root + "/s1/s2/*.jpg"}));
}

TEST_F(FileUtils, SpecialFolders)
{
    // A home of our own, so the test makes nothing in the real one.
    const QByteArray realHome = qgetenv("HOME");
    const QByteArray realConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(Path("home")));
    qunsetenv("XDG_CONFIG_HOME");
    // Puts the variables back on every way out of the test. qgetenv() gives an empty array for a
    // variable that is not set, so an empty value is removed again instead of being set to
    // nothing.
    struct TRestore {
        QByteArray home, config;
        ~TRestore()
        {
            qputenv("HOME", home);
            if (config.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
        }
    } restore{realHome, realConfig};
    QDir().mkpath(Path("home"));

    const QString pictures = GetPicturesFolder();
    // Asking for the folder also creates it, and the path ends with a separator.
    EXPECT_EQ(pictures, Path("home/Pictures/"));
    EXPECT_TRUE(QFileInfo(pictures).isDir());
    EXPECT_TRUE(GetSpecialFolderPath(kCSIDL_PROFILE).startsWith(QDir::homePath()));
    // This one has no place in the file system, so there is no path to give.
    EXPECT_TRUE(GetSpecialFolderPath(kCSIDL_DRIVES).isEmpty());
    // Blanks around the name are trimmed and the colon becomes an underscore, so the result is
    // valid as a folder name.
    const QString appData = GetAppDataSubFolder(QStringLiteral(" Lab:Test "), false);
    EXPECT_TRUE(appData.endsWith(QStringLiteral("/Lab_Test/")));

    // Without a settings key the folder lies beside the program.
    EXPECT_EQ(GetDataFolder(QString(), QStringLiteral("Data")), GetExeFolder() + QStringLiteral("Data/"));
    // Sends machine-wide settings to the test's folder. It must come before the QSettings object
    // below, because a path set later does not affect existing objects.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, dir.path());
    {
        // The block ends the object's life before the value is read, and its destructor writes the
        // pending value to disk.
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("photoorder"));
        machine.setValue(QStringLiteral("Software/Lab/Client/DataFolder"), QStringLiteral("D:\\Lab\\Data"));
    }
    EXPECT_EQ(GetDataFolder(QStringLiteral("Software\\Lab\\Client"), QStringLiteral("Data")),
              QStringLiteral("D:/Lab/Data"));
    // A key that is given but holds no value yields an empty path, not the folder beside the
    // program.
    EXPECT_EQ(GetDataFolder(QStringLiteral("Software\\Lab\\Other"), QStringLiteral("Data")), QString());
}

TEST(AnsiTextStream, LineEnds)
{
    struct Case {
        QByteArray data;
        QList<QByteArray> lines;
    };
    // Longer than the 1024 bytes of one buffer, so the line has to be put together from two reads.
    const QByteArray longLine(1500, 'x');
    QByteArray splitPair(1023, 'a'); // CR at the end of the first buffer, LF in the next
    splitPair += "\r\nb";
    // CR LF and LF CR each end one line, while two equal characters in a row end two, with an
    // empty line between them. A line end at the very end of the data adds no further line, and
    // empty data has none.
    const Case cases[] = {
        {"a\r\nb\nc\rd\n\re", {"a", "b", "c", "d", "e"}},
        {"last line without end", {"last line without end"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"", {}},
        {longLine + "\nz", {longLine, "z"}},
        {splitPair, {QByteArray(1023, 'a'), "b"}},
    };
    for (const Case& c : cases) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(c.data);
        buffer->open(QIODevice::ReadOnly);
        // The reader takes ownership of the device, which must be open for reading before that;
        // buffer is null from here on.
        TAnsiTextStream reader(std::move(buffer));
        QList<QByteArray> lines;
        QByteArray line;
        while (reader.ReadLine(line))
            lines.append(line);
        // Forty bytes identify the case without printing the long lines in full.
        EXPECT_EQ(lines, c.lines) << c.data.left(40).constData();
        EXPECT_TRUE(reader.Eof());
    }
}

// Save dialogs start in the customer's documents folder, then where the customer saved last;
// a name that brings its own folder keeps it.
TEST(SaveFolderTest, TheDialogStartsInTheDocumentsThenInTheLastFolderUsed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A home of the test's own: its documents folder is made here, not in the customer's.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    // Whatever was noted before is gone.
    const QString gone = home.filePath(QStringLiteral("gone/old.psc"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(gone).absolutePath()));
    // The note outlives single calls, so an earlier one is overwritten with a folder that is then
    // deleted, which makes it useless as a start.
    RememberSaveFolder(gone);
    ASSERT_TRUE(QDir(QFileInfo(gone).absolutePath()).removeRecursively());
    // Asked for only after HOME has changed, since the answer depends on it.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(SaveDialogStartPath(QStringLiteral("Shopping cart.psc")), QDir(documents).filePath("Shopping cart.psc"));
    // Without a file name the result is the folder alone.
    EXPECT_EQ(SaveDialogStartPath(QString()), documents);

    const QString chosen = home.filePath(QStringLiteral("carts/mine.psc"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(chosen).absolutePath()));
    // Only the folder of this path matters; mine.psc itself is never created.
    RememberSaveFolder(chosen);
    EXPECT_EQ(SaveDialogStartPath(QStringLiteral("Photos.iso")), home.filePath(QStringLiteral("carts/Photos.iso")));
    const QString own = home.filePath(QStringLiteral("book.pbf"));
    // The remembered folder is carts, yet a name with a folder of its own comes back unchanged.
    EXPECT_EQ(SaveDialogStartPath(own), own);

    // The last folder removed meanwhile: back to the documents.
    ASSERT_TRUE(QDir(QFileInfo(chosen).absolutePath()).removeRecursively());
    // The remembered folder has to be checked when it is used, not only when it is noted.
    EXPECT_EQ(SaveDialogStartPath(QStringLiteral("x.psc")), QDir(documents).filePath("x.psc"));
    qputenv("HOME", oldHome);
    if (!oldConfig.isEmpty())
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
