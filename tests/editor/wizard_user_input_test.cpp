// The photo book wizard's input: the fill-count arithmetic, the order of the selection, the
// chunks' positions and the fill-count worker with a fake pass.
#include "editor/wizard/user_input.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

namespace woc::test {
namespace {

TEST(WizardFillCount, SpecificLayoutArithmetic)
{
    // Needed is photos divided by perPage, rounded up; Pages is Needed cut to capacity; LeftOver
    // is photos minus the frames on those pages. 10 photos at 4 a page need 3 pages: with capacity
    // 2, 10 - 2 * 4 leaves 2 over, with capacity 5, 10 - 3 * 4 gives -2, so a negative value
    // counts free frames. With perPage 0 the three results are 0 even though 3 photos are waiting.
    struct Case { int photos, perPage, capacity, needed, pages, leftOver; };
    const Case cases[] = {
        {10, 4, 2, 3, 2, 2}, // photos over: two do not fit
        {10, 4, 5, 3, 3, -2}, // room left on the last page
        {8, 4, 2, 2, 2, 0},
        {0, 4, 2, 0, 0, 0},
        {3, 0, 2, 0, 0, 0}, // a layout without frames holds nothing
    };
    for (const Case& c : cases) {
        const TSpecificFillCount r = SpecificFillCount(c.photos, c.perPage, c.capacity);
        EXPECT_EQ(r.Needed, c.needed) << c.photos << "/" << c.perPage;
        EXPECT_EQ(r.Pages, c.pages) << c.photos << "/" << c.perPage;
        EXPECT_EQ(r.LeftOver, c.leftOver) << c.photos << "/" << c.perPage;
    }
}

TEST(WizardFillCount, SpecificLayoutBookHoldsEveryPhoto)
{
    // 9 photos at 4 a page need a third, partly filled page; the page range still bounds it.
    EXPECT_EQ(SpecificLayoutPageCount(9, 4, 1, 10), 3);
    EXPECT_EQ(SpecificLayoutPageCount(8, 4, 1, 10), 2);
    EXPECT_EQ(SpecificLayoutPageCount(1, 4, 2, 10), 2);
    EXPECT_EQ(SpecificLayoutPageCount(100, 4, 2, 10), 10);
}

TEST(WizardFillCount, BookFull)
{
    // In the specific layout the book holds perPage * capacity photos, here 8. Without strict it
    // is full at exactly 8, with strict from the ninth photo on; leftOver is the excess and does
    // not go below 0, so 13 photos give 5 and 7 give 0. The automatic rows compare current with
    // capacity instead: 20 of 20 is full, 19 is not, and the strict row is not full even at 9
    // against 2. Their leftOver stays 0.
    struct Case { uint8_t mode; bool strict; int photos, perPage, capacity, current; bool full; int leftOver; };
    const Case cases[] = {
        {TUserInput::SpecificLayout, false, 8, 4, 2, 0, true, 0},
        {TUserInput::SpecificLayout, true, 8, 4, 2, 0, false, 0},
        {TUserInput::SpecificLayout, false, 9, 4, 2, 0, true, 1},
        {TUserInput::SpecificLayout, true, 9, 4, 2, 0, true, 1},
        {TUserInput::SpecificLayout, false, 7, 4, 2, 0, false, 0},
        {TUserInput::SpecificLayout, false, 13, 4, 2, 0, true, 5},
        {TUserInput::AutomaticLayout, true, 50, 4, 2, 9, false, 0},
        {TUserInput::AutomaticLayout, false, 50, 4, 20, 20, true, 0},
        {TUserInput::AutomaticLayout, false, 50, 4, 20, 19, false, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 proves that IsBookFull writes leftOver in the cases that expect 0 too,
        // also when the book is not full.
        int leftOver = -1;
        EXPECT_EQ(IsBookFull(c.mode, c.strict, c.photos, c.perPage, c.capacity, c.current, leftOver), c.full)
            << int(c.mode) << " strict " << c.strict << " photos " << c.photos;
        EXPECT_EQ(leftOver, c.leftOver) << int(c.mode) << " photos " << c.photos;
    }
}

TEST(WizardFillCount, ShownPageCount)
{
    EXPECT_EQ(ShownPageCount(4, 1, false, {2, 2}), 4);
    // Behind a title page a print over the whole spread shows as two pages.
    EXPECT_EQ(ShownPageCount(3, 2, false, {1, 2}), 5);
    // The same three prints as above, but with the flag set they show as one page less: 4 instead
    // of 1 + 2 + 2 = 5.
    EXPECT_EQ(ShownPageCount(3, 2, true, {1, 2}), 4);
}

TEST(WizardUserInput, HasChangedTracksCountModeAndSize)
{
    TImageListInChunks chunks;
    chunks.Add({"a.jpg", "b.jpg"}, TImageListChunk::ByDate);
    TUserInput input;
    EXPECT_TRUE(input.HasChanged()); // no chunks yet
    // Chunks is a pointer, so the chunk added at the end of this test reaches input without
    // another assignment. The list must outlive its use by input.
    input.Chunks = &chunks;
    EXPECT_TRUE(input.HasChanged());
    // RememberState sets the state that HasChanged compares with; until it has run, the input
    // counts as changed even with chunks in place.
    input.RememberState();
    EXPECT_FALSE(input.HasChanged());

    input.PhotoSize = 2; // the photo size counts only in automatic layout
    EXPECT_FALSE(input.HasChanged());
    input.Mode = TUserInput::AutomaticLayout;
    EXPECT_TRUE(input.HasChanged());
    input.RememberState();
    EXPECT_FALSE(input.HasChanged());
    input.PhotoSize = 1;
    EXPECT_TRUE(input.HasChanged());
    input.RememberState();
    // Mode and size are as remembered here, so the report can come from nothing but the photo
    // count growing from 2 to 3.
    chunks.Add({"c.jpg"}, TImageListChunk::ByName);
    EXPECT_TRUE(input.HasChanged());
}

TEST(WizardUserInput, EqualNamesInTwoChunksTakeTwoPositions)
{
    TImageListInChunks chunks;
    chunks.Add({"x.jpg", "holiday.jpg"}, TImageListChunk::ByName);
    chunks.Add({"holiday.jpg", "missing.jpg"}, TImageListChunk::ByName);
    // A selection position is given out once. The first chunk takes 1 for x.jpg and 0 for its
    // holiday.jpg, so the second chunk's holiday.jpg gets the next free match, 2. A name that is
    // not in the selection gets -1.
    MapChunksToSelection(chunks, {"holiday.jpg", "x.jpg", "holiday.jpg"});
    EXPECT_EQ(chunks.Item(0).Index, (std::vector<int>{1, 0}));
    EXPECT_EQ(chunks.Item(1).Index, (std::vector<int>{2, -1}));
}

// Reduces a sorted selection to its names, so that a failed comparison prints a readable order.
QStringList Names(const std::vector<TSelectionPhoto>& photos)
{
    QStringList names;
    for (const auto& p : photos)
        names << p.Name;
    return names;
}

TEST(WizardUserInput, SelectionOrders)
{
    // The dates are offsets from one fixed moment, chosen so that date order (c, b, a, Z) differs
    // from name order and from the order in the list.
    const QDateTime t0(QDate(2026, 5, 1), QTime(10, 0));
    // Below version 4: the grouping service's groups, then date or the locale's name order.
    std::vector<TSelectionPhoto> v3 = {
        {"b.jpg", 1, t0.addSecs(10), 0}, {"Z.jpg", 0, t0.addSecs(30), 0},
        {"a.jpg", 1, t0.addSecs(20), 0}, {"c.jpg", 0, t0.addSecs(5), 0},
    };
    auto byDate = v3;
    // Group 0 comes before group 1, and the date decides inside a group: c (5 s) and Z (30 s),
    // then b (10 s) and a (20 s).
    SortSelection(byDate, 3, TImageListChunk::ByDate);
    EXPECT_EQ(Names(byDate), (QStringList{"c.jpg", "Z.jpg", "b.jpg", "a.jpg"}));
    auto byName = v3;
    // The locale is fixed so that the result does not depend on the machine. It sorts c before Z,
    // where an ordinal comparison would put the capital Z first, as the version 4 case below does.
    SortSelection(byName, 3, TImageListChunk::ByName, QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(Names(byName), (QStringList{"c.jpg", "Z.jpg", "a.jpg", "b.jpg"}));

    // Version 4, specific layout: chunk by chunk, each in its own order, names ordinal.
    TImageListInChunks chunks;
    chunks.Add({"b.jpg", "Z.jpg"}, TImageListChunk::ByName);
    chunks.Add({"a.jpg", "c.jpg"}, TImageListChunk::ByDate);
    auto v4 = v3;
    // Must run before SortSelection: it replaces the groups the photos came with. b.jpg arrives in
    // group 1 and Z.jpg in group 0, yet both belong to the first chunk and end up side by side.
    AssignChunkGroups(v4, chunks, TUserInput::SpecificLayout);
    // The same 0 is passed for both chunks, so their orders come from the chunks themselves: Z, b
    // by name, then c (5 s), a (20 s) by date.
    SortSelection(v4, 4, 0);
    EXPECT_EQ(Names(v4), (QStringList{"Z.jpg", "b.jpg", "c.jpg", "a.jpg"}));

    // Version 4, automatic layout: one group by date.
    auto automatic = v3;
    AssignChunkGroups(automatic, chunks, TUserInput::AutomaticLayout);
    SortSelection(automatic, 4, 0);
    EXPECT_EQ(Names(automatic), (QStringList{"c.jpg", "b.jpg", "a.jpg", "Z.jpg"}));
}

TEST(WizardUserInput, PhotoListPlacesPhotosAndNamesUnreadable)
{
    TImageListInChunks chunks;
    chunks.Add({"a.jpg", "broken.jpg"}, TImageListChunk::ByName);
    chunks.Add({"c.jpg"}, TImageListChunk::ByName);
    // Gives a.jpg position 2, broken.jpg 3 and c.jpg 0. No chunk holds x.jpg, so position 1
    // belongs to nobody.
    MapChunksToSelection(chunks, {"c.jpg", "x.jpg", "a.jpg", "broken.jpg"});
    TUserInput input;
    input.Chunks = &chunks;
    QStringList failed;
    const TWizardPhotoList list = input.BuildPhotoList(
        [](const QString& name, TDateTimeObject& date) {
            // The reader fills in the date and tells by its result whether the photo could be
            // read; false sends the name to failed.
            date.DateTime = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
            date.FromExif = name == "a.jpg";
            return name != "broken.jpg";
        },
        failed);
    // The list is indexed by selection position. Slot 1 stays as an empty entry so that a.jpg
    // keeps position 2, while the unreadable photo at position 3 does not lengthen the list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "c.jpg");
    EXPECT_TRUE(list[1].Name.isEmpty());
    EXPECT_EQ(list[2].Name, "a.jpg");
    EXPECT_TRUE(list[2].Date.FromExif);
    EXPECT_EQ(failed, QStringList{"broken.jpg"});
    EXPECT_EQ(FilesNotAddedText({"p.jpg", "q.jpg"}), "The following files could not be added: p.jpg, q.jpg");
}

// A fake pass: counts the photos of its list; the list whose first name is "slow" runs until
// it is aborted.
struct FakePass {
    // Guards Seen while passes append to it.
    std::mutex Lock;
    std::vector<int> Seen; // list sizes of the passes started
    std::atomic<int> Aborted{0};
    std::atomic<bool> SlowStarted{false};

    int operator()(const TWizardPhotoList& photos, const std::function<bool()>& aborted, bool& filled)
    {
        {
            // The inner block releases the lock before the slow loop, which may run for a long
            // time.
            std::lock_guard<std::mutex> guard(Lock);
            Seen.push_back(int(photos.size()));
        }
        if (!photos.empty() && photos[0].Name == "slow") {
            // Set before the loop, so a test that sees it knows the pass is under way and can be
            // overtaken. Nothing but aborted() ends the loop.
            SlowStarted.store(true);
            while (!aborted())
                QThread::msleep(1);
            Aborted.fetch_add(1);
            return -1;
        }
        // More than 5 photos count as filled, so a list of 7 reports true and one of 3 false.
        filled = photos.size() > 5;
        return int(photos.size());
    }
};

TWizardPhotoList ListOf(int count, const QString& first = "p.jpg")
{
    // Every entry has the same name; the first one is then renamed, which is how a caller asks for
    // the slow pass. An empty list has no first entry to rename.
    TWizardPhotoList list(size_t(count), TWizardPhoto{"p.jpg", {}});
    if (count > 0)
        list[0].Name = first;
    return list;
}

TEST(WizardFillCountThread, RequestDuringPassAbortsAndRecomputes)
{
    // The worker's callbacks refer to these locals, so the thread must be freed before the test
    // returns.
    FakePass fake;
    QObject receiver;
    std::vector<int> published;
    bool lastWarn = false;
    auto* thread = CreateWOCThread<TComputeFillCountThread>(
        [&fake](const TWizardPhotoList& p, const std::function<bool()>& a, bool& f) { return fake(p, a, f); },
        &receiver, [&](int notPlaced, bool, bool warn) { published.push_back(notPlaced); lastWarn = warn; });
    thread->Request(ListOf(3, "slow"), true);
    thread->Resume();
    // Without this wait the second request could replace the first before its pass began, and no
    // pass would be aborted.
    ServeEventsUntil([&] { return fake.SlowStarted.load(); });
    thread->Request(ListOf(7), false); // keeps the pending warning
    // Idle alone is not enough: the count must also have arrived in published before it is
    // checked.
    ServeEventsUntil([&] { return thread->Idle() && !published.empty(); });
    EXPECT_EQ(fake.Aborted.load(), 1);
    // The overtaken pass publishes nothing.
    EXPECT_EQ(published, std::vector<int>{7});
    // The second request passed false, so the true can come only from the overtaken first one.
    EXPECT_TRUE(lastWarn);
    EXPECT_EQ(thread->NotPlaced(), 7);
    EXPECT_TRUE(thread->Filled());
    FreeThread(thread, true);
}

TEST(WizardFillCountThread, BurstFromAnotherThreadLosesNone)
{
    FakePass fake;
    QObject receiver;
    std::vector<int> published;
    auto* thread = CreateWOCThread<TComputeFillCountThread>(
        [&fake](const TWizardPhotoList& p, const std::function<bool()>& a, bool& f) { return fake(p, a, f); },
        &receiver, [&](int notPlaced, bool, bool) { published.push_back(notPlaced); });
    thread->Resume();
    constexpr int kRequests = 300;
    std::thread producer([thread] {
        // List i holds i photos, so a published count tells which request it belongs to.
        for (int i = 1; i <= kRequests; ++i)
            thread->Request(ListOf(i), false);
    });
    producer.join();
    // How many passes run is left to timing, since a new request may overtake a running one. The
    // test therefore waits for the last count, 300, and not for a number of results.
    ServeEventsUntil([&] { return thread->Idle() && !published.empty() && published.back() == kRequests; });
    // The last pass computed the last list, and every published count was a current one.
    EXPECT_EQ(fake.Seen.back(), kRequests);
    EXPECT_EQ(thread->NotPlaced(), kRequests);
    FreeThread(thread, true);
}

TEST(WizardFillCountThread, UserInputRequestsOnlyOnChange)
{
    FakePass fake;
    QObject receiver;
    std::vector<int> published;
    TImageListInChunks chunks;
    chunks.Add({"a.jpg", "b.jpg"}, TImageListChunk::ByDate);
    MapChunksToSelection(chunks, {"a.jpg", "b.jpg"});
    // Declared after fake, receiver, published and chunks, so it is destroyed before the objects
    // its callbacks and pointer refer to.
    TUserInput input;
    input.Chunks = &chunks;
    input.Mode = TUserInput::AutomaticLayout;
    input.SetFillCountThread(
        [&fake](const TWizardPhotoList& p, const std::function<bool()>& a, bool& f) { return fake(p, a, f); },
        &receiver, [&](int notPlaced, bool, bool) { published.push_back(notPlaced); });
    const auto readDate = [](const QString&, TDateTimeObject&) { return true; };
    QStringList failed;
    EXPECT_TRUE(input.RequestFillCount(false, readDate, failed));
    ServeEventsUntil([&] { return input.FillCountThread()->Idle() && published.size() == 1; });
    // Nothing has changed since the first request, so this one is refused and published keeps its
    // single count of 2.
    EXPECT_FALSE(input.RequestFillCount(false, readDate, failed));
    EXPECT_EQ(published, std::vector<int>{2});
}

} // namespace
} // namespace woc::test

#include "editor/wizard/fill_count_display.h"

namespace woc::test {
namespace {

TEST(WizardFillCountDisplay, SizeOptionsAndTexts)
{
    // The first two numbers are the smallest and largest page count of a size. An option is chosen
    // by its upper end: 10 pages still get the first size although it starts at 24, 61 falls in
    // the gap and gets the second, and 101 exceeds both and gives -1.
    const std::vector<TWizardSizeOption> sizes = {{24, 60, 29.9, "24 to 60 pages"}, {62, 100, 44.9, "62 to 100 pages"}};
    struct Case { int pages; int option; };
    for (const Case c : {Case{10, 0}, Case{60, 0}, Case{61, 1}, Case{100, 1}, Case{101, -1}})
        EXPECT_EQ(SizeOptionForPages(sizes, c.pages), c.option) << c.pages;

    // 30 pages of photos need 40; two fixed pages in front.
    TFillCountDisplay d = SpecificFillCountDisplay(sizes, 2, 30, 40);
    EXPECT_EQ(d.CurrentPageCount, 30);
    EXPECT_EQ(d.Option, 0);
    // The measure is the chosen size's upper end plus the fixed pages, 60 + 2 = 62; the 30 in
    // front is shown without them.
    EXPECT_EQ(d.FilledPages, "30/62");
    EXPECT_EQ(d.GaugeSecond, 40);
    // Beyond every size: no option, the largest size is the measure.
    d = SpecificFillCountDisplay(sizes, 2, 120, 0);
    EXPECT_EQ(d.Option, -1);
    EXPECT_EQ(d.FilledPages, "120/102");

    d = AutomaticFillCountDisplay(sizes, 2, 100, 20, 35, false);
    // The last argument tells whether the count is ready. While it is false a text replaces the
    // numbers, but the gauge already gets its second value.
    EXPECT_EQ(d.FilledPages, "calculating...");
    EXPECT_EQ(d.GaugeSecond, 35);
    d = AutomaticFillCountDisplay(sizes, 2, 100, 70, 0, true);
    EXPECT_EQ(d.Option, 1);
    EXPECT_EQ(d.FilledPages, "70/102");

    EXPECT_EQ(NotInsertableText(3), "3 images can not be added to the photobook");
    // A count of zero gives an empty text, so there is nothing to show.
    EXPECT_TRUE(NotInsertableText(0).isEmpty());
    EXPECT_TRUE(BookFullText(2).startsWith("The maximum size of the photobook has been reached. 2 pictures"));
}

} // namespace
} // namespace woc::test
