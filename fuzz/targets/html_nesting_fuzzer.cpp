// Lab pages before the text layout: any bytes as a page's UTF-8 text go through the guard, and a
// page it lets through is laid out as a viewer would lay it out. That must end well within a
// second in the program, and the document built of it keeps to every bound. In the libFuzzer
// build a layout that takes more than 3 s of this thread's processor time is a finding: the
// sanitizers slow the layout's many small allocations severalfold (a page of seven levels with
// two tables a cell takes under half a second in the program and a second here), and processor
// time, unlike the clock, does not grow with the machine's load.
#include "fuzz/fuzz_target.h"

#include "app/core/html_layout_guard.h"

#include <QTextDocument>

#include <ctime>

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
    const auto processorSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    const double start = processorSeconds();
    (void)document.size(); // lays the whole document out
#ifdef WOC_FUZZ_LIBFUZZER
    if (processorSeconds() - start > 3.0)
        __builtin_trap();
#else
    (void)start;
#endif
    return 0;
}
