// The command-line hand-off record a second start sends to the running instance (a local peer).
#include "fuzz/fuzz_target.h"

#include "app/core/startup_gate.h"

#include <cstdlib>

WOC_FUZZ_TARGET(hand_off_record)
{
    QString text;
    if (woc::ParseHandOffRecord(reinterpret_cast<const char*>(data), size, text)) {
        // What was accepted must survive a round trip through the writer.
        const QByteArray again = woc::BuildHandOffRecord(text);
        QString back;
        if (!woc::ParseHandOffRecord(again.constData(), static_cast<size_t>(again.size()), back) || back != text)
            std::abort();
    }
    return 0;
}
