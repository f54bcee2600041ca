#pragma once
// The user's settings, in four tabs (order, internet, software, device detection), shown in a
// dialog by action 10. Every value lives in the per-user registry configuration: the page reads
// them each time it is shown and writes back only what the user changed. An editable control
// carries its write type in the property "Tag" (see app/order/settings_storage.h); a change by
// the user raises it by 100, which is the mark the storage reads. Besides the marked values, OK
// always writes the device detection state (with the session autostart entry of the device
// detector for a user who may write it) and, where the design offers it, the "My Pictures"
// folder. Registered as "TSettingsFrame".
//
// The proxy password is kept as the registry configuration keeps it and is never logged.
//
// Main thread.

#include "ui/shell/page_services.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace woc {

class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECLabel;
class TECPanel;
class TECRadioButton;
class TRegConfiguration;
class TWOCApp;

inline constexpr char kResetMessagesText[] = "Enable all hints and messages, that have been disabled.";
inline constexpr char kAllMessagesShownText[] = "Currently all hints are being displayed.";
inline constexpr char kChoosePicturesPathTitle[] = "Chose path for \"My Pictures\"";
inline constexpr char kDeviceDetectionRunName[] = "Device Detection";

// Stores the device detection's start state ("DD State") and, for a user who may change the
// session's start (the configuration's IsAdmin), makes the detector's autostart entry for state 2
// and removes it otherwise.
void StoreDeviceDetectionStart(TRegConfiguration& config, int state, const QString& detectorProgram);

// The port as typed or pasted: a number of 0 or more stays, anything else becomes "0".
QString RepairProxyPort(const QString& text);

class TSettingsFrame : public QWidget {
    Q_OBJECT

public:
    explicit TSettingsFrame(TPageServices services, QWidget* parent = nullptr);
    ~TSettingsFrame() override;

    // Reads the configuration again and fills every control; shows the order tab.
    void OnShow();
    // A user change of an editable control: repairs the port, then marks the control changed.
    void FormChange(QObject* control);
    void UseProxyServerClick();
    void OKButtonClick();
    void CancelButtonClick();
    void ResetMessageButtonClick();
    void CustomPathButtonClick();
    void QuelmoLinkButtonClick();
    void ShowFileVersion();
    // The tabs: 0 order, 1 internet, 2 software, 3 device detection.
    void ShowTab(int index);
    int CurrentTab() const { return m_tab; }
    // The reset button's state and the label's text from the stored answers.
    void RefreshMessagesText();
    // The device detection options' enabling for the user's rights and the detector's state.
    void PrepareDeviceDetectionOptions();
    bool IsLoading() const { return m_loading; }

    // The device detector program the autostart entry runs.
    std::function<QString()> DetectorProgram;

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;
    TECButton* OrderTabButton = nullptr;
    TECButton* ConnectTabButton = nullptr;
    TECButton* UpdateTabButton = nullptr;
    TECButton* DevDetectionTabButton = nullptr;
    TECButton* DebugDlgButton = nullptr;
    TECPanel* PageControl = nullptr;
    TECPanel* OrderPage = nullptr;
    TECPanel* ConnectPage = nullptr;
    TECPanel* UpdatePage = nullptr;
    TECPanel* DevDetectionPage = nullptr;

    // Order page.
    TECLabel* StdFormatLabel = nullptr;
    TECComboBox* StdFormat = nullptr;
    TECLabel* StdQuantityLabel = nullptr;
    TECComboBox* StdQuantity = nullptr;
    TECLabel* UndoLevelsLabel = nullptr;
    TECComboBox* UndoLevels = nullptr;
    TECLabel* PBAutoSaveIntervalLabel = nullptr;
    TECComboBox* PBAutoSaveInterval = nullptr;
    TECCheckBox* JPG2000 = nullptr;
    TECButton* JPG2000InfoButton = nullptr;
    TECCheckBox* ExtTypes = nullptr;
    TECCheckBox* ShowUpselling = nullptr;
    TECCheckBox* ShowPhotobookWizard = nullptr;
    TECCheckBox* ShowTour = nullptr;
    TECLabel* CustomPathLabel = nullptr;
    TECEdit* CustomPicturePathEdit = nullptr;
    TECButton* CustomPathButton = nullptr;
    TECLabel* ResetMessagesLabel = nullptr;
    TECButton* ResetMessageButton = nullptr;
    TECLabel* OptimizeImageForTransferTitleLabel = nullptr;
    TECRadioButton* DoOptimizePrintRadioButton = nullptr;
    TECRadioButton* DoNotOptimizePrintRadioButton = nullptr;

    // Internet page.
    TECCheckBox* UseProxyServer = nullptr;
    TECLabel* HostnameLabel = nullptr;
    TECEdit* ProxyHostname = nullptr;
    TECLabel* PortLabel = nullptr;
    TECEdit* ProxyPort = nullptr;
    TECLabel* UserLabel = nullptr;
    TECEdit* ProxyLogin = nullptr;
    TECLabel* PassLabel = nullptr;
    TECEdit* ProxyPassword = nullptr;
    TECCheckBox* AutoDisconnect = nullptr;

    // Software page.
    TECLabel* VersionLabel = nullptr;
    TECLabel* FileVersionLabel = nullptr;
    TECLabel* CopyrightLabel = nullptr;
    TECButton* RegisterButton = nullptr;
    TECLabel* UpdateAutoModeLabel = nullptr;
    TECComboBox* UpdateAutoModeCombo = nullptr;
    TECButton* QuelmoLinkButton = nullptr;

    // Device detection page.
    TECRadioButton* ddNeverRadioButton = nullptr;
    TECRadioButton* ddAppRunningRadioButton = nullptr;
    TECRadioButton* ddAlwaysRadioButton = nullptr;

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TWOCApp* App() const;
    TRegConfiguration* Config() const;
    QByteArray TextSetting(const char* name) const;
    void BuildOrderPage();
    void BuildConnectPage();
    void BuildUpdatePage();
    void BuildDevDetectionPage();
    void ConnectChanges();
    void FillControls(TRegConfiguration& config);
    void EnableProxyFields();
    void CloseDialog(int result);

    TPageServices m_services;
    bool m_loading = true;
    int m_tab = 0;
    std::vector<TECButton*> m_tabButtons;
    std::vector<TECPanel*> m_pages;
};

} // namespace woc
