// The hand-off record a second start or another program sends to the running instance (a local
// peer): a command line or a picture list.
#include "fuzz/fuzz_target.h"

#include "app/core/startup_gate.h"

#include <cstdlib>

WOC_FUZZ_TARGET(hand_off_record)
{
    QString text;
    uint32_t kind = 0;
    if (woc::ParseHandOffRecord(reinterpret_cast<const char*>(data), size, text, &kind)) {
        // What was accepted must survive a round trip through the writer, kind included.
        const QByteArray again = woc::BuildHandOffRecord(text, kind);
        QString back;
        uint32_t kindBack = 0;
        if (!woc::ParseHandOffRecord(again.constData(), static_cast<size_t>(again.size()), back, &kindBack) ||
            back != text || kindBack != kind)
            std::abort();
    }
    return 0;
}
