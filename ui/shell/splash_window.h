#pragma once
// The splash window of the start: the lab's picture "Images/splashscreen.png" with the
// start-up step line "StepLabel" over it. The start-up writes each step's text into the line's
// "text" property and, at its end, the time until which the splash stays into the window's tag
// (SetControlTag, the start-up's millisecond clock). From then on the window checks every 50 ms;
// once the time is reached, or earlier when a modal dialog asks the customer something, it
// enables the main window and frees itself. The user cannot close it. Without its picture the window has size 0, and the start-up shows none. Main thread.

#include "controls/base/ec_label.h"
#include "ui/shell/page_services.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QTimer;

namespace woc {

class TECImage;

// The step line: a styled label whose wide text is the "text" property the start-up writes.
class TSplashStepLabel : public TECLabel {
    Q_OBJECT
    Q_PROPERTY(QString text READ WideCaption WRITE SetWideCaption)

public:
    using TECLabel::TECLabel;
};

class TSplashForm : public QWidget {
    Q_OBJECT

public:
    using TClock = std::function<int64_t()>;
    static constexpr int kTimerInterval = 50;

    // The main window it enables is the services' application's. Without a clock the start-up's
    // (SystemMilliseconds).
    explicit TSplashForm(TPageServices services, TClock clock = {});

    // One check of the timer: when the tag is set and reached (or a modal dialog is open), the
    // main window is enabled and the splash freed (later, from the event loop).
    void SplashTimerTimer();

    TECImage* SplashImage = nullptr;
    TSplashStepLabel* StepLabel = nullptr;
    QTimer* SplashTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TPageServices m_services;
    TClock m_clock;
    bool m_finished = false;
};

} // namespace woc
