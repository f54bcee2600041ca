#include "browser/devices/file_copy_thread.h"

#include "browser/devices/ie_wia.h"
#include "foundation/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

namespace woc {

namespace {

void CollectInto(const QString& folder, const QStringList& masks, int level, int depth, QStringList& files)
{
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (info.isSymLink())
            continue;
        for (const QString& mask : masks)
            if (info.suffix().compare(mask, Qt::CaseInsensitive) == 0) {
                files << info.absoluteFilePath();
                break;
            }
    }
    if (level > depth)
        return;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (!info.isSymLink())
            CollectInto(info.absoluteFilePath(), masks, level + 1, depth, files);
    }
}

QString FreeName(const QString& target, const QString& fileName)
{
    const QFileInfo name(fileName);
    const QString base = name.completeBaseName();
    const QString suffix = name.suffix().isEmpty() ? QString() : u'.' + name.suffix();
    QString candidate = target + u'/' + fileName;
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = target + u'/' + base + QStringLiteral(" (%1)").arg(n) + suffix;
    return candidate;
}

} // namespace

QStringList CollectPictureFiles(const QString& source, const QStringList& masks, int depth)
{
    QStringList files;
    if (!source.isEmpty() && QFileInfo(source).isDir())
        CollectInto(QDir::cleanPath(source), masks, 0, depth, files);
    return files;
}

bool TransferPictureFiles(const QStringList& files, const QString& target, int operation,
                          const std::atomic<bool>* cancel)
{
    const QString folder = QDir::cleanPath(target);
    bool ok = true;
    for (const QString& file : files) {
        if (cancel != nullptr && *cancel)
            return false;
        const QString destination = FreeName(folder, QFileInfo(file).fileName());
        bool done = false;
        if (operation == 1) {
            done = QFile::rename(file, destination);
            // Another file system: copy, then remove the original.
            if (!done && QFile::copy(file, destination))
                done = QFile::remove(file);
        } else {
            done = QFile::copy(file, destination);
        }
        if (!done) {
            LogWide(QStringLiteral("Copying %1 to %2 failed").arg(file, destination), QStringLiteral("TFileCopyThread"));
            ok = false;
        }
    }
    return ok;
}

TFileCopyThread::TFileCopyThread(const TFileCopyInfo& info, const TDevCheckRecord& record,
                                 std::function<void(IFileCopyThread* thread)> onDone)
    : Info(info), Record(record), OnDone(std::move(onDone))
{
    // The end is reported on the thread that made the copy thread (the main thread).
    connect(this, &QThread::finished, this, [this] {
        if (OnDone)
            OnDone(this);
    });
}

TFileCopyThread::~TFileCopyThread()
{
    Cancel();
    wait();
}

void TFileCopyThread::run()
{
    try {
        const QString target = QDir::cleanPath(Info.Target);
        if (Info.Target.isEmpty() || (!QFileInfo(target).isDir() && !QDir().mkpath(target)))
            return;
        switch (GetDeviceRecordKind(Record)) {
        case kRecordKindDrive: {
            const QString source = QString::fromUtf8(Record.DrivePath);
            const QStringList masks = Info.Masks.isEmpty() ? QStringList{QStringLiteral("JPG")} : Info.Masks;
            CopyResult = TransferPictureFiles(CollectPictureFiles(source, masks, Info.Depth), target,
                                              Info.Operation, &Cancelled);
            break;
        }
        case kRecordKindDevice:
            CopyResult = CopyFromDevice();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("TFileCopyThread: ") + e.what());
        CopyResult = false;
    }
}

bool TFileCopyThread::CopyFromDevice()
{
    TIEWia wia;
    const int count = wia.GetDevicesCount();
    // The first device whose id holds the record's; else the first device stays connected.
    for (int i = 0; i < count; ++i) {
        const TIEWiaDeviceInfo* device = wia.GetDevice(i);
        if (device != nullptr && device->ID.contains(Record.DeviceID)) {
            wia.ConnectTo(i);
            break;
        }
    }
    TIEWiaItem* root = wia.GetConnectedItem();
    if (root == nullptr)
        return false;
    wia.OnProgress = [this](TIEWia*, TIEWiaProgressInfo& info) {
        if (Cancelled) {
            info.Cancel = true;
            return;
        }
        if (OnProgress)
            OnProgress(info.ItemName, info.Index, info.Total);
    };
    // A camera's pictures are always copied, whatever the operation and types.
    wia.TransferAll(root, QDir::cleanPath(Info.Target));
    return !Cancelled;
}

TCopyThreadFactory MakeFileCopyThreadFactory()
{
    return [](const TFileCopyInfo& info, const TDevCheckRecord& record, QWidget* progressWindow,
              std::function<void(IFileCopyThread*)> onDone) -> std::unique_ptr<IFileCopyThread> {
        auto thread = std::make_unique<TFileCopyThread>(info, record, std::move(onDone));
        if (progressWindow != nullptr && GetDeviceRecordKind(record) == kRecordKindDevice) {
            auto* dialog = new QProgressDialog(progressWindow);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowTitle(QStringLiteral("Kopieren von %1").arg(info.SourceName));
            dialog->setLabelText(QStringLiteral("Kopiervorgang wird vorbereitet"));
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            TFileCopyThread* raw = thread.get();
            QPointer<QProgressDialog> shown(dialog);
            QObject::connect(dialog, &QProgressDialog::canceled, raw, [raw, shown] {
                raw->Cancel();
                if (!shown.isNull())
                    shown->setLabelText(QStringLiteral("Der Vorgang wird beendet"));
            });
            QObject::connect(raw, &QThread::finished, dialog, &QWidget::close);
            const QString target = info.Target;
            const QString source = info.SourceName;
            raw->OnProgress = [raw, shown, target, source](const QString& item, int index, int total) {
                // The thread object lives on the main thread: the update runs there.
                QMetaObject::invokeMethod(raw, [shown, item, index, total, target, source] {
                    if (shown.isNull())
                        return;
                    shown->setMaximum(total);
                    shown->setValue(index);
                    shown->setLabelText(item + u'\n' + QStringLiteral("Von \"%1\" nach \"%2\"").arg(source, target));
                });
            };
            dialog->show();
        }
        thread->start(QThread::LowestPriority);
        return thread;
    };
}

} // namespace woc
