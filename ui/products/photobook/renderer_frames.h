#pragma once
// The frames the client and its slide-show renderer exchange over their local socket: a code, a
// length and the payload, little-endian. Requests carry two 64-bit parameters and are answered by
// one answer frame with a 64-bit result; the renderer's replies (1525-1529) carry nothing; its
// pictures carry width, height and the RGB32 pixels. Both peers use this one unit, so it needs
// Qt Core and Gui only.

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace woc {

// Frame codes besides the request and reply numbers.
constexpr uint32_t kRendererAnswerFrame = 1;
constexpr uint32_t kRendererPictureFrame = 2;
// The renderer draws at most this size, so no frame is larger than its picture.
constexpr int kRendererMaxWidth = 1920;
constexpr int kRendererMaxHeight = 1080;
constexpr uint32_t kRendererFrameMax = 8 + uint32_t(kRendererMaxWidth) * kRendererMaxHeight * 4;

QByteArray EncodeRendererFrame(uint32_t code, const QByteArray& payload = {});
// Takes the first whole frame off `buffer`; false while it is incomplete. `bad` is set (and
// nothing taken) for a length over kRendererFrameMax: the peer is then dropped.
bool TakeRendererFrame(QByteArray& buffer, uint32_t& code, QByteArray& payload, bool& bad);

QByteArray EncodeRendererRequest(int64_t wParam, int64_t lParam);
bool DecodeRendererRequest(const QByteArray& payload, int64_t& wParam, int64_t& lParam);
QByteArray EncodeRendererAnswer(int64_t result);
bool DecodeRendererAnswer(const QByteArray& payload, int64_t& result);
// A picture within the size limits, converted to RGB32.
QByteArray EncodeRendererPicture(const QImage& picture);
// A null image for a payload whose size does not match its stated width and height, or whose
// size is out of the limits.
QImage DecodeRendererPicture(const QByteArray& payload);

} // namespace woc
