/*
 * Decides when a progress window is made, shown and freed, and when the main window is locked
 * meanwhile. A kind enters at OnProgress, which ends the running progress, turns the kind away or
 * takes it over, then passes on gauge and caption. The window of a drive scan stays hidden until
 * the timer or a later message finds the delay over and TimerHandler shows it. Clock, timer and
 * locks are hooks the owner supplies.
 */
#include "ui/shell/progress_control.h"

#include "foundation/log/log.h"

#include <cmath>

namespace woc {
namespace {

// Stands in until the progress windows' unit installs its maker: it keeps its state and shows
// nothing.
class TSilentProgressWindow : public IProgressWindow {
public:
    void SetKind(uint8_t kind) override { m_kind = kind; }
    uint8_t Kind() const override { return m_kind; }
    void SetPosition(int) override {}
    void SetProgressData(const TAppProgressData&) override {}
    bool IsShown() const override { return false; }
    void ShowWindow(bool stayOnTop) override { m_onTop = stayOnTop; }
    void SetStayOnTop(bool stayOnTop) override { m_onTop = stayOnTop; }
    bool StaysOnTop() const override { return m_onTop; }
    void BringToFront() override {}
    QWidget* Widget() override { return nullptr; }

private:
    uint8_t m_kind = 0;
    bool m_onTop = false;
};

TProgressWindowMaker& Maker()
{
    static TProgressWindowMaker maker;
    return maker;
}

} // namespace

void SetProgressWindowMaker(TProgressWindowMaker maker)
{
    Maker() = std::move(maker);
}

std::unique_ptr<IProgressWindow> MakeProgressWindow(QWidget* owner)
{
    // A maker may also return nullptr; the silent window then steps in, so the caller gets a
    // window in either case.
    if (Maker())
        if (auto window = Maker()(owner))
            return window;
    return std::make_unique<TSilentProgressWindow>();
}

TProgressArbiter::TProgressArbiter(THooks hooks) : m_hooks(std::move(hooks)) {}

TProgressArbiter::~TProgressArbiter() = default;

void TProgressArbiter::StopTimer()
{
    if (m_timerRunning && m_hooks.StopTimer)
        m_hooks.StopTimer();
    m_timerRunning = false;
}

void TProgressArbiter::Hide(uint8_t kind)
{
    LogMessage(kind == kAppProgressHide ? QByteArray("psHide") : QByteArray("psHideImageViewProgress"), "IV");
    m_startTick = m_hooks.Clock();
    if (!m_window)
        return;
    // Stopped for both hide kinds, even when the window itself stays.
    StopTimer();
    // The image views end only their own progress, the drive scan.
    if (kind == kAppProgressHide || m_window->Kind() == kAppProgressDriveScan) {
        m_hooks.Unlock();
        m_window.reset();
    }
}

void TProgressArbiter::OnProgress(uint8_t kind, float value)
{
    if (kind == kAppProgressHide || kind == kAppProgressHideImageView) {
        // There is no return after this: if the image views' hide leaves another kind's window
        // standing, the value and data below still reach it.
        Hide(kind);
    } else if (kind != kAppProgressUpdate && kind != kAppProgressTransfer) {
        // A transfer only moves the gauge of a window already shown.
        if (m_window && m_window->IsShown() && m_window->Kind() != kAppProgressReplaceable && m_window->Kind() != kind)
            return; // a running progress of another kind stays
        if (!m_window)
            m_window = m_hooks.MakeWindow();
        // A window that exists but is still hidden does not turn a new kind away; it is switched
        // to that kind here.
        m_window->SetKind(kind);
        m_hooks.Lock();
        m_window->BringToFront();
        if (kind == kAppProgressDriveScan) {
            if (!m_timerRunning) {
                m_startTick = m_hooks.Clock();
                m_timerRunning = true;
                m_hooks.StartTimer(m_delayMs);
                m_hooks.Lock();
                m_window->SetStayOnTop(false); // it stays hidden until the delay is over
            }
            // Messages check the clock as well as the timer. With a start at 1000 and a delay of
            // 550, a message at 1550 leaves the window hidden and one at 1551 shows it.
            if (m_hooks.Clock() > m_startTick + m_delayMs)
                TimerHandler(false);
        } else if (!m_window->IsShown()) {
            m_window->ShowWindow(m_hooks.MainStaysOnTop);
            m_hooks.Lock();
        }
        if (!m_window)
            return;
    }
    // Halves go to the even neighbour in the default rounding mode: 0.125 gives 12, 0.375 gives
    // 38.
    if (value >= 0.0f && m_window)
        m_window->SetPosition(static_cast<int>(std::nearbyint(double(value) * 100.0)));
    if (m_window)
        m_window->SetProgressData(m_hooks.ProgressData ? m_hooks.ProgressData() : GetAppProgressData());
}

void TProgressArbiter::TimerHandler(bool fromTimer)
{
    // A tick delivered after StopTimer must not bring up a window for a scan that has ended.
    if (fromTimer && !m_timerRunning)
        return;
    if (m_window && !m_window->IsShown()) {
        m_window->ShowWindow(false);
        m_window->BringToFront();
    }
    m_hooks.DisableMainWindow();
}

bool TProgressArbiter::DropStayOnTop()
{
    if (!m_window || !m_window->IsShown() || !m_window->StaysOnTop())
        return false;
    m_window->SetStayOnTop(false);
    // The answer is meant for RestoreStayOnTop, so a window that was not on top is not raised
    // afterwards.
    return true;
}

void TProgressArbiter::RestoreStayOnTop(bool wasOnTop)
{
    // The progress may have ended while the message box was open, so the window is checked again.
    if (wasOnTop && m_window)
        m_window->SetStayOnTop(true);
}

} // namespace woc
