// The layout cache with a fake renderer: the placeholder first and the picture after message
// 9261, a synchronous render at another size, one picture per window, the trim under a tiny
// bound (a window that still wants its picture keeps it), a failing layout that cannot block the
// queue, and a cache destroyed with a full queue. Also the fitting rule and the layout items.
#include "editor/photobook/layout_cache.h"

#include "common/hang_guard.h"
#include "imaging/server/bitmap_cache.h"
#include "foundation/files/path_macros.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"
#include "common/test_util.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace woc::test {
namespace {

// Fills the bitmap with one colour; can be told to raise or to take its time.
class TFakeRenderer : public ILayoutRenderer {
public:
    struct TState {
        std::atomic<int> Calls{0};
        std::atomic<bool> Raise{false};
        std::atomic<int> PauseMs{0};
    };
    explicit TFakeRenderer(std::shared_ptr<TState> state) : s(std::move(state)) {}
    QRect RenderArea(QImage& bitmap, TAreaDef*, const TRenderInfo&) override
    {
        ++s->Calls;
        if (s->PauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(s->PauseMs.load()));
        if (s->Raise)
            throw std::runtime_error("the layout cannot be drawn");
        bitmap.fill(QColor(10, 20, 30));
        return bitmap.rect();
    }

private:
    std::shared_ptr<TState> s;
};

// A window that asks for pictures: answers 9260 with Wanted and records 9261.
class TRequester : public QObject, public IPreloadRequester {
public:
    bool IsPreloadWanted(intptr_t, const TPreloadQuery&) override
    {
        ++Queries;
        return Wanted;
    }
    void PreloadReady(intptr_t param, int32_t tag) override { Ready.push_back({param, tag}); }
    bool event(QEvent* e) override { return DispatchPreloadMessage(e, *this) || QObject::event(e); }

    bool Wanted = true;
    int Queries = 0;
    std::vector<std::pair<intptr_t, int32_t>> Ready;
};

QImage Placeholder()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    return image;
}

// Serves the main thread until the condition holds (the hang guard ends a run that never does).
void ServeUntil(const std::function<bool()>& done)
{
    TWatchdog guard(30, "waiting for the layout cache");
    while (!done()) {
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
}

class LayoutCacheTest : public ::testing::Test {
protected:
    LayoutCacheTest() : placeholder(Placeholder()), cache(std::make_unique<TFakeRenderer>(state), &placeholder)
    {
        for (int i = 0; i < 2; ++i) {
            layouts[i] = std::make_unique<TPrintDef>(nullptr);
            layouts[i]->HSize = 200;
            layouts[i]->VSize = 100;
            layouts[i]->LayoutId = 7 + i;
        }
    }

    std::shared_ptr<TFakeRenderer::TState> state = std::make_shared<TFakeRenderer::TState>();
    QImage placeholder;
    std::unique_ptr<TPrintDef> layouts[2];
    TRenderInfo info;
    TLayoutCache cache;
};

TEST(LayoutFitting, LongerSideGetsTheSize)
{
    struct Case {
        int size;
        double w, h;
        QSize fitted;
    } cases[] = {
        {100, 200, 100, {100, 49}}, // the landscape layout of the thumbnails
        {100, 100, 200, {49, 100}},
        {100, 50, 50, {100, 99}},   // square: the width counts as the longer side
        {100, 0, 50, {100, 100}},   // no size: a square
        {60, 300, 100, {60, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FitLayoutSize(c.size, c.w, c.h), c.fitted);
    }
}

TEST_F(LayoutCacheTest, PlaceholderFirstThenThePictureAfterTheReadyMessage)
{
    TRequester window;
    QImage first = cache.GetBitmap(layouts[0].get(), 100, &info, false, &window, 3, 44);
    EXPECT_EQ(first.cacheKey(), cache.GetPlaceholder().cacheKey());
    ServeUntil([&] { return !window.Ready.empty(); });
    EXPECT_EQ(window.Ready, (std::vector<std::pair<intptr_t, int32_t>>{{3, 44}}));

    const QImage ready = cache.GetBitmap(layouts[0].get(), 100, &info, false, &window, 3, 44);
    EXPECT_EQ(ready.size(), QSize(100, 49));
    EXPECT_EQ(ready.pixelColor(50, 20), QColor(10, 20, 30));
    EXPECT_EQ(state->Calls, 1);

    // Another size is drawn at once and replaces the stored picture.
    const QImage smaller = cache.GetBitmap(layouts[0].get(), 60, &info, false, &window, 3, 44);
    EXPECT_EQ(smaller.size(), QSize(60, 29));
    EXPECT_EQ(state->Calls, 2);
    EXPECT_EQ(cache.Get(layouts[0].get(), 60, &window).cacheKey(), smaller.cacheKey());
}

TEST_F(LayoutCacheTest, TwoWindowsGetTwoPicturesOfOneLayout)
{
    TRequester a;
    TRequester b;
    EXPECT_FALSE(cache.Lookup(layouts[0].get(), 100, &info, &a, 1, 1, true));
    EXPECT_FALSE(cache.Lookup(layouts[0].get(), 80, &info, &b, 2, 2, true));
    // A second print area with the same layout id is the same layout.
    auto same = std::make_unique<TPrintDef>(nullptr);
    same->HSize = 200;
    same->VSize = 100;
    same->LayoutId = layouts[0]->LayoutId;
    EXPECT_TRUE(cache.Lookup(same.get(), 100, &info, &a, 1, 1, false));
    ServeUntil([&] { return !a.Ready.empty() && !b.Ready.empty(); });
    EXPECT_EQ(cache.LayoutCount(), 1);
    EXPECT_EQ(cache.Get(layouts[0].get(), 100, &a).size(), QSize(100, 49));
    EXPECT_EQ(cache.Get(layouts[0].get(), 80, &b).size(), QSize(80, 39));
    EXPECT_EQ(state->Calls, 2);
}

TEST_F(LayoutCacheTest, UnderATinyBoundAWantedPictureStaysAndAnUnwantedLayoutGoes)
{
    TRequester keeper;
    TRequester leaver;
    leaver.Wanted = false;
    // A share of the physical memory as the program sets it, so small that the bound is a few
    // bytes to a few kilobytes on any machine: below the size of one picture, above nothing.
    cache.SetMemoryFraction(1e-9f);
    cache.Lookup(layouts[0].get(), 100, &info, &keeper, 1, 1, true);
    cache.Lookup(layouts[1].get(), 100, &info, &leaver, 2, 2, true);
    // The thread cannot draw at the bound: it asks for a trim and then gives the queue up.
    EXPECT_TRUE(cache.WaitUntilRendered(20000));
    EXPECT_GT(keeper.Queries, 0);
    EXPECT_GT(leaver.Queries, 0);
    EXPECT_EQ(cache.LayoutCount(), 1);
    EXPECT_FALSE(cache.Lookup(layouts[1].get(), 100, &info, &leaver, 2, 2, false));
    // The window that still wants its picture gets it drawn when it asks again.
    EXPECT_TRUE(cache.Lookup(layouts[0].get(), 100, &info, &keeper, 1, 1, false));
    EXPECT_EQ(cache.GetBitmap(layouts[0].get(), 100, &info, false, &keeper, 1, 1).size(), QSize(100, 49));
}

TEST_F(LayoutCacheTest, ALayoutThatCannotBeDrawnLeavesTheQueue)
{
    state->Raise = true;
    TRequester window;
    cache.Lookup(layouts[0].get(), 100, &info, &window, 1, 1, true);
    cache.Lookup(layouts[1].get(), 100, &info, &window, 2, 2, true);
    EXPECT_TRUE(cache.WaitUntilRendered(20000));
    EXPECT_EQ(state->Calls, 6); // three tries each
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window.Ready.empty());
    // Asked again, the window gets the placeholder, not a broken picture.
    EXPECT_EQ(cache.GetBitmap(layouts[0].get(), 100, &info, false, &window, 1, 1).cacheKey(),
              cache.GetPlaceholder().cacheKey());
}

TEST(LayoutCache, DestroyedWithAFullQueueEnds)
{
    TWatchdog guard(60, "destroying a busy layout cache");
    auto state = std::make_shared<TFakeRenderer::TState>();
    state->PauseMs = 5;
    std::vector<std::unique_ptr<TPrintDef>> layouts;
    TRequester window;
    {
        const QImage placeholder = Placeholder();
        TLayoutCache cache(std::make_unique<TFakeRenderer>(state), &placeholder);
        for (int i = 0; i < 200; ++i) {
            layouts.push_back(std::make_unique<TPrintDef>(nullptr));
            layouts.back()->HSize = 100;
            layouts.back()->VSize = 100;
            cache.Lookup(layouts.back().get(), 50, nullptr, &window, i, i, true);
        }
        EXPECT_GT(cache.PendingCount(), 0);
    }
    EXPECT_LT(state->Calls, 200);
    QCoreApplication::sendPostedEvents(); // ready messages of a gone cache reach nobody harmfully
}

// The shipped placeholder and the render engine: an empty frame in the middle of the layout
// shows in the empty-frame colour, the margin stays white.
TEST(LayoutCache, EngineDrawsTheLayoutAndTheShippedPlaceholderIsLoaded)
{
    try {
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), DemoDataPath());
    TLayoutCache cache;
    ClearPathMacros();
    EXPECT_EQ(cache.GetPlaceholder().size(), QSize(128, 88));

    TPrintDef layout(nullptr);
    layout.HSize = 200;
    layout.VSize = 100;
    layout.HCenter = 100;
    layout.VCenter = 50;
    TPictureDef* frame = layout.PictureDefs.GetItem(layout.InsertPictureDef(nullptr, -1));
    frame->SetRect(100, 50, 100, 50);
    TRenderInfo info;
    info.EmptyFrameColor = 0x0000FF; // red as 0x00BBGGRR
    const QImage picture = TLayoutThumb(&cache, &layout, &info).GetBitmap(100);
    ASSERT_EQ(picture.size(), QSize(100, 49));
    EXPECT_EQ(picture.pixelColor(50, 24), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::white));
}

TEST_F(LayoutCacheTest, LayoutItemsNameAndMatchTheirLayout)
{
    TLayoutThumb thumb(&cache, layouts[0].get(), &info);
    EXPECT_EQ(thumb.Width, 200);
    EXPECT_EQ(thumb.Height, 100);
    const QString name = thumb.GetName();
    ASSERT_TRUE(name.startsWith(u'$'));
    EXPECT_EQ(thumb.GetNameKey(name), static_cast<uint32_t>(reinterpret_cast<quintptr>(&thumb)));
    EXPECT_EQ(thumb.GetNameKey(QStringLiteral("$1F")), 31u);
    EXPECT_EQ(thumb.GetNameKey(QStringLiteral("12")), 12u);
    EXPECT_EQ(thumb.GetNameKey(QStringLiteral("$zz")), 0u);

    const std::unique_ptr<TAbstractImage> copy = thumb.Clone();
    EXPECT_TRUE(copy->Matches(thumb));
    TLayoutThumb other(&cache, layouts[1].get(), &info);
    EXPECT_FALSE(other.Matches(thumb));

    TRequester window;
    const QImage first = thumb.GetBitmapAsync(100, &window, 5, 6);
    EXPECT_TRUE(thumb.IsPlaceholder(first));
    // Asked without a window it is drawn at once.
    const QImage now = thumb.GetBitmap(100);
    EXPECT_EQ(now.size(), QSize(100, 49));
    EXPECT_FALSE(thumb.IsPlaceholder(now));
}

} // namespace
} // namespace woc::test
