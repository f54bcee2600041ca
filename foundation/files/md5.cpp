/*
 * Computes MD5 through OpenSSL's EVP interface, for a buffer in one step and for a file piece by
 * piece. Both take a fresh context from NewContext, feed it data and close it with Finish, which
 * yields the 16 bytes. Unreadable files give an ordinary digest, whereas a failure to set up or
 * finish the hash throws.
 */
#include "foundation/files/md5.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace woc {

namespace {

// Lets unique_ptr release the context on every way out, exceptions and early returns included.
struct CtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_MD_CTX, CtxFree>;

CtxPtr NewContext()
{
    CtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    return ctx;
}

// Ends the computation: the context takes no more data afterwards. The length must be exactly 16,
// the size of the array.
TMD5Digest Finish(EVP_MD_CTX* ctx)
{
    TMD5Digest digest{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &len) != 1 || len != digest.size())
        throw std::runtime_error("MD5 failed");
    return digest;
}

} // namespace

TMD5Digest MD5OfBuffer(const QByteArray& data)
{
    CtxPtr ctx = NewContext();
    EVP_DigestUpdate(ctx.get(), data.constData(), static_cast<size_t>(data.size()));
    return Finish(ctx.get());
}

TMD5Digest MD5OfFile(const QString& fileName)
{
    const TMD5Digest none = MD5OfBuffer({});
    if (!QFileInfo(fileName).isFile())
        return none;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return none;
    CtxPtr ctx = NewContext();
    // Read in pieces: the whole file is hashed, also beyond 4 GiB.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // An error midway discards the partial hash, so a half-read file never yields a digest of
        // its first part.
        if (n < 0)
            return none;
        if (n == 0)
            break;
        EVP_DigestUpdate(ctx.get(), chunk.constData(), static_cast<size_t>(n));
    }
    return Finish(ctx.get());
}

QByteArray MD5DigestToHex(const TMD5Digest& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(digest.size())).toHex();
}

} // namespace woc
