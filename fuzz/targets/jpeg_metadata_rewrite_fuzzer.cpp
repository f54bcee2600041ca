// A photo file's JPEG data going to the lab as it is: its metadata taken out, then the EXIF
// items written again (an order picture the frame shows whole).
#include "fuzz/fuzz_target.h"

#include "imaging/files/property_item_io.h"

#include <exception>

WOC_FUZZ_TARGET(jpeg_metadata_rewrite)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray jpeg = woc::fuzz::InputBytes(data, size);
    try {
        const QByteArray bare = woc::JpegWithoutMetadata(jpeg);
        (void)woc::EmbedPropertyItemsInJpeg(bare, woc::ReadPropertyItemsFromData(jpeg));
    } catch (const std::exception&) {
        // data exiv2 refuses
    }
    return 0;
}
