#pragma once
// "Burn backup on CD": the view of the organizer's picture backup, shown in a dialog for action
// 49. The user chooses what to save (pictures not yet saved, all, selected), the recorder and
// whether the medium is finished, and starts, erases or closes; all logic is the organizer data
// module's, this page mirrors its state into the controls. The page refuses to be left while the
// backup erases or writes. Registered as "TCDBackupFrame".
//
// Main thread.

#include "ui/shell/page_services.h"

#include <QWidget>

#include <array>
#include <memory>

namespace woc {

class IBackupRecorder;
class TCtxOrganizing;
class TECButton;
class TECCheckBox;
class TECComboBox;
class TECGauge;
class TECLabel;
class TECPanel;
class TECRadioButton;

inline constexpr char kBackupHelpTopic[] = "49";

class TFrameCDBackup : public QWidget {
    Q_OBJECT

public:
    // Without a module the process-wide one; without a recorder the program's disc recorder.
    explicit TFrameCDBackup(TPageServices services, QWidget* parent = nullptr, TCtxOrganizing* module = nullptr,
                            IBackupRecorder* recorder = nullptr);
    ~TFrameCDBackup() override;

    std::array<TECRadioButton*, 3> ModeRadioButtons{}; // not yet saved, all, selected
    TECComboBox* RecorderComboBox = nullptr;
    TECLabel* MediumInfoLabel = nullptr;
    TECLabel* BurnStatusLabel = nullptr;
    TECLabel* ErrorLabel = nullptr;
    TECCheckBox* CloseMediumCheckBox = nullptr;
    TECGauge* ProgressBar = nullptr;
    TECButton* ErasewMediumButton = nullptr;
    TECButton* UpdateInfoButton = nullptr;
    TECButton* CDBurnButton = nullptr;
    TECButton* CloseButton = nullptr;
    TECButton* HelpButton = nullptr;

    void BackupModeChanged();
    void RecorderChange();
    // The recorder's status and progress.
    void RecorderStatus(const QString& text);
    void RecorderProgress(int percent, const QString& text);

protected:
    bool event(QEvent* e) override;

private:
    void Mirror();

    TPageServices m_services;

    TCtxOrganizing* Module;
    std::unique_ptr<IBackupRecorder> OwnRecorder;
    IBackupRecorder* Recorder;
    bool Mirroring = false;
};

void InstallCDBackupPage(TPageServices services);

} // namespace woc
