/*
 * Tests the page that shows a running upload, from its text and speed helpers up to the page
 * itself. The helpers are checked with fixed numbers. The page tests put a small receiver object
 * in the main window's place and collect the report codes that reach it. Posted messages arrive
 * only when the event loop runs, so the loop is pumped before the codes are read. The page takes
 * its time from a replaceable clock, so the estimate is tested without waiting.
 */
#include "ui/pages/upload_page.h"

#include "app/cart/cart.h"
#include "controls/base/ec_label.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/progress.h"
#include "order_road_fixture.h"

#include <QCoreApplication>

namespace woc::test {
namespace {

TEST(UploadTexts, TheTimeRemainingSwitchesUnitsAtAMinuteAndAnHour)
{
    // The values sit on both sides of each unit change: 59 and 60, 3599 and 3600. Hours do not
    // roll over into days: 90061 s is 25 * 3600 + 60 + 1.
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "0 sec"},         {59, "59 sec"},          {60, "01:00 min"},
                 {3599, "59:59 min"}, {3600, "01:00:00 hrs"}, {90061, "25:01:01 hrs"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatSecondsRemaining(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(UploadTexts, TheEstimateWaitsFor300MillisecondsThenUsesTheMeanRate)
{
    EXPECT_EQ(UploadTimeRemaining(0, 1000, 0), QStringLiteral("-"));
    // One millisecond short of the limit there is no estimate yet, although half the bytes have
    // arrived.
    EXPECT_EQ(UploadTimeRemaining(299, 1000000, 0.5f), QStringLiteral("-"));
    // Half of 1 MB in 30 s: the other half takes 30 s more.
    EXPECT_EQ(UploadTimeRemaining(30000, 1000000, 0.5f), QStringLiteral("30 sec"));
    EXPECT_EQ(UploadTimeRemaining(60000, 1000000, 0.5f), QStringLiteral("01:00 min"));
    EXPECT_EQ(UploadTimeRemaining(3600000, 1000000, 0.5f), QStringLiteral("01:00:00 hrs"));
    EXPECT_EQ(UploadTimeRemaining(5000, 1000000, 1.0f), QStringLiteral("0 sec"));
}

TEST(UploadTexts, AJpeg2000FileShowsItsThumbnailCompanion)
{
    // The extension matches in either case; jp2 as the base name of a PNG changes nothing.
    EXPECT_EQ(UploadThumbnailName(QStringLiteral("/o/Pic.JP2")), QStringLiteral("/o/Pic_tmb.jpg"));
    EXPECT_EQ(UploadThumbnailName(QStringLiteral("/o/pic.jp2")), QStringLiteral("/o/pic_tmb.jpg"));
    EXPECT_EQ(UploadThumbnailName(QStringLiteral("/o/pic.jpg")), QStringLiteral("/o/pic.jpg"));
    EXPECT_EQ(UploadThumbnailName(QStringLiteral("/o/jp2.png")), QStringLiteral("/o/jp2.png"));
}

TEST(UploadSpeed, TheSpeedCoversTheLastTenTicks)
{
    TUploadSpeed speed;
    // 10,000 bytes; each second another 10 % arrives (1 byte per millisecond).
    EXPECT_NEAR(speed.Tick(1000, 0.1f, 10000), 1.0, 1e-3);
    for (int tick = 2; tick <= 10; ++tick)
        EXPECT_NEAR(speed.Tick(tick * 1000, 0.1f * float(tick), 10000), 10000.0 * 0.1 * tick / (tick * 1000.0), 1e-3);
    // From the 12th tick on, the oldest sample is ten ticks back; the transfer has stalled.
    speed.Tick(11000, 1.0f, 10000);
    // The oldest sample is now tick 1 (1000 ms, 10 %): 9000 bytes in 11000 ms, about 0.82. One
    // tick later it is tick 2: 8000 bytes, about 0.73.
    EXPECT_NEAR(speed.Tick(12000, 1.0f, 10000), 10000.0 * (1.0 - 0.1) / 11000.0, 1e-3);
    EXPECT_NEAR(speed.Tick(13000, 1.0f, 10000), 10000.0 * (1.0 - 0.2) / 11000.0, 1e-3);
    // Progress that went back counts as none.
    TUploadSpeed restarted;
    // Eleven ticks at 50 % fill the window, so the drop to 20 % would give a negative speed
    // without the floor at zero.
    for (int tick = 1; tick <= 11; ++tick)
        restarted.Tick(tick * 1000, 0.5f, 10000);
    EXPECT_EQ(restarted.Tick(12000, 0.2f, 10000), 0.0);
}

// Counts the upload reports that reach the main window's receiver.
class TReportCounter : public QObject {
public:
    QList<intptr_t> Codes;
    bool event(QEvent* event) override
    {
        // Keeps the code from WParam, so a test can check both which reports came and how many.
        if (TWOCMessage* message = AsWOCMessage(event, kUploadProgressMessage)) {
            Codes << message->WParam;
            return true;
        }
        return QObject::event(event);
    }
};

class UploadPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        SetUploadProgressWindow(&reports);
        page = std::make_unique<TUploadFrame>(App);
        QCoreApplication::processEvents();
        reports.Codes.clear();
    }
    void TearDown() override
    {
        // The receiver is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        page.reset();
        SetUploadProgressWindow(nullptr);
        OrderRoadTest::TearDown();
    }
    TReportCounter reports;
    std::unique_ptr<TUploadFrame> page;
};

TEST_F(UploadPageTest, ACancelledOrderLeavesForTheOverviewAndPostsOneEndReport)
{
    for (const bool overview : {true, false}) {
        SCOPED_TRACE(overview);
        Set("supports_order_overview", overview ? "1" : "0");
        Actions.clear();
        reports.Codes.clear();
        Send(page.get(), kOrderCancelledMessage);
        QCoreApplication::processEvents();
        EXPECT_EQ(Actions, QStringList{overview ? "14" : "13"});
        EXPECT_EQ(reports.Codes, QList<intptr_t>{kUploadProgressEnd});
    }
}

TEST_F(UploadPageTest, OnlyNewReportsAreShownAndCancelCallsTheStartReportsCallback)
{
    QObject* cancelledBy = nullptr;
    TUploadProgressData data;
    data.FileNumber = 3;
    data.FilesDone = 12;
    data.TotalProgress = 0.25f;
    data.TotalBytes = 4000;
    data.OnCancel = [&](QObject* sender) { cancelledBy = sender; };
    PostUploadProgress(kUploadProgressStart, data);
    page->UpdateProgress(kUploadProgressStart);
    EXPECT_EQ(page->ImageProgressLabel->WideCaption(), QStringLiteral("3 / 12"));
    EXPECT_TRUE(page->OrderProgressLabel->WideCaption().isEmpty());
    page->CancelUploadButtonClick();
    EXPECT_EQ(cancelledBy, page.get());

    int64_t now = 0;
    page->Clock = [&] { return now; };
    now = 200;
    page->Timer1Timer();
    EXPECT_EQ(page->TimeLabel->WideCaption(), QStringLiteral("-"));
    // A quarter of the bytes took 1000 ms, so the other three quarters need 3000 ms more; 200 ms
    // was still under the 300 ms limit.
    now = 1000;
    page->Timer1Timer();
    EXPECT_EQ(page->TimeLabel->WideCaption(), QStringLiteral("3 sec"));
}

TEST_F(UploadPageTest, EnteringShowsTheAlbumNoteExactlyWhenTheCartGoesToTheOnlineAlbum)
{
    App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
    // Each entry decides afresh: a second upload of the run may go without the album.
    for (const bool album : {true, false, true}) {
        SCOPED_TRACE(album);
        App.Cart->SaveInAlbum = album;
        Send(page.get(), kPageRefreshMessage);
        // isHidden asks for the label's own state; isVisible would also be false whenever a parent
        // is not shown.
        EXPECT_EQ(!page->SaveAllPhotosInOnlineAlbumLabel->isHidden(), album);
    }
    App.Cart.reset();
}

} // namespace
} // namespace woc::test
