#include "controls/base/html_nesting.h"

#include "app/core/language_texts.h"

#include <algorithm>

namespace woc {

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

} // namespace

int HtmlTableNestingDepth(QStringView html)
{
    static constexpr QStringView kTable = u"table";
    int depth = 0;
    int deepest = 0;
    const qsizetype size = html.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), i);
        if (open < 0)
            break;
        i = open + 1;
        if (html.mid(i).startsWith(u"!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 3);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        bool closing = false;
        if (i < size && html[i] == QLatin1Char('/')) {
            closing = true;
            ++i;
        }
        qsizetype nameEnd = i;
        while (nameEnd < size && IsNameChar(html[nameEnd]))
            ++nameEnd;
        if (html.mid(i, nameEnd - i).compare(kTable, Qt::CaseInsensitive) != 0)
            continue;
        i = nameEnd;
        if (closing) {
            depth = std::max(depth - 1, 0);
        } else {
            ++depth;
            deepest = std::max(deepest, depth);
        }
    }
    return deepest;
}

QString HtmlForTextLayout(const QString& html)
{
    if (HtmlTableNestingDepth(html) <= kMaxHtmlTableNesting)
        return html;
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(TranslateText(kHtmlTooDeepText).toHtmlEscaped());
}

} // namespace woc
