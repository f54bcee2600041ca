/*
 * Shows pictures full screen with fades between them, or hands them to an external library.
 * ShowSlide fades to a prepared slide or starts rendering around it; finished images return to the
 * main thread as queued calls, land in Prepared and post a message that leads back to ShowSlide. A
 * fade is a chain of posted messages, numbered so that an earlier chain's steps are dropped. Its
 * end prefetches neighbours and releases distant slides, while a one-second timer retires finished
 * threads and restarts stalled rendering. Prepared, Shown and the index fields belong to the main
 * thread.
 */
#include "browser/organizer/slide_show.h"

#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/files/image_utils.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibrary>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <cmath>
#include <exception>

namespace woc {

namespace {

TSlideShowForm*& RunningForm()
{
    static TSlideShowForm* form = nullptr;
    return form;
}

// The library of the lab's own slide show: loaded once, kept until the process ends.
QLibrary*& ExternalLibrary()
{
    static QLibrary* library = nullptr;
    return library;
}

// The export's C signature: window, the names each followed by CR LF (UTF-16, zero-terminated),
// the integer, the program path (8-bit, zero-terminated).
using TStartSlideShow = int (*)(uintptr_t window, const char16_t* files, int value, const char* program);

// With 2, at most five slides stay prepared after a fade: for slide 7 those are 5 to 9.
constexpr int kWindowReach = 2; // slides kept on each side of the current one

} // namespace

bool IsInsideProgramFolder(const QString& path, const QString& programFolder)
{
    if (path.isEmpty() || programFolder.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // Canonical paths have links and ".." resolved, so the comparison sees real locations; a path
    // that does not exist comes back empty and gives false.
    const QString folder = QDir(programFolder).canonicalPath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash keeps /opt/app2/x.so out when the folder is /opt/app.
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

// Returns the library's own result, or 0 when it could not be loaded or lacks the export;
// ShowSlideShow then shows its own form.
int StartExternalSlideShow(const QString& libraryPath, uintptr_t parentWindow, const QStringList& files,
                           const QString& programPath, int value, const QString& programFolder)
{
    QLibrary*& library = ExternalLibrary();
    // Once a library is loaded, later calls use it whatever path they pass.
    if (!library) {
        // A relative name would go through the library search path, and the setting comes from
        // data an update may replace: only a library shipped in the program folder is loaded.
        if (!IsInsideProgramFolder(libraryPath, programFolder)) {
            LogWide(QStringLiteral("Slide show library refused: %1").arg(libraryPath));
            return 0;
        }
        auto candidate = std::make_unique<QLibrary>(QFileInfo(libraryPath).canonicalFilePath());
        if (!candidate->load())
            return 0; // tried again at the next start
        library = candidate.release();
    }
    const auto start = reinterpret_cast<TStartSlideShow>(library->resolve("StartSlideShow"));
    if (!start)
        return 0;
    QString joined;
    // a.jpg and b.jpg give a.jpg CR LF b.jpg CR LF. Only buffer addresses are passed on, so both
    // strings must live until the call returns.
    for (const QString& file : files)
        joined += file + QStringLiteral("\r\n");
    const QByteArray program = programPath.toLocal8Bit();
    return start(parentWindow, reinterpret_cast<const char16_t*>(joined.utf16()), value, program.constData());
}

QImage ErrorSlide(const QSize& screen)
{
    QImage image(screen.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text starts at half the height, and the lower part gets the odd pixel: a height of 801
    // gives a top of 400 and 401 rows.
    const QRect below(0, image.height() / 2, image.width(), image.height() - image.height() / 2);
    painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop, TranslateText("The picture cannot be displayed."));
    return image;
}

QImage RenderSlide(const QString& fileName, const QSize& screen)
{
    try {
        int width = 0;
        int height = 0;
        const QImage picture = GetImageUtils().LoadFittedBitmap(fileName, screen.width(), screen.height(), width, height);
        if (picture.isNull())
            return ErrorSlide(screen);
        QImage image(screen, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // A picture 1200 wide on a 1920 screen starts at x = 360, with black on both sides.
        painter.drawImage((screen.width() - picture.width()) / 2, (screen.height() - picture.height()) / 2, picture);
        return image;
    } catch (const std::exception&) {
        return ErrorSlide(screen);
    }
}

TSlideShowForm* RunningSlideShow()
{
    return RunningForm();
}

// ---------------------------------------------------------------------------------------------
// The render thread: prepares the slides of one window that were not prepared when it started.

class TSlideShowForm::TRenderThread : public QThread {
public:
    struct TJob {
        int Index;
        bool Prepared; // at the start: only announced again
    };
    // Copies the list, size, generation and renderer while still on the creating thread, so run()
    // reads none of the form's changing fields; the form is then only a target for posts.
    TRenderThread(TSlideShowForm* form, std::vector<TJob> jobs, QStringList files, QSize screen, uint32_t generation)
        : Form(form)
        , Jobs(std::move(jobs))
        , FilesValue(std::move(files))
        , Screen(screen)
        , Generation(generation)
        , Renderer(form->Renderer)
    {
        setObjectName(QStringLiteral("TSlideShowForm.StartThread"));
    }
    // Read between jobs: a slide being rendered is finished first, so stopping can take as long as
    // one render.
    std::atomic<bool> StopRequested{false};

protected:
    void run() override
    {
        for (const TJob& job : Jobs) {
            if (StopRequested)
                return;
            if (job.Prepared) {
                // A slide that was already there is announced too, because ShowSlide may be
                // waiting for its message.
                PostWOCMessage(Form, kSlidePreparedMessage, job.Index);
                continue;
            }
            QImage image;
            // An exception leaving run() would end the program; here it leaves a null image, which
            // becomes the error slide.
            try {
                image = Renderer ? Renderer(FilesValue[job.Index], Screen) : QImage();
            } catch (const std::exception&) {
            }
            if (image.isNull())
                image = ErrorSlide(Screen);
            const int index = job.Index;
            const uint32_t generation = Generation;
            TSlideShowForm* form = Form;
            // The store runs on the form's thread, so Prepared needs no lock. Capturing the QImage
            // by value shares its pixels instead of copying them.
            PostCall(Form, [form, index, image, generation] { form->StoreSlide(index, image, generation); });
        }
    }

private:
    TSlideShowForm* Form;
    std::vector<TJob> Jobs;
    QStringList FilesValue;
    QSize Screen;
    uint32_t Generation;
    std::function<QImage(const QString&, const QSize&)> Renderer;
};

// ---------------------------------------------------------------------------------------------

TSlideShowForm::TSlideShowForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TSlideShowForm"));
    // This attribute demands that paintEvent covers the whole widget, which its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setAutoFillBackground(true);
    IntegrityTimer = new QTimer(this);
    IntegrityTimer->setInterval(1000);
    AutoPlayTimer = new QTimer(this);
    connect(IntegrityTimer, &QTimer::timeout, this, [this] { IntegrityTimerTimer(); });
    connect(AutoPlayTimer, &QTimer::timeout, this, [this] { AutoPlayTimerTimer(); });
    // The stored layout of the form (its size before it goes full screen, the bar's panel).
    MarkAsFrame(this, QStringLiteral("TSlideShowForm"));
    ApplyFormLayout(this, 1);
    RunningForm() = this;
}

TSlideShowForm::~TSlideShowForm()
{
    // The thread posts to this form, so it ends first; the bar is then detached and keeps no
    // pointer to a destroyed show.
    StopRenderThread();
    if (ControlBar)
        ControlBar->SetSlideShow(nullptr);
    // The override cursor belongs to the application and would outlast the form.
    if (WaitCursorShown)
        QGuiApplication::restoreOverrideCursor();
    if (RunningForm() == this)
        RunningForm() = nullptr;
}

QWidget* TSlideShowForm::CreateControlBar()
{
    const TSlideControlBarMaker& maker = SlideControlBarClass();
    // A second call returns the bar already made. Without a maker the show runs with an empty
    // bottom panel.
    if (!maker || ControlBar)
        return ControlBar ? ControlBar->BarWidget() : nullptr;
    ControlBar = maker(BottomPanel);
    if (!ControlBar)
        return nullptr;
    ControlBar->SetSlideShow(this);
    QWidget* bar = ControlBar->BarWidget();
    BottomPanel->setFixedHeight(bar->height());
    // The keys reach the show while the bar has the focus, as with the form's key preview.
    bar->installEventFilter(this);
    // Covers the descendants that exist now; widgets the bar adds later would not be filtered.
    for (QWidget* child : bar->findChildren<QWidget*>())
        child->installEventFilter(this);
    ArrangePanels();
    return bar;
}

void TSlideShowForm::SetFiles(const QStringList& files)
{
    // The thread's jobs are indexes into the old list, so it ends before the list changes.
    // Prepared then gets one empty slot for each file.
    StopRenderThread();
    FilesValue = files;
    Prepared.assign(static_cast<size_t>(files.size()), std::nullopt);
}

bool TSlideShowForm::IsPrepared(int index) const
{
    return index >= 0 && index < static_cast<int>(Prepared.size()) && Prepared[static_cast<size_t>(index)].has_value();
}

int TSlideShowForm::PreparedCount() const
{
    int count = 0;
    for (const auto& slide : Prepared)
        count += slide ? 1 : 0;
    return count;
}

int64_t TSlideShowForm::Now() const
{
    if (Clock)
        return Clock();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

QSize TSlideShowForm::SlideSize() const
{
    if (ScreenSize.isValid())
        return ScreenSize;
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        return screen->size();
    return QSize(1280, 800);
}

// Makes index the current slide. A prepared one fades in at once; otherwise the index stays
// pending, and the message posted when its image is stored calls this method again. An index
// outside the list only stops automatic play.
void TSlideShowForm::ShowSlide(int index)
{
    if (index < 0 || index >= FilesValue.size()) {
        AutoPlayTimer->stop();
        return;
    }
    CurrentIndexValue = index;
    if (IsPrepared(index)) {
        StartTransition();
        return;
    }
    StopRenderThread();
    PendingIndexValue = index;
    // Automatic play hides the cursor, so no wait cursor is shown then. The flag permits one
    // override at a time, which FadeDone or the destructor takes back.
    if (!CursorHidden && !WaitCursorShown && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        WaitCursorShown = true;
    }
    StartThread(index);
}

void TSlideShowForm::ShowNext()
{
    // Ignored while a slide is pending, so repeated keys and timer ticks do not pile up.
    if (PendingIndexValue >= 0 || FilesValue.isEmpty())
        return;
    // With five files index 4 is followed by 0; ShowPrevious does not wrap and stops at 0.
    ShowSlide((CurrentIndexValue + 1) % FilesValue.size());
}

void TSlideShowForm::ShowPrevious()
{
    if (CurrentIndexValue > 0 && PendingIndexValue < 0)
        ShowSlide(CurrentIndexValue - 1);
}

void TSlideShowForm::StartThread(int index)
{
    const int count = static_cast<int>(FilesValue.size());
    std::vector<TRenderThread::TJob> jobs;
    // With ten files and index 1 the window is 0 to 3; slides already prepared stay in it as mere
    // announcements.
    for (int i = std::max(0, index - kWindowReach); i <= std::min(count - 1, index + kWindowReach); ++i)
        jobs.push_back({i, IsPrepared(i)});
    ++RenderGeneration;
    if (RenderInline) {
        // A test's synchronous renderer: the same steps, on this thread.
        for (const auto& job : jobs) {
            if (job.Prepared) {
                PostWOCMessage(this, kSlidePreparedMessage, job.Index);
                continue;
            }
            QImage image;
            try {
                image = Renderer ? Renderer(FilesValue[job.Index], SlideSize()) : QImage();
            } catch (const std::exception&) {
            }
            StoreSlide(job.Index, image.isNull() ? ErrorSlide(SlideSize()) : image, RenderGeneration);
        }
        return;
    }
    // Callers make sure that no thread is left: this assignment would destroy the old QThread,
    // which is fatal while it runs.
    RenderThread = std::make_unique<TRenderThread>(this, std::move(jobs), FilesValue, SlideSize(), RenderGeneration);
    const uint32_t generation = RenderGeneration;
    connect(RenderThread.get(), &QThread::finished, this, [this, generation] {
        // The signal arrives queued, perhaps when a newer thread is already at work; the number
        // keeps an old end from marking that one idle.
        if (generation == RenderGeneration)
            RenderIdleValue = true;
    });
    RenderIdleValue = false;
    RenderThread->start(QThread::LowestPriority);
}

// On return no render thread exists, but stores it has posted may still lie in the event queue.
void TSlideShowForm::StopRenderThread()
{
    if (!RenderThread)
        return;
    // The thread never waits for this one (its stores are queued), so a plain wait is safe.
    RenderThread->StopRequested = true;
    RenderThread->wait();
    RenderThread.reset();
    RenderIdleValue = true;
}

void TSlideShowForm::StoreSlide(int index, const QImage& image, uint32_t generation)
{
    (void)generation;
    if (index < 0 || index >= static_cast<int>(Prepared.size()))
        return;
    // A late store of a stopped thread may lie outside the current window: not kept.
    if (std::abs(index - CurrentIndexValue) > kWindowReach && index != PendingIndexValue)
        return;
    // Replaces an image stored earlier for the same slide; ShowSlide continues from the message,
    // not from here.
    Prepared[static_cast<size_t>(index)] = image;
    PostWOCMessage(this, kSlidePreparedMessage, index);
}

void TSlideShowForm::StartTransition()
{
    // Messages of an earlier fade that are still queued now fail the comparison in event(), so a
    // single chain runs.
    ++FadeGeneration;
    FadeActive = true;
    // The first slide has nothing to fade from, so the chain goes straight to its end.
    if (Shown.isNull()) {
        PostWOCMessage(this, kSlideFadeDoneMessage, static_cast<intptr_t>(FadeGeneration));
        return;
    }
    // Shown also holds the latest fade step, so a fade that interrupts another starts from the
    // half-blended picture.
    FadeBitmap = Shown.convertToFormat(QImage::Format_RGB32);
    if (FadeBitmap.isNull()) {
        FadeActive = false;
        return;
    }
    FadeStart = Now();
    PostWOCMessage(this, kSlideFadeStepMessage, static_cast<intptr_t>(FadeGeneration));
}

void TSlideShowForm::FadeStep()
{
    try {
        // Progress follows elapsed time, so a slow machine makes fewer steps, not a longer fade.
        // If TransitionTime is 1000, 250 ms give x = 0.25, 25 percent and alpha 63.
        const double x = static_cast<double>(Now() - FadeStart) / TransitionTime;
        if (x > 1) {
            PostWOCMessage(this, kSlideFadeDoneMessage, static_cast<intptr_t>(FadeGeneration));
            return;
        }
        // The slide can vanish during the fade, for instance when closeEvent empties Prepared;
        // drawing it below would then read an empty slot.
        if (!IsPrepared(CurrentIndexValue)) {
            FadeActive = false;
            return;
        }
        const double percent = std::ceil(x * 100);
        const int alpha = static_cast<int>(percent * 255 / 100);
        // Cumulative: each step blends the new slide again over the result of the steps before.
        QPainter painter(&FadeBitmap);
        painter.setOpacity(alpha / 255.0);
        painter.drawImage(FadeBitmap.rect(), *Prepared[static_cast<size_t>(CurrentIndexValue)]);
        painter.end();
        Shown = FadeBitmap;
        // Draws at once, so this step is on the screen before the next one is posted.
        repaint();
        PostWOCMessage(this, kSlideFadeStepMessage, static_cast<intptr_t>(FadeGeneration));
    } catch (const std::exception&) {
        FadeActive = false; // the next change of slide starts a new chain
    }
}

void TSlideShowForm::FadeDone()
{
    FadeActive = false;
    if (WaitCursorShown) {
        QGuiApplication::restoreOverrideCursor();
        WaitCursorShown = false;
    }
    if (IsPrepared(CurrentIndexValue)) {
        // Puts the exact slide in place of the blend, which the last step leaves short of it.
        Shown = *Prepared[static_cast<size_t>(CurrentIndexValue)];
        // Which photo the screen shows, for whoever watches the show from outside.
        setProperty("ShownFile", FilesValue[CurrentIndexValue]);
    }
    // Keeps a later showEvent from beginning again at the first slide.
    Started = true;
    update();
    PrefetchNeighbours();
    DropFarSlides();
}

void TSlideShowForm::PrefetchNeighbours()
{
    // Both tests are needed: the idle flag turns true when the thread's end is handled, but the
    // object stays until the integrity timer releases it.
    if (!RenderIdleValue || RenderThread)
        return;
    const int count = static_cast<int>(FilesValue.size());
    for (int i = std::max(0, CurrentIndexValue - kWindowReach); i <= std::min(count - 1, CurrentIndexValue + kWindowReach); ++i) {
        if (!IsPrepared(i)) {
            // One thread at a time. At slide 5 with 6 and 7 missing, this renders 6 and 7 along
            // with 8, which StoreSlide does not keep.
            StartThread(i);
            return;
        }
    }
}

// A 1920 x 1080 slide takes about 8 MB at 4 bytes per pixel, so slides beyond the window are
// released. The slots remain, and the indexes do not shift.
void TSlideShowForm::DropFarSlides()
{
    for (int i = 0; i < static_cast<int>(Prepared.size()); ++i) {
        if (std::abs(i - CurrentIndexValue) > kWindowReach)
            Prepared[static_cast<size_t>(i)].reset();
    }
}

void TSlideShowForm::IntegrityTimerTimer()
{
    if (RenderThread && RenderIdleValue)
        RenderThread.reset(); // ended: its end was handled
    PrefetchNeighbours();
    // A pending slide with no thread left would wait for ever; rendering starts again, and if the
    // slide is already prepared it is announced once more.
    if (PendingIndexValue >= 0 && RenderIdleValue && !RenderThread)
        StartThread(CurrentIndexValue);
}

void TSlideShowForm::AutoPlayTimerTimer()
{
    ShowNext();
}

void TSlideShowForm::SetAutoPlayInterval(int milliseconds)
{
    AutoPlayInterval = std::max(0, milliseconds);
    AutoPlayTimer->setInterval(AutoPlayInterval);
    // A 0 ms timer would fire continuously: 0 means the show never advances by itself.
    if (AutoPlayInterval == 0)
        AutoPlayTimer->stop();
    else if (AutoModeValue)
        AutoPlayTimer->start();
}

void TSlideShowForm::SetAutoMode(bool on)
{
    if (on == AutoModeValue)
        return;
    AutoModeValue = on;
    if (on) {
        // Hidden at its own height: squeezed to nothing, the bar's form layer moved its buttons
        // up and did not put them back when it grew again.
        BottomPanel->hide();
        setCursor(Qt::BlankCursor);
        CursorHidden = true;
        // With an interval of 0 the bar and cursor are hidden, but slides change only by other
        // calls.
        if (AutoPlayInterval > 0)
            AutoPlayTimer->start();
    } else {
        BottomPanel->show();
        unsetCursor();
        CursorHidden = false;
        AutoPlayTimer->stop();
    }
    ArrangePanels();
}

void TSlideShowForm::FormActivate()
{
    ShowSlide(0);
    // The running timer also tells showEvent that the show has begun, before the first fade sets
    // Started.
    IntegrityTimer->start();
}

bool TSlideShowForm::event(QEvent* e)
{
    try {
        switch (static_cast<int>(e->type())) {
        case kSlidePreparedMessage: {
            const int index = static_cast<int>(static_cast<TWOCMessage*>(e)->WParam);
            // Messages for prefetched neighbours change nothing. The pending mark is cleared
            // before the call, because ShowSlide sets it again if the slide has gone meanwhile.
            if (index == PendingIndexValue) {
                PendingIndexValue = -1;
                ShowSlide(index);
            }
            return true;
        }
        case kSlideFadeStepMessage:
            // FadeActive also stops a chain that gave up, although its number is still the current
            // one.
            if (static_cast<uintptr_t>(static_cast<TWOCMessage*>(e)->WParam) == FadeGeneration && FadeActive)
                FadeStep();
            return true;
        case kSlideFadeDoneMessage:
            if (static_cast<uintptr_t>(static_cast<TWOCMessage*>(e)->WParam) == FadeGeneration && FadeActive)
                FadeDone();
            return true;
        case QEvent::MouseMove:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        default:
            break;
        }
        return QWidget::event(e);
    } catch (const std::exception& ex) {
        // Exceptions must not pass through Qt's event loop, so they are logged and the event
        // counts as handled.
        LogWide(QStringLiteral("Slide show: %1").arg(QString::fromUtf8(ex.what())));
        return true;
    }
}

bool TSlideShowForm::eventFilter(QObject* watched, QEvent* e)
{
    // Keys meant for the bar go to the show first; those it does not accept continue to the bar's
    // widget.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return e->isAccepted();
    }
    if (e->type() == QEvent::KeyRelease) {
        keyReleaseEvent(static_cast<QKeyEvent*>(e));
        return e->isAccepted();
    }
    return QWidget::eventFilter(watched, e);
}

void TSlideShowForm::keyPressEvent(QKeyEvent* e)
{
    if (AutoModeValue) {
        SetAutoMode(false); // any key stops automatic play, Escape included
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    e->ignore();
}

void TSlideShowForm::keyReleaseEvent(QKeyEvent* e)
{
    // Arrow keys act on release; their press serves only to end automatic play.
    if (e->key() == Qt::Key_Left) {
        ShowPrevious();
        e->accept();
    } else if (e->key() == Qt::Key_Right) {
        ShowNext();
        e->accept();
    } else {
        e->ignore();
    }
}

void TSlideShowForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (ControlBar)
        ControlBar->BarWidget()->show();
    // Queued, so the first slide is requested after the show event has been handled.
    if (!Started && !IntegrityTimer->isActive())
        QMetaObject::invokeMethod(this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TSlideShowForm::closeEvent(QCloseEvent* e)
{
    // Rendering and both timers end before the images are freed, so no timer starts new work for a
    // closed show.
    StopRenderThread();
    IntegrityTimer->stop();
    AutoPlayTimer->stop();
    Prepared.assign(Prepared.size(), std::nullopt);
    QWidget::closeEvent(e);
    // Comes last, because ShowSlideShow leaves its event loop on this signal and then destroys the
    // form.
    Q_EMIT Closed();
}

void TSlideShowForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ArrangePanels();
}

void TSlideShowForm::ArrangePanels()
{
    // The panel keeps its own height and only moves to the lower edge and takes the full width.
    const int panelHeight = BottomPanel->height();
    BottomPanel->setGeometry(0, height() - panelHeight, width(), panelHeight);
    if (ControlBar)
        ControlBar->BarWidget()->setGeometry(0, 0, width(), panelHeight);
}

void TSlideShowForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (Shown.isNull())
        return;
    // The picture panel fills what the bar leaves, the picture centred and proportional.
    const QRect area(0, 0, width(), height() - (BottomPanel->isVisible() ? BottomPanel->height() : 0));
    // For example, a 1920 x 1080 slide in an area of 1920 x 1000 becomes 1777 x 1000 and starts at
    // x = 71.
    QSize size = Shown.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, Shown);
}

} // namespace woc

namespace woc {

// With the built-in form this returns only after the show has closed. An empty file list shows
// nothing.
void ShowSlideShow(const QStringList& files, const QString& libraryPath, const QString& programPath, QWidget* owner,
                   const QString& programFolder)
{
    if (files.isEmpty())
        return;
    if (!libraryPath.trimmed().isEmpty()) {
        const uintptr_t window = owner ? static_cast<uintptr_t>(owner->window()->winId()) : 0;
        // A result of 0 means that the library did not take over, so the built-in show follows.
        if (StartExternalSlideShow(libraryPath.trimmed(), window, files, programPath, 3000, programFolder) != 0)
            return;
    }
    // The show's window is a top-level of its own over the whole screen, modal to the program.
    auto form = std::make_unique<TSlideShowForm>(owner ? owner->window() : nullptr);
    form->setWindowModality(Qt::ApplicationModal);
    form->CreateControlBar();
    form->SetFiles(files);
    QEventLoop loop;
    // Connected before the window appears, so that an early close cannot be missed and leave the
    // loop running.
    QObject::connect(form.get(), &TSlideShowForm::Closed, &loop, &QEventLoop::quit);
    form->showFullScreen();
    form->activateWindow();
    loop.exec();
}

} // namespace woc
