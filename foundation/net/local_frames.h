#pragma once
// The frames the program exchanges with its helper processes over local sockets: a 32-bit code,
// a 32-bit payload length and the payload, little-endian. Header only, so that the helper
// programs use the same coding without the library.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

namespace woc {

inline QByteArray EncodeLocalFrame(uint32_t code, const QByteArray& payload)
{
    QByteArray frame(8, '\0');
    qToLittleEndian<uint32_t>(code, frame.data());
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(payload.size()), frame.data() + 4);
    frame.append(payload);
    return frame;
}

// Takes the first whole frame off `buffer`; false while it is incomplete. A frame announcing
// more than `maxLength` bytes sets `bad` and takes nothing: its sender is to be dropped.
inline bool TakeLocalFrame(QByteArray& buffer, uint32_t maxLength, uint32_t& code, QByteArray& payload, bool& bad)
{
    bad = false;
    if (buffer.size() < 8)
        return false;
    const uint32_t length = qFromLittleEndian<uint32_t>(buffer.constData() + 4);
    if (length > maxLength) {
        bad = true;
        return false;
    }
    if (buffer.size() < 8 + static_cast<qsizetype>(length))
        return false;
    code = qFromLittleEndian<uint32_t>(buffer.constData());
    payload = buffer.mid(8, static_cast<qsizetype>(length));
    buffer.remove(0, 8 + static_cast<qsizetype>(length));
    return true;
}

} // namespace woc
