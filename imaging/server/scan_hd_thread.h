#pragma once
// The folder scan thread: walks a folder (optionally with its subfolders) for picture files of
// given extensions, collects them with their dates and reports each one as it is found.
//
// Made suspended: the user sets RootFolder, Recursive, the events, FreeOnTerminate and the end
// handler, then calls Resume. One scan per thread.

#include "foundation/threads/woc_thread.h"
#include "imaging/server/abstract_image.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace woc {

// Progress kinds the scan posts to the main window.
constexpr int kScanProgressKind = 10;    // image-view loading
constexpr int kScanProgressEndKind = 11; // hide the image-view progress

class TScanHDThread : public TWOCThread {
public:
    // sender, folder (with trailing '/'); runs in the main thread.
    using TFolderEvent = std::function<void(TScanHDThread* sender, const QString& folder)>;
    // folder (with trailing '/'), file name, size, modification date-time; runs in the thread.
    using TFileFoundEvent =
        std::function<void(const QString& folder, const QString& name, int64_t size, double dateTime)>;
    // runs in the thread when the scan ends.
    using TScanDoneEvent = std::function<void(TScanHDThread* sender)>;

    explicit TScanHDThread(const QByteArray& name);
    // Logs "Thread is destroyed".
    ~TScanHDThread() override;

    // Comma-separated extensions, each with its dot (".jpg,.JPEG").
    void SetExtensions(const QString& commaText);
    const QString& GetExtensions() const { return Extensions; }
    // The name's extension (from its last dot after the last separator) is one of the set,
    // ignoring case. A name without an extension never is.
    bool IsWantedFile(const QString& fileName) const;
    // Asks the scan to stop at the next file or folder; ScanDone still runs. Any thread.
    void StopScan() { Terminate(); }
    void SetShowProgress(bool value) { ShowProgress = value; }

    // What was found (read it once the scan is done).
    const TFileList& GetFiles() const { return Files; }
    int32_t GetFolderCount() const { return FolderCount.load(); }
    QString GetCurrentFolder() const;

    // Set before the thread starts.
    QString RootFolder;
    bool Recursive = false;
    TFolderEvent OnFolder;
    TFileFoundEvent OnFileFound;
    TScanDoneEvent OnScanDone;
    bool ShowProgress = false;
    // False: the listing reads no file's size and date (both reported as 0), for a caller that
    // reads them later on several threads; the listing itself then never touches the files.
    bool StatFiles = true;
    bool PostEndProgress = true;
    int32_t ProgressShare = 100;

protected:
    void Execute() override;
    // Fires OnScanDone.
    virtual void ScanDone();
    // Runs before the scan (nothing here).
    virtual void BeforeScan();

private:
    void ScanFolder(const QString& path);
    void PostProgress(int kind, float value);

    mutable std::mutex m_folderLock; // guards CurrentFolder
    QString CurrentFolder;           // with trailing '/'
    std::atomic<int32_t> FolderCount{0};
    QString Extensions;
    QStringList ExtensionList; // upper case, sorted
    TFileList Files;
};

} // namespace woc
