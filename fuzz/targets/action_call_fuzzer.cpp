// Action call texts and web addresses as pages, HTML links, the command line and a second
// start hand them over: parsed, split into arguments, composed again and checked as addresses.
#include "fuzz/fuzz_target.h"

#include "app/core/action_table.h"
#include "foundation/ui/url_opener.h"

#include <cstdlib>

WOC_FUZZ_TARGET(action_call)
{
    static const woc::TActionTable table = woc::MakeStandardActionTable();
    const QString text = QString::fromUtf8(woc::fuzz::InputBytes(data, size));
    int32_t number = 0;
    QString arguments;
    if (woc::ParseActionText(table, text, number, arguments)) {
        QString composed;
        if (!woc::ComposeActionText(table, number, arguments, composed))
            std::abort(); // a number found by name must compose
    }
    const QStringList items = woc::SplitActionArguments(text);
    // A quoted item comes back whole.
    for (const QString& item : items) {
        if (item.contains(QChar(0)))
            continue;
        const QStringList again = woc::SplitActionArguments(woc::QuoteActionArgument(item));
        if (again.size() != 1 || again.front() != item)
            std::abort();
    }
    if (woc::LooksLikeAddress(text))
        woc::IsOpenableUrl(text);
    return 0;
}
