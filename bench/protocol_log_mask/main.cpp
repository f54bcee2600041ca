// Masking the protocol log's lines: how long the filter takes for the shapes of answer that once
// made it slow (a very long secret, hundreds of kilobytes of CDATA sections that never end) and
// for a plain answer of the same size. One line per measure: the mean time of one line.
//
//   bench_protocol_log_mask [rounds, default 20]

#include "ordering/shared/protocol_log_mask.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace woc;

namespace {

QByteArray Repeated(const QByteArray& piece, qsizetype size)
{
    QByteArray text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

void Measure(const char* name, const QByteArray& line, int rounds)
{
    qsizetype sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        sink += MaskProtocolLogLine(line).size();
    const double ms = double(timer.nsecsElapsed()) / 1e6 / rounds;
    std::printf("%-34s %8lld bytes %10.3f ms (%lld)\n", name, static_cast<long long>(line.size()), ms,
                static_cast<long long>(sink / rounds));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Measure("secret of 22,000 characters", "<a><pwd>" + QByteArray(22000, 'g') + "</pwd><pwd>x</pwd></a>", rounds);
    Measure("unclosed sections, 150 KB", Repeated("<pwd><![CDATA[x", 150 * 1024), rounds);
    Measure("unclosed sections, 750 KB", Repeated("<pwd><![CDATA[x", 750 * 1024), rounds);
    Measure("unclosed quotes, 750 KB", Repeated("<x password=\"x", 750 * 1024), rounds);
    Measure("answer without secrets, 750 KB",
            Repeated("<article id=\"Prints.10\"><price level=\"0\">0.19</price></article>\n", 750 * 1024), rounds);
    Measure("answer with secrets, 750 KB",
            Repeated("<user><login>eva</login><pwd>geheim</pwd><number>4111</number></user>\n", 750 * 1024), rounds);
    return 0;
}
