#include "browser/disc/disc_recorder.h"

#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileDevice>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QThread>

#include <cstdlib>
#include <mutex>
#include <sys/types.h>

// The image is read block by block here, without libburn: libisofs then declares the source.
#define LIBISOFS_WITHOUT_LIBBURN 1
extern "C" {
#include <libisofs/libisofs.h>
}

namespace woc {

namespace {

constexpr int64_t kBlockSize = 2048;

QString DefaultAskIsoPath()
{
    QString path;
    const auto ask = [&path] {
        path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save location for ISO-Image data."),
                                            QStringLiteral("Photos.iso"), QStringLiteral("ISO-Data (*.iso)"));
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".iso");
    };
    // The order thread writes; the dialog belongs to the main thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return {};
    if (QThread::currentThread() == app->thread())
        ask();
    else
        QMetaObject::invokeMethod(app, ask, Qt::BlockingQueuedConnection);
    return path;
}

// The first free "iso_burn_<n>.<suffix>" in the folder.
QString FreeTempName(const QString& folder, const QString& suffix)
{
    const QDir dir(folder);
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("iso_burn_%1").arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        if (!dir.exists(name))
            return dir.filePath(name);
    }
}

void InitIsoLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (iso_init() < 0)
            LogMessage("The ISO image library could not be started");
    });
}

// Finds or makes the folder below `parent`.
IsoDir* FolderIn(IsoDir* parent, const QByteArray& name)
{
    IsoNode* node = nullptr;
    if (iso_dir_get_node(parent, name.constData(), &node) == 1 && node != nullptr && ISO_NODE_IS_DIR(node))
        return reinterpret_cast<IsoDir*>(node);
    IsoDir* dir = nullptr;
    if (iso_tree_add_new_dir(parent, name.constData(), &dir) < 0)
        return nullptr;
    return dir;
}

} // namespace

bool HasSpaceForBlocks(int64_t freeBytes, int64_t blocks)
{
    return freeBytes >= blocks * kBlockSize;
}

int32_t WriteErrorCode(uint32_t senseCode, const QString& writerText, QString& text)
{
    if (senseCode >= 0x3A00 && senseCode <= 0x3A04) {
        text = QStringLiteral("There is no blank CD inserted. ");
        return kDiscNoBlankMedium;
    }
    if (senseCode == 0x2C00 || senseCode == 0x3000) {
        text = QStringLiteral("The current medium is locked. It cannot be overwritten.");
        return kDiscLocked;
    }
    text = QStringLiteral("An error was encountered when writing to CD.\r\n") + writerText;
    return kDiscWriteError;
}

TDiscRecorder::TDiscRecorder(QObject* parent) : QObject(parent)
{
    InitIsoLibrary();
    AskIsoPath = DefaultAskIsoPath;
    FreeBytes = [](const QString& folder) { return int64_t(QStorageInfo(folder).bytesAvailable()); };
    OpenImageFile = [](const QString& path) -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        return file;
    };
    ReportError = [](int32_t code) {
        if (TWOCApp* app = GetWOCApp())
            app->ShowMessageDialogW(Utf8ToWide(GetErrorCodeText(code)), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    };
    // No drive scan yet: every order disc goes into an ISO image.
    m_isoMode = m_drives.isEmpty();
}

TDiscRecorder::~TDiscRecorder() = default;

QStringList TDiscRecorder::Recorders() const
{
    QMutexLocker lock(&m_mutex);
    return m_drives + QStringList{QString::fromLatin1(kIsoImageEntry)};
}

int TDiscRecorder::RecorderCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_drives.size());
}

void TDiscRecorder::SelectRecorder(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_isoMode = name == QLatin1String(kIsoImageEntry) || !m_drives.contains(name);
    m_files.clear();
}

void TDiscRecorder::SetMultisessionMode(uint8_t mode)
{
    QMutexLocker lock(&m_mutex);
    m_multisession = mode;
}

void TDiscRecorder::SetAllowDVD(bool allow)
{
    QMutexLocker lock(&m_mutex);
    m_allowDVD = allow;
}

QMap<QString, QString> TDiscRecorder::Files() const
{
    QMutexLocker lock(&m_mutex);
    return m_files;
}

bool TDiscRecorder::HasUsableWriter()
{
    QMutexLocker lock(&m_mutex);
    return !m_drives.isEmpty();
}

bool TDiscRecorder::HasBlankMedium()
{
    return false;
}

bool TDiscRecorder::IsIsoImageMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_isoMode;
}

uint8_t TDiscRecorder::MultisessionMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_multisession;
}

int32_t TDiscRecorder::GetMediumState() const
{
    return 0;
}

void TDiscRecorder::RefreshMedium() {}

void TDiscRecorder::ClearFiles()
{
    QMutexLocker lock(&m_mutex);
    m_files.clear();
}

void TDiscRecorder::AddFile(const QString& sourceFile, const QString& discPath)
{
    QString path = QDir::fromNativeSeparators(QString(discPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // Names that would climb out of the disc's root are kept inside it.
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String(".") && part != QLatin1String(".."))
            parts << part;
    if (parts.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_files.insert(parts.join(QLatin1Char('/')), sourceFile);
}

void TDiscRecorder::GetContentNames(QStringList& names)
{
    QMutexLocker lock(&m_mutex);
    names.clear();
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        const QString root = it.key().section(QLatin1Char('/'), 0, 0);
        if (!names.contains(root))
            names << root;
    }
}

void TDiscRecorder::ReportStatus(const QString& text, int32_t code)
{
    Q_EMIT Status(text, code);
}

void TDiscRecorder::Finish(const QString& text, int32_t code)
{
    Q_EMIT Progress(100, QString());
    Q_EMIT Finished(text, code);
}

int32_t TDiscRecorder::StartWrite(bool, bool, const QString& volumeLabel)
{
    if (!IsIsoImageMode()) {
        Finish(QStringLiteral("An error was encountered when writing to CD.\r\n") + QStringLiteral("No recorder."),
               kDiscWriteError);
        return kDiscWriteError;
    }
    return WriteIsoImage(volumeLabel);
}

int32_t TDiscRecorder::WriteIsoImage(const QString& volumeLabel)
{
    const QMap<QString, QString> files = Files();
    IsoImage* image = nullptr;
    const QByteArray volume = (volumeLabel.isEmpty() ? QStringLiteral("Photos") : volumeLabel).left(32).toUtf8();
    if (iso_image_new(volume.constData(), &image) < 0) {
        Finish(QStringLiteral("An error was encountered when writing to CD.\r\n") + QStringLiteral("No image."),
               kDiscWriteError);
        return kDiscWriteError;
    }
    const std::unique_ptr<IsoImage, void (*)(IsoImage*)> imageGuard(image, iso_image_unref);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QStringList parts = it.key().split(QLatin1Char('/'));
        const QByteArray name = parts.takeLast().toUtf8();
        IsoDir* dir = iso_image_get_root(image);
        for (const QString& part : parts)
            if (dir != nullptr)
                dir = FolderIn(dir, part.toUtf8());
        if (dir == nullptr ||
            iso_tree_add_new_node(image, dir, name.constData(), QFile::encodeName(it.value()).constData(), nullptr) < 0) {
            Finish(QStringLiteral("An error was encountered when writing to CD.\r\n") + it.value(), kDiscWriteError);
            return kDiscWriteError;
        }
    }
    IsoWriteOpts* opts = nullptr;
    if (iso_write_opts_new(&opts, 1) < 0) {
        Finish(QStringLiteral("An error was encountered when writing to CD."), kDiscWriteError);
        return kDiscWriteError;
    }
    const std::unique_ptr<IsoWriteOpts, void (*)(IsoWriteOpts*)> optsGuard(opts, iso_write_opts_free);
    iso_write_opts_set_joliet(opts, 1);
    struct burn_source* source = nullptr;
    if (iso_image_create_burn_source(image, opts, &source) < 0 || source == nullptr) {
        Finish(QStringLiteral("An error was encountered when writing to CD."), kDiscWriteError);
        return kDiscWriteError;
    }
    const auto freeSource = [](struct burn_source* s) {
        if (s->free_data)
            s->free_data(s);
        std::free(s);
    };
    const std::unique_ptr<struct burn_source, decltype(freeSource)> sourceGuard(source, freeSource);
    const int64_t blocks = (int64_t(source->get_size(source)) + kBlockSize - 1) / kBlockSize;

    QString target;
    for (;;) {
        target = AskIsoPath ? AskIsoPath() : QString();
        if (target.isEmpty()) {
            if (source->cancel)
                source->cancel(source);
            Finish(QStringLiteral("Action terminated by user."), kDiscCancelled);
            return kDiscCancelled;
        }
        if (HasSpaceForBlocks(FreeBytes(QFileInfo(target).absolutePath()), blocks))
            break;
        if (ReportError)
            ReportError(kErrorDiscSpace);
    }
    const QFileInfo chosen(target);
    const QString temp = FreeTempName(chosen.absolutePath(), chosen.suffix());
    bool written = false;
    {
        std::unique_ptr<QIODevice> out = OpenImageFile(temp);
        if (out) {
            written = true;
            unsigned char buffer[kBlockSize];
            int64_t done = 0;
            for (;;) {
                const int n = source->read_xt(source, buffer, int(kBlockSize));
                if (n < 0) {
                    written = false;
                    break;
                }
                if (n == 0)
                    break;
                if (out->write(reinterpret_cast<const char*>(buffer), n) != n) {
                    written = false;
                    if (source->cancel)
                        source->cancel(source);
                    break;
                }
                if (++done % 512 == 0)
                    Q_EMIT Progress(int(blocks > 0 ? done * 100 / blocks : 100),
                                    QStringLiteral("The ISO-data has been written to your hard drive. "));
            }
            // A buffered file reports a failed write only when it is flushed.
            if (auto* file = qobject_cast<QFileDevice*>(out.get()); file && (!file->flush() || file->error() != QFileDevice::NoError))
                written = false;
            out->close();
        }
    }
    // Only a complete image takes the chosen name; the overwrite was confirmed in the dialog.
    if (written && QFile::exists(target) && !QFile::remove(target))
        written = false;
    if (written && !QFile::rename(temp, target))
        written = false;
    if (!written) {
        QFile::remove(temp);
        Finish(QStringLiteral("An error was encountered when writing to CD.\r\n") +
                   QStringLiteral("The image file could not be written."),
               kDiscWriteError);
        return kDiscWriteError;
    }
    Finish(QStringLiteral("The copying of the ISO-data was completed successfully."), kDiscDone);
    return kDiscDone;
}

namespace {

std::mutex& RecorderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<TDiscRecorder>& RecorderSlot()
{
    static std::unique_ptr<TDiscRecorder> recorder;
    return recorder;
}

} // namespace

TDiscRecorder* GetDiscRecorder()
{
    std::lock_guard lock(RecorderMutex());
    if (!RecorderSlot())
        RecorderSlot() = std::make_unique<TDiscRecorder>();
    return RecorderSlot().get();
}

void FreeDiscRecorder()
{
    std::lock_guard lock(RecorderMutex());
    RecorderSlot().reset();
}

} // namespace woc
