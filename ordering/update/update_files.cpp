#include "ordering/update/update_files.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/bdiff_patch.h"
#include "foundation/resources/resource_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace woc {

namespace {

constexpr char kUnzipTag[] = "OnlineUpdate.TUpdateThread.OnUnzipError";
constexpr char kWriteTag[] = "OnlineUpdate.TUpdateThread.GetAndProcessFiles";

// An entry name that stays below the base folder: relative, no "..", no drive, no empty
// part other than a folder entry's trailing one.
bool IsContainedEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u':') || name.contains(QChar(0)))
        return false;
    QStringList parts = name.split(u'/');
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

[[noreturn]] void RaiseUnzip(const QString& name)
{
    throw EWOCException::CreateCode(kErrorUpdateUnzip, kUnzipTag, {}, name);
}

} // namespace

bool IsPlainUpdateFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(u':') && !name.contains(QChar(0));
}

QStringList UnpackUpdateArchive(const QString& archiveFile, const QString& baseFolder)
{
    std::unique_ptr<TResourceArchive> archive;
    try {
        archive = TResourceArchive::Open(archiveFile, {});
    } catch (const EResourceArchiveError&) {
        RaiseUnzip(QFileInfo(archiveFile).fileName());
    }
    const std::vector<TArchiveEntry> entries = archive->Entries();
    for (const TArchiveEntry& entry : entries)
        if (entry.Link || !IsContainedEntryName(entry.Name))
            RaiseUnzip(entry.Name);

    const QString base = QDir::cleanPath(baseFolder);
    if (!QDir().mkpath(base))
        throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, base);
    QStringList written;
    for (const TArchiveEntry& entry : entries) {
        const QString path = base + u'/' + (entry.Folder ? entry.Name.chopped(1) : entry.Name);
        if (entry.Folder) {
            if (!QDir().mkpath(path))
                throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, path);
            continue;
        }
        QByteArray data;
        try {
            data = archive->ExtractAt(entry.Index);
        } catch (const EResourceArchiveError&) {
            RaiseUnzip(entry.Name);
        }
        // A link planted earlier at the path would redirect the write.
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, path);
        written << path;
    }
    return written;
}

QString DiffTargetName(const QString& diffFileName)
{
    static const QRegularExpression pattern(QStringLiteral("^(.+)-[0-9A-Fa-f]{32}-[0-9A-Fa-f]{32}\\.diff$"));
    const QRegularExpressionMatch match = pattern.match(diffFileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

void PatchStagedFile(const QString& stagedFolder, const QString& programFolder, const QString& relativeDiffPath)
{
    const QString diff = stagedFolder + u'/' + relativeDiffPath;
    const QFileInfo diffInfo(relativeDiffPath);
    const QString targetName = DiffTargetName(diffInfo.fileName());
    const QString relativeFolder = diffInfo.path() == u"." ? QString() : diffInfo.path() + u'/';
    const QString staged = stagedFolder + u'/' + relativeFolder + targetName;
    const QString installed = programFolder + u'/' + relativeFolder + targetName;
    const QString result = staged + QStringLiteral(".tmp");
    try {
        if (targetName.isEmpty())
            throw EBinaryDiffError("Not a diff file name");
        const QString source = QFileInfo(staged).isFile() ? staged : installed;
        ApplyBinaryDiff(source, diff, result);
        QFile::remove(staged);
        if (!QFile::rename(result, staged))
            throw EBinaryDiffError("Cannot rename the patched file");
    } catch (const EBinaryDiffError& e) {
        QFile::remove(diff);
        QFile::remove(result);
        throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, QByteArray(e.what()), diff);
    }
    QFile::remove(diff);
}

void ApplyStagedDiffs(const QString& stagedFolder, const QString& programFolder)
{
    if (!QFileInfo(stagedFolder).isDir())
        return;
    const QDir root(stagedFolder);
    QStringList diffs;
    QDirIterator it(stagedFolder, {QStringLiteral("*.diff")}, QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        diffs << root.relativeFilePath(it.next());
    diffs.sort();
    for (const QString& diff : diffs)
        PatchStagedFile(stagedFolder, programFolder, diff);
}

int DeleteEmptyFiles(const QStringList& deliveredFiles)
{
    int deleted = 0;
    for (const QString& path : deliveredFiles) {
        const QFileInfo info(path);
        if (info.isFile() && !info.isSymLink() && info.size() == 0 && QFile::remove(path))
            ++deleted;
    }
    return deleted;
}

} // namespace woc
