#pragma once
// Pages from outside (the lab's pages, the XNF pages' HTML areas, the update's information, the
// lab's error texts in a message, the tour and wizard descriptions, the order overview built from
// the lab's answer) are laid out by the text browser, whose cost grows exponentially with the
// depth of nested tables and with everything placed inside them: thirty nested tables of 1.5 kB
// or ten levels with two tables in each cell never finish, and the program stops answering.
// Every such page goes through HtmlForTextLayout before a text document sees it; a page whose
// layout would take too long is not laid out at all, and a short page says why it is not shown.
//
// The page is read the way the text browser's own parser reads it, not the way a web browser
// would: a "<" followed by blanks still opens a tag, a tag name may be quoted or written with
// character references, an attribute value ends at "<", a tag without a blank after its name has
// no attributes and ends at the next ">" even inside quotes, an end tag ends at the next ">",
// a comment runs from "<!--" to the next "-->" after it, any other "<!" (CDATA, DOCTYPE) to the
// next ">". Where the two could differ the count errs on the side of more structure, so a page
// can only be refused for too much, never laid out for too little. The element tree is built
// with the browser's rules for tables (a cell closes the cell before it, a cell or row outside a
// table opens one), paragraphs, list items and empty elements.
//
// Any thread.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVariant>
#include <QtGlobal>

namespace woc {

// What the text browser would build of a page, counted before it builds it.
struct THtmlLayoutLoad {
    qsizetype Characters = 0; // of the page's text as given
    int TableDepth = 0;       // the deepest nesting of tables
    qint64 TableCells = 0;    // of every table's grid: rows times columns, column spans counted
    qint64 Elements = 0;      // start tags
    // The page's text, elements and cells, each weighted by how often the layout lays it out
    // again: twice more for each table around it. About 0.2 microseconds each on a loaded
    // machine.
    qint64 LayoutCost = 0;
    // The steps the browser's reading of the page takes through the open elements: it walks
    // them for each element and text it places, and for each end tag (all of them when the tag
    // closes nothing), so 20000 nested elements or end tags that close nothing under thousands of
    // open ones took it half a minute. Counted from the page's text only.
    qint64 ReadingSteps = 0;
};

// Read from the page's text alone; cheap, and never lower than what the browser builds for the
// pages it is meant for.
THtmlLayoutLoad MeasureHtmlLayoutLoad(QStringView html);
// Of the document the browser builds of the page (without loading anything it names), its table
// frames and blocks counted. Elements are the blocks.
THtmlLayoutLoad MeasureBuiltHtmlLayoutLoad(const QString& html);

// The bounds of a page the text browser is given: each alone keeps the layout of a page well
// under a second.
inline constexpr int kMaxHtmlTableNesting = 10;
inline constexpr qsizetype kMaxHtmlCharacters = 600'000;
inline constexpr qint64 kMaxHtmlTableCells = 5'000;
inline constexpr qint64 kMaxHtmlElements = 20'000;
inline constexpr qint64 kMaxHtmlLayoutCost = 600'000;
inline constexpr qint64 kMaxHtmlReadingSteps = 5'000'000;

// Why a page is not laid out, or None.
enum class THtmlRefusal { None, TooLong, TooDeep, TooManyCells, TooManyElements, TooComplex };
THtmlRefusal JudgeHtmlLayoutLoad(const THtmlLayoutLoad& load);

// The verdict on a page: its text read first, then, when that keeps to the bounds, the document
// built of it.
THtmlRefusal JudgeHtmlForTextLayout(const QString& html);

// The page itself when it keeps to the bounds; otherwise the short page in the customer's
// language saying that it cannot be shown and why.
QString HtmlForTextLayout(const QString& html);

// A file a page names (a picture, a style sheet), for a viewer that loads local files: only a
// plain file, and at most kMaxPageResourceBytes of it; empty otherwise.
inline constexpr qint64 kMaxPageResourceBytes = 32 * 1024 * 1024;
QByteArray ReadPageResourceFile(const QString& fileName);

// What a viewer hands the text document for a resource it was asked for: what it loaded, or,
// when it loaded nothing, an empty value. The document reads the name as a local file itself
// whenever a viewer answers with nothing (a page's picture named /dev/zero would never finish
// loading); a data: address is left to the document, which decodes it.
QVariant PageResourceAnswer(const QVariant& loaded, const QUrl& name);

// The texts of that short page (language texts, keyed by themselves).
inline constexpr char kHtmlTooDeepText[] = "This page cannot be shown: it is nested too deeply.";
inline constexpr char kHtmlTooLongText[] = "This page cannot be shown: it is too long.";
inline constexpr char kHtmlTooManyCellsText[] = "This page cannot be shown: its tables have too many cells.";
inline constexpr char kHtmlTooManyElementsText[] = "This page cannot be shown: it has too many elements.";
inline constexpr char kHtmlTooComplexText[] = "This page cannot be shown: its layout is too complex.";
// The text of a refusal (the English text, the key of its language text); empty for None.
const char* HtmlRefusalText(THtmlRefusal refusal);

} // namespace woc
