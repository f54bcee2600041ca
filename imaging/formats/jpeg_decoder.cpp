#include "imaging/formats/jpeg_decoder.h"

#include "imaging/formats/picture_budget.h"
#include "imaging/formats/picture_memory.h"

#include <QBuffer>
#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include <turbojpeg.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstring>
#include <vector>
#include <memory>
#include <system_error>
#include <thread>

namespace woc {

namespace {

struct TDecompressorDeleter {
    void operator()(void* handle) const
    {
        if (handle)
            tjDestroy(handle);
    }
};
using TDecompressor = std::unique_ptr<void, TDecompressorDeleter>;

bool ReadByte(QIODevice& device, uchar& value)
{
    char c;
    if (!device.getChar(&c))
        return false;
    value = uchar(c);
    return true;
}

bool ReadWord(QIODevice& device, int& value)
{
    uchar high;
    uchar low;
    if (!ReadByte(device, high) || !ReadByte(device, low))
        return false;
    value = (int(high) << 8) | low;
    return true;
}

bool IsFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

QImage DecodeWithQt(const QByteArray& data, int minWidth, int minHeight)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (!full.isValid() || !IsDecodablePictureSize(full.width(), full.height()))
        return {};
    if (minWidth > 0 && minHeight > 0)
        reader.setScaledSize(JpegScaledSize(full.width(), full.height(), minWidth, minHeight));
    QImage image = ReadPictureWithinBudget(reader);
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

// The blocks of all components from the frame header's component list; left at 0 when the list
// is cut short or holds a sampling factor outside 1..4.
void ReadJpegBlocks(QIODevice& device, TJpegInfo& info)
{
    struct TSampling {
        int H;
        int V;
    };
    std::vector<TSampling> sampling;
    int maxH = 1;
    int maxV = 1;
    for (int i = 0; i < info.Components; ++i) {
        uchar id;
        uchar factors;
        uchar table;
        if (!ReadByte(device, id) || !ReadByte(device, factors) || !ReadByte(device, table))
            return;
        const TSampling s{factors >> 4, factors & 0x0F};
        if (s.H < 1 || s.H > 4 || s.V < 1 || s.V > 4)
            return;
        maxH = std::max(maxH, s.H);
        maxV = std::max(maxV, s.V);
        sampling.push_back(s);
    }
    const auto ceilDiv = [](qint64 a, qint64 b) { return (a + b - 1) / b; };
    qint64 blocks = 0;
    for (const TSampling& s : sampling)
        blocks += ceilDiv(ceilDiv(qint64(info.Width) * s.H, maxH), 8) * ceilDiv(ceilDiv(qint64(info.Height) * s.V, maxV), 8);
    info.Blocks = blocks;
}

// The frame header read from the data, for the checks before a decoder allocates: false when the
// header declares more than kMaxDecodePixels or more than the scan data can hold, or when what
// the decoder would hold for a picture at the asked scale (at `bytesPerPixel`) exceeds the
// file's decode budget.
bool FrameFitsData(const QByteArray& data, int minWidth, int minHeight, int bytesPerPixel)
{
    QBuffer header;
    header.setData(data);
    header.open(QIODevice::ReadOnly);
    TJpegInfo info;
    if (!ReadJpegInfo(header, info))
        return true; // no frame header: the decoder itself refuses the stream
    if (!IsDecodablePictureSize(info.Width, info.Height) || !JpegDataCanFill(data, info))
        return false;
    const QSize output = JpegScaledSize(info.Width, info.Height, minWidth, minHeight);
    return FitsDecodeBudget(JpegDecodeBytes(data, output, bytesPerPixel), data.size());
}

} // namespace

qint64 JpegScanDataBytes(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    const auto isRestart = [](uchar m) { return m >= 0xD0 && m <= 0xD7; };
    qint64 total = 0;
    qsizetype i = 2; // behind the start marker
    while (i + 1 < n) {
        if (p[i] != 0xFF || p[i + 1] == 0xFF) {
            ++i; // stray or fill bytes between segments
            continue;
        }
        const uchar marker = p[i + 1];
        i += 2;
        if (marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // markers without a segment
        if (i + 1 >= n)
            break;
        const int length = (int(p[i]) << 8) | p[i + 1];
        if (length < 2)
            break;
        i += length;
        if (marker != 0xDA)
            continue;
        // The scan data runs to the next marker that is neither a stuffed zero nor a restart.
        const qsizetype start = std::min(i, n);
        qsizetype end = start;
        for (;;) {
            const void* ff = end < n ? std::memchr(p + end, 0xFF, size_t(n - end)) : nullptr;
            if (!ff) {
                end = n;
                break;
            }
            end = static_cast<const uchar*>(ff) - p;
            if (end + 1 >= n || (p[end + 1] != 0x00 && !isRestart(p[end + 1])))
                break;
            end += 2;
        }
        total += end - start;
        i = end;
    }
    return total;
}

bool JpegDataCanFill(const QByteArray& data, const TJpegInfo& info)
{
    if (info.Arithmetic || info.Blocks <= 0)
        return true;
    return JpegScanDataBytes(data) * 8 >= info.Blocks;
}

QByteArray ExifJpegThumbnail(QByteArrayView tiff)
{
    const auto* p = reinterpret_cast<const uchar*>(tiff.constData());
    const qint64 n = tiff.size();
    if (n < 8 || p[0] != p[1] || (p[0] != 'I' && p[0] != 'M'))
        return {};
    const bool little = p[0] == 'I';
    // Offsets count from the block's start; a value that does not fit reads as 0.
    const auto u16 = [&](qint64 at) -> quint32 {
        if (at < 0 || at + 2 > n)
            return 0;
        return little ? quint32(p[at]) | quint32(p[at + 1]) << 8 : quint32(p[at]) << 8 | quint32(p[at + 1]);
    };
    const auto u32 = [&](qint64 at) -> quint32 {
        if (at < 0 || at + 4 > n)
            return 0;
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    const qint64 first = u32(4);
    if (first < 8 || first + 2 > n)
        return {};
    const qint64 second = u32(first + 2 + 12 * qint64(u16(first)));
    if (second < 8 || second == first || second + 2 > n)
        return {};
    qint64 offset = 0;
    qint64 length = 0;
    const qint64 entries = u16(second);
    for (qint64 e = 0; e < entries && second + 2 + 12 * (e + 1) <= n; ++e) {
        const qint64 entry = second + 2 + 12 * e;
        const quint32 tag = u16(entry);
        if (tag != 0x0201 && tag != 0x0202)
            continue;
        const quint32 type = u16(entry + 2);
        const qint64 value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
        (tag == 0x0201 ? offset : length) = value;
    }
    if (offset <= 0 || length <= 0 || offset + length > n)
        return {};
    return tiff.sliced(offset, length).toByteArray();
}

bool ReadJpegInfo(QIODevice& device, TJpegInfo& info, QByteArray* exifThumbnail)
{
    info = TJpegInfo{};
    bool exifSeen = exifThumbnail == nullptr;
    if (exifThumbnail)
        exifThumbnail->clear();
    uchar first;
    uchar second;
    if (!ReadByte(device, first) || !ReadByte(device, second) || first != 0xFF || second != 0xD8)
        return false;
    for (;;) {
        uchar byte;
        if (!ReadByte(device, byte))
            return false;
        if (byte != 0xFF)
            continue;   // stray bytes between segments are skipped, as decoders do
        uchar marker;
        do {
            if (!ReadByte(device, marker))
                return false;
        } while (marker == 0xFF);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;   // markers without a segment
        if (marker == 0xD9 || marker == 0xDA)
            return false;   // end of picture or scan data before any frame header
        int length;
        if (!ReadWord(device, length) || length < 2)
            return false;
        if (IsFrameMarker(marker)) {
            uchar precision;
            uchar components;
            if (!ReadByte(device, precision) || !ReadWord(device, info.Height) || !ReadWord(device, info.Width)
                || !ReadByte(device, components))
                return false;
            info.Components = components;
            if (info.Width <= 0 || info.Height <= 0 || components <= 0)
                return false;
            info.Arithmetic = marker >= 0xC9;
            ReadJpegBlocks(device, info);
            return true;
        }
        if (marker == 0xE1 && !exifSeen && length >= 2 + 6 + 8) {
            // A head in memory is looked at where it lies: the segment holds the maker's notes
            // and the thumbnail, tens of kilobytes, for the thumbnail's few.
            QByteArray read;
            QByteArrayView segment;
            if (const auto* buffer = qobject_cast<const QBuffer*>(&device); buffer && buffer->isOpen()) {
                segment = QByteArrayView(buffer->data()).sliced(std::min(buffer->pos(), qint64(buffer->data().size())));
                if (segment.size() < length - 2 || !device.skip(length - 2))
                    return false;
                segment.truncate(length - 2);
            } else {
                read = device.read(length - 2);
                if (read.size() != length - 2)
                    return false;
                segment = read;
            }
            if (segment.startsWith(QByteArrayView("Exif\0\0", 6))) {
                exifSeen = true;
                *exifThumbnail = ExifJpegThumbnail(segment.sliced(6));
            }
            continue;
        }
        if (!device.skip(length - 2))
            return false;
    }
}

bool LooksLikeJpeg(const QByteArray& start)
{
    return start.size() >= 3 && uchar(start[0]) == 0xFF && uchar(start[1]) == 0xD8 && uchar(start[2]) == 0xFF;
}

QSize JpegScaledSize(int width, int height, int minWidth, int minHeight)
{
    if (minWidth <= 0 || minHeight <= 0)
        return {width, height};
    // Scales n/8 from the smallest up; the first that covers the asked size wins.
    for (int n = 1; n < 8; ++n) {
        const int w = (width * n + 7) / 8;
        const int h = (height * n + 7) / 8;
        if (w >= minWidth && h >= minHeight)
            return {w, h};
    }
    return {width, height};
}

QImage DecodeJpeg(const QByteArray& data, int minWidth, int minHeight)
{
    return DecodeJpeg(data, minWidth, minHeight, QImage::Format_RGB32);
}

QImage DecodeJpeg(const QByteArray& data, int minWidth, int minHeight, QImage::Format format)
{
    const bool direct =
        format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_RGB888;
    if (!direct) {
        const QImage rgb = DecodeJpeg(data, minWidth, minHeight, QImage::Format_RGB32);
        return rgb.isNull() ? rgb : rgb.convertToFormat(format);
    }
    const auto viaQt = [&] {
        const QImage rgb = DecodeWithQt(data, minWidth, minHeight);
        return rgb.isNull() || format == QImage::Format_RGB32 ? rgb : rgb.convertToFormat(format);
    };
    if (!LooksLikeJpeg(data))
        return {};
    // The frame header decides before any decoder allocates for it.
    if (!FrameFitsData(data, minWidth, minHeight, format == QImage::Format_RGB888 ? 3 : 4))
        return {};
    TDecompressor handle(tjInitDecompress());
    if (!handle)
        return {};
    auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const auto size = static_cast<unsigned long>(data.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, size, &width, &height, &subsampling, &colourspace) != 0)
        return viaQt();
    if (!IsDecodablePictureSize(width, height))
        return {};
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK)
        return viaQt();

    const QSize scaled = JpegScaledSize(width, height, minWidth, minHeight);
    QImage image = NewPicture(scaled, format);
    if (image.isNull())
        return {};
    // QImage keeps 32-bit pixels as native 0xAARRGGBB words (the decoder fills the alpha byte
    // with 0xFF), 24-bit ones as R, G, B bytes.
    const int pixelFormat = format == QImage::Format_RGB888 ? TJPF_RGB
        : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)                 ? TJPF_BGRA
                                                            : TJPF_ARGB;
    if (tjDecompress2(handle.get(), bytes, size, image.bits(), scaled.width(), int(image.bytesPerLine()),
                      scaled.height(), pixelFormat, 0)
        != 0) {
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING)
            return {};
    }
    return image;
}

namespace {

// The row-by-row decoder of the same library (libjpeg-turbo's classic interface); its fatal
// errors come back through a long jump, so the functions that call it hold no objects with
// destructors.
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

// Warnings are not printed: a damaged stream decodes as far as it goes, as with the decoder
// above.
void JpegOutputMessage(j_common_ptr) {}

struct TRowDecoder {
    jpeg_decompress_struct Info{};
    TJpegError Error{};
    bool Created = false;

    TRowDecoder(const TRowDecoder&) = delete;
    TRowDecoder& operator=(const TRowDecoder&) = delete;
    TRowDecoder() = default;
    ~TRowDecoder()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

// Reads the header and starts a full-size decode into pixels of `space`; false on any failure
// and for pictures that are not decoded into RGB here.
bool StartRowDecode(TRowDecoder& decoder, const QByteArray& data, J_COLOR_SPACE space)
{
    decoder.Info.err = jpeg_std_error(&decoder.Error.Manager);
    decoder.Error.Manager.error_exit = JpegErrorExit;
    decoder.Error.Manager.output_message = JpegOutputMessage;
    if (setjmp(decoder.Error.Jump) != 0)
        return false;
    jpeg_create_decompress(&decoder.Info);
    decoder.Created = true;
    // The coefficients the decoder may keep stay within the file's budget, whatever the checks
    // before made of its header.
    decoder.Info.mem->max_memory_to_use = long(std::min<qint64>(PictureDecodeBudget(data.size()), LONG_MAX));
    jpeg_mem_src(&decoder.Info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decoder.Info, TRUE);
    if (decoder.Info.jpeg_color_space == JCS_CMYK || decoder.Info.jpeg_color_space == JCS_YCCK
        || !IsDecodablePictureSize(int(decoder.Info.image_width), int(decoder.Info.image_height)))
        return false;
    decoder.Info.out_color_space = space;
    jpeg_start_decompress(&decoder.Info);
    return true;
}

void Rgb32RowTo24(const QRgb* in, uchar* out, int width)
{
    for (int x = 0; x < width; ++x, out += 3) {
        const QRgb pixel = in[x];
        out[0] = uchar(qRed(pixel));
        out[1] = uchar(qGreen(pixel));
        out[2] = uchar(qBlue(pixel));
    }
}

// Rows of the 32-bit picture the decoder has finished, for the thread that makes the 24-bit
// rows from them; -1 when the decode failed.
struct TRowProgress {
    std::atomic<int> Done{0};

    void Publish(int rows)
    {
        Done.store(rows, std::memory_order_release);
        Done.notify_one();
    }
};

bool ReadRows(TRowDecoder& decoder, QImage& rgb32, TRowProgress& progress)
{
    if (setjmp(decoder.Error.Jump) != 0)
        return false;
    jpeg_decompress_struct& info = decoder.Info;
    while (info.output_scanline < info.output_height) {
        const int first = int(info.output_scanline);
        JSAMPROW rows[16];
        const int wanted = std::min<int>(16, int(info.output_height) - first);
        for (int i = 0; i < wanted; ++i)
            rows[i] = rgb32.scanLine(first + i);
        const int read = int(jpeg_read_scanlines(&info, rows, JDIMENSION(wanted)));
        if (read <= 0)
            return false;
        progress.Publish(first + read);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Makes the 24-bit rows from the 32-bit ones as the decoder finishes them; false when the decode
// failed.
bool FollowRows(const QImage& rgb32, QImage& rgb24, TRowProgress& progress)
{
    const int width = rgb32.width();
    const int height = rgb32.height();
    int made = 0;
    while (made < height) {
        int done = progress.Done.load(std::memory_order_acquire);
        while (done == made) {
            progress.Done.wait(done, std::memory_order_acquire);
            done = progress.Done.load(std::memory_order_acquire);
        }
        if (done < 0)
            return false;
        for (; made < done; ++made)
            Rgb32RowTo24(reinterpret_cast<const QRgb*>(rgb32.constScanLine(made)), rgb24.scanLine(made), width);
    }
    return true;
}

// Faults in the pages of a buffer without touching its contents (Linux 5.14 and later; a no-op
// elsewhere).
void Prefault(uchar* data, qsizetype size)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + uintptr_t(size)) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace

bool DecodeJpegPair(const QByteArray& data, QImage& rgb24, QImage& rgb32)
{
    rgb24 = QImage();
    rgb32 = QImage();
    if (!LooksLikeJpeg(data))
        return false;
    // The frame header decides before any decoder allocates for it: the two pictures, and the
    // coefficients when the decoder keeps them.
    if (!FrameFitsData(data, 0, 0, 4 + 3))
        return false;
    TRowDecoder decoder;
    // The decoder writes 32-bit words (0xFFRRGGBB in memory order) as the full decode does.
    const J_COLOR_SPACE words = (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    if (!StartRowDecode(decoder, data, words))
        return false;
    const QSize size(int(decoder.Info.output_width), int(decoder.Info.output_height));
    QImage wide(size, QImage::Format_RGB32);
    QImage narrow(size, QImage::Format_RGB888);
    if (wide.isNull() || narrow.isNull())
        return false;
    // Big pictures only: for small ones a thread costs more than the faults it saves.
    const bool helped = wide.sizeInBytes() >= (qsizetype(4) << 20);
    uchar* wideBits = wide.bits();
    const qsizetype wideBytes = wide.sizeInBytes();
    std::thread prefault;
    std::thread follower;
    TRowProgress progress;
    bool followed = true;
    if (helped) {
        try {
            prefault = std::thread([wideBits, wideBytes] { Prefault(wideBits, wideBytes); });
            follower = std::thread([&] { followed = FollowRows(wide, narrow, progress); });
        } catch (const std::system_error&) {
        }
    }
    const bool read = ReadRows(decoder, wide, progress);
    if (!read)
        progress.Publish(-1);
    if (follower.joinable())
        follower.join();
    else if (read)
        followed = FollowRows(wide, narrow, progress);
    if (prefault.joinable())
        prefault.join();
    if (!read || !followed)
        return false;
    rgb24 = std::move(narrow);
    rgb32 = std::move(wide);
    return true;
}

namespace {

// The encoder's output goes to the sink a piece at a time, so that no buffer of the whole file
// (nor a worst-case one) is made.
constexpr size_t kEncodePiece = size_t(256) << 10;

struct TEncodeTarget {
    jpeg_destination_mgr Manager{};
    JOCTET* Buffer = nullptr;
    const TJpegSink* Sink = nullptr;
};

void StartTarget(j_compress_ptr info)
{
    auto* target = reinterpret_cast<TEncodeTarget*>(info->dest);
    target->Manager.next_output_byte = target->Buffer;
    target->Manager.free_in_buffer = kEncodePiece;
}

boolean PassFullPiece(j_compress_ptr info)
{
    auto* target = reinterpret_cast<TEncodeTarget*>(info->dest);
    if (!(*target->Sink)(reinterpret_cast<const char*>(target->Buffer), qsizetype(kEncodePiece)))
        ERREXIT(info, JERR_FILE_WRITE);
    StartTarget(info);
    return TRUE;
}

void PassLastPiece(j_compress_ptr info)
{
    auto* target = reinterpret_cast<TEncodeTarget*>(info->dest);
    const size_t used = kEncodePiece - target->Manager.free_in_buffer;
    if (used > 0 && !(*target->Sink)(reinterpret_cast<const char*>(target->Buffer), qsizetype(used)))
        ERREXIT(info, JERR_FILE_WRITE);
}

struct TRowEncoder {
    jpeg_compress_struct Info{};
    TJpegError Error{};
    bool Created = false;

    TRowEncoder(const TRowEncoder&) = delete;
    TRowEncoder& operator=(const TRowEncoder&) = delete;
    TRowEncoder() = default;
    ~TRowEncoder()
    {
        if (Created)
            jpeg_destroy_compress(&Info);
    }
};

// The encoder's output straight into a byte array, grown as the file grows: a small picture (a
// packed thumbnail) costs a few kilobytes, not a piece buffer of its own.
struct TByteArrayTarget {
    jpeg_destination_mgr Manager{};
    QByteArray* Bytes = nullptr;
};

void StartByteArray(j_compress_ptr info)
{
    auto* target = reinterpret_cast<TByteArrayTarget*>(info->dest);
    target->Manager.next_output_byte = reinterpret_cast<JOCTET*>(target->Bytes->data());
    target->Manager.free_in_buffer = size_t(target->Bytes->size());
}

boolean GrowByteArray(j_compress_ptr info)
{
    auto* target = reinterpret_cast<TByteArrayTarget*>(info->dest);
    const qsizetype full = target->Bytes->size();
    target->Bytes->resize(full * 2);
    target->Manager.next_output_byte = reinterpret_cast<JOCTET*>(target->Bytes->data()) + full;
    target->Manager.free_in_buffer = size_t(full);
    return TRUE;
}

void EndByteArray(j_compress_ptr info)
{
    auto* target = reinterpret_cast<TByteArrayTarget*>(info->dest);
    target->Bytes->resize(target->Bytes->size() - qsizetype(target->Manager.free_in_buffer));
}

// libjpeg-turbo's compress call with the settings of 4:2:0, the accurate DCT and the standard
// tables at `quality` (what tjCompress2 sets for them), plus the JFIF density in dots per inch.
// The destination's callbacks are set by the caller.
bool WriteRows(TRowEncoder& encoder, jpeg_destination_mgr& destination, const QImage& image, int quality)
{
    encoder.Info.err = jpeg_std_error(&encoder.Error.Manager);
    encoder.Error.Manager.error_exit = JpegErrorExit;
    encoder.Error.Manager.output_message = JpegOutputMessage;
    if (setjmp(encoder.Error.Jump) != 0)
        return false;
    jpeg_create_compress(&encoder.Info);
    encoder.Created = true;
    jpeg_compress_struct& info = encoder.Info;
    info.dest = &destination;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    // 32-bit RGB words are B, G, R, X bytes on little-endian machines.
    info.in_color_space = (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    info.input_components = 4;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    jpeg_set_colorspace(&info, JCS_YCbCr);
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    const auto density = [](int dotsPerMeter) { return UINT16(qRound(dotsPerMeter * 0.0254)); };
    info.density_unit = 1; // dots per inch
    info.X_density = density(image.dotsPerMeterX());
    info.Y_density = density(image.dotsPerMeterY());
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[16];
        const int first = int(info.next_scanline);
        const int count = std::min<int>(16, int(info.image_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(image.constScanLine(first + i));
        jpeg_write_scanlines(&info, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

namespace {

bool EncodablePicture(const QImage& image, int quality)
{
    return !image.isNull() && image.format() == QImage::Format_RGB32 && quality >= 1 && quality <= 100
        && image.textKeys().isEmpty() && !image.colorSpace().isValid();
}

} // namespace

bool EncodeJpegTo(const QImage& image, int quality, const TJpegSink& sink)
{
    if (!EncodablePicture(image, quality))
        return false;
    std::unique_ptr<JOCTET[]> buffer(new (std::nothrow) JOCTET[kEncodePiece]);
    if (!buffer)
        return false;
    TEncodeTarget target;
    target.Buffer = buffer.get();
    target.Sink = &sink;
    target.Manager.init_destination = StartTarget;
    target.Manager.empty_output_buffer = PassFullPiece;
    target.Manager.term_destination = PassLastPiece;
    TRowEncoder encoder;
    return WriteRows(encoder, target.Manager, image, quality);
}

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    if (!EncodablePicture(image, quality))
        return {};
    // About what a photo packs to at good quality (pages not written to are never touched); the
    // array doubles when that is not enough.
    QByteArray bytes(std::clamp<qsizetype>(qsizetype(image.width()) * image.height() / 2, 4096, qsizetype(32) << 20),
                     Qt::Uninitialized);
    TByteArrayTarget target;
    target.Bytes = &bytes;
    target.Manager.init_destination = StartByteArray;
    target.Manager.empty_output_buffer = GrowByteArray;
    target.Manager.term_destination = EndByteArray;
    TRowEncoder encoder;
    return WriteRows(encoder, target.Manager, image, quality) ? bytes : QByteArray();
}

} // namespace woc
