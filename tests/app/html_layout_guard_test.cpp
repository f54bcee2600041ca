// The guard every page passes before the text layout: hostile pages (each of which froze the
// program for minutes or for good) are refused with the reason, the demo lab's own pages and
// ordinary tables come through unchanged, and the page is read the way the text browser reads
// it, so that nothing hidden from the reading is built by the browser.
#include "app/core/html_layout_guard.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <functional>

namespace woc {
namespace {

QString Repeat(const char* piece, int times)
{
    return QString::fromLatin1(piece).repeated(times);
}

QString NestedTables(int depth, const QString& inner = QStringLiteral("x"))
{
    return Repeat("<table><tr><td>", depth) + inner + Repeat("</td></tr></table>", depth);
}

// `depth` levels of tables with `breadth` tables in every cell.
QString TableTree(int depth, int breadth)
{
    if (depth == 0)
        return QStringLiteral("x");
    const QString inner = TableTree(depth - 1, breadth).repeated(breadth);
    return QStringLiteral("<table><tr><td>") + inner + QStringLiteral("</td></tr></table>");
}

// What the browser builds: the deepest nesting of its tables and their cells.
struct TBuilt {
    int Depth = 0;
    qint64 Cells = 0;
};

void Walk(QTextFrame* frame, int depth, TBuilt& built)
{
    for (QTextFrame* child : frame->childFrames()) {
        int inner = depth;
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            inner = depth + 1;
            built.Depth = std::max(built.Depth, inner);
            built.Cells += qint64(table->rows()) * table->columns();
        }
        Walk(child, inner, built);
    }
}

TBuilt Build(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    TBuilt built;
    Walk(document.rootFrame(), 0, built);
    return built;
}

TEST(HtmlLayoutGuard, HostilePagesAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        QString html;
        THtmlRefusal refusal;
    } cases[] = {
        // The end tags inside attribute values close nothing: thirty tables deep in 1.5 kB.
        {"end tags in attribute values", Repeat("<table title=\"</table>\"><tr><td>", 30) + Repeat("</td></tr></table>", 30),
         THtmlRefusal::TooDeep},
        {"end tags in single quotes", Repeat("<table><tr><td title='</td></tr></table>'>", 12), THtmlRefusal::TooDeep},
        // Blanks after "<", a quoted name, a name written with character references: all
        // tables to the browser.
        {"blanks before the name", Repeat("< table><tr><td>", 12), THtmlRefusal::TooDeep},
        {"quoted names", Repeat("<\"table\"><tr><td>", 12), THtmlRefusal::TooDeep},
        {"names in character references", Repeat("<&#116;able><tr><&#x74;d>", 12), THtmlRefusal::TooDeep},
        // An unquoted value ends at "<", and then the tag ends at the next ">" even inside
        // quotes: the table behind it is real.
        {"a value cut at <", Repeat("<x a=b<c d=\"x><table><tr><td>\">", 12), THtmlRefusal::TooDeep},
        {"an end tag ends at its first >", Repeat("</x a=\"><table><tr><td>\">", 12), THtmlRefusal::TooDeep},
        {"CDATA ends at its first >", Repeat("<![CDATA[ 1 > 0 <table><tr><td> ]]>", 12), THtmlRefusal::TooDeep},
        // Tables after the last cell of a table go into the table filled last, each into the one
        // before.
        {"tables outside the cells", QStringLiteral("<table><tr><td>a</td></tr>") + Repeat("<td>b</table>", 12),
         THtmlRefusal::TooDeep},
        // Within the nesting limit, but two or three tables in every cell.
        {"ten levels of two tables a cell", TableTree(10, 2), THtmlRefusal::TooComplex},
        {"seven levels of three tables a cell", TableTree(7, 3), THtmlRefusal::TooComplex},
        {"eight levels of two tables a cell", TableTree(8, 2), THtmlRefusal::TooComplex},
        {"a long text ten tables deep", NestedTables(10, Repeat("word ", 2000)), THtmlRefusal::TooComplex},
        // Rows of one cell each, the cell of each row spanning the rows below: a grid of
        // 300 x 300 cells from 9 kB.
        {"cells spanning rows", QStringLiteral("<table>") + Repeat("<tr><td rowspan=300>x</td></tr>", 300),
         THtmlRefusal::TooManyCells},
        {"a wide column span in many rows", QStringLiteral("<table>") + Repeat("<tr><td colspan=20000>x</td></tr>", 3),
         THtmlRefusal::TooManyCells},
        // A tag without a name makes the browser count the next row again.
        {"rows counted again", QStringLiteral("<table><tr><td>a</td></tr>") + Repeat("<>", 3) + QStringLiteral("<tr><td>b"),
         THtmlRefusal::TooManyCells},
        {"too many elements", Repeat("<b>x</b>", 25000), THtmlRefusal::TooManyElements},
        {"too long", QString(kMaxHtmlCharacters + 1, u'x'), THtmlRefusal::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeHtmlForTextLayout(c.html), c.refusal);
        const QString shown = HtmlForTextLayout(c.html);
        EXPECT_TRUE(shown.contains(QString::fromLatin1(HtmlRefusalText(c.refusal)))) << shown.left(200).toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("<html><body><p>This page cannot be shown: ")));
    }
}

TEST(HtmlLayoutGuard, OrdinaryPagesComeThroughUnchanged)
{
    QString priceList = QStringLiteral("<table>");
    for (int row = 0; row < 400; ++row)
        priceList += QStringLiteral("<tr><td>Print %1</td><td>10 x 15</td><td>0.19 &euro;</td><td><b>x</b></td></tr>").arg(row);
    priceList += QStringLiteral("</table>");
    struct Case {
        const char* name;
        QString html;
    } cases[] = {
        {"plain text", QStringLiteral("<p>Login failed. Please check your input.</p>")},
        {"text with a less-than sign", QStringLiteral("<p>Orders of 5 &lt; 10 prints; a < b</p>")},
        {"ten tables deep", NestedTables(kMaxHtmlTableNesting)},
        {"a price list of 400 rows", priceList},
        {"a layout table with nested tables side by side", NestedTables(2, NestedTables(3).repeated(20))},
        {"a long text outside tables", QStringLiteral("<p>") + Repeat("word ", 100000) + QStringLiteral("</p>")},
        {"spans within the rows",
         QStringLiteral("<table><tr><td rowspan=3>a</td><td>b</td></tr><tr><td colspan=2>c</td></tr><tr><td>d</td></tr></table>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeHtmlForTextLayout(c.html), THtmlRefusal::None);
        EXPECT_EQ(HtmlForTextLayout(c.html), c.html);
    }
}

TEST(HtmlLayoutGuard, TheDemoLabsPagesComeThroughUnchanged)
{
    const QString data = test::DemoDataPath();
    int pages = 0;
    QDirIterator it(data, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_EQ(JudgeHtmlForTextLayout(html), THtmlRefusal::None);
        ++pages;
    }
    EXPECT_GT(pages, 5);
}

// The reading of the text never counts less than the browser builds: what the reading passes,
// the browser builds within the bounds (and the built document is judged again anyway).
TEST(HtmlLayoutGuard, TheReadingCountsAtLeastWhatTheBrowserBuilds)
{
    const QString pages[] = {
        QStringLiteral("<table><tr><td>a</td></tr><tfoot><td>b</table><td>c"),
        QStringLiteral("<td/><><td"),
        QStringLiteral("<p><table><tr><td>a</td></tr><x><p>y</p><tr><td>b</td></tr></table>"),
        QStringLiteral("<table><tr><td><table><td>x"),
        QStringLiteral("<table><tr><td rowspan=3>a</td></tr><tr><td>b</td><td>c</td></tr><tr><td>d</td></tr></table>"),
        QStringLiteral("<table><tr><td colspan=-5>a</td><td colspan=abc>b</td><td colspan=\"3\">c</td></tr></table>"),
        QStringLiteral("<li><table><tr><td>a</td></tr><li>y<tr><td>b</td></tr></table>"),
        QStringLiteral("<!--><table><tr><td>x -->"),
        QStringLiteral("<table/><table><tr><td>x"),
        QStringLiteral("<dl><table><tr><td><dd>x<td>y"),
    };
    for (const QString& html : pages) {
        SCOPED_TRACE(html.toStdString());
        const THtmlLayoutLoad read = MeasureHtmlLayoutLoad(html);
        const TBuilt built = Build(html);
        EXPECT_GE(read.TableDepth, built.Depth);
        EXPECT_GE(read.TableCells, built.Cells);
        const THtmlLayoutLoad measured = MeasureBuiltHtmlLayoutLoad(html);
        EXPECT_EQ(measured.TableDepth, built.Depth);
        EXPECT_EQ(measured.TableCells, built.Cells);
    }
}

TEST(HtmlLayoutGuard, DepthFollowsTheBrowsersReading)
{
    struct Case {
        const char* name;
        QString html;
        int depth;
    } cases[] = {
        {"a comment hides its tables", QStringLiteral("<!-- <table><table> --><table>"), 1},
        {"an empty comment runs to the next end of comment", QStringLiteral("<!--><table><tr><td> --><table>"), 1},
        {"a declaration ends at its first >", QStringLiteral("<!DOCTYPE html><table><tr><td><table>"), 2},
        {"a closed table opens nothing", QStringLiteral("<table/><table/><table>"), 1},
        {"an end tag closes the tables inside it", QStringLiteral("<table><tr><td><table></td><td><table>"), 2},
        {"a table beside the cells lies in the cell filled last", QStringLiteral("<table><tr><td><table></td><table>"), 3},
        {"an end tag of a name not open is ignored", QStringLiteral("</table></td><table><tr><td><table>"), 2},
        {"a cell without a row opens a table", QStringLiteral("<td><td><table><tr><td>x"), 2},
        {"a tag left open at the end", QStringLiteral("<table><tr><td><table"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeasureHtmlLayoutLoad(c.html).TableDepth, c.depth);
    }
}

TEST(HtmlLayoutGuard, PageResourcesAreReadOnlyAsPlainFilesOfBoundedSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("p.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    const QString huge = folder.filePath(QStringLiteral("huge.png"));
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kMaxPageResourceBytes + 1)); // sparse: no disk taken
    big.close();
    EXPECT_EQ(ReadPageResourceFile(picture), QByteArray("png"));
    // A device would never end; a pipe would wait for ever.
    EXPECT_TRUE(ReadPageResourceFile(QStringLiteral("/dev/zero")).isNull());
    EXPECT_TRUE(ReadPageResourceFile(huge).isNull());
    EXPECT_TRUE(ReadPageResourceFile(folder.path()).isNull());
    EXPECT_TRUE(ReadPageResourceFile(folder.filePath(QStringLiteral("missing.png"))).isNull());
}

} // namespace
} // namespace woc
