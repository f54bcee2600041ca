// The lab's texts the shell's windows read: the progress window's sizes list (a setting) and
// the size markers of a message document (a server's or the lab's HTML file).
#include "fuzz/fuzz_target.h"

#include "ui/shell/info_box.h"
#include "ui/shell/progress_window.h"

#include <cstdlib>

WOC_FUZZ_TARGET(shell_texts)
{
    const QString text = QString::fromUtf8(woc::fuzz::InputBytes(data, size));
    const QSize designed(380, 210);
    for (int kind : {0, 3, 5, 13, 255}) {
        const std::optional<QSize> sized = woc::ProgressSizeFromList(text, kind, designed);
        // Without an entry of the kind the design holds.
        if (!text.contains(QString::number(kind) + QLatin1Char('(')) && sized != designed)
            std::abort();
    }
    woc::InfoBoxMarkerValue(text, QStringLiteral("InfoWndWidth="));
    woc::InfoBoxMarkerValue(text, QStringLiteral("InfoWndHeight="));
    woc::InfoBoxFileName(text);
    return 0;
}
