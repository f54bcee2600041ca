#include "imaging/server/scan_hd_thread.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/messages/progress.h"
#include "imaging/server/file_stamp.h"
#include "imaging/server/keywords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

#include <dirent.h>

namespace woc {

namespace {

constexpr char kScanExecuteTag[] = "BitmapCache.TScanHDThread.Execute";

// The names of a folder's files and (when `folders`) of its subfolders that are no links, in the
// order the folder keeps them, the subfolders sorted as a listing by name ignoring case sorts
// them; false when the folder cannot be read. Hidden entries and special files (sockets,
// devices, broken links) are left out, as QDir leaves them out of its files and folders. The
// entry's type comes with its name: only a link, or an entry of a file system that does not
// tell, is looked at.
bool ListNames(const QString& folder, bool folders, QStringList& files, QStringList& subfolders)
{
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden, and the dot entries
        const QString name = QFile::decodeName(entry->d_name);
        switch (entry->d_type) {
        case DT_REG:
            files << name;
            break;
        case DT_DIR:
            if (folders)
                subfolders << name;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            const QFileInfo info(folder + name);
            if (info.isFile())
                files << name;
            else if (folders && info.isDir() && !info.isSymLink())
                subfolders << name;
            break;
        }
        default:
            break;
        }
    }
    closedir(dir);
    std::stable_sort(subfolders.begin(), subfolders.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return true;
}

} // namespace

TScanHDThread::TScanHDThread(const QByteArray& name) : TWOCThread(true, name) {}

TScanHDThread::~TScanHDThread()
{
    EndBeforeDestruction();
    LogThreadMessage(static_cast<int64_t>(ThreadID()), "Thread is destroyed");
}

void TScanHDThread::SetExtensions(const QString& commaText)
{
    ExtensionList.clear();
    for (const QString& extension : CommaTextToKeywords(commaText))
        if (!extension.isEmpty())
            ExtensionList << extension.toUpper();
    ExtensionList.sort();
    ExtensionList.removeDuplicates();
    Extensions = commaText;
}

bool TScanHDThread::IsWantedFile(const QString& fileName) const
{
    qsizetype start = 0;
    for (const QChar separator : {QChar('/'), QChar('\\'), QChar(':')})
        start = std::max(start, fileName.lastIndexOf(separator) + 1);
    const qsizetype dot = fileName.lastIndexOf(QChar('.'));
    if (dot < start)
        return false;
    const QString extension = fileName.mid(dot).toUpper();
    return std::binary_search(ExtensionList.cbegin(), ExtensionList.cend(), extension);
}

QString TScanHDThread::GetCurrentFolder() const
{
    std::lock_guard guard(m_folderLock);
    return CurrentFolder;
}

void TScanHDThread::PostProgress(int kind, float value)
{
    // The progress window's cancel stops the scan; the window may outlive the thread.
    woc::TNotifyEvent onCancel;
    if (kind == kScanProgressKind) {
        QPointer<TScanHDThread> self(this);
        onCancel = [self](QObject*) {
            if (self)
                self->StopScan();
        };
    }
    PostAppProgress(static_cast<uint8_t>(kind), QByteArray(), onCancel, value);
}

void TScanHDThread::Execute()
{
    try {
        if (ShowProgress)
            PostProgress(kScanProgressKind, 0);
        BeforeScan();
        if (!Terminated()) {
            FolderCount.store(0);
            if (!RootFolder.isEmpty())
                ScanFolder(RootFolder);
        }
        ScanDone();
        SetReturnValue(0);
    } catch (const std::exception& e) {
        const TWOCError error = SetLastWOCError(kErrorGeneral, kScanExecuteTag, QByteArray(e.what()));
        SetReturnValue(error.Code);
    } catch (...) {
        const TWOCError error = SetLastWOCError(kErrorGeneral, kScanExecuteTag);
        SetReturnValue(error.Code);
    }
    if (PostEndProgress)
        PostProgress(kScanProgressEndKind, 0);
}

void TScanHDThread::ScanDone()
{
    if (OnScanDone)
        OnScanDone(this);
}

void TScanHDThread::BeforeScan() {}

void TScanHDThread::ScanFolder(const QString& path)
{
    const int32_t count = FolderCount.fetch_add(1) + 1;
    if (ShowProgress) {
        const double share = ProgressShare;
        PostProgress(kScanProgressKind, static_cast<float>((share - share / count) / 1000.0));
    }

    const QString folder = IncludeTrailingSlash(path);
    {
        std::lock_guard guard(m_folderLock);
        CurrentFolder = folder;
    }
    if (OnFolder)
        Synchronize([this, &folder] { OnFolder(this, folder); });
    if (Terminated())
        return;

    // Hidden entries and special files (sockets, devices, broken links) are never listed.
    QDir::Filters filters = QDir::Files;
    if (Recursive)
        filters |= QDir::Dirs | QDir::NoDotAndDotDot;
    QStringList subfolders;
    if (!StatFiles) {
        QStringList names;
        if (ListNames(folder, Recursive, names, subfolders)) {
            for (const QString& name : names) {
                if (Terminated())
                    break;
                if (!IsWantedFile(name))
                    continue;
                Files.AddFile(folder + name, 0);
                if (OnFileFound && !Terminated())
                    OnFileFound(folder, name, 0, 0);
            }
            for (const QString& subfolder : subfolders) {
                if (Terminated())
                    break;
                ScanFolder(folder + subfolder);
            }
            return;
        }
        subfolders.clear();
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name | QDir::IgnoreCase);

    for (const QFileInfo& entry : entries) {
        if (Terminated())
            break;
        const QString name = entry.fileName();
        if (entry.isDir()) {
            // A linked folder is not entered: a link to a parent would never end.
            if (Recursive && !entry.isSymLink() && !IsDotName(name))
                subfolders << name;
            continue;
        }
        if (!IsWantedFile(name))
            continue;
        const double date = GetFileStamp(folder + name).Time;
        Files.AddFile(folder + name, date);
        if (OnFileFound && !Terminated())
            OnFileFound(folder, name, entry.size(), date);
    }
    for (const QString& subfolder : subfolders) {
        if (Terminated())
            break;
        ScanFolder(folder + subfolder);
    }
}

} // namespace woc
