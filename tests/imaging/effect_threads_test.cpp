/*
 * Runs the preview, loader and apply threads to their end, one at a time, and checks what they
 * leave behind. CreateWOCThread hands over each thread suspended, so a test can still set fields,
 * change the library or call Terminate before Resume. RunToEnd then starts the thread and waits
 * for it, and the results are read from the thread object before FreeThread gives it up. The
 * fixture supplies a fresh effect library for each test and resets the control shared by the test
 * effects.
 */
#include "imaging/editor/effect_threads.h"

#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/effect_library.h"

#include "common/test_util.h"
#include "editor_test_support.h"
#include "effect_test_helpers.h"
#include "picture_fixtures.h"
#include "server_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace woc {
namespace {

using test::AllBlue;
using test::TestEffectControl;

// The rectangle is stored as given and not compared with the picture: the apply test passes one
// that starts at (3, 4) for a picture of 20 x 10. The caller owns the entry and moves it into the
// thread.
std::unique_ptr<TBmpEffectCacheEntry> SourceEntry(const QImage& picture, const QRect& rect)
{
    auto entry = std::make_unique<TBmpEffectCacheEntry>();
    entry->SetBitmapCopy(picture, true);
    entry->SourceRect = rect;
    return entry;
}

// Runs a thread made suspended to its end and collects it.
template <class T>
void RunToEnd(T* thread)
{
    bool ended = false;
    // Set before Resume, because a short thread could otherwise end before anyone listens. The
    // handler writes to a local variable, so this function has to stay until the thread has
    // reported its end.
    thread->SetOnTerminate([&ended](TWOCThread*) { ended = true; });
    thread->Resume();
    ASSERT_TRUE(test::WaitUntil([&ended] { return ended; }, 20000));
    thread->WaitFor();
}

class EffectThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests change Fail and GateOpen in this shared control. Without the reset, a closed gate
        // or a forced failure would reach into the next test.
        TestEffectControl().Reset();
        m_library = test::MakeEditorTestLibrary();
    }

    // Declared before the library, so it is destroyed after it and its 60 seconds also span the
    // library's teardown.
    test::TWatchdog m_watchdog{std::chrono::seconds(60)};
    std::unique_ptr<TEffectLibrary> m_library;
};

TEST_F(EffectThreadTest, ThePreviewThreadMakesOneTilePerEffectsPageEffectInGroupOrder)
{
    TAbstractImageEffect* blue = m_library->GetEffect(test::kTestBlueKey);
    blue->Context = ecEffects;
    blue->DisplayName = QStringLiteral("Blue");
    TAbstractImageEffect* negative = m_library->GetEffect(EffectKeys::Negative);
    negative->Context = ecEffects;
    negative->DisplayName = QStringLiteral("Negative");
    m_library->GetEffect(EffectKeys::Gamma)->Context = ecEnhancement;

    auto first = std::make_unique<TEffectGroup>();
    first->Number = 1;
    // Three keys, but one tile: the second key has no effect in the library, and Gamma was put
    // into another context above. Both are passed over without an error.
    first->Keys = {test::kTestBlueKey, "{00000000-0000-0000-0000-00000000FFFF}", EffectKeys::Gamma};
    auto second = std::make_unique<TEffectGroup>();
    second->Number = 2;
    second->Keys = {EffectKeys::Negative};
    m_library->Groups.push_back(std::move(second)); // groups count in list order
    m_library->Groups.push_back(std::move(first));

    // The tile is larger than the source, 40 x 25 against 30 x 20, so the checks below can tell
    // drawing at original size from stretching.
    auto* thread = CreateWOCThread<TGenerateEffectPreviewThread>(
        SourceEntry(test::Filled(30, 20, qRgb(10, 20, 30)), QRect(0, 0, 30, 20)), 40, 25, *m_library);
    // The tiles use the preview values, the library's instances keep theirs.
    blue->Options[0].Value = 12;
    RunToEnd(thread);
    // Taking the previews empties the thread's own list and makes the caller their owner, so they
    // can still be examined after FreeThread.
    std::vector<std::unique_ptr<TEffectPreviewImage>> previews = thread->TakePreviews();
    EXPECT_TRUE(thread->Previews.empty());
    FreeThread(thread, true);

    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0]->Caption, QStringLiteral("Negative"));
    EXPECT_EQ(previews[0]->Name, QByteArray(EffectKeys::Negative));
    EXPECT_EQ(previews[0]->Effect, negative);
    EXPECT_EQ(previews[1]->Caption, QStringLiteral("Blue"));
    EXPECT_EQ(previews[1]->Name, QByteArray(test::kTestBlueKey));
    EXPECT_EQ(previews[1]->Effect, blue);

    const QImage negativeTile = previews[0]->GetHeldBitmap();
    ASSERT_EQ(negativeTile.size(), QSize(40, 25));
    // Each channel is inverted: 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225.
    EXPECT_EQ(negativeTile.pixel(0, 0), qRgb(245, 235, 225));
    EXPECT_EQ(negativeTile.pixel(35, 22), qRgb(255, 255, 255)); // beyond the source: white
    const QImage blueTile = previews[1]->GetHeldBitmap();
    // The last source pixel sits at the same place in the tile, so the source is neither moved nor
    // scaled. Its blue is 77 and not 12, which shows that the library's current option value was
    // not used.
    EXPECT_EQ(blueTile.pixel(29, 19), qRgb(10, 20, 77));
    EXPECT_EQ(previews[1]->Width, 40);
    EXPECT_EQ(blue->Options[0].Value, 12);
}

TEST_F(EffectThreadTest, AThreadToldToStopBeforeItRunsMakesNoTiles)
{
    m_library->GetEffect(test::kTestBlueKey)->Context = ecEffects;
    auto group = std::make_unique<TEffectGroup>();
    group->Keys = {test::kTestBlueKey};
    m_library->Groups.push_back(std::move(group));
    auto* thread = CreateWOCThread<TGenerateEffectPreviewThread>(
        SourceEntry(test::Photo(20, 20), QRect(0, 0, 20, 20)), 20, 20, *m_library);
    // Terminate comes while the thread is still suspended. It has to be resumed all the same, so
    // that it can end and be collected, but the one effect in the group must not give a tile.
    thread->Terminate();
    RunToEnd(thread);
    EXPECT_TRUE(thread->Previews.empty());
    FreeThread(thread, true);
}

TEST_F(EffectThreadTest, TheLoaderReportsWhetherThePictureCouldBeRead)
{
    QTemporaryDir dir;
    const QString file = test::SaveImage(test::Photo(30, 20), dir.filePath("a.png"), "PNG");
    auto* loader = CreateWOCThread<TLoadOriginalImageThread>(file);
    RunToEnd(loader);
    EXPECT_TRUE(loader->Succeeded);
    EXPECT_TRUE(loader->ErrorText.isEmpty());
    ASSERT_TRUE(loader->BmpPicture->IsValid());
    // PNG is lossless, so the pixels can be compared exactly; a JPEG would not allow that.
    EXPECT_TRUE(test::SamePixels(loader->BmpPicture->Bitmap, test::Photo(30, 20)));
    EXPECT_TRUE(loader->BmpPicture->Whole);
    EXPECT_TRUE(loader->GPPicture->IsValid());
    FreeThread(loader, true);

    // A missing file is reported through Succeeded and not by an exception. BmpPicture exists even
    // then and is merely not valid.
    auto* missing = CreateWOCThread<TLoadOriginalImageThread>(dir.filePath("none.png"));
    RunToEnd(missing);
    EXPECT_FALSE(missing->Succeeded);
    EXPECT_FALSE(missing->BmpPicture->IsValid());
    FreeThread(missing, true);
}

TEST_F(EffectThreadTest, TheApplyThreadWorksOnItsOwnCopyForEachKindOfEffect)
{
    const QImage picture = test::Filled(20, 10, qRgb(10, 20, 30));
    struct TCase {
        const char* name;
        const char* key;
        TCacheEntryClass resultClass;
        QRgb expected;
    };
    // An expected colour of 0 means that the pixel is not checked. It cannot be mistaken for a
    // real colour, since qRgb sets the alpha to 255.
    const TCase cases[] = {
        {"GDI+ effect, bitmap result", EffectKeys::Negative, TCacheEntryClass::Bitmap, qRgb(245, 235, 225)},
        {"GDI+ effect, GDI+ result", EffectKeys::Negative, TCacheEntryClass::GdiPlus, qRgb(245, 235, 225)},
        {"bitmap effect", test::kTestBlueKey, TCacheEntryClass::Bitmap, qRgb(10, 20, 100)},
        {"own RGB library effect", EffectKeys::Brightness, TCacheEntryClass::Bitmap, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAbstractImageEffect* effect = m_library->GetEffect(c.key);
        // The thread gets a clone, yet ShowsEffect is asked about the library's own instance
        // below: a result has to be recognised by what the effect is, not by its address.
        auto* thread = CreateWOCThread<TApplyEffectThread>(
            effect->Clone(), SourceEntry(picture, QRect(3, 4, 20, 10)), m_library.get());
        // Has to be chosen before RunToEnd resumes the thread, as it decides which kind of entry
        // the result becomes.
        thread->ResultClass = c.resultClass;
        RunToEnd(thread);
        ASSERT_NE(thread->Result, nullptr);
        EXPECT_EQ(thread->Result->SourceRect, QRect(3, 4, 20, 10));
        EXPECT_TRUE(thread->Result->ShowsEffect(effect));
        EXPECT_TRUE(thread->Result->IsValid());
        QImage result;
        if (c.resultClass == TCacheEntryClass::Bitmap) {
            auto* entry = dynamic_cast<TBmpEffectCacheEntry*>(thread->Result.get());
            ASSERT_NE(entry, nullptr);
            result = entry->Bitmap;
        } else {
            auto* entry = dynamic_cast<TGPBmpEffectCacheEntry*>(thread->Result.get());
            ASSERT_NE(entry, nullptr);
            result = entry->Image.Image;
        }
        EXPECT_EQ(result.size(), picture.size());
        if (c.expected != 0) {
            // The mask removes the alpha byte, so only red, green and blue count for both kinds of
            // result.
            EXPECT_EQ(result.pixel(5, 5) & 0x00FFFFFFu, c.expected & 0x00FFFFFFu);
        }
        FreeThread(thread, true);
    }
}

TEST_F(EffectThreadTest, AnEffectThatIsNotAppliedGivesNoResult)
{
    TestEffectControl().Fail = true;
    auto* thread = CreateWOCThread<TApplyEffectThread>(m_library->GetEffect(test::kTestBlueKey)->Clone(),
                                                       SourceEntry(test::Photo(20, 10), QRect(0, 0, 20, 10)),
                                                       m_library.get());
    // The thread still ends normally when its effect fails; the null Result is the only sign
    // looked at here.
    RunToEnd(thread);
    EXPECT_EQ(thread->Result, nullptr);
    FreeThread(thread, true);
}

TEST_F(EffectThreadTest, ATerminatedThreadStopsTheEffectAndGivesNoResult)
{
    TestEffectControl().GateOpen = false;
    auto* thread = CreateWOCThread<TApplyEffectThread>(m_library->GetEffect(test::kTestBlueKey)->Clone(),
                                                       SourceEntry(test::Photo(20, 10), QRect(0, 0, 20, 10)),
                                                       m_library.get());
    thread->Resume();
    // Waiting for the first worker run makes sure that Terminate meets an effect already at work
    // and not a thread that has yet to begin. RunToEnd would not do here, because it waits for the
    // end before the test could call Terminate.
    ASSERT_TRUE(test::WaitUntil([] { return TestEffectControl().WorkerRuns.load() == 1; }, 20000));
    thread->Terminate(); // the effect hears it through its progress callback
    thread->WaitFor();
    EXPECT_EQ(thread->Result, nullptr);
    FreeThread(thread, true);
}

TEST_F(EffectThreadTest, ACombinedEffectRunsOnCopiesOfItsChain)
{
    auto* multiple = dynamic_cast<TBitmapEffectApplyMultiple*>(m_library->GetEffect(EffectKeys::ApplyMultiple));
    ASSERT_NE(multiple, nullptr);
    TAbstractImageEffect* blue = m_library->GetEffect(test::kTestBlueKey);
    // Set before Clone, so that the copied chain carries the 44 which the result is checked for.
    blue->Options[0].Value = 44;
    multiple->SetEffects({blue});
    auto* thread = CreateWOCThread<TApplyEffectThread>(multiple->Clone(),
                                                       SourceEntry(test::Photo(20, 10), QRect(0, 0, 20, 10)),
                                                       m_library.get());
    auto* chained = dynamic_cast<TBitmapEffectApplyMultiple*>(thread->Effect.get());
    ASSERT_NE(chained, nullptr);
    ASSERT_EQ(chained->Effects.size(), 1u);
    // Cloning the combined effect must clone its members too. If the pointer were shared, the
    // thread would work with an effect that the library's user can change meanwhile.
    EXPECT_NE(chained->Effects[0], blue);
    RunToEnd(thread);
    auto* entry = dynamic_cast<TBmpEffectCacheEntry*>(thread->Result.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(AllBlue(entry->Bitmap, 44));
    FreeThread(thread, true);
}

} // namespace
} // namespace woc
