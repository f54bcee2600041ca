// The layout thumbnail view with a fake renderer: which areas its worker is asked to draw
// (setting lists, refreshing items, rebuilding after a reorder), a thumbnail that keeps failing,
// the item positions of both arrangements, and photo files dropped from other programs.
//
// The worker takes its jobs through the main thread, so while a test does not serve the main
// thread the job list stands still and can be read as it is.
#include "editor/photobook/area_thumb_view.h"

#include "common/hang_guard.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/pages/print_def.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

namespace woc::test {
namespace {

// Replaces the real drawing with fake renderers, so that the view's worker thread can be counted,
// made to fail or held still while the main thread reads the job list and the items. The fixture
// hands the view a renderer and keeps a share of its state, where calls are counted by area width,
// so each area that is counted needs a width of its own. Work moves on only when a test serves the
// posted events, and expectations on queued jobs therefore come before that. The drop tests reuse
// the same view and send it drag events.
constexpr double kFailingWidth = 333;

// Fills the thumbnail with a colour made from the area's width; an area 333 wide cannot be drawn.
class TFakeRenderer : public ILayoutRenderer {
public:
    // Kept apart from the renderer because the view takes ownership of that one. The test holds a
    // second share and can read the counts at any time.
    struct TState {
        std::mutex Lock;
        std::map<int, int> CallsByWidth;
    };
    explicit TFakeRenderer(std::shared_ptr<TState> state) : s(std::move(state)) {}
    QRect RenderArea(QImage& bitmap, TAreaDef* area, const TRenderInfo&) override
    {
        const int width = static_cast<int>(area->GetHSize());
        {
            // The worker counts here while the test may be reading, so both take the lock. The
            // inner block releases it before the drawing starts or throws.
            std::lock_guard guard(s->Lock);
            ++s->CallsByWidth[width];
        }
        // The call is already counted at this point, so failed attempts show up in the numbers
        // too.
        if (width == kFailingWidth)
            throw std::runtime_error("cannot draw this area");
        // The width becomes the red part, so a picture tells which area it came from: width 100
        // gives the colour 100, 100, 50.
        bitmap.fill(QColor(width % 256, 100, 50));
        return bitmap.rect();
    }

private:
    std::shared_ptr<TState> s;
};

void ServeUntil(const std::function<bool()>& done)
{
    // The loop below has no limit of its own, so the watchdog covers a condition that never comes
    // true.
    TWatchdog guard(30, "waiting for the thumbnail worker");
    while (!done()) {
        // Delivers what was posted to objects of this thread, which is how the worker gets its
        // jobs. The short sleep then leaves it time to draw.
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
}

class AreaThumbViewTest : public ::testing::Test {
protected:
    AreaThumbViewTest() : view(nullptr, std::make_unique<TFakeRenderer>(state))
    {
        // Four areas with widths 100 to 103, the numbers by which the tests later ask for their
        // call counts.
        for (int i = 0; i < 4; ++i)
            areas.push_back(Area(100 + i));
        view.resize(200, 400);
    }

    TAreaDef* Area(double width)
    {
        // The fixture owns the area and the caller gets a plain pointer. Growing the vector moves
        // the owners and not the areas, so earlier pointers stay valid.
        owned.push_back(std::make_unique<TPrintDef>(nullptr));
        owned.back()->HSize = width;
        owned.back()->VSize = 50;
        return owned.back().get();
    }

    // An item gets a valid image index once its thumbnail has arrived. The row must exist, as the
    // item is used without a check.
    bool HasThumb(int row) const { return view.item(row)->data(TCustomListViewEx::kImageIndexRole).isValid(); }
    int Calls(int width)
    {
        std::lock_guard guard(state->Lock);
        // A width that was never drawn gets a new entry of 0, so asking for it is allowed.
        return state->CallsByWidth[width];
    }

    // Must stay above the view: members are initialised in the order of their declaration, and the
    // constructor hands this state to the view's renderer.
    std::shared_ptr<TFakeRenderer::TState> state = std::make_shared<TFakeRenderer::TState>();
    std::vector<std::unique_ptr<TPrintDef>> owned;
    TAreaDefList areas;
    // Declared last and so destroyed first, before the list and the areas that its jobs point to.
    TAreaThumbView view;
};

TEST_F(AreaThumbViewTest, SettingListsQueuesEachAreaOnce)
{
    view.SetAreaDefs(&areas);
    EXPECT_EQ(view.count(), 4);
    // No events have been served yet, so the worker has taken nothing and all four jobs stand in
    // list order.
    EXPECT_EQ(view.QueuedJobs(), areas);
    // The same list again: nothing new.
    view.SetAreaDefs(&areas);
    EXPECT_EQ(view.QueuedJobs(), areas);
    // Another list: the old jobs go first.
    TAreaDefList other{Area(200), Area(201)};
    view.SetAreaDefs(&other);
    EXPECT_EQ(view.QueuedJobs(), other);
    EXPECT_EQ(view.count(), 2);
}

TEST_F(AreaThumbViewTest, RefreshingItemsQueuesByUrgencyButNeverTheSelectedItem)
{
    view.SetAreaDefs(&areas);
    struct Case {
        const char* name;
        int index;
        bool urgent;
        // The whole queue expected after the step. The steps share one view, so each row starts
        // from the queue the row above left behind.
        TAreaDefList jobs;
    } cases[] = {
        {"urgent for the first job adds nothing", 0, true, {areas[0], areas[1], areas[2], areas[3]}},
        {"urgent goes to the front", 2, true, {areas[2], areas[0], areas[1], areas[2], areas[3]}},
        {"otherwise to the end", 1, false, {areas[2], areas[0], areas[1], areas[2], areas[3], areas[1]}},
        {"the selected item is not queued", 3, false, {areas[2], areas[0], areas[1], areas[2], areas[3], areas[1]}},
        {"an index out of range is not queued", 9, true, {areas[2], areas[0], areas[1], areas[2], areas[3], areas[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is made just before its own step and stays for the next one. It must not
        // change the queue by itself.
        if (c.index == 3) {
            view.SetSelectedIndex(3);
            ASSERT_EQ(view.GetSelectedIndex(), 3);
        }
        view.RefreshItem(c.index, c.urgent);
        // An urgent request puts a second job in front and leaves the old one in place: 0, 1, 2, 3
        // becomes 2, 0, 1, 2, 3. When the area is already first, as in the first row, nothing is
        // added.
        EXPECT_EQ(view.QueuedJobs(), c.jobs);
    }
    view.SetSelectedIndex(7); // out of range: the selection stays
    EXPECT_EQ(view.GetSelectedIndex(), 3);
}

TEST_F(AreaThumbViewTest, AFailingThumbnailIsTriedFiveTimesThenDropped)
{
    // The failing area comes first, so the second thumbnail also proves that the worker goes on
    // after giving up.
    TAreaDefList list{Area(kFailingWidth), areas[0]};
    view.SetAreaDefs(&list);
    // The worker takes one job after the other: when the second is there, the first is done.
    ServeUntil([&] { return HasThumb(1); });
    EXPECT_EQ(Calls(int(kFailingWidth)), 5);
    EXPECT_EQ(Calls(100), 1);
    EXPECT_FALSE(HasThumb(0));
    EXPECT_TRUE(view.QueuedJobs().empty());
    const QImage picture = view.item(1)->data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(picture.size(), QSize(40, 40));
    // The centre pixel carries the colour made from width 100, so the picture belongs to this item
    // and not to its neighbour.
    EXPECT_EQ(picture.pixelColor(20, 20), QColor(100, 100, 50));
}

TEST_F(AreaThumbViewTest, RebuildMovesItemsAndQueuesOnlyNewAreas)
{
    // A copy, because the view keeps working with the list it was given and the test changes that
    // list in place below.
    TAreaDefList list = areas;
    view.SetAreaDefs(&list);
    // All four jobs must be finished first, or leftovers would mix with those that the rebuild
    // adds.
    ServeUntil([&] { return HasThumb(0) && HasThumb(1) && HasThumb(2) && HasThumb(3); });
    // Reordered, one gone, one new.
    TAreaDef* added = Area(150);
    // Old row 3 moves to the top, row 1 stays, row 0 goes to the end, the third area drops out and
    // the new one takes row 2.
    list = {areas[3], areas[1], added, areas[0]};
    view.Rebuild(false);
    ASSERT_EQ(view.count(), 4);
    const auto areaOf = [&](int row) {
        // Each item stores the address of its area as a number, and this turns it back into a
        // pointer for comparison.
        return reinterpret_cast<TAreaDef*>(view.item(row)->data(TCustomListViewEx::kDataRole).value<quintptr>());
    };
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(areaOf(row), list[size_t(row)]) << row;
    EXPECT_EQ(view.QueuedJobs(), TAreaDefList{added});
    EXPECT_TRUE(HasThumb(0)); // a moved item keeps its picture
    ServeUntil([&] { return HasThumb(2); });
    EXPECT_EQ(Calls(150), 1);
    // The moved area was drawn once before the rebuild and not again after it.
    EXPECT_EQ(Calls(103), 1);
}

TEST_F(AreaThumbViewTest, ADetachedViewGetsNoMoreThumbnails)
{
    view.SetAreaDefs(&areas);
    // Detaching comes before any events are served, so none of the four jobs can have been taken
    // by then.
    view.Detach();
    EXPECT_EQ(view.GetAreaDefs(), nullptr);
    // Whatever the worker was about to take or hand over goes nowhere.
    for (int i = 0; i < 50; ++i) {
        // There is nothing to wait for when nothing should happen, so the test serves events for a
        // fixed 50 rounds of at least a millisecond each.
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    for (int row = 0; row < view.count(); ++row)
        EXPECT_FALSE(HasThumb(row)) << row;
    // Stricter than looking at the items: no job even reached the renderer.
    EXPECT_EQ(Calls(100) + Calls(101) + Calls(102) + Calls(103), 0);
}

// Holds the worker inside its drawing until the test opens the gate, so the item list can be
// replaced while a thumbnail of the earlier one is on its way.
class TGatedRenderer : public ILayoutRenderer {
public:
    struct TGate {
        std::mutex Lock;
        std::condition_variable Opened;
        bool Open = false;
        // Atomic, so the test can poll it without the lock. The flag above is read and written
        // under the lock.
        std::atomic<int> Entered{0};
    };
    explicit TGatedRenderer(std::shared_ptr<TGate> gate) : g(std::move(gate)) {}
    QRect RenderArea(QImage& bitmap, TAreaDef*, const TRenderInfo&) override
    {
        // Counted before the wait, so a value of 1 tells the test that the worker is inside the
        // drawing and held there.
        ++g->Entered;
        std::unique_lock guard(g->Lock);
        // The condition is checked before sleeping, so a drawing that starts after the gate was
        // opened passes straight through.
        g->Opened.wait(guard, [this] { return g->Open; });
        // The area is left unread, since the test may have freed it while the worker was waiting.
        bitmap.fill(Qt::darkGreen);
        return bitmap.rect();
    }

private:
    std::shared_ptr<TGate> g;
};

TEST(AreaThumbGenerations, AThumbnailOfAReplacedListIsDroppedUnread)
{
    struct Case {
        const char* name;
        // Replaces what the view shows; the first area is freed afterwards.
        std::function<void(TAreaThumbView& view, TAreaDefList& list, TAreaDef* next)> replace;
    } cases[] = {
        {"another list", [](TAreaThumbView& view, TAreaDefList&, TAreaDef* next) {
             // Static because the view goes on using the list after this function has returned.
             static TAreaDefList other;
             other = {next};
             view.SetAreaDefs(&other);
         }},
        {"the same list with other areas, cleared",
         [](TAreaThumbView& view, TAreaDefList& list, TAreaDef* next) {
             list = {next};
             view.Rebuild(true);
         }},
        {"the same list with other areas, kept",
         [](TAreaThumbView& view, TAreaDefList& list, TAreaDef* next) {
             list = {next};
             view.Rebuild(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<TGatedRenderer::TGate>();
        TAreaThumbView view(nullptr, std::make_unique<TGatedRenderer>(gate));
        auto first = std::make_unique<TPrintDef>(nullptr);
        auto second = std::make_unique<TPrintDef>(nullptr);
        first->HSize = second->HSize = 100;
        first->VSize = second->VSize = 50;
        TAreaDefList list{first.get()};
        std::vector<TAreaDef*> iconAsked;
        view.OnGetIcon = [&](TAreaThumbView*, TAreaDef* area, QImage&) { iconAsked.push_back(area); };
        view.SetAreaDefs(&list);
        // From here on the thumbnail of the first area is under way, and the replacement below
        // happens in the middle of it.
        ServeUntil([&] { return gate->Entered.load() == 1; });

        c.replace(view, list, second.get());
        // Keeps the address for the comparison at the end. It must not be followed once the area
        // is freed.
        const TAreaDef* gone = first.get();
        first.reset();
        {
            std::lock_guard guard(gate->Lock);
            // Set under the lock, so the change cannot fall between the worker's check and its
            // going to sleep, which would lose the wake-up.
            gate->Open = true;
        }
        gate->Opened.notify_all();
        ServeUntil([&] { return view.item(0)->data(TCustomListViewEx::kImageIndexRole).isValid(); });

        // Only the current area reached the callback; the freed one never did.
        EXPECT_EQ(iconAsked, std::vector<TAreaDef*>{second.get()});
        EXPECT_EQ(std::count(iconAsked.begin(), iconAsked.end(), gone), 0);
        ASSERT_EQ(view.count(), 1);
    }
}

TEST(AreaThumbPositions, OneColumnOrOneRowEitherDirection)
{
    using layout_view::ThumbPosition;
    const QSize thumb(40, 40);
    const QSize viewSize(300, 120);
    // One step is 40 for the thumbnail plus 8 for the gap, so index 2 lies at 96. The centred
    // column has x = (300 - 40) / 2 = 130, and the centred row y = (120 - 48) / 2 = 36. From right
    // to left, three items take 144 and start at 48 + 300 - 144 = 204, and the last one lies 96
    // further left at 108.
    struct Case {
        const char* name;
        TIconArrangement arrangement;
        int index;
        bool centered, rightToLeft;
        QPoint at;
    } cases[] = {
        {"column", TIconArrangement::iaLeft, 2, false, false, {8, 96}},
        {"column centred", TIconArrangement::iaLeft, 1, true, false, {130, 48}},
        {"row", TIconArrangement::iaTop, 2, false, false, {96, 8}},
        {"row centred", TIconArrangement::iaTop, 0, true, false, {0, 36}},
        {"row right to left, first", TIconArrangement::iaTop, 0, false, true, {48 + 300 - 3 * 48, 8}},
        {"row right to left, last", TIconArrangement::iaTop, 2, false, true, {48 + 300 - 3 * 48 - 96, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbPosition(c.arrangement, c.index, 3, thumb, 8, 8, c.centered, c.rightToLeft, viewSize), c.at);
    }
    // More items than fit: right to left starts at the first step.
    EXPECT_EQ(ThumbPosition(TIconArrangement::iaTop, 0, 20, thumb, 8, 8, false, true, viewSize), QPoint(48, 8));
}

class AreaThumbDropTest : public AreaThumbViewTest {
protected:
    void SetUp() override
    {
        try {
            // Throws while no image library is registered. One is then registered in the handler,
            // and one that is already there is kept.
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
        }
        ASSERT_TRUE(dir.isValid());
        QImage photo(16, 12, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        ASSERT_TRUE(photo.save(dir.filePath("a.jpg")));
        QFile text(dir.filePath("x.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        QFile fake(dir.filePath("broken.jpg"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        // The right extension with content that is no image, so the name alone cannot get this
        // file accepted.
        fake.write("not a picture either");
        fake.close();
        // One extension without a dot and one with a dot after a space; the entry without the dot
        // must already match a.jpg.
        view.SetFormatSet(QStringLiteral("jpg, .png"));
        // The files come to the view's own drag handlers as a photo drag.
        const auto files = [](TDragObject* source) {
            auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
            // The question mark stands for a drag that carries no photo data. It differs from an
            // empty list, so such a drag cannot pass as nothing offered.
            return photos != nullptr && photos->Data ? photos->Data->GetFileNames() : QStringList{QStringLiteral("?")};
        };
        view.OnObjectDragOver = [this, files](TAreaThumbView*, TDragObject* source, int, TDragState, bool& accept) {
            offered = files(source);
            // Accepts whatever arrives, so a refusal in these tests comes from the view's own
            // choice of files.
            accept = true;
        };
        view.OnObjectDragDrop = [this, files](TAreaThumbView*, TDragObject* source, int) { dropped = files(source); };
    }

    // Sends a drag enter and a drop with the files; true when the drop was taken.
    bool Drop(const QStringList& names)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& name : names)
            urls << QUrl::fromLocalFile(dir.filePath(name));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        // Read before the drop is sent. The drop follows even after a refused enter, and both must
        // come to the same answer.
        const bool entered = enter.isAccepted();
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &drop);
        EXPECT_EQ(entered, drop.isAccepted());
        return drop.isAccepted();
    }

    QTemporaryDir dir;
    QStringList offered;
    QStringList dropped;
};

TEST_F(AreaThumbDropTest, OnlyExistingReadableListedFilesAreOffered)
{
    struct Case {
        const char* name;
        QStringList files;
        bool taken;
        QStringList offered;
    } cases[] = {
        {"an extension not in the set", {"x.txt"}, false, {}},
        {"a listed extension that is no picture", {"broken.jpg"}, false, {}},
        {"a file that does not exist", {"gone.jpg"}, false, {}},
        {"a photo among others", {"x.txt", "a.jpg", "gone.jpg"}, true, {"a.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callbacks may not run at all for refused files, and the lists would then still hold
        // the files of the case before.
        offered.clear();
        dropped.clear();
        EXPECT_EQ(Drop(c.files), c.taken);
        QStringList expected;
        for (const QString& name : c.offered)
            expected << QFileInfo(dir.filePath(name)).absoluteFilePath();
        // The dropped files must be the same as those offered during the drag: of the three names
        // in the last case, a.jpg alone, with its full path.
        EXPECT_EQ(dropped, expected);
        EXPECT_EQ(offered, expected);
    }
}

} // namespace
} // namespace woc::test
