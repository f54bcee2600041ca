#pragma once
// The start-up gate: whether this process may become the running program.
//
// One instance runs per program file name and user. The first instance holds a lock file and
// listens on a local socket, both in the user's private temporary folder and named after the
// program's base name and the user id; the socket is owner-only and a connection from another
// user is refused. A second start connects, hands over its command line as a copy-data record
// and ends. A lock left by a process that died does not block.
//
// The program runs only when its updater started it (the token as first argument), in debug
// mode, or with a maintenance switch first; any other start starts the updater program with
// the token and the arguments as an argument list (no shell, nothing to quote) and ends.
//
// Main thread, before the message loop; the hand-off is answered on the main thread by the
// message loop of the first instance.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

// The system's copy-data record: tag, byte count of the data, the data.
struct TCopyDataStruct {
    uint32_t dwData = 0;
    uint32_t cbData = 0;
    const char16_t* lpData = nullptr;
};

// The kinds of hand-off (dwData): a second start's command line, or picture files another
// program hands over (one path a line).
constexpr uint32_t kHandOffCommandLine = 0;
constexpr uint32_t kHandOffPictureList = 1;

// The hand-off record on the wire: dwData and cbData as 32-bit little-endian numbers, then
// cbData bytes of UTF-16LE text ending in a null character.
QByteArray BuildHandOffRecord(const QString& text, uint32_t kind = kHandOffCommandLine);
// Reads one whole record (outside input: a local peer). False for anything malformed: short
// data, an odd or too large byte count, bytes beyond the record, no terminating null.
bool ParseHandOffRecord(const char* data, size_t size, QString& text, uint32_t* kind = nullptr);
// Hands a record to the running instance listening on the socket; false when none took it.
bool SendHandOffRecord(const QString& serverName, const QByteArray& record, int timeoutMs);
// The largest byte count a record may carry.
constexpr uint32_t kMaxHandOffBytes = 1u << 20;

// The text of a copy-data record as the main window receives it (without the terminating null).
QString CopyDataText(const TCopyDataStruct& data);

// Appends the arguments: for each, one blank and the argument, in double quotes when quoting is
// asked for and it holds a blank. Nothing is escaped.
void JoinCommandLine(bool quoteBlanks, QString& text, const QStringList& arguments);

// The maintenance mark: set by DetectMaintenanceSwitch, read by the application object and the
// catalogue.
bool MaintenanceMode();
// Sets the mark when the first argument, upper-cased in the ANSI code page, is one of
// "-SET_EXT_ASSOC", "-REMOVE_EXT_ASSOC", "-PRICEUPDATE", "-SHOPUPDATE", "-CLEANUP_FOR_DEINSTALL".
void DetectMaintenanceSwitch(const QStringList& arguments);

// The number of the registered transfer message (0 before the gate registered it).
int CmdLineTransferMessage();
// The number of the message that carries a copy-data record.
int CopyDataMessage();

// This process's main window when it is registered and answers the transfer message with 1.
QObject* FindRunningInstanceWindow();

class TStartupGate {
public:
    struct TOptions {
        // The running program; default: the executable.
        QString ProgramFile;
        // Arguments 1..N; default: the process's arguments.
        QStringList Arguments;
        bool ArgumentsGiven = false;
        // The folder the program was started in; default: the current folder.
        QString StartFolder;
        // Folder of the lock file and the socket; default: the private temporary folder.
        QString RuntimeFolder;
        // Starts a program with an argument list, detached; default: QProcess::startDetached.
        std::function<bool(const QString& program, const QStringList& arguments)> Launcher;
        // How long a second start waits for the running instance's answer.
        int HandOffTimeoutMs = 10000;
    };

    TStartupGate();
    explicit TStartupGate(TOptions options);
    ~TStartupGate();
    TStartupGate(const TStartupGate&) = delete;
    TStartupGate& operator=(const TStartupGate&) = delete;

    // True: this process goes on as the running program (and keeps the lock for the gate's
    // life). False: it handed its command line over or started the updater, and ends.
    bool ConfirmLoaderStart(const QString& updaterFile, const QByteArray& token);

    // The arguments, with each one that names an existing file relative to the start folder
    // made absolute.
    const QStringList& Arguments() const;
    bool IsFirstInstance() const;
    // The socket's full name and the lock file's name.
    QString ServerName() const;
    QString LockFileName() const;
    // Second start: the text handed over and the running instance's answer (-1: none).
    const QString& HandOffText() const;
    int HandOffAnswer() const;
    // After a false ConfirmLoaderStart, the line a start from a terminal prints on standard error:
    // that it handed over to the Loader or to the running instance, or that it could not.
    const QString& EndNotice() const;
    // Relaunch: the program started and its arguments.
    const QString& LaunchedProgram() const;
    const QStringList& LaunchedArguments() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace woc
