// Lab pages before the text layout: the nesting scan of any bytes as UTF-8 text, and the page the
// browser is then given (the page itself or the notice).
#include "fuzz/fuzz_target.h"

#include "controls/base/html_nesting.h"

WOC_FUZZ_TARGET(html_nesting)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString html = QString::fromUtf8(woc::fuzz::InputBytes(data, size));
    const int depth = woc::HtmlTableNestingDepth(html);
    const QString shown = woc::HtmlForTextLayout(html);
    if ((depth <= woc::kMaxHtmlTableNesting) != (shown == html))
        __builtin_trap();
    return 0;
}
