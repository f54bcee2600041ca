#pragma once
// The hand-off of a DVD show's preview to the slide-show renderer: waiting for its connection,
// the request sequence once it is ready, placing its picture over the preview panel and stopping
// it. The channel to the renderer (the page's local socket, only the started child accepted) and
// the clock are given, so the sequence runs against fakes in tests.
// Main thread.

#include <QPoint>

#include <cstdint>
#include <functional>

namespace woc {

// Requests to the renderer; each waits for its answer, and an unanswered one counts as zero.
class IRendererChannel {
public:
    virtual ~IRendererChannel() = default;
    virtual int64_t Send(int request, int64_t wParam, int64_t lParam) = 0;
};

class TRendererHandOff {
public:
    // Requests.
    static constexpr int kConnect = 1125;
    static constexpr int kStop = 1126;
    static constexpr int kPlay = 1224;
    static constexpr int kSetPosition = 1227;
    static constexpr int kSetSize = 1228;
    static constexpr int kOpen = 1229;
    // Replies of the renderer.
    static constexpr int kReplyStyleMissing = 1527;
    static constexpr int kReplyInternalError = 1528;
    static constexpr int kReplyReady = 1529;

    static constexpr int kPreviewWidth = 385;
    static constexpr int kPreviewHeight = 280;
    static constexpr uint64_t kSearchLimitMs = 7000;

    // Waits (serving pending events between tries) until FindChannel gives the renderer's
    // connection or the limit passed ("timed out waiting for renderer"), logs the time taken and
    // connects ("failed to establish connection to renderer" on a zero answer).
    void WaitForRenderer();
    // A reply of the renderer: 1527 and 1528 raise; 1529 places the picture, opens the play
    // order and plays it; others change nothing.
    void Reply(int code);
    // Position and size of the picture over the panel; nothing before the renderer was found.
    void PlaceRendererWindow();
    // Stops the renderer when one was found; its answer is not examined.
    void Stop();
    // Forgets the renderer (its process ended).
    void Forget() { Channel = nullptr; }
    bool Found() const { return Channel != nullptr; }

    std::function<IRendererChannel*()> FindChannel;
    std::function<uint64_t()> NowMs;
    std::function<void()> ServeEvents;
    // The preview panel's top-left corner on the screen.
    std::function<QPoint()> PanelPosition;
    // The id the renderer's replies are addressed to.
    int64_t PageId = 1;
    IRendererChannel* Channel = nullptr; // not owned

private:
    void Request(int request, int64_t wParam, int64_t lParam, const char* failure);
};

} // namespace woc
