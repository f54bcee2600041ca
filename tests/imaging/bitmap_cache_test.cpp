/*
 * Drives the bitmap cache and its preload thread through their calls and checks picture sizes,
 * byte counts, decode counts and queue contents. The cache tests work synchronously: GetBitmap
 * picks the small or the large class from the requested size, decodes or shrinks, and files an
 * entry that budgets and file stamps can later remove. The queue tests build a cache whose thread
 * is not running and step it by hand: TakeNextWork moves requests from the priority queues into
 * the work in hand, ServeFirst loads them, NotifyRequesters posts the notices. The closing tests
 * use real threads and therefore wait on conditions instead of stepping.
 */
#include "imaging/server/bitmap_cache.h"

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "server_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace woc {
namespace {

using test::MakePicture;
using test::TFakeImageUtilsScope;
using test::TFakeRequester;

// That is 20736 bytes: 96 wide, 72 high, three bytes a pixel. A line of 288 bytes is a multiple of
// four, so QImage adds no padding and the plain product equals the charged size.
constexpr int64_t kThumb = 96 * 3 * 72; // bytes of an 800x600 picture fitted into 96

// GoogleTest builds a fresh fixture for each test, so the decode counter of the fake and the
// folder start anew, and the absolute counts in the tests hold whatever ran before.
class BitmapCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Uses EXPECT and not ASSERT because an ASSERT returns without a value and so does not compile
    // in a function that returns a path. The default 800x600 fits into 96 as 96x72 and into 384 as
    // 384x288, the sizes the tests compare with.
    QString Picture(const QString& name, int width = 800, int height = 600)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(MakePicture(path, width, height));
        return path;
    }

    TFakeImageUtilsScope m_utils;
    QTemporaryDir m_dir;
};

// Keeps the order of GetEntries, which is most recently used first, so a comparison checks content
// and LRU order at once. The folder is cut off because the temporary path differs per run; "+L"
// marks an entry of the large class.
std::vector<QString> Names(const std::vector<TCacheEntryInfo>& entries)
{
    std::vector<QString> names;
    for (const auto& entry : entries)
        names.push_back(QFileInfo(entry.FileName).fileName() + (entry.Large ? "+L" : ""));
    return names;
}

// --- size classes ------------------------------------------------------------------------------

TEST_F(BitmapCacheTest, SizeClassFollowsEdgeLargeEdgeAndSource)
{
    // One row per rule: a large class exists only if the large edge is set, differs from the
    // normal edge and no source cache is linked. Only then does a requested size above the edge
    // select it, so 96 stays small and 97 is large.
    struct TCase {
        int32_t edge;
        int32_t largeEdge;
        bool withSource;
        int32_t requested;
        bool large;
    };
    const TCase cases[] = {
        {96, 0, false, 50, false},   {96, 0, false, 500, false},  // no large class
        {96, 384, false, 96, false}, {96, 384, false, 97, true},  // above the edge
        {384, 384, false, 999, false},                             // large edge equals edge
        {96, 384, true, 500, false},                               // a cache with a source never
    };
    for (const TCase& c : cases) {
        // Declared before the cache that may link to it, so the linked cache is destroyed first
        // and the source outlives it.
        TFixedSizeBitmapCache source(1200, 1 << 30);
        TFixedSizeBitmapCache cache(c.edge, 1 << 30);
        cache.SetLargeEdgeSize(c.largeEdge);
        if (c.withSource)
            cache.SetSourceCache(&source);
        EXPECT_EQ(cache.IsLargeClass(c.requested), c.large)
            << c.edge << "/" << c.largeEdge << "/" << c.withSource << " size " << c.requested;
    }
}

TEST_F(BitmapCacheTest, BitmapFitsTheEdgeOfTheSelectedClass)
{
    const QString file = Picture("a.png", 800, 600);
    TFixedSizeBitmapCache cache(96, 1 << 30);
    cache.SetLargeEdgeSize(384);
    cache.SetLargeBudget(int64_t(1) << 30);

    const QImage small = cache.GetBitmap(file, 96);
    EXPECT_EQ(small.size(), QSize(96, 72));
    // The request of 300 only selects the class; the picture is fitted into the class edge of 384,
    // giving 384x288. Any size from 97 up would share this one entry.
    const QImage large = cache.GetBitmap(file, 300);
    EXPECT_EQ(large.size(), QSize(384, 288));
    // The large bitmap was asked for last and therefore stands first. Each class keeps its own
    // byte sum, as the next two checks show.
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"a.png+L", "a.png"}));
    EXPECT_EQ(cache.BytesOfClass(false), kThumb);
    EXPECT_EQ(cache.BytesOfClass(true), 384 * 3 * 288);

    // With a source the large request is answered at the cache's own edge.
    TFixedSizeBitmapCache source(384, 1 << 30);
    TFixedSizeBitmapCache derived(96, 1 << 30);
    derived.SetLargeEdgeSize(384);
    derived.SetSourceCache(&source);
    EXPECT_EQ(derived.GetBitmap(file, 500).size(), QSize(96, 72));
    // SetSourceCache was called on the derived cache alone, yet the source knows its partner: the
    // link is kept on both sides.
    EXPECT_EQ(source.GetDerivedCache(), &derived);
}

TEST_F(BitmapCacheTest, MissingFileGivesNoBitmapAndNoEntry)
{
    TFixedSizeBitmapCache cache(96, 1 << 30);
    EXPECT_TRUE(cache.GetBitmap(m_dir.filePath("missing.png"), 96).isNull());
    EXPECT_EQ(cache.Count(), 0);
    // The failed load leaves no trace, not even a placeholder entry, so a later request can try
    // the file again.
    EXPECT_FALSE(cache.Contains(m_dir.filePath("missing.png"), 96));
}

TEST_F(BitmapCacheTest, SmallBitmapsAreShrunkFromLargerOnesInsteadOfDecoding)
{
    const QString file = Picture("a.png", 800, 600);

    // From the source cache.
    TFixedSizeBitmapCache source(384, 1 << 30);
    TFixedSizeBitmapCache derived(96, 1 << 30);
    derived.SetSourceCache(&source);
    // Fills the source with 384x288, the one real decode of this half. The counter must still read
    // 1 after the derived cache has answered with 96x72.
    EXPECT_EQ(source.GetBitmap(file, 384).size(), QSize(384, 288));
    EXPECT_EQ(m_utils.Fake->Loads.load(), 1);
    // Contains looks at the cache's own entries and does not ask the source, so it says no
    // although the source holds the picture. IsCachedOrQueue, tested further down, does count the
    // source.
    EXPECT_FALSE(derived.Contains(file, 96));
    EXPECT_EQ(derived.GetBitmap(file, 96).size(), QSize(96, 72));
    EXPECT_EQ(m_utils.Fake->Loads.load(), 1);

    // From the cache's own large class.
    TFixedSizeBitmapCache cache(96, 1 << 30);
    cache.SetLargeEdgeSize(384);
    cache.SetLargeBudget(int64_t(1) << 30);
    cache.GetBitmap(file, 300);
    EXPECT_EQ(m_utils.Fake->Loads.load(), 2);
    // No small entry exists yet at this point. The cache still answers yes, since the large bitmap
    // can be shrunk without touching the file.
    EXPECT_TRUE(cache.Contains(file, 96)); // class False falls back to class True
    EXPECT_EQ(cache.GetBitmap(file, 96).size(), QSize(96, 72));
    EXPECT_EQ(m_utils.Fake->Loads.load(), 2);
    // The shrunk bitmap is filed as an entry of its own beside the large one, so the next small
    // request needs no shrinking.
    EXPECT_EQ(cache.Count(), 2);
}

// The caches hold plain pointers to each other, so each destructor has to clear the partner's
// pointer. Both orders are tried; the derived cache is linked to a second source in between, which
// also shows that an unlinked cache can be linked again.
TEST_F(BitmapCacheTest, DestroyingEitherCacheUnlinksTheOther)
{
    auto source = std::make_unique<TFixedSizeBitmapCache>(384, 1 << 30);
    auto derived = std::make_unique<TFixedSizeBitmapCache>(96, 1 << 30);
    derived->SetSourceCache(source.get());
    source.reset();
    EXPECT_EQ(derived->GetSourceCache(), nullptr);

    source = std::make_unique<TFixedSizeBitmapCache>(384, 1 << 30);
    derived->SetSourceCache(source.get());
    derived.reset();
    EXPECT_EQ(source->GetDerivedCache(), nullptr);
}

TEST_F(BitmapCacheTest, ChangingTheEdgeClearsTheCache)
{
    TFixedSizeBitmapCache cache(96, 1 << 30);
    cache.GetBitmap(Picture("a.png"), 96);
    // Setting the edge it already has is no change and must keep the entries. Only a different
    // edge makes the stored sizes wrong and empties the cache, byte sum included.
    cache.SetEdgeSize(96);
    EXPECT_EQ(cache.Count(), 1);
    cache.SetEdgeSize(128);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.TotalBytes(), 0);
}

// --- packed thumbnails ---------------------------------------------------------------------------

// A photo-like thumbnail: gradients, so the packed form is no trivial file.
QImage GradientPicture(int width, int height)
{
    // The channel values stay within the 0 to 255 that QColor accepts as long as the picture is
    // small: at 160x120 the last pixel gets 253, 252 and 139. The blue term is not scaled by the
    // size, so a much larger picture would leave the range.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, (x + y) / 2));
    return image;
}

// Returns the worst single channel over the whole picture, not an average, so one badly decoded
// spot is enough to fail. The loops follow the size of a; b must be at least as large, which the
// caller makes sure of by asserting equal sizes first.
int LargestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue())});
        }
    return largest;
}

TEST(PackedCacheEntry, KeepsAJpegAndHandsOutTheSamePictureDecoded)
{
    const QImage picture = GradientPicture(160, 120);
    TCacheEntry entry;
    // Packing replaces the plain bitmap: the pixels go, the size is remembered apart from them,
    // and the charge becomes the length of the packed file.
    entry.SetPackedBitmap(picture);
    EXPECT_TRUE(entry.Bitmap.isNull());
    EXPECT_EQ(entry.BitmapSize, QSize(160, 120));
    EXPECT_EQ(entry.ByteSize, entry.Packed.size());
    // The bound is a quarter of the plain bytes, 57600 / 4 = 14400. The gradients make this a real
    // test, as a single flat colour would pack to almost nothing.
    EXPECT_LT(entry.ByteSize, 160 * 3 * 120 / 4);
    const QImage decoded = entry.GetBitmap();
    ASSERT_EQ(decoded.size(), picture.size());
    EXPECT_EQ(decoded.format(), QImage::Format_RGB888);
    // JPEG is lossy, so the decoded picture is compared with a tolerance of 24 per channel. The
    // plain bitmap further down must match exactly.
    EXPECT_LE(LargestChannelDifference(decoded, picture), 24);

    // Back to a plain bitmap: the packed file goes, the plain bytes are charged.
    entry.SetBitmap(picture);
    EXPECT_TRUE(entry.Packed.isEmpty());
    EXPECT_EQ(entry.GetBitmap(), picture);
    EXPECT_EQ(entry.ByteSize, 160 * 3 * 120);

    // Nothing to pack: an empty entry, not a packed one.
    entry.SetPackedBitmap(QImage());
    EXPECT_TRUE(entry.Packed.isEmpty());
    EXPECT_TRUE(entry.GetBitmap().isNull());
    EXPECT_EQ(entry.ByteSize, 0);
}

TEST_F(BitmapCacheTest, PackedSmallClassChargesThePackedBytesAndTheLargeClassStaysPlain)
{
    const QString file = Picture("a.png", 800, 600);
    TFixedSizeBitmapCache cache(96, 1 << 30);
    cache.SetLargeEdgeSize(384);
    cache.SetLargeBudget(int64_t(1) << 30);
    // Packing concerns the small class only. The large entry below is still charged its full 384 *
    // 3 * 288 bytes.
    cache.SetPackSmallBitmaps(true);

    TFSBMCacheEntry entry;
    const QImage small = cache.GetBitmap(file, 96, &entry);
    EXPECT_EQ(small.size(), QSize(96, 72));
    // The third argument of GetBitmap receives a copy of the entry, which lets the test see the
    // stored form while the returned image is already decoded.
    EXPECT_FALSE(entry.Packed.isEmpty());
    EXPECT_GT(cache.BytesOfClass(false), 0);
    // A quarter of the plain size is 20736 / 4 = 5184 bytes, so the class is charged the packed
    // length and not the decoded picture that was just handed out.
    EXPECT_LT(cache.BytesOfClass(false), kThumb / 4);
    // The next look-up hands out the same picture.
    const QImage again = cache.Lookup(file, false);
    // The load and the later look-up must show the same picture, or a cell would change slightly
    // when repainted. The green value is allowed to be off by 2 because of the JPEG step.
    EXPECT_EQ(again, small);
    EXPECT_NEAR(QColor(again.pixel(48, 36)).green(), QColor(Qt::darkGreen).green(), 2);

    const QImage large = cache.GetBitmap(file, 300);
    EXPECT_EQ(large.size(), QSize(384, 288));
    EXPECT_EQ(cache.BytesOfClass(true), 384 * 3 * 288);
    const std::vector<TCacheEntryInfo> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Index 1 is the small entry, as the large one was used last. The reported width and height
    // must come from the remembered size, since a packed entry has no plain bitmap to ask.
    EXPECT_EQ(QSize(entries[1].Width, entries[1].Height), QSize(96, 72));
    EXPECT_EQ(QSize(entries[0].Width, entries[0].Height), QSize(384, 288));
}

// A reader that has the file at hand (the folder scan) fits the picture itself and files it: the
// entry is the one a load makes, stamped with the file, and an entry already there stays.
TEST_F(BitmapCacheTest, APictureFittedByAReaderIsFiledAsALoadFilesIt)
{
    const QString file = Picture("a.png", 800, 600);
    TFixedSizeBitmapCache source(384, 1 << 30);
    TFixedSizeBitmapCache filed(96, 1 << 30);
    TFixedSizeBitmapCache loaded(96, 1 << 30);
    // Both caches get the same settings and the same, still empty, source, so a difference between
    // their entries can only come from the way the picture was filed.
    for (TFixedSizeBitmapCache* cache : {&filed, &loaded}) {
        cache->SetPackSmallBitmaps(true);
        cache->SetSourceCache(&source);
    }
    // FittedEdgeFor tells a reader which edge to fit the picture into, or 0 when reading the file
    // would be wasted. The request of 10 selects the small class, whose edge is 96.
    ASSERT_EQ(filed.FittedEdgeFor(file, 10), 96);
    int width = 0;
    int height = 0;
    const QImage fitted = GetImageUtils().LoadFittedBitmap(file, 96, 96, width, height);
    // A null picture is refused and files nothing, so a reader that failed to decode cannot plant
    // an empty entry. The next call must then succeed as if nothing had been tried.
    EXPECT_FALSE(filed.StoreFitted(file, 10, QImage(), GetFileStamp(file)));
    ASSERT_TRUE(filed.StoreFitted(file, 10, fitted, GetFileStamp(file)));
    ASSERT_TRUE(loaded.Load(file, 10));
    const std::vector<TCacheEntryInfo> filedEntries = filed.GetEntries();
    const std::vector<TCacheEntryInfo> loadedEntries = loaded.GetEntries();
    ASSERT_EQ(filedEntries.size(), 1u);
    ASSERT_EQ(loadedEntries.size(), 1u);
    EXPECT_EQ(filedEntries[0].ByteSize, loadedEntries[0].ByteSize) << "packed alike";
    EXPECT_EQ(filed.Lookup(file, false), loaded.Lookup(file, false));
    // The stamp is the file's: a check finds the entry current.
    filed.MarkAllForCheck();
    // After the mark, Contains compares the stored stamp with the file. If StoreFitted had kept no
    // stamp or another one, the entry would be dropped here.
    EXPECT_TRUE(filed.Contains(file, 10));
    // An entry there stays.
    QImage red(96, 72, QImage::Format_RGB888);
    red.fill(Qt::red);
    // The answer is true because the file has an entry, not because this picture was taken. The
    // red one is discarded, and the look-up still matches the loaded cache.
    EXPECT_TRUE(filed.StoreFitted(file, 10, red, GetFileStamp(file)));
    EXPECT_EQ(filed.Lookup(file, false), loaded.Lookup(file, false));

    // Where a load would shrink the source's bitmap, or decode a large one, there is nothing to
    // fit from the file.
    const QString other = Picture("b.png", 800, 600);
    EXPECT_EQ(filed.FittedEdgeFor(other, 10), 96);
    // From here the source can supply b.png at 384, so the derived cache would shrink that bitmap
    // and the answer turns from 96 to 0.
    source.GetBitmap(other, 384);
    EXPECT_EQ(filed.FittedEdgeFor(other, 10), 0);
    TFixedSizeBitmapCache classes(96, 1 << 30);
    classes.SetLargeEdgeSize(384);
    classes.SetLargeBudget(int64_t(1) << 30);
    // A request of 300 belongs to the large class, for which nothing is taken from a reader. The
    // small class of the same cache still answers 96, until the large bitmap is loaded below and
    // makes shrinking possible.
    EXPECT_EQ(classes.FittedEdgeFor(other, 300), 0);
    EXPECT_EQ(classes.FittedEdgeFor(other, 96), 96);
    classes.GetBitmap(other, 300);
    EXPECT_EQ(classes.FittedEdgeFor(other, 96), 0);
}

TEST_F(BitmapCacheTest, DecodedCopiesOfTheLastLookedUpPackedEntriesAreKeptWithinTheirBudget)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    TFixedSizeBitmapCache cache(96, 1 << 30);
    cache.SetPackSmallBitmaps(true);
    // Room for two decoded copies, 41472 bytes. This budget is separate from the 1 << 30 the
    // packed entries are charged against.
    cache.SetUnpackedBudget(2 * kThumb);
    const QImage firstA = cache.GetBitmap(a, 96);
    const QImage firstB = cache.GetBitmap(b, 96);
    // The look-up of a that follows also makes its copy the more recent one. That is why b, though
    // decoded after a, is the copy that c pushes out.
    EXPECT_EQ(cache.UnpackedCount(), 2);
    EXPECT_EQ(cache.UnpackedBytes(), 2 * kThumb);
    // A kept copy is handed out again, not decoded again: the painter's scaled copy of it
    // stays good (it is keyed on the bitmap's identity).
    EXPECT_EQ(cache.Lookup(a, false).cacheKey(), firstA.cacheKey());

    // A third copy pushes out the copy looked up longest ago (b); the entry stays, packed.
    const QImage firstC = cache.GetBitmap(c, 96);
    EXPECT_EQ(cache.UnpackedBytes(), 2 * kThumb);
    EXPECT_EQ(cache.Lookup(c, false).cacheKey(), firstC.cacheKey());
    EXPECT_EQ(cache.Count(), 3);
    // The copy of b is decoded afresh from the packed bytes: a new identity, hence another
    // cacheKey, but equal pixels. Keeping it pushes out the copy of a, which leaves those of b and
    // c.
    const QImage againB = cache.Lookup(b, false);
    EXPECT_NE(againB.cacheKey(), firstB.cacheKey());
    EXPECT_EQ(againB, firstB);
    // Handing a copy out does not tie it to the cache: changing it leaves the kept one alone.
    QImage changed = cache.Lookup(b, false);
    changed.fill(Qt::red);
    EXPECT_EQ(cache.Lookup(b, false), firstB);

    // An entry that goes takes its copy along; the unpacked working set is not charged.
    EXPECT_EQ(cache.TotalBytes(), cache.BytesOfClass(false));
    // Three packed entries together must stay below 3 * 20736 / 4 = 15552 bytes. The two decoded
    // copies alone would take 41472, so charging them would show at once.
    EXPECT_LT(cache.TotalBytes(), 3 * kThumb / 4);
    cache.RemoveFile(b);
    EXPECT_EQ(cache.UnpackedCount(), 1);
    EXPECT_EQ(cache.UnpackedBytes(), kThumb);
    // A budget of 0 drops the kept copies at once and keeps later ones from being stored. Look-ups
    // still work and decode each time.
    cache.SetUnpackedBudget(0);
    EXPECT_EQ(cache.UnpackedCount(), 0);
    EXPECT_EQ(cache.Lookup(a, false), firstA); // still there, decoded on demand
    EXPECT_EQ(cache.UnpackedCount(), 0);
    cache.SetUnpackedBudget(kThumb);
    (void)cache.Lookup(a, false);

    // Loading without handing out (the preload thread's work) decodes nothing.
    const QString d = Picture("d.png");
    // Load returns whether the file now has an entry and hands out no picture. The count of
    // decoded copies must stay at 1, the copy of a from the look-up above.
    EXPECT_TRUE(cache.Load(d, 96));
    // The entry is already there, so this only moves it to the front. That is why a.png stands
    // before d.png in the order checked below.
    EXPECT_TRUE(cache.Load(a, 96));
    EXPECT_FALSE(cache.Load(m_dir.filePath("missing.png"), 96));
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_EQ(cache.UnpackedCount(), 1);
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"a.png", "d.png", "c.png"}));
    cache.Clear();
    EXPECT_EQ(cache.UnpackedCount(), 0);
    EXPECT_EQ(cache.UnpackedBytes(), 0);
}

// --- stale stamps ------------------------------------------------------------------------------

TEST_F(BitmapCacheTest, ChangedFileIsDroppedAtTheNextLookupAfterMarkAllForCheck)
{
    const QString file = Picture("a.png", 800, 600);
    TFixedSizeBitmapCache cache(96, 1 << 30);
    // Files the entry together with the stamp of the file. The later steps change the file behind
    // the cache's back and watch when the cache notices.
    cache.GetBitmap(file, 96);
    ASSERT_EQ(m_utils.Fake->Loads.load(), 1);

    // Unchanged: the entry stays and loses its check mark.
    cache.MarkAllForCheck();
    // The entry is copied out to read its mark: a successful check clears NeedsCheck, so the file
    // is not examined again at each following look-up.
    TFSBMCacheEntry entry;
    EXPECT_FALSE(cache.Lookup(file, false, &entry).isNull());
    EXPECT_FALSE(entry.NeedsCheck);

    // Changed without a check mark: still trusted.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // An hour's shift is far larger than the resolution of any file system's time stamps.
    // Rewriting the file within the same moment might leave the stamp equal.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(cache.Lookup(file, false).isNull());

    // Marked: the stale entry goes at the lookup, and the next GetBitmap decodes again.
    cache.MarkAllForCheck();
    // Lookup drops the stale entry and returns null; it does not load. The reload is left to
    // GetBitmap.
    EXPECT_TRUE(cache.Lookup(file, false).isNull());
    EXPECT_EQ(cache.Count(), 0);
    ASSERT_TRUE(MakePicture(file, 600, 800)); // a different picture now
    cache.MarkAllForCheck();
    // The new picture is upright, 600x800, so it fits as 72x96. The old entry would have given
    // 96x72, which makes the two impossible to confuse.
    EXPECT_EQ(cache.GetBitmap(file, 96).size(), QSize(72, 96));
    // One decode at the start and one here. None of the look-ups in between went to the file's
    // picture.
    EXPECT_EQ(m_utils.Fake->Loads.load(), 2);
}

TEST_F(BitmapCacheTest, DeletedFileCountsAsChanged)
{
    const QString file = Picture("a.png");
    const QString other = Picture("b.png");
    TFixedSizeBitmapCache cache(96, 1 << 30);
    cache.SetLargeEdgeSize(384);
    cache.SetLargeBudget(int64_t(1) << 30);
    // The small bitmap is asked for first and the large one second, so the file has an entry in
    // both classes. If only one were found stale, the fallback from small to large would still
    // make Contains answer yes.
    cache.GetBitmap(file, 96);
    cache.GetBitmap(file, 300);
    cache.GetBitmap(other, 96);
    ASSERT_TRUE(QFile::remove(file));
    cache.MarkAllForCheck();
    EXPECT_FALSE(cache.Contains(file, 96)); // both classes of the file are found stale
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"b.png"}));
}

// --- budget and LRU order ------------------------------------------------------------------------

TEST_F(BitmapCacheTest, BudgetEvictsTheLeastRecentlyUsedEntry)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png"), d = Picture("d.png");
    // Room for exactly two thumbnails, 41472 bytes. Loading c brings the sum to 62208, and a,
    // unused for longest, has to go.
    TFixedSizeBitmapCache cache(96, 2 * kThumb);
    cache.GetBitmap(a, 96);
    cache.GetBitmap(b, 96);
    cache.GetBitmap(c, 96);
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"c.png", "b.png"}));
    EXPECT_EQ(cache.TotalBytes(), 2 * kThumb);

    // A hit moves to the front; the entry used longest ago goes next.
    EXPECT_FALSE(cache.Lookup(b, false).isNull());
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"b.png", "c.png"}));
    cache.GetBitmap(d, 96);
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"d.png", "b.png"}));

    cache.RemoveFile(b);
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"d.png"}));
    EXPECT_EQ(cache.TotalBytes(), kThumb);
}

TEST_F(BitmapCacheTest, BudgetBelowOneBitmapKeepsExactlyTheNewest)
{
    const QString a = Picture("a.png"), b = Picture("b.png");
    // One thumbnail needs 20736 bytes, far above the budget of 100. Trimming must stop before the
    // entry just made, or GetBitmap would throw away each result and decode on every paint.
    TFixedSizeBitmapCache cache(96, 100);
    EXPECT_FALSE(cache.GetBitmap(a, 96).isNull());
    EXPECT_FALSE(cache.GetBitmap(b, 96).isNull());
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"b.png"}));

    // Also when the entry behind it is of the other class.
    TFixedSizeBitmapCache twoClasses(96, 100);
    twoClasses.SetLargeEdgeSize(384);
    twoClasses.SetLargeBudget(int64_t(1) << 30);
    // The large bitmap stays within its own budget. The small class is over its budget with b
    // alone, and trimming must not turn to the large entry to make up for it.
    twoClasses.GetBitmap(a, 300);
    twoClasses.GetBitmap(b, 96);
    EXPECT_EQ(Names(twoClasses.GetEntries()), (std::vector<QString>{"b.png", "a.png+L"}));
}

TEST_F(BitmapCacheTest, EvictionTakesTheClassThatIsOverBudget)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    TFixedSizeBitmapCache cache(96, int64_t(1) << 30);
    cache.SetLargeEdgeSize(384);
    // The limit is 331776 bytes, so the second large bitmap is one too many. The small class has
    // ample room.
    cache.SetLargeBudget(384 * 3 * 288); // one large bitmap
    cache.GetBitmap(a, 96);
    cache.GetBitmap(a, 300);
    cache.GetBitmap(b, 96);
    cache.GetBitmap(b, 300);
    cache.GetBitmap(c, 96);
    // The large bitmap of a is gone, while the small one of a, used even earlier, is still there.
    // Age decides within the class that is over its budget and not across both.
    EXPECT_EQ(Names(cache.GetEntries()), (std::vector<QString>{"c.png", "b.png+L", "b.png", "a.png"}));
}

TEST_F(BitmapCacheTest, HandedOutBitmapOutlivesItsEntry)
{
    const QString a = Picture("a.png"), b = Picture("b.png", 400, 300);
    TFixedSizeBitmapCache cache(96, 100);
    // The returned QImage shares the pixel data and keeps it alive by its own reference. Trimming
    // and clearing release the cache's share only, so the pixels can still be read below.
    const QImage held = cache.GetBitmap(a, 96);
    cache.GetBitmap(b, 96); // trims a
    cache.Clear();
    ASSERT_EQ(held.size(), QSize(96, 72));
    EXPECT_EQ(QColor(held.pixel(10, 10)), QColor(Qt::darkGreen));
}

// --- one-resolution entry points ---------------------------------------------------------------

TEST_F(BitmapCacheTest, OneResolutionEntryPointsNeedTheArrangement)
{
    const QString a = Picture("a.png");
    // The last argument false leaves the preload thread idle, so a queued request stays in its
    // queue and can be counted.
    TPreloadFSBMCache cache(384, 1 << 30, false);
    // Each entry point reports misuse with its own source tag and the common code 1. The calls are
    // kept as functions so that one try block serves both.
    struct TCase {
        std::function<void()> call;
        QByteArray tag;
    };
    const TCase cases[] = {
        {[&] { cache.GetBitmapOneResolution(a, 96); }, "BC.PFSBMC.GBSCM"},
        {[&] { cache.IsCachedOneResolution(a, true, 0, 0, nullptr, 96, 3); }, "BC.PFSBMC.IBCSCM"},
    };
    for (const TCase& c : cases) {
        try {
            c.call();
            // Reached only if the call returned normally. Without this line a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "no exception for " << c.tag.constData();
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), 1);
            EXPECT_EQ(e.Error().SourceTag, c.tag);
        }
    }

    cache.SetOneResolution(true);
    // The two numbers stand before the requester here, while IsCachedOrQueue takes them after it.
    // The answer no also queues the request, at priority 3.
    EXPECT_FALSE(cache.IsCachedOneResolution(a, true, 5, 6, nullptr, 96, 3));
    ASSERT_EQ(cache.GetPreloadThread()->QueueLength(3), 1);
    // The size of 96 is passed but the picture comes at the cache's own edge: one resolution
    // serves all sizes.
    EXPECT_EQ(cache.GetBitmapOneResolution(a, 96).size(), QSize(384, 288));
    EXPECT_TRUE(cache.IsCachedOneResolution(a, true, 5, 6, nullptr, 96, 3));
    // Still 1: the second question found the picture and queued nothing, and the direct load in
    // between did not take the earlier request out of the queue.
    EXPECT_EQ(cache.GetPreloadThread()->QueueLength(3), 1);
}

// --- queues, driven by hand -----------------------------------------------------------------

class PreloadQueueTest : public BitmapCacheTest {
protected:
    // The thread object exists even when it is not running, so a test can call its steps directly.
    // The reference is valid as long as the cache lives.
    TPreloadFSBMThread& Thread(TPreloadFSBMCache& cache) { return *cache.GetPreloadThread(); }
};

TEST_F(PreloadQueueTest, IsCachedOrQueueQueuesOnlyWhatIsMissing)
{
    const QString a = Picture("a.png"), b = Picture("b.png");
    TPreloadFSBMCache cache(96, 1 << 30, false);
    cache.SetLargeEdgeSize(384);
    cache.SetLargeBudget(int64_t(1) << 30);
    cache.GetBitmap(a, 300); // class True only

    EXPECT_TRUE(cache.IsCachedOrQueue(a, true, nullptr, 0, 0, 96, 3)); // class False falls back
    EXPECT_TRUE(cache.IsCachedOrQueue(a, true, nullptr, 0, 0, 300, 3));
    // The second argument decides whether a miss is queued. With false it is a mere question, and
    // the queue must stay empty.
    EXPECT_FALSE(cache.IsCachedOrQueue(b, false, nullptr, 0, 0, 96, 3));
    EXPECT_EQ(Thread(cache).QueueLength(3), 0);
    // Here the miss is queued. The distinct numbers 11 and 22 show that the parameter and the tag
    // are not mixed up on the way into the request.
    EXPECT_FALSE(cache.IsCachedOrQueue(b, true, nullptr, 11, 22, 96, 2));
    const auto queued = Thread(cache).QueueContents(2);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].FileName, b);
    EXPECT_EQ(queued[0].Size, 96);
    EXPECT_TRUE(queued[0].Urgent);
    EXPECT_EQ(queued[0].RequesterParam, 11);
    EXPECT_EQ(queued[0].RequesterTag, 22);

    // The priority settles the urgency: this request at 1 is not urgent, the one at 2 above was.
    // The arguments are file, requester, size, priority, parameter and tag.
    cache.Enqueue(b, nullptr, 96, 1, 0, 0);
    EXPECT_FALSE(Thread(cache).QueueContents(1).at(0).Urgent);

    // The source cache counts as cached.
    TPreloadFSBMCache large(384, 1 << 30, false);
    TPreloadFSBMCache small(96, 1 << 30, false);
    small.SetSourceCache(&large);
    large.GetBitmap(b, 384);
    // The picture sits only in the source, so a thumbnail is a matter of shrinking. The cache
    // reports it as present and leaves the queue empty.
    EXPECT_TRUE(small.IsCachedOrQueue(b, true, nullptr, 0, 0, 96, 3));
    EXPECT_EQ(Thread(small).QueueLength(3), 0);
}

TEST_F(PreloadQueueTest, RequestsOfOneFileAndRequesterAreServedInOneBatch)
{
    const QString a = Picture("a.png"), b = Picture("b.png");
    TPreloadFSBMCache cache(96, 1 << 30, false);
    TFakeRequester view;
    // The same file is requested twice by the same view with the same parameter, at priorities 3
    // and 0. Taking the first must sweep up the second, however far down it waits, while b at
    // priority 2 stays for the next turn.
    cache.Enqueue(a, &view, 96, 3, 7, 1);
    cache.Enqueue(b, &view, 96, 2, 8, 1);
    cache.Enqueue(a, &view, 96, 0, 7, 1);

    TPreloadFSBMThread& thread = Thread(cache);
    thread.TakeNextWork();
    ASSERT_EQ(thread.WorkCount(), 1);
    EXPECT_EQ(thread.WorkContents()[0].FileName, a);
    EXPECT_EQ(thread.QueueLength(0), 0); // the duplicate is gone
    EXPECT_EQ(thread.QueueLength(2), 1);
    EXPECT_EQ(view.Queries.size(), 1u); // a duplicate is not asked

    // Loading and telling are separate steps. The notice is only posted by NotifyRequesters and
    // reaches the view when the posted messages are delivered, so Ready stays empty until
    // DeliverPosted.
    thread.ServeFirst();
    EXPECT_TRUE(cache.Contains(a, 96));
    thread.NotifyRequesters();
    view.DeliverPosted();
    ASSERT_EQ(view.Ready.size(), 1u);
    EXPECT_EQ(view.Ready[0].Param, 7);
    EXPECT_EQ(view.Ready[0].Tag, 1);
}

TEST_F(PreloadQueueTest, EveryRequesterOfTheFileIsToldOnce)
{
    const QString a = Picture("a.png");
    TPreloadFSBMCache cache(96, 1 << 30, false);
    TFakeRequester first, second, uninterested;
    uninterested.Wanted = [](intptr_t, const TPreloadQuery&) { return false; };
    // One file, four requests, in three of the queues. The one at priority 3 is taken first and
    // the others are gathered around it, each asked on its own whether it is still wanted.
    cache.Enqueue(a, &first, 96, 3, 1, 10);
    cache.Enqueue(a, &second, 96, 0, 2, 20);
    cache.Enqueue(a, &uninterested, 96, 1, 3, 30);
    cache.Enqueue(a, nullptr, 96, 0, 4, 40);

    TPreloadFSBMThread& thread = Thread(cache);
    thread.TakeNextWork();
    // The request without a requester has nobody to ask and counts as wanted. It is served like
    // the others but produces no notice.
    EXPECT_EQ(thread.WorkCount(), 3); // first, second and the one without requester
    // The unwanted request stays where it was.
    ASSERT_EQ(thread.QueueLength(1), 1);
    EXPECT_EQ(thread.QueueContents(1)[0].RequesterParam, 3);

    thread.ServeFirst();
    thread.NotifyRequesters();
    first.DeliverPosted();
    second.DeliverPosted();
    uninterested.DeliverPosted();
    EXPECT_EQ(first.Ready.size(), 1u);
    EXPECT_EQ(second.Ready.size(), 1u);
    EXPECT_TRUE(uninterested.Ready.empty());
}

TEST_F(PreloadQueueTest, ABatchOfSeveralFilesIsTakenByPriorityLoadedSideBySideAndToldOnce)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png"), d = Picture("d.png");
    const QString missing = m_dir.filePath("missing.png");
    TPreloadFSBMCache cache(96, 1 << 30, false);
    TFakeRequester view, other;
    // Refuses the request with parameter 4, which is the one for c. It is picked from its queue in
    // its own right, so the refusal drops it and it does not use up a place in the batch.
    view.Wanted = [](intptr_t param, const TPreloadQuery&) { return param != 4; };
    cache.Enqueue(a, &view, 96, 0, 1, 1);
    cache.Enqueue(b, &view, 96, 3, 2, 1);
    cache.Enqueue(missing, &view, 96, 1, 3, 1);
    cache.Enqueue(c, &view, 96, 1, 4, 1); // not wanted: dropped
    cache.Enqueue(a, &other, 96, 0, 5, 1);
    cache.Enqueue(d, &view, 96, 0, 6, 1); // beyond the batch

    TPreloadFSBMThread& thread = Thread(cache);
    // The limit of 3 counts files, not requests. By priority come b (3), missing (1) and a (0); c
    // is refused, and both requesters of a come along, which makes four requests. File d would be
    // the fourth file and stays queued.
    thread.TakeNextWork(3);
    std::vector<QString> files;
    for (const auto& request : thread.WorkContents())
        files.push_back(request.FileName);
    EXPECT_EQ(files, (std::vector<QString>{b, missing, a, a}));
    EXPECT_EQ(thread.GetCurrentPriority(), 3); // the batch's highest
    ASSERT_EQ(thread.QueueLength(0), 1);
    EXPECT_EQ(thread.QueueContents(0)[0].FileName, d);
    EXPECT_EQ(thread.QueueLength(1), 0);

    // A file that cannot be read gives no entry and holds up none of the others.
    thread.ServeFirst();
    EXPECT_TRUE(cache.Contains(a, 96));
    EXPECT_TRUE(cache.Contains(b, 96));
    EXPECT_FALSE(cache.Contains(missing, 96));
    EXPECT_FALSE(cache.Contains(c, 96));
    EXPECT_EQ(cache.Count(), 2);

    thread.NotifyRequesters();
    view.DeliverPosted();
    other.DeliverPosted();
    std::vector<intptr_t> told;
    for (const auto& notice : view.Ready)
        told.push_back(notice.Param);
    // The notices follow the order of the work. Parameter 3 belongs to the missing file: a notice
    // means that the attempt is over, and the requester has to look whether there is a picture.
    EXPECT_EQ(told, (std::vector<intptr_t>{2, 3, 1}));
    ASSERT_EQ(other.Ready.size(), 1u);
    EXPECT_EQ(other.Ready[0].Param, 5);

    // The next batch: what is left, and a batch again after that.
    thread.TakeNextWork(3);
    ASSERT_EQ(thread.WorkCount(), 1);
    thread.ServeFirst();
    EXPECT_TRUE(cache.Contains(d, 96));
    thread.TakeNextWork(3);
    EXPECT_EQ(thread.WorkCount(), 0);
}

TEST_F(PreloadQueueTest, UnwantedUrgentRequestIsDemotedAndLowerOnesAreDropped)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    TPreloadFSBMCache cache(96, 1 << 30, false);
    TFakeRequester scrolledAway, visible;
    scrolledAway.Wanted = [](intptr_t, const TPreloadQuery& q) { return q.Urgent == 0; };
    visible.Wanted = [](intptr_t, const TPreloadQuery&) { return true; };
    TFakeRequester gone;
    gone.Wanted = [](intptr_t, const TPreloadQuery&) { return false; };

    // Three fates in one round: a at priority 3 is refused and goes back to priority 1, c at
    // priority 2 is refused and dropped, b at priority 2 is wanted and taken.
    cache.Enqueue(a, &scrolledAway, 96, 3, 1, 5);
    cache.Enqueue(c, &gone, 96, 2, 3, 5);
    cache.Enqueue(b, &visible, 96, 2, 2, 5);

    TPreloadFSBMThread& thread = Thread(cache);
    thread.TakeNextWork();
    // a was asked as urgent, refused, and waits at priority 1 as not urgent; c was dropped.
    ASSERT_EQ(scrolledAway.Queries.size(), 1u);
    EXPECT_EQ(scrolledAway.Queries[0].Urgent, 1);
    EXPECT_EQ(scrolledAway.Queries[0].Tag, 5);
    EXPECT_EQ(thread.QueueLength(3), 0);
    EXPECT_EQ(thread.QueueLength(2), 0);
    const auto demoted = thread.QueueContents(1);
    ASSERT_EQ(demoted.size(), 1u);
    EXPECT_EQ(demoted[0].FileName, a);
    EXPECT_FALSE(demoted[0].Urgent);
    ASSERT_EQ(thread.WorkCount(), 1);
    EXPECT_EQ(thread.WorkContents()[0].FileName, b);
    EXPECT_EQ(thread.GetCurrentPriority(), 2);

    // Next round: asked again as not urgent, now wanted.
    thread.TakeNextWork();
    ASSERT_EQ(scrolledAway.Queries.size(), 2u);
    EXPECT_EQ(scrolledAway.Queries[1].Urgent, 0);
    // The work from the first round, b, was never served. Taking again replaces the work in hand,
    // so the count is 1 and not 2.
    ASSERT_EQ(thread.WorkCount(), 1);
    EXPECT_EQ(thread.WorkContents()[0].FileName, a);
    EXPECT_EQ(thread.GetCurrentPriority(), 1);

    // A requester that is gone wants nothing: its priority-2 request is dropped.
    auto temporary = std::make_unique<TFakeRequester>();
    // The requester is destroyed while its request is still queued. The thread must notice this
    // before asking, as the pointer it was given is no longer good.
    cache.Enqueue(c, temporary.get(), 96, 2, 0, 0);
    temporary.reset();
    thread.TakeNextWork();
    EXPECT_EQ(thread.WorkCount(), 0);
    EXPECT_EQ(thread.QueueLength(2), 0);
}

TEST_F(PreloadQueueTest, ABackgroundLoadThatDecodesThePictureIsWantedNearItsCellOnly)
{
    // The previews (a cache without a source decodes the file) and the thumbnails shrunk from
    // them or read from the file's own thumbnail.
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    TPreloadFSBMCache previews(384, 1 << 30, false);
    TPreloadFSBMCache thumbnails(96, 1 << 30, false);
    thumbnails.SetSourceCache(&previews);
    TFakeRequester view;
    // The view shows cell 1; cell 2 was scrolled far past.
    view.Wanted = [](intptr_t cell, const TPreloadQuery& q) {
        // Urgent requests are wanted for the visible cell 1 only. Background ones are wanted for
        // any cell unless the question says NearOnly, which then also narrows them to cell 1.
        return q.Urgent ? cell == 1 : (!q.NearOnly || cell == 1);
    };

    // The first and the last row differ in the cache alone: same file, same far cell 2, same
    // priority 0. The preview must be decoded, is asked with NearOnly set and is refused; the
    // thumbnail is asked without it and is taken.
    const struct {
        const char* what;
        TPreloadFSBMCache* cache;
        QString file;
        uint8_t priority;
        intptr_t cell;
        uint8_t urgent, nearOnly;
        int taken;
    } cases[] = {
        {"a preview in the background, far off", &previews, a, 0, 2, 0, 1, 0},
        {"a preview in the background, near", &previews, b, 0, 1, 0, 1, 1},
        {"a preview the screen waits for", &previews, c, 2, 1, 1, 0, 1},
        {"a thumbnail in the background, far off", &thumbnails, a, 0, 2, 0, 0, 1},
    };
    // The loop variable c hides the picture c, which is used only in the table. The queries are
    // cleared for each row, and taking replaces the work left by the row before, so every count
    // belongs to its own row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.Queries.clear();
        // A size of 300 lies below the preview edge of 384, and 96 equals the thumbnail edge, so
        // both requests are for the ordinary class of their cache.
        c.cache->Enqueue(c.file, &view, c.cache == &previews ? 300 : 96, c.priority, c.cell, 7);
        Thread(*c.cache).TakeNextWork();
        ASSERT_EQ(view.Queries.size(), 1u);
        EXPECT_EQ(view.Queries[0].Urgent, c.urgent);
        EXPECT_EQ(view.Queries[0].NearOnly, c.nearOnly);
        EXPECT_EQ(Thread(*c.cache).WorkCount(), c.taken);
        // Refused in the background: gone, not waiting for a later turn.
        EXPECT_EQ(Thread(*c.cache).QueueLength(c.priority), 0);
    }
}

TEST_F(PreloadQueueTest, RemovingAFolderDropsItsRequestsIgnoringCase)
{
    TPreloadFSBMCache cache(96, 1 << 30, false);
    TPreloadFSBMThread& thread = Thread(cache);
    // The paths need not exist, because nothing is loaded in this test; only names are compared.
    cache.Enqueue("/Photos/Trip/a.jpg", nullptr, 96, 3, 0, 0);
    thread.TakeNextWork(); // in hand
    cache.Enqueue("/photos/trip/sub/b.jpg", nullptr, 96, 2, 0, 0);
    cache.Enqueue("/Photos/Tripod/c.jpg", nullptr, 96, 1, 0, 0);
    cache.Enqueue("/Photos/Other/d.jpg", nullptr, 96, 0, 0, 0);
    cache.Enqueue("/PHOTOS/TRIP/e.jpg", nullptr, 96, 0, 0, 0);

    // The folder is matched as a prefix with its closing slash, in any letter case. It reaches
    // a.jpg in hand, b.jpg in a subfolder and e.jpg in capitals.
    cache.RemoveFolderFromQueue("/Photos/TRIP/");
    EXPECT_EQ(thread.WorkCount(), 0);
    EXPECT_EQ(thread.QueueLength(2), 0);
    ASSERT_EQ(thread.QueueLength(1), 1); // "Tripod" is not below "Trip/"
    ASSERT_EQ(thread.QueueLength(0), 1);
    EXPECT_EQ(thread.QueueContents(0)[0].FileName, "/Photos/Other/d.jpg");

    // An empty name is a prefix of every path, so it must be treated apart or it would empty all
    // the queues.
    cache.RemoveFolderFromQueue(QString()); // drops nothing
    EXPECT_EQ(thread.QueueLength(0), 1);
}

TEST_F(PreloadQueueTest, DuplicatesAreGatheredAfterRequestsWentBackIntoTheQueues)
{
    // Taking a request looks for the other requests of its file only while some are queued:
    // every way a request leaves or re-enters a queue must keep that count right.
    const QString a = "/x/a.jpg";
    {
        SCOPED_TRACE("refused as urgent, demoted, then taken with the other requester's one");
        TPreloadFSBMCache cache(96, 1 << 30, false);
        TFakeRequester scrolledAway, other;
        scrolledAway.Wanted = [](intptr_t, const TPreloadQuery& q) { return q.Urgent == 0; };
        cache.Enqueue(a, &scrolledAway, 96, 3, 1, 1);
        cache.Enqueue(a, &other, 96, 0, 2, 1);
        // The request at 3 is refused and moves to priority 1. The same call goes on, finds it
        // there wanted as not urgent, and gathers the other requester's request from priority 0.
        Thread(cache).TakeNextWork();
        EXPECT_EQ(Thread(cache).WorkCount(), 2);
        EXPECT_EQ(Thread(cache).QueueLength(0) + Thread(cache).QueueLength(1), 0);
    }
    {
        SCOPED_TRACE("an unwanted duplicate put back is found the next time");
        TPreloadFSBMCache cache(96, 1 << 30, false);
        TFakeRequester first, later, third;
        bool laterWants = false;
        later.Wanted = [&laterWants](intptr_t, const TPreloadQuery&) { return laterWants; };
        cache.Enqueue(a, &first, 96, 3, 1, 1);
        cache.Enqueue(a, &later, 96, 1, 2, 1);
        // The first request is taken and the unwanted duplicate goes back to priority 1. Once
        // laterWants is true, the next round takes that one and must find the third request of the
        // same file at priority 0.
        Thread(cache).TakeNextWork();
        ASSERT_EQ(Thread(cache).WorkCount(), 1);
        ASSERT_EQ(Thread(cache).QueueLength(1), 1);
        laterWants = true;
        cache.Enqueue(a, &third, 96, 0, 3, 1);
        Thread(cache).TakeNextWork();
        EXPECT_EQ(Thread(cache).WorkCount(), 2);
        EXPECT_EQ(Thread(cache).QueueLength(0), 0);
    }
    {
        SCOPED_TRACE("another folder removed");
        TPreloadFSBMCache cache(96, 1 << 30, false);
        TFakeRequester first, second;
        cache.Enqueue(a, &first, 96, 3, 1, 1);
        cache.Enqueue("/y/b.jpg", &first, 96, 0, 2, 1);
        cache.Enqueue(a, &second, 96, 0, 3, 1);
        // Removes one unrelated request. If the bookkeeping lost more than that one, the duplicate
        // of a at priority 0 would be overlooked and the count would be 1.
        cache.RemoveFolderFromQueue("/y/");
        Thread(cache).TakeNextWork();
        EXPECT_EQ(Thread(cache).WorkCount(), 2);
    }
}

TEST_F(PreloadQueueTest, AFolderRemovedWhileItsRequestIsAskedAboutIsNotServed)
{
    // The request being asked about is in neither a queue nor the work in hand; the folder's
    // removal must reach it all the same, and the thread goes on with the next request.
    const struct {
        const char* what;
        uint8_t priority;
    } cases[] = {{"urgent, refused (would go back demoted)", 3}, {"background, wanted", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPreloadFSBMCache cache(96, 1 << 30, false);
        TFakeRequester view;
        bool removed = false;
        view.Wanted = [&](intptr_t param, const TPreloadQuery& query) {
            // The removal is made from inside the question, on the very thread that is taking
            // work. TakeNextWork must therefore allow calls into the cache while it asks. The flag
            // makes it happen once.
            if (param == 1 && !removed) {
                removed = true;
                cache.RemoveFolderFromQueue("/x/");
            }
            // In the first case the answer is no, which would normally put a back at priority 1.
            // In the second it is yes, which would put a into the work. Both paths have to check
            // for the removal after the answer.
            return query.Urgent == 0;
        };
        cache.Enqueue("/x/a.jpg", &view, 96, c.priority, 1, 1);
        cache.Enqueue("/y/b.jpg", &view, 96, 0, 2, 1);
        Thread(cache).TakeNextWork();
        ASSERT_TRUE(removed);
        const auto work = Thread(cache).WorkContents();
        ASSERT_EQ(work.size(), 1u);
        EXPECT_EQ(work[0].FileName, "/y/b.jpg");
        // An entry left at priority 1 would mean that the demotion put the request back after its
        // folder was gone.
        for (int p = 0; p < TPreloadThread::kPriorityCount; ++p)
            EXPECT_EQ(Thread(cache).QueueLength(p), 0) << p;
    }
}

TEST_F(PreloadQueueTest, ClearEmptiesTheQueuesButNotTheWorkInHand)
{
    const QString a = Picture("a.png");
    TPreloadFSBMCache cache(96, 1 << 30, false);
    TPreloadFSBMThread& thread = Thread(cache);
    cache.GetBitmap(a, 96);
    cache.Enqueue("/x/1.jpg", nullptr, 96, 3, 0, 0);
    // Moves the first request out of the queue before the clearing, so the test can tell queued
    // requests from one already taken.
    thread.TakeNextWork();
    cache.Enqueue("/x/2.jpg", nullptr, 96, 0, 0, 0);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(thread.QueueLength(0), 0);
    EXPECT_EQ(thread.WorkCount(), 1);
}

TEST_F(PreloadQueueTest, BuddyWithLowerPriorityWaitsAndEqualPrioritiesRunTogether)
{
    TPreloadFSBMCache large(384, 1 << 30, false);
    TPreloadFSBMCache small(96, 1 << 30, false);
    // Linked from one side, but each thread then has the other as its buddy, as the asserts show.
    // The last lines undo it the same way, by passing null on one side.
    small.LinkPreloadThreads(&large);
    TPreloadFSBMThread& l = Thread(large);
    TPreloadFSBMThread& s = Thread(small);
    ASSERT_EQ(l.GetBuddy(), &s);
    ASSERT_EQ(s.GetBuddy(), &l);

    large.Enqueue("/x/a.jpg", nullptr, 300, 2, 0, 0);
    small.Enqueue("/x/b.jpg", nullptr, 96, 0, 0, 0);
    l.TakeNextWork();
    s.TakeNextWork();
    EXPECT_EQ(l.GetCurrentPriority(), 2);
    EXPECT_EQ(s.GetCurrentPriority(), 0);
    // The thread with 2 may run and the one with 0 has to wait. The comparison is "not lower
    // than", so once both stand at 2 neither waits; a strict one would stop both.
    EXPECT_TRUE(l.HasPriorityOverBuddy());
    EXPECT_FALSE(s.HasPriorityOverBuddy());

    // Queueing raises the priority at once.
    small.Enqueue("/x/c.jpg", nullptr, 96, 2, 0, 0);
    // The small cache's thread has not taken the new request yet, but its priority already counts
    // as 2. Otherwise an urgent request would wait behind the buddy until the next round.
    EXPECT_TRUE(s.HasPriorityOverBuddy());
    EXPECT_TRUE(l.HasPriorityOverBuddy());

    small.LinkPreloadThreads(nullptr);
    EXPECT_EQ(l.GetBuddy(), nullptr);
    EXPECT_EQ(s.GetBuddy(), nullptr);
}

TEST_F(PreloadQueueTest, DestroyedBuddyIsUnlinked)
{
    auto large = std::make_unique<TPreloadFSBMCache>(384, 1 << 30, false);
    TPreloadFSBMCache small(96, 1 << 30, false);
    small.SetSourceCache(large.get());
    small.LinkPreloadThreads(large.get());
    large.reset();
    EXPECT_EQ(small.GetPreloadThread()->GetBuddy(), nullptr);
    EXPECT_EQ(small.GetSourceCache(), nullptr);
    // A thread without a buddy has nobody to give way to. If the dead partner were still asked,
    // its last priority could hold this thread up for good.
    EXPECT_TRUE(small.GetPreloadThread()->HasPriorityOverBuddy());
}

TEST_F(PreloadQueueTest, StateLineCountsEachQueue)
{
    TPreloadFSBMCache cache(96, 1 << 30, false);
    cache.Enqueue("/x/a.jpg", nullptr, 96, 0, 0, 0);
    cache.Enqueue("/x/b.jpg", nullptr, 96, 3, 0, 0);
    cache.Enqueue("/x/c.jpg", nullptr, 96, 3, 0, 0);
    // The parts follow each other without a separator, so "Prio 00" is queue 0 followed by the
    // count 0 of queue 1, and "Prio 22" is queue 2 followed by the count 2 of queue 3.
    EXPECT_EQ(Thread(cache).StateLine(), QStringLiteral("1 Einträge in Prio 00 Einträge in Prio 1"
                                                       "0 Einträge in Prio 22 Einträge in Prio 3"));
    cache.LogState(); // never fails
}

TEST_F(PreloadQueueTest, ViewContractThroughDispatchPreloadMessage)
{
    // A view that keeps a generation: requests of an older one are no longer wanted, and urgent
    // ones only while their cell is visible.
    class TView : public QObject, public IPreloadRequester {
    public:
        int32_t Generation = 2;
        intptr_t VisibleCell = 0;
        std::vector<intptr_t> Loaded;

        // With generation 2, tag 1 is refused in any case. An urgent request with tag 2 is wanted
        // for the visible cell only, and once it is no longer urgent it is wanted for every cell.
        bool IsPreloadWanted(intptr_t cell, const TPreloadQuery& query) override
        {
            return query.RequesterTag >= Generation && (!query.Urgent || cell == VisibleCell);
        }
        // The generation is checked again on arrival, because it may have moved on between the
        // question and the notice.
        void PreloadReady(intptr_t cell, int32_t tag) override
        {
            if (tag >= Generation)
                Loaded.push_back(cell);
        }

    protected:
        // Offers each event to the dispatcher first, which turns preload notices into PreloadReady
        // calls and returns true for what it handled. The rest goes on to QObject.
        bool event(QEvent* e) override { return DispatchPreloadMessage(e, *this) || QObject::event(e); }
    } view;

    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    TPreloadFSBMCache cache(96, 1 << 30, false);
    TPreloadFSBMThread& thread = Thread(cache);
    // The addresses of these ints serve as cell handles, as a view might pass pointers through the
    // integer parameter. They are compared and never followed.
    int cells[3] = {};
    view.VisibleCell = reinterpret_cast<intptr_t>(&cells[2]);
    cache.Enqueue(a, &view, 96, 2, reinterpret_cast<intptr_t>(&cells[0]), 1); // old generation
    cache.Enqueue(b, &view, 96, 3, reinterpret_cast<intptr_t>(&cells[1]), 2); // scrolled out of view
    cache.Enqueue(c, &view, 96, 3, reinterpret_cast<intptr_t>(&cells[2]), 2);

    thread.TakeNextWork();
    ASSERT_EQ(thread.WorkCount(), 1);
    EXPECT_EQ(thread.WorkContents()[0].FileName, c);
    thread.ServeFirst();
    thread.NotifyRequesters();
    // Delivers the waiting notices at once, without an event loop, and only those of this kind for
    // this view.
    QCoreApplication::sendPostedEvents(&view, kPreloadReadyMessage);
    EXPECT_EQ(view.Loaded, std::vector<intptr_t>{reinterpret_cast<intptr_t>(&cells[2])});

    thread.TakeNextWork(); // b now waits at priority 1, not urgent, and is wanted
    ASSERT_EQ(thread.WorkCount(), 1);
    EXPECT_EQ(thread.WorkContents()[0].FileName, b);
    EXPECT_EQ(thread.QueueLength(2), 0); // a was dropped

    // A notice of an older generation is ignored by the view.
    PostWOCMessage(&view, kPreloadReadyMessage, reinterpret_cast<intptr_t>(&cells[0]), 1);
    QCoreApplication::sendPostedEvents(&view, kPreloadReadyMessage);
    EXPECT_EQ(view.Loaded.size(), 1u);
}

// --- the running thread ----------------------------------------------------------------------

TEST_F(PreloadQueueTest, RunningThreadLoadsAndPostsReady)
{
    // Bounds the whole test, since a thread that never finishes would otherwise block the run.
    test::TWatchdog watchdog(std::chrono::seconds(60));
    const QString a = Picture("a.png"), b = Picture("b.png");
    // Without the third argument the preload thread runs, so from here on results arrive at their
    // own time and the test has to wait for them.
    TPreloadFSBMCache cache(96, 1 << 30);
    TFakeRequester view;

    EXPECT_FALSE(cache.IsCachedOrQueue(a, true, &view, 42, 3, 96, 3));
    ASSERT_TRUE(test::WaitUntil([&] { return !view.Ready.empty(); }, 20000));
    EXPECT_EQ(view.Ready[0].Param, 42);
    EXPECT_EQ(view.Ready[0].Tag, 3);
    EXPECT_TRUE(cache.Contains(a, 96));
    ASSERT_FALSE(view.Queries.empty());
    EXPECT_EQ(view.Queries[0].Urgent, 1);

    // Paused, it takes the request but does not serve it until resumed.
    cache.PausePreload();
    EXPECT_FALSE(cache.IsCachedOrQueue(b, true, &view, 43, 3, 96, 3));
    // Waiting until the request is in hand gives the next check its meaning. Without it, b could
    // be absent merely because the thread had not looked at the queue yet.
    ASSERT_TRUE(test::WaitUntil([&] { return cache.GetPreloadThread()->WorkCount() == 1; }, 20000));
    EXPECT_FALSE(cache.Contains(b, 96));
    cache.ResumePreload();
    ASSERT_TRUE(test::WaitUntil([&] { return view.Ready.size() == 2; }, 20000));
    EXPECT_TRUE(cache.Contains(b, 96));

}

TEST_F(PreloadQueueTest, RunningThumbnailThreadLoadsAFolderInBatchesAndTellsEachOnce)
{
    // A cache with a source (the thumbnails) takes batches of files and loads them side by side.
    test::TWatchdog watchdog(std::chrono::seconds(90));
    // The source stays empty and its thread idle, so each thumbnail has to be read from its file.
    // The link alone is what makes the other cache work in batches.
    TPreloadFSBMCache source(384, 1 << 30, false);
    TPreloadFSBMCache cache(96, 1 << 30);
    cache.SetSourceCache(&source);
    TFakeRequester view;
    std::vector<QString> many;
    for (int i = 0; i < 24; ++i) {
        many.push_back(Picture(QStringLiteral("m%1.png").arg(i), 200, 150));
        // Even numbers go in at priority 0 and odd ones at 3, while the thread is already running,
        // so batches can mix both. The parameters 100 to 123 identify the pictures.
        cache.Enqueue(many.back(), &view, 96, i % 2 == 0 ? 0 : 3, 100 + i, 3);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return view.Ready.size() == many.size(); }, 60000));
    std::vector<intptr_t> told;
    for (const auto& notice : view.Ready)
        told.push_back(notice.Param);
    // Files loaded side by side finish in no fixed order. Sorted, the list must be exactly 100 to
    // 123, which catches a missing notice as well as a repeated one.
    std::sort(told.begin(), told.end());
    for (size_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(told[i], intptr_t(100 + i));
        EXPECT_TRUE(cache.Contains(many[i], 96)) << i;
    }
    // Loading the thumbnails must not put bitmaps into the source along the way.
    EXPECT_EQ(source.Count(), 0);
}

// --- two threads on one cache ------------------------------------------------------------------

// A picture is decoded outside the cache's lock: the painting thread's look-ups answer while
// another thread decodes, and of two threads decoding one file the entry made first is kept.
TEST_F(BitmapCacheTest, LookUpsDoNotWaitForADecodeInProgress)
{
    test::TWatchdog watchdog(std::chrono::seconds(60));
    const QString ready = Picture(QStringLiteral("ready.png"));
    const QString slow = Picture(QStringLiteral("slow.png"));
    // Room for ten thumbnails, so nothing is trimmed and a missing entry can only mean that it was
    // not made yet.
    TFixedSizeBitmapCache cache(96, 10 * kThumb);
    ASSERT_FALSE(cache.GetBitmap(ready, 96).isNull());

    // Two signals in opposite directions: entered tells the test that the loader is inside the
    // decode, release lets the loader go on.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> slowLoads{0};
    m_utils.Fake->WhileLoading = [&](const QString& file) {
        // Only the first decode of the slow file blocks. The second one comes from this thread,
        // which is also the one that gives the release, so it has to pass straight through or the
        // test would wait for itself.
        if (file == slow && slowLoads.fetch_add(1) == 0) {
            entered.set_value();
            released.wait();
        }
    };
    QImage fromLoader;
    std::thread loader([&] { fromLoader = cache.GetBitmap(slow, 96); });
    // From here until the release the loader is held in mid-decode. If it held the cache's lock
    // meanwhile, the look-up that follows would hang until the watchdog ends the test.
    entered.get_future().wait();

    EXPECT_FALSE(cache.Lookup(ready, false).isNull());
    EXPECT_TRUE(cache.Contains(ready, 96));
    EXPECT_FALSE(cache.Contains(slow, 96));
    const QImage fromHere = cache.GetBitmap(slow, 96); // decoded here while the loader waits
    ASSERT_FALSE(fromHere.isNull());
    release.set_value();
    loader.join();
    // The loader finished second. It must drop its own result and hand out the entry made first,
    // so both images share one identity. Reading its result is sound because join has ended the
    // thread.
    EXPECT_EQ(fromLoader.cacheKey(), fromHere.cacheKey());
    EXPECT_EQ(slowLoads.load(), 2);
    EXPECT_EQ(cache.Count(), 2);
}

TEST_F(BitmapCacheTest, DrawingWhileAnotherThreadTrimsIsSafe)
{
    test::TWatchdog watchdog(std::chrono::seconds(120));
    std::vector<QString> files;
    // The six pictures run from 200x150 to 400x300, all in the proportion 4:3, so each small
    // bitmap takes exactly kThumb bytes.
    for (int i = 0; i < 6; ++i)
        files.push_back(Picture(QStringLiteral("p%1.png").arg(i), 200 + 40 * i, 150 + 30 * i));
    // Room for about one bitmap: nearly every load trims the others.
    TFixedSizeBitmapCache cache(96, kThumb);
    // The large class holds one bitmap of 160x120 as well, so both classes are trimmed all the
    // time.
    cache.SetLargeEdgeSize(160);
    cache.SetLargeBudget(160 * 3 * 120);

    std::atomic<bool> stop{false};
    std::atomic<int> trims{0};
    std::thread trimmer([&] {
        for (int i = 0; i < 400 && !stop.load(); ++i) {
            const QString& file = files[static_cast<size_t>(i) % files.size()];
            // Odd rounds ask for the small class, even ones for the large, as 150 lies above the
            // edge of 96. Removing, marking and clearing come at intervals of 7, 11 and 29 rounds,
            // so they meet the loads in changing combinations.
            cache.GetBitmap(file, i % 2 ? 96 : 150);
            if (i % 7 == 0)
                cache.RemoveFile(files[static_cast<size_t>(i + 1) % files.size()]);
            if (i % 11 == 0)
                cache.MarkAllForCheck();
            if (i % 29 == 0)
                cache.Clear();
            trims.fetch_add(1);
        }
    });

    QImage canvas(200, 200, QImage::Format_RGB32);
    int64_t drawn = 0;
    // Half the watchdog's time: on a slow machine the loop ends early and the test can still pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 400 && std::chrono::steady_clock::now() < deadline; ++i) {
        const QString& file = files[static_cast<size_t>(i * 5) % files.size()];
        // Every third round loads, so there is something to draw even when the other thread has
        // just cleared the cache. The rest only look up, in either class, and may get null, which
        // is skipped.
        const QImage bitmap = i % 3 ? cache.Lookup(file, i % 2 == 0) : cache.GetBitmap(file, 96);
        if (bitmap.isNull())
            continue;
        std::this_thread::yield(); // let the other thread trim it meanwhile
        QPainter painter(&canvas);
        painter.drawImage(QRect(0, 0, 200, 200), bitmap);
        painter.end();
        // Reads the pixels directly after the other thread had its chance to trim the entry. The
        // step of 97 touches the three colour channels in turn, and summing the bytes keeps the
        // reads from being optimised away.
        const uchar* bits = bitmap.constBits();
        for (qsizetype k = 0; k < bitmap.sizeInBytes(); k += 97)
            drawn += bits[k];
    }
    stop.store(true);
    trimmer.join();
    EXPECT_GT(trims.load(), 0);
    EXPECT_GT(drawn, 0);
    // With the trimmer joined, the running byte sum must equal the sum over the entries left. An
    // error in any of the many removals would remain here as a difference.
    int64_t bytes = 0;
    for (const auto& entry : cache.GetEntries())
        bytes += entry.ByteSize;
    EXPECT_EQ(bytes, cache.TotalBytes());
}

} // namespace
} // namespace woc
