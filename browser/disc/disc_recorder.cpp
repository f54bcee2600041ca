/*
 * Builds an ISO 9660 image from a set of disc paths and source files with libisofs, then streams
 * it block by block to the drive behind the burner kit or into an .iso file the customer picks.
 * SelectRecorder sets the target and empties the set, ClearFiles and AddFile fill it, and
 * StartWrite prepares the image and runs the write to its end in the calling thread. The
 * recorder's mutex guards the settings, file set and cached medium, while KitMutex serialises
 * drive access. Progress and results leave as signals.
 */
#include "browser/disc/disc_recorder.h"

#include "app/core/woc_app.h"
#include "browser/devices/device_monitor.h"
#include "foundation/files/save_folder.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/threads/program_end.h"
#include "foundation/threads/woc_thread.h"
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

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <sys/types.h>

// The image is read block by block here, without libburn: libisofs then declares the source.
#define LIBISOFS_WITHOUT_LIBBURN 1
extern "C" {
#include <libisofs/libisofs.h>
}

namespace woc {

namespace {

// Unit of the block counts here; because a block is 2 KB, free blocks are turned into KB by
// doubling them.
constexpr int64_t kBlockSize = 2048;

// An empty result stands for a cancelled choice; it also comes back when there is no application
// object or the program is ending.
QString DefaultAskIsoPath()
{
    QString path;
    const auto ask = [&path] {
        // Asked while the program ends (the main thread waits for the order thread and runs this
        // call meanwhile): the dialog would hold the end, so the order is cancelled.
        if (IsProgramEnding())
            return;
        // The dialog adds the suffix itself, before its own question whether to replace an
        // existing file: so the question covers the name that is written (a name typed without
        // ".iso" must not replace the image of that name unasked). The platform's own dialogs do
        // not all add it before asking.
        QFileDialog dialog(nullptr, QStringLiteral("Save location for ISO-Image data."), QString(),
                           QStringLiteral("ISO-Data (*.iso)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("iso"));
        dialog.selectFile(SaveDialogStartPath(QStringLiteral("Photos.iso")));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().constFirst();
            RememberSaveFolder(path);
        }
    };
    // The order thread writes; the dialog belongs to the main thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return {};
    if (QThread::currentThread() == app->thread())
        ask();
    else
        CallInThreadAndWait(app, ask);
    return path;
}

// The first free "iso_burn_<n>.<suffix>" in the folder.
QString FreeTempName(const QString& folder, const QString& suffix)
{
    const QDir dir(folder);
    // With iso_burn_0.iso present the loop moves on to iso_burn_1.iso; an empty suffix gives
    // iso_burn_0 without a trailing dot.
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("iso_burn_%1").arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        if (!dir.exists(name))
            return dir.filePath(name);
    }
}

// Runs once per process however many recorders are made. A failed start is logged and not tried
// again, since call_once counts the normal return as done.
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
    // If the name belongs to something other than a folder, the code falls through to
    // iso_tree_add_new_dir, which refuses a duplicate name, so the caller gets null.
    IsoNode* node = nullptr;
    if (iso_dir_get_node(parent, name.constData(), &node) == 1 && node != nullptr && ISO_NODE_IS_DIR(node))
        return reinterpret_cast<IsoDir*>(node);
    IsoDir* dir = nullptr;
    if (iso_tree_add_new_dir(parent, name.constData(), &dir) < 0)
        return nullptr;
    return dir;
}

// The source only borrows the kit, so releasing it clears the pointer and leaves the kit to its
// owner.
void NoDataSourceData(IsoDataSource* source)
{
    source->data = nullptr;
}

// libisofs reading a medium through the kit (which the caller holds).
IsoDataSource* NewKitDataSource(IDiscBurnerKit* kit)
{
    // Allocated with calloc because libisofs releases the struct with free() when its last
    // reference goes.
    auto* source = static_cast<IsoDataSource*>(std::calloc(1, sizeof(IsoDataSource)));
    if (source == nullptr)
        return nullptr;
    source->refcount = 1;
    source->open = [](IsoDataSource*) { return 1; };
    source->close = [](IsoDataSource*) { return 1; };
    // The lambdas capture nothing so that they convert to the C function pointers libisofs
    // expects; the kit is found again through `data`.
    source->read_block = [](IsoDataSource* self, uint32_t lba, uint8_t* buffer) {
        return static_cast<IDiscBurnerKit*>(self->data)->ReadBlocks(lba, 1, buffer) ? 1 : int(ISO_DATA_SOURCE_FAILURE);
    };
    source->free_data = NoDataSourceData;
    source->data = kit;
    return source;
}

// Reads the tree of the medium's session starting at `start` into `image`.
bool ImportSession(IsoImage* image, IDiscBurnerKit& kit, int64_t start)
{
    // The kit must be held by the caller for the whole import, and longer if the image is written
    // afterwards, since the content of carried-over files may still be read through this source.
    IsoDataSource* source = NewKitDataSource(&kit);
    IsoReadOpts* opts = nullptr;
    if (source == nullptr || iso_read_opts_new(&opts, 0) < 0) {
        if (source != nullptr)
            iso_data_source_unref(source);
        return false;
    }
    iso_read_opts_set_start_block(opts, uint32_t(start));
    const int imported = iso_image_import(image, source, opts, nullptr);
    iso_read_opts_free(opts);
    iso_data_source_unref(source);
    return imported >= 0;
}

QStringList RootNames(IsoImage* image)
{
    QStringList names;
    IsoDirIter* iter = nullptr;
    if (iso_dir_get_children(iso_image_get_root(image), &iter) < 0)
        return names;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iter, &node) == 1)
        names << QString::fromUtf8(iso_node_get_name(node));
    iso_dir_iter_free(iter);
    return names;
}

} // namespace

QString IsoFailureText(const QString& target, const QString& reason)
{
    // The folder by its name: the customer chose it a moment ago, and its whole path may be long.
    const QFileInfo file(target);
    QString folder = file.absoluteDir().dirName();
    // The root folder has no name of its own, so for a target directly in it the path itself is
    // shown.
    if (folder.isEmpty())
        folder = QDir::toNativeSeparators(file.absolutePath());
    // Both names go into one arg call, so a file name that itself contains %2 is not taken for a
    // placeholder.
    QString text = QStringLiteral("The ISO image \"%1\" could not be saved in the folder \"%2\"").arg(file.fileName(), folder);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text + QLatin1Char('.');
}

// An exact fit passes: 1000 blocks need 2048000 bytes, and precisely that many free bytes are
// enough. A volume Qt cannot identify reports -1 and is refused.
bool HasSpaceForBlocks(int64_t freeBytes, int64_t blocks)
{
    return freeBytes >= blocks * kBlockSize;
}

// Turns a sense code into the customer's text and the code returned by the write. A message with
// [k 3A 01] arrives as 0x3A01 and means no medium. Code 0 and other unlisted codes end in the
// general error, the one case where the writer's own words are appended.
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

// Compares in megabytes of 512 blocks, rounding the free side alone to a whole number. 1100 free
// blocks are 2.15 MB and count as 2, so an image of 1024 blocks (2.0 MB) fits and one of 1025 does
// not.
bool HasDiscSpaceForBlocks(int64_t freeBlocks, int64_t blocks)
{
    constexpr double kMB = 1024.0 * 1024.0;
    return std::nearbyint(double(freeBlocks) * kBlockSize / kMB) >= double(blocks) * kBlockSize / kMB;
}

// The first rule that applies decides, so the order of the tests sets which text the customer
// sees. An absent medium must be tested before a locked one, because Writable is false for both.
TMediumCheck CheckMediumRules(bool isoMode, const TDiscMediumInfo& medium, bool enoughSpace, int64_t neededKB, int mode,
                              uint8_t multisession, bool allowDVD)
{
    const QString insertBlank = QStringLiteral("Please insert a blank CD.");
    if (isoMode)
        return {QStringLiteral("The order has been saved as an ISO-Image."), {}, TMediumVerdict::Yes};
    if (!medium.Ready)
        return {QStringLiteral("There is no blank CD inserted. "), insertBlank, TMediumVerdict::NoMedium};
    if (!medium.Writable)
        return {QStringLiteral("The current medium is locked. It cannot be overwritten."), insertBlank, TMediumVerdict::No};
    // Mode 0 takes the caller's comparison with the last image; mode 1 asks for neededKB plus a
    // margin of 100 KB. For 5000 KB needed, 2550 free blocks (5100 KB) just pass. Other modes do
    // not test the space.
    const int64_t freeKB = medium.FreeBlocks * 2;
    if ((mode == 0 && !enoughSpace) || (mode == 1 && freeKB < neededKB + 100))
        return {QStringLiteral("There is not enough storage space on the inserted medium to save your pictures. "),
                QStringLiteral("Insert another medium or remove some pictures from your shopping cart."), TMediumVerdict::No};
    // Existing data matters unless the mode is kMultisessionUnchecked. Just the asking mode leaves
    // the decision to the customer; the others refuse and differ in the warning.
    if (medium.Sessions > 0 && multisession != kMultisessionUnchecked) {
        const QString warning = QStringLiteral("WARNING: There is currently data on the selected medium. ");
        const QString question = QStringLiteral("Would you really like to continue?");
        if (multisession == kMultisessionAsk)
            return {warning, question, TMediumVerdict::Ask};
        if (multisession == kMultisessionOff)
            return {warning + QStringLiteral("It cannot be overwritten. "), question, TMediumVerdict::No};
        return {warning + QStringLiteral("This data will be deleted when copying. "), question, TMediumVerdict::No};
    }
    if (IsDVDMediumType(medium.Type) && !allowDVD)
        return {QStringLiteral("Burning onto DVD is not supported."), insertBlank, TMediumVerdict::No};
    if (mode == 1)
        return {QStringLiteral("The inserted blank CD can be used (%1 MB free).").arg(double(freeKB) / 1024.0, 0, 'f', 1), {},
                TMediumVerdict::Yes};
    return {QStringLiteral("The inserted blank CD can be used."), {}, TMediumVerdict::Yes};
}

// Where both locks are needed, KitMutex is taken before the recorder's mutex. Taking them the
// other way round could deadlock with a write or an erase that is about to store the medium it
// read.
struct TDiscRecorder::Private {
    // May be null, so code that uses it tests it first.
    std::unique_ptr<IDiscBurnerKit> Kit;
    // Held for every kit call; a write or an erase holds it to its end.
    std::mutex KitMutex;
    TDiscMediumInfo Medium;   // as read last (guarded by the recorder's mutex)
    // Size of the image prepared last, 0 before the first one; HasEnoughSpace measures the medium
    // against it. Guarded by the recorder's mutex.
    int64_t LastImageBlocks = 0;
    // Claimed with exchange(true) by a disc write or an erase, so of two started together one is
    // turned away instead of queuing on KitMutex. Writing an ISO file does not set it.
    std::atomic<bool> Busy{false};
    // Stays set after the erase has ended; the next erase or the destructor joins and deletes it.
    QThread* EraseThread = nullptr;
    std::unique_ptr<TDeviceMonitor> Monitor;
    // The medium's last session is carried into the next write (guarded by the recorder's
    // mutex); its top-level names as read when it was imported.
    bool Import = false;
    QStringList ImportedRoots;
};

TDiscRecorder::TDiscRecorder(QObject* parent) : TDiscRecorder(MakeLibburnKit(true), parent) {}

// The hooks get working defaults that can be replaced afterwards. AskIsoPath, ReportError,
// TellMedium and AskMedium are tested before use and may be empty; FreeBytes and OpenImageFile are
// called untested and must stay set.
TDiscRecorder::TDiscRecorder(std::unique_ptr<IDiscBurnerKit> kit, QObject* parent) : QObject(parent), d(new Private)
{
    d->Kit = std::move(kit);
    InitIsoLibrary();
    AskIsoPath = DefaultAskIsoPath;
    FreeBytes = [](const QString& folder) { return int64_t(QStorageInfo(folder).bytesAvailable()); };
    // A file that did not open is handed back too: its error tells the customer why.
    OpenImageFile = [](const QString& path) -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QFile>(path);
        (void)file->open(QIODevice::WriteOnly | QIODevice::Truncate);
        return file;
    };
    ReportError = [](int32_t code) {
        if (TWOCApp* app = GetWOCApp())
            app->ShowMessageDialogW(Utf8ToWide(GetErrorCodeText(code)), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    };
    const auto tell = [](const QString& text) {
        if (TWOCApp* app = GetWOCApp())
            app->ShowMessageDialogW(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    };
    TellMedium = tell;
    AskMedium = [](const QString& text) {
        TWOCApp* app = GetWOCApp();
        return app && app->ShowMessageDialogW(text, mlLeft, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0) == kMrYes;
    };
    // The drives that can write; without any every order disc goes into an ISO image.
    if (d->Kit)
        m_drives = d->Kit->WritableDrives();
    m_isoMode = m_drives.isEmpty();
    // Volumes coming and going may change the medium; the monitor reports on the main thread.
    QCoreApplication* app = QCoreApplication::instance();
    // A recorder built in another thread registers no monitor and so gets no volume events from
    // one. As GetDiscRecorder builds on first use, the thread of its first caller decides this.
    if (app != nullptr && QThread::currentThread() == app->thread())
        d->Monitor = RegisterDeviceChanges(
            [this](uint32_t event, const TDeviceChangeHeader& header) { DeviceChanged(event, header); });
}

TDiscRecorder::~TDiscRecorder()
{
    // The monitor's callback holds `this`, so it has to go before anything else is torn down.
    UnregisterDeviceChanges(d->Monitor);
    // The erase thread only posts its end: waiting here cannot block it.
    if (d->EraseThread != nullptr) {
        JoinThread(d->EraseThread);
        delete d->EraseThread;
    }
}

QStringList TDiscRecorder::Recorders() const
{
    QMutexLocker lock(&m_mutex);
    return m_drives + QStringList{QString::fromLatin1(kIsoImageEntry)};
}

// Zero in ISO mode even when drives were found; RecorderCountOfDrives counts them whatever the
// mode.
int TDiscRecorder::RecorderCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_isoMode ? 0 : int(m_drives.size());
}

bool TDiscRecorder::IsIsoImageEntry(const QString& name)
{
    return name == QLatin1String(kIsoImageEntry);
}

// A name that is no drive, the ISO entry included, gives the index just behind the drives. With
// two drives that is 2, the place where Recorders lists the ISO entry.
int TDiscRecorder::IndexOfRecorder(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    const int index = int(m_drives.indexOf(name));
    return index < 0 ? int(m_drives.size()) : index;
}

QString TDiscRecorder::GetRecorderName(int index) const
{
    QMutexLocker lock(&m_mutex);
    if (m_isoMode || index < 0 || index >= m_drives.size())
        return QString::fromLatin1(kIsoImageEntry);
    return m_drives[index];
}

// The file set, the cached medium and the import state belong to the previous target and are
// dropped, so files have to be added after the recorder is selected, not before.
void TDiscRecorder::SelectRecorder(const QString& name)
{
    const int index = IndexOfRecorder(name);
    const bool iso = IsIsoImageEntry(name) || index >= RecorderCountOfDrives();
    {
        QMutexLocker lock(&m_mutex);
        m_isoMode = iso;
        m_files.clear();
        d->Medium = {};
        d->Import = false;
        d->ImportedRoots.clear();
    }
    if (iso || !d->Kit)
        return;
    {
        // Waits here until a running write or erase lets go of the kit, whereas ReadMedium gives
        // up and uses the cache.
        std::lock_guard kit(d->KitMutex);
        d->Kit->SelectDrive(index);
    }
    ReadMedium();
}

int TDiscRecorder::RecorderCountOfDrives() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_drives.size());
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
    // A map of its own, not a shared one: the order thread, finding the caller's copy gone,
    // would change the shared map in place with nothing ordering that after the caller's reads.
    QMap<QString, QString> files;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        files.insert(it.key(), it.value());
    return files;
}

// ---- The medium ---------------------------------------------------------------------------------

TDiscMediumInfo TDiscRecorder::ReadMedium()
{
    if (IsIsoImageMode() || !d->Kit)
        return {};
    // While a write or an erase holds the kit, the medium is what was read before.
    std::unique_lock kit(d->KitMutex, std::try_to_lock);
    if (!kit.owns_lock())
        return CachedMedium();
    // The drive is asked before the recorder's mutex is taken, so threads reading the settings or
    // the cache are not held up by a slow drive.
    const TDiscMediumInfo medium = d->Kit->Medium();
    QMutexLocker lock(&m_mutex);
    d->Medium = medium;
    return medium;
}

// ISO mode hides the cached medium behind an empty one, so MediumReady, MediumHasData and the
// other queries built on this answer as if no disc were there.
TDiscMediumInfo TDiscRecorder::CachedMedium() const
{
    QMutexLocker lock(&m_mutex);
    return m_isoMode ? TDiscMediumInfo{} : d->Medium;
}

bool TDiscRecorder::MediumReady() const
{
    return CachedMedium().Ready;
}

bool TDiscRecorder::MediumClosed() const
{
    const TDiscMediumInfo medium = CachedMedium();
    return medium.Ready && !medium.Writable;
}

bool TDiscRecorder::MediumErasable() const
{
    return CachedMedium().Erasable;
}

bool TDiscRecorder::MediumHasData() const
{
    return CachedMedium().Sessions > 0;
}

bool TDiscRecorder::IsDVDMedium() const
{
    return IsDVDMediumType(CachedMedium().Type);
}

// -1 marks ISO mode, where no medium sets a limit; 0 means no free block or no medium. 1000 free
// blocks give 2000.
int64_t TDiscRecorder::FreeKB() const
{
    if (IsIsoImageMode())
        return -1;
    return CachedMedium().FreeBlocks * 2;
}

bool TDiscRecorder::HasEnoughSpace() const
{
    const TDiscMediumInfo medium = CachedMedium();
    QMutexLocker lock(&m_mutex);
    constexpr double kMB = 1024.0 * 1024.0;
    // Strictly more is asked for, so a medium without free space is refused even before the first
    // image, when LastImageBlocks is still 0.
    return std::nearbyint(double(medium.FreeBlocks) * kBlockSize / kMB) > double(d->LastImageBlocks) * kBlockSize / kMB;
}

// Judges the cached medium without touching the drive, so the answer is as fresh as the last read.
// Nobody is asked: in the asking mode a medium with data counts as writable.
bool TDiscRecorder::CanWrite() const
{
    if (IsIsoImageMode())
        return true;
    const TDiscMediumInfo medium = CachedMedium();
    return medium.Ready && medium.Writable && HasEnoughSpace() &&
           !(medium.Sessions > 0 && MultisessionMode() == kMultisessionOff) &&
           !(IsDVDMediumType(medium.Type) && !AllowDVD());
}

bool TDiscRecorder::AllowDVD() const
{
    QMutexLocker lock(&m_mutex);
    return m_allowDVD;
}

bool TDiscRecorder::CheckMedium(bool interactive, QString* labelText, bool* erasable, int64_t neededKB, int mode)
{
    // Has to come first: HasEnoughSpace and MediumErasable below work from the cache this call
    // refreshes.
    const TDiscMediumInfo medium = ReadMedium();
    const TMediumCheck check =
        CheckMediumRules(IsIsoImageMode(), medium, HasEnoughSpace(), neededKB, mode, MultisessionMode(), AllowDVD());
    if (labelText != nullptr)
        *labelText = check.Text;
    if (erasable != nullptr)
        *erasable = MediumErasable();
    const QString both = check.Text2.isEmpty() ? check.Text : check.Text + QStringLiteral("\r\n") + check.Text2;
    switch (check.Verdict) {
    case TMediumVerdict::Yes: return true;
    case TMediumVerdict::No: return false;
    case TMediumVerdict::NoMedium:
        if (interactive && TellMedium)
            TellMedium(both);
        return false;
    // Without interaction the question counts as agreed to; with interaction but no AskMedium hook
    // it counts as declined.
    case TMediumVerdict::Ask: return !interactive || (AskMedium && AskMedium(both));
    }
    return false;
}

bool TDiscRecorder::CheckMediumStatus(bool interactive, QString* labelText, bool* erasable)
{
    // In mode 0 the space is judged against the last prepared image and neededKB plays no part,
    // hence the zero.
    return CheckMedium(interactive, labelText, erasable, 0, 0);
}

bool TDiscRecorder::HasUsableWriter()
{
    QMutexLocker lock(&m_mutex);
    return !m_drives.isEmpty();
}

bool TDiscRecorder::HasWriteTarget()
{
    // The list ends with the ISO image entry, which needs no drive.
    return !Recorders().isEmpty();
}

bool TDiscRecorder::HasBlankMedium()
{
    // An ISO image needs no medium.
    if (IsIsoImageMode())
        return true;
    const TDiscMediumInfo medium = ReadMedium();
    return medium.Ready && medium.Writable && medium.Sessions == 0;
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

// Works from the cache. Ready is tested first because Writable defaults to false, and a missing
// medium would otherwise be reported as closed.
int32_t TDiscRecorder::GetMediumState() const
{
    const TDiscMediumInfo medium = CachedMedium();
    if (!medium.Ready)
        return kDiscMediumNone;
    if (!medium.Writable)
        return kDiscMediumClosed;
    return medium.Sessions > 0 ? kDiscMediumAppendable : kDiscMediumBlank;
}

void TDiscRecorder::RefreshMedium()
{
    if (IsIsoImageMode() || !d->Kit)
        return;
    {
        // The block ends before ReadMedium, which tries to lock the same non-recursive mutex
        // itself. While a write or an erase holds the kit, the reload is skipped.
        std::unique_lock kit(d->KitMutex, std::try_to_lock);
        if (kit.owns_lock())
            d->Kit->Reload();
    }
    ReadMedium();
}

bool TDiscRecorder::IsBusy() const
{
    return d->Busy;
}

void TDiscRecorder::EraseMedium()
{
    // The exchange stands last so that Busy is claimed only once the other tests have passed. A
    // refusal is answered with EraseFinished at once, so callers wait for the same signal either
    // way.
    if (!d->Kit || IsIsoImageMode() || d->Busy.exchange(true)) {
        Q_EMIT EraseFinished(QStringLiteral("An error was encountered while deleting CD."), kEraseFailed);
        return;
    }
    Q_EMIT Status(QStringLiteral("Deleting CD ...\r\nProgress: %1 %").arg(0), 0);
    // Busy was free, so the previous thread is past its kit work and joining it takes no longer
    // than its last steps.
    if (d->EraseThread != nullptr) {
        JoinThread(d->EraseThread);
        delete d->EraseThread;
    }
    d->EraseThread = CreateJoinableThread([this] {
        TBurnOutcome outcome;
        {
            std::lock_guard kit(d->KitMutex);
            outcome = d->Kit->Erase();
            // Read under the same hold as the erase, so the cache shows its result before another
            // thread can get at the kit.
            const TDiscMediumInfo medium = d->Kit->Medium();
            QMutexLocker lock(&m_mutex);
            d->Medium = medium;
        }
        // Cleared before the end is posted, because a receiver of EraseFinished may start the next
        // erase or write straight away.
        d->Busy = false;
        if (!outcome.Ok)
            LogMessage("Erasing the medium failed: " + outcome.Text.toUtf8());
        // The end is told in the recorder's thread, after the erase's work is handed over there:
        // the receivers read the kit and the medium the thread wrote.
        const QString text = outcome.Ok ? QStringLiteral("The CD has been successfully deleted. ")
                                        : QStringLiteral("An error was encountered while deleting CD.");
        const int code = outcome.Ok ? kEraseDone : kEraseFailed;
        HandOver(d.get());
        PostCall(this, [this, text, code] {
            TakeOver(d.get());
            Q_EMIT EraseFinished(text, code);
        });
    });
    d->EraseThread->start();
}

// Passes on arrivals and completed removals of volumes and nothing else. The medium is not read
// here, so the cache keeps its old state until ReadMedium runs.
void TDiscRecorder::DeviceChanged(uint32_t event, const TDeviceChangeHeader& header)
{
    if ((event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && header.DeviceType == DBT_DEVTYP_VOLUME)
        Q_EMIT MediumChanged();
}

// ---- The file set -------------------------------------------------------------------------------

void TDiscRecorder::ResetFileSet()
{
    // Clearing the import state matters too: without a following ImportLastSession the next write
    // carries nothing over and starts an overwritable medium at block 0 again.
    QMutexLocker lock(&m_mutex);
    m_files.clear();
    d->Import = false;
    d->ImportedRoots.clear();
}

void TDiscRecorder::ImportLastSession()
{
    {
        // Cleared under the lock before the tests, so an early return leaves nothing to carry
        // over. The lock ends with the block because KitMutex has to be taken first below.
        QMutexLocker lock(&m_mutex);
        d->Import = false;
        d->ImportedRoots.clear();
        if (m_isoMode || m_multisession == kMultisessionOff || !d->Kit)
            return;
    }
    std::lock_guard kit(d->KitMutex);
    const TDiscMediumInfo medium = d->Kit->Medium();
    QStringList roots;
    if (medium.Sessions > 0) {
        IsoImage* image = nullptr;
        // This image serves just to read the top-level names and is dropped again; WriteDisc
        // imports the session anew into the image it writes.
        if (iso_image_new("import", &image) >= 0) {
            if (ImportSession(image, *d->Kit, medium.LastSessionStart))
                roots = RootNames(image);
            else
                LogMessage("The last session of the medium could not be read");
            iso_image_unref(image);
        }
    }
    QMutexLocker lock(&m_mutex);
    d->Medium = medium;
    // Even an unreadable session is to be kept: the write then fails instead of hiding it.
    d->Import = medium.Sessions > 0;
    d->ImportedRoots = roots;
}

// Besides emptying the set this may read the medium's last session, and then waits behind a
// running write or erase. ResetFileSet changes memory alone.
void TDiscRecorder::ClearFiles()
{
    ResetFileSet();
    ImportLastSession();
}

void TDiscRecorder::AddFile(const QString& sourceFile, const QString& discPath)
{
    // Dot parts are dropped, not resolved: \Trip\..\a.jpg becomes Trip/a.jpg. A path with nothing
    // left is ignored without a message.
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
    // A second file for the same disc path replaces the first. The source is not looked at here; a
    // missing one shows up when PrepareImage adds it.
    m_files.insert(parts.join(QLatin1Char('/')), sourceFile);
}

void TDiscRecorder::GetRootEntryNames(QStringList& names)
{
    QMutexLocker lock(&m_mutex);
    names = d->ImportedRoots;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        // For Trip/Day1/a.jpg this is Trip. Names already imported from the medium are not listed
        // twice.
        const QString root = it.key().section(QLatin1Char('/'), 0, 0);
        if (!names.contains(root))
            names << root;
    }
}

void TDiscRecorder::GetContentNames(QStringList& names)
{
    GetRootEntryNames(names);
}

void TDiscRecorder::ReportStatus(const QString& text, int32_t code)
{
    Q_EMIT Status(text, code);
}

// Ends a failed or cancelled write as well, so progress reaches 100 in these cases too; the code
// tells the outcome.
void TDiscRecorder::Finish(const QString& text, int32_t code)
{
    Q_EMIT Progress(100, QString());
    Q_EMIT Finished(text, code);
}

int32_t TDiscRecorder::Fail(const QString& detail)
{
    QString text;
    const int32_t code = WriteErrorCode(0, detail, text);
    Finish(text, code);
    return code;
}

// ---- Writing ------------------------------------------------------------------------------------

// The image of the file set, ready to be read block by block.
struct TPreparedImage {
    IsoImage* Image = nullptr;
    IsoWriteOpts* Opts = nullptr;
    struct burn_source* Source = nullptr;
    int64_t Blocks = 0;
    QString Error;
    ~TPreparedImage()
    {
        // The source is released before the options and the image it was made from. Its free_data
        // releases the contents alone, so the struct itself needs free().
        if (Source != nullptr) {
            // The image's writer thread ends only once its reader is gone.
            Cancel();
            if (Source->free_data)
                Source->free_data(Source);
            std::free(Source);
        }
        if (Opts != nullptr)
            iso_write_opts_free(Opts);
        if (Image != nullptr)
            iso_image_unref(Image);
    }
    void Cancel()
    {
        if (Source != nullptr && Source->cancel)
            Source->cancel(Source);
    }
};

namespace {

// Where the image goes on the medium and what of the medium it carries.
struct TImageLayout {
    IDiscBurnerKit* ImportFrom = nullptr; // the session at ImportStart is carried over
    int64_t ImportStart = 0;
    int64_t StartBlock = 0;        // the block the image is written to
    unsigned char* Head = nullptr; // 64 KiB for the new descriptors of a grown image
};

// On failure the objects made so far stay in `prepared` for its destructor, with Error set. When a
// session is imported, the caller must hold the kit.
bool PrepareImage(const QMap<QString, QString>& files, const QString& volumeLabel, const TImageLayout& layout,
                  TPreparedImage& prepared)
{
    // ISO 9660 has room for 32 characters in the volume identifier, so a longer label is cut.
    const QByteArray volume = (volumeLabel.isEmpty() ? QStringLiteral("Photos") : volumeLabel).left(32).toUtf8();
    if (iso_image_new(volume.constData(), &prepared.Image) < 0) {
        prepared.Error = QStringLiteral("No image.");
        return false;
    }
    // The old tree first: an import replaces whatever the image holds.
    if (layout.ImportFrom != nullptr) {
        if (!ImportSession(prepared.Image, *layout.ImportFrom, layout.ImportStart)) {
            prepared.Error = QStringLiteral("The data on the medium could not be read.");
            return false;
        }
        // The import brings the old session's volume name with it, so the new label is set again.
        iso_image_set_volume_id(prepared.Image, volume.constData());
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Trip/Day1/a.jpg finds or makes Trip, then Day1 inside it, and adds a.jpg there. Once a
        // folder fails, `dir` stays null, the remaining parts are skipped and the file is reported
        // as the error.
        QStringList parts = it.key().split(QLatin1Char('/'));
        const QByteArray name = parts.takeLast().toUtf8();
        IsoDir* dir = iso_image_get_root(prepared.Image);
        for (const QString& part : parts)
            if (dir != nullptr)
                dir = FolderIn(dir, part.toUtf8());
        // A new file of a name the medium holds replaces the old one.
        IsoNode* old = nullptr;
        if (dir != nullptr && iso_dir_get_node(dir, name.constData(), &old) == 1 && old != nullptr)
            iso_node_remove(old);
        // libisofs reads the content later, while the image is being written, so the source files
        // must stay in place until then.
        if (dir == nullptr || iso_tree_add_new_node(prepared.Image, dir, name.constData(),
                                                    QFile::encodeName(it.value()).constData(), nullptr) < 0) {
            prepared.Error = it.value();
            return false;
        }
    }
    if (iso_write_opts_new(&prepared.Opts, 1) < 0) {
        prepared.Error = QStringLiteral("No image.");
        return false;
    }
    iso_write_opts_set_joliet(prepared.Opts, 1);
    iso_write_opts_set_appendable(prepared.Opts, layout.ImportFrom != nullptr ? 1 : 0);
    // Addresses inside the image count from the start of the medium, so this must be the block the
    // image is really written to; otherwise its directories would point at the wrong blocks.
    iso_write_opts_set_ms_block(prepared.Opts, uint32_t(layout.StartBlock));
    if (layout.Head != nullptr)
        iso_write_opts_set_overwrite_buf(prepared.Opts, layout.Head);
    if (iso_image_create_burn_source(prepared.Image, prepared.Opts, &prepared.Source) < 0 || prepared.Source == nullptr) {
        // The destructor cancels and frees a source that is not null, so nothing a failed call
        // left here may remain.
        prepared.Source = nullptr;
        prepared.Error = QStringLiteral("No image.");
        return false;
    }
    // Rounds up to whole blocks: 4097 bytes need 3.
    prepared.Blocks = (int64_t(prepared.Source->get_size(prepared.Source)) + kBlockSize - 1) / kBlockSize;
    return true;
}

} // namespace

// `flag` asks for a reload of the disc after the write; in ISO mode neither it nor `finalize` has
// an effect.
int32_t TDiscRecorder::StartWrite(bool finalize, bool flag, const QString& volumeLabel)
{
    if (!IsIsoImageMode())
        return WriteDisc(volumeLabel, finalize, flag);
    TPreparedImage image;
    if (!PrepareImage(Files(), volumeLabel, {}, image))
        return Fail(image.Error);
    {
        QMutexLocker lock(&m_mutex);
        d->LastImageBlocks = image.Blocks;
    }
    return WriteIsoImage(image);
}

int32_t TDiscRecorder::WriteDisc(const QString& volumeLabel, bool finalize, bool reload)
{
    if (!d->Kit)
        return Fail(QStringLiteral("No recorder."));
    // From here on each way out has to release the kit and clear Busy, or later writes and erases
    // would be refused.
    if (d->Busy.exchange(true))
        return Fail(QStringLiteral("The recorder is busy."));
    std::unique_lock kit(d->KitMutex);
    const TDiscMediumInfo medium = d->Kit->Medium();
    bool import = false;
    {
        QMutexLocker lock(&m_mutex);
        import = d->Import && medium.Sessions > 0;
    }
    // A disc with sessions takes the new one where the drive says. An overwritable medium is
    // grown only to keep its image: the new session goes behind it and new descriptors at its
    // start then point at the whole; otherwise the image is written from its start.
    TImageLayout layout;
    TBurnPlacement placement;
    std::vector<unsigned char> head; // outlives the image, which fills it
    // With NextWritable at 12000, an appendable disc gets its image at block 12000 whether or not
    // the old session is carried over, while an overwritable medium without an import stays at 0.
    if (medium.Sessions > 0 && (!medium.Overwritable || import))
        layout.StartBlock = medium.NextWritable;
    if (import) {
        layout.ImportFrom = d->Kit.get();
        layout.ImportStart = medium.LastSessionStart;
    }
    if (import && medium.Overwritable) {
        // 32 blocks of 2048 bytes are 65536 bytes, the 64 KiB libisofs fills with the new
        // descriptors.
        head.assign(size_t(32 * kBlockSize), 0);
        layout.Head = head.data();
        placement = {layout.StartBlock, head.data(), int64_t(head.size())};
    }
    TPreparedImage image;
    if (!PrepareImage(Files(), volumeLabel, layout, image)) {
        // Released before Fail emits Finished, so that a receiver can read the medium or start
        // another write from its slot.
        kit.unlock();
        d->Busy = false;
        return Fail(image.Error);
    }
    {
        QMutexLocker lock(&m_mutex);
        d->LastImageBlocks = image.Blocks;
    }
    if (!HasDiscSpaceForBlocks(medium.FreeBlocks, image.Blocks)) {
        kit.unlock();
        d->Busy = false;
        // Stops the image's writer before the end is announced; the destructor would do so only
        // after the receivers of Finished had run.
        image.Cancel();
        Finish(QStringLiteral("There is not enough storage space on the inserted medium to save your pictures. "), kDiscNoSpace);
        return kDiscNoSpace;
    }
    const int64_t blocks = image.Blocks;
    Q_EMIT Progress(0, QStringLiteral("Copy to CD..."));
    // Runs while the kit is held, so a directly connected slot must not wait for it, as
    // SelectRecorder would. 250 of 1000 blocks give 25; an empty image gives 100 instead of
    // dividing by zero.
    const TBurnOutcome outcome = d->Kit->WriteImage(image.Source, finalize, placement, [this, blocks](int64_t done) {
        Q_EMIT Progress(blocks > 0 ? int(std::nearbyint(100.0 * double(done) / double(blocks))) : 100,
                        QStringLiteral("Copy to CD..."));
    });
    if (reload)
        d->Kit->Reload();
    // Read after a failure as well, since an aborted write can leave the medium changed.
    const TDiscMediumInfo after = d->Kit->Medium();
    {
        QMutexLocker lock(&m_mutex);
        d->Medium = after;
    }
    kit.unlock();
    d->Busy = false;
    if (!outcome.Ok) {
        image.Cancel();
        LogMessage("Writing the disc failed: " + outcome.Text.toUtf8());
        QString text;
        const int32_t code = WriteErrorCode(outcome.SenseCode, outcome.Text, text);
        Finish(text, code);
        return code;
    }
    Finish(QStringLiteral("The copy procedure has completed successfully."), kDiscDone);
    return kDiscDone;
}

int32_t TDiscRecorder::WriteIsoImage(TPreparedImage& image)
{
    struct burn_source* source = image.Source;
    const int64_t blocks = image.Blocks;
    QString target;
    // Asks again until the chosen folder has room for the image. An empty answer ends the loop,
    // and so does the end of the program, which is turned into one.
    for (;;) {
        target = AskIsoPath && !IsProgramEnding() ? AskIsoPath() : QString();
        if (target.isEmpty()) {
            image.Cancel();
            Finish(QStringLiteral("Action terminated by user."), kDiscCancelled);
            return kDiscCancelled;
        }
        if (HasSpaceForBlocks(FreeBytes(QFileInfo(target).absolutePath()), blocks))
            break;
        if (ReportError && !IsProgramEnding())
            ReportError(kErrorDiscSpace);
    }
    const QFileInfo chosen(target);
    // The temporary file lies in the target's own folder because rename cannot move a file from
    // one file system to another.
    const QString temp = FreeTempName(chosen.absolutePath(), chosen.suffix());
    bool written = false;
    QString reason; // the system's words for a failure, when it gave any
    {
        std::unique_ptr<QIODevice> out = OpenImageFile(temp);
        if (out && !out->isOpen())
            reason = out->errorString();
        if (out && out->isOpen()) {
            written = true;
            unsigned char buffer[kBlockSize];
            int64_t done = 0;
            for (;;) {
                // Gives the bytes read, 0 at the end of the image and a negative value on failure.
                // A read failure brings no system text, so the message then ends without a reason.
                const int n = source->read_xt(source, buffer, int(kBlockSize));
                if (n < 0) {
                    written = false;
                    break;
                }
                if (n == 0)
                    break;
                // A short write counts as a failure too. Cancelling the source lets the image's
                // writer stop, as nobody reads on.
                if (out->write(reinterpret_cast<const char*>(buffer), n) != n) {
                    written = false;
                    reason = out->errorString();
                    if (source->cancel)
                        source->cancel(source);
                    break;
                }
                // 512 blocks are 1 MiB, so progress is told once per MiB: with 1000 blocks the
                // first report is 51.
                if (++done % 512 == 0)
                    Q_EMIT Progress(int(blocks > 0 ? done * 100 / blocks : 100),
                                    QStringLiteral("The ISO-data has been written to your hard drive. "));
            }
            // A buffered file reports a failed write only when it is flushed.
            if (auto* file = qobject_cast<QFileDevice*>(out.get());
                written && file && (!file->flush() || file->error() != QFileDevice::NoError)) {
                written = false;
                reason = file->errorString();
            }
            out->close();
        }
    }
    // Only a complete image takes the chosen name, replacing what is there in one step (the
    // overwrite was confirmed in the dialog).
    if (written && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        written = false;
        // Taken before further library calls, which could overwrite errno.
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!written) {
        // Just the temporary file goes; a file already at the chosen name is left as it was.
        QFile::remove(temp);
        Finish(QStringLiteral("An error was encountered when writing to CD.\r\n") + IsoFailureText(target, reason),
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

// To be used only with RecorderMutex held; it owns the one shared recorder.
std::unique_ptr<TDiscRecorder>& RecorderSlot()
{
    static std::unique_ptr<TDiscRecorder> recorder;
    return recorder;
}

} // namespace

// The first call builds the recorder and with it scans for drives, so it can take a while. The
// lock is held meanwhile, so two threads cannot build two. The caller gets a borrowed pointer.
TDiscRecorder* GetDiscRecorder()
{
    std::lock_guard lock(RecorderMutex());
    if (!RecorderSlot())
        RecorderSlot() = std::make_unique<TDiscRecorder>();
    return RecorderSlot().get();
}

// Pointers from GetDiscRecorder are invalid afterwards, and a running erase is waited for. Without
// this call the recorder would live on until static destruction, after main has returned.
void FreeDiscRecorder()
{
    std::lock_guard lock(RecorderMutex());
    RecorderSlot().reset();
}

// Takes ownership and destroys the recorder held before. After a null one, the next
// GetDiscRecorder builds the default again.
void InstallDiscRecorder(std::unique_ptr<TDiscRecorder> recorder)
{
    std::lock_guard lock(RecorderMutex());
    RecorderSlot() = std::move(recorder);
}

} // namespace woc
