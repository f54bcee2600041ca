// Unpacking, patching and removal of the online update's files.
#include "zip_writer.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/md5.h"
#include "ordering/update/update_files.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <zip.h>

namespace woc {
namespace {

using test::TZipEntry;

// Creates missing parent folders, so tests can name deep paths directly. A failed open or a short
// write gives false, which callers turn into a fatal failure. Empty data leaves an empty file and
// gives true, as the deletion test needs.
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
    // Writes four bytes with the highest first: 17, the length of "patched installed", becomes 00
    // 00 00 11 in hex.
    auto number = [](quint32 v) {
        QByteArray out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
        return out;
    };
    auto raw = [](const TMD5Digest& digest) { return QByteArray(reinterpret_cast<const char*>(digest.data()), 16); };
    // After the signature come the result's size, then 0x40 with the source's digest, 0x80 with a
    // length and that many literal bytes, and 0x41 with the result's digest. The digests are 16
    // raw bytes here, not hex as in the file name. No bytes are taken from the source, so it
    // matters only through its digest.
    return QByteArray("BDIFFa") + number(quint32(result.size())) + QByteArray(1, char(0x40)) + raw(MD5OfBuffer(source))
        + QByteArray(1, char(0x80)) + number(quint32(result.size())) + result + QByteArray(1, char(0x41))
        + raw(MD5OfBuffer(result));
}

QString DiffName(const QString& target, const QByteArray& source, const QByteArray& result)
{
    // The source's digest comes before the result's, in the same order as inside the patch.
    // DiffTargetName takes such a name apart again.
    return target + u'-' + QString::fromLatin1(MD5DigestToHex(MD5OfBuffer(source))) + u'-'
        + QString::fromLatin1(MD5DigestToHex(MD5OfBuffer(result))) + QStringLiteral(".diff");
}

TEST(UpdateFiles, PlainFileNames)
{
    // A plain name has no folder part and can't point to a folder itself. Backslash and drive
    // colon are refused as well, although Linux allows both in a file name.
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
    // Covers a folder entry, which creates a folder but no file, a path mixing both separators,
    // which must end up as lang/Data.de/texts.txt, and an empty file.
    ASSERT_TRUE(test::WriteZip(archive, {{"Products.dat", "products"}, {"lang/", {}}, {"lang\\Data.de/texts.txt", "texte"},
                                         {"empty.dat", {}}}));
    ASSERT_TRUE(WriteFile(temp.filePath("data/Products.dat"), "old"));

    const QStringList written = UnpackUpdateArchive(archive, temp.filePath("data"));

    EXPECT_EQ(ReadFile(temp.filePath("data/Products.dat")), "products");
    EXPECT_EQ(ReadFile(temp.filePath("data/lang/Data.de/texts.txt")), "texte");
    // Four entries give three paths because the folder entry isn't reported. The empty file is
    // reported, with its full path, which is the form DeleteEmptyFiles takes.
    EXPECT_EQ(written.size(), 3);
    EXPECT_TRUE(written.contains(temp.filePath("data/empty.dat")));
}

TEST(UpdateFiles, AnEntryLeavingTheBaseFolderFailsTheArchiveBeforeAnythingIsWritten)
{
    // Every archive starts with the harmless good.txt. If names were checked only as each entry is
    // written, that file would already be on disk when the second entry is refused. The `refused`
    // text is the name as it is reported, so a backslash appears there as a slash.
    const struct {
        const char* name;
        std::vector<TZipEntry> entries;
        const char* refused;
        bool link = false;
    } cases[] = {
        {"parent", {{"good.txt", "g"}, {"../evil", "x"}}, "../evil"},
        {"parent inside", {{"good.txt", "g"}, {"sub/../../evil", "x"}}, "sub/../../evil"},
        {"backslash parent", {{"good.txt", "g"}, {"..\\evil", "x"}}, "../evil"},
        {"absolute", {{"good.txt", "g"}, {"/tmp/evil", "x"}}, "/tmp/evil"},
        {"drive", {{"good.txt", "g"}, {"C:evil", "x"}}, "C:evil"},
        {"link", {{"good.txt", "g"}, {"evil", "/etc", true}}, "evil", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString archive = temp.filePath("bad.zip");
        ASSERT_TRUE(test::WriteZip(archive, c.entries));
        try {
            // The base is two levels deep so that "../evil" and "sub/../../evil" would both land
            // at base/evil, still inside the temporary folder, where the checks below can look for
            // it.
            UnpackUpdateArchive(archive, temp.filePath("base/inner"));
            ADD_FAILURE() << "no error";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorUpdateUnzip);
            // The customer is told which file was refused and why, not to look for disk space.
            EXPECT_EQ(e.Error().Detail, c.link ? "link" : "outside");
            EXPECT_TRUE(e.Error().WideDetail.contains(u'"' + QString::fromUtf8(c.refused) + u'"'))
                << e.Error().WideDetail.toStdString();
            EXPECT_FALSE(e.Error().WideDetail.contains(QStringLiteral("disk space")));
            // For a refusal the text shown to the customer is the detail itself, not the general
            // text of the error code.
            EXPECT_EQ(UpdateUnpackFailureText(e.Error()), e.Error().WideDetail);
        }
        EXPECT_FALSE(QFileInfo::exists(temp.filePath("base/inner/good.txt")));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath("base/evil")));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath("base/inner/evil")));
    }
}

TEST(UpdateFiles, ADamagedArchiveFailsAsUnpackError)
{
    QTemporaryDir temp;
    // Begins with the letters PK like a real archive but has no zip structure behind them, so
    // opening it has to fail.
    ASSERT_TRUE(WriteFile(temp.filePath("broken.zip"), "PK no archive"));
    try {
        UnpackUpdateArchive(temp.filePath("broken.zip"), temp.filePath("base"));
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUpdateUnzip);
        EXPECT_EQ(e.Error().Detail, "damaged");
        // The quote directly before the name checks that only the file name is told, without its
        // folder.
        EXPECT_TRUE(e.Error().WideDetail.contains(QStringLiteral("\"broken.zip\" is damaged")));
    }
}

// An archive made by libzip with one deflated entry; `declared`, when not negative, is written
// over the plain size both headers give, as a hostile server's archive would lie.
void WriteDeflatedZip(const QString& path, const QByteArray& name, const QByteArray& data, int64_t declared = -1)
{
    // The ASSERT macros need a function returning void and leave only this function, so a caller
    // goes on after a failure in here.
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so `data`
    // must stay alive until then.
    zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << zip_strerror(zip);
    ASSERT_EQ(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9), 0);
    ASSERT_EQ(zip_close(zip), 0);
    if (declared < 0)
        return;
    QByteArray bytes = ReadFile(path);
    // Replaces four bytes, lowest first, at the given distance from a header's signature: 10
    // becomes 0A 00 00 00. Taking the first match is enough because the archive has a single
    // entry.
    auto overwrite = [&](const QByteArray& signature, int offset) {
        const qsizetype at = bytes.indexOf(signature);
        ASSERT_GE(at, 0);
        for (int i = 0; i < 4; ++i)
            bytes[at + offset + i] = char((uint64_t(declared) >> (8 * i)) & 0xFF);
    };
    // The plain size stands at offset 22 of the local header and at offset 24 of the central one.
    // Both are changed so that the two headers still agree with each other.
    overwrite(QByteArray("PK\x03\x04", 4), 22);
    overwrite(QByteArray("PK\x01\x02", 4), 24);
    ASSERT_TRUE(WriteFile(path, bytes));
}

// What the base folder holds, files and folders, relative.
QStringList FolderContents(const QString& folder)
{
    QStringList found;
    // Hidden and system entries are included so that a leftover temporary file can't escape the
    // listing. The result is sorted because the iterator promises no order.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// A zip bomb: 64 MiB of zeros in an archive of a few kilobytes. Declared honestly, its size is
// refused against the limit before anything is written; declared as 10 bytes, its writing stops
// at the first piece that runs past them. An entry stored plainly that lies the same way stops
// the same. Whatever stood at the path before stays as it was.
TEST(UpdateFiles, ArchivesLargerThanTheLimitOrThanTheyDeclareAreRefusedUnwritten)
{
    const QByteArray zeros(64 << 20, '\0');
    // The first case declares its true 64 MiB and exceeds the limit of 16 MiB. The other two
    // declare 10 bytes, so they pass the size check and can be stopped only while the data is
    // being written.
    const struct {
        const char* name;
        std::function<void(const QString& archive)> make;
        int64_t limit;
        const char* reason;
    } cases[] = {
        {"bomb over the limit", [&](const QString& a) { WriteDeflatedZip(a, "data.bin", zeros); }, int64_t(16) << 20,
         "limit"},
        {"bomb declaring 10 bytes", [&](const QString& a) { WriteDeflatedZip(a, "data.bin", zeros, 10); },
         kUpdateUnpackLimit, "oversize"},
        {"stored entry declaring 10 bytes",
         [](const QString& a) {
             // Holds 1 MiB without compression, so the same check is tested without a decompressor
             // at work. The honest first.txt stands before it and may already be written when this
             // entry fails.
             TZipEntry lying{"data.bin", QByteArray(1 << 20, 'x')};
             lying.DeclaredSize = 10;
             ASSERT_TRUE(test::WriteZip(a, {{"first.txt", "first"}, lying}));
         },
         kUpdateUnpackLimit, "oversize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString archive = temp.filePath("update.zip");
        c.make(archive);
        // The limit of 2 MiB shows that the archive's own size gives no hint: the 64 MiB of zeros
        // shrink far below it, and the stored 1 MiB fits too.
        EXPECT_LT(QFileInfo(archive).size(), 2 << 20);
        const QString base = temp.filePath("base");
        // An earlier file at the target path shows whether unpacking touches the target before the
        // new content is complete.
        ASSERT_TRUE(WriteFile(base + "/data.bin", "old"));
        try {
            UnpackUpdateArchive(archive, base, c.limit);
            ADD_FAILURE() << "no error";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorUpdateUnzip);
            EXPECT_EQ(e.Error().Detail, c.reason);
            EXPECT_FALSE(e.Error().WideDetail.contains(QStringLiteral("disk space"))) << e.Error().WideDetail.toStdString();
            if (std::string(c.reason) == "oversize") {
                EXPECT_TRUE(e.Error().WideDetail.contains(QStringLiteral("\"data.bin\" holds more data than it declares")))
                    << e.Error().WideDetail.toStdString();
            }
        }
        EXPECT_EQ(ReadFile(base + "/data.bin"), "old");
        const QStringList contents = FolderContents(base);
        // Only the earlier file and the honest entry may be there; a partly written temporary file
        // would show up as a third name.
        for (const QString& entry : contents)
            EXPECT_TRUE(entry == "data.bin" || entry == "first.txt") << entry.toStdString();
    }
}

TEST(UpdateFiles, TheDeclaredSizesMustFitTheLimitAndLeaveAReserveFree)
{
    constexpr int64_t MB = int64_t(1) << 20;
    const struct {
        const char* name;
        int64_t declared, available, limit;
        const char* reason; // empty: accepted
        const char* told;
    } cases[] = {
        {"small", 10 * MB, 1000 * MB, 100 * MB, "", ""},
        {"at the limit", 100 * MB, 1000 * MB, 100 * MB, "", ""},
        {"over the limit", 100 * MB + 1, 1000 * MB, 100 * MB, "limit", "would take 101 MB, more than an update may take (100 MB)"},
        {"free space unknown", 10 * MB, -1, 100 * MB, "", ""},
        {"fits the free space with the reserve", 10 * MB, 74 * MB, 100 * MB, "", ""},
        {"eats into the reserve", 10 * MB + 1, 74 * MB, 100 * MB, "space", "needs 75 MB of disk space, but only 74 MB are free"},
        {"disk full", 1, 0, 100 * MB, "space", "only 0 MB are free"},
        {"over both: the limit is told", 200 * MB, 10 * MB, 100 * MB, "limit", "more than an update may take"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CheckUpdateUnpackSize(c.declared, c.available, c.limit);
            // Reached only when nothing was thrown, so it fails each case that expected a reason.
            EXPECT_STREQ(c.reason, "");
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorUpdateUnzip);
            EXPECT_EQ(e.Error().Detail, c.reason);
            EXPECT_TRUE(e.Error().WideDetail.contains(QString::fromUtf8(c.told))) << e.Error().WideDetail.toStdString();
        }
    }
}

TEST(UpdateFiles, AFailureOtherThanARefusalIsToldByItsErrorText)
{
    // Neither error in this test carries a refusal reason, so the text must equal the general one
    // of the error code instead of the bare path or name given with it.
    const TWOCError write = MakeWOCError(kErrorUpdateWrite, "tag", {}, QStringLiteral("/x/y"));
    EXPECT_EQ(UpdateUnpackFailureText(write), QString::fromUtf8(GetWOCErrorText(write)));
    // A 1506 without a reason (raised elsewhere) keeps its plain text.
    const TWOCError plain = MakeWOCError(kErrorUpdateUnzip, "tag", {}, QStringLiteral("name"));
    EXPECT_EQ(UpdateUnpackFailureText(plain), QString::fromUtf8(GetWOCErrorText(plain)));
}

TEST(UpdateFiles, DiffTargetIsTheNameBeforeTheTwoDigests)
{
    // Only the form of the digests counts here: 32 hex digits each, and the upper-case B shows
    // that either case is accepted.
    const QString a(32, u'a');
    const QString b(32, u'B');
    // The two digests are taken from the end, so a target may contain dashes itself, as
    // photo-order-v2.bin does. An empty result means that the name is no patch: a digest is
    // missing, nothing stands before them, or the ending is in capitals.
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
    // The patch lies in the staged subfolder data, and its source is looked up under the same
    // subfolder of the program folder.
    ASSERT_TRUE(WriteFile(staged + "/data/" + DiffName("lab-texts.dat", "installed", "patched installed"),
                          MakeDiff("installed", "patched installed")));
    // Staged too: the staged copy is the source.
    ASSERT_TRUE(WriteFile(program + "/photoorder", "old program"));
    ASSERT_TRUE(WriteFile(staged + "/photoorder", "staged program"));
    // The patch carries the digest of "staged program". Had the installed "old program" been used
    // as the source, the digest would not match and the call would fail as in the next test.
    ASSERT_TRUE(WriteFile(staged + "/" + DiffName("photoorder", "staged program", "new program"),
                          MakeDiff("staged program", "new program")));

    ApplyStagedDiffs(staged, program);

    EXPECT_EQ(ReadFile(staged + "/data/lab-texts.dat"), "patched installed");
    EXPECT_EQ(ReadFile(staged + "/photoorder"), "new program");
    // Results go to the staged folder only; the installed file keeps its content.
    EXPECT_EQ(ReadFile(program + "/photoorder"), "old program");
    // The exact listing shows that the patch is removed once applied and that no temporary file
    // stays beside the result.
    EXPECT_EQ(QDir(staged).entryList(QDir::Files), QStringList{"photoorder"});
    EXPECT_EQ(QDir(staged + "/data").entryList(QDir::Files), QStringList{"lab-texts.dat"});
}

TEST(UpdateFiles, ADiffForAnotherSourceFailsAndLeavesNoResult)
{
    QTemporaryDir temp;
    const QString program = temp.filePath("app");
    const QString staged = program + "/new";
    // The installed content matches neither the digest in the patch's name nor the one inside it,
    // and there is no staged copy to use instead.
    ASSERT_TRUE(WriteFile(program + "/photoorder", "something else"));
    const QString diff = staged + "/" + DiffName("photoorder", "old program", "new program");
    ASSERT_TRUE(WriteFile(diff, MakeDiff("old program", "new program")));
    try {
        ApplyStagedDiffs(staged, program);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUpdateWrite);
    }
    // The patch is removed even though it failed, and neither a result nor its .tmp file remains
    // that could be taken for an updated program.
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

    // The count covers files really deleted: removed.dat is empty and goes, delivered.dat has
    // content and stays, and gone.dat doesn't exist and is passed over without an error. The file
    // user-empty.txt is empty too but isn't in the list, so it must survive.
    EXPECT_EQ(DeleteEmptyFiles({temp.filePath("removed.dat"), temp.filePath("delivered.dat"), temp.filePath("gone.dat")}), 1);

    EXPECT_FALSE(QFileInfo::exists(temp.filePath("removed.dat")));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("delivered.dat")));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("user-empty.txt")));
}

} // namespace
} // namespace woc
