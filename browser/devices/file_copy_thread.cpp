#include "browser/devices/file_copy_thread.h"

#include "app/core/language_texts.h"
#include "browser/devices/device_acquisition.h"
#include "browser/devices/progress_dialog.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/shell_operations.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/threads/woc_thread.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

namespace woc {

TFileCopyThread::TFileCopyThread(const TFileCopyInfo& info, const TDevCheckRecord& record,
                                 std::function<void(IFileCopyThread* thread)> onDone)
    : Info(info), Record(record), OnDone(std::move(onDone))
{
    // The end is reported on the thread that made the copy thread (the main thread).
    connect(this, &QThread::finished, this, [this] {
        TakeOver(this);
        if (OnDone)
            OnDone(this);
    });
}

TFileCopyThread::~TFileCopyThread()
{
    Cancel();
    JoinThread(this);
}

void TFileCopyThread::run()
{
    // The result and the copy's last steps go to the end handler and the destructor past Qt's
    // end of the thread.
    const auto handOver = qScopeGuard([this] { HandOver(this); });
    try {
        const QString target = QDir::cleanPath(Info.Target);
        if (Info.Target.isEmpty() || (!QFileInfo(target).isDir() && !QDir().mkpath(target)))
            return;
        switch (GetDeviceRecordKind(Record)) {
        case kRecordKindDrive: CopyResult = CopyFromDrive(); break;
        case kRecordKindDevice: CopyResult = CopyFromDevice(); break;
        default: break;
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("TFileCopyThread: ") + e.what());
        CopyResult = false;
    }
}

bool TFileCopyThread::CopyFromDrive()
{
    if (Cancelled)
        return false;
    // The types are the handler's checked ones (letters and digits only), so they are safe in
    // masks. No question can be asked from this thread: a taken name is always renamed, and
    // links on the drive never lead off it.
    const QStringList types = Info.Masks.isEmpty() ? QStringList{QStringLiteral("JPG")} : Info.Masks;
    const int flags = Info.ShellFlags | kFOF_FILESONLY | kFOF_RENAMEONCOLLISION | kFOF_SKIPLINKS;
    const int operation = Info.Operation == kFO_MOVE ? kFO_MOVE : kFO_COPY;
    // The masks of the source and its folders, as one shell transfer would take them; then file by
    // file, so the progress window can tell how far the import has come and stop it between files.
    QStringList masks;
    SearchFolderFiles(masks, QString::fromUtf8(Record.DrivePath), CollectFolderMasks, types, Info.Depth, true, true,
                      false);
    QStringList files;
    for (const QString& mask : masks) {
        const QString clean = QDir::cleanPath(mask);
        const QFileInfo pattern(clean);
        if (QFileInfo(pattern.path()).isSymLink())
            continue;
        const QStringList names = pattern.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names)
            if (MatchesFileMask(name, pattern.fileName()) && !QFileInfo(pattern.dir().filePath(name)).isSymLink())
                files << pattern.dir().filePath(name);
    }
    const QString target = QDir::cleanPath(Info.Target);
    bool ok = true;
    for (int i = 0; i < files.size(); ++i) {
        if (Cancelled)
            return false;
        Q_EMIT Progress(QFileInfo(files[i]).fileName(), i + 1, int(files.size()));
        ok = RunShellFileOperation(nullptr, {files[i]}, target, operation, flags) && ok;
    }
    return ok && !Cancelled;
}

bool TFileCopyThread::CopyFromDevice()
{
    TIEWia wia;
    const int count = wia.GetDevicesCount();
    // The first device whose id holds the record's; a record naming no device imports nothing
    // rather than the pictures of some other device.
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
        const TIEWiaDeviceInfo* device = wia.GetDevice(i);
        if (device != nullptr && !Record.DeviceID.isEmpty() && device->ID.contains(Record.DeviceID))
            found = i;
    }
    if (found < 0 || !wia.ConnectTo(found))
        return false;
    TIEWiaItem* root = wia.GetConnectedItem();
    if (root == nullptr)
        return false;
    wia.OnProgress = [this](TIEWia*, TIEWiaProgressInfo& info) {
        if (Cancelled) {
            info.Cancel = true;
            return;
        }
        Q_EMIT Progress(info.ItemName, info.Index, info.Total);
    };
    // A camera's pictures are always copied, whatever the operation and types.
    wia.TransferAll(root, QDir::cleanPath(Info.Target));
    // An import that wrote nothing has failed, whatever the cause.
    return !Cancelled && wia.SavedFiles > 0;
}

namespace {

// A line of the language texts with its values (the texts are keyed in the ANSI code page); the
// built-in text while the texts hold none or one whose placeholders do not fit the values.
QString ImportText(const char* key, const TVarRecArray& args = {})
{
    const QString builtIn = QString::fromUtf8(key);
    QString text = GetLanguageText(WideToAnsi(builtIn));
    if (text.isEmpty())
        text = builtIn;
    try {
        return FormatWide(text, args);
    } catch (const std::exception&) {
        return FormatWide(builtIn, args);
    }
}

} // namespace

TCopyThreadFactory MakeFileCopyThreadFactory()
{
    return [](const TFileCopyInfo& info, const TDevCheckRecord& record, QWidget* progressWindow,
              std::function<void(IFileCopyThread*)> onDone) -> std::unique_ptr<IFileCopyThread> {
        auto thread = std::make_unique<TFileCopyThread>(info, record, std::move(onDone));
        const int kind = GetDeviceRecordKind(record);
        if (progressWindow != nullptr && (kind == kRecordKindDevice || kind == kRecordKindDrive)) {
            auto* dialog = new TProgressDialog(progressWindow);
            // A card has no camera name: the dialog names its folder.
            const QString source = kind == kRecordKindDrive ? QDir::toNativeSeparators(QString::fromUtf8(record.DrivePath))
                                                            : info.SourceName;
            dialog->SetTitle(ImportText("Kopieren von %s", {source}));
            dialog->Animation = TProgressDialog::kAnimationCopyFiles;
            dialog->AutoTime = false;
            dialog->SetLine1(ImportText("Kopiervorgang wird vorbereitet"));
            dialog->CancelMessage = ImportText("Der Vorgang wird beendet");
            TFileCopyThread* raw = thread.get();
            dialog->OnCancel = [raw] { raw->Cancel(); };
            QObject::connect(raw, &QThread::finished, dialog, [dialog] {
                dialog->Stop();
                dialog->deleteLater();
            });
            const QString from = ImportText("Von \"%s\" nach \"%s\"", {source, info.Target});
            QPointer<TProgressDialog> shown(dialog);
            // Queued: the values reach the dialog on the main thread, in order.
            QObject::connect(raw, &TFileCopyThread::Progress, dialog,
                             [shown, from](const QString& item, int index, int total) {
                                 if (shown.isNull() || shown->IsCancelled())
                                     return;
                                 shown->SetTotal(total);
                                 shown->SetLine1(item);
                                 shown->SetLine2(from);
                                 shown->SetPosition(index);
                             }, Qt::QueuedConnection);
            dialog->Execute();
        }
        thread->start(QThread::LowestPriority);
        return thread;
    };
}

} // namespace woc
