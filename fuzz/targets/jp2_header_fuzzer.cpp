// The box structure of JPEG 2000 files up to the image header.
#include "fuzz/fuzz_target.h"

#include "imaging/formats/jp2_header.h"

#include <QBuffer>

#include <exception>

WOC_FUZZ_TARGET(jp2_header)
{
    woc::fuzz::EnsureFuzzEnvironment();
    QByteArray bytes = woc::fuzz::InputBytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        std::vector<std::unique_ptr<woc::TJp2Box>> boxes;
        (void)woc::ReadJp2Boxes(buffer, buffer.size(), nullptr, boxes);
    } catch (const woc::EFormatException&) {
        // malformed boxes
    }
    return 0;
}
