/*
 * Checks the picture cache behind the editor, from single cache entries up to saved files. The
 * fixtures write a picture, load it through the cache's own thread, and count the repaint, size,
 * loaded and error callbacks. GetBitmap then plays the part of the zoom view, while ApplyEffect,
 * Undo and SaveToFile play the user. Time is a plain number the tests advance by hand. The shared
 * test effect has a gate that holds its threads at a known point, so each test can look at the
 * cache before and after a thread answers. Nothing may be requested at full size until the load
 * has been waited for.
 */
#include "imaging/editor/bitmap_effect_cache.h"

#include "foundation/log/program_folders.h"
#include "imaging/editor/effect_cache_entry.h"
#include "imaging/effects/gdiplus_effects.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"

#include "common/test_util.h"
#include "editor_test_support.h"
#include "effect_test_helpers.h"
#include "picture_fixtures.h"
#include "server_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace woc {
namespace {

using test::AllBlue;
using test::SamePixels;
using test::TestEffectControl;

// Upper limit for each wait on a thread, in milliseconds. It only has to be generous, because the
// waits end as soon as their condition holds.
constexpr int kThreadWaitMs = 20000;

// A photo-like picture whose grey levels stay within 64..191 (automatic contrast stretches it).
QImage LowContrast(int w, int h)
{
    // With w = 60 the red level runs from 64 + 0 * 127 / 59 = 64 at the left edge to 64 + 59 * 127
    // / 59 = 191 at the right. Both sides must be at least 2, since w - 1 and h - 1 are divisors.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(64 + x * 127 / (w - 1), 64 + y * 127 / (h - 1), 128));
    return image;
}

// ---------------------------------------------------------------------------------------------
// Entries

TEST(EffectCacheEntry, StretchCopyTakesThePartAndKeepsTheFullSize)
{
    // Width and Height of an entry describe the full picture, while Bitmap may hold just a part of
    // it at another scale. The checks below keep the two apart.
    TBmpEffectCacheEntry entry;
    entry.SetBitmapCopy(test::Photo(40, 30), true);
    ASSERT_TRUE(entry.IsValid());
    EXPECT_EQ(entry.Width, 40);
    EXPECT_EQ(entry.Height, 30);

    // Whole picture 1:1: pixel for pixel, whole.
    auto full = entry.StretchCopy(40, 30, QRect(0, 0, 40, 30));
    EXPECT_TRUE(full->Whole);
    EXPECT_TRUE(SamePixels(full->Bitmap, entry.Bitmap));
    EXPECT_EQ(full->Bitmap.format(), QImage::Format_RGB32);

    // A part enlarged twice: not whole, the source rectangle recorded, the full size kept.
    auto part = entry.StretchCopy(20, 10, QRect(10, 5, 10, 5));
    // The 10 x 5 part starting at (10, 5) is drawn at 20 x 10, a factor of two each way. Width and
    // Height stay at 40 x 30, because they name the picture the part was cut from.
    EXPECT_FALSE(part->Whole);
    EXPECT_EQ(part->SourceRect, QRect(10, 5, 10, 5));
    EXPECT_EQ(part->Bitmap.size(), QSize(20, 10));
    EXPECT_EQ(part->Width, 40);
    EXPECT_EQ(part->Height, 30);
    // Pixels are repeated, not blended.
    EXPECT_EQ(part->Bitmap.pixel(0, 0), entry.Bitmap.pixel(10, 5));
    // Target pixel (1, 1) maps to 10 + 1 / 2 = 10 and 5 + 1 / 2 = 5 in whole numbers, the same
    // source pixel as (0, 0). The last one, (19, 9), maps to 10 + 9 = 19 and 5 + 4 = 9.
    EXPECT_EQ(part->Bitmap.pixel(1, 1), entry.Bitmap.pixel(10, 5));
    EXPECT_EQ(part->Bitmap.pixel(19, 9), entry.Bitmap.pixel(19, 9));
    EXPECT_TRUE(part->SameSource(*part));
    EXPECT_FALSE(part->SameSource(*full));

    // An entry without a picture has no source, so it does not even match itself, and copying it
    // gives a null pointer that callers have to check for.
    TBmpEffectCacheEntry empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.FullCopy(), nullptr);
    EXPECT_FALSE(empty.SameSource(empty));
}

TEST(EffectCacheEntry, ApplyEffectToReplacesThePictureOnlyWithAResult)
{
    // The library owns the effect and hands out a plain pointer, so the library has to outlive
    // each use of it here.
    auto library = test::MakeEditorTestLibrary();
    TAbstractImageEffect* effect = library->GetEffect(test::kTestBlueKey);
    ASSERT_NE(effect, nullptr);
    TestEffectControl().Reset();
    effect->Options[0].Value = 33;

    TBmpEffectCacheEntry entry;
    entry.SetBitmapCopy(test::Photo(40, 30), true);
    // The whole 40 x 30 picture is shrunk to 20 x 15. That gives a bitmap whose own height, 15,
    // differs from the full height, 30, which the next checks depend on.
    auto small = entry.StretchCopy(20, 15, QRect(0, 0, 40, 30));
    EXPECT_FALSE(small->ShowsEffect(effect));
    ASSERT_TRUE(small->ApplyEffectTo(*effect));
    // The effect is told the full height of 30 and not the 15 rows it really works on, so it can
    // relate its settings to the full picture.
    EXPECT_EQ(effect->ReferenceHeight, 30);
    EXPECT_TRUE(AllBlue(small->Bitmap, 33));
    EXPECT_EQ(small->Width, 20);  // the size of the new picture
    EXPECT_EQ(small->Height, 15);
    EXPECT_TRUE(small->ShowsEffect(effect));
    // ShowsEffect compares settings and not just the effect itself: the picture was made with 33,
    // so changing the option to 34 is enough to make it out of date.
    effect->Options[0].Value = 34;
    EXPECT_FALSE(small->ShowsEffect(effect));

    // A run that gives nothing changes nothing.
    TestEffectControl().Fail = true;
    // QImage shares its data until one side is written to, so this keeps the old pixels even if
    // the entry changes its bitmap afterwards.
    const QImage before = small->Bitmap;
    EXPECT_FALSE(small->ApplyEffectTo(*effect));
    EXPECT_TRUE(SamePixels(small->Bitmap, before));
    // The option still stands at 34 while the picture shows 33. A failed run that recorded its
    // settings anyway would make this true and leave an old picture on display.
    EXPECT_FALSE(small->ShowsEffect(effect));
    TestEffectControl().Reset();

    // A full copy carries the picture and all info.
    small->Stretched = true;
    auto copy = small->FullCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(SamePixels(copy->Bitmap, small->Bitmap));
    EXPECT_TRUE(copy->Stretched);
    // Back at 33, the settings agree again with those the picture was made with. This proves that
    // the copy took over the record of the effect along with the pixels.
    effect->Options[0].Value = 33;
    EXPECT_TRUE(copy->ShowsEffect(effect));
}

TEST(EffectCacheEntry, ResizeMarksOnlyAGrowingPictureAsStretched)
{
    TBmpEffectCacheEntry entry;
    entry.SetBitmapCopy(test::Photo(40, 30), true);
    // Going from 40 x 30 down to 20 x 15 loses detail but invents none, so the mark stays off.
    entry.ResizeTo(20, 15);
    EXPECT_EQ(entry.Bitmap.size(), QSize(20, 15));
    EXPECT_FALSE(entry.Stretched);
    // Only the width grows here, from 20 to 80, while the height stays 15. Growth in one direction
    // is enough to set the mark.
    entry.ResizeTo(80, 15);
    EXPECT_EQ(entry.Bitmap.size(), QSize(80, 15));
    EXPECT_TRUE(entry.Stretched);

    TBmpEffectCacheEntry other;
    other.SetBitmapCopy(test::Photo(10, 10), true);
    // MatchSize takes the size of the other entry's picture, here 10 x 10, and ignores the shape
    // this one had before.
    entry.MatchSize(other);
    EXPECT_EQ(entry.Bitmap.size(), QSize(10, 10));
}

TEST(EffectCacheEntry, GdiPlusEntryLoadsConvertsAndSaves)
{
    QTemporaryDir dir;
    // BMP stores the pixels without loss, so the comparisons below can demand exact equality after
    // loading, converting and saving.
    const QString file = test::SaveImage(test::Photo(48, 32), dir.filePath("photo.bmp"), "BMP");

    TGPBmpEffectCacheEntry gp;
    gp.LoadFromFile(file);
    ASSERT_TRUE(gp.IsValid());
    EXPECT_TRUE(gp.Whole);
    EXPECT_EQ(gp.Image.Image.format(), QImage::Format_RGB888);
    EXPECT_EQ(gp.Width, 48);
    EXPECT_TRUE(gp.SizeMatches());

    auto bitmap = gp.ToBmp();
    ASSERT_TRUE(bitmap->IsValid());
    EXPECT_TRUE(SamePixels(bitmap->Bitmap, test::Photo(48, 32)));
    // The way there and back must not alter a pixel, because the cache keeps the original in this
    // form and the working picture in the other.
    auto back = bitmap->ToGP();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SamePixels(back->Image.Image, gp.Image.Image));

    EXPECT_TRUE(gp.SaveToFile(dir.filePath("copy.bmp")));
    EXPECT_TRUE(SamePixels(QImage(dir.filePath("copy.bmp")), test::Photo(48, 32)));
    // The file type is chosen by the extension. One that has no writer gives false instead of a
    // file in some other format.
    EXPECT_FALSE(gp.SaveToFile(dir.filePath("copy.xyz")));

    TGPBmpEffectCacheEntry missing;
    // Loading a missing file reports nothing by itself; the entry just stays invalid, and callers
    // have to ask IsValid.
    missing.LoadFromFile(dir.filePath("none.jpg"));
    EXPECT_FALSE(missing.IsValid());
}

// ---------------------------------------------------------------------------------------------
// The cache

class EffectCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test effect's controls are shared by all tests in the process, so a closed gate or a
        // forced failure left by an earlier test would carry over without this.
        TestEffectControl().Reset();
        ASSERT_TRUE(m_dir.isValid());
        m_library = test::MakeEditorTestLibrary();
        m_server = std::make_unique<TImageServer>(false, 100000000, false);
        // The cache gets its clock and its file writer from outside. The clock returns m_now, so
        // time stands still until a test moves it, and the writer can be swapped to imitate a
        // failing disk.
        m_cache = std::make_unique<TBitmapEffectCache>(
            m_library.get(), m_server.get(), [this] { return m_now; },
            [this](TGPBmpEffectCacheEntry& image, const QString& file) {
                // The member is looked up at each write, not when the cache is built, so a test
                // can set m_writer long after SetUp.
                return m_writer ? m_writer(image, file) : image.SaveToFile(file);
            });
        // Each callback just counts. Tests compare a count before and after a step, which also
        // shows that a step caused no callback at all.
        m_cache->OnRepaint = [this] { ++m_repaints; };
        m_cache->OnImageSizeChanged = [this] { ++m_sizeChanges; };
        m_cache->OnOriginalLoaded = [this] { ++m_loaded; };
        m_cache->OnError = [this] { ++m_errors; };
        m_blue = m_library->GetEffect(test::kTestBlueKey);
        m_blue->DisplayName = QStringLiteral("Blue");
    }

    void TearDown() override
    {
        // The gate must open first. A test may end with a thread still held there, and Active
        // could then never fall to 0 before the wait below runs out.
        TestEffectControl().GateOpen = true;
        m_cache.reset();
        // The effect threads end on their own; let them go before the next test.
        EXPECT_TRUE(test::WaitUntil([] { return TestEffectControl().Active.load() == 0; }, kThreadWaitMs));
        // The condition is never true, so this simply lets 20 ms pass for whatever the ended
        // threads still have to deliver. The result is ignored on purpose.
        test::WaitUntil([] { return false; }, 20);
    }

    // Writes the picture and loads it; waits for the full-size picture.
    void Load(const QImage& picture, const QString& name = QStringLiteral("photo.bmp"))
    {
        // The extension of the name decides the format written. The default is BMP, which keeps
        // the pixels exact for later comparisons.
        m_file = m_dir.filePath(name);
        ASSERT_TRUE(picture.save(m_file));
        m_cache->LoadImage(m_file);
        // An error ends the wait too, so a failed load shows up at once and not after the full
        // time. m_loaded is not reset here, so a second load in the same test has to set it to 0
        // first or the wait ends immediately.
        ASSERT_TRUE(test::WaitUntil([this] { return m_loaded > 0 || m_errors > 0; }, kThreadWaitMs));
        ASSERT_EQ(m_errors, 0);
    }

    // A view of the whole picture at its own size, as the zoom view asks at 100 %.
    QImage ShowAll() { return m_cache->GetBitmap(m_cache->WorkingWidth, m_cache->WorkingHeight, FullRect()); }
    // Built from the current working size on each call, so it follows a rotation or a crop.
    QRect FullRect() const { return QRect(0, 0, m_cache->WorkingWidth, m_cache->WorkingHeight); }

    bool WaitForThreads()
    {
        // A thread leaves the count when its answer has been dealt with in the main thread, so
        // after this the display is either updated or the result was dropped.
        return test::WaitUntil([this] { return m_cache->ApplyThreadCount() == 0; }, kThreadWaitMs);
    }

    TAbstractImageEffect* Rotation(uint8_t choice)
    {
        // This is the library's own object, not a copy, so the choice stays set for later callers.
        // Choices 0 and 1 both swap width and height in the tests below.
        TAbstractImageEffect* effect = m_library->GetEffect(EffectKeys::RotateFlip);
        effect->Options[0].Choice = choice;
        return effect;
    }

    test::TWatchdog m_watchdog{std::chrono::seconds(120)};
    QTemporaryDir m_dir;
    QString m_file;
    // The cache is given plain pointers to the library and the server. Both are declared before
    // it, so they are also destroyed after it.
    std::unique_ptr<TEffectLibrary> m_library;
    std::unique_ptr<TImageServer> m_server;
    std::unique_ptr<TBitmapEffectCache> m_cache;
    // How the cache writes its picture; empty: the entry's own write.
    TBitmapEffectCache::TImageWriter m_writer;
    TAbstractImageEffect* m_blue = nullptr;
    // The test clock in milliseconds. It moves only when a test adds to it, which makes the 250 ms
    // limit exact however slow the machine is.
    uint32_t m_now = 1000000;
    int m_repaints = 0;
    int m_sizeChanges = 0;
    int m_loaded = 0;
    int m_errors = 0;
};

TEST_F(EffectCacheTest, LoadsTheFullSizePictureInAThread)
{
    const QImage picture = test::Photo(120, 90);
    m_file = m_dir.filePath("photo.bmp");
    ASSERT_TRUE(picture.save(m_file));
    // Records the callbacks by name, since counters could not show their order. The size has to be
    // known before the repaint, and the loaded report comes last.
    std::vector<QByteArray> order;
    m_cache->OnImageSizeChanged = [&] { order.push_back("size"); };
    m_cache->OnRepaint = [&] { order.push_back("repaint"); };
    m_cache->OnOriginalLoaded = [&] {
        order.push_back("loaded");
        // The counter must still be raised here, because this callback replaces the one from SetUp
        // and the wait below looks at m_loaded.
        ++m_loaded;
    };
    m_cache->LoadImage(m_file);
    // This cannot be too late: the loader's report has to go through the main thread, which is
    // busy here until the wait starts.
    EXPECT_TRUE(m_cache->Waiting);
    EXPECT_EQ(m_cache->FileName, m_file);
    ASSERT_TRUE(test::WaitUntil([this] { return m_loaded > 0; }, kThreadWaitMs));
    EXPECT_EQ(order, (std::vector<QByteArray>{"size", "repaint", "loaded"}));
    EXPECT_FALSE(m_cache->Waiting);
    EXPECT_EQ(m_cache->WorkingWidth, 120);
    EXPECT_EQ(m_cache->WorkingHeight, 90);
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, picture));
    EXPECT_TRUE(m_cache->Original->IsValid());
    EXPECT_EQ(m_cache->Original->Image.Image.format(), QImage::Format_RGB888);
    EXPECT_TRUE(m_cache->ImageChanged); // the next request rebuilds the display

    const QImage shown = ShowAll();
    EXPECT_TRUE(SamePixels(shown, picture));
    EXPECT_FALSE(m_cache->ImageChanged);
}

TEST_F(EffectCacheTest, AQuickBitmapIsShownWithTheWaitMessageWhileLoading)
{
    m_file = m_dir.filePath("photo.png");
    ASSERT_TRUE(test::Filled(400, 300, qRgb(0, 128, 0)).save(m_file));
    // The server already holds a thumbnail of the file.
    ASSERT_FALSE(m_server->GetCachedBitmap(m_file, TBitmapEffectCache::kQuickBitmapSize).isNull());

    m_cache->LoadImage(m_file);
    // Until the loader reports (which needs the main thread) the quick bitmap stands in.
    EXPECT_LE(m_cache->WorkingWidth, TBitmapEffectCache::kQuickBitmapSize);
    // The quick bitmap defines the working size for now, so a view asking in this state gets a
    // small but valid picture. The size changes to 400 once the file is loaded.
    EXPECT_GT(m_cache->WorkingWidth, 0);
    EXPECT_TRUE(m_cache->Original->IsValid());
    const QImage shown = ShowAll();
    ASSERT_FALSE(shown.isNull());
    // The wait text is drawn on what is shown, white on black, not into the display entry.
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    bool hasBlack = false;
    // The picture is plain green, (0, 128, 0), so a black pixel on the middle row can only come
    // from the message's background.
    for (int x = 0; x < shown.width(); ++x)
        hasBlack = hasBlack || shown.pixel(x, centre.y()) == qRgb(0, 0, 0);
    EXPECT_TRUE(hasBlack);
    // No wait text in the display entry (its white would show in blue); the quick bitmap is a
    // packed thumbnail, a few levels off the file's pure green.
    const QImage& display = m_cache->Display->Bitmap;
    ASSERT_FALSE(display.isNull());
    int largestBlue = 0;
    for (int y = 0; y < display.height(); ++y)
        for (int x = 0; x < display.width(); ++x)
            largestBlue = std::max(largestBlue, qBlue(display.pixel(x, y)));
    EXPECT_LE(largestBlue, 8);
    EXPECT_NEAR(qGreen(display.pixel(centre)), 128, 4);

    ASSERT_TRUE(test::WaitUntil([this] { return m_loaded > 0; }, kThreadWaitMs));
    EXPECT_EQ(m_cache->WorkingWidth, 400);
}

TEST_F(EffectCacheTest, TheWaitPictureIsDrawnTransparentlyAtTheCentre)
{
    Load(test::Filled(40, 30, qRgb(0, 0, 200)));
    // A 10 x 6 picture: magenta background (its top-left colour) with a red 2 x 2 dot.
    QImage picture = test::Filled(10, 6, qRgb(255, 0, 255));
    for (int y = 2; y < 4; ++y)
        for (int x = 4; x < 6; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    m_cache->SetWaitPicture(picture);
    EXPECT_EQ(m_cache->WaitPicture.format(), QImage::Format_RGB888);
    // Loading has already cleared the flag, so it is set by hand to have the wait picture drawn on
    // the next request.
    m_cache->Waiting = true;
    const QImage shown = ShowAll();
    // Offsets (40 - 10) / 2 = 15 and (30 - 6) / 2 = 12.
    EXPECT_EQ(shown.pixel(15 + 4, 12 + 2), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(15 + 5, 12 + 3), qRgb(255, 0, 0));
    // The corner of the wait picture is magenta, its transparent colour, so the blue below shows
    // through. The next check does the same right beside the dot, at column 3.
    EXPECT_EQ(shown.pixel(15, 12), qRgb(0, 0, 200));
    EXPECT_EQ(shown.pixel(15 + 3, 12 + 2), qRgb(0, 0, 200));

    m_cache->SetWaitPicture(QImage());
    EXPECT_TRUE(m_cache->WaitPicture.isNull());
}

TEST_F(EffectCacheTest, APictureThatCannotBeLoadedReportsError603)
{
    const QString file = m_dir.filePath("missing.jpg");
    m_cache->LoadImage(file);
    // The failure comes back through the error callback just as a success would through the loaded
    // one, so LoadImage itself gives no sign of it.
    ASSERT_TRUE(test::WaitUntil([this] { return m_errors > 0; }, kThreadWaitMs));
    EXPECT_EQ(m_loaded, 0);
    EXPECT_FALSE(m_cache->Waiting);
    EXPECT_EQ(m_cache->LastError.ErrorCode, 603);
    EXPECT_EQ(m_cache->LastError.Step, 0);
    EXPECT_EQ(m_cache->LastError.Message, QStringLiteral("Failure editing the file ") + file);
}

TEST_F(EffectCacheTest, AFastEffectIsPreviewedInTheMainThread)
{
    Load(test::Photo(100, 80));
    ShowAll();
    m_blue->Duration = 50; // measured fast
    m_blue->Options[0].Value = 40;
    // Taken after the view was shown, so the difference below is the one repaint that ApplyEffect
    // asks for.
    const int repaints = m_repaints;
    m_cache->ApplyEffect(m_blue);
    EXPECT_EQ(m_repaints, repaints + 1);
    EXPECT_EQ(m_cache->ApplyThreadCount(), 0);

    const QImage shown = ShowAll(); // icEffect
    EXPECT_TRUE(AllBlue(shown, 40));
    // Zero worker runs together with a blue picture means that the effect ran inside the request,
    // in the main thread.
    EXPECT_EQ(TestEffectControl().WorkerRuns.load(), 0);
    EXPECT_TRUE(m_cache->Display->ShowsEffect(m_blue));
    // Working is untouched by a preview.
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, test::Photo(100, 80)));
    EXPECT_EQ(m_cache->EffectFlags, EffectFlagContent);
}

TEST_F(EffectCacheTest, ASlowEffectIsPreviewedByAThread)
{
    Load(test::Photo(100, 80));
    ShowAll();
    m_blue->Options[0].Value = 60; // never measured: slow
    m_cache->ApplyEffect(m_blue);
    EXPECT_EQ(m_cache->ApplyThreadCount(), 1);
    // Read after ApplyEffect, so its own request is not counted and the single extra repaint
    // belongs to the thread's answer.
    const int repaints = m_repaints;
    ASSERT_TRUE(WaitForThreads());
    EXPECT_EQ(m_repaints, repaints + 1); // the useful result asks for a repaint
    // SyncPending means that a repaint has been asked for and not yet served. The next GetBitmap
    // clears it.
    EXPECT_TRUE(m_cache->SyncPending);
    EXPECT_TRUE(AllBlue(m_cache->Display->Bitmap, 60));
    EXPECT_EQ(m_cache->Display->SourceRect, FullRect());
    EXPECT_EQ(TestEffectControl().WorkerRuns.load(), 1);

    const QImage shown = ShowAll(); // nothing changed: the thread's picture is shown
    EXPECT_TRUE(AllBlue(shown, 60));
    EXPECT_FALSE(m_cache->SyncPending);
    // Still one run: the request found the thread's picture fitting and did not compute it again.
    EXPECT_EQ(TestEffectControl().Runs.load(), 1);

    // Scrolling applies even a slow effect in the main thread.
    const QImage scrolled = m_cache->GetBitmap(50, 40, QRect(10, 10, 50, 40));
    EXPECT_TRUE(AllBlue(scrolled, 60));
    EXPECT_EQ(m_cache->ApplyThreadCount(), 0);
    // The second run is the scrolled part, done on the spot. Waiting for a thread would leave the
    // newly visible area without the effect.
    EXPECT_EQ(TestEffectControl().Runs.load(), 2);
}

TEST_F(EffectCacheTest, AThreadStoresTheMeasuredDurationInTheLibrary)
{
    // 200 x 150 gives 30000 pixels. The 100 x 80 pictures of the other tests have only 8000, so
    // their runs are not timed and the effect keeps counting as slow.
    Load(test::Photo(200, 150)); // more than 20000 pixels: the run is timed
    ShowAll();
    TestEffectControl().SleepMs = 5;
    m_cache->ApplyEffect(m_blue);
    ASSERT_TRUE(WaitForThreads());
    EXPECT_GE(m_blue->Duration, 5);
}

TEST_F(EffectCacheTest, ChangesCloserThan250msWaitForTheIntegrityCheck)
{
    Load(test::Photo(100, 80));
    ShowAll();
    // The closed gate keeps the first thread alive, so the thread count shows whether a second one
    // was started.
    TestEffectControl().GateOpen = false;

    m_blue->Options[0].Value = 10;
    m_cache->ApplyEffect(m_blue); // the first change starts a thread at once
    ASSERT_EQ(m_cache->ApplyThreadCount(), 1);

    // The clock runs through four points: the first change at 0, the second at 100, a check at 200
    // and another at 400. Only the last lies more than 250 ms after the latest change.
    m_now += 100;
    m_blue->Options[0].Value = 20;
    m_cache->ApplyEffect(m_blue);
    EXPECT_EQ(m_cache->SinceChange, 100u);
    EXPECT_EQ(m_cache->ApplyThreadCount(), 1); // too soon: no thread per slider step

    const int repaints = m_repaints;
    m_now += 100;
    m_cache->IntegrityCheck();
    // Counted from the second change, 200 - 100 = 100, and not from the first. Each new change
    // restarts the quiet time.
    EXPECT_EQ(m_cache->SinceChange, 100u);
    EXPECT_EQ(m_repaints, repaints);

    m_now += 200; // 300 ms of quiet
    m_cache->IntegrityCheck();
    EXPECT_EQ(m_repaints, repaints + 1);
    EXPECT_TRUE(m_cache->SyncPending);
    m_cache->IntegrityCheck(); // a repaint is pending: nothing more
    EXPECT_EQ(m_repaints, repaints + 1);

    // The repaint starts the deferred thread; the old one is told to stop.
    m_cache->GetBitmap(m_cache->ViewWidth, m_cache->ViewHeight, m_cache->ViewRect);
    // The replaced thread is still held at the gate and counts until it ends, hence two. Only the
    // one with the value 20 may reach the display.
    EXPECT_EQ(m_cache->ApplyThreadCount(), 2);
    TestEffectControl().GateOpen = true;
    ASSERT_TRUE(WaitForThreads());
    EXPECT_TRUE(AllBlue(m_cache->Display->Bitmap, 20));
    EXPECT_TRUE(m_cache->Display->ShowsEffect(m_blue));

    // Once the display shows the effect the check has nothing to do.
    ShowAll();
    m_now += 1000;
    // A repaint here would repeat at each tick of the timer, so a display that already fits must
    // keep the check silent.
    const int settled = m_repaints;
    m_cache->IntegrityCheck();
    EXPECT_EQ(m_repaints, settled);
}

TEST_F(EffectCacheTest, AThreadResultForAnotherPartOfThePictureIsDiscarded)
{
    Load(test::Photo(100, 80));
    ShowAll();
    TestEffectControl().GateOpen = false;
    m_blue->Options[0].Value = 70;
    m_cache->ApplyEffect(m_blue);
    ASSERT_EQ(m_cache->ApplyThreadCount(), 1);

    // The user scrolls: the part is rebuilt in the main thread at once.
    const QImage scrolled = m_cache->GetBitmap(50, 40, QRect(20, 20, 50, 40));
    EXPECT_TRUE(AllBlue(scrolled, 70));
    // Kept only to compare addresses: a result that was taken would put another entry in its
    // place.
    const TBmpEffectCacheEntry* display = m_cache->Display.get();

    const int repaints = m_repaints;
    TestEffectControl().GateOpen = true;
    ASSERT_TRUE(WaitForThreads());
    EXPECT_EQ(m_cache->Display.get(), display); // the stale result was not taken
    // The thread had worked on the whole picture. Had its answer been accepted, the rectangle
    // would be back at the full size while the view shows a part.
    EXPECT_EQ(m_cache->Display->SourceRect, QRect(20, 20, 50, 40));
    EXPECT_EQ(m_repaints, repaints);
}

TEST_F(EffectCacheTest, AThreadResultForAnEarlierSettingIsDiscarded)
{
    Load(test::Photo(100, 80));
    ShowAll();
    TestEffectControl().GateOpen = false;
    m_blue->Options[0].Value = 10;
    m_cache->ApplyEffect(m_blue);
    m_now += 50;
    m_blue->Options[0].Value = 90; // within the debounce: no new thread
    m_cache->ApplyEffect(m_blue);
    // The running thread still works with 10, as it was started before the change to 90. The
    // second change came after 50 ms, too soon for a thread of its own.
    ASSERT_EQ(m_cache->ApplyThreadCount(), 1);
    const TBmpEffectCacheEntry* display = m_cache->Display.get();

    TestEffectControl().GateOpen = true;
    ASSERT_TRUE(WaitForThreads());
    EXPECT_EQ(m_cache->Display.get(), display);
    // Neither the old answer nor anything else may pass as the setting 90, otherwise the check
    // below would see no work to do.
    EXPECT_FALSE(m_cache->Display->ShowsEffect(m_blue));

    // After the quiet time the check asks for the current setting.
    m_now += 300;
    const int repaints = m_repaints;
    m_cache->IntegrityCheck();
    EXPECT_EQ(m_repaints, repaints + 1);
    m_cache->GetBitmap(m_cache->ViewWidth, m_cache->ViewHeight, m_cache->ViewRect);
    ASSERT_TRUE(WaitForThreads());
    EXPECT_TRUE(AllBlue(m_cache->Display->Bitmap, 90));
}

TEST_F(EffectCacheTest, ZoomingStretchesTheOldPreviewUntilTheThreadAnswers)
{
    Load(test::Photo(100, 80));
    // The view is 50 x 40 for a picture of 100 x 80, so the preview exists at half size and must
    // be enlarged when the view grows.
    m_cache->GetBitmap(50, 40, FullRect());
    m_blue->Options[0].Value = 30;
    m_cache->ApplyEffect(m_blue);
    ASSERT_TRUE(WaitForThreads());
    ASSERT_TRUE(AllBlue(m_cache->Display->Bitmap, 30));

    TestEffectControl().GateOpen = false;
    const QImage zoomed = m_cache->GetBitmap(100, 80, FullRect()); // icSize with a slow effect
    EXPECT_EQ(zoomed.size(), QSize(100, 80));
    // The enlarged preview fills the gap so that the effect does not vanish while zooming. The
    // mark says that it is coarse and still has to be replaced.
    EXPECT_TRUE(m_cache->Display->Stretched);
    EXPECT_TRUE(AllBlue(zoomed, 30));
    EXPECT_EQ(m_cache->ApplyThreadCount(), 1);

    TestEffectControl().GateOpen = true;
    ASSERT_TRUE(WaitForThreads());
    // The thread's answer is computed for the new size, so the mark goes away with the old
    // picture.
    EXPECT_FALSE(m_cache->Display->Stretched);
    EXPECT_EQ(m_cache->Display->Bitmap.size(), QSize(100, 80));
}

TEST_F(EffectCacheTest, TheWaitTimerShowsTheMessageWhileAThreadRuns)
{
    Load(test::Filled(100, 80, qRgb(200, 200, 0)));
    QTimer waitTimer;
    // The interval never runs out here. The test calls WaitMessageCheck itself, in place of the
    // timer's tick.
    waitTimer.setInterval(1600);
    m_cache->SetWaitTimer(&waitTimer);
    ShowAll();
    TestEffectControl().GateOpen = false;
    m_cache->ApplyEffect(m_blue);
    EXPECT_TRUE(waitTimer.isActive());

    const int repaints = m_repaints;
    m_cache->WaitMessageCheck();
    EXPECT_TRUE(m_cache->Waiting);
    // The message is shown once for each wait, so the timer stops as soon as it has done its work.
    EXPECT_FALSE(waitTimer.isActive());
    EXPECT_EQ(m_repaints, repaints + 1);
    const QImage shown = m_cache->GetBitmap(m_cache->ViewWidth, m_cache->ViewHeight, m_cache->ViewRect);
    // The message is drawn on the returned picture only. The display entry stays free of it and
    // can be shown as it is once the thread answers.
    EXPECT_FALSE(SamePixels(shown, m_cache->Display->Bitmap));

    TestEffectControl().GateOpen = true;
    ASSERT_TRUE(WaitForThreads());
    EXPECT_FALSE(m_cache->Waiting);
    EXPECT_TRUE(SamePixels(m_cache->GetBitmap(m_cache->ViewWidth, m_cache->ViewHeight, m_cache->ViewRect),
                           m_cache->Display->Bitmap));

    // Without a running thread the timer changes nothing.
    m_cache->SyncPending = false;
    m_cache->WaitMessageCheck();
    EXPECT_FALSE(m_cache->Waiting);
}

TEST_F(EffectCacheTest, TheIntegrityTimerIsSetUpAndStartedByRequests)
{
    Load(test::Photo(20, 20));
    QTimer timer;
    timer.setInterval(600);
    timer.start();
    m_cache->SetIntegrityTimer(&timer);
    // The cache sets its own interval and stops the timer. It runs only after a view has asked for
    // a picture, as the last check shows.
    EXPECT_EQ(timer.interval(), 100);
    EXPECT_FALSE(timer.isActive());
    ShowAll();
    EXPECT_TRUE(timer.isActive());
    timer.stop();
}

TEST_F(EffectCacheTest, GeometryAndLocalEffectsChangeWorkingAtOnceWithOneUndoPointEach)
{
    // The narrow range of grey levels matters: automatic contrast would have little to change in a
    // picture that already uses the full range.
    const QImage picture = LowContrast(60, 40);
    Load(picture);
    ShowAll();

    m_cache->ApplyEffect(Rotation(0));
    EXPECT_EQ(m_cache->WorkingWidth, 40);
    EXPECT_EQ(m_cache->WorkingHeight, 60);
    EXPECT_EQ(m_cache->UndoStack->Count(), 1);
    // These effects go straight into the working picture, so nothing is left to preview and no
    // later OK is needed.
    EXPECT_EQ(m_cache->CurrentEffect, nullptr);
    EXPECT_TRUE(m_cache->ImageChanged);
    EXPECT_EQ(m_sizeChanges, 2); // loading, rotation
    const QImage rotated = m_cache->Working->Bitmap;
    // The picture goes from 60 x 40 to 40 x 60, and its top left corner ends up at the top right,
    // x = 39.
    EXPECT_EQ(rotated.pixel(39, 0), picture.pixel(0, 0)); // a quarter clockwise

    ShowAll();
    TAbstractImageEffect* contrast = m_library->GetEffect(EffectKeys::AutoContrast);
    m_cache->ApplyEffect(contrast);
    EXPECT_EQ(m_cache->UndoStack->Count(), 2);
    // The flags collect the kinds of all steps so far. The geometry flag from the rotation is
    // still there after the contrast, and saving uses them to choose the stamp.
    EXPECT_EQ(m_cache->EffectFlags, EffectFlagGeometry | EffectFlagContent | EffectFlagLocal);
    EXPECT_FALSE(SamePixels(m_cache->Working->Bitmap, rotated));

    ASSERT_TRUE(m_cache->CanUndo());
    m_cache->Undo();
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, rotated));
    m_cache->Undo();
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, picture));
    EXPECT_EQ(m_cache->WorkingWidth, 60);
    EXPECT_FALSE(m_cache->CanUndo());
    // An undo without a point must not report a change, since the counter would rise even though
    // the picture is the same.
    const int changes = m_sizeChanges;
    m_cache->Undo(); // nothing left
    EXPECT_EQ(m_sizeChanges, changes);
}

TEST_F(EffectCacheTest, UndoLevelsLimitTheUndoPoints)
{
    const QImage picture = test::Photo(60, 40);
    Load(picture);
    m_cache->SetUndoLevels(2);
    EXPECT_EQ(m_cache->UndoLevels, 2);
    EXPECT_EQ(m_cache->SideStack->Limit(), 2);
    // states[0] is the loaded picture and states[i] the one after i rotations. With a limit of 2
    // the points for states[1] and states[2] survive, so the undos give states[2], then states[1],
    // and the third does nothing.
    std::vector<QImage> states{picture};
    for (int i = 0; i < 3; ++i) {
        ShowAll();
        m_cache->ApplyEffect(Rotation(0));
        states.push_back(m_cache->Working->Bitmap);
    }
    EXPECT_EQ(m_cache->UndoStack->Count(), 2);
    for (int i = 0; i < 3; ++i)
        m_cache->Undo();
    // Only two steps come back: the oldest point was freed.
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, states[1]));
    EXPECT_FALSE(m_cache->CanUndo());
}

TEST_F(EffectCacheTest, CancellingASideStepRestoresThePictureExactly)
{
    const QImage picture = test::Photo(60, 40);
    Load(picture);
    ShowAll();
    // Starting a side step puts one point on the main stack, which holds the picture as it is now.
    // All changes until its end go to the side stack.
    m_cache->BeginSideStep();
    EXPECT_TRUE(m_cache->InSideStep);
    EXPECT_EQ(m_cache->UndoStack->Count(), 1);
    EXPECT_FALSE(m_cache->CanUndo()); // the side stack is the current one

    m_cache->ApplyEffect(Rotation(0));
    ShowAll();
    auto* crop = dynamic_cast<TGdiPlusEffectCropSelection*>(m_library->GetEffect(EffectKeys::CropSelection));
    ASSERT_NE(crop, nullptr);
    // The corners below are meant for the rotated picture, 40 x 60, so the reference size is read
    // after the rotation.
    crop->CropReferenceWidth = m_cache->WorkingWidth;
    crop->CropReferenceHeight = m_cache->WorkingHeight;
    crop->Corners = QPolygon({QPoint(5, 5), QPoint(30, 5), QPoint(30, 45), QPoint(5, 45)});
    m_cache->ApplyEffect(crop);
    // Rotation and crop have one point each on the side stack, while the main stack keeps only the
    // point from the beginning.
    EXPECT_EQ(m_cache->SideStack->Count(), 2);
    EXPECT_EQ(m_cache->UndoStack->Count(), 1);
    EXPECT_NE(m_cache->Working->Bitmap.size(), picture.size());

    // Inside the side step, undo goes back one change.
    m_cache->Undo();
    // Width 40 is the rotated picture: just the crop was taken back.
    EXPECT_EQ(m_cache->WorkingWidth, 40);

    // Cancel: end the side step and undo to the point taken when it began.
    m_cache->EndSideStep();
    EXPECT_FALSE(m_cache->InSideStep);
    // The single steps are dropped, so the next undo uses the main stack and jumps over the whole
    // side step in one go.
    EXPECT_EQ(m_cache->SideStack->Count(), 0);
    m_cache->Undo();
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, picture));
    EXPECT_EQ(m_cache->WorkingWidth, 60);
    EXPECT_FALSE(m_cache->CanUndo());
}

TEST_F(EffectCacheTest, AnOKThatIsCancelledLeavesWorkingAsItWas)
{
    const QImage picture = test::Photo(100, 80);
    Load(picture);
    ShowAll();
    // A measured time of 50 makes the effect count as fast, so the previews here need no thread.
    m_blue->Duration = 50;
    m_cache->ApplyEffect(m_blue);
    ShowAll();
    m_cache->ApplyEffect(Rotation(0)); // one earlier undo point
    ShowAll();
    // Taken after the rotation, which makes this the state that both the cancelled OK and the
    // later undo have to return to.
    const QImage before = m_cache->Working->Bitmap;
    m_blue->Options[0].Value = 5;
    m_cache->ApplyEffect(m_blue);
    ShowAll();

    // The user cancels half way: the effect stops with half of the rows done.
    std::vector<int> percents;
    m_cache->OnProgress = [&](TImageProgress& progress) {
        percents.push_back(progress.Percent);
        // The effect looks at this flag while it runs. Rows already changed by then must not reach
        // the working picture.
        progress.Cancel = progress.Percent >= 50;
    };
    const int changes = m_sizeChanges;
    m_cache->ApplyToOriginal(true);
    ASSERT_FALSE(percents.empty());
    EXPECT_LT(percents.back(), 100);
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, before));
    EXPECT_FALSE(m_cache->Working->ShowsEffect(m_blue));
    // The one point belongs to the rotation. A point left by the cancelled OK would give the user
    // an undo step that changes nothing.
    EXPECT_EQ(m_cache->UndoStack->Count(), 1);
    EXPECT_EQ(m_sizeChanges, changes);
    EXPECT_EQ(m_cache->CurrentEffect, nullptr);
    EXPECT_TRUE(m_cache->ImageChanged);
    EXPECT_FALSE(m_blue->OnProgress); // the progress callback is taken away again

    // The same OK without a cancel applies and keeps its undo point.
    m_cache->OnProgress = nullptr;
    // The cancel dropped the current effect, so it has to be chosen again before another OK can
    // apply it.
    m_cache->ApplyEffect(m_blue);
    ShowAll();
    m_cache->ApplyToOriginal(true);
    EXPECT_TRUE(AllBlue(m_cache->Working->Bitmap, 5));
    EXPECT_EQ(m_cache->UndoStack->Count(), 2);
    EXPECT_EQ(m_sizeChanges, changes + 1);
    m_cache->Undo();
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, before));
}

TEST_F(EffectCacheTest, DroppingTheEffectAndUndoStopThePreview)
{
    Load(test::Photo(100, 80));
    ShowAll();
    m_blue->Duration = 50;
    m_cache->ApplyEffect(m_blue);
    EXPECT_TRUE(AllBlue(ShowAll(), m_blue->Options[0].Value));
    const int repaints = m_repaints;
    m_cache->DropCurrentEffect();
    EXPECT_EQ(m_repaints, repaints + 1);
    EXPECT_EQ(m_cache->CurrentEffect, nullptr);
    EXPECT_TRUE(SamePixels(ShowAll(), test::Photo(100, 80)));

    // Undo first stops the running effect threads.
    m_cache->ApplyEffect(Rotation(1));
    ShowAll();
    // A duration of 0 counts as not measured and therefore slow, so the next ApplyEffect starts a
    // thread instead of drawing in the main thread.
    m_blue->Duration = 0;
    TestEffectControl().GateOpen = false;
    m_cache->ApplyEffect(m_blue);
    ASSERT_EQ(m_cache->ApplyThreadCount(), 1);
    m_cache->Undo();
    // The gate is still closed, so the thread itself may not have ended. Undo only has to let go
    // of it, so that no late answer can touch the restored picture.
    EXPECT_EQ(m_cache->ApplyThreadCount(), 0);
    EXPECT_TRUE(SamePixels(m_cache->Working->Bitmap, test::Photo(100, 80)));

    // An unknown key leaves no current effect.
    m_cache->ApplyEffectById(test::kTestBlueKey);
    EXPECT_EQ(m_cache->CurrentEffect, m_blue);
    m_cache->ApplyEffectById("{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(m_cache->CurrentEffect, nullptr);
    m_cache->TerminateAll();
    EXPECT_EQ(m_cache->ApplyThreadCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Saving

class EffectCacheSaveTest : public EffectCacheTest {
protected:
    // A temporary folder of the test's own: the backups it looks for must not be another
    // process's.
    void SetUp() override
    {
        EffectCacheTest::SetUp();
        m_tempFolder = std::make_unique<test::TTempFolderOverride>(m_dir.filePath(QStringLiteral("tmp")));
    }
    void TearDown() override
    {
        // The base comes first, so the cache is gone before the usual temporary folder comes back.
        EffectCacheTest::TearDown();
        m_tempFolder.reset();
    }
    std::unique_ptr<test::TTempFolderOverride> m_tempFolder;

    // A JPEG with EXIF data, stamped with the marker unless it is empty.
    QString StampedJpeg(const QString& name, const QByteArray& marker)
    {
        const QString file = m_dir.filePath(name);
        test::SaveImage(test::Photo(64, 48), file, "JPEG");
        if (!marker.isEmpty()) {
            TGPBitmap bitmap(QImage(file).convertToFormat(QImage::Format_RGB888));
            SetEXIFManipulatorData(&bitmap, marker);
            // The picture is written over the file it was read from, now with the marker. Reading
            // the marker back makes a broken fixture fail here and not in the test that uses it.
            EXPECT_TRUE(TImageUtilsGDIPlus::SaveGPImageByExtension(bitmap, file));
            EXPECT_EQ(GetEXIFManipulatorDataOfFile(file), marker);
        }
        return file;
    }

    void LoadFile(const QString& file)
    {
        // Loads the file as it is. Load would write the picture anew and lose the EXIF data that
        // these tests are about.
        m_file = file;
        m_cache->LoadImage(file);
        ASSERT_TRUE(test::WaitUntil([this] { return m_loaded > 0 || m_errors > 0; }, kThreadWaitMs));
        ASSERT_EQ(m_errors, 0);
    }

    // Files in the private temporary folder whose names start with the stem.
    QStringList TempFiles(const QString& stem) const
    {
        // A backup's name begins with that of its target, so each test uses a stem of its own to
        // find just its own backups.
        return QDir(GetTempFolder()).entryList({stem + QStringLiteral("*")}, QDir::Files);
    }

    static QByteArray Bytes(const QString& file)
    {
        // A file that cannot be opened gives an empty array, so a missing file fails a comparison
        // with known content.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(EffectCacheSaveTest, TheStampMarkerFollowsTheAppliedKindsOfEffect)
{
    // The marker grows stricter in one direction: geometry alone gives "fitted", content or local
    // changes give "edited", and an existing "edited" is kept in its own spelling. The edited
    // result is true only in the rows with a content effect, so red eye alone stamps the file but
    // leaves it false.
    struct TCase {
        const char* name;
        QByteArray sourceMarker;
        uint8_t flags;
        QByteArray expected;
        bool edited;
    };
    const TCase cases[] = {
        {"already edited, rotated", "edited", EffectFlagGeometry, "edited", false},
        {"already edited in other case, cropped", "EDITED", EffectFlagGeometry, "EDITED", false},
        {"unstamped, cropped", "", EffectFlagGeometry, "fitted", false},
        {"fitted, content effect", "fitted", EffectFlagContent, "edited", true},
        {"unstamped, red eye", "", EffectFlagLocal, "edited", false},
        {"unstamped, rotated and contrast", "", EffectFlagGeometry | EffectFlagContent | EffectFlagLocal, "edited",
         true},
        {"fitted, nothing applied", "fitted", 0, "fitted", false},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the wait in LoadFile would end at once from the second case on, with the
        // previous picture still in the cache.
        m_loaded = 0;
        LoadFile(StampedJpeg(QStringLiteral("source%1.jpg").arg(n), c.sourceMarker));
        // Set directly, because only the flags decide the marker. Applying the real effects would
        // also change the size checked below.
        m_cache->EffectFlags = c.flags;
        const QString target = m_dir.filePath(QStringLiteral("target%1.jpg").arg(n++));
        // Starts as the opposite of what is expected, so the check fails if SaveToFile leaves the
        // variable alone.
        bool edited = !c.edited;
        ASSERT_TRUE(m_cache->SaveToFile(target, edited, false));
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(GetEXIFManipulatorDataOfFile(target), c.expected);
        EXPECT_EQ(QImage(target).size(), QSize(64, 48));
    }
}

TEST_F(EffectCacheSaveTest, SavingWritesTheWorkingPictureWithTheSourceItems)
{
    const QString source = StampedJpeg(QStringLiteral("photo.jpg"), "");
    // A tag that no effect writes. It can reach the saved file only by being copied over from the
    // source.
    test::EditExif(source, [](Exiv2::ExifData& exif) { exif["Exif.Image.Make"] = "TestCam"; });
    LoadFile(source);
    ShowAll();
    m_cache->ApplyEffect(Rotation(0));

    bool edited = true;
    const QString target = m_dir.filePath("rotated.jpg");
    ASSERT_TRUE(m_cache->SaveToFile(target, edited, false));
    EXPECT_FALSE(edited);
    EXPECT_EQ(QImage(target).size(), QSize(48, 64));
    EXPECT_EQ(GetEXIFManipulatorDataOfFile(target), QByteArray("fitted"));
    const Exiv2::ExifData exif = test::ReadExif(target);
    const auto make = exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    ASSERT_NE(make, exif.end());
    EXPECT_EQ(make->toString(), "TestCam");

    // An existing file is kept unless overwriting is allowed.
    const QByteArray old = Bytes(target);
    // Another rotation changes the picture from what the file holds, so writing it in spite of the
    // ban would show up as different bytes.
    m_cache->ApplyEffect(Rotation(0));
    EXPECT_FALSE(m_cache->SaveToFile(target, edited, false));
    EXPECT_EQ(Bytes(target), old);
}

TEST_F(EffectCacheSaveTest, SavingOverTheEditedFileRemovesItsBackupAfterwards)
{
    const QString source = StampedJpeg(QStringLiteral("overwrite.jpg"), "");
    LoadFile(source);
    ShowAll();
    m_cache->ApplyEffect(Rotation(1));
    bool edited = false;
    // Source and target are the same file here, so the picture and its EXIF data must be in hand
    // before the file is replaced.
    ASSERT_TRUE(m_cache->SaveToFile(source, edited, true));
    EXPECT_EQ(QImage(source).size(), QSize(48, 64));
    // The backup is needed only until the write has succeeded. Leaving it would fill the temporary
    // folder with each save.
    EXPECT_TRUE(TempFiles(QStringLiteral("overwrite")).isEmpty());
}

TEST_F(EffectCacheSaveTest, AFailedSavePutsTheOriginalBack)
{
    // A file whose type cannot be written: the save fails after the target was removed.
    LoadFile(StampedJpeg(QStringLiteral("failing.jpg"), ""));
    const QString target = m_dir.filePath("keep.xyz");
    test::WriteBytes(target, "the user's original bytes");
    bool edited = false;
    EXPECT_FALSE(m_cache->SaveToFile(target, edited, true));
    // The target was gone when the write failed, so these bytes can only come from the backup. It
    // is deleted once they are back, and no kept name is reported.
    EXPECT_EQ(Bytes(target), QByteArray("the user's original bytes"));
    EXPECT_TRUE(TempFiles(QStringLiteral("keep")).isEmpty());
    EXPECT_TRUE(m_cache->KeptBackupFileName().isEmpty());
    EXPECT_EQ(m_cache->LastError.Step, 2);
}

TEST_F(EffectCacheSaveTest, ATargetThatCannotBeBackedUpIsLeftAlone)
{
    LoadFile(StampedJpeg(QStringLiteral("backup.jpg"), ""));
    // A folder of the target's name cannot be copied: code 250, nothing is touched.
    const QString target = m_dir.filePath("folder.jpg");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.jpg"));
    // The file inside shows that the folder was not emptied or made anew on the way.
    test::WriteBytes(target + "/inside.txt", "x");
    bool edited = false;
    EXPECT_FALSE(m_cache->SaveToFile(target, edited, true));
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(QFileInfo::exists(target + "/inside.txt"));
    EXPECT_EQ(m_cache->LastError.ErrorCode, 250);
    EXPECT_TRUE(TempFiles(QStringLiteral("folder")).isEmpty());
}

TEST_F(EffectCacheSaveTest, ABackupThatCannotBePutBackIsKeptAndReported)
{
    LoadFile(StampedJpeg(QStringLiteral("restore.jpg"), ""));
    const QString target = m_dir.filePath("lost.xyz");
    test::WriteBytes(target, "precious");
    // The failing write leaves something at the target that the backup cannot be copied over.
    m_cache->OnProgress = nullptr;
    bool edited = false;
    // This writer creates a folder at the target's path and then reports failure. The backup
    // cannot be copied over a folder, so putting it back fails as well.
    m_writer = [](TGPBmpEffectCacheEntry&, const QString& file) {
        QDir().mkpath(file);
        return false;
    };
    EXPECT_FALSE(m_cache->SaveToFile(target, edited, true));
    const QString kept = m_cache->KeptBackupFileName();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.startsWith(GetTempFolder()));
    // The backup is now the only copy of the user's file. It must stay, and the message must name
    // its path so that the user can find it.
    EXPECT_EQ(Bytes(kept), QByteArray("precious"));
    EXPECT_EQ(m_cache->LastError.ErrorCode, 251);
    EXPECT_TRUE(m_cache->LastError.Message.contains(kept));
    QFile::remove(kept);
}

} // namespace
} // namespace woc
