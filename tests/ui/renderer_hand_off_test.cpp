// The hand-off of a DVD show's preview to the renderer, against a fake channel and clock: the
// request order, each zero answer's text, the time limit, the replies, and nothing sent before
// the renderer was found.

#include "foundation/errors/woc_error.h"
#include "ui/products/photobook/renderer_hand_off.h"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <string>
#include <vector>

namespace woc {
namespace {

// One request as the channel got it. The defaulted comparison lets a test check the whole sequence
// against a literal list, order and arguments included.
struct TSent {
    int Request;
    int64_t W, L;
    bool operator==(const TSent&) const = default;
};

// Answers 1 to each request except those entered in Zero, which get 0. Only the presence of the
// key counts; the bool stored with it is not read.
class TFakeChannel : public IRendererChannel {
public:
    int64_t Send(int request, int64_t w, int64_t l) override
    {
        // Recorded before the answer is chosen, so a request that fails still stands last in Sent.
        Sent.push_back({request, w, l});
        const auto zero = Zero.find(request);
        return zero != Zero.end() ? 0 : 1;
    }
    std::vector<TSent> Sent;
    std::map<int, bool> Zero;
};

// Runs the act and returns the text of the std::exception it raised. Without one the fallback text
// comes back, so a search for an expected message fails readably.
std::string Text(const std::function<void()>& act)
{
    try {
        act();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

class RendererHandOffTest : public testing::Test {
protected:
    RendererHandOffTest()
    {
        // Time moves only through ServeEvents, so the waiting tests need no real time.
        HandOff.NowMs = [this] { return Now; };
        // Each serving of events lets 250 ms pass; the renderer connects after `ConnectAfter`.
        HandOff.ServeEvents = [this] { Now += 250; };
        // Looked up anew at each call: from 1000 the clock needs four servings of 250 ms to reach
        // 2000, and until then the answer is null.
        HandOff.FindChannel = [this]() -> IRendererChannel* { return Now >= ConnectAfter ? &Channel : nullptr; };
        HandOff.PanelPosition = [] { return QPoint(120, 80); };
        HandOff.PageId = 42;
    }

    TRendererHandOff HandOff;
    TFakeChannel Channel;
    uint64_t Now = 1000;
    uint64_t ConnectAfter = 2000;
};

TEST_F(RendererHandOffTest, ConnectsThenOnReadyPlacesOpensAndPlaysInOrder)
{
    HandOff.WaitForRenderer();
    ASSERT_TRUE(HandOff.Found());
    HandOff.Reply(1525);
    HandOff.Reply(1526);
    EXPECT_EQ(Channel.Sent, (std::vector<TSent>{{1125, 42, 0}})) << "1525 and 1526 change nothing";
    HandOff.Reply(TRendererHandOff::kReplyReady);
    EXPECT_EQ(Channel.Sent,
              (std::vector<TSent>{{1125, 42, 0}, {1227, 120, 80}, {1228, 385, 280}, {1229, 42, 0}, {1224, 0, 0}}));
    HandOff.Stop();
    EXPECT_EQ(Channel.Sent.back(), (TSent{1126, 0, 0}));
}

TEST_F(RendererHandOffTest, EachZeroAnswerRaisesItsText)
{
    const struct {
        int request;
        const char* text;
    } cases[] = {
        {1125, "failed to establish connection to renderer"},
        {1227, "failed to set preview position"},
        {1228, "failed to set preview size"},
        {1229, "failed to open preview xml file"},
        {1224, "failed to play preview"},
    };
    for (const auto& c : cases) {
        // A fresh channel for each case, while HandOff is shared: WaitForRenderer has to ask
        // FindChannel again, or the request would not reach this channel.
        TFakeChannel channel;
        channel.Zero[c.request] = true;
        HandOff.FindChannel = [&channel]() -> IRendererChannel* { return &channel; };
        const std::string text = Text([&] {
            // Request 1125 fails here already; the other four are sent only on the ready reply.
            HandOff.WaitForRenderer();
            HandOff.Reply(TRendererHandOff::kReplyReady);
        });
        EXPECT_NE(text.find(c.text), std::string::npos) << c.request << ": " << text;
        EXPECT_EQ(channel.Sent.back().Request, c.request) << "nothing after the failing request";
    }
}

TEST_F(RendererHandOffTest, NoRendererWithinSevenSecondsTimesOut)
{
    // The renderer would come at 8250, but the wait ends at 8000, after 28 servings.
    ConnectAfter = 1000 + 7250;
    EXPECT_NE(Text([&] { HandOff.WaitForRenderer(); }).find("timed out waiting for renderer"), std::string::npos);
    EXPECT_EQ(Now, 1000u + 7000u);
    EXPECT_FALSE(HandOff.Found());
    // Just within the limit.
    Now = 1000;
    // 7750 is reached after 27 servings, one before the limit. The second wait counts its seven
    // seconds from the reset clock.
    ConnectAfter = 1000 + 6750;
    HandOff.WaitForRenderer();
    EXPECT_TRUE(HandOff.Found());
}

TEST_F(RendererHandOffTest, RepliesOfFailureRaiseTheirTexts)
{
    HandOff.WaitForRenderer();
    EXPECT_NE(Text([&] { HandOff.Reply(1527); }).find("preview could not find style file"), std::string::npos);
    EXPECT_NE(Text([&] { HandOff.Reply(1528); }).find("preview: internal error"), std::string::npos);
}

TEST_F(RendererHandOffTest, BeforeTheRendererWasFoundPlacingAndStoppingSendNothing)
{
    HandOff.PlaceRendererWindow();
    HandOff.Stop();
    HandOff.WaitForRenderer();
    // Forget drops the found renderer, so the two calls after it add nothing to the single 1125.
    HandOff.Forget();
    HandOff.PlaceRendererWindow();
    HandOff.Stop();
    EXPECT_EQ(Channel.Sent, (std::vector<TSent>{{1125, 42, 0}}));
}

} // namespace
} // namespace woc
