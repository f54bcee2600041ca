#pragma once
// Which progress window the main window shows for message 1225, and when.
//
// Workers post a progress kind and a value; the window itself (texts, animation and size per
// kind) is built elsewhere and reached through IProgressWindow and its maker, which the windows'
// unit installs. Until one is installed a window that shows nothing stands in, so the rules
// below still run (locking the main window, the delay of the drive scan).
//
// TProgressArbiter holds the rules and nothing else: a running progress of one kind is not
// replaced by another (kind 13 gives way to any), kind 10 (a drive scan) shows its window only
// when it lasts longer than the delay, kinds 1 and 11 end it. Its clock, its timer and the
// locking of the main window come as hooks, so tests drive it with a fake clock.
//
// Main thread.

#include "foundation/messages/progress.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace woc {

class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    // Texts, animation, buttons and size for the kind.
    virtual void SetKind(uint8_t kind) = 0;
    virtual uint8_t Kind() const = 0;
    // The gauge in per cent.
    virtual void SetPosition(int percent) = 0;
    // Caption and cancel callback of the running progress.
    virtual void SetProgressData(const TAppProgressData& data) = 0;
    virtual bool IsShown() const = 0;
    // Shown without becoming the active window; `stayOnTop` as the main window's style was.
    virtual void ShowWindow(bool stayOnTop) = 0;
    virtual void SetStayOnTop(bool stayOnTop) = 0;
    virtual bool StaysOnTop() const = 0;
    virtual void BringToFront() = 0;
    // nullptr for a window that shows nothing.
    virtual QWidget* Widget() = 0;
};

using TProgressWindowMaker = std::function<std::unique_ptr<IProgressWindow>(QWidget* owner)>;
// An empty maker brings back the window that shows nothing.
void SetProgressWindowMaker(TProgressWindowMaker maker);
std::unique_ptr<IProgressWindow> MakeProgressWindow(QWidget* owner);

// The kind whose window waits for the delay: scanning a drive.
constexpr uint8_t kAppProgressDriveScan = 10;
// The kind that any other kind replaces.
constexpr uint8_t kAppProgressReplaceable = 13;
// How long a drive scan runs before its window shows, in milliseconds.
constexpr int kProgressDelayMs = 550;

class TProgressArbiter {
public:
    struct THooks {
        std::function<int64_t()> Clock;               // milliseconds, monotonic
        std::function<void(int intervalMs)> StartTimer; // the delay timer, repeating
        std::function<void()> StopTimer;
        std::function<void()> Lock;                   // the main window or the top modal dialog
        std::function<void()> Unlock;
        std::function<void()> DisableMainWindow;
        std::function<std::unique_ptr<IProgressWindow>()> MakeWindow;
        std::function<TAppProgressData()> ProgressData; // empty: the process-wide record
        bool MainStaysOnTop = false;                  // the main window's style at creation
    };

    explicit TProgressArbiter(THooks hooks);
    ~TProgressArbiter();
    TProgressArbiter(const TProgressArbiter&) = delete;
    TProgressArbiter& operator=(const TProgressArbiter&) = delete;

    // Message 1225: the kind and the value (a fraction; below 0 leaves the gauge).
    void OnProgress(uint8_t kind, float value);
    // The delay timer fired.
    void OnTimer() { TimerHandler(true); }

    IProgressWindow* Window() const { return m_window.get(); }
    bool TimerRunning() const { return m_timerRunning; }
    int DelayMs() const { return m_delayMs; }
    // Hides the window for the time of a message box: it only drops stay-on-top.
    bool DropStayOnTop();
    void RestoreStayOnTop(bool wasOnTop);

private:
    void Hide(uint8_t kind);
    void TimerHandler(bool fromTimer);
    void StopTimer();

    THooks m_hooks;
    std::unique_ptr<IProgressWindow> m_window;
    bool m_timerRunning = false;
    int64_t m_startTick = 0;
    int m_delayMs = kProgressDelayMs;
};

} // namespace woc
