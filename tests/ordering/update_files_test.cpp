// Unpacking, patching and removal of the online update's files.
#include "zip_writer.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/md5.h"
#include "ordering/update/update_files.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace woc {
namespace {

using test::TZipEntry;

bool WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

using test::ReadFile;

// A patch that turns `source` into `result` by adding all of it, with both digests.
QByteArray MakeDiff(const QByteArray& source, const QByteArray& result)
{
    auto number = [](quint32 v) {
        QByteArray out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
        return out;
    };
    auto raw = [](const TMD5Digest& digest) { return QByteArray(reinterpret_cast<const char*>(digest.data()), 16); };
    return QByteArray("BDIFFa") + number(quint32(result.size())) + QByteArray(1, char(0x40)) + raw(MD5OfBuffer(source))
        + QByteArray(1, char(0x80)) + number(quint32(result.size())) + result + QByteArray(1, char(0x41))
        + raw(MD5OfBuffer(result));
}

QString DiffName(const QString& target, const QByteArray& source, const QByteArray& result)
{
    return target + u'-' + QString::fromLatin1(MD5DigestToHex(MD5OfBuffer(source))) + u'-'
        + QString::fromLatin1(MD5DigestToHex(MD5OfBuffer(result))) + QStringLiteral(".diff");
}

TEST(UpdateFiles, PlainFileNames)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"update.zip", true}, {"a-b.zip", true}, {"", false}, {".", false}, {"..", false},
        {"../evil", false}, {"a/b.zip", false}, {"a\\b.zip", false}, {"C:x.zip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainUpdateFileName(QString::fromUtf8(c.name)), c.plain);
    }
}

TEST(UpdateFiles, UnpacksEveryEntryWithItsStoredPath)
{
    QTemporaryDir temp;
    const QString archive = temp.filePath("data.zip");
    ASSERT_TRUE(test::WriteZip(archive, {{"Products.dat", "products"}, {"lang/", {}}, {"lang\\Data.de/texts.txt", "texte"},
                                         {"empty.dat", {}}}));
    ASSERT_TRUE(WriteFile(temp.filePath("data/Products.dat"), "old"));

    const QStringList written = UnpackUpdateArchive(archive, temp.filePath("data"));

    EXPECT_EQ(ReadFile(temp.filePath("data/Products.dat")), "products");
    EXPECT_EQ(ReadFile(temp.filePath("data/lang/Data.de/texts.txt")), "texte");
    EXPECT_EQ(written.size(), 3);
    EXPECT_TRUE(written.contains(temp.filePath("data/empty.dat")));
}

TEST(UpdateFiles, AnEntryLeavingTheBaseFolderFailsTheArchiveBeforeAnythingIsWritten)
{
    const struct {
        const char* name;
        std::vector<TZipEntry> entries;
        const char* refused;
    } cases[] = {
        {"parent", {{"good.txt", "g"}, {"../evil", "x"}}, "../evil"},
        {"parent inside", {{"good.txt", "g"}, {"sub/../../evil", "x"}}, "sub/../../evil"},
        {"backslash parent", {{"good.txt", "g"}, {"..\\evil", "x"}}, "../evil"},
        {"absolute", {{"good.txt", "g"}, {"/tmp/evil", "x"}}, "/tmp/evil"},
        {"drive", {{"good.txt", "g"}, {"C:evil", "x"}}, "C:evil"},
        {"link", {{"good.txt", "g"}, {"evil", "/etc", true}}, "evil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString archive = temp.filePath("bad.zip");
        ASSERT_TRUE(test::WriteZip(archive, c.entries));
        try {
            UnpackUpdateArchive(archive, temp.filePath("base/inner"));
            ADD_FAILURE() << "no error";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorUpdateUnzip);
            EXPECT_EQ(e.Error().WideDetail, QString::fromUtf8(c.refused));
        }
        EXPECT_FALSE(QFileInfo::exists(temp.filePath("base/inner/good.txt")));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath("base/evil")));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath("base/inner/evil")));
    }
}

TEST(UpdateFiles, ADamagedArchiveFailsAsUnpackError)
{
    QTemporaryDir temp;
    ASSERT_TRUE(WriteFile(temp.filePath("broken.zip"), "PK no archive"));
    try {
        UnpackUpdateArchive(temp.filePath("broken.zip"), temp.filePath("base"));
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUpdateUnzip);
    }
}

TEST(UpdateFiles, DiffTargetIsTheNameBeforeTheTwoDigests)
{
    const QString a(32, u'a');
    const QString b(32, u'B');
    const struct {
        QString name;
        QString target;
    } cases[] = {
        {"photoorder-" + a + "-" + b + ".diff", "photoorder"},
        {"photo-order-v2.bin-" + a + "-" + b + ".diff", "photo-order-v2.bin"},
        {"photoorder-" + a + ".diff", ""},
        {"photoorder-" + a + "-" + b + ".DIFF", ""},
        {"-" + a + "-" + b + ".diff", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(DiffTargetName(c.name), c.target);
    }
}

TEST(UpdateFiles, ADiffPatchesTheStagedFileElseTheInstalledOneAtTheSamePath)
{
    QTemporaryDir temp;
    const QString program = temp.filePath("app");
    const QString staged = program + "/new";
    // Installed only: the source is the installed file in the subfolder.
    ASSERT_TRUE(WriteFile(program + "/data/lab-texts.dat", "installed"));
    ASSERT_TRUE(WriteFile(staged + "/data/" + DiffName("lab-texts.dat", "installed", "patched installed"),
                          MakeDiff("installed", "patched installed")));
    // Staged too: the staged copy is the source.
    ASSERT_TRUE(WriteFile(program + "/photoorder", "old program"));
    ASSERT_TRUE(WriteFile(staged + "/photoorder", "staged program"));
    ASSERT_TRUE(WriteFile(staged + "/" + DiffName("photoorder", "staged program", "new program"),
                          MakeDiff("staged program", "new program")));

    ApplyStagedDiffs(staged, program);

    EXPECT_EQ(ReadFile(staged + "/data/lab-texts.dat"), "patched installed");
    EXPECT_EQ(ReadFile(staged + "/photoorder"), "new program");
    EXPECT_EQ(ReadFile(program + "/photoorder"), "old program");
    EXPECT_EQ(QDir(staged).entryList(QDir::Files), QStringList{"photoorder"});
    EXPECT_EQ(QDir(staged + "/data").entryList(QDir::Files), QStringList{"lab-texts.dat"});
}

TEST(UpdateFiles, ADiffForAnotherSourceFailsAndLeavesNoResult)
{
    QTemporaryDir temp;
    const QString program = temp.filePath("app");
    const QString staged = program + "/new";
    ASSERT_TRUE(WriteFile(program + "/photoorder", "something else"));
    const QString diff = staged + "/" + DiffName("photoorder", "old program", "new program");
    ASSERT_TRUE(WriteFile(diff, MakeDiff("old program", "new program")));
    try {
        ApplyStagedDiffs(staged, program);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUpdateWrite);
    }
    EXPECT_FALSE(QFileInfo::exists(diff));
    EXPECT_FALSE(QFileInfo::exists(staged + "/photoorder"));
    EXPECT_FALSE(QFileInfo::exists(staged + "/photoorder.tmp"));
}

TEST(UpdateFiles, OnlyDeliveredEmptyFilesAreDeleted)
{
    QTemporaryDir temp;
    ASSERT_TRUE(WriteFile(temp.filePath("removed.dat"), {}));
    ASSERT_TRUE(WriteFile(temp.filePath("delivered.dat"), "content"));
    ASSERT_TRUE(WriteFile(temp.filePath("user-empty.txt"), {}));

    EXPECT_EQ(DeleteEmptyFiles({temp.filePath("removed.dat"), temp.filePath("delivered.dat"), temp.filePath("gone.dat")}), 1);

    EXPECT_FALSE(QFileInfo::exists(temp.filePath("removed.dat")));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("delivered.dat")));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("user-empty.txt")));
}

} // namespace
} // namespace woc
