#pragma once
// A small WebM writer for short silent clips: VP8 frames encoded by libvpx, stored in one
// Matroska cluster (clips up to half a minute) with the clip's duration, which is what Qt
// Multimedia's GStreamer backend needs to play them. Deterministic: the same pictures give the
// same bytes.

#include <QByteArray>
#include <QImage>

#include <vector>

namespace woc::previews {

struct TClipSettings {
    int Width = 240;
    int Height = 180;
    int FramesPerSecond = 12;
    // kbit/s the encoder aims at.
    int Bitrate = 96;
};

// The pictures (any format, scaled to the clip's size when they differ) as a WebM file's bytes;
// empty when the encoder refuses. At most 30 seconds.
QByteArray EncodeWebM(const std::vector<QImage>& frames, const TClipSettings& settings);

} // namespace woc::previews
