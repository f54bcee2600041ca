#include "imaging/server/scan_hd_thread.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/messages/progress.h"
#include "imaging/server/file_stamp.h"
#include "imaging/server/keywords.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace woc {

namespace {

constexpr char kScanExecuteTag[] = "BitmapCache.TScanHDThread.Execute";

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
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name | QDir::IgnoreCase);

    QStringList subfolders;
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
