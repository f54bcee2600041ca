/*
 * Splits a byte stream into lines through a small read-ahead buffer that Fill tops up and ReadLine
 * consumes, both tracking their place in m_position.
 */
#include "foundation/files/ansi_text_stream.h"

namespace woc {

TAnsiTextStream::TAnsiTextStream(std::unique_ptr<QIODevice> stream) : m_stream(std::move(stream))
{
    Fill();
}

bool TAnsiTextStream::Fill()
{
    if (m_position < m_buffer.size())
        return true;
    m_position = 0;
    m_buffer.clear();
    if (m_stream)
        m_buffer = m_stream->read(kBufferSize);
    if (m_buffer.isEmpty()) {
        m_eof = true;
        return false;
    }
    return true;
}

bool TAnsiTextStream::ReadLine(QByteArray& line)
{
    line.clear();
    bool readAny = false;
    while (Fill()) {
        readAny = true;
        const char* data = m_buffer.constData();
        int i = m_position;
        while (i < m_buffer.size() && data[i] != '\r' && data[i] != '\n')
            ++i;
        line.append(data + m_position, i - m_position);
        m_position = i;
        if (i == m_buffer.size())
            continue; // the line goes on in the next buffer
        const char end = data[i];
        ++m_position;
        // Two bytes form one line end only when they differ: CR LF is consumed whole, while after
        // LF LF the second LF gives an empty line. Fill runs first because the pair may straddle
        // two buffers.
        if (Fill()) {
            const char next = m_buffer[m_position];
            if ((next == '\r' || next == '\n') && next != end)
                ++m_position;
        }
        return true;
    }
    return readAny;
}

} // namespace woc
