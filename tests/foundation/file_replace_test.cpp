// Files written whole or not at all, and the copies of saves cut off earlier: the next save of
// the same file removes them, and nothing else of the customer's beside it.
#include "foundation/files/file_replace.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace woc {
namespace {

class FileReplaceTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    void Write(const QString& name, const QByteArray& content) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QStringList Names() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
};

// A save cut off before its copy replaced the file left that complete copy beside it; the
// next save of the file removes it. Names that only look alike stay.
TEST_F(FileReplaceTest, TheNextSaveRemovesTheCopiesOfSavesCutOffAndNothingElse)
{
    Write(QStringLiteral("Book.pbf"), "old");
    Write(QStringLiteral("Book.pbf.saving-AbCdEf"), "complete copy of an earlier save");
    Write(QStringLiteral("Book.pbf.saving-Q1w2E3"), "another");
    const QStringList kept = {QStringLiteral("Book.pbf.backup"), QStringLiteral("Book.pbf.saving-abc"),
                              QStringLiteral("Book.pbf.saving-AbCdEfG"), QStringLiteral("Other.pbf.saving-AbCdEf"),
                              QStringLiteral("Book.pbf.AbCdEf")};
    for (const QString& name : kept)
        Write(name, "the customer's");
    EXPECT_EQ(StaleSaveCopies(Path(QStringLiteral("Book.pbf"))).size(), 2);

    ASSERT_TRUE(ReplaceFileContent(Path(QStringLiteral("Book.pbf")), "new"));
    EXPECT_EQ(test::ReadFile(Path(QStringLiteral("Book.pbf"))), QByteArray("new"));
    QStringList expected = kept;
    expected << QStringLiteral("Book.pbf");
    expected.sort();
    EXPECT_EQ(Names(), expected);
}

// The product and cart files are saved through the same road.
TEST_F(FileReplaceTest, SavingADocumentClearsTheCopiesOfAnEarlierSaveCutOff)
{
    Write(QStringLiteral("Cart.psc.saving-XyZabc"), "<cart/>");
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse("<cart><item/></cart>");
    SaveXMLDocument(*document, Path(QStringLiteral("Cart.psc")), false, true, false);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Cart.psc")});
    EXPECT_TRUE(test::ReadFile(Path(QStringLiteral("Cart.psc"))).contains("<item/>"));
}

TEST_F(FileReplaceTest, AReplacedFileKeepsItsPermissionsAndItsLink)
{
    Write(QStringLiteral("target.pbf"), "old");
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("target.pbf")), own));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("target.pbf")), Path(QStringLiteral("link.pbf"))));

    ASSERT_TRUE(ReplaceFileContent(Path(QStringLiteral("link.pbf")), "new"));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("link.pbf"))).isSymLink());
    EXPECT_EQ(test::ReadFile(Path(QStringLiteral("target.pbf"))), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(Path(QStringLiteral("target.pbf"))), own);
}

TEST_F(FileReplaceTest, AFileThatCannotBeWrittenStaysAsItWas)
{
    const QString folder = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Write(QStringLiteral("locked/Book.pbf"), "old");
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    const bool replaced = ReplaceFileContent(folder + QStringLiteral("/Book.pbf"), "new", &error);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(error.contains(QStringLiteral("Book.pbf"))) << error.toStdString();
    EXPECT_EQ(test::ReadFile(folder + QStringLiteral("/Book.pbf")), QByteArray("old"));
}

} // namespace
} // namespace woc
