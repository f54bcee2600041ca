/*
 * Fills a list view with thumbnails of a folder's pictures while the decoding runs in background
 * threads. The view's setters copy their values into the generator's settings, and some also raise
 * Restart, which the generator's loop polls. A pass then clears the view, lists the files, lets a
 * pool of threads decode them and delivers the results in file order through CallView, so widgets
 * are touched only inside Synchronize. Restart or termination ends a running pass early. The view
 * detaches itself from the generator before freeing it, and a view made for designing has no
 * generator at all.
 */
#include "imaging/server/thumb_view.h"

#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/file_stamp.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QResizeEvent>
#include <QShowEvent>
#include <QThread>
#include <QTime>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <optional>
#include <vector>

namespace woc {

namespace {

// Serves as the generator's idle poll, its pause poll and the pool's wait, so a restart asked for
// while idle is noticed after about a tenth of a second.
constexpr int kIdleSleepMs = 100;
// How often a waiting generator looks whether it was stopped.
constexpr auto kStopPoll = std::chrono::milliseconds(20);
// Files a decoding thread may work ahead of the delivery.
constexpr int kAheadPerWorker = 2;
// Shared by all views and read once at the start of a pass, so a change shows from the next pass
// on.
std::atomic<bool> g_useLZW{true};
std::atomic<int> g_workerCount{0};


// The picture's date in the default date-time format.
QString PictureDateText(double days)
{
    return Utf8ToWide(FormatDateTimeText(QByteArray("c"), DaysToDateTime(days)));
}

// The date a thumbnail shows: the EXIF capture date, else the file's modification date.
double ReadPictureDate(const QString& file)
{
    try {
        return GetImageUtils().GetPictureDate(file);
    } catch (const std::exception&) {
        // A picture whose date cannot be read is not an error here; the exception just selects the
        // file's own time.
        return GetFileStamp(file).Time;
    }
}

} // namespace

void SetUseLZW(bool value)
{
    g_useLZW.store(value);
}

bool GetUseLZW()
{
    return g_useLZW.load();
}

void SetThumbGenWorkers(int count)
{
    // Negative counts become 0, which GetThumbGenWorkers takes as "use the processor's thread
    // count".
    g_workerCount.store(std::max(0, count));
}

int GetThumbGenWorkers()
{
    const int count = g_workerCount.load();
    return count > 0 ? count : std::max(1, QThread::idealThreadCount());
}

bool IsThumbFileName(const QString& fileName, const TThumbFileFilter& filter)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: in "/a.b/photo" the dot is at 2 and the
    // slash at 4, so the name has no extension.
    if (dot < 0 || dot < slash)
        return false;
    const QString extension = fileName.mid(dot).toLower();
    if (extension == u".jpg" || extension == u".jpeg")
        return true;
    // Without ExtTypes only JPEG files pass, so UseLZW and ShowJpg2000 matter only when it is set.
    if (!filter.ExtTypes)
        return false;
    if (extension == u".bmp" || extension == u".png" || extension == u".tif" || extension == u".tiff")
        return true;
    if (extension == u".gif")
        return filter.UseLZW;
    if (extension == u".jp2")
        return filter.ShowJpg2000;
    return false;
}

// Appends to files without clearing it, which lets the recursion share one list; a folder's own
// files come before those of its subfolders. An empty stop function means the listing runs to its
// end, and a stopped one leaves what was found so far.
void ListThumbFiles(const QString& folder, bool searchSubDirs, const TThumbFileFilter& filter, QStringList& files,
                    const std::function<bool()>& stop)
{
    const auto stopped = [&stop] { return stop && stop(); };
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Removing and then adding the slash gives the same paths whether or not the folder was given
    // with one.
    const QString base = ExcludeTrailingSlash(folder) + u'/';
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (stopped())
            return;
        if (IsThumbFileName(entry.fileName(), filter))
            files << base + entry.fileName();
    }
    if (!searchSubDirs)
        return;
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& subfolder : subfolders) {
        if (stopped())
            return;
        // A linked folder could lead back to a parent and never end.
        if (subfolder.isSymLink())
            continue;
        ListThumbFiles(base + subfolder.fileName(), true, filter, files, stop);
    }
}

// ---------------------------------------------------------------------------------------------
// TThumbGen

TThumbGen::TThumbGen(TThumbView* view, const QByteArray& name) : TWOCThread(false, name), View(view)
{
    SetPriority(QThread::LowestPriority);
    // The view owns the generator and frees it in its destructor, so the thread must not delete
    // itself when it ends.
    SetFreeOnTerminate(false);
}

TThumbGen::~TThumbGen()
{
    // Called here, while this class's fields still exist, because Execute works on them until it
    // returns.
    EndBeforeDestruction();
}

TThumbGen::TSettings TThumbGen::GetSettings() const
{
    std::lock_guard guard(m_lock);
    return m_settings;
}

void TThumbGen::SetSettings(const TSettings& settings)
{
    std::lock_guard guard(m_lock);
    m_settings = settings;
}

void TThumbGen::Modify(const std::function<void(TSettings&)>& change)
{
    // The change runs under the lock, so a reader sees all of its fields or none. It must not call
    // GetSettings, SetSettings or Modify: the mutex is not recursive and would block forever.
    std::lock_guard guard(m_lock);
    change(m_settings);
}

QString TThumbGen::GetCurrentFile() const
{
    std::lock_guard guard(m_lock);
    return CurrentFile;
}

void TThumbGen::CallView(const std::function<void(TThumbView*)>& call)
{
    try {
        // The callback and what it captures are passed by reference, which relies on Synchronize
        // not returning before the call has run.
        Synchronize([this, &call] {
            if (!View)
                return;
            // The count tells the view's destructor that it is running inside such a call. TLeave
            // lowers it again even when the call throws.
            ++m_viewCalls;
            struct TLeave {
                int& Calls;
                ~TLeave() { --Calls; }
            } leave{m_viewCalls};
            call(View);
        });
    } catch (const std::exception& e) {
        // A failure in the view costs this one call; the pass goes on with the next file.
        LogMessage(QByteArray("TThumbGen: the view failed: ") + e.what());
    }
}

void TThumbGen::Execute()
{
    while (!Terminated()) {
        // The flag is cleared before the pass starts, so a restart requested during the pass stays
        // set and leads to another one. Clearing it afterwards would lose that request.
        if (Restart.exchange(false))
            RunPass(GetSettings());
        if (Terminated())
            break;
        QThread::msleep(kIdleSleepMs);
    }
}

void TThumbGen::DoTerminate()
{
    // Set before the base class acts, so whatever runs from there already sees the generator as
    // ended.
    Ended = true;
    TWOCThread::DoTerminate();
}

namespace {

// The decoding threads of one pass. Files are taken in order; a thread takes the next file only
// while it is less than the window ahead of the delivery. Lock order: the pool's lock, then the
// generator's settings lock (taken inside MakeThumbnail, never the other way round).
class TThumbPool {
public:
    using TMake = std::function<TThumbGen::TThumbResult(const QString&)>;

    TThumbPool(const QStringList& files, int workers, std::atomic<bool>& paused, TMake make)
        : m_files(files), m_results(size_t(files.size())), m_done(size_t(files.size()), false),
          m_window(workers * kAheadPerWorker), m_paused(paused), m_make(std::move(make))
    {
        // The threads start in the constructor's body, when every field they use is initialised.
        // With 4 workers the window is 4 * 2 = 8 files.
        for (int i = 0; i < workers; ++i) {
            std::unique_ptr<QThread> thread(QThread::create([this] {
                Work();
                HandOver(this);
            }));
            thread->setObjectName(QStringLiteral("TThumbGen.Decode"));
            thread->start(QThread::LowestPriority);
            m_threads.push_back(std::move(thread));
        }
    }

    // Stops taking files and waits for the files in hand (each at most one decode).
    ~TThumbPool()
    {
        {
            // Set under the lock, so a worker cannot check m_stop, miss the wake-up and then go to
            // sleep. All threads are waited for before the fields they use are destroyed.
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        for (const auto& thread : m_threads)
            thread->wait();
        // The pool lives on the generator's stack, reused once it is gone: the workers' last
        // touches come before, ordered by QThread::wait, which the race checker cannot see.
        TakeOver(this);
    }

    // The result of file `index` once it is made; none when `stopped` answers true first. The
    // files before it must have been taken already.
    std::optional<TThumbGen::TThumbResult> Take(int index, const std::function<bool()>& stopped)
    {
        std::unique_lock guard(m_lock);
        while (!m_done[size_t(index)]) {
            if (stopped())
                return std::nullopt;
            // The wait is timed because Restart and termination do not signal m_changed; stopped
            // is asked again after at most about 20 ms.
            m_changed.wait_for(guard, kStopPoll);
        }
        TThumbGen::TThumbResult result = std::move(m_results[size_t(index)]);
        // Empties the slot at once, so delivered pictures do not pile up until the pass ends.
        m_results[size_t(index)] = {};
        // Moves the window on: with a window of 8, file 8 has to wait while m_delivered is 0 and
        // may be taken once file 0 is delivered.
        m_delivered = index + 1;
        guard.unlock();
        m_changed.notify_all();
        return result;
    }

private:
    void Work()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            if (m_stop || m_next >= m_files.size())
                return;
            // Clearing the pause flag signals nobody, so this wait is timed as well and looks at
            // the flag again.
            if (m_paused.load() || m_next >= m_delivered + m_window) {
                m_changed.wait_for(guard, std::chrono::milliseconds(kIdleSleepMs));
                continue;
            }
            // The index is claimed under the lock, so no two threads get the same file; the slow
            // decode then runs without it.
            const int index = int(m_next++);
            const QString file = m_files[index];
            guard.unlock();
            TThumbGen::TThumbResult result;
            try {
                result = m_make(file);
            } catch (...) {
                // An exception leaving the thread would end the program. The slot must also still
                // be marked done below, or Take would wait for it until the pass is stopped.
                result = {}; // no thumbnail, as for any file that cannot be read
            }
            guard.lock();
            m_results[size_t(index)] = std::move(result);
            m_done[size_t(index)] = true;
            m_changed.notify_all();
        }
    }

    const QStringList m_files;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TThumbGen::TThumbResult> m_results; // guarded by m_lock
    std::vector<bool> m_done;                       // guarded by m_lock
    qsizetype m_next = 0;                           // guarded by m_lock
    qsizetype m_delivered = 0;                      // guarded by m_lock
    bool m_stop = false;                            // guarded by m_lock
    const qsizetype m_window;
    // Refers to the generator's own flag, which outlives the pool because the pool lives inside
    // RunPass.
    std::atomic<bool>& m_paused;
    const TMake m_make;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

} // namespace

void TThumbGen::RunPass(const TSettings& settings)
{
    Files.clear();
    CallView([](TThumbView* view) { view->ClearThumbnails(); });
    TThumbFileFilter filter;
    filter.ExtTypes = settings.ExtTypes;
    filter.UseLZW = GetUseLZW();
    filter.ShowJpg2000 = settings.ShowJpg2000;
    ListThumbFiles(settings.Directory, settings.SearchSubDirs, filter, Files,
                   [this] { return Terminated() || Restart.load(); });
    {
        const QStringList listed = Files;
        CallView([&listed](TThumbView* view) { view->SetFileNames(listed); });
    }

    // A fixed copy, because Files loses unreadable names during the loop while the indexes must
    // keep matching the pool's. Its size also caps the threads: 3 files with 8 workers allowed
    // start 3, and an empty pass starts one that returns at once.
    const QStringList pass = Files;
    bool shortened = false;
    bool interrupted = false;
    {
        // Sizes and colours changed meanwhile apply from the next file a thread takes on.
        TThumbPool pool(pass, std::min<int>(GetThumbGenWorkers(), std::max<int>(1, int(pass.size()))), Paused,
                        [this](const QString& file) { return MakeThumbnail(file, GetSettings()); });
        const auto stopped = [this] { return Terminated() || Restart.load(); };
        for (int i = 0; i < pass.size(); ++i) {
            const QString& file = pass[i];
            // Pausing holds back delivery here and new decodes in the pool; files already being
            // decoded still finish.
            while (Paused.load() && !stopped())
                QThread::msleep(kIdleSleepMs);
            if (stopped()) {
                interrupted = true;
                break;
            }
            {
                // GetCurrentFile may be called from another thread, so the name changes under the
                // same lock it is read with.
                std::lock_guard guard(m_lock);
                CurrentFile = file;
            }
            std::optional<TThumbResult> result = pool.Take(i, stopped);
            // The decode takes a while: the view may have let us go meanwhile.
            if (!result || Terminated()) {
                interrupted = true;
                break;
            }
            ThumbFile = file;
            Bitmap = std::move(result->Bitmap);
            PictureWidth = result->PictureWidth;
            PictureHeight = result->PictureHeight;
            // A null bitmap stands for a file that could not be turned into a thumbnail; its name
            // leaves Files and the view gets no item for it.
            if (Bitmap.isNull()) {
                Files.removeOne(file);
                shortened = true;
                continue;
            }
            const double date = result->PictureDate;
            const QImage bitmap = Bitmap;
            const int width = PictureWidth;
            const int height = PictureHeight;
            CallView([&](TThumbView* view) { view->AddThumbnail(bitmap, file, width, height, file, date); });
            Bitmap = QImage();
        }
    }
    // The shortened list is sent once, after the pool has ended. An interrupted pass sends none,
    // as its remaining files were not all tried.
    if (shortened && !interrupted) {
        const QStringList remaining = Files;
        CallView([&remaining](TThumbView* view) { view->SetFileNames(remaining); });
    }
}

// Runs on several pool threads at once, so it works on its arguments and locals and leaves the
// generator's fields alone. Every failure gives an empty result, which RunPass recognises by the
// null bitmap.
TThumbGen::TThumbResult TThumbGen::MakeThumbnail(const QString& file, const TSettings& settings)
{
    TThumbResult result;
    try {
        TImageUtils& utils = GetImageUtils();
        TScaledLoadOptions options;
        InitScaledLoadOptions(options);
        options.Width = settings.ThumbWidth;
        options.Height = settings.ThumbHeight;
        options.BorderColor = settings.BorderColor;
        options.BackgroundColor = settings.BackColor;
        options.FillBox = true;
        options.FitInside = settings.FitInside;
        int pictureWidth = 0;
        int bitsPerPixel = 0;
        QImage bitmap = utils.LoadScaledBitmapWithOptions(file, options, &pictureWidth, &bitsPerPixel, 0);
        if (bitmap.isNull())
            return {};
        // The loader reports the width only; the height comes from the file's header.
        int width = 0;
        int height = 0;
        utils.GetImageFileSize(file, width, height, bitsPerPixel);
        result.PictureWidth = pictureWidth;
        result.PictureHeight = height;
        result.PictureDate = ReadPictureDate(file);
        result.Bitmap = std::move(bitmap);
        return result;
    } catch (const std::exception&) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// TThumbView

TThumbView::TThumbView(QWidget* parent, bool designing) : TCustomListViewEx(parent), Designing(designing)
{
    ApplyArrangementMode();
    if (!designing) {
        // Settings are handed over without a restart, so no pass is requested until a setter such
        // as SetDirectory, or Refresh, asks for one.
        Generator = CreateWOCThread<TThumbGen>(this, QByteArray("TThumbView.Create"));
        CopySettings(false);
    }
}

TThumbView::~TThumbView()
{
    if (Generator) {
        // Nothing reaches the view from here on; the generator ends before the lists go, unless
        // the view is freed from within one of the generator's own calls (it then ends alone).
        Generator->DetachView();
        // Waiting inside one of the generator's own calls would block forever: the generator waits
        // for that call to return while the call waits for the generator to end.
        FreeThread(Generator, !Generator->InViewCall());
    }
}

void TThumbView::CopySettings(bool restart)
{
    if (!Generator)
        return;
    // All fields change in one locked step, and Restart is raised only afterwards, so the pass it
    // starts reads the new values.
    Generator->Modify([this](TThumbGen::TSettings& s) {
        s.Directory = Directory;
        s.SearchSubDirs = SearchSubDirs;
        s.ShowJpg2000 = ShowJpg2000Files;
        s.ExtTypes = ExtTypes;
        s.ThumbWidth = ThumbWidth;
        s.ThumbHeight = ThumbHeight;
        s.FitInside = ThumbFitInside;
        s.BorderColor = ThumbBorderColor;
        s.BackColor = ThumbBackColor;
        s.InnerHSpacing = InnerHSpacing;
    });
    if (restart)
        Generator->Restart = true;
}

void TThumbView::SetDirectory(const QString& folder)
{
    // Setting the same folder again does nothing; Refresh is the way to read it anew.
    if (Directory == folder)
        return;
    Directory = folder;
    CopySettings(true);
}

void TThumbView::SetSearchSubDirs(bool value)
{
    if (SearchSubDirs == value)
        return;
    SearchSubDirs = value;
    CopySettings(true);
}

void TThumbView::SetShowJpg2000Files(bool value)
{
    ShowJpg2000Files = value;
    // Asks for no new pass. The filter is built when a pass starts, so the files listed change
    // with the next one.
    CopySettings(false);
}

void TThumbView::Refresh()
{
    CopySettings(true);
}

void TThumbView::SetExtTypes(bool value)
{
    if (ExtTypes == value)
        return;
    ExtTypes = value;
    CopySettings(true);
}

void TThumbView::SetThumbWidth(int value)
{
    TCustomListViewEx::SetThumbWidth(value);
    // No restart: files taken up for decoding after this use the new width, including those of a
    // running pass.
    CopySettings(false);
}

void TThumbView::SetThumbHeight(int value)
{
    TCustomListViewEx::SetThumbHeight(value);
    CopySettings(false);
}

void TThumbView::SetThumbBorderColor(TColor value)
{
    ThumbBorderColor = value;
    CopySettings(false);
}

void TThumbView::SetThumbFitInside(bool value)
{
    ThumbFitInside = value;
    CopySettings(false);
}

void TThumbView::SetThumbBackColor(TColor value)
{
    ThumbBackColor = value;
    CopySettings(false);
}

void TThumbView::SetInnerHSpacing(int value)
{
    InnerHSpacing = value;
    CopySettings(false);
}

void TThumbView::SetThumbArrangement(bool value)
{
    ThumbArrangement = value;
    // The mode comes first, because positions set by ArrangeThumbs need free movement without
    // wrapping.
    ApplyArrangementMode();
    ArrangeThumbs();
}

void TThumbView::SetAutoArrangement(bool value)
{
    AutoArrangement = value;
    ApplyArrangementMode();
    ArrangeThumbs();
}

void TThumbView::ApplyArrangementMode()
{
    // ThumbArrangement gives a centred column whatever AutoArrangement says. With both off the
    // items form one row, and only AutoArrangement alone leaves the layout to Qt.
    const bool ownPositions = ThumbArrangement || !AutoArrangement;
    setMovement(ownPositions ? QListView::Free : QListView::Static);
    setFlow(Arrangement == TIconArrangement::iaLeft ? QListView::TopToBottom : QListView::LeftToRight);
    setWrapping(!ownPositions);
}

void TThumbView::ClearThumbnails()
{
    // Painting is held off so the half-cleared list is not drawn.
    setUpdatesEnabled(false);
    clear();
    BorderImageIndex = -1;
    Images.SetAllocBy(AnticipatedItemCount);
    // The image list takes the thumbnail size here, at the start of a pass, when it holds nothing
    // of the old list.
    Images.SetSize(ThumbWidth, ThumbHeight);
    setUpdatesEnabled(true);
    UpdateSelectionBorder();
}

void TThumbView::SetFileNames(const QStringList& fileNames)
{
    // Stored before the event fires, so its handler already finds the new names. A pass that
    // dropped unreadable files comes here a second time.
    FileNames = fileNames;
    if (OnFilenamesSet)
        OnFilenamesSet(this);
}

void TThumbView::AddThumbnail(const QImage& bitmap, const QString& file, int pictureWidth, int pictureHeight,
                              const QString& path, double pictureDate)
{
    // Gives captions such as "beach.jpg (4000x3000)", with the size of the picture rather than of
    // the thumbnail.
    const QString caption = HasFileNameCaption ? QStringLiteral("%1 (%2x%3)")
                                                     .arg(QFileInfo(file).fileName())
                                                     .arg(pictureWidth)
                                                     .arg(pictureHeight)
                                               : QString();
    QListWidgetItem* item = AddPictureItem(bitmap, caption);
    if (!item) {
        // No item was made, so the name goes too and FileNames does not promise a picture the list
        // lacks.
        FileNames.removeAll(path);
        return;
    }
    item->setData(kPathRole, path);
    // A negative date means the caller does not know it, and it is read from the file here.
    item->setData(kDateRole, PictureDateText(pictureDate < 0 ? ReadPictureDate(path) : pictureDate));
    item->setToolTip(path);
    // Called once path, date and tooltip are set, so an override of ItemAdded can rely on them.
    ItemAdded(item, row(item));
    ArrangeThumbs();
}

void TThumbView::ArrangeThumbs()
{
    if (ThumbArrangement) {
        // A hidden view is skipped because showEvent arranges it later.
        if (!isVisible() || Designing)
            return;
        // One centred column: a view 300 wide with ThumbWidth 100 puts each item at x = (300 -
        // 100) / 2 = 100.
        for (int i = 0; i < count(); ++i)
            setPositionForIndex(QPoint((width() - ThumbWidth) / 2, i * (Images.Height() + ThumbVSpacing)),
                                indexFromItem(item(i)));
        return;
    }
    if (AutoArrangement)
        return; // the list arranges its items itself
    // One row: with images 100 wide and a spacing of 8, item 2 sits at x = 2 * 108 = 216.
    for (int i = 0; i < count(); ++i)
        setPositionForIndex(QPoint(i * (Images.Width() + ThumbHSpacing), ThumbVSpacing), indexFromItem(item(i)));
}

void TThumbView::FillDragData(TPhotoFileDataObject& data) const
{
    // Walks the rows, so files are dragged in list order and not in the order they were selected.
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem* entry = item(i);
        if (!entry->isSelected())
            continue;
        const QString path = entry->data(kPathRole).toString();
        data.AddFile(path, path, QString(), 0, 0);
    }
}

void TThumbView::startDrag(Qt::DropActions supportedActions)
{
    if (!UseFileDragObject) {
        TCustomListViewEx::startDrag(supportedActions);
        return;
    }
    // Lives on the stack for the length of the drag; the payload is shared with the mime data.
    // With nothing selected no drag starts.
    TPhotoFileDragObject drag(this);
    FillDragData(*drag.Data);
    if (drag.Data->GetCount() > 0)
        drag.Execute(supportedActions, Qt::CopyAction);
}

void TThumbView::resizeEvent(QResizeEvent* event)
{
    TCustomListViewEx::resizeEvent(event);
    // Only the centred column depends on the view's width; the row's positions do not change with
    // its size.
    if (ThumbArrangement)
        ArrangeThumbs();
}

void TThumbView::showEvent(QShowEvent* event)
{
    TCustomListViewEx::showEvent(event);
    ArrangeThumbs();
}

} // namespace woc
