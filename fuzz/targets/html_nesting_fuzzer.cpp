// Lab pages before the text layout: any bytes as a page's UTF-8 text go through the guard, and a
// page it lets through is laid out as a viewer would lay it out. That must end well within a
// second (in the libFuzzer build a slower layout is a finding), and the document built of it
// keeps to every bound.
#include "fuzz/fuzz_target.h"

#include "app/core/html_layout_guard.h"

#include <QElapsedTimer>
#include <QTextDocument>

namespace {

// Loads nothing a page names, as the viewers load no device or unbounded file.
class TPageDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

WOC_FUZZ_TARGET(html_nesting)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString html = QString::fromUtf8(woc::fuzz::InputBytes(data, size));
    if (woc::HtmlForTextLayout(html) != html)
        return 0;
    if (woc::JudgeHtmlLayoutLoad(woc::MeasureBuiltHtmlLayoutLoad(html)) != woc::THtmlRefusal::None)
        __builtin_trap();
    TPageDocument document;
    document.setHtml(html);
    document.setTextWidth(400);
    QElapsedTimer clock;
    clock.start();
    (void)document.size(); // lays the whole document out
#ifdef WOC_FUZZ_LIBFUZZER
    if (clock.elapsed() > 1000)
        __builtin_trap();
#endif
    return 0;
}
