#pragma once
// Lab pages (the XNF pages' HTML areas, HTML pages, the update's info page) are laid out by the
// text browser, whose cost grows exponentially with the depth of nested tables: a page of a few
// hundred nested tables never finishes and the program stops answering. Every page that comes
// from outside goes through HtmlForTextLayout before the browser sees it; a page nested deeper
// than the limit is not laid out at all and a short page says that it could not be shown.
//
// Pure functions; any thread.

#include <QString>
#include <QStringView>

namespace woc {

// Deeper than this the layout of a single page takes long enough to be noticed.
inline constexpr int kMaxHtmlTableNesting = 10;

// The deepest nesting of "table" elements: opening tags less closing tags, in document order.
// Tag names compare without case; comments are skipped; a stray closing tag never goes below 0.
int HtmlTableNestingDepth(QStringView html);

// The page itself when its tables nest no deeper than kMaxHtmlTableNesting; otherwise the short
// page in the customer's language saying that it could not be shown.
QString HtmlForTextLayout(const QString& html);

// The text of that short page (the language text of kHtmlTooDeepText).
inline constexpr char kHtmlTooDeepText[] = "This page cannot be shown: it is nested too deeply.";

} // namespace woc
