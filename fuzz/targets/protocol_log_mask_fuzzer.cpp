// The protocol log's secret mask over any server answer or request text: the byte form and the
// wide form, and the mask applied twice changes nothing more.
#include "fuzz/fuzz_target.h"

#include "ordering/shared/protocol_log_mask.h"

#include <cstdlib>

WOC_FUZZ_TARGET(protocol_log_mask)
{
    const QByteArray text = woc::fuzz::InputBytes(data, size);
    const QByteArray masked = woc::MaskProtocolLogLine(text);
    // A masked line holds no secret value any more: masking it again finds nothing to change.
    if (woc::MaskProtocolLogLine(masked) != masked)
        std::abort();
    (void)woc::MaskProtocolLogLineW(QString::fromUtf8(text));
    return 0;
}
