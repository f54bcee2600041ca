/*
 * Reads a table element of a style sheet into a flat list of cells and the size of the grid they
 * cover. DoReadStyle takes the table's own numbers and hands its tr children to ReadRow, which
 * makes a cell of each td and places it by the spans before it in that row. Alignment passes down
 * by value from table to row to cell. The totals grow only after a cell is appended, so a failure
 * leaves them in step with the cells kept.
 */
#include "controls/styles/table_style.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <algorithm>
#include <cstdint>

namespace woc {

namespace {

// The integer of an attribute whenever it is present: an empty or bad value raises.
void ReadPresentInt(const TXMLNode& node, const QByteArray& name, int32_t& value)
{
    // An absent attribute leaves the value alone, so a default or a number from an earlier
    // definition stays.
    if (const std::optional<QString> text = node.Attribute(name))
        value = StrToInt32(*text);
}

template <class T, class Parser>
void ReadPresentEnum(const TXMLNode& node, const QByteArray& name, T& value, Parser parse)
{
    if (node.HasAttribute(name))
        value = parse(ReadStyleAttr(node, name));
}

// Sheets are outside input: a huge span must not overflow the counters.
int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void ReportInvalidNode(const TXMLNode& child, const QByteArray& tableName)
{
    ShowDesignError("Invalid table node: \"%s\" in table \"%s\".", {child.Text(), tableName});
}

} // namespace

// The table keeps ownership of the cell. The sign is tested before the cast, since a negative
// index would become a huge size_t.
TTableCellStyle* TTableStyle::Cell(int index) const
{
    return index >= 0 && index < CellCount() ? m_cells[size_t(index)].get() : nullptr;
}

void TTableStyle::DoReadStyle(const TXMLNode& element)
{
    ReadPresentInt(element, "bordertop", BorderTop);
    ReadPresentInt(element, "borderright", BorderRight);
    ReadPresentInt(element, "borderbottom", BorderBottom);
    ReadPresentInt(element, "borderleft", BorderLeft);
    ReadPresentInt(element, "spacingx", SpacingX);
    ReadPresentInt(element, "spacingy", SpacingY);
    // Only the fallback for rows: with the table set to left and a row set to right, a cell that
    // names neither gets right.
    TStyleAlign align = saCenter;
    TStyleVAlign valign = svaCenter;
    ReadPresentEnum(element, "align", align, StrToStyleAlign);
    ReadPresentEnum(element, "valign", valign, StrToStyleVAlign);
    const QByteArray tableName = ReadStyleAttr(element, "style");
    // A row's number is its position among all children, whatever they are.
    int32_t index = 0;
    // The step runs on continue too, so a stray node between two rows uses up a number: the rows
    // get 0 and 2.
    for (TXMLNode child = element.FirstChild(); !child.IsNull(); child = child.NextSibling(), ++index) {
        if (child.NodeName() != "tr") {
            ReportInvalidNode(child, tableName);
            continue;
        }
        ReadRow(child, index, align, valign, tableName);
    }
}

void TTableStyle::ReadRow(const TXMLNode& row, int32_t rowIndex, TStyleAlign align, TStyleVAlign valign,
                          const QByteArray& tableName)
{
    ReadPresentEnum(row, "align", align, StrToStyleAlign);
    ReadPresentEnum(row, "valign", valign, StrToStyleVAlign);
    // Restarts in each row and advances by this row's spans only: colspans 2 and 1 put the cells
    // at columns 0 and 2 and need 3 columns.
    int32_t column = 0;
    for (TXMLNode child = row.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (child.NodeName() != "td") {
            ReportInvalidNode(child, tableName);
            continue;
        }
        // Appended only when complete: a bad value leaves no half-read cell.
        auto cell = std::make_unique<TTableCellStyle>();
        cell->Column = column;
        cell->Row = rowIndex;
        // Only a missing attribute raises; an empty control name is kept. Cells appended before
        // the exception stay in the list.
        const std::optional<QString> control = child.Attribute("control");
        if (!control)
            throw EConvertError("The table cell has no control attribute");
        cell->Control = WideToUtf8(*control);
        if (child.HasAttribute("style"))
            cell->Style = ReadStyleAttr(child, "style");
        cell->Align = align;
        cell->VAlign = valign;
        ReadPresentEnum(child, "align", cell->Align, StrToStyleAlign);
        ReadPresentEnum(child, "valign", cell->VAlign, StrToStyleVAlign);
        ReadPresentInt(child, "colspan", cell->ColumnSpan);
        ReadPresentInt(child, "rowspan", cell->RowSpan);
        ReadPresentInt(child, "min_x", cell->MinWidth);
        ReadPresentInt(child, "max_x", cell->MaxWidth);
        ReadPresentInt(child, "min_y", cell->MinHeight);
        ReadPresentInt(child, "max_y", cell->MaxHeight);
        // Copied out because the move below leaves the pointer null.
        const int32_t columnSpan = cell->ColumnSpan;
        const int32_t rowSpan = cell->RowSpan;
        m_cells.push_back(std::move(cell));
        MaxColumnSpan = std::max(MaxColumnSpan, columnSpan);
        MaxRowSpan = std::max(MaxRowSpan, rowSpan);
        column = SaturatingAdd(column, columnSpan);
        ColumnCount = std::max(ColumnCount, column);
        // The span counts from the row's own number: row 1 with rowspan 2 needs 3 rows.
        RowCount = std::max(RowCount, SaturatingAdd(rowIndex, rowSpan));
    }
}

} // namespace woc
