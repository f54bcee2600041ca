/*
 * Unpacks a downloaded update archive, patches staged files and deletes the files an update
 * delivered empty. Unpacking makes two passes over the entries: the first checks links, names and
 * the total size, the second writes. The diffs must lie in the staging tree before
 * ApplyStagedDiffs is called, and the patched files are written there too, not over the installed
 * ones. No state is kept between calls; the files on disk carry the work from one step to the
 * next.
 */
#include "ordering/update/update_files.h"

#include "app/core/language_texts.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/bdiff_patch.h"
#include "foundation/resources/resource_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <limits>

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
    // The folder entry "lib/sub/" splits into "lib", "sub" and an empty part, which is dropped
    // here. "lib//sub" keeps its empty middle part and is refused below.
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

// Space an unpacking leaves free on the disk, for the program's own files and the staging copy.
constexpr int64_t kFreeSpaceReserve = int64_t(64) << 20;

// The customer's text of a refusal: the language text whose key is the English text, with the
// arguments put in.
QString RefusalText(const char* english, const QString& first, const QString& second = {})
{
    const QString text = TranslateText(QByteArray(english));
    return second.isNull() ? text.arg(first) : text.arg(first, second);
}

// Error 1506 with the reason for the log and the customer's text of it.
[[noreturn]] void RaiseUnzip(const char* reason, const QString& text)
{
    // UpdateUnpackFailureText knows a refusal by both details being filled, so a new reason must
    // come with its customer text.
    throw EWOCException::CreateCode(kErrorUpdateUnzip, kUnzipTag, QByteArray(reason), text);
}

[[noreturn]] void RaiseDamaged(const QString& name)
{
    RaiseUnzip("damaged", RefusalText("The update file \"%1\" is damaged and was not installed. Please try the "
                                      "update again later.",
                                      name));
}

// Whole megabytes, rounded up.
QString Megabytes(int64_t bytes)
{
    constexpr int64_t kMegabyte = int64_t(1) << 20;
    // 1 byte gives 1, 2097152 bytes give 2 and 2097153 give 3. Testing the remainder, instead of
    // adding to `bytes` first, cannot overflow near the int64 maximum.
    return QString::number(bytes / kMegabyte + (bytes % kMegabyte > 0 ? 1 : 0));
}

} // namespace

bool IsPlainUpdateFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(u':') && !name.contains(QChar(0));
}

// The limit is tested first, so lack of space is reported only for a total within it. With 100 MB
// free and 40 MB declared, 40 is more than 100 - 64, and the message asks for 104 MB. With less
// than 64 MB free even a total of 0 is refused, because the right side is negative.
void CheckUpdateUnpackSize(int64_t declaredTotal, int64_t available, int64_t limit)
{
    if (declaredTotal > limit)
        RaiseUnzip("limit", RefusalText("The update was refused: its files would take %1 MB, more than an update "
                                        "may take (%2 MB).",
                                        Megabytes(declaredTotal), Megabytes(limit)));
    if (available >= 0 && declaredTotal > available - kFreeSpaceReserve)
        RaiseUnzip("space", RefusalText("The update needs %1 MB of disk space, but only %2 MB are free. Please free "
                                        "some disk space and try the update again.",
                                        Megabytes(std::min(declaredTotal, std::numeric_limits<int64_t>::max() - kFreeSpaceReserve)
                                                  + kFreeSpaceReserve),
                                        Megabytes(available)));
}

QString UpdateUnpackFailureText(const TWOCError& error)
{
    if (error.Code == kErrorUpdateUnzip && !error.WideDetail.isEmpty() && !error.Detail.isEmpty())
        return error.WideDetail;
    return QString::fromUtf8(GetWOCErrorText(error));
}

// No file is written until all entries and their total have passed. A failure in the writing pass
// leaves the files already committed in place, and the caller gets no list of them.
QStringList UnpackUpdateArchive(const QString& archiveFile, const QString& baseFolder, int64_t sizeLimit)
{
    std::unique_ptr<TResourceArchive> archive;
    try {
        archive = TResourceArchive::Open(archiveFile, {});
    } catch (const EResourceArchiveError&) {
        RaiseDamaged(QFileInfo(archiveFile).fileName());
    }
    const std::vector<TArchiveEntry> entries = archive->Entries();
    int64_t declaredTotal = 0;
    for (const TArchiveEntry& entry : entries) {
        if (entry.Link)
            RaiseUnzip("link", RefusalText("The update was refused: its file \"%1\" is a link to another place.",
                                           entry.Name));
        if (!IsContainedEntryName(entry.Name))
            RaiseUnzip("outside", RefusalText("The update was refused: its file \"%1\" would be written outside "
                                              "the program's folders.",
                                              entry.Name));
        // The sum stops at the int64 maximum. If it wrapped round, huge declared sizes could come
        // out as a small or negative total and pass the check.
        declaredTotal += std::min(entry.Size, std::numeric_limits<int64_t>::max() - declaredTotal);
    }

    const QString base = QDir::cleanPath(baseFolder);
    if (!QDir().mkpath(base))
        throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, base);
    // Asked after the base folder is made, so that there is a path whose volume can be found. If
    // the volume stays unknown, -1 skips the free space test but not the limit.
    const QStorageInfo storage(base);
    CheckUpdateUnpackSize(declaredTotal, storage.isValid() ? storage.bytesAvailable() : -1, sizeLimit);
    QStringList written;
    for (const TArchiveEntry& entry : entries) {
        const QString path = base + u'/' + (entry.Folder ? entry.Name.chopped(1) : entry.Name);
        if (entry.Folder) {
            if (!QDir().mkpath(path))
                throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, path);
            continue;
        }
        // A link planted earlier at the path would redirect the write.
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Streamed into the file, which replaces the old one only when the entry is whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, path);
        try {
            archive->ExtractAtTo(entry.Index, file);
        } catch (const EArchiveEntrySizeError&) {
            file.cancelWriting();
            RaiseUnzip("oversize", RefusalText("The update was refused: its file \"%1\" holds more data than it "
                                               "declares.",
                                               entry.Name));
        } catch (const EResourceArchiveError&) {
            // Read before cancelWriting, which sets an error of its own. An error here means that
            // the disk failed (1505 with the path); without one the entry's data is bad (1506,
            // "damaged").
            const bool writeFailed = file.error() != QFileDevice::NoError;
            file.cancelWriting();
            if (writeFailed)
                throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, path);
            RaiseDamaged(entry.Name);
        }
        if (!file.commit())
            throw EWOCException::CreateCode(kErrorUpdateWrite, kWriteTag, {}, path);
        written << path;
    }
    return written;
}

QString DiffTargetName(const QString& diffFileName)
{
    // The first group is greedy, so hyphens in the target's own name survive: "a-b.dll-<32
    // hex>-<32 hex>.diff" gives "a-b.dll".
    static const QRegularExpression pattern(QStringLiteral("^(.+)-[0-9A-Fa-f]{32}-[0-9A-Fa-f]{32}\\.diff$"));
    const QRegularExpressionMatch match = pattern.match(diffFileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The result goes to a ".tmp" file beside the target, because the source may be the staged file
// itself. As the staged file is preferred as source, a second diff for the same target builds on
// the result of the first; the installed file serves only when nothing is staged.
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
        // Raised inside the try so that a badly named diff is also deleted and reported as 1505.
        if (targetName.isEmpty())
            throw EBinaryDiffError("Not a diff file name");
        const QString source = QFileInfo(staged).isFile() ? staged : installed;
        ApplyBinaryDiff(source, diff, result);
        // QFile::rename does not replace an existing file, so the old staged one must go first.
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
    // The paths are collected before any patching, since patching deletes and creates files in the
    // tree being walked. The first failed patch ends the loop below and leaves the later diffs in
    // place.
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
        // A link is passed over even when its target is empty, and a file that cannot be deleted
        // is not counted.
        if (info.isFile() && !info.isSymLink() && info.size() == 0 && QFile::remove(path))
            ++deleted;
    }
    return deleted;
}

} // namespace woc
