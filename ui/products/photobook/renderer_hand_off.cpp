/*
 * Drives the renderer through a channel: wait for it, connect, then on its ready reply place the
 * picture, open and play. WaitForRenderer sets Channel, which the later steps use, and Request
 * turns a zero answer into an exception, so a failed step ends the sequence.
 */
#include "ui/products/photobook/renderer_hand_off.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"

namespace woc {

namespace {

[[noreturn]] void Raise(const QByteArray& text)
{
    throw EWOCException::CreateCode(kErrorNone, {}, text);
}

} // namespace

void TRendererHandOff::WaitForRenderer()
{
    Channel = nullptr;
    const uint64_t start = NowMs ? NowMs() : 0;
    uint64_t elapsed = 0;
    while (true) {
        // Looked up before the time is checked, so there is at least one try; without a clock
        // there is exactly one.
        Channel = FindChannel ? FindChannel() : nullptr;
        if (Channel != nullptr)
            break;
        elapsed = (NowMs ? NowMs() : start) - start;
        if (elapsed >= kSearchLimitMs || !NowMs)
            Raise("timed out waiting for renderer");
        // The connection may be accepted by an event handler, which gets its turn here.
        if (ServeEvents)
            ServeEvents();
    }
    elapsed = (NowMs ? NowMs() : start) - start;
    LogMessage("got renderer in " + QByteArray::number(qulonglong(elapsed)) + " ticks.");
    // Channel stays set when this raises, so Stop can still reach the renderer.
    Request(kConnect, PageId, 0, "failed to establish connection to renderer");
}

void TRendererHandOff::Reply(int code)
{
    switch (code) {
    case kReplyStyleMissing:
        // Raise does not return, so the cases do not run into each other.
        Raise("preview could not find style file");
    case kReplyInternalError:
        Raise("preview: internal error");
    case kReplyReady:
        LogMessage("got pingback from renderer");
        PlaceRendererWindow();
        Request(kOpen, PageId, 0, "failed to open preview xml file");
        Request(kPlay, 0, 0, "failed to play preview");
        break;
    default:
        break;
    }
}

void TRendererHandOff::PlaceRendererWindow()
{
    if (Channel == nullptr)
        return;
    const QPoint at = PanelPosition ? PanelPosition() : QPoint();
    Request(kSetPosition, at.x(), at.y(), "failed to set preview position");
    Request(kSetSize, kPreviewWidth, kPreviewHeight, "failed to set preview size");
}

void TRendererHandOff::Stop()
{
    if (Channel != nullptr)
        Channel->Send(kStop, 0, 0);
}

void TRendererHandOff::Request(int request, int64_t wParam, int64_t lParam, const char* failure)
{
    if (Channel == nullptr || Channel->Send(request, wParam, lParam) == 0)
        Raise(failure);
}

} // namespace woc
