/*
 * Builds small binary patches byte by byte and applies them to a 20-byte source with
 * ApplyBinaryDiff. Free helper functions make the header, digests and copy and add commands, which
 * the tests join with +. The fixture keeps source, patch and result in a temporary directory, and
 * its Apply turns an EBinaryDiffError into text, so the tables can compare success and failure in
 * the same way.
 */
#include "foundation/files/bdiff_patch.h"
#include "foundation/files/md5.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

// Offsets in the copy commands count into these 20 bytes: offset 10 is A, and 6 bytes from offset
// 14 end exactly at the last one.
const QByteArray kSource = "0123456789ABCDEFGHIJ";

// Highest byte first, whatever the machine's own order: 64 becomes 00 00 00 40.
QByteArray Number(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

// Ten bytes: the five-letter magic, the version letter and the buffer size.
QByteArray Header(quint32 bufferSize = 64, char version = 'a')
{
    return QByteArray("BDIFF") + version + Number(bufferSize);
}

QByteArray Raw(const TMD5Digest& d)
{
    return QByteArray(reinterpret_cast<const char*>(d.data()), 16);
}

// The command byte 0x40 announces the source's MD5 and 0x41 the result's, followed by 16 raw
// bytes, not hex text.
QByteArray SourceDigest() { return QByteArray(1, char(0x40)) + Raw(MD5OfBuffer(kSource)); }
QByteArray ResultDigest(const QByteArray& result) { return QByteArray(1, char(0x41)) + Raw(MD5OfBuffer(result)); }
// Copies n + 5 bytes, so n = 3 copies 8. n must lie between 1 and 63: 0 starts the long form and
// 0x40 a digest.
QByteArray CopyShort(int n, quint32 offset) { return QByteArray(1, char(n)) + Number(offset); }
QByteArray CopyLong(quint32 offset, quint32 length) { return QByteArray(1, '\0') + Number(offset) + Number(length); }
// The low bits hold the size minus 5, so 6 bytes give 0x81. Five bytes would give 0x80, the long
// form's command, so shorter blocks need AddLong.
QByteArray AddShort(const QByteArray& bytes) { return QByteArray(1, char(0x80 | (bytes.size() - 5))) + bytes; }
QByteArray AddLong(const QByteArray& bytes) { return QByteArray(1, char(0x80)) + Number(quint32(bytes.size())) + bytes; }

class BinaryDiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Write(Source(), kSource);
    }
    QString Source() const { return m_dir.filePath(QStringLiteral("source.bin")); }
    QString Patch() const { return m_dir.filePath(QStringLiteral("patch.bdiff")); }
    QString Result() const { return m_dir.filePath(QStringLiteral("result.tmp")); }
    // A failed ASSERT leaves only this function, and the macro needs a void return type.
    static void Write(const QString& name, const QByteArray& data)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray ResultBytes() const
    {
        QFile f(Result());
        // The marker keeps a result file that cannot be opened apart from an empty result.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Empty when the patch applies, else the error text.
    std::string Apply(const QByteArray& patch)
    {
        Write(Patch(), patch);
        try {
            ApplyBinaryDiff(Source(), Patch(), Result());
            return {};
        } catch (const EBinaryDiffError& e) {
            return e.what();
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(BinaryDiffTest, PatchesThatApply)
{
    struct Case {
        const char* name;
        QByteArray commands;
        QByteArray result;
    };
    const Case cases[] = {
        {"copy n=3 copies 8 bytes", SourceDigest() + CopyShort(3, 2), "23456789"},
        {"copy with explicit length", CopyLong(10, 4), "ABCD"},
        {"add short and long", AddShort("abcdef") + AddLong("xy"), "abcdefxy"},
        {"mixed, digests anywhere", CopyShort(1, 0) + SourceDigest() + AddLong("--") + CopyLong(14, 6),
         "012345--EFGHIJ"},
        {"empty result", QByteArray(), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The digest is made from the expected bytes and closes the patch. The source digest is
        // optional, as the cases without one show.
        EXPECT_EQ(Apply(Header() + c.commands + ResultDigest(c.result)), "");
        EXPECT_EQ(ResultBytes(), c.result);
    }
}

TEST_F(BinaryDiffTest, PatchesThatFail)
{
    const QByteArray wrongSource = QByteArray(1, char(0x40)) + Raw(MD5OfBuffer("another file"));
    struct Case {
        const char* name;
        QByteArray patch;
        std::string error;
    };
    // Offset 15 plus 8 bytes ends at 23, past the 20-byte source. 0xFFFFFFF0 + 0x20 wraps to 16 in
    // 32 bits, which would look as if it fitted, so the bounds check must not wrap. A copy of 8
    // bytes exceeds a buffer size of 4. The last case passes the length 7 because its text
    // contains a zero byte.
    const Case cases[] = {
        {"magic", "XDIFFa" + Number(64) + ResultDigest({}), "Not a bdiff file"},
        {"short file", "BDI", "Not a bdiff file"},
        {"version b", Header(64, 'b') + ResultDigest({}), "Diff file b version is not supported."},
        {"no result digest", Header() + CopyShort(3, 2), "File corrupted!"},
        {"wrong result digest", Header() + CopyShort(3, 2) + ResultDigest("2345678X"), "File corrupted!"},
        {"wrong source", Header() + wrongSource + AddShort("abcdef") + ResultDigest("abcdef"), "Wrong source file"},
        {"copy outside the source", Header() + CopyShort(3, 15) + ResultDigest({}),
         "Error in diff file: a copy reaches outside the source file"},
        {"copy offset far outside", Header() + CopyLong(0xFFFFFFF0u, 0x20) + ResultDigest({}),
         "Error in diff file: a copy reaches outside the source file"},
        {"block beyond the buffer size", Header(4) + CopyShort(3, 0) + ResultDigest({}),
         "Error in diff file: a block is longer than the buffer size"},
        {"add beyond the patch end", Header() + QByteArray(1, char(0x80)) + Number(50) + "abc",
         "Error in diff file: the patch ends inside a command"},
        {"buffer size too large", Header(0xFFFFFFFFu), "Error in diff file: the buffer size is too large"},
        {"digest n=2", Header() + QByteArray(1, char(0x42)) + QByteArray(16, '\0'), "Error in diff file"},
        {"command 11", Header() + QByteArray(1, char(0xC0)), "Error in diff file"},
        {"truncated command", Header() + QByteArray(1, '\x03') + "\x00\x00", "Error in diff file: the patch ends inside a command"},
        {"missing header size", QByteArray("BDIFFa\x00", 7), "Error in diff file: the patch ends inside a command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Apply(c.patch), c.error);
    }
}

TEST_F(BinaryDiffTest, WrongSourceStopsBeforeTheRestIsApplied)
{
    const QByteArray wrongSource = QByteArray(1, char(0x40)) + Raw(MD5OfBuffer("another file"));
    EXPECT_EQ(Apply(Header() + AddShort("before") + wrongSource + AddShort("after!") + ResultDigest("beforeafter!")),
              "Wrong source file");
    // Commands take effect in order, so the block ahead of the failing digest is already in the
    // result file and remains there after the error.
    EXPECT_EQ(ResultBytes(), "before");
}

TEST_F(BinaryDiffTest, MissingSourceFails)
{
    // The patch itself is valid for an empty result, which leaves the missing source as the reason
    // to throw.
    Write(Patch(), Header() + ResultDigest({}));
    EXPECT_THROW(ApplyBinaryDiff(m_dir.filePath(QStringLiteral("none")), Patch(), Result()), EBinaryDiffError);
}

} // namespace
} // namespace woc
