/*
 * Recognises the stored form of a data file by its first bytes and undoes it. A stream or byte
 * array is classified first; plain data goes back untouched, other forms pass through the XOR, zip
 * or DES step. XOR and DES fall back to a process-wide default passphrase when the caller gives
 * none; it is read from the installation on demand and guarded, with the other key state, by one
 * mutex. Pictures take a separate path that looks for a marker at the end of the file instead of a
 * head.
 */
#include "foundation/xml/stored_data.h"

#include "foundation/files/install_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"

#include <QFile>

// Single DES is only offered through the deprecated low-level interface in OpenSSL 3 (the EVP
// cipher lives in the legacy provider); the old data files need it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace woc {

namespace {

// Serves both to recognise a plain archive and to restore the bytes a zip head replaced. The
// explicit length is needed because the literal contains zero bytes, at which a length-less
// constructor would stop.
const QByteArray kPlainZipStart("PK\x03\x04\x14\x00\x00\x00", 8);

// A packed data file larger than this is refused rather than unpacked into memory.
constexpr zip_uint64_t kMaxUnpackedSize = 256u * 1024 * 1024;

// Only the start of a picture with a trailing marker is enciphered.
constexpr qsizetype kPictureCipherBytes = 10000;

// Guards the three variables below. It is not recursive: functions ending in "Locked" expect the
// caller to hold it, and code holding it must not call the public passphrase functions, which lock
// it themselves.
std::mutex g_keyLock;
std::optional<QByteArray> g_defaultPassphrase; // unset: read from the installation on next use
QByteArray g_oldPassphrase;
bool g_keyed = false;

// The installation lookup runs with the lock held, so it must not call back into the passphrase
// functions.
QByteArray DefaultPassphraseLocked()
{
    if (g_defaultPassphrase)
        return *g_defaultPassphrase;
    // A key the installation does not hold (yet) is not remembered: Install.cfg may be written
    // or the application may set the key later, and every later read must see it.
    QByteArray fromInstallation = WideToUtf8(GetInstallConfigValue(QStringLiteral("DataFileKey")));
    if (!fromInstallation.isEmpty())
        g_defaultPassphrase = fromInstallation;
    return fromInstallation;
}

void SetDefaultPassphraseLocked(const QByteArray& passphrase)
{
    if (passphrase.isEmpty()) {
        // If no default was set before, it stays unset and is still looked up in the installation.
        LogMessage("The data-file key GlobalXOrKey is empty; the default passphrase is kept.");
        return;
    }
    g_defaultPassphrase = passphrase;
}

// The passphrase to use: the given one, or the default one. Raises when neither exists.
QByteArray EffectivePassphrase(const QByteArray& passphrase)
{
    if (!passphrase.isEmpty())
        return passphrase;
    const QByteArray def = GetDefaultPassphrase();
    if (def.isEmpty())
        throw std::runtime_error("No passphrase for protected data files is configured "
                                 "(DataFileKey in Install.cfg)");
    return def;
}

// Cipher feedback with 8-bit steps: for each data byte the register is enciphered and the first
// byte of the result is XORed with the data. Both directions therefore run DES forwards and differ
// only in which byte is fed back. The length does not change, so no padding is involved.
void DESCfb8(const QByteArray& passphrase, char* buffer, qsizetype count, bool encipher)
{
    if (count <= 0)
        return;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    if (EVP_Digest(passphrase.constData(), static_cast<size_t>(passphrase.size()), digest, &digestLen, EVP_sha1(),
                   nullptr) != 1
        || digestLen < 8)
        throw std::runtime_error("SHA-1 digest failed");

    DES_cblock key;
    std::memcpy(key, digest, sizeof key);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule); // parity bits are ignored by DES

    // The starting register follows from the key alone, so the stored data need not carry one.
    DES_cblock shiftRegister = {0, 0, 0, 0, 0, 0, 0, 0};
    DES_ecb_encrypt(&shiftRegister, &shiftRegister, &schedule, DES_ENCRYPT);

    std::vector<unsigned char> out(static_cast<size_t>(count));
    DES_cblock block;
    for (qsizetype i = 0; i < count; ++i) {
        DES_ecb_encrypt(&shiftRegister, &block, &schedule, DES_ENCRYPT);
        const auto in = static_cast<unsigned char>(buffer[i]);
        const auto o = static_cast<unsigned char>(in ^ block[0]);
        out[static_cast<size_t>(i)] = o;
        // Source and destination overlap, which memcpy does not allow.
        std::memmove(shiftRegister, shiftRegister + 1, 7);
        // The ciphertext byte is fed back in both directions: the output when enciphering, the
        // input when deciphering. A register b0..b7 becomes b1..b7 plus that byte, so both sides
        // step through the same registers.
        shiftRegister[7] = encipher ? o : in;
    }
    std::memcpy(buffer, out.data(), out.size());

    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(digest, sizeof digest);
    OPENSSL_cleanse(shiftRegister, sizeof shiftRegister);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(out.data(), out.size());
}

QByteArray ZipErrorText(zip_error_t* error)
{
    return QByteArray("Zip archive error: ") + zip_error_strerror(error);
}

// The single entry of a zip archive held in memory.
QByteArray UnpackSingleEntry(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with the caller, so `archive` must outlive the zip
    // handle; it does, as the handle is closed within this function.
    zip_source_t* source = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0,
                                                    &error);
    if (!source) {
        const QByteArray text = ZipErrorText(&error);
        zip_error_fini(&error);
        throw std::runtime_error(text.toStdString());
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        // A failed open does not take over the source, so it has to be freed here; after a
        // successful open it belongs to the archive.
        zip_source_free(source);
        const QByteArray text = ZipErrorText(&error);
        zip_error_fini(&error);
        throw std::runtime_error(text.toStdString());
    }
    zip_error_fini(&error);
    // zip_discard frees the archive and its source on every path below.
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{zip};

    if (zip_get_num_entries(zip, 0) != 1)
        throw std::runtime_error("Invalid file format");

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, 0, 0, &st) != 0)
        throw std::runtime_error(ZipErrorText(zip_get_error(zip)).toStdString());
    // Refuses early by the size the archive states. That size may be absent or wrong, so the read
    // loop checks the real amount again.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxUnpackedSize)
        throw std::runtime_error("Packed data file is too large");

    zip_file_t* file = zip_fopen_index(zip, 0, 0);
    if (!file)
        throw std::runtime_error(ZipErrorText(zip_get_error(zip)).toStdString());
    QByteArray result;
    char chunk[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            const QByteArray text = ZipErrorText(zip_file_get_error(file));
            zip_fclose(file);
            throw std::runtime_error(text.toStdString());
        }
        if (n == 0)
            break;
        // Tested before appending, so the result cannot grow past the limit: 4096 full chunks of
        // 65536 bytes reach exactly 268435456 and pass, one more byte is refused.
        if (static_cast<zip_uint64_t>(result.size()) + static_cast<zip_uint64_t>(n) > kMaxUnpackedSize) {
            zip_fclose(file);
            throw std::runtime_error("Packed data file is too large");
        }
        result.append(chunk, static_cast<qsizetype>(n));
    }
    zip_fclose(file);
    return result;
}

enum class Form { Plain, Scrambled, Zipped, DES };

// Scrambled and DES data drop their head and start at payloadStart. Zipped data keeps its length:
// its head is overwritten with zipStart, which must be as long as that head.
struct Classified {
    Form form = Form::Plain;
    qsizetype payloadStart = 0;
    QByteArray zipStart; // bytes the zip head replaced
};

// Steps 2 to 7 of decoding: decides the form from the first bytes. `size` is the whole size;
// `head` holds the first min(size, 8) bytes.
Classified Classify(const QByteArray& head, qint64 size)
{
    Classified c;
    if (size < 4)
        return c;
    // Sizes 4 to 7 raise whatever the bytes are, while 0 to 3 bytes, an empty file included, pass
    // as plain.
    if (size < 8)
        throw EReadError();
    const QByteArray eight = head.left(8);
    if (eight == LongScrambleHead())
        return {Form::Scrambled, 8, {}};
    if (eight == kPlainZipStart)
        return c;
    if (eight == LongZipHead())
        return {Form::Zipped, 8, kPlainZipStart};
    if (eight == DESHead())
        return {Form::DES, 8, {}};
    // The short heads must be tested after the long ones: "QVXr" also begins the long scramble,
    // long zip and DES heads, so an earlier test would take a DES file for a scrambled one.
    const QByteArray four = head.left(4);
    if (four == ShortScrambleHead())
        return {Form::Scrambled, 4, {}};
    if (four == ShortZipHead())
        return {Form::Zipped, 4, kPlainZipStart.left(4)};
    return c;
}

// Decodes the whole stored data (already classified as not plain).
QByteArray DecodeForm(const Classified& c, QByteArray data, const QByteArray& passphrase)
{
    switch (c.form) {
    case Form::Scrambled: {
        QByteArray payload = data.mid(c.payloadStart);
        XorCryptBuffer(EffectivePassphrase(passphrase), payload.data(), payload.size());
        return payload;
    }
    case Form::Zipped:
        // data() detaches the by-value parameter first, so the patch does not reach the caller's
        // bytes. Classify has ensured at least 8 bytes, enough for either head. This form needs no
        // passphrase.
        std::memcpy(data.data(), c.zipStart.constData(), static_cast<size_t>(c.zipStart.size()));
        return UnpackSingleEntry(data);
    case Form::DES: {
        QByteArray payload = data.mid(c.payloadStart);
        DESDecryptBuffer(EffectivePassphrase(passphrase), payload.data(), payload.size());
        return payload;
    }
    case Form::Plain:
        break;
    }
    return data;
}

QByteArray ReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toUtf8().toStdString());
    QByteArray data = file.readAll();
    // readAll cannot report a failure itself; after an error it just returns what it got.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()).toUtf8().toStdString());
    return data;
}

} // namespace

QByteArray ShortScrambleHead() { return QByteArray("QVXr", 4); }
QByteArray LongScrambleHead() { return QByteArray("QVXr\x8C\xA2\xF7\x89", 8); }
QByteArray ShortZipHead() { return QByteArray("QVXz", 4); }
QByteArray LongZipHead() { return QByteArray("QVXr\x3E\xA9\x68\xF4", 8); }
QByteArray DESHead() { return QByteArray("QVXr\x3E\xA9\x68\xF5", 8); }

QByteArray GetDefaultPassphrase()
{
    std::lock_guard guard(g_keyLock);
    return DefaultPassphraseLocked();
}

void SetDefaultPassphrase(const QByteArray& passphrase)
{
    std::lock_guard guard(g_keyLock);
    SetDefaultPassphraseLocked(passphrase);
}

QByteArray GetOldPassphrase()
{
    std::lock_guard guard(g_keyLock);
    return g_oldPassphrase;
}

void SetOldPassphrase(const QByteArray& passphrase)
{
    std::lock_guard guard(g_keyLock);
    g_oldPassphrase = passphrase;
}

void ClearPassphrases()
{
    std::lock_guard guard(g_keyLock);
    g_defaultPassphrase.reset();
    g_oldPassphrase.clear();
    g_keyed = false;
}

TDataFileCipherKeys DataFileCipherKeys()
{
    std::lock_guard guard(g_keyLock);
    // One lock covers the three values, so they belong together; separate getter calls could
    // straddle a key change.
    return {DefaultPassphraseLocked(), g_oldPassphrase, g_keyed};
}

void SetDataFileCipherKeys(const QByteArray& current, const QByteArray& previous)
{
    std::lock_guard guard(g_keyLock);
    SetDefaultPassphraseLocked(current);
    g_oldPassphrase = previous;
    // Set even when `current` was empty and the default was kept.
    g_keyed = true;
}

QIODevice* DecodeStoredData(QIODevice* stream, const QByteArray& passphrase, std::unique_ptr<QBuffer>& decoded)
{
    // Destroys the earlier result at once, so `stream` must not be the buffer that `decoded` still
    // holds.
    decoded.reset();
    if (!stream)
        return nullptr;
    if (!stream->seek(0))
        throw EReadError();
    const qint64 size = stream->size();
    const QByteArray head = stream->peek(8);
    if (size >= 8 && head.size() < 8)
        throw EReadError();
    const Classified c = Classify(head, size);
    if (c.form == Form::Plain) {
        stream->seek(0);
        return stream;
    }
    // peek left the position at 0, so this reads the head as well, as DecodeForm expects.
    QByteArray data = stream->readAll();
    if (data.size() != size)
        throw EReadError();
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(DecodeForm(c, std::move(data), passphrase));
    buffer->open(QIODevice::ReadOnly);
    decoded = std::move(buffer);
    return decoded.get();
}

QByteArray DecodeStoredBytes(const QByteArray& data, const QByteArray& passphrase)
{
    const Classified c = Classify(data.left(8), data.size());
    if (c.form == Form::Plain)
        return data;
    return DecodeForm(c, data, passphrase);
}

void XorCryptBuffer(const QByteArray& key, char* buffer, qsizetype count)
{
    if (count <= 0)
        return;
    // An empty key would make the index below a division by zero.
    if (key.isEmpty())
        throw std::invalid_argument("The scramble key is empty");
    const qsizetype keyLen = key.size();
    const char* k = key.constData();
    for (qsizetype i = 0; i < count; ++i)
        buffer[i] = static_cast<char>(buffer[i] ^ k[i % keyLen]);
}

QByteArray XorCryptString(const QByteArray& key, const QByteArray& text)
{
    QByteArray result = text;
    XorCryptBuffer(key, result.data(), result.size());
    return result;
}

void DESEncryptBuffer(const QByteArray& passphrase, char* buffer, qsizetype count)
{
    DESCfb8(passphrase, buffer, count, true);
}

void DESDecryptBuffer(const QByteArray& passphrase, char* buffer, qsizetype count)
{
    DESCfb8(passphrase, buffer, count, false);
}

QByteArray DESEncryptString(const QByteArray& passphrase, const QByteArray& text)
{
    QByteArray result = text;
    DESEncryptBuffer(passphrase, result.data(), result.size());
    return result;
}

QByteArray DESDecryptString(const QByteArray& passphrase, const QByteArray& text)
{
    QByteArray result = text;
    DESDecryptBuffer(passphrase, result.data(), result.size());
    return result;
}

std::unique_ptr<QBuffer> OpenDecryptedFile(const QString& fileName, const QByteArray& passphrase)
{
    if (!QFile::exists(fileName))
        return nullptr;
    QByteArray data = ReadWholeFile(fileName);
    if (data.size() < 8)
        throw EReadError();
    if (data.right(8) == DESHead()) {
        // The marker is left out of the count. A file of 50008 bytes has 50000 of content, of
        // which the first 10000 are deciphered and the other 40000 kept as they are; a file of 108
        // bytes has its 100 deciphered in full. Without the marker no passphrase is needed.
        const qsizetype n = std::min(data.size() - 8, kPictureCipherBytes);
        DESDecryptBuffer(EffectivePassphrase(passphrase), data.data(), n);
        data.chop(8);
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

std::unique_ptr<QIODevice> OpenDecryptedFileAsStream(const QString& fileName, const QByteArray& passphrase)
{
    return OpenDecryptedFile(fileName, passphrase);
}

} // namespace woc
