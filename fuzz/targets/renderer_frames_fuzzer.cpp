// The frames the DVD preview's renderer (a local peer) sends: taken off the stream one by one,
// a length over the limit refused before anything is allocated, pictures decoded only at their
// exact stated size.
#include "fuzz/fuzz_target.h"

#include "ui/products/photobook/renderer_frames.h"

#include <cstdlib>

WOC_FUZZ_TARGET(renderer_frames)
{
    QByteArray buffer = woc::fuzz::InputBytes(data, size);
    uint32_t code = 0;
    QByteArray payload;
    bool bad = false;
    while (woc::TakeRendererFrame(buffer, code, payload, bad)) {
        if (payload.size() > qsizetype(woc::kRendererFrameMax))
            std::abort();
        int64_t w = 0, l = 0, result = 0;
        woc::DecodeRendererRequest(payload, w, l);
        woc::DecodeRendererAnswer(payload, result);
        const QImage picture = woc::DecodeRendererPicture(payload);
        if (!picture.isNull() && woc::EncodeRendererPicture(picture) != payload)
            std::abort();
    }
    return 0;
}
