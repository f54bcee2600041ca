// The rule both order protocols use for a file the server names for the upload.
#include "ordering/shared/upload_name.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

class UploadNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_folder = m_root.filePath(QStringLiteral("order"));
        const QString outside = m_root.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/calendar1-files")));
        ASSERT_TRUE(QDir().mkpath(outside));
        for (const QString& file : QStringList{m_folder + QStringLiteral("/File_0.jpg"), outside + QStringLiteral("/secret.jpg")}) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Links placed in the order folder: to a file and a folder outside it, and to a file inside.
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.jpg"), m_folder + QStringLiteral("/link.jpg")));
        ASSERT_TRUE(QFile::link(outside, m_folder + QStringLiteral("/linked-files")));
        ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("/File_0.jpg"), m_folder + QStringLiteral("/inner.jpg")));
        ASSERT_TRUE(QFile::link(m_root.filePath(QStringLiteral("gone")), m_folder + QStringLiteral("/dangling.jpg")));
    }

    QTemporaryDir m_root;
    QString m_folder;
};

TEST_F(UploadNameTest, OnlyNamesThatStayInTheOrderFolderResolve)
{
    struct Case {
        const char* Name;
        const char* Local; // relative to the order folder; null: refused
    };
    const Case cases[] = {
        {"File_0.jpg", "File_0.jpg"},
        {"File_9.jpg", "File_9.jpg"}, // need not exist: the caller asks
        {"calendar1-files/File_1.jpg", "calendar1-files/File_1.jpg"},
        {"new-files/File_2.jpg", "new-files/File_2.jpg"},
        {"inner.jpg", "inner.jpg"}, // a link that stays inside
        {"..", nullptr},
        {"../x", nullptr},
        {"../order/File_0.jpg", nullptr},
        {"calendar1-files/../../x", nullptr},
        {"calendar1-files/../File_0.jpg", nullptr},
        {"/etc/passwd", nullptr},
        {"a//b.jpg", nullptr},
        {"./a.jpg", nullptr},
        {"dir/", nullptr},
        {"", nullptr},
        {"a\\b.jpg", nullptr},
        {"..\\x", nullptr},
        {"C:/x.jpg", nullptr},
        {"C:x.jpg", nullptr},
        {"a\tb.jpg", nullptr},
        {"a\nb.jpg", nullptr},
        {"a\x7f" "b.jpg", nullptr},
        {"link.jpg", nullptr},             // a link to a file outside
        {"linked-files/secret.jpg", nullptr}, // through a linked folder
        {"linked-files/none.jpg", nullptr},   // even where the file does not exist
        {"dangling.jpg", nullptr},
    };
    const QString folder = QDir(m_folder).absolutePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString local = QStringLiteral("unchanged");
        const bool resolved = ResolveUploadName(m_folder, QString::fromUtf8(c.Name), local);
        EXPECT_EQ(resolved, c.Local != nullptr);
        EXPECT_EQ(local, c.Local ? folder + QLatin1Char('/') + QString::fromUtf8(c.Local) : QStringLiteral("unchanged"));
    }
}

TEST_F(UploadNameTest, ANameWithANullCharacterIsRefused)
{
    QString local;
    const QString name = QStringLiteral("File_0.jpg") + QChar(0) + QStringLiteral("/../../x");
    EXPECT_FALSE(ResolveUploadName(m_folder, name, local));
}

TEST_F(UploadNameTest, ARelativeOrderFolderResolvesToAnAbsoluteFile)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_root.path()));
    QString local;
    const bool resolved = ResolveUploadName(QStringLiteral("order"), QStringLiteral("File_0.jpg"), local);
    QDir::setCurrent(previous);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(local, QDir(m_folder).absolutePath() + QStringLiteral("/File_0.jpg"));
}

} // namespace
} // namespace woc
