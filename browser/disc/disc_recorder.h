#pragma once
// The program's one disc recorder: the order protocols fill its file set and write it onto a
// disc or, with the pseudo-recorder "Save as an ISO-Image", into an ISO image file the user
// chooses. The image is written through libisofs into a temporary "iso_burn_*" file beside the
// chosen one and renamed onto it (replacing) only after success, so a failed write never leaves
// a broken image under the chosen name.
//
// The order thread calls the recorder while the pages read it: its state is guarded. Its
// outcome reaches widgets through the Finished, Progress and Status signals (queued to them).

#include "app/core/disc_recorder.h"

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

// Whether a folder with `freeBytes` free takes an image of `blocks` 2048-byte blocks.
bool HasSpaceForBlocks(int64_t freeBytes, int64_t blocks);

// The finished code and text of a failed write by the writer's sense code (key, ASC, ASCQ as
// 0xAAQQ): no medium 0x3A00-0x3A04 gives -4, a locked medium 0x2C00 or 0x3000 gives -5,
// anything else -3 with the writer's own text on a second line.
int32_t WriteErrorCode(uint32_t senseCode, const QString& writerText, QString& text);

class TDiscRecorder : public QObject, public IDiscRecorder {
    Q_OBJECT

public:
    explicit TDiscRecorder(QObject* parent = nullptr);
    ~TDiscRecorder() override;

    // Ports, replaced by tests. The ISO file the user chooses (empty: cancelled); the free bytes
    // of a folder's drive; the image file opened for writing.
    std::function<QString()> AskIsoPath;
    std::function<int64_t(const QString& folder)> FreeBytes;
    std::function<std::unique_ptr<QIODevice>(const QString& path)> OpenImageFile;
    // Shown when the chosen folder lacks space (the dialog then asks again).
    std::function<void(int32_t errorCode)> ReportError;

    // Recorder names for the choice: the writers found and "Save as an ISO-Image" last.
    QStringList Recorders() const;
    int RecorderCount() const;
    void SelectRecorder(const QString& name);
    void SetMultisessionMode(uint8_t mode);
    void SetAllowDVD(bool allow);
    // The file set: disc path ("A/B/a.jpg") to source file.
    QMap<QString, QString> Files() const;

    // IDiscRecorder
    bool HasUsableWriter() override;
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

private:
    int32_t WriteIsoImage(const QString& volumeLabel);
    void Finish(const QString& text, int32_t code);

    mutable QMutex m_mutex;
    QStringList m_drives;
    bool m_isoMode = true;
    uint8_t m_multisession = 1;
    bool m_allowDVD = true;
    QMap<QString, QString> m_files;
};

// The process-wide recorder, made on first use; freed again by FreeDiscRecorder.
TDiscRecorder* GetDiscRecorder();
void FreeDiscRecorder();

} // namespace woc
