#pragma once
// The page that shows an online order's upload: progress of the picture being sent and of all
// pictures, the picture's thumbnail, the speed and the time remaining, with Cancel. The main
// window makes it at the upload's start report, forwards each report (message 1224 with the
// report's code) and frees it at the end report. A cancelled (1226) or failed (1398) order
// leaves the page for the order overview (or the login page) and posts the end report.
// Main thread.

#include "ui/shell/page_services.h"
#include "foundation/messages/progress.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QTimer;

namespace woc {

class TECButton;
class TECCheckBox;
class TECGauge;
class TECLabel;
class TECPanel;

// The time remaining: "-" while less than 300 ms have passed, else from the mean rate so far
// "N sec", "mm:ss min" or "hh:mm:ss hrs".
QString UploadTimeRemaining(int64_t elapsedMs, uint32_t totalBytes, float totalProgress);
QString FormatSecondsRemaining(int64_t seconds);

// The name of the picture whose thumbnail is shown: a JPEG 2000 upload file has a "_tmb.jpg"
// companion.
QString UploadThumbnailName(const QString& fileName);

// The speed over the last ten timer ticks: windows of 11 samples of the total progress and the
// elapsed time, oldest first.
class TUploadSpeed {
public:
    // Bytes per millisecond (shown as KB/s) since the oldest sample; then the samples move on.
    double Tick(int64_t elapsedMs, float totalProgress, uint32_t totalBytes);

private:
    std::array<float, 11> m_progress{};
    std::array<int64_t, 11> m_elapsed{};
};

class TUploadFrame : public QWidget {
    Q_OBJECT

public:
    explicit TUploadFrame(TPageServices services, QWidget* parent = nullptr);

    void UpdateProgress(int kind);
    void Timer1Timer();
    void CancelUploadButtonClick();
    // The clock of the speed and time display (tests give their own).
    std::function<int64_t()> Clock;

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* UploadContent = nullptr;
    TECButton* HeaderButton = nullptr;
    QLabel* UploadImage = nullptr;
    TECLabel* ImageProgressLabel = nullptr;
    TECLabel* OrderProgressLabel = nullptr;
    TECGauge* ImageProgress = nullptr;
    TECGauge* TotalProgress = nullptr;
    TECLabel* SpeedLabel = nullptr;
    TECLabel* TimeLabel = nullptr;
    TECLabel* SaveAllPhotosInOnlineAlbumLabel = nullptr;
    TECCheckBox* AutoDisconnectCheck = nullptr;
    TECButton* CancelUploadButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
    void LeaveUpload();
    int64_t Elapsed() const;

    QElapsedTimer m_started;
    QTimer* m_timer = nullptr;
    QString m_lastFile;
    float m_totalProgress = 0;
    uint32_t m_totalBytes = 0;
    TUploadSpeed m_speed;
    TNotifyEvent m_onCancel;
};

} // namespace woc
