/*
 * Tests the image server, its thumbnail and large caches, and the image and list classes that draw
 * on it. Each test builds real picture files in a temporary folder, makes a server with a chosen
 * memory size, asks it for bitmaps, and then reads cache budgets, counts and preload queues to see
 * which cache answered and what was queued. The base fixture supplies the folder, a placeholder
 * picture and the clean-up of process-wide state. A derived fixture replaces keyword file access
 * with two in-memory maps, so keyword loading, editing and saving run without touching photo
 * metadata.
 */
#include "imaging/server/image_server.h"

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "server_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace woc {
namespace {

using test::MakePicture;
using test::TFakeImageUtilsScope;
using test::TFakeRequester;

class ImageServerTest : public ::testing::Test {
protected:
    // The {Data} macro must point at the temporary folder before a server is made, because the
    // server finds its placeholder picture through it. The placeholder is 50 x 40, a size no
    // cached bitmap in these tests has, so an expected size alone tells it from a real answer.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString dataFolder;
        RegisterPathMacro(dataFolder, QStringLiteral("{Data}"), m_dir.filePath("Data"));
        const QString placeholder = m_dir.filePath("Data/Images/PhotoBook/EmptyPhoto.jpg");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(placeholder).path()));
        ASSERT_TRUE(MakePicture(placeholder, 50, 40, Qt::lightGray));
        m_file = Picture("photo.png");
    }
    // Servers go first, while the path macros and the temporary folder still exist. The flag, the
    // handler and the macros are process-wide, so a value left behind would leak into the next
    // test. The free handler is still installed while FreeServers runs, so a test whose handler
    // captures locals must reset it itself.
    void TearDown() override
    {
        FreeServers();
        SetOneResolutionCache(false);
        SetDirectoryServerFreeHandler({});
        ClearPathMacros();
    }

    // Uses EXPECT because ASSERT macros return without a value and compile only in void functions.
    // The default 800 x 600 is 4:3, which gives the sizes expected throughout: 96 x 72 for
    // thumbnails, 384 x 288 for previews and 1200 x 900 for the largest class.
    QString Picture(const QString& name, int width = 800, int height = 600)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(MakePicture(path, width, height));
        return path;
    }

    // Declared first, so it is set up before the folder and taken down after it.
    TFakeImageUtilsScope m_utils;
    QTemporaryDir m_dir;
    QString m_file;
};

// The files queued in each queue of a cache: "priority:size" per request.
QStringList Queued(TPreloadFSBMCache* cache)
{
    QStringList result;
    // A one-resolution server has no large cache, so null reads as an empty queue and the callers
    // need no special case.
    if (!cache)
        return result;
    // Walks from priority 3 down to 0, so the expected lists name the highest priority first, as
    // in "2:300" before "0:300".
    for (int priority = 3; priority >= 0; --priority)
        for (const auto& request : cache->GetPreloadThread()->QueueContents(priority))
            result << QStringLiteral("%1:%2").arg(priority).arg(request.Size);
    return result;
}

TEST_F(ImageServerTest, ArrangementFollowsPhysicalMemory)
{
    // A small machine: every cache gets its share of the memory.
    constexpr uint64_t memory = 250000000;
    TImageServer two(false, memory, false);
    TPreloadFSBMCache* large = two.GetLargeCache();
    TPreloadFSBMCache* small = two.GetSmallCache();
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(two.IsOneResolution());
    EXPECT_EQ(large->GetEdgeSize(), 384);
    EXPECT_EQ(large->GetLargeEdgeSize(), 1200);
    // The previews already get their fixed budget on this small machine: a fifth of the memory
    // would be 50000000 bytes, well above the 16 MB (16777216) that the larger machines below show
    // too.
    EXPECT_EQ(large->GetBudget(), TImageServer::kPreviewBudget);
    // One twentieth of the memory: 250000000 / 20 = 12500000. The thumbnails below get a tenth,
    // 25000000, and the single cache of the other arrangement gets 35 percent, 87500000.
    EXPECT_EQ(large->GetLargeBudget(), 12500000);
    EXPECT_EQ(large->GetSourceCache(), nullptr);
    EXPECT_EQ(small->GetEdgeSize(), 96);
    EXPECT_EQ(small->GetLargeEdgeSize(), 0);
    EXPECT_EQ(small->GetBudget(), 25000000);
    // The small cache can make a thumbnail from a bitmap the large one already holds, and the two
    // preload threads know each other as buddies.
    EXPECT_EQ(small->GetSourceCache(), large);
    EXPECT_EQ(small->GetPreloadThread()->GetBuddy(), large->GetPreloadThread());
    EXPECT_FALSE(small->IsOneResolution());

    TImageServer one(true, memory, false);
    EXPECT_TRUE(one.IsOneResolution());
    EXPECT_EQ(one.GetLargeCache(), nullptr);
    EXPECT_EQ(one.GetSmallCache()->GetEdgeSize(), 384);
    EXPECT_EQ(one.GetSmallCache()->GetBudget(), 87500000);
    EXPECT_TRUE(one.GetSmallCache()->IsOneResolution());

    // Where the shares are more, each cache holds its fixed budget: a folder costs the same on
    // any machine.
    for (const uint64_t machine : {uint64_t(1) << 30, uint64_t(64) << 30}) {
        // With 1 GB the shares already exceed the fixed values: a tenth is about 107 MB against
        // the 64 MB (67108864 bytes) kept for thumbnails. So 1 GB and 64 GB must give the same
        // budgets.
        SCOPED_TRACE(machine);
        TImageServer big(false, machine, false);
        EXPECT_EQ(big.GetSmallCache()->GetBudget(), int64_t(64) << 20);
        EXPECT_EQ(big.GetLargeCache()->GetBudget(), int64_t(16) << 20);
        EXPECT_EQ(big.GetLargeCache()->GetLargeBudget(), int64_t(32) << 20);
        TImageServer bigOne(true, machine, false);
        EXPECT_EQ(bigOne.GetSmallCache()->GetBudget(), int64_t(160) << 20);
    }
    // Memory sizes are capped at the largest 32-bit value, so 64 GB (68719476736) becomes
    // 4294967295.
    EXPECT_EQ(ClampPhysicalMemory(uint64_t(64) << 30), 0xFFFFFFFFull);
    EXPECT_GT(GetPhysicalMemorySize(), 0u);
    EXPECT_LE(GetPhysicalMemorySize(), 0xFFFFFFFFull);
}

TEST_F(ImageServerTest, ThePreviewCacheHoldsTheScreensItsViewsShow)
{
    // A cell is charged as a full square with three bytes per pixel, since the shape of the
    // picture in it is not known from the demand: 384 * 3 * 384 = 442368 bytes. A thumbnail cell
    // comes to 27648 bytes in the same way.
    constexpr int64_t kPreviewSquare = 384 * 3 * 384;
    constexpr int64_t kThumbnailSquare = 96 * 3 * 96;
    constexpr int64_t kFloor = TImageServer::kPreviewBudget;
    // The decoded thumbnail copies never get less than their fixed budget; beyond it they grow by
    // one square per cell shown, whatever size the cell has.
    const auto copies = [](int64_t cells) {
        return std::max(TImageServer::kThumbnailCopiesBudget, cells * kThumbnailSquare);
    };
    // A machine whose share for the previews (a fifth) is 200 MB.
    TImageServer server(false, 1000000000, false);
    TPreloadFSBMCache* large = server.GetLargeCache();
    TPreloadFSBMCache* small = server.GetSmallCache();
    EXPECT_EQ(large->GetBudget(), kFloor);
    EXPECT_EQ(small->GetUnpackedBudget(), TImageServer::kThumbnailCopiesBudget);

    // Only the addresses of these two matter. They identify the views, so they must be separate
    // objects although both hold 0.
    const int viewA = 0;
    const int viewB = 0;
    // The rows run in order on one server and each builds on the demand left by the rows before. A
    // new list replaces what the same view asked for earlier. In the fourth row view B goes from
    // 200 cells to 150, which with the 60 of view A makes 210. In the fifth, 1060 squares would
    // need 468910080 bytes, so the 200000000 share limits the budget.
    const struct {
        const void* Viewer;
        std::vector<int32_t> Sizes;
        int64_t PreviewBudget;
        int64_t CopiesBudget;
    } steps[] = {
        // A screen of 128-pixel cells fitting within the budget for what no view shows.
        {&viewA, std::vector<int32_t>(30, 128), kFloor, copies(30)},
        // More than that: the screen is held, whatever shape its pictures have.
        {&viewA, std::vector<int32_t>(60, 128), 60 * kPreviewSquare, copies(60)},
        // A second view adds its screen; its cells at or below the thumbnail edge are painted
        // from the thumbnails (their copies are kept for it) and need no preview.
        {&viewB, std::vector<int32_t>(200, 96), 60 * kPreviewSquare, copies(260)},
        // Large screens (a 4K page, two views) above the old fixed budget are held too...
        {&viewB, std::vector<int32_t>(150, 100), 210 * kPreviewSquare, copies(210)},
        // ... up to the machine's share.
        {&viewB, std::vector<int32_t>(1000, 200), 200000000, copies(1060)},
        // A view that shows nothing more of the server's pictures is forgotten.
        {&viewB, {}, 60 * kPreviewSquare, copies(60)},
        {&viewA, {}, kFloor, copies(0)},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        server.SetScreenDemand(steps[i].Viewer, steps[i].Sizes);
        EXPECT_EQ(large->GetBudget(), steps[i].PreviewBudget);
        EXPECT_EQ(small->GetUnpackedBudget(), steps[i].CopiesBudget);
    }

    // A lower budget gives back the previews of screens no longer shown, the latest kept.
    QStringList files;
    // A 400 x 300 picture becomes a 384 x 288 preview of 331776 bytes. The floor of 16777216 holds
    // 50 of them, so 60 pictures are made, ten more than fit once the demand is gone.
    const int held = int(kFloor / (384 * 3 * 288)) + 10;
    for (int i = 0; i < held; ++i)
        files << Picture(QStringLiteral("shown%1.png").arg(i), 400, 300);
    // The demand comes before the loading. It raises the budget to 60 squares, 26542080 bytes, and
    // the 60 previews need 19906560; under the floor the first ones would be dropped while the
    // later ones load.
    server.SetScreenDemand(&viewA, std::vector<int32_t>(held, 128));
    for (const QString& file : files)
        ASSERT_EQ(server.GetCachedBitmap(file, 128).size(), QSize(384, 288));
    EXPECT_EQ(large->Count(), held);
    TImageServer::ForgetScreenDemand(&server, &viewA);
    EXPECT_EQ(large->GetBudget(), kFloor);
    EXPECT_LE(large->TotalBytes(), kFloor);
    // Dropping the demand trims the cache at once, without another look-up. Fifty previews take
    // 16588800 bytes and a fifty-first would pass the floor, so exactly the ten oldest go.
    EXPECT_EQ(large->Count(), held - 10);
    EXPECT_TRUE(large->Contains(files.last(), 128));
    EXPECT_FALSE(large->Contains(files.first(), 128));

    // The one-resolution cache keeps its budget; a view may outlive its server.
    TImageServer one(true, 1000000000, false);
    one.SetScreenDemand(&viewA, std::vector<int32_t>(1000, 128));
    EXPECT_EQ(one.GetSmallCache()->GetBudget(), TImageServer::kOneResolutionBudget);
    auto gone = std::make_unique<TImageServer>(false, 1000000000, false);
    // The address is kept before the server is destroyed. ForgetScreenDemand is static, so a view
    // can pass it later without calling a member of an object that no longer exists.
    TImageServer* const stale = gone.get();
    gone->SetScreenDemand(&viewA, std::vector<int32_t>(100, 128));
    gone.reset();
    TImageServer::ForgetScreenDemand(stale, &viewA);
}

// A photo-like picture: gradients with grain, so that its packed form is no trivial file.
bool MakePhoto(const QString& path, int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 9) - 4;
            image.setPixelColor(x, y, QColor(std::clamp(int(x * 255 / width + seed * 37 % 256) % 256 + grain, 0, 255),
                                             std::clamp(y * 255 / height + grain, 0, 255),
                                             std::clamp((x + y) * 255 / (width + height) - grain, 0, 255)));
        }
    return image.save(path, "PNG");
}

TEST_F(ImageServerTest, ThumbnailsAreKeptPackedInBelowTheirPixelBytes)
{
    constexpr int kPictures = 12;
    // A 96 x 72 thumbnail with three bytes per pixel is 20736 bytes. The packed form must stay
    // below half of that, 10368 bytes, for each picture as well as on average.
    constexpr int64_t kPixelBytes = 96 * 3 * 72;
    QStringList files;
    for (int i = 0; i < kPictures; ++i) {
        files << m_dir.filePath(QStringLiteral("photo%1.png").arg(i));
        ASSERT_TRUE(MakePhoto(files.last(), 800, 600, quint32(i + 1)));
    }

    TImageServer two(false, 1000000000, false);
    TPreloadFSBMCache* small = two.GetSmallCache();
    TPreloadFSBMCache* large = two.GetLargeCache();
    EXPECT_TRUE(small->GetPackSmallBitmaps());
    EXPECT_FALSE(large->GetPackSmallBitmaps());
    for (const QString& file : files) {
        // Packing must not show to the caller: the answer is an ordinary decoded RGB image of the
        // thumbnail size.
        const QImage thumbnail = two.GetCachedBitmap(file, 96);
        EXPECT_EQ(thumbnail.size(), QSize(96, 72));
        EXPECT_EQ(thumbnail.format(), QImage::Format_RGB888);
    }
    ASSERT_EQ(small->Count(), kPictures);
    // What the cache charges is what it holds: the packed files, each well below the pixels.
    for (const TCacheEntryInfo& info : small->GetEntries()) {
        SCOPED_TRACE(info.FileName.toStdString());
        EXPECT_EQ(QSize(info.Width, info.Height), QSize(96, 72));
        EXPECT_GT(info.ByteSize, 0);
        EXPECT_LT(info.ByteSize, kPixelBytes / 2);
    }
    EXPECT_LT(small->TotalBytes(), kPictures * kPixelBytes / 2);
    // Beside them only the decoded copies of the last look-ups, within their own budget.
    EXPECT_LE(small->UnpackedBytes(), TFixedSizeBitmapCache::kDefaultUnpackedBudget);
    // Lowering the budget takes effect immediately: of the copies left by the look-ups above, only
    // four remain, before anything else is asked for. Looking up all twelve files again must then
    // not exceed the 82944 bytes.
    small->SetUnpackedBudget(4 * kPixelBytes);
    EXPECT_EQ(small->UnpackedCount(), 4);
    for (const QString& file : files)
        (void)two.GetCachedBitmap(file, 96);
    EXPECT_EQ(small->UnpackedBytes(), 4 * kPixelBytes);

    // The large bitmaps and the one-resolution cache, painted from at every size, stay plain.
    (void)two.GetCachedBitmap(files.first(), 300);
    // Exactly 331776 bytes, the plain pixels of one 384 x 288 bitmap, which shows that nothing was
    // packed.
    EXPECT_EQ(large->TotalBytes(), 384 * 3 * 288);
    TImageServer one(true, 1000000000, false);
    EXPECT_FALSE(one.GetSmallCache()->GetPackSmallBitmaps());
    (void)one.GetCachedBitmap(files.first(), 96);
    EXPECT_EQ(one.GetSmallCache()->TotalBytes(), 384 * 3 * 288);
}

TEST_F(ImageServerTest, PlaceholderIsLoadedFromTheDataFolder)
{
    TImageServer server(false, 100000000, false);
    EXPECT_EQ(server.GetPlaceholder().size(), QSize(50, 40));
    EXPECT_TRUE(server.IsPlaceholder(server.GetPlaceholder()));
    // Same size as the placeholder, yet not the placeholder: it is recognised by being that very
    // image, not by its dimensions.
    EXPECT_FALSE(server.IsPlaceholder(QImage(50, 40, QImage::Format_RGB888)));
    EXPECT_FALSE(server.IsPlaceholder(QImage()));

    // The second server is made only after the file has gone, so it has no placeholder. A null
    // image then counts as the placeholder, whereas for the first server it did not.
    ASSERT_TRUE(QFile::remove(m_dir.filePath("Data/Images/PhotoBook/EmptyPhoto.jpg")));
    TImageServer without(false, 100000000, false);
    EXPECT_TRUE(without.GetPlaceholder().isNull());
    EXPECT_TRUE(without.IsPlaceholder(QImage())); // nothing to draw stands for "not yet there"
    EXPECT_FALSE(without.IsPlaceholder(QImage(5, 5, QImage::Format_RGB888)));
}

TEST_F(ImageServerTest, GetBitmapAsyncAnswersAndQueuesByArrangement)
{
    enum TCached { None, Thumbnail, Large };
    enum TAnswer { Placeholder, SmallBitmap, LargeBitmap };
    // One row is a starting state, a request and its expected outcome. The queues are written as
    // Queued gives them. A missing thumbnail is queued at 3 in the small cache and at 0 in the
    // large one, while a missing larger size is queued at 3 and 2. Forcing loads something at
    // once, but from the other cache: a thumbnail request gets the 384 x 288 bitmap and a large
    // request gets the 96 x 72 one. With one cache, forcing changes nothing.
    struct TCase {
        const char* name;
        bool oneResolution;
        TCached cached;
        int32_t size;
        bool force;
        TAnswer answer;
        QSize answerSize;
        QStringList smallQueue;
        QStringList largeQueue;
    };
    const TCase cases[] = {
        {"thumbnail cached", false, Thumbnail, 96, false, SmallBitmap, {96, 72}, {}, {}},
        {"thumbnail missing", false, None, 96, false, Placeholder, {50, 40}, {"3:96"}, {"0:96"}},
        {"thumbnail missing, forced", false, None, 96, true, LargeBitmap, {384, 288}, {"3:96"}, {}},
        {"thumbnail from the large bitmap", false, Large, 96, false, SmallBitmap, {96, 72}, {}, {}},
        {"large with thumbnail only", false, Thumbnail, 300, false, SmallBitmap, {96, 72}, {}, {"2:300"}},
        {"large missing", false, None, 300, false, Placeholder, {50, 40}, {"3:300"}, {"2:300"}},
        {"large missing, forced", false, None, 300, true, SmallBitmap, {96, 72}, {"3:300"}, {"2:300"}},
        {"large cached", false, Large, 300, false, LargeBitmap, {384, 288}, {}, {}},
        {"preview missing", false, None, 1000, false, Placeholder, {50, 40}, {"3:1000"}, {"2:1000"}},
        {"one cache, missing", true, None, 96, false, Placeholder, {50, 40}, {"3:96"}, {}},
        {"one cache, missing, forced", true, None, 1000, true, Placeholder, {50, 40}, {"3:1000"}, {}},
        {"one cache, cached", true, Thumbnail, 1000, false, SmallBitmap, {384, 288}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each row, so that bitmaps and requests of one case cannot affect the
        // next.
        TImageServer server(c.oneResolution, 100000000, false);
        TPreloadFSBMCache* small = server.GetSmallCache();
        TPreloadFSBMCache* large = server.GetLargeCache();
        if (c.cached == Thumbnail)
            small->GetBitmap(m_file, 96);
        if (c.cached == Large)
            large->GetBitmap(m_file, 384);
        TFakeRequester view;

        const QImage answer = server.GetBitmapAsync(m_file, c.size, c.force, 9, 4, &view);
        EXPECT_EQ(answer.size(), c.answerSize);
        EXPECT_EQ(server.IsPlaceholder(answer), c.answer == Placeholder);
        if (c.answer == SmallBitmap) {
            // Copies of a QImage that share their data have the same cache key, so this proves the
            // answer is the cached bitmap itself and not merely one of equal size.
            EXPECT_EQ(answer.cacheKey(), small->Lookup(m_file, false).cacheKey());
        }
        if (c.answer == LargeBitmap) {
            EXPECT_EQ(answer.cacheKey(), large->Lookup(m_file, false).cacheKey());
        }
        EXPECT_EQ(Queued(small), c.smallQueue);
        EXPECT_EQ(Queued(large), c.largeQueue);
        for (TPreloadFSBMCache* cache : {small, large})
            if (cache)
                for (int p = 0; p < 4; ++p)
                    for (const auto& request : cache->GetPreloadThread()->QueueContents(p)) {
                        // The parameter 9, the tag 4 and the requester must arrive unchanged in
                        // whichever queue the request enters, because they identify the request to
                        // the view. Priorities 2 and 3 count as urgent, 0 and 1 do not.
                        EXPECT_EQ(request.Requester, &view);
                        EXPECT_EQ(request.RequesterParam, 9);
                        EXPECT_EQ(request.RequesterTag, 4);
                        EXPECT_EQ(request.Urgent, p > 1);
                    }
    }
}

TEST_F(ImageServerTest, CachedBitmapAndPreloadChooseTheCacheBySize)
{
    TImageServer two(false, 100000000, false);
    EXPECT_EQ(two.GetCachedBitmap(m_file, 96).size(), QSize(96, 72));
    EXPECT_EQ(two.GetLargeCache()->Count(), 0);
    EXPECT_EQ(two.GetCachedBitmap(m_file, 300).size(), QSize(384, 288));
    EXPECT_EQ(two.GetCachedBitmap(m_file, 1000).size(), QSize(1200, 900)); // the large class: fitted into 1200
    // The first picture is in both caches by now, so one that neither holds is used to see where
    // requests are queued. Preloading uses the lowest priority, 0, and fills only the cache that
    // suits the size.
    const QString other = Picture("other.png");
    two.Preload(other, 96, 1, 2, nullptr);
    two.Preload(other, 300, 1, 2, nullptr);
    EXPECT_EQ(Queued(two.GetSmallCache()), QStringList{"0:96"});
    EXPECT_EQ(Queued(two.GetLargeCache()), QStringList{"0:300"});

    TImageServer one(true, 100000000, false);
    // The single cache has one edge of 384, so even a request for 1000 is answered with 384 x 288.
    EXPECT_EQ(one.GetCachedBitmap(m_file, 1000).size(), QSize(384, 288));
    one.Preload(other, 1000, 1, 2, nullptr);
    EXPECT_EQ(Queued(one.GetSmallCache()), QStringList{"0:1000"});
}

TEST_F(ImageServerTest, RemovingClearingPausingAndCheckingReachBothCaches)
{
    TImageServer server(false, 100000000, false);
    TPreloadFSBMCache* small = server.GetSmallCache();
    TPreloadFSBMCache* large = server.GetLargeCache();
    server.GetCachedBitmap(m_file, 96);
    server.GetCachedBitmap(m_file, 300);
    server.RemoveCachedImage(m_file);
    EXPECT_EQ(small->Count() + large->Count(), 0);

    server.GetCachedBitmap(m_file, 96);
    server.GetCachedBitmap(m_file, 300);
    server.ClearCaches();
    EXPECT_EQ(small->Count() + large->Count(), 0);

    server.GetCachedBitmap(m_file, 96);
    server.GetCachedBitmap(m_file, 300);
    // The file is rewritten in another shape while both caches hold the old bitmaps. After the
    // caches are marked, the next look-up must notice: 300 x 600 fits into 96 as 48 x 96 and into
    // 384 as 192 x 384, instead of the old 4:3 sizes.
    ASSERT_TRUE(MakePicture(m_file, 300, 600));
    server.MarkCachesForCheck();
    EXPECT_EQ(server.GetCachedBitmap(m_file, 96).size(), QSize(48, 96));
    EXPECT_EQ(server.GetCachedBitmap(m_file, 300).size(), QSize(192, 384));

    // The pictures need not exist, since requests are only queued here. The folder is passed in
    // lower case although the requests were made with "/Sub/", so the match must ignore letter
    // case. One request is left in each queue, that of the file outside the folder.
    const QString folder = m_dir.path() + QStringLiteral("/Sub/");
    server.GetBitmapAsync(folder + "a.png", 300, false, 0, 0, nullptr);
    server.GetBitmapAsync(m_dir.filePath("b.png"), 300, false, 0, 0, nullptr);
    server.RemoveFolderRequests(folder.toLower());
    EXPECT_EQ(Queued(small), QStringList{"3:300"});
    EXPECT_EQ(Queued(large), QStringList{"2:300"});

    server.PausePreload();
    EXPECT_TRUE(small->GetPreloadThread()->IsPaused());
    EXPECT_TRUE(large->GetPreloadThread()->IsPaused());
    server.ResumePreload();
    EXPECT_FALSE(small->GetPreloadThread()->IsPaused());
    EXPECT_FALSE(large->GetPreloadThread()->IsPaused());
}

TEST_F(ImageServerTest, ProcessWideServerFollowsTheFlagAndFreesTheDirectoryServerFirst)
{
    test::TWatchdog watchdog(std::chrono::seconds(60));
    // Set before the first GetImageServer call, because the process-wide server takes its
    // arrangement from the flag when it is made.
    SetOneResolutionCache(true);
    TImageServer* server = GetImageServer();
    EXPECT_EQ(GetImageServer(), server);
    EXPECT_TRUE(server->IsOneResolution());

    // A request served by the real preload thread arrives as 9261.
    TFakeRequester view;
    EXPECT_TRUE(server->IsPlaceholder(server->GetBitmapAsync(m_file, 96, false, 5, 6, &view)));
    // The first call could only answer the placeholder, so the test waits for the view to be told.
    // The same request then finds the bitmap, 384 x 288 although 96 was asked for, as a
    // one-resolution server keeps a single size.
    ASSERT_TRUE(test::WaitUntil([&] { return !view.Ready.empty(); }, 20000));
    EXPECT_EQ(server->GetBitmapAsync(m_file, 96, false, 5, 6, &view).size(), QSize(384, 288));

    std::vector<QString> order;
    // The handler refers to local variables of this test, so it is removed again right after
    // FreeServers. If it stayed, the FreeServers call in TearDown would run it after those locals
    // are gone.
    SetDirectoryServerFreeHandler([&] {
        order.push_back(QStringLiteral("directory"));
        EXPECT_NE(server->GetSmallCache(), nullptr); // the image server still exists
    });
    FreeServers();
    SetDirectoryServerFreeHandler({});
    EXPECT_EQ(order, std::vector<QString>{"directory"});
    SetOneResolutionCache(false);
    // The old server was freed above, so this call makes a new one that follows the changed flag.
    // TearDown frees it.
    EXPECT_FALSE(GetImageServer()->IsOneResolution());
}

// --- server images ---------------------------------------------------------------------------

class ServerImageTest : public ImageServerTest {
protected:
    // Puts two maps in the place of the keyword storage of files, one per metadata kind. A file
    // without an entry reads as no value, which differs from an empty list. Writes go to the same
    // maps, so a save can be seen by a later load and checked directly by a test.
    void SetUp() override
    {
        ImageServerTest::SetUp();
        TKeywordFileAccess access;
        access.GetIPTCKeywords = [this](const QString& file) -> std::optional<QStringList> {
            const auto it = m_iptc.find(file);
            return it == m_iptc.end() ? std::nullopt : std::optional<QStringList>(it->second);
        };
        access.ReadXPKeywords = [this](const QString& file) -> std::optional<QStringList> {
            const auto it = m_xp.find(file);
            return it == m_xp.end() ? std::nullopt : std::optional<QStringList>(it->second);
        };
        access.SetIPTCKeywords = [this](const QString& file, const QStringList& k) { m_iptc[file] = k; };
        access.WriteXPKeywords = [this](const QString& file, const QStringList& k) { m_xp[file] = k; };
        SetKeywordFileAccess(access);
    }
    void TearDown() override
    {
        // The functions installed in SetUp hold a pointer to this fixture, so they must be gone
        // before it is destroyed.
        SetKeywordFileAccess({});
        ImageServerTest::TearDown();
    }

    // The caller owns the image, which refers to the server by a plain pointer. The tests create
    // the server first, so it outlives its images.
    std::unique_ptr<TISImage> Image(TImageServer* server, const QString& file)
    {
        auto image = std::make_unique<TISImage>(server);
        image->SetFileName(file);
        return image;
    }

    std::map<QString, QStringList> m_iptc;
    std::map<QString, QStringList> m_xp;
};

TEST_F(ServerImageTest, BitmapsComeFromTheServer)
{
    TImageServer server(false, 100000000, false);
    auto image = Image(&server, m_file);
    // This call loads the thumbnail at once, which is why the asynchronous call after it already
    // has a real answer and queues nothing.
    EXPECT_EQ(image->GetBitmap(96).size(), QSize(96, 72));
    EXPECT_EQ(image->GetBitmapAsync(96, nullptr, 0, 0).size(), QSize(96, 72));
    const QImage standIn = image->GetBitmapAsync(300, nullptr, 0, 0); // the thumbnail, until the large one comes
    EXPECT_EQ(standIn.size(), QSize(96, 72));
    EXPECT_FALSE(image->IsPlaceholder(standIn));
    EXPECT_TRUE(image->IsPlaceholder(server.GetPlaceholder()));
    image->Preload(300, nullptr, 0, 0);
    EXPECT_EQ(Queued(server.GetLargeCache()), (QStringList{"2:300", "0:300"}));
    EXPECT_EQ(image->LoadFittedBitmap(200, 200).size(), QSize(200, 150));

    // An image without a server answers a null bitmap, and even a null image is not its
    // placeholder.
    TISImage orphan(nullptr);
    orphan.SetFileName(m_file);
    EXPECT_TRUE(orphan.GetBitmap(96).isNull());
    EXPECT_FALSE(orphan.IsPlaceholder(QImage()));
}

TEST_F(ServerImageTest, KeywordsAreLoadedMergedAndSharedByClones)
{
    TImageServer server(false, 100000000, false);
    m_iptc[m_file] = {"Sea", "Beach"};
    m_xp[m_file] = {"beach", "Sun"};
    auto image = Image(&server, m_file);
    EXPECT_EQ(image->Keywords, nullptr);
    image->LoadKeywords();
    ASSERT_NE(image->Keywords, nullptr);
    // The IPTC list comes first in its own order, then what the XP list adds. "beach" is already
    // there as "Beach" apart from letter case, so only "Sun" is appended.
    EXPECT_EQ(image->Keywords->GetKeywords(), (QStringList{"Sea", "Beach", "Sun"}));

    auto clone = image->Clone();
    auto* copy = dynamic_cast<TISImage*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetServer(), &server);
    EXPECT_EQ(copy->GetFileName(), m_file);
    // The clone points to the same keyword object instead of a copy. What is added through one
    // image is therefore seen by the other, as the refused "holiday" shows next.
    EXPECT_EQ(copy->Keywords, image->Keywords);
    EXPECT_TRUE(copy->Keywords->AddKeyword("Holiday"));
    EXPECT_FALSE(image->Keywords->AddKeyword("holiday")); // present in another letter case
    EXPECT_EQ(image->Keywords->GetCount(), 4);

    // The keywords live as long as any image refers to them.
    image.reset();
    EXPECT_EQ(copy->Keywords->GetKeyword(3), "Holiday");
}

TEST_F(ServerImageTest, KeywordEdgeCases)
{
    TImageServer server(false, 100000000, false);
    m_iptc[m_file] = {"Sea", "Beach"};
    auto image = Image(&server, m_file);
    image->LoadKeywords();
    // This reference is valid only as long as the image keeps this keyword object. After the later
    // reload the test goes through the image again.
    TKeywords& keywords = *image->Keywords;

    // Removing a file keyword makes the edited list, without it; the file list stays.
    EXPECT_TRUE(keywords.RemoveKeyword("SEA"));
    // Edits are kept apart from what the file holds: the edited list exists only once something
    // was changed, and the file list can still tell what was stored.
    ASSERT_TRUE(keywords.EditedKeywords.has_value());
    EXPECT_EQ(*keywords.EditedKeywords, QStringList{"Beach"});
    EXPECT_EQ(*keywords.FileKeywords, (QStringList{"Sea", "Beach"}));
    EXPECT_FALSE(keywords.RemoveKeyword("Sea"));

    // Saving an emptied list leaves no keywords at all.
    EXPECT_TRUE(keywords.RemoveKeyword("beach"));
    keywords.SaveToFile(image->GetFileName());
    // Both lists are unset rather than empty, so the state after saving is the same as for a photo
    // that never had keywords.
    EXPECT_FALSE(keywords.FileKeywords.has_value());
    EXPECT_FALSE(keywords.EditedKeywords.has_value());
    EXPECT_EQ(keywords.GetCount(), 0);
    EXPECT_TRUE(m_iptc[m_file].isEmpty());
    EXPECT_TRUE(m_xp[m_file].isEmpty());

    // Saved keywords come back with the next load; loading again drops unsaved edits.
    EXPECT_TRUE(keywords.AddKeyword("Blue sky, clear"));
    keywords.SaveToFile(image->GetFileName());
    EXPECT_TRUE(keywords.AddKeyword("unsaved"));
    image->LoadKeywords();
    // The comma is part of the keyword and must not split it in two on the way through saving and
    // loading.
    EXPECT_EQ(image->Keywords->GetKeywords(), QStringList{"Blue sky, clear"});
    EXPECT_FALSE(image->Keywords->IsModified());

    // A photo without keywords answers none.
    auto bare = Image(&server, Picture("bare.png"));
    bare->LoadKeywords();
    EXPECT_EQ(bare->Keywords->GetCount(), 0);
}

TEST_F(ServerImageTest, ImageListsMakeServerImageLists)
{
    TImageServer server(false, 100000000, false);
    TISImageList list;
    list.Add(Image(&server, m_file));
    list.GetISImage(0)->LoadKeywords();
    auto fresh = list.NewList();
    // NewList returns a base list, so the cast checks its real type. Copies and filtered lists
    // depend on it to keep server images, and the copied image below shares its keywords with the
    // source.
    EXPECT_NE(dynamic_cast<TISImageList*>(fresh.get()), nullptr);
    auto copy = list.CopyFiltered(nullptr, 0);
    auto* clone = dynamic_cast<TISImage*>(copy->GetItem(0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Keywords, list.GetISImage(0)->Keywords);
}

} // namespace
} // namespace woc
