#pragma once
// The full-screen slide show: a black borderless window that shows picture files one at a time
// with the control bar at the bottom, fading each new picture in over 1500 ms. A render thread
// prepares screen-sized pictures for the slides within two of the current one; the prepared set
// itself lives on the main thread only: the thread gets a snapshot of which slides to render and
// hands each result back through a queued call, so nothing is shared without a lock.
//
// A lab may name its own slide-show library instead (the setting "slideshow_dll"); it is loaded
// only from an absolute path inside the program folder, never through the library search path,
// and gets the show when its "StartSlideShow" answers non-zero.
//
// Main thread, except TRenderThread's run.

#include "browser/organizer/slide_control_bar.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace woc {

// The library hand-off. Result non-zero: the library took the show over. Zero also when the
// library is refused (not an absolute path inside `programFolder`), cannot be loaded or lacks
// "StartSlideShow". The library stays loaded until the process ends.
int StartExternalSlideShow(const QString& libraryPath, uintptr_t parentWindow, const QStringList& files,
                           const QString& programPath, int value, const QString& programFolder);
// Whether a configured library or program path may be used: absolute, inside the folder.
bool IsInsideProgramFolder(const QString& path, const QString& programFolder);

// One slide at screen size: the picture fitted in and centred on black, or the error slide.
QImage RenderSlide(const QString& fileName, const QSize& screen);
// Black with "The picture cannot be displayed." (in the language texts) in 18 pt white, centred,
// its top at half height. Called on the render thread: the texts are guarded.
QImage ErrorSlide(const QSize& screen);

class TSlideShowForm : public QWidget, public ISlideShowControl {
    Q_OBJECT

public:
    explicit TSlideShowForm(QWidget* parent = nullptr);
    ~TSlideShowForm() override;

    // Ports, replaced by tests: the slide maker (called on the render thread), the clock of the
    // fades (ms) and whether rendering runs inline instead of on a thread (a test's synchronous
    // renderer; the prepared messages are still posted).
    std::function<QImage(const QString& fileName, const QSize& screen)> Renderer = RenderSlide;
    std::function<int64_t()> Clock;
    bool RenderInline = false;
    QSize ScreenSize;

    QWidget* CreateControlBar();
    void SetFiles(const QStringList& files);
    const QStringList& Files() const { return FilesValue; }

    // ---- state
    int CurrentIndex() const { return CurrentIndexValue; }
    int PendingIndex() const { return PendingIndexValue; }
    bool RenderIdle() const { return RenderIdleValue; }
    bool AutoMode() const { return AutoModeValue; }
    bool IsPrepared(int index) const;
    int PreparedCount() const;
    bool Fading() const { return FadeActive; }
    // The picture on screen.
    const QImage& ShownImage() const { return Shown; }
    static constexpr int TransitionTime = 1500;
    QTimer* IntegrityTimer;
    QTimer* AutoPlayTimer;
    QWidget* BottomPanel;

    void ShowSlide(int index);
    void StartThread(int index);
    void StopRenderThread();
    void PrefetchNeighbours();
    void DropFarSlides();
    void IntegrityTimerTimer();
    void AutoPlayTimerTimer();
    void SetAutoPlayInterval(int milliseconds);
    void SetAutoMode(bool on);
    // Activation: the first slide and the integrity timer.
    void FormActivate();

    // ISlideShowControl (the control bar)
    void ShowPrevious() override;
    void ShowNext() override;
    void SetAutoInterval(int milliseconds) override { SetAutoPlayInterval(milliseconds); }
    void SetAutoPlay(bool on) override { SetAutoMode(on); }
    void CloseShow() override { close(); }

    // Called by the render thread's queued store.
    void StoreSlide(int index, const QImage& image, uint32_t generation);

Q_SIGNALS:
    void Closed();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class TRenderThread;
    void StartTransition();
    void FadeStep();
    void FadeDone();
    void ArrangePanels();
    QSize SlideSize() const;
    int64_t Now() const;

    QStringList FilesValue;
    std::vector<std::optional<QImage>> Prepared;
    std::unique_ptr<TRenderThread> RenderThread;
    uint32_t RenderGeneration = 0;
    bool RenderIdleValue = true;
    int CurrentIndexValue = 0;
    int PendingIndexValue = 0;
    bool AutoModeValue = false;
    int AutoPlayInterval = 0;
    bool Started = false; // the first slide was shown
    QImage Shown;
    QImage FadeBitmap;
    int64_t FadeStart = 0;
    // Each fade carries its number in its messages: a change of slide during a fade starts a new
    // chain, and the old chain's steps are dropped instead of running beside it.
    uintptr_t FadeGeneration = 0;
    bool FadeActive = false;
    bool CursorHidden = false;
    bool WaitCursorShown = false;
    ISlideControlBar* ControlBar = nullptr;
};

// The organizer's show of these files: the lab's library when "slideshow_dll" names one that
// takes over, else the built-in show, full screen and modal; returns when it is closed.
void ShowSlideShow(const QStringList& files, const QString& libraryPath, const QString& programPath, QWidget* owner,
                   const QString& programFolder);

// The one running show (the control bar and the timers act on it); nullptr when none runs.
TSlideShowForm* RunningSlideShow();

} // namespace woc
