/*
 * Decides whether a process goes on as the running program, hands its arguments to an instance
 * already running, or launches the updater and ends. The constructor settles folders and
 * arguments; ConfirmLoaderStart then tries the lock file. The process that gets the lock listens
 * on a local socket, and one that finds it taken sends its joined arguments there as a record and
 * waits for a four-byte answer. The listener checks a received record and passes it to the main
 * window as a copy-data message from the event loop. The transfer message number and the
 * maintenance mark are process-wide atomics.
 */
#include "app/core/startup_gate.h"

#include "foundation/messages/message_numbers.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace woc {

namespace {

std::atomic<bool> g_maintenanceMode{false};
std::atomic<int> g_transferMessage{0};

constexpr std::array<const char*, 5> kMaintenanceSwitches = {
    "-SET_EXT_ASSOC", "-REMOVE_EXT_ASSOC", "-PRICEUPDATE", "-SHOPUPDATE", "-CLEANUP_FOR_DEINSTALL"};

constexpr char kLeftOverUpdatePackage[] = "vizedaziziz.pak";
// The kind at offset 0 and the byte count of the text at offset 4, four bytes each.
constexpr int kRecordHeaderSize = 8;

// The peer's user id is ours: nobody else may hand us a command line.
bool PeerIsSameUser(const QLocalSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    // A socket that is not open has no descriptor; a peer whose user cannot be established is
    // refused.
    if (fd < 0)
        return false;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // The kernel reports the credentials the peer had when it connected; nothing the peer sends
    // enters into the check.
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

// The answer is a 32-bit little-endian number: 1 when a main window was sent the record, 0 when
// there was none or the record was malformed.
bool WriteAnswer(QLocalSocket& socket, int32_t answer)
{
    char bytes[4];
    qToLittleEndian<int32_t>(answer, bytes);
    if (socket.write(bytes, 4) != 4)
        return false;
    socket.flush();
    return true;
}

} // namespace

QByteArray BuildHandOffRecord(const QString& text, uint32_t kind)
{
    // The count includes the terminating null character: "ab" gives 2 * (2 + 1) = 6, which makes a
    // record of 14 bytes.
    const uint32_t cbData = uint32_t(2 * (text.size() + 1));
    QByteArray record(kRecordHeaderSize, '\0');
    qToLittleEndian<uint32_t>(kind, record.data());
    qToLittleEndian<uint32_t>(cbData, record.data() + 4);
    for (QChar c : text) {
        // Low byte first, whatever the byte order of the machine. A character outside the 16-bit
        // range goes out as its two surrogate units.
        record.append(char(c.unicode() & 0xFF));
        record.append(char(c.unicode() >> 8));
    }
    record.append('\0');
    record.append('\0');
    return record;
}

bool ParseHandOffRecord(const char* data, size_t size, QString& text, uint32_t* kind)
{
    // Emptied before any check, so a failed parse leaves no old text behind; kind is written only
    // on success.
    text.clear();
    if (data == nullptr || size < size_t(kRecordHeaderSize))
        return false;
    const uint32_t cbData = qFromLittleEndian<uint32_t>(data + 4);
    // The size test above keeps the subtraction from wrapping. A count of 2 is the null character
    // alone and gives an empty text; the data must end exactly where the count says.
    if (cbData < 2 || cbData % 2 != 0 || cbData > kMaxHandOffBytes || size - kRecordHeaderSize != cbData)
        return false;
    const char* payload = data + kRecordHeaderSize;
    const size_t chars = cbData / 2;
    if (payload[cbData - 2] != '\0' || payload[cbData - 1] != '\0')
        return false;
    QString result;
    result.reserve(qsizetype(chars - 1));
    // Stops before the terminating null: a count of 6 gives chars = 3 and reads units 0 and 1.
    for (size_t i = 0; i + 1 < chars; ++i)
        result.append(QChar(qFromLittleEndian<uint16_t>(payload + 2 * i)));
    text = result;
    if (kind != nullptr)
        *kind = qFromLittleEndian<uint32_t>(data);
    return true;
}

// Blocks the calling thread. The timeout applies to each wait separately, so the whole call can
// take longer than timeoutMs.
bool SendHandOffRecord(const QString& serverName, const QByteArray& record, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(record);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    // The answer may arrive in pieces; the loop ends at four bytes, or when a wait times out or
    // the connection closes.
    while (answer.size() < 4 && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return answer.size() >= 4 && qFromLittleEndian<int32_t>(answer.constData()) == 1;
}

// The terminating null is optional here: 6 bytes holding "ab" and a null, or 4 bytes holding just
// "ab", both give "ab". One null at most is dropped, and the division ignores an odd last byte.
QString CopyDataText(const TCopyDataStruct& data)
{
    if (data.lpData == nullptr || data.cbData < 2)
        return {};
    qsizetype chars = qsizetype(data.cbData / 2);
    if (data.lpData[chars - 1] == u'\0')
        --chars;
    return QString(reinterpret_cast<const QChar*>(data.lpData), chars);
}

void JoinCommandLine(bool quoteBlanks, QString& text, const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // The blank precedes each argument, so text that was empty starts with one: a and b c
        // become [ a "b c"] with quoting and [ a b c] without.
        text += u' ';
        if (quoteBlanks && argument.contains(u' '))
            text += u'"' + argument + u'"';
        else
            text += argument;
    }
}

bool MaintenanceMode()
{
    return g_maintenanceMode.load();
}

void DetectMaintenanceSwitch(const QStringList& arguments)
{
    // Cleared first, so a second call with other arguments does not keep an earlier mark.
    g_maintenanceMode = false;
    const QString first = arguments.isEmpty() ? QString() : arguments.first();
    // Through the ANSI code page: a character it cannot hold matches no switch.
    const QByteArray upper = WideToAnsi(AnsiToWide(WideToAnsi(first)).toUpper());
    for (const char* name : kMaintenanceSwitches) {
        // The whole argument must match: "-cleanup_for_deinstall" does after upper-casing, the
        // same switch with anything appended does not.
        if (upper == name) {
            g_maintenanceMode = true;
            return;
        }
    }
}

int CmdLineTransferMessage()
{
    return g_transferMessage.load();
}

int CopyDataMessage()
{
    return RegisterWOCMessage(kCopyDataMessageName);
}

QObject* FindRunningInstanceWindow()
{
    QObject* window = GetNamedReceiver(kMainWindowReceiverName);
    // The number is 0 until ConfirmLoaderStart has registered the message; until then it is taken
    // from the name here.
    const int message = CmdLineTransferMessage() != 0 ? CmdLineTransferMessage()
                                                      : RegisterWOCMessage(kCmdLineTransferMessageName);
    // Being registered is not enough: a window that answers anything but 1 is treated as absent.
    if (window != nullptr && SendWOCMessage(window, message, 0, 0) == 1)
        return window;
    return nullptr;
}

struct TStartupGate::Private {
    TOptions Options;
    QStringList Arguments;
    QString ProgramFolder; // trailing '/'
    QString BaseName;
    QString RuntimeFolder;
    std::unique_ptr<QLockFile> Lock;
    std::unique_ptr<QLocalServer> Server;
    bool FirstInstance = false;
    QString HandOffText;
    // Stays -1 unless four answer bytes arrive; ConfirmLoaderStart chooses its end notice by it.
    int HandOffAnswer = -1;
    QString LaunchedProgram;
    QStringList LaunchedArguments;
    QString EndNotice;

    QString ServerName() const
    {
        // Both starts must arrive at the same name to meet: base name "prog" and user id 1000 give
        // "prog-1000.sock" in the runtime folder.
        return RuntimeFolder + BaseName + u'-' + QString::number(geteuid()) + QStringLiteral(".sock");
    }
    QString LockFileName() const
    {
        return RuntimeFolder + BaseName + u'-' + QString::number(geteuid()) + QStringLiteral(".lock");
    }

    // The second start's side. It blocks for up to the timeout at each wait, and every early
    // return leaves HandOffAnswer at -1.
    void HandOff()
    {
        HandOffText.clear();
        JoinCommandLine(false, HandOffText, Arguments);
        QLocalSocket socket;
        socket.connectToServer(ServerName());
        if (!socket.waitForConnected(Options.HandOffTimeoutMs)) {
            // No running instance listens (yet): the hand-off is lost.
            LogMessage("Start-up gate: no running instance took the command line");
            return;
        }
        socket.write(BuildHandOffRecord(HandOffText));
        if (!socket.waitForBytesWritten(Options.HandOffTimeoutMs))
            return;
        QByteArray answer;
        while (answer.size() < 4 && socket.waitForReadyRead(Options.HandOffTimeoutMs))
            answer += socket.readAll();
        if (answer.size() >= 4)
            HandOffAnswer = qFromLittleEndian<int32_t>(answer.constData());
        socket.disconnectFromServer();
    }

    // A failure to listen is only logged and the start goes on; later starts then find nobody to
    // take their arguments.
    void Listen()
    {
        Server = std::make_unique<QLocalServer>();
        // Has to be set before listen(), which creates the socket file with these access rights.
        Server->setSocketOptions(QLocalServer::UserAccessOption);
        // We hold the lock: a socket file left behind belongs to a dead instance.
        QLocalServer::removeServer(ServerName());
        if (!Server->listen(ServerName())) {
            LogMessage("Start-up gate: cannot listen: " + WideToUtf8(Server->errorString()));
            Server.reset();
            return;
        }
        QLocalServer* server = Server.get();
        // The server is also the context object, so the handler goes away with it. The loop takes
        // all connections that are waiting, not just one for each signal.
        QObject::connect(server, &QLocalServer::newConnection, server, [server] {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                if (!PeerIsSameUser(*socket)) {
                    LogMessage("Start-up gate: refused a hand-off from another user");
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                // One buffer for each connection, kept between readyRead signals because a record
                // may arrive in pieces. The handler shares its ownership, so it lasts as long as
                // the connection's handler does.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                    // Becomes null when the socket is deleted, which the queued call below relies
                    // on.
                    const QPointer<QLocalSocket> guard(socket);
                    *buffer += socket->readAll();
                    if (buffer->size() < kRecordHeaderSize)
                        return;
                    const uint32_t cbData = qFromLittleEndian<uint32_t>(buffer->constData() + 4);
                    // Tested as soon as the header is there, so an oversized count ends the
                    // connection instead of being waited for.
                    if (cbData > kMaxHandOffBytes) {
                        socket->abort();
                        return;
                    }
                    // With a count of 6 this waits until 14 bytes are there. Bytes beyond that
                    // make the parse fail, since it asks for the exact size.
                    if (size_t(buffer->size()) < size_t(kRecordHeaderSize) + cbData)
                        return;
                    QString text;
                    uint32_t kind = kHandOffCommandLine;
                    const bool parsed = ParseHandOffRecord(buffer->constData(), size_t(buffer->size()), text, &kind);
                    // Emptied whether or not the parse succeeded, so the same bytes are not
                    // handled again on the next signal.
                    buffer->clear();
                    if (!parsed) {
                        WriteAnswer(*socket, 0);
                        socket->disconnectFromServer();
                        return;
                    }
                    // The window's work runs nested event loops, in which a peer that gives up
                    // has its socket deleted: it runs after this slot, never under the socket's
                    // own reading frames.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [guard, text, kind] {
                            // Stays 0 when there is no main window to take the text, for instance
                            // while the first instance is still starting.
                            int32_t answer = 0;
                            // Only a main window that answers the transfer message takes it.
                            if (QObject* window = FindRunningInstanceWindow()) {
                                // Must live until the send returns, because lpData points into it.
                                // The message carries the address of a local record, so the
                                // receiver has to copy what it wants to keep.
                                const std::u16string wide = text.toStdU16String();
                                TCopyDataStruct data;
                                data.dwData = kind;
                                data.cbData = uint32_t(2 * (wide.size() + 1));
                                data.lpData = wide.c_str();
                                SendWOCMessage(window, CopyDataMessage(), 0, reinterpret_cast<intptr_t>(&data));
                                // Means the record was sent to a window; the value the window
                                // returned for it is not looked at.
                                answer = 1;
                            }
                            // The peer may have gone before this call ran or while the window was
                            // working; there is then no socket left to answer on.
                            if (!guard)
                                return;
                            WriteAnswer(*guard, answer);
                            guard->disconnectFromServer();
                        },
                        Qt::QueuedConnection);
                });
            }
        });
    }
};

TStartupGate::TStartupGate() : TStartupGate(TOptions{}) {}

TStartupGate::TStartupGate(TOptions options) : d(std::make_unique<Private>())
{
    d->Options = std::move(options);
    if (d->Options.ProgramFile.isEmpty())
        d->Options.ProgramFile = GetExeFileName();
    // An empty list can be intended, so a flag and not emptiness tells whether arguments were
    // given. mid(1) drops the program's own name.
    if (!d->Options.ArgumentsGiven)
        d->Options.Arguments = QCoreApplication::arguments().mid(1);
    if (d->Options.StartFolder.isEmpty())
        d->Options.StartFolder = QDir::currentPath();
    const QFileInfo program(d->Options.ProgramFile);
    d->ProgramFolder = IncludeTrailingSlash(program.absolutePath());
    d->BaseName = ExtractFileBaseName(d->Options.ProgramFile);
    d->RuntimeFolder = d->Options.RuntimeFolder;
    if (d->RuntimeFolder.isEmpty()) {
        try {
            d->RuntimeFolder = GetTempFolder();
        } catch (const std::exception&) {
            // The start goes on with the system's temporary folder. Two starts see each other only
            // if they end up with the same folder.
            d->RuntimeFolder = QDir::tempPath();
        }
    }
    d->RuntimeFolder = IncludeTrailingSlash(d->RuntimeFolder);

    // The program folder becomes the current folder: a file named relative to the folder the
    // user started in must keep naming that file.
    const QDir start(d->Options.StartFolder);
    for (const QString& argument : std::as_const(d->Options.Arguments)) {
        const QFileInfo info(start, argument);
        // Switches, absolute paths and names that do not exist pass unchanged. With start folder
        // /home/u, a.jpg becomes /home/u/a.jpg if it exists there; a folder name is treated the
        // same way.
        if (!argument.isEmpty() && !argument.startsWith(u'-') && QFileInfo(argument).isRelative() && info.exists())
            d->Arguments.append(info.absoluteFilePath());
        else
            d->Arguments.append(argument);
    }
}

TStartupGate::~TStartupGate()
{
    // Closes the socket before the destruction of d releases the lock, so the next first instance
    // does not set up the same socket name while this one is taking it down.
    if (d->Server)
        d->Server->close();
}

// The steps depend on their order: the lock comes first, so a second start ends before it changes
// folder, removes the package or launches anything. The debug file and the maintenance switch are
// read before the decision that uses them.
bool TStartupGate::ConfirmLoaderStart(const QString& updaterFile, const QByteArray& token)
{
    g_transferMessage = RegisterWOCMessage(kCmdLineTransferMessageName);

    d->Lock = std::make_unique<QLockFile>(d->LockFileName());
    // Zero turns off expiry by age, so a lock held for days by a running instance stays valid. Qt
    // still recognises a lock whose process has died.
    d->Lock->setStaleLockTime(0);
    if (!d->Lock->tryLock(0)) {
        // Only this error means that another process holds the lock; the others, such as a folder
        // that cannot be written, must not keep the program from starting.
        if (d->Lock->error() == QLockFile::LockFailedError) {
            d->Lock.reset();
            d->HandOff();
            // Both -1 (no answer) and 0 (no window took it) count as not taken.
            d->EndNotice = d->HandOffAnswer > 0
                ? d->BaseName + QStringLiteral(": handed the command line over to the running instance.")
                : d->BaseName + QStringLiteral(": another instance is running but did not take the command line.");
            return false;
        }
        // Any other failure: this process counts as the first instance.
        LogMessage("Start-up gate: the instance lock cannot be made");
    }
    d->FirstInstance = true;
    // Comes before the decision below, so a process that merely launches the updater also listens
    // and keeps its lock until the gate is destroyed.
    d->Listen();

    // Relative file arguments were made absolute in the constructor, so they survive this change
    // of folder.
    QDir::setCurrent(d->ProgramFolder);
    LoadDebugConfig(d->ProgramFolder + QStringLiteral("Debug.cfg"));
    DetectMaintenanceSwitch(d->Arguments);

    // Any one of the three is enough. The token is compared as ANSI bytes and only with the first
    // argument.
    const bool goOn = IsDebugMode() || MaintenanceMode()
        || (!d->Arguments.isEmpty() && WideToAnsi(d->Arguments.first()) == token);
    if (goOn) {
        QFile::remove(d->ProgramFolder + QLatin1String(kLeftOverUpdatePackage));
        return true;
    }

    d->LaunchedProgram = d->ProgramFolder + updaterFile;
    // The token goes in front because the check above looks for it there; the arguments follow
    // with their paths already absolute, as the launched program gets another working folder.
    d->LaunchedArguments = QStringList{AnsiToWide(token)} + d->Arguments;
    // An injected launcher replaces the real process start and is not told the working folder.
    const bool started = d->Options.Launcher
        ? d->Options.Launcher(d->LaunchedProgram, d->LaunchedArguments)
        : QProcess::startDetached(d->LaunchedProgram, d->LaunchedArguments, d->ProgramFolder);
    d->EndNotice = started ? d->BaseName + QStringLiteral(": handed over to the Loader (%1), which starts the program.")
                                               .arg(d->LaunchedProgram)
                           : d->BaseName + QStringLiteral(": the Loader (%1) could not be started.").arg(d->LaunchedProgram);
    // False whether or not the updater started; EndNotice tells the two apart.
    return false;
}

const QString& TStartupGate::EndNotice() const
{
    return d->EndNotice;
}

const QStringList& TStartupGate::Arguments() const
{
    return d->Arguments;
}

bool TStartupGate::IsFirstInstance() const
{
    return d->FirstInstance;
}

QString TStartupGate::ServerName() const
{
    return d->ServerName();
}

QString TStartupGate::LockFileName() const
{
    return d->LockFileName();
}

const QString& TStartupGate::HandOffText() const
{
    return d->HandOffText;
}

int TStartupGate::HandOffAnswer() const
{
    return d->HandOffAnswer;
}

const QString& TStartupGate::LaunchedProgram() const
{
    return d->LaunchedProgram;
}

const QStringList& TStartupGate::LaunchedArguments() const
{
    return d->LaunchedArguments;
}

} // namespace woc
