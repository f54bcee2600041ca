#pragma once
// MD5 digests (RFC 1321) of files, for the checks of the online update and the patch applier.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace woc {

using TMD5Digest = std::array<uint8_t, 16>;

// The digest of the whole file, whatever its size. A file that cannot be opened or read (a
// missing file, a folder) gives the digest of no data, d41d8cd98f00b204e9800998ecf8427e, like an
// empty file.
TMD5Digest MD5OfFile(const QString& fileName);
TMD5Digest MD5OfBuffer(const QByteArray& data);
// 32 lower-case hexadecimal digits, two per byte in byte order.
QByteArray MD5DigestToHex(const TMD5Digest& digest);

} // namespace woc
