/*
 * Drives the progress arbiter with a hand-set clock and hooks that write into plain fields, so
 * that no real time passes and no widget is made. A test feeds timed messages through the rig,
 * which sets the clock before each one; the arbiter answers through the hooks and through a
 * recording window, and the test then reads the fields. The window's state belongs to the rig, so
 * it can still be checked after the arbiter has freed the window.
 */
#include "ui/shell/progress_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace woc {
namespace {

struct TWindowState {
    bool Exists = false;
    bool Shown = false;
    bool EverShown = false;
    uint8_t Kind = 0;
    int Position = -1;
    bool OnTop = false;
};

// Records what the arbiter does to the window; the state outlives the window it describes.
class TRecordingWindow : public IProgressWindow {
public:
    // Making a window resets the whole state, so EverShown and the other fields speak of the
    // latest window only. The braces set the first field, Exists, and leave the rest at their
    // defaults.
    explicit TRecordingWindow(TWindowState& state) : m_state(state) { m_state = TWindowState{true}; }
    ~TRecordingWindow() override
    {
        // EverShown, Kind and Position stay as they were, so a test can tell a window that was
        // shown and freed from one that never showed.
        m_state.Exists = false;
        m_state.Shown = false;
    }
    void SetKind(uint8_t kind) override { m_state.Kind = kind; }
    uint8_t Kind() const override { return m_state.Kind; }
    void SetPosition(int percent) override { m_state.Position = percent; }
    void SetProgressData(const TAppProgressData&) override {}
    bool IsShown() const override { return m_state.Shown; }
    void ShowWindow(bool stayOnTop) override
    {
        m_state.Shown = m_state.EverShown = true;
        m_state.OnTop = stayOnTop;
    }
    void SetStayOnTop(bool stayOnTop) override { m_state.OnTop = stayOnTop; }
    bool StaysOnTop() const override { return m_state.OnTop; }
    void BringToFront() override {}
    QWidget* Widget() override { return nullptr; }

private:
    TWindowState& m_state;
};

// One input at a time in milliseconds on the rig's clock. Value is a fraction, 0.25 for 25
// percent; the steps that hide a window pass -1.
struct TStep {
    int64_t Time;
    int Kind;     // -1: the delay timer fires
    float Value;
};

struct TRig {
    int64_t Now = 0;
    bool Locked = false;
    int Locks = 0;
    int Unlocks = 0;
    bool TimerOn = false;
    TWindowState Window;
    // Declared last and so destroyed first: a window it still holds writes to Window in its
    // destructor, and the hooks use the fields above.
    std::unique_ptr<TProgressArbiter> Arbiter;

    TRig()
    {
        TProgressArbiter::THooks hooks;
        // The hooks keep the rig's address, so a rig must stay where it was made.
        hooks.Clock = [this] { return Now; };
        // The delay asked for is ignored; a step of kind -1 decides when the timer fires.
        hooks.StartTimer = [this](int) { TimerOn = true; };
        hooks.StopTimer = [this] { TimerOn = false; };
        hooks.Lock = [this] {
            Locked = true;
            ++Locks;
        };
        hooks.Unlock = [this] {
            Locked = false;
            ++Unlocks;
        };
        // Counts as locked but leaves Locks alone, which counts calls of the Lock hook only.
        hooks.DisableMainWindow = [this] { Locked = true; };
        hooks.MakeWindow = [this] { return std::make_unique<TRecordingWindow>(Window); };
        hooks.ProgressData = [] { return TAppProgressData(); };
        Arbiter = std::make_unique<TProgressArbiter>(std::move(hooks));
    }

    void Run(const std::vector<TStep>& steps)
    {
        for (const TStep& step : steps) {
            Now = step.Time;
            if (step.Kind < 0) {
                // A timer that was stopped, or never started, does not fire, so such a step does
                // nothing.
                if (TimerOn)
                    Arbiter->OnTimer();
            } else {
                Arbiter->OnProgress(uint8_t(step.Kind), step.Value);
            }
        }
    }
};

TEST(ProgressArbiterTest, KindsReplaceHideAndWaitAsTheRulesSay)
{
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        bool Exists;
        bool EverShown;
        int Kind;
        int Position;
        bool Locked;
    };
    // Kind 10 waits before it shows. At 500 ms there is no window yet; at 550 the timer makes one
    // at the 0 of the first message; at 551 a message makes one at its own 60 percent without any
    // timer step. In the rounding case 0.125 is 12.5 percent and goes to the even 12.
    const std::vector<TCase> cases = {
        {"a shown kind 3 ignores kind 5", {{0, 3, 0.1f}, {10, 5, 0.2f}}, true, true, 3, 10, true},
        {"the same kind moves on", {{0, 3, 0.1f}, {10, 3, 0.25f}}, true, true, 3, 25, true},
        {"kind 13 takes any kind", {{0, 13, 0.0f}, {10, 5, 0.5f}}, true, true, 5, 50, true},
        {"kind 0 moves only the gauge, rounded half to even", {{0, 4, 0.0f}, {10, 0, 0.125f}}, true, true, 4, 12, true},
        {"hiding frees and unlocks", {{0, 3, 0.4f}, {10, 1, -1.0f}}, false, true, 0, 0, false},
        {"kind 11 leaves another kind's window", {{0, 3, 0.4f}, {10, 11, -1.0f}}, true, true, 3, 40, true},
        {"kind 11 frees the drive scan",
         {{0, 10, 0.0f}, {700, 10, 0.3f}, {800, 11, -1.0f}}, false, true, 0, 0, false},
        {"a 500 ms drive scan never shows", {{0, 10, 0.0f}, {500, 10, 0.5f}, {500, 1, -1.0f}}, false, false, 0, 0,
         false},
        {"a drive scan past the delay shows on the next message", {{0, 10, 0.0f}, {551, 10, 0.6f}}, true, true, 10, 60,
         true},
        {"a drive scan shows when the timer fires", {{0, 10, 0.0f}, {550, -1, 0}}, true, true, 10, 0, true},
        {"a transfer without a window makes none", {{0, 14, 0.5f}}, false, false, 0, 0, false},
        {"a transfer moves a shown window's gauge", {{0, 3, 0.1f}, {10, 14, 0.9f}}, true, true, 3, 90, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        rig.Run(c.Steps);
        EXPECT_EQ(rig.Window.Exists, c.Exists);
        EXPECT_EQ(rig.Window.EverShown, c.EverShown);
        EXPECT_EQ(rig.Locked, c.Locked);
        // Without a window the kind and position are not compared; the zeros in those rows only
        // fill the fields.
        if (c.Exists) {
            EXPECT_EQ(rig.Window.Kind, c.Kind);
            EXPECT_EQ(rig.Window.Position, c.Position);
        }
    }
}

// The late tick goes straight to OnTimer, because Run would drop it while TimerOn is false.
TEST(ProgressArbiterTest, AShortDriveScanLocksAndUnlocksWithoutAWindow)
{
    TRig rig;
    rig.Run({{0, 10, 0.0f}});
    EXPECT_TRUE(rig.Locked);
    EXPECT_TRUE(rig.TimerOn);
    EXPECT_FALSE(rig.Window.Shown);
    rig.Run({{500, 1, -1.0f}});
    EXPECT_FALSE(rig.Locked);
    EXPECT_FALSE(rig.TimerOn);
    EXPECT_GE(rig.Unlocks, 1);
    // A timer tick that arrives after the end changes nothing.
    rig.Arbiter->OnTimer();
    EXPECT_FALSE(rig.Locked);
    EXPECT_FALSE(rig.Window.EverShown);
}

TEST(ProgressArbiterTest, AMessageBoxDropsStayOnTopForItsTime)
{
    TRig rig;
    rig.Run({{0, 3, 0.0f}});
    // Set by hand, so the test does not depend on how the arbiter showed the window.
    rig.Window.OnTop = true;
    const bool was = rig.Arbiter->DropStayOnTop();
    EXPECT_TRUE(was);
    EXPECT_FALSE(rig.Window.OnTop);
    // Only the stay-on-top flag is dropped; the window itself remains visible.
    EXPECT_TRUE(rig.Window.Shown);
    rig.Arbiter->RestoreStayOnTop(was);
    EXPECT_TRUE(rig.Window.OnTop);
}

} // namespace
} // namespace woc
