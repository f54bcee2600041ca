/*
 * Reads zip archives through libzip. Opening an archive builds two indexes from entry name to
 * entry number, one exact and one case-folded, and lookups by name go through them. Extraction by
 * name or by number ends in the same chunked read loop, which checks sizes and hands the bytes to
 * a callback that fills memory or a device. The numbers given out by the listing are the ones that
 * extraction by number takes.
 */
#include "foundation/resources/resource_archive.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

#include <zip.h>

namespace woc {

namespace {

// Resources are skins and data files; anything larger is damaged or hostile.
constexpr int64_t kMaxEntrySize = int64_t(1) << 30;

// Gives stored names the form of the index keys, so "\Buttons\ok.png" becomes "Buttons/ok.png".
QString NormalisedEntryName(const char* name)
{
    QString text = QString::fromUtf8(name);
    text.replace(u'\\', u'/');
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    return text;
}

} // namespace

std::unique_ptr<TResourceArchive> TResourceArchive::Open(const QString& fileName, const QByteArray& password)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text has to be copied before zip_error_fini, which may free the string it came from.
        const QString message =
            QStringLiteral("Cannot open the archive %1: %2").arg(fileName, QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        throw EResourceArchiveError(message.toStdString());
    }
    std::unique_ptr<TResourceArchive> archive(new TResourceArchive());
    archive->m_fileName = fileName;
    archive->m_password = password;
    // From here the destructor closes the handle, also when building the indexes throws.
    archive->m_zip = zip;
    // Names can be listed without the password, so a wrong one shows up when an entry is read, not
    // here.
    if (!password.isEmpty())
        zip_set_default_password(zip, password.constData());
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const QString name = NormalisedEntryName(raw);
        if (name.isEmpty() || name.endsWith(u'/'))
            continue; // folders
        // The first entry of a name wins.
        if (!archive->m_exact.contains(name))
            archive->m_exact.insert(name, i);
        // With "A.png" stored before "a.png", both are found exactly, while "A.PNG" falls back to
        // the first of them.
        const QString folded = name.toCaseFolded();
        if (!archive->m_folded.contains(folded))
            archive->m_folded.insert(folded, i);
    }
    return archive;
}

TResourceArchive::~TResourceArchive()
{
    // Closes the handle without writing anything back.
    if (m_zip)
        zip_discard(m_zip);
}

// The exact spelling wins over the case-folded one. The name must already use '/' and have no
// leading slash, since it is not normalised here; -1 means not found.
int64_t TResourceArchive::Find(const QString& name) const
{
    const auto exact = m_exact.constFind(name);
    if (exact != m_exact.constEnd())
        return *exact;
    const auto folded = m_folded.constFind(name.toCaseFolded());
    return folded != m_folded.constEnd() ? *folded : -1;
}

bool TResourceArchive::Contains(const QString& name) const
{
    return Find(name) >= 0;
}

QByteArray TResourceArchive::Extract(const QString& name) const
{
    const int64_t index = Find(name);
    // Throwing keeps a missing entry distinct from an empty one, which gives an empty array.
    if (index < 0)
        throw EResourceArchiveError(QStringLiteral("Entry %1 not found in %2").arg(name, m_fileName).toStdString());
    return ExtractAt(index);
}

// Unlike the indexes, the listing keeps folders, repeated names and leading slashes.
std::vector<TArchiveEntry> TResourceArchive::Entries() const
{
    std::vector<TArchiveEntry> entries;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        TArchiveEntry entry;
        entry.Name = QString::fromUtf8(raw);
        entry.Name.replace(u'\\', u'/');
        entry.Index = i;
        entry.Folder = entry.Name.endsWith(u'/');
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0)
            entry.Size = int64_t(std::min<zip_uint64_t>(stat.size, zip_uint64_t(std::numeric_limits<int64_t>::max())));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // For Unix entries the upper 16 bits hold the file mode: 0xA1FF0000 gives 0xA1FF, and its
        // type bits 0xA000 mark a symbolic link.
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX)
            entry.Link = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.push_back(entry);
    }
    return entries;
}

// The sink receives pieces of at most 64 KiB in order and stops the read by returning false.
// Pieces delivered before an exception stay delivered, so the caller must discard partial output.
void TResourceArchive::ReadEntry(int64_t index, int64_t limit,
                                 const std::function<bool(const char*, int64_t)>& sink) const
{
    const char* raw = zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    const QString name = raw ? QString::fromUtf8(raw) : QString::number(index);
    auto failure = [&](const QString& reason) {
        return QStringLiteral("Cannot read %1 from %2: %3").arg(name, m_fileName, reason).toStdString();
    };
    // The directory's size; the data is checked against it as it comes, since the check libzip
    // makes comes only after the last byte.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
        throw EResourceArchiveError(failure(QString::fromUtf8(zip_strerror(m_zip))));
    // Without a recorded size the limit serves as the bound.
    const int64_t declared = (stat.valid & ZIP_STAT_SIZE) != 0
        ? int64_t(std::min<zip_uint64_t>(stat.size, zip_uint64_t(std::numeric_limits<int64_t>::max())))
        : limit;
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw EResourceArchiveError(failure(QString::fromUtf8(zip_strerror(m_zip))));
    char buffer[64 * 1024];
    int64_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read == 0)
            break;
        if (read < 0) {
            // The text belongs to the open entry, so it is copied before closing.
            const QString reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw EResourceArchiveError(failure(reason));
        }
        total += read;
        // Checked before the sink sees the piece: with 100000 bytes declared, a second full piece
        // makes 131072 and is not passed on.
        if (total > declared) {
            zip_fclose(file);
            throw EArchiveEntrySizeError(
                failure(QStringLiteral("the data runs past the declared %1 bytes").arg(declared)));
        }
        // Reached when the declared size itself exceeds the limit.
        if (total > limit) {
            zip_fclose(file);
            throw EResourceArchiveError(failure(QStringLiteral("entry too large")));
        }
        if (!sink(buffer, read)) {
            zip_fclose(file);
            throw EResourceArchiveError(failure(QStringLiteral("the data could not be written")));
        }
    }
    zip_fclose(file);
}

QByteArray TResourceArchive::ExtractAt(int64_t index) const
{
    QByteArray data;
    // The whole entry is held in memory, hence the cap.
    ReadEntry(index, kMaxEntrySize, [&data](const char* bytes, int64_t count) {
        data.append(bytes, qsizetype(count));
        return true;
    });
    return data;
}

void TResourceArchive::ExtractAtTo(int64_t index, QIODevice& target) const
{
    // No fixed cap applies here, so the declared size is the bound; a short write counts as
    // failure.
    ReadEntry(index, std::numeric_limits<int64_t>::max(),
              [&target](const char* bytes, int64_t count) { return target.write(bytes, count) == count; });
}

} // namespace woc
