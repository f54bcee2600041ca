#pragma once
// Protected stored forms of data files and their ciphers.
//
// A data file may be stored plain, scrambled with a repeating-key XOR, zip-packed behind a head,
// or enciphered with DES in 8-bit cipher feedback mode keyed by the SHA-1 digest of a
// passphrase. DecodeStoredData tells the forms apart by their heads and undoes them, so readers
// need not know the form in advance. These forms keep a text editor out; they are obfuscation,
// not protection, and nothing may treat the files as confidential.

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

class QIODevice;

namespace woc {

// The stream's read error: a stream ended before the bytes that had to be read.
class EReadError : public std::runtime_error {
public:
    EReadError() : std::runtime_error("Stream read error") {}
};

// Heads of the stored forms.
QByteArray ShortScrambleHead(); // "QVXr"
QByteArray LongScrambleHead();  // "QVXr" 8C A2 F7 89
QByteArray ShortZipHead();      // "QVXz"
QByteArray LongZipHead();       // "QVXr" 3E A9 68 F4
QByteArray DESHead();           // "QVXr" 3E A9 68 F5; also the trailing marker of pictures

// Passphrases (process-wide). The default passphrase is used whenever a caller passes an empty
// one. Its initial value is the installation's "DataFileKey" (Install.cfg beside the program);
// the application replaces it with the setting GlobalXOrKey. The old passphrase (setting OldKey)
// is what ReadXMLDocument retries with.
QByteArray GetDefaultPassphrase();
// An empty passphrase keeps the current one (logged): an empty key could decode nothing.
void SetDefaultPassphrase(const QByteArray& passphrase);
QByteArray GetOldPassphrase();
void SetOldPassphrase(const QByteArray& passphrase);
// Forgets both; the default passphrase is read from the installation again on next use.
void ClearPassphrases();

// The keys of the data-file cipher as the application hands them over: current (GlobalXOrKey),
// previous (OldKey), and whether the application has set them.
struct TDataFileCipherKeys {
    QByteArray Current;
    QByteArray Previous;
    bool Keyed = false;
};
TDataFileCipherKeys DataFileCipherKeys();
// Sets the default passphrase (an empty current key keeps the default, logged) and the old
// passphrase, and marks the cipher as keyed.
void SetDataFileCipherKeys(const QByteArray& current, const QByteArray& previous);

// Undoes the stored form of `stream` (random access, opened for reading). Returns `stream`
// itself, positioned at 0, when it is plain (a plain zip archive included); otherwise a new
// memory stream with the plain bytes, positioned at 0, which `decoded` then owns.
// An empty passphrase means the default one. Raises EReadError for a stream of 4 to 7 bytes,
// std::runtime_error "Invalid file format" for a packed archive without exactly one entry, and
// std::runtime_error for archive errors or when no passphrase is configured.
QIODevice* DecodeStoredData(QIODevice* stream, const QByteArray& passphrase, std::unique_ptr<QBuffer>& decoded);
// The same on bytes in memory.
QByteArray DecodeStoredBytes(const QByteArray& data, const QByteArray& passphrase);

// byte[i] ^= key[i mod key length], in place; its own inverse. An empty key with a non-empty
// buffer raises std::invalid_argument.
void XorCryptBuffer(const QByteArray& key, char* buffer, qsizetype count);
// A scrambled copy; an empty text gives an empty text.
QByteArray XorCryptString(const QByteArray& key, const QByteArray& text);

// DES-CFB-8 under the passphrase as it is given: key = the first 8 bytes of SHA-1(passphrase),
// initial register = DES of eight zero bytes. Every call starts afresh, so a buffer must be
// processed in one call.
void DESEncryptBuffer(const QByteArray& passphrase, char* buffer, qsizetype count);
void DESDecryptBuffer(const QByteArray& passphrase, char* buffer, qsizetype count);
// Copies; an empty text gives an empty text.
QByteArray DESEncryptString(const QByteArray& passphrase, const QByteArray& text);
QByteArray DESDecryptString(const QByteArray& passphrase, const QByteArray& text);

// A picture of the installation that may end with the DES head as a trailing marker: then its
// first min(size - 8, 10000) bytes are deciphered and the marker removed. Returns none when the
// file does not exist; the stream is open for reading at 0. An empty passphrase means the
// default one. A file shorter than 8 bytes raises EReadError; an unreadable one
// std::runtime_error.
std::unique_ptr<QBuffer> OpenDecryptedFile(const QString& fileName, const QByteArray& passphrase);
// The same content for image loaders that take a plain device; the device owns its bytes.
std::unique_ptr<QIODevice> OpenDecryptedFileAsStream(const QString& fileName, const QByteArray& passphrase);

} // namespace woc
