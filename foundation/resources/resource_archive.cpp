#include "foundation/resources/resource_archive.h"

#include <QFile>

#include <sys/stat.h>

#include <zip.h>

namespace woc {

namespace {

// Resources are skins and data files; anything larger is damaged or hostile.
constexpr qsizetype kMaxEntrySize = qsizetype(1) << 30;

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
        const QString message =
            QStringLiteral("Cannot open the archive %1: %2").arg(fileName, QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        throw EResourceArchiveError(message.toStdString());
    }
    std::unique_ptr<TResourceArchive> archive(new TResourceArchive());
    archive->m_fileName = fileName;
    archive->m_password = password;
    archive->m_zip = zip;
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
        const QString folded = name.toCaseFolded();
        if (!archive->m_folded.contains(folded))
            archive->m_folded.insert(folded, i);
    }
    return archive;
}

TResourceArchive::~TResourceArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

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
    if (index < 0)
        throw EResourceArchiveError(QStringLiteral("Entry %1 not found in %2").arg(name, m_fileName).toStdString());
    return ExtractAt(index);
}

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
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX)
            entry.Link = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.push_back(entry);
    }
    return entries;
}

QByteArray TResourceArchive::ExtractAt(int64_t index) const
{
    const char* raw = zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    const QString name = raw ? QString::fromUtf8(raw) : QString::number(index);
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw EResourceArchiveError(QStringLiteral("Cannot read %1 from %2: %3")
                                        .arg(name, m_fileName, QString::fromUtf8(zip_strerror(m_zip)))
                                        .toStdString());
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read == 0)
            break;
        if (read < 0 || data.size() + read > kMaxEntrySize) {
            const QString reason =
                read < 0 ? QString::fromUtf8(zip_file_strerror(file)) : QStringLiteral("entry too large");
            zip_fclose(file);
            throw EResourceArchiveError(
                QStringLiteral("Cannot read %1 from %2: %3").arg(name, m_fileName, reason).toStdString());
        }
        data.append(buffer, qsizetype(read));
    }
    zip_fclose(file);
    return data;
}

} // namespace woc
