/*
 * Checks the registry that answers which products use a photo file. Its index is filled by a round
 * trip: a query that finds no valid index sends a message to one owner, and the fake owner here
 * answers inside that event by calling AddUsage for its files. Later queries read the finished
 * index until InvalidateUsage makes it stale, so the tests count requests as well as answers. The
 * later tests cover listeners and queries from worker threads, which must be answered without
 * waiting for the main thread.
 */
#include "foundation/ui/file_usage_db.h"

#include "common/test_util.h"
#include "foundation/http_test_server.h"
#include "foundation/messages/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <future>

namespace woc {
namespace {

// Entries built without an id share -1, so two of them for one product count as the same entry
// whatever their group and count.
TFileUsageEntry Entry(const QByteArray& group, const QString& product, int count, int id = -1)
{
    TFileUsageEntry entry;
    entry.Group = group;
    entry.Id = id;
    entry.Product = product;
    entry.Count = count;
    return entry;
}

// An owner of photos (cart, photo book, wizard, DVD editor) that answers message 1215.
class FakeOwner : public QObject {
public:
    explicit FakeOwner(TFileUsageDB& db) : m_db(db) {}

    // One file may appear in several pairs; each pair becomes its own AddUsage call, in this
    // order.
    std::vector<std::pair<QString, TFileUsageEntry>> Files;
    // Runs after the files are reported but before the event returns, so the registry is still in
    // the middle of its rebuild.
    std::function<void()> WhileReporting;
    int Requests = 0;
    // WParam of the latest request, which the tests compare with the address of the registry that
    // asked.
    intptr_t AskedBy = 0;

protected:
    // The answer is given synchronously: AddUsage has been called for each pair by the time the
    // event returns. Other events go on to QObject.
    bool event(QEvent* e) override
    {
        if (auto* m = AsWOCMessage(e, kFileUsageUpdateMessage)) {
            ++Requests;
            AskedBy = m->WParam;
            for (const auto& [file, entry] : Files)
                m_db.AddUsage(file, entry);
            if (WhileReporting)
                WhileReporting();
            return true;
        }
        return QObject::event(e);
    }

private:
    // Held by reference, so the registry must outlive the owner; the tests declare it first for
    // that reason.
    TFileUsageDB& m_db;
};

// The paths serve as lookup keys; the tests create no such files.
const QString kPhoto = QStringLiteral("/home/anna/Pictures/IMG_0001.jpg");
const QString kOther = QStringLiteral("/home/anna/Pictures/IMG_0002.jpg");

// Four entries are added and three stay: Prints with id -1 at index 0, Poster with -1 at index 1
// and Poster with 7 at index 2.
TEST(FileUsageList, EntriesAreTheSameByIdAndProduct)
{
    TFileUsageList list;
    list.Add(Entry("A", QStringLiteral("Prints 10x15"), 2));
    list.Add(Entry("B", QStringLiteral("Prints 10x15"), 5)); // same Id and Product: not added
    list.Add(Entry("A", QStringLiteral("Poster"), 1));
    list.Add(Entry("A", QStringLiteral("Poster"), 1, 7));
    EXPECT_EQ(list.Count(), 3);
    // Group and count play no part in the match, so a Poster from group Z with count 0 still finds
    // index 1.
    EXPECT_EQ(list.IndexOf(Entry("Z", QStringLiteral("Poster"), 0)), 1);
    EXPECT_EQ(list.IndexOf(Entry("A", QStringLiteral("Mug"), 0)), -1);
    EXPECT_TRUE(list.Contains(Entry("", QStringLiteral("Poster"), 9, 7)));
    EXPECT_TRUE(list.HasGroup("A"));
    // The one entry of group B was dropped as a duplicate, and its group went with it.
    EXPECT_FALSE(list.HasGroup("B"));
    EXPECT_FALSE(list.HasGroup(""));
    EXPECT_EQ(list.Items(0)->Count, 2);
    // Valid indexes run from 0 to Count() - 1; anything outside gives null instead of failing.
    EXPECT_EQ(list.Items(3), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileUsageDB, TheSameProductTwiceSumsItsCounts)
{
    TFileUsageDB db;
    FakeOwner cart(db);
    // The first two pairs agree in id and product, so their counts add up to 2 + 3 = 5 in one
    // entry, unlike a plain list, which keeps the first count.
    cart.Files = {{kPhoto, Entry("PRINTS", QStringLiteral("Prints 10x15"), 2)},
                  {kPhoto, Entry("PRINTS", QStringLiteral("Prints 10x15"), 3)},
                  {kPhoto, Entry("POSTER", QStringLiteral("Poster A3"), 1)}};
    db.SetCart(&cart);

    EXPECT_TRUE(db.IsFileInUse(kPhoto));
    EXPECT_FALSE(db.IsFileInUse(kOther));
    EXPECT_FALSE(db.IsFileInUse(kPhoto.toUpper())); // names compare exactly
    EXPECT_EQ(cart.AskedBy, reinterpret_cast<intptr_t>(&db));
    auto usage = db.GetUsage(kPhoto, false);
    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->Count(), 2);
    EXPECT_EQ(usage->Items(0)->Count, 5);
    EXPECT_EQ(usage->Items(1)->Product, QStringLiteral("Poster A3"));
    EXPECT_FALSE(db.GetUsage(kOther, false));

    usage->Items(0)->Count = 99; // a copy: the registry keeps its own
    EXPECT_EQ(db.GetUsage(kPhoto, false)->Items(0)->Count, 5);
    // One request served all the queries above, including those for a file that is not in use.
    EXPECT_EQ(cart.Requests, 1);
}

TEST(FileUsageDB, TheCurrentGroupFiltersUsages)
{
    TFileUsageDB db;
    FakeOwner cart(db);
    cart.Files = {{kPhoto, Entry("B", QStringLiteral("Calendar"), 1)},
                  {kOther, Entry("A", QStringLiteral("Photo book"), 1)},
                  {kOther, Entry("B", QStringLiteral("Calendar"), 1)}};
    db.SetCart(&cart);

    // The group narrows IsFileInUse directly, but GetUsage only when its second argument is true.
    // A file whose entries are all filtered out counts as unused.
    db.SetCurrentGroup("A");
    EXPECT_FALSE(db.IsFileInUse(kPhoto));
    EXPECT_FALSE(db.GetUsage(kPhoto, true));
    EXPECT_TRUE(db.IsFileInUse(kOther));
    auto filtered = db.GetUsage(kOther, true);
    ASSERT_TRUE(filtered);
    ASSERT_EQ(filtered->Count(), 1);
    EXPECT_EQ(filtered->Items(0)->Group, "A");
    EXPECT_EQ(db.GetUsage(kOther, false)->Count(), 2);

    db.ClearCurrentGroup();
    EXPECT_TRUE(db.IsFileInUse(kPhoto));
    EXPECT_EQ(db.GetUsage(kOther, true)->Count(), 2); // no group: nothing filtered out
    EXPECT_EQ(cart.Requests, 1);                      // the filter needs no rebuild
}

TEST(FileUsageDB, OnlyTheFirstOwnerInPrecedenceIsAsked)
{
    TFileUsageDB db;
    FakeOwner cart(db), photobook(db), wizard(db), dvd(db);
    cart.Files = {{kPhoto, Entry("PRINTS", QStringLiteral("Prints"), 1)}};
    photobook.Files = {{kOther, Entry("BOOK", QStringLiteral("Book"), 1)}};
    wizard.Files = {{kOther, Entry("Photobook Wizard Selection", QStringLiteral("Wizard"), 1)}};
    dvd.Files = {{kOther, Entry("Mirelune", QStringLiteral("DVD"), 1)}};

    // The order of precedence is DVD editor, wizard, photo book, cart. Each owner reports a
    // different group or file, so the answer shows who was asked.
    db.SetCart(&cart);
    db.SetPhotobook(&photobook);
    EXPECT_FALSE(db.IsFileInUse(kPhoto)); // the photo book's files only
    EXPECT_TRUE(db.IsFileInUse(kOther));
    EXPECT_EQ(cart.Requests, 0);
    EXPECT_EQ(photobook.Requests, 1);

    db.SetWizard(&wizard);
    db.InvalidateUsage();
    EXPECT_EQ(db.GetUsage(kOther, false)->Items(0)->Group, "Photobook Wizard Selection");
    db.SetDVDContentEditor(&dvd);
    db.InvalidateUsage();
    EXPECT_EQ(db.GetUsage(kOther, false)->Items(0)->Group, "Mirelune");
    EXPECT_EQ(photobook.Requests, 1);
    EXPECT_EQ(wizard.Requests, 1);
    EXPECT_EQ(dvd.Requests, 1);

    db.SetDVDContentEditor(nullptr);
    db.SetWizard(nullptr);
    // Takes the photo book out of the running; with the wizard and DVD editor already cleared, the
    // cart is next in line.
    db.InvalidatePhotobook();
    db.InvalidateUsage();
    EXPECT_TRUE(db.IsFileInUse(kPhoto)); // back to the cart
    EXPECT_EQ(cart.Requests, 1);
}

TEST(FileUsageDB, AMultiUpdateRebuildsOnce)
{
    TFileUsageDB db;
    FakeOwner cart(db);
    cart.Files = {{kPhoto, Entry("PRINTS", QStringLiteral("Prints"), 1)}};
    db.SetCart(&cart);
    EXPECT_TRUE(db.IsFileInUse(kPhoto));
    EXPECT_EQ(cart.Requests, 1);

    // Three invalidations inside the batch lead to one more request, made by the first query after
    // the batch ends: 1 + 1 = 2.
    db.StartMultiUpdate();
    cart.Files.push_back({kOther, Entry("PRINTS", QStringLiteral("Prints"), 1)});
    db.InvalidateUsage();
    db.InvalidateUsage();
    db.InvalidateUsage();
    EXPECT_FALSE(db.IsFileInUse(kOther)); // the index is kept while the batch runs
    EXPECT_EQ(cart.Requests, 1);
    db.EndMultiUpdate();
    EXPECT_TRUE(db.IsFileInUse(kOther));
    EXPECT_TRUE(db.IsFileInUse(kPhoto));
    EXPECT_EQ(cart.Requests, 2);
    db.EndMultiUpdate(); // unbalanced: nothing
    EXPECT_TRUE(db.IsFileInUse(kOther));
    EXPECT_EQ(cart.Requests, 2);
}

TEST(FileUsageDB, ADisabledRegistryKnowsNothing)
{
    TFileUsageDB db;
    FakeOwner cart(db), wizard(db);
    cart.Files = {{kPhoto, Entry("PRINTS", QStringLiteral("Prints"), 1)}};
    wizard.Files = {{kOther, Entry("W", QStringLiteral("Wizard"), 1)}};
    db.SetEnabled(false);
    EXPECT_FALSE(db.Enabled());
    db.SetCart(&cart); // ignored while off
    db.SetWizard(&wizard);
    EXPECT_FALSE(db.IsFileInUse(kOther));
    EXPECT_FALSE(db.GetUsage(kOther, false));
    EXPECT_EQ(wizard.Requests, 0);

    db.SetEnabled(true);
    EXPECT_TRUE(db.IsFileInUse(kOther)); // the wizard was set while off
    // With the wizard gone, a cart that had been stored would now be asked and would report the
    // photo; no request shows that none was.
    db.SetWizard(nullptr);
    db.InvalidateUsage();
    EXPECT_FALSE(db.IsFileInUse(kPhoto)); // the cart was not
    EXPECT_EQ(cart.Requests, 0);
}

TEST(FileUsageDB, AChangeWithoutListenersIsSeenByTheNextQuery)
{
    TFileUsageDB db;
    FakeOwner cart(db);
    db.SetCart(&cart);
    // Builds an index from an owner without files, so the later true answer has to come from a
    // rebuild.
    EXPECT_FALSE(db.IsFileInUse(kPhoto));
    cart.Files = {{kPhoto, Entry("PRINTS", QStringLiteral("Prints"), 1)}};
    db.InvalidateUsage();
    EXPECT_TRUE(db.IsFileInUse(kPhoto));
}

// Counts change notices and repaints separately, since the two arrive at different times.
class CountingView : public QWidget {
public:
    int Paints = 0;
    int Notices = 0; // usage-changed events, each before its repaint

protected:
    void paintEvent(QPaintEvent*) override { ++Paints; }
    bool event(QEvent* e) override
    {
        if (e->type() == TFileUsageDB::UsageChangedEventType())
            ++Notices;
        // The base class must still see each event, because it is what turns a paint event into a
        // paintEvent call.
        return QWidget::event(e);
    }
};

TEST(FileUsageDB, ListenersAreRepaintedOnChange)
{
    TFileUsageDB db;
    CountingView view;
    view.resize(50, 50);
    view.show();
    // Waits for the first paint, so that it cannot be mistaken later for the repaint caused by the
    // change.
    ASSERT_TRUE(test::WaitUntil([&] { return view.Paints > 0; }, 2000));
    db.AddListener(&view);
    db.AddListener(&view); // once only
    const int before = view.Paints;
    db.InvalidateUsage();
    // Checked before any event loop runs, so the notice has to be delivered within InvalidateUsage
    // itself. A count of 1 also shows that the second AddListener had no effect.
    EXPECT_EQ(view.Notices, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return view.Paints > before; }, 2000));
    EXPECT_TRUE(db.RemoveListener(&view));
    EXPECT_FALSE(db.RemoveListener(&view));
    {
        // Destroyed at the end of the block without RemoveListener, so the registry has to notice
        // by itself.
        CountingView gone;
        db.AddListener(&gone);
    }
    db.InvalidateUsage(); // a destroyed view is skipped
}

TEST(FileUsageDB, AWorkerAsksDuringARebuildWithoutDeadlock)
{
    test::TWatchdog watchdog(30, "file usage query from a worker during a rebuild");
    TFileUsageDB db;
    FakeOwner cart(db);
    cart.Files = {{kPhoto, Entry("PRINTS", QStringLiteral("Prints"), 1)}};
    db.SetCart(&cart);
    EXPECT_TRUE(db.IsFileInUse(kPhoto)); // first index

    cart.Files.push_back({kOther, Entry("PRINTS", QStringLiteral("Prints"), 1)});
    db.InvalidateUsage();
    // Stays empty if the callback never runs, which tells that case apart from a worker that was
    // answered false.
    std::optional<bool> workerSaw;
    int nestedRequests = 0;
    cart.WhileReporting = [&] {
        // The owner reports on the main thread; a thumbnail thread asks meanwhile and must
        // get its answer without waiting for the main thread.
        auto query = std::async(std::launch::async, [&] {
            return std::make_pair(db.IsFileInUse(kOther), db.GetUsage(kPhoto, false).has_value());
        });
        // Leaving the callback early still waits for the worker, as a future from std::async
        // blocks in its destructor; the time limit alone would not end a hung test.
        ASSERT_EQ(query.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto [other, photo] = query.get();
        workerSaw = other;
        EXPECT_TRUE(photo); // from the last complete index
        // The owner itself may ask too: no second request while reporting.
        const int before = cart.Requests;
        db.IsFileInUse(kPhoto);
        nestedRequests = cart.Requests - before;
    };
    // This query on the main thread starts the rebuild, and with it the callback above; it returns
    // true once the new index is complete.
    EXPECT_TRUE(db.IsFileInUse(kOther));
    ASSERT_TRUE(workerSaw.has_value());
    EXPECT_FALSE(*workerSaw); // the new file was not in the last index yet
    EXPECT_EQ(nestedRequests, 0);
    EXPECT_EQ(cart.Requests, 2);
}

TEST(FileUsageDB, AWorkerQueryOnAMissingIndexHasTheMainThreadRebuildIt)
{
    test::TWatchdog watchdog(30, "file usage rebuild requested by a worker");
    TFileUsageDB db;
    FakeOwner cart(db);
    cart.Files = {{kPhoto, Entry("PRINTS", QStringLiteral("Prints"), 1)}};
    db.SetCart(&cart);

    // get() blocks the main thread until the worker has its answer, so a query that waited for the
    // main thread would hang here.
    auto ask = [&] { return std::async(std::launch::async, [&] { return db.IsFileInUse(kPhoto); }).get(); };
    EXPECT_FALSE(ask());              // nothing built yet; answered at once
    EXPECT_EQ(cart.Requests, 0);      // the worker never calls the owner
    EXPECT_FALSE(ask());              // asked again: still one rebuild pending
    ASSERT_TRUE(test::WaitUntil([&] { return cart.Requests == 1; }, 5000));
    // Gives a second queued rebuild, had the repeated question caused one, the chance to run
    // before the count is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(cart.Requests, 1);
    EXPECT_TRUE(ask());
}

TEST(FileUsageDB, ProcessWideRegistry)
{
    // Each call gives the same instance, so a change made to it would reach other tests in the
    // process; the tests above use registries of their own.
    EXPECT_EQ(GetFileUsageDB(), GetFileUsageDB());
    EXPECT_TRUE(GetFileUsageDB()->Enabled());
}

} // namespace
} // namespace woc
