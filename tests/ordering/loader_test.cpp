// The updater program moves a staged program update into place before it starts the client.
#include "common/child_process.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Missing parent folders are made first, so a nested path such as
// "new/data/lang/Data.de/added.txt" needs no preparation by the test. Empty data counts as success
// (0 bytes written, 0 expected) and leaves an empty file.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

using woc::test::ReadFile;

// A program folder with a copy of the updater and a stand-in client that writes its arguments.
struct TProgramFolder {
    QTemporaryDir Root;
    QString Path(const QString& name) const { return Root.filePath(name); }
    bool Make()
    {
        // The updater runs from a copy, so the temporary folder is its program folder and nothing
        // beside the built program is touched.
        if (!Root.isValid() || !QFile::copy(QStringLiteral(WOC_LOADER), Path("Loader")))
            return false;
        // Each argument goes on a line of its own, which keeps one argument "a b" apart from two
        // arguments "a" and "b". The output lands beside the script whatever the working directory
        // is.
        const QByteArray client = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n";
        if (!WriteFile(Path("photoorder"), client))
            return false;
        // A newly written file is not executable; the owner's bit is added to the present
        // permissions so that the shell can still read the script.
        return QFile::setPermissions(Path("photoorder"), QFile::permissions(Path("photoorder")) | QFile::ExeOwner);
    }
    // The tests read arguments.txt as soon as this returns, so they rely on the client having
    // written it by then.
    int Run(const QStringList& arguments)
    {
        std::vector<std::string> words;
        for (const QString& argument : arguments)
            words.push_back(QFile::encodeName(argument).toStdString());
        woc::test::TChildProcess process(QFile::encodeName(Path("Loader")).toStdString(), words);
        return process.Wait(std::chrono::seconds(120));
    }
};

TEST(Loader, MovesTheStagedTreeIntoPlaceRemovesItAndStartsTheClientWithTheToken)
{
    TProgramFolder folder;
    ASSERT_TRUE(folder.Make());
    ASSERT_TRUE(WriteFile(folder.Path("Texts.dat"), "old"));
    ASSERT_TRUE(WriteFile(folder.Path("data/Products.dat"), "old products"));
    ASSERT_TRUE(WriteFile(folder.Path("data/kept.dat"), "kept"));
    ASSERT_TRUE(WriteFile(folder.Path("new/Texts.dat"), "new"));
    ASSERT_TRUE(WriteFile(folder.Path("new/data/Products.dat"), "new products"));
    ASSERT_TRUE(WriteFile(folder.Path("new/data/lang/Data.de/added.txt"), "added"));
    ASSERT_TRUE(WriteFile(folder.Path("data/obsolete.dat"), "obsolete"));
    // An empty staged file stands for a removal: the installed data/obsolete.dat must be gone
    // afterwards, not replaced by an empty file.
    ASSERT_TRUE(WriteFile(folder.Path("new/data/obsolete.dat"), {}));

    EXPECT_EQ(folder.Run({"-SHOPUPDATE", "a b"}), 0);

    EXPECT_EQ(ReadFile(folder.Path("Texts.dat")), "new");
    EXPECT_EQ(ReadFile(folder.Path("data/Products.dat")), "new products");
    EXPECT_EQ(ReadFile(folder.Path("data/kept.dat")), "kept");
    EXPECT_EQ(ReadFile(folder.Path("data/lang/Data.de/added.txt")), "added");
    EXPECT_FALSE(QFileInfo::exists(folder.Path("data/obsolete.dat")));
    EXPECT_FALSE(QFileInfo::exists(folder.Path("new")));
    // The token comes first although the caller passed only the other two arguments.
    EXPECT_EQ(ReadFile(folder.Path("arguments.txt")), "q7vz\n-SHOPUPDATE\na b\n");
}

TEST(Loader, WithoutAStagedTreeOnlyStartsTheClient)
{
    TProgramFolder folder;
    ASSERT_TRUE(folder.Make());
    ASSERT_TRUE(WriteFile(folder.Path("Texts.dat"), "old"));

    // Here the caller already passes the token, and it must reach the client once, not twice.
    EXPECT_EQ(folder.Run({"q7vz"}), 0);

    EXPECT_EQ(ReadFile(folder.Path("Texts.dat")), "old");
    EXPECT_EQ(ReadFile(folder.Path("arguments.txt")), "q7vz\n");
}

TEST(Loader, ALinkInTheStagedTreeIsNeitherFollowedNorMoved)
{
    TProgramFolder folder;
    QTemporaryDir outside;
    ASSERT_TRUE(folder.Make());
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(WriteFile(outside.filePath("victim.txt"), "untouched"));
    ASSERT_TRUE(WriteFile(folder.Path("new/Texts.dat"), "new"));
    // One link leads to a folder and one to a file, since following each would do different harm.
    ASSERT_TRUE(QFile::link(outside.path(), folder.Path("new/escape")));
    ASSERT_TRUE(QFile::link(outside.filePath("victim.txt"), folder.Path("new/victim.txt")));

    EXPECT_EQ(folder.Run({}), 0);

    EXPECT_EQ(ReadFile(folder.Path("Texts.dat")), "new");
    EXPECT_FALSE(QFileInfo(folder.Path("escape")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(folder.Path("victim.txt")));
    // Removing the staged tree must not go through the folder link either: a recursive removal
    // that followed it would delete this file.
    EXPECT_EQ(ReadFile(outside.filePath("victim.txt")), "untouched");
    EXPECT_FALSE(QFileInfo::exists(folder.Path("new")));
}

} // namespace
