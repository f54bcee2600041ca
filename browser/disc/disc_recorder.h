#pragma once
// The program's one disc recorder: the order protocols fill its file set and write it onto a
// disc or, with the pseudo-recorder "Save as an ISO-Image", into an ISO image file the user
// chooses. The image is written through libisofs into a temporary "iso_burn_*" file beside the
// chosen one and renamed onto it (replacing) only after success, so a failed write never leaves
// a broken image under the chosen name.
//
// A disc is written through the burner kit (disc_burner.h, libburn): the recorder checks the
// medium, builds the image with libisofs and hands it to the kit. The order thread calls the
// recorder while the pages read it: its state is guarded, and the kit is used by one thread at
// a time. Its outcome reaches widgets through the Finished, Progress, Status, EraseFinished and
// MediumChanged signals (queued to them).

#include "app/core/disc_recorder_port.h"
#include "browser/disc/disc_burner.h"
#include "browser/devices/device_change.h"

#include <QIODevice>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

inline constexpr char kIsoImageEntry[] = "Save as an ISO-Image";
inline constexpr int32_t kErrorDiscSpace = 216;

// Finished codes.
inline constexpr int32_t kDiscDone = 0;
inline constexpr int32_t kDiscCancelled = -1;
inline constexpr int32_t kDiscNoSpace = -2;
inline constexpr int32_t kDiscWriteError = -3;
inline constexpr int32_t kDiscNoBlankMedium = -4;
inline constexpr int32_t kDiscLocked = -5;
// Erase finished codes.
inline constexpr int32_t kEraseDone = 0;
inline constexpr int32_t kEraseFailed = 6;

// Medium states (GetMediumState).
inline constexpr int32_t kDiscMediumNone = 0;
inline constexpr int32_t kDiscMediumBlank = 1;
inline constexpr int32_t kDiscMediumClosed = 3;
static_assert(kDiscMediumAppendable == 2);

// Multisession modes.
inline constexpr uint8_t kMultisessionUnchecked = 0; // data on the medium is not looked at (backup)
inline constexpr uint8_t kMultisessionAsk = 1;       // data on the medium is allowed after asking
inline constexpr uint8_t kMultisessionOff = 2;       // a medium with data is refused

// Whether a folder with `freeBytes` free takes an image of `blocks` 2048-byte blocks.
bool HasSpaceForBlocks(int64_t freeBytes, int64_t blocks);

// The finished code and text of a failed write by the writer's sense code (key, ASC, ASCQ as
// 0xAAQQ): no medium 0x3A00-0x3A04 gives -4, a locked medium 0x2C00 or 0x3000 gives -5,
// anything else -3 with the writer's own text on a second line.
int32_t WriteErrorCode(uint32_t senseCode, const QString& writerText, QString& text);

// The second line of a failed ISO image write: the image's name, its folder and the system's
// reason (when there is one), as "The ISO image "Photos.iso" could not be saved in the folder
// "Shared": Permission denied.".
QString IsoFailureText(const QString& target, const QString& reason);

// Whether a medium with `freeBlocks` takes an image of `blocks`: its free megabytes, rounded,
// are at least the image's megabytes.
bool HasDiscSpaceForBlocks(int64_t freeBlocks, int64_t blocks);

// The medium check's verdict: yes, no, no medium (told when interactive), ask (when interactive).
enum class TMediumVerdict { Yes, No, NoMedium, Ask };
struct TMediumCheck {
    QString Text;
    QString Text2;
    TMediumVerdict Verdict = TMediumVerdict::No;
};
// The check of the inserted medium. `mode` 0 is the CD order (space: `enoughSpace`), 1 the
// backup (space: `neededKB` + 100 free kilobytes).
TMediumCheck CheckMediumRules(bool isoMode, const TDiscMediumInfo& medium, bool enoughSpace, int64_t neededKB, int mode,
                              uint8_t multisession, bool allowDVD);

struct TPreparedImage;

class TDiscRecorder : public QObject, public IDiscRecorder {
    Q_OBJECT

public:
    // The recorder over the system's drives.
    explicit TDiscRecorder(QObject* parent = nullptr);
    // The recorder over a kit of the caller's (tests: pseudo-drives or a fake).
    explicit TDiscRecorder(std::unique_ptr<IDiscBurnerKit> kit, QObject* parent = nullptr);
    ~TDiscRecorder() override;

    // Ports, replaced by tests. The ISO file the user chooses (empty: cancelled); the free bytes
    // of a folder's drive; the image file opened for writing (handed back unopened when it could
    // not be opened: its error string is the reason the customer is told).
    std::function<QString()> AskIsoPath;
    std::function<int64_t(const QString& folder)> FreeBytes;
    std::function<std::unique_ptr<QIODevice>(const QString& path)> OpenImageFile;
    // Shown when the chosen folder lacks space (the dialog then asks again).
    std::function<void(int32_t errorCode)> ReportError;
    // The medium check's questions: a notice (no medium) and a Yes/No question (data on it);
    // the answer is true for Yes.
    std::function<void(const QString& text)> TellMedium;
    std::function<bool(const QString& text)> AskMedium;

    // Recorder names for the choice: the writers found and "Save as an ISO-Image" last.
    QStringList Recorders() const;
    int RecorderCount() const;
    void SelectRecorder(const QString& name);
    // The index of the drive of that name; the drive count for none.
    int IndexOfRecorder(const QString& name) const;
    QString GetRecorderName(int index) const;
    static bool IsIsoImageEntry(const QString& name);
    void SetMultisessionMode(uint8_t mode);
    void SetAllowDVD(bool allow);
    // The file set: disc path ("A/B/a.jpg") to source file.
    QMap<QString, QString> Files() const;
    void ResetFileSet();
    // Files of the medium's last session are kept (unless multisession is off): new files are
    // added to what the medium holds.
    void ImportLastSession();
    void GetRootEntryNames(QStringList& names);

    // The inserted medium (as read last; CheckMedium and RefreshMedium read it again). Each is
    // false in ISO mode.
    bool MediumReady() const;
    bool MediumClosed() const;
    bool MediumErasable() const;
    bool MediumHasData() const;
    bool IsDVDMedium() const;
    int64_t FreeKB() const; // -1 in ISO mode
    bool HasEnoughSpace() const;
    bool CanWrite() const;
    // Reads the medium and decides whether writing may start; `labelText` takes the first text,
    // `erasable` whether the medium can be erased. Interactive: a missing medium is told and
    // data on the medium asked about.
    bool CheckMedium(bool interactive, QString* labelText, bool* erasable, int64_t neededKB, int mode);
    bool CheckMediumStatus(bool interactive, QString* labelText, bool* erasable);
    // Quick erase on a thread of its own; the end comes as EraseFinished.
    void EraseMedium();
    bool IsBusy() const;
    // A device change from the monitor: a volume that came or went fires MediumChanged.
    void DeviceChanged(uint32_t event, const TDeviceChangeHeader& header);

    // IDiscRecorder
    bool HasUsableWriter() override;
    bool HasWriteTarget() override;
    bool HasBlankMedium() override;
    bool IsIsoImageMode() const override;
    uint8_t MultisessionMode() const override;
    int32_t GetMediumState() const override;
    void RefreshMedium() override;
    void ClearFiles() override;
    void AddFile(const QString& sourceFile, const QString& discPath) override;
    void GetContentNames(QStringList& names) override;
    int32_t StartWrite(bool finalize, bool flag, const QString& volumeLabel) override;
    void ReportStatus(const QString& text, int32_t code) override;

Q_SIGNALS:
    void Progress(int percent, const QString& text);
    void Status(const QString& text, int32_t code);
    void Finished(const QString& text, int32_t code);
    void EraseFinished(const QString& text, int32_t code);
    void MediumChanged();

private:
    struct Private;
    int32_t WriteIsoImage(TPreparedImage& image);
    int32_t WriteDisc(const QString& volumeLabel, bool finalize, bool reload);
    int32_t Fail(const QString& detail);
    void Finish(const QString& text, int32_t code);
    TDiscMediumInfo ReadMedium();
    TDiscMediumInfo CachedMedium() const;
    int RecorderCountOfDrives() const;
    bool AllowDVD() const;

    mutable QMutex m_mutex;
    QStringList m_drives;
    bool m_isoMode = true;
    uint8_t m_multisession = 1;
    bool m_allowDVD = true;
    QMap<QString, QString> m_files;
    const std::unique_ptr<Private> d;
};

// The process-wide recorder, made on first use; freed again by FreeDiscRecorder.
TDiscRecorder* GetDiscRecorder();
void FreeDiscRecorder();
// Puts the caller's recorder in place of the process-wide one (tests: one over a fake kit).
void InstallDiscRecorder(std::unique_ptr<TDiscRecorder> recorder);

} // namespace woc
