// JPEG headers (with the EXIF thumbnail), the scan-data length rule and the reduced-size decoder;
// the full-size decode for small pictures and for pictures above the decode cap, whose data
// cannot fill them or whose decode exceeds the file's budget (which must be refused before
// anything is allocated).
#include "fuzz/fuzz_target.h"

#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/picture_budget.h"

#include <QBuffer>

#include <cstdlib>

namespace {

// Full-size decodes of valid pictures above this stay out of the fuzz run: they are allowed
// and only cost memory.
constexpr qint64 kFuzzFullDecodePixels = 4'000'000;

} // namespace

WOC_FUZZ_TARGET(jpeg_reduced)
{
    woc::fuzz::EnsureFuzzEnvironment();
    QByteArray bytes = woc::fuzz::InputBytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    woc::TJpegInfo info;
    const bool hasHeader = woc::ReadJpegInfo(buffer, info);
    // The header walk that also reads the EXIF thumbnail finds the same header; the thumbnail is
    // a piece of the input. The bytes as an EXIF block of their own reach every directory path.
    {
        QBuffer again(&bytes);
        again.open(QIODevice::ReadOnly);
        woc::TJpegInfo withThumbnail;
        QByteArray thumbnail;
        if (woc::ReadJpegInfo(again, withThumbnail, &thumbnail) != hasHeader
            || (hasHeader && (withThumbnail.Width != info.Width || withThumbnail.Height != info.Height)))
            std::abort();
        if (thumbnail.size() > bytes.size() || woc::ExifJpegThumbnail(bytes).size() > bytes.size())
            std::abort();
        (void)woc::DecodeJpeg(thumbnail);
    }
    const qint64 scanBytes = woc::JpegScanDataBytes(bytes);
    if (scanBytes < 0 || scanBytes > bytes.size())
        std::abort(); // counted bytes the data does not have
    const QImage thumbnail = woc::DecodeJpeg(bytes, 160, 120);
    // What the decoder would hold for the thumbnail (its coefficients of the whole frame
    // among it) above the file's budget: refused before anything is allocated.
    if (hasHeader && !thumbnail.isNull()) {
        const QSize reduced = woc::JpegScaledSize(info.Width, info.Height, 160, 120);
        if (!woc::FitsDecodeBudget(woc::JpegDecodeBytes(bytes, reduced, 4), bytes.size()))
            std::abort();
    }
    if (hasHeader && !woc::JpegDataCanFill(bytes, info)) {
        if (!woc::DecodeJpeg(bytes).isNull())
            std::abort(); // the data rule let a picture through
    } else if (hasHeader) {
        const qint64 pixels = qint64(info.Width) * info.Height;
        if (pixels <= kFuzzFullDecodePixels) {
            (void)woc::DecodeJpeg(bytes);
        } else if (pixels > woc::kMaxDecodePixels) {
            if (!woc::DecodeJpeg(bytes).isNull())
                std::abort(); // the cap let a picture through
        }
    }
    return 0;
}
