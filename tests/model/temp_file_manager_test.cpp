// Reference counting and deletion of temporary picture files.

#include "model/elements/temp_file_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

// Exercises the temporary file manager on real files, in a directory that each test gets for
// itself. A test creates a file, registers it with AddReference once per holder, then calls
// Release and looks at both the disk and the count. The managers are local to the test bodies, so
// they end before the fixture's directory does.
class TempFileManagerTest : public testing::Test {
protected:
    // The local QFile closes on return, so the manager deletes a file that nothing here still
    // holds open.
    QString MakeFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(TempFileManagerTest, LastReleaseDeletesTheFile)
{
    TTempFileManager manager;
    const QString file = MakeFile(QStringLiteral("a.jpg"));
    manager.AddReference(file);
    manager.AddReference(file);
    EXPECT_TRUE(manager.Release(file)); // another photo still holds it
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(manager.Release(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(manager.Count(), 0);
    // Released more often than added: no longer known.
    EXPECT_FALSE(manager.Release(file));
}

TEST_F(TempFileManagerTest, UnknownNamesAndLetterCase)
{
    TTempFileManager manager;
    const QString file = MakeFile(QStringLiteral("Photo_01.jpg"));
    EXPECT_FALSE(manager.Release(file));
    EXPECT_TRUE(QFile::exists(file));

    manager.AddReference(file);
    // Spellings in another letter case lead to the same entry, so the count stays 1 while its
    // references rise to 2.
    manager.AddReference(file.toUpper());
    EXPECT_EQ(manager.Count(), 1);
    EXPECT_EQ(manager.ReferenceCount(file.toLower()), 2);

    // With one entry only index 0 is valid; -1 and 1 lie just outside and must leave the file
    // alone.
    EXPECT_FALSE(manager.DeleteEntry(-1));
    EXPECT_FALSE(manager.DeleteEntry(1));
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(TempFileManagerTest, FileGoneBeforeTheLastRelease)
{
    TTempFileManager manager;
    const QString file = MakeFile(QStringLiteral("b.jpg"));
    manager.AddReference(file);
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(manager.Release(file)); // deleting failed ...
    EXPECT_EQ(manager.Count(), 0);       // ... but the entry is gone all the same
}

TEST_F(TempFileManagerTest, EndingDeletesEveryCountedFile)
{
    const QString first = MakeFile(QStringLiteral("c.jpg"));
    const QString second = MakeFile(QStringLiteral("d.jpg"));
    {
        // The closing brace ends the manager, and its destructor deletes d.jpg although three
        // references are still open.
        TTempFileManager manager;
        manager.AddReference(first);
        manager.AddReference(second);
        manager.AddReference(second);
        manager.AddReference(second);
    }
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
}

TEST(TempFileManager, OneManagerPerProcess)
{
    EXPECT_EQ(&GetTempFileManager(), &GetTempFileManager());
}

} // namespace
} // namespace woc
