/*
 * Rebuilds a file by running the patch's commands one after another, appending each copied or
 * literal block to the result. PatchReader supplies the command bytes and treats a short read as
 * an error, while Write keeps the running total under the size cap. Digest commands are handled in
 * the same loop: the source's is compared on the spot, the result's is kept until the finished
 * file can be hashed. Failures leave as EBinaryDiffError exceptions, and the local QFile objects
 * close on the way out.
 */
#include "foundation/files/bdiff_patch.h"

#include "foundation/files/md5.h"

#include <QFile>

#include <algorithm>
#include <optional>

namespace woc {

namespace {

// The header's buffer size is the largest block a command may carry.
constexpr quint32 kMaxBufferSize = 256u * 1024 * 1024;
// No installed file comes near this; a patch that grows the result beyond it is refused.
constexpr qint64 kMaxResultSize = qint64(2) * 1024 * 1024 * 1024;
// Blocks move in pieces of at most 1 MiB, so the length a command states does not decide how much
// memory is allocated at once.
constexpr qint64 kChunk = 1 << 20;

[[noreturn]] void Fail(const std::string& message)
{
    throw EBinaryDiffError(message);
}

[[noreturn]] void DiffError(const char* what = nullptr)
{
    Fail(what ? std::string("Error in diff file: ") + what : std::string("Error in diff file"));
}

void OpenFile(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode))
        Fail(QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()).toStdString());
}

class PatchReader {
public:
    explicit PatchReader(QFile& file) : m_file(file) {}

    bool AtEnd() { return m_file.atEnd(); }
    QByteArray Bytes(qint64 count)
    {
        // A read near the end may return fewer bytes than asked. Rejecting that here lets Byte and
        // Number index their data without checks of their own.
        const QByteArray data = m_file.read(count);
        if (data.size() != count)
            DiffError("the patch ends inside a command");
        return data;
    }
    quint8 Byte() { return static_cast<quint8>(Bytes(1).at(0)); }
    quint32 Number()
    {
        // Each byte goes through quint8 first, since a plain char may be signed and a value from
        // 0x80 up would spread its sign over the higher bits. The bytes 00 00 01 02 give 258.
        const QByteArray b = Bytes(4);
        return (quint32(quint8(b[0])) << 24) | (quint32(quint8(b[1])) << 16) | (quint32(quint8(b[2])) << 8)
            | quint32(quint8(b[3]));
    }

private:
    QFile& m_file;
};

void Write(QFile& result, const char* data, qint64 count, qint64& written)
{
    // Tested before writing, so the block that would cross the cap is not written at all.
    if (written + count > kMaxResultSize)
        DiffError("the result grows too large");
    if (result.write(data, count) != count)
        Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(result.fileName(), result.errorString()).toStdString());
    written += count;
}

} // namespace

void ApplyBinaryDiff(const QString& sourceFile, const QString& patchFile, const QString& resultFile)
{
    // Hashed before any command runs, and kept as hex text because digest commands are turned into
    // hex for the comparison.
    const QByteArray sourceDigest = MD5DigestToHex(MD5OfFile(sourceFile));
    // Stays empty until a digest command with n = 1 arrives, which lets the end tell a missing
    // digest from a present one.
    std::optional<QByteArray> resultDigest;
    {
        QFile source(sourceFile);
        QFile patch(patchFile);
        QFile result(resultFile);
        OpenFile(source, QIODevice::ReadOnly);
        OpenFile(patch, QIODevice::ReadOnly);
        // Opened last, so a source or patch that cannot be opened leaves an existing result file
        // untouched. Truncation empties the file at once, so the result path must differ from the
        // source path.
        OpenFile(result, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        const qint64 sourceSize = source.size();
        PatchReader reader(patch);

        // A file shorter than five bytes gives a shorter array and fails here too.
        if (patch.read(5) != "BDIFF")
            Fail("Not a bdiff file");
        const QByteArray version = patch.read(1);
        if (version.size() != 1)
            DiffError("the header is incomplete");
        if (version != "a")
            Fail("Diff file " + version.toStdString() + " version is not supported.");
        const quint32 bufferSize = reader.Number();
        if (bufferSize > kMaxBufferSize)
            DiffError("the buffer size is too large");

        QByteArray chunk;
        qint64 written = 0;
        while (!reader.AtEnd()) {
            const quint8 command = reader.Byte();
            const quint8 n = command & 0x3F;
            switch (command >> 6) {
            case 0: { // copy from the source
                const quint32 offset = reader.Number();
                // Short lengths fit in the command byte: n = 1 to 63 means 6 to 68 bytes. For a
                // copy, command 0x05 has n = 5 and so length 10; 0x00 reads the length from the
                // next four bytes.
                const quint32 length = n ? quint32(n) + 5 : reader.Number();
                if (length > bufferSize)
                    DiffError("a block is longer than the buffer size");
                // Summed in 64 bits, because offset 0xFFFFFFFF plus length 1 would wrap to 0 in 32
                // bits and pass the test.
                if (qint64(offset) + qint64(length) > sourceSize)
                    DiffError("a copy reaches outside the source file");
                if (!source.seek(offset))
                    DiffError("a copy reaches outside the source file");
                for (qint64 left = length; left > 0;) {
                    const qint64 part = std::min(left, kChunk);
                    chunk = source.read(part);
                    if (chunk.size() != part)
                        Fail(QStringLiteral("Cannot read file \"%1\". %2")
                                 .arg(sourceFile, source.errorString())
                                 .toStdString());
                    Write(result, chunk.constData(), part, written);
                    left -= part;
                }
                break;
            }
            case 2: { // add literal bytes
                const quint32 length = n ? quint32(n) + 5 : reader.Number();
                if (length > bufferSize)
                    DiffError("a block is longer than the buffer size");
                // A length of zero skips the loop and adds nothing.
                for (qint64 left = length; left > 0;) {
                    const qint64 part = std::min(left, kChunk);
                    chunk = reader.Bytes(part);
                    Write(result, chunk.constData(), part, written);
                    left -= part;
                }
                break;
            }
            case 1: { // digest
                const QByteArray digest = reader.Bytes(16).toHex();
                if (n == 0) {
                    if (digest != sourceDigest)
                        Fail("Wrong source file");
                } else if (n == 1) {
                    resultDigest = digest;
                } else {
                    DiffError();
                }
                break;
            }
            default:
                DiffError();
            }
        }
        if (!result.flush())
            Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(resultFile, result.errorString()).toStdString());
        // Closed before the final check, which opens the finished file again by its name.
        result.close();
    }
    // A patch that carried no result digest fails like a mismatch, and the file is then not
    // hashed.
    if (!resultDigest || MD5DigestToHex(MD5OfFile(resultFile)) != *resultDigest)
        Fail("File corrupted!");
}

} // namespace woc
