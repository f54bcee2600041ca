// The order text a CD order's answer carries (Base64 of the lab's order.txt): decoded into lines,
// none of which may hold a line break (each is written as one line of the disc's order.txt).
#include "fuzz/fuzz_target.h"

#include "ordering/xtci/xtci_protocol.h"

#include <cstdlib>

WOC_FUZZ_TARGET(xtci_order_text)
{
    woc::fuzz::EnsureFuzzEnvironment();
    bool utf8 = false;
    const QStringList lines = woc::DecodeXTCIOrderText(woc::fuzz::InputBytes(data, size), utf8);
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
    return 0;
}
