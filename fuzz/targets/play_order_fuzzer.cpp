// The DVD preview renderer's play-order and style files (written from a saved show and shipped
// in the data folder): any text gives a bounded list of slides and times within their range.
#include "fuzz/fuzz_target.h"

#include "programs/sildravorender/play_order.h"

#include <cstdlib>

WOC_FUZZ_TARGET(play_order)
{
    const QByteArray bytes = woc::fuzz::InputBytes(data, size);
    woc::render::TPlayOrder order;
    if (woc::render::ReadPlayOrder(bytes, order) && order.Slides.size() > 5000)
        std::abort();
    woc::render::TRenderStyle style;
    woc::render::ReadRenderStyle(bytes, style);
    if (style.BlendTime < 0 || style.BlendTime > 60 || style.ImageTime < 0 || style.ImageTime > 60)
        std::abort();
    return 0;
}
