/*
 * Builds the archive in two buffers that grow together: the entries themselves, and the central
 * directory that is appended after the last of them and points back at each entry's offset.
 */
#pragma once
// A zip archive with stored (uncompressed) entries for the tests of the packed data-file forms,
// written the way the lab's packer writes it (version 20, no flags), so that the 8 bytes the long
// zip head replaces are 50 4B 03 04 14 00 00 00.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <utility>

namespace woc::test {

// Bitwise CRC-32 in the reflected form zip uses. The mask 0u - (crc & 1u) is all ones when the low
// bit is set and zero otherwise, which replaces a branch. Empty data gives 0.
inline uint32_t Crc32(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data) {
        // Without the cast a negative char would be sign-extended and disturb the upper 24 bits.
        crc ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void Put16(QByteArray& out, uint32_t v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

// Low half first, so 0x04034b50 becomes the bytes 50 4B 03 04.
inline void Put32(QByteArray& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline QByteArray MakeStoredZip(const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const auto& [name, data] : entries) {
        // Taken before the entry is written, as the directory needs the position of its header. A
        // header is 30 bytes, so after an entry with a one-byte name and one byte of data the next
        // offset is 32.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(data);
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        // Both size fields are equal because the data is not compressed.
        Put32(out, uint32_t(data.size()));
        Put32(out, uint32_t(data.size()));
        Put16(out, uint32_t(name.size()));
        Put16(out, 0);
        out += name + data;

        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, uint32_t(data.size()));
        Put32(central, uint32_t(data.size()));
        Put16(central, uint32_t(name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central += name;
    }
    // Has to be read before the directory is appended, or it would point at its end.
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

} // namespace woc::test
