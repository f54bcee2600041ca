// Exclusive copies: the copy carries the content and permission bits, an existing target (a
// dangling link included) is never written, a failed copy leaves nothing; and the file-system
// sync answers whether it could be done.

#include "foundation/files/file_copy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Source = Path(QStringLiteral("source.jpg"));
        QFile out(Source);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Larger than one copy block, so the loop is walked more than once.
        Data = QByteArray(3 * 1024 * 1024 + 17, 'x');
        for (int i = 0; i < Data.size(); i += 4099)
            Data[i] = char(i % 251);
        out.write(Data);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    static QByteArray Content(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
    QString Source;
    QByteArray Data;
};

TEST_F(FileCopyTest, CopiesContentAndPermissionsSyncedOrNot)
{
    ASSERT_TRUE(QFile::setPermissions(Source, QFile::ReadOwner | QFile::ReadGroup));
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "synced" : "unsynced");
        const QString target = Path(sync ? QStringLiteral("synced.jpg") : QStringLiteral("unsynced.jpg"));
        EXPECT_EQ(CopyToNewFile(Source, target, sync), TNewFileCopy::Copied);
        EXPECT_EQ(Content(target), Data);
        EXPECT_EQ(QFileInfo(target).permissions(), QFileInfo(Source).permissions());
    }
    QFile::setPermissions(Source, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(FileCopyTest, AnExistingTargetIsNeverWritten)
{
    const QString taken = Path(QStringLiteral("taken.jpg"));
    {
        QFile out(taken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("mine");
    }
    EXPECT_EQ(CopyToNewFile(Source, taken, false), TNewFileCopy::TargetExists);
    EXPECT_EQ(Content(taken), QByteArray("mine"));
    // A link to nowhere: writing through it would create a file elsewhere.
    const QString link = Path(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere.jpg")), link));
    EXPECT_EQ(CopyToNewFile(Source, link, false), TNewFileCopy::TargetExists);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("elsewhere.jpg"))));
}

TEST_F(FileCopyTest, AFailedCopyLeavesNoTarget)
{
    struct TCase {
        const char* What;
        QString From;
        QString To;
    };
    const TCase cases[] = {
        {"missing source", Path(QStringLiteral("missing.jpg")), Path(QStringLiteral("a.jpg"))},
        {"source is a folder", m_dir.path(), Path(QStringLiteral("b.jpg"))},
        {"target folder missing", Source, Path(QStringLiteral("none/c.jpg"))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(CopyToNewFile(c.From, c.To, false), TNewFileCopy::Failed);
        EXPECT_FALSE(QFileInfo::exists(c.To));
    }
}

TEST_F(FileCopyTest, SyncAnswersWhetherItCouldBeDone)
{
    EXPECT_TRUE(SyncFileSystemOf(m_dir.path()));
    EXPECT_TRUE(SyncFileSystemOf(Source));
    EXPECT_FALSE(SyncFileSystemOf(Path(QStringLiteral("missing"))));
}

} // namespace
} // namespace woc
