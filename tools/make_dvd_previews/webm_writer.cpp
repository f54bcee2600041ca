/*
 * Turns a list of pictures into the bytes of a WebM file held in memory. EncodeWebM checks the
 * clip's length, converts each picture to planar YUV, feeds it to the VP8 encoder and collects the
 * packets, then flushes the encoder. Only after that does it build the container, from the inside
 * out, because an element's size is written before its content and so the content must be finished
 * first. The small helpers produce one element each and return it as bytes to be joined. Frame
 * numbers serve as time stamps until the blocks are written, where they become milliseconds.
 */
#include "webm_writer.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <QtEndian>

#include <cstring>

namespace woc::previews {

namespace {

// Matroska element ids (with their length marker bits).
constexpr uint32_t kEbml = 0x1A45DFA3;
constexpr uint32_t kEbmlVersion = 0x4286;
constexpr uint32_t kEbmlReadVersion = 0x42F7;
constexpr uint32_t kEbmlMaxIdLength = 0x42F2;
constexpr uint32_t kEbmlMaxSizeLength = 0x42F3;
constexpr uint32_t kDocType = 0x4282;
constexpr uint32_t kDocTypeVersion = 0x4287;
constexpr uint32_t kDocTypeReadVersion = 0x4285;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimecodeScale = 0x2AD7B1;
constexpr uint32_t kDuration = 0x4489;
constexpr uint32_t kMuxingApp = 0x4D80;
constexpr uint32_t kWritingApp = 0x5741;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kTrackUid = 0x73C5;
constexpr uint32_t kTrackType = 0x83;
constexpr uint32_t kFlagLacing = 0x9C;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kDefaultDuration = 0x23E383;
constexpr uint32_t kVideo = 0xE0;
constexpr uint32_t kPixelWidth = 0xB0;
constexpr uint32_t kPixelHeight = 0xBA;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kTimecode = 0xE7;
constexpr uint32_t kSimpleBlock = 0xA3;

// Block times are signed 16-bit milliseconds counted from their cluster's start, so one cluster
// reaches 32767 ms at most. This limit keeps a clip within the single cluster written below.
constexpr int kMaxClipMs = 30000;

// Writes the id high byte first without its leading zero bytes, so 0x4286 becomes 42 86 and 0xAE a
// single byte. The length marker is already part of the constant.
QByteArray IdBytes(uint32_t id)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0)
            bytes.append(char((id >> shift) & 0xFF));
    return bytes;
}

// The size as an EBML variable-length integer of the fewest bytes (all ones is reserved).
QByteArray SizeBytes(uint64_t size)
{
    int length = 1;
    // Seven bits per byte are free for the value. 126 fits in one byte (FE); 127 would be all ones
    // there, so it takes two (40 7F). The loop stops at eight bytes, the longest form.
    while (length < 8 && size >= (uint64_t(1) << (7 * length)) - 1)
        ++length;
    QByteArray bytes(length, '\0');
    for (int i = length - 1; i >= 0; --i) {
        bytes[i] = char(size & 0xFF);
        size >>= 8;
    }
    // The marker bit's position tells a reader the length: 0x80 for one byte, 0x40 for two, down
    // to 0x01 for eight.
    bytes[0] = char(uchar(bytes[0]) | uchar(0x80 >> (length - 1)));
    return bytes;
}

QByteArray Element(uint32_t id, const QByteArray& payload)
{
    return IdBytes(id) + SizeBytes(uint64_t(payload.size())) + payload;
}

// Stores the value big-endian in as few bytes as it needs: 1000000 becomes 0F 42 40. The do loop
// runs at least once, so zero still gets one byte.
QByteArray UInt(uint32_t id, uint64_t value)
{
    QByteArray bytes;
    do {
        bytes.prepend(char(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    return Element(id, bytes);
}

QByteArray Float(uint32_t id, double value)
{
    // memcpy takes the bit pattern of the double without breaking aliasing rules; EBML wants it
    // big-endian.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToBigEndian(bits, bytes.data());
    return Element(id, bytes);
}

// BT.601 studio range, chroma averaged over 2 x 2 pixels.
void ToI420(const QImage& picture, vpx_image_t& image)
{
    // Gives 32-bit pixels whatever the input format, which the QRgb cast below relies on. The
    // picture must be at least as large as the image, as rows and columns are read up to its size.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int w = int(image.d_w), h = int(image.d_h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Rows are found through the stride, which may be larger than the width because of
        // alignment. The luma weights map black to 16 and white to 16 + (56228 >> 8) = 235.
        uint8_t* out = image.planes[VPX_PLANE_Y] + y * image.stride[VPX_PLANE_Y];
        for (int x = 0; x < w; ++x)
            out[x] = uint8_t(16 + ((66 * qRed(line[x]) + 129 * qGreen(line[x]) + 25 * qBlue(line[x]) + 128) >> 8));
    }
    for (int y = 0; y < (h + 1) / 2; ++y) {
        uint8_t* u = image.planes[VPX_PLANE_U] + y * image.stride[VPX_PLANE_U];
        uint8_t* v = image.planes[VPX_PLANE_V] + y * image.stride[VPX_PLANE_V];
        for (int x = 0; x < (w + 1) / 2; ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int px = 2 * x + dx, py = 2 * y + dy;
                    // With an odd width or height the last block has fewer than four pixels; n
                    // counts those present. It is at least 1, because the block's top left pixel
                    // lies inside the picture.
                    if (px >= w || py >= h)
                        continue;
                    const QRgb c = rgb.pixel(px, py);
                    r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
                }
            r /= n, g /= n, b /= n;
            u[x] = uint8_t(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
            v[x] = uint8_t(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
        }
    }
}

// One compressed picture. Pts counts frames, not milliseconds, as the encoder's time base is one
// frame.
struct TEncodedFrame {
    QByteArray Data;
    int64_t Pts = 0;
    bool Key = false;
};

void TakePackets(vpx_codec_ctx_t& codec, std::vector<TEncodedFrame>& out)
{
    // The iterator must start as null for each round of fetching; the encoder hands out packets
    // until it returns null. Packets of other kinds, such as statistics, are skipped.
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iter)) {
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
            continue;
        // Copies the data, since the packet's buffer belongs to the encoder and may be reused by
        // the next encode call.
        out.push_back({QByteArray(static_cast<const char*>(packet->data.frame.buf), int(packet->data.frame.sz)),
                       packet->data.frame.pts, (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0});
    }
}

} // namespace

QByteArray EncodeWebM(const std::vector<QImage>& frames, const TClipSettings& settings)
{
    const int fps = settings.FramesPerSecond;
    if (frames.empty() || fps <= 0 || int64_t(frames.size()) * 1000 / fps > kMaxClipMs)
        return {};
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        return {};
    config.g_w = unsigned(settings.Width);
    config.g_h = unsigned(settings.Height);
    config.g_timebase = {1, fps};
    config.g_threads = 1; // one thread: the same bytes on every run
    // No look-ahead, so the encoder doesn't hold pictures back to plan over later ones.
    config.g_lag_in_frames = 0;
    config.g_error_resilient = 0;
    config.rc_end_usage = VPX_VBR;
    config.rc_target_bitrate = unsigned(settings.Bitrate);
    config.kf_mode = VPX_KF_AUTO;
    // Puts at most ten seconds between key frames, 120 frames at 12 a second.
    config.kf_max_dist = unsigned(fps * 10);
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        return {};
    vpx_image_t image;
    if (vpx_img_alloc(&image, VPX_IMG_FMT_I420, config.g_w, config.g_h, 16) == nullptr) {
        // The codec is open by now, so a failure from here on has to destroy it before returning.
        vpx_codec_destroy(&codec);
        return {};
    }
    std::vector<TEncodedFrame> encoded;
    bool ok = true;
    for (size_t i = 0; i < frames.size() && ok; ++i) {
        const QImage& frame = frames[i];
        ToI420(frame.size() == QSize(settings.Width, settings.Height)
                   ? frame
                   : frame.scaled(settings.Width, settings.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
               image);
        ok = vpx_codec_encode(&codec, &image, vpx_codec_pts_t(i), 1, 0, VPX_DL_GOOD_QUALITY) == VPX_CODEC_OK;
        TakePackets(codec, encoded);
    }
    // Flush what the encoder still holds.
    while (ok) {
        // A null picture asks for what is left. A round that adds no packet means the encoder is
        // empty and ends the loop.
        const size_t before = encoded.size();
        ok = vpx_codec_encode(&codec, nullptr, -1, 1, 0, VPX_DL_GOOD_QUALITY) == VPX_CODEC_OK;
        TakePackets(codec, encoded);
        if (encoded.size() == before)
            break;
    }
    vpx_img_free(&image);
    vpx_codec_destroy(&codec);
    if (!ok || encoded.empty())
        return {};

    // Whole milliseconds, rounded down: frame 5 at 12 a second starts at 416. Multiplying before
    // dividing keeps rounding errors from adding up over the clip.
    const auto ms = [fps](int64_t pts) { return pts * 1000 / fps; };
    QByteArray header;
    header += UInt(kEbmlVersion, 1);
    header += UInt(kEbmlReadVersion, 1);
    header += UInt(kEbmlMaxIdLength, 4);
    header += UInt(kEbmlMaxSizeLength, 8);
    header += Element(kDocType, "webm");
    header += UInt(kDocTypeVersion, 2);
    header += UInt(kDocTypeReadVersion, 2);

    QByteArray info;
    info += UInt(kTimecodeScale, 1000000); // timecodes in milliseconds
    info += Float(kDuration, double(int64_t(frames.size()) * 1000) / fps);
    info += Element(kMuxingApp, "make_dvd_previews");
    info += Element(kWritingApp, "make_dvd_previews");

    QByteArray video;
    video += UInt(kPixelWidth, uint64_t(settings.Width));
    video += UInt(kPixelHeight, uint64_t(settings.Height));
    QByteArray track;
    track += UInt(kTrackNumber, 1);
    track += UInt(kTrackUid, 1);
    track += UInt(kTrackType, 1); // video
    track += UInt(kFlagLacing, 0);
    track += Element(kCodecId, "V_VP8");
    // In nanoseconds, so 83333333 at 12 frames a second.
    track += UInt(kDefaultDuration, uint64_t(1000000000 / fps));
    track += Element(kVideo, video);

    QByteArray cluster = UInt(kTimecode, 0);
    for (const TEncodedFrame& frame : encoded) {
        QByteArray block;
        block.append(char(0x81)); // track 1
        // Fits 16 bits because of the length check at the top, and is relative to the cluster's
        // time, which is 0. The two bytes follow high byte first.
        const auto time = int16_t(ms(frame.Pts));
        block.append(char((uint16_t(time) >> 8) & 0xFF));
        block.append(char(uint16_t(time) & 0xFF));
        // The top flag bit marks a key frame, from which a player can start decoding.
        block.append(char(frame.Key ? 0x80 : 0x00));
        block += frame.Data;
        cluster += Element(kSimpleBlock, block);
    }

    QByteArray segment = Element(kInfo, info) + Element(kTracks, Element(kTrackEntry, track)) + Element(kCluster, cluster);
    return Element(kEbml, header) + Element(kSegment, segment);
}

} // namespace woc::previews
