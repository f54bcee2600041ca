#pragma once
// The program's side of the device detector: a separate program ("devcheck" in the program
// folder) notices arriving cameras and cards and sends a device record (dev_check_record.h);
// the handler then lets the application open the picture import. The folder tree's import
// command hands the same record over in the process (CopyData), so both end in one import.
// The handler also starts the picture copy thread for the import page and reports its end.
//
// The channel: the handler listens on a local socket of its own; the detector on one of a fixed
// name. Both live in the user's runtime folder and take connections of the same user only
// (socket mode and the peer's credentials). Frames are [uint32 code][uint32 length][payload],
// little-endian; the codes are the detector protocol's (1037 announce, 74 record, 1039 the
// program ends, 16 close). A record is accepted only at exactly 776 bytes, with picture types of
// 1 to 8 letters or digits and a drive path that is a mount point; a paste request (1041) is
// ignored, since nothing of ours sends it.
//
// The detector is started by the absolute path of the program folder with an argument list,
// never by a bare name (the current folder may be any folder the user opened).
//
// Main thread.

#include "browser/devices/dev_check_record.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QLocalSocket;
class QWidget;

namespace woc {

class TWOCApp;

// Frame codes of the detector protocol.
enum : uint32_t {
    kDevCheckFrameClose = 16,          // handler -> detector: end
    kDevCheckFrameRecord = 74,         // detector -> handler: the 776-byte record
    kDevCheckFrameAnnounce = 1037,     // both ways: the sender's socket name
    kDevCheckFrameRecordArrived = 1038, // the handler's own: a record has arrived
    kDevCheckFrameProgramEnds = 1039,  // handler -> detector
    kDevCheckFrameStartCopy = 1040,    // the handler's own: start the copy thread
    kDevCheckFramePaste = 1041,        // from outside: ignored
};
// The largest payload a frame may announce; a larger one ends the connection.
constexpr uint32_t kDevCheckFrameMax = 4096;

QByteArray EncodeDevCheckFrame(uint32_t code, const QByteArray& payload);
// Takes the first whole frame off the front of `buffer`. False when none is complete yet, or
// (with `bad` set) when the frame announces more than kDevCheckFrameMax bytes.
bool TakeDevCheckFrame(QByteArray& buffer, uint32_t& code, QByteArray& payload, bool& bad);

// What the copy thread is to do (the import page fills it).
struct TFileCopyInfo {
    QString Target;      // folder to copy into, with a trailing '/'
    QStringList Masks;   // picture types without the dot
    int32_t Depth = 0;   // folder levels below the source
    int32_t ShellFlags = 0;
    int32_t Operation = 0; // 2 copy, 1 move
    QString SourceName;  // filled by the thread
};

// The picture copy thread, as the handler sees it.
class IFileCopyThread {
public:
    virtual ~IFileCopyThread() = default;
    virtual bool GetResult() const = 0;
};
// Starts a copy thread with its own copies of the copy info and the record; `onDone` runs on the
// main thread when it has ended.
using TCopyThreadFactory = std::function<std::unique_ptr<IFileCopyThread>(
    const TFileCopyInfo& info, const TDevCheckRecord& record, QWidget* progressWindow,
    std::function<void(IFileCopyThread* thread)> onDone)>;

// Where the two sides meet and how the detector starts; tests give their own.
struct TDevCheckEndpoints {
    QString HandlerSocket;   // full path of the handler's socket
    QString DetectorSocket;  // full path of the detector's socket
    QString DetectorProgram; // absolute path of the detector program
    std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;
    std::function<bool(const QString& path)> IsMountPoint;
};
// Sockets in the user's runtime folder (the handler's named after this process), the detector
// "devcheck" in the program folder, QProcess::startDetached, the mount table.
TDevCheckEndpoints DefaultDevCheckEndpoints();
// An absolute path that is the root of a mounted volume.
bool IsMountPointPath(const QString& path);

class TDevCheckHandler : public QObject {
    Q_OBJECT
public:
    explicit TDevCheckHandler(TDevCheckEndpoints endpoints = DefaultDevCheckEndpoints(), QObject* parent = nullptr);
    ~TDevCheckHandler() override;

    // 0 never, 1 while the program runs, 2 with the session: 0 closes the detector, another
    // state finds or starts it unless one is known. The same state again does nothing.
    void SetActive(int32_t state);
    // The picture types of DeviceRecord ("JPG" when it names none).
    QStringList GetFileTypes() const;
    // The record's drive (its volume's name) or camera (its device's name); empty for neither.
    QString GetSourceName();
    // The device of the Scanners and Cameras folder whose id holds `identifier` (ignoring case),
    // the last of several: its name with `display`, else its folder path; empty when none.
    QString FindCameraFolder(const QByteArray& identifier, bool display);
    // Keeps the copy info and starts the copy thread from the event loop.
    void StartCopy(const TFileCopyInfo& info);
    // A record handed over in the process, checked as one from the detector; false when refused.
    bool CopyData(const QByteArray& payload);

    // The handler's socket name (what the detector is told).
    QString HandlerName() const;
    bool IsDetectorKnown() const;

    TDevCheckRecord DeviceRecord;
    std::function<void()> OnDeviceArrived;
    int32_t State = 0;
    std::unique_ptr<IFileCopyThread> CopyThread;
    TFileCopyInfo PendingCopy;
    QWidget* ProgressWindow = nullptr;
    std::function<void(bool result)> OnCopyDone;
    TCopyThreadFactory MakeCopyThread;

private:
    struct Private;
    const std::unique_ptr<Private> d;

    void ConnectDetector();
    void CloseDetector();
    void AcceptConnections();
    void ReadFrames(QLocalSocket* socket);
    void HandleFrame(QLocalSocket* socket, uint32_t code, const QByteArray& payload);
    void RecordArrived();
    void StartCopyThread();
    void CopyDone(IFileCopyThread* thread);
};

// The application's handler, made on first use (kept in the application object).
TDevCheckHandler* GetDevCheckHandler(TWOCApp& app);
// The start-up's device check: the handler with the user's "DD State", the import action as its
// arrival handler and the main window as the copy progress's parent.
void StartDeviceCheck(TWOCApp& app);
// The folder tree's import command: a device of the Scanners and Cameras folder, or the volume
// of a folder, is handed to the application's handler as a record, which opens the import.
void InstallFolderTreeImport(TWOCApp& app);
// The device record the folder tree's import command sends: the mount point holding the folder,
// else the id of the device the item names. False when the item names neither.
bool MakeFolderImportRecord(const QString& folderPath, const QByteArray& absoluteList, TDevCheckRecord& record);

} // namespace woc
