#pragma once
// The backup's recorder: the program's disc recorder behind the interface the organizer's backup
// uses. The recorder writes ISO images (the pseudo-recorder "Save as an ISO-Image"); a medium in
// that mode always takes the backup and is never erasable. Its end reaches the backup through
// OnFinished. Main thread.

#include "browser/organizer/ctx_organizing.h"

#include <QMetaObject>

namespace woc {

class TDiscRecorder;

class TDiscBackupRecorder : public IBackupRecorder {
public:
    // Without a recorder the program's one (GetDiscRecorder).
    explicit TDiscBackupRecorder(TDiscRecorder* recorder = nullptr);
    ~TDiscBackupRecorder() override;

    QStringList Recorders() override;
    void SelectRecorder(const QString& name) override;
    void SetMultisessionMode(uint8_t mode) override;
    void SetAllowDVD(bool allow) override;
    bool CheckMedium(bool interactive, QString& info, bool& erasable, int64_t neededKB) override;
    void EraseMedium() override;
    void ResetFileSet() override;
    void ImportLastSession() override;
    void AddFile(const QString& sourceFile, const QString& discPath) override;
    void StartWrite(bool finalize, bool reload, const QString& volumeLabel) override;

private:
    TDiscRecorder* Recorder;
    QMetaObject::Connection FinishedConnection;
};

} // namespace woc
