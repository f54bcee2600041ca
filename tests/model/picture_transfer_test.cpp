// Picture copies of a save: the next free "File_NNN" name passes over every existing entry of
// the folder (whatever its extension set, a dangling link too) and never replaces a file, inside
// a save's scope and outside one alike.

#include "model/elements/picture_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Checks how picture copies are numbered and written into a folder that already holds other files.
// The fixture prepares a source picture and a folder with gaps in its numbering; the tests copy
// into it, with and without a transfer scope, and compare names and contents. A scope is current
// from its construction to its destruction, may enclose another one, and reports through Flush
// whether its work succeeded.
QByteArray Content(const QString& file)
{
    QFile in(file);
    // A file that cannot be opened gives a marker text, so a comparison with expected contents
    // fails and a missing file is not mistaken for an empty one.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

void Write(const QString& file, const QByteArray& data)
{
    QFile out(file);
    // A failed assertion here leaves just this helper; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
}

// For .jpg the numbers 001, 004 and 005 are taken, while 002 exists as .jp2 alone. Copies with
// .jpg therefore find 002, 003, 006 and 007 free.
class PictureTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Folder = m_dir.filePath(QStringLiteral("cart-files"));
        ASSERT_TRUE(QDir().mkpath(Folder));
        Source = m_dir.filePath(QStringLiteral("holiday.jpg"));
        Write(Source, "picture");
        // Somebody else's files, with numbers the writer must pass over.
        Write(Folder + QStringLiteral("/File_001.jpg"), "first");
        Write(Folder + QStringLiteral("/File_002.jp2"), "second");
        Write(Folder + QStringLiteral("/File_004.jpg"), "fourth");
        // The link's target does not exist. An existence check that follows links would call 005
        // free, and writing there would create gone.jpg through the link.
        ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("gone.jpg")), Folder + QStringLiteral("/File_005.jpg")));
    }
    QString Named(const QString& name) const { return Folder + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
    QString Folder;
    QString Source;
};

TEST_F(PictureTransferTest, CopiesTakeTheFreeNamesAndLeaveEveryOtherFileAsItWas)
{
    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "inside a save's scope" : "without a scope");
        // The optional lets one loop body serve both cases: when filled, the scope lives until the
        // end of the round.
        std::optional<TPictureTransferScope> scope;
        if (scoped)
            scope.emplace();
        QStringList names;
        for (int i = 0; i < 4; ++i) {
            QString target;
            ASSERT_TRUE(CopyTransferPicture(Source, Folder, QStringLiteral(".jpg"), target));
            names << QFileInfo(target).fileName();
            EXPECT_EQ(Content(target), QByteArray("picture"));
        }
        EXPECT_EQ(names, QStringList({QStringLiteral("File_002.jpg"), QStringLiteral("File_003.jpg"),
                                      QStringLiteral("File_006.jpg"), QStringLiteral("File_007.jpg")}));
        if (scope) {
            EXPECT_TRUE(scope->Flush());
        }
        EXPECT_EQ(Content(Named(QStringLiteral("File_001.jpg"))), QByteArray("first"));
        EXPECT_EQ(Content(Named(QStringLiteral("File_002.jp2"))), QByteArray("second"));
        EXPECT_EQ(Content(Named(QStringLiteral("File_004.jpg"))), QByteArray("fourth"));
        EXPECT_TRUE(QFileInfo(Named(QStringLiteral("File_005.jpg"))).isSymLink());
        // Had a copy been written through the dangling link, this target would now exist.
        EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("gone.jpg"))));
        // Removing the copies gives the second round the same gaps, so both rounds must produce
        // the same names.
        for (const QString& name : names)
            ASSERT_TRUE(QFile::remove(Named(name)));
    }
}

TEST_F(PictureTransferTest, ANameIsFreeOnlyWithEveryExtensionAskedFor)
{
    // Asking for a name reserves nothing: the same question at the end of this test gets 002
    // again. With .jp2 also asked for, 002 is taken and the answer is 003, carrying the first
    // extension in the list.
    EXPECT_EQ(QFileInfo(NextTransferName(Folder, {QStringLiteral(".jpg")})).fileName(), QStringLiteral("File_002.jpg"));
    EXPECT_EQ(QFileInfo(NextTransferName(Folder, {QStringLiteral(".jpg"), QStringLiteral(".jp2")})).fileName(),
              QStringLiteral("File_003.jpg"));
    EXPECT_EQ(QFileInfo(NextTransferName(Folder, {QStringLiteral(".jp2"), QStringLiteral(".jpg")})).fileName(),
              QStringLiteral("File_003.jp2"));
    // Backslashes and a trailing separator name the same folder.
    QString backslashed = Folder + QLatin1Char('/');
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(QDir::cleanPath(NextTransferName(backslashed, {QStringLiteral(".jpg")})), Named(QStringLiteral("File_002.jpg")));
}

TEST_F(PictureTransferTest, InsideAScopeAFileMadeMeanwhileIsPassedOverAndScopesNest)
{
    TPictureTransferScope scope;
    EXPECT_EQ(TPictureTransferScope::Current(), &scope);
    QString target;
    ASSERT_TRUE(CopyTransferPicture(Source, Folder, QStringLiteral(".jpg"), target));
    EXPECT_EQ(target, Named(QStringLiteral("File_002.jpg")));
    // Another writer takes the next number while the save goes on.
    Write(Named(QStringLiteral("File_003.jpg")), "theirs");
    ASSERT_TRUE(CopyTransferPicture(Source, Folder, QStringLiteral(".jpg"), target));
    // 003 was free when the scope began, so the folder's state at that time is not enough to go
    // by. With 003, 004 and 005 taken, the next name is 006.
    EXPECT_EQ(target, Named(QStringLiteral("File_006.jpg")));
    EXPECT_EQ(Content(Named(QStringLiteral("File_003.jpg"))), QByteArray("theirs"));
    {
        // The inner scope becomes the current one and its end brings the outer one back. Its
        // numbering goes on after the outer scope's copies, hence 007.
        TPictureTransferScope inner;
        EXPECT_EQ(TPictureTransferScope::Current(), &inner);
        ASSERT_TRUE(CopyTransferPicture(Source, Folder, QStringLiteral(".jpg"), target));
        EXPECT_EQ(target, Named(QStringLiteral("File_007.jpg")));
    }
    EXPECT_EQ(TPictureTransferScope::Current(), &scope);
    EXPECT_TRUE(scope.Flush());
}

TEST_F(PictureTransferTest, AFailedCopyLeavesNoFile)
{
    TPictureTransferScope scope;
    QString target;
    EXPECT_FALSE(CopyTransferPicture(m_dir.filePath(QStringLiteral("missing.jpg")), Folder, QStringLiteral(".jpg"), target));
    // The name that the copy would have taken must still be free after the failure.
    EXPECT_FALSE(QFileInfo::exists(Named(QStringLiteral("File_002.jpg"))));
    EXPECT_FALSE(CopyTransferPicture(Source, m_dir.filePath(QStringLiteral("no-folder")), QStringLiteral(".jpg"), target));
}

} // namespace
} // namespace woc
