/*
 * Runs the clipboard verbs, paste, deletion, masked file operations and the folder dialog on real
 * files in a temporary directory. A test builds its tree with WriteFile, calls the operation, then
 * checks both the returned code and the files left on disk through ReadFile. The copy and cut
 * verbs leave their files on the clipboard, and PasteIntoFolder takes them from there, so those
 * calls depend on their order. The clipboard, the confirm handler, the environment variables, the
 * current folder and the Qt message handler belong to the whole process, so whatever a test
 * changes there has to be put back before the next one runs.
 */
#include "foundation/files/shell_operations.h"
#include "foundation/files/shell_verbs.h"
#include "foundation/files/file_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace woc;

namespace {

// Creates the parent folders first, since QFile does not, and replaces the content of an existing
// file. A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling
// test goes on. The file is closed when f goes out of scope, so the data is written out before the
// caller continues.
void WriteFile(const QString& path, const QByteArray& data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened gives "<missing>" rather than an empty array, so it cannot be
// mistaken for a file that exists but is empty.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Answers the shell's questions for the test and counts them.
class TAnswers {
public:
    // The handler keeps a pointer to this object, so the object must stay where it is for as long
    // as the handler is set. Only one handler is set at a time, which is why the tests put each
    // TAnswers in a block of its own.
    explicit TAnswers(bool answer)
    {
        SetShellConfirmHandler([this, answer](TShellConfirm kind, const QStringList&) {
            Asked.append(kind);
            return answer;
        });
    }
    // Removes the handler before Asked is destroyed, because the lambda appends to it.
    ~TAnswers() { SetShellConfirmHandler(nullptr); }
    // The kinds of question in the order they were asked, repeats included.
    QList<TShellConfirm> Asked;
};

// gtest builds a new fixture object for each test, so every test starts with an empty directory,
// which QTemporaryDir deletes again with its contents.
class ShellVerbs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& relative) const { return dir.path() + u'/' + relative; }
    // The clipboard outlives the fixture; files left on it would still be there for the next test
    // to paste.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

} // namespace

TEST_F(ShellVerbs, CopyThenPasteIntoFolder)
{
    WriteFile(Path("src/a.jpg"), "A");
    WriteFile(Path("src/b.jpg"), "B");
    WriteFile(Path("src/album/c.jpg"), "C");
    QDir().mkpath(Path("dst"));

    EXPECT_EQ(InvokeVerbOnFolderFiles(Path("src"), {"a.jpg", "album"}, "copy"), kShellOK);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasUrls());
    // A folder counts as one entry: a.jpg and album make two, and album/c.jpg is not listed
    // separately.
    EXPECT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls().first(), QUrl::fromLocalFile(Path("src/a.jpg")));
    // A plain list of URLs does not say whether the files were copied or cut. This format does, in
    // its first line, with the file URLs on the lines after it.
    EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));

    EXPECT_EQ(PasteIntoFolder(Path("dst")), kShellOK);
    EXPECT_EQ(ReadFile(Path("dst/a.jpg")), QByteArray("A"));
    EXPECT_EQ(ReadFile(Path("dst/album/c.jpg")), QByteArray("C"));
    // b.jpg lies in the source folder but was not among the named items.
    EXPECT_FALSE(QFileInfo::exists(Path("dst/b.jpg")));
    EXPECT_EQ(ReadFile(Path("src/a.jpg")), QByteArray("A")); // a copy keeps the source

    // Pasting again into the folder of the files makes copies beside them.
    EXPECT_EQ(PasteIntoFolder(Path("src")), kShellOK);
    // For a file the suffix goes before the extension; a folder gets it at the end of its name,
    // and the files inside keep theirs.
    EXPECT_EQ(ReadFile(Path("src/a - Copy.jpg")), QByteArray("A"));
    EXPECT_EQ(ReadFile(Path("src/album - Copy/c.jpg")), QByteArray("C"));
}

TEST_F(ShellVerbs, CutThenPasteMoves)
{
    WriteFile(Path("src/a.jpg"), "A");
    QDir().mkpath(Path("dst"));
    EXPECT_EQ(InvokeVerbOnFolderFiles(Path("src"), {"a.jpg"}, "cut"), kShellOK);
    bool cut = false;
    EXPECT_EQ(GetClipboardFiles(&cut), QStringList{Path("src/a.jpg")});
    EXPECT_TRUE(cut);
    EXPECT_EQ(PasteIntoFolder(Path("dst")), kShellOK);
    EXPECT_EQ(ReadFile(Path("dst/a.jpg")), QByteArray("A"));
    EXPECT_FALSE(QFileInfo::exists(Path("src/a.jpg")));
    EXPECT_TRUE(GetClipboardFiles().isEmpty()); // cut files paste once
    // The first paste emptied the clipboard, so this one has nothing to work on and fails.
    EXPECT_EQ(PasteIntoFolder(Path("dst")), kShellFail);
}

TEST_F(ShellVerbs, PasteAsksBeforeReplacing)
{
    WriteFile(Path("src/a.jpg"), "new");
    WriteFile(Path("dst/a.jpg"), "old");
    // The false marks the files as copied, not cut. The refused paste and the accepted one below
    // both read this same clipboard content.
    SetClipboardFiles({Path("src/a.jpg")}, false);
    {
        TAnswers no(false);
        EXPECT_EQ(PasteIntoFolder(Path("dst")), kShellFail);
        // One name collides, so exactly one question is asked. The refusal becomes the result of
        // the whole paste.
        EXPECT_EQ(no.Asked, QList<TShellConfirm>{TShellConfirm::ReplaceEntry});
        EXPECT_EQ(ReadFile(Path("dst/a.jpg")), QByteArray("old"));
    }
    {
        TAnswers yes(true);
        EXPECT_EQ(PasteIntoFolder(Path("dst")), kShellOK);
        EXPECT_EQ(ReadFile(Path("dst/a.jpg")), QByteArray("new"));
    }
}

TEST_F(ShellVerbs, DeleteGoesThroughTheConfirmation)
{
    // A home of our own: the trash lives there.
    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // Both variables have to point into the test directory before the first delete, otherwise the
    // files would end up in the real user's trash.
    qputenv("HOME", QFile::encodeName(Path("home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path("home/.local/share")));
    QDir().mkpath(Path("home/.local/share"));

    WriteFile(Path("f/a.jpg"));
    WriteFile(Path("f/b.jpg"));
    {
        TAnswers no(false);
        EXPECT_NE(InvokeVerbOnFolderFiles(Path("f"), {"a.jpg", "b.jpg"}, "delete"), kShellOK);
        EXPECT_TRUE(QFileInfo::exists(Path("f/a.jpg")));
        EXPECT_TRUE(QFileInfo::exists(Path("f/b.jpg")));
    }
    {
        TAnswers yes(true);
        EXPECT_EQ(InvokeVerbOnFolderFiles(Path("f"), {"a.jpg"}, "delete"), kShellOK);
        EXPECT_FALSE(QFileInfo::exists(Path("f/a.jpg")));
        EXPECT_TRUE(QFileInfo::exists(Path("f/b.jpg")));
        // Only the first question is checked, so further questions after it would not fail the
        // test.
        EXPECT_EQ(yes.Asked.first(), TShellConfirm::DeleteEntries);
    }

    // The EXPECT checks above do not end the test when they fail, so this restoring is reached. An
    // ASSERT in this body could skip it and leave later tests with a home that no longer exists.
    qputenv("HOME", home);
    // qgetenv gives an empty array both for an unset variable and for an empty one; either is put
    // back as unset.
    if (dataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);
}

// The trash with no data folder yet: the user's trash is made where the desktop's rules put it,
// with a restore record. Without a usable home the move is refused and the customer is asked
// about deleting instead; nothing ever lands in the current folder (the program's).
TEST_F(ShellVerbs, DeleteToTheTrashMakesTheUsersTrashOrRefuses)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString current = QDir::currentPath();
    // An empty folder becomes the current one, so anything written to a relative path shows up in
    // the check at the end of each round.
    QDir().mkpath(Path("program"));
    QDir::setCurrent(Path("program"));
    QList<TShellConfirm> asked;
    SetShellConfirmHandler([&asked](TShellConfirm kind, const QStringList&) {
        asked.append(kind);
        return kind == TShellConfirm::DeleteEntries; // yes to the trash, no to deleting for good
    });
    struct Case {
        const char* name;
        QString home;
        // Empty means that the variable is unset for this case.
        QByteArray dataHome;
        bool trashed;
    } cases[] = {
        {"a home without a data folder", Path("bare"), {}, true},
        {"a relative data folder falls back to the home", Path("other"), "relative/share", true},
        {"no usable home", QStringLiteral("/"), "relative/share", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of questions is compared as a whole below, so each case has to start with an
        // empty one.
        asked.clear();
        qputenv("HOME", QFile::encodeName(c.home));
        if (c.dataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", c.dataHome);
        WriteFile(Path("f/a.jpg"), "picture");
        WriteFile(Path("f/b.jpg"), "picture");
        EXPECT_EQ(InvokeVerbOnFolderFiles(Path("f"), {"a.jpg"}, "delete") == kShellOK, c.trashed);
        EXPECT_EQ(QFileInfo::exists(Path("f/a.jpg")), !c.trashed);
        if (c.trashed) {
            // The same place is expected for both successful cases, as a relative XDG_DATA_HOME is
            // ignored and the home decides.
            const QString trash = c.home + QStringLiteral("/.local/share/Trash");
            EXPECT_EQ(ReadFile(trash + QStringLiteral("/files/a.jpg")), QByteArray("picture"));
            const QByteArray record = ReadFile(trash + QStringLiteral("/info/a.jpg.trashinfo"));
            EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=")) << record.toStdString();
            EXPECT_TRUE(record.contains(QFile::encodeName(Path("f/a.jpg")))) << record.toStdString();
            // A second picture of the same name takes another name in the trash.
            WriteFile(Path("f/a.jpg"), "second");
            EXPECT_EQ(InvokeVerbOnFolderFiles(Path("f"), {"a.jpg"}, "delete"), kShellOK);
            // The number follows the whole file name, extension included: a.jpg becomes a.jpg.2.
            EXPECT_EQ(ReadFile(trash + QStringLiteral("/files/a.jpg.2")), QByteArray("second"));
            EXPECT_EQ(asked, (QList<TShellConfirm>{TShellConfirm::DeleteEntries, TShellConfirm::DeleteEntries}));
        } else {
            // The handler agrees to the first question and refuses the second, which is why a.jpg
            // is still in its folder.
            EXPECT_EQ(asked, (QList<TShellConfirm>{TShellConfirm::DeleteEntries, TShellConfirm::DeletePermanently}));
        }
        // Hidden is part of the filter because a stray entry starting with a dot would otherwise
        // go unnoticed.
        EXPECT_TRUE(QDir(Path("program")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QFile::remove(Path("f/a.jpg"));
    }
    SetShellConfirmHandler(nullptr);
    // Leaves the program folder before the fixture deletes the tree around it.
    QDir::setCurrent(current);
    qputenv("HOME", home);
    if (dataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);
}

TEST_F(ShellVerbs, MenusAndUnknownVerbs)
{
    WriteFile(Path("f/a.jpg"));
    const TShellFolderRef folder = GetShellFolderOfPath(Path("f"));
    ASSERT_TRUE(folder);
    // No items, no folder or a folder that does not exist give kShellNoMenu. With a valid folder
    // and item, a verb that is not carried out gives kShellFail instead.
    EXPECT_EQ(InvokeItemsVerb(folder.get(), {}, "copy"), kShellNoMenu);
    EXPECT_EQ(InvokeItemsVerb(nullptr, {MakeItemID(QStringLiteral("a.jpg"))}, "copy"), kShellNoMenu);
    EXPECT_EQ(InvokeItemsVerb(folder.get(), {MakeItemID(QStringLiteral("a.jpg"))}, "properties"), kShellFail);
    EXPECT_TRUE(GetItemsUIObject({MakeItemID(QStringLiteral("a.jpg"))}, folder->AbsoluteList()));
    EXPECT_EQ(InvokeVerbOnFolderFiles(Path("missing"), {"a.jpg"}, "copy"), kShellNoMenu);
    // A paste with nothing on the clipboard fails.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(PasteIntoFolder(Path("f")), kShellFail);
}

TEST_F(ShellVerbs, FileOperations)
{
    WriteFile(Path("s/a.jpg"), "a");
    WriteFile(Path("s/b.JPG"), "b");
    WriteFile(Path("s/c.png"), "c");
    WriteFile(Path("s/sub/d.jpg"), "d");
    WriteFile(Path("t/a.jpg"), "old");

    {
        TAnswers no(false);
        // Masks; the existing a.jpg is not replaced when the user says no.
        EXPECT_FALSE(RunShellFileOperation(nullptr, {Path("s/*.jpg")}, Path("t"), kFO_COPY, 0));
        EXPECT_EQ(ReadFile(Path("t/a.jpg")), QByteArray("old"));
        // A false result does not mean that nothing was done: b.JPG was copied although a.jpg was
        // refused. It also shows that the mask *.jpg ignores case.
        EXPECT_EQ(ReadFile(Path("t/b.JPG")), QByteArray("b"));
    }
    EXPECT_TRUE(RunShellFileOperation(nullptr, {Path("s/*.jpg")}, Path("t"), kFO_COPY, kFOF_NOCONFIRMATION));
    EXPECT_EQ(ReadFile(Path("t/a.jpg")), QByteArray("a"));
    EXPECT_TRUE(RunShellFileOperation(nullptr, {Path("s/a.jpg")}, Path("t"), kFO_COPY, kFOF_RENAMEONCOLLISION));
    EXPECT_EQ(ReadFile(Path("t/a - Copy.jpg")), QByteArray("a"));

    EXPECT_FALSE(RunShellFileOperation(nullptr, {Path("s/missing.jpg")}, Path("t"), kFO_COPY, 0));
    EXPECT_TRUE(RunShellFileOperation(nullptr, {Path("s/c.png")}, Path("s/c2.png"), kFO_RENAME, 0));
    EXPECT_TRUE(QFileInfo::exists(Path("s/c2.png")));
    // The target exists, and with flags 0 and no handler set nobody can agree to replace it.
    EXPECT_FALSE(RunShellFileOperation(nullptr, {Path("s/c2.png")}, Path("s/a.jpg"), kFO_RENAME, 0));

    // Files of a tree gathered side by side.
    EXPECT_TRUE(ShellTransferFolderFiles(nullptr, Path("s"), Path("flat"), {QStringLiteral("jpg")}, 5, kFO_MOVE,
                                         kFOF_NOCONFIRMATION));
    // a.jpg comes from s itself and d.jpg from s/sub, yet both lie directly in flat. c2.png stays
    // behind because only the jpg extension was asked for.
    EXPECT_EQ(ReadFile(Path("flat/a.jpg")), QByteArray("a"));
    EXPECT_EQ(ReadFile(Path("flat/d.jpg")), QByteArray("d"));
    EXPECT_FALSE(QFileInfo::exists(Path("s/sub/d.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Path("s/c2.png")));

    // A folder never goes into itself.
    EXPECT_FALSE(RunShellFileOperation(nullptr, {Path("s")}, Path("s/sub"), kFO_COPY, kFOF_NOCONFIRMATION));
    // Delete without the trash.
    EXPECT_TRUE(RunShellFileOperation(nullptr, {Path("flat")}, QString(), kFO_DELETE, kFOF_NOCONFIRMATION));
    EXPECT_FALSE(QFileInfo::exists(Path("flat")));
}

TEST_F(ShellVerbs, BrowseFolderDialogStaysInsideItsRoot)
{
    QDir().mkpath(Path("root/inner"));
    QDir().mkpath(Path("outside"));
    // The offscreen platform warns that it cannot size windows; keep the output clean.
    static QtMessageHandler previous = nullptr;
    // A message handler is a plain function pointer, so the lambda may not capture anything; that
    // is why previous is static.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (previous && !text.contains(QLatin1String("propagateSizeHints")))
            previous(type, context, text);
    });
    // Puts the old handler back however the test is left.
    struct TRestore {
        ~TRestore() { qInstallMessageHandler(previous); }
    } restore;
    // Accepts the dialog once it shows.
    const auto acceptSoon = [] {
        // The dialog call blocks until the dialog closes, so the timer has to be started before it
        // and fires inside the dialog's own event loop. If no file dialog is active by then,
        // nothing is accepted and the call goes on waiting.
        QTimer::singleShot(50, [] {
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base class is virtual and still reaches the file dialog's own version.
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                static_cast<QDialog*>(dialog)->accept();
        });
    };

    QString folder = Path("root/inner");
    acceptSoon();
    EXPECT_TRUE(ShowBrowseFolderDialog(nullptr, folder, QStringLiteral("Choose"), Path("root"), 0));
    // cleanPath removes differences in spelling, such as a slash at the end.
    EXPECT_EQ(QDir::cleanPath(folder), Path("root/inner"));

    // A start outside the root begins at the root.
    folder = Path("outside");
    acceptSoon();
    EXPECT_TRUE(ShowBrowseFolderDialog(nullptr, folder, QStringLiteral("Choose"), Path("root"), 0));
    EXPECT_EQ(QDir::cleanPath(folder), Path("root"));

    // Cancelled: the folder stays.
    folder = Path("root");
    QTimer::singleShot(50, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_FALSE(ShowBrowseFolderDialog(nullptr, folder, QStringLiteral("Choose"), QString(), 0));
    EXPECT_EQ(folder, Path("root"));
}
