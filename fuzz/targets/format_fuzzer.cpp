// The message formatter on formats from text files (language texts, lab messages), with a fixed
// argument list of every common kind.
#include "fuzz/fuzz_target.h"

#include "foundation/text/utf8_text.h"

#include <exception>

WOC_FUZZ_TARGET(format)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray format = woc::fuzz::InputBytes(data, size);
    static const int anchor = 0;
    const woc::TVarRecArray args = {
        42, 3.5, QByteArray("bytes"), QStringLiteral("wide"), int64_t(-1234567890123), QStringLiteral("text"),
        2.25, 7u, static_cast<const void*>(&anchor), 'c', true,
    };
    try {
        (void)woc::FormatUtf8(format, args);
    } catch (const woc::EFormatError&) {
        // bad formats and mismatched placeholders
    }
    try {
        (void)woc::FormatWide(woc::Utf8ToWide(format), args);
    } catch (const woc::EFormatError&) {
    }
    return 0;
}
