// The metadata of a JPEG file's head, read by the folder scan (by hand in the usual layout,
// through exiv2 otherwise).
#include "fuzz/fuzz_target.h"

#include "imaging/files/property_item_io.h"

#include <exception>

WOC_FUZZ_TARGET(photo_head_metadata)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray head = woc::fuzz::InputBytes(data, size);
    static const QList<QByteArray> keys = {"Exif.Image.Make", "Exif.Image.Model", "Exif.Image.Orientation",
                                           "Exif.Photo.DateTimeOriginal"};
    try {
        (void)woc::ReadPhotoMetadataFromHead(head, keys);
    } catch (const std::exception&) {
        // a head exiv2 refuses
    }
    return 0;
}
