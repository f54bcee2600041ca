#pragma once
// A buffered reader of byte lines ending in CR, LF, CR LF or LF CR.

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace woc {

class TAnsiTextStream {
public:
    // Takes the stream over (it must be open for reading) and reads its first 1024 bytes.
    explicit TAnsiTextStream(std::unique_ptr<QIODevice> stream);

    // The next line without its line end. False only when nothing at all could be read (end
    // of the stream); a last line without a line end still comes back.
    bool ReadLine(QByteArray& line);

    bool Eof() const { return m_eof; }

private:
    static constexpr int kBufferSize = 1024;
    // Refills the buffer when it is used up; false at end of stream.
    bool Fill();

    std::unique_ptr<QIODevice> m_stream;
    QByteArray m_buffer;
    int m_position = 0;
    bool m_eof = false;
};

} // namespace woc
