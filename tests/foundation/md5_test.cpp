/*
 * Checks MD5 digests and their lower-case hex form against fixed strings, first for buffers in
 * memory and then for files written to a temporary directory. The large file needs no fixed
 * string, because it is compared with the digest of the buffer it was written from.
 */
#include "foundation/files/md5.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

const QByteArray kEmpty = "d41d8cd98f00b204e9800998ecf8427e";

TEST(MD5Test, KnownDigests)
{
    EXPECT_EQ(MD5DigestToHex(MD5OfBuffer("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5DigestToHex(MD5OfBuffer({})), kEmpty);
    TMD5Digest digest{};
    digest[0] = 0x01;
    digest[15] = 0xAB;
    EXPECT_EQ(MD5DigestToHex(digest), "010000000000000000000000000000ab");
}

TEST(MD5Test, Files)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("fox.txt"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("The quick brown fox jumps over the lazy dog");
    file.close();
    EXPECT_EQ(MD5DigestToHex(MD5OfFile(name)), "9e107d9d372bb6826bd81d3542a419d6");

    // More than one read piece.
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    // At 3145745 bytes the length is odd, so reading in pieces of a power of two ends with a short
    // one. The scattered bytes keep the pieces from being alike.
    QByteArray data(3 * 1024 * 1024 + 17, 'x');
    for (qsizetype i = 0; i < data.size(); i += 4099)
        data[i] = static_cast<char>(i & 0xFF);
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    bigFile.write(data);
    bigFile.close();
    EXPECT_EQ(MD5OfFile(big), MD5OfBuffer(data));

    const QString empty = dir.filePath(QStringLiteral("empty"));
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    EXPECT_EQ(MD5DigestToHex(MD5OfFile(empty)), kEmpty);
    // A missing file and a directory both give the digest of zero bytes, so the digest alone does
    // not tell them from an empty file.
    EXPECT_EQ(MD5DigestToHex(MD5OfFile(dir.filePath(QStringLiteral("missing")))), kEmpty);
    EXPECT_EQ(MD5DigestToHex(MD5OfFile(dir.path())), kEmpty);
}

} // namespace
} // namespace woc
