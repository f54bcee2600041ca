#include "app/core/html_layout_guard.h"

#include "app/core/language_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <limits>
#include <vector>

namespace woc {

namespace {

// The elements the browser's tree rules treat apart; every other name is kOther.
enum class TKind : uint8_t {
    Other,
    Table,
    Row,
    DataCell,   // td: opens a table and a row when it is in none
    HeaderCell, // th
    Section,    // thead, tbody, tfoot
    Caption,
    Paragraph,
    ListItem,
    DefinitionList,
    DefinitionTerm,
    DefinitionText,
    Head,
    Body,
    Empty, // img, hr, br, meta: never a parent
};

struct TElement {
    TKind Kind = TKind::Other;
    bool Block = false; // a paragraph stops looking for an enclosing paragraph at a block
};

TElement ElementOf(const QString& name)
{
    static const QHash<QString, TElement> elements = {
        {QStringLiteral("table"), {TKind::Table, false}},
        {QStringLiteral("tr"), {TKind::Row, false}},
        {QStringLiteral("td"), {TKind::DataCell, true}},
        {QStringLiteral("th"), {TKind::HeaderCell, true}},
        {QStringLiteral("thead"), {TKind::Section, true}},
        {QStringLiteral("tbody"), {TKind::Section, true}},
        {QStringLiteral("tfoot"), {TKind::Section, true}},
        {QStringLiteral("caption"), {TKind::Caption, true}},
        {QStringLiteral("p"), {TKind::Paragraph, true}},
        {QStringLiteral("li"), {TKind::ListItem, true}},
        {QStringLiteral("dl"), {TKind::DefinitionList, true}},
        {QStringLiteral("dt"), {TKind::DefinitionTerm, true}},
        {QStringLiteral("dd"), {TKind::DefinitionText, true}},
        {QStringLiteral("head"), {TKind::Head, false}},
        {QStringLiteral("body"), {TKind::Body, true}},
        {QStringLiteral("img"), {TKind::Empty, false}},
        {QStringLiteral("hr"), {TKind::Empty, true}},
        {QStringLiteral("br"), {TKind::Empty, false}},
        {QStringLiteral("meta"), {TKind::Empty, false}},
        {QStringLiteral("div"), {TKind::Other, true}},
        {QStringLiteral("blockquote"), {TKind::Other, true}},
        {QStringLiteral("center"), {TKind::Other, true}},
        {QStringLiteral("h1"), {TKind::Other, true}},
        {QStringLiteral("h2"), {TKind::Other, true}},
        {QStringLiteral("h3"), {TKind::Other, true}},
        {QStringLiteral("h4"), {TKind::Other, true}},
        {QStringLiteral("h5"), {TKind::Other, true}},
        {QStringLiteral("h6"), {TKind::Other, true}},
        {QStringLiteral("ol"), {TKind::Other, true}},
        {QStringLiteral("ul"), {TKind::Other, true}},
        {QStringLiteral("pre"), {TKind::Other, true}},
        {QStringLiteral("qt"), {TKind::Other, true}},
    };
    return elements.value(name, TElement{});
}

// Whether an element may stand directly inside a parent of the given kind (-1 kind: the page).
bool AllowedIn(TKind kind, TKind parent)
{
    switch (kind) {
    case TKind::Row: return parent == TKind::Table || parent == TKind::Section;
    case TKind::DataCell:
    case TKind::HeaderCell: return parent == TKind::Row;
    case TKind::Section:
    case TKind::Caption: return parent == TKind::Table;
    case TKind::DefinitionText: return parent == TKind::DefinitionTerm || parent == TKind::DefinitionList;
    case TKind::DefinitionTerm: return parent == TKind::DefinitionList;
    case TKind::Body: return parent != TKind::Head;
    default: return true;
    }
}

// The browser takes no column span above this.
constexpr qint64 kMostColumnSpan = 20480;

// Content is laid out once more for every table around it beyond the first.
constexpr qint64 kCellWeight = 64;
constexpr qint64 kElementWeight = 8;

qint64 SaturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

qint64 SaturatingMultiply(qint64 a, qint64 b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > std::numeric_limits<qint64>::max() / b ? std::numeric_limits<qint64>::max() : a * b;
}

// How often content inside `depth` tables is laid out.
qint64 LayoutWeight(int depth)
{
    return qint64(1) << std::clamp(depth - 1, 0, 40);
}

// A cell's place in its table's grid: the row it starts in and its spans.
struct TSpan {
    qint64 Row = -1;
    qint64 RowSpan = 1;
    qint64 ColumnSpan = 1;
};

// One table's grid as the browser makes it: rows, and columns that cells spanning rows from
// above push to the right.
struct TTableGrid {
    int Depth = 0;
    qint64 Rows = 0;
    qint64 Columns = 0;
    qint64 RowColumns = 0; // columns taken in the current row so far
    std::vector<TSpan> SpanOfColumn;
    bool Counted = false;
};

struct TNode {
    QString Name;
    TElement Element;
    int Grid = -1; // a table's grid, or the grid a row belongs to
    qint64 Id = 0;
};

class THtmlMeasure {
public:
    explicit THtmlMeasure(QStringView html) : m_text(html) { m_load.Characters = html.size(); }

    THtmlLayoutLoad Run()
    {
        const qsizetype length = m_text.size();
        while (m_pos < length) {
            const qsizetype open = m_text.indexOf(u'<', m_pos);
            const qsizetype textEnd = open < 0 ? length : open;
            AddCost(SaturatingMultiply(textEnd - m_pos, LayoutWeight(TablesOpen())));
            if (!m_text.mid(m_pos, textEnd - m_pos).trimmed().isEmpty())
                m_unnamed = {};
            if (open < 0)
                break;
            m_pos = open + 1;
            ParseTag();
            if (JudgeHtmlLayoutLoad(m_load) != THtmlRefusal::None)
                break; // refused already: the rest is not read

        }
        for (TTableGrid& grid : m_grids)
            CountGrid(grid);
        return m_load;
    }

private:
    bool Has(QChar c, qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() && m_text[m_pos + ahead] == c;
    }

    void EatSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // A character reference as the browser decodes it inside a word: numeric ones give their
    // character; a named one gives a character that is no part of any tag name or number.
    QString Entity()
    {
        const qsizetype start = m_pos;
        qsizetype end = start;
        while (end < m_text.size() && m_text[end] != u';') {
            if (m_text[end].isSpace() || end + 1 - start > 9)
                return QStringLiteral("&");
            ++end;
        }
        if (end >= m_text.size() || end == start)
            return QStringLiteral("&");
        QStringView body = m_text.mid(start, end - start);
        if (body.size() > 1 && body[0] == u'#') {
            body = body.mid(1);
            int base = 10;
            if (body[0].toLower() == u'x') {
                body = body.mid(1);
                base = 16;
            }
            bool ok = false;
            const uint code = body.toUInt(&ok, base);
            if (ok) {
                m_pos = end + 1;
                if (QChar::requiresSurrogates(code)) {
                    const QChar pair[] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
                    return QString(pair, 2);
                }
                return QString(QChar(char16_t(code)));
            }
            return QStringLiteral("&");
        }
        // Letters only: a name the browser may know. Whether it does changes the word, never
        // what follows.
        for (QChar c : body)
            if (!c.isLetterOrNumber())
                return QStringLiteral("&");
        m_pos = end + 1;
        return QString(QChar(0xFFFD));
    }

    // A tag name, attribute name or value: quoted (to the closing quote or the end), or up to a
    // blank, "<", "=", ">" or "/>".
    QString Word()
    {
        QString word;
        const qsizetype length = m_text.size();
        if (Has(u'"') || Has(u'\'')) {
            const QChar quote = m_text[m_pos++];
            while (m_pos < length) {
                const QChar c = m_text[m_pos++];
                if (c == quote)
                    break;
                if (c == u'&')
                    word += Entity();
                else
                    word += c;
            }
            return word;
        }
        while (m_pos < length) {
            const QChar c = m_text[m_pos];
            if (c == u'>' || c == u'<' || c == u'=' || c.isSpace() || (c == u'/' && Has(u'>', 1)))
                break;
            ++m_pos;
            if (c == u'&')
                word += Entity();
            else
                word += c;
        }
        return word;
    }

    void SkipPast(QChar c)
    {
        const qsizetype at = m_text.indexOf(c, m_pos);
        m_pos = at < 0 ? m_text.size() : at + 1;
    }

    void ParseTag()
    {
        EatSpace();
        if (Has(u'!')) {
            ++m_pos;
            if (Has(u'-') && Has(u'-', 1)) {
                const qsizetype end = m_text.indexOf(u"-->", m_pos + 2);
                m_pos = end < 0 ? m_text.size() : end + 3;
            } else {
                SkipPast(u'>'); // CDATA, DOCTYPE and the like: to the first ">"
            }
            return;
        }
        if (Has(u'/')) {
            ++m_pos;
            const QString name = Word().toLower().trimmed();
            SkipPast(u'>'); // quotes do not hide a ">" here
            Close(name);
            return;
        }
        const QString name = Word().toLower();
        qint64 columnSpan = 1;
        qint64 rowSpan = 1;
        // Attributes only after a blank.
        if (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ParseAttributes(columnSpan, rowSpan);
        bool closed = false;
        while (m_pos < m_text.size() && m_text[m_pos] != u'>') {
            if (m_text[m_pos] == u'/')
                closed = true;
            ++m_pos;
        }
        ++m_pos;
        Open(name, closed, columnSpan, rowSpan);
    }

    void ParseAttributes(qint64& columnSpan, qint64& rowSpan)
    {
        while (m_pos < m_text.size()) {
            EatSpace();
            if (Has(u'>') || Has(u'/'))
                return;
            const QString key = Word().toLower();
            if (key.isEmpty())
                return;
            QString value = QStringLiteral("1");
            EatSpace();
            if (Has(u'=')) {
                ++m_pos;
                EatSpace();
                value = Word();
            }
            if (key == u"colspan" || key == u"rowspan") {
                bool ok = false;
                const int number = value.toInt(&ok);
                if (ok)
                    (key == u"colspan" ? columnSpan : rowSpan) = std::max(number, 1);
            }
        }
    }

    // The depth of tables around the place where the browser puts what comes next.
    int TablesOpen() const { return m_cursorDepth; }

    // How deep a new table lies. One inside a cell lies in that cell's table. One that stands
    // in a table outside its cells the browser puts wherever it put content last, which after
    // the table's last cell is still inside the innermost table it filled last: such tables
    // could nest without end while each closes before the next, so they are taken as deep as
    // the deepest content since the outermost table opened.
    int NewTableDepth() const
    {
        for (qsizetype i = qsizetype(m_stack.size()) - 1; i >= 0; --i) {
            const TKind kind = KindAt(i);
            if (kind == TKind::DataCell || kind == TKind::HeaderCell) {
                const int grid = m_stack[size_t(i)].Grid;
                return grid >= 0 ? m_grids[size_t(grid)].Depth + 1 : m_cursorDepth + 1;
            }
            if (kind == TKind::Table)
                return m_cursorDepth + 1;
        }
        return 1;
    }

    void AddCost(qint64 cost) { m_load.LayoutCost = SaturatingAdd(m_load.LayoutCost, cost); }

    void StartRow(TTableGrid& grid)
    {
        ++grid.Rows;
        grid.RowColumns = 0;
        CheckGrid(grid);
    }

    // A cell of the current row: after the columns that cells of rows above still span, it
    // takes its own span.
    void AddCell(TTableGrid& grid, qint64 columnSpan, qint64 rowSpan)
    {
        if (m_cellsExceeded)
            return;
        const qint64 row = grid.Rows - 1;
        while (grid.RowColumns < qint64(grid.SpanOfColumn.size())) {
            const TSpan& span = grid.SpanOfColumn[size_t(grid.RowColumns)];
            if (span.Row >= 0 && SaturatingAdd(span.Row, span.RowSpan) > row)
                grid.RowColumns += span.ColumnSpan;
            else
                break;
        }
        const qint64 first = grid.RowColumns;
        const qint64 span = std::min(columnSpan, kMostColumnSpan);
        grid.RowColumns += span;
        grid.Columns = std::max(grid.Columns, grid.RowColumns);
        if (CheckGrid(grid))
            return;
        if (grid.RowColumns > qint64(grid.SpanOfColumn.size()))
            grid.SpanOfColumn.resize(size_t(grid.RowColumns));
        for (qint64 i = first; i < first + span; ++i)
            grid.SpanOfColumn[size_t(i)] = TSpan{row, rowSpan, span};
    }

    // True when the cells counted so far with this grid are already too many; the grids are
    // then no longer followed.
    bool CheckGrid(const TTableGrid& grid)
    {
        const qint64 cells = SaturatingAdd(m_cellsCounted, SaturatingMultiply(grid.Rows, grid.Columns));
        if (cells > kMaxHtmlTableCells) {
            m_cellsExceeded = true;
            m_load.TableCells = std::max(m_load.TableCells, cells);
        }
        return m_cellsExceeded;
    }

    void CountGrid(TTableGrid& grid)
    {
        if (grid.Counted)
            return;
        grid.Counted = true;
        const qint64 cells = SaturatingMultiply(grid.Rows, grid.Columns);
        m_cellsCounted = SaturatingAdd(m_cellsCounted, cells);
        m_load.TableCells = std::max(m_load.TableCells, m_cellsCounted);
        AddCost(SaturatingMultiply(SaturatingMultiply(cells, kCellWeight), LayoutWeight(grid.Depth)));
        grid.SpanOfColumn = {};
    }

    TKind KindAt(qsizetype index) const { return m_stack[size_t(index)].Element.Kind; }

    // The nearest open element of this kind, or -1.
    qsizetype Nearest(TKind kind) const
    {
        for (qsizetype i = qsizetype(m_stack.size()) - 1; i >= 0; --i)
            if (KindAt(i) == kind)
                return i;
        return -1;
    }

    // Closes every element above `keep` open ones.
    void PopTo(qsizetype keep)
    {
        while (qsizetype(m_stack.size()) > keep) {
            if (m_stack.back().Element.Kind == TKind::Table) {
                // The browser goes on in the enclosing table's cell, or stays inside this one
                // when that table's cells are used up: the deeper is kept.
                if (--m_tablesOpen == 0)
                    m_cursorDepth = 0;
                CountGrid(m_grids[size_t(m_stack.back().Grid)]);
            }
            if (const auto open = m_openNames.find(m_stack.back().Name); open != m_openNames.end() && --*open == 0)
                m_openNames.erase(open);
            m_stack.pop_back();
        }
    }

    void CountElement()
    {
        // The browser walks the open elements for the element and for the text after it.
        m_load.ReadingSteps = SaturatingAdd(m_load.ReadingSteps, 2 * qint64(m_stack.size()) + 2);
        ++m_load.Elements;
        AddCost(SaturatingMultiply(kElementWeight, LayoutWeight(TablesOpen())));
    }

    void Push(const QString& name, TElement element)
    {
        TNode node;
        node.Name = name;
        node.Element = element;
        node.Id = ++m_lastId;
        CountElement();
        if (element.Kind == TKind::Table) {
            const int depth = NewTableDepth();
            ++m_tablesOpen;
            m_cursorDepth = std::max(m_cursorDepth, depth); // in its first cell
            m_load.TableDepth = std::max(m_load.TableDepth, depth);
            node.Grid = int(m_grids.size());
            TTableGrid grid;
            grid.Depth = depth;
            m_grids.push_back(std::move(grid));
        } else if ((element.Kind == TKind::DataCell || element.Kind == TKind::HeaderCell) && !m_stack.empty()
                   && m_stack.back().Element.Kind == TKind::Row) {
            node.Grid = m_stack.back().Grid; // the grid of its row's table
        } else if (element.Kind == TKind::Row) {
            // Its parent is its table or a part of it.
            if (const qsizetype table = Nearest(TKind::Table); table >= 0) {
                node.Grid = m_stack[size_t(table)].Grid;
                StartRow(m_grids[size_t(node.Grid)]);
            }
        }
        ++m_openNames[node.Name];
        m_stack.push_back(std::move(node));
    }

    // A start tag placed by the browser's rules, in its order: a data cell outside any row
    // opens a table and a row, a row outside any table opens a table; a paragraph inside
    // inline elements of a paragraph goes beside that paragraph; a paragraph or list item never
    // stands directly in its like; an element climbs out of parents it may not stand in (a cell
    // to its row, a row or table part to its table); nothing stands in an empty element.
    void Open(const QString& name, bool closed, qint64 columnSpan, qint64 rowSpan)
    {
        if (name.isEmpty()) {
            // Not a parent of anything that follows. The browser makes the next element of the
            // node it made for it, when no text came between, and so lists that element once
            // more among its parent's children for each such tag: a cell or row counts again.
            CountElement();
            const qint64 parentId = m_stack.empty() ? 0 : m_stack.back().Id;
            if (m_unnamed.Count > 0 && m_unnamed.ParentId == parentId)
                ++m_unnamed.Count;
            else
                m_unnamed = {parentId, 1};
            return;
        }
        const TUnnamed unnamed = std::exchange(m_unnamed, {});
        const TElement element = ElementOf(name);
        const TKind kind = element.Kind;
        if (kind == TKind::DataCell && Nearest(TKind::Row) < 0) {
            Push(QStringLiteral("table"), ElementOf(QStringLiteral("table")));
            Push(QStringLiteral("tr"), ElementOf(QStringLiteral("tr")));
        }
        if (kind == TKind::Row && Nearest(TKind::Table) < 0)
            Push(QStringLiteral("table"), ElementOf(QStringLiteral("table")));
        qsizetype parent = qsizetype(m_stack.size()) - 1;
        if (kind == TKind::Paragraph) {
            qsizetype block = parent;
            while (block >= 0 && !m_stack[size_t(block)].Element.Block)
                --block;
            if (block >= 0 && KindAt(block) == TKind::Paragraph)
                parent = block;
        }
        if (parent >= 0 && (kind == TKind::Paragraph || kind == TKind::ListItem) && KindAt(parent) == kind)
            --parent;
        while (parent >= 0 && !AllowedIn(kind, KindAt(parent)))
            --parent;
        PopTo(parent + 1);
        const qint64 parentId = parent >= 0 ? m_stack[size_t(parent)].Id : 0;
        const qint64 listed = unnamed.Count > 0 && unnamed.ParentId == parentId ? unnamed.Count + 1 : 1;
        if ((kind == TKind::DataCell || kind == TKind::HeaderCell) && parent >= 0 && KindAt(parent) == TKind::Row) {
            if (const int grid = m_stack[size_t(parent)].Grid; grid >= 0) {
                for (qint64 i = 0; i < listed && !m_cellsExceeded; ++i)
                    AddCell(m_grids[size_t(grid)], columnSpan, rowSpan);
                m_cursorDepth = m_grids[size_t(grid)].Depth;
            }
        }
        if (listed > 1 && (kind == TKind::Row || kind == TKind::Section)) {
            // Rows listed again bring their cells again, behind cells of their own that span
            // rows: no count of them is sure to be high enough.
            m_cellsExceeded = true;
            m_load.TableCells = std::max(m_load.TableCells, kMaxHtmlTableCells + 1);
        }
        Push(name, element);
        if (closed || kind == TKind::Empty)
            PopTo(qsizetype(m_stack.size()) - 1);
    }

    // An end tag closes the nearest open element of its name with everything inside it; one
    // without an open element is ignored.
    void Close(const QString& name)
    {
        if (name.isEmpty())
            return;
        // The browser walks the open elements for it, all of them when it closes nothing, and
        // once more for the text after it; here one that closes nothing costs no walk.
        m_load.ReadingSteps = SaturatingAdd(m_load.ReadingSteps, 2 * qint64(m_stack.size()));
        if (m_openNames.value(name) == 0)
            return;
        for (qsizetype i = qsizetype(m_stack.size()) - 1; i >= 0; --i) {
            if (m_stack[size_t(i)].Name == name) {
                PopTo(i);
                return;
            }
        }
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    THtmlLayoutLoad m_load;
    std::vector<TNode> m_stack;
    std::vector<TTableGrid> m_grids;
    QHash<QString, int> m_openNames; // how many elements of each name are open
    int m_tablesOpen = 0;
    int m_cursorDepth = 0;
    qint64 m_lastId = 0; // the page itself is 0
    // Start tags without a name since the last text, all in the same parent.
    struct TUnnamed {
        qint64 ParentId = 0;
        qint64 Count = 0;
    } m_unnamed;
    qint64 m_cellsCounted = 0;
    bool m_cellsExceeded = false;
};

} // namespace

THtmlLayoutLoad MeasureHtmlLayoutLoad(QStringView html)
{
    if (html.size() > kMaxHtmlCharacters) {
        // Not read at all: its length alone refuses it.
        THtmlLayoutLoad load;
        load.Characters = html.size();
        return load;
    }
    return THtmlMeasure(html).Run();
}

THtmlRefusal JudgeHtmlLayoutLoad(const THtmlLayoutLoad& load)
{
    if (load.Characters > kMaxHtmlCharacters)
        return THtmlRefusal::TooLong;
    if (load.TableDepth > kMaxHtmlTableNesting)
        return THtmlRefusal::TooDeep;
    if (load.TableCells > kMaxHtmlTableCells)
        return THtmlRefusal::TooManyCells;
    if (load.Elements > kMaxHtmlElements)
        return THtmlRefusal::TooManyElements;
    if (load.LayoutCost > kMaxHtmlLayoutCost || load.ReadingSteps > kMaxHtmlReadingSteps)
        return THtmlRefusal::TooComplex;
    return THtmlRefusal::None;
}

const char* HtmlRefusalText(THtmlRefusal refusal)
{
    switch (refusal) {
    case THtmlRefusal::None: return "";
    case THtmlRefusal::TooLong: return kHtmlTooLongText;
    case THtmlRefusal::TooDeep: return kHtmlTooDeepText;
    case THtmlRefusal::TooManyCells: return kHtmlTooManyCellsText;
    case THtmlRefusal::TooManyElements: return kHtmlTooManyElementsText;
    case THtmlRefusal::TooComplex: return kHtmlTooComplexText;
    }
    return "";
}

namespace {

// A document that loads nothing a page names: the page's pictures and style sheets play no part
// in its structure, and a name such as /dev/zero would never finish loading.
class TStructureDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

void WalkFrame(QTextFrame* frame, int depth, THtmlLayoutLoad& load)
{
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        ++depth;
        load.TableDepth = std::max(load.TableDepth, depth);
        const qint64 cells = qint64(table->rows()) * table->columns();
        load.TableCells = SaturatingAdd(load.TableCells, cells);
        load.LayoutCost = SaturatingAdd(
            load.LayoutCost, SaturatingMultiply(SaturatingMultiply(cells, kCellWeight), LayoutWeight(depth)));
    }
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            WalkFrame(child, depth, load);
        } else if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            ++load.Elements;
            load.LayoutCost = SaturatingAdd(
                load.LayoutCost, SaturatingMultiply(block.length() + kElementWeight, LayoutWeight(depth)));
        }
    }
}

} // namespace

THtmlLayoutLoad MeasureBuiltHtmlLayoutLoad(const QString& html)
{
    TStructureDocument document;
    document.setHtml(html);
    THtmlLayoutLoad load;
    load.Characters = html.size();
    WalkFrame(document.rootFrame(), 0, load);
    return load;
}

THtmlRefusal JudgeHtmlForTextLayout(const QString& html)
{
    // The page's text is read first; only a page that keeps to the bounds there is built, and
    // what was built is judged again: the browser's rules for broken tables (and its style
    // sheets) can build more than any reading of the text shows.
    THtmlRefusal refusal = JudgeHtmlLayoutLoad(MeasureHtmlLayoutLoad(html));
    if (refusal == THtmlRefusal::None)
        refusal = JudgeHtmlLayoutLoad(MeasureBuiltHtmlLayoutLoad(html));
    return refusal;
}

QString HtmlForTextLayout(const QString& html)
{
    const THtmlRefusal refusal = JudgeHtmlForTextLayout(html);
    if (refusal == THtmlRefusal::None)
        return html;
    return QStringLiteral("<html><body><p>%1</p></body></html>")
        .arg(TranslateText(HtmlRefusalText(refusal)).toHtmlEscaped());
}

QByteArray ReadPageResourceFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Devices and pipes (/dev/zero, /dev/stdin) would never end.
    if (!info.isFile() || info.size() > kMaxPageResourceBytes)
        return {};
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxPageResourceBytes);
}

QVariant PageResourceAnswer(const QVariant& loaded, const QUrl& name)
{
    if (!loaded.isNull() || name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return loaded;
    return QVariant(QByteArray(""));
}

} // namespace woc
