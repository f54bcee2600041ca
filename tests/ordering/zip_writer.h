/*
 * Builds a whole archive in memory and saves it with one write. Each entry goes into two buffers:
 * its header, name and data into the first, and a directory record with the offset of that header
 * into the second. The directory and the closing record are put behind the data at the end. Names
 * are used exactly as given.
 */
#pragma once
// Writes small stored (uncompressed) zip archives for the update tests, with any entry name
// and, when asked, an entry stored as a symbolic link or one whose directory declares a plain
// size other than its data's.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace woc::test {

struct TZipEntry {
    QByteArray Name;
    QByteArray Data;
    bool Link = false; // Data is the link's target
    int64_t DeclaredSize = -1; // the plain size the headers give; -1: the data's
};

// The CRC-32 of the zip format, computed bit by bit without a table. Empty data gives 0.
inline uint32_t ZipCrc32(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray MakeZip(const std::vector<TZipEntry>& entries)
{
    // Zip fields are little-endian, so the low byte goes first: 0x0102 is written as 02 01.
    auto put16 = [](QByteArray& out, uint32_t v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](QByteArray& out, uint32_t v) { put16(out, v & 0xFFFF); put16(out, v >> 16); };
    QByteArray local;
    QByteArray central;
    for (const TZipEntry& entry : entries) {
        // Taken before anything of this entry is appended, so it points at the entry's own header.
        const uint32_t offset = uint32_t(local.size());
        const uint32_t crc = ZipCrc32(entry.Data);
        // Only the plain size can differ from the data; the stored size stays true, so the next
        // entry is still found.
        const uint32_t declared = uint32_t(entry.DeclaredSize >= 0 ? entry.DeclaredSize : entry.Data.size());
        put32(local, 0x04034b50); put16(local, 20); put16(local, 0); put16(local, 0);
        put16(local, 0); put16(local, 0x21);
        put32(local, crc); put32(local, uint32_t(entry.Data.size())); put32(local, declared);
        put16(local, uint32_t(entry.Name.size())); put16(local, 0);
        local += entry.Name;
        local += entry.Data;
        // A name ending in a slash makes a folder entry.
        const bool folder = entry.Name.endsWith('/');
        const uint32_t mode = entry.Link ? 0120777u : folder ? 040755u : 0100644u;
        // The 3 in the high byte marks the entry as made on Unix, so the mode in the upper half of
        // the attributes counts. That is what makes a link a link.
        put32(central, 0x02014b50); put16(central, (3u << 8) | 20u); put16(central, 20); put16(central, 0);
        put16(central, 0); put16(central, 0); put16(central, 0x21);
        put32(central, crc); put32(central, uint32_t(entry.Data.size())); put32(central, declared);
        put16(central, uint32_t(entry.Name.size())); put16(central, 0); put16(central, 0); put16(central, 0);
        put16(central, 0); put32(central, (mode << 16) | (folder ? 0x10u : 0u)); put32(central, offset);
        central += entry.Name;
    }
    QByteArray out = local + central;
    put32(out, 0x06054b50); put16(out, 0); put16(out, 0);
    put16(out, uint32_t(entries.size())); put16(out, uint32_t(entries.size()));
    put32(out, uint32_t(central.size())); put32(out, uint32_t(local.size())); put16(out, 0);
    return out;
}

inline bool WriteZip(const QString& path, const std::vector<TZipEntry>& entries)
{
    QFile file(path);
    const QByteArray data = MakeZip(entries);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace woc::test
