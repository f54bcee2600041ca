// Byte strings from files and peers: marked UTF-8 and ANSI decoding, and the helpers that work
// on marked text.
#include "fuzz/fuzz_target.h"

#include "foundation/text/utf8_text.h"

#include <cstdlib>

WOC_FUZZ_TARGET(text_decoding)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray bytes = woc::fuzz::InputBytes(data, size);
    const QString wide = woc::Utf8ToWide(bytes);
    (void)woc::Utf8ToWide(bytes, true);
    (void)woc::AnsiToWide(bytes);
    (void)woc::AnsiBytesToWide(bytes);
    QString checked;
    if (woc::Utf8DecodeChecked(bytes.constData(), bytes.size(), checked))
        (void)woc::Utf8EncodeUnits(checked);
    // Round trip of the wide text: encoding what was decoded must decode to it again.
    if (woc::Utf8ToWide(woc::WideToUtf8(wide)) != wide)
        std::abort();
    (void)woc::WideToAnsi(wide);
    (void)woc::UpperCaseUtf8(bytes);
    (void)woc::TrimUtf8(bytes);
    (void)woc::TrimRightUtf8ToWide(bytes);
    const int length = int(bytes.size());
    (void)woc::CopyUtf8(bytes, length / 3, length / 2);
    (void)woc::CopyUtf8ToWide(bytes, -length, length);
    (void)woc::IsUtf8ShorterThan(bytes, true, length / 4);
    (void)woc::StripUtf8Bom(bytes);
    (void)woc::AddUtf8Bom(bytes);
    return 0;
}
