/*
 * Connects the program with a separate device detector process over local sockets and turns the
 * records it receives into picture imports. The handler listens on a socket of its own; when
 * activated it connects to a running detector, or starts one that is told where to connect back.
 * Frames from both kinds of connection pass through ReadFrames and HandleFrame to CopyData, which
 * checks a record, stores it in DeviceRecord and queues OnDeviceArrived. StartCopy later hands
 * that stored record to a copy thread, whose end is reported through OnCopyDone. The folder tree's
 * import command enters the same path at CopyData.
 */
#include "browser/devices/dev_check_handler.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "browser/devices/device_change.h"
#include "browser/devices/file_copy_thread.h"
#include "browser/devices/device_acquisition.h"
#include "browser/folders/folder_tree.h"
#include "foundation/net/local_frames.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

namespace woc {

namespace {

constexpr char kDetectorSocketName[] = "photoorder.devcheck";
constexpr char kDetectorProgramName[] = "devcheck";
// The folder that holds the three Scanners and Cameras levels, as its path names them.
constexpr char kCameraFolderText[] =
    "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-08002B30309D}\\::{E211B736-43FD-11D1-9EFB-"
    "0000F8757FCD}";

// The peer runs as this user (the socket's mode says so too; this holds where it does not).
bool IsSameUserPeer(QLocalSocket* socket)
{
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return false;
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, so the peer cannot choose the uid it reports. Any
    // failure here counts as a foreign user.
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the sockets go to the temporary folder, which other users may
    // share; the peer check matters most there.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

QByteArray EncodeDevCheckFrame(uint32_t code, const QByteArray& payload)
{
    return EncodeLocalFrame(code, payload);
}

bool TakeDevCheckFrame(QByteArray& buffer, uint32_t& code, QByteArray& payload, bool& bad)
{
    return TakeLocalFrame(buffer, kDevCheckFrameMax, code, payload, bad);
}

bool IsMountPointPath(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    const QStorageInfo volume(clean);
    // QStorageInfo finds the volume that contains the path, so only the mount point itself equals
    // the root. With a card at /media/card, "/media/card/" passes after cleaning and
    // "/media/card/DCIM" does not.
    return volume.isValid() && QDir::cleanPath(volume.rootPath()) == clean;
}

TDevCheckEndpoints DefaultDevCheckEndpoints()
{
    TDevCheckEndpoints e;
    const QString runtime = RuntimeFolder();
    // The process id gives each running program its own handler socket, while the detector's
    // socket has one fixed name that all of them can find.
    e.HandlerSocket = runtime + u'/' + QLatin1String(kDetectorSocketName) + u'.' +
                      QString::number(QCoreApplication::applicationPid());
    e.DetectorSocket = runtime + u'/' + QLatin1String(kDetectorSocketName);
    e.DetectorProgram = GetExeFolder() + QLatin1String(kDetectorProgramName);
    e.StartProgram = [](const QString& program, const QStringList& arguments) {
        // Only an absolute path is started, so the search path is never consulted. Detached, the
        // detector can outlive this program.
        return QFileInfo(program).isAbsolute() && QProcess::startDetached(program, arguments);
    };
    e.IsMountPoint = IsMountPointPath;
    return e;
}

struct TDevCheckHandler::Private {
    TDevCheckEndpoints Endpoints;
    std::unique_ptr<QLocalServer> Server;
    QPointer<QLocalSocket> Detector; // the detector's connection ("its window"), when known
    bool DetectorOwned = false;      // made by us (connecting), not accepted
};

TDevCheckHandler::TDevCheckHandler(TDevCheckEndpoints endpoints, QObject* parent) : QObject(parent), d(new Private)
{
    d->Endpoints = std::move(endpoints);
    if (!d->Endpoints.StartProgram)
        d->Endpoints.StartProgram = DefaultDevCheckEndpoints().StartProgram;
    if (!d->Endpoints.IsMountPoint)
        d->Endpoints.IsMountPoint = IsMountPointPath;
    d->Server = std::make_unique<QLocalServer>();
    // Must be set before listen, which creates the socket with these access rights.
    d->Server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed process would make listen fail with the address in use.
    QLocalServer::removeServer(d->Endpoints.HandlerSocket);
    if (!d->Server->listen(d->Endpoints.HandlerSocket))
        LogMessage("DevCheck: cannot listen - " + d->Server->errorString().toUtf8());
    connect(d->Server.get(), &QLocalServer::newConnection, this, [this] { AcceptConnections(); });
}

TDevCheckHandler::~TDevCheckHandler()
{
    QLocalSocket* socket = d->Detector;
    d->Detector = nullptr;
    // The member is cleared and the signals are cut before the socket closes, since closing can
    // emit disconnected at once.
    if (socket != nullptr) {
        // Our handlers must not run while we go.
        QObject::disconnect(socket, nullptr, this, nullptr);
        if (socket->state() == QLocalSocket::ConnectedState) {
            socket->write(EncodeDevCheckFrame(kDevCheckFrameProgramEnds, {}));
            // With state 2 the detector runs with the session and stays.
            if (State <= 1)
                socket->write(EncodeDevCheckFrame(kDevCheckFrameClose, {}));
            socket->flush();
            socket->disconnectFromServer();
        }
    }
    // The remaining sockets are children and are deleted only by the QObject base, after this
    // class is gone; a disconnected signal from them would then run lambdas on a dead handler.
    for (QLocalSocket* child : findChildren<QLocalSocket*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    d->Server.reset();
}

QString TDevCheckHandler::HandlerName() const
{
    // The full name is empty unless listen succeeded; the requested name is the fallback.
    return d->Server->fullServerName().isEmpty() ? d->Endpoints.HandlerSocket : d->Server->fullServerName();
}

bool TDevCheckHandler::IsDetectorKnown() const
{
    return d->Detector != nullptr;
}

void TDevCheckHandler::SetActive(int32_t state)
{
    if (state == State)
        return;
    State = state;
    // A change between two non-zero states, such as 1 to 2, keeps an existing connection; State
    // then decides in the destructor whether the detector is told to close.
    if (state == 0)
        CloseDetector();
    else if (d->Detector == nullptr)
        ConnectDetector();
}

void TDevCheckHandler::ConnectDetector()
{
    auto socket = new QLocalSocket(this);
    socket->connectToServer(d->Endpoints.DetectorSocket);
    // Blocks the calling thread for up to one second. A listener run by another user is treated
    // like no detector at all.
    if (socket->waitForConnected(1000) && IsSameUserPeer(socket)) {
        LogMessage("DD Handle found - passing Handle");
        d->Detector = socket;
        d->DetectorOwned = true;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrames(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // An announcing detector may have taken this socket's place meanwhile; its entry must
            // then stay.
            if (d->Detector == socket)
                d->Detector = nullptr;
            socket->deleteLater();
        });
        socket->write(EncodeDevCheckFrame(kDevCheckFrameAnnounce, HandlerName().toUtf8()));
        socket->flush();
        return;
    }
    // No signal is connected yet, so the socket can be deleted directly. Detector stays null until
    // the started program connects to HandlerName() and announces itself.
    delete socket;
    LogMessage("DD Handle not found - trying to start it");
    if (!d->Endpoints.StartProgram(d->Endpoints.DetectorProgram, {HandlerName()}))
        LogWide(QStringLiteral("The device detector could not be started: ") + d->Endpoints.DetectorProgram);
}

void TDevCheckHandler::CloseDetector()
{
    QLocalSocket* socket = d->Detector;
    d->Detector = nullptr;
    if (socket == nullptr)
        return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(EncodeDevCheckFrame(kDevCheckFrameClose, {}));
        socket->flush();
        socket->disconnectFromServer();
    }
    // The disconnected lambda that would have done this was cut off above.
    socket->deleteLater();
}

void TDevCheckHandler::AcceptConnections()
{
    while (QLocalSocket* socket = d->Server->nextPendingConnection()) {
        if (!IsSameUserPeer(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The server would otherwise own the socket; as our child it is also found by the
        // destructor's findChildren.
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrames(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (d->Detector == socket)
                d->Detector = nullptr;
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            ReadFrames(socket);
    }
}

void TDevCheckHandler::ReadFrames(QLocalSocket* socket)
{
    // A frame can arrive in pieces. The incomplete rest is kept as a property of the socket, so
    // each connection has its own buffer.
    QByteArray buffer = socket->property("woc_frames").toByteArray() + socket->readAll();
    uint32_t code = 0;
    QByteArray payload;
    bool bad = false;
    while (TakeDevCheckFrame(buffer, code, payload, bad)) {
        // If handling a frame destroys the socket, neither the loop nor the setProperty below may
        // touch it.
        QPointer<QLocalSocket> alive(socket);
        HandleFrame(socket, code, payload);
        if (alive == nullptr)
            return;
    }
    if (bad) {
        LogMessage("DevCheck: a frame too large - connection closed");
        socket->abort();
        return;
    }
    socket->setProperty("woc_frames", buffer);
}

void TDevCheckHandler::HandleFrame(QLocalSocket* socket, uint32_t code, const QByteArray& payload)
{
    switch (code) {
    // Only a connection we opened ourselves is closed in favour of the announcing one; an earlier
    // accepted one is merely no longer the detector. The local pointer is needed because closing
    // can run the lambda that clears d->Detector.
    case kDevCheckFrameAnnounce:
        // The detector announces itself: its connection stands for it from now on.
        if (d->Detector != nullptr && d->Detector != socket && d->DetectorOwned) {
            QLocalSocket* old = d->Detector;
            old->disconnectFromServer();
            old->deleteLater();
        }
        d->Detector = socket;
        d->DetectorOwned = false;
        break;
    case kDevCheckFrameRecord:
        CopyData(payload);
        break;
    case kDevCheckFramePaste:
        // Nothing of ours asks for a paste; another process must not paste into our folders.
        LogMessage("DevCheck: paste request ignored");
        break;
    default:
        break;
    }
}

// Checks the size, the file types and then the drive path, and replaces DeviceRecord only when all
// pass, so a refused record leaves the previous one in place. An empty drive path skips the mount
// check, as for a record that names a device.
bool TDevCheckHandler::CopyData(const QByteArray& payload)
{
    TDevCheckRecord record;
    if (!DecodeDevCheckRecord(payload, record)) {
        LogIntegers("DevCheck: record of wrong size refused", {payload.size()});
        return false;
    }
    if (!AreFileTypesValid(record.FileTypes)) {
        LogMessage("DevCheck: record with invalid picture types refused");
        return false;
    }
    if (!record.DrivePath.isEmpty() && !d->Endpoints.IsMountPoint(QString::fromUtf8(record.DrivePath))) {
        LogMessage("DevCheck: record naming no mounted volume refused");
        return false;
    }
    DeviceRecord = record;
    // Queued, so the import starts from the event loop after the current frame reading has
    // returned, not inside it.
    QMetaObject::invokeMethod(this, [this] { RecordArrived(); }, Qt::QueuedConnection);
    return true;
}

void TDevCheckHandler::RecordArrived()
{
    if (OnDeviceArrived)
        OnDeviceArrived();
}

QStringList TDevCheckHandler::GetFileTypes() const
{
    return SplitFileTypes(DeviceRecord.FileTypes);
}

QString TDevCheckHandler::GetSourceName()
{
    switch (GetDeviceRecordKind(DeviceRecord)) {
    case kRecordKindDrive: {
        const QStorageInfo volume(QString::fromUtf8(DeviceRecord.DrivePath));
        // A volume that is gone by now is still named by its path.
        return volume.isValid() ? volume.displayName() : QString::fromUtf8(DeviceRecord.DrivePath);
    }
    case kRecordKindDevice: {
        // A device the device list does not (yet) name is still named by its id, so the import
        // question never names nothing.
        const QString name = FindCameraFolder(DeviceRecord.DeviceID, true);
        return name.isEmpty() ? QString::fromUtf8(DeviceRecord.DeviceID) : name;
    }
    default:
        return {};
    }
}

QString TDevCheckHandler::FindCameraFolder(const QByteArray& identifier, bool display)
{
    QString result;
    // Both sides are upper-cased and a part is enough: "cam1" matches the id "usb:CAM1". The loop
    // runs to the end, so the last match wins; no match gives an empty string.
    const QString wanted = QString::fromUtf8(identifier).toUpper();
    TIEWia wia;
    // Only the list: no device is opened for a name.
    for (int i = 0; TIEWiaDeviceInfo* info = wia.GetDevice(i); ++i) {
        const QString id = QString::fromUtf8(info->ID);
        if (!id.toUpper().contains(wanted))
            continue;
        result = display ? QString::fromUtf8(info->Name)
                         : QLatin1String(kCameraFolderText) + u'\\' + id + u'\\';
    }
    return result;
}

void TDevCheckHandler::StartCopy(const TFileCopyInfo& info)
{
    // Kept in a member because the queued call takes no arguments; StartCopyThread reads it once
    // the event loop runs.
    PendingCopy = info;
    QMetaObject::invokeMethod(this, [this] { StartCopyThread(); }, Qt::QueuedConnection);
}

void TDevCheckHandler::StartCopyThread()
{
    if (!MakeCopyThread) {
        LogMessage("DevCheck: no copy thread available");
        return;
    }
    // Must come before the factory call, which receives PendingCopy. A name the caller has set is
    // kept.
    if (GetDeviceRecordKind(DeviceRecord) == kRecordKindDevice && PendingCopy.SourceName.isEmpty())
        PendingCopy.SourceName = FindCameraFolder(DeviceRecord.DeviceID, true);
    CopyThread = MakeCopyThread(PendingCopy, DeviceRecord, ProgressWindow,
                                [this](IFileCopyThread* thread) { CopyDone(thread); });
}

void TDevCheckHandler::CopyDone(IFileCopyThread* thread)
{
    if (OnCopyDone)
        OnCopyDone(thread != nullptr && thread->GetResult());
}

TDevCheckHandler* GetDevCheckHandler(TWOCApp& app)
{
    // Made on first use and then shared through the app. The copy factory is set here, without
    // which StartCopyThread only logs.
    if (app.DevCheck == nullptr) {
        app.DevCheck = TOwnedPtr<TDevCheckHandler>(new TDevCheckHandler(), [](TDevCheckHandler* h) { delete h; });
        app.DevCheck.get()->MakeCopyThread = MakeFileCopyThreadFactory();
    }
    return app.DevCheck.get();
}

void StartDeviceCheck(TWOCApp& app)
{
    TDevCheckHandler* handler = GetDevCheckHandler(app);
    // Without a configuration the state is 0.
    const int32_t state = app.RegConfig != nullptr ? app.RegConfig->GetIntValue("DD State", 0) : 0;
    handler->SetActive(state);
    // Setting this after SetActive is early enough, as RecordArrived runs only from the event
    // loop.
    handler->OnDeviceArrived = [&app] { app.StartDeviceImport(); };
    handler->ProgressWindow = app.MainForm;
}

// Fills a record for either a folder or a device. A folder stands for its whole volume: with a
// card at /media/card, "/media/card/DCIM" gives "/media/card". Anything that is not an existing
// absolute folder is tried as a device id. False means the root or id is empty or longer than
// kShortStringMax.
bool MakeFolderImportRecord(const QString& folderPath, const QByteArray& absoluteList, TDevCheckRecord& record)
{
    record = TDevCheckRecord();
    if (QDir::isAbsolutePath(folderPath) && QFileInfo(folderPath).isDir()) {
        const QByteArray root = QFile::encodeName(QStorageInfo(folderPath).rootPath());
        if (root.isEmpty() || root.size() > kShortStringMax)
            return false;
        record.DrivePath = root;
        return true;
    }
    record.DeviceID = GetScannerDeviceID(absoluteList);
    return !record.DeviceID.isEmpty() && record.DeviceID.size() <= kShortStringMax;
}

void InstallFolderTreeImport(TWOCApp& app)
{
    // Both hooks are static members of the tree class, so they serve all its trees; the second
    // holds app by reference and must not be called after app is gone.
    TWOCShellTreeView::IsImportDevice = [](const QByteArray& absoluteList) { return IsScannerDevice(absoluteList); };
    TWOCShellTreeView::ImportPictures = [&app](const QString& folderPath, const QByteArray& absoluteList) {
        TDevCheckRecord record;
        if (!MakeFolderImportRecord(folderPath, absoluteList, record))
            return;
        TDevCheckHandler* handler = GetDevCheckHandler(app);
        // Callbacks set by StartDeviceCheck are kept. These defaults let the import work when it
        // has not run.
        if (!handler->OnDeviceArrived)
            handler->OnDeviceArrived = [&app] { app.StartDeviceImport(); };
        if (handler->ProgressWindow == nullptr)
            handler->ProgressWindow = app.MainForm;
        // Encoding the record only to have it decoded again sends it through the same checks and
        // the same queued start as one from the detector.
        handler->CopyData(EncodeDevCheckRecord(record));
    };
}

} // namespace woc
