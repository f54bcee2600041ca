// PNG skin pictures: the header and transparency scan, then the blended draw on a canvas.
#include "fuzz/fuzz_target.h"

#include "foundation/resources/ec_picture.h"

#include <QRect>

#include <exception>

WOC_FUZZ_TARGET(png_header)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray bytes = woc::fuzz::InputBytes(data, size);
    woc::TECPicture picture;
    picture.LoadFromData(bytes);
    const woc::TPNGObjectEx* png = picture.PNG();
    if (!png || png->IsEmpty())
        return 0;
    try {
        woc::TMemCanvas canvas(16, 16);
        png->DrawBlendedOnCanvas(canvas, QRect(-3, 2, 20, 9), 1, -2);
    } catch (const std::exception&) {
        // single-colour transparency and alpha without RGB are refused by the draw
    }
    return 0;
}
